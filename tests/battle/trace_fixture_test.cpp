// The per-blank trace's fixtures over real fighter records: the camera segment test, when each
// fixture acts and what it prints, the gauges and blows it applies, and the statuses it ends with.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/body_exchange.h"
#include "btl_char_fixture.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "support/test_support.h"
#include "sys/gsc.h"

namespace {
// The field t is the fraction of the way from the first point to the second at which the plane is
// met, and it is compared only when a crossing is expected. From z = 3 to z = -1 the plane lies 3
// of 4 units along, so t is 0.75.
struct SegmentCase {
    const char *name;
    double from[3], to[3];
    int crosses;
    double t;
};

class SegmentCrossing : public ::testing::TestWithParam<SegmentCase> {};

// The triangle (0,0,0) (10,0,0) (0,10,0) in the z = 0 plane.
TEST_P(SegmentCrossing, CountsOnlySegmentsThroughTheTriangle) {
    const SegmentCase &c = GetParam();
    const double a[3] = {0, 0, 0}, b[3] = {10, 0, 0}, tri[3] = {0, 10, 0};
    double t = -1;
    EXPECT_EQ(PortTrace_SegmentCrossesTri(c.from, c.to, a, b, tri, &t), c.crosses);
    if (c.crosses) { EXPECT_DOUBLE_EQ(t, c.t); }
}

// The misses cover each way to fail. Stopping short would need t = 1.25 and starting beyond t =
// -0.25, both outside 0 to 1. The point (6, 6) lies past the hypotenuse, where x + y = 10. A
// zero-length segment has no direction and counts as a miss even though its point lies inside the
// triangle.
INSTANTIATE_TEST_SUITE_P(PortTrace, SegmentCrossing,
                         ::testing::Values(SegmentCase{"through_the_middle", {2, 2, -5}, {2, 2, 5}, 1, 0.5},
                                           SegmentCase{"either_direction", {2, 2, 3}, {2, 2, -1}, 1, 0.75},
                                           SegmentCase{"stops_short", {2, 2, -5}, {2, 2, -1}, 0, 0},
                                           SegmentCase{"starts_beyond", {2, 2, 1}, {2, 2, 5}, 0, 0},
                                           SegmentCase{"beside_the_hypotenuse", {6, 6, -5}, {6, 6, 5}, 0, 0},
                                           SegmentCase{"parallel_in_the_plane", {-1, 1, 0}, {11, 1, 0}, 0, 0},
                                           SegmentCase{"nearly_parallel", {-1, 1, 0}, {11, 1, 1e-12}, 0, 0},
                                           SegmentCase{"zero_length", {2, 2, 0}, {2, 2, 0}, 0, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// A duel of two fighters held in the fight state, in which a test switches fixtures on and feeds
// them blanks one at a time. The fixtures remember between blanks what they have already done, so
// both switches and trace state are cleared before and after each test.
class TraceFixtures : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        Test_ClearSwitches();
        PortTrace_ResetForTest();
        SetUpDuel();
        BtlChar_AllocAll(2);
        // The fixtures act in a running battle at sequence state 3; at state 2 they stay silent.
        gBattleWork.running = 1;
        Fake_Sequence().state = 3;
    }
    void TearDown() override {
        // The battle work is global, so the running mark is taken back for whatever test comes
        // next.
        gBattleWork.running = 0;
        PortTrace_ResetForTest();
        Test_ClearSwitches();
        BtlCharTest::TearDown();
    }
    // Calls add up: switches set earlier stay on until Test_ClearSwitches.
    static void Env(std::initializer_list<const char *> vars) { Test_SetSwitches(vars); }
    // What one blank's fixtures print on standard output and standard error.
    static std::string Blank(u32 blanks, u32 ticks) {
        // Blank number and fight clock are given separately, so a test can let one advance while
        // the other stands still.
        Fake_Sequence().clock.ticks = ticks;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        PortTrace_Fixtures(blanks);
        std::string out = testing::internal::GetCapturedStdout();
        // Standard output comes first, whatever order the two streams were written in.
        return out + testing::internal::GetCapturedStderr();
    }
};

// Which switches end the run, when, and with which status and line.
TEST_F(TraceFixtures, EndingFixturesActAtTheirTickUnderTheirSwitches) {
    struct Case {
        std::vector<const char *> env;
        u32 ticks;
        int status;  // -1: the blank returns, printing nothing
        const char *line;
    };
    // The switches are tried without KRV_RENDER_TEST at tick 900, late enough that only the absent
    // switch can explain the silence. Where a tick limit is tested, the tick just before it must
    // be silent too.
    const Case cases[] = {
        {{"KRV_TAG_STICK_AUDIT=1"}, 900, -1, ""},
        {{"KRV_TAG_STICK_AUDIT=1", "KRV_RENDER_TEST=1"}, 59, -1, ""},
        // The target audit needs ten actors: a duel fails it.
        {{"KRV_TAG_STICK_AUDIT=1", "KRV_RENDER_TEST=1"}, 60, 3, ""},
        {{"KRV_TEST_CAMERA_GEOMETRY=1"}, 900, -1, ""},
        {{"KRV_TEST_CAMERA_GEOMETRY=1", "KRV_RENDER_TEST=1"}, 149, -1, ""},
        {{"KRV_MISSION_TEST=3"}, 900, -1, ""},
        {{"KRV_WALL_SCENE_TEST=1"}, 900, -1, ""},
        {{"KRV_STORY_LOSS_TEST=1"}, 900, -1, ""},
        {{"KRV_TAUNT_AUDIT=1"}, 900, -1, ""},
        {{}, 900, -1, ""},
    };
    for (const Case &c : cases) {
        // Switches and remembered state from the previous case would otherwise carry over into
        // this one.
        Test_ClearSwitches();
        PortTrace_ResetForTest();
        for (const char *v : c.env) Env({v});
        const std::string what = std::string(c.env.empty() ? "none" : c.env[0]) + " ticks " + std::to_string(c.ticks);
        // A case that should return runs in this process and must print nothing at all.
        if (c.status < 0) {
            EXPECT_EQ(Blank(1, c.ticks), "") << what;
            continue;
        }
        Fake_Sequence().clock.ticks = c.ticks;
        // The block runs in a child process, because the fixture ends the process it runs in.
        // Death tests match only standard error, so dup2 sends standard output there too. Status
        // 99 means that the fixture returned instead of ending the run.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                PortTrace_Fixtures(1);
                std::exit(99);
            },
            testing::ExitedWithCode(c.status), c.line)
            << what;
    }
    // The camera geometry check runs from tick 150 and says how many checks failed.
    Env({"KRV_TEST_CAMERA_GEOMETRY=1", "KRV_RENDER_TEST=1"});
    Fake_Sequence().clock.ticks = 150;
    // Either verdict is accepted, with status 0 or 3; what is pinned is that the check ends the
    // run and prints its count. A crash or a return with 99 still fails.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PortTrace_Fixtures(1);
            std::exit(99);
        },
        [](int st) { return WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 3); },
        "krv: camera geometry: [0-9]+ failed checks (PASS|FAIL)");
    // Outside the fight nothing acts.
    Fake_Sequence().state = 2;
    // The camera switches are still on and tick 900 is past 150, so state 2 alone keeps this blank
    // silent.
    EXPECT_EQ(Blank(1, 900), "");
}

TEST_F(TraceFixtures, TheMissionFixtureStartsThenPlaysThreeHundredTicks) {
    Env({"KRV_MISSION_TEST=7", "KRV_RENDER_TEST=1"});
    // The start is noted at tick 40, so three hundred ticks end at 340, and 339 is one too early.
    // The span is measured in ticks: only three blanks are fed.
    const std::string start = Blank(1, 40);
    EXPECT_NE(start.find("mission-start index=7 hp="), std::string::npos) << start;
    EXPECT_NE(start.find(" PASS\n"), std::string::npos) << start;
    EXPECT_EQ(Blank(2, 339), "");
    Fake_Sequence().clock.ticks = 340;
    // The child takes over the start noted in this process, and so can finish the mission without
    // playing its beginning again.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PortTrace_Fixtures(3);
            std::exit(99);
        },
        testing::ExitedWithCode(0), "mission-play index=7 tick=340 PASS");
}

TEST_F(TraceFixtures, TheStoryLossBlowLandsOnceAfter180Ticks) {
    Env({"KRV_STORY_LOSS_TEST=1", "KRV_RENDER_TEST=1"});
    // Health must begin above zero, or the zero after the blow would prove nothing.
    ASSERT_GT(BtlMember_GetActiveGauge(BtlChar_Get(0))->health, 0);
    BtlChar_SetHeldFlag(BtlChar_Get(0), BtlFlag::FightOn);  // in the fight: the damage rule acts only there
    EXPECT_EQ(Blank(1, 179), "");
    EXPECT_EQ(Blank(2, 180), "story-loss damage injected with KO events\n");
    EXPECT_EQ(BtlMember_GetActiveGauge(BtlChar_Get(0))->health, 0);
    // The blow falls on fighter 0 alone; the opponent keeps its health.
    EXPECT_GT(BtlMember_GetActiveGauge(BtlChar_Get(1))->health, 0);
    EXPECT_EQ(Blank(3, 181), "") << "once only";
}

// A script battle that holds the end check leaves the clock at 0: the blow comes after the fight
// blanks of 180 ticks instead.
TEST_F(TraceFixtures, TheStoryLossBlowLandsAfter360FightBlanksWhenTheClockStands) {
    Env({"KRV_STORY_LOSS_TEST=1", "KRV_RENDER_TEST=1"});
    BtlChar_SetHeldFlag(BtlChar_Get(0), BtlFlag::FightOn);
    // With the clock at 0, blanks alone bring the blow on, at two blanks to a tick: 180 ticks make
    // 360 blanks. The assertion stops at the first early output instead of failing for every blank
    // after it.
    for (u32 b = 1; b < 360; b++) ASSERT_EQ(Blank(b, 0), "") << b;
    EXPECT_EQ(Blank(360, 0), "story-loss damage injected with KO events\n");
    EXPECT_EQ(BtlMember_GetActiveGauge(BtlChar_Get(0))->health, 0);
    EXPECT_EQ(Blank(361, 0), "") << "once only";
}

TEST_F(TraceFixtures, HudGaugesAreHeldStillOffline) {
    Env({"KRV_HUD_TEST=1"});
    BtlMemberGauge *g[2] = {BtlMember_GetActiveGauge(BtlChar_Get(0)), BtlMember_GetActiveGauge(BtlChar_Get(1))};
    // Ki and blast start at 1, so the values read later can come only from the fixture.
    for (BtlMemberGauge *x : g) x->ki = x->blast = 1;
    Blank(1, 10);
    // The division comes before the multiplication and drops its remainder, so the order matters:
    // a maximum of 10 would give 2 * 3 = 6, not 7.
    EXPECT_EQ(g[0]->health, g[0]->healthMax / 4 * 3);
    EXPECT_EQ(g[1]->health, g[1]->healthMax / 3);
    EXPECT_EQ(g[0]->ki, g[0]->kiMax / 2);
    EXPECT_EQ(g[1]->blast, g[1]->blastMax / 4);
    // A fixture that still acted would replace this 5 with three quarters of the maximum.
    g[0]->health = 5;
    Fake_Net().active = 1;
    Blank(2, 11);
    EXPECT_EQ(g[0]->health, 5) << "an online fight is left alone";
    Fake_Net().active = 0;
}

TEST_F(TraceFixtures, TheActionAuditPrintsEachChangeOfEitherFighter) {
    Env({"KRV_TAUNT_AUDIT=1", "KRV_RENDER_TEST=1"});
    // The first blank has nothing earlier to compare with, so both fighters are printed; after
    // that a line appears only for a change.
    const std::string first = Blank(5, 10);
    EXPECT_NE(first.find("KRV action audit: vb=5 actor=0 action="), std::string::npos) << first;
    EXPECT_NE(first.find("KRV action audit: vb=5 actor=1 action="), std::string::npos) << first;
    EXPECT_EQ(Blank(6, 11), "") << "nothing changed";
    // Only the animation changes here, not the action, and that alone must bring a line. The
    // number is printed in capital hex without a prefix.
    BtlChar_Get(1)->anim.cur = 0x1F3;
    const std::string changed = Blank(7, 12);
    EXPECT_NE(changed.find("actor=1 action="), std::string::npos) << changed;
    EXPECT_NE(changed.find("animation=1F3\n"), std::string::npos) << changed;
    EXPECT_EQ(changed.find("actor=0"), std::string::npos) << changed;
}

TEST_F(TraceFixtures, TheTechniqueFixtureRequestsTracesAndJudgesTheFinalAction) {
    Env({"KRV_TEST_TECH=2", "KRV_TEST_TECH_SIMULTANEOUS=1"});
    std::string out;
    // The output of all 99 blanks is joined, since the test does not fix the blank on which the
    // requests come. Only the trace line is tied to one, blank 91.
    for (u32 b = 1; b < 100; b++) out += Blank(b, b);
    EXPECT_NE(out.find("krv: tech request actor=0 target=1 kind=2 "), std::string::npos) << out;
    EXPECT_NE(out.find("krv: tech request actor=1 target=1 kind=2 "), std::string::npos) << out;
    EXPECT_NE(out.find("krv: tech trace vb=91 actor=0 action="), std::string::npos) << out;
    // The child goes on from blank 100 with the requests already made. Either verdict passes, but
    // the final line must appear by blank 1900 or the loop runs out into status 99.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            for (u32 b = 100; b <= 1900; b++) {
                Fake_Sequence().clock.ticks = b;
                PortTrace_Fixtures(b);
            }
            std::exit(99);
        },
        [](int st) { return WIFEXITED(st) && (WEXITSTATUS(st) == 0 || WEXITSTATUS(st) == 3); },
        "krv: tech final actor=0 action=[0-9A-F]+ expected=B target-hp=");
}

TEST_F(TraceFixtures, ATransformationRefusedFailsTheFixture) {
    Env({"KRV_TEST_TRANSFORM=1", "KRV_TAG_ONLINE_CAPTURE=1", "KRV_RENDER_TEST=1"});
    EXPECT_EQ(Blank(1, 59), "");
    // Zero makes the fake refuse the change of form. The refusal is only printed at tick 60; the
    // verdict that ends the process comes on the next blank, so the request can still run here.
    Fake_Ctrl().changeStarts = 0;
    const std::string asked = Blank(2, 60);
    EXPECT_NE(asked.find("krv-transform: form 1 requested at tick 60: refused\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("tag online capture requested\n"), std::string::npos) << asked;
    Fake_Sequence().clock.ticks = 61;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PortTrace_Fixtures(3);
            std::exit(99);
        },
        testing::ExitedWithCode(3), "krv-transform: 1 forms, FAIL");
}

TEST_F(TraceFixtures, TagActorLinesComeEvery120BlanksOfATagFight) {
    Env({"KRV_TAG_ACTOR_TEST=4", "KRV_TAG_LONG_VIDEO=1"});
    // Blank 120 is a multiple of 120, so only the lack of a tag battle keeps it silent. Blank 119
    // then fails on the count alone, and 240 meets both conditions.
    EXPECT_EQ(Blank(120, 10), "") << "no tag battle";
    Fake_Tag().active = 1;
    EXPECT_EQ(Blank(119, 10), "");
    const std::string out = Blank(240, 10);
    EXPECT_NE(out.find("krv: tag actor 0: pos "), std::string::npos) << out;
    EXPECT_NE(out.find("krv: tag actor 1: pos "), std::string::npos) << out;
    // The line counts the two allocated actors, not the 4 given in the switch.
    EXPECT_NE(out.find("krv: tag live: vb=240 actors=2 alive="), std::string::npos) << out;
    Fake_Tag().active = 0;
}

TEST_F(TraceFixtures, CameraLinesNameFighter0sEyeAndTheCheckRunsOnce) {
    Env({"QOR_TRACE_CAM=1", "QOR_CAMCHECK=5"});
    // These are the bits of 1.0: the camera line prints them raw as 3f800000, the check prints
    // them as 1.000.
    BtlChar_Get(0)->cam.eye.x = F32(0x3F800000);
    Fake_Sequence().clock.ticks = 77;
    testing::internal::CaptureStdout();
    PortTrace_CamLines(4);
    const std::string before = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match only at the start, so the camera line must
    // come first.
    EXPECT_EQ(before.rfind("cam tick 77 eye 3f800000 ", 0), 0u) << before;
    EXPECT_EQ(before.find("camcheck"), std::string::npos) << before;
    testing::internal::CaptureStdout();
    // The value of QOR_CAMCHECK names the blank of the check, so 5 runs it here and blanks 4 and 6
    // print no check.
    PortTrace_CamLines(5);
    const std::string at = testing::internal::GetCapturedStdout();
    EXPECT_NE(at.find("camcheck: vb 5 eye 1.000 "), std::string::npos) << at;
    EXPECT_NE(at.find("camcheck: 0 polygons cross the segment\n"), std::string::npos) << at;
    EXPECT_NE(at.find("camcheck: sweep eye to target: hit "), std::string::npos) << at;
    EXPECT_NE(at.find("camcheck: sweep target to eye: hit "), std::string::npos) << at;
    testing::internal::CaptureStdout();
    PortTrace_CamLines(6);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("camcheck"), std::string::npos);
}
}  // namespace

// The technique fixture's variants: each adds its lines and its verdict to the final one. The
// fighters here never start a technique, so the final line is a FAIL; what each case pins is its
// variant's own verdict line and what it did on the way.
class TechVariants : public TraceFixtures {
protected:
    void SetUp() override {
        TraceFixtures::SetUp();
        // The ids are written after the base setup, because that is what allocates the fighters.
        for (int a = 0; a < 2; a++) BtlChar_Get(a)->objId = a;
    }
    // Blanks from..to with the clock at the blank; stdout and stderr joined.
    static std::string Run(u32 from, u32 to) {
        std::string out;
        // The clock follows the blank number, so conditions on ticks and on blanks are met
        // together.
        for (u32 b = from; b <= to; b++) out += Blank(b, b);
        return out;
    }
    // The final blank's output (the process ends there, with status 3).
    static void ExpectFinal(const char *line) {
        // The child inherits what Run has done so far and jumps to the closing blanks. Nothing it
        // does comes back to this process, so a test can ask for the verdict, change the fighters,
        // and ask again.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                for (u32 b = 1700; b <= 1900; b++) {
                    Fake_Sequence().clock.ticks = b;
                    PortTrace_Fixtures(b);
                }
                std::exit(99);
            },
            testing::ExitedWithCode(3), line);
    }
};

TEST_F(TechVariants, ContactPassesOnlyOnceTheTargetsHealthDrops) {
    Env({"KRV_TEST_TECH=2", "KRV_TEST_CONTACT=1"});
    // The request falls within these blanks, but the target's health has not moved, so no contact
    // may be reported.
    const std::string asked = Run(1, 100);
    EXPECT_EQ(asked.find("krv: tech contact vb="), std::string::npos) << asked;
    ExpectFinal("krv: tech contact FAIL");
    // The loss comes after the request, and the very next blank must report it.
    BtlMember_GetActiveGauge(BtlChar_Get(1))->health -= 300;
    const std::string hit = Run(101, 101);
    EXPECT_NE(hit.find("krv: tech contact vb=101 target-hp="), std::string::npos) << hit;
    EXPECT_EQ(Run(102, 130).find("krv: tech contact vb="), std::string::npos) << "reported once";
    // The contact is remembered, so its own verdict turns to PASS, while the status stays 3
    // because the final action still fails.
    ExpectFinal("krv: tech contact PASS");
}

TEST_F(TechVariants, AgainstAGuardingTargetTheRequestWaitsForTick158AndTheTargetMustLive) {
    Env({"KRV_TEST_TECH=3", "KRV_TEST_BEAM_DEFENSE=1", "KRV_RENDER_TEST=1"});
    // The tick before the limit is included, so a request one tick early would be caught.
    EXPECT_EQ(Run(1, 157).find("krv: tech request"), std::string::npos);
    const std::string asked = Run(158, 158);
    EXPECT_NE(asked.find("krv: tech request actor=0 target=1 kind=3 "), std::string::npos) << asked;
    ExpectFinal("krv: tech defense target=1 hp=[0-9]+->[0-9]+ PASS");
    // Only survival is judged: the pattern accepts any health above zero as PASS, and zero turns
    // the same line to FAIL.
    BtlMember_GetActiveGauge(BtlChar_Get(1))->health = 0;
    ExpectFinal("krv: tech defense target=1 hp=[0-9]+->0 FAIL");
}

TEST_F(TechVariants, EveryOutsiderMustActAfterTheRequest) {
    Env({"KRV_TEST_TECH=2", "KRV_TEST_OUTSIDERS_AI=1"});
    // The two fighters of the base setup are freed before the count changes, and their ids go with
    // them, so all four are numbered again below.
    BtlChar_FreeAll();
    TagBattle_SetCountForSetup(4);
    BtlChar_AllocAll(4);
    Fake_Tag().active = 1;
    for (int a = 0; a < 4; a++) BtlChar_Get(a)->objId = a;
    Run(1, 100);
    // Actors 2 and 3 are the outsiders, since 0 and 1 take part in the technique. A changed action
    // after the request counts as acting, so with only actor 2 changed, one of the two is still.
    BtlChar_Get(2)->act.current = 0x52;
    Run(101, 101);
    ExpectFinal("krv: tech outsider actor=3 never acted\nkrv: tech outsiders 2 still 1 FAIL");
    BtlChar_Get(3)->act.current = 0x10;
    Run(102, 102);
    ExpectFinal("krv: tech outsiders 2 still 0 PASS");
    Fake_Tag().active = 0;
    TagBattle_SetCountForSetup(2);
}

TEST_F(TechVariants, ABodyExchangeMustSwapTheTwoBodies) {
    Env({"KRV_TEST_TECH=4", "KRV_BODY_CHANGE_TRACE=1"});
    const int own[2] = {BtlChar_ActiveMember(BtlChar_Get(0))->chara, BtlChar_ActiveMember(BtlChar_Get(1))->chara};
    // With equal characters a swap could not be told from no swap.
    ASSERT_NE(own[0], own[1]);
    Run(1, 100);
    ExpectFinal("krv: tech body exchanged actor=0 chara [0-9]+->[0-9]+ target=1 chara [0-9]+->[0-9]+ FAIL");
    // A queued exchange is reported on the next blank, but it does not pass while it is still
    // running.
    KrvBodyChange_Queue(0, 1);
    EXPECT_NE(Run(101, 101).find("krv: tech body exchange vb=101 actors=0,1\n"), std::string::npos);
    ExpectFinal("krv: tech body exchanged .* FAIL");  // still running at the end
    KrvBodyChange_Reset();
    // The exchange is ended and the characters are swapped by hand. PASS needs both: an exchange
    // seen and finished, and each fighter holding the other's character.
    BtlChar_ActiveMember(BtlChar_Get(0))->chara = own[1];
    BtlChar_ActiveMember(BtlChar_Get(1))->chara = own[0];
    ExpectFinal("krv: tech body exchanged actor=0 chara [0-9]+->[0-9]+ target=1 chara [0-9]+->[0-9]+ PASS");
}

TEST_F(TechVariants, AnInterruptedExchangeRestartsTheBattleOnceAndKeepsBothBodies) {
    Env({"KRV_TEST_TECH=4", "KRV_BODY_CHANGE_INTERRUPT=1"});
    Run(1, 100);
    // The flag must be clear before the exchange, so that finding it set afterwards can be put
    // down to the interruption.
    EXPECT_EQ(gBattleWork.flags & kBwRestart, 0u);
    KrvBodyChange_Queue(0, 1);
    const std::string cut = Run(101, 101);
    EXPECT_NE(cut.find("krv: tech body interrupt vb=101 (battle restart)\n"), std::string::npos) << cut;
    EXPECT_NE(gBattleWork.flags & kBwRestart, 0u);
    // The mask is widened before it is inverted; a narrower inverted mask could clear the upper
    // half of the flags as well.
    gBattleWork.flags &= ~u64{kBwRestart};
    EXPECT_EQ(Run(102, 103).find("interrupt"), std::string::npos) << "once only";
    KrvBodyChange_Reset();  // what the restart does to the exchange
    // The characters were never swapped, and here that is the PASS, the reverse of the plain
    // exchange test.
    ExpectFinal("krv: tech body interrupted actor=0 chara [0-9]+->[0-9]+ target=1 chara [0-9]+->[0-9]+ PASS");
}

// The story opponent's opening clash: the request raises the first clash once, the opponent must
// be the one named, and a scene that never comes fails after 5,000 blanks.
TEST_F(TraceFixtures, TheStoryClashFixtureRequestsTheFirstClashAndTimesOut) {
    Env({"KRV_STORY_CLASH_TEST=5", "KRV_RENDER_TEST=1"});
    for (int a = 0; a < 2; a++) BtlChar_Get(a)->objId = a;
    EXPECT_EQ(Blank(1, 59), "");
    const std::string asked = Blank(2, 60);
    // The whole output is compared, so no other line may come with the request. It carries the
    // blank and the tick separately, 2 and 60.
    EXPECT_EQ(asked, "story-clash request opponent=5 vb=2 tick=60\n");
    EXPECT_TRUE(BtlEvent_IsNew(0, 60)) << "fighter 0's first clash";
    EXPECT_EQ(Blank(3, 61), "") << "requested once";
    // The clock stays at 61 throughout, so the limit is counted in blanks. The request came at
    // blank 2, and 5000 blanks later is well inside the loop's end at 5010.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            for (u32 b = 4; b <= 5010; b++) PortTrace_Fixtures(b);
            std::exit(99);
        },
        testing::ExitedWithCode(3), "story-clash did not start within 5000 blanks FAIL");

    // The request already made must be forgotten, or the second setup would never reach its own.
    // The new switch names character 9 while side 1 is character 5, so the fixture fails at once.
    PortTrace_ResetForTest();
    Env({"KRV_STORY_CLASH_TEST=9", "KRV_RENDER_TEST=1"});
    Fake_Sequence().clock.ticks = 60;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PortTrace_Fixtures(1);
            std::exit(99);
        },
        testing::ExitedWithCode(3), "story-clash opponent=9 but side 1 is character 5 FAIL");
}

// The opponent's clash scene (a script task running event action 10000) starts after the request
// and its end passes the fixture.
TEST_F(TraceFixtures, TheStoryClashFixturePassesWhenTheScenePlaysToItsEnd) {
    Env({"KRV_STORY_CLASH_TEST=5", "KRV_RENDER_TEST=1"});
    // The script tasks are set up first, so that the scene's task can be taken from them below.
    Gsc_InitDefault(nullptr);
    EXPECT_EQ(Blank(1, 60), "story-clash request opponent=5 vb=1 tick=60\n");
    EXPECT_EQ(Blank(2, 61), "");
    GscTask *scene = Gsc_GetFreeTask();
    ASSERT_NE(scene, nullptr);
    // The action is what tells the clash scene from other script tasks, so it is set before the
    // task is linked.
    scene->action = 10000;
    Gsc_LinkTask(scene);
    // The wait is counted from the request at blank 1: 30 - 1 = 29.
    EXPECT_EQ(Blank(30, 62), "story-clash start vb=30 after 29 blanks\n");
    Fake_Sequence().state = 4;  // the scene may leave the fight state: still watched
    EXPECT_EQ(Blank(31, 62), "");
    // Freeing the task is the scene's end as the fixture sees it. It happens before the child
    // starts, so the child already finds the scene gone.
    Gsc_FreeTask(scene);
    // This count also runs from the request, not from the scene's start at blank 30: 90 - 1 = 89,
    // not 60.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            PortTrace_Fixtures(90);
            std::exit(99);
        },
        testing::ExitedWithCode(0), "story-clash end vb=90 after 89 blanks PASS");
    // The script tasks outlive the fixture's own teardown steps, so they are reset here.
    Gsc_ResetForTest();
}
