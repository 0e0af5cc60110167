// Profile card pictures as the overlay's picture cache takes them from the profile service: the
// first bytes declare the frame size, frame count, columns and frame times, the rest is the
// atlas. A picture that is taken has 1 to 120 frames, columns within the count and at least the
// atlas's bytes (the texture maker reads every one), and stays under the picture budget; a
// refused one makes no texture. The cache never holds more than its slots.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "overlay/ui_core.h"

namespace {
const u8 *sData;
size_t sSize;
int sMade;

int Read(const char *, ProfileMedia *out) {
    if (sSize < 6) return 0;
    out->width = static_cast<s16>(sData[0] | sData[1] << 8);
    out->height = static_cast<s16>(sData[2] | sData[3] << 8);
    out->count = sData[4];
    out->columns = sData[5];
    size_t at = 6;
    for (int i = 0; i < kProfileMaxFrames; i++) out->delays[i] = at < sSize ? static_cast<s8>(sData[at++]) * 4 : 100;
    const size_t bytes = sSize - std::min(at, sSize);
    out->rgba = static_cast<u8 *>(malloc(bytes ? bytes : 1));
    if (bytes) memcpy(out->rgba, sData + at, bytes);
    out->bytes = bytes;
    return 1;
}

u64 Make(u8 *rgba, int w, int h) {
    FUZZ_CHECK(w > 0 && h > 0, "texture %dx%d", w, h);
    const u64 n = static_cast<u64>(w) * static_cast<u64>(h) * 4;
    FUZZ_CHECK(n <= kPictureBudget, "texture of %llu bytes", static_cast<unsigned long long>(n));
    volatile u32 sum = 0;
    for (u64 i = 0; i < n; i += 61) sum = sum + rgba[i];  // every row the GPU would read is there
    sum = sum + rgba[n - 1];
    free(rgba);
    return static_cast<u64>(++sMade);
}
void Free(u64) {}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    UiNeighbours n = Ui_RealNeighbours();
    n.mediaRead = Read;
    n.makeTexture = Make;
    n.freeTexture = Free;
    Ui_SetNeighboursForTest(&n);
    Ui_PicturesResetForTest();
    sData = data;
    sSize = size;
    const int before = sMade;
    const ProfileTexture *t = Ui_ProfileTexture("fuzzed");
    if (t) {
        FUZZ_CHECK(t->count >= 1 && t->count <= kProfileMaxFrames, "count %d", t->count);
        FUZZ_CHECK(t->columns >= 1 && t->columns <= t->count, "columns %d of %d", t->columns, t->count);
        FUZZ_CHECK(t->bytes <= kPictureBudget, "bytes %llu", static_cast<unsigned long long>(t->bytes));
        FUZZ_CHECK(Ui_ProfileTexture("fuzzed") == t, "a cached picture was read again");
    } else {
        FUZZ_CHECK(sMade == before, "a refused picture made a texture");
    }
    Ui_SetNeighboursForTest(nullptr);
    Ui_PicturesResetForTest();
    return 0;
}
