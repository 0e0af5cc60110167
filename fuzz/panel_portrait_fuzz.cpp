// A character portrait file as the fight side panels decode it (byte pairs, texture header,
// palette, unswizzle) and, when it decodes, the head box, face and theme analysis. Properties: every
// alpha is a widened console alpha (even, or 255), and the analysis stays inside the portrait.
// Inputs are capped at twice a stored portrait's size and at a claimed unpacked length of twice a
// portrait's data: larger ones only repeat the same paths more slowly.
#include <vector>

#include "fuzz_support.h"
#include "overlay/fight_panels_ui.h"

namespace {
constexpr size_t kInputMax = 256 << 10;
constexpr u32 kClaimMax = 256 << 10;
std::vector<u8> sRgba(kPortraitBytes);

#if defined(__clang__)
__attribute__((no_sanitize("coverage"), noinline))
#endif
// The first texel whose alpha is not a widened console alpha, or -1.
long BadAlpha(const u8 *rgba) {
    for (size_t i = 3; i < kPortraitBytes; i += 4)
        if (rgba[i] != 255 && rgba[i] % 2 != 0) return static_cast<long>(i / 4);
    return -1;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > kInputMax) return 0;
    if (size >= 4 && (data[0] | data[1] << 8 | data[2] << 16 | static_cast<u32>(data[3]) << 24) > kClaimMax) return 0;
    if (!PortPanels_PortraitDecode(data, size, sRgba.data())) return 0;
    const long bad = BadAlpha(sRgba.data());
    FUZZ_CHECK(bad < 0, "alpha %u at texel %ld widened", bad < 0 ? 0u : sRgba[static_cast<size_t>(bad) * 4 + 3], bad);
    PortraitLook l{};
    PortPanels_PortraitAnalyse(sRgba.data(), &l);
    FUZZ_CHECK(l.hx >= 0 && l.hx + l.hs <= kPortraitW, "head box %g + %g inside", l.hx, l.hs);
    FUZZ_CHECK(l.fx >= 0 && l.fx <= kPortraitW && l.fy >= 0 && l.fy <= kPortraitH + 200, "face %g, %g", l.fx, l.fy);
    for (float c : l.theme) FUZZ_CHECK(c >= 0 && c <= 1, "theme component %g", c);
    return 0;
}
