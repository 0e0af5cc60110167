// Voice options and sessions: the settings' clamps, the session calls' checks and generations,
// push-to-talk events, world positions and the proximity curve.
#include <SDL3/SDL.h>

#include <cmath>
#include <limits>

#include "port/update/update_sign.h"
#include "voice_fixture.h"

namespace {
using namespace voicetest;

// The lock is taken because the generation belongs to shared voice state. Tests compare
// differences from a first reading, so the value a test starts with does not matter.
int Generation() {
    std::lock_guard<std::mutex> guard(voice::V().lock);
    return voice::V().generation;
}

// Each row pairs stored values with what must come back: volume 0 to 150, threshold 1 to 200, gain
// 0 to 200. The rows push past both ends and also hold the limits themselves, so a stored
// threshold of 0 reads as 1 and 201 reads as 200.
TEST_F(VoiceTest, SettingsAreClampedWhenRead) {
    struct Case {
        int volume, threshold, gain;
        int wantVolume, wantThreshold, wantGain;
    } cases[] = {{200, -4, -1, 150, 1, 0},
                 {-3, 0, 500, 0, 1, 200},
                 {100, 15, 100, 100, 15, 100},
                 {150, 201, 200, 150, 200, 200}};
    for (const Case &c : cases) {
        Reset(
            {{"voice_volume", c.volume}, {"voice_threshold", c.threshold}, {"voice_gain", c.gain}, {"voice_mode", 7}});
        PortVoiceOptions o{};
        PortVoice_Options(&o);
        EXPECT_EQ(o.volume, c.wantVolume);
        EXPECT_EQ(o.threshold, c.wantThreshold);
        EXPECT_EQ(o.gain, c.wantGain);
        EXPECT_EQ(o.mode, 0) << "any mode but 1 is push-to-talk";
    }
    // The defaults: on, push-to-talk on F8, no button, microphone muted, indicators on.
    Reset();
    PortVoiceOptions o{};
    PortVoice_Options(&o);
    EXPECT_EQ(o.enabled, 1);
    // 65 is SDL's scancode for F8, a keyboard position and not a character code.
    EXPECT_EQ(o.key, 65);
    EXPECT_EQ(o.button, -1);
    EXPECT_EQ(o.muted, 1);
    EXPECT_EQ(o.indicators, 1);
    PortVoiceState s{};
    PortVoice_State(&s);
    EXPECT_STREQ(s.status, "Voice ready; join an online room.");
    Reset({{"voice_enabled", 0}});
    PortVoice_State(&s);
    EXPECT_STREQ(s.status, "Voice chat is off.");
}

// A change of generation marks a new session, so the test counts generations to tell a refused or
// repeated call from one that starts over.
TEST_F(VoiceTest, SessionCallsAreCheckedAndKeptWhenRepeated) {
    const std::string endpoint = "https://127.0.0.1:9";
    const int start = Generation();
    // Six calls, each with one bad argument: a capability one character short or long, a seat just
    // outside 0 to 9, no endpoint, no room. None may raise the generation or leave a URL behind.
    PortVoice_Session(2, endpoint.c_str(), "room", Cap(63).c_str(), 0, "A");
    PortVoice_Session(2, endpoint.c_str(), "room", Cap(65).c_str(), 0, "A");
    PortVoice_Session(2, endpoint.c_str(), "room", Cap().c_str(), 10, "A");
    PortVoice_Session(2, endpoint.c_str(), "room", Cap().c_str(), -1, "A");
    PortVoice_Session(2, nullptr, "room", Cap().c_str(), 0, "A");
    PortVoice_Session(2, endpoint.c_str(), nullptr, Cap().c_str(), 0, "A");
    EXPECT_EQ(Generation(), start);
    EXPECT_TRUE(voice::V().url.empty());

    // The first good call raises the generation once. Mode 2 puts "tag" in the path, and the null
    // name becomes "Player".
    PortVoice_Session(2, endpoint.c_str(), "room", Cap().c_str(), 3, nullptr);
    EXPECT_EQ(Generation(), start + 1);
    EXPECT_EQ(voice::V().url, "https://127.0.0.1:9/v3/voice/tag/room");
    EXPECT_EQ(voice::V().name, "Player");
    EXPECT_EQ(voice::V().seat, 3);
    // Only the name differs here, and a name is not part of what identifies a session, so the
    // running one is kept.
    PortVoice_Session(2, endpoint.c_str(), "room", Cap().c_str(), 3, "B");
    EXPECT_EQ(Generation(), start + 1) << "the same URL, capability and mode keep the session";
    // The same room in mode 1 is another session: the path changes from "tag" to "duel" and the
    // generation goes up again.
    PortVoice_Session(1, endpoint.c_str(), "room", Cap().c_str(), 3, "B");
    EXPECT_EQ(Generation(), start + 2);
    EXPECT_EQ(voice::V().url, "https://127.0.0.1:9/v3/voice/duel/room");

    PortVoiceState s{};
    PortVoice_State(&s);
    EXPECT_EQ(s.sessionMode, 1);
    PortVoice_Leave(2);  // another mode: nothing
    EXPECT_EQ(Generation(), start + 2);
    // Leaving the mode that is running ends the session: one more generation, and both URL and
    // capability are emptied so neither outlives it.
    PortVoice_Leave(1);
    EXPECT_EQ(Generation(), start + 3);
    PortVoice_State(&s);
    EXPECT_EQ(s.sessionMode, 0);
    EXPECT_TRUE(voice::V().url.empty() && voice::V().cap.empty());
}

// The capability is a bearer token: it leaves over TLS, or in test runs to this machine only.
TEST_F(VoiceTest, OnlyTlsRelaysOrTheLoopbackInTestRuns) {
    struct Case {
        const char *endpoint;
        bool render, taken;
    } cases[] = {{"https://relay.example", false, true},
                 {"wss://relay.example:443", false, true},
                 {"ws://relay.example", true, false},
                 {"http://relay.example", true, false},
                 {"http://127.0.0.1:9", true, true},
                 {"ws://[::1]:9", true, true},
                 {"http://127.0.0.1:9", false, false},
                 {"http://127.0.0.10:9", true, false},
                 {"http://127.0.0.1.example", true, false},
                 {"ftp://127.0.0.1", true, false},
                 {"https://", false, false}};
    for (const Case &c : cases) {
        // A refused endpoint is recognised by the URL staying empty, so each case starts from a
        // reset state. The URL is recorded even with voice switched off.
        Reset({{"voice_enabled", 0}});
        // The fixture runs with the test switch set. Cases outside a test run remove it and then
        // reset the port's view of the environment, so the change is noticed.
        if (!c.render) {
            unsetenv("KRV_RENDER_TEST");
            Port_EnvResetForTest();
        }
        PortVoice_Session(1, c.endpoint, "room", Cap().c_str(), 0, "A");
        EXPECT_EQ(!voice::V().url.empty(), c.taken) << c.endpoint << " render=" << c.render;
    }
}

TEST_F(VoiceTest, DuelKeyNamesTheRelayRoomByTheKeysDigest) {
    setenv("KRV_VOICE_SERVER", "https://127.0.0.1:9", 1);
    Port_EnvResetForTest();
    unsigned char key[32];
    // The bytes are 0, 7, 14 up to 217, so they stay within a byte, and the small ones show
    // whether leading zeros survive in the hex text ("00", "07", "0e").
    for (int i = 0; i < 32; i++) key[i] = static_cast<unsigned char>(i * 7);
    PortVoice_DuelKey(key, 1, "Side");
    std::string hex;
    for (unsigned char b : key) {
        char two[3];
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    EXPECT_EQ(voice::V().cap, hex);
    char token[65];
    // The digest is taken over the 64 hex characters, not over the 32 key bytes. Both sides of a
    // duel must hash the same form or they would land in different rooms.
    UpdSha256_Hex(hex.data(), hex.size(), token);
    EXPECT_EQ(voice::V().url, std::string("https://127.0.0.1:9/v3/voice/duel/") + token);
    EXPECT_EQ(voice::V().seat, 1);
    EXPECT_FALSE(voice::V().direct);
}

TEST_F(VoiceTest, OptionsSetRestartsOnlyForDevicesOrEnabled) {
    PortVoiceOptions o{};
    PortVoice_Options(&o);
    const int start = Generation();
    // These six options take effect in the running session, so saving them must leave the
    // generation alone.
    o.gain = 50, o.volume = 120, o.threshold = 30, o.mode = 1, o.key = 10, o.button = 3;
    PortVoice_OptionsSet(&o);
    EXPECT_EQ(Generation(), start);
    EXPECT_EQ(Port_Setting("voice_gain", 0), 50);
    EXPECT_EQ(Port_Setting("voice_button", 0), 3);
    EXPECT_EQ(Port_Setting("voice_mode", 0), 1);
    // Input -1 stands for no microphone and is saved under the name "@none". A changed device
    // needs a restart, hence one more generation.
    o.input = -1;
    PortVoice_OptionsSet(&o);
    EXPECT_EQ(Generation(), start + 1);
    char name[16];
    PortVoice_DeviceName(1, name, sizeof name);
    EXPECT_STREQ(name, "@none");
    char saved[32];
    Port_SettingText("voice_input", "x", saved, sizeof saved);
    EXPECT_STREQ(saved, "@none");
    // A size of 3 leaves room for two characters and the terminator.
    PortVoice_DeviceName(1, name, 3);
    EXPECT_STREQ(name, "@n") << "cut to the buffer";
}

TEST_F(VoiceTest, PushToTalkFollowsKeyAndButtonEvents) {
    Reset({{"voice_enabled", 1}, {"voice_button", -1}});
    // The event is a union, so the code goes into the member that fits the type: a scancode for
    // the two key events, a gamepad button for the rest.
    auto ev = [](SDL_EventType type, int code) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_EVENT_KEY_DOWN || type == SDL_EVENT_KEY_UP) e.key.scancode = static_cast<SDL_Scancode>(code);
        else e.gbutton.button = static_cast<Uint8>(code);
        PortVoice_Event(&e);
    };
    ev(SDL_EVENT_KEY_DOWN, 64);
    EXPECT_FALSE(voice::V().pttKey.load());
    ev(SDL_EVENT_KEY_DOWN, 65);
    EXPECT_TRUE(voice::V().pttKey.load());
    ev(SDL_EVENT_KEY_DOWN, 65);  // a repeat keeps it
    EXPECT_TRUE(voice::V().pttKey.load());
    ev(SDL_EVENT_WINDOW_FOCUS_LOST, 0);
    EXPECT_FALSE(voice::V().pttKey.load()) << "losing focus releases push-to-talk";
    // 255 is what -1 becomes in an unsigned byte. A comparison made in that width would take this
    // button for the unbound setting.
    ev(SDL_EVENT_GAMEPAD_BUTTON_DOWN, 255);
    EXPECT_FALSE(voice::V().pttPad.load()) << "an unbound button never matches";
    PortVoiceOptions o{};
    PortVoice_Options(&o);
    o.enabled = 0;
    PortVoice_OptionsSet(&o);
    ev(SDL_EVENT_KEY_DOWN, 65);
    EXPECT_FALSE(voice::V().pttKey.load()) << "voice off ignores events";
}

TEST_F(VoiceTest, WorldPositionsAreBounded) {
    // Ten positions are the most that is taken. The calls with 11, with -1 and with no array must
    // leave the count at 0, and only then does the valid call store its mode, count and values.
    float pos[44] = {};
    pos[0] = 5;
    PortVoice_World(1, 0, 11, pos);
    PortVoice_World(1, 0, 2, nullptr);
    PortVoice_World(1, 0, -1, pos);
    EXPECT_EQ(voice::V().worldCount, 0);
    PortVoice_World(2, 1, 10, pos);
    EXPECT_EQ(voice::V().worldMode, 2);
    EXPECT_EQ(voice::V().worldCount, 10);
    EXPECT_EQ(voice::V().positions[0], 5);
}

// The gain is 1 - (3t² - 2t³) with t = (d - 12) / 348. At 186 t is 0.5 and the gain 0.5; at 100 t
// is about 0.253 and the gain 0.8405. A negative, NaN or infinite distance gives silence.
TEST(VoiceProximity, CurveFallsSmoothlyFrom12To360) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float d, gain;
    } cases[] = {{0, 1},   {12, 1},   {100, 0.8405f}, {186, 0.5f}, {300, 0.0789f},
                 {360, 0}, {1000, 0}, {-1, 0},        {nan, 0},    {inf, 0}};
    for (const Case &c : cases) EXPECT_NEAR(PortVoice_ProximityGain(c.d), c.gain, 1e-4) << c.d;
}

}  // namespace
