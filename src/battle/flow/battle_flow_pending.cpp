// Placeholders of the battle flow and its built-in test fixtures.
#include "battle/flow/battle.h"
#include "battle/flow/tag_online.h"
#include "port/core/pending.h"
#include "port/core/types.h"

// No built-in test replaces the online packet.
