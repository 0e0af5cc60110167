// Collision primitives and the stage mesh walk. Operation order follows the console routines
// step by step: results must be bit-identical for replays and online play.
#include <cstring>
#include <initializer_list>

#include <algorithm>
#include <vector>

#include "battle/stage/col.h"
#include "battle/stage/col_bounds.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kBig = F32(0x501502F9);      // 1.0e10
constexpr f32 kTol = F32(0x3A83126F);      // 0.001
// Serves as the slack that ColBox_TestSegment adds to each half extent, and as the squared speed
// below which ColSphere_SweepMoved takes two spheres as not moving relative to each other.
constexpr f32 kTiny = F32(0x03C80000);     // 1.1754944e-36
constexpr f32 kEpsVol = F32(0x358637BD);   // 1e-6
constexpr f32 kEps6 = F32(0x358637BD);     // 1e-6
constexpr f32 kEps12 = F32(0x2B8CBCCC);    // 1e-12
constexpr f32 kEps9 = F32(0x3089705F);     // 1e-9
constexpr f32 kLineEps = F32(0x38D1B717);  // 0.0001
constexpr f32 kNoDet = F32(0x447A0001);    // 1000.0001
// The distance ColTri_DistSqPoint reports for a degenerate triangle. kFilterMaxRadiusSq has the
// same pattern, and the sphere filter relies on that: raising the filter's limit alone would let
// it reject what the full test accepts.
constexpr f32 kFar = F32(0x4CBEBC20);      // 1.0e8
constexpr f32 kBest = F32(0x7F7FFFFE);     // 3.4028232e38
constexpr f32 kFaceDot = F32(0xBA83126E);  // -0.001
constexpr f32 kObbPos = F32(0xB727C5AC);   // -1e-5
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kDiscriminantAcScale = F32(0xC0800000);  // -4: b * b - 4 * a * c

// The walk variables live in the program's data, inside the memory image.
ColWalkState sWalk;
// The walk in progress: callers' boxes and contexts may live on the host stack.
ColWalkCb sWalkCb;
// One set of walk variables serves every mesh walk, so a callback that starts another walk on a
// mesh with nodes would replace the callback, context, count and budget of the walk it was called
// from.
void *sWalkCtx;
u16 *sWalkBuf;
// The sphere of a sphere walk over a noted mesh (else null: no subtree is skipped).
const CpSphere *sWalkSphere;
bool sSphereSkip = true;
// Meshes noted by the stage file check, sorted.
PORT_HOST_STATE std::vector<GAddr> sBounded;

f32 Abs(f32 v) { return f32{v.bits & 0x7FFFFFFFu}; }
f32 Dot(const Vec4 &a, const Vec4 &b) { return Vec3_Dot(&a, &b); }
Vec4 Sub(const Vec4 &a, const Vec4 &b) {
    Vec4 r;
    Vec3_Sub(&r, &a, &b);
    return r;
}
Vec4 Cross(const Vec4 &a, const Vec4 &b) {
    Vec4 r;
    Vec3_Cross(&r, &a, &b);
    return r;
}
Vec4 Norm(const Vec4 &v) {
    Vec4 r;
    Vec3_Normalize(&r, &v);
    return r;
}
Vec4 P3(f32 x, f32 y, f32 z) { return Vec4{x, y, z, kOne}; }
f32 Clamp01(f32 v) { return v < kZero ? kZero : (v > kOne ? kOne : v); }

template <class T>
T *Ptr(GAddr a) {
    return static_cast<T *>(Port_Ptr(a));
}

// The console floats' compare (sign and magnitude read as a signed integer, so +0 == -0), done
// here without the call: the mesh walk and the sphere filter make a great many.
inline int Key(f32 v) {
    // Negating the magnitude turns a sign-and-magnitude pattern into an ordinary integer order:
    // -2.0 has magnitude 0x40000000 and becomes -0x40000000, below the key of any positive value,
    // while both zeros give 0.
    return (v.bits & 0x80000000u) ? -static_cast<int>(v.bits & 0x7FFFFFFFu) : static_cast<int>(v.bits);
}
inline bool Gt(f32 a, f32 b) { return Key(a) > Key(b); }

constexpr int kFarSlackNum = 17, kFarSlackDen = 16;  // the squared margin, 1.0625
constexpr u32 kFilterCoordMag = 0x47800000u;     // 65536: larger coordinates take the full test
constexpr u32 kFilterMinRadiusSq = 0x2B8CBCCCu;  // 1e-12: smaller spheres take the full test
constexpr u32 kFilterMaxRadiusSq = 0x4CBEBC20u;  // 1e8: a degenerate triangle's distance reads as this

// A pattern's value in whole units of 2^-24 (coordinates, under 2^16) or 2^-48 (squared
// radii, under 2^27), rounded down (up = false) or up: the filter below bounds the box distance
// with whole numbers. Patterns under exponent field 1 are read as the console reads them (zero).
using Wide = __int128;
// Splits the float into a whole mantissa and a shift, then rounds toward the asked side. 1.0 has
// exponent field 127, so its mantissa 2^23 shifts left by 1 and gives 2^24 units.
inline s64 FixCoord(f32 v, bool up) {
    const u32 mag = v.bits & 0x7FFFFFFFu, e = mag >> 23;
    const u64 m = e ? (mag & 0x7FFFFFu) | 0x800000u : 0;
    const int sh = static_cast<int>(e) - 126;  // value = m * 2^sh units
    // The shift is capped at 63 because shifting a 64-bit value by 64 or more is undefined; a
    // mantissa under 2^24 is already gone long before that.
    const int down = sh < 0 ? (-sh < 63 ? -sh : 63) : 0;
    const u64 q = sh >= 0 ? m << sh : m >> down;
    // The magnitude grows by one unit when bits were lost and the rounding goes away from zero: up
    // for a positive value, down for a negative one. 2^-25 gives 0 down and 1 up; -2^-25 gives -1
    // down and 0 up.
    const u64 mag24 = q + ((up != ((v.bits >> 31) != 0)) && sh < 0 && (q << down) != m ? 1 : 0);
    return (v.bits & 0x80000000u) ? -static_cast<s64>(mag24) : static_cast<s64>(mag24);
}
Wide FixRadiusSqUp(f32 v) {
    const u32 mag = v.bits & 0x7FFFFFFFu, e = mag >> 23;
    if (e == 0) return 0;
    const Wide m = (mag & 0x7FFFFFu) | 0x800000u;
    const int sh = static_cast<int>(e) - 102;
    if (sh >= 0) return m << sh;
    // The mantissa is under 2^24, so after a shift of 32 or more only a fraction of one unit is
    // left, and rounding that up gives 1. The early return also keeps the shift below within
    // range.
    if (sh <= -32) return 1;
    return (m >> -sh) + ((m & ((Wide{1} << -sh) - 1)) != 0 ? 1 : 0);
}

// The filter below: something lies so far outside the sphere that the distance routine, whatever
// its roundings, finds it outside too: the distance from the centre to its box exceeds the radius
// by 3 % (6 % squared) and the box is no wider on any axis than that distance. The routine's
// rounding error is then a few units in the last place of the squared distance (its terms are
// within a few times it), far below the margin. The box distance and widths are only a filter:
// what it passes is tested as before. They are worked out in whole units of 2^-24 (squares
// 2^-48), the distance rounded down and the widths and radius up, so the filter holds only where
// the exact values do; emulated float steps would cost far more on the many triangles and nodes
// a fighter's box takes in.

// The sphere's side of the filter, kept for the last sphere seen: a walk tests one sphere against
// a great many boxes.
struct SphereBounds {
    u32 key[4];  // centre x, y, z and squared radius patterns
    bool usable;
    // Both roundings are kept because each side of a box needs its own: the gap above the centre
    // is measured from up and the gap below it from down, so neither gap comes out too large.
    s64 down[3], up[3];  // the centre rounded down and up
    Wide radiusSqUp;
};
SphereBounds sSphereBounds{};  // the all-zero sphere: radius square 0, never usable

// Returns a reference to the single cached entry, which the next call with a different sphere
// overwrites. The key holds the squared radius and not the radius, because the filter works with
// the square alone.
const SphereBounds &BoundsOf(const CpSphere *sph) {
    SphereBounds &b = sSphereBounds;
    const Vec4 &p = sph->center;
    const u32 rsq = sph->radiusSq.bits;
    if (b.key[0] == p.x.bits && b.key[1] == p.y.bits && b.key[2] == p.z.bits && b.key[3] == rsq) return b;
    b.key[0] = p.x.bits, b.key[1] = p.y.bits, b.key[2] = p.z.bits, b.key[3] = rsq;
    // The patterns are compared as unsigned integers, which orders positive floats by value and
    // puts those with the sign bit set above the upper limit.
    b.usable = rsq >= kFilterMinRadiusSq && rsq < kFilterMaxRadiusSq;  // negative ones too
    for (int i = 0; i < 3; i++)
        if ((p[i].bits & 0x7FFFFFFFu) >= kFilterCoordMag) b.usable = false;
    // The key is already stored, so an unusable sphere is remembered as such and later calls
    // return at once without repeating the range checks.
    if (!b.usable) return b;  // the whole-number forms hold only in the filter's ranges
    for (int i = 0; i < 3; i++) {
        b.down[i] = FixCoord(p[i], false);
        b.up[i] = FixCoord(p[i], true);
    }
    b.radiusSqUp = FixRadiusSqUp(sph->radiusSq);
    return b;
}

// The box lo..hi (per axis, lo not above hi) clearly outside the sphere.
bool ClearlyOutsideBox(const SphereBounds &s, const f32 *lo, const f32 *hi) {
    // False means only that the filter cannot tell, and the caller must go on to its full test.
    // True is the answer that lets a triangle or a whole subtree be skipped.
    if (!s.usable) return false;
    s64 width[3];
    Wide distSq = 0;
    for (int i = 0; i < 3; i++) {
        if ((lo[i].bits & 0x7FFFFFFFu) >= kFilterCoordMag || (hi[i].bits & 0x7FFFFFFFu) >= kFilterCoordMag)
            return false;
        const s64 loDown = FixCoord(lo[i], false), hiUp = FixCoord(hi[i], true);
        // At most one of the two gaps is positive, since the box lies on one side of the centre or
        // spans it. A spanned axis adds nothing, and a centre inside the box leaves distSq at 0,
        // which fails the margin test.
        const s64 above = loDown - s.up[i], below = s.down[i] - hiUp;
        const s64 g = above > 0 ? above : below > 0 ? below : 0;
        distSq += static_cast<Wide>(g) * g;
        width[i] = hiUp - loDown;
    }
    // For radius 1 and a box starting 1.02 away, 1.0404 * 16 is about 16.6 and not above 17, so
    // the full test runs. At 1.04 the product is about 17.3 and the box passes this step.
    if (!(distSq * kFarSlackDen > s.radiusSqUp * kFarSlackNum)) return false;
    // A box 2 away and 3 wide is refused here, since 9 exceeds 4. Large triangles seen from close
    // by therefore go to the full test, whose rounding error grows with their size.
    for (const s64 w : width)
        if (static_cast<Wide>(w) * w > distSq) return false;
    return true;
}

// Builds the triangle's own box with the integer compare and asks ClearlyOutsideBox. The usable
// check comes first so that spheres outside the filter's ranges do not pay for the box.
bool ClearlyOutside(const CpSphere *sph, const CpTri *tri) {
    const SphereBounds &s = BoundsOf(sph);
    if (!s.usable) return false;
    f32 lo[3], hi[3];
    for (int i = 0; i < 3; i++) {
        lo[i] = hi[i] = tri->v[0][i];
        for (int k = 1; k < 3; k++) {
            const f32 v = tri->v[k][i];
            if (Gt(lo[i], v)) lo[i] = v;
            if (Gt(v, hi[i])) hi[i] = v;
        }
    }
    return ClearlyOutsideBox(s, lo, hi);
}
}  // namespace

// The starting depth in ColObb_Contact, where the first axis tried must come out lower so that a
// winning axis is recorded.
f32 Col_ObbFarDepth() { return F32(0x7F7FFFFF); }  // start-up data: above any overlap

// ---- setters ----

void ColBox_SetCenterHalf(ColBox *box, const Vec4 *c, const Vec4 *h) {
    for (int i = 0; i < 3; i++) {
        box->min[i] = (*c)[i] - (*h)[i];
        box->max[i] = (*c)[i] + (*h)[i];
    }
}

// The console's compare, inline: the effect passes grow a box of twelve points per capsule.
void ColBox_AddPointKeepW(ColBox *box, const Vec4 *pt) {
    for (int i = 0; i < 3; i++) {
        if (Key((*pt)[i]) < Key(box->min[i])) box->min[i] = (*pt)[i];
        if (Key(box->max[i]) < Key((*pt)[i])) box->max[i] = (*pt)[i];
    }
}

// Besides growing the box, this writes 1 into the caller's w. Callers with a constant point, or
// with a w they need, use ColBox_AddPointKeepW.
void ColBox_AddPoint(ColBox *box, Vec4 *pt) {
    ColBox_AddPointKeepW(box, pt);
    pt->w = kOne;
}

void ColBox_GetCenter(const ColBox *b, Vec4 *out) {
    *out = P3((b->min[0] + b->max[0]) * kHalf, (b->min[1] + b->max[1]) * kHalf, (b->min[2] + b->max[2]) * kHalf);
}

void ColBox_GetHalf(const ColBox *b, Vec4 *out) {
    *out = P3((b->max[0] - b->min[0]) * kHalf, (b->max[1] - b->min[1]) * kHalf, (b->max[2] - b->min[2]) * kHalf);
}

void ColBox_GetSize(const ColBox *b, Vec4 *out) {
    *out = P3(b->max[0] - b->min[0], b->max[1] - b->min[1], b->max[2] - b->min[2]);
}

// The limits are inverted so that the first point added, if its coordinates lie within 1e10, sets
// both min and max. Until then ColBox_Overlaps finds such a box apart from any ordinary one.
void ColBox_SetEmpty(ColBox *box) {
    for (int i = 0; i < 3; i++) box->min[i] = kBig, box->max[i] = -kBig;
}

// Keeps radiusSq in step with radius. The triangle test and its filter read the square while other
// tests read the radius, so setting one field by hand would make them disagree.
void ColSphere_Set(CpSphere *sph, const Vec4 *pos, f32 radius) {
    Vec4 p = *pos;  // pos may be the sphere's own centre
    sph->center = P3(p.x, p.y, p.z);
    sph->radius = radius;
    sph->radiusSq = radius * radius;
}

void ColCapsule_Set(CpCapsule *cap, const Vec4 *a, const Vec4 *b, f32 radius) {
    cap->a = *a;
    cap->b = *b;
    cap->radius = radius;
}

void ColSeg_Set(ColSeg *seg, const Vec4 *a, const Vec4 *b) {
    Vec4 pa = *a, pb = *b;
    seg->a = P3(pa.x, pa.y, pa.z);
    seg->b = P3(pb.x, pb.y, pb.z);
}
void ColSeg_Set2(ColSeg *seg, const Vec4 *a, const Vec4 *b) { ColSeg_Set(seg, a, b); }

void ColTri_Set(CpTri *tri, const Vec4 *a, const Vec4 *b, const Vec4 *c, const Vec4 *nrm) {
    tri->v[0] = *a, tri->v[1] = *b, tri->v[2] = *c, tri->nrm = *nrm;
}

void ColRay_FromSeg(ColRay *ray, const ColSeg *seg) {
    // The segment is copied first, so the ray may share its storage; otherwise writing the origin
    // could spoil the points still needed for the direction.
    ColSeg s = *seg;
    ray->origin = s.a;
    ray->dir = Norm(Sub(s.b, s.a));
}

// Prepares what ColSweep_TestTri reads: the sphere at the capsule's a end, the unit direction
// toward b, and the length. All are derived here, so a changed capsule needs a new call.
void ColSweep_FromCapsule(CpSweep *sw, const CpCapsule *cap) {
    sw->cap = *cap;
    sw->sphere.center = cap->a;
    sw->sphere.radius = cap->radius;
    sw->sphere.radiusSq = cap->radius * cap->radius;
    Vec4 d;
    Vec4_Sub(&d, &cap->b, &cap->a);
    sw->delta = d;
    sw->length = Port_sqrtf(Dot(d, d));
    if (sw->length > kZero) {
        Vec4_Scale(&sw->dir, &d, kOne / sw->length);
    } else {
        // A capsule without length gets a zero direction instead of a division by zero.
        // ColSweep_TestTri then finds a dot product of 0, above its -0.001 limit, and reports no
        // hit.
        sw->dir = Vec4{kZero, kZero, kZero, kOne};
    }
}

void ColSeg_GetMidpoint(const ColSeg *seg, Vec4 *out) {
    Vec4 s;
    Vec4_Add(&s, &seg->a, &seg->b);
    Vec4_Scale(out, &s, kHalf);
    // The four-component sum and scale also mixed the two w values, so w is set back to 1 to mark
    // a point.
    out->w = kOne;
}

void ColSeg_GetMidpoint3(Vec4 *out, const ColSeg *seg) {
    *out = P3((seg->a.x + seg->b.x) * kHalf, (seg->a.y + seg->b.y) * kHalf, (seg->a.z + seg->b.z) * kHalf);
}

// Pushes both ends outward by the radius, so the segment reaches the tips of the round caps. With
// ends at x = 0 and 4 and radius 1 it runs from -1 to 5.
void ColCapsule_GetLongSegDir(ColSeg *out, Vec4 *dir, const CpCapsule *cap) {
    CpCapsule c = *cap;
    Vec4 d = Norm(Sub(c.b, c.a)), rd;
    Vec3_Scale(&rd, &d, c.radius);
    Vec4 a = Sub(c.a, rd), b;
    Vec3_Add(&b, &c.b, &rd);
    out->a = a, out->b = b;
    if (dir) *dir = P3(d.x, d.y, d.z);
}
void ColCapsule_GetLongSeg(ColSeg *out, const CpCapsule *cap) { ColCapsule_GetLongSegDir(out, nullptr, cap); }

// The sphere is centred halfway between the ends and its radius is half their distance plus the
// capsule's: ends 4 apart with radius 1 give radius 3, which just reaches both caps.
void ColCapsule_GetBoundSphere(CpSphere *out, const CpCapsule *cap) {
    CpCapsule c = *cap;
    out->center = P3((c.a.x + c.b.x) * kHalf, (c.a.y + c.b.y) * kHalf, (c.a.z + c.b.z) * kHalf);
    out->radius = kHalf * Vec3_Dist(&c.a, &c.b) + c.radius;
    out->radiusSq = out->radius * out->radius;
}

void ColBounds_AddSphere(ColBox *box, const CpSphere *s) {
    Vec4 hi = P3(s->center.x + s->radius, s->center.y + s->radius, s->center.z + s->radius);
    Vec4 lo = P3(s->center.x - s->radius, s->center.y - s->radius, s->center.z - s->radius);
    ColBox_AddPoint(box, &hi);
    ColBox_AddPoint(box, &lo);
}

void ColBounds_OfSeg(ColBox *box, const ColSeg *seg) {
    ColBox_SetEmpty(box);
    ColBox_AddPointKeepW(box, &seg->a);
    ColBox_AddPointKeepW(box, &seg->b);
}

void ColBounds_OfSphere(ColBox *box, const CpSphere *sph) {
    ColBox_SetEmpty(box);
    ColBounds_AddSphere(box, sph);
}

void ColBounds_OfCapsule(ColBox *box, const CpCapsule *cap) {
    ColBox_SetEmpty(box);
    // Each end is moved by the radius along one axis at a time, which gives the exact extent of
    // its cap: 3 axes, 2 ends and 2 directions make twelve points.
    for (int axis = 0; axis < 3; axis++) {
        for (const Vec4 *end : {&cap->a, &cap->b}) {
            Vec4 p = *end, q = *end;
            p[axis] = p[axis] + cap->radius;
            q[axis] = q[axis] - cap->radius;
            ColBox_AddPointKeepW(box, &p);
            ColBox_AddPointKeepW(box, &q);
        }
    }
}

void ColBounds_OfObb(ColBox *box, const ColObb *obb) {
    ColBox_SetEmpty(box);
    for (const Vec4 &c : obb->world) ColBox_AddPointKeepW(box, &c);
}

int Col_NearEq(f32 a, f32 b, f32 eps) { return Abs(a - b) <= eps; }

// Evaluates v0 + s * e0 + t * e1, the same parameters ColTri_DistSqPoint returns. The w of out is
// not written, so callers that need a point set it themselves.
void ColTri_GetPoint(Vec4 *out, const CpTri *tri, f32 s, f32 t) {
    const Vec4 &v0 = tri->v[0];
    Vec4 e0 = Sub(tri->v[1], v0), e1 = Sub(tri->v[2], v0);
    for (int i = 0; i < 3; i++) (*out)[i] = v0[i] + s * e0[i] + t * e1[i];
}

void ColObb_Init(ColObb *obb, const Vec4 *center, f32 hx, f32 hy, f32 hz) {
    obb->center = P3(center->x, center->y, center->z);
    obb->half = Vec4{hx, hy, hz, kOne};
    // Bits 0, 1 and 2 of the corner number pick the negative side on x, y and z: corner 0 is (hx,
    // hy, hz) and corner 5 is (-hx, hy, -hz). The corners are relative to the box's origin and do
    // not include center.
    for (int k = 0; k < 8; k++) obb->local[k] = P3(k & 1 ? -hx : hx, k & 2 ? -hy : hy, k & 4 ? -hz : hz);
}

// Moves the box to a new placement. Rows 0 to 2 become the axes and row 3 replaces the centre
// given to ColObb_Init, while half stays as it was, so the overlap tests expect rows of unit
// length.
void ColObb_Update(ColObb *obb, const Mtx44 *mtx) {
    Mtx44 m = *mtx;
    // The local copy lets mtx point at the box's own matrix or at other fields written below.
    obb->mtx = m;
    for (int i = 0; i < 3; i++) obb->axis[i].x = m.row[i].x, obb->axis[i].y = m.row[i].y, obb->axis[i].z = m.row[i].z;
    obb->center.x = m.row[3].x, obb->center.y = m.row[3].y, obb->center.z = m.row[3].z;
    for (int k = 0; k < 8; k++) Mtx_MulVec4(&obb->world[k], &m, &obb->local[k]);
}

// ---- box tests ----

int ColBox_Overlaps(const ColBox *a, const ColBox *b) {
    // A gap on a single axis is enough to separate the boxes. The compare is strict, so boxes that
    // share just a face, edge or corner count as overlapping.
    for (int i = 0; i < 3; i++)
        if (Gt(a->min[i], b->max[i]) || Gt(b->min[i], a->max[i])) return 0;
    return 1;
}
int ColNode_TestBox(const ColNode *node, const ColBox *box) { return ColBox_Overlaps(&node->box, box); }

int ColBox_ContainsPoint(const ColBox *box, const Vec4 *pt) {
    for (int i = 0; i < 3; i++)
        if (!(box->min[i] <= (*pt)[i] && (*pt)[i] <= box->max[i])) return 0;
    return 1;
}

int ColBox_HasVolume(const ColBox *box) {
    for (int i = 0; i < 3; i++)
        if (box->max[i] < box->min[i] + kEpsVol) return 0;
    return 1;
}

// Finds where a ray enters the box. For each axis on which the origin lies outside, the near plane
// is a candidate; the entry is on the candidate reached last, and the other two coordinates are
// then checked there.
int ColBox_ClipRay(const ColBox *box, const ColRay *ray, Vec4 *out) {
    const Vec4 o = ray->origin, d = ray->dir;
    f32 cand[3], t[3];
    bool outside[3], inside = true;
    for (int i = 0; i < 3; i++) {
        outside[i] = true;
        if (o[i] < box->min[i]) cand[i] = box->min[i];
        else if (o[i] > box->max[i]) cand[i] = box->max[i];
        else outside[i] = false, cand[i] = kZero;
        inside = inside && !outside[i];
    }
    if (inside) {
        *out = P3(o.x, o.y, o.z);
        return 1;
    }
    for (int i = 0; i < 3; i++) {
        // The -1 marks an axis that offers no plane, either because the origin is within its slab
        // or because the ray runs parallel to it. In the parallel case outside the slab, the
        // coordinate check below rejects the ray.
        t[i] = kMinusOne;
        if (outside[i] && d[i] != kZero) t[i] = (cand[i] - o[i]) / d[i];
    }
    // Picks the largest t, because the ray is inside the box only after it has crossed the last of
    // the near planes. For the box 0..1 and a ray from (-1, 0.5, 0.5) along +x, x wins with t = 1.
    int axis = t[0] < t[1] ? 1 : 0;
    if (t[axis] < t[2]) axis = 2;
    const f32 te = t[axis];
    if (te < kZero) return 0;
    Vec4 p = P3(kZero, kZero, kZero);
    for (int i = 0; i < 3; i++) {
        if (i == axis) {
            p[i] = cand[i];
            continue;
        }
        // The winning coordinate is taken straight from the plane, and just these computed ones
        // get the 0.001 allowance, so a ray grazing an edge is not lost to rounding.
        p[i] = o[i] + te * d[i];
        if (p[i] < box->min[i] - kTol || p[i] > box->max[i] + kTol) return 0;
    }
    // The w of out is left alone here, whereas an origin inside the box returns a full point with
    // w = 1.
    out->x = p.x, out->y = p.y, out->z = p.z;
    return 1;
}

// A separating axis test in the box's frame: first the three box axes, then the cross products of
// the segment with them. T runs from the box centre to the segment's midpoint, and d is half the
// segment.
int ColBox_TestSegment(const ColBox *box, const ColSeg *seg) {
    Vec4 c, e, m;
    ColBox_GetCenter(box, &c);
    ColBox_GetHalf(box, &e);
    ColSeg_GetMidpoint(seg, &m);
    Vec4 d = Sub(seg->b, m), T = Sub(m, c);
    f32 ad[3];
    for (int i = 0; i < 3; i++) {
        if (Abs(T[i]) > e[i] + Abs(d[i])) return 0;
        // The tiny addition keeps the cross product tests from separating by rounding alone when
        // the segment runs nearly parallel to a box axis and both sides of the compare are close
        // to zero.
        ad[i] = Abs(d[i]) + kTiny;
    }
    if (Abs(T.y * d.z - T.z * d.y) > e.y * ad[2] + e.z * ad[1]) return 0;
    if (Abs(T.z * d.x - T.x * d.z) > e.x * ad[2] + e.z * ad[0]) return 0;
    if (Abs(T.x * d.y - T.y * d.x) > e.x * ad[1] + e.y * ad[0]) return 0;
    return 1;
}

// ---- spheres ----

int ColSphere_TestSphere(const CpSphere *a, const CpSphere *b) {
    f32 r = a->radius + b->radius;
    // Squared distances avoid a square root, and the equality makes spheres that just touch count
    // as a hit.
    return Vec3_DistSq(&a->center, &b->center) <= r * r;
}

int ColSphere_ContactSphere(const CpSphere *a, const CpSphere *b, Vec4 *nrm, Vec4 *pos, f32 *depth) {
    f32 rsum = a->radius + b->radius;
    Vec4 d = Sub(a->center, b->center);
    f32 dd = Dot(d, d);
    if (dd > rsum * rsum) return 0;
    f32 dist = Port_sqrtf(dd);
    *depth = rsum - dist;
    for (int i = 0; i < 3; i++) (*nrm)[i] = d[i] / dist;
    for (int i = 0; i < 3; i++) (*pos)[i] = a->center[i] + (*nrm)[i] * (b->radius - *depth * kHalf);
    Vec4 n = *nrm;
    Vec3_Normalize(nrm, &n);
    return 1;
}

// Reduces two moving spheres to one: b moves by the difference of the moves while a stands still.
// The squared length goes along so that callers of ColSphere_SweepMoved can work it out once for
// many pairs.
int ColSphere_SweepSphere(const CpSphere *a, const CpSphere *b, const Vec4 *moveA, const Vec4 *moveB, f32 *t) {
    const Vec4 v = Sub(*moveB, *moveA);
    return ColSphere_SweepMoved(a, b, &v, Dot(v, v), t);
}

int ColSphere_SweepMoved(const CpSphere *a, const CpSphere *b, const Vec4 *move, f32 vv, f32 *t) {
    const Vec4 &v = *move;
    Vec4 s = Sub(b->center, a->center);
    f32 r = b->radius + a->radius;
    f32 c = Dot(s, s) - r * r;
    // Spheres that already overlap at the start hit at time 0, whatever their motion, even when
    // they are moving apart.
    if (c < kZero) {
        *t = kZero;
        return 1;
    }
    if (vv < kTiny) return 0;
    f32 bv = Dot(v, s);
    // The dot product is negative only while b approaches a. Past this point the spheres start
    // apart and close in, so the smaller root is the first contact.
    if (bv >= kZero) return 0;
    f32 disc = bv * bv - vv * c;
    if (disc < kZero) return 0;
    *t = (-bv - Port_sqrtf(disc)) / vv;
    return 1;
}

// Works out positions that part two spheres, each giving way by half, without changing the
// spheres. The normal runs from a to b and is written even when 0 is returned; the positions are
// not.
int ColSphere_SeparateSphere(const CpSphere *a, const CpSphere *b, Vec4 *posA, Vec4 *posB, Vec4 *nrm) {
    Vec4 n = Sub(b->center, a->center);
    f32 dist = Port_sqrtf(Dot(n, n));
    if (dist != kZero) {
        f32 inv = kOne / dist;
        n.x *= inv, n.y *= inv, n.z *= inv;
    } else {
        // Centres in the same place give no direction, so x is used to keep the normal at unit
        // length.
        n = Vec4{kOne, kZero, kZero, kZero};
    }
    n.w = kOne;
    *nrm = n;
    f32 rsum = a->radius + b->radius;
    if (dist > rsum && dist - rsum > kTol) return 0;
    // The extra 0.001 on each side leaves a small gap so that the pair does not touch again at
    // once. Radii 1 and 1 at distance 1.5 give a push of 0.251 and a new distance of 2.002.
    f32 push = (rsum - dist) * kHalf + kTol;
    for (int i = 0; i < 3; i++) {
        (*posA)[i] = a->center[i] - push * n[i];
        (*posB)[i] = b->center[i] + push * n[i];
    }
    return 1;
}

// Solves the quadratic with the direction's squared length taken as 1, so the ray must have a unit
// direction, as ColRay_FromSeg makes it.
int ColSphere_TestRay(const CpSphere *sph, const ColRay *ray, f32 *t, Vec4 *pos) {
    Vec4 m = Sub(ray->origin, sph->center);
    f32 b = Dot(m, ray->dir), c = Dot(m, m) - sph->radius * sph->radius;
    // An origin outside the sphere with the ray leading away cannot hit. An origin inside has a
    // negative c and goes on, to be reported at distance 0 by the clamp below.
    if (c > kZero && b > kZero) return 0;
    f32 disc = b * b - c;
    if (disc < kZero) return 0;
    f32 tt = -b - Port_sqrtf(disc);
    if (tt < kZero) tt = kZero;
    *t = tt;
    for (int i = 0; i < 3; i++) (*pos)[i] = ray->origin[i] + tt * ray->dir[i];
    pos->w = kOne;
    return 1;
}

// Intersects the endless line through pa and pb, with t = 0 at pa and 1 at pb and neither value
// limited to that range. Each output pointer may be null.
int ColSphere_TestLine(const CpSphere *sph, const Vec4 *pa, const Vec4 *pb, int *count, f32 *t0, f32 *t1) {
    const Vec4 &a = *pa, &c = sph->center;
    Vec4 d = Sub(*pb, a), ac = Sub(a, c);
    f32 A = Dot(d, d);
    f32 B = kTwo * Dot(d, ac);
    f32 C = c.x * c.x + c.y * c.y + c.z * c.z + a.x * a.x + a.y * a.y + a.z * a.z - kTwo * Dot(a, c) -
            sph->radius * sph->radius;
    f32 disc = B * B + (A * kDiscriminantAcScale) * C;
    if (disc < kZero) return 0;
    if (A == kZero) A = kLineEps;
    if (disc != kZero) {
        f32 root = Port_sqrtf(B * B + (A * kDiscriminantAcScale) * C);
        if (count) *count = 2;
        // t0 is the farther crossing and t1 the nearer. For a unit sphere at the origin and a line
        // from x = -3 to -2, A = 1, B = -6 and C = 8, so the root is 2, t0 = 4 and t1 = 2.
        if (t0) *t0 = (root - B) / (A + A);
        if (t1) *t1 = (-B - root) / (A + A);
    } else {
        // A tangent line has one crossing: t1 is not written here, so callers must look at count
        // before they read it.
        if (count) *count = 1;
        if (t0) *t0 = -B / (A + A);
    }
    return 1;
}

// Solves for the weights u of v[1] and v of v[2] from dot products with the edges. A part of pt
// perpendicular to the triangle drops out, so the point need not lie in the plane: its projection
// is what gets tested.
int ColTri_ContainsPoint(const CpTri *tri, const Vec4 *pt) {
    const Vec4 &v0 = tri->v[0];
    Vec4 e0 = Sub(tri->v[1], v0), e1 = Sub(tri->v[2], v0), p = Sub(*pt, v0);
    f32 b = Dot(e0, e0), c = Dot(e0, e1), e = Dot(e1, e1), f = Dot(p, e0), g = Dot(p, e1);
    f32 det = c * c - b * e;
    f32 inv = det == kZero ? kNoDet : kOne / det;
    f32 u = (c * g - e * f) * inv;
    if (u < kZero || u > kOne) return 0;
    f32 v = (c * f - b * g) * inv;
    return v >= kZero && u + v <= kOne;
}

// Closest point of a triangle to a point, by the seven regions of the parameter plane.
f32 ColTri_DistSqPoint(const Vec4 *pt, const CpTri *tri, f32 *sOut, f32 *tOut) {
    const Vec4 &v0 = tri->v[0];
    Vec4 e0 = Sub(tri->v[1], v0), e1 = Sub(tri->v[2], v0), D = Sub(v0, *pt);
    // The squared distance is a quadratic in s and t with these coefficients. The unscaled s and t
    // below locate its minimum, and their signs, with s + t against det, tell which region of the
    // plane it is in.
    f32 a = Dot(e0, e0), b = Dot(e0, e1), c = Dot(e1, e1), d = Dot(D, e0), e = Dot(D, e1), f = Dot(D, D);
    f32 det = Abs(a * c - b * b);
    // The edges are parallel or a side has no length, so there is no plane to solve in. The far
    // value is returned and sOut and tOut are left unwritten.
    if (det < kEps9) return kFar;
    f32 s = b * e - c * d, t = b * d - a * e, sq;
    if (s + t <= det) {
        if (s < kZero) {
            if (t < kZero) {  // region 4
                if (d < kZero) {
                    t = kZero;
                    if (-d >= a) s = kOne, sq = a + kTwo * d + f;
                    else s = -d / a, sq = d * s + f;
                } else {
                    s = kZero;
                    if (e >= kZero) t = kZero, sq = f;
                    else if (-e >= c) t = kOne, sq = c + kTwo * e + f;
                    else t = -e / c, sq = e * t + f;
                }
            } else {  // region 3
                s = kZero;
                if (e >= kZero) t = kZero, sq = f;
                else if (-e >= c) t = kOne, sq = c + kTwo * e + f;
                else t = -e / c, sq = e * t + f;
            }
        } else if (t < kZero) {  // region 5
            t = kZero;
            if (d >= kZero) s = kZero, sq = f;
            else if (-d >= a) s = kOne, sq = a + kTwo * d + f;
            else s = -d / a, sq = d * s + f;
        } else {  // region 0
            f32 inv = kOne / det;
            s = s * inv, t = t * inv;
            sq = s * (a * s + b * t + kTwo * d) + t * (b * s + c * t + kTwo * e) + f;
        }
    } else if (s < kZero) {  // region 2
        f32 tmp0 = b + d, tmp1 = c + e;
        if (tmp1 > tmp0) {
            f32 numer = tmp1 - tmp0, denom = a - kTwo * b + c;
            if (numer >= denom) s = kOne, t = kZero, sq = a + kTwo * d + f;
            else
                s = numer / denom, t = kOne - s,
                sq = s * (a * s + b * t + kTwo * d) + t * (b * s + c * t + kTwo * e) + f;
        } else {
            s = kZero;
            if (tmp1 <= kZero) t = kOne, sq = c + kTwo * e + f;
            else if (e >= kZero) t = kZero, sq = f;
            else t = -e / c, sq = e * t + f;
        }
    } else if (t < kZero) {  // region 6
        f32 tmp0 = b + e, tmp1 = a + d;
        if (tmp1 > tmp0) {
            f32 numer = tmp1 - tmp0, denom = a - kTwo * b + c;
            if (numer >= denom) t = kOne, s = kZero, sq = c + kTwo * e + f;
            else
                t = numer / denom, s = kOne - t,
                sq = s * (a * s + b * t + kTwo * d) + t * (b * s + c * t + kTwo * e) + f;
        } else {
            t = kZero;
            if (tmp1 <= kZero) s = kOne, sq = a + kTwo * d + f;
            else if (d >= kZero) s = kZero, sq = f;
            else s = -d / a, sq = d * s + f;
        }
    } else {  // region 1
        // The nearest point is on the edge between v[1] and v[2]. For corners (0,0), (1,0), (0,1)
        // and the point (2,2), numer = 1 and denom = 2, so s = t = 0.5 and the squared distance is
        // 4.5.
        f32 numer = c + e - b - d;
        if (numer <= kZero) {
            s = kZero, t = kOne, sq = c + kTwo * e + f;
        } else {
            f32 denom = a - kTwo * b + c;
            if (numer >= denom) s = kOne, t = kZero, sq = a + kTwo * d + f;
            else
                s = numer / denom, t = kOne - s,
                sq = s * (a * s + b * t + kTwo * d) + t * (b * s + c * t + kTwo * e) + f;
        }
    }
    if (sOut) *sOut = s;
    if (tOut) *tOut = t;
    // Rounding can push a distance near zero slightly below it, and the sign is dropped so that
    // the result is still usable as a square.
    return Abs(sq);
}

// The cheap filter comes first and settles triangles that are far off; the rest get the exact
// distance. pos is the point of the triangle nearest the centre and is written on a hit only.
int ColSphere_TestTri(Vec4 *pos, const CpSphere *sph, const CpTri *tri) {
    if (ClearlyOutside(sph, tri)) return 0;
    f32 s, t;
    f32 d = ColTri_DistSqPoint(&sph->center, tri, &s, &t);
    if (d > sph->radiusSq) return 0;
    ColTri_GetPoint(pos, tri, s, t);
    pos->w = kOne;
    return 1;
}

int ColSeg_TestTri(const ColSeg *seg, const CpTri *tri, Vec4 *pos, f32 *dist) {
    const Vec4 &v0 = tri->v[0];
    Vec4 ab = Sub(tri->v[1], v0), ac = Sub(tri->v[2], v0), qp = Sub(seg->a, seg->b);
    Vec4 n = Cross(ab, ac);
    f32 d = Dot(qp, n);
    // Just segments that run against the normal of the winding v[0], v[1], v[2] can hit. Those
    // that run along it, parallel segments and triangles without area all stop here.
    if (d <= kZero) return 0;
    Vec4 ap = Sub(seg->a, v0);
    f32 t = Dot(ap, n);
    *dist = t;
    if (t < kZero || t > d) return 0;
    Vec4 e = Cross(qp, ap);
    f32 v = Dot(ac, e);
    // The weights are compared with d instead of 1, which puts off the division until the hit is
    // certain.
    if (v < kZero || v > d) return 0;
    f32 w = -Dot(ab, e);
    if (w < kZero || v + w > d) return 0;
    f32 ood = kOne / d;
    v = v * ood, w = w * ood;
    *dist = t * ood;
    f32 u = kOne - v - w;
    for (int i = 0; i < 3; i++) (*pos)[i] = u * v0[i] + v * tri->v[1][i] + w * tri->v[2][i];
    pos->w = kOne;
    return 1;
}

// Crosses two endless lines in the plane and gives t along p to q. Parallel lines return 0. Where
// the crossing falls between r and s is not checked, so ColSweep_TestTri checks that itself.
int ColLine2_Intersect(const f32 *p, const f32 *q, const f32 *r, const f32 *s, f32 *t) {
    f32 d1x = q[0] - p[0], d1y = q[1] - p[1], d2x = r[0] - s[0], d2y = r[1] - s[1];
    f32 den = d1x * d2y - d1y * d2x;
    if (den == kZero) return 0;
    if (t) *t = (d2x * (p[1] - r[1]) - (p[0] - r[0]) * d2y) / den;
    return 1;
}

// Finds the first contact of the moving sphere with the face, the corners and the edges, and keeps
// the smallest distance along dir. The distance is not compared with the sweep's length, so a
// caller has to do that.
int ColSweep_TestTri(const CpSweep *sw, const CpTri *tri, Vec4 *pos, f32 *dist) {
    const Vec4 &n = tri->nrm, &dir = sw->dir, &c = sw->sphere.center;
    const f32 r = sw->sphere.radius;
    f32 nd = Dot(dir, n);
    // Triangles facing along the sweep, or almost edge-on to it, are passed over; this also keeps
    // the face division below away from zero.
    if (nd > kFaceDot) return 0;
    // The centre's signed distance from the plane. The normal's w holds the plane's offset with
    // the sign that ColPlane_DistPoint also expects.
    f32 s = Dot(n, c) - n.w;
    if (s < -r) return 0;
    f32 best = kBest;
    bool found = false;
    if (s > r) {  // the face
        // The sphere meets the plane when its centre is r away from it: with r = 1, s = 4 and nd =
        // -0.5 the travel is 6. The centre itself can be tested against the triangle, as
        // ColTri_ContainsPoint ignores height above the plane.
        f32 tf = -(s - r) / nd;
        Vec4 q = P3(c.x + tf * dir.x, c.y + tf * dir.y, c.z + tf * dir.z);
        if (tf < best && ColTri_ContainsPoint(tri, &q)) best = tf, found = true;
    }
    for (int k = 0; k < 3; k++) {  // the vertices, moving against the sweep
        const Vec4 &v = tri->v[k];
        Vec4 w = Sub(v, dir);
        int count = 0;
        f32 t0 = kZero, t1 = kZero;
        if (!ColSphere_TestLine(&sw->sphere, &v, &w, &count, &t0, &t1)) continue;
        // The nearer crossing is where the sphere first reaches the corner. It is negative when
        // the sphere already holds the corner or has passed it, and such a corner adds no hit.
        f32 m = count == 2 && t1 < t0 ? t1 : t0;
        if (m >= kZero && m < best) best = m, found = true;
    }
    const Vec4 nd3 = P3(-dir.x, -dir.y, -dir.z);
    for (int k = 0; k < 3; k++) {  // the edges
        const Vec4 &p = tri->v[k], &q = tri->v[(k + 1) % 3];
        // u is perpendicular to both the sweep and the edge, so the centre keeps its distance C
        // from the plane that contains them. If that exceeds the radius the sphere can never reach
        // the edge.
        Vec4 u = Norm(Cross(nd3, Sub(p, q)));
        f32 C = Dot(u, c) - Dot(u, p);
        if (C < -r || C > r) continue;
        // The plane cuts the sphere in a circle of radius G around M: r = 5 and C = 3 give G = 4.
        // The problem is then a point of that circle moving toward a line in the same plane.
        f32 G = Port_sqrtf(r * r - C * C);
        Vec4 M = P3(c.x - C * u.x, c.y - C * u.y, c.z - C * u.z), K;
        ColLine_DistSqPoint(&M, &p, &q, &K);
        Vec4 R = Norm(Sub(K, M));
        Vec4 P = P3(M.x + G * R.x, M.y + G * R.y, M.z + G * R.z);
        Vec4 Pd = P3(P.x + dir.x, P.y + dir.y, P.z + dir.z);
        // Dropping u's largest component keeps the projected lines from collapsing, since that is
        // the direction in which the plane is seen most squarely.
        int i0, i1;  // the coordinate plane that drops u's largest component
        f32 ax = Abs(u.x), ay = Abs(u.y), az = Abs(u.z);
        if (ax > ay && ax > az) i0 = 1, i1 = 2;
        else if (ay > az) i0 = 0, i1 = 2;
        else i0 = 0, i1 = 1;
        f32 a2[2] = {P[i0], P[i1]}, b2[2] = {Pd[i0], Pd[i1]}, c2[2] = {p[i0], p[i1]}, d2[2] = {q[i0], q[i1]}, t;
        if (!ColLine2_Intersect(a2, b2, c2, d2, &t) || !(t >= kZero)) continue;
        Vec4 X = P3(P.x + t * dir.x, P.y + t * dir.y, P.z + t * dir.z);
        // The directions from X to the two ends are opposite when X lies between them, so the dot
        // product is at most zero; the line crossing alone would also accept points beyond the
        // edge.
        if (Dot(Sub(p, X), Sub(q, X)) <= kZero && t <= best) best = t, found = true;
    }
    if (!found) return 0;
    // The position is the sphere's centre at the moment of contact and not the point touched on
    // the triangle.
    for (int i = 0; i < 3; i++) (*pos)[i] = sw->cap.a[i] + best * dir[i];
    *dist = best;
    return 1;
}

// ---- oriented boxes ----

int ColObb_Overlaps(const ColObb *a, const ColObb *b) {
    // Looks for a separating axis among 15: the three axes of each box and the nine cross products
    // of their edges. Cheap ones come first, and the boxes overlap if none of them shows a gap.
    Vec4 T = Sub(a->center, b->center);
    f32 R[3][3], AR[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) R[i][j] = Dot(a->axis[i], b->axis[j]), AR[i][j] = Abs(R[i][j]);
    const Vec4 &ea = a->half, &eb = b->half;
    for (int i = 0; i < 3; i++) {  // a's axes
        f32 rb = eb.x * AR[i][0] + eb.y * AR[i][1] + eb.z * AR[i][2];
        if (Abs(Dot(T, a->axis[i])) > ea[i] + rb) return 0;
    }
    for (int j = 0; j < 3; j++) {  // b's axes
        f32 ra = ea.x * AR[0][j] + ea.y * AR[1][j] + ea.z * AR[2][j];
        if (Abs(Dot(T, b->axis[j])) > ra + eb[j]) return 0;
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            // L is not brought to unit length because both sides of the compare scale with it. For
            // parallel edges it is nearly zero, and so are both sides.
            Vec4 L = Cross(a->axis[i], b->axis[j]);
            f32 ra = kZero, rb = kZero;
            for (int k = 0; k < 3; k++) ra = ra + ea[k] * Abs(Dot(a->axis[k], L));
            for (int k = 0; k < 3; k++) rb = rb + eb[k] * Abs(Dot(b->axis[k], L));
            if (Abs(Dot(T, L)) > ra + rb) return 0;
        }
    return 1;
}

// Gives the parameters of the nearest points of two endless lines. From the origin along x, and
// from (2, 3, 0) along y: c = 2, e = 3, f = 0 and g = -1, so s = 2 and t = -3, both at (2, 0, 0).
void Col_LineLineParams(f32 *s, f32 *t, const Vec4 *p1, const Vec4 *d1, const Vec4 *p2, const Vec4 *d2) {
    *s = *t = kZero;
    // The formulas take both directions as unit vectors. Other lengths, and parallel lines at the
    // check below, leave both parameters at 0, that is, at the two starting points.
    if (Abs(Dot(*d1, *d1) - kOne) > kEps6 || Abs(Dot(*d2, *d2) - kOne) > kEps6) return;
    Vec4 diff = Sub(*p2, *p1);
    f32 c = Dot(diff, *d1), e = Dot(diff, *d2), f = Dot(*d1, *d2), g = f * f - kOne;
    if (!(g < -kEps6)) return;
    *s = (e * f - c) / g;
    *t = (e - c * f) / g;
}

// Tries the same 15 axes as ColObb_Overlaps but measures the overlap on each, and the smallest one
// gives depth and contact kind. A gap on any axis returns 0 before the outputs are written.
int ColObb_Contact(const ColObb *a, const ColObb *b, Vec4 *normal, Vec4 *point, f32 *depth) {
    f32 best = Col_ObbFarDepth();
    int axis = -1;
    Vec4 T = Sub(b->center, a->center), bestL{};
    auto Radius = [](const ColObb *o, const Vec4 &L) {
        f32 r = kZero;
        for (int k = 0; k < 3; k++) r = r + o->half[k] * Abs(Dot(o->axis[k], L));
        return r;
    };
    for (int k = 0; k < 6; k++) {
        const Vec4 &L = k < 3 ? a->axis[k] : b->axis[k - 3];
        f32 o = (Radius(a, L) + Radius(b, L)) - Abs(Dot(T, L));
        if (o < kZero) return 0;
        if (o < best) best = o, axis = k, bestL = L;
    }
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            Vec4 L = Cross(a->axis[i], b->axis[j]);
            f32 len = Port_sqrtf(Dot(L, L));
            if (len < kEps6) continue;  // near-parallel edges give no axis
            // Dividing by the length makes this overlap comparable with those of the unit face
            // axes; without it a short cross product would look like a shallow contact. On a tie
            // the earlier axis stays, so faces win over edges.
            f32 o = ((Radius(a, L) + Radius(b, L)) - Abs(Dot(T, L))) / len;
            if (o < kZero) return 0;
            if (o < best) best = o, axis = 6 + 3 * i + j, bestL = Norm(L);
        }
    *depth = best;
    if (axis < 6) {
        // The box that does not own the winning axis is the one whose corner is reported. The
        // normal runs from it toward the owner of the face.
        const ColObb *ref = axis < 3 ? a : b, *inc = axis < 3 ? b : a;
        Vec4 n = bestL;
        f32 side = axis < 3 ? Dot(T, n) : -Dot(T, n);
        if (side > kZero) n = P3(-n.x, -n.y, -n.z);  // turned against the other box
        (void)ref;
        Vec4 p = inc->center;
        for (int k = 0; k < 3; k++) {
            f32 rt = Dot(inc->axis[k], n);
            // Picks the corner of inc that lies farthest along n. The limit just below zero makes
            // an axis perpendicular to n take its positive side steadily, instead of switching
            // with rounding noise.
            f32 sgn = rt > kObbPos ? kOne : kMinusOne;
            for (int c = 0; c < 3; c++) p[c] = p[c] + sgn * inc->half[k] * inc->axis[k][c];
        }
        *normal = n;
        *point = p;
        return 1;
    }
    // Undoes the edge numbering 6 + 3 * i + j: axis 11 gives i = 1 and j = 2.
    int i = (axis - 6) / 3, j = (axis - 6) % 3;
    Vec4 pa = a->center, pb = b->center;
    // Moves from each centre to the edge nearest the other box: along the two axes that are not
    // the edge's own, by a half extent toward the other centre. T points from a to b, hence the
    // opposite signs for b.
    for (int k = 0; k < 3; k++) {
        if (k != i) {
            f32 sgn = Dot(a->axis[k], T) > kZero ? kOne : kMinusOne;
            for (int c = 0; c < 3; c++) pa[c] = pa[c] + sgn * a->half[k] * a->axis[k][c];
        }
        if (k != j) {
            f32 sgn = Dot(b->axis[k], T) > kZero ? kMinusOne : kOne;
            for (int c = 0; c < 3; c++) pb[c] = pb[c] + sgn * b->half[k] * b->axis[k][c];
        }
    }
    f32 s, t;
    Col_LineLineParams(&s, &t, &pa, &a->axis[i], &pb, &b->axis[j]);
    Vec4 ca = P3(pa.x + s * a->axis[i].x, pa.y + s * a->axis[i].y, pa.z + s * a->axis[i].z);
    Vec4 cb = P3(pb.x + t * b->axis[j].x, pb.y + t * b->axis[j].y, pb.z + t * b->axis[j].z);
    *normal = Norm(Sub(ca, cb));
    *point = P3((ca.x + cb.x) * kHalf, (ca.y + cb.y) * kHalf, (ca.z + cb.z) * kHalf);
    return 1;
}

// Adds up the squared distances by which the centre lies outside each slab and compares them with
// the squared radius. A centre inside the box adds nothing and always hits.
int ColSphere_TestObb(const CpSphere *sph, const ColObb *obb) {
    Vec4 rel = Sub(sph->center, obb->center);
    f32 sum = kZero;
    for (int i = 0; i < 3; i++) {
        f32 q = Abs(Dot(rel, obb->axis[i])) - obb->half[i];
        if (q > sph->radius) return 0;
        if (q > kZero) sum = sum + q * q;
    }
    return sum <= sph->radius * sph->radius;
}

// Sorts the centre by the slabs it lies within: two or more mean a face contact, fewer an edge or
// a corner. The normal points from the box to the sphere, and the outputs are written on a hit
// only.
int ColSphere_ContactObb(const CpSphere *sph, const ColObb *obb, Vec4 *nrm, Vec4 *pos, f32 *depth) {
    Vec4 rel = Sub(sph->center, obb->center);
    f32 q[3], sg[3];
    const f32 r = sph->radius;
    for (int i = 0; i < 3; i++) {
        f32 l = Dot(rel, obb->axis[i]);
        sg[i] = l < kZero ? kMinusOne : kOne;
        q[i] = Abs(l) - obb->half[i];
        if (q[i] > r) return 0;
    }
    const Vec4 *ax = obb->axis;
    Vec4 n = P3(kZero, kZero, kZero);
    f32 J;
    auto Face = [&](int i) {
        J = q[i];
        for (int c = 0; c < 3; c++) n[c] = sg[i] * ax[i][c];
        return true;
    };
    // An edge or corner: the axes whose slab the centre lies outside.
    auto Round = [&](bool x, bool y, bool z) {
        f32 s = kZero;
        if (x) s = s + q[0] * q[0];
        if (y) s = s + q[1] * q[1];
        if (z) s = s + q[2] * q[2];
        J = Port_sqrtf(s);
        if (J * J > r * r) return false;
        bool use[3] = {x, y, z};
        // Each outside axis contributes in proportion to its distance: q of 0.3 and 0.4 give J =
        // 0.5 and weights 0.6 and 0.8, which is again a unit normal.
        for (int i = 0; i < 3; i++)
            if (use[i])
                for (int c = 0; c < 3; c++) n[c] = n[c] + (sg[i] * q[i] / J) * ax[i][c];
        return true;
    };
    bool ok;
    bool nx = q[0] < kZero, ny = q[1] < kZero, nz = q[2] < kZero;
    // A centre inside all three slabs also lands here, so it is pushed out along axis 2. Its q is
    // then negative, which makes the depth larger than the radius.
    if (nx && ny) ok = Face(2);
    else if (nx && !ny && nz) ok = Face(1);
    else if (nx && !ny) ok = Round(false, true, true);
    else if (!nx && ny && nz) ok = Face(0);
    else if (!nx && ny) ok = Round(true, false, true);
    else if (!nx && !ny && nz) ok = Round(true, true, false);
    else ok = Round(true, true, true);
    if (!ok) return 0;
    *nrm = n;
    // The contact is the sphere's deepest point, one radius from its centre against the normal,
    // and not a point on the box's surface.
    for (int c = 0; c < 3; c++) (*pos)[c] = sph->center[c] - n[c] * r;
    *depth = r - J;
    return 1;
}

// ---- lines and segments ----

f32 ColLine_DistSqPoint(const Vec4 *pt, const Vec4 *a, const Vec4 *b, Vec4 *out) {
    Vec4 d = Sub(*b, *a);
    f32 dd = Dot(d, d);
    // The factor is not limited to 0..1, so the nearest point may lie beyond a or b. When both are
    // the same point, d is zero and the result is that point whatever the divisor.
    f32 k = Dot(Sub(*pt, *a), d) / (dd == kZero ? kLineEps : dd);
    Vec4 o = P3(a->x + k * d.x, a->y + k * d.y, a->z + k * d.z);
    if (out) *out = o;
    return Vec3_DistSq(pt, &o);
}

f32 ColLine_DistPoint(const Vec4 *pt, const Vec4 *a, const Vec4 *b, Vec4 *out) {
    return Port_sqrtf(ColLine_DistSqPoint(pt, a, b, out));
}

// Projects b onto the line from a along l, which need not be of unit length: param counts in
// lengths of l. With infinite at zero the result is held between a and a + l.
void ColSeg_NearestOnLine(const Vec4 *a, const Vec4 *l, const Vec4 *b, int infinite, f32 epsSq, Vec4 *out, f32 *param) {
    f32 ll = Dot(*l, *l);
    // Too short to have a direction, so a stands for the whole line. param is not written then,
    // and callers that read it set a start value first.
    if (ll < epsSq) {
        *out = *a;
        return;
    }
    f32 k = Dot(*l, Sub(*b, *a)) / ll;
    if (!infinite) k = Clamp01(k);
    if (param) *param = k;
    *out = P3(a->x + k * l->x, a->y + k * l->y, a->z + k * l->z);
}

// Parallel segments have many nearest pairs, and this picks one. Both ends of b are placed on a's
// line as s0 and s1, and the case follows from where they fall relative to 0..1.
void ColSeg_NearestParallel(const ColSeg *a, const Vec4 *la, const ColSeg *b, const Vec4 *lb, int infinite, f32 epsSq,
                            Vec4 *onA, Vec4 *onB) {
    f32 s0 = kZero, s1 = kZero;
    ColSeg_NearestOnLine(&a->a, la, &b->a, 1, epsSq, onA, &s0);
    if (infinite == 1) {
        *onB = b->a;
        return;
    }
    Vec4 tmp;
    ColSeg_NearestOnLine(&a->a, la, &b->b, 1, epsSq, &tmp, &s1);
    // All of b lies before a's start, so the nearest end of b is the one with the larger
    // parameter. The next case mirrors this beyond a's end.
    if (s0 < kZero && s1 < kZero) {
        *onA = a->a;
        *onB = s0 < s1 ? b->b : b->a;
    } else if (s0 > kOne && s1 > kOne) {
        *onA = a->b;
        *onB = s0 < s1 ? b->a : b->b;
    } else {
        // Takes the middle of the shared stretch: ends of b at 0.5 and 2 are held to 0.5 and 1,
        // which gives 0.75 on a.
        f32 k = (Clamp01(s0) + Clamp01(s1)) * kHalf;
        *onA = P3(a->a.x + k * la->x, a->a.y + k * la->y, a->a.z + k * la->z);
        ColSeg_NearestOnLine(&b->a, lb, onA, 1, epsSq, onB, nullptr);
    }
}

// Brings the nearest points of two endless lines back onto the segments. Parameters that both lie
// in 0..1 leave onA and onB as they are, so the caller must have filled them.
void ColSeg_AdjustNearest(const ColSeg *a, const Vec4 *la, const ColSeg *b, const Vec4 *lb, f32 epsSq, f32 s, f32 t,
                          Vec4 *onA, Vec4 *onB) {
    bool sOut = s < kZero || s > kOne, tOut = t < kZero || t > kOne;
    if (!sOut && !tOut) return;
    if (sOut) {
        f32 cs = Clamp01(s);
        *onA = P3(a->a.x + cs * la->x, a->a.y + cs * la->y, a->a.z + cs * la->z);
        if (tOut) {
            f32 t2 = kZero;
            Vec4 tmp;
            // Holding s to its range moves the point on a, so the old t no longer applies and b's
            // nearest point is worked out afresh.
            ColSeg_NearestOnLine(&b->a, lb, onA, 1, epsSq, &tmp, &t2);
            if (t2 >= kZero && t2 <= kOne) {
                *onB = tmp;
                return;
            }
            f32 ct = Clamp01(t2);
            *onB = P3(b->a.x + ct * lb->x, b->a.y + ct * lb->y, b->a.z + ct * lb->z);
            // b's point had to be held to an end as well, so a's point is found once more, this
            // time limited to the segment.
            ColSeg_NearestOnLine(&a->a, la, onB, 0, epsSq, onA, nullptr);
            return;
        }
        ColSeg_NearestOnLine(&b->a, lb, onA, 0, epsSq, onB, nullptr);
        return;
    }
    f32 ct = Clamp01(t);
    *onB = P3(b->a.x + ct * lb->x, b->a.y + ct * lb->y, b->a.z + ct * lb->z);
    ColSeg_NearestOnLine(&a->a, la, onB, 0, epsSq, onA, nullptr);
}

// Finds the nearest points of two segments and returns 1 just when they meet. The points are
// written in either case, so a return of 0 still gives a usable pair.
int ColSeg_Nearest(const ColSeg *a, const ColSeg *b, Vec4 *onA, Vec4 *onB) {
    const f32 epsSq = kEps6;
    Vec4 la = Sub(a->b, a->a), lb = Sub(b->b, b->a);
    f32 aa = Dot(la, la), bb = Dot(lb, lb);
    if (aa < kEps12) {
        *onA = a->a;
        ColSeg_NearestOnLine(&b->a, &lb, onA, 0, epsSq, onB, nullptr);
    } else if (bb < kEps12) {
        *onB = b->a;
        ColSeg_NearestOnLine(&a->a, &la, onB, 0, epsSq, onA, nullptr);
    } else {
        f32 ab = Dot(la, lb);
        f32 denom = aa * bb - ab * ab;
        // The determinant goes to zero as the directions become parallel, and dividing by it would
        // send s far off, so these go to the parallel case.
        if (Abs(denom) < kEps6) {
            ColSeg_NearestParallel(a, &la, b, &lb, 0, epsSq, onA, onB);
        } else {
            Vec4 r = Sub(a->a, b->a);
            f32 c = Dot(la, r), f = Dot(lb, r);
            f32 s = (ab * f - c * bb) / denom;
            f32 t = (ab * s + f) / bb;
            *onA = P3(a->a.x + s * la.x, a->a.y + s * la.y, a->a.z + s * la.z);
            *onB = P3(b->a.x + t * lb.x, b->a.y + t * lb.y, b->a.z + t * lb.z);
            ColSeg_AdjustNearest(a, &la, b, &lb, epsSq, s, t, onA, onB);
        }
    }
    // Meeting is judged by the sum of the differences per axis, under 1e-6, and not by the true
    // distance.
    f32 m = Abs(onB->x - onA->x) + Abs(onB->y - onA->y) + Abs(onB->z - onA->z);
    return m < kEps6;
}

int ColSeg_ClosestToSeg(const ColSeg *a, const ColSeg *b, Vec4 *onA, Vec4 *onB) {
    // Copies keep the inputs intact if onA or onB points into one of the segments. The w values
    // are set just when the segments meet.
    ColSeg ca = *a, cb = *b;
    if (!ColSeg_Nearest(&ca, &cb, onA, onB)) return 0;
    onA->w = kOne;
    onB->w = kOne;
    return 1;
}

// ---- planes ----

void ColPlane_FromPoints(Vec4 *plane, const Vec4 *a, const Vec4 *b, const Vec4 *c) {
    Vec4 n = Norm(Cross(Sub(*c, *b), Sub(*a, *b)));
    plane->x = n.x, plane->y = n.y, plane->z = n.z;
    // Here w is minus the plane's offset, so a point on the plane has a dot product plus w of
    // zero. ColPlane_ProjectPoint expects this sign.
    plane->w = -Dot(*a, n);
}

void ColPlane_ProjectPoint(Vec4 *out, const Vec4 *plane, const Vec4 *pt) {
    f32 k = Dot(*plane, *pt) + plane->w;
    *out = P3(pt->x - k * plane->x, pt->y - k * plane->y, pt->z - k * plane->z);
}

// Subtracts w, so it takes planes that store the offset itself, as the triangle normals in
// ColSweep_TestTri do, and not the opposite sign written by ColPlane_FromPoints.
f32 ColPlane_DistPoint(const Vec4 *plane, const Vec4 *pt) { return Dot(*plane, *pt) - plane->w; }

// ---- the mesh walk ----

ColWalkState *ColWalk_State() { return &sWalk; }
void ColWalk_ResetForTest() {
    sWalk = ColWalkState{};
    sWalkCb = nullptr, sWalkCtx = nullptr, sWalkBuf = nullptr, sWalkSphere = nullptr;
    sSphereSkip = true;
    sBounded.clear();
}
void ColWalk_SetSphereSkipForTest(int on) { sSphereSkip = on != 0; }

// The noted meshes are known by address, and those addresses mean nothing for a new base, so the
// list is dropped. Meshes must be noted after this call.
void ColMesh_SetBase(GAddr base) {
    sWalk.meshBase = base;
    ColMesh_ForgetBounded();
}

// Inserts at the sorted place and skips duplicates, since ColMesh_IsBounded searches by halves and
// needs the order.
void ColMesh_NoteBounded(GAddr mesh) {
    auto at = std::lower_bound(sBounded.begin(), sBounded.end(), mesh);
    if (at == sBounded.end() || *at != mesh) sBounded.insert(at, mesh);
}
int ColMesh_IsBounded(GAddr mesh) { return std::binary_search(sBounded.begin(), sBounded.end(), mesh) ? 1 : 0; }
void ColMesh_ForgetBounded() { sBounded.clear(); }

// Limits that are equal count as held, so a box holds itself. The integer compare is the one the
// walks use.
int ColBox_Holds(const ColBox *outer, const ColBox *inner) {
    for (int i = 0; i < 3; i++)
        if (Gt(outer->min[i], inner->min[i]) || Gt(inner->max[i], outer->max[i])) return 0;
    return 1;
}
int ColBox_HoldsPoint(const ColBox *box, const Vec4 *pt) {
    for (int i = 0; i < 3; i++)
        if (Gt(box->min[i], (*pt)[i]) || Gt((*pt)[i], box->max[i])) return 0;
    return 1;
}
GAddr ColMesh_GetBase() { return sWalk.meshBase; }

const ColPoly *ColMesh_GetPoly(const ColMesh *mesh, int idx) {
    // Mesh offsets count 4-byte words from the base and a polygon takes 32 bytes: polyOfs 3 and
    // idx 2 give base + 12 + 64. The index is not checked against the mesh.
    return Ptr<const ColPoly>(sWalk.meshBase + 4u * static_cast<u32>(mesh->polyOfs) + 32u * static_cast<u32>(idx));
}

void ColMesh_GetPolyVerts(const ColMesh *mesh, const ColPoly *poly, Vec4 *v0, Vec4 *v1, Vec4 *v2) {
    GAddr vtx = sWalk.meshBase + 4u * static_cast<u32>(mesh->vtxOfs);
    Vec4 *out[3] = {v0, v1, v2};
    for (int k = 0; k < 3; k++) *out[k] = *Ptr<const Vec4>(vtx + 16u * static_cast<u32>(poly->vtx[k]));
}

// A right link of -1 marks a leaf, whose left field then holds an index instead of a child. That
// is why a leaf has to be recognised before left is followed.
int ColNode_IsLeaf(const ColNode *node) { return node->right == -1; }
int ColNode_IsEmptyLeaf(const ColNode *node) { return node->right == -1 && node->left == -1; }

namespace {
const ColNode *Nodes(const ColMesh *mesh) {
    return Ptr<const ColNode>(sWalk.meshBase + 4u * static_cast<u32>(mesh->nodeOfs));
}
// One node visit of the walk's budget; an index outside the tree ends the branch. Stage files are
// checked when bound, so these only stop a damaged tree from running away.
bool Visit(int idx) {
    // A sound tree visits no node twice, so a budget equal to the node count never stops it, while
    // links that form a loop use it up and end the walk.
    if (idx < 0 || idx >= sWalk.nodeCount || sWalk.budget <= 0) return false;
    --sWalk.budget;
    return true;
}
}  // namespace

// Recurses into the left child and loops on the right one, so the stack grows only with left
// links. Leaves are reached left before right, an order callbacks can depend on.
void ColMesh_WalkNode(const ColNode *nodes, const ColBox *box, int idx) {
    while (Visit(idx) && ColBox_Overlaps(&nodes[idx].box, box)) {
        const ColNode *n = &nodes[idx];
        // Skipping a whole subtree is correct only if each node's box holds everything below it,
        // which is why sWalkSphere is set for noted meshes alone.
        if (sWalkSphere && ClearlyOutsideBox(BoundsOf(sWalkSphere), n->box.min, n->box.max)) return;
        if (ColNode_IsLeaf(n)) {
            // The callbacks' results are combined bit by bit, so the walk's result is a set of
            // flags and not a number of hits. A leaf's result does not stop the walk.
            sWalk.count |= sWalkCb(n, sWalkCtx);
            return;
        }
        ColMesh_WalkNode(nodes, box, n->left);
        idx = n->right;
    }
}

// Starts a walk at node 0 with a fresh count and budget. Without a callback or nodes it returns 0
// and leaves the shared state alone.
int ColMesh_WalkBox(const ColMesh *mesh, const ColBox *box, void *ctx, ColWalkCb cb) {
    if (!cb || mesh->nodeCount <= 0) return 0;
    sWalkCb = cb;
    sWalkCtx = ctx;
    sWalk.count = 0;
    sWalk.nodeCount = mesh->nodeCount;
    sWalk.budget = mesh->nodeCount;
    ColMesh_WalkNode(Nodes(mesh), box, 0);
    return sWalk.count;
}

int ColMesh_WalkSphere(const ColMesh *mesh, const ColBox *box, const CpSphere *sphere, void *ctx, ColWalkCb cb) {
    // For a mesh that was not noted the sphere is left out and the walk goes by the box alone,
    // which visits more leaves but stays correct.
    sWalkSphere = sSphereSkip && ColMesh_IsBounded(Port_Addr(mesh)) ? sphere : nullptr;
    const int r = ColMesh_WalkBox(mesh, box, ctx, cb);
    // Cleared again so that a later plain ColMesh_WalkBox does not skip nodes because of this
    // sphere.
    sWalkSphere = nullptr;
    return r;
}

void ColMesh_CollectNode(const ColNode *nodes, const ColBox *box, int idx) {
    while (Visit(idx) && ColBox_Overlaps(&nodes[idx].box, box)) {
        const ColNode *n = &nodes[idx];
        if (ColNode_IsLeaf(n)) {
            // Without a buffer the leaves are only counted and max plays no part, so a caller can
            // ask for the size first.
            if (sWalkBuf) {
                // A full buffer stops the storing and the counting, so a result equal to max may
                // mean that more leaves were found than fitted.
                if (sWalk.count >= sWalk.max) return;
                sWalkBuf[sWalk.count] = static_cast<u16>(n->left);
            }
            ++sWalk.count;
            return;
        }
        ColMesh_CollectNode(nodes, box, n->left);
        idx = n->right;
    }
}

// Gathers the leaves' indices into buf in the walk's order and returns how many. It shares count
// and budget with ColMesh_WalkBox, so it must not run from inside a walk's callback.
int ColMesh_CollectBox(int max, u16 *buf, const ColMesh *mesh, const ColBox *box) {
    if (mesh->nodeCount <= 0) return 0;
    sWalk.max = max;
    sWalkBuf = buf;
    sWalk.count = 0;
    sWalk.nodeCount = mesh->nodeCount;
    sWalk.budget = mesh->nodeCount;
    ColMesh_CollectNode(Nodes(mesh), box, 0);
    sWalkBuf = nullptr;
    return sWalk.count;
}
