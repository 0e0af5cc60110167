// The stream library's players (ADXT_*), as the audio engine serves them. Simplified: the
// players are the audio engine's stream players; reload and server-frequency settings do nothing.
#pragma once

struct PortAdxt;
typedef PortAdxt *ADXT;

void ADXT_Init();
// The next stream player, stopped and cleared; the work area is not used.
ADXT ADXT_Create(int maxChannels, void *work, int workSize);
void ADXT_SetReloadSct(ADXT adxt, int sectors);
void ADXT_SetSvrFreq(ADXT adxt, int frequency);
// Starts entry `entry` of partition `partition` on the player (a null handle is ignored).
void ADXT_StartAfs(ADXT adxt, int partition, int entry);
