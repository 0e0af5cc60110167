// Particle emitters: one manager owns a pool of 500 particles that every emitter draws from. An
// emitter bursts particles every interval, shaped by a particle definition and a colour definition
// from the effect packs, with every parameter keyed over the emitter's own time (three keys).
// Random draws (Port_Rand) keep a fixed count and order: replays and online play repeat them.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftPtclPool = 500;
constexpr int kEftPtclEmitters = 60;
constexpr int kEftPtclEmptyBursts = 64;  // bursts of nothing an emitter may run in one update
constexpr int kEftPtclTexEntries = 16;
constexpr int kEftPtclLayers = 4;

// A particle effect's start-up record. The texture set is 16 entries (EftAeTexSet16).
struct alignas(16) EftPtclArg {
    Vec4 pos;
    Vec4 dir;
    s32 objId;
    s32 texIdx;  // entry of the texture set
    f32 life;    // emitter life in seconds; 0 or less: endless
    f32 size;    // scale of speeds, sizes and distances
    GAddr res;   // EftAeTexSet16
    GAddr def;   // EftPtclDef
    GAddr def2;  // EftUPtclDef2
    s32 pad;
};
static_assert(sizeof(EftPtclArg) == 64);

// Particle definition bits.
enum : s32 {
    kPtclDefKeyed = 0x1,       // blend three keys over keyTime; else key 2 only
    kPtclDefDepth = 0x2,       // depth-sorted squares and sprites; axis quads as clipped triangles
    kPtclDefSheet = 0x4,       // sprite sheet of cols x rows frames
    kPtclDefSizePulse = 0x8,
    kPtclDefPulsePhase = 0x10,  // random size pulse phase
    kPtclDefColorPulse = 0x20,
    kPtclDefRandomSpin = 0x40,
    kPtclDefMirror = 0x80,    // axis quads laid the other way along the axis
    kPtclDefVertical = 0x100,  // axis straight up or down by gravity's sign
};
enum : u8 { kPtclShapeAxis = 0, kPtclShapeSquare = 1, kPtclShapeSprite = 2 };

// The particle definition of the effect packs (little-endian, read in place). Angles in half
// turns, times in seconds; [k] is key k, [k][j] point j (birth, split, death) of key k.
struct EftPtclDef {
    s32 flags;
    u8 reverse, shape, flip, centred, originKind, accelKind, layer, unused[3];
    u8 cols, rows;
    f32 animTime, keyTime, keySplit;
    s16 count[3], countRange[3];
    f32 interval[3], life[3], lifeRange[3], split[3];
    f32 speed[3][3], speedRange[3][3], width[3][3], widthRange[3][3], height[3][3], heightRange[3][3];
    f32 widthPulseLo[3], widthPulseHi[3], widthPulseTime[3];
    f32 heightPulseLo[3], heightPulseHi[3], heightPulseTime[3];
    f32 drift[3], gravity[3], radius[3], radiusRange[3], ring[3], ringRange[3], along[3];
    f32 coneA[3], coneB[3], roll[3], rollRange[3], startDist[3], startDistRange[3], flatten[3];
    f32 fadeIn[3], fadeOut[3], rot[3], rotRange[3], spin[3], spinRange[3], spin2[3], spin2Range[3];
    f32 angX, angXRange, spinX, spinXRange;
    f32 angY, angYRange, spinY, spinYRange;
    f32 angZ, angZRange, spinZ, spinZRange;
};
static_assert(sizeof(EftPtclDef) == 688);

// The colour definition: colours 0..255 per channel (r, g, b, a).
struct EftUPtclDef2 {
    f32 color[3][4], colorRange[3][4], colorEnd[3][4], colorEndRange[3][4];
    f32 pulseR[3][2], pulseG[3][2], pulseB[3][2];
    f32 pulseTime[3];
};
static_assert(sizeof(EftUPtclDef2) == 276);

// Why a record is refused (0: accepted).
enum class EftPtclDefFault : s32 { None = 0, Missing, Short, Layer, ReverseLife, TexEntry };
// Checks a record of `bytes` bytes at def. A reverse particle runs its path once at birth, so a
// reverse definition whose life passes 600 s is refused (the run would stall the frame).
EftPtclDefFault EftPtclDef_Check(GAddr def, u32 bytes);
EftPtclDefFault EftUPtclDef2_Check(GAddr def2, u32 bytes);
const char *EftPtclDef_FaultText(EftPtclDefFault f);

// One pool particle (0 flags: free).
struct alignas(16) EftPtcl {
    Vec4 travel, origin;
    Vec4 rel;  // attached: offset from the emitter; detached: the emitter position at detach
    Vec4 pos, axis, accel;
    f32 u0, u1, v0, v1;
    Vec4 color, colorStart, colorDelta;
    s32 flags;
    f32 animT, age, life, split, fadeOutAt, fadeInT, fadeOutT, fadeIn, fadeOut;
    f32 speed, speedKey[3], width, widthKey[3], height, heightKey[3];
    f32 rot, spin;
    f32 widthPulseT, widthPulseRange, widthPulseTime;
    f32 heightPulseT, heightPulseRange, heightPulseTime;
    f32 colorPulseT;
    GAddr next, prev;
};
enum : s32 {
    kPtclInUse = 0x1,
    kPtclFadedIn = 0x2,
    kPtclFadedOut = 0x4,
    kPtclSecond = 0x8,
    kPtclWidthFall = 0x10,
    kPtclHeightFall = 0x20,
    kPtclColorFall = 0x40,
    kPtclSpinReversed = 0x80,
    kPtclDetached = 0x100,
    kPtclVisible = 0x400,
};

struct alignas(16) EftPtclMgr {
    Mtx44 identity;
    GAddr pool;  // kEftPtclPool EftPtcl
    s32 cursor;  // where the next free-particle search starts
    s32 used;
    s32 slot;  // battle-pool slot of the record and pool
};

// The emitter's values of the present key time, converted (frames, radians).
struct alignas(16) EftPtclCur {
    Vec4 color, colorRange, colorEnd, colorEndRange;
    f32 pulseLo[3], pulseRange[3], pulseTime;
    f32 count, countRange, interval, life, lifeRange, split;
    f32 speed[3], speedRange[3], width[3], widthRange[3], height[3], heightRange[3];
    f32 widthPulseLo, widthPulseRange, widthPulseTime, heightPulseLo, heightPulseRange, heightPulseTime;
    f32 drift, gravity, radius, radiusRange, ring, ringRange, along, coneA, coneB, roll, rollRange;
    f32 startDist, startDistRange, flatten, fadeIn, fadeOut, rot, rotRange, spin, spinRange, spin2, spin2Range;
    f32 unused;
};

struct alignas(16) EftPtclWork {
    EftPtclArg arg;
    EftPtclCur cur;
    Mtx44 mtx;
    Vec4 ang, spin;
    GAddr head, tail;
    s32 flags;
    s16 count;
    u8 type;
    u8 pad;
    s32 frames;
    f32 du, dv, animFrames;
    f32 life, emitTimer, startDelay, stopDelay, linger, lingerInit;
    f32 keyTime, keyDur, keySplit;
    f32 pitch, yaw, roll;
    EftAeTex texA, texB;
    u64 tex0;
};
enum : s32 {
    kPtclAlive = 0x1,
    kPtclStopping = 0x2,
    kPtclEnd = 0x4,
    kPtclEndless = 0x8,
    kPtclFront = 0x10,
    kPtclAnimated = 0x20,
    kPtclDetach = 0x40,
    kPtclLingering = 0x100,
    kPtclBlend = 0x200,
};

extern const BtlTaskCls gEftPtclMgrClass;
extern const BtlTaskCls gEftPtclClass;

void EftPtclMgr_Update(BtlTask *task);
void EftPtclMgr_Init(BtlTask *task, u32 arg);
void EftPtclMgr_Term(BtlTask *task);
void EftPtclMgr_Reset(BtlTask *task, u32 mask);
void EftPtcl_Update(BtlTask *task);
void EftPtcl_Init(BtlTask *task, u32 arg);
void EftPtcl_Term(BtlTask *task);
void EftPtcl_PostUpdate(BtlTask *task);
void EftPtcl_Reset(BtlTask *task, u32 mask);
void EftPtcl_Draw(BtlTask *task);

// The manager record while the manager exists, else null.
EftPtclMgr *EftPtcl_GetMgr();
// Particles started since the program began: a cost measure for tools (a full pool refilled every
// frame starts 500 a frame).
u32 EftPtcl_Births();
BtlTaskList *EftPtcl_GetList();

// Null when the manager is missing, 60 emitters live, or a record is refused (one "qor: effect:"
// line). The records' extent is their game-heap block; CreateSized takes it from the caller.
BtlTask *EftPtcl_Create(const EftPtclArg *arg);
BtlTask *EftPtcl_CreateSized(const EftPtclArg *arg, u32 defBytes, u32 def2Bytes);

// Control operations: 1 on a live emitter, 0 (nothing written) on a null, dead or foreign handle.
int EftPtcl_Stop(BtlTask *task);
int EftPtcl_Kill(BtlTask *task);
int EftPtcl_IsAlive(BtlTask *task);
int EftPtcl_SetPos(BtlTask *task, const Vec4 *pos);
// As SetPos, and every live particle placed at once for the new position.
int EftPtcl_Warp(BtlTask *task, const Vec4 *pos);
int EftPtcl_SetDir(BtlTask *task, const Vec4 *dir);
int EftPtcl_SetSize(BtlTask *task, f32 size);
int EftPtcl_SetStartDelay(BtlTask *task, f32 frames);
int EftPtcl_SetStopDelay(BtlTask *task, f32 frames);
int EftPtcl_SetLinger(BtlTask *task, f32 frames);
// Image entry a, palette entry b of the set (an EftAeTexSet16); the upload still uses the set of
// Create. Entries outside 0..15 leave the emitter undrawn.
int EftPtcl_SetTexture(BtlTask *task, GAddr set, int a, int b);
int EftPtcl_SetFront(BtlTask *task);
int EftPtcl_SetFlag40(BtlTask *task, int on);
int EftPtcl_SetType(BtlTask *task, int type);

// The family's steps, for tests.
void EftPtcl_SetKey(EftPtclCur *cur, const EftPtclWork *w, int k);
void EftPtcl_BlendKeys(EftPtclWork *w);
void EftPtcl_Emit(EftPtclWork *w);
// Appends n particles to the emitter; 0 when the pool ran dry first.
int EftPtcl_Spawn(EftPtclWork *w, int n);
EftPtcl *EftPtcl_AllocPtcl(EftPtclWork *w);
void EftPtcl_StepPtcls(EftPtclWork *w);
