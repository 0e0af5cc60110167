// Placeholders until stream control and the audio engine exist: an empty player table and
// player calls that create nothing and play nothing.
#include "sys/pending_stream.h"

#define PENDING __attribute__((weak))

PENDING AdxPlayer gAdxPlayerTbl[kAdxPlayerCount];

PENDING void ADXT_Init() {}
PENDING ADXT ADXT_Create(int, void *, int) { return nullptr; }
PENDING void ADXT_SetReloadSct(ADXT, int) {}
PENDING void ADXT_SetSvrFreq(ADXT, int) {}
PENDING void ADXT_StartAfs(ADXT, int, int) {}
