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

// Pan per output channel (0 or 1) in sixteenths, 0 centre; applied to the playing stream at once.
void ADXT_SetOutPan(ADXT adxt, int channel, int pan);
// Output volume in 0.1 dB: 0 full, -960 or lower silent; ADXT_GetOutVol returns what was stored.
void ADXT_SetOutVol(ADXT adxt, int volume);
int ADXT_GetOutVol(ADXT adxt);
// Any non-zero flag pauses; the flag survives a following start, which then prepares silently.
void ADXT_Pause(ADXT adxt, int paused);
void ADXT_Stop(ADXT adxt);
// 0 stopped, 3 or 4 playing, 5 play end (0 for a null handle).
int ADXT_GetStat(ADXT adxt);
void ADXT_SetOutputMono(int mono);
// Starts the named disc file; a name that cannot be found starts nothing.
void ADXT_StartFname(ADXT adxt, const char *name);
// ADXT_Pause on every per-fighter stream player of the tag-team battle.
void Port_ActorAdxPauseAll(int paused);
