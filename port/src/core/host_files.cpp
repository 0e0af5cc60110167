// Host files: relative paths of the game's files, their resolution to host paths under the
// data root, and the cache of open host files that every sector read goes through.
#include "port/core/files.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/quit.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"

char gPortMoviePath[kPortMoviePathSize];

namespace {
const char kDiscPrefix[] = "disc/DATA/";
const char kCostumePrefix[] = "mko/kaelen-costumes/";
constexpr int kCostumeCount = 92;

const char *const kDefaultFolders[kPortPartitionSlots] = {"phnvus0", "phnvus1", "phnvus2", "phnvus3",
                                                          "", "", "", ""};

struct CacheSlot {
    char rel[kPortRelMax + 1];  // the whole path: two long paths never share a slot
    FILE *file;                 // null when the slot is free
    long size;
    u64 stamp;
};

// Process lifetime (tests: Port_FileResetForTest). The folder names are set by the game's
// start-up; the cache is shared by every thread under its spin lock.
char sFolders[kPortPartitionSlots][kPortPartitionNameMax + 1] = {"phnvus0", "phnvus1", "phnvus2", "phnvus3"};
CacheSlot sCache[kPortFileCacheSlots];
u64 sClock;
std::atomic<int> sCacheLock;
std::atomic<int> sCostumesReady{-1};

void LockCache() {
    while (sCacheLock.exchange(1, std::memory_order_acquire) != 0) {
    }
}
void UnlockCache() { sCacheLock.store(0, std::memory_order_release); }

// snprintf that reports whether the whole text fit; a path that does not fit is never used.
bool Format(char *out, size_t size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(out, size, fmt, ap);
    va_end(ap);
    return n >= 0 && static_cast<size_t>(n) < size;
}

// Keeps `path` as the last path tried and opens it for binary reading.
FILE *TryOpen(const char *path, char *out, int size) {
    if (out && size > 0) snprintf(out, static_cast<size_t>(size), "%s", path);
    return fopen(path, "rb");
}

bool Opens(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

const char *ModsRoot() {
    const char *v = Port_GetEnv(Sw::RodaRoot);
    return v && *v ? v : nullptr;
}

// The mod folders and the data root, in that order, for a relative path; the first host path
// that `accept` takes is the answer.
template <class Accept>
bool UnderRoots(const char *rel, char *path, Accept accept) {
    if (!Port_FileRelSafe(rel)) return false;
    const char *mods = ModsRoot();
    if (mods && Format(path, kPortHostPathMax, "%s/gamedata/mods/%s", mods, rel) && accept(path)) return true;
    if (Format(path, kPortHostPathMax, "%s/mods/%s", Port_FileRoot(), rel) && accept(path)) return true;
    return Format(path, kPortHostPathMax, "%s/%s", Port_FileRoot(), rel) && accept(path);
}

// QOR_FILE_ALIAS: "left=right;left=right...". The first entry whose left side is `rel` gives
// its right side. An entry whose semicolon comes before its equals sign is skipped.
bool FileAlias(const char *rel, char *out, size_t size) {
    const char *p = Port_GetEnv(Sw::FileAlias);
    if (!p) return false;
    size_t relLen = strlen(rel);
    while (*p) {
        const char *eq = strchr(p, '=');
        if (!eq) return false;
        const char *semi = strchr(p, ';');
        if (semi && semi < eq) {
            p = semi + 1;
            continue;
        }
        const char *rightEnd = semi ? semi : eq + strlen(eq);
        size_t rightLen = static_cast<size_t>(rightEnd - (eq + 1));
        if (static_cast<size_t>(eq - p) == relLen && memcmp(p, rel, relLen) == 0) {
            if (rightLen >= size) return false;  // a target that does not fit is not cut short
            memcpy(out, eq + 1, rightLen);
            out[rightLen] = 0;
            return true;
        }
        if (!semi) return false;
        p = semi + 1;
    }
    return false;
}

bool ExtraAlias(const char *rel, char *out, int size) {
    return PortStages_Alias(rel, out, size) || PortSongs_Alias(rel, out, size);
}

// Finds or opens the slot of a relative path. Called with the lock held; null when the file
// does not open (the not-found line is printed).
CacheSlot *AcquireSlot(const char *rel) {
    for (CacheSlot &s : sCache) {
        if (s.file && strcmp(s.rel, rel) == 0) {
            s.stamp = ++sClock;
            return &s;
        }
    }
    if (strlen(rel) > kPortRelMax) {
        fprintf(stderr, "qor: file not found: %s\n", rel);
        return nullptr;
    }
    char path[kPortHostPathMax] = "";
    FILE *f = Port_FileOpenHost(rel, path, sizeof path);
    if (!f) {
        fprintf(stderr, "qor: file not found: %s\n", path[0] ? path : rel);
        return nullptr;
    }
    CacheSlot *slot = nullptr;
    for (CacheSlot &s : sCache) {
        if (!s.file) {
            slot = &s;
            break;
        }
    }
    if (!slot) {
        slot = &sCache[0];
        for (CacheSlot &s : sCache)
            if (s.stamp < slot->stamp) slot = &s;
        fclose(slot->file);
        slot->file = nullptr;
    }
    snprintf(slot->rel, sizeof slot->rel, "%s", rel);
    slot->file = f;
    fseek(f, 0, SEEK_END);
    slot->size = ftell(f);
    if (!Port_StageFits(rel, slot->size)) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
                   "qor: the stage file %s is %ld bytes; the game has room for %d. It cannot be loaded.\n", path,
                   slot->size, Port_StageBufSize());
    }
    slot->stamp = ++sClock;
    return slot;
}
}  // namespace

const char *Port_FileRoot() {
    const char *v = Port_GetEnv(Sw::Data);
    return v && *v ? v : "gamedata";
}

int Port_FileDiscRel(const char *name, char *out, int size) {
    char rel[kPortRelMax + 1];
    size_t n = strlen(kDiscPrefix);
    memcpy(rel, kDiscPrefix, n);
    for (const char *p = name; *p && *p != ';'; p++) {
        // Differs from the console, which cuts the path at 255 characters: a cut path would
        // name some other file.
        if (n >= kPortRelMax) return 0;
        rel[n++] = *p == '\\' ? '/' : static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    }
    rel[n] = 0;
    return Format(out, static_cast<size_t>(size), "%s", rel);
}

int Port_FilePartitionRel(int partition, int file, char *out, int size) {
    return Format(out, static_cast<size_t>(size), "%s/%05d.bin", Port_FilePartitionFolder(partition), file);
}

int Port_FileRelSafe(const char *rel) {
    if (!rel || rel[0] == '/') return 0;
    for (const char *part = rel; *part;) {
        const char *end = strchr(part, '/');
        size_t len = end ? static_cast<size_t>(end - part) : strlen(part);
        if (len == 2 && part[0] == '.' && part[1] == '.') return 0;
        if (!end) break;
        part = end + 1;
    }
    return 1;
}

const char *Port_FilePartitionFolder(int partition) {
    return sFolders[partition & (kPortPartitionSlots - 1)];
}

void Port_FileSetPartitionFolder(int partition, const char *folder) {
    snprintf(sFolders[partition & (kPortPartitionSlots - 1)], sizeof sFolders[0], "%s", folder);
}

FILE *Port_FileOpenHost(const char *rel, char *out, int size) {
    // Differs from the console: a name or list line must not reach outside the data root.
    if (!Port_FileRelSafe(rel)) {
        if (out && size > 0) snprintf(out, static_cast<size_t>(size), "%s", rel);
        return nullptr;
    }
    char path[kPortHostPathMax];
    if (strncmp(rel, kCostumePrefix, sizeof kCostumePrefix - 1) == 0) {
        if (!Port_KaelenCostumePath(rel, path, sizeof path)) return nullptr;
        return TryOpen(path, out, size);
    }
    char target[kPortHostPathMax];
    if (ExtraAlias(rel, target, sizeof target)) {
        if (FILE *f = TryOpen(target, out, size)) return f;
        if (Format(path, sizeof path, "%s/%s", Port_FileRoot(), target))
            if (FILE *f = TryOpen(path, out, size)) return f;
    }
    FILE *found = nullptr;
    UnderRoots(rel, path, [&](const char *p) { return (found = TryOpen(p, out, size)) != nullptr; });
    return found;
}

int Port_FilePath(int partition, int file, const char *name, char *out, int size) {
    char rel[kPortHostPathMax];
    if (name ? !Port_FileDiscRel(name, rel, sizeof rel) : !Port_FilePartitionRel(partition, file, rel, sizeof rel))
        return 0;
    char target[kPortHostPathMax];
    bool aliased = ExtraAlias(rel, target, sizeof target);
    if (!aliased) aliased = FileAlias(rel, target, 512);
    if (aliased) {
        if (Opens(target)) return Format(out, static_cast<size_t>(size), "%s", target);
        snprintf(rel, sizeof rel, "%s", target);
    }
    char path[kPortHostPathMax];
    if (!UnderRoots(rel, path, Opens)) return 0;
    return Format(out, static_cast<size_t>(size), "%s", path);
}

long Port_FileSize(const char *rel) {
    LockCache();
    CacheSlot *slot = AcquireSlot(rel);
    long size = slot ? slot->size : -1;
    UnlockCache();
    return size;
}

long Port_FileReadAt(const char *rel, long offset, void *dst, long count) {
    LockCache();
    long got = 0;
    CacheSlot *slot = AcquireSlot(rel);
    if (slot && count > 0 && fseek(slot->file, offset, SEEK_SET) == 0) {
        Port_StateTouch(dst, static_cast<u32>(count));
        got = static_cast<long>(fread(dst, 1, static_cast<size_t>(count), slot->file));
    }
    UnlockCache();
    return got;
}

int Port_KaelenCostumesReady() {
    if (sCostumesReady.load() < 0) {
        int ready = 1;
        for (int i = 0; i < kCostumeCount && ready; i++) {
            char rel[64], path[kPortHostPathMax];
            snprintf(rel, sizeof rel, "%s%02d.bin", kCostumePrefix, i);
            if (!Port_KaelenCostumePath(rel, path, sizeof path) || !Opens(path)) ready = 0;
        }
        sCostumesReady.store(ready);
    }
    return sCostumesReady.load();
}

void Port_FileResetForTest() {
    LockCache();
    for (CacheSlot &s : sCache) {
        if (s.file) fclose(s.file);
        s = CacheSlot{};
    }
    sClock = 0;
    UnlockCache();
    for (int i = 0; i < kPortPartitionSlots; i++) snprintf(sFolders[i], sizeof sFolders[i], "%s", kDefaultFolders[i]);
    sCostumesReady.store(-1);
    gPortMoviePath[0] = 0;
}
