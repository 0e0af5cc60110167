// Aura flames and sparks (see battle/effect_chara/eft_aura.h): the two pools, flame values and
// directions, births, the per-frame steps, and the flames' draw. Every Port_Rand draw here is part
// of the battle's random sequence: their number and order are fixed.
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_aura.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vec_batch.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kRandDiv = F32(0x4EFFFFFF);          // 2147483520
constexpr f32 kBurstLifeCut = F32(0xBE199999);     // -0.15 of the life per burst level
constexpr f32 kSecondEndMin = F32(0x3F666666);     // 0.9
constexpr f32 kEndMin = F32(0x3F266666);           // 0.65
constexpr f32 kInnerFollowSpan = F32(0x3ECCCCCC);  // 0.4: parts 0 and 1 start in the middle of the span
constexpr f32 kInnerFollowFrom = F32(0x3E999999);  // 0.3
constexpr f32 kOffsetRand = F32(0x3D4CCCCC);       // 0.05
constexpr f32 kOffsetBase = F32(0x3E999999);       // 0.3
constexpr f32 kBrightRand = F32(0x3E4CCCCC);       // 0.2
constexpr f32 kTurnStart = F32(0x3DCCCCCC);        // 0.1
constexpr f32 kTurnSide = F32(0x3DA3D70A);         // 0.08
constexpr f32 kTurnHome = F32(0x3E199999);         // 0.15
constexpr f32 kSlowRate = F32(0x3E4CCCCC);         // 0.2
constexpr f32 kSlowFloor = F32(0x3F4CCCCC);        // 0.8
constexpr f32 kRefBend = F32(0x3F000000);          // 0.5
constexpr f32 kNearFade = F32(0x3DCCCCCC);         // 0.1 at the flame's base corners
constexpr f32 kFadeReach = F32(0x40900000);        // 4.5 × the aura's scale
constexpr int kSecondMaxBefore = 43;               // no second flame once the aura had more
constexpr int kInnerParts = 2;                     // parts 0 and 1
constexpr int kBurstAltFrom = 6;                   // parts 6..9 give alternate flames during bursts
constexpr int kFxRiseUp = 3, kFxRiseDown = 4;      // action effect kinds of the spark aura's rise
constexpr int kScreenMax = 0xFFF0;
constexpr int kDepthShift = 10, kDepthBuckets = 4096;
constexpr u32 kPktTag = 0x20000008, kVifFlush = 0x10000000, kVifDirect = 0x50000008;
constexpr u64 kPktGifTag = 0xE400000000008001ull, kPktRegs = 0x0042142142142160ull, kPktPrim = 0x5C;
constexpr u32 kZMask = 0xFFFFFF;
constexpr u64 kXyzTop = 0xFFull << 56;
constexpr int kFlameSlotAlt = 1, kFlameSlotStage = 1;

// Types 9 and 10 take their own flame life and spark life.
bool SpecialAlt(int type) { return type == 9 || type == 10; }
// One call takes one number from the battle's random sequence, so adding, dropping or reordering
// R() calls shifts each later draw. The divisor is the largest single-precision value below 2^31.
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
EftAuraMgr *M() { return EftAura_GetMgr(); }
// Null while there is no manager or the manager has no data. The helpers below use D() unchecked,
// so the public functions test it before calling them.
const EftAuraData *D() {
    EftAuraMgr *m = M();
    return m && m->data ? Port_Ptr<EftAuraData>(m->data) : nullptr;
}
const EftAuraNeighbours *N() { return EftAura_Neighbours(); }
EftAuraFlame *Flame(GAddr a) { return Port_Ptr<EftAuraFlame>(a); }
EftAuraSpark *Spark(GAddr a) { return Port_Ptr<EftAuraSpark>(a); }
f32 Speed(int objId) { return N()->speed(objId); }
void Set(Vec4 *v, f32 x, f32 y, f32 z, f32 w) { Vec4_Set(v, x, y, z, w); }
// A modulo of a count that is at least 1 (a refused type may leave none).
int Mod(u32 v, int n) { return static_cast<int>(v % static_cast<u32>(n > 0 ? n : 1)); }

// How many births a span of `dist` gets at `spacing`: 1 for a spacing that is not positive, at
// most `cap` (the pool's size: later births could only fail).
int Births(f32 dist, f32 spacing, int cap) {
    // Written as negated comparisons so that a zero or negative spacing leaves before the
    // division. A spacing equal to the distance also gives 1.
    if (!(spacing > kZero) || !(spacing < dist)) return 1;
    // With a distance of 10 and a spacing of 3 this is 4.33, so 4 births. The cap is compared
    // before the conversion, so a tiny spacing cannot give a value too large for an int.
    const f32 n = dist / spacing + kOne;
    if (n >= f32::fromInt(cap)) return cap;
    return n.toInt();
}

// Takes a freed record first and otherwise the next unused slot of the array, so `next` grows only
// while the free list is empty. The record goes to the head of the used list: a walk that is
// already under way does not meet records born during it. Apart from the link and the flags, a
// reused record keeps its old values, so the spawn functions must set what they need.
template <class T>
T *Alloc(GAddr &freeHead, GAddr &used, GAddr array, s32 &next, s32 max) {
    GAddr a = freeHead;
    if (a) {
        freeHead = Port_Ptr<T>(a)->next;
    } else if (next < max) {
        a = array + static_cast<u32>(sizeof(T)) * static_cast<u32>(next++);
    } else {
        return nullptr;
    }
    T *r = Port_Ptr<T>(a);
    r->next = used;
    used = a;
    r->flags = 0;
    return r;
}

// Searches the used list for the link that points at the record, which makes the cost grow with
// the list. A record that is not in the list changes nothing. On success its `next` is rewritten
// to lead into the free list, so a loop that frees must read `next` beforehand.
template <class T>
void Free(GAddr &freeHead, GAddr &used, T *r) {
    const GAddr a = Port_Addr(r);
    for (GAddr *link = &used; *link; link = &Port_Ptr<T>(*link)->next) {
        if (*link != a) continue;
        *link = r->next;
        r->next = freeHead;
        freeHead = a;
        return;
    }
}

// The tip of an emitter, false for none.
bool Tip(const EftAuraWork *a, int emitter, Vec4 *out) {
    // A negative node number means that the emitter is a single point; `out` is then left as it
    // was.
    const s32 tip = D()->sparkEmitter[emitter][1];
    if (tip < 0) return false;
    N()->nodePos(a->arg.objId, tip, out);
    return true;
}

// Both branches take one random number. The special types use the same value as base and as random
// span, so their life runs from life[2] to about twice that. During the burst's rise a level of 2
// leaves 1 - 2 × 0.15 = 0.7 of it.
f32 Life(s32 f, f32 burstLevel) {
    const EftAuraPrm &p = D()->prm;
    f32 life = f & kEftFlameSpecialAlt ? p.life[2] + p.life[2] * R() : p.life[0] + p.life[1] * R();
    if (f & kEftFlameBurstRise) life = life * (kOne + burstLevel * kBurstLifeCut);
    return life;
}

f32 FlameSpeed(s32 f, int objId, f32 level, f32 burstLevel) {
    const EftAuraPrm &p = D()->prm;
    f32 s = level * (Speed(objId) * p.speed[2] + p.speed[0]);
    if ((f & kEftFlameSpecial) && (f & kEftFlameSecond)) s = s + p.speed[3];
    if (f & kEftFlameBurstRise) s = s + burstLevel * p.speed[5];
    // Second comes before alternate, in the same order as the flame's `kind`: 2, 1, then 0.
    const int k = f & kEftFlameSecond ? 2 : f & kEftFlameAlternate ? 1 : 0;
    return s * (p.speedRand[k][0] + p.speedRand[k][1] * R());
}

f32 FlameAlpha(s32 f, f32 a) {
    const EftAuraPrm &p = D()->prm;
    // The burst's rise takes multiplier 3 for first and second flames alike, while the base alpha
    // on the next line still tells the two apart.
    const int m = f & kEftFlameBurstRise ? 3 : f & kEftFlameSecond ? 1 : 0;
    return a * p.alpha[f & kEftFlameSecond ? 1 : 0] * p.alphaMul[m];
}

// `n` is the phase of the flame's life: 0 at birth, 1 after growing, 2 as the target from then on,
// 3 for the end phase. A spark aura leaves before R(), so it takes no random number here; other
// flames take one per call.
f32 Stretch(s32 f, int k, int n, int objId) {
    if (f & kEftFlameSparkAura) return kZero;
    const EftAuraPrm &p = D()->prm;
    // The row is a sum of two choices: 0 plain, 1 second, 2 special, 3 special and second.
    f32 v = p.stretch[n] * p.stretchKind[(f & kEftFlameSecond ? 1 : 0) + (f & kEftFlameSpecial ? 2 : 0)];
    if (f & kEftFlameBurstRise)
        v = v * p.stretchMul[1];
    else if (f & kEftFlameBurstPeak)
        v = v * p.stretchMul[2];
    const f32 q = p.stretchRand[k][0] + p.stretchRand[k][1] * R();
    f32 w = Speed(objId) * p.stretchRand[k][2] + q;
    // The object's speed can raise the share of the stretch, but not above the full value.
    if (w > kOne) w = kOne;
    return v * w;
}

// Uses the same four phases as Stretch, but draws no random number.
f32 Size(s32 f, int n) {
    if (f & kEftFlameSparkAura) return kZero;
    const EftAuraPrm &p = D()->prm;
    f32 v = p.size[n] * p.sizeKind[f & kEftFlameSpecial ? 2 : 0];
    if (f & kEftFlameBurstRise)
        v = v * p.sizeMul[1];
    else if (f & kEftFlameBurstPeak)
        v = v * p.sizeMul[2];
    return v;
}

// The factor that narrows or widens the flame's far corners (2 and 3) in EftAura_DrawFlames. A
// faster object lowers it, down to 0.65, or 0.9 for second flames.
f32 End(s32 f, int k, int objId) {
    const EftAuraPrm &p = D()->prm;
    f32 e = p.end[k][0] + p.end[k][1] * R() - Speed(objId) * p.end[k][2];
    const f32 lo = f & kEftFlameSecond ? kSecondEndMin : kEndMin;
    return e < lo ? lo : e;
}

// Points against the object's horizontal velocity, with a random y share, so births trail behind a
// moving object.
void Rise(int objId, Vec4 *out) {
    Vec4 v;
    N()->velocity(objId, &v);
    Vec3_Scale(&v, &v, D()->prm.sparkVel);
    Vec4 r;
    Set(&r, -v.x, D()->prm.sparkRise * R(), -v.z, kZero);
    Vec3_Normalize(out, &r);
}

// Draws a random number only in the last case. With either of the two action kinds the direction
// is purely vertical and the random sequence moves on by one less.
void RiseAlt(int objId, Vec4 *out) {
    Vec4 v;
    N()->velocity(objId, &v);
    Vec3_Scale(&v, &v, D()->prm.sparkVelAlt);
    Vec4 r;
    const int kind = N()->actionFxKind(objId);
    if (kind == kFxRiseDown)
        Set(&r, kZero, kMinusOne - N()->fallSpeed(objId), kZero, kZero);
    else if (kind == kFxRiseUp)
        Set(&r, kZero, kOne - N()->fallSpeed(objId), kZero, kZero);
    else
        Set(&r, -v.x, D()->prm.sparkRise * R(), -v.z, kZero);
    Vec3_Normalize(out, &r);
}

// Adds a pull towards the reference position, weighted by `along`, to a push along the object's
// horizontal facing, weighted by `c`. The low bit of one random number chooses the sign of that
// push.
void SideDir(const EftAuraWork *a, Vec4 *out, int objId, f32 power, f32 along, f32 away) {
    const EftAuraData *d = D();
    const f32 c = away + power * d->powerScale * d->prm.sideScale;
    Vec4 dir, h;
    N()->dir(objId, &dir);
    Set(&h, dir.x, kZero, dir.z, kZero);
    Vec3_Normalize(&h, &h);
    Vec3_Scale(&h, &h, Port_Rand() & 1 ? -c : c);
    Vec4 t;
    Set(&t, a->refPos.x, kZero, a->refPos.z, kZero);
    Vec3_Sub(&t, &t, &a->pos);
    Vec3_Normalize(&t, &t);
    Vec3_Scale(&t, &t, along);
    Set(out, t.x + h.x, t.y, t.z + h.z, kZero);
}

void DragDir(const EftAuraWork *a, Vec4 *out, const Vec4 *p, int part) {
    Vec4 q, prev;
    // Compares the part's place relative to the aura now and before, so a move of the whole aura
    // cancels out. On one axis, a part at 5 with the aura at 3 and a part at 4 with the aura at 2
    // both give 2, hence no relative motion. The result points against what remains.
    Vec3_Sub(&q, p, &a->pos);
    Vec3_Sub(&prev, &a->partPrev[part], &a->prevPos);
    Vec3_Sub(&q, &q, &prev);
    Vec4 u;
    Vec3_Normalize(&u, &q);
    Vec3_Scale(out, &u, -(Mathf_Sqrt(Vec3_Dot(&u, &u)) * D()->prm.drag));
    out->w = kZero;
}

void OutDir(const EftAuraWork *a, Vec4 *out, int objId, int part, f32 power, f32 amount) {
    const EftAuraData *d = D();
    f32 m = Speed(objId) * d->prm.speedRef;
    // Drawn before the speed is looked at, so the number of draws is the same even when the push
    // comes out as zero.
    const f32 r = R();
    if (m > kOne) m = kOne;
    // The outward push shrinks as the object speeds up and is gone once speed × speedRef reaches
    // 1.
    const f32 s = (kOne - m) * (amount + power * d->powerScale);
    Vec4 c;
    // The centre is a random point between the aura's axis and its position, at the position's
    // height, so flames of one part do not all leave in the same direction.
    Set(&c, a->axis.x + r * (a->pos.x - a->axis.x), a->pos.y, a->axis.z + r * (a->pos.z - a->axis.z), kOne);
    Vec4 dd;
    Vec3_Sub(&dd, &a->part[part], &c);
    Vec3_Normalize(&dd, &dd);
    Set(out, s * dd.x, s * dd.y * d->prm.outRise, s * dd.z, kOne);
}

// The unit direction from the axis, at the aura's height, to the part, with separate lengths for
// the horizontal and the vertical share.
void PartOffset(const EftAuraWork *a, Vec4 *out, int part, f32 radial, f32 vertical) {
    Vec4 c, d;
    Set(&c, a->axis.x, a->pos.y, a->axis.z, kOne);
    Vec3_Sub(&d, &a->part[part], &c);
    Vec3_Normalize(&d, &d);
    Set(out, radial * d.x, vertical * d.y, radial * d.z, kZero);
}

void Clamp01(f32 &v) {
    if (v < kZero) v = kZero;
    if (v > kOne) v = kOne;
}
}  // namespace

// ---- pools -------------------------------------------------------------------------------------------

EftAuraFlame *EftAura_AllocFlame() {
    EftAuraMgr *m = M();
    return m ? Alloc<EftAuraFlame>(m->flameFree, m->flameUsed, m->flames, m->flameNext, m->flameMax) : nullptr;
}
EftAuraSpark *EftAura_AllocSpark() {
    EftAuraMgr *m = M();
    return m ? Alloc<EftAuraSpark>(m->sparkFree, m->sparkUsed, m->sparks, m->sparkNext, m->sparkMax) : nullptr;
}
void EftAura_FreeFlame(EftAuraFlame *f) {
    if (EftAuraMgr *m = M(); m && f) Free(m->flameFree, m->flameUsed, f);
}
void EftAura_FreeSpark(EftAuraSpark *s) {
    if (EftAuraMgr *m = M(); m && s) Free(m->sparkFree, m->sparkUsed, s);
}
void EftAura_FreeFlames(int objId) {
    EftAura_EachFlame(objId, [](EftAuraFlame *f) { EftAura_FreeFlame(f); });
}
void EftAura_FreeSparks(int objId) {
    EftAuraMgr *m = M();
    if (!m) return;
    for (GAddr a = m->sparkUsed; a;) {
        // The next address is taken before the free, because Free relinks the record into the free
        // list.
        EftAuraSpark *s = Spark(a);
        a = s->next;
        if (s->objId == objId) EftAura_FreeSpark(s);
    }
}

// ---- flames ------------------------------------------------------------------------------------------

s32 EftAura_GetFlameFlags(const EftAuraWork *a, int alternate, int second) {
    // Second wins over alternate, so a flame is marked as one of them at most. The two burst marks
    // also exclude each other, since both test the same `burst` value.
    s32 f = second ? kEftFlameSecond : alternate ? kEftFlameAlternate : 0;
    if (a->flags & kEftAuraSpecial) f += kEftFlameSpecial;
    if (SpecialAlt(a->type)) f += kEftFlameSpecialAlt;
    if (a->burst == kEftAuraBurstPeak) f |= kEftFlameBurstPeak;
    if (a->burst == kEftAuraBurstRise) f |= kEftFlameBurstRise;
    if (a->flags & kEftAuraSparkAura) f |= kEftFlameSparkAura;
    return f;
}

// Fills one flame and returns 1, or 0 when there is no data or no free record. A plain first flame
// takes 14 random numbers: colour, life, speed, two stretches, end, rise, brightness, three
// direction weights, side sign, outward centre and flip. A special flame takes one more for its
// texture, a second flame one less because it has no brightness draw, and a spark aura two less
// for the stretches. The statement order below is the draw order.
int EftAura_SpawnFlame(EftAuraWork *a, int objId, int part, const Vec4 *base, const Vec4 *offset, f32 follow,
                       int alternate, int second) {
    const EftAuraData *d = D();
    if (!d) return 0;
    const EftAuraPrm &p = d->prm;
    EftAuraFlame *fl = EftAura_AllocFlame();
    // The colour number is drawn whether or not a record was free.
    const int colour = Mod(Port_Rand(), a->colorCount);
    if (!fl) return 0;
    fl->objId = static_cast<u8>(objId);
    fl->part = static_cast<u8>(part);
    const s32 f = fl->flags = EftAura_GetFlameFlags(a, alternate, second);
    fl->layer = second ? 1 : 0;
    fl->kind = second ? 2 : f & kEftFlameAlternate ? 1 : 0;
    const int k = fl->kind;
    fl->time = fl->life = Life(f, a->burstLevel);
    fl->offset = *offset;
    fl->follow = follow;
    fl->speed = FlameSpeed(f, objId, a->level, a->burstLevel);
    // Passed to SideDir and OutDir below, so a stronger burst spreads the flames further.
    fl->power = a->lifeScale * a->burstLevel;
    fl->scale = a->level * a->scale;
    fl->size = Size(f, 0);
    fl->stretch = Stretch(f, k, 0, objId);
    // The number of steps spent growing: a life of 20 with a growRatio of 0.25 gives 5. The rates
    // carry size and stretch from phase 0 to phase 1 over those steps, and EftAura_StepFlames then
    // replaces them.
    const f32 g = fl->life * p.growRatio;
    fl->sizeRate = (Size(f, 1) - fl->size) / g;
    fl->stretchRate = (Stretch(f, k, 1, objId) - fl->stretch) / g;
    fl->end = End(f, k, objId);
    Vec4 rise, drag;
    Rise(objId, &rise);
    DragDir(a, &drag, base, part);
    if (f & kEftFlameSpecial) fl->tex = static_cast<u8>(Mod(Port_Rand(), a->texCount));
    f32 s;
    if (second) {
        fl->alt = 1;
        // Second flames hold one of the aura's alternative colours for their whole life; only
        // their alpha changes.
        const Vec4 &c = a->colorAlt[colour];
        Set(&fl->color, c.x, c.y, c.z, kZero);
        Set(&fl->colorRate, kZero, kZero, kZero, kZero);
        s = c.w;
    } else {
        fl->alt = 0;
        // A brightness of 1 to about 1.2 scales the start colour. The rate below is taken from the
        // brightened colour, so the flame still arrives at colorEnd when its life is over.
        const f32 b = kOne + kBrightRand * R();
        Set(&fl->color, a->colorStart.x * b, a->colorStart.y * b, a->colorStart.z * b, kZero);
        Vec4 diff;
        Vec3_Sub(&diff, &a->colorEnd, &fl->color);
        Vec3_Scale(&fl->colorRate, &diff, kOne / fl->life);
        s = a->colorStart.w;
    }
    // Alpha starts at zero and climbs by an equal share per step for `fadeIn` steps, until
    // EftAura_StepFlames stops it.
    fl->color.w = kZero;
    fl->colorRate.w = a->level * FlameAlpha(f, s) / p.fadeIn;
    const EftAuraPrmKind &kk = p.kind[k];
    const f32 along = kk.side[0] + kk.side[1] * R();
    const f32 away = kk.away[0] + kk.away[1] * R();
    const f32 out = kk.out[0] + kk.out[1] * R();
    Vec4 side, push;
    SideDir(a, &side, objId, fl->power, along, away);
    OutDir(a, &push, objId, part, fl->power, out);
    Vec4 t, r2;
    Vec3_Add(&t, &rise, &drag);
    // dirTurn holds the rise and drag direction for the moment. Further down it is subtracted from
    // the final `dir`, and the normalised difference is what the steps use to turn the flame.
    Vec3_Normalize(&fl->dirTurn, &t);
    Vec3_Add(&r2, &rise, &side);
    Vec3_Add(&r2, &r2, &drag);
    Vec3_Normalize(&r2, &r2);
    Vec3_Add(&t, &push, &r2);
    Vec3_Normalize(&fl->dir, &t);
    fl->dirStart = fl->dir;
    Vec3_Sub(&t, &fl->dir, &fl->dirTurn);
    Vec3_Normalize(&fl->dirTurn, &t);
    // `move` is the distance travelled from the anchor, not a position. The steps add to it and
    // rebuild `pos` from the part, so a flame stays attached to a moving part.
    Vec3_Scale(&fl->move, &fl->dir, p.startDist);
    Vec3_Add(&fl->pos, base, offset);
    Vec3_Add(&fl->pos, &fl->pos, &fl->move);
    fl->pos.w = kOne;
    // Compared with the time left, not the time passed: a life of 20 with an endRatio of 0.25
    // starts the end phase when 5 steps remain.
    fl->endTime = fl->life * p.endRatio;
    // Selects one of the two texture corner sets of the flame's layer when it is drawn.
    fl->flip = static_cast<u8>(Port_Rand() % 2);
    return 1;
}

// Gives births to one part: as many as its span has room for, or a single one when `once` is set,
// as the steps do for a replacement. The result is that of the last first flame tried; a failed
// second flame does not change it.
int EftAura_SpawnFlames(EftAuraWork *a, int objId, int part, int once) {
    const EftAuraData *d = D();
    if (!d || part < 0 || part >= kEftAuraParts) return 0;
    const f32 spacing = a->scale * d->prm.flameStep;
    const Vec4 base = a->part[part];
    int n = 1;
    if (d->part[part].nodeEnd >= 0) {
        Vec4 span;
        Vec3_Sub(&span, &a->partEnd[part], &base);
        n = Births(Vec3_Length(&span), spacing, M()->flameMax);
        // Births gives less than 1 only when the pool size passed as its cap does.
        if (n <= 0) return 0;
    }
    if (once) n = 1;
    int result = 0;
    for (int i = 0; i < n; i++) {
        const f32 r1 = R();
        // Parts 0 and 1 keep to the stretch from 0.3 to about 0.7 of their span; the others use
        // all of it.
        const f32 follow = part < kInnerParts ? kInnerFollowSpan * r1 + kInnerFollowFrom : r1;
        const f32 radial = kOffsetRand * R() + kOffsetBase;
        const f32 vertical = kOffsetRand * R() + kOffsetBase;
        Vec4 offset;
        PartOffset(a, &offset, part, radial, vertical);
        Vec4_Scale(&offset, &offset, a->scale);
        const u32 bit = 1u << part;
        const bool bursting = a->burst == kEftAuraBurstRise || a->burst == kEftAuraBurstPeak;
        // Outside bursts a part takes turns through its own bit in altMask. Part 2 uses bit value
        // 4: a mask of 0 gives a plain flame and becomes 4, and the next birth is an alternate
        // one. The bit is read before it is flipped, and it flips during bursts and after failed
        // births too.
        const int alternate = bursting ? part >= kBurstAltFrom : (a->altMask & bit) != 0;
        a->altMask ^= bit;
        // Taken before the first flame is counted, so the limit looks at the aura as it was. With
        // 43 flames before, both births are allowed and the count can reach 45.
        const int before = a->flameCount;
        result = EftAura_SpawnFlame(a, objId, part, &base, &offset, follow, alternate, 0);
        if (!result) continue;
        a->flameCount++;
        // The order of the tests matters for the random sequence: a number is drawn only below the
        // limit and only for parts 2 and up, which get a second flame on an even number. Parts 0
        // and 1 get one without a draw. It shares the first flame's base, offset and follow.
        if (before <= kSecondMaxBefore && (part < kInnerParts || !(Port_Rand() & 1)))
            if (EftAura_SpawnFlame(a, objId, part, &base, &offset, follow, 0, 1)) a->flameCount++;
    }
    return result;
}

// Moves this object's flames on by one step. The used list is shared by all objects, so others are
// skipped. Replacements enter at the head of the list, behind the walk, and take their first step
// next time.
void EftAura_StepFlames(EftAuraWork *a, int objId) {
    EftAuraMgr *m = M();
    const EftAuraData *d = D();
    if (!m || !d) return;
    const EftAuraPrm &p = d->prm;
    // Each part's span from its node to its far node, taken once for all its flames (births in
    // the walk move no part).
    Vec4 span[kEftAuraParts];
    u32 spanTaken = 0;
    for (GAddr at = m->flameUsed; at;) {
        EftAuraFlame *fl = Flame(at);
        at = fl->next;
        if (fl->objId != objId) continue;
        const int part = fl->part;
        if (fl->time > kZero) {
            Vec4 anchor = a->part[part];
            if (d->part[part].nodeEnd >= 0) {
                if (!(spanTaken & 1u << part)) {
                    Vec3_Sub(&span[part], &a->partEnd[part], &a->part[part]);
                    spanTaken |= 1u << part;
                }
                Vec3_ScaleAdd(&anchor, &span[part], &anchor, fl->follow);
            }
            Vec3_Add(&anchor, &anchor, &fl->offset);
            // `t` falls from 1 at birth towards 0 and `rest` rises to match. The cube drops
            // faster: at half life it is 0.125.
            const f32 t = fl->time / fl->life, rest = kOne - t;
            const EftAuraPrmKind &kk = p.kind[fl->kind];
            const f32 turn = kk.turn, t3 = t * (t * t);
            // Three pulls bend the direction. The start direction and the turn gain weight with
            // age, while the pull back to the anchor is strongest at birth. At half life the
            // weights are 0.0875, 0.04 and 0.01875, each times the kind's `turn`.
            Vec3_ScaleAdd(&fl->dir, &fl->dirStart, &fl->dir, (kOne - t3) * kTurnStart * turn);
            Vec3_ScaleAdd(&fl->dir, &fl->dirTurn, &fl->dir, rest * kTurnSide * turn);
            Vec4 home;
            Vec3_Sub(&home, &anchor, &fl->pos);
            Vec3_Normalize(&home, &home);
            Vec3_ScaleAdd(&fl->dir, &home, &fl->dir, t3 * kTurnHome * turn);
            Vec3_Normalize(&fl->dir, &fl->dir);
            // The damping factor goes from 1 at birth to 0.8 at the end, 0.9 at half life, while
            // the acceleration grows with age.
            fl->speed = (fl->speed + rest * p.speed[1] * kk.accel) * (t * kSlowRate + kSlowFloor);
            // The burst's speed is added to this step's travel without being stored in the flame's
            // own speed, so it stops acting as soon as the aura's value returns to zero.
            Vec3_ScaleAdd(&fl->move, &fl->dir, &fl->move, fl->speed + a->burstSpeed);
            Vec3_Add(&fl->pos, &anchor, &fl->move);
            fl->pos.w = kOne;
            fl->size = fl->size + fl->sizeRate;
            fl->stretch = fl->stretch + fl->stretchRate;
            if (fl->size < kZero) fl->size = kZero;
            if (fl->stretch < kZero) fl->stretch = kZero;
            // Growth is over: new rates aim for phase 2 across the time that is left. The flag
            // makes this happen once, which also fixes how many numbers Stretch draws.
            if (!(fl->flags & kEftFlameGrown) && p.growRatio < rest) {
                fl->sizeRate = (Size(fl->flags, 2) - fl->size) / fl->time;
                fl->stretchRate = (Stretch(fl->flags, fl->kind, 2, objId) - fl->stretch) / fl->time;
                fl->flags |= kEftFlameGrown;
            }
            if (!(fl->flags & kEftFlameAlphaRisen) && p.fadeIn <= fl->life - fl->time) {
                fl->colorRate.w = kZero;
                fl->flags |= kEftFlameAlphaRisen;
            }
            // Comes after the fade-in test, so when both fall in one step the fade-out rate
            // stands. With 9 steps left, an alpha of 0.5 and an end alpha of 0, the rate is -0.05.
            // The added one keeps the divisor above 1.
            if (!(fl->flags & kEftFlameFadeOut) && fl->time <= p.fadeOut) {
                fl->colorRate.w = (kMinusOne / (fl->time + kOne)) * (fl->color.w - a->colorEnd.w);
                fl->flags |= kEftFlameFadeOut;
            }
            for (int i = 0; i < 4; i++) {
                fl->color[i] = fl->color[i] + fl->colorRate[i];
                Clamp01(fl->color[i]);
            }
            fl->time = fl->time - kOne;
            if (fl->time <= fl->endTime) {
                if (!(fl->flags & kEftFlameEndPhase)) {
                    fl->sizeRate = (Size(fl->flags, 3) - fl->size) / fl->time;
                    fl->stretchRate = (Stretch(fl->flags, fl->kind, 3, objId) - fl->stretch) / fl->time;
                    fl->flags |= kEftFlameEndPhase;
                }
                // A first flame asks for its successor as soon as the end phase starts, so the old
                // one shrinks while the new one grows. If the birth fails the mark stays off and
                // the next step tries again. Second flames are marked straight away, since their
                // successors come with those of first flames.
                if (!(fl->flags & kEftFlameReplaced)) {
                    if (fl->flags & kEftFlameSecond)
                        fl->flags |= kEftFlameReplaced;
                    else if (EftAura_SpawnFlames(a, objId, part, 1))
                        fl->flags |= kEftFlameReplaced;
                }
            }
            continue;
        }
        // Out of time: freed once its replacement exists; a full pool keeps it for the next step.
        if ((fl->flags & kEftFlameReplaced) || EftAura_SpawnFlames(a, objId, part, 1)) {
            EftAura_FreeFlame(fl);
            // Matches the count added for each birth in EftAura_SpawnFlames, which the limit on
            // second flames depends on.
            a->flameCount--;
        }
    }
}

// ---- sparks ----------------------------------------------------------------------------------------------

int EftAura_SpawnSpark(EftAuraWork *a, int objId, int emitter, int, const Vec4 *, f32 follow) {
    const EftAuraData *d = D();
    if (!d) return 0;
    EftAuraSpark *s = EftAura_AllocSpark();
    // As with flames, the colour number is drawn before the test for a free record, so a full pool
    // still uses it up.
    const int colour = Mod(Port_Rand(), a->colorCount);
    if (!s) return 0;
    s->objId = static_cast<u8>(objId);
    s32 f = a->flags & kEftAuraSpecial ? kEftSparkSpecial : 0;
    if (SpecialAlt(a->type)) f |= kEftSparkSpecialAlt;
    if (a->burst == kEftAuraBurstRise) f |= kEftSparkBurstRise;
    s->flags = f;
    s->emitter = static_cast<u8>(emitter);
    s->age = kZero;
    const f32 *life = f & kEftSparkSpecialAlt ? d->sparkLifeAlt : d->sparkLife;
    s->life = life[0] + life[1] * R();
    s->follow = follow;
    Set(&s->move, kZero, kZero, kZero, kZero);
    f32 target;
    int motion;
    // A spark aura has its own colours, rise and motion rows, and its alpha does not depend on the
    // aura's level. The motion rows are 0 and 1 for other auras and 2 and 3 for a spark aura, the
    // odd one being for special auras.
    if (a->flags & kEftAuraSparkAura) {
        s->color = a->sparkColorAlt[colour];
        target = s->color.w;
        RiseAlt(objId, &s->dir);
        motion = f & kEftSparkSpecial ? 3 : 2;
    } else {
        s->color = a->sparkColor[colour];
        target = s->color.w * a->level;
        Rise(objId, &s->dir);
        motion = f & kEftSparkSpecial ? 1 : 0;
    }
    s->size = d->sparkMotion[motion][0];
    s->speed = d->sparkMotion[motion][1];
    // The colour's own alpha has been saved in `target`; the spark starts invisible and gains an
    // equal share of it per step.
    s->color.w = kZero;
    Set(&s->colorRate, kZero, kZero, kZero, target / d->sparkFadeInFrames);
    Set(&s->uv, kZero, kZero, kOne, kOne);
    s->rot = kZero;
    s->rotSpeed = d->sparkSpin * kMathfPi;
    // One draw decides which way the spark spins.
    if (Port_Rand() & 1) s->rotSpeed = -s->rotSpeed;
    if (f & kEftSparkBurstRise) {
        s->rotSpeed = s->rotSpeed * d->sparkBurstMul[0];
        s->speed = s->speed * d->sparkBurstMul[1];
    }
    return 1;
}

// Fills an emitter with sparks along the line to its tip, or gives one when it has no tip or
// `once` is set. Each spark's place on that line is drawn before the spark's own random numbers.
void EftAura_SpawnSparks(EftAuraWork *a, int objId, int emitter, int once) {
    const EftAuraData *d = D();
    if (!d || emitter < 0 || emitter >= kEftAuraEmitters) return;
    const f32 spacing = d->sparkStep * a->scale;
    int n = 1;
    Vec4 tip;
    if (Tip(a, emitter, &tip)) {
        n = Births(Vec3_Dist(&tip, &a->sparkPos[emitter]), spacing, M()->sparkMax);
        if (n <= 0) return;
    }
    if (once) n = 1;
    const Vec4 zero = {};
    for (int i = 0; i < n; i++) {
        const f32 follow = R();
        EftAura_SpawnSpark(a, objId, emitter, d->sparkEmitter[emitter][0], &zero, follow);
    }
}

void EftAura_UpdateSparks(EftAuraWork *a, int objId) {
    // Bit 0 records that the emitters have had their first filling. After that, new sparks come
    // from EftAura_StepSparks as old ones run out, so clearing the bit brings another full set.
    if (!(a->sparkState & 1)) {
        for (int e = 0; e < kEftAuraEmitters; e++) EftAura_SpawnSparks(a, objId, e, 0);
        a->sparkState |= 1;
    }
    EftAura_StepSparks(a, objId);
}

// Unlike flames, sparks count their age upwards. The position is rebuilt from the emitter at each
// step, with the travelled distance on top, so sparks follow the object.
void EftAura_StepSparks(EftAuraWork *a, int objId) {
    EftAuraMgr *m = M();
    const EftAuraData *d = D();
    if (!m || !d) return;
    for (GAddr at = m->sparkUsed; at;) {
        EftAuraSpark *s = Spark(at);
        at = s->next;
        if (s->objId != objId) continue;
        if (s->age < s->life) {
            s->pos = a->sparkPos[s->emitter];
            Vec4 tip;
            if (Tip(a, s->emitter, &tip)) {
                Vec4 span;
                Vec3_Sub(&span, &tip, &s->pos);
                Vec3_ScaleAdd(&s->pos, &span, &s->pos, s->follow);
            }
            Vec3_ScaleAdd(&s->move, &s->dir, &s->move, s->speed);
            const f32 t = s->age / s->life;
            // At age 0 `t` is 0, so the starting speed serves the first move alone and is then
            // cleared. Later speed builds up from the acceleration, with both factors growing with
            // age.
            s->speed = (s->speed + t * d->sparkAccel) * (t * d->sparkSpeedScale);
            Vec3_Add(&s->pos, &s->pos, &s->move);
            s->pos.w = kOne;
            s->rot = s->rot + s->rotSpeed;
            // Keeps the angle between -pi and pi. A single correction is enough while the spin
            // stays below a full turn per step.
            if (s->rot >= kMathfPi)
                s->rot = s->rot + kMathfNegTwoPi;
            else if (s->rot <= -kMathfPi)
                s->rot = s->rot + kMathfTwoPi;
            // Fading out is tested first, so a short-lived spark may start it before its fade-in
            // is done. The rate is fixed once, from the alpha reached by then.
            if (s->life - s->age <= d->sparkFadeOutFrames) {
                if (!(s->flags & kEftSparkFadeOut)) {
                    s->flags |= kEftSparkFadeOut;
                    s->colorRate.w = -s->color.w / d->sparkFadeOutFrames;
                }
            } else if (d->sparkFadeInFrames < s->age) {
                s->colorRate.w = kZero;
            }
            s->color.w = s->color.w + s->colorRate.w;
            if (s->color.w < kZero) s->color.w = kZero;
            s->age = s->age + kOne;
        }
        // Tested after the age has been raised, so a spark goes in the very step in which it runs
        // out. The birth comes before the free, so the new spark cannot take this record. The old
        // one is freed whether or not a birth succeeded.
        if (s->age >= s->life) {
            EftAura_SpawnSparks(a, objId, s->emitter, 1);
            EftAura_FreeSpark(s);
        }
    }
}

// ---- drawing ------------------------------------------------------------------------------------------------

namespace {
// The node fade of one point with its flame set's constants: the blend's two weights and the
// reach (the aura's scale by 4.5).
f32 NodeFade(const Vec4 *p, const Vec4 nodes[7], f32 blend, f32 rest, f32 limit) {
    f32 first = kZero, second = kZero, nearest = kZero;
    bool haveFirst = false, haveSecond = false;
    f32 dists[kEftAuraFadeNodes];
    Vec3_DistSqN(dists, p, nodes, kEftAuraFadeNodes);
    for (int i = 0; i < kEftAuraFadeNodes; i++) {
        const f32 dist = dists[i];
        if (i == 0 || dist < nearest) nearest = dist;
        const f32 mi = nearest;
        if (!haveFirst) {
            first = mi;
            haveFirst = true;
        } else if (!haveSecond) {
            if (mi < first) {
                second = first;
                first = mi;
            } else {
                second = mi;
            }
            haveSecond = true;
        } else if (mi < first) {
            second = first;
            first = mi;
        } else if (mi < second) {
            second = mi;
        }
    }
    // The distances are squared up to here; roots are taken just for the two values that are
    // blended.
    const f32 dd = Mathf_Sqrt(first) * blend + Mathf_Sqrt(second) * rest;
    if (dd >= limit) return kOne;
    // The sixth power keeps the fade near one half for most of the reach and lifts it to 1 close
    // to the limit. At half the reach it is 0.5 + 0.5 × 0.015625, about 0.508.
    const f32 h = dd / limit, c = h * (h * h);
    return c * c * kHalf + kHalf;
}
}  // namespace

// Works out the blend weights and the reach for a single point. EftAura_DrawFlames computes them
// once per aura and calls NodeFade directly. Without data there is no fading, so the result is 1.
f32 EftAura_GetNodeFade(int, const Vec4 *p, const Vec4 nodes[7], f32 scale) {
    const EftAuraData *d = D();
    if (!d) return kOne;
    const f32 blend = d->prm.fadeBlend;
    return NodeFade(p, nodes, blend, kOne - blend, scale * kFadeReach);
}

// Builds a flame's frame from its direction and the view axis `v`. The direction is tilted away
// from the view axis, by more the closer the two lie, so a flame pointing at the viewer keeps some
// visible length. Rows 0 to 2 take the side, the facing and the length axis, row 3 the position.
void EftAura_BuildFlameMtx(Mtx44 *m, const Vec4 *dir, const Vec4 *pos, const Vec4 *v, f32 leanK) {
    const f32 e = Vec3_Dot(v, dir);
    Vec4 w = *v;
    f32 lean = e * leanK;
    // Turns the view axis round when it opposes the direction, so the tilt is the same whether the
    // flame points towards the viewer or away.
    if (e < kZero) {
        lean = -e * leanK;
        Vec4_Scale(&w, v, kMinusOne);
    }
    Vec3_Sub(&w, dir, &w);
    Vec3_Normalize(&w, &w);
    Vec3_Scale(&w, &w, lean);
    Vec4 x, y, z;
    Vec3_Add(&y, dir, &w);
    Vec3_Normalize(&y, &y);
    // The side axis is perpendicular to the view axis, which turns the flat flame towards the
    // viewer.
    Vec3_Cross(&x, v, &y);
    Vec3_Normalize(&x, &x);
    Vec3_Cross(&z, &x, &y);
    Vec3_Normalize(&z, &z);
    Mtx_StoreIdentity(m);
    for (int i = 0; i < 3; i++) {
        m->m[0][i] = x[i];
        m->m[1][i] = z[i];
        m->m[2][i] = y[i];
        m->m[3][i] = (*pos)[i];
    }
    m->m[0][3] = m->m[1][3] = m->m[2][3] = kZero;
    m->m[3][3] = kOne;
}

void EftAura_DrawFlames(EftAuraWork *a, int objId, f32 alpha) {
    EftAuraMgr *mgr = M();
    const EftAuraData *d = D();
    const View *view = EftGfx_Neighbours()->view();
    if (!mgr || !d || !view) return;
    Vec4 v;
    // The third column of the view matrix is the depth axis of the view, expressed in world space.
    Set(&v, view->world2view2.m[0][2], view->world2view2.m[1][2], view->world2view2.m[2][2], kZero);
    const bool special = a->flags & kEftAuraSpecial;
    const Vec4(*corners)[4] = special ? d->cornerB : d->corner;
    Vec4 fadeAt[kEftAuraFadeNodes];
    for (int i = 0; i < kEftAuraFadeNodes; i++) N()->nodePos(objId, d->fadeNode[i], &fadeAt[i]);
    const f32 A = alpha * (a->alpha * a->alphaScale);
    const f32 blend = d->prm.fadeBlend, blendRest = kOne - blend, reach = a->scale * kFadeReach;
    const int slotStage = N()->stageFlagOn();
    for (GAddr at = mgr->flameUsed; at;) {
        const EftAuraFlame *fl = Flame(at);
        at = fl->next;
        if (fl->objId != objId) continue;
        // Second flames are stepped, never drawn; everything up to the packet writes no register
        // and draws no random number, so they are left before their matrix and projection.
        if (fl->flags & kEftFlameSecond) continue;
        Vec4 dir = fl->dir;
        dir.w = kZero;
        if (d->part[fl->part].nodeRef >= 0) {
            // `k` measures how far the flame points along the view, whichever way. The more it
            // does, the more it is bent horizontally towards the reference point: by 0.5 when
            // fully in line, by nothing when seen from the side.
            f32 k = Vec3_Dot(&v, &dir);
            if (k < kZero) k = -k;
            Vec4 u;
            Vec3_Sub(&u, &a->partRef[fl->part], &fl->pos);
            u.y = kZero;
            Vec3_Normalize(&u, &u);
            dir.x = dir.x + k * u.x * kRefBend;
            dir.z = dir.z + k * u.z * kRefBend;
        }
        Vec3_Normalize(&dir, &dir);
        Mtx44 m;
        EftAura_BuildFlameMtx(&m, &dir, &fl->pos, &v, d->prm.lean);
        const f32 W = (fl->stretch * fl->scale) * a->sizeScale;
        const f32 H = a->sizeScale * (fl->scale * fl->size);
        IVec4 sp[4];
        Vec4 local[4], world[4];
        for (int i = 0; i < 4; i++) {
            const Vec4 &c = corners[fl->layer][i];
            // Local x runs along the side axis, y along the facing and z along the length. The
            // `end` factor then scales z of corners 2 and 3 only.
            Set(&local[i], W * c.x, c.y * fl->scale, H * c.z, kOne);
            if (i >= 2) local[i].z = local[i].z * fl->end;
        }
        // The corner products write no register: all four in one call, whether or not a corner
        // projected before them leaves the screen.
        Mtx_MulVec4N(world, &m, local, 4);
        // So do the projections: all four in one batch, though the test stops at the first
        // corner off screen.
        Vu0Cur_ProjectEach(sp, world, 4);
        bool shown = true;
        // The unsigned casts turn negative coordinates into huge values, so one comparison covers
        // both screen edges. A flame with a single corner outside is dropped whole, not clipped.
        for (int i = 0; i < 4 && shown; i++)
            shown = static_cast<u32>(sp[i].x) <= kScreenMax && static_cast<u32>(sp[i].y) <= kScreenMax && sp[i].z >= 0;
        if (!shown) continue;
        if (!gOtCur) return;
        // Texture corners and fades touch no register either, so only a packet that is written
        // takes them.
        Vec4 st[4];
        f32 fade[4];
        for (int i = 0; i < 4; i++) {
            // Dividing by the projected w gives perspective-correct texturing; the scaled z is
            // later written beside the colour as the corner's Q value.
            Vec4_Scale(&st[i], &d->uv[fl->layer * 2 + fl->flip][i], kOne / f32::fromInt(sp[i].w));
            fade[i] = NodeFade(&world[i], fadeAt, blend, blendRest, reach);
            // Corners 0 and 1 are the flame's base and stay faint, so it seems to grow out of the
            // body.
            if (i < 2) fade[i] = fade[i] * kNearFade;
        }
        auto *pkt = static_cast<u8 *>(EftPut_Take(kEftAuraFlamePktBytes));
        // No packet space left ends the whole draw; the remaining flames are left out for this
        // call.
        if (!pkt) return;
        auto *w32 = reinterpret_cast<u32 *>(pkt);
        auto *w64 = reinterpret_cast<u64 *>(pkt);
        // Layout in 64-bit words: 0 and 1 hold the transfer tag and VIF codes, 2 and 3 the GIF tag
        // and register list, 4 the primitive, 5 the texture, and 6 to 17 four corners of three
        // words each. That makes 144 bytes, which kEftAuraFlamePktBytes must cover.
        w32[0] = kPktTag;
        w32[1] = 0;
        w32[2] = kVifFlush;
        w32[3] = kVifDirect;
        w64[2] = kPktGifTag;
        w64[3] = kPktRegs;
        w64[4] = kPktPrim;
        w64[5] = fl->flags & kEftFlameSpecial ? a->tex[1 + (fl->tex & 1)] : a->tex[0];
        // Keeps the low 8 bits and does not clamp: 256 would become 0. The limits that
        // EftAura_StepFlames puts on the colour therefore matter here.
        const auto byte = [](f32 x) { return static_cast<u64>(static_cast<u32>(x.toInt()) & 0xFF); };
        const u64 rgb = byte(fl->color.x * kColourByteMax) | byte(fl->color.y * kColourByteMax) << 8 |
                        byte(fl->color.z * kColourByteMax) << 16;
        s32 zsum = 0;
        for (int i = 0; i < 4; i++) {
            const u64 al = byte(fade[i] * (A * (fl->color.w * kColourByteMax)));
            w64[6 + 3 * i] = rgb | al << 24 | static_cast<u64>(st[i].z.bits) << 32;
            w64[7 + 3 * i] = EftPut_St(st[i].x, st[i].y);
            w64[8 + 3 * i] = (static_cast<u64>(sp[i].x) & 0xFFFF) | (static_cast<u64>(sp[i].y) & 0xFFFF) << 16 |
                             (static_cast<u64>(static_cast<u32>(sp[i].z) & kZMask)) << 32 | kXyzTop;
            // Added as unsigned values because a signed overflow would be undefined.
            zsum = static_cast<s32>(static_cast<u32>(zsum) + static_cast<u32>(sp[i].z));
        }
        // The sum of four corners shifted by 10 equals their average divided by 256: four corners
        // at 65536 give bucket 256. The result is then held within 0 to 4095, the range of the
        // depth buckets.
        int depth = zsum >> kDepthShift;
        if (depth < 0) depth = 0;
        if (depth >= kDepthBuckets) depth = kDepthBuckets - 1;
        EftPut_Link(pkt, depth, slotStage ? kFlameSlotStage : fl->alt ? kFlameSlotAlt : 0);
    }
}
