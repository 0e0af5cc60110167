// The netplay session: the rollback tick's window and re-run on a toy game, two copies of the toy
// playing each other on 127.0.0.1 through the socket (loss, latency, state checks, the meeting),
// and a peer scripted by the test for the exact cases (strangers, byes, a taken port).
// Every session runs in a forked child on the fixed game stack; the toy's state lives in the
// game heap, so a roll back restores it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include "net/base_files.h"
#include "net/net_toy_harness.h"
#include "netplay/net_session_internal.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_timing.h"
#include "port/netplay/net_wire.h"
#include "port/netplay/state.h"
#include "port/overlay/overlay_input.h"
#include "support/test_support.h"


using toy::Child;
using toy::Digest;
using toy::Ended;
using toy::Finish;
using toy::FreePort;
using toy::Has;
using toy::kFprint;
using toy::kFprintSwitch;
using toy::NoPad;
using toy::Start;
using toy::State;
using toy::Step;

namespace {
// ---- the rollback tick on its own (no peer: the test moves the peer's inputs) ----
u64 sFakeMs;
u64 FakeClock() { return sFakeMs += 2; }
u32 sAgainFrom, sAgainLive;
int sAgainCalls;
void NoteAgain(u32 from, u32 live) {
    sAgainFrom = from;
    sAgainLive = live;
    sAgainCalls++;
}
// What each tick saw after its begin, outside the game's memory.
struct Seen {
    u32 tick;
    int resim;
};
Seen sSeen[64];
int sSeenCount;
int sBehind;                 // how far the peer's inputs stay behind the tick
u32 sWrongAt;                // the tick whose peer input turns out other than predicted (0 none)
constexpr u32 kLiveAt = 20;  // the tick at which the true input arrives

// A connected host with window 6 and no delay, its peer's inputs set by hand.
void ManualSession() {
    NetPlay &p = NetPlay_State();
    p.mode = NetMode::Host;
    p.connected = 1;
    p.peer.sin_family = AF_INET;
    p.peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    p.peer.sin_port = htons(static_cast<u16>(FreePort()));
    TOY_CHECK(NetIo_Open(0) > 0);
    NetRoll &r = NetRoll_State();
    r.rollMax = 6;
    r.delay = 0;
    r.pingMs = r.setupRttMs = r.theirRttMs = -1;
    NetSession_IdleStart();
    NetSession_SetClockForTest(FakeClock);
    NetSession_SetGameForTest(Digest, NoPad, NoteAgain);
}

void GiveInputsUpTo(u32 have, u32 wrongAt) {
    NetRoll &r = NetRoll_State();
    for (u32 t = r.have[1]; t < have; t++) {
        memcpy(r.in[1][t % kNetRing], kNetIdleInput, kNetPad);
        if (t == wrongAt) r.in[1][t % kNetRing][2] = 0x10;  // a stick moved
    }
    r.have[1] = std::max(r.have[1], have);
}

int WindowBody() {
    ManualSession();
    *State() = 1;
    for (u32 tick = 1; tick <= kLiveAt + 4; tick++) {
        if (!NetRoll_State().resim) {
            if (sWrongAt && tick < kLiveAt)
                GiveInputsUpTo(std::min(tick + 1, sWrongAt), 0);  // from sWrongAt on: predicted
            else if (sWrongAt) GiveInputsUpTo(tick, sWrongAt);
            else if (tick > static_cast<u32>(sBehind)) GiveInputsUpTo(tick - static_cast<u32>(sBehind), 0);
        }
        Port_NetBeginTick(tick);
        if (sSeenCount < 64) sSeen[sSeenCount++] = {tick, Port_NetResim()};
        Step(tick);
    }
    // The state equals a run that knew every input from the start.
    u64 want = 1;
    for (u32 tick = 1; tick <= kLiveAt + 4; tick++) {
        u8 pads[2][kNetPad];
        memcpy(pads[0], kNetIdleInput, kNetPad);
        memcpy(pads[1], kNetIdleInput, kNetPad);
        if (tick == sWrongAt) pads[1][2] = 0x10;
        want = XXH3_64bits_withSeed(pads, sizeof pads, want ^ tick);
    }
    TOY_CHECK(*State() == want);
    for (int i = 0; i < sSeenCount; i++) fprintf(stderr, "seen %u %d\n", sSeen[i].tick, sSeen[i].resim);
    fprintf(stderr, "again %d %u %u\n", sAgainCalls, sAgainFrom, sAgainLive);
    return 0;
}

struct WindowCase {
    int behind;
    bool waits;
};
class RollbackWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(RollbackWindow, APeerWithinTheWindowCostsNoWait) {
    sBehind = GetParam().behind;
    sWrongAt = 0;
    Ended e = Finish(Start("window", WindowBody, {}));
    if (GetParam().waits) {
        // Nothing comes while it waits: after 6 s on the session's clock the match ends.
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_TRUE(Has(e, "qor: net: The connection to the other player was lost. (blank 7)")) << e.err;
    } else {
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_TRUE(Has(e, "seen 24 0\n")) << e.err;
        EXPECT_FALSE(Has(e, "waited")) << e.err;
    }
}
INSTANTIATE_TEST_SUITE_P(Behind, RollbackWindow, ::testing::Values(WindowCase{5, false}, WindowCase{6, true}));

TEST(RollbackTick, AWrongPredictionReRunsFromThatTick) {
    sBehind = 0;
    sWrongAt = kLiveAt - 3;
    Ended e = Finish(Start("wrong", WindowBody, {}));
    ASSERT_EQ(e.status, 0) << e.err;
    // Live up to t - 1, then t - 3 .. t - 1 again as re-runs, then t live.
    std::string want;
    for (u32 t = 1; t < kLiveAt; t++) want += "seen " + std::to_string(t) + " 0\n";
    for (u32 t = kLiveAt - 3; t < kLiveAt; t++) want += "seen " + std::to_string(t) + " 1\n";
    want += "seen " + std::to_string(kLiveAt) + " 0\n";
    EXPECT_TRUE(Has(e, want)) << e.err;
    EXPECT_TRUE(Has(e, "again 1 17 20\n")) << e.err;
}

// ---- two toys on 127.0.0.1 ----
u32 sTicks;
u32 sArriveAt;  // 0: no meeting (not a session)

int ToyMatchBody() {
    Port_NetActive();
    *State() = 1;
    for (u32 tick = 1; tick <= sTicks; tick++) {
        Port_NetBeginTick(tick);
        Step(tick);
        Port_StateLog(tick, State(), sizeof(u64));
        if (sArriveAt && tick == sArriveAt) Port_NetArrived();
    }
    // Serve the other copy's last ticks before leaving.
    const u64 until = NetSession_NowMs() + 1500;
    while (NetSession_NowMs() < until) {
        NetSession_SendInputs();
        NetSession_Receive();
        NetSession_IdleWait(2);
    }
    fprintf(stderr, "rollbacks %u\n", NetRoll_State().rollbacksTotal);
    return 0;
}

// The last line logged for each tick (re-runs replace what the prediction gave).
std::map<u32, std::string> LogByTick(const std::string &path) {
    std::map<u32, std::string> out;
    std::istringstream in(Test_ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        u32 tick;
        std::string a, b;
        if (l >> tick >> a >> b) out[tick] = a + " " + b;
    }
    return out;
}

struct Pair {
    Ended host, joiner;
    std::string hostLog, joinerLog;
};

Pair PlayPair(const std::string &name, const std::vector<std::string> &both, const std::vector<std::string> &hostOnly,
              const std::vector<std::string> &joinerOnly) {
    const int port = FreePort();
    const std::string dir = Test_TempDir("net_session_" + name + "_logs");
    Pair p;
    p.hostLog = dir + "/host.hash";
    p.joinerLog = dir + "/joiner.hash";
    std::vector<std::string> h = both, j = both;
    h.insert(h.end(), hostOnly.begin(), hostOnly.end());
    j.insert(j.end(), joinerOnly.begin(), joinerOnly.end());
    h.push_back("QOR_NET_HOST=" + std::to_string(port));
    h.push_back("QOR_HASH=" + p.hostLog);
    j.push_back("QOR_NET_JOIN=127.0.0.1:" + std::to_string(port));
    j.push_back("QOR_HASH=" + p.joinerLog);
    Child host = Start(name + "_host", ToyMatchBody, h);
    Child joiner = Start(name + "_joiner", ToyMatchBody, j);
    p.joiner = Finish(joiner);
    p.host = Finish(host);
    return p;
}

// Both sides' inputs for every tick, changing every few ticks so predictions go wrong.
std::string WriteScript(const std::string &name, u32 ticks) {
    std::string bytes(static_cast<size_t>(ticks + 64) * 2 * kNetPad, '\0');
    for (u32 t = 0; t < ticks + 64; t++)
        for (int side = 0; side < 2; side++) {
            char *rec = &bytes[(static_cast<size_t>(t) * 2 + side) * kNetPad];
            memcpy(rec, kNetIdleInput, kNetPad);
            rec[2] = static_cast<char>(XXH32(&t, sizeof t, static_cast<u32>(side)) % 5 == 0 ? (t / 7 + side) : 0x80);
        }
    const std::string path = Test_TempDir("net_session_script_" + name) + "/pads.bin";
    Test_WriteFile(path, bytes);
    return path;
}

TEST(NetSessionPair, LossAndLatencyKeepBothCopiesEqual) {
    sTicks = 2400;
    sArriveAt = 0;
    const std::string script = "QOR_NET_SCRIPT=" + WriteScript("loss", sTicks);
    // A copy starved of processor time on a loaded machine must not end the match as lost.
    Pair p = PlayPair("loss", {"QOR_NET_ROLLBACK=6", "QOR_NET_LOSS=15", "QOR_NET_LATENCY=30", "QOR_NET_LOST_MS=60000", script},
                      {}, {});
    ASSERT_EQ(p.host.status, 0) << p.host.err;
    ASSERT_EQ(p.joiner.status, 0) << p.joiner.err;
    auto a = LogByTick(p.hostLog), b = LogByTick(p.joinerLog);
    ASSERT_EQ(a.size(), sTicks);
    ASSERT_EQ(b.size(), sTicks);
    // The last few blanks may still hold predictions nobody confirmed.
    for (u32 t = 1; t + 8 <= sTicks; t++) ASSERT_EQ(a[t], b[t]) << "blank " << t;
    EXPECT_FALSE(Has(p.host, "rollbacks 0\n")) << p.host.err;
    EXPECT_FALSE(Has(p.host, "differ")) << p.host.err;
}

// The line of the adaptive choice, empty when there is none.
std::string AdaptiveLine(const Ended &e) {
    const size_t at = e.err.find("krv: net: adaptive timing: ");
    return at == std::string::npos ? "" : e.err.substr(at, e.err.find('\n', at) - at);
}

TEST(NetSessionPair, AdaptiveTimingGivesBothCopiesTheSameSettings) {
    sTicks = 1200;
    sArriveAt = 0;
    const std::string script = "QOR_NET_SCRIPT=" + WriteScript("adaptive", sTicks);
    Pair p = PlayPair("adaptive",
                      {"QOR_NET_ROLLBACK=auto", "QOR_NET_DELAY=auto", "QOR_NET_LOSS=10", "QOR_NET_LATENCY=20",
                       "QOR_NET_LOST_MS=60000", script},
                      {}, {});
    ASSERT_EQ(p.host.status, 0) << p.host.err;
    ASSERT_EQ(p.joiner.status, 0) << p.joiner.err;
    const std::string line = AdaptiveLine(p.host);
    EXPECT_NE(line, "") << p.host.err;
    EXPECT_EQ(AdaptiveLine(p.joiner), line) << p.joiner.err;
    EXPECT_TRUE(Has(p.host, " ms (the input delay is chosen from it)\n")) << p.host.err;
    auto a = LogByTick(p.hostLog), b = LogByTick(p.joinerLog);
    ASSERT_EQ(a.size(), sTicks);
    ASSERT_EQ(b.size(), sTicks);
    for (u32 t = 1; t + 8 <= sTicks; t++) ASSERT_EQ(a[t], b[t]) << "blank " << t;
}

TEST(NetSessionPair, ADifferentCheckIsFoundAndCanEndTheMatch) {
    sTicks = 1100;
    sArriveAt = 0;
    // Reported only: play goes on.
    Pair p = PlayPair("apart", {"QOR_NET_ROLLBACK=6"}, {"QOR_TEST_APART=1024"}, {});
    EXPECT_EQ(p.host.status, 0) << p.host.err;
    EXPECT_EQ(p.joiner.status, 0) << p.joiner.err;
    EXPECT_TRUE(Has(p.joiner, "qor: net: the two games differ at blank 1024 ")) << p.joiner.err;
    // Configured to end: both sides end with the desync message.
    Pair q = PlayPair("apart_end", {"QOR_NET_ROLLBACK=6", "QOR_NET_DESYNC_END=1"}, {"QOR_TEST_APART=1024"}, {});
    const char *msg = "The two games no longer agree (desync): the match has ended.";
    EXPECT_EQ(q.host.status, 2) << q.host.err;
    EXPECT_EQ(q.joiner.status, 2) << q.joiner.err;
    EXPECT_TRUE(Has(q.host, msg)) << q.host.err;
    EXPECT_TRUE(Has(q.joiner, msg)) << q.joiner.err;
}

TEST(NetSessionPair, ArrivalAtOtherBlanksIsADesync) {
    sTicks = 1000;
    sArriveAt = 900;
    const int port = FreePort();
    Child host = Start("arrive_host", ToyMatchBody,
                       {"QOR_NET_SESSION=1", "QOR_NET_ROLLBACK=6", "QOR_NET_HOST=" + std::to_string(port)});
    sArriveAt = 904;
    Child joiner = Start("arrive_joiner", ToyMatchBody,
                         {"QOR_NET_SESSION=1", "QOR_NET_ROLLBACK=6", "QOR_NET_JOIN=127.0.0.1:" + std::to_string(port)});
    Ended j = Finish(joiner), h = Finish(host);
    for (const Ended *e : {&h, &j}) {
        EXPECT_TRUE(Has(*e, "qor: net: The two games no longer agree (desync): the match has ended.")) << e->err;
        EXPECT_TRUE(Has(*e, "qor: net: the session has ended\n")) << e->err;
    }
    // Whichever copy finds it first names the other's blank; the other hears its desync bye.
    EXPECT_TRUE(Has(h, "qor: net: the other copy reached the character select at blank 905\n") ||
                Has(j, "qor: net: the other copy reached the character select at blank 901\n"))
        << h.err << j.err;
}

// ---- a peer scripted by the test ----
struct Peer {
    int fd = -1;
    sockaddr_in to{};
    explicit Peer(int hostPort) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        to = a;
        to.sin_port = htons(static_cast<u16>(hostPort));
    }
    ~Peer() { close(fd); }
    void Send(const u8 *buf, int n) {
        sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    // The next datagram within `ms`, its kind and length (0 when none).
    int Recv(u8 *buf, int cap, NetKind *kind, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return 0;
        const ssize_t n = recv(fd, buf, static_cast<size_t>(cap), 0);
        if (n <= 0 || !NetWire_Header(buf, static_cast<int>(n), kind)) return 0;
        return static_cast<int>(n);
    }
    void Input(u32 first, u32 count) {
        NetInput in{};
        in.first = first;
        in.count = count;
        in.clockMs = 1;
        for (u32 i = 0; i < count; i++) memcpy(in.inputs[i], kNetIdleInput, kNetPad);
        u8 buf[kNetInputMaxBytes];
        Send(buf, NetWire_EncodeInput(in, buf, sizeof buf));
    }
    // Greets the host and answers its configuration until it is playing (bounded).
    bool Connect() {
        NetHello h{};
        h.version = kNetVersion;
        h.hasName = h.hasCaps = 1;
        snprintf(h.name, sizeof h.name, "Peer");
        h.caps = kNetCapTag << 16 | kNetCapSpeed120 | kNetCapSpeedByte;
        u8 buf[kNetDatagramMax];
        bool acked = false, configured = false;
        for (int round = 0; round < 300 && !(acked && configured); round++) {
            if (!acked) Send(buf, NetWire_EncodeHello(h, buf, sizeof buf));
            u8 fp[32];
            Send(fp, NetWire_EncodeFprint(kFprint, fp, sizeof fp));
            NetKind kind;
            // Bounded: once playing, the host's inputs never stop coming.
            for (int k = 0, n; k < 16 && (n = Recv(buf, sizeof buf, &kind, 10)) > 0; k++) {
                if (kind == NetKind::HelloAck) acked = true;
                if (kind == NetKind::Config) {
                    configured = true;
                    u8 ack[16];
                    Send(ack, NetWire_EncodeHeader(NetKind::ConfigAck, ack, sizeof ack));
                }
            }
        }
        return acked && configured;
    }
};

// The notices a copy shows, on its standard error.
void PrintNotice(const char *text) { fprintf(stderr, "notice: %s\n", text); }

int HostToyBody() {
    Port_UiSetNoticeSinkForTest(PrintNotice);
    Port_NetActive();
    const NetPlay &p = NetPlay_State();
    fprintf(stderr, "connected to port %d, %u inputs\n", ntohs(p.peer.sin_port), NetRoll_State().have[1]);
    for (u32 tick = 1; tick <= sTicks; tick++) {
        Port_NetBeginTick(tick);
        Step(tick);
    }
    return 0;
}

TEST(NetSessionPeer, StrangersBeforeTheConnectionChangeNothing) {
    sTicks = 0;
    const int port = FreePort();
    Child host = Start("stranger", HostToyBody, {"QOR_NET_HOST=" + std::to_string(port), "QOR_NET_DELAY=2"});
    Peer stranger(port), joiner(port);
    // The stranger's inputs come first and again between the joiner's greetings.
    for (int i = 0; i < 20; i++) {
        stranger.Input(0, 16);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(joiner.Connect());
    Ended e = Finish(host);
    EXPECT_EQ(e.status, 0) << e.err;
    const int joinerPort = ntohs([&] {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(joiner.fd, reinterpret_cast<sockaddr *>(&a), &len);
        return a;
    }()
                                     .sin_port);
    EXPECT_TRUE(Has(e, "connected to port " + std::to_string(joinerPort) + ", 3 inputs\n")) << e.err;
}

struct ByeCase {
    u32 reason;
    const char *message;
};
class NetSessionBye : public ::testing::TestWithParam<ByeCase> {};

TEST_P(NetSessionBye, ThePeersByeEndsTheMatchAndIsAnswered) {
    sTicks = 100000;
    const int port = FreePort();
    Child host =
        Start("bye", HostToyBody, {"QOR_NET_HOST=" + std::to_string(port), "QOR_NET_DELAY=0", "QOR_NET_ROLLBACK=0"});
    Peer peer(port);
    ASSERT_TRUE(peer.Connect());
    u8 buf[32];
    peer.Input(0, 1);
    peer.Send(buf, NetWire_EncodeWord(NetKind::Bye, {GetParam().reason, 0}, buf, sizeof buf));
    u32 answer = 0;
    u8 in[kNetDatagramMax];
    NetKind kind;
    for (int round = 0; round < 200 && !answer; round++)
        for (int n; !answer && (n = peer.Recv(in, sizeof in, &kind, 10)) > 0;) {
            NetWord w;
            if (kind == NetKind::Bye && NetWire_DecodeWord(kind, in, n, &w)) answer = w.value;
        }
    Ended e = Finish(host);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_TRUE(Has(e, GetParam().message)) << e.err;
    EXPECT_EQ(answer, kNetByeLeft);
}
INSTANTIATE_TEST_SUITE_P(
    Reasons, NetSessionBye,
    ::testing::Values(ByeCase{kNetByeLost,
                              "The other player's game lost contact with yours (a connection problem on one side or "
                              "between you): the match has ended."},
                      ByeCase{kNetByeQuit, "The other player's game was closed: the match has ended."}));

TEST(NetSessionPeer, ASilentPeerEndsTheMatchAfterSixSeconds) {
    sTicks = 100000;
    const int port = FreePort();
    Child host =
        Start("silent", HostToyBody, {"QOR_NET_HOST=" + std::to_string(port), "QOR_NET_DELAY=0", "QOR_NET_ROLLBACK=0"});
    Peer peer(port);
    ASSERT_TRUE(peer.Connect());
    const auto start = std::chrono::steady_clock::now();
    Ended e = Finish(host);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_TRUE(Has(e, "qor: net: The connection to the other player was lost. (blank 1)")) << e.err;
    EXPECT_GE(took, std::chrono::milliseconds(5500));
}

TEST(NetSessionPeer, ATakenPortInASessionLeavesWithANotice) {
    Peer holder(0);  // holds a port on 127.0.0.1
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(holder.fd, reinterpret_cast<sockaddr *>(&a), &len);
    const std::string port = std::to_string(ntohs(a.sin_port));
    Ended s = Finish(Start("taken_session", HostToyBody, {"QOR_NET_SESSION=1", "QOR_NET_HOST=" + port}));
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(Has(s, "qor: net: cannot use port " + port + "\n")) << s.err;
    EXPECT_TRUE(Has(s, "qor: net: the session has ended\n")) << s.err;
    Ended d = Finish(Start("taken_duel", HostToyBody, {"QOR_NET_HOST=" + port}));
    EXPECT_EQ(d.status, 2) << d.err;
}

// ---- the start's data check ----

// A base program damaged before the start: the check fails and the start ends with its summary.
int DamagedDataBody() {
    Port_UiSetNoticeSinkForTest(PrintNotice);
    FILE *f = fopen("gamedata/disc/BIN/KLX4.BIN", "wb");
    TOY_CHECK(f && fputs("not the release's", f) >= 0);
    fclose(f);
    Port_NetActive();
    fprintf(stderr, "the start went on\n");
    return 0;
}

TEST(NetSessionStart, AFailedDataCheckEndsTheStartWithItsSummary) {
    const std::string port = std::to_string(FreePort());
    const char *summary = "Unsupported or damaged KRV base file: disc/BIN/KLX4.BIN";
    // In a session: the notice, then the menus.
    Ended s = Finish(Start("data_session", DamagedDataBody, {"QOR_NET_SESSION=1", "QOR_NET_HOST=" + port}));
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_TRUE(Has(s, std::string("qor: net: the game data check failed: ") + summary + "\n")) << s.err;
    EXPECT_TRUE(Has(s, std::string("notice: ") + summary + "\n")) << s.err;
    EXPECT_TRUE(Has(s, "qor: net: the session has ended\n")) << s.err;
    EXPECT_FALSE(Has(s, "the start went on")) << s.err;
    EXPECT_FALSE(Has(s, "hosting on port")) << s.err;
    // A duel started by switches alone ends the process.
    Ended d = Finish(Start("data_duel", DamagedDataBody, {"QOR_NET_HOST=" + port}));
    EXPECT_EQ(d.status, 2) << d.err;
    EXPECT_TRUE(Has(d, std::string("notice: ") + summary + "\n")) << d.err;
}

// ---- connection timing: the host's probes and what it chooses from them ----
struct Measured {
    bool configured = false;
    int ackBytes = 0, configBytes = 0, pongs = 0;
    NetHelloAck ack{};
    NetConfig config{};
};

// A joiner played by the test: greets the host (offering adaptive timing when `offer`), answers
// each probe `holdMs` after it came except those numbered in `drop` (from 0), and takes the
// configuration, acknowledging it when `acknowledge`. Bounded: about 8 s.
Measured MeasuredJoin(int hostPort, bool offer, int holdMs, std::vector<int> drop, bool acknowledge) {
    toy::Peer peer(hostPort);
    NetHello h{};
    h.version = kNetVersion;
    h.hasName = h.hasCaps = 1;
    snprintf(h.name, sizeof h.name, "Peer");
    h.caps = kNetCapTag << 16 | kNetCapSpeed120 | kNetCapSpeedByte | (offer ? static_cast<u32>(kNetCapAdaptive) : 0u);
    Measured m;
    struct Held {
        u32 stamp;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Held> held;
    int probes = 0;
    u8 buf[kNetDatagramMax];
    const auto started = std::chrono::steady_clock::now();
    auto lastHello = started - std::chrono::seconds(1);
    // Unacknowledged, the host gives up after 3 s.
    const auto until = started + std::chrono::seconds(acknowledge ? 8 : 4);
    while (!m.configured && std::chrono::steady_clock::now() < until) {
        const auto now = std::chrono::steady_clock::now();
        if (!m.ackBytes && now - lastHello >= std::chrono::milliseconds(50)) {
            lastHello = now;
            peer.Send(buf, NetWire_EncodeHello(h, buf, sizeof buf));
            u8 fp[32];
            peer.Send(fp, NetWire_EncodeFprint(kFprint, fp, sizeof fp));
        }
        for (size_t i = 0; i < held.size();) {
            if (held[i].due > now) {
                i++;
                continue;
            }
            u8 pong[16];
            peer.Send(pong, NetWire_EncodeWord(NetKind::Pong, {held[i].stamp, 0}, pong, sizeof pong));
            m.pongs++;
            held.erase(held.begin() + static_cast<long>(i));
        }
        NetKind kind;
        const int n = peer.Recv(buf, sizeof buf, &kind, 1);
        if (n <= 0) continue;
        NetWord w;
        if (kind == NetKind::Ping && NetWire_DecodeWord(kind, buf, n, &w)) {
            // Held from when it was read (the loop may have stood still before the read).
            if (std::find(drop.begin(), drop.end(), probes) == drop.end())
                held.push_back({w.value, std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs)});
            probes++;
        }
        if (kind == NetKind::HelloAck && !m.ackBytes && NetWire_DecodeHelloAck(buf, n, &m.ack)) m.ackBytes = n;
        if (kind == NetKind::Config && NetWire_DecodeConfig(buf, n, 0, &m.config)) {
            m.configBytes = n;
            if (acknowledge) {
                u8 ack[16];
                peer.Send(ack, NetWire_EncodeHeader(NetKind::ConfigAck, ack, sizeof ack));
                m.configured = true;
            }
        }
    }
    return m;
}

struct TimingCase {
    const char *what;
    std::vector<std::string> env;
    bool offer;
    int holdMs;
    std::vector<int> drop;
    bool adaptive;
    int profile;     // for an automatic delay without adaptive timing; -1: a fixed delay
    int fixedDelay;  // the delay when fixed
};
class HostTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(HostTiming, TheRoundTripChoosesTheDelayAndWindow) {
    const TimingCase &c = GetParam();
    sTicks = 0;
    const int port = FreePort();
    std::vector<std::string> env = c.env;
    env.push_back("QOR_NET_HOST=" + std::to_string(port));
    env.push_back("QOR_NET_SPEED=100");
    Child host = Start(std::string("timing_") + c.what, HostToyBody, env);
    const Measured m = MeasuredJoin(port, c.offer, c.holdMs, c.drop, true);
    Ended e = Finish(host);
    ASSERT_TRUE(m.configured) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_GT(m.pongs, 0) << e.err;
    // The round trip logged: the smallest probe answered, or with an automatic delay their median.
    const size_t at = e.err.find("qor: net: round trip ");
    ASSERT_NE(at, std::string::npos) << e.err;
    const int rtt = atoi(e.err.c_str() + at + strlen("qor: net: round trip "));
    EXPECT_GE(rtt, c.holdMs - 2) << e.err;  // whole milliseconds, bit 0 set on both ends
    EXPECT_LT(rtt, 5000) << e.err;
    const bool automatic = c.adaptive || c.profile >= 0;
    EXPECT_EQ(e.err.find(" ms (the input delay is chosen from it)\n", at) != std::string::npos, automatic) << e.err;
    if (c.adaptive) {
        // The answer says adaptive timing; the configuration carries the measurement it chose from.
        EXPECT_EQ(m.ackBytes, 56);
        EXPECT_TRUE(m.ack.caps & kNetCapAdaptive);
        ASSERT_EQ(m.configBytes, 64);
        ASSERT_TRUE(m.config.hasQuality);
        const NetQuality q = m.config.quality;
        EXPECT_EQ(q.sent, 16u);
        EXPECT_GE(q.missed, static_cast<u32>(c.drop.size()));
        EXPECT_EQ(q.median, rtt);
        EXPECT_GE(q.p90, q.median);
        const NetTimingSettings want = NetTiming_Choose(q, 100, 0);
        EXPECT_EQ(static_cast<int>(m.config.delay), want.delay);
        EXPECT_EQ(static_cast<int>(m.config.rollback), want.rollback);
        char line[160];
        snprintf(line, sizeof line,
                 "krv: net: adaptive timing: rtt_p50_ms=%d rtt_p90_ms=%d missed=%u/16 delay=%d rollback=%d\n", q.median,
                 q.p90, q.missed, want.delay, want.rollback);
        EXPECT_TRUE(Has(e, line)) << e.err;
    } else {
        EXPECT_EQ(m.ackBytes, 52);
        EXPECT_EQ(m.configBytes, 52);
        EXPECT_FALSE(Has(e, "adaptive timing")) << e.err;
        const int delay =
            c.profile >= 0 ? NetTiming_DelayFrames(rtt, 100, static_cast<NetTimingProfile>(c.profile)) : c.fixedDelay;
        EXPECT_EQ(static_cast<int>(m.config.delay), delay) << e.err;
    }
    EXPECT_TRUE(Has(e, "qor: net: connected; input delay " + std::to_string(m.config.delay) + " blanks")) << e.err;
}
INSTANTIATE_TEST_SUITE_P(
    Options, HostTiming,
    ::testing::Values(
        // Both offer it: sixteen probes, two never answered.
        TimingCase{"adaptive", {"QOR_NET_ROLLBACK=auto", "QOR_NET_DELAY=auto"}, true, 40, {2, 6}, true, -1, 0},
        // The joiner does not offer it: the delay alone follows the round trip (automatic window).
        TimingCase{
            "not_offered", {"QOR_NET_ROLLBACK=auto", "QOR_NET_DELAY=auto"}, false, 60, {}, false, NET_TIMING_AUTO, 0},
        TimingCase{
            "delay_only", {"QOR_NET_ROLLBACK=0", "QOR_NET_DELAY=auto"}, false, 100, {}, false, NET_TIMING_DELAY, 0},
        TimingCase{
            "window_fixed", {"QOR_NET_ROLLBACK=6", "QOR_NET_DELAY=auto"}, true, 30, {}, false, NET_TIMING_ROLLBACK, 0},
        // A fixed delay stays whatever the round trip.
        TimingCase{"fixed", {"QOR_NET_ROLLBACK=6", "QOR_NET_DELAY=3"}, true, 30, {}, false, -1, 3}),
    [](const ::testing::TestParamInfo<TimingCase> &i) { return std::string(i.param.what); });

TEST(HostTimingSetup, AnUnacknowledgedAdaptiveConfigurationEndsTheStart) {
    sTicks = 0;
    const int port = FreePort();
    Child host = Start("timing_unacked", HostToyBody,
                       {"QOR_NET_HOST=" + std::to_string(port), "QOR_NET_ROLLBACK=auto", "QOR_NET_DELAY=auto"});
    const Measured m = MeasuredJoin(port, true, 5, {}, false);
    Ended e = Finish(host);
    EXPECT_EQ(m.configBytes, 64) << e.err;
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_TRUE(Has(e, "krv: net: adaptive timing setup did not finish\n")) << e.err;
    EXPECT_TRUE(Has(e, "notice: Could not agree on connection settings. Try joining again.\n")) << e.err;
}

// ---- the joiner's side of the greeting and the configuration ----
// A host played by the test on 127.0.0.1: answers the joiner's greeting with `ack`, then sends
// `config` and its fingerprint every 50 ms until acknowledged, for at most `seconds`.
struct ScriptedHost {
    bool helloHeard = false, helloOffers = false, configAcked = false;
    sockaddr_in joiner{};
};
ScriptedHost HostFor(toy::Peer &host, const NetHelloAck &ack, const NetConfig &config, int seconds) {
    ScriptedHost s;
    u8 buf[kNetDatagramMax];
    auto lastConfig = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!s.configAcked && std::chrono::steady_clock::now() < until) {
        NetKind kind;
        sockaddr_in from{};
        const int n = host.Recv(buf, sizeof buf, &kind, 5, &from);
        if (n > 0 && kind == NetKind::Hello) {
            NetHello h;
            if (NetWire_DecodeHello(buf, n, &h)) {
                s.helloHeard = true;
                s.helloOffers = h.hasCaps && (h.caps & kNetCapAdaptive);
                s.joiner = from;
                host.to = from;
                host.Send(buf, NetWire_EncodeHelloAck(ack, buf, sizeof buf));
            }
        }
        if (n > 0 && kind == NetKind::ConfigAck) s.configAcked = true;
        if (!s.helloHeard) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastConfig >= std::chrono::milliseconds(50)) {
            lastConfig = now;
            u8 out[kNetDatagramMax];
            host.Send(out, NetWire_EncodeConfig(config, out, sizeof out));
            host.Send(out, NetWire_EncodeFprint(kFprint, out, sizeof out));
        }
    }
    return s;
}

NetConfig HostConfig(u32 window) {
    NetConfig c{};
    c.delay = 3;
    c.rollback = window;
    c.version = kNetVersion;
    c.rules = NetIo_Rules(0, 0, 3, 100);
    snprintf(c.name, sizeof c.name, "Host");
    c.seed = 4242;
    c.hasVersion = c.hasRules = c.hasName = c.hasSeed = 1;
    return c;
}

NetHelloAck HostAck(u32 caps) {
    NetHelloAck a{};
    a.version = kNetVersion;
    a.delay = 2;
    a.rollback = 6;
    a.rules = NetIo_Rules(0, 0, 3, 100);
    snprintf(a.name, sizeof a.name, "Host");
    a.seed = 4242;
    a.caps = caps;
    a.hasRules = a.hasName = a.hasSeed = 1;
    a.hasCaps = caps != 0;
    return a;
}

int JoinerToyBody() {
    Port_UiSetNoticeSinkForTest(PrintNotice);
    Port_NetActive();
    const NetPlay &p = NetPlay_State();
    const NetRoll &r = NetRoll_State();
    char ip[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &p.peer.sin_addr, ip, sizeof ip);
    fprintf(stderr, "joined %s:%d seed %u host \"%s\" delay %d window %d\n", ip, ntohs(p.peer.sin_port), p.seed,
            p.name[0], r.delay, r.rollMax);
    return 0;
}

struct JoinerCase {
    const char *what;
    u32 window;  // offered in the configuration
    bool takes;
};
class JoinerTiming : public ::testing::TestWithParam<JoinerCase> {};

// The host offers adaptive timing; its configuration must carry a window the joiner can play.
TEST_P(JoinerTiming, AnAdaptiveConfigurationIsTakenOnlyWhenPlausible) {
    const JoinerCase &c = GetParam();
    const int port = FreePort();
    toy::Peer host(0, port);
    Child joiner =
        Start(std::string("join_timing_") + c.what, JoinerToyBody,
              {"QOR_NET_JOIN=127.0.0.1:" + std::to_string(port), "QOR_NET_ROLLBACK=auto", "QOR_NET_DELAY=auto"});
    NetConfig cfg = HostConfig(c.window);
    cfg.hasQuality = 1;
    cfg.quality = {40, 60, 1, 16};
    // Refused, the configuration goes unanswered until the joiner gives up after 5 s.
    const ScriptedHost s = HostFor(host, HostAck(kNetCapTag << 16 | kNetCapAdaptive), cfg, c.takes ? 8 : 6);
    Ended e = Finish(joiner);
    EXPECT_TRUE(s.helloOffers) << e.err;
    EXPECT_EQ(s.configAcked, c.takes) << e.err;
    if (c.takes) {
        EXPECT_EQ(e.status, 0) << e.err;
        EXPECT_TRUE(Has(e, "krv: net: adaptive timing: rtt_p50_ms=40 rtt_p90_ms=60 missed=1/16 delay=3 rollback=" +
                               std::to_string(c.window) + "\n"))
            << e.err;
        EXPECT_TRUE(Has(e, "delay 3 window " + std::to_string(c.window) + "\n")) << e.err;
    } else {
        // Refused unanswered: after the joiner's 5 s the start ends.
        EXPECT_EQ(e.status, 2) << e.err;
        EXPECT_TRUE(Has(e, "krv: net: adaptive timing setup did not finish\n")) << e.err;
        EXPECT_TRUE(Has(e, "notice: Could not agree on connection settings. Try joining again.\n")) << e.err;
    }
}
INSTANTIATE_TEST_SUITE_P(Windows, JoinerTiming,
                         ::testing::Values(JoinerCase{"window_6", 6, true}, JoinerCase{"window_3", 3, false}),
                         [](const ::testing::TestParamInfo<JoinerCase> &i) { return std::string(i.param.what); });

// Greeting answers forged from an address the joiner never dialled come first and keep coming;
// the joiner's receive sees them beside the real host's datagrams.
constexpr u32 kForgedFrom = 0xC0000207;  // 192.0.2.7
constexpr u16 kForgedPort = 40404;
int sForgeCalls;
ssize_t ForgingRecv(int fd, void *buf, size_t cap, int flags, sockaddr *from, socklen_t *len) {
    if (sForgeCalls++ % 3 == 0 && !NetPlay_State().connected && cap >= 64) {
        NetHelloAck a = HostAck(0);
        a.delay = 7;
        a.seed = 666;
        snprintf(a.name, sizeof a.name, "Stranger");
        const int n = NetWire_EncodeHelloAck(a, static_cast<u8 *>(buf), static_cast<int>(cap));
        sockaddr_in s{};
        s.sin_family = AF_INET;
        s.sin_addr.s_addr = htonl(kForgedFrom);
        s.sin_port = htons(kForgedPort);
        memcpy(from, &s, sizeof s);
        *len = sizeof s;
        return n;
    }
    return recvfrom(fd, buf, cap, flags, from, len);
}

int UndialledBody() {
    NetIo_SetDatagramsForBench(nullptr, ForgingRecv);
    return JoinerToyBody();
}

TEST(NetSessionJoiner, AGreetingAnswerFromAnUndialledAddressChangesNothing) {
    const int port = FreePort();
    toy::Peer host(0, port);
    Child joiner =
        Start("undialled", UndialledBody, {"QOR_NET_JOIN=127.0.0.1:" + std::to_string(port), "QOR_NET_ROLLBACK=6"});
    // The real host answers only after a while: the forged answers had time to be refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ScriptedHost s = HostFor(host, HostAck(0), HostConfig(6), 8);
    Ended e = Finish(joiner);
    ASSERT_TRUE(s.helloHeard) << e.err;
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_TRUE(Has(e, "joined 127.0.0.1:" + std::to_string(port) + " seed 4242 host \"Host\" delay 3 window 6\n"))
        << e.err;
}
}  // namespace

// ---- what the game reads ----
namespace {
struct DevBlockCase {
    const char *what;
    u8 block[8];  // bytes 8..15 of the pad record; byte 15 is filled in as the check when `valid`
    bool valid;
    bool cleared;
};
class NetInputDevBlock : public ::testing::TestWithParam<DevBlockCase> {};

TEST_P(NetInputDevBlock, IsRemovedOnlyWhenWholeAndAsking) {
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    NetPlay_State().mode = NetMode::Host;
    NetRoll &r = NetRoll_State();
    r.tick = 5;
    r.have[0] = 6;
    u8 *rec = r.in[0][5];
    memcpy(rec, kNetIdleInput, kNetPad);
    memcpy(rec + 8, GetParam().block, 8);
    if (GetParam().valid) {
        u8 x = 0x5A;
        for (int i = 0; i < 7; i++) x ^= rec[8 + i];
        rec[15] = x;
    }
    u8 got[kNetPad];
    Port_NetInput(0, got);
    u8 want[kNetPad];
    memcpy(want, rec, kNetPad);
    if (GetParam().cleared) memset(want + 8, 0, 8);
    EXPECT_EQ(memcmp(got, want, kNetPad), 0) << GetParam().what;
    // The block as it came, before it is removed.
    u8 dev[8];
    EXPECT_EQ(Port_NetDevRulesPad(0, dev), 1);
    EXPECT_EQ(memcmp(dev, rec + 8, 8), 0) << GetParam().what;
    EXPECT_EQ(Port_NetDevRulesPad(2, dev), 0);
    NetPlay_State().mode = NetMode::None;
    EXPECT_EQ(Port_NetDevRulesPad(0, dev), 0);
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
}
INSTANTIATE_TEST_SUITE_P(Blocks, NetInputDevBlock,
                         ::testing::Values(DevBlockCase{"flags set", {0xD3, 1, 4, 1, 0, 0, 0, 0}, true, true},
                                           DevBlockCase{"byte 14 set", {0xD3, 1, 4, 0, 0, 0, 9, 0}, true, true},
                                           DevBlockCase{"nothing asked", {0xD3, 1, 4, 0, 0, 0, 0, 0}, true, false},
                                           DevBlockCase{"wrong check", {0xD3, 1, 4, 1, 0, 0, 0, 0x77}, false, false},
                                           DevBlockCase{"layout 32", {0xD3, 1, 32, 1, 0, 0, 0, 0}, true, false},
                                           DevBlockCase{"no mark", {0xD2, 1, 4, 1, 0, 0, 0, 0}, true, false}));
}  // namespace
