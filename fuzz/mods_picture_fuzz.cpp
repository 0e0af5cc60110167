// A mod's PNG picture as the overlay reads it before making a texture of it. Properties: a picture
// comes back only with the sides its header gives, each 1 to 4096, and all its pixels readable;
// a refusal says why, and a header that claims a longer side is refused as too large.
#include <cstdlib>

#include "fuzz_support.h"
#include "mods/mods_ui_internal.h"

namespace {
u32 Be32(const u8 *p) {
    return static_cast<u32>(p[0]) << 24 | static_cast<u32>(p[1]) << 16 | static_cast<u32>(p[2]) << 8 | p[3];
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    int w = -1, h = -1;
    ModsPictureFault fault = ModsPictureFault::None;
    u8 *px = ModsUi_PictureDecode(data, size, &w, &h, &fault);
    const bool header = size >= 24;
    const u32 hw = header ? Be32(data + 16) : 0, hh = header ? Be32(data + 20) : 0;
    if (!px) {
        FUZZ_CHECK(fault != ModsPictureFault::None, "a refusal says why");
        FUZZ_CHECK(fault != ModsPictureFault::TooLarge || hw > 4096 || hh > 4096, "too large: %u x %u", hw, hh);
        return 0;
    }
    FUZZ_CHECK(fault == ModsPictureFault::None, "a picture with a fault");
    FUZZ_CHECK(w >= 1 && h >= 1 && w <= 4096 && h <= 4096, "size %d x %d", w, h);
    FUZZ_CHECK(static_cast<u32>(w) == hw && static_cast<u32>(h) == hh, "%d x %d, the header says %u x %u", w, h, hw,
               hh);
    volatile u8 last = px[static_cast<size_t>(w) * static_cast<size_t>(h) * 4 - 1];
    (void)last;
    free(px);
    return 0;
}
