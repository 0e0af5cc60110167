// GS packets through the GIF channel: flag bit 0 picks chain mode (DMA tags from the start
// address) over a plain transfer of the header's quadword count.
#include "gs_chain_fuzz.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGs_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    FuzzGsInput in;
    if (!FuzzGs_Begin(data, size, &in)) return 0;
    bool chain = in.flags & 1;
    if (chain && FuzzGs_ChainQuadwords(in.start, false, kFuzzGsChainQuadwordsMax) > kFuzzGsChainQuadwordsMax) {
        FuzzGs_End(in);
        return 0;
    }
    Port_GsGifChannel(in.start, in.qwc, chain);
    FuzzGs_End(in);
    return 0;
}
