// Drawing a billboard: the screen sprite, the depth quad, and the line quad as one projected strip
// or as two clipped triangles.
#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_family.h"
#include "eft_strip.h"
#include "port/core/memory.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Draws one billboard per call, in one of four forms picked by its shape and depth flag.
// EftBill_Draw makes its early exits first, then loads the camera matrix and hands over to a
// sprite, a depth quad or one of the two line drawers. The line drawers share LineCorners for
// their geometry and project through the matrix that EftBill_Draw has just loaded, so they must
// run between its push and pop.
constexpr f32 kDepthQuadScale = F32(0x3D800000);  // 0.0625: depth quads are sized in sixteenths
constexpr int kFrontBucket = 4095;
constexpr int kBucketShift = 10;

EftBill *Work(BtlTask *t) { return Port_Ptr<EftBill>(t->work); }
const EftBillDef *Def(const EftBill *w) { return Port_Ptr<EftBillDef>(w->arg.def); }

// The line quad's corners and texture coordinates: from pos along dir by h, w to each side of the
// line as the camera sees it.
void LineCorners(const EftBill *w, const View *view, Vec4 c[4], Vec4 uv[4]) {
    const Vec4 eye = EftGfx_EyeOf(view);
    Vec4 toP, side, ofs, len;
    Vec3_Sub(&toP, &w->arg.pos, &eye);
    // Crossing the line with the ray from the eye gives a vector square to both, so the quad turns
    // about its own axis to face the camera.
    Vec3_Cross(&side, &w->arg.dir, &toP);
    Vec3_Normalize(&side, &side);
    Vec3_Scale(&ofs, &side, w->w);
    Vec3_Scale(&len, &w->arg.dir, w->h);
    for (int i = 0; i < 4; i++) c[i] = w->arg.pos;
    Vec3_Add(&c[0], &w->arg.pos, &ofs);
    Vec3_Sub(&c[1], &w->arg.pos, &ofs);
    // Corners run in strip order: 0 and 1 on either side of pos, 2 and 3 on the same sides at the
    // far end. With w 2, h 10 and a unit dir the quad is 4 across and 10 long.
    Vec3_Add(&c[2], &c[0], &len);
    Vec3_Add(&c[3], &c[1], &len);
    for (int i = 0; i < 4; i++) c[i].w = kOne;
    const f32 u1 = w->u0 + w->du, v1 = w->v0 + w->dv;
    const f32 us[4] = {w->u0, u1, w->u0, u1}, vs[4] = {w->v0, w->v0, v1, v1};
    for (int i = 0; i < 4; i++) {
        uv[i] = Vec4{};
        uv[i].x = us[i];
        uv[i].y = vs[i];
        uv[i].z = kOne;
    }
}

int Front(const EftBill *w) { return (w->flags & kBillFront) ? 1 : 0; }
}  // namespace

void EftLine_DrawSprite(BtlTask *task) {
    const EftBill *w = Work(task);
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    Vec4 c[4], uv[4];
    LineCorners(w, view, c, uv);
    IVec4 s[4];
    if (!Vu0Cur_ProjectPoints(s, c, 4)) return;
    Vec4 stq[4];
    for (int i = 0; i < 4; i++) {
        // S and T are multiplied by 1/W and that factor goes along as Q, which keeps the texture
        // perspective-correct across the strip.
        const f32 q = kOne / f32::fromInt(s[i].w);
        stq[i] = Vec4{};
        stq[i].x = uv[i].x * q;
        stq[i].y = uv[i].y * q;
        stq[i].z = q;
    }
    const int bucket = Front(w) ? kFrontBucket : EftStrip_Bucket(s);
    EftStrip_Put(s, stq, &w->color, Def(w)->blend, Front(w), w->tex, bucket);
}

void EftLine_DrawClipped(BtlTask *task) {
    const EftBill *w = Work(task);
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    Vec4 c[4], uv[4];
    LineCorners(w, view, c, uv);
    // Every corner is projected, on screen or not: only the depths are wanted.
    s64 zsum = 0;
    for (int i = 0; i < 4; i++) {
        IVec4 s;
        Vu0Cur_ProjectInt(&s, &c[i]);
        zsum += s.z;
    }
    // Four depths summed and shifted right by 10 equal their average divided by 256: four depths
    // of 4096 sum to 16384 and give 16.
    const int z = static_cast<int>(zsum >> kBucketShift);
    RefClipVtx v[4];
    for (int i = 0; i < 4; i++) ClipVtx_Set(&v[i], &c[i], &uv[i], &w->color);
    EftGfx_DrawQuadFixedZ(v, Def(w)->blend, Front(w), w->tex, z);
}

void EftBill_Draw(BtlTask *task) {
    EftBill *w = Work(task);
    if (EftFamily_IsHidden(w->arg.chr, EftStopType{w->type}, w->flags & kBillFront)) return;
    if (!(w->flags & kBillVisible)) return;
    // Mended: a texture entry outside the set draws nothing.
    if (w->arg.unk24 < 0 || w->arg.unk24 >= kEftBillTexEntries) return;
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    const EftBillDef *d = Def(w);
    const bool depth = d->flags & kBillDefDepth;
    // The early returns sit above this push, so push and pop stay paired. A shape that matches no
    // branch draws nothing.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    if (d->shape == kBillShapeSprite && !depth) {
        EftGfx_DrawSprite(&w->arg.pos, &w->color, w->w, w->h, w->u0, w->v0, w->u1, w->v1, w->angle, d->blend, Front(w),
                          w->tex);
    } else if (d->shape == kBillShapeSprite) {
        EftPrim_DrawQuadDepth(&w->arg.pos, &w->color, d->blend, Front(w), w->tex, w->w * kDepthQuadScale,
                              w->h * kDepthQuadScale, w->u0, w->v0, w->u1, w->v1, w->angle);
    } else if (d->shape == kBillShapeLine && !depth) {
        EftLine_DrawSprite(task);
    } else if (d->shape == kBillShapeLine) {
        EftLine_DrawClipped(task);
    }
    Vu0Cur_Pop();
}
