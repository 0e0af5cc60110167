// GS packet chains through the VIF1 channel: the DMA chain walk, the VIF codes and the GIF
// packets they carry. Flag bit 0: tag transfer on; bit 1: the same chain twice (the VIF keeps
// its state across frames).
#include "gs_chain_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzGs_Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size) {
    FuzzGsInput in;
    if (!FuzzGs_Begin(data, size, &in)) return 0;
    if (FuzzGs_ChainQuadwords(in.start, true, kFuzzGsChainQuadwordsMax) > kFuzzGsChainQuadwordsMax) {
        FuzzGs_End(in);
        return 0;
    }
    Port_GsVif1Chain(in.start, in.flags & 1);
    if (in.flags & 2) Port_GsVif1Chain(in.start, in.flags & 1);
    FuzzGs_End(in);
    return 0;
}
