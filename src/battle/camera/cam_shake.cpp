// Camera shakes (up to four at once; the strongest jitters the camera) and the pad-steered debug
// camera kept for development.
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "maths/mathf.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "sys/pad.h"
#include "vu0/vu0.h"

// Stands in when DbgCam_Update gets no view, so DbgCam_Init has to lay it out first.
View gDbgCamView;
s32 gDbgCamLocked = 0;

namespace {

constexpr f32 kTick = F32(0xBD088888);       // -1/30
constexpr f32 kTimeScale = F32(0x3D4CCCCC);  // 0.05
constexpr f32 kMaxAmp = F32(0x3DCCCCCC);     // 0.1
constexpr f32 kRotStep = F32(0x3C000000);    // 1/128
constexpr f32 kTwoPi = F32(0x40C90FDA);

// Slot of the strongest running shake (ties keep the earlier slot), -1 when none.
int Strongest(const CamShake *s) {
    int pick = -1;
    f32 best = kZero;
    for (int i = 0; i < 4; ++i)
        if (s->strength[i] > best) {
            best = s->strength[i];
            pick = i;
        }
    return pick;
}

// Gives a whole number from -127 to 128, slightly off centre.
f32 Draw() { return f32::fromInt(static_cast<int>(Port_Rand() & 0xFF) - 127); }

// Input up to 0.1 is dropped as dead zone; the rest is halved.
f32 Stick(f32 v) {
    const f32 a = v < kZero ? -v : v;
    return a > F32(0x3DCCCCCD) ? v * kHalf + kZero : kZero;
}

}  // namespace

// Takes the first slot that is neither longer nor stronger than the new shake. A slot at least as
// long and as strong swallows it. Mixed cases move on: against time 1 and strength 2, a shake of
// time 0.5 and strength 3 tries the next slot, and is lost after the fourth.
void CamShake_Add(CamShake *s, f32 strength, f32 time) {
    for (int i = 0; i < 4; ++i) {
        if (s->time[i] <= time && s->strength[i] <= strength) {
            s->time[i] = time;
            s->strength[i] = strength;
            return;
        }
        if (time <= s->time[i] && strength <= s->strength[i]) return;
    }
}

void CamShake_Tick(CamShake *s) {
    for (int i = 0; i < 4; ++i) {
        s->time[i] = s->time[i] + kTick;
        // Strength is cleared along with time, since Strongest looks at strength alone.
        if (s->time[i] < kZero) s->time[i] = s->strength[i] = kZero;
    }
}

void CamShake_Calc(CamShake *s, Vec4 *posOfs, Vec4 *rotOfs) {
    *posOfs = Vec4{{{kZero, kZero, kZero, kOne}}};
    *rotOfs = Vec4{};
    const int i = Strongest(s);
    if (i < 0) return;
    // The jitter fades with the remaining time and is capped: strength 2 with 0.5 left gives 0.05.
    f32 a = s->strength[i] * (s->time[i] * kTimeScale);
    if (a > kMaxAmp) a = kMaxAmp;
    rotOfs->x = a * (Draw() * kRotStep);
    rotOfs->y = a * (Draw() * kRotStep);
    posOfs->x = a * (Draw() * kHalf);
    posOfs->y = a * (Draw() * kHalf);
    posOfs->z = a * (Draw() * kHalf);
}

// Reports the strongest shake's time, which need not be the longest.
f32 CamShake_GetTime(const CamShake *s) {
    const int i = Strongest(s);
    return i < 0 ? kZero : s->time[i];
}

void DbgCam_Init() {
    gDbgCamView = View{};
    View_InitLayout(&gDbgCamView, kViewFull);
}

void DbgCam_SetLocked(s32 locked) { gDbgCamLocked = locked; }

void DbgCam_Update(View *view, Vec4 *pos, Vec4 *rot, s32 pad, f32 speed) {
    if (!view) view = &gDbgCamView;
    const Pad &p = gPad[pad & 1];
    f32 lx = Stick(p.gameLeft[0]), ly = Stick(p.gameLeft[1]), ry = Stick(p.gameRight[1]);
    bool pan = false;
    // Locking only silences the sticks; the view is still rebuilt and applied below.
    if (gDbgCamLocked)
        lx = ly = ry = kZero;
    else
        pan = (p.gameHeld & kGameL1) != 0;
    Mtx44 inv;
    // The axes come from the previous transform, so movement follows the old heading and this
    // call's turn shows in the next one.
    Mtx_InverseRT(&inv, &view->world2view2);
    const Vec4 &right = inv.row[0], &up = inv.row[1], &fwd = inv.row[2];
    const f32 fa = speed * (-ry);
    if (pan) {
        const f32 ra = speed * lx, ua = speed * ly;
        for (int k = 0; k < 3; ++k) (*pos)[k] = (((*pos)[k] + right[k] * ra) + up[k] * ua) + fwd[k] * fa;
    } else {
        for (int k = 0; k < 3; ++k) (*pos)[k] = (*pos)[k] + fwd[k] * fa;
        rot->x = rot->x - ly * F32(0x3D23D70A);
        // Pitch stops at 1.57, just short of a quarter turn, so the view can't tip over.
        if (rot->x < F32(0xBFC8F5C2)) rot->x = F32(0xBFC8F5C2);
        if (rot->x > F32(0x3FC8F5C2)) rot->x = F32(0x3FC8F5C2);
        rot->y = lx * F32(0x3D23D70A) + rot->y;
        if (rot->y < -kMathfPi) rot->y = rot->y + kTwoPi;
        if (rot->y > kMathfPi) rot->y = rot->y - kTwoPi;
    }
    View_SetTransform(&view->world2view, &view->world2view2, pos, rot);
    View_UpdateMatrices(view, pos);
    View_Apply(view, 1);
}
