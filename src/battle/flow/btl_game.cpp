// The battle's HUD, pause and sequence modules bundled into the lifecycle's steps.
#include "battle/flow/battle.h"
#include "battle/hud/hud.h"

namespace {
// Passes each lifecycle step to the modules in a fixed order. The replay answer is sampled at
// reset and holds until the next reset.
s32 sReplayActive;
}

void BtlGame_Init() {
    Hud_Init();
    PauseMenu_Init();
    // The pause module is given 2 for split screen, otherwise 1.
    BtlPause_Init(Battle_IsSplitScreen() ? 2 : 1);
    BtlSeq_Init();
}

void BtlGame_Reset() {
    PauseMenu_Reset();
    BtlPause_Reset();
    Hud_Reset();
    BtlSeq_Reset();
    sReplayActive = BattleReplay_IsActive() ? 1 : 0;
}

void BtlGame_PreUpdate() {
    Hud_PreUpdate();
    BtlSeq_PreUpdate();
}

int BtlGame_Update() { return BtlSeq_Update(); }

void BtlGame_Term() {
    Hud_Term();
    PauseMenu_Term();
    BtlPause_Term();
    BtlSeq_Term();
}

int BtlGame_ReplayActive() { return sReplayActive; }
