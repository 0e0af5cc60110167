// Water particle drawing (see battle/effect_stage/eft_water.h): camera-facing billboards for
// drops, sheets for sprays and mists, clipped flat quads for rings, and the plain triangle. Water
// packets sit 500 slots further than their depth, or 500 nearer while the camera is under water,
// and dissolving particles bracket their packets with alpha-test writes.
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect_stage/eft_water.h"
#include "gfx/ot.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
constexpr f32 kGroundMax = F32(0x47C35000);  // 100,000

constexpr int kRegPktBytes = 48, kSpritePktBytes = 128, kQuadPktBytes = 144, kTriPktBytes = 128;
// Quadwords after the 16-byte header, so each packet size is 16 + 16 * qwc: 2 gives 48, 7 gives
// 128 and 8 gives 144. Change a size and its count together.
constexpr u32 kRegQwc = 2, kSpriteQwc = 7, kQuadQwc = 8, kTriQwc = 7;
constexpr u64 kGifAd = 0x1000000000008001ull, kRegsAd = 0xE;
// The register list fixes the order of the 8-byte values that follow the tag: primitive, texture,
// then colour, texture coordinate and position. Sprite and triangle lists hold 11 values plus a
// filler, because the data must end on a whole quadword, hence the zero written at offset 120.
constexpr u64 kGifSprite = 0xC400000000008001ull, kRegsSprite = 0xF42424242160ull;
constexpr u64 kGifQuad = 0xE400000000008001ull, kRegsQuad = 0x42142142142160ull;
constexpr u64 kGifTri = 0xC400000000008001ull, kRegsTri = 0xF42142142160ull;
constexpr u64 kPrimStrip = 0x54, kPrimStripGouraud = 0x5C, kPrimTri = 0x5B;
constexpr u64 kRegTest = 0x47;
constexpr u64 kTestOff = 0x50000, kTestOnBase = 0x5000D;
constexpr s32 kDepthShift = 500;
// Last usable depth slot. Slots are clamped to 0 to 4095 before the ordering table is indexed.
constexpr s32 kMaxSlot = 4095;
constexpr u32 kMaxDepth = 0xFFFFFF;
constexpr s32 kGuardMin = 1, kGuardMax = 0xFFEF;
// The visible box of the billboards (1/16 pixel, high bound exclusive).
constexpr s32 kBoxX0 = 0x6801, kBoxX1 = 0x9800, kBoxY0 = 0x6B01, kBoxY1 = 0x9500;

struct Box {
    s32 x0, x1, y0, y1;
};
// Boxes for EftWater_IsOnScreen, growing with the margin index. Index 2 equals the billboard box
// above.
constexpr Box kMargins[4] = {{0x7001, 0x9000, 0x7201, 0x8E00},
                             {0x6C01, 0x9400, 0x6E81, 0x9180},
                             {0x6801, 0x9800, 0x6B01, 0x9500},
                             {0x6001, 0xA000, 0x6401, 0x9C00}};
constexpr Box kWholeGs = {1, 0xFFF0, 1, 0xFFF0};

// Packs x and y into 16 bits each, z into 24 bits, and a fog value of 255 on top. Larger depths
// wrap instead of saturating, so a caller that can exceed 24 bits has to clamp first.
u64 Xyzf(s32 x, s32 y, u32 z) {
    return (static_cast<u64>(static_cast<u32>(x)) & 0xFFFF) | (static_cast<u64>(static_cast<u32>(y)) & 0xFFFF) << 16 |
           static_cast<u64>(z & kMaxDepth) << 32 | 0xFFull << 56;
}
u64 Rgba(u8 r, u8 g, u8 b, u8 a) { return r | static_cast<u64>(g) << 8 | static_cast<u64>(b) << 16 | static_cast<u64>(a) << 24; }
// Joins the raw bit patterns of two floats with no numeric conversion.
u64 Word(f32 lo, f32 hi) { return lo.bits | static_cast<u64>(hi.bits) << 32; }

void Put64(u8 *p, int off, u64 v) { std::memcpy(p + off, &v, 8); }

void Head(u8 *p, u32 qwc, u64 gif0, u64 gif1) {
    EftPut_Header(p, qwc);
    Put64(p, 16, gif0);
    Put64(p, 24, gif1);
}
void RegPkt(u8 *p, u64 test) {
    Head(p, kRegQwc, kGifAd, kRegsAd);
    Put64(p, 32, test);
    Put64(p, 40, kRegTest);
}
// The reference value sits four bits up in the register, hence the factor 16. A ref of 96 gives
// 0x5060D.
u64 TestOn(u8 ref) { return kTestOnBase + static_cast<u64>(ref) * 16; }

// The callers use this differently: a spray quad is dropped if one corner is off, a clipped
// triangle is dropped when all three are.
bool OffGuard(const IVec4 &s) { return s.z <= 0 || s.x < kGuardMin || s.x > kGuardMax || s.y < kGuardMin || s.y > kGuardMax; }

// Bytes for n packets laid one after another, linked to each other; null without a table or room
// (a bracket written only in part would leave the alpha test on for whatever follows).
u8 *TakeChain(int bytes) {
    void *p = EftPut_Take(bytes);
    if (!p || Ot_IsDiscard(p)) return nullptr;
    return static_cast<u8 *>(p);
}
// Links n adjacent packets and hands them to the ordering table as one chain, so nothing can slip
// between the alpha-test writes and the packet they enclose. With sizes 48, 128 and 48 the packets
// start at 0, 48 and 176.
void LinkChain(u8 *first, const int *sizes, int n, int slot, int layer) {
    u8 *at = first;
    for (int i = 0; i + 1 < n; i++) {
        reinterpret_cast<OtPrim *>(at)->next = Port_Addr(at + sizes[i]);
        at += sizes[i];
    }
    // Folds the layer onto two table entries: negative values go to 0, layers 0 and 1 stay, 2
    // becomes 0 and 3 becomes 1.
    const int entry = layer < 2 ? (layer < 0 ? 0 : layer) : layer - 2;
    Ot_AddChain(reinterpret_cast<OtPrim *>(first), reinterpret_cast<OtPrim *>(at), Ot_Entry(slot, entry));
}

// Adds as unsigned so that large depths wrap rather than overflow a signed int. Callers shift the
// sum right by 10, which is the average of four depths shifted by 8.
s32 Sum4(const IVec4 *s) {
    u32 t = 0;
    for (int i = 0; i < 4; i++) t += static_cast<u32>(s[i].z);
    return static_cast<s32>(t);
}
}  // namespace

namespace {
// The camera's side of the surface, taken once per water draw (every packet asks).
int sCamUnder = -1;
}  // namespace

// Call this before drawing and EftWater_EndDraw after it. The reset to -1 makes later slot
// requests ask for the camera's side afresh instead of using a stale answer.
void EftWater_BeginDraw() { sCamUnder = EftUtil_IsCamUnderWater(); }
void EftWater_EndDraw() { sCamUnder = -1; }

// Moves a depth by 500 and clamps it. A depth of 100 becomes slot 600 with the camera above water;
// with the camera under water it would be -400 and becomes 0.
int EftWater_DepthSlot(s32 shifted) {
    const int under = sCamUnder >= 0 ? sCamUnder : EftUtil_IsCamUnderWater();
    const s32 d = shifted + (under ? -kDepthShift : kDepthShift);
    return d < 0 ? 0 : d > kMaxSlot ? kMaxSlot : d;
}

// Draws a square facing the camera, turned by rot degrees. A nonzero alphaRef adds an alpha-test
// packet before the sprite and one after it that turns the test off again; zero draws the sprite
// alone.
void EftWater_DrawBillboard(const Vec4 *pos, const Mtx44 *world2screen, f32 size, f32 rot, u8 r, u8 g, u8 b, u8 a,
                            u8 alphaRef, const EftAeTex *tex, int layer) {
    const EftWater *w = EftWater_Get();
    if (!w || !tex) return;
    Mtx44 m = w->camMtx;
    if (rot != kZero) {
        Mtx44 id, rz, out;
        Mtx_StoreIdentity(&id);
        Mtx_RotateZ(&rz, &id, EftMath_WrapAngle(rot * kMathfPi / kDegHalfTurn));
        Mtx_Mul(&out, &m, &rz);
        m = out;
    }
    const f32 h = size * kHalf;
    // The position goes in after the roll has been multiplied, so the rotation turns the square
    // about its own centre and cannot move it.
    m.row[3] = Vec4{pos->x, pos->y, pos->z, kOne};
    const Vec4 corner[4] = {{-h, -h, kZero, kOne}, {h, -h, kZero, kOne}, {-h, h, kZero, kOne}, {h, h, kZero, kOne}};
    IVec4 s[4];
    for (int i = 0; i < 4; i++) {
        Vec4 v;
        Mtx_MulVec4(&v, &m, &corner[i]);
        Mtx_ProjectPoint(&s[i], world2screen, &v);
        // There is no clipping here: one corner behind the camera or outside the box drops the
        // whole billboard.
        if (s[i].z <= 0 || s[i].x < kBoxX0 || s[i].x >= kBoxX1 || s[i].y < kBoxY0 || s[i].y >= kBoxY1) return;
    }
    const bool test = alphaRef != 0;
    const int sizes[3] = {test ? kRegPktBytes : kSpritePktBytes, kSpritePktBytes, kRegPktBytes};
    u8 *p = TakeChain(test ? kRegPktBytes * 2 + kSpritePktBytes : kSpritePktBytes);
    if (!p) return;
    u8 *sprite = test ? p + kRegPktBytes : p;
    if (test) {
        RegPkt(p, TestOn(alphaRef));
        RegPkt(sprite + kSpritePktBytes, kTestOff);
    }
    Head(sprite, kSpriteQwc, kGifSprite, kRegsSprite);
    Put64(sprite, 32, kPrimStrip);
    Put64(sprite, 40, tex->tex0);
    // Colour and Q are sent once for all four corners. Q is 1, so the texture is mapped without
    // perspective.
    Put64(sprite, 48, Rgba(r, g, b, a) | static_cast<u64>(kOne.bits) << 32);
    const f32 st[4][2] = {{kZero, kZero}, {kOne, kZero}, {kZero, kOne}, {kOne, kOne}};
    for (int i = 0; i < 4; i++) {
        Put64(sprite, 56 + 16 * i, Word(st[i][0], st[i][1]));
        Put64(sprite, 64 + 16 * i, Xyzf(s[i].x, s[i].y, static_cast<u32>(s[i].z)));
    }
    Put64(sprite, 120, 0);
    const int slot = EftWater_DepthSlot(Sum4(s) >> 10);
    if (test) LinkChain(p, sizes, 3, slot, layer);
    else LinkChain(p, sizes + 1, 1, slot, layer);
}

// Draws a sheet lying in the local XZ plane, turned by orient and then moved to pos. With size 10,
// nearScale 1, farScale 0 and widthScale 1.2 it spans x from -6 to 6 and z from 0 to 10.
void EftWater_DrawSprayQuad(const Vec4 *pos, const Mtx44 *orient, const Mtx44 *world2screen, f32 roll, f32 size,
                            f32 nearScale, f32 farScale, f32 widthScale, u8 r, u8 g, u8 b, u8 a, u8 alphaRef,
                            const EftAeTex *tex, int layer) {
    if (!tex) return;
    const f32 hw = (size * kHalf) * widthScale;
    const f32 n = size * nearScale, f = size * farScale;
    Vec4 c[4] = {{-hw, kZero, n, kOne}, {hw, kZero, n, kOne}, {-hw, kZero, f, kOne}, {hw, kZero, f, kOne}};
    if (roll != kZero) {
        // Roll turns the sheet about a line at z = mid, so the corners are shifted there, rotated
        // and shifted back. With a farScale of 0 that is the middle of the sheet.
        const f32 mid = (n - f) * kHalf;
        Mtx44 id, ry;
        Mtx_StoreIdentity(&id);
        Mtx_RotateY(&ry, &id, EftMath_WrapAngle(roll * kMathfPi / kDegHalfTurn));
        for (Vec4 &v : c) {
            v.z = v.z - mid;
            Vec4 o;
            Mtx_MulVec4(&o, &ry, &v);
            v = o;
            v.z = mid + v.z;
        }
    }
    // The third component starts as 1 and comes back from the projection as each corner's Q, which
    // the packet stores beside the colour for perspective-correct texturing.
    const Vec4 uv[4] = {{kZero, kZero, kOne, kZero}, {kOne, kZero, kOne, kZero}, {kZero, kOne, kOne, kZero},
                        {kOne, kOne, kOne, kZero}};
    for (Vec4 &v : c) {
        Vec4 o;
        Mtx_MulVec4(&o, orient, &v);
        v = Vec4{o.x + pos->x, o.y + pos->y, o.z + pos->z, kOne};
    }
    IVec4 s[4] = {};
    Vec4 stq[4] = {};
    Mtx_ProjectPointsStq(s, stq, world2screen, c, uv, 4);
    for (const IVec4 &p : s)
        if (OffGuard(p)) return;
    const int sizes[3] = {kRegPktBytes, kQuadPktBytes, kRegPktBytes};
    u8 *p = TakeChain(kRegPktBytes * 2 + kQuadPktBytes);
    if (!p) return;
    u8 *q = p + kRegPktBytes;
    // Sheets are bracketed even for a reference of 0, so the closing packet is needed in each
    // case.
    RegPkt(p, TestOn(alphaRef));
    Head(q, kQuadQwc, kGifQuad, kRegsQuad);
    Put64(q, 32, kPrimStripGouraud);
    Put64(q, 40, tex->tex0);
    for (int i = 0; i < 4; i++) {
        Put64(q, 48 + 24 * i, Rgba(r, g, b, a) | static_cast<u64>(stq[i].z.bits) << 32);
        Put64(q, 56 + 24 * i, Word(stq[i].x, stq[i].y));
        Put64(q, 64 + 24 * i, Xyzf(s[i].x, s[i].y, static_cast<u32>(s[i].z)));
    }
    RegPkt(q + kQuadPktBytes, kTestOff);
    LinkChain(p, sizes, 3, EftWater_DepthSlot(Sum4(s) >> 10), layer);
}

// Draws a flat square at pos->y, turned about the vertical axis. It goes through the clipper as
// two triangles, so it can be cut at the view planes where a billboard would be dropped. Sizes of
// 100,000 or more are refused.
void EftWater_DrawGroundQuad(const Vec4 *pos, const Vec4 *, f32 size, f32 rot, u8 r, u8 g, u8 b, u8 a,
                             const EftAeTex *tex, int layer) {
    if (!tex || !(size < kGroundMax)) return;
    const f32 h = size * kHalf;
    Mtx44 m;
    Mtx_StoreIdentity(&m);
    if (rot != kZero) {
        Mtx44 id;
        Mtx_StoreIdentity(&id);
        Mtx_RotateY(&m, &id, EftMath_WrapAngle(rot * kMathfPi / kDegHalfTurn));
    }
    Vec4 c[4] = {{-h, kZero, -h, kOne}, {h, kZero, -h, kOne}, {-h, kZero, h, kOne}, {h, kZero, h, kOne}};
    for (Vec4 &v : c) {
        Vec4 o;
        Mtx_MulVec4(&o, &m, &v);
        v = Vec4{o.x + pos->x, o.y + pos->y, o.z + pos->z, kOne};
    }
    const Vec4 uv[4] = {{kZero, kZero, kOne, kZero}, {kOne, kZero, kOne, kZero}, {kZero, kOne, kOne, kZero},
                        {kOne, kOne, kOne, kZero}};
    // Colours become floats so the clipper can carry them along with the vertices; EftUtil_DrawTri
    // turns them back into bytes.
    const f32 cf[4] = {f32::fromInt(r), f32::fromInt(g), f32::fromInt(b), f32::fromInt(a)};
    const Vec4 col[4] = {{cf[0], cf[1], cf[2], cf[3]}, {cf[0], cf[1], cf[2], cf[3]}, {cf[0], cf[1], cf[2], cf[3]},
                         {cf[0], cf[1], cf[2], cf[3]}};
    RefClipVtx tri[3];
    ClipVtx_SetArray(tri, c, uv, col, 3);
    EftWater_DrawClippedFan(tri, layer, tex->tex0);
    // Corners 1 to 3 form the second half, sharing the edge between corners 1 and 2 with the first
    // triangle.
    ClipVtx_SetArray(tri, c + 1, uv + 1, col + 1, 3);
    EftWater_DrawClippedFan(tri, layer, tex->tex0);
}

// Works on a copy because clipping rewrites the vertex array in place, while the caller's corners
// must stay as they are.
void EftWater_DrawClippedFan(const RefClipVtx *poly, int layer, u64 tex0) {
    RefClipVtx v[kClipMaxOut + 1];
    ClipVtx_CopyArray(v, poly, 3);
    const Vec4 *planes = EftGfx_GetClipPlanes();
    int n = 3;
    // Each plane can add one vertex to a convex polygon, so a triangle may leave with up to eight.
    // The loop stops once nothing is left.
    for (int i = 0; i < 5 && n > 0; i++) n = ClipPoly_ClipPlane(v, &planes[i], n);
    if (n <= 0) return;
    IVec4 s[kClipMaxOut + 1];
    Vec4 stq[kClipMaxOut + 1];
    ClipPoly_ProjectCur(s, stq, v, n);
    if (n < 3) return;
    // The polygon is cut into a fan from vertex 0. Five vertices give triangles 0-1-2, 0-2-3 and
    // 0-3-4, each with its own depth slot.
    for (int i = 2; i < n; i++) {
        const int k[3] = {0, i - 1, i};
        const s32 sum = static_cast<s32>(static_cast<u32>(s[k[0]].z) + static_cast<u32>(s[k[1]].z) +
                                         static_cast<u32>(s[k[2]].z));
        const int slot = EftWater_DepthSlot((sum / 3) >> 8);
        EftScrXyz x[3];
        bool all = true;
        for (int j = 0; j < 3; j++) {
            const IVec4 &p = s[k[j]];
            all = all && OffGuard(p);
            // Without this limit a depth of 0x1000000 would be masked to 0 in Xyzf and land at the
            // opposite end of the range.
            x[j] = EftScrXyz{p.x, p.y, p.z > static_cast<s32>(kMaxDepth) ? static_cast<s32>(kMaxDepth) : p.z, 0};
        }
        if (all) continue;
        EftUtil_DrawTri(&x[0], &x[1], &x[2], &v[k[0]].col, &v[k[1]].col, &v[k[2]].col, &stq[k[0]], &stq[k[1]],
                        &stq[k[2]], layer, slot, tex0);
    }
}

// Writes one textured triangle with a colour per vertex and no alpha-test packets. The z argument
// is a finished slot: it is clamped here, but the water's depth shift is not applied.
void EftUtil_DrawTri(const EftScrXyz *xyz0, const EftScrXyz *xyz1, const EftScrXyz *xyz2, const Vec4 *col0,
                     const Vec4 *col1, const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int layer,
                     int z, u64 tex0) {
    u8 *p = TakeChain(kTriPktBytes);
    if (!p) return;
    Head(p, kTriQwc, kGifTri, kRegsTri);
    Put64(p, 32, kPrimTri);
    Put64(p, 40, tex0);
    const EftScrXyz *x[3] = {xyz0, xyz1, xyz2};
    const Vec4 *c[3] = {col0, col1, col2}, *t[3] = {st0, st1, st2};
    for (int i = 0; i < 3; i++) {
        const u64 rgba = Rgba(static_cast<u8>(c[i]->x.toUint()), static_cast<u8>(c[i]->y.toUint()),
                              static_cast<u8>(c[i]->z.toUint()), static_cast<u8>(c[i]->w.toUint()));
        Put64(p, 48 + 24 * i, rgba | static_cast<u64>(t[i]->z.bits) << 32);
        Put64(p, 56 + 24 * i, Word(t[i]->x, t[i]->y));
        Put64(p, 64 + 24 * i, Xyzf(x[i]->x, x[i]->y, static_cast<u32>(x[i]->z)));
    }
    Put64(p, 120, 0);
    const int slot = z < 0 ? 0 : z > kMaxSlot ? kMaxSlot : z;
    const int sizes[1] = {kTriPktBytes};
    LinkChain(p, sizes, 1, slot, layer);
}

// Takes x in the low half of xy and y in the high half. Margins 0 to 3 choose a box and other
// values accept nearly the whole coordinate range. The low bounds are inclusive, the high ones
// exclusive.
int EftWater_IsOnScreen(u64 xy, s32 z, int margin) {
    if (z <= 0) return 0;
    const s32 x = static_cast<s32>(static_cast<u32>(xy)), y = static_cast<s32>(static_cast<u32>(xy >> 32));
    const Box &b = margin >= 0 && margin < 4 ? kMargins[margin] : kWholeGs;
    return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1 ? 1 : 0;
}
