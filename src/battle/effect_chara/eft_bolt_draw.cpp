// Drawing the aura lightning: each bolt a strip of quads along its visible segments (packets
// straight into the ordering table), each flash a rotated sprite.
#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_spr.h"
#include "battle/effect_chara/eft_bolt.h"
#include "eft_strip4.h"
#include "port/core/memory.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// Each draw picks one opacity for the whole effect, loads the world-to-screen matrix, sends the
// live bolts through the strip builder, then draws the live flashes. The strip builder walks a
// bolt's linked segments and carries the far corners, with their projection and Q, over to the
// next quad. It relies on its caller having loaded the matrix; the flashes come after the matrix
// is popped, and are drawn even without a view.
constexpr f32 kByte = F32(0x437F0000);   // 255
constexpr f32 kDimmed = F32(0x3E999999);  // 0.3: a fighter behind the camera's near screen
constexpr f32 kSprUnit = F32(0x45800000);  // 4096
constexpr int kFlashCell = 64;
constexpr int kBoltSlot = 1;

// Unit vector across the segment. The cross product is perpendicular to both the segment and the
// line from the eye to p, so widening along it turns the ribbon's flat face to the camera.
Vec4 Side(const Vec4 &seg, const Vec4 &next, const Vec4 &p, const Vec4 &eye) {
    Vec4 along, toEye, c, out;
    Vec3_Sub(&along, &next, &seg);
    Vec3_Sub(&toEye, &p, &eye);
    Vec3_Cross(&c, &along, &toEye);
    Vec3_Normalize(&out, &c);
    return out;
}
Vec4 Offset(const Vec4 &p, const Vec4 &side, f32 w) {
    Vec4 o;
    Vec3_ScaleAdd(&o, &side, &p, w);
    o.w = kOne;
    return o;
}
// The cast keeps only the low eight bits: 255 stays 255, but 256 would come out as 0.
u8 Byte(f32 v) { return static_cast<u8>(v.toInt()); }
}  // namespace

void EftBolt_Draw(EftBoltWork *w, EftBolt *bolt, f32 alpha) {
    const View *view = EftGfx_Neighbours()->view();
    if (!view || !w->tex0) return;
    Vec4 base;
    Vec3_Add(&base, &bolt->pos, &bolt->start);
    const Vec4 eye = view->pos;
    Vec4 corner[4];
    IVec4 far[2];
    f32 qs[4];
    bool first = true;
    int f = 0;
    // A node with a negative next only closes the segment before it and starts no quad. The guard
    // ends the walk even if the links form a loop.
    for (s32 at = bolt->head, guard = 0; at >= 0 && guard <= kEftBoltMaxSegs; guard++) {
        EftBoltSeg *s = EftBolt_Seg(at);
        if (!s || s->next < 0) return;
        EftBoltSeg *nx = EftBolt_Seg(s->next);
        // Stepping on before the visibility test lets a hidden segment be skipped. The strip is
        // not restarted there, so the next visible segment joins the last far edge kept.
        at = s->next;
        if (!nx || !(s->flags & kBoltSegVisible)) continue;
        Vec4 p;
        Vec3_Add(&p, &base, &s->pos);
        p.w = kOne;
        const Vec4 side = Side(s->pos, nx->pos, p, eye);
        const bool fresh = first;
        if (first) {
            corner[0] = Offset(p, side, s->widthB);
            corner[1] = Offset(p, side, -s->widthA);
            first = false;
        } else {
            corner[0] = corner[2];
            corner[1] = corner[3];
        }
        corner[2] = Offset(p, side, nx->widthB);
        corner[3] = Offset(p, side, -nx->widthA);
        // On even quads s runs from 0 to 1, on odd ones from 1 back to 0, so neighbours meet at
        // the same s. With f = 0 the corners get (0,1), (0,0), (1,1), (1,0).
        const f32 l = f32::fromInt(f % 2), o = f32::fromInt((f + 1) % 2);
        const f32 st[4][2] = {{l, o}, {l, l}, {o, o}, {o, l}};
        f++;
        // The two ends' colour bytes, each shared by its two corners.
        u8 rgba[2][4];
        for (int e = 0; e < 2; e++) {
            const EftBoltSeg *col = e == 0 ? s : nx;
            rgba[e][0] = Byte(col->r * kByte);
            rgba[e][1] = Byte(col->g * kByte);
            rgba[e][2] = Byte(col->b * kByte);
            rgba[e][3] = Byte(alpha * (col->alpha * kByte));
        }
        EftStrip4Corner c[4];
        // The near corners are the last segment's far ones: their projection and Q (which touch
        // no register) are taken over; the new corners are projected in one batch.
        IVec4 xyz[4];
        const int from = fresh ? 0 : 2;
        if (!fresh) {
            xyz[0] = far[0], xyz[1] = far[1];
            qs[0] = qs[2], qs[1] = qs[3];
        }
        Vu0Cur_ProjectEach(&xyz[from], &corner[from], 4 - from);
        for (int k = from; k < 4; k++) qs[k] = kOne / f32::fromInt(xyz[k].w);
        // Saved before the screen test, so a dropped quad still leaves its far corners for the
        // next one.
        far[0] = xyz[2], far[1] = xyz[3];
        bool onScreen = true;
        for (int k = 0; k < 4; k++) {
            c[k].xyz = xyz[k];
            // One corner off screen drops the whole quad.
            onScreen = onScreen && EftStrip4_OnScreen(c[k].xyz);
            const f32 q = qs[k];
            c[k].s = st[k][0] * q;
            c[k].t = st[k][1] * q;
            c[k].q = q;
            for (int j = 0; j < 4; j++) c[k].rgba[j] = rgba[k < 2 ? 0 : 1][j];
        }
        if (!onScreen) continue;
        if (!EftStrip4_Put(w->tex0, c, kBoltSlot)) return;
    }
}

void EftBolt_DrawFlashes(EftBoltWork *w, f32 alpha) {
    EftBoltPool *p = EftBolt_GetPool();
    if (!p) return;
    const EftAeTexSet32 &set = p->tex[1].set;
    for (const EftBoltFlash &f : w->flash) {
        if (!(f.flags & kBoltAlive)) continue;
        // A flash kind past the flash textures has nothing to be drawn with.
        if (f.kind < 0 || f.kind >= set.count) continue;
        // The size is passed in units of 1/4096, so 1.0 becomes 4096.
        EftSpr_DrawRot(static_cast<int>((f.r * kByte).toUint()), static_cast<int>((f.g * kByte).toUint()),
                       static_cast<int>((f.b * kByte).toUint()), static_cast<int>((alpha * (f.a * kByte)).toUint()),
                       f.pos.x, f.pos.y, f.pos.z, f.uv.x, f.uv.y, f.uv.z, f.uv.w, f.rot, 0, 0, kFlashCell, kFlashCell, 1,
                       (f.size * kSprUnit).toUint(), 0, kBoltSlot, &set.tex[f.kind]);
    }
}

void EftBoltTask_Draw(BtlTask *task) {
    EftBoltWork *w = Port_Ptr<EftBoltWork>(task->work);
    const EftBoltNeighbours *n = EftBolt_Neighbours();
    if (n->hidden(w->objId)) return;
    // Both tests must hold for dimming; a full alpha of 255 then comes out as 76.
    const f32 alpha = n->inView(w->objId) && n->bit21(w->objId) ? kDimmed : kOne;
    const View *view = EftGfx_Neighbours()->view();
    if (view) {
        // Push and pop bracket the load, so the matrix that was current before this task is back
        // afterwards.
        Vu0Cur_Push();
        Vu0Cur_LoadMtx(&view->world2screen);
        for (EftBolt &b : w->bolt)
            if (b.flags & kBoltAlive) EftBolt_Draw(w, &b, alpha);
        Vu0Cur_Pop();
    }
    EftBolt_DrawFlashes(w, alpha);
}
