// The HUD hide switch. A plain process-wide flag: the game thread and the presenting thread read
// it, and a change shows from the next frame. Not saved.
#include <cstdlib>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/overlay/overlay_hud.h"

namespace {
// Process lifetime; PortHud_ResetForTest clears both.
int sHudHidden;
int sHudInitialized;  // the first read (a test run may start hidden) happened
int (*sSource)();

void FirstRead() {
    if (sHudInitialized) return;
    sHudInitialized = 1;
    if (!Port_EnvOn(Sw::RenderTest)) return;
    if (const char *v = Port_GetEnv(Sw::HudHidden)) sHudHidden = atoi(v) != 0;
}

void Announce() {
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(PresentationHudHidden, sHudHidden);
}
}  // namespace

int PortHud_Hidden() {
    if (sSource) return sSource();
    FirstRead();
    return sHudHidden;
}

void PortHud_SetHidden(int hidden) {
    sHudInitialized = 1;
    sHudHidden = hidden != 0;
    Announce();
}

void PortHud_Toggle() {
    FirstRead();
    sHudHidden ^= 1;
    Announce();
}

void PortHud_SetSourceForTest(int (*hidden)()) { sSource = hidden; }
void PortHud_ResetForTest() { sHudHidden = sHudInitialized = 0; }
