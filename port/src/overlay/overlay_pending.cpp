// Placeholders of the overlay's later parts: no fight-panel snapshot taken, the HUD shown; no
// spectator camera; no menu screen entered; no replay video recorded; no tag menu movie; no menu
// parts laid out.
#include "port/core/pending.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/replay_video.h"
#include "port/overlay/tag_menu_movie.h"

PENDING void PortPanels_GameTick() {}
namespace {
int sHudHidden;  // the presentation switch, flipped by the pause menu's HUD item
}  // namespace
PENDING int PortHud_Hidden() { return sHudHidden; }
PENDING void PortHud_Toggle() { sHudHidden ^= 1; }
PENDING void Port_HudGetOffset(int, int *x, int *y) { *x = *y = 0; }

PENDING int PortSpectator_ConsumesInput() { return 0; }
PENDING u32 PortSpectator_FilterButtons(u32 buttons) { return buttons; }

PENDING int Port_UpdateMenuScreen() { return 0; }

PENDING void Port_ReplayVideoAudio(const float *, int, int, int) {}
PENDING int Port_ReplayVideoDue() { return 0; }
PENDING u8 *TagMenuMovie_Pixels(u32 *, u32 *, u32 *) { return nullptr; }
PENDING void Port_ReplayVideoFrame(const unsigned char *, int, int, int, int, int) {}

PENDING int Port_MenuClipPart(const char *, int, int) { return -1; }
PENDING int Port_MenuClipMoving(const char *, int, int) { return 0; }
PENDING int Port_MenuFree(int) { return 0; }
PENDING f32 Port_MenuLabelScale(const char *) { return kOne; }
PENDING int Port_MenuClipPlace(int, int) { return -1; }
PENDING int Port_MenuPart(int) { return -1; }
PENDING int Port_MenuFooter(int) { return -1; }
PENDING int Port_MenuMessageX(int) { return 0; }
PENDING int Port_MenuPartNow() { return -1; }
PENDING f32 Port_MenuReadableScale() { return kOne; }
PENDING void Port_MenuPage(int) {}
PENDING void Port_MenuFill(int) {}
PENDING void Port_MenuDuelSettings(int) {}

// Battle lifecycle and frame steps: each notes its call.
PENDING void PortPanels_SetBattleActive(int on) { PENDING_NOTE(1, on); }
// No replay video writer yet.
PENDING int Port_ReplayVideoAvailable() { return 0; }
PENDING int Port_ReplayVideoActive() { return 0; }
PENDING int Port_ReplayVideoStart() { return 0; }
PENDING void Port_ReplayVideoStop() {}
PENDING int PortSpectator_Mode() { return 0; }
PENDING void PortSpectator_EndBattle() {}
PENDING void Port_HudFeed(int, int, int, int) {}
// No spectator camera view and no tag room menu.
PENDING void PortSpectator_SetInputActive(int) {}
PENDING int PortSpectator_Camera(const f32 *, const f32 *, const f32 *, int, f32, f32, f32 *, f32 *, f32 *) {
    return 0;
}
PENDING void PortSpectator_ResolveEye(f32 *) {}
PENDING void Port_TagMenuSet(int, int) {}
// No menu layers recorded; the name strips are never ready, so menus print the names themselves.
PENDING void Port_MenuMovie(int) {}
PENDING PortUiNameHooks *Port_UiNameHooks() {
    static PortUiNameHooks hooks = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    return &hooks;
}
// No tag ally anchors kept; no actor names.
PENDING void Port_TagAllyHudReset() {}
PENDING void Port_TagAllyHudFeed(int, int, int, int, int) {}
PENDING int Port_TagActorName(int, char *, int) { return 0; }
