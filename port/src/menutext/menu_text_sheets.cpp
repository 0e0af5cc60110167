// The dialogue glyph sheets: the game's text engine registers each sheet's glyph table; with a
// dialogue font chosen, a sheet is redrawn into a taller one whose cells leave room for letters
// that rise above or hang below the game's cells, and each glyph sprite is mapped to its new cell.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "menutext/font_face.h"
#include "menutext/menu_text_state.h"
#include "port/menutext/menu_text.h"

namespace {
// Keeps a private copy of each registered glyph table and, for each of its four planes, packs the
// cells anew with extra rows above and below where the chosen font needs them. Rendering measures
// the game's own "H" once to learn cap height and baseline, takes the packed layout, and draws the
// font's letters into a new image. Mapping takes the same layout to tell a sprite where its cell
// went, so both must see the same choice, cap, baseline and sheet size. Tables and layouts are
// shared state under the text lock.
enum : unsigned {
    kSheetCount = 7,
    kPlanes = 4,
    kSheetCbpBase = 10752,
    kSheetCbpStep = 520,
    kSheetTexelsAfterPalette = 8,
    kGlyphsMax = 65536,
    kLineHeightMax = 64,
    kCellPosMask = 0x3FF,
    kCellSizeShift = 10,
    kCellSizeMask = 0x1F,
    kPlaneBit = 15,
    kSideMax = 1024,
    kScaleMax = 4,
    kLayoutHeightMax = 4096,
    kRoomMax = 64,
    kCapCode = 'H',
    kCalibrateAlpha = 64,
    kInkColumnAlpha = 32,
    kAlphaShift = 24,
    kRgbMask = 0x00FFFFFF,
    kCoverageFull = 255,
    // Output pixels at most: a 1,024-wide sheet at scale 4 may not ask for 16,384 rows.
    kOutPixelsMax = 4096 * 4096,
};

// u holds x in bits 0 to 9, width in bits 10 to 14 and the low plane bit in bit 15; v holds y,
// height and the high plane bit the same way.
struct SharedGlyph {
    unsigned short code, u, v;
};
static_assert(sizeof(SharedGlyph) == 6, "the text engine's 6-byte glyph records");

// A cell's place in the taller layout, in unscaled texels. h already includes the top and bottom
// rows; w of 0 marks a glyph that was left out.
struct SharedRect {
    int x, y, w, h, top, bottom;
};

// The first five fields are the inputs the layout was built from and are compared before reuse.
// rects is owned here and runs parallel to the sheet's glyphs, one entry per index.
struct SharedLayout {
    int choice, cap, baseline, width, sourceHeight;
    int height;
    SharedRect *rects;
};

// A count of 0 marks an empty slot. The sheet owns glyphs; cap and baseline are in texels,
// measured from the top of a cell.
struct SharedSheet {
    unsigned tbp, cbp;
    int count;
    int cap, baseline;
    bool calibrated;
    SharedGlyph *glyphs;
};

// Process lifetime, under the text lock: sheets stay registered for the whole run.
SharedSheet sSharedSheets[kSheetCount];
SharedLayout sSharedLayouts[kSheetCount][kPlanes];
// Goes up when a table is replaced or calibrated; atomic because MenuText_SharedGeneration reads
// it without the lock.
std::atomic<unsigned> sSharedGeneration;
// Tests of the renderer put their own redraw in.
MenuTextRenderGlyphsFn sRenderSeam;

struct Cell {
    int x, y, w, h, plane;
};
// For example, u = 45077 is 32768 + 12 * 1024 + 21: x 21, width 12, low plane bit 1. With the top
// bit of v set too, the plane is 3.
Cell CellOf(const SharedGlyph &g) {
    return Cell{g.u & static_cast<int>(kCellPosMask), g.v & static_cast<int>(kCellPosMask),
                g.u >> kCellSizeShift & static_cast<int>(kCellSizeMask),
                g.v >> kCellSizeShift & static_cast<int>(kCellSizeMask), 2 * (g.v >> kPlaneBit) + (g.u >> kPlaneBit)};
}

void FreeLayout(SharedLayout &l) {
    free(l.rects);
    l = SharedLayout{};
}

// The sheet of this texture: tbp is the sheet's and cbp one of its four palettes.
SharedSheet *SheetOf(unsigned tbp, unsigned cbp) {
    for (SharedSheet &s : sSharedSheets)
        if (s.count && s.tbp == tbp && cbp >= s.cbp && cbp < s.cbp + kPlanes) return &s;
    return nullptr;
}

// False for a letter the font lacks or one without an outline, such as a space. True guarantees a
// box wider and taller than zero, which DrawGlyph relies on when it divides by x1 - x0.
bool GlyphBox(const FontFace *f, unsigned code, int *glyph, int *x0, int *y0, int *x1, int *y1) {
    *glyph = FontFace_Glyph(f, code);
    return *glyph && stbtt_GetGlyphBox(&f->info, *glyph, x0, y0, x1, y1) && *x1 > *x0 && *y1 > *y0;
}

// The taller layout of one plane, reused while its inputs stay the same.
const SharedLayout *Layout(const FontFace *face, int choice, SharedSheet &s, int plane, int width, int height) {
    SharedLayout &l = sSharedLayouts[&s - sSharedSheets][plane];
    // The glyph table is not compared here, so registration has to free the layouts itself. A new
    // size or font replaces the plane's layout and ends the life of the old rects.
    if (l.rects && l.choice == choice && l.cap == s.cap && l.baseline == s.baseline && l.width == width &&
        l.sourceHeight == height)
        return &l;
    FreeLayout(l);
    l.rects = static_cast<SharedRect *>(calloc(static_cast<size_t>(s.count), sizeof(SharedRect)));
    if (!l.rects) return nullptr;
    // Font units to texels, so that capUnits spans the sheet's cap height.
    const double scale = static_cast<double>(s.cap) / face->capUnits;
    int cx = 1, cy = 1, shelf = 0, total = 1;
    for (int i = 0; i < s.count; i++) {
        const Cell c = CellOf(s.glyphs[i]);
        // Skipped entries keep the zero width from calloc. The last test makes sure a cell fits on
        // a fresh shelf, where cx is 1.
        if (c.plane != plane || !c.w || !c.h || c.x + c.w > width || c.y + c.h > height || c.w + 1 >= width) continue;
        int top = 0, bottom = 0, g, x0, y0, x1, y1;
        if (GlyphBox(face, s.glyphs[i].code, &g, &x0, &y0, &x1, &y1)) {
            // Font y grows upwards, sheet y downwards. With baseline 12 and scale 0.01, y1 = 1350
            // gives floor(-1.5) = -2, so two rows are added on top; y0 = -300 gives 15, so a cell
            // 13 high gets two below.
            const int above = static_cast<int>(std::floor(s.baseline - y1 * scale));
            const int below = static_cast<int>(std::ceil(s.baseline - y0 * scale));
            top = above < 0 ? -above : 0;
            bottom = below > c.h ? below - c.h : 0;
            if (top > static_cast<int>(kRoomMax)) top = kRoomMax;
            if (bottom > static_cast<int>(kRoomMax)) bottom = kRoomMax;
        }
        SharedRect &r = l.rects[i];
        r.w = c.w;
        r.h = c.h + top + bottom;
        r.top = top;
        r.bottom = bottom;
        // Cells sit side by side on shelves as high as their tallest cell, two texels apart and
        // one from the sheet's edge, so that neighbours do not touch.
        if (cx + c.w >= width) {
            cx = 1;
            cy += shelf + 2;
            shelf = 0;
        }
        r.x = cx;
        r.y = cy;
        cx += c.w + 2;
        if (r.h > shelf) shelf = r.h;
        if (cy + r.h + 1 > total) total = cy + r.h + 1;
    }
    // The height is rounded up to a power of two: a total of 130 gives 256. A total above 4096
    // would give 8192 and is refused.
    int h = 1;
    while (h < total) h *= 2;
    if (h > static_cast<int>(kLayoutHeightMax)) {
        FreeLayout(l);
        return nullptr;
    }
    l.choice = choice;
    l.cap = s.cap;
    l.baseline = s.baseline;
    l.width = width;
    l.sourceHeight = height;
    l.height = h;
    return &l;
}

unsigned AlphaOf(unsigned px) { return px >> kAlphaShift; }

// Cap and baseline from the sheet's first "H" on this plane; once per registration.
void Calibrate(SharedSheet &s, const unsigned *rgba, int plane, int width, int height) {
    for (int i = 0; i < s.count; i++) {
        if (s.glyphs[i].code != kCapCode) continue;
        const Cell c = CellOf(s.glyphs[i]);
        if (c.plane != plane || c.x + c.w > width || c.y + c.h > height) continue;
        // Rows with a pixel of sufficient alpha bound the letter. Ink in rows 2 to 11 gives cap 10
        // and baseline 12, the row just below the letter.
        int first = -1, last = -1;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
                if (AlphaOf(rgba[static_cast<size_t>(c.y + y) * width + c.x + x]) >= kCalibrateAlpha) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        if (first >= 0) {
            s.cap = last - first + 1;
            s.baseline = last + 1;
            s.calibrated = true;
            sSharedGeneration++;
        }
        // Only the first "H" that fits on this plane is looked at. If it has no ink, the sheet
        // stays uncalibrated and a later render tries again.
        return;
    }
}

// One glyph of the redrawn sheet: the game's cell enlarged, then the replacement letter over it.
// 1 when the letter was drawn.
int DrawGlyph(const FontFace *face, const SharedSheet &s, const SharedGlyph &gl, const SharedRect &r,
              const unsigned *rgba, int width, int scale, unsigned *out, int outW) {
    const Cell c = CellOf(gl);
    // The game's glyph is copied first, below the added top rows, so every early return that
    // follows leaves it in place as the fallback.
    for (int y = 0; y < c.h * scale; y++)
        for (int x = 0; x < c.w * scale; x++)
            out[static_cast<size_t>(scale * (r.y + r.top) + y) * outW + scale * r.x + x] =
                rgba[static_cast<size_t>(c.y + y / scale) * width + c.x + x / scale];
    int g, x0, y0, x1, y1;
    if (!GlyphBox(face, gl.code, &g, &x0, &y0, &x1, &y1) || !c.h) return 0;
    // The pixel with the highest alpha gives the colour of the whole new letter and the ceiling
    // for its alpha.
    unsigned maxA = 0, ink = 0;
    int left = -1;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            const unsigned px = rgba[static_cast<size_t>(c.y + y) * width + c.x + x];
            if (AlphaOf(px) > maxA) maxA = AlphaOf(px), ink = px & kRgbMask;
        }
    // The leftmost inked column is where the new letter will start, keeping the game's left
    // margin.
    for (int x = 0; x < c.w && left < 0; x++)
        for (int y = 0; y < c.h; y++)
            if (AlphaOf(rgba[static_cast<size_t>(c.y + y) * width + c.x + x]) >= kInkColumnAlpha) {
                left = x;
                break;
            }
    if (!maxA || left < 0) return 0;
    const float sy = static_cast<float>(s.cap) * scale / face->capUnits;
    // Letters too wide for the rest of the cell are squeezed, never stretched. With cell width 12,
    // left 2, scale 2 and a box of 1500 units, fit is 20 / 1500 = 0.0133; if sy is 0.02, sx
    // becomes 0.0133 and the height is unchanged.
    const float fit = static_cast<float>(c.w - left) * scale / static_cast<float>(x1 - x0);
    const float sx = fit < sy ? fit : sy;
    int bw, bh, ox, oy;
    unsigned char *bmp = FontFace_Bitmap(face, g, sx, sy, 0, 0, &bw, &bh, &ox, &oy);
    if (!bmp) return 0;
    const int rows = scale * r.h, cols = scale * c.w;
    // Cleared only once the bitmap exists, since clearing wipes the fallback copy.
    for (int y = 0; y < rows; y++)
        memset(out + static_cast<size_t>(scale * r.y + y) * outW + scale * r.x, 0, sizeof(unsigned) * cols);
    for (int by = 0; by < bh; by++) {
        // The row counts from the top of the enlarged cell, whose baseline moved down by r.top.
        // Rows and columns outside the cell are dropped so they cannot spill into a neighbour.
        const int row = scale * (s.baseline + r.top) + oy + by;
        if (row < 0 || row >= rows) continue;
        for (int bx = 0; bx < bw; bx++) {
            const int col = scale * left + bx;
            if (col >= cols) break;
            const unsigned cov = bmp[static_cast<size_t>(by) * bw + bx];
            // Coverage scaled to the game's alpha and rounded: with maxA 128, coverage 255 gives
            // 128 and coverage 128 gives 64.
            const unsigned a = (maxA * cov + kCoverageFull / 2) / kCoverageFull;
            out[static_cast<size_t>(scale * r.y + row) * outW + scale * r.x + col] = a << kAlphaShift | ink;
        }
    }
    free(bmp);
    return 1;
}
}  // namespace

void MenuText_RegisterGlyphs(unsigned tbp, unsigned cbp, const void *glyphs, int count, int lineHeight) {
    // The lower bound comes first because the subtraction is unsigned and would wrap. A palette at
    // 11272 is slot 1, and its texels must then start at 11280.
    if (cbp < kSheetCbpBase || (cbp - kSheetCbpBase) % kSheetCbpStep) return;
    const unsigned k = (cbp - kSheetCbpBase) / kSheetCbpStep;
    if (k >= kSheetCount || tbp != cbp + kSheetTexelsAfterPalette || count < 1 || count > static_cast<int>(kGlyphsMax) ||
        !glyphs || lineHeight < 1 || lineHeight > static_cast<int>(kLineHeightMax))
        return;
    MenuTextLock g;
    SharedSheet &s = sSharedSheets[k];
    const size_t bytes = sizeof(SharedGlyph) * static_cast<size_t>(count);
    // Registering an identical table again changes nothing, so calibration and layouts survive.
    if (s.count == count && s.tbp == tbp && s.cbp == cbp && memcmp(s.glyphs, glyphs, bytes) == 0) return;
    auto *copy = static_cast<SharedGlyph *>(malloc(bytes));
    if (!copy) return;
    memcpy(copy, glyphs, bytes);
    // The old table is freed only after the copy succeeded; a failed allocation leaves the former
    // sheet usable.
    free(s.glyphs);
    s.glyphs = copy;
    s.count = count;
    s.tbp = tbp;
    s.cbp = cbp;
    // An estimate until Calibrate measures real ink: the cell height of the first "H", or the line
    // height without one.
    s.cap = s.baseline = lineHeight;
    for (int i = 0; i < count; i++)
        if (copy[i].code == kCapCode) {
            const int h = CellOf(copy[i]).h;
            if (h) s.cap = s.baseline = h;
            break;
        }
    s.calibrated = false;
    sSharedGeneration++;
    // The rects were sized and indexed for the old table and must not outlive it.
    for (SharedLayout &l : sSharedLayouts[k]) FreeLayout(l);
}

bool MenuText_SheetKnownLocked(unsigned tbp, unsigned cbp) { return SheetOf(tbp, cbp) != nullptr; }

int MenuText_IsSharedTexture(unsigned tbp, unsigned cbp) {
    MenuTextLock g;
    return SheetOf(tbp, cbp) ? 1 : 0;
}

unsigned MenuText_SharedGeneration() { return sSharedGeneration.load(); }

unsigned *MenuText_RenderGlyphs(const unsigned *rgba, unsigned width, unsigned height, unsigned tbp, unsigned cbp,
                                int scale, unsigned *outW, unsigned *outH) {
    // The test redraw runs without the lock and before any argument checks.
    if (sRenderSeam) return sRenderSeam(rgba, width, height, tbp, cbp, scale, outW, outH);
    MenuTextLock g;
    const FontFace *face = MenuText_SharedFaceLocked();
    if (!face || !rgba || !outW || !outH || width < 1 || width > kSideMax || height < 1 || height > kSideMax ||
        scale < 1 || scale > static_cast<int>(kScaleMax))
        return nullptr;
    SharedSheet *s = SheetOf(tbp, cbp);
    if (!s) return nullptr;
    const int plane = static_cast<int>(cbp - s->cbp), w = static_cast<int>(width), h = static_cast<int>(height);
    // Must precede Layout, which is built from the cap and baseline this may change.
    if (!s->calibrated) Calibrate(*s, rgba, plane, w, h);
    // MenuText_GetSharedFont only reads an atomic, so calling it with the lock held cannot
    // deadlock.
    const SharedLayout *l = Layout(face, MenuText_GetSharedFont(), *s, plane, w, h);
    if (!l) return nullptr;
    const size_t ow = static_cast<size_t>(w) * scale, oh = static_cast<size_t>(l->height) * scale;
    // At scale 4 a sheet 1024 wide may have a layout of at most 1024 rows, as 4096 * 4096 is just
    // allowed.
    if (ow * oh > kOutPixelsMax) return nullptr;
    auto *out = static_cast<unsigned *>(calloc(ow * oh, sizeof(unsigned)));
    if (!out) return nullptr;
    int drawn = 0;
    for (int i = 0; i < s->count; i++)
        if (l->rects[i].w) drawn += DrawGlyph(face, *s, s->glyphs[i], l->rects[i], rgba, w, scale, out, static_cast<int>(ow));
    // With no letter replaced the result is null, not a plain enlargement. Otherwise the caller
    // receives the malloc-family buffer.
    if (!drawn) {
        free(out);
        return nullptr;
    }
    *outW = static_cast<unsigned>(ow);
    *outH = static_cast<unsigned>(oh);
    return out;
}

// Does not calibrate, so a mapping made before the first render may rest on the estimated cap and
// baseline; calibration then raises the generation.
int MenuText_MapGlyph(unsigned tbp, unsigned cbp, unsigned width, unsigned height, float u0, float v0, float u1,
                      float v1, float rect[8]) {
    MenuTextLock g;
    const FontFace *face = MenuText_SharedFaceLocked();
    if (!face || !rect || width < 1 || width > kSideMax || height < 1 || height > kSideMax) return 0;
    SharedSheet *s = SheetOf(tbp, cbp);
    if (!s) return 0;
    const int plane = static_cast<int>(cbp - s->cbp);
    const SharedLayout *l =
        Layout(face, MenuText_GetSharedFont(), *s, plane, static_cast<int>(width), static_cast<int>(height));
    if (!l) return 0;
    const float kNear = 0.01f, kHalf = 0.5f;
    for (int i = 0; i < s->count; i++) {
        const Cell c = CellOf(s->glyphs[i]);
        // Sprites are matched by texel centres: a cell at x 21 with width 12 needs u0 = 21.5 and
        // u1 = 33.5. The first matching glyph wins.
        if (std::fabs(u0 - (c.x + kHalf)) > kNear || std::fabs(v0 - (c.y + kHalf)) > kNear ||
            std::fabs((u1 - u0) - c.w) > kNear || std::fabs((v1 - v0) - c.h) > kNear || !l->rects[i].w)
            continue;
        const SharedRect &r = l->rects[i];
        // Unscaled texels; the last two values are the layout's size, by which a caller can
        // normalise the others.
        const float v[8] = {static_cast<float>(r.x),   static_cast<float>(r.y),      static_cast<float>(r.w),
                            static_cast<float>(r.h),   static_cast<float>(r.top),    static_cast<float>(r.bottom),
                            static_cast<float>(l->width), static_cast<float>(l->height)};
        memcpy(rect, v, sizeof v);
        return 1;
    }
    return 0;
}

void MenuText_RenderGlyphsSeamForTest(MenuTextRenderGlyphsFn fn) { sRenderSeam = fn; }

// Takes the lock itself, so it must be called without it, as MenuText_StartResetForTest does.
void MenuTextSheets_ResetForTest() {
    MenuTextLock g;
    for (unsigned k = 0; k < kSheetCount; k++) {
        free(sSharedSheets[k].glyphs);
        sSharedSheets[k] = SharedSheet{};
        for (SharedLayout &l : sSharedLayouts[k]) FreeLayout(l);
    }
}
