#include "gfx_fixture.h"

#include <cstring>

#include "port/dma_channel.h"
#include "sys/fade.h"
#include "sys/gfx.h"
#include "sys/heap.h"
#include "support/test_support.h"

std::vector<GsHandOver> gGsHandOvers;

// The wrapped entry points (Port_GsGifChannel and Port_GsVif1Chain, by their mangled names).
extern "C" {
void __wrap__Z17Port_GsGifChanneljji(u32 addr, u32 qwc, int chain) {
    GsHandOver h{GsHandOver::kGif, addr, qwc, chain, {}, {}};
    if (!chain)
        for (u32 i = 0; i < qwc; i++) {
            TestQword q;
            memcpy(&q, Port_Ptr<const void>(addr + 16 * i), 16);
            h.gifData.push_back(q);
        }
    gGsHandOvers.push_back(std::move(h));
}

void __wrap__Z16Port_GsVif1Chainji(u32 tagAddr, int tte) {
    GsHandOver h{GsHandOver::kVif1, tagAddr, 0, tte, {}, TestGs_DecodeChain(tagAddr)};
    gGsHandOvers.push_back(std::move(h));
}
}

namespace {
// The DMA controller's and channels' registers this layer writes.
void ClearDmaRegs() {
    memset(Port_Ptr(0x10008000), 0, 0x7000);
    memset(Port_Ptr(0x1000E000), 0, 0x100);
}
}  // namespace

void GfxTest::SetUp() {
    TestMem_MapGameRegions();
    Heap_ResetForTest();
    ClearDmaRegs();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    Fade_ResetForTest();
    gGsHandOvers.clear();
}

void GfxTest::TearDown() { gGsHandOvers.clear(); }

TestFrame GfxTest::Pending() {
    // Close a copy of the packets with an end tag, as the flush's last quadword does.
    GsQword *end = Port_Ptr<GsQword>(gDmaCur);
    GsQword saved = *end;
    end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
    end->d[1] = 0;
    TestFrame f = TestGs_DecodeChain(gDmaBuf[gDmaBufIdx]);
    *end = saved;
    return f;
}
