// Glow pipeline, stage glare and object glow.
#include "gfx/gfx_glow.h"

#include <cstring>

#include "battle/stage/stage.h"
#include "gfx/gfx_post_put.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

// Makes parts of the picture glow, using the picture's destination alpha as the mask. The stage
// glare and the object glow both turn marks kept with the Z buffer into alpha through a 256-entry
// CLUT, with colour writes masked, and then call GfxPost_DrawGlow. That shrinks the alpha-weighted
// picture through the work areas W1, W2 and W3, blurs it between W3 and W4, enlarges it again and
// adds it to the screen. The glare's strength is gStgGlare.level, which StgGlare_Update moves
// before StgGlare_Draw uses it. The object glow lives in a heap block, and its calls do nothing
// while gObjGlow is 0.
StgGlare gStgGlare;
GAddr gObjGlow;

namespace {
// 12.4 offsets that centre each square target on 2048: 0x7800 is 1920 and 1920 + 256 / 2 = 2048;
// likewise 1984 + 128 / 2 and 2016 + 64 / 2.
constexpr u32 kW1X = 0x7800, kW2X = 0x7C00, kW34X = 0x7E00;

// Z writes off and the usual test on every pass, then the target.
void Target(PostPut &o, u32 frameReg, u64 frame, u32 offReg, u32 off, u32 sciReg, u32 size) {
    o.W(frameReg, frame);
    // The two GS contexts hold separate Z settings, so the register has to match the context of
    // the frame register.
    o.W(frameReg == kGsFrame_1 ? kGsZbuf_1 : kGsZbuf_2, kZbufOff);
    o.W(offReg, Post_Xyoffset(off, off));
    o.W(sciReg, Post_Scissor(0, size - 1, 0, size - 1));
}
}  // namespace

void GfxPost_DrawGlow(int passes, u32 color, u32 glow) {
    Port_GsMarker(kGsMarkerGlowBegin);
    Gfx_AddDefaultEnv();
    const u32 screen = kGfxOffsetX;
    PostPut o{Dma_BeginDirect()};
    // 1: W1 cleared to black with alpha 128.
    o.Ad();
    o.W(kGsColclamp, 1);
    o.W(kGsFba_1, 0);
    o.W(kGsFba_2, 0);
    Target(o, kGsFrame_1, Post_Frame(kPostW1Page, 4), kGsXyoffset_1, kW1X, kGsScissor_1, 256);
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTex1_1, 0x60);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, Post_Rgbaq(0x80000000));
    o.W(kGsXyz2, Post_Xyz(kW1X, kW1X));
    o.W(kGsXyz2, Post_Xyz(kW1X + 4096, kW1X + 4096));
    // 2: the picture weighted by its alpha, shrunk into W1.
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(Post_DrawBlock(), 8, 9, 9, 1, 0) | kPostCld);
    o.W(kGsClamp_1, Post_Clamp(0, 511, 0, 447));
    o.W(kGsAlpha_1, kAlphaBlend);
    o.W(kGsPrim, 0x156);
    // Modulation counts 128 as one, so 0x80 in a channel keeps the picture's brightness and 0x40
    // halves it.
    o.W(kGsRgbaq, Post_Rgbaq(color));
    o.End();
    o.Tag(16, 1, 1, 4, 0x5353);
    // Each strip takes 32 texels to 16 pixels across, so 16 strips turn 512 columns into 256; the
    // height goes from 448 to 256.
    for (u32 i = 0; i < 16; i++)
        Post_UvSprite(o, i * 512, 0, kW1X + i * 256, kW1X, i * 512 + 512, 448 * 16, kW1X + i * 256 + 256, kW1X + 4096);
    // 3: W1 into W2.
    o.Ad();
    // PRIM, ALPHA_1, TEX1_1 and TEST_1 are not written here: they carry over from the passes
    // above, so those cannot be reordered or dropped on their own.
    Target(o, kGsFrame_1, Post_Frame(kPostW2Page, 2), kGsXyoffset_1, kW2X, kGsScissor_1, 128);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(kPostW1Block, 4, 8, 8, 0, 0));
    o.W(kGsClamp_1, Post_Clamp(0, 255, 0, 255));
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    o.Tag(8, 1, 1, 4, 0x5353);
    for (u32 i = 0; i < 8; i++)
        Post_UvSprite(o, i * 512, 0, kW2X + i * 256, kW2X, i * 512 + 512, 256 * 16, kW2X + i * 256 + 256, kW2X + 2048);
    // 4: W2 into W3, then again one texel over.
    o.Ad();
    Target(o, kGsFrame_1, Post_Frame(kPostW3Page, 1), kGsXyoffset_1, kW34X, kGsScissor_1, 64);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(kPostW2Block, 2, 7, 7, 0, 0));
    o.W(kGsClamp_1, Post_Clamp(0, 127, 0, 127));
    o.W(kGsAlpha_1, kAlphaBlend);
    o.End();
    o.Tag(2, 1, 1, 4, 0x5353);
    Post_UvSprite(o, 0, 0, kW34X, kW34X, 128 * 16, 128 * 16, kW34X + 1024, kW34X + 1024);
    Post_UvSprite(o, 16, 16, kW34X, kW34X, 129 * 16, 129 * 16, kW34X + 1024, kW34X + 1024);
    // 5: the blur, W3 and W4 in turn through both contexts.
    o.Ad();
    Target(o, kGsFrame_2, Post_Frame(kPostW4Page, 1), kGsXyoffset_2, kW34X, kGsScissor_2, 64);
    o.W(kGsAlpha_2, kAlphaReplace);
    o.W(kGsTex0_2, Post_Tex32(kPostW3Block, 1, 6, 6, 0, 0));
    o.W(kGsTex1_2, 0x60);
    o.W(kGsClamp_2, Post_Clamp(0, 63, 0, 63));
    o.W(kGsTest_2, 0x30000);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(kPostW4Block, 1, 6, 6, 0, 0));
    o.W(kGsTex1_1, 0x60);
    o.W(kGsClamp_1, Post_Clamp(0, 63, 0, 63));
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTest_1, 0x30000);
    o.End();
    // Rounded up to an even number of steps: 9 and 10 both give 10, 1 gives 2. Zero or less gives
    // no steps, and pass 6 reads W4, so pass at least 1.
    u32 n = static_cast<u32>(passes > 0 ? (passes + 1) & ~1 : 0);
    o.Tag(n, 1, 1, 6, 0x535310);
    for (u32 k = 0; k < n; k++) {
        // Even steps use context 2 and draw W3 into W4; odd steps use context 1 and draw W4 into
        // W3. With bilinear sampling on texel corners, offset 0 averages texels i - 1 and i, and
        // offset 16 averages i and i + 1, so a pair of steps weighs three neighbours 1:2:1 along
        // each axis instead of drifting to one side.
        bool second = (k & 1) == 0;
        u32 t = second ? 16 : 0;
        o.Q(second ? 0x356 : 0x156, kRgbaqGrey);
        o.Q(Post_Uv(t, t), Post_Xyz(kW34X, kW34X));
        o.Q(Post_Uv(t + 1024, t + 1024), Post_Xyz(kW34X + 1024, kW34X + 1024));
    }
    // 6: W4 enlarged into W2 in the glow colour.
    o.Ad();
    Target(o, kGsFrame_1, Post_Frame(kPostW2Page, 2), kGsXyoffset_1, kW2X, kGsScissor_1, 128);
    o.W(kGsClamp_1, Post_Clamp(0, 63, 0, 63));
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTex1_1, 0x60);
    o.W(kGsPrim, 0x156);
    // The texture is still W4, bound to context 1 in pass 5. The glow colour scales it per channel
    // with 128 as one, which is how the caller sets the strength.
    o.W(kGsRgbaq, Post_Rgbaq(glow));
    o.W(kGsUv, Post_Uv(4, 4));
    o.W(kGsXyz2, Post_Xyz(kW2X, kW2X));
    o.W(kGsUv, Post_Uv(64 * 16 + 4, 64 * 16 + 4));
    o.W(kGsXyz2, Post_Xyz(kW2X + 2048, kW2X + 2048));
    // 7: W2 enlarged into W1.
    Target(o, kGsFrame_1, Post_Frame(kPostW1Page, 4), kGsXyoffset_1, kW1X, kGsScissor_1, 256);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(kPostW2Block, 2, 7, 7, 0, 0));
    o.W(kGsClamp_1, Post_Clamp(0, 127, 0, 127));
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    o.Tag(4, 1, 1, 4, 0x5353);
    for (u32 i = 0; i < 4; i++)
        Post_UvSprite(o, i * 512 + 8, 8, kW1X + i * 1024, kW1X, i * 512 + 520, 128 * 16 + 8, kW1X + i * 1024 + 1024,
                      kW1X + 4096);
    // 8: W1 added onto the picture.
    o.Ad();
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsXyoffset_1, Post_Xyoffset(kGfxOffsetX, kGfxOffsetY));
    o.W(kGsScissor_1, Post_Scissor(0, 511, 0, 447));
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Post_Tex32(kPostW1Block, 4, 8, 8, 0, 0));
    o.W(kGsClamp_1, Post_Clamp(0, 255, 0, 255));
    o.W(kGsAlpha_1, kAlphaAdd);
    o.W(kGsRgbaq, kRgbaqGrey);
    o.End();
    o.Tag(8, 1, 1, 4, 0x5353);
    for (u32 i = 0; i < 8; i++)
        Post_UvSprite(o, i * 512 + 8, 8, screen + i * 1024, kGfxOffsetY, i * 512 + 520, 256 * 16 + 8,
                      screen + i * 1024 + 1024, kGfxOffsetY + 448 * 16);
    // 9: the screen's environment again (Z writes stay off).
    o.Ad();
    o.W(kGsFrame_1, Gfx_DrawFrameReg());
    o.W(kGsXyoffset_1, Post_Xyoffset(kGfxOffsetX, kGfxOffsetY));
    o.W(kGsScissor_1, Post_Scissor(0, 511, 0, 447));
    // This test passes on strictly greater Z, while the default environment takes greater or
    // equal. Context 2 also still points at W4, so later drawing should set up the registers it
    // relies on.
    o.W(kGsTest_1, 0x70000);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsClamp_1, 0);
    o.End();
    Dma_EndDirect(o.p);
    Port_GsMarker(kGsMarkerGlowEnd);
}

// Stage glare ----------------------------------------------------------------------------------

namespace {
void GlareDefaults(StgGlare *g) {
    g->reset = 0;
    g->state = 0;
    // The level starts one step up, as if the first rise had already happened.
    g->level = g->step;
}
}  // namespace

void StgGlare_Init(int cbp) {
    memset(&gStgGlare, 0, sizeof gStgGlare);
    GfxClut_InitPacket(&gStgGlare.tex, cbp);
    if (!gStgGlare.enabled) GlareDefaults(&gStgGlare);
}

void StgGlare_Reset() {
    // Has no effect while the glare is enabled: a running glare keeps its state and level.
    if (!gStgGlare.enabled) GlareDefaults(&gStgGlare);
}

void StgGlare_LoadParams() {
    StgGlare &g = gStgGlare;
    GAddr rec = GfxPost_Neighbours().stageList48();
    if (rec) {
        const StgGlareParam *p = Port_Ptr<StgGlareParam>(rec);
        // Bit 0 enables the glare and bit 1 makes it follow the light, so flags of 3 set both and
        // 1 gives a constant glare.
        g.enabled = p->flags & 1;
        g.followLight = (p->flags >> 1) & 1;
        g.step = p->step;
        g.max = p->max;
        g.hold = p->hold;
        g.min = p->min;
        g.alpha = p->alpha;
    } else {
        g.enabled = 0;
        g.followLight = 0;
        g.max = 128;
        g.hold = 80;
        g.min = 4;
        g.step = 32;
        g.alpha = 64;
    }
    // The CLUT holds g.alpha, so it has to be rebuilt after either branch changes it.
    StgGlare_BuildClut(GfxPost_Clut(&g.tex));
}

void StgGlare_BuildClut(u32 *clut) {
    // Indices 0 to 254 share the stage's alpha; index 255 is set apart below with alpha 0x80,
    // which weighs the picture fully in the glow.
    for (int i = 0; i < 255; i++) GfxPost_ClutSet(clut, i, 0x00FFFFFFu | static_cast<u32>(gStgGlare.alpha & 0xFF) << 24);
    GfxPost_ClutSet(clut, 255, 0x80FFFFFFu);
}

void StgGlare_Update() {
    StgGlare &g = gStgGlare;
    if (!g.enabled) return;
    if (g.followLight) {
        Vec4 light;
        Mtx44 screen;
        IVec4 p;
        GfxPost_Neighbours().lightVecA(&light);
        Vu0Screen_StoreMtx(&screen);
        Mtx_ProjectInt(&p, &screen, &light);
        // The projected position is in GS window coordinates; taking off the picture's corner
        // makes it comparable with the view's scissor, which starts at 0.
        int e = (f32::fromInt(p.x) - F32(0x44E00000)).toInt();  // 1792.0
        int f = (f32::fromInt(p.y) - F32(0x44E40000)).toInt();  // 1824.0
        s32 sc[4] = {0, 511, 0, 447};
        GfxPost_Neighbours().viewScissor(sc);
        // Behind the viewer, or more than one pixel past the right or bottom edge, counts as out
        // of view.
        bool out = p.z <= 0 || e < sc[0] || e > sc[1] + 1 || f < sc[2] || f > sc[3] + 1;
        if (out) {
            g.state = 0;
            // Out of view, the level sinks by 1 per update to min, and state 0 lets the rise start
            // again when the light returns.
            g.level = g.level > g.min ? g.level - 1 : g.min;
        } else if (g.state > 1) {
            // Wide sums: the step comes from stage data.
            s64 down = static_cast<s64>(g.level) - g.step;
            g.level = down > g.hold ? static_cast<s32>(down) : g.hold;
        } else {
            // State 1 rises and state 2 settles. With step 32, max 128 and hold 80, a level of 4
            // goes 36, 68, 100, then 132 is over max, so it becomes 128 with state 2; after that
            // 96, then 80, where it stays.
            g.state = 1;
            s64 up = static_cast<s64>(g.level) + g.step;
            if (up > g.max) {
                g.level = g.max;
                g.state = 2;
            } else {
                g.level = static_cast<s32>(up);
            }
        }
    } else {
        g.level = g.max;
    }
    // Comes last so that a requested reset overrides the level worked out above; it lasts for one
    // update.
    if (g.reset) {
        g.level = g.max;
        g.reset = 0;
    }
}

void StgGlare_Draw() {
    StgGlare &g = gStgGlare;
    if (!g.enabled) return;
    int page = static_cast<int>(Gfx_DrawPage());
    Gfx_AddDefaultEnv();
    GfxPost_UploadClut(&g.tex);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    // Masking the low 24 bits protects the colours, so the black fill clears destination alpha
    // alone before the CLUT pass writes the new mask into it.
    Dma_AddFrame(page, 8, 0xFFFFFF);
    Dma_AddFillRect(static_cast<int>(kGfxWindowX), static_cast<int>(kGfxWindowY), 512, 448, 0);
    Dma_AddFrame(page, 8, 0xFFFFFF);
    GfxPost_DrawDepthClut(0, kPostZBlock, g.tex.cbp, kAlphaBlend);
    Dma_AddTexFlush();
    // The multiplication copies the level into red, green and blue: 128 gives 0x808080. A level
    // above 255 would carry into the next channel.
    GfxPost_DrawGlow(10, 0x80808080u, static_cast<u32>(g.level) * 0x010101u);
}

void StgGlare_Term() {}
void StgGlare_Nop() {}

// Object glow ----------------------------------------------------------------------------------

void ObjGlow_Init() {
    gObjGlow = Heap_Alloc(sizeof(ObjGlowWork), 32, 0, 0);
    if (!gObjGlow) return;
    ObjGlowWork *w = Port_Ptr<ObjGlowWork>(gObjGlow);
    memset(w, 0, sizeof *w);
    GfxClut_InitPacket(&w->tex[0], kPostClutObjGlow);
    GfxClut_InitPacket(&w->tex[1], kPostClutObjGlow);
    w->cur = Port_Addr(&w->tex[0]);
    w->selector = 1;
    w->cur = Port_Addr(&w->tex[1]);
    // Needs cur, because the CLUT is written through it. The table is still zero here, so the
    // entries are transparent until ObjGlow_SetAlphaTable supplies one.
    ObjGlow_BuildClut();
}

void ObjGlow_SetAlphaTable(const u8 *table) {
    if (!gObjGlow) return;
    // Reads exactly 256 bytes, one alpha per mark value. The CLUT itself changes at the next
    // ObjGlow_Draw, which rebuilds it from this table.
    memcpy(Port_Ptr<ObjGlowWork>(gObjGlow)->table.alpha, table, 256);
}

void ObjGlow_BuildClut() {
    if (!gObjGlow) return;
    ObjGlowWork *w = Port_Ptr<ObjGlowWork>(gObjGlow);
    u32 *clut = GfxPost_Clut(Port_Ptr<GfxPostClut>(w->cur));
    for (int i = 0; i < 256; i++) GfxPost_ClutSet(clut, i, 0x00FFFFFFu | static_cast<u32>(w->table.alpha[i]) << 24);
}

void ObjGlow_Draw() {
    if (!gObjGlow) return;
    ObjGlowWork *w = Port_Ptr<ObjGlowWork>(gObjGlow);
    int page = static_cast<int>(Gfx_DrawPage());
    ObjGlow_BuildClut();
    GfxPost_UploadClut(Port_Ptr<GfxPostClut>(w->cur));
    Dma_AddFrame(page, 8, 0xFFFFFF);
    GfxPost_DrawDepthClut(0, kPostZBlock, kPostClutObjGlow, kAlphaBlend);
    // The colour mask has to come off again after the alpha pass.
    Dma_AddFrame(page, 8, 0);
    GfxPost_DrawGlow(10, 0x80808080u, 0x80808080u);
}

void ObjGlow_Term() {
    Heap_Free(gObjGlow);
    // With the address at 0, later ObjGlow calls return early instead of touching the freed block.
    gObjGlow = 0;
}
