// What is installed under a root folder (ending with a slash): the base data folder
// root + "gamedata/" and its language folders "languages/en/" and "languages/es/", read from the
// marker files and the checksums of the three base programs (common/base_data.h). Cheap enough to
// ask while a window is drawn, except where a checksum of the main program has to be taken.
#pragma once
#include <string>

bool Native_Installed(const std::string &root);         // a verified installation in the base folder
bool Native_EnglishInstalled(const std::string &root);  // English data present (no checksum taken)
bool Native_SpanishInstalled(const std::string &root);  // installed_language(root, false)
bool Native_EuInstalled(const std::string &root);       // always true
bool Native_BundledEnglish(const std::string &root);    // always false
// The language's three programs are installed and match their checksums.
bool installed_language(const std::string &root, bool english);
// The base folder holds the English data.
bool base_english(const std::string &root);
