// Body effects: one per object 0..9 by id, the list's capacity from the scene's characters, the
// placing at node 3 toward node 46, the first-update phase, the soft stop (held while the owner's
// effects stand still), the start again after the term, and a common pack without set 575.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/effect_chara/eft_bodyfx.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_ptcl.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "port/fpu/host_float.h"
#include "support/eft_one_part_pack.h"
#include "sys/common.h"
#include "sys/heap.h"

namespace {
// Length of the set's ending, which the soft-stop test counts in frames. The tests put a one-part
// pack into the common resource, open a task list with the body effect manager and start effects
// by object id. They then follow an effect through the manager's task table, where a zero entry
// means that the object has none.
constexpr int kEndFrames = 3;

std::vector<u8> CommonPack(bool withSet) { return EftOnePartCommonPack(kEftBodyFxEntry, kEndFrames, withSet); }

int sChars = 2;
std::vector<int> sNodesAsked;
// Node 46 sits 10 above the other nodes in y, so an effect at node 3 has to point straight up.
// Object 1 reports 0.25 to test the lower limit of the scale.
const EftBodyFxNeighbours kN = {[] { return sChars; },
                                [](int c) { return c == 1 ? F32(0x3E800000) : kOne; },  // 0.25 for object 1
                                [](int c, int n, Vec4 *out) {
                                    sNodesAsked.push_back(n);
                                    *out = n == 46 ? P(c, 10, 100) : P(c, 0, 100);
                                }};

class BodyFxTest : public EftDrawTest {
protected:
    BtlTaskList *root = nullptr;
    GAddr savedCommon = 0;
    static inline u32 sCommon[4] = {};
    void SetUp() override {
        EftDrawTest::SetUp();
        FakeFamilyGates();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        sChars = 2;
        sNodesAsked.clear();
        EftBodyFx_SetNeighboursForTest(&kN);
        savedCommon = Common_Res();
    }
    // Destroying the root must clear the manager. The common resource is put back afterwards, as
    // it is shared with other tests.
    void TearDown() override {
        if (root) BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftBodyFx_GetMgr());
        Common_Res() = savedCommon;
        EftBodyFx_SetNeighboursForTest(nullptr);
        EftDrawTest::TearDown();
    }
    // The pack has to be in place before the manager is added, because the manager binds its set
    // on creation. An open root is closed first, so a test may call this again with another pack.
    void Open(bool withSet = true) {
        if (root) BtlTaskList_DestroyRoot();
        sCommon[2] = EftHeapBytes(CommonPack(withSet));
        Common_Res() = Port_Addr(sCommon);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBodyFxMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftPtclMgrClass, 0));
        ASSERT_TRUE(EftBodyFx_GetMgr());
    }
    void Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_PostUpdate(root);
    }
    static BtlTask *TaskOf(int objId) {
        const GAddr t = EftBodyFx_GetMgr()->task[objId];
        return t ? Port_Ptr<BtlTask>(t) : nullptr;
    }
    // Needs a live effect: TaskOf gives null for an empty entry.
    static EftBodyFx *W(int objId) { return Port_Ptr<EftBodyFx>(TaskOf(objId)->work); }
};

TEST_F(BodyFxTest, CapacityFollowsTheScenesCharacters) {
    // One more than the number of characters, kept between 3 and 11: 1 gives 2 and is raised to 3,
    // 4 gives 5, 12 gives 13 and is cut to 11.
    const int cases[][2] = {{1, 3}, {2, 3}, {4, 5}, {10, 11}, {12, 11}};
    for (const auto &c : cases) EXPECT_EQ(EftBodyFx_Capacity(c[0]), c[1]) << c[0];
    sChars = 1;
    Open();
    for (int o = 0; o < 3; o++) EXPECT_EQ(EftBodyFx_Start(o, kOne), 1) << o;
    // Object 3 has no effect of its own yet. The start fails because the list is full, and its
    // table entry must stay zero.
    EXPECT_EQ(EftBodyFx_Start(3, kOne), 0) << "three tasks in a battle of one";
    EXPECT_EQ(EftBodyFx_GetMgr()->task[3], 0u);
}

TEST_F(BodyFxTest, OnePerObjectByIdAndObjectTenIsRefused) {
    Open();
    EXPECT_EQ(EftBodyFx_Start(10, kOne), 0);
    EXPECT_EQ(EftBodyFx_Start(-1, kOne), 0);
    ASSERT_EQ(EftBodyFx_Start(0, kOne), 1);
    BtlTask *first = TaskOf(0);
    EXPECT_EQ(EftBodyFx_Start(0, kOne), 0) << "the object has one";
    EXPECT_EQ(TaskOf(0), first);
    EXPECT_EQ(first->tag & kBtlTaskTagSide0, kBtlTaskTagSide0);
    ASSERT_EQ(EftBodyFx_Start(1, kOne), 1);
    EXPECT_EQ(TaskOf(1)->tag & kBtlTaskTagSide1, kBtlTaskTagSide1);
    // The owner's 0.25 is raised to the lower limit.
    EXPECT_EQ(W(1)->scale, kHalf) << "a small owner's scale is kept at 0.5";
    // Placed at node 3, pointing toward node 46.
    EXPECT_EQ(W(0)->pos.y, kZero);
    EXPECT_NEAR(Port_HostFloat(W(0)->dir.y), 1.0, 1e-6);
    EXPECT_EQ(W(0)->dir.w, kOne);
    EXPECT_EQ(EftBodyFx_Stop(5), 0) << "no live effect";
    EXPECT_EQ(EftBodyFx_Stop(10), 0);
}

// A soft stop lets the ending run before the task goes. The object stays taken during that time,
// so a new start is refused until the task has ended and cleared its table entry.
TEST_F(BodyFxTest, FirstPhaseThenSoftStopHeldWhileStoppedThenStartAgain) {
    Open();
    ASSERT_EQ(EftBodyFx_Start(0, kOne), 1);
    BtlTask *t = TaskOf(0);
    EftBodyFx *w = W(0);
    EXPECT_EQ(w->phase, 1);
    Frame();
    EXPECT_NE(w->state.handle[0][0], 0u) << "the opening part spawned";
    EXPECT_EQ(w->phase, 1) << "the first post-update keeps the phase";
    Frame();
    EXPECT_EQ(w->phase, 0);
    EXPECT_TRUE(w->flags & kEftBodyFxLive);
    // Object 0's effects stand still from here. Six frames, twice the ending's length, must not
    // move endTime.
    EftWorld().stoppedObj = 0;
    EXPECT_EQ(EftBodyFx_Stop(0), 1);
    for (int f = 0; f < 2 * kEndFrames; f++) Frame();
    EXPECT_EQ(w->endTime, kZero) << "a stop waits while the owner's effects stand still";
    EXPECT_TRUE(BtlTask_IsLinked(t));
    // -99 matches no object, so the ending starts to count. Two frames leave the task linked and
    // the third ends it.
    EftWorld().stoppedObj = -99;
    for (int f = 1; f < kEndFrames; f++) {
        Frame();
        EXPECT_TRUE(BtlTask_IsLinked(t)) << f;
    }
    EXPECT_EQ(EftBodyFx_Start(0, kOne), 0) << "refused until the term";
    Frame();
    EXPECT_FALSE(BtlTask_IsLinked(t)) << "ended once the end frames passed";
    EXPECT_EQ(EftBodyFx_GetMgr()->task[0], 0u);
    EXPECT_EQ(EftBodyFx_Stop(0), 0);
    EXPECT_EQ(EftBodyFx_Start(0, kOne), 1);
}

TEST_F(BodyFxTest, ResetEndsTheEffectAndFreesItsObject) {
    Open();
    ASSERT_EQ(EftBodyFx_Start(2, kOne), 1);
    Frame();
    BtlTaskList_Reset(root, kBtlTaskTagSide1);
    // The entry is checked after one more frame, once the reset effect has left the list.
    Frame();
    EXPECT_EQ(EftBodyFx_GetMgr()->task[2], 0u);
}

// The manager is still created without its set. It keeps a zero header, and a start is refused
// because of it.
TEST_F(BodyFxTest, CommonPackWithoutTheSetStartsNothing) {
    Open(false);
    EXPECT_EQ(EftBodyFx_GetMgr()->set.hdr, 0u) << "the set reader refused it";
    EXPECT_EQ(EftBodyFx_Start(0, kOne), 0);
    Frame();
}
}  // namespace
