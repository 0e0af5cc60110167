// The audio tick's parts: gain and level, the talk gate, the jitter queue with its start delay and
// concealment, the mix of muted and distant peers, and the status table.
#include <cmath>

#include "voice_fixture.h"

namespace {
using namespace voicetest;

TEST(VoiceGain, FullScaleAtGain200Clips) {
    int16_t frame[voice::kFrameSamples];
    for (int i = 0; i < voice::kFrameSamples; i++) frame[i] = i % 2 ? 20000 : -20000;
    const float level = voice::GainAndLevel(frame, voice::kFrameSamples, 200);
    EXPECT_EQ(frame[0], -32768);
    EXPECT_EQ(frame[1], 32767);
    EXPECT_NEAR(level, 1.0, 1e-3);
    // Gain truncates toward zero: 3 x 0.5 is 1, -3 x 0.5 is -1.
    int16_t small[2] = {3, -3};
    voice::GainAndLevel(small, 2, 50);
    EXPECT_EQ(small[0], 1);
    EXPECT_EQ(small[1], -1);
}

TEST(VoiceGate, ActivationThresholdAndPushToTalk) {
    struct Case {
        const char *what;
        bool voiced;
        float level;
        int mode, threshold;
        bool ptt;
        uint64_t lastVoice;
        bool talk, speak;
    } cases[] = {
        {"activation below the threshold", true, 0.04f, 1, 50, false, 0, false, false},
        {"activation above the threshold", true, 0.06f, 1, 50, false, 0, true, true},
        {"activation at threshold 15, level 0.01", true, 0.01f, 1, 15, true, 0, false, false},
        {"activation at threshold 15, level 0.02", true, 0.02f, 1, 15, false, 0, true, true},
        {"push-to-talk held on a quiet voiced frame", true, 0.001f, 0, 15, true, 0, true, false},
        {"push-to-talk held within the speaking hold", true, 0.001f, 0, 15, true, 9900, true, true},
        {"push-to-talk held past the hold", true, 0.001f, 0, 15, true, 9840, true, false},
        {"push-to-talk released", true, 0.5f, 0, 15, false, 0, false, false},
        {"not voiced", false, 0.5f, 0, 15, true, 0, false, false},
    };
    for (const Case &c : cases) {
        uint64_t last = c.lastVoice;
        const voice::Gate g = voice::TalkGate(c.voiced, c.level, c.mode, c.threshold, c.ptt, 10000, last);
        EXPECT_EQ(g.talk, c.talk) << c.what;
        EXPECT_EQ(g.speak, c.speak) << c.what;
        if (c.talk && c.level >= voice::kSpeakLevel) {
            EXPECT_EQ(last, 10000u) << c.what;
        }
    }
}

TEST(VoiceStatus, FirstMatchingCondition) {
    struct Case {
        bool playback, muted, capture;
        int peers, direct;
        const char *status;
    } cases[] = {{false, true, false, 0, 0, "Voice output unavailable; check your audio device."},
                 {true, true, false, 1, 0, "Listening; microphone muted."},
                 {true, false, false, 1, 0, "Listening; microphone unavailable."},
                 {true, false, true, 0, 0, "Voice connected; waiting for another player."},
                 {true, false, true, 2, 2, "Voice connected directly."},
                 {true, false, true, 2, 1, "Voice connected; relay available."}};
    for (const Case &c : cases)
        EXPECT_STREQ(voice::TickStatus(c.playback, c.muted, c.capture, c.peers, c.direct), c.status);
}

class VoiceJitterTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        ASSERT_TRUE(voice::opus.load()) << "the test needs libopus.so.0";
        UseClock(1000);
        PortVoiceOptions o{};
        PortVoice_Options(&o);  // the record starts as the thread's would
        Control(Hello(5, {{7, 1}}));
        peer = SlotOf(7);
        ASSERT_NE(peer, nullptr);
    }
    void Receive(uint16_t seq) {
        const std::string f = tone.Next();
        voice::receiveAudio(*peer, seq, reinterpret_cast<const uint8_t *>(f.data()), f.size(), false, -1);
    }
    // One tick at `at`: the samples played.
    int Tick(uint64_t at) {
        gNow = at;
        int16_t out[voice::kFrameSamples];
        return voice::PlayPeer(*peer, at, out);
    }
    size_t Queued() {
        std::lock_guard<std::mutex> guard(peer->lock);
        return peer->packets.size();
    }
    voice::VoicePeer *peer = nullptr;
    ToneEncoder tone;
};

TEST_F(VoiceJitterTest, WrappingSequencesPlayInOrderAfterTheStartDelay) {
    gNow = 1000;
    Receive(65534);
    EXPECT_EQ(Tick(1000), 0) << "the first packet waits 40 ms";
    gNow = 1010;
    Receive(0);
    gNow = 1020;
    Receive(65535);
    EXPECT_EQ(Tick(1020), 0);
    std::vector<uint16_t> played;
    for (uint64_t at = 1040; at <= 1080; at += 20) {
        EXPECT_EQ(Tick(at), voice::kFrameSamples);
        played.push_back(peer->last);
    }
    EXPECT_EQ(played, (std::vector<uint16_t>{65534, 65535, 0}));
    // At or below the last played: dropped on arrival.
    Receive(65535);
    Receive(0);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(voice::V().state.relayed, 3u);
    // Two concealed frames, then the third empty tick clears the start time.
    EXPECT_EQ(Tick(1100), voice::kFrameSamples);
    EXPECT_EQ(Tick(1120), voice::kFrameSamples);
    EXPECT_EQ(Tick(1140), 0);
    EXPECT_EQ(peer->start, 0u);
    gNow = 1150;
    Receive(1);
    EXPECT_EQ(Tick(1160), 0);
    EXPECT_EQ(peer->start, 1200u) << "the next packet waits 40 ms again";
    EXPECT_EQ(Tick(1180), 0);
    EXPECT_EQ(Tick(1200), voice::kFrameSamples);
    EXPECT_EQ(peer->last, 1);
}

TEST_F(VoiceJitterTest, QueueIsBoundedOrderedAndAged) {
    for (uint16_t seq : {5, 3, 4, 4}) Receive(seq);
    EXPECT_EQ(Queued(), 3u) << "a duplicate is dropped";
    for (uint16_t seq = 10; seq < 20; seq++) Receive(seq);
    ASSERT_EQ(Queued(), 8u);
    {
        std::lock_guard<std::mutex> guard(peer->lock);
        EXPECT_EQ(peer->packets.front().seq, 12) << "the oldest went first";
        EXPECT_EQ(peer->packets.back().seq, 19);
    }
    // A payload over 512 bytes, or none, is never queued.
    std::string big(513, 'x');
    voice::receiveAudio(*peer, 30, reinterpret_cast<const uint8_t *>(big.data()), big.size(), false, -1);
    voice::receiveAudio(*peer, 31, nullptr, 0, false, -1);
    EXPECT_EQ(Queued(), 8u);
    // A WebRTC copy for another track is dropped.
    voice::receiveAudio(*peer, 40, reinterpret_cast<const uint8_t *>("ab"), 2, true, 3);
    EXPECT_EQ(Queued(), 8u);
    // Packets received more than 180 ms ago are aged out at the next tick.
    EXPECT_EQ(Tick(1181), 0);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(VoiceJitterTest, MutedPeerIsEmptiedButListed) {
    for (uint16_t seq = 1; seq <= 3; seq++) Receive(seq);
    PortVoice_Mute(7, 1);
    voice::ThreadState t;
    voice::Snapshot s;
    s.sessionMode = 1;
    s.muted = 1;
    gNow = 1100;
    voice::AudioTick(t, s);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_FALSE(peer->haveLast);
    PortVoiceState st{};
    PortVoice_State(&st);
    EXPECT_EQ(st.count, 1);
    EXPECT_EQ(st.peers[0].id, 7u);
    EXPECT_EQ(st.peers[0].muted, 1);
    EXPECT_EQ(st.peers[0].seat, 1);
    EXPECT_STREQ(st.peers[0].name, "P7");
    EXPECT_EQ(st.decoded, 0u);
    // No playback device in this tick: the first condition of the table.
    EXPECT_STREQ(st.status, "Voice output unavailable; check your audio device.");
    PortVoice_Mute(7, 0);
    Receive(4);
    gNow = 1200;
    voice::AudioTick(t, s);
    gNow = 1240;
    voice::AudioTick(t, s);
    PortVoice_State(&st);
    EXPECT_EQ(st.decoded, 1u);
    EXPECT_EQ(st.peers[0].muted, 0);
}

// With proximity in force a peer whose seat has no position, or whose world data went stale,
// fades to silence with the 0.12 smoothing; a near one stays at full gain.
TEST_F(VoiceJitterTest, ProximityFadesDistantAndUnplacedPeers) {
    Control(Hello(5, {{7, 1}, {8, 3}}));
    voice::ThreadState t;
    voice::Snapshot s;
    s.sessionMode = s.worldMode = 2;
    s.worldCount = 2;
    s.listener = 0;
    s.positions[4] = 10;  // seat 1 ten units from the listener
    s.worldAt = 1000;
    voice::VoicePeer *far = SlotOf(8);
    for (int i = 0; i < 5; i++) {
        gNow = 1000 + 20 * i;
        voice::AudioTick(t, s);
    }
    EXPECT_FLOAT_EQ(peer->gain, 1.0f);
    EXPECT_NEAR(far->gain, std::pow(0.88, 5), 1e-5);
    gNow = 1600;  // world data 600 ms old
    for (int i = 0; i < 80; i++) voice::AudioTick(t, s);
    EXPECT_EQ(peer->gain, 0.0f);
}

}  // namespace
