// Placeholders of the game system services not built yet: start-up steps that set up nothing,
// no pad presses and no message box.
#include "port/pending.h"
#include "sys/dialog.h"
#include "sys/movie.h"
#include "sys/pad.h"

PENDING void Movie_Init() {}

PENDING void Pad_Init() {}
PENDING void PadWatch_Init() {}
PENDING void PadWatch_Update() {}
PENDING void PadWatch_Draw() {}

PENDING u32 Pad_GamePressed(int) { return 0; }

// No message box yet: nothing is shown or answered, and a closed box closes at once.
PENDING void Dialog_SetLayout(int) {}
PENDING void Dialog_SetMsg(int) {}
PENDING void Dialog_SetTitle(int) {}
PENDING void Dialog_SetChoices(int) {}
PENDING void Dialog_SetCursor(int) {}
PENDING void Dialog_Start(int) {}
PENDING int Dialog_Input(int) { return 0; }
PENDING void Dialog_Draw(int) {}
PENDING int Dialog_IsOpen() { return 0; }
PENDING int Dialog_IsClosed() { return 1; }
