// Linked node strips: up to 6 chains of short-lived nodes laid along the segment between two
// points, every node a small textured quad (or a camera-facing sprite) with its own random roll,
// tilt, radial offset, size curve, colour, fades, pulse, flicker and sheet frame. Nodes expire and
// respawn in place, so a strip lasts while it emits. All strips share one pool of 200 nodes held
// by the manager. Values can blend through three keys over a set time, and scale and spacing can
// grow over another. The keys, texture building, sheet table and the four node writers here are
// shared with the particle groups (eft_ptcl_group.h).
// Create answers null without a manager, a free task or an accepted record (one "qor: effect:"
// line); the control operations answer 0 (and change nothing) for a null, dead or foreign handle.
// Random draws (Rand_FloatRange, Rand_IntRange, Port_Rand coin flips) keep a fixed order.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;
struct RefClipVtx;

constexpr int kEftLinkNodes = 200;
constexpr int kEftLinkEffects = 6;
constexpr int kEftLinkTexEntries = 16;  // entries of the texture set; also the sheet's frame limit
constexpr int kEftLinkLayers = 4;

// The strip definition of the effect packs (420 bytes, little-endian, read in place); [k] is key
// k. Angles in turns unless said; times in seconds.
struct EftLinkDef {
    f32 rotX[3], rotXRange[3];      // node tilt about x
    f32 rotZ[3], rotZRange[3];      // node roll
    f32 dirAng[3], dirAngRange[3];  // direction of the radial offset around the segment
    f32 spin[3], spinRange[3];      // roll per frame, half turns
    f32 twist[3];                   // roll per node index (helix)
    f32 ofsX[3], ofsY[3];           // offset in the node's plane
    f32 shiftMin[3], shiftMax[3];   // random shift along the segment
    f32 dist[3], distRange[3], distBase[3];
    f32 size[3][3], sizeRange[3][3];  // per key: size at birth, at sizeSplit, at death
    f32 life[3], lifeRange[3];
    f32 wait[3], waitRange[3];
    f32 pulse[3][2];  // node scale at the two ends of the pulse
    f32 pulseTime[3];
    f32 keyTime, keySplit;
    f32 fadeIn, fadeOut, sizeSplit;  // fractions of a node's life
    f32 growSplit, growTime;
    f32 spacing[3];  // at growth start, middle, end (entry 0 without growth)
    f32 scale[3], scaleRange[3];
    u8 cols, rows, texStep, layer;
    s32 flags;
};
static_assert(sizeof(EftLinkDef) == 420);

enum : s32 {
    kLinkDefNoDepth = 0x2,
    kLinkDefClipped = 0x4,
    kLinkDefMirror = 0x8,  // texture mirrored on a node spinning backwards
    kLinkDefSprite = 0x10,
    kLinkDefChosenColour = 0x20,
    kLinkDefCoinColour = 0x40,
    kLinkDefRandomFrame = 0x80,
    kLinkDefCoinSpin = 0x100,
    kLinkDefGrow = 0x200,
    kLinkDefKeyed = 0x400,
    kLinkDefPulse = 0x800,
    kLinkDefFlicker = 0x1000,
    kLinkDefRawOffset = 0x2000,  // the radial offset is not scaled by the effect scale
};

// The colour record (304 bytes), shared with the particle groups. Channels 0..255.
struct EftLinkDef2 {
    f32 col0[3][4], col0Range[3][4];  // birth colour
    f32 col1[3][4], col1Range[3][4];  // final colour
    f32 mulR[3][2], mulG[3][2], mulB[3][2];  // flicker multipliers at its two ends
    f32 mulTime[3];                          // one flicker sweep, seconds
    f32 fade0[3], fade1[3];                  // colour change window, fractions of life
    u8 unused[4];
};
static_assert(sizeof(EftLinkDef2) == 304);

// The texture set of strips and groups (16 entries and the kept word).
using EftLinkTexSet = EftAeTexSet16;

struct alignas(16) EftLinkArg {
    GAddr def, def2, tex;  // EftLinkDef, EftLinkDef2, EftLinkTexSet
    s32 pad;
    Vec4 pos, pos2;  // the two ends
    f32 size;
    f32 life;        // emission time, seconds; 0 or less: until stopped
    s32 frame;       // image entry
    s32 clutFrame;   // palette entry
    s32 objId;
    s32 pad2[3];
};

// Every keyed value of one key, or the change over one key segment.
struct EftLinkKey {
    f32 col0[4], col0Range[4], col1[4], col1Range[4];
    f32 mulR[2], mulG[2], mulB[2];
    f32 mulTime, fade0, fade1;
    f32 rotX, rotXRange, rotZ, rotZRange, dirAng, dirAngRange, spin, spinRange, twist;
    f32 ofsX, ofsY, shiftMin, shiftMax, dist, distRange, distBase;
    f32 size[3], sizeRange[3];
    f32 life, lifeRange, wait, waitRange;
    f32 pulse[2];
    f32 pulseTime;
};
constexpr int kEftLinkKeyFloats = 16 + 6 + 3 + 9 + 7 + 6 + 4 + 2 + 1;
static_assert(sizeof(EftLinkKey) == kEftLinkKeyFloats * sizeof(f32));

// One pool node (flags 0: free).
struct alignas(16) EftLinkNode {
    Vec4 corner[4];
    Vec4 ofs, dir, origin;
    Vec4 col, col0, colDelta;
    Vec4 uv0, uv1;  // (s, t) of corners 0, 1 and of corners 2, 3
    f32 rotX, rotZ, twist, spin, size, sizeVel0, sizeVel1, fadeIn, fadeOut, age, life, scale;
    f32 pulseT, pulseTime, pulse0, pulseD, mulTime, mulT, mulD[3], mul0[3];
    f32 fadeT, fadeTime, texFrame, delay;
    s32 flags;
    GAddr next, prev;
};
enum : s32 {
    kLinkNodeAlive = 0x01,
    // On an effect's list. A node that dies in the frame it was placed stays listed with no other
    // bit left: this bit keeps the pool from handing it to another strip while still listed.
    kLinkNodeListed = 0x100,
    kLinkNodeVisible = 0x40,
    kLinkNodeMirrored = 0x80,
    kLinkNodePlaced = 0x400,
    kLinkNodeColour = 0x800,
    kLinkNodePulseDown = 0x10000,
    kLinkNodeFlickerDown = 0x20000,
};

struct alignas(16) EftLinkMgr {
    EftLinkNode node[kEftLinkNodes];
    s32 cursor;  // where the next free-node search starts
    s32 slot;    // battle-pool slot of the record
    GAddr list;
    s32 pad;
    Mtx44 identity;
};

struct alignas(16) EftLinkWork {
    EftAeTex tex, clut;  // copies of the image and palette entries
    EftLinkArg arg;
    EftLinkKey cur, delta;
    f32 keyDur, keySplit;
    Vec4 dir;
    f32 time, frames, delay, stopDelay, fade, fadeMax;
    f32 uv[kEftLinkTexEntries][4];
    f32 growTime, growDur, scale, scaleStep[2], spacing, spacingStep[2];
    f32 pitch, yaw;
    s32 type;
    u8 texIdx;  // kEftLinkTexEntries: entries outside the set, nothing built or drawn
    u8 pad[3];
    s32 flags;
    GAddr head, tail;
};
enum : s32 {
    kLinkAlive = 0x0001,
    kLinkFinished = 0x0002,
    kLinkEnding = 0x0004,
    kLinkStopDelay = 0x0008,
    kLinkGone = 0x0010,  // killed or faded out
    kLinkFading = 0x0020,
    kLinkSheet = 0x0100,
    kLinkNoDepth = 0x0200,
    kLinkStopAsked = 0x1000,
    kLinkGrowing = 0x2000,
    kLinkKeyed = 0x4000,
    kLinkSecondKeys = 0x8000,
};

extern const BtlTaskCls gEftLinkMgrClass;
extern const BtlTaskCls gEftLinkClass;

void EftLinkMgr_Update(BtlTask *task);
void EftLinkMgr_Init(BtlTask *task, u32 arg);
void EftLinkMgr_Term(BtlTask *task);
void EftLinkMgr_Reset(BtlTask *task, u32 mask);
void EftLink_Update(BtlTask *task);
void EftLink_Init(BtlTask *task, u32 arg);
void EftLink_Term(BtlTask *task);
void EftLink_Reset(BtlTask *task, u32 mask);
void EftLink_Draw(BtlTask *task);

EftLinkMgr *EftLink_GetMgr();
BtlTaskList *EftLink_GetList();

// Why a record is refused (0: accepted). Shared with the particle groups.
enum class EftLinkDefFault : s32 { None = 0, Missing, Short, Layer, TexEntry };
EftLinkDefFault EftLinkDef_Check(GAddr def, u32 bytes);
EftLinkDefFault EftLinkDef2_Check(GAddr def2, u32 bytes);
const char *EftLinkDef_FaultText(EftLinkDefFault f);

// Null when the argument is null, the manager is missing, 6 strips live, or a record is refused.
// Records in the game heap are bounded by their block; CreateSized takes the extents from the caller.
BtlTask *EftLink_Create(const EftLinkArg *arg);
BtlTask *EftLink_CreateSized(const EftLinkArg *arg, u32 defBytes, u32 def2Bytes);

int EftLink_IsAlive(BtlTask *h);
// Stop once: a second Stop does nothing.
int EftLink_Stop(BtlTask *h);
int EftLink_Kill(BtlTask *h);
int EftLink_SetPos(BtlTask *h, const Vec4 *pos);
int EftLink_SetPos2(BtlTask *h, const Vec4 *pos);
int EftLink_SetDir(BtlTask *h, const Vec4 *dir);  // nothing: a strip's direction is its two ends
int EftLink_Warp(BtlTask *h, const Vec4 *pos);    // nothing: living nodes keep their places
int EftLink_SetSize(BtlTask *h, f32 size);
// Frames; the start delay counts down by one a frame from frames / 30.
int EftLink_SetDelay(BtlTask *h, f32 frames);
int EftLink_SetStopDelay(BtlTask *h, f32 frames);
int EftLink_SetFade(BtlTask *h, f32 frames);
// 1 once the handle is a strip's task (also when it is no longer alive and nothing was written).
int EftLink_SetType(BtlTask *h, int type);

// ---- the family's steps, for tests ----
void EftLink_SetKey(EftLinkWork *w, int k);
void EftLink_InitKeys(EftLinkWork *w);
void EftLink_UpdateKeys(EftLinkWork *w);
void EftLink_Place(EftLinkWork *w);
void EftLink_StepNodes(EftLinkWork *w, f32 fade);
int EftLink_NodeCount(const EftLinkWork *w);

// ---- shared with the particle groups ----
// Blends a record of n floats: cur = lo + t x delta.
void EftKeys_Blend(f32 *cur, const f32 *lo, const f32 *delta, f32 t, int n);
// delta = hi - lo over n floats.
void EftKeys_Delta(f32 *delta, const f32 *lo, const f32 *hi, int n);
// The sheet table from the record's columns and rows; the frame count (0 without a sheet).
// Columns and rows are kept to 1..16 and their product to 16 frames.
int EftLink_BuildSheet(f32 (*uv)[4], int cols, int rows);
// Texture entries a, b of the set: the entry built and drawn (a, or a + b when they differ), or
// kEftLinkTexEntries when that lies outside the set (one "qor: effect:" line).
u8 EftLink_SelectTex(EftAeTex *tex, EftAeTex *clut, GAddr set, int a, int b);
// The entry's TEX0 word, made once a frame (the kept bit), nothing outside the set.
void EftLink_BuildTex(GAddr set, int texIdx, EftAeTex *tex, EftAeTex *clut);
// The plain or mirrored corner coordinates of a new node or particle.
void EftLink_StartUv(Vec4 *uv0, Vec4 *uv1, bool mirrored);
// The frame's coordinates: frame clamped into the table.
void EftLink_FrameUv(Vec4 *uv0, Vec4 *uv1, const f32 (*uv)[4], int frames, f32 texFrame, bool mirrored);
// One textured quad of four world corners (current matrix: the camera's) as one projected strip.
void EftLink_DrawQuad(const Vec4 corner[4], const Vec4 *uv0, const Vec4 *uv1, const Vec4 *color, int layer, u64 tex0,
                      int noDepth);
// The same as two clipped triangles.
void EftLink_DrawQuadClipped(const Vec4 corner[4], const Vec4 *uv0, const Vec4 *uv1, const Vec4 *color, int layer,
                             u64 tex0, int noDepth);
// A screen sprite: w, h, offX, offY in sixteenths of a pixel. `identity` is the manager's base.
void EftLink_DrawBillboard(const Vec4 *pos, f32 w, f32 h, const Vec4 *color, int offX, int offY, f32 u0, f32 v0, f32 u1,
                           f32 v1, f32 rot, int layer, int noDepth, u64 tex0, const Mtx44 *identity);
// A camera-facing world quad of half sizes w, h moved by `ofs` in its plane, at one depth.
void EftLink_DrawBillboardClipped(const Vec4 *pos, f32 w, f32 h, const Vec4 *color, const Vec4 *ofs, f32 u0, f32 v0,
                                  f32 u1, f32 v1, f32 rot, int layer, int noDepth, u64 tex0, f32 zScale);
