// Private to voice chat: the SDL audio device streams (16 kHz mono, 16-bit), the run-time loading
// of shared libraries beside the program, and the Opus codec's entry points.
#pragma once
#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace voice {

enum : int {
    kSampleRate = 16000,
    kFrameSamples = 320,  // 20 ms
    kFrameBytes = kFrameSamples * 2,
};

// One direction of audio: a device stream without a callback.
struct VoiceAudio {
    SDL_AudioStream *stream = nullptr;
    bool recording = false;
    uint32_t submitted = 0;  // samples handed to a playback stream since it was opened

    // Closes what is open, then opens `name`: "" the default device, "@none" nothing (capture),
    // else the device of exactly that name (no fallback). True when a stream is open.
    bool open(const std::string &name);
    void close();
};

using VoiceModule = SDL_SharedObject *;
// A library from lib/ beside the program, else by its bare name through the system search.
VoiceModule voiceLibrary(const char *windowsName, const char *unixName, const char *macName);
SDL_FunctionPointer voiceFunction(VoiceModule module, const char *name);
// Tests: the folder searched before the system ("" none; null the program's folder again).
void SetLibraryBaseForTest(const char *folder);

struct OpusEncoder;
struct OpusDecoder;

// The codec's entry points, resolved by name once per process.
struct VoiceOpusApi {
    VoiceModule module = nullptr;
    std::atomic<bool> ready{false};  // all entry points resolved (read by any thread)
    OpusEncoder *(*opus_encoder_create)(int32_t rate, int channels, int application, int *error) = nullptr;
    void (*opus_encoder_destroy)(OpusEncoder *) = nullptr;
    int (*opus_encoder_ctl)(OpusEncoder *, int request, ...) = nullptr;
    int32_t (*opus_encode)(OpusEncoder *, const int16_t *pcm, int frames, unsigned char *out, int32_t max) = nullptr;
    OpusDecoder *(*opus_decoder_create)(int32_t rate, int channels, int *error) = nullptr;
    void (*opus_decoder_destroy)(OpusDecoder *) = nullptr;
    int (*opus_decode)(OpusDecoder *, const unsigned char *data, int32_t size, int16_t *pcm, int frames,
                       int fec) = nullptr;

    // Loads the library when not tried yet (a library that did not load is tried again, once a
    // second); true when all seven entry points are there.
    bool load();
};
extern VoiceOpusApi opus;

// The codec's constants this module uses.
enum : int {
    kOpusApplicationVoip = 2048,
    kOpusSetBitrate = 4002,
    kOpusSetComplexity = 4010,
    kOpusSetPacketLossPerc = 4014,
};

}  // namespace voice
