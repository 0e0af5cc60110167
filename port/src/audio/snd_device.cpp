// The shared SDL playback device. Opened on first need by whoever plays first (a stream player,
// the sound-effect or emote mixer); lives until the process ends. A failed open is not retried.
#include <SDL3/SDL.h>

#include <cstdio>
#include <mutex>

#include "port/audio/audio.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_entry.h"

namespace {
// Process lifetime.
std::mutex sLock;
SDL_AudioDeviceID sDevice;
bool sTried;
}  // namespace

unsigned Port_AudioDevice() {
    std::lock_guard<std::mutex> hold(sLock);
    if (sTried) return sDevice;
    if (!GsGpu_Enabled() && !Port_GetEnv(Sw::Sound)) {
        // Headless: the renderer may still start in the first frames; later, give up for good.
        if (gGsFrame > 2) sTried = true;
        return 0;
    }
    sTried = true;
    if (Port_GetEnv(Sw::NoSound) || !SDL_InitSubSystem(SDL_INIT_AUDIO)) return 0;
    sDevice = SDL_OpenAudioDevice(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, nullptr);
    if (!sDevice) {
        fprintf(stderr, "qor: no sound device: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    // Every mixed buffer goes to the replay recorder; test runs may also capture it to a file.
    const char *capture = Port_EnvOn(Sw::RenderTest) ? Port_GetEnv(Sw::TagAudioFile) : nullptr;
    SDL_SetAudioPostmixCallback(sDevice, krv_record_audio, const_cast<char *>(capture));
    // The levels are read here, on the game thread, before the first mixing asks for them.
    Port_AudioLevels();
    SDL_ResumeAudioDevice(sDevice);
    fprintf(stderr, "qor: sound: %s\n", SDL_GetCurrentAudioDriver());
    return sDevice;
}

unsigned Port_AudioPeekDevice() {
    std::lock_guard<std::mutex> hold(sLock);
    return sDevice;
}

int Port_AudioBind(SDL_AudioStream *stream) {
    SDL_AudioDeviceID dev = Port_AudioDevice();
    return dev && SDL_BindAudioStream(dev, stream);
}

void Port_AudioUnbind(SDL_AudioStream *stream) { SDL_UnbindAudioStream(stream); }

// Closes the device so that the next use opens it again (tests only).
void Port_AudioDeviceResetForTest() {
    std::lock_guard<std::mutex> hold(sLock);
    if (sDevice) {
        SDL_CloseAudioDevice(sDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    sDevice = 0;
    sTried = false;
}
