// Arc chains: up to 10 effects that keep spawning jagged strands of 3 or more nodes around their
// origin, reveal them node by node, fade and shrink them away, and draw them as textured ribbons
// whose edges face the camera. Every strand takes its nodes from one pool of 500 held by the
// manager. A keyed definition blends its three keys over its key time; the others use key 2.
// Create answers null without a manager or a free task, or for a refused record; the others answer
// 0 (or do nothing) for a null, dead or foreign handle. Random draws (Port_Rand) keep a fixed count
// and order: replays and online play repeat them.
#pragma once
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;
struct BtlTaskList;

constexpr int kEftChainEffects = 10;
constexpr int kEftChainStrands = 16;  // strand slots of one effect
constexpr int kEftChainNodes = 500;   // the shared node pool
constexpr int kEftChainSlots = 4;     // wave slots: each turns its own way
constexpr int kEftChainTexEntries = 16;
constexpr int kEftChainLayers = 4;
constexpr int kEftChainMinNodes = 3;  // a strand needs at least this many nodes to start
constexpr int kEftChainMaxNodes = 7;  // the most the effect-set player may ask of one strand
constexpr int kEftChainKeys = 3;

// The 39 keyed values of a definition, in data order.
enum EftArcValue : int {
    kArcSpawnWait,  // seconds between spawn waves
    kArcWaveXBase,  // half turns: a slot's X angle step per strand (fan: the strand's X angle)
    kArcWaveXRange,
    kArcWaveYBase,
    kArcWaveYRange,
    kArcFanZBase,  // half turns: fan Z angle advance per strand
    kArcFanZRange,
    kArcNodeCount,
    kArcGrowRate,    // nodes revealed per frame
    kArcShrinkRate,  // nodes hidden per frame at the end; 0 or less: none
    kArcLifeBase,    // seconds
    kArcLifeRange,
    kArcNoEffect,
    kArcWidthBase,
    kArcWidthRange,
    kArcPulseBase,  // width factor at pulse phase 0
    kArcPulseEnd,   // width factor at the pulse's full phase (the key holds the change)
    kArcPulseTime,  // seconds of a pulse half-cycle
    kArcShowAt,     // fraction of a strand's life at which it shows
    kArcEndWidth,
    kArcEndAlpha,
    kArcRadBase,
    kArcRadRange,
    kArcRad2Base,
    kArcRad2Range,
    kArcJitter,
    kArcNotRead,
    kArcTurnBase,
    kArcTurnRange,
    kArcStepXBase,  // half turns when a key is taken whole, as they stand when keys are blended
    kArcStepXRange,
    kArcStepYBase,
    kArcStepYRange,
    kArcCrawlXBase,
    kArcCrawlXRange,
    kArcCrawlYBase,
    kArcCrawlYRange,
    kArcFadeIn,  // seconds
    kArcFadeOut,
    kArcValueCount
};

// The arc definition of the effect packs (496 bytes, little-endian, read in place).
struct EftArcParam {
    u32 flags;
    u8 kind;
    u8 offsetMode;  // 0: every strand blends its colour; 1: a random half does; else none
    u8 layer;       // ordering-table slot; 2 and 3 draw in context 2
    u8 unused7;
    u8 countBase;   // strands per spawn wave
    u8 countRange;  // 2 or more: up to countRange - 1 more
    u8 unused10[2];
    f32 keyTime;  // seconds from key 0 to key 2
    f32 keyMid;   // fraction of keyTime at key 1
    f32 value[kArcValueCount][kEftChainKeys];
    u8 unused488[8];
};
static_assert(sizeof(EftArcParam) == 496);

enum : u32 {
    kArcDefKeyed = 0x1,
    kArcDefClipped = 0x2,  // two clipped triangles a segment, else one projected strip
    kArcDefWidthPulse = 0x4,
    kArcDefColorPulse = 0x8,
    kArcDefOriented = 0x10,  // strands turned by the effect's direction
};
enum : u8 { kArcKindCrawl = 1, kArcKindFan = 2 };  // any other kind drifts
enum : u8 { kArcBlendAll = 0, kArcBlendHalf = 1 };

// The colour keys (288 bytes): colours r, g, b, a on the 0..255 scale, per key.
struct EftArcKeys {
    f32 colBase[kEftChainKeys][4];  // start colour
    f32 colRange[kEftChainKeys][4];
    f32 col2Base[kEftChainKeys][4];  // end colour
    f32 col2Range[kEftChainKeys][4];
    f32 mulR[kEftChainKeys][2];  // red multiplier at phase 0 and at the phase's end
    f32 mulG[kEftChainKeys][2];
    f32 mulB[kEftChainKeys][2];
    f32 mulTime[kEftChainKeys];  // seconds of a multiplier half-cycle
    u8 unused276[12];
};
static_assert(sizeof(EftArcKeys) == 288);

// The start-up record (copied into the effect).
struct alignas(16) EftChainArg {
    Vec4 pos, dir;
    s32 objId;
    s32 texIdx;  // entry of the texture set for image and palette
    f32 life;    // seconds; 0 or less: untimed
    f32 scale;   // radius factor
    GAddr texSet, param, keys;  // EftAeTexSet16, EftArcParam, EftArcKeys
    s32 pad;
};

// The current key: colours and multipliers, then every value with its conversion applied.
struct EftArcKey {
    Vec4 colBase, colRange, col2Base, col2Range;
    f32 mulBase[3], mulRange[3], mulTime;
    f32 v[kArcValueCount];
};

// One pool node (0 flags: free).
struct alignas(16) EftArcNode {
    Vec4 pos;    // from the origin
    Vec4 jit;    // jitter offset
    Vec4 world;  // origin + pos + jit
    Vec4 color;
    s32 flags;
    f32 widthA, widthB;  // side widths toward and away from the side vector
    f32 radius;
    f32 amp;  // jitter amplitude
    GAddr next;
    u32 pad[2];
};
enum : s32 { kArcNodeInUse = 0x1, kArcNodeShown = 0x2 };

// A strand slot of an effect (0 flags: free).
struct alignas(16) EftArcChain {
    Vec4 drift;  // per-frame drift of the nodes (drifting kind)
    Vec4 color, colA, colB;
    GAddr head;
    s32 count;
    s32 flags;
    f32 shown;  // nodes revealed
    f32 time, life, shrinkAt, endAt, fadeAt;
    f32 rotX, rotY, rotZ;
    f32 stepX, stepY, crawlX, crawlY;
    f32 width, alpha;
    f32 radStep;
    f32 fadeInT, fadeOutT, fadeIn, fadeOut;
    f32 pulseT, mulT;
};
enum : s32 {
    kArcLive = 0x1,
    kArcGrown = 0x2,
    kArcShrunk = 0x4,  // or no shrinking
    kArcEnded = 0x8,   // freed at the next update
    kArcFadedIn = 0x10,
    kArcFadedOut = 0x20,
    kArcShown = 0x80,
    kArcBlend = 0x100,
    kArcMulFalling = 0x200,
    kArcPulseFalling = 0x400,
    kArcVisible = 0x800,
};

// One effect's work record.
struct alignas(16) EftChainWork {
    EftChainArg arg;
    EftArcKey cur;
    EftArcChain chain[kEftChainStrands];
    Mtx44 mtx;  // the direction's turn
    s32 flags;
    u8 stopKind;
    u8 unused[3];
    s32 live;  // strands started and not freed
    s32 slot;  // wave slot 0..3
    s32 nodeCount;
    f32 time, life, spawnWait, delay, endWait;
    f32 keyT, keyEnd, keyMid;
    f32 pitch, yaw;
    f32 rotX[kEftChainSlots], rotY[kEftChainSlots], rotZ;
    EftAeTex texA, texB;  // image and palette entries
    u64 tex0;             // this frame's
};
enum : s32 {
    kChainAlive = 0x1,
    kChainStopping = 0x2,
    kChainEnd = 0x4,
    kChainUntimed = 0x8,
    kChainViewOnly = 0x10,  // drawn only while the owner is in view, always in front
    kChainOriented = 0x20,
};

struct alignas(16) EftChainMgr {
    EftArcNode pool[kEftChainNodes];
    s32 next;  // where the next node search starts
    s32 slot;  // battle-pool slot of the record
    GAddr list;
};

extern const BtlTaskCls gEftChainMgrClass;
extern const BtlTaskCls gEftChainClass;

void EftChainMgr_Update(BtlTask *task);
void EftChainMgr_Init(BtlTask *task, u32 arg);
void EftChainMgr_Term(BtlTask *task);
void EftChainMgr_Reset(BtlTask *task, u32 mask);
void EftChain_Update(BtlTask *task);
void EftChain_Init(BtlTask *task, u32 arg);
void EftChain_Term(BtlTask *task);
void EftChain_PostUpdate(BtlTask *task);
void EftChain_Reset(BtlTask *task, u32 mask);
void EftChain_Draw(BtlTask *task);

// The manager record while the manager exists, else null.
EftChainMgr *EftChain_GetMgr();
BtlTaskList *EftChain_GetList();

// Why a start-up record is refused (0: accepted).
enum class EftArcFault : s32 { None = 0, Missing, Short, Layer, TexEntry };
EftArcFault EftArcParam_Check(GAddr param, u32 bytes);
EftArcFault EftArcKeys_Check(GAddr keys, u32 bytes);
const char *EftArcFault_Text(EftArcFault f);

// Null when the argument is null, the manager is missing, 10 effects live, or the record is
// refused (one "qor: effect:" line). The records' extent is their game-heap block (records outside
// the heap are taken whole); CreateSized takes it from the caller.
BtlTask *EftChain_Create(const EftChainArg *arg);
BtlTask *EftChain_CreateSized(const EftChainArg *arg, u32 paramBytes, u32 keysBytes);

// Control operations: 1, or 0 for a null, dead or foreign handle.
int EftChain_IsAlive(BtlTask *h);
int EftChain_Stop(BtlTask *h);
int EftChain_Kill(BtlTask *h);
// The nodes follow on their next update.
int EftChain_SetPos(BtlTask *h, const Vec4 *pos);
int EftChain_SetDir(BtlTask *h, const Vec4 *dir);
// The nodes of every live strand move there at once.
int EftChain_Warp(BtlTask *h, const Vec4 *pos);
int EftChain_SetSize(BtlTask *h, f32 size);
int EftChain_SetType(BtlTask *h, int type);
int EftChain_SetViewOnly(BtlTask *h, int on);
// Nodes of the strands started from now on, limited to 3..7.
int EftChain_SetParam3(BtlTask *h, f32 v);
int EftChain_SetParam5(BtlTask *h, f32 v);  // start delay, frames
int EftChain_SetParam6(BtlTask *h, f32 v);  // frames that spawning goes on after a stop

// The family's steps, for tests.
void EftChain_SetKey(EftArcKey *out, const EftChainWork *w, int k);
void EftChain_BlendKeys(EftChainWork *w);
void EftChain_Spawn(EftChainWork *w);
// 1 when the strand started; 0 (nodes handed back) with fewer than 3 free nodes.
int EftChain_StartStrand(EftChainWork *w, EftArcChain *ch);
int EftChain_AllocNodes(EftArcChain *ch, int want);
void EftChain_FreeNodes(EftArcChain *ch);
void EftChain_UpdateStrands(EftChainWork *w);
