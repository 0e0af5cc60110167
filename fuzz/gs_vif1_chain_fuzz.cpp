// GS packet chains through the VIF1 channel: the DMA chain walk, the VIF codes and the GIF
// packets they carry, and vector unit 1 (program uploads, unpacks, calls: the interpreter and
// the host-served programs). Flag bit 0: tag transfer on; bit 1: the same chain twice (the VIF
// keeps its state across frames); bit 2: every program interpreted; bit 3: the GPU draw layer
// over a back end that makes nothing but handles, so that host-served batches are recorded.
// Properties: every VU draw record's indices lie in its list and name recorded vertices.
#include "gs/chip/gs_vu1.h"
#include "gs/draw/gs_draw.h"
#include "gs_chain_fuzz.h"

namespace {
int PipeGet(u32) { return 0; }
const GsBackend kBackend = {
    "fuzz",
    [] { return 1; },
    [](GsDrawList &) {},
    [] {},
    [] { return GsTex{0xFFFF}; },
    [](u32, u32, int, int) { return GsTex{7}; },
    [](GsTex, int, u32, u32, int, void *pixels, u32) {
        free(pixels);
        return 1;
    },
    [](GsTex) {},
    [] { return 1 << 20; },
    [](int) {},
    [](int) {},
    [](int s) { return GsTex(0x10000 + s); },
    [](int s) { return GsTex(0x20000 + s); },
    [](int s) { return GsTex(0x30000 + s); },
    PipeGet,
    nullptr,
    nullptr,
};
GsDrawOps sOps;
int Start() {
    GsDraw_SetBackend(&kBackend);
    return GsDraw_Alloc();
}

void CheckVuRecords() {
    for (u32 k = 0; k < gsList.drawCount; k++) {
        const GsDraw &d = gsList.draws[k];
        if (!d.vu || d.native) continue;
        FUZZ_CHECK(d.uniform >= 0 && static_cast<u32>(d.uniform) < gsList.vuUniCount, "record %u: uniform %d of %u", k,
                   d.uniform, gsList.vuUniCount);
        FUZZ_CHECK(d.first <= gsList.vuIdxCount && d.count <= gsList.vuIdxCount - d.first,
                   "record %u: indices %u+%u of %u", k, d.first, d.count, gsList.vuIdxCount);
        for (u32 i = d.first; i < d.first + d.count; i++)
            FUZZ_CHECK(gsList.vuIdx[i] < gsList.vuVertCount, "index %u: vertex %u of %u", i, gsList.vuIdx[i],
                       gsList.vuVertCount);
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGs_Init();
    GsVu1_SetPairLimitForTest(1000);
    sOps = *GsGpu_Ops();
    sOps.init = Start;
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    FuzzGsInput in;
    if (!FuzzGs_Begin(data, size, &in)) return 0;
    if (FuzzGs_ChainQuadwords(in.start, true, kFuzzGsChainQuadwordsMax) > kFuzzGsChainQuadwordsMax) {
        FuzzGs_End(in);
        return 0;
    }
    bool draws = in.flags & 8;
    if (draws) {
        GsDraw_ResetForTest();
        Gs_SetDrawOps(&sOps);
    }
    GsVu1_ForceInterpForTest(in.flags & 4);
    Port_GsVif1Chain(in.start, in.flags & 1);
    if (draws) CheckVuRecords();
    if (in.flags & 2) Port_GsVif1Chain(in.start, in.flags & 1);
    if (draws) CheckVuRecords();
    FuzzGs_End(in);
    return 0;
}
