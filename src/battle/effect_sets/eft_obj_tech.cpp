// Object techniques (see battle/effect_sets/eft_obj_tech.h): the blast shot's start, phases and hit
// record for the body, a held point moved by the motion mode, a posed model, rings, and the hold of
// a cleanly hit victim.
#include "battle/effect_sets/eft_obj_tech.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "vu0/camera.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Plays a technique as a flying body plus, depending on its mode, a second held point, a posed
// model or a row of rings. The group task loads the model and the ring mesh that its shots share.
// In an update a shot turns events into a phase and flags, flies the body, lets the mode move the
// rest, walks the parts and offers its hit record. The post-update reads the hit's outcome from
// the task's tag: a guard or the stage ends the shot, while a clean hit starts a hold in which the
// held point takes over from the body. The flags in the work area link these steps, so their order
// matters.
const BtlTaskCls gEftObjTechMgrClass = BtlTaskCls_Make(EftObjTechMgr_Update, EftObjTechMgr_Init, EftObjTechMgr_Term,
                                                       nullptr, EftObjTechMgr_Reset, nullptr);
const BtlTaskCls gEftObjTechClass = BtlTaskCls_Make(EftObjTech_Update, EftObjTech_Init, EftObjTech_Term,
                                                    EftObjTech_PostUpdate, EftObjTech_Reset, EftObjTech_Draw);

namespace {
// The mode is fixed at the shot's start from the technique id and decides what UpdateMotion moves.
enum : int { kModeThrown = 0, kModeOnTarget = 1, kModeCarried = 2, kModeRings = 3 };
constexpr s16 kThrownTechs[] = {499, 642};
constexpr s16 kOnTargetTech = 680, kCarriedTech = 354, kOneRingTech = 359, kThreeRingTech = 360;

constexpr u32 kEvt10 = 0x10, kEvt20 = 0x20;
constexpr int kHandSlot = 0, kMuzzleSlot = 1, kHeldSlot = 3;
constexpr int kBodyNode = 17, kOppNode = 3, kCarryNode = 31, kCarryBase = 21, kCarryTip = 25;
constexpr int kModelPackEntry = 1, kRingModelEntry = 1, kRingTexEntry = 2;
constexpr u32 kTagFighter = 0x1, kTagGuarded = 0x2, kTagStage = 0x4;
constexpr u32 kTagClearOnLaunch = 0x1 | 0x4 | 0x200;  // the last hit outcome and the impact-spawned mark
constexpr f32 kRingRoll = F32(0xBFC90FDA);  // -1.5707963
constexpr f32 kRingStep = F32(0xC1A00000);  // -20
constexpr f32 kRingGrow = F32(0x3E999999);  // 0.29999998
// Multiplied by the opponent's scale at the start of a hold, so the gaps between rings grow with
// the victim.
constexpr f32 kHeldRingStep = F32(0xC0800000);  // -4 x the opponent's scale
constexpr f32 kRingLength = F32(0x40000000);  // 2 x scale
constexpr f32 kRingWidth = F32(0x3FC00000);   // 1.5 x scale
constexpr f32 kHoldLate = kHalf, kHoldEarly = F32(0x3F4CCCCC);  // 0.79999995

EftObjTech *Work(BtlTask *t) { return Port_Ptr<EftObjTech>(t->work); }
// Null when the shot has no parent or the parent has no work area; the callers test for that.
EftObjTechMgr *Mgr(const BtlTask *t) {
    const BtlTask *g = BtlTask_GetParent(t);
    return g && g->work ? Port_Ptr<EftObjTechMgr>(g->work) : nullptr;
}
EftShotSlot *Slot(const EftObjTech *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
const EftShotParam *Param(const EftObjTech *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
Vec4 NodePos(int objId, int node) {
    Vec4 p{};
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}
// Unit direction from the second point to the first, with w forced to zero so that it acts as a
// direction and not a position.
Vec4 Toward(const Vec4 &to, const Vec4 &from) {
    Vec4 d{};
    Vec3_Sub(&d, &to, &from);
    Vec3_Normalize(&d, &d);
    d.w = kZero;
    return d;
}
Vec4 Scaled(const Vec4 &v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, kZero}; }
void Add3(Vec4 &a, const Vec4 &b) {
    a.x = a.x + b.x;
    a.y = a.y + b.y;
    a.z = a.z + b.z;
}
// Rounding can leave a normalised component just outside the range, and an arcsine of such a value
// is not a number. 1.0000001 becomes 1.
f32 Clamp1(f32 a) { return a < kMinusOne ? kMinusOne : a > kOne ? kOne : a; }
Vec4 Clamped(const Vec4 &d) { return Vec4{Clamp1(d.x), Clamp1(d.y), Clamp1(d.z), kZero}; }
bool Own(int objId, u32 bit) { return EftShot_TestBits(objId, bit) != 0; }
bool HasModel(const BtlTask *t) {
    const EftObjTechMgr *m = Mgr(t);
    return m && m->modelPack;
}
// Returns a reference into the work area, so the value changes when the nodes are refreshed at the
// start of an update.
const Vec4 &SlotPos(const EftObjTech *w, int slot) { return w->nodes.n[slot][0].pos; }

// Scale, rotation and translation are applied in this order so that the position itself is neither
// scaled nor turned.
void Pose(EftObjTech *w, const Vec4 &pos, const Vec4 &angles) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, w->scale);
    Mtx_RotateZXY(&m, &m, &angles);
    Mtx_Translate(&m, &m, &pos);
    EftObj_SetMtx(w->model.objId, &m);
}

// Works on as many rings as rings.count says, so the count has to be set first. For three rings, a
// step of -20 and a growth of 0.3 give offsets 0, -20, -40 and scales 1, 1.3, 1.6.
void SetRingParams(EftObjTech *w, f32 roll, f32 step, f32 grow) {
    f32 off = kZero, sc = kOne;
    for (int i = 0; i < w->rings.count; i++) {
        w->rings.roll[i] = roll;
        w->rings.offset[i] = off;
        w->rings.scale[i] = sc;
        off = off + step;
        sc = sc + grow;
    }
}

void PlaceRings(EftObjTech *w, const Vec4 &pos, f32 yaw, f32 width, f32 length) {
    for (int i = 0; i < w->rings.count; i++) {
        Mtx44 m;
        Mtx_StoreIdentity(&m);
        // The ring's own scale widens it but leaves its length alone, so later rings in a growing
        // row are broader and not longer.
        const Vec4 diag{width * w->rings.scale[i], length, width * w->rings.scale[i], kOne};
        Mtx_ScaleDiag(&m, &m, &diag);
        const Vec4 angles{EftMath_WrapAngle(w->rings.roll[i]), yaw, kZero, kZero};
        Mtx_RotateZXY(&m, &m, &angles);
        const f32 o = w->rings.offset[i];
        // A negative offset puts the ring behind the position, against the direction.
        const Vec4 at{pos.x + w->dir.x * o, pos.y + w->dir.y * o, pos.z + w->dir.z * o, kOne};
        Mtx_Translate(&m, &m, &at);
        EftMesh_SetMtx(&w->rings.ring[i], &m);
    }
}

void UpdateMotion(BtlTask *task, EftObjTech *w, const EftShotParam &p) {
    const int o = w->objId;
    const int opp = BtlCharApi_GetOpponentObjId(o);
    switch (w->mode) {
    case kModeThrown:
        // This event starts the point at the hand or other node named by the parameters. From here
        // on it follows that node until it is launched.
        if (Own(o, kEvt10)) {
            w->held.start = NodePos(o, w->node);
            w->held.cur = w->held.start;
            EftAim_GetDir(&w->dir, &w->held.cur, o);
            w->held.vel = Scaled(w->dir, w->speed);
            w->flags |= kObjTechFollowsNode;
        }
        if (Own(o, kEvt20)) {
            // The speed is taken from the parameters again because the emitter's width may have
            // changed it during the flight.
            w->speed = p.speed;
            EftAim_GetDir(&w->dir, &w->held.cur, o);
            w->held.vel = Scaled(w->dir, w->speed);
            w->flags |= kObjTechHits;
            // The launch may hit again: the previous outcome is forgotten.
            task->tag &= ~kTagClearOnLaunch;
            w->flags |= kObjTechLaunched;
        }
        // Saved before the move, so that prev and cur span this update's step.
        w->held.prev = w->held.cur;
        // A launch wins over following the node, and since its flag was set just above, the point
        // already moves in the launch update.
        if (w->flags & kObjTechLaunched) Add3(w->held.cur, w->held.vel);
        else if (w->flags & kObjTechFollowsNode) w->held.cur = NodePos(o, w->node);
        if (HasModel(task) && (w->flags & kObjTechFollowsNode)) {
            const Vec4 c = Clamped(w->dir);
            // The yaw gets half a turn more than the direction: flying along (0, 0, 1) gives pitch
            // 0 and a yaw of pi, so the model's own +z side faces backwards.
            const Vec4 a{EftMath_WrapAngle(Port_asinf(c.y)), EftMath_WrapAngle(Port_atan2f(c.x, c.z) + kMathfPi), kZero,
                         kZero};
            Pose(w, w->held.cur, a);
        }
        break;
    case kModeOnTarget:
        // Outside a hold this mode moves nothing here, and the body's flight is all there is.
        if (w->flags & kObjTechHolding) w->held.cur = NodePos(opp, kOppNode);
        break;
    case kModeCarried:
        if (Own(o, kEftEvtFire)) w->flags |= kObjTechShown;
        if (w->flags & kObjTechShown) {
            const bool holding = w->flags & kObjTechHolding;
            // Before the hold the carried point sits on the shooter and drives the body; during it
            // the point sits on the opponent and drives the held point. As this runs after the
            // flight step, the node's position replaces the flown one.
            const int who = holding ? opp : o;
            const Vec4 at = NodePos(who, kCarryNode);
            (holding ? w->held.cur : w->body.cur) = at;
            if (HasModel(task)) {
                const Vec4 base = NodePos(who, kCarryBase);
                const Vec4 z = Toward(NodePos(who, kCarryTip), base), y = Toward(at, base);
                Vec4 zy{}, x{};
                Vec3_Cross(&zy, &z, &y);
                Vec3_Cross(&x, &z, &zy);
                Vec3_Normalize(&x, &x);
                Mtx44 rows;
                Mtx_StoreIdentity(&rows);
                rows.row[0] = Vec4{y.x, y.y, y.z, kZero};
                rows.row[1] = Vec4{x.x, x.y, x.z, kZero};
                rows.row[2] = Vec4{z.x, z.y, z.z, kZero};
                Vec4 a{};
                Mtx_AxisZToEuler(&a, &rows);
                Pose(w, at, a);
            }
        }
        break;
    case kModeRings: {
        const bool rings = p.flags & kShotParamRings;
        if (w->flags & kObjTechHolding) {
            w->held.cur = NodePos(opp, kBodyNode);
            // Points down, so the negative offsets set below stack the rings upwards. With an
            // opponent scale of 1 and a step of -4, three rings stand 0, 4 and 8 above the body
            // node.
            w->dir = Vec4{kZero, kMinusOne, kZero, kOne};
            // True in the hold's first update alone, because UpdateEmitters sets the walked flag
            // later in that update. The rings are laid out once and then keep their values.
            if (!(w->flags & kObjTechHoldWalked) && rings) {
                const f32 step = p.id == kThreeRingTech ? BtlScene_GetCharScale(opp) * kHeldRingStep : kZero;
                SetRingParams(w, kZero, step, kZero);
            }
        }
        // Lets a technique with this flag show its ring at the hand before anything is fired.
        if (Own(o, kEftEvtStart) && (w->flags & kObjTechRingsAtStart)) w->flags |= kObjTechShown;
        if (Own(o, kEftEvtFire)) w->flags |= kObjTechShown | kObjTechFireSeen;
        if (Own(o, kEvt10)) w->flags |= kObjTechEvt10Seen;
        if (rings && (w->flags & kObjTechShown)) {
            f32 len = w->scale * kRingLength, width = w->scale * kRingWidth;
            if (w->flags & kObjTechHolding) {
                // The rings shrink when event 0x10 has been seen. With both scales at 1 the width
                // goes from about 1.2 to 0.75 and the length from about 1.6 to 1.
                const f32 k = (w->flags & kObjTechEvt10Seen) ? kHoldLate : kHoldEarly;
                const f32 s = BtlScene_GetCharScale(opp) * k;
                PlaceRings(w, w->held.cur, kZero, width * s, len * s);
            } else {
                const Vec4 c = Clamped(w->dir);
                const f32 yaw = EftMath_WrapAngle(Port_atan2f(c.x, c.z));
                // Fired rings follow the body at double size: a scale of 1 gives width 3 and
                // length 4, against 1.5 and 2 at the hand.
                if (w->flags & kObjTechFireSeen) PlaceRings(w, w->body.cur, yaw, width + width, len + len);
                else PlaceRings(w, SlotPos(w, kHandSlot), yaw, width, len);
            }
        }
        break;
    }
    default: break;
    }
}

void UpdateEmitters(EftObjTech *w) {
    const GAddr set = w->mgr, state = Addr(&w->emit), nodes = Addr(&w->nodes);
    // Covers the shot before the hold and the one walk in which the hold is first seen. After that
    // the parts are spawned at the held point by the loop below.
    if (!(w->flags & kObjTechHolding) || !(w->flags & kObjTechHoldWalked)) {
        if (w->flags & kObjTechHolding) w->flags |= kObjTechHoldWalked;  // this walk still plays the body
        EftShotScheme_WalkParts(set, state, nodes, w->objId, &w->body.cur, &w->dir, w->flags & kObjTechEnding,
                                w->flags & kObjTechEndNow, EftShotWalk::Events, w->scale);
        return;
    }
    // Declared outside the loops on purpose: once a part clears it, it stays clear for the rest of
    // this walk, whereas the ending value is taken afresh for each part.
    int kill = w->flags & kObjTechEndNow;
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            const EftEmitDef *d = EftEmit_GetDef(set, t, idx);
            int ending = w->flags & kObjTechFinishing;
            // A part that keeps emitting while held (byte 9 clear, a positive rate) plays on, and
            // neither it nor the parts after it are killed.
            if (d && d->endPhase == 0 && d->rate > kZero) {
                ending = 0;
                kill = 0;
            }
            const u32 f = EftEmit_GetFlagsFromReq(set, state, w->objId, t, idx, ending, kill);
            if (f) EftEmit_SpawnOwn(set, state, nodes, &w->held.cur, &w->dir, t, idx, f, w->scale);
        }
    }
}

// The radius follows the emitter's trail width, so the caller updates that width first. Once the
// hold has been walked, the record is built on the held point, which lets a launched point strike
// after the body has already hit.
void AddHit(BtlTask *task, EftObjTech *w, const EftShotParam &p) {
    const f32 r = w->hitScale * EftEmit_GetTrailWidth(Addr(&w->emit));
    const bool held = w->flags & kObjTechHoldWalked;
    const s32 rec = held ? kObjTechRecHeld : w->mode == kModeThrown ? kObjTechRecThrown : 0;
    EftShotScheme_AddHit(task, Addr(&w->hit.src), held ? &w->held : &w->body, &SlotPos(w, kMuzzleSlot), r,
                         p.hitShape, rec);
}
}  // namespace

// The ring count is written in all cases and is zero outside the ring mode. An id in none of the
// lists is treated as thrown.
int EftObjTech_ModeOf(s16 id, int *rings) {
    *rings = 0;
    for (s16 t : kThrownTechs)
        if (id == t) return kModeThrown;
    if (id == kOnTargetTech) return kModeOnTarget;
    if (id == kCarriedTech) return kModeCarried;
    if (id == kOneRingTech || id == kThreeRingTech) {
        *rings = id == kOneRingTech ? 1 : kEftObjTechRings;
        return kModeRings;
    }
    return kModeThrown;
}

// ---- The slot's group ------------------------------------------------------------------------------

void EftObjTechMgr_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftObjTech), kEftObjTechShots, "object technique");
    if (!task->work) return;
    EftObjTechMgr *m = Port_Ptr<EftObjTechMgr>(task->work);
    // Clears just the part behind the shared group head, because the call above has already filled
    // that head and wiping it would lose the set.
    std::memset(reinterpret_cast<u8 *>(m) + sizeof(EftShotSetGroup), 0, sizeof *m - sizeof(EftShotSetGroup));
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    const EftShotParam *p = s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    if (!p) return;
    if (p->flags & kShotParamModel)
        m->modelPack = EftShotScheme_PackEntry(s->pack, kModelPackEntry, "object technique: model", s->chr);
    if (p->flags & kShotParamRings) {
        // The rings' entry is itself a pack, so the mesh and the textures are looked up inside it
        // and not in the slot's pack.
        const GAddr base = EftShotScheme_PackEntry(s->pack, kModelPackEntry, "object technique: rings", s->chr);
        m->ringModel = EftShotScheme_PackEntry(base, kRingModelEntry, "object technique: ring mesh", s->chr);
        m->ringTex = EftShotScheme_PackEntry(base, kRingTexEntry, "object technique: ring textures", s->chr);
        // The mark is set only with a mesh at hand. Shots check it before copying the prototype
        // and drop their rings without it.
        if (m->ringModel) {
            EftMesh_Init(&m->ringProto, m->ringModel);
            m->ringsOk = 1;
        }
        if (m->ringTex) EftTexSet_Load32(&m->ringTexSet, m->ringTex);
    }
}

void EftObjTechMgr_Update(BtlTask *task) {
    // The shared update runs first; the check below then looks at whether the list of shots has a
    // head.
    EftShotSetGroup_Update(task);
    EftObjTechMgr *m = task->work ? Port_Ptr<EftObjTechMgr>(task->work) : nullptr;
    // The rings' textures stay while a shot may draw them.
    if (m && m->ringTex && task->child && Port_Ptr<BtlTaskList>(task->child)->head)
        EftTexSet_Keep32(&m->ringTexSet, 1, 0);
}
void EftObjTechMgr_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
void EftObjTechMgr_Reset(BtlTask *, u32) {}

// ---- The shot --------------------------------------------------------------------------------------

void EftObjTech_Init(BtlTask *task, u32 slot) {
    EftObjTech *w = Work(task);
    // Flags, timer and points rely on starting at zero. The model's id is the exception and is set
    // apart below.
    std::memset(w, 0, sizeof *w);
    task->chr = kObjTechWaiting;
    w->src = slot;
    // Prepares the emitter state and the hit source and returns the rest of the opening values,
    // which are copied into the work area.
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->emit), &w->hit);
    w->mgr = op.set;
    w->objId = op.objId;
    w->superShot = op.superShot;
    w->speed = op.speed;
    w->life = op.life;
    // Zero could be a real object id, so -1 stands for no model; the end of the shot destroys the
    // object only for an id of zero or more.
    w->model.objId = -1;
    if (op.widthSpeed) w->flags |= kObjTechWidthSpeed;
    const EftShotParam *p = op.param;
    if (p) {
        w->scale = w->hitScale = p->scale;
        w->node = p->nodes[kHeldSlot];
        int rings = 0;
        w->mode = EftObjTech_ModeOf(p->id, &rings);
        // Must come before the ring parameters are filled in, since those loops run up to this
        // count.
        w->rings.count = rings;
        if (p->id == kOneRingTech) w->flags |= kObjTechRingsAtStart;
    }
    EftObjTechMgr *m = Mgr(task);
    if (m && m->modelPack) {
        w->model.pack = m->modelPack;
        w->model.arg.model = m->modelPack;
        w->model.arg.size = sizeof(EftObjRes);
        w->model.objId = static_cast<s8>(EftObj_Create(&w->model.arg, m->modelPack));
        w->model.unused = 255;
        // Created hidden, because it has no pose yet. The post-update shows it once the mode has
        // placed it.
        EftObj_SetVisible(w->model.objId, 0);
    }
    if (p && (p->flags & kShotParamRings)) {
        if (m && m->ringsOk) {
            for (int i = 0; i < w->rings.count; i++) {
                EftMesh *r = &w->rings.ring[i];
                // Each shot has its own copies of the mesh but points them at the group's texture
                // set, so the group has to keep that set while shots live.
                EftMesh_Copy(r, &m->ringProto);
                EftMesh_SetTex(r, Addr(&m->ringTexSet));
                EftMesh_SetLayer(r, 1);
                EftMesh_SetTexBase(r, 0);
                EftMesh_SetOwner(r, w->objId, 1);
            }
        } else {
            w->rings.count = 0;  // no mesh in the pack: no rings
        }
        // The three-ring technique starts with a trailing, widening row. Others get no roll, no
        // offset and a scale of 1.
        if (p->id == kThreeRingTech) SetRingParams(w, kRingRoll, kRingStep, kRingGrow);
        else SetRingParams(w, kZero, kZero, kZero);
    }
    // A shot that cannot play is finished from the start, so the first update that passes the gate
    // marks it dead.
    if (!op.playable) w->flags |= kObjTechFinishing | kObjTechFinished;
}

void EftObjTech_Update(BtlTask *task) {
    EftObjTech *w = Work(task);
    // Without parameters back from the gate nothing else in the shot moves in this update.
    const EftShotParam *p = EftShotScheme_Gate(task, w->src);
    if (!p) return;
    const int o = w->objId;
    // Must precede the phases, because the hand and muzzle positions used below come from these
    // nodes.
    EftEmit_UpdateNodesReq(w->src, Addr(&w->nodes));
    const u8 phaseBefore = task->chr;
    if (!(w->flags & kObjTechStarted)) {
        // The start event gives an early aim from the hand, which the rings at the hand use. A
        // shot that meets fire first has no early aim and fires in this same update.
        if (Own(o, kEftEvtStart)) {
            EftAim_GetDir(&w->dir, &SlotPos(w, kHandSlot), o);
            task->chr = kObjTechWaiting;
            w->flags |= kObjTechStarted;
        } else if (Own(o, kEftEvtFire)) {
            task->chr = kObjTechWaiting;
            w->flags |= kObjTechStarted;
        }
    }
    if (w->flags & kObjTechStarted) {
        if (task->chr == kObjTechWaiting) {
            if (Own(o, kEftEvtFire)) {
                w->flags |= kObjTechHits;
                w->body.start = SlotPos(w, kMuzzleSlot);
                w->body.cur = w->body.start;
                // The previous point begins at the shooter's body and not at the muzzle, so the
                // first span reaches back over the gap between them.
                w->body.prev = NodePos(o, kBodyNode);
                // Needs body.cur from the lines above, and the velocity below needs the direction
                // this leaves.
                EftShotScheme_AimKeep(&w->hit, Slot(w), &w->dir, &w->body.cur, o);
                w->body.vel = Scaled(w->dir, w->speed);
                task->chr = kObjTechFired;
            }
        } else if (task->chr == kObjTechFlying) {
            // During a hold the body no longer flies; the held point carries the effect on.
            if (!(w->flags & kObjTechHolding))
                EftShotScheme_Fly(task, &w->body.cur, &w->body.prev, &w->dir, &w->body.vel, w->speed,
                                  w->flags & kObjTechPlaced, *p, o);
            if (Own(o, kEftEvtEnd)) {
                w->flags |= kObjTechEnding | kObjTechFinishing | kObjTechEndEvent;
                task->chr = kObjTechEnded;
            }
        }
    }
    // Runs after the flight and before the parts, which are spawned at the positions it leaves.
    UpdateMotion(task, w, *p);
    if (Own(o, kEftEvtInterrupted)) {
        w->flags |= kObjTechFinishing;
        // An interruption cuts the shot short unless its end event had already come, in which case
        // the normal wind-down goes on.
        if (!(w->flags & kObjTechEndEvent)) w->flags |= kObjTechEndNow;
    }
    UpdateEmitters(w);
    if ((w->flags & kObjTechWidthSpeed) && (w->flags & kObjTechHits)) {
        EftEmit_UpdateWidth2(w->mgr, Addr(&w->emit));
        // Ties the flight speed to the emitter's second width: a width of 3 at scale 2 gives 6.
        // The body has already flown in this update, so the new velocity counts from the next one.
        w->speed = EftEmit_GetWidth2(Addr(&w->emit)) * p->scale;
        w->body.vel = Scaled(w->dir, w->speed);
    }
    // The only step that leads from fired to flying, so the flying phase has to be the value right
    // after the fired one. Comparing the earlier phase makes sure a new phase is not left in the
    // update that set it.
    if (phaseBefore == kObjTechFired || phaseBefore == kObjTechEnded) task->chr = phaseBefore + 1;

    // The timer runs on the ending flag but is read under the finishing flag, so a wind-down by
    // time needs both. An immediate end needs no timer.
    if (w->flags & kObjTechEnding) w->timer = w->timer + kOne;
    if (w->flags & kObjTechFinished) {
        BtlTask_SetDead(task);
    } else if (w->flags & kObjTechFinishing) {
        if ((w->flags & kObjTechEndNow) || w->timer >= w->life) w->flags |= kObjTechFinished;
    } else if ((w->flags & kObjTechHits) && (p->flags & kShotParamHits)) {
        EftEmit_UpdateTrailWidth(w->mgr, Addr(&w->emit));
        AddHit(task, w, *p);
    }
}

void EftObjTech_PostUpdate(BtlTask *task) {
    EftObjTech *w = Work(task);
    // Set before the stop check, so that hiding effects also works on a model while its fighter is
    // stopped.
    if (HasModel(task) && ((w->mode == kModeCarried && (w->flags & kObjTechShown)) ||
                           (w->mode == kModeThrown && (w->flags & kObjTechFollowsNode))))
        EftObj_SetVisible(w->model.objId, !BtlScene_IsEffectHidden(w->objId, 1));
    if (BtlScene_IsCharStopped(w->objId)) return;
    EftEmit_UpdateAlive(w->mgr, Addr(&w->emit));
    if (task->result & kShotResultPlaced) {
        EftShotScheme_Place(task, &w->body.cur, &w->body.prev);
        // Remembered because the next flight step is told whether the shot has been placed.
        w->flags |= kObjTechPlaced;
    }
    // A guarded or stage hit ends the shot: its timer runs too, or the shot would linger hitless
    // until the technique's end.
    if (task->tag & kTagFighter) {
        if (task->tag & kTagGuarded) {
            w->flags = (w->flags & ~kObjTechHits) | kObjTechFinishing | kObjTechEnding;
        } else if (!(w->flags & kObjTechHolding)) {
            // A clean hit holds the victim: the technique's timeline stops here.
            EftTechEvt_RequestStop(w->objId);
            // The hit flag goes off so that the body does not strike the held victim again. A
            // later launch in the thrown mode turns it back on. The test on the holding flag keeps
            // the stop request from being sent twice.
            w->flags = (w->flags & ~kObjTechHits) | kObjTechHolding;
            EftEmit_MarkKind6(w->mgr, Addr(&w->emit));
        }
    } else if (task->tag & (kTagGuarded | kTagStage)) {
        w->flags = (w->flags & ~kObjTechHits) | kObjTechFinishing | kObjTechEnding;
    }
    // Starts the timer and turns hits off, but the shot finishes only when the end event, an
    // interruption or a hit outcome adds the finishing flag.
    if (task->result & kShotResultStopped) w->flags = (w->flags & ~kObjTechHits) | kObjTechEnding;
}

void EftObjTech_Reset(BtlTask *task, u32) {
    EftObjTech *w = Work(task);
    // Guards against killing the parts twice when a reset comes again.
    if (!(w->flags & kObjTechReset)) {
        w->flags |= kObjTechReset;
        EftEmit_KillAll(w->mgr, Addr(&w->emit));
    }
    BtlTask_SetDead(task);
}

void EftObjTech_Term(BtlTask *task) {
    EftObjTech *w = Work(task);
    // The model goes only if this shot created one, which the -1 from the start tells apart.
    if (w->model.objId >= 0 && HasModel(task)) EftObj_Destroy(w->model.objId);
    EftEmit_TermState(Addr(&w->emit));
    if (w->superShot) EftShot_SetHeldFlagA8(w->objId);
}

void EftObjTech_Draw(BtlTask *task) {
    EftObjTech *w = Work(task);
    const EftShotParam *p = Param(w);
    // Rings are drawn once shown. The update that sets this flag also places them, so they have a
    // matrix by the time they are drawn.
    if (!p || !(p->flags & kShotParamRings) || !(w->flags & kObjTechShown)) return;
    for (int i = 0; i < w->rings.count; i++) EftMesh_Draw(&w->rings.ring[i]);
}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
// Joins the group class and the shot class of this kind, and the function below hands out its
// address.
const EftShotKind kObjTechKind = {&gEftObjTechMgrClass, &gEftObjTechClass};
}
const EftShotKind *EftShotKind_ObjTech() { return &kObjTechKind; }
