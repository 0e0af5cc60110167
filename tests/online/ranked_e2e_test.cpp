// Two copies of the netplay session's toy game meet in the ranked queue of one fake worker API
// (plain HTTP and its websocket on 127.0.0.1), connect to the endpoints the room gave them and play
// a synthetic battle whose states the session hands to the ranked observers every tick. A win:
// both report the same digest, the backend applies both, and each copy ends with the result state
// 2 and its new rating. A quit from the pause menu right after the fight began: the quitter's
// watch sends a heartbeat, and the step that hears its "waiting" sends the forfeit; both copies
// take the settlement. The copies are forked before the fake starts, so they share no thread.
#include <fcntl.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "loop_server.h"
#include "net/net_toy_harness.h"
#include "online/online_private.h"
#include "online_fixture.h"
#include "port/core/menu_phase.h"
#include "port/online/ranked.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"
#include "support/fake_worker_api.h"

namespace {

constexpr u64 kContent = 0x5eed5eed12345678ULL;
constexpr u32 kFightFrom = 40;
constexpr u32 kWinAt = 240;   // side 0 wins
constexpr u32 kQuitAt = 46;   // side 0 quits from the pause menu
constexpr u32 kTicks = 1500;  // every copy runs as many
constexpr int kWaitMs = 20000;

bool Quits() {
    const char *q = getenv("ZARNOTH_TEST_RANKED_QUIT");
    return q && *q == '1';
}

// The synthetic battle: a function of the tick, the same on both copies (and in re-runs).
int SeqState() {
    const u32 t = Port_NetTick();
    if (t < kFightFrom) return 0;
    return t < (Quits() ? kQuitAt : kWinAt) ? 3 : 4;
}
int Winner() { return Quits() ? 8 : 1; }
int Members(int) { return 1; }
int MemberChara(int side, int) { return side ? 34 : 12; }
int Zero() { return 0; }
u32 ZeroTicks() { return 0; }
int ZeroActor(int) { return 0; }
void NoPos(int, u32 xyz[3]) { xyz[0] = xyz[1] = xyz[2] = 0; }
const DigestSource kBattle = {SeqState,  Zero,      Zero,      ZeroTicks, Zero,  ZeroActor, ZeroActor,   ZeroActor,
                              ZeroActor, ZeroActor, ZeroActor, ZeroActor, NoPos, Members,   MemberChara, Winner};
// Side 0 confirmed the quit.
int HostQuit() { return 0; }

std::string WaitForHost(const std::string &file) {
    std::string host;
    loopkit::LoopServer::WaitFor(
        [&] {
            std::ifstream in(file);
            return static_cast<bool>(std::getline(in, host)) && !host.empty();
        },
        kWaitMs);
    return host;
}

// One copy: signs in, meets the other in the ranked queue, plays the session on the endpoints the
// room gave, and prints what the ranked match ended with.
int RankedCopy() {
    const std::string dir = getenv("ZARNOTH_TEST_RANKED_DIR");
    const std::string port = getenv("ZARNOTH_TEST_RANKED_PORT");
    const std::string host = WaitForHost(dir + "/host.txt");
    TOY_CHECK(!host.empty());
    Online_Reset();
    Port_SettingTextSave("online_worker_host", host.c_str());
    krvonline::ResetForTest();
    PortDigest_SetSourceForTest(&kBattle);
    if (Quits()) NetSession_SetAbortPadForTest(HostQuit);

    Port_RankedSearch(1);
    const std::string own = "[\"127.0.0.1:" + port + "\"]";
    TOY_CHECK(KrvDiscovery_Begin(1, 3, 7, kContent, getenv("QOR_NET_NAME"), "", own.c_str(), "") == 1);
    static KrvDiscoveryStatus st;
    const bool met = loopkit::LoopServer::WaitFor(
        [&] {
            if (!KrvDiscovery_Poll(1, &st) || st.state < 0) return true;
            KrvRoomTurn turn;
            if (KrvDiscovery_TakeTurn(1, &turn)) KrvDiscovery_TurnReady(1, nullptr);
            return st.state == 3;
        },
        kWaitMs);
    TOY_CHECK(met && st.state == 3 && st.peerCount >= 1);
    TOY_CHECK(Port_RankedActive() == 1);
    fprintf(stderr, "ranked role %d peer %s\n", st.role, st.peerAddr[0]);
    // The matchmaking thread's part: the search stays polled through the match.
    std::atomic<bool> stop{false};
    std::thread poll([&] {
        static KrvDiscoveryStatus polled;
        while (!stop) {
            KrvDiscovery_Poll(1, &polled);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    if (st.role == 1) setenv("QOR_NET_HOST", port.c_str(), 1);
    else setenv("QOR_NET_JOIN", st.peerAddr[0], 1);
    Port_EnvResetForTest();
    TOY_CHECK(Port_NetActive());
    *toy::State() = 1;
    for (u32 tick = 1; tick <= kTicks; tick++) {
        Port_NetBeginTick(tick);
        toy::Step(tick);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const u64 until = NetSession_NowMs() + 1500;  // the other copy's last ticks
    while (NetSession_NowMs() < until) {
        NetSession_SendInputs();
        NetSession_Receive();
        NetSession_IdleWait(2);
    }
    int rating = 0, delta = 0, state = 0;
    loopkit::LoopServer::WaitFor([&] { return (state = Port_RankedResult(&rating, &delta)) >= 2; },
                                 Quits() ? 0 : kWaitMs);
    fprintf(stderr, "ranked result %d rating %d delta %d\n", state, rating, delta);
    int taken = 0;
    loopkit::LoopServer::WaitFor([&] { return (taken = Port_RankedTakeSettlement(&rating, &delta)) != 0; },
                                 Quits() ? kWaitMs : 0);
    fprintf(stderr, "ranked settlement %d rating %d delta %d\n", taken, rating, delta);
    stop = true;
    poll.join();
    KrvDiscovery_End(1);
    loopkit::LoopServer::WaitFor([] { return krvsignal::JobsForTest().empty(); }, 5000);
    Port_RankedShutdown();
    KrvSignal_Close();
    return 0;
}

struct Copies {
    toy::Ended a, b;
};

// Forks both copies, then starts the fake and tells them where it is.
Copies Play(const std::string &name, bool quit, loopkit::FakeWorkerApi *&api) {
    const std::string dir = Test_TempDir("ranked_e2e_" + name);
    // The role's switch is set once the room has met, while other threads read the environment:
    // both names exist (empty reads as unset) so that setenv replaces a value in place instead of
    // growing the table under a reader.
    std::vector<std::string> both = {"ZARNOTH_TEST_RANKED_DIR=" + dir, "QOR_NET_LOST_MS=60000",
                                     std::string("ZARNOTH_TEST_RANKED_QUIT=") + (quit ? "1" : "0"),
                                     "QOR_NET_HOST=", "QOR_NET_JOIN="};
    auto env = [&](const char *who) {
        std::vector<std::string> e = both;
        e.push_back("ZARNOTH_TEST_RANKED_PORT=" + std::to_string(toy::FreePort()));
        e.push_back(std::string("QOR_NET_NAME=Ranked ") + who);
        return e;
    };
    toy::Child a = toy::Start(name + "_a", RankedCopy, env("A"));
    toy::Child b = toy::Start(name + "_b", RankedCopy, env("B"));
    api = new loopkit::FakeWorkerApi(nullptr);
    {
        std::ofstream out(dir + "/host.tmp");
        out << api->Host() << "\n";
    }
    rename((dir + "/host.tmp").c_str(), (dir + "/host.txt").c_str());
    Copies c;
    c.a = toy::Finish(a);
    c.b = toy::Finish(b);
    return c;
}

// "ranked <what> <state> rating <r> delta <d>" of a copy's log, as three numbers.
bool Line(const toy::Ended &e, const char *what, int out[3]) {
    const std::string key = std::string("ranked ") + what + " ";
    const size_t at = e.err.find(key);
    return at != std::string::npos &&
           sscanf(e.err.c_str() + at + key.size(), "%d rating %d delta %d", &out[0], &out[1], &out[2]) == 3;
}

TEST(RankedE2e, TwoCopiesMeetInTheRankedQueueAndEndWithAWin) {
    loopkit::FakeWorkerApi *api = nullptr;
    Copies c = Play("win", false, api);
    std::unique_ptr<loopkit::FakeWorkerApi> owner(api);
    ASSERT_EQ(c.a.status, 0) << c.a.err;
    ASSERT_EQ(c.b.status, 0) << c.b.err;
    EXPECT_EQ(api->Rooms().Calls("ranked_queue").size(), 2u);
    std::vector<loopkit::FakeRoomService::Call> reports = api->Rooms().Calls("ranked_report");
    ASSERT_EQ(reports.size(), 2u) << c.a.err << c.b.err;
    EXPECT_NE(reports[0].user, reports[1].user);
    EXPECT_EQ(reports[0].args["digest"], reports[1].args["digest"]) << "equal report digests";
    EXPECT_EQ(reports[0].args["digest"].get<std::string>().size(), 64u);
    EXPECT_EQ(reports[0].args["match"], reports[1].args["match"]);
    for (const auto &r : reports) {
        EXPECT_EQ(r.args["outcome"], 0) << r.args.dump();
        EXPECT_EQ(r.args["char_a"], 12);
        EXPECT_EQ(r.args["char_b"], 34);
        EXPECT_EQ(r.answer["state"], "applied") << r.answer.dump();
    }
    // Peer 1 (the room's host, side 0) won: 1510 + 12; peer 2 lost: 1520 - 12.
    // The copy that hosts the room is side 0.
    int a[3], b[3];
    ASSERT_TRUE(Line(c.a, "result", a)) << c.a.err;
    ASSERT_TRUE(Line(c.b, "result", b)) << c.b.err;
    const bool aHosts = toy::Has(c.a, "ranked role 1 ");
    const int *winner = aHosts ? a : b, *loser = aHosts ? b : a;
    EXPECT_EQ(winner[0], 2);
    EXPECT_EQ(winner[1], 1522);
    EXPECT_EQ(winner[2], 12);
    EXPECT_EQ(loser[0], 2);
    EXPECT_EQ(loser[1], 1508);
    EXPECT_EQ(loser[2], -12);
    EXPECT_GE(api->Rooms().Calls("ranked_heartbeat").size(), 2u) << "each copy's watch beat";
    EXPECT_TRUE(api->Rooms().Calls("ranked_forfeit").empty());
}

TEST(RankedE2e, PauseQuitBeforeAnAcknowledgedHeartbeatForfeitsInTheStepThatHearsIt) {
    loopkit::FakeWorkerApi *api = nullptr;
    Copies c = Play("quit", true, api);
    std::unique_ptr<loopkit::FakeWorkerApi> owner(api);
    ASSERT_EQ(c.a.status, 0) << c.a.err;
    ASSERT_EQ(c.b.status, 0) << c.b.err;
    EXPECT_TRUE(api->Rooms().Calls("ranked_report").empty()) << "an aborted battle is not reported";
    std::vector<loopkit::FakeRoomService::Call> forfeits = api->Rooms().Calls("ranked_forfeit");
    ASSERT_EQ(forfeits.size(), 1u) << c.a.err << c.b.err;
    const loopkit::FakeRoomService::Call &f = forfeits[0];
    EXPECT_EQ(f.args["reason"], "local_quit");
    EXPECT_EQ(f.args["char_a"], 12);
    // The quitter's heartbeats before its forfeit: exactly one, answered "waiting", and the forfeit
    // followed within the step that read that answer (a later step would be 5 s on).
    std::vector<loopkit::FakeRoomService::Call> before;
    for (const auto &h : api->Rooms().Calls("ranked_heartbeat"))
        if (h.user == f.user && h.ms <= f.ms) before.push_back(h);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].answer["state"], "waiting");
    EXPECT_EQ(before[0].args["match"], f.args["match"]);
    EXPECT_LT(f.ms - before[0].ms, 2500) << "the forfeit went out in the step that heard the heartbeat's answer";
    // Side 0 quit: the room's host (peer 1) loses 15, the other copy gains 15.
    int a[3], b[3];
    ASSERT_TRUE(Line(c.a, "settlement", a)) << c.a.err;
    ASSERT_TRUE(Line(c.b, "settlement", b)) << c.b.err;
    const bool aHosts = toy::Has(c.a, "ranked role 1 ");
    const int *quitter = aHosts ? a : b, *other = aHosts ? b : a;
    EXPECT_EQ(quitter[0], 1);
    EXPECT_EQ(quitter[1], 1495);
    EXPECT_EQ(quitter[2], -15);
    EXPECT_EQ(other[0], 1);
    EXPECT_EQ(other[1], 1535);
    EXPECT_EQ(other[2], 15);
    std::vector<loopkit::FakeRoomService::Call> beats = api->Rooms().Calls("ranked_heartbeat");
    const bool peerGone = std::any_of(beats.begin(), beats.end(),
                                      [&](const auto &h) { return h.user != f.user && h.args["peer_gone"] == true; });
    EXPECT_TRUE(peerGone) << "the other copy's watch says its peer is gone";
}

}  // namespace
