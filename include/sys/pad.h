// Pads, button repeat and the missing-controller notice.
#pragma once
#include "port/types.h"

// Start-up list steps: the pad library and both pad records; the missing-controller watch.
void Pad_Init();
void PadWatch_Init();
// Once per frame from the frame end: follows the controllers and draws the notice.
void PadWatch_Update();
void PadWatch_Draw();
// Game buttons newly pressed this frame on pad `port` (bit 0x200: confirm).
u32 Pad_GamePressed(int port);
