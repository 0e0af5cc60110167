// Shared between the kit's two files: the neighbours in use and the page's few constants.
#pragma once
#include "menu/hub/screen_kit.h"

// The table in use (the real one unless a test set its own).
const PsNeighbours &Ps_N();
// The alignment Ps_Align set last.
s32 Ps_AlignNow();
// Forgets the text half's state (prompts, translation buffer).
void Ps_TextResetForTest();

// A height in page units as the page-unit width of the same physical length (a page unit is
// 4/512 of the page across and 3/448 of it down), so pictures and glyphs keep their shape.
constexpr f32 kPsSquare = F32(0x3F5B645A);  // 0.857
constexpr s32 kPsAlphaFull = 128;
constexpr u32 kPsNeutralTint = 0x808080;
