// The four sound levels of the settings ("music", "effects", "voices", "stage_sounds"), in
// percent. Read from the settings on first use, so that whoever plays first (a stream player, the
// effect mixer, the window's video values) sees the saved levels; the settings window changes them
// through Port_AudioLevelsSet.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

#include "port/audio/audio.h"
#include "port/core/settings.h"

namespace {
// Process lifetime; forgotten only by the test reset.
PortAudioLevels sLevels = {kAudioLevelDefault, kAudioLevelDefault, kAudioLevelDefault, kAudioLevelDefault};
std::atomic<bool> sLoaded;
std::mutex sLoadLock;

int FromSettings(const char *key, int def) { return Port_AudioLevelClamp(key, Port_Setting(key, def), 1); }

void LoadOnce() {
    std::lock_guard<std::mutex> hold(sLoadLock);
    if (sLoaded.load(std::memory_order_acquire)) return;
    PortAudioLevels l;
    l.music = FromSettings("music", kAudioLevelDefault);
    l.effects = FromSettings("effects", kAudioLevelDefault);
    // Voices and stage sounds follow the effects level until they are set apart.
    l.voices = FromSettings("voices", l.effects);
    l.stage = FromSettings("stage_sounds", l.effects);
    sLevels = l;
    sLoaded.store(true, std::memory_order_release);
}
}  // namespace

int Port_AudioLevelClamp(const char *key, int value, int report) {
    int kept = std::clamp(value, static_cast<int>(kAudioLevelMin), static_cast<int>(kAudioLevelMax));
    if (kept != value && report)
        fprintf(stderr, "qor: settings: %s=%d is outside %d..%d; %d is used\n", key, value, kAudioLevelMin,
                kAudioLevelMax, kept);
    return kept;
}

PortAudioLevels &Port_AudioLevels() {
    if (!sLoaded.load(std::memory_order_acquire)) LoadOnce();
    return sLevels;
}

void Port_AudioLevelsSet(const PortAudioLevels &levels) {
    PortAudioLevels &l = Port_AudioLevels();
    l.music = Port_AudioLevelClamp("music", levels.music, 0);
    l.effects = Port_AudioLevelClamp("effects", levels.effects, 0);
    l.voices = Port_AudioLevelClamp("voices", levels.voices, 0);
    l.stage = Port_AudioLevelClamp("stage_sounds", levels.stage, 0);
    Port_AudioRefresh();
}

void Port_AudioLevelsResetForTest() {
    std::lock_guard<std::mutex> hold(sLoadLock);
    sLevels = {kAudioLevelDefault, kAudioLevelDefault, kAudioLevelDefault, kAudioLevelDefault};
    sLoaded.store(false, std::memory_order_release);
}
