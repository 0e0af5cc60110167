// Label rows: one label's text drawn with a replacement face in the style measured from the disc's
// lettering (gradient face, outline band or bevel, outer band, extrusion, shadow, slant), fitted to
// the disc art's width. Deterministic: the same face, label and resolution give the same pixels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"

namespace {
// The glyph loop of menu_text_row stops once the pen leaves this range on either side, so
// floor(pen) still fits an int however long the text or wide the advances.
constexpr float kPenLimit = 65536.0f;
constexpr float kOpaqueAlpha = 127.0f;  // the console's 128 is never reached
constexpr float kBinomialSum = 4080.0f; // 16 x 255
// kFar is the squared distance meaning "no site here". The test uses the lower kNotSite, so a row
// pass that found nothing and wrote kFar is skipped again by the column pass without an exact
// float comparison.
const float kFar = 1e12f, kNotSite = 1e11f;
// Horizontal shift per pixel of height for italic labels. The width budget, the ink box and the
// glyph copy all use it and must agree.
const float kSlant = 0.22f;

float Clamp01(float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }
// std::lround of a value that is never negative (nor NaN), without the library call: the part
// after the point of a float below 2^23 is exact.
int RoundUp(float v) {
    const int i = static_cast<int>(v);
    return v - static_cast<float>(i) >= 0.5f ? i + 1 : i;
}
// Cubic ease with flat ends, meant for t already clamped to 0..1: 0.25 gives 0.156, 0.5 gives 0.5.
float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }
// Label colours are 0xRRGGBB, so channel 0 is the top byte (red). The pixels are stored in the
// same channel order, red first.
float Chan(unsigned rgb, int c) { return static_cast<float>((rgb >> (16 - 8 * c)) & 0xFF); }

// Strict UTF-8: the code points, or false for anything the rules refuse.
bool DecodeStrict(const char *text, std::vector<unsigned> &out) {
    // On false, out may already hold the code points before the bad byte, so a caller has to drop
    // it.
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        const unsigned c = *p;
        int n;
        unsigned cp, min;
        // n is the number of continuation bytes and min the smallest value that needs this length.
        // C3 A7 gives n = 1, then 3 << 6 | 0x27 = 0xE7.
        if (c < 0x80) n = 0, cp = c, min = 0;
        else if (c >= 0xC2 && c <= 0xDF) n = 1, cp = c & 0x1F, min = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) n = 2, cp = c & 0x0F, min = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) n = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        p++;
        for (int i = 0; i < n; i++, p++) {
            // The terminating zero also fails this test, so a sequence cut short by the end of the
            // text is refused before p can step past it.
            if (*p < 0x80 || *p > 0xBF) return false;
            cp = cp << 6 | (*p & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), control characters,
        // surrogates and values past the Unicode range.
        if (cp < min || cp < 32 || cp > 0x10FFFF || (cp >= 127 && cp <= 159) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
    }
    return true;
}

// Blocks freed together on every way out; zeroed only when asked (most are written whole first).
struct Blocks {
    std::vector<void *> p;
    bool failed = false;
    // A request for 0 elements still allocates one, so null can only mean failure. The failed flag
    // stays set, which lets the caller make a whole series of requests and test once. Nothing is
    // constructed or destroyed, so T must be a plain type.
    template <typename T> T *Get(size_t n, bool zeroed = false) {
        void *b = zeroed ? calloc(n ? n : 1, sizeof(T)) : malloc((n ? n : 1) * sizeof(T));
        if (!b) failed = true;
        else p.push_back(b);
        return static_cast<T *>(b);
    }
    ~Blocks() {
        for (void *b : p) free(b);
    }
};

// One glyph's 8-bit coverage. x and y are its top left corner in output pixels from the label
// rectangle's corner, before any slant. The bitmap is freed by the FreePlaced guard in
// menu_text_row.
struct Placed {
    unsigned char *bm;
    int x, y, w, h;
};

// Columns worked at a time: one cache line of each row.
constexpr int kColumnBlock = 16;

// Distance over a canvas: squared along the rows into tmp, then along the columns, then the root.
// The columns go kColumnBlock at a time through two small contiguous buffers (fh x kColumnBlock
// each, `in` and `out`): walking a column with the canvas's stride missed the cache at every sample.
void Distance2d(float *d, float *tmp, int fw, int fh, int *sites, float *bounds, float *in, float *out) {
    // The row results stay squared because the column pass adds its own squared offset to them,
    // which gives the true Euclidean distance. sites needs max(fw, fh) entries and bounds one
    // more.
    for (int y = 0; y < fh; y++) menu_text_distance_line(d + y * fw, tmp + y * fw, fw, 1, sites, bounds);
    for (int x0 = 0; x0 < fw; x0 += kColumnBlock) {
        // The last block is narrower when fw is no multiple of 16: with fw = 40 the blocks are 16,
        // 16 and 8 columns.
        const int n = std::min(kColumnBlock, fw - x0);
        for (int y = 0; y < fh; y++)
            for (int c = 0; c < n; c++) in[c * fh + y] = tmp[static_cast<size_t>(y) * fw + x0 + c];
        for (int c = 0; c < n; c++) menu_text_distance_line(in + c * fh, out + c * fh, fh, 1, sites, bounds);
        for (int y = 0; y < fh; y++)
            for (int c = 0; c < n; c++) d[static_cast<size_t>(y) * fw + x0 + c] = std::sqrt(out[c * fh + y]);
    }
}

// Separable tent filter of radius r (weights r - |k| + 1), samples clamped to the canvas.
void Tent(float *d, float *tmp, int fw, int fh, int r) {
    // The weights sum to (r + 1) squared: r = 1 gives 1, 2, 1 over 4, and r = 2 gives 1, 2, 3, 2,
    // 1 over 9.
    float norm = 0;
    for (int k = -r; k <= r; k++) norm += static_cast<float>(r - std::abs(k) + 1);
    // Each pass reads neighbours that it must not have overwritten yet, so the rows go from d to
    // tmp and the columns from tmp back to d. tmp's former content is lost.
    for (int y = 0; y < fh; y++)
        for (int x = 0; x < fw; x++) {
            float s = 0;
            for (int k = -r; k <= r; k++)
                s += static_cast<float>(r - std::abs(k) + 1) * d[y * fw + std::clamp(x + k, 0, fw - 1)];
            tmp[y * fw + x] = s / norm;
        }
    for (int y = 0; y < fh; y++)
        for (int x = 0; x < fw; x++) {
            float s = 0;
            for (int k = -r; k <= r; k++)
                s += static_cast<float>(r - std::abs(k) + 1) * tmp[std::clamp(y + k, 0, fh - 1) * fw + x];
            d[y * fw + x] = s / norm;
        }
}
}  // namespace

// Writes dst[q] = the minimum over sites p of (q - p)^2 + src[p], by building the lower envelope
// of those parabolas in one sweep. v lists the sites on the envelope and z where each one takes
// over, so z needs length + 1 entries. src is read again in the second sweep and must not overlap
// dst. With src = far, 0, far, far the result is 1, 0, 1, 4.
void menu_text_distance_line(const float *src, float *dst, int length, int stride, int *v, float *z) {
    int k = -1;
    for (int q = 0; q < length; q++) {
        const float fq = src[q * stride];
        if (fq >= kNotSite) continue;
        if (k < 0) {
            k = 0;
            v[0] = q;
            z[0] = -kFar;
            z[1] = kFar;
            continue;
        }
        float s;
        for (;;) {
            const int p = v[k];
            // The position where the parabolas of p and q cross. Sites 0 and 4 with value 0 cross
            // at 16 / 8 = 2. Raising src[4] to 8 moves the crossing to 24 / 8 = 3, so the costlier
            // site takes over later.
            s = ((fq + static_cast<float>(q) * q) - (src[p * stride] + static_cast<float>(p) * p)) /
                (2.0f * static_cast<float>(q - p));
            // If the new parabola wins before the last one even begins, the last one appears
            // nowhere on the envelope. It is dropped and the crossing is worked out again with the
            // one before.
            if (s <= z[k] && k > 0) k--;
            else break;
        }
        if (s <= z[k]) {  // k == 0: the new site hides the only one
            v[0] = q;
            z[0] = -kFar;
            z[1] = kFar;
            continue;
        }
        k++;
        v[k] = q;
        z[k] = s;
        // The end marker lies beyond any index, which is what stops the search in the second
        // sweep.
        z[k + 1] = kFar;
    }
    // A line without sites yields kFar throughout. The lookup below would otherwise read v[0] and
    // z before they were set.
    if (k < 0) {
        for (int q = 0; q < length; q++) dst[q * stride] = kFar;
        return;
    }
    // q only grows and z is in ascending order, so j never has to move back and the sweep stays
    // linear.
    int j = 0;
    for (int q = 0; q < length; q++) {
        while (z[j + 1] < static_cast<float>(q)) j++;
        const float dq = static_cast<float>(q - v[j]);
        dst[q * stride] = dq * dq + src[v[j] * stride];
    }
}

// Returns 0 when the label cannot be drawn (bad face, resolution, text or memory). It returns 1
// with px null when the text has no visible pixel inside the rectangle. Otherwise px is a malloc
// block of w x h RGBA pixels that the caller frees. `given` serves menu labels only; a label with
// fontFace set takes the battle face instead.
int menu_text_row(const FontFace *given, const MenuLabel *L, int r, MenuTextRow *out) {
    *out = MenuTextRow{};
    // The outline colour with red moved to the low byte and alpha 0: 0x101919 becomes 0x191910. It
    // is set before the checks, so it holds on the failing returns too.
    out->empty = (L->outline >> 16 & 0xFF) | (L->outline & 0xFF00) | (L->outline & 0xFF) << 16;
    const bool battle = L->fontFace != 0;
    const FontFace *face = battle ? MenuText_BattleFaceLocked() : given;
    // capUnits is a divisor further down, hence the test for a positive value.
    if (!face || !face->data || face->capUnits <= 0 || r < 1 || r > kRowResolutionMax) return 0;
    if (L->rowWidth < 1 || L->rowHeight < 1) return 0;
    std::vector<unsigned> codes;
    if (!DecodeStrict(L->text, codes)) return 0;
    std::vector<int> glyphs;
    // Characters the face does not have (glyph 0) are left out rather than drawn as a placeholder.
    // The label fails only when none remain.
    for (unsigned c : codes)
        if (const int g = FontFace_Glyph(face, c)) glyphs.push_back(g);
    if (glyphs.empty()) return 0;
    const stbtt_fontinfo *info = &face->info;

    // Texels kept free on each side, beside the label's margin. Outside the two battle cases it is
    // 4, or an eighth of the width for rows narrower than 32: a 24 wide row gets 3.
    int padding;
    if (battle && L->rowWidth == 32) padding = L->shadow >= 2 ? 4 : 1;
    else if (battle && L->rowHeight == 32 && L->artWidth >= L->rowWidth - 8) padding = 6;
    else padding = L->rowWidth >= 32 ? 4 : L->rowWidth / 8;
    // Outline width in texels when the label gives none (outlineMilli negative): 3 from 48 wide, 2
    // for 32, and at least 1. A given value is in thousandths, so 1300 means 1.3 texels.
    float border = L->rowWidth >= 48 ? 3.0f : static_cast<float>(std::max(1, L->rowWidth / 16));
    if (L->outlineMilli >= 0) border = static_cast<float>(L->outlineMilli) / 1000.0f;

    // From here on lengths are output pixels, r per texel. For a 330 wide row at r = 2 with
    // padding 4 and margin 4, the room is 660 - 2 x 2 x 8 = 628.
    const float rf = static_cast<float>(r);
    float cap = rf * static_cast<float>(L->cap), baseline = rf * static_cast<float>(L->baseline);
    float available = rf * static_cast<float>(L->rowWidth) - 2.0f * rf * static_cast<float>(padding + L->margin);
    // Slanting makes the text wider by this much over the cap height, so the room has to shrink
    // before the fit.
    if (L->italic) available -= kSlant * cap;
    float scaleY = cap / static_cast<float>(face->capUnits);
    float scaleX = scaleY * static_cast<float>(L->widthMilli) / 1000.0f;

    const size_t n = glyphs.size();
    // All three are in font units. total is the pen position, kerning included, and the ink limits
    // are taken relative to it.
    long total = 0, inkMin = 0, inkMax = 0;
    bool ink = false;
    for (size_t i = 0; i < n; i++) {
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, glyphs[i], &adv, &lsb);
        if (L->artWidth) {
            int x0, y0, x1, y1;
            // A glyph without an outline, such as a space, has no box. It moves the pen but must
            // not stretch the ink limits.
            if (stbtt_GetGlyphBox(info, glyphs[i], &x0, &y0, &x1, &y1) && x1 > x0) {
                inkMin = ink ? std::min(inkMin, total + x0) : total + x0;
                inkMax = ink ? std::max(inkMax, total + x1) : total + x1;
                ink = true;
            }
        }
        total += adv;
        if (i + 1 < n) total += stbtt_GetGlyphKernAdvance(info, glyphs[i], glyphs[i + 1]);
    }
    float width;
    // With a known art width the ink itself, not the advances, is made that wide, and scaleX no
    // longer follows scaleY. For 2000 units of ink, artWidth 100, r = 2 and widthMilli 1000,
    // scaleX is 200 / 2000 = 0.1.
    const bool fitInk = L->artWidth && ink && inkMax > inkMin;
    if (fitInk) {
        width = static_cast<float>(inkMax - inkMin);
        scaleX = (rf * static_cast<float>(L->artWidth) / width) * static_cast<float>(L->widthMilli) / 1000.0f;
    } else {
        width = static_cast<float>(total);
        if (!(width > 0)) return 0;
    }
    // Margins that use up the whole row leave nothing to fit into, and a factor of zero or less
    // would come out below.
    if (!(available > 0)) return 0;

    const int RW = r * L->rowWidth, H = r * L->rowHeight;
    // Text is only ever shrunk here, equally in both directions. The baseline moves towards the
    // row's middle by the same factor so that the text keeps its vertical balance: H = 84,
    // baseline 62 and k = 0.785 give 42 + 0.785 x 20 = 57.7.
    if (scaleX * width > available) {
        const float k = available / (scaleX * width);
        scaleX *= k;
        scaleY *= k;
        cap *= k;
        baseline = static_cast<float>(H) / 2 + k * (baseline - static_cast<float>(H) / 2);
    }
    float start = L->center ? (static_cast<float>(RW) - width * scaleX) / 2 : rf * static_cast<float>(L->margin);
    if (fitInk) {
        // Moves the pen origin so that the left edge of the ink, and not the first glyph's side
        // bearing, lands on the start position.
        start -= static_cast<float>(inkMin) * scaleX;
    } else if (!L->center) {
        // For left-aligned text without an ink fit, only the first glyph's bitmap offset is taken
        // off, so its left edge sits on the margin.
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(info, glyphs[0], scaleX, scaleY, &x0, &y0, &x1, &y1);
        start -= static_cast<float>(x0);
    }

    // Glyph bitmaps and the ink box.
    std::vector<Placed> placed;
    // Frees the glyph bitmaps on each return below. It refers to placed and is declared after it,
    // so it runs while the vector still exists.
    struct FreePlaced {
        std::vector<Placed> &v;
        ~FreePlaced() {
            for (Placed &p : v) free(p.bm);
        }
    } freePlaced{placed};
    // Shift to the right for line Y, zero at half the cap height. With cap = 42 the top of the
    // capitals moves 4.62 pixels right and the baseline 4.62 left, so slanting does not displace
    // the word as a whole.
    auto slant = [&](float Y) { return kSlant * (baseline - cap / 2 - Y); };
    int ix0 = INT32_MAX, iy0 = INT32_MAX, ix1 = INT32_MIN, iy1 = INT32_MIN;
    float pen = start;
    const float fb = std::floor(baseline);
    for (size_t i = 0; i < n && pen > -kPenLimit && pen < kPenLimit; i++) {
        // The whole part of the pen places the bitmap and the fraction goes into the rasterising,
        // so spacing is not rounded glyph by glyph.
        const float fp = std::floor(pen);
        Placed p{};
        int ox, oy;
        p.bm = FontFace_Bitmap(face, glyphs[i], scaleX, scaleY, pen - fp, baseline - fb, &p.w, &p.h, &ox, &oy);
        if (p.bm) {
            p.x = static_cast<int>(fp) + ox;
            p.y = static_cast<int>(fb) + oy;
            int l = p.x, rr = p.x + p.w;
            if (L->italic) {
                const float a = slant(static_cast<float>(p.y)), b = slant(static_cast<float>(p.y + p.h - 1));
                l += static_cast<int>(std::floor(std::min(a, b)));
                // The extra column is needed because a slanted pixel is shared between two
                // neighbouring columns when it is copied.
                rr += static_cast<int>(std::floor(std::max(a, b))) + 1;
            }
            ix0 = std::min(ix0, l);
            ix1 = std::max(ix1, rr);
            iy0 = std::min(iy0, p.y);
            iy1 = std::max(iy1, p.y + p.h);
            placed.push_back(p);
        }
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, glyphs[i], &adv, &lsb);
        pen += static_cast<float>(adv) * scaleX;
        if (i + 1 < n) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(info, glyphs[i], glyphs[i + 1])) * scaleX;
    }
    ix0 = std::max(ix0, 0);
    iy0 = std::max(iy0, 0);
    ix1 = std::min(ix1, RW);
    iy1 = std::min(iy1, H);
    // Nothing visible is still a success: px stays null and row_paste fills the whole rectangle
    // with `empty`.
    if (placed.empty() || ix1 <= ix0 || iy1 <= iy0) return 1;

    // Rounded up to whole pixels: depthMilli 400 at r = 2 is 0.8 pixel and becomes 1. depthK later
    // makes up for the excess in battle labels.
    const int depthPixels = (r * L->depthMilli + 999) / 1000;
    // Reach of the outer band and outline around the ink, with the half pixel of their soft edge.
    // For a border of 3 texels, no outer band and r = 2 this is 7, and grow becomes 10.
    const int radius = static_cast<int>(std::ceil((static_cast<float>(L->outerMilli) / 1000 + border) * rf + 0.5f));
    const int grow = r + radius + 1;
    const int bx0 = std::max(0, ix0 - grow), by0 = std::max(0, iy0 - grow);
    // The shadow and the extrusion fall to the right and down, so only these two sides get extra
    // room. The canvas is clipped to the label's rectangle, which row_paste relies on.
    const int bx1 = std::min(RW, ix1 + grow + std::max(4 * r, depthPixels));
    const int by1 = std::min(H, iy1 + grow + std::max(3 * r, depthPixels));
    const int fw = bx1 - bx0, fh = by1 - by0;
    const size_t N = static_cast<size_t>(fw) * fh;
    const bool hasOuter = L->outerMilli != 0, hasBevel = L->bevelMilli != 0;
    const bool hasFaceD = battle && (L->bevelMilli || L->depthMilli);

    Blocks mem;
    // Only fill starts zeroed, because glyphs are merged into what is already there. The other
    // maps are written whole before they are read.
    unsigned char *fill = mem.Get<unsigned char>(N, true), *body = mem.Get<unsigned char>(N);
    unsigned char *outer = hasOuter ? mem.Get<unsigned char>(N) : nullptr;
    unsigned char *blur = mem.Get<unsigned char>(N);
    float *dist = mem.Get<float>(N), *tmp = mem.Get<float>(N);
    float *faceD = hasFaceD ? mem.Get<float>(N) : nullptr;
    const int side = std::max(fw, fh);
    int *sites = mem.Get<int>(static_cast<size_t>(side));
    float *bounds = mem.Get<float>(static_cast<size_t>(side) + 1);
    float *columnsIn = mem.Get<float>(static_cast<size_t>(kColumnBlock) * fh);
    float *columnsOut = mem.Get<float>(static_cast<size_t>(kColumnBlock) * fh);
    // Kept out of mem because on success it outlives this function. The failure path therefore has
    // to free it by hand.
    unsigned char *px = static_cast<unsigned char *>(malloc(N * 4));
    if (mem.failed || !px) {
        free(px);
        return 0;
    }

    for (const Placed &p : placed)
        for (int j = 0; j < p.h; j++) {
            const int Y = p.y + j, cy = Y - by0;
            if (cy < 0 || cy >= fh) continue;
            unsigned char *line = fill + static_cast<size_t>(cy) * fw;
            const unsigned char *src = p.bm + static_cast<size_t>(j) * p.w;
            const float s = L->italic ? slant(static_cast<float>(Y)) : 0.0f;
            for (int i = 0; i < p.w; i++) {
                const int c = src[i];
                if (!c) continue;
                if (!L->italic) {
                    const int cx = p.x + i - bx0;
                    // Where upright glyphs overlap the stronger coverage wins, so a kerned pair
                    // does not get a darker seam.
                    if (cx >= 0 && cx < fw && c > line[cx]) line[cx] = static_cast<unsigned char>(c);
                    continue;
                }
                const float pos = static_cast<float>(p.x + i) + s;
                const float col = std::floor(pos), frac = pos - col;
                // The coverage is split by the fractional position: 200 at a fraction of 0.25
                // gives 150 to the left column and 50 to the right. Neighbouring pixels share
                // columns, so the parts are added, with a limit of 255.
                const int parts[2] = {static_cast<int>(std::lround(c * (1 - frac))), static_cast<int>(std::lround(c * frac))};
                for (int k = 0; k < 2; k++) {
                    const int cx = static_cast<int>(col) + k - bx0;
                    if (cx >= 0 && cx < fw) line[cx] = static_cast<unsigned char>(std::min(255, line[cx] + parts[k]));
                }
            }
        }

    if (faceD) {
        // Seeds for the distance inside the letters: uncovered pixels are 0, and pixels with at
        // least half coverage are no sites and receive their distance to the edge.
        for (size_t i = 0; i < N; i++) {
            const float f = static_cast<float>(fill[i]) / 255;
            faceD[i] = fill[i] >= 128 ? kFar : f * f;
        }
        Distance2d(faceD, tmp, fw, fh, sites, bounds, columnsIn, columnsOut);
    }
    float seed[256];  // per coverage byte, as each pixel worked it out
    // Seeds for the distance outside the letters: full coverage is 0, an edge pixel counts the
    // uncovered part squared (128 gives about 0.25), and empty pixels are no sites.
    for (int v = 0; v < 256; v++) {
        const float f = 1 - static_cast<float>(v) / 255;
        seed[v] = v == 0 ? kFar : f * f;
    }
    for (size_t i = 0; i < N; i++) dist[i] = seed[fill[i]];
    Distance2d(dist, tmp, fw, fh, sites, bounds, columnsIn, columnsOut);
    if (faceD) {
        // Inside minus outside makes a signed distance, positive within the letters. It needs dist
        // finished, and the smoothing must come before tmp is reused for the shadow.
        for (size_t i = 0; i < N; i++) faceD[i] -= dist[i];
        Tent(faceD, tmp, fw, fh, r);
    }

    const float outerW = static_cast<float>(L->outerMilli) / 1000;
    for (int y = 0; y < fh; y++)
        for (int x = 0; x < fw; x++) {
            const size_t i = static_cast<size_t>(y) * fw + x;
            const float d = dist[i] / rf;
            // The outline is solid up to border - 0.5 texels from the letter and gone at border +
            // 0.5; exactly at the border it gives 128. The maximum with fill keeps body at or
            // above the face coverage.
            const int band = RoundUp(255 * Smooth(Clamp01(border + 0.5f - d)));
            body[i] = static_cast<unsigned char>(std::max<int>(fill[i], band));
            if (!outer) continue;
            // Above a letter the distance grows upwards, so up exceeds down and the outer band
            // gets up to 0.6 texel thicker there. Below a letter the difference is negative and is
            // clamped away.
            float extraTop = 0;
            if (hasBevel) {
                const float up = dist[static_cast<size_t>(std::max(y - r, 0)) * fw + x];
                const float down = dist[static_cast<size_t>(std::min(y + r, fh - 1)) * fw + x];
                extraTop = 0.6f * Clamp01((up - down) / (2 * rf));
            }
            const int ob = RoundUp(255 * Smooth(Clamp01(outerW + border + extraTop + 0.5f - d)));
            // Keeps fill <= body <= outer in each pixel. The colour mix below uses the differences
            // as weights, and they would turn negative without this order.
            outer[i] = static_cast<unsigned char>(std::max<int>(body[i], ob));
        }
    // The distances stay for the bevel; the shadow map goes into tmp.
    const float *bevelD = hasBevel ? dist : nullptr;
    float *shadowMap = tmp;

    // Box sums as running sums over the clipped window. A sum is at most window x 255: its
    // quotient and its shadow value come from tables of the same divisions.
    const int window = 2 * r + 1;
    // One entry for each possible sum: r = 2 has a window of 5 and so 1276 entries. The full
    // window gives a shadow of 0.65, the strongest there is.
    std::vector<unsigned char> rowMean(static_cast<size_t>(window) * 255 + 1);
    std::vector<float> shadowOf(static_cast<size_t>(window) * 255 + 1);
    for (int v = 0; v <= window * 255; v++) {
        rowMean[static_cast<size_t>(v)] = static_cast<unsigned char>(v / window);
        shadowOf[static_cast<size_t>(v)] = static_cast<float>(v) / static_cast<float>(window * 255) * 0.65f;
    }
    for (int y = 0; y < fh; y++) {
        const unsigned char *src = body + static_cast<size_t>(y) * fw;
        unsigned char *dst = blur + static_cast<size_t>(y) * fw;
        // The sum starts with the first r samples, and each step then adds the one entering at x +
        // r and drops the one leaving at x - r - 1. The divisor stays the full window, so samples
        // beyond the canvas count as zero.
        int sum = 0;
        for (int k = 0; k < std::min(r, fw); k++) sum += src[k];
        for (int x = 0; x < fw; x++) {
            if (x + r < fw) sum += src[x + r];
            if (x - r - 1 >= 0) sum -= src[x - r - 1];
            dst[x] = rowMean[static_cast<size_t>(sum)];
        }
    }
    // One running sum per column lets the vertical pass walk the map row by row instead of down
    // each column.
    std::vector<int> colSum(static_cast<size_t>(fw), 0);
    for (int k = 0; k < std::min(r, fh); k++)
        for (int x = 0; x < fw; x++) colSum[static_cast<size_t>(x)] += blur[static_cast<size_t>(k) * fw + x];
    for (int y = 0; y < fh; y++) {
        const unsigned char *add = y + r < fh ? blur + static_cast<size_t>(y + r) * fw : nullptr;
        const unsigned char *drop = y - r - 1 >= 0 ? blur + static_cast<size_t>(y - r - 1) * fw : nullptr;
        float *dst = shadowMap + static_cast<size_t>(y) * fw;
        for (int x = 0; x < fw; x++) {
            int &sum = colSum[static_cast<size_t>(x)];
            if (add) sum += add[x];
            if (drop) sum -= drop[x];
            dst[x] = shadowOf[static_cast<size_t>(sum)];
        }
    }

    // At least one pixel, since the bevel distances are divided by it.
    const float bevelW = std::max(1.0f, rf * static_cast<float>(L->bevelMilli) / 1000);
    const bool relief = battle && (L->hasMiddle || L->top != L->bottom);
    const bool lightDepth = L->depthMilli >= 1 && L->depthMilli <= 999 && !hasBevel;
    // A shallow depth without a bevel also weakens the face relief in proportion: depthMilli 400
    // gives 0.4.
    const float reliefK = lightDepth ? static_cast<float>(L->depthMilli) / 1000 : 1.0f;
    // Offset of the sharper shadow, 1.5 texels rounded down: 1, 3, 4 and 6 pixels for r = 1 to 4.
    const int q = r + r / 2;
    auto at = [&](const unsigned char *m, int x, int y) { return m[static_cast<size_t>(y) * fw + x]; };
    auto atf = [&](const float *m, int x, int y) { return m[static_cast<size_t>(y) * fw + x]; };
    // The label's colours and switches in locals: the pixel stores may alias anything, so what is
    // read through L would be loaded again for every channel of every pixel.
    // Four lanes, the last unused, so that the channel loops below may run as one vector operation
    // (the same operations in each lane: the pixels do not change).
    struct Rgb {
        float v[4];
    };
    auto rgb = [](unsigned colour) { return Rgb{{Chan(colour, 0), Chan(colour, 1), Chan(colour, 2), 0.0f}}; };
    const Rgb top = rgb(L->top), bottom = rgb(L->bottom), middle = rgb(L->middleColor), outline = rgb(L->outline),
              outlineBottom = rgb(L->outlineBottom), outerColor = rgb(L->outerColor), bevelLight = rgb(L->bevelLight),
              bevelDark = rgb(L->bevelDark);
    const int shadowMode = L->shadow;
    const bool hasMiddle = L->hasMiddle, midGradient = L->midGradient;
    const bool darkDepth = L->depthMilli <= 999 && !hasBevel;
    const float depthK =
        depthPixels > 0 ? static_cast<float>(L->depthMilli) * rf / 1000 / static_cast<float>(depthPixels) : 0;
    float unit[256];  // a byte's value over 255, as each pixel divided it
    for (int v = 0; v < 256; v++) unit[v] = static_cast<float>(v) / 255;
    // The extrusion starts from the outermost silhouette there is, so the outer band is extruded
    // along with the letter.
    const unsigned char *edge = outer ? outer : body;
    for (int y = 0; y < fh; y++) {
        const float Y = static_cast<float>(by0 + y);
        // 0 at the top of the capitals and 1 on the last line above the baseline, hence cap - 1.
        float ramp = Clamp01((Y - (baseline - cap)) / std::max(1.0f, cap - 1));
        const float outlineRamp =
            Clamp01((Y - (baseline - cap - border * rf)) / std::max(1.0f, 2 * border * rf + cap));
        // Puts a soft step in the middle of the gradient while 0 and 1 stay where they are. A ramp
        // of 0.5 becomes 0.45 x 0.352 + 0.275 = 0.433.
        if (midGradient) ramp = 0.45f * Smooth(Clamp01((ramp - 0.46f) / 0.1f)) + 0.55f * ramp;
        // Outside the lettering every band is 0, so the outline colour depends on the line alone;
        // so do the face colour before its relief, the menu outline and the bevel's top and bottom.
        unsigned char bare[3];
        float faceLine[4], outlineLine[4];
        for (int c = 0; c < 4; c++) {
            outlineLine[c] = (1 - outlineRamp) * outline.v[c] + outlineRamp * outlineBottom.v[c];
            const float line = battle || hasBevel ? outline.v[c] : outlineLine[c];
            if (c < 3) bare[c] = static_cast<unsigned char>(std::clamp(std::trunc(line), 0.0f, 255.0f));
            if (hasMiddle)
                faceLine[c] = ramp < 0.5f ? top.v[c] + (middle.v[c] - top.v[c]) * ramp * 2
                                          : middle.v[c] + (bottom.v[c] - middle.v[c]) * (ramp - 0.5f) * 2;
            else faceLine[c] = top.v[c] + (bottom.v[c] - top.v[c]) * ramp;
        }
        const float bottomShadeLine = Clamp01((Y - (baseline - 2.5f * rf)) / (2.5f * rf));
        const float topShadeLine = Clamp01((baseline - cap + 1.5f * rf - Y) / (1.5f * rf));
        const size_t row = static_cast<size_t>(y) * fw;
        for (int x = 0; x < fw; x++) {
            const size_t i = row + x;
            const float b = unit[fill[i]], f = unit[body[i]];
            const float o = outer ? unit[outer[i]] : f;
            float shadow = 0;
            if (shadowMode == 1) {
                // The blurred shadow is sampled up and to the left, which makes it fall down and
                // to the right: 2 texels each way for battle labels, 4 and 3 for menu labels.
                const int sx = battle ? x - 2 * r : x - 4 * r, sy = battle ? y - 2 * r : y - 3 * r;
                if (sx >= 0 && sy >= 0) shadow = atf(shadowMap, sx, sy);
            } else if (shadowMode >= 2) {
                const int cx = x - q, cy = y - q;
                if (cx >= 0 && cy >= 0) {
                    // This shadow uses the outlined shape itself with a 1, 2, 1 smoothing in both
                    // directions. The weights sum to 16, so full coverage gives 4080 and a shadow
                    // of 1.
                    int s = 0;
                    for (int dy = -1; dy <= 1; dy++)
                        for (int dx = -1; dx <= 1; dx++)
                            s += (2 - std::abs(dx)) * (2 - std::abs(dy)) *
                                 at(body, std::clamp(cx + dx, 0, fw - 1), std::clamp(cy + dy, 0, fh - 1));
                    shadow = static_cast<float>(s) / kBinomialSum;
                }
            }
            float e = 0;
            if (x > 0 && y > 0 && depthPixels > 0) {
                // Limiting the walk to x and y keeps the diagonal on the canvas near its left and
                // top edges.
                const int kMax = std::min({depthPixels, x, y});
                for (int k = 1; k <= kMax; k++) e = std::max(e, unit[at(edge, x - k, y - k)]);
                // The extrusion shows only where the lettering leaves room, so o + e cannot exceed
                // 1. The shadow then fills a share of what remains.
                e *= 1 - o;
                if (battle) {
                    e *= 0.72f;
                    if (darkDepth) e *= depthK;
                }
            }
            float sh = shadow;
            if (battle) sh = shadowMode <= 1 ? shadow * 0.9f : shadowMode == 2 ? shadow : shadow * 0.65f;
            const float alpha = Clamp01(o + e + sh * (1 - o - e));
            if (o == 0 && e == 0) {  // no lettering here: shadow (black) or nothing
                unsigned char *dst = px + i * 4;
                for (int c = 0; c < 3; c++) dst[c] = alpha > 0 ? 0 : bare[c];
                dst[3] = static_cast<unsigned char>(kOpaqueAlpha * alpha + 0.5f);
                continue;
            }
            // Positive where the pixel r up and to the left has less coverage, which is the upper
            // left edge of a stroke.
            float edgeLight = 0;
            if (shadowMode >= 2 && b > 0)
                edgeLight = std::max(0.0f, b - unit[at(fill, std::max(x - r, 0), std::max(y - r, 0))]);
            float faceLight = 0, faceShade = 0;
            if (faceD && b > 0) {
                // The signed distance rises inwards, so its gradient points right and down at an
                // upper left edge, in line with the (0.6, 0.8) direction, and that edge is lit.
                // The opposite edge is shaded. The effect is full up to 2 texels deep and ends at
                // 3.5.
                const float gx = (atf(faceD, std::min(x + r, fw - 1), y) - atf(faceD, std::max(x - r, 0), y)) / (2 * rf);
                const float gy = (atf(faceD, x, std::min(y + r, fh - 1)) - atf(faceD, x, std::max(y - r, 0))) / (2 * rf);
                const float facing = (0.6f * gx + 0.8f * gy) / std::max(1.0f, std::sqrt(gx * gx + gy * gy));
                const float band = Smooth(Clamp01((3.5f - atf(faceD, x, y) / rf) / 1.5f));
                faceLight = std::max(0.0f, facing) * band;
                faceShade = std::max(0.0f, -facing) * band;
            }
            float outerBand = 0, innerBand = 0, bottomShade = 0, topShade = 0, rightShade = 0;
            if (bevelD && b < f) {
                // Distance from the letter in bevel widths. The outer part sets in at 2 and is
                // full at 2.4; the inner part is full up to 1 and gone at 1.5.
                const float radial = atf(bevelD, x, y) / bevelW;
                outerBand = Clamp01((radial - 2) / 0.4f);
                if (!battle) {
                    innerBand = Clamp01((1.5f - radial) * 2);
                    bottomShade = bottomShadeLine;
                    topShade = topShadeLine;
                    // The distance grows to the right on the right-hand side of a stroke, so this
                    // selects that side of the bevel.
                    rightShade = Clamp01((atf(bevelD, std::min(x + r, fw - 1), y) - atf(bevelD, std::max(x - r, 0), y)) /
                                         (2 * rf));
                }
            }
            unsigned char *dst = px + i * 4;
            // Terms whose weight is 0 here are left out: the face colour without face coverage, the
            // outline colour without outline band.
            const bool needFace = b > 0, needLine = f > b || !(alpha > 0);
            float colour[4] = {}, line[4] = {}, v[4];
            if (needFace) {
                for (int c = 0; c < 4; c++) colour[c] = faceLine[c];
                // Lit parts move up to 28% of the way to white, and shaded ones lose up to 95% of
                // their brightness. reliefK scales both.
                if (relief)
                    for (int c = 0; c < 4; c++)
                        colour[c] = (1 - 0.95f * reliefK * faceShade) *
                                    (colour[c] + (255 - colour[c]) * 0.28f * reliefK * faceLight);
            }
            if (!needLine) {
            } else if (battle) {
                for (int c = 0; c < 4; c++) line[c] = (1 - outerBand) * outline.v[c] + outerBand * outerColor.v[c];
            } else if (!hasBevel) {
                for (int c = 0; c < 4; c++) line[c] = outlineLine[c];
            } else {
                const float in2 = innerBand * innerBand;
                for (int c = 0; c < 4; c++) {
                    const float lip = (1 - 0.3f * topShade) * bevelLight.v[c] + 0.3f * topShade * outerColor.v[c];
                    const float core =
                        (1 - outerBand) * ((1 - bottomShade) * outline.v[c] + bottomShade * outlineBottom.v[c]) +
                        outerBand * lip;
                    const float left = (0.33f * innerBand * lip + (1 - 0.33f * innerBand) * core) * (1 - 0.7f * in2 * bottomShade) +
                                       0.7f * bottomShade * in2 * bevelDark.v[c];
                    const float right = outerBand * (0.65f * bevelLight.v[c] + 0.35f * outerColor.v[c]) +
                                        (1 - outerBand) * (innerBand * (outlineBottom.v[c] + bevelDark.v[c]) / 2 +
                                                           (1 - innerBand) * outlineBottom.v[c]);
                    // The right side of the bevel has colours of its own; rightShade blends it
                    // with the mix used for the left, top and bottom.
                    line[c] = rightShade * right + (1 - rightShade) * left;
                }
            }
            // Colours are summed with their coverage as weight: face b, outline f - b, outer band
            // o - f, and for menu labels the extrusion e. The shadow and the battle extrusion add
            // nothing here and so come out black.
            float pre[4];
            for (int c = 0; c < 4; c++)
                pre[c] = b * (colour[c] + (255 - colour[c]) * 0.15f * edgeLight) + (f - b) * line[c];
            if (outer)
                for (int c = 0; c < 4; c++) pre[c] += (o - f) * outerColor.v[c];
            if (!battle)
                for (int c = 0; c < 4; c++) pre[c] += e * bevelDark.v[c];
            // Both are never negative: adding a half and truncating rounds as round() does.
            if (alpha > 0)
                for (int c = 0; c < 4; c++) v[c] = pre[c] / alpha + 0.5f;
            else
                for (int c = 0; c < 4; c++) v[c] = line[c];
            for (int c = 0; c < 3; c++) dst[c] = static_cast<unsigned char>(std::clamp(v[c], 0.0f, 255.0f));
            dst[3] = static_cast<unsigned char>(kOpaqueAlpha * alpha + 0.5f);
        }
    }
    // The position is relative to the label's rectangle, and ownership of px passes to the caller
    // here.
    out->x = bx0;
    out->y = by0;
    out->w = fw;
    out->h = fh;
    out->px = px;
    return 1;
}

// stride is in pixels, and x and y are the rectangle's corner in dst. The row has to lie within
// rowWidth x rowHeight, which holds when both were scaled by the resolution the row was drawn at;
// a wider row would write beyond the rectangle.
void row_paste(unsigned *dst, int stride, int x, int y, int rowWidth, int rowHeight, const MenuTextRow *row) {
    // Every pixel of the rectangle is written once: `empty` on either side of the drawn area.
    for (int j = 0; j < rowHeight; j++) {
        unsigned *line = dst + static_cast<size_t>(y + j) * stride + x;
        // A row without pixels takes this path for each line, so the old lettering is wiped even
        // when nothing replaces it.
        if (!row->px || j < row->y || j >= row->y + row->h) {
            std::fill(line, line + rowWidth, row->empty);
            continue;
        }
        const int right = row->x + row->w;
        std::fill(line, line + row->x, row->empty);
        memcpy(line + row->x, row->px + static_cast<size_t>(j - row->y) * row->w * 4, static_cast<size_t>(row->w) * 4);
        if (right < rowWidth) std::fill(line + right, line + rowWidth, row->empty);
    }
}
