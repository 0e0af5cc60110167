// Orb tails: the comet-like trail behind a ball of energy: a chain of nodes hanging behind the
// ball with a rest length and lag, and short-lived textured streaks emitted at the head that
// slide down the chain, growing, changing speed and fading by keyed curves. One manager owns 128
// nodes and 200 streaks shared by at most two tails.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_prims.h"
#include "vu0/types.h"

constexpr int kEftOrbNodes = 128;
constexpr int kEftOrbStreaks = 200;
constexpr int kEftOrbTasks = 2;
constexpr int kEftOrbWork = 480;
// Orb kinds with a colour of their own (0..6) and the ones sharing colours 1 and 2 (7..10).
constexpr int kEftOrbKinds = 11;

struct EftOrbTailParam {
    f32 speedBase[3], speedRange[3];
    f32 sizeBase[3], sizeRange[3];
    f32 turn;
    f32 lifeBase, lifeRange;
    f32 headOffset;
    f32 fadeInBase, fadeInRange;
    f32 fadeOutBase, fadeOutRange;
    f32 tailFade;
    f32 nodeLen;
    f32 stiffness;
    f32 burstSize[3], burstRate[3];
    u8 nodesBase, nodesRange;
    u8 streakPeriod, streakCount;
    u8 texCols, texRows;
    u8 otZ;
    u8 pad;
};

struct alignas(16) EftOrbTailColor {
    Vec4 color[7];
    f32 alphaA, alphaC, alphaTurn;
};

struct alignas(16) EftOrbTailNode {
    Mtx44 mtx;
    Vec4 pos;
    f32 len, pitch, yaw;
    s32 used;
    GAddr next, prev;
    s32 pad[2];
};

struct alignas(16) EftOrbTailStreak {
    Vec4 color, pos, local, dir;
    f32 speed, speedStepA, speedStepB;
    f32 roll;
    f32 size, sizeStepA, sizeStepB;
    f32 alpha, alphaStepA, alphaStepB;
    f32 age, life, dist;
    f32 fadeIn, fadeOut, fadeInLen, fadeOutLen;
    f32 frame;
    s32 flags;  // bit 0 used, 1 fading out, 3 dead, 4 visible
    GAddr next, prev;
    GAddr node;
};

struct EftOrbTailArg {
    GAddr param, color;
    u8 kind, objId;
    u8 pad[2];
};

enum : s32 {
    kOrbAlive = 1 << 0,
    kOrbEnding = 1 << 1,
    kOrbKilled = 1 << 2,
    kOrbDead = 1 << 3,
    kOrbStreaming = 1 << 5,
    kOrbMoving = 1 << 6,
    kOrbBurst = 1 << 7,
    kOrbFrames = 1 << 8,
    kOrbPlaced = 1 << 9,
};

struct alignas(16) EftOrbTail {
    GAddr tex, image, palette;
    EftOrbTailArg arg;
    Vec4 pos, prevPos, dir;
    f32 growLen, grown, growStep, grow;
    f32 scale;
    f32 chainLen;
    f32 frame, texFrames;
    f32 uv[16][4];
    u8 nodeCount, nodeMax, texIdx, pad0;
    s32 flags;
    GAddr nodeHead, nodeTail, streakHead, streakTail;
    GAddr burst[3];  // the burst particle effects, 0 none
};
static_assert(sizeof(EftOrbTail) <= kEftOrbWork);

struct alignas(16) EftOrbTailMgr {
    GAddr param, color;  // common entries 603 and 602
    GAddr list;
    s32 slot;
    EftAeTexSet16 tex;  // common entry 601
    EftAeTexSet16 burstTex[3];  // common entries 604, 606, 606
    GAddr burstDef[3];   // particle definitions: common entries 605, 607, 608
    GAddr burstDef2[7];  // particle colours: common entries 609..615, by colour index
    EftOrbTailNode node[kEftOrbNodes];
    EftOrbTailStreak streak[kEftOrbStreaks];
    u32 nodeNext, streakNext;
};

extern const BtlTaskCls gEftOrbTailMgrClass;
extern const BtlTaskCls gEftOrbTailClass;

void EftOrbTailMgr_Update(BtlTask *task);
void EftOrbTailMgr_Init(BtlTask *task, u32 arg);
void EftOrbTailMgr_Term(BtlTask *task);
void EftOrbTailMgr_Reset(BtlTask *task, u32 mask);
void EftOrbTail_Update(BtlTask *task);
void EftOrbTail_Init(BtlTask *task, u32 arg);
void EftOrbTail_Term(BtlTask *task);
void EftOrbTail_PostUpdate(BtlTask *task);
void EftOrbTail_Reset(BtlTask *task, u32 mask);
void EftOrbTail_Draw(BtlTask *task);

EftOrbTailMgr *EftOrbTail_GetMgr();
// Null without manager, tuning records or a free slot, and for kinds outside 0..10.
BtlTask *EftOrbTail_Create(int objId, int kind);
int EftOrbTail_Burst(BtlTask *task);
int EftOrbTail_End(BtlTask *task);
int EftOrbTail_Kill(BtlTask *task);
void EftOrbTail_SetPos(BtlTask *task, const Vec4 *pos);
int EftOrbTail_IsActive(BtlTask *task);
// Colour and palette index of an orb kind.
int EftOrbTail_ColorIndex(int kind);

// The particle family's services the bursts use (the real EftPtcl_ calls by default).
struct EftOrbTailPtcl {
    BtlTask *(*create)(const EftPtclArg *arg);
    int (*isAlive)(BtlTask *task);
    int (*setPos)(BtlTask *task, const Vec4 *pos);
    int (*setDir)(BtlTask *task, const Vec4 *dir);
    int (*setTexture)(BtlTask *task, GAddr set, int image, int palette);
    int (*stop)(BtlTask *task);
};
// Tests: replace them (null: the real ones).
void EftOrbTail_SetPtclForTest(const EftOrbTailPtcl *ptcl);
