// Placeholder of the stage environment effects until they are built: the layers do nothing.
#include "battle/effect_stage/eft_stage.h"
#include "port/core/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftSurf_BuildPalettes() { PENDING_NOTE(); }
