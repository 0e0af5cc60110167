// Two copies of the program, each with its own tag session, in one room of the stand-in coordinator
// over TLS websockets (the test CA): the host opens, the guest joins by code, both pass character
// select, load, arm and start, and each receive ring takes 100 paced frames, the same in both. The
// coordinator's transport notice is logged and its sync notice lands in each copy's sync log. The
// second copy is this test program run again on a disabled child test.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "loop_server.h"
#include "net/base_files.h"
#include "session_fixture.h"
#include "tag_coordinator.h"

namespace {

using namespace tagsession_test;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kFrames = 100;
constexpr std::uint32_t kHashFrame = 30;
constexpr std::uint32_t kInputsAhead = 8;
constexpr int kRunMs = 30000;

std::string Self() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

// The data identity check passes in this copy (its own three base programs).
void UseBaseFiles(TestBaseFiles *files) {
    Test_WriteBaseFiles(Test_TempDir("tag_session_data"), files);
    setenv("QOR_DATA", files->root.c_str(), 1);
    Port_EnvResetForTest();
    Port_BuildIdentityResetForTest(files->table);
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

// One copy's player: answers each new room state as the screens and the battle would, sends its
// pads a few frames ahead in the fight and takes every frame the pump put into the receive ring.
struct Player {
    bool host = false;
    std::vector<std::string> frames;
    std::uint32_t nextInput = 0;
    std::uint32_t revision = ~0u;
    int phase = -1;
    bool hashSent = false;

    void React() {
        const TagNetState &s = TagNet_State();
        const TtRoom &r = s.state;
        const int seat = Tt_Seat(&r, s.member);
        if (seat < 0 || (r.revision == revision && r.phase == phase)) return;
        revision = r.revision;
        phase = r.phase;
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
            else if (host && AllSeats(r, &TtPlayer::armed)) Send(TTW_START);
            break;
        default: break;
        }
    }
    void Fight() {
        TagNetState &s = TagNet_State();
        if (s.state.phase != TT_FIGHT) return;
        std::uint8_t pads[kTtSeats][kTtPadBytes];
        while (Tt_InputTake(&s.received, &pads[0][0]) == TT_OK)
            if (frames.size() < kFrames) frames.emplace_back(reinterpret_cast<const char *>(pads), 2 * kTtPadBytes);
        while (nextInput < frames.size() + kInputsAhead) {
            const std::uint32_t f = nextInput++;
            Send(TTW_INPUT, [&](std::uint8_t *p) {
                Ttw_Write(p + ttw::kArg0, f);
                std::uint8_t *pad = p + ttw::kArg1;
                Tt_NeutralPad(pad);
                pad[0] = host ? 1 : 2;
                pad[1] = static_cast<std::uint8_t>(f);
            });
        }
        if (!hashSent && frames.size() > kHashFrame) {
            hashSent = true;
            Send(TTW_HASH, [&](std::uint8_t *p) {
                Ttw_Write(p + ttw::kArg0, kHashFrame);
                Ttw_Write(p + ttw::kArg1, host ? 111 : 222);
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
    bool Done() const {
        const TagNetState &s = TagNet_State();
        return frames.size() >= kFrames && s.tag_paced == 1 && s.tag_sync_log_bytes > 0;
    }
    std::string Digest() const {
        std::uint64_t h = 14695981039346656037ull;
        for (const std::string &f : frames)
            for (unsigned char c : f) h = (h ^ c) * 1099511628211ull;
        char out[24];
        std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
        return out;
    }
};

// Steps until `done` or the run's deadline; false when the session failed or time ran out.
bool Play(Player &p, const std::function<bool()> &done) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kRunMs);
    while (Clock::now() < deadline) {
        if (!p.Step()) return false;
        if (done()) return true;
    }
    return false;
}

void ExpectTheFrames(const Player &p) {
    ASSERT_EQ(p.frames.size(), kFrames);
    int ours = 0;
    for (std::size_t f = 0; f < kFrames; f++) {
        const std::string &pads = p.frames[f];
        // Each seat's pad is its own or, when it came late, the authority's fill.
        for (int seat = 0; seat < 2; seat++) {
            const std::uint8_t b0 = static_cast<std::uint8_t>(pads[seat * kTtPadBytes]);
            const std::uint8_t b1 = static_cast<std::uint8_t>(pads[seat * kTtPadBytes + 1]);
            if (b0 == seat + 1 && b1 == static_cast<std::uint8_t>(f)) ours++;
        }
    }
    EXPECT_GT(ours, static_cast<int>(kFrames));  // most pads arrived in time on both seats
}

void ExpectTheSyncLog(const std::string &base) {
    auto logs = Logs(base, "tag-sync-");
    ASSERT_EQ(logs.size(), 1u);
    const std::string text = Test_ReadFile(logs[0]);
    EXPECT_EQ(text.rfind("tag sync: epoch=", 0), 0u) << text;
    EXPECT_NE(text.find(" frame=30 kind=2 streak=1 "), std::string::npos) << text;
    EXPECT_NE(text.find(" value-a=111 "), std::string::npos) << text;
    EXPECT_NE(text.find(" value-b=222 "), std::string::npos) << text;
}

TEST(TagSessionTest, TwoCopiesFightOneHundredPacedFramesThroughTheCoordinator) {
    const std::string dir = Test_TempDir("tag_session_e2e");
    loopkit::TestPki pki(dir, "ca");
    Online_Reset(pki.CaPath());
    loopkit::TagCoordinator server(loopkit::TagCoordinator::Link::WebSocket, &pki);
    TestBaseFiles files;
    UseBaseFiles(&files);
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
            child =
                Test_Run({Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=TagSessionChild.DISABLED_Guest"},
                         {"KRV_TAG_SERVER=" + endpoint, "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                          "ZARNOTH_TEST_TAG_CODE=" + code, "ZARNOTH_TEST_TAG_LOGS=" + guestLogs},
                         "", 40);
            childDone = true;
        });
    // The host plays on until the guest's copy has finished with the room.
    const bool played = open && Play(host, [&] { return host.Done() && childDone.load(); });
    if (guest.joinable()) guest.join();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string error = TagNet_State().error;
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
    Port_BuildIdentityResetForTest(nullptr);

    ASSERT_TRUE(open) << error << err;
    EXPECT_TRUE(TagNet_CodeValid(code.c_str())) << code;
    EXPECT_TRUE(played) << error << err;
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
    ExpectTheFrames(host);
    ExpectTheSyncLog(hostLogs);
    EXPECT_NE(err.find("tag transport: paced-input=1 speed=114 "), std::string::npos) << err;
    EXPECT_NE(child.err.find("tag transport: paced-input=1 speed=114 "), std::string::npos) << child.err;
    // The same frames reached both copies.
    EXPECT_NE(child.out.find("tag e2e frames=" + host.Digest() + "\n"), std::string::npos) << child.out;
    EXPECT_EQ(Logs(hostLogs, "tag-transport-").size(), 0u);  // nothing failed
}

// The guest's copy: joins the room by its code and plays until it has its frames and sync notice.
TEST(TagSessionChild, DISABLED_Guest) {
    const char *code = getenv("ZARNOTH_TEST_TAG_CODE");
    const char *logs = getenv("ZARNOTH_TEST_TAG_LOGS");
    const char *ca = getenv("KRV_SIGNAL_TEST_CA");
    ASSERT_TRUE(code && logs && ca);
    const std::string server = getenv("KRV_TAG_SERVER");
    Online_Reset(ca);
    setenv("KRV_TAG_SERVER", server.c_str(), 1);
    TestBaseFiles files;
    UseBaseFiles(&files);
    TagNet_SetLogBaseForTest(logs);
    ASSERT_EQ(Port_TagJoinCode(code), 1) << TagNet_State().error;
    Player guest;
    guest.host = false;
    const bool played = Play(guest, [&] { return guest.Done(); });
    const std::string error = TagNet_State().error;
    EXPECT_TRUE(played) << error;
    EXPECT_EQ(Tt_Seat(&TagNet_State().state, TagNet_State().member), 1);
    ExpectTheFrames(guest);
    ExpectTheSyncLog(logs);
    std::printf("tag e2e frames=%s\n", guest.Digest().c_str());
    std::fflush(stdout);
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
}

}  // namespace
