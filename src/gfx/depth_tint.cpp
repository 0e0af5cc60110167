// Stage depth tint and depth fog.
#include "gfx/depth_tint.h"

#include <cstring>

#include "gfx/gfx_post_put.h"
#include "maths/levels.h"

// Turns stage parameters into 256-entry colour tables and lays them over the picture by depth.
// Init clears the state and prepares the upload packets, loading fills the parameters and builds
// both tint tables, and drawing uploads one table before using it. Rebuild works from the
// parameters kept here, so it needs an earlier load. The fog has no parameters: its table is built
// once in its own init.
StgDepthTint gStgDepthTint[2];
GfxPostClut gGfxDepthFog;

namespace {

// A null record leaves the tint disabled but still with a full three-key curve, because the caller
// builds a table from it either way.
void LoadOne(StgDepthTint *s, GAddr rec) {
    static const u8 kDefaultKeys[6] = {0, 0, 128, 128, 255, 255};
    const u8 *key = kDefaultKeys;
    if (rec) {
        const StgDepthTintParam *p = Port_Ptr<StgDepthTintParam>(rec);
        s->enabled = p->flags & 1;
        s->additive = (p->flags >> 1) & 1;
        s->clearLast = (p->flags >> 2) & 1;
        s->r = f32::fromInt(p->r) / kColourByteMax;
        s->g = f32::fromInt(p->g) / kColourByteMax;
        s->b = f32::fromInt(p->b) / kColourByteMax;
        s->a = f32::fromInt(p->a) / kColourByteMax;
        key = p->key;
    } else {
        s->enabled = 0;
        s->clearLast = 0;
        s->additive = 1;
        s->r = s->g = s->b = kHalf;
        s->a = kOne;
    }
    for (int k = 0; k < 3; k++)
        s->curve.key[k].pos = Vec4{f32::fromInt(key[2 * k]), kZero, f32::fromInt(key[2 * k + 1]), kOne};
    s->curve.count = 3;
}

// Wraps instead of clamping: 256 becomes 0.
u32 Byte(f32 v) { return v.toUint() & 0xFF; }
}  // namespace

void StgDepthTint_Init(int cbp) {
    memset(gStgDepthTint, 0, sizeof gStgDepthTint);
    // Both tints share one palette address, so each draw must upload its own table first.
    for (StgDepthTint &s : gStgDepthTint) GfxClut_InitPacket(&s.tex, cbp + 4);
}

void StgDepthTint_LoadParams() {
    for (int i = 0; i < 2; i++) {
        LoadOne(&gStgDepthTint[i], GfxPost_Neighbours().stageList40(i));
        StgDepthTint_BuildClut(GfxPost_Clut(&gStgDepthTint[i].tex), &gStgDepthTint[i]);
    }
}

void StgDepthTint_Rebuild() {
    for (StgDepthTint &s : gStgDepthTint) StgDepthTint_BuildClut(GfxPost_Clut(&s.tex), &s);
}

void StgDepthTint_BuildClut(u32 *clut, const StgDepthTint *s) {
    f32 t[256];
    for (f32 &v : t) v = kZero;
    StgCurve_Build(&s->curve, t);
    for (int i = 0; i < 256; i++) {
        u32 c;
        if (i == 255 && s->clearLast) {
            c = 0;
        } else if (s->additive) {
            // Additive mode scales the colour by the curve and fixes alpha at 128; the other mode
            // keeps the colour constant and puts the curve in alpha.
            c = Byte(s->a * ((s->r * t[i]) * kColourFull)) | Byte(s->a * ((s->g * t[i]) * kColourFull)) << 8 |
                Byte(s->a * ((s->b * t[i]) * kColourFull)) << 16 | 128u << 24;
        } else {
            c = Byte(s->r * kColourByteMax) | Byte(s->g * kColourByteMax) << 8 | Byte(s->b * kColourByteMax) << 16 |
                Byte((t[i] * kColourFull) * s->a) << 24;
        }
        GfxPost_ClutSet(clut, i, c);
    }
}

void StgDepthTint_Draw() {
    const GfxPostNeighbours &n = GfxPost_Neighbours();
    int which = 0;
    // Neither has a starting value; the && chain reads them only after both calls succeed.
    f32 level, camY;
    if (!n.splitScreen() && n.waterLevel(&level) && GfxPost_CameraY(-1, &camY) && level < camY)
        which = 1;
    StgDepthTint &s = gStgDepthTint[which];
    if (!s.enabled) return;
    Gfx_AddDefaultEnv();
    GfxPost_UploadClut(&s.tex);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    GfxPost_DrawDepthClut(0, kPostZBlock, s.tex.cbp, s.additive ? kAlphaAddAs : kAlphaBlend);
}

void StgDepthTint_Term() {}

void GfxDepthFog_Init(int cbp) {
    memset(&gGfxDepthFog, 0, sizeof gGfxDepthFog);
    GfxClut_InitPacket(&gGfxDepthFog, cbp);
    GfxDepthFog_BuildClut(GfxPost_Clut(&gGfxDepthFog));
}

void GfxDepthFog_BuildClut(u32 *clut) {
    // Black throughout, with alpha falling from 255 at index 0 to 0 at index 255.
    for (int i = 0; i < 256; i++) GfxPost_ClutSet(clut, i, static_cast<u32>(255 - i) << 24);
}

void GfxDepthFog_Draw() {
    u32 page = Gfx_DrawPage();
    GfxPost_UploadClut(&gGfxDepthFog);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    GfxPost_ShiftHighWord(page, kPostZBlock, 896);
    // All marks to 0.
    Dma_AddFrame(static_cast<int>(kGfxPageZ), 8, 0xFFFFFF);
    // The frame mask protects the low 24 bits, so this clears only the top byte of each depth
    // word.
    Dma_AddFillRect(static_cast<int>(kGfxWindowX), static_cast<int>(kGfxWindowY), 512, 448, 0);
    GfxPost_DrawDepthClut(1, page * 32, gGfxDepthFog.cbp, kAlphaBlend);
    // Without this, later packets would keep drawing into the depth page.
    Dma_AddFrame(static_cast<int>(page), 8, 0);
}

void GfxDepthFog_Stub109928() {}
void GfxDepthFog_Stub109930() {}
