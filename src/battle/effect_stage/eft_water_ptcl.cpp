// Water particles (see battle/effect_stage/eft_water.h): drops, sprays, rings and mists in their
// pools, the splashes and trails that group them, their motion, fades, list walks and the lists'
// drawing.
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_water.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kGravity = F32(0x411CE809);  // 9.80665
constexpr f32 kDt = F32(0x3D088888);       // 1/30
constexpr f32 kFramesPerSec = F32(0x41F00000);     // 30
constexpr f32 kDissolveTop = F32(0x42C00000);      // 96: the sheets' last alpha-test threshold
constexpr f32 kRingHold = F32(0x3F333333);         // 0.7 of a ring's time fades out,
constexpr f32 kRingRise = F32(0x3E999999);         // 0.3 fades in
constexpr f32 kDissolveStretch = F32(0x3FCCCCCC);  // 1.6: sheets dissolve over 1.6 lives
// Kept just under 3 so that three steps reach the end of the fade instead of stopping a rounding
// error short.
constexpr f32 kFadeDiv = F32(0x403FFFFF);  // a fade-out order ends about three frames later
constexpr f32 kRingDrop = F32(0x40800000);  // rings float 4 above the level

EftWater *W() { return EftWater_Get(); }
const EftWaterNeighbours *N() { return EftWater_Neighbours(); }
bool Frozen() { return N()->frozen() != 0; }

template <class T>
T *At(GAddr a) {
    return a ? Port_Ptr<T>(a) : nullptr;
}

template <class T>
void Append(EftWaterList *l, T *p) {
    // Adds at the tail, which keeps each list in order of age. The trail limit depends on the
    // oldest coming first.
    p->prev = l->tail;
    p->next = 0;
    if (T *t = At<T>(l->tail)) t->next = Port_Addr(p);
    else l->head = Port_Addr(p);
    l->tail = Port_Addr(p);
}

template <class T>
void Unlink(EftWaterList *l, T *p) {
    // The particle must be in this very list: a missing neighbour is taken to mean it is the head
    // or tail, and the list's ends are rewritten. Its own links are cleared afterwards.
    if (T *a = At<T>(p->prev)) a->next = p->next;
    else l->head = p->next;
    if (T *b = At<T>(p->next)) b->prev = p->prev;
    else l->tail = p->prev;
    p->prev = p->next = 0;
}

// First free slot of a pool, zeroed.
template <class T, class Free>
T *Take(GAddr pool, int n, Free isFree) {
    if (!pool) return nullptr;
    T *a = Port_Ptr<T>(pool);
    for (int i = 0; i < n; i++)
        if (isFree(a[i])) {
            // Zeroing leaves the slot looking free. It stays so until the caller sets flags, used
            // or state, so that must happen before the next allocation from the same pool.
            std::memset(static_cast<void *>(&a[i]), 0, sizeof(T));
            return &a[i];
        }
    return nullptr;
}

// Walks a list: next read first, a finished particle freed, unlinked and uncounted.
template <class T, class Step, class Free>
void Walk(EftWaterList *l, s32 *count, Step step, Free release) {
    // The step callback returns nonzero when a particle is finished. The release callback may
    // clear the in-use mark but has to leave the links alone, because Unlink still needs them.
    for (GAddr a = l->head; a;) {
        T *p = Port_Ptr<T>(a);
        a = p->next;
        if (!step(p)) continue;
        release(p);
        Unlink(l, p);
        (*count)--;
    }
}

// Dampings are passed as divisors. -5 becomes -0.2, a loss of one fifth per frame, and 0 stays 0
// for no damping.
f32 Recip(f32 v) { return v == kZero ? kZero : kOne / v; }

// Horizontal unit direction of a yaw in degrees.
Vec4 DirOf(f32 yaw) {
    // Yaw 0 points along +z and 90 degrees along +x, which matches the atan2 of x and z in
    // EftWaterTrail_Spawn.
    const f32 a = EftMath_WrapAngle(yaw * kMathfPi / kDegHalfTurn);
    Vec4 d{Mathf_SinFast(a), kZero, Mathf_CosFast(a), kZero};
    Vec3_Normalize(&d, &d);
    return d;
}

// Splits speed by pitch in degrees. Upward is negative y, so a pitch of 90 gives a velocity of
// about (0, -speed, 0).
Vec4 VelOf(const Vec4 &d, f32 speed, f32 pitch) {
    const f32 p = pitch * kMathfPi / kDegHalfTurn;
    const f32 c = Mathf_CosFast(p);
    return Vec4{(speed * d.x) * c, Mathf_SinFast(p) * -speed, (speed * d.z) * c, kZero};
}

// The motion drops and sprays share: from base, along vel, falling with gravity t^2.
template <class T>
void Fly(T *p) {
    // The position is computed afresh from base and t instead of being accumulated. The gravity
    // term has no factor of one half, so the effective acceleration is twice the stored value.
    const f32 t = p->t;
    p->pos.x = p->base.x + p->vel.x * t;
    p->pos.y = (p->base.y + t * p->vel.y) + t * (t * p->gravity);
    p->pos.z = p->base.z + t * p->vel.z;
    // Growth is per frame and slows down: with sizeVel 10 and sizeDamp -0.2 the size gains 10, 8,
    // 6.4 and so on, approaching a total of 50.
    p->size = p->sizeVel + p->size;
    p->sizeVel = p->sizeVel + p->sizeVel * p->sizeDamp;
}

// Waiting: counts the delay down, then becomes active.
template <class T>
void Wait(T *p) {
    if (!(p->flags & kEftWaterWait)) return;
    // The delay is in frames. With a delay of 3 the third call activates the particle, and that
    // same update already moves it.
    p->delay = p->delay - kOne;
    if (p->delay <= kZero) {
        p->delay = kZero;
        p->flags = (p->flags & ~(kEftWaterWait | kEftWaterActive)) + kEftWaterActive;
    }
}

// Drops the fraction and keeps the low eight bits, so values are expected to stay within 0 to 255.
u8 Byte(f32 v) { return static_cast<u8>(v.toUint()); }
// An index past the loaded textures gives null, and the draw functions then draw nothing.
const EftAeTex *Tex(u8 i) {
    EftWater *w = W();
    return w && i < w->tex.count ? &w->tex.tex[i] : nullptr;
}
// Without a view this is null and the billboard and sheet lists skip drawing for that frame.
const Mtx44 *Screen() {
    const View *v = EftGfx_Neighbours()->view();
    return v ? &v->world2screen : nullptr;
}
}  // namespace

// ---- pools ----

EftWaterDrop *EftWaterDrop_Alloc() {
    return W() ? Take<EftWaterDrop>(W()->dropPool, kEftWaterDrops, [](const EftWaterDrop &p) { return !p.flags; })
               : nullptr;
}
EftWaterSpray *EftWaterSpray_Alloc() {
    return W() ? Take<EftWaterSpray>(W()->sprayPool, kEftWaterSprays, [](const EftWaterSpray &p) { return !p.flags; })
               : nullptr;
}
EftWaterRing *EftWaterRing_Alloc() {
    return W() ? Take<EftWaterRing>(W()->ringPool, kEftWaterRings, [](const EftWaterRing &p) { return !p.flags; })
               : nullptr;
}
EftWaterMist *EftWaterMist_Alloc() {
    // Mists carry no flags word, so their used field marks the slot as taken.
    return W() ? Take<EftWaterMist>(W()->mistPool, kEftWaterMists, [](const EftWaterMist &p) { return !p.used; })
               : nullptr;
}
EftWaterSplash *EftWater_AllocSplash() {
    return W() ? Take<EftWaterSplash>(W()->splash, kEftWaterSplashes, [](const EftWaterSplash &p) { return !p.state; })
               : nullptr;
}
EftWaterTrail *EftWaterTrail_Alloc() {
    return W() ? Take<EftWaterTrail>(W()->trailPool, kEftWaterTrails, [](const EftWaterTrail &p) { return !p.flags; })
               : nullptr;
}

// ---- spawns ----

void EftWaterDrop_Spawn(EftWaterList *list, const Vec4 *pos, f32 yaw, f32 pitch, f32 speed, f32 rot, f32 rotVel,
                        f32 size, f32 sizeVel, f32 sizeDamp, f32 gravity, f32 life, f32 delay, u8 r, u8 g, u8 b,
                        u8 tex, u8 layer, s32 flags) {
    // Angles are in degrees, life and delay in seconds, and gravity in multiples of 9.80665. The
    // flags must be nonzero, or the slot would look free while it is still linked. A full pool
    // silently drops the request.
    EftWaterDrop *d = EftWaterDrop_Alloc();
    if (!d) return;
    Append(list, d);
    d->pos = Vec4{kZero, kZero, kZero, kZero};
    d->base = *pos;
    d->rot = rot, d->rotVel = rotVel, d->size = size, d->sizeVel = sizeVel;
    d->sizeDamp = Recip(sizeDamp);
    d->gravity = gravity * kGravity;
    d->dt = kDt;
    d->delay = delay * kFramesPerSec;
    d->r = r, d->g = g, d->b = b, d->tex = tex, d->layer = layer, d->flags = flags;
    d->t = kZero;
    d->vel = VelOf(DirOf(yaw), speed, pitch);
    // For a dissolving drop alpha is a rising alpha-test threshold, so it starts at 0; otherwise
    // it is the opacity and starts full.
    d->alpha = (flags & kEftWaterDissolve) ? kZero : kColourFull;
    // The change per frame: a life of 0.5 covers the range in 15 frames. Life must not be 0 here.
    d->alphaStep = kColourFull / (life * kFramesPerSec);
    W()->dropCount++;
}

// Starts a sheet dist units out from pos along its yaw, with height added to y, where a positive
// height lowers it.
void EftWaterSpray_Spawn(EftWaterList *list, const Vec4 *pos, f32 dist, f32 height, f32 yaw, f32 pitch, f32 roll,
                         f32 tilt, f32 tiltEnd, f32 speed, f32 size, f32 sizeVel, f32 sizeDamp, f32 gravity,
                         f32 nearScale, f32 widthScale, f32 life, f32 delay, u8 r, u8 g, u8 b, u8 tex, u8 layer,
                         s32 flags) {
    EftWaterSpray *s = EftWaterSpray_Alloc();
    if (!s) return;
    Append(list, s);
    s->pos = Vec4{kZero, kZero, kZero, kOne};
    s->base = *pos;
    s->base.y = height + s->base.y;
    s->size = size, s->sizeVel = sizeVel, s->tilt = tilt;
    // Tilt reaches tiltEnd after one life but is not stopped there. The sheet dissolves over 1.6
    // lives, so going from 0.8 to 0.65 it ends near 0.56.
    s->tiltVel = (tiltEnd - tilt) / (life * kFramesPerSec);
    s->sizeDamp = Recip(sizeDamp);
    s->gravity = gravity * kGravity;
    s->nearScale = nearScale, s->widthScale = widthScale;
    s->dt = kDt;
    s->delay = delay * kFramesPerSec;
    s->roll = roll;
    s->r = r, s->g = g, s->b = b, s->tex = tex, s->layer = layer, s->flags = flags;
    s->t = kZero;
    s->dir = DirOf(yaw);
    s->vel = VelOf(s->dir, speed, pitch);
    Vec4 off;
    Vec4_Scale(&off, &s->dir, dist);
    Vec4_Add(&s->base, &s->base, &off);
    // Set again because the vector addition before it also works on w.
    s->base.w = kOne;
    if (flags & kEftWaterDissolve) {
        s->progress = kZero;
        s->progressMax = kDissolveTop;
        // A life of 0.5 lasts 0.5 * 1.6 * 30 = 24 frames, which makes the step 96 / 24 = 4.
        s->progressStep = kDissolveTop / ((life * kDissolveStretch) * kFramesPerSec);
    }
    W()->sprayCount++;
}

void EftWaterRing_Spawn(EftWaterList *list, const Vec4 *pos, f32 rot, f32 size, f32 sizeVel, f32 sizeDamp,
                        f32 alphaMax, f32 time, f32 delay, u8 r, u8 g, u8 b, u8 tex, u8 layer, s32 flags) {
    EftWaterRing *p = EftWaterRing_Alloc();
    if (!p) return;
    Append(list, p);
    p->pos = *pos;
    p->size = size, p->sizeVel = sizeVel;
    p->sizeDamp = Recip(sizeDamp);
    p->rot = rot;
    p->delay = delay * kFramesPerSec;
    p->r = r, p->g = g, p->b = b, p->tex = tex, p->layer = layer, p->flags = flags;
    // With fade-in, a time of 1 second is split into 9 frames of rise and 21 of fall. The fall's
    // step is derived later, in EftWaterRing_Update, from fadeTime.
    if (flags & kEftWaterFadeIn) {
        p->alphaMax = alphaMax;
        p->alpha = kZero;
        p->fadeTime = time * kRingHold;
        p->alphaStep = p->alphaMax / ((time * kRingRise) * kFramesPerSec);
    } else if (flags & kEftWaterFadeOut) {
        p->fadeTime = time;
        p->alpha = alphaMax;
        // A ring that only fades out uses alphaMax as its lower limit, so it must be 0.
        p->alphaMax = kZero;
        p->alphaStep = alphaMax / (time * kFramesPerSec);
    }
    W()->ringCount++;
}

// Unlike a spray, a mist circles its base: the yaw keeps turning, and the point on the circle is
// recomputed each frame.
void EftWaterMist_Spawn(EftWaterList *list, const Vec4 *pos, f32 radius, f32 height, f32 yaw, f32 yawVel,
                        f32 yawDamp, f32 pitch, f32 roll, f32 tilt, f32 tiltEnd, f32 speed, f32 size, f32 sizeVel,
                        f32 sizeDamp, f32 gravity, f32 nearScale, f32 widthScale, f32 life, f32 delay, u8 r, u8 g,
                        u8 b, u8 tex, u8 layer) {
    EftWaterMist *m = EftWaterMist_Alloc();
    if (!m) return;
    Append(list, m);
    m->pos = Vec4{kZero, kZero, kZero, kOne};
    m->base = *pos;
    m->base.y = height + m->base.y;
    m->radius = radius, m->yawVel = yawVel, m->yaw = yaw;
    m->yawDamp = Recip(yawDamp);
    m->size = size, m->tilt = tilt, m->sizeVel = sizeVel;
    m->tiltVel = (tiltEnd - tilt) / (life * kFramesPerSec);
    m->sizeDamp = Recip(sizeDamp);
    m->gravity = gravity * kGravity;
    m->nearScale = nearScale, m->widthScale = widthScale;
    m->dt = kDt;
    m->used = 1;
    m->delay = delay * kFramesPerSec;
    m->roll = roll;
    m->r = r, m->g = g, m->b = b, m->tex = tex, m->layer = layer;
    m->t = kZero, m->state = 0, m->fading = 0, m->live = 0;
    m->dir = DirOf(yaw);
    const f32 p = pitch * kMathfPi / kDegHalfTurn;
    const f32 c = Mathf_CosFast(p);
    // The same horizontal speed is kept in x and z, because the update multiplies it by the
    // current direction, which changes as the mist turns.
    m->vel = Vec4{speed * c, Mathf_SinFast(p) * -speed, speed * c, kZero};
    m->progress = kZero;
    const f32 l = life * kDissolveStretch;
    // A life of 0 would divide by zero, so the whole range is then covered in a single step.
    m->progressStep = l != kZero ? kDissolveTop / (l * kFramesPerSec) : kDissolveTop;
    m->progressMax = kDissolveTop;
    m->fading |= 1;
    W()->mistCount++;
}

// ---- one frame ----

int EftWaterDrop_Update(EftWaterDrop *d) {
    // Moves one drop and returns 1 when it is finished. Its normal fade runs until Final is set,
    // and the second block completes it. A drop with neither Dissolve nor FadeOut is not reported
    // as finished.
    Wait(d);
    if (d->flags & kEftWaterActive) {
        Fly(d);
        d->t = d->t + d->dt;
        if (!(d->flags & kEftWaterFinal)) {
            // A dissolving drop needs FadeIn as well, as this branch is what raises its threshold
            // from 0.
            if (d->flags & kEftWaterFadeIn) {
                d->alpha = d->alpha + d->alphaStep;
                if (d->alpha >= kColourFull) {
                    d->alpha = kColourFull;
                    if (d->flags & kEftWaterDissolve) d->flags |= kEftWaterFinal;
                }
            } else if (d->flags & kEftWaterFadeOut) {
                d->alpha = d->alpha - d->alphaStep;
                if (d->alpha <= kZero) d->alpha = kZero, d->flags |= kEftWaterFinal;
            }
        }
    }
    // This block lies outside the Active test, so a drop told to fade while still waiting also
    // ends. After a normal fade it finishes in the same call, because alpha is already at its
    // limit.
    if (d->flags & kEftWaterFinal) {
        if (d->flags & kEftWaterDissolve) {
            d->alpha = d->alpha + d->alphaStep;
            if (d->alpha >= kColourFull) {
                d->alpha = kColourFull;
                d->flags |= kEftWaterDone;
                return 1;
            }
        } else if (d->flags & kEftWaterFadeOut) {
            d->alpha = d->alpha - d->alphaStep;
            if (d->alpha <= kZero) {
                d->alpha = kZero;
                d->flags |= kEftWaterDone;
                return 1;
            }
        }
    }
    return 0;
}

int EftWaterSpray_Update(EftWaterSpray *s) {
    Wait(s);
    if (s->flags & kEftWaterActive) {
        Fly(s);
        s->tilt = s->tiltVel + s->tilt;
        s->t = s->t + s->dt;
        // Progress is the alpha-test threshold. On reaching the top this block sets Final, and the
        // block below then reports the spray as finished in the same call.
        if ((s->flags & (kEftWaterDissolve | kEftWaterFinal)) == kEftWaterDissolve) {
            s->progress = s->progress + s->progressStep;
            if (s->progress >= s->progressMax) s->progress = s->progressMax, s->flags |= kEftWaterFinal;
        }
    }
    if ((s->flags & (kEftWaterDissolve | kEftWaterFinal)) == (kEftWaterDissolve | kEftWaterFinal)) {
        s->progress = s->progress + s->progressStep;
        if (s->progress >= s->progressMax) {
            s->progress = s->progressMax;
            s->flags |= kEftWaterDone;
            return 1;
        }
    }
    return 0;
}

// Fades in, then out, then reports done. A ring that has only FadeIn stays at its peak until
// EftWaterRing_FadeOutList orders it away.
int EftWaterRing_Update(EftWaterRing *r) {
    Wait(r);
    if (r->flags & kEftWaterActive) {
        f32 level = kZero;
        N()->waterLevel(&level);
        // The level is read again each active frame, so rings follow moving water and the y given
        // at spawn is overwritten.
        r->pos.y = level - kRingDrop;
        r->size = r->sizeVel + r->size;
        r->sizeVel = r->sizeVel + r->sizeVel * r->sizeDamp;
        if (!(r->flags & kEftWaterFinal)) {
            if (r->flags & kEftWaterFadeIn) {
                r->alpha = r->alpha + r->alphaStep;
                if (r->alpha >= r->alphaMax) {
                    const f32 top = r->alphaMax;
                    r->alpha = top;
                    r->flags &= ~(kEftWaterFadeIn | kEftWaterFinal);
                    if (r->flags & kEftWaterFadeOut) {
                        // From here alphaMax is the floor of the fade-out. With a peak of 112 and
                        // a fadeTime of 0.84 the step is 112 / 25.2, about 4.44 per frame.
                        r->alphaMax = kZero;
                        r->alphaStep = top / (r->fadeTime * kFramesPerSec);
                    }
                }
            } else if (r->flags & kEftWaterFadeOut) {
                r->alpha = r->alpha - r->alphaStep;
                if (r->alpha <= r->alphaMax) {
                    r->alpha = r->alphaMax;
                    r->flags = (r->flags & ~(kEftWaterFadeIn | kEftWaterFadeOut | kEftWaterFinal)) | kEftWaterFinal;
                }
            }
        }
    }
    if (r->flags & kEftWaterFinal) {
        // A ring told to fade before it became visible has alpha 0 and step 0, so it ends on its
        // next update.
        r->alpha = r->alpha - r->alphaStep;
        if (r->alpha <= kZero) {
            r->alpha = kZero;
            r->flags |= kEftWaterDone;
            return 1;
        }
    }
    return 0;
}

// Mists keep their own state: 0 counts down the delay, and 2 means running. The function returns 1
// in the frame when the dissolve ends, with no separate final stage.
int EftWaterMist_Update(EftWaterMist *m) {
    if (m->state == 1) {
        m->state = 2;
    } else if (m->state == 0) {
        m->delay = m->delay - kOne;
        if (m->delay <= kZero) m->delay = kZero, m->live = 1, m->state = 2;
    }
    if (!m->live) return 0;
    const f32 a = EftMath_WrapAngle(m->yaw * kMathfPi / kDegHalfTurn);
    m->dir = Vec4{Mathf_SinFast(a), kZero, Mathf_CosFast(a), kOne};
    m->yaw = m->yawVel + m->yaw;
    // The turn slows each frame. With a stored damping of -1/7, a speed of 14 degrees falls to 12
    // and then to about 10.3.
    m->yawVel = m->yawVel + m->yawVel * m->yawDamp;
    Vec4 c;
    Vec4_Scale(&c, &m->dir, m->radius);
    Vec4_Add(&c, &m->base, &c);
    const f32 t = m->t;
    // The outward motion follows the current direction, so as the yaw turns the mist spirals out
    // instead of flying straight.
    m->pos.x = c.x + (m->dir.x * m->vel.x) * t;
    m->pos.y = (c.y + t * m->vel.y) + t * (t * m->gravity);
    m->pos.z = c.z + t * (m->dir.z * m->vel.z);
    m->size = m->sizeVel + m->size;
    m->sizeVel = m->sizeVel + m->sizeVel * m->sizeDamp;
    m->tilt = m->tiltVel + m->tilt;
    m->t = m->t + m->dt;
    if (m->fading & 1) {
        m->progress = m->progressStep + m->progress;
        // Handles a step of either sign. Landing exactly on progressMax is not enough; the value
        // has to pass it.
        if ((m->progressStep > kZero && m->progress > m->progressMax) ||
            (m->progressStep <= kZero && m->progress < m->progressMax)) {
            m->progress = m->progressMax;
            m->fading &= ~1;
        }
    }
    return (m->fading & 1) ? 0 : 1;
}

// ---- fade-out orders ----

void EftWaterDrop_FadeOutList(EftWaterList *list) {
    for (EftWaterDrop *d = At<EftWaterDrop>(list->head); d; d = At<EftWaterDrop>(d->next)) {
        // Drops already ending are skipped. Recomputing the step on a repeated order would keep
        // taking a third of what is left and delay the end.
        if (d->flags & kEftWaterFinal) continue;
        // The distance still to go depends on the kind: a dissolving drop climbs to full, a fading
        // one falls to 0.
        d->alphaStep = ((d->flags & kEftWaterDissolve) ? kColourFull - d->alpha : d->alpha) / kFadeDiv;
        d->flags |= kEftWaterFinal;
    }
}
void EftWaterRing_FadeOutList(EftWaterList *list) {
    for (EftWaterRing *r = At<EftWaterRing>(list->head); r; r = At<EftWaterRing>(r->next)) {
        if (r->flags & kEftWaterFinal) continue;
        r->flags |= kEftWaterFinal;
        r->alphaStep = r->alpha / kFadeDiv;
    }
}
void EftWaterSpray_FadeOutList(EftWaterList *list) {
    for (EftWaterSpray *s = At<EftWaterSpray>(list->head); s; s = At<EftWaterSpray>(s->next)) {
        if (s->flags & kEftWaterFinal) continue;
        s->flags |= kEftWaterFinal;
        // Sheets finish by dissolving, so the rest of the threshold range is spread over the
        // remaining frames.
        s->progressStep = (s->progressMax - s->progress) / kFadeDiv;
    }
}

// ---- list walks ----

void EftWaterDrop_UpdateList(EftWaterList *list) {
    // While the game is frozen nothing moves, fades or is freed.
    if (!W() || Frozen()) return;
    Walk<EftWaterDrop>(list, &W()->dropCount, EftWaterDrop_Update, [](EftWaterDrop *p) { p->flags = 0; });
}
void EftWaterSpray_UpdateList(EftWaterList *list) {
    // sprayCount covers sprays in all lists, not just this one. Each spawn has to raise it, or
    // this shortcut would leave live sprays standing still.
    if (!W() || !W()->sprayCount || Frozen()) return;
    Walk<EftWaterSpray>(list, &W()->sprayCount, EftWaterSpray_Update, [](EftWaterSpray *p) { p->flags = 0; });
}
void EftWaterRing_UpdateList(EftWaterList *list) {
    if (!W() || !W()->ringCount || Frozen()) return;
    Walk<EftWaterRing>(list, &W()->ringCount, EftWaterRing_Update, [](EftWaterRing *p) { p->flags = 0; });
}
void EftWaterMist_UpdateList(EftWaterList *list) {
    if (!W() || !W()->mistCount || Frozen()) return;
    // Both marks are cleared: used frees the slot, and live stops it from being drawn.
    Walk<EftWaterMist>(list, &W()->mistCount, EftWaterMist_Update, [](EftWaterMist *p) { p->used = p->live = 0; });
}

int EftWaterSplash_IsEmpty(const EftWaterSplash *s) { return !s->drops.head && !s->sprays.head && !s->rings.head; }
int EftWaterTrail_IsEmpty(const EftWaterTrail *t) { return !t->drops.head && !t->sprays.head && !t->rings.head; }

// Updates the splash's own particles and returns nonzero once its three lists are empty. Only then
// may the slot be reused, since the particles are reachable through these list heads. A splash
// that got no particles is freed at its first update.
int EftWaterSplash_Update(EftWaterSplash *s) {
    EftWaterDrop_UpdateList(&s->drops);
    EftWaterSpray_UpdateList(&s->sprays);
    EftWaterRing_UpdateList(&s->rings);
    return EftWaterSplash_IsEmpty(s);
}
int EftWaterTrail_Update(EftWaterTrail *t) {
    EftWaterDrop_UpdateList(&t->drops);
    EftWaterSpray_UpdateList(&t->sprays);
    EftWaterRing_UpdateList(&t->rings);
    return EftWaterTrail_IsEmpty(t);
}

void EftWaterSplash_FadeOut(EftWaterSplash *s) {
    // The Final bit makes the order take effect once, however often it is repeated.
    if (s->state & kEftWaterFinal) return;
    EftWaterDrop_FadeOutList(&s->drops);
    EftWaterRing_FadeOutList(&s->rings);
    EftWaterSpray_FadeOutList(&s->sprays);
    s->state |= kEftWaterFinal;
}
void EftWaterTrail_FadeOut(EftWaterTrail *t) {
    if (t->flags & kEftWaterFinal) return;
    EftWaterDrop_FadeOutList(&t->drops);
    EftWaterRing_FadeOutList(&t->rings);
    EftWaterSpray_FadeOutList(&t->sprays);
    t->flags |= kEftWaterFinal;
}

void EftWaterSplash_UpdateList(EftWaterList *list) {
    EftWater *w = W();
    if (!w || !w->srcCount || Frozen()) return;
    Walk<EftWaterSplash>(list, &w->srcCount, EftWaterSplash_Update, [](EftWaterSplash *p) { p->state = 0; });
}

void EftWaterTrail_UpdateList(EftWaterList *list) {
    EftWater *w = W();
    if (!w) return;
    // Recounted on each pass, since trails told to fade stay in the list until their particles are
    // gone.
    w->trailFading = 0;
    if (!w->trailCount || Frozen()) return;
    for (GAddr a = list->head; a;) {
        EftWaterTrail *t = Port_Ptr<EftWaterTrail>(a);
        a = t->next;
        if (EftWaterTrail_Update(t)) {
            t->flags = 0;
            Unlink(list, t);
            w->trailCount--;
            continue;
        }
        // All but the newest five live trails are ordered to fade.
        if (w->trailCount - w->trailFading > 5) {
            // The oldest come first in the list. With eight trails the tests read 8, 7, 6 and 5
            // against the limit of 5, so the first three fade. Later passes count them again, but
            // the fade order itself does nothing the second time.
            EftWaterTrail_FadeOut(t);
            w->trailFading++;
        }
    }
}

// ---- splashes and trails ----

void EftWater_AddSplash(EftWaterList *list, const Vec4 *pos, int nA, int nB, int nC, int nD, f32 a) {
    // Builds a splash from two rounds of sprays (nA, nB), two rounds of drops (nC, nD) and four
    // rings, with a as the overall scale. If a pool runs out, the splash simply has fewer
    // particles.
    EftWaterSplash *s = EftWater_AllocSplash();
    if (!s) return;
    Append(list, s);
    s->pos = *pos;
    s->state = kEftWaterLive;
    W()->srcCount++;
    // Sprays and drops are placed relative to the splash, and drawing adds the splash's position.
    // Rings take the world position directly, because their draw function has no origin argument.
    const Vec4 o{kZero, kZero, kZero, kZero};
    const f32 H = a * F32(0x40E00000);
    // Drawn before the count is tested, as in the other groups, so a count of 0 still uses up one
    // random number.
    const f32 f = EftWater_Rnd() * F32(0x43B40000);
    const f32 g = F32(0x43B40000) / f32::fromInt(nA);
    const f32 h = EftWater_Rnd() * F32(0x3E4CCCCC);
    // Speed and gravity both scale with a, so a larger splash rises higher but takes the same time
    // to do so.
    const f32 speed = a * F32(0x42200000), G = a * F32(0x40CCCCCC);
    if (nA > 0) {
        const f32 nearA = h + kOne;
        // Seven sprays stand 360 / 7, about 51 degrees, apart from a random start. They begin
        // active with no delay.
        for (int i = 0; i < nA; i++) {
            const f32 sv = EftWater_Rnd() * F32(0x40199999) + F32(0x40B33333);
            const f32 life = EftWater_Rnd() * F32(0x3ECCCCCC) + kHalf;
            const f32 pitch = EftWater_Rnd() * F32(0x41480000) + F32(0x427A0000);
            EftWaterSpray_Spawn(&s->sprays, &o, kZero, H, f + g * f32::fromInt(i), pitch, kZero, F32(0x3F4CCCCC),
                                F32(0x3F266666), speed, kZero, a * sv, F32(0xC0A00000), G, nearA, F32(0x3F999999),
                                life, kZero, 140, 140, 140, 3, 0, kEftWaterDissolve | kEftWaterActive);
        }
    }
    const f32 l = EftWater_Rnd() * F32(0x43B40000);
    const f32 og = F32(0x43B40000) / f32::fromInt(nB);
    if (nB > 0) {
        const f32 nearB = h + F32(0x3F999999);
        // The second round starts 2 units out and 0.1 seconds later, with narrower, steeper sheets
        // that live longer. It shares the random h with the first, so its near scale is larger by
        // 0.2.
        for (int i = 0; i < nB; i++) {
            const f32 sv = EftWater_Rnd() * F32(0x40800000) + F32(0x40C00000);
            const f32 life = EftWater_Rnd() * F32(0x3ECCCCCC) + F32(0x3F4CCCCC);
            const f32 pitch = EftWater_Rnd() * F32(0x41480000) + F32(0x42910000);
            EftWaterSpray_Spawn(&s->sprays, &o, F32(0x40000000), H, l + og * f32::fromInt(i), pitch, kZero,
                                F32(0x3F666666), F32(0x3F400000), speed, kZero, a * sv, F32(0xC0A00000), G, nearB,
                                F32(0x3F333333), life, F32(0x3DCCCCCC), 140, 140, 140, 3, 0,
                                kEftWaterDissolve | kEftWaterWait);
        }
    }
    const f32 t0 = EftWater_Rnd() * F32(0x43B40000);
    const f32 u = F32(0x43B40000) / f32::fromInt(nC);
    if (nC > 0) {
        const f32 size = a + a, Gc = a * F32(0x41300000);
        // Fast, heavy drops that dissolve, launched at 110 to 150 times a if the random value runs
        // from 0 to 1.
        for (int i = 0; i < nC; i++) {
            const f32 sw = EftWater_Rnd() * F32(0x42200000) + F32(0x42DC0000);
            const f32 c = EftWater_Rnd() * F32(0x40800000) + F32(0x41000000);
            const f32 life = EftWater_Rnd() * kHalf + F32(0x3F666666);
            const f32 pitch = EftWater_Rnd() * F32(0x41200000) + F32(0x42900000);
            const f32 rot = EftWater_Rnd() * F32(0x43B40000);
            EftWaterDrop_Spawn(&s->drops, &o, t0 + u * f32::fromInt(i), pitch, a * sw, rot, kZero, size, a * c,
                               F32(0xC0A00000), Gc, life, kZero, 128, 128, 128, 4, 0,
                               kEftWaterDissolve | kEftWaterFadeIn | kEftWaterActive);
        }
    }
    const f32 w0 = EftWater_Rnd() * F32(0x43B40000);
    const f32 cd = F32(0x43B40000) / f32::fromInt(nD);
    if (nD > 0) {
        const f32 spD = a * F32(0x425C0000), size = a + a, Gd = a * F32(0x40600000);
        // Slower and lighter drops, at 55 times a, that live longer and lose opacity instead of
        // dissolving.
        for (int i = 0; i < nD; i++) {
            const f32 e = EftWater_Rnd() * F32(0x40800000) + F32(0x41000000);
            const f32 life = EftWater_Rnd() * F32(0x3F199999) + F32(0x3FB33333);
            const f32 pitch = EftWater_Rnd() * F32(0x41200000) + F32(0x42960000);
            const f32 rot = EftWater_Rnd() * F32(0x43B40000);
            EftWaterDrop_Spawn(&s->drops, &o, w0 + cd * f32::fromInt(i), pitch, spD, rot, kZero, size, a * e,
                               F32(0xC0A00000), Gd, life, kZero, 128, 128, 128, 1, 0,
                               kEftWaterFadeOut | kEftWaterActive);
        }
    }
    // Float values are held as bit patterns in final units: delays in frames, damping already
    // inverted, and the fade-in step precomputed. They must therefore bypass EftWaterRing_Spawn,
    // which would convert them again.
    struct RingRow {
        u32 size, sizeVel, sizeDamp, delay;
        u8 grey, tex;
        s32 flags;
        u32 alphaMax, fadeTime, alphaStep;
    };
    static constexpr RingRow kRings[4] = {
        {0x40A00000, 0x41400000, 0xBE800000, 0x00000000, 128, 0, 14, 0x42C00000, 0x3F7AE147, 0x40F3CF3F},
        {0x41000000, 0x40C00000, 0xBD2AAAAB, 0x00000000, 255, 2, 14, 0x42E00000, 0x3F866666, 0x4104BDA1},
        {0x41200000, 0x40800000, 0xBD2AAAAB, 0x41D80000, 255, 2, 13, 0x42C00000, 0x3F570A3C, 0x410E38E5},
        {0x41200000, 0x40800000, 0xBD2AAAAB, 0x41700000, 255, 2, 13, 0x42B00000, 0x3F570A3C, 0x41025ED2},
    };
    // Size and growth scale with a, while fades and delays do not. The last two rings start 27 and
    // 15 frames later.
    for (const RingRow &k : kRings) {
        EftWaterRing *r = EftWaterRing_Alloc();
        if (!r) continue;
        Append(&s->rings, r);
        r->pos = *pos;
        r->size = a * F32(k.size);
        r->sizeVel = a * F32(k.sizeVel);
        r->sizeDamp = F32(k.sizeDamp);
        r->delay = F32(k.delay);
        r->r = r->g = r->b = k.grey;
        r->tex = k.tex;
        r->flags = k.flags;
        r->alphaMax = F32(k.alphaMax);
        r->fadeTime = F32(k.fadeTime);
        r->alphaStep = F32(k.alphaStep);
        r->rot = r->alpha = kZero;
        W()->ringCount++;
    }
}

int EftWater_AddSplashAt(const Vec4 *pos, f32 scale) {
    EftWater *w = W();
    if (!w || N()->splitScreen() || !pos) return 0;
    f32 level = kZero;
    N()->waterLevel(&level);
    // Only x and z come from the caller; the height is set one unit above the surface.
    const Vec4 p{pos->x, level - kOne, pos->z, pos->w};
    EftWater_AddSplash(&w->splashList, &p, 7, 4, 3, 2, scale);
    return 1;
}

// Turns an amount into a scale by kind. The y argument is ignored, as the water level replaces it,
// and an unknown kind adds nothing yet still returns 1.
int EftWater_AddSplashFor(int objId, f32 x, f32 y, f32 z, f32 pw, int kind, f32 amount) {
    (void)y;
    EftWater *w = W();
    if (!w || N()->splitScreen()) return 0;
    f32 level = kZero;
    N()->waterLevel(&level);
    const Vec4 p{x, level - kOne, z, pw};
    // The square root flattens strong hits. An amount of 20 gives 4.47 * 0.33, about 1.48; with a
    // height of 20, kind 2 then multiplies by 1.2 to reach about 1.77.
    const f32 s = Port_sqrtf(amount) * F32(0x3EA8F5C2);
    switch (static_cast<u8>(kind)) {
    case 0:
        EftWater_AddSplash(&w->splashList, &p, 7, 4, 3, 2, s * (N()->height(objId) * F32(0x3D4CCCCC)));
        break;
    case 1:
        // The one kind that ignores the fighter's height, with fewer sprays as well.
        EftWater_AddSplash(&w->splashList, &p, 4, 3, 2, 2, s * F32(0x3F4CCCCC));
        break;
    case 2:
        EftWater_AddSplash(&w->splashList, &p, 7, 4, 3, 2,
                           (s * (N()->height(objId) * F32(0x3D4CCCCC))) * F32(0x3F999999));
        break;
    default:
        break;
    }
    return 1;
}

// Builds a wake at the hit's current position, on the water and facing the direction of travel.
// Its size comes from the distance covered since the previous position and from the fighter's
// height.
void EftWaterTrail_Spawn(EftWaterList *list, int objId, const EftHitRec *hit) {
    EftWaterTrail *t = EftWaterTrail_Alloc();
    if (!t) return;
    Append(list, t);
    t->flags = kEftWaterLive;
    W()->trailCount++;
    f32 level = kZero;
    N()->waterLevel(&level);
    Vec4 p = hit->pos;
    p.y = level - kOne;
    Vec4 v, n;
    Vec4_Sub(&v, &hit->pos, &hit->prevPos);
    v.w = kZero;
    Vec3_Normalize(&n, &v);
    f32 s = Port_sqrtf(Vec3_Length(&v)) * F32(0x3E851EB8);
    // Small wakes are reduced further. A movement of 9 gives 0.78, which shrinks to about 0.51,
    // while 16 gives 1.04 and stays. The scale therefore jumps at 0.9.
    const f32 k = s < F32(0x3F666666) ? s * F32(0x3F266666) : s;
    const f32 yaw = Port_atan2f(n.x, n.z) * kDegHalfTurn / kMathfPi;
    const f32 K = k * (N()->height(objId) * F32(0x3D4CCCCC));
    const f32 H = K * F32(0x40E00000);
    const f32 side = yaw - F32(0x42700000);
    // The two sprays share a base yaw 60 degrees short of the travel direction and differ only in
    // the next argument, 0 against 120.
    EftWater_WakeSpray(&t->sprays, &p, K, H, side, kZero, 0, F32(0x3F199999));
    EftWater_WakeSpray(&t->sprays, &p, K, H, side, F32(0x42F00000), 0, F32(0x3F199999));
    EftWater_WakeDropA(&t->drops, &p, K, yaw);
    EftWater_WakeDropB(&t->drops, &p, K, yaw);
    EftWater_WakeRing(&t->rings, &p, K);
}

// ---- drawing the lists ----

void EftWaterDrop_DrawList(GAddr first, const Vec4 *origin) {
    const Mtx44 *m = Screen();
    if (!m) return;
    for (EftWaterDrop *d = At<EftWaterDrop>(first); d; d = At<EftWaterDrop>(d->next)) {
        if (!(d->flags & kEftWaterActive)) continue;
        Vec4 p;
        Vec4_Add(&p, &d->pos, origin);
        p.w = kOne;
        const bool dissolve = (d->flags & kEftWaterDissolve) != 0;
        // A dissolving drop keeps a constant alpha of 96 and passes its own alpha as the test
        // threshold. Other drops pass alpha as opacity and a threshold of 0, which draws them
        // without the test.
        EftWater_DrawBillboard(&p, m, d->size, d->rot, d->r, d->g, d->b, dissolve ? 96 : Byte(d->alpha),
                               dissolve ? Byte(d->alpha) : 0, Tex(d->tex), d->layer);
    }
}

namespace {
template <class T>
void DrawSheet(const T *s, const Vec4 &at, const Mtx44 *m) {
    const Vec4 up{kZero, kMinusOne, kZero, kOne};
    Vec4 axis;
    // The sheet's axis is a blend of straight up, which is -y, and the outward direction, weighted
    // by tilt.
    Vec3_Lerp(&axis, &up, &s->dir, s->tilt);
    Mtx44 orient;
    const Vec4 zero{kZero, kZero, kZero, kZero};
    EftUtil_MakeFacingMtx(&orient, &axis, &zero);
    // A far scale of 0 puts one edge of the sheet on its base point, so it grows away from there.
    // Opacity stays at 64 while progress raises the threshold.
    EftWater_DrawSprayQuad(&at, &orient, m, s->roll, s->size, s->nearScale, kZero, s->widthScale, s->r, s->g, s->b, 64,
                           Byte(s->progress), Tex(s->tex), s->layer);
}
}  // namespace

void EftWaterSpray_DrawList(GAddr first, const Vec4 *origin) {
    const Mtx44 *m = Screen();
    if (!m) return;
    for (EftWaterSpray *s = At<EftWaterSpray>(first); s; s = At<EftWaterSpray>(s->next)) {
        if (!(s->flags & kEftWaterActive)) continue;
        Vec4 p;
        Vec4_Add(&p, &s->pos, origin);
        p.w = kOne;
        DrawSheet(s, p, m);
    }
}

void EftWaterMist_DrawList(GAddr first) {
    const Mtx44 *m = Screen();
    if (!m) return;
    // Mists hold world positions, so no origin is added.
    for (EftWaterMist *s = At<EftWaterMist>(first); s; s = At<EftWaterMist>(s->next))
        if (s->live) DrawSheet(s, s->pos, m);
}

void EftWaterRing_DrawList(GAddr first) {
    for (EftWaterRing *r = At<EftWaterRing>(first); r; r = At<EftWaterRing>(r->next))
        if (r->flags & kEftWaterActive)
            EftWater_DrawGroundQuad(&r->pos, nullptr, r->size, r->rot, r->r, r->g, r->b, Byte(r->alpha), Tex(r->tex),
                                    r->layer);
}

void EftWaterSplash_DrawList(GAddr first) {
    // Drops and sprays need the splash's position as their origin; rings already hold world
    // coordinates.
    for (EftWaterSplash *s = At<EftWaterSplash>(first); s; s = At<EftWaterSplash>(s->next)) {
        EftWaterDrop_DrawList(s->drops.head, &s->pos);
        EftWaterSpray_DrawList(s->sprays.head, &s->pos);
        EftWaterRing_DrawList(s->rings.head);
    }
}

void EftWaterTrail_DrawList(GAddr first) {
    // Trail particles are spawned from a world position, so their origin is zero. Passing the
    // trail's place here would offset them twice.
    const Vec4 zero{kZero, kZero, kZero, kZero};
    for (EftWaterTrail *t = At<EftWaterTrail>(first); t; t = At<EftWaterTrail>(t->next)) {
        EftWaterDrop_DrawList(t->drops.head, &zero);
        EftWaterSpray_DrawList(t->sprays.head, &zero);
        EftWaterRing_DrawList(t->rings.head);
    }
}
