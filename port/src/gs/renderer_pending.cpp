// Placeholders of the renderer's parts not built yet: no wide-screen placement, look effects,
// artwork or moving pieces in the in-between pictures, no host pads.
#include <cstdlib>
#include <cstring>

#include "gs_draw.h"
#include "gs_interp.h"
#include "port/gpu_services.h"
#include "port/pending.h"

PENDING GsTex GsArt_Texture(u32) { return 0; }
PENDING void GsLook_Rim(int, u32, const Vu0Uniform *) {}

