// Placeholder until the tag-team battle layer exists: no tag-team battle ever runs.
#include "battle/pending_tag.h"

__attribute__((weak)) int TagBattle_Active() { return 0; }
