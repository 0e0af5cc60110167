// The model viewer's orbit camera: a camera circling a target point, turned and pulled by the
// first pad's sticks.
#pragma once
#include <cstddef>

#include "battle/camera/view.h"
#include "maths/mathf.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct OrbitCam {
    Vec4 eye;     // position of the last update
    Vec4 angles;  // pitch, yaw, roll (radians), 1.0
    Vec4 target;  // point looked at, 1.0
    f32 dist;
    f32 distMin, distMax;
    f32 pitchLimit;
    s32 padLocked;   // the pad does not move the camera
    s32 floorClamp;  // pitch may not rise above 0
    View view;
};
static_assert(offsetof(OrbitCam, dist) == 48 && offsetof(OrbitCam, floorClamp) == 68 &&
              offsetof(OrbitCam, view) == 80);

// Single-float angle constants.
inline constexpr f32 kOrbitTwoPi = F32(0x40C90FDA);
inline constexpr f32 kOrbitHalfPi = F32(0x3FC90FDA);
inline constexpr f32 kOrbitQuarterPi = F32(0x3F490FDA);
inline constexpr f32 kOrbitTwoThirdsPi = F32(0x40060A91);

// Game heap record, from OrbitCam_Init to OrbitCam_Term.
extern GamePtr<OrbitCam> gOrbitCam;

void OrbitCam_Init();
void OrbitCam_Reset();
void OrbitCam_Term();
void OrbitCam_Update(int usePad);
void OrbitCam_SetDist(f32 dist);
f32 OrbitCam_GetDist();
void OrbitCam_SetDistRange(f32 min, f32 max);
void OrbitCam_GetDistRange(f32 *min, f32 *max);
void OrbitCam_SetPitchLimit(f32 limit);
f32 OrbitCam_GetPitchLimit();
void OrbitCam_SetTarget(f32 x, f32 y, f32 z);
void OrbitCam_SetAngles(f32 pitch, f32 yaw, f32 roll);
void OrbitCam_GetTarget(Vec4 *out);
void OrbitCam_GetAngles(Vec4 *out);
void OrbitCam_ClearAngles();
void OrbitCam_SetPadLocked(int locked);
void OrbitCam_SetFloorClamp(int clamp);
