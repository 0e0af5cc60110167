// Keyed quads: emitters of textured squares that fly out on arcs, spin about three axes, change
// size and speed along two-segment curves and ramp, pulse and fade their colour. Every emitter
// draws from one pool of 200 quads held by the manager. A keyed emitter blends the definition's
// three keys over its own time; the others use key 2.
// The control operations check only that the manager exists and the handle is a live emitter of
// this family's list, and most return nothing. Random draws (Rand_FloatRange, coin flips from
// Port_Rand) keep a fixed count and order: replays and online play repeat them.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftQuadPool = 200;
constexpr int kEftQuadEmitters = 30;
constexpr int kEftQuadTexEntries = 8;
constexpr int kEftQuadSheetMax = 4;  // columns and rows of a sprite sheet
constexpr int kEftQuadLayers = 4;

// The quad definition of the effect packs (580 bytes, little-endian, read in place). [k] is key k.
// Angles: e in turns, g, i, j, m, n in half turns; u, v, l and time in seconds.
struct EftQuadDef {
    f32 a[3][3];  // size factor at birth, split, death
    f32 b[3][3];  // random extra of each
    f32 c[3][3];  // speed factor at birth, split, death
    f32 d[3][3];
    f32 e[3][3];  // start rotation about x, y, z
    f32 f[3][3];
    f32 g[3][3];  // added to the emitter's emission angles before each quad
    f32 h[3][3];  // not read
    f32 i[3][3];  // spin per frame about x, y, z
    f32 j[3][3];
    f32 k[3][2];  // size pulse factor at phase 0 and at full phase
    f32 l[3];     // size pulse time (0: no pulse)
    f32 m[3];     // flight arc angle
    f32 n[3];
    f32 o[3], p[3], q[3], r[3], s[3], t[3];  // start offset x, y, z and their random extras
    f32 u[3], v[3];                          // quad life and its random extra
    f32 w[3];                                // length of the turning acceleration
    f32 time;                                // key 0 to key 2
    f32 split;                               // fraction of time at key 1
    f32 fadeInEnd, fadeOutStart;             // fractions of a quad's life
    f32 speedSplit;                          // fraction of life where the curves change segment
    f32 unk224[4];                           // base size, its extra, base speed, its extra
    s32 flags;
    u8 interval[3];  // frames between emissions
    u8 count[3];     // quads per emission
    u8 layer;
    u8 cols, rows;
    u8 frameStep;  // quad age frames per sheet frame
    u8 ramp;       // 1: no colour ramp, 2: none for a random half, else ramp
    u8 unused;
};
static_assert(sizeof(EftQuadDef) == 580);

enum : s32 {
    kQuadDefNegSpinZ = 0x1,
    kQuadDefCoinSpinZ = 0x2,
    kQuadDefMirror = 0x4,  // texture mirrored horizontally while spinning backwards about z
    kQuadDefSizePulse = 0x8,
    kQuadDefKeyed = 0x10,
    kQuadDefClipped = 0x20,  // two clipped triangles, else one projected strip
    kQuadDefTile = 0x40,     // four half-size copies mirrored into a 2x2 tile
    kQuadDefColorOsc = 0x80,
    kQuadDefCoinRotX = 0x100,
    kQuadDefCoinRotY = 0x200,
    kQuadDefCoinRotZ = 0x400,
};
enum : u8 { kQuadRampNone = 1, kQuadRampHalf = 2 };

// The colour definition (304 bytes): channels 0..255.
struct EftQuadDef2 {
    f32 v0[3][4];  // birth colour r, g, b, alpha
    f32 v1[3][4];
    f32 v2[3][4];  // ramp end colour (alpha not read)
    f32 v3[3][4];
    f32 c0[3], c1[3];                  // colour ramp window, fractions of life
    f32 p0[3][2], p1[3][2], p2[3][2];  // r, g, b oscillation factors at phase 0 and full phase
    f32 e[3];                          // colour oscillation time, seconds
    u8 unused[4];
};
static_assert(sizeof(EftQuadDef2) == 304);

// An 8-image texture set bound with EftTexSet_Load8 (EftAeTexSet8, with its kept word).
using EftQuadTexSet = EftAeTexSet8;

struct alignas(16) EftQuadArg {
    GAddr def, def2, tex;  // EftQuadDef, EftQuadDef2, EftQuadTexSet
    s32 pad;
    Vec4 pos, dir;
    f32 size;
    f32 life;  // seconds, 0: endless
    s32 objId;
    s32 pad2;
};

// One key of every keyed field (raw pack values), or the difference of two keys.
struct EftQuadKey {
    f32 a[3], b[3], c[3], d[3], e[3], f[3], g[3], i[3], j[3];
    f32 k[2], l, m, n, o, p, q, r, s, t, u, v, w;
    f32 v0[4], v1[4], v2[4], v3[4];
    f32 c0, c1, p0[2], p1[2], p2[2], e2;
    f32 interval, count;
};
constexpr int kEftQuadKeyFloats = 27 + 14 + 16 + 9 + 2;
static_assert(sizeof(EftQuadKey) == kEftQuadKeyFloats * sizeof(f32));

// One pool quad (0 flags: free).
struct alignas(16) EftQuad {
    Vec4 pos, origin, vel, accel, color;
    f32 colorRamp[3], colorBase[3], alphaBase;
    f32 rot[3];
    Vec4 corner[4];
    f32 uv[4][2];
    f32 rotVel[3];
    f32 fadeIn, fadeOut;
    f32 sizeOscAmp, colorOscAmp[3];
    f32 speed, speedMul, speedStep[2];
    f32 sizeOscBase, sizeOscTime, sizeOscPeriod;
    f32 colorMul[3], colorOscTime, colorOscPeriod;
    f32 halfSize, size, sizeMul, sizeStep[2];
    f32 rampLen, rampTime;
    f32 life, age, frame, rampStart, rampEnd;
    s32 flags;
    u8 tex;
    u8 pad[3];
    GAddr next, prev;
};
enum : s32 {
    kQuadInUse = 0x1,
    kQuadDead = 0x10,
    kQuadNoRamp = 0x40,
    kQuadVisible = 0x200,
    kQuadSizePulse = 0x800,
    kQuadSizeFalling = 0x1000,
    kQuadRampWindow = 0x8000,
    kQuadOscR = 0x10000,
    kQuadOscG = 0x20000,
    kQuadOscB = 0x40000,
    kQuadColorFalling = 0x80000,
};

struct alignas(16) EftQuadMgr {
    EftQuad pool[kEftQuadPool];
    s32 cursor;  // where the next free-quad search starts
    s32 used;    // quads taken, so a full pool is not searched
    s32 slot;    // battle-pool slot of the record
    GAddr list;
};

struct alignas(16) EftQuadWork {
    GAddr def, def2, tex;
    s32 pad;
    EftAeTex tex0, tex1;  // entries of the image and of the palette
    Vec4 pos, dir, angle;
    f32 size, life, age, delay, stopDelay, fade, fadeLeft;
    f32 uv[16][4];  // sheet frames: u0, v0, u1, v1
    EftQuadKey delta;
    f32 animEnd, animSplit;
    EftQuadKey cur;
    u8 frames, objId, texA, texB, cut, unused[3];
    s32 flags;
    GAddr head, tail;
};
enum : s32 {
    kQuadAlive = 0x1,
    kQuadStopping = 0x2,
    kQuadStopDelay = 0x4,
    kQuadFading = 0x8,
    kQuadEnd = 0x10,
    kQuadKill = 0x20,
    kQuadViewOnly = 0x80,
    kQuadOwnOrigin = 0x100,
    kQuadSheet = 0x400,
    kQuadKeyed = 0x2000,
    kQuadSecondKeys = 0x4000,
};

extern const BtlTaskCls gEftQuadMgrClass;
extern const BtlTaskCls gEftQuadClass;

void EftQuadMgr_Update(BtlTask *task);
void EftQuadMgr_Init(BtlTask *task, u32 arg);
void EftQuadMgr_Term(BtlTask *task);
void EftQuadMgr_Reset(BtlTask *task, u32 mask);
void EftQuad_Update(BtlTask *task);
void EftQuad_Init(BtlTask *task, u32 arg);
void EftQuad_Term(BtlTask *task);
void EftQuad_PostUpdate(BtlTask *task);
void EftQuad_Reset(BtlTask *task, u32 mask);
void EftQuad_Draw(BtlTask *task);

// The manager record while the manager exists, else null.
EftQuadMgr *EftQuad_GetMgr();
BtlTaskList *EftQuad_GetList();

// Why a record is refused (0: accepted).
enum class EftQuadDefFault : s32 { None = 0, Missing, Short, Layer, TexEntry };
EftQuadDefFault EftQuadDef_Check(GAddr def, u32 bytes);
EftQuadDefFault EftQuadDef2_Check(GAddr def2, u32 bytes);
const char *EftQuadDef_FaultText(EftQuadDefFault f);

// Null when the argument is null, the manager is missing, 30 emitters live, or a record is refused
// (one "qor: effect:" line). The records' extent is their game-heap block (records outside the
// heap are taken whole); CreateSized takes it from the caller.
BtlTask *EftQuad_Create(const EftQuadArg *arg);
BtlTask *EftQuad_CreateSized(const EftQuadArg *arg, u32 defBytes, u32 def2Bytes);
// Object id 0; null when def or def2 is 0.
BtlTask *EftQuad_CreateEx(GAddr def, GAddr def2, GAddr tex, const Vec4 *pos, const Vec4 *dir, f32 size, f32 life);

// Control operations: nothing on a null, dead or foreign handle.
void EftQuad_Stop(BtlTask *h);
void EftQuad_StopAlias(BtlTask *h);
void EftQuad_Kill(BtlTask *h);  // every quad goes at the next step; the emitter ends on that update
int EftQuad_IsAlive(BtlTask *h);
void EftQuad_SetPos(BtlTask *h, const Vec4 *pos);
void EftQuad_SetPosDir(BtlTask *h, const Vec4 *pos, const Vec4 *dir);
void EftQuad_SetDir(BtlTask *h, const Vec4 *dir);
// As SetPos, and every quad's corners rebuilt at once for the new position.
void EftQuad_Warp(BtlTask *h, const Vec4 *pos);
void EftQuad_SetSize(BtlTask *h, f32 size);
void EftQuad_SetLife(BtlTask *h, f32 seconds);
void EftQuad_SetDelay(BtlTask *h, int frames);
void EftQuad_SetStopDelay(BtlTask *h, int frames);
void EftQuad_SetFade(BtlTask *h, int frames);
void EftQuad_SetTexTable(BtlTask *h, GAddr table);
// Image entry a, palette entry b of the table; entries outside 0..7 leave the emitter undrawn.
void EftQuad_SetTexPair(BtlTask *h, GAddr table, int a, int b);
// 1, or 0 for a refused handle.
int EftQuad_SetViewOnly(BtlTask *h);
void EftQuad_SetOwnOrigin(BtlTask *h, int on);
void EftQuad_SetCut(BtlTask *h, int cut);

// The family's steps, for tests.
void EftQuad_SetKey(EftQuadKey *out, const EftQuadWork *w, int k);
void EftQuad_CalcKeyDeltas(EftQuadWork *w);
void EftQuad_Animate(EftQuadWork *w);
// One quad appended to the emitter; 0 when the pool had none free that took its start values.
// `lifeless` (when given) counts the quads whose start gave no life; the search stops once it
// reaches the pool's size.
int EftQuad_Emit(EftQuadWork *w, int *lifeless = nullptr);
// 0 (the quad stays free) when its life comes out 0 or less.
int EftQuad_InitQuad(EftQuad *q, EftQuadWork *w);
void EftQuad_StepAll(EftQuadWork *w);
