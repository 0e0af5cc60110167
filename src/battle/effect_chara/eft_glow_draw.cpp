// Drawing the glow: each live tongue that is not a trail tongue is one camera-leaning textured
// quad, a strip packet straight into the ordering table.
#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_glow.h"
#include "eft_glow_local.h"
#include "eft_strip4.h"
#include "port/core/memory.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Turns a glow's live tongues into textured quads. The task hook settles visibility and dimming
// and loads the world-to-screen matrix, which the projection below relies on. The shared live list
// is then walked for this fighter's tongues; each gets a facing frame, a scaled template quad,
// four projected corners and a queued strip.
constexpr f32 kByte = F32(0x437F0000);    // 255
constexpr f32 kDimmed = F32(0x3E999999);  // 0.29999998
constexpr f32 kLean = F32(0x3ECCCCCC);    // 0.39999998

Vec4 Unit(const Vec4 &v) {
    Vec4 o;
    Vec3_Normalize(&o, &v);
    return o;
}

// Rows x, y, z leaning the tongue's direction towards the camera; translation pos.
void Facing(Mtx44 *out, const Mtx44 &view, const Vec4 &dir, const Vec4 &pos) {
    const Vec4 c{view.row[0].z, view.row[1].z, view.row[2].z, kZero};
    const f32 a = Vec3_Dot(&c, &dir);
    f32 s;
    Vec4 cc = c;
    if (a < kZero) {
        // Flipping the camera axis to the tongue's side keeps s from going negative: it is 0 for a
        // tongue square to the view and nears 0.4 as the tongue points along the axis.
        s = a * -kLean;
        cc = Vec4{-c.x, -c.y, -c.z, kZero};
    } else {
        s = a * kLean;
    }
    Vec4 away, z;
    Vec3_Sub(&away, &dir, &cc);
    const Vec4 lean = Unit(away);
    Vec3_ScaleAdd(&z, &lean, &dir, s);
    z = Unit(z);
    Vec4 x, y;
    // x is square to both the camera axis and z, so the quad's width stays across the view.
    Vec3_Cross(&x, &c, &z);
    x = Unit(x);
    Vec3_Cross(&y, &z, &x);
    y = Unit(y);
    out->row[0] = Vec4{x.x, x.y, x.z, kZero};
    out->row[1] = Vec4{y.x, y.y, y.z, kZero};
    out->row[2] = Vec4{z.x, z.y, z.z, kZero};
    out->row[3] = Vec4{pos.x, pos.y, pos.z, kOne};
}
}  // namespace

void EftGlow_DrawParts(EftGlow *g, f32 alpha) {
    const EftGlowCfg *cfg = EftGlow_Cfg();
    EftGlowMgr *m = EftGlow_GetMgr();
    const View *view = EftGfx_Neighbours()->view();
    if (!cfg || !m || !view) return;
    const EftGlowNeighbours *n = EftGlow_Neighbours();
    const bool front = n->circleDash(g->objId) || n->stageFlag();
    const u64 pairTex = m->res[1].tex.count > 0 ? m->res[1].tex.tex[0].tex0 : 0;
    for (int at = m->liveParts; at >= 0;) {
        const EftGlowPart *p = EftGlow_Part(at);
        if (!p) return;
        // The index moves on before any skip below, so each continue reaches the next tongue.
        at = p->next;
        if (p->objId != static_cast<u8>(g->objId) || p->kind == kGlowKindTrail) continue;
        const u64 tex0 = p->pair ? pairTex : (g->flags & kGlowTextured) ? g->tex[1 + (p->tex & 1)] : g->tex[0];
        if (!tex0) continue;  // nothing placed to draw with
        Mtx44 f;
        Facing(&f, view->world2view2, p->worldDir, p->pos);
        const Vec4 *uv = p->pair ? cfg->pairUv[p->flipA & 1] : cfg->quadUv[(p->flipB & 1) + 2 * (p->flipA & 1)];
        const Vec4 *tpl = cfg->quadVerts[p->pair ? 1 : 0];
        EftStrip4Corner c[4];
        bool onScreen = true;
        const u8 rgb[3] = {static_cast<u8>((p->color.x * kByte).toInt()), static_cast<u8>((p->color.y * kByte).toInt()),
                           static_cast<u8>((p->color.z * kByte).toInt())};
        // Three factors multiply: tongue alpha 0.5, glow alpha 0.5 and a dimming of 0.3 give
        // 127.5, 63.75 and then 19.
        const u8 a = static_cast<u8>((alpha * ((p->color.w * kByte) * g->alpha)).toUint());
        for (int k = 0; k < 4 && onScreen; k++) {
            const Vec4 &t = tpl[k];
            Vec4 v{(p->size * p->width * p->widthScale) * t.x, t.y * p->size, (p->size * p->length) * t.z, kOne};
            // Taper scales the z of the last two corners only, so the quad need not be a
            // rectangle.
            if (k >= 2) v.z = v.z * p->taper;
            Vec4 wv;
            Mtx_MulVec4(&wv, &f, &v);
            Vu0Cur_ProjectPoint(&c[k].xyz, &wv);
            // One corner off screen ends the loop and drops the whole quad.
            onScreen = EftStrip4_OnScreen(c[k].xyz);
            const f32 q = kOne / f32::fromInt(c[k].xyz.w);
            // Scaling s, t and q by 1/w gives perspective-correct texturing.
            c[k].s = uv[k].x * q;
            c[k].t = uv[k].y * q;
            c[k].q = uv[k].z * q;
            c[k].rgba[0] = rgb[0];
            c[k].rgba[1] = rgb[1];
            c[k].rgba[2] = rgb[2];
            c[k].rgba[3] = a;
        }
        if (!onScreen) continue;
        // A failed put ends this glow's drawing for the frame.
        if (!EftStrip4_Put(tex0, c, front ? 1 : p->layer)) return;
    }
}

void EftGlowTask_Draw(BtlTask *task) {
    EftGlow *g = Port_Ptr<EftGlow>(task->work);
    const EftGlowNeighbours *n = EftGlow_Neighbours();
    if (n->hidden(g->objId)) return;
    const f32 alpha = n->inView(g->objId) && n->bit21(g->objId) ? kDimmed : kOne;
    const View *view = EftGfx_Neighbours()->view();
    // This test comes before the push so that push and pop stay balanced.
    if (!view) return;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    EftGlow_DrawParts(g, alpha);
    Vu0Cur_Pop();
}
