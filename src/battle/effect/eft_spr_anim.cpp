// Keyed sprite animation: sprite packs, the 32-slot pool, stepping and drawing.
#include "battle/effect/eft_spr_anim.h"

#include <cstdio>
#include <cstring>

#include "battle/effect/eft_core.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/object/btl_obj.h"
#include "eft_gfx_put.h"
#include "gfx/dma.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/platform_random.h"
#include "port/gs/gs_regs.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Plays sprite packs made of layers whose keys are interpolated by frame. Creating an instance
// checks the pack, writes key addresses into it and takes a slot of the shared pool, which holds
// the running state of the layers; without a slot, stepping and drawing do nothing. Step advances
// frames, random numbers, loops and fades. Draw reads that state and turns the layers into quads
// that are clipped, projected and linked as packets. The pool has to exist before instances are
// created, and grid and subdivided layers need this table and the next one filled before drawing.
Vec4 gEftSprGridCells[4][16];
// The row is the quarter of a subdivided quad and the column its corner; the value picks which of
// the full quad's four texture corners goes there, so the quarters can repeat or mirror the
// picture.
s32 gEftSprSubdivCorner[4][4];
GAddr gEftSprAnimPool;

namespace {
constexpr f32 kJitter = F32(0x3A83126E);  // 0.001
// Half the side of the quad, so a layer at scale 1 is 10 units wide.
constexpr f32 kCorner = F32(0x40A00000);  // 5
constexpr int kGridCells[4] = {4, 8, 16, 9};

bool sLayersLogged, sTexLogged, sExtentLogged;

EftSprSlot *Pool() { return gEftSprAnimPool ? Port_Ptr<EftSprSlot>(gEftSprAnimPool) : nullptr; }
EftSprSlot *SlotOf(const EftSprAnim *a) { return a && a->slot ? Port_Ptr<EftSprSlot>(a->slot) : nullptr; }
EftSprPack *PackOf(GAddr pack) { return pack ? Port_Ptr<EftSprPack>(pack) : nullptr; }
const EftSprKey *Keys(const EftSprLayerDef *d) { return d->keys ? Port_Ptr<EftSprKey>(d->keys) : nullptr; }

Vec4 V(f32 x, f32 y, f32 z, f32 w) {
    Vec4 v;
    Vec4_Set(&v, x, y, z, w);
    return v;
}

Mtx44 Identity() {
    Mtx44 m{};
    for (int i = 0; i < 4; i++) m.row[i][i] = kOne;
    return m;
}

Mtx44 Diag(const Vec4 &s) {
    Mtx44 id = Identity(), m;
    Mtx_ScaleDiag(&m, &id, &s);
    return m;
}

// Rows side, up, forward of a direction; identity for a zero one.
Mtx44 DirMtx(const Vec4 &dir) {
    Mtx44 m = Identity();
    if (dir.x == kZero && dir.y == kZero && dir.z == kZero) return m;
    Vec4 up = V(kZero, -kOne, kZero, kZero);
    // The up reference is -Y. A direction of exactly -Y is parallel to it and their cross product
    // would be zero, so +Z is used instead.
    if (dir.x == kZero && dir.y == -kOne && dir.z == kZero) up = V(kZero, kZero, kOne, kZero);
    Vec4 d, side, up2;
    Vec3_Normalize(&d, &dir);
    Vec3_Cross(&side, &up, &d);
    Vec3_Normalize(&side, &side);
    Vec3_Cross(&up2, &side, &d);
    Vec3_Normalize(&up2, &up2);
    side.w = up2.w = d.w = kZero;
    m.row[0] = side;
    m.row[1] = up2;
    m.row[2] = d;
    return m;
}

// Rewinds the layers to frame 0. Only a fresh start resets the spin angle, so a looping pack keeps
// turning from where it was across a restart.
void StartLayers(EftSprAnim *a, bool fresh) {
    EftSprSlot *s = SlotOf(a);
    if (!s) return;
    int n = EftSprPack_GetLayerCount(a->pack);
    EftSprLayerDef *defs = EftSprPack_GetLayers(a->pack);
    for (int i = 0; i < n; i++) {
        EftSprLayer &l = s->layer[i];
        const EftSprLayerDef &d = defs[i];
        l.def = a->pack + 32 + 32 * static_cast<u32>(i);
        l.loopStart = l.frame = l.time = kZero;
        l.lastFrame = f32::fromInt(d.length - 1);
        l.fadeLen = l.fadeLeft = f32::fromInt(d.fade);
        l.speed = f32::fromInt(d.speed);
        l.alpha = kOne;
        l.flags = 0;
        l.loops = 0;
        // In a looping layer the frames of the two loop keys replace 0 as the return point and
        // length - 1 as the end. A count of -1 loops without end.
        if (d.flags & kEftSprLoop) {
            l.loopStart = f32::fromInt(EftSprPack_GetLoopStartFrame(&d));
            l.lastFrame = f32::fromInt(EftSprPack_GetLoopEndFrame(&d));
            l.loops = d.loopCount;
        }
        if (fresh && (d.flags & kEftSprSpin)) {
            l.rot = V(kZero, kZero, kZero, kOne);
            // A spinning layer reads its first key's rotation as degrees added per step, not as a
            // pose.
            const EftSprKey *k = Keys(&d);
            l.spin = k && d.keyCount ? k[0].rot : V(kZero, kZero, kZero, kOne);
            l.spin.w = kOne;
        }
    }
}

const EftSprKey *KeyAt(const EftSprLayerDef *d, int i) {
    const EftSprKey *k = Keys(d);
    if (!k || i < 0 || i >= d->keyCount) return nullptr;
    return &k[i];
}

// Writes vertex i as three words. On the GS the position write kicks the vertex, so the colour
// with Q and the texture coordinates have to come before it.
void Put(u64 *d, int i, const Vec4 &c, const Vec4 &stq, const IVec4 &p, u32 z) {
    d[3 * i] = EftPut_Rgbaq(&c, stq.z);
    d[3 * i + 1] = EftPut_St(stq.x, stq.y);
    d[3 * i + 2] = EftPut_Xyzf(p.x, p.y, z);
}

// Splits the quad into triangles 0-1-2 and 1-2-3, so the four corners must lie in strip order.
void Quad(const RefClipVtx v[4], int otLayer, int bucket, int mode, u64 tex0) {
    EftSprAnim_DrawTriClip(&v[0], otLayer, bucket, mode, tex0);
    EftSprAnim_DrawTriClip(&v[1], otLayer, bucket, mode, tex0);
}
}  // namespace

// ---- Pool --------------------------------------------------------------------------------------

void EftSprAnim_InitPool() {
    // A second call keeps the block but clears it, which also releases slots that instances still
    // hold.
    if (!gEftSprAnimPool) gEftSprAnimPool = Heap_Alloc(sizeof(EftSprSlot) * kEftSprSlots, 16, 0, kHeapAny);
    if (gEftSprAnimPool) memset(Pool(), 0, sizeof(EftSprSlot) * kEftSprSlots);
}

void EftSprAnim_TermPool() {
    Heap_Free(gEftSprAnimPool);
    gEftSprAnimPool = 0;
}

GAddr EftSprAnim_AllocSlot() {
    EftSprSlot *p = Pool();
    if (!p) return 0;
    for (u32 i = 0; i < kEftSprSlots; i++)
        if (!p[i].used) {
            p[i].used = 1;
            return gEftSprAnimPool + i * sizeof(EftSprSlot);
        }
    return 0;
}

void EftSprAnim_FreeSlot(GAddr slot) {
    if (slot) Port_Ptr<EftSprSlot>(slot)->used = 0;
}

// ---- Instances ---------------------------------------------------------------------------------

void EftSprAnim_Create(EftSprAnim *a, GAddr pack, GAddr tex) {
    // Packs held outside a heap block have no known extent: only their header is checked.
    u32 size = pack ? Heap_BytesFrom(pack) : 0;
    EftSprAnim_CreateSized(a, pack, size ? size : 0xFFFFFFFFu, tex);
}

// Overwrites the instance without releasing a slot it may hold, so a live one must be destroyed
// first. The pack is checked before a slot is taken, so a refused pack costs none.
void EftSprAnim_CreateSized(EftSprAnim *a, GAddr pack, u32 size, GAddr tex) {
    memset(a, 0, sizeof(*a));
    a->pack = pack;
    a->tex = tex;
    a->pos = V(kZero, kZero, kZero, kOne);
    a->dir = V(kZero, kZero, -kOne, kOne);
    a->scale = a->color = V(kOne, kOne, kOne, kOne);
    // A pack refused here leaves the instance without a slot: it does nothing.
    if (!EftSprPack_BindSized(pack, size)) return;
    a->slot = EftSprAnim_AllocSlot();
    EftSprSlot *s = SlotOf(a);
    if (!s) return;
    memset(s->layer, 0, sizeof(s->layer));
    s->flag = 1;
    EftSprAnim_Start(a);
}

void EftSprAnim_Destroy(EftSprAnim *a) {
    if (!a) return;
    EftSprAnim_FreeSlot(a->slot);
    a->slot = 0;
}

void EftSprAnim_Start(EftSprAnim *a) { StartLayers(a, true); }
void EftSprAnim_Restart(EftSprAnim *a) { StartLayers(a, false); }

EftSprLayer *EftSprAnim_GetLayer(const EftSprAnim *a, int i) {
    EftSprSlot *s = SlotOf(a);
    return s && i >= 0 && i < static_cast<int>(kEftSprMaxLayers) ? &s->layer[i] : nullptr;
}

int EftSprAnim_Step(EftSprAnim *a) {
    EftSprSlot *s = SlotOf(a);
    if (!s) return 0;
    int n = EftSprPack_GetLayerCount(a->pack);
    int quads = 0;
    for (int i = 0; i < n; i++) {
        EftSprLayer &l = s->layer[i];
        const EftSprLayerDef *d = Port_Ptr<EftSprLayerDef>(l.def);
        // Frames move by twice the speed; DrawLayer halves frame and time again where it counts
        // blinks and grid cells.
        f32 step = l.speed + l.speed;
        l.frame = l.frame + step;
        l.time = l.time + step;
        // The random numbers are kept in the layer, so drawing the same step twice gives the same
        // jitter and cell.
        l.rand1 = static_cast<s32>(Port_Rand());
        l.rand2 = static_cast<s32>(Port_Rand());
        Vec3_Add(&l.rot, &l.rot, &l.spin);
        EftSprAnim_WrapDegrees(&l.rot);
        // Overshoot is dropped and the frame goes back to loopStart. With speed 1, start 4 and end
        // 10 the frames left for drawing run 8, 4, 6, 8: 10 is tested but not drawn. Unlike frame,
        // time keeps counting through loops.
        if (l.frame >= l.lastFrame) {
            if (l.loops > 0 || l.loops == -1) {
                l.frame = l.loopStart;
                if (l.loops != -1) l.loops--;
            } else {
                l.frame = l.lastFrame;
                // With a fade of 4, alpha goes 0.75, 0.5, 0.25, 0, and bit 0 marks the layer
                // finished at the last of these. A fade of 0 finishes at once with alpha still 1.
                if (l.fadeLeft > kZero) {
                    l.fadeLeft = l.fadeLeft - kOne;
                    l.alpha = l.fadeLeft > kZero ? l.fadeLeft / l.fadeLen : kZero;
                }
                if (l.fadeLeft <= kZero) l.flags |= 1;
            }
        }
        quads += (d->flags & kEftSprSubdiv) ? 4 : 1;
    }
    const EftSprPack *p = PackOf(a->pack);
    // Testing n first keeps the header of a null pack from being read.
    if (n && p->loop && !EftSprAnim_IsPlaying(a)) EftSprAnim_Restart(a);
    return quads;
}

int EftSprAnim_IsPlaying(const EftSprAnim *a) {
    EftSprSlot *s = SlotOf(a);
    if (!s) return 0;
    int n = EftSprPack_GetLayerCount(a->pack);
    for (int i = 0; i < n; i++)
        if (!(s->layer[i].flags & 1)) return 1;
    return 0;
}

void EftSprAnim_Draw(EftSprAnim *a) {
    EftSprSlot *s = SlotOf(a);
    const View *view = EftGfx_Neighbours()->view();
    if (!s || !view) return;
    Mtx44 dirM = DirMtx(a->dir), sc = Diag(a->scale), oriented, inv, billboard;
    Mtx_Mul(&oriented, &dirM, &sc);
    oriented.row[3] = V(kZero, kZero, kZero, kOne);
    // The inverse of the view's rotation cancels it at projection, so quads built with billboard
    // face the viewer. Its translation is dropped because DrawLayer adds the position itself.
    Mtx_InverseRT(&inv, &view->world2view2);
    inv.row[3] = V(kZero, kZero, kZero, kOne);
    Mtx_Mul(&billboard, &inv, &sc);
    Vu0Cur_Push();
    // The point and polygon projections in DrawLayer and DrawTriClip use this current matrix, so
    // it has to stay loaded until the last layer is drawn.
    Vu0Cur_LoadMtx(&view->world2screen);
    int n = EftSprPack_GetLayerCount(a->pack);
    for (int i = 0; i < n; i++) {
        const EftSprLayer &l = s->layer[i];
        const EftSprLayerDef *d = Port_Ptr<EftSprLayerDef>(l.def);
        Vec4 c = a->color;
        c.w = c.w * l.alpha;
        const Mtx44 *obj = &oriented;
        if (!(a->drawFlags & 0x2) && ((a->drawFlags & 0x1) || (d->flags & kEftSprFace))) obj = &billboard;
        int mode = 0;
        // Flag 0x10 wins, then 0x8, which cancels a front request from either the caller or the
        // layer. Mode 1 pins the depth to its maximum, and mode 2 pins the bucket to 4095.
        if (a->drawFlags & 0x10) mode = 2;
        else if (a->drawFlags & 0x8) mode = 0;
        else if ((a->drawFlags & 0x4) || ((d->flags & kEftSprFront) && s->flag)) mode = 1;
        EftSprAnim_DrawLayer(a, &l, obj, &oriented, &c, mode, l.frame.toInt(), l.time.toInt());
    }
    Vu0Cur_Pop();
}

void EftSprAnim_DrawLayer(const EftSprAnim *a, const EftSprLayer *l, const Mtx44 *obj, const Mtx44 *oriented,
                          const Vec4 *color, int mode, int frame, int time) {
    const EftSprLayerDef *d = Port_Ptr<EftSprLayerDef>(l->def);
    int k = EftSprPack_FindKey(d, frame);
    // Fewer than two keys, or a frame outside them, hides the layer. A valid k also guarantees
    // that key k + 1 exists, so the lookups below cannot return null.
    if (k < 0) return;
    f32 t = EftSprPack_GetKeyT(d, frame, k), u = kOne - t;
    const EftSprKey &keyA = *KeyAt(d, k), &keyB = *KeyAt(d, k + 1);
    Vec4 pos, rot, scale, col;
    for (int i = 0; i < 3; i++) {
        pos[i] = keyA.pos[i] * u + keyB.pos[i] * t;
        rot[i] = keyA.rot[i] * u + keyB.rot[i] * t;
        scale[i] = keyA.scale[i] * u + keyB.scale[i] * t;
    }
    pos.w = rot.w = scale.w = kOne;
    for (int i = 0; i < 4; i++)
        col[i] = (f32::fromInt(keyA.color[i]) * u + f32::fromInt(keyB.color[i]) * t) * (*color)[i];

    // The period is tested first because a modulo by zero is undefined. A remainder of 150 adds
    // 0.15 to the scale; the XY flag adds the same amount to both axes.
    if (d->jitterPeriod > 0 && frame % d->jitterPeriod == 0) {
        if ((d->flags & kEftSprJitterXY) && d->jitterX > 0) {
            f32 j = f32::fromInt(l->rand1 % d->jitterX) * kJitter;
            scale.x = scale.x + j;
            scale.y = scale.y + j;
        }
        if ((d->flags & kEftSprJitterX) && d->jitterX > 0)
            scale.x = scale.x + f32::fromInt(l->rand1 % d->jitterX) * kJitter;
        if ((d->flags & kEftSprJitterY) && d->jitterY > 0)
            scale.y = scale.y + f32::fromInt(l->rand2 % d->jitterY) * kJitter;
    }
    if (d->flags & kEftSprSpin) rot = l->rot;
    for (int i = 0; i < 3; i++) rot[i] = EftMath_WrapAngle(rot[i] * kMathfPiNearest / kDegHalfTurn);

    Mtx44 sc = Diag(scale), local, m;
    Mtx_RotateXYZ(&local, &sc, &rot);
    Mtx_Mul(&m, obj, &local);
    Vec4 centre;
    // The quad itself uses obj, but its key offset uses oriented, so even a layer that faces the
    // view moves along the instance's direction.
    Mtx_MulVec4(&centre, oriented, &pos);
    Vec3_Add(&centre, &centre, &a->pos);
    centre.w = kOne;

    static const int kCx[4] = {-1, 1, -1, 1}, kCy[4] = {-1, -1, 1, 1};
    RefClipVtx v[4];
    Vec4 uv[4];
    for (int i = 0; i < 4; i++) {
        Vec4 c = V(kCx[i] < 0 ? -kCorner : kCorner, kCy[i] < 0 ? -kCorner : kCorner, kZero, kOne), p;
        Mtx_MulVec3(&p, &m, &c);
        Vec3_Add(&p, &p, &centre);
        p.w = kOne;
        uv[i] = V(kCx[i] < 0 ? kZero : kOne, kCy[i] < 0 ? kZero : kOne, kOne, kZero);
        ClipVtx_Set(&v[i], &p, &uv[i], &col);
    }

    if (d->flags & kEftSprGrid) {
        int b = d->blinkOn + d->blinkOff;
        // With blinkOn 3 and blinkOff 2, counts 0 to 2 show the layer and 3 and 4 hide it. A sum
        // of 0 turns blinking off.
        if (b != 0 && (time / 2) % b >= d->blinkOn) return;
        int n = EftSprAnim_GetGridCells(d->grid);
        // No cells for that grid value: nothing to cut the texture into.
        if (n == 0) return;
        // With time 20, gridStep 3 and 4 cells, 10 / 3 gives cell 3; at time 24 it wraps to cell
        // 0. A step of 0 holds cell 0.
        int cell = (d->flags & kEftSprGridRand) ? l->rand1 % n : d->gridStep ? (time / 2) / d->gridStep % n : 0;
        EftSprAnim_SetGridUv(uv, d->grid, cell);
        for (int i = 0; i < 4; i++) v[i].uv = uv[i];
    } else if ((d->flags & kEftSprBlinkRand) && d->gridStep > 0) {
        int on = d->blinkOn + l->rand1 % d->gridStep;
        int period = on + d->blinkOff + l->rand2 % d->gridStep;
        if (period != 0 && (frame / 2) % period >= on) return;
    }

    IVec4 sp;
    Vu0Cur_ProjectPoint(&sp, &centre);
    // One bucket, taken from the projected centre, serves the whole layer, so its triangles are
    // not sorted against one another by depth.
    int bucket = mode == 2 ? 4095 : sp.z >> 8;
    auto *q = static_cast<GsQword *>(EftPut_Take(64));
    if (q) {
        EftPut_Header(q, 3);
        q[1].d[0] = Gif_Tag(2, 1, 0, 1);
        q[1].d[1] = kGifAd;
        q[2].d[0] = 0;
        q[2].d[1] = kGsClamp_1;
        q[3].d[0] = 0;
        q[3].d[1] = kGsClamp_2;
        EftPut_Link(q, bucket, d->otLayer);
    }
    u64 tex0 = 0;
    if (a->tex && d->tex < 32) tex0 = Port_Ptr<EftAeTexSet32>(a->tex)->tex[d->tex].tex0;

    if (!(d->flags & kEftSprSubdiv)) {
        Quad(v, d->otLayer, bucket, mode, tex0);
        return;
    }
    Vec4 mid[4];
    // mid holds the corners of the first quarter: corner 0, two edge midpoints and the centre.
    // Shifting them by mid[s] minus corner 0 gives quarter s. For a quad from -5 to 5, quarter 3
    // spans 0 to 5 on both axes.
    mid[0] = v[0].pos;
    for (int i = 1; i < 4; i++) {
        Vec4_Add(&mid[i], &v[0].pos, &v[i].pos);
        Vec4_Scale(&mid[i], &mid[i], kHalf);
    }
    for (int s = 0; s < 4; s++) {
        Vec4 ofs;
        Vec4_Sub(&ofs, &mid[s], &v[0].pos);
        RefClipVtx sub[4];
        for (int j = 0; j < 4; j++) {
            Vec4 p;
            Vec4_Add(&p, &mid[j], &ofs);
            p.w = kOne;
            int c = gEftSprSubdivCorner[s][j] & 3;
            ClipVtx_Set(&sub[j], &p, &v[c].uv, &col);
        }
        Quad(sub, d->otLayer, bucket, mode, tex0);
    }
}

// Clips one triangle to five planes and draws what is left as a fan around vertex 0. A plane adds
// at most one vertex to a convex polygon, so poly holds 8 at the most.
void EftSprAnim_DrawTriClip(const RefClipVtx *tri, int otLayer, int bucket, int mode, u64 tex0) {
    EftGfx_UpdateClipPlanes();
    const EftVec *planes = EftGfx_GetClipPlanes();
    RefClipVtx poly[16];
    ClipVtx_CopyArray(poly, tri, 3);
    int n = 3;
    for (int p = 0; p < 5 && n > 0; p++) n = ClipPoly_ClipPlane(poly, &planes[p], n);
    if (n < 3) return;
    IVec4 scr[16];
    Vec4 stq[16];
    ClipPoly_ProjectCur(scr, stq, poly, n);
    for (int i = 0; i + 2 < n; i++) {
        const int idx[3] = {0, i + 1, i + 2};
        if (!(poly[0].col.w > kZero || poly[i + 1].col.w > kZero || poly[i + 2].col.w > kZero)) continue;
        auto *q = static_cast<GsQword *>(EftPut_Take(144));
        if (!q) return;
        EftPut_Header(q, 8);
        q[1].d[0] = 0xE400000000008001ull;
        q[1].d[1] = otLayer < 2 ? 0xF8421421421860ull : 0xF9421421421970ull;
        u64 *d = q[2].d;
        d[0] = otLayer < 2 ? 0x5B : 0x25B;
        d[1] = tex0;
        d[2] = 5;
        for (int j = 0; j < 3; j++) {
            const IVec4 &p = scr[idx[j]];
            u32 z = mode == 1 ? 0xFFFFFFu : static_cast<u32>(p.z > 0xFFFFFF ? 0xFFFFFF : p.z);
            Put(d + 3, j, poly[idx[j]].col, stq[idx[j]], p, z);
        }
        d[12] = 0;
        d[13] = 0;
        EftPut_Link(q, bucket, otLayer);
    }
}

// w is forced to 1 here and in the next two setters, while the colour keeps its w because that is
// the alpha. The direction need not have unit length, since DirMtx normalises it.
void EftSprAnim_SetPos(EftSprAnim *a, const Vec4 *v) { a->pos = V(v->x, v->y, v->z, kOne); }
void EftSprAnim_SetDir(EftSprAnim *a, const Vec4 *v) { a->dir = V(v->x, v->y, v->z, kOne); }
void EftSprAnim_SetScale(EftSprAnim *a, const Vec4 *v) { a->scale = V(v->x, v->y, v->z, kOne); }
void EftSprAnim_SetColor(EftSprAnim *a, const Vec4 *c) { a->color = *c; }
void EftSprAnim_SetDrawFlags(EftSprAnim *a, s32 f) { a->drawFlags = f; }

// The flag gates the pack's kEftSprFront layers: with 0 they keep their projected depth unless a
// draw flag asks for mode 1. Creation sets it to 1.
void EftSprAnim_SetSlotFlag(EftSprAnim *a, s32 f) {
    if (EftSprSlot *s = SlotOf(a)) s->flag = f;
}

// The bits in kept mark textures already added, so one named by several layers is added once. An
// index of 32 or more is skipped because it would overrun both the mask and the array.
void EftSprAnim_KeepTextures(EftSprAnim *a) {
    if (!a->tex || !a->slot) return;
    auto *set = Port_Ptr<EftAeTexSet32>(a->tex);
    int n = EftSprPack_GetLayerCount(a->pack);
    const EftSprLayerDef *defs = EftSprPack_GetLayers(a->pack);
    for (int i = 0; i < n; i++) {
        u32 t = defs[i].tex;
        if (t >= 32) {
            if (!sTexLogged)
                Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                         "qor: effect: sprite pack layer names texture %u of 32: skipped\n", t);
            sTexLogged = true;
            continue;
        }
        if (set->kept & (1u << t)) continue;
        set->tex[t].tex0 = EftVram_AddTex(&set->tex[t], 1, 0);
        set->kept |= 1u << t;
    }
}

// ---- Packs -------------------------------------------------------------------------------------

int EftSprPack_IsValid(GAddr pack) { return pack && PackOf(pack)->magic == kEftSprPackMagic; }

// An invalid pack counts as having 0 layers, so loops over it do nothing. The cap matches the
// layer array of a slot.
int EftSprPack_GetLayerCount(GAddr pack) {
    if (!EftSprPack_IsValid(pack)) return 0;
    int n = PackOf(pack)->layerCount;
    if (n > static_cast<int>(kEftSprMaxLayers)) {
        if (!sLayersLogged)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "qor: effect: sprite pack of %d layers: the first 16 kept\n", n);
        sLayersLogged = true;
        n = static_cast<int>(kEftSprMaxLayers);
    }
    return n;
}

EftSprLayerDef *EftSprPack_GetLayers(GAddr pack) { return Port_Ptr<EftSprLayerDef>(pack + 32); }

void EftSprPack_Bind(GAddr pack) { EftSprPack_BindSized(pack, 0xFFFFFFFFu); }

// Writes the layers' key addresses into the pack, which must happen before keys are read. The size
// is tested before the magic, so a block shorter than the header is not read. Binding again
// recomputes the addresses from keysOfs, which stays unchanged.
int EftSprPack_BindSized(GAddr pack, u32 size) {
    if (size < sizeof(EftSprPack) || !EftSprPack_IsValid(pack)) return 0;
    int n = EftSprPack_GetLayerCount(pack);
    if (32ull + 32ull * static_cast<u32>(n) > size) {
        if (!sExtentLogged)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "qor: effect: sprite pack layers pass its end: not played\n");
        sExtentLogged = true;
        return 0;
    }
    EftSprLayerDef *defs = EftSprPack_GetLayers(pack);
    u64 at = static_cast<u32>(PackOf(pack)->keysOfs);
    for (int i = 0; i < n; i++) {
        // Key runs lie back to back, 64 bytes a key: with keysOfs 96 and layers of 3 and 2 keys,
        // they start at 96 and 288. A refused run still counts, so later layers keep their places.
        u64 end = at + 64ull * defs[i].keyCount;
        // Keys outside the pack or off the 16-byte grid their vectors need: the layer has none and
        // draws nothing.
        bool inside = PackOf(pack)->keysOfs >= 0 && end <= size && (pack + at) % 16 == 0;
        if (!inside && !sExtentLogged)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "qor: effect: sprite pack keys pass its end or are misaligned: layer skipped\n");
        if (!inside) sExtentLogged = true;
        defs[i].keys = inside ? pack + static_cast<u32>(at) : 0;
        at = end;
    }
    return 1;
}

int EftSprPack_GetKeyCount(const EftSprLayerDef *d) { return d->keyCount; }

s32 EftSprPack_GetFirstFrame(const EftSprLayerDef *d) {
    const EftSprKey *k = KeyAt(d, 0);
    return k ? k->frame : 0;
}
s32 EftSprPack_GetLastFrame(const EftSprLayerDef *d) {
    const EftSprKey *k = KeyAt(d, d->keyCount - 1);
    return k ? k->frame : 0;
}
s32 EftSprPack_GetLoopStartFrame(const EftSprLayerDef *d) {
    const EftSprKey *k = KeyAt(d, d->loopStartKey);
    return k ? k->frame : 0;
}
s32 EftSprPack_GetLoopEndFrame(const EftSprLayerDef *d) {
    const EftSprKey *k = KeyAt(d, d->loopEndKey);
    return k ? k->frame : 0;
}

// Takes the first pair that encloses the frame, so keys must ascend. With keys at 0, 10 and 20,
// frame 10 finds pair 0, where GetKeyT gives 1 and the blend lands on the middle key.
int EftSprPack_FindKey(const EftSprLayerDef *d, int frame) {
    const EftSprKey *k = Keys(d);
    if (!k || d->keyCount < 2) return -1;
    for (int i = 0; i + 1 < d->keyCount; i++)
        if (k[i].frame <= frame && frame <= k[i + 1].frame) return i;
    return -1;
}

f32 EftSprPack_GetKeyT(const EftSprLayerDef *d, int frame, int k) {
    if (k < 0) return kZero;
    const EftSprKey *a = KeyAt(d, k), *b = KeyAt(d, k + 1);
    if (!a || !b) return kZero;
    // When two keys share a frame the later one wins, and the division below is spared a zero
    // divisor.
    if (a->frame == b->frame) return kOne;
    // Frames from a damaged pack can lie 2^31 apart: differences wrap as the console's do.
    auto gap = [](int x, int y) { return static_cast<int>(static_cast<u32>(x) - static_cast<u32>(y)); };
    return f32::fromInt(gap(frame, a->frame)) / f32::fromInt(gap(b->frame, a->frame));
}

int EftSprAnim_GetGridCells(int grid) { return grid >= 0 && grid < 4 ? kGridCells[grid] : 0; }

// A cell holds left, top, right and bottom in x, y, z and w. Only x and y of uv change, and a cell
// out of range leaves uv as it was.
void EftSprAnim_SetGridUv(Vec4 uv[4], int grid, int cell) {
    int n = EftSprAnim_GetGridCells(grid);
    if (cell < 0 || cell >= n) return;
    const Vec4 &c = gEftSprGridCells[grid][cell];
    uv[0].x = c.x, uv[0].y = c.y;
    uv[1].x = c.z, uv[1].y = c.y;
    uv[2].x = c.x, uv[2].y = c.w;
    uv[3].x = c.z, uv[3].y = c.w;
}

// Takes off or adds one turn at most: 370 becomes 10, -20 becomes 340, and exactly 360 stays. A
// spin of more than a turn per step would drift out of range.
void EftSprAnim_WrapDegrees(Vec4 *v) {
    for (int i = 0; i < 3; i++) {
        if ((*v)[i] > kDegFullTurn) (*v)[i] = (*v)[i] - kDegFullTurn;
        if ((*v)[i] < kZero) (*v)[i] = (*v)[i] + kDegFullTurn;
    }
}

void EftSprAnim_ResetForTest() { sLayersLogged = sTexLogged = sExtentLogged = false; }
