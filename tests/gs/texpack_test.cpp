// Texture packs: member names, the lookup of GS textures by their block hash, folders and ZIP
// archives on disc, the DDS and PNG readers and the holding budget.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "gs/chip/gs_mem.h"
#include "gs/texture/gs_texpack.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "support/texpack_files.h"

namespace {

// Gives lower-case hex without leading zeros, so hash 0x0a becomes "a"; the member names built
// with it can therefore have hash fields of different lengths. Twenty bytes hold the 16 digits of
// a full u64 and the terminator.
std::string Hex(u64 v) {
    char b[20];
    snprintf(b, sizeof b, "%llx", static_cast<unsigned long long>(v));
    return b;
}

class TexPackTest : public ::testing::Test {
protected:
    // The pack and the GS memory are process-wide state, so both are reset before the test. root_
    // ends in a slash, which lets the tests append a member name directly.
    void SetUp() override {
        Test_ClearSwitches();
        TexPack_ResetForTest();
        GsMem_ResetForTest();
        root_ = Test_TempDir("texpack") + "/";
    }
    void TearDown() override {
        TexPack_ResetForTest();
        Test_ClearSwitches();
    }
    // Indexes the folder `root_` as the renderer's start-up does.
    void Index(const std::vector<std::pair<const char *, const char *>> &env = {}) {
        // Order matters: the variables are set first, then the environment layer and the pack are
        // reset, and only then does TexPack_Init run with the new values. Index only adds
        // variables, so one passed to an earlier call stays set until the test removes it.
        setenv("QOR_TEXTURES", root_.c_str(), 1);
        for (auto &e : env) setenv(e.first, e.second, 1);
        Port_EnvResetForTest();
        TexPack_ResetForTest();
        // The capture spans TexPack_Init alone, so log_ holds just the start-up lines of the
        // latest Index call.
        testing::internal::CaptureStdout();
        TexPack_Init();
        log_ = testing::internal::GetCapturedStdout();
    }
    // Finds the first entry whose path ends in `tail` and returns its id, or -1. The length test
    // comes first because p.size() - tail.size() is unsigned and would wrap for a shorter path. A
    // tail that starts with a slash also pins the start of the file name.
    int FindPath(const std::string &tail) {
        for (int i = 0; i < TexPack_Count(); i++) {
            std::string p = TexPack_Path(i);
            if (p.size() >= tail.size() && p.compare(p.size() - tail.size(), tail.size(), tail) == 0) return i;
        }
        return -1;
    }
    std::string root_, log_;
};

// Byte i is seed + 13 * i modulo 256, so seed 5 gives 5, 18, 31, 44. As 13 is odd, 256 bytes in a
// row all differ, and in a small picture a shifted or swapped byte shows up in the comparison.
std::string Pixels(int w, int h, u8 seed) {
    std::string s(static_cast<size_t>(w) * h * 4, '\0');
    for (size_t i = 0; i < s.size(); i++) s[i] = static_cast<char>(seed + i * 13);
    return s;
}
std::string Png(int w, int h, u8 seed = 1) {
    std::string px = Pixels(w, h, seed);
    return TpPng(w, h, reinterpret_cast<const u8 *>(px.data()));
}

// ---- names ----

struct NameCase {
    const char *name;
    bool ok;
    // The expected fields count only when `ok` is true; the refused cases leave them at zero and
    // the test returns before it reads them.
    u64 tex, clut;
    u32 bits;
    // 1 when the name has three fields, the middle one being the palette hash, and 0 when it has
    // two.
    int pal;
};

class TexPackNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(TexPackNames, FollowTheMemberNaming) {
    const NameCase &c = GetParam();
    TexPackName n{};
    ASSERT_EQ(TexPack_ParseName(c.name, strlen(c.name), &n), c.ok) << c.name;
    if (!c.ok) return;
    EXPECT_EQ(n.tex, c.tex);
    EXPECT_EQ(n.clut, c.clut);
    EXPECT_EQ(n.bits, c.bits);
    EXPECT_EQ(n.pal, c.pal);
}

// Hash fields hold at most 16 digits, so the 17-digit one is refused, and so is an empty field at
// the start, middle or end. Digits and extensions match in either case. A one-digit last field
// passes in "ffffffffffffffff-1-2.Png" while "ab-c.png" is refused, so the digit count of that
// field alone does not decide.
INSTANTIATE_TEST_SUITE_P(
    All, TexPackNames,
    ::testing::Values(NameCase{"1f2e-00005e13.png", true, 0x1f2e, 0, 0x5e13, 0},
                      NameCase{"ABCDEF-0123456789abcdef-5E13.DDS", true, 0xabcdef, 0x0123456789abcdefull, 0x5e13, 1},
                      NameCase{"ffffffffffffffff-1-2.Png", true, ~0ull, 1, 2, 1},
                      NameCase{"ab-cd.png", true, 0xab, 0, 0xcd, 0}, NameCase{"ab-c.png", false, 0, 0, 0, 0},
                      NameCase{"1-2-3-4.png", false, 0, 0, 0, 0}, NameCase{"12345678901234567-1.png", false, 0, 0, 0, 0},
                      NameCase{"abcd--5e13.png", false, 0, 0, 0, 0}, NameCase{"-abcd-5e13.png", false, 0, 0, 0, 0},
                      NameCase{"abcd-5e13-.dds", false, 0, 0, 0, 0}, NameCase{"12g4-5e13.png", false, 0, 0, 0, 0},
                      NameCase{"abcd-5e13.jpg", false, 0, 0, 0, 0}, NameCase{"abcd5e13.png", false, 0, 0, 0, 0},
                      NameCase{"ab cd-5e13.png", false, 0, 0, 0, 0}));

// ---- lookups ----

// A 256 x 128 PSMT8 texture that uses palette indices 0..15 only, at block 0x1000 (width 4), with
// a palette at block 0x3000 whose entries all differ.
struct Psmt8Texture {
    // Hashes of the texel blocks, of the first 16 palette entries and of all 256. A pack may name
    // a texture by either palette hash.
    u64 tex, c16, c256;
    u32 maxAlpha;
};
// Stepping x by one adds 7 modulo 16, and 7 is odd, so 16 texels in a row use all 16 indices.
// Entry 9, the one with the highest alpha, is therefore really in use.
Psmt8Texture MakePsmt8() {
    for (u32 y = 0; y < 128; y++)
        for (u32 x = 0; x < 256; x++) Gs_VramWrite(0x1000, 4, 0x13, x, y, (x * 7 + y * 3) % 16);
    u32 pal[256];
    for (u32 i = 0; i < 256; i++) {
        // Entry 9 gets alpha 0x70; the other used entries get three times their index, at most 45.
        // The low byte is 3 * i modulo 256, which differs for all 256 entries, so a palette read
        // in the wrong order changes the hash.
        pal[i] = 0x01000000u * (i == 9 ? 0x70 : i % 16 * 3) + i * 0x010203u;
        // Exchanges index bits 3 and 4 to find the entry's place in memory: entry 8 goes to place
        // 16, which is x 0, y 1, and entry 0x18 stays where it is. The hashes below are taken over
        // `pal` in index order, so a lookup has to undo this exchange to match them.
        u32 o = (i & ~0x18u) | ((i & 8u) << 1) | ((i & 0x10u) >> 1);
        Gs_VramWrite(0x3000, 1, 0, o % 16, o / 16, pal[i]);
    }
    // A PSMT8 block is 16 x 16 texels in 256 bytes, and blocks are fetched one at a time, hence
    // the streaming hash. The 8 rows of 16 blocks are fed left to right, top to bottom; another
    // order would give another hash.
    XXH3_state_t st;
    XXH3_64bits_reset(&st);
    for (u32 y = 0; y < 128; y += 16)
        for (u32 x = 0; x < 256; x += 16) XXH3_64bits_update(&st, Gs_BlockPtr(0x1000, 4, 0x13, x, y), 256);
    return {XXH3_64bits_digest(&st), XXH3_64bits(pal, 16 * 4), XXH3_64bits(pal, 256 * 4), 0x70};
}

struct LookupCase {
    const char *what;
    int clut;  // 16 or 256 entries
    // Last field of the name. 0x5e13 splits into format 0x13 in bits 0 to 5, log2 of the width 8
    // (256) from bit 6, log2 of the height 7 (128) from bit 10, and TCC in bit 14. 0x1e13 lacks
    // the TCC bit, and 0x5a13 has 6 in the height field, which means 64 rows.
    u32 fmt;
    bool found;
};

class TexPackLookup : public TexPackTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(TexPackLookup, FindsAPaletteTextureByItsHashes) {
    const LookupCase &c = GetParam();
    Psmt8Texture t = MakePsmt8();
    char fmt[12];
    snprintf(fmt, sizeof fmt, "%08x", c.fmt);
    std::string name = Hex(t.tex) + "-" + Hex(c.clut == 16 ? t.c16 : t.c256) + "-" + fmt + ".png";
    Test_WriteFile(root_ + name, Png(4, 4));
    Test_WriteFile(root_ + "readme.txt", "not a texture");
    Index();
    // The text file in the same folder is not counted.
    ASSERT_EQ(TexPack_Count(), 1);
    u32 alpha = 0;
    int id = TexPack_Lookup(0x1000, 4, 0x13, 256, 128, 1, 0x3000, 0, &alpha);
    EXPECT_EQ(id, c.found ? 0 : -1) << c.what;
    // The largest alpha is reported even when no replacement matches, so this check also runs for
    // the case that is not found.
    EXPECT_EQ(alpha, t.maxAlpha) << "largest alpha among the used entries";
    if (c.found) {
        EXPECT_EQ(std::string(TexPack_Path(id)), root_ + name);
    }
    EXPECT_EQ(TexPack_Lookup(0x1000, 4, 0x13, 256, 128, 1, 0x3000, 2, &alpha), -1) << "16-bit palettes";
}

INSTANTIATE_TEST_SUITE_P(All, TexPackLookup,
                         ::testing::Values(LookupCase{"16 used entries", 16, 0x5e13, true},
                                           LookupCase{"whole palette", 256, 0x5e13, true},
                                           LookupCase{"TCC 0 name", 16, 0x1e13, true},
                                           LookupCase{"other size", 16, 0x5a13, false}));

TEST_F(TexPackTest, TrueColourTexturesNeedAWholeBlock) {
    for (u32 y = 0; y < 8; y++)
        for (u32 x = 0; x < 8; x++) Gs_VramWrite(0x2000, 1, 0, x, y, 0x11223344u * (x + y));
    // An 8 x 8 texture of 4-byte texels is exactly one 256-byte block, so one hash call over that
    // block gives the name.
    u64 tex = XXH3_64bits(Gs_BlockPtr(0x2000, 1, 0, 0, 0), 256);
    // 8 x 8 with TCC 0: FMT = 0 | 3 << 6 | 3 << 10.
    Test_WriteFile(root_ + Hex(tex) + "-00000cc0.png", Png(2, 2));
    Index();
    u32 alpha;
    EXPECT_EQ(TexPack_Lookup(0x2000, 1, 0, 8, 8, 0, 0, 0, &alpha), 0);
    EXPECT_EQ(TexPack_Lookup(0x2000, 1, 0, 8, 8, 1, 0, 0, &alpha), 0) << "the TCC 0 name serves TCC 1";
    // Without a palette the reported alpha is 255.
    EXPECT_EQ(alpha, 255u);
    EXPECT_EQ(TexPack_Lookup(0x2000, 1, 0, 4, 8, 0, 0, 0, &alpha), -1) << "narrower than a block";
    EXPECT_EQ(TexPack_Lookup(0x2000, 1, 0x02, 8, 8, 0, 0, 0, &alpha), -1) << "16-bit textures";
}

// ---- folders and archives ----

TEST_F(TexPackTest, TheWalkSkipsLinksAndStopsAtItsDepth) {
    std::string deep = root_;
    // Builds kTexPackMaxDepth + 3 nested folders, one mkdir per level since mkdir does not create
    // parents. The picture "aa" lies in the third folder and "bb" in the last one, deeper than the
    // walk goes.
    for (int i = 0; i <= kTexPackMaxDepth + 2; i++) {
        deep += "d/";
        mkdir(deep.c_str(), 0755);
        if (i == 2) Test_WriteFile(deep + "aa-5e13.png", Png(2, 2));
    }
    Test_WriteFile(deep + "bb-5e13.png", Png(2, 2));
    // One link leads back to the top folder and the other to the picture that lies too deep.
    // Following the first would visit the tree again, and following the second would raise the
    // count to 2.
    ASSERT_EQ(symlink(root_.c_str(), (root_ + "loop").c_str()), 0);
    ASSERT_EQ(symlink((deep + "bb-5e13.png").c_str(), (root_ + "cc-5e13.png").c_str()), 0);
    Index();
    EXPECT_EQ(TexPack_Count(), 1) << log_;
    EXPECT_GE(FindPath("/d/d/d/aa-5e13.png"), 0);
    EXPECT_NE(log_.find("qor: texture pack: 1 replacement textures in " + root_), std::string::npos) << log_;
}

TEST_F(TexPackTest, TheOtherTreeWinsOverTheMainFolder) {
    std::string roda = Test_TempDir("texpack-roda");
    mkdir((roda + "/textures").c_str(), 0755);
    // "abc" exists in both trees with different pixels and counts once, while "def" exists only in
    // the main folder. The list file names "def" by its first field alone, without format or
    // extension.
    Test_WriteFile(roda + "/textures/abc-5e13.png", Png(2, 2, 1));
    Test_WriteFile(root_ + "abc-5e13.png", Png(2, 2, 2));
    Test_WriteFile(root_ + "def-5e13.png", Png(2, 2, 2));
    Test_WriteFile(roda + "/fontes-sem-conflito.txt", "def\n");
    mkdir((root_ + "roda").c_str(), 0755);
    Test_WriteFile(root_ + "roda/123-5e13.png", Png(2, 2, 2));
    Index({{"KRV_RODA_ROOT", roda.c_str()}});
    EXPECT_NE(log_.find("(1 more with a name already seen)"), std::string::npos) << log_;
    EXPECT_EQ(FindPath("def-5e13.png"), -1) << "listed as a font of the other tree";
    EXPECT_GE(FindPath("roda/123-5e13.png"), 0) << "walked with the other tree set";
    // Index never clears variables, so this one is removed by hand before the second run.
    unsetenv("KRV_RODA_ROOT");
    Index();
    EXPECT_EQ(FindPath("roda/123-5e13.png"), -1) << "skipped without it";
}

TEST_F(TexPackTest, ZipMembersAreIndexedAndReadOnDemand) {
    std::string png = Png(8, 4, 5);
    std::string dds = TpDds(4, 4, 1, nullptr, 0xff, std::string(64, 'q'));
    // Three of the five members are indexed: the folder entry and the member with the extra 1 are
    // left out. The broken picture counts too, because indexing goes by the name and its content
    // is judged only when it is asked for.
    Test_WriteFile(root_ + "Pack.ZIP", TpZip({{"sub/dir/1f2e-5e13.png", png},
                                              {"00ff-0a-4413.dds", dds},
                                              {"folder/", ""},
                                              {"1234-5e13.dds", dds, 1},
                                              {"77-5e13.png", "broken picture"}}));
    Index({{"QOR_PACK_SYNC", "1"}});
    EXPECT_NE(log_.find("krv: ZIP texture pack: 3 textures in " + root_ + "Pack.ZIP"), std::string::npos) << log_;
    ASSERT_EQ(TexPack_Count(), 3);
    // A member's path is the archive's path, then "!/", then the name inside the archive.
    int p = FindPath("Pack.ZIP!/sub/dir/1f2e-5e13.png");
    int d = FindPath("Pack.ZIP!/00ff-0a-4413.dds");
    int bad = FindPath("Pack.ZIP!/77-5e13.png");
    ASSERT_TRUE(p >= 0 && d >= 0 && bad >= 0);
    TexPackImage im;
    ASSERT_EQ(TexPack_Get(p, &im), 1) << "read at once when asked for";
    EXPECT_EQ(im.w, 8u);
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1 make four levels.
    EXPECT_EQ(im.levels, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(im.data[0]), im.bytes[0]), Pixels(8, 4, 5));
    ASSERT_EQ(TexPack_Get(d, &im), 1);
    EXPECT_EQ(im.bytes[0], 64u);
    EXPECT_EQ(TexPack_Get(bad, &im), -1);
    EXPECT_EQ(TexPack_Get(bad, &im), -1) << "failed for good";
    // Ids run from 0 to 2 here, and one past the end gives the same -1 as a picture that failed.
    EXPECT_EQ(TexPack_Get(3, &im), -1);
}

TEST_F(TexPackTest, TheReaderThreadHandsImagesOverLater) {
    Test_WriteFile(root_ + "abc-5e13.png", Png(16, 16));
    Index();
    TexPackImage im;
    // Without QOR_PACK_SYNC the first request only queues the picture and returns 0, which means
    // not ready yet.
    EXPECT_EQ(TexPack_Get(0, &im), 0) << "queued";
    int got = 0;
    // Polls up to 500 times with at least 2 ms between tries. A result of -1 also ends the loop,
    // so a failed read is reported at once instead of after the whole wait.
    for (int i = 0; i < 500 && got == 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        got = TexPack_Get(0, &im);
    }
    ASSERT_EQ(got, 1);
    EXPECT_EQ(im.w, 16u);
    EXPECT_EQ(im.levels, 5);
}

TEST_F(TexPackTest, OverTheBudgetTheLeastRecentImagesGoFirstDownToThreeQuarters) {
    // Each 256 x 256 picture holds 349,524 bytes with its levels; three fit in 1 MiB.
    for (char c : std::string("abcd")) Test_WriteFile(root_ + c + "-5e13.png", Png(256, 256));
    Index({{"QOR_PACK_MB", "1"}, {"QOR_PACK_SYNC", "1"}});
    int id[4];
    for (int i = 0; i < 4; i++) id[i] = FindPath(std::string(1, static_cast<char>('a' + i)) + "-5e13.png");
    TexPackImage im;
    // Three pictures take 1,048,572 bytes, 4 below the limit of 1,048,576. Asking for picture 0
    // again makes picture 1 the least recent, followed by 2.
    for (int i : {0, 1, 2, 0}) ASSERT_EQ(TexPack_Get(id[i], &im), 1);
    // The fourth raises the total to 1,398,096. Dropping picture 1 leaves 1,048,572, still above
    // three quarters of the budget (786,432), so picture 2 goes as well and 699,048 bytes remain.
    ASSERT_EQ(TexPack_Get(id[3], &im), 1);
    // Held images answer without the file; released ones are read again and now fail.
    for (char c : std::string("abcd")) unlink((root_ + c + "-5e13.png").c_str());
    const int want[4] = {1, -1, -1, 1};
    // The two held pictures are asked for before the released ones, so the failing reads cannot
    // affect their answers.
    for (int i : {0, 3, 1, 2}) EXPECT_EQ(TexPack_Get(id[i], &im), want[i]) << "picture " << i;
}

// ---- pictures ----

struct DdsCase {
    const char *what;
    u32 w, h, mips;
    const char *fourcc;
    u32 redMask;
    // Bytes after the 128-byte header; the mip count in the header may promise more than these
    // hold.
    size_t dataBytes;
    int levels;  // 0: refused
    int format;
    u32 lastBytes;
};

class TexPackDds : public ::testing::TestWithParam<DdsCase> {};

TEST_P(TexPackDds, KeepsTheLevelsThatFit) {
    const DdsCase &c = GetParam();
    std::string data(c.dataBytes, '\0');
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i);
    std::string file = TpDds(c.w, c.h, c.mips, c.fourcc, c.redMask, data);
    // The 24-bit case is picked by its text, so renaming it would drop the patch. Offset 88 is the
    // bit count field of the DDS pixel format.
    if (!strcmp(c.what, "24-bit")) TpPutAt(file, 88, 24);
    u8 *buf = static_cast<u8 *>(malloc(file.size()));
    memcpy(buf, file.data(), file.size());
    TexPackImage im;
    ASSERT_EQ(TexPack_DecodeDds(buf, file.size(), &im), c.levels > 0) << c.what;
    if (!c.levels) return;
    EXPECT_EQ(im.levels, c.levels) << c.what;
    EXPECT_EQ(im.format, c.format);
    EXPECT_EQ(im.bytes[im.levels - 1], c.lastBytes);
    // The pixels stay inside the file buffer, behind the 4-byte magic and the 124-byte header, so
    // the levels are valid only until TexPack_FreeImage.
    EXPECT_EQ(im.data[0], im.file + 128);
    if (!c.fourcc) {
        bool swapped = c.redMask != 0xff;
        EXPECT_EQ(im.data[0][0], swapped ? 2 : 0) << "bytes 0 and 2 exchanged for BGRA";
        EXPECT_EQ(im.data[0][2], swapped ? 0 : 2);
        EXPECT_EQ(im.data[0][5], 5);
    }
    TexPack_FreeImage(&im);
}

// Levels are kept while they fit whole. With 330 bytes, 8 x 8 takes 256 and 4 x 4 takes 64, and
// the 10 left are too few for the 16 of 2 x 2. The 16 x 8 DXT1 file claims 20 levels but stops at
// 1 x 1 after five; its small levels still cost one 8-byte block each. If even the first level is
// cut, as with 63 of 64 bytes, the file is refused.
INSTANTIATE_TEST_SUITE_P(
    All, TexPackDds,
    ::testing::Values(DdsCase{"chain longer than the file", 8, 8, 4, nullptr, 0xff, 256 + 64 + 10, 2, 0, 64},
                      DdsCase{"whole chain", 8, 8, 4, nullptr, 0xff, 256 + 64 + 16 + 4, 4, 0, 4},
                      DdsCase{"BGRA", 4, 2, 2, nullptr, 0x00ff0000, 32 + 8, 2, 0, 8},
                      DdsCase{"no mip count: one level", 4, 4, 0, nullptr, 0xff, 1000, 1, 0, 64},
                      DdsCase{"DXT1 down to 1 x 1", 16, 8, 20, "DXT1", 0, 64 + 16 + 8 + 8 + 8, 5, 1, 8},
                      DdsCase{"DXT5", 8, 8, 2, "DXT5", 0, 64 + 16, 2, 3, 16},
                      DdsCase{"DXT3 first level cut", 8, 8, 1, "DXT3", 0, 63, 0, 0, 0},
                      DdsCase{"other FourCC", 8, 8, 1, "ATI2", 0, 64, 0, 0, 0},
                      DdsCase{"24-bit", 4, 4, 1, nullptr, 0xff, 64, 0, 0, 0}, DdsCase{"wider than 8192", 8193, 1, 1, nullptr, 0xff, 8193 * 4, 0, 0, 0},
                      DdsCase{"zero height", 4, 0, 1, nullptr, 0xff, 64, 0, 0, 0}));

TEST(TexPackPng, LevelsAreBoxAveragesWithTheEdgeRepeated) {
    // 3 x 2: level 1 is 1 x 1 from texels (0,0) (1,0) (0,1) (1,1); level 0 keeps the picture.
    const u8 px[3 * 2 * 4] = {0, 10, 200, 255, 1, 20, 201, 255, 255, 255, 255, 255,
                              2, 30, 202, 0,   3, 41, 203, 0,   255, 255, 255, 255};
    std::string png = TpPng(3, 2, px);
    TexPackImage im;
    ASSERT_EQ(TexPack_DecodePng(reinterpret_cast<const u8 *>(png.data()), png.size(), &im), 1);
    ASSERT_EQ(im.levels, 2);
    EXPECT_EQ(std::vector<u8>(im.data[0], im.data[0] + 24), std::vector<u8>(px, px + 24));
    // Averages round to nearest with halves up: red 6 / 4 gives 2, green 101 / 4 gives 25, blue
    // 806 / 4 gives 202 and alpha 510 / 4 gives 128. The 255s of the third column take no part.
    EXPECT_EQ(std::vector<u8>(im.data[1], im.data[1] + 4), (std::vector<u8>{2, 25, 202, 128}));
    TexPack_FreeImage(&im);
    // A correct PNG signature followed by nonsense must fail and leave no buffer in the image.
    std::string junk = "\x89PNG\r\n\x1a\n" + std::string(40, 'x');
    EXPECT_EQ(TexPack_DecodePng(reinterpret_cast<const u8 *>(junk.data()), junk.size(), &im), 0);
    EXPECT_EQ(im.file, nullptr);
    // A chunk that claims to run past the file's end is refused before the decoder sizes by it.
    std::string cut = png;
    // A PNG chunk stores its big-endian length in the 4 bytes before its type. Setting the first
    // of them to 0x7f claims at least 0x7F000000 bytes.
    size_t idat = cut.find("IDAT") - 4;
    cut[idat] = 0x7f;
    EXPECT_EQ(TexPack_DecodePng(reinterpret_cast<const u8 *>(cut.data()), cut.size(), &im), 0);
}

}  // namespace
