// The GPU draw layer's frame statistics and switches that the chip's intake feeds or reads.
#pragma once
#include "port/types.h"

// Counters of the current frame; the frame logs read and clear them.
struct GsDrawStats {
    u64 vuNs;        // time in vector unit 1 calls
    u64 xferNs;      // time in image transfers
    u32 newTex;      // textures made
    u32 newTexPixels;
    u32 newPipes;    // pipelines made
    u64 texNs, pipeNs, endNs;
    int fbUploads;   // frame buffers the CPU wrote (bit 0: first, bit 1: second); cleared on present
};
GsDrawStats &GsDraw_Stats();
// Non-zero when the draw layer skips this frame.
int GsDraw_SkipFrame();
// The draw layer's internal scale.
float GsDraw_Scale();
