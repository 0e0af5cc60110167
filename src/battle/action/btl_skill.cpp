// Skills: their effect on gauges, stacks and status, the timers the gauge update ticks, and the
// three skill actions (basic, teleport behind the opponent, instant). The slot is the class of the
// action id: 0x0FD, 0x0FF and 0x101 are slot 0.
#include <initializer_list>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_stat.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "btl_act_hand.h"
#include "maths/mathf.h"

using namespace act;

// The record's skill words under their skill names: the stacks share the dodge counters, timer D
// is the no-flinch timer and value F the ki charge rate bonus.
namespace {
constexpr f32 kVanishAt = F32(0x3F4CCCCC);  // 0.79999995
constexpr f32 kVanishVib = F32(0x3E4CCCCC); // 0.19999999 s
constexpr int kMaxPowerGain = 30000;

s32 &StackA(BtlChar *c) { return c->dodges; }
s32 &StackB(BtlChar *c) { return c->dodgesB; }
s32 &TimerD(BtlChar *c) { return c->noFlinch; }
s32 &ValF(BtlChar *c) { return c->rateBonus; }

int Slot(BtlChar *c) { return BtlAct_GetCurrentClass(c); }
// A stackable skill climbs 1, 2, 3 and stays at 3. One that isn't stackable puts the count back to
// 1, even from 3.
void Stack(s32 &count, bool stackable) { count = stackable ? BtlUtil_Min(count + 1, 3) : 1; }
// Timed values: the value outlives its timer by one frame.
void TickValue(s32 &timer, s32 &value) {
    // The old timer is tested, not the new one, which gives the extra frame. Timer 2 with value 5
    // goes to 1 and 5, then 0 and 5, then both 0. The last assignment also overwrites the -1, so
    // the timer never rests below zero.
    const int was = timer;
    timer = was - 1;
    if (was <= 0) timer = value = 0;
}
}  // namespace

// A slot other than 0 or 1 falls through to 0 here and in the two setters below.
void BtlSkill_PlayAnim(BtlChar *chr, int slot) { BtlAnim_Play(chr, slot == 0 ? 259 : slot == 1 ? 260 : 0, kBlend); }
void BtlSkill_SetFxBit(BtlChar *chr, int slot) { BtlChar_SetFxBit(chr, slot == 0 ? 60 : slot == 1 ? 61 : 0); }
void BtlSkill_SetFlag(BtlChar *chr, int slot) {
    BtlChar_SetFlag(chr, slot == 0 ? BtlFlag::SuperClass0 : slot == 1 ? BtlFlag::SuperClass1 : BtlFlag::F000);
}

// Health and ki change are held in locals because the id cases and flag 0x200 may replace them
// before they reach the gauges further down. Each call adds a use and takes the blast cost, so an
// action has to call this once per skill.
void BtlSkill_Apply(BtlChar *chr, int slot) {
    const int id = BtlSkill_GetId(chr, slot);
    const u32 flags = BtlSkill_GetFlags(chr, slot);
    const bool stackable = (flags & 0x100) != 0;
    int h = BtlSkill_GetHealthChange(chr, slot), k = BtlSkill_GetKiChange(chr, slot);
    const int d = BtlSkill_GetFrames(chr, slot), kind = BtlSkill_GetStatKind(chr, slot);
    const int levels[4] = {BtlSkill_GetStatLevel0(chr, slot), BtlSkill_GetStatLevel1(chr, slot),
                           BtlSkill_GetStatLevel2(chr, slot), BtlSkill_GetStatLevel3(chr, slot)};
    const int e = BtlSkill_GetValE(chr, slot), f = BtlSkill_GetValF(chr, slot);
    BtlMemberGauge *g = BtlMember_GetActiveGauge(chr);
    const int side = slot != 0 ? 1 : 0;

    switch (id) {
    case 12:
    case 50:
        Stack(StackA(chr), stackable);
        chr->skillSlot = slot;
        break;
    case 55:
        Stack(StackB(chr), stackable);
        chr->skillSlot = slot;
        break;
    // The record's health change is dropped for a fixed loss, which the sign test below turns into
    // 3000 damage.
    case 23: h = -3000; break;
    case 24:
        BtlChar_SetHeldFlag(chr, BtlFlag::PoweredState);
        BtlChar_SetFlag(chr, BtlFlag::F153);
        k = g->kiMax;
        // This is the full gauge spread over the skill's frames: a maximum of 100000 over 300
        // frames gives 333. Without frames the old rate stays and the division by zero is avoided.
        if (d > 0) chr->skillKiRate = k / d;
        break;
    case 51:
        chr->skillTimer = d;
        chr->skillSlot = slot;
        break;
    // This count climbs whether or not the skill is stackable. BtlSuper_GetDamage reads it for
    // super 616, and BtlSuper_Leave clears it when that super ends.
    case 65: chr->skillCount3 = BtlUtil_Clamp(chr->skillCount3 + 1, 0, 3); break;
    default: break;
    }
    // This comes after the id cases, so a full ki refill wins over whatever they or the record
    // chose.
    if (flags & 0x200) {
        k = g->kiMax;
        BtlMember_AddMaxPower(chr, kMaxPowerGain);
        BtlChar_SetHeldFlag(chr, BtlFlag::MaxPower);
        BtlChar_SetFlag(chr, BtlFlag::NoMaxPowerDrain);
    }
    if (flags & 0x800000) BtlStat_SetPenalty(chr, 2, side, 246);
    if (flags & 0x800) {
        // Kind 1 runs on frames. Kinds 2 and 3 only raise a switch, and BtlSkill_UpdateTimers
        // holds timer C at 1 while either switch is on.
        if (kind == 1) chr->skillTimerC = d;
        else if (kind == 3) chr->kind3On = 1;
        else if (kind == 2) chr->kind2On = 1;
    }
    if (flags & 0x400) TimerD(chr) = d;
    // The gauge calls get positive amounts, so a loss is negated first. A change of zero calls
    // neither of them.
    if (h > 0) BtlMember_AddHealth(chr, h);
    else if (h < 0) BtlMember_Damage(chr, -h, 1051);
    if (k > 0) BtlMember_AddKi(chr, k);
    else if (k < 0) BtlMember_SpendKi(chr, -k, 1);
    // One kind serves all four stats, and only kind 1 passes the frame count on. Levels of 0 are
    // handed over too.
    for (int stat = 0; stat < 4; ++stat) {
        const int v = levels[stat], add = stackable ? 1 : 0;
        switch (kind) {
        case 0: BtlStat_SetBase(chr, stat, side, v, add); break;
        case 1: BtlStat_SetTimed(chr, stat, side, v, add, d); break;
        case 2: BtlStat_SetKind2(chr, stat, side, v, add); break;
        case 3: BtlStat_SetKind3(chr, stat, side, v, add); break;
        case 4: BtlStat_SetKind4(chr, stat, side, v, add); break;
        default: break;
        }
    }
    // A skill without value E or F leaves one that is already running, together with its timer, as
    // it was.
    if (e > 0) chr->skillValE = e, chr->skillTimerE = d;
    if (f > 0) ValF(chr) = f, chr->skillTimerF = d;
    if (s32 *uses = BtlAct_UseWord(chr, chr->active, slot)) *uses += 1;
    // The slot is checked before it indexes slotOn. Kind 0 leaves the mark alone.
    if (kind >= 1 && kind <= 4 && slot >= 0 && slot <= 1) chr->slotOn[slot] = 1;
    BtlMember_SubBlast(chr, BtlSkill_GetBlastCost(chr, slot));
}

// While a change is pending for this player nothing counts down and F086 isn't raised, so the
// skills resume with the time they had.
void BtlSkill_UpdateTimers(BtlChar *chr) {
    if (BtlChange_PendingFor(chr->player)) return;
    TickValue(chr->skillTimerE, chr->skillValE);
    TickValue(chr->skillTimerF, ValF(chr));
    if (chr->kind2On || chr->kind3On) chr->skillTimerC = 1;
    else chr->skillTimerC = BtlUtil_Max(chr->skillTimerC, 1) - 1;
    // Raising the timer to at least 1 before subtracting stops it at zero: 5 becomes 4, while 1
    // and 0 both become 0.
    TimerD(chr) = BtlUtil_Max(TimerD(chr), 1) - 1;
    // The flag is raised on the tick that reaches zero as well, so a timer of 3 gives it on three
    // calls.
    if (chr->skillTimer > 0) {
        chr->skillTimer -= 1;
        BtlChar_SetFlag(chr, BtlFlag::F086);
    }
}

void BtlAct_SkillBasic(BtlChar *chr, int phase) {
    const int s = Slot(chr);
    const u32 flags = BtlSkill_GetFlags(chr, s);
    switch (phase) {
    case kActEnter:
        BtlSkill_PlayAnim(chr, s);
        BtlSkill_SetFxBit(chr, s);
        BtlSkill_SetFlag(chr, s);
        // Flag 0x80 moves the effect from the start to the end of the animation. If the action is
        // left before that, this handler doesn't apply the skill.
        if (!(flags & 0x80)) BtlSkill_Apply(chr, s);
        if (flags & 0x6) {
            BtlMove_TurnYaw(chr, 2, kMathfPi);
            BtlMove_TurnPitch(chr, 5, kMathfPi);
        }
        if (flags & 0x4) BtlMove_TurnModelYaw(chr, kMathfPi, kOne);
        if (flags & 0x40000) ChrCam_RequestCut(chr, 1, 5);
        break;
    case kActRun:
        if (!Hovering(chr) && !Standing(chr)) BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        if (BtlAnim_Advance(chr, 0)) {
            BtlAct_Request(chr, ACT_NEUTRAL);
            if (flags & 0x80) BtlSkill_Apply(chr, s);
            // Raised at the animation's end in both cases, also when the effect was already
            // applied on entry.
            BtlChar_SetFlag(chr, BtlFlag::SkillApplied);
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        if (flags & 0x1000000) BtlChar_SetFlag(chr, BtlFlag::NoBodyContact), BtlChar_SetFlag(chr, BtlFlag::F067);
        if (flags & 0x2000000) BtlChar_SetFlag(chr, BtlFlag::F068);
        if (flags & 0x4000000) BtlChar_SetFlag(chr, BtlFlag::F070);
        if (flags & 0x8000000) BtlChar_SetFlag(chr, BtlFlag::F069);
        // These are set again on each running frame, for the same skills that asked for the camera
        // cut on entry.
        if (flags & 0x40000)
            for (BtlFlag f :
                 {BtlFlag::CinematicLevel2, BtlFlag::CinematicOwner, BtlFlag::NoBodyContact, BtlFlag::F067,
                  BtlFlag::F068, BtlFlag::F069, BtlFlag::F070, BtlFlag::HoldsClock, BtlFlag::NoMaxPowerDrain})
                BtlChar_SetFlag(chr, f);
        if (BtlSkill_GetId(chr, s) == 1) BtlChar_SetFlag(chr, BtlFlag::Dead);
        break;
    case kActExit: {
        const int id = BtlSkill_GetId(chr, s);
        if (id == 1) BtlChar_SetHeldFlag(chr, BtlFlag_Nth(BtlFlag::F076, s));
        // Skill 24 holds PoweredState from BtlSkill_Apply on. The colour mode is reset here only
        // if that state is already gone on leaving.
        if (id == 24 && !Flag(chr, BtlFlag::PoweredState))
            if (BtlObj *o = BtlChar_GetObj(chr); o && (o->modeBits & 4)) BtlObj_SetColorMode(o, 2, 0);
        break;
    }
    default: break;
    }
}

// The teleport runs in two parts: the animation until AnimEnded, then a hidden sequence counted in
// work[2]. That counter isn't cleared here, so the sequence relies on it being zero when the
// animation ends.
void BtlAct_SkillTeleport(BtlChar *chr, int phase) {
    const int s = Slot(chr);
    if (phase == kActEnter) {
        BtlSkill_PlayAnim(chr, s);
        BtlSkill_SetFlag(chr, s);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        BtlSkill_Apply(chr, s);
        return;
    }
    if (phase != kActRun) return;
    if (!Flag(chr, BtlFlag::AnimEnded)) {
        BtlAnim_Advance(chr, 0);
        if (BtlAnim_PassedRatio(chr, kVanishAt)) {
            BtlChar_SetFxBit(chr, 12);
            BtlCharSnd_PlayCommon(chr, 32);
            BtlChar_SetSmallVibration(chr, kVanishVib);
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        return;
    }
    for (BtlFlag f : {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070})
        BtlChar_SetFlag(chr, f);
    chr->pose.speed = chr->pose.fallSpeed = kZero;
    // n is the count before the step, and c below is the count after it. The snap, the warp and
    // the camera snap fall on n 5, 6 and 7, and the request for neutral on n 9. Without a lock
    // those moves are skipped, but the count still runs to the end.
    const int n = chr->work[2]++;
    const bool locked = LockedOn(chr);
    if (n == 5 && locked) {
        BtlMove_SnapToOpponent(chr);
        BtlChar_SetFlag(chr, BtlFlag::CamHeld);
    } else if (n == 6 && locked) {
        BtlMove_WarpBehindOpponent(chr, kZero);
        BtlMove_TurnYaw(chr, 2, kMathfPi);
        BtlMove_TurnPitch(chr, 1, kMathfPi);
        BtlMove_TurnModelYaw(chr, kMathfPi, kOne);
        BtlMove_SetDirection(chr, 3);
        for (BtlFlag f : {BtlFlag::F063, BtlFlag::CamHeld, BtlFlag::NoMoveAccount}) BtlChar_SetFlag(chr, f);
        BtlChar_SetFxBit(chr, 13);
    } else if (n == 7 && locked) {
        BtlChar_SetFlag(chr, BtlFlag::CamSnap);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
    } else if (n == 9) {
        BtlAct_Request(chr, ACT_NEUTRAL);
    }
    const int c = chr->work[2];
    // In terms of n, the fighter is hidden from 0 to 7, so it shows again one frame after the
    // camera snap. F038 is set from n 3 on.
    if (c <= 8) BtlChar_SetFlag(chr, BtlFlag::Invisible);
    if (c >= 4) BtlChar_SetFlag(chr, BtlFlag::F038);
}

void BtlAct_SkillInstant(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlSkill_Apply(chr, Slot(chr)); break;
    case kActRun:
        BtlAnim_Advance(chr, 0);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        break;
    case kActDecide:
        // Neutral is requested first as the fallback. The queued action is taken after it when the
        // decision returns nonzero.
        BtlAct_Request(chr, ACT_NEUTRAL);
        if (BtlDecide_Main(chr, 0x80000)) TakeQueued(chr);
        break;
    default: break;
    }
}
