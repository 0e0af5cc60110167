/*
 * Adds a second language to an installation made from one disc. LanguagePack_Install drives the
 * work: it checks the base, gets a verified pack from download_language, has
 * LanguagePack_ReadIndex turn the index into one slot per table file, and lets LanguagePack_Unpack
 * run threads over the slots. The threads share one Shared record, draw file numbers from its
 * atomic counter and put each file in place through PlaceFile. The first failure is kept there,
 * stops the others and is thrown again on the calling thread after the join. The installed marker
 * is written only after the self-test.
 */
#include "launcher/language_pack.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <numeric>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include "common/base_data.h"
#include "launcher/download.h"
#include "launcher/extract.h"
#include "launcher/installed.h"
#include "launcher/pack_files.h"
#include "launcher/paths.h"
#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/stop.h"

namespace {

// The released packs, Spanish then English. Their names, sizes and digests are the release's
// ("spanish-b14rev2.krvlang", 1,403,690,328 bytes; "english-b14rev2.krvlang", 1,907,429,425
// bytes); until its packs exist no row is built in, and tests register synthetic ones.
// Process lifetime; changed only by tests before an install runs.
LanguagePackRow sRows[2];
// Worker threads read this without a lock, so it may change only while no install runs.
bool sFailLinks;

const char *Lang(bool english) { return english ? "English" : "Spanish"; }

std::uint32_t Le32(const std::uint8_t *p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t *p) { return Le32(p) | static_cast<std::uint64_t>(Le32(p + 4)) << 32; }

// lstat looks at the link itself, so even a link that leads nowhere counts as existing.
bool Exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
// A symbolic link is not regular here, even when it points to a regular file; PlaceFile therefore
// refuses links as base data.
bool IsRegular(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool IsLink(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
// This one follows links. -1 stands for a missing or irregular file, a size no real file has.
std::int64_t FileSize(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

// What the four workers share (the install phase owns it and waits for them).
struct Shared {
    int pack = -1;
    // The pointers borrow the caller's objects. They stay valid because LanguagePack_Unpack joins
    // its threads before it returns.
    const PackLanguage *language = nullptr;
    const std::vector<PackSlot> *slots = nullptr;
    std::string folder, base;
    const InstallSink *sink = nullptr;
    std::int64_t files = 0;
    std::int64_t stride = 1;  // take k handles file k x stride mod files
    // Counts the files handed out and runs past `files` when the workers finish, while `done`
    // counts only files in place. The two must not be confused: success is judged by `done`.
    std::atomic<std::int64_t> next{0};
    std::atomic<std::int64_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex lock;  // guards the progress lines, lastPercent and firstError
    std::int64_t lastPercent = -1;
    std::string firstError;
};

void Record(Shared &s, const std::string &message) {
    std::lock_guard<std::mutex> hold(s.lock);
    // Only the first message is kept, so errors that other workers meet while stopping do not hide
    // the cause.
    if (s.firstError.empty()) s.firstError = message;
    s.stop.store(true);
}

// One worker's buffers.
struct Buffers {
    std::vector<std::uint8_t> io = std::vector<std::uint8_t>(kPackFilesChunk);
    // Resized for each file but kept between files, so a worker seldom has to allocate anew.
    std::vector<std::uint8_t> packed, unpacked;
};

void Finalize(const std::string &part, const std::string &target, const std::string &path, const char *lang) {
    // The part lies beside its target, so the rename stays in one file system and replaces the old
    // file in one step. A link at the target is itself replaced, and what it points to is left
    // alone.
    if (rename(part.c_str(), target.c_str()) != 0)
        throw Stop(std::string("Could not finalize ") + lang + " file: " + path);
}

void CopyToPart(const std::string &source, const std::string &part, Buffers &b, std::uint64_t size,
                const InstallSink &sink, const char *lang) {
    int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    // Created only once the source is open, so a missing source leaves no part behind.
    int out = in < 0 ? -1 : PackFiles_CreateFresh(part);
    if (out < 0) {
        if (in >= 0) close(in);
        throw Stop("Could not copy the common language files. Check free space.");
    }
    bool ok = true;
    std::uint64_t copied = 0;
    try {
        for (;;) {
            ssize_t n = read(in, b.io.data(), b.io.size());
            // A signal interrupted the call before any data arrived; it is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            if (!PackFiles_WriteAll(out, b.io.data(), static_cast<std::size_t>(n))) {
                ok = false;
                break;
            }
            copied += static_cast<std::uint64_t>(n);
            Sink_CheckCancel(sink);
        }
    } catch (...) {
        // Closes both files when something in the loop throws. The part itself is removed by
        // install_language.
        close(in);
        close(out);
        throw;
    }
    close(in);
    // A delayed write error may show up only here, so the result of close counts like that of a
    // write.
    if (close(out) != 0) ok = false;
    // The count catches a source whose length changed after its checksum was taken.
    if (!ok || copied != size) throw Stop(std::string("Could not finish copying the ") + lang + " language data.");
}

// Puts file `i` in place: already there, inflated from the pack, or the base installation's.
void PlaceFile(Shared &s, std::int64_t i, const std::string &path, Buffers &b) {
    const PackLanguage &lang = *s.language;
    const char *name = Lang(lang.english);
    const char *baseName = Lang(!lang.english);
    const VerifyEntry &want = lang.table[static_cast<std::size_t>(i)];
    const std::string target = s.folder + path, part = target + ".part";
    // A link in the target's place is replaced, never trusted or written through.
    if (!IsLink(target) && file_crc(target, want.size, b.io, {}, *s.sink) == want.crc) return;

    const PackSlot &slot = (*s.slots)[static_cast<std::size_t>(i)];
    if (slot.packed != 0) {
        // Both sizes were bounded by LanguagePack_ReadIndex before they are used here to allocate.
        b.packed.resize(slot.packed);
        if (PackFiles_ReadAt(s.pack, slot.offset, b.packed.data(), slot.packed) != slot.packed)
            throw Stop(std::string(name) + " language pack is incomplete. Run the setup program again.");
        // An empty file still gets one byte, so that uncompress is handed a real buffer.
        b.unpacked.resize(std::max<std::size_t>(want.size, 1));
        // Going in, this is the room in the buffer; coming out, the bytes produced. Data that
        // inflates to more than the table's size makes uncompress fail, and data that gives less
        // is caught by the comparison below.
        uLongf length = want.size;
        int z = uncompress(b.unpacked.data(), &length, b.packed.data(), slot.packed);
        // Checked in memory before the part is created, so that corrupt data does not reach the
        // disk.
        if (z != Z_OK || length != want.size || Crc32(0, b.unpacked.data(), length) != want.crc)
            throw Stop(std::string("Corrupt ") + name + " language pack entry: " + path);
        int fd = PackFiles_CreateFresh(part);
        bool ok = fd >= 0 && PackFiles_WriteAll(fd, b.unpacked.data(), want.size);
        // The descriptor is closed even after a failed write, and an error from close also fails
        // the file.
        if (fd >= 0 && close(fd) != 0) ok = false;
        if (!ok) throw Stop(std::string("Could not write the ") + name + " language data. Check free space.");
        Finalize(part, target, path, name);
        return;
    }

    const std::string source = s.base + path;
    // The checksum wanted is the one in the new language's table, so a base file that differs
    // between the languages is refused here instead of being linked.
    if (!IsRegular(source) || file_crc(source, want.size, b.io, {}, *s.sink) != want.crc)
        throw Stop(std::string(baseName) + " base data is missing or incompatible: " + path + ". Repair it with your " +
                   baseName + " KRV B14 Rev2 ISO.");
    // link does not overwrite, so this succeeds only when nothing has the target's name. If a
    // stale file or a link is there, the new link is made as the part and renamed over it. If
    // links fail altogether, as across file systems, the bytes are copied.
    if (!sFailLinks && link(source.c_str(), target.c_str()) == 0) return;
    // A part left by an interrupted run would make the next link fail.
    unlink(part.c_str());
    if (sFailLinks || link(source.c_str(), part.c_str()) != 0) CopyToPart(source, part, b, want.size, *s.sink, name);
    Finalize(part, target, path, name);
}

// Consecutive takes land about a quarter of the table apart, mostly in different folders: workers
// creating files in one folder at once wait for its lock (four workers took 0.6 of one's time).
// Coprime with the file count, so every file is taken once.
std::int64_t Stride(std::int64_t files) {
    if (files <= 4) return 1;
    // For 100 files the search starts at 26, which shares the factor 2 with 100, and ends at 27.
    // Takes 0 to 4 then handle files 0, 27, 54, 81 and 8.
    std::int64_t stride = files / 4 + 1;
    while (std::gcd(stride, files) != 1) stride++;
    return stride;
}

// The body of each worker: takes the next file until none is left or a worker failed. No
// exception leaves it.
void install_language(Shared &s) {
    const char *name = Lang(s.language->english);
    try {
        Buffers b;
        for (;;) {
            const std::int64_t take = s.next.fetch_add(1);
            // Tested before the modulo below, so an empty table ends the worker without dividing
            // by zero.
            if (take >= s.files || s.stop.load()) break;
            const std::int64_t i = take * s.stride % s.files;
            Sink_CheckCancel(*s.sink);
            const std::string path = LanguagePack_Path(static_cast<std::uint64_t>(i), s.language->groupCount);
            if (path.empty()) throw Stop(std::string("Invalid ") + name + " entry.");
            try {
                PlaceFile(s, i, path, b);
            } catch (...) {
                // Removes the part whichever step failed; if none was made, the unlink fails and
                // that is ignored. The exception goes on to the handlers below, which record it.
                unlink((s.folder + path + ".part").c_str());
                throw;
            }
            std::int64_t d = s.done.fetch_add(1) + 1;
            std::lock_guard<std::mutex> hold(s.lock);
            // Limits the reports to one per whole percent. With 8,000 files, number 4,000 gives 50
            // percent and says package 82, since 4,000 * 35 / 8,000 is cut to 17 and 65 is added.
            // Workers may reach the lock out of order; a lower percentage arriving late is
            // dropped.
            std::int64_t percent = d * 100 / s.files;
            if (percent > s.lastPercent) {
                s.lastPercent = percent;
                // 100 is said only once the folder has passed its self-test and has its marker.
                Sink_Say(*s.sink, "@package " + std::to_string(std::min<std::int64_t>(d * 35 / s.files + 65, 99)));
                Sink_Say(*s.sink, "@files " + std::to_string(d) + " " + std::to_string(s.files));
            }
        }
    } catch (const Stop &e) {
        Record(s, e.what());
    } catch (...) {
        // An exception that left a thread's function would end the whole process, so whatever is
        // not a Stop is turned into a message too.
        Record(s, std::string("Could not finish installing ") + name +
                      ". Check free space and run the setup program again.");
    }
}

// The data root and the language of the verified disc, pointed at a language folder for its
// self-test and put back however it ends.
struct LanguageSwitch {
    // Member initializers run before the constructor's body, so these hold the old settings before
    // the body replaces them.
    std::string dataRoot = Extract_DataRoot(), dedupeRoot = Extract_DedupeRoot();
    bool english = Profile_English();
    LanguageSwitch(const std::string &folder, const std::string &base, bool to) {
        Extract_SetDataRoot(folder, base);
        Profile_SetEnglish(to);
    }
    ~LanguageSwitch() {
        Extract_SetDataRoot(dataRoot, dedupeRoot);
        Profile_SetEnglish(english);
    }
};
}  // namespace

const LanguagePackRow *LanguagePack_Row(bool english) {
    const LanguagePackRow &row = sRows[english ? 1 : 0];
    // An empty file name marks a row that is not registered. The pointer leads into the static
    // table, so its contents change if a test sets the row again.
    return row.file.empty() ? nullptr : &row;
}

bool LanguagePack_SetRowForTest(bool english, const LanguagePackRow &row) {
    if (!row.file.empty() && (!PackFiles_PlainName(row.file) || !PackFiles_IsDigest(row.sha256))) return false;
    sRows[english ? 1 : 0] = row;
    return true;
}

void LanguagePack_ResetForTest() {
    sRows[0] = sRows[1] = LanguagePackRow{};
    sFailLinks = false;
}

void LanguagePack_FailLinksForTest(bool fail) { sFailLinks = fail; }

bool LanguagePack_Language(bool english, PackLanguage *out) {
    // The first match wins. Without one, `out` is left untouched, so callers must look at the
    // result before using it.
    for (const DiscProfile &p : Profile_List()) {
        if (p.english != english) continue;
        out->english = english;
        out->groupCount = p.groupCount;
        out->table = Profile_TableOf(p);
        out->marker = p.marker;
        return true;
    }
    return false;
}

bool LanguagePack_Available(bool english) {
    // Asked by the window every frame: the table is not copied for the answer.
    const std::vector<DiscProfile> &profiles = Profile_List();
    return LanguagePack_Row(english) && std::any_of(profiles.begin(), profiles.end(),
                                                    [english](const DiscProfile &p) { return p.english == english; });
}

std::string LanguagePack_Path(std::uint64_t index, const std::array<std::uint32_t, 4> &groupCount) {
    // `first` is the number of files in the groups already passed. With counts 3 and 5, index 4 is
    // not below 3, so `first` becomes 3; 4 is below 8, which gives "phnvus1/00001.bin". A group
    // with no files is passed over. What remains after the four groups indexes the loose files.
    std::uint64_t first = 0;
    for (int part = 0; part < 4; part++) {
        if (index < first + groupCount[part]) {
            // The number is below a 32-bit count and so has at most 10 digits: 23 characters with
            // the ending zero.
            char path[40];
            snprintf(path, sizeof path, "phnvus%d/%05llu.bin", part, static_cast<unsigned long long>(index - first));
            return path;
        }
        first += groupCount[part];
    }
    return index - first < kVerifyLooseCount ? kVerifyLoose[index - first] : "";
}

std::vector<PackSlot> LanguagePack_ReadIndex(const PackRead &read, std::uint64_t packSize,
                                             const PackLanguage &language) {
    const std::string name = Lang(language.english);
    const std::uint64_t files = language.table.size();
    std::uint8_t head[kPackHeaderSize];
    // The header holds an 8-byte signature, a 32-bit field that must be 1, the entry count at 12
    // and the table's file count at 16. The signature differs by language, so a Spanish pack
    // cannot pass for an English one.
    if (read(0, head, sizeof head) != sizeof head || memcmp(head, language.english ? "KRVENP01" : "KRVESP01", 8) != 0 ||
        Le32(head + 8) != 1 || Le64(head + 16) != files)
        throw Stop("Invalid " + name + " language pack. Run the setup program again.");
    const std::uint64_t entries = Le32(head + 12);
    // Computed in 64 bits, so a large count cannot wrap. Ten entries put the start of the data at
    // 24 + 240 = 264.
    const std::uint64_t dataStart = kPackHeaderSize + kPackEntrySize * entries;
    if (entries > files || packSize < dataStart) throw Stop("Invalid " + name + " language pack index.");
    // Allocated only after the count was held to the table's size and the pack's length, so a
    // corrupt count cannot ask for a huge buffer.
    std::vector<std::uint8_t> index(static_cast<std::size_t>(kPackEntrySize * entries));
    if (!index.empty() && read(kPackHeaderSize, index.data(), index.size()) != index.size())
        throw Stop("Incomplete " + name + " language pack index.");

    // Each slot starts with packed 0, so files the index does not mention are taken from the base
    // installation. An index with no entries is accepted and leaves them all that way.
    std::vector<PackSlot> slots(static_cast<std::size_t>(files));
    const std::string mismatch = name + " language pack does not match KRV B14 Rev2.";
    std::uint64_t previous = 0;
    for (std::uint64_t k = 0; k < entries; k++) {
        const std::uint8_t *e = index.data() + kPackEntrySize * k;
        const std::uint64_t file = Le32(e), offset = Le64(e + 4);
        const std::uint64_t packed = Le32(e + 12), unpacked = Le32(e + 16);
        const std::uint32_t crc = Le32(e + 20);
        // The order matters: the file number is checked before it indexes the table, and the
        // offset before it is subtracted from the pack size. In a pack of 1,000 bytes, offset 900
        // with 200 packed bytes fails, as only 100 remain. File numbers must rise, which rules out
        // duplicates; `k > 0` lets file 0 come first. A packed size of 0 is refused because it
        // would mean a base file.
        if (file >= files || (k > 0 && file <= previous) || offset < dataStart || offset > packSize || packed < 1 ||
            packed > unpacked + kPackSlack || packed > packSize - offset ||
            unpacked != language.table[static_cast<std::size_t>(file)].size ||
            crc != language.table[static_cast<std::size_t>(file)].crc)
            throw Stop(mismatch);
        slots[static_cast<std::size_t>(file)] = {offset, static_cast<std::uint32_t>(packed),
                                                 static_cast<std::uint32_t>(unpacked), crc};
        previous = file;
    }
    return slots;
}

std::string download_language(const std::string &root, bool english, const InstallSink &sink) {
    const LanguagePackRow *row = LanguagePack_Row(english);
    if (!row) throw Stop(SetupFailure_Code(SetupFailure::LanguagePackUnavailable));
    const std::string cache = root + "mko/setup/cache/";
    const std::string path = cache + row->file;
    Sink_Step(sink, SetupStep_Name(SetupStep::LanguagePackage));
    Sink_Say(sink, "@package 0");
    Sink_Say(sink, "@activity download");
    ensure_directories(cache);
    auto verified = [&] {
        // The size is compared first, so a file of the wrong length is rejected without hashing
        // it.
        return FileSize(path) == static_cast<std::int64_t>(row->size) && sha256_file(path, sink) == row->sha256;
    };
    if (Exists(path) && verified()) {
        Sink_Say(sink, "@package 65");
        return path;
    }
    // Clears a cached file that failed the check. When there was none, the failure of unlink is
    // ignored.
    unlink(path.c_str());
    Sink_Say(sink, "@activity download");
    Sink_Say(sink, "@package 0");
    try {
        download_public_asset(root, kLanguagePackTag, row->file, path, row->size, 0, 55, sink);
    } catch (...) {
        // A failed download leaves no partial file in the cache.
        unlink(path.c_str());
        throw;
    }
    if (verified()) {
        Sink_Say(sink, "@package 65");
        return path;
    }
    // Removed so that the next run downloads the pack again instead of meeting the same bad file.
    unlink(path.c_str());
    throw Stop(SetupFailure_Code(SetupFailure::LanguageVerifyFailed));
}

void LanguagePack_Unpack(int packFd, const std::string &base, const std::string &folder, const PackLanguage &language,
                         const std::vector<PackSlot> &slots, int workers, const InstallSink &sink) {
    const char *name = Lang(language.english);
    Shared s;
    s.pack = packFd;
    s.language = &language;
    s.slots = &slots;
    s.folder = folder;
    s.base = base;
    s.sink = &sink;
    s.files = static_cast<std::int64_t>(language.table.size());
    s.stride = Stride(s.files);
    std::vector<std::thread> threads;
    try {
        for (int w = 0; w < std::max(workers, 1); w++) threads.emplace_back(install_language, std::ref(s));
    } catch (const std::system_error &) {
        // The workers already running use `s` on this stack, and destroying a thread that was not
        // joined ends the process. They are therefore told to stop and waited for before the
        // throw.
        s.stop.store(true);
        for (std::thread &t : threads) t.join();
        throw Stop(std::string("Could not start the ") + name +
                   " language installation workers. Try the setup program again.");
    }
    for (std::thread &t : threads) t.join();
    // With all threads joined, firstError can be read without the lock. Comparing `done` with the
    // file count makes sure that a run which left a file out is not taken for a success.
    if (s.stop.load() || s.done.load() != s.files)
        throw Stop(s.firstError.empty() ? std::string(name) + " installation interrupted." : s.firstError);
}

void LanguagePack_Install(const std::string &root, bool english, const InstallSink &sink,
                          const std::function<void()> &selfTest, int workers) {
    const char *name = Lang(english);
    const char *baseName = Lang(!english);
    PackLanguage language;
    const LanguagePackRow *row = LanguagePack_Row(english);
    if (!row || !LanguagePack_Language(english, &language))
        throw Stop(SetupFailure_Code(SetupFailure::LanguagePackUnavailable));
    const std::string base = root + "gamedata/";
    const std::string folder = base + (english ? "languages/en/" : "languages/es/");
    // The pack adds to an installation of the other language: checked before it is fetched.
    if (!Exists(base + "disc/MDRV_512.40") || !Exists(base + "disc/BIN/KLXP.BIN"))
        throw Stop(std::string("Install your ") + baseName + " KRV B14 Rev2 ISO first. The " + name +
                   " language pack adds a language to that installation.");
    if (base_english(root) == english)
        throw Stop(std::string("The ") + name + " language pack adds " + name + " to a " + baseName +
                   " installation, and this one is " + name + " already. Repair it with your " + name +
                   " KRV B14 Rev2 ISO.");

    const std::string pack = download_language(root, english, sink);
    int fd = open(pack.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Stop(std::string("The ") + name + " language pack is missing.");
    struct Closer {
        int fd;
        // Closes the pack on every way out, including the throws from here to the end.
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st;
    // The file read is the one whose size and digest were just checked.
    if (fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) != row->size)
        throw Stop(std::string("Invalid ") + name + " language pack. Run the setup program again.");
    std::vector<PackSlot> slots = LanguagePack_ReadIndex(
        [fd](std::uint64_t offset, void *out, std::size_t size) { return PackFiles_ReadAt(fd, offset, out, size); },
        row->size, language);

    Extract_OwnFolder(base, english ? "languages/en" : "languages/es");
    // Made before any worker starts, because PlaceFile creates parts and links without making
    // folders.
    for (const char *sub : {"phnvus0", "phnvus1", "phnvus2", "phnvus3", "disc/BIN", "disc/DATA"})
        Extract_OwnFolder(folder, sub);
    Sink_Say(sink, "@activity unpack");
    LanguagePack_Unpack(fd, base, folder, language, slots, workers, sink);

    if (!PackFiles_WriteFresh(folder + ".krv-language", english ? "en\n" : "es\n"))
        throw Stop(std::string("Could not save the ") + name + " language selection.");
    Sink_Say(sink, std::string("@ok ") + name + " text and voices installed and verified");
    {
        // The block ends the switch before the marker is written, and a self-test that throws
        // still restores the old settings.
        LanguageSwitch to(folder, base, english);
        if (selfTest) selfTest();
    }
    // For the marker word "LATINO" the line reads "KRV B14 Rev2 LATINO; MDRV_512.40; native
    // profile 7".
    const std::string marker = "KRV B14 Rev2 " + language.marker + "; MDRV_512.40; native profile 7\n";
    // A self-test that throws skips this write. The files already placed stay, and the next run
    // accepts them by their checksums.
    if (!PackFiles_WriteFresh(folder + ".installed-krv-b14rev2", marker))
        throw Stop(std::string("Could not complete ") + name + " installation.");
    // Deleted only after the marker is written: a failure after the download leaves the verified
    // pack in the cache, where the next attempt reuses it. It is still open here, which POSIX
    // allows.
    unlink(pack.c_str());
    Sink_Say(sink, "@package 100");
}
