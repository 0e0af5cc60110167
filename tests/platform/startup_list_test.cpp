/*
 * Checks the loader that fills the game's tables at start-up by copying pieces of its two
 * programs, as a list of records directs. The helpers build a small ELF file and a list byte by
 * byte, the fixture lays them out under a temporary root, and Load runs the loader on them. A
 * successful load is judged by the contents of gTable. A failed one ends the process with status
 * 2, so those tests run it in a child process and match its message. The checksums and the rule
 * for the list's path are tested by themselves.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/startup_list.h"
#include "support/test_support.h"

namespace {
// Tables the lists below fill: they lie in this program's writable data, as the game's do.
u8 gTable[64];

// Writes the number lowest byte first, whatever the machine's own order, so 0x100000 becomes 00 00
// 10 00. The string grows with zero bytes when it is too short; otherwise the bytes are replaced
// in place, which the damage tests use to alter finished files.
void Put32(std::string &s, size_t at, u32 v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string &s, size_t at, u16 v) {
    if (s.size() < at + 2) s.resize(at + 2);
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Type 1 is data held in the file, type 8 takes no room in it, and flag 2 marks a section that is
// loaded into memory. The size is kept apart from the bytes so that a header can claim something
// else than the file holds.
struct Section {
    u32 type, flags, addr, size;
    std::string bytes;
};

// A 32-bit ELF with the given sections: header, section headers (40 bytes each), then data.
std::string MakeElf(const std::vector<Section> &sections) {
    std::string elf(52, '\0');
    // The literal is split because the E would otherwise be read as another hexadecimal digit of
    // \x7F.
    memcpy(&elf[0], "\x7F" "ELF", 4);
    u32 shoff = 52;
    // These are the ELF header's fields for the section table: its offset at 32, the size of an
    // entry at 46 and their number at 48. The rest of the 52 byte header stays zero.
    Put32(elf, 32, shoff);
    Put16(elf, 46, 40);
    Put16(elf, 48, static_cast<u16>(sections.size()));
    // Room for all headers is made first, so the file's length is always the place where the next
    // section's data goes. With one section the data starts at 52 + 40 = 92.
    elf.resize(shoff + 40 * sections.size());
    for (size_t i = 0; i < sections.size(); i++) {
        const Section &s = sections[i];
        size_t h = shoff + 40 * i;
        Put32(elf, h + 4, s.type);
        Put32(elf, h + 8, s.flags);
        Put32(elf, h + 12, s.addr);
        Put32(elf, h + 16, static_cast<u32>(elf.size()));
        Put32(elf, h + 20, s.size);
        elf += s.bytes;
    }
    return elf;
}

// Source 0 is the main program's memory image and source 1 the menu program's file. The offset
// counts from the start of whichever is named.
struct Record {
    u32 dest, source, offset, length;
};

// Layout: the magic, the count at 4, the hash at 8 and 16 bytes per record from 16 on. A count of
// ~0u stands for the true number of records; any other value is written as given, which makes a
// list that claims more than it holds.
std::string MakeList(const std::vector<Record> &records, u64 hash, u32 count = ~0u) {
    std::string list = "QORD";
    Put32(list, 4, count == ~0u ? static_cast<u32>(records.size()) : count);
    list.resize(16);
    memcpy(&list[8], &hash, 8);
    for (const Record &r : records) {
        size_t at = list.size();
        Put32(list, at, r.dest);
        Put32(list, at + 4, r.source);
        Put32(list, at + 8, r.offset);
        Put32(list, at + 12, r.length);
    }
    return list;
}

// Starts from FNV-1a's standard offset basis. For several pieces the result of one call is passed
// as the start of the next.
u64 Fnv(const std::string &bytes) { return Port_Fnv1a64(0xCBF29CE484222325ull, bytes.data(), bytes.size()); }

class StartupList : public ::testing::Test {
protected:
    void SetUp() override {
        root = Test_TempDir("startup-list");
        Install(MakeElf({{1, 2, 0x100000, 8, "ABCDEFGH"}}), "MENUPROGRAM-DATA");
        listPath = root + "/Zarnoth.dat";
        // gTable is shared by all tests in the process, and several of them expect zeros where
        // nothing was copied.
        memset(gTable, 0, sizeof gTable);
    }
    void Install(const std::string &elf, const std::string &menu) {
        Test_WriteFile(root + "/disc/MDRV_512.40", elf);
        Test_WriteFile(root + "/disc/BIN/KLXP.BIN", menu);
    }
    void Load() { Port_LoadStartupList(listPath, root); }
    u32 Table(size_t at = 0) { return Port_Addr(gTable + at); }

    std::string root, listPath;
};

// The first record takes 4 bytes from offset 2 of ABCDEFGH, the second 7 bytes from offset 4 of
// the menu data. Bytes behind the last record are tolerated.
TEST_F(StartupList, CopiesRecordsFromBothSources) {
    // The hash covers the copied bytes of every record in order.
    u64 hash = Port_Fnv1a64(Port_Fnv1a64(0xCBF29CE484222325ull, "CDEF", 4), "PROGRAM", 7);
    Test_WriteFile(listPath, MakeList({{Table(0), 0, 2, 4}, {Table(8), 1, 4, 7}}, hash) + "extra bytes");
    Load();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gTable), 4), "CDEF");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gTable + 8), 7), "PROGRAM");
}

TEST(Fnv1a64, KnownValues) {
    EXPECT_EQ(Port_Fnv1a64(0xCBF29CE484222325ull, "", 0), 0xCBF29CE484222325ull);
    EXPECT_EQ(Port_Fnv1a64(0xCBF29CE484222325ull, "a", 1), 0xAF63DC4C8601EC8Cull);
    EXPECT_EQ(Port_Fnv1a64(0xCBF29CE484222325ull, "foobar", 6), 0x85944171F73967E8ull);
}

// The suffix is dropped in either case of letters, but a name that consists of .exe alone is kept
// whole.
TEST(StartupListPath, DropsExeSuffixOnly) {
    EXPECT_EQ(Port_StartupListPath("/opt/z/Zarnoth"), "/opt/z/Zarnoth.dat");
    EXPECT_EQ(Port_StartupListPath("/opt/z/Zarnoth.exe"), "/opt/z/Zarnoth.dat");
    EXPECT_EQ(Port_StartupListPath("/opt/z/Zarnoth.EXE"), "/opt/z/Zarnoth.dat");
    EXPECT_EQ(Port_StartupListPath(".exe"), ".exe.dat");
}

// Section bounds: the image stands for console addresses 0x100000 to 0x2FF180.
struct SectionCase {
    const char *name;
    Section section;
    u32 readOffset;  // where the record reads the image
    const char *expect;
};

// Without this GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const SectionCase &c, std::ostream *os) { *os << c.name; }

class StartupSections : public StartupList, public ::testing::WithParamInterface<SectionCase> {};

// A section that does not qualify is passed over and its place in the image reads as zeros. The
// list's hash is taken over the expected bytes, so the load succeeds in every case and only the
// copied bytes tell them apart.
TEST_P(StartupSections, CopiesOnlySectionsInsideTheImage) {
    const SectionCase &c = GetParam();
    Install(MakeElf({c.section}), "menu");
    // The length is given because the expected bytes may be zeros: "\0\0" with its terminator
    // makes three.
    std::string want(c.expect, 3);
    Test_WriteFile(listPath, MakeList({{Table(), 0, c.readOffset, 3}}, Fnv(want)));
    Load();
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gTable), 3), want) << c.name;
}

// The image is 0x1FF180 bytes long. 0x2FF17D + 3 ends exactly at 0x2FF180 and is taken, while one
// byte further is not. 0xFFFFFF00 + 0x200 wraps to 0x100, which a careless comparison would find
// in bounds. The names hold spaces, so the tests are numbered instead.
INSTANTIATE_TEST_SUITE_P(
    Bounds, StartupSections,
    ::testing::Values(
        SectionCase{"ends exactly at the image end", {1, 2, 0x2FF17D, 3, "xyz"}, 0x1FF17D, "xyz"},
        SectionCase{"ends one byte past the image", {1, 2, 0x2FF17E, 3, "xyz"}, 0x1FF17D, "\0\0"},
        SectionCase{"address plus size wraps in 32 bits", {1, 2, 0xFFFFFF00, 0x200, std::string(0x200, 'w')}, 0, "\0\0"},
        SectionCase{"not allocated", {1, 0, 0x100000, 3, "abc"}, 0, "\0\0"},
        SectionCase{"no bits in the file", {8, 2, 0x100000, 3, "abc"}, 0, "\0\0"},
        SectionCase{"below the image", {1, 2, 0xFFFFD, 3, "abc"}, 0, "\0\0"}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

TEST_F(StartupList, SectionReachingPastTheFileIsSkipped) {
    std::string elf = MakeElf({{1, 2, 0x100000, 3, "abc"}});
    // 52 + 20 is the size field of the first section header. The data starts at 92 and the file
    // ends at 95, so a size of 4 reaches 96, and the section is skipped whole, not shortened.
    Put32(elf, 52 + 20, 4);  // claims one byte more than the file holds
    Install(elf, "menu");
    Test_WriteFile(listPath, MakeList({{Table(), 0, 0, 3}}, Fnv(std::string(3, '\0'))));
    Load();
    EXPECT_EQ(gTable[0], 0);
}

struct FailCase {
    const char *name;
    std::string list;      // empty: no list file
    const char *message;   // regular expression on standard error
};

TEST_F(StartupList, EveryFailureExitsTwoWithItsMessage) {
    const std::string hint = "run the setup \\(Zarnoth-setup\\) to unpack it";
    // The cases run from the file as a whole to single records. The offsets are the nearest bad
    // ones: 0x1FF180 is the first byte behind the image, and 5 bytes are one more than "menu" has.
    std::vector<FailCase> cases = {
        {"missing list", "", "qor: this program needs the file that came with it: .*Zarnoth.dat"},
        {"short list", "QORD", "qor: damaged file: .*Zarnoth.dat"},
        {"bad magic", "QORX" + std::string(12, '\0'), "qor: damaged file: "},
        {"count larger than the file", MakeList({{Table(), 0, 0, 1}}, 0, 2), "qor: damaged file: "},
        {"source 2", MakeList({{Table(), 2, 0, 1}}, 0), "qor: damaged file \\(list of the game's data\\)\n"},
        {"offset past source 0", MakeList({{Table(), 0, 0x1FF180, 1}}, 0), "list of the game's data"},
        {"offset past source 1", MakeList({{Table(), 1, 0, 5}}, 0), "list of the game's data"},
        {"destination outside the tables", MakeList({{0x3BE000, 0, 0, 4}}, 0), "list of the game's data"},
    };
    Install(MakeElf({}), "menu");
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The list of the case before must go, or the missing list case could find one.
        std::remove(listPath.c_str());
        if (!c.list.empty()) Test_WriteFile(listPath, c.list);
        // The process ends in a child each time, so the load runs twice to match the message and
        // the hint separately.
        EXPECT_EXIT(Load(), ::testing::ExitedWithCode(2), c.message);
        EXPECT_EXIT(Load(), ::testing::ExitedWithCode(2), hint);
    }
}

TEST_F(StartupList, MissingProgramsExitTwo) {
    // The list is valid and has no records, and its hash is the start value, so the failure can
    // come only from the programs.
    Test_WriteFile(listPath, MakeList({}, 0xCBF29CE484222325ull));
    // The file exists but is shorter than an ELF header, which is reported like a missing one.
    Test_WriteFile(root + "/disc/MDRV_512.40", "\x7F" "ELF short");
    EXPECT_EXIT(Load(), ::testing::ExitedWithCode(2), "qor: the game's program was not found: .*disc/MDRV_512.40");
    Install(MakeElf({}), "menu");
    std::remove((root + "/disc/BIN/KLXP.BIN").c_str());
    EXPECT_EXIT(Load(), ::testing::ExitedWithCode(2), "qor: the game's menu program was not found: .*KLXP.BIN");
}

// The setup program refuses a main program whose section table runs past the file or has entries
// too short to read; so does the game, instead of copying whatever part of it fits.
TEST_F(StartupList, DamagedSectionTableExitsTwo) {
    Test_WriteFile(listPath, MakeList({}, 0xCBF29CE484222325ull));
    std::string pastTheEnd = MakeElf({{1, 2, 0x100000, 3, "abc"}});
    // Two entries need 52 + 80 = 132 bytes, but the file has 95.
    Put16(pastTheEnd, 48, 2);
    std::string shortEntries = MakeElf({{1, 2, 0x100000, 3, "abc"}});
    // The size field occupies bytes 20 to 23 of an entry, so an entry needs at least 24 bytes.
    Put16(shortEntries, 46, 23);
    for (const std::string &elf : {pastTheEnd, shortEntries}) {
        Install(elf, "menu");
        EXPECT_EXIT(Load(), ::testing::ExitedWithCode(2),
                    "qor: the game's program is damaged \\(section table\\): .*MDRV_512.40");
    }
}

// A checksum that differs is accepted only for recognised base programs.
TEST_F(StartupList, HashMismatchAsksTheDataIdentity) {
    Test_WriteFile(root + "/disc/BIN/KLX4.BIN", "battle rules");
    // The hash is deliberately wrong, so the outcome depends on whether the three installed files
    // match the known ones.
    Test_WriteFile(listPath, MakeList({{Table(), 0, 0, 2}}, 12345));
    std::string main = Test_ReadFile(root + "/disc/MDRV_512.40");
    std::string menu = Test_ReadFile(root + "/disc/BIN/KLXP.BIN");
    auto entry = [](const char *path, const std::string &bytes) {
        u32 size = static_cast<u32>(bytes.size()), crc = Port_Crc32(0, bytes.data(), bytes.size());
        return KrvBaseFile{path, {size, size}, {crc, crc}};
    };
    // Static storage keeps the table in place after the call that hands it over, in case its
    // address is kept.
    static KrvBaseFile known[3];
    known[0] = entry("disc/MDRV_512.40", main);
    known[1] = entry("disc/BIN/KLX4.BIN", "battle rules");
    known[2] = entry("disc/BIN/KLXP.BIN", menu);
    setenv("QOR_DATA", root.c_str(), 1);
    // The environment is cached, so the new QOR_DATA counts only after this reset.
    Port_EnvResetForTest();

    Port_BuildIdentityResetForTest(known);
    // Load returns here, and the exit gives the child a status of 0 to check together with the
    // message.
    EXPECT_EXIT({ Load(); exit(0); }, ::testing::ExitedWithCode(0),
                "krv: release table checksum differs; verified KRV B14 Rev2 base programs, reusing installed data");

    // One changed bit in the expected checksum is enough: the file no longer counts as known and
    // the mismatch becomes fatal.
    known[1].crc[0] ^= 1;
    Port_BuildIdentityResetForTest(known);
    EXPECT_EXIT(Load(), ::testing::ExitedWithCode(2), "qor: Unsupported or damaged KRV base file: disc/BIN/KLX4.BIN\n");
}

// The digits 1 to 9 are the customary check input for CRC-32, and this is their published result.
TEST(Crc32, KnownValue) { EXPECT_EQ(Port_Crc32(0, "123456789", 9), 0xCBF43926u); }
}  // namespace
