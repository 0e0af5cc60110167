// The stage's effect passes in the battle's draw, the colour curves that turn three keys into a
// 256-entry table, the depth blur and the heat haze.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stage.h"
#include "gfx/depth_tint.h"
#include "gfx/fade.h"
#include "gfx/gfx_glow.h"
#include "gfx/gfx_lens.h"
#include "gfx/gfx_water.h"
#include "gfx/stg_pan_blur.h"
#include "maths/levels.h"
#include "maths/quat.h"
#include "maths/rand.h"
#include "port/core/memory.h"
#include "port/overlay/gs_marker.h"
#include "stg_fx_private.h"
#include "sys/heap.h"
#include "vu0/vec.h"

using namespace stgfx;

namespace {
// The bits are 255.0, the level that becomes 1.0 in the table.
constexpr f32 kCurveLevelTop = F32(0x437F0000);
constexpr f32 kFollow = F32(0x3DCCCCCC);  // 0.099999994
// These are palette block numbers. A table of 256 four-byte entries fills four 256-byte blocks, so
// the depth blur's runs from 16004 to 16007 and ends just below the 16008 given to StgGlare_Init.
// Keep that spacing when moving one.
constexpr u32 kFogCbp = 16004, kHazeCbp = 16028;

// Battle state: from StgFx_Init to StgFx_Term.
struct FxState {
    GAddr fx;    // gStgFx: its one word is the disabled flag
    GAddr fog;   // gStgFog
    GAddr haze;  // gStgHaze, both views
};
FxState sFx;

// Null until StgFx_Init has allocated the word and again after StgFx_Term, so callers test the
// pointer before using it.
s32 *Disabled() { return sFx.fx ? Port_Ptr<s32>(sFx.fx) : nullptr; }

// In a key, x is a table index and z a level from 0 to 255; y plays no part.
StgCurveKey Key(int x, int z) { return StgCurveKey{Vec4{f32::fromInt(x), kZero, f32::fromInt(z), kOne}}; }
// Six bytes are read as three pairs of index and level: {0, 0, 222, 23, 255, 255} puts level 23 at
// index 222.
void SetKeys(StgCurve *c, const u8 *k) {
    for (int i = 0; i < 3; i++) c->key[i] = Key(k[2 * i], k[2 * i + 1]);
}

// Leaves the curve, the palette packet and the current offsets alone, so a reset does not snap the
// grid back to rest.
void HazeDefaults(StgHaze *h) {
    h->cols = kStgHazeCols;
    h->rows = kStgHazeRows;
    // Offsets are sixteenths of a texel, so 128 is a shift of up to 8 texels. The haze samples a
    // copy of half height, where 8 texels down are 16 screen lines.
    h->ampX = h->ampY = 128;
    h->color = 0x80808080u;
    h->period = 1;
    // Zero passes the modulo test in StgHaze_Step whatever the period, so the first step after a
    // reset picks fresh targets.
    h->frame = 0;
    h->follow = kFollow;
}

// The grids hold 20 x 50 cells and the step divides by the period: data beyond either is held in.
int ClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void HazeBuildClut(StgHaze *h, int cameraView) {
    f32 y = kZero;
    GfxPost_CameraY(cameraView, &y);
    // The haze weakens as the camera rises: full strength at height 0, half when the height equals
    // the stage's top.
    const f32 scale = kOne - kHalf * y / BtlStage_GetTop();
    f32 t[256];
    StgCurve_Build(&h->curve, t);
    StgClut_FromCurve(GfxPost_Clut(&h->packet), t, scale);
}

// A sprite rectangle from (u0, v0)..(u1, v1) texels to (x0, y0)..(x1, y1) pixels.
void Sprite(Put &o, u64 prim, int u0, int v0, int u1, int v1, int x0, int y0, int x1, int y1, int half, u32 rgba) {
    o.Ad();
    o.W(kGsPrim, prim);
    o.W(kGsRgbaq, Rgbaq(rgba));
    o.End();
    // The register list 0x5353 is read from its low digit as UV, XYZ, UV, XYZ: the sprite's two
    // corners, one quadword each.
    o.Tag(1, 1, 1, 4, 0x5353);
    o.Q(Uv(static_cast<u32>(u0 * 16 + half), static_cast<u32>(v0 * 16 + half)), Xyz(ScrX(x0), ScrY(y0)));
    o.Q(Uv(static_cast<u32>(u1 * 16 + half), static_cast<u32>(v1 * 16 + half)), Xyz(ScrX(x1), ScrY(y1)));
}
}  // namespace

// ---- the pass controller ----

void StgFx_Init() {
    sFx.fx = Heap_Alloc(16, 16, 0, 0);
    if (s32 *d = Disabled()) *d = 0;
    GfxPost_InitNop();
    StgHaze_Init(kHazeCbp);
    StgBlur_Init();
    ScrXfade_Init();
    StgFog_Init(kFogCbp);
    ScrWarp_Init();
    GfxWater_Init();
    GfxDepthFog_Init(16000);
    StgDepthTint_Init(15968);
    StgGlare_Init(16008);
    GfxLens_Init();
    StgPanBlur_Init(16024);
    StgTint_Init();
    // Comes last because it loads the stage's parameters into the blocks that the calls above
    // allocate.
    StgFx_Reset();
}

// Defaults go in first, then the stage's lists overwrite them. The order matters for the haze:
// without a list, StgHaze_SetParams sets just the curve and relies on the grid, amplitude and
// colour put back here.
void StgFx_Reset() {
    if (s32 *d = Disabled()) *d = 0;
    StgHaze_Reset();
    StgBlur_Reset();
    ScrXfade_Reset();
    StgFog_ResetColor();
    ScrWarp_Reset();
    StgDepthTint_Rebuild();
    StgGlare_Reset();
    GfxLens_Clear();
    StgTint_Reset();
    StgHaze_SetParams(BtlStage_GetListA0());
    StgFog_SetParams(BtlStage_GetList50());
    StgDepthTint_LoadParams();
    GfxWater_LoadStageColor();
    StgGlare_LoadParams();
}

void StgFx_Term() {
    StgHaze_Term();
    StgBlur_Term();
    ScrXfade_Term();
    StgFog_Term();
    ScrWarp_Term();
    GfxWater_Term();
    StgDepthTint_Term();
    StgGlare_Term();
    StgPanBlur_Term();
    GfxPost_TermNop();
    Heap_Free(sFx.fx);
    // With the handle cleared, StgFx_IsDisabled answers 1, so a late draw call returns early
    // instead of touching freed memory.
    sFx.fx = 0;
}

// Any non-zero value disables the passes. The setting does not outlast StgFx_Reset, which clears
// it, and is dropped if the word is not allocated.
void StgFx_SetDisabled(int off) {
    if (s32 *d = Disabled()) *d = off;
}
// Before StgFx_Init there is nothing to draw: the passes act as disabled.
int StgFx_IsDisabled() {
    const s32 *d = Disabled();
    return !d || *d != 0;
}

void StgFx_DrawPre() {
    if (StgFx_IsDisabled()) return;
    StgTint_Update();
    GfxDepthFog_Draw();
    StgDepthTint_Draw();
    // This battle flag holds back both the glare and the depth blur; the depth blur also needs
    // stage feature 3.
    const bool suppressed = (GfxPost_Neighbours().battleFlags() & kBwNoStageGlare) != 0;
    if (!suppressed) {
        StgGlare_Update();
        StgGlare_Draw();
    }
    if (BtlStage_HasFeature(3) && !suppressed) StgFog_Draw();
    if (BtlStage_HasFeature(13)) StgPanBlur_Draw();
    if (BtlStage_HasFeature(9)) StgHaze_DrawAll();
    StgTint_DrawBack();
}

// Draws the glare and the depth blur whatever the battle flag and feature 3 say, and leaves out
// the pan blur, the haze and the back tint.
void StgFx_DrawPreNoCheck() {
    if (StgFx_IsDisabled()) return;
    StgTint_Update();
    GfxDepthFog_Draw();
    StgDepthTint_Draw();
    StgGlare_Update();
    StgGlare_Draw();
    StgFog_Draw();
}

void StgFx_DrawNop() {}

void StgFx_DrawPost() {
    // Stands before the disabled test, so this fade is drawn even with the stage effects switched
    // off.
    Fade_DrawSlot2();
    if (StgFx_IsDisabled()) return;
    GfxWater_Draw();
    StgBlur_DrawAll();
    GfxLens_DrawFull();
    ScrWarp_Update();
}

void StgFx_DrawOverlay() {
    if (StgFx_IsDisabled()) return;
    ScrXfade_PostDraw();
    ScrXfade_Update();
    StgTint_DrawFront();
    StgTint_Release();
}

// ---- colour curves ----

namespace {
f32 sLastLevel;  // the level of the last point written, for the tail of the table

// The running entry count of the curve being built.
s32 AddPoint(s32 count, f32 *out, const Vec4 &p) {
    f32 z = p.z;
    if (z < kZero) z = kZero;
    if (z > kCurveLevelTop) z = kCurveLevelTop;
    out[count] = sLastLevel = z / kCurveLevelTop;
    // The count stops at 255, so further points overwrite the last entry instead of running off
    // the table.
    return count <= 254 ? count + 1 : count;
}
}  // namespace

void StgCurve_AddSegment(StgCurve *curve, f32 *out, const StgCurveKey *from, const StgCurveKey *to, int steps,
                         const Vec4 *tanOut0, const Vec4 *tanIn1) {
    // A negative count means the keys are out of order; the segment then adds nothing and the next
    // one carries on from the same entry.
    if (steps < 0) return;
    // StgCurve_Build hands over the outgoing tangent pointing back towards the first key; the sign
    // is turned here so that it points along the segment.
    Vec4 t0{-tanOut0->x, -tanOut0->y, -tanOut0->z, tanOut0->w};
    // A segment of no width is one point at its start: the step would be 0 / 0.
    if (steps == 0) {
        Vec4 p;
        Vec3_Hermite(&p, &from->pos, &to->pos, &t0, tanIn1, kZero);
        curve->count = AddPoint(curve->count, out, p);
        return;
    }
    const f32 n = f32::fromInt(steps);
    // Both ends are included, so n steps give n + 1 points. Each point goes to the next free entry
    // and just its z is kept: the entry follows from the step number, not from the x that the
    // curve yields.
    for (int i = 0; i <= steps; i++) {
        Vec4 p;
        Vec3_Hermite(&p, &from->pos, &to->pos, &t0, tanIn1, f32::fromInt(i) / n);
        curve->count = AddPoint(curve->count, out, p);
    }
}

// Fills all 256 entries of out. At the middle key both tangents lie along the line between the
// outer keys, which carries the curve through it without a corner. Keys at 0, 222 and 255 give 223
// points in entries 0 to 222, then 34 more from entry 223; the last two of those both land on
// entry 255, which ends at the third key's level.
void StgCurve_Build(const StgCurve *src, f32 *out) {
    // Works on a copy because the running count is kept in the curve; the caller's keys and count
    // stay as they were.
    StgCurve c = *src;
    Vec4 d20, d21, d01, d02, inDir, outDir;
    Vec3_Sub(&d20, &c.key[2].pos, &c.key[0].pos);
    Vec3_Sub(&d21, &c.key[2].pos, &c.key[1].pos);
    Vec3_Sub(&d02, &c.key[0].pos, &c.key[2].pos);
    Vec3_Sub(&d01, &c.key[0].pos, &c.key[1].pos);
    Vec3_Normalize(&inDir, &d20);
    Vec3_Normalize(&outDir, &d02);
    Vec4 tanIn1, tanOut1;
    Vec3_Scale(&tanIn1, &inDir, Vec3_Length(&d21));
    Vec3_Scale(&tanOut1, &outDir, Vec3_Length(&d01));
    const Vec4 none{kZero, kZero, kZero, kZero};  // the outer keys have no tangents
    c.count = 0;
    // Cleared so that keys yielding no points at all leave a table of zeros, not the tail of the
    // curve built before.
    sLastLevel = kZero;
    int first = ClampInt(c.key[0].pos.x.toInt(), 0, 256);
    for (int i = 0; i < first; i++) out[c.count++] = kZero;
    // A first key at 256 or beyond has filled the whole table, and the next point would otherwise
    // be written to out[256].
    if (c.count > 255) c.count = 255;
    const int x0 = c.key[0].pos.x.toInt(), x1 = c.key[1].pos.x.toInt(), x2 = c.key[2].pos.x.toInt();
    // Steps past the table's end only rewrite its last entry: at most 256 are walked.
    StgCurve_AddSegment(&c, out, &c.key[0], &c.key[1], ClampInt(x1 - x0, -1, 256), &none, &tanIn1);
    // A negative distance of any size becomes -1, which StgCurve_AddSegment skips.
    StgCurve_AddSegment(&c, out, &c.key[1], &c.key[2], ClampInt(x2 - x1, -1, 256), &tanOut1, &none);
    if (c.count < 256) {
        // Entries past the last key hold its level: with keys from 0 to 200 in order, the two
        // segments write 202 points and entries 202 to 255 repeat the last.
        for (int i = c.count; i < 256; i++) out[i] = sLastLevel;
    }
}

void StgClut_FromCurve(u32 *clut, const f32 *curve, f32 scale) {
    for (int i = 0; i < 256; i++) {
        // The level goes into the alpha byte alone and the colour bits stay zero. Results above
        // 255 wrap through the mask; they are not held at the top.
        u32 a = (scale * curve[i] * kColourFull).toUint();
        GfxPost_ClutSet(clut, i, (a & 0xFF) << 24);
    }
}

// ---- depth blur ----

StgFog *StgFog_Get() { return sFx.fog ? Port_Ptr<StgFog>(sFx.fog) : nullptr; }

void StgFog_Init(int cbp) {
    sFx.fog = Heap_Alloc(sizeof(StgFog), 64, 0, 0);
    StgFog *f = StgFog_Get();
    if (!f) return;
    memset(f, 0, sizeof *f);
    // Must follow the memset, which would wipe the packet.
    GfxClut_InitPacket(&f->tex, cbp);
    f->cbp = static_cast<u32>(cbp);
    f->color = 0x80808080u;
}

void StgFog_Term() {
    Heap_Free(sFx.fog);
    sFx.fog = 0;
}

void StgFog_SetColor(int r, int g, int b, int a) {
    if (StgFog *f = StgFog_Get())
        f->color = static_cast<u32>(r & 0xFF) | static_cast<u32>(g & 0xFF) << 8 | static_cast<u32>(b & 0xFF) << 16 |
                   static_cast<u32>(a & 0xFF) << 24;
}
void StgFog_ResetColor() {
    if (StgFog *f = StgFog_Get()) f->color = 0x80808080u;
}
// Hands out the live curve. Edits to its keys reach the palette when StgFog_RebuildClut runs,
// since StgFog_Draw uploads the table without rebuilding it.
StgCurve *StgFog_GetCurve() {
    StgFog *f = StgFog_Get();
    return f ? &f->pt : nullptr;
}

void StgFog_RebuildClut() {
    StgFog *f = StgFog_Get();
    if (!f) return;
    f32 t[256];
    StgCurve_Build(&f->pt, t);
    u32 *clut = GfxPost_Clut(&f->tex);
    StgClut_FromCurve(clut, t, kOne);
    // Done after the curve is written, because StgClut_FromCurve fills this entry too.
    if (f->clearLast) clut[255] = 0;
}

void StgFog_SetParams(GAddr params) {
    StgFog *f = StgFog_Get();
    if (!f) return;
    if (params) {
        const StgFogParams *p = Port_Ptr<StgFogParams>(params);
        f->clearLast = (p->flags >> 1) & 1;
        SetKeys(&f->pt, p->key);
    } else {
        // The fallback stays low, reaching level 23 at index 222, and then climbs steeply to 255
        // over the last 33 indexes.
        static const u8 kKeys[6] = {0, 0, 222, 23, 255, 255};
        f->clearLast = 1;
        SetKeys(&f->pt, kKeys);
    }
    StgFog_RebuildClut();
}

// Works in three passes: depth looked up in the palette is written to the frame's alpha, the frame
// is shrunk to 256 x 224 in the work page, and that copy is stretched back over the frame,
// weighted by the stored alpha. The detail lost in shrinking is the blur.
void StgFog_Draw() {
    StgFog *f = StgFog_Get();
    if (!f) return;
    Port_GsMarker(32);
    GfxPost_UploadClut(&f->tex);
    // The mask protects the colour bits, so the depth pass changes nothing but alpha.
    Dma_AddFrame(static_cast<int>(Gfx_DrawPage()), 8, 0xFFFFFF);
    // Depth is the source of the next draw, so writes to it are turned off around it and restored
    // after.
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    GfxPost_DrawDepthClut(0, kDepthBlock, f->cbp, 0x8000000048ull);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 0);
    Put o = Begin();
    o.Ad();
    o.W(kGsFrame_1, Frame(kWorkPage, 4));
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsTest_1, kTestAlways);
    o.W(kGsTex0_1, Tex32(DrawBlock(), 8, 9, 9, 0, 1));
    o.End();
    Dma_PutTexStrips(&o.p, 0, 0, 256, 224, 0, 0, 0, 0, 512, 448, 0, 0, 0x80808080u, 1);
    o.Ad();
    // Alpha is masked here, so the copy cannot alter the weights it is being blended with.
    o.W(kGsFrame_1, DrawFrame(0xFF000000u));
    o.W(kGsAlpha_1, 0x8000000054ull);
    // The work page has just been drawn to and is now read as a texture; without the flush the GS
    // could sample stale cached texels.
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(kWorkBlock, 4, 8, 8, 0, 1));
    o.End();
    Dma_PutTexStrips(&o.p, 0, 0, 512, 448, 0, 0, 0, 0, 256, 224, 8, 8, 0x80808080u, 1);
    Finish(o);
    Port_GsMarker(33);
}

// ---- heat haze ----

StgHaze *StgHaze_Get(int view) {
    // Both views sit side by side in one allocation. Any other view number gives null, which turns
    // the setters into no-ops.
    return sFx.haze && (view == 0 || view == 1) ? Port_Ptr<StgHaze>(sFx.haze) + view : nullptr;
}

void StgHaze_Init(int cbp) {
    sFx.haze = Heap_Alloc(2 * sizeof(StgHaze), 64, 0, 0);
    for (int v = 0; v < 2; v++) {
        StgHaze *h = StgHaze_Get(v);
        if (!h) return;
        memset(h, 0, sizeof *h);
        // Both views name the same palette blocks, so each must upload its own table right before
        // drawing, as StgHaze_Draw does.
        GfxClut_InitPacket(&h->packet, cbp);
        HazeDefaults(h);
    }
}

void StgHaze_Reset() {
    for (int v = 0; v < 2; v++)
        if (StgHaze *h = StgHaze_Get(v)) HazeDefaults(h);
}

void StgHaze_Term() {
    Heap_Free(sFx.haze);
    sFx.haze = 0;
}

void StgHaze_SetParams(GAddr params) {
    for (int v = 0; v < 2; v++) {
        StgHaze *h = StgHaze_Get(v);
        if (!h) return;
        if (!params) {
            static const u8 kKeys[6] = {0, 128, 200, 128, 255, 255};
            SetKeys(&h->curve, kKeys);
            continue;
        }
        const StgHazeParam *p = Port_Ptr<StgHazeParam>(params);
        StgHaze_SetGrid(v, p->cols, p->rows);
        h->ampX = p->ampX;
        h->ampY = p->ampY;
        h->period = p->period < 1 ? 1 : p->period;  // 0 would divide by zero
        h->color = p->color;
        h->follow = p->follow;
        SetKeys(&h->curve, p->key);
    }
}

void StgHaze_SetGrid(int view, int cols, int rows) {
    if (StgHaze *h = StgHaze_Get(view)) {
        h->cols = ClampInt(cols, 0, kStgHazeCols);
        h->rows = ClampInt(rows, 0, kStgHazeRows);
    }
}
void StgHaze_SetAmplitude(int view, int x, int y) {
    if (StgHaze *h = StgHaze_Get(view)) h->ampX = x, h->ampY = y;
}
void StgHaze_SetColor(int view, int r, int g, int b, int a) {
    if (StgHaze *h = StgHaze_Get(view))
        h->color = static_cast<u32>(r & 0xFF) | static_cast<u32>(g & 0xFF) << 8 | static_cast<u32>(b & 0xFF) << 16 |
                   static_cast<u32>(a & 0xFF) << 24;
}
void StgHaze_SetSpeed(int view, int period, f32 follow) {
    if (StgHaze *h = StgHaze_Get(view)) {
        h->period = period < 1 ? 1 : period;
        h->follow = follow;
    }
}
// No rebuild is needed after editing this curve, as StgHaze_DrawView makes the palette anew on
// each draw.
StgCurve *StgHaze_GetCurve(int view) {
    StgHaze *h = StgHaze_Get(view);
    return h ? &h->curve : nullptr;
}
void StgHaze_RebuildClut(int view) {
    if (StgHaze *h = StgHaze_Get(view)) HazeBuildClut(h, 0);
}

// Each cell drifts towards a random target that is replaced every `period` steps. With follow at
// about 0.1, a cell 45 units away moves 4 in one step, then 4 of the remaining 41, so it slows as
// it nears. In split screen a view uses half the columns, for half the width.
void StgHaze_Step(StgHaze *h, int split) {
    const int c = split ? h->cols / 2 : h->cols;
    const int rows = h->rows;
    const int period = h->period < 1 ? 1 : h->period;
    if (c > 0 && rows > 0) {
        if (h->frame % period == 0)
            for (int r = 0; r < rows; r++)
                for (int k = 0; k < c; k++) {
                    h->targetX[r][k] = static_cast<s8>(Rand_IntRange(-h->ampX, h->ampX));
                    h->targetY[r][k] = static_cast<s8>(Rand_IntRange(-h->ampY, h->ampY));
                }
        // Offsets are bytes: a move of any size wraps within one.
        auto move = [&](s8 cur, s8 target) {
            const int step = (h->follow * f32::fromInt(target - cur)).toInt();
            return static_cast<s8>(static_cast<u8>(static_cast<u32>(cur) + static_cast<u32>(step)));
        };
        for (int r = 0; r < rows; r++)
            for (int k = 0; k < c; k++) {
                h->curX[r][k] = move(h->curX[r][k], h->targetX[r][k]);
                h->curY[r][k] = move(h->curY[r][k], h->targetY[r][k]);
            }
    }
    h->frame++;
}

void StgHaze_Draw(StgHaze *h, int split, int view) {
    const int c = split ? h->cols / 2 : h->cols, rows = h->rows;
    // One column (or one row) spans no strip: the spacing would divide by zero.
    if (c < 2 || rows < 2) return;
    // Split view 0 covers pixels 0 to 255 and view 1 covers 256 to 511; unsplit, the view number
    // is ignored and the width is 512.
    const int x0 = split && view == 1 ? 256 : 0, x1 = split && view == 0 ? 256 : 512, w = split ? 256 : 512;
    GfxPost_UploadClut(&h->packet);
    Dma_AddFrame(static_cast<int>(Gfx_DrawPage()), 8, 0xFFFFFF);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 1);
    GfxPost_DrawDepthClut(0, kDepthBlock, h->packet.cbp, kAlphaBlend);
    Dma_AddZbuf(static_cast<int>(kGfxPageZ), 0);
    Put o = Begin();
    o.Ad();
    o.W(kGsTest_1, kTestAlways);
    o.W(kGsZbuf_1, kZbufOff);
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(DrawBlock(), 8, 9, 9, 1, 1));
    o.W(kGsFrame_1, Frame(kWorkPage, 8));
    o.W(kGsScissor_1, Scissor(0, static_cast<u32>(w - 1), 0, 223));
    // Limits sampling to this view's part of the frame, so the other half of a split screen cannot
    // bleed into the copy.
    o.W(kGsClamp_1, Clamp(static_cast<u32>(x0), static_cast<u32>(x1 - 1), 0, 447));
    o.End();
    // The copy keeps its width, halves its height and starts at the work page's left edge for
    // either view, which is why the later texture clamp begins at 0.
    Sprite(o, kPrimSprite, x0, 0, x0 + w, 448, 0, 0, w, 224, 0, 0x80808080u);
    o.Ad();
    o.W(kGsTexflush, 0);
    o.W(kGsTex0_1, Tex32(kWorkBlock, 8, 9, 9, 1, 1));
    o.W(kGsFrame_1, DrawFrame());
    o.W(kGsScissor_1, Scissor(static_cast<u32>(x0), static_cast<u32>(x1 - 1), 0, 447));
    o.W(kGsClamp_1, Clamp(0, static_cast<u32>(w - 1), 0, 223));
    // Blends by the alpha already in the frame, which the depth pass above has filled from the
    // curve.
    o.W(kGsAlpha_1, kAlphaBlendAd);
    o.End();
    const int n = rows - 1;
    const s8 *cx = &h->curX[0][0], *cy = &h->curY[0][0];
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    for (int r = 0; r < n; r++) {
        o.Ad();
        o.W(kGsPrim, kPrimStrip);
        o.W(kGsRgbaq, Rgbaq(h->color));
        o.End();
        o.Tag(static_cast<u32>(c), 1, 1, 4, 0x5353);
        const int yTop = r * 448 / n, yBot = (r + 1) * 448 / n, vTop = r * 224 / n, vBot = (r + 1) * 224 / n;
        for (int k = 0; k < c; k++) {
            // Positions are in sixteenths of a pixel, and dividing by c - 1 puts the last column
            // exactly on the right edge: 5 columns over 512 pixels fall at 0, 2048, 4096, 6144 and
            // 8192.
            const int x = k * w * 16 / (c - 1);
            // The row stride is the full grid width even when fewer columns are used. As r ends at
            // rows - 2, the extra 1 stays inside the grid at the last column too.
            const int top = r * kStgHazeCols + k, bot = top + 1;  // the next column's bytes, as drawn
            u32 u0 = static_cast<u32>(clamp(x + cx[top], w * 16) + 8);
            // 3584 is the copy's 224 lines in sixteenths; the clamp keeps a shifted corner from
            // going past its edges.
            u32 v0 = static_cast<u32>(clamp(vTop * 16 + cy[top], 3584) + 8);
            u32 u1 = static_cast<u32>(clamp(x + cx[bot], w * 16) + 8);
            u32 v1 = static_cast<u32>(clamp(vBot * 16 + cy[bot], 3584) + 8);
            // x is already in sixteenths, so just the window origin is added; ScrX(x) would
            // multiply it again.
            const u32 sx = static_cast<u32>(x0 * 16 + x) + ScrX(0);
            o.Q(Uv(u0, v0), Xyz(sx, ScrY(yTop)));
            o.Q(Uv(u1, v1), Xyz(sx, ScrY(yBot)));
        }
    }
    Finish(o);
}

void StgHaze_DrawView(int split, int view) {
    StgHaze *h = StgHaze_Get(view);
    if (!h) return;
    // Rebuilt on each draw because the strength depends on the camera's current height.
    HazeBuildClut(h, split ? view : -1);
    // While the battle is paused the offsets hold still, but the haze is still drawn with them.
    if (!Frozen()) StgHaze_Step(h, split);
    StgHaze_Draw(h, split, view);
}

void StgHaze_DrawAll() {
    const GfxPostNeighbours &n = GfxPost_Neighbours();
    // Two halves are drawn only when a camera exists, the screen is split, no demo camera runs and
    // the current split is on; otherwise view 0 covers the whole screen.
    if (!n.camExists() || !n.splitScreen() || n.demoCam() || !n.curSplit()) {
        StgHaze_DrawView(0, 0);
        return;
    }
    StgHaze_DrawView(1, 0);
    StgHaze_DrawView(1, 1);
}
