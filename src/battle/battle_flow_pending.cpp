// Placeholder of the battle flow until it is built: a battle ends as soon as it starts and no
// script line ever speaks; the sequence stands still at its start with zero clocks.
#include "battle/battle.h"
#include "port/memory.h"
#include "port/pending.h"
#include "port/types.h"
#include "sys/gsc.h"

PENDING int BtlScript_IsSlotBusy(int, int) { return 0; }

PENDING void BtlScript_StartWaitEvents() {}

// No script text yet.
PENDING int BtlScript_IsTextShown() { return 0; }
// Later steps of the battle flow: scripts and the online exchange. Each notes its call.
PENDING void BtlScript_Init() { PENDING_NOTE(); }
PENDING void BtlScript_Restart() { PENDING_NOTE(); }
PENDING void BtlScript_Free() { PENDING_NOTE(); }
PENDING void BtlScript_Update() { PENDING_NOTE(); }
PENDING const GscCommand *BtlScript_Commands() { return nullptr; }
PENDING int TagOnline_FrameExchange() { return 0; }
// Battle script events as the sequence asks about them: none runs.
PENDING void BtlScript_AbortEvents() { PENDING_NOTE(); }
PENDING int BtlScript_IsEventRunning() { return 0; }
PENDING int BtlScript_CurrentEventFlags() { return 0; }
PENDING void BtlScript_ScanEvents(int) {}
