// Sweep shots (see battle/effect_sets/eft_sweep.h), and the slot group that the kinds playing the
// slot's effect set share.
#include "battle/effect_sets/eft_sweep.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// ---- The sweep -------------------------------------------------------------------------------------

namespace {
// Gives the shared group the child size and count of a sweep; the name goes into the log line if
// the pack is too short.
void SweepGroupInit(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftSweep), kEftSweepShots, "sweep shot");
}
}  // namespace

const BtlTaskCls gEftSweepGroupClass = BtlTaskCls_Make(EftShotSetGroup_Update, SweepGroupInit, EftShotSetGroup_Term,
                                                       nullptr, EftShotSetGroup_Reset, nullptr);
namespace {
void SweepDraw(BtlTask *) {}
}  // namespace
// Init opens the shot, and Update then steps the sweep, plays the set's parts, ages the wall marks
// and enters the hit. PostUpdate reads the result left in the task's tag and switches the beam's
// hits off after contact. Draw is empty.
const BtlTaskCls gEftSweepClass =
    BtlTaskCls_Make(EftSweep_Update, EftSweep_Init, EftSweep_Term, EftSweep_PostUpdate, EftSweep_Reset, SweepDraw);

namespace {
constexpr int kCentreNode = 3;  // the fighters' middle the arc's radius is measured between
constexpr int kBodyNode = 17;
constexpr int kHandSlot = 0, kMuzzleSlot = 1;
constexpr f32 kRadiusExtra = F32(0x42480000);     // 50
constexpr f32 kRadiusMax = F32(0x44480000);       // 800
constexpr f32 kStartAngle = F32(0xBE545245);      // -11.88 degrees
constexpr f32 kAngleStep = F32(0x3C9A6A61);       // 1.08 degrees
constexpr f32 kTwoPi = F32(0x40C90FDA);
constexpr f32 kMarkTimer = F32(0x41200000);       // 10 frames before a mark bursts
constexpr f32 kMarkRise = F32(0x3F800000);
constexpr s32 kNoOwner = -1;

EftSweep *Work(BtlTask *t) { return Port_Ptr<EftSweep>(t->work); }
EftShotSlot *Slot(const EftSweep *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
const EftShotParam *Param(const EftSweep *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
// Falls back to object 0 when the sweep has no slot.
int ObjId(const EftSweep *w) {
    const EftShotSlot *s = Slot(w);
    return s ? s->arg.objId : 0;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
// Hand and Muzzle read the node table that EftSweep_Update refreshes at its start, so they are
// current only after that call.
const Vec4 &Hand(const EftSweep *w) { return w->nodes.n[kHandSlot][0].pos; }
const Vec4 &Muzzle(const EftSweep *w) { return w->nodes.n[kMuzzleSlot][0].pos; }

// The arc's radius: the fighters' distance and a little more, within the stage's reach.
f32 Radius(int objId) {
    Vec4 own{}, opp{};
    BtlCharApi_GetNodePos(objId, kCentreNode, &own);
    BtlCharApi_GetNodePos(BtlCharApi_GetOpponentObjId(objId), kCentreNode, &opp);
    // Fighters 300 apart give a radius of 350; at 780 the sum of 830 is cut to 800.
    const f32 r = Vec3_Dist(&opp, &own) + kRadiusExtra;
    return r > kRadiusMax ? kRadiusMax : r;
}

Vec4 Toward(const Vec4 &to, const Vec4 &from) {
    const Vec4 d{to.x - from.x, to.y - from.y, to.z - from.z, kZero};
    Vec4 n;
    Vec3_Normalize(&n, &d);
    n.w = kOne;
    return n;
}

// Plays the set's parts from the owner's events, passing on the ending and kill flags. Once the
// sweep has been reset it stops them instead.
void Emit(EftSweep *w, int objId) {
    const EftShotWalk walk = (w->flags & kSweepReset) ? EftShotWalk::Stop : EftShotWalk::Events;
    EftShotScheme_WalkParts(w->set, Addr(&w->state), Addr(&w->nodes), objId, &w->pose.cur, &w->dir,
                            w->flags & kSweepEnding, w->flags & kSweepKill, walk, w->scale);
}

// Advances the sweep by at most one state per call. The fire event lights the beam, the next call
// just passes through the fired state, and the arc starts moving on the call after that.
void Step(BtlTask *task, EftSweep *w, int objId) {
    switch (task->chr) {
    case kSweepWaiting:
        if (EftShot_TestBits(objId, kEftEvtFire)) {
            w->flags |= kSweepBeam;
            w->pos = Muzzle(w);
            w->pose.start = w->pose.cur = w->pos;
            // The previous point starts at the owner's body, so the first hit shape reaches back
            // behind the muzzle.
            BtlCharApi_GetNodePos(objId, kBodyNode, &w->pose.prev);
            EftShotScheme_AimKeep(&w->hit, Slot(w), &w->dir, &w->pose.cur, objId);
            w->pose.vel = Vec4{w->dir.x * w->speed, w->dir.y * w->speed, w->dir.z * w->speed, kZero};
            task->chr = kSweepFired;
        }
        break;
    case kSweepFired: task->chr = kSweepSweeping; break;
    case kSweepSweeping: {
        // Saved before EftSweep_Move replaces the tip, since the hit shapes need both ends of the
        // frame's move.
        w->pose.prev = w->pose.cur;
        w->pos = Muzzle(w);
        EftSweep_Move(task);
        // A done sweep (interrupted before its end) marks no more, or a beam left on a wall would
        // keep laying marks and never let the sweep die.
        StgColSeg seg{};
        // Traced from the muzzle to the new tip. A mark laid here pulls the tip back to the wall,
        // so the beam's hit this frame stops there too.
        ColSeg_Set(&seg, &w->pos, &w->pose.cur);
        if (!(w->flags & kSweepDone) && StgCol_TraceSegment(&seg)) EftSweep_AddMark(task, StgCol_GetHit());
        if (EftShot_TestBits(objId, kEftEvtEnd)) {
            // The end event is remembered separately, so an interruption that comes later does not
            // kill the parts.
            w->flags |= kSweepEnding | kSweepEndEvent;
            task->chr = kSweepEnded;
        }
        break;
    }
    case kSweepEnded: task->chr = kSweepOver; break;
    default: break;
    }
}
}  // namespace

void EftSweep_Init(BtlTask *task, u32 slot) {
    EftSweep *w = Work(task);
    // Also frees the marks and clears the flags, which EftSweep_Update relies on to see a sweep
    // that has not started.
    std::memset(w, 0, sizeof *w);
    task->chr = kSweepWaiting;
    w->src = slot;
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->state), &w->hit);
    const EftShotParam *p = op.param;
    const int objId = op.objId;
    w->objId = objId;
    w->superShot = op.superShot;
    w->set = op.set;
    w->life = op.life;
    if (p) {
        w->speed = p->speed;
        w->scale = w->width = p->scale;
    }
    // The sweep takes the set's second width as it is, not times the scale, and even without a
    // parameter record.
    if (EftEmit_HasWidth2(w->set)) {
        // Reads the emit state, so it must follow EftShotScheme_Open, which sets that state up.
        w->speed = EftEmit_GetWidth2(Addr(&w->state));
        w->flags |= kSweepWidthSpeed;
    }
    w->radius = Radius(objId);
    w->angle = kStartAngle;
    w->angleStep = kAngleStep;
    // A set the pack could not give (its line said why) leaves nothing to sweep: end at once.
    if (!op.playable) w->flags |= kSweepDone;
}

void EftSweep_Update(BtlTask *task) {
    EftSweep *w = Work(task);
    const int objId = ObjId(w);
    // A stopped fighter freezes the whole sweep: events, arc, mark timers and ending time all
    // wait.
    if (BtlScene_IsCharStopped(objId)) return;
    const EftShotParam *p = Param(w);
    if (!p) {
        BtlTask_SetDead(task);
        return;
    }
    // Must run first: the aim from the hand and the beam from the muzzle both read these nodes.
    EftEmit_UpdateNodesReq(w->src, Addr(&w->nodes));
    // Either event can begin the sweep. A start event aims it from the hand; a fire event alone
    // needs no aim here, as Step takes one from the muzzle in this same update.
    if (!(w->flags & kSweepStarted)) {
        if (EftShot_TestBits(objId, kEftEvtStart)) {
            EftAim_GetDir(&w->dir, &Hand(w), objId);
            task->chr = kSweepWaiting;
            w->flags |= kSweepStarted;
        } else if (EftShot_TestBits(objId, kEftEvtFire)) {
            task->chr = kSweepWaiting;
            w->flags |= kSweepStarted;
        }
    }
    if (w->flags & kSweepStarted) Step(task, w, objId);
    // Handled before Emit, so the parts see the ending and kill flags in this same frame.
    if (EftShot_TestBits(objId, kEftEvtInterrupted)) {
        w->flags |= kSweepEnding;
        if (!(w->flags & kSweepEndEvent)) w->flags |= kSweepKill;
    }
    Emit(w, objId);
    const int busy = EftSweep_UpdateMarks(task);

    if (w->flags & kSweepEnding) w->time = w->time + kOne;
    // Marks still counting keep the sweep alive past its end, so they all burst.
    if (!busy && (w->flags & kSweepDone)) {
        BtlTask_SetDead(task);
        return;
    }
    if (w->flags & kSweepEnding) {
        // The done flag is tested further up, so death comes an update later at the earliest. With
        // a life of 30, the 30th ending frame sets the flag and the next update kills the task,
        // provided no mark is still counting.
        if ((w->flags & kSweepKill) || w->time >= w->life) w->flags |= kSweepDone;
        return;
    }
    if ((w->flags & kSweepBeam) && (p->flags & kShotParamHits)) {
        // Refreshed first because EftSweep_AddHit sizes its shape from this width.
        EftEmit_UpdateTrailWidth(w->set, Addr(&w->state));
        EftSweep_AddHit(task);
    }
}

// Puts the beam's tip at the next point of the arc around w->pos, which must already hold this
// frame's muzzle. Since the arc's angle enters twice, a level aim starts about 23.76 degrees to
// one side, turns 2.16 degrees per call, and points straight along the aim on the twelfth.
void EftSweep_Move(BtlTask *task) {
    EftSweep *w = Work(task);
    // Measured anew each call, so the arc's reach follows the fighters as they move.
    w->radius = Radius(ObjId(w));
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_RotateY(&m, &m, w->angle);
    const Vec4 tip{kZero, kZero, w->radius, kOne};
    Vec4 c;
    Mtx_MulVec4(&c, &m, &tip);
    // The aim's turn is added to the arc's, which so enters twice.
    Mtx_RotateX(&m, &m, Port_asinf(kZero - w->dir.y));
    Mtx_RotateY(&m, &m, Port_atan2f(w->dir.x, w->dir.z));
    Mtx_MulVec4(&w->pose.cur, &m, &c);
    // On the first call the old tip is still the muzzle, so the previous point is set to the new
    // tip. Otherwise the first swept shape would stretch across the whole beam.
    if (!(w->flags & kSweepPlaced)) {
        w->pose.prev = Vec4{w->pose.cur.x + w->pos.x, w->pose.cur.y + w->pos.y, w->pose.cur.z + w->pos.z,
                            w->pose.cur.w};
        w->flags |= kSweepPlaced;
    }
    w->pose.cur.x = w->pose.cur.x + w->pos.x;
    w->pose.cur.y = w->pose.cur.y + w->pos.y;
    w->pose.cur.z = w->pose.cur.z + w->pos.z;
    w->angle = w->angle + w->angleStep;
    // One upper bound is enough, as the step is positive.
    if (w->angle > kMathfPi) w->angle = w->angle - kTwoPi;
}

// Lays a mark where the beam met the stage, cuts the beam there, and passes the blow to a stage
// object if one was hit. Returns 1 if a mark was laid, 0 with no hit or no free entry.
int EftSweep_AddMark(BtlTask *task, const StgColHit *hit) {
    EftSweep *w = Work(task);
    if (!hit) return 0;
    EftSweepMark *m = nullptr;
    for (EftSweepMark &k : w->mark)
        if (!k.active) {
            m = &k;
            break;
        }
    if (!m) return 0;  // every mark busy: the beam passes on, uncut
    m->active = 1;
    m->timer = kMarkTimer;
    // The mark sits off the surface by half the beam's width, toward the beam's base.
    const Vec4 back = Toward(w->pos, hit->pos);
    // A width of 2 and a trail width of 10 put the mark 10 units off the surface.
    const f32 off = w->width * EftEmit_GetTrailWidth(Addr(&w->state)) * kHalf;
    m->pos = Vec4{hit->pos.x + back.x * off, hit->pos.y + back.y * off, hit->pos.z + back.z * off, kOne};
    // Shortens the beam for this frame; EftSweep_Move works out a full tip again on the next.
    w->pose.cur = m->pos;
    // A negative number means the hit was on no stage object.
    if (hit->obj >= 0) {
        const Vec4 along = Toward(w->pose.cur, w->pos);
        BtlStage_DestroyObjByAttack(w->src ? w->objId : kNoOwner, hit->obj, &along);
    }
    return 1;
}

// Counts the marks down and bursts those that have run out, returning 1 while one is still
// counting. A new mark is first counted in the update that laid it: ten calls bring the timer from
// 10 to 0, and the eleventh bursts it.
int EftSweep_UpdateMarks(BtlTask *task) {
    EftSweep *w = Work(task);
    const EftShotParam *p = Param(w);
    int busy = 0;
    for (EftSweepMark &m : w->mark) {
        if (!m.active) continue;
        if (m.timer > kZero) {
            m.timer = m.timer - kOne;
            busy = 1;
            continue;
        }
        if (p && p->markEffect >= 0) {
            EftImpactArg a{};
            a.pos = m.pos;
            // The blast faces along the beam as it lies now, not as it lay when the mark was made.
            a.dir = Toward(w->pose.cur, w->pos);
            a.id = p->markEffect;
            a.objId = w->objId;
            EftImpact_SpawnBlast(&a, p->markSize, kMarkRise);
        }
        // Frees the entry for EftSweep_AddMark, even when there was no effect to spawn.
        m.active = 0;
    }
    return busy;
}

void EftSweep_AddHit(BtlTask *task) {
    EftSweep *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    // The full product is the hit radius, twice the distance a mark is held off the wall.
    const f32 r = w->width * EftEmit_GetTrailWidth(Addr(&w->state));
    EftShotScheme_AddHit(task, Addr(&w->hit.src), &w->pose, &Muzzle(w), r, p->hitShape, kEftRecFilter40);
}

void EftSweep_PostUpdate(BtlTask *task) {
    EftSweep *w = Work(task);
    if (BtlScene_IsCharStopped(ObjId(w))) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->state));
    // A hit or a guard ends the beam's hits for good, since the flag is set just once, on firing.
    // The sweep itself goes on moving and marking walls.
    if (task->tag & (kEftTagHitFighter | kEftTagGuarded)) w->flags &= ~kSweepBeam;
}

void EftSweep_Reset(BtlTask *task, u32) {
    EftSweep *w = Work(task);
    // The flag lets the parts be killed once, however often the reset is called.
    if (!(w->flags & kSweepReset)) {
        w->flags |= kSweepReset;
        EftEmit_KillAll(w->set, Addr(&w->state));
    }
    BtlTask_SetDead(task);
}

void EftSweep_Term(BtlTask *task) {
    EftSweep *w = Work(task);
    EftEmit_TermState(Addr(&w->state));
    // Uses the object number stored at Init, so it does not read the slot while the task ends.
    if (w->superShot) EftShot_SetHeldFlagA8(w->objId);
}

namespace {
// The group comes first and must be the parent of the sweeps, because they find their effect set
// through it.
const EftShotKind kSweepKind = {&gEftSweepGroupClass, &gEftSweepClass};
}
const EftShotKind *EftShotKind_Sweep() { return &kSweepKind; }
