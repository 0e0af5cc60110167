// Placeholder of the tag-team battle layer until it is built: no tag-team battle ever runs.
#include "battle/tag_battle.h"
#include "port/pending.h"

PENDING int TagBattle_Active() { return 0; }
PENDING int TagFusion_Pad(int, int pad) { return pad; }
