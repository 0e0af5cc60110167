// The battle sequence with its real dispatcher, clocks and judgement; the fighters, the tag layer,
// the pause poll and the result menu answer from the fakes below.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "battle/hud/hud_parts.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/menutext/menu_translation.h"
#include "port/netplay/net_play.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/replay_video.h"
#include "port/overlay/watch_camera.h"
#include "support/test_support.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {
// The answers given by the fakes and the calls they count. The hooks are plain function pointers
// without captures, so this has to be a global; SetUp replaces it before each test.
struct Fakes {
    int teamDead[2], flag7[2];
    int hp[10];
    int tag, freeForAll;
    // SetUp sets this to -2, which keeps "never recorded" apart from the -1 recorded for a draw.
    int winningActor;
    int pausePoll;         // BtlPause_CheckOpen answers this
    int menuQuitsAfter;    // the result menu sets "quit" on this call (0: never)
    int menuCalls;
    int rematch;  // the result menu's choice asks for a rematch
    int viewer;   // the shared-replay viewer is showing
    int camera, videoOn, videoStarts, videoStops, videoAvailable;
    const char *translation;  // the catalogue's text of the viewer's controls, or null
    int hudHiddenCalls;       // PortHud_Hidden answers 1 on its first call only when set
    int tagNet;               // a networked tag battle
    int silentInMenu;         // the sound silence switch while the pause menu ran (-1 never ran)
};
Fakes gF;
std::vector<std::string> gNotes;

// The fighters answer through the character API's test hooks (the library links whole).
const bool kHooked = [] {
    BtlCharApiHooks h{};
    // A side or actor outside the arrays answers 0 instead of reading past them.
    h.ctrlIsTeamDead = [](int side) { return side == 0 || side == 1 ? gF.teamDead[side] : 0; };
    h.ctrlTestFlag7 = [](int side) { return side == 0 || side == 1 ? gF.flag7[side] : 0; };
    h.getHp = [](int a) { return a >= 0 && a < 10 ? gF.hp[a] : 0; };
    h.ctrlIsPoseReached = [](int) { return 1; };  // poses are reached at once
    BtlCharApi_SetHooksForTest(&h);
    return true;
}();
}  // namespace
namespace {
int FakeTagActive() { return gF.tag; }
int FakeTagFreeForAll() { return gF.freeForAll; }
int FakeTagNetwork() { return gF.tagNet; }
void FakeTagWinner(int actor) { gF.winningActor = actor; }
const TagBattleTestHooks kTagHooks = [] {
    TagBattleTestHooks h{};
    h.active = FakeTagActive;
    h.freeForAll = FakeTagFreeForAll;
    h.network = FakeTagNetwork;
    h.setWinningActor = FakeTagWinner;
    return h;
}();
// The hooks are installed while the program's globals are set up, before a test runs. The table
// stands above this line, so it is already filled by then.
[[maybe_unused]] const int sTagHooksInstalled = (TagBattle_SetHooksForTest(&kTagHooks), 0);
}  // namespace
namespace {
// The viewer, the replay video and the HUD switch answer through their test seams.
int FakeViewerActive() { return gF.viewer; }
void FakeViewerToggle() { gF.camera++; }
int FakeVideoAvailable() { return gF.videoAvailable; }
int FakeVideoActive() { return gF.videoOn; }
// Starting and stopping also change what FakeVideoActive answers, so the sequence sees the effect
// of its own call on the next check.
int FakeVideoStart() {
    gF.videoStarts++;
    return gF.videoOn = 1;
}
void FakeVideoStop() {
    gF.videoStops++;
    gF.videoOn = 0;
}
// A start value of 0 stays 0 and always answers 0. With 1 the first call raises it to 2 and
// answers 1; later calls see 3 and more and answer 0.
int FakeHudHidden() { return gF.hudHiddenCalls && ++gF.hudHiddenCalls == 2 ? 1 : 0; }
const PortSpectatorHooks kViewerHooks = [] {
    PortSpectatorHooks h{};
    h.viewerActive = FakeViewerActive;
    h.viewerToggleCamera = FakeViewerToggle;
    return h;
}();
const PortReplayVideoHooks kVideoHooks = {FakeVideoAvailable, FakeVideoActive, FakeVideoStart, FakeVideoStop,
                                          nullptr, nullptr};
[[maybe_unused]] const int sSeamsInstalled = (PortSpectator_SetHooksForTest(&kViewerHooks),
                                              PortReplayVideo_SetHooksForTest(&kVideoHooks),
                                              PortHud_SetSourceForTest(FakeHudHidden), 0);
}  // namespace
// The catalogue's online-menu lines, as the translation layer's seam asks them.
const char *FakeLine(const char *) { return gF.translation; }
// The prefix keeps notices apart from the pending notes recorded in the same list.
void FakeNotice(const char *text) { gNotes.emplace_back(std::string("notice ") + text); }

namespace {
// The pause poll and the menus answer through the pause menu's test hooks (the library links whole).
int FakeMenuUpdate(int, int result) {
    // Result 0 is the pause menu and anything else the result menu. The silence switch has to be
    // copied here because it is back at 0 once the update returns.
    if (!result) gF.silentInMenu = gPortSeSilent;
    // The counter is raised before the comparison, so a value of 3 quits on the third call and 0
    // is never met.
    if (result && ++gF.menuCalls == gF.menuQuitsAfter) {
        BattleResult_Set(8, 0);
        // The rematch bit is added after BattleResult_Set, which is given a reason of 0.
        if (gF.rematch) gBattleWork.result.reason |= 0x8000;
    }
    return 1;
}
const PauseMenuTestHooks kPauseHooks{[] { return gF.pausePoll; }, [] { return 0; }, FakeMenuUpdate};
}  // namespace

namespace {

class SeqTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        BattleWork_ResetForTest();
        gF = Fakes{};
        NetPlay_ResetForTest();
        // This must come after the whole record has been replaced above, which would set it to 0.
        gF.winningActor = -2;
        gNotes.clear();
        HudNotice_Term();
        Pending_SetRecorderForTest([](const char *c) { gNotes.emplace_back(c); });
        Port_UiSetNoticeSinkForTest(FakeNotice);
        PauseMenu_SetHooksForTest(&kPauseHooks);
        MenuTranslation_LineForTest(FakeLine);
        // Limit index i means i times ten seconds: index 1 is ten seconds and index 0 is no limit.
        // Valid indices are 0 to 7.
        for (int i = 0; i < 8; i++) Battle_TimeLimitTable()[i] = static_cast<s16>(i * 10);
    }
    // Takes back what SetUp installed. The fighter, tag, viewer, video and HUD hooks belong to the
    // whole program and stay.
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        Port_UiSetNoticeSinkForTest(nullptr);
        MenuTranslation_LineForTest(nullptr);
        PauseMenu_SetHooksForTest(nullptr);
        BtlSeq_Term();
        BattleWork_ResetForTest();
    }
    static void Mode(int mode, int timeLimit = 0) {
        gBattleWork.setup.rule.mode = mode;
        gBattleWork.setup.rule.timeLimit = timeLimit;
    }
    // One battle frame; the states entered are appended to `seen`.
    static int Frame(std::vector<int> &seen) {
        BtlSeq_PreUpdate();
        const int end = BtlSeq_Update();
        // A state is added only when it differs from the last one seen, so one that lasts many
        // frames appears once.
        if (seen.empty() || seen.back() != BtlSeq_GetState()) seen.push_back(BtlSeq_GetState());
        return end;
    }
    static bool Noted(const std::string &call) {
        for (const auto &n : gNotes)
            if (n == call) return true;
        return false;
    }
};

// The mode's table decides where a battle starts and what it passes through before the fight.
struct StartCase {
    int mode, first;
    std::vector<int> toFight;
};
class SeqStartTest : public SeqTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SeqStartTest, StartsAtTheModesFirstStateAndReachesTheFight) {
    const StartCase &c = GetParam();
    Mode(c.mode);
    BtlSeq_Init();
    ASSERT_EQ(BtlSeq_GetState(), c.first);
    // BtlSeq_Init has already entered the first state, so it is put in by hand; Frame then adds
    // only the changes after it.
    std::vector<int> seen{c.first};
    // The bound turns a sequence that gets stuck into a failed comparison below instead of an
    // endless loop.
    for (int f = 0; f < 2000 && BtlSeq_GetState() != 3; f++) {
        if (c.mode == 1 && f == 5) BtlSeq_CallExtra();  // the story script skips the opening
        Frame(seen);
    }
    EXPECT_EQ(seen, c.toFight);
    EXPECT_TRUE(BtlSeq_IsFighting());
    // By the time the fight runs both flags are down: the input lock is gone, and the mark set at
    // the opening's release has been used up.
    EXPECT_EQ(gBattleWork.flags & (kBwInputLocked | kBwFightBegun), 0u);
}
INSTANTIATE_TEST_SUITE_P(Modes, SeqStartTest,
                         ::testing::Values(StartCase{0, 0, {0, 1, 2, 3}}, StartCase{1, 1, {1, 2, 3}},
                                           StartCase{3, 0, {0, 1, 2, 3}}, StartCase{5, 2, {2, 3}},
                                           StartCase{6, 2, {2, 3}}, StartCase{7, 2, {2, 3}},
                                           StartCase{8, 0, {0, 1, 2, 3}}));

TEST_F(SeqTest, ReadyWaits24ThenSixtyFramesAndOpensTheFightAfterTheFirst) {
    Mode(5);
    BtlSeq_Init();
    ASSERT_EQ(BtlSeq_GetState(), 2);
    EXPECT_TRUE(gBattleWork.flags & kBwInputLocked);
    std::vector<int> seen;
    int frame = 0;
    // Twenty-three updates, one short of the wait: no notice has been shown and input is still
    // locked.
    for (; frame < 23; frame++) Frame(seen);
    EXPECT_EQ(HudNotice_LastShown(), -1);
    EXPECT_EQ(gBattleWork.flags & (kBwInputLocked | kBwFightBegun), kBwInputLocked);
    // The 24th update shows notice 0, releases the input and sets the fight-begun flag, all while
    // the state is still 2.
    Frame(seen), frame++;
    EXPECT_EQ(HudNotice_LastShown(), 0);
    EXPECT_EQ(gBattleWork.flags & (kBwInputLocked | kBwFightBegun), kBwFightBegun);
    // Runs up to update 83, the last one in state 2. Update 84, which is 24 + 60, enters the fight
    // and shows notice 1.
    for (; frame < 24 + 59; frame++) Frame(seen);
    EXPECT_EQ(BtlSeq_GetState(), 2);
    Frame(seen);
    EXPECT_EQ(BtlSeq_GetState(), 3);
    EXPECT_EQ(HudNotice_LastShown(), 1);
}

// How the fight ends decides the states after it and what the last update reports.
struct EndCase {
    const char *name;
    int mode;
    int ko;         // side 1's team falls
    int quit;       // the fight is quit from the pause menu (mode 7 sets the quit result)
    int rematch;    // the result menu asks for a rematch
    std::vector<int> states;
    // 1 when the battle is over for good, 0 when a rematch follows.
    int last;       // the update that reached 99
    u64 restart;
};
class SeqEndTest : public SeqTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(SeqEndTest, LeavesTheFightThroughTheModesStates) {
    const EndCase &c = GetParam();
    Mode(c.mode);
    BtlSeq_Init();
    std::vector<int> seen;
    for (int f = 0; f < 3000 && !BtlSeq_IsFighting(); f++) Frame(seen);
    ASSERT_TRUE(BtlSeq_IsFighting());
    // The opening states are dropped so that the list covers only the way out of the fight.
    seen = {3};
    // The result menu stays open for three of its updates before it quits, so state 6 has to last
    // until the menu is done.
    gF.menuQuitsAfter = 3;
    // Neither a knock-out nor a pause is set yet, so these five frames show that the fight does
    // not end by itself.
    for (int f = 0; f < 5; f++) Frame(seen);  // the fight runs
    ASSERT_EQ(BtlSeq_GetState(), 3);
    gF.teamDead[1] = c.ko;
    gF.pausePoll = c.quit;
    gF.rematch = c.rematch;
    int end = 0;
    // Each update overwrites the value, so what remains is the answer of the update that reached
    // 99.
    for (int f = 0; f < 3000 && BtlSeq_GetState() != 99; f++) end = Frame(seen);
    EXPECT_EQ(seen, c.states);
    EXPECT_EQ(end, c.last);
    EXPECT_EQ(gBattleWork.flags & kBwRestart, c.restart);
}
// After a knock-out mode 0 passes through 4 and 5, while mode 5 leaves out 5. Quitting goes
// straight from 3 to 6. A rematch takes the same states as a knock-out and differs only in the
// last answer and the restart flag.
INSTANTIATE_TEST_SUITE_P(
    Ends, SeqEndTest,
    ::testing::Values(EndCase{"KnockOut", 0, 1, 0, 0, {3, 4, 5, 6, 99}, 1, 0},
                      EndCase{"KnockOutWithoutWinTalkRow", 5, 1, 0, 0, {3, 4, 6, 99}, 1, 0},
                      EndCase{"QuitSkipsFinishAndWinTalk", 7, 0, 1, 0, {3, 6, 99}, 1, 0},
                      EndCase{"RematchRestarts", 0, 1, 0, 1, {3, 4, 5, 6, 99}, 0, kBwRestart}),
    [](const auto &i) { return std::string(i.param.name); });

// Judgement under test time limits (index 1: ten seconds).
struct JudgeCase {
    const char *name;
    int mode, tag, freeForAll, actors;
    int hp[4];
    f32 health[2];
    // A winner of 0 in the table stands for "whatever the coin gives", 4 is a draw, and a reason
    // of 2 is time up.
    int winner, reason, actor;  // actor: the winning actor recorded (-2: none recorded)
};
class SeqJudgeTest : public SeqTest, public ::testing::WithParamInterface<JudgeCase> {};

TEST_P(SeqJudgeTest, TimeUpJudgesByHealth) {
    const JudgeCase &c = GetParam();
    Mode(c.mode, 1);
    TagBattle_SetCountForSetup(c.actors);
    gF.tag = c.tag, gF.freeForAll = c.freeForAll;
    for (int a = 0; a < 4; a++) gF.hp[a] = c.hp[a];
    BtlSeq_Init();
    gBattleWork.result.health[0] = c.health[0];
    gBattleWork.result.health[1] = c.health[1];
    Port_Srand(77);
    // The first number after seeding is drawn in advance and the seed is set again, so the
    // judgement draws that same number. An odd one gives side 1, an even one side 2.
    const int coin = 2 - static_cast<int>(Port_Rand() & 1);
    Port_Srand(77);
    // The check is called directly, without the rest of a frame. It answers false 299 times and
    // ends the battle on call 300, at 30 ticks a second for ten seconds.
    int frames = 0;
    while (frames < 400 && !BtlSeq_CheckBattleEnd()) frames++;
    ASSERT_EQ(frames, 299) << "ten seconds are 300 ticks";
    EXPECT_EQ(BtlSeq_GetTimeLeft(), 0);
    EXPECT_EQ(gBattleWork.result.winner, c.winner ? c.winner : coin);
    EXPECT_EQ(gBattleWork.result.reason, c.reason);
    EXPECT_EQ(gF.winningActor, c.actor);
}
// The values are given as the bits of single-precision floats: 50.0 and 40.0.
constexpr f32 k50 = F32(0x42480000), k40 = F32(0x42200000);
// In a free-for-all the single best actor decides: actor 3 with 60. In teams the even and odd
// actors belong together: 50 + 10 = 60 against 20 + 60 = 80, so winner 2. With actors 0 and 1
// against 2 and 3 it would be 70 all, a draw in mode 0. Team results record no winning actor.
INSTANTIATE_TEST_SUITE_P(
    Limits, SeqJudgeTest,
    ::testing::Values(JudgeCase{"EqualDrawsInModeZero", 0, 0, 0, 2, {}, {k50, k50}, 4, 2, -2},
                      JudgeCase{"EqualGoesToSideOneInModeEight", 8, 0, 0, 2, {}, {k50, k50}, 2, 2, -2},
                      JudgeCase{"EqualIsACoinTossElsewhere", 3, 0, 0, 2, {}, {k50, k50}, 0, 2, -2},
                      JudgeCase{"HigherHealthWins", 3, 0, 0, 2, {}, {k50, k40}, 1, 2, -2},
                      JudgeCase{"FreeForAllTieIsADraw", 0, 1, 1, 4, {50, 50, 10, 0}, {}, 4, 2, -1},
                      JudgeCase{"FreeForAllBestWins", 0, 1, 1, 4, {50, 20, 10, 60}, {}, 2, 2, 3},
                      JudgeCase{"TeamsSumTheirHealth", 0, 1, 0, 4, {50, 20, 10, 60}, {}, 2, 2, -2}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(SeqTest, StoryBattlesEndOnlyThroughAScriptedResult) {
    Mode(1, 1);
    BtlSeq_Init();
    gF.teamDead[1] = 1;
    // Side 1's team is down from the start, and 400 checks also go past the 300 ticks of the
    // limit. In mode 1 neither ends the battle.
    for (int f = 0; f < 400; f++) ASSERT_FALSE(BtlSeq_CheckBattleEnd());
    BattleResult_Set(2, 1);
    EXPECT_TRUE(BtlSeq_CheckBattleEnd());
}

// With no limit (or a limit index outside the table) the clocks run and nothing times out.
class SeqNoLimitTest : public SeqTest, public ::testing::WithParamInterface<int> {};
TEST_P(SeqNoLimitTest, ClocksRunWithoutTimeUp) {
    Mode(0, GetParam());
    BtlSeq_Init();
    for (int f = 0; f < 900; f++) ASSERT_FALSE(BtlSeq_CheckBattleEnd());
    // -1 means that there is no limit, unlike the 0 of a clock that has run out.
    EXPECT_EQ(BtlSeq_GetTimeLeft(), -1);
    EXPECT_EQ(BtlSeq_GetClock()->ticks, 900u);
    // 900 ticks at 30 a second.
    EXPECT_EQ(BtlSeq_GetClock()->seconds, 30);
    EXPECT_EQ(BtlSeq_GetSubClock()->ticks, 900u);
}
INSTANTIATE_TEST_SUITE_P(Limits, SeqNoLimitTest, ::testing::Values(0, 8, 9, -1));

TEST_F(SeqTest, PauseStopsTheClocksAndTheJudgement) {
    Mode(0, 1);
    BtlSeq_Init();
    // The team is down before the first check, so only the flag under test keeps the battle from
    // ending.
    gF.teamDead[1] = 1;
    for (u64 flag : {kBwPaused, kBwStageLoad}) {
        gBattleWork.flags |= flag;
        EXPECT_FALSE(BtlSeq_CheckBattleEnd());
        EXPECT_EQ(BtlSeq_GetClock()->ticks, 0u);
        // The flag is taken back so that the second one is tested alone and the last check runs
        // without either.
        gBattleWork.flags &= ~flag;
    }
    EXPECT_TRUE(BtlSeq_CheckBattleEnd());
    EXPECT_EQ(gBattleWork.result.winner, 1);
    // Reason 1 is a fallen team, as opposed to 2 for time up.
    EXPECT_EQ(gBattleWork.result.reason, 1);
}

TEST(BtlClockTest, CountsTenthsPerThreeFramesAndStopsAtItsLast) {
    BtlClock c{};
    for (int i = 0; i < 3; i++) BtlClock_Tick(&c);
    // Three ticks make exactly 100 ms. Thirty make a full second, at which the milliseconds are
    // back at 0 with no remainder.
    EXPECT_EQ(c.ms, 100);
    for (int i = 0; i < 27; i++) BtlClock_Tick(&c);
    EXPECT_EQ(c.seconds, 1);
    EXPECT_EQ(c.ms, 0);
    c = BtlClock{};
    // One more tick would carry into a tenth hour. The clock stays at 9:59:59.999 instead, however
    // many ticks follow.
    c.hours = 9, c.minutes = 59, c.seconds = 59, c.ms = 980;
    for (int i = 0; i < 10; i++) BtlClock_Tick(&c);
    EXPECT_EQ(c.hours, 9);
    EXPECT_EQ(c.minutes, 59);
    EXPECT_EQ(c.seconds, 59);
    EXPECT_EQ(c.ms, 999);
}

}  // namespace

namespace {
// The shared-replay viewer: each press of the first pad and what it does in the fight.
struct ViewerCase {
    const char *name;
    u32 pressed;
    // Whether a video is already being recorded when the button is pressed.
    int videoOn;
    int state, paused, camera, videoStarts, videoStops, winner;
};
class SeqViewerTest : public SeqTest, public ::testing::WithParamInterface<ViewerCase> {};

TEST_P(SeqViewerTest, ThePadDrivesTheViewer) {
    const ViewerCase &c = GetParam();
    Mode(5);
    gF.viewer = 1;
    gF.videoOn = c.videoOn;
    BtlSeq_Init();
    std::vector<int> seen;
    for (int f = 0; f < 200 && !BtlSeq_IsFighting(); f++) Frame(seen);
    ASSERT_TRUE(BtlSeq_IsFighting());
    gPad[0].gamePressed = c.pressed;
    Frame(seen);
    // The pad record is global and outlives the test, so the press is taken back.
    gPad[0].gamePressed = 0;
    EXPECT_EQ(BtlSeq_GetState(), c.state);
    EXPECT_EQ((gBattleWork.flags & kBwPaused) != 0, c.paused != 0);
    EXPECT_EQ(gF.camera, c.camera);
    EXPECT_EQ(gF.videoStarts, c.videoStarts);
    EXPECT_EQ(gF.videoStops, c.videoStops);
    EXPECT_EQ(gBattleWork.result.winner, c.winner);
}
// The last case presses Triangle and Start together: Triangle wins, so the battle is not paused.
// It also stops the running video and goes to state 6 with result 8, the same result as a quit.
INSTANTIATE_TEST_SUITE_P(
    Presses, SeqViewerTest,
    ::testing::Values(ViewerCase{"Nothing", 0, 0, 3, 0, 0, 0, 0, 0},
                      ViewerCase{"SelectFreesTheCamera", kGameSelect, 0, 3, 0, 1, 0, 0, 0},
                      ViewerCase{"R2StartsTheVideo", kGameR2, 0, 3, 0, 0, 1, 0, 0},
                      ViewerCase{"R2StopsARunningVideo", kGameR2, 1, 3, 0, 0, 0, 1, 0},
                      ViewerCase{"StartPauses", kGameStart, 0, 3, 1, 0, 0, 0, 0},
                      ViewerCase{"TriangleLeavesAsQuit", kGameTriangle | kGameStart, 1, 6, 0, 0, 0, 1, 8}),
    [](const auto &i) { return std::string(i.param.name); });

TEST_F(SeqTest, TheViewerNoticeComesFromTheCatalogueWhenItHasOne) {
    struct Case {
        int video;
        const char *translation;
        std::string notice;
    };
    // The recording hint appears only when video is available. A text from the catalogue replaces
    // the whole English line.
    const Case cases[] = {
        {0, nullptr, "notice Start: pause | Select: free camera | Triangle: back"},
        {1, nullptr, "notice Start: pause | Select: free camera | R2/RT: record MP4 | Triangle: back"},
        {0, "Start: pausa | Select: libre", "notice Start: pausa | Select: libre"},
    };
    for (const Case &c : cases) {
        // Without this the notice of an earlier case could satisfy the check.
        gNotes.clear();
        gF.viewer = 1, gF.videoAvailable = c.video, gF.translation = c.translation;
        Mode(5);
        BtlSeq_Init();
        std::vector<int> seen;
        for (int f = 0; f < 200 && !BtlSeq_IsFighting(); f++) Frame(seen);
        EXPECT_TRUE(Noted(c.notice)) << c.notice;
        BtlSeq_Term();
    }
}

TEST_F(SeqTest, TheViewerFixtureChecksThatAPauseHoldsTheClock) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_QUELM_TUBE_CONTROL_TEST", "1", 1);
    // The switches are set in the middle of the test, so the environment layer is reset to read
    // them afresh.
    Port_EnvResetForTest();
    Mode(5);
    gF.viewer = 1;
    BtlSeq_Init();
    std::vector<int> seen;
    testing::internal::CaptureStderr();
    // The test presses nothing. The sequence's own fixture writes the presses to the pad, and this
    // loop only clears them.
    for (int f = 0; f < 400 && BtlSeq_GetState() != 6; f++) {
        Frame(seen);
        if (BtlSeq_IsFighting()) gPad[0].gamePressed = 0;  // the press lasts one update
    }
    const std::string err = testing::internal::GetCapturedStderr();
    Test_ClearSwitches();
    // The pause does not show as a state of its own; it appears only in the printed lines. Leaving
    // then goes straight from 3 to 6.
    EXPECT_EQ(seen, (std::vector<int>{2, 3, 6}));
    EXPECT_EQ(err, "Quelm Tube test: pause held the clock\nQuelm Tube test: playback resumed\n");
    EXPECT_EQ(gF.camera, 1);
    EXPECT_EQ(gBattleWork.result.winner, 8);
    EXPECT_FALSE(gBattleWork.flags & kBwPaused);
}

TEST_F(SeqTest, TheHudFixtureEndsTheProcessWithItsVerdict) {
    struct Case {
        int hiddenOnFirstCheck;
        int status;
        const char *line;
    };
    // With 0 the HUD reports itself visible where the fixture expects it hidden, and the process
    // ends with status 6. With 1 the first check is answered as expected and it ends with 0.
    const Case cases[] = {
        {0, 6, "HUD fixture: hidden=0 expected=1 menu=0"},
        {1, 0, "HUD fixture: complete"},
    };
    // This style runs the test program anew for the child process, so the hooks installed at
    // start-up are set there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case &c : cases) {
        // The switches are set inside the statement, so they exist only in the child. Status 9 is
        // reached only if the fixture has not ended the process within 1000 frames, and it matches
        // neither case.
        EXPECT_EXIT(
            {
                setenv("KRV_RENDER_TEST", "1", 1);
                setenv("KRV_HUD_MENU_TEST", "1", 1);
                Port_EnvResetForTest();
                gF.hudHiddenCalls = c.hiddenOnFirstCheck;
                // The verdict lines go to standard output; the death test reads standard error.
                dup2(2, 1);
                Mode(5);
                BtlSeq_Init();
                std::vector<int> seen;
                for (int f = 0; f < 1000; f++) Frame(seen);
                std::exit(9);
            },
            testing::ExitedWithCode(c.status), c.line);
    }
}
}  // namespace

namespace {
TEST_F(SeqTest, OnlineOnlyThePlayerWhoOpenedThePauseMenuHearsIt) {
    struct Case {
        int me, silent;
    };
    for (const Case &c : {Case{0, 0}, Case{1, 1}}) {
        // -1 shows that the menu did not run, so a menu that fails to open cannot pass as "not
        // silent".
        gF.silentInMenu = -1;
        // The host plays side 0 and the joiner side 1. The menu is opened by pad 0, so only the
        // joiner's machine has to keep quiet.
        NetPlay_State().mode = c.me ? NetMode::Joiner : NetMode::Host;
        Mode(5);
        BtlSeq_Init();
        std::vector<int> seen;
        for (int f = 0; f < 200 && !BtlSeq_IsFighting(); f++) Frame(seen);
        // The poll asks for the menu in this one frame, in which the fake menu notes the silence
        // switch.
        gF.pausePoll = 1;
        Frame(seen);
        gF.pausePoll = 0;
        EXPECT_EQ(gF.silentInMenu, c.silent) << "menu pad 0, this machine's side " << c.me;
        // The silence covers the menu's update alone; left on, it would also mute the battle,
        // which goes on.
        EXPECT_EQ(gPortSeSilent, 0);
        EXPECT_FALSE(gBattleWork.flags & kBwPaused) << "online the battle keeps running";
        BtlSeq_Term();
        // The flags are cleared by hand because both cases share one SetUp.
        gBattleWork.flags = 0;
    }
}
}  // namespace

namespace {
TEST_F(SeqTest, TheTagPauseTracePrintsEachChangeOfThePauseMenu) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_TAG_PAUSE_TEST", "1", 1);
    Port_EnvResetForTest();
    // The trace is for networked tag battles, so the tag layer has to answer that it is one.
    gF.tagNet = 1;
    Mode(5);
    BtlSeq_Init();
    std::vector<int> seen;
    for (int f = 0; f < 200 && !BtlSeq_IsFighting(); f++) Frame(seen);
    // Capturing starts only once the fight is running, so output from the opening cannot disturb
    // the line count.
    testing::internal::CaptureStdout();
    Frame(seen);  // the first fight update prints the closed menu
    Frame(seen);  // nothing changed
    gF.pausePoll = 1;
    // The trace runs before the pause poll within an update, so this frame still sees the closed
    // menu and prints nothing.
    Frame(seen);  // the menu opens after the trace (online: the battle keeps running)
    gF.pausePoll = 0;
    gPad[0].gamePressed = kGameStart;
    Frame(seen);  // the open menu, with the press
    gPad[0].gamePressed = 0;
    // The press is gone here, yet no line is printed: letting go of a button does not count as a
    // change.
    Frame(seen);  // nothing changed
    gPad[0].gamePressed = 0;
    const std::string out = testing::internal::GetCapturedStdout();
    Test_ClearSwitches();
    // The pad count is whatever the pause module reports.
    const std::string clock0 = "tag native pause: clock=0 mode=5 menu=0 frozen=0 pressed=0 pads=" +
                               std::to_string(BtlPause_GetPadCount()) + " poll=1\n";
    // The first line is compared in full, from the first character of the output on.
    EXPECT_EQ(out.substr(0, clock0.size()), clock0) << out;
    size_t lines = 0;
    for (char ch : out) lines += ch == '\n';
    // Five updates give two lines: the closed menu, then the open one with the press.
    EXPECT_EQ(lines, 2u) << out;
    EXPECT_NE(out.find("menu=1 frozen=0 pressed=1000"), std::string::npos) << out;
}
}  // namespace
