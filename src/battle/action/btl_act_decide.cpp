// Action decisions from input: the decision layer tests numbered input predicates against the
// fighter's state and queues what they call for; a handler's decision mask enables candidates.
#include <cstring>

#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/flow/battle.h"
#include "battle/object/krv_balance.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_private.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
// In radians, about 97 degrees to either side, so an opponent level with the shoulder does not yet
// count as behind.
constexpr f32 kTurnYaw = F32(0x3FD99999);     // 1.6999999
constexpr f32 kBlastNear = F32(0x42B40000);   // 90.0
constexpr f32 kBlastClose = F32(0x40A00000);  // 5.0

int Ki(BtlChar *c) { return BtlMember_GetActiveGauge(c)->ki; }
u32 Flags2(BtlChar *c) { return UParam(c, ActParam::Flags2); }

// Queues the action, with the turn (0x03A) ahead of it when the opponent is behind.
int TurnFirst(BtlChar *c, BtlActId id) {
    // Without a lock the yaw is never asked for and the action goes in alone. At a yaw of -2.0 the
    // absolute value 2.0 exceeds 1.7, so the turn is queued first and the action follows it.
    if (LockedOn(c) && Port_fabsf(BtlOpp_GetYawFromFacing(c)) > kTurnYaw) return Queue(c, ACT_3A, id);
    return Queue(c, id);
}

// The finisher of setting value v (candidate 18's lists): 0x040 ahead for the odd values.
int FinisherList(BtlChar *c, int v) {
    // Two neighbouring settings share an entry, because the index is v / 2. Setting 5 gives entry
    // 2, ACT_RUSH_FINISH_4, and being odd it gets ACT_40 ahead; setting 4 gives the same finisher
    // alone.
    static constexpr BtlActId kBase[5] = {ACT_RUSH_FINISH_2, ACT_RUSH_FINISH_3, ACT_RUSH_FINISH_4, ACT_63,
                                          ACT_RUSH_FINISH_7};
    BtlActId id;
    // The range test guards the table read. Settings 10 and 11 pick by the variant flag instead,
    // and any other value returns 0 before an action bit is added, which lets the caller carry on
    // with its later candidates.
    if (v >= 0 && v <= 9) id = kBase[v / 2];
    else if (v == 10 || v == 11) id = Flag(c, BtlFlag::RushFinishVariant) ? ACT_RUSH_FINISH_5 : ACT_RUSH_FINISH_6;
    else return 0;
    BtlColl_AddActionBit(c, id);
    return (v & 1) ? Queue(c, ACT_40, id) : Queue(c, id);
}

bool BlastReady(BtlChar *c, int kind, int mode) {
    // The kind selects the ki cost entry, while the mode goes to the fire check, so the two must
    // be kept matched in each table row. A fighter whose shot limit is 0 fails here whatever its
    // ki.
    return Ki(c) >= Param(c, ActParam::KiBlastCost, kind) && c->blastShots < Param(c, ActParam::Count80) &&
           BtlMove_CanFireBlast(c, mode, nullptr);
}

// An input predicate and the action it queues.
struct PredAct {
    BtlPred pred;
    BtlActId action;
};

// Candidates 6..9, 11 and 12 share one shape: an optional flags-2 bit, a blast kind, a fire mode, a predicate.
struct BlastCand {
    // A needFlags2 of 0 means no flag is required; otherwise one shared bit with the fighter's
    // flags is enough.
    u32 mask, needFlags2;
    int kind, mode;
    BtlPred pred;
    BtlActId action;
};
// The row order is part of the logic: the loop in BtlDecide_Attack treats row 0 as the one that
// may turn first and tests the lift strike just before row 4. Inserting or moving a row shifts
// both.
constexpr BlastCand kBlasts[] = {
    {0x4, 0, 0, 0, BtlPred::P089, ACT_KI_BLAST},
    {0x8, 0, 3, 1, BtlPred::P090, ACT_CHARGED_KI_BLAST},
    {0x4000, 0x10, 4, 0, BtlPred::P089, ACT_DASH_KI_BLAST},
    {0x8000, 0x10, 7, 1, BtlPred::P090, ACT_DASH_CHARGED_KI_BLAST},
    {0x20000, 0x10, 8, 2, BtlPred::P089, ACT_KI_BLAST_B2},
    {0x40000, 0x10, 11, 1, BtlPred::P090, ACT_KI_BLAST_CHARGE_B3},
};
}  // namespace

// Tests run from top to bottom and the first one that passes returns, so the order of the blocks
// is their priority. Zero means that nothing was chosen.
int BtlDecide_Main(BtlChar *chr, u32 mask) {
    if (!BtlChar_IsFree(chr)) return 0;
    int n;
    if ((mask & 0x10000000) && BtlMember_HasHealth(chr, 5000)) {
        // The action bit is added before the input is tested, so it is set whenever the candidate
        // is enabled and affordable, even if the player presses nothing. The other blocks that add
        // a bit follow the same order.
        BtlColl_AddActionBit(chr, 0x042);
        if (Pred(chr, BtlPred::P046)) return Queue(chr, ACT_42);
    }
    // P021 needs no lock and is tested first, so it wins over the homing dash when both inputs
    // hold.
    if ((mask & 0x400) && Ki(chr) >= 1000) {
        if (Pred(chr, BtlPred::P021)) return Queue(chr, ACT_SORVEL_DASH);
        if (LockedOn(chr) && Pred(chr, BtlPred::P020)) return Queue(chr, ACT_HOMING_DASH);
    }
    // This shares P020 with the homing dash above. If 0x400 is also enabled, a locked-on fighter
    // with this much ki has already left through that block, so the circle dash needs a mask
    // without 0x400.
    if ((mask & 0x8000000) && Ki(chr) >= 10000 && LockedOn(chr) &&
        (BtlOpp_GetSeenAction(chr) == 0x0D5 || !Close(chr)) && Pred(chr, BtlPred::P020))
        return Queue(chr, ACT_CIRCLE_DASH);
    if ((mask & 0x800) && Pred(chr, BtlPred::P015)) return Queue(chr, ACT_FAST_ASCEND);
    if ((mask & 0x1000) && !Flag(chr, BtlFlag::OnGround) && Pred(chr, BtlPred::P017))
        return Queue(chr, ACT_FAST_DESCEND);
    // Either bit enables the jump, and 0x2 wins when both are set: a mask of 0x6 queues
    // ACT_JUMP_START, a mask of 0x4 ACT_JUMP_START_B.
    if ((mask & 0x6) && Flag(chr, BtlFlag::OnGround) && !Flag(chr, BtlFlag::Submerged) &&
        !Flag(chr, BtlFlag::Hovering) && Pred(chr, BtlPred::P008))
        return Queue(chr, (mask & 0x2) ? ACT_JUMP_START : ACT_JUMP_START_B);
    // Bit 0x10 allows the dash at any distance, while 0x8 alone allows it just when the opponent
    // is not close.
    if ((mask & 0x18) && ((mask & 0x10) || !Close(chr)) && Pred(chr, BtlPred::P003)) return Queue(chr, ACT_DASH_MOVE);
    // The pair works the other way round from the dash: 0x4000 allows the steps at any distance,
    // 0x2000 alone requires the opponent to be close. The step-in below splits 0x10000 and 0x8000
    // in the same way.
    if ((mask & 0x6000) && LockedOn(chr) && ((mask & 0x4000) || Close(chr))) {
        if (Pred(chr, BtlPred::P025)) return Queue(chr, ACT_STEP_0);
        if (Pred(chr, BtlPred::P026)) return Queue(chr, ACT_STEP_1);
        if (Pred(chr, BtlPred::P027)) return Queue(chr, ACT_STEP_2);
    }
    if ((mask & 0x18000) && (Flags2(chr) & 0x1) && LockedOn(chr) && ((mask & 0x10000) || Close(chr)) &&
        Pred(chr, BtlPred::P028))
        return Queue(chr, ACT_STEP_IN_0);
    // Ki is compared with the fighter's own AmountA here but not deducted. P032 comes before the
    // other three directions, so it decides when several hold.
    if ((mask & 0x20000) && (Flags2(chr) & 0x8) && LockedOn(chr) && Ki(chr) >= Param(chr, ActParam::AmountA)) {
        if (Pred(chr, BtlPred::P032)) return Queue(chr, ACT_VANISH_STEP_3);
        if (Pred(chr, BtlPred::P029)) return Queue(chr, ACT_VANISH_STEP_0);
        if (Pred(chr, BtlPred::P030)) return Queue(chr, ACT_VANISH_STEP_1);
        if (Pred(chr, BtlPred::P031)) return Queue(chr, ACT_VANISH_STEP_2);
    }
    // All the state tests must pass before the action bit is added, including a defTimer[6] that
    // is still running; at 0 the chance is gone.
    if ((mask & 0x40000) && LockedOn(chr) && Close(chr) && Ki(chr) >= Param(chr, ActParam::AmountB) &&
        Flag(chr, BtlFlag::F179) && chr->defTimer[6] > 0) {
        BtlColl_AddActionBit(chr, 0x024);
        if (Pred(chr, BtlPred::P033)) return Queue(chr, ACT_VANISH_BEHIND);
    }
    if ((mask & 0x20000000) && BtlAct_TestPoweredSkill(chr, 8) && Pred(chr, BtlPred::P049))
        return Queue(chr, ACT_VANISH_DASH);
    // The technique check's own non-zero result is handed on to the caller, while the skill check
    // and the three checks further down are reduced to 1.
    if ((mask & 0x100000) && (n = BtlAct_CheckTechniqueInput(chr)) != 0) return n;
    if ((mask & 0x800000) && BtlAct_CheckSkillInput(chr)) return 1;
    if ((mask & 0x80) && !MaxPower(chr) && !Flag(chr, BtlFlag::PoweredState)) {
        const BtlMemberGauge &g = *BtlMember_GetActiveGauge(chr);
        // With bit 0x80 clear the fighter may charge at any ki level. With it set, ki must already
        // be full and blast must have reached 100000, so 99999 is still refused.
        const bool plain = !(UParam(chr, ActParam::Unk0) & 0x80);
        if ((plain || (BtlMember_IsKiFull(chr) && g.blast >= 100000)) && Pred(chr, BtlPred::ChargeHeld))
            return Queue(chr, ACT_CHARGE);
    }
    const u32 pflags = UParam(chr, ActParam::Flags);
    // Parameter bit 0x2 does two jobs that must agree: it changes the question put to the
    // incoming-blast test and picks ACT_3D over ACT_3B as the answer.
    if ((mask & 0x1000000) && (Flags2(chr) & 0x20) &&
        BtlMove_IsBlastIncoming(chr, 1, 1, (pflags & 0x2) ? 1 : 0, kBlastNear) && Pred(chr, BtlPred::P043))
        return Queue(chr, (pflags & 0x2) ? ACT_3D : ACT_3B);
    if ((mask & 0x2000000) && (Flags2(chr) & 0x20) && BtlMove_IsBlastIncoming(chr, 0, 1, 0, kBlastClose) &&
        Pred(chr, BtlPred::P039))
        return Queue(chr, ACT_3C);
    // Guard stands after both blast answers, so a held button does not hide P043 or P039 when a
    // blast is coming.
    if ((mask & 0x80000) && Pred(chr, BtlPred::Button1Held)) return TurnFirst(chr, ACT_GUARD);
    const bool fly = Param(chr, ActParam::CanFly) != 0;
    if ((mask & 0x20) && (Flag(chr, BtlFlag::Hovering) || Flag(chr, BtlFlag::Submerged)) && Pred(chr, BtlPred::P010))
        return Queue(chr, fly ? ACT_ASCEND : ACT_HOP);
    if ((mask & 0x40) && (Flag(chr, BtlFlag::Hovering) || Flag(chr, BtlFlag::Submerged)) &&
        !Flag(chr, BtlFlag::OnGround)) {
        // Fliers, and anyone under water, descend through P012. A hovering fighter that cannot fly
        // gets the air jump action through P014 instead.
        if (fly || Flag(chr, BtlFlag::Submerged)) {
            if (Pred(chr, BtlPred::P012)) return Queue(chr, ACT_DESCEND);
        } else if (Pred(chr, BtlPred::P014)) {
            return Queue(chr, ACT_JUMP_AIR);
        }
    }
    if ((mask & 0x400000) && BtlAct_CheckSwitchInput(chr)) return 1;
    if ((mask & 0x100) && BtlAct_CheckTransformInput(chr)) return 1;
    if ((mask & 0x200) && BtlAct_CheckFusionInput(chr)) return 1;
    // The counter capture runs on each frame the move input holds, even if no new action follows.
    // A move that is already current is not queued again, which keeps it from restarting; control
    // then goes on to the search test.
    if ((mask & 0x1) && Pred(chr, BtlPred::P001)) {
        if (BtlAct_N().counterRuleOn()) BtlAct_N().counterCapture(chr);
        const BtlActId move = Close(chr) ? ACT_CLOSE_MOVE : ACT_MOVE;
        if (chr->act.current != move) return Queue(chr, move);
    }
    // The search needs no input at all, so it stands last: any earlier candidate takes precedence
    // over it.
    if ((mask & 0x200000) && !LockedOn(chr) && !Flag(chr, BtlFlag::LockOnBlockB) && Flag(chr, BtlFlag::FightOn))
        return Queue(chr, ACT_SEARCH);
    return 0;
}

// Works like BtlDecide_Main, with its own meaning for each mask bit, so the masks of the two
// functions are not interchangeable.
int BtlDecide_Attack(BtlChar *chr, u32 mask) {
    if (!BtlChar_IsFree(chr)) return 0;
    const u32 f2 = Flags2(chr);
    // This early grab exists under the online rules for two characters, against an opponent seen
    // lying down (0x0D8). It listens to P078 rather than the P094 of the ordinary grab below,
    // skips that grab's flags-2 test, and comes before the finisher that also uses P078.
    if ((mask & 0x300) && KrvBalance_UsesOnlineRules() && ((mask & 0x200) || Close(chr))) {
        const BtlMember *m = BtlChar_ActiveMember(chr);
        if ((m->chara == 18 || m->chara == 19) && BtlOpp_GetSeenAction(chr) == 0x0D8) {
            BtlColl_AddActionBit(chr, 0x0B6);
            if (Pred(chr, BtlPred::P078)) return Queue(chr, ACT_GRAB_DASH_2);
        }
    }
    if (mask & 0x1) {
        BtlColl_AddActionBit(chr, 0x044);
        if (Pred(chr, BtlPred::Button8Tapped)) return TurnFirst(chr, ACT_RUSH);
    }
    if (mask & 0x2) {
        BtlColl_AddActionBit(chr, 0x047);
        if (Pred(chr, BtlPred::P053)) return Queue(chr, ACT_SMASH_CHARGE_0);
        if (Pred(chr, BtlPred::P054)) return Queue(chr, ACT_SMASH_CHARGE_1);
        if (Pred(chr, BtlPred::P055)) return Queue(chr, ACT_SMASH_CHARGE_2);
        if (Pred(chr, BtlPred::P056)) return Queue(chr, ACT_SMASH_CHARGE_3);
        // The last input has two strengths: an unkD60 of 4 still gives ACT_SMASH_CHARGE_4, and 5
        // or more gives ACT_SMASH_CHARGE_5.
        if (Pred(chr, BtlPred::P057)) return Queue(chr, chr->unkD60 > 4 ? ACT_SMASH_CHARGE_5 : ACT_SMASH_CHARGE_4);
    }
    if (mask & 0x2000) {
        BtlColl_AddActionBit(chr, 0x055);
        static constexpr PredAct kDash[] = {{BtlPred::P058, ACT_DASH_SMASH_2},
                                            {BtlPred::P059, ACT_DASH_SMASH_3},
                                            {BtlPred::P060, ACT_DASH_SMASH_0},
                                            {BtlPred::P061, ACT_DASH_SMASH_1},
                                            {BtlPred::P062, ACT_DASH_SMASH_4}};
        // The table is read in order, so its first matching row wins when inputs overlap. The
        // stance and vanish tables below rely on the same rule.
        for (const auto &d : kDash)
            if (Pred(chr, d.pred)) return Queue(chr, d.action);
    }
    if ((mask & 0x4000000) && (f2 & 0x10000)) {
        BtlColl_AddActionBit(chr, 0x06D);
        static constexpr PredAct kStance[] = {{BtlPred::P074, ACT_6D},
                                              {BtlPred::P075, ACT_6E},
                                              {BtlPred::P072, ACT_6B},
                                              {BtlPred::P073, ACT_6C},
                                              {BtlPred::P076, ACT_6E}};
        for (const auto &d : kStance)
            if (Pred(chr, d.pred)) return Queue(chr, d.action);
    }
    // Candidates 6..9, the lift strike, then 11 and 12.
    for (int i = 0; i < 6; ++i) {
        // Tested when the loop reaches row 4, and before that row's own conditions, so the lift
        // strike needs neither ki nor shots and yields to the first four blasts.
        if (i == 4 && (mask & 0x10000) && Pred(chr, BtlPred::Button8Pressed)) return Queue(chr, ACT_LIFT_STRIKE);
        const BlastCand &b = kBlasts[i];
        if (!(mask & b.mask) || (b.needFlags2 && !(f2 & b.needFlags2)) || !BlastReady(chr, b.kind, b.mode)) continue;
        BtlColl_AddActionBit(chr, b.action);
        // Just the plain ki blast may be preceded by a turn; the other rows go in directly even
        // with the opponent behind.
        if (Pred(chr, b.pred)) return i == 0 ? TurnFirst(chr, b.action) : Queue(chr, b.action);
    }
    if ((mask & 0x10) && (f2 & 0x800)) {
        BtlColl_AddActionBit(chr, 0x05E);
        if (Pred(chr, BtlPred::P077)) return Queue(chr, ACT_RUSH_FINISH_0);
    }
    // The same finisher and input as the block above, but setting 1 of Unk8A decides the form: 0
    // queues it alone, 1 puts ACT_40 ahead, and any other value falls through to the later
    // candidates. With bit 0x10 also set, the plain form has already taken the input.
    if ((mask & 0x800000) && (f2 & 0x800)) {
        BtlColl_AddActionBit(chr, 0x05E);
        if (Pred(chr, BtlPred::P077)) {
            const int a = Param(chr, ActParam::Unk8A, 1);
            if (a == 0) return Queue(chr, ACT_RUSH_FINISH_0);
            if (a == 1) return Queue(chr, ACT_40, ACT_RUSH_FINISH_0);
        }
    }
    if ((mask & 0x20) && (f2 & 0x1000)) {
        BtlColl_AddActionBit(chr, 0x05F);
        if (Pred(chr, BtlPred::P078)) return Queue(chr, ACT_RUSH_FINISH_1);
    }
    // Repeats the scheme for the second finisher with setting 2.
    if ((mask & 0x1000000) && (f2 & 0x1000)) {
        BtlColl_AddActionBit(chr, 0x05F);
        if (Pred(chr, BtlPred::P078)) {
            const int a = Param(chr, ActParam::Unk8A, 2);
            if (a == 0) return Queue(chr, ACT_RUSH_FINISH_1);
            if (a == 1) return Queue(chr, ACT_40, ACT_RUSH_FINISH_1);
        }
    }
    if (mask & 0x200000) {
        BtlActId f;
        // Adding 4 modulo 5 steps the counter back by one with wrap-around: an unkD60 of 1 reads
        // entry 0, 5 reads entry 4, and 0 also reads entry 4.
        switch (Param(chr, ActParam::Unk84, (chr->unkD60 + 4) % 5)) {
        case 0: f = ACT_RUSH_FINISH_2; break;
        case 1: f = ACT_RUSH_FINISH_3; break;
        case 2: f = ACT_RUSH_FINISH_4; break;
        case 3: f = ACT_63; break;
        case 4: f = ACT_RUSH_FINISH_7; break;
        case 5: f = Flag(chr, BtlFlag::RushFinishVariant) ? ACT_RUSH_FINISH_5 : ACT_RUSH_FINISH_6; break;
        default: f = ACT_NONE; break;  // no action: the forced rules send the fighter back to neutral
        }
        BtlColl_AddActionBit(chr, f);
        if (Pred(chr, BtlPred::P066)) return Queue(chr, f);
    }
    if (mask & (0x400000 | 0x2000000 | 0x8000000)) {
        int k = -1;
        BtlPred p = BtlPred::None;
        // One mask bit is served per call, 0x400000 before 0x2000000 before 0x8000000. The last
        // applies just to a fighter whose shot limit is 0; otherwise k stays -1 and the block does
        // nothing.
        if (mask & 0x400000) k = 0, p = BtlPred::P066;
        else if (mask & 0x2000000) k = 3, p = BtlPred::P066;
        else if (Param(chr, ActParam::Count80) == 0) k = 4, p = BtlPred::P088;
        if (k >= 0 && Pred(chr, p)) {
            // An out-of-range setting yields 0 and the search continues below.
            if (int n = FinisherList(chr, Param(chr, ActParam::Unk8A, k))) return n;
        }
    }
    if ((mask & 0xC0) && ((mask & 0x80) || Close(chr))) {
        BtlColl_AddActionBit(chr, 0x0B4);
        if (Pred(chr, BtlPred::P092)) return Queue(chr, ACT_GRAB_DASH_0);
    }
    if ((mask & 0x300) && ((mask & 0x200) || Close(chr)) && (f2 & 0x80000)) {
        BtlColl_AddActionBit(chr, 0x0B6);
        if (Pred(chr, BtlPred::P094)) return Queue(chr, ACT_GRAB_DASH_2);
    }
    // Uses are limited by count as well as by ki, and the ki asked for is 5000 against the 1000
    // that BtlDecide_Main wants for the same dash.
    if ((mask & 0x80000) && chr->useCountA < chr->useLimitA && Ki(chr) >= 5000) {
        BtlColl_AddActionBit(chr, 0x019);
        if (Pred(chr, BtlPred::Button2Pressed)) return Queue(chr, ACT_HOMING_DASH);
    }
    if (mask & 0x100000) {
        if (int n = BtlDecide_QueueAttack(chr, 0x09B)) return n;
        // Once the uses are spent the vanish smashes are closed, and a combo finish is the one
        // thing left to try; a zero or negative result from it is ignored.
        if (chr->useCountB >= chr->useLimitB) {
            if ((UParam(chr, ActParam::Flags3) & 0x1000) && !BtlChar_TestMemberUnk70(chr)) {
                if (int n = BtlAct_QueueComboFinish(chr); n > 0) return n;
            }
        } else if (f2 & 0x2000) {
            BtlColl_AddActionBit(chr, 0x05C);
            static constexpr PredAct kVanish[] = {{BtlPred::P068, ACT_SMASH_VANISH_2},
                                                  {BtlPred::P069, ACT_SMASH_VANISH_3},
                                                  {BtlPred::P070, ACT_SMASH_VANISH_0},
                                                  {BtlPred::P071, ACT_SMASH_VANISH_1}};
            for (const auto &d : kVanish)
                if (Pred(chr, d.pred)) return Queue(chr, d.action);
        }
    }
    if ((mask & 0x400) && Pred(chr, BtlPred::P095)) return Queue(chr, ACT_67);
    if ((mask & 0x1000) && Pred(chr, BtlPred::P096)) return Queue(chr, ACT_68);
    // P096 also serves bit 0x1000 just above, which wins if both bits are set.
    if ((mask & 0x800) && Pred(chr, BtlPred::P096))
        return Queue(chr, Param(chr, ActParam::Unk88, 1) == 5 ? ACT_40 : ACT_69);
    return 0;
}

// Unlike the other two deciders this does not ask whether the fighter is free, so a stun, a guard
// crush or a death is picked up even when input is shut off. Stun outranks the rest.
int BtlDecide_Common(BtlChar *chr, u32 mask) {
    if ((mask & 0x8) && chr->react.stunTimer > 0) return Queue(chr, ACT_STUN);
    if ((mask & 0x4) && Flag(chr, BtlFlag::GuardCrushed)) return Queue(chr, ACT_EA);
    // The ground flag must be clear both now and in the previous state, so a single frame off the
    // ground does not start the air action.
    if ((mask & 0x1) && !Flag(chr, BtlFlag::Hovering) && !Flag(chr, BtlFlag::OnGround) &&
        !BtlChar_TestPrevFlag(chr, BtlFlag::OnGround))
        return Queue(chr, ACT_JUMP_AIR);
    if ((mask & 0x2) && BtlChar_IsDead(chr)) return Queue(chr, ACT_D2);
    return 0;
}

int BtlDecide_QueueAttack(BtlChar *chr, int id) {
    if (!BtlAct_IsAttackId(id)) return 0;
    // Attack records and attack skills are numbered from 0, action ids from 0x070: action 0x09B
    // reads record 0x2B. The id test above must come first so that the index is in range.
    const BtlActAttackRec *p = BtlAct_GetAttackRec(id - 0x070);
    if (!p || !BtlAct_TestAttackSkill(chr, id - 0x070)) return 0;
    BtlActAttackRec r;
    std::memcpy(&r, p, sizeof r);
    if (r.kind != 0) {
        static constexpr int kSeen[9] = {-1, 0x0D4, 0x0D5, 0x0D0, 0x0CD, 0x0CB, 0x0C6, 0x0C7, 0x0CE};
        // A kind other than 0 ties the attack to what the opponent is seen doing, and AttackLanded
        // rules it out. The bounds test protects the read of kSeen, whose slot 0 is a filler.
        if (r.kind < 1 || r.kind > 8 || Flag(chr, BtlFlag::AttackLanded)) return 0;
        const int seen = BtlOpp_GetSeenAction(chr);
        // Kind 7 accepts two opponent actions, 0x0C7 from the table and 0x0C8 by this exception.
        if (seen != kSeen[r.kind] && !(r.kind == 7 && seen == 0x0C8)) return 0;
    }
    BtlColl_AddActionBit(chr, id);
    // An inputKind outside 1..9 asks for no input, so the attack is queued as soon as its other
    // conditions hold.
    if (r.inputKind >= 1 && r.inputKind <= 9 && !Pred(chr, BtlPred_Nth(BtlPred::P078, r.inputKind))) return 0;
    BtlActId lead[2] = {kActQueueEnd, kActQueueEnd};
    switch (r.leadIn) {
    case 1: lead[0] = ACT_VANISH_ATTACK; break;
    case 2: lead[0] = ACT_VANISH_ATTACK, lead[1] = ACT_WARP_BEHIND_ATTACK; break;
    case 3: lead[0] = ACT_VANISH_ATTACK, lead[1] = ACT_WARP_AHEAD_ATTACK; break;
    // The frame parity chooses between the two side steps, so the same attack can start either
    // way.
    case 4: lead[0] = BtlChar_FrameMod(2) == 1 ? ACT_VANISH_STEP_1 : ACT_VANISH_STEP_2; break;
    case 5: lead[0] = ACT_VANISH_ATTACK, lead[1] = ACT_SLIDE_TO_ATTACK_0; break;
    case 6: lead[0] = ACT_RUSH_TO_ATTACK; break;
    case 7: lead[0] = ACT_HOP_BACK_ATTACK; break;
    case 8: lead[0] = ACT_VANISH_ATTACK, lead[1] = ACT_SLIDE_TO_ATTACK_1; break;
    case 9: lead[0] = ACT_VANISH_ATTACK_QUICK, lead[1] = ACT_WARP_BEHIND_ATTACK; break;
    default: break;
    }
    const BtlActId act = BtlAct_Id(id), end = kActQueueEnd;
    // The list is closed up so that no end marker stands before the attack. Lead-in 0 gives the
    // attack alone, 1 gives one lead and then the attack, 2 gives both leads and then the attack.
    const int n = Queue(chr, lead[0] == end ? act : lead[0], lead[0] == end ? end : (lead[1] == end ? act : lead[1]),
                        lead[0] != end && lead[1] != end ? act : end);
    BtlAct_PrepareAttack(chr, id);
    return n;
}
