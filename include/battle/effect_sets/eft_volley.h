// Volleys: the shot kind of parameter `type` 1. A fighter fires a burst of blast model objects, one
// or several at each fire event of its technique, spread in a pattern and steered toward the
// opponent by a short aim script, while the slot's effect set plays its parts at the firing node.
// The slot's group task binds the set (entry 4 of the slot's pack, with the projectile model of
// entry 1 as its `extra` when the parameter asks for models) and holds up to two volleys.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/effect_sets/eft_shot_scheme.h"
#include "vu0/types.h"

constexpr int kEftVolleySetEntry = kEftShotSetEntry;  // the slot pack's entry of the volley's effect set
constexpr int kEftVolleyModelEntry = 1;  // the slot pack's entry of the projectile model
constexpr int kEftVolleyTasks = 2;       // volleys of one slot at once
constexpr int kEftVolleyRecords = 30;    // projectiles of one volley at once
constexpr int kEftVolleyHands = 2;       // node blocks of the two-hand volley: one a hand

using EftVolleyMgr = EftShotSetGroup;

enum EftVolleyFlag : s32 {
    kVolleyEnding = 0x1,
    kVolleyDone = 0x2,      // dies once no projectile lives
    kVolleyKill = 0x4,      // the parts end at once
    kVolleyEndEvent = 0x8,  // the end event was seen
    kVolleyFired = 0x10,    // the trail width runs
    kVolleyStarted = 0x40,
    kVolleyReset = 0x80,
    kVolleyShotOut = 0x100,  // at least one projectile was fired
    kVolleyTwoHand = 0x200,
    kVolleyModel = 0x400,    // projectiles carry the set's model
    kVolleySel54 = 0x800,    // projectiles get selector {5, 4}; the set's phase-5 parts stay off
    kVolleyFan = 0x1000,     // fired from node 54 in pattern 11, animated models, the last marked
    kVolleyBadScript = 0x4000,  // an aim script could not be read: said once, the volley ends
};

// Projectile record bits.
enum : s32 { kVolleyShotCreated = 0x1, kVolleyShotLast = 0x2, kVolleyShotAimed = 0x4 };

// One projectile. Its first five fields are what the aim operations read and steer.
struct alignas(16) EftVolleyShot {
    Vec4 pos, dir;
    s32 script;  // aim script, -1 none
    f32 speed, maxTurn;
    s32 pad;
    Vec4 offset;  // aim offset from the opponent's node
    s32 flags;
    f32 time;      // frames since firing
    GAddr handle;  // BtlTask of the blast model object; 0 while the record is free
    s32 pad2;
};

// One step of an aim script: `op` 0 ends the list; the step runs from frame t0 to t1.
struct EftVolleyAimStep {
    s32 op;
    u8 t0, t1, v0, v1;
};
static_assert(sizeof(EftVolleyAimStep) == 8);

enum EftVolleyAimOp : s32 {
    kAimOpEnd = 0,
    kAimOpTurn = 1,
    kAimOpSpeed = 2,
    kAimOpScatter = 3,
    kAimOpBehind = 4,
    kAimOpBehindAbove = 5,
    kAimOpFrontOnly = 6,
};
constexpr int kEftVolleyAimScripts = 2;

// Start-up data: the game addresses of the two aim scripts (0 none). A list is read only inside the
// game-heap block that holds it; a list that leaves it, a step with an unknown op or with t0 past
// t1 ends the volley that runs it, with one "qor: effect: volley" line.
extern GAddr gEftVolleyAimScripts[kEftVolleyAimScripts];

struct alignas(16) EftVolley {
    s32 flags;
    f32 speed, turn;
    f32 scale[3];  // the second is used
    f32 endTime, endLimit;
    Vec4 aim;      // from the aim service
    Vec4 dir;      // aim adjusted by the set's aim kind
    Vec4 firePos;  // the firing node at the first fire
    Vec4 anchor;   // where the set's parts play
    GAddr slot;    // EftShotSlot
    GAddr pack;    // the group's EftEmitSet
    // Kept for the term, which may run after the slot records have gone.
    s32 objId;
    s32 superShot;
    EftEmitState state;
    EftEmitNodes pose;  // slot 0 aimed from at the start event, slot 1 the firing node
    EftVolleyShot shot[kEftVolleyRecords];
    EftEmitNodes shotPose[kEftVolleyHands];
    s32 fired;    // projectiles fired (all phases)
    s32 volleys;  // projectiles fired at fire events
    s32 side;     // hand side of the firing node
    s32 pad;
    EftShotHitSrc hit;  // carries the slot's kept aim
};

extern const BtlTaskCls gEftVolleyGroupClass;
extern const BtlTaskCls gEftVolleyClass;

void EftVolleyGroup_Init(BtlTask *task, u32 slot);
void EftVolleyGroup_Update(BtlTask *task);
void EftVolleyGroup_Term(BtlTask *task);
void EftVolleyGroup_Reset(BtlTask *task, u32 mask);
void EftVolley_Init(BtlTask *task, u32 slot);
void EftVolley_Update(BtlTask *task);
void EftVolley_Term(BtlTask *task);
void EftVolley_PostUpdate(BtlTask *task);
void EftVolley_Reset(BtlTask *task, u32 mask);
void EftVolley_Draw(BtlTask *task);

// The steps, for tests.
void EftVolley_Fire(int objId, BtlTask *task, int phase, int sub);
void EftVolley_Aim(int objId, BtlTask *task, const Vec4 *from, int bySlot);
int EftVolley_UpdateShots(int objId, BtlTask *task);
void EftVolley_UpdateParts(int objId, BtlTask *task, GAddr set, int reset);
int EftVolley_PruneShots(BtlTask *task);
// The free record with the highest index, null when all are busy.
EftVolleyShot *EftVolley_AllocShot(EftVolley *w);

// ---- Aim: the spread of each projectile and its steering ----
void EftVolleyAim_InitShot(int objId, EftVolleyShot *shot, int kind, int side, int index, int count, f32 speed,
                           f32 maxTurn);
// Turns dir by the pattern's yaw and pitch; the aim script of the pattern (0, 1), else -1.
int EftVolleyAim_Spread(int objId, Vec4 *dir, int kind, int lockedOn, int side, int index, int count);
// Runs the projectile's script at frame `time`, then steers it. 0 when its script could not be read
// (nothing steered), else 1.
int EftVolleyAim_Update(int objId, EftVolleyShot *shot, Vec4 *offset, int exact, f32 time, f32 speed, f32 maxTurn);
void EftVolleyAim_Steer(EftVolleyShot *shot, int objId, const Vec4 *offset, int frontOnly);
// (0, 0, 1, 1) turned about x by pitch (positive up), then about y by yaw.
Vec4 EftVolleyAim_DirOf(f32 pitch, f32 yaw);
int EftVolleyAim_GetNodeSide(int node);
f32 EftVolleyAim_Lerp(f32 a, f32 b, f32 t);
f32 EftVolleyAim_GetFighterDistSq();
void EftVolleyAim_GetToOpponent(int objId, Vec4 *out);
// Steps of the script at `list` before its end, or -1 with `why` when it cannot be read.
int EftVolleyAim_CheckScript(GAddr list, const char **why);
