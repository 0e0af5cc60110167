// Disc profile verification and game data extraction over small disc images made by xorriso: a
// synthetic edition whose profile the tests register, as a real edition's would be.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "common/program_image.h"
#include "common/sha1.h"
#include "launcher/extract.h"
#include "launcher/iso.h"
#include "launcher/profile.h"
#include "launcher/stop.h"
#include "support/test_support.h"

namespace {
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Compared whole with the text of the thrown Stop, line break included, so a new wording in the
// program has to be repeated here.
const char kUnsupported[] =
    "Unsupported KRV disc profile. Use the LATINO or English B14 Rev2 ISO.\n"
    "Both executable and overlay must match one of the verified profiles.";
const char kMissingMain[] =
    "This ISO does not match the Team KRV B14 Rev2 profile (MDRV_512.40 is missing).\n"
    "Other regions and other console editions have different programs and are not supported.";

// Writes the low byte first and lengthens the string with zero bytes if it ends before `at` + 4; a
// longer string keeps its length. 0x100000 becomes the bytes 00 00 10 00.
void Put32(std::string &s, std::size_t at, std::uint32_t v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}
// The two-byte form of Put32, with the same order and the same growth.
void Put16(std::string &s, std::size_t at, std::uint16_t v) {
    if (s.size() < at + 2) s.resize(at + 2);
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// A main program with one loadable section at 0x100000.
std::string MainProgram(const std::string &code) {
    // A 52-byte ELF32 header, one 40-byte section header right behind it, then the code at offset
    // 92. Fields that are not set stay zero.
    std::string elf(52, '\0');
    memcpy(&elf[0], "\177ELF", 4);
    // The header's section table fields: it starts at 52, an entry has 40 bytes, and there is one
    // entry. The failure cases below damage the last two at offsets 46 and 48.
    Put32(elf, 32, 52);
    Put16(elf, 46, 40);
    Put16(elf, 48, 1);
    elf.resize(52 + 40);
    // Type 1 is a section with bytes in the file and flag 2 marks it as loaded into memory.
    Put32(elf, 52 + 4, 1);
    Put32(elf, 52 + 8, 2);
    Put32(elf, 52 + 12, 0x100000);
    // The string ends at 92 here, which is where the code is appended on return. This has to stay
    // ahead of anything that lengthens it.
    Put32(elf, 52 + 16, static_cast<std::uint32_t>(elf.size()));
    Put32(elf, 52 + 20, static_cast<std::uint32_t>(code.size()));
    return elf + code;
}

// One edition of the disc: its files by image path, and the partitions' entries as sector counts
// and contents, from which the archives and the index file are made.
struct Disc {
    std::string main = MainProgram("MAIN code of the test edition");
    std::string overlay = "overlay program " + std::string(300, 'o');
    std::array<std::vector<std::string>, 4> entries;  // each entry's bytes (a whole number of sectors)
    std::array<std::uint32_t, 4> cut{};               // bytes missing at the end of each archive
    std::map<std::string, std::string> loose;         // the other loose files, by image path
    // Runs last, on the finished bytes, and again on every Index() call. It must therefore make
    // the same change each time, or the profile's hash and the disc's file would differ.
    std::function<void(std::string &index)> editIndex;
    std::vector<std::string> omit;  // image paths left out of the image

    // The partitions get 3, 1, 2 and 1 entries, seven in all. Every second entry has two sectors,
    // and each has its own fill letter, so a wrong offset or length shows in the contents.
    Disc() {
        for (int p = 0; p < 4; p++)
            for (int j = 0; j < (p == 2 ? 2 : p == 0 ? 3 : 1); j++)
                entries[p].push_back(std::string(2048 * (1 + j % 2), static_cast<char>('a' + 4 * p + j)));
        entries[3][0] = std::string(2 * 2048, 'z');
        // The entry claims 4096 bytes and 2049 are there, so its second sector still holds one
        // byte. Cutting one byte more leaves that sector empty, which is the failing case further
        // down.
        cut[3] = 2047;  // the last entry runs into padding past the archive's end
        loose = {{"DATA/PHNVUS.DIR", "dir"},
                 {"DATA/HNVUSED.ADX", "ending song"},
                 {"DATA/HNVUSED.PSS", "ending movie"},
                 {"DATA/HNVUSOP.ADX", "opening song"},
                 {"DATA/HNVUSOP.PSS", "opening movie " + std::string(5000, 'p')}};
    }

    // Only the archive is shortened. The index still counts the full sectors of the last entry.
    std::string Archive(int p) const {
        std::string a;
        for (const std::string &e : entries[p]) a += e;
        a.resize(a.size() - cut[p]);
        return a;
    }

    // A record is a zero word, its own size, the entry count twice, the file name from byte 16 and
    // a 16-bit sector count per entry from byte 282. Three entries make 282 + 6 = 288 bytes. The
    // editing cases find their field from the name: 4 bytes before it is the second count, 12
    // before it the record size.
    std::string Index() const {
        std::string index = "index file head, before the partition records";
        for (int p = 0; p < 4; p++) {
            std::size_t r = index.size();
            std::uint32_t n = static_cast<std::uint32_t>(entries[p].size());
            Put32(index, r, 0);
            Put32(index, r + 4, 282 + 2 * n);
            Put32(index, r + 8, n);
            Put32(index, r + 12, n);
            std::string name = "phnvus" + std::to_string(p) + ".afs";
            // Has to come before the copy of the name, which writes into the string without
            // growing it. The bytes after the name become zero.
            index.resize(r + 282);
            memcpy(&index[r + 16], name.c_str(), name.size() + 1);
            for (std::uint32_t j = 0; j < n; j++)
                Put16(index, r + 282 + 2 * j, static_cast<std::uint16_t>(entries[p][j].size() / 2048));
        }
        // Bytes after the last record, so that the records do not end with the file.
        index += "tail";
        if (editIndex) editIndex(index);
        return index;
    }

    // Every file on the disc, by image path.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files = loose;
        files["MDRV_512.40"] = main;
        files["BIN/KLXP.BIN"] = overlay;
        files["BIN/KLX4.BIN"] = Index();
        for (int p = 0; p < 4; p++) files["DATA/PHNVUS" + std::to_string(p) + ".AFS"] = Archive(p);
        // Done last, so that it can also leave out the main program, the overlay, the index or an
        // archive, not just a loose file.
        for (const std::string &path : omit) files.erase(path);
        return files;
    }

    // What the install puts under the data root, in table order.
    std::vector<std::pair<std::string, std::string>> Installed() const {
        // The partition entries come first, then the loose files in the order of kVerifyLoose.
        // Profile() makes its rows in this order and the tests pick entries by position: 0 to 2
        // are phnvus0, 3 is phnvus1, 4 and 5 are phnvus2, 6 is phnvus3.
        std::vector<std::pair<std::string, std::string>> out;
        for (int p = 0; p < 4; p++) {
            std::string archive = Archive(p);
            std::size_t pos = 0;
            for (std::size_t j = 0; j < entries[p].size(); j++) {
                char name[48];
                snprintf(name, sizeof name, "phnvus%d/%05zu.bin", p, j);
                // substr stops at the end of the archive, so the shortened last entry comes out
                // with 2049 bytes, while `pos` moves on by whole sectors.
                out.push_back({name, archive.substr(pos, entries[p][j].size())});
                pos += entries[p][j].size();
            }
        }
        std::map<std::string, std::string> files = Files();
        // The + 5 skips "disc/", which the installed paths have and the image paths lack. A file
        // that is not on the disc gives empty contents here, not an error.
        for (int k = 0; k < kVerifyLooseCount; k++) out.push_back({kVerifyLoose[k], files[kVerifyLoose[k] + 5]});
        return out;
    }

    std::string ImageSha1() const {
        std::vector<std::uint8_t> image;
        // The hash is taken over the memory image built from the program, not over the bytes of
        // the file.
        ProgramImage_Build(reinterpret_cast<const std::uint8_t *>(main.data()), main.size(), &image);
        return Sha1_Of(image.data(), image.size());
    }

    // Describes the disc as it is at this moment. A change made to the disc afterwards makes it
    // differ from the profile, which is how the data failure cases work.
    DiscProfile Profile(const std::string &name, bool english) const {
        DiscProfile p;
        p.name = name;
        p.marker = english ? "ENG" : name;
        p.english = english;
        p.imageSha1 = ImageSha1();
        p.overlaySha1 = Sha1_Of(overlay.data(), overlay.size());
        std::string index = Index();
        p.indexSha1 = Sha1_Of(index.data(), index.size());
        for (int i = 0; i < 4; i++) p.groupCount[i] = static_cast<std::uint32_t>(entries[i].size());
        for (const auto &[path, bytes] : Installed()) {
            // The base programs' rows are left wrong on purpose: the base data table is what counts.
            bool base = BaseData_Find(path) != nullptr;
            // Every other row gets the size and CRC-32 of the bytes expected after installation,
            // so the cut entry is listed with 2049 bytes.
            p.verify.push_back({base ? 0u : static_cast<std::uint32_t>(bytes.size()),
                                base ? 0u : Crc32(0, bytes.data(), bytes.size())});
        }
        return p;
    }
};

std::string MakeIso(const std::string &dir, const Disc &disc) {
    fs::path tree = fs::path(dir) / "tree";
    // Tests with two editions call this twice for the same folder. Without the removal, files of
    // the first disc would end up in the second image.
    fs::remove_all(tree);
    for (const auto &[path, bytes] : disc.Files()) Test_WriteFile((tree / path).string(), bytes);
    std::string iso = dir + "/disc.iso";
    fs::remove(iso);
    std::string cmd = "xorriso -as mkisofs -quiet -o '" + iso + "' '" + tree.string() + "' >/dev/null 2>&1";
    // A failed run is recorded but does not stop the test, so the path is returned even if there
    // is no image behind it.
    EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
    return iso;
}

// Records the lines and steps of a run; the clock stands still unless a test moves it.
struct Recorder {
    Lines lines;
    // Each reading of the clock first moves it on by `tick`. With 0 it stands still, with 30 every
    // call is 30 ms later than the one before.
    std::uint64_t now = 0, tick = 0;
    // The functions point back to this recorder, which has to outlive the sink. No cancel check is
    // set; a test that wants one adds it.
    InstallSink Sink() {
        InstallSink s;
        s.say = [this](const std::string &l) { lines.push_back(l); };
        s.step = [this](const std::string &n) { lines.push_back("step " + n); };
        s.now_ms = [this] { return now += tick; };
        return s;
    }
};

// Returns the message of a Stop, or a text that no case expects if nothing was thrown. Other
// exceptions pass through and fail the test.
std::string Failure(const std::function<void()> &run) {
    try {
        run();
    } catch (const Stop &e) {
        return e.what();
    }
    return "(no failure)";
}

class Install : public testing::Test {
protected:
    void SetUp() override {
        dir = Test_TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        // Ends in a slash because the tests append "gamedata/" directly. The folder is not created
        // here.
        root = dir + "/root/";
        // Registered profiles and the chosen data root outlast a test, so both are cleared before
        // and after each one.
        Profile_ResetForTest();
        Extract_ResetForTest();
    }
    void TearDown() override {
        // The table set by KnowBasePrograms is a member of this fixture and ends with it, so it is
        // taken out of use here.
        BaseData_SetProgramsForTest(nullptr);
        Profile_ResetForTest();
        Extract_ResetForTest();
    }

    // The base data table the game checks, for these editions (column 0 Spanish, 1 English).
    void KnowBasePrograms(const Disc &spanish, const Disc &english) {
        std::map<std::string, std::string> es = spanish.Files(), en = english.Files();
        for (int i = 0; i < kBaseProgramCount; i++) {
            // The paths come from the table in use and stay the same; only sizes and checksums are
            // replaced. substr(5) removes "disc/" to get the path on the image.
            std::string path = BaseData_Programs()[i].path, image = path.substr(5);
            base[i] = {BaseData_Programs()[i].path,
                       {static_cast<std::uint32_t>(es[image].size()), static_cast<std::uint32_t>(en[image].size())},
                       {Crc32(0, es[image].data(), es[image].size()), Crc32(0, en[image].data(), en[image].size())}};
        }
        // Hands over the member array, not a local one, so that it exists for the rest of the
        // test.
        BaseData_SetProgramsForTest(base);
    }

    // Registers `disc` as the English edition and verifies an image of it.
    Iso Verified(const Disc &disc, Recorder &rec) {
        KnowBasePrograms(disc, disc);
        EXPECT_TRUE(Profile_Add(disc.Profile("English", true)));
        Iso iso = Iso_Open(MakeIso(dir, disc));
        Profile_VerifyPrograms(iso, rec.Sink());
        return iso;
    }

    std::string dir, root;
    BaseProgram base[kBaseProgramCount];
};

TEST_F(Install, VerificationNamesTheProfileAndKeepsItsPrograms) {
    Disc english, spanish;
    spanish.main = MainProgram("MAIN code of the other edition");
    spanish.overlay = "the other edition's overlay";
    KnowBasePrograms(spanish, english);
    ASSERT_TRUE(Profile_Add(spanish.Profile("LATINO", false)));
    ASSERT_TRUE(Profile_Add(english.Profile("English", true)));
    Recorder rec;
    // The second round runs without a reset, so the second disc has to replace the profile and the
    // programs kept from the first.
    for (const Disc *disc : {&spanish, &english}) {
        rec.lines.clear();
        Iso iso = Iso_Open(MakeIso(dir, *disc));
        Profile_VerifyPrograms(iso, rec.Sink());
        bool en = disc == &english;
        EXPECT_EQ(rec.lines, (Lines{"@note checking", std::string("@ok KRV B14 Rev2 ") + (en ? "English" : "LATINO") +
                                                          ": verified programs"}));
        EXPECT_EQ(Profile_English(), en);
        // The program is kept as a full memory image of fixed size. The section for 0x100000 lies
        // at its start, so the code is compared from byte 0.
        ASSERT_EQ(Profile_Program(0).size(), kProgramImageSize);
        std::string code = en ? "MAIN code of the test edition" : "MAIN code of the other edition";
        EXPECT_EQ(std::string(Profile_Program(0).begin(), Profile_Program(0).begin() + code.size()), code);
        EXPECT_EQ(std::string(Profile_Program(1).begin(), Profile_Program(1).end()), disc->overlay);
        // The base programs' rows come from the table the game checks the installed data with.
        const std::vector<VerifyEntry> &table = Profile_Verify();
        // The main program is the last row. Its profile row was 0 in both fields, so these values
        // can only come from the base table.
        EXPECT_EQ(table.back().size, disc->main.size());
        EXPECT_EQ(table.back().crc, Crc32(0, disc->main.data(), disc->main.size()));
    }
}

struct VerifyFailCase {
    const char *name;
    std::function<void(Disc &english, Disc &spanish, Disc &shown)> make;  // `shown` is the disc opened
    std::string message;
};
// GoogleTest finds this by its name and uses it to show the case in a failure message instead of
// the raw bytes of the struct.
void PrintTo(const VerifyFailCase &c, std::ostream *os) { *os << c.name; }

class VerifyFails : public Install, public testing::WithParamInterface<VerifyFailCase> {};

TEST_P(VerifyFails, WithTheMessageOfItsCause) {
    Disc english, spanish, shown;
    spanish.main = MainProgram("MAIN code of the other edition");
    spanish.overlay = "the other edition's overlay";
    // Runs before anything is registered, so a case may change the two known editions as well as
    // the disc shown.
    GetParam().make(english, spanish, shown);
    KnowBasePrograms(spanish, english);
    ASSERT_TRUE(Profile_Add(spanish.Profile("LATINO", false)));
    ASSERT_TRUE(Profile_Add(english.Profile("English", true)));
    Iso iso = Iso_Open(MakeIso(dir, shown));
    Recorder rec;
    EXPECT_EQ(Failure([&] { Profile_VerifyPrograms(iso, rec.Sink()); }), GetParam().message);
    // After a failure neither a profile nor a program may be left selected for the later steps.
    EXPECT_EQ(Profile_Current(), nullptr);
    EXPECT_TRUE(Profile_Program(0).empty());
}

// "mixed_pair" joins the English main program with the other edition's overlay: both are known,
// but not together. 52 bytes pass the size check and 51 do not. Nine section headers of 40 bytes
// would end at 52 + 360 = 412 in a file of 121 bytes. A header entry needs 24 bytes to reach the
// end of its size field, so 23 is one too few.
INSTANTIATE_TEST_SUITE_P(
    Discs, VerifyFails,
    testing::Values(
        VerifyFailCase{"other_overlay", [](Disc &, Disc &, Disc &d) { d.overlay = "an overlay of another build"; },
                       kUnsupported},
        VerifyFailCase{"mixed_pair", [](Disc &, Disc &es, Disc &d) { d.overlay = es.overlay; }, kUnsupported},
        VerifyFailCase{"no_main_program",
                       [](Disc &, Disc &, Disc &d) {
                           d.omit = {"MDRV_512.40"};
                           // A disc that does have a program, under another name, still gets the
                           // message about the missing one.
                           d.loose["SLUS_000.00"] = "another region's program";
                       },
                       kMissingMain},
        VerifyFailCase{"header_only_main", [](Disc &, Disc &, Disc &d) { d.main = d.main.substr(0, 52); },
                       kUnsupported},
        VerifyFailCase{"no_elf_magic", [](Disc &, Disc &, Disc &d) { d.main[0] = 'M'; }, kUnsupported},
        VerifyFailCase{"short_main", [](Disc &, Disc &, Disc &d) { d.main = d.main.substr(0, 51); },
                       "Unsupported KRV executable size."},
        VerifyFailCase{"section_table_past_the_end", [](Disc &, Disc &, Disc &d) { Put16(d.main, 48, 9); },
                       "Invalid KRV executable section table."},
        VerifyFailCase{"section_entries_too_short", [](Disc &, Disc &, Disc &d) { Put16(d.main, 46, 23); },
                       "Invalid KRV executable section table."}),
    [](const testing::TestParamInfo<VerifyFailCase> &info) { return std::string(info.param.name); });

// Tells whether a file was written again: replacing it gives a new inode, writing in place a new
// time. The inode alone also shows whether two paths share one file.
struct FileState {
    ino_t inode;
    std::int64_t mtimeNs;
    bool operator==(const FileState &) const = default;
};
FileState StateOf(const std::string &path) {
    // Starts as zeros, so a missing file gives a state of zeros. stat follows links and reports on
    // their target.
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_ino, st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec};
}

TEST_F(Install, ExtractsEveryFileVerifiedAndASecondRunRewritesNothing) {
    Disc disc;
    Recorder rec;
    Iso iso = Verified(disc, rec);
    select_data_root(root);
    std::string data = root + "gamedata/";
    EXPECT_EQ(Extract_DataRoot(), data);
    // The language mark is written when the root is selected, before any file is extracted.
    EXPECT_EQ(Test_ReadFile(data + ".krv-language"), "en\n");

    rec.lines.clear();
    // Has to be set after verification and before the run, as the sink reads it at each call.
    rec.tick = 30;  // the in-file progress shows between files
    step_data(iso, root, rec.Sink());
    std::vector<std::pair<std::string, std::string>> installed = disc.Installed();
    std::uint64_t total = 0;
    for (const auto &[path, bytes] : installed) {
        EXPECT_EQ(Test_ReadFile(data + path), bytes) << path;
        EXPECT_FALSE(fs::exists(data + path + ".part")) << path;
        total += bytes.size();
    }
    EXPECT_EQ(installed[6].second.size(), 2049u);  // cut at the archive's end
    const std::string n = std::to_string(installed.size()), t = std::to_string(total);
    ASSERT_GE(rec.lines.size(), 5u);
    EXPECT_EQ(rec.lines[0], "step Game data");
    EXPECT_EQ(rec.lines[1], "@activity extract");
    EXPECT_EQ(rec.lines[2], "@progress 0 " + t + " 0 " + n);
    // The second line from the end has all bytes and all files; the closing line follows it.
    EXPECT_EQ(rec.lines[rec.lines.size() - 2], "@progress " + t + " " + t + " " + n + " " + n);
    EXPECT_EQ(rec.lines.back(), "@ok " + n + " KRV files extracted and verified with CRC-32");
    // Progress only grows, and shows everything done only once every file is counted.
    unsigned long long lastBytes = 0;
    // Starts at the first progress line, index 2, and leaves out the closing "@ok" line.
    for (std::size_t i = 2; i + 1 < rec.lines.size(); i++) {
        unsigned long long bytes, all;
        int files, fileCount;
        ASSERT_EQ(sscanf(rec.lines[i].c_str(), "@progress %llu %llu %d %d", &bytes, &all, &files, &fileCount), 4)
            << rec.lines[i];
        EXPECT_GE(bytes, lastBytes);
        EXPECT_TRUE(bytes < all || files == fileCount) << rec.lines[i];
        lastBytes = bytes;
    }
    // The game's identity check accepts what was installed: one table, one routine.
    EXPECT_TRUE(BaseData_Check(data, 1).compatible) << BaseData_Check(data, 1).reason;

    // Again, after one file was damaged in place (same size): only that one is written.
    std::string damaged = data + installed[4].first;
    std::string bytes = Test_ReadFile(damaged);
    // One bit changes and the size stays, so only a comparison of the contents can find the
    // damage.
    bytes[10] ^= 1;
    Test_WriteFile(damaged, bytes);
    // Taken after the damage, so the later comparison shows what the second run wrote and not what
    // the test wrote.
    std::map<std::string, FileState> before;
    for (const auto &[path, content] : installed) before[path] = StateOf(data + path);
    rec.lines.clear();
    step_data(iso, root, rec.Sink());
    for (const auto &[path, content] : installed) {
        EXPECT_EQ(Test_ReadFile(data + path), content) << path;
        // The state must be unchanged for every file except the damaged one, which must have been
        // written anew.
        EXPECT_EQ(StateOf(data + path) == before[path], data + path != damaged) << path;
    }
    EXPECT_EQ(rec.lines.back(), "@ok " + n + " KRV files extracted and verified with CRC-32");
}

TEST_F(Install, AFlippedByteOnTheDiscFailsAndLeavesThePartFile) {
    Disc disc;
    Recorder rec;
    std::string isoPath;
    {
        // The profile is taken from the intact disc. The image is closed at the end of this block,
        // before its bytes are changed.
        Iso clean = Verified(disc, rec);
        isoPath = dir + "/disc.iso";
    }
    {
        Iso probe = Iso_Open(isoPath);
        const IsoEntry *archive = Iso_Find(probe, "DATA/PHNVUS2.AFS");
        ASSERT_NE(archive, nullptr);
        std::fstream f(isoPath, std::ios::in | std::ios::out | std::ios::binary);
        // Entry 0 of this archive is one sector long, so entry 1 starts at 2048 and this is its
        // byte 5. Size and index stay right, and only the checksum of this entry can fail.
        f.seekp(static_cast<std::streamoff>(archive->offset + 2048 + 5));  // inside entry 1
        f.put('!');
    }
    Iso iso = Iso_Open(isoPath);
    select_data_root(root);
    std::string target = root + "gamedata/phnvus2/00001.bin";
    EXPECT_EQ(Failure([&] { step_data(iso, root, rec.Sink()); }),
              "The ISO's data does not match KRV B14 Rev2: " + target);
    // The bad bytes stay under the ".part" name and never get the final one, so a file with its
    // final name has passed its check.
    EXPECT_TRUE(fs::exists(target + ".part"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::exists(root + "gamedata/phnvus2/00000.bin"));  // files before it stay, verified
}

// A second edition goes beside the first one's installation, sharing the files both hold.
TEST_F(Install, SecondLanguageGoesBesideTheBaseAndSharesIdenticalFiles) {
    Disc spanish, english;
    // Exactly three installed files differ: the main program, phnvus0/00001.bin and the ending
    // song. The replaced entry keeps its 4096 bytes, so the sector counts are the same in both
    // editions.
    spanish.main = MainProgram("MAIN code of the other edition");
    spanish.entries[0][1] = std::string(4096, 'S');
    spanish.loose["DATA/HNVUSED.ADX"] = "canción final";
    KnowBasePrograms(spanish, english);
    ASSERT_TRUE(Profile_Add(spanish.Profile("LATINO", false)));
    ASSERT_TRUE(Profile_Add(english.Profile("English", true)));
    Recorder rec;
    std::string base = root + "gamedata/", lang = base + "languages/en/";
    // The order matters: the first edition takes the base folder and the second goes to
    // languages/en below it.
    for (const Disc *disc : {&spanish, &english}) {
        Iso iso = Iso_Open(MakeIso(dir, *disc));
        Profile_VerifyPrograms(iso, rec.Sink());
        select_data_root(root);
        step_data(iso, root, rec.Sink());
    }
    EXPECT_EQ(Extract_DataRoot(), lang);
    EXPECT_EQ(Extract_DedupeRoot(), base);
    EXPECT_EQ(Test_ReadFile(base + ".krv-language"), "es\n");
    EXPECT_EQ(Test_ReadFile(lang + ".krv-language"), "en\n");
    std::vector<std::pair<std::string, std::string>> es = spanish.Installed(), en = english.Installed();
    int shared = 0;
    for (std::size_t i = 0; i < en.size(); i++) {
        EXPECT_EQ(Test_ReadFile(lang + en[i].first), en[i].second) << en[i].first;
        bool same = es[i].second == en[i].second;
        // Equal inodes mean that both paths are hard links to one file. That must hold for files
        // with equal contents and for no others.
        EXPECT_EQ(StateOf(lang + en[i].first).inode == StateOf(base + en[i].first).inode, same) << en[i].first;
        shared += same;
    }
    EXPECT_EQ(shared, static_cast<int>(en.size()) - 3);
}

// Links inside the data root never lead a write out of it.
TEST_F(Install, LinksInTheDataRootNeverLeadOutOfIt) {
    Disc disc;
    Recorder rec;
    Iso iso = Verified(disc, rec);
    std::string data = root + "gamedata/", outside = dir + "/outside";
    fs::create_directories(outside);
    fs::create_directories(data);
    Test_WriteFile(outside + "/victim", "keep");
    // The link sits where the language mark goes. Selecting the root has to replace the link
    // itself and not write through it to the victim.
    fs::create_symlink(outside + "/victim", data + ".krv-language");
    select_data_root(root);
    EXPECT_EQ(Test_ReadFile(data + ".krv-language"), "en\n");
    EXPECT_FALSE(fs::is_symlink(data + ".krv-language"));

    for (const char *folder : {"phnvus0", "disc"}) {
        // The linked folder is a real directory, so it would accept files; the run has to refuse
        // it for being a link.
        fs::create_directory_symlink(outside, data + folder);
        EXPECT_EQ(Failure([&] { step_data(iso, root, rec.Sink()); }),
                  "A file blocks the required directory " + data + folder + ".");
        // Removes the link and not the folder it points to, so that the next round meets only its
        // own obstacle.
        fs::remove(data + folder);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);  // the victim only

    fs::create_directories(data + "disc/DATA");
    // One link has a file's final name and the next one a file's ".part" name, since both are
    // written during extraction.
    fs::create_symlink(outside + "/victim", data + "disc/DATA/PHNVUS.DIR");
    fs::create_symlink(outside + "/victim", data + "disc/DATA/HNVUSED.ADX.part");
    step_data(iso, root, rec.Sink());
    EXPECT_EQ(Test_ReadFile(outside + "/victim"), "keep");
    EXPECT_FALSE(fs::is_symlink(data + "disc/DATA/PHNVUS.DIR"));
    EXPECT_EQ(Test_ReadFile(data + "disc/DATA/PHNVUS.DIR"), "dir");
    EXPECT_EQ(Test_ReadFile(data + "disc/DATA/HNVUSED.ADX"), "ending song");
}

TEST_F(Install, CancellationStopsWithinAFile) {
    Disc disc;
    Recorder rec;
    Iso iso = Verified(disc, rec);
    select_data_root(root);
    InstallSink sink = rec.Sink();
    int checks = 0;
    sink.check_cancel = [&] {
        // The fourth check throws, and the count must still be 4 afterwards: once cancelled, the
        // run asks no more.
        if (++checks == 4) throw Stop("INSTALL_CANCELLED");
    };
    EXPECT_EQ(Failure([&] { step_data(iso, root, sink); }), "INSTALL_CANCELLED");
    EXPECT_EQ(checks, 4);
}

struct DataFailCase {
    const char *name;
    std::function<void(Disc &)> change;  // made to the disc after its profile was taken
    std::string message;                 // "$" stands for the data root
};
void PrintTo(const DataFailCase &c, std::ostream *os) { *os << c.name; }

class DataFails : public Install, public testing::WithParamInterface<DataFailCase> {};

TEST_P(DataFails, WithTheMessageOfItsCause) {
    Disc disc;
    // Comes before the profile is taken and the disc is changed, so the base table describes the
    // intact disc.
    KnowBasePrograms(disc, disc);
    DiscProfile profile = disc.Profile("English", true);
    GetParam().change(disc);
    // Without the new hash each edited index would fail on its checksum and never reach the check
    // the case is about. The two Index() calls build equal bytes, so pointer and length fit
    // together. The entry counts in the profile stay the old ones.
    profile.indexSha1 = Sha1_Of(disc.Index().data(), disc.Index().size());  // only the named fault remains
    // This case leaves the disc alone, so its fault is put into the profile: 40 digits, the length
    // of a SHA-1 in hex, that do not match the index.
    if (std::string(GetParam().name) == "index_of_another_build") profile.indexSha1 = std::string(40, '0');
    ASSERT_TRUE(Profile_Add(profile));
    Iso iso = Iso_Open(MakeIso(dir, disc));
    Recorder rec;
    Profile_VerifyPrograms(iso, rec.Sink());
    select_data_root(root);
    std::string message = GetParam().message;
    // The data root is known only while the test runs, so the case has "$" in its place. Only the
    // first one is replaced.
    if (std::size_t at = message.find('$'); at != std::string::npos) message.replace(at, 1, root + "gamedata/");
    EXPECT_EQ(Failure([&] { step_data(iso, root, rec.Sink()); }), message);
}

// The count case changes the second count of phnvus1 from 1 to 9 while the first stays 1. The size
// case turns the low byte of 288 into 1, which gives 257. With 2048 bytes cut, the last entry's
// second sector lies wholly past the end of the archive.
INSTANTIATE_TEST_SUITE_P(
    Discs, DataFails,
    testing::Values(
        DataFailCase{"index_of_another_build", [](Disc &) {},
                     "KLX4.BIN does not match the selected KRV B14 Rev2 profile."},
        DataFailCase{
            "count_words_differ",
            [](Disc &d) { d.editIndex = [](std::string &index) { index[index.find("phnvus1.afs") - 4] = 9; }; },
            "The KRV sector table is not supported."},
        DataFailCase{"count_differs_from_the_profile", [](Disc &d) { d.entries[2].push_back(std::string(2048, 'n')); },
                     "The KRV sector table is not supported."},
        DataFailCase{
            "record_size_wrong",
            [](Disc &d) { d.editIndex = [](std::string &index) { index[index.find("phnvus0.afs") - 12] = 1; }; },
            "The KRV sector table is not supported."},
        DataFailCase{
            "name_without_its_zero_byte",
            [](Disc &d) { d.editIndex = [](std::string &index) { index[index.find("phnvus1.afs") + 11] = 'x'; }; },
            "The KRV index is incomplete."},
        DataFailCase{"name_too_near_the_start",
                     [](Disc &d) {
                         d.editIndex = [](std::string &index) {
                             // The real name has to lose its zero byte first: once the copy is at
                             // the start, find would return that one.
                             index[index.find("phnvus3.afs") + 11] = 'x';
                             // The copy is complete, but at offset 0 there is no room for the 16
                             // bytes of a record that precede a name. Twelve bytes replace twelve,
                             // so nothing behind them moves. The explicit length keeps the zero
                             // byte in the string.
                             index.replace(0, 12, std::string("phnvus3.afs\0", 12));
                         };
                     },
                     "The KRV index is incomplete."},
        DataFailCase{"last_entry_a_sector_past_the_end", [](Disc &d) { d.cut[3] = 2048; }, "A KRV archive is cut short."},
        DataFailCase{"archive_missing", [](Disc &d) { d.omit = {"DATA/PHNVUS2.AFS"}; }, "Missing on the disc: DATA/PHNVUS2.AFS"},
        DataFailCase{"loose_file_missing", [](Disc &d) { d.loose.erase("DATA/HNVUSED.PSS"); },
                     "Missing on the disc: DATA/HNVUSED.PSS"},
        DataFailCase{"loose_file_of_another_size", [](Disc &d) { d.loose["DATA/HNVUSED.ADX"] += "!"; },
                     "Unexpected size of $disc/DATA/HNVUSED.ADX"}),
    [](const testing::TestParamInfo<DataFailCase> &info) { return std::string(info.param.name); });
}  // namespace
