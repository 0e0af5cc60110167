// Placeholders of the game system services not built yet: start-up steps that set up nothing.
#include "port/pending.h"
#include "sys/mccard.h"
#include "sys/pad.h"

PENDING void Pad_Init() {}
PENDING void PadWatch_Init() {}
PENDING void PadWatch_Update() {}
PENDING void PadWatch_Draw() {}
PENDING void Pad_Update() {}
PENDING u32 Pad_GamePressed(int) { return 0; }
PENDING void PadWatch_SetEnabled(int) {}

PENDING void McCard_Init() {}
