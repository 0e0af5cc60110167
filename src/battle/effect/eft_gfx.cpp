// Effect drawing into the ordering table: palettes, clip planes, the clipped polygon writers, the
// camera-facing sprite and the single packets under them. Every float step goes through the
// console operations in the console's order: the packets' depths and corners must match.
#include "battle/effect/eft_gfx.h"

#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/camera/view.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "eft_gfx_put.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "maths/wrap.h"
#include "port/fpu/mathf.h"
#include "port/gs/gpu_services.h"
#include "port/fpu/vu_seq.h"
#include "port/pacing/aspect.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kNormalByteBias = F32(0xC3000000);
constexpr f32 kHalfFov = F32(0x3F060A91);         // 30 degrees
constexpr f32 kScreenAspectHW = F32(0x3F400000);  // 3/4: height over width of the console screen
constexpr f32 kNearDist = F32(0xBE999999);        // -0.3: near plane 0.3 in front of the camera
constexpr f32 kPixelAspect = F32(0x3F955555);     // 7/6
constexpr f32 kAlphaFloor = F32(0x3C23D70A);      // 0.01

const EftGfxNeighbours kReal = {BtlCam_CurView,  BtlCam_CurScreenDist, Port_CamCull,
                                Port_WideFactor, Port_BoundaryDrawing, BtlScene_IsEffectHidden};
const EftGfxNeighbours *sN = &kReal;

// Scene lifetime: rebuilt each frame before the draw walk.
EftVec sPlanes[5];

// ---- Inside test of the clip walk
// Most effect triangles lie well inside the view, where the walk's five plane passes cut nothing.
// The test below proves that without the unit's float steps: every plane distance in fixed point
// (64-bit integers), against a bound of what the unit's six truncated steps (each within 2^-23 of
// its result) and the fixed-point cuts can move it. Near a plane, far away or with odd values it
// says no, and the walk decides as before.
constexpr int kPlaneFrac = 24;        // plane words in units of 2^-24
constexpr int kPosFrac = 12;          // corner positions in units of 2^-12; products in 2^-36
constexpr int kNormalTopExp = 1;      // plane normals under 2 (they are unit length)
constexpr int kFarTopExp = 24;        // plane offsets and positions under 2^24
constexpr int kStepBoundShift = 18;   // the steps' bound, 6 x 2^-23 of the magnitudes, taken as 2^-18
constexpr s64 kSlack = 64;            // results the unit flushes to 0, far below one unit
constexpr u32 kOneBits = 0x3F800000u;

struct FixedPlane {
    s64 n[3];    // normal, units of 2^-24
    s64 w;       // offset, units of 2^-36
    u64 normL1;  // |nx| + |ny| + |nz|
    u64 wMag;    // |w|
    s64 cut;     // the cuts' bound less the position's part
    bool ok;     // every word was taken
};
FixedPlane sFixedPlanes[5];
bool sFastClip = true;

// trunc(f x 2^frac) for magnitudes under 2^top (else false; exponent 255 too); denormals count as 0.
bool ToFixed(u32 bits, int frac, int top, s64 *out) {
    const int e = static_cast<int>(bits >> 23 & 0xFF);
    if (e == 0) {
        *out = 0;
        return true;
    }
    if (e >= 127 + top) return false;
    const int sh = e - 127 - 23 + frac;  // value = mantissa x 2^(e - 150)
    const u64 m = (bits & 0x7FFFFF) | 0x800000;
    const u64 mag = sh >= 0 ? m << sh : sh > -32 ? m >> -sh : 0;
    *out = bits >> 31 ? -static_cast<s64>(mag) : static_cast<s64>(mag);
    return true;
}

u64 Mag(s64 v) { return v < 0 ? 0 - static_cast<u64>(v) : static_cast<u64>(v); }

void NewInsideGen();

// Each product's cut moves the sum by at most |N| + 1 + |X| units (2^-36), w's by 2^12.
void FixPlanes() {
    for (int p = 0; p < 5; p++) {
        FixedPlane &f = sFixedPlanes[p];
        s64 w = 0;
        f.ok = ToFixed(sPlanes[p].w.bits, kPlaneFrac, kFarTopExp, &w);
        f.normL1 = 0;
        for (int k = 0; k < 3; k++) {
            f.ok = ToFixed(sPlanes[p][k].bits, kPlaneFrac, kNormalTopExp, &f.n[k]) && f.ok;
            f.normL1 += Mag(f.n[k]);
        }
        f.w = w * (s64{1} << kPosFrac);
        f.wMag = Mag(f.w);
        f.cut = static_cast<s64>(f.normL1) + 3 + (s64{1} << kPosFrac) + kSlack;
    }
    NewInsideGen();
}

struct FixedCorner {
    s64 x[3];
    u64 top;  // largest |x|
    s64 sum;  // |x| + |y| + |z|
};

// Sizes: |N| < 2^25, |X| < 2^36, so each product is under 2^61 and the sums under 2^63.
bool CornerInside(const FixedPlane &p, const FixedCorner &c) {
    const s64 sum = p.w + p.n[0] * c.x[0] + p.n[1] * c.x[1] + p.n[2] * c.x[2];
    const u64 mag = p.normL1 * c.top + p.wMag;
    return sum > static_cast<s64>(mag >> kStepBoundShift) + p.cut + c.sum;
}

// Whether one corner is inside all five planes by the bound (false when it cannot be fixed).
bool CornerInsideAll(const Vec4 &pos) {
    FixedCorner c;
    c.top = 0;
    c.sum = 0;
    for (int k = 0; k < 3; k++) {
        if (!ToFixed(pos[k].bits, kPosFrac, kFarTopExp, &c.x[k])) return false;
        const u64 m = Mag(c.x[k]);
        c.top = m > c.top ? m : c.top;
        c.sum += static_cast<s64>(m);
    }
    for (const FixedPlane &p : sFixedPlanes)
        if (!CornerInside(p, c)) return false;
    return true;
}

// Corners tested since the planes were last fixed: neighbouring triangles of a mesh or strip
// share corners, and the test is a function of the corner and the planes alone.
constexpr int kInsideMemoBits = 9;
struct InsideMemo {
    u32 pos[3], gen;
    bool inside;
};
InsideMemo sInsideMemo[1 << kInsideMemoBits];
u32 sInsideGen = 1;

void NewInsideGen() {
    if (++sInsideGen == 0) {
        for (InsideMemo &m : sInsideMemo) m.gen = 0;
        sInsideGen = 1;
    }
}

bool CornerInsideMemo(const Vec4 &pos) {
    const u32 k[3] = {pos.x.bits, pos.y.bits, pos.z.bits};
    InsideMemo &m =
        sInsideMemo[((k[0] * 0x9E3779B1u) ^ (k[1] * 0x85EBCA77u) ^ (k[2] * 0xC2B2AE3Du)) >> (32 - kInsideMemoBits)];
    if (m.gen == sInsideGen && m.pos[0] == k[0] && m.pos[1] == k[1] && m.pos[2] == k[2]) return m.inside;
    m = InsideMemo{{k[0], k[1], k[2]}, sInsideGen, CornerInsideAll(pos)};
    return m.inside;
}

bool InsideTestHolds() {
    // The distance steps multiply z and w by vf3.x; the bound holds for the unit's default rules.
    if (gRefVu0.vf[vf3].u[0] != kOneBits || !Fpu_VuRulesFast()) return false;
    for (const FixedPlane &p : sFixedPlanes)
        if (!p.ok) return false;
    return true;
}

bool TriangleInside(const RefClipVtx *tri) {
    if (!InsideTestHolds()) return false;
    for (int v = 0; v < 3; v++)
        if (!CornerInsideMemo(tri[v].pos)) return false;
    return true;
}

// Both triangles (0, 1, 2) and (1, 2, 3) of a quad inside: its four corners, each once. A quad's
// corners are its own (not shared with neighbours), so the memo is not asked.
bool QuadInside(const RefClipVtx *quad) {
    if (!InsideTestHolds()) return false;
    for (int v = 0; v < 4; v++)
        if (!CornerInsideAll(quad[v].pos)) return false;
    return true;
}

// The normal of palette entry i, unit length (w = 0).
Vec4 EntryNormal(const u8 *nrm, int i) {
    Vec4 n;
    n.x = f32::fromInt(nrm[4 * i]) + kNormalByteBias;
    n.y = f32::fromInt(nrm[4 * i + 1]) + kNormalByteBias;
    n.z = f32::fromInt(nrm[4 * i + 2]) + kNormalByteBias;
    n.w = kOne;
    Vec3_Normalize(&n, &n);
    return n;
}

Mtx44 RotZ(f32 angle) {
    Mtx44 r;
    Mtx_StoreIdentity(&r);
    Mtx_RotateZ(&r, &r, angle);
    return r;
}

// (1, wide x 7/6, 1, 1): the screen's pixel aspect.
Vec4 ScreenAspect() {
    Vec4 a;
    a.x = kOne;
    a.y = sN->wideFactor() * kPixelAspect;
    a.z = kOne;
    a.w = kOne;
    return a;
}

// int(A x (R x (x, y, 0, 1))) of two corners; the two products in one batch.
void TurnCorners(const Mtx44 &r, const Vec4 &aspect, const int x[2], const int y[2], IVec4 out[2]) {
    Vec4 o[2];
    for (int k = 0; k < 2; k++) {
        o[k].x = f32::fromInt(x[k]);
        o[k].y = f32::fromInt(y[k]);
        o[k].z = kZero;
        o[k].w = kOne;
    }
    Mtx_MulVec4N(o, &r, o, 2);
    for (int k = 0; k < 2; k++) {
        Vec4_Mul(&o[k], &aspect, &o[k]);
        Vec4_ToInt(&out[k], &o[k]);
    }
}

// Half sizes on screen: (trunc(size) x k) >> 12 with k = trunc(screenDist x 4096 / sw), all in
// the console's 32-bit integers.
int ScreenHalf(f32 size, int k) { return static_cast<s32>(static_cast<u32>(size.toInt()) * static_cast<u32>(k)) >> 12; }
int ScreenScale(int sw) { return (sN->screenDist() * kFixed12One / f32::fromInt(sw)).toInt(); }

// Projects a w x h quad at pos turned by rot: the screen centre in s and the corners in cx/cy.
// False when it is under two pixels across, behind the eye or a corner is off the drawing area.
bool QuadCorners(const EftVec *pos, f32 w, f32 h, f32 rot, IVec4 *s, int cx[4], int cy[4]) {
    Vec4 aspect = ScreenAspect();
    Vec4 p = *pos;
    p.w = kOne;
    Vu0Cur_ProjectPoint(s, &p);
    int k = ScreenScale(s->w);
    int hw = ScreenHalf(w, k), hh = ScreenHalf(h, k);
    if (hw < 2 || hh < 2) return false;
    Mtx44 r = RotZ(rot);
    const int tx[2] = {hw, -hw}, ty[2] = {hh, hh};
    IVec4 o[2];
    TurnCorners(r, aspect, tx, ty, o);
    const IVec4 &o1 = o[0], &o2 = o[1];
    // A point projected far off screen comes back as the integer range's ends; the console wraps.
    cx[0] = Wrap_Sub(s->x, o1.x), cx[1] = Wrap_Add(s->x, o2.x), cx[2] = Wrap_Sub(s->x, o2.x),
    cx[3] = Wrap_Add(s->x, o1.x);
    cy[0] = Wrap_Sub(s->y, o1.y), cy[1] = Wrap_Add(s->y, o2.y), cy[2] = Wrap_Sub(s->y, o2.y),
    cy[3] = Wrap_Add(s->y, o1.y);
    for (int i = 0; i < 4; i++)
        if (EftPrim_IsOffScreen(cx[i], cy[i], s->z)) return false;
    return true;
}

// Fan of a clipped and projected polygon; bucket(avg) gives the depth of one triangle.
enum class ZRule { kFixed, kAvg, kScaled };

// int(zScale x float(avg)). avg is under 2^23 in size, so its float, and its product by one or
// two, are exact under any rounding rule: the common scales take the integer.
int ScaleBucket(f32 zScale, int avg) {
    if (zScale.bits == 0x3F800000u) return avg;
    if (zScale.bits == 0x40000000u) return 2 * avg;
    return (zScale * f32::fromInt(avg)).toInt();
}

// The fan's triangles of n projected vertices (their screen points are changed in place).
void DrawFan(IVec4 *scr, const Vec4 *stq, const RefClipVtx *poly, int n, int layer, int front, int flip, u64 tex0,
             ZRule rule, int z, f32 zScale) {
    for (int i = 0; i + 2 < n; i++) {
        IVec4 *v[3] = {&scr[0], &scr[i + 1], &scr[i + 2]};
        int bucket = z;
        if (rule == ZRule::kFixed) {
            if (flip) bucket = 4096 - z;
        } else {
            // The stored z values, as earlier fan triangles left them.
            s32 sum =
                static_cast<s32>(static_cast<u32>(v[0]->z) + static_cast<u32>(v[1]->z) + static_cast<u32>(v[2]->z));
            int avg = (sum / 3) >> 8;
            if (flip) avg = 4096 - avg;
            bucket = rule == ZRule::kAvg ? avg + z : ScaleBucket(zScale, avg);
        }
        for (IVec4 *p : v)
            if (p->z >= 0x1000000) p->z = 0xFFFFFF;
        if (front)
            for (IVec4 *p : v) p->z = 0xFFFFFF;
        const int a = 0, b = i + 1, c = i + 2;
        EftPrim_DrawTriangle(v[0], v[1], v[2], &poly[a].col, &poly[b].col, &poly[c].col, &stq[a], &stq[b], &stq[c], 0,
                             0, layer, bucket, tex0);
    }
}

void DrawPoly(const RefClipVtx *in, int layer, int front, int flip, u64 tex0, ZRule rule, int z, f32 zScale) {
    RefClipVtx poly[16];
    ClipVtx_CopyArray(poly, in, 3);
    int n = 3;
    if (sFastClip && TriangleInside(in)) {
        // Nothing is cut; the unit keeps the walk's last distance (the last corner, near plane).
        Vec4 last;
        ClipPlane_DistArray(&last, &poly[2], &sPlanes[4], 1);
    } else {
        for (int p = 0; p < 5 && n > 0; p++) n = ClipPoly_ClipPlane(poly, &sPlanes[p], n);
    }
    if (n <= 0) return;
    IVec4 scr[16];
    Vec4 stq[16];
    ClipPoly_ProjectCur(scr, stq, poly, n);
    if (n < 3) return;
    DrawFan(scr, stq, poly, n, layer, front, flip, tex0, rule, z, zScale);
}

// Triangles (0, 1, 2) and (1, 2, 3) as two DrawPoly calls. When neither is cut, the first one's
// register writes are all overwritten by the second's before anything reads them (its walk's
// distance in vf6.x, its projection's texture products in vf13; the packet writers read no
// register), so the second's distance alone is taken and the four corners are projected in one
// batch, whose last corner leaves vf13 as the second triangle's projection would.
void DrawQuad(const RefClipVtx *quad, int layer, int front, u64 tex0, ZRule rule, int z, f32 zScale) {
    if (!sFastClip || !QuadInside(quad)) {
        DrawPoly(&quad[0], layer, front, 0, tex0, rule, z, zScale);
        DrawPoly(&quad[1], layer, front, 0, tex0, rule, z, zScale);
        return;
    }
    RefClipVtx poly[4];
    ClipVtx_CopyArray(poly, quad, 4);
    Vec4 last;
    ClipPlane_DistArray(&last, &poly[3], &sPlanes[4], 1);
    IVec4 scr[4];
    Vec4 stq[4];
    ClipPoly_ProjectCur(scr, stq, poly, 4);
    for (int t = 0; t < 2; t++) {
        IVec4 tri[3] = {scr[t], scr[t + 1], scr[t + 2]};
        DrawFan(tri, &stq[t], &poly[t], 3, layer, front, 0, tex0, rule, z, zScale);
    }
}

u64 Xyzf(int x, int y, u32 z) {
    return (static_cast<u64>(static_cast<u32>(x)) & 0xFFFF) | (static_cast<u64>(static_cast<u32>(y)) & 0xFFFF) << 16 |
           static_cast<u64>(z & 0xFFFFFF) << 32 | 0xFFull << 56;
}
}  // namespace

void EftGfx_SetNeighboursForTest(const EftGfxNeighbours *n) { sN = n ? n : &kReal; }
const EftGfxNeighbours *EftGfx_Neighbours() { return sN; }

// ---- Packet helpers shared by the effect writers ---------------------------------------------

void *EftPut_Take(int bytes) {
    if (!gOt) return nullptr;
    return Ot_Alloc(bytes);
}

void EftPut_Link(void *packet, int bucket, int layer) {
    if (!packet) return;
    int entry = layer < 2 ? (layer < 0 ? 0 : layer) : layer - 2;
    Ot_Add(static_cast<OtPrim *>(packet), Ot_Entry(bucket, entry));
}

void EftPut_Header(void *packet, u32 qwc) {
    auto *q = static_cast<GsQword *>(packet);
    q->w[0] = qwc | 0x2000u << 16;
    q->w[1] = 0;
    q->w[2] = kVifCodeFlushe;
    q->w[3] = kVifCodeDirect | qwc;
}

namespace {
// The bytes of the last two colours converted: the corners of a triangle, quad or strip mostly
// share their colour (a ray's two ends alternate between two), and the conversion is a function
// of the four words alone. The key is read as two doublewords straight from the colour (words
// gathered on the stack and read back wider would wait for their stores).
struct RgbaMemo {
    u64 key[2];
    u32 bytes;
};
RgbaMemo sRgbaMemo[2] = {{{0, 0}, 0}, {{0, 0}, 0}};
int sRgbaNext = 0;
}  // namespace

u64 EftPut_Rgbaq(const Vec4 *c, f32 q) {
    u64 key[2];
    memcpy(key, c->lane, sizeof key);
    for (const RgbaMemo &m : sRgbaMemo)
        if (m.key[0] == key[0] && m.key[1] == key[1]) return m.bytes | static_cast<u64>(q.bits) << 32;
    u32 r = 0;
    for (int i = 0; i < 4; i++) r |= ((*c)[i].toUint() & 0xFF) << (8 * i);
    sRgbaMemo[sRgbaNext] = RgbaMemo{{key[0], key[1]}, r};
    sRgbaNext ^= 1;
    return r | static_cast<u64>(q.bits) << 32;
}

u64 EftPut_St(f32 s, f32 t) { return s.bits | static_cast<u64>(t.bits) << 32; }

u64 EftPut_Xyzf(int x, int y, u32 z) { return Xyzf(x, y, z); }

void EftPut_TexTri(u64 *d, const IVec4 *const p[3], const Vec4 *const c[3], const Vec4 *const stq[3]) {
    for (int i = 0; i < 3; i++) {
        d[3 * i] = EftPut_Rgbaq(c[i], stq[i]->z);
        d[3 * i + 1] = EftPut_St(stq[i]->x, stq[i]->y);
        d[3 * i + 2] = Xyzf(p[i]->x, p[i]->y, static_cast<u32>(p[i]->z));
    }
    d[9] = 0;
}

// ---- Palettes ---------------------------------------------------------------------------------

void EftGfx_LightClutDiffuse(u8 *dst, const u8 *nrm, const EftVec *light, int addR, int addG, int addB) {
    for (int i = 0; i < 256; i++) {
        Vec4 n = EntryNormal(nrm, i);
        int d = (Vec3_Dot(light, &n) * kColourFull).toInt();
        u8 *e = dst + 4 * i;
        e[0] = static_cast<u8>(e[0] + addR);
        e[1] = static_cast<u8>(e[1] + addG);
        e[2] = static_cast<u8>(e[2] + addB);
        if (d < 0) d = 0;
        int v = d / 2;
        if (v > 96) v = 96;
        e[3] = static_cast<u8>(e[3] + v + 32);
    }
}

void EftGfx_LightClutSpecular(u8 *dst, const u8 *nrm, const EftVec *eye, const EftMtx *view, const EftVec lightMtx[4],
                              f32 intensity) {
    Mtx44 inv;
    Mtx_InverseRT(&inv, view);
    Vec4 v;
    v.x = -inv.row[2].x;
    v.y = -inv.row[2].y;
    v.z = -inv.row[2].z;
    v.w = kOne;
    inv.row[3].x = inv.row[3].y = inv.row[3].z = kZero;
    Vec4 c;
    c.x = Vec3_Dot(&v, &lightMtx[0]);
    c.y = Vec3_Dot(&v, &lightMtx[1]);
    c.z = Vec3_Dot(&v, &lightMtx[2]);
    c.w = kOne;
    f32 f = intensity * kColourByteMax;
    for (int i = 0; i < 256; i++) {
        Vec4 n = EntryNormal(nrm, i);
        f32 k = Vec3_Dot(eye, &n);
        f32 t = k + k;
        Vec4 r, rv;
        r.x = n.x * t - eye->x;
        r.y = t * n.y - eye->y;
        r.z = t * n.z - eye->z;
        r.w = kOne;
        Mtx_MulVec4(&rv, &inv, &r);
        int s = (f * Vec3_Dot(&c, &rv)).toInt();
        s = s < 0 ? 0 : s > 255 ? 255 : s;
        u8 *e = dst + 4 * i;
        for (int j = 0; j < 3; j++) e[j] = static_cast<u8>(e[j] + s);
        e[3] = static_cast<u8>(e[3] + 128);
    }
}

void EftGfx_LerpClut(u8 *dst, const u8 *a, const u8 *b, f32 t) {
    if (t < kZero) t = kZero;
    if (t > kOne) t = kOne;
    for (int i = 0; i < 256; i++) {
        Vec4 va, vb, o;
        for (int j = 0; j < 4; j++) {
            va[j] = f32::fromInt(a[4 * i + j]);
            vb[j] = f32::fromInt(b[4 * i + j]);
        }
        Vec4_Lerp(&o, &va, &vb, t);
        for (int j = 0; j < 4; j++) dst[4 * i + j] = static_cast<u8>(o[j].toUint());
    }
}

// ---- Clip planes ------------------------------------------------------------------------------

const EftVec *EftGfx_GetClipPlanes() { return sPlanes; }

void EftGfx_UpdateClipPlanes() {
    const View *view = sN->view();
    if (!view) return;
    f32 w = sN->wideFactor();
    f32 zc = sN->camCull();
    f32 hv = kHalfFov;
    if (zc != kOne) hv = Port_atanf(Port_tanf(hv) * zc);
    f32 a = kScreenAspectHW / w;
    f32 sv = Port_sinf(hv), cv = Port_cosf(hv);
    f32 hh = Port_atanf(sv / (a * cv));
    f32 sh = Port_sinf(hh), ch = Port_cosf(hh);
    Vec4 cam[5] = {};
    cam[0].y = cv;
    cam[0].z = sv;
    cam[1].y = -cv;
    cam[1].z = sv;
    cam[2].x = -ch;
    cam[2].z = sh;
    cam[3].x = ch;
    cam[3].z = sh;
    cam[4].z = kOne;
    cam[4].w = kMinusOne;
    Mtx44 inv;
    Mtx_InverseRT(&inv, &view->world2view2);
    Vec4 p = inv.row[3];
    inv.row[3].x = inv.row[3].y = inv.row[3].z = kZero;
    for (int i = 0; i < 5; i++) {
        Vec4 n;
        Mtx_MulVec4(&n, &inv, &cam[i]);
        f32 d = Vec3_Dot(&n, &p);
        n.w = i < 4 ? -d : kNearDist - d;
        sPlanes[i] = n;
    }
    FixPlanes();
}

int EftGfx_TriangleInside(const RefClipVtx *tri) { return TriangleInside(tri); }
void EftGfx_SetFastClipForTest(int on) { sFastClip = on != 0; }

// ---- Polygon writers --------------------------------------------------------------------------

void EftGfx_DrawPolyFixedZ(const RefClipVtx *poly, int layer, int, int, int front, int flip, u64 tex0, int z) {
    DrawPoly(poly, layer, front, flip, tex0, ZRule::kFixed, z, kZero);
}

void EftGfx_DrawPolyAvgZ(const RefClipVtx *poly, int layer, int, int, int flip, u64 tex0, int zOffset) {
    DrawPoly(poly, layer, 0, flip, tex0, ZRule::kAvg, zOffset, kZero);
}

void EftGfx_DrawPolyAvgZFront(const RefClipVtx *poly, int layer, int, int, int front, int flip, u64 tex0, int zOffset) {
    DrawPoly(poly, layer, front, flip, tex0, ZRule::kAvg, zOffset, kZero);
}

void EftGfx_DrawPolyScaledZ(const RefClipVtx *poly, int layer, int, int, int front, int flip, u64 tex0, f32 zScale) {
    DrawPoly(poly, layer, front, flip, tex0, ZRule::kScaled, 0, zScale);
}

void EftGfx_DrawQuadFixedZ(const RefClipVtx *quad, int layer, int front, u64 tex0, int z) {
    DrawQuad(quad, layer, front, tex0, ZRule::kFixed, z, kZero);
}

void EftGfx_DrawQuadAvgZFront(const RefClipVtx *quad, int layer, int front, u64 tex0, int zOffset) {
    DrawQuad(quad, layer, front, tex0, ZRule::kAvg, zOffset, kZero);
}

void EftGfx_DrawQuadScaledZ(const RefClipVtx *quad, int layer, int front, u64 tex0, f32 zScale) {
    DrawQuad(quad, layer, front, tex0, ZRule::kScaled, 0, zScale);
}

// ---- Sprite -----------------------------------------------------------------------------------

void EftGfx_DrawSprite(const EftVec *pos, const EftVec *color, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1, f32 rot,
                       int layer, int front, u64 tex0) {
    IVec4 s;
    int cx[4], cy[4];
    if (!QuadCorners(pos, w, h, rot, &s, cx, cy)) return;
    u32 z = front ? 0xFFFFFFu : static_cast<u32>(s.z);
    auto *q = static_cast<GsQword *>(EftPut_Take(144));
    if (!q) return;
    EftPut_Header(q, 8);
    q[1].d[0] = Gif_Tag(1, 1, 1, 14);
    q[1].d[1] = layer < 2 ? 0x42142142142160ull : 0x42142142142170ull;
    q[2].d[0] = 0x5C | (layer >= 2 ? 0x200u : 0u);
    q[2].d[1] = tex0;
    u64 *d = q[3].d;
    const f32 ss[4] = {s0, s0, s1, s1}, tt[4] = {t0, t1, t0, t1};
    // One colour for the four corners: converted once.
    const u64 rgbaq = EftPut_Rgbaq(color, kOne);
    for (int i = 0; i < 4; i++) {
        d[3 * i] = rgbaq;
        d[3 * i + 1] = EftPut_St(ss[i], tt[i]);
        d[3 * i + 2] = Xyzf(cx[i], cy[i], z);
    }
    EftPut_Link(q, s.z >> 8, layer);
}

// ---- Single packets ---------------------------------------------------------------------------

int EftPrim_IsOffScreen(int x, int y, int z) { return y < 1 || y > 65519 || x < 1 || x > 65519 || z <= 0; }

void EftPrim_DrawTriangle(const IVec4 *p0, const IVec4 *p1, const IVec4 *p2, const Vec4 *c0, const Vec4 *c1,
                          const Vec4 *c2, const Vec4 *stq0, const Vec4 *stq1, const Vec4 *stq2, int, int, int layer,
                          int z, u64 tex0) {
    if (c0->w <= kAlphaFloor && c1->w <= kAlphaFloor && c2->w <= kAlphaFloor) return;
    auto *q = static_cast<GsQword *>(EftPut_Take(128));
    if (!q) return;
    EftPut_Header(q, 7);
    q[1].d[0] = Gif_Tag(1, 1, 1, 12);
    q[1].d[1] = layer < 2 ? 0xF42142142160ull : 0xF42142142170ull;
    u64 prim = 0x1B;
    if (layer >= 0) prim |= 0x40;
    if (layer >= 2) prim |= 0x200;
    if (sN->boundary()) prim |= 1ull << 32;
    q[2].d[0] = prim;
    q[2].d[1] = tex0;
    const IVec4 *p[3] = {p0, p1, p2};
    const Vec4 *c[3] = {c0, c1, c2}, *t[3] = {stq0, stq1, stq2};
    EftPut_TexTri(q[3].d, p, c, t);
    EftPut_Link(q, z, layer);
}

void EftPrim_DrawBillboard(const EftVec *pos, const EftVec *color, int layer, int noDepth, u64 tex0, f32 w, f32 h,
                           f32 s0, f32 t0, f32 s1, f32 t1, f32 rot, f32 zScale) {
    IVec4 s;
    int cx[4], cy[4];
    if (!QuadCorners(pos, w, h, rot, &s, cx, cy)) return;
    u32 z = noDepth ? 0xFFFFFFu : static_cast<u32>(s.z);
    int bucket = (zScale * f32::fromInt(s.z >> 8)).toInt();
    auto *q = static_cast<GsQword *>(EftPut_Take(128));
    if (!q) return;
    const f32 ss[4] = {s0, s0, s1, s1}, tt[4] = {t0, t1, t0, t1};
    EftPut_Billboard(q, layer >= 2, tex0, EftPut_Rgbaq(color, kOne), cx, cy, ss, tt, z);
    EftPut_Link(q, bucket, layer);
}

void EftPut_Billboard(void *packet, int ctx, u64 tex0, u64 rgbaq, const int cx[4], const int cy[4], const f32 s[4],
                      const f32 t[4], u32 z) {
    auto *q = static_cast<GsQword *>(packet);
    EftPut_Header(q, 7);
    q[1].d[0] = Gif_Tag(1, 1, 1, 12);
    q[1].d[1] = ctx ? 0xF42424242170ull : 0xF42424242160ull;
    q[2].d[0] = 0x54 | (ctx ? 0x200u : 0u);
    q[2].d[1] = tex0;
    u64 *d = q[3].d;
    d[0] = rgbaq;
    for (int i = 0; i < 4; i++) {
        d[1 + 2 * i] = EftPut_St(s[i], t[i]);
        d[2 + 2 * i] = Xyzf(cx[i], cy[i], z);
    }
    d[9] = 0;
}

namespace {
void QuadDepth(const EftVec *pos, const EftVec *color, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1, f32 rot, int layer,
               int front, u64 tex0, bool scaled, f32 zScale) {
    const View *view = sN->view();
    if (!view) return;
    Mtx44 inv, m;
    Mtx_InverseRT(&inv, &view->world2view2);
    inv.row[3].x = inv.row[3].y = inv.row[3].z = kZero;
    Mtx44 rz = RotZ(rot);
    Mtx_Mul(&m, &inv, &rz);
    const f32 cxs[4] = {-w, w, -w, w}, cys[4] = {-h, -h, h, h};
    const f32 us[4] = {s0, s1, s0, s1}, vs[4] = {t0, t0, t1, t1};
    RefClipVtx v[4];
    Vec4 turned[4];
    for (int i = 0; i < 4; i++) {
        turned[i].x = cxs[i];
        turned[i].y = cys[i];
        turned[i].z = kZero;
        turned[i].w = kOne;
    }
    Mtx_MulVec4N(turned, &m, turned, 4);
    for (int i = 0; i < 4; i++) {
        Vec4 o = turned[i];
        Vec4_Add(&o, &o, pos);
        o.w = kOne;
        Vec4 uv;
        uv.x = us[i];
        uv.y = vs[i];
        uv.z = kOne;
        uv.w = kZero;
        ClipVtx_Set(&v[i], &o, &uv, color);
    }
    Vec4 p = *pos;
    p.w = kOne;
    IVec4 s;
    Vu0Cur_ProjectPoint(&s, &p);
    if (s.z < 0) return;
    int z = scaled ? (zScale * f32::fromInt(s.z / 256)).toInt() : s.z >> 8;
    EftGfx_DrawPolyFixedZ(&v[0], layer, 0, 0, front, 0, tex0, z);
    EftGfx_DrawPolyFixedZ(&v[1], layer, 0, 0, front, 0, tex0, z);
}
}  // namespace

void EftPrim_DrawQuadDepth(const EftVec *pos, const EftVec *color, int layer, int front, u64 tex0, f32 w, f32 h, f32 s0,
                           f32 t0, f32 s1, f32 t1, f32 rot) {
    QuadDepth(pos, color, w, h, s0, t0, s1, t1, rot, layer, front, tex0, false, kZero);
}

void EftPrim_DrawQuadDepthScaled(const EftVec *pos, const EftVec *color, f32 w, f32 h, f32 s0, f32 t0, f32 s1, f32 t1,
                                 f32 rot, int layer, int front, u64 tex0, f32 zScale) {
    QuadDepth(pos, color, w, h, s0, t0, s1, t1, rot, layer, front, tex0, true, zScale);
}

Vec4 EftGfx_EyeOf(const View *view) {
    Mtx44 inv;
    Mtx_InverseRT(&inv, &view->world2view);
    Vec4 eye = inv.row[3];
    eye.w = kOne;
    return eye;
}
