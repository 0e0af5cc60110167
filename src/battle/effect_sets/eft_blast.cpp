// Blast shots (see battle/effect_sets/eft_blast.h): the slot's group binds the effect set, each
// shot waits for the fire event, flies, publishes its hit record, drives the blur and reads the
// hit outcome in its post-update.
#include "battle/effect_sets/eft_blast.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "sys/heap.h"

// Flies a fighter's blast from the moment its slot binds an effect set until its life runs out.
// Init loads scale, speed and life; each update then refreshes the nodes, steps the phase in
// task->chr, walks the set's parts and last publishes the hit. The post-update turns the hit
// outcome into flags that the next update acts on. What the steps share lives in the EftBlast
// work, above all its flags word, so their order matters. Ending runs in two stages:
// kBlastFinished is set in one update and the task dies in the next.
const BtlTaskCls gEftBlastMgrClass =
    BtlTaskCls_Make(EftBlastMgr_Update, EftBlastMgr_Init, EftBlastMgr_Term, nullptr, EftBlastMgr_Reset, nullptr);
const BtlTaskCls gEftBlastClass =
    BtlTaskCls_Make(EftBlast_Update, EftBlast_Init, EftBlast_Term, EftBlast_PostUpdate, EftBlast_Reset, EftBlast_Draw);

namespace {
constexpr s16 kChargedTech = 616;  // grows with the fighter's charge after firing
constexpr s16 kRatioTech = 717;
constexpr s16 kFixedTech = 331;
constexpr f32 kChargeStep = F32(0x3E999999);    // 0.29999998
constexpr f32 kRatioCap = F32(0x3F333333);      // 0.69999999
constexpr f32 kRatioScale = F32(0x3F4CCCCC);    // 0.79999995
constexpr f32 kGrowStep = F32(0x3DCCCCCC);      // 0.099999994
constexpr f32 kChargeGrowth = F32(0x40800000);  // a charged shot grows to four charge steps
constexpr int kHandSlot = 0, kMuzzleSlot = 1;   // node slots bound at the start and fire events
constexpr int kBodyNode = 17;

EftBlast *Work(BtlTask *t) { return Port_Ptr<EftBlast>(t->work); }
EftShotSlot *Slot(const EftBlast *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
// Null when the work has no slot or the slot has no parameters; EftBlast_Update answers that by
// ending the task.
const EftShotParam *Param(const EftBlast *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
int ObjId(const EftBlast *w) {
    const EftShotSlot *s = Slot(w);
    return s ? s->arg.objId : 0;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
Vec4 Scaled(const Vec4 &v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, kZero}; }
void Add3(Vec4 &a, const Vec4 &b) {
    a.x = a.x + b.x;
    a.y = a.y + b.y;
    a.z = a.z + b.z;
}
const Vec4 &Hand(const EftBlast *w) { return w->node.n[kHandSlot][0].pos; }
const Vec4 &Muzzle(const EftBlast *w) { return w->node.n[kMuzzleSlot][0].pos; }

// The phase step of one update (the start event or fire event has been seen).
void StepPhase(BtlTask *task, EftBlast *w, const EftShotParam &p, int objId) {
    switch (task->chr) {
    case kBlastWaiting:
        if (!(w->flags & kBlastFixedRatio)) {
            // Re-read on each waiting update, so the drawn size follows the ratio until the shot
            // fires. The ratio is multiplied by zero for the radius, so with scale 2 and ratio 1
            // the shot draws at 3 while its radius stays 2.
            w->ratio = BtlCharApi_GetUnkE44(objId);
            w->drawScale = w->scale * (w->ratio * kHalf + kOne);
            w->radius = w->scale * (w->ratio * kZero + kOne);
        }
        if (EftShot_TestBits(objId, kEftEvtFire)) {
            w->flags |= kBlastHits;
            // The start point is copied once, so the shot no longer moves with the muzzle. The
            // tail starts at the body node, which makes the first tail-to-head stretch begin at
            // the fighter.
            w->origin = Muzzle(w);
            w->head = w->origin;
            BtlCharApi_GetNodePos(objId, kBodyNode, &w->tail);
            EftShotScheme_AimKeep(&w->hit, Slot(w), &w->dir, &w->head, objId);
            w->vel = Scaled(w->dir, w->speed);
            // From here scale is the target and drawScale climbs towards it. With ratio 1 and
            // parameter scale 1, Init gave 1.3 and the target becomes 2.2, about nine growth steps
            // away. The radius is left alone, so growth changes the drawing and not the hit.
            if ((w->flags & kBlastGrows) && w->ratio > kZero)
                w->scale = w->ratio * kChargeStep * kChargeGrowth + p.scale;
            task->chr = kBlastFired;
        }
        break;
    case kBlastFired: break;  // one more frame at the muzzle
    case kBlastFlying:
        if ((w->flags & kBlastGrows) && w->ratio > kZero && w->drawScale < w->scale) {
            w->drawScale = w->drawScale + kGrowStep;
            // Steps of 0.1 rarely land on the target exactly, so the last one is cut back to it.
            if (w->drawScale > w->scale) w->drawScale = w->scale;
        }
        EftShotScheme_Fly(task, &w->head, &w->tail, &w->dir, &w->vel, w->speed, w->flags & kBlastPlaced, p, objId);
        if (EftShot_TestBits(objId, kEftEvtEnd)) {
            // kBlastEndEvent records that the shot ended by its event, which keeps a later
            // interruption from cutting its remaining life short.
            w->flags |= kBlastEnding | kBlastEndEvent;
            task->chr = kBlastEnded;
        }
        break;
    case kBlastEnded:
        if (p.flags & kShotParamFlyOnAfterEnd) Add3(w->head, w->vel);
        break;
    default: break;
    }
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftBlastMgr_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftBlast), kEftBlastShots, "blast shot");
}
void EftBlastMgr_Update(BtlTask *task) { EftShotSetGroup_Update(task); }
void EftBlastMgr_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
void EftBlastMgr_Reset(BtlTask *task, u32 mask) { EftShotSetGroup_Reset(task, mask); }

// ---- The shot --------------------------------------------------------------------------------------

void EftBlast_Init(BtlTask *task, u32 slot) {
    EftBlast *w = Work(task);
    // Must precede EftShotScheme_Open, which is handed addresses inside this work; clearing
    // afterwards would wipe what was stored there.
    std::memset(w, 0, sizeof *w);
    task->chr = kBlastWaiting;
    w->src = slot;
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->emit), &w->hit);
    const EftShotParam *p = op.param;
    const int objId = op.objId;
    w->objId = objId;
    w->superShot = op.superShot;
    w->set = op.set;
    w->speed = op.speed;
    w->life = op.life;
    if (op.widthSpeed) w->flags |= kBlastWidthSpeed;
    if (p) {
        w->scale = p->scale;
        if (p->id == kChargedTech) {
            w->ratio = BtlCharApi_GetUnkE5CRatio(objId);
            // A ratio of 0.5 on a scale of 1 opens at about 1.15. kBlastFixedRatio stops the
            // waiting phase from replacing this ratio and the sizes taken from it.
            w->scale = w->ratio * kChargeStep + w->scale;
            w->flags |= kBlastFixedRatio | kBlastGrows;
        }
        if (p->id == kRatioTech) {
            w->ratio = BtlCharApi_GetUnkE60Ratio(objId);
            // The ratio counts up to about 0.7: a ratio of 0.9 on scale 1 gives 0.7 + 0.8 = 1.5,
            // and a ratio of 0 gives 0.8.
            w->scale = (w->ratio < kRatioCap ? w->ratio : kRatioCap) + w->scale * kRatioScale;
            w->flags |= kBlastFixedRatio;
        }
    }
    w->drawScale = w->radius = w->scale;
    if (p && p->id == kFixedTech) w->flags |= kBlastFixedRatio;
    // A set the pack could not give (its line said why) leaves nothing to fly: end at once.
    if (!op.playable) w->flags |= kBlastFinished;
}

void EftBlast_Update(BtlTask *task) {
    EftBlast *w = Work(task);
    const int objId = ObjId(w);
    // A stopped fighter holds the whole shot: no event is read, no timer advances and no hit is
    // published.
    if (BtlScene_IsCharStopped(objId)) return;
    const EftShotParam *p = Param(w);
    if (!p) {
        BtlTask_SetDead(task);
        return;
    }
    if (p->kind == 0) EftShot_PlayFireSound(objId, Slot(w)->arg.slot);
    // Comes before anything reads Hand() or Muzzle(): the fire event binds the muzzle slot in this
    // same call, and the phase step copies its position right after.
    EftEmit_UpdateNodesReq(w->src, Addr(&w->node));

    // The phase step counts from the phase this update began in.
    const u8 phaseBefore = task->chr;
    // The start event takes an aim from the hand. If the fire event comes first no aim is needed
    // here, because StepPhase sees the same event in this update and sets the direction itself.
    if (!(w->flags & kBlastStarted)) {
        if (EftShot_TestBits(objId, kEftEvtStart)) {
            EftAim_GetDir(&w->dir, &Hand(w), objId);
            task->chr = kBlastWaiting;
            w->flags |= kBlastStarted;
        } else if (EftShot_TestBits(objId, kEftEvtFire)) {
            task->chr = kBlastWaiting;
            w->flags |= kBlastStarted;
        }
    }
    if (w->flags & kBlastStarted) StepPhase(task, w, *p, objId);
    if (EftShot_TestBits(objId, kEftEvtInterrupted)) {
        w->flags |= kBlastEnding;
        if (!(w->flags & kBlastEndEvent)) w->flags |= kBlastEndNow;
    }
    // Runs after the phase step and the interruption test, so the parts get this update's head,
    // direction and ending flags.
    EftBlast_UpdateParts(objId, task, w->set, 0);
    // The speed curve advances only while kBlastHits is set, so a one-hit shot that has struck
    // keeps its last speed. The new velocity serves the next flight step, as this update's has
    // already run.
    if ((w->flags & kBlastWidthSpeed) && (w->flags & kBlastHits)) {
        EftEmit_UpdateWidth2(w->set, Addr(&w->emit));
        w->speed = EftEmit_GetWidth2(Addr(&w->emit)) * p->scale;
        w->vel = Scaled(w->dir, w->speed);
    }
    if (p->flags & kShotParamBlur) EftBlast_UpdateBlur(task);
    // Tests the phase the update began in, so firing in update N leaves N+1 at the muzzle and the
    // flight starts in N+2.
    if (phaseBefore == kBlastFired) task->chr = kBlastFlying;

    if (w->flags & kBlastEnding) {
        // With a life of 3, the third ending update sets kBlastFinished and the fourth kills the
        // task; kBlastEndNow skips the wait but not the extra update. The return keeps an ending
        // shot from publishing hits.
        w->timer = w->timer + kOne;
        if (w->flags & kBlastFinished) BtlTask_SetDead(task);
        else if ((w->flags & kBlastEndNow) || w->timer >= w->life) w->flags |= kBlastFinished;
        return;
    }
    // Reached without kBlastEnding when Init found the set unplayable.
    if (w->flags & kBlastFinished) {
        BtlTask_SetDead(task);
        return;
    }
    if ((w->flags & kBlastHits) && (p->flags & kShotParamHits)) {
        // The width must be advanced first, because EftBlast_AddHit multiplies the radius by it.
        EftEmit_UpdateTrailWidth(w->set, Addr(&w->emit));
        EftBlast_AddHit(task);
    }
}

void EftBlast_PostUpdate(BtlTask *task) {
    EftBlast *w = Work(task);
    if (BtlScene_IsCharStopped(ObjId(w))) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->emit));
    const EftShotParam *p = Param(w);
    if (task->tag & kEftTagHitFighter) {
        // Makes parts that wait for a hit pending, so the next parts walk can create them.
        EftEmit_MarkKind6(w->set, Addr(&w->emit));
        if (p && (p->flags & kShotParamOneFighterHit)) w->flags &= ~kBlastHits;
    }
    if (task->result & kShotResultPlaced) {
        EftShotScheme_Place(task, &w->head, &w->tail);
        // Handed to the next flight step, and cleared again as soon as a result comes without a
        // placement.
        w->flags |= kBlastPlaced;
    } else {
        w->flags &= ~kBlastPlaced;
    }
    // Ends without kBlastEndNow, so the parts still get the shot's remaining life to fade in.
    if (task->result & kShotResultStopped) w->flags |= kBlastEnding;
}

void EftBlast_Reset(BtlTask *task, u32) {
    EftBlast *w = Work(task);
    // The flag limits the kill to the first reset and makes later event walks run as stop walks.
    if (!(w->flags & kBlastReset)) {
        w->flags |= kBlastReset;
        EftEmit_KillAll(w->set, Addr(&w->emit));
    }
    BtlTask_SetDead(task);
}

void EftBlast_Term(BtlTask *task) {
    EftBlast *w = Work(task);
    EftEmit_TermState(Addr(&w->emit));
    // Uses the object id saved by Init, so this step does not depend on the slot.
    if (w->superShot) EftShot_SetHeldFlagA8(w->objId);
}

void EftBlast_Draw(BtlTask *) {}

void EftBlast_UpdateParts(int objId, BtlTask *task, GAddr set, int mode) {
    EftBlast *w = Work(task);
    // A nonzero mode wins over the reset flag.
    const EftShotWalk walk = mode                       ? EftShotWalk::Reset
                             : (w->flags & kBlastReset) ? EftShotWalk::Stop
                                                        : EftShotWalk::Events;
    EftShotScheme_WalkParts(set, Addr(&w->emit), Addr(&w->node), objId, &w->head, &w->dir, w->flags & kBlastEnding,
                            w->flags & kBlastEndNow, walk, w->drawScale);
}

void EftBlast_AddHit(BtlTask *task) {
    EftBlast *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    const EftHitPose pose{w->origin, w->head, w->tail, w->vel};
    // Built on radius, not drawScale: radius 1.3 with trail width 2 gives 2.6 however large the
    // shot is drawn.
    const f32 r = w->radius * EftEmit_GetTrailWidth(Addr(&w->emit));
    EftShotScheme_AddHit(task, Addr(&w->hit.src), &pose, &Muzzle(w), r, p->hitShape, 0);
}

void EftBlast_UpdateBlur(BtlTask *task) {
    EftBlast *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    // kBlastLit holds the state between updates; it is copied into the blur record, may be changed
    // by the on and off bits, and is copied back.
    w->blur.lit = (w->flags & kBlastLit) ? 1 : 0;
    EftShotScheme_UpdateBlur(&w->blur, ObjId(w), p->lightOnBit, p->lightOffBit);
    w->flags = w->blur.lit ? w->flags | kBlastLit : w->flags & ~kBlastLit;
}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
const EftShotKind kBlastKind = {&gEftBlastMgrClass, &gEftBlastClass};
}
const EftShotKind *EftShotKind_Blast() { return &kBlastKind; }
