// From the end of a blow to the moment the fighter may act again: the fall, lying down, the landings,
// the get-ups, the air recovery, the wall and limit bounces, the guard-crush daze, the stuns and the
// hidden wait of a knocked-out member. Lying and falling also carry the two team rules: the next
// member comes in after 30 counted frames down, and a tired member mashes before it may get up.
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle_work.h"
#include "btl_act_hand.h"

using namespace act;

namespace {
constexpr f32 kSlowMove = F32(0x4031C71B);   // 2.7777774
// Weaker than kAccel's place in the other actions: used while the body falls or lands, so that its
// speed changes by this step.
constexpr f32 kLieAccel = F32(0x3E1E0650);   // 0.15432096
constexpr f32 kFloatUp = F32(0x3E8E38E2);    // 0.27777773
constexpr f32 kUpAccel = F32(0x3EED0979);    // 0.4629629
constexpr f32 kAirborne = F32(0x3E999999);   // 0.29999998 of the character's height
constexpr f32 kFallBlend = F32(0x3E999999);  // 0.29999998
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kActLate = F32(0x3ECCCCCC);    // 0.39999998
constexpr f32 kFullTurn = F32(0x40C90FDA);   // 6.283185
constexpr f32 kOrbitNear = F32(0x41A00000);  // 20
constexpr f32 kOrbitFar = F32(0x42480000);   // 50
constexpr f32 kBounce = F32(0x40CF684A);     // 6.4814806
constexpr u32 kMashButton = 0x100000;
constexpr u32 kStick = 240;
constexpr int kGetUpAlone = 90;

bool Free(BtlChar *c) { return BtlChar_IsFree(c) != 0; }
bool SavedAir(BtlChar *c) { return BtlAct_IsAirMotion(c, 1) != 0; }
// Returns 0 or 1 because callers add it to an animation number: 185 stays 185 on the ground and
// becomes 186 for the air form. SavedAir serves the same purpose with the other query.
int Air(BtlChar *c) { return BtlAct_IsAirMotion(c, 0) ? 1 : 0; }
bool Stage4Or27() { return BtlChar_IsStage4Or27() != 0; }
void Hover(BtlChar *c) { BtlChar_SetHeldFlag(c, BtlFlag::Hovering); }
void NoHover(BtlChar *c) { BtlChar_ClearFlag(c, BtlFlag::Hovering); }
void IdleFollowUp(BtlChar *c) { BtlAct_Request(c, BtlAct_GetIdleFollowUp(c)); }
void DownAction(BtlChar *c) { BtlAct_Request(c, BtlAct_GetDownAction(c)); }
void Recover(BtlChar *c) { BtlAct_Request(c, Param(c, ActParam::CanFly) ? ACT_RECOVER_2 : ACT_RECOVER_0); }

// The member's gauge asks for mashing; each press while free takes one off the presses still needed.
void Mash(BtlChar *c, bool fall) {
    // The fall passes true so that ControlLockA silences the mashing too; on the ground that lock
    // is not looked at. The prompt is raised before the button is read, so it shows on frames
    // without a press.
    if (!Tired(c) || !Free(c) || (fall && Flag(c, BtlFlag::ControlLockA))) return;
    BtlChar_SetFlag(c, BtlFlag::MashPrompt);
    if (BtlInput_IsPressed(c, kMashButton)) c->unk1000 -= 1;
}
// A member that is not tired counts as done whatever the counter holds. The test is <= 0 because
// Mash goes on subtracting after the goal is reached.
bool MashDone(BtlChar *c) { return !Tired(c) || c->unk1000 <= 0; }
bool ChangeDue(BtlChar *c) { return BtlActB_TickMemberChange(c, nullptr) != 0; }
bool TakeRecovery(BtlChar *c) {
    // The input check comes first, and the queue is taken over only when it succeeds.
    if (!BtlAct_CheckRecoveryInput(c, 0)) return false;
    TakeQueued(c);
    return true;
}
// The settled poses. While 210 or 211 plays, the member-change counter does not advance.
bool LyingCounts(int m) { return m >= 213 && m <= 216; }
}  // namespace

// ---- 0x0D8: lying down ----

void BtlAct_LieDownHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, BtlActB_PickDownAnim(chr), kBlend);
        // A body in water keeps hovering so that it can float; on land the flag is dropped so that
        // it can fall.
        if (Submerged(chr)) Hover(chr);
        else NoHover(chr);
        BtlEvent_Raise(chr->player, 34);
        break;
    case kActRun: {
        BtlAnim_AdvanceLoop(chr, 0);
        if (!Flag(chr, BtlFlag::HitStop)) {
            // The pose is chosen again each frame, since the body may land or enter water while
            // lying. It is requested just when it differs from the playing one, and not during hit
            // stop.
            const int want = BtlActB_PickDownAnim(chr);
            if (want != chr->anim.cur) BtlAnim_Request(chr, want, kBlend);
        }
        const int m = chr->anim.cur;
        f32 accel = kAccel;
        // The animation now playing decides the vertical motion: 210 and 211 fall with the gentler
        // acceleration, 213 and 214 fall with the normal one, 215 and 216 rise in water.
        if (m == 210 || m == 211) {
            BtlMove_Fall(chr);
            accel = kLieAccel;
            if (Standing(chr)) BtlChar_SetFxBit(chr, 51);
        } else if (m == 213 || m == 214) {
            BtlMove_Fall(chr);
        } else if (m == 215 || m == 216) {
            BtlMove_MoveVertical(chr, kFloatUp, kAccel);  // float up in water
        }
        BtlMove_Step(chr, 6, 5, 6, kZero, accel);
        if (Submerged(chr)) Hover(chr);
        if (Tired(chr)) {
            BtlChar_SetFlag(chr, BtlFlag::F150);
            Mash(chr, false);
        }
        if (BtlChar_IsDead(chr)) BtlChar_SetFlag(chr, BtlFlag::Dead);
        // The knocked-out member is replaced only once the body has settled (213..216).
        if (LyingCounts(m) && BtlActB_TickMemberChange(chr, &chr->work[2])) BtlAct_Request(chr, ACT_KO_SWITCH_LOAD);
        break;
    }
    case kActDecide:
        // Going back to the fall takes real height: more than about 0.3 of the character's height,
        // so one 2.0 tall must be over 0.6 up. Together with the ground tests this keeps small
        // bumps from restarting the fall.
        if (!Standing(chr) && !BtlChar_TestPrevFlag(chr, BtlFlag::OnGround) && !Flag(chr, BtlFlag::F031) &&
            !Submerged(chr) && BtlAct_GetHeight(chr) > kAirborne * BtlAct_N().charaHeight(chr->objId))
            BtlAct_Request(chr, ACT_FALL);
        if (Free(chr)) {
            // From frame 91 the body gets up without input, and this path does not look at the
            // mash counter; the input recovery on the next line does.
            if (chr->actionFrame > kGetUpAlone) BtlAct_Request(chr, Submerged(chr) ? ACT_E6 : ACT_GET_UP_0);
            if (MashDone(chr)) TakeRecovery(chr);
            if (Stage4Or27() && Flag(chr, BtlFlag::StageContact3)) BtlAct_Request(chr, ACT_E6);
        }
        // Not tied to Free, so a stun reaches a lying fighter that has no control.
        if (chr->react.stunTimer > 0) BtlAct_Request(chr, ACT_AIR_STUN);
        break;
    default: break;
    }
}

// ---- 0x0D9: the fall ----

void BtlAct_FallHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        // A fall out of ACT_BLOW_AWAY_0 gets its own blend length.
        BtlAnim_Play(chr, 198 + (SavedAir(chr) ? 1 : 0), chr->act.prev == ACT_BLOW_AWAY_0 ? kFallBlend : kBlend);
        NoHover(chr);
        break;
    case kActRun:
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 5, 7, kZero, kLieAccel);
        BtlMove_Fall(chr);
        BtlActB_SetReactionFlags(chr);
        if (Tired(chr)) {
            BtlChar_SetFlag(chr, BtlFlag::F150);
            Mash(chr, true);
        }
        break;
    case kActDecide: {
        bool land;
        // On these two stages a predicted landing is not used: the body must really stand, and
        // touching StageContact3 leads a free fighter to the air recovery.
        if (Stage4Or27()) {
            land = Standing(chr);
            if (!land && Flag(chr, BtlFlag::StageContact3) && Free(chr)) BtlAct_Request(chr, ACT_E6);
        } else {
            // Elsewhere the landing is asked for when less than two frames from the ground, so it
            // can begin before contact is registered.
            land = BtlAct_GetFramesToGround(chr) < kTwo || Standing(chr) || Flag(chr, BtlFlag::F031);
        }
        if (land) {
            // The landing is requested first, and the tests after it may ask for something else on
            // the same frame. Keep this order, or a held stick or a member change could lose to
            // the landing.
            BtlAct_Request(chr, ACT_DOWN_2);
            if (Free(chr) && !Flag(chr, BtlFlag::ControlLockB)) {
                BtlColl_AddActionBit(chr, ACT_RECOVER_0);
                if (BtlInput_IsHeld(chr, kStick)) Recover(chr);
            }
            // A body below the stage's bottom (y points down) is replaced at once.
            if ((chr->pose.groundFlags & 0x40) && chr->pose.pos.y > BtlAct_N().stageBottom() && ChangeDue(chr))
                BtlAct_Request(chr, ACT_KO_SWITCH_LOAD);
        }
        if (Submerged(chr)) DownAction(chr);
        if (Flag(chr, BtlFlag::StageContact2) && Free(chr)) BtlAct_Request(chr, ACT_E6);
        // Independent of landing: a press can end the fall at any height, but a tired member must
        // first have worked off its presses.
        if (BtlInput_IsPressed(chr, kMashButton) && Free(chr) && !Flag(chr, BtlFlag::ControlLockA) && MashDone(chr))
            BtlAct_Request(chr, ACT_E6);
        break;
    }
    default: break;
    }
}

// ---- 0x0DA..0x0DE: landings ----

void BtlAct_DownHandler(BtlChar *chr, int phase) {
    // Five landings share this handler, so the current id is read in each phase to tell them
    // apart.
    const int id = chr->act.current;
    switch (phase) {
    case kActEnter: {
        const int air = Air(chr);
        switch (id) {
        case ACT_DOWN_0: BtlAnim_Play(chr, 185 + air, kZero); break;
        case ACT_DOWN_1:
            BtlAnim_Play(chr, 202 + air, kZero);
            BtlCharSnd_PlayBank8(chr, 2);
            BtlChar_SetFxBit(chr, 52);
            break;
        case ACT_DOWN_2:
            BtlAnim_Play(chr, 204 + air, kZero);
            BtlChar_PlayVoice(chr, 0);
            BtlCharSnd_PlayBank8(chr, 3);
            BtlChar_SetFxBit(chr, 52);
            break;
        case ACT_DOWN_3:
        case ACT_DOWN_4:
            // ACT_DOWN_4 borrows the animation pair 202 and 203 from ACT_DOWN_1 but keeps the
            // voice, sound and effect of ACT_DOWN_3.
            BtlAnim_Play(chr, (id == ACT_DOWN_3 ? 206 : 202) + air, kZero);
            BtlChar_PlayVoice(chr, 1);
            BtlCharSnd_PlayCommon(chr, 37);
            BtlChar_SetFxBit(chr, 53);
            break;
        default: BtlAnim_Play(chr, 0, kZero); break;
        }
        // The soft landing keeps a hover the body had.
        if (id != ACT_DOWN_0) NoHover(chr);
        break;
    }
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) {
            // The two harder landings run on into ACT_DOWN_1, which then ends in the down action
            // like the others. That makes a chain of DOWN_2, DOWN_1, down action.
            if (id == ACT_DOWN_2 || id == ACT_DOWN_3) BtlAct_Request(chr, ACT_DOWN_1);
            else DownAction(chr);
        }
        if (Stage4Or27() && Free(chr) && Flag(chr, BtlFlag::StageContact3)) BtlAct_Request(chr, ACT_E6);
        BtlMove_Step(chr, 6, 5, 6, kZero, kLieAccel);
        BtlMove_ApplyGravity(chr);
        BtlActB_SetReactionFlags(chr);
        Mash(chr, false);
        break;
    case kActDecide:
        // Recovery during a landing opens at 10 combo hits; with 9 or fewer the fighter has to
        // wait for the next action.
        if (Free(chr) && MashDone(chr) && chr->combo.hits > 9) TakeRecovery(chr);
        break;
    default: break;
    }
}

// ---- 0x0E1..0x0E5: get-ups ----

void BtlAct_GetUpHandler(BtlChar *chr, int phase) {
    const int id = chr->act.current;
    switch (phase) {
    case kActEnter: {
        const int air = SavedAir(chr) ? 1 : 0;
        // The fallback pose, kept by the ids that set no number of their own, ACT_GET_UP_4 among
        // them. That one also turns the body, and the sum is wrapped so that yaw stays a normal
        // angle.
        int m = 254;
        if (id == ACT_GET_UP_0) m = 226 + air;
        else if (id == ACT_GET_UP_1) m = 228 + air;
        else if (id == ACT_GET_UP_2) m = 230 + air;
        else if (id == ACT_GET_UP_4) chr->pose.yaw = BtlUtil_WrapAngle(chr->pose.yaw + kTurnAtOnce);
        BtlAnim_Play(chr, m, kBlend);
        if (id != ACT_GET_UP_0) BtlCharSnd_PlayCommon(chr, 31);
        BtlMemberGauge *g = BtlMember_GetActiveGauge(chr);
        // A member with a variant form says its get-up line once.
        if (id == ACT_GET_UP_0 && g->variant && g->gauge2C == 0) {
            BtlChar_PlayVoice(chr, BtlChar_FrameMod(2) == 0 ? 33 : 32);
            g->gauge2C = 1;
        }
        break;
    }
    case kActRun:
        // The handler has no decide phase, so nothing here reads input before the animation ends.
        if (BtlAnim_Advance(chr, 0)) IdleFollowUp(chr);
        BtlMove_Step(chr, 6, 5, 6, kZero, kUpAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F065);
        BtlMove_RequestOrbit(chr, kOrbitNear, kOrbitFar);
        if (Submerged(chr)) Hover(chr);
        break;
    default: break;
    }
}

// ---- 0x0E6: air recovery ----

void BtlAct_ActionE6(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        // Out of a knock-back the pose starts at once, without blending.
        BtlAnim_Play(chr, 234 + (SavedAir(chr) ? 1 : 0), chr->act.prev == ACT_KNOCK_BACK ? kZero : kBlend);
        // The hover flag set here is what lets BtlDecide_Main offer ascending and descending later
        // in the recovery.
        Hover(chr);
        BtlCharSnd_PlayCommon(chr, 33);
        if (LockedOn(chr)) BtlMove_TurnYaw(chr, (BtlAnim_GetFlags(chr->anim.cur) & (1u << 15)) ? 3 : 2, kFullTurn);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) IdleFollowUp(chr);
        BtlMove_Step(chr, 6, 5, 7, kZero, kUpAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F065);
        BtlChar_SetFlag(chr, BtlFlag::InHitChain);
        break;
    case kActDecide:
        // The first 40 percent of the animation cannot be cancelled from here; at exactly the
        // limit the fighter still waits.
        if (!(BtlAnim_GetProgress(chr) > kActLate)) break;
        if (!BtlAct_HasQueued(chr)) {
            // The mask leaves guard, both fast vertical moves, the ki dashes, ascend, descend and
            // the dash away from close range. The attack mask 15 allows rush, smash charges and
            // the first two blasts, and the common mask 6 covers guard crush and death. Each
            // decider runs just when the one before queued nothing, so movement beats attack.
            BtlDecide_Main(chr, 0x81C68);
            if (!BtlAct_HasQueued(chr)) BtlDecide_Attack(chr, 15);
            if (!BtlAct_HasQueued(chr)) BtlDecide_Common(chr, 6);
        }
        if (BtlAct_HasQueued(chr)) TakeQueued(chr);
        break;
    case kActExit: BtlChar_SetFlag(chr, BtlFlag::RootYawApplied); break;
    default: break;
    }
}

// ---- 0x0E7..0x0E9: wall fall and bounces ----

void BtlAct_ActionE7(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 200 + Air(chr), kZero);
        NoHover(chr);
        chr->pose.speed = kZero;
        BtlChar_PlayVoice(chr, 0);
        BtlCharSnd_PlayCommon(chr, 50);
        break;
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) {
            // Ground is tested before water, so a body standing on the bottom lies down as on
            // land. With neither, the fall takes over.
            if (Standing(chr)) BtlAct_Request(chr, ACT_DOWN_1);
            else if (Submerged(chr)) DownAction(chr);
            else BtlAct_Request(chr, ACT_FALL);
        }
        BtlMove_Step(chr, 6, 5, 6, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlActB_SetReactionFlags(chr);
        break;
    default: break;
    }
}

void BtlAct_ActionE8E9(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: {
        const int air = Air(chr);
        BtlAnim_Play(chr, 208 + air, kZero);
        // ACT_E9 stops on the spot, while the other id turns first and is then sent off, as the
        // direction is set after the turn.
        if (chr->act.current == ACT_E9) {
            chr->pose.speed = kZero;
        } else {
            // Off the stage's limit: toward the origin on the ground, away from it in the air.
            BtlMove_TurnYaw(chr, air ? 8 : 7, kTurnAtOnce);
            BtlMove_SetDirection(chr, 2);
            chr->pose.speed = kBounce;
        }
        // Hovering holds the body up through the bounce, which ends in neutral and not in a fall.
        Hover(chr);
        BtlChar_PlayVoice(chr, 0);
        BtlCharSnd_PlayBank8(chr, 9);
        break;
    }
    case kActRun:
        if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_NEUTRAL);
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlActB_SetReactionFlags(chr);
        break;
    default: break;
    }
}

// ---- 0x0EA, 0x0EB, 0x0D3, 0x0E0: dazes and waits ----

void BtlAct_ActionEA(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, 212, kBlend); break;
    case kActRun:
        // The animation loops and its end is not looked at, so the daze lasts until the
        // GuardCrushed flag is cleared; this handler does not clear it.
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlActB_SetReactionFlags(chr);
        break;
    case kActDecide:
        if (!Flag(chr, BtlFlag::GuardCrushed)) BtlAct_Request(chr, ACT_NEUTRAL);
        break;
    default: break;
    }
}

void BtlAct_ActionEB(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, 0, kZero); break;
    case kActRun:
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        // Set again on each run frame to keep the waiting member hidden.
        BtlChar_SetFlag(chr, BtlFlag::Invisible);
        // Uses the same work slot as lying down for its count, but with no pose condition. The
        // load action is the one way out that this handler offers.
        if (BtlActB_TickMemberChange(chr, &chr->work[2])) BtlAct_Request(chr, ACT_KO_SWITCH_LOAD);
        break;
    default: break;
    }
}

void BtlAct_StunHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, 183, kZero); break;
    case kActRun:
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlActB_SetReactionFlags(chr);
        break;
    case kActDecide:
        // The counterpart of the entry test in BtlDecide_Common, which asks for a timer above 0,
        // so a timer at exactly 0 cannot bounce between the two.
        if (chr->react.stunTimer <= 0) IdleFollowUp(chr);
        break;
    default: break;
    }
}

void BtlAct_AirStunHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter: BtlAnim_Play(chr, 210 + Air(chr), kZero); break;
    case kActRun:
        BtlAnim_AdvanceLoop(chr, 0);
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        // In water the stunned body drifts upward at the same rate as a lying one, otherwise it
        // falls.
        if (Submerged(chr)) BtlMove_MoveVertical(chr, kFloatUp, kAccel);
        else BtlMove_Fall(chr);
        BtlActB_SetReactionFlags(chr);
        BtlChar_SetFlag(chr, BtlFlag::F042);
        break;
    case kActDecide:
        // The body is still down when the stun runs out, so it returns to a down action and not to
        // idle as the standing stun does. Lying down sends it back here if a new stun begins.
        if (chr->react.stunTimer <= 0) DownAction(chr);
        break;
    default: break;
    }
}
