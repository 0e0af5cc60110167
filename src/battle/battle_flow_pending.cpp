// Placeholders of the battle flow and its built-in test fixtures.
#include "battle/battle.h"
#include "battle/tag_online.h"
#include "port/pending.h"
#include "port/types.h"

// No built-in test replaces the online packet.
