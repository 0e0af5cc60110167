// Technique event timelines: events from animation marks or a skill's frames, the end and
// interruption rules of supers and skills, the lead and life timers in the draw, and the stop,
// restart and expire requests.
#include "battle/effect_sets/eft_tech_evt.h"

#include <gtest/gtest.h>

#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_scene.h"
#include "fake_fighters.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
int gInSkill;
s32 gAttrs[2];  // each object's animation marks this frame
int InSkill(int) { return gInSkill; }
int TestAttr(int objId, int mask) { return objId >= 0 && objId < 2 && (gAttrs[objId] & mask) != 0; }

class TechEvt : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        Fake_FightersReset();
        gInSkill = 0;
        gAttrs[0] = gAttrs[1] = 0;
        BtlCharApiHooks h{};
        h.isInSkill = InSkill;
        h.objTestAttr = TestAttr;
        BtlCharApi_SetHooksForTest(&h);
        BtlScene_SetCharCount(2);
        root = BtlTaskList_CreateRoot(2, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftTechEvtClass, 0));
        ASSERT_TRUE(EftTechEvt_GetMgr());
        sParam = EftShotParam{};
        for (s16 &f : sParam.frames) f = -1;
        sSlot = EftOwner{};
        sSlot.param = Port_Addr(&sParam);
    }
    void TearDown() override {
        gInSkill = 0;
        gAttrs[0] = gAttrs[1] = 0;
        BtlTaskList_DestroyRoot();
        EXPECT_FALSE(EftTechEvt_GetMgr());
    }
    // One frame: update (events), then draw (timers). Returns the owner's events.
    s32 Frame() {
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        return EftTechEvt_GetEvents(0);
    }
    BtlTask *Start(int kind, s32 lead, s32 life) {
        sParam.kind = static_cast<s8>(kind);
        return EftTechEvt_Start(Port_Addr(&sSlot), lead, life);
    }
    static EftTechEvtTask *W(BtlTask *t) { return Port_Ptr<EftTechEvtTask>(t->work); }
    BtlTaskList *root = nullptr;
    static inline EftShotParam sParam{};  // program data: read through game addresses
    static inline EftOwner sSlot{};
};

// A super with lead 25 and life 45: the hold is released in the draw of the 25th frame counting
// the start's; the life timer runs from the fire and the end follows it.
TEST_F(TechEvt, SuperLeadAndLife) {
    Fake_Fighters().inTechnique = 1;
    BtlTask *t = Start(1, 25, 45);
    ASSERT_TRUE(t);
    gAttrs[0] = 0x200 | 0x400;
    EXPECT_EQ(Frame(), kTechEvtStart | kTechEvtFire);
    gAttrs[0] = 0;
    EXPECT_EQ(W(t)->arg.fireTimer, 24);
    EXPECT_EQ(W(t)->arg.endTimer, 43);
    for (int f = 2; f <= 44; f++) EXPECT_EQ(Frame(), 0) << f;
    EXPECT_EQ(W(t)->arg.endTimer, 0);
    EXPECT_FALSE(W(t)->flags & (kTechTaskStarted | kTechTaskFired));
    EXPECT_EQ(Frame(), kTechEvtEnd);
}

// A restart or an expire in a frame whose word has the end bit is ignored; a stop removes it
// and freezes the timers.
TEST_F(TechEvt, RequestsAroundTheEnd) {
    Fake_Fighters().inTechnique = 1;
    BtlTask *t = Start(1, 5, 1);  // life timer already out
    gAttrs[0] = 0x400;
    BtlTaskList_Update(root);
    ASSERT_EQ(EftTechEvt_GetEvents(0), kTechEvtFire | kTechEvtEnd);
    EftTechEvt_RequestRestart(0);
    EftTechEvt_RequestExpire(0);
    const EftTechEvtEntry &e = Port_Ptr<EftTechEvtEntry>(EftTechEvt_GetMgr()->entries)[0];
    EXPECT_EQ(e.requests, 0);
    EftTechEvt_RequestStop(0);
    EXPECT_EQ(EftTechEvt_GetEvents(0), kTechEvtFire) << "the stop takes the end bit back";
    BtlTaskList_Draw(root);
    EXPECT_EQ(W(t)->arg.fireTimer, 5) << "timers frozen";
    EXPECT_EQ(e.requests, kTechReqStop) << "the stop stays";
}

// A skill that leaves its action after firing ends; before firing it is interrupted. Skill
// frames (0, 10, 20) stand for the marks.
TEST_F(TechEvt, SkillLeavingItsAction) {
    const struct {
        const char *name;
        int leaveAt;  // the frame at which the skill is left
        s32 want;
    } cases[] = {{"before the fire", 5, kTechEvtInterrupted}, {"after the fire", 15, kTechEvtEnd}};
    for (const auto &c : cases) {
        sParam.frames[0] = 0, sParam.frames[1] = 10, sParam.frames[2] = 20;
        gInSkill = 1;
        BtlTask *t = Start(0, 5, 100);
        ASSERT_TRUE(t);
        EXPECT_EQ(W(t)->useFrames, 1);
        s32 seen = 0;
        for (int f = 0; f < c.leaveAt; f++) seen |= Frame();
        EXPECT_EQ(seen & kTechEvtEnd, 0) << c.name;
        gInSkill = 0;
        EXPECT_EQ(Frame() & (kTechEvtEnd | kTechEvtInterrupted), c.want) << c.name;
        EXPECT_EQ(Port_Ptr<BtlTaskList>(EftTechEvt_GetMgr()->list)->head, 0u) << c.name << ": the timeline ends";
    }
}

// A skill with frames raises start, fire and end at frames 0, 10 and 20; without frames it
// follows the marks.
TEST_F(TechEvt, SkillFrames) {
    sParam.frames[0] = 0, sParam.frames[1] = 10, sParam.frames[2] = 20;
    gInSkill = 1;
    Start(0, 5, 100);
    int startAt = -1, fireAt = -1, endAt = -1;
    for (int f = 0; f < 25; f++) {
        const s32 ev = Frame();
        if ((ev & kTechEvtStart) && startAt < 0) startAt = f;
        if ((ev & kTechEvtFire) && fireAt < 0) fireAt = f;
        if ((ev & kTechEvtEnd) && endAt < 0) endAt = f;
    }
    EXPECT_EQ(startAt, 0);
    EXPECT_EQ(fireAt, 10);
    EXPECT_EQ(endAt, 20);
}

// In a rush technique the opponent's own marks go into the opponent's word.
TEST_F(TechEvt, RushMarksGoToTheirOwners) {
    Fake_Fighters().inTechnique = 1;
    sParam.sub = 5;
    Start(1, 5, 100);
    gAttrs[1] = 0x1000;
    gAttrs[0] = 0x200;
    EXPECT_EQ(Frame(), kTechEvtStart);
    EXPECT_EQ(EftTechEvt_GetEvents(1), kTechEvt4);
    Fake_Fighters().inTechnique = 0;
    EXPECT_EQ(Frame(), kTechEvtInterrupted);
}

TEST_F(TechEvt, NoManagerNoEvents) {
    BtlTaskList_DestroyRoot();
    EXPECT_EQ(EftTechEvt_GetEvents(0), 0);
    EXPECT_EQ(EftTechEvt_Start(Port_Addr(&sSlot), 1, 1), nullptr);
    EftTechEvt_RequestStop(0);
    root = BtlTaskList_CreateRoot(2, 0);
    ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftTechEvtClass, 0));
}
}  // namespace
