// Wide-screen layout of 2-D draws, fed through GS packets and marker codes into the draw layer
// over the recording back end: pivots, untouched fades, menu panels, sliding menu pieces.
#include <algorithm>
#include <cmath>
#include <vector>

#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_wide.h"
#include "port/console/sce_gs.h"
#include "port/core/menu_phase.h"
#include "port/gs/gpu_services.h"
#include "port/pacing/aspect.h"
#include "recorded_draw_fixture.h"
#include "support/gs_record_backend.h"

namespace {
// The aspect and menu mode are globals that outlive a test, so TearDown puts them back before the
// base fixture finishes.
class WideTest : public RecordedDrawFixture {
protected:
    void ResetModules() override { GsWide_ResetForTest(); }
    void TearDown() override {
        gPortMenuMode = 0;
        Port_AspectResetForTest();
        RecordedDrawFixture::TearDown();
    }
    // A sprite after marker `code`; returns its vertices' x range and the record.
    struct Placed {
        float x0, x1, y0, y1;
        u32 count;
        GsDraw d;
    };
    // The second XYZ2 write completes the sprite, so marker, texture, PRIM and colour must be set
    // before it. The range covers the vertices added after `before`, because one sprite can come
    // out as many triangles.
    Placed Sprite(u32 code, float x0, float y0, float x1, float y1, bool textured) {
        Reg(kGsMarker, code);
        if (textured) Reg(kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).raw);
        u32 before = gsList.vertCount;
        // PRIM 6 is a sprite, and bit 0x10 turns texturing on.
        Reg(kGsPrim, 6 | (textured ? 0x10 : 0));
        Reg(kGsRgbaq, 0x80808080);
        Reg(kGsXyz2, Xyz(x0, y0));
        Reg(kGsXyz2, Xyz(x1, y1));
        const GsDraw &d = gsList.draws[gsList.drawCount - 1];
        // The bounds start inverted, so the first vertex replaces them; if nothing is drawn, x0
        // stays above x1.
        Placed p{1e9f, -1e9f, 1e9f, -1e9f, 0, d};
        for (u32 i = before; i < gsList.vertCount; i++) {
            p.x0 = std::min(p.x0, gsList.verts[i].x);
            p.x1 = std::max(p.x1, gsList.verts[i].x);
            p.y0 = std::min(p.y0, gsList.verts[i].y);
            p.y1 = std::max(p.y1, gsList.verts[i].y);
        }
        p.count = gsList.vertCount - before;
        // Callers walk `count` vertices from here, even if the draw record itself began earlier.
        p.d.first = before;
        return p;
    }
};

// One input rectangle and its expected edges. The aspect is in thousandths: 1777 is 16:9, 1333 is
// 4:3. At 1777 a placed element shrinks by 1.3333 / 1.777 = 0.7503 about its pivot: with pivot
// 512, x 400 goes to 512 - 112 * 0.7503 = 427.96. The menu background keeps its width and grows to
// 448 / 0.7503 = 597.07 high about y 224, hence -74.54 to 522.54.
struct PlaceCase {
    const char *what;
    int aspect, menu;
    u32 marker;
    float x0, y0, x1, y1;
    bool textured;
    float wx0, wx1, wy0, wy1;
};

class WidePlace : public WideTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(WidePlace, MovesAroundItsPivot) {
    const PlaceCase &c = GetParam();
    Port_SetAspectMilli(c.aspect);
    Port_MenusWideSet(1);
    gPortMenuMode = c.menu;
    Placed p = Sprite(c.marker, c.x0, c.y0, c.x1, c.y1, c.textured);
    EXPECT_NEAR(p.x0, c.wx0, 0.005) << c.what;
    EXPECT_NEAR(p.x1, c.wx1, 0.005) << c.what;
    EXPECT_NEAR(p.y0, c.wy0, 0.005) << c.what;
    EXPECT_NEAR(p.y1, c.wy1, 0.005) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    All, WidePlace,
    ::testing::Values(
        PlaceCase{"left HUD element", 1777, 0, 16, 20, 10, 120, 40, true, 15.01f, 90.04f, 10, 40},
        PlaceCase{"right HUD element", 1777, 0, 17, 400, 10, 500, 40, true, 427.96f, 503.0f, 10, 40},
        PlaceCase{"centred element", 1777, 0, 18, 200, 10, 312, 40, true, 213.98f, 298.02f, 10, 40},
        PlaceCase{"fade", 1777, 0, 16, 0, 0, 512, 448, false, 0, 512, 0, 448},
        PlaceCase{"4:3", 1333, 0, 16, 20, 10, 120, 40, true, 20, 120, 10, 40},
        PlaceCase{"no placement on anchor 20", 1777, 0, 25, 20, 10, 120, 40, true, 20, 120, 10, 40},
        PlaceCase{"menu part with a nudge", 1777, 1, 52, 20, 100, 120, 140, true, 15.01f, 90.04f, 76, 116},
        PlaceCase{"menu background grows in height", 1777, 1, 35, 0, 0, 512, 448, true, 0, 512, -74.54f, 522.54f}));

// The panel is cut at x 192. The left part shrinks towards 0 and ends at 192 * 0.7503 = 144.06;
// the right part shrinks towards 512 and starts at 512 - 320 * 0.7503 = 271.89. Four strips of
// 31.96 fill the gap, with joints at 176.02 and 207.97.
TEST_F(WideTest, AMenuPanelGrowsWithMirroredStrips) {
    Port_SetAspectMilli(1777);
    Port_MenusWideSet(1);
    gPortMenuMode = 1;
    Placed p = Sprite(53, 0, 100, 512, 140, true);
    EXPECT_NEAR(p.x0, 0, 1e-3);
    EXPECT_NEAR(p.x1, 512, 1e-3);
    std::vector<float> xs;
    for (u32 i = p.d.first; i < p.d.first + p.count; i++) xs.push_back(gsList.verts[i].x);
    auto has = [&](float x) {
        return std::any_of(xs.begin(), xs.end(), [x](float v) { return std::fabs(v - x) < 0.01; });
    };
    EXPECT_TRUE(has(144.06f)) << "the left part ends where the strips start";
    EXPECT_TRUE(has(176.02f)) << "the first pair's halves meet";
    EXPECT_TRUE(has(207.97f)) << "the first pair ends";
    EXPECT_TRUE(has(271.89f)) << "the strips end where the right part starts";
    EXPECT_EQ(p.count, 66u) << "left 9, four strips of 12, right 9";
    // At 4:3 the panel keeps its shape.
    Port_SetAspectMilli(1333);
    Placed q = Sprite(53, 0, 100, 512, 140, true);
    // Six vertices are the two triangles of an uncut sprite.
    EXPECT_EQ(q.count, 6u);
    EXPECT_EQ(q.x1, 512);
}

TEST(WideMotion, ASlidingPieceCountsAsMovingUntilAFrameAfterItStops) {
    GsWide_ResetForTest();
    // The first sighting has no earlier position to compare with, so it gives 0. Entry 4 repeats
    // 280 yet still counts as moving; entry 5 is the first at rest.
    const float x0[] = {300, 300, 290, 280, 280, 280, 280};
    const int want[] = {0, 0, 1, 1, 1, 0, 0};
    for (u32 f = 0; f < 7; f++) EXPECT_EQ(GsWide_Moving(0x1234, x0[f], x0[f] + 50, 100 + f), want[f]) << "frame " << f;
    // Another piece whose slot is taken probes on; a jump of 128 or more is no slide.
    EXPECT_EQ(GsWide_Moving(0x1234 + (1ull << 32) + 1, 0, 50, 107), 0);
    // This piece was last seen at 280, so 100 is a jump of 180.
    EXPECT_EQ(GsWide_Moving(0x1234, 100, 150, 107), 0);
}
}  // namespace
