// Placeholders of the overlay's renderer side until it is built: no overlay (events pass on,
// Escape asks the game to quit), the settings window closed, no menu screen entered.
#include "port/overlay.h"
#include "port/pending.h"

PENDING int Ui_Init(SDL_Window *, SDL_GPUDevice *, SDL_GLContextState *, const char *) { return 0; }
PENDING int Ui_Event(const SDL_Event *) { return 0; }
PENDING void Ui_Toggle() {}
PENDING int Ui_QuitAsk() { return 0; }
PENDING void Ui_DrawGL() {}
PENDING int Port_OverlayOpen() { return 0; }
PENDING int Port_UpdateMenuScreen() { return 0; }
