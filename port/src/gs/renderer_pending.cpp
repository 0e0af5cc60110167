// Placeholders of the renderer's parts not built yet: no in-between pictures, no host pads.
#include "gs_draw.h"
#include "port/gpu_services.h"
#include "port/pending.h"

PENDING void GsGpu_InterpPump(int, int) {}

PENDING int GsInterp_Pending() { return 0; }
