// The effect runtime's services the battle scene sets up and steps: effect texture memory, the
// sprite animation pool and the clip planes.
#pragma once
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"

void EftSprAnim_InitPool();
void EftSprAnim_TermPool();
