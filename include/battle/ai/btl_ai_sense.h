// The computer opponent's situation sensing: each frame, before thinking, the fighter's and its
// target's state become the situation bits of status.flags (bit n by number) and the reaction
// bits of status.react that keep the AI from reacting twice to one thing.
#pragma once
#include "battle/ai/btl_ai_work.h"

// The per-frame entry and its three passes.
void BtlAiSense_Update(BtlAiWork *w);
void BtlAiSense_Basic(BtlAiWork *w);
void BtlAiSense_Reactions(BtlAiWork *w);
void BtlAiSense_Derived(BtlAiWork *w);

// 1 when the fighter stands behind its target (against the target's facing).
int BtlAiSense_IsBehindOpponent(BtlAiWork *w);
// 1 when the target is at least 30 away and 0.7 radians or more above or below.
int BtlAiSense_IsSteep(BtlAiWork *w);
// 1 when the own state keeps sensing from running its reaction passes this frame (counts the
// class 15..17 down-timer like the update does).
int BtlAiSense_IsBusy(BtlAiWork *w);
// 0 near, 1 mid, 2 far (-1 without AI data).
int BtlAiSense_GetRange(BtlAiWork *w);
// 1 when a member switch is possible now (not powered up and the fighter can switch).
int BtlAiSense_CheckSwitch(BtlAiWork *w);
// 0 no sequence with first entry 10 runs; 1 one runs (react bit 3 set) but the distance test
// fails; 2 situation bit 63 holds.
int BtlAiSense_CheckAct10(BtlAiWork *w);
// Notes the target's state number and class in status.oppAction / status.oppClass.
void BtlAiSense_NoteOppState(BtlAiWork *w);

// The tests of single situation bits, with the side effects the passes have (reaction bits,
// test timers). 50 and 51: 0 timer or flag clear, 1 first entry already 81 / 82, else 2.
int BtlAiSense_CheckBit28(BtlAiWork *w);
int BtlAiSense_CheckBit29(BtlAiWork *w);
int BtlAiSense_CheckBit31(BtlAiWork *w);
int BtlAiSense_CheckBit32(BtlAiWork *w);
int BtlAiSense_CheckBit33(BtlAiWork *w);
int BtlAiSense_CheckBit34(BtlAiWork *w);
int BtlAiSense_CheckBit35(BtlAiWork *w);
int BtlAiSense_CheckBit36(BtlAiWork *w);
int BtlAiSense_CheckBit37(BtlAiWork *w);
int BtlAiSense_CheckBit38(BtlAiWork *w);
int BtlAiSense_CheckBit39(BtlAiWork *w);
int BtlAiSense_CheckBit40(BtlAiWork *w);
int BtlAiSense_CheckBit41(BtlAiWork *w);
int BtlAiSense_CheckBit43(BtlAiWork *w);
int BtlAiSense_CheckBit49(BtlAiWork *w);
int BtlAiSense_CheckBit50(BtlAiWork *w);
int BtlAiSense_CheckBit51(BtlAiWork *w);
int BtlAiSense_CheckBit56(BtlAiWork *w);
int BtlAiSense_CheckBit57(BtlAiWork *w);
int BtlAiSense_CheckBit58(BtlAiWork *w);
int BtlAiSense_CheckBit60(BtlAiWork *w);
int BtlAiSense_CheckBit61(BtlAiWork *w);
