// The fighter camera: a chase camera in free mode, a camera that keeps the opponent in view in
// lock-on mode, a fixed framing for some actions and the cut cameras; smoothed, shaken and traced
// against the stage. It also holds the yaw the fighter's controls follow. The world's y points
// down: heights are subtracted.
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "maths/mathf.h"
#include "maths/rigid.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {

constexpr f32 kHalfPi = F32(0x3FC90FDA);
constexpr f32 kQuarterPi = F32(0x3F490FDA);
constexpr f32 kLockPitchSwing = F32(0x3DCCCCCC);  // 0.1 rad
constexpr f32 kEyeHeight = F32(0xBF333333);  // -0.7
constexpr f32 kLockPitch = F32(0x3F8CBE4B);  // 1.0995573
constexpr f32 kStickYawRate = F32(0x3D088888);      // 1/30 rad per frame at full stick
constexpr f32 kFollowYawStepMax = F32(0x3D088888);  // 1/30 rad per frame

// Factors for the eye's height and depth, followed by a base pitch, all stored as float bits. The
// near row reads -1.2, -2.4 and -0.05.
struct Offset {
    u32 ky, kz, kp;
};
constexpr Offset kOffsets[3] = {
    {0xBF999999, 0xC0199999, 0xBD4CCCCC},  // near
    {0xBFC00000, 0xC0333333, 0xBD75C28F},  // middle
    {0xC0000000, 0xC0533333, 0xBDCCCCCC},  // far
};

f32 Abs(f32 v) { return v < kZero ? -v : v; }
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }
f32 Height(BtlChar *c) { return BtlCharApi_GetHeight(c->objId); }
// Maps -1..1 to 0..1 along a curve that is steep in the middle and flat at both ends: -1 gives 0,
// 0 gives 0.5, 0.5 gives 0.875 and 1 gives 1.
f32 Ease(f32 u) { return ((u + u) - u * Abs(u)) * kHalf + kHalf; }
f32 Len3(const Vec4 &v) { return Port_sqrtf((v.x * v.x + v.y * v.y) + v.z * v.z); }
f32 LenXZ(const Vec4 &v) { return Port_sqrtf(v.x * v.x + v.z * v.z); }

bool TagAction(BtlChar *c) {
    if (!TagBattle_Active()) return false;
    const int a = BtlAct_GetCurrent(c);
    return a >= 180 && a <= 191;
}

bool LoadingTagActor(BtlChar *c) { return TagBattle_Active() && TagBattle_IsActorLoading(c->player); }

f32 Facing(BtlChar *c) { return BtlUtil_WrapAngle(c->pose.rot.y + c->pose.rootRot.y); }

// eye = target + the offset turned by the camera yaw.
void PlaceByYaw(Vec4 *eye, const Vec4 &target, const Vec4 &o, f32 yaw) {
    // At yaw 0 the offset's z is added as it is and its x is mirrored, so a negative z places the
    // eye behind the target.
    const f32 s = Port_sinf(yaw), c = Port_cosf(yaw);
    *eye = Vec4{{{target.x + ((s * o.z) - (c * o.x)), o.y + target.y, (s * o.x + c * o.z) + target.z, kOne}}};
}

// Direction and distance from p to the opponent's target point.
void ToOpponent(BtlChar *c, const Vec4 &p, Vec4 *v, f32 *n, Vec4 *dir) {
    Vec4 t;
    BtlOpp_GetTargetPos(c, &t);
    *v = Vec4{{{t.x - p.x, t.y - p.y, t.z - p.z, kZero}}};
    v->y = BtlOpp_GetHalfHeightDiff(c) + v->y;
    *n = Len3(*v);
    // Closer than 0.01 the direction would come from a division by almost zero, so straight ahead
    // is used.
    if (*n < F32(0x3C23D70A)) {
        *dir = Vec4{{{kZero, kZero, kOne, kZero}}};
    } else {
        const f32 inv = kOne / *n;
        *dir = Vec4{{{v->x * inv, v->y * inv, v->z * inv, kZero}}};
    }
}

// The pitch swing of the lock-on and fixed framings: g in -1..1 gives m and w.
void Swing(f32 g, f32 *m, f32 *w) {
    // m follows g with its sign, while w reacts to positive g only: -1 gives m -1 and w 0, 0.5
    // gives 0.75 and 0.5, and 1 gives 1 and 1.
    const f32 k = g > kZero ? g : kZero;
    const f32 l = (k + k) - kOne;
    *m = (g + g) - g * Abs(g);
    *w = ((l + l) - l * Abs(l)) * kHalf + kHalf;
}

void Rotate(Vec4 *o, f32 x, f32 y) {
    const Vec4 ang{{{x, y, kZero, kZero}}};
    Vec4 out;
    Vec4_RotateEuler(&out, &ang, o);
    *o = out;
}

}  // namespace

// The result lies between a quarter and half of pi. It is never zero, so ChrCam_CalcLockOn can
// divide by it.
f32 ChrCam_GetSideLimit(BtlChar *c) {
    const f32 l = Port_atanf(BtlCharApi_GetBodyUnk1000(c->objId));
    return l < kQuarterPi ? kQuarterPi : l;
}

// Writes the eye offset and returns the matching pitch. Size counts with a floor of 10: height 20
// gives s = 11, so mode 0 puts the eye 13.2 up and 26.4 back with a pitch of about -0.07.
f32 ChrCam_GetOffset(BtlChar *c, Vec4 *out, s32 mode) {
    const f32 h = Height(c);
    f32 s = h * kHalf + kOne;
    if (s < F32(0x41200000)) s = F32(0x41200000);
    // The console adds no offset for a mode outside 0..2 (it can come from the battle set-up);
    // such a camera sits on the fighter. Mode 0's framing keeps it usable.
    const Offset &k = kOffsets[mode >= 0 && mode <= 2 ? mode : 0];
    *out = Vec4{{{kZero, s * F32(k.ky), s * F32(k.kz), kOne}}};
    return F32(k.kp) + h * F32(0xBA83126E);
}

// The smoothing rate grows with the eye's distance measured in fighter heights: two heights give
// 0.6, four or more give 1.
f32 ChrCam_CalcRate(BtlChar *c, const Vec4 *eye, const Vec4 *target) {
    const Vec4 d{{{target->x - eye->x, target->y - eye->y, target->z - eye->z, kZero}}};
    const f32 r = (Len3(d) / Height(c)) * F32(0x3E4CCCCC) + F32(0x3E4CCCCC);
    return r > kOne ? kOne : r;
}

f32 ChrCam_GetRate(BtlChar *c, const Vec4 *eye, const Vec4 *target) {
    c->cam.rate = BtlUtil_ApproachF(c->cam.rate, ChrCam_CalcRate(c, eye, target), F32(0x3C5A740C));
    // The first matching flag wins, with 0.3, 0.25 or 0.2; a loading tag actor gets 1. The value
    // overwrites the stored rate, so the gradual approach resumes from it once the flag is gone.
    if (BtlChar_TestFlag(c, BtlFlag::CamRateA)) c->cam.rate = F32(0x3E999999);
    else if (BtlChar_TestFlag(c, BtlFlag::CamRateB)) c->cam.rate = F32(0x3E800000);
    else if (BtlChar_TestFlag(c, BtlFlag::CamSlowRate)) c->cam.rate = F32(0x3E4CCCCC);
    else if (LoadingTagActor(c))
        c->cam.rate = kOne;
    return c->cam.rate;
}

// Returns a vertical sway of at most 1.5 units. While hovering, the phase completes a cycle in 150
// calls; afterwards it runs back to zero.
f32 ChrCam_GetBob(BtlChar *c) {
    ChrCam &cam = c->cam;
    if (LoadingTagActor(c) || cam.camShakeOn == 0) {
        cam.bob = kZero;
        return kZero;
    }
    if (BtlChar_TestFlag(c, BtlFlag::Hovering)) {
        cam.bob = BtlUtil_WrapAngle(cam.bob + F32(0x3D2B92A5));
    } else {
        // Folding the phase keeps its sine, so the height doesn't jump, and shortens the way back
        // to zero: 2.5 becomes about 0.64.
        if (cam.bob > kHalfPi) cam.bob = kMathfPi - cam.bob;
        if (cam.bob < -kHalfPi) cam.bob = -kMathfPi - cam.bob;
        cam.bob = BtlUtil_ApproachF(cam.bob, kZero, F32(0x3DD6774E));
    }
    return Port_sinf(cam.bob) * F32(0x3FC00000);
}

// Chases from behind along cam.yaw. The target sits 0.7 heights above the fighter's position, and
// the eye's height reduces to position plus offset, since a cancels out.
void ChrCam_CalcFree(BtlChar *c, Vec4 *eye, Vec4 *rot, Vec4 *target) {
    const Vec4 p = c->pose.pos;
    const f32 a = Height(c) * kEyeHeight;
    Vec4 o;
    const f32 pitch = ChrCam_GetOffset(c, &o, c->cam.distMode);
    const f32 yaw = c->cam.yaw;
    *eye = Vec4{{{(p.x + Port_sinf(yaw) * o.z) + kZero, a + (p.y + (o.y - a)), (p.z + Port_cosf(yaw) * o.z) + kZero, kOne}}};
    *target = Vec4{{{p.x + kZero, a + p.y, p.z + kZero, kOne}}};
    *rot = Vec4{{{pitch, yaw, kZero, kZero}}};
    eye->y = ChrCam_GetBob(c) + eye->y;
}

void ChrCam_CalcLockOn(BtlChar *c, Vec4 *eye, Vec4 *rot, Vec4 *target) {
    ChrCam &cam = c->cam;
    const f32 h = Height(c);
    Vec4 p = c->pose.pos;
    // With y pointing down, a larger value is lower. Only this local copy is held at half a height
    // below the stage bottom value; the fighter itself isn't moved.
    const f32 floor = h * kHalf + BtlStage_GetBottom();
    if (floor < p.y) p.y = floor;
    Vec4 v, dir;
    f32 n;
    ToOpponent(c, p, &v, &n, &dir);

    *target = Vec4{{{kZero, h * kEyeHeight, kZero, kOne}}};
    Vec4 o;
    const f32 pitch0 = ChrCam_GetOffset(c, &o, cam.distMode);
    // The offset is made relative to the target because the rotations below turn it about that
    // point.
    for (int k = 0; k < 3; ++k) o[k] = o[k] - (*target)[k];

    f32 u;
    if (n < kZero)
        u = kMinusOne;
    else if (n >= F32(0x42C80000))
        u = kOne;
    else {
        const f32 q = n / F32(0x42C80000);
        u = (q + q) + kMinusOne;
    }
    // Draws the framing in at close range. At distance 0 the offset shrinks to 0.8, at 50 to 0.9,
    // and from 100 on it stays whole; the target height shrinks by half as much.
    const f32 f = Ease(u) * F32(0x3E4CCCCC) + F32(0x3F4CCCCC);
    const f32 tf = kOne - (kOne - f) * kHalf;
    for (int k = 0; k < 3; ++k) {
        o[k] = o[k] * f;
        (*target)[k] = (*target)[k] * tf;
    }

    const f32 A = BtlChar_TestFlag(c, BtlFlag::CamWidePitch) ? F32(0x40470D21) : kLockPitch;
    // Rounding can push the component slightly past 1, where the arcsine has no value.
    const f32 y = Clamp(dir.y, kMinusOne, kOne);
    // Positive when the opponent is higher. The wide-pitch flag raises the divisor, so the same
    // angle swings the camera through a smaller part of its curve.
    const f32 g = Clamp((-Port_asinf(y)) / A, kMinusOne, kOne);
    f32 m, w;
    Swing(g, &m, &w);
    const f32 pa = (A * m) * F32(0x3ECCCCCC);
    Rotate(&o, pa, kZero);
    // Looking up at an opponent brings the eye closer, down to 70% of the offset; looking down
    // leaves the length alone.
    const f32 sc = w * F32(0xBE999999) + kOne;
    for (int k = 0; k < 3; ++k) o[k] = o[k] * sc;

    const f32 L = ChrCam_GetSideLimit(c);
    const f32 Q = LenXZ(v), R = LenXZ(o);
    const f32 hf = Port_atanf(Battle_IsSplitScreen() ? F32(0x3E975A75) : F32(0x3F175A75));
    const f32 U = hf + hf;
    const f32 W = Port_tanf(U * F32(0x3F333333));
    // Angle that grows as the opponent gets nearer relative to the eye's own distance. Almost no
    // horizontal distance would break the division, so it goes straight to a quarter turn.
    f32 spread;
    if (Q > F32(0x3C23D70A))
        spread = Port_atanf((R / Q) * W);
    else
        spread = Q * (R * W) > kZero ? kHalfPi : -kHalfPi;

    // The base pitch fades out as w rises: at w = 1 only the swing pa is left.
    const f32 pitch = pitch0 + (pa - pitch0 * w);
    // The side as a fraction of its limit. At 0 the eye stays straight behind the fighter; the
    // sign decides which way it moves out.
    const f32 Z = cam.side / L;
    const f32 sw = (U * F32(0x3F333333)) + ((L - U) * spread) / L;
    Rotate(&o, kZero, Z * sw);
    // The view turns by the mean of the eye's own swing and the scaled spread. It is kept in cam
    // so the final yaw can subtract it from cam.yaw.
    cam.yawOfs = Z * ((((L / kHalfPi) * spread) + sw) * kHalf);

    *target = Vec4{{{target->x + p.x, target->y + p.y, target->z + p.z, kOne}}};
    PlaceByYaw(eye, *target, o, cam.yaw);
    *rot = Vec4{{{pitch, BtlUtil_WrapAngle(cam.yaw - cam.yawOfs), kZero, kZero}}};
    eye->y = ChrCam_GetBob(c) + eye->y;
}

// Framing with set distances, independent of distMode: 35 units back, 10 units plus 0.4 heights
// up, then turned 72 degrees to the side given by cam.side.
void ChrCam_CalcFixed(BtlChar *c, Vec4 *eye, Vec4 *rot, Vec4 *target) {
    ChrCam &cam = c->cam;
    const f32 h = Height(c);
    const Vec4 p = c->pose.pos;
    Vec4 v, dir;
    f32 n;
    ToOpponent(c, p, &v, &n, &dir);
    *target = Vec4{{{kZero, h * kEyeHeight, kZero, kOne}}};
    Vec4 o{{{kZero - target->x, ((h * F32(0xBECCCCCC)) + F32(0xC1200000)) - target->y, F32(0xC20C0000) - target->z,
             kOne}}};

    const f32 y = Clamp(dir.y, kMinusOne, kOne);
    const f32 g = Clamp(Port_asinf(y) / F32(0xBF8CBE4B), kMinusOne, kOne);
    f32 m, w;
    Swing(g, &m, &w);
    const f32 pa = (m * kLockPitch) * F32(0x3ECCCCCC);
    Rotate(&o, pa, kZero);
    const f32 sc = w * F32(0xBE999999) + kOne;
    for (int k = 0; k < 3; ++k) o[k] = o[k] * sc;

    const f32 pitch = (pa + w * kLockPitchSwing) + F32(0xBDCCCCCC);
    Rotate(&o, kZero, cam.side < kZero ? F32(0xBFA0D97A) : F32(0x3FA0D97A));
    // With cam.yaw toward the opponent, this aims the view at the point halfway between the two
    // fighters.
    cam.yawOfs = Port_atan2f(-o.x, LenXZ(v) * kHalf - o.z);
    *rot = Vec4{{{pitch, BtlUtil_WrapAngle(cam.yaw - cam.yawOfs), kZero, kZero}}};

    *target = Vec4{{{target->x + p.x, target->y + p.y, target->z + p.z, kOne}}};
    PlaceByYaw(eye, *target, o, cam.yaw);
    eye->y = ChrCam_GetBob(c) + eye->y;
}

// Keeps the eye behind a vertical plane at node 48, facing along the view's yaw. The gap is 10
// units plus 0.15 heights times (1 + cosine of pitch): height 20 at level pitch asks for 16. An
// eye too far forward slides straight back, with its height unchanged.
void ChrCam_KeepBehindHead(BtlChar *c, Vec4 *eye, const Vec4 *rot) {
    Vec4 h;
    BtlCharApi_GetNodePos(c->objId, 48, &h);
    const f32 a = Height(c) * F32(0x3E199999);
    const Vec4 n{{{Port_sinf(rot->y), kZero, Port_cosf(rot->y), kZero}}};
    const f32 nh = (n.x * h.x + n.y * h.y) + n.z * h.z;
    const f32 k = ((a * (Port_cosf(rot->x) + kOne)) - nh) + F32(0x41200000);
    const f32 d = ((n.x * eye->x + n.y * eye->y) + n.z * eye->z) + k;
    if (d > kZero) {
        for (int i = 0; i < 3; ++i) (*eye)[i] = (*eye)[i] - n[i] * d;
        eye->w = kOne;
    }
}

// Turns the yaw toward the opponent when the stage has pushed the camera in. It reads cam.pos and
// cam.hitFrac, so it has to follow BtlCam_TraceStage.
void ChrCam_TurnToOpponent(BtlChar *c, Vec4 *rot) {
    Vec4 t;
    BtlOpp_GetTargetPos(c, &t);
    const f32 b = Port_atan2f(t.x - c->cam.pos.x, t.z - c->cam.pos.z);
    const f32 D = BtlOpp_GetDistance(c);
    f32 u;
    if (D < F32(0x42480000))
        u = kOne;
    else if (D >= F32(0x447A0000))
        u = kMinusOne;
    else
        u = ((D + F32(0xC2480000)) / F32(0xC46D8000) + kOne) * F32(0x40000000) - kOne;
    // The pull is full within 50 units and gone from 1000. At 525 the easing gives 0.5, and a hit
    // fraction of 0.4 then makes it 0.6 * 0.5 = 0.3.
    const f32 f = (kOne - c->cam.hitFrac) * Ease(u);
    if (f > kZero) rot->y = BtlUtil_WrapAngle(rot->y + f * BtlUtil_WrapAngle(b - rot->y));
}

// Picks one framing, adds the shake, limits it to the stage, smooths it and traces it. A held pose
// outranks a cut, which outranks the fixed framing, lock-on and the free camera.
void ChrCam_Update(BtlChar *c) {
    ChrCam &cam = c->cam;
    if (TagAction(c) && ChrCam_IsCutActive(c)) {
        // A tag action cancels a running cut; the snap flag then makes the camera jump to its
        // place instead of gliding out of the cut.
        ChrCam_EndCut(c);
        BtlChar_ClearFlag(c, BtlFlag::CutRequested);
        BtlChar_SetFlag(c, BtlFlag::CamSnap);
    }
    Vec4 eye, rot, target;
    bool held = false, turning = false;
    if (BtlChar_TestFlag(c, BtlFlag::CamHeld)) {
        eye = cam.pos;
        rot = cam.rot;
        target = cam.target;
        // The priority flag is carried over from the previous frame for as long as the pose is
        // held.
        if (BtlChar_TestPrevFlag(c, BtlFlag::CamPriority)) BtlChar_SetFlag(c, BtlFlag::CamPriority);
        held = true;
    } else if (ChrCam_IsCutActive(c)) {
        ChrCam_CalcCut(c, &eye, &rot, &target);
        held = true;
    } else if (BtlChar_TestFlag(c, BtlFlag::CamFixedB) || BtlChar_TestFlag(c, BtlFlag::CamFixedA)) {
        ChrCam_CalcFixed(c, &eye, &rot, &target);
        held = turning = true;
    } else if (BtlChar_TestFlag(c, BtlFlag::LockOn)) {
        ChrCam_CalcLockOn(c, &eye, &rot, &target);
        turning = true;
    } else {
        ChrCam_CalcFree(c, &eye, &rot, &target);
    }

    Vec4 posOfs, rotOfs;
    // Calculated before the tick, so a new shake shows its full time once. The shift goes in
    // before the radius limit, which therefore also covers the shaken eye.
    CamShake_Calc(&cam.shake, &posOfs, &rotOfs);
    for (int k = 0; k < 3; ++k) eye[k] = eye[k] + posOfs[k];
    CamShake_Tick(&cam.shake);

    const f32 R = BtlStage_GetRadius();
    for (Vec4 *v : {&eye, &target}) {
        const f32 l = LenXZ(*v);
        if (l > R) {
            // Scaling x and z together keeps the direction from the stage centre; height isn't
            // limited here.
            const f32 s = R / l;
            v->x = v->x * s;
            v->z = v->z * s;
        }
    }

    const bool snap = BtlChar_TestFlag(c, BtlFlag::CamSnap) || BtlChar_TestPrevFlag(c, BtlFlag::CamSnapAtEnd);
    const f32 rate = ChrCam_GetRate(c, &eye, &target);
    if (snap) {
        cam.eye = eye;
        // Replaces the slowly approached rate with its goal, so smoothing after a snap doesn't
        // start from a rate left by the old framing.
        cam.rate = ChrCam_CalcRate(c, &eye, &target);
    } else {
        Vec4 e;
        Vec4_Lerp(&e, &eye, &cam.eye, rate);
        cam.eye = e;
    }
    cam.target = target;
    // Held and cut poses, and the fixed framing, are exempt from the plane behind the node.
    if (!held) ChrCam_KeepBehindHead(c, &cam.eye, &rot);

    // The traced result goes to cam.pos while cam.eye keeps the untraced one. The next frame
    // smooths from cam.eye, so a wall hit doesn't slow the return to full distance.
    cam.hit = BtlCam_TraceStage(&cam.pos, &cam.eye, &cam.target, &cam.hitFrac, &cam.hitObj);
    if (cam.hit && turning) ChrCam_TurnToOpponent(c, &rot);

    if (snap) {
        cam.rot = rot;
    } else {
        // The wrapped difference turns the short way: from 3.1 to -3.1 at rate 0.5 moves about
        // 0.04, not 3.1.
        Vec4 d{{{rot.x - cam.rot.x, rot.y - cam.rot.y, rot.z - cam.rot.z, kZero}}};
        BtlUtil_WrapAngles(&d, &d);
        Vec4 r{{{cam.rot.x + d.x * rate, cam.rot.y + d.y * rate, cam.rot.z + d.z * rate, kZero}}};
        BtlUtil_WrapAngles(&cam.rot, &r);
    }
    // Added after the smoothing, so the rate doesn't damp the angular shake.
    Vec4 r{{{cam.rot.x + rotOfs.x, cam.rot.y + rotOfs.y, cam.rot.z + rotOfs.z, kZero}}};
    BtlUtil_WrapAngles(&cam.rot, &r);
    cam.eye.w = kOne;
    cam.rot.w = kZero;
    cam.pos.w = kOne;
    cam.target.w = kOne;
}

// With shaking switched off the request is dropped, not queued.
void ChrCam_AddShake(BtlChar *c, f32 strength, f32 time) {
    if (c->cam.camShakeOn) CamShake_Add(&c->cam.shake, strength, time);
}

void ChrCam_UpdateInput(BtlChar *c) {
    ChrCam &cam = c->cam;
    // In this mode the distance comes from the tag settings and the button is ignored. A camera
    // mode of 0 means no choice, and the network or side option is used instead.
    if (TagBattle_DevCombatActive()) {
        const int side = c->side;
        int mode = TagBattle_CameraMode(side);
        if (!mode) mode = TagBattle_Network() ? TagBattle_NetCameraDistance(side) : BattleSide_GetOptionA(side);
        cam.distMode = mode;
    } else if (BtlInput_IsPressed(c, 0x800000)) {
        cam.distMode = (cam.distMode + 1) % 3;
    }
    if (BtlChar_TestFlag(c, BtlFlag::LockOn)) ChrCam_UpdateLockOnYaw(c);
    else
        ChrCam_UpdateFreeYaw(c);
    BtlObj *o = BtlChar_GetObj(c);
    // Without a body the last known centre stays in place.
    if (o && o->body.cur) cam.bodyCenter = Port_Ptr<RigidSphere>(o->body.cur)->center;
}

// Turns cam.yaw a quarter of the remaining angle per call, or all of it on a snap, then works out
// which side of the fighter the eye stands on.
void ChrCam_UpdateLockOnYaw(BtlChar *c) {
    ChrCam &cam = c->cam;
    const f32 d = BtlUtil_WrapAngle(BtlOpp_GetYaw(c) - cam.yaw);
    const f32 step = BtlChar_TestFlag(c, BtlFlag::CamSnap) ? d : d * F32(0x3E800000);
    cam.yaw = BtlUtil_WrapAngle(cam.yaw + step);
    cam.yawStep = step;
    if (BtlChar_TestFlag(c, BtlFlag::LockSideFrozen)) return;
    const f32 L = ChrCam_GetSideLimit(c);
    if (BtlChar_IsFlagRaised(c, BtlFlag::LockOn) || BtlChar_TestFlag(c, BtlFlag::StrikeRunning)) {
        // A fresh lock or a running strike pushes the eye fully out on the side it already
        // favours; exactly 0 goes to the negative side.
        cam.side = cam.side > kZero ? L : -L;
    } else if (BtlInput_IsHeld(c, 0x100)) {
        cam.side = -L;
    } else if (BtlInput_IsHeld(c, 0x400)) {
        cam.side = L;
    } else {
        f32 s = cam.yawStep;
        // A quarter step stays below this bound, so only a snap gets folded: a step of 3.0 becomes
        // about -0.14 and doesn't throw the eye across.
        if (s > kHalfPi) s = s - kMathfPi;
        if (s < -kHalfPi) s = s + kMathfPi;
        cam.side = Clamp(cam.side + s, -L, L);
    }
}

// The first that applies decides: a tag focus, the stick, or the fighter's facing. If none does,
// the yaw stays as it is.
void ChrCam_UpdateFreeYaw(BtlChar *c) {
    ChrCam &cam = c->cam;
    const int focus = TagBattle_Active() ? TagBattle_Focus(c->player) : -1;
    if (focus >= 0) {
        Vec4 a;
        BtlCharApi_GetBasePos(BattleSide_GetObjId(focus), &a);
        const Vec4 &p = c->pose.pos;
        // Two points on the same spot give no direction, so the yaw is left alone.
        if (a.x != p.x || a.z != p.z)
            cam.yaw = BtlUtil_WrapAngle(
                cam.yaw + BtlUtil_WrapAngle(Port_atan2f(a.x - p.x, a.z - p.z) - cam.yaw) * F32(0x3E6147AE));
    } else if (BtlChar_TestFlag(c, BtlFlag::CamYawByStick)) {
        cam.yaw = BtlUtil_WrapAngle(cam.yaw + BtlInput_GetStickX(c) * kStickYawRate);
        if (BtlInput_TestAction(c, BtlPred::P097, 1)) cam.yaw = cam.yaw + F32(0xBD56774E);
        if (BtlInput_TestAction(c, BtlPred::P098, 1)) cam.yaw = cam.yaw + F32(0x3D56774E);
    } else if (BtlChar_TestFlag(c, BtlFlag::CamYawFollowsFacing)) {
        const f32 a = BtlUtil_WrapAngle(Facing(c) - cam.yaw);
        // The sine makes the turn gentle when the fighter is nearly aligned and also when it runs
        // straight at the camera, so the view doesn't whip round. At 0.5 radians the step is about
        // 0.024; the cap holds it to 1/30.
        f32 step = Port_sinf(Abs(a)) * F32(0x3D4CCCCC);
        if (step > kFollowYawStepMax) step = kFollowYawStepMax;
        // The goal is the current yaw plus the wrapped difference, not the facing itself, so the
        // approach never takes the long way.
        cam.yaw = BtlUtil_WrapAngle(BtlUtil_ApproachF(cam.yaw, a + cam.yaw, step));
    }
}

void ChrCam_UpdateDemo(BtlChar *c) {
    // In a tag battle the cut-scene flags are ignored during a tag action, or when the cut isn't
    // visible to the viewed actor.
    if (TagBattle_Active() && (TagAction(c) || !TagBattle_CutVisible(c->player, TagBattle_ViewActor()))) return;
    // The stop comes first, so a start flagged in the same frame is not cancelled by it.
    if (BtlChar_TestFlag(c, BtlFlag::CutSceneCamStop)) DemoCam_Stop();
    if (BtlChar_TestFlag(c, BtlFlag::CutSceneCam0)) DemoCam_PlayCharAnim0(c->player);
    if (BtlChar_TestFlag(c, BtlFlag::CutSceneCam1)) DemoCam_PlayCharAnim1(c->player);
    if (BtlChar_TestFlag(c, BtlFlag::CutSceneCam2)) DemoCam_PlayCharAnim2(c->player);
}
