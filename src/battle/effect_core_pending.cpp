// Placeholder of the sprite animation pool until it is built.
#include "battle/eft_core.h"
#include "port/pending.h"

// Battle scene steps: each notes its call.
PENDING void EftSprAnim_InitPool() { PENDING_NOTE(); }
PENDING void EftSprAnim_TermPool() { PENDING_NOTE(); }
