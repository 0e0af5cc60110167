// Toon shading of new textures: widths, the band between the row's shadow and lit colours, the
// flat-row factor and the strength.
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "gs_newtex.h"

namespace {
u32 Rgba(u32 r, u32 g, u32 b, u32 a = 0x80) { return r | g << 8 | b << 16 | a << 24; }

struct ToonCase {
    const char *what;
    std::vector<u32> row;
    int shading;
    u32 wantW;
    u32 firstOut, lastOut;
};
class Toon : public ::testing::TestWithParam<ToonCase> {};

TEST_P(Toon, RemapsEachRowToTwoTones) {
    const ToonCase &c = GetParam();
    u32 w = 0;
    u32 *out = GsNewTex_Toon(c.row.data(), static_cast<u32>(c.row.size()), 1, c.shading, &w);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, c.wantW) << c.what;
    EXPECT_EQ(out[0], c.firstOut) << c.what << std::hex << " got " << out[0];
    EXPECT_EQ(out[w - 1], c.lastOut) << c.what << std::hex << " got " << out[w - 1];
    free(out);
}

std::vector<u32> Row(u32 n, u32 first, u32 rest) {
    std::vector<u32> r(n, rest);
    r[0] = first;
    return r;
}

// Grey 200 with no contrast: k = 0.6238426, shadow 168 / 220, light 200:
// red 187.96 -> 188, blue 207.52 -> 208 at full strength; half way 194 and 204.
// Black and white: the dark end takes the cool shadow (81, 81, 107), the bright end the light.
INSTANTIATE_TEST_SUITE_P(
    All, Toon,
    ::testing::Values(ToonCase{"flat row, full", Row(64, Rgba(200, 200, 200), Rgba(200, 200, 200)), 100, 256,
                               Rgba(188, 188, 208), Rgba(188, 188, 208)},
                      ToonCase{"flat row, half", Row(64, Rgba(200, 200, 200), Rgba(200, 200, 200)), 50, 256,
                               Rgba(194, 194, 204), Rgba(194, 194, 204)},
                      ToonCase{"two tones", Row(2, Rgba(0, 0, 0, 0x40), Rgba(255, 255, 255)), 100, 256,
                               Rgba(81, 81, 107, 0x40), Rgba(255, 255, 255)},
                      ToonCase{"wide texture keeps its width", Row(512, Rgba(0, 0, 0), Rgba(255, 255, 255)), 100,
                               512, Rgba(81, 81, 107), Rgba(255, 255, 255)}));
}  // namespace
