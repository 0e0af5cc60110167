// Light rays: up to 3 fans of camera-facing light rays around a point, made by the effect-set
// player. Each ray is a textured quad turning about the view axis that may flicker in length, pulse
// its colour and run through three size and colour keys; the rays come from one free list of 20
// shared by every fan. A fan waits its delay, starts its rays one by one, and after a stop holds,
// fades and ends. The control operations check only that the handle's task is a live task of this
// family (its dead bit clear); Create answers null without a manager or a free task. Random draws
// (Port_Rand): two a ray at init, two more at each flicker turn.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftRaysPool = 20;     // rays shared by every fan
constexpr int kEftRaysEffects = 3;   // fans at once
constexpr int kEftRaysDefRays = 10;  // ray definitions of one record
constexpr int kEftRaysTexEntries = 4;
constexpr int kEftRaysKeys = 3;

// One key of a ray definition.
struct EftRaysKey {
    f32 height, width;
    u8 unread[4];
    u8 color[4];  // r, g, b, a
};
static_assert(sizeof(EftRaysKey) == 16);

// One ray's definition (120 bytes of effect pack data, read in place).
struct EftRaysRayDef {
    EftRaysKey key[kEftRaysKeys];
    f32 len[4];     // flicker: first length, its random part, second length, its random part
    f32 flickTime;  // seconds
    f32 colA[3];    // pulse start colour factors
    f32 colB[4];    // pulse end colour factors; w the pulse period in seconds
    f32 angle;      // start roll, degrees
    f32 spin;       // roll per frame, radians
    f32 keyTime;    // seconds
    f32 keySplit;   // fraction of keyTime from key 0 to key 1
    u16 delay;      // frames before the ray starts
    s8 blend;       // drawing layer
    u8 unread[5];
};
static_assert(sizeof(EftRaysRayDef) == 120);

// The fan's definition (1,208 bytes).
struct EftRaysDef {
    EftRaysRayDef ray[kEftRaysDefRays];
    s32 count;  // rays to create
    s32 flags;  // EftRaysDefFlag
};
static_assert(sizeof(EftRaysDef) == 1208);
enum EftRaysDefFlag : s32 { kRaysDefKeyed = 0x1, kRaysDefFlicker = 0x2, kRaysDefPulse = 0x4 };

struct EftRaysArg {
    u8 chr;   // owner object (stop and hide tests)
    u8 type;  // stop-and-hide class
    u8 tex;   // entry of res, 0..3
    u8 unread;
    GAddr def;  // EftRaysDef
    GAddr res;  // EftAeTexSet4 of the effect set
    f32 life;   // seconds; > 0: ends after life x 30 frames of stopping
};
static_assert(sizeof(EftRaysArg) == 16);

struct EftRaysRect {
    u8 color[4];
    f32 width, height;
    f32 ref;  // key 2's height
};
struct EftRaysKeyAnim {
    f32 time, total, split;  // frames
};

// One light ray of the pool.
struct EftRaysRay {
    s16 next;  // the following ray of its chain, -1 at the end
    s16 idx;   // its definition
    s16 delay;
    s16 pad;
    EftRaysRect rect;
    EftRaysKeyAnim anim;
    f32 rot;  // roll about the view axis
    f32 len;  // length factor
    f32 flickT, flickTime;
    f32 lenA, lenB;
    s32 flickDir;  // 0 rising, 1 falling
    f32 col[4];
    f32 pulseT, pulseTime;
    s32 pulseDir;
    s32 flags;  // kRaysRayStarted
};
enum : s32 { kRaysRayStarted = 0x1 };

struct EftRaysMgr {
    EftRaysRay ray[kEftRaysPool];
    s16 freeHead;  // chain of free rays
    s16 pad;
    s32 slot;
    GAddr list;
};

enum EftRaysFlag : s32 {
    kRaysAlive = 0x1,
    kRaysTimed = 0x4,     // life counts down
    kRaysStopping = 0x8,  // hold, then fade
    kRaysEnd = 0x10
};

struct alignas(16) EftRays {
    s16 head, tail;  // the fan's rays
    s32 pad0;
    EftRaysArg arg;
    Vec4 pos;
    u64 tex0;
    f32 delay, hold, fadeTime, fade, life, alpha, size;
    s32 flags;
    s32 pad1;
};

extern const BtlTaskCls gEftRaysMgrClass;
extern const BtlTaskCls gEftRaysClass;

void EftRaysMgr_Update(BtlTask *task);
void EftRaysMgr_Init(BtlTask *task, u32 arg);
void EftRaysMgr_Term(BtlTask *task);
void EftRays_Update(BtlTask *task);
void EftRays_Init(BtlTask *task, u32 arg);
void EftRays_Term(BtlTask *task);
void EftRays_Reset(BtlTask *task, u32 mask);
void EftRays_Draw(BtlTask *task);

EftRaysMgr *EftRays_GetMgr();
BtlTaskList *EftRays_GetList();
// Rays on the free list.
int EftRays_FreeCount();

// Why a record is refused (0: accepted).
enum class EftRaysDefFault : s32 { None = 0, Missing, Short };
EftRaysDefFault EftRaysDef_Check(GAddr def, u32 bytes);
const char *EftRaysDef_FaultText(EftRaysDefFault f);

// Null when the argument is null, the manager is missing, 3 fans live or the definition is refused
// (one "qor: effect:" line). The definition's extent is its game-heap block (records outside the
// heap are taken whole); CreateSized takes it from the caller.
BtlTask *EftRays_Create(const EftRaysArg *arg);
BtlTask *EftRays_CreateSized(const EftRaysArg *arg, u32 defBytes);

// Control operations: nothing (0) for a null, dead or foreign handle; none returns a success value.
int EftRays_Stop(BtlTask *h);
int EftRays_Kill(BtlTask *h);
int EftRays_IsTask(BtlTask *h);
int EftRays_IsAlive(BtlTask *h);
int EftRays_SetPos(BtlTask *h, const Vec4 *pos);
int EftRays_SetSize(BtlTask *h, f32 size);
int EftRays_SetDelay(BtlTask *h, f32 frames);
int EftRays_SetFade(BtlTask *h, f32 frames);
int EftRays_SetHold(BtlTask *h, f32 frames);

// The family's steps, for tests.
void EftRays_SetKey(EftRaysRay *r, const EftRaysRayDef *d, int k);
void EftRays_Step(EftRays *w);
