// Alignment arithmetic and loads from unaligned game addresses (little-endian).
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

// x mod N, the padding (-x) mod N that brings x up to a multiple of N, and x plus that padding.
u32 Mem_Align4Rem(u32 x);
u32 Mem_Align8Rem(u32 x);
u32 Mem_Align16Rem(u32 x);
u32 Mem_Align32Rem(u32 x);
u32 Mem_Align64Rem(u32 x);
u32 Mem_Align128Rem(u32 x);
u32 Mem_Align4Pad(u32 x);
u32 Mem_Align8Pad(u32 x);
u32 Mem_Align16Pad(u32 x);
u32 Mem_Align32Pad(u32 x);
u32 Mem_Align64Pad(u32 x);
u32 Mem_Align128Pad(u32 x);
u32 Mem_Align4Up(u32 x);
u32 Mem_Align8Up(u32 x);
u32 Mem_Align16Up(u32 x);
u32 Mem_Align32Up(u32 x);
u32 Mem_Align64Up(u32 x);
u32 Mem_Align128Up(u32 x);

u32 Mem_LoadWord(GAddr addr);
u32 Mem_ReadU32(GAddr addr);
s32 Mem_ReadS32(GAddr addr);
f32 Mem_LoadFloat(GAddr addr);
f32 Mem_ReadF32(GAddr addr);
u16 Mem_LoadHalf(GAddr addr);
s32 Mem_ReadU16(GAddr addr);  // widened without sign
s16 Mem_ReadS16(GAddr addr);
