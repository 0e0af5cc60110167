// Shared between the data-center screens: the running screen's clips and subtitle pack, which the
// real neighbours act on, and small resource helpers.
#pragma once
#include "gfx/flash.h"
#include "menu/collection/dc_family.h"

// The running screen's clips (clip 1 may be null) and subtitles; null/0 when none runs.
void Dc_SetScreenParts(Flash *clip0, Flash *clip1, GAddr subtitles);
// A zeroed game-heap block, or 0 with one "qor:" line naming `what`.
GAddr Dc_Block(u32 size, const char *what);
// One "qor:" line: the screen's section is missing or damaged; the family goes back to the menu.
void Dc_DataFault(const char *screen, int section);
// Fills slots from picture k of pack entry e: out[i] = picture first + i of entry e.
void Dc_Pictures(GAddr res, int entry, int first, int count, GAddr *out);
// Whether the progress flags hold menu input.
int Dc_Held();
// The pads' masks of the frame.
u32 Dc_Repeat();
u32 Dc_Pressed();
// Bytes of face picture file `chara` + 1820 when it is there and fits its block, else 0 (a fighter
// without a picture file shows no face rather than ending the game).
int Dc_FaceFileBytes(s32 chara);
