// One keyed quad's life: taking it from the pool, its start values (random draws in the order
// written), its per-frame step, its corners and the two ways of drawing it.
#include <cstring>

#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "eft_quad_local.h"
#include "eft_strip.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using eft_quad::Def;
using eft_quad::Q;

constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kByteMax = F32(0x437F0000);  // 255
// Texture coordinates kept a quarter texel inside a 32-texel image's edge.
constexpr f32 kUvLo = F32(0x3C800000);  // 0.015625
constexpr f32 kUvHi = F32(0x3F7C0000);  // 0.984375
// Texture corners of the four copies of a 2x2 tile, each mirrored towards its own corner.
constexpr int kTileUv[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};

// The second argument is a spread, not an upper bound: Rfr(10, 5) asks for a value in 10..15. The
// key pairs read below follow the same rule.
f32 Rfr(f32 x, f32 r) { return Rand_FloatRange(x, x + r); }
// Each call uses up one random draw. Callers test their flag first, so a definition without that
// flag leaves the later draws where they were.
bool Coin() { return (Port_Rand() & 1) == 0; }
f32 Clamp(f32 v, f32 lo, f32 hi) { return EftMath_Clamp(v, lo, hi); }

// Quads without a pulse, a colour swing or a fade multiply by one.
f32 Mul(f32 a, f32 b) { return EftMath_MulOne(a, b); }
bool Lt(f32 a, f32 b) { return EftMath_Lt(a, b); }

void SetUv(EftQuad *q, int corner, f32 u, f32 v) {
    q->uv[corner][0] = u;
    q->uv[corner][1] = v;
}

// A curve of three random points: its start, and its change per frame in the two segments.
void Curve(const f32 (&base)[3], const f32 (&extra)[3], f32 life, f32 split, f32 *start, f32 (&step)[2]) {
    // The three draws happen in this order, left to right; reordering them changes every later
    // random value.
    const f32 s0 = Rfr(base[0], extra[0]), s1 = Rfr(base[1], extra[1]), s2 = Rfr(base[2], extra[2]);
    *start = s0;
    // Life is in frames, so these are changes per frame. With life 60 and split 0.25, going 1, 2,
    // 0 gives 1/15 for 15 frames, then -2/45 for 45.
    step[0] = (s1 - s0) / (life * split);
    step[1] = (s2 - s1) / (life * (kOne - split));
}

// Works throughout from the age before this frame; the age moves on only at the end. Must not be
// called with a life of 0 or less, which EftQuad_InitQuad already turns away.
void Step(EftQuad *q, const EftQuadWork *w, const EftQuadDef *d) {
    const f32 f = !Lt(q->age, q->life) ? kOne : q->age / q->life;
    f32 pulse = kOne;
    if (q->flags & kQuadSizePulse) {
        // The pulse is read before its phase moves, so a new quad starts exactly at sizeOscBase.
        // With ends 0.5 and 1.5, half the period gives 1.0.
        pulse = q->sizeOscBase + Clamp(q->sizeOscTime / q->sizeOscPeriod, kZero, kOne) * q->sizeOscAmp;
        EftFamily_MovePhase(q->sizeOscTime, q->sizeOscPeriod, q->flags, kQuadSizeFalling);
    }
    // The one split serves both the speed and the size curve.
    const int seg = !Lt(f, d->speedSplit) ? 1 : 0;
    q->speedMul = q->speedMul + q->speedStep[seg];
    // The running value itself is held at 0, so a curve that dips below and rises again climbs
    // from 0, not from where the line would have been.
    if (Lt(q->speedMul, kZero)) q->speedMul = kZero;
    q->sizeMul = q->sizeMul + q->sizeStep[seg];
    if (Lt(q->sizeMul, kZero)) q->sizeMul = kZero;
    q->halfSize = Mul(q->size * q->sizeMul, pulse);
    for (int i = 0; i < 3; i++) q->rot[i] = EftMath_WrapAngle(q->rot[i] + q->rotVel[i]);
    // The velocity changes first and the move uses the new one. It is not brought back to unit
    // length, so the acceleration alters the pace as well as the direction.
    Vec3_Add(&q->vel, &q->vel, &q->accel);
    Vec3_ScaleAdd(&q->pos, &q->vel, &q->pos, q->speed * q->speedMul);

    f32 m[3] = {kOne, kOne, kOne};
    const bool osc = d->flags & kQuadDefColorOsc;
    if (osc) {
        const f32 x = !Lt(kZero, q->colorOscPeriod) ? kOne : Clamp(q->colorOscTime / q->colorOscPeriod, kZero, kOne);
        const s32 bits[3] = {kQuadOscR, kQuadOscG, kQuadOscB};
        for (int i = 0; i < 3; i++) {
            // Channels without their swing bit keep the start multiplier. One swinging from 0.2 to
            // 0.8 stands at 0.5 halfway through its period.
            m[i] = q->colorMul[i];
            if (q->flags & bits[i]) m[i] = m[i] + x * q->colorOscAmp[i];
            m[i] = Clamp(m[i], kZero, kOne);
        }
        EftFamily_MovePhase(q->colorOscTime, q->colorOscPeriod, q->flags, kQuadColorFalling);
    }
    // A quad with neither ramp nor colour swing skips both branches and keeps the birth colour
    // written at its start.
    if (!(q->flags & kQuadNoRamp)) {
        f32 r = f;
        // Inside the window the ramp counts its own frames. With life 60 and a window of
        // 0.25..0.75, rampLen is 30: r is 0 up to age 15, 0.5 at age 30 and 1 from age 45.
        if (q->flags & kQuadRampWindow) {
            if (Lt(f, q->rampStart)) {
                r = kZero;
            } else if (Lt(f, q->rampEnd)) {
                r = q->rampTime / q->rampLen;
                q->rampTime = q->rampTime + kOne;
            } else {
                r = kOne;
            }
        }
        for (int i = 0; i < 3; i++) q->color[i] = Mul(m[i], q->colorBase[i] + r * q->colorRamp[i]);
    } else if (osc) {
        for (int i = 0; i < 3; i++) q->color[i] = Mul(m[i], q->colorBase[i]);
    }
    f32 fade = kOne;
    // At age 0 a fade-in gives alpha 0, so EftQuad_StepAll leaves the quad hidden on its first
    // step. With life 60 and fadeInEnd 0.25, age 3 gives 3/15 = 0.2.
    if (Lt(f, d->fadeInEnd)) {
        fade = kOne;
        if (Lt(kZero, q->fadeIn)) {
            fade = q->age / q->fadeIn;
            if (Lt(kOne, fade)) fade = kOne;
        }
    }
    // Replaces the fade-in value rather than multiplying it, so the fade-out wins where the two
    // overlap. With life 60 and fadeOutStart 0.75, age 57 gives 1 - 12/15 = 0.2.
    if (!Lt(f, d->fadeOutStart) && Lt(kZero, q->fadeOut)) {
        fade = kOne - (q->age - (q->life - q->fadeOut)) / q->fadeOut;
        if (Lt(fade, kZero)) fade = kZero;
    }
    q->color.w = Mul(fade, q->alphaBase);
    for (int i = 0; i < 4; i++) q->color[i] = Clamp(q->color[i], kZero, kByteMax);

    if (w->flags & kQuadSheet) {
        int i = q->frame.toInt();
        // The frame count is read from the emitter at each step, so a frame outside it falls back
        // to the first rectangle instead of indexing past the list.
        if (i >= w->frames || i < 0) i = 0;
        const f32 *uv = w->uv[i];
        if ((d->flags & kQuadDefMirror) && Lt(q->rotVel[2], kZero)) {
            SetUv(q, 0, uv[2], uv[1]);
            SetUv(q, 1, uv[0], uv[1]);
            SetUv(q, 2, uv[2], uv[3]);
            SetUv(q, 3, uv[0], uv[3]);
        } else {
            SetUv(q, 0, uv[0], uv[1]);
            SetUv(q, 1, uv[2], uv[1]);
            SetUv(q, 2, uv[0], uv[3]);
            SetUv(q, 3, uv[2], uv[3]);
        }
        // Mended: a frame step of 0 leaves the sheet on its frame instead of dividing by 0.
        if (d->frameStep && q->age.toInt() % d->frameStep == 0) {
            // Age 0 also counts as a multiple, so the starting frame lasts a single step. With
            // frameStep 4 the next frame covers ages 1 to 4, the one after it 5 to 8.
            q->frame = q->frame + kOne;
            if (q->frame >= f32::fromInt(w->frames)) q->frame = kZero;
        }
    }
    q->age = q->age + kOne;
    // A life of 2.5 gets three steps, at ages 0, 1 and 2. EftQuad_StepAll releases the quad in the
    // same pass, so the result of its last step is not drawn.
    if (!Lt(q->age, q->life)) q->flags |= kQuadDead;
}

// The unclipped way projects with whatever matrix is currently loaded, so the camera must be in
// place before the call.
void DrawOne(const EftQuad *q, const Vec4 c[4], const Vec4 uv[4], int layer, int front, u64 tex0, bool clipped,
             bool *full) {
    if (clipped) {
        RefClipVtx v[4];
        for (int i = 0; i < 4; i++) ClipVtx_Set(&v[i], &c[i], &uv[i], &q->color);
        EftGfx_DrawQuadScaledZ(v, layer, front, tex0, kTwo);
        return;
    }
    IVec4 s[4];
    Vec4 stq[4];
    if (!Vu0Cur_ProjectPointsStq(s, stq, c, uv, 4)) return;
    // Only a failed put raises full, which ends the caller's loop; a quad that fails projection is
    // just skipped.
    if (!EftStrip_Put(s, stq, &q->color, layer, front, tex0, EftStrip_Bucket(s))) *full = true;
}
}  // namespace

// ---- shared with the emitter file ----

void eft_quad::Release(EftQuadWork *w, EftQuad *q) {
    // A zero link marks an end of the list, so the emitter's head or tail takes over the neighbour
    // instead.
    if (q->prev) Q(q->prev)->next = q->next;
    else w->head = q->next;
    if (q->next) Q(q->next)->prev = q->prev;
    else w->tail = q->prev;
    q->next = q->prev = 0;
    // Flags of 0 mean the slot is free, so the count drops only for a quad that was in use. This
    // test has to come before the flags are cleared.
    if (q->flags) Mgr()->used--;
    q->flags = 0;
}

void eft_quad::Aim(EftQuadWork *w, f32 *pitch, f32 *yaw) {
    // The arcsine below is defined only for -1..1, and rounding can push a unit vector's y
    // slightly past that.
    w->dir.y = Clamp(w->dir.y, -kOne, kOne);
    *pitch = EftMath_WrapAngle(Mathf_Asin(-w->dir.y));
    *yaw = EftMath_WrapAngle(Port_atan2f(w->dir.x, w->dir.z));
}

// The steps apply to the corners in the order written: the quad turns about its own centre, moves
// to its scaled position, and then pitch and yaw swing that offset around the emitter. Moving the
// translation would change what the rotations pivot on.
void eft_quad::BuildCorners(EftQuad *q, const EftQuadWork *w, f32 pitch, f32 yaw) {
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    Mtx_ScaleDiagUniform(&m, &m, w->size);
    Mtx_RotateZ(&m, &m, q->rot[2]);
    Mtx_RotateX(&m, &m, q->rot[0]);
    Mtx_RotateY(&m, &m, q->rot[1]);
    Vec4 t;
    Vec3_Scale(&t, &q->pos, w->size);
    Mtx_Translate(&m, &m, &t);
    Mtx_RotateX(&m, &m, pitch);
    Mtx_RotateY(&m, &m, yaw);
    // With its own origin a quad stays with the place where it was born; otherwise it follows the
    // emitter's current position.
    Mtx_Translate(&m, &m, (w->flags & kQuadOwnOrigin) ? &q->origin : &w->pos);
    f32 h = q->halfSize;
    // Tiled quads are drawn as four copies, so each copy has half the extent.
    if (Def(w)->flags & kQuadDefTile) h = h * kHalf;
    // Corners i and 3 - i are diagonal opposites; the tiling in DrawQuads relies on this order.
    const f32 xs[4] = {-h, h, -h, h}, ys[4] = {-h, -h, h, h};
    Vec4 c[4]{};
    for (int i = 0; i < 4; i++) {
        c[i].x = xs[i];
        c[i].y = ys[i];
        c[i].w = kOne;
    }
    Mtx_MulVec4N(q->corner, &m, c, 4);
}

void eft_quad::DrawQuads(const EftQuadWork *w) {
    const EftQuadDef *d = Def(w);
    const auto *set = Port_Ptr<EftQuadTexSet>(w->tex);
    const int front = (w->flags & kQuadViewOnly) ? 1 : 0;
    const bool clipped = d->flags & kQuadDefClipped;
    const int copies = (d->flags & kQuadDefTile) ? 4 : 1;
    bool full = false;
    for (GAddr a = w->head; a && !full; a = Q(a)->next) {
        const EftQuad *q = Q(a);
        if (!(q->flags & kQuadVisible)) continue;
        // Mended: image and palette entries adding up past the set leave the quad undrawn.
        if (q->tex >= kEftQuadTexEntries) continue;
        const u64 tex0 = set->tex[q->tex].tex0;
        Vec4 uv[4];
        for (int i = 0; i < 4; i++) {
            uv[i] = Vec4{};
            uv[i].x = q->uv[i][0];
            uv[i].y = q->uv[i][1];
            uv[i].z = kOne;
        }
        if (copies == 1) {
            DrawOne(q, q->corner, uv, d->layer, front, tex0, clipped, &full);
            continue;
        }
        for (int i = 0; i < copies && !full; i++) {
            Vec4 ofs, c[4], tuv[4];
            // Half the diagonal moves copy i out towards corner i. For a half size of 10 the
            // stored corners lie at 5 either way, so copy 0 spans -10..0 on both axes and the four
            // copies meet at the centre.
            Vec3_Sub(&ofs, &q->corner[i], &q->corner[3 - i]);
            Vec3_Scale(&ofs, &ofs, kHalf);
            for (int j = 0; j < 4; j++) {
                Vec3_Add(&c[j], &q->corner[j], &ofs);
                tuv[j] = uv[kTileUv[i][j]];
            }
            DrawOne(q, c, tuv, d->layer, front, tex0, clipped, &full);
        }
    }
}

// ---- quads ----

int EftQuad_InitQuad(EftQuad *q, EftQuadWork *w) {
    const EftQuadDef *d = Def(w);
    const EftQuadKey &c = w->cur;
    // Wipes the list links too, so the quad must not be on any emitter's list.
    memset(q, 0, sizeof(*q));
    q->pos.x = Rfr(c.o, c.p);
    q->pos.y = Rfr(c.q, c.r);
    q->pos.z = Rfr(c.s, c.t);
    q->pos.w = kOne;
    q->origin = w->pos;
    // The angle away from the z axis, in units of pi: 0 points along z and 0.5 at right angles to
    // it. The random turn about z then spreads the directions into a cone.
    const f32 arc = Rfr(c.m, c.n) * kMathfPi;
    q->vel.x = Mathf_Sin(arc);
    q->vel.z = Mathf_Cos(arc);
    q->vel.w = kOne;
    Mtx44 turn;
    Mtx_StoreIdentity(&turn);
    Mtx_RotateZ(&turn, &turn, EftMath_WrapAngle(Rfr(kZero, kOne) * kMathfTwoPi));
    Mtx_MulVec4(&q->vel, &turn, &q->vel);
    Vec4 toZ{};
    toZ.z = kOne;
    // Aims the acceleration from the velocity's tip towards (0, 0, 1): a positive c.w bends the
    // path towards the emitter's aim, a negative one away from it.
    Vec3_Sub(&toZ, &toZ, &q->vel);
    Vec3_Normalize(&q->accel, &toZ);
    Vec3_Scale(&q->accel, &q->accel, c.w);
    // Spin is given in half turns per frame, while the start angles below are in full turns.
    for (int i = 0; i < 3; i++) q->rotVel[i] = Rfr(c.i[i], c.j[i]) * kMathfPi;
    for (int i = 0; i < 3; i++) q->rot[i] = Rfr(c.e[i], c.f[i]) * kMathfTwoPi + w->angle[i];
    const s32 coinRot[3] = {kQuadDefCoinRotX, kQuadDefCoinRotY, kQuadDefCoinRotZ};
    for (int i = 0; i < 3; i++)
        if ((d->flags & coinRot[i]) && Coin()) q->rot[i] = -q->rot[i];
    if ((d->flags & kQuadDefCoinSpinZ) && Coin()) q->rotVel[2] = -q->rotVel[2];
    // Comes before the mirror test below, which goes by the final sign of the spin.
    if (d->flags & kQuadDefNegSpinZ) q->rotVel[2] = -q->rotVel[2];
    q->life = Rfr(c.u, c.v) * kEftStepsPerSec;
    q->age = kZero;
    if (q->life <= kZero) return 0;
    // The sum is cut to a byte: 200 and 100 give 44.
    q->tex = w->texA == w->texB ? w->texA : static_cast<u8>(w->texA + w->texB);
    if ((d->flags & kQuadDefMirror) && q->rotVel[2] < kZero) {
        SetUv(q, 0, kUvHi, kUvLo);
        SetUv(q, 1, kUvLo, kUvLo);
        SetUv(q, 2, kUvHi, kUvHi);
        SetUv(q, 3, kUvLo, kUvHi);
    } else {
        SetUv(q, 0, kUvLo, kUvLo);
        SetUv(q, 1, kUvLo, kUvHi);
        SetUv(q, 2, kUvHi, kUvLo);
        SetUv(q, 3, kUvHi, kUvHi);
    }
    // Drawn even when the emitter uses no sheet, which keeps the random order the same for both.
    q->frame = Rand_FloatRange(kZero, f32::fromInt(w->frames - 1));
    if (d->flags & kQuadDefSizePulse) {
        q->sizeOscPeriod = c.l * kEftStepsPerSec;
        q->sizeOscTime = kZero;
        if (c.l > kZero) {
            q->sizeOscAmp = c.k[1] - c.k[0];
            q->sizeOscBase = c.k[0];
            q->flags |= kQuadSizePulse;
        }
    }
    if (d->flags & kQuadDefColorOsc) {
        q->colorOscPeriod = c.e2 * kEftStepsPerSec;
        q->colorOscTime = kZero;
        if (q->colorOscPeriod > kZero) {
            const f32(*p[3])[2] = {&c.p0, &c.p1, &c.p2};
            const s32 bits[3] = {kQuadOscR, kQuadOscG, kQuadOscB};
            for (int i = 0; i < 3; i++) {
                q->colorOscAmp[i] = (*p[i])[1] - (*p[i])[0];
                q->colorMul[i] = (*p[i])[0];
                if (q->colorOscAmp[i] != kZero) q->flags |= bits[i];
            }
        }
    } else {
        q->colorMul[0] = q->colorMul[1] = q->colorMul[2] = kOne;
    }
    Curve(c.a, c.b, q->life, d->speedSplit, &q->sizeMul, q->sizeStep);
    q->size = q->halfSize = Rfr(d->unk224[0], d->unk224[1]);
    Curve(c.c, c.d, q->life, d->speedSplit, &q->speedMul, q->speedStep);
    q->speed = Rfr(d->unk224[2], d->unk224[3]);
    // The coin is tossed only for kQuadRampHalf, where about half the quads go without a ramp.
    if (d->ramp == kQuadRampNone || (d->ramp == kQuadRampHalf && Coin())) q->flags |= kQuadNoRamp;
    q->rampStart = c.c0;
    q->rampEnd = c.c1;
    q->rampTime = kZero;
    q->rampLen = (c.c1 - c.c0) * q->life;
    // A window that is empty, reversed or as long as the life sets no flag, and the ramp then
    // simply follows the quad's age over its life.
    if (q->rampLen > kZero && q->rampLen != q->life) q->flags |= kQuadRampWindow;
    f32 birth[3], end[3];
    // Both ends are clamped before the difference is taken: a birth of 300 and an end of 55 ramp
    // from 255 by -200.
    for (int i = 0; i < 3; i++) birth[i] = Clamp(Rfr(c.v0[i], c.v1[i]), kZero, kByteMax);
    for (int i = 0; i < 3; i++) end[i] = Clamp(Rfr(c.v2[i], c.v3[i]), kZero, kByteMax);
    for (int i = 0; i < 3; i++) {
        q->color[i] = q->colorBase[i] = birth[i];
        q->colorRamp[i] = end[i] - birth[i];
    }
    q->alphaBase = Clamp(Rfr(c.v0[3], c.v1[3]), kZero, kByteMax);
    q->fadeIn = q->life * d->fadeInEnd;
    q->fadeOut = q->life * (kOne - d->fadeOutStart);
    return 1;
}

// Returns 1 when a quad joined the list, 0 otherwise. The lifeless count belongs to the caller and
// adds up over calls; once it reaches the pool size the search gives up.
int EftQuad_Emit(EftQuadWork *w, int *lifeless) {
    EftQuadMgr *m = eft_quad::Mgr();
    if (m->used >= kEftQuadPool) return 0;
    // Safer form: keys whose whole life range lies at or below 0 give no quad a life. Searched,
    // every free quad would take its start draws and stay free: the pool's 200 starts for each of
    // up to 255 emissions a frame. Such an emitter searches nothing and draws nothing.
    if (w->cur.u <= kZero && w->cur.u + w->cur.v <= kZero) return 0;
    int start = m->cursor;
    if (start >= kEftQuadPool || start < 0) start = 0;
    // Looks at each slot at most once, starting after the last one taken and wrapping to 0 at the
    // end.
    for (int n = 0, idx = start; n < kEftQuadPool; n++, idx = idx + 1 >= kEftQuadPool ? 0 : idx + 1) {
        EftQuad *q = &m->pool[idx];
        if (q->flags) continue;
        if (!EftQuad_InitQuad(q, w)) {
            q->flags = 0;
            if (lifeless && ++*lifeless >= kEftQuadPool) return 0;
            continue;
        }
        // Added to the flags the start already set; this bit alone makes the slot count as taken
        // when no others are set.
        q->flags |= kQuadInUse;
        m->used++;
        const GAddr a = Port_Addr(q);
        q->prev = w->tail;
        q->next = 0;
        if (w->tail) Q(w->tail)->next = a;
        else w->head = a;
        w->tail = a;
        m->cursor = idx + 1 >= kEftQuadPool ? 0 : idx + 1;
        return 1;
    }
    return 0;
}

void EftQuad_StepAll(EftQuadWork *w) {
    const EftQuadDef *d = Def(w);
    f32 pitch, yaw;
    // Worked out once per pass, so quads already in flight swing with the emitter when its
    // direction changes.
    eft_quad::Aim(w, &pitch, &yaw);
    for (GAddr a = w->head; a;) {
        EftQuad *q = Q(a);
        // Read before the step because Release clears the links.
        a = q->next;
        if (!(q->flags & kQuadDead)) Step(q, w, d);
        // A quad with no alpha or size keeps its place in the list and goes on ageing, so it can
        // show again later; only its corners are left unbuilt.
        if (!Lt(kZero, q->color.w) || !Lt(kZero, q->halfSize)) {
            q->flags &= ~kQuadVisible;
        } else {
            eft_quad::BuildCorners(q, w, pitch, yaw);
            q->flags |= kQuadVisible;
        }
        if ((q->flags & kQuadDead) || (w->flags & kQuadKill)) eft_quad::Release(w, q);
    }
}
