// Custom songs and extra stages: content folders, their list files and scans, the aliases
// that put the user's files in place of partition files, and the stage buffer size.
#include "port/extras.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

#include "port/env.h"
#include "port/files.h"
#include "port/net_session.h"

// Song i has its name and offset here and its file name and alias in sSongFiles[i] and
// sSongAlias[i], so the four arrays must be filled together. Rows at or beyond gPortSongCount hold
// nothing valid.
char gPortSongNames[kPortSongMax][kPortExtrasDisplayMax];
int gPortSongOffsets[kPortSongMax];
int gPortSongCount;
char gPortStageNames[kPortStageMax][kPortExtrasDisplayMax];
// With a stages folder, entry i is kPortStageBase + i. Without one, it is whatever number the
// ExtraStages variable gave, so the value cannot be worked out from the index.
int gPortExtraStages[kPortStageMax];
int gPortExtraStageCount;

namespace {
// The song scan applies both limits: 64 names for an extension and 160 over the four of them. With
// 100 .adx, 100 .mp3 and 100 .wav files it takes 64, 64 and 32, and .flac gets no room.
constexpr int kScanPerKind = 64;
constexpr int kScanTotal = 160;
constexpr int kListLineMax = 255;
// Just enough to reach the end of the converter's mark, which is 8 bytes long and starts at byte
// 48.
constexpr size_t kConvertedHeader = 56;

// Pairs the path the game asks for, such as phnvus3/73000.bin, with the user's file on the host
// that is opened in its place.
struct Alias {
    char rel[kPortAliasRelMax];
    char host[kPortAliasHostMax];
};

// Process lifetime: each scan runs once, under its lock, on whichever thread needs it first;
// afterwards its results are only read (tests: PortExtras_ResetForTest).
std::mutex sSongsLock, sStagesLock;
// Set with release order after a scan has filled its tables and read with acquire order, so a
// thread that sees true also sees the finished tables without taking the lock.
std::atomic<bool> sSongsDone;
char sSongsDir[kPortExtrasDirMax + 1];
char sSongFiles[kPortSongMax][kPortExtrasNameMax];
Alias sSongAlias[kPortSongMax];

std::atomic<bool> sStagesDone;
char sStagesDir[kPortExtrasDirMax + 1];
char sStageFiles[kPortStageMax][kPortExtrasNameMax];
Alias sStageAlias[kPortStageMax];
// Size in bytes of the biggest map accepted by AddStage; it sets the stage buffer size outside a
// session. It stays 0 when the stages come from the environment list, as no file is measured then.
long sLargest;

bool IsDir(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Fits(const char *text, size_t size) { return strlen(text) < size; }

// A variable that is set but empty counts as unset, so callers fall through to their defaults.
const char *EnvValue(Sw sw) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? v : nullptr;
}

// Base 0 lets the value be written as decimal, 0x hex or octal with a leading zero: "0x10" gives
// 16 and "010" gives 8. Unset gives -1, while text that is no number gives 0.
int EnvInt(Sw sw) {
    const char *v = EnvValue(sw);
    return v ? static_cast<int>(strtol(v, nullptr, 0)) : -1;
}

bool EndsWithNoCase(const char *name, const char *ext) {
    size_t n = strlen(name), m = strlen(ext);
    return n >= m && strcasecmp(name + n - m, ext) == 0;
}

// Names that differ in case alone are ordered by strcmp, so two different names never compare
// equal. Directory order and qsort's handling of ties then cannot change the result, which matters
// because position decides a song's or stage's number.
int CompareNames(const void *a, const void *b) {
    const char *x = static_cast<const char *>(a), *y = static_cast<const char *>(b);
    int c = strcasecmp(x, y);
    return c != 0 ? c : strcmp(x, y);
}

void SortNames(char (*names)[kPortExtrasNameMax], int count) {
    qsort(names, static_cast<size_t>(count), sizeof names[0], CompareNames);
}

void Trim(char *s) {
    char *p = s;
    while (*p == ' ' || *p == '\t') p++;
    // Source and target overlap, hence memmove; the extra byte brings the terminator along.
    memmove(s, p, strlen(p) + 1);
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r')) s[--n] = 0;
}

// Reads "file|display name" lines of a list file and hands each entry to `add`.
template <class Add>
void ReadList(const char *folder, const char *listName, Add add) {
    char path[kPortHostPathMax];
    if (snprintf(path, sizeof path, "%s/%s", folder, listName) >= static_cast<int>(sizeof path)) return;
    FILE *f = fopen(path, "r");
    if (!f) return;
    char line[kListLineMax + 1];
    // A line longer than 255 characters arrives in pieces, and each piece is judged as a line of
    // its own.
    while (fgets(line, sizeof line, f)) {
        // The '#' counts as a comment mark in the first column alone: " #a|b" is trimmed later and
        // becomes an entry for a file named "#a".
        if (line[0] == 0 || line[0] == '\n' || line[0] == '\r' || line[0] == '#') continue;
        // The first bar splits the line, so a display name may itself contain bars. An empty
        // display name is passed on; an empty file name is not.
        char *bar = strchr(line, '|');
        if (!bar) continue;
        *bar = 0;
        char *display = bar + 1;
        Trim(line);
        Trim(display);
        if (!line[0]) continue;
        add(line, display);
    }
    fclose(f);
}

// A list line names a file inside its folder; one that would reach outside is refused.
bool SafeListName(const char *folder, const char *file) {
    if (Port_FileRelSafe(file)) return true;
    fprintf(stderr, "qor: file not found: %s/%s\n", folder, file);
    return false;
}

bool InList(char (*files)[kPortExtrasNameMax], int count, const char *file) {
    for (int i = 0; i < count; i++)
        if (strcmp(files[i], file) == 0) return true;
    return false;
}

bool MakeAlias(Alias *a, int fileNumber, const char *folder, const char *file) {
    // FindAlias compares this text exactly, so the five-digit zero padding is part of the key:
    // file 512 is found as phnvus3/00512.bin, not phnvus3/512.bin.
    snprintf(a->rel, sizeof a->rel, "phnvus3/%05d.bin", fileNumber);
    return snprintf(a->host, sizeof a->host, "%s/%s", folder, file) < static_cast<int>(sizeof a->host);
}

// Differs from the console, whose 192-byte alias paths left out songs in long folder paths:
// the alias holds the longest folder, a slash and the longest name.
bool NameFits(const char *folder, const char *file) {
    return strlen(file) < kPortExtrasNameMax && strlen(folder) + 1 + strlen(file) < kPortAliasHostMax;
}

// Returns 0 both when no alias matches and when the host path does not fit in out. In the second
// case out holds a cut path, so the result must be checked before out is used.
int FindAlias(const Alias *aliases, int count, const char *rel, char *out, int size) {
    for (int i = 0; i < count; i++) {
        if (strcmp(aliases[i].rel, rel) == 0)
            return snprintf(out, static_cast<size_t>(size), "%s", aliases[i].host) < size;
    }
    return 0;
}

// An ".adx" file made from an MP3 by the installer: header 0x80 0x00 and "QOR:MP3" 0x01 at
// byte 48. Its companion is the same name with the extension spelt mp3, mP3, Mp3 or MP3.
bool ConvertedCopy(const char *folder, const char *file, char *companion) {
    size_t n = strlen(file);
    // The length must exceed 4 so that something stands before ".adx". The upper limit guarantees
    // that the companion, which has the same length, fits the caller's kPortExtrasNameMax buffer.
    if (n <= 4 || n >= kPortExtrasNameMax || !EndsWithNoCase(file, ".adx")) return false;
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
        // For "tune.adx" n is 8: five bytes "tune." are kept and "mp3" with its terminator goes in
        // at position 5. After a false result the buffer may still hold the last spelling tried.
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

void AddSong(const char *file, const char *display) {
    // Tested before the limit, so a song that the list file has already added is passed over
    // silently by the scan, even when the table is full.
    if (InList(sSongFiles, gPortSongCount, file)) return;
    if (gPortSongCount >= kPortSongMax) {
        fprintf(stderr, "qor: songs: more than %d added, %s is left out\n", kPortSongMax, file);
        return;
    }
    int i = gPortSongCount;
    if (!NameFits(sSongsDir, file) || !MakeAlias(&sSongAlias[i], kPortSongFileBase + i, sSongsDir, file)) {
        fprintf(stderr, "qor: songs: %s is left out: the folder and the name together are too long\n", file);
        return;
    }
    snprintf(sSongFiles[i], sizeof sSongFiles[i], "%s", file);
    gPortSongOffsets[i] = kPortSongBase + i;
    snprintf(gPortSongNames[i], sizeof gPortSongNames[i], "%s", display);
    // Raised last: an entry refused above leaves the count alone, and the next song reuses the
    // same slot and file number.
    gPortSongCount++;
}

void AddStage(const char *file, const char *display) {
    if (gPortExtraStageCount >= kPortStageMax) {
        fprintf(stderr, "qor: stages: more than %d added maps, the rest are ignored\n", kPortStageMax);
        return;
    }
    if (InList(sStageFiles, gPortExtraStageCount, file)) return;
    int i = gPortExtraStageCount;
    // Differs from the console, whose buffers would cut or overrun such a name.
    if (!NameFits(sStagesDir, file) || !MakeAlias(&sStageAlias[i], kPortStageFileBase + i, sStagesDir, file)) {
        fprintf(stderr, "qor: stages: %s is left out: the folder and the name together are too long\n", file);
        return;
    }
    // Stays -1 if the file cannot be opened or seeked, so those cases share the "missing or empty"
    // exit with a file of zero bytes.
    long size = -1;
    if (FILE *f = fopen(sStageAlias[i].host, "rb")) {
        if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
        fclose(f);
    }
    if (size <= 0) {
        fprintf(stderr, "krv: stages: missing or empty map ignored: %s\n", sStageAlias[i].host);
        return;
    }
    if (size > kPortStageFileMax) {
        fprintf(stderr, "qor: stages: %s is %ld bytes, more than the %d a stage can have here: left out\n", file,
                size, kPortStageFileMax);
        return;
    }
    if (size > sLargest) sLargest = size;
    snprintf(sStageFiles[i], sizeof sStageFiles[i], "%s", file);
    snprintf(gPortStageNames[i], sizeof gPortStageNames[i], "%s", display);
    gPortExtraStages[i] = kPortStageBase + i;
    gPortExtraStageCount++;
}

bool HasUnk(const char *folder) {
    // One row is enough, as the scan stops at its first match.
    char names[1][kPortExtrasNameMax];
    return PortExtras_Scan(folder, ".unk", names, 1) > 0;
}

// A stage file: an extra stage of partition 3 or one of the game's own stages.
bool IsStageFile(const char *rel) {
    // The digit test comes first because strtol would also accept blanks or a sign. Reading stops
    // at the first non-digit, so "00370.bin" gives 370.
    auto number = [](const char *p, long *out) {
        if (!isdigit(static_cast<unsigned char>(*p))) return false;
        *out = strtol(p, nullptr, 10);
        return true;
    };
    long n;
    // Differs from the console, which takes every number from 0x10000 on: the custom songs
    // (73000 on) live in the same partition and are no stages.
    if (strncmp(rel, "phnvus3/", 8) == 0 && number(rel + 8, &n))
        return n >= kPortStageFileBase && n < kPortStageFileBase + kPortStageMax;
    // Two runs of 35 numbers; 403 to 406 between them are not stages.
    if (strncmp(rel, "phnqus1/", 8) == 0 && number(rel + 8, &n))
        return (n >= 368 && n <= 402) || (n >= 407 && n <= 441);
    return false;
}
}  // namespace

int PortExtras_Dir(const char *kind, Sw sw, char *out, int size) {
    // Caps the path at kPortExtrasDirMax characters even when the caller's buffer is larger.
    size_t cap = std::min<size_t>(static_cast<size_t>(size), kPortExtrasDirMax + 1);
    char path[kPortHostPathMax];
    auto take = [&](const char *p) {
        if (!Fits(p, cap)) return false;
        snprintf(out, cap, "%s", p);
        return true;
    };
    // A variable that is set decides alone: if its folder is missing or its path too long, the
    // result is 0 and no other place is tried.
    if (const char *v = EnvValue(sw)) return take(v) && IsDir(v);
    if (const char *root = EnvValue(Sw::ContentRoot)) {
        if (snprintf(path, sizeof path, "%s/%s", root, kind) < static_cast<int>(sizeof path) && IsDir(path))
            return take(path);
    }
    if (IsDir(kind)) return take(kind);
    if (snprintf(path, sizeof path, "%s/%s", Port_FileRoot(), kind) >= static_cast<int>(sizeof path)) return 0;
    // The path is copied out before the folder is tested, so out can hold text although the result
    // is 0. Callers must go by the result.
    return take(path) && IsDir(path);
}

int PortExtras_Scan(const char *folder, const char *ext, char (*names)[kPortExtrasNameMax], int max) {
    DIR *d = opendir(folder);
    if (!d) return 0;
    int count = 0;
    size_t extLen = strlen(ext);
    // The limit applies in directory order, before sorting. If more than max files match, those
    // kept are the first ones readdir returned, not the first by name.
    while (count < max) {
        dirent *e = readdir(d);
        if (!e) break;
        size_t n = strlen(e->d_name);
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (n >= kPortExtrasNameMax) continue;
        // A name equal to the extension, such as ".adx", has no stem and is skipped. An empty ext
        // accepts every name that fits.
        if (extLen && (n <= extLen || !EndsWithNoCase(e->d_name, ext))) continue;
        memcpy(names[count++], e->d_name, n + 1);
    }
    closedir(d);
    SortNames(names, count);
    return count;
}

void PortExtras_NameFromFile(const char *file, char *out, int size) {
    if (size <= 0) return;
    // The last dot alone ends the name: "my_song.v2.adx" becomes "my song.v2".
    const char *dot = strrchr(file, '.');
    size_t n = dot ? static_cast<size_t>(dot - file) : strlen(file);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    for (size_t i = 0; i < n; i++) out[i] = file[i] == '_' ? ' ' : file[i];
    out[n] = 0;
}

namespace {
void ScanSongs() {
    if (!PortExtras_Dir("songs", Sw::Songs, sSongsDir, sizeof sSongsDir)) {
        sSongsDir[0] = 0;
        return;
    }
    char companion[kPortExtrasNameMax];
    // The list file goes first, so its songs get the lowest indexes in the order written, and its
    // display names win over those made from file names.
    ReadList(sSongsDir, "songs.txt", [&](const char *file, const char *display) {
        if (!SafeListName(sSongsDir, file)) return;
        AddSong(ConvertedCopy(sSongsDir, file, companion) ? companion : file, display);
    });
    // Static to keep the large table off the stack. It can be shared because the scan runs under
    // sSongsLock.
    static char found[kScanTotal][kPortExtrasNameMax];
    int count = 0;
    for (const char *ext : {".adx", ".mp3", ".wav", ".flac"})
        count += PortExtras_Scan(sSongsDir, ext, found + count, std::min(kScanPerKind, kScanTotal - count));
    // Each extension was sorted separately; this merges them into one order by name.
    SortNames(found, count);
    for (int i = 0; i < count; i++) {
        // The .adx is dropped because its MP3 companion is a file of its own in this folder, and
        // adding both would list the song twice.
        if (ConvertedCopy(sSongsDir, found[i], companion)) continue;
        char display[kPortExtrasDisplayMax];
        PortExtras_NameFromFile(found[i], display, sizeof display);
        AddSong(found[i], display);
    }
    if (gPortSongCount > 0) fprintf(stderr, "qor: songs: %d added from %s\n", gPortSongCount, sSongsDir);
}
}  // namespace

void PortSongs_Init() {
    if (sSongsDone.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(sSongsLock);
    // Tested again under the lock, as another thread may have finished the scan while this one
    // waited. Nothing called from ScanSongs may call PortSongs_Init: the flag is still false and
    // the mutex is not recursive, so it would deadlock.
    if (sSongsDone.load(std::memory_order_relaxed)) return;
    ScanSongs();
    sSongsDone.store(true, std::memory_order_release);
}

const char *PortSongs_Dir() {
    PortSongs_Init();
    return sSongsDir;
}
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
    return FindAlias(sSongAlias, gPortSongCount, rel, out, size);
}

// Compares the end of the path, so a longer path leading to the same place matches:
// "/data/songs/a.adx" matches the alias host "songs/a.adx".
int PortSongs_IsFile(const char *path) {
    PortSongs_Init();
    size_t n = strlen(path);
    for (int i = 0; i < gPortSongCount; i++) {
        size_t m = strlen(sSongAlias[i].host);
        if (n >= m && strcmp(path + n - m, sSongAlias[i].host) == 0) return 1;
    }
    return 0;
}

namespace {
void ScanStages() {
    char stages[kPortExtrasDirMax + 1], maps[kPortExtrasDirMax + 1];
    bool haveStages = PortExtras_Dir("stages", Sw::Stages, stages, sizeof stages);
    bool useMaps = false;
    // The maps folder is considered only if no stages folder was named by variable. It wins when
    // there is no stages folder, or when that one has no .unk file and maps has.
    if (!EnvValue(Sw::Stages) && PortExtras_Dir("maps", Sw::Maps, maps, sizeof maps))
        useMaps = !haveStages || (!HasUnk(stages) && HasUnk(maps));
    if (useMaps) snprintf(sStagesDir, sizeof sStagesDir, "%s", maps);
    else if (haveStages) snprintf(sStagesDir, sizeof sStagesDir, "%s", stages);
    else sStagesDir[0] = 0;

    if (!sStagesDir[0]) {
        const char *p = EnvValue(Sw::ExtraStages);
        while (p && *p && gPortExtraStageCount < kPortStageMax) {
            while (*p == ',' || *p == ' ' || *p == '\t') p++;
            if (!*p) break;
            char *end;
            // "5, 0x10 7" gives 5, 16 and 7. The first text that is no number ends the list, so
            // "5;6" gives just 5.
            long v = strtol(p, &end, 0);
            if (end == p) break;
            gPortStageNames[gPortExtraStageCount][0] = 0;
            gPortExtraStages[gPortExtraStageCount++] = static_cast<int>(v);
            p = end;
        }
        if (gPortExtraStageCount > 0)
            fprintf(stderr, "qor: stages: %d from QOR_EXTRA_STAGES (no stages folder)\n", gPortExtraStageCount);
        return;
    }
    // As with songs, listed maps come first and keep their display names; the scan below then adds
    // the .unk files not yet present.
    ReadList(sStagesDir, "maps.txt", [](const char *file, const char *display) {
        if (SafeListName(sStagesDir, file)) AddStage(file, display);
    });
    char found[kPortStageMax][kPortExtrasNameMax];
    int count = PortExtras_Scan(sStagesDir, ".unk", found, kPortStageMax);
    for (int i = 0; i < count; i++) {
        char display[kPortExtrasDisplayMax];
        PortExtras_NameFromFile(found[i], display, sizeof display);
        AddStage(found[i], display);
    }
    if (gPortExtraStageCount > 0)
        fprintf(stderr, "qor: stages: %d added from %s\n", gPortExtraStageCount, sStagesDir);
}
}  // namespace

void PortStages_Init() {
    if (sStagesDone.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(sStagesLock);
    if (sStagesDone.load(std::memory_order_relaxed)) return;
    ScanStages();
    sStagesDone.store(true, std::memory_order_release);
}

const char *PortStages_Dir() {
    PortStages_Init();
    return sStagesDir;
}

int PortStages_Count() {
    PortStages_Init();
    return gPortExtraStageCount;
}

const char *PortStages_Name(int index) {
    PortStages_Init();
    return index >= 0 && index < gPortExtraStageCount ? gPortStageNames[index] : "";
}

int PortStages_Alias(const char *rel, char *out, int size) {
    PortStages_Init();
    // Stages from the environment raise the count but have no alias or file name, so without a
    // folder there is nothing to look up.
    if (!sStagesDir[0]) return 0;
    return FindAlias(sStageAlias, gPortExtraStageCount, rel, out, size);
}

int PortStages_ImagePath(int index, char *out, int size) {
    PortStages_Init();
    if (index < 0 || index >= gPortExtraStageCount || !sStagesDir[0]) return 0;
    const char *file = sStageFiles[index];
    const char *dot = strrchr(file, '.');
    // The stem length cuts the extension through "%.*s": "arena.unk" has stem 5 and yields
    // arena.png in the stages folder. Whether the picture exists is not tested here.
    int stem = dot ? static_cast<int>(dot - file) : static_cast<int>(strlen(file));
    int n = snprintf(out, static_cast<size_t>(size), "%s/%.*s.png", sStagesDir, stem, file);
    return n >= 0 && n < size;
}

int Port_StageBufSizeFor(int inSession) {
    PortStages_Init();
    long size = kPortStageBufBase;
    if (const char *v = EnvValue(Sw::StageBuf)) {
        // The variable can raise the size but not take it below the base, and it applies in a
        // session too.
        long want = strtol(v, nullptr, 0);
        if (want > size) size = want;
    } else if (!inSession && sLargest > size) {
        size = sLargest;
    }
    if (size > kPortStageFileMax) size = kPortStageFileMax;
    // Rounds up to a multiple of 2048 bytes: 5000 becomes 6144, and 4096 stays as it is.
    return static_cast<int>((size + 2047) / 2048 * 2048);
}

int Port_StageBufSize() { return Port_StageBufSizeFor(Port_NetSession()); }

int Port_StageFitsFor(const char *rel, long size, int inSession) {
    // Files that are not stages are not held to the stage buffer's size and pass at any length.
    if (!IsStageFile(rel)) return 1;
    return size <= Port_StageBufSizeFor(inSession);
}

int Port_StageFits(const char *rel, long size) { return Port_StageFitsFor(rel, size, Port_NetSession()); }

int Port_TestBgm() { return EnvInt(Sw::TestBgm); }
int Port_TestStage() { return EnvInt(Sw::TestStage); }
int Port_TestScreen() { return EnvInt(Sw::TestScreen); }

// Takes neither lock, so no other thread may be using these tables. Old names and numbers remain
// in the public arrays, but the zero counts put them out of reach of the index checks.
void PortExtras_ResetForTest() {
    sSongsDone.store(false);
    sStagesDone.store(false);
    sSongsDir[0] = sStagesDir[0] = 0;
    memset(sSongFiles, 0, sizeof sSongFiles);
    memset(sStageFiles, 0, sizeof sStageFiles);
    memset(sSongAlias, 0, sizeof sSongAlias);
    memset(sStageAlias, 0, sizeof sStageAlias);
    sLargest = 0;
    gPortSongCount = gPortExtraStageCount = 0;
}
