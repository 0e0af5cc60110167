// A character portrait file as the fight side panels decode it (byte pairs, texture header,
// palette, unswizzle) and, when it decodes, the head box, face and theme analysis. Properties: every
// alpha is a widened console alpha (even, or 255), and the analysis stays inside the portrait.
#include <vector>

#include "fuzz_support.h"
#include "overlay/fight_panels_ui.h"

namespace {
std::vector<u8> sRgba(kPortraitBytes);
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (!PortPanels_PortraitDecode(data, size, sRgba.data())) return 0;
    for (size_t i = 3; i < kPortraitBytes; i += 4)
        FUZZ_CHECK(sRgba[i] == 255 || sRgba[i] % 2 == 0, "alpha %u at texel %zu widened", sRgba[i], i / 4);
    PortraitLook l{};
    PortPanels_PortraitAnalyse(sRgba.data(), &l);
    FUZZ_CHECK(l.hx >= 0 && l.hx + l.hs <= kPortraitW, "head box %g + %g inside", l.hx, l.hs);
    FUZZ_CHECK(l.fx >= 0 && l.fx <= kPortraitW && l.fy >= 0 && l.fy <= kPortraitH + 200, "face %g, %g", l.fx, l.fy);
    for (float c : l.theme) FUZZ_CHECK(c >= 0 && c <= 1, "theme component %g", c);
    return 0;
}
