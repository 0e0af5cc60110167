// Rush shots (see battle/effect_sets/eft_rush_shot.h): a blast-like projectile until the rush
// connects, then the set rides the opponent with the connected extras; technique 413's debris.
#include "battle/effect_sets/eft_rush_shot.h"

#include <cstring>

#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_delay_se.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/effect_sets/eft_shot_kinds.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs a shot that flies as a projectile until its fighter's rush connects and then rides a
// fighter's node. The group task keeps the camera packs and an optional debris model, which a shot
// reaches through its parent. A shot's update handles the connection first, then refreshes the
// nodes, steps the phase, places the attached extras and walks the particles, which emit from the
// pose set before. The post-update turns hit and movement results into flag bits that the next
// update acts on; task->chr holds the phase.
const BtlTaskCls gEftRushShotMgrClass = BtlTaskCls_Make(EftRushShotMgr_Update, EftRushShotMgr_Init,
                                                        EftRushShotMgr_Term, nullptr, EftRushShotMgr_Reset, nullptr);
const BtlTaskCls gEftRushShotClass = BtlTaskCls_Make(EftRushShot_Update, EftRushShot_Init, EftRushShot_Term,
                                                     EftRushShot_PostUpdate, EftRushShot_Reset, EftRushShot_Nop);

namespace {
constexpr s16 kDebrisTech = 413;
constexpr u32 kEvt40 = 0x40;
constexpr int kCentreSlot = 0, kMuzzleSlot = 1;
constexpr int kBodyNode = 17, kOppNode = 3, kHandNode = 54;
constexpr int kModelPackEntry = 1;
constexpr u32 kTagFighter = 0x1, kTagGuarded = 0x2, kTagStage = 0x4;
constexpr int kTintSlot = 0, kTintIn = 0, kTintOut = 1;
constexpr f32 kTintTime = F32(0x3E4CCCCC);  // 0.19999999 seconds
constexpr int kBlurMul[3] = {32, 64, 128};

// The largest float below 2^31, so a 31-bit draw divided by it gives a fraction from 0 to about 1.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // 2147483520
constexpr f32 kSpinRate = F32(0x3DA3D70A);  // 0.079999998
constexpr f32 kEvenScaleRange = F32(0x3ECCCCCC);  // 0.39999998 (from 0.5)
constexpr f32 kOddScale = F32(0x3E800000);         // 0.25, and as much again at most
constexpr f32 kBobAmpRange = F32(0x3E4CCCCC);      // 0.19999999
constexpr f32 kBobAmpBase = F32(0x3E999999);       // 0.29999998
constexpr f32 kBobTurn = F32(0x3D4CCCCC);          // 0.049999997 turns of pi a frame, and as much again
constexpr f32 kSinkRate = F32(0x3E4CCCCC);         // 0.19999999
constexpr f32 kFlungSpinSpread = F32(0x3DCCCCCC);  // 0.099999994
constexpr f32 kFlungSpinBase = F32(0x3F8CCCCC);    // 1.0999999
constexpr f32 kFlungBob = F32(0x3ECCCCCC);         // 0.39999998, and as much again at most
constexpr f32 kFlungTurnRange = F32(0x3DCCCCCC);   // 0.099999994
constexpr int kUndelayedEvery = 4;  // every fourth debris object is flung at once
constexpr f32 kFlingOut = F32(0x40400000);  // 3

// The five start-up sounds of a connection (sound, delay in frames): start-up data.
EftDelaySeDef sSparkTbl[5] = {{71, 0}, {71, 3}, {71, 10}, {71, 14}, {71, 21}};

EftRushShot *Work(BtlTask *t) { return Port_Ptr<EftRushShot>(t->work); }
// Gives null when the parent task or its work area is absent, so callers must test the result
// before reading packs from it.
const EftRushShotMgr *Mgr(const BtlTask *t) {
    const BtlTask *g = BtlTask_GetParent(t);
    return g && g->work ? Port_Ptr<EftRushShotMgr>(g->work) : nullptr;
}
EftShotSlot *Slot(const EftRushShot *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
GAddr Addr(const void *p) { return Port_Addr(p); }
Vec4 NodePos(int objId, int node) {
    Vec4 p{};
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}
// The w of the result is zero because it is used as a velocity, not as a point.
Vec4 Scaled(const Vec4 &v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, kZero}; }
void Add3(Vec4 &a, const Vec4 &b) {
    a.x = a.x + b.x;
    a.y = a.y + b.y;
    a.z = a.z + b.z;
}
bool Own(int objId, u32 bit) { return EftShot_TestBits(objId, bit) != 0; }
bool Their(int objId, u32 bit) { return EftShot_TestBits(BtlCharApi_GetOpponentObjId(objId), bit) != 0; }
bool HasModel(const BtlTask *t) {
    const EftRushShotMgr *m = Mgr(t);
    return m && m->modelPack;
}
const Vec4 &SlotPos(const EftRushShot *w, int slot) { return w->nodes.n[slot][0].pos; }
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
f32 F(int v) { return f32::fromInt(v); }

// Places piece i on a ring round the centre slot and draws its random motion once. The draws share
// one random stream, so adding, dropping or reordering a call to R changes every value drawn after
// it.
void ScatterFirst(EftRushShot *w, EftRushDebris &d, int i) {
    f32 angle = F(i) / F(w->subCount) * kMathfTwoPi;
    // Brings the angle into the range up to pi. With 8 pieces, piece 6 gets 1.5 pi, which becomes
    // -0.5 pi.
    if (angle > kMathfPi) angle = angle - kMathfTwoPi;
    d.center = SlotPos(w, kCentreSlot);
    // Before turning, a piece lies 6 to 10 draw sizes out along z and 3 to 11 along y; the turn
    // about Y then spreads the pieces round the ring.
    const f32 z = w->drawSize * (R() * F(4) + F(6));
    const f32 y = w->drawSize * (R() * F(8) + F(3));
    const Vec4 off{kZero, y, z, kOne};
    Vec3_RotateY(&d.offset, &off, angle);
    d.offset.w = kOne;
    d.drift = Vec4{};
    const f32 rx = R() * kMathfPi;
    const f32 ry = R() * kMathfPi;
    d.rot = Vec4{rx, ry, kZero, kZero};
    // The difference of two draws lies between -1 and 1, so a piece may spin either way, by at
    // most 0.08 pi a frame, and slow spins are likelier than fast ones.
    f32 a = R(), b = R();
    const f32 sx = (a - b) * kSpinRate * kMathfPi;
    a = R(), b = R();
    const f32 sy = (a - b) * kSpinRate * kMathfPi;
    d.rotSpeed = Vec4{sx, sy, kZero, kZero};
    if (i % kUndelayedEvery != 0) {
        (void)R();  // drawn into a field nothing reads
        d.delay = R() * F(3);
    } else {
        // Pieces 0, 4, 8 and so on leave on the first flung frame; the others wait for a delay of
        // up to 3 frames.
        d.delay = kZero;
    }
    d.scale = i % 2 == 0 ? R() * kEvenScaleRange + kHalf : R() * kOddScale + kOddScale;
    d.bobAmp = R() * kBobAmpRange + kBobAmpBase;
    d.bobPhase = R() * kMathfPi;
    // The phase advances 0.05 to 0.1 pi a frame, so one full bob takes between 40 and 20 frames.
    d.bobSpeed = (R() * kBobTurn + kBobTurn) * kMathfPi;
    d.sink = (R() * kHalf + kOne) * kSinkRate;
    d.flags |= kRushDebrisScattered;
}

// Steps the debris through three states: scattered round the fighter, waiting out its delay after
// the shot has fired, then flung along with the shot. The loop runs to subCount, which stays zero
// when the group has no model.
void UpdateModels(EftRushShot *w) {
    for (int i = 0; i < w->subCount; i++) {
        EftRushDebris &d = w->debris[i];
        if (!(w->flags & kRushFlung)) {
            if (!(d.flags & kRushDebrisScattered)) ScatterFirst(w, d, i);
            d.offset.y = d.offset.y - d.sink;
        } else if (d.delay > kZero) {
            // Only the centre waits here; spin and bob go on below. A delay of 2.5 counts 1.5,
            // 0.5, -0.5, so the piece is flung on the fourth frame.
            d.delay = d.delay - kOne;
        } else {
            // The fling multiplies the offset and spin that ScatterFirst left, so the flag must
            // limit it to one frame; repeated, it would triple the distance every frame.
            if (!(d.flags & kRushDebrisFlung)) {
                d.offset = Vec4{d.offset.x * kFlingOut, d.offset.y * kFlingOut, d.offset.z * kFlingOut, d.offset.w};
                d.rotSpeed.x = d.rotSpeed.x * (R() * kFlungSpinSpread + kFlungSpinBase);
                d.rotSpeed.y = d.rotSpeed.y * (R() * kFlungSpinSpread + kFlungSpinBase);
                d.rotSpeed.z = kZero;
                d.bobAmp = R() * kFlungBob + kFlungBob;
                d.bobSpeed = (R() * kFlungTurnRange + kBobTurn) * kMathfPi;
                d.flags |= kRushDebrisFlung;
            }
            // From the fling on, the centre moves by the shot's own velocity, so the piece travels
            // with the shot while its offset keeps it to one side.
            Add3(d.center, w->pose.vel);
        }
        // A connected shot shows no debris. The objects are only hidden here and live on until
        // EftRushShot_Term destroys them.
        if (w->flags & kRushConnected) {
            EftObj_SetVisible(d.objId, 0);
            continue;
        }
        // The bob is added to a copy. Written into d.offset it would pile up from frame to frame
        // instead of swinging about it.
        Vec4 p = d.offset;
        p.y = p.y + Port_sinf(d.bobPhase) * d.bobAmp;
        d.bobPhase = EftMath_WrapAngle(d.bobPhase + d.bobSpeed);
        Add3(d.offset, d.drift);
        d.rot = Vec4{EftMath_WrapAngle(d.rot.x + d.rotSpeed.x), EftMath_WrapAngle(d.rot.y + d.rotSpeed.y),
                     EftMath_WrapAngle(d.rot.z + d.rotSpeed.z), kZero};
        Mtx44 m;
        Mtx_StoreIdentity(&m);
        Mtx_ScaleDiagUniform(&m, &m, d.scale);
        Mtx_RotateXYZ(&m, &m, &d.rot);
        const Vec4 at{d.center.x + p.x, d.center.y + p.y, d.center.z + p.z, kOne};
        // The position goes in last so that the scale and rotation do not act on it.
        Mtx_SetTrans(&m, &at);
        EftObj_SetMtx(d.objId, &m);
        EftObj_SetVisible(d.objId, 1);
    }
}

// Runs after the flight step, so for a connected shot the node position replaces wherever flight
// put pose.cur, and before Walk, which emits from that position.
void UpdateAttached(BtlTask *task, EftRushShot *w, const EftShotParam &p) {
    const int o = w->objId;
    if (w->type == 1) {
        if (HasModel(task) && (w->flags & kRushDebrisOn)) UpdateModels(w);
        if (w->flags & kRushConnected) {
            // Type 1 clings to the opponent's node, while the other type stays on the fighter's
            // own node 54; both take their direction from the muzzle slot.
            w->pose.cur = NodePos(BtlCharApi_GetOpponentObjId(o), kOppNode);
            EftAim_GetDir(&w->dir, &SlotPos(w, kMuzzleSlot), o);
        }
    } else if (w->flags & kRushConnected) {
        w->pose.cur = NodePos(o, kHandNode);
        EftAim_GetDir(&w->dir, &SlotPos(w, kMuzzleSlot), o);
    }
    if (!(w->flags & kRushHandled)) return;
    if (p.flags & kShotParamBlur) {
        // The scheme code keeps its lit state in w->blur, so the flag bit is copied in before the
        // call and the result copied back after it.
        w->blur.lit = (w->flags & kRushBlurLit) ? 1 : 0;
        EftShotScheme_UpdateOppBlur(&w->blur, o, 1, kBlurMul);
        w->flags = w->blur.lit ? w->flags | kRushBlurLit : w->flags & ~kRushBlurLit;
    }
    EftShotScheme_UpdateStreaks(&w->streaks, o, p);
    w->flags = w->streaks.running ? w->flags | kRushStreakRuns : w->flags & ~kRushStreakRuns;
    if (!(p.flags & kShotParamNoFlash) && Their(o, kEvt40)) EftShotScheme_WhiteFlash(o, 0);
    if (Their(o, kEvt40)) EftDelaySe_Start(o, sSparkTbl, 5);
}

// Chooses which particle parts emit this frame. Type 0, and type 1 until it connects, use the
// common walk; a connected type 1 goes part by part so that some parts can outlast the ending.
void Walk(EftRushShot *w) {
    const GAddr set = w->set, state = Addr(&w->emit), nodes = Addr(&w->nodes);
    const int kill = w->flags & kRushEndNow;
    if (w->type == 0 || !(w->flags & kRushConnected) || !(w->flags & kRushWalkTook)) {
        // The flag is set on the first connected frame, which still takes the common walk below;
        // the part-by-part walk starts one frame later.
        if (w->type == 1 && (w->flags & kRushConnected)) w->flags |= kRushWalkTook;
        // Type 0 winds its parts down on kRushFinishing, type 1 on kRushEnding, which may be set
        // earlier, as when the shot is stopped in flight.
        const int ending = w->type == 0 ? w->flags & kRushFinishing : w->flags & kRushEnding;
        EftShotScheme_WalkParts(set, state, nodes, w->objId, &w->pose.cur, &w->dir, ending, kill, EftShotWalk::Events,
                                w->drawSize);
        return;
    }
    int k = kill;
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        // Bit t of the mask says whether the set has parts of type t, so absent types are not
        // asked for their counts.
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            const EftEmitDef *d = EftEmit_GetDef(set, t, idx);
            int ending = w->flags & kRushFinishing;
            if (d && d->endPhase == 0 && d->rate > kZero) {  // kept emitting on the victim
                ending = 0;
                k = 0;
            }
            const u32 f = EftEmit_GetFlagsFromReq(set, state, w->objId, t, idx, ending, k);
            if (f) EftEmit_SpawnOwn(set, state, nodes, &w->pose.cur, &w->dir, t, idx, f, w->drawSize);
        }
    }
}
}  // namespace

// ---- The slot's group ------------------------------------------------------------------------------

void EftRushShotMgr_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftRushShot), kEftRushShots, "rush shot");
    if (!task->work) return;
    EftRushShotMgr *m = Port_Ptr<EftRushShotMgr>(task->work);
    // Cleared first because zero is what HasModel reads as no debris; it is filled only when the
    // slot's parameters carry kShotParamModel.
    m->modelPack = 0;
    EftShotScheme_TechCameras(slot, m->packs);
    const EftShotSlot *s = slot ? Port_Ptr<EftShotSlot>(slot) : nullptr;
    const EftShotParam *p = s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
    if (p && (p->flags & kShotParamModel))
        m->modelPack = EftShotScheme_PackEntry(s->pack, kModelPackEntry, "rush shot: debris model", s->chr);
}
void EftRushShotMgr_Update(BtlTask *task) { EftShotSetGroup_Update(task); }
void EftRushShotMgr_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
void EftRushShotMgr_Reset(BtlTask *, u32) {}

// ---- The shot --------------------------------------------------------------------------------------

void EftRushShot_Init(BtlTask *task, u32 slot) {
    EftRushShot *w = Work(task);
    std::memset(w, 0, sizeof *w);
    task->chr = kRushWaiting;
    w->src = slot;
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->emit), &w->hit);
    w->set = op.set;
    w->objId = op.objId;
    w->superShot = op.superShot;
    w->speed = op.speed;
    w->life = op.life;
    if (op.widthSpeed) w->flags |= kRushWidthSpeed;
    if (op.param) {
        w->drawSize = w->size2 = op.param->scale;
        w->type = op.param->id == kDebrisTech ? 1 : 0;
    }
    // Must come before the objects are made: the memset leaves 0, which EftRushShot_Term would
    // take for a real object id.
    for (EftRushDebris &d : w->debris) d.objId = -1;
    if (const EftRushShotMgr *m = Mgr(task)) {
        if (m->modelPack) {
            w->subCount = kEftRushDebris;
            for (EftRushDebris &d : w->debris) {
                d.arg.model = m->modelPack;
                d.arg.size = sizeof(EftObjRes);
                d.objId = static_cast<s8>(EftObj_Create(&d.arg, m->modelPack));
                d.unused = 255;
                // Hidden until UpdateModels has given the piece a matrix.
                EftObj_SetVisible(d.objId, 0);
            }
        }
        const EftShotSlot *s = Slot(w);
        w->camPack = s ? EftShotScheme_CamPackOf(m->packs, s->arg.slot) : 0;
    }
    // A shot that cannot play is born finished, so its first update past the gate marks it dead.
    if (!op.playable) w->flags |= kRushFinishing | kRushFinished;
}

void EftRushShot_Update(BtlTask *task) {
    EftRushShot *w = Work(task);
    const EftShotParam *p = EftShotScheme_Gate(task, w->src);
    if (!p) return;
    const int o = w->objId;
    // Taken once per shot, guarded by kRushHandled. Clearing kRushHits stops the projectile's own
    // hits from here on.
    if (BtlCharApi_IsRushConnected(o) && !(w->flags & kRushHandled)) {
        EftEmit_MarkKind6(w->set, Addr(&w->emit));
        EftTechEvt_RequestStop(o);
        w->flags = (w->flags & ~kRushHits) | kRushConnected;
        // The time is passed as the raw bits of the float; converted to an integer, 0.2 seconds
        // would become 0.
        StgTint_Start(kTintSlot, kTintIn, static_cast<int>(kTintTime.bits));
        w->flags |= kRushHandled;
    }
    // No pack, no camera: slots without one (skills) never start pack 0.
    if (!(w->flags & kRushCamStarted) && (w->flags & kRushHandled) && EftShotScheme_StartCam(w->camPack, o, p->id))
        w->flags |= kRushCamStarted;
    // Refreshed before the phase step, because aiming and firing below read their positions
    // through SlotPos.
    EftEmit_UpdateNodesReq(w->src, Addr(&w->nodes));

    // Remembered so that only a phase already held at the start of this update is moved on at the
    // end of it.
    const u8 phaseBefore = task->chr;
    // The start event aims the shot and turns on the debris. A timeline whose first event seen
    // here is the fire event starts too, but without debris.
    if (!(w->flags & kRushStarted)) {
        if (Own(o, kEftEvtStart)) {
            EftAim_GetDir(&w->dir, &SlotPos(w, kCentreSlot), o);
            task->chr = kRushWaiting;
            w->flags |= kRushStarted;
            if (HasModel(task)) w->flags |= kRushDebrisOn;
        } else if (Own(o, kEftEvtFire)) {
            task->chr = kRushWaiting;
            w->flags |= kRushStarted;
        }
    }
    if (w->flags & kRushStarted) {
        if (task->chr == kRushWaiting) {
            if (Own(o, kEftEvtFire)) {
                w->flags |= kRushHits;
                w->pose.start = SlotPos(w, kMuzzleSlot);
                w->pose.cur = w->pose.start;
                // The previous position begins at the fighter's node 17 rather than at the muzzle,
                // so the first step spans the gap between the two.
                w->pose.prev = NodePos(o, kBodyNode);
                EftShotScheme_AimKeep(&w->hit, Slot(w), &w->dir, &w->pose.cur, o);
                // Worked out after the aiming call, which is handed the direction by pointer.
                w->pose.vel = Scaled(w->dir, w->speed);
                task->chr = kRushFired;
                w->flags |= kRushFlung;
            }
        } else if (task->chr == kRushFlying) {
            EftShotScheme_Fly(task, &w->pose.cur, &w->pose.prev, &w->dir, &w->pose.vel, w->speed,
                              w->flags & kRushPlaced, *p, o);
            if (Own(o, kEftEvtEnd)) {
                // kRushEnding runs the timer, kRushFinishing lets the shot finish, and
                // kRushEndEvent records that the end came in the normal way.
                w->flags |= kRushEnding | kRushFinishing | kRushEndEvent;
                task->chr = kRushEnded;
            }
        }
    }
    UpdateAttached(task, w, *p);
    if (Own(o, kEftEvtInterrupted)) {
        w->flags |= kRushFinishing;
        // An interrupt cuts the shot off at once, unless the end event has already come; then the
        // timer is left to run out.
        if (!(w->flags & kRushEndEvent)) w->flags |= kRushEndNow;
    }
    Walk(w);
    if ((w->flags & kRushWidthSpeed) && (w->flags & kRushHits)) {
        EftEmit_UpdateWidth2(w->set, Addr(&w->emit));
        // For these shots the speed follows the particle width, so the velocity must be scaled
        // again along the direction whenever the width moves.
        w->speed = EftEmit_GetWidth2(Addr(&w->emit)) * p->scale;
        w->pose.vel = Scaled(w->dir, w->speed);
    }
    // Relies on consecutive phase values. A shot fired in update 10 stays in kRushFired through
    // update 11 and makes its first flight step in update 12.
    if (phaseBefore == kRushFired || phaseBefore == kRushEnded) task->chr = phaseBefore + 1;

    if (w->flags & kRushEnding) w->timer = w->timer + kOne;
    // Tested before kRushFinishing, so a shot that finishes in this update is marked dead in the
    // next one. With a life of 3, the timer reaches 3 on the third ending update and the shot dies
    // on the fourth.
    if (w->flags & kRushFinished) {
        BtlTask_SetDead(task);
    } else if (w->flags & kRushFinishing) {
        if ((w->flags & kRushEndNow) || w->timer >= w->life) w->flags |= kRushFinished;
        if ((w->flags & kRushCamStarted) && !(w->flags & kRushCamStopped)) {
            EftCam_StopFor(o);
            w->flags |= kRushCamStopped;
        }
    } else if ((w->flags & kRushHits) && (p->flags & kShotParamHits)) {
        EftEmit_UpdateTrailWidth(w->set, Addr(&w->emit));
        // The hit radius follows the trail width of this frame, so the width has to be updated
        // before it is read.
        const f32 r = w->size2 * EftEmit_GetTrailWidth(Addr(&w->emit));
        EftShotScheme_AddHit(task, Addr(&w->hit.src), &w->pose, &SlotPos(w, kMuzzleSlot), r, p->hitShape, 0);
    }
}

void EftRushShot_PostUpdate(BtlTask *task) {
    EftRushShot *w = Work(task);
    // While the character is stopped neither particles nor results are processed.
    if (BtlScene_IsCharStopped(w->objId)) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->emit));
    if (task->result & kShotResultPlaced) {
        EftShotScheme_Place(task, &w->pose.cur, &w->pose.prev);
        w->flags |= kRushPlaced;
    }
    // Tag 1 is a clean hit and tag 3 a guarded one. A tag of 2 or 4 without the fighter bit falls
    // to the branch below and ends the shot.
    if (task->tag & kTagFighter) {
        // A clean hit only turns hits off; a guarded one ends the shot (its timer runs too, or the
        // shot would linger hitless until the technique's end).
        if (task->tag & kTagGuarded) w->flags = (w->flags & ~kRushHits) | kRushFinishing | kRushEnding;
        else w->flags &= ~kRushHits;
    } else if (task->tag & (kTagGuarded | kTagStage)) {
        w->flags = (w->flags & ~kRushHits) | kRushFinishing | kRushEnding;
    }
    // The timer starts but kRushFinishing is left alone, so a stopped shot still waits for an end
    // or interrupt event before it can finish.
    if (task->result & kShotResultStopped) w->flags = (w->flags & ~kRushHits) | kRushEnding;
}

void EftRushShot_Reset(BtlTask *task, u32) {
    EftRushShot *w = Work(task);
    // The flag keeps repeated resets from killing the particles twice; marking the task dead is
    // harmless to repeat.
    if (!(w->flags & kRushReset)) {
        w->flags |= kRushReset;
        EftEmit_KillAll(w->set, Addr(&w->emit));
    }
    BtlTask_SetDead(task);
}

void EftRushShot_Term(BtlTask *task) {
    EftRushShot *w = Work(task);
    // The tint is released only when this shot applied it.
    if (w->flags & kRushConnected) StgTint_Start(kTintSlot, kTintOut, static_cast<int>(kTintTime.bits));
    // Pieces never created keep the id -1 and are passed over, as are all of them when the group's
    // model pack can no longer be reached.
    for (EftRushDebris &d : w->debris)
        if (d.objId >= 0 && HasModel(task)) EftObj_Destroy(d.objId);
    // Streaks without a stop event of their own would run on: they end with the shot.
    EftShotScheme_StopStreaks(&w->streaks);
    EftEmit_TermState(Addr(&w->emit));
    if (w->superShot) EftShot_SetHeldFlagA8(w->objId);
}

void EftRushShot_Nop(BtlTask *) {}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
// Group class first, shot class second: the shot layer makes the group once per slot and adds a
// shot for each accepted request.
const EftShotKind kRushKind = {&gEftRushShotMgrClass, &gEftRushShotClass};
}
const EftShotKind *EftShotKind_Rush() { return &kRushKind; }
