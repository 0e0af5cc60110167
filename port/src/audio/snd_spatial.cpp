// Distance gain of the fighters' voices and effects, the emote clips and the device's post-mix
// hook. The game's trace hook publishes the world once a frame; the stream players and the effect
// mixer read it from SDL's audio thread under a spin lock. Emote clips play in step with the
// emote's frame count on a mono 32 kHz stream of their own and pause the battle music while heard.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "port/audio/audio.h"
#include "port/audio/ma_music.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/overlay/replay_video.h"
#include "port/pacing/vblank.h"
#include "port/voice/voice_chat.h"
#include "snd_se.h"

namespace {
// Two paths meet here. PortAudio_World stores listener and fighter positions under sLock, and
// PortAudio_Gain and PortAudio_Alive answer the mixers from that copy. PortAudio_Emotes loads
// clips, opens the stream on first need and sets each fighter's voice under the stream's lock;
// MixEmotePiece then ramps and sums those voices on the audio thread. Both sides carry a time
// stamp, so sound falls silent when the game stops publishing.
enum { kFighters = 10, kClips = 29, kClipRate = 32000, kStaleMs = 1500, kEmoteStaleMs = 400 };
constexpr float kEmoteStep = 0.00125f;  // a full gain change takes 800 samples (25 ms)

// Guarded by sLock. PortAudio_World keeps both listener indexes either -1 or below count, so an
// active world can be indexed without further checks; the fourth float of a position is not used
// for distance.
struct World {
    int active, listener, secondListener, count;
    u8 alive[kFighters];
    float pos[kFighters][4];
    long long at;
};
SDL_SpinLock sLock;
World sWorld;
long long sFakeNow = -1;  // tests set the clock

long long Now() { return sFakeNow >= 0 ? sFakeNow : static_cast<long long>(SDL_GetTicks()); }

float Dist2(const float *a, const float *b) {
    float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

// Distance from a fighter to the nearer listener.
float ListenerDistance(const float (*pos)[4], int actor, int listener, int second) {
    float d2 = Dist2(pos[actor], pos[listener]);
    if (second >= 0) d2 = std::min(d2, Dist2(pos[actor], pos[second]));
    return std::sqrt(d2);
}

// ---- emote clips ----

struct EmoteClip {
    std::vector<short> pcm;
    bool attempted, ok;
};
struct EmoteVoice {
    int clip;  // emote id, 0 none
    int playing, frame;
    u32 sample;
    float gain, target;
};
EmoteClip sClips[kClips];
// The voices are shared with the audio thread and change under the stream's lock. Clips need no
// lock: a clip is decoded before a voice first names it and stays unchanged until the test reset.
struct {
    SDL_AudioStream *stream;
    bool streamless;  // tests mix with PortAudio_MixEmotes
    long long at;
    EmoteVoice voices[kFighters];
} sEmote;

bool LoadClip(int id) {
    EmoteClip &c = sClips[id];
    // A failed decode is remembered too, so a missing clip does not cost a file access every
    // frame.
    if (c.attempted) return c.ok;
    c.attempted = true;
    const char *base = SDL_GetBasePath();
    char path[1024];
    snprintf(path, sizeof path, "%smko/emote-audio/%02d.mp3", base ? base : "", id);
    // The open only probes for the file. Clip 28 has a fallback name; for other ids the decoder is
    // left to report the failure.
    FILE *f = fopen(path, "rb");
    if (f) fclose(f);
    else if (id == 28) snprintf(path, sizeof path, "%smko/emote-audio/celebrate-me.wav", base ? base : "");
    c.ok = PortMa_DecodeEmote(path, &c.pcm) != 0;
    return c.ok;
}

// Callers must pass at most 512 samples, the size of sum.
void MixEmotePiece(s16 *out, int n) {
    float sum[512] = {};
    bool fresh = Now() - sEmote.at < kEmoteStaleMs;
    for (EmoteVoice &v : sEmote.voices) {
        if (!v.clip) continue;
        const std::vector<short> &pcm = sClips[v.clip].pcm;
        if (pcm.empty()) continue;
        // A stopped or stale voice aims at zero but keeps running until its gain gets there, so it
        // fades rather than cuts. After that it is skipped and its sample position stands still.
        float goal = fresh && v.playing ? v.target : 0.0f;
        if (!(fresh && v.playing) && v.gain <= 0) continue;
        for (int k = 0; k < n; k++) {
            // The step is limited per sample, so moving from 0 to 0.5 takes 400 samples.
            v.gain += std::clamp(goal - v.gain, -kEmoteStep, kEmoteStep);
            sum[k] += v.gain * static_cast<float>(pcm[v.sample]);
            if (++v.sample >= pcm.size()) v.sample = 0;
        }
    }
    for (int k = 0; k < n; k++) out[k] = static_cast<s16>(std::clamp(sum[k], -32768.0f, 32767.0f));
}

void SDLCALL MixEmotes(void *, SDL_AudioStream *stream, int additional, int) {
    s16 piece[512];
    for (int samples = additional / 2; samples > 0;) {
        int n = std::min(samples, 512);
        MixEmotePiece(piece, n);
        SDL_PutAudioStreamData(stream, piece, n * 2);
        samples -= n;
    }
}

bool OpenEmoteAudio() {
    if (sEmote.stream || sEmote.streamless) return true;
    SDL_AudioSpec spec = {SDL_AUDIO_S16, 1, kClipRate};
    sEmote.stream = SDL_CreateAudioStream(&spec, &spec);
    if (!sEmote.stream) return false;
    // Set before the bind, so the device never pulls from a stream that has no source.
    SDL_SetAudioStreamGetCallback(sEmote.stream, MixEmotes, nullptr);
    if (!Port_AudioBind(sEmote.stream)) {
        // Clearing the pointer lets the next call with a loaded emote try again.
        SDL_DestroyAudioStream(sEmote.stream);
        sEmote.stream = nullptr;
        return false;
    }
    return true;
}

// ---- post-mix capture ----

FILE *sCapture;
bool sCaptureTried;
}  // namespace

// A smoothstep turned upside down: 1 up to inner, 0 from outer on. With inner 8 and outer 120,
// distance 64 gives t = 0.5 and gain 0.5. A non-finite or negative distance, or an empty range,
// gives 0.
float Krv_AudioFalloff(float d, float inner, float outer) {
    if (!std::isfinite(d) || d < 0 || outer <= inner) return 0.0f;
    float t = (d - inner) / (outer - inner);
    if (t <= 0) return 1.0f;
    if (t >= 1) return 0.0f;
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

void PortAudio_World(int active, int listener, int secondListener, int count, const float *positions, const u8 *alive) {
    SDL_LockSpinlock(&sLock);
    // Inconsistent input counts as no world at all, which the readers treat as full gain and
    // everyone alive.
    bool ok = active && count >= 1 && count <= kFighters && listener >= 0 && listener < count;
    sWorld.active = ok;
    sWorld.count = ok ? count : 0;
    sWorld.listener = ok ? listener : -1;
    sWorld.secondListener = ok && secondListener >= 0 && secondListener < count ? secondListener : -1;
    if (ok && positions) memcpy(sWorld.pos, positions, sizeof(float) * 4 * static_cast<size_t>(count));
    if (ok && alive) memcpy(sWorld.alive, alive, static_cast<size_t>(count));
    sWorld.at = Now();
    SDL_UnlockSpinlock(&sLock);
}

float PortAudio_Gain(int actor, int voice) {
    SDL_LockSpinlock(&sLock);
    float g;
    // Without a world, or for an actor outside it, sound plays at full gain. A world that has not
    // been refreshed for more than kStaleMs silences its actors instead.
    if (!sWorld.active || actor < 0 || actor >= sWorld.count) g = 1.0f;
    else if (Now() - sWorld.at > kStaleMs) g = 0.0f;
    else {
        float d = ListenerDistance(sWorld.pos, actor, sWorld.listener, sWorld.secondListener);
        // Voices carry less far than effects: at distance 85 an effect keeps 0.5 and a voice about
        // 0.23.
        g = voice ? Krv_AudioFalloff(d, 8, 120) : Krv_AudioFalloff(d, 10, 160);
    }
    SDL_UnlockSpinlock(&sLock);
    return g;
}

int PortAudio_Alive(int actor) {
    SDL_LockSpinlock(&sLock);
    // Unknown actors count as alive, because the effect mixer stops an owner's looped sounds when
    // this returns 0.
    int a = !sWorld.active || actor < 0 || actor >= sWorld.count ? 1 : sWorld.alive[actor];
    SDL_UnlockSpinlock(&sLock);
    return a;
}

void PortAudio_Emotes(int count, const int *ids, const int *frames, const float *positions, int listener,
                      int secondListener) {
    // Bad input sets count to 0 instead of returning, so the code below still stops the voices and
    // releases the music pause.
    if ((!sEmote.streamless && !Port_AudioDevice()) || count < 1 || count > kFighters || listener < 0 ||
        listener >= count || !ids || !frames || !positions)
        count = 0;
    const float(*pos)[4] = reinterpret_cast<const float(*)[4]>(positions);
    int clip[kFighters] = {};
    bool any = false;
    for (int f = 0; f < count; f++) {
        if (frames[f] < 0 || ids[f] < 1 || ids[f] >= kClips) continue;
        if (LoadClip(ids[f])) clip[f] = ids[f], any = true;
    }
    if (any) OpenEmoteAudio();
    bool audible = false;
    if (sEmote.stream || sEmote.streamless) {
        // Keeps MixEmotes from seeing a voice with a new clip but the old clip's sample position,
        // which could lie past the new clip's end.
        if (sEmote.stream) SDL_LockAudioStream(sEmote.stream);
        long long now = Now(), stale = now - sEmote.at;
        sEmote.at = now;
        int second = secondListener >= 0 && secondListener < count ? secondListener : -1;
        int pct = std::clamp(Port_AudioLevels().effects, 0, 100);
        for (int f = 0; f < kFighters; f++) {
            EmoteVoice &v = sEmote.voices[f];
            // Only playing is cleared; clip and gain stay, since the mixer needs them for the
            // fade.
            if (f >= count || !clip[f]) {
                v.playing = 0;
                continue;
            }
            int frame = frames[f];
            // The clip is repositioned only on a break: a gap of 400 ms or more, a new start,
            // another clip, or a frame count that fell back from above 6 to 2 or less, which means
            // the same emote began again. Otherwise it runs on freely, as seeking every frame
            // would click.
            if (stale > kEmoteStaleMs - 1 || !v.playing || v.clip != clip[f] || (frame <= 2 && v.frame > 6)) {
                v.clip = clip[f];
                // 32000 samples over 60 frames is 533.3333 a frame, so frame 90 lands on sample
                // 47999. The remainder keeps long emotes inside the looping clip.
                v.sample =
                    static_cast<u32>(std::fmod(frame * 533.3333, static_cast<double>(sClips[v.clip].pcm.size())));
                v.gain = 0;
            }
            v.playing = 1;
            v.frame = frame;
            v.target =
                PortVoice_ProximityGain(ListenerDistance(pos, f, listener, second)) * static_cast<float>(pct) / 100.0f;
            audible = audible || v.target > 0;
        }
        if (sEmote.stream) SDL_UnlockAudioStream(sEmote.stream);
    }
    // Called with false as well, so the music comes back when no emote can be heard.
    Port_EmotePauseMusic(audible);
}

// The replay video gets every buffer; the raw float capture runs only when userdata holds a file
// path. The open is tried once, so a failure is not repeated on each buffer.
extern "C" void krv_record_audio(void *userdata, const SDL_AudioSpec *spec, float *buffer, int bytes) {
    Port_ReplayVideoAudio(buffer, bytes, spec->freq, spec->channels);
    if (!userdata) return;
    if (!sCaptureTried) {
        sCaptureTried = true;
        sCapture = fopen(static_cast<const char *>(userdata), "wb");
        if (sCapture)
            TEST_LINE(TagAudioCapture, static_cast<unsigned long long>(SDL_GetTicks()), Port_VBlanksSeen(), spec->freq,
                      spec->channels);
    }
    if (!sCapture) return;
    fwrite(buffer, 1, static_cast<size_t>(bytes), sCapture);
    fflush(sCapture);
}

void PortAudio_MixEmotes(s16 *out, int samples) {
    for (int done = 0; done < samples; done += 512) MixEmotePiece(out + done, std::min(samples - done, 512));
}

// The stream goes first, so the audio thread can no longer read the voices and clips cleared after
// it. A time of 0 or more selects the test clock and streamless mixing; a negative one returns to
// the real clock.
void PortAudio_ResetForTest(long long nowMs) {
    if (sEmote.stream) SDL_DestroyAudioStream(sEmote.stream);
    sEmote.stream = nullptr;
    sEmote.at = 0;
    for (EmoteVoice &v : sEmote.voices) v = EmoteVoice{};
    sEmote.streamless = nowMs >= 0;
    for (EmoteClip &c : sClips) c = EmoteClip{};
    sWorld = World{};
    sFakeNow = nowMs;
    if (sCapture) fclose(sCapture);
    sCapture = nullptr;
    sCaptureTried = false;
}

void PortAudio_SetNowForTest(long long nowMs) { sFakeNow = nowMs; }
