// Counters and switches of the GPU draw layer that the GS intake reads or feeds, until that
// layer lands. Each is weak: the draw layer's own definition wins.
#include "port/types.h"

#define PENDING __attribute__((weak))

PENDING u64 gDrawVuNs = 0;    // time in vector unit 1 calls this frame
PENDING u64 gDrawXferNs = 0;  // time in image transfers this frame
PENDING u32 gGpuNewTex = 0;
PENDING u32 gGpuNewTexPixels = 0;
PENDING u32 gGpuNewPipes = 0;
PENDING u64 gGpuTexNs = 0;
PENDING u64 gGpuPipeNs = 0;
PENDING u64 gGpuEndNs = 0;
PENDING int gsSkipFrame = 0;     // no frame is skipped without the draw layer
PENDING float gsScale = 2.0f;    // the draw layer's default internal scale
PENDING int gGsFbUploads = 0;    // cleared by the back ends when they present
