// Name font styles cut from lettered strips: byte 0 chooses the strip height (bit 0: 32 rows, else
// 64) and the number of names (bits 1-2, 1 to 4); then the names, each ended by a line feed; then
// the pictures: one byte per pixel of a 128-pixel-wide area at the left of each strip (0 clear,
// else one of 15 colours: 1 the outline, 2-15 fills). A usable style has cut every name, its
// glyphs lie inside the strip, and its texts draw at the strip's height.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "menutext/namefont.h"

namespace {
constexpr int kArea = 128, kNameMax = 48;
constexpr u8 kColours[16][3] = {
    {0, 0, 0},       {20, 16, 60},   {60, 60, 90},    {110, 110, 140}, {160, 160, 190}, {220, 230, 250},
    {250, 200, 90},  {240, 120, 40}, {200, 40, 40},   {40, 200, 40},   {40, 40, 200},   {255, 255, 255},
    {130, 90, 30},   {90, 130, 30},  {30, 90, 130},   {180, 180, 30},
};
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2) return 0;
    const int H = data[0] & 1 ? kNfSongRowH : kNfStageRowH;
    const int n = 1 + ((data[0] >> 1) & 3);
    const int s = H == kNfStageRowH ? kNfStyleStage : kNfStyleSong;
    size_t at = 1;
    std::vector<std::string> names;
    while (static_cast<int>(names.size()) < n && at < size) {
        std::string name;
        while (at < size && data[at] != '\n' && name.size() < kNameMax) {
            const u8 c = data[at++];
            name.push_back(c ? static_cast<char>(c) : ' ');
        }
        while (at < size && data[at] != '\n') at++;
        at++;
        names.push_back(name);
    }
    if (static_cast<int>(names.size()) < n) return 0;
    NfBuilder b{};
    // At most four names: one sheet of either height holds them. The sheet is kept between inputs
    // and cleared (a fresh half-megabyte block per input cost more in page faults than the build)
    // and taken back before the builder is freed.
    static_assert(kNfSheetH / kNfStageRowH >= 4);
    static u8 *const kept = static_cast<u8 *>(malloc(kNfSheetBytes));
    if (!kept) return 0;
    memset(kept, 0, static_cast<size_t>(n) * H * kNfSheetW * 4);  // the strips the build reads
    b.sheet[s][0] = kept;
    b.sheetCount[s] = 1;
    for (int r = 0; r < n; r++) {
        u8 *strip = kept + static_cast<size_t>(r) * H * kNfSheetW * 4;
        for (int y = 0; y < H; y++)
            for (int x = 0; x < kArea && at < size; x++, at++) {
                const int k = data[at] & 15;
                if (!k) continue;
                u8 *d = strip + 4 * (y * kNfSheetW + x);
                memcpy(d, kColours[k], 3);
                d[3] = 128;
            }
    }
    std::vector<const char *> p;
    for (const std::string &name : names) p.push_back(name.c_str());
    const int ok = style_build(&b, s, p.data(), n, H);
    const NfStyle &st = b.style[s];
    if (ok) {
        FUZZ_CHECK(st.used == n, "a usable style cut %d of %d names", st.used, n);
        for (int c = kNfFirstChar; c <= kNfLastChar; c++) {
            const NfGlyph &g = st.g[c];
            if (!g.px) continue;
            FUZZ_CHECK(g.w > 0 && g.h > 0 && g.oy >= 0 && g.oy + g.h <= H && g.sy0 <= g.sy1, "glyph %d box", c);
        }
        // The same lettering lent to the other size, then texts drawn in both.
        const int other = s == kNfStyleStage ? kNfStyleSong : kNfStyleStage;
        b.style[other] = st;
        for (NfGlyph &g : b.style[other].g) {
            if (!g.px) continue;
            u8 *copy = static_cast<u8 *>(malloc(static_cast<size_t>(g.w) * g.h * 4));
            memcpy(copy, g.px, static_cast<size_t>(g.w) * g.h * 4);
            g.px = copy;
        }
        b.style[other].rowH = kNfStageRowH + kNfSongRowH - H;
        for (int c = 'A'; c <= 'Z'; c++) {
            NfGlyph &g = b.style[other].g[c];
            if (c % 3 || !g.px || g.oy + g.h > b.style[other].rowH) continue;
            free(g.px);
            g = NfGlyph{};
        }
        for (NfGlyph &g : b.style[other].g)
            if (g.px && g.oy + g.h > b.style[other].rowH) {
                free(g.px);
                g = NfGlyph{};
            }
        style_lend(&b, other, s);
        for (const NfStyle *t : {&b.style[s], &b.style[other]}) {
            for (const char *text : {p[0], "HI  TIE", "  A"}) {
                int w = 0, h = 0;
                u8 *px = nf_compose(t, t == &b.style[s] ? s : other, text, &w, &h);
                if (px) FUZZ_CHECK(h == t->rowH && w >= kNfSheetW, "drawn %dx%d", w, h);
                free(px);
            }
        }
    } else {
        for (const NfGlyph &g : st.g) FUZZ_CHECK(!g.px, "an unusable style kept a glyph");
    }
    b.sheet[s][0] = nullptr;
    nf_builder_free(&b);
    return 0;
}
