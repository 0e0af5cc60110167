// Services of the renderer, host input, audio, overlay, tag-team layer, mods, speech and the
// test runs that the vertical blank, the pad read and the image store call, until their
// modules exist. Each is weak (the real module overrides it) and does the least its callers
// rely on: no GPU, no host pad, no feature running.
#include <cstring>

#include "port/adx_view.h"
#include "port/frame_hooks.h"
#include "port/gpu_services.h"
#include "port/gs_entry.h"

#define PENDING __attribute__((weak))

PENDING u32 gGsFrame;
PENDING int GsGpu_Enabled() { return 0; }
PENDING void GsGpu_InterpPump(int, int) {}
PENDING void Gs_RenderListWait() {}
PENDING void Gs_StoreImage(u32, u32 width, u32 height, void *dst) {
    if (width > 512) width = 512;
    if (dst) memset(dst, 0, static_cast<size_t>(width) * height * 3);
}
PENDING int Port_PadRead(int, u8 *) { return 0; }
PENDING void PortInput_Fresh() {}
PENDING void PortInput_EmoteWheelTestPad(int, u8 *) {}
PENDING void Port_PadVibrate(int, int, int) {}

PENDING PortAdxView gPortAdxView[kPortAdxViews];

PENDING void PortA11y_GameTick() {}
PENDING void PortPanels_GameTick() {}
PENDING void PortMods_GameTick() {}
PENDING void Port_Trace(u32) {}
PENDING int Port_TagCatchup() { return 0; }
PENDING int Port_TagBattleRenderActive() { return 0; }
