// Technique shots (see battle/effect_sets/eft_tech_shot.h): a point moved one of three ways, hitless
// sub-shots at the technique's events, and the extras of a connected rush.
#include "battle/effect_sets/eft_tech_shot.h"

#include <cstring>

#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_math.h"
#include "battle/effect/eft_orbtail.h"
#include "battle/effect_chara/eft_blast_obj.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Plays the visible side of a technique from the event bits of its owner and opponent. The group
// task loads the shared camera and model packs, and its child shots look them up through their
// parent. A shot waits for a start or fire event, then moves a point whose position and direction
// feed the effect parts and the homing sub-shots. Once the rush has connected, flashes, blur,
// streaks, an aura ball and a held model join in. The update runs movement, connected extras,
// sub-shots and parts in that order, because later steps read positions and flags that earlier
// ones write.
const BtlTaskCls gEftShotTechMgrClass = BtlTaskCls_Make(EftShotTechMgr_Update, EftShotTechMgr_Init,
                                                        EftShotTechMgr_Term, nullptr, EftShotTechMgr_Reset, nullptr);
const BtlTaskCls gEftShotTechClass = BtlTaskCls_Make(EftShotTech_Update, EftShotTech_Init, EftShotTech_Term,
                                                     EftShotTech_PostUpdate, EftShotTech_Reset, EftShotTech_Draw);

namespace {
constexpr u32 kEvt10 = 0x10, kEvt20 = 0x20, kEvt40 = 0x40, kEvt100 = 0x100, kEvt200 = 0x200, kEvt4 = 0x4;
constexpr s32 kMovingSwitch = 0x1;  // the header flag: the point moves
constexpr u8 kMuzzlePartPhase = 4;  // parts of this phase use the muzzle frame
constexpr int kModelPackEntry = 1;

constexpr int kAimNode = 21, kSelfAimNode = 31, kOppNode = 3, kBodyNode = 17, kHandNode = 54;
constexpr s16 kShortAimTech = 692;
constexpr s16 kWaitFlashTech = 636;
constexpr f32 kShortAim = F32(0x418FFFFF);  // 17.999998
constexpr f32 kAimReach = F32(0x41F00000);  // 30
constexpr f32 kGrowStep = F32(0x3D4CCCCC);  // 0.049999997
constexpr f32 kGrowCap = F32(0x40000000);   // 2
constexpr f32 kVolleyScale = F32(0x3F999999);  // 1.1999999
constexpr f32 kVolleySpeed = F32(0x3F4CCCCC);  // 0.79999995
constexpr f32 kBurstBright = kOne;
constexpr f32 kBurstPerHeight = F32(0x3CF5C28F);  // 0.029999999
constexpr int kBlurMul[3] = {8, 32, 128};
// The target burst's direction: start-up data (straight up until it is known).
constexpr Vec4 kBurstDir = {kZero, kOne, kZero, kZero};

// The sub-shot kinds and their event indexes, by the first present event.
struct SubEvent {
    u32 bit;
    s32 kind, evtIdx;
};
// Row order is priority, since UpdateShots stops at the first bit that is set. The kind is also
// the bit number tested in the set's phase mask: kind 3 needs mask bit 8.
constexpr SubEvent kSubEvents[] = {{kEftEvtStart, 0, 0}, {kEftEvtFire, 1, 1}, {0x10, 3, 2}, {0x20, 4, 3}, {0x40, 5, 4}};
constexpr s32 kVolleyKind = 1, kMuzzleKind = 4;

EftShotTech *Work(BtlTask *t) { return Port_Ptr<EftShotTech>(t->work); }
const EftShotTechMgr *Mgr(const BtlTask *t) {
    const BtlTask *g = BtlTask_GetParent(t);
    return g && g->work ? Port_Ptr<EftShotTechMgr>(g->work) : nullptr;
}
const EftShotSlot *Slot(const EftShotTech *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
GAddr Addr(const void *p) { return Port_Addr(p); }
Vec4 NodePos(int objId, int node) {
    Vec4 p{};
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}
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
// Keeps a unit vector's component inside the domain of asinf, which rounding could otherwise leave
// by a hair.
f32 Clamp1(f32 a) { return a < kMinusOne ? kMinusOne : a > kOne ? kOne : a; }
int Opp(int objId) { return BtlCharApi_GetOpponentObjId(objId); }
bool Own(int objId, u32 bit) { return EftShot_TestBits(objId, bit) != 0; }
bool Their(int objId, u32 bit) { return EftShot_TestBits(Opp(objId), bit) != 0; }
int Options(const EftShotTech *w) { return EftEmit_GetHead26(w->mgr); }
bool Moving(const EftShotTech *w) { return (EftEmit_GetHead21(w->mgr) & kMovingSwitch) != 0; }
bool HasModel(const BtlTask *t) {
    const EftShotTechMgr *m = Mgr(t);
    return m && m->modelPack;
}
BtlTask *Sub(const EftTechSubShot &s) { return s.handle ? Port_Ptr<BtlTask>(s.handle) : nullptr; }

// The set's header picks the aim: at the opponent, along a pair of the owner's nodes, from
// EftAim_GetDir, or along a node's negated third axis. Besides *out it rewrites w->vel, so a call
// made for the sub-shots' direction also changes the velocity that moves the point.
void CalcDir(EftShotTech *w, Vec4 *out) {
    const int o = w->objId;
    switch (EftEmit_GetHead25(w->mgr)) {
    case 0: *out = Toward(NodePos(Opp(o), kOppNode), w->pos); break;
    case 1: *out = Toward(NodePos(o, 3), NodePos(o, 46)); break;
    case 2: EftAim_GetDir(out, &w->pos, o); break;
    case 3: *out = Toward(NodePos(o, 35), NodePos(o, 34)); break;
    case 4: *out = Toward(NodePos(o, 21), NodePos(o, 20)); break;
    case 5: {
        Mtx44 m;
        BtlCharApi_GetNodeMtx(o, kHandNode, &m);
        const Vec4 z{-m.row[2].x, -m.row[2].y, -m.row[2].z, kZero};
        Vec3_Normalize(out, &z);
        out->w = kZero;
        break;
    }
    // The velocity is still rebuilt below from whatever direction *out held.
    default: break;  // keeps its value
    }
    w->vel = Scaled(*out, w->speed);
}

// Anchors the point at a node and drops the previous position onto it, so no step is seen between
// the two. It runs a second time when a waiting shot gets its fire event, moving the point to that
// event's node. Aimed mode keeps one fixed node instead of asking by event.
void Start(EftShotTech *w, u32 event) {
    int node;
    if (w->flags & kTechAimedMode) {
        if (Own(w->objId, kEvt10)) w->flags |= kTechAimSelf;
        node = kAimNode;
    } else {
        node = EftShot_GetAttrKind(w->objId, event);
    }
    w->node = node;
    w->start = NodePos(w->objId, node);
    w->pos = w->prev = w->start;
    CalcDir(w, &w->dir);
}

// Steps by the velocity, or with toTarget sits on the opponent's node, until the opponent's 0x40
// event. Phase 1 then leaves the point where it is.
void MoveStraight(EftShotTech *w, bool toTarget) {
    if (w->phase != 0) return;
    w->start = NodePos(w->objId, w->node);
    w->prev = w->pos;
    if (toTarget) w->pos = NodePos(Opp(w->objId), kOppNode);
    else Add3(w->pos, w->vel);
    if (Their(w->objId, kEvt40)) w->phase = 1;
}

// Puts the point on the line from the opponent's body to the owner's, at the header's distance
// from the opponent. With the opponent at x = 100, the owner at x = 0 and a distance of 20, the
// direction is -1 and the point lands at x = 80.
void PlaceFromTarget(EftShotTech *w) {
    const Vec4 t = NodePos(Opp(w->objId), kBodyNode);
    const Vec4 d = Toward(NodePos(w->objId, kBodyNode), t);
    const f32 dist = EftEmit_GetHead28(w->mgr);
    w->pos = Vec4{t.x + d.x * dist, t.y + d.y * dist, t.z + d.z * dist, t.w};
}

// Phase 0 flies by velocity, phase 1 holds the point near the opponent and phase 2 freezes it.
// Without wait, the first call already replaces the flown position with the held one; with wait,
// the flight lasts until the owner's 0x10 event.
void MoveFromTarget(EftShotTech *w, bool wait) {
    if (w->phase == 0) {
        w->start = NodePos(w->objId, w->node);
        w->prev = w->pos;
        Add3(w->pos, w->vel);
        if (!(wait && !Own(w->objId, kEvt10))) {
            PlaceFromTarget(w);
            w->phase = 1;
        }
    } else if (w->phase == 1) {
        PlaceFromTarget(w);
        if (Own(w->objId, kEvt20)) w->flags |= kTechGrowing;
        if (w->flags & kTechGrowing) {
            // Growth latches on 0x20 and adds about 0.05 an update, so a scale of 1 needs about
            // twenty updates to reach the cap of 2. A scale that starts above 2 is pulled down to
            // it.
            w->scale = w->scale + kGrowStep;
            if (w->scale > kGrowCap) w->scale = kGrowCap;
        }
        if (Their(w->objId, kEvt40)) w->phase = 2;
    }
}

// Works out the point afresh from the nodes on each call instead of using the velocity, so it
// follows both characters. The 0x10 latch switches the aim from the opponent to one of the owner's
// own nodes for the rest of the shot.
void MoveAimed(EftShotTech *w, s16 id) {
    if (w->phase != 0) return;
    if (Own(w->objId, kEvt10)) w->flags |= kTechAimSelf;
    w->start = NodePos(w->objId, w->node);
    w->prev = w->pos;
    Vec4 at;
    f32 len;
    if (w->flags & kTechAimSelf) {
        at = NodePos(w->objId, kSelfAimNode);
        len = id == kShortAimTech ? kShortAim : kAimReach;
    } else {
        at = NodePos(Opp(w->objId), kOppNode);
        // Reaches past the opponent: at a distance of 100 the length is 130, which puts the point
        // 30 beyond the node.
        len = Vec3_Dist(&w->start, &at) + kAimReach;
    }
    w->dir = Toward(at, w->start);
    w->pos = Vec4{w->start.x + w->dir.x * len, w->start.y + w->dir.y * len, w->start.z + w->dir.z * len, w->start.w};
}

// A zero handle marks a free slot. Clearing the whole slot restarts its timer and flags, so a
// reused one does not inherit an expired state.
EftTechSubShot *AllocShot(EftShotTech *w) {
    for (EftTechSubShot &s : w->shots) {
        if (s.handle) continue;
        std::memset(&s, 0, sizeof s);
        return &s;
    }
    return nullptr;
}

// Clears the handle of every sub-shot whose object has gone; 1 while any lives.
int ReapShots(EftShotTech *w) {
    int alive = 0;
    for (EftTechSubShot &s : w->shots) {
        if (!s.handle) continue;
        if (EftBlastObj_IsAlive(Sub(s))) alive = 1;
        else s.handle = 0;
    }
    return alive;
}

void FireShots(EftShotTech *w, const EftShotParam &p, u32 event, s32 kind, s32 evtIdx, f32 scale, f32 speed) {
    // The volley count applies to kind 1 alone and is at least 1: a volley of 3 fires three
    // sub-shots, while 0 or a negative value fires one.
    const int n = kind == kVolleyKind ? (p.volley > 1 ? p.volley : 1) : 1;
    const bool muzzle = kind == kMuzzleKind && (Options(w) & kTechOptMuzzle);
    for (int i = 0; i < n; i++) {
        EftTechSubShot *s = AllocShot(w);
        if (!s) continue;  // all 14 in use: skipped
        w->firePos = NodePos(w->objId, EftShot_GetAttrKind(w->objId, event));
        const Vec4 *pos = muzzle ? &w->muzzlePos : &w->firePos;
        const Vec4 *dir = muzzle ? &w->muzzleDir : &w->shotDir;
        const EftBlastObjArg a{w->src, w->mgr, Addr(&w->nodes), Addr(pos), Addr(dir), w->shotCount, p.shots,
                               kind,   evtIdx, kZero,          scale,     speed,     0};
        BtlTask *h = EftBlastObj_Create(&a);
        // A failed create leaves the handle at 0, so the next AllocShot hands out this slot again.
        s->handle = h ? Addr(h) : 0;
        s->flags = kTechSubUsed;
        EftBlastObj_SetNoHit(h, 1);
        if (muzzle) EftBlastObj_SetFrozen(h, 1);
        w->shotCount++;
    }
}

int UpdateShots(EftShotTech *w, const EftShotParam &p) {
    const int o = w->objId;
    for (const SubEvent &e : kSubEvents) {
        if (!Own(o, e.bit)) continue;
        f32 scale = w->scale, speed = w->speed;
        // Fire together with 0x40 makes larger, slower sub-shots: scale 1 and speed 10 become
        // about 1.2 and 8. The changes stay in locals, so the shot's own scale and speed are kept.
        if (e.bit == kEftEvtFire && Own(o, kEvt40)) {
            scale = w->scale * kVolleyScale;
            speed = w->speed * kVolleySpeed;
        }
        CalcDir(w, &w->shotDir);
        if (EftEmit_GetPhaseMask(w->mgr) & (1 << e.kind)) FireShots(w, p, e.bit, e.kind, e.evtIdx, scale, speed);
        // Leaves even when the phase mask refused the kind, so a lower row is not tried in the
        // same update.
        break;
    }
    const f32 life = p.f44;
    for (EftTechSubShot &s : w->shots) {
        BtlTask *h = Sub(s);
        if (!h || !EftBlastObj_IsAlive(h)) continue;
        if (!(s.flags & kTechSubExpired)) {
            if (Options(w) & kTechOptHome) EftBlastObj_SetTarget(h, 1, &w->pos);
            // A sub-shot is counted from the update that fires it. With a life of 60, sixty
            // updates bring the timer to 60 and the next one stops the object; from then on it no
            // longer gets the homing target either.
            if (s.timer < life) {
                s.timer = s.timer + kOne;
            } else {
                s.flags |= kTechSubExpired;
                EftBlastObj_Stop(h);
            }
        }
        if (w->flags & kTechEnding) EftBlastObj_Stop(h);
    }
    return ReapShots(w);
}

// Asks for the spawn flags of each part in the set and spawns those whose flags are not zero, at
// the moving point or, for muzzle parts, at the muzzle frame. The ending and interrupted marks go
// into that question, so they must be settled before this runs.
void UpdateParts(EftShotTech *w) {
    const GAddr set = w->mgr;
    const bool muzzleParts = Options(w) & kTechOptMuzzle;
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            if ((w->flags & kTechSubShotsOn) && EftEmit_IsPartDeferred(set, t, idx)) continue;  // a sub-shot's own
            const u32 f = EftEmit_GetFlagsFromReq(set, Addr(&w->emit), w->objId, t, idx, w->flags & kTechEnding,
                                                  w->flags & kTechInterrupted);
            if (!f) continue;
            const EftEmitDef *d = EftEmit_GetDef(set, t, idx);
            const bool m = muzzleParts && d && d->phase == kMuzzlePartPhase;
            EftEmit_SpawnOwn(set, Addr(&w->emit), Addr(&w->nodes), m ? &w->muzzlePos : &w->pos,
                             m ? &w->muzzleDir : &w->dir, t, idx, f, w->scale);
        }
    }
}

void SetModelPose(EftShotTech *w, const Vec4 &pos, const Vec4 &angles) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, w->scale);
    Mtx_RotateZXY(&m, &m, &angles);
    Mtx_Translate(&m, &m, &pos);
    EftObj_SetMtx(w->model.objId, &m);
    EftObj_SetVisible(w->model.objId, 1);
}

// The handle in auraFx guards the ball: 0x100 makes one when none is held, and 0x200 bursts and
// releases it. If the create fails no glow is requested, and a later 0x100 tries again.
void UpdateAuraBall(EftShotTech *w) {
    const int o = w->objId;
    if (Own(o, kEvt100) && !w->auraFx) {
        BtlTask *a = EftOrbTail_Create(o, BtlCharApi_GetAuraType(o));
        w->auraFx = a ? Addr(a) : 0;
        if (a) {
            EftOrbTail_Burst(a);
            EftGlow_Request(o, 0);
        }
    }
    if (w->auraFx) {
        const Vec4 a = NodePos(o, 10), b = NodePos(o, 14);
        // Midway between the two nodes: x values of 2 and 6 give 4.
        const Vec4 mid{(a.x + b.x) * kHalf, (a.y + b.y) * kHalf, (a.z + b.z) * kHalf, a.w};
        EftOrbTail_SetPos(Port_Ptr<BtlTask>(w->auraFx), &mid);
    }
    if (Own(o, kEvt200) && w->auraFx) {
        BtlTask *a = Port_Ptr<BtlTask>(w->auraFx);
        EftOrbTail_Burst(a);
        EftOrbTail_Kill(a);
        w->auraFx = 0;
        EftGlow_Request(o, 1);
    }
}

void UpdateConnected(BtlTask *task, EftShotTech *w, const EftShotParam &p) {
    const int o = w->objId;
    if (!(p.flags & kShotParamNoFlash) && Their(o, kEvt40)) EftShotScheme_WhiteFlash(o, p.id == kWaitFlashTech);
    if (Their(o, kEvt40)) EftShotScheme_ImpactSounds(o);
    // The lit state is kept in w->flags; it is loaded into the blur record before the call and
    // stored back after it.
    w->blur.lit = (w->flags & kTechBlurLit) ? 1 : 0;
    EftShotScheme_UpdateOppBlur(&w->blur, o, p.flags & kShotParamBlur, kBlurMul);
    w->flags = w->blur.lit ? w->flags | kTechBlurLit : w->flags & ~kTechBlurLit;
    EftShotScheme_UpdateStreaks(&w->streaks, o, p);
    w->flags = w->streaks.running ? w->flags | kTechStreakRuns : w->flags & ~kTechStreakRuns;
    UpdateAuraBall(w);
    if ((p.flags & kShotParamTargetBurst) && Their(o, kEvt4)) {
        const Vec4 at = NodePos(Opp(o), kOppNode);
        // The burst's size follows the opponent's height: 100 gives about 3.
        EftGndDust_SpawnLandingScaled(o, &at, &kBurstDir, kBurstBright, BtlCharApi_GetHeight(Opp(o)) * kBurstPerHeight);
    }
    // Takes the muzzle frame in the same update as 0x20, before UpdateShots fires the muzzle kind
    // on that event; otherwise the sub-shot would start from an older frame.
    if ((Options(w) & kTechOptMuzzle) && Own(o, kEvt20)) {
        Mtx44 m;
        BtlCharApi_GetNodeMtx(o, kHandNode, &m);
        const Vec4 z{-m.row[2].x, -m.row[2].y, -m.row[2].z, kZero};
        Vec3_Normalize(&w->muzzleDir, &z);
        w->muzzleDir.w = kZero;
        w->muzzlePos = m.row[3];
        w->muzzlePos.w = kOne;
    }
    if (HasModel(task)) {
        if (Own(o, kEvt10)) w->flags |= kTechModelPosed;
        // Tested after 0x10, so when both arrive together the posing stops. The model then keeps
        // its last pose, as nothing here hides it.
        if (Own(o, kEvt20)) w->flags &= ~kTechModelPosed;
        if (w->flags & kTechModelPosed) {
            const Vec4 c{Clamp1(w->dir.x), Clamp1(w->dir.y), Clamp1(w->dir.z), kZero};
            // Pitch comes from the y component and yaw from x and z. Before wrapping, direction
            // (0, 0, 1) gives 0 for both, and (1, 0, 0) gives a yaw of pi / 2.
            const Vec4 angles{EftMath_WrapAngle(Port_asinf(c.y)), EftMath_WrapAngle(Port_atan2f(c.x, c.z)), kZero,
                              kZero};
            SetModelPose(w, NodePos(o, kHandNode), angles);
        }
    }
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftShotTechMgr_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftShotTech), kEftTechShots, "technique shot");
    if (!task->work) return;
    EftShotTechMgr *m = Port_Ptr<EftShotTechMgr>(task->work);
    // The packs have to be in place before a shot's init picks its own camera pack from them.
    EftShotScheme_TechCameras(slot, m->packs);
    m->modelPack = 0;
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    const EftShotParam *p = s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    if (p && (p->flags & kShotParamModel))
        m->modelPack = EftShotScheme_PackEntry(s->pack, kModelPackEntry, "technique shot: model", s->chr);
}
void EftShotTechMgr_Update(BtlTask *task) { EftShotSetGroup_Update(task); }
void EftShotTechMgr_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
// The group itself ignores a reset; its shots mark themselves dead in their own.
void EftShotTechMgr_Reset(BtlTask *, u32) {}

// ---- The shot --------------------------------------------------------------------------------------

void EftShotTech_Init(BtlTask *task, u32 slot) {
    EftShotTech *w = Work(task);
    std::memset(w, 0, sizeof *w);
    task->chr = kTechWaiting;
    w->src = slot;
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->emit), nullptr);
    w->mgr = op.set;
    w->objId = op.objId;
    // Minus one stands for no model, because 0 passes as a real id in the term's check.
    w->model.objId = -1;
    if (op.param) {
        w->speed = op.param->shotSpeed;
        w->scale = op.param->scale;
    }
    if (Moving(w) && EftEmit_GetHead22(w->mgr) == kTechMoveAimed) {
        w->node = kAimNode;
        w->flags |= kTechAimedMode;
    }
    if (Options(w) & kTechOptSubShots) w->flags |= kTechSubShotsOn;
    if (const EftShotTechMgr *m = Mgr(task)) {
        const EftShotSlot *s = Slot(w);
        w->camPack = s ? EftShotScheme_CamPackOf(m->packs, s->arg.slot) : 0;
        if (m->modelPack) {
            w->model.pack = m->modelPack;
            w->model.arg.model = m->modelPack;
            w->model.arg.size = sizeof(EftObjRes);
            w->model.objId = static_cast<s8>(EftObj_Create(&w->model.arg, m->modelPack));
            w->model.unused = 255;
            // Created hidden; SetModelPose shows it once the first pose is known.
            EftObj_SetVisible(w->model.objId, 0);
        }
    }
    // Nothing to play (the group's line said why): finish at once.
    if (!op.playable) w->flags |= kTechEnding | kTechFinished;
}

// Drives one shot for an update: latch the connection, start on an event, move, play the extras,
// fire, spawn, then advance or finish. The connected mark is not cleared again, so the extras go
// on after contact ends.
void EftShotTech_Update(BtlTask *task) {
    EftShotTech *w = Work(task);
    const EftShotParam *p = EftShotScheme_Gate(task, w->src);
    if (!p) return;
    const int o = w->objId;
    if (BtlCharApi_IsRushConnected(o)) w->flags |= kTechConnected;
    // Tried again on later updates until the camera reports that it started, after which the flag
    // blocks a second start.
    if (!(w->flags & kTechCamStarted) && (w->flags & kTechConnected) && EftShotScheme_StartCam(w->camPack, o, p->id))
        w->flags |= kTechCamStarted;
    EftEmit_UpdateNodesReq(w->src, Addr(&w->nodes));

    const u8 phaseBefore = task->chr;
    if (!(w->flags & kTechStarted)) {
        if (Own(o, kEftEvtStart)) {
            Start(w, kEftEvtStart);
            task->chr = kTechWaiting;
            w->flags |= kTechStarted;
        } else if (Own(o, kEftEvtFire)) {
            Start(w, kEftEvtFire);
            task->chr = kTechMoving;
            w->flags |= kTechStarted;
        } else if ((Options(w) & kTechOptStartOn10) && Own(o, kEvt10)) {
            Start(w, kEvt10);
            task->chr = kTechMoving;
            w->flags |= kTechStarted;
        }
    }
    if (w->flags & kTechStarted) {
        if (task->chr == kTechWaiting) {
            if (Own(o, kEftEvtFire)) {
                Start(w, kEftEvtFire);
                task->chr = kTechFired;
            }
        } else if (task->chr == kTechMoving) {
            if (Moving(w)) {
                switch (EftEmit_GetHead22(w->mgr)) {
                case kTechMoveAimed: MoveAimed(w, p->id); break;
                case kTechMoveFromTarget: MoveFromTarget(w, Options(w) & kTechOptWait10); break;
                case kTechMoveStraight: MoveStraight(w, Options(w) & kTechOptJump); break;
                default: break;
                }
            }
            if (Own(o, kEftEvtEnd)) {
                w->flags |= kTechEnding | kTechEndEvent;
                task->chr = kTechEnded;
            }
        }
    }
    if (w->flags & kTechConnected) {
        // Runs after the movement, so in a connected rush the node's position replaces the one
        // just computed.
        if (Options(w) & kTechOptHome) w->pos = NodePos(o, kHandNode);
        if (Options(w) & kTechOptRedirect) CalcDir(w, &w->dir);
        UpdateConnected(task, w, *p);
    }
    // Without sub-shots UpdateShots is not called and alive is 0, so nothing delays the finish.
    const int alive = (w->flags & kTechSubShotsOn) && UpdateShots(w, *p);
    if (Own(o, kEftEvtInterrupted)) {
        w->flags |= kTechEnding;
        // An interruption after the end event still counts as a normal end for the parts. Since
        // UpdateShots has already run, an ending that begins here stops the sub-shots on the next
        // update, whereas the end event above stops them in this one.
        if (!(w->flags & kTechEndEvent)) w->flags |= kTechInterrupted;
    }
    UpdateParts(w);
    // Uses the phase from the start of the update, so a phase entered just now lasts through the
    // next update before it steps on.
    if (phaseBefore == kTechFired || phaseBefore == kTechEnded) task->chr = phaseBefore + 1;

    // Finishing takes two passes: the first update with the ending mark stops the camera and sets
    // finished, and a later one kills the task. Living sub-shots hold it back, because they were
    // given addresses inside this task's work.
    if ((w->flags & kTechFinished) && !alive) {
        BtlTask_SetDead(task);
    } else if (w->flags & kTechEnding) {
        if ((w->flags & kTechCamStarted) && !(w->flags & kTechCamStopped)) {
            EftCam_StopFor(o);
            w->flags |= kTechCamStopped;
        }
        w->flags |= kTechFinished;
    }
}

void EftShotTech_PostUpdate(BtlTask *task) {
    EftShotTech *w = Work(task);
    if (BtlScene_IsCharStopped(w->objId)) return;
    EftEmit_UpdateAlive(w->mgr, Addr(&w->emit));
    // Drops the handles of sub-shots that have gone since the update, freeing their slots before
    // the next one fires.
    ReapShots(w);
}

// The set's primitives are left to end by themselves.
void EftShotTech_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

void EftShotTech_Term(BtlTask *task) {
    EftShotTech *w = Work(task);
    // Both conditions matter: a valid id shows that a model was made, and the group's pack shows
    // that this shot was meant to have one.
    if (w->model.objId >= 0 && HasModel(task)) EftObj_Destroy(w->model.objId);
    EftShotScheme_StopStreaks(&w->streaks);
    // Covers a ball that did not get its 0x200 event, such as after a reset or an interruption;
    // the glow request has a mode of its own here.
    if (w->auraFx) {
        EftOrbTail_Kill(Port_Ptr<BtlTask>(w->auraFx));
        w->auraFx = 0;
        EftGlow_Request(w->objId, 2);
    }
    EftEmit_TermState(Addr(&w->emit));
    EftShot_SetHeldFlagA8(w->objId);
}

void EftShotTech_Draw(BtlTask *) {}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
const EftShotKind kTechKind = {&gEftShotTechMgrClass, &gEftShotTechClass};
}
const EftShotKind *EftShotKind_Tech() { return &kTechKind; }
