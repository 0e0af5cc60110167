// The effect runtime's services the battle scene sets up and steps: effect texture memory, the
// sprite animation pool and the clip planes.
#pragma once
#include "port/types.h"

void EftVram_Init();
void EftVram_Term();
void EftVram_UploadAll();
void EftVram_Reset();
void EftSprAnim_InitPool();
void EftSprAnim_TermPool();
void EftGfx_UpdateClipPlanes();
