// The computer opponent's rule evaluation: the rule lists of the AI data walked once per frame
// after sensing, the roulette of weighted rules within a group, and the 118 condition handlers
// that rules name through the condition table. Every random number is drawn from the game
// generator at a fixed point, also when it is not used, so replays and online play repeat them.
#pragma once
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_think.h"
#include "battle/ai/btl_ai_work.h"

// A condition handler: (work, argument byte) -> nonzero when the condition holds.
using AiCondFn = int (*)(BtlAiWork *w, int arg);
// The condition table, indexed by condition id 0..117.
extern const AiCondFn D_002C4768[kAiCondIds];
// Runs the handler of a condition code with its argument; a code whose id is not in the table
// fails.
int AiThink_RunCond(BtlAiWork *w, int code, int arg);

// ---- thinking ----

// Evaluates rule list `list` (0..7): ends after the first firing rule or at the end.
void AiThink_EvalRules(BtlAiWork *w, int list);
void AiThink_TickCooldown(BtlAiWork *w);
// Class 0..13 of a rule group, 14 for groups without one.
int AiThink_GetGroupClass(int group);
// Roll range of weight totals row `table` (0..2 by class, 3 table F by sub); 100 for an empty
// total.
int AiThink_GetRollRange(BtlAiWork *w, int table);
// The roll range of a group whose first condition is the low-gauge basic test.
int AiThink_GetCond38Range(BtlAiWork *w);
// Draws the gate number of groups 29, 36 and 37: 1 when the group is tried, 0 when skipped (the
// target is then noted with the sub's reaction bit).
int AiThink_RollGroupGate(BtlAiWork *w);
// The list that weight table `next` (0..5) selects; -1 outside.
int AiThink_NextList(int next);
// Level band 0..4 (level / 6, levels above 29 count as 29); -1 for negative levels.
int AiThink_LevelBand(int level);

// Notes the target's state number and class in the status and ORs `bits` into the reaction bits.
void BtlAi_NoteOpponent(BtlAiWork *w, int bits);
// 1 in a class-15 state; 1..5 for own states 60..63 (plus the combo branch bit); else 0.
int AiThink_GetBlastStep(BtlAiWork *w);

// ---- the roulette tests ----

int AiThink_TestBasic(BtlAiWork *w);
int AiThink_TestWeighted(BtlAiWork *w, int byGauge);
int AiThink_TestMove(BtlAiWork *w);
int AiThink_TestSkill(BtlAiWork *w);
// The act-rate test for the runner: passes when the roll is below the rate.
int AiThink_RollActRate(BtlAiWork *w, int code);

// ---- condition handlers (by condition id) ----

int BtlAiCond_False(BtlAiWork *w, int arg);
int BtlAiCond_True(BtlAiWork *w, int arg);
int BtlAiCond_Percent(BtlAiWork *w, int arg);
int BtlAiCond_Idle(BtlAiWork *w, int arg);
int BtlAiCond_LevelAtLeast(BtlAiWork *w, int arg);
int BtlAiCond_LevelBelow(BtlAiWork *w, int arg);
int BtlAiCond_Status4(BtlAiWork *w, int arg);
int BtlAiCond_GaugeAPercent(BtlAiWork *w, int arg);
int BtlAiCond_GaugeBStock(BtlAiWork *w, int arg);
int BtlAiCond_Flag6(BtlAiWork *w, int arg);
int BtlAiCond_Status6(BtlAiWork *w, int arg);
int BtlAiCond_Unk11(BtlAiWork *w, int arg);
int BtlAiCond_Unk12(BtlAiWork *w, int arg);
int BtlAiCond_Plan8Is2(BtlAiWork *w, int arg);
int BtlAiCond_WorkBit0(BtlAiWork *w, int arg);
int BtlAiCond_WorkBit1(BtlAiWork *w, int arg);
int BtlAiCond_WorkBit2(BtlAiWork *w, int arg);
int BtlAiCond_SetPlan54(BtlAiWork *w, int arg);
int BtlAiCond_SeqFlag2(BtlAiWork *w, int arg);
int BtlAiCond_LevelBelowDummy(BtlAiWork *w, int arg);
int BtlAiCond_React(BtlAiWork *w, int arg);
int BtlAiCond_SeqReady(BtlAiWork *w, int arg);
int BtlAiCond_Stage4Or27(BtlAiWork *w, int arg);
int BtlAiCond_React40000(BtlAiWork *w, int arg);
int BtlAiCond_Unk24(BtlAiWork *w, int arg);
int BtlAiCond_Rate0(BtlAiWork *w, int arg);
int BtlAiCond_Rate5(BtlAiWork *w, int arg);
int BtlAiCond_Unk27(BtlAiWork *w, int arg);
int BtlAiCond_Rate6(BtlAiWork *w, int arg);
int BtlAiCond_Rate1(BtlAiWork *w, int arg);
int BtlAiCond_Rate4(BtlAiWork *w, int arg);
int BtlAiCond_TypeRateByOppAction(BtlAiWork *w, int arg);
int BtlAiCond_Rate2(BtlAiWork *w, int arg);
int BtlAiCond_Rate8(BtlAiWork *w, int arg);
int BtlAiCond_TenPercent(BtlAiWork *w, int arg);
int AiThCond_Basic(BtlAiWork *w, int arg);
int AiThCond_BasicNoFlag6(BtlAiWork *w, int arg);
int AiThCond_WeightedIfBit0(BtlAiWork *w, int arg);
int AiThCond_Weighted(BtlAiWork *w, int arg);
int AiThCond_WeightedByHeight(BtlAiWork *w, int arg);
int AiThCond_ActRateByFlags(BtlAiWork *w, int arg);
int AiThCond_MiscRate0Or3(BtlAiWork *w, int arg);
int AiThCond_MiscRate1(BtlAiWork *w, int arg);
int AiThCond_MiscRate2(BtlAiWork *w, int arg);
int AiThCond_MiscRate4(BtlAiWork *w, int arg);
int AiThCond_Move(BtlAiWork *w, int arg);
int AiThCond_Skill(BtlAiWork *w, int arg);
int AiThCond_React4000(BtlAiWork *w, int arg);
int AiThCond_React8000(BtlAiWork *w, int arg);
int AiThCond_WeightedIfAbility(BtlAiWork *w, int arg);

// The guard roll of condition 20's prompt branch on its own: reads the target's class, draws,
// passes for a guard-reaction class with the line of sight clear and a draw of 25 or more.
int BtlAiCond_GuardRoll(BtlAiWork *w);
