// Menu art swap and language art: test seams (the public calls are in port/menutext/menu_text.h).
#pragma once
#include "port/core/types.h"

// Tests of the renderer: a swap of their own in place of the index (null: the index again).
void MenuLabels_ArtSwapSeamForTest(int (*swap)(unsigned *pixels, unsigned width, unsigned height));
// Tests: fill a language picture's hash slot (known false: the size alone is checked).
void MenuLabels_SetLanguageArtHashForTest(unsigned id, u64 hash, bool known);
// Tests: forget the published index, so another build may run.
void MenuLabels_ArtResetForTest();
