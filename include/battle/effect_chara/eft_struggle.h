// The beam struggle: when two opposing beams meet head-on the effect hit pass starts it; a meeting
// point sits between the two firing points, slid by the battle's clash bias, a clash spark burns
// there and both beams' heads are held at it, set back by their power and width. The clash code
// ends it with a winner (or none); it also ends on its own once a fighter leaves its clash action
// (from the sixth step on). One at a time: layer row 8 (`gEftStruggleMgrClass`), list capacity 1.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/effect_chara/eft_clash_spark.h"
#include "battle/effect_sets/eft_emit.h"

struct EftStruggleSide {
    s32 objId;
    f32 power;
};

struct EftStruggleMgr {
    GAddr list;
    EftStruggleSide side[2];
    f32 camDist;   // base distance of the orbit camera term
    f32 midDist;   // base distance of the middle camera term
    f32 maxPower;  // the larger side power
    s32 slot;
};

struct alignas(16) EftStruggleArg {
    Vec4 pos;  // the contact point
    f32 ratio;
    u32 reserved[3];
    EftHitRec rec[2];  // the clashing records, the smaller object id first
};

struct alignas(16) EftStruggle {
    Vec4 pos;  // the meeting point
    f32 bias;  // the current share 0..1
    s32 frames;
    s32 flags;  // bit 0: ended
    u32 pad;
    EftStruggleArg arg;
    GAddr spark;  // the clash spark's task, 0 when none
};

extern const BtlTaskCls gEftStruggleMgrClass;
extern const BtlTaskCls gEftStruggleClass;

// Starts the struggle at pos between the two records: the share of the way the first beam's head
// has come between the fighters (0.5 when their start points meet), 0 when nothing was started
// (no manager, a record without a shot parameter, or one already running).
f32 EftStruggle_StartRatio(const Vec4 *pos, const EftHitRec *a, const EftHitRec *b);
int EftStruggle_IsActive();
void EftStruggle_End(int winnerObjId);
// The orbit camera's extra distance for objId (mode 0 only) and the middle camera's.
f32 EftStruggle_CamDist(int objId, int mode);
f32 EftStruggle_GetMidDist();
void EftStruggle_SetPower(int side, f32 power);
f32 EftStruggle_GetPower(int side);
void EftStruggle_SetBias(f32 b);
f32 EftStruggle_GetBias();
void EftStruggle_SetPos(const Vec4 *p);
void EftStruggle_GetPos(Vec4 *out);
// The radius of a record's first shape: spheres and capsules, else 0.
f32 EftStruggle_GetRecRadius(const EftHitRec *rec);
EftStruggleMgr *EftStruggle_GetMgr();

void EftStruggleMgr_Update(BtlTask *task);
void EftStruggleMgr_Init(BtlTask *task, u32 arg);
void EftStruggleMgr_Term(BtlTask *task);
void EftStruggle_Update(BtlTask *task);
void EftStruggle_Init(BtlTask *task, u32 arg);
void EftStruggle_Term(BtlTask *task);
void EftStruggle_Reset(BtlTask *task, u32 mask);
void EftStruggle_Draw(BtlTask *task);

// What the struggle reads of the fighters, the shots and the scene; tests install their own (null:
// the real ones).
struct EftStruggleNeighbours {
    f32 (*clashBias)();                           // BtlCharApi_GetClashBias
    int (*inClash)(int objId);                    // BtlCharApi_IsInClashA
    GAddr (*shotParam)(const EftHitRec *rec);     // the record's slot's EftShotParam, 0 for none
    void (*expire)(int objId);                    // EftTechEvt_RequestExpire
    void (*sceneReset)(int mode);                 // BtlScene_Reset
    int (*resetMode)(int objId);                  // the scene reset that ends objId's effects
    f32 (*charScale)(int objId);                  // BtlScene_GetCharScale
    int (*paused)();                              // the battle work's pause bit
};
void EftStruggle_SetNeighboursForTest(const EftStruggleNeighbours *n);

// ---- clash sparks (layer row 17): set 616 of the common pack at a fixed point ----
struct EftClashSparkMgr {
    EftEmitSet set;
    s32 slot;
};
struct alignas(16) EftClashSpark {
    Vec4 dir;
    Vec4 pos;
    GAddr set;
    u32 pad[3];
    EftEmitState state;
    EftEmitNodes nodes;
    u32 flags;
    u8 mask, kind, objId, unused;
    f32 scale;
    f32 timer;
    f32 life;
};
enum EftClashSparkFlag : u32 {
    kEftSparkAlive = 0x1,
    kEftSparkStop = 0x2,
    kEftSparkEnd = 0x4,
    kEftSparkResetDone = 0x10,
    kEftSparkPosted = 0x20,
};
constexpr int kEftClashSparkEntry = 616;
constexpr int kEftClashSparkCap = 3;

extern const BtlTaskCls gEftClashSparkMgrClass;
extern const BtlTaskCls gEftClashSparkClass;
GAddr EftClashSpark_GetSet();
int EftClashSpark_GetNodeMask();
void EftClashSparkMgr_Update(BtlTask *task);
void EftClashSparkMgr_Init(BtlTask *task, u32 arg);
void EftClashSparkMgr_Term(BtlTask *task);
void EftClashSparkMgr_Reset(BtlTask *task, u32 mask);
void EftClashSpark_Update(BtlTask *task);
void EftClashSpark_Init(BtlTask *task, u32 arg);
void EftClashSpark_Term(BtlTask *task);
void EftClashSpark_PostUpdate(BtlTask *task);
void EftClashSpark_Reset(BtlTask *task, u32 mask);
void EftClashSpark_Draw(BtlTask *task);
