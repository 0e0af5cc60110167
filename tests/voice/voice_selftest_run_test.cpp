// The voice self-test in the whole program: two copies of the game on this computer run it against
// each other (seats 0 and 1) with a WAV file for a microphone, in a room of a random key the test
// hands both; one of them audits its microphone through the phases of its options. Through the fake relay each hears
// the other's relayed frames; without a relay they meet through the fake worker API's rendezvous, negotiate their
// WebRTC connection through its "signal" commands with the stand-in library in lib/, and hear each other directly only.
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fake_worker_api.h"
#include "loop_server.h"
#include "port/update/update_sign.h"
#include "port/voice/voice_chat.h"
#include "support/game_run.h"
#include "support/test_support.h"
#include "voice_fixture.h"
#include "voice_relay.h"

namespace {

struct Counters {
    bool found = false;
    unsigned sent = 0, received = 0, direct = 0, relay = 0, decoded = 0;
    int peers = 0;
};

Counters Result(const std::string &err) {
    static const std::regex line(
        "krv voice test: sent=(\\d+) received=(\\d+) direct=(\\d+) relay=(\\d+) peers=(-?\\d+) decoded=(\\d+)\n");
    std::smatch m;
    Counters c;
    if (!std::regex_search(err, m, line)) return c;
    c.found = true;
    c.sent = static_cast<unsigned>(std::stoul(m[1]));
    c.received = static_cast<unsigned>(std::stoul(m[2]));
    c.direct = static_cast<unsigned>(std::stoul(m[3]));
    c.relay = static_cast<unsigned>(std::stoul(m[4]));
    c.peers = std::stoi(m[5]);
    c.decoded = static_cast<unsigned>(std::stoul(m[6]));
    return c;
}

std::string RandomKeyHex() {
    unsigned char key[32];
    EXPECT_EQ(PortVoice_NewKey(key), 1);
    std::string hex;
    for (unsigned char b : key) {
        char two[3];
        snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// The share of the recorded output's frames that hold sound.
double HeardShare(const std::string &path) {
    const std::string pcm = Test_FileExists(path) ? Test_ReadFile(path) : "";
    const size_t frames = pcm.size() / 640;
    if (!frames) return 0;
    size_t loud = 0;
    for (size_t f = 0; f < frames; f++) {
        size_t nonzero = 0;
        for (size_t i = f * 640; i < (f + 1) * 640; i++) nonzero += pcm[i] != 0;
        loud += nonzero > 320;
    }
    return static_cast<double>(loud) / static_cast<double>(frames);
}

// The environment of one copy of the self-test.
std::vector<std::string> SelfTestEnv(const std::string &dir, int seat, const std::string &keyhex, int seconds) {
    return {"QOR_DATA",
            "QOR_SETTINGS=" + dir + "/settings.txt",
            "KRV_RENDER_TEST=1",
            "QOR_GS=off",
            "QOR_NOSOUND=1",
            "SDL_AUDIO_DRIVER=dummy",
            "KRV_VOICE_SELFTEST=1",
            "KRV_VOICE_TEST_SEAT=" + std::to_string(seat),
            "KRV_VOICE_TEST_KEY=" + keyhex,
            "KRV_VOICE_TEST_SECONDS=" + std::to_string(seconds),
            "KRV_VOICE_TEST_FILE=" + dir + "/speech.wav",
            "KRV_VOICE_TEST_RECEIVE_PCM=" + dir + "/received.pcm",
            "KRV_SIGNAL_SESSION_DIR=" + dir + "/network"};
}

// Both copies at once; their results in seat order.
void RunBoth(const std::string dirs[2], const std::vector<std::string> env[2], TestRunResult r[2]) {
    std::thread other([&] { r[1] = Test_Run({dirs[1] + "/Zarnoth"}, env[1], dirs[1], 60); });
    r[0] = Test_Run({dirs[0] + "/Zarnoth"}, env[0], dirs[0], 60);
    other.join();
}

TEST(VoiceSelfTestRun, TwoCopiesHearEachOtherThroughTheRelay) {
    const std::string dirs[2] = {Test_InstallGame("voice-selftest-a"), Test_InstallGame("voice-selftest-b")};
    loopkit::TestPki pki(dirs[0], "ca");
    loopkit::FakeVoiceRelay relay(&pki);
    const std::string keyhex = RandomKeyHex();
    char token[65];
    UpdSha256_Hex(keyhex.data(), keyhex.size(), token);
    relay.AddRoom(std::string("duel/") + token, keyhex);
    std::vector<std::string> env[2];
    for (int k = 0; k < 2; k++) {
        Test_WriteFile(dirs[k] + "/speech.wav", voicetest::ToneWav(22050, 3, 12000));
        Test_WriteFile(dirs[k] + "/settings.txt", "voice_mic_muted=0\nvoice_mode=1\n");
        env[k] = SelfTestEnv(dirs[k], k, keyhex, 20);
        env[k].push_back("KRV_VOICE_SERVER=" + relay.Endpoint());
        env[k].push_back("KRV_SIGNAL_TEST_CA=" + pki.CaPath());
    }
    env[0].push_back("KRV_VOICE_TEST_MUTE=1");  // seat 0 audits its microphone as it goes
    TestRunResult r[2];
    RunBoth(dirs, env, r);
    // Phase 1 (6 to 12 s) mutes the microphone, phase 3 (from 18 s) chooses none.
    EXPECT_TRUE(std::regex_search(
        r[0].err, std::regex("krv mic audit: ms=\\d+ phase=1 status=2 sent=\\d+ received=\\d+ capture=1\n")))
        << r[0].err;
    EXPECT_TRUE(std::regex_search(
        r[0].err, std::regex("krv mic audit: ms=\\d+ phase=3 status=2 sent=\\d+ received=\\d+ capture=0\n")))
        << r[0].err;
    EXPECT_EQ(r[1].err.find("krv mic audit:"), std::string::npos);
    const auto stats = relay.Get();
    // The audit's change of microphone restarts seat 0's session: it joins again.
    std::set<std::string> names;
    for (const auto &m : stats.members) names.insert(m.name + "/" + std::to_string(m.seat));
    EXPECT_EQ(names, (std::set<std::string>{"Voice A/0", "Voice B/1"}));
    EXPECT_EQ(stats.badFrames, 0);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(r[k].status, 0) << k << ": " << r[k].err;
        const Counters c = Result(r[k].err);
        ASSERT_TRUE(c.found) << r[k].err;
        EXPECT_GT(c.sent, 20u) << r[k].err;
        EXPECT_GT(c.received, 20u);
        EXPECT_GT(c.decoded, 20u);
        EXPECT_EQ(c.received, c.relay) << "no library: everything came through the relay";
        EXPECT_GE(c.peers, 1);
        EXPECT_NE(r[k].err.find("krv voice: room authorized\n"), std::string::npos);
        EXPECT_NE(r[k].err.find("krv voice stats: peers=1 "), std::string::npos);
        EXPECT_EQ(r[k].err.find(keyhex.substr(16)), std::string::npos) << "the key never reaches a log";
        EXPECT_GT(HeardShare(dirs[k] + "/received.pcm"), 0.3) << "the other copy's tone was played";
    }
}

TEST(VoiceSelfTestRun, WithoutARelayTheCopiesMeetThroughTheBackendAndTalkDirectly) {
    const std::string dirs[2] = {Test_InstallGame("voice-selftest-direct-a"),
                                 Test_InstallGame("voice-selftest-direct-b")};
    loopkit::TestPki pki(dirs[0], "ca");
    loopkit::FakeWorkerApi api(&pki);
    const std::string host = "\"" + api.Host() + "\"";
    const std::string keyhex = RandomKeyHex();
    std::vector<std::string> env[2];
    for (int k = 0; k < 2; k++) {
        std::filesystem::create_directories(dirs[k] + "/lib");
        std::filesystem::copy_file(FAKE_DATACHANNEL, dirs[k] + "/lib/libdatachannel.so",
                                   std::filesystem::copy_options::overwrite_existing);
        Test_WriteFile(dirs[k] + "/speech.wav", voicetest::ToneWav(16000, 2, 12000));
        Test_WriteFile(
            dirs[k] + "/settings.txt",
            "voice_mic_muted=0\nvoice_mode=1\nonline_worker_host=" + host +
                "\nonline_primary_host=\"http://127.0.0.1:9\"\nonline_secondary_host=\"http://127.0.0.1:9\"\n");
        env[k] = SelfTestEnv(dirs[k], k, keyhex, 20);
        env[k].push_back("KRV_VOICE_SERVER");
        env[k].push_back("KRV_SIGNAL_TEST_CA=" + pki.CaPath());
    }
    TestRunResult r[2];
    RunBoth(dirs, env, r);
    // The rendezvous: both asked with the same token, one room was made.
    const auto asks = api.Rooms().Calls("voice");
    ASSERT_GE(asks.size(), 2u);
    char token[65];
    UpdSha256_Hex(keyhex.data(), keyhex.size(), token);
    for (const auto &call : asks) EXPECT_EQ(call.args.value("token", ""), token);
    // The offer and the answer travelled as signals with revisions.
    bool offer = false, answer = false;
    for (const auto &call : api.Rooms().Calls("signal")) {
        const std::string kind = call.args.value("kind", "");
        EXPECT_EQ(call.args.value("channel", ""), "voice");
        offer = offer || (kind == "offer" && call.args["body"].value("revision", 0u) >= 1);
        answer = answer || (kind == "answer" && call.args["body"].value("revision", 0u) >= 1);
    }
    EXPECT_TRUE(offer && answer);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(r[k].status, 0) << k << ": " << r[k].err;
        EXPECT_NE(r[k].err.find("voice manual rendezvous: enabled=1 seat=" + std::to_string(k) + "\n"),
                  std::string::npos)
            << r[k].err;
        const Counters c = Result(r[k].err);
        ASSERT_TRUE(c.found) << r[k].err;
        EXPECT_GT(c.sent, 20u) << r[k].err;
        EXPECT_GT(c.decoded, 20u);
        EXPECT_GT(c.direct, 20u);
        EXPECT_EQ(c.relay, 0u) << "a direct session has no relay";
        EXPECT_EQ(r[k].err.find(keyhex.substr(16)), std::string::npos) << "the key never reaches a log";
        EXPECT_GT(HeardShare(dirs[k] + "/received.pcm"), 0.2) << "the other copy's tone was played";
    }
}

}  // namespace
