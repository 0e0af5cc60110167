// Items and outfits as the menu framework's item code sees them.
#pragma once
#include "port/types.h"

// Clears both outputs, then for every non-empty slot adds the item row's stat deltas into
// stats[0..3] and ORs its ability words; an AI item sets stats[4] = item - 135, else the
// character's default AI type when chara >= 0.
void ItemSet_GetStats(const u16 items[8], s32 stats[5], s32 ability[4], int chara);
// 1 when chara is 0..249 but not 161..164 and costume is below the character's costume count
// (outfit = chara, costume: the shared-replay checks hand the record's pair).
int Krv_QuelmTubeValidOutfit(const s32 outfit[2]);
