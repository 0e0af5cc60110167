// Stage ambience: each stage's ambient loop on the map music stream, its volume set every stage
// frame by the stage's handler (a constant, the camera's height over the water, or its nearness to
// a path through the stage), and the randomly timed ambient sound effect of some stages.
#include "battle/camera/view.h"
#include "battle/stage/stage.h"
#include "maths/rand.h"
#include "port/fpu/mathf.h"
#include "sys/snd.h"
#include "sys/stream.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kVolStep = F32(0x3DCCCCCC);   // 0.099999994
constexpr f32 kFull = F32(0x41A00000);      // 20: full volume this near the water
constexpr f32 kPathNear = F32(0x438C0000);  // 280
constexpr f32 kPathFar = F32(0x44098000);   // 550
constexpr f32 kPathSpan = F32(0xC3870000);  // -270
constexpr f32 kAmb03LoopFar = F32(0x442F0000);  // 700
constexpr int kSeMask = 8, kSeId = 10;

// Session state, in the program image so snapshots carry it: cleared by StgAmb_Start.
StgAmb sAmb = {kOne, 0, kOne, 0, {}, 0};
StgAmbSound sSound;

// Handler 10's path, (x, 0, z, 1) per point.
const StgNavPoint kPath[8] = {
    {F32(0xC476B333), kZero, F32(0xC3478000), kOne},  // (-986.8, -199.5)
    {F32(0xC4232000), kZero, F32(0xC2C93333), kOne},  // (-652.5, -100.6)
    {F32(0xC3CE6666), kZero, F32(0x432E6666), kOne},  // (-412.8, 174.4)
    {F32(0xC2A89EB8), kZero, F32(0x439A0CCD), kOne},  // (-84.31, 308.1)
    {F32(0x438E747B), kZero, F32(0x4398999A), kOne},  // (284.91, 305.2)
    {F32(0x44095D71), kZero, F32(0x42C5999A), kOne},  // (549.46, 98.8)
    {F32(0x44466AE1), kZero, F32(0xC30B8000), kOne},  // (793.67, -139.5)
    {F32(0x447E6000), kZero, F32(0xC3A5B333), kOne},  // (1017.5, -331.4)
};

void Play(int file) { sSound.play ? sSound.play(file) : MapBgm_Play(file); }
void Stop() { sSound.stop ? sSound.stop() : MapBgm_Stop(); }
void SetVolume(int v) { sSound.setVolume ? sSound.setVolume(v) : MapBgm_SetVolume(v); }
void PlaySe(int mask, int id, int volume, int pan, int pitch) {
    if (sSound.playSe) sSound.playSe(mask, id, volume, pan, pitch);
    else Snd_PlaySeEx(mask, id, volume, pan, pitch);
}

// V(n): the loop volume under the scale, truncated.
void SetLoop(f32 n) { SetVolume((sAmb.bgmScale * n * kVolStep).toInt()); }
void SetLoop(int n) { SetLoop(f32::fromInt(n)); }

// The camera (the translation row of the current view's inverse) and its height distance to the
// water; false without a view.
bool Camera(Vec4 *cam, f32 *d, bool *below) {
    const View *v = BtlCam_CurView();
    if (!v) return false;
    Mtx44 inv;
    Mtx_InverseRT(&inv, &v->world2view);
    *cam = inv.row[3];
    f32 water = kZero;
    BtlStage_GetWaterLevel(&water);
    *d = Port_fabsf(cam->y - water);
    *below = cam->y >= water;  // y grows downward
    return true;
}

// 0 past far, 1 within 20, linear between.
f32 Ramp(f32 d, f32 far) {
    if (d > far) return kZero;
    if (d <= kFull) return kOne;
    return kOne + (d - kFull) / -(far - kFull);
}
// F(d; full, far): the ramp times full, truncated.
f32 Fall(f32 d, int full, int far) {
    const f32 l = f32::fromInt(far);
    if (d > l) return kZero;
    if (d <= kFull) return f32::fromInt(full);
    return f32::fromInt(((kOne + (d - kFull) / -(l - kFull)) * f32::fromInt(full)).toInt());
}

int Interval(int hi) { return Rand_IntRange(0, hi) % 90 + 90; }

// The ambient sound effect's countdown: plays on the call that finds 1 left.
void AmbientSe(int hi, int volLo, int shift) {
    int t = sAmb.timer;
    if (t == 0) t = Interval(hi);
    sAmb.timer = t - 1;
    if (t > 1) return;
    sAmb.timer = Interval(hi);
    const int volume = Rand_IntRange(volLo, 127) >> shift;
    const int pan = Rand_IntRange(-15, 15);
    PlaySe(kSeMask, kSeId, (sAmb.seScale * f32::fromInt(volume)).toInt(), pan, 0);
}

void Water(int fullBelow, int farBelow, int fullAbove, int farAbove) {
    Vec4 cam;
    f32 d;
    bool below;
    if (!Camera(&cam, &d, &below)) return;
    SetLoop(below ? Fall(d, fullBelow, farBelow) : Fall(d, fullAbove, farAbove));
}
void Water(int full, int far) { Water(full, far, full, far); }

constexpr StgAmbHandler kHandlers[] = {
    StgAmb_Update00, StgAmb_Update01, StgAmb_Update02, StgAmb_Update03, StgAmb_Update04, StgAmb_Update05,
    StgAmb_Update06, StgAmb_Update07, StgAmb_Update08, StgAmb_Update09, StgAmb_Update10, StgAmb_Update11,
    StgAmb_Update12, StgAmb_Update13, StgAmb_Update14, StgAmb_Update15, StgAmb_Update16, StgAmb_Update17,
    StgAmb_Update18, StgAmb_Update19, StgAmb_Update20, StgAmb_Update21, StgAmb_Update22,
};
constexpr int kHandlerCount = static_cast<int>(sizeof kHandlers / sizeof kHandlers[0]);
// The handler number of each stage id.
constexpr u8 kStageHandler[kStgAmbStages] = {0,  1,  2,  3,  4,  5,  6,  7, 8, 9, 10, 11, 12, 13, 14, 15,
                                             16, 17, 18, 19, 20, 21, 22, 0, 0, 1, 1,  4,  6,  9,  9};
}  // namespace

void StgAmb_Update00() { SetLoop(80); }
void StgAmb_Update01() { SetLoop(80); }
void StgAmb_Update02() { Water(96, 250, 128, 180); }
void StgAmb_Update03() {
    AmbientSe(65535, 63, 0);
    Vec4 cam;
    f32 d;
    bool below;
    if (!Camera(&cam, &d, &below)) return;
    if (d > kAmb03LoopFar) SetLoop(kZero);
    else if (d <= kZero) SetLoop(128);
    else SetLoop(f32::fromInt(((kOne - d / kAmb03LoopFar) * F32(0x43000000)).toInt()));
}
void StgAmb_Update04() {
    AmbientSe(65535, 63, 2);
    SetLoop(63);
}
void StgAmb_Update05() { SetLoop(80); }
void StgAmb_Update06() { SetLoop(80); }
void StgAmb_Update07() { SetLoop(64); }
void StgAmb_Update08() { SetLoop(80); }
void StgAmb_Update09() { SetLoop(128); }
void StgAmb_Update10() {
    AmbientSe(65535, 63, 2);
    Vec4 cam;
    f32 d;
    bool below;
    if (!Camera(&cam, &d, &below)) return;
    const f32 g = Ramp(d, below ? F32(0x437A0000) : F32(0x43340000));  // 250 below, 180 above
    Vec4 flat = cam;
    flat.y = kZero;
    f32 m = kZero;
    for (int i = 0; i < 8; i++) {
        const Vec4 p{kPath[i].x, kPath[i].y, kPath[i].z, kPath[i].w};
        const f32 dist = Vec3_Dist(&flat, &p);
        if (i == 0 || dist < m) m = dist;
    }
    f32 p = kOne;
    if (m > kPathFar) p = kZero;
    else if (m > kPathNear) p = kOne + (m - kPathNear) / kPathSpan;
    SetLoop(f32::fromInt((g * p * F32(0x42A00000)).toInt()));
}
void StgAmb_Update11() { Water(128, 150); }
void StgAmb_Update12() { Water(96, 300); }
void StgAmb_Update13() { SetVolume(0); }
void StgAmb_Update14() { Water(96, 1200); }
void StgAmb_Update15() {
    AmbientSe(65536, 95, 0);
    SetLoop(96);
}
void StgAmb_Update16() { SetLoop(127); }
void StgAmb_Update17() { SetLoop(127); }
void StgAmb_Update18() { SetLoop(127); }
void StgAmb_Update19() { SetLoop(127); }
void StgAmb_Update20() { SetLoop(127); }
void StgAmb_Update21() { SetLoop(127); }
void StgAmb_Update22() { SetLoop(127); }

StgAmb *StgAmb_Get() { return &sAmb; }

StgAmbHandler StgAmb_GetStageHandler(int id) {
    if (static_cast<u32>(id) >= static_cast<u32>(kStgAmbStages)) return nullptr;
    return kHandlers[kStageHandler[id]];
}

StgAmbHandler StgAmb_GetHandler() {
    return sAmb.update > 0 && sAmb.update <= kHandlerCount ? kHandlers[sAmb.update - 1] : nullptr;
}

void StgAmb_Start() {
    sAmb = StgAmb{kOne, 0, kOne, 0, {}, 0};
    const int id = BtlStage_GetId();  // -1 without a ready stage
    if (static_cast<u32>(id) < static_cast<u32>(kStgAmbStages)) sAmb.update = kStageHandler[id] + 1;
    // Stage ids come from the stage file: the file number wraps instead of overflowing.
    Play(static_cast<int>(static_cast<u32>(id) + static_cast<u32>(kStgAmbFileBase)));
    SetVolume(0);
}

void StgAmb_Stop() {
    SetVolume(0);
    Stop();
}

void StgAmb_Term() {
    sAmb.update = 0;
    StgAmb_Stop();
}

void StgAmb_SetBgmScale(f32 scale) { sAmb.bgmScale = scale; }
void StgAmb_SetSeScale(f32 scale) { sAmb.seScale = scale; }

void StgAmb_Update() {
    if (StgAmbHandler h = StgAmb_GetHandler()) h();
}

void StgAmb_SetBgmVolume(int n) { SetLoop(n); }

void StgAmb_PlaySe(int mask, int id, int volume, int pan, int pitch) {
    PlaySe(mask, id, (sAmb.seScale * f32::fromInt(volume)).toInt(), pan, pitch);
}

f32 StgAmb_Falloff(f32 d, f32 nearD, f32 farD) {
    if (d <= nearD) return kOne;
    if (d > farD) return kZero;
    return kOne - (d - nearD) / (farD - nearD);
}

void StgAmb_SetSoundForTest(const StgAmbSound *sound) { sSound = sound ? *sound : StgAmbSound{}; }
void StgAmb_ResetForTest() { sAmb = StgAmb{kOne, 0, kOne, 0, {}, 0}; }
