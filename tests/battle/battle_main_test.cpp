// One whole battle over noting placeholders: the order of the lifecycle's steps, the actors and
// their sides, the music files, the frame loop's order, pausing, restarts and the last frame.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/eft_spr_anim.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_script.h"
#include "battle/hud/btl_menu.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stg_model.h"
#include "battle/tag/tag_battle.h"
#include "battle_fixture.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/ot.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "support/battle_duel.h"
#include "support/quiet_stream.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/stream.h"

namespace {
std::vector<std::string> gCalls;
// The actors' health lives in the fake tag world (Fake_Tag): a heal the character API notes lands
// there as it would in the fighters' gauges.
void Note(const char *call) {
    gCalls.push_back(call);
    int actor, amount;
    if (std::sscanf(call, "BtlCharApi_AddHealth %d %d", &actor, &amount) == 2 && actor >= 0 && actor < 10)
        Fake_Tag().hp[actor] += amount;
}

void StartById(ADXT, int id) { gCalls.push_back("Bgm " + std::to_string(id)); }
const StreamNeighbours kStream = QuietStream(StartById);
void NoGif(u32, u32, int) {}
int gChains;
size_t gCulls;  // stage model culls: one per view drawn
void NoVif(u32, int) { gChains++; }
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};

class BattleMain : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleTest_SetUpDuel(&kNoChip, &kStream);
        gCalls.clear();
        gChains = 0;
        Pending_SetRecorderForTest(Note);
        BtlScript_SetUpdateHookForTest([] { Note("BtlScript_Update"); });
        BtlMenu_SetStepHookForTest([](const char *step, int argc, int arg) { Pending_Note(step, argc, arg); });
        heapUsed = Heap_GetUsedSize();
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlScript_SetUpdateHookForTest(nullptr);
        BtlMenu_SetStepHookForTest(nullptr);
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        BattleFixture::TearDown();
    }
    // The calls noted from the first one named `from` up to, not including, the next `to` after it.
    static std::vector<std::string> Between(const std::string &from, const std::string &to, size_t start = 0) {
        std::vector<std::string> out;
        size_t i = start;
        while (i < gCalls.size() && gCalls[i] != from) i++;
        for (; i < gCalls.size(); i++) {
            if (!out.empty() && gCalls[i] == to) break;
            out.push_back(gCalls[i]);
        }
        return out;
    }
    static size_t Count(const std::string &call) { return std::count(gCalls.begin(), gCalls.end(), call); }
    u32 heapUsed = 0;
};

using Calls = std::vector<std::string>;

// The steps of one unpaused frame of a duel, from the scripts to the end of the drawing.
const Calls kFrame = {"BtlScript_Update", "Training_Tick", "BtlSeq_PreUpdate", "BtlAiMgr_Update",
                      "TagFusion_TestInput", "TagRevive_PrepareInput", "TagAssist_PrepareInput",
                      // update; the scene runs its layers in their order
                      "TagFusion_Update", "TagAssist_Update", "TagRevive_Update", "EftStage_Update",
                      "EftShotMgr_Update", "EftCharRoot_Update",
                      // sequence, then the drawing of one view
                      "BtlSeq_Update", "BtlGame_Draw"};

Calls Concat(std::initializer_list<Calls> parts) {
    Calls all;
    for (const Calls &p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(BattleMain, EveryStepRunsInItsOrder) {
    Fake_Sequence().endAt = 1;
    EXPECT_EQ(Battle_Main(0), 1);
    EXPECT_EQ(gEftSprAnimPool, 0u) << "the sprite pool goes with the scene";
    const Calls init = {"TagOnline_Reset", "TagBattle_ClearDevRules", "Port_TagBattleRenderSet 0",
                        // load: the actors, then the scripts and the first load jobs
                        "TagBattle_SetFreeForAll", "TagBattle_SetWinningActor -1", "TagBattle_ResetPairs",
                        "TagBattle_SetTeam 0 0", "TagBattle_StoreTarget 0 1", "TagBattle_SetTeam 1 1",
                        "TagBattle_StoreTarget 1 0",
                        // the modules
                        "BtlAiMgr_Init",
                        "PauseMenu_Init", "BtlPause_Init 1", "BtlSeq_Init",
                        // the scene: the sprite pool (no note), then the layers 0x8, 0x4, 0x2, 0x1, 0x10
                        "EftStage_Init", "EftShotMgr_Init", "EftCharRoot_Init",
                        // the effect layer: the transformation manager loads its eight sets, the
                        // impact manager its six hit and eight blast sets, then the body effects and
                        // the clash sparks their one each
                        "EftEmit_LoadSet 402", "EftEmit_LoadSet 426", "EftEmit_LoadSet 448", "EftEmit_LoadSet 449",
                        "EftEmit_LoadSet 459", "EftEmit_LoadSet 486", "EftEmit_LoadSet 508", "EftEmit_LoadSet 535",
                        "EftEmit_LoadSet 12", "EftEmit_LoadSet 32", "EftEmit_LoadSet 37", "EftEmit_LoadSet 76",
                        "EftEmit_LoadSet 102", "EftEmit_LoadSet 115", "EftEmit_LoadSet 136", "EftEmit_LoadSet 145",
                        "EftEmit_LoadSet 164", "EftEmit_LoadSet 185", "EftEmit_LoadSet 242", "EftEmit_LoadSet 282",
                        "EftEmit_LoadSet 311", "EftEmit_LoadSet 344", "EftEmit_LoadSet 575", "EftEmit_LoadSet 616",
                        // restart
                        "TagFusion_Reset", "TagBattle_ResetPairs", "TagBattle_SetResultActive",
                        "Bgm 2070", "PauseMenu_Reset",
                        "BtlPause_Reset", "BtlSeq_Reset",
                        // the stage restart starts its ambient loop (no stage here: file 2325)
                        "Bgm 2325", "Training_Restart",
                        "TagAssist_Reset", "TagRelay_Reset", "TagRevive_Reset", "PortPanels_SetBattleActive 1"};
    const Calls term = {"PortPanels_SetBattleActive 0", "Port_TagBattleRenderSet 0",
                        // the scene: reset, then its tree taken down in list order
                        "EftStage_Term", "EftShotMgr_Term", "EftCharRoot_Term",
                        "BtlAiMgr_Term", "PauseMenu_Term", "BtlPause_Term", "BtlSeq_Term",
                        "TagFusion_End", "TagBattle_SetCpuFormsDisabled",
                        "TagBattle_SetFreeForAll", "TagBattle_SetWinningActor -1",
                        "TagBattle_SetLocal", "TagBattle_SetTestView -1"};
    Calls got = gCalls;
    // Every actor gets the healing-item count; checked on its own below.
    std::erase_if(got, [](const std::string &c) { return c.rfind("TagBattle_SetHerbs", 0) == 0; });
    // The fighters' own per-frame requests (aura and screen blur) are checked with the fighters.
    std::erase_if(got, [](const std::string &c) { return !c.rfind("EftAura_", 0) || !c.rfind("StgBlur_", 0); });
    const Calls want = Concat({init, kFrame, term});
    EXPECT_EQ(got, want);
    for (size_t i = 0; i < got.size() && i < want.size(); i++)
        if (got[i] != want[i]) {
            ADD_FAILURE() << "first difference at " << i << ": " << got[i] << " for " << want[i];
            break;
        }
    EXPECT_EQ(Count("TagBattle_SetHerbs"), 0u);  // the fake records the counts instead
    for (int a = 0; a < 10; a++) EXPECT_EQ(Fake_Tag().herbs[a], 0);

    // Afterwards: two actors, no online rules, nothing of the battle left on the heap.
    EXPECT_EQ(TagBattle_Count(), 2);
    EXPECT_EQ(KrvBalance_UsesOnlineRules(), 0);
    EXPECT_EQ(Battle_IsRunning(), 0);
    EXPECT_EQ(BtlChar_Header(), nullptr);
    EXPECT_EQ(Heap_GetUsedSize(), heapUsed);
}

TEST_F(BattleMain, MusicNumbersPickTheirFiles) {
    const int cases[][2] = {{256, 204072}, {295, 204111}, {296, 2366}, {255, 2325}, {0, 2070}, {24, 2094}};
    for (const auto &c : cases) {
        gBattleWork.setup.rule.bgm = c[0];
        gCalls.clear();
        Battle_ResetWork();
        EXPECT_EQ(Count("Bgm " + std::to_string(c[1])), 1u) << c[0];
    }
}

TEST_F(BattleMain, OnlineRulesHoldForOneBattle) {
    struct Case {
        int mode, netActive, spectating;
        int online;
    };
    const Case cases[] = {{6, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}, {2, 1, 0, 1}};
    for (const Case &c : cases) {
        gBattleWork.setup.rule.mode = c.mode;
        Fake_Net().active = c.netActive;
        Fake_Net().spectating = c.spectating;
        Battle_Load();
        EXPECT_EQ(KrvBalance_UsesOnlineRules(), c.online) << c.mode << c.netActive << c.spectating;
        Battle_Unload();
        EXPECT_EQ(KrvBalance_UsesOnlineRules(), 0);
    }
    Fake_Net() = FakeNet{};
    EXPECT_EQ(Heap_GetUsedSize(), heapUsed);
}

TEST_F(BattleMain, ActorTestSwitchBuildsIndependentActors) {
    struct Case {
        const char *value;
        int actors;
    };
    const Case cases[] = {{"6", 6}, {"5", 2}, {"3", 2}, {"12", 2}, {"1", 2}, {"10", 10}, {"4", 4}};
    for (const Case &c : cases) {
        setenv("KRV_TAG_ACTOR_TEST", c.value, 1);
        Port_EnvResetForTest();
        gCalls.clear();
        TagBattle_Prepare();
        ASSERT_EQ(TagBattle_Count(), c.actors) << c.value;
        for (int a = 0; a < c.actors; a++) {
            EXPECT_EQ(Count("TagBattle_SetTeam " + std::to_string(a) + " " + std::to_string(a & 1)), 1u) << a;
            EXPECT_EQ(Count("TagBattle_StoreTarget " + std::to_string(a) + " " + std::to_string(a ^ 1)), 1u) << a;
        }
        EXPECT_EQ(TagBattle_ExtraSide(1), nullptr);
        EXPECT_EQ(TagBattle_ExtraSide(c.actors), nullptr);
        for (int a = 2; a < c.actors; a++) {
            const BattleSide *s = TagBattle_ExtraSide(a);
            ASSERT_NE(s, nullptr);
            const BattleSide &from = gBattleWork.setup.sides[a & 1];
            EXPECT_EQ(s->members[0].chara, from.members[0].chara) << a;
            EXPECT_EQ(s->startForm.chara, from.startForm.chara) << a;
            EXPECT_EQ(s->pad, a & 1);
            EXPECT_EQ(s->control, 2);
            EXPECT_EQ(s->memberCount, 1);
            EXPECT_EQ(s->members[0].cpuLevel, 13);
            EXPECT_EQ(s->objId, -1);
            EXPECT_EQ(s->modelSlot, -1);
        }
        TagBattle_End();
        EXPECT_EQ(TagBattle_Count(), 2);
        EXPECT_EQ(TagBattle_ExtraSide(2), nullptr);
    }
}

TEST_F(BattleMain, PausedFramesSkipOnlyTheScripts) {
    Battle_Init();
    gBattleWork.flags = kBwPaused;
    Fake_Sequence().endAt = 2;
    gCalls.clear();
    gChains = 0;
    Battle_Loop();
    EXPECT_EQ(Count("BtlScript_Update"), 0u);
    EXPECT_EQ(Count("TagFusion_Update"), 2u);   // Battle_Update
    EXPECT_EQ(Count("BtlGame_Draw"), 2u);  // drawing
    EXPECT_EQ(gChains, 2);                      // two frames ended and flushed
    Battle_Term();
    EXPECT_EQ(Heap_GetUsedSize(), heapUsed);
}

TEST_F(BattleMain, RestartAskedInAFrameActsAtTheStartOfTheNext) {
    Battle_Init();
    Fake_Sequence().endAt = 2;
    Fake_Sequence().onUpdate = [](int n) {
        if (n == 1) gBattleWork.flags |= kBwPaused | kBwPauseMenu | kBwRestart;  // asked while paused in the menu
    };
    gCalls.clear();
    BtlEmote_Input(11, 0x4001, 1, 5);  // an emote of an object no fighter samples for
    Battle_Loop();
    EXPECT_EQ(BtlEmote_Frame(11, nullptr), 0);  // cleared by the restart
    // Frame 1 is finished (drawn) before the restart; frame 2 starts from it, unpaused.
    const Calls from = Between("BtlSeq_Update", "BtlScript_Update");
    ASSERT_GE(from.size(), 3u);
    EXPECT_EQ(from.back(), "TagRevive_Reset");
    EXPECT_EQ(std::count(from.begin(), from.end(), "BtlGame_Draw"), 1);
    EXPECT_LT(std::find(from.begin(), from.end(), "BtlGame_Draw"),
              std::find(from.begin(), from.end(), "TagFusion_Reset"));
    EXPECT_EQ(Count("BtlScript_Update"), 2u);  // frame 2 is not paused
    EXPECT_EQ(gBattleWork.flags & (kBwPaused | kBwPauseMenu | kBwRestart), 0u);
    Battle_Term();
}

TEST_F(BattleMain, SplitScreenDrawsTwoViewsUnlessACameraForcesOne) {
    // The online viewer's side makes the battle camera show one view full screen.
    struct Case {
        int override;
        size_t visibility1, culls;
    };
    const Case cases[] = {{0, 1, 2}, {1, 0, 1}};
    gBattleWork.setup.rule.screenMode = 1;
    Battle_Init();
    StgModel_SetCullObserverForTest([](GAddr) { gCulls++; });
    for (const Case &c : cases) {
        gCulls = 0;
        Fake_Sequence() = FakeSequence{};
        Fake_Sequence().endAt = 1;
        Fake_Net().online = c.override;
        Fake_Net().view = 0;
        gCalls.clear();
        Battle_Loop();
        // Visibility was finished for as many views as were drawn.
        EXPECT_EQ(BtlObjVis_GetViewCount(), static_cast<int>(1 + c.visibility1)) << c.override;
        EXPECT_EQ(gCulls, c.culls) << c.override;
    }
    StgModel_SetCullObserverForTest(nullptr);
    Battle_Term();
}

TEST_F(BattleMain, TheLastFrameIsDrawnAndEnded) {
    Battle_Init();
    Fake_Sequence().endAt = 3;
    gCalls.clear();
    gChains = 0;
    Battle_Loop();
    EXPECT_EQ(Fake_Sequence().updates, 3);
    ASSERT_FALSE(gCalls.empty());
    EXPECT_EQ(gCalls.back(), "BtlGame_Draw");
    EXPECT_EQ(gChains, 3);
    Battle_Term();
}

// Tag battles' pad steps: the split-screen spectators' dead zone and the relay press that no other
// module may see.
TEST_F(BattleMain, TagPadStepsReadThePadsOnce) {
    setenv("KRV_TAG_ACTOR_TEST", "4", 1);
    Port_EnvResetForTest();
    Fake_Tag().active = 1;
    FakeRelay &relay = Fake_Relay();
    relay.joint = relay.local = 1;
    relay.target[0] = 1;
    relay.eligible[0][1] = 1;
    gBattleWork.setup.rule.screenMode = 1;
    Battle_Init();
    Fake_Sequence().fighting = 1;
    Fake_Sequence().endAt = 1;
    // The loop reads the pads itself: what it saw is what Pad_Update left, so set the test's
    // words from inside the frame, after the read, through the sequence's pre-update hook.
    gCalls.clear();
    static Pad *pad0 = &gPad[0];
    Pending_SetRecorderForTest([](const char *call) {
        gCalls.push_back(call);
        if (std::string(call) == "TagBattle_UpdatePairs") {
            pad0->gamePressed = pad0->gameHeld = pad0->gameRepeat = kGameCross | kGameRight;
            pad0->pressed = pad0->held = pad0->repeat = kPadCross | kPadUp;
            pad0->right[0] = F32(0x3E19999A);  // 0.15: still inside the dead zone
            pad0->right[1] = F32(0xBE19999B);  // just past -0.15
        }
    });
    Battle_Loop();
    Pending_SetRecorderForTest(Note);
    EXPECT_EQ(TagRelay_State()->press[0], 1);
    EXPECT_EQ(pad0->gamePressed, 0x2u);
    EXPECT_EQ(pad0->gameHeld | pad0->gameRepeat, 0x2u);
    EXPECT_EQ(pad0->pressed | pad0->held | pad0->repeat, 0x10u);
    EXPECT_EQ(Count("TagBattle_UpdateSplitSpectator 0 1 0 " + std::to_string(static_cast<int>(0xBE19999Bu))), 1u);
    Battle_Term();
}

TEST_F(BattleMain, ComputerTagActorsHealAtAQuarterOfTheirHealth) {
    setenv("KRV_TAG_ACTOR_TEST", "4", 1);
    setenv("KRV_RENDER_TEST", "1", 1);
    Port_EnvResetForTest();
    FakeTag &tag = Fake_Tag();
    tag.active = 1;
    tag.herbsEach = 2;
    // actor: health, maximum. Actor 0 is human (no button pressed); 1..3 are computer sides.
    const int health[4][2] = {{1000, 10000}, {2500, 10000}, {2501, 10000}, {0, 10000}};
    Battle_Init();
    for (int a = 0; a < 4; a++) {
        tag.hp[a] = health[a][0];
        tag.hpMax[a] = health[a][1];
    }
    Fake_Sequence().fighting = 1;
    Fake_Sequence().endAt = 2;
    gCalls.clear();
    Battle_Loop();
    EXPECT_EQ(Count("BtlCharApi_AddHealth 1 7500"), 1u);
    EXPECT_EQ(Count("BtlCharApi_AddHealth 0 9000") + Count("BtlCharApi_AddHealth 2 7499"), 0u);
    const int herbs[4] = {2, 1, 2, 2};
    for (int a = 0; a < 4; a++) EXPECT_EQ(tag.herbs[a], herbs[a]) << a;
    // Paused, nobody heals.
    tag.hp[1] = 100;
    gBattleWork.flags = kBwPaused;
    Fake_Sequence().endAt = 3;
    Battle_Loop();
    EXPECT_EQ(tag.hp[1], 100);
    Battle_Term();
    EXPECT_EQ(TagBattle_Count(), 2);
}
}  // namespace
