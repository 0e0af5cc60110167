// Clip drawing: nested clips composed with their parents, one GS sprite per quad.
#include <cstring>

#include "flash_private.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "port/overlay/menu_parts.h"

// While non-zero, the draw path sends no quads and runs no clip callbacks; FlashDraw_Quad only
// widens gPortFlashBox, which holds the least x and then the greatest.
int gPortFlashMeasure;
f32 gPortFlashBox[2];

namespace {
GAddr sPortraitFade[2];
// Extra bits that FlashDraw_PutSprite merges into the primitive word. FlashDraw_Quad sets them for
// a registered texture and clears them after that quad.
u64 sPortraitPrim;

constexpr f32 kSubpixels = F32(0x41800000);  // 16: screen coordinates are 12.4 fixed point
// The box starts inside out, with the minimum at +1.0e9 and the maximum at -1.0e9, so the first
// corner measured replaces both. A box still inside out means that no quad was measured.
constexpr f32 kBoxMin = F32(0x4E6E6B28);  // 1.0e9
constexpr f32 kBoxMax = F32(0xCE6E6B28);
constexpr f32 kLabelLift = F32(0xC0000000);  // -2.0
// GS base addresses in units of 256 bytes, which puts the palette area 16 KB above the texture
// area.
constexpr u32 kTexPage = 0x3000;
constexpr u32 kClutPage = 0x3040;

// Assembled from bytes, so the data needs no alignment and reads as little-endian on any host.
u16 U16(const u8 *p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 U32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

s32 Clamp(s64 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : static_cast<s32>(v); }
f32 ClampF(f32 v) { return v < kZero ? kZero : v > kOne ? kOne : v; }

// Values for the GS ALPHA register: 0x48 adds source times alpha to the frame, 0x42 subtracts it,
// and 0x44 is the usual mix by source alpha. Adding wins when both flags are set.
u64 BlendValue(u32 qflags) {
    if (qflags & 0x08) return 0x48;
    if (qflags & 0x10) return 0x42;
    return 0x44;
}

// Channels are not masked here, so they must already lie in 0..255; the clamps in ColourStep and
// FlashDraw_TransformQuad see to that.
u64 Rgbaq(const FlashQuad *q) {
    return static_cast<u32>(q->rgba[0]) | static_cast<u32>(q->rgba[1]) << 8 | static_cast<u32>(q->rgba[2]) << 16 |
           static_cast<u64>(static_cast<u32>(q->rgba[3])) << 24;
}

// Converts a corner to 12.4 fixed point and adds the drawing origin: x 10 becomes 160 + 0x7000 =
// 0x70A0. The masks keep a far-off x from spilling into the y half, and z stays 0.
u64 Xyz(const FlashQuad *q, int i) {
    // Wraps as the console's 32-bit adds do.
    u32 x = (static_cast<u32>((q->pt[i][0] * kSubpixels).toInt()) + 0x7000) & 0xFFFF;
    u32 y = (static_cast<u32>((q->pt[i][1] * kSubpixels).toInt()) + 0x7200) & 0xFFFF;
    return x | static_cast<u64>(y) << 16;
}

void Ad(GsQword *p, u64 value, u32 reg) {
    p->d[0] = value;
    p->d[1] = reg;
}

// Completes the parallelogram from three corners, so just those three need transforming: (0,0),
// (8,0) and (0,4) give (8,4).
void AddCorner(FlashQuad *q) {
    for (int k = 0; k < 2; k++) q->pt[3][k] = (q->pt[1][k] + q->pt[2][k]) - q->pt[0][k];
}

// Multiplies first, then adds and limits: 128 with multiplier 0.5 and addend 20 gives 84. Since
// each step limits its result, two steps in a row are not the same as one combined step.
void ColourStep(FlashQuad *q, const FlashCxform *cx) {
    for (int i = 0; i < 4; i++)
        q->rgba[i] = Clamp(static_cast<s64>(cx->add[i]) + (cx->mul[i] * f32::fromInt(q->rgba[i])).toInt(), 0, 255);
}

// A 48-byte packet naming an upload's destination, then a reference to the block itself.
void Upload(u32 base, u32 bltWord, GAddr block, u32 size) {
    // An entry may lack pixels or a palette; then nothing is queued for that part.
    if (!block || !size) return;
    GsQword pk[3] = {};
    pk[0].d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
    pk[0].d[1] = Vif_Pair(kVifCodeNop, kVifCodeDirect | 2);
    pk[1].d[0] = Gif_Tag(1, 1, 0, 1);
    pk[1].d[1] = kGifAd;
    // The upper half of BITBLTBUF describes the destination: the base address goes at bit 32,
    // buffer width and pixel format from bit 48.
    pk[2].d[0] = static_cast<u64>(base) << 32 | static_cast<u64>(bltWord & 0xFFFF) << 48;
    pk[2].d[1] = kGsBitbltbuf;
    Dma_AddData(pk, sizeof pk);
    Dma_AddRef(block, static_cast<int>(size));
}

// Turns a clip's own properties into properties relative to the outermost level, folding in the
// parent's matrix, mask flags, offset and colour. A parent scaled by 2 at x 10 puts a child at x 3
// at 2 * 3 + 10 = 16. The parent's scale override is not folded in.
void Compose(FlashProp *p, const FlashProp *parent) {
    const f32 *c = p->mtx.m;
    const f32 *q = parent->mtx.m;
    // Built aside because c points into p->mtx; writing in place would feed changed elements into
    // later sums.
    FlashMtx m;
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++)
            m.m[3 * r + k] = ((c[k] * q[3 * r]) + (c[3 + k] * q[3 * r + 1])) + (c[6 + k] * q[3 * r + 2]);
    p->mtx = m;
    p->flags |= parent->flags & (kFlashPropMasked | kFlashPropMask);
    // The child keeps its own offset fields, so the parent's offset has to go into the matrix
    // here.
    if (parent->flags & kFlashPropOffset) {
        p->mtx.m[2] = parent->x + p->mtx.m[2];
        p->mtx.m[5] = parent->y + p->mtx.m[5];
    }
    for (int i = 0; i < 3; i++) {
        f32 v = parent->cx.mul[i] * p->cx.mul[i];
        if (parent->flags & kFlashPropColor) v = v * parent->color;
        p->cx.mul[i] = ClampF(v);
    }
    f32 a = parent->cx.mul[3] * p->cx.mul[3];
    if (parent->flags & kFlashPropAlpha) a = a * parent->alpha;
    p->cx.mul[3] = ClampF(a);
    // Addends are summed and held to 0..255 at each level, so 200 and 100 give 255, and a negative
    // sum becomes 0.
    for (int i = 0; i < 4; i++) p->cx.add[i] = static_cast<s16>(Clamp(p->cx.add[i] + parent->cx.add[i], 0, 255));
}

// Slots are drawn in rising order, so higher depths end up on top.
void DrawSlots(FlashTl *tl, const FlashProp *p, Flash *flash) {
    FlashSlot *slots = Port_Ptr<FlashSlot>(tl->slots);
    for (u32 i = 0; i < tl->depths; i++) FlashSlot_Draw(&slots[i], p, flash);
}
}  // namespace

void Flash_Draw(Flash *flash) {
    Gfx_AddDefaultEnv();
    FlashTl *root = Port_Ptr<FlashTl>(flash->root);
    if (!root || (flash->flags & kFlashHidden)) return;
    // A null parent marks the outermost level: its shapes take the flash offset directly and its
    // clips have nothing to compose with.
    DrawSlots(root, nullptr, flash);
}

void FlashTl_Draw(FlashTl *tl, const FlashProp *prop) { DrawSlots(tl, prop, Port_Ptr<Flash>(tl->owner)); }

// Draws a slot's shape, then its clip on top. For a clip it composes the properties, runs the
// callbacks around the nested slots, and undoes the menu settings in reverse order before leaving.
void FlashSlot_Draw(FlashSlot *slot, const FlashProp *parent, Flash *flash) {
    if (slot->shape) FlashShape_Draw(Port_Ptr<FlashShape>(slot->shape), parent, flash);
    if (!slot->clip) return;
    FlashClip *clip = Port_Ptr<FlashClip>(slot->clip);
    if (!(clip->flags & kFlashClipVisible)) return;
    // A refused entry skips the clip. Once it succeeds, each way out must call FlashNest_Leave.
    if (!FlashNest_Enter(&clip->tl)) return;
    // A copy, because composing into the clip itself would pile up the parent's transform with
    // every draw.
    FlashProp p = clip->prop;
    if (parent) Compose(&p, parent);
    if (gPortFlashMeasure) {
        DrawSlots(&clip->tl, &p, flash);
        FlashNest_Leave(&clip->tl);
        return;
    }
    if (clip->preDraw) reinterpret_cast<FlashDrawFn>(static_cast<uintptr_t>(clip->preDraw))(clip->preArg);
    int x = (p.mtx.m[2] + f32::fromInt(flash->ofs[0])).toInt();
    int part = Port_MenuClipPart(clip->name, x, parent == nullptr);
    int saved = Port_MenuClipMoving(clip->name, x, parent == nullptr) ? Port_MenuFree(1) : -1;
    f32 s = Port_MenuLabelScale(clip->name);
    // Scales the matrix but not the position, then shifts y by -2. A factor of 1 skips the block,
    // so other clips lose the shift as well.
    if (s != kOne) {
        p.mtx.m[0] = s * p.mtx.m[0];
        p.mtx.m[1] = s * p.mtx.m[1];
        p.mtx.m[3] = s * p.mtx.m[3];
        p.mtx.m[4] = s * p.mtx.m[4];
        p.mtx.m[5] = p.mtx.m[5] + kLabelLift;
    }
    // Here -2 means that the part depends on the clip's drawn width, so the slots are walked
    // twice: once to measure and once to draw. If nothing visible was measured, the part stays -1
    // and none is selected.
    if (part == -2) {
        gPortFlashBox[0] = kBoxMin;
        gPortFlashBox[1] = kBoxMax;
        part = -1;
        if (!(clip->flags & kFlashClipNoSlots) && clip->tl.depths) {
            // Measuring passes never nest, because a clip reached while this is set returns above
            // before getting here; clearing it to 0 afterwards is therefore enough.
            gPortFlashMeasure = 1;
            DrawSlots(&clip->tl, &p, flash);
            gPortFlashMeasure = 0;
            if (!(gPortFlashBox[0] > gPortFlashBox[1]))
                part = Port_MenuClipPlace(gPortFlashBox[0].toInt(), gPortFlashBox[1].toInt());
        }
    }
    // Nested clips may select parts of their own, so the previous part is kept and put back after
    // the callbacks.
    int previous = part >= 0 ? Port_MenuPart(part) : -1;
    if (!(clip->flags & kFlashClipNoSlots)) DrawSlots(&clip->tl, &p, flash);
    // Runs even when the clip's slots are suppressed, and gets the composed properties so that it
    // can draw in the clip's place.
    if (clip->drawOver) reinterpret_cast<FlashOverFn>(static_cast<uintptr_t>(clip->drawOver))(clip->overArg, &p);
    if (clip->postDraw) reinterpret_cast<FlashDrawFn>(static_cast<uintptr_t>(clip->postDraw))(clip->postArg);
    if (part >= 0) Port_MenuPart(previous);
    if (saved >= 0) Port_MenuFree(saved);
    FlashNest_Leave(&clip->tl);
}

void FlashShape_Draw(FlashShape *shape, const FlashProp *parent, Flash *flash) {
    const u8 *data = Port_Ptr<u8>(flash->data);
    // Game code may set a shape id of its own; only the file's shapes are drawn.
    if (shape->id >= Flash_GetRecordCount(data, 4)) return;
    // Skips the 8-byte record header. The body is a 16-bit quad count and then 24 bytes per quad,
    // so quad 2 starts at body + 50.
    const u8 *body = Flash_GetRecord(data, 4, shape->id) + 8;
    u32 quads = U16(body);
    for (u32 i = 0; i < quads; i++) {
        const u8 *r = body + 2 + 24 * i;
        s16 image = static_cast<s16>(U16(r));
        u32 rgba = U32(r + 4);
        s32 x0 = static_cast<s32>(U32(r + 8)), x1 = static_cast<s32>(U32(r + 12));
        s32 y0 = static_cast<s32>(U32(r + 16)), y1 = static_cast<s32>(U32(r + 20));
        FlashQuad q = {};
        // Corners go left to right, then top to bottom, which is the order the triangle strips and
        // AddCorner rely on.
        q.pt[0][0] = f32::fromInt(x0);
        q.pt[0][1] = f32::fromInt(y0);
        q.pt[1][0] = f32::fromInt(x1);
        q.pt[1][1] = f32::fromInt(y0);
        q.pt[2][0] = f32::fromInt(x0);
        q.pt[2][1] = f32::fromInt(y1);
        q.pt[3][0] = f32::fromInt(x1);
        q.pt[3][1] = f32::fromInt(y1);
        // Red is in the top byte: 0x11223344 gives red 0x11 and alpha 0x44.
        q.rgba[0] = static_cast<s32>(rgba >> 24);
        q.rgba[1] = static_cast<s32>(rgba >> 16 & 0xFF);
        q.rgba[2] = static_cast<s32>(rgba >> 8 & 0xFF);
        q.rgba[3] = static_cast<s32>(rgba & 0xFF);
        GAddr texture = 0;
        // A negative image number means a flat quad; otherwise the image's size becomes the
        // default texture rectangle.
        if (image >= 0) {
            const u8 *img = Flash_GetRecord(data, 3, image) + 8;
            q.uv.u1 = U16(img);
            q.uv.v1 = U16(img + 2);
            texture = flash->tex ? Port_Ptr<GAddr>(flash->tex)[image] : 0;
            // Skipped, because FlashDraw_Quad takes a texture of 0 as a flat quad and would paint
            // a solid block.
            if (!texture) continue;
        }
        FlashDraw_TransformQuad(&q, &shape->mtx, &shape->cx, parent, flash->ofs);
        FlashDraw_Quad(texture, &q);
    }
}

// Applies the shape's own matrix and colour first, then the clip's composed ones with its
// overrides. The flash offset is added once: in the first stage when there is no clip, otherwise
// in the second unless the clip opts out.
void FlashDraw_TransformQuad(FlashQuad *q, const FlashMtx *s, const FlashCxform *cx, const FlashProp *p,
                             const s32 *ofs) {
    f32 ox = f32::fromInt(ofs[0]), oy = f32::fromInt(ofs[1]);
    for (int i = 0; i < 3; i++) {
        f32 x = q->pt[i][0], y = q->pt[i][1];
        f32 nx = s->m[2] + ((x * s->m[0]) + (y * s->m[3]));
        f32 ny = s->m[5] + ((x * s->m[1]) + (y * s->m[4]));
        if (!p) {
            nx = nx + ox;
            ny = ny + oy;
        }
        q->pt[i][0] = nx;
        q->pt[i][1] = ny;
    }
    AddCorner(q);
    ColourStep(q, cx);
    if (!p) return;
    f32 sx = p->mtx.m[0], sy = p->mtx.m[4];
    // The override multiplies the two diagonal terms alone, so the clip's position and the cross
    // terms keep their size.
    if (p->flags & kFlashPropScale) {
        sx = sx * p->scaleX;
        sy = sy * p->scaleY;
    }
    for (int i = 0; i < 3; i++) {
        f32 x = q->pt[i][0], y = q->pt[i][1];
        f32 nx = p->mtx.m[2] + ((sx * x) + (y * p->mtx.m[3]));
        f32 ny = p->mtx.m[5] + ((sy * y) + (x * p->mtx.m[1]));
        if (p->flags & kFlashPropOffset) {
            nx = nx + p->x;
            ny = ny + p->y;
        }
        if (!(p->flags & kFlashPropNoOfs)) {
            nx = nx + ox;
            ny = ny + oy;
        }
        q->pt[i][0] = nx;
        q->pt[i][1] = ny;
    }
    AddCorner(q);
    ColourStep(q, &p->cx);
    if (p->flags & kFlashPropColor)
        for (int i = 0; i < 3; i++) q->rgba[i] = Clamp((p->color * f32::fromInt(q->rgba[i])).toInt(), 0, 255);
    if (p->flags & kFlashPropAlpha) q->rgba[3] = Clamp((p->alpha * f32::fromInt(q->rgba[3])).toInt(), 0, 255);
    // Must come before the texture override: it copies the whole rectangle and resets the entry to
    // 0, and the next step may then choose another entry.
    if (p->flags & kFlashPropUv) {
        q->uv = p->uv;
        q->uv.tex = 0;
    }
    if (p->flags & kFlashPropTex) q->uv.tex = p->uv.tex;
    // From here on the quad carries its own flag bits, and the drawing functions test these
    // instead of the clip's.
    constexpr u32 kMap[][2] = {{kFlashPropMirrorU, 0x01}, {kFlashPropMirrorV, 0x02}, {kFlashPropRepeat, 0x04},
                               {kFlashPropAdd, 0x08},     {kFlashPropSub, 0x10},     {kFlashPropMasked, 0x20},
                               {kFlashPropMask, 0x40}};
    for (const auto &m : kMap)
        if (p->flags & m[0]) q->flags |= m[1];
}

// Writes one tag and twelve 64-bit register values, which fill six quadwords, hence the return of
// p + 7. The caller must have set blend, test and clamp state before it.
GsQword *FlashDraw_PutSprite(GsQword *p, const FlashQuad *q, u64 tex0) {
    p[0].d[0] = Gif_Tag(1, 1, 1, 12);
    p[0].d[1] = 0x5353535306E1ull;
    u64 *v = &p[1].d[0];
    v[0] = Rgbaq(q);
    v[1] = 0;
    v[2] = tex0;
    // A textured, blended triangle strip using texel coordinates. The portrait bits lie above the
    // GS PRIM field.
    v[3] = 0x154 | sPortraitPrim;
    bool mu = q->flags & 0x01, mv = q->flags & 0x02;
    for (int i = 0; i < 4; i++) {
        // Bit 0 of i picks the right side and bit 1 the bottom. Unmirrored edges are drawn in by
        // one texel: 0..64 becomes 1..63, or 16 and 1008 in sixteenths. Mirrored edges swap
        // without that inset.
        u32 u = (i & 1) ? (mu ? q->uv.u0 : q->uv.u1 - 1u) : (mu ? q->uv.u1 : q->uv.u0 + 1u);
        u32 w = (i & 2) ? (mv ? q->uv.v0 : q->uv.v1 - 1u) : (mv ? q->uv.v1 : q->uv.v0 + 1u);
        v[4 + 2 * i] = (static_cast<u32>(u) * 16 & 0x3FFF) | static_cast<u64>(static_cast<u32>(w) * 16 & 0x3FFF) << 16;
        v[5 + 2 * i] = Xyz(q, i);
    }
    return p + 7;
}

void FlashDraw_FlatQuad(const FlashQuad *q) {
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(4, 1, 0, 1);
    p[0].d[1] = kGifAd;
    Ad(&p[1], Gfx_DrawFrameReg(), kGsFrame_1);
    Ad(&p[2], 1, kGsColclamp);
    Ad(&p[3], BlendValue(q->flags), kGsAlpha_1);
    Ad(&p[4], 0x30000, kGsTest_1);
    p[5].d[0] = Gif_Tag(1, 1, 1, 6);
    p[5].d[1] = 0x555510;
    p[6].d[0] = 0x44;
    p[6].d[1] = Rgbaq(q);
    p[7].d[0] = Xyz(q, 0);
    p[7].d[1] = Xyz(q, 1);
    p[8].d[0] = Xyz(q, 2);
    p[8].d[1] = Xyz(q, 3);
    Dma_EndDirect(p + 9);
}

// Two passes share this packet. With set, the frame mask lets only alpha be written. Without it,
// only colour is written, just where the source alpha exceeds 60, and the added 0x10 blends by the
// alpha already in the frame.
void FlashDraw_MaskQuad(const FlashQuad *q, u64 tex0, int set) {
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(7, 1, 0, 1);
    p[0].d[1] = kGifAd;
    Ad(&p[1], Gfx_DrawFrameReg() | static_cast<u64>(set ? 0x00FFFFFFu : 0xFF000000u) << 32, kGsFrame_1);
    Ad(&p[2], 1, kGsColclamp);
    Ad(&p[3], set ? 0x50000 : 0x503CD, kGsTest_1);
    Ad(&p[4], BlendValue(q->flags) + (set ? 0 : 0x10), kGsAlpha_1);
    Ad(&p[5], 0, kGsTexflush);
    Ad(&p[6], 0x60, kGsTex1_1);
    Ad(&p[7], (q->flags & 0x04) ? 0 : 5, kGsClamp_1);
    Dma_EndDirect(FlashDraw_PutSprite(p + 8, q, tex0));
}

void FlashDraw_Quad(GAddr texture, FlashQuad *q) {
    // Comes before measuring, so invisible quads do not widen the box.
    if (q->rgba[3] == 0) return;
    if (gPortFlashMeasure) {
        for (int i = 0; i < 4; i++) {
            if (q->pt[i][0] < gPortFlashBox[0]) gPortFlashBox[0] = q->pt[i][0];
            if (q->pt[i][0] > gPortFlashBox[1]) gPortFlashBox[1] = q->pt[i][0];
        }
        return;
    }
    if (!texture) {
        FlashDraw_FlatQuad(q);
        return;
    }
    const TexEntry *e = Port_Ptr<TexEntry>(texture) + q->uv.tex;
    // An entry without pixels takes those of the first entry but keeps its own palette, which
    // allows recoloured versions of one image.
    const TexEntry *t = e->pixSize ? e : Port_Ptr<TexEntry>(texture);
    u32 palOfs = t->tbpStep;  // the entry's fifth word
    Upload(kTexPage, t->pixBlt, t->pix, t->pixSize);
    Upload(kClutPage + palOfs, e->clutBlt, e->clut, e->clutSize);
    Dma_AddTexFlush();
    // Adds the upload addresses to the stored register value and sets bit 34, so the texture's own
    // alpha is used.
    u64 tex0 = t->tex0 | kTexPage | 1ull << 34 | static_cast<u64>(kClutPage + palOfs) << 37;
    if (texture == sPortraitFade[0]) sPortraitPrim = 1ull << 33;
    else if (texture == sPortraitFade[1]) sPortraitPrim = 1ull << 34;
    // Tested first, so a quad with both mask flags writes the mask rather than being drawn through
    // it.
    if (q->flags & 0x40) {
        Gfx_ClearScreen(0xFFFFFF, 0);
        FlashDraw_MaskQuad(q, tex0, 1);
    } else if (q->flags & 0x20) {
        FlashDraw_MaskQuad(q, tex0, 0);
    } else {
        GsQword *p = Dma_BeginDirect();
        p[0].d[0] = Gif_Tag(6, 1, 0, 1);
        p[0].d[1] = kGifAd;
        Ad(&p[1], Gfx_DrawFrameReg(), kGsFrame_1);
        Ad(&p[2], 1, kGsColclamp);
        Ad(&p[3], BlendValue(q->flags), kGsAlpha_1);
        Ad(&p[4], 0x60, kGsTex1_1);
        Ad(&p[5], 0x30000, kGsTest_1);
        Ad(&p[6], (q->flags & 0x04) ? 0 : 5, kGsClamp_1);
        Dma_EndDirect(FlashDraw_PutSprite(p + 7, q, tex0));
    }
    sPortraitPrim = 0;
}

// Passing 0 switches a slot off, since quads with texture 0 are drawn flat before the comparison.
void Flash_PortPortraits(GAddr a, GAddr b) {
    sPortraitFade[0] = a;
    sPortraitFade[1] = b;
}

void FlashDraw_ResetForTest() {
    gPortFlashMeasure = 0;
    sPortraitFade[0] = sPortraitFade[1] = 0;
    sPortraitPrim = 0;
}
