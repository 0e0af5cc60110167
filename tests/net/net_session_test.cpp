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
#include "port/netplay/net_wire.h"
#include "port/netplay/state.h"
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

int HostToyBody() {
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
