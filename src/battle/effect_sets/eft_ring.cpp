// Ring shots (see battle/effect_sets/eft_ring.h): the start, phases, part walk, hit record and
// post-update of the blast shot, plus the sub-shots: placed in a ring, slid, bobbed, released and
// launched; or sprayed after a curved path; or a point fixed on the opponent.
#include "battle/effect_sets/eft_ring.h"

#include <cstring>

#include "battle/effect/eft_hit.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_chara/eft_blast_obj.h"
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
#include "vu0/vu0.h"

// Builds one technique out of up to 20 smaller blast objects. Init picks one of four types from
// the technique's id; each Update then refreshes the node table, steps the phase, lets UpdateRing,
// UpdatePath or UpdateFixed act on the fighter's events, drops the handles of dead objects and
// walks the effect parts. EftRingShot_Fire makes the objects, and the shot steers them afterwards
// with targets, directions and delays through the handles in its records. The released flag marks
// the point where the sub-shots stop waiting on the shot or, for a fixed type, where its point is
// set.
const BtlTaskCls gEftRingShotMgrClass = BtlTaskCls_Make(EftRingShotMgr_Update, EftRingShotMgr_Init,
                                                        EftRingShotMgr_Term, nullptr, EftRingShotMgr_Reset, nullptr);
const BtlTaskCls gEftRingShotClass = BtlTaskCls_Make(EftRingShot_Update, EftRingShot_Init, EftRingShot_Term,
                                                     EftRingShot_PostUpdate, EftRingShot_Reset, EftRingShot_Nop);

namespace {
constexpr s16 kPathTechs[] = {342, 476, 748};
constexpr s16 kOwnerRingTech = 397;
constexpr s16 kFixedTechs[] = {407, 408, 512, 676};
constexpr s16 kNarrowSprayTech = 342;  // sprays a quarter as wide and over the opponent

constexpr u32 kEvtSpray = 0x10;   // type 2 sprays, type 3 fixes its point
constexpr u32 kEvtLaunch = 0x40;  // the placed ring flies at the opponent
constexpr int kFirePhaseBit = 0x2;
constexpr int kHandSlot = 0, kMuzzleSlot = 1;
constexpr int kBodyNode = 17;
constexpr int kFixNode = 3;  // the opponent's node a fixed point sits on
constexpr s32 kRingRecLast = 0x80;  // the point's record while the path runs

constexpr f32 kBobHeight = F32(0x41200000);   // 10
constexpr f32 kBobStep = F32(0x3E4104F9);     // 0.18849553 a frame
constexpr f32 kLaunchStep = F32(0x3F400000);  // 0.75 frames of delay per place in the order
constexpr f32 kInnerShare = F32(0x3ECCCCCC);  // 0.39999998 of each half on the inner ring
constexpr f32 kMinScale = F32(0x3F333333);    // 0.69999999
constexpr f32 kMinPathScale = F32(0x3F199999);  // 0.59999996
constexpr f32 kSprayWidth = F32(0x3EB33333);    // 0.34999999
constexpr f32 kSprayBase = F32(0x3E199999);     // 0.14999999
constexpr f32 kNarrowSpray = F32(0x3E800000);   // 0.25
constexpr int kSprayStraightEvery = 3;
constexpr int kSprayDelayStep = 3;  // frames between sprayed sub-shots
// Two stretches of 9 frames, then a short rest at the end point: pathTime is used with the values
// 0 to 19, and the release comes when it reaches 20.
constexpr int kPathHalf = 9, kPathEnd = 18, kPathDone = 20;

// The ring's measures by type (0 around the opponent, 1 around the owner).
struct RingShape {
    int radius, height, minSlide;
    f32 upperOuterH;  // the outer rings' height factor (the lower half takes its negative)
};
// Heights are negative because y grows downwards: -35 with a positive factor lifts the upper half,
// and the negated factor drops the lower half.
constexpr RingShape kRingShape[2] = {{70, -35, 10, F32(0x3F333333)}, {30, -15, 1, kOne}};

EftRingShot *Work(BtlTask *t) { return Port_Ptr<EftRingShot>(t->work); }
EftShotSlot *Slot(const EftRingShot *w) { return w->src ? Port_Ptr<EftShotSlot>(w->src) : nullptr; }
const EftShotParam *Param(const EftRingShot *w) {
    const EftShotSlot *s = Slot(w);
    return s && s->param ? Port_Ptr<EftShotParam>(s->param) : nullptr;
}
GAddr Addr(const void *p) { return Port_Addr(p); }
f32 F(int v) { return f32::fromInt(v); }
Vec4 Scaled(const Vec4 &v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, kZero}; }
Vec4 NodePos(int objId, int node) {
    Vec4 p{};
    BtlCharApi_GetNodePos(objId, node, &p);
    return p;
}
Vec4 Toward(const Vec4 &to, const Vec4 &from) {
    Vec4 d{};
    Vec3_Sub(&d, &to, &from);
    Vec3_Normalize(&d, &d);
    return d;
}
f32 Clamp1(f32 a) { return a < kMinusOne ? kMinusOne : a > kOne ? kOne : a; }
const Vec4 &Hand(const EftRingShot *w) { return w->node.n[kHandSlot][0].pos; }
const Vec4 &Muzzle(const EftRingShot *w) { return w->node.n[kMuzzleSlot][0].pos; }
BtlTask *Obj(const EftRingShotOne &o) { return o.shot ? Port_Ptr<BtlTask>(o.shot) : nullptr; }

// The lowest free record, cleared; null when all 20 are in use.
EftRingShotOne *AllocShot(EftRingShot *w) {
    for (EftRingShotOne &o : w->one) {
        // A record stays free until EftRingShot_Fire stores a handle in it, so after a failed
        // create the same record is given out again.
        if (o.shot) continue;
        // The old flags must go too, or a reused record would start as arrived and skip its slide.
        std::memset(&o, 0, sizeof o);
        return &o;
    }
    return nullptr;
}

// Clears the handle of every record whose object has gone; 1 while any lives.
int ReapShots(EftRingShot *w) {
    int alive = 0;
    for (EftRingShotOne &o : w->one) {
        if (!o.shot) continue;
        if (EftBlastObj_IsAlive(Obj(o))) alive = 1;
        else o.shot = 0;
    }
    return alive;
}

// Swings the object 10 units either way about its home. The phase moves on after use, so the first
// bob starts at the very height PlaceInRing chose as the end of the slide. One swing takes 2 pi /
// 0.1885, about 33 frames.
void BobShot(EftRingShotOne &o) {
    Vec4 q = o.home;
    q.y = q.y + Port_sinf(o.phase) * kBobHeight;
    o.phase = o.phase + kBobStep;
    // Keeps the phase below pi: 3.1 steps to 3.288 and wraps to about -2.995.
    if (o.phase >= kMathfPi) o.phase = o.phase - kMathfTwoPi;
    EftBlastObj_SetTarget(Obj(o), 1, &q);
}

// The place of sub-shot k in the ring: half the technique's sub-shots above, half below, each half
// an inner and an outer ring.
void PlaceInRing(EftRingShot *w, EftRingShotOne &o, int objId, int k) {
    // With 12 sub-shots each half has 6. In the upper half 2 inner ones sit at fractions 0 and
    // 1/2, and 4 outer ones at 0, 1/4, 1/2 and 3/4. An odd total puts the extra one in the lower
    // half.
    const int h = w->total / 2;
    // The share lies just under 0.4, so 5 in a half gives 1.9999999 and truncates to 1, not 2.
    const int m = (F(h) * kInnerShare).toInt();
    const int inner = m >= 2 ? m : 1;
    const bool own = w->type == kRingAroundOwner;
    const RingShape &shape = kRingShape[own ? 1 : 0];
    const int who = own ? objId : BtlCharApi_GetOpponentObjId(objId);
    const Vec4 c = NodePos(who, kBodyNode);
    f32 s = BtlScene_GetCharScale(who);
    // The floor keeps a small fighter's ring from closing in below 0.7 of full size.
    if (s < kMinScale) s = kMinScale;

    const bool upper = k < h;
    const int j = upper ? k : k - h;
    const int lead = upper ? 0 : 1;  // the lower half starts one step round
    const bool isInner = j < inner;
    // An outer ring with no room (h == inner, as with 3 sub-shots) places at fraction 0 rather
    // than dividing by zero.
    const int span = isInner ? inner : h - inner;
    const int at = isInner ? j + lead : j - inner + lead;
    const f32 t = span > 0 ? F(at) / F(span) : kZero;
    // Around the owner, a lone inner sub-shot goes on the fighter's own axis instead of out at
    // half the radius.
    const f32 innerR = own && m < 2 ? kZero : kHalf;
    // At scale 1 around the opponent, the inner upper ring is 35 units out and 70 up, and the
    // outer one 70 out and 24.5 up.
    f32 hf = isInner ? F(2) : shape.upperOuterH;
    if (!upper) hf = -hf;
    const f32 rf = isInner ? innerR : kOne;

    const Vec4 d{c.x - w->start.x, c.y - w->start.y, c.z - w->start.z, kZero};
    Mtx44 mtx;
    Mtx_StoreIdentity(&mtx);
    Mtx_RotateY(&mtx, &mtx, EftMath_WrapAngle(t * kMathfTwoPi));
    // Lines the ring up with the way from the start to the centre. As the vector turned below is
    // (0, 0, -1), fraction 0 falls on the side nearest the start.
    Mtx_RotateY(&mtx, &mtx, Port_atan2f(d.x, d.z));
    const Vec4 back{kZero, kZero, kMinusOne, kOne};
    Vec4 p{};
    Mtx_MulVec4(&p, &mtx, &back);
    const f32 r = s * F(shape.radius) * rf;
    const f32 hgt = s * F(shape.height) * hf;
    o.home = Vec4{c.x + p.x * r, c.y + hgt, c.z + p.z * r, c.w};
    // A random phase for each object keeps them from bobbing in step.
    o.phase = BtlScene_RandF() * kMathfPi;
    Vec4 q = o.home;
    q.y = q.y + Port_sinf(o.phase) * kBobHeight;
    Vec3_Sub(&o.from, &q, &w->start);
    o.from.w = kZero;
    // A speed of 0 from the tables would never arrive: such a ring takes the shortest slide.
    const f32 minSlide = F(shape.minSlide);
    // Frames needed for the distance: 300 units at speed 20 take 15. At 100 units it would be 5,
    // which the opponent's ring raises to 10.
    o.slideTime = w->speed > kZero ? Vec3_Length(&o.from) / w->speed : minSlide;
    if (!(o.slideTime >= minSlide)) o.slideTime = minSlide;
    o.time = kZero;
}

// The sprayed direction of sub-shot i of n: straight at the opponent, or turned onto a cone.
void SprayDir(EftRingShotOne &o, int objId, int i, int n, f32 r, s32 id) {
    o.dir = Toward(NodePos(BtlCharApi_GetOpponentObjId(objId), kBodyNode), o.pos);
    // The last sub-shot and each third one go straight: of 6, numbers 0, 3 and 5 do, while 1, 2
    // and 4 go onto the cone.
    if (i + 1 >= n || i % kSprayStraightEvery == 0) return;
    // With r at 0.5, b is 0.325, about 26 degrees off the aim; technique 342 cuts it to 0.081,
    // about 5 degrees.
    f32 b = r * kSprayWidth + kSprayBase;
    if (id == kNarrowSprayTech) b = b * kNarrowSpray;
    const Vec4 v{kZero, b, kOne - b, kOne};
    Mtx44 mtx;
    Mtx_StoreIdentity(&mtx);
    // The turn about z comes first, while the cone's axis is still z: number 1 of 6 sits at 60
    // degrees. The pitch and yaw below then lay that axis on the aim.
    Mtx_RotateZ(&mtx, &mtx, EftMath_WrapAngle(F(i) / F(n) * kMathfTwoPi));
    Vec4 cone{};
    Mtx_MulVec4(&cone, &mtx, &v);
    // Rounding can leave a component just outside -1 to 1, which asin below cannot take.
    const Vec4 c{Clamp1(o.dir.x), Clamp1(o.dir.y), Clamp1(o.dir.z), o.dir.w};
    Mtx_StoreIdentity(&mtx);
    Mtx_RotateX(&mtx, &mtx, Port_asinf(-c.y));
    Mtx_RotateY(&mtx, &mtx, Port_atan2f(c.x, c.z));
    Vec4 turned{};
    Mtx_MulVec4(&turned, &mtx, &cone);
    // The cone vector is shorter than 1, about 0.75 for b = 0.325, so the direction is brought
    // back to unit length.
    Vec3_Normalize(&o.dir, &turned);
}

// Empty records count as arrived, so this is true even before the first sub-shot; the caller must
// also compare fired with total.
bool AllArrived(const EftRingShot *w) {
    for (const EftRingShotOne &o : w->one)
        if (o.shot && !(o.flags & kRingOneArrived)) return false;
    return true;
}

// Works in three stages: sub-shots are added and slid into place, then all bob at their homes,
// then they are launched.
void UpdateRing(EftRingShot *w, BtlTask *task, int objId) {
    if (!(w->flags & kRingReleased)) {
        // The fire event counts only while the set's phase mask has the fire bit too; each pass
        // that meets both adds one volley.
        if (EftShot_TestBits(objId, kEftEvtFire) && (EftEmit_GetPhaseMask(w->set) & kFirePhaseBit)) {
            EftRingShot_Fire(objId, task, 1, 1, 1);
            EftTechEvt_RequestRestart(objId);
        }
        for (EftRingShotOne &o : w->one) {
            BtlTask *h = Obj(o);
            if (h && EftBlastObj_IsAlive(h)) {
                // With a slide of 10 frames, time 0 is at the start, 10 at the end point, and 11
                // turns to bobbing.
                if (o.time > o.slideTime || (o.flags & kRingOneArrived)) {
                    o.flags |= kRingOneArrived;
                    BobShot(o);
                } else {
                    f32 f = o.time / o.slideTime;
                    if (f > kOne) f = kOne;
                    const Vec4 at{w->start.x + o.from.x * f, w->start.y + o.from.y * f,
                                  w->start.z + o.from.z * f, w->start.w};
                    EftBlastObj_SetTarget(h, 1, &at);
                }
                o.time = o.time + kOne;
            } else if (o.flags & kRingOneMade) {
                // An object that has died keeps its handle until ReapShots runs later in the
                // frame; marked as arrived, it cannot hold up the release.
                o.flags |= kRingOneArrived;
            }
        }
        // Those that came first hover here until the last one has slid in, and then all are let go
        // on the same frame.
        if (w->fired >= w->total && AllArrived(w)) {
            for (EftRingShotOne &o : w->one)
                if (o.shot) EftBlastObj_SetHeld(Obj(o), 0);
            EftShot_SetHeldFlagA8(objId);
            w->flags |= kRingReleased;
        }
        return;
    }
    // BobShot sets a target each time, so it must stop after the launch or it would pull the
    // objects back to the ring.
    if (!(w->flags & kRingLaunched))
        for (EftRingShotOne &o : w->one)
            if (o.shot) BobShot(o);
    if (EftShot_TestBits(objId, kEvtLaunch)) {
        const Vec4 opp = NodePos(BtlCharApi_GetOpponentObjId(objId), kBodyNode);
        for (EftRingShotOne &o : w->one) {
            BtlTask *h = Obj(o);
            if (!h) continue;
            // Measured from the home point, so the aim does not depend on where in its bob the
            // object is.
            const Vec4 d = Toward(opp, o.home);
            EftBlastObj_SetTarget(h, 0, nullptr);
            EftBlastObj_SetDir(h, &d);
            // Later sub-shots leave first: index 19 waits 0.75 frames and index 0 waits 15. This
            // fits EftRingShot_Fire, which marks index 0 as the last one.
            EftBlastObj_SetDelay(h, F(kEftRingSubShots - o.index) * kLaunchStep);
        }
        w->flags |= kRingLaunched;
    }
}

// Carries a point along a curve to a place above the opponent, rests there, and sprays from it on
// a later event.
void UpdatePath(EftRingShot *w, BtlTask *task, int objId, const EftShotParam &p) {
    if (!(w->flags & kRingReleased)) {
        if (EftShot_TestBits(objId, kEftEvtFire)) {
            const int opp = BtlCharApi_GetOpponentObjId(objId);
            f32 k = BtlScene_GetCharScale(opp);
            if (k < kMinPathScale) k = kMinPathScale;
            w->path[0] = w->start;
            w->path[2] = NodePos(opp, kBodyNode);
            w->path[1] = Vec4{(w->path[0].x + w->path[2].x) * kHalf, (w->path[0].y + w->path[2].y) * kHalf,
                              (w->path[0].z + w->path[2].z) * kHalf, kOne};
            // Smaller y is higher: at scale 1 the middle point is raised by 50 and the end point
            // by 170.
            w->path[1].y = w->path[1].y - (k * F(10) + F(40));
            w->path[2].y = w->path[2].y - (k * F(25) + F(145));
            // The second stretch starts its points at path[1], so it needs an entry after the end
            // point; repeating the end supplies it.
            w->path[3] = w->path[2];
            w->flags |= kRingPathRuns;
        }
        if (w->flags & kRingPathRuns) {
            const f32 t = w->pathTime < F(kPathEnd) ? w->pathTime : F(kPathEnd);
            if (t < F(kPathHalf)) {
                EftMath_Spline3(&w->pos, &w->path[0], t / F(kPathHalf));
            } else {
                f32 u = (t - F(kPathHalf)) / F(kPathHalf);
                if (u > kOne) u = kOne;
                EftMath_Spline3(&w->pos, &w->path[1], u);
            }
            w->pathTime = w->pathTime + kOne;
            // Equality is enough because the time starts at 0 and rises by exactly 1, and the
            // release then stops the count.
            if (w->pathTime == F(kPathDone)) {
                EftShot_SetHeldFlagA8(objId);
                w->flags |= kRingReleased;
            }
        }
        return;
    }
    // EftRingShot_Fire sets kRingSubsFired, which keeps a second spray event from spraying again.
    if (!(w->flags & kRingSubsFired) && EftShot_TestBits(objId, kEvtSpray)) {
        const int opp = BtlCharApi_GetOpponentObjId(objId);
        if (p.id == kNarrowSprayTech && opp >= 0) {
            const Vec4 o = NodePos(opp, kBodyNode);
            // Only x and z are taken, so the spray keeps the height the curve ended at but stands
            // over the opponent's present place.
            w->pos.x = o.x;
            w->pos.z = o.z;
        }
        EftRingShot_Fire(objId, task, 3, 3, 1);
        EftTechEvt_RequestRestart(objId);
    }
}

// Reads the opponent's node once and keeps it, so the point does not follow later movement. prev
// equals pos, so the hit pose has no travel in it.
void UpdateFixed(EftRingShot *w, int objId) {
    if (w->flags & kRingReleased) return;
    if (!EftShot_TestBits(objId, kEvtSpray)) return;
    w->pos = w->prev = NodePos(BtlCharApi_GetOpponentObjId(objId), kFixNode);
    EftShot_SetHeldFlagA8(objId);
    w->flags |= kRingReleased;
}

// The part walk: as the blast shot's, but parts the set defers are left to the sub-shots.
void WalkParts(EftRingShot *w, int objId) {
    const GAddr set = w->set, state = Addr(&w->emit);
    const int ending = w->flags & kRingEnding, kill = w->flags & kRingEndNow;
    const u32 mask = EftEmit_PartMask(set);
    for (int t = 0; t < kEftSetTypes; t++) {
        if (!(mask & (1u << t))) continue;
        const int n = EftEmit_PartCount(set, t);
        for (int idx = 0; idx < n; idx++) {
            if (EftEmit_IsPartDeferred(set, t, idx)) continue;
            // During a reset a part is told to stop, whatever the set's own events would ask for.
            const u32 f = (w->flags & kRingReset) ? kEftSpawnStop
                                                  : EftEmit_GetFlagsFromReq(set, state, objId, t, idx, ending, kill);
            if (f) EftEmit_SpawnOwn(set, state, Addr(&w->node), &w->pos, &w->dir, t, idx, f, w->drawSize);
        }
    }
}

void StepPhase(BtlTask *task, EftRingShot *w, int objId) {
    switch (task->chr) {
    case kRingWaiting:
        if (!EftShot_TestBits(objId, kEftEvtFire)) break;
        w->flags |= kRingShotFired;
        if (w->type == kRingAroundOpp || w->type == kRingAroundOwner) w->start = NodePos(objId, kBodyNode);
        else if (w->type == kRingPath) w->start = Muzzle(w);
        // A fixed point is not aimed or given a velocity; UpdateFixed sets its place.
        if (w->type != kRingFixed) {
            w->pos = w->start;
            w->prev = NodePos(objId, kBodyNode);
            EftShotScheme_AimKeep(&w->hit, Slot(w), &w->dir, &w->pos, objId);
            w->vel = Scaled(w->dir, w->speed);
        }
        task->chr = kRingFired;
        break;
    case kRingFlying:
        // Runs before UpdateShots moves pos, so prev holds last frame's place. After a placement
        // EftShotScheme_Place has been given both points, and prev must be left as it is.
        if (!(w->flags & kRingPlaced)) w->prev = w->pos;
        if (EftShot_TestBits(objId, kEftEvtEnd)) {
            w->flags |= kRingEnding | kRingEndEvent;
            task->chr = kRingEnded;
        }
        break;
    default: break;
    }
}
}  // namespace

// An id in none of the lists becomes a ring around the opponent, so a new path or fixed technique
// has to be added to its list.
int EftRingShot_TypeOf(s32 id) {
    for (s16 t : kPathTechs)
        if (id == t) return kRingPath;
    if (id == kOwnerRingTech) return kRingAroundOwner;
    for (s16 t : kFixedTechs)
        if (id == t) return kRingFixed;
    return kRingAroundOpp;
}

// ---- The slot's group ------------------------------------------------------------------------------

void EftRingShotMgr_Init(BtlTask *task, u32 slot) {
    EftShotSetGroup_Init(task, slot, sizeof(EftRingShot), kEftRingShots, "ring shot");
}
void EftRingShotMgr_Update(BtlTask *task) { EftShotSetGroup_Update(task); }
void EftRingShotMgr_Term(BtlTask *task) { EftShotSetGroup_Term(task); }
void EftRingShotMgr_Reset(BtlTask *task, u32 mask) { EftShotSetGroup_Reset(task, mask); }

// ---- The shot --------------------------------------------------------------------------------------

void EftRingShot_Init(BtlTask *task, u32 slot) {
    EftRingShot *w = Work(task);
    std::memset(w, 0, sizeof *w);
    task->chr = kRingWaiting;
    w->src = slot;
    // The ring's speed is the parameter's alone: the set's second width does not drive it.
    const EftShotOpening op = EftShotScheme_Open(task, slot, Addr(&w->emit), &w->hit);
    const EftShotParam *p = op.param;
    w->objId = op.objId;
    w->superShot = op.superShot;
    w->set = op.set;
    w->life = op.life;
    if (p) {
        w->speed = p->speed;
        w->drawSize = w->hitSize = p->scale;
        // 4 shots with a volley of 3 give 12, the count UpdateRing waits for before it releases
        // the ring.
        w->total = p->shots * p->volley;
        w->type = EftRingShot_TypeOf(p->id);
    }
    // A set the pack could not give (its line said why) leaves nothing to place: end at once.
    if (!op.playable) w->flags |= kRingFinished;
}

void EftRingShot_Update(BtlTask *task) {
    EftRingShot *w = Work(task);
    const int objId = w->objId;
    if (BtlScene_IsCharStopped(objId)) return;
    const EftShotParam *p = Param(w);
    if (!p) {
        BtlTask_SetDead(task);
        return;
    }
    EftEmit_UpdateNodesReq(w->src, Addr(&w->node));

    const u8 phaseBefore = task->chr;
    if (!(w->flags & kRingStarted)) {
        if (EftShot_TestBits(objId, kEftEvtStart)) {
            EftAim_GetDir(&w->dir, &Hand(w), objId);
            task->chr = kRingWaiting;
            w->flags |= kRingStarted;
        } else if (EftShot_TestBits(objId, kEftEvtFire)) {
            task->chr = kRingWaiting;
            w->flags |= kRingStarted;
        }
    }
    if (w->flags & kRingStarted) StepPhase(task, w, objId);
    // New objects are made before the reap, so the frame that fires the first one does not look
    // like one where all have died.
    EftRingShot_UpdateShots(objId, task);
    const int alive = ReapShots(w);
    if (!alive && (w->flags & kRingSubsFired)) w->flags |= kRingEnding;
    if (EftShot_TestBits(objId, kEftEvtInterrupted)) {
        w->flags |= kRingEnding;
        // Before the end event an interruption skips the set's remaining life; after it the timer
        // runs on as usual.
        if (!(w->flags & kRingEndEvent)) w->flags |= kRingEndNow;
    }
    WalkParts(w, objId);
    // Fired and ended each last one full frame. Adding 1 relies on the phases being numbered in
    // order, with flying straight after fired.
    if (phaseBefore == kRingFired || phaseBefore == kRingEnded) task->chr = static_cast<u8>(phaseBefore + 1);

    if (w->flags & kRingEnding) w->timer = w->timer + kOne;
    // A finished shot stays until its last object has gone, since the objects were given the
    // addresses of positions, directions and nodes inside this work area.
    if ((w->flags & kRingFinished) && !alive) {
        BtlTask_SetDead(task);
        return;
    }
    if (w->flags & kRingEnding) {
        if ((w->flags & kRingEndNow) || w->timer >= w->life) w->flags |= kRingFinished;
        return;
    }
    if ((w->flags & kRingShotFired) && (p->flags & kShotParamHits)) {
        EftEmit_UpdateTrailWidth(w->set, Addr(&w->emit));
        // A ring adds no hit record of its own here. A path adds one, with the kRingRecLast bit,
        // until its release.
        if (w->type == kRingFixed) EftRingShot_AddHit(task, 0);
        else if (w->type == kRingPath && !(w->flags & kRingReleased)) EftRingShot_AddHit(task, 1);
    }
}

void EftRingShot_UpdateShots(int objId, BtlTask *task) {
    EftRingShot *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    if (w->type == kRingPath) UpdatePath(w, task, objId, *p);
    else if (w->type == kRingFixed) UpdateFixed(w, objId);
    else UpdateRing(w, task, objId);
}

void EftRingShot_Fire(int objId, BtlTask *task, int kind, int evtIdx, int volley) {
    EftRingShot *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    // A nonzero volley argument makes as many sub-shots as the technique's volley, with a floor of
    // 1; zero makes a single one.
    const int n = volley ? (p->volley >= 1 ? p->volley : 1) : 1;
    const bool ring = w->type == kRingAroundOpp || w->type == kRingAroundOwner;
    for (int i = 0; i < n; i++) {
        EftRingShotOne *o = AllocShot(w);
        // All 20 records busy: the sub-shot is skipped but still counted, so the ring still
        // reaches its total and is released.
        if (!o) {
            w->fired++;
            continue;
        }
        EftBlastObjArg a{};
        a.src = w->src;
        a.set = w->set;
        a.nodes = Addr(&w->node);
        a.pos = Addr(&o->pos);
        a.dir = Addr(&o->dir);
        a.index = w->fired;
        a.count = w->total;
        a.kind = kind;
        a.evtIdx = evtIdx;
        a.life = kZero;
        a.scale = w->drawSize;
        a.speed = w->speed;
        o->index = w->fired;
        o->dir = w->dir;
        if (ring) {
            o->pos = NodePos(objId, w->node.n[kMuzzleSlot][0].id);
            if (w->fired == 0) o->flags |= kRingOneLast;
        } else if (w->type == kRingPath) {
            // The life is passed as frames over the step rate; a ring's objects keep the 0 set
            // above.
            a.life = F(p->life) / kEftStepsPerSec;
            o->pos = w->pos;
            if (i + 1 == n) o->flags |= kRingOneLast;
        }
        // o->pos must be set by now, because the aim is taken from it.
        if (w->type == kRingPath) SprayDir(*o, objId, i, n, BtlScene_RandF(), p->id);
        if (ring) PlaceInRing(w, *o, objId, w->fired);
        BtlTask *h = EftBlastObj_Create(&a);
        o->shot = h ? Addr(h) : 0;
        o->flags |= kRingOneMade;
        // A ring's objects stay held until UpdateRing drops the hold on all of them together.
        if (ring) EftBlastObj_SetHeld(h, 1);
        if (w->type == kRingPath) {
            // Spaces the spray in time: numbers 0, 1 and 2 wait 0, 3 and 6 frames.
            EftBlastObj_SetDelay(h, F(i * kSprayDelayStep));
            EftBlastObj_SetPrevPos(h, &o->pos);
        }
        if (o->flags & kRingOneLast) EftBlastObj_MarkLast(h);
        // Set even when the create gave no object, so that a shot with nothing alive goes on to
        // its ending in Update.
        w->flags |= kRingSubsFired;
        w->fired++;
    }
}

void EftRingShot_AddHit(BtlTask *task, int last) {
    EftRingShot *w = Work(task);
    const EftShotParam *p = Param(w);
    if (!p) return;
    const EftHitPose pose{w->start, w->pos, w->prev, w->vel};
    // The trail width has to be current: Update refreshes it just before it calls this.
    const f32 r = w->hitSize * EftEmit_GetTrailWidth(Addr(&w->emit));
    EftShotScheme_AddHit(task, Addr(&w->hit.src), &pose, &Muzzle(w), r, p->hitShape, last ? kRingRecLast : 0);
}

void EftRingShot_PostUpdate(BtlTask *task) {
    EftRingShot *w = Work(task);
    if (BtlScene_IsCharStopped(w->objId)) return;
    EftEmit_UpdateAlive(w->set, Addr(&w->emit));
    // A second reap in the frame drops objects that died after Update did its own.
    ReapShots(w);
    if (task->result & kShotResultPlaced) {
        EftShotScheme_Place(task, &w->pos, &w->prev);
        w->flags |= kRingPlaced;
    } else {
        w->flags &= ~kRingPlaced;
    }
    if (task->result & kShotResultStopped) w->flags |= kRingEnding;
}

void EftRingShot_Reset(BtlTask *task, u32) {
    EftRingShot *w = Work(task);
    // The flag makes a repeated reset skip killing the parts again; the task is marked dead either
    // way.
    if (!(w->flags & kRingReset)) {
        w->flags |= kRingReset;
        EftEmit_KillAll(w->set, Addr(&w->emit));
    }
    BtlTask_SetDead(task);
}

void EftRingShot_Term(BtlTask *task) {
    EftRingShot *w = Work(task);
    EftEmit_TermState(Addr(&w->emit));
    // Each path to a release raises this flag itself, so it is raised here only for a shot that
    // ended before one.
    if (!(w->flags & kRingReleased)) EftShot_SetHeldFlagA8(w->objId);
    if (w->superShot) EftShot_SetHeldFlagA9(w->objId);
}

void EftRingShot_Nop(BtlTask *) {}

// ---- The kind's row --------------------------------------------------------------------------------

namespace {
const EftShotKind kRingKind = {&gEftRingShotMgrClass, &gEftRingShotClass};
}
const EftShotKind *EftShotKind_Ring() { return &kRingKind; }
