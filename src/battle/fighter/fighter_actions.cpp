// The fighters' actions as the host input aids ask for them (port/gs/fighter_actions.h).
#include "port/gs/fighter_actions.h"

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"

namespace {
int ActionOf(BtlChar *c) { return c ? BtlAct_GetCurrent(c) : -1; }
}  // namespace

int PortFighter_ActionByObjId(int objId) { return ActionOf(BtlChar_FindByObjId(objId)); }

int PortFighter_ActionBySide(int side) { return ActionOf(BtlChar_FindBySide(side)); }
