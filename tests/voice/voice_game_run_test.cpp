// Voice chat in the whole program: the game plays a duel of the synthetic data with the voice
// test room switch, so its voice thread joins the fake relay's duel room over TLS, is authorised,
// and with voice activation sends the microphone's tone (the disk driver recording from a WAV's
// samples) as "VXV1" frames the relay checks; the capability never appears in the output. Two
// games with the stand-in WebRTC library in their lib/ folders meet in one room, negotiate through
// the relay and go on hearing each other with the relay's audio stopped. The gameplay fixture
// switches voice off and on during a tag battle.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

// The share of a played file, in fifty equal parts, that holds sound: the mix is exact zeros while
// nothing is decoded, whatever sample format the disk driver writes.
double SoundShare(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t part = bytes.size() / 50;
    if (!part) return 0;
    int loud = 0;
    for (size_t k = 0; k < 50; k++) {
        size_t nonzero = 0;
        for (size_t i = k * part; i < (k + 1) * part; i++) nonzero += bytes[i] != 0;
        loud += nonzero * 2 > part;
    }
    return loud / 50.0;
}

TEST(VoiceGameRun, TwoGamesHearEachOtherDirectly) {
    const std::string dirs[2] = {Test_InstallGame("voice-direct-a"), Test_InstallGame("voice-direct-b")};
    loopkit::TestPki pki(dirs[0], "ca");
    loopkit::FakeVoiceRelay relay(&pki);
    std::string keyhex;
    for (int i = 0; i < 32; i++) {
        char two[3];
        snprintf(two, sizeof two, "%02x", 0x60 + i);
        keyhex += two;
    }
    char token[65];
    UpdSha256_Hex(keyhex.data(), keyhex.size(), token);
    relay.AddRoom(std::string("duel/") + token, keyhex);
    std::vector<std::string> env[2];
    for (int k = 0; k < 2; k++) {
        const std::string &dir = dirs[k];
        std::filesystem::create_directories(dir + "/lib");
        std::filesystem::copy_file(FAKE_DATACHANNEL, dir + "/lib/libdatachannel.so",
                                   std::filesystem::copy_options::overwrite_existing);
        Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(2, 29, 400));
        Test_WriteFile(dir + "/speech.raw", ToneRaw(14));
        Test_WriteFile(dir + "/settings.txt", "voice_mic_muted=0\nvoice_mode=1\n");
        env[k] = {"QOR_DATA",
                  "QOR_SETTINGS=" + dir + "/settings.txt",
                  "KRV_RENDER_TEST=1",
                  "KRV_BATTLE_FRAMES=420",
                  "QOR_GS=off",
                  "QOR_PACED=1",
                  "QOR_PAD_PLAY",
                  "QOR_DEMO",
                  "QOR_REPLAY=" + dir + "/duel.rep",
                  "QOR_NOSOUND=1",
                  "SDL_AUDIO_DRIVER=disk",
                  "SDL_AUDIO_DISK_INPUT_FILE=" + dir + "/speech.raw",
                  "SDL_AUDIO_DISK_OUTPUT_FILE=" + dir + "/played.raw",
                  "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                  "KRV_VOICE_SERVER=" + relay.Endpoint(),
                  "KRV_VOICE_TEST_ROOM=" + keyhex};
    }
    TestRunResult r[2];
    std::thread other([&] { r[1] = Test_Run({dirs[1] + "/Zarnoth"}, env[1], dirs[1], 120); });
    r[0] = Test_Run({dirs[0] + "/Zarnoth"}, env[0], dirs[0], 120);
    other.join();
    const auto stats = relay.Get();
    bool offer = false, answer = false;
    for (const std::string &text : stats.texts) {
        offer = offer || text.find("\"type\":\"offer\"") != std::string::npos;
        answer = answer || text.find("\"type\":\"answer\"") != std::string::npos;
    }
    EXPECT_TRUE(offer && answer) << "negotiated through the relay";
    ASSERT_EQ(stats.members.size(), 2u);
    // Seven seconds of voice activation each: through the relay alone that is some 600 frames.
    EXPECT_LT(stats.frames.size(), 100u) << "the relay's audio stops once the peers are direct";
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(r[k].status, 0) << r[k].out << r[k].err;
        EXPECT_NE(r[k].err.find("krv voice: room authorized\n"), std::string::npos) << r[k].err;
        EXPECT_EQ(r[k].err.find(keyhex), std::string::npos) << "the capability never reaches a log";
        // The far tone plays for most of the run: far longer than the few relayed frames last (each
        // gives 20 ms, and at most 40 ms of concealment after it).
        EXPECT_GT(SoundShare(dirs[k] + "/played.raw"), 0.45) << k << ": " << stats.frames.size() << " relayed";
    }
}

// The gameplay fixture in a headless ten-actor tag battle of the synthetic data: every world call
// of the fight (mode 2) drives it, so voice goes on and off each period while the battle runs.
TEST(VoiceGameRun, TheGameplayFixtureSwitchesVoiceDuringATagBattle) {
    const std::string dir = Test_InstallGame("voice-gameplay-fixture");
    // As the tag battle runs elsewhere: fighters without motions and bodies, no time limit, and
    // Start taps to skip the opening lines.
    for (const char *f : {"phnvus2/01754.bin", "phnvus2/01759.bin", "phnvus2/02250.bin", "phnvus2/02251.bin",
                          "phnvus2/02252.bin", "phnvus2/02253.bin", "phnvus2/02254.bin", "phnvus2/02255.bin"})
        Test_WriteFile(dir + "/gamedata/" + f, std::string(2048, '\0'));
    Test_WriteFile(dir + "/duel.rep", Test_DuelReplayFile(0, 0, 3000, 1, false, 0));
    std::string pad;
    const std::string held("\xF7\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    const std::string released("\xFF\xFF\x80\x80\x80\x80\0\0\0\0\0\0\0\0\0\0\0\0", 18);
    for (int i = 0; i < 4000; i++) pad += held + held + released + released;
    Test_WriteFile(dir + "/start.pad", pad);
    const TestRunResult r =
        Test_Run({dir + "/Zarnoth"},
                 {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=420",
                  "QOR_PACED=1", "KRV_SEQ_TRACE=1", "QOR_GS=off", "QOR_NOSOUND=1", "SDL_AUDIO_DRIVER=dummy",
                  "QOR_REPLAY=" + dir + "/duel.rep", "QOR_PAD_PLAY=" + dir + "/start.pad", "KRV_TAG_ACTOR_TEST=10",
                  // A relay where nothing listens on this computer.
                  "KRV_VOICE_SERVER=https://127.0.0.1:9", "KRV_VOICE_GAME_TEST=1", "KRV_VOICE_GAME_PERIOD=300"},
                 dir, 120);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_NE(r.err.find("battle sequence: state 3"), std::string::npos) << r.err;
    // Phases of 500 ms (300 is raised): on, off, on ...
    const size_t on = r.err.find("voice gameplay fixture: phase=0 enabled=1\n");
    const size_t off = r.err.find("voice gameplay fixture: phase=1 enabled=0\n");
    const size_t again = r.err.find("voice gameplay fixture: phase=2 enabled=1\n");
    ASSERT_NE(on, std::string::npos) << r.err;
    ASSERT_NE(off, std::string::npos) << r.err;
    ASSERT_NE(again, std::string::npos) << r.err;
    EXPECT_LT(on, off);
    EXPECT_LT(off, again);
    // Each phase saved the options it set: muted, no microphone.
    const std::string settings = Test_FileExists(dir + "/settings.txt") ? Test_ReadFile(dir + "/settings.txt") : "";
    EXPECT_NE(settings.find("voice_mic_muted=1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("voice_input=\"@none\""), std::string::npos) << settings;
}

}  // namespace
