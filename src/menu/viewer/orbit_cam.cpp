// The orbit camera: yaw, pitch and distance around a target, turned by the first pad's sticks.
#include "menu/viewer/orbit_cam.h"

#include <cstring>

#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "sys/pad.h"

// Lives from OrbitCam_Init to OrbitCam_Term.
GamePtr<OrbitCam> gOrbitCam;

namespace {
constexpr f32 kDeadZone = F32(0x3DCCCCCD);     // 0.1
constexpr f32 kTurnStep = F32(0x3DCCCCCD);     // 0.1 rad a frame at full stick
constexpr f32 kPullStep = kHalf;               // 0.5 units a frame at full stick
constexpr f32 kDefaultTargetY = F32(0xC104A3D7);  // -8.29
constexpr f32 kDefaultDist = F32(0x41A80000);     // 21.0
constexpr f32 kDefaultDistMin = F32(0x40A00000);  // 5.0
constexpr f32 kDefaultDistMax = F32(0x43FA0000);  // 500.0

OrbitCam *Cam() { return gOrbitCam.get(); }

// Leaves padLocked and floorClamp alone. They are 0 after a reset only because the callers zero
// the record first.
void Defaults(OrbitCam *c) {
    c->angles = Vec4{kZero, kMathfPi, kZero, kOne};
    c->target = Vec4{kZero, kDefaultTargetY, kZero, kOne};
    c->dist = kDefaultDist;
    c->distMin = kDefaultDistMin;
    c->distMax = kDefaultDistMax;
    c->pitchLimit = kOrbitHalfPi;
}

f32 Abs(f32 v) { return v < kZero ? -v : v; }
// The stick's step, or 0 inside the dead zone (a value of exactly 0.1 is inside).
f32 Stick(f32 v, f32 scale) { return Abs(v) > kDeadZone ? v * scale : kZero; }
}  // namespace

void OrbitCam_Init() {
    GAddr a = Heap_Alloc(sizeof(OrbitCam), 32, 0, 2);
    gOrbitCam.addr = a;
    OrbitCam *c = Cam();
    memset(c, 0, sizeof *c);
    View_InitLayout(&c->view, kViewFull);
    Defaults(c);
}

void OrbitCam_Reset() {
    OrbitCam *c = Cam();
    if (!c) return;
    memset(c, 0, sizeof *c);
    // Zeroing takes the view's projection and scissor too: lay it out again, or every point
    // projects to the corner and the viewer shows nothing.
    View_InitLayout(&c->view, kViewFull);
    Defaults(c);
}

void OrbitCam_Term() {
    Heap_Free(gOrbitCam.addr);
    gOrbitCam.addr = 0;
}

// Adds the stick steps to yaw, pitch and distance, brings each into range, then places the eye on
// a sphere around the target and applies the view. Without the pad, or with it locked, the steps
// are 0 but the limits and the view are still refreshed, so values from the setters take effect
// here.
void OrbitCam_Update(int usePad) {
    OrbitCam *c = Cam();
    if (!c) return;
    f32 yawStep = kZero, pitchStep = kZero, distStep = kZero;
    if (usePad && !c->padLocked) {
        const Pad &p = gPad[0];
        yawStep = Stick(p.gameLeft[0], kTurnStep);
        pitchStep = Stick(p.gameLeft[1], kTurnStep);
        distStep = Stick(p.gameRight[1], kPullStep);
    }
    f32 yaw = c->angles.y + yawStep;
    // One turn of correction is enough for small steps: 3.10 + 0.1 = 3.20 passes pi and becomes
    // about -3.08. An angle set several turns away comes back by only one turn per update.
    if (yaw < -kMathfPi) yaw += kOrbitTwoPi;
    if (yaw > kMathfPi) yaw -= kOrbitTwoPi;
    c->angles.y = yaw;

    f32 pitch = c->angles.x - pitchStep;
    const f32 lo = -c->pitchLimit;
    // The floor clamp lowers the upper pitch limit to 0, which keeps eye.y from exceeding
    // target.y.
    const f32 hi = c->floorClamp ? kZero : c->pitchLimit;
    if (pitch < lo) pitch = lo;
    if (pitch > hi) pitch = hi;
    c->angles.x = pitch;

    f32 dist = c->dist + distStep;
    if (dist < c->distMin) dist = c->distMin;
    if (dist > c->distMax) dist = c->distMax;
    c->dist = dist;

    const f32 cp = Port_cosf(pitch), sp = Port_sinf(pitch);
    const f32 sy = Port_sinf(yaw), cy = Port_cosf(yaw);
    Vec4 eye;
    // The eye lies dist behind the target along the view direction. With the default yaw of pi and
    // pitch 0, the sine is about 0 and the cosine -1, so the eye sits at target.z + 21.
    eye.x = c->target.x - dist * (cp * sy);
    eye.y = c->target.y - dist * -sp;
    eye.z = c->target.z - dist * (cp * cy);
    eye.w = kOne;
    View_SetTransform(&c->view.world2view, &c->view.world2view2, &eye, &c->angles);
    View_UpdateMatrices(&c->view, &eye);
    View_Apply(&c->view, 1);
    c->eye = eye;
}

// The setters store values unchecked. Distance, pitch and yaw are brought into range by the next
// OrbitCam_Update, so a getter called before that returns the raw value. They all need the camera
// to exist.
void OrbitCam_SetDist(f32 dist) { Cam()->dist = dist; }
f32 OrbitCam_GetDist() { return Cam()->dist; }
void OrbitCam_SetDistRange(f32 min, f32 max) { Cam()->distMin = min, Cam()->distMax = max; }
void OrbitCam_GetDistRange(f32 *min, f32 *max) { *min = Cam()->distMin, *max = Cam()->distMax; }
void OrbitCam_SetPitchLimit(f32 limit) { Cam()->pitchLimit = limit; }
f32 OrbitCam_GetPitchLimit() { return Cam()->pitchLimit; }
void OrbitCam_SetTarget(f32 x, f32 y, f32 z) { Cam()->target = Vec4{x, y, z, kOne}; }
void OrbitCam_SetAngles(f32 pitch, f32 yaw, f32 roll) { Cam()->angles = Vec4{pitch, yaw, roll, kOne}; }
void OrbitCam_GetTarget(Vec4 *out) { *out = Cam()->target; }
void OrbitCam_GetAngles(Vec4 *out) { *out = Cam()->angles; }
// Roll is kept. A yaw of 0 looks from the side opposite the default, which is pi.
void OrbitCam_ClearAngles() { Cam()->angles.x = kZero, Cam()->angles.y = kZero; }
void OrbitCam_SetPadLocked(int locked) { Cam()->padLocked = locked; }
void OrbitCam_SetFloorClamp(int clamp) { Cam()->floorClamp = clamp; }
