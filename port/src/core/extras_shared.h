// Internals shared by the content folder, custom song and extra stage files
// (content_folders.cpp, extra_songs.cpp, extra_stages.cpp). Other modules include port/core/extras.h.
#pragma once
#include <atomic>
#include <mutex>

#include "port/core/extras.h"

namespace extras {
// A partition file name and the user's file that the file layer serves in its place.
struct Alias {
    char rel[kPortAliasRelMax];
    char host[kPortAliasHostMax];
};

// The variable's value, or null when it is unset or empty.
const char *EnvValue(Sw sw);
bool EndsWithNoCase(const char *name, const char *ext);
// Sorts without regard to case, ties by byte order.
void SortNames(char (*names)[kPortExtrasNameMax], int count);
// Reads "file|display name" lines of a list file in `folder` and hands each entry to `add`.
void ReadList(const char *folder, const char *listName, void (*add)(const char *file, const char *display));
// A list line names a file inside its folder; one that would reach outside is refused with a line.
bool SafeListName(const char *folder, const char *file);
bool InList(char (*files)[kPortExtrasNameMax], int count, const char *file);
// Whether the folder, a slash and the name fit an alias's host path.
bool NameFits(const char *folder, const char *file);
// Partition 3 file `fileNumber` served from folder/file; false when the path is cut.
bool MakeAlias(Alias *a, int fileNumber, const char *folder, const char *file);
// Copies the host path of the alias for `rel` into `out`; 0 when there is none or it is cut.
int FindAlias(const Alias *aliases, int count, const char *rel, char *out, int size);

// Runs a folder scan once per process, whichever thread asks first; the others wait for it.
inline void ScanOnce(std::atomic<bool> &done, std::mutex &lock, void (*scan)()) {
    if (done.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(lock);
    if (done.load(std::memory_order_relaxed)) return;
    scan();
    done.store(true, std::memory_order_release);
}

// Each scan forgets its results (PortExtras_ResetForTest calls both).
void SongsResetForTest();
void StagesResetForTest();
}  // namespace extras
