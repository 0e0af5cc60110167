// DMA channel start: the only way graphics leave game code.
#pragma once
#include "port/types.h"

// The channel's control register in the hardware-register region. A start bit (0x100) the
// game wrote there is carried out at this call, with the channel's registers as they now stand.
volatile u32 *Port_DmaChcr(int channel);
