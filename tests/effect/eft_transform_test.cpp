#include "battle/effect/eft_transform.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "battle/stage/stg_fx.h"
#include "fake_weapon.h"
#include "port/core/pending.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
std::vector<std::string> gCalls;
void Record(const char *call) {
    const std::string c = call;
    // Only what shows on screen: colour mode, stage drawing, killed primitives (the tint and the
    // ripples are read from the stage effects).
    for (const char *k : {"MaskBit3", "EftStage_SetDrawOn", "EftEmit_KillAll"})
        if (c.find(k) != std::string::npos) gCalls.push_back(c);
}

class Transform : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        StgTint_Init();
        ScrWarp_Init();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_WeaponReset();
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftTransformMgrClass, 0));
        ASSERT_TRUE(EftTransform_GetMgr());
        gCalls.clear();
        Pending_SetRecorderForTest(Record);
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftTransform_GetMgr());
        ScrWarp_Term();
    }
    // The flash tint's slot flags (3 fading in, 5 fading out) and the ripples started.
    static int Tint() { return StgTint_Work()->slot[1].flags; }
    static int Ripples() { return ScrWarp_Get()->count[0]; }
    // Runs one frame; returns the calls it made.
    std::vector<std::string> Frame() {
        gCalls.clear();
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
        BtlTaskList_Draw(root);
        return gCalls;
    }
    BtlTaskList *root = nullptr;
};

using Calls = std::vector<std::string>;

// A flash asked before the first update starts on the second, lasts ten phase-2 updates and ends
// on the eleventh with the tint back and two ripples.
TEST_F(Transform, FlashTiming) {
    const EftTransformArg req = {0, 0};
    ASSERT_EQ(EftTransform_Start(&req), 1);
    ASSERT_EQ(EftTransform_Flash(), 1);
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_EQ(Tint(), 0);
    EXPECT_EQ(Frame(), (Calls{"EftStage_SetDrawOn 0", "BtlCharApi_ObjSetMaskBit3 0"}));
    EXPECT_EQ(Tint(), 3);
    for (int i = 1; i <= 10; i++) {
        EXPECT_EQ(Frame(), Calls{}) << "phase-2 update " << i;
        EXPECT_EQ(Tint(), 3) << i;
        EXPECT_EQ(Ripples(), 0) << i;
    }
    EXPECT_EQ(Frame(), (Calls{"BtlCharApi_ObjClearMaskBit3 0"}));
    EXPECT_EQ(Tint(), 5);
    EXPECT_EQ(Ripples(), 2);
    EXPECT_EQ(Frame(), Calls{});
    EXPECT_EQ(Ripples(), 2);
}

// An end before the flash: no tint or ripples; the term turns stage effects back on; a new
// transformation may start at once and the old term leaves it alone.
TEST_F(Transform, EndBeforeFlash) {
    const EftTransformArg req = {1, 7};
    ASSERT_EQ(EftTransform_Start(&req), 1);
    EXPECT_EQ(EftTransform_OwnedBy(1), 1);
    EXPECT_EQ(EftTransform_OwnedBy(0), 0);
    Frame();
    ASSERT_EQ(EftTransform_End(), 1);
    EXPECT_EQ(EftTransform_OwnedBy(1), 0);
    const EftTransformArg next = {0, 2};
    ASSERT_EQ(EftTransform_Start(&next), 1);
    Calls all;
    for (int i = 0; i < 3; i++)
        for (const std::string &c : Frame()) all.push_back(c);
    EXPECT_EQ(all, Calls{"EftStage_SetDrawOn 1"});
    EXPECT_EQ(Tint(), 0);
    EXPECT_EQ(Ripples(), 0);
    EXPECT_EQ(EftTransform_OwnedBy(0), 1);
    EXPECT_EQ(EftTransform_Flash(), 1);
}

TEST_F(Transform, RefusedRequests) {
    struct {
        EftTransformArg req;
        int want;
    } cases[] = {{{0, 11}, 0}, {{0, -1}, 0}, {{0, 10}, 1}, {{1, 3}, 0}};  // the last: one is running
    for (const auto &c : cases) EXPECT_EQ(EftTransform_Start(&c.req), c.want) << c.req.kind;
    EXPECT_EQ(EftTransform_End(), 1);
    EXPECT_EQ(EftTransform_End(), 0);
    EXPECT_EQ(EftTransform_Flash(), 0);
    EXPECT_EQ(EftTransform_GetSet(11), 0u);
    EXPECT_EQ(EftTransform_GetSet(2), EftTransform_GetSet(4));
    EXPECT_NE(EftTransform_GetSet(5), EftTransform_GetSet(4));
}

// A reset during the flash kills the set's primitives; the term still restores everything.
TEST_F(Transform, ResetDuringFlashRestores) {
    const EftTransformArg req = {0, 1};
    ASSERT_EQ(EftTransform_Start(&req), 1);
    Frame();
    EftTransform_Flash();
    Frame();
    Frame();
    gCalls.clear();
    BtlTaskList_Reset(root, 0);
    BtlTaskList_Update(root);
    EXPECT_EQ(gCalls, (Calls{"EftEmit_KillAll", "BtlCharApi_ObjClearMaskBit3 0", "EftStage_SetDrawOn 1"}));
    EXPECT_EQ(Tint(), 5);
    EXPECT_EQ(Ripples(), 2);
    EXPECT_EQ(EftTransform_OwnedBy(0), 0);
}
}  // namespace
