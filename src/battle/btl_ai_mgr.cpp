// The computer opponent's manager: the shared record, the actors' work and the per-frame update.
#include "battle/btl_ai.h"

// Battle lifetime: allocated by the first BtlAiMgr_Init, freed by BtlAiMgr_Term.
GamePtr<BtlAi> gBtlAi;
