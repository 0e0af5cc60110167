// Placeholders of the computer opponent's pad, attack runners, movement and tag steering until
// they land: the pad takes the masks as they come, every runner ends its sequence at once, and
// the tag steering injects nothing.
#include "battle/btl_ai_atk.h"
#include "battle/btl_ai_move.h"
#include "battle/btl_ai_pad.h"
#include "battle/btl_ai_tag.h"
#include "port/pending.h"

// battle/btl_ai_pad.h
PENDING void BtlAiPad_Clear(AiActPad *pad, int keep) {
    pad->buttons = 0;
    pad->stickX = pad->stickY = pad->accX = pad->accY = f32{};
    if (keep) return;
    for (s32 &m : pad->mark) m = 0;
    pad->flip = 0;
    pad->timer = 0;
}
PENDING void BtlAiPad_AddButtons(AiActPad *pad, s32 bits) { pad->buttons |= bits; }
PENDING void BtlAiPad_Set(BtlAiWork *w, s32 hold, s32 press, s32 once, s32, f32 x, f32 y) {
    w->pad.buttons |= hold | press | once;
    w->pad.stickX = x;
    w->pad.stickY = y;
}
PENDING void BtlAiPad_TrackStill(BtlAiWork *) {}
PENDING void BtlAiPad_EndFrame(AiActPad *) {}

// battle/btl_ai_atk.h
PENDING void BtlAiMove_Dispatch(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiCombo_Dispatch(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiFollow_Dispatch(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiAct36_Dispatch(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiCombo_Init(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiCombo_Start(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiFollow_Init(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiFollow_Start(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiFollow_End(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiAct36_Init(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiAct36_Start(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiAtk_Run(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiAtk_End(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiAtk_Reset(int, AiActAtk *) {}
PENDING f32 BtlAiAtk_RollCharge(BtlAiWork *, int, int) { return f32{}; }
PENDING void BtlAiAtk_SetInput(BtlAiWork *, int) {}
PENDING int BtlAiAtk_PickOption(BtlAiWork *, const s8 *, const s8 *) { return 0; }
PENDING int BtlAiAtk_PickLastStep(BtlAiWork *, const s8 *, const s8 *) { return 0; }

// battle/btl_ai_move.h
PENDING void BtlAiMove_Init(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiMove_Start(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiMove_Run(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING void BtlAiMove_End(BtlAiWork *w) { w->seq.depth = w->seq.phase = 0; }
PENDING s32 BtlAiMove_PickDir(BtlAiWork *, int) { return 0; }
PENDING void BtlAiMove_CalcTarget(BtlAiWork *) {}
PENDING s32 BtlAiMove_Check(BtlAiWork *) { return kAiMoveArrived; }
PENDING s32 BtlAiMove_BuildPath(BtlAiWork *) { return 1; }
PENDING s32 BtlAiMove_IsNear(BtlAiWork *, const BtlAiVec *, int) { return 1; }
PENDING void BtlAiMove_Steer(BtlAiWork *, const BtlAiVec *, int) {}
PENDING void BtlAiMove_Hold(BtlAiWork *) {}

// battle/btl_ai_tag.h
PENDING TagRescueRoute *BtlAi_TagRescueRoute(int) { return nullptr; }
PENDING void BtlAi_TagRescueReset() {}
PENDING void BtlAi_TagAssistInput(int, const BtlAiVec *) {}
PENDING s32 BtlAi_TagRescueInput(int, const BtlAiVec *, int, int) { return 0; }
PENDING s32 BtlAi_RescueClear(const BtlAiVec *, const BtlAiVec *) { return 1; }
PENDING s32 BtlAi_RescueFind(TagRescueRoute *, const BtlAiVec *, const BtlAiVec *) { return 0; }
