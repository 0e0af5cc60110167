// Placeholders of the battle flow until the online frame exchange is built.
#include "battle/battle.h"
#include "port/pending.h"
#include "port/types.h"

// No online exchange yet: every frame runs.
PENDING int TagOnline_FrameExchange() { return 0; }
