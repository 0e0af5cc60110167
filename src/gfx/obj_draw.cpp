// Battle object model drawing: uploads, palette pass, environments, light, parts and seams.
#include "gfx/obj_draw.h"

#include <cstdio>
#include <cstring>

#include "battle/object/btl_obj.h"
#include "gfx/gfx.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "gfx/vu1pkt.h"
#include "maths/levels.h"
#include "port/core/log.h"
#include "port/fpu/f32.h"
#include "vu0/camera.h"
#include "vu0/seam.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Start-up data.
alignas(16) Vec4 D_002EC2C0;
alignas(16) Vec4 D_002C3440;

namespace {
constexpr f32 kRimTilt = F32(0x3F333333);  // 0.7: how far the rim light leans toward the camera axis
// 70, where 128 stands for 1.0 in the GS blend: a full fade mixes in about 55 percent of the fade
// colour.
constexpr f32 kFadeFixMax = F32(0x428C0000);
// With FIX at 0x80 the blend (source - destination) * 1 + destination yields the source itself, so
// nothing of the old pixel remains.
constexpr u64 kAlphaSource = 0x8000000064;
// In ObjDraw_DrawParts the mesh on node 51 is kept back until the others are queued, and the one
// on node 48 may swap its vertex chain. Node 3 gives RimLight its position.
constexpr int kNodeHeld = 51, kNodeFace = 48, kNodeRim = 3;

ObjMdlFile *Header(const BtlObj *obj) { return Port_Ptr<ObjMdlFile>(obj->mdl.model); }
Mtx44 *At(GsQword *p, u32 off) { return reinterpret_cast<Mtx44 *>(reinterpret_cast<u8 *>(p) + off); }
Vec4 *VAt(GsQword *p, u32 off) { return reinterpret_cast<Vec4 *>(reinterpret_cast<u8 *>(p) + off); }

// The battle camera's world-to-view matrix (identity without a camera).
Mtx44 CameraMtx() {
    Mtx44 c;
    if (const View *v = BtlCam_CurView()) c = v->world2view2;
    else Mtx_StoreIdentity(&c);
    return c;
}

// Fills only the destination half of BITBLTBUF: the block is its base and transfer holds the
// buffer width and pixel format. The rest of the transfer set-up is not written here, so it has to
// come with the referenced data.
void Blt(u32 block, u32 transfer, GAddr data, u32 size) {
    auto *q = static_cast<GsQword *>(Dma_Alloc(48));
    q[0].d[0] = Dma_Tag(kDmaTagCnt, 2, 0);
    q[0].d[1] = Vif_Pair(kVifCodeNop, kVifCodeDirect | 2);
    q[1].d[0] = Gif_Tag(1, 1, 0, 1);
    q[1].d[1] = kGifAd;
    q[2].d[0] = static_cast<u64>(block | transfer << 16) << 32;
    q[2].d[1] = kGsBitbltbuf;
    Dma_AddRef(data, static_cast<int>(size));
}

GsQword *PutAd(GsQword *p, u32 reg, u64 v) {
    p->d[0] = v;
    p->d[1] = reg;
    return p + 1;
}
}  // namespace

BtlObjView *BtlObj_CurView(BtlObj *obj) {
    return obj->state.view ? Port_Ptr<BtlObjView>(obj->state.view) : &obj->state.views[0];
}

// Environment packets ---------------------------------------------------------------------------

void ObjGs_AddRegs(const GsRegWrite *w, int n) {
    // Two quadwords of tags plus one per register. The DMA and DIRECT counts leave out the DMA tag
    // itself: two registers take 64 bytes and a count of 3. FLUSHE holds the writes back until the
    // running VU1 program ends, and a failed allocation drops the whole packet.
    auto *q = static_cast<GsQword *>(Dma_Alloc(32 + 16 * n));
    if (!q) return;
    q[0].d[0] = Dma_Tag(kDmaTagCnt, static_cast<u32>(n) + 1, 0);
    q[0].d[1] = Vif_Pair(kVifCodeFlushe, kVifCodeDirect | (static_cast<u32>(n) + 1));
    q[1].d[0] = Gif_Tag(static_cast<u32>(n), 1, 0, 1);
    q[1].d[1] = kGifAd;
    for (int i = 0; i < n; i++) PutAd(q + 2 + i, w[i].reg, w[i].value);
}

// A set mask bit blocks that bit of the frame buffer: 0xFF000000 protects alpha and 0x00FFFFFF
// protects colour.
u64 ObjGs_Frame(u32 mask) { return Gfx_DrawFrameReg() | static_cast<u64>(mask) << 32; }

namespace {
u64 ViewScissorReg() {
    if (const View *v = BtlCam_CurView()) {
        const ViewScissor &s = v->scissor;
        return static_cast<u32>(s.scissorX0) | static_cast<u64>(static_cast<u32>(s.scissorX1)) << 16 |
               static_cast<u64>(static_cast<u32>(s.scissorY0)) << 32 |
               static_cast<u64>(static_cast<u32>(s.scissorY1)) << 48;
    }
    return 511ull << 16 | 447ull << 48;
}

void ObjEnv(bool fade) {
    // The offsets are 12.4 fixed point, 1792 and 1824, which put the middle of a 512 by 448
    // picture at 2048, 2048.
    const u64 xy = 0x0000720000007000ull, sc = ViewScissorReg();
    // In the fade set-up context 1 may write alpha but no colour. Context 2 then adds its colour
    // multiplied by the alpha found in the frame buffer (0x58), so what the first context leaves
    // there decides how strongly the second one shows.
    GsRegWrite w[] = {{kGsFrame_1, ObjGs_Frame(fade ? 0x00FFFFFF : 0)},
                      {kGsFrame_2, ObjGs_Frame(0)},
                      {kGsZbuf_1, 0x310000E0},
                      {kGsZbuf_2, 0x310000E0},
                      {kGsXyoffset_1, xy},
                      {kGsXyoffset_2, xy},
                      {kGsScissor_1, sc},
                      {kGsScissor_2, sc},
                      {kGsAlpha_1, 0x44},
                      {kGsAlpha_2, fade ? 0x58u : 0x44u},
                      {kGsTest_1, 0x50000},
                      {kGsTest_2, 0x50000},
                      {kGsTex1_1, 0x60},
                      {kGsTex1_2, 0x60},
                      {kGsFba_1, 0},
                      {kGsFba_2, 0},
                      {kGsClamp_1, 0},
                      {kGsClamp_2, fade ? 5u : 0u},
                      {kGsColclamp, 1},
                      {kGsPrmodecont, 1}};
    // The fade set-up sends one register less, so PRMODECONT, the last entry, must stay last in
    // the table.
    ObjGs_AddRegs(w, fade ? 19 : 20);
}
}  // namespace

void BtlObjDraw_SetEnv() { ObjEnv(false); }
void ObjGs_AddFadeEnv() { ObjEnv(true); }

void ObjGs_AddTexEnv() {
    // Replaces the source-alpha blend that ObjEnv sets for context 1 with a plain overwrite. The
    // result therefore depends on call order: whichever of the two is queued later decides
    // ALPHA_1.
    const GsRegWrite w[] = {
        {kGsAlpha_1, kAlphaSource}, {kGsTest_1, 0x50000}, {kGsFba_1, 0},   {kGsTex1_1, 0x60}, {kGsClamp_1, 0},
        {kGsTest_2, 0x50000},       {kGsTex1_2, 0x60},    {kGsClamp_2, 5}, {kGsColclamp, 1},  {kGsFba_2, 0}};
    ObjGs_AddRegs(w, 10);
}

void ObjGs_AddFrame1(u32 m) {
    const GsRegWrite w[] = {
        {kGsFrame_1, ObjGs_Frame(m)}, {kGsAlpha_1, kAlphaSource}, {kGsTest_1, 0x50000}, {kGsFba_1, 0}};
    ObjGs_AddRegs(w, 4);
}

void ObjGs_AddFrame2Alpha(u32 m, u64 alpha) {
    const GsRegWrite w[] = {{kGsAlpha_2, alpha}, {kGsFrame_2, ObjGs_Frame(m)}};
    ObjGs_AddRegs(w, 2);
}

void ObjGs_AddZbufBoth(int zbp, u32 zmsk) {
    // 0x31000000 selects the 24-bit depth format, so a base of 224 gives the 0x310000E0 used in
    // ObjEnv. A negative base also forces the depth write mask on.
    u64 v = static_cast<u32>(zbp) | 0x31000000u;
    v |= static_cast<u64>(zbp < 0 ? 0xFFFFFFFFu : zmsk) << 32;
    const GsRegWrite w[] = {{kGsZbuf_1, v}, {kGsZbuf_2, v}};
    ObjGs_AddRegs(w, 2);
}

void ObjGs_AddFrameMaskOpaque(u32 m) {
    // Protects destination alpha on top of m and blends by source alpha. ObjGs_AddFrameMaskBlend
    // is its counterpart: it returns to m alone and to the overwriting blend.
    const GsRegWrite w[] = {{kGsFrame_1, ObjGs_Frame(m | 0xFF000000)}, {kGsAlpha_1, 0x44}, {kGsTest_1, 0x50000}};
    ObjGs_AddRegs(w, 3);
}

void ObjGs_AddFrameMaskBlend(u32 m) {
    const GsRegWrite w[] = {{kGsFrame_1, ObjGs_Frame(m)}, {kGsAlpha_1, kAlphaSource}, {kGsTest_1, 0x50000}};
    ObjGs_AddRegs(w, 3);
}

void ObjGs_AddFadeTex(u64 tex0, int aref) {
    const GsRegWrite w[] = {
        {kGsTest_1, static_cast<u64>(static_cast<u32>(aref) << 4 | 0x50004)}, {kGsTex0_2, tex0}, {kGsTexflush, 0}};
    ObjGs_AddRegs(w, 3);
}

// Draws -----------------------------------------------------------------------------------------

void BtlObjDraw_DrawModel(BtlObj *obj) {
    if (!obj->mdl.model || !obj->mdl.meshes) return;  // a refused model draws nothing
    BtlObjView *view = BtlObj_CurView(obj);
    // This bit has two uses: it adds the first sprite in ObjDraw_AddClutPass, and it makes
    // ObjDraw_DrawParts draw the kept-back mesh without changing frame mask or blend.
    int noMask = (view->flags >> 21) & 1;
    ObjDraw_UploadTextures(obj);
    BtlObjDraw_SetEnv();
    ObjGs_AddTexEnv();
    ObjDraw_AddClutPass(obj, &obj->state, nullptr, noMask);
    // The palette pass has redirected the context 1 frame, offset, scissor and clamp to palette
    // memory. Both environments are queued again so that the parts do not land there.
    BtlObjDraw_SetEnv();
    ObjGs_AddTexEnv();
    // Has to come before the seams and parts: it fills view->lightDir, from which both build their
    // light matrices, and returns the frame mask that ObjDraw_DrawParts goes back to after the
    // kept-back mesh.
    u32 m = ObjDraw_SetLight(obj, view);
    Vu1Pkt_LoadProg0();
    ObjSeam_Transform(obj, view);
    ObjDraw_DrawParts(obj, view, 0, 0, m, noMask);
    ObjSeam_Draw(obj, &obj->state, view);
}

void BtlObjDraw_DrawModelFade(BtlObj *obj) {
    if (!obj->mdl.model || !obj->mdl.meshes) return;
    BtlObjView *view = BtlObj_CurView(obj);
    const ObjMdlFile *h = Header(obj);
    const TexFile *tex = Port_Ptr<TexFile>(obj->mdl.tex);
    TexFile_UploadOne(tex, h->fadeTex, static_cast<int>(h->tbp2), static_cast<int>(h->fadeCbp));
    Dma_AddTexFlush();
    TexFile_UploadRange(tex, h->fadeFirst, h->fadeCount, static_cast<int>(h->tbp), static_cast<int>(h->cbp));
    Dma_AddTexFlush();
    const TexEntry *e = TexFile_Entry(tex, h->fadeTex);
    // The block fields are merged with OR, so the entry's own tex0 must hold zeros there. The
    // constant turns on texture alpha and decal mode, and the palette base starts at bit 37.
    u64 tex0 = (e ? e->tex0 : 0) | h->tbp2 | 0xC00000000ull | static_cast<u64>(h->fadeCbp) << 37;
    ObjGs_AddTexEnv();
    // Queued after ObjGs_AddTexEnv because both write ALPHA_1, and the fade set-up's value has to
    // be the one left in force.
    ObjGs_AddFadeEnv();
    Dma_AddZbuf(224, 1);
    GsQword *p = Vu1Pkt_LoadProg1();
    Vu0Screen_StoreMtx(At(p, 240));
    Vu0Clip_StoreMtx(At(p, 304));
    ObjGs_AddFadeTex(tex0, view->fade.toInt());
    ObjDraw_DrawParts(obj, view, 1, tex0, 0, (view->flags >> 21) & 1);
    Dma_AddZbuf(224, 0);
}

void ObjDraw_UploadTextures(BtlObj *obj) {
    const ObjMdlFile *h = Header(obj);
    const TexFile *tex = Port_Ptr<TexFile>(obj->mdl.tex);
    for (int i = h->texFirst; i < h->texFirst + h->texCount; i++) {
        const TexEntry *e = TexFile_Entry(tex, i);
        if (!e) continue;
        u32 tbp = h->tbp + e->tbpOfs, cbp = h->cbp + e->cbpOfs;
        const TexEntry *src = e;
        // A face texture changes only where the pixels and palette are read from. They still go to
        // the blocks of the model's own entry, so the meshes' texture registers need no change.
        if (i == h->faceTex)
            if (GAddr face = BtlObj_GetFaceTexture(obj)) src = Port_Ptr<TexEntry>(face);
        Blt(tbp, src->pixBlt, src->pix, src->pixSize);
        Blt(cbp, src->clutBlt, src->clut, src->clutSize);
    }
    if (!h->clutCount) return;
    u32 flags = obj->state.flags;
    const TexFile *light = nullptr;
    if (const BtlObjLight *l = BtlObjLight_Get(); l && l->res) light = Port_Ptr<TexFile>(*Port_Ptr<GAddr>(l->res));
    // The first matching flag decides which palettes are loaded at cbp2, so bits 16 and 17 win
    // over 19, then 18, then 22. With none of them set nothing is uploaded.
    if (flags & 0x30000) {
        TexFile_UploadRange(tex, h->clutFirst, h->clutCount, static_cast<int>(h->cbp2), -1);
    } else if (flags & 0x80000) {
        // Palette slots lie 4 blocks apart, which is 1024 bytes or 256 colours of 32 bits: slot 2
        // starts at cbp2 + 8.
        for (int j = 0; j < h->clutCount; j++) BtlObjLight_FindRes1(static_cast<int>(h->cbp2) + 4 * j);
    } else if (flags & 0x40000) {
        for (int j = 0; j < h->clutCount; j++)
            if (light) TexFile_UploadOne(light, 2, static_cast<int>(h->cbp2) + 4 * j, -1);
    } else if (flags & 0x400000) {
        TexFile_UploadRange(tex, h->clutFirst, h->clutCount, static_cast<int>(h->cbp2), -1);
    }
}

void ObjDraw_AddClutPass(BtlObj *obj, BtlObjState *state, BtlObjView *, int dim) {
    const ObjMdlFile *h = Header(obj);
    // Palette memory itself becomes the frame buffer, so sprites drawn over it recolour every
    // texture that uses those palettes. Texture bases count blocks and frame bases count pages of
    // 32 blocks, hence the shift. A cbp that is not a multiple of 32 would lose its low bits.
    u64 frame = (h->cbp >> 5) | 0x10000;
    u64 keepAlpha = frame | 0xFF000000ull << 32;
    GsQword *p = Dma_BeginDirect();
    p->d[0] = Gif_Tag(11, 0, 0, 1);
    p->d[1] = kGifAd;
    p++;
    p = PutAd(p, kGsFrame_1, frame);
    p = PutAd(p, kGsZbuf_1, 0x1310000E0);
    // The offset 0x7E00 is also the sprites' first corner, and 0x8200 - 0x7E00 is 64 pixels in
    // 12.4. Each sprite thus covers one 64 by 64 page, which the scissor also enforces.
    p = PutAd(p, kGsXyoffset_1, 0x00007E0000007E00ull);
    p = PutAd(p, kGsScissor_1, 63ull << 16 | 63ull << 48);
    p = PutAd(p, kGsClamp_1, 0xFC000FC00Aull);
    p = PutAd(p, kGsTest_1, 0x30000);
    p = PutAd(p, kGsAlpha_1, kAlphaSource);
    p = PutAd(p, kGsTex1_1, 0);
    p = PutAd(p, kGsTexflush, 0);
    p = PutAd(p, kGsPrim, 0x156);
    p = PutAd(p, kGsRgbaq, 0x3F80000080808080ull);
    // The sprites blend over each other's results, so their order matters. The ones that rewrite
    // the frame protect the palettes' alpha, while the dim sprite, drawn first, still writes it.
    auto sprite = [&](bool rewriteFrame, u32 r, u32 g, u32 b, u32 a, u64 alpha) {
        p->d[0] = Gif_Tag(rewriteFrame ? 4 : 3, 0, 0, 1);
        p->d[1] = kGifAd;
        p++;
        if (rewriteFrame) p = PutAd(p, kGsFrame_1, keepAlpha);
        p = PutAd(p, kGsPrim, 0x46);
        p = PutAd(
            p, kGsRgbaq,
            (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16 | static_cast<u64>(a & 0xFF) << 24 | 0x3F80000000000000ull);
        p = PutAd(p, kGsAlpha_1, alpha);
        p->d[0] = Gif_Tag(1, 0, 1, 2);
        p->d[1] = static_cast<u64>(kGsXyz2) | static_cast<u64>(kGsXyz2) << 4;
        p[1].d[0] = 0x7E007E00;
        p[1].d[1] = 0x82008200;
        p += 2;
    };
    if (dim) {
        // The sum wraps at 256, so byte 3 of the parameter record acts as itself minus 12: a value
        // of 20 gives 8, and zero gives 244, the same as having no record.
        u32 a = obj->param ? (Port_Ptr<u8>(obj->param)[3] + 244u) & 0xFF : 244u;
        sprite(false, 0xFF, 0, 0, a, 0x44);
    }
    f32 fade;
    if (BtlObjFade_Get(obj, &fade)) {
        // Mixes the palettes toward one fixed colour: a fade of 0.5 gives 35, or 35/128 of the
        // way.
        u32 fix = static_cast<u32>((fade * kFadeFixMax).toInt());
        sprite(true, 0xFF, 0x44, 0x66, 0x80, static_cast<u64>(fix) << 32 | 0x64);
    }
    // The tint, like the flash below, is added to the palettes rather than mixed in. Its w
    // component sets the strength, with 128 meaning the full colour.
    if (state->flags & 0x400000) {
        const Vec4 &t = state->tint;
        sprite(true, t.x.toUint(), t.y.toUint(), t.z.toUint(), 0x80,
               static_cast<u64>(t.w.toUint() & 0xFF) << 32 | 0x68);
    }
    Vec4 flash;
    f32 amount;
    if (BtlObjFlash_GetColor(obj, &flash, &amount)) {
        int fix = (amount * kColourFull).toInt();
        // 128 is 1.0 for the blend factor, so a stronger flash is held at adding the whole colour
        // once.
        if (fix > 128) fix = 128;
        sprite(true, flash.x.toUint(), flash.y.toUint(), flash.z.toUint(), 0x80,
               static_cast<u64>(static_cast<u32>(fix)) << 32 | 0x68);
    }
    // The last tag closes the block.
    Dma_EndDirect(p);
}

namespace {
void RimLight(BtlObj *obj, const Mtx44 &c, f32 scale, f32 keep, Vec4 *out) {
    Mtx44 inv;
    // Row 3 of the inverted camera matrix is the camera's world position, so p points from the
    // node to the camera. Without the node the world origin takes its place.
    Mtx_InverseRT(&inv, &c);
    Vec4 nodePos{kZero, kZero, kZero, kOne};
    if (const BObjNode *n = BtlObj_GetNode(obj, kNodeRim)) nodePos = n->world.row[3];
    Vec4 p, d;
    Vec3_Sub(&p, &inv.row[3], &nodePos);
    Vec3_Normalize(&d, &p);
    d.x = d.x + kRimTilt * c.m[0][0];
    // The vertical part is replaced by that of the camera's side axis instead of being added to
    // it, so the camera's height above the node does not tilt the light up or down.
    d.y = c.m[1][0];
    d.z = d.z + kRimTilt * c.m[2][0];
    d.w = kOne;
    Vec3_Normalize(&d, &d);
    Vec3_Scale(&d, &d, scale);
    Vec4 l;
    BtlObjLight_GetDir(&l);
    // The battle light is weighted by keep and added to the rim direction weighted by scale. 1 and
    // 0 give the pure rim light, 0 and 1 the plain battle light.
    l = Vec4{l.x * keep, l.y * keep, l.z * keep, kOne};
    Vec4 sum;
    Vec4_Add(&sum, &d, &l);
    Vec3_Normalize(out, &sum);
}
}  // namespace

u32 ObjDraw_SetLight(BtlObj *obj, BtlObjView *view) {
    // Destination alpha is writable only when bits 1 and 2 of the state flags are both set.
    u32 m = (obj->state.flags & 6) == 6 ? 0 : 0xFF000000;
    const Mtx44 c = CameraMtx();
    u32 f = static_cast<u32>(view->flags);
    const Vec4 alongCamera{c.m[0][2], c.m[1][2], c.m[2][2], kOne};
    // The view flags are tested in the order 16, 17, 22, 19, 18 and the first one set chooses the
    // light, so moving a branch changes what combined flags do.
    if (f & 1u << 16) {
        BtlObjLight_GetDir(&view->lightDir);
    } else if (f & 1u << 17) {
        view->lightDir = alongCamera;
    } else if (f & 1u << 22) {
        if (Header(obj)->flags & kMdlRimCamera) view->lightDir = alongCamera;
        else RimLight(obj, c, kOne, kZero, &view->lightDir);
    } else if (f & 1u << 19) {
        Vec4 d{kRimTilt * c.m[0][2] - c.m[0][0], kRimTilt * c.m[1][2] - c.m[1][0], kRimTilt * c.m[2][2] - c.m[2][0],
               kOne};
        Vec3_Normalize(&view->lightDir, &d);
    } else if (f & 1u << 18) {
        f32 fade = kZero;
        // Without a fade the weights become 0 and 1, which leaves the battle light's direction.
        if (!BtlObjFade_Get(obj, &fade)) fade = kZero;
        RimLight(obj, c, fade, kOne - fade, &view->lightDir);
    } else {
        BtlObjLight_GetDir(&view->lightDir);
        bool b20 = f & 1u << 20;
        // With no light flag set, colour writes are masked in both contexts. Bit 20 keeps depth
        // writes on, and without it depth is masked too. This path queues its own registers and
        // returns early so that those below do not replace them.
        ObjGs_AddFrame1(b20 ? m | 0xFFFFFF : 0xFFFFFF);
        ObjGs_AddFrame2Alpha(0xFFFFFFFF, 0x8000000062);
        ObjGs_AddZbufBoth(224, b20 ? 0 : 1);
        return b20 ? m | 0xFFFFFF : m;
    }
    ObjGs_AddFrame1(m);
    // Context 2 normally subtracts its colour from the picture. Bit 19 makes it add the colour
    // scaled by source alpha, even when an earlier branch has chosen the light.
    ObjGs_AddFrame2Alpha(0xFF000000, (f & 1u << 19) ? 0x8000000048 : 0x8000000062);
    ObjGs_AddZbufBoth(224, 0);
    return m;
}

// Builds a right and an up axis around dir. The direction is stored as given, so it must already
// have unit length, and it must not be vertical, because its cross product with up would then be
// zero.
void ObjDraw_MakeFacingMtx(Mtx44 *m, const Vec4 *dir) {
    const Vec4 up{kZero, kMinusOne, kZero, kOne};
    Vec4 r, u, t;
    Vec3_Cross(&t, dir, &up);
    Vec3_Normalize(&r, &t);
    Vec3_Cross(&t, &r, dir);
    Vec3_Normalize(&u, &t);
    Mtx_StoreIdentity(m);
    for (int i = 0; i < 3; i++) {
        m->m[0][i] = r[i];
        m->m[1][i] = u[i];
        m->m[2][i] = (*dir)[i];
    }
}

namespace {
// The start of the part packet shared by all three programs: two 64-byte matrices at 16 and 80,
// then two vectors. What the callers add begins at 176.
void PartCommon(GsQword *p, const BObjNode *node, const ObjMdlMesh *mesh) {
    Mtx_Copy(At(p, 16), &node->world);
    Mtx_Copy(At(p, 80), &node->parent);
    *VAt(p, 144) = mesh->ofsA;
    *VAt(p, 160) = mesh->ofsB;
}

void SendNormal(BtlObj *obj, BtlObjView *view, const ObjMdlMesh *mesh, const BObjNode *node, GAddr chain) {
    GsQword *p = Vu1Pkt_CallProg0(chain);
    PartCommon(p, node, mesh);
    Mtx_MakeNormalLight(At(p, 176), &view->lightDir, &D_002EC2C0, &D_002EC2C0);
    Vu0Screen_StoreMtx(At(p, 240));
    Vu0Clip_StoreMtx(At(p, 304));
    *VAt(p, 368) = view->color;
    *VAt(p, 384) = D_002C3440;
    (void)obj;
}
}  // namespace

void ObjDraw_DrawParts(BtlObj *obj, BtlObjView *view, int mode, u64 tex0, u32 m, int noMask) {
    Mtx44 facing;
    if (mode == 1) {
        const Mtx44 c = CameraMtx();
        const Vec4 dir{c.m[0][2], c.m[1][2], c.m[2][2], kOne};
        Mtx44 f;
        ObjDraw_MakeFacingMtx(&f, &dir);
        Mtx_InverseRT(&facing, &f);
    }
    const Vec4 flat = view->unk30;
    GAddr held = 0;
    const BObjNode *heldNode = nullptr;
    int sub = mode == 0 ? BtlObj_GetSubState(obj) : -1;
    // Links are relative to the current record and added modulo 2^32, so a negative one steps
    // back. The walk stops at the record marked last, a test made for disabled and skipped meshes
    // as well.
    for (GAddr a = obj->mdl.meshes; a; a += static_cast<u32>(Port_Ptr<ObjMdlMesh>(a)->next)) {
        const ObjMdlMesh *mesh = Port_Ptr<ObjMdlMesh>(a);
        const BObjNode *node = mesh->enabled ? BtlObj_GetNode(obj, mesh->node) : nullptr;
        if (node && node->active) {
            if (mode == 0) {
                // Only its address and node are remembered here. A later mesh on the same node
                // would replace it, so at most one is drawn after the loop.
                if (mesh->node == kNodeHeld) {
                    held = a;
                    heldNode = node;
                } else {
                    GAddr chain = a + sizeof(ObjMdlMesh);
                    // An expression chain replaces just the vertices. The mesh record still
                    // supplies the offsets, and a sub-state outside 0 to 7 or an empty slot keeps
                    // the built-in chain.
                    if (mesh->node == kNodeFace && sub >= 0 && sub < 8 && obj->mdl.extra[sub])
                        chain = obj->mdl.extra[sub];
                    SendNormal(obj, view, mesh, node, chain);
                }
            } else if (mode == 1) {
                if (mesh->flags & 1) {
                    GsQword *p = Vu1Pkt_CallProg1(a);
                    PartCommon(p, node, mesh);
                    Mtx44 w = node->world;
                    // Only the turn of the part relative to the camera is wanted, so the
                    // translation is cleared before the product and again after it.
                    w.m[3][0] = w.m[3][1] = w.m[3][2] = kZero;
                    Mtx44 *l = At(p, 176);
                    Mtx_Mul(l, &facing, &w);
                    l->m[3][0] = l->m[3][1] = l->m[3][2] = kZero;
                    Vu0Screen_StoreMtx(At(p, 240));
                    Vu0Clip_StoreMtx(At(p, 304));
                    *VAt(p, 368) = Vec4{kColourFull, kColourFull, kColourFull, view->fade};
                    *VAt(p, 384) = Vec4{kColourFull, kColourFull, kColourFull, kColourFull};
                    const u64 ad[2] = {tex0, kGsTex0_2};
                    memcpy(VAt(p, 432), ad, 16);
                }
            } else {
                GsQword *p = Vu1Pkt_CallProg2(a);
                PartCommon(p, node, mesh);
                *VAt(p, 176) = Vec4{flat.x, flat.y, flat.z, kColourFull};
            }
        }
        if (mesh->last) break;
    }
    if (held) {
        // Drawn after the other parts, this mesh can blend over them. The second register packet
        // puts the overwriting blend back for whatever follows, such as the seams.
        if (!noMask) ObjGs_AddFrameMaskOpaque(m);
        SendNormal(obj, view, Port_Ptr<ObjMdlMesh>(held), heldNode, held + sizeof(ObjMdlMesh));
        if (!noMask) ObjGs_AddFrameMaskBlend(m);
    }
}

// Queues only the parts, without uploads, environment or light, so the caller must have set up
// program 2 and the GS registers before.
void ObjDraw_DrawPartsFlat(BtlObj *obj) { ObjDraw_DrawParts(obj, BtlObj_CurView(obj), 2, 0, 0, 0); }

// Seams -----------------------------------------------------------------------------------------

namespace {
// Passed to ObjSeam_TransformVtx as a plain array of vectors, so order and size are fixed: three
// matrices of 4 and one vector make the 13 asserted below.
struct alignas(16) ObjSeamWork {
    Mtx44 lightA, lightB, light;
    Vec4 v;
};
static_assert(sizeof(ObjSeamWork) == 13 * 16);

const ObjSeamSec *Seams(const BtlObj *obj) {
    const ObjMdlFile *h = Header(obj);
    return h->seamOfs ? Port_Ptr<ObjSeamSec>(obj->mdl.model + h->seamOfs) : nullptr;
}
}  // namespace

void ObjSeam_Transform(BtlObj *obj, BtlObjView *view) {
    const ObjSeamSec *s = Seams(obj);
    if (!s) return;
    ObjSeamWork work{};
    Mtx_MakeNormalLight(&work.light, &view->lightDir, &D_002EC2C0, &D_002EC2C0);
    work.v.w = kHalf;
    auto *vtx = Port_Ptr<ObjSeamVtx>(obj->mdl.model + static_cast<u32>(s->vtxOfs));
    const Vec4 noOffset[2] = {};
    for (s32 i = 0; i < s->vtxCount; i++) {
        BObjNode *node = BtlObj_GetNode(obj, vtx[i].node);
        // A vertex whose node is missing keeps the values it already holds.
        if (!node) continue;
        const Vec4 *ofs = noOffset;
        if (GAddr mesh = BtlObj_FindBound(obj, vtx[i].node)) ofs = &Port_Ptr<ObjMdlMesh>(mesh)->ofsA;
        ObjSeam_TransformVtx(reinterpret_cast<RefVec4 *>(&vtx[i]), reinterpret_cast<RefVec4 *>(&work),
                             reinterpret_cast<const RefVec4 *>(&node->world), reinterpret_cast<const RefVec4 *>(ofs));
    }
    Vu0_InitAxisRegs();
}

void ObjSeam_Draw(BtlObj *obj, BtlObjState *, BtlObjView *view) {
    const ObjSeamSec *s = Seams(obj);
    if (!s || s->triCount <= 0) return;
    const ObjMdlFile *h = Header(obj);
    const auto *vtx = Port_Ptr<ObjSeamVtx>(obj->mdl.model + static_cast<u32>(s->vtxOfs));
    const auto *tri = Port_Ptr<ObjSeamTri>(obj->mdl.model + static_cast<u32>(s->triOfs));
    // One block of both passes; a seam count the GIF tag or the packet buffer cannot carry is
    // not sent (the console has no such bound).
    u64 bytes = 16ull * 2 * (3 + 9ull * static_cast<u32>(s->triCount)) + 16;
    // The GIF tag counts vertices in 15 bits, so 10922 triangles (32766 vertices) are the most one
    // pass can carry. The byte test assumes that no triangle is skipped.
    if (3ull * static_cast<u32>(s->triCount) > 0x7FFF ||
        (bytes > kDmaDirectReserve && bytes + kDmaEndPacketBytes > static_cast<u64>(Dma_GetFreeSize()))) {
        Port_Log(LogArea::Gfx, LogLevel::Warn, LogStream::Err,
                 "qor: model: %d seam triangles do not fit one packet: seams not drawn\n", s->triCount);
        return;
    }
    u32 r = static_cast<u32>(view->color.x.toInt()), g = static_cast<u32>(view->color.y.toInt()),
        b = static_cast<u32>(view->color.z.toInt());
    constexpr u64 kTcc = 1ull << 34;
    // The first triangle's registers serve all of them, so the seams of a model must share one
    // texture. The early return on an empty count makes tri[0] valid.
    const u64 tex0[2] = {(tri[0].tex0Base + h->tbp + (static_cast<u64>(h->cbp) << 37)) | kTcc,
                         (tri[0].tex0Shade + 0x3D40 + (static_cast<u64>(h->cbp2) << 37)) | kTcc};
    GsQword *p = Dma_BeginDirect();
    for (int pass = 0; pass < 2; pass++) {
        p->d[0] = Gif_Tag(2, 0, 0, 1);
        p->d[1] = kGifAd;
        p = PutAd(p + 1, kGsTexflush, 0);
        p = PutAd(p, pass ? kGsTex0_2 : kGsTex0_1, tex0[pass]);
        // The slot is reserved now and filled after the loop, once the number of triangles really
        // sent is known.
        GsQword *tag = p++;
        u32 sent = 0;
        for (s32 i = 0; i < s->triCount; i++) {
            const s32 *idx = tri[i].idx;
            // One vertex with bit 15 set in its fourth word drops the whole triangle.
            if ((vtx[idx[0]].xyz[3] | vtx[idx[1]].xyz[3] | vtx[idx[2]].xyz[3]) & 0x8000) continue;
            for (int k = 0; k < 3; k++) {
                const ObjSeamVtx &v = vtx[idx[k]];
                memcpy(p, pass ? v.stShade : v.stBase, 16);
                p[1].w[0] = r, p[1].w[1] = g, p[1].w[2] = b, p[1].w[3] = 0x80;
                memcpy(p + 2, v.xyz, 16);
                p += 3;
            }
            sent++;
        }
        // Bit 0x200 selects context 2, so the shading pass uses the blend and frame mask that
        // ObjDraw_SetLight queued for it. The base pass draws the same triangles through context
        // 1.
        u64 prim = pass ? 0x25B : 0x5B;
        tag->d[0] = Gif_Tag(3 * sent, 1, 0, 3) | 1ull << 46 | prim << 47;
        // Read from the low digit up, this names ST, RGBAQ and XYZF2, the order in which the loop
        // writes the three quadwords of a vertex.
        tag->d[1] = 0x412;
    }
    Dma_EndDirect(p);
}
