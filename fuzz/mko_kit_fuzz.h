// The screen kit's neighbours for the online hub's fuzz targets: one packet block rewritten by
// every draw, a 4:3 page in a wide window, the hub as the menu page, and text lines measured as
// 1,000 units a byte, so drawing runs whole without the text service or the renderer.
#pragma once
#include <cstring>

#include "menu/hub/screen_kit.h"

namespace mkofuzz {

alignas(16) inline GsQword gBlock[64];
inline const PsNeighbours kKit = {
    [] { return gBlock + 1; },
    [](GsQword *) { return gBlock; },
    [] { return 1333; },
    [] { return 0; },
    [] { return kOne; },
    [] { return 1; },
    [] { return 52; },
    [](const char *, int) { return 256; },
    [](const char *, int) { return 256; },
    [](const char *text, int) { return 1000 * static_cast<int>(strnlen(text, 4096)); },
    [](const char *text, int) { return 1000 * static_cast<int>(strnlen(text, 4096)); },
    [](int, int what) {
        return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0;
    },
    [](int on) { return on; },
    [](const char *, char *, int) { return 0; },
    [](int) { return 0; },
    [](int, int) { return 0; },
    nullptr,  // textItems: asked item by item
};

}  // namespace mkofuzz
