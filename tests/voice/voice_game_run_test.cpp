// Voice chat in the whole program: the game plays a duel of the synthetic data with the voice
// test room switch, so its voice thread joins the fake relay's duel room over TLS, is authorised,
// and with voice activation sends the microphone's tone (the disk driver recording from a WAV's
// samples) as "VXV1" frames the relay checks; the capability never appears in the output.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "loop_server.h"
#include "port/update/update_sign.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "voice_relay.h"

namespace {

// A raw 44.1 kHz mono 16-bit tone: the disk driver's recording format.
std::string ToneRaw(int seconds) {
    std::string raw;
    for (int i = 0; i < 44100 * seconds; i++) {
        const int16_t s = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
        raw.append(reinterpret_cast<const char *>(&s), 2);
    }
    return raw;
}

TEST(VoiceGameRun, TheGameJoinsTheRelayRoomAndSends) {
    const std::string dir = Test_InstallGame("voice-run");
    loopkit::TestPki pki(dir, "ca");
    loopkit::FakeVoiceRelay relay(&pki);
    std::string keyhex;
    for (int i = 0; i < 32; i++) {
        char two[3];
        snprintf(two, sizeof two, "%02x", 0x40 + i);
        keyhex += two;
    }
    char token[65];
    UpdSha256_Hex(keyhex.data(), keyhex.size(), token);
    relay.AddRoom(std::string("duel/") + token, keyhex);
    relay.AddFakePeer(std::string("duel/") + token, 77, 1, "Far");
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 400));
    Test_WriteFile(dir + "/speech.raw", ToneRaw(12));
    Test_WriteFile(dir + "/settings.txt", "voice_mic_muted=0\nvoice_mode=1\n");
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=240",
                  "QOR_GS=off", "QOR_PACED=1", "QOR_PAD_PLAY", "QOR_DEMO", "QOR_REPLAY=" + dir + "/duel.rep",
                  "QOR_NOSOUND=1", "SDL_AUDIO_DRIVER=disk", "SDL_AUDIO_DISK_INPUT_FILE=" + dir + "/speech.raw",
                  "SDL_AUDIO_DISK_OUTPUT_FILE=" + dir + "/played.raw", "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                  "KRV_VOICE_SERVER=" + relay.Endpoint(), "KRV_VOICE_TEST_ROOM=" + keyhex},
                 dir, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("krv voice: room authorized\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find(keyhex), std::string::npos) << "the capability never reaches a log";
    EXPECT_EQ(r.err.find(keyhex), std::string::npos);
    EXPECT_EQ(r.err.find(token), std::string::npos) << "nor the room token";
    const auto stats = relay.Get();
    ASSERT_EQ(stats.members.size(), 1u);
    EXPECT_EQ(stats.members[0].name, "Tester");
    EXPECT_EQ(stats.members[0].seat, 0);
    EXPECT_GE(stats.frames.size(), 10u) << r.err;
    EXPECT_EQ(stats.badFrames, 0);
    for (const auto &f : stats.frames) EXPECT_EQ(f.mask, 0x0002);
}

}  // namespace
