// Drawing the stage surface (see battle/effect_stage/eft_surf.h): the GS state around it, the box
// and distance culls, each mesh mode's vertices, and the triangle writers: direct packets or the
// ordering table, clipped against the effect clip planes or tested against a screen window.
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_surf.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "maths/mathf.h"
#include "maths/wrap.h"
#include "port/core/memory.h"
#include "port/fpu/vu_seq.h"
#include "port/gs/gs_regs.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Draws the surface's meshes for one frame. EftSurf_DrawMeshes loads the view's matrix, culls each
// mesh by box and distance, builds three working vertices per triangle according to the mesh's
// mode, and hands them to a writer. The writers either clip against the effect planes and draw the
// result as a fan, or project the triangle whole and test it against a screen window; the output
// goes straight to DMA or into the ordering table. Clip planes and the current matrix are shared
// state that must be set before a writer runs, and the opening GS state must come before the
// direct packets.
constexpr f32 kFadeNear = F32(0x471C4000);      // 40,000: 200 units squared
constexpr f32 kFadeFar = F32(0x481C4000);       // 160,000: 400 units squared
// Negative, so that the fade falls with distance: it is the near limit less the far one.
constexpr f32 kFadeSpan = F32(0xC7EA6000);      // -120,000
constexpr f32 kFadeStart = F32(0xC71C4000);     // -40,000
constexpr f32 kClipFar = F32(0x4845C100);       // 202,500: 450 units squared
constexpr f32 kWaveAmp = F32(0x3D4CCCCC);       // 0.05
// The GS takes an alpha of 128 as 1, so this scales a stored alpha to a factor.
constexpr f32 kAlphaUnit = F32(0x3C000000);     // 1 / 128
constexpr f32 kOtAlphaFloor = F32(0x3DCCCCCC);  // 0.1
constexpr f32 kFogFloor = F32(0x3C23D70A);      // 0.01
// The largest value of the 24-bit depth buffer.
constexpr int kDepthMax = 0xFFFFFF;
constexpr int kBuckets = 4096;

// Both are Gouraud-shaded, textured triangles with STQ coordinates; 91 adds alpha blending, and
// bit 0x200 selects drawing context 2.
constexpr u64 kPrimBlend = 91, kPrimOpaque = 27, kPrimCtx2 = 0x200;
// Read from the lowest digit: PRIM, TEX0, then colour, ST and position three times, then a no-op
// that makes twelve. The second list differs in writing context 2's TEX0, the third in using XYZ2
// without fog.
constexpr u64 kRegsXyzf = 0xF42142142160ull, kRegsXyzfCtx2 = 0xF42142142170ull, kRegsXyz = 0xF52152152160ull;

// Screen windows of the unclipped forms, 1/16 pixel.
constexpr s32 kWinLeft = 28416, kWinRight = 37120, kWinSplitMid = 33024, kWinSplitRight = 32512;
// With the drawing offset removed, the window reaches 16 pixels past a 512 by 448 picture: 28416 /
// 16 - 1792 = -16 on the left and 37120 / 16 - 1792 = 528 on the right. In split screen each half
// passes the middle, 256, by 16.
constexpr s32 kWinTop = 28929, kWinBottom = 36607;
// The same offset as kOffset2, which holds it in sixteenths: 1792 * 16 = 0x7000.
constexpr s32 kOriginX = 1792, kOriginY = 1824;  // the drawing offset, pixels

// The GS state before the meshes: context 1 blends normally with depth writes masked, context 2
// adds (the lit surfaces' second pass) into the frame being drawn.
constexpr u64 kAlphaNormal = 0x44, kAlphaAdd = 0x48, kAlphaSub = 0x42;
constexpr u64 kTexBilinear = 0x60, kTestGreater = 0x70000, kTestGreaterEq = 0x50000, kTestAlways = 0x30000;
// The two depth values differ in bit 32, which masks depth writes.
constexpr u64 kClampRepeat = 0, kClampClamp = 5, kZbufMasked = 0x1310000E0ull, kZbufOn = 0x310000E0ull;
// Context 2 is set up in full here: either frame buffer base at a width of 512, the offset above
// and a scissor of 512 by 448.
constexpr u64 kFrame2A = 0x80000, kFrame2B = 0x80070, kOffset2 = 0x720000007000ull, kScissor2 = 0x1BF000001FF0000ull;

const EftStageNeighbours *N() { return EftStage_Neighbours(); }

struct AD {
    u64 value, reg;
};

// Writes one GIF tag with n address and data pairs after it, n + 1 quadwords in all; n must match
// the length of the list.
void PutState(const AD *w, int n) {
    GsQword *q = Dma_BeginDirect();
    q[0].d[0] = Gif_Tag(static_cast<u32>(n), 1, 0, 1);
    q[0].d[1] = kGifAd;
    for (int i = 0; i < n; i++) q[1 + i].d[0] = w[i].value, q[1 + i].d[1] = w[i].reg;
    Dma_EndDirect(q + 1 + n);
}

void Begin(u64 alpha1, u64 test) {
    // Context 2 has to aim at the same buffer as the frame in progress, so its base follows the
    // low bit of the frame counter.
    const u64 frame2 = (gGfx.frame & 1) ? kFrame2A : kFrame2B;
    const AD w[] = {{alpha1, kGsAlpha_1},       {kTexBilinear, kGsTex1_1}, {test, kGsTest_1},
                    {kClampRepeat, kGsClamp_1}, {kZbufMasked, kGsZbuf_1},  {1, kGsColclamp},
                    {kAlphaAdd, kGsAlpha_2},    {kTexBilinear, kGsTex1_2}, {test, kGsTest_2},
                    {kClampRepeat, kGsClamp_2}, {kZbufMasked, kGsZbuf_2},  {frame2, kGsFrame_2},
                    {kOffset2, kGsXyoffset_2},  {kScissor2, kGsScissor_2}};
    PutState(w, 14);
}

// Turns depth writes back on and restores normal blending in both contexts; context 2's frame,
// offset and scissor stay as Begin left them.
void End(u64 clamp) {
    const AD w[] = {{kAlphaNormal, kGsAlpha_1}, {kTexBilinear, kGsTex1_1}, {kTestGreaterEq, kGsTest_1},
                    {clamp, kGsClamp_1},        {kZbufOn, kGsZbuf_1},      {1, kGsColclamp},
                    {kAlphaNormal, kGsAlpha_2}, {kTexBilinear, kGsTex1_2}, {kTestGreaterEq, kGsTest_2},
                    {clamp, kGsClamp_2},        {kZbufOn, kGsZbuf_2}};
    PutState(w, 11);
}

// Each component keeps its low byte alone, so 256 would become 0. Q goes into the upper half as
// raw float bits.
u64 Rgba(const s32 c[4], f32 q) {
    u64 r = 0;
    for (int i = 0; i < 4; i++) r |= static_cast<u64>(static_cast<u32>(c[i]) & 0xFF) << (8 * i);
    return r | static_cast<u64>(q.bits) << 32;
}
u64 Xyz(const IVec4 &p) {
    return (static_cast<u64>(static_cast<u32>(p.x)) & 0xFFFF) |
           (static_cast<u64>(static_cast<u32>(p.y)) & 0xFFFF) << 16 | static_cast<u64>(static_cast<u32>(p.z)) << 32;
}

// One direct packet (112 bytes): GIF tag with its register list, PRIM and TEX0, three corners.
void Direct(u64 prim, u64 regs, u64 tex0, const IVec4 *const p[3], const s32 col[3][4], const Vec4 *const st[3],
            bool fog) {
    GsQword *q = Dma_BeginDirect();
    // One loop of twelve registers in register-list form, two to a quadword: six quadwords after
    // the tag.
    q[0].d[0] = Gif_Tag(1, 1, 1, 12);
    q[0].d[1] = regs;
    q[1].d[0] = prim;
    q[1].d[1] = tex0;
    u64 *d = q[2].d;
    for (int i = 0; i < 3; i++) {
        // The projected z of the texture coordinates is the Q for perspective correction.
        d[3 * i] = Rgba(col[i], st[i]->z);
        d[3 * i + 1] = EftPut_St(st[i]->x, st[i]->y);
        d[3 * i + 2] = fog ? EftPut_Xyzf(p[i]->x, p[i]->y, static_cast<u32>(p[i]->z)) : Xyz(*p[i]);
    }
    // Fills the no-op slot at the end of the register list.
    d[9] = 0;
    Dma_EndDirect(q + 7);
}

// EftPut_Rgbaq with the last colour's bytes kept lane by lane: a lit mesh's corners share one
// colour and its second pass changes only alpha, and each byte is a function of its lane alone.
// Kept only without call counting.
u64 RgbaqKept(const Vec4 *c, f32 q) {
    if (!Fpu_VuRulesFast()) return EftPut_Rgbaq(c, q);
    static u32 sLast[4];
    static u64 sByte[4];
    static bool sHave;
    u64 r = 0;
    for (int i = 0; i < 4; i++) {
        const u32 k = (*c)[i].bits;
        // Compares bits, not values, so a hit gives the very same byte. sHave keeps the zeroed
        // table from matching on the first call.
        if (!sHave || k != sLast[i]) {
            sByte[i] = static_cast<u64>((*c)[i].toUint() & 0xFF) << (8 * i);
            sLast[i] = k;
        }
        r |= sByte[i];
    }
    sHave = true;
    return r | static_cast<u64>(q.bits) << 32;
}

// One ordering-table packet (128 bytes) linked at the tail of (bucket, entry).
void Queue(u64 prim, u64 tex0, const IVec4 *const p[3], const Vec4 *const col[3], const Vec4 *const st[3], int bucket,
           int entry) {
    auto *q = static_cast<GsQword *>(EftPut_Take(128));
    // With no packet space left the triangle is dropped.
    if (!q) return;
    // The header is the first of the 8 quadwords; the other seven are the GIF tag and its data.
    EftPut_Header(q, 7);
    q[1].d[0] = Gif_Tag(1, 1, 1, 12);
    q[1].d[1] = kRegsXyzf;
    q[2].d[0] = prim;
    q[2].d[1] = tex0;
    u64 *d = q[3].d;
    for (int i = 0; i < 3; i++) {
        d[3 * i] = RgbaqKept(col[i], st[i]->z);
        d[3 * i + 1] = EftPut_St(st[i]->x, st[i]->y);
        d[3 * i + 2] = EftPut_Xyzf(p[i]->x, p[i]->y, static_cast<u32>(p[i]->z));
    }
    d[9] = 0;
    EftPut_Link(q, bucket, entry);
}

// Clips a copy of the triangle against the five planes and projects what is left: the count of
// polygon vertices, below 3 for nothing to draw.
int ClipProject(const RefClipVtx *tri, RefClipVtx *poly, IVec4 *scr, Vec4 *stq) {
    // Works on the copy, so the caller's triangle stays whole. The three output arrays need room
    // for the largest clipped polygon, and the clip planes and current matrix must be up to date.
    const Vec4 *planes = EftGfx_GetClipPlanes();
    ClipVtx_CopyArray(poly, tri, 3);
    int n = 3;
    if (EftGfx_TriangleInside(tri)) {
        // Nothing is cut; the unit keeps the walk's last distance (the last corner, near plane).
        Vec4 last;
        ClipPlane_DistArray(&last, &poly[2], &planes[4], 1);
    } else {
        // Each plane cuts what the one before it left; the walk stops once nothing remains.
        for (int p = 0; p < 5 && n > 0; p++) n = ClipPoly_ClipPlane(poly, &planes[p], n);
    }
    if (n <= 0) return 0;
    ClipPoly_ProjectCur(scr, stq, poly, n);
    return n;
}

// False when all three corners lie outside this view's window (the triangle is dropped).
bool InWindow(const IVec4 scr[3]) {
    s32 left = kWinLeft, right = kWinRight;
    // In split screen only the edge at the middle moves: the second view has the right half, the
    // first the left.
    if (N()->splitScreen()) {
        if (N()->secondView()) left = kWinSplitRight;
        else right = kWinSplitMid;
    }
    for (int i = 0; i < 3; i++) {
        const IVec4 &p = scr[i];
        const bool out = p.z <= 0 || p.x <= left || p.x >= right || p.y < kWinTop || p.y > kWinBottom;
        if (!out) return true;
    }
    return false;
}

// Squared distances to the camera of the corners seen lately in this draw: neighbouring
// triangles share corners, and the distance is a function of the two points alone (it writes no
// register). Kept only under the default rules without call counting.
class DistMemo {
public:
    // The key is the point alone, without the camera, so one memo serves a single camera position;
    // DrawMeshes makes a new one for each draw.
    f32 Of(const Vec4 *p, const Vec4 *c) {
        if (!on_) return Vec3_DistSq(p, c);
        const u32 k[3] = {p->x.bits, p->y.bits, p->z.bits};
        // The top 8 bits of the mixed key choose one of 256 slots. The full key is compared
        // afterwards, so two points sharing a slot replace each other and cannot return a wrong
        // distance.
        Entry &e = slot_[((k[0] * 0x9E3779B1u) ^ (k[1] * 0x85EBCA77u) ^ (k[2] * 0xC2B2AE3Du)) >> (32 - kBits)];
        if (e.used && e.key[0] == k[0] && e.key[1] == k[1] && e.key[2] == k[2]) return e.dsq;
        e = Entry{{k[0], k[1], k[2]}, Vec3_DistSq(p, c), true};
        return e.dsq;
    }

private:
    static constexpr int kBits = 8;
    struct Entry {
        u32 key[3];
        f32 dsq;
        bool used;
    };
    Entry slot_[1 << kBits] = {};
    bool on_ = Fpu_VuRulesFast() != 0;
};

void LimitZ(IVec4 *p) {
    if (p->z > kDepthMax) p->z = kDepthMax;
}

// The plain triangle, direct (PRIM 91, plain XYZ2).
void PutPlain(IVec4 *a, IVec4 *b, IVec4 *c, const Vec4 *ca, const Vec4 *cb, const Vec4 *cc, const Vec4 *sa,
              const Vec4 *sb, const Vec4 *sc, u64 tex0) {
    // Clamps in place, so the caller's projected corners change too.
    LimitZ(a), LimitZ(b), LimitZ(c);
    // EftSurf_PutTri takes texture coordinates before colours, the reverse of the order here.
    EftSurf_PutTri(a, b, c, sa, sb, sc, ca, cb, cc, tex0);
}

}  // namespace

void EftSurf_PutBeginState() { Begin(kAlphaNormal, kTestGreater); }
void EftSurf_PutEndState() { End(kClampClamp); }

// Blend 0 mixes by source alpha, 1 adds and 2 subtracts; any other value falls back to 0.
void EftSurf_BeginDraw(int blend, int noDepthTest) {
    static constexpr u64 kAlphas[3] = {kAlphaNormal, kAlphaAdd, kAlphaSub};
    Begin(kAlphas[blend >= 0 && blend <= 2 ? blend : 0], noDepthTest ? kTestAlways : kTestGreater);
}

void EftSurf_EndDraw(int arg) { End(arg ? kClampRepeat : kClampClamp); }

// Projects the eight corners with the current VU0 matrix, which the caller must have loaded.
// Without a view the box counts as hidden. The answer leans towards visible: 0 means the corners
// prove that nothing can show.
int EftSurf_IsBoxVisible(const Vec4 *min, const Vec4 *max) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return 0;
    const ViewScissor &sc = view->scissor;
    enum : u32 { kLeft = 1, kRight = 2, kAbove = 4, kBelow = 8, kBehind = 16, kFront = 32, kSides = 15 };
    u32 all = 0;
    for (int k = 0; k < 8; k++) {
        // The bits of k choose the corner: k = 5 takes the maximum x, the minimum y and the
        // maximum z.
        const Vec4 p{(k & 1 ? max : min)->x, (k & 2 ? max : min)->y, (k & 4 ? max : min)->z, kOne};
        IVec4 q;
        Vu0Cur_ProjectInt(&q, &p);
        // A point projected far off comes back as the integer range's ends; the console wraps.
        const s32 x = Wrap_Sub(q.x, kOriginX), y = Wrap_Sub(q.y, kOriginY);
        u32 code;
        // A corner behind the camera has no usable screen position, so no side is noted for it.
        if (q.z < 0) {
            code = kBehind;
        } else {
            code = kFront;
            if (x < sc.scissorX0) code |= kLeft;
            if (x > sc.scissorX1 + 1) code |= kRight;
            if (y < sc.scissorY0) code |= kAbove;
            if (y > sc.scissorY1 + 1) code |= kBelow;
            // No side bit means this corner is on screen, which settles the question.
            if (code == kFront) return 1;
        }
        all |= code;
    }
    const u32 sides = all & kSides;
    // Tests for more than one bit. All corners off to the left give 1 & 0 = 0, hidden; some left
    // and some right give 3 & 2 = 2, so the box may span the screen. A box with corners both
    // behind and in front counts as visible too.
    const bool twoSides = sides & (sides - 1);
    return twoSides || ((all & kBehind) && (all & kFront)) ? 1 : 0;
}

void EftSurf_PutTri(const IVec4 *xyz0, const IVec4 *xyz1, const IVec4 *xyz2, const Vec4 *st0, const Vec4 *st1,
                    const Vec4 *st2, const Vec4 *rgba0, const Vec4 *rgba1, const Vec4 *rgba2, u64 tex0) {
    const IVec4 *p[3] = {xyz0, xyz1, xyz2};
    const Vec4 *st[3] = {st0, st1, st2}, *c[3] = {rgba0, rgba1, rgba2};
    s32 col[3][4];
    // Colours are cut to integers here; Rgba later keeps the low byte of each.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++) col[i][j] = (*c[i])[j].toInt();
    Direct(kPrimBlend, kRegsXyz, tex0, p, col, st, false);
}

void EftSurf_DrawTriOtClipped(const RefClipVtx *tri, int layer, int, int flipZ, u64 tex0, int zBias) {
    RefClipVtx poly[kClipMaxOut + 1];
    IVec4 scr[kClipMaxOut + 1];
    Vec4 stq[kClipMaxOut + 1];
    const int n = ClipProject(tri, poly, scr, stq);
    if (n < 3) return;
    // A negative layer asks for opaque drawing; the same number is also the entry within the
    // bucket.
    const u64 prim = layer < 0 ? kPrimOpaque : kPrimBlend;
    // The clipped polygon is convex, so it is drawn as a fan around vertex 0: five vertices make
    // three triangles.
    for (int i = 0; i + 2 < n; i++) {
        const int a = 0, b = i + 1, c = i + 2;
        // A depth of 0x12345 gives bucket 0x123, or 291; a bias of 3 makes it 288.
        int bucket = scr[a].z >> 8;
        if (flipZ) bucket = kBuckets - bucket;
        bucket = Wrap_Sub(bucket, zBias);
        IVec4 *p[3] = {&scr[a], &scr[b], &scr[c]};
        for (IVec4 *v : p) LimitZ(v);
        // Skips a fan triangle when its three corners are all nearly transparent; one corner above
        // the floor keeps it.
        if (poly[a].col.w < kOtAlphaFloor && poly[b].col.w < kOtAlphaFloor && poly[c].col.w < kOtAlphaFloor) continue;
        const IVec4 *cp[3] = {p[0], p[1], p[2]};
        const Vec4 *col[3] = {&poly[a].col, &poly[b].col, &poly[c].col}, *st[3] = {&stq[a], &stq[b], &stq[c]};
        Queue(prim, tex0, cp, col, st, bucket, layer);
    }
}

void EftSurf_DrawTriClipped(const RefClipVtx *tri, u64 tex0) {
    RefClipVtx poly[kClipMaxOut + 1];
    IVec4 scr[kClipMaxOut + 1];
    Vec4 stq[kClipMaxOut + 1];
    const int n = ClipProject(tri, poly, scr, stq);
    // When clipping leaves fewer than three vertices the loop does not run, so no separate test is
    // needed.
    for (int i = 0; i + 2 < n; i++)
        PutPlain(&scr[0], &scr[i + 1], &scr[i + 2], &poly[0].col, &poly[i + 1].col, &poly[i + 2].col, &stq[0],
                 &stq[i + 1], &stq[i + 2], tex0);
}

// For triangles that need no cutting: they are projected as they are and dropped when no corner is
// inside the window.
void EftSurf_DrawTri(const RefClipVtx *tri, u64 tex0) {
    IVec4 scr[3];
    Vec4 stq[3];
    ClipPoly_ProjectCur(scr, stq, tri, 3);
    if (!InWindow(scr)) return;
    PutPlain(&scr[0], &scr[1], &scr[2], &tri[0].col, &tri[1].col, &tri[2].col, &stq[0], &stq[1], &stq[2], tex0);
}

void EftSurf_DrawTriDirect(const IVec4 *scr0, const IVec4 *scr1, const IVec4 *scr2, const Vec4 *col0, const Vec4 *col1,
                           const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int blend,
                           const EftSurfTexPair *pair, const EftSurfFog *fog, int passes) {
    // Nothing would show if no corner has a positive alpha.
    if (col0->w <= kZero && col1->w <= kZero && col2->w <= kZero) return;
    // The weights scale only the second pass, so when all are close to zero that pass is left out.
    if (fog[0].w <= kFogFloor && fog[1].w <= kFogFloor && fog[2].w <= kFogFloor) passes = 1;
    const Vec4 *c[3] = {col0, col1, col2};
    s32 col[2][3][4];
    for (int i = 0; i < 3; i++) {
        // A lane equal to the corner before's converts to the same integer (lit corners share
        // their colour).
        for (int j = 0; j < 4; j++)
            col[0][i][j] = col[1][i][j] =
                i > 0 && (*c[i])[j].bits == (*c[i - 1])[j].bits ? col[0][i - 1][j] : (*c[i])[j].toInt();
        // The second pass has the first one's colour, with its alpha scaled by the corner's
        // weight: 128 at weight 0.5 gives 64.
        col[1][i][3] = (fog[i].w * f32::fromInt(col[0][i][3])).toInt();
    }
    const IVec4 *p[3] = {scr0, scr1, scr2};
    const Vec4 *st[3] = {st0, st1, st2};
    const u64 prim = blend < 0 ? kPrimOpaque : kPrimBlend;
    // Pass 0 draws the pair's first texture through context 1. Pass 1 draws the second through
    // context 2, which Begin set to additive, so it needs its own PRIM bit and register list.
    for (int k = 0; k < passes && k < 2; k++)
        Direct(k ? prim | kPrimCtx2 : prim, k ? kRegsXyzfCtx2 : kRegsXyzf, pair->tex[k], p, col[k], st, true);
}

void EftSurf_DrawReflectTriClipped(const RefClipVtx *tri, const EftSurfTexPair *pair, const EftSurfFog *fog) {
    RefClipVtx poly[kClipMaxOut + 1];
    IVec4 scr[kClipMaxOut + 1];
    Vec4 stq[kClipMaxOut + 1];
    const int n = ClipProject(tri, poly, scr, stq);
    for (int i = 0; i + 2 < n; i++)
        EftSurf_DrawTriDirect(&scr[0], &scr[i + 1], &scr[i + 2], &poly[0].col, &poly[i + 1].col, &poly[i + 2].col,
                              &stq[0], &stq[i + 1], &stq[i + 2], 0, pair, fog, 2);
}

void EftSurf_DrawReflectTri(const RefClipVtx *tri, const EftSurfTexPair *pair, const EftSurfFog *fog) {
    IVec4 scr[3];
    Vec4 stq[3];
    ClipPoly_ProjectCur(scr, stq, tri, 3);
    if (!InWindow(scr)) return;
    EftSurf_DrawTriDirect(&scr[0], &scr[1], &scr[2], &tri[0].col, &tri[1].col, &tri[2].col, &stq[0], &stq[1], &stq[2],
                          0, pair, fog, 2);
}

void EftSurf_QueueTri(const IVec4 *scr0, const IVec4 *scr1, const IVec4 *scr2, const Vec4 *col0, const Vec4 *col1,
                      const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int z,
                      const EftSurfTexPair *pair, const EftSurfFog *fog, int passes) {
    if (col0->w <= kZero && col1->w <= kZero && col2->w <= kZero) return;
    if (fog[0].w <= kFogFloor && fog[1].w <= kFogFloor && fog[2].w <= kFogFloor) passes = 1;
    const Vec4 *c[3] = {col0, col1, col2};
    Vec4 faded[3];
    // The second pass's colours, only for a second pass (they touch no register).
    if (passes >= 2) {
        for (int i = 0; i < 3; i++) {
            faded[i] = *c[i];
            faded[i].w = c[i]->w * fog[i].w;
        }
    }
    const IVec4 *p[3] = {scr0, scr1, scr2};
    const Vec4 *st[3] = {st0, st1, st2};
    const Vec4 *pass[2][3] = {{col0, col1, col2}, {&faded[0], &faded[1], &faded[2]}};
    int written = 0;
    for (int k = 0; k < passes && k < 2; k++) {
        // A lone first pass stays out while the stage tint darkens the scene.
        if (passes == 1 && N()->tintOn()) continue;
        // Both passes go into the same bucket; written numbers their entries, so the second
        // texture gets the entry after the first.
        Queue(kPrimBlend, pair->tex[k], p, pass[k], st, z, written);
        written++;
    }
}

void EftSurf_DrawTriOtEx(const IVec4 *scr0, const IVec4 *scr1, const IVec4 *scr2, const Vec4 *col0, const Vec4 *col1,
                         const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int z,
                         const EftSurfTexPair *pair, const EftSurfFog *fog, int passes) {
    EftSurf_QueueTri(scr0, scr1, scr2, col0, col1, col2, st0, st1, st2, z, pair, fog, passes);
}

void EftSurf_DrawPolyOtClipped(const RefClipVtx *tri, int, const EftSurfTexPair *pair, const EftSurfFog *fog,
                               int zBias) {
    // The whole fan takes its bucket from vertex 0, so the pieces of one triangle are not spread
    // over several buckets.
    RefClipVtx poly[kClipMaxOut + 1];
    IVec4 scr[kClipMaxOut + 1];
    Vec4 stq[kClipMaxOut + 1];
    const int n = ClipProject(tri, poly, scr, stq);
    for (int i = 0; i + 2 < n; i++)
        EftSurf_QueueTri(&scr[0], &scr[i + 1], &scr[i + 2], &poly[0].col, &poly[i + 1].col, &poly[i + 2].col, &stq[0],
                         &stq[i + 1], &stq[i + 2], Wrap_Sub(scr[0].z >> 8, zBias), pair, fog, 2);
}

void EftSurf_DrawTriOt(const RefClipVtx *tri, int, const EftSurfTexPair *pair, const EftSurfFog *fog, int zBias) {
    IVec4 scr[3];
    Vec4 stq[3];
    ClipPoly_ProjectCur(scr, stq, tri, 3);
    // The bucket is worked out from corner 0 after this test, as in the clipped form but without
    // cutting.
    if (!InWindow(scr)) return;
    EftSurf_QueueTri(&scr[0], &scr[1], &scr[2], &tri[0].col, &tri[1].col, &tri[2].col, &stq[0], &stq[1], &stq[2],
                     Wrap_Sub(scr[0].z >> 8, zBias), pair, fog, 2);
}

void EftSurf_DrawMeshes() {
    EftSurf *s = EftSurf_Get();
    const View *view = EftGfx_Neighbours()->view();
    if (!s || !view) return;
    const EftSurfParam &w = s->work;
    // Distances stay squared throughout, which avoids square roots. With a fade distance of 1,000,
    // a corner 500 away gets the weight 1 - 250,000 / 1,000,000 = 0.75.
    const f32 f2 = w.fadeDist * w.fadeDist;
    const f32 invF2 = kOne / f2;
    // The clipping writers read these planes, so they are refreshed for this view before any
    // triangle is drawn.
    EftGfx_UpdateClipPlanes();
    s->clip = Port_Addr(EftGfx_GetClipPlanes());
    const Vec4 c = view->pos;
    const f32 tint = EftStage_GetTintScale();
    EftSurf_PutBeginState();
    const Vec4 lit{w.colorA.x * tint, w.colorA.y * tint, w.colorA.z * tint, w.colorA.w * kAlphaUnit};
    // A lit corner's colour is the lit colour tinted once more, the same for every corner.
    const Vec4 litTinted{lit.x * tint, lit.y * tint, lit.z * tint, kZero};
    EftSurfTexPair pair{};
    // Stays zero without the lit set-up. Otherwise flip picks the targets that the last palette
    // build wrote.
    if (s->texTbl) {
        const EftTexSet34 *set = Port_Ptr<EftTexSet34>(s->texTbl);
        pair.tex[0] = set->tex[s->texA + s->flip].tex0;
        pair.tex[1] = set->tex[s->texB + s->flip].tex0;
    }
    // The early returns above come before this push, so it is matched by the pop at the end.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    DistMemo dist;
    for (s32 mi = 0; mi < s->meshCount; mi++) {
        const EftSurfMesh *m = EftSurf_Mesh(mi);
        if (m->flags & (kEftSurfHidden | kEftSurfHidden2)) continue;
        // A texture index the file does not hold leaves the mesh out.
        if (m->tex < 0 || m->tex >= s->texCount) continue;
        const u64 tex0 = EftSurf_Tex(m->tex)->tex0;
        const EftSurfTri *tris = EftSurf_Tris(m);
        if (!tris) continue;
        const Vec4 bmin{m->boxMin[0], m->boxMin[1], m->boxMin[2], kOne};
        const Vec4 bmax{m->boxMax[0], m->boxMax[1], m->boxMax[2], kOne};
        if (!EftSurf_IsBoxVisible(&bmin, &bmax)) continue;
        f32 fade = kOne;
        if (m->flags & kEftSurfFade) {
            const Vec4 centre{m->center[0], m->center[1], m->center[2], kOne};
            const f32 d = Vec3_DistSq(&c, &centre);
            if (d > kFadeFar) continue;
            // Halfway between the squared limits, at 100,000, the fade is 60,000 / -120,000 + 1 =
            // 0.5; closer than the near limit it stays 1.
            if (d > kFadeNear) fade = (d + kFadeStart) / kFadeSpan + kOne;
        }
        // Layer 1 wins when both flags are set.
        const int layer = (m->flags & kEftSurfOtLayer1) ? 1 : (m->flags & kEftSurfOtLayer2) ? 2 : 0;
        for (s32 ti = 0; ti < m->triCount; ti++) {
            const EftSurfTri *t = &tris[ti];
            RefClipVtx work[3];
            EftSurfFog fog[3] = {};
            bool clip = true;
            for (int k = 0; k < 3; k++) {
                const EftSurfVtx &src = t->v[k];
                RefClipVtx &v = work[k];
                v.pos = Vec4{src.pos[0], src.pos[1], src.pos[2], kOne};
                v.uv = Vec4{src.st[0], src.st[1], kOne, kOne};
                v.col = Vec4{src.color[0], src.color[1], src.color[2], src.color[3]};
                if (m->flags & kEftSurfWave) {
                    const f32 sway = Mathf_Sin(m->u) * kWaveAmp;
                    // Tests the file's v before the scroll below changes it, so the corner's half
                    // stays fixed. The two halves sway in opposite directions, by 0.05 at most.
                    v.uv.x = v.uv.y < kHalf ? v.uv.x + sway : v.uv.x + -sway;
                    v.uv.y = m->v + v.uv.y;
                } else if (m->flags & kEftSurfLit) {
                    // The file's colour is replaced, but its alpha still counts, multiplied by the
                    // lit alpha.
                    v.col = Vec4{litTinted.x, litTinted.y, litTinted.z, v.col.w * lit.w};
                    const f32 dsq = dist.Of(&v.pos, &c);
                    const f32 d = dsq > f2 ? f2 : dsq;
                    // One corner more than 450 units away switches the direct form to the window
                    // test. The distance was capped at the fade distance first, so with a fade of
                    // 300 this does not happen.
                    if (d > kClipFar) clip = false;
                    f32 weight = kOne - invF2 * d;
                    if (weight < kZero) weight = kZero;
                    if (weight > kOne) weight = kOne;
                    fog[k].w = weight;
                    // Skips the tint below, which litTinted already contains.
                    continue;
                } else {
                    v.uv.x = m->u + v.uv.x;
                    v.uv.y = m->v + v.uv.y;
                    // The distance fade reaches the colour through alpha, for scrolling and
                    // pulsing meshes but not for waves.
                    v.col.w = fade * v.col.w;
                }
                v.col.x = v.col.x * tint;
                v.col.y = v.col.y * tint;
                v.col.z = v.col.z * tint;
            }
            const bool direct = m->flags & kEftSurfDirect, lit3 = m->flags & kEftSurfLit;
            if (direct && lit3) {
                if (clip) EftSurf_DrawReflectTriClipped(work, &pair, fog);
                else EftSurf_DrawReflectTri(work, &pair, fog);
            } else if (direct) {
                EftSurf_DrawTriClipped(work, tex0);
            } else if (lit3) {
                // The queued lit form clips at any distance; the clip flag matters only to the
                // direct one.
                EftSurf_DrawPolyOtClipped(work, 0, &pair, fog, m->zBias);
            } else {
                EftSurf_DrawTriOtClipped(work, layer, 0, 0, tex0, m->zBias);
            }
        }
    }
    EftSurf_PutEndState();
    Vu0Cur_Pop();
}

// Draws nothing until the stage is ready, or while stage drawing is switched off.
void EftSurf_Draw(BtlTask *) {
    if (N()->stageReady() && EftStage_IsDrawOn()) EftSurf_DrawMeshes();
}
