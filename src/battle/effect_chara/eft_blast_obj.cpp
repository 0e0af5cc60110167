// Blast model objects (see battle/effect_chara/eft_blast_obj.h): the manager, the object's init,
// update and post-update, the part walk over its selectors, its hit record, its model and the
// control operations the shot kinds steer it with.
#include "battle/effect_chara/eft_blast_obj.h"

#include <cstddef>
#include <cstring>

#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs flying blast objects: each task owns a pose, an emit state for its particle parts and, if
// asked for, a model. Creating one copies the argument into a static that Init reads into the
// task's work. Update then moves the pose, counts delay and life, drives model and parts and files
// a hit record; PostUpdate reads the result bits and position left on the task and may halt or
// stop the object. The control functions steer it between updates by changing flags or pose fields
// through a checked handle. Ending is staged: Stop leads to End in one update and to a dead task
// in the next.
const BtlTaskCls gEftBlastObjMgrClass = BtlTaskCls_Make(EftBlastObjMgr_Update, EftBlastObjMgr_Init, EftBlastObjMgr_Term,
                                                        nullptr, EftBlastObjMgr_Reset, nullptr);
const BtlTaskCls gEftBlastObjClass = BtlTaskCls_Make(EftBlastObj_Update, EftBlastObj_Init, EftBlastObj_Term,
                                                     EftBlastObj_PostUpdate, EftBlastObj_Reset, EftBlastObj_Draw);

namespace {
constexpr EftFamilyId kFamily = EftFamilyId::BlastObj;
constexpr EftFamilyKind kKind = {&gEftBlastObjClass, kEftBlastObjCapacity, sizeof(EftBlastObj),
                                 offsetof(EftBlastObj, flags)};

constexpr int kEvtIdxCount = 7;
// Node slot of each sub-event; the last two follow no node.
constexpr int kEvtNodeSlot[kEvtIdxCount] = {0, 1, 3, 4, 5, -1, -1};
// Indexed by node slot, not by sub-event: sub-event 2 gives slot 3 and so bit 16. No entry of the
// table above leads to slot 2.
constexpr u32 kSlotAttrBit[kEftEmitSlots] = {2, 4, 8, 16, 32, 64};
constexpr int kAnyNode = 5;        // a part's node code that matches every selector
constexpr int kBodyNode = 17;      // the owner's middle: the first previous position
constexpr s32 kDoubledTech = 338;  // this technique fired by character 101 is twice the size
constexpr int kDoubledChara = 101;
constexpr s32 kTwoHandTech = 622, kTwoHandTechBig = 623;
constexpr f32 kLift = F32(0x40B00000);     // 5.5
constexpr f32 kLiftBig = F32(0x40E00000);  // 7.0
constexpr u32 kReleaseEvent = 0x4;
constexpr u32 kEndEvent = 0x400;

enum AnimMode : int { kAnimOnce = 1, kAnimLoop = 2 };

// The argument in the program image: tasks take game addresses.
EftBlastObjArg sArg;
// Battle lifetime: the manager's word (battle pool), 0 while no manager exists.
GAddr sMgr;

EftBlastObj *Work(BtlTask *t) { return Port_Ptr<EftBlastObj>(t->work); }
// The control functions use this instead of Work, since a caller's handle may outlast its task.
// The result can be null and has to be checked or passed to a helper that takes it so.
EftBlastObj *Live(BtlTask *t) { return EftFamily_Live<EftBlastObj>(&kKind, t); }
// The same src address is read as an EftOwner here and as an EftShotSlot when Init fills the hit
// source, so it must stay valid as both.
const EftOwner *Owner(const EftBlastObj *w) { return w->src ? Port_Ptr<EftOwner>(w->src) : nullptr; }
// Without a source the id falls back to 0, so stop checks, event tests and node lookups then ask
// about object 0.
int ObjId(const EftBlastObj *w) {
    const EftOwner *o = Owner(w);
    return o ? o->objId : 0;
}
const EftShotParam *Param(const EftBlastObj *w) {
    const EftOwner *o = Owner(w);
    return o && o->param ? Port_Ptr<EftShotParam>(o->param) : nullptr;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
// Both tests are needed: the flag records that a model was asked for, while obj stays -1 when it
// could not be made.
bool HasModel(const EftBlastObj *w) { return (w->flags & kBlastObjHasModel) && w->model.obj >= 0; }

// Clears w, so a caller that needs the old w has to save it first, as the homing step in Update
// does.
Vec4 Scaled(const Vec4 &v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, kZero}; }

// Rounding can leave a unit vector's component a little above 1, and arcsine has no result there.
// A y of 1.0000001 becomes 1 and gives a quarter turn of pitch.
Vec4 ClampUnit(const Vec4 &v) {
    auto c = [](f32 a) { return a < kMinusOne ? kMinusOne : a > kOne ? kOne : a; };
    return Vec4{c(v.x), c(v.y), c(v.z), v.w};
}
// The model faces away from its flight: half a turn on its yaw.
f32 Yaw(const Vec4 &d) { return EftMath_WrapAngle(Port_atan2f(d.x, d.z) + kMathfPi); }
f32 Pitch(const Vec4 &d) { return EftMath_WrapAngle(Port_asinf(d.y)); }

// Each creation overwrites the one static argument, so Init has to read it before the next call.
// The caller's struct is never changed: the model address goes into the copy.
BtlTask *Create(const EftBlastObjArg *arg, GAddr model) {
    if (!arg || !EftFamily_HasMgr(kFamily)) return nullptr;
    sArg = *arg;
    sArg.model = model;
    return EftFamily_Create(kFamily, Addr(&sArg));
}

// Step the animation sequence of a model that runs one.
void StepAnim(EftBlastObj *w) {
    EftBlastObjModel &m = w->model;
    const int obj = m.obj;
    auto go = [&](int step, int anim, int mode) {
        m.time = kZero;
        m.step = static_cast<s8>(step);
        EftObj_PlayAnim(obj, static_cast<GAddr>(anim), mode);
    };
    // Init sets step -1, so the first call starts animation 0. That plays once, 1 loops until the
    // released flag is seen, 2 and 3 play once each, and 4 loops until the object ends. A step
    // moves on by at most one per call.
    switch (m.step) {
    case -1: go(0, 0, kAnimOnce); break;
    case 0:
        if (!EftObj_IsAnimPlaying(obj)) go(1, 1, kAnimLoop);
        break;
    case 1:
        if (w->flags & kBlastObjReleased) {
            // Hits are allowed again from the release on, while the object may still be frozen.
            // Update tests this flag after the model step, so a record can be filed in the same
            // update.
            w->flags &= ~kBlastObjNoHit;
            go(2, 2, kAnimOnce);
        }
        break;
    case 2:
        if (!EftObj_IsAnimPlaying(obj)) {
            // The motion block of this update has already run, so flight starts with the next one.
            // The matrix built after this call already sees the cleared flag and adds pitch and
            // lift at once.
            w->flags &= ~kBlastObjFrozen;
            go(3, 3, kAnimOnce);
        }
        break;
    case 3:
        if (!EftObj_IsAnimPlaying(obj)) go(4, 4, kAnimLoop);
        break;
    default: break;
    }
}
}  // namespace

// ---- Manager ---------------------------------------------------------------------------------------

void EftBlastObjMgr_Init(BtlTask *task, u32) {
    const GAddr a = BtlPool_Alloc(BtlPool_GetCurrent(), sizeof(u32));
    // Leaving here keeps the family unopened, so Create finds no manager and makes no objects.
    if (!a) return;
    *Port_Ptr<u32>(a) = 0;
    sMgr = a;
    EftFamily_Open(kFamily, task, &kKind);
}

void EftBlastObjMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    // sMgr is 0 when Init got no memory, and then there is nothing to give back. Clearing it
    // afterwards keeps a second call from freeing the word twice.
    if (sMgr) BtlPool_Free(BtlPool_GetCurrent(), sMgr);
    sMgr = 0;
}

void EftBlastObjMgr_Update(BtlTask *) {}
void EftBlastObjMgr_Reset(BtlTask *, u32) {}

// ---- The object ------------------------------------------------------------------------------------

void EftBlastObj_Init(BtlTask *task, u32 arg) {
    // The steps below only OR bits into the flags, so they rely on the work being cleared here.
    EftBlastObj *w = static_cast<EftBlastObj *>(EftFamily_ClearWork(&kKind, task));
    if (!w || !arg) return;
    const EftBlastObjArg *a = Port_Ptr<EftBlastObjArg>(arg);
    w->set = a->set;
    w->src = a->src;
    w->posArg = a->pos;
    w->dirArg = a->dir;
    w->index = a->index;
    w->count = a->count;
    w->life = a->life;
    w->scaleArg = a->scale;
    const int objId = ObjId(w);
    const EftShotParam *p = Param(w);
    // Must come before scale is taken from scaleArg below: 1.5 becomes 3.0 and then sizes the
    // parts, the model and the hit radius alike.
    if (p && p->id == kDoubledTech && BtlCharApi_GetChara(objId) == kDoubledChara)
        w->scaleArg = w->scaleArg + w->scaleArg;
    w->speed = a->speed;
    // The first selector pairs the shot's kind with its sub-event; UpdateParts compares them with
    // a part's phase and node code. EftBlastObj_SetSel can replace it or add the second one.
    w->sel[0] = EftBlastObjSel{a->kind, a->evtIdx};
    w->selCount = 1;
    // Copied before the slot below is filled, otherwise the copy would wipe the node looked up
    // there.
    if (a->nodes) w->nodes = *Port_Ptr<EftEmitNodes>(a->nodes);

    // The sub-event's node slot follows the node the owner's animation names for it; sub-events
    // past the table have no slot.
    const int slot = a->evtIdx >= 0 && a->evtIdx < kEvtIdxCount ? kEvtNodeSlot[a->evtIdx] : -1;
    // Sub-event 3 maps to slot 4 and asks for bit 32, for example. Its node id and current
    // position replace the first entry of that slot.
    if (slot >= 0) {
        const int node = EftShot_GetAttrKind(objId, kSlotAttrBit[slot]);
        EftEmitNode &n = w->nodes.n[slot][0];
        n.id = node;
        BtlCharApi_GetNodePos(objId, node, &n.pos);
    }

    w->flags |= kBlastObjAlive;
    // A life of zero or less means no time limit. Otherwise lifeLeft is counted in update steps,
    // one taken off per running update.
    if (w->life > kZero) {
        w->flags |= kBlastObjHasLife;
        w->lifeLeft = w->life * kEftStepsPerSec;
    }
    w->scale = w->scaleArg;
    if (a->pos) w->pose.start = *Port_Ptr<Vec4>(a->pos);
    w->pose.cur = w->pose.start;
    if (a->dir) w->dir = *Port_Ptr<Vec4>(a->dir);
    // The previous position starts at the owner's middle, not at the muzzle point, so the first
    // hit record gets a pose that reaches from the body to the start position.
    BtlCharApi_GetNodePos(objId, kBodyNode, &w->pose.prev);
    w->pose.vel = Scaled(w->dir, w->speed);
    // Holds the object at its start for one update: the motion block is skipped while delay is
    // above zero, and the count drops to zero after it.
    w->delay = kOne;
    EftEmit_InitState(w->set, Addr(&w->state));
    EftShotScheme_FillHitSrc(&w->hit, w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr);

    // Set before the model branch, because 0 is a valid object id and would pass HasModel.
    w->model.obj = -1;
    if (a->model) {
        w->flags |= kBlastObjHasModel;
        w->model.pack = a->model;
        const int id = EftObj_Create(&w->model.arg, w->model.pack);
        // An id the record cannot keep is as good as none: the object flies without its model.
        if (id > 127) EftObj_Destroy(id);
        w->model.obj = static_cast<s8>(id >= 0 && id <= 127 ? id : -1);
        w->model.step = -1;
        // Stays hidden until UpdateModel has given it a matrix; that function shows it.
        if (w->model.obj >= 0) EftObj_SetVisible(w->model.obj, 0);
    }
    EftFamily_TagOwner(task, objId);
}

// The order matters. Motion comes first so that model, parts and hit record share the new pose,
// the stop conditions are gathered before the parts run so they see the Stop bit, and the model
// step comes before the hit test because it can lift the no-hit flag.
void EftBlastObj_Update(BtlTask *task) {
    EftBlastObj *w = Work(task);
    const int objId = ObjId(w);
    // A stopped owner holds the whole object: motion, delay, life and parts all stand still.
    if (BtlScene_IsCharStopped(objId)) return;
    if ((w->flags & kBlastObjModelAnim) && EftShot_TestBits(objId, kReleaseEvent)) w->flags |= kBlastObjReleased;
    EftEmit_UpdateNodesReq(w->src, Addr(&w->nodes));

    const EftShotParam *p = Param(w);
    const bool still = p && (p->flags & kShotParamNoMotion);
    // Contact is set by PostUpdate and stays for the rest of the object's life, so a placed object
    // no longer moves by itself. Frozen can be lifted again by the animation or by
    // EftBlastObj_SetFrozen.
    if (w->delay <= kZero && !still && !(w->flags & (kBlastObjContact | kBlastObjFrozen))) {
        // Taken just before the move, so prev and cur always span exactly the last step. When the
        // block is skipped, both keep their values.
        w->pose.prev = w->pose.cur;
        if (w->flags & kBlastObjTarget) {
            w->pose.cur = w->target;  // the steering shot places it exactly
        } else {
            if (p && p->turn > kZero) {
                // Homing turns dir, by an amount governed by the turn value, and the velocity is
                // rebuilt from it. Without homing the velocity from Init stays in use.
                EftAim_Home(&w->dir, &w->pose.cur, &w->dir, objId, w->speed, p->turn);
                const f32 vw = w->pose.vel.w;
                w->pose.vel = Scaled(w->dir, w->speed);
                w->pose.vel.w = vw;
            }
            w->pose.cur.x = w->pose.cur.x + w->pose.vel.x;
            w->pose.cur.y = w->pose.cur.y + w->pose.vel.y;
            w->pose.cur.z = w->pose.cur.z + w->pose.vel.z;
        }
    }
    // Counted down after the motion test, so a delay of 3 skips three updates and the object moves
    // in the fourth.
    if (w->delay > kZero) w->delay = w->delay - kOne;
    // Life also runs down during the delay, after contact and while frozen.
    if (w->flags & kBlastObjHasLife) {
        w->lifeLeft = w->lifeLeft - kOne;
        if (w->lifeLeft <= kZero) w->flags |= kBlastObjStop;
    }
    if (EftShot_TestBits(objId, kEndEvent)) w->flags |= kBlastObjStop;
    if (w->flags & kBlastObjHasModel) EftBlastObj_UpdateModel(task);
    EftBlastObj_UpdateParts(objId, task, 0);
    // Tested after the parts, so they get one more pass before the task dies. Stop raised in
    // update 10 sets End there, and update 11 makes the task dead; neither files a hit.
    if (w->flags & kBlastObjEnd) {
        BtlTask_SetDead(task);
        return;
    }
    if (w->flags & kBlastObjStop) {
        w->flags |= kBlastObjEnd;
        return;
    }
    // The trail width waits as well, so the hit radius does not advance while hits are off.
    if (w->flags & kBlastObjNoHit) return;
    EftEmit_UpdateTrailWidth(w->set, Addr(&w->state));
    EftBlastObj_AddHit(task);
}

void EftBlastObj_PostUpdate(BtlTask *task) {
    EftBlastObj *w = Work(task);
    if (BtlScene_IsCharStopped(ObjId(w))) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->state));
    // Takes over the position written on the task and marks contact, which keeps the next Update
    // from flying on from there.
    if (task->result & kShotResultPlaced) {
        w->pose.cur.x = task->pos.x;
        w->pose.cur.y = task->pos.y;
        w->pose.cur.z = task->pos.z;
        w->flags |= kBlastObjContact;
    }
    // Only raises the request; the next Update passes it to the parts and sets End.
    if (task->result & kShotResultStopped) w->flags |= kBlastObjStop;
}

void EftBlastObj_Reset(BtlTask *task, u32) {
    EftBlastObj *w = Work(task);
    // The killed bit is shared with EftBlastObj_Kill, so the parts are killed once even when both
    // run.
    if (!(w->flags & kBlastObjKilled)) {
        w->flags |= kBlastObjKilled;
        EftEmit_KillAll(w->set, Addr(&w->state));
    }
    BtlTask_SetDead(task);
}

void EftBlastObj_Term(BtlTask *task) {
    EftBlastObj *w = Work(task);
    // Has to precede clearing the flags, since HasModel reads them. An id of -1 is never passed
    // on.
    if (HasModel(w)) EftObj_Destroy(w->model.obj);
    EftEmit_TermState(Addr(&w->state));
    w->flags = 0;
}

void EftBlastObj_Draw(BtlTask *) {}

// Walks every part of each type present in the set and spawns those that fit a selector. A
// non-zero reset takes the flags from the reset rule instead of from the owner's request and the
// Stop bit.
void EftBlastObj_UpdateParts(int objId, BtlTask *task, int reset) {
    EftBlastObj *w = Work(task);
    const GAddr set = w->set, state = Addr(&w->state);
    const u32 mask = EftEmit_PartMask(set);
    // Keeps the walk inside the selector array whatever the count says.
    const int sels = w->selCount < kEftBlastObjSels ? w->selCount : kEftBlastObjSels;
    for (int g = 0; g < kEftSetTypes; g++) {
        if (!(mask & (1u << g))) continue;
        const int n = EftEmit_PartCount(set, g);
        for (int idx = 0; idx < n; idx++) {
            const EftEmitDef *d = EftEmit_GetDef(set, g, idx);
            if (!d) continue;
            // The search ends at the first fit, so a part that fits both selectors is still
            // spawned once.
            bool match = false;
            for (int i = 0; i < sels && !match; i++)
                match = w->sel[i].kind == d->phase && (d->node == kAnyNode || w->sel[i].node == d->node);
            if (!match) continue;
            const u32 f = reset ? EftEmit_GetResetFlags(set, state, g, idx)
                                : EftEmit_GetFlagsFromReq(set, state, objId, g, idx, w->flags & kBlastObjStop, 0);
            // Uses the pose after this update's move. Flags of zero mean the part has nothing to
            // do in this step.
            if (f) EftEmit_SpawnOwn(set, state, Addr(&w->nodes), &w->pose.cur, &w->dir, g, idx, f, w->scale);
        }
    }
}

void EftBlastObj_AddHit(BtlTask *task) {
    EftBlastObj *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;  // no slot: nothing tells the passes whose shot it is
    // The trail width was brought up to date just before by Update. A width of 1.5 at scale 2
    // gives a radius of 3.
    const f32 r = w->scale * EftEmit_GetTrailWidth(Addr(&w->state));
    s32 recFlags = 0;
    if (w->flags & kBlastObjHeld) recFlags |= kBlastObjRecHeld;
    if (w->flags & kBlastObjLast) recFlags |= kBlastObjRecLast;
    EftShotScheme_AddHit(task, Addr(&w->hit.src), &w->pose, &w->pose.start, r, p->hitShape, recFlags);
}

// Builds the matrix from scale, then rotation, then translation. Without the animation flag the
// model simply points along its flight; with it, the animation is stepped first and its flags
// decide pitch and lift.
void EftBlastObj_UpdateModel(BtlTask *task) {
    EftBlastObj *w = Work(task);
    if (!HasModel(w)) return;  // the model could not be made: no model calls
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, w->scale);
    Vec4 pos = w->pose.cur;
    if (!(w->flags & kBlastObjModelAnim)) {
        const Vec4 d = ClampUnit(w->dir);
        Mtx_RotateY(&m, &m, Yaw(d));
        Mtx_RotateX(&m, &m, Pitch(d));
    } else {
        StepAnim(w);
        const Vec4 d = ClampUnit(w->dir);
        const bool frozen = (w->flags & kBlastObjFrozen) != 0;
        // While frozen the model turns by yaw alone and gets no lift, so it stays level at the
        // pose position.
        if (!frozen) Mtx_RotateX(&m, &m, Pitch(d));
        Mtx_RotateY(&m, &m, Yaw(d));
        if (!frozen) {
            const EftShotParam *p = Param(w);
            const s32 id = p ? p->id : 0;
            // The matrix already holds the scale, so it counts once more in the lift: at scale 2
            // the common lift comes out as 11 units, and technique 622, which scales its height
            // too, gets 22.
            const f32 h = id == kTwoHandTech ? w->scale * kLift : id == kTwoHandTechBig ? w->scale * kLiftBig : kLift;
            const Vec4 up{kZero, h, kZero, kOne};
            Vec4 lift;
            // The matrix has no translation yet, so the result is a pure offset along the turned
            // up axis. Translating first would add the position twice.
            Mtx_MulVec4(&lift, &m, &up);
            pos.x = pos.x + lift.x;
            pos.y = pos.y + lift.y;
            pos.z = pos.z + lift.z;
        }
    }
    Mtx_Translate(&m, &m, &pos);
    EftObj_SetMtx(w->model.obj, &m);
    EftObj_SetVisible(w->model.obj, 1);
    // Counts the updates since the current animation step began; StepAnim sets it back to zero on
    // each change.
    w->model.time = w->model.time + kOne;
}

// ---- Create and control ----------------------------------------------------------------------------

BtlTask *EftBlastObj_Create(const EftBlastObjArg *arg) { return Create(arg, 0); }
BtlTask *EftBlastObj_CreateWithModel(const EftBlastObjArg *arg, GAddr model) { return Create(arg, model); }

int EftBlastObj_IsAlive(BtlTask *h) { return EftFamily_IsAlive(&kKind, h); }
// Answers 1 from the moment End is set until the task is gone. A dead handle gives 0, just like a
// healthy object, so pair it with EftBlastObj_IsAlive.
int EftBlastObj_IsDying(BtlTask *h) {
    const EftBlastObj *w = Live(h);
    return w && (w->flags & kBlastObjEnd) ? 1 : 0;
}
// The soft end: the parts get their stop pass in the next Update.
int EftBlastObj_Stop(BtlTask *h) { return EftFamily_SetBits(&kKind, h, kBlastObjStop); }
// The hard end: the parts are killed at once, End skips the Stop stage, and the task dies in the
// next Update that runs.
int EftBlastObj_Kill(BtlTask *h) {
    return EftFamily_Control(Live(h), [](EftBlastObj &w) {
        w.flags |= kBlastObjEnd;
        if (w.flags & kBlastObjKilled) return;
        w.flags |= kBlastObjKilled;
        EftEmit_KillAll(w.set, Addr(&w.state));
    });
}
int EftBlastObj_MarkLast(BtlTask *h) { return EftFamily_SetBits(&kKind, h, kBlastObjLast); }
// Replaces the one-update delay from Init. Zero or less lets the object move in its next Update.
int EftBlastObj_SetDelay(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftBlastObj &w) { w.delay = frames; });
}
// Turns the model, the parts and the start of the homing, but leaves the velocity alone; that is
// rebuilt from dir only when the shot homes.
int EftBlastObj_SetDir(BtlTask *h, const Vec4 *dir) {
    return EftFamily_Control(Live(h), [&](EftBlastObj &w) { w.dir = *dir; });
}
// Holds until the next move, which overwrites prev with the current position. Useful before that
// to choose where the hit span begins.
int EftBlastObj_SetPrevPos(BtlTask *h, const Vec4 *pos) {
    return EftFamily_Control(Live(h), [&](EftBlastObj &w) { w.pose.prev = *pos; });
}

namespace {
int SetBit(BtlTask *h, s32 bit, int on) {
    return EftFamily_Control(Live(h), [&](EftBlastObj &w) { w.flags = on ? w.flags | bit : w.flags & ~bit; });
}
}  // namespace

int EftBlastObj_SetFrozen(BtlTask *h, int on) { return SetBit(h, kBlastObjFrozen, on); }
int EftBlastObj_SetHeld(BtlTask *h, int on) { return SetBit(h, kBlastObjHeld, on); }
int EftBlastObj_SetModelAnim(BtlTask *h, int anim) { return SetBit(h, kBlastObjModelAnim, anim); }
int EftBlastObj_SetNoHit(BtlTask *h, int on) { return SetBit(h, kBlastObjNoHit, on); }

int EftBlastObj_SetSel(BtlTask *h, int n, int kind, int node) {
    // Only two selectors exist: another index would write past them.
    if (n < 0 || n >= kEftBlastObjSels) return Live(h) ? 1 : 0;
    return EftFamily_Control(Live(h), [&](EftBlastObj &w) {
        w.sel[n] = EftBlastObjSel{kind, node};
        // Index 1 on a fresh object raises the count from 1 to 2; rewriting an index already in
        // use leaves it.
        if (n >= w.selCount) w.selCount++;
    });
}

int EftBlastObj_SetTarget(BtlTask *h, int on, const Vec4 *pos) {
    return EftFamily_Control(Live(h), [&](EftBlastObj &w) {
        if (!on) {
            // Free flight resumes from the last placed position with the velocity the object
            // already had.
            w.flags &= ~kBlastObjTarget;
            return;
        }
        w.flags |= kBlastObjTarget;
        // A null position keeps the earlier target, so steering can be switched back on without
        // naming one.
        if (pos) w.target = *pos;
    });
}

// The pointer leads into the task's work, so it must not be kept past the object's end.
EftHitPose *EftBlastObj_GetPose(BtlTask *h) {
    EftBlastObj *w = Live(h);
    return w ? &w->pose : nullptr;
}
