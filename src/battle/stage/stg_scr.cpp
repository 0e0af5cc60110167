// The screen crossfade (a copy of the picture laid over the following frames with falling
// opacity, so that a cut dissolves) and the screen warp (expanding rings that refract the picture
// around a point in the world).
#include <cstring>

#include "battle/flow/battle.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "port/console/sce_gs.h"
#include "stg_fx_private.h"
#include "sys/dbg.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

using namespace stgfx;

namespace {
// Converts a warp's duration from seconds to steps: 2 seconds gives a life of 60.
constexpr f32 kStepsPerSec = F32(0x41F00000);
constexpr f32 kTwoPi = F32(0x40C90FDB);
// One twentieth of a turn, so twenty spokes close the ring. It must change together with
// kScrWarpSpokes and the vertex count of 42 in Draw.
constexpr f32 kSpokeStep = F32(0x3EA0D97B);  // 0.31415924
constexpr f32 kWarpMaxRadius = F32(0x44160000);
constexpr f32 kWarpFadeLife = F32(0x40C00000);
constexpr f32 kWarpMinU = F32(0x40000000);
constexpr u32 kPicQwc = 21504;  // 512 x 224 pixels of 3 bytes

// Battle state: from ScrXfade_Init / ScrWarp_Init to their terms.
GAddr sXfade;  // gScrXfade
ScrWarp sWarp;
// The heap address behind sWarp.objs, kept because ScrWarp_Term frees by address, not by pointer.
GAddr sWarpObjs;

// The upload packet of a stored w x h picture half in buffer `index` (destination filled at draw).
void BuildPacket(ScrXfade *x, int index, u32 imageQwc, int w, int h) {
    // Buffer layout in quadwords: 0 is the VIF code, 1 to 5 the transfer registers, 6 the image
    // tag, then the pixels from byte 112, then two that flush the texture cache. Only the
    // quadwords around the pixels are written, so a stored picture survives.
    GsQword *q = Port_Ptr<GsQword>(x->buf[index]);
    // Counts what follows the VIF code: five for the register block, one image tag and two at the
    // tail. A full half gives 21504 + 8 = 21512.
    const u32 qwc = imageQwc + 8;
    q[0].w[0] = q[0].w[1] = q[0].w[2] = 0;
    q[0].w[3] = kVifCodeDirect | qwc;
    q[1].d[0] = Gif_Tag(4, 1, 0, 1);
    q[1].d[1] = kGifAd;
    // Destination width 8 (units of 64 pixels) and 24-bit format. The destination address in bits
    // 32 to 45 stays zero until ScrXfade_Draw patches it.
    q[2].d[0] = static_cast<u64>(8) << 48 | static_cast<u64>(1) << 56 | static_cast<u64>(1) << 24;
    q[2].d[1] = kGsBitbltbuf;
    q[3].d[0] = 0, q[3].d[1] = kGsTrxpos;
    q[4].d[0] = static_cast<u32>(w) | static_cast<u64>(static_cast<u32>(h)) << 32, q[4].d[1] = kGsTrxreg;
    q[5].d[0] = 0, q[5].d[1] = kGsTrxdir;
    q[6].d[0] = Gif_Tag(imageQwc, 1, 2, 0);
    q[6].d[1] = 0;
    GsQword *tail = q + 7 + imageQwc;
    tail[0].d[0] = Gif_Tag(1, 1, 0, 1);
    tail[0].d[1] = kGifAd;
    tail[1].d[0] = 0, tail[1].d[1] = kGsTexflush;
    // The tag refers to the buffer instead of copying it, so the buffer must stay allocated and
    // unchanged until the chain has been sent. The extra quadword is the VIF code itself.
    const u64 ref = Dma_Tag(kDmaTagRef, qwc + 1, x->buf[index]);
    memcpy(x->chainRef[index], &ref, 8);
    x->chainRef[index][2] = x->chainRef[index][3] = 0;
    const u64 end = Dma_Tag(kDmaTagEnd, 0, 0);
    memcpy(x->chainEnd[index], &end, 8);
    x->chainEnd[index][2] = x->chainEnd[index][3] = 0;
}

void Capture(ScrXfade *x) {
    // Drawing must have finished before video memory is read back.
    sceGsSyncPath(0, 0);
    // The buffer not drawn this frame holds the last completed picture.
    const short shown = static_cast<short>(DrawBlock() == 0 ? 3584 : 0);
    alignas(16) u8 desc[64];
    for (int i = 0; i < 2; i++) {
        // The picture is read in two halves of 224 lines. A half takes 512 x 224 x 4 / 256 = 1792
        // blocks, as 24-bit pixels still occupy 32 bits in video memory.
        sceGsSetDefStoreImage(desc, static_cast<short>(shown + 1792 * i), 8, 1, 0, 0, 512, 224);
        sceGsExecStoreImage(desc, Port_Ptr<u8>(x->buf[i] + 112));
        sceGsSyncPath(0, 0);
        Dbg_AfterStoreImage();
        BuildPacket(x, i, kPicQwc, 512, 224);
    }
}
}  // namespace

// ---- crossfade ----

ScrXfade *ScrXfade_Get() { return sXfade ? Port_Ptr<ScrXfade>(sXfade) : nullptr; }

void ScrXfade_Init() {
    sXfade = Heap_Alloc(sizeof(ScrXfade), 16, 0, 0);
    if (ScrXfade *x = ScrXfade_Get()) {
        // Zeroed addresses mean "no buffer" and a zero alpha means "no fade", which is what the
        // other functions test for.
        memset(x, 0, sizeof *x);
        Ramp_Stop(&x->ramp);
    }
}

void ScrXfade_Reset() {
    ScrXfade *x = ScrXfade_Get();
    if (!x) return;
    Ramp_Stop(&x->ramp);
    x->alpha = 0;
    x->request = 0;
    ScrXfade_FreeBuffers();
}

void ScrXfade_Term() {
    // The buffers go first, because their addresses are stored in the block freed next.
    ScrXfade_FreeBuffers();
    Heap_Free(sXfade);
    sXfade = 0;
}

// Runs the ramp from 0 to 1, which ScrXfade_Update turns into falling opacity. Only a request of 1
// makes ScrXfade_PostDraw capture; another value replaces a pending capture request. Alpha is
// untouched here, so ScrXfade_IsActive does not change until the next unfrozen update.
void ScrXfade_Start(int request, f32 seconds) {
    ScrXfade *x = ScrXfade_Get();
    if (!x) return;
    Ramp_Start(&x->ramp, seconds, kZero, kOne);
    x->request = request;
}
void ScrXfade_RequestCapture() {
    if (ScrXfade *x = ScrXfade_Get()) x->request = 1;
}
int ScrXfade_IsActive() {
    const ScrXfade *x = ScrXfade_Get();
    return x && x->alpha != 0;
}

int ScrXfade_AllocBuffers() {
    ScrXfade *x = ScrXfade_Get();
    if (!x) return 0;
    // Only empty slots are filled, so repeated calls keep the existing buffers. If one allocation
    // fails, the other buffer stays until ScrXfade_FreeBuffers.
    for (GAddr &b : x->buf)
        if (!b) b = Heap_Alloc(static_cast<int>(kScrXfadeBufBytes), 32, 0, 0);
    return x->buf[0] && x->buf[1];
}

void ScrXfade_FreeBuffers() {
    ScrXfade *x = ScrXfade_Get();
    if (!x) return;
    for (GAddr &b : x->buf) {
        Heap_Free(b);
        // A cleared address makes ScrXfade_Draw and ScrXfade_StoreHalf return early and lets
        // ScrXfade_AllocBuffers fill the slot again.
        b = 0;
    }
}

// Stores a picture half from a block chosen by the caller. It does not allocate: without a buffer
// at `index` it returns without storing.
void ScrXfade_StoreHalf(int block, int w, int h, int index) {
    ScrXfade *x = ScrXfade_Get();
    if (!x || index < 0 || index > 1 || w <= 0 || h <= 0 || !x->buf[index]) return;
    // The 64-bit product keeps large sizes from wrapping past the limit check below.
    const u64 bytes = 3ull * static_cast<u32>(w) * static_cast<u32>(h);
    if (bytes > kScrXfadeBufBytes - 144) return;  // the picture and its packet must fit the buffer
    alignas(16) u8 desc[64];
    sceGsSyncPath(0, 0);
    // The buffer width is in units of 64 pixels, rounded up: 512 gives 8, and 500 also gives 8.
    sceGsSetDefStoreImage(desc, static_cast<short>(block), static_cast<short>((w + 63) / 64), 1, 0, 0,
                          static_cast<short>(w), static_cast<short>(h));
    sceGsExecStoreImage(desc, Port_Ptr<u8>(x->buf[index] + 112));
    sceGsSyncPath(0, 0);
    Dbg_AfterStoreImage();
    BuildPacket(x, index, static_cast<u32>(bytes / 16), w, h);
}

void ScrXfade_PostDraw() {
    ScrXfade *x = ScrXfade_Get();
    if (!x || x->request != 1) return;
    // Without both buffers there is nothing to store into: the fade then draws nothing.
    if (ScrXfade_AllocBuffers()) Capture(x);
    // Cleared even when allocation failed, so a request gets one attempt and is not retried each
    // frame.
    x->request = 0;
}

void ScrXfade_Update() {
    ScrXfade *x = ScrXfade_Get();
    if (!x) return;
    if (!Frozen()) {
        // A finished ramp ends the fade: opacity drops to zero, a pending request is dropped and
        // the buffers are released. While frozen the ramp holds and the last alpha is drawn again.
        if (Ramp_Step(&x->ramp)) {
            x->alpha = 0;
            x->request = 0;
            ScrXfade_FreeBuffers();
        } else {
            // Opacity is the complement of the ramp: at a value of 0.25, three quarters of
            // kColourFull remain.
            x->alpha = (kColourFull - x->ramp.value * kColourFull).toInt();
        }
    }
    if (x->alpha != 0) ScrXfade_Draw(static_cast<int>(kDepthBlock), x->alpha);
}

void ScrXfade_Draw(int block, int alpha) {
    ScrXfade *x = ScrXfade_Get();
    if (!x || !x->buf[0] || !x->buf[1]) return;
    for (int i = 0; i < 2; i++) {
        GsQword *q = Port_Ptr<GsQword>(x->buf[i]);
        // Replaces only the 14-bit destination address in the stored packet, so the same picture
        // can be uploaded to a different block each time. The second half lands 1792 blocks after
        // the first.
        q[2].d[0] = (q[2].d[0] & ~(0x3FFFull << 32)) | static_cast<u64>(static_cast<u32>(block + 1792 * i)) << 32;
        // Both uploads are queued ahead of the strips below, which sample the uploaded picture.
        Dma_AddData(x->chainRef[i], 16);
    }
    Put o = Begin();
    o.Ad();
    o.W(kGsTest_1, kTestAlways);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsTex1_1, 0);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex24(static_cast<u32>(block), 8, 9, 9, 1));
    o.End();
    // 0x80 per colour channel leaves the texture's colours unchanged; the fade's opacity goes in
    // the top byte.
    Dma_PutTexStrips(&o.p, 0, 0, 512, 448, 0, 0, 0, 0, 512, 448, 8, 8, 0x808080u | static_cast<u32>(alpha) << 24,
                     1);
    Finish(o);
}

// ---- warp ----

ScrWarp *ScrWarp_Get() { return sWarp.objs ? &sWarp : nullptr; }

void ScrWarp_Init() {
    sWarpObjs = Heap_Alloc(kScrWarpSlots * sizeof(ScrWarpObj), 16, 0, 0);
    sWarp.objs = sWarpObjs ? Port_Ptr<ScrWarpObj>(sWarpObjs) : nullptr;
    if (sWarp.objs) memset(sWarp.objs, 0, kScrWarpSlots * sizeof(ScrWarpObj));
    sWarp.count[0] = sWarp.count[1] = 0;
    // Unit directions start at -pi and advance by one spoke. Sine serves as x and cosine as y, and
    // Step relies on that order.
    f32 a = -kMathfPi;
    for (int i = 0; i < kScrWarpSpokes; i++) {
        sWarp.dir[i][0] = Mathf_Sin(a);
        sWarp.dir[i][1] = Mathf_Cos(a);
        a += kSpokeStep;
        if (a >= kMathfPi) a -= kTwoPi;
    }
}

void ScrWarp_Reset() {
    if (!sWarp.objs) return;
    for (int i = 0; i < kScrWarpSlots; i++) sWarp.objs[i].flags = 0;
    sWarp.count[0] = sWarp.count[1] = 0;
}

void ScrWarp_Term() {
    Heap_Free(sWarpObjs);
    sWarpObjs = 0;
    sWarp = ScrWarp{};
}

// Takes the first slot with zero flags. Bit 1 marks it in use; bit 2 is added by Place once it has
// a screen position. Other fields keep their old contents, so the caller must fill them.
ScrWarpObj *ScrWarp_Alloc(int view) {
    if (!sWarp.objs) return nullptr;
    for (int i = 0; i < kScrWarpSlots; i++) {
        ScrWarpObj *o = &sWarp.objs[i];
        if (o->flags) continue;
        o->view = view;
        sWarp.count[view == 0 ? 0 : 1]++;
        o->flags = 1;
        return o;
    }
    return nullptr;
}

void ScrWarp_Free(ScrWarpObj *o) {
    o->flags = 0;
    // Uses the stored view to pick the counter, so the view must not change while the slot is in
    // use, and a slot must be freed only once.
    sWarp.count[o->view == 0 ? 0 : 1]--;
}

int ScrWarp_TrySpawn(int view, const Vec4 *pos, f32 seconds, f32 radius, f32 width, f32 speed, f32 jitter) {
    const f32 life = seconds * kStepsPerSec;
    // A warp that lives no frame would divide its growth by its life.
    if (!(life > kZero)) return 0;
    ScrWarpObj *o = ScrWarp_Alloc(view);
    if (!o) return 0;
    o->life = life;
    o->pos = *pos;
    o->radius = radius;
    o->width = width;
    o->speed = speed;
    o->alpha = F32(0x3F008080);     // 128 / 255
    o->alphaVel = F32(0xBDAB5600);  // alpha / 6
    // Over its life a ring loses 30 percent of its speed: speed 10 with life 60 changes by -0.05
    // per step.
    o->speedAcc = speed * F32(0xBE999999) / life;
    // The width gains 3.2 times its starting value over the life, ending near 4.2 times the
    // original.
    o->widthVel = width * F32(0x404CCCCC) / life;
    // Centres the random range on one half: a jitter of 0.4 gives fractions from 0.3 to 0.7, and 0
    // puts the middle ring exactly halfway.
    const f32 c = kHalf - jitter * kHalf;
    for (int i = 0; i < kScrWarpSpokes; i++) o->jitter[i] = c + jitter * Rand_Float01();
    return 1;
}

void ScrWarp_Spawn(int view, const Vec4 *pos, f32 seconds, f32 radius, f32 width, f32 speed, f32 jitter) {
    ScrWarp_TrySpawn(view, pos, seconds, radius, width, speed, jitter);
}

namespace {
bool SplitViews() {
    const GfxPostNeighbours &n = GfxPost_Neighbours();
    return n.splitScreen() && n.curSplit() && !n.demoCam();
}

// Advances one warp by a step and rebuilds its three rings. Expiry is tested before the geometry,
// so the step that brings life to zero frees the slot and leaves nothing to draw.
void Step(ScrWarpObj *o) {
    o->life -= kOne;
    if (o->life <= kZero || o->radius > kWarpMaxRadius) {
        ScrWarp_Free(o);
        return;
    }
    o->radius += o->speed;
    const f32 outer = o->radius + o->width, mid = o->radius + o->width * kHalf;
    for (int i = 0; i < kScrWarpSpokes; i++) {
        const f32 s = sWarp.dir[i][0], c = sWarp.dir[i][1];
        const f32 radii[3] = {o->radius, mid, outer};
        for (int k = 0; k < 3; k++) {
            // Texture coordinates are half the screen ones because Draw samples a copy shrunk to
            // half size. The middle ring samples the true midpoint here but is drawn at the
            // jittered radius below; that mismatch bends the picture.
            f32 u = (o->screen.x + radii[k] * s) * kHalf, v = (o->screen.y + radii[k] * c) * kHalf;
            // The lower limits keep coordinates from going negative, since PutVertex casts them to
            // unsigned. The upper side is held by the clamp register in Draw.
            if (u < kWarpMinU) u = kWarpMinU;
            if (v < kZero) v = kZero;
            o->uv[i][2 * k] = u;
            o->uv[i][2 * k + 1] = v;
        }
        const f32 r1 = o->radius + o->width * o->jitter[i];
        const f32 pr[3] = {o->radius, r1, outer};
        for (int k = 0; k < 3; k++) {
            o->xy[i][2 * k] = o->cx + pr[k] * s;
            o->xy[i][2 * k + 1] = o->cy + pr[k] * c;
        }
    }
    o->speed += o->speedAcc;
    o->width += o->widthVel;
    if (o->life <= kWarpFadeLife) {
        o->alpha += o->alphaVel;
        // Draw masks alpha to a byte, so a negative value would wrap round to a bright one.
        if (o->alpha < kZero) o->alpha = kZero;
    }
}

// Projects the world position once, on the warp's first unfrozen update. Afterwards ScrWarp_Update
// calls Step directly, so the rings stay at that screen point even if the camera moves. A point
// off the screen frees the warp for good.
void Place(ScrWarpObj *o, bool split) {
    Mtx44 m;
    Vu0Screen_StoreMtx(&m);
    IVec4 p;
    Mtx_ProjectInt(&p, &m, &o->pos);
    f32 x = f32::fromInt(p.x), y = f32::fromInt(p.y), z = f32::fromInt(p.z);
    // The window is 512 x 448 centred on 2048: x from 1792 to 2304 and y from 1824 to 2272,
    // borders excluded. Subtracting the lower bounds gives screen pixels.
    if (z > kZero && x > F32(0x44E00000) && x < F32(0x45100000) && y > F32(0x44E40000) && y < F32(0x450E0000)) {
        x -= F32(0x44E00000);
        y -= F32(0x44E40000);
        o->screen = Vec4{x, y, z, kOne};
        o->cx = x;
        o->cy = y;
        if (split && o->view == 1) o->cx -= F32(0x43800000);
        o->flags |= 2;
        Step(o);
    } else {
        ScrWarp_Free(o);
    }
}

void PutVertex(Put &o, f32 x, f32 y, f32 u, f32 v, u32 a) {
    o.Q(0, Rgbaq(0x808080u | a << 24));
    // Texture coordinates carry four fraction bits, but truncation comes first: 10.7 becomes 10,
    // then 160.
    o.Q(Uv(static_cast<u32>(u.toInt() * 16), static_cast<u32>(v.toInt() * 16)),
        Xyz(ScrX(x.toInt()), ScrY(y.toInt())));
}

// Works in two passes: it shrinks the view's part of the frame into the work page, then draws the
// rings back over the frame from that copy, so the source is not overwritten while being sampled.
void Draw(int split, int view) {
    const int x0 = split && view == 1 ? 256 : 0, x1 = split && view == 0 ? 256 : 512, w = split ? 256 : 512;
    const int tw = split ? 128 : 256, th = 224;
    Put o = Begin();
    o.Ad();
    o.W(kGsTest_1, kTestAlways);
    o.W(kGsScissor_1, Scissor(0, static_cast<u32>(tw - 1), 0, static_cast<u32>(th - 1)));
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsFrame_1, Frame(kWorkPage, 4));
    // Keeps the bilinear filter from picking up pixels of the neighbouring view at the split.
    o.W(kGsClamp_1, Clamp(static_cast<u32>(x0), static_cast<u32>(x1 - 1), 0, 447));
    o.W(kGsTex1_1, 0x60);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(DrawBlock(), 8, 9, 9, 1, 1));
    o.W(kGsPrim, kPrimSprite);
    o.W(kGsRgbaq, Rgbaq(0x80808080u));
    o.End();
    o.Tag(1, 1, 1, 4, 0x5353);
    o.Q(Uv(static_cast<u32>(x0 * 16 + 8), 8), Xyz(ScrX(0), ScrY(0)));
    o.Q(Uv(static_cast<u32>((x0 + w) * 16 + 8), 448 * 16 + 8), Xyz(ScrX(tw), ScrY(th)));
    o.Ad();
    // Output returns to the frame, limited to this view. The texture flush after it is needed
    // because the work page was just written by drawing.
    o.W(kGsFrame_1, DrawFrame());
    o.W(kGsScissor_1, Scissor(static_cast<u32>(x0), static_cast<u32>(x1 - 1), 0, 447));
    o.W(kGsClamp_1, Clamp(0, static_cast<u32>(tw - 1), 0, 223));
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(kWorkBlock, 4, 8, 8, 1, 1));
    o.End();
    for (int s = 0; s < kScrWarpSlots; s++) {
        const ScrWarpObj *w8 = &sWarp.objs[s];
        // Skips free slots and warps not yet placed, whose vertices have not been built. Without a
        // split, warps of both views are drawn.
        if (!(w8->flags & 2) || (split && w8->view != view)) continue;
        // The middle ring gets the full alpha and the outer edges an eighth, so 128 fades to 16
        // and the ring has no hard border.
        const u32 a = static_cast<u32>((w8->alpha * kColourByteMax).toInt()) & 0xFF, e = a / 8;
        for (int strip = 0; strip < 2; strip++) {
            const int in = strip, out = strip + 1;  // inner-middle, then middle-outer
            const u32 aIn = strip == 0 ? e : a, aOut = strip == 0 ? a : e;
            o.Ad();
            // Writing the primitive register restarts the vertex queue, so the second strip is not
            // joined to the first.
            o.W(kGsPrim, kPrimStripGouraud);
            o.End();
            // 42 vertices are two for each of 21 spokes, the last repeating spoke 0 to close the
            // ring. The register list matches the two quadwords PutVertex writes: filler and
            // colour, then texture coordinate and position.
            o.Tag(42, 1, 1, 4, 0x531F);
            for (int k = 0; k <= kScrWarpSpokes; k++) {
                const int i = k % kScrWarpSpokes;
                PutVertex(o, w8->xy[i][2 * in], w8->xy[i][2 * in + 1], w8->uv[i][2 * in], w8->uv[i][2 * in + 1], aIn);
                PutVertex(o, w8->xy[i][2 * out], w8->xy[i][2 * out + 1], w8->uv[i][2 * out], w8->uv[i][2 * out + 1],
                          aOut);
            }
        }
    }
    Finish(o);
}
}  // namespace

void ScrWarp_DrawAll() {
    if (!sWarp.objs) return;
    if (!SplitViews()) {
        Draw(0, 0);
        return;
    }
    // Each half is drawn only if it holds warps, which also saves its shrink pass.
    if (sWarp.count[0] > 0) Draw(1, 0);
    if (sWarp.count[1] > 0) Draw(1, 1);
}

void ScrWarp_Update() {
    if (!sWarp.objs || (sWarp.count[0] <= 0 && sWarp.count[1] <= 0)) return;
    const bool split = SplitViews();
    // While frozen, the last geometry is drawn again unchanged, and a warp spawned meanwhile stays
    // invisible until Place runs.
    if (!Frozen())
        for (int i = 0; i < kScrWarpSlots; i++) {
            ScrWarpObj *o = &sWarp.objs[i];
            if (!o->flags) continue;
            if (o->flags & 2)
                Step(o);
            else
                Place(o, split);
        }
    ScrWarp_DrawAll();
}
