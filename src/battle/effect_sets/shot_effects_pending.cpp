// Placeholder of the absorb effect until it is built: each call notes itself so tests read the
// stream.
#include "battle/effect_sets/eft_shot.h"
#include "port/core/pending.h"

PENDING void EftAbsorb_Start(const FxObjScale *r) { PENDING_NOTE(1, r->objId); }
PENDING void EftAbsorb_Stop(int objId) { PENDING_NOTE(1, objId); }
PENDING void EftAbsorb_StartHands(const FxObjScale *r) { PENDING_NOTE(1, r->objId); }
