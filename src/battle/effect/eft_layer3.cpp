// The effect layer: one scene task whose child list holds the global effect managers, created in
// row order with battle-pool slot 1 current, so every manager allocates from slot 1.
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect/eft_anim_part.h"
#include "battle/effect/eft_blade.h"
#include "battle/effect/eft_blind.h"
#include "battle/effect/eft_char_slot.h"
#include "battle/effect/eft_delay_se.h"
#include "battle/effect/eft_orbtail.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_transform.h"
#include "battle/effect/eft_zap.h"
#include "battle/effect_chara/eft_aura.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_chara/eft_bodyfx.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_chara/eft_flash.h"
#include "battle/effect_chara/eft_glow.h"
#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_chara/eft_spdline.h"
#include "battle/effect_chara/eft_struggle.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_chain.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"
#include "battle/effect_prims/eft_shot_fx.h"
#include "battle/effect_prims/eft_streak.h"
#include "battle/flow/btl_pool.h"
#include "port/core/memory.h"

// The row flags come with the disc's game tables on the console; without them every manager that
// exists is created (what every family needs). Rows of managers not built yet stay empty.
EftLayer3Row gEftLayer3Classes[kEftLayer3Rows] = {
    {&gEftGndDustMgrClass, 1},    // 1 ground dust
    {&gEftAuraMgrClass, 1},       // 2 aura
    {&gEftBoltMgrClass, 1},       // 3 aura lightning
    {&gEftGlowMgrClass, 1},       // 4 glow
    {&gEftSpdLineClass, 1},       // 5 speed lines
    {&gEftShotFxClass, 1},        // 6 shot line effects
    {&gEftBladeMgrClass, 1},      // 7 blade trails
    {&gEftStruggleMgrClass, 1},   // 8 beam struggle
    {&gEftDiscMgrClass, 1},       // 9 cutting discs
    {&gEftOrbTailMgrClass, 1},    // 10 orb tails
    {&gEftStreakMgrClass, 1},     // 11 streaks
    {&gEftCharSlotMgrClass, 1},   // 12 character slots
    {&gEftTransformMgrClass, 1},  // 13 transformation
    {&gEftImpactMgrClass, 1},     // 14 hit impacts
    {&gEftBodyFxMgrClass, 1},     // 15 body effects
    {&gEftBlastObjMgrClass, 1},   // 16 blast model objects
    {&gEftClashSparkMgrClass, 1}, // 17 clash sparks
    {&gEftRaysMgrClass, 1},       // 18 light rays
    {&gEftAnimPartMgrClass, 1},   // 19 animated parts
    {&gEftRibbonMgrClass, 1},     // 20 ribbons
    {&gEftPtclMgrClass, 1},       // 21 particle emitters
    {&gEftChainMgrClass, 1},      // 22 arc chains
    {&gEftQuadMgrClass, 1},       // 23 keyed quads
    {&gEftPart10MgrClass, 1},     // 24 particle groups
    {&gEftLinkMgrClass, 1},        // 25 linked node strips
    {&gEftBillMgrClass, 1},       // 26 billboards
    {&gEftZapMgrClass, 1},        // 27 zap strands
    {&gEftRayMgrClass, 1},        // 28 single rays
    {&gEftBlindClass, 1},         // 29 blind overlay
    {&gEftFlashMgrClass, 1},      // 30 flashes
    {&gEftDelaySeMgrClass, 1},    // 31 delayed sounds
};

namespace {
constexpr int kLayerSlot = 1;
// Battle lifetime: the layer's record in slot 1, 0 while no layer exists.
GAddr sLayer;
}  // namespace

EftLayer3Work *EftLayer3_Get() { return sLayer ? Port_Ptr<EftLayer3Work>(sLayer) : nullptr; }

void EftLayer3_Init(BtlTask *task, u32) {
    BtlPool_SetCurrent(kLayerSlot);
    sLayer = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(EftLayer3Work));
    if (!sLayer) return;  // no pool: a layer without managers
    EftLayer3Work *w = EftLayer3_Get();
    w->list = 0;
    BtlTaskList *list = BtlTask_CreateChildList(task, kEftLayer3Rows, 0);
    w->list = list ? Port_Addr(list) : 0;
    if (!list) return;
    for (const EftLayer3Row &row : gEftLayer3Classes)
        if (row.cls && (row.flags & 1)) BtlTaskList_AddTail(list, row.cls, 0);
}

// The managers are killed by the task system after this, with slot 1 still current. Their terms
// (and their effects' terms) still read records in slot 1: the reset only rewinds the slot's
// cursor, so those records stay intact until the next layer allocates.
void EftLayer3_Term(BtlTask *) {
    BtlPool_SetCurrent(kLayerSlot);
    if (sLayer) BtlPool_Free(BtlPool_GetCurrent(), sLayer);
    sLayer = 0;
    BtlPool_Reset(kLayerSlot);
}

void EftLayer3_Update(BtlTask *) {}
void EftLayer3_Reset(BtlTask *, u32) {}
