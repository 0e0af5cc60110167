// Vector unit 1 as the VIF1 stream sees it: its registers, program uploads, unpacks and calls.
#pragma once
#include "port/types.h"

void GsVu1_SetCycle(u32 cl, u32 wl);
void GsVu1_SetOffset(u32 v);
void GsVu1_SetBase(u32 v);
void GsVu1_SetItop(u32 v);
void GsVu1_SetMode(u32 v);
void GsVu1_SetMask(u32 v);
void GsVu1_SetRow(const u32 *words);
void GsVu1_SetCol(const u32 *words);
void GsVu1_Program(u32 addr, const u32 *words, u32 count);
// Data words an UNPACK with this code and vector count takes from the stream.
u32 GsVu1_UnpackWords(u32 cmd, u32 num);
void GsVu1_Unpack(u32 cmd, u32 num, u32 imm, const u32 *data);
void GsVu1_Call(int addr);
void GsVu1_FrameEnd();
