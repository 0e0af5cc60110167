// stb_image_write from Debian's libstb-dev, compiled here (header-only use).
#include "support/test_png.h"

#include <cstdio>

#include "support/test_support.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool Test_WritePng(const std::string &path, int w, int h, const u8 *rgba) {
    // Rows are packed: the last argument is the stride in bytes, four per pixel.
    return stbi_write_png(path.c_str(), w, h, 4, rgba, w * 4) != 0;
}

TestPicture Test_ReadPpm(const std::string &path) {
    TestPicture p;
    const std::string b = Test_ReadFile(path);
    int max = 0, used = 0;
    // %n is not counted in sscanf's result, so a full header gives 3.
    if (std::sscanf(b.c_str(), "P6 %d %d %d%n", &p.w, &p.h, &max, &used) != 3 || max != 255 || p.w <= 0 || p.h <= 0)
        return TestPicture{};
    // One whitespace byte ends the header: after "P6 2 2 255" used is 10, so the 12 pixel bytes
    // start at 11.
    const size_t at = static_cast<size_t>(used) + 1, bytes = static_cast<size_t>(p.w) * p.h * 3;
    // Bytes past the last row are ignored.
    if (b.size() < at + bytes) return TestPicture{};
    p.rgb.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + bytes));
    return p;
}
