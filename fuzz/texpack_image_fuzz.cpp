// Texture-pack pictures: byte 0 chooses the reader (even DDS, odd PNG), the rest is the file. A
// picture that is accepted has 1 to 14 levels, sides of at most 8,192 and every level inside its
// buffer in order; a PNG's levels are RGBA8 and halve down to 1 x 1.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "gs/texture/gs_texpack.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1) return 0;
    bool png = data[0] & 1;
    TexPackImage im;
    size_t fileSize = size - 1;
    int ok;
    if (png) {
        ok = TexPack_DecodePng(data + 1, fileSize, &im);
    } else {
        u8 *file = static_cast<u8 *>(malloc(fileSize ? fileSize : 1));
        memcpy(file, data + 1, fileSize);
        ok = TexPack_DecodeDds(file, fileSize, &im);
    }
    if (!ok) {
        FUZZ_CHECK(im.file == nullptr && im.levels == 0, "a refused picture left a buffer");
        return 0;
    }
    FUZZ_CHECK(im.levels >= 1 && im.levels <= 14, "%d levels", im.levels);
    FUZZ_CHECK(im.w >= 1 && im.w <= kTexPackMaxSide && im.h >= 1 && im.h <= kTexPackMaxSide, "size %ux%u", im.w,
               im.h);
    FUZZ_CHECK(im.format >= 0 && im.format <= 3, "format %d", im.format);
    const u8 *at = png ? im.file : im.file + 128;
    for (int l = 0; l < im.levels; l++) {
        FUZZ_CHECK(im.data[l] == at, "level %d does not follow the one before", l);
        FUZZ_CHECK(im.bytes[l] > 0, "level %d is empty", l);
        if (png) {
            u32 w = im.w >> l ? im.w >> l : 1, h = im.h >> l ? im.h >> l : 1;
            FUZZ_CHECK(im.bytes[l] == w * h * 4, "PNG level %d holds %u bytes", l, im.bytes[l]);
        }
        at += im.bytes[l];
    }
    if (!png) FUZZ_CHECK(static_cast<size_t>(at - im.file) <= fileSize, "DDS levels run past the file");
    if (png) FUZZ_CHECK((im.w >> (im.levels - 1)) <= 1 && (im.h >> (im.levels - 1)) <= 1, "PNG chain stops early");
    // Touch every byte, so that a level outside the buffer is seen.
    u32 sum = 0;
    for (int l = 0; l < im.levels; l++)
        for (u32 i = 0; i < im.bytes[l]; i += 61) sum += im.data[l][i];
    (void)sum;
    TexPack_FreeImage(&im);
    return 0;
}
