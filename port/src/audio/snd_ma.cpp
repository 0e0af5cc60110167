// Replacement music through miniaudio: MP3, WAV and FLAC files on miniaudio's engine, which has
// its own device and thread; the lossless copies the music player reads instead of its ADX data;
// the battle track choice of the selection menus.
#include <SDL3/SDL.h>
#include <miniaudio.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "snd_adx.h"

// `sound` reads from `decoder` in the same object, so the object must stay at its address while it
// plays, and the sound has to be closed before the decoder.
struct PortMaSound {
    ma_decoder decoder;
    ma_sound sound;
    int loop;
    // Frames in the file, 0 when unknown. Taken before the sound starts: once it plays, the audio
    // thread owns the decoder, and measuring an MP3 walks (and moves) it.
    ma_uint64 length;
};

struct PortPcm {
    ma_decoder decoder;
    int channels;
};

namespace {
// Process lifetime: the engine starts on first use and runs until exit (or a test reset).
int sEngineState;  // -1 failed, 0 not tried, 1 running
ma_engine sEngine;
// Holds a live context only while the engine runs with sUseNullDevice set.
ma_context sNullContext;
int sUseNullDevice;
// Read when a sound starts, so a change leaves sounds that already play as they are.
int sMono;
// Negative means that the switch has not been read yet.
float sLift = -1.0f;
// Battle track choice.
Uint64 sTrackRandom;
int sTrackRandomSeeded;
int sPreviousTrack = -1;
constexpr int kDefaultTracks[] = {8, 9, 10, 11, 12, 13, 14, 15, 16};

// The 16-bit readers take floats from the decoders and round them here: the library's own
// float-to-16-bit conversion casts a float WAV's NaN or huge sample to an integer, which is
// undefined. A 16-bit source scales to floats and back exactly.
constexpr ma_format kReadFormat = ma_format_f32;

// The limits are tested before rounding, so lrint gets only values that fit: 0.5 gives 16384, and
// 1.0 gives 32767.
short ToS16(float x) {
    if (std::isnan(x)) return 0;
    const float s = x * 32768.0f;
    if (s >= 32767.0f) return 32767;
    if (s <= -32768.0f) return -32768;
    return static_cast<short>(std::lrint(s));
}

// Reads up to `frames` frames of `channels` samples as 16-bit; the last result of the decoder.
ma_result ReadS16(ma_decoder *dec, short *out, ma_uint64 frames, ma_uint32 channels, ma_uint64 *got) {
    float buf[4096];
    // Whole frames that fit the buffer: 2048 for stereo, 4096 for mono.
    const ma_uint64 step = sizeof buf / sizeof buf[0] / channels;
    ma_result r = MA_SUCCESS;
    *got = 0;
    while (*got < frames) {
        ma_uint64 n = 0;
        r = ma_decoder_read_pcm_frames(dec, buf, std::min(step, frames - *got), &n);
        for (ma_uint64 i = 0; i < n * channels; i++) out[*got * channels + i] = ToS16(buf[i]);
        *got += n;
        // Frames that arrive together with an end or error result are already counted in `got`, so
        // callers have to look at both.
        if (r != MA_SUCCESS || n == 0) break;
    }
    return r;
}

void EngineStop() {
    // The engine goes before the context it was built on. A failed start needs nothing here, as
    // Engine() cleans up after itself; going back to 0 lets the next use try again.
    if (sEngineState == 1) ma_engine_uninit(&sEngine);
    if (sEngineState == 1 && sUseNullDevice) ma_context_uninit(&sNullContext);
    sEngineState = 0;
}

int Engine() {
    if (sEngineState) return sEngineState > 0;
    ma_engine_config config = ma_engine_config_init();
    // Marked as failed up front, so the early returns below leave it that way and later calls give
    // 0 without another attempt.
    sEngineState = -1;
    if (sUseNullDevice) {
        ma_backend null = ma_backend_null;
        if (ma_context_init(&null, 1, nullptr, &sNullContext) != MA_SUCCESS) {
            fputs("qor: sound: no miniaudio device\n", stderr);
            return 0;
        }
        config.pContext = &sNullContext;
    }
    if (ma_engine_init(&config, &sEngine) != MA_SUCCESS) {
        if (sUseNullDevice) ma_context_uninit(&sNullContext);
        fputs("qor: sound: no miniaudio device\n", stderr);
        return 0;
    }
    sEngineState = 1;
    // The exit handler is registered once, even when a test reset makes the engine start again.
    static bool registered = false;
    if (!registered) atexit(EngineStop), registered = true;
    fprintf(stderr, "qor: sound: miniaudio %s (%u Hz), gain x%.2f\n", MA_VERSION_STRING,
            ma_engine_get_sample_rate(&sEngine), static_cast<double>(PortMa_Lift()));
    return 1;
}

bool EndsIn(const char *path, const char *ext) {
    size_t n = strlen(path), m = strlen(ext);
    // There must be a character before the dot, so ".mp3" alone does not match. Case is ignored.
    return n > m + 1 && path[n - m - 1] == '.' && strcasecmp(path + n - m, ext) == 0;
}
}  // namespace

float PortMa_Lift() {
    if (sLift < 0.0f) {
        sLift = 1.5f;
        if (const char *env = Port_GetEnv(Sw::MaGain)) {
            float v = strtof(env, nullptr);
            // Text that is not a number reads as 0 and falls outside the range, which keeps the
            // 1.5.
            if (v > 0.0f && v <= 16.0f) sLift = v;
        }
    }
    return sLift;
}

int PortMa_Format(const char *path) {
    // A known extension is enough and the file is not opened, so 1 does not prove that it exists
    // or can be decoded.
    if (EndsIn(path, "mp3") || EndsIn(path, "wav") || EndsIn(path, "flac")) return 1;
    u8 b[4] = {};
    FILE *f = fopen(path, "rb");
    if (!f) return 0;
    size_t got = fread(b, 1, sizeof b, f);
    fclose(f);
    if (got < 4) return 0;
    // The last test matches the eleven set bits that begin an MPEG audio frame, for MP3 files
    // without an ID3 tag.
    return memcmp(b, "RIFF", 4) == 0 || memcmp(b, "fLaC", 4) == 0 || memcmp(b, "ID3", 3) == 0 ||
           (b[0] == 0xFF && b[1] >= 0xE0);
}

PortMaSound *PortMa_Start(const char *path, int loop) {
    if (!Engine()) return nullptr;
    PortMaSound *s = new PortMaSound{};
    // Zero channels and rate keep the file's own; the mono switch makes the decoder mix down to
    // one channel.
    ma_decoder_config dc = ma_decoder_config_init(ma_format_unknown, sMono ? 1 : 0, 0);
    if (ma_decoder_init_file(path, &dc, &s->decoder) != MA_SUCCESS) {
        fprintf(stderr, "qor: miniaudio: cannot read %s\n", path);
        delete s;
        return nullptr;
    }
    if (ma_sound_init_from_data_source(&sEngine, &s->decoder, 0, nullptr, &s->sound) != MA_SUCCESS) {
        fprintf(stderr, "qor: miniaudio: cannot play %s\n", path);
        ma_decoder_uninit(&s->decoder);
        delete s;
        return nullptr;
    }
    s->loop = loop;
    if (ma_decoder_get_length_in_pcm_frames(&s->decoder, &s->length) != MA_SUCCESS) s->length = 0;
    ma_sound_set_looping(&s->sound, loop ? MA_TRUE : MA_FALSE);
    // The lift is not applied here; it comes in with the first PortMa_SetVolume.
    ma_sound_set_volume(&s->sound, 1.0f);
    ma_sound_start(&s->sound);
    return s;
}

void PortMa_Stop(PortMaSound *s) {
    if (!s) return;
    // The order matters: once the sound is closed the audio thread no longer reads the decoder,
    // which can then go.
    ma_sound_uninit(&s->sound);
    ma_decoder_uninit(&s->decoder);
    delete s;
}

void PortMa_SetVolume(PortMaSound *s, float gain) {
    if (s) ma_sound_set_volume(&s->sound, std::max(0.0f, PortMa_Lift() * gain));
}

float PortMa_PanOf(int pan0, int pan1) {
    if (pan0 == kAdxPanUnset && pan1 == kAdxPanUnset) return 0.0f;
    int sum = (pan0 != kAdxPanUnset ? pan0 : 0) + (pan1 != kAdxPanUnset ? pan1 : 0);
    // The average of the two pans, scaled to -1..1, with an unset one counting as 0. Pans 15 and
    // 15 give 1, 15 and unset give 0.5, and -15 and 15 cancel out.
    return std::clamp(static_cast<float>(sum) * 0.5f / 15.0f, -1.0f, 1.0f);
}

void PortMa_SetPan(PortMaSound *s, int pan0, int pan1) {
    if (s) ma_sound_set_pan(&s->sound, PortMa_PanOf(pan0, pan1));
}

void PortMa_Pause(PortMaSound *s, int on) {
    if (!s) return;
    // Stopping keeps the position, so starting again resumes where the sound was.
    if (on) ma_sound_stop(&s->sound);
    else ma_sound_start(&s->sound);
}

int PortMa_AtEnd(PortMaSound *s) {
    // A missing sound counts as ended, so a caller does not wait for one that failed to start.
    if (!s) return 1;
    if (s->loop) return 0;
    return ma_sound_at_end(&s->sound) ? 1 : 0;
}

void PortMa_Seek(PortMaSound *s, unsigned long long frame) {
    if (!s) return;
    if (s->length > 0) {
        // With a length of 1000, frame 2500 becomes 500 in a loop and 1000, the end, otherwise. An
        // unknown length passes the frame through unchanged.
        if (s->loop) frame %= s->length;
        else frame = std::min<unsigned long long>(frame, s->length);
    }
    ma_sound_seek_to_pcm_frame(&s->sound, frame);
}

unsigned PortMa_Rate(PortMaSound *s) { return s ? s->decoder.outputSampleRate : 0; }

void PortMa_SetMono(int on) { sMono = on; }

int PortMa_Blanks(const char *path) {
    // Without a running engine the file could not be played, so its length counts as 0.
    if (!Engine()) return 0;
    ma_decoder dec;
    ma_decoder_config dc = ma_decoder_config_init(kReadFormat, 0, 0);
    if (ma_decoder_init_file(path, &dc, &dec) != MA_SUCCESS) return 0;
    ma_uint64 frames = 0;
    s64 blanks = 0;
    if (ma_decoder_get_length_in_pcm_frames(&dec, &frames) == MA_SUCCESS)
        blanks = Adx_Blanks(dec.outputSampleRate, frames);
    ma_decoder_uninit(&dec);
    return static_cast<int>(std::min<s64>(blanks, 0x7FFFFFFF));
}

PortPcm *PortPcm_Open(const char *path, int channels, unsigned rate, unsigned long long frames) {
    PortPcm *p = new PortPcm{};
    ma_decoder_config dc = ma_decoder_config_init(kReadFormat, 0, 0);
    if (ma_decoder_init_file(path, &dc, &p->decoder) != MA_SUCCESS) {
        delete p;
        return nullptr;
    }
    ma_uint64 length = 0;
    // The copy must match in channels, rate and exact length, because Adx_Decode uses ADX sample
    // positions directly as frame positions in it.
    if (ma_decoder_get_length_in_pcm_frames(&p->decoder, &length) != MA_SUCCESS ||
        p->decoder.outputChannels != static_cast<ma_uint32>(channels) || p->decoder.outputSampleRate != rate ||
        length != frames) {
        ma_decoder_uninit(&p->decoder);
        delete p;
        return nullptr;
    }
    p->channels = channels;
    return p;
}

int PortPcm_Read(PortPcm *p, short *out, int frames) {
    ma_uint64 got = 0;
    if (frames <= 0) return 0;
    // The decoder's result is dropped; a count below `frames` is how the caller learns of the end
    // or an error.
    ReadS16(&p->decoder, out, static_cast<ma_uint64>(frames), static_cast<ma_uint32>(p->channels), &got);
    return static_cast<int>(got);
}

int PortPcm_Seek(PortPcm *p, unsigned long long frame) {
    return ma_decoder_seek_to_pcm_frame(&p->decoder, frame) == MA_SUCCESS;
}

void PortPcm_Close(PortPcm *p) {
    if (!p) return;
    ma_decoder_uninit(&p->decoder);
    delete p;
}

int PortSongs_SelectorTrack(const int *ids, int count) {
    // An empty list falls back to the default tracks, so `count` is positive from here on.
    if (count <= 0) ids = kDefaultTracks, count = static_cast<int>(std::size(kDefaultTracks));
    if (!sTrackRandomSeeded) sTrackRandom = SDL_GetPerformanceCounter(), sTrackRandomSeeded = 1;
    int prev = -1;
    for (int i = 0; i < count; i++)
        if (ids[i] == sPreviousTrack) {
            prev = i;
            break;
        }
    int pick;
    if (prev >= 0 && count > 1) {
        // Draws from one track fewer and steps over the previous one, which avoids a repeat and
        // keeps the odds equal. With four tracks and the previous at 1, draws 0, 1, 2 become 0, 2,
        // 3.
        pick = SDL_rand_r(&sTrackRandom, count - 1);
        if (pick >= prev) pick++;
    } else {
        pick = SDL_rand_r(&sTrackRandom, count);
    }
    sPreviousTrack = ids[pick];
    if (Port_GetEnv(Sw::BgmDebug)) SDL_Log("Selector soundtrack: %d", sPreviousTrack);
    return sPreviousTrack;
}

void PortMa_ResetForTest(int nullDevice) {
    // Must run before sUseNullDevice changes, since EngineStop uses it to decide whether a context
    // has to be closed.
    EngineStop();
    sUseNullDevice = nullDevice;
    sMono = 0;
    sLift = -1.0f;
    sPreviousTrack = -1;
}

int PortMa_DecodeEmote(const char *path, std::vector<short> *pcm) {
    pcm->clear();
    ma_decoder decoder;
    ma_decoder_config dc = ma_decoder_config_init(kReadFormat, 1, 32000);
    if (ma_decoder_init_file(path, &dc, &decoder) != MA_SUCCESS) return 0;
    constexpr size_t kMax = 60 * 32000;  // an emote clip is at most a minute
    constexpr size_t kStep = 32000;      // a second at a time, so a short clip never fills a minute
    ma_result r = MA_SUCCESS;
    while (pcm->size() < kMax) {
        const size_t at = pcm->size(), want = std::min(kStep, kMax - at);
        pcm->resize(at + want);
        ma_uint64 got = 0;
        r = ReadS16(&decoder, pcm->data() + at, want, 1, &got);
        // Cuts the buffer back to what was really read, so the next round appends right behind it.
        pcm->resize(at + static_cast<size_t>(got));
        if (r != MA_SUCCESS || got < want) break;
    }
    ma_decoder_uninit(&decoder);
    pcm->shrink_to_fit();
    // Reaching the end or the one-minute limit both count as success. After a decoding error the
    // result is 0, though `pcm` keeps the samples read before it.
    return (r == MA_SUCCESS || r == MA_AT_END) && !pcm->empty();
}
