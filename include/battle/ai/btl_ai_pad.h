// The computer opponent's virtual pad: buttons built from hold, press and once masks, pressed
// buttons pulsing every other frame, the stick averaged with the last value, and the stuck
// detector that tells movement the fighter has stood still while trying to go.
#pragma once
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Button word values that replace everything else (the fighter's input stage reads them).
constexpr s32 kAiPadCombined = 0x8000;
constexpr s32 kAiPadSpecialA = 0x10000;
constexpr s32 kAiPadSpecialB = 0x20000;
constexpr s32 kAiPadSpecialC = 0x40000;

// keep 0: every field but unk50; keep != 0: buttons, stick and stick memory only.
void BtlAiPad_Clear(AiActPad *pad, int keep);
// ORs AI button bits into the button word: bit 8 arrives as bit 14, bit 10 and bits 14 up never.
void BtlAiPad_AddButtons(AiActPad *pad, s32 bits);
// This frame's pad: hold bits every frame, press bits on alternate frames, once bits once per
// attack; special 1..3 replace the word; the stick is averaged; then the stuck detector runs.
void BtlAiPad_Set(BtlAiWork *w, s32 hold, s32 press, s32 once, s32 special, f32 x, f32 y);
// Stuck detector: sets move.flags bit 0 once the fighter stays within its radius for 31 frames
// while holding button 1, 11 or 12.
void BtlAiPad_TrackStill(BtlAiWork *w);
// End of the frame: timer down, the pulse bits of every button and of flip toggle.
void BtlAiPad_EndFrame(AiActPad *pad);
