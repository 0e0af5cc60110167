// End to end through the tag session: two copies of this program, each with its own session and
// the WebRTC library stand-in in its program folder's lib/, in one room of the stand-in
// coordinator over TLS that offers direct links. Both take a direct ticket, the taglink prepares
// the armed room and commits once both are ready, and the coordinator grants the direct route for
// the fight's epoch; only then does the host start. The fight's frames reach both receive rings by
// the link (channel and relay); after 200 frames the stand-in sends "relay" and the fight goes on
// by the relay alone: 600 frames, the same in both copies at every 30th. The second copy is this
// test program run again on a disabled child test.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "net/base_files.h"
#include "port/tagnet/peer_rtc.h"
#include "port/tagnet/tag_team_direct.h"
#include "support/loop_server.h"
#include "support/tag_coordinator.h"
#include "tag_session/session_fixture.h"

namespace {

using namespace tagsession_test;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kFrames = 600;
constexpr std::size_t kRelayFrom = 200;
constexpr std::size_t kHashEvery = 30;
constexpr std::uint32_t kInputsAhead = 8;
constexpr int kRunMs = 60000;
constexpr int kRelayDelayMs = 60;  // the coordinator's answers: slower than the direct channel

std::string Self() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

void UseBaseFiles(TestBaseFiles *files) {
    Test_WriteBaseFiles(Test_TempDir("tag_direct_data"), files);
    setenv("QOR_DATA", files->root.c_str(), 1);
    Port_EnvResetForTest();
    Port_BuildIdentityResetForTest(files->table);
}

// A program folder whose lib/ holds the library stand-in.
std::string LibraryFolder(const std::string &name) {
    const std::string dir = Test_TempDir(name);
    std::filesystem::create_directories(dir + "/lib");
    std::filesystem::copy_file(FAKE_DATACHANNEL, dir + "/lib/libdatachannel.so",
                               std::filesystem::copy_options::overwrite_existing);
    return dir + "/";
}

void Send(std::uint32_t kind, const std::function<void(std::uint8_t *)> &fill = nullptr) {
    Record r = Request(kind, TagNet_State().state.epoch);
    if (fill) fill(r.data());
    TagNet_Request(r.data());
}

bool AllSeats(const TtRoom &r, int TtPlayer::*flag) {
    for (const TtPlayer &p : r.players)
        if (p.member && !(p.*flag)) return false;
    return Tt_Count(&r) > 0;
}

// One copy's player: the screens' answers, the host's start once the direct route is granted, the
// pads a few frames ahead and a running hash of the frames' pads at every 30th.
struct Player {
    bool host = false;
    std::size_t frames = 0;
    std::uint64_t hash = 14695981039346656037ull;
    std::string hashes;
    std::uint32_t nextInput = 0;
    std::uint32_t revision = ~0u;
    int phase = -1, route = -1;

    void React() {
        const TagNetState &s = TagNet_State();
        const TtRoom &r = s.state;
        const int seat = Tt_Seat(&r, s.member);
        if (seat < 0 || (r.revision == revision && r.phase == phase && s.tag_direct_route == route)) return;
        revision = r.revision;
        phase = r.phase;
        route = s.tag_direct_route;
        const TtPlayer &me = r.players[seat];
        switch (r.phase) {
        case TT_LOBBY:
            if (host && Tt_Count(&r) >= 2) Send(TTW_SELECT);
            break;
        case TT_SELECT:
            if (!me.confirmed) Send(TTW_CHOOSE, [&](std::uint8_t *p) { Ttw_Write(p + ttw::kArg0, host ? 5 : 6); });
            else if (host && AllSeats(r, &TtPlayer::confirmed))
                Send(TTW_LOAD, [&](std::uint8_t *p) { Ttw_Write64(p + ttw::kWide, Tt_LoadDigest(&r)); });
            break;
        case TT_LOADING:
            if (!me.loaded) Send(TTW_LOADED, [&](std::uint8_t *p) { Ttw_Write64(p + ttw::kWide, r.load_digest); });
            else if (host && AllSeats(r, &TtPlayer::loaded)) Send(TTW_ARM);
            break;
        case TT_ARMED:
            if (!me.armed) Send(TTW_ACK);
            else if (host && AllSeats(r, &TtPlayer::armed) && s.tag_direct_route) Send(TTW_START);
            break;
        default: break;
        }
    }
    void Fight() {
        TagNetState &s = TagNet_State();
        if (s.state.phase != TT_FIGHT) return;
        std::uint8_t pads[kTtSeats][kTtPadBytes];
        while (Tt_InputTake(&s.received, &pads[0][0]) == TT_OK) {
            if (frames >= kFrames) continue;
            for (int i = 0; i < 2 * kTtPadBytes; i++) hash = (hash ^ pads[0][i]) * 1099511628211ull;
            if (++frames % kHashEvery == 0) {
                char h[24];
                std::snprintf(h, sizeof h, "%016llx ", static_cast<unsigned long long>(hash));
                hashes += h;
            }
        }
        while (nextInput < frames + kInputsAhead) {
            const std::uint32_t f = nextInput++;
            Send(TTW_INPUT, [&](std::uint8_t *p) {
                Ttw_Write(p + ttw::kArg0, f);
                std::uint8_t *pad = p + ttw::kArg1;
                Tt_NeutralPad(pad);
                pad[0] = host ? 1 : 2;
                pad[1] = static_cast<std::uint8_t>(f);
            });
        }
    }
    bool Step() {
        Port_TagPoll();
        if (TagNet_State().failed) return false;
        React();
        Fight();
        Port_TagYield();
        return !TagNet_State().failed;
    }
};

bool Play(Player &p, const std::function<bool()> &done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRunMs);
    while (Clock::now() < deadline) {
        if (!p.Step()) return false;
        if (done()) return true;
    }
    return false;
}

TEST(TagDirectSessionTest, TwoCopiesFightOverTheDirectLinkThenByRelayAlone) {
    const std::string dir = Test_TempDir("tag_direct_session_e2e");
    loopkit::TestPki pki(dir, "ca");
    Online_Reset(pki.CaPath());
    loopkit::TagCoordinator server(loopkit::TagCoordinator::Link::WebSocket, &pki);
    server.OfferDirect(kRelayDelayMs);
    TestBaseFiles files;
    UseBaseFiles(&files);
    PeerRtc_ResetForTest();
    PeerRtc_SetBaseForTest(LibraryFolder("tag_direct_session_host").c_str());
    const std::string hostLogs = dir + "/host/", guestLogs = dir + "/guest/";
    std::filesystem::create_directories(hostLogs);
    std::filesystem::create_directories(guestLogs);
    TagNet_SetLogBaseForTest(hostLogs.c_str());
    const std::string endpoint = server.Url("https");

    testing::internal::CaptureStderr();
    ASSERT_EQ(Port_TagConnect(endpoint.c_str()), 1);
    std::uint64_t content = 0;
    ASSERT_EQ(Port_TagDataFingerprint(&content), 1);
    Port_TagOpen(2, 1, 0, "Host", content);
    Player host;
    host.host = true;
    bool open = Play(host, [] { return TagNet_State().state.phase == TT_LOBBY; });
    const std::string code = TagNet_State().room_code;

    TestRunResult child;
    std::atomic<bool> childDone{false};
    std::thread guest;
    if (open)
        guest = std::thread([&] {
            child = Test_Run(
                {Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=TagDirectSessionChild.DISABLED_Guest"},
                {"KRV_TAG_SERVER=" + endpoint, "KRV_SIGNAL_TEST_CA=" + pki.CaPath(), "ZARNOTH_TEST_TAG_CODE=" + code,
                 "ZARNOTH_TEST_TAG_LOGS=" + guestLogs},
                "", 70);
            childDone = true;
        });
    bool relayed = false;
    int relayedBefore = 0;
    const bool played = open && Play(host, [&] {
                            if (!relayed && host.frames >= kRelayFrom) {
                                relayed = true;
                                relayedBefore = server.TaglinkFramesRelayed();
                                server.TaglinkSend(code, "relay");
                            }
                            return host.frames >= kFrames && childDone.load();
                        });
    if (guest.joinable()) guest.join();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string error = TagNet_State().error;
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
    Port_BuildIdentityResetForTest(nullptr);
    PeerRtc_ResetForTest();

    ASSERT_TRUE(open) << error << err;
    EXPECT_TRUE(played) << error << err;
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_EQ(server.TaglinkCommits(), 1);
    EXPECT_NE(err.find("tag transport: paced-input=1 speed=114 relay-ping-ms="), std::string::npos) << err;
    EXPECT_NE(err.find(" direct=1\n"), std::string::npos) << err;
    EXPECT_NE(err.find("tag direct: committed epoch="), std::string::npos) << err;
    EXPECT_NE(err.find("TLS backup active"), std::string::npos) << err;
    EXPECT_GT(relayedBefore, 0);
    EXPECT_GT(server.TaglinkFramesRelayed(), relayedBefore);
    EXPECT_EQ(server.FramesSent(), 0);  // the coordinator ran no frame of this fight
    EXPECT_EQ(server.TaglinkForged(), 0);
    ASSERT_EQ(host.frames, kFrames);
    EXPECT_NE(child.out.find("tag direct e2e hashes=" + host.hashes + "\n"), std::string::npos) << host.hashes << "\n"
                                                                                                << child.out;
    EXPECT_EQ(Logs(hostLogs, "tag-transport-").size(), 0u);  // nothing failed
}

// The guest's copy: joins by code and plays until it has its 600 frames.
TEST(TagDirectSessionChild, DISABLED_Guest) {
    const char *code = getenv("ZARNOTH_TEST_TAG_CODE");
    const char *logs = getenv("ZARNOTH_TEST_TAG_LOGS");
    const char *ca = getenv("KRV_SIGNAL_TEST_CA");
    ASSERT_TRUE(code && logs && ca);
    const std::string server = getenv("KRV_TAG_SERVER");
    Online_Reset(ca);
    setenv("KRV_TAG_SERVER", server.c_str(), 1);
    TestBaseFiles files;
    UseBaseFiles(&files);
    PeerRtc_ResetForTest();
    PeerRtc_SetBaseForTest(LibraryFolder("tag_direct_session_guest").c_str());
    TagNet_SetLogBaseForTest(logs);
    ASSERT_EQ(Port_TagJoinCode(code), 1) << TagNet_State().error;
    Player guest;
    const bool played = Play(guest, [&] { return guest.frames >= kFrames; });
    EXPECT_TRUE(played) << TagNet_State().error;
    std::printf("tag direct e2e hashes=%s\n", guest.hashes.c_str());
    std::fflush(stdout);
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
    PeerRtc_ResetForTest();
}

}  // namespace
