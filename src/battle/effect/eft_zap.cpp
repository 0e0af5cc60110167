// Lightning strands (see battle/effect/eft_zap.h). Random draws follow a fixed order per strand (online
// play replays them): modes, then keys, then colours, then the tilt.
#include "battle/effect/eft_zap.h"

#include <cstdio>
#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "eft_gfx_put.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/log.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws lightning as strands, short chains of points that trail behind a moving head. The manager
// task owns one pool of strands and points shared by the effects, so it must be initialised before
// EftZap_Create can succeed. Each effect update steps its colour keys, emits strands at an
// interval, then moves, fades and retires them; drawing turns the surviving points into a ribbon
// or a row of sprites. The setters change the effect's work data, which later updates and draws
// read. A strand returns its points and its slot to the pool when it is unlinked.
const BtlTaskCls gEftZapMgrClass =
    BtlTaskCls_Make(EftZapMgr_Update, EftZapMgr_Init, EftZapMgr_Term, nullptr, EftZapMgr_Reset, EftZapMgr_Draw);
const BtlTaskCls gEftZapClass =
    BtlTaskCls_Make(EftZap_Update, EftZap_Init, EftZap_Term, EftZap_PostUpdate, EftZap_Reset, EftZap_Draw);

namespace {
constexpr f32 kTwoPiNearest = F32(0x40C90FDB);
constexpr int kSetSize = 16;

EftZapPool *sPool;

EftZapWork *Work(BtlTask *t) { return Port_Ptr<EftZapWork>(t->work); }
const EftZapDef *Def(const EftZapWork *w) { return Port_Ptr<EftZapDef>(w->arg.def); }
const EftZapKeyTbl *Keys(const EftZapWork *w) { return Port_Ptr<EftZapKeyTbl>(w->arg.keys); }
EftZapStrand *Line(GAddr a) { return Port_Ptr<EftZapStrand>(a); }
EftZapPt *Pt(GAddr a) { return Port_Ptr<EftZapPt>(a); }

// The flag is shared by all callers, so after the first message of any kind the rest are dropped
// for the life of the process.
void LogOnce(const char *what) {
    static bool said;
    if (said) return;
    said = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: lightning: %s\n", what);
}

const EftFamilyKind kKind = {&gEftZapClass, kEftZapTasks, kEftZapWork, offsetof(EftZapWork, flags)};

// The pattern's handle check, and only while the manager exists.
EftZapWork *Live(BtlTask *t) { return sPool ? EftFamily_Live<EftZapWork>(&kKind, t) : nullptr; }

f32 Clamp01(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }

// ---- Effect keys --------------------------------------------------------------------------------

void KeyValues(const EftZapKeyTbl *k, int key, Vec4 col[4], f32 tint[3][2], f32 tail[3]) {
    col[0] = k->a[key];
    col[1] = k->b[key];
    col[2] = k->c[key];
    col[3] = k->d[key];
    for (int ch = 0; ch < 3; ch++)
        for (int e = 0; e < 2; e++) tint[ch][e] = k->tint[ch][key][e];
    tail[0] = k->h[key];
    tail[1] = k->i[key];
    tail[2] = k->j[key];
}

void LoadKey(EftZapWork *w, int key) {
    const EftZapKeyTbl *k = Keys(w);
    // Without a key table the values stay at the zeros EftZap_Init left.
    if (!k) return;
    f32 tail[3];
    KeyValues(k, key, w->cur, w->tint, tail);
    w->tintTime = tail[0];
    w->colorStart = tail[1];
    w->colorEnd = tail[2];
}

// Stores the whole difference between two neighbouring keys, not a step per frame; StepKeys scales
// it by the fraction reached. It reads key from + 1, so from may be 0 or 1 in a table of three
// keys.
void Deltas(EftZapWork *w, int from) {
    const EftZapKeyTbl *k = Keys(w);
    if (!k) return;
    Vec4 c0[4], c1[4];
    f32 t0[3][2], t1[3][2], e0[3], e1[3];
    KeyValues(k, from, c0, t0, e0);
    KeyValues(k, from + 1, c1, t1, e1);
    for (int i = 0; i < 4; i++) Vec4_Sub(&w->delta[i], &c1[i], &c0[i]);
    for (int ch = 0; ch < 3; ch++)
        for (int e = 0; e < 2; e++) w->tintDelta[ch][e] = t1[ch][e] - t0[ch][e];
    w->tintTimeD = e1[0] - e0[0];
    w->colorStartD = e1[1] - e0[1];
    w->colorEndD = e1[2] - e0[2];
}

void KeyStart(EftZapWork *w) {
    const EftZapDef *d = Def(w);
    // Frame 0 is seen just by the call from EftZap_Init, because EftZap_Update raises the frame
    // before calling here. keySplit in the definition is a fraction: 0.25 of a 60-step key time
    // puts the middle key at step 15.
    if (w->frame == kZero) {
        w->keyTime = d->keyTime * kEftStepsPerSec;
        w->keySplit = w->keyTime * d->keySplit;
        Deltas(w, 0);
    }
    // The flag makes the switch to the second pair of keys happen once. Requiring a frame above 0
    // keeps the first pair for the first update even when the split is 0.
    if (!(w->flags & kZapKeySeg2) && w->frame >= w->keySplit && w->frame > kZero) {
        w->flags |= kZapKeySeg2;
        Deltas(w, 1);
    }
}

// Rebuilds the values from the segment's base key at each step instead of adding to them, so
// rounding errors do not build up.
void StepKeys(EftZapWork *w) {
    const EftZapKeyTbl *k = Keys(w);
    if (!k) return;
    const bool seg2 = w->flags & kZapKeySeg2;
    f32 t;
    // With the split at 15 and the key time at 60, frame 30 lies in the second segment at (30 -
    // 15) / 45, a third of the way. A split of 0 would divide by zero in the first segment, so it
    // counts as its start.
    if (!seg2) t = w->keySplit <= kZero ? kZero : w->frame / w->keySplit;
    else t = (w->frame - w->keySplit) / (w->keyTime - w->keySplit);
    Vec4 base[4];
    f32 tb[3][2], eb[3];
    KeyValues(k, seg2 ? 1 : 0, base, tb, eb);
    static constexpr int kOrder[4] = {0, 2, 1, 3};  // colours A, C, B, D
    for (int i : kOrder)
        for (int l = 0; l < 4; l++) w->cur[i][l] = base[i][l] + w->delta[i][l] * t;
    for (int ch = 0; ch < 3; ch++)
        for (int e = 0; e < 2; e++) w->tint[ch][e] = tb[ch][e] + w->tintDelta[ch][e] * t;
    w->tintTime = eb[0] + w->tintTimeD * t;
    w->colorStart = eb[1] + w->colorStartD * t;
    w->colorEnd = eb[2] + w->colorEndD * t;
}

// ---- Pools --------------------------------------------------------------------------------------

void FreePts(EftZapStrand *s) {
    for (GAddr a = s->head; a;) {
        EftZapPt *p = Pt(a);
        // The link is read before the flags are cleared, since clearing them gives the point back
        // to the pool.
        a = p->next;
        p->flags = 0;
    }
    s->head = s->tail = 0;
}

// Searches round the ring from where the last search stopped and returns -1 once each point has
// been tried. The point is not marked here: the caller must set its flags before asking for
// another.
int TakePt() {
    for (int n = 0; n < kEftZapPts; n++) {
        if (sPool->nextPt > kEftZapPts - 1) sPool->nextPt = 0;
        const int i = sPool->nextPt;
        sPool->nextPt = static_cast<u8>(i + 1);
        if (!sPool->pts[i].flags) return i;
    }
    return -1;
}

// 0 on, 1 off, 2 one draw, on when even.
bool ModeOn(int mode) {
    if (mode == 2) return !(Port_Rand() & 1);
    return mode == 0;
}
// The fixed modes are the opposite of ModeOn: 1 turns the reversal on and 0 leaves it off.
bool ReverseOn(int mode) {
    if (mode == 2) return !(Port_Rand() & 1);
    return mode == 1;
}

// Three random keys, the middle one optionally the mean, and the steps of the two segments.
f32 Keys3(const f32 key[3], const f32 range[3], bool mean, f32 scale, f32 step[2], f32 life, f32 split, bool wrap) {
    f32 r[3];
    // The middle key is drawn even if the mean replaces it, which keeps the number of draws at
    // three.
    for (int k = 0; k < 3; k++) r[k] = Rand_FloatRange(key[k], key[k] + range[k]) * scale;
    if (mean) r[1] = (r[0] + r[2]) * kHalf;
    // Each change is spread over its own share of the life. Keys 0, 30 and 90 over 60 steps with a
    // split of 0.25 give 30 / 15 = 2 per step, then 60 / 45, about 1.33.
    step[0] = (r[1] - r[0]) / (life * split);
    step[1] = (r[2] - r[1]) / (life * (kOne - split));
    if (wrap) {
        step[0] = EftMath_WrapAngle(step[0]);
        step[1] = EftMath_WrapAngle(step[1]);
    }
    return r[0];
}

// Places the head around the effect's centre. With facing 1 the angle and tilt pick a point on a
// sphere; otherwise it lies on a flat circle with z at 0. Radius 2, size 3 and zero angles give
// (6, 0, 0) either way.
void Axis(EftZapStrand *s, const EftZapDef *d, f32 size) {
    const f32 c = Port_cosf(s->angle), sn = Port_sinf(s->angle);
    if (d->facing == 1) {
        const f32 rc = s->radius * Port_cosf(s->tilt);
        s->axis.x = size * (c * rc);
        s->axis.y = size * (sn * rc);
        s->axis.z = size * (Port_sinf(s->tilt) * s->radius);
    } else {
        s->axis.x = c * s->radius * size;
        s->axis.y = sn * s->radius * size;
        s->axis.z = kZero;
    }
    s->axis.w = kOne;
}

// Fills a free strand and gives it its points, or returns false if its life, point count or tint
// time is not positive or the pool runs out. Random numbers used before a failure stay used.
bool InitLine(EftZapStrand *s, EftZapWork *w) {
    const EftZapDef *d = Def(w);
    *s = EftZapStrand{};
    s->life = Rand_FloatRange(d->lifeMin, d->lifeMin + d->lifeRange) * kEftStepsPerSec;
    if (s->life <= kZero) return false;
    // The definition comes from an effect set: its sum wraps as the console's adds do.
    s->numPts = Rand_IntRange(d->ptsMin, static_cast<s32>(static_cast<u32>(d->ptsMin) + static_cast<u32>(d->ptsRange)));
    if (s->numPts <= 0) return false;
    s->fadeInTime = s->life * d->fadeIn;
    // The fade-out length is what remains after the fadeOut fraction: a life of 60 with fadeOut
    // 0.75 gives 15 steps. fadeLeft starts at the same length for the separate fade of a stopped
    // effect.
    s->fadeOutTime = s->fadeLeft = s->life * (kOne - d->fadeOut);
    s->colorStart = w->colorStart;
    s->colorEnd = w->colorEnd;
    s->colorTime = s->life * (s->colorEnd - s->colorStart);
    s->delay = Rand_FloatRange(d->delayMin, d->delayMin + d->delayRange) * kEftStepsPerSec;
    s->mtx = sPool->identity;

    // From here each mode draw comes just before the keys it governs, and the start angle is drawn
    // between the reverse mode and the spin keys. Moving a line that draws shifts the random
    // values of everything after it.
    if (ModeOn(d->modeRise)) s->flags |= 1 << 9;
    s->rise = Keys3(d->riseKey, d->riseKeyRange, d->flags & 1, kOne, s->riseStep, s->life, d->split, false);
    if (ModeOn(d->modeRadius)) s->flags |= 1 << 11;
    s->radius = Keys3(d->radiusKey, d->radiusKeyRange, d->flags & 4, kOne, s->radiusStep, s->life, d->split, false);
    if (ModeOn(d->modeSpin)) s->flags |= 1 << 12;
    if (ReverseOn(d->modeReverse)) s->flags |= 1 << 13;
    s->angle = EftMath_WrapAngle(Rand_FloatRange(d->angle, d->angle + d->angleRange) * kTwoPiNearest);
    s->spin = EftMath_WrapAngle(
        Keys3(d->spinKey, d->spinKeyRange, d->flags & 8, kMathfPiNearest, s->spinStep, s->life, d->split, true));
    if (ModeOn(d->modeWidth)) s->flags |= 1 << 10;
    s->width = Keys3(d->widthKey, d->widthKeyRange, d->flags & 2, kOne, s->widthStep, s->life, d->split, false);

    if (ModeOn(d->modeColor)) s->flags |= 1 << 8;
    Vec4 end;
    for (int i = 0; i < 4; i++) s->color0[i] = Rand_FloatRange(w->cur[0][i], w->cur[0][i] + w->cur[1][i]);
    // Three channels are drawn here against four for the start colour, because the end colour's
    // alpha is not used: fading drives the alpha.
    for (int i = 0; i < 3; i++) end[i] = Rand_FloatRange(w->cur[2][i], w->cur[2][i] + w->cur[3][i]);
    end.w = kZero;
    for (int i = 0; i < 4; i++) {
        s->color0[i] = s->color0[i] < kZero ? kZero : s->color0[i] > kColourByteMax ? kColourByteMax : s->color0[i];
        end[i] = end[i] < kZero ? kZero : end[i] > kColourByteMax ? kColourByteMax : end[i];
    }
    s->color = s->color0;
    // The strand starts invisible; UpdateLines works out the alpha once the delay is over.
    s->color.w = kZero;
    Vec3_Sub(&s->colorStep, &end, &s->color0);

    if (d->flags & 0x20) {
        s->tintTime = w->tintTime * kEftStepsPerSec;
        // No points have been taken yet, so there is nothing to give back.
        if (s->tintTime <= kZero) return false;
        for (int ch = 0; ch < 3; ch++) {
            s->tint[ch] = w->tint[ch][0];
            s->tintStep[ch] = w->tint[ch][1] - w->tint[ch][0];
        }
    }
    if (d->facing == 1) s->tilt = EftMath_WrapAngle(Rand_FloatRange(d->tiltMin, d->tiltMax) * kMathfPiNearest);
    Axis(s, d, w->arg.size);
    Vec3_Normalize(&s->axisN, &s->axis);

    // The points start on one spot, so a new strand has no length and stretches out as UpdateLines
    // passes positions down the chain.
    for (int n = 0; n < s->numPts; n++) {
        const int i = TakePt();
        if (i < 0) {
            // Points taken so far are already linked to the strand, so freeing its list returns
            // them.
            FreePts(s);
            return false;
        }
        EftZapPt *p = &sPool->pts[i];
        *p = EftZapPt{};
        p->flags = 1;
        p->pos = s->axis;
        const GAddr a = Port_Addr(p);
        p->prev = s->tail;
        if (s->tail) Pt(s->tail)->next = a;
        else s->head = a;
        s->tail = a;
    }
    return true;
}

// Starts at most one strand, in the first free slot after the last one used. If none is free it
// returns without drawing a random number.
void Emit(EftZapWork *w) {
    for (int n = 0; n < kEftZapStrands; n++) {
        if (sPool->nextLine > kEftZapStrands - 1) sPool->nextLine = 0;
        const int i = sPool->nextLine;
        EftZapStrand *s = &sPool->line[i];
        if (s->flags) {
            sPool->nextLine = static_cast<u8>(i + 1);
            continue;
        }
        if (!InitLine(s, w)) {
            // InitLine may have set mode bits before failing, and any set bit would make the slot
            // look taken.
            s->flags = 0;
            return;
        }
        // The bit is added rather than assigned, to keep the mode bits InitLine chose.
        s->flags |= 1;
        const GAddr a = Port_Addr(s);
        s->prev = w->tail;
        s->next = 0;
        if (w->tail) Line(w->tail)->next = a;
        else w->head = a;
        w->tail = a;
        sPool->nextLine = static_cast<u8>(i + 1);
        return;
    }
}

// Takes the strand out of the effect's list, repairing head or tail at the ends, and frees its
// points and slot. The links are cleared, so a caller walking the list must read next beforehand.
void Unlink(EftZapWork *w, EftZapStrand *s) {
    if (s->prev) Line(s->prev)->next = s->next;
    else w->head = s->next;
    if (s->next) Line(s->next)->prev = s->prev;
    else w->tail = s->prev;
    FreePts(s);
    s->flags = 0;
    s->next = s->prev = 0;
}

void UpdateLines(EftZapWork *w) {
    const EftZapDef *d = Def(w);
    const Vec4 &dir = w->arg.dir;
    // The two angles turn the z axis towards dir, which has to be of unit length for the arcsine
    // to be right. A dir of (0, 0, 1) gives no rotation, and (1, 0, 0) a yaw of a quarter turn.
    f32 pitch = Port_asinf(-dir.y), yaw = Port_atan2f(dir.x, dir.z);
    if (d->facing == 1) {
        // The offsets are in units of pi, so 0.5 adds a quarter turn.
        pitch = pitch + d->dirOfs[0] * kMathfPiNearest;
        yaw = yaw + d->dirOfs[1] * kMathfPiNearest;
    }
    pitch = EftMath_WrapAngle(pitch);
    yaw = EftMath_WrapAngle(yaw);
    for (GAddr a = w->head; a;) {
        EftZapStrand *s = Line(a);
        // Read now because the strand may be unlinked at the end of this pass.
        a = s->next;
        // A waiting strand does not age or move, and stays undrawn because its visible bit has not
        // been set.
        if (s->delay > kZero) {
            s->delay -= kOne;
            continue;
        }
        const f32 t = Clamp01(s->age / s->life);
        const int seg = t < d->split ? 0 : 1;
        if (s->flags & 1 << 12) s->spin += s->spinStep[seg];
        if (s->flags & 1 << 11) s->radius += s->radiusStep[seg];
        if (s->flags & 1 << 9) s->rise += s->riseStep[seg];
        if (s->flags & 1 << 10) s->width += s->widthStep[seg];
        // spin is the turn per step, and spinStep changes that speed, so the angle is summed from
        // a changing value.
        s->angle = EftMath_WrapAngle(s->flags & 1 << 13 ? s->angle - s->spin : s->angle + s->spin);
        Axis(s, d, w->arg.size);
        // The rise is added after Axis, which sets z to 0 in this mode.
        if (d->facing != 1) s->axis.z += s->rise;
        // Points are kept in local space and share this one matrix. Rebuilding it at each step
        // lets the whole strand, older points included, follow the effect's position and
        // direction. The rotation comes before the translation so that it turns about the strand's
        // own centre.
        Mtx44 m;
        Mtx_RotateX(&m, &sPool->identity, pitch);
        Mtx_RotateY(&m, &m, yaw);
        Mtx_Translate(&s->mtx, &m, &w->origin);
        f32 tint[3] = {kOne, kOne, kOne};
        if (d->flags & 0x20) {
            const f32 k = Clamp01(s->tintFrame / s->tintTime);
            for (int ch = 0; ch < 3; ch++) tint[ch] = s->tint[ch] + k * s->tintStep[ch];
            // Bit 16 gives the direction. The tint runs up to its end value and back again: with a
            // tint time of 30, 30 steps each way.
            if (!(s->flags & 1 << 16)) {
                s->tintFrame += kOne;
                if (s->tintFrame >= s->tintTime) {
                    s->tintFrame = s->tintTime;
                    s->flags |= 1 << 16;
                }
            } else {
                s->tintFrame -= kOne;
                if (s->tintFrame <= kZero) {
                    s->tintFrame = kZero;
                    s->flags &= ~(1 << 16);
                }
            }
        }
        f32 f = kOne;
        if (t < d->fadeIn && s->fadeInTime > kZero) f = s->age / s->fadeInTime;
        // Tested after the fade-in, so it wins where the two overlap. With a life of 60 and a
        // 15-step fade-out, age 45 gives 1 and age 57 gives 1 - 12 / 15 = 0.2.
        if (t >= d->fadeOut)
            f = s->fadeOutTime <= kZero ? kZero : kOne - (s->age - (s->life - s->fadeOutTime)) / s->fadeOutTime;
        f32 g = kOne;
        // Once the effect lets its strands fade, this second factor runs down whatever the age,
        // and bit 3 has the strand removed below when it is used up.
        if (w->flags & kZapStrandsFade) {
            g = Clamp01(s->fadeLeft / s->fadeOutTime);
            s->fadeLeft -= kOne;
            if (s->fadeLeft <= kZero) s->flags |= 1 << 3;
        }
        const f32 c = s->colorTime <= kZero ? kOne : Clamp01(s->colorFrame / s->colorTime);
        for (int i = 0; i < 3; i++) {
            // With bit 8 the colour moves from the start to the end colour; without it, it rises
            // from black to the start colour. colorFrame advances just inside the colour window,
            // so the colour holds still outside it.
            const f32 v = s->flags & 1 << 8 ? s->color0[i] + c * s->colorStep[i] : c * s->color0[i];
            s->color[i] = v * tint[i];
        }
        if (s->colorStart <= t && t < s->colorEnd) s->colorFrame += kOne;
        s->color.w = g * (f * s->color0.w);
        if (s->color.w <= kZero && (w->flags & kZapStrandsFade)) s->flags |= 1 << 3;
        if (s->color.w > kZero && s->width > kZero) s->flags |= 1 << 7;
        else s->flags &= ~(1 << 7);
        // Works from the tail towards the head so that each point takes its neighbour's old
        // position. Points at 6, 5, 4 with a new head at 7 become 7, 6, 5; the other direction
        // would copy one position down the whole chain.
        for (GAddr p = s->tail; p && p != s->head; p = Pt(p)->prev) Pt(p)->pos = Pt(Pt(p)->prev)->pos;
        if (s->head) Pt(s->head)->pos = s->axis;
        s->age += kOne;
        // The age has already been raised, so a strand with a life of 3 is removed during its
        // third moving step.
        if (s->life <= s->age || (s->flags & 1 << 3)) Unlink(w, s);
    }
}

void LoadTex(EftZapWork *w) {
    auto *set = Port_Ptr<EftAeTexSet16>(w->arg.tex);
    if (!set || w->texIdx >= kSetSize || !w->image) return;
    const u32 bit = 1u << w->texIdx;
    // The bit means this entry has been placed, so effects sharing a set queue it once. Loading
    // the set again clears the mask.
    if (set->kept & bit) return;
    // The image and palette may come from different entries, so they are placed separately.
    // EftVram_AddImage leaves the palette field at 0, which is why the block can simply be ORed in
    // at bit 37.
    set->tex[w->texIdx].tex0 = EftVram_AddImage(Port_Ptr<EftAeTex>(w->image), 1, 0) |
                               static_cast<u64>(static_cast<u32>(EftVram_AddClut(Port_Ptr<EftAeTex>(w->palette))))
                                   << 37;
    set->kept |= bit;
}

u64 Tex0(const EftZapWork *w) {
    auto *set = Port_Ptr<EftAeTexSet16>(w->arg.tex);
    return set && w->texIdx < kSetSize ? set->tex[w->texIdx].tex0 : 0;
}

// Clears the alive bit so that EftZap_IsAlive reports 0; EftZap_Update then marks the task dead.
void Finish(EftZapWork *w) {
    w->flags &= ~(kZapAlive | kZapFinished | kZapFadeDelay);
    w->flags |= kZapFinished;
}

Vec4 Uv(f32 u, f32 v) {
    Vec4 t;
    t.x = u;
    t.y = v;
    t.z = kOne;
    t.w = kOne;
    return t;
}
}  // namespace

EftZapPool *EftZap_GetPool() { return sPool; }

void EftZapMgr_Update(BtlTask *) {}
void EftZapMgr_Reset(BtlTask *, u32) {}
void EftZapMgr_Draw(BtlTask *) {}

// If the pool cannot be allocated, sPool stays null and EftZap_Create returns null.
void EftZapMgr_Init(BtlTask *task, u32) {
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftZapPool));
    if (!a) return;
    sPool = Port_Ptr<EftZapPool>(a);
    // Zeroed flags mark the strands and points as free.
    memset(sPool, 0, sizeof(*sPool));
    // Kept so that EftZapMgr_Term frees the block from the pool it came from, whichever one is
    // current by then.
    sPool->slot = slot;
    sPool->tasks = Port_Addr(EftFamily_Open(EftFamilyId::Zap, task, &kKind));
    Mtx_StoreIdentity(&sPool->identity);
}

void EftZapMgr_Term(BtlTask *) {
    if (!sPool) return;
    BtlPool_Free(sPool->slot, Port_Addr(sPool));
    // An effect ended after this sees a null pool and skips its strands, whose memory has gone
    // with the block.
    sPool = nullptr;
    EftFamily_Close(EftFamilyId::Zap);
}

BtlTask *EftZap_Create(const EftZapInit *arg) {
    if (!arg || !sPool || !sPool->tasks || !arg->def) return nullptr;
    return EftFamily_CreateIn(Port_Ptr<BtlTaskList>(sPool->tasks), &kKind, Port_Addr(arg));
}

void EftZap_Init(BtlTask *task, u32 argAddr) {
    EftZapWork *w = Work(task);
    memset(w, 0, sizeof(*w));
    w->arg = *Port_Ptr<EftZapInit>(argAddr);
    // With this flag the colours run through keys 0, 1 and 2; without it the last key applies from
    // the start.
    if (Def(w)->flags & 0x10) {
        LoadKey(w, 0);
        KeyStart(w);
        w->flags |= kZapKeys;
    } else {
        LoadKey(w, 2);
    }
    // A life of zero or less means the effect runs until it is stopped or killed.
    if (w->arg.life <= kZero) {
        w->flags |= kZapAlive | kZapEndless;
    } else {
        w->life = w->arg.life * kEftStepsPerSec;
        w->flags |= kZapAlive;
    }
    auto *set = Port_Ptr<EftAeTexSet16>(w->arg.tex);
    const int n = w->arg.texIndex;
    if (set && n >= 0 && n < kSetSize) {
        w->image = w->palette = Port_Addr(&set->tex[n]);
        w->texIdx = static_cast<u8>(n);
    } else {
        if (set) LogOnce("texture entry outside the set refused");
        // LoadTex and Tex0 reject any index of 16 or more, so this stands for no texture.
        w->texIdx = 0xFF;
    }
}

// Emits, moves and ends the effect. While the scene holds effects stopped, its clock, strands and
// fade counters freeze, and a kill waits too; the key hand-over and texture placement after the
// block still run.
void EftZap_Update(BtlTask *task) {
    EftZapWork *w = Work(task);
    const EftZapDef *d = Def(w);
    if (!BtlScene_IsEffectStopped(w->arg.objId, w->arg.type)) {
        if (w->delay > kZero) w->delay -= kOne;
        // The fade waits for its delay to end. It is just a countdown to the finish: new strands
        // go on being emitted meanwhile.
        if ((w->flags & kZapFading) && !(w->flags & kZapFadeDelay)) {
            w->fadeFrame -= kOne;
            if (w->fadeFrame < kZero) Finish(w);
        }
        // Recomputed at each step from the stored position and direction, which is how
        // EftZap_SetPos and EftZap_SetDir take effect.
        Vec3_ScaleAdd(&w->origin, &w->arg.dir, &w->arg.pos, d->offset);
        w->origin.w = kOne;
        if (w->flags & kZapKeys) StepKeys(w);
        // An interval of 0 in the data counts as 1.
        const int interval = d->interval ? d->interval : 1;
        // An interval of 3 and a count of 2 try to start two strands at frames 0, 3, 6 and so on.
        // Emission comes before UpdateLines, so a new strand takes its first step in the same
        // update.
        if (!(w->flags & kZapNoMore) && w->frame.toInt() % interval == 0 && d->count > 0)
            for (int i = 0; i < d->count; i++) Emit(w);
        UpdateLines(w);
        if (!(w->flags & kZapEndless)) {
            w->life -= kOne;
            if (w->life < kZero) {
                // With a fade time set, the effect ends when that countdown does. Otherwise it
                // stops emitting and waits for its strands to die, by age or, with flag 0x100, by
                // fading.
                if (w->fadeFrame > kZero) {
                    w->flags |= kZapFading;
                } else {
                    w->flags |= kZapNoMore;
                    if (d->flags & 0x100) w->flags |= kZapStrandsFade;
                }
            }
        }
        if (w->flags & kZapFadeDelay) {
            w->fadeDelay -= kOne;
            if (w->fadeDelay < kZero) {
                // Clearing the bit releases the countdown near the top for the next update; if no
                // fade was asked for, emission stops instead.
                w->flags &= ~kZapFadeDelay;
                if (!(w->flags & kZapFading)) w->flags |= kZapNoMore;
            }
        }
        if (!w->head && (w->flags & kZapNoMore)) Finish(w);
        if (w->flags & (kZapFinished | kZapKilled)) BtlTask_SetDead(task);
        w->frame += kOne;
        // Runs after the frame is raised, so the right pair of keys is ready for the next
        // StepKeys.
        if (w->flags & kZapKeys) KeyStart(w);
    }
    // With a key time of 60 the last interpolation is at frame 59, so the final key is loaded
    // outright. Dropping the flag in the same update also keeps StepKeys from dividing by zero
    // when the split equals the key time.
    if ((w->flags & kZapKeys) && w->frame >= w->keyTime) {
        LoadKey(w, 2);
        w->flags &= ~kZapKeys;
    }
    // Repeated at each update so that a texture given by EftZap_SetTex gets placed; one already
    // placed costs just the test of its bit.
    if (!(w->flags & (kZapFinished | kZapKilled))) LoadTex(w);
}

void EftZap_Term(BtlTask *task) {
    EftZapWork *w = Work(task);
    if (sPool)
        while (w->head) Unlink(w, Line(w->head));
    w->head = w->tail = 0;
    w->flags = 0;
}

void EftZap_PostUpdate(BtlTask *) {}
void EftZap_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

// Corners come as a strip: two on one edge, then two on the opposite edge. Nothing is written if
// projection fails or no packet space is left.
void EftZap_DrawQuad(const Vec4 corners[4], const Vec4 *color, const f32 uv[8], int layer, u64 tex0, int front) {
    IVec4 scr[4];
    Vec4 stq[4], tc[4];
    for (int i = 0; i < 4; i++) tc[i] = Uv(uv[2 * i], uv[2 * i + 1]);
    if (!Vu0Cur_ProjectPointsStq(scr, stq, corners, tc, 4)) return;
    // 16 bytes of header and 16 words of 8 bytes make 144; the 128 bytes of words are the 8
    // quadwords given to EftPut_Header.
    auto *pk = static_cast<u8 *>(EftPut_Take(144));
    if (!pk) return;
    EftPut_Header(pk, 8);
    u64 q[16];
    const bool ctx2 = layer >= 2;
    q[0] = 0xE400000000008001ull;
    q[1] = ctx2 ? 0x42142142142170ull : 0x42142142142160ull;
    q[2] = ctx2 ? 0x25C : 0x5C;
    q[3] = tex0;
    int zsum = 0;
    for (int i = 0; i < 4; i++) {
        q[4 + 3 * i] = EftPut_Rgbaq(color, stq[i].z);
        q[5 + 3 * i] = EftPut_St(stq[i].x, stq[i].y);
        q[6 + 3 * i] = EftPut_Xyzf(scr[i].x, scr[i].y, front ? 0xFFFFFFu : static_cast<u32>(scr[i].z));
        zsum += scr[i].z;
    }
    memcpy(pk + 16, q, 128);
    // Sorts by the real depth, even when front overrides the depth written. The shift divides by 4
    // for the average and by 256 for the bucket: four corners at 4096 give 16384 >> 10 = 16.
    EftPut_Link(pk, zsum >> 10, layer);
}

void EftZap_Draw(BtlTask *task) {
    EftZapWork *w = Work(task);
    const EftZapDef *d = Def(w);
    if (!sPool || BtlScene_IsEffectHidden(w->arg.objId, w->arg.type)) return;
    View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const Vec4 eye = EftGfx_EyeOf(view);
    const int front = w->flags & kZapFront ? 1 : 0;
    const u64 tex0 = Tex0(w);
    // Must be matched by the pop at the end, so the early returns come before it.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (GAddr a = w->head; a; a = Line(a)->next) {
        const EftZapStrand *s = Line(a);
        if (!(s->flags & 1 << 7)) continue;
        const f32 h = s->width * kHalf * w->arg.size;
        // Draws one sprite at each point instead of a ribbon between them.
        if (d->flags & 0x40) {
            for (GAddr p = s->head; p; p = Pt(p)->next) {
                Vec4 P;
                Mtx_MulVec4(&P, &s->mtx, &Pt(p)->pos);
                if (d->flags & 0x80)
                    EftPrim_DrawQuadDepth(&P, &s->color, d->blend, front, tex0, h, h, kZero, kZero, kOne, kOne, kZero);
                else
                    EftGfx_DrawSprite(&P, &s->color, h * F32(0x41800000), h * F32(0x41800000), kZero, kZero, kOne, kOne,
                                      kZero, d->blend, front, tex0);
            }
            continue;
        }
        const f32 n = f32::fromInt(s->numPts);
        Vec4 prevSide{}, A{}, B{};
        int i = 0;
        // Each pair of neighbouring points makes one piece, so 5 points give 4, and a strand of
        // one point draws nothing.
        for (GAddr p = s->head; p && Pt(p)->next; p = Pt(p)->next, i++) {
            Vec4 P0, P1, view0, dir, side;
            Mtx_MulVec4(&P0, &s->mtx, &Pt(p)->pos);
            Mtx_MulVec4(&P1, &s->mtx, &Pt(Pt(p)->next)->pos);
            Vec3_Sub(&view0, &P0, d->facing == 1 ? &w->origin : &eye);
            Vec3_Sub(&dir, &P1, &P0);
            // The side lies across both the strand and the line of sight, so the ribbon turns its
            // face to the eye. With facing 1 the effect's origin takes the eye's place, and the
            // ribbon lies around that centre.
            Vec3_Cross(&side, &view0, &dir);
            Vec3_Normalize(&side, &side);
            Vec3_Scale(&side, &side, h);
            // The cross product can change sign between pieces. Turning the side back to agree
            // with the last one keeps the ribbon from twisting over itself.
            if (i > 0 && Vec3_Dot(&side, &prevSide) < kZero) {
                Vec3_Scale(&side, &side, kMinusOne);
                Vec3_Scale(&prevSide, &prevSide, kMinusOne);
            }
            // Just the first piece works out its near edge; later ones take over the far edge of
            // the piece before, so no gaps open at the joints.
            if (i == 0) {
                Vec3_Add(&A, &P0, &side);
                Vec3_Sub(&B, &P0, &side);
                A.w = B.w = kOne;
            }
            Vec4 C, D;
            Vec3_Add(&C, &P1, &side);
            Vec3_Sub(&D, &P1, &side);
            C.w = D.w = kOne;
            // The divisor is the number of points, not pieces: with 5 points, u runs from 0 to
            // -0.8 in steps of 0.2.
            const f32 u0 = -(f32::fromInt(i) / n), u1 = -(f32::fromInt(i + 1) / n);
            if (d->flags & 0x80) {
                // The piece is split into triangles ABC and BCD, which share the edge BC.
                RefClipVtx v[3];
                const Vec4 ta = Uv(u0, kZero), tb = Uv(u0, kOne), tcv = Uv(u1, kZero), td = Uv(u1, kOne);
                ClipVtx_Set(&v[0], &A, &ta, &s->color);
                ClipVtx_Set(&v[1], &B, &tb, &s->color);
                ClipVtx_Set(&v[2], &C, &tcv, &s->color);
                EftGfx_DrawPolyScaledZ(v, d->blend, 0, 0, front, 0, tex0, F32(0x40000000));
                ClipVtx_Set(&v[0], &B, &tb, &s->color);
                ClipVtx_Set(&v[1], &C, &tcv, &s->color);
                ClipVtx_Set(&v[2], &D, &td, &s->color);
                EftGfx_DrawPolyScaledZ(v, d->blend, 0, 0, front, 0, tex0, F32(0x40000000));
            } else {
                const Vec4 corners[4] = {A, B, C, D};
                const f32 uv[8] = {u0, kZero, u0, kOne, u1, kZero, u1, kOne};
                EftZap_DrawQuad(corners, &s->color, uv, d->blend, tex0, front);
            }
            A = C;
            B = D;
            prevSide = side;
        }
    }
    Vu0Cur_Pop();
}

void EftZap_Kill(BtlTask *t) {
    if (EftZapWork *w = Live(t)) w->flags |= kZapKilled;
}
// Chooses how the effect ends. A fade time starts the countdown, held back by any delay; a delay
// alone lets emission go on until it has passed; with neither, emission stops and the strands fade
// now. A delay of 10 and a fade time of 30 finish on the 42nd update, since both counters must
// drop below 0.
void EftZap_Stop(BtlTask *t) {
    EftZapWork *w = Live(t);
    if (!w) return;
    if (w->fadeTime > kZero) {
        w->flags |= kZapFading;
        if (w->fadeDelay > kZero) w->flags |= kZapFadeDelay;
    } else if (w->fadeDelay > kZero) {
        w->flags |= kZapFadeDelay;
    } else {
        w->flags |= kZapNoMore | kZapStrandsFade;
    }
}
void EftZap_SetPos(BtlTask *t, const Vec4 *pos) {
    if (EftZapWork *w = Live(t)) w->arg.pos = *pos;
}
void EftZap_WarpPos(BtlTask *t, const Vec4 *pos) { EftZap_SetPos(t, pos); }
void EftZap_SetDir(BtlTask *t, const Vec4 *dir) {
    if (EftZapWork *w = Live(t)) w->arg.dir = *dir;
}
// Applies at once to the drawn width and to new head positions; points already laid down keep the
// size they were placed with.
void EftZap_SetSize(BtlTask *t, f32 size) {
    if (EftZapWork *w = Live(t)) w->arg.size = size;
}
// Restarts the remaining life in seconds. kZapEndless is left as EftZap_Init set it.
void EftZap_SetRate(BtlTask *t, f32 seconds) {
    if (EftZapWork *w = Live(t)) {
        w->arg.life = seconds;
        w->life = seconds * kEftStepsPerSec;
    }
}
void EftZap_SetTex(BtlTask *t, EftAeTexSet16 *set, int image, int palette) {
    EftZapWork *w = Live(t);
    if (!w) return;
    // A mixed pair needs its own slot for the combined TEX0: image 2 with palette 5 uses entry 7,
    // while image 2 with palette 2 uses entry 2. The sum must stay inside the set as well.
    const int idx = image == palette ? image : image + palette;
    if (!set || image < 0 || palette < 0 || image >= kSetSize || palette >= kSetSize || idx >= kSetSize) {
        LogOnce("texture entry outside the set refused");
        return;
    }
    w->arg.tex = Port_Addr(set);
    w->image = Port_Addr(&set->tex[image]);
    w->palette = Port_Addr(&set->tex[palette]);
    w->texIdx = static_cast<u8>(idx);
}
void EftZap_SetDelay(BtlTask *t, int frames) {
    if (EftZapWork *w = Live(t)) w->delay = f32::fromInt(frames);
}
void EftZap_SetFadeDelay(BtlTask *t, int frames) {
    if (EftZapWork *w = Live(t)) w->fadeDelay = f32::fromInt(frames);
}
// fadeTime tells EftZap_Stop that a fade is wanted and fadeFrame is the counter that runs, so both
// are set; calling this during a fade restarts it.
void EftZap_SetFadeTime(BtlTask *t, int frames) {
    if (EftZapWork *w = Live(t)) w->fadeTime = w->fadeFrame = f32::fromInt(frames);
}
int EftZap_SetFlag20000(BtlTask *t) {
    return EftFamily_Control(Live(t), [&](EftZapWork &w) { w.flags |= kZapFront; });
}
// The type is what the scene is asked about when it stops or hides effects. It is stored in a
// byte, so higher bits are lost.
int EftZap_SetType(BtlTask *t, int type) {
    return EftFamily_Control(Live(t), [&](EftZapWork &w) { w.arg.type = static_cast<u8>(type); });
}
// Returns the flag bit itself, not 1, so test it against zero. A killed effect still counts as
// alive until its task ends.
int EftZap_IsAlive(BtlTask *t) {
    EftZapWork *w = Live(t);
    return w ? w->flags & kZapAlive : 0;
}
