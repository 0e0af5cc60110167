/*
 * Copies archive entries and loose files from a disc image into the data folder, checking each
 * against the size and CRC-32 in the profile's table. step_data cuts the archives into pieces with
 * Extract_Partition and hands each piece to checked_out, which keeps a matching target, hard-links
 * an equal file from the shared root, or writes a ".part" file and renames it. select_data_root
 * sets the two shared roots and must run before step_data if a language subfolder is to be used.
 * Counter turns the byte counts into paced progress lines and checks for cancellation after each
 * file.
 */
#include "launcher/extract.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/base_data.h"
#include "common/sha1.h"
#include "launcher/iso.h"
#include "launcher/paths.h"
#include "launcher/profile.h"
#include "launcher/setup_steps.h"
#include "launcher/stop.h"

namespace {
// Bounds the memory taken for the index, whose size comes from the disc image.
constexpr std::uint64_t kMaxIndex = 16u << 20;
constexpr std::uint64_t kSector = 2048;
constexpr std::uint64_t kReportMs = 100;

// The current install's folders; written by the install worker only, kept after the step for the
// self-test and the marker (see extract.h).
std::string sDataRoot;
// Folder whose matching files may be hard-linked into the data root; empty turns sharing off.
std::string sDedupeRoot;

bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsRegular(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A missing file and an empty one both give an empty string; reading stops at about 4 KB.
std::string ReadSmall(const std::string &path) {
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return out;
    char buf[256];
    std::size_t n;
    while (out.size() < 4096 && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    fclose(f);
    return out;
}

// Closes on every way out of the scope; setting fd to -1 takes the closing back.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

std::string Progress(std::uint64_t bytesDone, std::uint64_t bytesTotal, std::uint32_t filesDone,
                     std::uint32_t filesTotal) {
    // The longest line, with two 20-digit and two 11-character numbers, has 75 characters and
    // fits.
    char line[96];
    snprintf(line, sizeof line, "@progress %llu %llu %d %d", static_cast<unsigned long long>(bytesDone),
             static_cast<unsigned long long>(bytesTotal), static_cast<int>(filesDone), static_cast<int>(filesTotal));
    return line;
}

// The step's counters and its pacing of progress lines.
struct Counter {
    const InstallSink &sink;
    std::uint64_t bytesDone = 0, bytesTotal = 0, lastReport = 0;
    std::uint32_t filesDone = 0, filesTotal = 0;
    std::uint64_t kept = 0;  // the current file's bytes shown so far

    // extra is the part of the current file that bytesDone does not include yet.
    void Report(std::uint64_t extra) {
        Sink_Say(sink, Progress(bytesDone + extra, bytesTotal, filesDone, filesTotal));
        lastReport = Sink_NowMs(sink);
    }
    // A file's progress never shows it complete before it is counted.
    std::function<void(std::uint64_t)> InFile(std::uint64_t length) {
        // The returned function uses this object and its single kept value, so it serves one file
        // at a time and must not outlive the counter.
        kept = 0;
        return [this, length](std::uint64_t p) {
            // A 4096-byte file shows at most 4095 here; FileDone adds the full length.
            std::uint64_t capped = length == 0 ? 0 : std::min(length - 1, p);
            // checked_out may hash an old target and then copy from the start, so the maximum
            // stops the shown bytes from going backwards.
            kept = std::max(kept, capped);
            if (Sink_NowMs(sink) - lastReport >= kReportMs) Report(kept);
        };
    }
    void FileDone(std::uint64_t length) {
        bytesDone += length;
        filesDone++;
        // The last file is reported whatever the pacing says, so the final totals are shown.
        if (filesDone == filesTotal || Sink_NowMs(sink) - lastReport > kReportMs - 1) Report(0);
        Sink_CheckCancel(sink);
    }
};

std::uint32_t Le32(const std::uint8_t *p) {
    // The top byte is cast before its shift, since a value from 0x80 up would not fit a signed
    // int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Finds an archive's record in the index by file name and turns its table of sector counts into
// byte ranges laid end to end from 0. The record holds four 32-bit words, the name at byte 16 and
// the 16-bit counts from byte 282.
std::vector<ArchivePiece> Extract_Partition(const std::vector<std::uint8_t> &index, int part, std::uint32_t expected,
                                            std::uint64_t archiveSize) {
    char name[32];
    // Searching for the zero byte too means the stored name must end here, not just begin this
    // way.
    int nameLength = snprintf(name, sizeof name, "phnvus%d.afs", part) + 1;  // with its zero byte
    auto at = std::search(index.begin(), index.end(), name, name + nameLength);
    if (at == index.end() || at - index.begin() < 16) throw Stop("The KRV index is incomplete.");
    std::uint64_t r = static_cast<std::uint64_t>(at - index.begin()) - 16;
    const std::uint8_t *rec = index.data() + r;
    std::uint32_t n = Le32(rec + 8);
    // Computed in 64 bits, so a huge count cannot wrap around: 100 entries make 482 bytes.
    std::uint64_t recordSize = 282 + 2 * static_cast<std::uint64_t>(n);
    // The whole record must lie inside the index before the table is read below.
    if (Le32(rec) != 0 || Le32(rec + 4) != recordSize || n != expected || Le32(rec + 12) != n ||
        r + recordSize > index.size())
        throw Stop("The KRV sector table is not supported.");
    std::vector<ArchivePiece> pieces;
    pieces.reserve(n);
    std::uint64_t pos = 0;
    for (std::uint32_t j = 0; j < n; j++) {
        std::uint64_t length = (rec[282 + 2 * j] | rec[283 + 2 * j] << 8) * kSector;
        std::uint64_t start = pos;
        pos += length;
        if (pos > archiveSize) {
            // Only the last entry may run into its final sector's padding past the archive's end.
            if (j + 1 != n || start >= archiveSize || pos - archiveSize > kSector - 1)
                throw Stop("A KRV archive is cut short.");
            // For a 5000-byte archive with entries of 2 and 1 sectors, the second starts at 4096
            // and would end at 6144. The excess of 1144 is under one sector, so its length becomes
            // 904.
            length = archiveSize - start;
        }
        // A count of 0 still gives a piece, so the numbers of later files do not shift.
        pieces.push_back({start, length});
    }
    return pieces;
}

// The folders the step writes into, below the data root: made when missing, and never a link, so
// no file of the step lands outside the data root (checked before anything is made below a link).
void Extract_OwnFolder(const std::string &dataRoot, const std::string &relative) {
    // dataRoot must end in a slash, because the first folder name is appended directly.
    std::string path = dataRoot;
    std::size_t from = 0;
    while (from < relative.size()) {
        std::size_t end = relative.find('/', from);
        if (end == std::string::npos) end = relative.size();
        path += relative.substr(from, end - from);
        from = end + 1;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            // A failed mkdir is accepted if a real folder is there by now, as when another process
            // made it in between.
            if (mkdir(path.c_str(), 0777) != 0 && (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
                throw Stop("Could not create directory " + path + ". Is the disk full or the folder read-only?");
        } else if (!S_ISDIR(st.st_mode)) {
            throw Stop("A file blocks the required directory " + path + ".");
        }
        path += '/';
    }
}

const std::string &Extract_DataRoot() { return sDataRoot; }
const std::string &Extract_DedupeRoot() { return sDedupeRoot; }

// Sets both roots without touching the disk, unlike select_data_root.
void Extract_SetDataRoot(const std::string &dataRoot, const std::string &dedupeRoot) {
    sDataRoot = dataRoot;
    sDedupeRoot = dedupeRoot;
}

void Extract_ResetForTest() { sDataRoot.clear(), sDedupeRoot.clear(); }

// Uses the base folder for a first install or for the language already there. Otherwise, as with
// English chosen over an installed Spanish set, files go to "languages/en/" and the base becomes
// the source for sharing. root must end in a slash.
void select_data_root(const std::string &root) {
    std::string base = root + "gamedata/";
    std::string language = ReadSmall(base + ".krv-language");
    bool installedEnglish = language.size() >= 2 && language.compare(0, 2, "en") == 0;
    bool installed = Exists(base + "disc/MDRV_512.40");
    // Without a language file, the text of this marker decides.
    if (installed && !Exists(base + ".krv-language"))
        installedEnglish = ReadSmall(base + ".installed-krv-b14rev2").find("ENG") != std::string::npos;
    sDataRoot = base;
    // Cleared first, so a root from an earlier selection cannot stay in force.
    sDedupeRoot.clear();
    bool english = Profile_English();
    if (installed && english != installedEnglish) {
        sDataRoot = base + (english ? "languages/en/" : "languages/es/");
        sDedupeRoot = base;
    }
    ensure_directories(sDataRoot);
    std::string path = sDataRoot + ".krv-language";
    unlink(path.c_str());  // made afresh, so a link in its place is never written through
    // "x" makes the open fail if something has reappeared under that name.
    FILE *f = fopen(path.c_str(), "wbx");
    bool ok = f && fwrite(english ? "en\n" : "es\n", 1, 3, f) == 3;
    // Buffered bytes may only reach the disk on closing, so a failure here counts as a failed
    // save.
    if (f && fclose(f) != 0) ok = false;
    if (!ok) throw Stop("Could not save the language profile.");
}

std::int64_t file_crc(const std::string &path, std::uint64_t expectedSize, std::vector<std::uint8_t> &buffer,
                      const std::function<void(std::uint64_t)> &progress, const InstallSink &sink) {
    // An empty buffer is sized once and stays with the caller for the next files.
    if (buffer.empty()) buffer.resize(kExtractBufferSize);
    return BaseData_FileCrc(path, expectedSize, buffer.data(), buffer.size(), [&](std::uint64_t done) {
        if (progress) progress(done);
        Sink_CheckCancel(sink);
    });
}

void checked_out(const Iso &iso, std::uint64_t offset, std::uint64_t length, const std::string &target,
                 std::uint32_t size, std::uint32_t crc, std::vector<std::uint8_t> &buffer,
                 const std::function<void(std::uint64_t)> &progress, const InstallSink &sink) {
    // Checked before anything on disk is touched.
    if (length != size) throw Stop("Unexpected size of " + target);
    if (buffer.empty()) buffer.resize(kExtractBufferSize);
    // A link in the target's place is replaced, never written through.
    if (!IsLink(target) && file_crc(target, size, buffer, progress, sink) == crc) return;
    std::string part = target + ".part";

    // The prefix test makes the cut below valid: "languages/en/phnvus0/00001.bin" under the base
    // maps to "phnvus0/00001.bin" there.
    if (!sDedupeRoot.empty() && target.compare(0, sDataRoot.size(), sDataRoot) == 0) {
        std::string shared = sDedupeRoot + target.substr(sDataRoot.size());
        // Hashing the shared file passes no progress function, but cancellation is still checked.
        if (IsRegular(shared) && file_crc(shared, size, buffer, {}, sink) == crc) {
            // link fails if its new name exists, so an old part has to go first.
            unlink(part.c_str());
            // A failed link, for example across file systems, falls through to the ordinary copy.
            // Linked names share one file, and replacing a target by rename leaves the other
            // name's data as it was.
            if (link(shared.c_str(), part.c_str()) == 0) {
                if (rename(part.c_str(), target.c_str()) != 0)
                    throw Stop("Could not finalize the shared language asset.");
                if (progress) progress(length);
                return;
            }
        }
    }

    // The part file is made afresh: an old one (or a link left in its place) is removed first.
    unlink(part.c_str());
    Fd out;
    out.fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out.fd < 0) throw Stop("Cannot write " + part);
    std::uint32_t running = 0;
    std::uint64_t done = 0;
    // An empty file skips the loop and keeps a running CRC of 0, which is the CRC-32 of no data.
    while (done < length) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, buffer.size()));
        Iso_ReadAt(iso, offset + done, buffer.data(), chunk);  // throws the short-read message
        running = Crc32(running, buffer.data(), chunk);
        for (std::size_t written = 0; written < chunk;) {
            // write may take only part of the chunk, so the rest is offered again; a result of 0
            // counts as failure and cannot loop forever.
            ssize_t w = write(out.fd, buffer.data() + written, chunk - written);
            if (w <= 0) {
                if (w < 0 && errno == EINTR) continue;
                throw Stop("Could not save " + part);
            }
            written += static_cast<std::size_t>(w);
        }
        done += chunk;
        if (progress) progress(done);
        Sink_CheckCancel(sink);
    }
    int fd = out.fd;
    // Cleared before closing, so the destructor does not close the same number a second time.
    out.fd = -1;
    if (close(fd) != 0) throw Stop("Could not close " + part);
    // Compared before the rename, so on a mismatch the target keeps its former content.
    if (running != crc) throw Stop("The ISO's data does not match KRV B14 Rev2: " + target);
    if (rename(part.c_str(), target.c_str()) != 0) throw Stop("Could not finish " + target);
}

void step_data(const Iso &iso, const std::string &root, const InstallSink &sink) {
    Sink_Step(sink, SetupStep_Name(SetupStep::GameData));
    const DiscProfile *profile = Profile_Current();
    const std::vector<VerifyEntry> &table = Profile_Verify();
    const std::array<std::uint32_t, 4> &counts = Profile_VerifyCount();
    // Only reached after a verification; a call without one has no table to check against.
    if (!profile || table.empty()) throw Stop("Unsupported KRV disc profile. Use the LATINO or English B14 Rev2 ISO.");

    const IsoEntry *indexEntry = Iso_Find(iso, "BIN/KLX4.BIN");
    if (!indexEntry || indexEntry->size > kMaxIndex) throw Stop("The KRV index KLX4.BIN is missing.");
    std::vector<std::uint8_t> index(indexEntry->size);
    Iso_Read(iso, *indexEntry, 0, index.data(), index.size());
    // Extract_Partition works only on an index whose hash matches the profile.
    if (Sha1_Of(index.data(), index.size()) != profile->indexSha1)
        throw Stop("KLX4.BIN does not match the selected KRV B14 Rev2 profile.");

    std::string dataRoot = sDataRoot.empty() ? root + "gamedata/" : sDataRoot;
    ensure_directories(dataRoot);

    Counter counter{sink};
    // The table must hold exactly the four archives' entries and then the loose files; the last
    // progress line depends on this total being reached.
    counter.filesTotal = static_cast<std::uint32_t>(table.size());
    for (const VerifyEntry &e : table) counter.bytesTotal += e.size;
    Sink_Say(sink, "@activity extract");
    counter.Report(0);

    std::vector<std::uint8_t> buffer(kExtractBufferSize);
    // Table position of the current archive's first entry: with counts of 10 and 20, the second
    // archive starts at 10 and the third at 30.
    std::uint64_t first = 0;
    for (int part = 0; part < 4; part++) {
        char archivePath[32], folder[16];
        snprintf(archivePath, sizeof archivePath, "DATA/PHNVUS%d.AFS", part);
        snprintf(folder, sizeof folder, "phnvus%d", part);
        const IsoEntry *archive = Iso_Find(iso, archivePath);
        if (!archive) throw Stop(std::string("Missing on the disc: ") + archivePath);
        std::vector<ArchivePiece> pieces = Extract_Partition(index, part, counts[part], archive->size);
        Extract_OwnFolder(dataRoot, folder);
        for (std::size_t j = 0; j < pieces.size(); j++) {
            char name[24];
            // The file name is the entry's position in its archive, so entry 7 becomes
            // "/00007.bin".
            snprintf(name, sizeof name, "/%05u.bin", static_cast<unsigned>(j));
            const VerifyEntry &want = table[first + j];
            // Piece starts are relative to the archive, so its own offset in the image is added.
            checked_out(iso, archive->offset + pieces[j].start, pieces[j].length, dataRoot + folder + name, want.size,
                        want.crc, buffer, counter.InFile(pieces[j].length), sink);
            counter.FileDone(pieces[j].length);
        }
        first += counts[part];
    }
    // first has now passed all four archives and points at the loose files' entries, which must be
    // in the order of kVerifyLoose.
    for (int k = 0; k < kVerifyLooseCount; k++) {
        std::string path = kVerifyLoose[k];
        std::string onDisc = path.substr(5);  // without "disc/"
        const IsoEntry *entry = Iso_Find(iso, onDisc);
        if (!entry) throw Stop("Missing on the disc: " + onDisc);
        Extract_OwnFolder(dataRoot, path.substr(0, path.rfind('/')));
        const VerifyEntry &want = table[first + k];
        checked_out(iso, entry->offset, entry->size, dataRoot + path, want.size, want.crc, buffer,
                    counter.InFile(entry->size), sink);
        counter.FileDone(entry->size);
    }
    Sink_Say(sink, "@ok " + std::to_string(counter.filesDone) + " KRV files extracted and verified with CRC-32");
}
