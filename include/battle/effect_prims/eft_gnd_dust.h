// Ground dust: the dust fighters raise from the ground. One manager (layer row 1) owns 127 pieces
// in two pools on free lists; each emitter is a task of one of six kinds that takes pieces into
// its own live list, moves and fades them every frame and draws them as camera-facing sprites or
// as quads laid along their direction. Kinds are started through the entry points below (and in
// eft_prims.h), not through handles callers keep; the slide and dash emitters of each fighter are
// remembered by object id. Random draws keep a fixed count and order (replays repeat them).
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/list.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftGndDustPoolA = 64;  // pool 0: debris, landing, impact
constexpr int kEftGndDustPoolB = 63;  // pool 1: slide, dash, burst (room for 64, one unused)
constexpr int kEftGndDustPools = 2;
constexpr int kEftGndDustTexEntries = 8;
constexpr int kEftGndDustObjects = 12;  // object ids with slide and dash slots
constexpr int kEftGndDustEmitters = 16;
constexpr int kEftGndDustEmittersTag = 32;
constexpr int kEftGndDustKinds = 6;
constexpr int kEftGndDustCommonEntry = 11;  // the texture set in the common effect pack

enum class EftGndDustKind : s32 { Puff = 0, Slide, Dash, Burst, Landing, Impact };

// Piece flags.
enum : s32 {
    kDustLive = 0x2,
    kDustFading = 0x4,
    kDustDead = 0x8,
    kDustFollowPos = 0x10,  // base = the emitter's position each frame
    kDustFollowDir = 0x20,  // dir and velocity from the emitter's direction each frame
    kDustQuad = 0x40,       // drawn as a quad along dir, not a sprite
};
// Emitter flags.
enum : s32 {
    kDustEmitting = 0x2,
    kDustStopAsked = 0x4,  // slide: detach following pieces every frame
    kDustDetachNow = 0x8,
};

struct alignas(16) EftGndDustPart {
    ListNode link;  // kept when the piece is cleared
    u32 pad[2];
    Vec4 pos;    // relative to base
    Vec4 base;   // the owner's position while the piece follows it, else 0
    Vec4 dir;    // unit direction of motion
    Vec4 color;  // 0..255
    Vec4 vel;
    Vec4 size;  // x width factor, y height factor
    Vec4 grow;
    Vec4 accel;
    u8 colA[4], colB[4];  // at birth, at the end of life
    s16 life, lifeMax, fadeLen, fade, scale;
    s16 pad2;
    f32 angle;  // radians
    f32 spin;   // degrees per frame
    f32 speed, drag, alpha, growDamp;
    s32 flags;
};

// An emitter's argument record, copied whole into the emitter.
struct alignas(16) EftGndDustArg {
    Vec4 pos, dir, accel;
    u8 colA[4], colB[4];
    s8 chr, pool, blend, tex;
    s16 size, life, fade, spin, rMin, rMax;
    f32 grow, bright, speed, speedRand, drag, gravity, scale;
};

struct alignas(16) EftGndDustEmit {
    EftGndDustArg arg;
    s32 tick;
    Vec4 move;  // the owner's unit movement of the previous frame
    Vec4 pos;   // the owner's position this frame
    Vec4 dir;   // opposite to the owner's facing
    s32 partFlags;
    s32 flags;
    u64 tex;     // TEX0 of the main texture this frame
    u64 texFar;  // TEX0 of texture 2 this frame
    GAddr free;  // List: the free list of the emitter's pool
    List parts;  // live pieces, oldest first
};

struct EftGndDustTex {
    EftAeTexSet8 set;
    u32 loaded;  // bit n: entry n placed this frame
};

struct alignas(16) EftGndDustWork {
    EftGndDustPart partsA[kEftGndDustPoolA];
    EftGndDustPart partsB[64];
    List free[kEftGndDustPools];
    GAddr pool[kEftGndDustPools];
    EftGndDustTex tex;
    GAddr texPtr;
    s32 count;  // live pieces of every emitter
    EftGndDustArg tmpl;
    GAddr slide[2], dash[2];
};

// The stage's ground-dust record (24 bytes, little-endian).
struct EftGndDustStage {
    s32 enabled;  // 0: keep the built-in template
    u8 colA[4], colB[4];
    f32 speed, speedRand;
    u16 size;
    u8 rMin, rMax;
};
static_assert(sizeof(EftGndDustStage) == 24);

// Why a stage record is refused (0: taken).
enum class EftGndDustStageFault : s32 { None = 0, Short, Speed, Radius, Size };
EftGndDustStageFault EftGndDustStage_Check(const u8 *bytes, u32 size);
const char *EftGndDustStage_FaultText(EftGndDustStageFault f);

extern const BtlTaskCls gEftGndDustMgrClass;
extern const BtlTaskCls gEftGndDustPuffClass;
extern const BtlTaskCls gEftGndDustSlideClass;
extern const BtlTaskCls gEftGndDustDashClass;
extern const BtlTaskCls gEftGndDustBurstClass;
extern const BtlTaskCls gEftGndDustLandClass;
extern const BtlTaskCls gEftGndDustImpactClass;

// ---- manager and pieces ----
void EftGndDustMgr_Init(BtlTask *task, u32 arg);
void EftGndDustMgr_Update(BtlTask *task);
void EftGndDustMgr_Term(BtlTask *task);
// The manager record and its emitter list while the manager exists, else null.
EftGndDustWork *EftGndDust_GetMgr();
BtlTaskList *EftGndDust_GetList();

void EftGndDust_InitTemplate();
EftGndDustArg *EftGndDust_GetTemplate();
// The stage's light colours, alpha + 8 (wrapping); untouched without a manager.
void EftGndDust_GetLightColors(u8 colA[4], u8 colB[4]);
// Null for a pool outside 0..1.
List *EftGndDust_GetFreeList(int pool);
EftGndDustPart *EftGndDust_AllocPart(List *live, List *free);
ListNode *EftGndDust_MoveNode(List *from, List *to, ListNode *node);
EftGndDustPart *EftGndDust_SpawnPiece(EftGndDustEmit *e, const EftGndDustArg *arg, s32 flags, f32 size, f32 rot);
EftGndDustPart *EftGndDust_SpawnPieceEx(EftGndDustEmit *e, const Vec4 *pos, const Vec4 *dir, const u8 colA[4],
                                        const u8 colB[4], f32 sizeX, f32 sizeY, f32 growX, f32 growY, f32 speed,
                                        f32 drag, f32 rot, f32 spin, s32 life, s32 fade, s32 baseSize, f32 growDamp,
                                        f32 gravity, s32 flags);
void EftGndDust_UpdateParts(EftGndDustEmit *e);
// Hands every live piece back to its pool (an emitter's term).
void EftGndDust_ReleaseParts(EftGndDustEmit *e);
// t x a + (1 - t) x b per channel, bytes unsigned.
void EftGndDust_LerpColor(Vec4 *out, const u8 a[4], const u8 b[4], f32 t);
// The TEX0 of entry n, placed once a frame; 0 for an entry outside the set.
u64 EftGndDust_GetTex(EftGndDustTex *set, int n);

// ---- drawing ----
// Calls draw(piece, position, colour, width, height) for each live piece with the camera's
// world-to-screen matrix current.
using EftGndDustDrawFn = void (*)(const EftGndDustEmit *e, const EftGndDustPart *p, const Vec4 *pos, const Vec4 *color,
                                  f32 w, f32 h);
void EftGndDust_DrawEmitter(const EftGndDustEmit *e, EftGndDustDrawFn draw);
void EftGndDust_DrawPiece(const Vec4 *pos, const Vec4 *color, const Vec4 *dir, int layer, u64 tex0, int along, f32 w,
                          f32 h, f32 rot);
void EftGndDust_MakeFacingMtx(Mtx44 *out, const Vec4 *dir, const Vec4 *pos);
void EftGndDust_DrawQuad(const Vec4 *pos, const Vec4 *color, const Mtx44 *m, u64 tex0, f32 scale, f32 z0, f32 z1,
                         f32 width, f32 u0, f32 v0, f32 u1, f32 v1, u8 layer);
int EftGndDust_IsOnScreen(const IVec4 *v);
constexpr int kEftGndQuadPktBytes = 144;

// ---- kinds (eft_gnd_dust_kinds.cpp) ----
// Kind 0..5 with a manager, else null.
BtlTask *EftGndDust_Create(const EftGndDustArg *arg, s32 kind);
void EftGndDust_SpawnLandingScaled(int objId, const Vec4 *pos, const Vec4 *dir, f32 bright, f32 scale);
// The emitter of the object's slide or dash slot, null when empty or the id is outside 0..11.
BtlTask *EftGndDust_SlideOf(int objId);
BtlTask *EftGndDust_DashOf(int objId);
void EftGndDust_SpawnBodyDust(EftGndDustEmit *e, EftGndDustArg *arg, f32 s);
void EftGndDust_SpawnChip(EftGndDustEmit *e, const Vec4 *pos, const Vec4 *dir, const u8 colA[4], const u8 colB[4],
                          s32 life, s32 fade);

void EftGndDustPuff_Init(BtlTask *t, u32 arg);
void EftGndDustPuff_Update(BtlTask *t);
void EftGndDustPuff_Term(BtlTask *t);
void EftGndDustPuff_Reset(BtlTask *t, u32 mask);
void EftGndDustPuff_Draw(BtlTask *t);
void EftGndDustSlide_Init(BtlTask *t, u32 arg);
void EftGndDustSlide_Update(BtlTask *t);
void EftGndDustSlide_Term(BtlTask *t);
void EftGndDustSlide_Reset(BtlTask *t, u32 mask);
void EftGndDustSlide_Draw(BtlTask *t);
void EftGndDustDash_Init(BtlTask *t, u32 arg);
void EftGndDustDash_Update(BtlTask *t);
void EftGndDustDash_Term(BtlTask *t);
void EftGndDustDash_Reset(BtlTask *t, u32 mask);
void EftGndDustDash_Draw(BtlTask *t);
void EftGndDustBurst_Init(BtlTask *t, u32 arg);
void EftGndDustBurst_Update(BtlTask *t);
void EftGndDustBurst_Term(BtlTask *t);
void EftGndDustBurst_Reset(BtlTask *t, u32 mask);
void EftGndDustBurst_Draw(BtlTask *t);
void EftGndDustLand_Init(BtlTask *t, u32 arg);
void EftGndDustLand_Update(BtlTask *t);
void EftGndDustLand_Term(BtlTask *t);
void EftGndDustLand_Reset(BtlTask *t, u32 mask);
void EftGndDustLand_Draw(BtlTask *t);
void EftGndDustImpact_Init(BtlTask *t, u32 arg);
void EftGndDustImpact_Update(BtlTask *t);
void EftGndDustImpact_Term(BtlTask *t);
void EftGndDustImpact_Reset(BtlTask *t, u32 mask);
void EftGndDustImpact_Draw(BtlTask *t);

// ---- what the family reads of the battle; tests replace it (null restores the real one) ----
struct EftGndDustNeighbours {
    int (*timeStopped)();          // BtlScene_IsTimeStopped
    void (*charPos)(int, Vec4 *);  // BtlCharApi_GetPos
    void (*charDir)(int, Vec4 *);  // BtlCharApi_GetDir
    f32 (*charScale)(int);         // BtlScene_GetCharScale
    GAddr (*commonEntry)(int);     // BtlScene_GetCommonEntry
};
void EftGndDust_SetNeighboursForTest(const EftGndDustNeighbours *n);
const EftGndDustNeighbours *EftGndDust_Neighbours();
// Tests of the impact's callers count calls instead of starting dust (null restores).
void EftGndDust_SetImpactHookForTest(void (*hook)(int objId, const EftVec *pos, f32 bright));
