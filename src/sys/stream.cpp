// Stream control (see sys/stream.h).
#include "sys/stream.h"

#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "maths/mathf.h"
#include "port/console/disc.h"
#include "port/fpu/f32.h"
#include "sys/file.h"
#include "sys/save.h"

// Plays, pauses, fades and stops streams on a fixed set of channels, each with its own player
// handle in this table. The Bgm, MapBgm, StreamSe and Voice calls only pick a channel and
// defaults, then pass to the Adx calls. Those turn volume and pan into the player's units and
// reach the library through the sN table. Volume also depends on the channel gain and the saved
// options, so the handles and gains must be set up before anything can be heard.
AdxPlayer gAdxPlayerTbl[kAdxPlayerCount];
// Starts at zero, which makes the volume product zero and the channel silent until a gain is
// written.
s32 gAdxChannelGainTbl[kAdxPlayerCount];

namespace {
constexpr int kSilent = -960;
constexpr int kStatPlayEnd = 5;  // a non-looping stream ran out
constexpr int kFadeStep = 120;
constexpr int kLevelDiv = 1152;  // gain 128 x option 9
constexpr int kFullLevel = 128;
constexpr int kVoiceBase = 68802;
constexpr int kAltVoiceOffset = 25000;

// Entries are matched by position, so they must follow the field order of StreamNeighbours.
const StreamNeighbours kReal = {ADXT_SetOutPan,    ADXT_SetOutVol, ADXT_GetOutVol,        ADXT_Pause,
                                ADXT_Stop,         ADXT_GetStat,   ADXT_SetOutputMono,    ADXT_StartFname,
                                File_StartAdxById, ADXM_ExecMain,  Port_ActorAdxPauseAll, BtlScript_IsSlotBusy,
                                TagBattle_Active};
const StreamNeighbours *sN = &kReal;

ADXT Handle(int ch) { return gAdxPlayerTbl[ch].adxt.get(); }

// The volume option of a channel; before the save record exists every stream is silent.
int OptionOf(int ch) {
    if (!gSaveData) return 0;
    return ch <= kAdxChMapBgm ? gSaveData->bgmVolume : gSaveData->seVolume;
}

// vol x gain x option with the console's 32-bit wrap-around.
s32 Product(int ch, int vol) {
    // Unsigned arithmetic makes the wrap well defined. A wrapped product can come back negative,
    // which both volume functions treat as silence.
    u32 p = static_cast<u32>(vol) * static_cast<u32>(gAdxChannelGainTbl[ch]) * static_cast<u32>(OptionOf(ch));
    return static_cast<s32>(p);
}

void PanBoth(ADXT h, int pan) {
    int p = Adx_ConvPan(pan);
    sN->setOutPan(h, 0, p);
    sN->setOutPan(h, 1, p);
}

// A voice channel counts as held while either of the two slots of its side is busy. Only Adx_Play
// asks; the paused starts go ahead regardless.
bool VoiceHeld(int ch) {
    if (ch < kAdxChVoice) return false;
    int side = ch - kAdxChVoice;
    return sN->slotBusy(side, 0) || sN->slotBusy(side, 1);
}

void PauseSeVoice(int paused) {
    if (sN->tagActive()) sN->actorPauseAll(paused);
    for (int ch = kAdxChStreamSe; ch < kAdxPlayerCount; ch++) sN->pause(Handle(ch), paused);
}
}  // namespace

void Stream_SetNeighboursForTest(const StreamNeighbours *n) { sN = n ? n : &kReal; }

AdxPlayer *Stream_Players() { return gAdxPlayerTbl; }

// Maps the product to an output level from 0 (full) down to -960. With gain 128 and option 9 the
// level equals vol, so vol 128 gives t = 0 and output 0, and vol 64 gives x = 0.5. The squared
// sine is at most 1, so the curve itself stops at about -268; only a product below 1152 gives
// -960.
int Adx_CalcOutVol(int ch, int vol) {
    s32 p = Product(ch, vol);
    if (p < kLevelDiv) return kSilent;
    u32 level = static_cast<u32>(p) / kLevelDiv;
    // Levels above 128 are held at full; a negative t would be squared and make them quieter
    // again.
    int t = level > kFullLevel ? 0 : kFullLevel - static_cast<int>(level);
    f32 x = f32::fromInt(t) * F32(0x3C000000);  // 1/128
    f32 s = Mathf_Sin(x);
    return (((s * s) * F32(0x3E8F5C29)) * F32(0xC4700000)).toInt();  // 0.28, -960.0
}

int Adx_ConvPan(int pan) {
    if (pan < -64) pan = -64;
    if (pan > 64) pan = 64;
    // Division rounds toward zero, so the result runs from -16 (pan -64) to 15 (pan 64), and pan 0
    // gives 0.
    return static_cast<s8>((pan - 1) / 4);
}

// The linear counterpart of Adx_CalcOutVol, held to 0..128: vol 64 with gain 128 and option 9
// stays 64.
int Adx_CalcVolume(int ch, int vol) {
    s32 level = Product(ch, vol) / kLevelDiv;
    if (level < 0) return 0;
    return level > kFullLevel ? kFullLevel : level;
}

int Adx_Stub265720() { return 0; }

void Adx_Play(int ch, int id, int vol, int pan) {
    if (VoiceHeld(ch)) return;
    ADXT h = Handle(ch);
    // Pan and volume go in before the start so the new stream does not begin with the last one's
    // settings. The pause is lifted too, as Adx_PlayPaused or Adx_PauseSeVoice may have left it
    // on.
    PanBoth(h, pan);
    Adx_SetVolume(ch, vol);
    sN->pause(h, 0);
    sN->startById(h, id);
}

void Adx_PlayPaused(int ch, int id, int vol, int pan) {
    ADXT h = Handle(ch);
    PanBoth(h, pan);
    Adx_SetVolume(ch, vol);
    // Pausing before the start keeps the stream from being heard until Adx_Resume.
    sN->pause(h, 1);
    sN->startById(h, id);
}

void Adx_PlayFilePaused(int ch, const char *name, int vol, int pan) {
    ADXT h = Handle(ch);
    PanBoth(h, pan);
    Adx_SetVolume(ch, vol);
    sN->pause(h, 1);
    sN->startFname(h, name);
}

void Adx_Stop(int ch) { sN->stop(Handle(ch)); }
void Adx_Resume(int ch) { sN->pause(Handle(ch), 0); }
int Adx_GetStat(int ch) { return sN->getStat(Handle(ch)); }

int Adx_IsStopped(int ch) {
    int stat = Adx_GetStat(ch);
    return stat == 0 || stat == kStatPlayEnd;
}

// The option and gain are read at the time of the call, so a later change to either needs another
// call to take effect.
void Adx_SetVolume(int ch, int vol) { sN->setOutVol(Handle(ch), Adx_CalcOutVol(ch, vol)); }

void Adx_SetPan(int ch, int pan0, int pan1) {
    sN->setOutPan(Handle(ch), 0, Adx_ConvPan(pan0));
    sN->setOutPan(Handle(ch), 1, Adx_ConvPan(pan1));
}

// One step of a fade, to be called repeatedly: from 0 it reaches -960 in eight calls. The stream
// is not stopped at the end, and a later Adx_SetVolume undoes the fade.
void Adx_FadeOutStep(int ch) {
    ADXT h = Handle(ch);
    int v = sN->getOutVol(h);
    if (v <= kSilent) return;
    sN->setOutVol(h, v >= kSilent + kFadeStep + 1 ? v - kFadeStep : kSilent);
}

void Adx_SetMono(int mono) { sN->setOutputMono(mono != 0); }
void Adx_PauseSeVoice() { PauseSeVoice(1); }
void Adx_ResumeSeVoice() { PauseSeVoice(0); }

void Adx_StopAll() {
    Adx_ResumeSeVoice();
    for (int ch = 0; ch < kAdxPlayerCount; ch++) sN->stop(Handle(ch));
    // Blocks until each channel reports 0; a stream that merely ran out (5) still counts as busy.
    // The library's main step runs between checks so the players can move on.
    for (;;) {
        bool busy = false;
        for (int ch = 0; ch < kAdxPlayerCount && !busy; ch++) busy = sN->getStat(Handle(ch)) != 0;
        if (!busy) break;
        sN->execMain();
    }
}

void Bgm_Play(int id) { Adx_Play(kAdxChBgm, id, 64, 0); }
void Bgm_PlayEx(int id, int vol, int pan) { Adx_Play(kAdxChBgm, id, vol, pan); }
void Bgm_Stop() { Adx_Stop(kAdxChBgm); }
void Bgm_SetVolume(int vol) { Adx_SetVolume(kAdxChBgm, vol); }
int Bgm_GetStat() { return Adx_GetStat(kAdxChBgm); }
int Bgm_IsStopped() { return Adx_IsStopped(kAdxChBgm); }
void Bgm_FadeOutStep() { Adx_FadeOutStep(kAdxChBgm); }

void MapBgm_Play(int id) { Adx_Play(kAdxChMapBgm, id, 64, 0); }
void MapBgm_PlayEx(int id, int vol, int pan) { Adx_Play(kAdxChMapBgm, id, vol, pan); }
void MapBgm_Stop() { Adx_Stop(kAdxChMapBgm); }
void MapBgm_SetVolume(int vol) { Adx_SetVolume(kAdxChMapBgm, vol); }
int MapBgm_GetStat() { return Adx_GetStat(kAdxChMapBgm); }
int MapBgm_IsStopped() { return Adx_IsStopped(kAdxChMapBgm); }
void MapBgm_FadeOutStep() { Adx_FadeOutStep(kAdxChMapBgm); }

void StreamSe_Play(int n, int id, int vol, int pan) { Adx_Play(kAdxChStreamSe + n, id, vol, pan); }
void StreamSe_PlayDefault(int n, int id) { Adx_Play(kAdxChStreamSe + n, id, 64, 0); }
void StreamSe_PlayPaused(int n, int id, int vol, int pan) { Adx_PlayPaused(kAdxChStreamSe + n, id, vol, pan); }
void StreamSe_PlayPausedDefault(int n, int id) { Adx_PlayPaused(kAdxChStreamSe + n, id, 64, 0); }
void StreamSe_Resume(int n) { Adx_Resume(kAdxChStreamSe + n); }
void StreamSe_Stop(int n) { Adx_Stop(kAdxChStreamSe + n); }
int StreamSe_GetStat(int n) { return Adx_GetStat(kAdxChStreamSe + n); }
int StreamSe_IsStopped(int n) { return Adx_IsStopped(kAdxChStreamSe + n); }
void StreamSe_FadeOutStep(int n) { Adx_FadeOutStep(kAdxChStreamSe + n); }

void Voice_Play(int n, int id, int vol, int pan) { Adx_Play(kAdxChVoice + n, id, vol, pan); }
// Voices default to volume 128, twice the 64 used for music and stream effects.
void Voice_PlayDefault(int n, int id) { Adx_Play(kAdxChVoice + n, id, 128, 0); }
void Voice_PlayPaused(int n, int id, int vol, int pan) { Adx_PlayPaused(kAdxChVoice + n, id, vol, pan); }
void Voice_PlayPausedDefault(int n, int id) { Adx_PlayPaused(kAdxChVoice + n, id, 128, 0); }
void Voice_Resume(int n) { Adx_Resume(kAdxChVoice + n); }
void Voice_Stop(int n) { Adx_Stop(kAdxChVoice + n); }
int Voice_GetStat(int n) { return Adx_GetStat(kAdxChVoice + n); }
int Voice_IsStopped(int n) { return Adx_IsStopped(kAdxChVoice + n); }
void Voice_FadeOutStep(int n) { Adx_FadeOutStep(kAdxChVoice + n); }

int Voice_CharaFile(int chara, int line) {
    int id = chara * 100 + line + kVoiceBase;
    if (gSaveData && (gSaveData->flags & 1)) id += kAltVoiceOffset;
    return id;
}

void Voice_PlayChara(int n, int chara, int line) { Adx_Play(kAdxChVoice + n, Voice_CharaFile(chara, line), 128, 0); }
void Voice_PlayCharaEx(int n, int chara, int line, int vol, int pan) {
    Adx_Play(kAdxChVoice + n, Voice_CharaFile(chara, line), vol, pan);
}
