// Single rays: a burst of up to 48 thin textured quads radiating from one centre, each at its own
// angle, length, width and inner offset. A burst lives in world space (a camera-facing star,
// clipped and projected, never hidden by depth) or in screen space (pixels, written as packets in
// front of everything). Up to 4 bursts at once; every ray draws with entry 0 of the texture set
// bound from entry 10 of the common effect pack. The fighters' requests are in eft_prims.h.
// The family keeps its own flags (no shared alive bit): a handle is live while its task is not
// dead. Create answers null without a manager or a free task; the control operations answer 0
// (and change nothing) for a null, dead or foreign handle. Random draws (Port_Rand, shared with
// the battle logic) keep their count and order: 5 a ray at setup (6 in screen space), 1 + count
// a frame for the shimmer.
#pragma once
#include <cstddef>

#include "battle/effect/eft_vram.h"
#include "battle/effect/fx_req.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftRayMax = 48;      // rays of one burst
constexpr int kEftRayEffects = 4;   // bursts at once
constexpr int kEftRayTexPack = 10;  // common pack entry of the texture set
constexpr int kEftRaySpaceWorld = 0, kEftRaySpaceScreen = 1;

enum class EftRayMode : s32 { Shrink = 0, Shimmer = 1, TechniqueEnds = 2, CameraEnds = 3 };

// The start-up record, copied whole by every start (the fighters' FxLineArg has the same layout).
struct alignas(16) EftRayArg {
    Vec4 pos;        // world point (space 0) or screen pixels (space 1); w is forced to 1
    s32 color[4];    // r, g, b, alpha 0..255; the alpha is also the shimmer's alpha range
    f32 life;        // seconds; > 0 fades out when it runs out, else lasts until killed
    f32 length;      // base ray length
    f32 width;       // base half-width
    f32 inner;       // distance of the inner ends from the centre (negative: crossing it)
    f32 jitter;      // largest random extra inner offset
    s32 mode;        // EftRayMode
    u32 count;       // rays, at most kEftRayMax
    s32 objId;       // owner, negative for none
    s32 blend;       // drawing layer (screen space: only the ordering-table entry)
    s32 space;       // 0 world, 1 screen; other values draw in screen space at the screen origin
    s32 delay;       // frames before it starts
    s32 fadeFrames;  // frames of the fade-out
    s32 autoKill;    // non-zero: ends itself when the fade is over
    u8 unread[12];
};
static_assert(sizeof(EftRayArg) == sizeof(FxLineArg) && offsetof(EftRayArg, objId) == offsetof(FxLineArg, objId) &&
              offsetof(EftRayArg, blend) == offsetof(FxLineArg, w));

struct EftRay {
    u8 r, g, b, a;
    f32 angle;   // radians, -pi..pi
    f32 length;  //
    f32 width;   // half-width
    f32 offset;  // extra inner offset
};

// The family's own flags.
enum : s32 {
    kRayTimed = 0x01,    // life counts down
    kRayFading = 0x02,   // alpha counts down
    kRayFaded = 0x04,    // nothing visible any more
    kRayDead = 0x08,     // the next update ends the task
    kRayAutoKill = 0x10  // end when the fade is over
};

struct alignas(16) EftRayWork {
    EftRay ray[kEftRayMax];
    Vec4 pos;    // the centre
    Vec4 scale;  // x scales every width, y every length
    Mtx44 mtx;   // placement
    f32 shrink;  // mode 0: per-frame decrement of scale.x
    f32 life;    // seconds left
    f32 alpha;   // 1 down to 0 while fading (modes 2 and 3 may set -1)
    f32 alphaStep;
    f32 inner, jitter;
    s32 alphaRange;
    s32 count;
    s32 blend;
    s32 space;
    u32 mode;
    s32 objId;
    s32 delay;
    s32 flags;
    u8 type;  // stop-and-hide class
    u8 pad[15];
};

struct EftRayMgr {
    EftAeTexSet32 tex;  // every ray draws with entry 0
    s32 slot;           // battle-pool slot of the record
    GAddr list;
};

extern const BtlTaskCls gEftRayMgrClass;
extern const BtlTaskCls gEftRayClass;

void EftRayMgr_Update(BtlTask *task);
void EftRayMgr_Init(BtlTask *task, u32 arg);
void EftRayMgr_Term(BtlTask *task);
void EftRay_Update(BtlTask *task);
void EftRay_Init(BtlTask *task, u32 arg);
void EftRay_Term(BtlTask *task);
void EftRay_Reset(BtlTask *task, u32 mask);
void EftRay_Draw(BtlTask *task);

// The manager record while the manager exists, else null.
EftRayMgr *EftRay_GetMgr();
BtlTaskList *EftRay_GetList();

// Null when the argument is null, the manager is missing or 4 bursts live.
BtlTask *EftRay_Create(const EftRayArg *arg);
// The hit burst at a fighter's node: 36 grey shimmering rays, ending after their fade.
BtlTask *EftRay_StartHitAt(int objId, const Vec4 *pos, int delay, int fade, f32 life);

// Control operations.
int EftRay_SetPos(BtlTask *h, const Vec4 *pos);  // refused once faded or dead
int EftRay_Kill(BtlTask *h);                     // fades over fadeFrames, then ends
int EftRay_SetType(BtlTask *h, int type);
// 0 for a refused handle; a faded burst is marked dead and answers 0.
int EftRay_IsAlive(BtlTask *h);

// The family's steps, for tests.
void EftRay_Setup(EftRayWork *w, const EftRayArg *arg);
void EftRay_Shimmer(EftRayWork *w);
void EftRay_DrawRays(EftRayWork *w);
// One screen-space ray: segs packets down from corners 0, 1 (outer) to 2, 3 (inner), in pixels.
void EftRay_DrawQuad2D(const Vec4 corner[4], int z, const u8 c0[4], const u8 c1[4], int blend, u64 tex0, f32 segs);

// What the family reads of the battle; tests replace it (null restores the real one).
struct EftRayNeighbours {
    int (*inTechnique)(int objId);           // BtlCharApi_IsInTechnique
    int (*opponent)(int objId);              // BtlCharApi_GetOpponentObjId
    void (*nodePos)(int objId, int node, Vec4 *out);  // BtlCharApi_GetNodePos
    int (*inClash)(int objId);               // BtlCharApi_IsInClashA
    int (*camActive)();                      // EftCam_IsActive
    int (*tagActive)();                      // TagBattle_Active
    GAddr (*commonEntry)(int idx);           // BtlScene_GetCommonEntry
};
void EftRay_SetNeighboursForTest(const EftRayNeighbours *n);
const EftRayNeighbours *EftRay_Neighbours();
