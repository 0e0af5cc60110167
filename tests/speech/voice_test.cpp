// The stand-in library's voice back end: the speech layer's phrases spoken through espeak-ng into
// a WAV file (no sound device here), and an interrupting phrase cancelling a long one.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech_support.h"
#include "support/test_support.h"

namespace {
struct Wav {
    bool ok = false;
    uint32_t rate = 0, channels = 0, bits = 0, samples = 0;
    int peak = 0;  // the largest absolute sample
};

uint32_t Le(const std::string &b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

Wav ReadWav(const std::string &path) {
    Wav w;
    std::string b = Test_FileExists(path) ? Test_ReadFile(path) : "";
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0)
        return w;
    w.channels = Le(b, 22, 2);
    w.rate = Le(b, 24, 4);
    w.bits = Le(b, 34, 2);
    uint32_t bytes = Le(b, 40, 4);
    if (Le(b, 4, 4) != 36 + bytes || b.size() != 44 + size_t{bytes}) return w;
    w.samples = bytes / 2;
    for (uint32_t i = 0; i < w.samples; i++) w.peak = std::max(w.peak, std::abs(static_cast<int16_t>(Le(b, 44 + 2 * i, 2))));
    w.ok = true;
    return w;
}

class VoiceTest : public SpeechTest {
protected:
    std::string wav;
    void SetUp() override {
        SpeechTest::SetUp();
        wav = dir + "/voice.wav";
        unlink(wav.c_str());
        setenv("PRISM_STANDIN_WAV", wav.c_str(), 1);
        setenv("PRISM_STANDIN_REGISTRY", "1:voice:24:0:0:espeak", 1);
        InstallLibrary(false);
    }
    void TearDown() override {
        SpeechTest::TearDown();
        unsetenv("PRISM_STANDIN_WAV");
    }
    // Waits up to ten seconds for the calls log to hold `line`.
    bool WaitForCall(const std::string &line) const {
        for (int i = 0; i < 1000; i++) {
            if (Calls().find(line) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    }
    // The samples of each text the voice finished ("done voice <samples>" lines).
    std::vector<uint32_t> Done() const {
        std::vector<uint32_t> done;
        std::string c = Calls();
        for (size_t at = 0; (at = c.find("done voice ", at)) != std::string::npos; at++)
            done.push_back(static_cast<uint32_t>(strtoul(c.c_str() + at + 11, nullptr, 10)));
        return done;
    }
};

// One word through the voice: about 0.6 s of mono 16-bit speech at espeak-ng's 22,050 Hz.
TEST_F(VoiceTest, SpeaksAWordIntoTheWav) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(PortA11y_Begin(), 1);
    PortA11y_Say("Options", kA11yInterrupt);
    ASSERT_TRUE(WaitForCall("done voice")) << Calls();
    PortA11y_ResetForTest();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("a11y: speaking through voice\n"), std::string::npos) << err;
    Wav w = ReadWav(wav);
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.channels, 1u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_GE(w.samples, 11000u);  // 13,184 with espeak-ng 1.51
    EXPECT_LE(w.samples, 16000u);
    EXPECT_GT(w.peak, 1000) << "silence";
    EXPECT_EQ(Calls(), "create voice\noutput voice 1 7 Options\ncancel voice\ndone voice " +
                           std::to_string(w.samples) + "\n");
}

// A long queued phrase (about a minute of speech) is cut off by an interrupting one: the WAV holds
// the start of the long one and the whole short one, and only the short one finished.
TEST_F(VoiceTest, InterruptCancelsTheLongPhrase) {
    std::string longText;
    while (longText.size() < 1000) longText += "The quick brown fox jumps over the lazy dog. ";
    testing::internal::CaptureStderr();
    ASSERT_EQ(PortA11y_Begin(), 1);
    PortA11y_Say(longText.c_str(), 0);
    for (int i = 0; i < 1000 && ReadWav(wav).samples == 0; i++) usleep(10000);  // it is being heard
    PortA11y_Say("Options", kA11yInterrupt);
    ASSERT_TRUE(WaitForCall("done voice")) << Calls();
    PortA11y_ResetForTest();
    testing::internal::GetCapturedStderr();
    std::string calls = Calls();
    size_t cancel = calls.find("cancel voice\n");
    ASSERT_NE(cancel, std::string::npos) << calls;
    EXPECT_LT(calls.find("output voice 0 "), calls.find("output voice 1 7 Options\n"));
    EXPECT_LT(calls.find("output voice 1 7 Options\n"), cancel);
    std::vector<uint32_t> done = Done();
    ASSERT_EQ(done.size(), 1u) << calls;
    EXPECT_GE(done[0], 11000u);
    EXPECT_LE(done[0], 16000u);
    Wav w = ReadWav(wav);
    ASSERT_TRUE(w.ok);
    EXPECT_GT(w.samples, done[0]);                 // some of the long phrase was heard
    EXPECT_LT(w.samples, done[0] + 5 * 22050u);    // but far from its minute
}
}  // namespace
