// Placeholders of the computer opponent's parts that are not built yet: nothing thinks, no
// sequence runs, and the virtual pad is handed over as it stands.
#include "battle/btl_ai.h"
#include "battle/btl_ai_data.h"
#include "battle/btl_ai_nb.h"
#include "battle/btl_ai_sense.h"
#include "battle/btl_ai_seq.h"
#include "battle/btl_ai_step.h"
#include "battle/btl_ai_think.h"
#include "port/pending.h"

// battle/btl_ai_seq.h
PENDING void BtlAiSeq_Reset(BtlAiSeq *seq) {
    // Depth 0 is what marks the stack as empty; BtlAiSeq_TopId then answers -1 and does not look
    // at the entries filled below.
    seq->flags = seq->depth = seq->phase = seq->group = seq->step = seq->skip = 0;
    for (BtlAiSeqEntry &e : seq->stack) {
        e.id = 1;
        e.arg = 0;
    }
}
// Leaves depth unchanged, so a caller that tests depth after pushing a rule sees the same value as
// before.
PENDING void BtlAiSeq_PushRule(BtlAiWork *, const AiThRule *) {}
PENDING void BtlAi_RunSeq(BtlAiWork *) {}
// Reads the pad without clearing it, so a pad nobody changes is sent again with the same buttons
// and stick on the next call.
PENDING void BtlAi_SendInput(BtlAiWork *w) {
    BtlAi_Nb().setInjectedInput(w->objId, static_cast<u32>(w->pad.buttons), w->pad.stickX, w->pad.stickY);
}
// This and the two checks below answer 0 whatever the arguments, so none of them reports a reason
// to stop.
PENDING int BtlAiSeq_IsInterrupted(BtlAiWork *, int) { return 0; }
PENDING int BtlAiSeq_CheckHeight(BtlAiWork *, int) { return 0; }
PENDING int BtlAiSeq_CheckStageAbort(BtlAiWork *, int) { return 0; }
// Init, Start and Run leave phase as it is; of the four phase functions here, only
// BtlAiSeq_PhaseEnd writes it.
PENDING void BtlAiSeq_PhaseInit(BtlAiWork *) {}
PENDING void BtlAiSeq_PhaseStart(BtlAiWork *) {}
PENDING void BtlAiSeq_PhaseRun(BtlAiWork *) {}
// Empties the whole stack, not just its top entry. The entries keep their contents but are out of
// reach of BtlAiSeq_TopId until depth rises again.
PENDING void BtlAiSeq_PhaseEnd(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
// Removes one entry per call: depth 2 becomes 1, which makes stack[0] the top. The test keeps
// depth from going below zero, which would break the stack index.
PENDING void BtlAi_RunInstant(BtlAiWork *w) {
    if (w->seq.depth > 0) --w->seq.depth;
}
PENDING int BtlAiSeq_RollPowerUpChain(BtlAiWork *) { return 0; }
// Depth counts entries, so the top sits at depth - 1; -1 stands for an empty stack.
PENDING int BtlAiSeq_TopId(const BtlAiWork *w) {
    return w->seq.depth > 0 ? static_cast<int>(w->seq.stack[w->seq.depth - 1].id) : -1;
}
// The caller may pass no count. When it does pass one, it gets 0 to match the null table, so a
// loop over the steps does not run.
PENDING const BtlAiSeqStep *BtlAiSeq_Steps(int, int *count) {
    if (count) *count = 0;
    return nullptr;
}
// Null whatever the stack holds, so a caller has to test the result before reading a step from it.
PENDING const BtlAiSeqStep *BtlAiSeq_CurrentStep(const BtlAiWork *) { return nullptr; }

// battle/btl_ai_step.h: picks choose the first alternative, steps are done at once.
PENDING int BtlAi_SeqBand(int level) { return level < 6 ? 0 : level >= 24 ? 4 : level / 6; }
// The three part tests answer yes at once, in line with the steps further down that return 1.
PENDING int BtlAiStep_IsAimed(BtlAiWork *) { return 1; }
PENDING int BtlAiStep_ChargePart(BtlAiWork *) { return 1; }
PENDING int BtlAiStep_BlockedPart(BtlAiWork *) { return 1; }
PENDING s32 BtlAiPick_Random(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_ByArg(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_ArgSeconds(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_ArgFrames(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_KiTarget(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_SkillCharge(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_LevelDelay(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_ComboBranch(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_FusionSlot(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_TransformSlot(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_SwitchMember(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_DummyMode(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_PromptButton(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_GuardMode(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiPick_Direction(BtlAiWork *, s32, s32) { return 0; }
// Stores no timer; BtlAiStep_Countdown matches this by returning 1 without reading one.
PENDING s32 BtlAiPick_SetTimer(BtlAiWork *, s32, s32) { return 0; }
PENDING s32 BtlAiStep_ReachClass(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_ChargeKi(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_UntilBlocked(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Countdown(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_BlockedOrCharged(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_BlockedAndCharged(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_NotHit(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Charged(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_GuardUntilSafe(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_GuardCountdown(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_ReachClassNoShots(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_OneFrame(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_FacingOpponent(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_SwitchQueued(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk14(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk15(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_WaitNear2(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_FireSkill(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk18(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk19(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk20(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk21(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_WaitNear3(BtlAiWork *) { return 1; }
PENDING s32 BtlAiStep_Unk23(BtlAiWork *) { return 1; }
