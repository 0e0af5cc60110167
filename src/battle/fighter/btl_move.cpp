// Fighter movement primitives and the per-frame movement steps.
#include "battle/fighter/btl_move.h"

#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/effect/eft_hit.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/object/krv_balance.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_private.h"
#include "maths/mathf.h"
#include "vu0/vu0.h"

namespace {
// Turning limit used as a full right angle, for steering leads, for circling and for folding the
// bob phase.
constexpr f32 kHalfPi = F32(0x3FC90FDB);
// Speed that BrakeVertical removes per call. CalcVerticalSpeed plans its start speed with the same
// step, so the two must stay equal.
constexpr f32 kBrakeStep = F32(0x3F6D0979);     // 0.9259258
constexpr f32 kVertLimit = F32(0x40ED0979);     // 7.4074063
constexpr f32 kImpulseDecay = F32(0x3F1E0650);  // 0.617284
// About 0.01 short of a quarter turn, so a pitch clamped to it keeps a positive cosine and the
// travel direction keeps a horizontal part.
constexpr f32 kLeanLimit = F32(0x3FC7C82B);     // 1.5607961
constexpr f32 kBobStep = F32(0x3DD6774E);       // 0.10471974
// One bit below the 0x3A83126F that btl_opp.cpp uses for the same threshold, so exact comparisons
// can differ between the two.
constexpr f32 kSmall = F32(0x3A83126E);         // 0.001
constexpr f32 kSmall2 = F32(0x3C23D70A);        // 0.01
// Marker that makes TestContact skip its heading test. It is compared for exact equality, so a
// caller must pass this same bit pattern.
constexpr f32 kAnyHeading = F32(0xC0C90FDB);    // -6.2831855
// 200.0, the radius of the circle CircleOpponent steers around.
constexpr f32 kApproachDist = F32(0x43480000);

BtlPose &P(BtlChar *chr) { return chr->pose; }
bool Locked(BtlChar *chr) { return BtlChar_TestFlag(chr, BtlFlag::LockOn) != 0; }
f32 Radius(BtlChar *chr) { return BtlCharApi_GetRadius(chr->objId); }
f32 Height(BtlChar *chr) { return BtlCharApi_GetHeight(chr->objId); }
f32 StickX(BtlChar *chr) { return chr->input.stick[0]; }
f32 StickY(BtlChar *chr) { return chr->input.stick[1]; }
// Reads the held bits rather than the stick values, so a slight deflection that sets none of these
// bits counts as released.
bool StickHeld(BtlChar *chr) { return (chr->input.held & 0xF0) != 0; }
f32 Wrap(f32 a) { return BtlUtil_WrapAngle(a); }

// The turn rule: at most maxStep toward the target, the sum wrapped.
f32 Turn(f32 cur, f32 target, f32 maxStep) {
    // The difference is wrapped before the clamp so the turn takes the short way round: from 3.0
    // to -3.0 the raw -6.0 becomes about +0.283. A maxStep of pi therefore reaches the target in
    // one call.
    f32 d = BtlUtil_ClampF(Wrap(target - cur), -maxStep, maxStep);
    return Wrap(cur + d);
}

f32 ObjBodyRadius(BtlChar *chr) {
    // Without an object the radius is zero, so the stage limits then apply to the bare position.
    BtlObj *o = BtlChar_GetObj(chr);
    return o ? o->body.radius : kZero;
}

// Opponent delta with its y raised by the half-height difference.
Vec4 AimDelta(BtlChar *chr) {
    // Positions sit at the feet and y grows downward, so this is the delta between body centres.
    // With own height 18, opponent height 10 and both on one level, d.y becomes 9 - 5 = 4: the
    // opponent's centre is 4 lower.
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    d.y += BtlOpp_GetHalfHeightDiff(chr);
    return d;
}

// Gives the position this fighter would need for its body centre to be level with the opponent's.
Vec4 OppTargetRaised(BtlChar *chr) {
    Vec4 t;
    BtlOpp_GetTargetPos(chr, &t);
    t.y += BtlOpp_GetHalfHeightDiff(chr);
    return t;
}

// Speed is a distance per call, so dir must be a unit vector and this must run once per frame.
void Go(BtlChar *chr) {
    BtlPose &p = P(chr);
    fv::Move(p.pos, fv::Scale(p.dir, p.speed));
}
}  // namespace

// ---- turning ----

void BtlMove_TurnYaw(BtlChar *chr, int mode, f32 maxStep) {
    // The mode chooses a target yaw; an unknown mode, a released stick or a missing lock-on leaves
    // the target at the current yaw, so nothing turns.
    BtlPose &p = P(chr);
    f32 target = p.yaw;
    switch (mode) {
    case 0:
        // Stick forward is negative y, so a forward push gives atan2(0, 1) = 0 and the target is
        // the camera's own yaw.
        if (StickHeld(chr)) target = Wrap(chr->cam.yaw + Port_atan2f(StickX(chr), -StickY(chr)));
        break;
    case 1: target = p.yaw + maxStep * StickX(chr); break;
    case 2:
    case 4:
        if (Locked(chr)) target = BtlOpp_GetYaw(chr);
        break;
    case 3:
        if (Locked(chr)) target = BtlOpp_GetYaw(chr) + kMathfPiNearest;
        break;
    // The stage is centred on the origin, so the negated position points at the centre; mode 8
    // points outward.
    case 7: target = Port_atan2f(-p.pos.x, -p.pos.z); break;
    case 8: target = Port_atan2f(p.pos.x, p.pos.z); break;
    case 9: target = BtlOpp_GetTargetYaw(chr); break;
    default: break;
    }
    p.yaw = Turn(p.yaw, target, maxStep);
    // Drops the offset built up by SteerAtOpponent, so later steering starts again from zero.
    p.steerYaw = kZero;
}

void BtlMove_TurnPitch(BtlChar *chr, int mode, f32 maxStep) {
    // Positive pitch points up, which is toward smaller y. Mode 5 levels out, mode 0 follows the
    // stick, modes 1 to 4 aim at the opponent while locked on, and other values keep the pitch.
    BtlPose &p = P(chr);
    f32 target = p.pitch;
    if (mode == 5) {
        target = kZero;
    } else if (mode == 0) {
        target = BtlUtil_ClampF(p.pitch - maxStep * StickY(chr), -kLeanLimit, kLeanLimit);
    } else if (mode >= 1 && mode <= 4 && Locked(chr)) {
        Vec4 d = AimDelta(chr);
        // Doubling the height difference before normalising makes mode 3 aim steeper than the true
        // line.
        if (mode == 3) d.y = d.y * F32(0x40000000);
        f32 len = fv::Len(d);
        // Flattens the aim at close range: at distance 25 a height difference of 10 counts as 5.
        if (mode == 4 && len < F32(0x42480000)) d.y = d.y * (len / F32(0x42480000));  // 50.0
        Vec4 ov;
        BtlOpp_GetPoseVec30(chr, &ov);
        f32 lv = fv::Len(p.vel), lo = fv::Len(ov);
        if (lv > kSmall2 && lo > kSmall2) {
            Vec4 nv = fv::Scale(p.vel, kOne / lv), no = fv::Scale(ov, kOne / lo), nd = fv::Norm(d, kZero);
            f32 n = fv::Abs(nd.y);
            // Own speed less the part of the opponent's velocity that runs along this fighter's
            // heading, which is the rate at which the gap closes.
            f32 h = lv - lo * fv::Dot(nv, no);
            if (h > kSmall2) {
                // The radii count fully on a level approach and not at all on a vertical one,
                // because they are horizontal sizes.
                f32 gap = fv::Len(d) - (kOne - n) * Radius(chr) - (kOne - n) * BtlOpp_GetRadius(chr);
                f32 r = (gap > kZero ? gap : kZero) / h;
                // Here r is the number of calls until contact. Below one, the height difference
                // shrinks with it: a gap of 3 closing at 6 gives 0.5, and bodies already touching
                // give 0, so the pitch goes level instead of swinging steeply.
                if (r < kOne) d.y = d.y * r;
            }
        }
        Vec4 nd = fv::Norm(d, kZero);
        target = -Port_asinf(BtlUtil_ClampF(nd.y, kMinusOne, kOne));
        // Mode 2 follows the aim only as far as the stick is pushed forward; a neutral or pulled
        // stick gives level flight.
        if (mode == 2) target = target * (StickY(chr) < kZero ? -StickY(chr) : kZero);
    }
    p.pitch = Turn(p.pitch, target, maxStep);
    p.steerPitch = kZero;
}

void BtlMove_TurnModelYaw(BtlChar *chr, f32 maxStep, f32 rate) {
    BtlPose &p = P(chr);
    // Lets the model's yaw lag behind the movement yaw, by a share of the difference with a floor
    // so that it finishes. With rate 0.3 and a cap of 0.628, a difference of 1.0 turns 0.3, 3.0
    // turns 0.628, and anything within the 0.0314 floor snaps.
    f32 diff = Wrap(p.yaw - p.rot.y);
    f32 step = BtlUtil_MaxF(rate * fv::Abs(diff), F32(0x3D00ADFD));  // 0.0314159
    step = BtlUtil_MinF(step, maxStep);
    if (diff < -step) p.rot.y = Wrap(p.rot.y - step);
    else if (fv::Abs(diff) <= step) p.rot.y = p.yaw;
    else p.rot.y = Wrap(p.rot.y + step);
}

void BtlMove_SetHeading(BtlChar *chr, f32 yaw, f32 pitch) {
    // Sets movement and model yaw together so the model has nothing to catch up. The angles are
    // stored as given, with no wrap or clamp.
    P(chr).yaw = P(chr).rot.y = yaw;
    P(chr).pitch = pitch;
}

void BtlMove_TurnToPoint(BtlChar *chr, const Vec4 *target, f32 yawStep, f32 pitchStep) {
    BtlPose &p = P(chr);
    Vec4 v = fv::Norm(fv::Sub(*target, p.pos), kSmall);
    // A point almost straight above or below has no usable bearing, so the turn goes toward yaw 0
    // there.
    f32 yaw = fv::Abs(v.x) <= kSmall && fv::Abs(v.z) <= kSmall ? kZero : Port_atan2f(v.x, v.z);
    p.yaw = Turn(p.yaw, yaw, yawStep);
    p.pitch = Turn(p.pitch, -Port_asinf(BtlUtil_ClampF(v.y, kMinusOne, kOne)), pitchStep);
    p.steerYaw = p.steerPitch = kZero;
}

void BtlMove_SteerAtOpponent(BtlChar *chr, f32 closeSpeed, f32 yawAccel, f32 pitchAccel, f32 yawMax, f32 pitchMax,
                             f32 maxStep) {
    // Homes in on the opponent while the stick bends the path sideways or up and down. The bend
    // shrinks as contact nears, so the two still meet.
    BtlPose &p = P(chr);
    if (!Locked(chr)) {
        p.steerYaw = p.steerPitch = kZero;
        return;
    }
    Vec4 d = AimDelta(chr);
    f32 gap = BtlUtil_MaxF(fv::Len(d) - kHalf * Radius(chr) - kHalf * BtlOpp_GetRadius(chr), kZero);
    Vec4 ov;
    BtlOpp_GetPoseVec30(chr, &ov);
    f32 lv = fv::Len(p.vel), lo = fv::Len(ov);
    f32 close = closeSpeed;
    // The fraction is the opponent's speed along this fighter's heading: closing at 10 on an
    // opponent fleeing at 4 leaves 6.
    if (lv > kSmall && lo > kSmall) close = closeSpeed - lo * (fv::Dot(p.vel, ov) / (lv * lo));
    // Calls until contact. When the gap is not closing, a huge value stands in, which avoids a
    // division by zero and allows the full lead.
    f32 t = close > kSmall ? gap / close : F32(0x49742400);  // 1000000
    f32 two = F32(0x40000000);
    // Full lead is a quarter turn from two calls out, then falls in step with the time left: t = 1
    // gives an eighth of a turn.
    f32 yawLead = t > two ? kHalfPi : t * kHalf * kHalfPi;
    f32 pitchLead = t > two ? -kHalfPi : t * kHalf * -kHalfPi;
    p.steerYaw = BtlUtil_ApproachF(p.steerYaw, BtlUtil_ClampF(StickX(chr) * yawLead, -yawMax, yawMax), yawAccel);
    p.yaw = Turn(p.yaw, Wrap(Port_atan2f(d.x, d.z) + p.steerYaw), maxStep);
    p.steerPitch =
        BtlUtil_ApproachF(p.steerPitch, BtlUtil_ClampF(pitchLead * StickY(chr), -pitchMax, pitchMax), pitchAccel);
    Vec4 nd = fv::Norm(d, kZero);
    f32 pp = Turn(p.pitch, Wrap(p.steerPitch - Port_asinf(nd.y)), maxStep);
    // Within the last call before contact the pitch is scaled toward level, reaching zero when the
    // gap is gone.
    p.pitch = t < kOne ? t * pp : pp;
}

// ---- direction and travel ----

void BtlMove_SetDirection(BtlChar *chr, int mode) {
    BtlPose &p = P(chr);
    if (mode < 0 || mode > 7) return;
    // Modes 6 and 7, and modes 0 and 1 without the stick, reuse the old direction, so an empty one
    // is first filled from the yaw.
    if (fv::Len(p.dir) < kSmall) p.dir = Vec4{Port_sinf(p.yaw), kZero, Port_cosf(p.yaw), kZero};
    // Modes 2 and 3 travel along the facing, flat or pitched; 4 and 5 travel against it. The y
    // part is -sin(pitch) because y grows downward.
    f32 sy = Port_sinf(p.yaw), cy = Port_cosf(p.yaw), sp = Port_sinf(p.pitch), cp = Port_cosf(p.pitch);
    Vec4 d = p.dir;
    switch (mode) {
    case 2: d = Vec4{sy, kZero, cy, kZero}; break;
    case 3: d = Vec4{cp * sy, -sp, cp * cy, kZero}; break;
    case 4: d = Vec4{-sy, kZero, -cy, kZero}; break;
    case 5: d = Vec4{-cp * sy, sp, -cp * cy, kZero}; break;
    case 6: d = Vec4{p.dir.x, kZero, p.dir.z, kZero}; break;
    case 7: break;
    default:
        if (StickHeld(chr)) {
            f32 c = Port_cosf(-chr->cam.yaw), s = Port_sinf(-chr->cam.yaw);
            f32 u = mode == 1 ? cp : kOne, w = mode == 1 ? sp : kZero;
            f32 x = StickX(chr), y = StickY(chr);
            // Rotates the stick into the camera's frame. With camera yaw 0 and the stick at (0,
            // -1) this gives +z, matching mode 0 of TurnYaw.
            d = Vec4{(x * c + y * s) * u, -w, (x * s - y * c) * u, kZero};
        }
        break;
    }
    // Unit length again, so a half-pushed stick changes the heading but not the distance covered.
    p.dir = fv::Norm(d, kZero);
    p.dir.w = kZero;
}

void BtlMove_Advance(BtlChar *chr, f32 speed, f32 accel) {
    // The speed changes before the move, so this call already travels at the new speed.
    P(chr).speed = BtlUtil_ApproachF(P(chr).speed, speed, accel);
    Go(chr);
}

void BtlMove_Step(BtlChar *chr, int yawMode, int pitchMode, int dirMode, f32 speed, f32 accel) {
    // The order matters: SetDirection reads the yaw and pitch set here, and Advance then moves
    // along that direction. A step of pi lets both angles reach their targets at once, while the
    // model yaw follows gradually.
    BtlMove_TurnYaw(chr, yawMode, kMathfPiNearest);
    BtlMove_TurnPitch(chr, pitchMode, kMathfPiNearest);
    BtlMove_TurnModelYaw(chr, F32(0x3F20D97C), F32(0x3E99999A));  // 0.6283184, 0.3
    BtlMove_SetDirection(chr, dirMode);
    BtlMove_Advance(chr, speed, accel);
}

// ---- warps ----

void BtlMove_WarpAheadOfOpponent(BtlChar *chr, f32 lead) {
    if (!Locked(chr) || !BtlOpp_Get(chr)) return;
    Vec4 t = OppTargetRaised(chr);
    Vec4 v;
    BtlOpp_GetPoseVec30(chr, &v);
    const f32 slow = F32(0x40942760);  // 4.6296290
    // A nearly still opponent has no useful heading, so it is treated as moving backward from its
    // facing, which puts the warp behind its back.
    if (fv::Len(v) < slow) {
        Vec4 r;
        BtlOpp_GetTargetRot(chr, &r);
        v = fv::Scale(Vec4{Port_sinf(r.y), kZero, Port_cosf(r.y), kZero}, -slow);
    }
    t = fv::Add(t, fv::Scale(v, lead));
    f32 h = fv::LenXZ(v);
    if (h > F32(0x38D1B717)) {
        // Resizes the horizontal part to the sum of both radii, so the bodies end up touching
        // instead of overlapping. The vertical part is left as it was.
        f32 k = (Radius(chr) + BtlOpp_GetRadius(chr)) / h;
        v.x = v.x * k, v.z = v.z * k;
    }
    BtlPose &p = P(chr);
    p.pos = Vec4{t.x + v.x, t.y + v.y, t.z + v.z, kOne};
    // Keeps the whole body inside the stage wall, not just its centre.
    f32 limit = BtlStage_GetInnerRadius() - ObjBodyRadius(chr);
    f32 dist = fv::LenXZ(p.pos);
    if (dist > limit) {
        f32 s = limit / dist;
        p.pos = Vec4{p.pos.x * s, p.pos.y * s, p.pos.z * s, p.pos.w * s};
    }
}

namespace {
void WarpBeside(BtlChar *chr, f32 gap, f32 sign) {
    // Shared by the two warps below; the sign selects the side along the opponent's facing. Unlike
    // WarpAheadOfOpponent it applies no stage limit.
    if (!Locked(chr) || !BtlOpp_Get(chr)) return;
    Vec4 t, v, r;
    BtlOpp_GetTargetPos(chr, &t);
    BtlOpp_GetPoseVec30(chr, &v);
    BtlOpp_GetTargetRot(chr, &r);
    // Adds one call's worth of the opponent's velocity, so the warp is measured from where it is
    // about to be.
    t = fv::Add(t, v);
    // The gap is between body surfaces: gap 2 with radii 3 and 4 places the centres 9 apart.
    f32 k = gap + Radius(chr) + BtlOpp_GetRadius(chr);
    Vec4 d = fv::Scale(Vec4{Port_sinf(r.y), kZero, Port_cosf(r.y), kZero}, sign * k);
    P(chr).pos = Vec4{t.x + d.x, t.y + d.y, t.z + d.z, kOne};
}
}  // namespace

void BtlMove_WarpBehindOpponent(BtlChar *chr, f32 gap) { WarpBeside(chr, gap, kMinusOne); }
void BtlMove_WarpInFrontOfOpponent(BtlChar *chr, f32 gap) { WarpBeside(chr, gap, kOne); }

void BtlMove_SnapToOpponent(BtlChar *chr) {
    if (!Locked(chr) || !BtlOpp_Get(chr)) return;
    Vec4 theirs, mine;
    BtlOpp_GetObjVecFA0(chr, &theirs);
    BtlChar_GetBodyPoint(chr, &mine);
    BtlPose &p = P(chr);
    // Shifts the position by the difference of the two body points, so the points coincide
    // whatever the fighters' sizes.
    fv::Move(p.pos, fv::Sub(theirs, mine));
    // Left-over speed, fall or impulse would pull the fighter off the matched point on the next
    // move.
    p.speed = p.fallSpeed = kZero;
    p.impulse = Vec4{};
    BtlChar_SetUnk1310(chr, &theirs);
    // PushOut returns early while F063 is set, and the opponent sees it as F174 through
    // BtlOpp_MirrorFlags, so neither fighter pushes the overlap apart.
    BtlChar_SetFlag(chr, BtlFlag::F063);
    BtlChar_SetFlag(chr, BtlFlag::NoMoveAccount);
}

// ---- opponent-relative paths ----

int BtlMove_ClipToRadius(Vec4 *out, const Vec4 *from, const Vec4 *to, f32 radius) {
    // Solves for where the flat segment crosses a circle around the origin. When it returns 0, out
    // is left unwritten, so callers keep their own point.
    Vec4 f = fv::Flat(*from), e = fv::Flat(fv::Sub(*to, *from));
    f32 a = fv::Dot(e, e);
    f32 b = F32(0x40000000) * fv::Dot(f, e);
    f32 c = fv::Dot(f, f) - radius * radius;
    f32 disc = b * b - F32(0x40800000) * a * c;
    if (disc < kZero || a < kSmall) return 0;
    // Takes the larger root, where the line leaves the circle. From x = 0 to x = 10 with radius 4:
    // a = 100, b = 0, c = -16, so t = 80 / 200 = 0.4 and the cut is at x = 4.
    f32 t = (Port_sqrtf(disc) - b) / (F32(0x40000000) * a);
    if (t < kZero || t > kOne) return 0;
    *out = Vec4{from->x + (to->x - from->x) * t, from->y + (to->y - from->y) * t, from->z + (to->z - from->z) * t,
                from->w + (to->w - from->w) * t};
    return 1;
}

int BtlMove_CircleOpponent(BtlChar *chr, int side, int lead, f32 baseYaw, f32 speed) {
    BtlPose &p = P(chr);
    Vec4 t = OppTargetRaised(chr);
    Vec4 d = fv::Sub(t, p.pos);
    f32 h = kZero, scale = kZero;
    if (fv::Abs(d.x) > kSmall2 || fv::Abs(d.z) > kSmall2) {
        // How far the bearing to the opponent differs from baseYaw. Up to about 0.314 the goal is
        // the opponent itself; from a quarter turn on it lies on the full circle.
        h = fv::Abs(Wrap(baseYaw - Port_atan2f(d.x, d.z)));
        const f32 lo = F32(0x3EA0D97B);  // 0.31415921
        scale = h >= kHalfPi ? kOne : h <= lo ? kZero : Port_sinf(h - lo);
    }
    // Time to fly an arc of angle h at radius 200, used to lead the target. Speed must not be
    // zero.
    f32 k = h * kApproachDist / speed;
    if (lead) {
        Vec4 v;
        BtlOpp_GetVelocity(chr, &v);
        if (fv::LenXZ(v) > F32(0x3DBDA12F)) {  // 0.0925926
            // Zero when the opponent moves at right angles to baseYaw and one when it moves the
            // opposite way, so the prediction applies only to movement against baseYaw.
            f32 f = (fv::Abs(Wrap(baseYaw - Port_atan2f(v.x, v.z))) - kHalfPi) / kHalfPi;
            if (f > kZero) t = fv::Add(t, fv::Scale(v, k * f));
        }
    }
    f32 a = Wrap((side ? h : -h) * kHalf + Wrap(baseYaw + kMathfPiNearest));
    Vec4 goal{t.x + scale * Port_sinf(a) * kApproachDist, t.y, t.z + scale * Port_cosf(a) * kApproachDist, kOne};
    Vec4 cut;
    // A goal beyond the stage's inner radius is pulled back to where the line from the opponent
    // crosses it.
    if (BtlMove_ClipToRadius(&cut, &t, &goal, BtlStage_GetInnerRadius())) goal = cut;
    BtlMove_TurnToPoint(chr, &goal, kMathfPiNearest, kMathfPiNearest);
    BtlMove_TurnModelYaw(chr, kHalfPi, kHalf);
    BtlMove_SetDirection(chr, 3);
    p.speed = speed;
    int cutShort = 0;
    // Distance left along the heading. When it is shorter than one step, the speed is cut to land
    // on the goal, and the return value reports that.
    f32 w = BtlUtil_MaxF(fv::Dot(fv::Sub(goal, p.pos), p.dir), kZero);
    if (w < speed) {
        p.speed = w;
        cutShort = 1;
    }
    Go(chr);
    return cutShort;
}

void BtlMove_CalcApproachPoint(BtlChar *chr, Vec4 *out, Vec4 *outTarget, f32 dist, f32 angle, f32 distScale, f32 lead) {
    // Predicts where the opponent will be after lead calls, bends that path along the stage, then
    // picks a point at a chosen distance from it. Both outputs are optional.
    Vec4 t, v;
    BtlOpp_GetTargetPos(chr, &t);
    BtlOpp_GetVelocity(chr, &v);
    Vec4 q = fv::Add(t, fv::Scale(v, lead));
    q.w = kOne;
    q.y += BtlOpp_GetHalfHeightDiff(chr);
    StgColSeg seg{t, q};
    Vec4 hit;
    if (StgCol_TraceSegmentHit(&seg, &hit)) {
        Vec4 w = fv::Sub(q, hit);
        f32 wx = fv::LenXZ(w);
        if (wx > kSmall) {
            // After a hit, the rest of the path is laid flat with its full length kept. A
            // remainder of (3, 4, 0) has length 5, so x moves 5 instead of 3 and y stays at the
            // hit.
            f32 s = fv::Len(w) / wx;
            q.x = hit.x + w.x * s, q.z = hit.z + w.z * s, q.y = hit.y;
        }
    }
    f32 o = BtlOpp_GetHeight(chr) * kHalf;
    f32 top = BtlStage_GetTop() + o;
    if (q.y < top) q.y = top;
    f32 g = BtlStage_GetBottom() + o;
    if (q.y > g) {
        Vec4 w = fv::Sub(q, t);
        f32 wx = fv::LenXZ(w);
        if (wx > kSmall && fv::Abs(w.y) > kSmall) {
            // Share of the vertical path that lies below the lower limit. That share is turned
            // into horizontal travel: for a path (3, 4, 0) with half of it below, s = (2.5 + 1.5)
            // / 3 and x moves 4.
            f32 u = (q.y - g) / w.y;
            if (u > kZero) {
                f32 s = (fv::Len(w) * u + wx * (kOne - u)) / wx;
                q.x = t.x + w.x * s, q.z = t.z + w.z * s;
            }
        }
        q.y = g;
    }
    if (outTarget) *outTarget = q;
    Vec4 e = fv::Flat(fv::Sub(q, P(chr).pos));
    f32 le = fv::Len(e), c = Port_cosf(angle), s = Port_sinf(angle);
    // Unit direction toward the target, tilted by angle; +z is used when the fighter is directly
    // above or below it. The result lies r back along this line, so a positive angle puts it lower
    // than the target.
    Vec4 u = le > kSmall2 ? Vec4{e.x * c / le, -s, e.z * c / le, kZero} : Vec4{kZero, -s, c, kZero};
    if (!out) return;
    f32 r = dist * distScale + Radius(chr) + BtlOpp_GetRadius(chr);
    Vec4 ur = fv::Scale(u, r);
    *out = Vec4{q.x - ur.x, q.y - ur.y, q.z - ur.z, q.w};
    f32 G = BtlStage_GetTop() + Height(chr) * kHalf;
    if (out->y < G) {
        f32 L = fv::Len(ur), hx = fv::LenXZ(ur);
        if (hx <= kSmall2) {
            *out = Vec4{q.x, G, q.z, q.w};
        } else {
            f32 dy = G - q.y;
            // Slides the point along the ceiling until its distance to the target is L again: with
            // L = 5 and a height difference of 3, the horizontal part becomes 4.
            f32 N = Port_sqrtf(BtlUtil_MaxF(L * L - dy * dy, kZero));
            *out = Vec4{q.x - N / hx * ur.x, G, q.z - N / hx * ur.z, q.w};
        }
    }
}

// ---- vertical ----

void BtlMove_Fall(BtlChar *chr) {
    BtlPose &p = P(chr);
    // Downward speed is positive, so this cap limits falling but not rising. The speed is updated
    // before the move, and the jump solver below relies on that kind of stepping.
    p.fallSpeed = BtlUtil_MinF(p.fallSpeed + kBtlGravityStep, kBtlFallLimit);
    p.pos.y += p.fallSpeed;
}
void BtlMove_MoveVertical(BtlChar *chr, f32 speed, f32 accel) {
    BtlPose &p = P(chr);
    p.fallSpeed = BtlUtil_ApproachF(p.fallSpeed, speed, accel);
    p.pos.y += p.fallSpeed;
}
void BtlMove_BrakeVertical(BtlChar *chr) { BtlMove_MoveVertical(chr, kZero, kBrakeStep); }
void BtlMove_ApplyGravity(BtlChar *chr) {
    // Hovering brakes vertical motion to a stop; otherwise the fighter falls.
    if (BtlChar_TestFlag(chr, BtlFlag::Hovering)) BtlMove_BrakeVertical(chr);
    else BtlMove_Fall(chr);
}

f32 BtlMove_CalcJumpSpeed(f32 height) {
    // Finds the launch speed by running the rise backward, adding one gravity step per call until
    // the height is used up. The result is negative because up is negative y.
    f32 a = kZero;
    // A bounded count: an infinite height would never drop below zero.
    for (int i = 0; i < 100000; ++i) {
        height -= a;
        a += kBtlGravityStep;
        // Written as a negated test so that a NaN height also ends the loop.
        if (!(height >= kZero)) break;
    }
    // The overshoot trims the last step. With a gravity step of 1 and height 5, the loop ends at
    // height -1 and a = 4, giving -(4 - 0.25) = -3.75.
    return -(a + ((height / a + kOne) * kBtlGravityStep - kBtlGravityStep));
}

f32 BtlMove_CalcVerticalSpeed(f32 height, f32 extra) {
    // Finds the start speed from which BrakeVertical stops after covering about this height.
    // Braking must really follow, or the distance will not match.
    const f32 g = kBrakeStep;
    f32 a = kZero, h = height;
    bool up;
    // A bounded count: a non-finite height would never cross zero.
    for (int i = 0; i < 100000; ++i) {
        // Here up means a positive height, which is downward movement, as y grows downward.
        up = h > kZero;
        h -= a;
        if (up) {
            a += g;
            if (h < kZero) break;
        } else {
            a -= g;
            if (h > kZero) break;
        }
    }
    f32 corr = (h / a + kOne) * g - g;
    // The sign of the correction follows the direction so that it reduces the speed either way: 5
    // gives about 3.57 and -5 gives about -3.57.
    f32 b = up ? a + corr : a - corr;
    return BtlUtil_ClampF(b + extra, -kVertLimit, kVertLimit);
}

void BtlMove_AimVerticalAtOpponent(BtlChar *chr, int lead) {
    Vec4 d = AimDelta(chr), v;
    BtlOpp_GetVelocity(chr, &v);
    // With lead set, half of the opponent's vertical movement is added so the aim partly follows
    // it.
    P(chr).fallSpeed = BtlMove_CalcVerticalSpeed(d.y, lead ? v.y * kHalf : kZero);
}

void BtlMove_BeginRiseToOpponent(BtlChar *chr) {
    // F138 makes the setup run once while it stays set. It and F130 are set even without a
    // lock-on, so a later lock-on does not start the rise.
    if (!BtlChar_TestFlag(chr, BtlFlag::F138) && Locked(chr)) {
        BtlPose &p = P(chr);
        BtlMove_TurnYaw(chr, 2, kMathfPiNearest);
        p.pitch = Turn(p.pitch, kZero, kMathfPiNearest);
        p.steerPitch = kZero;
        BtlMove_SetDirection(chr, 2);
        // Hovering makes ApplyGravity brake instead of fall, which is what the speed from
        // CalcVerticalSpeed assumes.
        BtlChar_SetHeldFlag(chr, BtlFlag::Hovering);
        Vec4 d = AimDelta(chr), v;
        BtlOpp_GetVelocity(chr, &v);
        p.fallSpeed = BtlMove_CalcVerticalSpeed(d.y, v.y * kHalf);
        BtlChar_SetHeldFlag(chr, BtlFlag::RisingToOpponent);
    }
    BtlChar_SetHeldFlag(chr, BtlFlag::F130);
    BtlChar_SetHeldFlag(chr, BtlFlag::F138);
}

// ---- lean and impulse ----

void BtlMove_SetLeanX(BtlChar *chr, f32 v) { P(chr).leanX = BtlUtil_ClampF(v, -kLeanLimit, kLeanLimit); }
// Unlike leanX, this value is stored without a clamp.
void BtlMove_SetLeanZ(BtlChar *chr, f32 v) { P(chr).leanZ = v; }

void BtlMove_SetImpulse(BtlChar *chr, const Vec4 *vel) {
    // The stronger impulse wins and they are not summed: a push of 3 during one of 5 is ignored,
    // and an equal one keeps the old direction.
    if (fv::Len(*vel) > fv::Len(P(chr).impulse)) P(chr).impulse = Vec4{vel->x, vel->y, vel->z, kZero};
}
void BtlMove_SetImpulseDir(BtlChar *chr, const Vec4 *dir, f32 speed) {
    Vec4 v = fv::Scale(*dir, speed);
    BtlMove_SetImpulse(chr, &v);
}
void BtlMove_SetImpulseYaw(BtlChar *chr, f32 yaw, f32 speed) {
    Vec4 v = fv::Scale(Vec4{Port_sinf(yaw), kZero, Port_cosf(yaw), kZero}, speed);
    BtlMove_SetImpulse(chr, &v);
}
void BtlMove_ApplyImpulse(BtlChar *chr) {
    // A loading tag fighter keeps its impulse unspent until it can move.
    if (TagBattle_IsActorLoading(chr->player)) return;
    BtlPose &p = P(chr);
    fv::Move(p.pos, p.impulse);
    f32 l = fv::Len(p.impulse);
    // The length shrinks by a fixed amount while the direction stays. An impulse of 2 moves 2,
    // 1.383, 0.765 and 0.148, then ends. The zero branch also stops the scale from going negative
    // or dividing by zero.
    p.impulse = l < kImpulseDecay ? Vec4{} : fv::Scale(p.impulse, (l - kImpulseDecay) / l);
}

// ---- stage and opponent contact ----

void BtlMove_ClampToStage(BtlChar *chr) {
    BtlPose &p = P(chr);
    // Call this after the position has changed: it corrects the position and refreshes the contact
    // flags that DeflectAtStageLimit reads.
    f32 limit = BtlStage_GetInnerRadius() - ObjBodyRadius(chr);
    f32 dist = fv::LenXZ(p.pos);
    if (dist > limit) {
        f32 s = limit / dist;
        p.pos.x = p.pos.x * s, p.pos.z = p.pos.z * s;
        BtlChar_SetHeldFlag(chr, BtlFlag::StageContact0);
    } else {
        BtlChar_ClearFlag(chr, BtlFlag::StageContact0);
    }
    // Positions are at the feet, so adding half the height to both limits keeps the body's centre
    // between the stage's top and bottom.
    f32 half = Height(chr) * kHalf;
    // While F024 is set the fighter may leave through the top, and the old contact flag stays as
    // it was.
    if (!BtlChar_TestFlag(chr, BtlFlag::F024)) {
        f32 top = BtlStage_GetTop() + half;
        if (p.pos.y < top) {
            p.pos.y = top;
            BtlChar_SetHeldFlag(chr, BtlFlag::StageContact1);
        } else {
            BtlChar_ClearFlag(chr, BtlFlag::StageContact1);
        }
    }
    // A dead fighter is not stopped at the bottom, and its contact flag is not refreshed.
    if (!BtlChar_IsDead(chr)) {
        f32 floor = BtlStage_GetBottom() + half;
        if (p.pos.y > floor) {
            p.pos.y = floor;
            BtlChar_SetHeldFlag(chr, BtlFlag::StageContact2);
        } else {
            BtlChar_ClearFlag(chr, BtlFlag::StageContact2);
        }
    }
    BtlChar_ClearFlag(chr, BtlFlag::StageContact3);
    if (BtlChar_IsStage4Or27()) {
        const f32 lid = F32(0xC1200000);  // -10.0
        if (BtlChar_IsFree(chr) && !BtlChar_TestFlag(chr, BtlFlag::F042) && !BtlChar_TestFlag(chr, BtlFlag::F007) &&
            p.pos.y > lid) {
            // With y growing downward this is a lower limit on height: the fighter is lifted to
            // -10 if it sinks past it.
            p.pos.y = lid;
            BtlChar_SetHeldFlag(chr, BtlFlag::StageContact3);
        }
        if (BtlChar_TestFlag(chr, BtlFlag::F002)) {
            const f32 edge = F32(0x43390000);  // 185.0
            p.pos.x = BtlUtil_ClampF(p.pos.x, -edge, edge);
            p.pos.z = BtlUtil_ClampF(p.pos.z, -edge, edge);
        }
    }
}

void BtlMove_DeflectAtStageLimit(BtlChar *chr, int back) {
    BtlPose &p = P(chr);
    if (BtlChar_TestFlag(chr, BtlFlag::StageContact0) && fv::LenXZ(p.pos) != kZero) {
        // Picks the wall tangent that faces against the sideways part of the velocity; back turns
        // it round to face along it. At x = 10, z = 0 with velocity (1, 1) the yaw is pi, and back
        // makes it 0.
        f32 yaw =
            p.pos.x * p.vel.z > p.pos.z * p.vel.x ? Port_atan2f(p.pos.z, -p.pos.x) : Port_atan2f(-p.pos.z, p.pos.x);
        if (back) yaw += kMathfPiNearest;
        p.yaw = Wrap(yaw);
    }
    // With back zero this suits travel against the facing, as in SetDirection modes 4 and 5, where
    // a negative pitch leads up into the top limit.
    if (BtlChar_TestFlag(chr, BtlFlag::StageContact1) && (back ? p.pitch > kZero : p.pitch < kZero)) p.pitch = kZero;
    if (BtlChar_TestFlag(chr, BtlFlag::StageContact2) && (back ? p.pitch < kZero : p.pitch > kZero)) p.pitch = kZero;
}

void BtlMove_RequestOrbit(BtlChar *chr, f32 near, f32 far) {
    // Records the request and its range; ApplyOrbit does the work once the fighter has moved.
    if (!Locked(chr)) return;
    BtlChar_SetFlag(chr, BtlFlag::OrbitRequested);
    P(chr).orbitNear = near;
    P(chr).orbitFar = far;
}

void BtlMove_ApplyOrbit(BtlChar *chr) {
    if (!Locked(chr) || !BtlChar_TestFlag(chr, BtlFlag::OrbitRequested) || !BtlOpp_Get(chr)) return;
    BtlPose &p = P(chr);
    Vec4 s, t;
    // Compares the position saved in slot 0 with the present one, so it must run after the frame's
    // movement. Sideways movement is bent into an arc around the opponent, while movement toward
    // or away is kept.
    BtlChar_GetSnapPos(chr, &s, 0);
    BtlOpp_GetTargetPos(chr, &t);
    Vec4 a = fv::Flat(fv::Sub(t, s)), b = fv::Flat(fv::Sub(t, p.pos));
    f32 la = fv::Len(a), lb = fv::Len(b);
    f32 w;
    if (lb > p.orbitFar) w = kOne;
    else if (lb <= p.orbitNear) return;
    else w = (lb - p.orbitNear) / (p.orbitFar - p.orbitNear);
    if (la < p.orbitNear || la == kZero) return;
    // Keeps the sideways part of the new offset but swaps its radial part for the old one, which
    // isolates the drift caused by moving sideways.
    Vec4 c = fv::Add(b, fv::Scale(a, kOne - fv::Dot(a, b) / (la * la)));
    f32 lc = fv::Len(c);
    if (lc < kSmall) return;
    // Starting 10 away and moving 3 sideways gives lc = 10.44, so at full strength the fighter is
    // drawn in by 0.44.
    fv::Move(p.pos, fv::Scale(c, w * (lc - la) / lc));
    // Rounding can lift the cosine just above one, which acos cannot take. The angle then turns
    // direction, model and yaw together, keeping the heading relative to the opponent.
    f32 ang = Port_acosf(BtlUtil_MinF(fv::Dot(a, c) / (la * lc), kOne)) * w;
    if (a.z * c.x < a.x * c.z) ang = -ang;
    Vec4 e{kZero, ang, kZero, kZero}, d = p.dir;
    Vec4_RotateEuler(&p.dir, &e, &d);
    p.rot.y = Wrap(p.rot.y + ang);
    p.yaw = Wrap(p.yaw + ang);
}

int BtlMove_PushOut(BtlChar *chr) {
    // F063 is this fighter's own snap flag and F174 mirrors the opponent's, so a snap by either
    // one stops the push.
    if (BtlChar_TestFlag(chr, BtlFlag::F063) || BtlChar_TestFlag(chr, BtlFlag::F174)) return 0;
    BtlChar *o = BtlOpp_Get(chr);
    if (!o) return 0;
    bool locked = Locked(chr) && !BtlChar_TestFlag(chr, BtlFlag::F026) && !BtlChar_TestFlag(chr, BtlFlag::F173);
    Vec4 own0, opp0, opp1;
    BtlChar_GetSnapPos(chr, &own0, 0);
    BtlChar_GetSnapPos(o, &opp0, 0);
    BtlChar_GetSnapPos(o, &opp1, 1);
    Vec4 D = fv::Sub(opp0, own0);
    // Without a lock-on the bodies must overlap in height, measured from the feet; with one, the
    // push applies at any height.
    if (!locked && !(-Height(chr) <= D.y && D.y <= Height(o))) return 0;
    Vec4 n = fv::Flat(D);
    f32 ln = fv::Len(n);
    if (ln < kSmall) return 0;
    n = fv::Scale(n, kOne / ln);
    Vec4 oppMove = fv::Flat(fv::Sub(opp1, opp0));
    // If the opponent came closer, the gap is measured from where it started, so its own approach
    // can be shared out below.
    Vec4 Q = fv::Dot(oppMove, n) < kZero ? opp0 : opp1;
    Vec4 plane{-n.x, kZero, -n.z, kZero};
    f32 k = -fv::Dot(plane, Q) - Radius(chr) - Radius(o);
    Vec4 m;
    BtlChar_GetSnapDelta(chr, &m, 0, 1);
    m = fv::Flat(m);
    Vec4 ov = fv::Flat(fv::Sub(opp1, Q));
    f32 A = BtlUtil_MaxF(fv::Dot(n, m), kZero), B = BtlUtil_MaxF(-fv::Dot(n, ov), kZero);
    // Shares the room by approach speed, half each when neither is approaching.
    f32 ratio = A + B < kSmall ? kHalf : A / (A + B);
    // The inner sum is the gap before this fighter moved. With a gap of 4 and approaches of 6 and
    // 2, its share is 3, so t = 3 - 6 = -3 takes back half of its move.
    f32 t = (A + (fv::Dot(chr->pose.pos, plane) + k)) * ratio - A;
    if (t >= kZero) return 0;
    fv::Move(chr->pose.pos, fv::Scale(n, t));
    // F094 records the contact and F095 that the height overlap was already checked;
    // IsBlockedByOpponent reads both, so it must run afterwards.
    BtlChar_SetFlag(chr, BtlFlag::F094);
    if (!locked) BtlChar_SetFlag(chr, BtlFlag::F095);
    return 1;
}

int BtlMove_IsBlockedByOpponent(BtlChar *chr) {
    if (!BtlChar_TestFlag(chr, BtlFlag::F094)) return 0;
    if (BtlChar_TestFlag(chr, BtlFlag::F095)) return 1;
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    // A locked-on push ignores height, so it is checked here: the higher fighter's feet must be
    // below the middle of the lower one's body.
    if (d.y > kZero) return d.y < BtlOpp_GetHeight(chr) * kHalf;
    return -d.y < Height(chr) * kHalf;
}

int BtlMove_TestContact(BtlChar *chr, int floor, f32 angle) {
    auto test = [&](const Vec4 &nrm) {
        // Up is negative y, so a normal with y at or below -0.707 is a floor, tilted by no more
        // than about 45 degrees.
        bool isFloor = nrm.y <= F32(0xBF34FDF3);  // -0.707
        if (isFloor != (floor != 0)) return false;
        // Passes when the heading points into the surface within angle of its normal.
        return angle == kAnyHeading || Port_cosf(angle) < -fv::Dot(nrm, P(chr).dir);
    };
    if (BtlChar_TestFlag(chr, BtlFlag::OnGround) && test(P(chr).groundNrm)) return 1;
    if (BtlChar_TestFlag(chr, BtlFlag::F031) && !BtlChar_TestFlag(chr, BtlFlag::F032)) {
        Vec4 nrm;
        if (BtlObj_GetContactNormal(BtlChar_GetObj(chr), &nrm) && test(nrm)) return 1;
    }
    return 0;
}
int BtlMove_IsHeadingIntoFloor(BtlChar *chr, f32 angle) { return BtlMove_TestContact(chr, 1, angle); }
int BtlMove_IsHeadingIntoWall(BtlChar *chr, f32 angle) { return BtlMove_TestContact(chr, 0, angle); }

// ---- shots in flight ----

namespace {
template <class F>
void ForShots(F f) {
    // Shared walk over the hit list. It accepts a missing list, caps the count at the array size
    // and skips records whose seenByAi is 1.
    EftHitList *l = EftHit_GetList();
    if (!l) return;
    int n = l->count < kEftHitMax ? l->count : kEftHitMax;
    for (int i = 0; i < n; ++i)
        if (l->rec[i].seenByAi != 1) f(l->rec[i]);
}
int SrcWord(const EftHitRec &r, int k) {
    // With no source this gives -1, which also fails the slot test in IsBlastIncoming.
    if (!r.src) return -1;
    const EftHitSrc *s = Port_Ptr<EftHitSrc>(r.src);
    return k == 0 ? s->objId : s->slot;
}
bool BlastKind(int k) { return k == 0 || k == 4 || k == 8; }
}  // namespace

int BtlMove_CountOwnBeams(BtlChar *chr) {
    int n = 0;
    ForShots([&](const EftHitRec &r) {
        if (r.type == 1 && SrcWord(r, 0) == chr->objId) ++n;
    });
    return n;
}

int BtlMove_CanFireBlast(BtlChar *chr, int mode, int *outCount) {
    int limit = 0;
    if (mode == 2) {
        int c = BtlCharApi_GetChara(chr->objId);
        // The character number is capped at 255 before the rule lookup. A limit of zero switches
        // to mode 0, which also changes what outCount reports.
        limit = KrvBalance_Rule(c > 255 ? 255 : c, KrvBalance_UsesOnlineRules() ? 1 : 0)->risingShotLimit;
        if (limit == 0) mode = 0;
    }
    int count = 0, rising = 0;
    ForShots([&](const EftHitRec &r) {
        if (r.type != 0 || r.objId != chr->objId) return;
        if (mode == 1) {
            if (!BlastKind(r.attr)) ++count;
        } else if (BlastKind(r.attr)) {
            ++count;
            if (mode == 2 && r.attr == 8) ++rising;
        }
    });
    if (outCount) *outCount = mode == 2 ? rising : count;
    switch (mode) {
    case 0: return count < BtlParam_GetCount80(chr);
    case 1: return count < BtlParam_GetUnk82(chr);
    // Both caps apply: with a limit of 2, two shots of attr 8 refuse a third even when the total
    // still has room.
    case 2: return rising < limit && count < BtlParam_GetCount80(chr);
    default: return 0;
    }
}

int BtlMove_IsBlastIncoming(BtlChar *chr, int a, int b, int c, f32 limit) {
    int found = 0;
    ForShots([&](const EftHitRec &r) {
        if (found) return;
        if (r.type == 0) {
            // For type 0, a selects the blast kinds and b the rest; c admits other types whose
            // source slot is 2 or higher.
            if (!(BlastKind(r.attr) ? a : b)) return;
        } else if (!c || SrcWord(r, 1) < 2) {
            return;
        }
        Vec4 m = fv::Sub(r.pos, r.prevPos), d = fv::Sub(chr->pose.pos, r.pos);
        f32 lm = fv::Len(m);
        if (fv::Dot(d, m) < kZero || lm < kSmall) return;
        // Distance divided by movement per call gives the calls until arrival: 60 away at 10 per
        // call is 6. Shots moving away or standing still were dropped above.
        if (fv::Len(d) / lm <= limit) found = 1;
    });
    return found;
}

// ---- per-frame steps ----

void BtlMove_ResetAnimStep(BtlChar *chr) {
    BtlAnim_SetUnkC8C(chr, kZero);
    BtlAnim_SetStep(chr, F32(0x40000000));
}

void BtlMove_UpdateAction(BtlChar *chr) {
    // Defaults are restored before the action runs so it can override them, and the blend comes
    // last to use the result.
    BtlMove_ResetAnimStep(chr);
    BtlAct_Update(chr);
    BtlAnim_ApplyBlend(chr);
}

void BtlMove_UpdateHoverOffset(BtlChar *chr) {
    BtlPose &p = P(chr);
    // The display offset is rebuilt from zero on each call, so a loading fighter that leaves early
    // shows none.
    p.dispOfs = Vec4{};
    if (BtlChar_TestFlag(chr, BtlFlag::F041)) p.bobPhase = kZero;
    if (TagBattle_IsActorLoading(chr->player)) return;
    if (BtlChar_TestFlag(chr, BtlFlag::Hovering) && BtlChar_TestFlag(chr, BtlFlag::F028)) {
        // A full bob takes 60 calls, since the step is pi / 30.
        p.bobPhase += kBobStep;
    } else {
        f32 b = p.bobPhase;
        // Folding keeps the sine, and so the visible height, unchanged: 2.0 becomes 1.14 and both
        // give 0.91. The phase can then ease to zero without a jump.
        if (b > kHalfPi) b = kMathfPiNearest - b;
        else if (b < -kHalfPi) b = -kMathfPiNearest - b;
        p.bobPhase = BtlUtil_ApproachF(b, kZero, kBobStep);
    }
    p.dispOfs.y = F32(0x40000000) * Port_sinf(p.bobPhase);
    if (chr->react.shakeFrames > 0) {
        // Gives +0.25 on odd counts and -0.25 on even ones, applied at right angles to the yaw.
        f32 e = (f32::fromInt(chr->react.shakeFrames & 1) - kHalf) * kHalf;
        p.dispOfs.x = e * -Port_cosf(p.yaw);
        p.dispOfs.z = e * Port_sinf(p.yaw);
    }
}

void BtlMove_UpdateDefenseTimers(BtlChar *chr) {
    s32 *t = chr->defTimer;
    bool P39 = BtlInput_TestAction(chr, BtlPred::P039, 1) && Locked(chr);
    bool f312 = BtlChar_TestFlag(chr, BtlFlag::BlownByThrow) != 0;
    s32 old[7];
    // The tests below use these copies, because the counters themselves are decremented and
    // rewritten along the way.
    for (int i = 0; i < 7; ++i) old[i] = t[i];
    for (int i : {0, 1, 2, 3, 5}) t[i] -= 1;
    // A counter rests at -30. A press at rest opens a short positive window; a press before that
    // sets -1, so the wait starts over and rapid pressing does not help.
    auto expired = [&](int i) { return old[i] < -29; };

    if (BtlChar_TestFlag(chr, BtlFlag::DodgeCounter)) {
        t[1] = t[4] = -30;
        t[0] = P39 ? 3 : -30;
    } else {
        if (expired(0)) t[0] = P39 ? 3 : -30;
        else if (P39) t[0] = -1;
        // Outside the DodgeCounter case, this window survives only while the reaction is 1.
        if (chr->react.reaction != 1) t[0] = -30;
    }
    if (expired(1)) {
        t[1] = -30;
        if (P39) t[1] = f312 ? 2 : 1;
    } else if (P39) {
        t[1] = -1;
    }
    if (t[2] <= 0 && !BtlChar_TestFlag(chr, BtlFlag::F123) && chr->act.current != 57)
        TagBattle_ClearCounterTarget(chr->player);
    if (expired(2)) t[2] = -30;
    if (BtlInput_TestAction(chr, BtlPred::P038, 1)) t[2] = expired(2) ? 3 : -1;
    // This counter rests at -15 instead, and a press during the wait does not restart it.
    if (old[3] < -14) {
        t[3] = -15;
        if (BtlInput_TestAction(chr, BtlPred::P043, 1) && (BtlParam_GetFlags2(chr) & 0x20)) t[3] = 5;
    }
    // Counts down regardless of new presses and can be armed again only once it has reached rest.
    t[4] = old[4] >= -29 ? old[4] - 1 : (P39 ? 5 : -30);
    if (expired(5)) {
        t[5] = -30;
        if (P39) t[5] = f312 ? 4 : 2;
    } else if (P39) {
        t[5] = -1;
    }
    // This one counts upward: a press sets -15, then it climbs by one per call and stays at 1.
    if (BtlParam_GetFlags2(chr) & 0x8) t[6] = P39 ? -15 : BtlUtil_Min(old[6], 0) + 1;
    else t[6] = -1;
    // Comes last so that it overrides whatever the input logic left in this counter.
    if (BtlChar_TestFlag(chr, BtlFlag::F128) && BtlMember_HasAbility(chr, 56)) t[1] = 1;
}

void BtlMove_UpdateAnimVoice(BtlChar *chr) {
    // Later matches replace earlier ones, so one call plays at most one voice; the streams start
    // independently of it.
    int kind = -1;
    auto attr = [&](u64 m) { return BtlAnim_TestAttr(chr, m) != 0; };
    if (BtlChar_TestFlag(chr, BtlFlag::F303) && attr(0x8000)) kind = 14;
    if (BtlChar_TestFlag(chr, BtlFlag::F304)) {
        if (attr(0x20000)) kind = 54;
        else if (attr(0x8000000000ull)) kind = 53;
        else if (attr(0x8000)) kind = 52;
        if (attr(0x40000)) BtlCharSnd_PlayStream(chr, 36149);
    }
    if (BtlChar_TestFlag(chr, BtlFlag::F305)) {
        if (attr(0x8000008000ull)) kind = 55;
        if (attr(0x40000)) BtlCharSnd_PlayStream(chr, 36151);
    }
    if (BtlChar_TestFlag(chr, BtlFlag::F306) && attr(0x10000)) BtlCharSnd_PlayStream(chr, 36162);
    if (BtlChar_TestFlag(chr, BtlFlag::F307) && attr(0x10000)) BtlCharSnd_PlayStream(chr, 36161);
    if (kind >= 0) BtlChar_PlayVoice(chr, kind);
}
