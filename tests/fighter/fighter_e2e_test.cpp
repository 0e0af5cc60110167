// Two fighters run headless through whole frames with the real neighbours: stub actions that only
// fall keep both on the floor through the stage clamp, and a knock-out through the damage rule
// ends the fight in the battle sequence's end judgement.
#include <cstring>

#include <gtest/gtest.h>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_load.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "port/online/replay_clip.h"
#include "support/battle_fakes/stage_file_builder.h"
#include "support/test_support.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
s32 gRows[256 * 4];

// The stub action of every fighter, run after the action stage: it only falls.
void StubAction(int player, int stage) {
    if (stage == 6) BtlMove_ApplyGravity(BtlChar_Get(player));
}

class FighterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        BattleWork_ResetForTest();
        BtlChar_ResetForTest();
        for (int c = 0; c < 256; ++c) gRows[c * 4] = 40000, gRows[c * 4 + 3] = 1;
        BtlMember_SetCharaTableForTest(gRows);
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
        BattleSetup_Clear();
        for (int side = 0; side < 2; side++) {
            BattleSetup_SetSide(side, 0, side, 1, 0, 0, 0, nullptr);
            BattleSetup_SetMember(side, 0, 4 + side, 0, 0, 0, F32(0x42C80000), nullptr);  // 100 %
        }
        BtlChar_AllocAll(2);
        BtlChar_Header()->started = 1;
        BtlSeq_Init();
    }
    void TearDown() override {
        BtlChar_SetStageHookForTest(nullptr);
        BtlSeq_Term();
        BtlChar_FreeAll();
        BtlChar_ResetForTest();
        BtlMember_SetCharaTableForTest(nullptr);
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        BattleWork_ResetForTest();
    }
    static void RunFrame() {
        BtlChars_SampleInput();
        BtlChars_UpdateInput();
        BtlChars_UpdateMain();
        BtlChars_PostScene();
        BtlChars_EndFrame();
    }
};

TEST_F(FighterEndToEnd, FallingFightersStayOnTheFloorAndAKnockOutEndsTheFight) {
    BtlChar_SetStageHookForTest(StubAction);
    for (int f = 0; f < 60; ++f) RunFrame();
    for (int i = 0; i < 2; ++i) {
        BtlChar *c = BtlChar_Get(i);
        // The fighter's centre stands half its height above the floor.
        EXPECT_EQ(c->pose.pos.y.bits, (BtlStage_GetBottom() + BtlCharApi_GetHeight(c->objId) * kHalf).bits) << i;
        EXPECT_TRUE(BtlChar_TestFlag(c, BtlFlag::StageContact2)) << i;
        EXPECT_GT(c->pose.fallSpeed, kZero) << "the stub action kept falling";
    }
    EXPECT_EQ(BtlSeq_CheckBattleEnd(), 0) << "both fighters stand";

    BtlChar *loser = BtlChar_Get(0);
    BtlChar_SetHeldFlag(loser, BtlFlag::FightOn);
    EXPECT_EQ(BtlMember_Damage(loser, 40000, 0), 40000);
    EXPECT_TRUE(BtlChar_IsDead(loser));
    EXPECT_EQ(BtlSeq_CheckBattleEnd(), 1);
    EXPECT_EQ(Battle_GetResult()->winner, 2);
    EXPECT_EQ(Battle_GetResult()->reason, 1);
}

// ---- a synthetic stage bound at load ----

// The fighters' battle objects: a work record and two body spheres of radius 10 each.
u32 sCommon[28];
BobjWork sWork[2];
BtlObj sObj[2];
BtlObj *StageObject(BtlChar *chr) { return &sObj[chr->player & 1]; }
int TraceStage(const Vec4 *a, const Vec4 *b) {
    StgColSeg seg{*a, *b};
    return StgCol_TraceSegment(&seg);
}

// The body sphere follows the placement before the stage pass (the body update of a real model):
// 15 above the floor under the fighter, no travel since last frame.
void BodyFollows(int player, int stage) {
    StubAction(player, stage);
    if (stage != 8) return;
    BtlChar *c = BtlChar_Get(player);
    Vec4 at{c->pose.pos.x, F32(0xC1700000), c->pose.pos.z, kOne};
    for (RigidSphere &s : sObj[player & 1].body.sphere) ColSphere_Set(&s, &at, F32(0x41200000));
}

f32 Fl(float v) {
    f32 r;
    memcpy(&r.bits, &v, 4);
    return r;
}

class FighterOnStage : public FighterEndToEnd {
protected:
    void SetUp() override {
        FighterEndToEnd::SetUp();
        Vu0_Init();  // the collision's dot products run on the vector unit's registers
        // Four zones along x with a floor at y 0 and, in zone 1, a wall at x 180 facing -x.
        StageFileBuilder b;
        int floor = b.AddMesh(StageFileBuilder::Floor(0, -50, 400, 50, 0));
        std::vector<StgBuildTri> walled = StageFileBuilder::Floor(0, -50, 400, 50, 0);
        for (const StgBuildTri &t : StageFileBuilder::WallX(180, -50, 50, -100, 0, false)) walled.push_back(t);
        int wall = b.AddMesh(walled);
        for (int i = 0; i < 4; i++)
            b.zones.push_back({100.0f * static_cast<float>(i) + 50, 0, 50, 50, i == 1 ? wall : floor, {}, {}});
        b.starts = {{{40, 0, -20}, {40, 0, 20}}, {{60, 0, 20}, {60, 0, -20}}};
        std::vector<u8> f = b.Build();
        memset(sCommon, 0, sizeof sCommon);
        Common_Res() = Port_Addr(sCommon);
        GAddr file = Heap_Alloc(static_cast<int>(f.size()), 64, 0, 2);
        memcpy(Port_Ptr(file), f.data(), f.size());
        BtlLoad_Res()->stage = file;
        BtlLoad_Res()->stageSize = static_cast<s32>(f.size());
        StgModel_InitStage();
        ASSERT_EQ(BtlStage_IsReady(), 1);
        for (int i = 0; i < 2; i++) {
            memset(&sWork[i], 0, sizeof sWork[i]);
            memset(&sObj[i], 0, sizeof sObj[i]);
            sObj[i].charaWork = Port_Addr(&sWork[i]);
            sObj[i].scale = kOne;
            sObj[i].body.radius = sObj[i].body.curRadius = F32(0x41200000);  // 10
            sObj[i].body.prev = Port_Addr(&sObj[i].body.sphere[0]);
            sObj[i].body.cur = Port_Addr(&sObj[i].body.sphere[1]);
        }
        static const BtlCharNeighbours n = {BtlSeq_GetState,       TagBattle_Active, TagBattle_Preparing,
                                            TagBattle_Target,      TagBattle_Pair,   TagBattle_PairAttacker,
                                            BtlCharApi_GetBasePos, BtlAtk_GetId,     BtlParam_GetUnkAD,
                                            Port_RankedActive,     TraceStage,       StageObject};
        BtlChar_SetNeighboursForTest(&n);
        BtlChar_SetStageHookForTest(BodyFollows);
        for (int i = 0; i < 2; i++) BtlChar_PlaceAtStart(BtlChar_Get(i));
    }
    void TearDown() override {
        BtlChar_SetNeighboursForTest(nullptr);
        BtlStage_Term();
        Common_Res() = 0;
        FighterEndToEnd::TearDown();
    }
};

TEST_F(FighterOnStage, FightersStandOnTheFloorAndAWallPushesOut) {
    for (int i = 0; i < 2; i++) {
        BtlChar *c = BtlChar_Get(i);
        EXPECT_EQ(c->pose.pos.x.bits, Fl(i ? 60 : 40).bits) << i << ": at its start place";
        EXPECT_TRUE(c->pose.pos.y == kZero) << i << ": on the floor (y 0)";
        EXPECT_EQ(sObj[i].xf.zone, 0) << i;
    }
    for (int f = 0; f < 10; ++f) {
        RunFrame();
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(sWork[i].ground.y == kZero) << "frame " << f << " fighter " << i;
            EXPECT_EQ(sWork[i].groundNrm.y.bits, kMinusOne.bits) << "frame " << f << " fighter " << i;
            EXPECT_FALSE(sWork[i].contact & 0x20) << "frame " << f << " fighter " << i;
        }
    }
    // Fighter 0 set down against the wall: pushed back to one radius off it.
    Vec4 pos{Fl(175), kZero, kZero, kOne}, rot{};
    BtlChar_Place(BtlChar_Get(0), &pos, &rot, 1);
    RunFrame();
    EXPECT_TRUE(sWork[0].contact & 0x20);
    // The sphere at x 175 went back to one radius (10) off the wall at 180.
    EXPECT_LT(Fl(4.999f), sObj[0].body.push.x);
    EXPECT_LT(sObj[0].body.push.x, Fl(5.001f));
    EXPECT_EQ(sObj[0].xf.zone, 1);
    EXPECT_FALSE(sWork[1].contact & 0x20);
}
}  // namespace
