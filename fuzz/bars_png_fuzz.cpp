// A side-bar image ("bars/trim.png", "bars/fill.png") as the side bars decode it. Properties: a
// picture comes back only within 4096 pixels a side, with its size given.
#include <cstdlib>

#include "fuzz_support.h"
#include "overlay/ui_core.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    int w = -1, h = -1;
    const char *why = nullptr;
    u8 *px = Ui_BarPng(data, size, &w, &h, &why);
    if (!px) {
        FUZZ_CHECK(why != nullptr, "a refusal says why");
        return 0;
    }
    FUZZ_CHECK(w > 0 && h > 0 && w <= 4096 && h <= 4096, "size %d x %d", w, h);
    volatile u8 last = px[static_cast<size_t>(w) * static_cast<size_t>(h) * 4 - 1];
    (void)last;
    free(px);
    return 0;
}
