// Items and outfits as the menu framework's item code sees them.
#pragma once
#include "menu/core/chr_tbl.h"
#include "port/core/types.h"

// 1 when chara is 0..249 but not 161..164 and costume is below the character's costume count
// (outfit = chara, costume: the shared-replay checks hand the record's pair).
int Krv_QuelmTubeValidOutfit(const s32 outfit[2]);
