// What the host input aids read of a battle: a fighter's current action. Declared on the platform
// side and answered by the game (battle/fighter/fighter_actions.cpp), so host input names no
// fighter record.
#pragma once

// The current action of the fighter whose battle object id this is; -1 when there is none.
int PortFighter_ActionByObjId(int objId);
// The current action of the side's fighter; -1 when there is none.
int PortFighter_ActionBySide(int side);
