// Contact between fighters that is not a hit: body clashes, rush collisions, and the near, grab and
// touch requests that actions raise. Runs first in the frame's hit pass; keeps no state.
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/action/btl_hit.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_util.h"
#include "battle/tag/tag_battle.h"
#include "btl_hit_private.h"
#include "maths/mathf.h"

namespace {
// Multiples of the attacker's height, not distances; kNearMin and kNearMax bound the product.
constexpr f32 kNearFar = F32(0x40A00000);    // 5.0
constexpr f32 kNearClose = F32(0x40000000);  // 2.0
constexpr f32 kNearMin = F32(0x41A00000);    // 20.0
constexpr f32 kNearMax = F32(0x43160000);    // 150.0
constexpr f32 kGrabRange = F32(0x42C80000);  // 100.0
constexpr f32 kTouch = F32(0x3F999999);      // 1.1999999

bool Flag(const BtlChar *c, BtlFlag n) { return BtlChar_TestFlag(c, n) != 0; }
bool Blocked(BtlChar *c) { return BtlMove_IsBlockedByOpponent(c) != 0; }

// Full 3D distance between node 3 of the two models, so height differences count as well.
f32 NodeDistance(BtlChar *a, BtlChar *b) {
    Vec4 pa, pb;
    BtlCharApi_GetNodePos(a->objId, 3, &pa);
    BtlCharApi_GetNodePos(b->objId, 3, &pb);
    return fv::Len(fv::Sub(pa, pb));
}

// Gives both fighters the same flag and freeze length. BtlAct_CheckForced later turns VanishClash
// into action 0x0FB and F097 into 0x0FA.
void StartClash(BtlChar *a, BtlChar *b, BtlFlag flag, int stop) {
    for (BtlChar *c : {a, b}) {
        BtlChar_SetFlag(c, flag);
        c->freezeNext = stop;
        c->freezeDelay = 0;
    }
    BtlCharSnd_PlayCommon(a, 79);
    BtlCharSnd_PlayCommon(b, 75);
}

// Picks one of two dodge flags by frame parity; for a free fighter F116 leads to action 0x021 and
// F117 to 0x022.
void Dodged(BtlChar *d) { BtlChar_SetFlag(d, BtlChar_FrameMod(2) == 0 ? BtlFlag::F117 : BtlFlag::F116); }

// Rules 1 to 5 of a rush into its opponent; 1 when one of them settled the collision.
bool RushSettled(BtlChar *a, BtlChar *d, u32 sf) {
    // The first rule that matches ends the test, so the order is the priority. A 0 lets
    // BtlHit_CheckRush go on to start the throw.
    const u32 f = hit::AnimFlags(d);
    const bool front = !BtlHit_IsFromBehind(a, d);
    // The rusher merely stops. That also happens when the target is itself in a rush throw and the
    // rusher is not, so the throw has precedence.
    if ((f & 0x800) || Flag(d, BtlFlag::NoBodyContact) ||
        (Flag(d, BtlFlag::F073) && Flag(d, BtlFlag::RushThrow) && !Flag(a, BtlFlag::RushThrow))) {
        BtlChar_SetFlag(a, BtlFlag::RushStopped);
        return true;
    }
    // Bit 0x8000000 of the rusher's super flags gets past the first of these two conditions but
    // not past F089.
    if ((BtlParam_GetUnk2(d) == 4 && !(sf & 0x8000000)) || Flag(d, BtlFlag::F089)) {
        BtlChar_SetFlag(a, BtlFlag::F100);
        BtlChar_SetFlag(a, BtlFlag::StopVoice);
        return true;
    }
    const bool free = BtlChar_IsFree(d) != 0;
    if (free && d->defTimer[5] > 0) {  // the rush-dodge / rush throw-break window
        // Inside the window a rush throw can be broken only from the front, while any other rush
        // is dodged from either side. A throw that is not broken here can still meet the dodge
        // rule below.
        if (Flag(a, BtlFlag::RushThrow)) {
            if ((f & 0x31) && front) {
                BtlChar_SetFlag(a, BtlFlag::GrabMissed);
                BtlChar_SetFlag(d, BtlFlag::ThrowBroken);
                BtlCharSnd_PlayCommon(d, 68);
                BtlChar_PlayVoice(a, 0);
                BtlChar_PlayVoice(d, 17);
                return true;
            }
        } else if ((f & 0xB1) && !Flag(d, BtlFlag::F090)) {
            BtlChar_SetFlag(a, BtlFlag::RushStopped);
            Dodged(d);
            if (BtlMember_HasAbility(d, 34)) BtlMember_AddBlast(d, 100000);
            return true;
        }
    }
    if (free && !Flag(d, BtlFlag::F090) && (f & 0xB1) && (d->dodges > 0 || d->dodgesB > 0)) {
        // Read before the decrement, since a last dodge of 1 would already be 0 when the flags are
        // chosen. With both counts above zero, one rush costs one of each and sets both kinds of
        // answer.
        const bool a1 = d->dodges > 0, b1 = d->dodgesB > 0;
        if (a1) --d->dodges;
        if (b1) --d->dodgesB;
        BtlChar_SetFlag(a, BtlFlag::RushStopped);
        if (a1) Dodged(d);
        if (b1) BtlChar_SetFlag(d, BtlFlag::F119);
        const int k = hit::DodgeKind(d);
        if (k == 1) BtlChar_SetFlag(d, BtlFlag::SuperClass1);
        else if (k == 0) BtlChar_SetFlag(d, BtlFlag::SuperClass0);
        return true;
    }
    // Guarding helps only from the front, and neither a rush throw nor a super with bit 0x1 is
    // stopped by it.
    if (BtlColl_IsGuarding(d) && front && !(sf & 0x1) && !Flag(a, BtlFlag::RushThrow)) {
        BtlChar_SetFlag(a, BtlFlag::F111);
        BtlChar_SetFlag(a, BtlFlag::StopVoice);
        BtlChar_SetFxBit(d, 32);
        BtlChar_SetFlag(d, BtlFlag::F109);
        BtlCharSnd_PlayCommon(a, 66);
        BtlChar_SetFlag(d, BtlFlag::TurnOnEntry);
        // The attacker's yaw turned by half a circle makes the guard face the rush: yaw 0 gives
        // pi.
        d->react.turnYaw = BtlUtil_WrapAngle(a->pose.yaw + kMathfPi);
        d->react.turnPitch = kZero;
        BtlMember_SpendKi(d, 20000, 1);
        // The ki is spent first, so a guard that uses up the last of it is crushed by this same
        // rush.
        if (BtlMember_IsKiEmpty(d)) BtlChar_SetHeldFlag(d, BtlFlag::GuardCrushed);
        return true;
    }
    return false;
}
}  // namespace

// Settles at most one clash a call and returns 1 for it; pairs later in the list wait for the next
// call.
int BtlHit_CheckClash() {
    const int n = BtlChar_GetCount();
    for (int i = 0; i < n; ++i) {
        BtlChar *a = BtlChar_Get(i);
        BtlChar *b = a ? hit::Opponent(a) : nullptr;
        if (!b || hit::Skipped(a, b) || !Flag(a, BtlFlag::FightOn)) continue;
        const bool a71 = Flag(a, BtlFlag::F071), a72 = Flag(a, BtlFlag::F072), b71 = Flag(b, BtlFlag::F071),
                   b72 = Flag(b, BtlFlag::F072);
        const bool strike = a71 && b71;
        const bool mixed = (a72 && b72) || (a71 && b72) || (a72 && b71);
        if (!strike && !mixed) continue;
        // One side being blocked by the other is enough for contact.
        if (!Blocked(a) && !Blocked(b)) continue;
        // Two F071 fighters meet in a plain clash unless both are at max power; pairs that involve
        // F072 go straight to the vanish clash.
        if (!strike || (Flag(a, BtlFlag::MaxPower) && Flag(b, BtlFlag::MaxPower))) {
            // Outside tag-team battles a vanish clash is always accepted.
            if (TagBattle_Active() && !TagClash_BeginVanish(a->player, b->player)) continue;
            StartClash(a, b, BtlFlag::VanishClash, 2);
            BtlChar_SetFxBit(a, 44);
        } else {
            StartClash(a, b, BtlFlag::F097, 6);
        }
        for (BtlFlag f : {BtlFlag::F068, BtlFlag::F069, BtlFlag::F070}) BtlChar_SetFlag(a, f), BtlChar_SetFlag(b, f);
        return 1;
    }
    return 0;
}

int BtlHit_CheckRush() {
    const int n = BtlChar_GetCount();
    for (int i = 0; i < n; ++i) {
        BtlChar *a = BtlChar_Get(i);
        BtlChar *d = a ? hit::Opponent(a) : nullptr;
        if (!d || hit::Skipped(a, d) || !Flag(a, BtlFlag::F073) || !Blocked(a)) continue;
        const int slot = BtlAct_GetCurrentClass(a);
        const u32 sf = BtlSuper_GetFlags(a, slot);
        // The rules come before the FightOn test, so a dodge or guard is still used up when no
        // fight is on. A settled rush lets the loop go on, but a started throw ends the pass.
        if (RushSettled(a, d, sf)) continue;
        if (!Flag(a, BtlFlag::FightOn)) BtlChar_SetFlag(a, BtlFlag::RushStopped);
        else if (BtlColl_StartThrow(a, d, slot, sf)) return 1;
    }
    return 0;
}

void BtlHit_CheckProximityAll() {
    const int n = BtlChar_GetCount();
    const bool tag = TagBattle_Active() != 0;
    for (int i = 0; i < n; ++i) {
        // Walks ordered pairs, so two fighters are tested twice, once with each as the attacker.
        for (int j = 0; j < n; ++j) {
            BtlChar *a = BtlChar_Get(i), *d = BtlChar_Get(j);
            if (i == j || !a || !d) continue;
            if (tag && (TagBattle_Allied(i, j) || BtlChar_IsFrozen(a) || BtlChar_IsFrozen(d))) continue;
            if (!TagBattle_CanInteract(i, j)) continue;
            BtlHit_CheckNear(a, d);
            BtlHit_CheckGrab(a, d);
            BtlHit_CheckTouch(a, d);
        }
    }
}

int BtlHit_CheckNear(BtlChar *attacker, BtlChar *defender) {
    if (Flag(defender, BtlFlag::NoBodyContact)) return 0;
    f32 factor;
    // F074 is tested first, so its longer reach applies when both flags are set.
    if (Flag(attacker, BtlFlag::F074)) factor = kNearFar;
    else if (Flag(attacker, BtlFlag::F075)) factor = kNearClose;
    else return 0;
    // A height of 18 gives 90 for F074 and 36 for F075; a height of 8 with F075 gives 16, raised
    // to 20, and 40 with F074 gives 200, cut to 150.
    const f32 range = BtlUtil_ClampF(factor * BtlCharApi_GetHeight(attacker->objId), kNearMin, kNearMax);
    if (NodeDistance(attacker, defender) < range) {
        BtlChar_SetFlag(attacker, BtlFlag::F101);
        BtlChar_ClearFlag(attacker, BtlFlag::F075);
    }
    return 0;
}

int BtlHit_CheckGrab(BtlChar *attacker, BtlChar *defender) {
    if (Flag(defender, BtlFlag::NoBodyContact)) return 0;
    const bool second = Flag(attacker, BtlFlag::F077);
    if (!second && !Flag(attacker, BtlFlag::F076)) return 0;
    // The request is spent before range and immunity are tested, so a miss uses it up. With
    // several opponents, the first one without NoBodyContact is the only one tried.
    BtlChar_ClearFlag(attacker, BtlFlag::F076);
    BtlChar_ClearFlag(attacker, BtlFlag::F077);
    const BtlMember *m = BtlChar_ActiveMember(defender);
    if (m) {
        // Costumes past the flag word's last bit have no immunity bit (the shift would leave the word).
        const int bit = 24 + 2 * m->costume + (m->gauge.variant ? 1 : 0);
        if (bit >= 0 && bit < 32 && ((BtlParam_GetFlags(defender) >> bit) & 1u)) return 0;
    }
    if (Flag(defender, BtlFlag::Dead)) return 0;
    if (NodeDistance(attacker, defender) > kGrabRange) return 0;
    const u32 f = hit::AnimFlags(defender);
    // Refused only when both bits are set; with 0x800 alone the grab works, even from behind.
    if ((f & 0x8800) == 0x8800) return 0;
    if (!(f & 0x800) && BtlHit_IsFromBehind(attacker, defender)) return 0;
    // Kept as the last test, so no pair is reserved for a grab that is then refused.
    if (!TagBattle_ReservePair(attacker->player, defender->player)) return 0;
    HitReact &r = defender->react;
    r.back = 0;
    r.react48 = BtlSkill_GetFrames(attacker, second ? 1 : 0);
    r.yaw = attacker->pose.yaw;
    BtlChar_PlayVoice(defender, 0);
    // BtlAct_QueueReaction turns 14 into action 0x0DA and 9 into 0x0C6. Code 9 also falls under
    // the repeat rule, so a second one in a chain changes its action.
    r.reaction = (f & 0x800) ? 14 : 9;
    BtlChar_ClearFlag(defender, BtlFlag::LockOn);
    return 1;
}

int BtlHit_CheckTouch(BtlChar *attacker, BtlChar *defender) {
    if (Flag(defender, BtlFlag::NoBodyContact) || !Flag(attacker, BtlFlag::BodyTouchArmed)) return 0;
    const Vec4 d = fv::Sub(BtlChar_GetPos(defender)->pos, BtlChar_GetPos(attacker)->pos);
    const f32 ra = BtlCharApi_GetRadius(attacker->objId), rd = BtlCharApi_GetRadius(defender->objId);
    const f32 ha = BtlCharApi_GetHeight(attacker->objId), hd = BtlCharApi_GetHeight(defender->objId);
    // Horizontal distance less the attacker's widened radius; with two radii of 10 the fighters
    // touch below about 24.
    const f32 gap = fv::LenXZ(d) - kTouch * ra;
    const bool near = gap < kTouch * rd && -(kTouch * ha) < d.y && d.y < kTouch * hd;
    // Being blocked by the opponent counts as contact whatever the measured distance. The first
    // touch disarms the flag, so it reports once.
    if (!Blocked(attacker) && !near) return 0;
    BtlChar_SetFlag(attacker, BtlFlag::F101);
    BtlChar_ClearFlag(attacker, BtlFlag::BodyTouchArmed);
    return 1;
}
