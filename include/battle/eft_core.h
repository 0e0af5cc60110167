// The effect runtime's services the battle scene sets up and steps: effect texture memory, the
// sprite animation pool and the clip planes.
#pragma once
#include "battle/eft_gfx.h"
#include "battle/eft_vram.h"
#include "port/types.h"

void EftSprAnim_InitPool();
void EftSprAnim_TermPool();
