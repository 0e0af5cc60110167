// The stream library's players (ADXT_*), as the audio engine serves them. Simplified: the
// players are the audio engine's stream players; reload and server-frequency settings do nothing.
// A null handle makes every call do nothing (getters answer 0).
#pragma once

struct PortAdxt;
typedef PortAdxt *ADXT;

enum {
    kAdxtStatIdle = 0,
    kAdxtStatPlaying = 3,
    kAdxtStatEnded = 5,
};

void ADXT_Init();
// The next unused stream player of the sixteen, stopped and cleared; the work area is not used.
// Differs from the console, which hands the last player out again: once all sixteen are taken it
// returns null (and logs), so two owners never share a player.
ADXT ADXT_Create(int maxChannels, void *work, int workSize);
void ADXT_SetReloadSct(ADXT adxt, int sectors);
void ADXT_SetSvrFreq(ADXT adxt, int frequency);
// Starts entry `entry` of partition `partition` on the player (a null handle is ignored).
void ADXT_StartAfs(ADXT adxt, int partition, int entry);
// Starts a disc file by its console name.
void ADXT_StartFname(ADXT adxt, const char *name);
void ADXT_Stop(ADXT adxt);
void ADXT_Pause(ADXT adxt, int on);
// Volume in 0.1 dB (0 = unity, -960 or below silent).
void ADXT_SetOutVol(ADXT adxt, int vol);
int ADXT_GetOutVol(ADXT adxt);
// Pan of output channel 0 or 1: -15 (left) .. 15 (right), -128 unset.
void ADXT_SetOutPan(ADXT adxt, int channel, int pan);
void ADXT_SetOutputMono(int on);
// kAdxtStatIdle, kAdxtStatPlaying or kAdxtStatEnded.
int ADXT_GetStat(ADXT adxt);
// ADXT_Pause on every per-fighter stream player of the tag-team battle.
void Port_ActorAdxPauseAll(int paused);
