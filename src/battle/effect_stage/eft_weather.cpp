// Stage weather (see battle/effect_stage/eft_weather.h): the manager with its textures and wind
// sway, the particle block's scatter, the camera cube's move with its fades, and the sprites.
#include "battle/effect_stage/eft_weather.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/btl_pool.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Two task classes drive the stage weather. The manager's Init allocates a record from the current
// battle pool, loads the textures and adds one child task whose work area is the whole particle
// block. Each manager update recomputes the swaying wind. The particles do not move in their own
// Update but in Draw, because the move works on the camera of the view being drawn:
// EftWeather_Move stores position and colour, then EftWeather_DrawPtcls turns them into sprites.
// State is shared through sMgr, and while it is 0 the functions here do nothing or return zero or
// null.
const BtlTaskCls gEftWeatherClass =
    BtlTaskCls_Make(EftWeather_Update, EftWeather_Init, EftWeather_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftWeatherPtclClass =
    BtlTaskCls_Make(EftWeatherPtcl_Update, EftWeatherPtcl_Init, EftWeatherPtcl_Term, EftWeatherPtcl_PostUpdate,
                    EftWeatherPtcl_Reset, EftWeatherPtcl_Draw);

namespace {
constexpr s32 kGrey = 128;
constexpr int kTexRoom = 32;  // the set's textures
constexpr s32 kDegrees = 360;
constexpr u32 kSwayStep = 3;             // the angle grows by Rand & 3 a frame
constexpr f32 kSway = F32(0x3E999999);   // 0.3
constexpr u32 kScatterMask = 0x3FF;
constexpr s32 kScatterMid = 511;
constexpr f32 kScatterStep = F32(0x3DCCCCCC);  // 0.1 a unit of the scatter
constexpr u32 kJitterMask = 0x1FF;
constexpr s32 kJitterMid = 255;
constexpr f32 kInv255 = F32(0x3B808080);
constexpr f32 kJitter = F32(0x3CA3D70A);     // 0.02
constexpr f32 kVelMax = F32(0x3ECCCCCC);     // 0.4
constexpr f32 kVelMin = F32(0xBECCCCCC);     // -0.4
constexpr f32 kCut = F32(0x41700000);        // 15: a camera move beyond this is a cut
constexpr f32 kStill = F32(0x40800000);      // 4: below this the camera is still
constexpr s32 kMoveMax = 15;
constexpr f32 kAhead = F32(0x425C0000);      // 55: the cube's centre along the view axis
constexpr f32 kCube = F32(0x42200000);       // 40: the cube's half side
constexpr f32 kCubeSide = F32(0x42A00000);   // 80
// Each pass shifts an axis by 80 units, so one frame can bring a particle back over at most 66 *
// 80 = 5280 units per axis.
constexpr int kWrapPasses = 66;
constexpr s32 kWrapFrames = 3;
constexpr f32 kGroundY = F32(0xC315FFFF);    // -149.99998, not -150
constexpr f32 kTopY = F32(0xC3FA0000);       // -500
constexpr f32 kHeightDiv = F32(0x43FA0000);  // 500
constexpr f32 kInvFar = F32(0x3C14F209);     // 1 / 110 as the game has it
constexpr f32 kFarRampStart = F32(0xBF000000);  // -0.5: the fade toward 110 units starts at 55
constexpr f32 kNearCut = F32(0x3DCCCCCC);        // 0.1: nothing within 11 units
constexpr f32 kNearRampStart = F32(0xBDCCCCCC);  // -0.1
constexpr f32 kNearRamp = F32(0x40200000);   // 2.5
constexpr f32 kWrapFramesF = F32(0x40400000);  // 3
constexpr s32 kMoveFrames = 30;
constexpr f32 kMoveFramesF = F32(0x41F00000);  // 30
constexpr f32 kFloorBand = F32(0x40800000);  // 4
constexpr f32 kFloorFade = F32(0xBE800000);  // -0.25
constexpr s32 kTintDefault = 100;
constexpr int kTintDivByte = 7;  // of the first record of the stage's list 80
constexpr f32 kHalfSize = F32(0x41800000);   // 16: the sprite's half size per size unit
constexpr int kFxOffWeather = 64;
constexpr int kFxOffLight = 128;

// Battle lifetime: the manager record (current pool slot), 0 while none.
GAddr sMgr;

EftWeather *M() { return sMgr ? Port_Ptr<EftWeather>(sMgr) : nullptr; }
EftWeatherPtcl *Work(BtlTask *t) { return Port_Ptr<EftWeatherPtcl>(t->work); }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }

int Clamp30(int n) { return n < 0 ? 0 : n > kEftWeatherPtcls ? kEftWeatherPtcls : n; }

// The outcode of v against the cube [-w, w].
int Code(const Vec4 &v, f32 w) {
    // Flipping the sign bit gives -w. The code uses two bits per axis, the lower for above w and
    // the upper for below -w: x gives 1 or 2, y 4 or 8, z 16 or 32, and 0 means inside. A value
    // exactly on a face counts as inside.
    const f32 lo = F32(w.bits ^ 0x80000000u);
    int c = 0;
    for (int a = 0; a < 3; a++) {
        if (v.lane[a] > w) c |= 1 << (2 * a);
        if (v.lane[a] < lo) c |= 2 << (2 * a);
    }
    return c;
}

// Full strength at 55 units, none nearer than 11 or beyond 110.
f32 DistanceFactor(f32 dist) {
    // Worked values: 82.5 units gives t = 0.75 and 1 - 2 * 0.25 = 0.5; 33 units gives t = 0.3 and
    // 0.2 * 2.5 = 0.5. Both ramps reach 1 at t = 0.5, so there is no step at 55 units.
    const f32 t = dist * kInvFar;
    if (t > kOne) return kZero;
    if (t >= kHalf) {
        const f32 u = t + kFarRampStart;
        return kOne - (u + u);
    }
    if (t <= kNearCut) return kZero;
    return (t + kNearRampStart) * kNearRamp;
}

// The tint's darkening dims the colour and the alpha (by D / F, F a byte of the stage's tint
// record, 100 without one).
void TintColour(const EftWeather *m, f32 alpha, Vec4 *out) {
    // The colour set on the manager counts only while the stage tint is on; otherwise the sprite
    // takes full colour and just the alpha varies.
    if (!N()->tintOn()) {
        *out = Vec4{kColourFull, kColourFull, kColourFull, alpha * kColourFull};
        return;
    }
    s32 r = m->color[0], g = m->color[1], b = m->color[2];
    s32 f = kTintDefault;
    if (const GAddr list = N()->tintParam()) f = Port_Ptr<u8>(list)[kTintDivByte];
    // Mended: a divisor byte of 0 would make the alpha infinite; it reads as the default.
    if (f == 0) f = kTintDefault;
    s32 tint[4] = {};
    N()->tint(tint);
    const s32 d = tint[3];
    f32 k = kOne;
    // With colour 128, D = 25 and F = 100, each channel drops to 103 and the alpha is scaled by
    // 0.75. The channels stop at 0 instead of going negative.
    if (d != 0) {
        r = r - d < 0 ? 0 : r - d;
        g = g - d < 0 ? 0 : g - d;
        b = b - d < 0 ? 0 : b - d;
        k = kOne - f32::fromInt(d) / f32::fromInt(f);
    }
    *out = Vec4{f32::fromInt(r), f32::fromInt(g), f32::fromInt(b), alpha * kColourFull * k};
}
}  // namespace

// ---- the manager ----

EftWeather *EftWeather_Get() { return M(); }

void EftWeather_Init(BtlTask *task, u32) {
    const GAddr recAt = N()->weatherRec();
    if (!recAt) return;
    const StgWeatherRec *rec = Port_Ptr<StgWeatherRec>(recAt);
    if (!(rec->flags & kStgWeatherOn)) return;
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftWeather));
    if (!a) return;
    EftWeather *m = Port_Ptr<EftWeather>(a);
    std::memset(static_cast<void *>(m), 0, sizeof(EftWeather));
    m->slot = slot;
    // The particle task's Reset finds the manager through sMgr and needs its texture count, so
    // both are in place before that task is added below.
    sMgr = a;
    m->angle = 0;
    for (s32 &c : m->color) c = kGrey;
    m->size = rec->size;
    // Mended: the block holds 30 particles whatever the record counts.
    m->count = Clamp30(rec->count);
    m->wind = Vec4{rec->wind[0], rec->wind[1], rec->wind[2], kZero};
    m->flags = rec->ptclFlags;
    u32 size;
    if (const GAddr tex = EftStage_PackEntry(kEftEntryWeatherTex, &size))
        EftTexSet_LoadSized(m->tex.tex, &m->tex.count, kTexRoom, tex, size);
    // Mended: every particle picks one of the textures (Rand mod count): none, no weather.
    if (m->tex.count <= 0) {
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: stage effects: no weather: its texture file holds no image\n");
        BtlPool_Free(slot, a);
        sMgr = 0;
        return;
    }
    BtlTaskList *list = BtlTask_CreateChildList(task, 1, kEftWeatherPtcls * sizeof(EftWeatherPtcl));
    // Without a list the manager stays allocated but disabled; EftWeather_Term still frees it.
    if (!list) return;
    m->list = Port_Addr(list);
    m->enabled = 1;
    BtlTaskList_AddTail(list, &gEftWeatherPtclClass, 0);
}

void EftWeather_Term(BtlTask *) {
    // The slot saved at Init is used, so the free does not depend on which pool is current by now.
    if (EftWeather *m = M()) BtlPool_Free(m->slot, sMgr);
    sMgr = 0;
}

void EftWeather_Update(BtlTask *) {
    EftWeather *m = M();
    if (!m) return;
    const f32 r = f32::fromInt(m->angle) * kMathfPi / kDegHalfTurn;
    // Starting again from the base wind each frame keeps the sway from adding up. x and z get the
    // same offset, at most 0.3 either way, so the wind swings along a diagonal.
    m->windNow = m->wind;
    m->windNow.x = m->windNow.x + Port_sinf(r) * kSway;
    m->windNow.z = m->windNow.z + Port_sinf(r) * kSway;
    // The angle is in degrees and stays within 0 to 359: 359 + 3 wraps to 2.
    m->angle = (m->angle + static_cast<s32>(Port_Rand() & kSwayStep)) % kDegrees;
}

// ---- the particle block ----

EftWeatherPtcl *EftWeather_Ptcls() {
    const EftWeather *m = M();
    if (!m || !m->list) return nullptr;
    // The list holds one task, and its work area is the array of particles, so the head is all
    // that is needed.
    const GAddr head = Port_Ptr<BtlTaskList>(m->list)->head;
    return head ? Work(Port_Ptr<BtlTask>(head)) : nullptr;
}

void EftWeatherPtcl_Init(BtlTask *task, u32) { EftWeatherPtcl_Reset(task, 0); }
void EftWeatherPtcl_Term(BtlTask *) {}
void EftWeatherPtcl_PostUpdate(BtlTask *) {}

void EftWeatherPtcl_Reset(BtlTask *task, u32) {
    EftWeather *m = M();
    if (!m || m->tex.count <= 0) return;
    EftWeatherPtcl *p = Work(task);
    for (int i = 0; i < kEftWeatherPtcls; i++) {
        EftWeatherPtcl &pt = p[i];
        // The masked random value runs from -511 to 512, which places each axis between -51.1 and
        // 51.2 around the world origin. The first EftWeather_Move wraps the particles into the
        // cube ahead of the camera.
        for (int a = 0; a < 3; a++)
            pt.pos.lane[a] = f32::fromInt(static_cast<s32>(Port_Rand() & kScatterMask) - kScatterMid) * kScatterStep;
        pt.pos.w = kOne;
        pt.vel = Vec4{};
        // Alpha starts at zero, so a particle is not visible before its first move has computed a
        // real one.
        pt.color = Vec4{kColourFull, kColourFull, kColourFull, kZero};
        pt.wrap = 0;
        pt.tex = static_cast<s32>(Port_Rand()) % m->tex.count;
    }
    // A reset also turns the weather back on after EftWeather_SetEnabled(0).
    m->enabled = 1;
}

void EftWeatherPtcl_Update(BtlTask *) {
    if (EftWeather *m = M()) EftTexSet_Keep32(&m->tex, 1, 0);
}

void EftWeatherPtcl_Draw(BtlTask *task) {
    EftWeather *m = M();
    if (!m || !m->enabled) return;
    EftWeatherPtcl *p = Work(task);
    int n = Clamp30(m->count);
    // Split screen: each view keeps its own half of the block.
    if (N()->splitScreen()) {
        if (N()->secondView()) p += kEftWeatherHalf;
        // A full block of 30 gives each view 15. The halves must not overlap, since each is
        // wrapped around its own camera and would otherwise be dragged between the two.
        n /= 2;
    }
    // While paused the particles hold their place but are still drawn. The move comes before the
    // hidden and effect-off checks, so the weather keeps drifting while it is not shown.
    if (!N()->paused()) EftWeather_Move(p, &m->view, n);
    if (N()->stageHidden()) return;
    if (N()->fxOff(kFxOffWeather)) return;
    // Rounding up keeps a single particle visible: 15 becomes 8 and 1 stays 1. The move above has
    // already handled the full number, so the undrawn ones stay up to date.
    if (N()->fxOff(kFxOffLight)) n = (n + 1) / 2;
    if (EftStage_IsDrawOn()) EftWeather_DrawPtcls(p, n);
}

void EftWeather_Move(EftWeatherPtcl *p, EftWeatherView *view, int n) {
    const EftWeather *m = M();
    const View *cam = EftGfx_Neighbours()->view();
    if (!m || !cam || !p || !view) return;
    // Camera position and fade counter are kept per view; sharing them in split screen would make
    // the distance between the two cameras look like movement.
    const int v = N()->secondView() ? 1 : 0;
    const s32 flags = m->flags;
    const f32 level = m->size;
    Mtx44 toView = cam->world2view2, toWorld;
    // The inverse is taken before toView is shifted by kAhead, so its translation is the true
    // camera position. It therefore lacks the shift, which is why 55 is added back to z before
    // returning to world space.
    Mtx_InverseRT(&toWorld, &toView);
    Vec4 c;
    Mtx_GetTrans(&c, &toWorld);
    // The camera's own movement: a cut, steady motion (the fade counter climbs), or stillness.
    const f32 d = Vec3_Dist(&c, &view->camPos[v]);
    s32 &count = view->moveCnt[v];
    bool moving;
    if (d > kCut) {
        count = 0;
        moving = false;
    } else if (d > kStill) {
        moving = true;
        if (count < kMoveMax) count++;
    } else if (count != 0) {
        // After the camera stops, the counter runs down one per move, so the dimming lifts
        // gradually instead of snapping back.
        count--;
        moving = true;
    } else {
        moving = false;
    }
    view->camPos[v] = c;
    // Subtracting 55 puts the cube's centre at the origin, so one symmetric test against 40 covers
    // all axes. In view depth the cube spans 15 to 95 units.
    toView.row[3].z = toView.row[3].z - kAhead;

    for (int i = 0; i < n; i++) {
        EftWeatherPtcl &pt = p[i];
        for (int a = 0; a < 3; a++) {
            // The step lies within about 0.02 either way and adds to the velocity kept from
            // earlier frames, so the drift wanders smoothly; the clamp below bounds it to 0.4 per
            // axis.
            const f32 step = f32::fromInt(static_cast<s32>(Port_Rand() & kJitterMask) - kJitterMid) * kInv255 * kJitter;
            pt.vel.lane[a] = pt.vel.lane[a] + step;
        }
        for (int a = 0; a < 3; a++) {
            if (pt.vel.lane[a] > kVelMax) pt.vel.lane[a] = kVelMax;
            if (pt.vel.lane[a] < kVelMin) pt.vel.lane[a] = kVelMin;
        }
        Vec4 q;
        Vec4_Add(&q, &pt.pos, &m->windNow);
        Vec4_Add(&q, &q, &pt.vel);
        Mtx_MulVec4(&q, &toView, &q);
        // Out of the cube: back in from the opposite face, fading in.
        int code = Code(q, kCube);
        if (code) {
            // A particle at 45 moves to -35; one at 200 goes to 120 and then 40, which counts as
            // inside. If the passes run out, the position is stored as it is and the next move
            // continues from there.
            for (int pass = 0; code && pass < kWrapPasses; pass++) {
                for (int a = 0; a < 3; a++) {
                    if (code & (1 << (2 * a))) q.lane[a] = q.lane[a] - kCubeSide;
                    if (code & (2 << (2 * a))) q.lane[a] = q.lane[a] + kCubeSide;
                }
                code = Code(q, kCube);
            }
            pt.wrap = kWrapFrames;
        }
        // A cut can throw many particles out of the cube at once, and fading them all in would
        // make the weather blink out. This must follow the wrap, which has just set the counter.
        if (d > kCut) pt.wrap = 0;  // no fade-in after a cut
        q.z = q.z + kAhead;
        // w must be 1 for the matrix to apply its translation.
        q.w = kOne;
        Mtx_MulVec4(&q, &toWorld, &q);

        // Only this copy is clamped, for the height fade; the particle's position keeps q.y.
        f32 y = q.y;
        if ((flags & kEftWeatherGroundClamp) && y >= kZero) y = kGroundY;
        if (y < kTopY) y = kTopY;
        // Strength falls with height: y = 0 gives 1, -250 gives 0.5, and -500 or higher up gives
        // 0. With the ground clamp, y at or past 0 counts as about -150 and gives 0.7.
        const f32 h = y / kHeightDiv + kOne;
        f32 a = DistanceFactor(Vec3_Dist(&c, &q));
        if (pt.wrap != 0) {
            // The counter is read before it drops, so a wrapped particle gets factors 0, 1/3 and
            // 2/3 on successive moves and then full strength. The jump to the opposite face is
            // thus unseen.
            a = a * (f32::fromInt(kWrapFrames - pt.wrap) / kWrapFramesF);
            pt.wrap--;
        }
        // At the counter's ceiling of 15 the factor is (30 - 15) / 30, so steady camera movement
        // dims the weather to half at most.
        if (moving && count != 0) a = a * (f32::fromInt(kMoveFrames - count) / kMoveFramesF);
        f32 alpha = h * a;
        // Floor: fading over the 4 units above the level -size (y grows downwards), none below.
        if ((flags & kEftWeatherFloorFade) && (level + kFloorBand) + q.y > kZero) {
            // With level 20, q.y = -21 gives s = -1 and a quarter of the alpha, while at q.y = -24
            // the fade has not begun. The level is the manager's size, so EftWeather_SetSize moves
            // this floor as well as scaling the sprites.
            const f32 s = level + q.y;
            alpha = s < kZero ? alpha * (s * kFloorFade) : kZero;
        }
        TintColour(m, alpha, &pt.color);
        pt.pos = q;
    }
}

void EftWeather_DrawPtcls(const EftWeatherPtcl *p, int n) {
    const EftWeather *m = M();
    const View *cam = EftGfx_Neighbours()->view();
    if (!m || !cam || !p) return;
    const f32 half = m->size * kHalfSize;
    // The push and pop restore the caller's current matrix after the sprites have used
    // world2screen.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&cam->world2screen);
    for (int i = 0; i < n; i++) {
        const EftWeatherPtcl &pt = p[i];
        // An index outside the loaded set falls back to a tex0 of 0 instead of reading past the
        // loaded textures.
        const u64 tex0 = pt.tex >= 0 && pt.tex < m->tex.count ? m->tex.tex[pt.tex].tex0 : 0;
        EftGfx_DrawSprite(&pt.pos, &pt.color, half, half, kZero, kZero, kOne, kOne, kZero, 0, 0, tex0);
    }
    Vu0Cur_Pop();
}

// ---- accessors ----

void EftWeather_SetCount(int n) {
    // The clamp keeps Draw's walk inside the particle block.
    if (EftWeather *m = M()) m->count = Clamp30(n);
}
int EftWeather_GetCount() { return M() ? M()->count : 0; }
void EftWeather_SetFlags(int f) {
    if (EftWeather *m = M()) m->flags = f;
}
int EftWeather_GetFlags() { return M() ? M()->flags : 0; }
// The "2" variants share the same count and flags as the plain ones, so setting either changes
// both.
void EftWeather_SetCount2(int n) { EftWeather_SetCount(n); }
int EftWeather_GetCount2() { return EftWeather_GetCount(); }
void EftWeather_SetFlags2(int f) { EftWeather_SetFlags(f); }
int EftWeather_GetFlags2() { return EftWeather_GetFlags(); }
void EftWeather_SetSize(f32 s) {
    if (EftWeather *m = M()) m->size = s;
}
f32 EftWeather_GetSize() { return M() ? M()->size : kZero; }

void EftWeather_SetColor(int r, int g, int b) {
    EftWeather *m = M();
    if (!m) return;
    // Only the low byte is kept: 256 becomes 0 and -1 becomes 255.
    m->color[0] = r & 0xFF;
    m->color[1] = g & 0xFF;
    m->color[2] = b & 0xFF;
}

void EftWeather_GetColor(s32 out[4]) {
    const EftWeather *m = M();
    // Without weather the caller's array is left untouched, so it should hold usable values
    // beforehand.
    if (!m) return;
    out[0] = m->color[0], out[1] = m->color[1], out[2] = m->color[2], out[3] = kGrey;
}

void EftWeather_SetWind(f32 x, f32 y, f32 z) {
    // This sets the base wind; the particles feel it once EftWeather_Update has rebuilt windNow.
    if (EftWeather *m = M()) m->wind.x = x, m->wind.y = y, m->wind.z = z;
}

void EftWeather_GetWind(Vec4 *out) {
    // w is returned as 1 although Init stores 0 there; with no manager, out is not written.
    if (const EftWeather *m = M()) *out = Vec4{m->wind.x, m->wind.y, m->wind.z, kOne};
}

// The pointer leads into the pool record, so it must not be kept past EftWeather_Term. Writing
// through it changes the base wind.
Vec4 *EftWeather_GetWindPtr() { return M() ? &M()->wind : nullptr; }

void EftWeather_SetEnabled(int on) {
    // Zero stops the movement as well as the drawing, because Draw returns before either.
    if (EftWeather *m = M()) m->enabled = on;
}

// Tests x, y and z against the vector's own w, using the same bit layout as the cube test.
int EftWeather_ClipCode(const Vec4 *v) { return Code(*v, v->w); }
