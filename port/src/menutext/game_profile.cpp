// The game-data profile, in its first form: the installed data root and its language.
// The language chooser and the second language's folder come with the menu text layer.
#include "port/menutext/game_profile.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "port/core/env.h"

namespace {
int sEnglish = -1;

std::string ReadSmallFile(const std::string &path) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return {};
    char buf[256];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    return std::string(buf, n);
}

std::string DataRoot() {
    const char *env = getenv(Port_SwitchName(Sw::Data));  // uncached: set below at start-up
    return env && *env ? env : "gamedata";
}

// The installed base language: ".krv-language" when present, else the install marker.
bool DetectEnglish(const std::string &root) {
    std::string lang = ReadSmallFile(root + "/.krv-language");
    if (!lang.empty()) return lang.compare(0, 2, "en") == 0;
    return ReadSmallFile(root + "/.installed-krv-b14rev2").find("ENG") != std::string::npos;
}

std::string ProgramFolder() {
    char path[1024];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    char *slash = strrchr(path, '/');
    if (slash) *slash = 0;
    return path;
}
}  // namespace

void Port_GameProfileInit() {
    std::string root = DataRoot();
    sEnglish = DetectEnglish(root);
    setenv(Port_SwitchName(Sw::Data), root.c_str(), 1);
    const char *content = Port_SwitchName(Sw::ContentRoot);
    if (!getenv(content)) setenv(content, ProgramFolder().c_str(), 1);
    fprintf(stderr, "krv: game profile=%s data=%s\n", sEnglish ? "en" : "es", root.c_str());
}

int Port_GameProfileEnglish() {
    if (sEnglish < 0) sEnglish = DetectEnglish(DataRoot());
    return sEnglish;
}
