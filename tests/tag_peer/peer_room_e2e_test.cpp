// Three copies of the program in one peer room, met through the fake worker API over TLS (the test
// CA), each with the WebRTC library stand-in in its lib/ folder losing every fifth unreliable
// message: this copy opens the room through its tag session and hosts it; two more copies (this
// test program run again on a disabled child test) join by the code the host's room shows. Host
// and guests pass character select, load, arm and start; each copy takes 300 frames, the same in
// all three. The round ends back in character select, the host's link to member 3 is cut, and
// member 2's next snapshot has no member 3 while member 3's copy loses its room.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "common/tagroom/tag_kernel.h"
#include "fake_worker_api.h"
#include "loop_server.h"
#include "net/base_files.h"
#include "online/online_fixture.h"
#include "port/signal/identity.h"
#include "port/tagnet/peer_rtc.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_team_net.h"
#include "tag_rtc/rtc_fixture.h"
#include "tagnet/tag_net_session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kFrames = 300;
constexpr std::uint32_t kInputsAhead = 8;
constexpr int kRunMs = 90000;
constexpr std::uint32_t kCutMember = 3;

std::string Self() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

// One copy's set-up: the backend is the fake worker API, the identity folder its own, the data
// identity its own three base programs, the library stand-in bound from `lib`.
void Prepare(const std::string &ca, const std::string &worker, const std::string &identity, const std::string &lib,
             const std::string &logs, TestBaseFiles *files) {
    Online_Reset(ca);
    unsetenv("KRV_TAG_SERVER");
    setenv("KRV_SIGNAL_SESSION_DIR", identity.c_str(), 1);
    setenv("FAKE_DATACHANNEL_LOSS", "5", 1);
    // Every trace on: the route reports, and the backend's commands and events.
    setenv("KRV_TAG_ROUTE_LOG", "1", 1);
    setenv("KRV_SIGNAL_DIAGNOSTICS", "1", 1);
    Port_EnvResetForTest();
    Port_SettingTextSave("online_worker_host", worker.c_str());
    Test_WriteBaseFiles(Test_TempDir("tag_peer_data"), files);
    setenv("QOR_DATA", files->root.c_str(), 1);
    Port_EnvResetForTest();
    Port_BuildIdentityResetForTest(files->table);
    PeerRtc_SetBaseForTest(lib.c_str());
    std::filesystem::create_directories(logs);
    TagNet_SetLogBaseForTest(logs.c_str());
}

void Send(std::uint32_t kind, const std::function<void(std::uint8_t *)> &fill = nullptr) {
    std::vector<std::uint8_t> r(kTtwRecordBytes);
    Ttw_Request(r.data(), kind, TagNet_State().state.epoch);
    if (fill) fill(r.data());
    TagNet_Request(r.data());
}

bool AllSeats(const TtRoom &r, int TtPlayer::*flag) {
    for (const TtPlayer &p : r.players)
        if (p.member && !(p.*flag)) return false;
    return Tt_Count(&r) > 0;
}

// One copy's player: answers each new room state as the screens and the battle would, sends its
// pads a few frames ahead in the fight, takes the frames the pump put into the receive ring and
// ends the round after 300 of them.
struct Player {
    bool host = false;
    std::vector<std::string> frames;
    std::uint32_t nextInput = 0;
    std::uint32_t revision = ~0u;
    int phase = -1;
    bool ended = false;         // this player's end of the round was sent
    bool backInSelect = false;  // the round ended and the room is back in character select
    std::uint32_t fightEpoch = 0;

    void React() {
        const TagNetState &s = TagNet_State();
        const TtRoom &r = s.state;
        const int seat = Tt_Seat(&r, s.member);
        if (seat < 0 || (r.revision == revision && r.phase == phase)) return;
        revision = r.revision;
        phase = r.phase;
        if (fightEpoch != 0 && r.epoch != fightEpoch && r.phase == TT_SELECT) backInSelect = true;
        if (backInSelect) return;
        const TtPlayer &me = r.players[seat];
        switch (r.phase) {
        case TT_LOBBY:
            if (host && Tt_Count(&r) >= 3) Send(TTW_SELECT);
            break;
        case TT_SELECT:
            if (!me.confirmed) {
                Send(TTW_CHOOSE, [&](std::uint8_t *p) { Ttw_Write(p + ttw::kArg0, 5 + static_cast<u32>(seat)); });
            } else if (host && AllSeats(r, &TtPlayer::confirmed)) {
                Send(TTW_LOAD, [&](std::uint8_t *p) { Ttw_Write64(p + ttw::kWide, Tt_LoadDigest(&r)); });
            }
            break;
        case TT_LOADING:
            if (!me.loaded) Send(TTW_LOADED, [&](std::uint8_t *p) { Ttw_Write64(p + ttw::kWide, r.load_digest); });
            else if (host && AllSeats(r, &TtPlayer::loaded)) Send(TTW_ARM);
            break;
        case TT_ARMED:
            if (!me.armed) Send(TTW_ACK);
            else if (host && AllSeats(r, &TtPlayer::armed)) Send(TTW_START);
            break;
        case TT_FIGHT:
            fightEpoch = r.epoch;
            if (host && ended && AllSeats(r, &TtPlayer::ended))
                Send(TTW_RESULT, [](std::uint8_t *p) { Ttw_Write(p + ttw::kArg0, 1); });  // back to the select
            break;
        default: break;
        }
    }
    void Fight() {
        TagNetState &s = TagNet_State();
        if (s.state.phase != TT_FIGHT || backInSelect) return;
        std::uint8_t pads[kTtSeats][kTtPadBytes];
        memset(pads, 0, sizeof pads);
        while (Tt_InputTake(&s.received, &pads[0][0]) == TT_OK) {
            if (frames.size() < kFrames) frames.emplace_back(reinterpret_cast<const char *>(pads), sizeof pads);
            memset(pads, 0, sizeof pads);
        }
        if (frames.size() >= kFrames) {
            if (!ended) {
                ended = true;
                Send(TTW_RESULT_ENDED);
            }
            return;
        }
        while (nextInput < frames.size() + kInputsAhead) {
            const std::uint32_t f = nextInput++;
            Send(TTW_INPUT, [&](std::uint8_t *p) {
                Ttw_Write(p + ttw::kArg0, f);
                std::uint8_t *pad = p + ttw::kArg1;
                Tt_NeutralPad(pad);
                pad[0] = static_cast<std::uint8_t>(s.member);
                pad[1] = static_cast<std::uint8_t>(f);
            });
        }
    }
    // One game frame: the pump, the answers, the fight, then the short idle pause.
    bool Step() {
        Port_TagPoll();
        if (TagNet_State().failed) return false;
        React();
        Fight();
        Port_TagYield();
        return !TagNet_State().failed;
    }
    std::string Digest() const {
        std::uint64_t h = 14695981039346656037ull;
        for (const std::string &f : frames)
            for (unsigned char c : f) h = (h ^ c) * 1099511628211ull;
        char out[24];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return out;
    }
    // Frames in which some seat other than this player's own carried a pad it sent itself.
    int FramesWithOthersPads() const {
        int n = 0;
        for (std::size_t f = 0; f < frames.size(); f++)
            for (int seat = 0; seat < kTtSeats; seat++) {
                const auto *pad = reinterpret_cast<const std::uint8_t *>(frames[f].data()) + seat * kTtPadBytes;
                if (pad[0] >= 2 && pad[0] <= 3 && pad[1] == static_cast<std::uint8_t>(f)) {
                    n++;
                    break;
                }
            }
        return n;
    }
};

// Steps until `done`; false when the session failed or the run's time ran out.
bool Play(Player &p, const std::function<bool()> &done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRunMs);
    while (Clock::now() < deadline) {
        if (!p.Step()) return false;
        if (done()) return true;
    }
    return false;
}

TEST(TagPeerRoomTest, HostAndTwoGuestsTakeTheSameFramesThenTheHostLosesOne) {
    const std::string dir = Test_TempDir("tag_peer_e2e");
    loopkit::TestPki pki(dir, "ca");
    loopkit::FakeWorkerApi api(&pki);
    const std::string lib = RtcProgramFolder("tag_peer_e2e_lib", FAKE_DATACHANNEL);
    TestBaseFiles files;
    Prepare(pki.CaPath(), api.Host(), dir + "/host-network", lib, dir + "/host/", &files);

    testing::internal::CaptureStderr();
    ASSERT_EQ(Port_TagConnect(Port_TagEndpoint()), 1) << TagNet_State().error;
    ASSERT_EQ(TagNet_State().peer_mode, 1);
    std::uint64_t content = 0;
    ASSERT_EQ(Port_TagDataFingerprint(&content), 1);
    Port_TagOpen(2, 1, 0, "Host", content);
    Player host;
    host.host = true;
    const bool open = Play(host, [] { return TagNet_State().state.phase == TT_LOBBY && TagNet_State().room_code[0]; });
    const std::string code = TagNet_State().room_code;

    TestRunResult child[2];
    std::atomic<int> childrenDone{0};
    std::vector<std::thread> guests;
    if (open)
        for (int i = 0; i < 2; i++)
            guests.emplace_back([&, i] {
                child[i] = Test_Run(
                    {Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=TagPeerRoomChild.DISABLED_Guest"},
                    {"ZARNOTH_TEST_TAG_CODE=" + code, "ZARNOTH_TEST_PEER_CA=" + pki.CaPath(),
                     "ZARNOTH_TEST_PEER_WORKER=" + api.Host(), "ZARNOTH_TEST_PEER_LIB=" + lib,
                     "ZARNOTH_TEST_PEER_DIR=" + dir + "/guest" + std::to_string(i)},
                    "", 60);
                childrenDone++;
            });
    // The fight, its 300 frames and the way back to character select.
    const bool fought = open && Play(host, [&] { return host.backInSelect && host.frames.size() >= kFrames; });
    // Both guests are back in the select too before the link to member 3 is cut.
    auto marked = [&](const char *what) {
        int n = 0;
        for (int i = 0; i < 2; i++) n += Test_FileExists(dir + "/guest" + std::to_string(i) + "/" + what);
        return n;
    };
    const bool bothInSelect = fought && Play(host, [&] { return marked("select") == 2 || childrenDone.load() > 0; });
    bool cut = false;
    if (bothInSelect && marked("select") == 2) {
        RtcPeer *peer = PeerRtc_FindMember(RtcSide::Room, kCutMember);
        if (peer && PeerRtc_Ready(RtcSide::Room)) {
            PeerRtc_Lib(RtcSide::Room).rtcClosePeerConnection(peer->pc.load());
            cut = true;
        }
    }
    // The host plays on until both copies have finished with the room.
    TtRoom afterCut{};
    bool cutSeen = false;
    const bool after = cut && Play(host, [&] {
                           // The host's own room as it was when member 3 left it (member 2 leaves later, at its end).
                           if (!cutSeen && Tt_Seat(&TagNet_State().state, kCutMember) < 0) {
                               cutSeen = true;
                               afterCut = TagNet_State().state;
                           }
                           return childrenDone.load() == 2;
                       });
    for (std::thread &t : guests) t.join();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string error = TagNet_State().error;
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
    Port_BuildIdentityResetForTest(nullptr);
    PeerRtc_SetBaseForTest(nullptr);
    KrvSignal_Close();

    ASSERT_TRUE(open) << error << err;
    EXPECT_TRUE(TagNet_CodeValid(code.c_str())) << code;
    EXPECT_TRUE(fought) << error << err;
    EXPECT_TRUE(bothInSelect) << error << child[0].out << child[0].err << child[1].out << child[1].err;
    EXPECT_TRUE(cut);
    EXPECT_TRUE(after) << error << err;
    ASSERT_EQ(host.frames.size(), kFrames);
    EXPECT_GT(host.FramesWithOthersPads(), static_cast<int>(kFrames / 2));  // the guests' inputs arrived
    // The same frames reached every copy.
    const std::string frames = "tag peer e2e frames=" + host.Digest() + "\n";
    int lostHost = 0, sawCut = 0;
    for (const TestRunResult &c : child) {
        EXPECT_EQ(c.status, 0) << c.out << c.err;
        EXPECT_NE(c.out.find("[  PASSED  ] 1 test"), std::string::npos) << c.out << c.err;
        EXPECT_NE(c.out.find(frames), std::string::npos) << c.out;
        lostHost += c.out.find("tag peer e2e member=3 lost the room\n") != std::string::npos;
        sawCut += c.out.find("tag peer e2e member=2 room without member 3\n") != std::string::npos;
    }
    EXPECT_EQ(lostHost, 1);
    EXPECT_EQ(sawCut, 1);
    // The host's own room has no member 3 either, and the backend saw the room and its signals.
    EXPECT_TRUE(cutSeen);
    EXPECT_LT(Tt_Seat(&afterCut, kCutMember), 0);
    EXPECT_GE(Tt_Seat(&afterCut, 2), 0);
    EXPECT_EQ(api.Rooms().Calls("create").size(), 1u);
    EXPECT_EQ(api.Rooms().Calls("join").size(), 2u);
    EXPECT_FALSE(api.Rooms().Calls("signal").empty());
    // Both links were made directly and reported; the cut one said it closed.
    size_t routes = 0;
    for (size_t at = err.find("tag P2P route=direct setup_ms="); at != std::string::npos;
         at = err.find("tag P2P route=direct setup_ms=", at + 1))
        routes++;
    EXPECT_EQ(routes, 2u) << err;
    EXPECT_NE(err.find("tag P2P transport closed after_ms="), std::string::npos) << err;
    // TURN credentials were handed out, and no copy printed them.
    EXPECT_FALSE(api.Rooms().Calls("turn_credentials").empty());
    for (const std::string &text : {err, child[0].err, child[1].err, child[0].out, child[1].out}) {
        EXPECT_EQ(text.find("secret-"), std::string::npos) << text;
        EXPECT_EQ(text.find("turn-"), std::string::npos) << text;
    }
}

// A guest's copy: joins the room by its code, plays through the fight, says what it took, then
// waits for the cut: member 2 until a snapshot lacks member 3, member 3 until its room is lost.
TEST(TagPeerRoomChild, DISABLED_Guest) {
    const char *code = getenv("ZARNOTH_TEST_TAG_CODE");
    const char *ca = getenv("ZARNOTH_TEST_PEER_CA");
    const char *worker = getenv("ZARNOTH_TEST_PEER_WORKER");
    const char *lib = getenv("ZARNOTH_TEST_PEER_LIB");
    const char *dir = getenv("ZARNOTH_TEST_PEER_DIR");
    ASSERT_TRUE(code && ca && worker && lib && dir);
    const std::string own = dir;
    const std::string sCode = code, sCa = ca, sWorker = worker, sLib = lib;
    TestBaseFiles files;
    Prepare(sCa, sWorker, own + "/network", sLib, own + "/logs/", &files);
    ASSERT_EQ(Port_TagJoinCode(sCode.c_str()), 1) << TagNet_State().error;
    Player guest;
    const bool fought = Play(guest, [&] { return guest.backInSelect && guest.frames.size() >= kFrames; });
    const std::uint32_t member = TagNet_State().member;
    EXPECT_TRUE(fought) << TagNet_State().error;
    EXPECT_TRUE(member == 2 || member == kCutMember) << member;
    std::printf("tag peer e2e frames=%s\n", guest.Digest().c_str());
    std::fflush(stdout);
    Test_WriteFile(own + "/select", "1");
    if (member == kCutMember) {
        const bool lost = !Play(guest, [] { return false; }) && TagNet_State().failed;
        EXPECT_TRUE(lost);
        if (lost) std::printf("tag peer e2e member=3 lost the room\n");
    } else {
        const bool seen = Play(guest, [] { return Tt_Seat(&TagNet_State().state, kCutMember) < 0; });
        EXPECT_TRUE(seen) << TagNet_State().error;
        if (seen) std::printf("tag peer e2e member=2 room without member 3\n");
    }
    std::fflush(stdout);
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
    KrvSignal_Close();
}

}  // namespace
