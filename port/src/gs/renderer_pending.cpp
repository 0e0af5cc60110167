// Placeholders of the renderer's parts not built yet: no artwork or in-between pictures, no host pads.
#include "gs_draw.h"
#include "port/gpu_services.h"
#include "port/pending.h"

PENDING void GsGpu_InterpPump(int, int) {}

PENDING GsTex GsArt_Texture(u32) { return 0; }
PENDING int GsInterp_Pending() { return 0; }
