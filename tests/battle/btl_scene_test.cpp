// The scene root: its layers and the order they come and go in, the stop and hide rules every
// effect asks, the rates and the scene's generator.
#include "battle/flow/btl_scene.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_spr_anim.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle_fixture.h"
#include "port/core/pending.h"
#include "sys/heap.h"

namespace {
// Shared by the recorder callbacks and the tests, because a plain function pointer can carry no
// state of its own. Tests clear it before a step whose calls they compare exactly.
std::vector<std::string> gCalls;
// Keeps the names that contain "_Init" or "_Term" and drops the rest, so the exact list
// comparisons below are not upset by other recorded calls.
void Note(const char *call) {
    const std::string c = call;
    if (c.find("_Init") != std::string::npos || c.find("_Term") != std::string::npos) gCalls.push_back(c);
}

class BtlSceneTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        // The baseline is read after the heap reset and before the test starts a scene, so
        // whatever the scene allocates and does not give back shows up as a difference in
        // TearDown.
        heapUsed = Heap_GetUsedSize();
        gCalls.clear();
        Pending_SetRecorderForTest(Note);
    }
    void TearDown() override {
        // The scene must end before the heap is compared, or its live layers and pools would count
        // as a leak. Term also runs after tests that never call BtlScene_Init.
        BtlScene_Term();
        Pending_SetRecorderForTest(nullptr);
        EXPECT_EQ(Heap_GetUsedSize(), heapUsed);
        BattleFixture::TearDown();
    }
    u32 heapUsed = 0;
};

TEST_F(BtlSceneTest, LayersComeAndGoInTheirOrders) {
    BtlScene_Init(0);
    const BtlSceneWork *w = BtlScene_GetWork();
    ASSERT_NE(w, nullptr);
    // 31 is 1 + 2 + 4 + 8 + 16: five bits, as many as the five layer handles compared below.
    EXPECT_EQ(w->layerMask, 31);
    EXPECT_EQ(BtlPool_GetCurrent(), 1) << "the effect layer selected its slot last";
    // Three of the five layers show up here. The other two leave no recorded _Init call, so the
    // list walk below is what checks them.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"EftStage_Init", "EftShotMgr_Init", "EftCharRoot_Init"}));
    EXPECT_NE(gEftSprAnimPool, 0u) << "the sprite pool comes first";
    // Each layer is a task of the layer list, in that order.
    const BtlTaskList *layers = BtlScene_GetGroup();
    ASSERT_NE(layers, nullptr);
    std::vector<GAddr> order;
    // Links are game addresses, not pointers: each goes through Port_Ptr before it is read, and
    // address 0 ends the list.
    for (GAddr t = layers->head; t; t = Port_Ptr<BtlTask>(t)->next) order.push_back(t);
    EXPECT_EQ(order, (std::vector<GAddr>{w->stageLayer, w->shotLayer, w->charRootLayer, w->layer3, w->burstLayer}));

    gCalls.clear();
    BtlScene_Reset(1);
    // Reset takes the layers down in the reverse of their creation order and then builds them
    // again in the first order. `w` and `layers` are not fetched again afterwards, so the test
    // also relies on both staying where they were.
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"EftCharRoot_Term", "EftShotMgr_Term", "EftStage_Term", "EftStage_Init",
                                        "EftShotMgr_Init", "EftCharRoot_Init"}));
    // The stage layer alone goes and comes back at the head.
    BtlScene_FreeLayer0();
    // Freeing must zero the handle as well as end the task.
    EXPECT_EQ(w->stageLayer, 0u);
    BtlScene_CreateLayer0();
    EXPECT_EQ(layers->head, w->stageLayer);
}

TEST_F(BtlSceneTest, AStageOnlySceneMakesOnlyTheStageLayer) {
    BtlScene_Init(8);
    const BtlSceneWork *w = BtlScene_GetWork();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"EftStage_Init"}));
    EXPECT_NE(gEftSprAnimPool, 0u);
    EXPECT_NE(w->stageLayer, 0u);
    // The OR of the four handles is 0 only when each one is 0.
    EXPECT_EQ(w->shotLayer | w->charRootLayer | w->layer3 | w->burstLayer, 0u);
}

TEST_F(BtlSceneTest, RatesAndScalesReadOneOutsideTheCharacters) {
    BtlScene_Init(0);
    EXPECT_EQ(BtlScene_GetCharCount(), 2);
    // 0x40000000 is 2.0 and 0x40400000 is 3.0. With two characters the valid indices are 0 and 1,
    // so 2 and -1 test just past both ends.
    BtlScene_SetCharRate(1, 5, F32(0x40000000));
    BtlScene_SetCharRate(2, 0, F32(0x40400000));   // ignored
    BtlScene_SetCharRate(-1, 0, F32(0x40400000));  // ignored
    EXPECT_EQ(BtlScene_GetCharRate(1, 5).bits, 0x40000000u);
    // Character 0 keeps 1.0 in the same rate slot, so the write above reached character 1 alone.
    EXPECT_EQ(BtlScene_GetCharRate(0, 5).bits, kOne.bits);
    // Had the ignored write landed, this would read 3.0. Rates are compared by their bits, so no
    // rounding is allowed for.
    EXPECT_EQ(BtlScene_GetCharRate(2, 0).bits, kOne.bits);
    EXPECT_EQ(BtlScene_GetCharScale(-1).bits, kOne.bits);
    EXPECT_EQ(BtlScene_GetCharScale(0).bits, 0u);  // not computed yet
}

TEST_F(BtlSceneTest, GeneratorStartsOverAndStandsStill) {
    BtlScene_Init(0);
    // The step is x = (x * 714025 + 4096) % 150889, so 4096 is what a state of 0 gives.
    EXPECT_EQ(BtlScene_Rand(), 4096u);
    const u32 second = BtlScene_Rand();
    // 4096 * 714025 + 4096 = 2924650496, and the remainder is 119898. The product exceeds a signed
    // 32-bit int, hence the ull.
    EXPECT_EQ(second, static_cast<u32>((4096ull * 714025 + 4096) % 150889));
    BtlScene_Reset(0);
    EXPECT_EQ(BtlScene_Rand(), 4096u);
    // Equal bounds return without a draw. The next Rand proves it: it is still the second number
    // of the sequence.
    EXPECT_EQ(BtlScene_RandRange(5, 5), 5);
    EXPECT_EQ(BtlScene_Rand(), second);  // RandRange(5, 5) drew nothing
    for (int i = 0; i < 200; i++) {
        // The bounds come in reverse here. The result must still lie from 3 to 7, both ends
        // allowed.
        const int v = BtlScene_RandRange(7, 3);
        EXPECT_GE(v, 3);
        EXPECT_LE(v, 7);
    }
}

// A requested stage change waits for a running fight with 10 seconds or more left (or no time
// limit) outside modes 4 to 7, then fires once.
TEST_F(BtlSceneTest, RequestedStageChangeWaitsForTheFight) {
    struct Case {
        const char *name;
        int mode, limitIndex, timeLeft, fighting;
        // How many times the change is expected to fire over two checks: 1 or 0.
        size_t fired;
    };
    // The rows sit on the edges of the rule: 10 seconds against 9, and mode 7 against 8. Limit
    // index 0 means no limit, which is why the first row fires with 0 seconds left.
    const Case cases[] = {
        {"fight, no limit", 0, 0, 0, 1, 1}, {"fight, 10 s left", 0, 3, 10, 1, 1},
        {"fight, 9 s left", 0, 3, 9, 1, 0}, {"not fighting", 0, 0, 0, 0, 0},
        {"mode 4", 4, 0, 0, 1, 0},          {"mode 7", 7, 0, 0, 1, 0},
        {"mode 8", 8, 0, 0, 1, 1},
    };
    // Note would drop "BtlStage_RequestChange", which has neither _Init nor _Term in it, so this
    // recorder keeps all names.
    Pending_SetRecorderForTest([](const char *call) { gCalls.push_back(call); });
    BtlScene_Init(0);
    for (const Case &c : cases) {
        gBattleWork.setup.rule.mode = c.mode;
        gBattleWork.setup.rule.timeLimit = c.limitIndex;
        Fake_Sequence().clock.timeLeft = static_cast<s16>(c.timeLeft);
        Fake_Sequence().fighting = c.fighting;
        gCalls.clear();
        BtlScene_RequestStageChange();
        // The first check may fire and use up the request. The second must then find nothing to
        // do, which is how a count of 1 proves it fires once.
        BtlScene_CheckStageChange();
        BtlScene_CheckStageChange();
        EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "BtlStage_RequestChange"), static_cast<long>(c.fired))
            << c.name;
        // A request that could not fire stays pending. It is cleared below so that it cannot fire
        // in the next row.
        EXPECT_EQ(BtlScene_IsStageChangeRequested(), c.fired ? 0 : 1) << c.name;
        BtlScene_ClearStageChangeRequest();
    }
    Pending_SetRecorderForTest(Note);
}

struct StopCase {
    const char *name;
    // `frozen` and `rushObj` are set on object 3, the one asked about. `anyFrozen` is the answer
    // for the whole battle and `rush0` belongs to slot 0.
    int tag, paused, ready, frozen, anyFrozen, rush0, rushObj;
    int stopped[7];  // kinds 0..6 for object 3
};

TEST_F(BtlSceneTest, StopRules) {
    // Rows change one input from "quiet" where they can. Kind 0 shows the tag rule: outside tag
    // battles it stops when anyone is frozen, but in a tag battle it follows object 3's own
    // freeze.
    const StopCase cases[] = {
        {"quiet", 0, 0, 1, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"paused", 0, 1, 1, 0, 0, 0, 0, {1, 1, 1, 1, 1, 1, 1}},
        {"stage not ready", 0, 0, 0, 0, 0, 0, 0, {0, 0, 1, 1, 1, 1, 1}},
        {"fighter frozen", 0, 0, 1, 1, 0, 0, 0, {0, 1, 0, 0, 0, 0, 0}},
        {"someone frozen", 0, 0, 1, 0, 1, 0, 0, {1, 0, 0, 0, 0, 0, 0}},
        {"side 0 rushes", 0, 0, 1, 0, 0, 1, 0, {1, 0, 0, 0, 0, 0, 0}},
        {"fighter rushes", 0, 0, 1, 0, 0, 0, 1, {0, 0, 0, 0, 1, 0, 0}},
        {"tag, someone frozen", 1, 0, 1, 0, 1, 0, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"tag, fighter frozen", 1, 0, 1, 1, 0, 0, 0, {1, 1, 0, 0, 0, 0, 0}},
    };
    for (const StopCase &c : cases) {
        Fake_Tag().active = c.tag;
        FakeChars &f = Fake_Chars();
        // Starting from a blank fake keeps the previous row's flags out of this one.
        f = FakeChars{};
        f.stageReady = c.ready;
        f.frozen[3] = c.frozen;
        f.anyFrozen = c.anyFrozen;
        f.rush[0] = c.rush0;
        f.rush[3] = c.rushObj;
        gBattleWork.flags = c.paused ? u64{kBwPaused} : 0;
        for (int kind = 0; kind < 7; kind++)
            EXPECT_EQ(BtlScene_IsEffectStopped(3, kind), c.stopped[kind]) << c.name << " kind " << kind;
        // Time as a whole stops for the pause or an unready stage alone. Freezes and rushes stop
        // single effect kinds.
        EXPECT_EQ(BtlScene_IsTimeStopped(), c.paused || !c.ready) << c.name;
    }
    // gBattleWork is global and the last row need not be the paused one, so the flags are cleared
    // by hand.
    gBattleWork.flags = 0;
}

struct HideCase {
    const char *name;
    int tag, hidden, changing, frozen, anyFrozen, rushObj, rush1, camPriority, ready;
    int hiddenKinds[8];  // kinds 0..7 for object 3
};

TEST_F(BtlSceneTest, HideRules) {
    // Compare the rows that start from "hidden": a rush shows kind 1 again (1 becomes 0), while a
    // loading stage hides kinds 2, 5 and 7 as well. Adding the freeze hides all eight.
    const HideCase cases[] = {
        {"shown", 0, 0, 0, 0, 0, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"hidden", 0, 1, 0, 0, 0, 0, 0, 0, 1, {0, 1, 0, 1, 1, 0, 1, 0}},
        {"hidden, frozen", 0, 1, 0, 1, 1, 0, 0, 0, 1, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"hidden, stage loading", 0, 1, 0, 0, 0, 0, 0, 0, 0, {0, 1, 1, 1, 1, 1, 1, 1}},
        {"hidden, rushing", 0, 1, 0, 0, 0, 1, 0, 0, 1, {0, 0, 0, 1, 1, 0, 1, 0}},
        {"changing", 0, 0, 1, 0, 0, 0, 0, 0, 1, {1, 1, 1, 1, 1, 0, 0, 1}},
        {"rushing", 0, 0, 0, 0, 0, 1, 0, 0, 1, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"side 1 rushes", 0, 0, 0, 0, 0, 0, 1, 0, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"camera priority", 0, 0, 0, 0, 0, 0, 0, 1, 1, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"tag, hidden", 1, 1, 0, 0, 0, 0, 0, 1, 1, {1, 1, 0, 1, 1, 0, 1, 0}},
        {"tag, changing", 1, 0, 1, 0, 0, 0, 0, 0, 1, {1, 1, 1, 1, 1, 0, 0, 1}},
    };
    for (const HideCase &c : cases) {
        Fake_Tag().active = c.tag;
        FakeChars &f = Fake_Chars();
        f = FakeChars{};
        f.stageReady = c.ready;
        f.hidden[3] = c.hidden;
        f.changing[3] = c.changing;
        f.frozen[3] = c.frozen;
        f.anyFrozen = c.anyFrozen;
        f.rush[3] = c.rushObj;
        // Slot 1 is a side, not the object asked about: its rush hides kind 0 and leaves the
        // others shown.
        f.rush[1] = c.rush1;
        f.camPriority = c.camPriority;
        for (int kind = 0; kind < 8; kind++)
            EXPECT_EQ(BtlScene_IsEffectHidden(3, kind), c.hiddenKinds[kind]) << c.name << " kind " << kind;
    }
}
}  // namespace
