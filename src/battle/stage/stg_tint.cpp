// The radial blur (a zoom blur toward a point, drawn in the post pass) and the screen tint (four
// colour layers that fade in and out, drawn in the pre and overlay passes).
#include <cstring>

#include "battle/flow/battle.h"
#include "maths/levels.h"
#include "port/core/memory.h"
#include "stg_fx_private.h"
#include "sys/heap.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

using namespace stgfx;

namespace {
constexpr f32 kTintDarkAlpha = F32(0x42C80000);
constexpr f32 kTwo = F32(0x40000000);
constexpr f32 kVisible = F32(0x3A83126E);  // 0.001

// Process state: the tint work lives in game memory for the scene that reads it; its slots are
// cleared by StgTint_Init. The blur records: from StgBlur_Init to StgBlur_Term.
StgTintWork *sTint;
// Whole-number copy of slot 0's colour as last drawn: StgTint_DrawBack refreshes it, and zeroes it
// while slot 0 is inactive.
s32 sTintColor0[4];  // gStgTintColor0
// One heap block with two StgBlur records back to back; while it is 0, StgBlur_Get answers null.
GAddr sBlur;         // gStgBlur, both views

// Allocates and zeroes the work on first use, so callers need no earlier StgTint_Init. The low
// allocation lets StgTint_GetWork hand the block out as a GAddr.
StgTintWork *Tint() {
    if (!sTint) {
        sTint = static_cast<StgTintWork *>(Port_LowAlloc(sizeof(StgTintWork)));
        memset(sTint, 0, sizeof *sTint);
    }
    return sTint;
}

// Per slot: the off colour, then the on colour (R, G, B, A).
void BuiltInColours(Vec4 out[4][2]) {
    const f32 dark = kZero, bright = kColourByteMax;
    out[0][0] = Vec4{dark, dark, dark, dark}, out[0][1] = Vec4{dark, dark, dark, kTintDarkAlpha};
    out[1][0] = Vec4{bright, bright, bright, dark}, out[1][1] = Vec4{bright, bright, bright, kColourFull};
    out[2][0] = out[1][0], out[2][1] = out[1][1];
    // Slot 3 runs the other way: off is black at kColourFull alpha and on is clear, so starting it
    // uncovers the picture.
    out[3][0] = Vec4{dark, dark, dark, kColourFull}, out[3][1] = Vec4{dark, dark, dark, dark};
    // A stage's own list replaces the pair of slot 0 alone.
    if (GAddr list = BtlStage_GetList80()) {
        const StgTintParam *p = Port_Ptr<StgTintParam>(list);
        out[0][0] = Vec4{f32::fromInt(p->off[0]), f32::fromInt(p->off[1]), f32::fromInt(p->off[2]),
                         f32::fromInt(p->off[3])};
        out[0][1] = Vec4{f32::fromInt(p->on[0]), f32::fromInt(p->on[1]), f32::fromInt(p->on[2]),
                         f32::fromInt(p->on[3])};
    }
}

void StepColour(StgTint *t) { StgTint_CalcColor(t); }
}  // namespace

// ---- screen tint ----

StgTintWork *StgTint_Work() { return Tint(); }
GAddr StgTint_GetWork() { return Port_Addr(Tint()); }

void StgTint_Init() {
    memset(Tint(), 0, sizeof(StgTintWork));
    for (StgTint &t : Tint()->slot) Ramp_Stop(&t.ramp);
}

// Stops every slot but leaves its colours in place, unlike StgTint_Init, which wipes the whole
// work.
void StgTint_Reset() {
    StgTintWork *w = Tint();
    w->unk180 = 0;
    for (StgTint &t : w->slot) {
        t.flags = 0;
        Ramp_Stop(&t.ramp);
    }
}

// Flag 1 marks an active slot, 2 a fade-in, 4 a fade-out and 8 a finished fade-out, so a start
// stores 3 or 5. A request for the direction the slot already has is dropped, as is a fade-out of
// an inactive slot. A slot out of range falls back to 0.
void StgTint_Start(int slot, int dir, int arg) {
    if (slot < 0 || slot > 3) slot = 0;
    // The colour pair has two entries: any other direction counts as a fade-out.
    dir = dir != 0 ? 1 : 0;
    // arg carries the bits of a float, not a whole number: 0x3F000000 means 0.5.
    const f32 seconds = F32(static_cast<u32>(arg));
    Vec4 colours[4][2];
    BuiltInColours(colours);
    StgTint &t = Tint()->slot[slot];
    if (t.flags & 1) {
        if (dir ? (t.flags & 4) != 0 : (t.flags & 2) != 0) return;
        t.flags = dir ? 5 : 3;
        // Turning round midway starts from the colour last computed, so the tint doesn't jump to
        // an end colour first.
        t.from = t.color;
        t.to = colours[slot][dir ? 0 : 1];
    } else {
        if (dir == 1) return;
        t.flags = 3;
        t.from = colours[slot][0];
        t.to = colours[slot][1];
    }
    t.delta = Vec4{t.to.x - t.from.x, t.to.y - t.from.y, t.to.z - t.from.z, t.to.w - t.from.w};
    Ramp_Start(&t.ramp, seconds, kZero, kOne);
}

// Stays 1 once a fade-in is complete, and after a fade-out too until the flags are cleared, as
// StgTint_Release does.
int StgTint_IsOn(int slot) {
    if (slot < 0 || slot > 3) slot = 0;
    return Tint()->slot[slot].flags & 1;
}

void StgTint_GetColor0(s32 out[4]) { memcpy(out, sTintColor0, sizeof sTintColor0); }

// Linear from the start colour as the ramp goes from 0 to 1. With slot 0's built-in pair alpha
// runs from 0 to 100, so a ramp value of 0.25 gives 25.
void StgTint_CalcColor(StgTint *t) {
    const f32 v = t->ramp.value;
    t->color = Vec4{t->from.x + v * t->delta.x, t->from.y + v * t->delta.y, t->from.z + v * t->delta.z,
                    t->from.w + v * t->delta.w};
}

void StgTint_Update() {
    const bool frozen = Frozen();
    for (int s = 0; s < 4; s++) {
        StgTint &t = Tint()->slot[s];
        // A frozen battle holds the ramps of slots 0 to 2; slot 3 keeps moving.
        if ((s < 3 && frozen) || !(t.flags & 1)) continue;
        if (Ramp_Step(&t.ramp) && (t.flags & 4)) {
            // The slot stays active at its end colour, so it can still be drawn until
            // StgTint_Release clears it. A finished fade-in gets no such mark and remains on.
            t.flags |= 8;
            Ramp_Stop(&t.ramp);
        }
    }
}

void StgTint_DrawBack() {
    StgTintWork *w = Tint();
    StgTint &t0 = w->slot[0];
    if (t0.flags & 1) {
        StepColour(&t0);
        GfxPost_DrawTintRect(kAlphaBlend, &t0.color);
        sTintColor0[0] = t0.color.x.toInt(), sTintColor0[1] = t0.color.y.toInt();
        sTintColor0[2] = t0.color.z.toInt(), sTintColor0[3] = t0.color.w.toInt();
    } else {
        memset(sTintColor0, 0, sizeof sTintColor0);
    }
    StgTint &t1 = w->slot[1];
    if (t1.flags & 1) {
        StepColour(&t1);
        GfxPost_DrawTintRect(kAlphaBlend, &t1.color);
    }
}

void StgTint_DrawFront() {
    // Slot 3 goes first, so slot 2 blends over it. Alpha decides here, not the active flag: after
    // StgTint_Init from and delta are zero, which gives alpha 0 and no rectangle.
    for (int s = 3; s >= 2; s--) {
        StgTint &t = Tint()->slot[s];
        StepColour(&t);
        if (t.color.w > kVisible) GfxPost_DrawTintRect(kAlphaBlend, &t.color);
    }
}

void StgTint_Release() {
    for (StgTint &t : Tint()->slot)
        if ((t.flags & 9) == 9) {
            t.flags = 0;
            Ramp_Stop(&t.ramp);
        }
}

void StgTint_Nop() {}

// ---- radial blur ----

StgBlur *StgBlur_Get(int view) {
    // Null before Init, after Term or for a view other than 0 and 1; the setters and StgBlur_Draw
    // then do nothing.
    return sBlur && (view == 0 || view == 1) ? Port_Ptr<StgBlur>(sBlur) + view : nullptr;
}

void StgBlur_Init() {
    sBlur = Heap_Alloc(2 * sizeof(StgBlur), 16, 0, 0);
    StgBlur_Reset();
}

void StgBlur_Reset() {
    for (int v = 0; v < 2; v++) {
        StgBlur *b = StgBlur_Get(v);
        if (!b) return;
        memset(b, 0, sizeof *b);
        b->center = Vec4{kZero, kZero, kOne, kZero};
        b->scale = kTwo;
        b->passes = 3;
        b->shiftX = b->shiftY = kTwo;
        // Alpha 0 everywhere keeps the blur off: StgBlur_Draw returns until one of the first three
        // colours gets some alpha.
        for (u32 &c : b->color) c = 0x00808080u;
        b->screenSpace = 1;
    }
}

void StgBlur_Term() {
    Heap_Free(sBlur);
    sBlur = 0;
}

namespace {
// Red lands in the lowest byte and alpha in the highest: (1, 2, 3, 128) gives 0x80030201. Values
// wrap to a byte, so 256 becomes 0.
u32 Rgba(int r, int g, int b, int a) {
    return static_cast<u32>(r & 0xFF) | static_cast<u32>(g & 0xFF) << 8 | static_cast<u32>(b & 0xFF) << 16 |
           static_cast<u32>(a & 0xFF) << 24;
}
void SetColour(int view, int i, u32 rgba) {
    if (StgBlur *b = StgBlur_Get(view)) b->color[i] = rgba;
}
}  // namespace

void StgBlur_SetColor0(int view, u32 rgba) { SetColour(view, 0, rgba); }
void StgBlur_SetColor1(int view, u32 rgba) { SetColour(view, 1, rgba); }
void StgBlur_SetColor2(int view, u32 rgba) { SetColour(view, 2, rgba); }
void StgBlur_SetColor3(int view, u32 rgba) { SetColour(view, 3, rgba); }
void StgBlur_SetColor0Rgba(int view, int r, int g, int b, int a) { SetColour(view, 0, Rgba(r, g, b, a)); }
void StgBlur_SetColor1Rgba(int view, int r, int g, int b, int a) { SetColour(view, 1, Rgba(r, g, b, a)); }
void StgBlur_SetColor2Rgba(int view, int r, int g, int b, int a) { SetColour(view, 2, Rgba(r, g, b, a)); }
void StgBlur_SetColor3Rgba(int view, int r, int g, int b, int a) { SetColour(view, 3, Rgba(r, g, b, a)); }
void StgBlur_SetPasses(int view, int n) {
    if (StgBlur *b = StgBlur_Get(view)) b->passes = n;
}
void StgBlur_SetScale(int view, f32 scale, f32 shiftX, f32 shiftY) {
    if (StgBlur *b = StgBlur_Get(view)) b->scale = scale, b->shiftX = shiftX, b->shiftY = shiftY;
}
// Only the direction of dir counts, not its length. With screenSpace 0 StgBlur_Draw turns it by
// the view matrix; otherwise x and y place the point directly.
void StgBlur_SetCenter(int view, const Vec4 *dir, int screenSpace) {
    StgBlur *b = StgBlur_Get(view);
    if (!b) return;
    Vec4 d{dir->x, dir->y, dir->z, kZero};
    Vec3_Normalize(&b->center, &d);
    b->center.w = kZero;
    b->screenSpace = screenSpace;
}

namespace {
// One sprite as two UV and position pairs. UV has four fraction bits, so coordinates are
// multiplied by 16 and a half of 8 shifts the sample by half a texel.
void UvSprite(Put &o, int u0, int v0, int u1, int v1, int x0, int y0, int x1, int y1, int half) {
    o.Tag(1, 1, 1, 4, 0x5353);
    o.Q(Uv(static_cast<u32>(u0 * 16 + half), static_cast<u32>(v0 * 16 + half)), Xyz(ScrX(x0), ScrY(y0)));
    o.Q(Uv(static_cast<u32>(u1 * 16 + half), static_cast<u32>(v1 * 16 + half)), Xyz(ScrX(x1), ScrY(y1)));
}
// The leading 0 fills the unused register slot of the 0x531F list, keeping each vertex at two
// whole quadwords.
void BlurVertex(Put &o, u32 rgba, int u, int v, int x, int y) {
    o.Q(0, Rgbaq(rgba));
    o.Q(Uv(static_cast<u32>(u * 16), static_cast<u32>(v * 16)), Xyz(ScrX(x), ScrY(y)));
}
}  // namespace

// Shrinks the view's picture to half size in a work buffer, zooms it repeatedly between two
// buffers, then draws the result back around the blur point as two rings of triangles. The fourth
// colour tints the zoom passes and can't switch the effect on by itself.
void StgBlur_Draw(int split, int view, const Mtx44 *m) {
    const StgBlur *b = StgBlur_Get(view);
    if (!b || !((b->color[0] | b->color[1] | b->color[2]) >> 24)) return;
    Vec4 d = b->center;
    if (!b->screenSpace) {
        const Vec4 c{b->center.x, b->center.y, b->center.z, kZero};  // w 0: no translation
        Mtx_MulVec4(&d, m, &c);
    }
    // c is the width of the half-size copy and x0 to x1 the view's columns on screen. Split view 1
    // reads columns 256 to 511 into a copy 128 wide.
    const int c = split ? 128 : 256, x0 = split && view == 1 ? 256 : 0, x1 = split && view == 0 ? 256 : 512;
    const int W = split ? 256 : 512;
    Put o = Begin();
    o.Ad();
    o.W(kGsTest_1, kTestAlways);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(DrawBlock(), 8, 9, 9, 1, 1));
    o.W(kGsFrame_1, Frame(kWorkPage, 4));
    o.W(kGsScissor_1, Scissor(0, static_cast<u32>(c - 1), 0, 223));
    // Keeps texture reads inside this view, so the other half of a split screen doesn't bleed in.
    o.W(kGsClamp_1, Clamp(static_cast<u32>(x0), static_cast<u32>(x1 - 1), 0, 447));
    o.W(kGsPrim, kPrimSprite);
    o.W(kGsRgbaq, Rgbaq(0x80808080u));
    o.End();
    UvSprite(o, x0, 0, x1, 448, 0, 0, c, 224, 0);
    f32 g = kOne;
    const u32 blocks[2] = {kWorkBlock, kWorkBBlock}, pages[2] = {kWorkPage, kWorkBPage};
    // With no passes this stays 0, and the plain half-size copy is what gets drawn.
    int last = 0;
    // The zoom doubles each pass. With scale and shiftX at 2 and d.x at 0.5, off is 2, 4, 8 and t
    // is 1, 2, 4.
    for (int k = 0; k < b->passes; k++, g = g * kTwo) {
        const int off = (g * b->scale).toInt();
        const int t = (b->shiftX * f32::fromInt(g.toInt()) * d.x).toInt();
        const int bo = (g * b->shiftY * d.y).toInt();
        const int src = k & 1, dst = src ^ 1;
        o.Ad();
        // The source was just rendered to, so the texture cache has to be dropped before it is
        // read.
        o.W(kGsTexflush, 0);
        o.W(kGsTex0_1, Tex32(blocks[src], 4, 8, 8, 1, 1));
        o.W(kGsFrame_1, Frame(pages[dst], 4));
        o.W(kGsPrim, kPrimSprite);
        o.W(kGsRgbaq, Rgbaq(0x80808080u));
        o.End();
        // An opaque copy fills the target first; the zoomed one then blends over it.
        UvSprite(o, 0, 0, c, 224, 0, 0, c, 224, 8);
        o.Ad();
        o.W(kGsPrim, kPrimSpriteBlend);
        o.W(kGsRgbaq, Rgbaq(b->color[3]));
        o.End();
        // A smaller source stretched over the full target zooms in, and trimming one side more
        // moves the zoom's centre toward the point. The first pass of the example above reads
        // columns 3 to 254 of 256.
        UvSprite(o, off + (t > 0 ? t : 0), off + (bo > 0 ? bo : 0), c + (t < 0 ? t : 0) - off,
                 224 + (bo < 0 ? bo : 0) - off, 0, 0, c, 224, 8);
        last = dst;
    }
    // Maps -1..1 to the view's pixels: in a full view d.x 0 gives 256 and 0.5 gives 384.
    const int px = ((d.x * kHalf + kHalf) * f32::fromInt(W)).toInt();
    const int py = ((d.y * kHalf + kHalf) * F32(0x43E00000)).toInt();
    const int tx = px / 2, ty = py / 2;
    const int cornerX[4] = {0, W, W, 0}, cornerY[4] = {0, 0, 448, 448};
    const int texX[4] = {0, c, c, 0}, texY[4] = {0, 0, 224, 224};
    int ix[4], iy[4], iu[4], iv[4];
    for (int i = 0; i < 4; i++) {
        // The inner ring's corners lie halfway between the blur point and the view's corners.
        ix[i] = (px + cornerX[i]) / 2, iy[i] = (py + cornerY[i]) / 2;
        iu[i] = (tx + texX[i]) / 2, iv[i] = (ty + texY[i]) / 2;
    }
    o.Ad();
    o.W(kGsFrame_1, DrawFrame());
    o.W(kGsScissor_1, Scissor(static_cast<u32>(x0), static_cast<u32>(x1 - 1), 0, 447));
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(blocks[last], 4, 8, 8, 1, 1));
    o.W(kGsClamp_1, Clamp(0, static_cast<u32>(c - 1), 0, 223));
    o.W(kGsPrim, kPrimStripGouraud);
    o.End();
    o.Tag(10, 1, 1, 4, 0x531F);
    // The fifth step repeats corner 0 to close the ring, making the ten vertices the tag
    // announces.
    for (int k = 0; k < 5; k++) {
        const int i = k & 3;
        BlurVertex(o, b->color[0], tx, ty, x0 + px, py);
        BlurVertex(o, b->color[1], iu[i], iv[i], x0 + ix[i], iy[i]);
    }
    o.Ad();
    // Writing PRIM again restarts the strip, so no triangle joins the inner ring to the outer one.
    o.W(kGsPrim, kPrimStripGouraud);
    o.End();
    o.Tag(10, 1, 1, 4, 0x531F);
    for (int k = 0; k < 5; k++) {
        const int i = k & 3;
        BlurVertex(o, b->color[1], iu[i], iv[i], x0 + ix[i], iy[i]);
        BlurVertex(o, b->color[2], texX[i], texY[i], x0 + cornerX[i], cornerY[i]);
    }
    Finish(o);
}

// Only a split screen draws both views, each with its own matrix; the other cases draw view 0
// across the whole screen.
void StgBlur_DrawAll() {
    const GfxPostNeighbours &n = GfxPost_Neighbours();
    Mtx44 m0, m1;
    Mtx_StoreIdentity(&m0);
    m1 = m0;
    if (!n.camExists()) {
        n.world2view2(-1, &m0);
        StgBlur_Draw(0, 0, &m0);
        return;
    }
    n.world2view2(0, &m0);
    if (n.demoCam()) {
        StgBlur_Draw(0, 0, &m0);
        return;
    }
    if (n.splitScreen() && n.curSplit()) {
        n.world2view2(1, &m1);
        StgBlur_Draw(1, 0, &m0);
        StgBlur_Draw(1, 1, &m1);
        return;
    }
    // Replaces the matrix fetched for view 0 above, which only the demo camera and split cases
    // use.
    n.world2view2(-1, &m0);
    StgBlur_Draw(0, 0, &m0);
}
