// Custom songs and extra stages: the user's own music and stage files in content folders,
// numbered and mapped onto the game's partition file names so that the file layer serves them.
// Both scans run once per process on first use of any of their entry points.
// Built from content_folders.cpp (folders, scans, test switches), extra_songs.cpp and
// extra_stages.cpp (with the stage buffer size).
#pragma once
#include "port/core/switches.h"
#include "port/core/types.h"

enum {
    kPortExtrasDirMax = 255,      // characters of a content folder path
    kPortExtrasNameMax = 128,     // bytes of a file name in a content folder, terminator included
    kPortExtrasDisplayMax = 64,   // bytes of a display name
    kPortAliasRelMax = 48,        // bytes of an alias's partition path
    // bytes of an alias's host path: the longest folder, a slash and the longest name fit
    kPortAliasHostMax = kPortExtrasDirMax + 1 + kPortExtrasNameMax,
    kPortSongMax = 40,
    kPortSongBase = 256,          // music number of song 0
    kPortSongFileBase = 73000,    // partition 3 file number of song 0
    kPortStageMax = 26,
    kPortStageBase = 99,          // stage number of extra stage 0
    kPortStageFileBase = 0x10000, // partition 3 file number of extra stage 0
    kPortStageBufBase = 7124992,  // the game's own stage buffer
    kPortStageFileMax = 0x4000000,
};

extern char gPortSongNames[kPortSongMax][kPortExtrasDisplayMax];
extern int gPortSongOffsets[kPortSongMax];
extern int gPortSongCount;
extern char gPortStageNames[kPortStageMax][kPortExtrasDisplayMax];
extern int gPortExtraStages[kPortStageMax];
extern int gPortExtraStageCount;

// ---- content folders ----

// 1 when the chosen content folder exists: the switch's value when set and not empty; else
// KRV_CONTENT_ROOT/kind, or kind in the current folder, when one is a folder; else
// <data root>/kind. 0 also when the path does not fit `size` or passes kPortExtrasDirMax.
int PortExtras_Dir(const char *kind, Sw sw, char *out, int size);
// The names of folder entries ending in `ext` (any case; every entry when empty), longer than
// it and shorter than 128 characters, at most `max`, sorted without regard to case.
int PortExtras_Scan(const char *folder, const char *ext, char (*names)[kPortExtrasNameMax], int max);
// The name up to its last dot with underscores as blanks, cut to size - 1 characters.
void PortExtras_NameFromFile(const char *file, char *out, int size);

// ---- custom songs ----

void PortSongs_Init();
const char *PortSongs_Dir();  // "" without a songs folder
void PortSongs_Refresh();
int PortSongs_Count();
const char *PortSongs_Name(int index);  // "" out of range
int PortSongs_Offset(int index);        // music number, 0 out of range
int PortSongs_Alias(const char *rel, char *out, int size);
int PortSongs_IsFile(const char *path);

// ---- extra stages ----

void PortStages_Init();
const char *PortStages_Dir();
int PortStages_Count();
const char *PortStages_Name(int index);
int PortStages_Alias(const char *rel, char *out, int size);
int PortStages_ImagePath(int index, char *out, int size);

int Port_StageBufSize();
int Port_StageFits(const char *rel, long size);
// The same with the netplay session given.
int Port_StageBufSizeFor(int inSession);
int Port_StageFitsFor(const char *rel, long size, int inSession);

// ---- test start switches ----

// QOR_TEST_BGM, QOR_TEST_STAGE, QOR_TEST_SCREEN as integers in any base, or -1.
int Port_TestBgm();
int Port_TestStage();
int Port_TestScreen();

// Forgets both scans so that the next use scans again (tests only).
void PortExtras_ResetForTest();
