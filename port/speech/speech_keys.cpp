// Speech hot keys, gauge requests, cue tones and the voices' volume while speech is on. The keys
// and the cue volume are read once by the speech start-up; the voice percentages on the first
// blank on which the game-state reader runs with speech on.
#include <SDL3/SDL_audio.h>
#include <SDL3/SDL_events.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/a11y/a11y_game.h"
#include "port/a11y/speech.h"
#include "port/audio/audio.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_session.h"
#include "speech_private.h"

namespace {
constexpr int kKeyRepeat = 59, kKeyGauges1 = 60, kKeyGauges2 = 61;  // SDL scancodes of F2, F3, F4
constexpr int kCueRate = 48000;
constexpr int kRiseSamples = 15360, kChimeSamples = 20160;
constexpr int kCueMaxSamples = kChimeSamples;
constexpr int kVoicePlayers[2] = {4, 5};  // the game's two voice stream players

// Set by the start-up before the speech thread runs; tests: A11yKeys_ResetForTest.
int sKeyRepeat = kKeyRepeat, sKeyGauges1 = kKeyGauges1, sKeyGauges2 = kKeyGauges2;
int sCueVolume = 60;

// Shared between the event poll and the game thread.
std::atomic<int> sAsk{0};
std::atomic<int> sFight{0};
// Event poll only.
float sTouchX = -1;
// Game thread; -1 until QOR_A11Y_ASK was read.
int sEvery = -1;

// The cue stream: created on first use, never again once it failed. Game thread only.
SDL_AudioStream *sCueStream;
bool sCueFailed;
float sWave[kCueMaxSamples];
s16 sStereo[kCueMaxSamples * 2];

// The voice percentages are read by the audio engine wherever it sets volumes.
std::atomic<int> sReaderOn{0};
std::atomic<int> sMenuVoices{100}, sFightVoices{100};
std::atomic<int> sInBattle{0};
std::atomic<int> sLastVoiceStart{-1000};  // the speech frame of the last voice stream start

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
int Percent(int v) { return v < 1 ? 0 : Clamp(v, 0, 100); }

void StartReader() {
    int menu = Percent(Port_Setting("a11y_menu_voices", 50));
    sMenuVoices = menu;
    sFightVoices = Percent(Port_Setting("a11y_fight_voices", menu));
    sReaderOn = 1;
}

// The waveform of cue `kind` in sWave; returns its sample count.
int BuildWave(int kind) {
    int n = kind == 0 ? kRiseSamples : kChimeSamples;
    const double tau = 2 * M_PI;
    if (kind == 0) {
        double phase = 0;
        for (int i = 0; i < n; i++) {
            double f = 329.63 * std::pow(3.0, std::fmin(i / 11520.0, 1.0));
            phase += tau * f / kCueRate;
            if (phase > tau) phase -= tau;
            sWave[i] =
                static_cast<float>((std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase)) * 0.5);
        }
    } else {
        auto strike = [](int u) {
            double t = u / static_cast<double>(kCueRate);
            double v = std::exp(-9 * t) * std::sin(5529.203 * t) + 0.35 * std::exp(-18 * t) * std::sin(15260.602 * t) +
                       0.15 * std::exp(-30 * t) * std::sin(29857.697 * t);
            return v * std::fmin(u / 240.0, 1.0);
        };
        for (int i = 0; i < n; i++)
            sWave[i] = static_cast<float>((strike(i) + (i >= 5760 ? strike(i - 5760) : 0)) * 0.7);
    }
    for (int i = 0; i < n; i++) {
        double s = sWave[i];
        if (i < 240) s *= i / 240.0;
        else if (n - i < 2400) s *= (n - i) / 2400.0;
        sWave[i] = static_cast<float>(std::fmax(-1.0, std::fmin(1.0, s)));
    }
    return n;
}
}  // namespace

void A11yKeys_Start() {
    sKeyRepeat = Port_Setting("a11y_key_repeat", kKeyRepeat);
    sKeyGauges1 = Port_Setting("a11y_key_gauges1", kKeyGauges1);
    sKeyGauges2 = Port_Setting("a11y_key_gauges2", kKeyGauges2);
    sCueVolume = Clamp(Port_Setting("a11y_cue_volume", 60), 0, 100);
}

void A11yKeys_ResetForTest() {
    sKeyRepeat = kKeyRepeat;
    sKeyGauges1 = kKeyGauges1;
    sKeyGauges2 = kKeyGauges2;
    sCueVolume = 60;
    sAsk = 0;
    sFight = 0;
    sTouchX = -1;
    sEvery = -1;
    if (sCueStream) SDL_DestroyAudioStream(sCueStream);
    sCueStream = nullptr;
    sCueFailed = false;
    sReaderOn = 0;
    sMenuVoices = 100;
    sFightVoices = 100;
    sInBattle = 0;
    sLastVoiceStart = -1000;
}

void A11yVoice_SetBattle(bool on) {
    if (sInBattle.exchange(on ? 1 : 0) != (on ? 1 : 0)) Port_AudioRefresh();
}

void PortA11y_ReaderStart() {
    if (!sReaderOn.load()) StartReader();
}

void PortA11y_SetBattle(bool on) { A11yVoice_SetBattle(on); }

void PortA11y_Event(const SDL_Event *event) {
    if (!event || !PortA11y_On()) return;
    switch (event->type) {
    case SDL_EVENT_GAMEPAD_TOUCHPAD_DOWN:
    case SDL_EVENT_GAMEPAD_TOUCHPAD_MOTION:
        if (sTouchX < 0) PortA11y_Note("touchpad: a finger is seen");
        sTouchX = event->gtouchpad.x;
        break;
    case SDL_EVENT_KEY_DOWN:
        if (event->key.repeat) break;  // a held key acts once
        if (static_cast<int>(event->key.scancode) == sKeyRepeat) PortA11y_Repeat();
        else if (static_cast<int>(event->key.scancode) == sKeyGauges1) sAsk = 1;
        else if (static_cast<int>(event->key.scancode) == sKeyGauges2) sAsk = 2;
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: {
        if (event->gbutton.button != SDL_GAMEPAD_BUTTON_TOUCHPAD) break;
        char note[48];
        snprintf(note, sizeof note, "touchpad click at %d%%", sTouchX < 0 ? -1 : static_cast<int>(sTouchX * 100));
        PortA11y_Note(note);
        if (sFight.load()) sAsk = sTouchX >= 0.5f ? 2 : 1;
        else PortA11y_Repeat();
        break;
    }
    default: break;
    }
}

int PortA11y_GaugesAsked(int fight) {
    sFight = fight ? 1 : 0;
    int asked = sAsk.exchange(0);
    if (sEvery < 0) {
        const char *every = Port_GetEnv(Sw::A11yAsk);
        sEvery = every ? static_cast<int>(strtol(every, nullptr, 10)) : 0;
    }
    int frame = PortA11y_Frame();
    if (asked == 0 && sEvery > 0 && frame % sEvery == 0) asked = (frame / sEvery) % 2 ? 2 : 1;
    return asked;
}

int PortA11y_CueBuild(int side, int kind, const s16 **out) {
    if (kind != 0 && kind != 1) return 0;
    int n = BuildWave(kind);
    double near = sCueVolume * 0.25 / 100, far = near * 0.2;
    double left = side == 0 ? near : far, right = side == 0 ? far : near;
    for (int i = 0; i < n; i++) {
        sStereo[2 * i] = static_cast<s16>(sWave[i] * left * 32767);
        sStereo[2 * i + 1] = static_cast<s16>(sWave[i] * right * 32767);
    }
    *out = sStereo;
    return n * 4;
}

void PortA11y_Cue(int side, int kind) {
    if (!PortA11y_On() || sCueVolume < 1 || (kind != 0 && kind != 1) || sCueFailed) return;
    if (!sCueStream) {
        if (!Port_AudioDevice()) return;  // tried again on the next cue
        SDL_AudioSpec spec = {SDL_AUDIO_S16, 2, kCueRate};
        sCueStream = SDL_CreateAudioStream(&spec, nullptr);
        if (!sCueStream || !Port_AudioBind(sCueStream)) {
            if (sCueStream) SDL_DestroyAudioStream(sCueStream);
            sCueStream = nullptr;
            sCueFailed = true;
            return;
        }
    }
    const s16 *samples;
    int bytes = PortA11y_CueBuild(side, kind, &samples);
    SDL_PutAudioStreamData(sCueStream, samples, bytes);
}

int PortA11y_VoicePercent(int player) {
    if (!sReaderOn.load() || (player != kVoicePlayers[0] && player != kVoicePlayers[1])) return -1;
    return sInBattle.load() ? sFightVoices.load() : sMenuVoices.load();
}

float PortA11y_StreamGain(int player) {
    int percent = PortA11y_VoicePercent(player);
    return percent >= 0 ? percent / 100.0f : 1.0f;
}

void PortA11y_StreamStart(const char *path) {
    if (!path || !sReaderOn.load() || gPortResim) return;
    const char *at = strstr(path, "zidazo2/");
    if (!at) return;
    at += 8;
    char *end;
    long n = strtol(at, &end, 10);
    if (end == at || strncmp(end, ".bin", 4) != 0 || n > 0x8005) return;
    sLastVoiceStart = PortA11y_Frame();
    char note[32];
    snprintf(note, sizeof note, "voice %#lx", n + 3400);
    PortA11y_Note(note);
}

int PortA11y_LastVoiceStart() { return sLastVoiceStart.load(); }

void PortA11y_SetBattleForTest(bool on) { A11yVoice_SetBattle(on); }
