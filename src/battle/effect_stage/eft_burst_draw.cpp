// The burst's drawing (see battle/effect_stage/eft_burst.h): the particles' quads and sprites in
// the burst's one GS texture area, the frame buffer's alpha-plane clear and the glowing model.
#include <cstring>
#include <initializer_list>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_burst.h"
#include "battle/effect_stage/eft_stage.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "port/core/memory.h"
#include "port/fpu/mathf.h"
#include "port/gs/gs_regs.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

namespace {
// The burst's GS area: images from block 0x2D00, palettes from 0x2A00.
constexpr s32 kImageBlock = 0x2D00, kClutBlock = 0x2A00;
constexpr u64 kTex0Area = 0x5400400002D00ull;  // image block, colour component on, palette block
// The two values differ only in bit 32, the GS depth-write mask. Particles draw with it set, so
// they are tested against depth but leave the model's depth values as they were.
constexpr u64 kZbufMasked = 0x1310000E0ull, kZbufOn = 0x310000E0ull;
// Normal blends source over destination by source alpha, Add gives Cs * As + Cd, and Sub gives Cd
// - Cs * As.
constexpr u64 kAlphaNormal = 0x44, kAlphaAdd = 0x48, kAlphaSub = 0x42;
constexpr u64 kTestGreater = 0x73003, kTestNone = 0x33003;
constexpr u64 kTestModel = 0x5000D, kTestPlain = 0x30000;
constexpr u64 kTex1Bilinear = 0x60;
// Sets plain clamp on both axes; the region bounds stay zero and are not used.
constexpr u64 kClampRegion = 5;
// FRAME mask bits that are set protect the matching frame buffer bits: the first lets just alpha
// through, the second just colour.
constexpr u64 kFrameMaskColour = 0xFFFFFFull << 32, kFrameMaskAlpha = 0xFF000000ull << 32;
constexpr u64 kXyoffset = 0x720000007000ull, kScissor = 0x1BF000001FF0000ull;
// kPrimGlow is kPrimModel plus 512, the context bit, so the glow triangles read the _2 registers
// while the model and particles read the _1 set.
constexpr u64 kPrimStrip = 84, kPrimSprite = 86, kPrimModel = 91, kPrimGlow = 603, kPrimClear = 0x206;
// Corners in 1/16 pixel, starting at kXyoffset: 0x9000 - 0x7000 = 0x2000 is 512 pixels and 0x8E00
// - 0x7200 = 0x1C00 is 448, the same area as kScissor.
constexpr u64 kClearXy0 = 0x72007000ull, kClearXy1 = 0x8E009000ull;
constexpr s32 kGrey = 128, kDim = 0x50, kDimBlue = 0x80;
constexpr s32 kQuadAlphaScale = 16, kSpriteAlpha = 80;
constexpr s32 kGlowFrom = 11;
constexpr f32 kRamp = F32(0x3C888888);      // 1 / 60 a frame
constexpr f32 kStrength = F32(0x3F199999);  // 0.59999996
constexpr f32 kFixed = F32(0x39800000);     // 1 / 4096
constexpr f32 kGlowTex = F32(0x41000000);   // 8
constexpr f32 kByteMax = F32(0x437F0000);   // 255
constexpr f32 kGlowBase = F32(0x42FE0000);  // 127
// Negative, so heat takes green and blue away while red rises.
constexpr f32 kHeatG = F32(0xBE4CCCCC), kHeatB = F32(0xBF4CCCCD);
constexpr f32 kCentreZ = F32(0xC2480000);  // -50

EftBurstWork *W() { return EftBurst_Get(); }
const View *ViewOf() { return EftGfx_Neighbours()->view(); }

// A write cursor over an open DMA packet. Each Q moves it on by one quadword, and the final p must
// go to Dma_EndDirect, which closes the packet there.
struct Put {
    GsQword *p;
    void Q(u64 lo, u64 hi) {
        p->d[0] = lo;
        p->d[1] = hi;
        p++;
    }
    // The tag announces n register writes, so exactly n calls of W must follow; with another count
    // the GIF would take data for a tag or a tag for data.
    void Ad(u32 n) { Q(Gif_Tag(n, 1, 0, 1), kGifAd); }
    void W(u32 reg, u64 v) { Q(v, reg); }
};

// The first register goes in the lowest four bits, which is where the GIF starts reading, so the
// list order must match the order of the data words.
u64 RegList(std::initializer_list<u32> regs) {
    u64 r = 0;
    int i = 0;
    for (u32 g : regs) r |= static_cast<u64>(g) << (4 * i++);
    return r;
}

// Each argument is cut to its low byte, so callers can pass a packed colour shifted right by 8 or
// 16 without masking it.
u64 Rgba(u32 r, u32 g, u32 b, u32 a) { return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | static_cast<u64>(a & 0xFF) << 24; }
u64 Rgbaq(u64 rgba, f32 q) { return rgba | static_cast<u64>(q.bits) << 32; }
u64 St(f32 s, f32 t) { return s.bits | static_cast<u64>(t.bits) << 32; }
u64 Xyz(const IVec4 &s) {
    return (static_cast<u64>(static_cast<u32>(s.x)) & 0xFFFF) | (static_cast<u64>(static_cast<u32>(s.y)) & 0xFFFF) << 16 |
           static_cast<u64>(static_cast<u32>(s.z)) << 32;
}

// OR can add bits but not clear them, so this relies on the entry's own tex0 holding no
// conflicting block numbers. A null texture gives the bare area.
u64 Tex0Of(GAddr tex) { return tex ? Port_Ptr<TexEntry>(tex)->tex0 | kTex0Area : kTex0Area; }

// The particle's texture in the area, then the A+D part every particle draw begins with.
GsQword *Begin(const EftBurstPtcl *p, u64 alpha, u64 test) {
    // The upload comes before the packet is opened. The caller adds its primitive to the returned
    // cursor and must close the packet itself.
    EftBurst_SetTexture(p->tex, kImageBlock, kClutBlock);
    Put o{Dma_BeginDirect()};
    o.Ad(4);
    o.W(kGsZbuf_1, kZbufMasked);
    o.W(kGsAlpha_1, alpha);
    o.W(kGsTex0_1, Tex0Of(p->tex));
    o.W(kGsTest_1, test);
    return o.p;
}

// Four corners projected: false when none lies in front.
bool Project4(const Vec4 c[4], IVec4 s[4]) {
    const View *v = ViewOf();
    if (!v) return false;
    // The projections write no register: all four in one batch.
    Mtx_ProjectEach(s, &v->world2screen, c, 4);
    // One corner in front is enough to keep the quad; corners behind are then still sent.
    bool any = false;
    for (int i = 0; i < 4; i++) any = any || s[i].z > 0;
    return any;
}

void Strip(const EftBurstPtcl *p, const Vec4 c[4], u64 rgba, u64 alpha) {
    IVec4 s[4];
    // Rejecting before Begin means an unseen quad uploads no texture and opens no packet.
    if (!Project4(c, s)) return;
    GsQword *at = Begin(p, alpha, kTestGreater);
    Put o{at};
    // Ten registers at 64 bits each fill five quadwords: one for PRIM and RGBAQ, then one ST and
    // XYZ2 pair per corner.
    o.Q(Gif_Tag(1, 1, 1, 10), RegList({kGsPrim, kGsRgbaq, kGsSt, kGsXyz2, kGsSt, kGsXyz2, kGsSt, kGsXyz2, kGsSt,
                                       kGsXyz2}));
    const f32 st[4][2] = {{kZero, kZero}, {kOne, kZero}, {kZero, kOne}, {kOne, kOne}};
    o.Q(kPrimStrip, Rgbaq(rgba, kOne));
    o.Q(St(st[0][0], st[0][1]), Xyz(s[0]));
    o.Q(St(st[1][0], st[1][1]), Xyz(s[1]));
    o.Q(St(st[2][0], st[2][1]), Xyz(s[2]));
    o.Q(St(st[3][0], st[3][1]), Xyz(s[3]));
    Dma_EndDirect(o.p);
}

// Multiplies before dividing, since v / den alone would truncate to 0 for v below den. A zero den
// gives 0.
s32 Share(s32 v, s32 num, s32 den) { return den ? v * num / den : 0; }

f32 Clamp255(f32 v) { return v < kZero ? kZero : v > kByteMax ? kByteMax : v; }
}  // namespace

// The cache compares just the texture address, not tbp or cbp. Anyone who overwrites the area or
// wants the same texture at other blocks must set curTex to 0 first.
void EftBurst_SetTexture(GAddr tex, s32 tbp, s32 cbp) {
    EftBurstWork *w = W();
    if (!w || !tex || tex == w->curTex) return;
    w->curTex = tex;
    Tex_Upload(Port_Ptr<TexEntry>(tex), tbp, cbp);
}

void EftBurst_DrawQuad(EftBurstPtcl *p) {
    // Alpha rises to mid-life and falls again. With lifeMax 60, life 30 gives 30 * 16 / 60 = 8,
    // and life 45 gives k = 15 and alpha 4.
    const s32 k = 2 * p->life > p->lifeMax ? p->lifeMax - p->life : p->life;
    const s32 a = Share(k, kQuadAlphaScale, p->lifeMax);
    Vec4 c[4] = {{kMinusOne, kMinusOne, kZero, kOne}, {kOne, kMinusOne, kZero, kOne}, {kMinusOne, kOne, kZero, kOne},
                 {kOne, kOne, kZero, kOne}};
    for (Vec4 &v : c) v = Vec4{v.x * p->scale + p->pos.x, v.y * p->scale + p->pos.y, p->pos.z, kOne};
    Strip(p, c, Rgba(kGrey, kGrey, kGrey, static_cast<u32>(a)), kAlphaAdd);
}

void EftBurst_DrawQuadRot(EftBurstPtcl *p) {
    Vec4 c[4] = {{kMinusOne, kMinusOne, kZero, kZero}, {kOne, kMinusOne, kZero, kZero},
                 {kMinusOne, kOne, kZero, kZero}, {kOne, kOne, kZero, kZero}};
    // Without its flag an axis keeps its half-size of 1. Scaling comes before rotation, so it acts
    // along the quad's own axes.
    for (Vec4 &v : c) {
        if (p->flags & kEftBurstScaleX) v.x = v.x * p->scale;
        if (p->flags & kEftBurstScaleY) v.y = v.y * p->scale;
    }
    if (p->flags & kEftBurstRotated) {
        Mtx44 id, rz, ry, rx, m, m2;
        Mtx_StoreIdentity(&id);
        Mtx_RotateZ(&rz, &id, p->rot.z);
        Mtx_RotateY(&ry, &id, p->rot.y);
        Mtx_Mul(&m, &rz, &ry);
        Mtx_RotateY(&rx, &id, p->rot.x);
        Mtx_Mul(&m2, &m, &rx);
        // The products write no register: all four corners in one call.
        Mtx_MulVec4N(c, &m2, c, 4);
    }
    // Position is added last, so the quad turns about its own centre; w becomes 1 here because
    // projection needs a point.
    for (Vec4 &v : c) v = Vec4{v.x + p->pos.x, v.y + p->pos.y, v.z + p->pos.z, kOne};
    const u32 col = p->flags & kEftBurstOwnColour ? p->color : (kDim | kDim << 8 | kDimBlue << 16);
    // Alpha follows life in proportion: alpha 100 at life 30 of 60 gives 50. This also applies to
    // particles with their own colour.
    const s32 a = Share(p->alpha, p->life, p->lifeMax);
    Strip(p, c, Rgba(col, col >> 8, col >> 16, static_cast<u32>(a)), p->flags & kEftBurstNormal ? kAlphaNormal : kAlphaAdd);
}

void EftBurst_DrawSprite(EftBurstPtcl *p) {
    const View *v = ViewOf();
    if (!v) return;
    Mtx44 t;
    // For a rotation the transpose is the inverse, so it turns screen-aligned corners into world
    // space and the sprite faces the view. The corners' w is 0 and r.w is dropped, so no
    // translation gets in.
    Mtx_Transpose(&t, &v->world2view2);
    t.row[3] = Vec4{kZero, kZero, kZero, kOne};
    const Vec4 corner[2] = {{kMinusOne, kMinusOne, kZero, kZero}, {kOne, kOne, kZero, kZero}};
    IVec4 s[2];
    bool any = false;
    for (int i = 0; i < 2; i++) {
        Vec4 r;
        Mtx_MulVec4(&r, &t, &corner[i]);
        const Vec4 at{r.x * p->scale + p->pos.x, r.y * p->scale + p->pos.y, r.z * p->scale + p->pos.z, kOne};
        s[i] = IVec4{};
        Mtx_ProjectPoint(&s[i], &v->world2screen, &at);
        any = any || s[i].z > 0;
    }
    if (!any) return;
    // Normal wins when both blend flags are set; with neither, the sprite is additive.
    const u64 alpha = p->flags & kEftBurstNormal     ? kAlphaNormal
                      : p->flags & kEftBurstSubtract ? kAlphaSub
                                                     : kAlphaAdd;
    u64 rgba;
    // An own colour uses the stored alpha unchanged, with no fade by life. Otherwise alpha is 80 *
    // life / lifeMax, for example 40 at half life.
    if (p->flags & kEftBurstOwnColour) rgba = Rgba(p->color, p->color >> 8, p->color >> 16, static_cast<u32>(p->alpha));
    else rgba = Rgba(kDim, kDim, kDim, static_cast<u32>(Share(p->life, kSpriteAlpha, p->lifeMax)));
    Put o{Begin(p, alpha, kTestNone)};
    // A GS sprite is an upright rectangle given by two opposite corners, so six registers in three
    // quadwords are enough.
    o.Q(Gif_Tag(1, 1, 1, 6), RegList({kGsPrim, kGsRgbaq, kGsSt, kGsXyz2, kGsSt, kGsXyz2}));
    o.Q(kPrimSprite, Rgbaq(rgba, kOne));
    o.Q(St(kZero, kZero), Xyz(s[0]));
    o.Q(St(kOne, kOne), Xyz(s[1]));
    Dma_EndDirect(o.p);
}

void EftBurst_DrawPtcl(EftBurstPtcl *p) {
    switch (p->draw) {
    case EftBurstDrawOp::Quad:
        EftBurst_DrawQuad(p);
        break;
    case EftBurstDrawOp::QuadRot:
        EftBurst_DrawQuadRot(p);
        break;
    case EftBurstDrawOp::Sprite:
        EftBurst_DrawSprite(p);
        break;
    default:
        break;
    }
}

// Writes alpha 0 over the whole frame through context 2, leaving colour and depth alone. The
// offset and scissor set here are not set again by EftBurst_DrawModel, so its glow pass depends on
// this call coming first.
void EftBurst_ClearAlphaPlane() {
    Put o{Dma_BeginDirect()};
    o.Ad(9);
    o.W(kGsAlpha_2, kAlphaNormal);
    o.W(kGsTex1_2, kTex1Bilinear);
    o.W(kGsFba_2, 0);
    o.W(kGsTest_2, kTestPlain);
    o.W(kGsClamp_2, kClampRegion);
    o.W(kGsZbuf_2, kZbufMasked);
    o.W(kGsFrame_2, Gfx_DrawFrameReg() | kFrameMaskColour);
    o.W(kGsXyoffset_2, kXyoffset);
    o.W(kGsScissor_2, kScissor);
    o.Q(Gif_Tag(1, 1, 1, 4), RegList({kGsPrim, kGsRgbaq, kGsXyz2, kGsXyz2}));
    o.Q(kPrimClear, Rgbaq(0, kOne));
    o.Q(kClearXy0, kClearXy1);
    Dma_EndDirect(o.p);
}

void EftBurst_DrawModel(GAddr model) {
    EftBurstWork *w = W();
    const View *view = ViewOf();
    if (!w || !model || !view) return;
    const EftBurstModel *m = Port_Ptr<EftBurstModel>(model);
    // Reaches 1 at frame 60 and stays there; at frame 30 it is 0.5, giving a strength of about
    // 0.3.
    f32 g = f32::fromInt(w->frame) * kRamp;
    if (g > kOne) g = kOne;
    const f32 strength = g * kStrength;
    // Forces the first group to upload, whatever the cache last recorded.
    w->curTex = 0;
    const Vec4 centre{kZero, kZero, kCentreZ, kZero};
    EftBurst_ClearAlphaPlane();
    {
        Put o{Dma_BeginDirect()};
        o.Ad(6);
        o.W(kGsTex1_1, kTex1Bilinear);
        o.W(kGsTest_1, kTestModel);
        o.W(kGsZbuf_1, kZbufOn);
        o.W(kGsAlpha_1, kAlphaNormal);
        o.W(kGsColclamp, 1);
        // Context 1 keeps alpha masked so the base triangles leave the cleared alpha plane intact;
        // context 2 below writes all four channels.
        o.W(kGsFrame_1, Gfx_DrawFrameReg() | kFrameMaskAlpha);
        o.Ad(6);
        o.W(kGsTex1_2, kTex1Bilinear);
        // The glow repeats the base triangle at the same depth, so the depth test has to accept
        // equal values. The alpha test drops pixels whose alpha is 0.
        o.W(kGsTest_2, kTestModel);
        o.W(kGsZbuf_2, kZbufOn);
        o.W(kGsAlpha_2, kAlphaNormal);
        o.W(kGsColclamp, 1);
        o.W(kGsFrame_2, Gfx_DrawFrameReg());
        Dma_EndDirect(o.p);
    }
    // Zero when the image set is too short; the glow triangles are then skipped, though the base
    // colours are still heated.
    const GAddr heat = w->tex.count > kEftBurstImgHeat ? w->tex.tex[kEftBurstImgHeat].image : 0;
    const EftBurstGroup *groups = Port_Ptr<EftBurstGroup>(m->groups);
    EftBurstTex *texs = Port_Ptr<EftBurstTex>(m->tex);
    for (s32 gi = 0; gi < m->groupCount; gi++) {
        const EftBurstGroup &grp = groups[gi];
        EftBurstTex &t = texs[grp.texIdx];
        const GAddr tAddr = Port_Addr(&t);
        // EftBurst_SetTexture reads this record as a TexEntry, so the start of both layouts must
        // agree.
        EftBurst_SetTexture(tAddr, kImageBlock, kClutBlock);
        t.vramX = kImageBlock;
        t.vramY = kClutBlock;
        // The heat image and palette go right behind the group's own, with t.w and t.h added as
        // block counts: a t.w of 0x100 puts the image at 0x2E00.
        const s32 heatImage = kImageBlock + t.w, heatClut = kClutBlock + t.h;
        if (heat) {
            // This leaves curTex on the heat image, so the next group uploads its texture again
            // even if it shares this one.
            EftBurst_SetTexture(heat, heatImage, heatClut);
            TexEntry *h = Port_Ptr<TexEntry>(heat);
            h->tbpOfs = static_cast<u32>(heatImage);
            h->cbpOfs = static_cast<u32>(heatClut);
        }
        {
            Put o{Dma_BeginDirect()};
            o.Ad(4);
            // Zero means repeat. The glow coordinates run eight times as far as the base ones and
            // have to tile, and EftBurst_ClearAlphaPlane left context 2 clamping.
            o.W(kGsClamp_1, 0);
            o.W(kGsClamp_2, 0);
            o.W(kGsAlpha_1, kAlphaNormal);
            o.W(kGsAlpha_2, kAlphaNormal);
            Dma_EndDirect(o.p);
        }
        const bool glow = grp.flags & kEftBurstGroupGlow;
        const s16 *verts = Port_Ptr<s16>(grp.verts);
        const EftBurstTri *tris = Port_Ptr<EftBurstTri>(grp.tris);
        for (s32 ti = 0; ti < grp.triCount; ti++) {
            const EftBurstTri &tri = tris[ti];
            IVec4 scr[3];
            Vec4 stq[3], gstq[3];
            u64 base[3], hot[3];
            bool seen = false;
            for (int k = 0; k < 3; k++) {
                // Vertices are packed as three s16 each, so index 5 starts at element 15.
                // Positions and texture coordinates are fixed point with 4096 as 1.0.
                const s16 *v = verts + 3 * tri.vtx[k];
                Vec4 pos{f32::fromInt(v[0]) * kFixed, f32::fromInt(v[1]) * kFixed, f32::fromInt(v[2]) * kFixed, kOne};
                Vec4_Scale(&pos, &pos, grp.scale);
                Vec4 d;
                // Only the length of d is used, so its direction does not matter.
                Vec4_Sub(&d, &centre, &pos);
                const Vec4 uv{f32::fromInt(tri.st[k][0]) * kFixed, f32::fromInt(tri.st[k][1]) * kFixed, kOne, kZero};
                scr[k] = IVec4{};
                Mtx_ProjectPointStq(&scr[k], &stq[k], &view->world2screen, &pos, &uv);
                const u8 *c = tri.col[k];
                base[k] = Rgba(c[0], c[1], c[2], c[3]);
                hot[k] = 0;
                if (glow) {
                    // S and T are scaled but Q is not, so after the GS divides by Q the heat image
                    // repeats eight times as often as the base texture.
                    gstq[k] = Vec4{stq[k].x * kGlowTex, stq[k].y * kGlowTex, stq[k].z, stq[k].w};
                    // Before this frame hot stays 0, so the glow fails the alpha test and the base
                    // colours are unchanged.
                    if (w->frame >= kGlowFrom) {
                        const f32 r = Port_sqrtf(Vec3_Dot(&d, &d));
                        // Falls linearly from 255 at the centre to 0 at fadeDist and below 0
                        // beyond it. Halfway out it is 127.5, which at strength 0.3 gives a glow
                        // alpha of 38.
                        f32 kk = kByteMax - (r / w->fadeDist) * kByteMax;
                        if (kk > kByteMax) kk = kByteMax;
                        const f32 ga = Clamp255(strength * kk);
                        hot[k] = Rgba(kGlowBase.toUint(), kGlowBase.toUint(), kGlowBase.toUint(), ga.toUint());
                        // The limit keeps kk positive, as a negative one would cool red and raise
                        // blue. Strength plays no part, so the tint is at full force from its
                        // first frame: kk 100 turns grey 100 into about 200, 80, 20.
                        if (r < w->fadeDist) {
                            const f32 rr = Clamp255(kk + f32::fromInt(c[0]));
                            const f32 gg = Clamp255(kHeatG * kk + f32::fromInt(c[1]));
                            const f32 bb = Clamp255(kHeatB * kk + f32::fromInt(c[2]));
                            const f32 aa = Clamp255(kZero * kk + f32::fromInt(c[3]));
                            base[k] = Rgba(rr.toUint(), gg.toUint(), bb.toUint(), aa.toUint());
                        }
                    }
                }
                const EftScreenPos sp{scr[k].x, scr[k].y, scr[k].z, scr[k].w};
                // One vertex in front and on screen keeps the whole triangle.
                seen = seen || (scr[k].z >= 1 && Eft_IsScreenPosVisible(&sp));
            }
            if (!seen) continue;
            Put o{Dma_BeginDirect()};
            o.Ad(2);
            o.W(kGsTex0_1, t.tex0 | kTex0Area);
            o.W(kGsPrim, kPrimModel);
            o.Q(Gif_Tag(3, 1, 1, 3), RegList({kGsRgbaq, kGsSt, kGsXyz2}));
            // Three vertices of three registers make nine words, but the GIF reads whole
            // quadwords, so a tenth zero word pads the last one.
            u64 words[10] = {};
            for (int k = 0; k < 3; k++) {
                words[3 * k] = Rgbaq(base[k], stq[k].z);
                words[3 * k + 1] = St(stq[k].x, stq[k].y);
                words[3 * k + 2] = Xyz(scr[k]);
            }
            for (int k = 0; k < 10; k += 2) o.Q(words[k], words[k + 1]);
            if (glow && heat) {
                // The heat image's blocks depend on the size of the group's texture, so they are
                // filled in here instead of coming from kTex0Area.
                const u64 heatTex0 = (Port_Ptr<TexEntry>(heat)->tex0 & ~0x1FFFFFE0003FFFull) |
                                     static_cast<u64>(heatImage & 0x3FFF) | 1ull << 34 |
                                     static_cast<u64>(heatClut & 0x3FFF) << 37;
                o.Ad(2);
                o.W(kGsTex0_2, heatTex0);
                o.W(kGsPrim, kPrimGlow);
                o.Q(Gif_Tag(3, 1, 1, 3), RegList({kGsRgbaq, kGsSt, kGsXyz2}));
                for (int k = 0; k < 3; k++) {
                    words[3 * k] = Rgbaq(hot[k], gstq[k].z);
                    words[3 * k + 1] = St(gstq[k].x, gstq[k].y);
                    // Reuses the base pass's screen positions, so both triangles cover the same
                    // pixels at the same depth.
                    words[3 * k + 2] = Xyz(scr[k]);
                }
                words[9] = 0;
                for (int k = 0; k < 10; k += 2) o.Q(words[k], words[k + 1]);
            }
            Dma_EndDirect(o.p);
        }
    }
    // Particles draw through context 1, so the alpha mask on FRAME_1 and the model's tests are
    // lifted before they start.
    Put o{Dma_BeginDirect()};
    o.Ad(5);
    o.W(kGsTex1_1, 0);
    o.W(kGsTest_1, kTestPlain);
    o.W(kGsZbuf_1, kZbufOn);
    o.W(kGsColclamp, 1);
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    Dma_EndDirect(o.p);
}

void EftBurst_Draw(BtlTask *) {
    EftBurstWork *w = W();
    if (!w || gEftBurstRes.endReq) return;
    Gfx_AddDefaultEnv();
    // The model goes first because it writes the depth that the particle quads are tested against.
    EftBurst_DrawModel(gEftBurstRes.file2);
    // The model pass has reused the area and may have put a texture at other blocks, so the first
    // particle must upload again.
    w->curTex = 0;
    // Particles blend in slot order, with no sorting by depth.
    for (EftBurstPtcl &p : w->ptcl)
        if (p.visible) EftBurst_DrawPtcl(&p);
}
