// The side panels' portrait art: decoding against the emulated chip's texel arrangement, refused
// files, the head box, face and theme analysis, the face anchors and the art cache's slots.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/fight_panels_ui.h"
#include "overlay_fakes.h"
#include "port/core/files.h"
#include "port/overlay/fight_panels.h"
#include "support/portrait_file.h"
#include "support/test_support.h"

namespace {
using overlay_test::gW;
using portraitfile::Rgba;

// Builds portrait files in memory or in a temporary folder, damages some of them, and compares
// what the decoder, the analysis, the face lookup and the texture cache make of them. The decoding
// tests use an index pattern and a palette in which a misplaced texel or swapped channel shows up
// as a wrong colour. Face tables and cache slots are state shared by the whole process, so their
// fixtures reset them before and after each test. The cache tests pass the time in by hand, which
// makes slot ageing exact without waiting.
uint8_t Spread(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 13); }
// Console alphas 0..128 and a few above.
int ConsoleAlpha(int k) { return k < 160 ? k * 128 / 159 : 130 + k % 100; }
// Every channel depends on k in its own way, so swapped channels are noticed. Entry 10 is (10,
// 245, 80) with console alpha 10 * 128 / 159 = 8.
uint32_t AllColours(int k) { return Rgba(k, 255 - k, k ^ 0x5A, ConsoleAlpha(k)); }

// The buffer always has the full portrait size, whatever the file; its contents mean something
// only when ok comes back true.
std::vector<u8> Decode(const std::string &file, bool *ok) {
    std::vector<u8> rgba(kPortraitBytes);
    *ok = PortPanels_PortraitDecode(reinterpret_cast<const u8 *>(file.data()), file.size(), rgba.data());
    return rgba;
}

TEST(PortraitDecode, EveryTexelIsItsPaletteEntryWithTheAlphaWidened) {
    bool ok = false;
    const std::vector<u8> rgba = Decode(portraitfile::File(Spread, AllColours), &ok);
    ASSERT_TRUE(ok);
    int wrong = 0;
    for (int y = 0; y < kPortraitH; y++)
        for (int x = 0; x < kPortraitW; x++) {
            // The texel at (100, 50) has index 1350 mod 256 = 70 and console alpha 56, so (70,
            // 185, 28, 112) is wanted. Doubling stops at 127, which gives 254; from 128 on the
            // result is 255.
            const int k = Spread(x, y), a = ConsoleAlpha(k);
            const u8 *p = &rgba[(static_cast<size_t>(y) * kPortraitW + x) * 4];
            const int want[4] = {k, 255 - k, k ^ 0x5A, a < 128 ? 2 * a : 255};
            // Mismatches are counted and checked once, so a broken arrangement gives one failure
            // instead of one for each texel.
            for (int c = 0; c < 4; c++) wrong += p[c] != want[c];
        }
    EXPECT_EQ(wrong, 0);
}

// Writes v with the lowest byte first, as the file's header fields are stored. The string must
// already reach at + 4 bytes; it is not grown.
void Put32(std::string &s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) s[at + k] = static_cast<char>(v >> (8 * k));
}
// Puts altered texture bytes back into the outer file form, so the damage lies in the unpacked
// data and the container itself stays readable.
std::string Stored(std::vector<uint8_t> raw) { return Test_StoredBytePairs(raw); }

struct BadFile {
    const char *name;
    std::string (*make)();
};
const BadFile kBadFiles[] = {
    {"Empty", [] { return std::string(); }},
    {"PackedLengthBeyondTheFile",
     [] {
         std::string f = portraitfile::RedFigure();
         // The packed data follows an 8-byte header, so size - 8 would be right and size - 7
         // claims one byte too many.
         Put32(f, 4, static_cast<uint32_t>(f.size() - 7));
         return f;
     }},
    {"UnpackedLengthZero",
     [] {
         std::string f = portraitfile::RedFigure();
         Put32(f, 0, 0);
         return f;
     }},
    {"UnpackedLengthOver8MiB",
     [] {
         std::string f = portraitfile::RedFigure();
         // One byte more than 8 * 1024 * 1024, the smallest length over the limit.
         Put32(f, 0, 8388609);
         return f;
     }},
    {"IndexOffsetPastTheData",
     [] {
         std::vector<uint8_t> t = portraitfile::Texture(portraitfile::FigureIndex, portraitfile::RedBody);
         // Bytes 32 to 35 hold the index offset, lowest byte first, here 0xFFFFFFF0.
         t[32] = 0xF0, t[33] = 0xFF, t[34] = 0xFF, t[35] = 0xFF;  // 64-bit offsets: no wrap to small
         return Stored(t);
     }},
    {"PaletteOffsetPastTheData",
     [] {
         std::vector<uint8_t> t = portraitfile::Texture(portraitfile::FigureIndex, portraitfile::RedBody);
         // The palette offset counts 4-byte words after the 96-byte header. This one leaves room
         // for 255 of the 256 entries, so a check of the palette's start alone would let the file
         // through.
         const uint32_t past = static_cast<uint32_t>(t.size() - 96 - 1020) / 4;
         for (int k = 0; k < 4; k++) t[36 + k] = static_cast<uint8_t>(past >> (8 * k));
         return Stored(t);
     }},
    {"ShorterThanTheHeader", [] { return Stored(std::vector<uint8_t>(95, 0)); }},
    {"BlockCutShort",
     [] {
         std::string f = portraitfile::RedFigure();
         f.resize(f.size() - 100);
         // The packed length is lowered to match the cut file. Otherwise the length check would
         // refuse it, and the unpacker would never run into the missing bytes.
         Put32(f, 4, static_cast<uint32_t>(f.size() - 8));
         return f;
     }},
    {"PairTableCutShort", [] { return std::string("\x10\0\0\0\x08\0\0\0\xFF\x7F\x01\x02\x03\x04\x05\x06", 16); }},
    {"PairTablePastAllCodes", [] { return std::string("\x10\0\0\0\x08\0\0\0\xFF\x80\xFF\0\0\0\0\0", 16); }},
    // Two codes standing for each other: the stack fills and every later pair is dropped, so the
    // block never writes a byte; the guard gives up long before the claimed 8 MiB's worth of steps.
    {"PairsThatNeverFitTheStack",
     [] { return std::string("\0\0\x80\0\x0C\0\0\0\x8F\x11\x11\0\x10\x10\xFF\x92\xEC\0\x01\x10", 20); }},
};

class PortraitRefused : public testing::TestWithParam<BadFile> {};
TEST_P(PortraitRefused, GivesNoPortrait) {
    // Starts as the opposite of the expected answer, so an untouched flag would fail the test.
    bool ok = true;
    Decode(GetParam().make(), &ok);
    EXPECT_FALSE(ok);
}
// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, PortraitRefused, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile> &i) { return std::string(i.param.name); });

// Full-width rows near the top: they set the first opaque row, yet end long before the band that
// is searched for the head.
uint8_t Strip(int, int y) { return y >= 10 && y <= 20 ? 3 : 0; }
// Single skin texels (no region reaches 100) over rows 120..200, columns 100..155.
uint8_t SkinChecks(int x, int y) { return y >= 120 && y <= 200 && x >= 100 && x <= 155 && (x + y) % 2 == 0 ? 1 : 0; }

// hx, hy and hs are the head box's left, top and side, fx and fy the face point. The box starts 4
// rows below the first opaque row found, as in 111 to 115 or 10 to 14. Where no face is found, the
// point is the box's middle across and 0.45 of its side down: 48 + 161 / 2 = 128.5 and 14 + 0.45 *
// 161 = 86.45.
struct LookCase {
    const char *name;
    portraitfile::IndexFn index;
    float hx, hy, hs, fx, fy;
    float theme[3];
};
const LookCase kLooks[] = {
    // No opaque row in 0..399: the fixed box and face, the default theme (grey is no colour).
    {"NoOpaqueRowAbove400", portraitfile::FloorIndex, 58, 18, 140, 128, 81, {0.85f, 0.55f, 0.15f}},
    // First row 111 (the first with more than 5), band 141..240 spans 70..185: box 116 wide; the
    // head's skin region tops at 110: face 28 below it.
    {"FigureWithAHead", portraitfile::FigureIndex, 70, 115, 116, 128, 138, {200 / 255.f, 40 / 255.f, 40 / 255.f}},
    // Only a strip at rows 10..20: nothing in the band.
    {"NothingInTheBand", Strip, 48, 14, 161, 128.5f, 86.45f, {0.85f, 0.55f, 0.15f}},
    // No region of 100 texels; the row scan finds row 120 and 55 rows of skin below it.
    {"RowScanWithoutRegions", SkinChecks, 73, 124, 110, 127.49f, 148, {220 / 255.f, 170 / 255.f, 120 / 255.f}},
};

class PortraitLooks : public testing::TestWithParam<LookCase> {};
TEST_P(PortraitLooks, HeadBoxFaceAndTheme) {
    const LookCase &c = GetParam();
    bool ok = false;
    const std::vector<u8> rgba = Decode(portraitfile::File(c.index, portraitfile::RedBody), &ok);
    ASSERT_TRUE(ok);
    PortraitLook l{};
    PortPanels_PortraitAnalyse(rgba.data(), &l);
    EXPECT_FLOAT_EQ(l.hx, c.hx);
    EXPECT_FLOAT_EQ(l.hy, c.hy);
    EXPECT_FLOAT_EQ(l.hs, c.hs);
    // The face point can be an average over many texels, so it gets a tolerance, while the box is
    // compared as a plain float.
    EXPECT_NEAR(l.fx, c.fx, 0.01f);
    EXPECT_NEAR(l.fy, c.fy, 0.01f);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(l.theme[k], c.theme[k], 0.002f) << k;
}
INSTANTIATE_TEST_SUITE_P(Portraits, PortraitLooks, testing::ValuesIn(kLooks),
                         [](const testing::TestParamInfo<LookCase> &i) { return std::string(i.param.name); });

class FaceAnchors : public testing::Test {
protected:
    void SetUp() override { PortPanels_ArtResetForTest(); }
    void TearDown() override { PortPanels_ArtResetForTest(); }
    // Passes (-1, -2) as the point found in the art. No table line can hold negative coordinates,
    // so getting it back proves that no table answered.
    static std::pair<float, float> Point(const char *path, int chara, int costume, u32 signature = 0x1234) {
        float x = 0, y = 0;
        PortPanels_FacePoint(path, chara, costume, signature, -1, -2, &x, &y);
        return {x, y};
    }
};

TEST_F(FaceAnchors, FaceTableLinesOutOfRangeAreSkippedAndZeroIsUnset) {
    const std::string text = "7 100 200\n"
                             "256 10 10\n"
                             "8 256 10\n"
                             "9 10 512\n"
                             "10 0 0\r\n"
                             "\n"
                             "eleven 1 2\n"
                             "-1 5 5\n"
                             "255 255 511";
    testing::internal::CaptureStderr();
    EXPECT_EQ(PortPanels_FacesParse(text.data(), text.size()), 3);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("qor: fight panels: 5 lines of bars/faces.txt skipped"),
              std::string::npos);
    // The last entry sits on the upper limits, which are inclusive: 255 for character and x, 511
    // for y.
    const std::pair<float, float> own{100, 200}, art{-1, -2}, last{255, 511};
    EXPECT_EQ(Point("x/1.bin", 7, 0), own);
    EXPECT_EQ(Point("x/1.bin", 8, 0), art);
    EXPECT_EQ(Point("x/1.bin", 9, 0), art);
    EXPECT_EQ(Point("x/1.bin", 10, 0), art);  // (0, 0): unset
    EXPECT_EQ(Point("x/1.bin", 255, 0), last);
}

struct NamedCase {
    const char *path;
    int chara, costume;
    float x, y;
};
class FaceByFileName : public FaceAnchors, public testing::WithParamInterface<NamedCase> {};
// The file number is compared as a number, so 00761 and 761 are the same, and either slash may
// come before it. The name must end in exactly .bin in lower case, and the character must be the
// one that number belongs to: 761 answers for 1 but not for 2.
TEST_P(FaceByFileName, UsesTheTableOnlyForItsOwnNumberAndCostumes0To7) {
    // An empty table of one's own is put in first, so only the built-in points can answer.
    PortPanels_FacesParse("", 0);
    const NamedCase &c = GetParam();
    const std::pair<float, float> want{c.x, c.y};
    EXPECT_EQ(Point(c.path, c.chara, c.costume), want);
}
INSTANTIATE_TEST_SUITE_P(Paths, FaceByFileName,
                         testing::Values(NamedCase{"data/phnvus1/00761.bin", 1, 3, 130, 142},
                                         NamedCase{"data\\761.bin", 1, 7, 130, 142},
                                         NamedCase{"data/phnvus1/00761.bin", 1, 8, -1, -2},
                                         NamedCase{"data/phnvus1/00761.bin", 2, 3, -1, -2},
                                         NamedCase{"data/phnvus1/00761.bin.bak", 1, 3, -1, -2},
                                         NamedCase{"data/phnvus1/00761.BIN", 1, 3, -1, -2},
                                         NamedCase{"data/phnvus1/00760.bin", 0, 0, 115, 170},
                                         NamedCase{"data/00761.bin", 300, 0, -1, -2}));

TEST_F(FaceAnchors, TheFaceFileIsReadOnceFromTheWorkingFolder) {
    const std::string dir = Test_TempDir("panels-faces");
    Test_WriteFile(dir + "/bars/faces.txt", "1 40 50\n");
    char old[1024];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    testing::internal::CaptureStderr();
    const auto first = Point("00761.bin", 1, 0);
    // The file changes between two equal lookups; a second read would give (60, 70).
    Test_WriteFile(dir + "/bars/faces.txt", "1 60 70\n");
    const auto second = Point("00761.bin", 1, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The working folder belongs to the whole process, so it is put back before the results are
    // checked.
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(first, (std::pair<float, float>{40, 50}));  // the own table before the built-in one
    EXPECT_EQ(second, first);
    EXPECT_NE(err.find("qor: fight panels: 1 faces from bars/faces.txt"), std::string::npos);
}

class ArtCache : public overlay_test::OverlayTest {
protected:
    std::string dir;
    void SetUp() override {
        OverlayTest::SetUp();
        PortPanels_ArtResetForTest();
        PortPanels_FacesParse("", 0);
        dir = Test_TempDir("panels-art");
    }
    void TearDown() override {
        PortPanels_ArtResetForTest();
        OverlayTest::TearDown();
    }
    // Gives a separate path for each number with the same contents behind it. The cache tells
    // portraits apart by path, so each one takes its own slot.
    std::string Portrait(int i) {
        static const std::string file = portraitfile::RedFigure();
        const std::string path = dir + "/" + std::to_string(i) + ".bin";
        if (!Test_FileExists(path)) Test_WriteFile(path, file);
        return path;
    }
};

TEST_F(ArtCache, ALoadedPortraitKeepsItsSlotAndTexture) {
    PortArtView a{}, b{};
    const std::string p = Portrait(0);
    ASSERT_TRUE(PortPanels_ArtGet(p.c_str(), 1.0, &a));
    // The later call must find the first one's texture: the count of textures made stays at 1.
    ASSERT_TRUE(PortPanels_ArtGet(p.c_str(), 1.5, &b));
    EXPECT_EQ(gW.textures, 1);
    EXPECT_EQ(a.tex, b.tex);
    EXPECT_NE(a.signature, 0u);
    EXPECT_FLOAT_EQ(a.theme[3], 1);
    EXPECT_FALSE(PortPanels_ArtGet("", 1.0, &a));
    EXPECT_FALSE(PortPanels_ArtGet(nullptr, 1.0, &a));
}

TEST_F(ArtCache, AFailedLoadIsLoggedOnceAndRemembered) {
    const std::string bad = dir + "/bad.bin";
    Test_WriteFile(bad, "not a portrait");
    PortArtView a{};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PortPanels_ArtGet(bad.c_str(), 1.0, &a));
    EXPECT_FALSE(PortPanels_ArtGet(bad.c_str(), 1.1, &a));
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "qor: fight panels: no portrait in " + bad + "\n";
    EXPECT_NE(err.find(line), std::string::npos);
    // The first and last place of the line agree, so it was logged exactly once over both calls.
    EXPECT_EQ(err.find(line), err.rfind(line));
    // The failed path keeps a slot, which is how the second call knows not to try again, but no
    // texture is made for it.
    EXPECT_EQ(PortPanels_ArtSlotForTest(bad.c_str()), 0);
    EXPECT_EQ(gW.textures, 0);
}

TEST_F(ArtCache, AllSlotsBusyLoadsNothingUntilOneIdlesTwoSeconds) {
    PortArtView a{};
    // Slot i is last used at 10.0 + 0.01 * i, so the slots age in order, a hundredth of a second
    // apart.
    for (int i = 0; i < kArtSlots; i++) ASSERT_TRUE(PortPanels_ArtGet(Portrait(i).c_str(), 10.0 + 0.01 * i, &a)) << i;
    const std::string extra = Portrait(kArtSlots);
    // No slot has been idle for 2 s at 11.0, so the request is turned away. It is not remembered
    // as a failed load, and the same path can succeed later.
    EXPECT_FALSE(PortPanels_ArtGet(extra.c_str(), 11.0, &a));
    EXPECT_EQ(PortPanels_ArtSlotForTest(extra.c_str()), -1);
    // Slot 0 idled longest (used at 10.0): at 12.005 only it is past 2 s.
    ASSERT_TRUE(PortPanels_ArtGet(extra.c_str(), 12.005, &a));
    // Slot 0 has idled 2.005 s and slot 1 only 1.995 s, so the new portrait takes slot 0. The path
    // that was there is forgotten and its texture freed.
    EXPECT_EQ(PortPanels_ArtSlotForTest(extra.c_str()), 0);
    EXPECT_EQ(PortPanels_ArtSlotForTest(Portrait(0).c_str()), -1);
    EXPECT_EQ(gW.freed, 1);
}

TEST_F(ArtCache, RosterPortraitDecodesTheCharactersFile) {
    setenv("QOR_DATA", dir.c_str(), 1);
    // The file layer is reset after the variable is set, so it looks in the temporary folder, and
    // again after the variable is removed, so later tests do not.
    Port_FileResetForTest();
    Test_WriteFile(dir + "/phnvus1/01823.bin", portraitfile::RedFigure());
    std::vector<u8> rgba(kPortraitBytes);
    EXPECT_EQ(Port_ProfileRosterPortrait(4, rgba.data()), 1);
    // Reads the red byte of the texel at column 100, row 300: four bytes a texel, red first.
    EXPECT_EQ(rgba[(static_cast<size_t>(300) * kPortraitW + 100) * 4], 200);  // the red body
    EXPECT_EQ(Port_ProfileRosterPortrait(5, rgba.data()), 0);                  // no file
    EXPECT_EQ(Port_ProfileRosterPortrait(-1, rgba.data()), 0);
    char name[64];
    EXPECT_EQ(Port_ProfileRosterName(5, name, sizeof name), 0);
    unsetenv("QOR_DATA");
    Port_FileResetForTest();
}

}  // namespace
