// Placeholders of the overlay until it is built: no HUD offsets; closed, no capture, no chat,
// notices to the log, no picture placed; on the renderer's side no overlay (events pass on, Escape
// asks the game to quit); no tag menu movie.
#include <cstdio>

#include "port/core/pending.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/tag_menu_movie.h"

PENDING void Port_HudGetOffset(int, int *x, int *y) { *x = *y = 0; }

PENDING int Port_OverlayOpen() { return 0; }
PENDING int Port_InputCapture() { return 0; }
PENDING int Port_ChatTyping() { return 0; }
PENDING void Port_UiSaving(s32) {}
PENDING void Port_UiNotice(const char *text) { fprintf(stderr, "qor: %s\n", text); }
PENDING void PortOverlay_PresentRect(float *x, float *y, float *w, float *h) { *x = *y = *w = *h = 0; }

PENDING int Ui_Init(SDL_Window *, SDL_GPUDevice *, SDL_GLContextState *, const char *) { return 0; }
PENDING int Ui_Event(const SDL_Event *) { return 0; }
PENDING void Ui_Toggle() {}
PENDING int Ui_QuitAsk() { return 0; }
PENDING void Ui_LanguageChosen(const char *) {}
PENDING void Ui_DrawGL() {}
PENDING void Ui_Draw(SDL_GPUCommandBuffer *, SDL_GPUTexture *) {}
PENDING void Ui_DrawAgain(SDL_GPUCommandBuffer *, SDL_GPUTexture *) {}

PENDING u8 *TagMenuMovie_Pixels(u32 *, u32 *, u32 *) { return nullptr; }

// No tag room menu.
PENDING void Port_TagMenuSet(int, int) {}
// No menu layers recorded; the name strips are never ready, so menus print the names themselves.
PENDING PortUiNameHooks *Port_UiNameHooks() {
    static PortUiNameHooks hooks = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};
    return &hooks;
}
