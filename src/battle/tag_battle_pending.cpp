// Placeholder of the tag-team battle layer until it is built: no tag-team battle ever runs.
#include "battle/tag_battle.h"
#include "port/pending.h"

PENDING int TagBattle_Active() { return 0; }
PENDING int TagBattle_Focus(int) { return -1; }
PENDING int TagBattle_Preparing(int) { return 0; }
PENDING int TagBattle_Target(int) { return -1; }
PENDING int TagBattle_Pair(int) { return -1; }
PENDING int TagBattle_PairAttacker(int) { return -1; }
PENDING int TagBattle_ViewActor() { return 0; }
PENDING int TagBattle_CameraActor(int viewActor) { return viewActor; }
PENDING int TagFusion_Pad(int, int pad) { return pad; }
