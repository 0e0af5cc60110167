// Volleys (see battle/effect_sets/eft_volley.h): the slot's group binds the set, each volley waits
// for its start or fire event, fires projectiles at each firing event of the set's phases, aims
// and steers them, plays the set's own parts at the firing node and ends once its last projectile
// is gone.
#include "battle/effect_sets/eft_volley.h"

#include <cstring>

#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/effect_sets/eft_tech_evt.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"

// Runs a volley shot as two task classes: a group task that hands most of its work to the shared
// set-group calls, and a volley task that owns a fixed table of projectile records. Each volley
// update refreshes the node pose, advances the step machine, fires and steers projectiles, plays
// the set's parts and then decides on the ending; that order matters because later stages read
// what earlier ones wrote. The stages talk through the flag word of EftVolley. A record ties one
// projectile task to the volley by its handle, position and direction, and a handle of 0 marks the
// record free.
const BtlTaskCls gEftVolleyGroupClass = BtlTaskCls_Make(EftVolleyGroup_Update, EftVolleyGroup_Init,
                                                        EftVolleyGroup_Term, nullptr, EftVolleyGroup_Reset, nullptr);
const BtlTaskCls gEftVolleyClass = BtlTaskCls_Make(EftVolley_Update, EftVolley_Init, EftVolley_Term,
                                                   EftVolley_PostUpdate, EftVolley_Reset, EftVolley_Draw);

namespace {
constexpr s16 kTwoHandTech = 454;
constexpr s16 kSel54Tech = 622, kFanTech = 623;
constexpr s32 kParamModel = 0x20000;   // projectiles carry the pack's model
constexpr s32 kParamReaim = 0x800;     // every fire event aims again
constexpr int kAimSlot = 0, kFireSlot = 1;  // node slots: aimed from at the start, the firing node
constexpr int kLeftHand = 31, kRightHand = 45;
constexpr int kFanNode = 54;
constexpr int kFanPattern = 11;
constexpr int kAimUp = 7, kAimPitched = 8;  // aim kinds of the set
constexpr f32 kPitchUp = F32(0x3F490FDA);   // 45 degrees
constexpr int kSelPhase = 5, kSelNode = 4;  // the selector 622's projectiles add
constexpr int kQueryLast = 0x400, kQueryLastArg = 4;

// Firing events, in the order they are looked for: phase and sub-event of each.
struct FireEvent {
    u32 bit;
    int phase, sub;
};
// The first set bit wins and the search stops there: with 0x2 and 0x4 both set, phase 0 fires and
// phase 1 does not in that update. Phase 2 has no row.
constexpr FireEvent kFireEvents[] = {{0x2, 0, 0}, {0x4, 1, 1}, {0x10, 3, 2}, {0x20, 4, 3}, {0x40, 5, 4}};
constexpr int kVolleyPhase = 1;  // the fire event's phase: the shots that count and get aimed

// Steps of the volley (the task's `chr`).
enum : u8 { kStepWait = 0, kStepFired = 1, kStepFlying = 2, kStepEnded = 3, kStepOver = 4 };

EftVolley *Work(BtlTask *t) { return Port_Ptr<EftVolley>(t->work); }
EftShotSlot *Slot(const EftVolley *w) { return w->slot ? Port_Ptr<EftShotSlot>(w->slot) : nullptr; }
// Null when the slot or its parameter is gone, so callers test the result before using it.
const EftShotParam *Param(const EftVolley *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
BtlTask *Handle(const EftVolleyShot &s) { return s.handle ? Port_Ptr<BtlTask>(s.handle) : nullptr; }
// Rounding can push a unit vector's component just past 1, which lies outside the arcsine's
// domain.
f32 ClampUnit(f32 a) { return a < kMinusOne ? kMinusOne : a > kOne ? kOne : a; }

// The flag limits this to one line per volley; several projectiles can fail on the same script in
// one update.
void SayBadScript(EftVolley *w, int script, const char *why) {
    if (w->flags & kVolleyBadScript) return;
    w->flags |= kVolleyBadScript;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: volley: aim script %d of object %d: %s; the volley ends\n", script, w->objId, why);
}

// The firing step: the firing node's position is where the parts play and the shots aim from.
void FireStep(int objId, BtlTask *task, EftVolley *w) {
    w->flags |= kVolleyFired;
    w->firePos = w->pose.n[kFireSlot][0].pos;
    w->anchor = w->firePos;
    // Step runs before EftVolley_UpdateShots, so projectiles fired in this same update already
    // start from the new aim. Ones in flight keep their own direction, which was copied at firing.
    EftVolley_Aim(objId, task, &w->firePos, 1);
}

// Moves at most one step a call. A fire event in update N gives Fired, N+1 gives Flying, and N+2
// is the first update that looks for the end event.
void Step(int objId, BtlTask *task, EftVolley *w, const EftShotParam &p) {
    switch (task->chr) {
    case kStepWait:
        if (EftShot_TestBits(objId, kEftEvtFire)) {
            FireStep(objId, task, w);
            task->chr = kStepFired;
        }
        break;
    case kStepFired: task->chr = kStepFlying; break;
    case kStepFlying:
        if ((p.flags & kParamReaim) && EftShot_TestBits(objId, kEftEvtFire)) FireStep(objId, task, w);
        if (EftShot_TestBits(objId, kEftEvtEnd)) {
            // kVolleyEndEvent records that the ending came from the script, so a later
            // interruption does not turn it into a kill.
            w->flags |= kVolleyEnding | kVolleyEndEvent;
            task->chr = kStepEnded;
        }
        break;
    case kStepEnded: task->chr = kStepOver; break;
    default: break;
    }
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftVolleyGroup_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftVolley), kEftVolleyTasks, "volley");
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    if (!task->work || !s || !s->pack) return;
    // With the model flag the projectiles carry the pack's model (entry 1) as the set's extra.
    const EftShotParam *p = s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    // A size of 0 from the heap is replaced by the largest u32 below, so the entry lookup is not
    // limited by a zero bound.
    const u32 bytes = Heap_BytesFrom(s->pack);
    u32 start = 0, size = 0;
    const char *why = nullptr;
    if (p && (p->flags & kParamModel) &&
        EftCharPack_Entry(s->pack, bytes ? bytes : 0xFFFFFFFFu, kEftVolleyModelEntry, &start, &size, &why) ==
            EftCharPackEntry::Found)
        Port_Ptr<EftVolleyMgr>(task->work)->set.extra = s->pack + start;
}
void EftVolleyGroup_Update(BtlTask *task) { EftShotSetGroup_Update(task); }
void EftVolleyGroup_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
void EftVolleyGroup_Reset(BtlTask *task, u32 mask) { EftShotSetGroup_Reset(task, mask); }

// ---- The volley ------------------------------------------------------------------------------------

void EftVolley_Init(BtlTask *task, u32 slot) {
    EftVolley *w = Work(task);
    // Zero is the meaning of a fresh volley here: no flags, counters at 0 and each record's handle
    // free.
    std::memset(w, 0, sizeof *w);
    task->chr = kStepWait;
    w->slot = slot;
    // The volley's speed is the parameter's alone: the set's second width does not drive it.
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->state), &w->hit);
    const EftShotParam *p = op.param;
    w->objId = op.objId;
    w->superShot = op.superShot;
    w->pack = op.set;
    w->endLimit = op.life;
    if (p) {
        w->speed = p->speed;
        w->turn = p->turn;
        w->scale[0] = w->scale[1] = w->scale[2] = p->scale;
        if (p->id == kTwoHandTech) w->flags |= kVolleyTwoHand;
        if (p->flags & kParamModel) w->flags |= kVolleyModel;
        // Either id sets both flags, so both get the fan spread and the phase 5 selector.
        if (p->id == kSel54Tech || p->id == kFanTech) w->flags |= kVolleySel54 | kVolleyFan;
    }
    // A set the pack could not give (its line said why) leaves nothing to fire: end at once.
    if (!op.playable) w->flags |= kVolleyDone;
}

void EftVolley_Update(BtlTask *task) {
    EftVolley *w = Work(task);
    const int objId = w->objId;
    // While the character is stopped nothing below runs: projectile times and the ending time
    // stand still too.
    if (BtlScene_IsCharStopped(objId)) return;
    const EftShotParam *p = Param(w);
    if (!p) {
        BtlTask_SetDead(task);
        return;
    }
    // Must come first: the aim reads the position of a node slot from this pose, and
    // EftVolley_Fire copies it or passes on its address.
    EftEmit_UpdateNodesReq(w->slot, Addr(&w->pose));
    if (!(w->flags & kVolleyStarted)) {
        if (EftShot_TestBits(objId, kEftEvtStart)) {
            EftVolley_Aim(objId, task, &w->pose.n[kAimSlot][0].pos, 0);
            task->chr = kStepWait;
            w->flags |= kVolleyStarted;
        } else if (EftShot_TestBits(objId, kEftEvtFire)) {
            // No aim is needed on this path. Step, called just below, sees the same fire bit and
            // aims from the firing node.
            task->chr = kStepWait;
            w->flags |= kVolleyStarted;
        }
    }
    if (w->flags & kVolleyStarted) Step(objId, task, w, *p);
    const int alive = EftVolley_UpdateShots(objId, task);
    // Only shots of the fire phase count in `volleys`: with shots 6 and volley 2, three fire
    // events reach the total. kVolleyShotOut keeps a parameter with shots 0 from ending the volley
    // before anything was created.
    if (!alive && (w->flags & kVolleyShotOut) && w->volleys >= p->shots) w->flags |= kVolleyEnding;
    if (EftShot_TestBits(objId, kEftEvtInterrupted)) {
        w->flags |= kVolleyEnding;
        // An interruption kills at once unless the end event came first; then the volley runs out
        // its normal ending time.
        if (!(w->flags & kVolleyEndEvent)) w->flags |= kVolleyKill;
    }
    // Runs after the tests above so that an ending or kill raised in this update already reaches
    // the parts.
    EftVolley_UpdateParts(objId, task, w->pack, 0);

    if (w->flags & kVolleyEnding) {
        // Counts updates spent ending. With endLimit 30, the 30th sets kVolleyDone and the 31st
        // can destroy the task, provided no projectile is alive. A kill sets kVolleyDone on the
        // first ending update, yet the task still lives until a later one.
        w->endTime = w->endTime + kOne;
        if ((w->flags & kVolleyDone) && !alive) BtlTask_SetDead(task);
        else if ((w->flags & kVolleyKill) || w->endTime >= w->endLimit) w->flags |= kVolleyDone;
        return;
    }
    // Reached without an ending when EftVolley_Init found the set unplayable and set kVolleyDone
    // itself.
    if ((w->flags & kVolleyDone) && !alive) BtlTask_SetDead(task);
    else if ((w->flags & kVolleyFired) && (p->flags & kShotParamHits))
        EftEmit_UpdateTrailWidth(w->pack, Addr(&w->state));
}

void EftVolley_PostUpdate(BtlTask *task) {
    EftVolley *w = Work(task);
    if (BtlScene_IsCharStopped(w->objId)) return;
    EftEmit_UpdateAlive(w->pack, Addr(&w->state));
    // Frees the records of projectiles that died since the update, so the next firing can use
    // them.
    EftVolley_PruneShots(task);
    // The flag takes effect in the next update, where EftVolley_UpdateShots stops the projectiles.
    if (task->result & kShotResultStopped) w->flags |= kVolleyEnding;
}

void EftVolley_Reset(BtlTask *task, u32) {
    EftVolley *w = Work(task);
    // The flag makes a repeated reset kill the parts only once, and it turns later part requests
    // into plain stops in EftVolley_UpdateParts.
    if (!(w->flags & kVolleyReset)) {
        w->flags |= kVolleyReset;
        EftEmit_KillAll(w->pack, Addr(&w->state));
    }
    BtlTask_SetDead(task);
}

void EftVolley_Term(BtlTask *task) {
    EftVolley *w = Work(task);
    EftEmit_TermState(Addr(&w->state));
    if (w->superShot) EftShot_SetHeldFlagA8(w->objId);
}

void EftVolley_Draw(BtlTask *) {}

// Keeps two directions. `aim` is the plain line that projectiles copy; `dir` is the one the set's
// own parts play along, and only it is bent by the set's aim kind.
void EftVolley_Aim(int objId, BtlTask *task, const Vec4 *from, int bySlot) {
    EftVolley *w = Work(task);
    if (bySlot) EftShotScheme_AimKeep(&w->hit, Slot(w), &w->aim, from, objId);
    else EftAim_GetDir(&w->aim, from, objId);
    w->dir = w->aim;
    const int kind = EftEmit_GetAimKind(w->pack);
    if (kind == kAimPitched) {
        const Vec4 d{ClampUnit(w->dir.x), ClampUnit(w->dir.y), ClampUnit(w->dir.z), w->dir.w};
        // Negative y is up, hence the minus sign. A level aim has pitch 0 and leaves here at 45
        // degrees with its yaw unchanged.
        const f32 pitch = EftMath_WrapAngle(Mathf_Asin(-d.y) + kPitchUp);
        const f32 yaw = EftMath_WrapAngle(Port_atan2f(d.x, d.z));
        const Vec4 out = EftVolleyAim_DirOf(pitch, yaw);
        Vec3_Normalize(&w->dir, &out);
        w->dir.w = kOne;
    } else if (kind == kAimUp) {
        w->dir = Vec4{kZero, kMinusOne, kZero, kOne};
    }
}

// Searches from the last record down and clears the one it returns; null means all are in use. The
// record is not reserved until the caller stores a handle, so a second call before that would
// return the same one.
EftVolleyShot *EftVolley_AllocShot(EftVolley *w) {
    for (int i = kEftVolleyRecords - 1; i >= 0; i--) {
        EftVolleyShot &s = w->shot[i];
        if (s.handle) continue;
        std::memset(&s, 0, sizeof s);
        return &s;
    }
    return nullptr;
}

void EftVolley_Fire(int objId, BtlTask *task, int phase, int sub) {
    EftVolley *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    // With volley 3, a fire-phase event launches three projectiles, while an event of another
    // phase launches one.
    int n = phase == kVolleyPhase && p->volley >= 2 ? p->volley : 1;
    // The two-hand volley has one node block a hand: more shots an event would run past them.
    if ((w->flags & kVolleyTwoHand) && n > kEftVolleyHands) n = kEftVolleyHands;
    const int aimKind = EftEmit_GetAimKind(w->pack);
    for (int i = 0; i < n; i++) {
        EftVolleyShot *rec = EftVolley_AllocShot(w);
        // With the table full the shot is dropped and neither counter moves.
        if (!rec) continue;
        EftBlastObjArg arg{};
        arg.src = w->slot;
        arg.set = w->pack;
        arg.nodes = Addr(&w->pose);
        // These are addresses inside the record, so its position and direction are filled in below
        // before the task is created.
        arg.pos = Addr(&rec->pos);
        arg.dir = Addr(&rec->dir);
        arg.index = w->fired;
        arg.count = p->shots;
        arg.kind = phase;
        arg.evtIdx = sub;
        arg.life = kZero;
        arg.scale = w->scale[1];
        arg.speed = w->speed;
        int node;
        if (w->flags & kVolleyTwoHand) {
            rec->flags |= kVolleyShotLast;
            // Each hand gets its own copy of the pose because the firing node is overwritten: shot
            // 0 leaves from node 31, shot 1 from node 45, and the volley's pose stays as it was.
            EftEmitNodes &hp = w->shotPose[i];
            hp = w->pose;
            node = i == 0 ? kLeftHand : kRightHand;
            hp.n[kFireSlot][0].id = node;
            BtlCharApi_GetNodePos(objId, node, &hp.n[kFireSlot][0].pos);
            arg.nodes = Addr(&hp);
        } else {
            // The mark does two jobs: it marks a fire-phase task as last, and
            // EftVolley_UpdateShots passes it on as `exact`, which narrows the script's scatter.
            if (BtlCharApi_ObjQuery24D610(objId, kQueryLast, kQueryLastArg) <= 0) rec->flags |= kVolleyShotLast;
            node = w->pose.n[kFireSlot][0].id;
        }
        BtlCharApi_GetNodePos(objId, (w->flags & kVolleyFan) ? kFanNode : node, &rec->pos);
        // Takes `aim` and not `dir`: for the two raised aim kinds EftVolleyAim_Spread adds the
        // pitch itself, and `dir` would bring it in twice.
        rec->dir = w->aim;
        if (w->flags & kVolleyFan) EftVolleyAim_Spread(objId, &rec->dir, kFanPattern, 1, 0, w->fired, p->shots);
        if (phase == kVolleyPhase) {
            arg.life = f32::fromInt(p->life) / kEftStepsPerSec;
            // Two-hand shots skip the aim set-up, so without kVolleyShotAimed they are never
            // steered from here.
            if (!(w->flags & kVolleyTwoHand)) {
                w->side = EftVolleyAim_GetNodeSide(w->pose.n[kFireSlot][0].id);
                rec->flags |= kVolleyShotAimed;
                EftVolleyAim_InitShot(objId, rec, aimKind, w->side, w->fired, p->shots, w->speed, w->turn);
            }
        }
        BtlTask *h = (w->flags & kVolleyModel) ? EftBlastObj_CreateWithModel(&arg, Port_Ptr<EftEmitSet>(w->pack)->extra)
                                               : EftBlastObj_Create(&arg);
        rec->handle = Addr(h);
        rec->flags |= kVolleyShotCreated;
        if (w->flags & kVolleySel54) EftBlastObj_SetSel(h, 1, kSelPhase, kSelNode);
        if (w->flags & kVolleyFan) {
            EftBlastObj_SetModelAnim(h, 1);
            // `fired` is still this shot's index: with shots 5, index 4 is the last.
            if (w->fired >= p->shots - 1) EftBlastObj_MarkLast(h);
        }
        if (phase == kVolleyPhase) {
            if (rec->flags & kVolleyShotLast) EftBlastObj_MarkLast(h);
            w->volleys++;
        } else {
            // Shots of other phases cannot hit, stay frozen and do not count toward the end of the
            // volley.
            EftBlastObj_SetNoHit(h, 1);
            EftBlastObj_SetFrozen(h, 1);
        }
        w->flags |= kVolleyShotOut;
        // Counts shots of every phase, so those outside the fire phase also use up a spread index.
        w->fired++;
    }
}

int EftVolley_UpdateShots(int objId, BtlTask *task) {
    EftVolley *w = Work(task);
    for (const FireEvent &e : kFireEvents) {
        if (!EftShot_TestBits(objId, e.bit)) continue;
        // Asked for on the fire event even when the set has no projectile for that phase.
        if (e.phase == kVolleyPhase) EftTechEvt_RequestRestart(objId);
        if (EftEmit_GetPhaseMask(w->pack) & (1 << e.phase)) EftVolley_Fire(objId, task, e.phase, e.sub);
        break;
    }
    for (EftVolleyShot &s : w->shot) {
        BtlTask *h = Handle(s);
        if (!EftBlastObj_IsAlive(h)) continue;
        if (s.flags & kVolleyShotAimed) {
            // The offset lives in the record, so a scatter drawn by one script step keeps holding
            // after that step is over.
            if (!EftVolleyAim_Update(objId, &s, &s.offset, (s.flags & kVolleyShotLast) != 0, s.time, w->speed, w->turn)) {
                const char *why = nullptr;
                const GAddr list = s.script >= 0 && s.script < kEftVolleyAimScripts ? gEftVolleyAimScripts[s.script] : 0;
                // Run again only to get the reason, which EftVolleyAim_Update does not pass out.
                EftVolleyAim_CheckScript(list, &why);
                SayBadScript(w, s.script, why ? why : "unreadable");
                w->flags |= kVolleyEnding | kVolleyKill;
            }
            EftBlastObj_SetTarget(h, 1, &s.pos);
        }
        // An end event seen by Step stops the projectiles in the same update; endings raised after
        // this call stop them in the next.
        if (w->flags & kVolleyEnding) EftBlastObj_Stop(h);
        // Counted after the steering, so a projectile's first script frame is time 0.
        s.time = s.time + kOne;
    }
    return EftVolley_PruneShots(task);
}

// Returns 1 or 0, not a count. Clearing a dead task's handle is what gives the record back to
// EftVolley_AllocShot.
int EftVolley_PruneShots(BtlTask *task) {
    EftVolley *w = Work(task);
    int alive = 0;
    for (EftVolleyShot &s : w->shot) {
        if (!s.handle) continue;
        if (EftBlastObj_IsAlive(Handle(s))) alive = 1;
        else s.handle = 0;
    }
    return alive;
}

void EftVolley_UpdateParts(int objId, BtlTask *task, GAddr set, int) {
    EftVolley *w = Work(task);
    const u32 mask = EftEmit_PartMask(set);
    const GAddr state = Addr(&w->state);
    for (int t = 0; t < kEftSetTypes; t++) {
        // One bit per type: mask 0x5 visits types 0 and 2.
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            if (EftEmit_IsPartDeferred(set, t, idx)) continue;  // the projectiles play it
            const EftEmitDef *d = EftEmit_GetDef(set, t, idx);
            // The projectiles were told to add this phase through EftBlastObj_SetSel; playing it
            // here as well would double it.
            if ((w->flags & kVolleySel54) && d && d->phase == kSelPhase) continue;
            // After a reset the requests are no longer read and each remaining part gets a stop.
            // Otherwise a result of 0 means there is nothing to do for the part.
            u32 f = kEftSpawnStop;
            if (!(w->flags & kVolleyReset))
                f = EftEmit_GetFlagsFromReq(set, state, objId, t, idx, w->flags & kVolleyEnding, w->flags & kVolleyKill);
            if (f) EftEmit_SpawnOwn(set, state, Addr(&w->pose), &w->anchor, &w->dir, t, idx, f, w->scale[1]);
        }
    }
}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
const EftShotKind kVolleyKind = {&gEftVolleyGroupClass, &gEftVolleyClass};
}
const EftShotKind *EftShotKind_Volley() { return &kVolleyKind; }
