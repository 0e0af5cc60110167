// The install of a verified release archive ("qor-update-install"): entry scan, staging beside
// each file, numbered swaps with backups, and the roll-back of all of it on any failure; the
// clean-up and last result at the next start, and the relaunch.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pthread.h>
#include <strings.h>
#include <zip.h>

#include <SDL3/SDL_timer.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/update/update.h"
#include "port/update/update_install.h"
#include "update_record.h"

namespace updinst {
namespace {

// Each archive entry must start with this folder, and ScanArchive cuts it off to get the path
// below the game's root. kTopLen is its length counted by hand (seven letters and the slash), so
// the two must change together.
constexpr const char *kTop = "Zarnoth/";
constexpr size_t kTopLen = 8;
constexpr const char *kJournal = "install-journal.txt";
constexpr const char *kJournalTemp = "install-journal.tmp";
constexpr const char *kJournalHead = "zarnoth update journal 1";
constexpr const char *kCleanup = "cleanup.txt";
constexpr const char *kResult = "result.txt";
constexpr const char *kResultSeen = "result_seen.txt";
// Paths of this form are relative to the game's root, not to the update folder. kBackupRelLen is
// the whole length, 16 + 16 + 1 + 4 + 4 = 41, and BackupRelOk refuses lines of another length, so
// a change to the prefix or to BackupRel's format needs a new count.
constexpr const char *kBackupPrefix = "update/rollback-";
constexpr size_t kBackupRelLen = 41;  // "update/rollback-" + 16 hex + "-" + 4 digits + ".bak"
// Starts with a space because RollBack appends it straight to the sentence that gives the reason.
constexpr const char *kPutBack = " Everything was put back: this version goes on as it was.";
// Stage compares this with a lower-cased path, so it has to stay in lower case.
constexpr const char *kFontList = "fonts/fonts.tsv";
// The leading '#' makes the heading a comment to MergeFonts. The next update skips the old heading
// and writes a new one, so headings do not pile up in the player's list.
constexpr const char *kFontHeading = "# Your own fonts (kept by the update):\n";
constexpr unsigned kModeFile = 0644, kModeProgram = 0755, kModeExec = 0111, kModeBits = 0777;
constexpr size_t kResultReadMax = 256;
constexpr size_t kListReadMax = 1 << 20;  // cleanup.txt, result.txt and the journal
constexpr size_t kFontListMax = 4 << 20;
constexpr size_t kUnpackChunk = 1 << 20;

// Matched as prefixes of a lower-cased path, so entries must be lower case and keep their slash:
// with "saves/", a file named "saves.txt" in the root does not match.
const char *const kPlayerFolders[] = {"saves/", "gamedata/", "mods/", "update/", "bars/",
                                      "net_session/", "screenshots/", "replays/", "shots/"};
// Whole paths from the root in lower case. A file of the same name in a subfolder is not covered.
const char *const kPlayerFiles[] = {"qor_settings.txt", "qor_mods.txt", "qor_pipelines.txt",
                                    "online_name.txt", "zdump.bin", "a11y_log.txt",
                                    "a11y_untranslated.txt", "prism.dll", "libprism.so"};
// The player's own content lives in these folders next to one release file. PlayerFile treats
// everything below them as the player's except kContentReadme directly inside, so
// "songs/readme.txt" is updated and "songs/a/readme.txt" is not.
const char *const kContentFolders[] = {"textures/", "songs/", "stages/"};
constexpr const char *kContentReadme = "readme.txt";

bool StartsWith(const std::string &s, const char *prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

bool EndsWith(const std::string &s, const char *suffix) {
    size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Measures with a first snprintf and fills with a second. Both arguments are always passed, so
// `fmt` may use one or two %s and no other conversion. A failed measure gives an empty text.
std::string Format(const char *fmt, const std::string &a, const std::string &b = "") {
    int n = snprintf(nullptr, 0, fmt, a.c_str(), b.c_str());
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    snprintf(text.data(), text.size() + 1, fmt, a.c_str(), b.c_str());
    return text;
}

void Log(LogLevel level, const char *fmt, const char *a, const char *b = "", const char *c = "") {
    Port_Log(LogArea::Platform, level, LogStream::Err, fmt, a, b, c);
}

// Reads at most `max` bytes of a regular file (never through a link); false when it cannot.
bool ReadSmall(const std::string &path, size_t max, std::string *out) {
    // O_NOFOLLOW refuses a link only in the last part of the path. Links in the folders above it
    // are the business of FoldersOnTheWay, which callers run first where it matters.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // The type and size come from the open descriptor, not from the path, so they describe the
    // very file that is read below. A file over `max` is refused whole, not cut.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= max;
    out->clear();
    if (ok) {
        out->resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < out->size()) {
            ssize_t n = read(fd, &(*out)[got], out->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file that ends sooner than fstat said leaves a shorter text and still counts as read,
        // so a caller that needs the whole has to prove it from the content: by the digest in
        // InstallThread, by the closing "end" line in ReadJournal.
        out->resize(got);
    }
    close(fd);
    return ok;
}

bool Exists(const std::string &path) {
    struct stat st;
    // lstat looks at the name itself, so a link counts as existing even when its target is gone.
    return lstat(path.c_str(), &st) == 0;
}

bool IsHexLower(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The backup form "update/rollback-<16 lower-case hex>-<4 digits>.bak", nothing else.
bool BackupRelOk(const std::string &line) {
    // The exact length is checked first, which is what lets the fixed offsets below index the line
    // without further bounds checks.
    if (line.size() != kBackupRelLen || !StartsWith(line, kBackupPrefix)) return false;
    size_t at = strlen(kBackupPrefix);
    for (size_t i = 0; i < 16; i++)
        if (!IsHexLower(line[at + i])) return false;
    at += 16;
    if (line[at++] != '-') return false;
    for (size_t i = 0; i < 4; i++)
        if (!isdigit(static_cast<unsigned char>(line[at + i]))) return false;
    return line.compare(at + 4, std::string::npos, ".bak") == 0;
}

// Each folder on the way from the root to `rel`'s file must be a real folder: a link on the way
// would carry the write outside the game folder. Missing ones are made (and added to `made`)
// when `make`. Empty when all is well, else the reason's platform part.
std::string FoldersOnTheWay(const std::string &root, const std::string &rel, bool make, std::vector<std::string> *made) {
    // Walks the prefixes that end before each slash: for "a/b/c.txt" it looks at "a", then "a/b",
    // and never at the file. A path without a slash has nothing to check and gives "".
    for (size_t slash = rel.find('/'); slash != std::string::npos; slash = rel.find('/', slash + 1)) {
        std::string part = rel.substr(0, slash);
        std::string path = root + part;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) return "a symbolic link is in its way";
            if (!S_ISDIR(st.st_mode)) return strerror(ENOTDIR);
            continue;
        }
        if (errno != ENOENT || !make) return strerror(errno);
        if (mkdir(path.c_str(), kModeProgram) != 0) return strerror(errno);
        // Parents are recorded before their children. Both roll-backs walk the list backwards for
        // that reason, since rmdir removes only empty folders.
        if (made) made->push_back(part);
    }
    return "";
}

// Unpacks one member whole; false when its size, method or check sum does not hold.
bool Unpack(zip_t *archive, const Item &item, std::string *out) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, item.index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        st.size > kUpdMemberBytesMax)
        return false;
    zip_file_t *f = zip_fopen_index(archive, item.index, 0);
    if (!f) return false;
    // The listed size is only a claim: memory grows with what the member really unpacks to.
    const size_t size = static_cast<size_t>(st.size);
    // On failure `out` may hold part of the member, so it must not be used unless the return is
    // true.
    out->clear();
    std::vector<char> chunk(kUnpackChunk);
    bool ok = true;
    while (ok && out->size() < size) {
        // Asks for no more than what is left of the listed size, so a member that unpacks to more
        // than it claims cannot grow the buffer past the limit checked above. An empty member
        // skips the loop and is still checked by the extra read.
        zip_int64_t n = zip_fread(f, chunk.data(), std::min(chunk.size(), size - out->size()));
        if (n <= 0) ok = false;
        else out->append(chunk.data(), static_cast<size_t>(n));
    }
    // One more read reaches the member's end, where the check sum is compared; a longer member
    // fails here too.
    char extra;
    if (ok && zip_fread(f, &extra, 1) != 0) ok = false;
    if (zip_fclose(f) != 0) ok = false;
    return ok;
}

}  // namespace

// Works on the text alone and does not touch the disk. It refuses an absolute path, a backslash, a
// colon, control characters, an over-long path and any "." or ".." part: "a/../b" fails at its
// second part, while "a/..b" passes because only the exact names count. ScanArchive and
// ReadJournal both run it before a path is joined to the root.
bool SafeRel(const char *rel) {
    if (!rel || !*rel || rel[0] == '/') return false;
    size_t n = strnlen(rel, kUpdRelMax + 1);
    if (n > kUpdRelMax) return false;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(rel[i]);
        if (c == '\\' || c == ':' || c < 0x20 || c == 0x7f) return false;
    }
    const char *part = rel;
    while (true) {
        const char *end = strchr(part, '/');
        size_t len = end ? static_cast<size_t>(end - part) : strlen(part);
        if ((len == 1 && part[0] == '.') || (len == 2 && part[0] == '.' && part[1] == '.')) return false;
        if (!end) return true;
        part = end + 1;
    }
}

// Decides which paths belong to the player and are skipped by an install. Case is folded first, so
// "Saves/x" is treated like "saves/x" and a different spelling in the archive cannot reach the
// player's file on a file system that ignores case.
bool PlayerFile(const char *rel) {
    std::string low(rel);
    for (char &c : low)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char *f : kPlayerFolders)
        if (StartsWith(low, f)) return true;
    for (const char *f : kPlayerFiles)
        if (low == f) return true;
    // These patterns hold for files directly in the root only: "qor_log_2.txt" and
    // "a11y_german_own.txt" are the player's, "fonts/qor_log.txt" is not.
    if (low.find('/') == std::string::npos) {
        if (StartsWith(low, "qor_log") || StartsWith(low, "qor_crash")) return true;
        if (low.size() > 8 && StartsWith(low, "a11y_") && EndsWith(low, "_own.txt")) return true;
    }
    for (const char *f : kContentFolders)
        if (StartsWith(low, f) && low.compare(strlen(f), std::string::npos, kContentReadme) != 0) return true;
    return false;
}

// True for a file inside a named folder below mods/: "mods/foo/a.txt" yes, "mods/a.txt" and
// "mods//a.txt" no. The match is case-sensitive, unlike PlayerFile, so "Mods/foo/a.txt" stays a
// player file and is not written.
bool ModFile(const char *rel) {
    if (strncmp(rel, "mods/", 5) != 0) return false;
    const char *slash = strchr(rel + 5, '/');
    return slash && slash > rel + 5;
}

// Checks each entry and builds the list to install without writing anything. It stops at the first
// problem with `error` set. `items` may then be partly filled, so `error` has to be checked before
// the items are used.
void ScanArchive(zip_t *archive, const char *root, bool log, Scan *out) {
    out->items.clear();
    out->kept = 0;
    out->error.clear();
    const std::string damaged = "The archive's list of files is damaged.";
    zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) {
        out->error = damaged;
        return;
    }
    if (count > kUpdEntriesMax) {
        out->error = "The archive has too many files.";
        return;
    }
    std::set<std::string> seen;
    uint64_t total = 0;
    bool program = false;
    for (zip_int64_t i = 0; i < count; i++) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW gives the name's bytes as stored, without a conversion of the character
        // set, so the path checked here is the path written later.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_NAME) || !st.name) {
            out->error = damaged;
            return;
        }
        std::string name = st.name;
        if (name.compare(0, kTopLen, kTop) != 0) {
            out->error = Format("The archive is not a release of the game (a file outside its folder: %s).", name);
            return;
        }
        std::string rel = name.substr(kTopLen);
        // Entries for folders are skipped. The folders a file needs are made by Stage, which
        // records them so that they can be removed again.
        if (rel.empty() || rel.back() == '/') continue;
        if (!SafeRel(rel.c_str())) {
            out->error = Format("The archive has a file that would land outside the game's folder: %s", rel);
            return;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(i), 0, &system, &attributes) != 0) {
            out->error = damaged;
            return;
        }
        // For entries made on Unix the upper 16 bits hold the st_mode: 0x81ED0000 gives 0100755, a
        // regular file with 0755. A type of zero means none was recorded and is accepted as a
        // plain file.
        unsigned unixMode = attributes >> 16;
        // A link (or any other special file) could point anywhere: only plain files are written.
        if (system == ZIP_OPSYS_UNIX && (unixMode & S_IFMT) != 0 && (unixMode & S_IFMT) != S_IFREG) {
            out->error = Format("The archive has a file that would land outside the game's folder: %s", rel);
            return;
        }
        // A player file is skipped, with one exception: a file of a mod that is not on the disk
        // yet is installed, so a release can bring new mod files without replacing any that exist.
        // With no `root` the disk is not asked, and each mod file counts as one to install.
        if (PlayerFile(rel.c_str()) && !(ModFile(rel.c_str()) && !(root && Exists(root + rel)))) {
            if (log) Log(LogLevel::Info, "qor: update: kept yours (the archive has it, it is not written): %s\n", rel.c_str());
            out->kept++;
            continue;
        }
        // A path listed twice is refused because two items would share one ".new" file and one
        // target: the second swap would find its staged file already moved.
        if (!seen.insert(rel).second || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD)) {
            out->error = damaged;
            return;
        }
        bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        if (encrypted || (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)) {
            out->error = Format("The archive's %s could not be unpacked.", rel);
            return;
        }
        total += st.size;
        // The first half of the test also covers a wrapped sum: `total` was within the limit
        // before this entry, so only a huge st.size could overflow it, and that size is refused by
        // itself.
        if (st.size > kUpdMemberBytesMax || total > kUpdArchiveBytesMax) {
            out->error = Format("The archive's %s is too large to unpack.", rel);
            return;
        }
        if (out->items.size() >= kUpdItemsMax) {
            out->error = "The archive has too many files.";
            return;
        }
        // The zeroed flags matter: RollBack reads `swapped` and `staged`, and an item that was
        // never worked on must leave the disk alone.
        Item item = {};
        snprintf(item.rel, sizeof item.rel, "%s", rel.c_str());
        // The index in the archive, which Unpack uses later. It differs from the item's position
        // in the list as soon as a folder or a player file was skipped.
        item.index = static_cast<uint32_t>(i);
        unsigned mode = system == ZIP_OPSYS_UNIX ? (unixMode & kModeBits) : 0;
        item.mode = mode ? mode : kModeFile;
        // Programs and shared libraries get their execute bits even when the archive recorded
        // none. The library test looks anywhere in the path so that a versioned name such as
        // "libx.so.2" counts too.
        if (rel == "Zarnoth" || rel == "Zarnoth-setup" || rel.find(".so") != std::string::npos ||
            rel.find(".dylib") != std::string::npos)
            item.mode |= kModeProgram;
        program = program || rel == "Zarnoth";
        out->items.push_back(item);
    }
    if (!program) out->error = "The archive is not a release for this system (it has no Zarnoth).";
}

// Scans an archive held in memory, without logging. The buffer stays the caller's (the 0 tells
// libzip not to free it) and has to live until the archive is discarded.
void ScanArchiveBytes(const void *data, size_t size, const char *root, Scan *out) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(data, size, 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // libzip takes over the source only when the open succeeds. After a failed open it is
        // still ours to free, and after a successful one zip_discard frees it.
        if (source) zip_source_free(source);
        *out = Scan();
        out->error = "The archive's list of files is damaged.";
        return;
    }
    ScanArchive(archive, root, false, out);
    zip_discard(archive);
}

// Gives the release's font list followed by the player's lines whose key the release does not
// have. With release "latin<tab>a.ttf" and player lines "latin<tab>b.ttf" and "mine<tab>c.ttf",
// the result is the release's line, the heading and the "mine" line: on a shared key the release
// wins.
std::string MergeFonts(const std::string &release, const std::string &player, bool *merged) {
    std::string out = release;
    if (!out.empty() && out.back() != '\n') out += '\n';
    // Keys of the release's lines (each line's text before its first tab).
    std::set<std::string> releaseKeys, added;
    for (size_t at = 0; at < release.size();) {
        size_t end = release.find('\n', at);
        if (end == std::string::npos) end = release.size();
        size_t tab = release.find('\t', at);
        if (tab != std::string::npos && tab < end) releaseKeys.insert(release.substr(at, tab - at));
        at = end + 1;
    }
    bool any = false;
    for (size_t at = 0; at < player.size();) {
        size_t end = player.find('\n', at);
        if (end == std::string::npos) end = player.size();
        std::string line = player.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A line without a tab is its own key, because find gives npos and substr then takes the
        // whole line.
        std::string key = line.substr(0, line.find('\t'));
        // `added` drops repeats within the player's own list, so the first line of a key is the
        // one kept.
        if (key.empty() || releaseKeys.count(key) || added.count(key)) continue;
        if (!any) out += kFontHeading;
        any = true;
        added.insert(key);
        out += line + '\n';
    }
    if (merged) *merged = any;
    // When nothing was added the release's bytes go back untouched, even without the line feed
    // that `out` was given at the top.
    return any ? out : release;
}

// Picks the backup names out of the clean-up list. Update_Cleanup deletes what this returns, so a
// line counts only when BackupRelOk accepts its exact form; a damaged or edited list cannot name
// other files. Lines that do not fit are dropped without an error.
std::vector<std::string> CleanupLines(const std::string &text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\n')) line.pop_back();
        if (line.size() < 5 || line.size() > kUpdCleanupLineMax || line[0] == '/' ||
            line.find_first_of("\\:") != std::string::npos || line.find("..") != std::string::npos)
            continue;
        if (BackupRelOk(line)) lines.push_back(line);
    }
    return lines;
}

// Reads "ok <version>" and gives 1 with the bare version, or 0 with an empty `out`. "ok 1.2.3" and
// a line feed counts five characters from offset 3 and yields "1.2.3"; "ok " with nothing after it
// yields 0. `out` may be null when `size` is 0.
int ResultVersion(const std::string &text, char *out, size_t size) {
    if (size) out[0] = 0;
    if (!StartsWith(text, "ok ")) return 0;
    size_t n = 0;
    while (3 + n < text.size() && n < kUpdResultVersionMax) {
        char c = text[3 + n];
        if (c == '\r' || c == '\n' || c == ' ' || c == 0) break;
        n++;
    }
    if (n == 0) return 0;
    if (size) snprintf(out, size, "%.*s", static_cast<int>(n), text.c_str() + 3);
    return 1;
}

// Builds the name that ties a backup to its install and its item: transaction 255 and number 7
// give "update/rollback-00000000000000ff-0007.bak". Numbers must stay below 10000, as a fifth
// digit would make a name that BackupRelOk does not accept.
std::string BackupRel(uint64_t transaction, uint32_t number) {
    char name[64];
    snprintf(name, sizeof name, "%s%016" PRIx64 "-%04u.bak", kBackupPrefix, transaction, number);
    return name;
}

// Writes the form that ReadJournal accepts, so both must change together: the heading,
// "transaction" with 16 hex digits, the folders, the items and "end". Item 0 replacing an existing
// file becomes "item 0 1 Zarnoth"; the 1 says that a backup is to be expected.
std::string JournalText(const Journal &journal) {
    char line[64];
    std::string text = std::string(kJournalHead) + "\n";
    snprintf(line, sizeof line, "transaction %016" PRIx64 "\n", journal.transaction);
    text += line;
    for (const std::string &f : journal.folders) text += "folder " + f + "\n";
    for (const JournalItem &item : journal.items) {
        snprintf(line, sizeof line, "item %u %d ", item.number, item.existed ? 1 : 0);
        text += line + item.rel + "\n";
    }
    return text + "end\n";
}

// Parses strictly, since RollBackJournal deletes and renames by what it returns: one odd line
// makes the whole journal invalid. `out` may be partly filled when the answer is false.
bool ReadJournal(const std::string &text, Journal *out) {
    *out = Journal();
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;  // every line ends in a line feed
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    // The closing "end" line shows that the text is complete. A journal cut at a line's end would
    // otherwise parse as a shorter install.
    if (lines.size() < 3 || lines.front() != kJournalHead || lines.back() != "end") return false;
    const std::string &txn = lines[1];
    if (txn.size() != 12 + 16 || !StartsWith(txn, "transaction ")) return false;
    for (size_t i = 12; i < txn.size(); i++)
        if (!IsHexLower(txn[i])) return false;
    out->transaction = strtoull(txn.c_str() + 12, nullptr, 16);
    for (size_t i = 2; i + 1 < lines.size(); i++) {
        const std::string &line = lines[i];
        if (StartsWith(line, "folder ")) {
            // Folders come first, in the order they were made.
            std::string rel = line.substr(7);
            if (!out->items.empty() || !SafeRel(rel.c_str()) || out->folders.size() >= kUpdItemsMax * 2) return false;
            out->folders.push_back(rel);
            continue;
        }
        unsigned number = 0, existed = 0;
        int used = 0;
        if (!StartsWith(line, "item ") || sscanf(line.c_str(), "item %4u %1u %n", &number, &existed, &used) != 2 ||
            used == 0 || number >= kUpdItemsMax || existed > 1 || out->items.size() >= kUpdItemsMax)
            return false;
        // The form is exact: "item <n> <0|1> <rel>" with single spaces and no leading zeros.
        char head[32];
        // sscanf accepts extra blanks and leading zeros, so the head is printed again from the
        // parsed numbers and compared. "item 07 1 x" parses as 7 but prints as "item 7 1 " and is
        // refused. The path is taken after this head, which keeps a space at its start.
        snprintf(head, sizeof head, "item %u %u ", number, existed);
        if (line.compare(0, strlen(head), head) != 0) return false;
        std::string rel = line.substr(strlen(head));
        if (!SafeRel(rel.c_str())) return false;
        out->items.push_back({number, static_cast<int>(existed), rel});
    }
    return true;
}

}  // namespace updinst

// Never through a link, and never with set-id or sticky bits from downloaded data: an archive
// member becomes 0755 or 0644.
int write_file(const char *path, const void *data, size_t size, unsigned mode) {
    // One execute bit of any kind is enough for 0755: 0744 & 0111 is not zero. 0600 has none and
    // becomes 0644.
    const unsigned perm = (mode & updinst::kModeExec) ? updinst::kModeProgram : updinst::kModeFile;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, perm);
    if (fd < 0) return 0;
    const char *bytes = static_cast<const char *>(data);
    size_t done = 0;
    bool ok = true;
    while (ok && done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // The creation mode passes through the umask; the bits are set on the open file itself.
    if (ok && fchmod(fd, perm) != 0) ok = false;
    // A delayed write error can show up at close, so its result counts too. On failure a cut-off
    // file may stay behind, and removing it is left to the caller.
    if (close(fd) != 0) ok = false;
    return ok ? 1 : 0;
}

namespace {

using updinst::Exists;
using updinst::Item;
using updinst::Log;

// One install at a time (Update_Install starts it from the ready state only): the item table and
// the folders it made, in creation order.
std::vector<Item> sItems;
std::vector<std::string> sMade;
std::thread sInstall;

// The last result, worked out once per process.
std::mutex sLastLock;
// These three are read and written under sLastLock.
bool sLastDone = false;
int sLastAnswer = 0;
char sLastVersion[kUpdCurrentSize] = "";

const char *const kUnreadable =
    "The downloaded archive could not be read again, or it changed since it was checked. Nothing was changed.";

// A rename or unlink is an entry in the folder, so syncing the file alone does not make it last
// through a power cut; the folder has to be synced as well.
bool SyncFolder(const std::string &folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

// Writes the journal beside a temporary name, syncs it and renames it into place, so a start
// finds it whole or not at all.
std::string WriteJournal(const std::string &work, const updinst::Journal &journal) {
    std::string temp = work + updinst::kJournalTemp, path = work + updinst::kJournal;
    std::string text = updinst::JournalText(journal);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, updinst::kModeFile);
    if (fd < 0) return strerror(errno);
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // The text is synced before the rename, so the final name never refers to content that is
    // still waiting to be written. A write that returned 0 may leave errno at zero, hence the EIO
    // in its place.
    std::string why = done < text.size() || fsync(fd) != 0 ? strerror(errno ? errno : EIO) : "";
    if (close(fd) != 0 && why.empty()) why = strerror(errno);
    if (why.empty() && rename(temp.c_str(), path.c_str()) != 0) why = strerror(errno);
    if (why.empty() && !SyncFolder(work)) why = strerror(errno);
    if (!why.empty()) unlink(temp.c_str());
    return why;
}

// Puts every item back, last first, removes the folders the install made and fails with `why`.
void RollBack(const std::string &root, const std::string &work, uint64_t transaction, const std::string &why) {
    for (size_t i = sItems.size(); i-- > 0;) {
        Item &item = sItems[i];
        std::string path = root + item.rel;
        // `swapped` is set before the new file is moved in, so the path may be empty here; the
        // unlink then fails harmlessly and the backup still goes back. A file that did not exist
        // before is just removed.
        if (item.swapped) {
            unlink(path.c_str());
            if (item.existed) {
                std::string backup = updinst::BackupRel(transaction, static_cast<uint32_t>(i));
                if (rename((root + backup).c_str(), path.c_str()) != 0)
                    Log(LogLevel::Error, "qor: update: could NOT put back %s (backup at %s): %s\n", item.rel,
                        backup.c_str(), strerror(errno));
            }
            item.swapped = 0;
        }
        if (item.staged) {
            unlink((path + ".new").c_str());
            item.staged = 0;
        }
    }
    // Runs after the files are gone, deepest folder first. rmdir leaves a folder alone when
    // something else was put into it meanwhile.
    for (size_t i = sMade.size(); i-- > 0;) rmdir((root + sMade[i]).c_str());
    unlink((work + updinst::kJournal).c_str());
    Log(LogLevel::Error, "qor: update: install failed, everything put back: %s\n", why.c_str());
    updrec::Fail((why + updinst::kPutBack).c_str(), false);
}

// The item number at which a test wants the swaps to fail, or -1 for none. With 2, items 0 and 1
// are swapped and then rolled back; with 0 the roll-back runs before the first swap. Text that is
// not a number and negative values count as none.
long FailAt() {
    const char *env = Port_GetEnv(Sw::UpdateFailAt);
    if (!env || !*env) return -1;
    char *end = nullptr;
    long at = strtol(env, &end, 10);
    return end != env && at >= 0 ? at : -1;
}

// Stages every item beside its file; the reason of the first failure, else "".
std::string Stage(zip_t *archive, const std::string &root) {
    for (Item &item : sItems) {
        std::string rel = item.rel, path = root + rel;
        struct stat st;
        // A missing folder on the way also gives ENOENT here, which is right: the file did not
        // exist, and the folder is made a few lines below.
        if (lstat(path.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode)) return updinst::Format("A folder is in the place of a file of the update: %s.", rel);
            item.existed = 1;
        } else if (errno != ENOENT) {
            return updinst::Format("The folder of %s could not be made (%s).", rel, strerror(errno));
        }
        std::string why = updinst::FoldersOnTheWay(root, rel, true, &sMade);
        if (!why.empty()) return updinst::Format("The folder of %s could not be made (%s).", rel, why);
        std::string data;
        if (!updinst::Unpack(archive, item, &data)) return updinst::Format("The archive's %s could not be unpacked.", rel);
        std::string low = rel;
        for (char &c : low) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        std::string player;
        if (item.existed && low == updinst::kFontList && updinst::ReadSmall(path, updinst::kFontListMax, &player))
            data = updinst::MergeFonts(data, player, nullptr);
        // Something else already named like the staged file is left alone: a link there would
        // carry the write elsewhere.
        if (lstat((path + ".new").c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return updinst::Format("%s could not be written (%s).", rel + ".new",
                                   S_ISLNK(st.st_mode) ? "a symbolic link is in its way" : strerror(EEXIST));
        // Set before the write, so that RollBack also removes a file that was only partly written.
        // It must come after the check above, or RollBack would unlink something that was there
        // before.
        item.staged = 1;
        if (!write_file((path + ".new").c_str(), data.data(), data.size(), item.mode))
            return updinst::Format("%s could not be written (%s).", rel + ".new", strerror(errno));
    }
    return "";
}

void InstallThread() {
    updrec::Paths paths;
    updrec::GetPaths(&paths);
    const std::string root = paths.root, work = paths.work;
    // Only has to tell this install's backups from others. Should a name turn up again, the check
    // before each backup stops the install instead of overwriting the file.
    const uint64_t transaction = SDL_GetPerformanceCounter();
    const long failAt = FailAt();
    char sha[kUpdSha256HexSize], latest[kUpdLatestSize];
    updrec::Verified(sha, sizeof sha, latest, sizeof latest);
    sItems.clear();
    sMade.clear();

    // Backups go to the update folder: it must be a folder of its own, not a link elsewhere.
    struct stat st;
    std::string archiveBytes;
    char digest[kUpdSha256HexSize] = "";
    bool readable = lstat(work.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                    updinst::FoldersOnTheWay(root, "update/x", false, nullptr).empty() &&
                    updinst::ReadSmall(paths.file, kUpdArchiveBytesMax, &archiveBytes);
    if (readable) UpdSha256_Hex(archiveBytes.data(), archiveBytes.size(), digest);
    // Nothing is written unless this is the archive whose signature the download checked.
    zip_t *archive = nullptr;
    zip_source_t *source = nullptr;
    // An empty digest means there is no verified archive to compare with, so it is refused before
    // the comparison. Case is ignored because hex digits may be written either way.
    if (readable && sha[0] && strcasecmp(sha, digest) == 0) {
        zip_error_t error;
        zip_error_init(&error);
        source = zip_source_buffer_create(archiveBytes.data(), archiveBytes.size(), 0, &error);
        archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
        zip_error_fini(&error);
        if (!archive && source) zip_source_free(source);
    }
    if (!archive) {
        updrec::Fail(kUnreadable);
        return;
    }

    updinst::Scan scan;
    updinst::ScanArchive(archive, root.c_str(), true, &scan);
    // Taken over even when the scan failed: their flags are all clear, so the RollBack below
    // changes no file for them.
    sItems = std::move(scan.items);
    std::string why = scan.error;
    if (why.empty()) why = Stage(archive, root);
    zip_discard(archive);
    // Released only after zip_discard, because the archive's source points into this buffer.
    archiveBytes.clear();
    archiveBytes.shrink_to_fit();
    if (!why.empty()) {
        RollBack(root, work, transaction, why);
        return;
    }

    // The journal is on the disk before the first swap. A start that finds it knows an install was
    // cut off and can undo it without anything from this process.
    updinst::Journal journal;
    journal.transaction = transaction;
    journal.folders = sMade;
    // An item's number is its position in sItems. The backup names in the swaps, in RollBack and
    // in the clean-up are built from the same position, so the list must not be reordered or
    // shortened from here on.
    for (size_t i = 0; i < sItems.size(); i++)
        journal.items.push_back({static_cast<uint32_t>(i), sItems[i].existed, sItems[i].rel});
    std::string journalWhy = WriteJournal(work, journal);
    if (!journalWhy.empty()) {
        RollBack(root, work, transaction, "The install's journal could not be written (" + journalWhy + ").");
        return;
    }

    for (size_t i = 0; i < sItems.size(); i++) {
        Item &item = sItems[i];
        std::string rel = item.rel, path = root + rel;
        if (static_cast<long>(i) == failAt) {
            RollBack(root, work, transaction, updinst::Format("%s could not be replaced (QOR_UPDATE_FAIL_AT, a test).", rel));
            return;
        }
        if (item.existed) {
            std::string backup = root + updinst::BackupRel(transaction, static_cast<uint32_t>(i));
            // rename would silently replace an older backup of the same name, so any answer other
            // than "not there" stops the install.
            if (lstat(backup.c_str(), &st) == 0 || errno != ENOENT) {
                RollBack(root, work, transaction, updinst::Format("%s could not be renamed (%s).", rel, strerror(EEXIST)));
                return;
            }
            if (rename(path.c_str(), backup.c_str()) != 0) {
                RollBack(root, work, transaction, updinst::Format("%s could not be renamed (%s).", rel, strerror(errno)));
                return;
            }
        }
        // Set between the two renames on purpose. From here the old file is at its backup name,
        // and if the second rename fails RollBack has to bring it back.
        item.swapped = 1;
        if (rename((path + ".new").c_str(), path.c_str()) != 0) {
            RollBack(root, work, transaction, updinst::Format("%s could not be put in place (%s).", rel, strerror(errno)));
            return;
        }
        item.staged = 0;
    }
    // Every file is in place: from here on a start keeps the new release.
    unlink((work + updinst::kJournal).c_str());
    SyncFolder(work);

    FILE *cleanup = nullptr;
    for (size_t i = 0; i < sItems.size(); i++) {
        // A file that was new has no backup to delete.
        if (!sItems[i].existed) continue;
        std::string backup = updinst::BackupRel(transaction, static_cast<uint32_t>(i));
        if (unlink((root + backup).c_str()) == 0) continue;
        if (!cleanup) {
            // Opened only when a backup could not be deleted, and in append mode so that names
            // left by an earlier install stay listed. Update_Cleanup tries them again at a later
            // start.
            int fd = open((work + updinst::kCleanup).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                          updinst::kModeFile);
            cleanup = fd >= 0 ? fdopen(fd, "a") : nullptr;
            // When fdopen fails the descriptor is still open and must be closed by hand; otherwise
            // fclose below closes both.
            if (!cleanup && fd >= 0) close(fd);
        }
        if (cleanup) fprintf(cleanup, "%s\n", backup.c_str());
    }
    if (cleanup) fclose(cleanup);
    // ResultVersion reads this form back at the next start, where Update_LastResult reports it.
    std::string result = std::string("ok ") + latest + "\n";
    write_file((work + updinst::kResult).c_str(), result.data(), result.size(), updinst::kModeFile);
    unlink(paths.file);
    Port_Log(LogArea::Platform, LogLevel::Info, LogStream::Err,
             "qor: update: installed %s: %d files (%d of the player's left alone)\n", latest,
             static_cast<int>(sItems.size()), scan.kept);
    // Stored last, so whoever sees the installed state finds the files, the clean-up list and the
    // result already written.
    updrec::State().store(UPD_INSTALLED);
}

// A start after an install that was cut off between its swaps: each file is put back from its
// backup (or removed when it was new), then the folders the install made.
void RollBackJournal(const std::string &root, const std::string &work) {
    const std::string path = work + updinst::kJournal;
    if (!Exists(path)) return;
    std::string text;
    updinst::Journal journal;
    if (!updinst::ReadSmall(path, updinst::kListReadMax, &text) || !updinst::ReadJournal(text, &journal)) {
        // Nothing is put back from a journal that does not parse, since its paths and numbers
        // cannot be relied on. Removing it keeps each later start from failing on it again.
        unlink(path.c_str());
        Log(LogLevel::Error, "qor: update: the journal of a cut-off install is damaged; it was removed (%s)\n",
            path.c_str());
        return;
    }
    int restored = 0;
    for (size_t i = journal.items.size(); i-- > 0;) {
        const updinst::JournalItem &item = journal.items[i];
        const std::string file = root + item.rel;
        // Never through a link: the journal names paths below the game folder only.
        if (!updinst::FoldersOnTheWay(root, item.rel, false, nullptr).empty()) continue;
        struct stat st;
        bool present = lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (item.existed) {
            std::string backup = updinst::BackupRel(journal.transaction, item.number);
            // No backup means the swap of this item had not begun, so the file in place is still
            // the old one and must stay. Only with a backup at hand is the present file removed.
            if (updinst::FoldersOnTheWay(root, backup, false, nullptr).empty() && Exists(root + backup)) {
                if (present) unlink(file.c_str());
                if (rename((root + backup).c_str(), file.c_str()) == 0) restored++;
                else
                    Log(LogLevel::Error, "qor: update: could NOT put back %s (backup at %s): %s\n", item.rel.c_str(),
                        backup.c_str(), strerror(errno));
            }
        } else if (present) {
            // The journal says this path was free before the install, so what is there now came
            // from the swap.
            unlink(file.c_str());
        }
        // Items whose swap was not reached still have their staged file. For the others the name
        // is gone and the unlink does nothing.
        unlink((file + ".new").c_str());
    }
    for (size_t i = journal.folders.size(); i-- > 0;)
        if (updinst::FoldersOnTheWay(root, journal.folders[i], false, nullptr).empty())
            rmdir((root + journal.folders[i]).c_str());
    unlink(path.c_str());
    SyncFolder(work);
    char count[16];
    snprintf(count, sizeof count, "%d", restored);
    Log(LogLevel::Warn, "qor: update: an install was cut off; its files were put back (%s restored)\n", count);
}

}  // namespace

namespace updrec {

// Must run before sInstall is assigned again: assigning to a std::thread that is still joinable
// ends the program.
void JoinInstall() {
    if (sInstall.joinable()) sInstall.join();
}

void ResetInstallForTest() {
    JoinInstall();
    std::lock_guard<std::mutex> guard(sLastLock);
    sLastDone = false;
    sLastAnswer = 0;
    sLastVersion[0] = 0;
    updinst::SetPackSizesForTest(0, 0);
}

}  // namespace updrec

void Update_Install() {
    int state = UPD_READY;
    // Only the caller that moves the state from ready to installing goes on. A second call, or one
    // in any other state, returns without effect, which keeps sItems and sMade with a single
    // thread.
    if (!updrec::State().compare_exchange_strong(state, UPD_INSTALLING)) return;
    // A failed install's thread has ended; it only needs joining.
    updrec::JoinInstall();
    try {
        sInstall = std::thread([] {
            pthread_setname_np(pthread_self(), "qor-update-install");
            InstallThread();
        });
    } catch (...) {
        updrec::Fail("The install could not be started.");
    }
}

void Update_Cleanup() {
    // The journal and backups of a running install are its own.
    if (updrec::State().load() == UPD_INSTALLING) return;
    updrec::Paths paths;
    updrec::GetPaths(&paths);
    const std::string root = paths.root, work = paths.work;
    // The update folder's own files are touched only when it is a folder of the game's.
    if (!updinst::FoldersOnTheWay(root, "update/x", false, nullptr).empty()) return;
    // The cut-off install is undone first, while its backups are still in place; the deletion of
    // listed backups follows.
    RollBackJournal(root, work);
    unlink(paths.part);
    const std::string list = work + updinst::kCleanup;
    if (!Exists(list)) return;
    std::string text;
    updinst::ReadSmall(list, updinst::kListReadMax, &text);
    std::string keep;
    for (const std::string &line : updinst::CleanupLines(text)) {
        std::string path = root + line;
        // A file that is already gone counts as done. Only names whose file still exists are
        // written back for another try, and the list itself goes away once none are left.
        if (unlink(path.c_str()) != 0 && Exists(path)) keep += line + "\n";
    }
    if (keep.empty()) unlink(list.c_str());
    else write_file(list.c_str(), keep.data(), keep.size(), updinst::kModeFile);
}

// Gives 1 and the version when the last install succeeded, else 0 and an empty text. The first
// call does the work, clean-up included, and later calls repeat the answer. `version` may be null;
// the pointer refers to a static buffer that the caller must not free.
int Update_LastResult(const char **version) {
    std::lock_guard<std::mutex> guard(sLastLock);
    if (!sLastDone) {
        sLastDone = true;
        Update_Cleanup();
        updrec::Paths paths;
        updrec::GetPaths(&paths);
        const std::string result = std::string(paths.work) + updinst::kResult;
        if (Exists(result)) {
            std::string text;
            char bare[kUpdResultVersionMax + 1];
            if (updinst::ReadSmall(result, updinst::kResultReadMax, &text) &&
                updinst::ResultVersion(text, bare, sizeof bare)) {
                UpdateVer_Display(bare, sLastVersion, sizeof sLastVersion);
                sLastAnswer = 1;
                Log(LogLevel::Info, "qor: update: updated to %s (this is %s)\n", sLastVersion, kUpdProgramVersion);
            }
            // Done whether or not the text could be read, so a result is reported by one start
            // only and a damaged one does not come back.
            rename(result.c_str(), (std::string(paths.work) + updinst::kResultSeen).c_str());
        }
    }
    if (version) *version = sLastVersion;
    return sLastAnswer;
}
