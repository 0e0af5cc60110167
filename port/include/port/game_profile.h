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
