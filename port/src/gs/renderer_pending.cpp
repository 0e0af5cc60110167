// Placeholders of the renderer's parts not built yet: no wide-screen placement, look effects,
// artwork or in-between pictures, no host pads, and a vector unit 1 that runs no programs but
// keeps the VIF stream in step (the cycle registers and the word count of an UNPACK).
#include "gs_draw.h"
#include "gs_vu1.h"
#include "port/gpu_services.h"
#include "port/pending.h"

namespace {
u32 sCl, sWl;  // STCYCL, as the unpack size needs them
}  // namespace

PENDING void GsGpu_InterpPump(int, int) {}

PENDING void GsVu1_SetCycle(u32 cl, u32 wl) {
    sCl = cl;
    sWl = wl;
}
PENDING void GsVu1_SetOffset(u32) {}
PENDING void GsVu1_SetBase(u32) {}
PENDING void GsVu1_SetItop(u32) {}
PENDING void GsVu1_SetMode(u32) {}
PENDING void GsVu1_SetMask(u32) {}
PENDING void GsVu1_SetRow(const u32 *) {}
PENDING void GsVu1_SetCol(const u32 *) {}
PENDING void GsVu1_Program(u32, const u32 *, u32) {}
// Data words of an UNPACK: vn = cmd bits 2-3, vl = bits 0-1; V4-5 packs a vector in 16 bits;
// a filling write (CL < WL) reads only CL of every WL vectors from the stream.
PENDING u32 GsVu1_UnpackWords(u32 cmd, u32 num) {
    u32 vn = (cmd >> 2) & 3, vl = cmd & 3;
    u32 bits = (vn == 3 && vl == 3) ? 16 : (32u >> vl) * (vn + 1);
    u32 n = num ? num : 256;
    if (sCl < sWl) n = sCl * (n / sWl) + (sCl < n % sWl ? sCl : n % sWl);
    return (bits * n + 31) / 32;
}
PENDING void GsVu1_Unpack(u32, u32, u32, const u32 *) {}
PENDING void GsVu1_Call(int) {}
PENDING void GsVu1_FrameEnd() {}

PENDING GsTex GsArt_Texture(u32) { return 0; }
PENDING int GsInterp_Pending() { return 0; }
PENDING void GsInterp_Forget() {}
