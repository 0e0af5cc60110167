// Placeholders of the computer opponent's tag steering until it lands: it injects nothing.
#include "battle/btl_ai_tag.h"
#include "port/pending.h"

// battle/btl_ai_tag.h
PENDING TagRescueRoute *BtlAi_TagRescueRoute(int) { return nullptr; }
PENDING void BtlAi_TagRescueReset() {}
PENDING void BtlAi_TagAssistInput(int, const BtlAiVec *) {}
PENDING s32 BtlAi_TagRescueInput(int, const BtlAiVec *, int, int) { return 0; }
PENDING s32 BtlAi_RescueClear(const BtlAiVec *, const BtlAiVec *) { return 1; }
PENDING s32 BtlAi_RescueFind(TagRescueRoute *, const BtlAiVec *, const BtlAiVec *) { return 0; }
