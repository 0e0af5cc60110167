// Aura lightning: bursts of up to three jagged bolts between pairs of a fighter's body nodes, each a
// textured strip of up to ten segments that shows whole, then retracts from its root while it
// fades, with a small flash sprite at its start. The manager (layer row 3) keeps one ring of
// segments for every fighter and one task per fighter; the aura switches a fighter's lightning on
// and off. Random draws (Port_Rand) are part of the behaviour: see the functions' notes.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;

constexpr int kEftBoltSegsPerChar = 100;
constexpr int kEftBoltBolts = 10;
constexpr int kEftBoltFlashes = 20;
constexpr int kEftBoltPairs = 8;
constexpr int kEftBoltMaxSegs = 10;  // segments of one bolt
constexpr int kEftBoltPairEntry = 4;
constexpr int kEftBoltTexEntry = 5;
constexpr int kEftBoltFlashTexEntry = 6;

// One node pair of the common effect pack's pair table (20 bytes, little-endian).
struct EftBoltPair {
    s32 nodeA, nodeB;
    f32 length;  // reach, x the fighter's scale
    f32 follow;  // where the bolt sits between nodeA (0) and nodeB
    f32 followRange;
};
static_assert(sizeof(EftBoltPair) == 20);

enum EftBoltSegFlag : s32 {
    kBoltSegTaken = 0x1,
    kBoltSegVisible = 0x2,
    kBoltSegAppearing = 0x4,
    kBoltSegFull = 0x8,
    kBoltSegVanishing = 0x10,
    kBoltSegInner = 0x20
};
struct alignas(16) EftBoltSeg {
    s32 flags;
    f32 widthA, widthB, alphaMax;
    Vec4 pos;  // offset from the bolt's base
    f32 r, g, b, alpha;
    s32 next;  // ring index of the next segment of the chain, -1 at the end
    s32 pad[3];
};

enum EftBoltFlag : s32 { kBoltAlive = 0x1, kBoltRetracting = 0x2, kBoltEnded = 0x4 };
struct alignas(16) EftBolt {
    s32 head;  // first segment, -1 for none
    s32 shown, count, flags, kind, nodeA, nodeB;
    f32 life, follow;
    Vec4 pos, start, end, dir, normal;
};

struct alignas(16) EftBoltFlash {
    s32 flags;  // kBoltAlive
    s32 nodeA, nodeB, frame, kind;
    f32 life, size, sizeRate, alphaRate, follow, rot;
    Vec4 pos, vel;
    f32 r, g, b, a;
    Vec4 uv;
};

enum EftBoltWorkFlag : s32 { kBoltWorkInit = 0x1, kBoltWorkDisabled = 0x2, kBoltWorkEnd = 0x4, kBoltWorkReread = 0x8 };
struct alignas(16) EftBoltWork {
    s32 flags;
    s32 objId;
    EftBolt bolt[kEftBoltBolts];
    EftBoltFlash flash[kEftBoltFlashes];
    s32 paramFlags;
    s32 side;
    s32 boltCount;
    s32 orderPos;
    s32 order[4];
    f32 angle[2];
    u64 tex0;
    f32 scale;
};

struct EftBoltTex {
    s32 ready;  // placed this frame
    s32 flags;  // bit 0: frame holds the palette address
    u64 tex0;
    u64 frame;
    GAddr pack;
    EftAeTexSet32 set;
};

struct EftBoltPool {
    s32 slot;
    s32 count;   // scene fighters
    s32 max;     // count x 100 segments
    GAddr pool;  // EftBoltSeg[max]
    s32 cursor;  // next ring slot to examine
    EftBoltTex tex[2];
    GAddr tasks;  // GAddr[count]: each fighter's task, 0 for none
    GAddr pack4;  // the pair table; 0 when the entry was refused
};

extern const BtlTaskCls gEftBoltMgrClass;
extern const BtlTaskCls gEftBoltTaskClass;

void EftBoltMgr_Update(BtlTask *task);
void EftBoltMgr_Init(BtlTask *task, u32 arg);
void EftBoltMgr_Term(BtlTask *task);
void EftBoltTask_Update(BtlTask *task);
void EftBoltTask_Init(BtlTask *task, u32 arg);
void EftBoltTask_Term(BtlTask *task);
void EftBoltTask_Reset(BtlTask *task, u32 mask);
void EftBoltTask_Draw(BtlTask *task);

EftBoltPool *EftBolt_GetPool();
// The fighter's task while it has one (alive or winding down), else null.
BtlTask *EftBolt_GetTask(int objId);
EftBoltSeg *EftBolt_Seg(int index);

// 1 when the fighter has a task (a winding-down one is left as it is) or one was made; 0 without
// a manager, for a fighter outside the scene or with the list full.
int EftBolt_Enable(int objId);
// No new bolts; the task ends once its bolts and flashes are gone. 1 without a task, 0 when the
// task was never set up.
int EftBolt_Disable(int objId);

// Pair table check (entry 4): the bytes the entry holds.
enum class EftBoltPairFault : s32 { None = 0, Missing, Short, Misaligned };
EftBoltPairFault EftBoltPair_Check(GAddr table, s32 bytes);
const char *EftBoltPair_FaultText(EftBoltPairFault f);

// The family's steps, for tests.
int EftBolt_AllocSegs(EftBolt *bolt, int n);
void EftBolt_FreeSegs(EftBolt *bolt);
void EftBolt_Spawn(EftBoltWork *w, int objId);
int EftBolt_Start(EftBoltWork *w, EftBolt *bolt, int objId, int kind, int nodeA, int nodeB, const Vec4 *u,
                  const Vec4 *v, f32 len, f32 follow);
void EftBolt_Shape(EftBolt *bolt, const Vec4 *p, const Vec4 *q, f32 scale);
int EftBolt_Step(EftBolt *bolt, f32 scale);
void EftBolt_UpdateAll(EftBoltWork *w, int objId);
int EftBolt_AddFlash(EftBoltWork *w, int kind, int nodeA, int nodeB, const Vec4 *vel, f32 size, f32 follow);
void EftBolt_UpdateFlashes(EftBoltWork *w, int objId);
void EftBolt_Draw(EftBoltWork *w, EftBolt *bolt, f32 alpha);
void EftBolt_DrawFlashes(EftBoltWork *w, f32 alpha);

// ---- what the family reads of the battle; tests replace it (null restores the real one) ----
struct EftBoltNeighbours {
    int (*charCount)();                 // BtlScene_GetCharCount
    GAddr (*commonEntry)(int);          // BtlScene_GetCommonEntry
    s32 (*commonEntrySize)(int);        // its bytes
    int (*paramFlags)(int);             // BtlCharApi_ObjGetParamFlags0
    f32 (*height)(int);                 // BtlCharApi_GetHeight
    int (*modelNew)(int);               // BtlCharApi_IsModelNew
    void (*nodePos)(int, int, Vec4 *);  // BtlCharApi_GetNodePos
    int (*timeStopped)();               // BtlScene_IsTimeStopped
    int (*auraVisible)(int);            // EftAura_IsVisible
    int (*auraRising)(int);             // EftAura_IsBurstRising
    int (*glowActive)(int);             // EftGlow_IsActive
    int (*hidden)(int);                 // BtlCharApi_IsHidden
    int (*inView)(int);                 // BtlScene_IsCharInView
    int (*bit21)(int);                  // BtlCharApi_ObjTestFlagBit21
};
void EftBolt_SetNeighboursForTest(const EftBoltNeighbours *n);
const EftBoltNeighbours *EftBolt_Neighbours();
