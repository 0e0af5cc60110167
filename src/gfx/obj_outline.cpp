// Object outline and alpha key.
#include "gfx/obj_outline.h"

#include <cstring>

#include "gfx/gfx_post_put.h"
#include "port/overlay/gs_marker.h"
#include "sys/heap.h"

// Draws two screen passes that look up the marks held in the depth buffer through a colour table:
// one darkens the borders between marks, the other tints marks 244 to 254. For each pass, Init
// allocates and fills a table packet, Draw uploads and uses it, and Term frees it. The two slots
// are the shared state; a failed allocation leaves zero, and Draw then returns at once. The
// outline travels through a 16-bit work target and the picture's alpha, so its steps must keep
// their order.
GAddr gObjOutline;
GAddr gGfxAlphaKey;

namespace {
constexpr u32 kOutlineBytes = 1280;
// FRAME value: page 0x150, width 8 x 64 = 512 pixels, 16-bit colour.
constexpr u32 kW1Frame16 = 0x2080150;

GfxPostClut *MakeWork(GAddr *slot, u32 bytes, int cbp) {
    *slot = Heap_Alloc(static_cast<int>(bytes), 32, 0, 0);
    if (!*slot) return nullptr;
    GfxPostClut *w = Port_Ptr<GfxPostClut>(*slot);
    memset(w, 0, bytes);
    GfxClut_InitPacket(w, cbp);
    return w;
}

// Zeroing the slot makes a later Draw return early instead of reading freed memory.
void FreeWork(GAddr *slot) {
    Heap_Free(*slot);
    *slot = 0;
}

// R, G, B with alpha 48 for marks 244..254.
constexpr u8 kKeyColours[11][3] = {
    {63, 63, 255}, {128, 0, 255}, {255, 255, 32}, {255, 0, 0},   {0, 255, 0},   {84, 253, 255},
    {255, 0, 255}, {64, 0, 255},  {255, 255, 32}, {255, 255, 42}, {255, 255, 52},
};
}  // namespace

void ObjOutline_Init() {
    GfxPostClut *w = MakeWork(&gObjOutline, kOutlineBytes, kPostClutOutline);
    if (w) ObjOutline_BuildClut(GfxPost_Clut(w));
}

// Neighbouring marks differ in red and green; mark 255 is black with alpha 0.
void ObjOutline_BuildClut(u32 *clut) {
    for (int i = 0; i < 255; i++) {
        // Steps of 8 survive the 5-bit channels of the 16-bit target. Values repeat every 32
        // marks, and 0 becomes 128 so that only mark 255 is black: mark 1 gives 8, mark 32 gives
        // 128.
        u32 v = static_cast<u32>(8 * i) & 0xFF;
        if (v == 0) v = 128;
        GfxPost_ClutSet(clut, i, v | v << 8 | 0x80000000u);
    }
    GfxPost_ClutSet(clut, 255, 0);
}

void ObjOutline_Draw() {
    if (!gObjOutline) return;
    GfxPostClut *w = Port_Ptr<GfxPostClut>(gObjOutline);
    Port_GsMarker(kGsMarkerOutline);
    GfxPost_UploadClut(w);
    // W1 as a 16-bit target, cleared, then the mark colours with their vertical and horizontal
    // differences in red and green.
    PostPut o{Dma_BeginDirect()};
    o.Ad();
    o.W(kGsFrame_1, kW1Frame16);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsXyoffset_1, Post_Xyoffset(kGfxOffsetX, kGfxOffsetY));
    o.W(kGsAlpha_1, kAlphaReplace);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, 0x3F80000000000000ull);
    o.End();
    o.Tag(16, 1, 1, 2, 0x55);
    for (u32 i = 0; i < 16; i++)
        o.Q(Post_Xyz(kGfxOffsetX + i * 512, kGfxOffsetY), Post_Xyz(kGfxOffsetX + i * 512 + 512, kGfxOffsetY + 448 * 16));
    o.Ad();
    // The upper word masks alpha, so the cleared 0 stays there.
    o.W(kGsFrame_1, kW1Frame16 | 0xFF000000ull << 32);
    o.End();
    Dma_EndDirect(o.p);
    GfxPost_DrawDepthClutAt(0, kPostZBlock, kPostClutOutline, 0x8000000044ull, 0, 0);
    GfxPost_AddFrame16(kPostW1Page, 0xFFFFFF00u);
    // Only red is writable here and only green in the next pass; subtracting a displaced copy
    // leaves 0 where both pixels have the same mark.
    GfxPost_DrawDepthClutAt(0, kPostZBlock, kPostClutOutline, kAlphaSub, 0, 8);
    GfxPost_AddFrame16(kPostW1Page, 0xFFFF00FFu);
    GfxPost_DrawDepthClutAt(0, kPostZBlock, kPostClutOutline, kAlphaSub, 16, 0);
    GfxPost_AddScreenFrame();
    // The edges into the picture's alpha: one row down, one row up, then in place.
    int page = static_cast<int>(Gfx_DrawPage());
    Gfx_ClearScreen(0xFFFFFF, 0);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    Dma_AddFrame(page, 8, 0xFFFFFF);
    Dma_AddColClamp(1);
    GfxPost_AddXyOffset(kGfxOffsetX, 0x7210);
    GfxPost_DrawTex16Texa(kPostW1Block, kAlphaReplace, 48);
    GfxPost_AddXyOffset(kGfxOffsetX, 0x71F0);
    GfxPost_DrawTex16Texa(kPostW1Block, kAlphaReplace, 48);
    GfxPost_AddXyOffset(kGfxOffsetX, kGfxOffsetY);
    // Drawn last so that the 48 of the displaced copies cannot overwrite the 128 on the edge
    // itself.
    GfxPost_DrawTex16Texa(kPostW1Block, kAlphaBlend, 128);
    Dma_AddFrame(page, 8, 0);
    // Every pixel darkened by 100 x its alpha / 128.
    o.p = Dma_BeginDirect();
    o.Ad();
    // Clamping stops dark pixels from wrapping to bright ones. Alpha 48 takes off about 37, alpha
    // 128 takes off 100.
    o.W(kGsColclamp, 1);
    o.W(kGsAlpha_1, kAlphaSubAd);
    o.W(kGsTest_1, 0x30000);
    o.W(kGsFba_1, 0);
    o.W(kGsPrim, 0x46);
    o.W(kGsRgbaq, 0x3F80000080646464ull);
    o.End();
    o.Tag(16, 1, 1, 2, 0x55);
    for (u32 i = 0; i < 16; i++)
        o.Q(Post_Xyz(kGfxOffsetX + i * 512, kGfxOffsetY), Post_Xyz(kGfxOffsetX + i * 512 + 512, kGfxOffsetY + 448 * 16));
    Dma_EndDirect(o.p);
}

void ObjOutline_Term() { FreeWork(&gObjOutline); }

void GfxAlphaKey_Init() {
    GfxPostClut *w = MakeWork(&gGfxAlphaKey, sizeof(GfxPostClut), kPostClutAlphaKey);
    if (w) GfxAlphaKey_BuildClut(GfxPost_Clut(w));
}

void GfxAlphaKey_BuildClut(u32 *clut) {
    for (int i = 0; i < 256; i++) GfxPost_ClutSet(clut, i, 0);
    for (int k = 0; k < 11; k++) {
        const u8 *c = kKeyColours[k];
        // For k = 3 this sets entry 247 to 0x300000FF, red at 48 / 128 strength.
        GfxPost_ClutSet(clut, 244 + k, c[0] | c[1] << 8 | c[2] << 16 | 48u << 24);
    }
}

void GfxAlphaKey_Draw() {
    if (!gGfxAlphaKey) return;
    Port_GsMarker(kGsMarkerAlphaKey);
    GfxPost_UploadClut(Port_Ptr<GfxPostClut>(gGfxAlphaKey));
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    GfxPost_DrawDepthClut(0, kPostZBlock, kPostClutAlphaKey, kAlphaBlend);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 0);
}

void GfxAlphaKey_Term() { FreeWork(&gGfxAlphaKey); }
