// Shared set-up of the voice tests: no settings file, test switches on, the voice record and its
// thread reset before and after each test, a hand-moved clock, and helpers for Opus frames and
// room hellos.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "voice/voice_core.h"

namespace voicetest {

inline uint64_t gNow = 1000;
inline uint64_t Clock() { return gNow; }

// The switches and settings of a clean start; `settings` are saved before voice first reads them.
inline void Reset(std::initializer_list<std::pair<const char *, int>> settings = {}) {
    voice::ResetForTest();
    setenv("QOR_SETTINGS", "", 1);
    setenv("KRV_RENDER_TEST", "1", 1);
    unsetenv("KRV_VOICE_SERVER");
    unsetenv("KRV_VOICE_AUDIO_FAIL");
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    for (const auto &s : settings) Port_SettingSave(s.first, s.second);
    voice::SetClockForTest(nullptr);
}

class VoiceTest : public ::testing::Test {
protected:
    void SetUp() override { Reset({{"voice_enabled", 0}}); }
    void TearDown() override {
        voice::ResetForTest();
        voice::SetClockForTest(nullptr);
    }
    // The fake clock from `start` on.
    static void UseClock(uint64_t start) {
        gNow = start;
        voice::SetClockForTest(Clock);
    }
};

// A mono 16-bit WAV file of a 440 Hz tone.
inline std::string ToneWav(int rate, int seconds, int amplitude) {
    const uint32_t samples = static_cast<uint32_t>(rate * seconds), bytes = samples * 2;
    std::string w = "RIFF";
    auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char *>(&v), 2); };
    u32(36 + bytes);
    w += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    w += "data";
    u32(bytes);
    for (uint32_t i = 0; i < samples; i++)
        u16(static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 440.0 * i / rate))));
    return w;
}

inline std::string Cap(size_t n = 64, char c = 'c') { return std::string(n, c); }

// Opus frames of a 440 Hz tone (amplitude `amplitude`), one per call.
class ToneEncoder {
public:
    explicit ToneEncoder(int amplitude = 8000) : amplitude_(amplitude) {
        if (!voice::opus.load()) return;
        int error = 0;
        enc_ = voice::opus.opus_encoder_create(voice::kSampleRate, 1, voice::kOpusApplicationVoip, &error);
    }
    ~ToneEncoder() {
        if (enc_) voice::opus.opus_encoder_destroy(enc_);
    }
    bool Ready() const { return enc_ != nullptr; }
    std::string Next() {
        int16_t pcm[voice::kFrameSamples];
        for (int i = 0; i < voice::kFrameSamples; i++, n_++)
            pcm[i] = static_cast<int16_t>(amplitude_ *
                                          std::sin(2 * M_PI * 440.0 * n_ / static_cast<double>(voice::kSampleRate)));
        unsigned char out[voice::kPayloadMax];
        const int32_t n = voice::opus.opus_encode(enc_, pcm, voice::kFrameSamples, out, voice::kPayloadMax);
        return n > 0 ? std::string(reinterpret_cast<char *>(out), static_cast<size_t>(n)) : std::string();
    }

private:
    int amplitude_;
    long n_ = 0;
    voice::OpusEncoder *enc_ = nullptr;
};

// A room hello for self `self` with peers {id, seat} (team 0, name "P<id>").
inline std::string Hello(uint32_t self, const std::vector<std::pair<uint32_t, int>> &peers,
                         const std::string &extra = "") {
    std::string p;
    for (const auto &x : peers) {
        if (!p.empty()) p += ",";
        p += "{\"id\":" + std::to_string(x.first) + ",\"seat\":" + std::to_string(x.second) +
             ",\"team\":0,\"name\":\"P" + std::to_string(x.first) + "\"}";
    }
    return "{\"type\":\"hello\",\"self\":" + std::to_string(self) + ",\"seat\":0,\"host\":true,\"allowRoom\":false," +
           "\"peers\":[" + p + "]" + extra + "}";
}

inline void Control(const std::string &text) {
    voice::control(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

// The occupied slots' ids in slot order.
inline std::vector<uint32_t> SlotIds() {
    std::vector<uint32_t> ids;
    for (int i = 0; i < kVoicePeers; i++)
        if (uint32_t id = voice::Peer(i).id.load()) ids.push_back(id);
    return ids;
}

inline voice::VoicePeer *SlotOf(uint32_t id) {
    for (int i = 0; i < kVoicePeers; i++)
        if (voice::Peer(i).id.load() == id) return &voice::Peer(i);
    return nullptr;
}

}  // namespace voicetest
