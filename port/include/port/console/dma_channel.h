// DMA channel start: the only way graphics leave game code.
#pragma once
#include "port/core/types.h"

// The channel's control register in the hardware-register region. A start bit (0x100) the
// game wrote there is carried out at this call, with the channel's registers as they now stand.
volatile u32 *Port_DmaChcr(int channel);

// Where carried-out starts go: the emulated chip's GIF and VIF1 entries. Tests replace them.
struct PortDmaTargets {
    void (*gif)(u32 addr, u32 qwc, int chain);
    void (*vif1)(u32 tagAddr, int tte);
};
void Port_DmaSetTargetsForTest(const PortDmaTargets *targets);  // null: the emulated chip

// A normal-mode GIF transfer of `qwc` quadwords at `addr` that the console GS library starts
// itself (drawing environments), carried out at once. It goes to the same target as channel
// starts, so a test's target sees every packet handed to the chip.
void Port_DmaGifSend(u32 addr, u32 qwc);
