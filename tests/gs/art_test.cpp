// Online-menu artwork over the recording back end: mip chains, logo halo removal, artwork files
// found or missing, text lines made again a frame after their version moves, the tag menu movie
// and its idle release, and the ranked badges.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/texture/gs_art.h"
#include "port/core/env.h"
#include "port/gs/gs_entry.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/tag_menu_movie.h"
#include "recorded_draw_fixture.h"
#include "support/gs_record_backend.h"
#include "support/test_png.h"
#include "support/test_support.h"

// Neighbours the artwork asks: one text line (id 300) whose version the test moves, and a movie
// that hands out the frames the test queues.
namespace {
// The fakes below are plain functions, so tests steer them through these file-wide variables.
// SetUp puts each one back to its starting value; a variable added here needs a reset there too,
// or one test's leftovers reach the next.
u32 sTextVersion = 1;
int sTextRendered;
int sMovieFrames;  // frames still to hand out
u32 sMovieSerial;
u64 sClock;
unsigned FakeTextVersion(unsigned id) { return id == 300 ? sTextVersion : 0; }
// Each successful call allocates a new zeroed 64 x 16 picture of 4-byte texels and keeps no
// pointer to it. Ids other than 300 get null, with the outputs untouched.
unsigned char *FakeTextPixels(unsigned id, unsigned *version, unsigned *w, unsigned *h) {
    if (id != 300) return nullptr;
    // Counting here lets a test tell a picture made again from one served out of the cache, which
    // the returned handle alone would not prove.
    sTextRendered++;
    *version = sTextVersion;
    *w = 64, *h = 16;
    return static_cast<unsigned char *>(calloc(64 * 16, 4));
}
// The serial rises before it is handed out, so the first frame after SetUp carries 1 and no two
// frames of a test share a number. With nothing queued it returns null and leaves the outputs and
// the serial alone.
u8 *FakeMovie(u32 *w, u32 *h, u32 *serial) {
    if (sMovieFrames <= 0) return nullptr;
    sMovieFrames--;
    *serial = ++sMovieSerial;
    *w = 32, *h = 16;
    return static_cast<u8 *>(calloc(32 * 16, 4));
}

class Art : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Port_EnvResetForTest();
        RecBackend_Reset();
        GsDraw_SetBackend(RecBackend_Get());
        GsArt_ResetForTest();
        // The lambda reads sClock at each call, so a test moves time simply by adding to the
        // variable.
        GsArt_SetClockForTest([] { return sClock; });
        TagMenuMovie_SetSourceForTest(FakeMovie);
        MkoText_SeamForTest(FakeTextVersion, FakeTextPixels);
        sTextVersion = 1, sTextRendered = 0, sMovieFrames = 0, sMovieSerial = 0, sClock = 1000;
        // The old directory has to be read before the chdir below, because TearDown returns to it.
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        dir_ = Test_TempDir("art");
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    // The working directory belongs to the whole process, so it is restored here for the tests
    // that follow. The clock, movie and text hooks are cleared as well, which keeps these fakes
    // out of other suites.
    void TearDown() override {
        EXPECT_EQ(chdir(cwd_), 0);
        GsArt_SetClockForTest(nullptr);
        TagMenuMovie_SetSourceForTest(nullptr);
        MkoText_SeamForTest(nullptr, nullptr);
        GsArt_ResetForTest();
        GsDraw_SetBackend(nullptr);
    }
    // Writes mko/ui/<stem>.png under the test's folder (found through "mko/ui/%s.png").
    void ArtFile(const char *stem, int w, int h, const std::vector<u32> &px) {
        // mkdir makes one level at a time, hence the parent first. The results are ignored because
        // the folders may already exist from an earlier call; if they really cannot be made,
        // writing the PNG fails and the ASSERT reports it.
        mkdir("mko", 0755);
        mkdir("mko/ui", 0755);
        ASSERT_TRUE(
            Test_WritePng(std::string("mko/ui/") + stem + ".png", w, h, reinterpret_cast<const u8 *>(px.data())));
    }
    // Counts the uploads logged for one handle. The tests read this as the number of mip levels,
    // which holds while each level is uploaded once.
    static int LevelsOf(GsTex tex) {
        int n = 0;
        for (const RecTexUpload &u : RecBackend_Log().uploads) n += u.tex == tex;
        return n;
    }
    // Returns 0 when no such level was uploaded, so expecting 0 from it would not tell a missing
    // level from a clear texel. The copy through memcpy is needed because the log holds bytes, not
    // u32 values.
    static u32 FirstTexel(GsTex tex, int level = 0) {
        for (const RecTexUpload &u : RecBackend_Log().uploads)
            if (u.tex == tex && u.level == level) {
                u32 v;
                memcpy(&v, u.pixels.data(), 4);
                return v;
            }
        return 0;
    }
    char cwd_[4096];
    std::string dir_;
};

// The slots are what the back end is told it has left; the levels are how many uploads must
// follow.
struct UploadCase {
    u32 w, h;
    int slots;
    int levels;
};
class ArtUpload : public Art, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(ArtUpload, MipChainsHalveToOneByOneOrFallBackToOneLevel) {
    const UploadCase &c = GetParam();
    RecBackend_SetSlotsLeft(c.slots);
    // The test does not free this buffer after the call; it treats it as handed over to
    // GsArt_Upload.
    u32 *px = static_cast<u32 *>(calloc(static_cast<size_t>(c.w) * c.h, 4));
    GsTex t = GsArt_Upload(px, c.w, c.h);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(LevelsOf(t), c.levels);
    const RecTexUpload &last = RecBackend_Log().uploads.back();
    // The shift reaches 0 on the shorter side of a long picture, hence the floor of 1: 512 x 32
    // with 10 levels ends at 512 >> 9 = 1 and 32 >> 9 = 0, raised to 1.
    EXPECT_EQ(last.w, std::max(1u, c.w >> (c.levels - 1)));
    EXPECT_EQ(last.h, std::max(1u, c.h >> (c.levels - 1)));
}
// 512 halves to 1 in 10 levels. 4096 would need 13, but 12 are expected, so that chain ends at 2 x
// 2 (or 2 x 1). With 5 slots for 10 levels the expected result is the top level alone, not a
// shortened chain.
INSTANTIATE_TEST_SUITE_P(All, ArtUpload,
                         ::testing::Values(UploadCase{512, 32, 100, 10}, UploadCase{1, 1, 100, 1},
                                           UploadCase{4096, 4096, 100, 12}, UploadCase{4096, 1, 100, 12},
                                           UploadCase{512, 32, 5, 1}));

// A transparent texel adds nothing to the colour of the next level; all-transparent blocks
// average plainly.
TEST_F(Art, MipTexelsWeighColourByAlpha) {
    u32 *px = static_cast<u32 *>(malloc(16));
    px[0] = 0x80'0000FFu;  // red, alpha 0x80
    px[1] = 0x00'00FF00u;  // green, transparent
    px[2] = 0x80'0000FFu;
    px[3] = 0x00'00FF00u;
    GsTex t = GsArt_Upload(px, 2, 2);
    // Alpha is the plain mean, (0x80 + 0 + 0x80 + 0) / 4 = 0x40, while only the two red texels
    // carry weight in the colour. An unweighted mean would give 0x7F of both red and green.
    EXPECT_EQ(FirstTexel(t, 1), 0x40'0000FFu);
    u32 *clear = static_cast<u32 *>(malloc(16));
    clear[0] = clear[1] = 0x000000FFu, clear[2] = clear[3] = 0x0000FF00u;
    // With every alpha 0 the weights add up to 0 and cannot be divided by, so the plain mean
    // applies: 2 x 255 / 4 = 127, or 0x7F, for red and green.
    EXPECT_EQ(FirstTexel(GsArt_Upload(clear, 2, 2), 1), 0x00'007F7Fu);
}

// A light grey ring on transparency goes; a white spot inside the opaque body stays.
TEST_F(Art, HaloRemovalDropsTheOuterFringeOnly) {
    const u32 w = 9, h = 9, body = 0xFF'203060u, grey = 0xFF'C0C0C0u, white = 0xFF'FFFFFFu;
    std::vector<u32> px(w * h, 0);
    // Texels 1 to 7 form the shape inside a transparent border one texel wide. Its edge is the
    // grey ring, which touches the transparency; the body is the 5 x 5 block from 2 to 6, with the
    // white spot at its centre.
    for (u32 y = 1; y < 8; y++)
        for (u32 x = 1; x < 8; x++) px[y * w + x] = (x == 1 || x == 7 || y == 1 || y == 7) ? grey : body;
    px[4 * w + 4] = white;
    GsArt_RemoveOuterHalo(px.data(), w, h);
    EXPECT_EQ(px[1 * w + 4] >> 24, 0u) << "the grey ring";
    EXPECT_EQ(px[4 * w + 1] >> 24, 0u);
    EXPECT_EQ(px[4 * w + 4], white) << "enclosed spot";
    EXPECT_EQ(px[2 * w + 2], body);
}

TEST_F(Art, AMissingFileSaysSoOnceWithItsLastPathAndDrawsWhite) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GsArt_Texture(19), gsWhite);
    EXPECT_EQ(GsArt_Texture(19), gsWhite);
    std::string err = ::testing::internal::GetCapturedStderr();
    // Comparing the whole text, not searching it, is what proves that the second lookup stayed
    // silent.
    EXPECT_EQ(err, "qor: artwork: cannot read port/mko/ui/btn_start.png\n");
    EXPECT_TRUE(RecBackend_Log().created.empty());
}

// The menu window's teal body takes the kit colour; alphas become the console's (255 -> 0x80).
TEST_F(Art, AnArtworkFileIsCachedInTheConsoleAlphaScale) {
    std::vector<u32> px(4 * 4, 0xFF'463C28u);  // R 0x28, G 0x3C, B 0x46: the window's teal
    // A red texel that is not the window's teal: its colour must pass unchanged while its alpha is
    // rescaled.
    px[1] = 0x7F'0000FFu;
    ArtFile("kit_window", 4, 4, px);
    ::testing::internal::CaptureStderr();
    GsTex t = GsArt_Texture(11);
    // The capture ends before the first ASSERT, so an early return cannot leave stderr redirected.
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(t, gsWhite);
    EXPECT_EQ(GsArt_Texture(11), t) << "cached";
    // 4 x 4, 2 x 2 and 1 x 1.
    EXPECT_EQ(LevelsOf(t), 3);
    EXPECT_NE(err.find("mko/ui/kit_window.png (4x4)"), std::string::npos) << err;
    const RecTexUpload &top = RecBackend_Log().uploads.front();
    u32 first, second;
    memcpy(&first, top.pixels.data(), 4);
    memcpy(&second, top.pixels.data() + 4, 4);
    // Alpha follows the same rounding as below: (255 x 128 + 127) / 255 = 128, or 0x80.
    EXPECT_EQ(first, 0x80'5C561Bu);
    EXPECT_EQ(second, 0x40'0000FFu) << "(127 x 128 + 127) / 255 = 64";
}

TEST_F(Art, TheEmblemIsCutFromTheLogo) {
    std::vector<u32> px(2168 / 8 * (725 / 8), 0xFF'404040u);
    u32 w = 2168 / 8, h = 725 / 8, ow = 0, oh = 0;
    u32 *cut = GsArt_EmblemCut(px.data(), w, h, &ow, &oh);
    ASSERT_NE(cut, nullptr);
    // Adding half the divisor rounds to nearest: w is 271, and 271 x 676 / 2168 = 84.5 becomes 85.
    // In the same way h is 90 and gives 86.
    EXPECT_EQ(ow, (w * 676 + 1084) / 2168);
    EXPECT_EQ(oh, (h * 689 + 362) / 725);
    EXPECT_EQ(cut[0] >> 24, 0xFFu) << "left of the ellipse's reach: kept";
    // The last texel of the middle row.
    EXPECT_EQ(cut[(oh / 2) * ow + ow - 1] >> 24, 0u) << "the far right is cut";
    free(cut);
    // A 15 x 15 picture yields no emblem, and with null returned there is nothing to free.
    EXPECT_EQ(GsArt_EmblemCut(px.data(), 15, 15, &ow, &oh), nullptr);
}

TEST_F(Art, ATextLineIsMadeAgainTheFrameAfterItsVersionMoves) {
    gGsFrame = 10;
    GsTex a = GsArt_Texture(300);
    ASSERT_NE(a, gsWhite);
    EXPECT_EQ(sTextRendered, 1);
    sTextVersion = 2;
    // The version alone does not replace the texture; the frame number has to move as well.
    EXPECT_EQ(GsArt_Texture(300), a) << "already drawn this frame";
    EXPECT_EQ(sTextRendered, 1);
    gGsFrame = 11;
    GsTex b = GsArt_Texture(300);
    EXPECT_EQ(sTextRendered, 2);
    EXPECT_NE(b, a);
    // Calling back() on an empty list is undefined, so this must stop the test and not merely
    // record a failure.
    ASSERT_FALSE(RecBackend_Log().destroyed.empty());
    EXPECT_EQ(RecBackend_Log().destroyed.back(), a);
    // The version now matches the new texture, so another lookup neither renders nor replaces it.
    EXPECT_EQ(GsArt_Texture(300), b);
    EXPECT_EQ(sTextRendered, 2);
}

TEST_F(Art, TheMovieShowsItsStillArtUntilAFrameAndGoesWhenIdle) {
    std::vector<u32> px(8 * 8, 0xFF'112233u);
    ArtFile("tag_team_art", 8, 8, px);
    ::testing::internal::CaptureStderr();
    GsTex still = GsArt_Texture(64);
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(still, gsWhite);
    // Ids 64 and 25 share one still picture and one texture.
    EXPECT_EQ(GsArt_Texture(25), still);
    sMovieFrames = 1;
    GsTex movie = GsArt_Texture(64);
    EXPECT_NE(movie, still);
    EXPECT_EQ(GsArt_Texture(64), movie) << "no new frame: the last one";
    // The movie was last looked up at 1000. Half a billion clock units later it must survive the
    // frame end; at 1.2 billion it must be gone, so the idle limit lies between the two.
    sClock += 500000000;
    GsArt_FrameEnd();
    EXPECT_TRUE(RecBackend_Log().destroyed.empty());
    sClock += 700000000;
    GsArt_FrameEnd();
    ASSERT_EQ(RecBackend_Log().destroyed.size(), 1u);
    EXPECT_EQ(RecBackend_Log().destroyed[0], movie);
    // No frames are queued, so the still comes back under its old handle: the idle release dropped
    // the movie's texture alone.
    EXPECT_EQ(GsArt_Texture(64), still);
}

// Badge 544 is the dark teal badge; 551 has white stars (one at the centre) on blue.
struct BadgeCase {
    int stars;
    int x, y;
    u8 rgb[3];
};
class ArtBadge : public Art, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(ArtBadge, BadgesAreDrawnWithTheirStars) {
    const BadgeCase &c = GetParam();
    std::vector<u32> px(128 * 128);
    GsArt_Badge(c.stars, px.data());
    u32 v = px[c.y * 128 + c.x];
    // Red sits in the lowest byte, so k = 0, 1, 2 reads R, G, B in the order of the table. A
    // difference of 1 is allowed for rounding.
    for (int k = 0; k < 3; k++) EXPECT_NEAR(static_cast<int>(v >> (8 * k) & 0xFF), c.rgb[k], 1) << "channel " << k;
    EXPECT_EQ(v >> 24, 0x80u);
    EXPECT_EQ(px[0], 0u) << "outside the circle";
}
// Colours worked out by hand from the badge's shading at those points.
INSTANTIATE_TEST_SUITE_P(All, ArtBadge,
                         ::testing::Values(BadgeCase{0, 64, 64, {0x38, 0x61, 0x69}},
                                           BadgeCase{0, 40, 30, {0x50, 0x76, 0x73}},
                                           BadgeCase{7, 64, 64, {0xFB, 0xFB, 0xF2}},
                                           BadgeCase{7, 40, 64, {0x18, 0xAA, 0xF5}}));

// Artwork files are user files: a header that promises more (or fewer) rows than the data holds,
// or a side above 8,192, is refused before the picture is allocated.
struct PngCase {
    const char *what;
    u32 w, h;
    bool ok;
};
class ArtPng : public Art, public ::testing::WithParamInterface<PngCase> {};

TEST_P(ArtPng, HeadersMustMatchTheirData) {
    const PngCase &c = GetParam();
    std::vector<u32> px(8 * 4, 0xFF102030u);
    ASSERT_TRUE(Test_WritePng("p.png", 8, 4, reinterpret_cast<const u8 *>(px.data())));
    std::string png = Test_ReadFile("p.png");
    ASSERT_GT(png.size(), 24u);
    // A PNG's signature and the IHDR chunk's length and name take 16 bytes; width and height
    // follow, 4 bytes each with the high byte first. 4096 is written as 00 00 10 00.
    for (int k = 0; k < 4; k++) {
        png[16 + k] = static_cast<char>(c.w >> (24 - 8 * k));
        png[20 + k] = static_cast<char>(c.h >> (24 - 8 * k));
    }
    u32 w = 0, h = 0;
    u32 *got = GsArt_DecodePng(reinterpret_cast<const u8 *>(png.data()), png.size(), &w, &h);
    EXPECT_EQ(got != nullptr, c.ok) << c.what;
    // The decoder keeps the file's own alpha of 0xFF; the change to the console's scale is not
    // part of this step.
    if (got) { EXPECT_EQ(got[0], 0xFF102030u); }
    free(got);
}
INSTANTIATE_TEST_SUITE_P(All, ArtPng,
                         ::testing::Values(PngCase{"as written", 8, 4, true},
                                           PngCase{"taller than its data", 8, 4096, false},
                                           PngCase{"wider than its data", 4096, 4, false},
                                           PngCase{"shorter than its data", 8, 2, false},
                                           PngCase{"above the side limit", 8193, 4, false}));

// 552 is the first id past the badges, which end at 551.
TEST_F(Art, IdsWithoutArtworkAreWhite) {
    for (u32 id : {48u, 59u, 76u, 255u, 384u, 515u, 552u, 100000u}) EXPECT_EQ(GsArt_Texture(id), gsWhite) << id;
}

// Through the draw layer: a sprite whose TEX0 names PSM 5 draws the artwork its CBP names.
class ArtDraw : public RecordedDrawFixture {
protected:
    void ResetModules() override { GsArt_ResetForTest(); }
    // The artwork is reset first, while what the base fixture set up is still in place.
    void TearDown() override {
        GsArt_ResetForTest();
        RecordedDrawFixture::TearDown();
    }
};

TEST_F(ArtDraw, APsm5SpriteDrawsTheBadgeItsCbpNames) {
    // 551 is 544 plus seven stars. TW and TH are powers of two, so 7 means 128 texels, the side of
    // a badge.
    Reg(kGsTex0_1, GsTex0{}.set_psm(5).set_cbp(551).set_tw(7).set_th(7).raw);
    // Primitive type 6 is a sprite, and bit 0x10 turns texturing on.
    Reg(kGsPrim, 6 | 0x10);
    Reg(kGsRgbaq, Rgba(0x80, 0x80, 0x80, 0x80));
    Reg(kGsXyz2, Xyz(10, 10));
    // A sprite takes two opposite corners, so this second vertex is the one that draws it.
    Reg(kGsXyz2, Xyz(74, 74));
    // With no draws, drawCount - 1 would index outside the list.
    ASSERT_GE(gsList.drawCount, 1u);
    GsTex drawn = gsList.draws[gsList.drawCount - 1].tex;
    ASSERT_NE(drawn, gsWhite);
    const RecTexUpload *top = nullptr;
    for (const RecTexUpload &u : RecBackend_Log().uploads)
        if (u.tex == drawn && u.level == 0) top = &u;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->w, 128u);
    EXPECT_EQ(top->h, 128u);
    // Leave the two badges of the ends of the range for people to look at (alpha 0x80 shown opaque).
    std::string dir = Test_TempDir("badges");
    for (int stars : {0, 7}) {
        std::vector<u32> px(128 * 128);
        GsArt_Badge(stars, px.data());
        // The shift binds tighter than the OR. Doubling 0x80 gives 256, which would spill out of
        // the byte, so it is held at 255; clear texels stay 0.
        for (u32 &p : px) p = (p & 0xFFFFFFu) | std::min(255u, (p >> 24) * 2) << 24;
        EXPECT_TRUE(Test_WritePng(dir + "/badge_" + std::to_string(544 + stars) + ".png", 128, 128,
                                  reinterpret_cast<const u8 *>(px.data())));
    }
}
}  // namespace
