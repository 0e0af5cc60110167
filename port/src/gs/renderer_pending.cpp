// Placeholders of the renderer's parts not built yet: no wide-screen placement, look effects,
// artwork or in-between pictures, no host pads.
#include "gs_draw.h"
#include "port/gpu_services.h"
#include "port/pending.h"

PENDING void GsGpu_InterpPump(int, int) {}

PENDING GsTex GsArt_Texture(u32) { return 0; }
PENDING void GsLook_Rim(int, u32, const Vu0Uniform *) {}
PENDING int GsInterp_Pending() { return 0; }
