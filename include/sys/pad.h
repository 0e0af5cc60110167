// Pads, button repeat and the missing-controller notice.
#pragma once
#include "port/types.h"

// Start-up list steps: the pad library and both pad records; the missing-controller watch.
void Pad_Init();
void PadWatch_Init();
// Once per frame from the frame end: follows the controllers and draws the notice.
void PadWatch_Update();
void PadWatch_Draw();

// Once a frame: reads both pads into their records.
void Pad_Update();
// The game-level buttons newly pressed on pad 0 or 1 in this frame (the record's gamePressed).
u32 Pad_GamePressed(int pad);
// Turns the missing-controller notice off (0) and on (1), for loading screens.
void PadWatch_SetEnabled(int on);
