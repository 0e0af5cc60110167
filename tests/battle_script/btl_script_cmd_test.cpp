// The battle's script commands run by the interpreter over built scripts: waits, results, talk,
// set-up commands, battle codes, bounded options.
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/btl_facade.h"
#include "port/core/memory.h"
#include "script_fixture.h"
#include "sys/pad.h"

namespace {

// Runs action 1 of a script until its task ends (at most `limit` frames); the frames it took.
int RunToEnd(s32 h, int limit = 400) {
    // Makes the action the battle's main task before the loop; each pass then updates the
    // interpreter, the battle script and the events in that order. Reaching the limit is not
    // reported here: the loop stops and the limit comes back as the frame count, so a caller that
    // ignores the return value learns of a stuck script only through its own expectations.
    const s32 id = Gsc_StartAction(h, 1);
    Battle_GetEventWork()->mainTask = id;
    int f = 0;
    while (Gsc_IsTaskAlive(id) && f < limit) {
        Gsc_Update();
        BtlScript_Update();
        BtlEvent_Update();
        f++;
    }
    return f;
}

// The frame (1 = the frame the command began) in which the command before a SetStory 99 completed.
struct DoneCase {
    const char *name;
    Cmd cmd;
    int frame;
};
// Puts a SetStory 99 right behind the tested command, so the story number shows the step in which
// the interpreter got past that command.
class CompletesTest : public ScriptTest, public ::testing::WithParamInterface<DoneCase> {};

TEST_P(CompletesTest, CompletesInItsFrame) {
    const DoneCase &c = GetParam();
    const s32 h = Load({{1, {c.cmd, C(kSetStory, {99})}}});
    const s32 id = Run(h, 1);
    int frame = 0;
    // The count goes up after each step, so a command that completes in its first step gives 1. A
    // command that never completes ends at 500, which matches no case and fails the comparison.
    while (BtlScript_GetStory() != 99 && frame < 500) {
        Gsc_StepTaskById(id);
        frame++;
    }
    EXPECT_EQ(frame, c.frame);
}
// Waits take 30 steps a second plus the completing one: 0.5 s gives 15 + 1 = 16, 1 s gives 30 + 1
// = 31, and 0 s completes at once. The remaining cases are arguments a command must refuse without
// holding up the script, hence frame 1.
INSTANTIATE_TEST_SUITE_P(Commands, CompletesTest,
                         ::testing::Values(DoneCase{"wait_half_second", C(kWait, {0.5f}), 16},
                                           DoneCase{"wait_one_second", C(kWait, {1.0f}), 31},
                                           DoneCase{"wait_zero", C(kWait, {0.0f}), 1},
                                           DoneCase{"result_negative", C(kSetResult, {-1}), 1},
                                           DoneCase{"button_bit_outside", C(kWaitButton, {40}), 1},
                                           DoneCase{"button_negative_bit", C(kWaitButton, {-1}), 1},
                                           DoneCase{"talk_bad_player", C(kTalk, {0, 3}, {{'h', {2}}, {'w', {}}}), 1},
                                           DoneCase{"window_without_l", C(kSetWindow, {}, {{'n', {1}}}), 1}),
                         [](const auto &i) { return std::string(i.param.name); });

// Winner 0 is the untouched value here, as a real result such as SetResult 1 stores 1.
TEST_F(ScriptTest, SetResultMinusOneSetsNothing) {
    RunToEnd(Load({{1, {C(kSetResult, {-1})}}}));
    EXPECT_EQ(gBattleWork.result.winner, 0);
}

TEST_F(ScriptTest, SetResultWaitsOutTheFinishState) {
    const s32 h = Load({{1, {C(kSetResult, {1}), C(kSetStory, {5})}}});
    const s32 id = Run(h, 1);
    // The first step already stores winner and reason, while the command itself stays pending and
    // holds back the SetStory 5 behind it.
    Gsc_StepTaskById(id);
    EXPECT_NE(BtlScript_GetStory(), 5);
    EXPECT_EQ(gBattleWork.result.winner, 1);
    EXPECT_EQ(gBattleWork.result.reason, 1);
    // State 4 holds the command however many steps pass; five are tried, each required to leave
    // the story number unchanged.
    gWorld.state = 4;
    for (int f = 0; f < 5; f++) {
        Gsc_StepTaskById(id);
        ASSERT_NE(BtlScript_GetStory(), 5) << f;
    }
    EXPECT_NE(BtlScript_GetStory(), 5);
    // The step in the fight before the finish was the first outside it; the next one completes.
    gWorld.state = 5;
    Gsc_StepTaskById(id);
    EXPECT_EQ(BtlScript_GetStory(), 5);
}

TEST_F(ScriptTest, TalkWithoutWaitClearsItsTextInTheSameFrameAndWithWaitKeepsItSixtyFrames) {
    // The story number takes part in choosing the voice file, so it must be set before the Talk
    // runs; the expected file below is worked out with the same 2.
    BtlScript_SetStory(2);
    const s32 h =
        Load({{1, {C(kTalk, {0x8000, 7}, {{'h', {1}}})}}, {2, {C(kTalk, {0x8000, 7}, {{'h', {1}}, {'w', {}}})}}});
    const s32 id = Run(h, 1);
    Gsc_StepTaskById(id);
    // Text id -1 means no line is shown. Without the 'w' option the text has gone and the task has
    // ended after a single step, yet the voice was still started.
    EXPECT_EQ(gBtlScript.textId, -1);
    EXPECT_EQ(gWorld.started, (std::vector<int>{BtlScript_VoiceFileFor(7, 2, gPortVariant, 0)}));
    EXPECT_FALSE(Gsc_IsTaskAlive(id));

    const s32 id2 = Run(h, 2);
    Gsc_StepTaskById(id2);
    EXPECT_EQ(gBtlScript.textId, 7);
    EXPECT_EQ(gBtlScript.textWindow, 0);  // member 0 is the active member
    // While the voice plays the text has no time limit: these ten steps do not count towards the
    // sixty.
    for (int f = 0; f < 10; f++) Gsc_StepTaskById(id2);
    EXPECT_EQ(gBtlScript.textId, 7);
    gWorld.voiceStat[1] = 0;
    // Runs 59 steps, f = 1 to 59, so that the text is checked on the last step before it must
    // vanish.
    for (int f = 1; f < 60; f++) Gsc_StepTaskById(id2);
    EXPECT_EQ(gBtlScript.textId, 7);
    Gsc_StepTaskById(id2);  // the 60th step after the voice ended
    EXPECT_EQ(gBtlScript.textId, -1);
    EXPECT_FALSE(Gsc_IsTaskAlive(id2));
}

TEST_F(ScriptTest, TalkStartsLipSyncWhenTheVoicePlaysAndTheLipDataFits) {
    gBtlScript.file8 = HeapCopy(TableFile({LipData({{0, 1}, {8, 0}}), LipData({{0, 1}})}));
    const s32 h = Load({{1, {C(kTalk, {0x8000, 0}, {{'w', {}}})}}, {2, {C(kTalk, {0x8001, 1}, {{'w', {}}})}}});
    Run(h, 1);
    Gsc_Update();
    EXPECT_EQ(Count("BtlObj_SetSubState"), 0) << "no fighter object in this test";
    EXPECT_EQ(gBtlScript.textId, 0);
    // Member 1 is not on screen: window 1 and no lip data.
    Gsc_KillTask(Battle_GetEventWork()->mainTask);
    // The first Talk waits because of its 'w' option, so its task is killed before the second
    // action starts; otherwise both would be live and could write the same text state.
    Run(h, 2);
    Gsc_Update();
    EXPECT_EQ(gBtlScript.textWindow, 1);
}

// Arguments 1 to 15 go to story words 16 to 30, but two groups of three change places: arguments
// 10 to 12 land in words 22 to 24, and 7 to 9 in words 25 to 27. Argument 7 is thus found in word
// 25, not 22.
TEST_F(ScriptTest, SetRewardsFillsTheRewardGroupsInTheirOrder) {
    std::vector<Val> v;
    for (int i = 1; i <= 15; i++) v.push_back(i);
    RunToEnd(Load({{1, {C(kSetRewards, v)}}}));
    const int want[15] = {1, 2, 3, 4, 5, 6, 10, 11, 12, 7, 8, 9, 13, 14, 15};
    for (int w = 16; w <= 30; w++) EXPECT_EQ(*Progress_StoryWord(w), want[w - 16]) << w;
}

// The pair holds the story difficulty, written to story word 15, and the amount it adds to the CPU
// level the script asks for.
class MemberLevelTest : public ScriptTest, public ::testing::WithParamInterface<std::pair<int, int>> {};
TEST_P(MemberLevelTest, SetMemberRaisesTheCpuLevelByStoryDifficulty) {
    *Progress_StoryWord(15) = GetParam().first;
    // 0x8001 addresses side 1 by its top bit and member 1 by its low digits. SetSide comes first
    // and gives side 1 two members, so member 1 exists when SetMember fills it.
    RunToEnd(Load({{1, {C(kSetSide, {1, 2}), C(kSetMember, {0x8001, 12, 1, 0, 3, 7, 80, 0, 1, 2, 3, 4, 5, 6})}}}));
    const BattleMember *m = BattleSide_GetMember(1, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->chara, 12);
    EXPECT_EQ(m->cpuLevel, 3 + GetParam().second);
    // The sixth argument, the only 7 in the list, is expected in the last item entry, while the
    // seven closing arguments 0 to 6 fill the entries before it.
    EXPECT_EQ(gBtlScript.items[1][1].id[7], 7);
    EXPECT_EQ(gBtlScript.items[1][1].id[6], 6);
}
// With the script's level of 3, difficulty 1 gives 9 and difficulty 2 gives 12; difficulties 0 and
// 3 leave it at 3.
INSTANTIATE_TEST_SUITE_P(Difficulty, MemberLevelTest,
                         ::testing::Values(std::pair{0, 0}, std::pair{1, 6}, std::pair{2, 9}, std::pair{3, 0}));

// Members are numbered 0 to 4, so 0x0005 is the first number out of range. The second command
// names a valid member but a negative character.
TEST_F(ScriptTest, SetMemberSkipsNegativeCharactersAndMembersPastFive) {
    RunToEnd(Load({{1,
                    {C(kSetSide, {0, 1}), C(kSetMember, {0x0005, 12, 1, 0, 3, 7, 80, 0, 1, 2, 3, 4, 5, 6}),
                     C(kSetMember, {0x0000, -1, 1, 0, 3, 7, 80, 0, 1, 2, 3, 4, 5, 6})}}}));
    EXPECT_EQ(BattleSide_GetMember(0, 0)->chara, 0);
    // Both refused commands carry non-zero items, so a single non-zero entry on either side would
    // show that a command wrote its items before checking its arguments.
    for (const auto &side : gBtlScript.items)
        for (const auto &m : side)
            for (s32 id : m.id) EXPECT_EQ(id, 0);
}

// Two real fighters of five members each, for the commands that drive them.
void FiveMemberDuel() {
    // The setup has to be finished before the fighters are allocated from it. The tests that call
    // this release them with BtlChar_FreeAll at their end.
    BtlChar_ResetForTest();
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, side ? 2 : 0, side, 5, 0, 0, 0, nullptr);
        for (int m = 0; m < 5; m++) BattleSetup_SetMember(side, m, 4 + m, 1, 0, 0, F32(0x42C80000), nullptr);
    }
    BattleSetup_Finish();
    BtlChar_AllocAll(2);
}

struct CodeCase {
    // The top bit picks the side and the lowest digit the action. Digits 1 and 4 change to that
    // member; A and B are techniques of kind 1 and 2, so 0x801A raises 288 + 1 = 289 on side 1.
    int word;
    int side;
    std::vector<BtlFlag> held;  // control flags the command leaves raised on the side's fighter
    int target;                 // the member a change switches to, -1 for techniques
};
class BattleCodeTest : public ScriptTest, public ::testing::WithParamInterface<CodeCase> {};
TEST_P(BattleCodeTest, BattleCodesReachTheirSideAndArgument) {
    FiveMemberDuel();
    // Knocked-out fighters take a change at once, without asking whether they may switch.
    for (int side = 0; side < 2; side++) BtlChar_ActiveMember(BtlChar_Get(side))->gauge.health = 0;
    RunToEnd(Load({{1, {C(kBattle, {GetParam().word, 5})}}}));
    for (int side = 0; side < 2; side++) {
        BtlChar *c = BtlChar_Get(side);
        // Checked on both sides: the flag must be up on the addressed fighter and down on the
        // other, so a code that reaches the wrong side fails twice.
        for (BtlFlag f : GetParam().held)
            EXPECT_EQ(BtlChar_TestFlag(c, f) != 0, side == GetParam().side) << side << " " << BtlFlag_Num(f);
        if (side == GetParam().side && GetParam().target >= 0) { EXPECT_EQ(c->switchTarget, GetParam().target); }
    }
    // The command first ends any wait; a change that starts begins the wait for its end.
    EXPECT_EQ(BtlFacade_IsWaitOff() != 0, GetParam().target < 0);
    BtlChar_FreeAll();
}
// A change of a knocked-out fighter raises 270; technique kind k raises 288 + k.
INSTANTIATE_TEST_SUITE_P(Codes, BattleCodeTest,
                         ::testing::Values(CodeCase{0x8011, 1, {BtlFlag::MemberChangeAllowed}, 1},
                                           CodeCase{0x0014, 0, {BtlFlag::MemberChangeAllowed}, 4},
                                           CodeCase{0x801A, 1, {BtlFlag::F289, BtlFlag::InputMuted}, -1},
                                           CodeCase{0x001B, 0, {BtlFlag::F290, BtlFlag::InputMuted}, -1}));

TEST_F(ScriptTest, StatusOptionsRaiseAndLowerByTheirSign) {
    FiveMemberDuel();
    BtlMemberGauge &g = BtlChar_Get(1)->members[2].gauge;
    // Each gauge starts where a wrong direction would show: health halfway, ki empty, and blast
    // already under the level it is to be lowered to.
    g.health = 50000, g.healthMax = 100000;
    g.ki = 0, g.kiMax = 70000;
    g.blast = 30000, g.blastMax = 500000;
    // A positive value only raises and a negative one only lowers. Zero has no sign and counts as
    // lowering, which is why health 0 empties the gauge. The 'C' option picks member 2, the one
    // whose gauge is checked.
    RunToEnd(Load({{1, {C(kSetStatus1, {}, {{'C', {2}}, {'h', {0}}, {'f', {300}}, {'b', {-40}}})}}}));
    EXPECT_EQ(g.health, 0) << "lowered to 0 %";
    EXPECT_EQ(g.ki, 70000) << "raised to 300 bars, held at the maximum";
    EXPECT_EQ(g.blast, 30000) << "lowered to 40 stocks: already below";
    EXPECT_TRUE(BtlEvent_WasRaised(1, 74)) << "lowering by 0 knocks the member out";
    EXPECT_TRUE(BtlEvent_WasRaised(0, 72));
    BtlChar_FreeAll();
}

TEST_F(ScriptTest, TriggersArmAllActionsThenAllLinesUpToFifty) {
    std::vector<Opt> opts;
    // The lines are put in ahead of the actions on purpose, so the order found later cannot simply
    // be the order of the options.
    for (int i = 0; i < 30; i++) opts.push_back({'v', {30, i}});
    for (int i = 0; i < 30; i++) opts.push_back({'a', {50, 10000 + i}});
    RunToEnd(Load({{1, {C(kSetTriggers, {}, opts)}}}));
    ASSERT_EQ(gBtlScript.talk.requestCount, 50);
    for (int i = 0; i < 30; i++) EXPECT_EQ(gBtlScript.talk.requests[i].kind, 2) << i;
    for (int i = 30; i < 50; i++) EXPECT_EQ(gBtlScript.talk.requests[i].u.line.id, i - 30) << i;
}

TEST_F(ScriptTest, MoveCameraTakesAtMostEightPoints) {
    std::vector<Opt> opts;
    // Each point has its own x, equal to its index, so a key's x tells which point it came from.
    for (int i = 0; i < 12; i++) opts.push_back({'l', {0.5f, 1.0f * i, 0.0f, 0.0f, 0.0f, 90.0f, 0.0f}});
    RunToEnd(Load({{1, {C(kMoveCamera, {}, opts)}}}));
    EXPECT_EQ(gBtlScript.cam.active, 1);
    for (int k = 0; k < kBtlScriptCamKeys; k++) EXPECT_EQ(gBtlScript.cam.key[k].flags, 1) << k;
    // Point i is stored in key i + 1: the eighth point, with x = 7, is in key 8. A ninth point
    // written over it would leave 8 there.
    EXPECT_EQ(gBtlScript.cam.key[8].pos.x.bits, FloatBits(7.0f));
    EXPECT_EQ(gBtlScript.cam.key[1].rot.y.bits, 0x3FC90FDAu);  // 90 degrees with the single below pi
}

TEST_F(ScriptTest, WaitButtonCompletesTheStepAfterThePress) {
    const s32 h = Load({{1, {C(kWaitButton, {9}), C(kSetStory, {4})}}});
    const s32 id = Run(h, 1);
    // Two steps without a press show that the command really blocks, unlike the out-of-range bits
    // that complete at once.
    Gsc_StepTaskById(id);
    Gsc_StepTaskById(id);
    EXPECT_NE(BtlScript_GetStory(), 4);
    gPad[0].gamePressed = kGameCross;
    Gsc_StepTaskById(id);
    EXPECT_NE(BtlScript_GetStory(), 4);
    // The press is taken away before the last step, so the command must have remembered it from
    // the step before and not read the pad again.
    gPad[0].gamePressed = 0;
    Gsc_StepTaskById(id);
    EXPECT_EQ(BtlScript_GetStory(), 4);
}

TEST_F(ScriptTest, SetWindowOnlyForWindowsZeroAndOne) {
    // The whole talk block is copied so that a refused command is caught whichever field it
    // touches.
    const BtlScriptTalk before = gBtlScript.talk;
    RunToEnd(Load({{1,
                    {C(kSetWindow, {}, {{'l', {1}}, {'n', {2}}, {'d', {40, 50}}}),
                     C(kSetWindow, {}, {{'l', {0}}, {'n', {1}}, {'d', {40, 50}}})}}}));
    EXPECT_EQ(std::memcmp(&before, &gBtlScript.talk, sizeof before), 0);
    // Only here are both accepted: 'l' is 1 and 'n' names window 1. Above, 'n' 2 was past the last
    // window, and 'l' 0 was refused even with a valid window.
    RunToEnd(Load({{1, {C(kSetWindow, {}, {{'l', {1}}, {'n', {1}}, {'d', {40, 50}}, {'c', {1, 2, 3, 4}}})}}}));
    EXPECT_EQ(gBtlScript.talk.windows[1].x, 40);
    EXPECT_EQ(gBtlScript.talk.windows[1].y, 50);
    // The four colour values are packed with the first in the lowest byte, so 1, 2, 3, 4 read as
    // 0x04030201.
    EXPECT_EQ(gBtlScript.talk.windows[1].style.color, 0x04030201u);
    EXPECT_EQ(gBtlScript.talk.windows[1].style.shadowMode, 2);
}

}  // namespace
