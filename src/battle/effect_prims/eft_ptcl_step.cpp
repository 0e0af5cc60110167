// One particle's life: taking it from the pool, its start values, its per-frame step and the four
// ways of drawing it. The draws of a spawn keep their count and order (26 for a plain particle).
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_family.h"
#include "eft_ptcl_local.h"
#include "gfx/dma.h"
#include "port/core/platform_random.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using eft_ptcl::Def;
using eft_ptcl::P;
using eft_ptcl::R;

constexpr f32 kHalf = F32(0x3F000000);
// Flat particles are sized in screen units, sixteen to a pixel.
constexpr f32 kScreenUnitsPerPixel = F32(0x41800000);
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kByteMax = F32(0x437F0000);  // 255
// Reverse definitions are refused past 120 s of life; keys blended at a zero key time can still
// ask for more, so the run stops there.
constexpr int kReverseRunMax = 120 * 30;

EftPtcl *Pool() { return Port_Ptr<EftPtcl>(eft_ptcl::Mgr()->pool); }

f32 Wrap(f32 a) { return EftMath_WrapAngle(a); }

// A float of exponent field 1..254 (not zero, denormal or the console's top range): adding a zero
// of either sign gives it back exactly.
bool Normal(f32 v) {
    const u32 e = v.bits >> 23 & 0xFF;
    return e != 0 && e != 0xFF;
}

// The float compare's rule written inline (sign and magnitude read as one signed integer, so
// +0 == -0; the console has no NaNs): a step makes some twenty compares and each was a call.
int Key(f32 v) { return (v.bits & 0x80000000u) ? -static_cast<int>(v.bits & 0x7FFFFFFFu) : static_cast<int>(v.bits); }
bool Lt(f32 a, f32 b) { return Key(a) < Key(b); }
bool Le(f32 a, f32 b) { return Key(a) <= Key(b); }

// a x b. One times a normal float is that float exactly, under any rounding rule: emitters of size
// 1 and whole textures (coordinates 0 and 1) are common.
f32 Mul(f32 a, f32 b) {
    if (b.bits == kOne.bits && Normal(a)) return a;
    if (a.bits == kOne.bits && Normal(b)) return b;
    return a * b;
}

// v x 2^k (factor) where v and the product are normal: the product is exact, only the exponent
// moves. Else the float multiply.
f32 TimesPow2(f32 v, f32 factor, int k) {
    const int e = static_cast<int>(v.bits >> 23 & 0xFF);
    if (e != 0 && e != 0xFF && e + k >= 1 && e + k <= 254) return F32(v.bits + (static_cast<u32>(k) << 23));
    return v * factor;
}

// A flat segment (b the same float as a) of a curve: a + t(b - a) is a itself (b - a is +0, t x +0
// a zero, and a normal a plus a zero is a), so its fraction is not needed.
bool Flat(const f32 (&k)[3], int i) { return k[i + 1].bits == k[i].bits && Normal(k[i]); }

// a + t(b - a) between points i and i + 1 of a curve. Flat curves are common and each soft-float
// step is a call.
f32 Curve(const f32 (&k)[3], int i, f32 t) {
    if (Flat(k, i)) return k[i];
    return k[i] + t * (k[i + 1] - k[i]);
}

// The curve segment and its fraction at age t of a particle.
int Segment(const EftPtcl *p, f32 age, bool second, f32 *t) {
    if (!second) {
        *t = age / p->split;
        return 0;
    }
    *t = (age - p->split) / (p->life - p->split);
    return 1;
}

void Origin(EftPtcl *p, const EftPtclWork *w, const EftPtclDef *d, f32 dist) {
    const Mtx44 &id = eft_ptcl::Mgr()->identity;
    Mtx44 m;
    Vec4 v{};
    v.w = kOne;
    switch (d->originKind) {
    case 0:
        v.z = dist;
        Mtx_RotateX(&m, &id, w->ang.x);
        Mtx_RotateY(&m, &m, w->ang.y);
        Mtx_MulVec4(&p->origin, &m, &v);
        break;
    case 1:
        v.z = dist;
        Mtx_RotateY(&m, &id, w->ang.y);
        Mtx_MulVec4(&p->origin, &m, &v);
        break;
    case 2:
        v.y = dist;
        Mtx_RotateY(&m, &id, w->ang.y);
        Mtx_RotateZ(&m, &m, w->ang.z);
        Mtx_MulVec4(&p->origin, &m, &v);
        Mtx_MulVec4(&p->origin, &w->mtx, &p->origin);
        Vec3_ScaleAdd(&p->origin, &w->arg.dir, &p->origin, w->cur.along * R());
        break;
    default: break;
    }
}

void Accel(EftPtcl *p, const EftPtclWork *w, const EftPtclDef *d) {
    const Vec4 &D = w->arg.dir;
    Vec4 v{}, o;
    switch (d->accelKind) {
    case 0: Vec3_Sub(&v, &D, &p->axis); break;
    case 1:
        Vec3_Normalize(&o, &p->origin);
        Vec3_Sub(&v, &D, &o);
        break;
    case 2:
        Vec3_Normalize(&o, &p->origin);
        Vec3_Add(&o, &o, &p->axis);
        Vec3_Normalize(&o, &o);
        Vec3_Sub(&v, &D, &o);
        break;
    default: break;
    }
    if (d->accelKind <= 2) {
        Vec3_Normalize(&v, &v);
        Vec3_Scale(&p->accel, &v, w->cur.drift);
    }
    p->accel.y = p->accel.y + w->cur.gravity;
}

void Axis(EftPtcl *p, const EftPtclWork *w, const EftPtclDef *d) {
    const EftPtclCur &c = w->cur;
    if (d->flags & kPtclDefVertical) {
        Vec4 g{};
        g.y = c.gravity;
        Vec3_Normalize(&p->axis, &g);
        return;
    }
    const f32 a = Wrap(c.coneB + (c.coneA - c.coneB) * R());
    Mtx44 m;
    Mtx_RotateX(&m, &eft_ptcl::Mgr()->identity, a);
    Mtx_RotateZ(&m, &m, w->roll);
    Vec4 v{};
    v.z = kOne;
    Mtx_MulVec3(&p->axis, &m, &v);
    p->axis.x = p->axis.x * (kOne + c.flatten);
    Vec3_Normalize(&p->axis, &p->axis);
    Mtx_MulVec3(&p->axis, &w->mtx, &p->axis);
}

// The start values of one particle (draws in order: life, spin direction, rot, spin, pulses, nine
// curve points, cone, start distance, three for the radius, along, eight colour channels, roll).
void Start(EftPtcl *p, EftPtclWork *w) {
    const EftPtclDef *d = Def(w);
    const EftPtclCur &c = w->cur;
    const f32 size = w->arg.size;
    p->flags = kPtclInUse;
    p->life = c.life + c.lifeRange * R();
    p->age = kZero;
    p->split = c.split * p->life;
    p->fadeOutAt = p->life - c.fadeOut;
    if (p->fadeOutAt < kZero) p->fadeOutAt = kZero;
    if ((d->flags & kPtclDefRandomSpin) && (Port_Rand() & 1) == 0) p->flags |= kPtclSpinReversed;
    p->rot = Wrap(c.rot + c.rotRange * R());
    p->spin = Wrap(c.spin + c.spinRange * R());
    if (p->flags & kPtclSpinReversed) p->spin = -p->spin;
    if (d->flags & kPtclDefSizePulse) {
        p->widthPulseT = kZero;
        p->widthPulseTime = c.widthPulseTime;
        p->widthPulseRange = c.widthPulseRange;
        if (d->flags & kPtclDefPulsePhase) p->widthPulseT = c.widthPulseTime * R();
        p->heightPulseT = kZero;
        p->heightPulseTime = c.heightPulseTime;
        p->heightPulseRange = c.heightPulseRange;
        if (d->flags & kPtclDefPulsePhase) p->heightPulseT = c.heightPulseTime * R();
    }
    for (int j = 0; j < 3; j++) {
        p->speedKey[j] = c.speed[j] + c.speedRange[j] * R();
        p->widthKey[j] = c.width[j] + c.widthRange[j] * R();
        p->heightKey[j] = c.height[j] + c.heightRange[j] * R();
    }
    p->speed = p->speedKey[0];
    p->width = p->widthKey[0];
    p->height = p->heightKey[0];
    Axis(p, w, d);
    Vec3_Scale(&p->travel, &p->axis, (c.startDist + c.startDistRange * R()) * size);
    p->travel.w = kOne;
    Vec4_SetZeroW1(&p->origin);
    const f32 r1 = R(), r2 = R();
    const f32 dist = ((c.radius + c.radiusRange * r1) * r2 + c.ring + c.ringRange * R()) * size;
    Origin(p, w, d, dist);
    Accel(p, w, d);
    p->u0 = p->v0 = kZero;
    p->u1 = p->v1 = kOne;
    for (int i = 0; i < 4; i++) p->colorStart[i] = c.color[i] + c.colorRange[i] * R();
    Vec4 end;
    for (int i = 0; i < 4; i++) end[i] = c.colorEnd[i] + c.colorEndRange[i] * R();
    Vec4_Sub(&p->colorDelta, &end, &p->colorStart);
    p->color = p->colorStart;
    p->colorPulseT = kZero;
    p->fadeIn = c.fadeIn;
    if (p->fadeIn <= kZero) p->flags |= kPtclFadedIn;
    p->fadeOut = c.fadeOut;
    if (p->fadeOut > kZero) p->fadeOutT = p->fadeOut;
    else p->flags |= kPtclFadedOut;
    if (d->reverse == 1) {
        // Run the path forward once and start from its end, travelling back.
        f32 s = kZero;
        int runs = 0;
        for (f32 t = kZero; t < p->life && runs < kReverseRunMax; runs++) {
            Vec3_ScaleAdd(&p->travel, &p->axis, &p->travel, s);
            const bool second = t >= p->split;
            const int i = second ? 1 : 0;
            f32 f = kZero;
            if (!Flat(p->speedKey, i)) Segment(p, t, second, &f);
            s = size * Curve(p->speedKey, i, f);
            const f32 next = t + kOne;
            if (!(next > t)) break;  // a life the float cannot count through
            t = next;
        }
        Vec3_Scale(&p->axis, &p->axis, -kOne);
    }
    w->roll = Wrap(w->roll + c.roll + c.rollRange * R());
    for (int i = 0; i < 3; i++) w->ang[i] = Wrap(w->ang[i] + w->spin[i]);
    w->count++;
}

void Clamp255(Vec4 &c) {
    for (int i = 0; i < 4; i++) c[i] = Lt(c[i], kZero) ? kZero : Lt(kByteMax, c[i]) ? kByteMax : c[i];
}

void Step(EftPtcl *p, EftPtclWork *w, const EftPtclDef *d) {
    const EftPtclCur &c = w->cur;
    const f32 size = w->arg.size;
    if (!(p->flags & kPtclSecond) && Le(p->split, p->age)) {
        p->flags |= kPtclSecond;
        p->spin = Wrap(c.spin2 + c.spin2Range * R());
        if (p->flags & kPtclSpinReversed) p->spin = -p->spin;
    }
    p->rot = Wrap(p->rot + p->spin);
    // The segment's fraction (a divide) only when a curve is not flat there.
    const bool second = p->flags & kPtclSecond;
    const int i = second ? 1 : 0;
    f32 t = kZero;
    if (!Flat(p->speedKey, i) || !Flat(p->widthKey, i) || !Flat(p->heightKey, i)) Segment(p, p->age, second, &t);
    p->speed = Mul(Curve(p->speedKey, i, t), size);
    p->width = Mul(Curve(p->widthKey, i, t), size);
    p->height = Mul(Curve(p->heightKey, i, t), size);
    if (d->flags & kPtclDefSizePulse) {
        if (Lt(kZero, c.widthPulseTime))
            p->width = p->width * (c.widthPulseLo + (p->widthPulseT / c.widthPulseTime) * c.widthPulseRange);
        EftFamily_MovePhase(p->widthPulseT, c.widthPulseTime, p->flags, kPtclWidthFall);
        if (Lt(kZero, c.heightPulseTime))
            p->height = p->height * (c.heightPulseLo + (p->heightPulseT / c.heightPulseTime) * c.heightPulseRange);
        EftFamily_MovePhase(p->heightPulseT, c.heightPulseTime, p->flags, kPtclHeightFall);
    }
    Vec3_ScaleAdd(&p->travel, &p->axis, &p->travel, p->speed);
    if (!(p->flags & kPtclDetached)) {
        Vec3_Add(&p->rel, &p->travel, &p->origin);
        Vec3_Add(&p->pos, &p->rel, &w->arg.pos);
    } else {
        Vec3_Add(&p->pos, &p->travel, &p->origin);
        Vec3_Add(&p->pos, &p->pos, &p->rel);
    }
    Vec3_Add(&p->axis, &p->axis, &p->accel);
    Vec3_Normalize(&p->axis, &p->axis);
    if ((w->flags & kPtclDetach) && !(p->flags & kPtclDetached)) {
        p->rel = w->arg.pos;
        p->flags |= kPtclDetached;
    }
    if (w->flags & kPtclAnimated) {
        const int frame = ((p->animT / w->animFrames) * f32::fromInt(w->frames)).toInt();
        const int cols = d->cols;
        p->u0 = w->du * f32::fromInt(frame % cols);
        p->u1 = p->u0 + w->du;
        p->v0 = w->dv * f32::fromInt(frame / cols);
        p->v1 = p->v0 + w->dv;
        p->animT = p->animT + kOne;
        if (p->animT >= w->animFrames) p->animT = p->animT - w->animFrames;
    }
    if (w->flags & kPtclBlend) {
        // A channel whose death colour is its birth colour (delta +0) keeps it, as the sum would;
        // the life fraction (a divide) only when a channel blends.
        f32 f = kZero;
        bool fraction = false;
        for (int k = 0; k < 4; k++) {
            if (p->colorDelta[k].bits == 0 && Normal(p->colorStart[k])) {
                p->color[k] = p->colorStart[k];
                continue;
            }
            if (!fraction) {
                f = p->age / p->life;
                if (Lt(kOne, f)) f = kOne;
                fraction = true;
            }
            p->color[k] = p->colorStart[k] + p->colorDelta[k] * f;
        }
    } else p->color = p->colorStart;
    Clamp255(p->color);
    if (!(p->flags & kPtclFadedIn)) {
        const f32 n = p->fadeInT;
        p->fadeInT = n + kOne;
        if (Lt(p->fadeInT, p->fadeIn)) p->color.w = p->color.w * (n / p->fadeIn);
        else p->flags |= kPtclFadedIn;
    }
    if (Le(p->fadeOutAt, p->age)) {
        if (p->flags & kPtclFadedOut) {
            p->color.w = kZero;
        } else {
            const f32 n = p->fadeOutT;
            p->fadeOutT = n - kOne;
            if (Le(p->fadeOutT, kZero)) {
                p->color.w = kZero;
                p->flags |= kPtclFadedOut;
            } else {
                p->color.w = p->color.w * (n / p->fadeOut);
            }
        }
    }
    if ((d->flags & kPtclDefColorPulse) && Lt(kZero, c.pulseTime)) {
        const f32 x = p->colorPulseT / c.pulseTime;
        for (int k = 0; k < 3; k++) p->color[k] = p->color[k] * (c.pulseLo[k] + x * c.pulseRange[k]);
        EftFamily_MovePhase(p->colorPulseT, c.pulseTime, p->flags, kPtclColorFall);
    }
    if (Le(p->color.w, kZero) || Le(p->width, kZero) || Le(p->height, kZero)) {
        p->flags &= ~kPtclVisible;
    } else {
        p->flags |= kPtclVisible;
        if (d->shape == kPtclShapeSquare || d->shape == kPtclShapeSprite) {
            p->width = TimesPow2(p->width, kHalf, -1);
            p->height = TimesPow2(p->height, kHalf, -1);
            if (!(d->flags & kPtclDefDepth)) {
                p->width = TimesPow2(p->width, kScreenUnitsPerPixel, 4);
                p->height = TimesPow2(p->height, kScreenUnitsPerPixel, 4);
            }
        } else if (d->shape == kPtclShapeAxis) {
            p->width = TimesPow2(p->width, kHalf, -1);
            if (d->centred == 1) p->height = TimesPow2(p->height, kHalf, -1);
        }
    }
    p->age = p->age + kOne;
}

// ---- drawing ----

void DrawQuads(const EftPtclWork *w, bool squares) {
    const EftPtclDef *d = Def(w);
    const int front = (w->flags & kPtclFront) ? 1 : 0;
    for (GAddr a = w->head; a; a = P(a)->next) {
        const EftPtcl *p = P(a);
        if (!(p->flags & kPtclVisible)) continue;
        const f32 pw = squares ? p->height : p->width;
        if (d->flags & kPtclDefDepth)
            EftPrim_DrawQuadDepth(&p->pos, &p->color, d->layer, front, w->tex0, pw, p->height, p->u0, p->v0, p->u1,
                                  p->v1, p->rot);
        else
            EftGfx_DrawSprite(&p->pos, &p->color, pw, p->height, p->u0, p->v0, p->u1, p->v1, p->rot, d->layer, front,
                              w->tex0);
    }
}

// The four corners of an axis quad and their texture coordinates.
void AxisCorners(const EftPtclWork *w, const EftPtcl *p, const Vec4 &eye, Vec4 c[4], Vec4 uv[4]) {
    const EftPtclDef *d = Def(w);
    Vec4 toP, side, up;
    Vec3_Sub(&toP, &p->pos, &eye);
    Vec3_Cross(&side, &p->axis, &toP);
    Vec3_Normalize(&side, &side);
    Vec3_Scale(&side, &side, p->width);
    Vec3_Scale(&up, &p->axis, p->height);
    for (int i = 0; i < 4; i++) c[i] = p->pos;
    if (d->flags & kPtclDefMirror) {
        Vec3_Add(&c[0], &p->pos, &side);
        Vec3_Sub(&c[1], &p->pos, &side);
        if (d->centred == 1) {
            Vec3_Sub(&c[0], &c[0], &up);
            Vec3_Sub(&c[1], &c[1], &up);
        }
        Vec3_Add(&c[2], &c[0], &up);
        Vec3_Add(&c[3], &c[1], &up);
    } else {
        // Each side (pos +- side) is summed once and the upper corners built on it: the vector sums
        // are pure, so the corners are the same.
        Vec3_Add(&c[2], &p->pos, &side);
        Vec3_Sub(&c[3], &p->pos, &side);
        Vec3_Add(&c[0], &c[2], &up);
        Vec3_Add(&c[1], &c[3], &up);
        if (d->centred == 1) {
            Vec3_Sub(&c[2], &c[2], &up);
            Vec3_Sub(&c[3], &c[3], &up);
        }
    }
    for (int i = 0; i < 4; i++) c[i].w = kOne;
    // A whole texture (u0 +0, du 1): +0 plus a normal float is that float.
    const f32 u1 = p->u0.bits == 0 && Normal(w->du) ? w->du : p->u0 + w->du;
    const f32 v1 = p->v0.bits == 0 && Normal(w->dv) ? w->dv : p->v0 + w->dv;
    const f32 us[4] = {p->u0, u1, p->u0, u1}, vs[4] = {p->v0, p->v0, v1, v1};
    for (int i = 0; i < 4; i++) {
        uv[i] = Vec4{};
        uv[i].x = us[i];
        uv[i].y = vs[i];
        uv[i].z = kOne;
    }
}

void DrawAxisQuads(const EftPtclWork *w, const Vec4 &eye) {
    const EftPtclDef *d = Def(w);
    const int layer = d->layer;
    for (GAddr a = w->head; a; a = P(a)->next) {
        const EftPtcl *p = P(a);
        if (!(p->flags & kPtclVisible)) continue;
        Vec4 c[4], uv[4];
        AxisCorners(w, p, eye, c, uv);
        IVec4 s[4];
        if (!Vu0Cur_ProjectPoints(s, c, 4)) continue;
        auto *q = static_cast<GsQword *>(EftPut_Take(144));
        if (!q) return;
        EftPut_Header(q, 8);
        q[1].d[0] = Gif_Tag(1, 1, 1, 14);
        q[1].d[1] = layer < 2 ? 0x42142142142160ull : 0x42142142142170ull;
        q[2].d[0] = 0x5C | (layer >= 2 ? 0x200u : 0u);
        q[2].d[1] = w->tex0;
        u64 *o = q[3].d;
        s64 zsum = 0;
        // One colour for the four corners: converted once, each corner's Q put beside it.
        const u64 rgba = EftPut_Rgbaq(&p->color, kZero);
        // Corners at the same whole depth share their Q (the divide is pure).
        f32 qv = kZero;
        for (int i = 0; i < 4; i++) {
            if (i == 0 || s[i].w != s[i - 1].w) qv = kOne / f32::fromInt(s[i].w);
            o[3 * i] = rgba | static_cast<u64>(qv.bits) << 32;
            o[3 * i + 1] = EftPut_St(Mul(uv[i].x, qv), Mul(uv[i].y, qv));
            o[3 * i + 2] = EftPut_Xyzf(s[i].x, s[i].y, (w->flags & kPtclFront) ? 0xFFFFFFu : static_cast<u32>(s[i].z));
            zsum += s[i].z;
        }
        const s64 bucket = zsum >> 10;
        EftPut_Link(q, bucket < 0 ? 0 : bucket > 4095 ? 4095 : static_cast<int>(bucket), layer);
    }
}

void DrawAxisPolys(const EftPtclWork *w, const Vec4 &eye) {
    const EftPtclDef *d = Def(w);
    const int front = (w->flags & kPtclFront) ? 1 : 0;
    for (GAddr a = w->head; a; a = P(a)->next) {
        const EftPtcl *p = P(a);
        if (!(p->flags & kPtclVisible)) continue;
        Vec4 c[4], uv[4];
        AxisCorners(w, p, eye, c, uv);
        RefClipVtx v[3];
        for (int t = 0; t < 2; t++) {
            for (int i = 0; i < 3; i++) ClipVtx_Set(&v[i], &c[t + i], &uv[t + i], &p->color);
            EftGfx_DrawPolyScaledZ(v, d->layer, 0, 0, front, 0, w->tex0, kTwo);
        }
    }
}
}  // namespace

// ---- shared with the emitter file ----

void eft_ptcl::Release(EftPtclWork *w, EftPtcl *p) {
    if (p->prev) P(p->prev)->next = p->next;
    else w->head = p->next;
    if (p->next) P(p->next)->prev = p->prev;
    else w->tail = p->prev;
    p->next = p->prev = 0;
    p->flags = 0;
    Mgr()->used--;
    w->count--;
}

void eft_ptcl::DrawPtcls(const EftPtclWork *w, const Vec4 &eye) {
    const EftPtclDef *d = Def(w);
    switch (d->shape) {
    case kPtclShapeSprite: DrawQuads(w, false); break;
    case kPtclShapeSquare: DrawQuads(w, true); break;
    case kPtclShapeAxis:
        if (d->flags & kPtclDefDepth) DrawAxisPolys(w, eye);
        else DrawAxisQuads(w, eye);
        break;
    default: break;
    }
}

// ---- particles ----

EftPtcl *EftPtcl_AllocPtcl(EftPtclWork *w) {
    EftPtclMgr *m = eft_ptcl::Mgr();
    EftPtcl *pool = Pool();
    int idx = m->cursor;
    for (int i = 0; i < kEftPtclPool; i++, idx++) {
        if (idx >= kEftPtclPool || idx < 0) idx = 0;
        EftPtcl *p = &pool[idx];
        if (p->flags) continue;
        memset(p, 0, sizeof(*p));
        p->flags = kPtclInUse;
        m->cursor = idx + 1 >= kEftPtclPool ? 0 : idx + 1;
        m->used++;
        const GAddr a = Port_Addr(p);
        p->prev = w->tail;
        if (w->tail) P(w->tail)->next = a;
        else w->head = a;
        w->tail = a;
        return p;
    }
    return nullptr;
}

namespace {
// Particles started since the program began (not battle state: tools and fuzz targets read it).
u32 sBirths;
}  // namespace

int EftPtcl_Spawn(EftPtclWork *w, int n) {
    for (int i = 0; i < n; i++) {
        EftPtcl *p = EftPtcl_AllocPtcl(w);
        if (!p) return 0;
        Start(p, w);
        sBirths++;
    }
    return 1;
}

u32 EftPtcl_Births() { return sBirths; }

void EftPtcl_StepPtcls(EftPtclWork *w) {
    const EftPtclDef *d = Def(w);
    for (GAddr a = w->head; a;) {
        EftPtcl *p = P(a);
        a = p->next;
        if (Le(p->life, p->age)) eft_ptcl::Release(w, p);
        else Step(p, w, d);
    }
}
