// Text lines, headings and name strips: texts with no lettering on the disc, drawn with whatever
// listed font can draw them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/menu_text_lines.h"

namespace {
// Line sizes are in pixels, while the heading values from the cap to the pad are in texels of a
// small row that is multiplied by kHeadingScale for output: the row of 42 comes out 168 pixels
// high.
enum : int {
    kLineKinds = 2,
    kOpenAttempts = 4,
    kCapMin = 4,
    kCapMax = 256,
    kPadMax = 64,
    kGlyphsMax = 160,
    kAdvanceMax = 4096,
    kHeadingScale = 4,
    kHeadingCap = 22,
    kHeadingAdvanceMax = 1000,
    kHeadingExtra = 26,      // row width over the text's advance
    kHeadingRow = 42,
    kHeadingBaseline = 30,
    kHeadingMargin = 8,
    kHeadingPad = 8,         // the margin, in the heading's texels
    kStripWidth = 512,
};

// Under the text lock; the faces live until replaced (or a test reset).
FontFace sLineFace[kLineKinds];
// The font choice open in the matching face. Choices count from 1, so 0 means the face is closed.
int sLineChoice[kLineKinds];
// Goes up when an open line face is dropped and at each attempt to open another, so an unchanged
// value means earlier measurements still fit the faces.
unsigned sLineGeneration;
FontFace sNameFace;
int sNameChoice;

// Counts a change only if a face was open, so repeated calls while no font can be picked leave the
// generation steady.
void CloseLine(int kind) {
    if (sLineChoice[kind]) sLineGeneration++;
    FontFace_Close(&sLineFace[kind]);
    sLineChoice[kind] = 0;
}

// Needs the text lock held. The result points into sLineFace, so a later call that switches fonts
// changes what it refers to; fetch it again after releasing the lock.
const FontFace *LineFace(int kind) {
    const int role = kind == MENU_TEXT_LINE_MENU ? MENU_TEXT_MENU : MENU_TEXT_DIALOGUE;
    // A failed open goes round again and picks afresh, since the offers may differ by then. After
    // four failures the kind has no face.
    for (int attempt = 0; attempt < kOpenAttempts; attempt++) {
        int wanted = kind == MENU_TEXT_LINE_MENU ? MenuText_GetFont() : MenuText_GetSharedFont();
        if (kind == MENU_TEXT_LINE_MENU && wanted == 0) wanted = MenuText_WantedMenuChoiceLocked();
        int pick = 0;
        const int count = MenuText_FontCountLocked();
        if (wanted && MenuText_OffersLocked(wanted, role)) pick = wanted;
        // Without a usable wanted font, the lowest-numbered one offered for this role wins, and
        // failing that the lowest offered at all.
        for (int c = 1; c <= count && !pick; c++)
            if (MenuText_OffersLocked(c, role)) pick = c;
        for (int c = 1; c <= count && !pick; c++)
            if (MenuText_OffersAnyLocked(c)) pick = c;
        if (!pick) {
            CloseLine(kind);
            return nullptr;
        }
        if (pick == sLineChoice[kind]) return &sLineFace[kind];
        // The old face is closed and its choice cleared before the open, so a failure can't leave
        // a choice number that matches a closed face.
        FontFace_Close(&sLineFace[kind]);
        sLineChoice[kind] = 0;
        sLineGeneration++;
        if (MenuText_OpenChoiceLocked(pick, &sLineFace[kind])) {
            sLineChoice[kind] = pick;
            return &sLineFace[kind];
        }
    }
    return nullptr;
}

// Lenient UTF-8: anything malformed or unprintable becomes "?"; a byte that breaks a sequence is
// read again as the next character.
void DecodeLenient(const char *text, std::vector<unsigned> &out) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        const unsigned c = *p++;
        // n is the number of continuation bytes and min the smallest code point that length may
        // carry. E2 82 AC gives n = 2 and cp = 2, then 130, then 0x20AC.
        int n;
        unsigned cp, min;
        if (c < 0x80) n = 0, cp = c, min = 0;
        else if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07, min = 0x10000;
        else n = -1, cp = '?', min = 0;
        bool broken = n < 0;
        for (int i = 0; i < n; i++) {
            // The offending byte is not consumed: C3 41 yields "?" and then "A". The terminating
            // zero also fails this test, so a sequence cut short never reads past the end.
            if (*p < 0x80 || *p > 0xBF) {
                broken = true;
                break;
            }
            cp = cp << 6 | (*p++ & 0x3F);
        }
        // cp < min catches overlong forms, such as E0 80 80, which decodes to 0. Control codes and
        // surrogates are replaced too.
        if (broken || cp < min || cp < 32 || cp > 0x10FFFF || (cp >= 127 && cp <= 159) || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = '?';
        out.push_back(cp);
    }
}

// Lays a line out; with `image` set, draws it too. The advance, or 0.
int LineLayout(int kind, const char *text, int cap, int pad, unsigned char **image, int *w, int *h, int *base) {
    *w = *h = *base = 0;
    if (image) *image = nullptr;
    if (kind < 0 || kind >= kLineKinds || !text || cap < kCapMin || cap > kCapMax || pad < 0 || pad > kPadMax) return 0;
    const FontFace *face = LineFace(kind);
    if (!face || face->capUnits <= 0 || !text[0]) return 0;
    // Font units to pixels, chosen so capitals stand exactly cap pixels high: with capUnits 700
    // and cap 35 the scale is 0.05.
    const float scale = static_cast<float>(cap) / static_cast<float>(face->capUnits);
    std::vector<unsigned> codes;
    DecodeLenient(text, codes);
    const int question = FontFace_Glyph(face, '?');
    std::vector<int> glyphs;
    for (unsigned c : codes) {
        // Longer texts are cut after 160 glyphs, not refused.
        if (glyphs.size() >= kGlyphsMax) break;
        int g = FontFace_Glyph(face, c);
        // Glyph 0 means the font lacks the character. If it lacks "?" as well, the character is
        // dropped and takes no space.
        if (!g) g = question;
        if (g) glyphs.push_back(g);
    }
    if (glyphs.empty()) return 0;
    std::vector<float> pos(glyphs.size());
    float sum = 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        // Kerning belongs to the pair, so it moves the pen before this glyph's position is stored.
        // The pen stays fractional so rounding errors don't add up along the line.
        if (i > 0) sum += static_cast<float>(stbtt_GetGlyphKernAdvance(&face->info, glyphs[i - 1], glyphs[i])) * scale;
        pos[i] = sum;
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&face->info, glyphs[i], &adv, &lsb);
        sum += static_cast<float>(adv) * scale;
    }
    // Written as a negated test so that a NaN sum is refused as well.
    if (!(sum <= static_cast<float>(kAdvanceMax))) return 0;
    const int advance = static_cast<int>(std::ceil(sum));
    if (advance <= 0) return 0;
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&face->info, &asc, &desc, &gap);
    const int ascent = static_cast<int>(std::ceil(static_cast<float>(asc) * scale));
    // The font's descent is negative below the baseline, hence the sign change.
    const int descent = static_cast<int>(std::ceil(static_cast<float>(-desc) * scale));
    *w = advance + 2 * pad;
    *h = std::max(ascent + descent + 2 * pad, cap + 2 * pad);
    *base = ascent + pad;
    // Measuring stops here, after the same steps as drawing, so a measured size always equals the
    // drawn one.
    if (!image) return advance;
    // Zeroed because the glyphs are merged into it by maximum. The caller releases it with free.
    unsigned char *canvas = static_cast<unsigned char *>(calloc(static_cast<size_t>(*w) * *h, 1));
    if (!canvas) return 0;
    for (size_t i = 0; i < glyphs.size(); i++) {
        // The whole part of the pen places the bitmap and the rest goes to the rasteriser: 12.75
        // draws at column 12 with a shift of 0.75.
        const float fp = std::floor(pos[i]);
        int gw, gh, ox, oy;
        unsigned char *bm = FontFace_Bitmap(face, glyphs[i], scale, scale, pos[i] - fp, 0, &gw, &gh, &ox, &oy);
        if (!bm) continue;
        const int x0 = pad + static_cast<int>(fp) + ox, y0 = *base + oy;
        for (int y = 0; y < gh; y++) {
            // Ink can reach outside the advance box, above all with a pad of 0, so each row and
            // column is clipped to the canvas.
            if (y0 + y < 0 || y0 + y >= *h) continue;
            for (int x = 0; x < gw; x++) {
                if (x0 + x < 0 || x0 + x >= *w) continue;
                unsigned char &d = canvas[static_cast<size_t>(y0 + y) * *w + x0 + x];
                // Where neighbouring glyphs overlap, the stronger coverage stays; a sum could wrap
                // past 255.
                d = std::max(d, bm[static_cast<size_t>(y) * gw + x]);
            }
        }
        free(bm);
    }
    *image = canvas;
    return advance;
}

// The heading style over a text: its advance at cap 22, or 0.
int HeadingLabel(const char *text, MenuLabel *label) {
    if (!text) return 0;
    const size_t n = strlen(text);
    if (n < 1 || n > kLabelTextMax) return 0;
    int w, h, base;
    // Only measures, with no pad. The row width follows from it: an advance of 100 makes a row of
    // 126 texels.
    const int advance = LineLayout(MENU_TEXT_LINE_MENU, text, kHeadingCap, 0, nullptr, &w, &h, &base);
    if (advance < 1 || advance > kHeadingAdvanceMax) return 0;
    memset(label, 0, sizeof *label);
    label->rowHeight = kHeadingRow;
    label->rowWidth = advance + kHeadingExtra;
    label->cap = kHeadingCap;
    label->baseline = kHeadingBaseline;
    label->margin = kHeadingMargin;
    label->widthMilli = 1000;
    label->top = 0xFFBE2F;
    label->bottom = 0xFF2222;
    label->outline = 0x7C3025;
    label->outlineBottom = 0x64180C;
    label->bevelLight = 0xA86C5B;
    label->bevelDark = 0x180603;
    label->bevelMilli = 1000;
    label->outlineMilli = 3000;
    label->outerMilli = 2000;
    label->outerColor = 0xFFEED8;
    memcpy(label->text, text, n + 1);
    return advance;
}

// A label drawn at a resolution and pasted into its whole rectangle; null on failure.
unsigned *PastedRow(const FontFace *face, const MenuLabel *label, int resolution, int *w, int *h) {
    MenuTextRow row;
    // On success row.px belongs to this function and is freed below, whether or not the image
    // could be allocated.
    if (!menu_text_row(face, label, resolution, &row)) return nullptr;
    const int W = label->rowWidth * resolution, Hh = label->rowHeight * resolution;
    unsigned *image = static_cast<unsigned *>(malloc(static_cast<size_t>(W) * Hh * 4));
    if (image) {
        row_paste(image, W, 0, 0, W, Hh, &row);
        *w = W;
        *h = Hh;
    }
    free(row.px);
    return image;
}

// The menu face comes first. Otherwise the choices are tried in order, and one that fails to open
// is passed over for the next; sNameFace keeps the one that opened.
const FontFace *NameFace() {
    if (const FontFace *menu = MenuText_MenuFaceLocked()) return menu;
    const int count = MenuText_FontCountLocked();
    for (int c = 1; c <= count; c++) {
        if (!MenuText_AvailableLocked(c, MENU_TEXT_MENU)) continue;
        if (c == sNameChoice) return &sNameFace;
        FontFace_Close(&sNameFace);
        sNameChoice = 0;
        if (MenuText_OpenChoiceLocked(c, &sNameFace)) {
            sNameChoice = c;
            return &sNameFace;
        }
    }
    return nullptr;
}

// Returns RGBA pixels for the caller to free. Alpha is rescaled from a full value of 128: 128
// becomes 255 and 64 becomes 127.
unsigned char *RenderName(const char *text, int kind, int scale, int *w, int *h) {
    *w = *h = 0;
    if (!text || scale < 1 || scale > kRowResolutionMax || kind < 0 || kind >= kNameStyles) return nullptr;
    MenuTextLock g;
    MenuText_EnsureLocked();
    if (MenuText_LabelCountLocked() <= 0) return nullptr;
    const FontFace *face = NameFace();
    const size_t n = strlen(text);
    if (!face || n < 1 || n > kLabelTextMax) return nullptr;
    // A copy, so that writing the text doesn't alter the shared style.
    MenuLabel label = *MenuLabels_NameStyleLocked(kind);
    memcpy(label.text, text, n + 1);
    unsigned char *image = reinterpret_cast<unsigned char *>(PastedRow(face, &label, scale, w, h));
    if (!image) return nullptr;
    // Name strips go to the overlay, whose alpha runs to 255.
    for (size_t i = 0; i < static_cast<size_t>(*w) * *h; i++) image[i * 4 + 3] = static_cast<unsigned char>(image[i * 4 + 3] * 255 >> 7);
    return image;
}
}  // namespace

// Resolves both faces first, so a font change not yet acted on is already counted in the number
// returned.
unsigned MenuText_LineGeneration() {
    MenuTextLock g;
    MenuText_EnsureLocked();
    LineFace(MENU_TEXT_LINE_MENU);
    LineFace(MENU_TEXT_LINE_DIALOGUE);
    return sLineGeneration;
}

int MenuText_LineMeasure(int kind, const char *text, int cap, int pad, int *w, int *h, int *base) {
    MenuTextLock g;
    MenuText_EnsureLocked();
    return LineLayout(kind, text, cap, pad, nullptr, w, h, base);
}

// One coverage byte per pixel, w by h, released by the caller with free; null when nothing could
// be drawn.
unsigned char *MenuText_LineRender(int kind, const char *text, int cap, int pad, int *w, int *h, int *base) {
    MenuTextLock g;
    MenuText_EnsureLocked();
    unsigned char *image = nullptr;
    LineLayout(kind, text, cap, pad, &image, w, h, base);
    return image;
}

// Measures at cap 22 and multiplies by 4, which matches the size MenuText_HeadingRender draws. An
// advance of 100 returns 400, with w 504, h 168 and base 120.
int MenuText_HeadingMeasure(const char *text, int *cap, int *w, int *h, int *base, int *pad) {
    *cap = *w = *h = *base = *pad = 0;
    MenuTextLock g;
    MenuText_EnsureLocked();
    MenuLabel label;
    const int advance = HeadingLabel(text, &label);
    if (!advance) return 0;
    *cap = kHeadingScale * kHeadingCap;
    *w = kHeadingScale * label.rowWidth;
    *h = kHeadingScale * kHeadingRow;
    *base = kHeadingScale * kHeadingBaseline;
    *pad = kHeadingScale * kHeadingPad;
    return kHeadingScale * advance;
}

unsigned char *MenuText_HeadingRender(const char *text, int *w, int *h) {
    *w = *h = 0;
    MenuTextLock g;
    MenuText_EnsureLocked();
    MenuLabel label;
    if (!HeadingLabel(text, &label)) return nullptr;
    // HeadingLabel has already opened this face under the same lock, so this normally just returns
    // it.
    const FontFace *face = LineFace(MENU_TEXT_LINE_MENU);
    if (!face) return nullptr;
    return reinterpret_cast<unsigned char *>(PastedRow(face, &label, kHeadingScale, w, h));
}

// The flag doubles as the name style, 0 or 1; stage names use style 2.
unsigned char *MenuText_RenderSong(const char *text, int selected, int scale, int *w, int *h) {
    *w = *h = 0;
    if (selected != 0 && selected != 1) return nullptr;
    return RenderName(text, selected, scale, w, h);
}

unsigned char *MenuText_RenderStage(const char *text, int scale, int *w, int *h) {
    return RenderName(text, 2, scale, w, h);
}

// Closes the faces but leaves the generation as it was, so the count never goes back.
void MenuTextLines_ResetForTest() {
    MenuTextLock g;
    for (int k = 0; k < kLineKinds; k++) {
        FontFace_Close(&sLineFace[k]);
        sLineChoice[k] = 0;
    }
    FontFace_Close(&sNameFace);
    sNameChoice = 0;
}
