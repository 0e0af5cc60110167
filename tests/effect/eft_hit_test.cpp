/*
 * Drives the hit records of techniques and ki blasts through one or more frames and checks what
 * they leave on their tasks. Each test fills global tasks, sources and definitions, registers
 * records that point at them by game address, then calls the hit code on those records. A frame
 * runs in order: begin, register, test or flag hits, update results, spawn impacts. The list and
 * its shapes last one frame, while tags, hit counts and results stay on the task and carry over to
 * the next.
 */
#include "battle/effect/eft_hit.h"

#include <string>

#include <gtest/gtest.h>

#include "fake_fighters.h"
#include "vu0/vu0.h"

namespace {
// Records point at tasks, sources and definitions in game memory: globals.
BtlTask gTask[4];
EftHitSrc gSrc[4];
EftHitDef gDef[4];
EftHitAtk gAtk[4];

// Takes raw float bits, not numbers: 0x3F800000 is 1, 0x41200000 is 10 and 0x447A0000 is 1,000. A
// plain P(1, 0, 0) would give a tiny denormal instead of 1.
Vec4 P(u32 x, u32 y, u32 z) {
    Vec4 v{};
    v.x = F32(x);
    v.y = F32(y);
    v.z = F32(z);
    v.w = kOne;
    return v;
}

class EftHitT : public ::testing::Test {
protected:
    void SetUp() override {
        Vu0_Init();
        Fake_FightersReset();
        Fake_Impacts().clear();
        Fake_GroundDust() = 0;
        for (int i = 0; i < 4; i++) {
            gTask[i] = BtlTask{};
            gSrc[i] = EftHitSrc{};
            gDef[i] = EftHitDef{};
            gAtk[i] = EftHitAtk{};
            // A technique's record reaches its definition through the source, so a test only has
            // to edit gDef[i]. This link must be set after both structs are cleared.
            gSrc[i].def = Port_Addr(&gDef[i]);
            // Owners alternate 0, 1, 0, 1, so records 0 and 1 belong to opposite sides.
            gSrc[i].objId = i & 1;
            gDef[i].impactFx = -1;
            gDef[i].groundFx = -1;
            gDef[i].scale = kOne;
        }
        EftHit_Init();
        ASSERT_NE(EftHit_GetList(), nullptr);
    }
    void TearDown() override {
        Fake_Pool().current = 5;  // the list goes back to the slot it came from, not the current one
        EftHit_Term();
        EXPECT_EQ(Fake_Pool().wrongSlot, 0);
        // The fake pool is shared by the tests, so the slot is put back before the next SetUp
        // allocates from it.
        Fake_Pool().current = 0;
    }

    // Registers record i (technique with src, or ki blast with atk) at pos, coming from prev.
    static void Register(int i, bool atk, Vec4 pos, Vec4 prev) {
        // Used without a null check, so the list must exist: Register is only for use between
        // EftHit_Init and EftHit_Term.
        EftHitRec *r = EftHit_GetNew();
        r->task = Port_Addr(&gTask[i]);
        if (atk) r->atk = Port_Addr(&gAtk[i]);
        else r->src = Port_Addr(&gSrc[i]);
        r->pos = pos;
        r->prevPos = prev;
        // Sphere a holds the current position and b the previous one. The clamp test relies on
        // this order when it reads shape.a.
        GAddr a = EftHitArena_AllocSphere(), b = EftHitArena_AllocSphere();
        Port_Ptr<EftHitSphere>(a)->pos = pos;
        Port_Ptr<EftHitSphere>(b)->pos = prev;
        EftHit_SetShapeSpheres(r, a, b);
        // Comes last, because a record is only counted once its task, source and shapes are in
        // place. Owner, zone and level are taken from the source during registration, so tests set
        // those fields before calling Register.
        EftHit_Add(r);
    }
    // Indexes the list slot, not the globals. The two agree only when records are registered in
    // the order 0, 1 after a fresh frame.
    static EftHitRec *Rec(int i) { return &EftHit_GetList()->rec[i]; }
};

TEST_F(EftHitT, ClashRows) {
    struct Row {
        const char *name;
        bool atkA, atkB;
        s32 levelA, levelB;
        s8 clsA, kindA, clsB, kindB;
        Vec4 posA, prevA, posB, prevB;
        // Seen from a: 1 means b wins, 2 means a wins, 3 is a draw and 4 is two beams meeting head
        // on. A ki blast against a technique loses whatever the levels, as with 9 against 1.
        int want;
    };
    // With these, a flies from z 0 to 1 and b from 10 to 9, so they close in on each other. The
    // chase row swaps b's two points, so b flies from 9 to 10, away from a.
    const Vec4 o = P(0, 0, 0), z1 = P(0, 0, 0x3F800000), z9 = P(0, 0, 0x41100000), z10 = P(0, 0, 0x41200000);
    const Row rows[] = {
        {"beams head on", false, false, 5, 5, 1, 0, 1, 1, z1, o, z9, z10, 4},
        {"ki blasts equal", true, true, 3, 3, 0, 0, 0, 0, z1, o, z9, z10, 3},
        {"ki blast stronger", true, true, 4, 3, 0, 0, 0, 0, z1, o, z9, z10, 2},
        {"ki blast weaker", true, true, 2, 3, 0, 0, 0, 0, z1, o, z9, z10, 1},
        {"only a ki blast", true, false, 9, 1, 0, 0, 1, 0, z1, o, z9, z10, 1},
        {"only b ki blast", false, true, 1, 9, 1, 0, 0, 0, z1, o, z9, z10, 2},
        {"class-0 techniques: level", false, false, 7, 3, 0, 0, 0, 0, z1, o, z9, z10, 2},
        {"rush kind is no beam: level", false, false, 3, 3, 1, 9, 1, 0, z1, o, z9, z10, 3},
        // a chases b, both flying +z: the one aimed more directly at the other wins.
        {"chase", false, false, 5, 5, 1, 0, 1, 0, z1, o, z10, z9, 2},
    };
    for (const Row &r : rows) {
        // Empties the list, so that each row's pair lands in slots 0 and 1 again.
        EftHit_BeginFrame();
        gAtk[0].level = r.levelA;
        gAtk[1].level = r.levelB;
        // The level goes into both kinds of source, because the row decides which of them the
        // record is registered with.
        gDef[0].level = static_cast<s16>(r.levelA);
        gDef[1].level = static_cast<s16>(r.levelB);
        gDef[0].cls = r.clsA;
        gDef[0].kind = r.kindA;
        gDef[1].cls = r.clsB;
        gDef[1].kind = r.kindB;
        Register(0, r.atkA, r.posA, r.prevA);
        Register(1, r.atkB, r.posB, r.prevB);
        EXPECT_EQ(EftHit_Clash(Rec(0), Rec(1)), r.want) << r.name;
    }
}

TEST_F(EftHitT, ClampPullsBackOnce) {
    // Placeholder stage: inner radius 1,000; the record is at x = 2,000.
    gDef[0].cls = 1;
    Register(0, false, P(0x44FA0000, 0x41200000, 0), P(0, 0, 0));
    EftHit_ClampToStage();
    // The task's position was zero after SetUp, so 1,000 can only have been written by the clamp.
    EXPECT_EQ(gTask[0].pos.x.bits, 0x447A0000u);
    EXPECT_TRUE(gTask[0].tag & kEftTagClamped);
    EftHitSphere *a = Port_Ptr<EftHitSphere>(Rec(0)->shape.a);
    EXPECT_EQ(a->pos.x.bits, 0x447A0000u);
    // The height of 10 is kept: only the horizontal distance is pulled back.
    EXPECT_EQ(a->pos.y.bits, 0x41200000u);
    // Later frames leave it alone.
    EftHit_BeginFrame();
    // x is now 2,048, again outside the radius. The tag from the first frame is still on the task,
    // so the sphere stays at 2,048 and the task at 1,000.
    Register(0, false, P(0x45000000, 0, 0), P(0, 0, 0));
    EftHit_ClampToStage();
    EXPECT_EQ(gTask[0].pos.x.bits, 0x447A0000u);
    EXPECT_EQ(Port_Ptr<EftHitSphere>(Rec(0)->shape.a)->pos.x.bits, 0x45000000u);
    EftHit_UpdateResults();
    EXPECT_EQ(gTask[0].result, 5);
}

// A technique of non-zero class with maxHits 3 hit on five frames: 5 once hitCount passes 3; its
// impact shows once, or at every hit for a rush technique.
TEST_F(EftHitT, MultiHitResultsAndImpacts) {
    struct Row {
        const char *name;
        s8 kind;
        // The count is raised before the results are updated, so the frames see 1, 2, 3, 4 and 5.
        // The fourth is the first above maxHits 3 and gives the first 5.
        std::vector<int> results;
        size_t impacts;
    };
    const Row rows[] = {
        {"beam", 0, {0, 0, 0, 5, 5}, 1},
        {"rush", 9, {0, 0, 0, 5, 5}, 5},
    };
    for (const Row &r : rows) {
        // Hit count and tag live on the task, so a second row without a new SetUp would start with
        // the first row's five hits. It also empties the recorded impacts, which makes the count
        // below per row.
        SetUp();
        gDef[0].cls = 1;
        gDef[0].kind = r.kind;
        gDef[0].maxHits = 3;
        gDef[0].impactFx = 7;
        std::vector<int> got;
        for (int frame = 0; frame < 5; frame++) {
            EftHit_BeginFrame();
            Register(0, false, P(0x3F800000, 0, 0), P(0, 0, 0));
            EXPECT_TRUE(EftHit_IsMultiHit(Rec(0))) << r.name;
            // The fighter pass: a hit, counted, impact re-armed.
            ASSERT_TRUE(EftHit_CanHit(Rec(0), 1)) << r.name;
            // The index is the record's list slot, and the four values repeat the position
            // registered above.
            EftHit_SetTaskFlag(0, kEftTagHitFighter, kOne, kZero, kZero, kOne);
            EftHit_IncHitCount(Rec(0));
            EftHit_RearmImpact(Rec(0));
            EftHit_UpdateResults();
            got.push_back(gTask[0].result);
            // Runs on the frames with result 5 too, which is why the rush row expects five impacts
            // and not three.
            EftHit_SpawnImpacts();
        }
        EXPECT_EQ(got, r.results) << r.name;
        EXPECT_EQ(Fake_Impacts().size(), r.impacts) << r.name;
        for (const FakeImpact &i : Fake_Impacts()) EXPECT_EQ(i.id, 7) << r.name;
        TearDown();
    }
}

TEST_F(EftHitT, CalcResultRows) {
    struct Row {
        const char *name;
        bool atk;
        s8 cls;
        u32 tag;
        s32 defFlags;
        int want;
    };
    const Row rows[] = {
        {"nothing", false, 1, 0, 0, 0},
        {"stage", false, 1, 0x4, 0, 5},
        {"fighter single", false, 1, 0x1, 0, 4},
        {"fighter single flies on", false, 1, 0x1, 0x20, 0},
        {"ki blast fighter", true, 0, 0x1, 0, 4},
        {"between hits", false, 1, 0x8000, 0, 1},
        {"clash", false, 1, 0x8, 0, 4},
        {"guarded", false, 1, 0x2, 0, 5},
        {"guarded multi", false, 1, 0x4002, 0, 0},
        {"struggle wins", false, 1, 0x100 | 0x8 | 0x10, 0, 3},
        {"class 0 struggle", false, 0, 0x100, 0, 2},
        {"class 0 struggle clash", false, 0, 0x108, 0, 3},
        {"class 0 stage", false, 0, 0x4, 0, 0},
    };
    for (const Row &r : rows) {
        EftHit_BeginFrame();
        gDef[0].cls = r.cls;
        gDef[0].flags = r.defFlags;
        Register(0, r.atk, P(0, 0, 0), P(0, 0, 0));
        // Overwrites the whole tag, so nothing a previous row left on the shared task reaches this
        // one.
        gTask[0].tag = r.tag;
        EXPECT_EQ(EftHit_CalcResult(Rec(0)), r.want) << r.name;
        // Calculating a result also changes the task: the 0x8000 bit is used up by the call, so a
        // second call would not see it.
        if (r.tag & 0x8000) { EXPECT_FALSE(gTask[0].tag & 0x8000) << r.name; }
        if (r.defFlags & 0x20) { EXPECT_TRUE(gTask[0].tag & kEftTagFlyOn) << r.name; }
    }
}

TEST_F(EftHitT, CanHitRows) {
    struct Row {
        const char *name;
        bool atk;
        s8 cls, kind;
        s32 recFlags;
        u32 tag;
        // 0 asks about the stage, 1 about a fighter and 2 about a clash. Any other mode, such as
        // 5, passes with every flag of the row set, as long as the record has a task.
        int mode;
        int want;
    };
    const Row rows[] = {
        {"ki clash free", true, 0, 0, 0, 0, 2, 1},
        {"ki clash after hit", true, 0, 0, 0, 0x1, 2, 0},
        {"ki fighter deflected", true, 0, 0, 0, 0x40, 1, 0},
        {"ki stage free", true, 0, 0, 0, 0, 0, 1},
        {"ki stage after stage", true, 0, 0, 0, 0x4, 0, 0},
        {"ki stage filter 20", true, 0, 0, 0x20, 0x4, 0, 1},
        {"ki stage filter 40", true, 0, 0, 0x40, 0, 0, 0},
        {"tech clash free", false, 1, 0, 0, 0, 2, 1},
        {"tech clash no-clash", false, 1, 0, 0, 0x40000, 2, 0},
        {"tech clash clamped", false, 1, 0, 0, 0x4, 2, 0},
        {"tech fighter after hit", false, 1, 0, 0, 0x1, 1, 0},
        {"tech fighter multi", false, 1, 0, 0, 0x4001, 1, 1},
        {"tech fighter no-fighter rec", false, 1, 0, 0x80, 0, 1, 0},
        {"tech fighter no-fighter tag", false, 1, 0, 0, 0x20000, 1, 0},
        {"tech stage class 1", false, 1, 0, 0, 0, 0, 1},
        {"tech stage class 1 struggle", false, 1, 0, 0, 0x100, 0, 0},
        {"tech stage class 0 kind 4", false, 0, 4, 0, 0, 0, 1},
        {"tech stage class 0 kind 1", false, 0, 1, 0, 0, 0, 0},
        {"tech stage filter 20", false, 0, 1, 0x20, 0x10000, 0, 1},
        {"tech stage flies on", false, 1, 0, 0, 0x10000, 0, 0},
        {"tech other mode", false, 1, 0, 0xFF, 0xFFFFF, 5, 1},
    };
    for (const Row &r : rows) {
        EftHit_BeginFrame();
        gDef[0].cls = r.cls;
        gDef[0].kind = r.kind;
        Register(0, r.atk, P(0, 0, 0), P(0, 0, 0));
        // Set after registration, straight on the record. For the stage, 0x20 lets a record
        // through despite its tag or class, while 0x40 stops one whose tag is empty.
        Rec(0)->flags = r.recFlags;
        gTask[0].tag = r.tag;
        EXPECT_EQ(EftHit_CanHit(Rec(0), r.mode), r.want) << r.name;
    }
    // Reuses the last row's record, which mode 5 has just accepted, so the missing task is the
    // only reason for the refusal.
    Rec(0)->task = 0;
    EXPECT_EQ(EftHit_CanHit(Rec(0), 5), 0) << "no task";
}

TEST_F(EftHitT, RegistrationTakesTheZoneHintFromEachSourcesOwnWord) {
    // A ki blast's record is also its shot: the kind beside the owner is no zone.
    gAtk[0].objId = 1;
    // A decoy: the zone read below must be 3, not this 9. The slot of 3 on gSrc[1] plays the same
    // part against its hint of 2.
    gAtk[0].kind = 9;
    gAtk[0].zoneHint = 3;
    gAtk[0].level = 4;
    gSrc[1].zoneHint = 2;
    gSrc[1].slot = 3;
    Register(0, true, P(0, 0, 0), P(0, 0, 0));
    Register(1, false, P(0, 0, 0), P(0, 0, 0));
    EXPECT_EQ(Rec(0)->objId, 1);
    EXPECT_EQ(Rec(0)->zone, 3);
    EXPECT_EQ(Rec(0)->level, 4);
    EXPECT_EQ(Rec(0)->type, 0);
    EXPECT_EQ(Rec(1)->zone, 2);
    EXPECT_EQ(Rec(1)->type, 1);
}

TEST_F(EftHitT, SixtyFifthRegistrationRestartsTheList) {
    for (int i = 0; i < 65; i++) {
        EftHitRec *r = EftHit_GetNew();
        r->task = Port_Addr(&gTask[0]);
        // Restarting the list does not empty the arena, so 65 pairs of these shapes have to fit in
        // one frame. Otherwise the last registration would be skipped and the count would be 0.
        EftHit_SetShapeBoxes(r, EftHitArena_Alloc20A(), EftHitArena_Alloc20B());
        EftHit_Add(r);
    }
    EXPECT_EQ(EftHit_GetList()->count, 1);
}

// A frame's shapes beyond the 6,144 bytes: the allocators answer 0 and that registration is
// skipped; the next frame has room again.
TEST_F(EftHitT, FullArenaSkipsRegistrationUntilNextFrame) {
    for (int i = 0; i < 64; i++) {
        EftHitRec *r = EftHit_GetNew();
        r->task = Port_Addr(&gTask[0]);
        // Two boxes for each of 64 records fill the arena exactly: 6,144 / 128 is 48 bytes a box.
        GAddr a = EftHitArena_AllocBox(), b = EftHitArena_AllocBox();
        ASSERT_NE(a, 0u);
        ASSERT_NE(b, 0u);
        EftHit_SetShapeBoxes(r, a, b);
        EftHit_Add(r);
    }
    EXPECT_EQ(EftHit_GetList()->count, 64);
    EXPECT_EQ(EftHitArena_AllocSphere(), 0u);
    EftHitArena *ar = EftHit_GetArena();
    EXPECT_EQ(ar->cur, ar->base + 6144u);
    EftHitRec *r = EftHit_GetNew();  // restarts at slot 0
    r->task = Port_Addr(&gTask[1]);
    EftHit_SetShapeSpheres(r, EftHitArena_AllocSphere(), EftHitArena_AllocSphere());
    EftHit_Add(r);
    // The restart dropped the 64 records and the new one has no shapes, so none is left.
    EXPECT_EQ(EftHit_GetList()->count, 0);
    EftHit_BeginFrame();
    Register(0, false, P(0, 0, 0), P(0, 0, 0));
    EXPECT_EQ(EftHit_GetList()->count, 1);
}

TEST_F(EftHitT, IndicesOutsideTheFrameAreIgnored) {
    Register(0, false, P(0, 0, 0), P(0, 0, 0));
    gTask[0].tag = 0x40;
    // Below zero, just past the one registered record, just past the 64 slots, and the largest
    // int, where an index sum could overflow.
    for (int i : {-1, -64, 1, 64, 0x7FFFFFFF}) {
        EftHit_SetTaskFlag(i, 0x4, kOne, kOne, kOne, kOne);
        EXPECT_EQ(EftHit_GetTaskFlags(i), 0u) << i;
        EftHit_NotifyBlastTask(i, nullptr);
    }
    // A write that fell back to slot 0 would show here as 0x44.
    EXPECT_EQ(gTask[0].tag, 0x40u);
    EXPECT_EQ(EftHit_GetTaskFlags(0), 0x40u);
}

TEST_F(EftHitT, CallsOutsideTheSceneDoNothing) {
    EftHit_Term();
    EXPECT_EQ(EftHit_GetNew(), nullptr);
    EXPECT_EQ(EftHitArena_AllocSphere(), 0u);
    // A local record, since EftHit_GetNew has none to give without a list.
    EftHitRec r{};
    EftHit_Add(&r);
    EftHit_BeginFrame();
    EftHit_Clear();
    EftHit_ClampToStage();
    EftHit_UpdateResults();
    EftHit_SpawnImpacts();
    EXPECT_EQ(EftHit_TestStageDestruction(0), 0);
    EXPECT_EQ(EftHit_GetTaskFlags(0), 0u);
    EftHit_Term();
    // Gives TearDown a live list again, so that its check of the returned slot has something to
    // test.
    EftHit_Init();
}

TEST_F(EftHitT, StageDestructionProbeLeavesTheListAsItWas) {
    Register(0, false, P(0, 0, 0), P(0, 0, 0));
    // A copy, not a pointer: Rec points into the live list, so a pointer would compare the record
    // with itself after the probe.
    EftHitRec before = *Rec(0);
    EXPECT_EQ(EftHit_TestStageDestruction(1), 0);
    EXPECT_EQ(EftHit_GetList()->count, 1);
    EXPECT_EQ(Rec(0)->task, before.task);
    EXPECT_EQ(Rec(1)->task, 0u);
}
}  // namespace
