// Sprite quads of whole-unit sizes.
#include "battle/effect/eft_spr.h"

#include "battle/effect/eft_gfx.h"
#include "battle/object/btl_obj.h"
#include "eft_gfx_put.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws single textured quads at a world position, either upright or turned in the screen plane.
// The position is projected to screen integers, the size is scaled by screen distance over depth,
// and a quad with a corner outside the range is dropped whole instead of being clipped. What
// passes goes into one packet linked at the depth of the point. The rotated path also multiplies
// its corner offsets by this vector, so a zero x or y here would flatten the quad.
Vec4 gEftSprUvScale;

namespace {
constexpr f32 kTwoPi = F32(0x40C90FDA);

// The position in screen integers through the view's world2screen; false without a view.
bool Project(const EftVec *pos, IVec4 *s) {
    const View *v = EftGfx_Neighbours()->view();
    if (!v) return false;
    Vec4 p = *pos;
    p.w = kOne;
    Mtx_ProjectPoint(s, &v->world2screen, &p);
    return true;
}

// The channels are cut to their low 8 bits, so 256 becomes 0. The upper half holds 1.0 as Q, which
// leaves S and T undivided.
u64 Rgba1(int r, int g, int b, int a) {
    return (static_cast<u32>(r) & 0xFF) | (static_cast<u32>(g) & 0xFF) << 8 | (static_cast<u32>(b) & 0xFF) << 16 |
           static_cast<u64>(static_cast<u32>(a) & 0xFF) << 24 | static_cast<u64>(kOne.bits) << 32;
}

void Put(int ctx, int layer, const EftAeTex *tex, u64 rgbaq, const int cx[4], const int cy[4], f32 s0, f32 t0, f32 s1,
         f32 t1, int sz) {
    void *q = EftPut_Take(128);
    if (!q) return;
    const f32 s[4] = {s0, s0, s1, s1}, t[4] = {t0, t1, t0, t1};
    EftPut_Billboard(q, ctx & 1, tex ? tex->tex0 : 0, rgbaq, cx, cy, s, t, static_cast<u32>(sz));
    EftPut_Link(q, sz >> 8, layer);
}
// Corners of a point projected far off screen would overflow an int sum; in 64 bits they are
// simply off screen, as every sum that fits says the same.
bool OffScreen(s64 x, s64 y, int z) { return y < 1 || y > 65519 || x < 1 || x > 65519 || z <= 0; }
}  // namespace

int EftSpr_IsOffScreen(int x, int y, int z) { return y < 1 || y > 65519 || x < 1 || x > 65519 || z <= 0; }

void EftSpr_DrawFlat(int r, int g, int b, int a, f32 s0, f32 t0, f32 s1, f32 t1, const EftVec *pos, u32 w, u32 h,
                     int ctx, int layer, const EftAeTex *tex) {
    if (!w || !h) return;
    IVec4 s;
    if (!Project(pos, &s)) return;
    // k is a scale with 12 fraction bits, and w * k >> 12 is half the width: with k = 4096 and w =
    // 3, W is 12288 and hw is 3. Below 8192 the half size would be under 2 and nothing is drawn.
    u32 k = (EftGfx_Neighbours()->screenDist() * kFixed12One / f32::fromInt(s.w)).toUint();
    u32 W = w * k, H = h * k;
    if (W < 8192 || H < 8192) return;
    int hw = static_cast<int>(W >> 12), hh = static_cast<int>(H >> 12);
    const s64 tx[4] = {s64{s.x} - hw, s64{s.x} - hw, s64{s.x} + hw, s64{s.x} + hw};
    const s64 ty[4] = {s64{s.y} - hh, s64{s.y} + hh, s64{s.y} + hh, s64{s.y} - hh};
    for (int i = 0; i < 4; i++)
        if (OffScreen(tx[i], ty[i], s.z)) return;
    // The test above has bounded these sums, so plain int arithmetic cannot overflow here.
    const int cx[4] = {s.x - hw, s.x + hw, s.x - hw, s.x + hw}, cy[4] = {s.y - hh, s.y - hh, s.y + hh, s.y + hh};
    Put(ctx, layer, tex, Rgba1(r, g, b, a), cx, cy, s0, t0, s1, t1, s.z);
}

void EftSpr_DrawRot(int r, int g, int b, int a, f32 x, f32 y, f32 z, f32 s0, f32 t0, f32 s1, f32 t1, f32 angle,
                    int ofsX, int ofsY, int w, int h, int, u32 size, int ctx, int layer, const EftAeTex *tex) {
    EftVec pos;
    pos.x = x;
    pos.y = y;
    pos.z = z;
    pos.w = kOne;
    IVec4 s;
    if (!Project(&pos, &s)) return;
    u32 k = (EftGfx_Neighbours()->screenDist() * f32::fromUint(size) / f32::fromInt(s.w)).toUint();
    u32 W = static_cast<u32>(w) * k, H = static_cast<u32>(h) * k;
    if (W < 8192 || H < 8192) return;
    int hw = static_cast<int>(W >> 12), hh = static_cast<int>(H >> 12);
    // This folds once, to within half a turn of zero; an input beyond three half turns stays
    // outside that range.
    if (angle > kMathfPi) angle = angle - kTwoPi;
    else if (angle < -kMathfPi) angle = angle + kTwoPi;
    Mtx44 rot;
    Mtx_StoreIdentity(&rot);
    Mtx_RotateZ(&rot, &rot, angle);
    // Division rounds toward zero where a shift would round down: -6000 gives -1, not -2. The
    // offset is added before the rotation, so it turns with the sprite.
    int ox = static_cast<s32>(static_cast<u32>(ofsX) * k) / 4096;
    int oy = static_cast<s32>(static_cast<u32>(ofsY) * k) / 4096;
    const int px[4] = {ox - hw, ox - hw, ox + hw, ox + hw}, py[4] = {oy - hh, oy + hh, oy - hh, oy + hh};
    int cx[4], cy[4];
    for (int i = 0; i < 4; i++) {
        Vec4 c, o;
        c.x = f32::fromInt(px[i]);
        c.y = f32::fromInt(py[i]);
        c.z = kZero;
        c.w = kOne;
        Mtx_MulVec4(&o, &rot, &c);
        Vec4_Mul(&o, &o, &gEftSprUvScale);
        IVec4 iv;
        Vec4_ToInt(&iv, &o);
        const s64 x = s64{s.x} + iv.x, y = s64{s.y} + iv.y;
        if (OffScreen(x, y, s.z)) return;
        cx[i] = static_cast<int>(x);
        cy[i] = static_cast<int>(y);
    }
    Put(ctx, layer, tex, Rgba1(r, g, b, a), cx, cy, s0, t0, s1, t1, s.z);
}
