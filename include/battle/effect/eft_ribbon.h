// Ribbons: camera-facing textured bands laid along a chain of nodes: a straight strip between two
// points (kind 0), a trail following a moving point (kind 1), or a trail with glowing joints at
// sharp bends (kind 2). Keyed width and colour, pulses, fades and a scrolling second layer.
// A manager owns 500 nodes shared by up to 40 ribbons.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "vu0/types.h"

constexpr int kEftRibbonNodes = 500;
constexpr int kEftRibbonTasks = 40;
constexpr int kEftRibbonWork = 480;

// Parameters from the effect set; times in seconds.
struct EftRibbonPrm {
    s32 flags;  // bit 0 keyed width and colour, 1 random v flip, 2 second layer, 3 width pulse, 4 colour pulse
    u8 blend;   // layer 0..3
    u8 kind;    // 0 strip, 1 follow trail, 2 jointed trail
    u8 pad[2];
    f32 fadeIn, fadeOut, animTime;
    f32 keySplit;  // fraction of animTime where keys 0->1 give way to 1->2
    f32 width[3];
    f32 widthLo[3], widthHi[3];
    f32 widthTime[3];
    f32 alpha[3];   // second-layer half-width keys
    f32 scroll[3];  // second-layer u per frame
};

struct alignas(16) EftRbnAnim {
    Vec4 color[3];
    f32 pulse[3][3][2];  // channel r, g, b; key; low, high
    f32 pulseTime[3];
};

struct alignas(16) EftRibbonArg {
    Vec4 pos;
    Vec4 dir;
    s32 type;     // stop and hide class
    s32 chr;      // owning object
    s32 texBase;  // first texture entry
    f32 life;     // seconds, <= 0 no limit
    f32 size;     // width multiplier
    GAddr tex;    // EftAeTexSet16
    GAddr prm;    // EftRibbonPrm
    GAddr anim;   // EftRbnAnim
};

struct alignas(16) EftRibbonCur {
    Vec4 color;
    f32 pulse[3], pulseAmp[3];
    f32 pulseTime;
    f32 width, widthBase, widthAmp, widthTime;
    f32 alpha, scroll;
};

struct alignas(16) EftRibbonNode {
    s32 flags;  // bit 0 used
    u8 tex;     // texture slot of the segment starting here
    u8 pad[11];
    Vec4 pos;
    Vec4 color;
    Vec4 color2;
    GAddr next, prev;
};
static_assert(sizeof(EftRibbonNode) == 80);

// Ribbon flags.
enum : s32 {
    kRbnAlive = 1 << 0,
    kRbnEnding = 1 << 1,
    kRbnDead = 1 << 2,
    kRbnEndless = 1 << 4,
    kRbnLayer2 = 1 << 5,
    kRbnFlipped = 1 << 6,
    kRbnFadedIn = 1 << 7,
    kRbnFadedOut = 1 << 8,
    kRbnWidthDown = 1 << 9,
    kRbnPulseDown = 1 << 10,
};

struct alignas(16) EftRibbon {
    GAddr head, tail;  // EftRibbonNode chain
    EftRibbonArg arg;
    EftRibbonCur cur;
    Vec4 end;  // strip end or followed point
    Vec4 color, color2;
    s32 flags;
    s32 kind;
    s32 texBaseCopy;
    s32 maxNodes, wantNodes, numNodes;
    f32 life, delay, fadeDelay, fadeTime;
    f32 animFrame, animTime, animSplit;
    f32 width, widthFrame, pulseFrame;
    f32 fadeInFrame, fadeOutFrame, fadeInTime, fadeOutTime;
    f32 alpha, scroll, scrollPos;
    s32 numTex;
    GAddr frame[4][2];  // EftAeTex of image and palette per slot
    u64 tex0[6];
};
static_assert(sizeof(EftRibbon) <= kEftRibbonWork);

struct EftRibbonMgr {
    GAddr nodes;  // kEftRibbonNodes EftRibbonNode
    s32 cursor;
    s32 slot;  // battle pool slot of the records
};

extern const BtlTaskCls gEftRibbonMgrClass;
extern const BtlTaskCls gEftRibbonClass;

void EftRibbonMgr_Update(BtlTask *task);
void EftRibbonMgr_Init(BtlTask *task, u32 arg);
void EftRibbonMgr_Term(BtlTask *task);
void EftRibbonMgr_Reset(BtlTask *task, u32 mask);
void EftRibbon_Update(BtlTask *task);
void EftRibbon_Init(BtlTask *task, u32 arg);
void EftRibbon_Term(BtlTask *task);
void EftRibbon_PostUpdate(BtlTask *task);
void EftRibbon_Reset(BtlTask *task, u32 mask);
void EftRibbon_Draw(BtlTask *task);

EftRibbonMgr *EftRibbon_GetMgr();
// The task, or null when all 40 are in use, no manager runs or the texture entries leave the set.
BtlTask *EftRibbon_Create(const EftRibbonArg *arg);

// Control operations: 1 on success, 0 for a task that is no live ribbon.
int EftRibbon_Stop(BtlTask *task);
int EftRibbon_Kill(BtlTask *task);
int EftRibbon_StopAndKill(BtlTask *task);
int EftRibbon_IsAlive(BtlTask *task);
int EftRibbon_SetPos(BtlTask *task, const Vec4 *pos);
// place != 0 lays a strip out at once.
int EftRibbon_SetEnd(BtlTask *task, const Vec4 *pos, int place);
int EftRibbon_SetSize(BtlTask *task, f32 size);
// Below 3 nodes: 0, nothing changes.
int EftRibbon_SetMaxNodes(BtlTask *task, int count);
int EftRibbon_SetDelay(BtlTask *task, f32 frames);
int EftRibbon_SetFadeDelay(BtlTask *task, f32 frames);
int EftRibbon_SetFadeTime(BtlTask *task, f32 frames);
// Slot 0..3 takes entries image and palette (0..15) of the set; others are refused.
int EftRibbon_SetTexFrame(BtlTask *task, int slot, EftAeTexSet16 *entries, int image, int palette);
int EftRibbon_SetTexBaseCopy(BtlTask *task, int value);
int EftRibbon_SetType(BtlTask *task, int type);

// Pieces the tests reach.
void EftRibbon_LoadKey(EftRibbon *r, int key);
void EftRibbon_PlaceStrip(EftRibbon *r);
