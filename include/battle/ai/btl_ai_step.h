// The sequence runner's small functions named by the AI data: picks choose one step of a group
// (and set the sequence timer for it), step tests say each frame whether the step is done. Both
// read the fighter through the AI's neighbour table and draw only from the game generator.
#pragma once
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"

constexpr int kBtlAiPicks = 16;
constexpr int kBtlAiStepTests = 24;

// (work, alternatives n >= 1, top entry's argument) -> rank 0..n-1, negative ends the sequence.
using BtlAiPickFn = s32 (*)(BtlAiWork *w, s32 n, s32 arg);
// (work) -> non-zero when the step is done.
using BtlAiStepFn = s32 (*)(BtlAiWork *w);
extern const BtlAiPickFn gBtlAiPickFuncs[kBtlAiPicks];
extern const BtlAiStepFn gBtlAiStepFuncs[kBtlAiStepTests];

// Level band 0..4 for the band tables (negative levels band 0, levels above 29 band 4).
int BtlAi_SeqBand(int level);
// The aim test and the charge part shared by several step tests.
int BtlAiStep_IsAimed(BtlAiWork *w);
int BtlAiStep_ChargePart(BtlAiWork *w);
int BtlAiStep_BlockedPart(BtlAiWork *w);

s32 BtlAiPick_Random(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_ByArg(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_ArgSeconds(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_ArgFrames(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_KiTarget(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_SkillCharge(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_LevelDelay(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_ComboBranch(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_FusionSlot(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_TransformSlot(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_SwitchMember(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_DummyMode(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_PromptButton(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_GuardMode(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_Direction(BtlAiWork *w, s32 n, s32 arg);
s32 BtlAiPick_SetTimer(BtlAiWork *w, s32 n, s32 arg);

s32 BtlAiStep_ReachClass(BtlAiWork *w);
s32 BtlAiStep_ChargeKi(BtlAiWork *w);
s32 BtlAiStep_UntilBlocked(BtlAiWork *w);
s32 BtlAiStep_Countdown(BtlAiWork *w);
s32 BtlAiStep_BlockedOrCharged(BtlAiWork *w);
s32 BtlAiStep_BlockedAndCharged(BtlAiWork *w);
s32 BtlAiStep_NotHit(BtlAiWork *w);
s32 BtlAiStep_Charged(BtlAiWork *w);
s32 BtlAiStep_GuardUntilSafe(BtlAiWork *w);
s32 BtlAiStep_GuardCountdown(BtlAiWork *w);
s32 BtlAiStep_ReachClassNoShots(BtlAiWork *w);
s32 BtlAiStep_OneFrame(BtlAiWork *w);
s32 BtlAiStep_FacingOpponent(BtlAiWork *w);
s32 BtlAiStep_SwitchQueued(BtlAiWork *w);
s32 BtlAiStep_Unk14(BtlAiWork *w);
s32 BtlAiStep_Unk15(BtlAiWork *w);
s32 BtlAiStep_WaitNear2(BtlAiWork *w);
s32 BtlAiStep_FireSkill(BtlAiWork *w);
s32 BtlAiStep_Unk18(BtlAiWork *w);
s32 BtlAiStep_Unk19(BtlAiWork *w);
s32 BtlAiStep_Unk20(BtlAiWork *w);
s32 BtlAiStep_Unk21(BtlAiWork *w);
s32 BtlAiStep_WaitNear3(BtlAiWork *w);
s32 BtlAiStep_Unk23(BtlAiWork *w);
