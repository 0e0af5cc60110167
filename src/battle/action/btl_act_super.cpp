// Beam-type super techniques (start, charge loop, fire, fire loop, recovery), the ultimate start,
// the launched-up victim and the random character change; the rush techniques with their step
// measuring and the queued damage of rushes and throws.
#include <cstdio>
#include <initializer_list>
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_partner.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_util.h"
#include "battle/object/body_exchange.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/object/krv_balance.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_fusion.h"
#include "btl_act_hand.h"
#include "btl_super_private.h"
#include "maths/mathf.h"
#include "maths/quat.h"
#include "port/core/log.h"

using namespace act;

namespace {
// The fire event marks the shot's frame in a beam motion and the hit event is counted per motion.
// The two drain events bound the stretch of frames over which a rush or throw drains the opponent.
constexpr u64 kFireEvent = 0x400, kHitEvent = 0x200000000ull, kDrainStart = 0x20000, kDrainEnd = 0x40000;
constexpr f32 kQuickAnimSecs = F32(0x3DCCCCCC);     // 0.099999994
constexpr f32 kFireVibTime = F32(0x3DCCCCCC);       // 0.099999994 s
constexpr f32 kFastRecoveryStep = F32(0x40400000);  // 3: recovery at three times the pace
constexpr f32 kChargeBonus = F32(0x3FC00000);       // 1.5
constexpr f32 kWarpGap = F32(0x42200000);           // 40: a warp lands this far in front of the opponent
constexpr f32 kWarpDrop = F32(0x41A00000);          // 20 and this much lower
constexpr f32 kStrongVib = F32(0x3F4CCCCC);    // 0.79999995
constexpr f32 kVibTime = F32(0x3E999999);      // 0.29999998
constexpr f32 kNoLimit = F32(0x461C4000);      // 10000.0
constexpr f32 kRushAccel = F32(0x3FED0979);    // 1.8518516
constexpr f32 kLaunchUp = F32(0xC15E38E3);     // -13.888887
constexpr f32 kLeanMax = F32(0x3F8CBE3C);      // 1.0995573
constexpr f32 kModelYaw = F32(0x3F20D97B);     // 0.6283184
constexpr f32 kFlyYaw = F32(0x3E00ADFB);       // 0.12566368
constexpr f32 kFlyPitch = F32(0x3DC10AFC);     // 0.094247766
constexpr f32 kGapScale = F32(0x3C23D70A);     // 0.01
constexpr f32 kStageTime = F32(0x40400000);    // 3.0 s
constexpr f32 kAirborne = F32(0x40A00000);     // 5.0
constexpr f32 kFps = F32(0x41F00000);          // 30
// From SuperBase the attacker's motions run from +23 to +27 and the victim's from +28 to +32, with
// +33 used by the launched-up victim. A step count above five would run into the next band, so the
// measuring and the sequence both cap it.
constexpr int kRushMaxSteps = 5;  // the step motions come in bands of five

int Cls(BtlChar *c) { return BtlAct_GetIdClass(c->act.current); }
// Without an object the answer is 0, which callers read as "no such event". They use `what` 3 as a
// count and 0 or 2 as a frame number.
int ObjEvents(BtlChar *c, u64 mask, int layer, int what) {
    BtlObj *o = BtlChar_GetObj(c);
    return o ? BtlObjAnim_QueryEvent(o, mask, layer, what) : 0;
}
// Before the current animation's first fire event (`lead` frames earlier); false without one.
bool BeforeFire(BtlChar *c, int lead = 0) {
    // The count must be tested first, since frame 0 would otherwise stand for a missing event.
    // With the event at frame 20 and a lead of 4, the result is true up to but not including frame
    // 16.
    if (ObjEvents(c, kFireEvent, 0, 3) <= 0) return false;
    return BtlAnim_GetFrame(c) < f32::fromInt(ObjEvents(c, kFireEvent, 0, 0) - lead);
}
int Health(BtlChar *c) { return BtlMember_GetActiveGauge(c)->health; }
void Face(BtlChar *c, int pitchMode) {
    BtlMove_TurnYaw(c, 2, kMathfPi);
    BtlMove_TurnPitch(c, pitchMode, kMathfPi);
    BtlMove_TurnModelYaw(c, kMathfPi, kOne);
}
// The start cue: class 4 only its effect bit, the others the sound, effect bit and class flag.
void StartCue(BtlChar *c, int cls) {
    if (cls == 4) {
        // 64 is the same 60 + cls the other classes use, so class 4 differs by the missing sound
        // and class flag. BtlAct_UltimateStartHandler plays sound 43 and sets SuperClass4 itself.
        BtlChar_SetFxBit(c, 64);
    } else {
        BtlCharSnd_PlayCommon(c, 43);
        BtlChar_SetFxBit(c, 60 + cls);
        BtlChar_SetFlag(c, BtlFlag_Nth(BtlFlag::SuperClass0, cls));
    }
}
// The full-power input: held flags 158, 157 and 156, with the cue when 156 comes on.
void FullPowerInput(BtlChar *c) {
    if (!BtlInput_TestAction(c, BtlPred::TechButton, 1)) return;
    // Read before the three flags are set below. Read afterwards it would be true at once and the
    // cue sounds would not play.
    const bool was = Flag(c, BtlFlag::F156);
    BtlChar_SetHeldFlag(c, BtlFlag::F158);
    BtlChar_SetHeldFlag(c, BtlFlag::F157);
    BtlChar_SetHeldFlag(c, BtlFlag::F156);
    if (!was)
        for (int s : {20, 21, 28}) BtlCharSnd_PlayCommon(c, s);
}
// w2 counts the loop's frames; from the 151st on the handler raises the effect's step flag itself.
void CountLoop(BtlChar *c, BtlFlag flag) {
    // The compare takes the value before the increment, so the first call sees 0 and the 151st
    // sees 150. This bounds a loop whose step flag does not come from elsewhere; w2 must be 0 when
    // the loop starts.
    if (c->work[2]++ > 149) BtlChar_SetHeldFlag(c, flag);
}
// Clearing w2 along with the request lets the next loop count from 0. Without it a fire loop would
// inherit the charge loop's count and could be over at once.
void ToAnim(BtlChar *c, int anim) {
    BtlAnim_Request(c, anim, kZero);
    c->work[2] = 0;
}
// `hitStop` is false for the warp beam, which makes its own request in each warp stage, and for
// the chargeable beam, which requests none while charging.
void ChargeLoop(BtlChar *c, int cls, bool hitStop) {
    BtlAnim_AdvanceLoop(c, 0);
    if (hitStop) BtlSuper_RequestHitStop(c, 0);
    BtlSuper_SetClass(c, cls);
    BtlSuper_SetObjUnk(c);
    BtlSuper_VibrateCharge(c);
}
void Sacrifice(BtlChar *c, int cls) {
    // Asks for all health but one point as damage, so 30000 health gives 29999 and the user is
    // left with 1. At 1 health the amount is 0.
    BtlMember_Damage(c, Health(c) - 1, 91);
    // The word may be null, so it is tested before the count goes up. It is looked up for the
    // active member and this class.
    if (s32 *fired = BtlSuper_FiredWord(c, c->active, cls)) *fired += 1;
}

// ---- form changes: a change the ring dropped or whose model never loads does not hold the fighter ----
bool RequestForm(BtlChar *c) {
    // On false nothing has been requested, so the caller has to drop its form change: the beam
    // clears bit 1 of w0, the random change returns to neutral and the rush sequence jumps to step
    // 3. Waiting on regardless would mean waiting for a model that was not asked for.
    const BtlForm &f = c->form;
    if (BtlChange_RequestChara(c->player, f.chara, f.costume, f.variant, f.animChara, f.altChara, f.voiceChara))
        return true;
    Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
             "qor: fighter %d: the change ring is full; the form change to character %d is skipped\n", c->player,
             f.chara);
    return false;
}
// 1 once the model of `player` is loaded; -1 once `wait` ran past the bound (one line), else 0.
int FormLoaded(int player, s32 &wait) {
    // Loaded is tested before counting, so a model that arrives on the last allowed frame still
    // counts. The counter belongs to the caller and is not reset here; after -1 the caller must
    // stop asking, or the warning is logged again on each further call.
    if (BtlChange_IsLoadedFor(player)) return 1;
    if (++wait < kBtlFormWaitFrames) return 0;
    Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
             "qor: fighter %d: the new model did not load in %d frames; going on without it\n", player,
             kBtlFormWaitFrames);
    return -1;
}

// ---- beam-type entry and the common end of a run frame ----
void EnterBeam(BtlChar *c, int cls, bool beam) {
    // Common entry of the beam types that show a start cut and pay their full ki cost up front.
    // The chargeable beam enters by its own code, without the cut or the turn towards the
    // opponent.
    BtlAnim_Play(c, SuperBase(cls), kZero);
    BtlSuper_Begin(c, cls, 0);
    Face(c, 5);
    StartCue(c, cls);
    BtlSuper_RequestCut(c, cls);
    BtlMember_SpendKi(c, BtlSuper_GetKiCost(c, cls), 1);
    BtlChar_ResetLook(c);
    // Bit 1 of w0 marks a beam that carries a form change. It needs flag 0x2000, the one that also
    // triggers Sacrifice when the shot starts, and a member still in variant 0. Handlers without
    // the form steps pass `beam` as false so the bit stays unset.
    if (beam && (BtlSuper_GetFlags(c, cls) & 0x2000) && BtlMember_GetActiveGauge(c)->variant == 0) c->work[0] |= 1;
}
// Entry for the quick beams. Unlike EnterBeam it spends no ki, requests no cut, plays no sound and
// makes no turn here. It keeps the fighter hovering, and snaps the camera when the action follows
// a warp-ahead attack.
void EnterQuick(BtlChar *c, int cls, int force) {
    BtlAnim_Play(c, SuperBase(cls), kZero);
    BtlSuper_Begin(c, cls, force);
    BtlChar_SetFxBit(c, 60 + cls);
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    if (c->act.prev == ACT_WARP_AHEAD_ATTACK) BtlChar_SetFlag(c, BtlFlag::CamSnap);
}
void StepAndAim(BtlChar *c, int cls, int anim, bool aim, bool step = true) {
    // The companion pitch motions lie 7 and 14 above the playing one, so the shot at b + 2 uses b
    // + 9 and b + 16. Flag 0x1000 turns them off for a technique.
    if (!(BtlSuper_GetFlags(c, cls) & 0x1000)) BtlAct_SetPitchMotion(c, anim + 7, anim + 14, aim);
    // `aim` chooses turn mode 2 over 6. `step` is false on the two frames in which the warp beam
    // sets the position itself, so that no ordinary movement is added to the new place.
    if (step) BtlMove_Step(c, aim ? 2 : 6, 5, 2, kZero, kAccel);
    BtlMove_ApplyGravity(c);
    BtlChar_SetFxBit(c, 16);
}
void Recovery(BtlChar *c, int cls) {
    // The faster step applies to class 3 alone and is set ahead of the advance on each recovery
    // frame.
    if (cls == 3 && KrvBalance_FasterRecovery(c)) BtlAnim_SetStep(c, kFastRecoveryStep);
    // w1 is the "done" mark. The run phase sets it, and the decide phase acts on it through
    // FinishWhenDone, so the action change stays out of the run phase.
    if (BtlAnim_Advance(c, 0)) c->work[1] = 1;
}
// Holds the firing loop until its step flag is up, be it raised elsewhere or by CountLoop after
// 150 frames, then moves to `next`. Since ToAnim clears w2, a second loop, as in the long beam,
// gets its own 150 frames.
void FireLoop(BtlChar *c, int cls, BtlFlag flag, int next) {
    BtlAnim_AdvanceLoop(c, 0);
    BtlSuper_ShakeOnEvent(c, cls, 1);
    BtlSuper_Recoil(c, cls, 1);
    CountLoop(c, flag);
    if (Flag(c, flag)) ToAnim(c, next);
}
void FinishWhenDone(BtlChar *c, int cls) {
    if (c->work[1]) BtlSuper_Finish(c, cls);
}

// ---- rush helpers ----
void EnterRush(BtlChar *c, int cls, int kiDivisor) {
    // Shared entry for the dash, strike and fly rushes. The follow-up has its own entry, which
    // makes no ki payment and requests no cut.
    BtlAnim_Play(c, SuperBase(cls), kBlend);
    Face(c, 1);
    BtlSuper_Begin(c, cls, 0);
    StartCue(c, cls);
    BtlSuper_RequestCut(c, cls);
    // Dash and strike pass 2 and pay half now; the rest is taken in
    // BtlAct_SuperRushSequenceHandler if the rush connects. The fly passes 1 and pays all of it. A
    // divisor of 0 skips payment and also guards the division.
    if (kiDivisor) BtlMember_SpendKi(c, BtlSuper_GetKiCost(c, cls) / kiDivisor, 1);
    BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
    BtlChar_ResetLook(c);
}
void HoldFlags(BtlChar *c) {
    BtlSuper_SetRushFlags(c);
    for (BtlFlag f : {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070})
        BtlChar_SetFlag(c, f);
}
// Rounds a non-negative amount up to a multiple of ten: 12341 gives 12341 + 10 - 1 = 12350, while
// 12340 stays as it is. A negative amount would not round this way, because the remainder is then
// negative too.
int RoundUp10(int d) { return d % 10 ? d + 10 - d % 10 : d; }
// Bit 0x80 of this word keeps both damage setups from queuing a drain, and keeps technique 751
// from raising its count.
int OppWord0(BtlChar *c) { return BtlOpp_GetParamWord0(c); }
// The landing release of a rush victim: the landing action with the release turn.
int ReleaseVictim(BtlChar *c, int cls, f32 baseYaw) {
    // The locks are held before the landing action is chosen. The function prepares the turn and
    // flags but requests nothing: the caller has to pass the returned action to BtlAct_Request.
    BtlChar_SetHeldFlag(c, BtlFlag::ControlLockA);
    BtlChar_SetHeldFlag(c, BtlFlag::ControlLockB);
    const int next = BtlAct_GetLandingAction(c, Thr(c, kThrLanding));
    (void)cls;
    if (Thr(c, kThrRelease)) {
        BtlChar_SetFlag(c, BtlFlag::TurnOnEntry);
        // The release yaw is relative to `baseYaw`: the sequence passes the victim's own
        // pose.rot.y, the caught handler the yaw towards the opponent. The wrap keeps the sum a
        // valid angle.
        const f32 yaw = BtlUtil_WrapAngle(baseYaw + c->releaseYaw);
        if (c->react.back) {
            c->react.turnYaw = yaw;
            c->react.turnPitch = c->releasePitch;
        } else {
            // Half a turn of yaw with the pitch negated is the exact opposite direction. Base 1.0
            // plus release 0.5 gives 1.5, so this victim gets about 4.64 before wrapping, while
            // one with `react.back` set keeps 1.5.
            c->react.turnYaw = BtlUtil_WrapAngle(yaw + kMathfPi);
            c->react.turnPitch = -c->releasePitch;
        }
    } else if (c->react.back) {
        // Without a release turn, a victim with `react.back` set has its heading reversed at once
        // and keeps its pitch.
        BtlMove_SetHeading(c, BtlUtil_WrapAngle(c->pose.yaw + kMathfPi), c->pose.pitch);
    }
    if (c->react.back) BtlChar_SetFlag(c, BtlFlag::AirMotionOn);
    return next;
}
}  // namespace

// ---- step measuring and queued damage ----

void BtlSuper_MeasureRushStep(BtlChar *chr, int cls, int step) {
    // Measures one step per call. Handlers pass actionFrame as `step` while the rush is still
    // approaching, so the steps are summed over successive frames, and calls past the last step do
    // nothing. The totals feed BtlSuper_SetupRushDamage when it is called with `fromAnim` 0.
    int n = BtlSuper_GetStepCount(chr, cls);
    if (n > kRushMaxSteps) n = kRushMaxSteps;
    if (step < 0 || step >= n) return;
    if (step == 0) {
        // Step 0 clears what an earlier rush left, so it has to be measured first. -1 in rushStepA
        // or rushStepB means that the drain event has not been found yet.
        chr->rushHits = chr->rushFrames = chr->rushFrameA = chr->rushFrameB = 0;
        chr->rushStepA = chr->rushStepB = -1;
    }
    // The motion goes on layer 1, which is why the queries below ask layer 1 while layer 0 goes on
    // playing the approach.
    BtlAnim_PlaySub(chr, SuperBase(cls) + 23 + step);
    BtlObj *o = BtlChar_GetObj(chr);
    // Without an object or loaded motion data the step adds nothing and the totals stay as they
    // are.
    if (!o || !o->anim.layer[1].data) return;
    const int frames = o->anim.layer[1].length.toInt();
    chr->rushHits += BtlObjAnim_QueryEvent(o, kHitEvent, 1, 3);
    // Turns the event's frame within its step into a frame of the whole sequence. With steps of 40
    // and 60 frames and the event at frame 10 of the second, the sum is 40 + 1 + 10 = 51. Once
    // found, later steps no longer change it.
    if (chr->rushStepA < 0) {
        if (BtlObjAnim_QueryEvent(o, kDrainStart, 1, 3) > 0) {
            chr->rushFrameA += BtlObjAnim_QueryEvent(o, kDrainStart, 1, 0);
            chr->rushStepA = step;
        } else {
            chr->rushFrameA += frames + 1;
        }
    }
    // Same sum for the end of the drain, but with query 2 for the frame where the start uses 0. If
    // no step has the event, the sum ends up beyond rushFrames and is cut back in the damage
    // setup.
    if (chr->rushStepB < 0) {
        if (BtlObjAnim_QueryEvent(o, kDrainEnd, 1, 3) > 0) {
            chr->rushFrameB += BtlObjAnim_QueryEvent(o, kDrainEnd, 1, 2);
            chr->rushStepB = step;
        } else {
            chr->rushFrameB += frames + 1;
        }
    }
    // One frame is added between steps but none after the last: 40 and 60 frames give 40 + 1 + 60
    // = 101.
    chr->rushFrames += frames + (step < n - 1 ? 1 : 0);
}

// Fills the member queue when a rush connects. `fromAnim` picks the source of the hit count:
// nonzero counts hit events in the motion playing now, so that motion must be started before the
// call; 0 uses the total gathered by BtlSuper_MeasureRushStep.
void BtlSuper_SetupRushDamage(BtlChar *chr, int cls, int fromAnim) {
    BtlChar_SetFlag(chr, BtlFlag::RushConnected);
    BtlMemberQueue &q = chr->queue;
    // The whole queue is cleared first, so nothing of an earlier rush or throw remains. -1 in
    // drainFrom and drainTo means no drain window.
    q = BtlMemberQueue{};
    q.drainFrom = chr->drainTo = -1;
    const u32 flags = BtlSuper_GetFlags(chr, cls);
    // A technique with flag 0x1000000 queues no damage or drain and keeps the cleared queue. The
    // two blocks after this one still run for it.
    if (!(flags & 0x1000000)) {
        // The order of these steps matters to the result. 12345 is rounded to 12350, flag F160
        // adds 6175 to give 18525, and halving gives 9262; the total is not rounded again.
        int d = RoundUp10(BtlSuper_GetDamage(chr, cls, 0, 1));
        if (Flag(chr, BtlFlag::F160)) d += d / 2;
        if (Thr(chr, kThrHalfDamage)) d /= 2;
        const int hits = fromAnim ? ObjEvents(chr, kHitEvent, 0, 3) : chr->rushHits;
        q.hits = hits;
        q.queue00 = q.total = d;
        // Five is added to the divisor, so the hits cover just part of the total. With 18000 and 4
        // hits each takes 18000 / 9 = 2000, together 8000, which leaves 10000 beyond them.
        q.perHit = hits + 5 > 0 ? d / (hits + 5) : d;
        // 0x180 is common to all classes; classes 2, 3 and 4 add one further bit of their own.
        q.flags = cls == 2 ? 0x800180 : cls == 3 ? 0x1000180 : cls == 4 ? 0x2000180 : 0x180;
        // Capping before rounding is harmless because 15000 is itself a multiple of ten, so the
        // result cannot pass the cap.
        q.perHit = RoundUp10(q.perHit < 15000 ? q.perHit : 15000);
        const int drain = BtlSuper_GetDrain(chr, cls);
        if (!(OppWord0(chr) & 0x80) && drain > 0) {
            // Both ends of the drain are held to at least 30 frames before the end of the
            // sequence. With 101 frames the limit is 71. If neither event was found, both ends
            // become 71, the span is 0 and is raised to 1.
            const int lim = chr->rushFrames - 30;
            const int a = chr->rushFrameA < lim ? chr->rushFrameA : lim;
            const int b = chr->rushFrameB < lim ? chr->rushFrameB : lim;
            // The span is half the window, and at least 1 so the division below is valid. A drain
            // of 10000 between frames 20 and 80 has a span of 30 and a step of 10000 / 30 + 1 =
            // 334; the added 1 makes 30 steps cover the whole amount.
            int span = (a > b ? a - b : b - a) / 2;
            if (span < 1) span = 1;
            q.queue14 = q.drainHealth = drain;
            q.drainHealthStep = drain / span + 1;
            // The smaller frame becomes the start, so the window stays in order even when the end
            // event comes before the start event.
            q.drainFrom = a < b ? a : b;
            chr->drainTo = a < b ? b : a;
        }
        // With flag 0x400 the hits take nothing, whatever was worked out above. If the victim is
        // to be picked up, the total also drops to 1 and two more low flag bits are set. The drain
        // set above stays.
        if (flags & 0x400) {
            q.perHit = 0;
            q.flags |= 0x200;
            if (Thr(chr, kThrPickedUp)) {
                q.queue00 = q.total = 1;
                q.flags |= 0x203;
            }
        }
    }
    // Independent of the damage block, so it also applies to techniques that queue nothing. It
    // turns the attacker level towards the opponent and stores a vector taken from the opponent's
    // object.
    if (flags & 0x200000) {
        BtlMove_SetHeading(chr, BtlOpp_GetTargetYaw(chr), kZero);
        BtlChar_SetFlag(chr, BtlFlag::F155);
        Vec4 v;
        BtlOpp_GetObjVecFA0(chr, &v);
        BtlChar_SetUnk1310(chr, &v);
    }
    // Adds 5 up to a ceiling of 10: 0 becomes 5, and 7 becomes 10.
    if (BtlSuper_GetId(chr, cls) == 751 && !(OppWord0(chr) & 0x80))
        chr->skillCount5 = BtlUtil_Clamp(chr->skillCount5 + 5, 0, 10);
}

void BtlActThrow_SetupDamage(BtlChar *chr, int extraHit) {
    BtlMemberQueue &q = chr->queue;
    // Hits are counted in the motion playing now, so the throw motion must have been started.
    // `extraHit` adds one hit that has no event in the motion.
    q.hits = ObjEvents(chr, kHitEvent, 0, 3) + (extraHit ? 1 : 0);
    const KrvBalanceRule &rule = *KrvBalance_RuleNow(BtlCharParam_Chara(chr));
    // The console's 32-bit product.
    const int p = static_cast<s32>(static_cast<u32>(BtlAtk_GetDamage(chr)) * static_cast<u32>(100 + rule.throwPercent));
    // The product carries hundredths: 5000 damage with a throwPercent of 20 gives 600000, hence
    // 6000. The unsigned multiplication wraps on overflow, where a signed one would be undefined.
    q.queue00 = q.total = p / 100;
    q.perHit = q.total / (q.hits + 5);
    // A product under 100 makes the total 0. Such a throw gets 0x200, the bit the rush setup uses
    // when its hits take nothing.
    q.flags = 0x10000000 | (p < 100 ? 0x200 : 0);
    // Rounding up is accepted just when all hits together stay below the total. A total of 6100
    // with 3 hits gives 762, and 3 x 770 is below 6100, so 770 is used. A total of 30 with 4 hits
    // gives 3; 4 x 10 is too much, so 3 stays.
    if (q.perHit % 10) {
        const int up = RoundUp10(q.perHit);
        if (q.hits * up < q.total) q.perHit = up;
    }
    // The window is marked empty before the early returns, so a throw without a drain leaves no
    // old frames behind.
    q.drainFrom = chr->drainTo = -1;
    if (OppWord0(chr) & 0x80) return;
    const int h = BtlAtk_GetThrowParamC(chr), k = BtlAtk_GetThrowParamE(chr);
    if (h <= 0 && k <= 0) return;
    const int from = ObjEvents(chr, kDrainStart, 0, 0), to = ObjEvents(chr, kDrainEnd, 0, 2);
    // As in the rush setup, the amount is spread over half the window: frames 20 to 80 give 30,
    // and 3000 health gives a step of 101. The ends are not swapped or limited here; if the end
    // lies before the start, the span becomes 1.
    int span = (to - from) / 2;
    if (span < 1) span = 1;
    q.queue14 = q.drainHealth = h;
    q.drainHealthStep = h / span + 1;
    q.queue20 = q.drainKi = k;
    q.drainKiStep = k / span + 1;
    q.drainFrom = from;
    chr->drainTo = to;
}

// Takes the yaw of the first rotation key of track 0 out of the fighter's heading and levels the
// pitch. With a heading of 1.0 and a key yaw of 0.4 the new heading is 0.6. Without an object,
// motion data, a track or any keys the heading is left alone.
void BtlActThrow_TurnByRootYaw(BtlChar *chr) {
    BtlObj *o = BtlChar_GetObj(chr);
    if (!o || !o->anim.layer[0].data) return;
    const GAddr track = BtlObjAnim_Track(o->anim.layer[0].data, 0);
    if (!track) return;
    const u8 *t = static_cast<const u8 *>(Port_Ptr(track));
    u16 flags, count;
    // The track is raw data, so its fields are copied out by memcpy and not read through a cast
    // pointer that might be misaligned.
    std::memcpy(&flags, t, 2);
    std::memcpy(&count, t + 2, 2);
    if (!count) return;
    u64 packed;
    // Bit 0 of the track's flags decides whether the first packed rotation starts at byte 4 or
    // byte 20.
    std::memcpy(&packed, t + ((flags & 1) ? 4 : 20), 8);
    Quat q;
    Vec4 e;
    Quat_Unpack(&q, packed);
    Quat_ToEuler(&e, &q);
    BtlMove_SetHeading(chr, BtlUtil_WrapAngle(chr->pose.yaw - e.y), kZero);
}

// ---- beam-type handlers ----

void BtlAct_SuperBeamHandler(BtlChar *chr, int phase) {
    // The beam handlers share a motion layout from `b`: +0 start, +1 charge loop, +2 fire, +3 fire
    // loop, +6 recovery. +4 and +5 are the second fire and its loop, used by the long beams. `cls`
    // is taken from the current action, so one handler serves several classes.
    const int cls = Cls(chr), b = SuperBase(cls);
    switch (phase) {
    case kActEnter: EnterBeam(chr, cls, true); break;
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0;
        // The placement is saved before the new form is requested, so it can be restored when the
        // change is done. If the request fails, bit 1 is dropped and the action goes on as a plain
        // beam.
        if (chr->actionFrame == 1 && (chr->work[0] & 1)) {
            BtlChar_SavePlacement(chr);
            BtlAct_SetFormCurrent(chr);
            if (!RequestForm(chr)) chr->work[0] &= ~1;
        }
        const int m = chr->anim.cur;
        if (m == b) {
            // A value above 1 sets twice that value as the animation step, so 1.5 gives 3. A value
            // of 1 or less leaves the step untouched.
            const f32 s = KrvBalance_SuperStartup(chr, cls);
            if (s > kOne) BtlAnim_SetStep(chr, s + s);
            BtlAnim_AdvanceThen(chr, b + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
            aim = true;
        } else if (m == b + 1) {
            ChargeLoop(chr, cls, true);
            CountLoop(chr, BtlFlag::FxTechStep0);
            if (Flag(chr, BtlFlag::FxTechStep0)) {
                // Any nonzero value lets the shot start. A form change that is still loading gives
                // 0 and keeps the fighter in the charge loop; after giving up, -1 also passes, but
                // with bit 1 cleared so that the fire motion does not complete a change that did
                // not happen.
                int ready = 1;
                if (chr->work[0] & 1) {
                    ready = FormLoaded(chr->player, chr->work[5]);
                    if (ready > 0) BtlChange_SetReady(chr->player);
                    if (ready < 0) chr->work[0] &= ~1;
                }
                if (ready) ToAnim(chr, b + 2);
            }
            aim = true;
        } else if (m == b + 2) {
            BtlAnim_AdvanceThen(chr, b + 3, kZero, 0);
            BtlSuper_ShakeOnEvent(chr, cls, 0);
            BtlSuper_Recoil(chr, cls, 0);
            BtlSuper_SetClass(chr, cls);
            // Until the fire event the fighter goes on aiming. Afterwards `aim` falls back to what
            // flag 0x800 of the technique says.
            if (BeforeFire(chr)) {
                BtlSuper_RequestHitStop(chr, 1);
                aim = true;
            }
            // One-time work on the first frame of the shot. The form change is completed here, and
            // PlaceSaved and WarpBody go with the placement saved on frame 1.
            if (BtlAnim_IsNew(chr)) {
                ChrCam_EndCut(chr);
                if (BtlSuper_GetFlags(chr, cls) & 0x2000) Sacrifice(chr, cls);
                if (chr->work[0] & 1) {
                    BtlChange_SetDone(chr->player);
                    BtlChar_SetFlag(chr, BtlFlag::PlaceSaved);
                    BtlChar_SetFlag(chr, BtlFlag::WarpBody);
                }
            }
        } else if (m == b + 3) {
            FireLoop(chr, cls, BtlFlag::FxTechStep1, b + 6);
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        // A beam that can connect as a throw leads into the rush sequence, so its steps have to be
        // measured during the beam, as the rushes do.
        if (BtlSuper_IsThrow(chr, cls)) BtlSuper_MeasureRushStep(chr, cls, chr->actionFrame);
        StepAndAim(chr, cls, m, aim);
        BtlSuper_SetFiringFlags(chr);
        FullPowerInput(chr);
        break;
    }
    case kActDecide:
        // F115 leads to the action at 296 + cls, and connecting as a throw to the one at 299 +
        // cls, which the dash and the strike request as well. For class 1 these are 297 and 300.
        if (Flag(chr, BtlFlag::F115)) BtlAct_Request(chr, 296 + cls);
        if (Flag(chr, BtlFlag::ConnectedAsThrow)) BtlAct_Request(chr, 299 + cls);
        FinishWhenDone(chr, cls);
        break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// A beam that warps in front of the opponent between charge and shot. w4 holds the stage and w3
// its frame count. From leaving stage 0 the warp takes 16 frames: 7 to vanish, 1 to snap to the
// opponent, 1 to be placed, 7 to reappear before the shot.
void BtlAct_SuperWarpBeamHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    switch (phase) {
    case kActEnter: EnterBeam(chr, cls, false); break;
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0, step = true;
        s32 &stage = chr->work[4], &n = chr->work[3];
        const int m = chr->anim.cur;
        if (m == b) {
            BtlAnim_AdvanceThen(chr, b + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
            aim = true;
        } else if (m == b + 1) {
            ChargeLoop(chr, cls, false);
            switch (stage) {
            case 0:
                BtlSuper_RequestHitStop(chr, 0);
                CountLoop(chr, BtlFlag::FxTechStep0);
                if (Flag(chr, BtlFlag::FxTechStep0)) {
                    stage = 1;
                    // Both counters restart: `n` for the frames of stage 1, w2 so that the charge
                    // count does not leak into the fire loop.
                    n = chr->work[2] = 0;
                    BtlChar_SetFxBit(chr, 12);
                    BtlCharSnd_PlayCommon(chr, 32);
                }
                break;
            case 1:
                BtlSuper_RequestHitStop(chr, 0);
                // The fighter is hidden from the fourth frame of this stage, through the two
                // placing stages, and for the first two frames of the last one. `n` is cleared on
                // leaving because the last stage counts with it again.
                if (++n >= 4) BtlChar_SetFlag(chr, BtlFlag::Invisible);
                if (n == 7) stage = 2, n = 0;
                break;
            case 2:
                BtlSuper_RequestHitStop(chr, 0);
                BtlMove_SnapToOpponent(chr);
                BtlChar_SetFlag(chr, BtlFlag::Invisible);
                BtlChar_SetFlag(chr, BtlFlag::CamHeld);
                stage = 3;
                step = false;
                break;
            case 3:
                BtlSuper_RequestHitStop(chr, 0);
                // Position first, then the turn: Face works from the new place, so a turn made
                // before the warp would be out of date.
                BtlMove_WarpInFrontOfOpponent(chr, kWarpGap);
                chr->pose.pos.y = chr->pose.pos.y - kWarpDrop;
                Face(chr, 1);
                BtlMove_SetDirection(chr, 3);
                for (BtlFlag f : {BtlFlag::F063, BtlFlag::Invisible}) BtlChar_SetFlag(chr, f);
                BtlChar_SetFxBit(chr, 13);
                for (BtlFlag f : {BtlFlag::CamHeld, BtlFlag::CamSnapAtEnd, BtlFlag::NoMoveAccount})
                    BtlChar_SetFlag(chr, f);
                stage = 4;
                step = false;
                break;
            default:
                BtlSuper_RequestHitStop(chr, 1);
                ++n;
                // The cut ends on the first frame after the warp, and the shot is requested on the
                // seventh.
                if (n == 1) ChrCam_EndCut(chr);
                if (n <= 2) BtlChar_SetFlag(chr, BtlFlag::Invisible);
                if (n == 7) ToAnim(chr, b + 2);
                break;
            }
            aim = true;
        } else if (m == b + 2) {
            BtlAnim_AdvanceThen(chr, b + 3, kZero, 0);
            BtlSuper_ShakeOnEvent(chr, cls, 0);
            BtlSuper_Recoil(chr, cls, 0);
            // The hit stop ends four frames ahead of the shot while aiming goes on up to it. With
            // the fire event at frame 20, that is frame 16 against frame 20.
            if (BeforeFire(chr, 4)) BtlSuper_RequestHitStop(chr, 1);
            if (BeforeFire(chr)) aim = true;
        } else if (m == b + 3) {
            FireLoop(chr, cls, BtlFlag::FxTechStep1, b + 6);
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        StepAndAim(chr, cls, m, aim, step);
        BtlSuper_SetFiringFlags(chr);
        FullPowerInput(chr);
        break;
    }
    case kActDecide: FinishWhenDone(chr, cls); break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// A beam with two shots. It runs b + 2, b + 3, b + 4 and b + 5 in turn before recovery, each fire
// motion leading into its own loop; FxTechStep1 ends the first loop and FxTechStep2 the second.
void BtlAct_SuperLongBeamHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    switch (phase) {
    case kActEnter: EnterBeam(chr, cls, false); break;
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0;
        const int m = chr->anim.cur;
        const bool firing = m >= b + 2 && m <= b + 5;
        if (m == b) {
            BtlAnim_AdvanceThen(chr, b + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
            aim = true;
        } else if (m == b + 1) {
            ChargeLoop(chr, cls, true);
            CountLoop(chr, BtlFlag::FxTechStep0);
            if (Flag(chr, BtlFlag::FxTechStep0)) ToAnim(chr, b + 2);
            aim = true;
        } else if (m == b + 2 || m == b + 4) {
            BtlAnim_AdvanceThen(chr, m + 1, kZero, 0);
            BtlSuper_ShakeOnEvent(chr, cls, 0);
            BtlSuper_Recoil(chr, cls, 0);
            BtlSuper_SetClass(chr, cls);
            // Both fire motions pass through this branch, but the start cut has to end once, with
            // the first.
            if (m == b + 2 && BtlAnim_IsNew(chr)) ChrCam_EndCut(chr);
            aim = false;
        } else if (m == b + 3) {
            FireLoop(chr, cls, BtlFlag::FxTechStep1, b + 4);
            aim = false;
        } else if (m == b + 5) {
            FireLoop(chr, cls, BtlFlag::FxTechStep2, b + 6);
            aim = false;
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        // F068 and F069 are left out in a tag battle, while HoldsClock is set in both cases.
        if (firing) {
            if (!TagBattle_Active()) BtlChar_SetFlag(chr, BtlFlag::F068), BtlChar_SetFlag(chr, BtlFlag::F069);
            BtlChar_SetFlag(chr, BtlFlag::HoldsClock);
        }
        StepAndAim(chr, cls, m, aim);
        BtlSuper_SetFiringFlags(chr);
        FullPowerInput(chr);
        break;
    }
    case kActDecide: FinishWhenDone(chr, cls); break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// A beam charged for as long as the player likes within a limit. Bit 1 of w0 says that the charge
// has been released, w2 counts charge frames and w3 holds the delay left between release and shot.
void BtlAct_SuperChargeHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    s32 &release = chr->work[0], &timer = chr->work[2], &delay = chr->work[3];
    switch (phase) {
    case kActEnter: {
        const int d = BtlSuper_GetReleaseDelayFrames(chr, cls);
        // A delay under one frame is stored as -1, which tells the charge loop that there is no
        // delay to wait out.
        delay = d < 1 ? -1 : d;
        BtlAnim_Play(chr, b, kBlend);
        BtlSuper_Begin(chr, cls, 0);
        StartCue(chr, cls);
        BtlMember_SpendKi(chr, BtlSuper_GetKiCost(chr, cls), 1);
        break;
    }
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0;
        const int m = chr->anim.cur;
        if (m == b) {
            BtlAnim_AdvanceThen(chr, b + 1, kZero, 0);
            BtlSuper_SetClass(chr, cls);
            aim = true;
        } else if (m == b + 1) {
            ChargeLoop(chr, cls, false);
            const int limit = BtlSuper_GetChargeLimitFrames(chr, cls);
            // With a delay, release freezes the timer, so the charge does not grow while waiting.
            // Reaching the limit releases the charge without a button press.
            if (!((release & 1) && delay >= 0)) {
                ++timer;
                if (timer >= limit) release |= 1;
            }
            // A limit of 0 (or less) from the data is a full charge at once.
            f32 charge = limit > 0 ? f32::fromInt(2 * timer) / f32::fromInt(limit) : kOne;
            // The charge is twice the timer over the limit, so it is full at half the limit: 30
            // frames when the limit is 60. Ability 74 brings that down to about 20.
            if (BtlMember_HasAbility(chr, 74)) charge = charge * kChargeBonus;
            chr->charge = charge;
            if (charge >= kOne) {
                chr->charge = kOne;
                BtlChar_SetFxBit(chr, 30);
                // chargeFull goes on counting while the charge is full, so the sounds play on the
                // first full frame and are not repeated.
                if (++chr->chargeFull == 1)
                    for (int s : {20, 21, 28}) BtlCharSnd_PlayCommon(chr, s);
            }
            // A delay of 3 is counted down on three frames, 3 to 2 to 1 to 0, and the shot is
            // requested on the fourth. With -1 the request is made at once.
            if (release & 1) {
                if (delay < 1) ToAnim(chr, b + 2);
                else --delay;
            }
            aim = true;
        } else if (m == b + 2) {
            BtlAnim_AdvanceThen(chr, b + 3, kZero, 0);
            BtlSuper_ShakeOnEvent(chr, cls, 0);
            BtlSuper_Recoil(chr, cls, 0);
            if (BeforeFire(chr)) aim = true;
        } else if (m == b + 3) {
            FireLoop(chr, cls, BtlFlag::FxTechStep1, b + 6);
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        if (m >= b && m <= b + 2) BtlChar_SetFlag(chr, BtlFlag::F083);
        StepAndAim(chr, cls, m, aim);
        BtlSuper_SetFiringFlags(chr);
        BtlChar_SetFlag(chr, BtlFlag::SwitchWhileReleased);
        break;
    }
    case kActDecide:
        // The button ends the charge here, in the decide phase, so the run phase acts on it from
        // its next pass. F156 comes on if the charge is already full, which is why this handler
        // does without FullPowerInput.
        if (chr->anim.cur == b + 1 && BtlInput_TestAction(chr, BtlPred::TechButton, 1)) {
            BtlChar_SetHeldFlag(chr, BtlFlag::F158);
            BtlChar_SetHeldFlag(chr, BtlFlag::F157);
            release |= 1;
            if (chr->charge >= kOne) BtlChar_SetHeldFlag(chr, BtlFlag::F156);
        }
        FinishWhenDone(chr, cls);
        break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// Fires up to BtlSuper_GetShots shots from one charge by going back from the fire loop to b + 2.
// w3 counts the shots and w2 the frames since the latest one; the decide phase picks between
// another shot, waiting and recovery.
void BtlAct_SuperRepeatHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    s32 &shots = chr->work[3];
    switch (phase) {
    case kActEnter: EnterBeam(chr, cls, false); break;
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0;
        const int m = chr->anim.cur;
        if (m == b) {
            BtlAnim_AdvanceThen(chr, b + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
            FullPowerInput(chr);
            aim = true;
        } else if (m == b + 1) {
            ChargeLoop(chr, cls, true);
            CountLoop(chr, BtlFlag::FxTechStep0);
            if (Flag(chr, BtlFlag::FxTechStep0)) ToAnim(chr, b + 2);
            FullPowerInput(chr);
            aim = true;
        } else if (m == b + 2) {
            BtlAnim_AdvanceThen(chr, b + 3, kZero, 0);
            BtlSuper_ShakeOnEvent(chr, cls, 0);
            BtlSuper_Recoil(chr, cls, 0);
            if (BeforeFire(chr)) {
                BtlSuper_RequestHitStop(chr, 1);
                aim = true;
            }
            if (BtlAnim_IsNew(chr)) {
                // Each shot costs its user health on its first frame. The count goes up here too,
                // so a requested shot counts once its motion has really started.
                BtlMember_Damage(chr, BtlSuper_GetRecoilDamage(chr, cls), 1067);
                chr->work[2] = 0;
                ChrCam_EndCut(chr);
                if (++shots == 1) {
                    // These two held flags come from full-power input during the charge and are
                    // dropped with the first shot. F156 is not cleared here.
                    BtlChar_ClearFlag(chr, BtlFlag::F158);
                    BtlChar_ClearFlag(chr, BtlFlag::F157);
                }
            }
        } else if (m == b + 3) {
            // No CountLoop here, unlike FireLoop: w2 measures the time since the last shot, and
            // the decide phase ends this loop.
            BtlAnim_AdvanceLoop(chr, 0);
            BtlSuper_ShakeOnEvent(chr, cls, 1);
            BtlSuper_Recoil(chr, cls, 1);
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        StepAndAim(chr, cls, m, aim);
        BtlSuper_SetFiringFlags(chr);
        BtlChar_SetFlag(chr, BtlFlag::SwitchOnPress);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        // A fighter down to 1 health gets no further shot, since each one costs health.
        const bool more = Health(chr) != 1 && shots < BtlSuper_GetShots(chr, cls);
        if (m == b + 2 && more) {
            BtlSuper_SetClass(chr, cls);
        } else if (m == b + 3) {
            const int w = ++chr->work[2];
            // A shot time of 1.0 s gives 30 - 1 = 29, so the next shot can be asked for while w2
            // is 16 to 28. Afterwards, or with no shots left, the fighter stays in the loop until
            // none of its own beams remain, then recovers.
            if (w < (BtlSuper_GetShotTime(chr, cls) * kFps).toInt() - 1 && more) {
                BtlSuper_SetClass(chr, cls);
                if (w >= 16 && BtlInput_TestAction(chr, BtlPred::TechButton, 1)) BtlAnim_Request(chr, b + 2, kZero);
            } else if (BtlMove_CountOwnBeams(chr) == 0) {
                ToAnim(chr, b + 6);
            }
        }
        FinishWhenDone(chr, cls);
        break;
    }
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// The quick version skips the charge loop, going from b to b + 2, and squeezes the start into
// about 0.1 s. Its charge is set to 0, and it reads no full-power input.
void BtlAct_SuperQuickBeamHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    switch (phase) {
    case kActEnter: EnterQuick(chr, cls, 1); break;
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0;
        const int m = chr->anim.cur;
        if (m == b) {
            BtlAnim_SetDuration(chr, kQuickAnimSecs);
            BtlAnim_AdvanceThen(chr, b + 2, kZero, 0);
            chr->charge = kZero;
            aim = true;
        } else if (m == b + 2) {
            BtlSuper_FitAnimToEvent(chr, kQuickAnimSecs);
            BtlAnim_AdvanceThen(chr, b + 3, kZero, 0);
            BtlSuper_Recoil(chr, cls, 0);
            if (BeforeFire(chr)) aim = true;
        } else if (m == b + 3) {
            BtlAnim_AdvanceLoop(chr, 0);
            CountLoop(chr, BtlFlag::FxTechStep1);
            if (Flag(chr, BtlFlag::FxTechStep1)) ToAnim(chr, b + 6);
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        StepAndAim(chr, cls, m, aim);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlChar_SetFlag(chr, BtlFlag::F164);
        break;
    }
    case kActDecide: FinishWhenDone(chr, cls); break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// The quick long beam also leaves out the first fire loop: b, b + 2, b + 4, b + 5, b + 6. Hence
// its loop waits for FxTechStep2 and not FxTechStep1.
void BtlAct_SuperQuickLongBeamHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    switch (phase) {
    case kActEnter: EnterQuick(chr, cls, 0); break;
    case kActRun: {
        bool aim = (BtlSuper_GetFlagsA(chr, cls) & 0x800) != 0;
        const int m = chr->anim.cur;
        if (m == b) {
            BtlAnim_SetDuration(chr, kQuickAnimSecs);
            BtlAnim_AdvanceThen(chr, b + 2, kZero, 0);
            chr->charge = kZero;
        } else if (m == b + 2 || m == b + 4) {
            if (m == b + 2 && BtlAnim_IsNew(chr)) ChrCam_EndCut(chr);
            BtlSuper_FitAnimToEvent(chr, kQuickAnimSecs);
            BtlAnim_AdvanceThen(chr, m == b + 2 ? b + 4 : b + 5, kZero, 0);
        } else if (m == b + 5) {
            BtlAnim_AdvanceLoop(chr, 0);
            CountLoop(chr, BtlFlag::FxTechStep2);
            if (Flag(chr, BtlFlag::FxTechStep2)) ToAnim(chr, b + 6);
        } else if (m == b + 6) {
            Recovery(chr, cls);
        }
        StepAndAim(chr, cls, m, aim);
        BtlChar_SetFlag(chr, BtlFlag::StrikeRunning);
        BtlChar_SetFlag(chr, BtlFlag::F164);
        break;
    }
    case kActDecide: FinishWhenDone(chr, cls); break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// A lead-in for class 4. The real technique waits as the queued action while this motion plays,
// and is taken over when the motion ends.
void BtlAct_UltimateStartHandler(BtlChar *chr, int phase) {
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, 363, kZero);
        BtlSuper_Begin(chr, 4, 1);
        BtlCharSnd_PlayCommon(chr, 43);
        Face(chr, 5);
        BtlChar_SetFlag(chr, BtlFlag::SuperClass4);
        ChrCam_RequestCut(chr, 0, 3);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        BtlChar_ResetLook(chr);
        break;
    case kActRun:
        BtlAnim_Advance(chr, 0);
        BtlSuper_SetClass(chr, 4);
        BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFxBit(chr, 16);
        BtlSuper_RequestHitStop(chr, 0);
        // The repeating beam sets this flag throughout its own run, so it is set from the lead-in
        // on when that beam is queued.
        if (BtlAct_GetQueued(chr) == ACT_SUPER_REPEAT_2) BtlChar_SetFlag(chr, BtlFlag::SwitchOnPress);
        FullPowerInput(chr);
        break;
    case kActDecide:
        if (Flag(chr, BtlFlag::AnimEnded)) TakeQueued(chr);
        break;
    default: break;
    }
}

void BtlAct_SuperLaunchedUpHandler(BtlChar *chr, int phase) {
    if (phase == kActEnter) {
        BtlAnim_Play(chr, SuperBase(Cls(chr)) + 33, kZero);
        return;
    }
    if (phase != kActRun) return;
    // There is no decide phase here; the follow-up action is requested straight from the run phase
    // when the motion ends.
    if (BtlAnim_Advance(chr, 0)) BtlAct_Request(chr, ACT_D0);
    BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
    BtlMove_MoveVertical(chr, kLaunchUp, kNoLimit);
    for (BtlFlag f : {BtlFlag::StrikeRunning, BtlFlag::InHitChain, BtlFlag::F150}) BtlChar_SetFlag(chr, f);
    BtlChar_SetFxBit(chr, 59);
}

void BtlAct_ChangeRandomCharaHandler(BtlChar *chr, int phase) {
    // A tag fusion's separation runs its model exchange through this action.
    if (TagFusion_Separating(chr->player)) {
        TagFusion_Action(chr, phase);
        return;
    }
    if (KrvBodyChange_Active(chr->player)) {
        KrvBodyChange_Action(chr, phase);
        return;
    }
    if (phase != kActRun) return;
    // w2 steps through the change: 0 saves the place and requests a random form, 1 waits for the
    // model, 2 completes the change. A refused request or a load that takes too long goes back to
    // neutral with the old form.
    s32 &step = chr->work[2];
    switch (step) {
    case 0:
        BtlChar_SavePlacement(chr);
        BtlAct_SetFormRandom(chr);
        if (RequestForm(chr)) step = 1;
        else BtlAct_Request(chr, ACT_NEUTRAL);
        break;
    case 1: {
        const int loaded = FormLoaded(chr->player, chr->work[5]);
        if (loaded > 0) {
            BtlChange_SetReady(chr->player);
            // The new model gets a motion before the change is marked done on the next frame.
            BtlAnim_Play(chr, 0, kZero);
            step = 2;
        } else if (loaded < 0) {
            BtlAct_Request(chr, ACT_NEUTRAL);
        }
        break;
    }
    default:
        BtlChange_SetDone(chr->player);
        BtlChar_SetFlag(chr, BtlFlag::PlaceSaved);
        BtlChar_SetFlag(chr, BtlFlag::WarpBody);
        BtlAct_Request(chr, ACT_NEUTRAL);
        break;
    }
    // These flags are set after the switch, so they also cover the frame on which neutral is
    // requested.
    for (BtlFlag f : {BtlFlag::CinematicLevel2, BtlFlag::InputBlocked, BtlFlag::NoBodyContact, BtlFlag::F067,
                      BtlFlag::F068, BtlFlag::F069, BtlFlag::F070, BtlFlag::NoMaxPowerDrain, BtlFlag::F063,
                      BtlFlag::HoldsClock, BtlFlag::LockOnBlockA, BtlFlag::F026})
        BtlChar_SetFlag(chr, f);
}

// ---- rush techniques ----

void BtlAct_SuperRushDashHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    // Read before the enter phase writes w0, so it holds from the first run frame on. It marks the
    // actions from ACT_SUPER_RUSH_DASH_3 up, which fly straight ahead and do not steer.
    const bool straight = chr->work[0] & 1;
    switch (phase) {
    case kActEnter:
        EnterRush(chr, cls, 2);
        if (chr->act.current >= ACT_SUPER_RUSH_DASH_3) chr->work[0] |= 1;
        break;
    case kActRun: {
        const int m = chr->anim.cur;
        f32 lean = kZero;
        bool dash = false;
        if (m == b || m == b + 1) {
            BtlAnim_AdvanceThen(chr, m + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
        } else if (m == b + 2) {
            if (BtlAnim_IsNew(chr)) {
                BtlChar_SetVibration(chr, kStrongVib, kVibTime);
                BtlChar_SetFlag(chr, BtlFlag::CamRateB);
                ChrCam_EndCut(chr);
            }
            BtlAnim_AdvanceThen(chr, b + 3, kZero, 0);
            BtlSuper_SetClass(chr, cls);
            BtlChar_SetFxBit(chr, 4);
            BtlChar_SetFlag(chr, BtlFlag::F071);
            if (straight && BtlAnim_GetFrame(chr) >= F32(0x40000000)) BtlChar_SetFlag(chr, BtlFlag::F073);
            // The lean grows with the start of the dash, stays at 1 in the loop and fades again in
            // recovery, so the body tilts in and out without a jump.
            lean = BtlAnim_GetProgress(chr);
            dash = true;
        } else if (m == b + 3) {
            BtlAnim_AdvanceLoop(chr, 0);
            BtlChar_SetFlag(chr, BtlFlag::F073);
            BtlChar_SetFlag(chr, BtlFlag::F071);
            BtlChar_SetFxBit(chr, 4);
            BtlChar_SetSmallVibration(chr, kFireVibTime);
            lean = kOne;
            dash = true;
        } else if (m == b + 6) {
            if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
            lean = kOne - BtlAnim_GetProgress(chr);
        }
        if (dash) {
            const f32 v = BtlSuper_GetRushSpeed(chr, cls);
            if (straight) {
                BtlMove_Step(chr, 6, 6, 3, v, kNoLimit);
            } else {
                // Near the opponent the turn limits shrink with the distance: at 50 they are
                // halved, from 100 on they apply in full.
                f32 e = BtlOpp_GetDistanceXZ(chr) * kGapScale;
                if (e > kOne) e = kOne;
                BtlMove_SteerAtOpponent(chr, v, BtlMoveParam_GetTurnAccel(chr, 2), BtlMoveParam_GetTurnAccel(chr, 3),
                                        BtlMoveParam_GetTurnMax(chr, 2) * e, BtlMoveParam_GetTurnMax(chr, 3) * e,
                                        kMathfPi);
                BtlMove_TurnModelYaw(chr, kModelYaw, kHalf);
                BtlMove_SetDirection(chr, 3);
                BtlMove_Advance(chr, v, kNoLimit);
                BtlMove_ApplyGravity(chr);
            }
            BtlChar_SetFlag(chr, BtlFlag::F009);
        } else {
            BtlMove_Step(chr, 6, 6, 7, kZero, kRushAccel);
        }
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::NoMaxPowerDrain);
        BtlChar_SetFxBit(chr, 16);
        BtlChar_SetFxBit(chr, 58);
        if (straight) BtlChar_SetFlag(chr, BtlFlag::F026);
        // When locked on, the lean follows the pitch, limited to about 1.1 either way. Half way
        // through the start, a pitch of 0.6 gives a lean of 0.3.
        if (LockedOn(chr) && !(BtlSuper_GetFlags(chr, cls) & 0x80000000u))
            lean = lean * BtlUtil_ClampF(chr->pose.pitch, -kLeanMax, kLeanMax);
        BtlMove_SetLeanX(chr, lean);
        // The sequence's steps are measured while the dash is under way, so hits and drain frames
        // are ready when it connects.
        BtlSuper_MeasureRushStep(chr, cls, chr->actionFrame);
        FullPowerInput(chr);
        break;
    }
    case kActDecide: {
        const int m = chr->anim.cur;
        if (m == b + 2 && straight && Flag(chr, BtlFlag::RushStopped)) {
            BtlAnim_Request(chr, b + 6, kBlend);
            chr->pose.speed = kZero;
        } else if (m == b + 3) {
            const Vec4 &d = chr->pose.move;
            const f32 moved = d.x * d.x + d.y * d.y + d.z * d.z;
            bool stop = false;
            // Squared lengths are compared, which saves a square root. Sixteen slow frames in a
            // row end the dash, as when the fighter is held up by something; a single faster frame
            // starts the count again.
            if (moved < kAccel * kAccel) {
                if (++chr->work[2] >= 16) stop = true;
            } else {
                chr->work[2] = 0;
            }
            // The dash is also bounded in time: a shot time of 2.0 s allows 60 frames, and the
            // 61st ends it.
            if ((BtlSuper_GetShotTime(chr, cls) * kFps).toInt() < ++chr->work[3]) stop = true;
            // RushStopped drops the speed to 0 at once. After a stall, a timeout or a lost lock-on
            // the speed is kept, and the recovery's BtlMove_Step deals with it.
            if (Flag(chr, BtlFlag::RushStopped)) {
                chr->pose.speed = kZero;
                BtlAnim_Request(chr, b + 6, kBlend);
            } else if (stop || !LockedOn(chr)) {
                BtlAnim_Request(chr, b + 6, kBlend);
            }
        }
        if (chr->work[1]) BtlAct_Request(chr, ACT_NEUTRAL);
        if (Flag(chr, BtlFlag::F100)) {
            BtlChar_SetFlag(chr, BtlFlag::AirMotionOff);
            BtlAct_Request(chr, ACT_CF);
        }
        if (Flag(chr, BtlFlag::ConnectedAsThrow)) {
            BtlChar_SetFxBit(chr, 5);
            BtlAct_Request(chr, 299 + cls);
        }
        break;
    }
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

// A single lunge without a dash loop: b + 2 goes directly to recovery at b + 6. Half the ki is
// paid on entry and the rest if it connects, as with the dash.
void BtlAct_SuperRushStrikeHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    switch (phase) {
    case kActEnter: EnterRush(chr, cls, 2); break;
    case kActRun: {
        const int m = chr->anim.cur;
        if (m == b || m == b + 1) {
            BtlAnim_AdvanceThen(chr, m + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
        } else if (m == b + 6) {
            if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        }
        if (m == b + 2) {
            if (BtlAnim_IsNew(chr)) ChrCam_EndCut(chr);
            BtlAnim_AdvanceThen(chr, b + 6, kZero, 0);
            // F073 is set in the second half of the lunge, not from its start.
            if (BtlAnim_GetProgress(chr) > kHalf) BtlChar_SetFlag(chr, BtlFlag::F073);
            BtlColl_SetFramesToReach(chr, kHalf);
            BtlMove_Step(chr, 6, 5, 2, kAccel, kAccel);
        } else {
            BtlMove_Step(chr, 6, 5, 2, kZero, kAccel);
        }
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::NoMaxPowerDrain);
        BtlChar_SetFxBit(chr, 16);
        BtlChar_SetFxBit(chr, 58);
        BtlChar_SetFlag(chr, BtlFlag::RushThrow);
        BtlChar_SetFlag(chr, BtlFlag::F083);
        BtlSuper_MeasureRushStep(chr, cls, chr->actionFrame);
        FullPowerInput(chr);
        break;
    }
    case kActDecide:
        if (chr->work[1]) BtlAct_Request(chr, ACT_NEUTRAL);
        // A missed grab ends in a stagger, not in neutral.
        if (Flag(chr, BtlFlag::GrabMissed)) BtlAct_Request(chr, ACT_HIT_STAGGER_11);
        if (Flag(chr, BtlFlag::F100)) {
            BtlChar_SetFlag(chr, BtlFlag::AirMotionOff);
            BtlAct_Request(chr, ACT_CF);
        }
        if (Flag(chr, BtlFlag::ConnectedAsThrow)) BtlAct_Request(chr, 299 + cls);
        break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

namespace {
// The fly loop and recovery shared by the rush fly and the rush follow-up; `follow` marks the latter.
void RunFly(BtlChar *chr, bool follow) {
    const int cls = Cls(chr), b = SuperBase(cls);
    const int m = chr->anim.cur;
    f32 lean = kZero;
    bool flying = false;
    if (m == b) {
        // The follow-up goes from b straight to b + 2, with both motions cut to about 0.1 s. It
        // also has no hit stop and no full-power input.
        if (follow) {
            BtlAnim_SetDuration(chr, kQuickAnimSecs);
            BtlAnim_AdvanceThen(chr, b + 2, kZero, 0);
        } else {
            BtlAnim_AdvanceThen(chr, b + 1, kZero, 0);
            BtlSuper_RequestHitStop(chr, 0);
            BtlSuper_SetClass(chr, cls);
        }
    } else if (m == b + 1) {
        BtlAnim_AdvanceThen(chr, b + 2, kZero, 0);
        BtlSuper_RequestHitStop(chr, 0);
        BtlSuper_SetClass(chr, cls);
    } else if (m == b + 2) {
        if (follow) BtlAnim_SetDuration(chr, kQuickAnimSecs);
        else if (BtlAnim_IsNew(chr)) ChrCam_EndCut(chr);
        // True on the frame the motion hands over to the loop, so the strong vibration is set off
        // once.
        if (BtlAnim_AdvanceThen(chr, b + 3, kZero, 0)) {
            BtlChar_SetVibration(chr, kStrongVib, kVibTime);
            BtlChar_SetFlag(chr, BtlFlag::CamRateB);
        }
        lean = BtlAnim_GetProgress(chr);
    } else if (m == b + 3) {
        BtlAnim_AdvanceLoop(chr, 0);
        // The first loop frame turns the fighter fully towards the opponent; the two turns below
        // then correct it by small amounts per frame, so a dodge can still shake it off.
        if (BtlAnim_IsNew(chr)) Face(chr, 1);
        BtlChar_SetSmallVibration(chr, kFireVibTime);
        BtlMove_TurnYaw(chr, 1, kFlyYaw);
        BtlMove_TurnPitch(chr, 0, kFlyPitch);
        BtlMove_TurnModelYaw(chr, kMathfPi, kHalf);
        BtlMove_SetDirection(chr, 3);
        BtlMove_Advance(chr, BtlSuper_GetRushSpeed(chr, cls), kNoLimit);
        BtlMove_ApplyGravity(chr);
        BtlChar_SetFlag(chr, BtlFlag::F009);
        lean = kOne;
        flying = true;
    } else if (m == b + 6) {
        if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        lean = kOne - BtlAnim_GetProgress(chr);
    }
    // The loop moves the fighter with BtlMove_Advance, so the ordinary step is used just outside
    // it.
    if (!flying) BtlMove_Step(chr, 6, 6, 7, kZero, kRushAccel);
    BtlMove_ApplyGravity(chr);
    BtlChar_SetFlag(chr, BtlFlag::NoMaxPowerDrain);
    BtlChar_SetFxBit(chr, 16);
    BtlChar_SetFlag(chr, BtlFlag::F026);
    if (LockedOn(chr)) lean = lean * chr->pose.pitch;
    BtlMove_SetLeanX(chr, lean);
    if (follow) BtlChar_SetFlag(chr, BtlFlag::F164);
    else FullPowerInput(chr);
}
// Ends the fly loop when FxTechStep1 is set or the lock-on is lost. The first case stops the
// fighter dead, the second keeps its speed. There is no stall or time count as in the dash.
void DecideFly(BtlChar *chr) {
    const int cls = Cls(chr), b = SuperBase(cls);
    if (chr->anim.cur == b + 3) {
        if (Flag(chr, BtlFlag::FxTechStep1)) {
            chr->pose.speed = kZero;
            BtlAnim_Request(chr, b + 6, kBlend);
        } else if (!LockedOn(chr)) {
            BtlAnim_Request(chr, b + 6, kBlend);
        }
    }
    FinishWhenDone(chr, cls);
}
}  // namespace

void BtlAct_SuperRushFlyHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr);
    switch (phase) {
    case kActEnter: EnterRush(chr, cls, 1); break;
    case kActRun: RunFly(chr, false); break;
    case kActDecide: DecideFly(chr); break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

void BtlAct_SuperRushFollowHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr);
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, SuperBase(cls), kBlend);
        BtlSuper_Begin(chr, cls, 0);
        // Class 4 is left out for the same reason as in StartCue: the ultimate start has its own
        // copy of this sound.
        if (cls != 4) BtlCharSnd_PlayCommon(chr, 43);
        BtlMove_TurnYaw(chr, 2, kMathfPi);
        BtlMove_TurnPitch(chr, 1, kMathfPi);
        BtlChar_SetFxBit(chr, 60 + cls);
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        if (chr->act.prev == ACT_WARP_AHEAD_ATTACK) BtlChar_SetFlag(chr, BtlFlag::CamSnap);
        break;
    case kActRun: RunFly(chr, true); break;
    case kActDecide: DecideFly(chr); break;
    case kActExit: BtlSuper_Leave(chr, cls); break;
    default: break;
    }
}

namespace {
// Lands the fighter on the ground below 5.0 of height, else keeps it hovering.
void LeaveRush(BtlChar *chr) {
    BtlChar_AddStageTimer(kStageTime);
    // At a height of 4.9 the fighter is set on the ground, while at 5.0 it stays in the air.
    // Hovering is cleared as well on landing, since the rush may still be holding it.
    if (BtlAct_GetHeight(chr) >= kAirborne) {
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
    } else {
        BtlChar_SetHeldFlag(chr, BtlFlag::OnGround);
        chr->pose.pos.y = BtlCharApi_GetGroundY(chr->objId);
        BtlChar_ClearFlag(chr, BtlFlag::Hovering);
    }
}
}  // namespace

void BtlAct_SuperRushFinishHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr);
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, SuperBase(cls) + 21, kZero);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        // Has to follow BtlAnim_Play, because the hits are counted from the motion that is
        // playing.
        BtlSuper_SetupRushDamage(chr, cls, 1);
        break;
    case kActRun: {
        if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        HoldFlags(chr);
        BtlChar_SetFxBit(chr, 16);
        BtlChar_SetFlag(chr, BtlFlag::InputBlocked);
        if (Thr(chr, kThrHoldBody)) BtlChar_SetFlag(chr, BtlFlag::CarriesDefender), BtlChar_SetFlag(chr, BtlFlag::F009);
        const int on = BtlSuper_GetFrames22C(chr, cls), off = BtlSuper_GetFrames238(chr, cls);
        // The camera cut belongs to techniques that give both frames; a negative value for either
        // turns it off.
        if (on >= 0 && off >= 0) {
            if (chr->actionFrame == on) ChrCam_RequestCut(chr, 0, 9);
            if (chr->actionFrame == off) ChrCam_EndCut(chr);
        }
        break;
    }
    case kActDecide:
        if (chr->work[1]) {
            // The damage still in the queue is flushed before the technique is finished.
            BtlChar_SetFlag(chr, BtlFlag::FlushQueuedDamage);
            BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
            BtlSuper_Finish(chr, cls);
        }
        break;
    case kActExit:
        BtlSuper_Leave(chr, cls);
        LeaveRush(chr);
        break;
    default: break;
    }
}

namespace {
// One side's form change at the last step of a sequence: `who` changes, `step` counts its steps.
// Returns true while the change still holds the sequence.
bool SequenceFormChange(BtlChar *chr, bool mine, s32 &step) {
    // Both fighters run these steps for a change, but the work is done by the side for which
    // `mine` is true; the other passes steps 1 and 2 in one frame each. Step 3 means done or given
    // up.
    switch (step) {
    case 0:
        // The model is requested on the first frame of the motion, which leaves its whole length
        // for loading.
        if (mine && BtlAnim_IsNew(chr)) {
            BtlAct_SetFormCurrent(chr);
            if (!RequestForm(chr)) {
                step = 3;
                return false;
            }
        }
        if (Flag(chr, BtlFlag::AnimEnded)) step = 1;
        return true;
    case 1: {
        if (!mine) {
            step = 2;
            return true;
        }
        const int loaded = FormLoaded(chr->player, chr->work[5]);
        if (loaded > 0) {
            BtlChange_SetReady(chr->player);
            // The same motion is started again on the new model; the next step places the fighter
            // and jumps to the end, so the motion is not seen twice.
            BtlAnim_Play(chr, chr->anim.cur, kZero);
            step = 2;
        } else if (loaded < 0) {
            step = 3;
        }
        return true;
    }
    case 2:
        if (mine) {
            BtlChange_SetDone(chr->player);
            BtlChar_RequestPlaceRelative(chr, Cls(chr), BtlAct_GetMotionLevel(chr, chr->anim.cur), 0);
            BtlChar_SetFlag(chr, BtlFlag::WarpBody);
            BtlAnim_JumpToEnd(chr);
        }
        step = 3;
        return true;
    default: return false;
    }
}
}  // namespace

// Runs on both fighters at once, each playing its own band of motions. w0 holds bits: 1 attacker,
// 2 partner requested, 4 technique 640, 8 sacrifice done. w1 marks the end, and w2 and w3 count
// the steps of the defender's and attacker's form changes.
void BtlAct_SuperRushSequenceHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr), b = SuperBase(cls);
    // Stale during the enter phase, which writes w0 itself; that is why it works out `atk` from
    // the action.
    const bool attacker = chr->work[0] & 1;
    switch (phase) {
    case kActEnter: {
        const bool atk = chr->act.current <= ACT_SUPER_RUSH_SEQUENCE_2;
        chr->work[0] = atk ? 1 : 0;
        BtlAnim_Play(chr, b + (atk ? 23 : 28), kZero);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        for (f32 &f : chr->stepFrame) f = kZero;
        if (BtlSuper_GetId(chr, cls) == 640) chr->work[0] |= 4;
        if (!atk) break;
        BtlSuper_SetupRushDamage(chr, cls, 0);
        // A dash or strike paid cost / 2 on entry, and this takes the remainder. Subtracting keeps
        // odd costs exact: of 30001, 15000 was paid then and 15001 is due now. Arrivals from other
        // actions pay nothing here.
        if (chr->act.prev >= ACT_SUPER_RUSH_DASH_0 && chr->act.prev <= ACT_SUPER_RUSH_STRIKE_2)
            BtlMember_SpendKi(chr, BtlSuper_GetKiCost(chr, cls) - BtlSuper_GetKiCost(chr, cls) / 2, 1);
        if (Thr(chr, kThrPartnerChara) >= 0) {
            BtlChange_RequestObject(chr->player, Thr(chr, kThrPartnerChara), Thr(chr, kThrPartnerCostume),
                                    Thr(chr, kThrPartnerVariant), Thr(chr, kThrPartnerExtra));
            chr->work[0] |= 2;
        }
        break;
    }
    case kActRun: {
        const int level = BtlAct_GetMotionLevel(chr, chr->anim.cur);
        int n = Thr(chr, kThrSteps);
        if (n > kRushMaxSteps) n = kRushMaxSteps;
        const int p = Thr(chr, kThrPartnerStep);
        const bool fresh = BtlAnim_IsNew(chr);
        const bool partner = chr->work[0] & 2;
        const int first = b + (attacker ? 23 : 28);
        // The fighters are placed against each other again at the start of each later motion; the
        // first one does so just when the technique asks for it.
        if (fresh && (level > 0 || Thr(chr, kThrPlaceFirst))) BtlChar_RequestPlaceRelative(chr, cls, level, attacker);
        // The partner's cue waits for its model only when the technique has a partner at all.
        if (level == p && Thr(chr, kThrPartnerChara) >= 0) {
            // Both sides hold at the end of this motion until the partner's model is there. The
            // check uses the attacker's side for both, since the attacker made the request; the
            // defender lacks bit 2 and so leaves BtlChange_SetReady to the attacker.
            if (Flag(chr, BtlFlag::AnimEnded) && BtlChange_IsLoadedFor(chr->thr.atkSide)) {
                if (partner) BtlChange_SetReady(chr->player);
                BtlAnim_Request(chr, first + level + 1, kZero);
            } else {
                BtlAnim_Advance(chr, 0);
            }
        } else if (chr->work[0] & 4) {
            if (level < n - 1) {
                BtlAnim_AdvanceThen(chr, first + level + 1, kZero, 0);
            } else if (BtlAnim_Advance(chr, 0)) {
                // The attacker alone queues the body change, so it is queued once although both
                // sides get here.
                if (attacker) KrvBodyChange_Queue(chr->thr.atkSide, chr->thr.defSide);
                chr->work[1] = 1;
            }
        } else {
            if (p >= 0 && level > p && partner) {
                if (fresh) {
                    if (level == p + 1) {
                        BtlChange_SetDone(chr->player);
                        if (BtlSuper_GetId(chr, cls) == 744) {
                            BtlPartner_LinkToOwner(chr);
                            if (BtlMember_HasAbility(chr, 121)) BtlPartner_SetFlag80(chr, 1);
                        }
                    }
                    // `level` is above `p` here, so the partner's first motion is 414, one for
                    // each step after the cue.
                    BtlPartner_PlayAnim(chr, level - p + 413);
                }
                BtlPartner_StepAnim(chr);
            }
            BtlAnim_Advance(chr, 0);
            bool holding = false;
            // Both fighters make both calls with the role reversed, so the one who is not changing
            // also holds at this point.
            if (level == Thr(chr, kThrLastStep) && Thr(chr, kThrDefForm))
                holding = SequenceFormChange(chr, !attacker, chr->work[2]);
            // The call stands left of `||` so that it runs even when the defender's change is
            // still holding. The other way round, it would be skipped and the attacker's change
            // delayed.
            if (level == n - 1 && Thr(chr, kThrAtkForm))
                holding = SequenceFormChange(chr, attacker, chr->work[3]) || holding;
            if (!holding && Flag(chr, BtlFlag::AnimEnded)) {
                if (level < n - 1) BtlAnim_Request(chr, first + level + 1, kZero);
                else chr->work[1] = 1;
            }
        }
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        HoldFlags(chr);
        for (BtlFlag f : {BtlFlag::F009, BtlFlag::InputBlocked, BtlFlag::F088}) BtlChar_SetFlag(chr, f);
        BtlChar_SetFxBit(chr, 59);
        BtlChar_SetFlag(chr, BtlFlag::LockOnBlockA);
        if (level == 0 && BtlSuper_GetId(chr, cls) == 740) BtlChar_SetFlag(chr, BtlFlag::NoHitTimer);
        if (attacker) {
            const u32 fa = BtlSuper_GetFlagsA(chr, cls), fl = BtlSuper_GetFlags(chr, cls);
            BtlChar_SetFlag(chr, BtlFlag::CarriesDefender);
            if (level < BtlSuper_GetUnk223(chr, cls)) BtlChar_SetFxBit(chr, 17);
            if (fa & 0x20000000) BtlChar_SetFxBit(chr, 20);
            if (fl & 0x20000000) BtlChar_SetFlag(chr, BtlFlag::NoHitTimer);
            if (fl & 0x8) BtlChar_SetFlag(chr, BtlFlag::NoDrainGain);
            if (chr->work[0] & 4) BtlChar_SetFlag(chr, BtlFlag::FormSwapBind);
        } else {
            BtlChar_SetFlag(chr, BtlFlag::CarriesOpponent);
            BtlChar_SetFlag(chr, BtlFlag::InHitChain);
            // The defender takes this setting from the attacker's technique, not its own, and does
            // without it if there is no such fighter.
            BtlChar *atk = BtlChar_Get(chr->thr.atkSide);
            if (atk && (BtlSuper_GetFlagsA(atk, cls) & 0x40000000)) BtlChar_SetFxBit(chr, 20);
        }
        // The bounds match the five entries of stepFrame, one for each possible step.
        if (level >= 0 && level < 5) chr->stepFrame[level] = BtlAnim_GetFrame(chr);
        // The health is paid when the sequence ends. Bit 8 is needed because w1 stays set, and
        // another run frame would otherwise pay again and raise the fired count twice.
        if (attacker && chr->work[1] && (BtlSuper_GetFlags(chr, cls) & 0x2000) && !(chr->work[0] & 8)) {
            chr->work[0] |= 8;  // once
            Sacrifice(chr, cls);
        }
        break;
    }
    case kActDecide:
        if (!chr->work[1]) break;
        if (attacker) {
            BtlChar_SetFlag(chr, BtlFlag::FlushQueuedDamage);
            BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
            BtlChar_AddStageTimer(kStageTime);
            BtlSuper_Finish(chr, cls);
            break;
        }
        BtlChar_SetFlag(chr, BtlFlag::RootYawApplied);
        // The order sets the priority: a picked-up victim goes to neutral in the air, then a dead
        // one may go down if the technique says so, and the rest are released towards the landing.
        if (Thr(chr, kThrPickedUp)) {
            BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
            BtlAct_Request(chr, ACT_NEUTRAL);
        } else if (Thr(chr, kThrDeadDown) && BtlChar_IsDead(chr)) {
            BtlAct_Request(chr, ACT_EB);
        } else {
            BtlAct_Request(chr, ReleaseVictim(chr, cls, chr->pose.rot.y));
        }
        break;
    case kActExit:
        BtlChar_SetFlag(chr, BtlFlag::NoBlend);
        BtlChar_SetFlag(chr, BtlFlag::CamSnap);
        // Everything below belongs to the technique's owner; the defender has nothing to leave or
        // release.
        if (!attacker) break;
        BtlSuper_Leave(chr, cls);
        // Takes the height off the position: at y 30 and height 12 the fighter ends at 18.
        // Otherwise it stays in the air.
        if (Thr(chr, kThrKeepHeight)) chr->pose.pos.y = chr->pose.pos.y - BtlAct_GetHeight(chr);
        else BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        if (chr->work[0] & 2) BtlPartner_Release(chr);
        BtlChar_AddStageTimer(kStageTime);
        break;
    default: break;
    }
}

// The victim's side of BtlAct_SuperRushFinishHandler, whose motion is +21 against +22 here. With
// kThrHoldPose it loops until the opponent is out of the technique, otherwise it ends with its
// motion.
void BtlAct_SuperRushCaughtHandler(BtlChar *chr, int phase) {
    const int cls = Cls(chr);
    const bool hold = Thr(chr, kThrHoldPose) != 0;
    switch (phase) {
    case kActEnter:
        BtlAnim_Play(chr, SuperBase(cls) + 22, kZero);
        chr->pose.speed = chr->pose.fallSpeed = kZero;
        if (hold) BtlCharSnd_PlayCommon(chr, 18);
        if (Thr(chr, kThrTurnToAttacker)) {
            BtlMove_TurnYaw(chr, 2, kMathfPi);
            BtlMove_TurnPitch(chr, 5, kMathfPi);
        }
        break;
    case kActRun:
        if (hold) BtlAnim_AdvanceLoop(chr, 0);
        else if (BtlAnim_Advance(chr, 0)) chr->work[1] = 1;
        BtlMove_Step(chr, 6, 6, 7, kZero, kAccel);
        BtlMove_BrakeVertical(chr);
        BtlSuper_SetRushFlags(chr);
        for (BtlFlag f : {BtlFlag::InHitChain, BtlFlag::F150, BtlFlag::InputBlocked}) BtlChar_SetFlag(chr, f);
        // A held victim keeps body contact and goes without these flags; the others are set as
        // HoldFlags does for the attacker.
        if (!hold)
            for (BtlFlag f : {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069, BtlFlag::F070})
                BtlChar_SetFlag(chr, f);
        if (Thr(chr, kThrHoldBody)) BtlChar_SetFlag(chr, BtlFlag::CarriesOpponent), BtlChar_SetFlag(chr, BtlFlag::F010);
        break;
    case kActDecide:
        if (hold && !Flag(chr, BtlFlag::OppInTechnique)) chr->work[1] = 1;
        // The release is measured from the direction of the opponent, whereas the sequence uses
        // the victim's own rotation.
        if (chr->work[1]) BtlAct_Request(chr, ReleaseVictim(chr, cls, BtlOpp_GetTargetYaw(chr)));
        break;
    case kActExit: BtlChar_SetFlag(chr, BtlFlag::RootYawApplied); break;
    default: break;
    }
}
