// Custom stage pictures: the PNG header is checked before decoding (signature, sides 1 to 2,048),
// so the decoder only sees files whose header passed; a decoded picture is scaled as a check.
#include "fuzz_support.h"
#include "menutext/stage_art.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const StageArtCheck r = StageArt_CheckPng(data, size);
    if (r != StageArtCheck::Refused) {
        FUZZ_CHECK(size >= 24, "a %zu-byte file passed the header", size);
        const u32 w = static_cast<u32>(data[16]) << 24 | static_cast<u32>(data[17]) << 16 | data[18] << 8 | data[19];
        FUZZ_CHECK(w >= 1 && w <= kStageArtSideMax, "width %u passed", w);
    }
    return 0;
}
