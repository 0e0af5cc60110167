// Test helpers for graphics packets: a builder that writes DMA tags, VIF codes and GIF packets
// into game-addressed memory, and an independent decoder that walks a DMA chain (or plain GIF
// data) and lists what it holds, down to the GS register writes in order. The decoder is a
// plain reading of the packet formats, kept separate from the emulated GS so that each can
// check the other (and so that game-side packet writers can be tested without a renderer).
#pragma once
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "port/core/types.h"
#include "port/gs/gs_regs.h"

// Packet memory in the low arena (game addresses), written front to back.
class GsPktBuf {
public:
    explicit GsPktBuf(u32 bytes = 1u << 20);
    ~GsPktBuf();
    GsPktBuf(const GsPktBuf &) = delete;
    GsPktBuf &operator=(const GsPktBuf &) = delete;

    u32 base() const { return base_; }
    u32 here() const { return base_ + used_; }
    u32 size() const { return size_; }
    template <class T = u32>
    T *at(u32 addr) const { return Port_Ptr<T>(addr); }

    // Each returns the game address of what it wrote.
    u32 word(u32 w);
    u32 qword(u64 lo, u64 hi);
    u32 pad16();  // zero words up to a quadword boundary
    u32 skip(u32 bytes);
    u32 dmaTag(u32 id, u32 qwc, u32 addr = 0, u32 w2 = 0, u32 w3 = 0);
    u32 vif(u32 cmd, u32 num = 0, u32 imm = 0);
    u32 gifTag(u32 nloop, u32 flg, u32 nreg, u64 regs, bool eop = true, bool pre = false, u32 prim = 0);
    u32 ad(u32 reg, u64 value);  // one A+D quadword
    // Sets the QWC (and ADDR) of a tag written earlier.
    void setTag(u32 tagAddr, u32 qwc, u32 addr);

private:
    u32 base_ = 0, used_ = 0, size_ = 0;
    void *mem_ = nullptr;
};

// DMA tag ids and VIF commands by name.
enum GsPktTagId : u32 { kTagRefe = 0, kTagCnt = 1, kTagNext = 2, kTagRef = 3, kTagRefs = 4, kTagCall = 5,
                        kTagRet = 6, kTagEnd = 7 };
enum GsPktVifCmd : u32 { kVifNop = 0x00, kVifStcycl = 0x01, kVifMscal = 0x14, kVifMscnt = 0x17, kVifStmask = 0x20,
                         kVifStrow = 0x30, kVifMpg = 0x4A, kVifDirect = 0x50, kVifUnpackV4_32 = 0x6C };
enum GsPktFlg : u32 { kFlgPacked = 0, kFlgReglist = 1, kFlgImage = 2 };

inline u32 GsPkt_Vif(u32 cmd, u32 num, u32 imm) { return cmd << 24 | (num & 0xFF) << 16 | (imm & 0xFFFF); }

// What one chain or GIF stream holds.
struct GsPktEvent {
    enum Kind { kDmaTag, kVifCode, kGifTag, kReg, kImage } kind;
    u32 addr;  // DMA tag: its address; others: 0
    u64 a, b;  // DMA tag: words 0-1, 2-3; VIF code: the code; GIF tag: low, high 64 bits;
               // register write: address, value (register form); image: quadwords
};
struct GsPktDecode {
    std::vector<GsPktEvent> events;
    std::string error;  // empty when the chain ended normally
    std::vector<std::pair<u32, u64>> regs() const;
    int count(GsPktEvent::Kind k) const;
};
// Walks a VIF1 DMA chain (tag words 2-3 through the VIF when `tte`), at most `maxTags` tags.
// DIRECT data is decoded as GIF packets; MPG and UNPACK data are skipped by their sizes.
GsPktDecode GsPkt_DecodeChain(u32 tadr, bool tte, u32 maxTags = 100000);
// Plain GIF data.
GsPktDecode GsPkt_DecodeGif(const void *data, u32 qwc);
std::string GsPkt_Describe(const GsPktEvent &e);

// Printing of the register types of port/gs/gs_regs.h (gtest uses it in failure messages).
template <class R>
    requires requires { R::kFields; R::kName; }
std::ostream &operator<<(std::ostream &os, const R &reg) {
    char buf[256];
    return os << GsReg_Print(reg, buf, sizeof buf);
}
