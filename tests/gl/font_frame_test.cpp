// A game frame with text: a synthetic font sheet and icon set in a boot package, a string with a
// colour tag and a pad-icon tag queued and flushed, through the DMA channel and GS intake to the
// OpenGL back end (read back from the displayed page, written as a PNG) and to the software path,
// which must agree.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "gs/backend/gs_backend.h"
#include "gs/backend/gs_glsl.h"
#include "gs/backend/gs_shaders.h"
#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_state.h"
#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "menu/font/font.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "support/gs_fake_draw.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
constexpr int kX = 100, kY = 100;
u16 gText[64];

// A texel block as the game's texture files hold it: VIF DIRECT, the transfer registers and the
// image, w x h texels of 32 bits.
std::vector<u32> ImageBlock(int w, int h, u32 texel, const std::vector<std::pair<int, int>> &clearCols = {}) {
    std::vector<u32> b;
    u32 qw = static_cast<u32>(w * h) / 4;
    auto q = [&](u64 lo, u64 hi) {
        b.push_back(static_cast<u32>(lo));
        b.push_back(static_cast<u32>(lo >> 32));
        b.push_back(static_cast<u32>(hi));
        b.push_back(static_cast<u32>(hi >> 32));
    };
    q(0, static_cast<u64>(kVifCodeDirect | (qw + 5)) << 32);
    q(Gif_Tag(3, 0, 0, 1), kGifAd);
    q(0, kGsTrxpos);
    q(static_cast<u64>(w) | static_cast<u64>(h) << 32, kGsTrxreg);
    q(0, kGsTrxdir);
    q(Gif_Tag(qw, 1, 2, 0), 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            bool clear = false;
            for (auto [x0, x1] : clearCols) clear |= x >= x0 && x < x1;
            b.push_back(clear ? 0 : texel);
        }
    return b;
}

class FontFrameTest : public ::testing::Test {
protected:
    void Start(const char *gs) {
        Test_ClearSwitches();
        if (std::string(gs) == "gpu") {
            Test_StartGpuGs();
        } else {
            setenv("QOR_SETTINGS", "", 1);
            setenv("QOR_GS", gs, 1);
            setenv("QOR_GS_THREAD", "0", 1);
            setenv("KRV_RENDER_TEST", "1", 1);
            Port_EnvResetForTest();
            Port_SettingsResetForTest();
            Gs_ResetForTest();
            GsGpu_FrameEndResetForTest();  // a late GPU frame before must not skip this one
            FakeDraw_Reset();
            Gs_SetDrawOps(FakeDraw_Ops());
            gPortResim = 0;
        }
        Test_StartGameGraphics();
        BuildBoot();
        Font_ResetForTest();
        FontIcon_ResetForTest();
        const char16_t *names[4] = {u"SEQ", u"PAD", u"COL", u"UB"};
        for (int i = 0; i < 4; i++) {
            memset(gFontTagNames[i], 0, sizeof gFontTagNames[i]);
            for (int k = 0; names[i][k]; k++) gFontTagNames[i][k] = names[i][k];
            gFontTagLens[i] = static_cast<u16>(i == 3 ? 2 : 3);
            gFontTagHasArg[i] = i < 3;
        }
        memset(gFontIconList0, 0, sizeof gFontIconList0);
        gFontIconDefs[0] = {0, 32, 32, 0, 1, {4}};
        gFontIconNames[0] = {{'I', 0, 0, 0}, 1};
        gFontIconList0[0] = {Port_Addr(&gFontIconNames[0]), Port_Addr(&gFontIconDefs[0]), kOne};
        Font_Init(1);
        FontIcon_Init();
        FontIcon_SetPadType(0);
    }
    void TearDown() override {
        Font_ResetForTest();
        FontIcon_ResetForTest();
        gCommonRes.addr = 0;
        Gs_ResetForTest();
        Gs_SetDrawOps(nullptr);
        Test_ClearSwitches();
    }
    // Font at 64 (glyphs 'A' and 'B', 8 x 16 each, on a 64 x 16 sheet of white texels), the same
    // font second, the icon set at word 8 with one 32 x 32 texture of red texels.
    void BuildBoot() {
        constexpr u32 kSize = 32768, kFont = 64, kSet = 16384;
        GAddr boot = Heap_Alloc(kSize, 64, 0, kHeapAny);
        u8 *p = Port_Ptr<u8>(boot);
        memset(p, 0, kSize);
        u32 *w = reinterpret_cast<u32 *>(p);
        w[1] = kFont;
        w[2] = kFont;
        w[8] = kSet;
        FontData d{};
        d.tex = 48;
        d.glyphs = 112;
        d.glyphCount = 2;
        d.lineHeight = 16;
        memcpy(p + kFont, &d, sizeof d);
        const u16 glyphs[2][3] = {{'A', 0 | 8 << 10, 16 << 10}, {'B', 8 | 8 << 10, 16 << 10}};
        memcpy(p + kFont + 112, glyphs, sizeof glyphs);
        std::vector<u32> sheet = ImageBlock(64, 16, 0x80FFFFFFu, {{6, 8}});  // 'A' keeps two clear columns
        TexEntry t{};
        t.pixOfs = 128;
        t.pixSize = static_cast<u32>(sheet.size() * 4);
        t.pixBlt = 1;  // DBW 1 (64 texels), PSMCT32
        t.tex0 = 1ull << 14 | 6ull << 26 | 4ull << 30;
        memcpy(p + kFont + 48, &t, sizeof t);
        memcpy(p + kFont + 128, sheet.data(), sheet.size() * 4);
        TexFile f{};
        f.count = 1;
        f.entOfs = 8;
        memcpy(p + kSet, &f, sizeof f);
        std::vector<u32> icon = ImageBlock(32, 32, 0x800000FFu);
        TexEntry e{};
        e.pixOfs = 128 / 4;
        e.pixSize = static_cast<u32>(icon.size() * 4);
        e.pixBlt = 1;
        e.tex0 = 1ull << 14 | 5ull << 26 | 5ull << 30;
        memcpy(p + kSet + 32, &e, sizeof e);
        memcpy(p + kSet + 128, icon.data(), icon.size() * 4);
        GAddr common = Heap_Alloc(sizeof(CommonRes), 16, 0, kHeapAny);
        memset(Port_Ptr(common), 0, sizeof(CommonRes));
        Port_Ptr<CommonRes>(common)->boot = boot;
        gCommonRes.addr = common;
    }
    // One menu frame: clear to black, the text, its flush.
    void Frame() {
        const std::u16string s = u"AA<COL=800000FF>AB<PAD=I>";
        for (size_t i = 0; i < s.size(); i++) gText[i] = s[i];
        gText[s.size()] = 0;
        Gfx_BeginFrame();
        Gfx_ClearScreen(0, 0x80000000u);
        Font_PrintAt(kX, kY, gText);
        Font_FlushAll();
        Gfx_EndFrame(1);
        Dma_Flush();
    }
    static const u8 *Px(const std::vector<u8> &rgb, int x, int y, int n) { return &rgb[(y * 512 + x) * n]; }
    // White before the tag, blue after it, the red icon at its offset, black around.
    static int WrongPixels(const std::vector<u8> &pic, int n) {
        struct Probe {
            int x, y;
            u8 r, g, b;
        };
        const Probe probes[] = {
            {kX + 3, kY + 8, 255, 255, 255},      // first 'A'
            {kX + 8 + 3, kY + 8, 255, 255, 255},  // second 'A'
            {kX + 8 + 7, kY + 8, 0, 0, 0},        // its clear columns
            {kX + 16 + 3, kY + 8, 0, 0, 255},     // 'A' after the colour tag
            {kX + 24 + 3, kY + 8, 0, 0, 255},     // 'B'
            {kX + 32 + 16, kY - 6 + 2, 255, 0, 0},  // the icon, 6 pixels above the pen
            {kX + 32 + 16, kY - 6 + 29, 255, 0, 0},
            {kX + 32 + 16, kY - 6 - 2, 0, 0, 0},
            {kX - 4, kY + 8, 0, 0, 0},
        };
        int wrong = 0;
        for (const Probe &p : probes) {
            const u8 *px = Px(pic, p.x, p.y, n);
            if (std::abs(px[0] - p.r) > 2 || std::abs(px[1] - p.g) > 2 || std::abs(px[2] - p.b) > 2) {
                wrong++;
                ADD_FAILURE() << "pixel " << p.x << "," << p.y << ": " << int(px[0]) << " " << int(px[1]) << " "
                              << int(px[2]);
            }
        }
        return wrong;
    }
};

TEST_F(FontFrameTest, TaggedTextReachesTheOpenGlPageAndTheSoftwarePathAgrees) {
    Start("gpu");
    for (int i = 0; i < 2; i++) Frame();
    ASSERT_EQ(GsGpu_Enabled(), 1);
    ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    int slot = GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0);
    ASSERT_GE(slot, 0) << "the displayed page was drawn";
    std::vector<u8> gl(512 * 448 * 4);
    ASSERT_EQ(GsDraw_Backend()->targetRead(slot, gl.data()), 1);
    EXPECT_EQ(WrongPixels(gl, 4), 0) << "OpenGL";
    for (size_t i = 3; i < gl.size(); i += 4) gl[i] = 0xFF;
    std::string png = Test_TempDir("font_frame") + "/frame.png";
    ASSERT_TRUE(Test_WritePng(png, 512, 448, gl.data()));
    printf("picture: %s\n", png.c_str());
    TearDown();

    Start("soft");
    for (int i = 0; i < 2; i++) Frame();
    std::vector<u8> soft(512 * 448 * 3);
    Gs_StoreImage(static_cast<u32>(gGsMainFbp) * 32, 512, 448, soft.data());
    EXPECT_EQ(WrongPixels(soft, 3), 0) << "software";
}
}  // namespace
