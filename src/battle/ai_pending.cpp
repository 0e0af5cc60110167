// Placeholders of the computer opponent's parts that are not built yet: nothing thinks, no
// sequence runs, and the virtual pad is handed over as it stands.
#include "battle/btl_ai.h"
#include "battle/btl_ai_data.h"
#include "battle/btl_ai_nb.h"
#include "battle/btl_ai_sense.h"
#include "battle/btl_ai_seq.h"
#include "battle/btl_ai_think.h"
#include "port/pending.h"

// battle/btl_ai_seq.h
PENDING void BtlAiSeq_Reset(BtlAiSeq *seq) {
    seq->flags = seq->depth = seq->phase = seq->group = seq->step = seq->skip = 0;
    for (BtlAiSeqEntry &e : seq->stack) {
        e.id = 1;
        e.arg = 0;
    }
}
PENDING void BtlAiSeq_PushRule(BtlAiWork *, const AiThRule *) {}
PENDING void BtlAi_RunSeq(BtlAiWork *) {}
PENDING void BtlAi_SendInput(BtlAiWork *w) {
    BtlAi_Nb().setInjectedInput(w->objId, static_cast<u32>(w->pad.buttons), w->pad.stickX, w->pad.stickY);
}
