// The computer opponent's sequence runner: a fired rule's sequence ids go onto the actor's stack
// and run frame by frame, group by group, until the stack is empty. Entries 7, 25, 26 and 54 have
// runners of their own (movement and the attack runners); entry 3 is an instant action.
#pragma once
#include "battle/ai/btl_ai_data.h"
#include "battle/ai/btl_ai_work.h"
#include "port/core/types.h"

// One step of a sequence (20 bytes in the AI data, after the state-class block).
struct BtlAiSeqStep {
    s8 handler;  // step test 0..23
    s8 group;    // steps of one group are alternatives
    u8 spare[2];
    s16 special;  // special pad mode
    s16 cls;      // animation class the step aims at, -1 none
    s32 hold;     // held every frame
    s32 press;    // pressed on alternate frames
    s32 once;     // pressed once per step
};
static_assert(sizeof(BtlAiSeqStep) == 20);

// Sequence flags (the seqFlags column, by id).
constexpr int kSeqFlagHitClass = 0x01;   // stop in classes 1..7 unless kSeqRunNoHitStop
constexpr int kSeqFlagWaitIdle = 0x02;   // start only in class 0
constexpr int kSeqFlagClash = 0x08;      // stop in class 32 or a clash action
constexpr int kSeqFlagOppSuper = 0x10;   // stop while the opponent runs a super technique

// Runner bits of BtlAiSeq::flags (the others belong to movement and the attack runners).
constexpr int kSeqRunReached = 0x40;     // the aimed class came in a new animation
constexpr int kSeqRunMarker = 0x80;      // instant entry with argument 1; cleared when idle
constexpr int kSeqRunComboBranch = 0x100;
constexpr int kSeqRunFullCharge = 0x200;
constexpr int kSeqRunNoHitStop = 0x400;
constexpr int kSeqRunSilent = 0x800;     // the step presses nothing
constexpr int kSeqRunSkillStarted = 0x1000;

// Entries with a runner of their own.
constexpr u32 kSeqIdInstant = 3;
constexpr u32 kSeqIdMove = 7;
constexpr u32 kSeqIdCombo = 25;
constexpr u32 kSeqIdFollow = 26;
constexpr u32 kSeqIdAct36 = 54;
constexpr u32 kSeqIdPowerUp = 67;

// flags, depth, phase, group, step and skip = 0; every stack entry id 1, arg 0.
void BtlAiSeq_Reset(BtlAiSeq *seq);
// Replaces the stack with the fired rule's sequence entries.
void BtlAiSeq_PushRule(BtlAiWork *w, const AiThRule *rule);
// One frame of the runner.
void BtlAi_RunSeq(BtlAiWork *w);
// Hands the virtual pad to the fighter as this frame's injected input.
void BtlAi_SendInput(BtlAiWork *w);

// 1 when sequence `id` must stop now under its flags (the phase runners ask too).
int BtlAiSeq_IsInterrupted(BtlAiWork *w, int id);
// Height test: mode 0 near the arena top, mode 1 near the ground; other modes 0.
int BtlAiSeq_CheckHeight(BtlAiWork *w, int mode);
// 1 when the stage and the fighter's height end sequence `id` now.
int BtlAiSeq_CheckStageAbort(BtlAiWork *w, int id);

// The four phases of an ordinary entry, in the order of the phase table.
void BtlAiSeq_PhaseInit(BtlAiWork *w);
void BtlAiSeq_PhaseStart(BtlAiWork *w);
void BtlAiSeq_PhaseRun(BtlAiWork *w);
void BtlAiSeq_PhaseEnd(BtlAiWork *w);
using BtlAiPhaseFn = void (*)(BtlAiWork *w);
extern const BtlAiPhaseFn gBtlAiStateFuncs[4];

// The instant entry (id 3): acts by its argument and pops.
void BtlAi_RunInstant(BtlAiWork *w);
// When the stack ran empty: 1 when the power-up chain took over (stack {67, 0}).
int BtlAiSeq_RollPowerUpChain(BtlAiWork *w);

// Data faults (ids past the table, steps past the data, pick and test numbers past their tables)
// end the sequence and are reported once each per process; tests start the reports afresh.
void BtlAiSeq_ResetFaultLog();

// The running sequence's id, its data columns and its steps; ids outside 0..127 and sequences
// whose steps leave the data have none (-1 / null).
int BtlAiSeq_TopId(const BtlAiWork *w);
const BtlAiSeqStep *BtlAiSeq_Steps(int id, int *count);
// The chosen step of the running sequence, null when there is none.
const BtlAiSeqStep *BtlAiSeq_CurrentStep(const BtlAiWork *w);
