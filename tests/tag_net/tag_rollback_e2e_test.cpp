// Two copies of this program fight 600 frames through the stand-in coordinator over TLS
// websockets, each running the battle's exchange with the fake world in the game heap on its game
// thread, paced, with "tag_net_rollback" 3 on the real memory snapshots. The coordinator holds back
// the guest's frames, so both copies run ahead on predictions and rewind: at every 30th frame both
// worlds must hash the same, and every comparison of the sync reports the coordinator made must
// find them equal.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "battle/fighter/btl_input.h"
#include "battle/flow/tag_online.h"
#include "fake_room.h"
#include "fake_world.h"
#include "game_thread.h"
#include "loop_server.h"
#include "net/base_files.h"
#include "online/online_fixture.h"
#include "port/core/settings.h"
#include "port/pacing/vblank.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_coordinator.h"
#include "tagnet/tag_net_session.h"

namespace {

using namespace tagnet_test;
using Clock = std::chrono::steady_clock;

constexpr unsigned kFrames = 600;
constexpr unsigned kHashEvery = 30;
constexpr unsigned kHashes = kFrames / kHashEvery;
constexpr int kGuestDelayMs = 70;  // a little over two frames
constexpr int kChildSeconds = 90;
constexpr int kSideSeconds = 50;

std::string Self() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = 0;
    return self;
}

std::string Env(const char *name) {
    const char *v = getenv(name);
    return v ? v : "";
}

bool Exists(const std::string &path) { return std::filesystem::exists(path); }

// ---- one side (in a child copy) ----

// Outside the game's memory: a rewind leaves these alone.
bool sHost;
std::string sDir;
unsigned sHash[kHashes + 1];
bool sDone;

// The frame's game step: each seat's packet moves its fighter, charges it and picks its action;
// the host's cross button wears the guest down. Health and actions stay where predictions run.
void Step(const u8 *pads) {
    FakeWorld &w = World();
    for (int s = 0; s < 2; s++) {
        const u8 *p = pads + s * kTagPacketBytes;
        u32 buttons;
        std::memcpy(&buttons, p, 4);
        w.pos[s].x = w.pos[s].x + BtlInput_ByteToStick(p[4]) * F32(0x3E800000);
        w.pos[s].z = w.pos[s].z + BtlInput_ByteToStick(p[5]) * F32(0x3E800000);
        if (buttons & 1) w.hp[1 - s] -= 3;
        w.ki[s] += __builtin_popcount(buttons) + p[17];
        w.action[s] = 1 + static_cast<int>((buttons ^ p[17]) & 0x3F);
    }
}

// This side's pad on pass n: a pattern of its own.
void Script(unsigned n) {
    Pad &pad = World().next;
    const u32 x = (n * 2654435761u) ^ (sHost ? 0x9E3779B9u : 0x7F4A7C15u);
    pad.held = (x >> 7) & (kPadCross | kPadL2 | kPadR3 | kPadSelect | kPadCircle);
    pad.pressed = 0;
    pad.left[0] = f32::fromInt(static_cast<int>(x % 5) - 2) * kHalf;
    pad.left[1] = f32::fromInt(static_cast<int>((x >> 9) % 3) - 1);
}

void WriteText(const std::string &path, const std::string &text) {
    const std::string part = path + ".part";
    Test_WriteFile(part, text);
    std::filesystem::rename(part, path);
}

// Lobby to loading: the host starts the select once the guest is in, both choose, the host loads.
bool ToTheBattle(Clock::time_point deadline) {
    static bool codeWritten, selectSent, loadSent, chosen;
    while (Port_TagPhase() < TT_LOADING || Port_TagPhase() == TT_ABORTED) {
        if (Clock::now() > deadline || Port_TagPhase() == TT_ABORTED) return false;
        Port_TagPoll();
        const int phase = Port_TagPhase();
        if (sHost && phase == TT_LOBBY && !codeWritten && TagNet_CodeValid(Port_TagCode())) {
            WriteText(sDir + "/code.txt", Port_TagCode());
            codeWritten = true;
        }
        if (sHost && phase == TT_LOBBY && Port_TagCount() >= 2 && !selectSent) {
            Port_TagCommand(TTW_SELECT, 0, 0);
            selectSent = true;
        }
        if (phase == TT_SELECT && !chosen && Port_TagDraftSeat() == Port_TagSeat()) {
            Port_TagChoiceItems(sHost ? 5 : 6, 0, nullptr);
            chosen = true;
        }
        if (sHost && phase == TT_SELECT && !loadSent && Port_TagConfirmed(0) && Port_TagConfirmed(1)) {
            Port_TagCommand(TTW_LOAD, 0, 0);
            loadSent = true;
        }
        Port_TagYield();
    }
    return true;
}

int SideBody() {
    const auto deadline = Clock::now() + std::chrono::seconds(kSideSeconds);
    if (sHost) {
        std::uint64_t content = 0;
        GAME_CHECK(Port_TagConnect(Port_TagEndpoint()) == 1);
        GAME_CHECK(Port_TagDataFingerprint(&content) == 1);
        Port_TagOpen(2, 1, 2, "Host", content);
    } else {
        GAME_CHECK(Port_TagJoinCode(Test_ReadFile(sDir + "/code.txt").c_str()) == 1);
    }
    if (!ToTheBattle(deadline)) {
        std::fprintf(stderr, "no battle: phase %d, %s\n", Port_TagPhase(), Port_TagError());
        return 1;
    }
    TagOnline_ExchangeReset();
    Port_TagRollbackReset();
    GAME_CHECK(Port_TagRollbackEnabled() == 1);
    const std::string mine = sDir + (sHost ? "/host.txt" : "/guest.txt");
    const std::string theirs = sDir + (sHost ? "/guest.txt" : "/host.txt");
    for (unsigned pass = 0; Clock::now() < deadline; pass++) {
        Script(pass);
        const int r = TagOnline_FrameExchange();
        if (r == kTagLost) {
            std::fprintf(stderr, "lost the room at frame %u: %s\n", TagOnline_Frame(), Port_TagError());
            return 1;
        }
        if (r == kTagReady) {
            Step(TagOnline_Pads());
            gPortVBlanks += 2;
            TagOnline_Trace();
            // The last run of a 30th frame is the one that stands (a predicted run that was right
            // is never run again).
            const unsigned f = TagOnline_Frame();
            if (f % kHashEvery == 0 && f <= kFrames) sHash[f / kHashEvery] = TagOnline_StateHash(0);
        }
        const bool settled =
            TagOnline_Frame() >= kFrames && !Port_TagRollbackUnconfirmed(kFrames) && !Port_TagRollbackReplay();
        if (settled && !sDone) {
            std::ostringstream out;
            for (unsigned k = 1; k <= kHashes; k++) out << (k > 1 ? "," : "") << sHash[k];
            out << " rewinds=" << TagInput_Rewinds() << " predicted=" << TagInput_Predicted();
            WriteText(mine, out.str());
            sDone = true;
        }
        // Both copies play on until each has its frames: a copy that left would end the room.
        if (sDone && Exists(theirs)) return 0;
    }
    std::fprintf(stderr, "out of time at frame %u (done %d)\n", TagOnline_Frame(), sDone);
    return 1;
}

// ---- the test ----

TEST(TagRollbackE2e, TwoCopiesRewindAndStillAgreeAtEveryThirtiethFrame) {
    const std::string dir = Test_TempDir("tag_rollback_e2e");
    loopkit::TestPki pki(dir, "ca");
    Online_Reset(pki.CaPath());
    loopkit::TagCoordinator server(loopkit::TagCoordinator::Link::WebSocket, &pki);
    server.DelayFrames(1, kGuestDelayMs);
    const std::string endpoint = server.Url("https");
    auto run = [&](const char *role) {
        return Test_Run({Self(), "--gtest_also_run_disabled_tests", "--gtest_filter=TagRollbackChild.DISABLED_Side"},
                        {"KRV_TAG_SERVER=" + endpoint, "KRV_SIGNAL_TEST_CA=" + pki.CaPath(),
                         std::string("ZARNOTH_TEST_TAG_ROLE=") + role, "ZARNOTH_TEST_TAG_DIR=" + dir},
                        "", kChildSeconds);
    };
    TestRunResult host, guest;
    std::thread hostThread([&] { host = run("host"); });
    // The guest joins once the host's room has its code.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!Exists(dir + "/code.txt") && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool open = Exists(dir + "/code.txt");
    if (open) guest = run("guest");
    hostThread.join();
    ASSERT_TRUE(open) << host.out << host.err;
    ASSERT_EQ(host.status, 0) << host.out << host.err;
    ASSERT_EQ(guest.status, 0) << guest.out << guest.err;

    const std::string hostLine = Test_ReadFile(dir + "/host.txt"), guestLine = Test_ReadFile(dir + "/guest.txt");
    const std::string hostHashes = hostLine.substr(0, hostLine.find(' '));
    const std::string guestHashes = guestLine.substr(0, guestLine.find(' '));
    EXPECT_EQ(hostHashes, guestHashes) << hostLine << "\n" << guestLine;
    EXPECT_EQ(std::count(hostHashes.begin(), hostHashes.end(), ','), static_cast<long>(kHashes - 1));
    EXPECT_EQ(hostHashes.find(",0,"), std::string::npos) << "every 30th frame hashed";
    // The input did move the worlds.
    EXPECT_NE(hostHashes.substr(0, hostHashes.find(',')), hostHashes.substr(hostHashes.rfind(',') + 1));
    // Both copies ran ahead of the held-back frames and rewound.
    for (const std::string *line : {&hostLine, &guestLine}) {
        const std::size_t at = line->find(" rewinds=");
        unsigned rewinds = 0;
        ASSERT_NE(at, std::string::npos) << *line;
        ASSERT_EQ(std::sscanf(line->c_str() + at, " rewinds=%u", &rewinds), 1) << *line;
        EXPECT_GT(rewinds, 0u) << *line;
    }
    // Every comparison of the sync reports found the two copies equal.
    EXPECT_GT(server.SyncComparisons(TT_SYNC_EQUAL), 0);
    EXPECT_EQ(server.SyncComparisons(TT_SYNC_ROUNDING), 0);
    EXPECT_EQ(server.SyncComparisons(TT_SYNC_DIFFERENT), 0);
    std::printf("tag rollback e2e: host %s\n                  guest %s\n                  %d equal comparisons\n",
                hostLine.c_str(), guestLine.c_str(), server.SyncComparisons(TT_SYNC_EQUAL));
}

// One copy's side: the host opens the room and writes its code; the guest joins with it.
TEST(TagRollbackChild, DISABLED_Side) {
    sHost = Env("ZARNOTH_TEST_TAG_ROLE") == "host";
    sDir = Env("ZARNOTH_TEST_TAG_DIR");
    const std::string ca = Env("KRV_SIGNAL_TEST_CA"), server = Env("KRV_TAG_SERVER");
    ASSERT_FALSE(sDir.empty() || ca.empty() || server.empty());
    World_Reset();                       // first: it clears the switches
    TagSession_StandInForTest(nullptr);  // the real session, not the fake room
    World_InGameHeap();
    Online_Reset(ca);
    setenv("KRV_TAG_SERVER", server.c_str(), 1);
    TestBaseFiles files;
    Test_WriteBaseFiles(Test_TempDir(sHost ? "tag_rollback_host" : "tag_rollback_guest"), &files);
    setenv("QOR_DATA", files.root.c_str(), 1);
    Port_EnvResetForTest();
    Port_BuildIdentityResetForTest(files.table);
    const std::string logs = sDir + (sHost ? "/host-logs/" : "/guest-logs/");
    std::filesystem::create_directories(logs);
    TagNet_SetLogBaseForTest(logs.c_str());
    Port_SettingSave("tag_net_rollback", 3);
    EXPECT_EQ(RunOnGameThread(SideBody), 0);
    TagNet_Close();
    TagNet_SetLogBaseForTest(nullptr);
    Port_BuildIdentityResetForTest(nullptr);
}

}  // namespace
