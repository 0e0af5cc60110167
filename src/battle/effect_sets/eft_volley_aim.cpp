// Volley aim (see battle/effect_sets/eft_volley.h): the spread of each projectile by pattern, the
// aim scripts that shape its flight frame by frame, and the steering toward the opponent.
#include <cstring>

#include "battle/effect/eft_math.h"
#include "battle/effect_sets/eft_volley.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Gives each projectile its direction at launch and its path afterwards. EftVolleyAim_InitShot
// turns the launch direction once by a pattern and keeps the script index that the pattern
// returns. From then on EftVolleyAim_Update applies the script steps whose time range covers the
// projectile's age, which change speed, turn limit and target offset in the record, and then
// steers and moves it. This table links the two halves: an index outside it, or an entry of 0,
// means plain steering without a script.
GAddr gEftVolleyAimScripts[kEftVolleyAimScripts];

namespace {
// Angles in radians, as the game keeps them.
constexpr f32 kDeg1 = F32(0x3C8EFA34);
constexpr f32 kDeg1Low = F32(0x3C8EFA33);  // the first shot's pitch spread
constexpr f32 kUpSprH = F32(0x3DDF66F1);   // 6.25 degrees: the aimed-up patterns
constexpr f32 kUpJitH = F32(0x3C0EFA34);   // 0.5
constexpr f32 kFineSprH = F32(0x3C32B8C1);  // 0.625: the fine pattern
constexpr f32 kFineJitH = F32(0x3A64C385);  // 0.05
constexpr f32 kFirstSprH = F32(0x3CB2B8C1);  // 1.25: the first shot of the others
constexpr f32 kFarSprH = F32(0x3E5F66F1);    // 12.5
constexpr f32 kFarSprV = F32(0x3E32B8C1);    // 10
constexpr f32 kPairYaw = F32(0x3B9A6A62);    // 0.27
constexpr f32 kFlatPitch = F32(0x3C1D466D);  // 0.55
constexpr f32 kPitchUp = F32(0x3FC90FDA);    // 90
constexpr f32 kPitchHalfUp = F32(0x3F490FDA);  // 45
// Squared distances: 500 units and 100 units. kDistSqRange must stay the difference of the two, or
// the spread jumps at the far limit.
constexpr f32 kFarDistSq = F32(0x48742400);    // 250000
constexpr f32 kNearDistSq = F32(0x461C4000);   // 10000
constexpr f32 kDistSqRange = F32(0x486A6000);  // 240000
constexpr f32 kLowAltitude = F32(0x41F00000);  // 30
constexpr f32 kLowPitch = F32(0x3ECCCCCC);     // 0.39999998: downward spread near the ground
constexpr f32 kStepUnit = F32(0x3DCCCCCC);  // step values are tenths of the volley's own
constexpr f32 kExactScatter = F32(0x3D23D70A);  // 0.04
constexpr f32 kBehind = F32(0xC47A0000);        // -1000
constexpr f32 kBehindSide = F32(0xC3C80000);    // -400
constexpr f32 kShortOfOpponent = F32(0xBF000000);  // the wide scatter aims halfway back
constexpr f32 kLeadCap = F32(0x41700000);  // 15 frames of the target's move at most
constexpr int kMaxHalvings = 160;          // past this 0.5^n is 0
constexpr int kTargetNode = 17;
constexpr int kRightSideFirst = 32, kRightSideLast = 45;

// The values arrive as the set's aim kind, and the volley code holds its own copies of 7, 8 and
// 11, so renumbering here must be matched there.
enum : int {
    kPatRandom = 0,
    kPatRow = 1,
    kPatPairs = 2,
    kPatRing = 3,
    kPatArc = 4,
    kPatHalfArc = 5,
    kPatHalfArcAlt = 6,
    kPatUp = 7,
    kPatHalfUp = 8,
    kPatStraight = 9,
    kPatTwin = 10,
    kPatRowBack = 11,
    kPatFine = 12,
};

f32 F(int v) { return f32::fromInt(v); }
f32 R(f32 lo, f32 hi) { return BtlScene_RandRangeF(lo, hi); }
f32 ClampUnit(f32 a) { return a < kMinusOne ? kMinusOne : a > kOne ? kOne : a; }
int AtLeastOne(int d) { return d < 1 ? 1 : d; }  // counts the data never gives: no division by 0

}  // namespace

// Pitch and yaw of 0 give +z. The result is the inverse of how callers read a direction, with
// pitch as the arcsine of -y and yaw as atan2(x, z).
Vec4 EftVolleyAim_DirOf(f32 pitch, f32 yaw) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_RotateX(&m, &m, pitch);
    Mtx_RotateY(&m, &m, yaw);
    const Vec4 fwd{kZero, kZero, kOne, kOne};
    Vec4 out;
    Mtx_MulVec4(&out, &m, &fwd);
    return out;
}

namespace {
// No bounds test here: an index is good only once EftVolleyAim_CheckScript has measured the list
// up to it.
const EftVolleyAimStep *StepAt(GAddr list, int i) {
    return Port_Ptr<EftVolleyAimStep>(list + static_cast<u32>(i) * sizeof(EftVolleyAimStep));
}

// Lerp from v0 to v1 tenths of `base` over the step's frames (the first frame takes all of it).
f32 StepValue(const EftVolleyAimStep &s, f32 base, f32 time) {
    const f32 a = base * F(s.v0) * kStepUnit, b = base * F(s.v1) * kStepUnit;
    // The special case also covers a step with t0 equal to t1, which would otherwise divide by
    // zero. With base 20, v0 10, v1 5 and frames 0 to 10, time 0 gives 10, time 1 gives 19 and
    // time 5 gives 15.
    const f32 r = time == F(s.t0) ? kOne : (time - F(s.t0)) / F(s.t1 - s.t0);
    return EftVolleyAim_Lerp(a, b, r);
}

Vec4 Flat(Vec4 v) {
    v.y = kZero;
    return v;
}
}  // namespace

// The volley's right hand, node 45, is side 1 and its left, node 31, is side 0.
int EftVolleyAim_GetNodeSide(int node) { return node >= kRightSideFirst && node <= kRightSideLast ? 1 : 0; }

f32 EftVolleyAim_Lerp(f32 a, f32 b, f32 t) { return a + (b - a) * t; }

f32 EftVolleyAim_GetFighterDistSq() {
    Vec4 a, b;
    BtlCharApi_GetBasePos(0, &a);
    BtlCharApi_GetBasePos(1, &b);
    return Vec3_DistSq(&a, &b);
}

// The vector runs from the character to its opponent and is all zero when there is none.
void EftVolleyAim_GetToOpponent(int objId, Vec4 *out) {
    const int opp = BtlCharApi_GetOpponentObjId(objId);
    *out = Vec4{kZero, kZero, kZero, kZero};
    if (opp < 0) return;
    Vec4 own, other;
    BtlCharApi_GetBasePos(objId, &own);
    BtlCharApi_GetBasePos(opp, &other);
    *out = Vec4{other.x - own.x, other.y - own.y, other.z - own.z, other.w - own.w};
}

// The direction must already hold the aim, because the spread turns it in place.
void EftVolleyAim_InitShot(int objId, EftVolleyShot *shot, int kind, int side, int index, int count, f32 speed,
                           f32 maxTurn) {
    shot->script = EftVolleyAim_Spread(objId, &shot->dir, kind, 0, side, index, count);
    shot->speed = speed;
    shot->maxTurn = maxTurn;
}

// Turns `dir` by the pattern's yaw and pitch and returns the script to fly by: 0 or 1 for the two
// raised patterns, -1 for none. The straight pattern leaves `dir` untouched.
int EftVolleyAim_Spread(int objId, Vec4 *dir, int kind, int, int side, int index, int count) {
    if (kind == kPatStraight) return -1;
    f32 sprH = kZero, sprV = kZero, jitH = kDeg1;
    if (kind == kPatUp || kind == kPatHalfUp) {
        sprH = kUpSprH;
        jitH = kUpJitH;
    } else if (kind == kPatFine) {
        sprH = kFineSprH;
        jitH = kFineJitH;
    } else if (index == 0) {
        sprH = kFirstSprH;
        sprV = kDeg1Low;
    } else {
        const f32 d = EftVolleyAim_GetFighterDistSq();
        if (d >= kFarDistSq) {
            sprH = kFarSprH;
            sprV = kFarSprV;
        } else {
            // Half width up to 100 units, full width from 500. At 300 units d is 90000, so t is
            // 0.5 + 0.5 * 80000 / 240000 = 0.67, giving about 8.3 degrees sideways and 6.7 in
            // height.
            const f32 t = d <= kNearDistSq ? kHalf : kHalf + kHalf * (d - kNearDistSq) / kDistSqRange;
            sprH = kFarSprH * t;
            sprV = kFarSprV * t;
        }
    }
    const int half = index / 2;
    const bool odd = index % 2 != 0;
    // Shots alternate sides by parity, and `side` picks which parity goes first: with side 1,
    // indexes 1, 3 and 5 are the near ones.
    const bool own = index % 2 == side;
    f32 yaw = kZero, pitch = kZero;
    int script = -1;
    switch (kind) {
    case kPatRandom:
        yaw = R(-sprH - jitH, sprH + jitH);
        pitch = R(kMinusOne * kDeg1 - sprV, sprV + kDeg1);
        break;
    case kPatRow:
    case kPatRowBack: {
        // Steps across the width by index. With count 5 at full spread, index 3 gives 15 - 12.5 =
        // 2.5 degrees, or -2.5 for the reversed row, plus up to 1 degree of jitter either way.
        const f32 step = F(2) * sprH / F(AtLeastOne(count)) * F(index);
        yaw = kind == kPatRow ? step - sprH + R(-jitH, jitH) : sprH - step + R(-jitH, jitH);
        pitch = R((-kDeg1 - sprV) * kHalf, (sprV + kDeg1) * kHalf);
        break;
    }
    case kPatPairs: {
        // Each group of four shots halves the spread: indexes 0 to 3 use 1, 4 to 7 use 0.5, 8 to
        // 11 use 0.25.
        f32 s = kOne;
        if (index >= 4)
            for (int n = index / 4; n > 0 && n <= kMaxHalvings; n--) s = s * kHalf;
        if (index / 4 > kMaxHalvings) s = kZero;
        yaw = s * sprH + R(-jitH, jitH);
        if (!own) yaw = -yaw;
        pitch = R(-kDeg1 - s * sprV, s * sprV + kDeg1);
        break;
    }
    case kPatRing: {
        // A random point on the ellipse's edge, so shots surround the target line instead of
        // filling the middle.
        const f32 a = R(kMathfNegPi, kMathfPi);
        yaw = sprH * Mathf_SinFast(a) + R(-jitH, jitH);
        pitch = sprV * Mathf_CosFast(a) + R(-kDeg1, kDeg1);
        break;
    }
    case kPatArc: {
        // Pairs mirror each other in yaw and share a pitch. With count 6 the slice is 45 degrees:
        // indexes 0 and 1 land at -45 and -135, both below the centre.
        f32 a = kMathfTwoPi / F(AtLeastOne(count + 2)) * F(half + 1);
        a = own ? a - kMathfHalfPi : EftMath_WrapAngle(-kMathfHalfPi - a);
        yaw = sprH * Mathf_CosFast(a) + R(-jitH, jitH);
        pitch = sprV * Mathf_SinFast(a) + R(-kDeg1, kDeg1);
        break;
    }
    case kPatHalfArc:
    case kPatHalfArcAlt: {
        // Pairs walk up from the two ends of the upper half circle. With count 5 they stand at 0
        // and 180, then 45 and 135, then meet at 90. The alternate pattern pulls every second pair
        // in to half the radius.
        const f32 base = kMathfPi / F(AtLeastOne(count - 1)) * F(half);
        const f32 a = own ? base : kMathfPi - base;
        if (kind == kPatHalfArcAlt && half % 2 != 0) {
            sprH = sprH * kHalf;
            sprV = sprV * kHalf;
        }
        yaw = sprH * Mathf_CosFast(a) + R(-jitH, jitH);
        pitch = sprV * Mathf_SinFast(a) + R(-kDeg1, kDeg1);
        break;
    }
    case kPatUp:
    case kPatHalfUp:
        // Levels the aim first, so the pitch below is measured from the horizon whatever the
        // height of the target.
        dir->y = kZero;
        yaw = R(-sprH - jitH, sprH + jitH);
        pitch = kind == kPatUp ? kPitchUp : kPitchHalfUp;
        script = kind == kPatUp ? 0 : 1;
        break;
    case kPatTwin:
        yaw = odd ? -kPairYaw : kPairYaw;
        pitch = R(-kFlatPitch, kFlatPitch);
        break;
    case kPatFine:
        // Index 0 keeps to the centre; the others fan out in turn: 0.625, -1.25, 1.25, -1.875
        // degrees, each with a jitter of up to 0.05 outward.
        if (index != 0) {
            yaw = sprH + sprH * F(half) + R(kZero, jitH);
            if (!odd) yaw = -yaw;
        }
        pitch = R(-kFlatPitch, kFlatPitch);
        break;
    default: break;
    }
    // Negative pitch points down. Only the spread's share is cut, not the aim: near the ground a
    // spread of -10 degrees becomes -4.
    if (kind != kPatUp && kind != kPatHalfUp && BtlCharApi_GetAltitude(objId) < kLowAltitude && pitch < kZero)
        pitch = pitch * kLowPitch;
    const Vec4 d{ClampUnit(dir->x), ClampUnit(dir->y), ClampUnit(dir->z), dir->w};
    const f32 p = EftMath_WrapAngle(pitch + Mathf_Asin(-d.y));
    const f32 y = EftMath_WrapAngle(yaw + Port_atan2f(d.x, d.z));
    *dir = EftVolleyAim_DirOf(p, y);
    return script;
}

// Returns the number of steps before the end mark, or -1 with the reason in `why`, which is left
// alone on success.
int EftVolleyAim_CheckScript(GAddr list, const char **why) {
    const u32 bytes = Heap_BytesFrom(list);
    if (!bytes) {
        *why = "the list lies outside the game heap";
        return -1;
    }
    for (int i = 0;; i++) {
        // Tested before the step is read, so a list without an end mark stops at the edge of its
        // block.
        if ((static_cast<u32>(i) + 1) * sizeof(EftVolleyAimStep) > bytes) {
            *why = "the list runs past its block";
            return -1;
        }
        const EftVolleyAimStep &s = *StepAt(list, i);
        if (s.op == kAimOpEnd) return i;
        // Relies on the ops being numbered without gaps from kAimOpTurn to kAimOpFrontOnly.
        if (s.op < kAimOpTurn || s.op > kAimOpFrontOnly) {
            *why = "a step has an unknown op";
            return -1;
        }
        // With this ruled out, StepValue's division has a positive divisor whenever it is reached.
        if (s.t0 > s.t1) {
            *why = "a step ends before it starts";
            return -1;
        }
    }
}

// Returns 0 only when the script fails its check, and then the shot has neither turned nor moved.
int EftVolleyAim_Update(int objId, EftVolleyShot *shot, Vec4 *offset, int exact, f32 time, f32 speed, f32 maxTurn) {
    // The volley's own speed and turn are what the steps scale; the record keeps the result.
    EftVolleyShot &s = *shot;
    int frontOnly = 0;
    const GAddr list = s.script >= 0 && s.script < kEftVolleyAimScripts ? gEftVolleyAimScripts[s.script] : 0;
    if (list) {
        const char *why = nullptr;
        const int n = EftVolleyAim_CheckScript(list, &why);
        if (n < 0) return 0;
        for (int i = 0; i < n; i++) {
            const EftVolleyAimStep st = *StepAt(list, i);
            // Both ends are included and ranges may overlap; the later step in the list then
            // overrides the earlier. Outside the ranges, speed and turn limit keep their last
            // values.
            if (time < F(st.t0) || F(st.t1) < time) continue;
            switch (st.op) {
            case kAimOpTurn: s.maxTurn = StepValue(st, maxTurn, time); break;
            case kAimOpSpeed: s.speed = StepValue(st, speed, time); break;
            case kAimOpScatter: {
                f32 r;
                // Three widths, drawn anew on each frame of the range. With v0 100 the exact one
                // strays up to 4 units and the middle one up to 40. The wide one strays up to 100
                // around a point short of the opponent.
                if (exact || BtlScene_RandRange(0, st.v1) == 0) {
                    *offset = Vec4{kZero, kZero, kZero, kOne};
                    r = F(st.v0) * kExactScatter;
                } else if (BtlScene_RandRange(0, st.v1 / 2) == 0) {
                    *offset = Vec4{kZero, kZero, kZero, kOne};
                    r = F(st.v0) * kLowPitch;
                } else {
                    Vec4 to;
                    EftVolleyAim_GetToOpponent(objId, &to);
                    const f32 v0 = F(st.v0);
                    // The pull-back is half of v0 or half of the distance, whichever is smaller:
                    // with v0 100 it is 50 units at distance 300 and 30 at distance 60.
                    const f32 l = Vec3_LengthSq(&to) < v0 * v0 ? Vec3_Length(&to) : v0;
                    Vec4 n;
                    Vec3_Normalize(&n, &to);
                    const f32 k = l * kShortOfOpponent;
                    *offset = Vec4{n.x * k, n.y * k, n.z * k, n.w * k};
                    r = v0;
                }
                offset->x = offset->x + R(-r, r);
                // The scatter is horizontal only.
                offset->y = kZero;
                offset->z = offset->z + R(-r, r);
                break;
            }
            case kAimOpBehind:
            case kAimOpBehindAbove: {
                Vec4 to, n;
                // Puts the target 1000 level units back from the opponent toward the shooter: at a
                // distance of 300 that is 700 behind the shooter.
                EftVolleyAim_GetToOpponent(objId, &to);
                to = Flat(to);
                Vec3_Normalize(&n, &to);
                *offset = Vec4{n.x * kBehind, n.y * kBehind, n.z * kBehind, n.w * kBehind};
                if (st.op == kAimOpBehindAbove) {
                    Vec4 v;
                    // The position itself serves as a direction from the world's origin, so the
                    // target shifts by up to 400 units against it. The height is dropped after
                    // normalizing, which shortens the shift for high shots.
                    Vec3_Normalize(&v, &s.pos);
                    v = Flat(v);
                    *offset = Vec4{offset->x + v.x * kBehindSide, offset->y + v.y * kBehindSide,
                                   offset->z + v.z * kBehindSide, offset->w + v.w * kBehindSide};
                    offset->y = offset->y + kBehind;
                }
                break;
            }
            case kAimOpFrontOnly:
                // Held in a local, so it applies only on frames that the step covers.
                if (st.v0) frontOnly = 1;
                break;
            default: break;
            }
        }
    }
    EftVolleyAim_Steer(shot, objId, offset, frontOnly);
    return 1;
}

void EftVolleyAim_Steer(EftVolleyShot *shot, int objId, const Vec4 *offset, int frontOnly) {
    const int opp = BtlCharApi_GetOpponentObjId(objId);
    // Without an opponent the shot does not move either, since the position is advanced at the
    // end.
    if (opp < 0) return;
    EftVolleyShot &s = *shot;
    Vec4 t;
    BtlCharApi_GetNodePos(opp, kTargetNode, &t);
    if (offset) {
        t.x = t.x + offset->x;
        t.y = t.y + offset->y;
        t.z = t.z + offset->z;
    }
    Vec4 diff{t.x - s.pos.x, t.y - s.pos.y, t.z - s.pos.z, kZero};
    // Updates needed to reach the target, used to lead it. At distance 300 and speed 30 this is
    // 10, so the target is led by 5 of its moves; at distance 900 the cap of 15 gives 7.5. A speed
    // of 0 takes the cap instead of dividing.
    f32 k = s.speed > kZero ? Vec3_Length(&diff) / s.speed : kLeadCap;
    if (!(k < kLeadCap)) k = kLeadCap;
    Vec4 move;
    BtlCharApi_GetFrameMove(opp, &move);
    const f32 lead = k * kHalf;
    t.x = t.x + move.x * lead;
    t.y = t.y + move.y * lead;
    t.z = t.z + move.z * lead;
    // Taken again because the lead has moved the target.
    diff = Vec4{t.x - s.pos.x, t.y - s.pos.y, t.z - s.pos.z, kZero};
    Vec4 to;
    Vec3_Normalize(&to, &diff);
    // Both vectors need unit length for the dot product to be the cosine of the angle.
    Vec3_Normalize(&s.dir, &s.dir);
    const f32 c = Vec3_Dot(&to, &s.dir);
    // With frontOnly, a shot that has passed its target keeps its direction and flies straight on.
    if (!frontOnly || c > kZero) {
        // A target behind counts as 90 degrees away, before the turn limit cuts the angle further;
        // the upper bound keeps the arccosine in its domain.
        const f32 cc = c < kZero ? kZero : c > kOne ? kOne : c;
        f32 angle = Mathf_Acos(cc);
        if (angle > s.maxTurn) angle = s.maxTurn;
        Vec4 cross, axis, turned;
        // This operand order makes a positive angle turn the direction toward the target.
        Vec3_Cross(&cross, &s.dir, &to);
        Vec3_Normalize(&axis, &cross);
        Vec3_RotateAxis(&turned, &s.dir, &axis, angle);
        Vec3_Normalize(&s.dir, &turned);
    }
    // Moves after turning, by one update's worth of speed along the new direction.
    s.pos.x = s.pos.x + s.dir.x * s.speed;
    s.pos.y = s.pos.y + s.dir.y * s.speed;
    s.pos.z = s.pos.z + s.dir.z * s.speed;
    s.pos.w = kOne;
}
