// Stream control: the six stream channels (music, map music, two stream sound effects, two
// voices) over the stream library's players (port/audio/adxt.h). Converts the game's volume (0..128)
// and pan (-64..64) scales to the stream units (0.1 dB, sixteenths) under the user's music and
// effect volume options. Game thread only; channel numbers 0..5 and n 0..1 are not checked.
#pragma once
#include "port/audio/adxt.h"
#include "port/core/types.h"

// One of the six stream players. `label`, `workSize` and `reloadSct` are start-up data;
// `work` and `adxt` are filled once by the file start-up.
struct AdxPlayer {
    GAddr label;
    s32 workSize;
    s32 reloadSct;
    GAddr work;
    GamePtr<PortAdxt> adxt;
};
static_assert(sizeof(AdxPlayer) == 20);

constexpr int kAdxPlayerCount = 6;
enum { kAdxChBgm = 0, kAdxChMapBgm = 1, kAdxChStreamSe = 2, kAdxChVoice = 4 };

// Start-up data (filled by the start-up data list): the player table, one entry per channel,
// and each channel's gain (128 with the option at 9 makes game volume 128 full level).
extern AdxPlayer gAdxPlayerTbl[kAdxPlayerCount];
extern s32 gAdxChannelGainTbl[kAdxPlayerCount];
// The player table: kAdxPlayerCount entries, one per channel.
AdxPlayer *Stream_Players();

// Conversions.
int Adx_CalcOutVol(int ch, int vol);  // 0.1 dB: 0 full .. about -189, then -960 silent
int Adx_ConvPan(int pan);             // -64..64 -> -16..15
int Adx_CalcVolume(int ch, int vol);  // linear level 0..128
int Adx_Stub265720();                 // 0

// Channel operations. Play on a voice channel (4, 5) does nothing while the battle script
// speaks on that side; the paused starts never check.
void Adx_Play(int ch, int id, int vol, int pan);
void Adx_PlayPaused(int ch, int id, int vol, int pan);
void Adx_PlayFilePaused(int ch, const char *name, int vol, int pan);
void Adx_Stop(int ch);
void Adx_Resume(int ch);
int Adx_GetStat(int ch);
int Adx_IsStopped(int ch);  // state 0 or 5
void Adx_SetVolume(int ch, int vol);
void Adx_SetPan(int ch, int pan0, int pan1);
// One step of a fade out: 120 (12 dB) lower, silent after 8 steps from full volume.
void Adx_FadeOutStep(int ch);
void Adx_SetMono(int mono);
void Adx_PauseSeVoice();  // channels 2 to 5 and the tag fighters' streams
void Adx_ResumeSeVoice();
void Adx_StopAll();  // un-pauses, stops every channel and waits until all are stopped

// File id of a music number: the disc's tracks are files from 2070; the 40 songs the user
// added (music numbers 256..295) are files 204072..204111.
enum : int { kBgmDiscFileBase = 2070, kBgmAddedSongFirst = 256, kBgmAddedSongLast = 295,
             kBgmAddedSongFileBase = 203816 };
inline int Bgm_FileOf(int music) {
    return music >= kBgmAddedSongFirst && music <= kBgmAddedSongLast ? music + kBgmAddedSongFileBase
                                                                     : music + kBgmDiscFileBase;
}

// Role wrappers.
void Bgm_Play(int id);
void Bgm_PlayEx(int id, int vol, int pan);
void Bgm_Stop();
void Bgm_SetVolume(int vol);
int Bgm_GetStat();
int Bgm_IsStopped();
void Bgm_FadeOutStep();

void MapBgm_Play(int id);
void MapBgm_PlayEx(int id, int vol, int pan);
void MapBgm_Stop();
void MapBgm_SetVolume(int vol);
int MapBgm_GetStat();
int MapBgm_IsStopped();
void MapBgm_FadeOutStep();

void StreamSe_Play(int n, int id, int vol, int pan);
void StreamSe_PlayDefault(int n, int id);
void StreamSe_PlayPaused(int n, int id, int vol, int pan);
void StreamSe_PlayPausedDefault(int n, int id);
void StreamSe_Resume(int n);
void StreamSe_Stop(int n);
int StreamSe_GetStat(int n);
int StreamSe_IsStopped(int n);
void StreamSe_FadeOutStep(int n);

void Voice_Play(int n, int id, int vol, int pan);
void Voice_PlayDefault(int n, int id);
void Voice_PlayPaused(int n, int id, int vol, int pan);
void Voice_PlayPausedDefault(int n, int id);
void Voice_Resume(int n);
void Voice_Stop(int n);
int Voice_GetStat(int n);
int Voice_IsStopped(int n);
void Voice_FadeOutStep(int n);
// The file id of a character's voice line; the save record's alternate voice set moves it up
// by 25,000.
int Voice_CharaFile(int chara, int line);
void Voice_PlayChara(int n, int chara, int line);
void Voice_PlayCharaEx(int n, int chara, int line, int vol, int pan);

// The neighbours this module calls: the stream library, the file layer's start by id, the
// battle script's voice slots and the tag-team layer. Tests install recording fakes.
struct StreamNeighbours {
    void (*setOutPan)(ADXT, int channel, int pan);
    void (*setOutVol)(ADXT, int volume);
    int (*getOutVol)(ADXT);
    void (*pause)(ADXT, int paused);
    void (*stop)(ADXT);
    int (*getStat)(ADXT);
    void (*setOutputMono)(int mono);
    void (*startFname)(ADXT, const char *name);
    void (*startById)(ADXT, int id);
    void (*execMain)();
    void (*actorPauseAll)(int paused);
    int (*slotBusy)(int side, int slot);
    int (*tagActive)();
};
// Null puts the real neighbours back.
void Stream_SetNeighboursForTest(const StreamNeighbours *n);
