// The effect family pattern on the kit's family: Create and its limits, the handle checks without
// a generation, the stop and hide gates, owner tags with the scene's reset masks, and teardown.
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "eft_family_kit.h"

namespace {
class EffectFamily : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftFamily_ResetForTest();
        Kit_Terms() = 0;
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftFamily_HasMgr(EftFamilyId::TestKit)) << "the manager's term closes the family";
        EftDrawTest::TearDown();
    }
    BtlTask *StartMgr() {
        BtlTask *m = BtlTaskList_AddTail(root, &gKitMgrClass, 0);
        EXPECT_TRUE(m && EftFamily_HasMgr(EftFamilyId::TestKit));
        return m;
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    BtlTaskList *root = nullptr;
};

TEST_F(EffectFamily, CreateIsNullWithoutManagerOrFreeTask) {
    EXPECT_FALSE(Kit_Create(0)) << "no manager";
    EXPECT_EQ(EftFamily_Count(EftFamilyId::TestKit), 0);
    StartMgr();
    std::vector<BtlTask *> live;
    for (int i = 0; i < kKitCapacity; i++) live.push_back(Kit_Create(i));
    for (BtlTask *t : live) EXPECT_TRUE(EftFamily_IsAlive(&gKitKind, t));
    EXPECT_FALSE(Kit_Create(9)) << "the list is full: the request is dropped, nothing evicted";
    EXPECT_EQ(EftFamily_Count(EftFamilyId::TestKit), kKitCapacity);
    for (BtlTask *t : live) EXPECT_TRUE(EftFamily_IsAlive(&gKitKind, t));
    // Effects are appended: oldest first in the list.
    const BtlTaskList *list = EftFamily_List(EftFamilyId::TestKit);
    EXPECT_EQ(list->head, Port_Addr(live.front()));
    EXPECT_EQ(list->tail, Port_Addr(live.back()));
}

TEST_F(EffectFamily, FreedTaskIsReusedAndTheOldHandleSteersIt) {
    StartMgr();
    BtlTask *a = Kit_Create(0);
    BtlTask *b = Kit_Create(1);
    BtlTask *c = Kit_Create(2);
    ASSERT_TRUE(a && b && c);
    const s32 oldSerial = Kit_Work(b)->serial;
    EXPECT_EQ(EftFamily_Kill(&gKitKind, b), 1);
    EXPECT_TRUE(EftFamily_IsAlive(&gKitKind, b)) << "a kill ends the effect at its next update";
    EXPECT_EQ(EftFamily_Stop(&gKitKind, b), 1) << "and the handle still steers it until then";
    Frame();
    EXPECT_FALSE(EftFamily_IsAlive(&gKitKind, b));
    EXPECT_EQ(EftFamily_Stop(&gKitKind, b), 0) << "dead handle while the task is free";
    EXPECT_EQ(Kit_Terms(), 1);

    // The free chain is last in, first out: the next Create takes b's task, and b steers it.
    BtlTask *d = Kit_Create(5);
    ASSERT_EQ(d, b);
    EXPECT_NE(Kit_Work(b)->serial, oldSerial);
    EXPECT_EQ(EftFamily_Stop(&gKitKind, b), 1);
    EXPECT_EQ(Kit_Work(d)->flags & kEftFxStop, kEftFxStop);
    EXPECT_EQ(Kit_Work(d)->flags & kEftFxEnd, 0u) << "the old kill does not carry over";
}

TEST_F(EffectFamily, ControlOperationsRefuseForeignNullAndDeadHandles) {
    BtlTask *mgr = StartMgr();
    BtlTask *live = Kit_Create(0);
    BtlTask *dead = Kit_Create(1);
    EftFamily_Kill(&gKitKind, dead);
    Frame();
    // A task of another class with a work record whose flags word has the alive bit.
    static const BtlTaskCls kOther = BtlTaskCls_Make([](BtlTask *) {}, nullptr, nullptr, nullptr, nullptr, nullptr);
    BtlTaskList *other = BtlTask_CreateChildList(BtlTaskList_AddTail(root, &kOther, 0), 1, sizeof(KitWork));
    ASSERT_TRUE(other);
    BtlTask *foreign = BtlTaskList_AddTail(other, &kOther, 0);
    Kit_Work(foreign)->flags = kEftFxAlive;
    struct Case {
        const char *name;
        BtlTask *task;
        int live;
    };
    const Case cases[] = {
        {"live", live, 1}, {"null", nullptr, 0}, {"dead", dead, 0}, {"foreign", foreign, 0}, {"manager", mgr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const u32 before = c.task && c.task->work ? Kit_Work(c.task)->flags : 0;
        EXPECT_EQ(EftFamily_IsAlive(&gKitKind, c.task), c.live);
        EXPECT_EQ(EftFamily_LiveFlags(&gKitKind, c.task) != nullptr, c.live != 0);
        EXPECT_EQ(EftFamily_Live<KitWork>(&gKitKind, c.task) != nullptr, c.live != 0);
        EXPECT_EQ(EftFamily_Stop(&gKitKind, c.task), c.live);
        if (!c.live && c.task && c.task->work) {
            EXPECT_EQ(Kit_Work(c.task)->flags, before) << "nothing written";
        }
    }
    EXPECT_EQ(Kit_Work(live)->flags, kEftFxAlive | kEftFxStop);
}

// The gates: a stopped owner's effect does not step, a hidden one (or a view-only one whose
// fighter is out of view) does not draw; the end test runs in any case.
TEST_F(EffectFamily, StopAndHideGates) {
    StartMgr();
    struct Case {
        const char *name;
        bool stopped, hidden, outOfView, viewOnly;
        int steps, draws;
    };
    const Case cases[] = {
        {"free", false, false, false, false, 2, 2},
        {"stopped", true, false, false, false, 0, 2},
        {"hidden", false, true, false, false, 2, 0},
        {"out of view", false, false, true, false, 2, 2},
        {"view only, out of view", false, false, true, true, 2, 0},
        {"view only, in view", false, false, false, true, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int obj = 3;
        EftWorld().stoppedObj = c.stopped ? obj : -99;
        EftWorld().hiddenObj = c.hidden ? obj : -99;
        EftWorld().outOfViewObj = c.outOfView ? obj : -99;
        BtlTask *t = Kit_Create(obj, 0, 0, c.viewOnly);
        ASSERT_TRUE(t);
        Frame();
        Frame();
        EXPECT_EQ(Kit_Work(t)->steps, c.steps);
        EXPECT_EQ(Kit_Work(t)->draws, c.draws);
        EftFamily_Kill(&gKitKind, t);
        Frame();
        EXPECT_FALSE(EftFamily_IsAlive(&gKitKind, t)) << "the end test runs while stopped";
    }
    EftWorld().stoppedObj = EftWorld().hiddenObj = EftWorld().outOfViewObj = -99;
    BtlTask *t = Kit_Create(1, 2);
    Frame();
    EXPECT_TRUE(EftFamily_IsAlive(&gKitKind, t));
    Frame();
    EXPECT_FALSE(EftFamily_IsAlive(&gKitKind, t)) << "a family that is finished ends itself";
}

// Owner tags and the scene's reset masks: mode 0 (mask 0) ends every effect, mode 2 (0x800) those
// of object 0, mode 3 (0x1000) those of any other owner; the manager stays in every mode.
TEST_F(EffectFamily, ResetsEndTheTaggedEffectsAndKeepTheManager) {
    EXPECT_EQ(EftFamily_OwnerTag(0), kBtlTaskTagSide0);
    EXPECT_EQ(EftFamily_OwnerTag(1), kBtlTaskTagSide1);
    EXPECT_EQ(EftFamily_OwnerTag(7), kBtlTaskTagSide1);
    StartMgr();
    struct Case {
        const char *name;
        u32 mask;
        bool keeps[3];  // effects of objects 0, 1, 2
    };
    const Case cases[] = {
        {"mode 0", 0, {false, false, false}},
        {"mode 2", kBtlTaskTagSide0, {false, true, true}},
        {"mode 3", kBtlTaskTagSide1, {true, false, false}},
        {"mode 4", kBtlTaskTagGroup3, {true, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BtlTask *t[3];
        for (int i = 0; i < 3; i++) ASSERT_TRUE(t[i] = Kit_Create(i));
        EXPECT_EQ(t[0]->tag, kBtlTaskTagSide0);
        EXPECT_EQ(t[2]->tag, kBtlTaskTagSide1);
        BtlTaskList_Reset(root, c.mask);
        EXPECT_TRUE(EftFamily_HasMgr(EftFamilyId::TestKit));
        for (int i = 0; i < 3; i++) EXPECT_EQ(EftFamily_IsAlive(&gKitKind, t[i]) != 0, c.keeps[i]) << "object " << i;
        BtlTaskList_Reset(root, 0);
        EXPECT_EQ(EftFamily_Count(EftFamilyId::TestKit), 0);
    }
}

// Teardown with live effects: the manager's term runs first and closes the family, then the
// effects' terms run; nothing is read after it is freed (the sanitizer build checks).
TEST_F(EffectFamily, TeardownEndsLiveEffectsAfterTheManager) {
    BtlTask *mgr = StartMgr();
    for (int i = 0; i < kKitCapacity; i++) ASSERT_TRUE(Kit_Create(i));
    Frame();
    BtlTask_Kill(mgr);
    EXPECT_FALSE(EftFamily_HasMgr(EftFamilyId::TestKit));
    EXPECT_EQ(Kit_Terms(), kKitCapacity);
    EXPECT_FALSE(Kit_Create(0));
    StartMgr();
    EXPECT_TRUE(Kit_Create(0)) << "a new manager opens the family again";
}
}  // namespace
