// A duel for the melee hit pass: fighter 0 attacks fighter 1 thirty units ahead of it, face to face.
// Both fighters have objects reading fixture-built parameter sections and body work records, the
// action code asks the scripted fighter fakes, and the character API answers node positions,
// heights and radii from the fighters' poses and the fixture's sizes.
#pragma once
#include "battle/action/btl_act.h"
#include "battle/action/btl_hit.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle_work.h"
#include "battle_fakes/fighter_fakes.h"
#include "char_param_fixture.h"
#include "fake_sequence.h"

class HitTest : public CharParamTest {
protected:
    using FF = FighterFakes;
    static inline BobjWork work[2];
    static inline f32 height[2], radius[2];

    static constexpr int kRushAnim = 56;  // rush step animation: attack id 2
    static constexpr int kRushId = 2;

    void SetUp() override {
        CharParamTest::SetUp();
        FF::Reset();
        FF::Install();
        FF::BindTables();
        BtlCharApiHooks h{};
        h.getNodePos = [](int objId, int, Vec4 *out) {
            BtlChar *c = BtlChar_FindByObjId(objId);
            *out = c ? c->pose.pos : Vec4{};
        };
        h.getHeight = [](int objId) { return objId >= 0 && objId < 2 ? height[objId] : kOne; };
        h.getRadius = [](int objId) { return objId >= 0 && objId < 2 ? radius[objId] : kOne; };
        BtlCharApi_SetHooksForTest(&h);
        for (int i = 0; i < 2; ++i) {
            std::memset(&work[i], 0, sizeof work[i]);
            Obj(i).charaWork = Port_Addr(&work[i]);
            Obj(i).hit.hitIndex = -1;
            height[i] = Fl(10.0f), radius[i] = Fl(5.0f);
            Par(i).damageTakenScale = kOne;
            Par(i).hitReactScale = kOne;
            BtlChar *c = F(i);
            BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
            BtlChar_ClearFlag(c, BtlFlag::AnimStarted);  // no motion started this frame
            c->status.target = -1;
            c->status.lastHitNo = -1;
            c->react.reaction = 1;
            c->act.request = -1;
            BtlAct_ClearQueue(c);
        }
        F(0)->pose.pos = Vec4{kZero, kZero, kZero, kOne};
        F(1)->pose.pos = Vec4{kZero, kZero, Fl(30.0f), kOne};
        FaceEachOther();
        KeepPlaces();
    }
    void TearDown() override {
        BtlCharApi_SetHooksForTest(nullptr);
        Fake_InstallCharHooks();
        FF::Uninstall();
        for (BtlObj &o : FakeWorld::objs) o.charaWork = 0;
        CharParamTest::TearDown();
    }

    // The objects take the fighters' places, as the object steps of the fighter stages (7 and 8)
    // leave them: each frame's start reads the place back from the object, so without this a
    // harness frame would begin at the object's battle-start place. Call it at the end of a frame.
    static void KeepPlaces() {
        for (int i = 0; i < 2; ++i) {
            BtlChar_PoseToObj(F(i), 0);
            Obj(i).xfm.rootPos = Obj(i).xf.pos;  // no node matrices: the root stands at the object's place
        }
    }
    // A flat floor at height 0 under both fighters: the ground probe's answer over such a floor
    // goes into each object's work, then the fighter's ground step lands it, keeps it standing or
    // lets it leave the floor, judged by the frame's motion since its first snapshot. Call it where
    // the fighter stages probe the ground (after the push).
    static void StandOnFloor() {
        for (int i = 0; i < 2; ++i) {
            BtlChar_GetMoveSince(F(i), &F(i)->pose.move, 0);
            const Vec4 &p = F(i)->pose.pos;
            work[i].ground = Vec4{p.x, kZero, p.z, kOne};
            work[i].groundNrm = Vec4{kZero, kMinusOne, kZero, kZero};
            work[i].groundFlags = 0;
            BtlColl_UpdateGround(F(i));
        }
    }
    // The action layer asks the real input predicates, as a replayed pad drives them in a battle.
    static inline BtlActNeighbours realInputActs;
    static void UseRealInput() {
        realInputActs = BtlAct_N();
        realInputActs.predicate = [](BtlChar *c, BtlPred id) { return BtlInput_TestAction(c, id, 1); };
        BtlAct_SetNeighboursForTest(&realInputActs);
    }
    // Fighter i stands in neutral on the ground with full health and ki, its motion ten frames
    // long and played at normal speed.
    static void StandReady(int i) {
        BtlMemberGauge &g = BtlChar_ActiveMember(F(i))->gauge;
        g.health = g.healthMax = 100000;
        g.ki = g.kiMax = 100000;
        Obj(i).anim.layer[0].length = F32(0x41200000);  // 10
        Obj(i).anim.step = kOne;
        Obj(i).hit.scale = kOne;
        F(i)->pose.unkAC = kOne;
        F(i)->act.current = F(i)->act.prev = ACT_NEUTRAL;
        BtlChar_SetHeldFlag(F(i), BtlFlag::OnGround);  // on the ground
    }
    // Fighter 0 looks down +z at fighter 1, which looks back (or away, its back to the attacker).
    // Fighter 0's replay track: `buttons` with the stick's y at `stickY` for the first `held` of
    // `frames` frames, then nothing; fighter 1's is empty. The replay plays from its start.
    static void ReplayFighter0(int frames, int held, u32 buttons, u8 stickY = 0x7F) {
        BtlReplay *rec = BattleReplay_Record();
        BtlReplayTrack &t = rec->track[0];
        t.count = frames;
        for (int f = 0; f < t.count; ++f) {
            t.buttons[f] = f < held ? buttons : 0u;
            t.stick[f][0] = 0x7F;
            t.stick[f][1] = f < held ? stickY : 0x7F;
        }
        rec->track[1].count = 0;
        BattleReplay_SetActive(1);
        for (int p = 0; p < 2; ++p) {
            const BtlReplayChr rc{p};
            BtlReplay_Rewind(&rc);
        }
    }
    static void FaceEachOther(bool defenderTurnedAway = false) {
        F(0)->pose.yaw = F(0)->pose.rot.y = kZero;
        F(1)->pose.yaw = F(1)->pose.rot.y = defenderTurnedAway ? kZero : F32(0x40490FDA);
    }
    // Fighter p's rush step is in its first hit window and its attack volumes touch the opponent.
    static void Swing(int p, int windows = 1) {
        F(p)->anim.cur = kRushAnim;
        Obj(p).hit.hitCount = static_cast<s8>(windows);
        Obj(p).hit.hitIndex = 0;
        work[p].contact |= 1u << 24;
    }
    static BtlAtkRec &Rec(int p = 0, int id = kRushId) { return sec[p].Atk(id); }
    static int Hp(int p) { return BtlChar_ActiveMember(F(p))->gauge.health; }
    static bool Has(int p, BtlFlag flag) { return BtlChar_TestFlag(F(p), flag) != 0; }
};
