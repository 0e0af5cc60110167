// Test decoder for the graphics packets game code builds: DMA tag chains as VIF1 walks them,
// VIF codes, and GIF packets (PACKED, REGLIST, IMAGE) down to GS register writes.
// It reads game memory at 32-bit game addresses and never trusts the packets: every walk is
// bounded and a malformed packet ends the decode with an error text.
#pragma once
#include <string>
#include <vector>

#include "port/types.h"

struct TestQword {
    u64 lo, hi;
    bool operator==(const TestQword &) const = default;
};

// One DMA tag of a chain and the quadwords it transferred.
struct TestDmaTag {
    GAddr at;     // where the tag lies
    u32 id, qwc;  // tag id (0-7) and quadword count
    GAddr addr;   // ADDR field
    u32 vif[2];   // the tag's two VIF codes
    GAddr data;   // where its quadwords came from (0 when qwc is 0)
};

struct TestChain {
    std::vector<TestDmaTag> tags;
    bool ended = false;  // reached an end tag (or a ret with an empty call stack)
    std::string error;   // set when the walk stopped on a malformed chain
};

// Walks a VIF1 DMA chain from `tadr` like the console's DMA controller (cnt, next, ref, refs,
// call, ret, end; two call levels). Stops after `maxTags` tags.
TestChain TestDma_Walk(GAddr tadr, int maxTags = 100000);

// A VIF code and its data words.
struct TestVifCode {
    u32 code;                     // the 32-bit code
    u32 cmd() const { return (code >> 24) & 0x7F; }
    u32 num() const { return (code >> 16) & 0xFF; }
    u32 imm() const { return code & 0xFFFF; }
    std::vector<TestQword> direct;  // DIRECT/DIRECTHL: the GIF quadwords
    std::vector<u32> words;         // other codes: their data words (MPG, UNPACK, STROW, ...)
};

struct TestVifStream {
    std::vector<TestVifCode> codes;
    std::string error;
};

// The VIF code stream a chain carries (tag VIF codes when `tte`, then the data).
TestVifStream TestVif_Decode(const TestChain &chain, bool tte = true);

// One GS register write (register number and 64-bit value).
struct TestGsWrite {
    u32 reg;
    u64 value;
    bool operator==(const TestGsWrite &) const = default;
};

struct TestGifPacket {
    u32 nloop, eop, flg, nreg;
    u64 regs;                       // the register descriptors
    std::vector<TestGsWrite> writes;  // PACKED and REGLIST data as register writes, in order
    std::vector<TestQword> image;     // IMAGE data
};

struct TestGifStream {
    std::vector<TestGifPacket> packets;
    std::string error;
};

// GIF packets from `qwc` quadwords. A PACKED A+D quadword gives its register write; other
// PACKED descriptors give their register with the quadword folded as the GIF does (RGBAQ, ST,
// UV, XYZ2/3, XYZF2/3, FOG); REGLIST values are taken as they are.
TestGifStream TestGif_Decode(const TestQword *data, size_t qwc);
TestGifStream TestGif_DecodeAt(GAddr addr, size_t qwc);

// Everything a VIF1 chain sends to the GS over DIRECT blocks, as GIF packets.
struct TestFrame {
    TestChain chain;
    TestVifStream vif;
    TestGifStream gif;
    std::string error() const;
    // All register writes of all packets, in order.
    std::vector<TestGsWrite> Writes() const;
    // The writes to one register, in order.
    std::vector<u64> WritesTo(u32 reg) const;
};
TestFrame TestGs_DecodeChain(GAddr tadr);

// Readable forms for failure messages.
std::string TestGs_Describe(const std::vector<TestGsWrite> &writes);
const char *TestGs_RegName(u32 reg);
