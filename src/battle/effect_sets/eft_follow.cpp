// Follow shots (see battle/effect_sets/eft_follow.h): the set rides the fighter's node 3, the hit
// record covers the node's last move, and the blur lights between two technique events.
#include "battle/effect_sets/eft_follow.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "port/core/memory.h"
#include "vu0/vec.h"

namespace {
void FollowGroupInit(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftFollow), kEftFollowShots, "follow shot");
}
void FollowDraw(BtlTask *) {}
}  // namespace

const BtlTaskCls gEftFollowGroupClass = BtlTaskCls_Make(EftShotSetGroup_Update, FollowGroupInit, EftShotSetGroup_Term,
                                                        nullptr, EftShotSetGroup_Reset, nullptr);
const BtlTaskCls gEftFollowClass = BtlTaskCls_Make(EftFollow_Update, EftFollow_Init, EftFollow_Term,
                                                   EftFollow_PostUpdate, EftFollow_Reset, FollowDraw);

namespace {
constexpr int kRideNode = 3;   // where the set plays and the hit lies
constexpr int kTailNode = 46;  // the set points from here to the ride node

EftFollow *Work(BtlTask *t) { return Port_Ptr<EftFollow>(t->work); }
EftShotSlot *Slot(const EftFollow *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
const EftShotParam *Param(const EftFollow *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
// Falls back to object 0 when the follow has no slot. EftFollow_Term uses the id saved in the work
// instead.
int ObjId(const EftFollow *w) {
    const EftShotSlot *s = Slot(w);
    return s ? s->arg.objId : 0;
}
GAddr Addr(const void *p) { return Port_Addr(p); }

// Advances at most one state per call. With the fire event in call 10 the state becomes Fired,
// call 11 makes it Hitting, and call 12 is the first that looks for the end event; the call after
// the end is taken moves on to Over.
void Step(BtlTask *task, EftFollow *w, int objId) {
    switch (task->chr) {
    case kFollowWaiting:
        if (EftShot_TestBits(objId, kEftEvtFire)) {
            w->flags |= kFollowHits;
            // Start and current position both begin at the ride node, so when the update copies
            // cur into prev the first hit covers no distance, rather than a sweep from the origin.
            BtlCharApi_GetNodePos(objId, kRideNode, &w->pose.start);
            w->pose.cur = w->pose.start;
            task->chr = kFollowFired;
        }
        break;
    case kFollowFired: task->chr = kFollowHitting; break;
    case kFollowHitting:
        // Only here is the end taken: an end seen before is missed and the follow hits on.
        if (EftShot_TestBits(objId, kEftEvtEnd)) {
            // kFollowEndEvent marks a regular end; from then on the update no longer turns an
            // interruption into a kill.
            w->flags |= kFollowEnding | kFollowEndEvent;
            task->chr = kFollowEnded;
        }
        break;
    case kFollowEnded: task->chr = kFollowOver; break;
    default: break;
    }
}
}  // namespace

void EftFollow_Init(BtlTask *task, u32 slot) {
    EftFollow *w = Work(task);
    std::memset(w, 0, sizeof *w);
    task->chr = kFollowWaiting;
    w->src = slot;
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->state), &w->hit);
    w->objId = op.objId;
    w->set = op.set;
    w->life = op.life;
    if (op.param) w->scale = w->width = op.param->scale;
    // The follow keeps the set's second width as it is, even without a parameter record.
    if (EftEmit_HasWidth2(w->set)) {
        w->width2 = EftEmit_GetWidth2(Addr(&w->state));
        w->flags |= kFollowWidth2;
    }
    // A set the pack could not give (its line said why): end at once.
    if (!op.playable) w->flags |= kFollowDone;
}

void EftFollow_Update(BtlTask *task) {
    EftFollow *w = Work(task);
    const int objId = ObjId(w);
    // A stopped fighter freezes the follow whole: no event is read and no time passes.
    if (BtlScene_IsCharStopped(objId)) return;
    const EftShotParam *p = Param(w);
    if (!p) {
        BtlTask_SetDead(task);
        return;
    }
    EftEmit_UpdateNodesReq(w->src, Addr(&w->nodes));
    // Fire counts as a start too, and Step runs in the same call, so a technique with no start
    // event still fires at once.
    if (!(w->flags & kFollowStarted) &&
        (EftShot_TestBits(objId, kEftEvtStart) || EftShot_TestBits(objId, kEftEvtFire))) {
        task->chr = kFollowWaiting;
        w->flags |= kFollowStarted;
    }
    if (w->flags & kFollowStarted) Step(task, w, objId);
    // Checked after Step, so an end taken in this very call already keeps the interruption from
    // setting the kill flag.
    if (EftShot_TestBits(objId, kEftEvtInterrupted)) {
        w->flags |= kFollowEnding;
        if (!(w->flags & kFollowEndEvent)) w->flags |= kFollowKill;
    }
    Vec4 ride{}, tail{};
    BtlCharApi_GetNodePos(objId, kRideNode, &ride);
    BtlCharApi_GetNodePos(objId, kTailNode, &tail);
    // Points from tail to ride node: a difference of (3, 0, 4) becomes the unit direction (0.6, 0,
    // 0.8).
    const Vec4 d{ride.x - tail.x, ride.y - tail.y, ride.z - tail.z, kZero};
    Vec3_Normalize(&w->dir, &d);
    w->dir.w = kOne;
    // prev must be saved before cur is overwritten, since the two bound the move that the hit
    // record covers.
    w->pose.prev = w->pose.cur;
    w->pose.cur = ride;

    const EftShotWalk walk = (w->flags & kFollowReset) ? EftShotWalk::Stop : EftShotWalk::Events;
    EftShotScheme_WalkParts(w->set, Addr(&w->state), Addr(&w->nodes), objId, &w->pose.cur, &w->dir,
                            w->flags & kFollowEnding, w->flags & kFollowKill, walk, w->scale);
    // Runs after the walk, so a direction it rewrites does not reach the parts in this update; the
    // next update works dir out afresh.
    if (p->flags & kShotParamBlur) EftFollow_UpdateLight(task);

    if (w->flags & kFollowEnding) {
        // Ending takes two steps, Done and then dead. With a life of 3 the third ending update
        // sets Done and the fourth ends the task; with a kill the first sets Done and the second
        // ends it. The return below keeps hits from being added meanwhile.
        w->time = w->time + kOne;
        if (w->flags & kFollowDone) BtlTask_SetDead(task);
        else if ((w->flags & kFollowKill) || w->time >= w->life) w->flags |= kFollowDone;
        return;
    }
    if (w->flags & kFollowDone) {
        BtlTask_SetDead(task);
        return;
    }
    if (w->flags & kFollowHits) {
        // Must come before EftFollow_AddHit, which reads the trail width for its radius.
        EftEmit_UpdateTrailWidth(w->set, Addr(&w->state));
        EftFollow_AddHit(task);
    }
}

void EftFollow_UpdateLight(BtlTask *task) {
    EftFollow *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    // The blur's centre is the set's direction, or on the light-on frame the aim at the body.
    w->blur.dir = w->dir;
    // The lit state is copied from the flags into the blur record and back again afterwards, so
    // the flags carry it between updates.
    w->blur.lit = (w->flags & kFollowLit) ? 1 : 0;
    EftShotScheme_UpdateBlur(&w->blur, ObjId(w), p->lightOnBit, p->lightOffBit);
    w->dir = w->blur.dir;
    w->flags = w->blur.lit ? w->flags | kFollowLit : w->flags & ~kFollowLit;
}

void EftFollow_AddHit(BtlTask *task) {
    EftFollow *w = Work(task);
    const f32 r = w->width * EftEmit_GetTrailWidth(Addr(&w->state));
    // Always two spheres: the follow has no shape choice.
    EftShotScheme_AddHit(task, Addr(&w->hit.src), &w->pose, &w->pose.cur, r, kShotHitSpheres, kEftRecFilter40);
}

void EftFollow_PostUpdate(BtlTask *task) {
    EftFollow *w = Work(task);
    if (BtlScene_IsCharStopped(ObjId(w))) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->state));
    // Touching a fighter or being guarded drops kFollowHits. Step sets that flag only on leaving
    // the waiting state, so one contact ends the hits for good.
    if (task->tag & kEftTagHitFighter) {
        EftEmit_MarkKind6(w->set, Addr(&w->state));
        w->flags &= ~kFollowHits;
    }
    if (task->tag & kEftTagGuarded) w->flags &= ~kFollowHits;
}

void EftFollow_Reset(BtlTask *task, u32) {
    EftFollow *w = Work(task);
    // The flag lets a repeated reset skip the kill; it also switches the part walk from Events to
    // Stop.
    if (!(w->flags & kFollowReset)) {
        w->flags |= kFollowReset;
        EftEmit_KillAll(w->set, Addr(&w->state));
    }
    BtlTask_SetDead(task);
}

void EftFollow_Term(BtlTask *task) {
    EftFollow *w = Work(task);
    EftEmit_TermState(Addr(&w->state));
    EftShot_SetHeldFlagA8(w->objId);
}

namespace {
const EftShotKind kFollowKind = {&gEftFollowGroupClass, &gEftFollowClass};
}
const EftShotKind *EftShotKind_Follow() { return &kFollowKind; }
