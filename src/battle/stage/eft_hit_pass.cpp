// Effect hit passes of the frame: clashes between effects, effects against the stage, effects
// against the fighters (plain, or the tag-team pass that orders several opponents by distance).
// Shapes are the effect runtime's records; the passes write their working fields. All state is
// file-level in the memory image: hit targets per frame, impact memory for the battle.
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/eft_det.h"

#include <cstdio>
#include <cstring>

#include "battle/action/btl_hit.h"
#include "battle/effect/eft_hit.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/fpu/host_bounds.h"
#include "sys/trace_text.h"
#include "vu0/vec.h"

namespace {
// Farther than any real hit, so a record that touched nothing never orders before one that did.
constexpr f32 kFar = F32(0x501502F9);        // 1.0e10
// A sweep time must lie above this and below one to count as a meeting within the frame; anything
// else goes to the test for overlap at the start.
constexpr f32 kTimeEps = F32(0x358637BD);    // 1e-6
// Floor of the swept radius against the stage: a radius of 0.05 at scale 1 is tested as 0.08.
constexpr f32 kMinRadius = F32(0x3DA3D70A);  // 0.08
// Added to the reach of a stage sweep, because StageCb compares strictly and would otherwise
// refuse a triangle met exactly at full reach.
constexpr f32 kBestPad = F32(0x3A83126F);    // 0.001
// A stage contact nearer than this to the sweep's start is reported at the hit position itself,
// without the step back along the normal.
constexpr f32 kNearTri = F32(0x3C23D70A);    // 0.01
constexpr f32 kShakeNear = F32(0x42C80000);  // 100
constexpr f32 kShakeFar = F32(0x44BB8000);   // 1500
constexpr f32 kShakeStrength = F32(0x40400000);
constexpr f32 kRumbleFar = F32(0x447A0000);   // 1000
constexpr f32 kRumbleTime = F32(0x3E999999);  // 0.29999998
constexpr int kNonBlastDamage = 999999;
constexpr u32 kBetweenHits = 0x8000;
// Stage polygons with this flag are passed over by StageCb.
constexpr u32 kTriSkip = 0x08000000;

EftDetState sDet{{}, {}, 1, {}, {}, {}};
CpTri sLooseTri;  // the stage triangle of a record tested outside the list
// With no hook table, or with a null member in it, the wrappers below call the game's own
// function, so a table may replace just some of them.
const EftDetHooks *sHooks;
const Vec4 kStill{kZero, kZero, kZero, kZero};

// ---- neighbours ----
int TagActive() { return sHooks && sHooks->tagActive ? sHooks->tagActive() : TagBattle_Active(); }
int DevCombat() { return sHooks && sHooks->devCombat ? sHooks->devCombat() : TagBattle_DevCombatActive(); }
int Target(int a) { return sHooks && sHooks->target ? sHooks->target(a) : TagBattle_Target(a); }
int Allied(int a, int b) { return sHooks && sHooks->allied ? sHooks->allied(a, b) : TagBattle_Allied(a, b); }
int CanInteract(int a, int b) {
    return sHooks && sHooks->canInteract ? sHooks->canInteract(a, b) : TagBattle_CanInteract(a, b);
}
int Hp(int objId) { return sHooks && sHooks->hp ? sHooks->hp(objId) : BtlCharApi_GetHp(objId); }
BtlObj *Obj(int objId) { return sHooks && sHooks->obj ? sHooks->obj(objId) : BtlObj_Get(objId); }
int SeqState() { return sHooks && sHooks->seqState ? sHooks->seqState() : BtlSeq_GetState(); }
int SightBlocked(int o) {
    return sHooks && sHooks->sightBlocked ? sHooks->sightBlocked(o) : BtlCharApi_IsSightBlocked(o);
}
int BeginBeam(int a, int b) { return sHooks && sHooks->beginBeam ? sHooks->beginBeam(a, b) : TagClash_BeginBeam(a, b); }
int StruggleActive() { return sHooks && sHooks->struggleActive ? sHooks->struggleActive() : EftStruggle_IsActive(); }
int Dodge(int o, EftHitRec *r) { return sHooks && sHooks->dodge ? sHooks->dodge(o, r) : BtlColl_TryDodge(o, r); }
int Deflect(int o, EftHitRec *r) {
    return sHooks && sHooks->deflect ? sHooks->deflect(o, r) : BtlColl_TryDeflect(o, r);
}
int Reflect(int o, EftHitRec *r) {
    return sHooks && sHooks->reflect ? sHooks->reflect(o, r) : BtlColl_TryReflect(o, r);
}
int Absorb(int o, EftHitRec *r) { return sHooks && sHooks->absorb ? sHooks->absorb(o, r) : BtlColl_TryAbsorb(o, r); }
int Guard(int o, EftHitRec *r) { return sHooks && sHooks->guard ? sHooks->guard(o, r) : BtlColl_TryGuard(o, r); }
int Hit(int o, EftHitRec *r) { return sHooks && sHooks->hit ? sHooks->hit(o, r) : BtlColl_Hit(o, r); }

// ---- records ----
// The list's records that count; a count past the list's size is cut to it.
int Count(EftHitList *l) { return !l || l->count < 0 ? 0 : l->count > kEftHitMax ? kEftHitMax : l->count; }
// Gives -1 for a record outside the counted part of the list; Bounds and TriOf then fall back to
// the loose storage.
int IndexOf(const EftHitRec *r) {
    EftHitList *l = EftHit_GetList();
    if (!l || r < l->rec || r >= l->rec + Count(l)) return -1;
    return static_cast<int>(r - l->rec);
}
BtlTask *Task(const EftHitRec *r) { return r->task ? Port_Ptr<BtlTask>(r->task) : nullptr; }
// Follows record, source and definition in turn; a zero address at either step gives null, so
// callers must cope with a record that has no definition.
const EftHitDef *Def(const EftHitRec *r) {
    const EftHitSrc *s = r->src ? Port_Ptr<EftHitSrc>(r->src) : nullptr;
    return s && s->def ? Port_Ptr<EftHitDef>(s->def) : nullptr;
}
const EftHitSphere *Sph(GAddr a) { return a ? Port_Ptr<EftHitSphere>(a) : nullptr; }
const EftHitBox *Cap(GAddr a) { return a ? Port_Ptr<EftHitBox>(a) : nullptr; }
ColBox sLooseBounds;  // of a record tested outside the list
// Loose records all share one box, so such a record has to be prepared right before its own test,
// with no other loose record prepared in between.
ColBox *Bounds(const EftHitRec *r) {
    const int i = IndexOf(r);
    return i >= 0 ? &sDet.bounds[i] : &sLooseBounds;
}
// The cast relies on the fighter's float array having exactly the layout of a ColBox.
const ColBox *Box(const f32 *b) { return reinterpret_cast<const ColBox *>(b); }
CpTri *TriOf(int idx) { return idx >= 0 && idx < kEftHitMax ? &sDet.tri[idx] : &sLooseTri; }

void Flag(int idx, u32 bits, const Vec4 &at) { EftHit_SetTaskFlag(idx, bits, at.x, at.y, at.z, at.w); }

// Serves two uses: with a frame's delta and a time it gives the place reached, with a unit
// direction and a radius it gives the surface point. The result has w one whatever the inputs
// hold.
Vec4 Point(const Vec4 &base, const Vec4 &dir, f32 s) {
    return Vec4{base.x + dir.x * s, base.y + dir.y * s, base.z + dir.z * s, kOne};
}

// The sphere a record sweeps through the frame: a moving sphere's start, or a capsule's root
// with its radius. Shapes without collision have none.
bool MovingSphere(const EftHitRec *r, CpSphere *s) {
    // For type 0, shape.b is where the movement starts and shape.a where it ends. The end is
    // required here too, since without it the record has no delta for this frame.
    if (r->shape.type == 0) {
        const EftHitSphere *b = Sph(r->shape.b);
        if (!b || !r->shape.a) return false;
        ColSphere_Set(s, &b->pos, b->radius);
        return true;
    }
    if (r->shape.type == 1) {
        const EftHitBox *a = Cap(r->shape.a);
        if (!a || !r->shape.b) return false;
        ColSphere_Set(s, &a->start, a->radius);
        return true;
    }
    return false;
}

// The delta keeps its full length, so sweep times are fractions of the frame; only dir is
// normalized, for steps measured in radii.
void SetDelta(EftHitRec *r, const Vec4 &from, const Vec4 &to) {
    r->delta = Vec4{to.x - from.x, to.y - from.y, to.z - from.z, kZero};
    Vec3_Normalize(&r->dir, &r->delta);
}

// ---- effect against effect ----
int SweepPair(EftHitRec *a, EftHitRec *b) {
    // The boxes and deltas come from the prepare step of the same frame; stale ones would give the
    // wrong answer here.
    if (!ColBox_Overlaps(Bounds(a), Bounds(b))) return 0;
    CpSphere sa, sb;
    if (!MovingSphere(a, &sa) || !MovingSphere(b, &sb)) return 0;
    f32 t;
    if (!ColSphere_SweepSphere(&sa, &sb, &a->delta, &b->delta, &t)) return 0;
    // With t 0.25 and a delta of 8 along x, the sphere meets the other 2 units past its start.
    // Each record gets its own contact, one radius ahead along its own direction.
    if (t > kTimeEps && t < kOne) {
        a->hitPos = Point(sa.center, a->delta, t);
        b->hitPos = Point(sb.center, b->delta, t);
        a->contact = Point(a->hitPos, a->dir, sa.radius);
        b->contact = Point(b->hitPos, b->dir, sb.radius);
        return 1;
    }
    // Touching at the start (or only after the frame): pushed apart along the line of centres.
    Vec4 nrm;
    // This writes the separated centres straight into both records' hitPos; the w components are
    // set afterwards to make them points.
    if (!ColSphere_SeparateSphere(&sa, &sb, &a->hitPos, &b->hitPos, &nrm)) return 0;
    a->hitPos.w = b->hitPos.w = kOne;
    // Both records share this one contact, unlike the swept case above, where each has its own.
    a->contact = Point(a->hitPos, nrm, sa.radius);
    b->contact = a->contact;
    return 1;
}

int PairTest(EftHitRec *a, EftHitRec *b) {
    const s32 ta = a->shape.type, tb = b->shape.type;
    if (ta == 1 && tb == 1) return EftDet_CapsuleVsCapsule(a, b);
    if (ta == 1 && tb == 0) return EftDet_CapsuleVsSpheres(a, b);
    // The capsule goes first, so the arguments swap. The results are still right for the caller,
    // because each record receives its own hit position.
    if (ta == 0 && tb == 1) return EftDet_CapsuleVsSpheres(b, a);
    if (ta == 0 && tb == 0) return EftDet_SpheresVsSpheres(a, b);
    return 0;
}

// ---- effect against a fighter ----
// A part whose sphere, grown by a margin far above any rounding, stays clear of the sweep's box
// can neither meet the sweep within the frame nor overlap its start: its exact test is skipped.
constexpr f32 kNearPad = kOne;
// The part is clear as soon as one axis separates it. With the box starting at x 10, a part at x 7
// with radius 1 reaches 9 after padding and is clear; reaching exactly 10 counts as near.
bool ConsoleNear(const ColBox &b, const Vec4 &c, f32 radius) {
    const f32 r = radius + kNearPad;
    for (int i = 0; i < 3; ++i)
        if (c[i] + r < b.min[i] || b.max[i] < c[i] - r) return false;
    return true;
}

// The same answer from the host reading where it can tell (most parts are far from the box).
bool Near(const ColBox &b, const Vec4 &c, f32 radius) {
    // The values cross to the host side as raw bits, so no conversion can change them on the way.
    const u32 lo[3] = {b.min[0].bits, b.min[1].bits, b.min[2].bits},
              hi[3] = {b.max[0].bits, b.max[1].bits, b.max[2].bits};
    const u32 at[3] = {c.x.bits, c.y.bits, c.z.bits};
    // A negative answer means the host reading cannot tell, and the console arithmetic decides;
    // zero means near, positive means clear.
    const int clear = Port_HostSphereClearOfBox(lo, hi, at, radius.bits, kNearPad.bits);
    return clear < 0 ? ConsoleNear(b, c, radius) : clear == 0;
}

// Finds the earliest part met by the record's sweep and leaves hitPos, contact and dist in the
// record. With no hit it returns 0 and writes none of them.
int VsFighter(const BtlObj *obj, EftHitRec *r) {
    if (!obj || !obj->body.parts || !ColBox_Overlaps(Bounds(r), Box(obj->body.centerBox))) return 0;
    CpSphere ms;
    if (!MovingSphere(r, &ms)) return 0;
    // Starting at one limits the search to this frame; each accepted part lowers it, so times of
    // 0.6 and then 0.3 end with the part met at 0.3.
    f32 best = kOne;
    bool found = false;
    const ColBox *sweep = Bounds(r);
    // The parts stand still: the relative movement is the record's own, the same for each.
    Vec4 move;
    Vec3_Sub(&move, &kStill, &r->delta);
    const f32 moveSq = Vec3_Dot(&move, &move);
    GAddr at = obj->body.parts;
    // Bit 0 of a part's flags marks the last one, and kBtlObjNodes caps the walk if no part
    // carries it.
    for (int k = 0; k < kBtlObjNodes; ++k, at += sizeof(BtlBodyPart)) {
        const BtlBodyPart *p = Port_Ptr<BtlBodyPart>(at);
        if (!Near(*sweep, p->center, p->radius)) {
            // A skipped part must still be checked for the end mark, or the walk would run on past
            // the fighter's last part.
            if (p->flags & 1) break;
            continue;
        }
        CpSphere ps;
        ColSphere_Set(&ps, &p->center, p->radius);
        f32 t;
        if (ColSphere_SweepMoved(&ms, &ps, &move, moveSq, &t)) {
            if (t > kTimeEps && t < kOne) {
                if (t < best) {
                    r->hitPos = Point(ms.center, r->delta, t);
                    r->contact = Point(r->hitPos, r->dir, ms.radius);
                    best = t;
                    found = true;
                }
            } else if (ColSphere_TestSphere(&ms, &ps)) {
                // Already inside a part at the start of the frame: that is the hit.
                r->hitPos = r->contact = Vec4{ms.center.x, ms.center.y, ms.center.z, kOne};
                // An overlap at the start outranks a swept contact found on an earlier part, so
                // the search ends here.
                found = true;
                break;
            }
        }
        if (p->flags & 1) break;
    }
    if (!found) return 0;
    // Measured from the start of the sweep, the same origin StageAttack uses for stageDist, which
    // is what lets the fighter passes compare the two.
    r->dist = Vec3_Dist(&ms.center, &r->hitPos);
    return 1;
}

int TestFighter(const BtlObj *obj, EftHitRec *r) {
    switch (r->shape.type) {
    case 0: return EftDet_SpheresVsFighter(obj, r);
    case 1: return EftDet_CapsuleVsFighter(obj, r);
    default: return EftDet_NoneVsFighter(obj, r);
    }
}

// ---- effect against the stage ----
struct StageCtx {
    CpSweep sw;
    // Nearest accepted distance so far. It begins just above the sweep's reach and shrinks with
    // each triangle StageCb takes.
    f32 best;
    s32 hit;
    EftHitRec *rec;
    // Receives a copy of the nearest triangle, which the stage pass later hands on with the hit.
    CpTri *tri;
};

int StageCb(const ColNode *node, void *p) {
    StageCtx *ctx = static_cast<StageCtx *>(p);
    // A node's left is used as a polygon index here; a negative one names no polygon.
    if (node->left < 0) return 0;
    const ColMesh *mesh = Port_Ptr<ColMesh>(StgCol_State()->mesh);
    const ColPoly *poly = ColMesh_GetPoly(mesh, node->left);
    if (static_cast<u32>(poly->flags) & kTriSkip) return 0;
    CpTri tri;
    ColMesh_GetPolyVerts(mesh, poly, &tri.v[0], &tri.v[1], &tri.v[2]);
    tri.nrm = poly->nrm;
    Vec4 pos = kStill;
    f32 d;
    // On equal distances the triangle found first stays, as only a strictly nearer one replaces
    // it.
    if (!ColSweep_TestTri(&ctx->sw, &tri, &pos, &d) || !(d < ctx->best)) return 0;
    ctx->best = d;
    ctx->hit = 1;
    ctx->rec->hitPos = pos;
    *ctx->tri = tri;
    if (d < kNearTri) {
        ctx->rec->contact = pos;
    } else {
        // The hit position is the centre of the swept sphere, so the contact lies one radius back
        // against the normal. With normal (0, 1, 0), radius 0.5 and a centre at y 2.5, the contact
        // is at y 2.
        const f32 r = ctx->sw.cap.radius;
        ctx->rec->contact = Vec4{pos.x - tri.nrm.x * r, pos.y - tri.nrm.y * r, pos.z - tri.nrm.z * r, kOne};
    }
    return 1;
}

// Sweeps the record through its zone and returns 1 only for a hit that holds. An object broken by
// the attack returns 0 and leaves hitFlags and stageDist alone, though StageCb has already written
// hitPos, contact and the triangle.
int StageAttack(EftHitRec *r, int idx, int isBlast, int objectsOnly, int owner) {
    if (r->zone < 0) return 0;
    CpCapsule cap;
    const Vec4 *start;
    if (r->shape.type == 1) {
        const EftHitBox *a = Cap(r->shape.a), *b = Cap(r->shape.b);
        if (!a || !b) return 0;
        f32 radius = a->radius * r->shape.scale;
        if (radius < kMinRadius) radius = kMinRadius;
        // The stage sweep of a capsule runs from shape.b's position to shape.a's, which need not
        // be the start-to-position path used against fighters and other effects.
        ColCapsule_Set(&cap, &b->pos, &a->pos, radius);
        // The distance is still measured from the capsule's start, to match the origin used in
        // VsFighter.
        start = &a->start;
    } else if (r->shape.type == 0) {
        const EftHitSphere *a = Sph(r->shape.a), *b = Sph(r->shape.b);
        if (!a || !b) return 0;
        f32 radius = a->radius;
        // Spheres that meet objects only keep their plain radius; the capsule branch applies the
        // scale in both cases.
        if (!objectsOnly) radius = radius * r->shape.scale;
        if (radius < kMinRadius) radius = kMinRadius;
        ColCapsule_Set(&cap, &b->pos, &a->pos, radius);
        start = &b->pos;
    } else {
        return 0;
    }
    const StgZone *zone = BtlStage_GetZone(r->zone);
    if (!zone) return 0;
    StageCtx ctx{};
    ColSweep_FromCapsule(&ctx.sw, &cap);
    // A sphere larger than its own movement may touch a triangle farther off than the sweep is
    // long. With radius 3 and length 1, contacts up to 3 count and best starts at 3.001.
    const f32 reach = r->shape.type == 0 && cap.radius > ctx.sw.length ? cap.radius : ctx.sw.length;
    ctx.best = reach + kBestPad;
    ctx.rec = r;
    ctx.tri = TriOf(idx);
    ColBox box;
    ColBounds_OfCapsule(&box, &cap);
    // The collision mode is shared state outside this function, so it is set in full before being
    // narrowed.
    StgCol_SetModeAll();
    if (objectsOnly) StgCol_SetModeObjects();
    StgColResult res;
    StgCol_QueryZone(&res, zone, &box, &ctx, StageCb);
    // Put back before any of the returns below, so that an objects-only query does not narrow the
    // next one.
    StgCol_SetModeAll();
    if (!ctx.hit) return 0;
    if (res.obj) {
        // Several objects may be marked in the mask; just the one given by the first bit takes the
        // damage.
        const int k = StgCol_FirstBit(res.objMask);
        // A blast does 1 point and any other attack 999999.
        if (k >= 0 && BtlStage_DamageObj(k, isBlast ? 1 : kNonBlastDamage)) {
            BtlStage_DestroyObjByAttack(owner, k, &ctx.sw.delta);
            return 0;  // broken: the effect flies on
        }
    }
    r->hitFlags |= kEftDetHitStage;
    r->stageDist = Vec3_Dist(start, &r->hitPos);
    return 1;
}

// Stage tests of records whose source makes them meet intact objects only.
bool ObjectsOnly(const EftHitRec *r) {
    const EftHitDef *d = Def(r);
    if (!d) return false;
    return d->cls != 0 ? d->kind == 9 : d->kind == 4;
}

// ---- fighter hits ----
void RecordTagHit(int idx, int actor) {
    // The range check also keeps the shift below inside the 32 bits of the mask; actor 3 sets the
    // value 8.
    if (!TagActive() || idx < 0 || idx >= kEftHitMax || actor < 0 || actor >= 32) return;
    sDet.tagHitTargets[idx] |= 1u << actor;
}

// def is the defender's object id for the reactions, actor the bit number for the hit targets. The
// guard is asked first, and a guarded hit never reaches Hit. The impact is rearmed on every path,
// even with no outcome, because that call comes first in its condition.
void HitSingle(EftHitRec *r, int def, int actor, int idx) {
    u32 outcome = 0;
    if (Guard(def, r)) {
        outcome = kEftTagGuarded;
    } else if (Hit(def, r)) {
        outcome = kEftTagHitFighter;
        RecordTagHit(idx, actor);
    }
    // Neither guarded nor hit: no outcome bit (the contact point is left as it was).
    if (EftHit_RearmImpact(r) && outcome) Flag(idx, outcome, r->contact);
}

// Strikes at intervals while contact lasts, using two counters: frames since the last strike and
// strikes so far. With interval 5 the first touch strikes at once, frame counts 1 to 4 only wait,
// and 5 strikes again.
void HitMulti(EftHitRec *r, int def, int actor, int idx) {
    EftHit_IncCountA(r);
    const int interval = EftHit_GetHitInterval(r), maxHits = EftHit_GetMaxHits(r);
    const int frames = EftHit_GetCountA(r), hits = EftHit_GetHitCount(r);
    // A strike count equal to the maximum may still strike; a greater one ends the series,
    // reporting a hit without any reaction from the fighter.
    if (hits > maxHits) {
        Flag(idx, kEftTagHitFighter, r->contact);
        return;
    }
    // The first touch skips the wait, since no strike has landed yet.
    if (hits > 0 && frames < interval) {
        if (!EftHit_HasDefFlag20(r)) Flag(idx, kBetweenHits, r->contact);
        return;
    }
    u32 outcome;
    if (Guard(def, r)) {
        outcome = kEftTagGuarded;
    } else {
        // A strike that is neither guarded nor taken leaves the strike count alone and does not
        // restart the interval, so the next frame of contact tries again.
        if (!Hit(def, r)) return;
        outcome = kEftTagHitFighter;
        RecordTagHit(idx, actor);
    }
    EftHit_IncHitCount(r);
    // Restarts the interval. This must come after a guarded or landed strike, not before, or
    // failed tries would also delay the next one.
    EftHit_SetCountA(r, 0);
    if (!EftHit_HasDefFlag20(r)) Flag(idx, kBetweenHits, r->contact);
    if (EftHit_RearmImpact(r)) Flag(idx, outcome, r->contact);
}

// Dodge, then the three escapes in their order: 0 when none applies, else the bit to report
// (dodges report nothing: -1).
int Escape(int def, EftHitRec *r) {
    // The first call that answers ends the chain, so later escapes are not even asked. Callers
    // skip the hit on any nonzero result but raise a flag only for a positive one.
    if (Dodge(def, r)) return -1;
    if (Deflect(def, r)) return static_cast<int>(kEftTagDeflected);
    if (Reflect(def, r)) return 0x80;
    if (Absorb(def, r)) return static_cast<int>(kEftTagAbsorbed);
    return 0;
}

// ---- tag-team pass ----
struct Contact {
    // Index of the side, not the object id; the id is looked up again when the contact is played
    // out.
    s32 actor;
    f32 dist;
    Vec4 hitPos, contact;
};

// The shape as the pass found it: restored before each opponent's test and each contact.
struct Snapshot {
    EftHitShape shape;
    // Covers the record's bytes from hitPos up to seenByAi. A working field moved outside that
    // span would no longer be put back between opponents.
    u8 work[offsetof(EftHitRec, seenByAi) - offsetof(EftHitRec, hitPos)];
};
void Save(const EftHitRec *r, Snapshot *s) {
    s->shape = r->shape;
    memcpy(s->work, reinterpret_cast<const u8 *>(r) + offsetof(EftHitRec, hitPos), sizeof s->work);
}
void Restore(EftHitRec *r, const Snapshot &s) {
    r->shape = s.shape;
    memcpy(reinterpret_cast<u8 *>(r) + offsetof(EftHitRec, hitPos), s.work, sizeof s.work);
}

// Turns an object id into its side index, or -1 when no side uses that object.
int ActorOf(int objId) {
    for (int a = 0; a < TagBattle_Count() && a < kEftDetActors; ++a)
        if (BattleSide_GetObjId(a) == objId) return a;
    return -1;
}

// Finds the memory of one task and owner, or makes one. Without an empty slot the least recently
// seen entry gives way: among entries last seen on frames 7, 4 and 9, the one from 4 is cleared
// and its counters are lost.
TagImpactState *Entry(GAddr task, s32 owner) {
    TagImpactState *free = nullptr, *oldest = nullptr;
    for (TagImpactState &e : sDet.impact) {
        if (e.task == task && e.owner == owner) return &e;
        // The free slot is only remembered here, since a matching entry may still follow later in
        // the array.
        if (!e.task && !free) free = &e;
        if (!oldest || e.seen < oldest->seen) oldest = &e;
    }
    TagImpactState *e = free ? free : oldest;
    memset(e, 0, sizeof *e);
    e->task = task;
    e->owner = owner;
    return e;
}

bool TraceOn() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagImpactTrace); }

// Runs after the hits are played out, so the hit points it prints are those left afterwards. The
// second line appears only for a contact with actor 3.
void Trace(int idx, const EftHitRec *r, int multi, const Contact *cs, int n) {
    const EftHitDef *d = Def(r);
    const BtlTask *t = Task(r);
    TEST_LINE(TagImpact, sDet.impactFrame, idx, r->type, r->shape.type, d ? d->cls : -1, d ? d->kind : -1, multi, n,
              t ? t->tag : 0u);
    for (int k = 0; k < n; ++k) {
        if (cs[k].actor != 3) continue;
        const Vec4 *v = Port_Ptr<Vec4>(r->shape.a);
        const f32 after = *Port_Ptr<f32>(r->shape.a + sizeof(Vec4));
        const int oid = BattleSide_GetObjId(3);
        Vec4 base{};
        BtlCharApi_GetBasePos(oid, &base);
        char b[8][32];
        TEST_LINE(TagImpactSecondary, r->shape.type, Trace_Hundredths(after, b[0], 32),
                  Trace_Hundredths(v->x, b[1], 32), Trace_Hundredths(v->y, b[2], 32), Trace_Hundredths(v->z, b[3], 32),
                  Trace_Hundredths(base.x, b[4], 32), Trace_Hundredths(base.y, b[5], 32),
                  Trace_Hundredths(base.z, b[6], 32), Hp(oid));
    }
}

// Works in two steps: test every eligible opponent and sort the contacts by distance, then play
// them out from nearest to farthest. Collecting first matters because each test overwrites the
// record's working fields, and a reaction may change who can still be hit.
void TagRecord(EftHitList *l, int i) {
    EftHitRec *r = &l->rec[i];
    const int actor = ActorOf(r->objId);
    if (actor < 0 || !r->task || !EftHit_CanHit(r, 1) || r->shape.type < 0 || r->shape.type > 1) return;
    Snapshot snap;
    Save(r, &snap);
    Contact cs[kEftDetActors];
    int n = 0;
    for (int c = 0; c < TagBattle_Count() && c < kEftDetActors; ++c) {
        if (c == actor || Allied(actor, c) || !CanInteract(actor, c) || TagBattle_IsActorLoading(c)) continue;
        const int oid = BattleSide_GetObjId(c);
        if (Hp(oid) <= 0) continue;
        const BtlObj *o = Obj(oid);
        if (!o || !o->charaWork || !o->body.parts) continue;
        Restore(r, snap);
        if (!TestFighter(o, r)) continue;
        const f32 d = r->dist;
        // The stage shields whatever is not strictly nearer: with stageDist 12, an opponent at 12
        // is dropped and one at 11.9 stays.
        if ((r->hitFlags & kEftDetHitStage) && !(d < r->stageDist)) continue;
        // Insertion sort: opponents 0, 1 and 2 at distances 5, 2 and 5 end in the order 1, 0, 2.
        int at = n;
        while (at > 0 && d < cs[at - 1].dist) --at;  // after those of equal distance
        for (int k = n; k > at; --k) cs[k] = cs[k - 1];
        cs[at] = Contact{c, d, r->hitPos, r->contact};
        ++n;
    }
    Restore(r, snap);
    if (!n) return;

    BtlTask *t = Task(r);
    const EftHitDef *def = Def(r);
    const int multi = EftHit_IsMultiHit(r);
    const int primary = Target(actor);
    // The task has a single pair of counters, which the loop below lends to each opponent in turn;
    // these are the values to return to.
    const u8 frames0 = t->countA, hits0 = t->hitCount;
    // Gathers the task's bits across all contacts, so an event raised for one opponent is not lost
    // while another is handled.
    u32 events = t->tag;
    const s32 recFlags0 = r->flags;
    s32 recFlags = recFlags0;
    TagImpactState *e = nullptr;
    bool pierce, byPrimary = false, primaryHit = false;
    int maxFrames = frames0, maxHits = hits0;
    if (!multi) {
        // Decides whether a single-hit effect goes on past an opponent it struck. In class 0 only
        // kind 4 does; in other classes capsules do, as does anything a hit does not stop. Without
        // a definition it stops.
        pierce = def && (def->cls == 0 ? def->kind == 4 : (r->shape.type == 1 || !EftHit_IsStoppedByHit(r)));
    } else {
        // Multi-hit effects count frames and strikes separately per opponent, so one opponent's
        // interval cannot hold back or speed up another's.
        e = Entry(r->task, r->objId);
        e->seen = sDet.impactFrame;
        pierce = true;
        // For these capsules the task ends the frame with the primary target's counters rather
        // than the largest of all.
        byPrimary = r->shape.type == 1 && def && def->cls != 0;
    }
    // Single-hit effects get back the counters they came in with; multi-hit ones get the highest
    // value seen, including the incoming one.
    auto restoreCounters = [&] {
        t->countA = static_cast<u8>(e ? maxFrames : frames0);
        t->hitCount = static_cast<u8>(e ? maxHits : hits0);
    };
    const bool trace = actor == 0 && TraceOn();
    for (int k = 0; k < n; ++k) {
        const int c = cs[k].actor;
        // Interaction is asked again because an earlier contact in this loop may have changed it.
        // The stamp keeps two records of the same task and owner from counting one opponent twice
        // in a frame.
        if (!CanInteract(actor, c) || (e && e->touched[c] == sDet.impactFrame)) continue;
        Restore(r, snap);
        r->hitFlags |= kEftDetHitFighter;
        r->dist = cs[k].dist;
        r->hitPos = cs[k].hitPos;
        r->contact = cs[k].contact;
        r->flags = recFlags0;
        if (e) {
            // HitMulti reads and advances the task's counters, so this opponent's own are loaded
            // first and stored back after the hit.
            t->countA = static_cast<u8>(e->frames[c]);
            t->hitCount = static_cast<u8>(e->hits[c]);
        }
        EftHit_MarkLastHit(r);
        const int defender = BattleSide_GetObjId(c);
        if (Dodge(defender, r)) continue;  // not stamped: the next frame may touch it again
        if (e) e->touched[c] = sDet.impactFrame;
        u32 esc = 0;
        if (Deflect(defender, r)) esc = kEftTagDeflected;
        else if (Reflect(defender, r)) esc = 0x80;
        else if (Absorb(defender, r)) esc = kEftTagAbsorbed;
        // An escape ends the record's pass: opponents farther away are not reached, whether or not
        // the effect pierces.
        if (esc) {
            Flag(i, esc, r->contact);
            r->flags = recFlags;
            t->tag |= events;
            restoreCounters();
            if (trace) Trace(i, r, multi, cs, n);
            return;
        }
        if (multi) HitMulti(r, defender, c, i);
        else HitSingle(r, defender, c, i);
        if (e) {
            e->frames[c] = t->countA;
            e->hits[c] = t->hitCount;
            if (t->countA > maxFrames) maxFrames = t->countA;
            if (t->hitCount > maxHits) maxHits = t->hitCount;
        }
        recFlags |= r->flags;
        events |= t->tag;
        // Remembers that the primary target was involved, which decides below whether the waiting
        // bit survives.
        if (c == primary && (t->tag & (kBetweenHits | kEftTagHitFighter | kEftTagGuarded))) primaryHit = true;
        // An effect that does not pierce ends at the nearest opponent it struck or was guarded by;
        // one that did neither lets it go on to the next.
        if ((t->tag & (kEftTagHitFighter | kEftTagGuarded)) && !pierce) break;
    }
    r->flags = recFlags;
    t->tag = events | t->tag;
    if (!byPrimary) {
        restoreCounters();
    } else {
        // Waiting caused only by other opponents must not show as waiting on the primary target.
        if (!primaryHit) t->tag &= ~kBetweenHits;
        // No primary target (-1) reads no actor's memory.
        if (primary >= 0 && primary < kEftDetActors) {
            // The entry exists here, since byPrimary is set only on the multi-hit path that
            // fetched it.
            t->countA = static_cast<u8>(e->frames[primary]);
            t->hitCount = static_cast<u8>(e->hits[primary]);
        } else {
            t->countA = frames0;
            t->hitCount = hits0;
        }
    }
    if (trace) Trace(i, r, multi, cs, n);
}
}  // namespace

EftDetState *EftDet_State() { return &sDet; }
// A nonzero console forces the console arithmetic, so a test can compare it with the host reading
// for the same part.
int EftDet_PartNearForTest(const ColBox *sweep, const Vec4 *center, f32 radius, int console) {
    return console ? ConsoleNear(*sweep, *center, radius) : Near(*sweep, *center, radius);
}

void EftDet_ResetForTest() {
    memset(&sDet, 0, sizeof sDet);
    // Frame 0 is kept out of use: a cleared entry has touched at 0, which would otherwise read as
    // already touched this frame.
    sDet.impactFrame = 1;
    sHooks = nullptr;
}

void EftDet_SetHooksForTest(const EftDetHooks *hooks) { sHooks = hooks; }

// ---- frame ----

void EftDet_Update() {
    // Cleared before the pause check, so a paused frame reports no hit targets instead of those of
    // the last active one.
    memset(sDet.tagHitTargets, 0, sizeof sDet.tagHitTargets);
    if (Battle_WorkFlags() & kBwPaused) return;
    // The order matters: the passes read the boxes, deltas and zones set here, and the fighter
    // pass needs the distances left by the stage pass.
    EftDet_PrepareAll();
    EftDet_ClashPass();
    EftDet_StagePass();
    EftDet_FighterPass();
}

void EftDet_PrepareAll() {
    EftHitList *l = EftHit_GetList();
    const int n = Count(l);
    for (int i = 0; i < n; ++i) {
        EftHitRec *r = &l->rec[i];
        r->hitFlags = 0;
        r->stageDist = r->dist = kFar;
        r->tri = Port_Addr(&sDet.tri[i]);
        switch (r->shape.type) {
        case 0: EftDet_PrepareSpheres(r); break;
        case 1: EftDet_PrepareCapsule(r); break;
        default: EftDet_PrepareNone(r); break;
        }
    }
}

int EftDet_PrepareSpheres(EftHitRec *r) {
    const EftHitSphere *a = Sph(r->shape.a), *b = Sph(r->shape.b);
    // An incomplete shape keeps its old box, delta and zone; MovingSphere and StageAttack refuse
    // the same records, so those values are not used.
    if (!a || !b) return 1;
    CpCapsule cap;
    ColCapsule_Set(&cap, &b->pos, &a->pos, a->radius);
    ColBounds_OfCapsule(Bounds(r), &cap);
    SetDelta(r, b->pos, a->pos);
    // The record's last zone is handed in along with the end position of the movement, and the
    // result is kept for the next frame.
    r->zone = BtlStage_FindZoneNear(r->zone, &a->pos);
    return 1;
}

int EftDet_PrepareCapsule(EftHitRec *r) {
    const EftHitBox *a = Cap(r->shape.a);
    if (!a || !r->shape.b) return 1;
    CpCapsule cap;
    // The box spans the path from start to position, the same sweep MovingSphere describes, so it
    // can rule out pairs before the exact test.
    ColCapsule_Set(&cap, &a->start, &a->pos, a->radius);
    ColBounds_OfCapsule(Bounds(r), &cap);
    SetDelta(r, a->start, a->pos);
    r->zone = BtlStage_FindZoneNear(r->zone, &a->pos);
    return 1;
}

int EftDet_PrepareNone(EftHitRec *) { return 1; }

// ---- clash pass ----

void EftDet_ClashPass() {
    EftHitList *l = EftHit_GetList();
    const int n = Count(l);
    if (n < 2) return;
    const bool tag = TagActive() != 0;
    for (int i = 0; i < n - 1; ++i) {
        EftHitRec *ri = &l->rec[i];
        if (!EftHit_CanHit(ri, 2)) continue;
        // Starting at i is harmless, since a record shares its own object id and is skipped by the
        // test below.
        for (int j = i; j < n; ++j) {
            // In tag battles the outer record is asked again before each partner, because an
            // earlier clash in this loop may have used it up.
            if (tag && !EftHit_CanHit(ri, 2)) break;
            EftHitRec *rj = &l->rec[j];
            if (ri->objId == rj->objId || (tag && Allied(ri->objId, rj->objId)) || !EftHit_CanHit(rj, 2)) continue;
            if (!PairTest(ri, rj)) continue;
            // Bit 1 stops the first effect, bit 2 the second, and bit 4 asks for a beam struggle
            // between their owners.
            const int res = EftHit_Clash(ri, rj);
            ri->hitFlags |= kEftDetClashed;
            if (res & 1) Flag(i, kEftTagClashStop, ri->hitPos);
            if (res & 2) Flag(j, kEftTagClashStop, rj->hitPos);
            if (!(res & 4)) continue;
            const int oi = ri->objId, oj = rj->objId;
            // Refused from sequence state 4 on. Tag battles leave the decision to BeginBeam;
            // otherwise it depends on the first owner's sight being clear. BeginBeam is not called
            // once the state has refused.
            const bool admitted = SeqState() < 4 && (tag ? BeginBeam(oi, oj) != 0 : !SightBlocked(oi));
            // A refused struggle still ends both effects, as an ordinary clash would.
            if (!admitted) {
                Flag(i, kEftTagClashStop, ri->hitPos);
                Flag(j, kEftTagClashStop, rj->hitPos);
                continue;
            }
            if (StruggleActive()) continue;  // one struggle at a time
            EftTechEvt_RequestStop(oi);
            EftTechEvt_RequestStop(oj);
            BtlCharApi_SetHeldFlagAA(oi);
            BtlCharApi_SetHeldFlagAA(oj);
            Flag(i, kEftTagStruggle, ri->hitPos);
            Flag(j, kEftTagStruggle, rj->hitPos);
            EftStruggle_Start(&ri->hitPos, ri, rj);
            // The outer record is now tied up in the struggle and tries no further partners; the
            // outer loop goes on with the next record.
            break;
        }
    }
}

int EftDet_SpheresVsSpheres(EftHitRec *a, EftHitRec *b) { return SweepPair(a, b); }
int EftDet_CapsuleVsCapsule(EftHitRec *a, EftHitRec *b) { return SweepPair(a, b); }
int EftDet_CapsuleVsSpheres(EftHitRec *capsule, EftHitRec *spheres) { return SweepPair(capsule, spheres); }

// ---- stage pass ----

void EftDet_StagePass() {
    EftHitList *l = EftHit_GetList();
    const int n = Count(l);
    for (int i = 0; i < n; ++i) {
        EftHitRec *r = &l->rec[i];
        if (!EftHit_CanHit(r, 0)) continue;
        // StageAttack runs first, so an effect that hits do not stop still records its stage
        // distance, and the fighter pass honours it. Only type 0 counts as a blast.
        if (!StageAttack(r, i, r->type == 0, ObjectsOnly(r), r->objId) || !EftHit_IsStoppedByHit(r)) continue;
        Flag(i, kEftTagHitStage, r->contact);
        // TriOf gives the triangle StageCb copied for this record, passed on under the pointer
        // type the callee takes.
        EftHit_NotifyBlastTask(i, reinterpret_cast<const EftMtx *>(TriOf(i)));
        BtlColl_PlayContactSound(r, static_cast<int>(r->tri));
        if (r->type == 1) {
            BtlCharApi_ShakeCamsNear(&r->pos, kShakeNear, kShakeFar, kShakeStrength, kHalf);
            BtlCharApi_RumbleNear(&r->pos, kShakeNear, kRumbleFar, kOne, kRumbleTime);
        }
    }
}

int EftDet_TestStageAttack(EftHitRec *rec, int isBlast, int objectsOnly, int owner) {
    // A record outside the list has index -1, so its triangle goes to the loose slot. Its zone and
    // shape must already be set.
    return StageAttack(rec, IndexOf(rec), isBlast, objectsOnly, owner);
}
int EftDet_TestStage(EftHitRec *rec, int isBlast, int objectsOnly) {
    // Owner -1 stands for no attacker when an object is destroyed.
    return EftDet_TestStageAttack(rec, isBlast, objectsOnly, -1);
}

// ---- fighter passes ----

int EftDet_SpheresVsFighter(const BtlObj *obj, EftHitRec *rec) { return rec->shape.type == 0 && VsFighter(obj, rec); }
int EftDet_CapsuleVsFighter(const BtlObj *obj, EftHitRec *rec) { return rec->shape.type == 1 && VsFighter(obj, rec); }
int EftDet_NoneVsFighter(const BtlObj *, EftHitRec *) { return 0; }

void EftDet_FighterPass() {
    if (DevCombat()) {
        EftDet_TagFighterPass();
        return;
    }
    EftHitList *l = EftHit_GetList();
    const int n = Count(l);
    const bool tag = TagActive() != 0;
    for (int i = 0; i < n; ++i) {
        EftHitRec *r = &l->rec[i];
        if (!EftHit_CanHit(r, 1)) continue;
        const int target = Target(r->objId);
        // Outside tag battles any nonzero target, even -1, means side 1. Tag battles use the
        // target as the side directly and skip the record when it is out of range.
        int side = target != 0 ? 1 : 0;
        if (tag) {
            if (target < 0 || target >= TagBattle_Count()) continue;
            side = target;
        }
        // The defender is named by its object id, as the hit reactions find fighters.
        const int def = BattleSide_GetObjId(side);
        const BtlObj *obj = Obj(def);
        if (!obj || !TestFighter(obj, r)) continue;  // no fighter there: no hit
        // On equal distances the stage wins, as in the tag-team pass.
        if ((r->hitFlags & kEftDetHitStage) && !(r->dist < r->stageDist)) continue;
        r->hitFlags |= kEftDetHitFighter;
        EftHit_MarkLastHit(r);
        const int esc = Escape(def, r);
        if (esc > 0) Flag(i, static_cast<u32>(esc), r->contact);
        // A dodge gives -1: it raises no flag above, but must still keep the record from hitting.
        if (esc) continue;
        if (EftHit_IsMultiHit(r)) HitMulti(r, def, side, i);
        else HitSingle(r, def, side, i);
    }
}

void EftDet_TagFighterPass() {
    // When the counter wraps to 0 all memory is dropped, since old stamps could match the frame
    // numbers about to be used again.
    if (++sDet.impactFrame == 0) {
        memset(sDet.impact, 0, sizeof sDet.impact);
        sDet.impactFrame = 1;
    }
    EftHitList *l = EftHit_GetList();
    const int n = Count(l);
    for (int i = 0; i < n; ++i) TagRecord(l, i);
}

// The target number serves both as the defender's object id and as its bit in the hit targets.
void EftDet_HitFighter(EftHitRec *rec, int target, int idx) { HitSingle(rec, target, target, idx); }
void EftDet_HitFighterMulti(EftHitRec *rec, int target, int idx) { HitMulti(rec, target, target, idx); }

// ---- impact memory and hit targets ----

void EftDet_TagImpactReset() {
    memset(sDet.impact, 0, sizeof sDet.impact);
    sDet.impactFrame = 1;
}

// Entries are found by task address, so a later task at the same address with the same owner would
// inherit old counters unless they are dropped here.
void EftDet_TagImpactForget(GAddr task) {
    // Zero marks an empty slot and is not a task to look for.
    if (!task) return;
    for (TagImpactState &e : sDet.impact) {
        if (e.task != task) continue;
        memset(&e, 0, sizeof e);
        return;
    }
}

// With actors 1 and 3 hit the mask is 10: preferring 3 gives 3, preferring 2 or -1 gives 1. An
// empty mask or an index out of range gives -1.
int EftDet_TagHitTarget(int index, int preferred) {
    if (index < 0 || index >= kEftHitMax) return -1;
    const u32 w = sDet.tagHitTargets[index];
    // Only actors 0..31 have a bit; any other preference falls back to the lowest hit actor.
    if (preferred >= 0 && preferred < 32 && (w >> preferred & 1)) return preferred;
    for (int b = 0; b < 32; ++b)
        if (w >> b & 1) return b;
    return -1;
}

// Prefers the current target of the record's owner, so when several opponents were hit the answer
// is that target if it is among them.
int EftDet_TagHitTarget(const EftHitRec *rec) {
    const int idx = rec ? IndexOf(rec) : -1;
    if (idx < 0) return -1;
    const int actor = ActorOf(rec->objId);
    return EftDet_TagHitTarget(idx, actor >= 0 ? Target(actor) : -1);
}
