// The fight side panels over a scripted duel on a headless overlay: the fade in and out, the
// figures' slide, the swapped HUD, the knockout tint, a switch's flash and the margin too narrow.
#include <string>

#include <gtest/gtest.h>

#include "overlay/fight_panels_ui.h"
#include "overlay_fakes.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/overlay/fight_panels.h"
#include "support/portrait_file.h"
#include "support/test_support.h"

namespace {
using overlay_test::gW;

// The scripted duel behind every test here. Tests edit gDuel, Fighter() hands the views to the
// feed through kSource, PortPanels_GameTick publishes them, and FightPanels_Draw paints the result
// into the fixture's draw list. What was drawn is then read back per screen place with
// PortPanels_DrawnForTest, where place 0 is the left panel. An edit to gDuel therefore goes before
// a tick, and the tick before the Frame() that should show it.
struct Duel {
    FpFighterView f[2];
};
Duel gDuel;

int Yes() { return 1; }
int No() { return 0; }
int Two() { return 2; }
int Zero() { return 0; }
int Same(int a) { return a; }
int SameSide(int a, int b) { return a == b; }
int None(int) { return 0; }
// An index other than 0 or 1 returns 0 before f[a] is touched and leaves *v as it was.
int Fighter(int a, FpFighterView *v) {
    if (a < 0 || a > 1) return 0;
    *v = gDuel.f[a];
    return 1;
}
// The same ids that SetUp passes to Side(), so the actor's character and its first member agree.
int Chara(int a) { return a == 0 ? 4 : 9; }
// The entries are matched by position, and many share a signature, so two swapped ones would still
// compile. This table describes a running duel of two actors without tag or split; its last entry,
// the local actor, is null.
constexpr PortPanelsSource kSource = {Yes,  No,       Two,  Zero,    Same, No,    Same,   None,
                                      Same, SameSide, None, Fighter, Yes,  Chara, nullptr};

// A global because the swap hook is a plain function pointer and can carry no state of its own.
int gSwap;
int Swap() { return gSwap; }

// Two present members with ids chara and chara + 1, both at 100 of 100 health, the first one
// active. The -1 values mean no live character override and no switch under way.
FpFighterView Side(int chara) {
    FpFighterView v{};
    v.count = 2;
    v.active = 0;
    v.m[0] = {1, chara, 0, 100, 100};
    v.m[1] = {1, chara + 1, 0, 100, 100};
    v.liveChara = -1;
    v.switchTarget = -1;
    return v;
}

class FightPanelDraw : public overlay_test::OverlayTest {
protected:
    // Owned by the fixture. It is built on ImGui's shared draw data, so it is created after the
    // base SetUp and deleted before the base TearDown.
    ImDrawList *dl = nullptr;
    void SetUp() override {
        OverlayTest::SetUp();
        gDuel.f[0] = Side(4);
        gDuel.f[1] = Side(9);
        gSwap = 0;
        PortPanels_SetSourceForTest(&kSource);
        PortPanels_ResetForTest();
        PortPanels_DrawResetForTest();
        PortPanels_ArtResetForTest();
        PortPanels_FacesParse("", 0);
        PortPanels_SetHudSwapForTest(Swap);
        dl = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
    }
    void TearDown() override {
        IM_DELETE(dl);
        PortPanels_SetHudSwapForTest(nullptr);
        PortPanels_ArtResetForTest();
        PortPanels_DrawResetForTest();
        PortPanels_ResetForTest();
        PortPanels_SetSourceForTest(nullptr);
        OverlayTest::TearDown();
    }
    // The tick right after the flag publishes the change, so the next Frame() already draws from
    // it.
    void Battle(bool on) {
        PortPanels_SetBattleActive(on);
        PortPanels_GameTick();
    }
    // One frame at `ms` of the clock: 1280 x 720 with a 4:3 picture (margins of 160).
    bool Frame(u64 ms, float bar = 160, float trim = 6) {
        // The time is absolute, so fades are measured as differences between the values passed to
        // successive calls.
        gW.now = ms;
        // The reset empties the vertices, so the buffer holds the last frame only. It also empties
        // the clip stack, which is why a full-screen rectangle is pushed again before drawing.
        dl->_ResetForNewFrame();
        dl->PushClipRectFullScreen();
        return FightPanels_Draw(dl, 160, 1120, 0, 720, bar, trim);
    }
};

struct FadeStep {
    const char *name;
    int ms;        // from the battle's first drawn frame
    // Linear over 350 ms: 175 ms gives 0.5.
    float alpha;   // the panels' fade
    // A cubic ease-out over 550 ms that starts 50 ms late: at 350 ms u = 0.3 / 0.55 = 0.545, and 1
    // - (1 - u)^3 = 0.906.
    float enter;   // the figures' slide (ease)
};
class FightPanelFade : public FightPanelDraw, public testing::WithParamInterface<FadeStep> {};
TEST_P(FightPanelFade, FadesInAndSlidesTheFiguresIn) {
    Battle(true);
    // This frame starts the fade's clock. Without it the next frame would be the first one and
    // would show alpha 0 at any offset.
    ASSERT_TRUE(Frame(10000));
    const FadeStep &s = GetParam();
    ASSERT_TRUE(Frame(10000 + static_cast<u64>(s.ms)));
    for (int place = 0; place < 2; place++) {
        const PanelDrawn &d = PortPanels_DrawnForTest(place);
        ASSERT_TRUE(d.drawn);
        EXPECT_NEAR(d.alpha, s.alpha, 1e-3f) << place;
        EXPECT_NEAR(d.enter, s.enter, 1e-3f) << place;
    }
}
INSTANTIATE_TEST_SUITE_P(Times, FightPanelFade,
                         testing::Values(FadeStep{"Start", 0, 0, 0}, FadeStep{"BeforeTheSlideDelay", 50, 50 / 350.f, 0},
                                         FadeStep{"HalfFaded", 175, 0.5f, 0.5386f},  // u = 0.125 / 0.55
                                         FadeStep{"FadedIn", 350, 1, 0.9061f}, FadeStep{"SlidIn", 600, 1, 1},
                                         FadeStep{"Later", 5000, 1, 1}),
                         [](const testing::TestParamInfo<FadeStep> &i) { return std::string(i.param.name); });

TEST_F(FightPanelDraw, FadesOutOverTheLastSnapshotAndIsGone045SecondsAfterTheBattle) {
    EXPECT_FALSE(Frame(1000));  // never a battle
    Battle(true);
    ASSERT_TRUE(Frame(2000));
    ASSERT_TRUE(Frame(3000));
    Battle(false);
    // The fade out counts from this first frame after the end, not from the end itself: alpha is
    // still 1 here, and 225 of 450 ms later it is 0.5.
    ASSERT_TRUE(Frame(4000));
    EXPECT_FLOAT_EQ(PortPanels_DrawnForTest(0).alpha, 1);
    ASSERT_TRUE(Frame(4225));
    EXPECT_NEAR(PortPanels_DrawnForTest(1).alpha, 0.5f, 1e-3f);
    EXPECT_EQ(PortPanels_DrawnForTest(1).side, 1);  // the last snapshot still shown
    EXPECT_TRUE(Frame(4449));
    EXPECT_FALSE(Frame(4450));
    EXPECT_FALSE(PortPanels_DrawnForTest(0).drawn);
    // The next battle fades in again from its own first frame.
    Battle(true);
    ASSERT_TRUE(Frame(9000));
    EXPECT_FLOAT_EQ(PortPanels_DrawnForTest(0).alpha, 0);
}

TEST_F(FightPanelDraw, TheSwappedHudPutsSide1OnTheLeft) {
    Battle(true);
    for (int swap : {0, 1}) {
        // No tick follows the change, so the swap has to be read at draw time.
        gSwap = swap;
        ASSERT_TRUE(Frame(1000));
        EXPECT_EQ(PortPanels_DrawnForTest(0).side, swap);
        EXPECT_EQ(PortPanels_DrawnForTest(1).side, 1 - swap);
    }
}

// A knockout needs health at or below zero and a maximum above zero; 0 of 0 is a fighter without
// health data, not a fallen one.
struct KoCase {
    int hp, hpMax;
    bool ko;
};
class FightPanelKo : public FightPanelDraw, public testing::WithParamInterface<KoCase> {};
TEST_P(FightPanelKo, KnockedOutOnlyWithAMaximum) {
    // Only side 1 is changed, so place 0 also shows that the tint stays on its own side.
    gDuel.f[1].m[0].hp = GetParam().hp;
    gDuel.f[1].m[0].hpMax = GetParam().hpMax;
    Battle(true);
    ASSERT_TRUE(Frame(1000));
    EXPECT_EQ(PortPanels_DrawnForTest(1).ko, GetParam().ko);
    EXPECT_FALSE(PortPanels_DrawnForTest(0).ko);
}
INSTANTIATE_TEST_SUITE_P(Health, FightPanelKo,
                         testing::Values(KoCase{0, 100, true}, KoCase{-5, 100, true}, KoCase{1, 100, false},
                                         KoCase{0, 0, false}));

TEST_F(FightPanelDraw, ASwitchRestartsThatSidesFlashOnly) {
    Battle(true);
    ASSERT_TRUE(Frame(1000));
    // Two seconds on, the opening flash has run out and swap rests at 1.
    ASSERT_TRUE(Frame(3000));
    EXPECT_FLOAT_EQ(PortPanels_DrawnForTest(0).swap, 1);
    gDuel.f[0].active = 1;
    PortPanels_GameTick();
    // The flash restarts at the first frame that sees the new active member, so 3100 is its zero
    // point.
    ASSERT_TRUE(Frame(3100));
    EXPECT_NEAR(PortPanels_DrawnForTest(0).swap, 0, 1e-6f);
    EXPECT_FLOAT_EQ(PortPanels_DrawnForTest(1).swap, 1);
    ASSERT_TRUE(Frame(3275));  // half of the 0.35 s ease: 1 - 0.5^3
    EXPECT_NEAR(PortPanels_DrawnForTest(0).swap, 0.875f, 1e-3f);
}

TEST_F(FightPanelDraw, AMarginNarrowerThanTheTrimAndEightDrawsNothing) {
    Battle(true);
    // The limit is inclusive: with a trim of 6 a margin of 14 draws and 13.9 does not.
    EXPECT_FALSE(Frame(1000, 13.9f, 6));
    EXPECT_FALSE(PortPanels_DrawnForTest(0).drawn);
    EXPECT_TRUE(Frame(1000, 14, 6));
}

TEST_F(FightPanelDraw, APortraitIsDrawnInItsThemeAndGreyWhenKnockedOut) {
    const std::string dir = Test_TempDir("panels-draw");
    setenv("QOR_DATA", dir.c_str(), 1);
    Port_EnvResetForTest();  // switches are read once; an earlier test read the data folder unset
    Port_FileResetForTest();
    Test_WriteFile(dir + "/phnvus1/01823.bin", portraitfile::RedFigure());
    gDuel.f[0].m[0].hp = 0;
    Battle(true);
    ASSERT_TRUE(Frame(1000));
    // By now the fade is complete, so the background has the alpha of 255 that the theme count
    // below asks for.
    ASSERT_TRUE(Frame(3000));
    // Unset again and the cached values dropped, so later tests do not look in this folder.
    unsetenv("QOR_DATA");
    Port_EnvResetForTest();
    Port_FileResetForTest();
    EXPECT_TRUE(PortPanels_DrawnForTest(0).art);
    EXPECT_FALSE(PortPanels_DrawnForTest(1).art);  // fighter 9 has no file here
    int themed = 0, grey = 0, colour = 0;
    for (const ImDrawVert &v : dl->VtxBuffer) {
        // The background's top: the red theme at 0.58.
        themed += v.col == IM_COL32(116, 23, 23, 255);
        // The vertex's own alpha is put into the expected colour, so only red, green and blue are
        // compared, at any alpha above zero.
        grey += v.col == IM_COL32(150, 150, 160, (v.col >> IM_COL32_A_SHIFT) & 0xFF) && (v.col >> IM_COL32_A_SHIFT) > 0;
        // White vertices that sample strictly inside the texture's top third would mean the
        // coloured figure was drawn.
        colour += (v.col & ~IM_COL32_A_MASK) == IM_COL32(255, 255, 255, 0) && v.uv.y > 0 && v.uv.y < 1 / 3.f;
    }
    EXPECT_GT(themed, 0);
    EXPECT_GT(grey, 0);
    EXPECT_EQ(colour, 0);  // the knocked-out figure uses the grey band only
}

}  // namespace
