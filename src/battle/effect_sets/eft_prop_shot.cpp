// Prop shots (see battle/effect_sets/eft_prop_shot.h): the blast shot's start, phases, part walk,
// hit record and blur, with the prop object at the hand and in flight and the hold of
// technique 410.
#include "battle/effect_sets/eft_prop_shot.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Runs a blast shot that carries a model: the group task finds the model in the slot's pack, and
// each shot makes its own object from it. Update lets the fighter's events drive the phase, the
// effect parts and the object, in that order. PostUpdate then reads the task's result bits, which
// steer the next Update. Ending takes two steps: an ending flag starts a timer, and a finished
// flag kills the task one frame later. Technique 410 adds a hold between the two.
const BtlTaskCls gEftPropShotMgrClass = BtlTaskCls_Make(EftBlastMgr_Update, EftPropShotMgr_Init, EftBlastMgr_Term,
                                                        nullptr, EftBlastMgr_Reset, nullptr);
const BtlTaskCls gEftPropShotClass = BtlTaskCls_Make(EftPropShot_Update, EftPropShot_Init, EftPropShot_Term,
                                                     EftPropShot_PostUpdate, EftPropShot_Reset, EftBlast_Draw);

namespace {
static_assert(sizeof(EftPropShotMgr) <= 8192, "the group task's work area");

const EftPropShotNeighbours kReal = {BtlCharApi_ObjSetFlag100, BtlCharApi_ObjHasFlags42, BtlCharApi_GetCostume};
// Calls to these three fighter functions go through this pointer, so a test can swap them;
// EftPropShot_SetNeighboursForTest puts kReal back when given null.
const EftPropShotNeighbours *sN = &kReal;

// Rows of the node table: the object rides on the hand, while the shot leaves from the muzzle.
constexpr int kHandSlot = 0, kMuzzleSlot = 1;
constexpr int kBodyNode = 17;
constexpr int kModelEntry = 1;
constexpr f32 kBobStepRand = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kBobStepBase = F32(0x3D4CCCCC);  // 0.049999997
constexpr f32 kBobAmp = F32(0x3ECCCCCC);       // 0.39999998

struct PropPreset {
    s16 id;
    f32 scale, flyScale;
    s32 flags;
};
// Technique 705 shows both scales at work: its object is 1 in the hand and 5 once fired. An id
// with no row keeps the zeros of InitProp, so its matrix shrinks the object to nothing.
constexpr PropPreset kPresets[] = {
    {357, F32(0x3ECCCCCC), kOne, kPropFollowsHand | kPropBobs},
    {358, F32(0x3F199999), kOne, kPropFollowsHand},
    {410, kOne, kOne, kPropHalfTurn},
    {503, kOne, kOne, kPropFollowsHand},
    {504, F32(0x40400000), kOne, kPropHalfTurn},
    {505, F32(0x40000000), kOne, kPropHalfTurn},
    {705, kOne, F32(0x40A00000), kPropHalfTurn | kPropFollowsHand},
};

EftPropShot *Work(BtlTask *t) { return Port_Ptr<EftPropShot>(t->work); }
EftShotSlot *Slot(const EftBlast *b) { return b->src ? Port_Ptr<EftShotSlot>(b->src) : nullptr; }
const EftShotParam *Param(const EftBlast *b) {
    const EftShotSlot *s = Slot(b);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
// Null when the shot has no parent or the parent has no work area; EftPropShot_Init then finishes
// the shot at once.
EftPropShotMgr *Group(const BtlTask *shot) {
    const BtlTask *g = BtlTask_GetParent(shot);
    return g && g->work ? Port_Ptr<EftPropShotMgr>(g->work) : nullptr;
}
bool Has(int objId, u32 bits) { return EftShot_TestBits(objId, bits) != 0; }
Vec4 Scaled(const Vec4 &v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, kZero}; }

// Fills the settings from the table and creates the object hidden. obj is -1 when the group found
// no model, and later code tests for that before using it.
void InitProp(EftPropShot *w, s16 id, GAddr model) {
    EftProp &pr = w->prop;
    std::memset(static_cast<void *>(&pr), 0, sizeof pr);
    for (const PropPreset &p : kPresets)
        if (p.id == id) {
            pr.scale = p.scale;
            pr.flyScale = p.flyScale;
            pr.flags = p.flags;
        }
    if (id == 357) {
        // With 0.5 from both random draws the step is about 0.1 pi, or 0.314 radians a frame, and
        // the amplitude about 0.6.
        pr.bobStep = (BtlScene_RandF() * kBobStepRand + kBobStepBase) * kMathfPi;
        pr.bobAmp = BtlScene_RandF() * kBobAmp + kBobAmp;
    }
    pr.obj = model ? EftObj_Create(&pr.objArg, model) : -1;
    if (pr.obj >= 0) EftObj_SetVisible(pr.obj, 0);
}

// Moves the object from hand to flight. It runs after StepPhase, so on the fire frame the head is
// already at the muzzle and the object goes there at once.
void UpdateProp(EftPropShot *w, int objId) {
    EftProp &pr = w->prop;
    if (Has(objId, kEftEvtStart)) {
        if (pr.flags & kPropFollowsHand) pr.flags |= kPropVisible;
        pr.pos = w->b.node.n[kHandSlot][0].pos;
        pr.flags |= kPropAtHand;
    }
    if (Has(objId, kEftEvtFire)) {
        // An object that does not follow the hand stays hidden until the fire event and first
        // shows here.
        if (!(pr.flags & kPropFollowsHand)) pr.flags |= kPropVisible;
        pr.flags = (pr.flags & ~kPropAtHand) | kPropFlying;
    }
    if (w->b.flags & (kBlastEnding | kBlastEndNow)) pr.flags &= ~kPropVisible;
    // Firing clears kPropAtHand, so the bob stops then, but the offset it had reached is still
    // added in flight.
    if (pr.flags & kPropAtHand) {
        if (pr.flags & kPropFollowsHand) pr.pos = w->b.node.n[kHandSlot][0].pos;
        if (pr.flags & kPropBobs) {
            pr.bobAngle = pr.bobAngle + pr.bobStep;
            // The cosine is added up frame by frame, so the height swings by roughly bobAmp /
            // bobStep: 0.6 / 0.314 is about 1.9 units.
            pr.offset.y = pr.offset.y + Port_cosf(pr.bobAngle) * pr.bobAmp;
        }
    }
    if (pr.flags & kPropFlying) {
        pr.pos = w->b.head;
        pr.scale = pr.flyScale;
    }
    if (!(pr.flags & kPropVisible) || pr.obj < 0) return;
    const Vec4 &d = w->b.dir;
    const f32 s = -d.y;
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, pr.scale);
    if (pr.flags & kPropHalfTurn) Mtx_RotateY(&m, &m, kMathfPi);
    // Rounding can push a unit direction's y just past 1, which asin cannot take, so it is
    // clamped. A direction of (1, 0, 0) gives pitch 0 and, on the next line, yaw pi / 2.
    Mtx_RotateX(&m, &m, EftMath_WrapAngle(Port_asinf(s < kMinusOne ? kMinusOne : s > kOne ? kOne : s)));
    Mtx_RotateY(&m, &m, EftMath_WrapAngle(Port_atan2f(d.x, d.z)));
    // The offset is added after the turns, so the bob stays vertical however the shot points.
    Mtx_Translate(&m, &m, &pr.offset);
    Mtx_Translate(&m, &m, &pr.pos);
    EftObj_SetMtx(pr.obj, &m);
}

// Takes the shot from waiting to fired and from flying to ended; EftPropShot_Update makes the step
// from fired to flying. A shot fired on frame 10 therefore first moves on frame 12.
void StepPhase(BtlTask *task, EftPropShot *w, const EftShotParam &p, int objId) {
    EftBlast *b = &w->b;
    switch (task->chr) {
    case kBlastWaiting:
        if (Has(objId, kEftEvtFire)) {
            b->flags |= kBlastHits;
            b->origin = b->node.n[kMuzzleSlot][0].pos;
            // The head must be set before AimKeep, which is given it, and the velocity is built
            // from the direction that call leaves.
            b->head = b->origin;
            BtlCharApi_GetNodePos(objId, kBodyNode, &b->tail);
            EftShotScheme_AimKeep(&b->hit, Slot(b), &b->dir, &b->head, objId);
            b->vel = Scaled(b->dir, b->speed);
            if (b->flags & kPropShotHold) {
                sN->setFlag100(objId, 1);
                // Remembers that the fighter's flag is up, so that Term lowers it only if this
                // shot raised it.
                b->flags |= kPropShotFlagged;
            }
            task->chr = kBlastFired;
        }
        break;
    case kBlastFlying:
        EftShotScheme_Fly(task, &b->head, &b->tail, &b->dir, &b->vel, b->speed, b->flags & kBlastPlaced, p, objId);
        if (Has(objId, kEftEvtEnd)) {
            b->flags |= kBlastEnding | kBlastEndEvent;
            task->chr = kBlastEnded;
        }
        break;
    default: break;  // one frame at the muzzle; after the end event the shot stops
    }
}
}  // namespace

void EftPropShot_SetNeighboursForTest(const EftPropShotNeighbours *n) { sN = n ? n : &kReal; }

// Returns null on success, otherwise the reason as text for the log; the model address stays 0 on
// failure.
const char *EftPropShot_ReadModel(GAddr pack, u32 bytes, int id, int costume, GAddr *model) {
    *model = 0;
    if (!pack) return "no pack";
    u32 start, size;
    const char *why = nullptr;
    if (EftCharPack_Entry(pack, bytes, kModelEntry, &start, &size, &why) != EftCharPackEntry::Found)
        return why ? why : "no model entry";
    if (id != kEftPropHoldTech) {
        *model = pack + start;
        return nullptr;
    }
    // For technique 410 the entry is itself a pack with one model per costume, starting at entry
    // 1: costume 0 takes entry 1, costume 2 takes entry 3.
    u32 at, n;
    if (costume < 0 || EftCharPack_Entry(pack + start, size, costume + 1, &at, &n, &why) != EftCharPackEntry::Found)
        return why ? why : "no model for the costume";
    *model = pack + start + at;
    return nullptr;
}

// ---- The slot's group ------------------------------------------------------------------------------

void EftPropShotMgr_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftPropShot), kEftPropShots, "prop shot");
    if (!task->work) return;
    EftPropShotMgr *g = Port_Ptr<EftPropShotMgr>(task->work);
    g->model = 0;
    g->refused = 0;
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    const EftShotParam *p = s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    // model and refused both stay 0 here, so a missing pack does not refuse the shot; it only
    // leaves it without an object.
    if (!s || !s->pack || !p) return;
    const u32 bytes = Heap_BytesFrom(s->pack);
    const int costume = p->id == kEftPropHoldTech ? sN->costume(s->arg.objId) : 0;
    if (const char *why = EftPropShot_ReadModel(s->pack, bytes ? bytes : 0xFFFFFFFFu, p->id, costume, &g->model)) {
        // The technique's prop must come from the pack; a wrong costume or entry starts nothing.
        g->refused = 1;
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: effect: prop shot: fighter %d technique %d costume %d: %s, no shot\n", s->arg.objId, p->id,
                 costume, why);
    }
}

// ---- The shot --------------------------------------------------------------------------------------

void EftPropShot_Init(BtlTask *task, u32 slot) {
    EftPropShot *w = Work(task);
    std::memset(static_cast<void *>(w), 0, sizeof *w);
    EftBlast *b = &w->b;
    task->chr = kBlastWaiting;
    b->src = slot;
    const EftShotSlot *s = Slot(b);
    const EftShotParam *p = Param(b);
    b->objId = s ? s->arg.objId : 0;
    b->superShot = p && p->kind != 0;
    if (p) {
        b->speed = p->speed;
        b->scale = b->radius = b->drawScale = p->scale;
    }
    b->set = EftShotSetGroup_Set(task);
    EftEmit_InitState(b->set, Addr(&b->emit));
    // A second width in the set replaces the technique's speed, so this must follow both the
    // parameter step and EftEmit_InitState.
    if (EftEmit_HasWidth2(b->set)) {
        b->speed = EftEmit_GetWidth2(Addr(&b->emit));
        b->flags |= kBlastWidthSpeed;
    }
    b->life = EftEmit_GetEndFrames(b->set);
    EftShotScheme_FillHitSrc(&b->hit, s);
    const EftPropShotMgr *g = Group(task);
    InitProp(w, p ? p->id : 0, g ? g->model : 0);
    if (p && p->id == kEftPropHoldTech) b->flags |= kPropShotHold;
    BtlTask_SetOwnerTag(task, b->objId != 0 ? kBtlTaskTagSide1 : kBtlTaskTagSide0);
    const bool bound = b->set && Port_Ptr<EftEmitSet>(b->set)->hdr != 0;
    // The shot is only marked here; its first running Update sees finished without ending and
    // kills the task before any sound or part starts.
    if (!bound || !p || !g || g->refused) b->flags |= kBlastFinished;  // nothing to show
}

void EftPropShot_Update(BtlTask *task) {
    EftPropShot *w = Work(task);
    EftBlast *b = &w->b;
    const int objId = b->objId;
    // While the fighter is stopped nothing advances, the ending timer included.
    if (BtlScene_IsCharStopped(objId)) return;
    const EftShotParam *p = Param(b);
    // Finished without ending is the mark Init leaves. A shot that ended normally has both flags
    // and goes on to the foot of this function, where the hold's flag is lowered.
    if (!p || (b->flags & kBlastFinished && !(b->flags & kBlastEnding))) {
        BtlTask_SetDead(task);
        return;
    }
    if (p->kind == 0) EftShot_PlayFireSound(objId, Slot(b)->arg.slot);
    EftEmit_UpdateNodesReq(b->src, Addr(&b->node));
    const u8 phaseBefore = task->chr;
    // A technique that gives no start event still starts on the fire event, and StepPhase below
    // sees that same event in this frame.
    if (!(b->flags & kBlastStarted)) {
        if (Has(objId, kEftEvtStart)) {
            EftAim_GetDir(&b->dir, &b->node.n[kHandSlot][0].pos, objId);
            task->chr = kBlastWaiting;
            b->flags |= kBlastStarted;
        } else if (Has(objId, kEftEvtFire)) {
            task->chr = kBlastWaiting;
            b->flags |= kBlastStarted;
        }
    }
    if (b->flags & kBlastStarted) StepPhase(task, w, *p, objId);
    if (Has(objId, kEftEvtInterrupted)) {
        b->flags |= kBlastEnding;
        // After the end event an interruption lets the set's life run out; before it, the shot is
        // due without waiting for the timer.
        if (!(b->flags & kBlastEndEvent)) b->flags |= kBlastEndNow;
    }
    EftBlast_UpdateParts(objId, task, b->set, 0);
    UpdateProp(w, objId);
    if (p->flags & kShotParamBlur) EftBlast_UpdateBlur(task);
    if (phaseBefore == kBlastFired) task->chr = kBlastFlying;

    if (b->flags & kBlastEnding) b->timer = b->timer + kOne;
    // The timer has already been raised this frame: with a life of 30 the shot is due on its 30th
    // ending frame.
    const bool due = (b->flags & kBlastEndNow) || b->timer >= b->life;
    if ((b->flags & kBlastEnding) && (b->flags & kPropShotHold) && !(b->flags & kBlastFinished) && due) {
        // Once due, technique 410 waits until hasFlags42 turns false. If it is false already, the
        // wait bit is set and cleared in one pass and the shot finishes this same frame.
        if (!(b->flags & kPropShotWait)) {
            if (b->superShot) EftShot_SetHeldFlagA8(objId);
            b->flags |= kPropShotWait;
        }
        if ((b->flags & kPropShotWait) && !sN->hasFlags42(objId)) b->flags &= ~kPropShotWait;
    }
    // Finished is set further down, so this branch runs a frame later, after one more part walk.
    if (b->flags & kBlastFinished) {
        if (b->flags & kPropShotHold) {
            sN->setFlag100(objId, 0);
            b->flags &= ~kPropShotFlagged;
        }
        BtlTask_SetDead(task);
    } else if (b->flags & kBlastEnding) {
        if (!(b->flags & kPropShotWait) && due) b->flags |= kBlastFinished;
    } else if ((b->flags & kBlastHits) && (p->flags & kShotParamHits)) {
        EftEmit_UpdateTrailWidth(b->set, Addr(&b->emit));
        EftBlast_AddHit(task);
    }
}

void EftPropShot_PostUpdate(BtlTask *task) {
    EftPropShot *w = Work(task);
    EftBlast *b = &w->b;
    // Visibility is set before the stopped test, so the object can still be hidden or shown while
    // the fighter is frozen.
    if (w->prop.obj >= 0)
        EftObj_SetVisible(w->prop.obj, (w->prop.flags & kPropVisible) && !BtlScene_IsEffectHidden(b->objId, 1));
    if (BtlScene_IsCharStopped(b->objId)) return;
    EftEmit_UpdateAlive(b->set, Addr(&b->emit));
    if (task->tag & kEftTagHitFighter) EftEmit_MarkKind6(b->set, Addr(&b->emit));  // keeps hitting
    // StepPhase hands this bit to EftShotScheme_Fly on the next Update; it is dropped again as
    // soon as the result no longer carries it.
    if (task->result & kShotResultPlaced) {
        EftShotScheme_Place(task, &b->head, &b->tail);
        b->flags |= kBlastPlaced;
    } else {
        b->flags &= ~kBlastPlaced;
    }
    if (task->result & kShotResultStopped) b->flags |= kBlastEnding;
}

void EftPropShot_Reset(BtlTask *task, u32 mask) { EftBlast_Reset(task, mask); }

void EftPropShot_Term(BtlTask *task) {
    EftPropShot *w = Work(task);
    EftBlast *b = &w->b;
    EftEmit_TermState(Addr(&b->emit));
    if (w->prop.obj >= 0) EftObj_Destroy(w->prop.obj);
    w->prop.obj = -1;
    if (b->flags & kPropShotHold) {
        // Ended by a reset after the fire event: the fighter's flag would stay set.
        if (b->flags & kPropShotFlagged) sN->setFlag100(b->objId, 0);
    } else if (b->superShot) {
        // Technique 410 is left out, because Update raises this flag itself when the hold begins.
        EftShot_SetHeldFlagA8(b->objId);
    }
}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
const EftShotKind kPropKind = {&gEftPropShotMgrClass, &gEftPropShotClass};
}
const EftShotKind *EftShotKind_Prop() { return &kPropKind; }
