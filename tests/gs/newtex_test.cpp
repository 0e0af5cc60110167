// Content processing of new textures: the controller picture swap, re-rendered text and whether
// a taken texture-pack image stays; toon shading: widths, the band between the row's shadow and
// lit colours, the flat-row factor and the strength.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/texture/gs_newtex.h"
#include "port/core/env.h"
#include "menutext/menu_art.h"
#include "port/menutext/menu_text.h"
#include "support/test_png.h"
#include "support/test_support.h"

// The text engine as these tests set it: which renderer gives a picture, whether the texture is
// battle lettering, and a menu art swap that paints the first texel.
namespace {
// Checks the two ways a new texture's pixels are changed: GsNewTex_Toon on single rows, and
// GsNewTex_Process on a whole 128 x 128 texture. These flags steer the fakes below, which
// NewTexSteps installs in place of the text engine and the menu art swap. A step case sets the
// flags, runs the process once and compares the kind, the pack decision, the size and the first
// texel. The flags outlive a test, so TearDown clears them along with the fakes.
bool sGlyphs, sLabel, sBattle, sArtSwap;
// The picture comes from malloc because it is handed on as the result and the test releases it
// with free.
unsigned *Picture(unsigned w, unsigned h, unsigned v, unsigned *ow, unsigned *oh) {
    *ow = w, *oh = h;
    unsigned *p = static_cast<unsigned *>(malloc(static_cast<size_t>(w) * h * 4));
    for (size_t i = 0; i < static_cast<size_t>(w) * h; i++) p[i] = v;
    return p;
}
// Changes the pixels in place and returns 1 when it did. Only the first texel is touched, which is
// enough for a case to see that the swap ran.
int FakeArtSwap(unsigned *px, unsigned, unsigned) {
    if (!sArtSwap) return 0;
    px[0] = 0x80ABCDEFu;
    return 1;
}
int FakeIsBattle(const unsigned *, unsigned, unsigned, int) { return sBattle; }
// Doubles both sides, so 128 x 128 becomes 256 x 256, while FakeRender triples only the width to
// 384 x 128. Size and grey together tell a case which of the two made the picture; null stands for
// no text found.
unsigned *FakeRenderGlyphs(const unsigned *, unsigned w, unsigned h, unsigned, unsigned, int, unsigned *ow,
                           unsigned *oh) {
    return sGlyphs ? Picture(w * 2, h * 2, 0x80333333u, ow, oh) : nullptr;
}
unsigned *FakeRender(const unsigned *, unsigned w, unsigned h, int, int, unsigned *ow, unsigned *oh) {
    return sLabel ? Picture(w * 3, h, 0x80444444u, ow, oh) : nullptr;
}

// Red is the lowest byte, so Rgba(188, 188, 208) is 0x80D0BCBC. The default alpha 0x80 is full
// opacity on the GS.
u32 Rgba(u32 r, u32 g, u32 b, u32 a = 0x80) { return r | g << 8 | b << 16 | a << 24; }

struct ToonCase {
    const char *what;
    std::vector<u32> row;
    // Strength in percent: 100 gives the full toon colours and 50 goes half way from the source
    // colour.
    int shading;
    // Narrow rows are widened to 256, as the cases with 64 and 2 texels show, while 512 stays as
    // it is.
    u32 wantW;
    u32 firstOut, lastOut;
};
class Toon : public ::testing::TestWithParam<ToonCase> {};

TEST_P(Toon, RemapsEachRowToTwoTones) {
    const ToonCase &c = GetParam();
    u32 w = 0;
    // The one-row texture makes the two ends of the output the ends of the row's tone range. The
    // result is a new buffer that the test must free.
    u32 *out = GsNewTex_Toon(c.row.data(), static_cast<u32>(c.row.size()), 1, c.shading, &w);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, c.wantW) << c.what;
    EXPECT_EQ(out[0], c.firstOut) << c.what << std::hex << " got " << out[0];
    EXPECT_EQ(out[w - 1], c.lastOut) << c.what << std::hex << " got " << out[w - 1];
    free(out);
}

// Needs n of at least 1, since the first texel is written without a check.
std::vector<u32> Row(u32 n, u32 first, u32 rest) {
    std::vector<u32> r(n, rest);
    r[0] = first;
    return r;
}

// Grey 200 with no contrast: k = 0.6238426, shadow 168 / 220, light 200:
// red 187.96 -> 188, blue 207.52 -> 208 at full strength; half way 194 and 204.
// Black and white: the dark end takes the cool shadow (81, 81, 107), the bright end the light.
INSTANTIATE_TEST_SUITE_P(
    All, Toon,
    ::testing::Values(ToonCase{"flat row, full", Row(64, Rgba(200, 200, 200), Rgba(200, 200, 200)), 100, 256,
                               Rgba(188, 188, 208), Rgba(188, 188, 208)},
                      ToonCase{"flat row, half", Row(64, Rgba(200, 200, 200), Rgba(200, 200, 200)), 50, 256,
                               Rgba(194, 194, 204), Rgba(194, 194, 204)},
                      ToonCase{"two tones", Row(2, Rgba(0, 0, 0, 0x40), Rgba(255, 255, 255)), 100, 256,
                               Rgba(81, 81, 107, 0x40), Rgba(255, 255, 255)},
                      ToonCase{"wide texture keeps its width", Row(512, Rgba(0, 0, 0), Rgba(255, 255, 255)), 100,
                               512, Rgba(81, 81, 107), Rgba(255, 255, 255)}));

TEST(NewTexHash, ControllerKeyIsFnv1aTakenBeforeTheLastMultiply) {
    const u32 words[] = {1, 2, 3, 0xDEADBEEF};
    // The number is pinned because a key only matches while the hash stays the same: any change to
    // it would make keys noted earlier useless.
    EXPECT_EQ(GsNewTex_ControllerHash(words, 4), 0xd0aa6218b9814b44ull);
}

struct StepCase {
    const char *what;
    int controllerFile;  // side of the controller picture written (0: none)
    bool controllerArt, packTaken, sharedText, want, glyphs, label, battle, artSwap, indexed;
    int toon;
    // Going by the cases, kind 0 returns ordinary pixels (decoded, swapped or toon shaded), 1
    // keeps the pack image and returns none, 2 is a label drawn again and 3 is a sheet with its
    // glyphs drawn. dropPack can be 1 even when no pack image was taken, as in the label case.
    int kind, dropPack;
    u32 w, h, first;
};
class NewTexSteps : public ::testing::TestWithParam<StepCase> {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        Port_EnvResetForTest();
        ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
        std::string dir = Test_TempDir("newtex");
        // The controller picture is written under a relative path, so each test works in a
        // temporary directory and cannot pick up a picture from where the run was started.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        MenuLabels_ArtSwapSeamForTest(FakeArtSwap);
        MenuText_RenderGlyphsSeamForTest(FakeRenderGlyphs);
        MenuText_RenderSeamForTest(FakeRender);
        MenuText_IsBattleTextureSeamForTest(FakeIsBattle);
    }
    void TearDown() override {
        // An EXPECT rather than an ASSERT, so a failure here does not skip the clean-up that
        // follows.
        EXPECT_EQ(chdir(cwd_), 0);
        MenuLabels_ArtSwapSeamForTest(nullptr);
        MenuText_RenderGlyphsSeamForTest(nullptr);
        MenuText_RenderSeamForTest(nullptr);
        MenuText_IsBattleTextureSeamForTest(nullptr);
        sGlyphs = sLabel = sBattle = sArtSwap = false;
        GsNewTex_SetControllerKeysForTest(0, 0);
    }
    char cwd_[4096];
};

TEST_P(NewTexSteps, DecideTheTexturesPixelsAndKind) {
    const StepCase &c = GetParam();
    const u32 tw = 128, th = 128;
    u32 *px = static_cast<u32 *>(malloc(tw * th * 4));
    // Each texel holds its own index, at most 0x3FFF, below an alpha of 0x80, so texel 0 is
    // 0x80000000 when nothing has changed it.
    for (u32 i = 0; i < tw * th; i++) px[i] = 0x80000000u | i;
    // The key is taken from this very texture, so it matches in every case; what then decides the
    // swap is the controllerArt switch and a picture file of the right size. It has to be computed
    // before px is handed to the process.
    GsNewTex_SetControllerKeysForTest(GsNewTex_ControllerHash(px, tw * th), 0);
    if (c.controllerFile) {
        mkdir("mko", 0755);
        mkdir("mko/ui", 0755);
        // The height is always that of the texture, so a side of 256 gives a 256 x 128 picture,
        // which the process must turn down.
        std::vector<u32> art(static_cast<size_t>(c.controllerFile) * th, 0xFF00FF00u);
        ASSERT_TRUE(Test_WritePng("mko/ui/xbox_native_controller.png", c.controllerFile, static_cast<int>(th),
                                  reinterpret_cast<const u8 *>(art.data())));
    }
    sGlyphs = c.glyphs, sLabel = c.label, sBattle = c.battle, sArtSwap = c.artSwap;
    NewTexIn in{tw, th, 7, 0x1000, 0x2000, c.indexed, 0, c.sharedText, c.controllerArt, c.want, c.packTaken, c.toon};
    NewTexOut out = GsNewTex_Process(px, in);
    EXPECT_EQ(out.kind, c.kind) << c.what;
    EXPECT_EQ(out.dropPack, c.dropPack) << c.what;
    EXPECT_EQ(out.battleText, c.battle ? 1 : 0) << c.what;
    // With the pack image kept there are no pixels to compare or free, so the test ends before the
    // size checks.
    if (c.kind == 1) {
        EXPECT_EQ(out.px, nullptr) << c.what;
        return;
    }
    ASSERT_NE(out.px, nullptr) << c.what;
    EXPECT_EQ(out.w, c.w) << c.what;
    EXPECT_EQ(out.h, c.h) << c.what;
    if (c.first) { EXPECT_EQ(out.px[0], c.first) << c.what << std::hex << " got " << out.px[0]; }
    free(out.px);
}
// The decoded texel 0 is 0x80000000; the controller picture is opaque green with its own alpha.
// `first` 0: the first texel is not looked at.
INSTANTIATE_TEST_SUITE_P(
    All, NewTexSteps,
    ::testing::Values(
        StepCase{"controller picture of the same size", 128, true, true, false, false, false, false, false, false,
                 false, 0, 0, 1, 128, 128, 0xFF00FF00u},
        StepCase{"controller picture of another size", 256, true, false, false, false, false, false, false, false,
                 false, 0, 0, 0, 128, 128, 0x80000000u},
        StepCase{"a taken pack image stays", 0, false, true, false, false, false, false, false, false, false, 0, 1, 0,
                 0, 0, 0},
        StepCase{"a shared sheet drops the pack, its glyphs drawn", 0, false, true, true, false, true, false, false,
                 false, false, 0, 3, 1, 256, 256, 0x80333333u},
        StepCase{"a shared sheet without text is the decoded sheet", 0, false, true, true, false, false, false, false,
                 false, false, 0, 0, 1, 128, 128, 0x80000000u},
        StepCase{"wanted but no text: the pack image stays", 0, false, true, false, true, false, false, false, false,
                 false, 0, 1, 0, 0, 0, 0},
        StepCase{"a label drawn again", 0, false, false, false, true, false, true, true, false, true, 0, 2, 1, 384,
                 128, 0x80444444u},
        StepCase{"menu art swapped in for indexed textures", 0, false, false, false, false, false, false, false, true,
                 true, 0, 0, 0, 128, 128, 0x80ABCDEFu},
        StepCase{"no menu art over a taken pack", 0, false, true, false, true, false, true, false, true, true, 0, 2, 1,
                 384, 128, 0x80444444u},
        StepCase{"toon shading widens", 0, false, false, false, false, false, false, false, false, false, 100, 0, 0,
                 256, 128, 0}));  // its colours are the toon tests' business
}  // namespace
