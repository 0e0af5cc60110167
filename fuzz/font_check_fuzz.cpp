// Replacement font files: the check walks every table, outline and map the rasteriser reads; a
// file that passes is set up, its letters looked up and drawn, all inside the file's bytes.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "menutext/font_face.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > static_cast<size_t>(kFontFileBytesMax)) return 0;
    // Exactly the file's bytes and the reader's zero pad: a read past them is caught.
    auto *copy = static_cast<unsigned char *>(malloc(size + kFontDataPad));
    if (!copy) return 0;
    memcpy(copy, data, size);
    memset(copy + size, 0, kFontDataPad);
    FontFace face;
    if (FontFace_CheckBytes(&face, copy, static_cast<int>(size))) {
        FUZZ_CHECK(face.data == nullptr, "a refused face kept its data");
        free(copy);
        return 0;
    }
    FUZZ_CHECK(face.capUnits > 3, "a face without a usable capital H passed (%d)", face.capUnits);
    const unsigned codes[] = {0x48, 0x41, 0x61, 0x20, 0xF1, 0x20AC, 0xFFFF, 0x1F600, 0};
    int prev = 0;
    for (unsigned code : codes) {
        const int g = FontFace_Glyph(&face, code);
        FUZZ_CHECK(g >= 0 && g < face.glyphs, "glyph %d of U+%04X outside %d glyphs", g, code, face.glyphs);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&face.info, g, &adv, &lsb);
        if (prev) (void)stbtt_GetGlyphKernAdvance(&face.info, prev, g);
        prev = g;
        const float scale = 24.0f / static_cast<float>(face.capUnits);
        int w = 0, h = 0, ox = 0, oy = 0;
        unsigned char *bmp = FontFace_Bitmap(&face, g, scale, scale, 0.25f, 0.5f, &w, &h, &ox, &oy);
        if (bmp) FUZZ_CHECK(w > 0 && h > 0 && w <= kFontBitmapWideMax && h <= kFontBitmapTallMax, "bitmap %dx%d", w, h);
        free(bmp);
    }
    FontFace_Close(&face);
    return 0;
}
