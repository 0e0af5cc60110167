// Particle groups (see battle/effect_prims/eft_ptcl_group.h): the manager and its two pools, the
// effect's timeline, keys and turning, ring emission, the particles' start values and step, their
// corners, drawing and the control operations.
#include <cstddef>
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/flow/btl_pool.h"
#include "eft_link_local.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs effects made of rings of particles. Creation checks both definitions and hands the argument
// to the task family; the init then prepares spin, keys and texture. Each running update blends
// the keys, turns the effect, refills the rings, steps the particles, advances the age and works
// through hold, fade and end, and drawing walks the same lists. Groups and particles come from two
// pools in the manager record that all effects share, so the manager must exist before an effect
// is created. A pool slot is free exactly when its flags are 0, and lists link slots by game
// address.
const BtlTaskCls gEftPart10MgrClass =
    BtlTaskCls_Make(EftPart10Mgr_Update, EftPart10Mgr_Init, EftPart10Mgr_Term, nullptr, EftPart10Mgr_Reset, nullptr);
const BtlTaskCls gEftPart10Class =
    BtlTaskCls_Make(EftPart10_Update, EftPart10_Init, EftPart10_Term, nullptr, EftPart10_Reset, EftPart10_Draw);

namespace {
using eft_link::Clamp;
using eft_link::kClipDepthScale;
using eft_link::kSpriteSub;
using eft_link::Lt;
using eft_link::MulOne;
using eft_link::SubPixels;
using eft_link::V4;

constexpr u32 kDefBytes = sizeof(EftPart10Def), kDef2Bytes = sizeof(EftLinkDef2);
constexpr f32 kByteMax = F32(0x437F0000);        // 255

constexpr EftFamilyKind kKind = {&gEftPart10Class, kEftPart10Effects, sizeof(EftPart10), offsetof(EftPart10, flags)};
constexpr EftFamilyId kFamily = EftFamilyId::Part10;

// Battle lifetime: the manager record (with both pools), null while no manager exists.
EftPart10Mgr *sMgr;

EftPart10 *Work(BtlTask *t) { return Port_Ptr<EftPart10>(t->work); }
EftPart10Grp *G(GAddr a) { return Port_Ptr<EftPart10Grp>(a); }
EftPart10Ptcl *P(GAddr a) { return Port_Ptr<EftPart10Ptcl>(a); }
const EftPart10Def *Def(const EftPart10 *w) { return Port_Ptr<EftPart10Def>(w->arg.def); }
const EftLinkDef2 *Def2(const EftPart10 *w) { return Port_Ptr<EftLinkDef2>(w->arg.def2); }
f32 *Floats(EftPart10Key *k) { return reinterpret_cast<f32 *>(k); }
// The second argument is a width, not an upper bound: R(2, 3) asks for a value between 2 and 5.
f32 R(f32 a, f32 r) { return Rand_FloatRange(a, a + r); }
bool Coin() { return (Port_Rand() & 1) == 0; }
int Next(int i, int n) { return i + 1 >= n ? 0 : i + 1; }

EftPart10 *Live(BtlTask *t) { return sMgr ? EftFamily_Live<EftPart10>(&kKind, t) : nullptr; }
// The class check alone: the setters that answer 1 for a handle of this family, alive or not.
bool Ours(BtlTask *t) {
    return sMgr && t && t->work && t->cls && Port_Ptr<const BtlTaskCls>(t->cls)->update == gEftPart10Class.update;
}

// Gathers column k of both definitions into one record. The record is afterwards blended as a
// plain array of floats, so a new field must be a float, be filled here and be covered by
// kEftPart10KeyFloats.
void Key(EftPart10Key *o, const EftPart10Def *d, const EftLinkDef2 *c, int k) {
    for (int i = 0; i < 3; i++) {
        o->size[i] = d->size[k][i];
        o->sizeRange[i] = d->sizeRange[k][i];
    }
    o->angle = d->angle[k];
    o->angleRange = d->angleRange[k];
    o->orbitX = d->orbitX[k];
    o->orbitXRange = d->orbitXRange[k];
    o->orbitY = d->orbitY[k];
    o->orbitYRange = d->orbitYRange[k];
    o->spin = d->spin[k];
    o->spinRange = d->spinRange[k];
    o->angA = d->angA[k];
    o->angARange = d->angARange[k];
    o->angB = d->angB[k];
    o->angBRange = d->angBRange[k];
    o->speed = d->speed[k];
    o->speedRange = d->speedRange[k];
    o->speedBase = d->speedBase[k];
    o->drift = d->drift[k];
    o->driftRange = d->driftRange[k];
    o->scaleX = d->scaleX[k];
    o->scaleY = d->scaleY[k];
    o->life = d->life[k];
    o->lifeRange = d->lifeRange[k];
    o->wait = d->wait[k];
    o->waitRange = d->waitRange[k];
    o->pulse[0] = d->pulse[k][0];
    o->pulse[1] = d->pulse[k][1];
    o->pulseTime = d->pulseTime[k];
    for (int i = 0; i < 4; i++) {
        o->color[i] = c->col0[k][i];
        o->colorRange[i] = c->col0Range[k][i];
        o->endColor[i] = c->col1[k][i];
        o->endColorRange[i] = c->col1Range[k][i];
    }
    for (int i = 0; i < 2; i++) {
        o->mulR[i] = c->mulR[k][i];
        o->mulG[i] = c->mulG[k][i];
        o->mulB[i] = c->mulB[k][i];
    }
    o->mulTime = c->mulTime[k];
    o->fade0 = c->fade0[k];
    o->fade1 = c->fade1[k];
}

// Runs from the init at age 0 and again after each keyed step, but recomputes the delta just
// twice. With a keyTime of 60 steps and a keyMid of 0.25, keys 0 to 1 cover ages 0 to 14, and age
// 15 switches to keys 1 to 2.
void InitKeys(EftPart10 *w) {
    const EftPart10Def *d = Def(w);
    int seg;
    if (w->age <= kZero) {
        w->keyTime = d->keyTime * kEftStepsPerSec;
        w->keyMid = w->keyTime * d->keyMid;
    }
    if (w->keyMid > w->age || (w->flags & kPart10SecondKeys)) {
        if (w->age > kZero) return;
        seg = 1;
    } else {
        // The flag makes the switch happen once. A middle point of 0 lands here at age 0 already,
        // so UpdateKeys does not divide by that zero keyMid.
        w->flags |= kPart10SecondKeys;
        seg = 2;
    }
    EftPart10Key lo, hi;
    Key(&lo, d, Def2(w), seg - 1);
    Key(&hi, d, Def2(w), seg);
    EftKeys_Delta(Floats(&w->delta), Floats(&lo), Floats(&hi), kEftPart10KeyFloats);
}

void UpdateKeys(EftPart10 *w) {
    const bool second = w->flags & kPart10SecondKeys;
    // The fraction is measured within the current half: with keyMid 15 and keyTime 60, age 30
    // gives (30 - 15) / 45, a third of the way from key 1 to key 2.
    f32 t = second ? (w->age - w->keyMid) / (w->keyTime - w->keyMid) : w->age / w->keyMid;
    t = Clamp(t, kZero, kOne);
    EftPart10Key lo;
    Key(&lo, Def(w), Def2(w), second ? 1 : 0);
    EftKeys_Blend(Floats(&w->cur), Floats(&lo), Floats(&w->delta), t, kEftPart10KeyFloats);
}

// Three random points of a curve over spinTime: the start, and the changes per frame.
f32 Curve(f32 (&step)[2], const f32 (&v)[3], const f32 (&r)[3], f32 unit, f32 mid, f32 end) {
    f32 p[3];
    for (int k = 0; k < 3; k++) p[k] = R(v[k], r[k]) * unit;
    // Added once a frame, the steps reach the next point on time: points 2, 5 and 23 with mid 15
    // and end 60 give 0.2 and then 0.4 a frame.
    step[0] = (p[1] - p[0]) / mid;
    step[1] = (p[2] - p[1]) / (end - mid);
    return p[0];
}

// With the once flag, single random values hold for the whole effect; otherwise three points are
// drawn for each curve and UpdateSpin moves along them. The particle count follows its three
// points without any random part.
void InitSpin(EftPart10 *w, const EftPart10Def *d) {
    if (d->flags & kPart10DefSpinOnce) {
        w->spinA = R(d->spinA[0], d->spinARange[0]) * kMathfTwoPi;
        w->spinB = R(d->spinB[0], d->spinBRange[0]) * kMathfTwoPi;
        w->scale = R(d->scale[0], d->scaleRange[0]);
    } else {
        w->spinTime = d->spinTime * kEftStepsPerSec;
        w->spinMid = w->spinTime * d->spinMid;
        w->spinA = Curve(w->dSpinA, d->spinA, d->spinARange, kMathfTwoPi, w->spinMid, w->spinTime);
        w->spinB = Curve(w->dSpinB, d->spinB, d->spinBRange, kMathfTwoPi, w->spinMid, w->spinTime);
        w->scale = Curve(w->dScale, d->scale, d->scaleRange, kOne, w->spinMid, w->spinTime);
        w->dCount[0] = (d->count[1] - d->count[0]) / w->spinMid;
        w->dCount[1] = (d->count[2] - d->count[1]) / (w->spinTime - w->spinMid);
    }
    w->count = d->count[0];
}

void UpdateSpin(EftPart10 *w, const EftPart10Def *d) {
    if (!(d->flags & kPart10DefSpinOnce)) {
        // From spinTime on no step applies, so the rates, the scale and the count keep their last
        // values while the rotation below goes on.
        const int k = w->age < w->spinMid ? 0 : w->age < w->spinTime ? 1 : -1;
        if (k >= 0) {
            w->spinA = w->spinA + w->dSpinA[k];
            w->spinB = w->spinB + w->dSpinB[k];
            w->scale = w->scale + w->dScale[k];
            w->count = w->count + w->dCount[k];
        }
    }
    // spinA and spinB are turns per frame, not angles: they are added to the rotation on each
    // update, which is wrapped so it cannot grow without limit.
    w->rotA = EftMath_WrapAngle(w->spinA + w->rotA);
    w->rotB = EftMath_WrapAngle(w->spinB + w->rotB);
}

// ---- lists ----

void LinkGroup(EftPart10 *w, EftPart10Grp *g) {
    const GAddr a = Port_Addr(g);
    g->next = 0;
    g->prev = w->groupTail;
    if (w->groupTail) G(w->groupTail)->next = a;
    else w->groupHead = a;
    w->groupTail = a;
}

// Clears the group's own links at the end, so a walk that may unlink has to read next beforehand,
// as EftPart10_Step does.
void UnlinkGroup(EftPart10 *w, EftPart10Grp *g) {
    if (g->prev) G(g->prev)->next = g->next;
    else w->groupHead = g->next;
    if (g->next) G(g->next)->prev = g->prev;
    else w->groupTail = g->prev;
    g->next = g->prev = 0;
}

void LinkPtcl(EftPart10Grp *g, EftPart10Ptcl *p) {
    const GAddr a = Port_Addr(p);
    p->next = 0;
    p->prev = g->tail;
    if (g->tail) P(g->tail)->next = a;
    else g->head = a;
    g->tail = a;
}

void UnlinkPtcl(EftPart10Grp *g, EftPart10Ptcl *p) {
    if (p->prev) P(p->prev)->next = p->next;
    else g->head = p->next;
    if (p->next) P(p->next)->prev = p->prev;
    else g->tail = p->prev;
    p->next = p->prev = 0;
}

// Searches the pool once round, starting after the slot given out last, and answers null when all
// slots are taken. The new group goes to the tail, which keeps the existing groups at their places
// in the ring walk of EftPart10_EmitRings.
EftPart10Grp *NewGroup(EftPart10 *w) {
    if (sMgr->grpNext >= kEftPart10Groups || sMgr->grpNext < 0) sMgr->grpNext = 0;
    for (int k = 0, i = sMgr->grpNext; k < kEftPart10Groups; k++, i = Next(i, kEftPart10Groups)) {
        EftPart10Grp *g = &sMgr->grp[i];
        if (g->flags) continue;
        g->flags = kGrpInUse;
        g->head = g->tail = 0;
        LinkGroup(w, g);
        sMgr->grpNext = Next(i, kEftPart10Groups);
        return g;
    }
    return nullptr;
}

// ---- particles ----

bool InitPtcl(EftPart10Ptcl *p, const EftPart10 *w, const EftPart10Def *d) {
    const EftPart10Key &c = w->cur;
    p->pos = V4(kZero, kZero, kZero, kOne);
    p->ofs = V4(c.scaleX, c.scaleY, kZero, kOne);
    p->dist = c.speedBase + R(c.speed, c.speedRange);
    p->distVel = R(c.drift, c.driftRange) * w->arg.size;
    p->life = R(c.life, c.lifeRange) * kEftStepsPerSec;
    p->age = kZero;
    // Refused here because life is a divisor below and in StepPtcl. Emit gets false and leaves the
    // slot free.
    if (p->life <= kZero) return false;
    p->delay = R(c.wait, c.waitRange) * kEftStepsPerSec;
    p->flags = 0;
    p->next = p->prev = 0;
    p->ang[0] = p->ang[1] = kZero;
    // The start angle counts whole turns while the rates below count half turns per frame: 0.25
    // here is 90 degrees, and 0.5 in spin is 90 degrees a frame.
    p->ang[2] = (R(c.angle, c.angleRange) + w->twist) * kMathfTwoPi;
    p->angVel[0] = R(c.orbitX, c.orbitXRange) * kMathfPi;
    p->angVel[1] = R(c.orbitY, c.orbitYRange) * kMathfPi;
    p->angVel[2] = R(c.spin, c.spinRange) * kMathfPi;
    if ((d->flags & kPart10DefCoinSpin) && Coin()) p->angVel[2] = -p->angVel[2];
    // Must follow the coin flip above, since the image is mirrored according to the final sign of
    // the spin.
    const bool mirrored = (d->flags & kPart10DefMirror) && p->angVel[2] < kZero;
    EftLink_StartUv(&p->uv0, &p->uv1, mirrored);
    if (mirrored) p->flags |= kPtclGrpMirrored;
    p->texFrame = (d->flags & kPart10DefRandomFrame) ? f32::fromInt(Rand_IntRange(0, (w->texFrames - kOne).toInt()))
                                                      : kZero;
    f32 s[3];
    for (int i = 0; i < 3; i++) s[i] = R(c.size[i], c.sizeRange[i]);
    // Size changes linearly in two parts. With life 60, split 0.25 and sizes 10, 40 and 13, it
    // grows by 2 a frame for 15 frames and then shrinks by 0.6 a frame for 45.
    p->sizeVel0 = (s[1] - s[0]) / (p->life * d->sizeSplit);
    p->sizeVel1 = (s[2] - s[1]) / (p->life * (kOne - d->sizeSplit));
    p->size = s[0];
    p->scale = kOne;
    if (d->flags & kPart10DefPulse) {
        p->pulseTime = c.pulseTime * kEftStepsPerSec;
        p->pulseT = kZero;
        p->pulseD = c.pulse[1] - c.pulse[0];
        p->pulse0 = c.pulse[0];
        p->scale = c.pulse[0];
    }
    // Decides once, at birth, whether the colour will move towards its end colour. The coin is
    // thrown in the coin mode alone, so the other modes use up no random number here.
    if (d->colorMode != kPart10ColourNone && (d->colorMode != kPart10ColourCoin || Coin())) p->flags |= kPtclGrpColour;
    p->fadeTime = p->life * (c.fade1 - c.fade0);
    // An empty or reversed fade window would make StepPtcl divide by zero or run backwards, so the
    // whole life is used instead.
    if (p->fadeTime <= kZero) p->fadeTime = p->life;
    p->fadeT = kZero;
    const Vec4 lo = V4(kZero, kZero, kZero, kZero), hi = V4(kByteMax, kByteMax, kByteMax, kByteMax);
    Vec4 c0, c1;
    for (int i = 0; i < 4; i++) c0[i] = R(c.color[i], c.colorRange[i]);
    for (int i = 0; i < 3; i++) c1[i] = R(c.endColor[i], c.endColorRange[i]);
    c1.w = kZero;
    // Base plus random width can leave the byte range: 250 with a width of 20 may draw 262, which
    // becomes 255. The delta below is taken from the clamped ends.
    Vec4_Clamp(&c0, &c0, &lo, &hi);
    Vec4_Clamp(&c1, &c1, &lo, &hi);
    p->col0 = c0;
    p->col = V4(c0.x, c0.y, c0.z, kZero);
    p->colDelta = V4(c1.x - c0.x, c1.y - c0.y, c1.z - c0.z, kZero);
    // Both become lengths in frames, but the definition gives the fade-out as its starting point:
    // with life 60, a fadeIn of 0.25 lasts 15 frames, and a fadeOut of 0.75 covers the last 15.
    p->fadeIn = p->life * d->fadeIn;
    p->fadeOut = p->life * (kOne - d->fadeOut);
    if (d->flags & kPart10DefFlicker) {
        p->mulTime = c.mulTime * kEftStepsPerSec;
        p->mulT = kZero;
        p->mulD[0] = c.mulR[1] - c.mulR[0];
        p->mulD[1] = c.mulG[1] - c.mulG[0];
        p->mulD[2] = c.mulB[1] - c.mulB[0];
        p->mul0[0] = c.mulR[0];
        p->mul0[1] = c.mulG[0];
        p->mul0[2] = c.mulB[0];
    }
    return true;
}

// Starts one particle in the next free slot and links it to the group. With a full pool it returns
// quietly and the group stays empty, so a later ring walk can try again.
void Emit(EftPart10 *w, EftPart10Grp *g, f32 yaw, f32 pitch) {
    if (sMgr->ptclNext >= kEftPart10Ptcls || sMgr->ptclNext < 0) sMgr->ptclNext = 0;
    const EftPart10Def *d = Def(w);
    for (int k = 0, i = sMgr->ptclNext; k < kEftPart10Ptcls; k++, i = Next(i, kEftPart10Ptcls)) {
        EftPart10Ptcl *p = &sMgr->ptcl[i];
        if (p->flags) continue;
        // A life drawn at zero or below uses up this try only: the next free slot draws new
        // values.
        if (!InitPtcl(p, w, d)) {
            p->flags = 0;
            continue;
        }
        const f32 cy = Port_cosf(yaw);
        // A unit vector: angles 0 and 0 point along +y, and a first angle of a quarter turn points
        // along +z whatever the second is.
        p->dir = V4(cy * Port_sinf(pitch), cy * Port_cosf(pitch), Port_sinf(yaw), kOne);
        p->pos = p->dir;
        // Marks the slot as taken. A particle that is neither mirrored nor coloured would
        // otherwise keep flags of 0, and its slot would be handed out again while still linked.
        p->flags |= kPtclGrpAlive;
        LinkPtcl(g, p);
        sMgr->ptclNext = Next(i, kEftPart10Ptcls);
        return;
    }
}

// A phase that sweeps 0..period and back: the fraction before this frame's move.
f32 Sweep(f32 &t, f32 period, s32 &flags, s32 down) {
    // A period of zero or less answers 1 rather than dividing by it.
    const f32 u = period <= kZero ? kOne : Clamp(t / period, kZero, kOne);
    t = (flags & down) ? t - kOne : t + kOne;
    // Reaching either end flips the direction. With period 3 the returned fractions run 0, 1/3,
    // 2/3, 1, 2/3, 1/3, 0 and then rise again.
    if (t >= period || t <= kZero) {
        flags ^= down;
        t = Clamp(t, kZero, period);
    }
    return u;
}

// The order of the matrix calls matters: the quad is scaled, shifted by its offset, rolled about
// its own z, turned outward and only then moved into place. Since the offset comes before the
// roll, it swings round with the particle.
void BuildCorners(EftPart10Ptcl *p, const EftPart10 *w) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, MulOne(MulOne(w->arg.size, w->scale), p->scale));
    Mtx_Translate(&m, &m, &p->ofs);
    Mtx_RotateZ(&m, &m, p->ang[2]);
    Vec4 d;
    Vec3_Normalize(&d, &p->pos);
    // These two turns bring the quad's z axis onto the direction from the effect's centre to the
    // particle, so the quad lies across that line.
    Mtx_RotateX(&m, &m, EftMath_WrapAngle(Mathf_Asin(-d.y)));
    Mtx_RotateY(&m, &m, EftMath_WrapAngle(Port_atan2f(d.x, d.z)));
    Mtx_Translate(&m, &m, &p->pos);
    Mtx_Translate(&m, &m, &w->arg.pos);
    const f32 h = p->size * kHalf;
    const f32 xs[4] = {-h, -h, h, h}, ys[4] = {-h, h, -h, h};
    Vec4 c[4];
    for (int i = 0; i < 4; i++) c[i] = V4(xs[i], ys[i], kZero, kOne);
    Mtx_MulVec4N(p->corner, &m, c, 4);
}

// fixed: identity turned about x by the effect's yaw and about y by its pitch, the same for every
// particle of a step (made once: the same operations give the same matrix).
void StepPtcl(EftPart10Ptcl *p, EftPart10 *w, const EftPart10Def *d, f32 fade, f32 p0, f32 h0, const Mtx44 &fixed) {
    // The age is advanced at the end of the step, so a particle's first step sees 0. InitPtcl has
    // already refused a life that is not above zero.
    const f32 t = p->age / p->life;
    f32 mul[3] = {kOne, kOne, kOne};
    if (d->flags & kPart10DefFlicker) {
        const f32 u = Sweep(p->mulT, p->mulTime, p->flags, kPtclGrpFlickerDown);
        for (int i = 0; i < 3; i++) mul[i] = p->mul0[i] + u * p->mulD[i];
    }
    if (d->flags & kPart10DefPulse) p->scale = p->pulse0 + Sweep(p->pulseT, p->pulseTime, p->flags, kPtclGrpPulseDown) * p->pulseD;
    p->dist = p->distVel + p->dist;
    for (int i = 0; i < 3; i++) p->ang[i] = EftMath_WrapAngle(p->angVel[i] + p->ang[i]);
    Mtx44 m = fixed;
    Mtx_RotateX(&m, &m, EftMath_WrapAngle(p0 + (p->ang[0] + w->rotA)));
    Mtx_RotateY(&m, &m, EftMath_WrapAngle(h0 + (p->ang[1] + w->rotB)));
    Vec4 v;
    // The position stays relative to the effect; BuildCorners and the sprite drawing add arg.pos
    // later.
    Vec3_Scale(&v, &p->dir, MulOne(p->dist * w->arg.size, w->scale));
    v.w = kOne;
    Mtx_MulVec4(&p->pos, &m, &v);
    p->size = p->size + (Lt(t, d->sizeSplit) ? p->sizeVel0 : p->sizeVel1);
    if (!(p->flags & kPtclGrpColour)) {
        for (int i = 0; i < 3; i++) p->col[i] = MulOne(mul[i], p->col0[i]);
    } else {
        const f32 u = Clamp(p->fadeT / p->fadeTime, kZero, kOne);
        for (int i = 0; i < 3; i++) p->col[i] = MulOne(mul[i], p->col0[i] + u * p->colDelta[i]);
        // The colour moves only inside the window: with life 60 and a window of 0.25 to 0.75 it
        // holds for 15 frames, blends over 30 and then holds again. The window comes from the
        // effect's current keys, while fadeTime was fixed at birth.
        if (!Lt(t, w->cur.fade0) && Lt(t, w->cur.fade1)) p->fadeT = p->fadeT + kOne;
    }
    f32 a = kOne;
    if (!Lt(d->fadeIn, t) && Lt(kZero, p->fadeIn)) a = p->age / p->fadeIn;
    // With life 60 and a fade-out length of 15, age 50 gives 1 - (50 - 45) / 15, or 2/3. Where the
    // two fades overlap, this value replaces the fade-in.
    if (Lt(d->fadeOut, t) && Lt(kZero, p->fadeOut)) a = kOne - (p->age - (p->life - p->fadeOut)) / p->fadeOut;
    a = Clamp(a, kZero, kOne);
    p->col.w = MulOne(fade, MulOne(p->col0.w, a));
    for (int i = 0; i < 4; i++) p->col[i] = Clamp(p->col[i], kZero, kByteMax);
    if (w->flags & kPart10Sheet) {
        EftLink_FrameUv(&p->uv0, &p->uv1, w->uv, w->texFrames.toInt(), p->texFrame, p->flags & kPtclGrpMirrored);
        // Mended: a step of 0 frames leaves the sheet on its frame instead of dividing by 0.
        if (d->texStep && p->age.toInt() % d->texStep == 0) {
            p->texFrame = p->texFrame + kOne;
            if (p->texFrame >= w->texFrames) p->texFrame = kZero;
        }
    }
    // A particle with no alpha or size is skipped by drawing but goes on ageing, so it can appear
    // later. Corners are built just for visible quads, as sprites are drawn from their position.
    if (Lt(kZero, p->col.w) && Lt(kZero, p->size)) {
        if (d->drawMode != kPart10DrawSprite) BuildCorners(p, w);
        p->flags |= kPtclGrpVisible;
    } else {
        p->flags &= ~kPtclGrpVisible;
    }
    p->age = p->age + kOne;
}

// With a hold time, the hold runs first and the fade flag waits, because the update ignores fading
// while the hold flag is set. Without one, the effect fades at once or, having no fade time, stops
// emitting and runs out.
void StopNow(EftPart10 *w) {
    if (w->hold > kZero) {
        w->flags |= kPart10Hold;
        if (w->fadeTime > kZero) w->flags |= kPart10Fading;
    } else {
        w->flags |= w->fadeTime > kZero ? kPart10Fading : kPart10Ending;
    }
    w->flags |= kPart10StopAsked;
}
}  // namespace

// ---- records and manager -------------------------------------------------------------------------

EftLinkDefFault EftPart10Def_Check(GAddr def, u32 bytes) {
    if (!def) return EftLinkDefFault::Missing;
    if (bytes < kDefBytes) return EftLinkDefFault::Short;
    // The size test has to come first, or a short record would be read past its end.
    if (Port_Ptr<EftPart10Def>(def)->layer >= kEftLinkLayers) return EftLinkDefFault::Layer;
    return EftLinkDefFault::None;
}

EftPart10Mgr *EftPart10_GetMgr() { return sMgr; }
BtlTaskList *EftPart10_GetList() { return EftFamily_List(kFamily); }

void EftPart10Mgr_Update(BtlTask *) {}
void EftPart10Mgr_Reset(BtlTask *, u32) {}

void EftPart10Mgr_Init(BtlTask *task, u32) {
    sMgr = EftFamily_NewRecord<EftPart10Mgr>();
    if (!sMgr) return;
    Mtx_StoreIdentity(&sMgr->camMtx);
    sMgr->list = Port_Addr(EftFamily_Open(kFamily, task, &kKind));
}

void EftPart10Mgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    EftFamily_FreeRecord(sMgr);
}

// ---- the effect ----------------------------------------------------------------------------------

void EftPart10_SetKey(EftPart10 *w, int k) { Key(&w->cur, Def(w), Def2(w), k); }

BtlTask *EftPart10_Create(const EftPart10Arg *arg) {
    if (!arg) return nullptr;
    return EftPart10_CreateSized(arg, EftFamily_RecordBytes(arg->def, kDefBytes),
                                 EftFamily_RecordBytes(arg->def2, kDef2Bytes));
}

BtlTask *EftPart10_CreateSized(const EftPart10Arg *arg, u32 defBytes, u32 def2Bytes) {
    if (!sMgr || !EftFamily_HasMgr(kFamily) || !arg) return nullptr;
    if (EftLinkDefFault f = EftPart10Def_Check(arg->def, defBytes); f != EftLinkDefFault::None) {
        eft_link::SayOnce(f, "particle group", "definition");
        return nullptr;
    }
    if (EftLinkDefFault f = EftLinkDef2_Check(arg->def2, def2Bytes); f != EftLinkDefFault::None) {
        eft_link::SayOnce(f, "particle group", "colours");
        return nullptr;
    }
    // Task arguments are game addresses: the copy lives in the program image until the init copies it.
    static EftPart10Arg copy;
    copy = *arg;
    return EftFamily_Create(kFamily, Port_Addr(&copy));
}

void EftPart10_Init(BtlTask *task, u32 argAddr) {
    EftPart10 *w = Work(task);
    // Must come before the key setup: InitKeys takes an age of 0 as the sign to work out its times
    // and relies on the second-half flag being clear.
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftPart10Arg>(argAddr);
    const EftPart10Def *d = Def(w);
    if (d->flags & kPart10DefSpin) {
        InitSpin(w, d);
    } else {
        w->spinA = w->spinB = kZero;
        w->scale = kOne;
        w->count = d->count[0];
    }
    if (d->flags & kPart10DefKeyed) {
        // This prepares the delta but not the current values; the first running update blends
        // those before it emits anything.
        InitKeys(w);
        w->flags |= kPart10Keyed;
    } else {
        EftPart10_SetKey(w, 2);
    }
    // A plain image keeps its particles' start corners: only a grid plays frames.
    if (const int frames = EftLink_BuildSheet(w->uv, d->texCols, d->texRows)) {
        w->texFrames = f32::fromInt(frames);
        w->flags |= kPart10Sheet;
    }
    w->pitch = EftMath_WrapAngle(d->pitch * kMathfPi);
    w->yaw = EftMath_WrapAngle(d->yaw * kMathfPi);
    w->texSlot = EftLink_SelectTex(&w->texA, &w->texB, w->arg.tex, w->arg.texIdxA, w->arg.texIdxA);
    if (w->texSlot >= kEftLinkTexEntries) eft_link::SayOnce(EftLinkDefFault::TexEntry, "particle group", "texture");
    w->flags |= kPart10Alive;
}

// Walks the group list and the ring grid side by side, so a group's place in the list decides its
// ring and angle. A group gets a particle only while it is empty, so it holds at most one, and a
// dead particle is replaced on the next walk.
void EftPart10_EmitRings(EftPart10 *w) {
    const EftPart10Def *d = Def(w);
    const f32 step = (kOne / w->count) * kMathfTwoPi;
    // Both ends are included: a count of 8 with 0.25 and 0.5 gives rings 2, 3 and 4 of 8 places
    // each, 24 groups in all, 45 degrees apart.
    const int from = (w->count * d->ringFrom).toInt(), to = (w->count * d->ringTo).toInt();
    w->twist = kZero;
    const int n = w->count.toInt();
    if (n <= 0) return;
    GAddr at = w->groupHead;
    // Rings outside from..to and above n are never emitted.
    for (int i = from < 0 ? 0 : from; i <= to && i <= n; i++) {
        for (int j = 0; j < n; j++) {
            // Past the end of the list, new groups are appended. A new group has no next, so the
            // rest of the grid is filled the same way.
            EftPart10Grp *g = at ? G(at) : NewGroup(w);
            // A full pool stays full for the rest of this emission: nothing more can be placed.
            if (!g) return;
            if (!g->head) {
                w->twist = w->twist + d->twistStep * kMathfPi;
                const f32 elev = EftMath_WrapAngle(step * f32::fromInt(i) + R(w->cur.angA, w->cur.angARange) * kMathfPi);
                const f32 azim = EftMath_WrapAngle(step * f32::fromInt(j) + R(w->cur.angB, w->cur.angBRange) * kMathfPi);
                Emit(w, g, elev, azim);
            }
            // Keeps the group through the coming step even if it is empty. When the count shrinks,
            // groups beyond the walk go unmarked and are freed once their particle dies.
            g->flags |= kGrpVisited;
            at = g->next;
        }
    }
}

void EftPart10_Step(EftPart10 *w, f32 fade) {
    const EftPart10Def *d = Def(w);
    f32 p0 = kZero, h0 = kZero;
    if (d->flags & kPart10DefFollowDir) {
        p0 = EftMath_WrapAngle(Mathf_Asin(-w->arg.dir.y));
        h0 = EftMath_WrapAngle(Port_atan2f(w->arg.dir.x, w->arg.dir.z));
    }
    Mtx44 fixed;
    Mtx_StoreIdentity(&fixed);
    Mtx_RotateX(&fixed, &fixed, w->yaw);
    Mtx_RotateY(&fixed, &fixed, w->pitch);
    for (GAddr ga = w->groupHead; ga;) {
        EftPart10Grp *g = G(ga);
        ga = g->next;
        for (GAddr pa = g->head; pa;) {
            EftPart10Ptcl *p = P(pa);
            pa = p->next;
            // A waiting particle does not age and is not yet visible, but it still fills its
            // group, so no second one is started there.
            if (p->delay > kZero) {
                p->delay = p->delay - kOne;
                continue;
            }
            StepPtcl(p, w, d, fade, p0, h0, fixed);
            // Tested after the age has advanced: a life of 2.5 gets three steps, at ages 0, 1 and
            // 2, and is removed when the age reaches 3.
            if (p->life <= p->age || (w->flags & kPart10Killed)) {
                UnlinkPtcl(g, p);
                p->flags = 0;
            }
        }
        if (!g->head && !(g->flags & kGrpVisited)) {
            UnlinkGroup(w, g);
            g->flags = 0;
        }
        g->flags &= ~kGrpVisited;
    }
}

int EftPart10_GroupCount(const EftPart10 *w) {
    int n = 0;
    // The bound ends the walk even if the links form a loop; the answer can then be one more than
    // the pool size.
    for (GAddr a = w->groupHead; a && n <= kEftPart10Groups; a = G(a)->next) n++;
    return n;
}

int EftPart10_PtclCount(const EftPart10 *w) {
    int n = 0;
    for (GAddr a = w->groupHead; a; a = G(a)->next)
        for (GAddr p = G(a)->head; p && n <= kEftPart10Ptcls; p = P(p)->next) n++;
    return n;
}

// While the effect is stopped by its object and kind, or still delayed, nothing ages, and just the
// texture work at the end runs. The age moves after the particle step, so the first step sees age
// 0.
void EftPart10_Update(BtlTask *task) {
    EftPart10 *w = Work(task);
    if (!EftFamily_IsStopped(w->arg.objId, EftStopType{w->kind})) {
        if (w->delay > kZero) {
            w->delay = w->delay - kOne;
        } else {
            const EftPart10Def *d = Def(w);
            f32 f = kOne;
            if ((w->flags & kPart10Fading) && !(w->flags & kPart10Hold)) {
                // The fading flag is set only with a fadeTime above zero, and EftPart10_SetFade
                // changes nothing after a stop, so the divisor holds. A fade of 2 frames gives 1,
                // 0.5, 0 and then -0.5, which StepPtcl clamps to no alpha as the effect finishes.
                f = w->fade / w->fadeTime;
                if (w->fade < kZero) w->flags = (w->flags & ~(kPart10Alive | kPart10Hold)) | kPart10Finished;
                else w->fade = w->fade - kOne;
            }
            if (w->flags & kPart10Keyed) UpdateKeys(w);
            if (d->flags & kPart10DefSpin) UpdateSpin(w, d);
            // Emission goes on during hold and fade; the ending flag alone halts it.
            if (!(w->flags & kPart10Ending)) EftPart10_EmitRings(w);
            EftPart10_Step(w, f);
            w->age = w->age + kOne;
            if (w->flags & kPart10Keyed) {
                InitKeys(w);
                if (w->age >= w->keyTime) {
                    // Sets the last key exactly and ends the blending, so these values stay for
                    // the rest of the effect.
                    EftPart10_SetKey(w, 2);
                    w->flags &= ~kPart10Keyed;
                }
            }
            // Here rate is a running time in seconds: at 2 the effect starts to end once its age
            // reaches 2 * kEftStepsPerSec, while 0 lets it run until it is stopped.
            if (w->arg.rate > kZero && w->arg.rate * kEftStepsPerSec <= w->age)
                w->flags |= w->fadeTime > kZero ? (kPart10StopAsked | kPart10Fading) : kPart10Ending;
            if (w->flags & kPart10Hold) {
                if (w->hold > kZero) {
                    w->hold = w->hold - kOne;
                } else {
                    w->flags &= ~kPart10Hold;
                    if (!(w->flags & kPart10Fading)) w->flags |= kPart10Ending;
                }
            }
            // An ending effect lives on until its last particle has died and EftPart10_Step has
            // freed the last group.
            if (!w->groupHead && (w->flags & kPart10Ending)) w->flags |= kPart10Finished;
            if (w->flags & (kPart10Finished | kPart10Killed)) {
                w->flags &= ~kPart10Alive;
                BtlTask_SetDead(task);
            }
        }
    }
    if (!(w->flags & (kPart10Finished | kPart10Killed)))
        EftLink_BuildTex(w->arg.tex, w->texSlot, &w->texA, &w->texB);
}

void EftPart10_Term(BtlTask *task) {
    EftPart10 *w = Work(task);
    // At a layer teardown the manager's term has run first: the pools went with its record.
    for (GAddr ga = sMgr ? w->groupHead : 0; ga;) {
        EftPart10Grp *g = G(ga);
        ga = g->next;
        for (GAddr pa = g->head; pa;) {
            EftPart10Ptcl *p = P(pa);
            pa = p->next;
            // Clearing the flags gives the slot back to the shared pool; a slot left marked would
            // be lost to the other effects.
            p->flags = 0;
            p->next = p->prev = 0;
        }
        g->flags = 0;
        g->head = g->tail = g->next = g->prev = 0;
    }
    w->groupHead = w->groupTail = 0;
    w->flags = 0;
}

void EftPart10_Reset(BtlTask *task, u32 mask) { EftFamily_KindReset(task, mask); }

void EftPart10_Draw(BtlTask *task) {
    EftPart10 *w = Work(task);
    if (w->texSlot >= kEftLinkTexEntries || !w->arg.tex || !sMgr) return;
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const EftPart10Def *d = Def(w);
    const int layer = d->layer;
    const int noDepth = (w->flags & kPart10NoDepth) ? 1 : 0;
    const u64 tex0 = Port_Ptr<EftLinkTexSet>(w->arg.tex)->tex[w->texSlot].tex0;
    const bool clipped = d->flags & kPart10DefClipped;
    // The early returns stand before this push, so it is matched by the pop after the loops. A
    // return added inside the loops would leave the matrix pushed.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (GAddr ga = w->groupHead; ga; ga = G(ga)->next) {
        for (GAddr pa = G(ga)->head; pa; pa = P(pa)->next) {
            const EftPart10Ptcl *p = P(pa);
            if (!(p->flags & kPtclGrpVisible)) continue;
            if (d->drawMode != kPart10DrawSprite) {
                if (clipped) EftLink_DrawQuadClipped(p->corner, &p->uv0, &p->uv1, &p->col, layer, tex0, noDepth);
                else EftLink_DrawQuad(p->corner, &p->uv0, &p->uv1, &p->col, layer, tex0, noDepth);
                continue;
            }
            Vec4 at;
            // Sprites add the effect's position at draw time and follow EftPart10_SetPos at once.
            // Quads use stored corners, which change at their next step or through EftPart10_Warp.
            Vec3_Add(&at, &p->pos, &w->arg.pos);
            at.w = kOne;
            // Half the side, with all scales applied: size 4, effect size 2, scale 1 and pulse 0.5
            // give 2.
            const f32 half = p->size * w->arg.size * w->scale * p->scale * kHalf;
            if (clipped) {
                EftLink_DrawBillboardClipped(&at, half, half, &p->col, &p->ofs, p->uv0.x, p->uv0.y, p->uv1.z,
                                             p->uv1.w, p->ang[2], layer, noDepth, tex0, kClipDepthScale);
            } else {
                EftLink_DrawBillboard(&at, half * kSpriteSub, half * kSpriteSub, &p->col, SubPixels(p->ofs.x),
                                      SubPixels(p->ofs.y), p->uv0.x, p->uv0.y, p->uv1.z, p->uv1.w, p->ang[2],
                                      layer, noDepth, tex0, &sMgr->camMtx);
            }
        }
    }
    Vu0Cur_Pop();
}

// ---- control operations --------------------------------------------------------------------------

int EftPart10_IsAlive(BtlTask *h) { return Live(h) ? 1 : 0; }

// A repeated stop answers 1 but changes nothing, so a running hold or fade is not started over.
int EftPart10_Stop(BtlTask *h) {
    EftPart10 *w = Live(h);
    if (!w) return 0;
    if (!(w->flags & kPart10StopAsked)) StopNow(w);
    return 1;
}

// Has to come before the stop to have an effect; afterwards it still answers 1 but leaves the
// running fade as it is.
int EftPart10_SetFade(BtlTask *h, f32 frames) {
    EftPart10 *w = Live(h);
    if (!w) return 0;
    if (!(w->flags & kPart10StopAsked)) w->fade = w->fadeTime = frames;
    return 1;
}

// Sets a bit only: the task dies in the next update that is neither stopped nor delayed, without
// any fade.
int EftPart10_Kill(BtlTask *h) { return EftFamily_SetBits(&kKind, h, kPart10Killed); }

int EftPart10_SetPos(BtlTask *h, const Vec4 *pos) {
    return pos ? EftFamily_Control(Live(h), [&](EftPart10 &w) { w.arg.pos = *pos; }) : 0;
}

int EftPart10_Warp(BtlTask *h, const Vec4 *pos) {
    EftPart10 *w = Live(h);
    if (!w || !pos) return 0;
    // Mended: the stored corners move by the change of position, not by the position itself.
    Vec4 by;
    // Taken before the new position is stored, since the old one is needed for the difference.
    Vec3_Sub(&by, pos, &w->arg.pos);
    w->arg.pos = *pos;
    for (GAddr ga = w->groupHead; ga; ga = G(ga)->next)
        for (GAddr pa = G(ga)->head; pa; pa = P(pa)->next)
            for (Vec4 &c : P(pa)->corner) Vec3_Add(&c, &c, &by);
    return 1;
}

int EftPart10_SetDir(BtlTask *h, const Vec4 *dir) {
    return dir ? EftFamily_Control(Live(h), [&](EftPart10 &w) { w.arg.dir = *dir; }) : 0;
}

int EftPart10_SetSize(BtlTask *h, f32 size) {
    return EftFamily_Control(Live(h), [&](EftPart10 &w) { w.arg.size = size; });
}

int EftPart10_SetDelay(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftPart10 &w) { w.delay = frames; });
}

// The time counts down only after a stop has set the hold flag. Setting it during the hold changes
// the time that is left.
int EftPart10_SetHold(BtlTask *h, f32 frames) {
    return EftFamily_Control(Live(h), [&](EftPart10 &w) { w.hold = frames; });
}

// Can only switch the flag on: a zero leaves it as it was. A handle of this family whose effect is
// no longer alive still gets 1.
int EftPart10_SetNoDepth(BtlTask *h, int on) {
    if (!Ours(h)) return 0;
    if (EftPart10 *w = Live(h); w && on) w->flags |= kPart10NoDepth;
    return 1;
}

int EftPart10_SetKind(BtlTask *h, int kind) {
    if (!Ours(h)) return 0;
    // Kept in eight bits, so 256 becomes 0. The update passes this value to the stop test.
    if (EftPart10 *w = Live(h)) w->kind = static_cast<u8>(kind);
    return 1;
}
