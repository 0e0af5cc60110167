// Renderer services the vector unit library calls, until the emulated graphics chip is in.
// Weak: the real definition overrides it.
#include "port/types.h"

// Exact seam positions only refine drawing; without a renderer there is nothing to record.
__attribute__((weak)) void Port_SeamExact(u32, u32, u32, u32, u32) {}
