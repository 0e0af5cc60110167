// The pause menu's images as the overlay reads them from the art folder: refused over 16 MiB or
// 4096 pixels a side before decoding, else decoded whole. Properties: a picture comes with its
// sides within 1..4096 and a reason is given exactly when none comes.
#include <cstdlib>
#include <vector>

#include "fuzz_support.h"
#include "overlay/ui_play.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::vector<u8> copy(data, data + size);  // exactly the input's size, so a read past it is caught
    int w = 0, h = 0;
    const char *why = nullptr;
    u8 *px = Ui_MenuPngDecode(copy.data(), copy.size(), &w, &h, &why);
    if (px) {
        FUZZ_CHECK(w >= 1 && w <= 4096 && h >= 1 && h <= 4096, "size %d x %d", w, h);
        FUZZ_CHECK(why == nullptr, "a reason with a picture: %s", why);
        free(px);
    } else {
        FUZZ_CHECK(why != nullptr, "no picture and no reason");
    }
    return 0;
}
