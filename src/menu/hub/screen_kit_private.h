// Shared between the kit's two files: the neighbours in use and the page's few constants.
#pragma once
#include "menu/hub/screen_kit.h"

// The table in use (the real one unless a test set its own).
const PsNeighbours &Ps_N();
// The alignment Ps_Align set last.
s32 Ps_AlignNow();
// Forgets the text half's state (prompts, translation buffer, placements).
void Ps_TextResetForTest();

// A sprite packet from its words, for callers that reuse them: texture corners as Ps_UvWord
// makes them, screen corners as Ps_GsX | Ps_GsY << 16 (12.4 fixed point from the output's
// origin). The caller has dropped empty rectangles and alpha 0.
void Ps_SpriteWords(s32 id, u64 uv0, u64 xyz0, u64 uv1, u64 xyz1, u32 tint, s32 alpha, s32 mips);
u64 Ps_UvWord(f32 u, f32 v);
u32 Ps_GsX(f32 x);
u32 Ps_GsY(f32 y);

// A height in page units as the page-unit width of the same physical length (a page unit is
// 4/512 of the page across and 3/448 of it down), so pictures and glyphs keep their shape.
constexpr f32 kPsSquare = F32(0x3F5B645A);  // 0.857
constexpr s32 kPsAlphaFull = 128;
constexpr u32 kPsNeutralTint = 0x808080;
