// The install's inner pieces, for the install worker, the tests and the fuzz targets: the archive
// entry scan, the player-file rules, the font list merge, and the readers of the update folder's
// own files ("cleanup.txt", "result.txt" and the swap journal).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct zip;

enum {
    kUpdItemsMax = 4096,            // files one install may replace
    kUpdEntriesMax = 16384,         // archive entries scanned at all (folders and kept files too)
    kUpdRelMax = 503,               // a path inside the game folder
    kUpdRelSize = 512,
    kUpdCleanupLineMax = 511,
    kUpdResultVersionMax = 31,
};

// The unpacked size of one member, and of all members together.
inline constexpr uint64_t kUpdMemberBytesMax = 1ull << 30;
inline constexpr uint64_t kUpdArchiveBytesMax = 4ull << 30;

// Creates or truncates `path` (never through a link), writes every byte and closes it; the file
// gets 0755 when `mode` has an execute bit, else 0644. 1 only when all of it succeeded.
int write_file(const char *path, const void *data, size_t size, unsigned mode);

namespace updinst {

// One file the install writes.
struct Item {
    char rel[kUpdRelSize];  // relative to the game folder
    uint32_t index;         // the archive entry
    uint32_t mode;
    int existed;
    int staged;             // rel + ".new" written
    int swapped;            // the new file is in place
};

// 1 when `rel` may be written below the game folder: not empty, at most 503 bytes, no leading
// slash, no backslash, colon or control byte, and no path part "." or "..".
bool SafeRel(const char *rel);
// 1 for the player's own files and folders, which an update never writes (lower-cased compare).
bool PlayerFile(const char *rel);
// 1 for a file inside a mod's own folder ("mods/<folder>/...", as written).
bool ModFile(const char *rel);

// The entry scan's result: the items to install, the player's files left alone, or the reason.
struct Scan {
    std::vector<Item> items;
    int kept = 0;
    std::string error;  // empty when the archive may be installed
};
// Scans every entry of an open archive. `root` (ending in '/') is the game folder, whose existing
// mod files are kept; null treats every mod file as new. Prints the kept files when `log`.
void ScanArchive(zip *archive, const char *root, bool log, Scan *out);
// Opens `size` bytes as an archive (from memory, not copied: keep `data` alive) and scans it; the
// archive is closed again. An archive that does not open gives the damaged-list reason.
void ScanArchiveBytes(const void *data, size_t size, const char *root, Scan *out);

// The release's font list with the player's own lines (keys the release lacks) appended under a
// heading; `merged` tells whether any line was added (else the release text is the answer as is).
std::string MergeFonts(const std::string &release, const std::string &player, bool *merged);

// The "cleanup.txt" lines that name a backup of the right form, trimmed; others are dropped.
std::vector<std::string> CleanupLines(const std::string &text);
// 1 when "result.txt" says an update was installed ("ok " and its version); the version text into
// `out` (at most 31 characters).
int ResultVersion(const std::string &text, char *out, size_t size);

// The swap journal: written and synced before the first file is moved, removed once every file is
// in place, so a start that finds it puts the folder back.
struct JournalItem {
    uint32_t number;  // the item number, which names its backup
    int existed;
    std::string rel;
};
struct Journal {
    uint64_t transaction = 0;
    std::vector<std::string> folders;  // created, in creation order
    std::vector<JournalItem> items;
};
std::string JournalText(const Journal &journal);
// Reads a whole journal; 0 for anything damaged or cut short, or naming an unsafe path.
bool ReadJournal(const std::string &text, Journal *out);
// The backup's path relative to the game folder ("update/rollback-%016llx-%04d.bak").
std::string BackupRel(uint64_t transaction, uint32_t number);

// Tests: the sizes that mark the current and the previous texture pack (0: the real ones).
void SetPackSizesForTest(uint64_t current, uint64_t previous);

}  // namespace updinst
