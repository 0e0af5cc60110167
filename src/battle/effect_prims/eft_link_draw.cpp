// What strips and particle groups share (see battle/effect_prims/eft_link.h): key blending, the
// sheet table, texture selection and building, and the four node writers.
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_link.h"
#include "eft_link_local.h"
#include "eft_strip.h"
#include "../effect/eft_gfx_put.h"
#include "maths/levels.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
using eft_link::V4;
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kPixelAspect = F32(0x3F955555);  // 7/6
// Texture coordinates kept a quarter texel inside a 32-texel image's edge.
constexpr f32 kUvLo = F32(0x3C800000);  // 1/64
constexpr f32 kUvHi = F32(0x3F7C0000);  // 63/64
constexpr int kMinHalf = 2;             // sprites under two pixels across are not drawn
constexpr int kScreenLo = 1, kScreenHi = 65519;
constexpr u32 kFrontZ = 0xFFFFFF;
constexpr u32 kZLowBits = 0xFF;
constexpr int kFixedShift = 12;
constexpr s64 kFixedOne = 4096;

Vec4 Uv(f32 s, f32 t) {
    Vec4 v{};
    v.x = s;
    v.y = t;
    v.z = kOne;
    return v;
}

// Corners 0..3 take (uv0.x, uv0.y), (uv0.z, uv0.w), (uv1.x, uv1.y), (uv1.z, uv1.w).
void CornerUv(Vec4 out[4], const Vec4 *uv0, const Vec4 *uv1) {
    out[0] = Uv(uv0->x, uv0->y);
    out[1] = Uv(uv0->z, uv0->w);
    out[2] = Uv(uv1->x, uv1->y);
    out[3] = Uv(uv1->z, uv1->w);
}

// The console's 32-bit sums: a point projected far off screen wraps.
int Wrap(int a, int b) { return static_cast<int>(static_cast<u32>(a) + static_cast<u32>(b)); }

// Both limits belong to the valid range: 1 and 65519 pass, 0 and 65520 do not. Coordinates are in
// sixteenths of a pixel.
bool OffScreen(int x, int y) { return x < kScreenLo || x > kScreenHi || y < kScreenLo || y > kScreenHi; }
}  // namespace

// Only the first letter of family picks the row, so a name starting with "s" counts as strip and
// anything else as particle group. what is printed but is not part of the key: a second fault of
// the same kind stays silent even when it concerns another record.
void eft_link::SayOnce(EftLinkDefFault f, const char *family, const char *what) {
    static bool said[2][8];
    const int fam = family[0] == 's' ? 0 : 1;
    const int i = static_cast<int>(f) & 7;
    if (said[fam][i]) return;
    said[fam][i] = true;
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: %s %s: %s\n", family, what,
             EftLinkDef_FaultText(f));
}

// t is not clamped, so a t outside 0..1 runs past the keys. With lo 2, delta 4 and t 0.5 the
// result is 4.
void EftKeys_Blend(f32 *cur, const f32 *lo, const f32 *delta, f32 t, int n) {
    for (int i = 0; i < n; i++) cur[i] = lo[i] + t * delta[i];
}

void EftKeys_Delta(f32 *delta, const f32 *lo, const f32 *hi, int n) {
    for (int i = 0; i < n; i++) delta[i] = hi[i] - lo[i];
}

// Returns the number of frames written, row by row, or 0 with the table untouched when the sheet
// is a single cell.
int EftLink_BuildSheet(f32 (*uv)[4], int cols, int rows) {
    if (cols < 2 && rows < 2) return 0;
    // Safer form: the table holds 16 frames; a column count of 0 would divide by 0.
    auto limit = [](int v, int hi) { return v < 1 ? 1 : v > hi ? hi : v; };
    cols = limit(cols, kEftLinkTexEntries);
    // The row limit uses the column count already clamped above, which keeps the divisor at 1 or
    // more and the product inside the table: 5 columns leave room for 3 rows, 15 frames in all.
    rows = limit(rows, kEftLinkTexEntries / cols);
    const f32 du = kOne / f32::fromInt(cols), dv = kOne / f32::fromInt(rows);
    for (int j = 0; j < rows; j++) {
        const f32 v0 = dv * f32::fromInt(j);
        for (int i = 0; i < cols; i++) {
            // In a sheet of 4 columns and 2 rows, frame 5 is column 1 of row 1: u runs from 0.25
            // to 0.5 and v from 0.5 to 1.
            f32 *o = uv[j * cols + i];
            o[0] = du * f32::fromInt(i);
            o[1] = v0;
            o[2] = du + o[0];
            o[3] = dv + v0;
        }
    }
    return cols * rows;
}

// Copies both entries out and returns the index under which the pair is built: the entry itself
// when a equals b, else the sum, so 2 and 5 give 7. A refused pair returns kEftLinkTexEntries,
// which EftLink_BuildTex turns away by its range test.
u8 EftLink_SelectTex(EftAeTex *tex, EftAeTex *clut, GAddr set, int a, int b) {
    const auto *s = Port_Ptr<EftLinkTexSet>(set);
    auto in = [](int i) { return i >= 0 && i < kEftLinkTexEntries; };
    *tex = s && in(a) ? s->tex[a] : EftAeTex{};
    *clut = s && in(b) ? s->tex[b] : EftAeTex{};
    const int idx = a == b ? a : a + b;
    // Mended: entries that add up past the set are neither built nor drawn.
    if (!in(a) || !in(b) || !in(idx)) return kEftLinkTexEntries;
    return static_cast<u8>(idx);
}

void EftLink_BuildTex(GAddr set, int texIdx, EftAeTex *tex, EftAeTex *clut) {
    auto *s = Port_Ptr<EftLinkTexSet>(set);
    if (!s || texIdx < 0 || texIdx >= kEftLinkTexEntries) return;
    const u32 bit = 1u << texIdx;
    // A set bit means tex0 for this entry is already in the set, so further users cost no second
    // upload.
    if (s->kept & bit) return;
    // The palette's value goes in from bit 37 up, where the GS TEX0 register holds its palette
    // base.
    s->tex[texIdx].tex0 =
        EftVram_AddImage(tex, 1, 0) | static_cast<u64>(static_cast<u32>(EftVram_AddClut(clut))) << 37;
    s->kept |= bit;
}

void EftLink_StartUv(Vec4 *uv0, Vec4 *uv1, bool mirrored) {
    if (mirrored) {
        *uv0 = V4(kUvHi, kUvLo, kUvLo, kUvLo);
        *uv1 = V4(kUvHi, kUvHi, kUvLo, kUvHi);
    } else {
        *uv0 = V4(kUvLo, kUvLo, kUvLo, kUvHi);
        *uv1 = V4(kUvHi, kUvLo, kUvHi, kUvHi);
    }
}

void EftLink_FrameUv(Vec4 *uv0, Vec4 *uv1, const f32 (*uv)[4], int frames, f32 texFrame, bool mirrored) {
    int i = 0;
    if (texFrame >= kZero) {
        const f32 last = f32::fromInt(frames - 1);
        // Fractions are dropped and the end is held: with 8 frames, 3.7 shows frame 3 and 9.2
        // shows frame 7. A negative texFrame skips this and keeps frame 0.
        i = (texFrame < last ? texFrame : last).toInt() & 0xFF;
    }
    // Safer form: a frame outside the table takes frame 0.
    if (i >= frames || i >= kEftLinkTexEntries) i = 0;
    const f32 *f = uv[i];
    // Mirroring swaps the left and right u of the cell and leaves v alone.
    if (mirrored) {
        *uv0 = V4(f[2], f[1], f[0], f[1]);
        *uv1 = V4(f[2], f[3], f[0], f[3]);
    } else {
        *uv0 = V4(f[0], f[1], f[2], f[1]);
        *uv1 = V4(f[0], f[3], f[2], f[3]);
    }
}

void EftLink_DrawQuad(const Vec4 corner[4], const Vec4 *uv0, const Vec4 *uv1, const Vec4 *color, int layer, u64 tex0,
                      int noDepth) {
    Vec4 in[4], stq[4];
    CornerUv(in, uv0, uv1);
    IVec4 s[4];
    // This path does no clipping: when the projection refuses the corners, the whole quad is
    // dropped. The matrix used is the one the caller has loaded.
    if (!Vu0Cur_ProjectPointsStq(s, stq, corner, in, 4)) return;
    EftStrip_Put(s, stq, color, layer, noDepth, tex0, EftStrip_Bucket(s));
}

void EftLink_DrawQuadClipped(const Vec4 corner[4], const Vec4 *uv0, const Vec4 *uv1, const Vec4 *color, int layer,
                             u64 tex0, int noDepth) {
    Vec4 in[4];
    CornerUv(in, uv0, uv1);
    RefClipVtx v[4];
    // The corners go on unprojected, so that the quad can be cut at the view's edges instead of
    // being dropped.
    for (int i = 0; i < 4; i++) ClipVtx_Set(&v[i], &corner[i], &in[i], color);
    EftGfx_DrawQuadScaledZ(v, layer, noDepth, tex0, kTwo);
}

void EftLink_DrawBillboard(const Vec4 *pos, f32 w, f32 h, const Vec4 *color, int offX, int offY, f32 u0, f32 v0, f32 u1,
                           f32 v1, f32 rot, int layer, int noDepth, u64 tex0, const Mtx44 *identity) {
    const EftGfxNeighbours *n = EftGfx_Neighbours();
    const f32 aspect = n->wideFactor() * kPixelAspect;
    Vec4 p = *pos;
    p.w = kOne;
    IVec4 s;
    Vu0Cur_ProjectPoint(&s, &p);
    // Perspective scale in 12-bit fixed point: a k of 2048 halves the sprite, so a w of 64 becomes
    // an sw of 32. w and h are half extents, measured from the centre.
    const int k = (n->screenDist() * kFixed12One / f32::fromInt(s.w)).toInt();
    // The console's 32-bit products.
    const int sw = static_cast<s32>(static_cast<u32>(w.toInt()) * static_cast<u32>(k)) >> kFixedShift;
    const int sh = static_cast<s32>(static_cast<u32>(h.toInt()) * static_cast<u32>(k)) >> kFixedShift;
    if (sw < kMinHalf || sh < kMinHalf) return;
    // Offsets are divided, not shifted, and so round toward zero: an offset of -1 at k 2048 gives
    // 0, where a right shift would give -1.
    const int ox = static_cast<int>(static_cast<s64>(offX) * k / kFixedOne);
    const int oy = static_cast<int>(static_cast<s64>(offY) * k / kFixedOne);
    Mtx44 r;
    Mtx_RotateZ(&r, identity, rot);
    // Corners run down the left side, then down the right; ss and tt below must keep the same
    // order.
    const int xs[4] = {Wrap(ox, -sw), Wrap(ox, -sw), Wrap(ox, sw), Wrap(ox, sw)};
    const int ys[4] = {Wrap(oy, -sh), Wrap(oy, sh), Wrap(oy, -sh), Wrap(oy, sh)};
    int cx[4], cy[4];
    for (int i = 0; i < 4; i++) {
        Vec4 c{}, o;
        c.x = f32::fromInt(xs[i]);
        c.y = f32::fromInt(ys[i]);
        c.w = kOne;
        Mtx_MulVec4(&o, &r, &c);
        cx[i] = Wrap(s.x, o.x.toInt());
        // The aspect is applied after the rotation. Applied before it, a turning sprite would
        // change shape with its angle.
        cy[i] = Wrap(s.y, (o.y * aspect).toInt());
    }
    if (s.z <= 0) return;
    // One corner out of range drops the whole sprite, since nothing here cuts it.
    for (int i = 0; i < 4; i++)
        if (OffScreen(cx[i], cy[i])) return;
    const u32 z = (noDepth ? kFrontZ : static_cast<u32>(s.z)) & ~kZLowBits;
    // Packet space is taken only after the last rejection, so a sprite that is not drawn uses
    // none.
    void *q = EftPut_Take(kEftLinkSpriteBytes);
    if (!q) return;
    const f32 ss[4] = {u0, u0, u1, u1}, tt[4] = {v0, v1, v0, v1};
    EftPut_Billboard(q, layer >= 2, tex0, EftPut_Rgbaq(color, kOne), cx, cy, ss, tt, z);
    // The sorting depth is the centre's real one even with noDepth, which changes only the z
    // written to the packet.
    EftPut_Link(q, s.z >> 8, layer);
}

void EftLink_DrawBillboardClipped(const Vec4 *pos, f32 w, f32 h, const Vec4 *color, const Vec4 *ofs, f32 u0, f32 v0,
                                  f32 u1, f32 v1, f32 rot, int layer, int noDepth, u64 tex0, f32 zScale) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    Mtx44 inv, local, m;
    Mtx_InverseRT(&inv, &view->world2view2);
    // Only the rotation of the inverse view is wanted, to turn the quad toward the camera; the
    // world position is added corner by corner below.
    inv.row[3].x = inv.row[3].y = inv.row[3].z = kZero;
    Mtx_StoreIdentity(&local);
    Mtx_Translate(&local, &local, ofs);
    Mtx_RotateZ(&local, &local, rot);
    Mtx_Mul(&m, &inv, &local);
    const f32 xs[4] = {-w, w, -w, w}, ys[4] = {-h, -h, h, h};
    const f32 us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
    Vec4 c[4]{}, uv[4];
    for (int i = 0; i < 4; i++) {
        c[i].x = xs[i];
        c[i].y = ys[i];
        c[i].w = kOne;
    }
    Mtx_MulVec4N(c, &m, c, 4);
    for (int i = 0; i < 4; i++) {
        Vec3_Add(&c[i], &c[i], pos);
        c[i].w = kOne;
        uv[i] = Uv(us[i], vs[i]);
    }
    Vec4 p = *pos;
    p.w = kOne;
    IVec4 s;
    Vu0Cur_ProjectPoint(&s, &p);
    if (s.z < 0) return;
    // The whole quad gets one depth, taken from its centre: an s.z of 25600 gives 100, and a
    // zScale of 2 makes it 200.
    const int depth = (zScale * f32::fromInt(s.z >> 8)).toInt();
    RefClipVtx v[4];
    for (int i = 0; i < 4; i++) ClipVtx_Set(&v[i], &c[i], &uv[i], color);
    EftGfx_DrawQuadFixedZ(v, layer, noDepth, tex0, depth);
}
