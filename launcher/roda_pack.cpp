/*
 * Installs the Portuguese pack: it checks the container and the whole archive before it writes a
 * file, then places the mapped files under the root. install_roda_pack drives the steps.
 * RodaPack_Container finds the ZIP's byte range, RodaPack_CheckArchive lists and limits the
 * entries, RodaPack_Target names each destination and PlaceFile swaps the file in. Each swap is
 * recorded in a journal, and RollBack undoes them in reverse when a later step throws. The limits
 * come from one static table, without which the install stops at once.
 */
#include "launcher/roda_pack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "launcher/download.h"
#include "launcher/installed.h"
#include "launcher/pack_files.h"
#include "launcher/paths.h"
#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/stop.h"
#include "launcher/texture_pack.h"

namespace {
constexpr char kMagic[] = "KRVPTP01";
// The part file lies beside its target, so the final rename stays within one folder.
constexpr const char kPartSuffix[] = ".roda-v1.2.part";

// The release's pack: 59,065,456 bytes; containers of at most 120,000,000 bytes, 500 to 1,000
// entries, files of at most 32,000,000 bytes and 250,000,000 in all; at least 500 files of
// 60,000,000 bytes, 200 under "roda/", 5 fonts, 1 game text and 200 textures. Until the release's
// pack exists no table (its digest) is built in: tests register their own. Process lifetime;
// changed only by tests before an install runs.
RodaPackTable sTable;
// Lets RodaPack_Container take a bare ZIP; off unless a test turns it on.
bool sPlainZip;

std::string Invalid() { return SetupFailure_Code(SetupFailure::RodaArchiveInvalid); }

std::uint32_t Le32(const std::uint8_t *p) {
    // The top byte is cast before its shift, because a byte of 128 or more shifted by 24 would not
    // fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t *p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }

// A string shorter than the prefix compares unequal, so no length test is needed.
bool StartsWith(const std::string &s, const char *prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }
bool EndsWith(const std::string &s, const char *suffix) {
    const std::size_t n = strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
// The folder itself or anything below it.
bool Under(const std::string &s, const char *folder) {
    const std::size_t n = strlen(folder);
    // "fonts" and "fonts/a.ttf" are under "fonts"; "fonts2/a.ttf" is not.
    return s.compare(0, n, folder) == 0 && (s.size() == n || s[n] == '/');
}

std::string Lower(std::string s) {
    // Only ASCII letters change, so the bytes of UTF-8 characters and the length stay the same.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Expects a lower-cased name. "gamedata" and "textures" match only as themselves, which admits the
// parent folder entries but not other things below them.
bool Allowed(const std::string &low, bool folder) {
    if (Under(low, "roda") || Under(low, "fonts") || low == "gamedata" || Under(low, "gamedata/game-text") ||
        low == "textures" || Under(low, "textures/roda"))
        return true;
    // These three files may be in the pack, but RodaPack_Target gives them no destination, so they
    // are not installed.
    return !folder &&
           (low == "jogar em portugues.cmd" || low == "escolher idioma.cmd" || low == "leia-me - portugues.txt");
}

// The file at `path` is a plain file holding exactly `bytes`.
bool SameBytes(const std::string &path, const std::vector<std::uint8_t> &bytes, std::size_t size,
               std::vector<std::uint8_t> &buffer) {
    PackFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != size)
        return false;
    // The caller's buffer is reused from file to file, which saves an allocation for each.
    buffer.resize(kPackFilesChunk);
    for (std::size_t at = 0; at < size;) {
        // A file of 2,500,000 bytes is compared in pieces of 1,048,576, 1,048,576 and 402,848
        // bytes.
        const std::size_t want = std::min(buffer.size(), size - at);
        if (PackFiles_ReadAt(fd.fd, at, buffer.data(), want) != want ||
            memcmp(buffer.data(), bytes.data() + at, want) != 0)
            return false;
        at += want;
    }
    return true;
}

// One file this run put in place, and where the file it replaced went.
struct Written {
    // `backup` has a meaning only when hadBackup is set.
    std::string target, backup;
    bool hadBackup = false;
};

// Removes what the run wrote, last first, and puts every replaced file back.
void RollBack(const std::vector<Written> &journal) {
    // The order matters when two entries share a target: "fonts/a.ttf" and "RODA/fonts/a.ttf" both
    // go to "RODA/fonts/a.ttf". The second one's backup is the first one's file, so undoing the
    // second first lets the original come back last. Folders made by the run stay.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        unlink(it->target.c_str());
        if (it->hadBackup) rename(it->backup.c_str(), it->target.c_str());
    }
}

// Puts one file entry's bytes at root + `mapped`, backing up a file that is there.
void PlaceFile(const std::string &root, const std::string &mapped, const std::vector<std::uint8_t> &bytes,
               std::size_t size, std::vector<Written> &journal) {
    const std::string target = root + mapped, part = target + kPartSuffix;
    // The new bytes are written and closed in full before the old file is touched, so a full disk
    // leaves the target as it was.
    PackFd out(PackFiles_CreateFresh(part));
    const bool written = out.fd >= 0 && PackFiles_WriteAll(out.fd, bytes.data(), size);
    if (!out.Close() || !written) {
        unlink(part.c_str());
        throw Stop("Could not write Portuguese language data. Check disk space and permissions.");
    }
    Written w;
    w.target = target;
    try {
        struct stat st;
        if (lstat(target.c_str(), &st) == 0) {
            // lstat does not follow links, so a link at the target is refused here as a folder is.
            if (!S_ISREG(st.st_mode)) throw Stop("A folder blocks Portuguese language data at " + target + ".");
            const std::string backup = unique_backup_path(root, mapped, kRodaBackupFolder);
            // A rename keeps the old file's content and mode without copying; unique_backup_path
            // has already made the folder.
            if (rename(target.c_str(), backup.c_str()) != 0)
                throw Stop("Could not preserve an existing file before installing Portuguese language data.");
            w.backup = backup;
            w.hadBackup = true;
        }
        if (rename(part.c_str(), target.c_str()) != 0) {
            // This file is not in the journal yet, so RollBack could not restore it; it has to be
            // put back here.
            if (w.hadBackup) rename(w.backup.c_str(), target.c_str());
            throw Stop("Could not finish writing Portuguese language data.");
        }
    } catch (...) {
        unlink(part.c_str());
        throw;
    }
    // Recorded only once the new file is in place, so RollBack never removes a target this run did
    // not write.
    journal.push_back(w);
}
}  // namespace

// A size of 0 stands for "no table".
const RodaPackTable *RodaPack_Table() { return sTable.size ? &sTable : nullptr; }

bool RodaPack_SetTableForTest(const RodaPackTable &table) {
    if (table.size == 0) {
        sTable = RodaPackTable{};
        return true;
    }
    // The size must exceed the header so that something is left for the archive, and the digest
    // must be lower-case to compare equal later.
    if (!PackFiles_IsDigest(table.sha256) || table.size <= kRodaHeaderSize || table.size > table.containerMax ||
        table.entriesMin > table.entriesMax || table.fileBytesMax == 0)
        return false;
    sTable = table;
    return true;
}

void RodaPack_AllowPlainZipForTest(bool allow) { sPlainZip = allow; }

void RodaPack_ResetForTest() {
    sTable = RodaPackTable{};
    sPlainZip = false;
}

// Returns the byte range of the ZIP inside the file. A file with the magic must have 1 at offset
// 8, the header size at 12 and the payload length at 16, all little-endian. `digest` is a function
// because hashing the whole file is slow: being last in the condition, it runs only when the cheap
// fields agree.
RodaSpan RodaPack_Container(const std::uint8_t *head, std::size_t headBytes, std::uint64_t fileSize,
                            const std::string &name, const std::function<std::string()> &digest,
                            const RodaPackTable &t) {
    if (fileSize > t.containerMax) throw Stop(Invalid());
    if (headBytes >= 8 && memcmp(head, kMagic, 8) == 0) {
        if (headBytes < kRodaHeaderSize || Le32(head + 8) != 1 || Le32(head + 12) != kRodaHeaderSize ||
            fileSize != t.size || Le64(head + 16) != fileSize - kRodaHeaderSize || digest() != t.sha256)
            throw Stop(Invalid());
        return {kRodaHeaderSize, fileSize - kRodaHeaderSize};
    }
    // A plain archive has no digest to check: only test programs take one.
    if (!sPlainZip || EndsWith(name, ".krvlang")) throw Stop(Invalid());
    return {0, fileSize};
}

RodaContents RodaPack_CheckArchive(const PackArchive &archive, const RodaPackTable &t) {
    const std::int64_t count = PackArchive_Count(archive);
    // An archive that could not be opened has a count of -1 and ends here, so the caller needs no
    // test of its own.
    if (count < 0 || static_cast<std::uint64_t>(count) < t.entriesMin ||
        static_cast<std::uint64_t>(count) > t.entriesMax)
        throw Stop(Invalid());
    RodaContents c;
    std::uint64_t roda = 0, fonts = 0, gameText = 0, textures = 0;
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); i++) {
        PackEntry e;
        if (!PackArchive_Entry(archive, i, &e)) throw Stop(Invalid());
        // The lower-case copy serves only the checks; the entry keeps its own spelling for
        // RodaPack_Target.
        const std::string low = Lower(e.name);
        if (!Allowed(low, e.folder)) throw Stop(Invalid());
        if (!e.folder) {
            // Subtracting from the limit avoids a sum that could wrap. With a limit of 250,000,000
            // and 249,000,000 counted, an entry of 2,000,000 exceeds the 1,000,000 left. The
            // subtraction cannot go below zero, as c.bytes never passes totalMax.
            if (e.size > t.fileBytesMax || e.size > t.totalMax - c.bytes) throw Stop(Invalid());
            c.files++;
            c.bytes += e.size;
            // Each test adds 0 or 1, and one file can count twice: "roda/fonts/a.ttf" raises both
            // roda and fonts.
            roda += StartsWith(low, "roda/");
            fonts += StartsWith(low, "fonts/") || StartsWith(low, "roda/fonts/");
            gameText += StartsWith(low, "gamedata/game-text/") || StartsWith(low, "roda/game-text/");
            textures += StartsWith(low, "textures/roda/") || StartsWith(low, "roda/textures/");
        }
        c.entries.push_back(std::move(e));
    }
    // The minimums can be judged only after the last entry; they refuse an archive that is
    // readable but incomplete.
    if (c.files < t.filesMin || c.bytes < t.bytesMin || roda < t.rodaMin || fonts < t.fontsMin ||
        gameText < t.gameTextMin || textures < t.texturesMin)
        throw Stop(Invalid());
    return c;
}

// Gives the path below the root, or "" for an entry that is not installed. "textures/RODA/a.png"
// becomes "RODA/textures/a.png", and the folder "fonts" becomes "RODA/fonts". Matching respects
// case, unlike the checks in Allowed.
std::string RodaPack_Target(const std::string &name, bool folder) {
    // A folder is mapped as the folder part of a name below it.
    const std::string n = folder ? name + "/" : name;
    std::string target;
    if (StartsWith(n, "fonts/")) target = "RODA/" + n;
    else if (StartsWith(n, "textures/RODA/")) target = "RODA/textures/" + n.substr(strlen("textures/RODA/"));
    else if (n == "RODA/fontes-sem-conflito.txt" || StartsWith(n, "RODA/gamedata/mods/") ||
             StartsWith(n, "RODA/game-text/") || StartsWith(n, "RODA/fonts/") || StartsWith(n, "RODA/textures/"))
        target = n;
    while (folder && !target.empty() && target.back() == '/') target.pop_back();
    return target;
}

// `root` must end in a slash, as targets are made by plain joining. The calling order is fixed:
// container, archive check, then writing, so a refused pack changes none of the installed files.
void install_roda_pack(const std::string &root, const std::string &src, const InstallSink &sink) {
    const RodaPackTable *table = RodaPack_Table();
    if (!table) throw Stop(SetupFailure_Code(SetupFailure::RodaPackUnavailable));
    const RodaPackTable &t = *table;
    Sink_Step(sink, SetupStep_Name(SetupStep::PortuguesePack));
    // The English data comes first: a pack for an installation without it is not even fetched.
    if (!installed_language(root, true)) throw Stop(SetupFailure_Code(SetupFailure::RodaRequiresEnglish));
    const std::string source = src == "@download" ? download_optional(root, true, sink) : src;
    Sink_Say(sink, "@activity roda-unpack");

    // The header, digest and members are read from the one descriptor whose size was checked.
    PackFd fd(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    if (fd.fd < 0 || fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) throw Stop(Invalid());
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t head[kRodaHeaderSize];
    // A file shorter than the header fills only part of `head`; headBytes tells RodaPack_Container
    // how much it may look at.
    const std::size_t headBytes = PackFiles_ReadAt(fd.fd, 0, head, sizeof head);
    const RodaSpan span = RodaPack_Container(
        head, headBytes, fileSize, source, [&] { return PackFiles_Digest(fd.fd, sink); }, t);
    PackArchive archive = PackArchive_OpenFd(fd.fd, span.offset, span.length);
    Sink_Say(sink, "@activity roda-unpack");
    const RodaContents contents = RodaPack_CheckArchive(archive, t);

    // Every entry passed: now the translation's files are written, each one undone on failure.
    std::vector<Written> journal;
    // Both buffers keep their storage between entries.
    std::vector<std::uint8_t> bytes, compare;
    std::uint64_t bytesDone = 0, filesDone = 0;
    try {
        for (const PackEntry &e : contents.entries) {
            const std::string mapped = RodaPack_Target(e.name, e.folder);
            if (e.folder) {
                if (!mapped.empty()) ensure_directories_within(root, mapped);
                continue;
            }
            // Inside the try, so a cancellation rolls back the files already placed.
            Sink_CheckCancel(sink);
            // Skipped files are left out of the progress figures but are part of the totals.
            if (mapped.empty()) continue;
            // A non-empty target of a file starts with "RODA/", so rfind finds a slash.
            ensure_directories_within(root, mapped.substr(0, mapped.rfind('/')));
            // Size and CRC-32 are confirmed in memory before the installed file is moved.
            if (!PackArchive_Extract(archive, e, bytes)) throw Stop(Invalid());
            const std::size_t size = static_cast<std::size_t>(e.size);
            // A file that already matches gets no backup and no journal entry, so installing the
            // pack again does not pile up copies.
            if (!SameBytes(root + mapped, bytes, size, compare)) PlaceFile(root, mapped, bytes, size, journal);
            bytesDone += e.size;
            filesDone++;
            // Ten characters of text, four numbers of up to 20 digits, three spaces and the NUL
            // make 94, which fits.
            char line[96];
            snprintf(line, sizeof line, "@progress %llu %llu %llu %llu", static_cast<unsigned long long>(bytesDone),
                     static_cast<unsigned long long>(contents.bytes), static_cast<unsigned long long>(filesDone),
                     static_cast<unsigned long long>(contents.files));
            Sink_Say(sink, line);
        }
        // The marker comes last and within the try: if it cannot be saved, the placed files are
        // undone as well.
        ensure_directories_within(root, "mko/setup");
        if (!PackFiles_WriteFresh(root + kRodaMarker, kRodaMarkerText))
            throw Stop("Could not save the Portuguese language pack installation marker.");
    } catch (...) {
        RollBack(journal);
        throw;
    }
    const std::string total = std::to_string(contents.bytes), files = std::to_string(contents.files);
    // Skipped files kept the running figures below the totals, so this line brings the progress to
    // its end.
    Sink_Say(sink, "@progress " + total + " " + total + " " + files + " " + files);
    Sink_Say(sink, "@ok Português (Brasil) v1.2 installed; select Portuguese in the game language settings");
}
