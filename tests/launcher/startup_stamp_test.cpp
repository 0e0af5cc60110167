// The installer's stamp of the start-up data list, and the game's loader taking what it stamped.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/program_image.h"
#include "launcher/startup_stamp.h"
#include "launcher/stop.h"
#include "port/core/startup_list.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
using Bytes = std::vector<u8>;

// A table in this program's writable data, as the game's tables are.
u8 gStampTable[64];

void Put32(std::string &s, size_t at, u32 v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

struct Rec {
    u32 dest, source, offset, length;
};

// A list in the release's form with the given count (default: the number of records) and hash.
std::string List(const std::vector<Rec> &recs, u64 hash = 0, u32 count = ~0u) {
    std::string s = "QORD";
    Put32(s, 4, count == ~0u ? static_cast<u32>(recs.size()) : count);
    s.resize(16);
    memcpy(&s[8], &hash, 8);
    for (const Rec &r : recs) {
        size_t at = s.size();
        Put32(s, at, r.dest);
        Put32(s, at + 4, r.source);
        Put32(s, at + 8, r.offset);
        Put32(s, at + 12, r.length);
    }
    return s;
}

// The test's own FNV-1a-64, written out here so the stamp is checked against an independent sum.
u64 Fnv(const std::vector<std::string> &parts) {
    u64 h = 0xCBF29CE484222325ull;
    for (const std::string &p : parts)
        for (unsigned char c : p) {
            h ^= c;
            h *= 0x100000001B3ull;
        }
    return h;
}

u64 StoredHash(const std::string &list) {
    u64 h;
    memcpy(&h, &list[8], 8);
    return h;
}

Bytes Image() {
    Bytes image(0x1FF180);
    for (size_t i = 0; i < image.size(); i++) image[i] = static_cast<u8>(i * 13 + 5);
    return image;
}
const Bytes kMenu = {'M', 'E', 'N', 'U', '-', 'P', 'R', 'O', 'G', 'R', 'A', 'M'};

std::string Stamp(const std::string &list, const Bytes &image, const Bytes &menu) {
    try {
        Bytes out = Stamp_StartupListBytes(Bytes(list.begin(), list.end()), image, menu);
        return std::string(out.begin(), out.end());
    } catch (const Stop &e) {
        return std::string("Stop: ") + e.what();
    }
}

struct StampCase {
    const char *name;
    std::string list;
    const char *error;  // null: stamped
    std::vector<std::string> hashed;
};

class StampCases : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampCases, StampsOrStops) {
    static const Bytes image = Image();
    const StampCase &c = GetParam();
    std::string got = Stamp(c.list, image, kMenu);
    if (c.error) {
        EXPECT_EQ(got, std::string("Stop: ") + c.error);
        return;
    }
    ASSERT_EQ(got.size(), c.list.size()) << got;
    EXPECT_EQ(StoredHash(got), Fnv(c.hashed));
    // Everything but the hash stays as it was.
    EXPECT_EQ(got.substr(0, 8), c.list.substr(0, 8));
    EXPECT_EQ(got.substr(16), c.list.substr(16));
}

std::string ImageBytes(u32 offset, u32 length) {
    static const Bytes image = Image();
    return std::string(image.begin() + offset, image.begin() + offset + length);
}

const char kExceeds[] = "Native data table exceeds the selected program.";
const char kLength[] = "Invalid native data table length.";

INSTANTIATE_TEST_SUITE_P(
    Lists, StampCases,
    ::testing::Values(StampCase{"NoRecords", List({}, 0x1234), nullptr, {}},
                      StampCase{"BothSourcesInOrder",
                                List({{0x20001000, 1, 4, 8}, {0, 0, 0x1000, 16}, {7, 1, 0, 0}}),
                                nullptr,
                                {"-PROGRAM", ImageBytes(0x1000, 16)}},
                      StampCase{"RecordEndingAtMenuEnd", List({{0, 1, 4, 8}}), nullptr, {"-PROGRAM"}},
                      StampCase{
                          "RecordEndingAtImageEnd", List({{0, 0, 0x1FF170, 16}}), nullptr, {ImageBytes(0x1FF170, 16)}},
                      StampCase{"RecordPastMenuEnd", List({{0, 1, 4, 9}}), kExceeds, {}},
                      StampCase{"RecordPastImageEnd", List({{0, 0, 0x1FF171, 16}}), kExceeds, {}},
                      StampCase{"OffsetWrapsIn32Bits", List({{0, 1, 0xFFFFFFF8, 16}}), kExceeds, {}},
                      StampCase{"UnknownSourceEvenEmpty", List({{0, 2, 0, 0}}), kExceeds, {}},
                      StampCase{"LaterRecordBad", List({{0, 1, 0, 4}, {0, 3, 0, 1}}), kExceeds, {}},
                      StampCase{"OneByteTooLong", List({{0, 1, 0, 4}}) + "x", kLength, {}},
                      StampCase{"OneRecordShort", List({{0, 1, 0, 4}}, 0, 2), kLength, {}},
                      StampCase{"TooManyRecords", List(std::vector<Rec>(100001, Rec{0, 1, 0, 1})), kLength, {}},
                      StampCase{"HeaderOnlyPart", "QORD\0\0\0", "Invalid native data table.", {}},
                      StampCase{"OtherMagic", "QORX" + std::string(12, '\0'), "Invalid native data table.", {}}),
    [](const auto &info) { return info.param.name; });

TEST(StampFile, ReplacesTheFileAndStampsTheSameTwice) {
    std::string dir = Test_TempDir("stamp-file");
    std::string path = dir + "/Zarnoth.dat";
    Bytes image = Image();
    std::string list = List({{0, 0, 0x20, 32}, {0, 1, 0, 12}}, 0xDEADBEEF);
    Test_WriteFile(path, list);
    Stamp_StartupList(path, image, kMenu);
    std::string once = Test_ReadFile(path);
    EXPECT_EQ(StoredHash(once), Fnv({ImageBytes(0x20, 32), "MENU-PROGRAM"}));
    Stamp_StartupList(path, image, kMenu);
    EXPECT_EQ(Test_ReadFile(path), once);
    EXPECT_FALSE(Test_FileExists(path + ".part"));

    // A failed stamp leaves the file as it was.
    Test_WriteFile(path, List({{0, 1, 0, 13}}, 0x77));
    EXPECT_THROW(Stamp_StartupList(path, image, kMenu), Stop);
    EXPECT_EQ(StoredHash(Test_ReadFile(path)), 0x77u);

    try {
        Stamp_StartupList(dir + "/missing.dat", image, kMenu);
        ADD_FAILURE() << "stamped a missing file";
    } catch (const Stop &e) {
        EXPECT_STREQ(e.what(), "The matching native data table is missing.");
    }
    // The folder is read-only for the part file: the stamp cannot be finalised.
    std::string blocked = dir + "/blocked";
    Test_WriteFile(blocked + "/Zarnoth.dat", list);
    Test_WriteFile(blocked + "/Zarnoth.dat.part/x", "a folder in the way");
    try {
        Stamp_StartupList(blocked + "/Zarnoth.dat", image, kMenu);
        ADD_FAILURE() << "stamped through a blocked part file";
    } catch (const Stop &e) {
        EXPECT_STREQ(e.what(), "Could not finalize the native data table.");
    }
    EXPECT_EQ(Test_ReadFile(blocked + "/Zarnoth.dat"), list);
}

// A 32-bit ELF with one allocated section at `addr` holding `bytes`.
std::string Elf(u32 addr, const std::string &bytes) {
    std::string elf(52, '\0');
    memcpy(&elf[0],
           "\x7F"
           "ELF",
           4);
    Put32(elf, 32, 52);
    elf[46] = 40;
    elf[48] = 1;
    elf.resize(52 + 40);
    Put32(elf, 52 + 4, 1);
    Put32(elf, 52 + 8, 2);
    Put32(elf, 52 + 12, addr);
    Put32(elf, 52 + 16, 92);
    Put32(elf, 52 + 20, static_cast<u32>(bytes.size()));
    return elf + bytes;
}

// Installs the two programs under `data` and returns them as the installer holds them.
void InstallPrograms(const std::string &data, const std::string &elf, const std::string &menu, Bytes *image,
                     Bytes *menuBytes) {
    Test_WriteFile(data + "/disc/MDRV_512.40", elf);
    Test_WriteFile(data + "/disc/BIN/KLXP.BIN", menu);
    ASSERT_EQ(ProgramImage_Build(reinterpret_cast<const u8 *>(elf.data()), elf.size(), image), ProgramImageResult::kOk);
    menuBytes->assign(menu.begin(), menu.end());
}

// The game's own loader takes a stamped list without falling back to its identity check (which
// would stop this process) and copies the bytes the stamp hashed.
TEST(StampedList, LoadsWithTheGamesLoader) {
    std::string dir = Test_TempDir("stamp-load");
    Bytes image, menu;
    InstallPrograms(dir, Elf(0x100040, "cdrom0:\\DATA\\"), "host0:cache", &image, &menu);
    std::string path = dir + "/Zarnoth.dat";
    u32 table = Port_Addr(gStampTable);
    Test_WriteFile(path, List({{table, 0, 0x40, 12}, {table + 16, 1, 0, 11}}, 0));
    Stamp_StartupList(path, image, menu);
    memset(gStampTable, 0, sizeof gStampTable);
    Port_LoadStartupList(path, dir);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gStampTable), 12), "cdrom0:\\DATA");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(gStampTable + 16), 11), "host0:cache");
}

// The game program itself, started beside a stamped list that fills its start-up texts (the
// disc root and file-cache folder names, sized by the game), runs on to its entry; the same list
// with a stale hash ends the start with status 2.
TEST(StampedList, StartsTheGameProgram) {
    std::string dir = Test_TempDir("stamp-game");
    std::string exe = dir + "/Zarnoth";
    Test_WriteFile(exe, Test_ReadFile(ZARNOTH_GAME_EXE));
    ASSERT_EQ(chmod(exe.c_str(), 0755), 0);
    u32 root = Test_ProgramSymbol(exe, "gFileRootDir"), cache = Test_ProgramSymbol(exe, "gFileCacheDir");
    ASSERT_NE(root, 0u);
    ASSERT_NE(cache, 0u);
    Bytes image, menu;
    std::string rootText("cdrom0:\\", 8), cacheText("host0:fcache", 12);
    rootText.resize(32, '\0');
    cacheText.resize(32, '\0');
    InstallPrograms(dir + "/gamedata", Elf(0x180000, rootText), "KLXP" + cacheText, &image, &menu);
    Test_WriteBootResources(dir + "/gamedata");
    std::string list = List({{root, 0, 0x80000, 32}, {cache, 1, 4, 32}}, 0);
    Test_WriteFile(dir + "/Zarnoth.dat", list);

    TestRunResult stale = Test_Run({exe}, {"QOR_DATA", "QOR_SETTINGS="}, dir);
    EXPECT_EQ(stale.status, 2) << stale.out << stale.err;

    Stamp_StartupList(dir + "/Zarnoth.dat", image, menu);
    // The menus start: the first boot's logos and movie are skipped.
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    TestRunResult r = Test_Run({exe}, {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt"}, dir);
    EXPECT_EQ(r.err.find("checksum differs"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("damaged file"), std::string::npos) << r.err;
    EXPECT_EQ(r.signal, 0) << r.err;
    // The synthetic title archive is empty: the title screen says so and stops.
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("qor: the title screen's data (menu archive 1, section 1) is missing or damaged"),
              std::string::npos)
        << r.err;
}
}  // namespace
