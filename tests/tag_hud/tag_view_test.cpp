// Which actor the single view and the split-screen halves follow, on fake fighters: spectator
// cycling by offline mode, falling back to the player's own actor, and the split orbit's limits.
#include <gtest/gtest.h>

#include <cstdlib>

#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "battle/tag/tag_hud.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "tag_hud_fakes.h"

namespace {
class TagViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TagHudFakes_Reset(6);
        Room().active = 1;
        for (int a = 0; a < 6; a++) Fighters().hp[a] = Fighters().hpMax[a] = 1000;
    }
    void TearDown() override {
        TagHudFakes_Remove();
        Test_ClearSwitches();
        Port_EnvResetForTest();
    }
    static int View() { return TagBattle_ViewActor(); }
    // One spectator step with its printed lines (the cue and the view line under render tests).
    static std::string Step(int direction) {
        testing::internal::CaptureStderr();
        TagBattle_UpdateSpectator(direction);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(TagViewTest, SpectatorModeStepsOverLivingActorsOfBothTeamsWithACue) {
    Test_SetSwitches({"KRV_RENDER_TEST=1"});
    Port_EnvResetForTest();
    Room().offlineMode = 3;
    EXPECT_EQ(TagBattle_Spectating(), 1) << "from the start";
    Fighters().hp[1] = 0;
    std::string said = Step(1);
    EXPECT_EQ(View(), 2) << "actor 1 is down: the next living actor, whatever its team";
    EXPECT_NE(said.find("tag spectator: from=0 viewing=2 alive=1"), std::string::npos) << said;
    EXPECT_NE(said.find("tag radar cue: direction=1"), std::string::npos) << said;
    Step(1);
    EXPECT_EQ(View(), 3);
    Step(-1);
    EXPECT_EQ(View(), 2);
    // The watched actor falls: the view moves on by itself, with a cue.
    Fighters().hp[2] = 0;
    said = Step(0);
    EXPECT_EQ(View(), 3);
    EXPECT_NE(said.find("tag radar cue"), std::string::npos);
    said = Step(0);
    EXPECT_EQ(View(), 3) << "a living view stays";
    EXPECT_EQ(said, "");
}

TEST_F(TagViewTest, OnePlayerDownKeepsALivingTeammateElseReturnsToItself) {
    Room().offlineMode = 1;
    Step(1);
    EXPECT_EQ(View(), 0) << "alive: the player's own actor";
    Fighters().hp[0] = 0;
    EXPECT_EQ(TagBattle_Spectating(), 1);
    Step(1);
    EXPECT_EQ(View(), 2) << "the next living teammate";
    Step(0);
    EXPECT_EQ(View(), 2) << "kept while alive";
    Fighters().hp[2] = 0;
    Step(0);
    EXPECT_EQ(View(), 0) << "the viewed teammate fell: back to the own actor";
    Fighters().hp[2] = 1000;
    Step(1);
    Step(1);
    EXPECT_EQ(View(), 4);
    Step(1);
    EXPECT_EQ(View(), 0) << "the own fallen fighter is one of the stops";
}

TEST_F(TagViewTest, OutsideTagBattlesTheViewIsZeroWhateverTheTestView) {
    TagBattle_SetTestView(3);
    EXPECT_EQ(View(), 3);
    Room().active = 0;
    EXPECT_EQ(View(), 0);
    EXPECT_EQ(TagBattle_Spectating(), 0);
    EXPECT_EQ(TagBattle_SplitSpectating(0), 0);
}

TEST_F(TagViewTest, AViewOutOfRangeFallsBackToTheOwnActor) {
    for (int bad : {6, 9, 77, -5}) {
        TagBattle_SetTestView(bad);
        EXPECT_EQ(View(), 0) << bad;
    }
}

TEST_F(TagViewTest, SplitHalfCyclesLivingAlliesAndOrbitsItsOwnFallenFighter) {
    Room().offlineMode = 2;
    Fighters().hp[1] = 0;
    EXPECT_EQ(TagBattle_SplitSpectating(1), 1);
    EXPECT_EQ(TagBattle_SplitSpectating(0), 0);
    TagBattle_UpdateSplitSpectator(1, 1, kZero, kZero);
    EXPECT_EQ(TagBattle_SplitViewActor(1), 3) << "the next living ally of team 1";
    // Watching an ally the stick does not turn the orbit.
    TagBattle_UpdateSplitSpectator(1, 0, kOne, kOne);
    f32 yaw, pitch;
    EXPECT_EQ(TagBattle_SplitOrbit(1, &yaw, &pitch), 0);
    EXPECT_EQ(yaw.bits, kZero.bits);
    // Back to its own fighter (5, then 1).
    TagBattle_UpdateSplitSpectator(1, 1, kZero, kZero);
    TagBattle_UpdateSplitSpectator(1, 1, kZero, kZero);
    EXPECT_EQ(TagBattle_SplitViewActor(1), 1);
    for (int i = 0; i < 60; i++) TagBattle_UpdateSplitSpectator(1, 0, kOne, kOne);
    ASSERT_EQ(TagBattle_SplitOrbit(1, &yaw, &pitch), 1);
    // 60 x 0.055 = 3.3 passed pi once: yaw wrapped to the negative side.
    EXPECT_LT(Host(yaw), 0.0f);
    EXPECT_NEAR(Host(yaw), 3.3f - 2 * 3.14159265f, 0.001);
    EXPECT_EQ(pitch.bits, 0x3F266665u) << "pitch stops at 0.65";
    for (int i = 0; i < 60; i++) TagBattle_UpdateSplitSpectator(1, 0, kZero, kMinusOne);
    TagBattle_SplitOrbit(1, &yaw, &pitch);
    EXPECT_EQ(pitch.bits, 0xBF266665u) << "and at -0.65";
    // Alive again: its own actor, no orbit.
    Fighters().hp[1] = 1000;
    TagBattle_UpdateSplitSpectator(1, 1, kOne, kOne);
    EXPECT_EQ(TagView_Split(1)->actor, 1);
    EXPECT_EQ(TagView_Split(1)->yaw.bits, kZero.bits);
}

TEST_F(TagViewTest, AFallenViewedAllyReturnsTheHalfToItsOwnFighter) {
    Room().offlineMode = 2;
    Fighters().hp[0] = 0;
    TagBattle_UpdateSplitSpectator(0, 1, kZero, kZero);
    EXPECT_EQ(TagBattle_SplitViewActor(0), 2);
    Fighters().hp[2] = 0;
    EXPECT_EQ(TagBattle_SplitViewActor(0), 0);
    Room().freeForAll = 1;
    Fighters().hp[2] = 1000;
    EXPECT_EQ(TagBattle_SplitViewActor(0), 0) << "free-for-all halves only show their own fighter";
}
}  // namespace
