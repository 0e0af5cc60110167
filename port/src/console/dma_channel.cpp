// DMA channel starts. On the console, writing the start bit into a channel's control register
// starts the transfer; here nothing watches the register, so a start the game wrote is carried
// out at its next call for that channel, with the channel's registers as they then stand.
#include "port/console/dma_channel.h"

#include <cstdio>
#include <cstdlib>

#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/gs/gs_entry.h"

namespace {
enum : u32 {
    kChcrStart = 0x100,
    kChcrModeMask = 0xC,
    kChcrModeChain = 0x4,
    kChcrTte = 0x40,
    kVif1Tadr = 0x10009030,
    kGifMadr = 0x1000A010,
    kGifQwc = 0x1000A020,
    kGifTadr = 0x1000A030,
    kToIpuChcr = 0x1000B400,
};
constexpr int kDmaChannels = 8;  // 0x10008000 + 8 * 0x1000 lies past the register region

constexpr PortDmaTargets kChipTargets = {Port_GsGifChannel, Port_GsVif1Chain};
PortDmaTargets sTargets = kChipTargets;

u32 Reg(u32 addr) { return *Port_Ptr<volatile u32>(addr); }
}  // namespace

volatile u32 *Port_DmaChcr(int channel) {
    if (channel < 0 || channel >= kDmaChannels) {
        // Differs from the console port, which handed out an address past the register region
        // for such a channel: no channel is there, and the game's write would land elsewhere.
        Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err, "qor: no DMA channel %d\n", channel);
    }
    u32 addr = channel == 4 ? kToIpuChcr : 0x10008000u + static_cast<u32>(channel) * 0x1000u;
    volatile u32 *chcr = Port_Ptr<volatile u32>(addr);
    u32 ctrl = *chcr;
    if (!(ctrl & kChcrStart)) return chcr;
    bool chain = (ctrl & kChcrModeMask) == kChcrModeChain;
    if (channel == 2) sTargets.gif(Reg(chain ? kGifTadr : kGifMadr), Reg(kGifQwc), chain ? 1 : 0);
    else if (channel == 1 && chain) sTargets.vif1(Reg(kVif1Tadr), (ctrl & kChcrTte) ? 1 : 0);
    *chcr = *chcr & ~static_cast<u32>(kChcrStart);
    return chcr;
}

void Port_DmaGifSend(u32 addr, u32 qwc) { sTargets.gif(addr, qwc, 0); }

void Port_DmaSetTargetsForTest(const PortDmaTargets *targets) { sTargets = targets ? *targets : kChipTargets; }
