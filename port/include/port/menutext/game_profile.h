// The game-data profile: which installed disc data the game runs from (0 Spanish, 1 English,
// 2 Brazilian Portuguese, which runs on the English data with its own menu texts and fonts).
#pragma once

enum : int {
    kProfileSpanish = 0,
    kProfileEnglish = 1,
    kProfilePortuguese = 2,
    kProfileCount = 3,
};

// Decides the running profile before the game starts and points QOR_DATA (and for the Portuguese
// profile KRV_RODA_ROOT, QOR_MENU_FONT and QOR_MENU_LANG) at it; prints one "krv: game profile" line.
void Port_GameProfileInit();
// 1 when the running data is the English disc's (profiles 1 and 2).
int Port_GameProfileEnglish();
// The running profile.
int Port_GameProfileLanguage();
int Port_GameProfilePortuguese();
// 1 when the profile is installed and allowed; 0 outside 0..2.
int Port_GameProfileAvailable(int profile);
// 1 when the start-up chooser must be shown (two or more profiles, no netplay or test session).
int Port_GameProfilePrompt();
// Saves "game_language" and "menu_lang" and restarts the program when the profile changes: 1 when
// it is the running one, 2 when saved without a restart (test switch), 0 on failure (error text).
int Port_GameProfileChoose(int profile);
// The chooser's last error, "" when none.
const char *Port_GameProfileError();
// Publishes the chooser's state: shown, the highlighted profile, its alpha 0..128.
void Port_GameProfileMenuSet(int active, int profile, int alpha);
int Port_GameProfileMenuActive();
int Port_GameProfileMenuChoice();
int Port_GameProfileMenuAlpha();
// 1 with the Spanish disc's music file for an English-profile music file when "alt_music" asks
// for it; else 0.
int Port_GameProfileAltMusicPath(int partition, int file, char *out, int size);

// Tests: the program folder (with its trailing "/") that stands for the real one, "" for the real
// one; and a fresh start.
void Port_GameProfileProgramFolderForTest(const char *folder);
void Port_GameProfileResetForTest();
