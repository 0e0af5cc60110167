// Effect primitive families: the impacts the effect hit code spawns.
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/fx_req.h"

struct BtlTask;

struct alignas(16) EftImpactArg {
    EftVec pos;
    EftVec dir;
    s32 id;
    s32 objId;
    s32 last;
    s32 pad;
};
static_assert(sizeof(EftImpactArg) == 48);

// Starts an impact blast of effect `arg.id` at arg.pos (eft_impact.h): scale `size`, rising `rise`
// an update. 1 when an impact started, 0 with every impact taken or no manager.
int EftImpact_SpawnBlast(const EftImpactArg *arg, f32 size, f32 rise);
// Raises ground dust for an impact at pos.
void EftGndDust_SpawnImpact(int objId, const EftVec *pos, f32 size);

// Particle emitters: EftPtclArg, EftPtcl_Create and the control operations.
#include "battle/effect_prims/eft_ptcl.h"

// The effect layer: the scene's task that creates the global effect managers, in row order (the
// order they update, post-update and draw in), from battle-pool slot 1.
struct BtlTaskCls;
constexpr int kEftLayer3Rows = 31;
struct EftLayer3Row {
    const BtlTaskCls *cls;  // null: a manager not built yet
    u32 flags;              // bit 0: the layer creates it
};
struct EftLayer3Work {
    GAddr list;  // the managers' task list
};
// Rows 1..31 at 0..30. Every built manager is enabled.
extern EftLayer3Row gEftLayer3Classes[kEftLayer3Rows];
// The layer's record while the layer exists, else null.
EftLayer3Work *EftLayer3_Get();

void EftLayer3_Update(BtlTask *task);
void EftLayer3_Init(BtlTask *task, u32 arg);
void EftLayer3_Term(BtlTask *task);
void EftLayer3_Reset(BtlTask *task, u32 mask);

// ---- what the fighters request of the primitive families ----
// Hit impacts of id req.kind (eft_impact.h): SpawnHit scales by the owner's character scale. 1 when
// an impact started, 0 with every impact taken or no manager.
int EftImpact_SpawnHit(const FxPosArg *req);
int EftImpact_SpawnHitScaled(const FxPosArg *req, f32 scale);
// Single rays (eft_ray.h): a burst from the record, and the hit burst at a point (spare unread).
// Each answers the burst's task, null when none could start.
BtlTask *EftRay_CreateByValue(FxLineArg req);
BtlTask *EftRay_StartHit(int objId, f32 x, f32 y, f32 z, f32 w, int delay, int fade, int spare, f32 life);
// Shot lines of kind 0..3 for the object (4 clears a free request): 1 when a request was free.
int EftShotFx_Start(int objId, int kind);
void EftGndDust_SetSlide(int objId, int stop, f32 scale);
void EftGndDust_SetDash(int objId, int stop, f32 scale);
void EftGndDust_SpawnBurst(int objId, f32 a, f32 b);
void EftGndDust_SpawnLanding(int objId, const Vec4 *pos, const Vec4 *normal, f32 scale);
void EftGndDust_Stub(int objId, f32 scale);
// A ground-dust puff of stage debris (the third argument is not read).
void EftGndDust_SpawnDebris(const Vec4 *pos, f32 scale, f32 unused, f32 brightness);
