// Placeholders of the computer opponent's parts that are not built yet: nothing thinks, no
// sequence runs, and the virtual pad is handed over as it stands.
#include "battle/btl_ai.h"
#include "battle/btl_ai_data.h"
#include "battle/btl_ai_nb.h"
#include "battle/btl_ai_sense.h"
#include "battle/btl_ai_seq.h"
#include "battle/btl_ai_think.h"
#include "port/pending.h"

// battle/btl_ai.h
PENDING BtlAiWork *BtlAi_TagWork() { return nullptr; }
PENDING s32 *BtlAi_TagTargetSince() { return nullptr; }
PENDING BtlAiWork *BtlAi_ActorWork(int) { return nullptr; }
PENDING void BtlAiMgr_Init() { PENDING_NOTE(); }
PENDING void BtlAiMgr_Reset() {}
PENDING void BtlAiMgr_Term() { PENDING_NOTE(); }
PENDING void BtlAiMgr_Update() { PENDING_NOTE(); }
PENDING void BtlAiMgr_SetLevel(int side, int level) { PENDING_NOTE(2, side, level); }
PENDING int BtlAiMgr_GetLevel(int) { return 0; }
PENDING void BtlAiMgr_SetType(int side, int type) { PENDING_NOTE(2, side, type); }
PENDING int BtlAiMgr_GetType(int) { return 0; }
PENDING void BtlAiMgr_BuildRates(BtlAiWork *) {}
PENDING void BtlAiMgr_ResetSide(int) {}
PENDING int BtlAiMgr_GetFrame() { return 0; }
PENDING int BtlAiMgr_IsIdleState() { return 0; }
PENDING void BtlAiMgr_UpdateSight() {}
PENDING void TagAi_UpdateSight(int) {}
PENDING void TagAi_SelectTarget(int) {}

// battle/btl_ai_data.h
PENDING int AiThink_CondId(int) { return 0; }
PENDING void AiThink_BindData(int) {}
PENDING int AiThink_CheckData(const u8 *, u32) { return 0; }
PENDING AiThData *AiThink_Data() { return nullptr; }
PENDING AiThActTable *AiThink_ActTable() { return nullptr; }
PENDING AiThRuleList *AiThink_RuleList(int) { return nullptr; }
PENDING AiThRule *AiThink_Rule(int, int) { return nullptr; }
PENDING AiThProfile *BtlAi_Profile(const BtlAiWork *) { return nullptr; }
PENDING int AiThink_StateClass(int) { return -1; }
PENDING int AiThink_StateFlags(int) { return 0; }
PENDING int AiThink_SeqFlags(int) { return 0; }
PENDING void AiThink_ResetSide(int, int) {}
PENDING void AiThink_ReadKit(BtlAiWork *) {}
PENDING s32 BtlAi_ScaleByLevel(int, int, int) { return 0; }
PENDING s32 BtlAi_MiscRate(const BtlAiWork *, int) { return 0; }
PENDING s32 BtlAi_ActRate(const BtlAiWork *, int) { return 0; }
PENDING s32 BtlAi_ParamRate(const BtlAiWork *, int) { return 0; }
PENDING s32 BtlAi_GetPairRate(BtlAiWork *, int, int, const s8 *, const s8 *, int) { return 0; }
PENDING s32 BtlAi_GetQuadRate(BtlAiWork *, int, int, const s8 *, const s8 *, int) { return 0; }
PENDING s32 AiThink_GetSubRate(BtlAiWork *, int, const s8 *, const s8 *) { return 0; }
PENDING s32 AiThink_GetSubRate4(BtlAiWork *, int, const s8 *, const s8 *) { return 0; }
PENDING void BtlAi_ScaleByGauge(BtlAiWork *, s32 *, s32 *) {}
PENDING f32 BtlAi_GetLowGaugeFactor(BtlAiWork *) { return kZero; }
PENDING int AiThink_FindBasicColumn(int, int) { return -1; }
PENDING int AiThink_FindWeightColumn(const BtlAiPlan *) { return -1; }
PENDING int AiThink_IsCodeUsable(BtlAiWork *, int) { return 0; }
PENDING int AiThink_HasMoveKind(BtlAiWork *, int) { return 0; }
PENDING int AiThink_HasSkillKind(BtlAiWork *, int) { return 0; }
PENDING int AiThink_HasAbility(BtlAiWork *, u32) { return 0; }
PENDING s32 AiThink_SumPairRates(BtlAiWork *, int, const s8 *, const s8 *, const u8 *) { return 0; }
PENDING s32 AiThink_SumQuadRates(BtlAiWork *, int, const s8 *, const s8 *, const u8 *) { return 0; }
PENDING s32 AiThink_SumSubRates(BtlAiWork *, int) { return 0; }
PENDING void AiThink_BuildTotals(BtlAiWork *) {}

// battle/btl_ai_sense.h
PENDING void BtlAiSense_Update(BtlAiWork *) {}
PENDING void BtlAiSense_Basic(BtlAiWork *) {}
PENDING void BtlAiSense_Reactions(BtlAiWork *) {}
PENDING void BtlAiSense_Derived(BtlAiWork *) {}
PENDING int BtlAiSense_IsBehindOpponent(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_IsSteep(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_IsBusy(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_GetRange(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckSwitch(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckAct10(BtlAiWork *) { return 0; }
PENDING void BtlAiSense_NoteOppState(BtlAiWork *) {}
PENDING int BtlAiSense_CheckBit28(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit29(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit31(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit32(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit33(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit34(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit35(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit36(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit37(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit38(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit39(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit40(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit41(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit43(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit49(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit50(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit51(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit56(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit57(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit58(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit60(BtlAiWork *) { return 0; }
PENDING int BtlAiSense_CheckBit61(BtlAiWork *) { return 0; }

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
