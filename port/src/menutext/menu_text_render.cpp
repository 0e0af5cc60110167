// The renderer's texture hooks: which decoded textures the text module wants to see, the key it
// mixes into their cache entries, and catalogued label sheets redrawn with the chosen menu and
// battle fonts (rows cached, battle lettering fitted to the disc's ink box).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "menutext/menu_label.h"
#include "menutext/menu_text_state.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"

namespace {
enum : int {
    kRowSlots = 256,
    kScaleMax = 4,
    kQuickSamples = 64,
    kInkAlpha = 4,          // texels above this alpha count as ink for the battle fit
    kBattleRowSmall = 32,
    kBattleRowLarge = 64,
};
constexpr size_t kRowBudget = 25165824;   // 24 MiB of cached row pixels
constexpr size_t kRowOnceMax = 6291456;   // a larger row is drawn, used once and freed
constexpr unsigned kEpochMix = 0x9E3779B9u, kMenuMix = 0x85EBCA6Bu, kBattleMix = 0x27D4EB2Du;
constexpr unsigned kGenerationMix = 0x165667B1u, kSharedMix = 0xC2B2AE35u;
constexpr u64 kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;

// The Portuguese screen-position help: its texture's digest is a data slot (0: unknown, the case
// never applies), its two texts and where they stand.
u64 sPositionHelpDigest;
constexpr unsigned kHelpW = 512, kHelpH = 256;
constexpr int kHelpX = 116, kHelpRowW = 330, kHelpRowH = 42, kHelpEraseColumn = 450;
struct HelpLine {
    const char *text;
    int line;
};
constexpr HelpLine kHelpLines[] = {{"Posi\xC3\xA7\xC3\xA3o da tela", 86}, {"Restaurar padr\xC3\xA3o", 134}};

// Lock held for everything below. The memo is the last texture looked at; the row cache keeps
// drawn rows until a font change or the reset.
struct TexMemo {
    const unsigned *rgba;
    unsigned w, h;
    bool valid, quickValid;
    u64 hash, quick;
} sTexHash;

struct RowCache {
    int label;
    int scale;  // 0: free
    u64 used;
    MenuTextRow row;
};
RowCache sRows[kRowSlots];
u64 sRowClock;
size_t sRowBytes;

MenuTextRenderFn sRenderSeam;
MenuTextIsBattleFn sIsBattleSeam;

size_t RowBytes(const MenuTextRow &r) { return r.px ? static_cast<size_t>(r.w) * r.h * 4 : 0; }

u64 Fnv(u64 h, const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= kFnvPrime;
    }
    return h;
}

bool FontChosen() { return MenuText_GetFont() || MenuText_GetBattleFont(); }

bool SizePasses(unsigned w, unsigned h) {
    int n = 0;
    const int *sizes = MenuLabels_SizesLocked(&n);
    if (n < 1) return false;
    if (sizes[0] == 0) return true;
    for (int i = 0; i < n; i++)
        if (sizes[2 * i] == static_cast<int>(w) && sizes[2 * i + 1] == static_cast<int>(h)) return true;
    return false;
}

void Remember(const unsigned *rgba, unsigned w, unsigned h) {
    if (sTexHash.rgba == rgba && sTexHash.w == w && sTexHash.h == h) return;
    sTexHash = TexMemo{rgba, w, h, false, false, 0, 0};
}

u64 QuickDigest(const unsigned *rgba, unsigned w, unsigned h) {
    Remember(rgba, w, h);
    if (!sTexHash.quickValid) {
        const u64 n = static_cast<u64>(w) * h;
        u64 q = kFnvBasis;
        for (u64 k = 0; n && k < kQuickSamples; k++) q = Fnv(q, reinterpret_cast<const unsigned char *>(rgba + k * n / kQuickSamples), 4);
        sTexHash.quick = q;
        sTexHash.quickValid = true;
    }
    return sTexHash.quick;
}

u64 texture_hash(const unsigned *rgba, unsigned w, unsigned h) {
    Remember(rgba, w, h);
    if (!sTexHash.valid) {
        sTexHash.hash = Fnv(kFnvBasis, reinterpret_cast<const unsigned char *>(rgba), static_cast<size_t>(w) * h * 4);
        sTexHash.valid = true;
    }
    return sTexHash.hash;
}

// Some label of this size (a battle label when asked) has no quick digest or the texture's.
bool label_could_be(const unsigned *rgba, unsigned w, unsigned h, bool battleOnly) {
    const u64 quick = QuickDigest(rgba, w, h);
    int n = 0;
    const MenuLabel *labels = MenuLabels_TableLocked(&n);
    for (int i = 0; i < n; i++) {
        const MenuLabel &l = labels[i];
        if (l.width != static_cast<int>(w) || l.height != static_cast<int>(h) || (battleOnly && !l.fontFace)) continue;
        if (l.quick == 0 || l.quick == quick) return true;
    }
    return false;
}

void FreeRow(RowCache &e) {
    sRowBytes -= RowBytes(e.row);
    free(e.row.px);
    e = RowCache{};
}

RowCache *FindRow(int label, int scale) {
    for (RowCache &e : sRows)
        if (e.scale == scale && e.label == label) {
            e.used = ++sRowClock;
            return &e;
        }
    return nullptr;
}

bool RowCached(int label, int scale) {
    for (const RowCache &e : sRows)
        if (e.scale == scale && e.label == label) return true;
    return false;
}

// The rectangle of label a lies within that of label b.
bool Inside(const MenuLabel &a, const MenuLabel &b) {
    return b.x <= a.x && b.y <= a.y && a.x + a.rowWidth <= b.x + b.rowWidth && a.y + a.rowHeight <= b.y + b.rowHeight;
}

// Caches a drawn row: the last free slot within the budget, evicting the least recently used
// rows; over budget only when nothing is left to evict. Null when it was not cached (the caller
// frees it after use).
RowCache *CacheRow(int label, int scale, const MenuTextRow &row) {
    const size_t bytes = RowBytes(row);
    if (bytes > kRowOnceMax) return nullptr;
    for (;;) {
        RowCache *freeSlot = nullptr, *oldest = nullptr;
        for (RowCache &e : sRows) {
            if (!e.scale) freeSlot = &e;
            else if (!oldest || e.used < oldest->used) oldest = &e;
        }
        if (freeSlot && sRowBytes + bytes <= kRowBudget) {
            *freeSlot = RowCache{label, scale, ++sRowClock, row};
            sRowBytes += bytes;
            return freeSlot;
        }
        if (oldest) {
            FreeRow(*oldest);
            continue;
        }
        if (!freeSlot) return nullptr;
        *freeSlot = RowCache{label, scale, ++sRowClock, row};
        sRowBytes += bytes;
        return freeSlot;
    }
}

// Texels [x0, x1) of line y, each a scale x scale block of its colour: the first output line is
// written and copied to the scale - 1 below it (a division per output pixel cost more than the
// rest of a cached redraw).
template <int S>
void RepeatTexels(const unsigned *src, unsigned *dst, size_t n) {
    for (size_t i = 0; i < n; i++)
        for (int k = 0; k < S; k++) dst[S * i + k] = src[i];
}
void EnlargeSpan(const unsigned *rgba, unsigned w, int scale, unsigned *out, unsigned y, unsigned x0, unsigned x1) {
    const size_t ow = static_cast<size_t>(w) * scale, n = x1 - x0;
    const unsigned *src = rgba + static_cast<size_t>(y) * w + x0;
    unsigned *dst = out + static_cast<size_t>(y) * scale * ow + static_cast<size_t>(x0) * scale;
    switch (scale) {
    case 1: memcpy(dst, src, n * sizeof(unsigned)); break;
    case 2: RepeatTexels<2>(src, dst, n); break;
    case 3: RepeatTexels<3>(src, dst, n); break;
    default: RepeatTexels<4>(src, dst, n); break;
    }
    for (int k = 1; k < scale; k++) memcpy(dst + k * ow, dst, n * scale * sizeof(unsigned));
}

// A label's rectangle in texels, [x0, x1) x [y0, y1).
struct Rect {
    unsigned x0, y0, x1, y1;
};

// The input enlarged by pixel repetition everywhere but inside the rectangles, which the pasted
// rows have written whole: every output pixel is written once.
void EnlargeAround(const unsigned *rgba, unsigned w, unsigned h, int scale, unsigned *out,
                   const std::vector<Rect> &skip) {
    std::vector<std::pair<unsigned, unsigned>> spans;
    for (unsigned y = 0; y < h; y++) {
        spans.clear();
        for (const Rect &r : skip)
            if (y >= r.y0 && y < r.y1) spans.emplace_back(r.x0, r.x1);
        std::sort(spans.begin(), spans.end());
        unsigned x = 0;
        for (const auto &[a, b] : spans) {
            if (a > x) EnlargeSpan(rgba, w, scale, out, y, x, a);
            x = std::max(x, b);
        }
        if (x < w) EnlargeSpan(rgba, w, scale, out, y, x, w);
    }
}

unsigned *Enlarged(const unsigned *rgba, unsigned w, unsigned h, int scale) {
    auto *out = static_cast<unsigned *>(malloc(static_cast<size_t>(w) * scale * h * scale * sizeof(unsigned)));
    if (out) EnlargeAround(rgba, w, h, scale, out, {});
    return out;
}

struct Box {
    int x0, y0, x1, y1;
    bool any() const { return x1 >= x0; }
};
Box InkBox(const unsigned *px, size_t stride, int x, int y, int w, int h) {
    Box b{w, h, -1, -1};
    for (int j = 0; j < h; j++)
        for (int i = 0; i < w; i++)
            if ((px[static_cast<size_t>(y + j) * stride + static_cast<size_t>(x + i)] >> 24) > kInkAlpha) {
                b.x0 = std::min(b.x0, i), b.x1 = std::max(b.x1, i);
                b.y0 = std::min(b.y0, j), b.y1 = std::max(b.y1, j);
            }
    return b;
}

// Battle lettering keeps the disc's ink box exactly: the new ink is resampled into it.
void BattleFit(const unsigned *rgba, unsigned w, unsigned *out, int scale, const MenuLabel &l, unsigned empty) {
    const size_t ow = static_cast<size_t>(w) * scale;
    const Box src = InkBox(rgba, w, l.x, l.y, l.rowWidth, l.rowHeight);
    const int rw = l.rowWidth * scale, rh = l.rowHeight * scale, rx = l.x * scale, ry = l.y * scale;
    const Box dst = InkBox(out, ow, rx, ry, rw, rh);
    if (!src.any() || !dst.any()) return;
    auto *copy = static_cast<unsigned *>(malloc(static_cast<size_t>(rw) * rh * sizeof(unsigned)));
    if (!copy) return;
    for (int j = 0; j < rh; j++) {
        unsigned *line = out + static_cast<size_t>(ry + j) * ow + rx;
        memcpy(copy + static_cast<size_t>(j) * rw, line, static_cast<size_t>(rw) * sizeof(unsigned));
        for (int i = 0; i < rw; i++) line[i] = empty;
    }
    const int W = scale * (src.x1 - src.x0 + 1), H = scale * (src.y1 - src.y0 + 1);
    const int fx = scale * (l.x + src.x0), fy = scale * (l.y + src.y0);
    for (int j = 0; j < H; j++) {
        const int sy = dst.y0 + (H == 1 ? 0 : j * (dst.y1 - dst.y0) / (H - 1));
        unsigned *line = out + static_cast<size_t>(fy + j) * ow + fx;
        for (int i = 0; i < W; i++) line[i] = copy[static_cast<size_t>(sy) * rw + dst.x0 + (W == 1 ? 0 : i * (dst.x1 - dst.x0) / (W - 1))];
    }
    free(copy);
}

// The Portuguese screen-position help: its two lines drawn anew over the erased old ones.
unsigned *PositionHelp(const unsigned *rgba, unsigned w, unsigned h, int scale, unsigned *outW, unsigned *outH) {
    if (!sPositionHelpDigest || !Port_GetEnv(Sw::RodaRoot) || !MenuText_GetFont() || w != kHelpW || h != kHelpH ||
        texture_hash(rgba, w, h) != sPositionHelpDigest)
        return nullptr;
    const FontFace *face = MenuText_MenuFaceLocked();
    if (!face) return nullptr;
    unsigned *out = Enlarged(rgba, w, h, scale);
    if (!out) return nullptr;
    const size_t ow = static_cast<size_t>(w) * scale;
    for (const HelpLine &hl : kHelpLines) {
        MenuLabel lab{};
        lab.width = static_cast<int>(w), lab.height = static_cast<int>(h);
        lab.rowWidth = kHelpRowW, lab.rowHeight = kHelpRowH, lab.cap = 21, lab.baseline = 31;
        lab.margin = 4, lab.widthMilli = 1000;
        lab.top = 0xFFFFFF, lab.bottom = 0xE7EEEE;
        lab.outline = lab.outlineBottom = 0x101919, lab.outlineMilli = 1300;
        lab.shadow = 1;
        snprintf(lab.text, sizeof lab.text, "%s", hl.text);
        MenuTextRow row{};
        if (!menu_text_row(face, &lab, scale, &row)) {
            free(out);
            return nullptr;
        }
        for (int i = 0; i < kHelpRowH * scale; i++) {
            const unsigned src = rgba[static_cast<size_t>(hl.line + i / scale) * w + kHelpEraseColumn];
            unsigned *line = out + (static_cast<size_t>(scale) * hl.line + i) * ow + static_cast<size_t>(kHelpX) * scale;
            for (int x = 0; x < kHelpRowW * scale; x++) line[x] = src;
        }
        for (int j = 0; row.px && j < row.h; j++) {
            unsigned *line = out + (static_cast<size_t>(scale) * hl.line + row.y + j) * ow + static_cast<size_t>(kHelpX) * scale + row.x;
            for (int i = 0; i < row.w; i++) {
                const unsigned char *p = row.px + 4 * (static_cast<size_t>(j) * row.w + i);
                const unsigned old = line[i];
                const unsigned a = std::min<unsigned>(p[3], 128);
                unsigned v = 0;
                for (int k = 0; k < 3; k++) {
                    const unsigned o = old >> (8 * k) & 0xFF;
                    v |= ((p[k] * a + o * (128 - a) + 64) >> 7) << (8 * k);
                }
                v |= (a + (((old >> 24) * (128 - a)) >> 7)) << 24;
                line[i] = v;
            }
        }
        free(row.px);
    }
    *outW = static_cast<unsigned>(ow);
    *outH = h * static_cast<unsigned>(scale);
    return out;
}

unsigned *RenderLocked(const unsigned *rgba, unsigned w, unsigned h, int scale, unsigned *outW, unsigned *outH) {
    if (!FontChosen() || MenuText_LabelCountLocked() < 1 || scale < 1 || scale > kScaleMax || !rgba || !outW || !outH ||
        w < 1 || h < 1)
        return nullptr;
    if (unsigned *help = PositionHelp(rgba, w, h, scale, outW, outH)) return help;
    if (!SizePasses(w, h) || !label_could_be(rgba, w, h, false)) return nullptr;
    const u64 digest = texture_hash(rgba, w, h);
    int n = 0;
    const MenuLabel *labels = MenuLabels_TableLocked(&n);
    const FontFace *menuFace = MenuText_MenuFaceLocked();
    const bool menu = MenuText_GetFont() != 0, battle = MenuText_GetBattleFont() != 0;
    std::vector<int> match;  // the sheet's labels whose font is chosen, in catalogue order
    for (int i = 0; i < n; i++) {
        const MenuLabel &l = labels[i];
        if (l.hash == digest && l.width == static_cast<int>(w) && l.height == static_cast<int>(h) &&
            (l.fontFace ? battle : menu))
            match.push_back(i);
    }
    if (match.empty()) return nullptr;
    const size_t ow = static_cast<size_t>(w) * scale;
    auto *out = static_cast<unsigned *>(malloc(ow * h * scale * sizeof(unsigned)));
    if (!out) return nullptr;
    std::vector<char> cached(match.size());
    auto lookCached = [&](size_t from) {
        for (size_t k = from; k < match.size(); k++) cached[k] = RowCached(match[k], scale);
    };
    lookCached(0);
    std::vector<Rect> pasted;  // written whole by their rows; the rest is enlarged at the end
    for (size_t k = 0; k < match.size(); k++) {
        const int i = match[k];
        const MenuLabel &l = labels[i];
        RowCache *hit = FindRow(i, scale);
        // A cached row inside a later label's rectangle is left out when the rows up to that label
        // are cached too: no drawing in between can evict it, so its paste covers this one whole
        // (many sheets list each label twice).
        bool covered = false;
        for (size_t b = k + 1; hit && b < match.size() && cached[b] && !covered; b++)
            covered = Inside(l, labels[match[b]]);
        if (covered) continue;
        MenuTextRow once{};
        const MenuTextRow *row = hit ? &hit->row : nullptr;
        if (!row) {
            MenuTextRow drawn{};
            if (!menu_text_row(menuFace, &l, scale, &drawn)) continue;
            if (RowCache *put = CacheRow(i, scale, drawn)) row = &put->row;
            else once = drawn, row = &once;
            lookCached(k + 1);
        }
        row_paste(out, static_cast<int>(ow), scale * l.x, scale * l.y, scale * l.rowWidth, scale * l.rowHeight, row);
        // The fit reads and writes the pasted rectangle only, never the enlarged texels around it.
        if (l.fontFace && (l.rowHeight == kBattleRowSmall || l.rowHeight == kBattleRowLarge))
            BattleFit(rgba, w, out, scale, l, row->empty);
        free(once.px);
        pasted.push_back(Rect{static_cast<unsigned>(l.x), static_cast<unsigned>(l.y),
                              static_cast<unsigned>(l.x + l.rowWidth), static_cast<unsigned>(l.y + l.rowHeight)});
    }
    if (pasted.empty()) {
        free(out);
        return nullptr;
    }
    EnlargeAround(rgba, w, h, scale, out, pasted);
    *outW = static_cast<unsigned>(ow);
    *outH = h * static_cast<unsigned>(scale);
    return out;
}
}  // namespace

void MenuText_RowCacheClearLocked() {
    for (RowCache &e : sRows)
        if (e.scale) FreeRow(e);
    sRowBytes = 0;
}

int MenuText_WantsTexture(unsigned w, unsigned h, int indexed, unsigned tbp, unsigned cbp) {
    if (!FontChosen() && !MenuText_GetSharedFont()) return 0;
    MenuTextLock g;
    if (MenuText_SharedFaceLocked() && MenuText_SheetKnownLocked(tbp, cbp)) return 1;
    return indexed && FontChosen() && SizePasses(w, h) ? 1 : 0;
}

unsigned MenuText_TexKey(unsigned w, unsigned h, int indexed, unsigned tbp, unsigned cbp, int scale) {
    if (!FontChosen() && !MenuText_GetSharedFont()) return indexed ? MenuLabels_Epoch() * kEpochMix : 0;
    MenuTextLock g;
    unsigned key = 0;
    if (indexed) {
        key = MenuLabels_EpochLocked() * kEpochMix;
        if (FontChosen() && SizePasses(w, h))
            key = (static_cast<unsigned>(MenuText_GetFont()) * kMenuMix) ^
                  (static_cast<unsigned>(MenuText_GetBattleFont()) * kBattleMix) ^ key ^
                  (static_cast<unsigned>(scale) * kEpochMix);
    }
    if (MenuText_SharedFaceLocked() && MenuText_SheetKnownLocked(tbp, cbp))
        key ^= MenuText_SharedGeneration() * kGenerationMix ^ static_cast<unsigned>(MenuText_GetSharedFont()) * kSharedMix ^
               static_cast<unsigned>(scale) * kBattleMix;
    return key;
}

void MenuText_NewTexture() {
    MenuTextLock g;
    sTexHash = TexMemo{};
}

int MenuText_IsBattleTexture(const unsigned *rgba, unsigned w, unsigned h, int indexed) {
    if (sIsBattleSeam) return sIsBattleSeam(rgba, w, h, indexed);
    if (!indexed || !rgba || !w || !h) return 0;
    MenuTextLock g;
    MenuText_EnsureLocked();
    if (MenuText_LabelCountLocked() < 1 || !label_could_be(rgba, w, h, true)) return 0;
    const u64 digest = texture_hash(rgba, w, h);
    int n = 0;
    const MenuLabel *labels = MenuLabels_TableLocked(&n);
    for (int i = 0; i < n; i++)
        if (labels[i].fontFace && labels[i].width == static_cast<int>(w) && labels[i].height == static_cast<int>(h) &&
            labels[i].hash == digest)
            return 1;
    return 0;
}

int MenuText_MayHaveBattleTexture(unsigned w, unsigned h, int indexed) {
    if (!indexed || !w || !h) return 0;
    MenuTextLock g;
    int n = 0;
    MenuText_EnsureLocked();
    if (MenuText_LabelCountLocked() < 1) return 0;
    const MenuLabel *labels = MenuLabels_TableLocked(&n);
    for (int i = 0; i < n; i++)
        if (labels[i].fontFace && labels[i].width == static_cast<int>(w) && labels[i].height == static_cast<int>(h))
            return 1;
    return 0;
}

unsigned *MenuText_Render(const unsigned *rgba, unsigned w, unsigned h, int indexed, int scale, unsigned *outW,
                          unsigned *outH) {
    if (sRenderSeam) return sRenderSeam(rgba, w, h, indexed, scale, outW, outH);
    if (!FontChosen() || !indexed) return nullptr;
    MenuTextLock g;
    return RenderLocked(rgba, w, h, scale, outW, outH);
}

void MenuText_RenderSeamForTest(MenuTextRenderFn fn) { sRenderSeam = fn; }
void MenuText_IsBattleTextureSeamForTest(MenuTextIsBattleFn fn) { sIsBattleSeam = fn; }
void MenuText_SetPositionHelpDigestForTest(unsigned long long digest) { sPositionHelpDigest = digest; }

size_t MenuText_RowCacheBytesForTest(int *rows) {
    MenuTextLock g;
    int n = 0;
    for (const RowCache &e : sRows) n += e.scale != 0;
    if (rows) *rows = n;
    return sRowBytes;
}
