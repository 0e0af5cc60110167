// What the graphics tests share: the game regions and heap, fresh packet buffers, a record of
// every hand-over to the graphics chip's two entry points (the fixture's DMA targets take them
// in the chip's place), and the packet decoder's events gathered into tags, GIF packets and
// register writes.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "port/core/memory.h"
#include "support/gs_packets.h"
#include "support/test_support.h"
#include "sys/heap.h"

struct PktWrite {
    u32 reg;
    u64 value;
    bool operator==(const PktWrite &) const = default;
};

struct PktTag {
    GAddr at;     // where the tag lies
    u32 id, qwc;
    GAddr addr;   // ADDR field
    u32 vif[2];   // its two VIF codes
    GAddr data;   // where its quadwords come from
};

struct PktGif {
    u32 nloop, eop, flg, nreg;
    u64 regs;
    std::vector<PktWrite> writes;  // PACKED and REGLIST data as register writes
    u32 imageQwc = 0;
};

struct PktFrame {
    std::vector<PktTag> tags;
    std::vector<PktGif> packets;
    std::string error;
    std::vector<PktWrite> Writes() const;
    std::vector<u64> WritesTo(u32 reg) const;
};

// A VIF1 chain (tags transferred) or plain GIF data, through the shared packet decoder.
PktFrame Pkt_Chain(GAddr tadr);
PktFrame Pkt_Gif(const void *data, u32 qwc);
std::string Pkt_Describe(const std::vector<PktWrite> &writes);

struct GsHandOver {
    enum Kind { kGif, kVif1 } kind;
    GAddr addr;
    u32 qwc;    // GIF: quadword count
    int flag;   // GIF: chain flag; VIF1: tag transfer
    // What the chip would have read at that moment (the buffers are reused later).
    std::vector<GsQword> gifData;  // GIF normal transfers
    PktFrame frame;                // VIF1 chains
};

// Every hand-over since the last clear, in order.
extern std::vector<GsHandOver> gGsHandOvers;

// A copy of `bytes` in the game heap (16-byte aligned), where the game's readers expect files.
inline GAddr InHeap(const std::vector<u8> &bytes) {
    const GAddr a = Heap_Alloc(static_cast<int>(bytes.size()), 16, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), bytes.data(), bytes.size());
    return a;
}

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Decodes what the current buffer holds so far, closed with an end tag, without sending
    // anything (the buffer's write position is left as it is).
    PktFrame Pending();
    // The bytes appended since the buffer's start.
    u32 Used() const { return gDmaCur - gDmaBuf[gDmaBufIdx]; }
};
