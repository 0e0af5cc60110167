// Custom songs: the user's music in the songs folder, listed by songs.txt and found by
// extension, numbered from music 256 and served as partition 3 files from 73000 on.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "extras_shared.h"
#include "port/core/files.h"

using extras::Alias;

// Names, offsets, files and aliases share one index, and only entries below the count are valid.
// Before the scan the count is 0, so code reading these directly needs PortSongs_Init first.
char gPortSongNames[kPortSongMax][kPortExtrasDisplayMax];
int gPortSongOffsets[kPortSongMax];
int gPortSongCount;

namespace {

constexpr int kScanPerKind = 64;
// Shared by the four extensions in scan order: after 64 .adx and 64 .mp3 files, .wav gets at most
// 32 places and .flac none.
constexpr int kScanTotal = 160;
// The marker's 8 bytes end here: 48 + 8.
constexpr size_t kConvertedHeader = 56;

// Process lifetime: the scan runs once, under its lock, on whichever thread needs it first;
// afterwards its results are only read (tests: PortExtras_ResetForTest).
std::mutex sSongsLock;
std::atomic<bool> sSongsDone;
// Empty when no songs folder was found.
char sSongsDir[kPortExtrasDirMax + 1];
char sSongFiles[kPortSongMax][kPortExtrasNameMax];
Alias sSongAlias[kPortSongMax];

// An ".adx" file made from an MP3 by the installer: header 0x80 0x00 and "QOR:MP3" 0x01 at
// byte 48. Its companion is the same name with the extension spelt mp3, mP3, Mp3 or MP3.
bool ConvertedCopy(const char *folder, const char *file, char *companion) {
    // True only when the marker is present and a companion opens, so a marked copy whose MP3 is
    // gone still plays as an ordinary song.
    size_t n = strlen(file);
    if (n <= 4 || n >= kPortExtrasNameMax || !extras::EndsWithNoCase(file, ".adx")) return false;
    char path[kPortHostPathMax];
    snprintf(path, sizeof path, "%s/%s", folder, file);
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    u8 head[kConvertedHeader];
    bool marked = fread(head, 1, sizeof head, f) == sizeof head && head[0] == 0x80 && head[1] == 0x00 &&
                  memcmp(head + 48, "QOR:MP3\x01", 8) == 0;
    fclose(f);
    if (!marked) return false;
    for (const char *ext : {"mp3", "mP3", "Mp3", "MP3"}) {
        // Keeps the dot: for "tune.adx", 8 characters, 5 bytes give "tune." and the next 4 add
        // "mp3" with its terminator.
        memcpy(companion, file, n - 3);
        memcpy(companion + n - 3, ext, 4);
        snprintf(path, sizeof path, "%s/%s", folder, companion);
        if (FILE *c = fopen(path, "rb")) {
            fclose(c);
            return true;
        }
    }
    return false;
}

// The duplicate test comes first, so a listed file met again by the folder scan keeps its place
// and display name, and causes no message when the table is full.
void AddSong(const char *file, const char *display) {
    if (extras::InList(sSongFiles, gPortSongCount, file)) return;
    if (gPortSongCount >= kPortSongMax) {
        fprintf(stderr, "qor: songs: more than %d added, %s is left out\n", kPortSongMax, file);
        return;
    }
    int i = gPortSongCount;
    // A failure here leaves the count alone, so the next song reuses the slot and the numbers have
    // no gaps.
    if (!extras::NameFits(sSongsDir, file) ||
        !extras::MakeAlias(&sSongAlias[i], kPortSongFileBase + i, sSongsDir, file)) {
        fprintf(stderr, "qor: songs: %s is left out: the folder and the name together are too long\n", file);
        return;
    }
    snprintf(sSongFiles[i], sizeof sSongFiles[i], "%s", file);
    // The music number and the alias file number advance together: index 2 is base + 2 in both.
    gPortSongOffsets[i] = kPortSongBase + i;
    snprintf(gPortSongNames[i], sizeof gPortSongNames[i], "%s", display);
    gPortSongCount++;
}

// The list is read before the folder is scanned, so listed songs come first in the user's order
// and the rest follow by name.
void ScanSongs() {
    if (!PortExtras_Dir("songs", Sw::Songs, sSongsDir, sizeof sSongsDir)) {
        sSongsDir[0] = 0;
        return;
    }
    extras::ReadList(sSongsDir, "songs.txt", [](const char *file, const char *display) {
        if (!extras::SafeListName(sSongsDir, file)) return;
        char companion[kPortExtrasNameMax];
        // A listed converted copy is replaced by its MP3 but keeps the listed display name.
        AddSong(ConvertedCopy(sSongsDir, file, companion) ? companion : file, display);
    });
    // Static to keep a large table off the stack; the scan's lock keeps it to one thread.
    static char found[kScanTotal][kPortExtrasNameMax];
    int count = 0;
    for (const char *ext : {".adx", ".mp3", ".wav", ".flac"})
        count += PortExtras_Scan(sSongsDir, ext, found + count, std::min(kScanPerKind, kScanTotal - count));
    // Each extension was sorted by itself; this merges the four runs into one order.
    extras::SortNames(found, count);
    char companion[kPortExtrasNameMax];
    for (int i = 0; i < count; i++) {
        // The companion has an MP3 extension and is found under its own name, so adding the copy
        // too would show the song twice.
        if (ConvertedCopy(sSongsDir, found[i], companion)) continue;
        char display[kPortExtrasDisplayMax];
        PortExtras_NameFromFile(found[i], display, sizeof display);
        AddSong(found[i], display);
    }
    if (gPortSongCount > 0) fprintf(stderr, "qor: songs: %d added from %s\n", gPortSongCount, sSongsDir);
}
}  // namespace

// The accessors below call this first, so whichever is used first runs the scan.
void PortSongs_Init() { extras::ScanOnce(sSongsDone, sSongsLock, ScanSongs); }

const char *PortSongs_Dir() {
    PortSongs_Init();
    return sSongsDir;
}
// Does nothing: the list stays as first scanned, so song numbers do not shift during a run.
void PortSongs_Refresh() {}

int PortSongs_Count() {
    PortSongs_Init();
    return gPortSongCount;
}

const char *PortSongs_Name(int index) {
    PortSongs_Init();
    return index >= 0 && index < gPortSongCount ? gPortSongNames[index] : "";
}

int PortSongs_Offset(int index) {
    PortSongs_Init();
    return index >= 0 && index < gPortSongCount ? gPortSongOffsets[index] : 0;
}

int PortSongs_Alias(const char *rel, char *out, int size) {
    PortSongs_Init();
    return extras::FindAlias(sSongAlias, gPortSongCount, rel, out, size);
}

// Compares only the end of the path, so "./songs/a.adx" matches the host path "songs/a.adx".
int PortSongs_IsFile(const char *path) {
    PortSongs_Init();
    size_t n = strlen(path);
    for (int i = 0; i < gPortSongCount; i++) {
        size_t m = strlen(sSongAlias[i].host);
        if (n >= m && strcmp(path + n - m, sSongAlias[i].host) == 0) return 1;
    }
    return 0;
}

// Takes no lock, so no other thread may be using the list. Old names and offsets stay in memory,
// hidden by the zero count.
void extras::SongsResetForTest() {
    sSongsDone.store(false);
    sSongsDir[0] = 0;
    memset(sSongFiles, 0, sizeof sSongFiles);
    memset(sSongAlias, 0, sizeof sSongAlias);
    gPortSongCount = 0;
}
