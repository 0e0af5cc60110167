/*
 * Records what the graphics code sends to the chip and turns it into frames a test can compare.
 * SetUp installs DMA targets that append to gGsHandOvers instead of drawing; GIF data is copied
 * and a VIF1 chain decoded at that very moment, since the packet buffers are reused later.
 * FromEvents folds the decoder's flat event list into tags and packets, and Pending sends the
 * packet still being built through the same path.
 */
#include "gfx_fixture.h"

#include "battle/camera/view.h"

#include <cstdio>
#include <cstring>

#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "port/console/dma_channel.h"
#include "support/test_support.h"
#include "sys/heap.h"

std::vector<GsHandOver> gGsHandOvers;

namespace {
PktFrame FromEvents(const GsPktDecode &d) {
    PktFrame f;
    f.error = d.error;
    for (const GsPktEvent &e : d.events) {
        switch (e.kind) {
        case GsPktEvent::kDmaTag: {
            PktTag t;
            t.at = e.addr;
            // QWC is in bits 0 to 15 and ID in bits 28 to 30 of the low word, ADDR in the high
            // word: a low word of 0x30000005 gives qwc 5 and id 3.
            t.qwc = static_cast<u32>(e.a & 0xFFFF);
            t.id = static_cast<u32>(e.a >> 28) & 7;
            t.addr = static_cast<u32>(e.a >> 32);
            t.vif[0] = static_cast<u32>(e.b);
            t.vif[1] = static_cast<u32>(e.b >> 32);
            // IDs 0, 3 and 4 (refe, ref, refs) take their data from ADDR; for the others it
            // follows the 16-byte tag.
            bool ref = t.id == 0 || t.id == 3 || t.id == 4;
            t.data = ref ? t.addr : t.at + 16;
            f.tags.push_back(t);
            break;
        }
        case GsPktEvent::kGifTag: {
            PktGif g;
            g.nloop = static_cast<u32>(e.a & 0x7FFF);
            g.eop = static_cast<u32>(e.a >> 15) & 1;
            g.flg = static_cast<u32>(e.a >> 58) & 3;
            g.nreg = static_cast<u32>(e.a >> 60) & 15;
            g.regs = e.b;
            f.packets.push_back(g);
            break;
        }
        case GsPktEvent::kReg:
            // A register event with no GIF tag before it opens an empty packet, since back() on an
            // empty vector is undefined.
            if (f.packets.empty()) f.packets.push_back({});
            f.packets.back().writes.push_back({static_cast<u32>(e.a), e.b});
            break;
        case GsPktEvent::kImage:
            if (f.packets.empty()) f.packets.push_back({});
            f.packets.back().imageQwc += static_cast<u32>(e.a);
            break;
        case GsPktEvent::kVifCode:
            break;
        }
    }
    return f;
}
}  // namespace

PktFrame Pkt_Chain(GAddr tadr) { return FromEvents(GsPkt_DecodeChain(tadr, true)); }
PktFrame Pkt_Gif(const void *data, u32 qwc) { return FromEvents(GsPkt_DecodeGif(data, qwc)); }

std::vector<PktWrite> PktFrame::Writes() const {
    std::vector<PktWrite> all;
    for (const PktGif &p : packets) all.insert(all.end(), p.writes.begin(), p.writes.end());
    return all;
}

// Order and repeats survive: a register that is set and later restored gives both values.
std::vector<u64> PktFrame::WritesTo(u32 reg) const {
    std::vector<u64> out;
    for (const PktWrite &w : Writes())
        if (w.reg == reg) out.push_back(w.value);
    return out;
}

std::string Pkt_Describe(const std::vector<PktWrite> &writes) {
    std::string s;
    char buf[64];
    for (const PktWrite &w : writes) {
        snprintf(buf, sizeof buf, "reg %02x = %016llx\n", w.reg, static_cast<unsigned long long>(w.value));
        s += buf;
    }
    return s;
}

namespace {
// The fixture's DMA targets in place of the chip's GIF and VIF1 entries: every channel start and
// every transfer of the console GS library is recorded instead of drawn.
void RecordGif(u32 addr, u32 qwc, int chain) {
    GsHandOver h{GsHandOver::kGif, addr, qwc, chain, {}, {}};
    // Only a normal transfer is one contiguous run of qwc quadwords; for a chain gifData stays
    // empty.
    if (!chain) h.gifData.assign(Port_Ptr<GsQword>(addr), Port_Ptr<GsQword>(addr) + qwc);
    gGsHandOvers.push_back(std::move(h));
}

void RecordVif1(u32 tagAddr, int tte) {
    GsHandOver h{GsHandOver::kVif1, tagAddr, 0, tte, {}, Pkt_Chain(tagAddr)};
    gGsHandOvers.push_back(std::move(h));
}

constexpr PortDmaTargets kRecordingTargets = {RecordGif, RecordVif1};
}  // namespace

void GfxTest::SetUp() {
    Test_ResetGameGraphics();
    gBtlCamView = 0;  // no camera view is current until a test applies one
    gGsHandOvers.clear();
    Port_DmaSetTargetsForTest(&kRecordingTargets);
}

void GfxTest::TearDown() {
    Port_DmaSetTargetsForTest(nullptr);
    gGsHandOvers.clear();
}

PktFrame GfxTest::Pending() {
    // Close a copy of the packets with an end tag, as the flush's last quadword does.
    GsQword *end = Port_Ptr<GsQword>(gDmaCur);
    // The end tag goes just past the written data; putting the old quadword back and leaving
    // gDmaCur alone lets a test go on appending.
    GsQword saved = *end;
    end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
    end->d[1] = 0;
    PktFrame f = Pkt_Chain(gDmaBuf[gDmaBufIdx]);
    *end = saved;
    return f;
}
