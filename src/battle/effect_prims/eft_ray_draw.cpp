// Drawing a ray burst: placement (camera-facing in the world, or pixels on the screen), the four
// corners of each ray, world rays as clipped fans in front of everything, screen rays as strips of
// packets written straight into the ordering table.
#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/effect_prims/eft_ray.h"
#include "gfx/ot.h"
#include "port/core/memory.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// The screen packet: DMA tag (next, 8 quadwords), FLUSHE, DIRECT 8, then one GIF tag of 14
// registers: PRIM, TEX0_1, and RGBAQ, ST, XYZF2 for each of four strip corners.
constexpr int kPktBytes = 144;
constexpr u32 kPktTag = 0x20000008;
constexpr u32 kVifFlushe = 0x10000000;
constexpr u32 kVifDirect8 = 0x50000008;
constexpr u64 kPktGifTag = 0xE400000000008001ull;
constexpr u64 kPktRegs = 0x0042142142142160ull;
constexpr u64 kPktPrim = 0x5C;  // strip, Gouraud, textured, blended, context 1
constexpr u32 kQOne = 0x3F800000;
constexpr u32 kScreenX = 0x7000, kScreenY = 0x7200;  // pixel (0, 0) in 12.4: GS (1792, 1824)
constexpr int kOriginX = 1792, kOriginY = 1824;
constexpr u32 kFrontZ = 0xFFFFFF;
constexpr int kOpponentNode = 3;
constexpr f32 kScreenSegs = F32(0x40800000);  // 4 packets a screen ray
constexpr u32 kSubpixel = 16;

// Corner templates: 0 and 1 the outer end, 2 and 3 the inner end.
constexpr f32 kTplX[4] = {kMinusOne, kOne, kMinusOne, kOne};
constexpr f32 kTplY[4] = {kMinusOne, kMinusOne, kZero, kZero};

bool Visible(const EftRayWork *w) {
    if (w->objId < 0) return true;
    const EftRayNeighbours *n = EftRay_Neighbours();
    // Under the effect camera outside a tag battle the fighter counts as seen.
    const bool inViewTest = n->tagActive() || !n->camActive();
    if (inViewTest && EftFamily_IsHidden(w->objId, EftStopType{w->type}, true)) return false;
    return !n->inClash(w->objId);
}

// The placement matrix; false when the burst is not drawn this frame.
bool Place(EftRayWork *w, const View *view) {
    if (w->space == kEftRaySpaceWorld) {
        Mtx44 facing;
        Mtx_InverseRT(&facing, &view->world2view2);
        facing.row[3] = Vec4{kZero, kZero, kZero, kOne};
        w->mtx = facing;
        w->mtx.row[3] = w->pos;
        return true;
    }
    if (w->space != kEftRaySpaceScreen) return true;
    const EftRayMode mode = static_cast<EftRayMode>(w->mode);
    if (mode == EftRayMode::TechniqueEnds || mode == EftRayMode::CameraEnds) {
        const EftRayNeighbours *n = EftRay_Neighbours();
        Vec4 node;
        n->nodePos(n->opponent(w->objId), kOpponentNode, &node);
        node.w = kOne;
        IVec4 s;
        Mtx_ProjectPoint(&s, &view->world2screen, &node);
        // Behind the camera: not drawn, the last centre kept.
        if (s.z < 0) return false;
        w->pos = Vec4{f32::fromInt((s.x >> 4) - kOriginX), f32::fromInt((s.y >> 4) - kOriginY), kZero, kOne};
    }
    Mtx_StoreIdentity(&w->mtx);
    w->mtx.row[3] = w->pos;
    return true;
}

void Corners(const EftRayWork *w, const EftRay &r, Vec4 c[4]) {
    Mtx44 rot, id;
    Mtx_StoreIdentity(&id);
    Mtx_RotateZ(&rot, &id, r.angle);
    // The templates hold two values an axis: each distinct corner value is worked out once (the
    // same operations on the same operands), and the inner end's shift once a ray.
    const f32 shift = w->inner + r.offset;
    f32 x[4], y[4];
    for (int k = 0; k < 4; k++) {
        x[k] = k >= 2 && kTplX[k].bits == kTplX[k - 2].bits ? x[k - 2] : kTplX[k] * r.width * w->scale.x;
        y[k] = k % 2 == 1 && kTplY[k].bits == kTplY[k - 1].bits ? y[k - 1] : kTplY[k] * r.length * w->scale.y - shift;
    }
    Vec4 v[4];
    for (int k = 0; k < 4; k++) v[k] = Vec4{x[k], y[k], kZero, kOne};
    Mtx_MulVec4N(v, &rot, v, 4);
    Mtx_MulVec4N(c, &w->mtx, v, 4);
}

// Two triangles (0, 1, 2) and (1, 2, 3), clipped and drawn as fans over everything.
void DrawQuad3D(const Vec4 c[4], const u8 col0[4], const u8 col1[4], int blend, u64 tex0) {
    static const Vec4 kSt[4] = {{kZero, kOne, kOne, kOne}, {kOne, kOne, kOne, kOne}, {kZero, kZero, kOne, kOne},
                                {kOne, kZero, kOne, kOne}};
    // Each end's colour converted once for its two corners (once for all four when they match).
    const auto toVec = [](const u8 *b) {
        return Vec4{f32::fromInt(b[0]), f32::fromInt(b[1]), f32::fromInt(b[2]), f32::fromInt(b[3])};
    };
    Vec4 col[4];
    col[0] = col[1] = toVec(col0);
    col[2] = col[3] = memcmp(col0, col1, 4) == 0 ? col[0] : toVec(col1);
    RefClipVtx v[4];
    ClipVtx_SetArray(v, c, kSt, col, 4);
    EftGfx_DrawQuadAvgZFront(v, blend, 1, tex0, 0);
}

u64 Rgbaq(const u8 c[4], u8 a) {
    return static_cast<u64>(c[0]) | static_cast<u64>(c[1]) << 8 | static_cast<u64>(c[2]) << 16 |
           static_cast<u64>(a) << 24 | static_cast<u64>(kQOne) << 32;
}
}  // namespace

void EftRay_DrawQuad2D(const Vec4 corner[4], int z, const u8 c0[4], const u8 c1[4], int blend, u64 tex0, f32 segs) {
    if (!(segs > kZero)) return;
    Vec4 d0, d1, e0, e1;
    Vec3_Sub(&e0, &corner[2], &corner[0]);
    Vec3_Sub(&e1, &corner[3], &corner[1]);
    Vec3_Div(&d0, &e0, segs);
    Vec3_Div(&d1, &e1, segs);
    Vec4 p0 = corner[0], p1 = corner[1];
    p0.w = p1.w = kOne;
    const f32 du = kOne / segs, tStep = kMinusOne / segs;
    const int aStep = (f32::fromInt(c1[3] - c0[3]) / segs).toInt();
    u8 a = c0[3];
    f32 t = kOne;
    for (f32 u = du; !(u > kOne); u = u + du) {
        Vec4 p2, p3;
        Vec3_Add(&p2, &p0, &d0);
        Vec3_Add(&p3, &p1, &d1);
        p2.w = p3.w = kOne;
        const Vec4 *pt[4] = {&p0, &p1, &p2, &p3};
        IVec4 ip[4];
        for (int k = 0; k < 4; k++) Vec4_ToInt(&ip[k], pt[k]);
        auto *pkt = static_cast<u8 *>(EftPut_Take(kPktBytes));
        if (!pkt) return;
        auto *w32 = reinterpret_cast<u32 *>(pkt);
        auto *w64 = reinterpret_cast<u64 *>(pkt);
        w32[0] = kPktTag;
        w32[1] = 0;
        w32[2] = kVifFlushe;
        w32[3] = kVifDirect8;
        w64[2] = kPktGifTag;
        w64[3] = kPktRegs;
        w64[4] = kPktPrim;
        w64[5] = tex0;
        const u8 aNext = static_cast<u8>(a + aStep);
        const f32 tNext = t + tStep;
        for (int k = 0; k < 4; k++) {
            const bool outer = k < 2;
            w64[6 + 3 * k] = outer ? Rgbaq(c0, a) : Rgbaq(c1, aNext);
            w64[7 + 3 * k] = EftPut_St((k & 1) ? kOne : kZero, outer ? t : tNext);
            // Positions wrap at 16 bits, as the register holds them.
            const u32 gx = static_cast<u32>(ip[k].x) * kSubpixel + kScreenX;
            const u32 gy = static_cast<u32>(ip[k].y) * kSubpixel + kScreenY;
            w64[8 + 3 * k] = EftPut_Xyzf(static_cast<int>(gx & 0xFFFF), static_cast<int>(gy & 0xFFFF), kFrontZ);
        }
        EftPut_Link(pkt, z, blend);
        p0 = p2;
        p1 = p3;
        t = tNext;
        a = aNext;
    }
}

void EftRay_DrawRays(EftRayWork *w) {
    if (!Visible(w)) return;
    const View *view = EftGfx_Neighbours()->view();
    const EftRayMgr *m = EftRay_GetMgr();
    // Without a bound texture there is nothing to draw with.
    if (!view || !m || m->tex.count <= 0) return;
    if (!Place(w, view)) return;
    const u64 tex0 = m->tex.tex[0].tex0;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    // A negative effect alpha (modes 2 and 3) draws clear.
    const bool clear = w->alpha < kZero;
    for (int i = 0; i < w->count; i++) {
        const EftRay &r = w->ray[i];
        Vec4 c[4];
        Corners(w, r, c);
        const u8 a = clear ? 0 : static_cast<u8>((w->alpha * f32::fromInt(r.a)).toUint());
        const u8 col[4] = {r.r, r.g, r.b, a};
        if (w->space == kEftRaySpaceWorld) DrawQuad3D(c, col, col, w->blend, tex0);
        else EftRay_DrawQuad2D(c, 0, col, col, w->blend, tex0, kScreenSegs);
    }
    Vu0Cur_Pop();
}
