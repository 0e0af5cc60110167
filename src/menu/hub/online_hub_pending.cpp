// Placeholder of the online hub's overlay over battles until the hub is built: no spectator.
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/hub/port_mko.h"
#include "port/core/pending.h"

PENDING void PortMko_SpecDraw(s32) {}
PENDING void PortMko_SparSign() {}

// No online screens yet: the screen choice is kept, no sparring is ever set up, and mode 80 goes
// back to the main menu.
namespace {
s32 sPortScreen;
}  // namespace
PENDING void PortScreen_Set(s32 screen) { sPortScreen = screen; }
PENDING s32 PortScreen_Get() { return sPortScreen; }
PENDING s32 PortMko_Spar() { return 0; }
PENDING void PortMko_ClearSpar() {}
PENDING int PortScreen_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}

// No online menu texts yet: every one is empty.
PENDING const u16 *PortSpecMenu_Text(int) {
    static const u16 kEmpty[1] = {0};
    return kEmpty;
}
// No tag-team menu yet: no tag-team battle is ever set up, so the duel menu comes back.
PENDING int PortTagOffline_Run(int, int, int) { return 0; }
PENDING s32 PortTag_DedicatedMenu() { return 0; }
