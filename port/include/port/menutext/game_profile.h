// The game-data profile: which language's installed data the game runs from.
#pragma once

// Chooses the data root and sets QOR_DATA to it (and KRV_CONTENT_ROOT when unset).
void Port_GameProfileInit();
// 1 when the chosen profile is the English one.
int Port_GameProfileEnglish();
// 1 with a substitute music path for a partition file when the other language's music is
// chosen; else 0.
int Port_GameProfileAltMusicPath(int partition, int file, char *out, int size);
// Non-zero while the game-data profile's menu is shown.
int Port_GameProfileMenuActive();

// The profiles: 0 Spanish, 1 English, 2 Brazilian Portuguese.
int Port_GameProfileLanguage();
// 1 when the profile's data is installed.
int Port_GameProfileAvailable(int profile);
// 1 when the start-up picker must be shown (two or more profiles, no netplay or test session).
int Port_GameProfilePrompt();
// Publishes the picker's state: shown, the highlighted profile, its alpha 0..128.
void Port_GameProfileMenuSet(int active, int profile, int alpha);
// Saves "game_language" and "menu_lang" and restarts the program when the profile changes; 0 on
// failure (with an error text), non-zero when no restart was needed.
int Port_GameProfileChoose(int profile);
