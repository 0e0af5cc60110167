// The voice thread against the fake voice relay on 127.0.0.1 over TLS, in this process: the room
// authorised by the capability, a peer's Opus frames decoded and mixed, push-to-talk by synthetic
// SDL key events sending "VXV1" frames the relay checks, a refused capability retried, and the
// thread joined by the shutdown. SDL's dummy audio driver has no microphone; the disk driver
// records from a file made from a WAV the test writes. With the stand-in WebRTC library the room's
// peer is reached directly: the test answers the thread's offer with a connection of its own and
// the audio travels as RTP on the two tracks.
#include <SDL3/SDL.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "loop_server.h"
#include "port/update/update_sign.h"
#include "test_support.h"
#include "voice_fixture.h"
#include "voice_relay.h"

namespace {
using namespace voicetest;
using loopkit::LoopServer;
constexpr int kWaitMs = 15000;

int Threads(const char *name) {
    int n = 0;
    DIR *d = opendir("/proc/self/task");
    while (dirent *e = d ? readdir(d) : nullptr) {
        if (e->d_name[0] == '.') continue;
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string line;
        std::getline(comm, line);
        n += line == name;
    }
    if (d) closedir(d);
    return n;
}

// No thread of that name is left: a joined thread may stay listed for a moment after the join.
bool Gone(const char *name) {
    return LoopServer::WaitFor([name] { return Threads(name) == 0; }, 2000);
}

PortVoiceState State() {
    PortVoiceState s{};
    PortVoice_State(&s);
    return s;
}

class VoiceThreadTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        ASSERT_TRUE(voice::opus.load()) << "the test needs libopus.so.0";
    }
    void TearDown() override {
        VoiceTest::TearDown();
        SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
        SDL_ResetHint(SDL_HINT_AUDIO_DISK_INPUT_FILE);
        SDL_ResetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE);
        unsetenv("KRV_SIGNAL_TEST_CA");
        voice::SetRtcLibraryForTest(nullptr);
    }
    // A clean start with voice on, the microphone as asked, the test CA and an audio driver (a
    // hint: SDL reads the environment once).
    void Start(const char *driver, bool micMuted) {
        Reset({{"voice_enabled", 1}, {"voice_mic_muted", micMuted ? 1 : 0}, {"voice_mode", 0}});
        setenv("KRV_SIGNAL_TEST_CA", pki.CaPath().c_str(), 1);
        SDL_SetHint(SDL_HINT_AUDIO_DRIVER, driver);
        Port_EnvResetForTest();
    }
    std::string dir = Test_TempDir("voice_thread");
    loopkit::TestPki pki{dir, "ca"};
    loopkit::FakeVoiceRelay relay{&pki};
};

TEST_F(VoiceThreadTest, DummyDriverListensWithoutAMicrophone) {
    Start("dummy", false);
    relay.AddRoom("tag/ROOM01", Cap());
    relay.AddFakePeer("tag/ROOM01", 77, 1, "Far");
    PortVoice_Session(2, relay.Endpoint().c_str(), "ROOM01", Cap().c_str(), 0, "Near");
    ASSERT_TRUE(LoopServer::WaitFor([] { return State().connected == 1 && State().count == 1; }, kWaitMs))
        << State().status;
    EXPECT_TRUE(LoopServer::WaitFor([] { return std::string(State().status) == "Listening; microphone unavailable."; },
                                    kWaitMs))
        << State().status;
    const PortVoiceState s = State();
    EXPECT_EQ(s.capture, 0);
    EXPECT_EQ(s.sessionMode, 2);
    EXPECT_EQ(s.peers[0].id, 77u);
    EXPECT_STREQ(s.peers[0].name, "Far");
    const auto members = relay.Get().members;
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "Near");
    EXPECT_EQ(members[0].seat, 0);
    EXPECT_TRUE(LoopServer::WaitFor([&] { return relay.Get().pings >= 1; }, kWaitMs));
    // Threads the voice thread starts carry its name until they name themselves.
    EXPECT_GE(Threads("KRV voice audio"), 1);
    PortVoice_Shutdown();
    EXPECT_TRUE(Gone("KRV voice audio"));
    EXPECT_TRUE(Gone("KRV voice TLS"));
}

TEST_F(VoiceThreadTest, RefusedCapabilityIsRetried) {
    Start("dummy", true);
    relay.AddRoom("duel/ROOM02", Cap(64, 'a'));
    PortVoice_Session(1, relay.Endpoint().c_str(), "ROOM02", Cap(64, 'b').c_str(), 0, "Near");
    ASSERT_TRUE(LoopServer::WaitFor([&] { return relay.Get().refused >= 2; }, kWaitMs)) << State().status;
    const PortVoiceState s = State();
    EXPECT_EQ(s.connected, 0);
    EXPECT_EQ(voice::SelfId().load(), 0u);
    // Every retry waits 2 s: the two refusals took at least that long.
    EXPECT_LE(relay.Get().refused, 3);
    PortVoice_Leave(1);
    EXPECT_TRUE(
        LoopServer::WaitFor([] { return std::string(State().status) == "Voice ready; join an online room."; }, kWaitMs))
        << State().status;
    PortVoice_Shutdown();
    EXPECT_TRUE(Gone("KRV voice TLS"));
}

// Tests fork this program to run sessions in children: a child has none of the parent's threads,
// so it forgets the voice thread (joining it would wait forever) and starts its own.
TEST_F(VoiceThreadTest, AForkedChildStartsItsOwnThread) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer starts no thread after a fork";
#endif
    Start("dummy", true);
    relay.AddRoom("duel/ROOM03", Cap());
    PortVoice_Session(1, relay.Endpoint().c_str(), "ROOM03", Cap().c_str(), 0, "Near");
    ASSERT_TRUE(LoopServer::WaitFor([] { return State().connected == 1; }, kWaitMs)) << State().status;
    // The thread idles without a session at the fork, so that no other thread of the parent holds
    // the memory allocator's lock then (the child would wait for it forever).
    PortVoice_Leave(1);
    ASSERT_TRUE(LoopServer::WaitFor([] { return std::string(State().status) == "Voice ready; join an online room."; },
                                    kWaitMs));
    ASSERT_TRUE(LoopServer::WaitFor([] { return Threads("KRV voice TLS") == 0; }, kWaitMs));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing of the network here: the parent's TLS worker may have held its library's locks.
        alarm(20);
        PortVoice_Shutdown();
        PortVoiceOptions o{};
        PortVoice_Options(&o);
        o.enabled = 0;
        PortVoice_OptionsSet(&o);
        o.enabled = 1;
        PortVoice_OptionsSet(&o);  // starts a thread, idle without a session
        const bool started = LoopServer::WaitFor([] { return Threads("KRV voice audio") >= 1; }, 10000);
        PortVoice_Shutdown();
        _exit(started && Gone("KRV voice audio") ? 0 : 3);
    }
    int status = -1;
    const bool ended = LoopServer::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 30000);
    if (!ended) kill(child, SIGKILL), waitpid(child, &status, 0);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_GE(Threads("KRV voice audio"), 1) << "the parent's thread goes on";
    PortVoice_Shutdown();
}

TEST_F(VoiceThreadTest, DuelRoomEndToEnd) {
    // The microphone: the disk driver records the WAV's samples (44.1 kHz mono 16-bit, the
    // driver's recording format).
    const std::string wav = dir + "/speech.wav", raw = dir + "/speech.raw";
    Test_WriteFile(wav, ToneWav(44100, 10, 12000));
    SDL_AudioSpec spec{};
    Uint8 *pcm = nullptr;
    Uint32 pcmBytes = 0;
    ASSERT_TRUE(SDL_LoadWAV(wav.c_str(), &spec, &pcm, &pcmBytes)) << SDL_GetError();
    EXPECT_EQ(spec.freq, 44100);
    Test_WriteFile(raw, std::string(reinterpret_cast<char *>(pcm), pcmBytes));
    SDL_free(pcm);
    Start("disk", false);
    SDL_SetHint(SDL_HINT_AUDIO_DISK_INPUT_FILE, raw.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, (dir + "/played.raw").c_str());
    setenv("KRV_VOICE_SERVER", relay.Endpoint().c_str(), 1);
    Port_EnvResetForTest();

    unsigned char key[32];
    for (int i = 0; i < 32; i++) key[i] = static_cast<unsigned char>(0xA0 + i);
    std::string keyhex;
    for (unsigned char b : key) {
        char two[3];
        snprintf(two, sizeof two, "%02x", b);
        keyhex += two;
    }
    char token[65];
    UpdSha256_Hex(keyhex.data(), keyhex.size(), token);
    const std::string room = std::string("duel/") + token;
    relay.AddRoom(room, keyhex);
    relay.AddFakePeer(room, 77, 1, "Far");

    // The overlay's and the game's calls from another thread all along (the race detector's
    // build checks the record's lock and the slots' atomics against the voice thread).
    struct Caller {
        std::atomic<bool> stop{false};
        std::thread thread;
        ~Caller() {
            stop = true;
            if (thread.joinable()) thread.join();
        }
    } caller;
    std::atomic<bool> &stop = caller.stop;
    caller.thread = std::thread([&stop] {
        const float positions[8] = {};
        for (int i = 0; !stop.load() && i < 100000; i++) {
            PortVoiceState s{};
            PortVoice_State(&s);
            PortVoice_Mute(4242, i & 1);
            PortVoice_World(1, 0, 2, positions);
            SDL_Event e{};
            e.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
            PortVoice_Event(&e);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    testing::internal::CaptureStderr();
    PortVoice_DuelKey(key, 0, "Near");
    const bool ready = LoopServer::WaitFor(
        [] { return State().connected == 1 && std::string(State().status) == "Voice connected; relay available."; },
        kWaitMs);
    const PortVoiceState first = State();
    EXPECT_TRUE(ready) << first.status;
    EXPECT_EQ(first.capture, 1);
    const auto members = relay.Get().members;
    ASSERT_EQ(members.size(), 1u);
    const uint32_t self = members[0].id;
    EXPECT_EQ(voice::SelfId().load(), self);

    // The fake peer speaks: its frames are relayed, decoded and mixed.
    ToneEncoder tone;
    ASSERT_TRUE(tone.Ready());
    for (uint16_t seq = 1; seq <= 40; seq++) {
        relay.SendFrame(room, 77, seq, tone.Next(), 0x0001);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(LoopServer::WaitFor([] { return State().decoded >= 20; }, kWaitMs)) << State().decoded;
    PortVoiceState heard = State();
    EXPECT_GE(heard.received, 20u);
    EXPECT_GE(heard.relayed, 20u);
    EXPECT_EQ(heard.direct, 0u);
    EXPECT_EQ(heard.sent, 0u) << "push-to-talk is not held";
    EXPECT_TRUE(relay.Get().frames.empty());

    // Push-to-talk held by the key event: voiced frames leave for seat 1 only.
    SDL_Event down{};
    down.type = SDL_EVENT_KEY_DOWN;
    down.key.scancode = SDL_SCANCODE_F8;
    PortVoice_Event(&down);
    ASSERT_TRUE(LoopServer::WaitFor([&] { return relay.Get().frames.size() >= 20; }, kWaitMs)) << State().status;
    const PortVoiceState talking = State();
    EXPECT_EQ(talking.transmitting, 1);
    EXPECT_EQ(talking.speaking, 1);
    EXPECT_GT(talking.level, 0.1f);
    SDL_Event up = down;
    up.type = SDL_EVENT_KEY_UP;
    PortVoice_Event(&up);
    EXPECT_TRUE(LoopServer::WaitFor([] { return State().transmitting == 0; }, kWaitMs));
    const auto stats = relay.Get();
    EXPECT_EQ(stats.badFrames, 0);
    for (size_t i = 0; i < stats.frames.size(); i++) {
        EXPECT_EQ(stats.frames[i].from, self);
        EXPECT_EQ(stats.frames[i].mask, 0x0002);
        EXPECT_EQ(stats.frames[i].seq, i) << "sequences count from 0 without gaps";
        EXPECT_FALSE(stats.frames[i].payload.empty());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t after = relay.Get().frames.size();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(relay.Get().frames.size(), after) << "released: nothing more is sent";

    stop = true;
    caller.thread.join();
    PortVoice_Shutdown();
    EXPECT_TRUE(Gone("KRV voice audio"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("krv voice: room authorized\n"), std::string::npos) << err;
    EXPECT_NE(err.find("krv voice devices: backend=host-audio capture=0 playback=1\n"), std::string::npos) << err;
    EXPECT_EQ(err.find(keyhex), std::string::npos) << "the capability never reaches a log";
    EXPECT_EQ(err.find(token), std::string::npos) << "nor the room token";
}

// The far side of a direct connection: a connection of the stand-in library made by the test,
// its answer and the RTP packets its track received (the library's thread writes them).
struct FarPeer {
    std::mutex lock;
    std::string answer;
    std::vector<std::string> packets;
};
FarPeer gFar;

TEST_F(VoiceThreadTest, TheRoomsPeerIsReachedDirectlyOverRtp) {
    constexpr uint32_t kFar = 5000;
    SDL_SharedObject *lib = SDL_LoadObject(FAKE_DATACHANNEL);
    ASSERT_NE(lib, nullptr);
#define FAR_ENTRY(name) auto name = reinterpret_cast<name##Fn>(SDL_LoadFunction(lib, #name))
    FAR_ENTRY(rtcCreatePeerConnection);
    FAR_ENTRY(rtcDeletePeerConnection);
    FAR_ENTRY(rtcSetLocalDescriptionCallback);
    FAR_ENTRY(rtcSetRemoteDescription);
    FAR_ENTRY(rtcSetLocalDescription);
    FAR_ENTRY(rtcSetMessageCallback);
    FAR_ENTRY(rtcSendMessage);
    FAR_ENTRY(rtcIsOpen);
    FAR_ENTRY(rtcAddTrackEx);
#undef FAR_ENTRY
    ASSERT_TRUE(rtcCreatePeerConnection && rtcAddTrackEx && rtcIsOpen);
    {
        std::lock_guard<std::mutex> guard(gFar.lock);
        gFar.answer.clear();
        gFar.packets.clear();
    }

    const std::string raw = dir + "/tone.raw";
    std::string tone;
    for (int i = 0; i < 44100 * 10; i++) {
        const int16_t v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
        tone.append(reinterpret_cast<const char *>(&v), 2);
    }
    Test_WriteFile(raw, tone);
    Start("disk", false);
    SDL_SetHint(SDL_HINT_AUDIO_DISK_INPUT_FILE, raw.c_str());
    SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, (dir + "/played.raw").c_str());
    voice::SetRtcLibraryForTest(FAKE_DATACHANNEL);
    relay.AddRoom("duel/ROOM05", Cap());
    relay.AddFakePeer("duel/ROOM05", kFar, 1, "Far");  // above the relay's own ids: the thread offers
    PortVoice_Session(1, relay.Endpoint().c_str(), "ROOM05", Cap().c_str(), 0, "Near");

    // The thread (the lower id) offers through the relay.
    std::string offer;
    ASSERT_TRUE(LoopServer::WaitFor(
        [&] {
            for (const std::string &text : relay.Get().texts) {
                const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
                if (j.is_object() && j.value("type", "") == "signal" && j.value("to", 0u) == kFar &&
                    j["signal"].is_object() && j["signal"].value("type", "") == "offer")
                    offer = j["signal"].value("sdp", "");
            }
            return !offer.empty();
        },
        kWaitMs))
        << State().status;
    const uint32_t self = voice::SelfId().load();
    ASSERT_LT(self, kFar);
    EXPECT_NE(offer.find("m=audio"), std::string::npos) << offer;

    rtcConfiguration config{};
    config.disableAutoNegotiation = true;
    const int pc = rtcCreatePeerConnection(&config);
    ASSERT_GE(pc, 0);
    rtcSetLocalDescriptionCallback(pc, [](int, const char *sdp, const char *, void *) {
        std::lock_guard<std::mutex> guard(gFar.lock);
        gFar.answer = sdp;
    });
    rtcTrackInit init{};
    init.direction = RTC_DIRECTION_SENDRECV;
    init.codec = RTC_CODEC_OPUS;
    init.payloadType = 111;
    init.ssrc = kFar + voice::kSsrcBase;
    init.mid = "voice";
    const int track = rtcAddTrackEx(pc, &init);
    ASSERT_GE(track, 0);
    rtcSetMessageCallback(track, [](int, const char *data, int size, void *) {
        std::lock_guard<std::mutex> guard(gFar.lock);
        if (size > 0) gFar.packets.emplace_back(data, static_cast<size_t>(size));
    });
    ASSERT_EQ(rtcSetRemoteDescription(pc, offer.c_str(), "offer"), 0);
    ASSERT_EQ(rtcSetLocalDescription(pc, "answer"), 0);
    std::string answer;
    ASSERT_TRUE(LoopServer::WaitFor(
        [&] {
            std::lock_guard<std::mutex> guard(gFar.lock);
            answer = gFar.answer;
            return !answer.empty();
        },
        kWaitMs));
    const nlohmann::json signal = {
        {"type", "signal"}, {"from", kFar}, {"signal", {{"type", "answer"}, {"sdp", answer}}}};
    relay.SendToRoom("duel/ROOM05", {signal.dump(), false});
    ASSERT_TRUE(LoopServer::WaitFor([] { return std::string(State().status) == "Voice connected directly."; }, kWaitMs))
        << State().status;
    ASSERT_TRUE(LoopServer::WaitFor([&] { return rtcIsOpen(track); }, kWaitMs));
    EXPECT_EQ(State().peers[0].direct, 1);

    // The far side speaks on its track: the packets are played as direct audio.
    ToneEncoder encoder;
    ASSERT_TRUE(encoder.Ready());
    for (uint16_t seq = 1; seq <= 40; seq++) {
        const std::string payload = encoder.Next();
        uint8_t packet[12 + 512];
        const size_t n = voice::RtpPacket(packet, sizeof packet, seq, seq * 960u, init.ssrc,
                                          reinterpret_cast<const uint8_t *>(payload.data()), payload.size());
        ASSERT_GT(n, 0u);
        ASSERT_EQ(rtcSendMessage(track, reinterpret_cast<const char *>(packet), static_cast<int>(n)),
                  static_cast<int>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(LoopServer::WaitFor([] { return State().decoded >= 20; }, kWaitMs)) << State().decoded;
    const PortVoiceState heard = State();
    EXPECT_GE(heard.direct, 20u);
    EXPECT_EQ(heard.relayed, 0u);

    // Push-to-talk: the thread's frames leave as RTP on the track, none through the relay.
    SDL_Event down{};
    down.type = SDL_EVENT_KEY_DOWN;
    down.key.scancode = SDL_SCANCODE_F8;
    PortVoice_Event(&down);
    EXPECT_TRUE(LoopServer::WaitFor(
        [] {
            std::lock_guard<std::mutex> guard(gFar.lock);
            return gFar.packets.size() >= 20;
        },
        kWaitMs))
        << State().status;
    SDL_Event up = down;
    up.type = SDL_EVENT_KEY_UP;
    PortVoice_Event(&up);
    EXPECT_TRUE(LoopServer::WaitFor([] { return State().transmitting == 0; }, kWaitMs));
    std::vector<std::string> got;
    {
        std::lock_guard<std::mutex> guard(gFar.lock);
        got = gFar.packets;
    }
    ASSERT_GE(got.size(), 20u);
    auto be = [](const std::string &p, size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) v = v << 8 | static_cast<uint8_t>(p[at + i]);
        return v;
    };
    for (size_t i = 0; i < got.size(); i++) {
        const std::string &p = got[i];
        ASSERT_GT(p.size(), 12u);
        EXPECT_EQ(static_cast<uint8_t>(p[0]), 0x80);
        EXPECT_EQ(static_cast<uint8_t>(p[1]), 111);
        EXPECT_EQ(be(p, 8, 4), self + voice::kSsrcBase);
        if (i == 0) continue;
        EXPECT_EQ(be(p, 2, 2), (be(got[i - 1], 2, 2) + 1) & 0xFFFF) << "sequences without gaps";
        const uint32_t step = be(p, 4, 4) - be(got[i - 1], 4, 4);
        EXPECT_TRUE(step > 0 && step % 960 == 0) << step;
    }
    EXPECT_TRUE(relay.Get().frames.empty()) << "a direct peer is not in the relay mask";

    PortVoice_Shutdown();
    rtcDeletePeerConnection(pc);
    voice::SetRtcLibraryForTest(nullptr);
    SDL_UnloadObject(lib);
}

}  // namespace
