// Placeholders of the game system services not built yet: start-up steps that set up nothing.
#include "port/pending.h"
#include "sys/mccard.h"
#include "sys/movie.h"
#include "sys/pad.h"

PENDING void Movie_Init() {}

PENDING void Pad_Init() {}
PENDING void PadWatch_Init() {}
PENDING void PadWatch_Update() {}
PENDING void PadWatch_Draw() {}

PENDING void McCard_Init() {}
