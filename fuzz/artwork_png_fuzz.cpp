// Online-menu artwork files: a PNG that is accepted has sides of 1 to 8,192; the logo clean-up
// over it only ever clears alphas, the emblem cut keeps its size rule, and the console alpha
// scale never passes 0x80.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gs/texture/gs_art.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    u32 w = 0, h = 0;
    u32 *px = GsArt_DecodePng(data, size, &w, &h);
    if (!px) return 0;
    FUZZ_CHECK(w >= 1 && w <= kArtMaxSide && h >= 1 && h <= kArtMaxSide, "size %ux%u", w, h);
    size_t n = static_cast<size_t>(w) * h;
    std::vector<u32> before(px, px + n);
    GsArt_RemoveOuterHalo(px, w, h);
    for (size_t i = 0; i < n; i++) {
        FUZZ_CHECK((px[i] & 0xFFFFFFu) == (before[i] & 0xFFFFFFu), "halo removal changed a colour");
        FUZZ_CHECK(px[i] == before[i] || px[i] >> 24 == 0, "halo removal left a changed alpha");
    }
    u32 cw = 0, ch = 0;
    if (u32 *cut = GsArt_EmblemCut(px, w, h, &cw, &ch)) {
        FUZZ_CHECK(w >= 16 && h >= 16, "a %ux%u picture was cut", w, h);
        FUZZ_CHECK(cw == (w * 676 + 1084) / 2168 && ch == (h * 689 + 362) / 725, "cut %ux%u of %ux%u", cw, ch, w, h);
        free(cut);
    }
    GsArt_ToConsoleAlpha(px, n);
    for (size_t i = 0; i < n; i++) FUZZ_CHECK(px[i] >> 24 <= 0x80, "alpha %u", px[i] >> 24);
    free(px);
    return 0;
}
