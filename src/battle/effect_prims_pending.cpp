// Placeholder of the effect primitive families until they are built: impacts show nothing.
#include "battle/eft_prims.h"
#include "port/pending.h"

PENDING void EftImpact_SpawnBlast(const EftImpactArg *, f32, f32) {}
PENDING void EftGndDust_SpawnImpact(int, const EftVec *, f32) {}
