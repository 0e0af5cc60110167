// The byte-pair decoder: the input is the compressed data (header and blocks). It lies at the
// very end of a mapped window and the output at the very end of another, each followed by an
// unmapped page, so that a read past the packed length or a write past the decoded size stops
// the process. A packed length past the input's end is cut to the input (game data is trusted
// to be whole; the decoder is trusted to stay inside what the header gives).
#include <cstring>

#include "fuzz_support.h"
#include "sys/bpe.h"

namespace {
constexpr u32 kSrcWindow = 0x00400000, kSrcWindowSize = 0x00100000;
constexpr u32 kDstWindow = 0x00600000, kDstWindowSize = 0x00011000;
constexpr u32 kDecodedMax = 0x10000;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kSrcWindow, kSrcWindowSize);
    FuzzMem_Map(kDstWindow, kDstWindowSize);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 8 || size > kSrcWindowSize) return 0;
    u32 decoded;
    s32 packed;
    memcpy(&decoded, data, 4);
    memcpy(&packed, data + 4, 4);
    decoded %= kDecodedMax + 1;
    if (packed > 0 && static_cast<size_t>(packed) > size - 8) packed = static_cast<s32>(size - 8);
    u32 src = kSrcWindow + kSrcWindowSize - static_cast<u32>(size);
    u8 *s = Port_Ptr<u8>(src);
    memcpy(s, data, size);
    memcpy(s, &decoded, 4);
    memcpy(s + 4, &packed, 4);
    u32 dst = kDstWindow + kDstWindowSize - decoded;
    u32 raw = 0;
    GAddr out = Bpe_Decode(src, dst, &raw);
    FUZZ_CHECK(out == dst, "the output went to %08x instead of %08x", out, dst);
    FUZZ_CHECK(raw == decoded, "the decoded size read as %u instead of %u", raw, decoded);
    return 0;
}
