// Voice devices and libraries: SDL audio streams bound to a device, and the codec loaded at run
// time from lib/ beside the program or from the system.
#include "voice/voice_audio_sdl.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "port/core/env.h"
#include "voice/voice_core.h"

namespace voice {

VoiceOpusApi opus;

namespace {
// Process lifetime: the test's library folder, if any.
bool sHaveBaseForTest;
char sBaseForTest[1024];
// Process lifetime: the codec's load attempts (one thread loads; tests reset nothing here).
std::mutex sOpusLock;
bool sOpusIncomplete;   // the library loaded but lacked an entry point: never tried again
uint64_t sOpusTriedAt;  // ticks of the last failed load, 0 none

// The device of exactly `name` among the current recording or playback devices, 0 none.
SDL_AudioDeviceID FindDevice(bool recording, const std::string &name) {
    int n = 0;
    SDL_AudioDeviceID *ids = recording ? SDL_GetAudioRecordingDevices(&n) : SDL_GetAudioPlaybackDevices(&n);
    SDL_AudioDeviceID found = 0;
    for (int i = 0; ids && i < n && !found; i++) {
        const char *dn = SDL_GetAudioDeviceName(ids[i]);
        if (dn && name == dn) found = ids[i];
    }
    SDL_free(ids);
    return found;
}
}  // namespace

void VoiceAudio::close() {
    if (stream) SDL_DestroyAudioStream(stream);
    stream = nullptr;
    submitted = 0;
}

bool VoiceAudio::open(const std::string &name) {
    close();
    if (recording && name == "@none") return false;
    if (Port_EnvOn(Sw::RenderTest) && Port_GetEnv(Sw::VoiceAudioFail)) return false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) return false;
    // The dummy driver's recording device only hands out silence: it is no microphone.
    const char *driver = SDL_GetCurrentAudioDriver();
    if (recording && driver && !strcmp(driver, "dummy")) return false;
    SDL_AudioDeviceID device = 0;
    if (name.empty()) device = recording ? SDL_AUDIO_DEVICE_DEFAULT_RECORDING : SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK;
    else device = FindDevice(recording, name);
    if (!device) return false;
    const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 1, kSampleRate};
    stream = SDL_OpenAudioDeviceStream(device, &spec, nullptr, nullptr);
    if (!stream) return false;
    if (!SDL_ResumeAudioStreamDevice(stream)) close();
    return stream != nullptr;
}

void SetLibraryBaseForTest(const char *folder) {
    sHaveBaseForTest = folder != nullptr;
    if (folder) snprintf(sBaseForTest, sizeof sBaseForTest, "%s", folder);
}

VoiceModule voiceLibrary(const char *windowsName, const char *unixName, const char *macName) {
    (void)windowsName;
    (void)macName;
    const char *name = unixName;
    const char *base = sHaveBaseForTest ? sBaseForTest : SDL_GetBasePath();
    if (base && *base) {
        char path[1400];
        const int n = snprintf(path, sizeof path, "%slib/%s", base, name);
        if (n > 0 && n < static_cast<int>(sizeof path))
            if (VoiceModule m = SDL_LoadObject(path)) return m;
    }
    return SDL_LoadObject(name);
}

SDL_FunctionPointer voiceFunction(VoiceModule module, const char *name) {
    return module ? SDL_LoadFunction(module, name) : nullptr;
}

bool VoiceOpusApi::load() {
    std::lock_guard<std::mutex> guard(sOpusLock);
    if (ready) return true;
    if (sOpusIncomplete) return false;
    const uint64_t now = Now();
    if (sOpusTriedAt && now - sOpusTriedAt < 1000) return false;
    module = voiceLibrary("opus.dll", "libopus.so.0", "libopus.0.dylib");
    if (!module) {
        sOpusTriedAt = now ? now : 1;
        return false;
    }
    SDL_FunctionPointer *slots[] = {
        reinterpret_cast<SDL_FunctionPointer *>(&opus_encoder_create),
        reinterpret_cast<SDL_FunctionPointer *>(&opus_encoder_destroy),
        reinterpret_cast<SDL_FunctionPointer *>(&opus_encoder_ctl),
        reinterpret_cast<SDL_FunctionPointer *>(&opus_encode),
        reinterpret_cast<SDL_FunctionPointer *>(&opus_decoder_create),
        reinterpret_cast<SDL_FunctionPointer *>(&opus_decoder_destroy),
        reinterpret_cast<SDL_FunctionPointer *>(&opus_decode),
    };
    static const char *const kNames[] = {"opus_encoder_create", "opus_encoder_destroy", "opus_encoder_ctl",
                                         "opus_encode",         "opus_decoder_create",  "opus_decoder_destroy",
                                         "opus_decode"};
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; i++) {
        *slots[i] = voiceFunction(module, kNames[i]);
        if (!*slots[i]) {
            sOpusIncomplete = true;
            return false;
        }
    }
    ready = true;
    return true;
}

}  // namespace voice
