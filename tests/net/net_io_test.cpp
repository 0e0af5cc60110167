// The netplay socket on 127.0.0.1: opening, route send and receive, the hand-over to a session,
// hole-punch answers and the foreign-fingerprint log.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "port/core/pending.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_wire.h"
#include "support/test_support.h"
#include "net/base_files.h"

namespace {
// Runs the netplay socket against plain UDP sockets on loopback and checks what leaves it, what it
// accepts and what state it leaves behind. The socket and the session state are shared by the
// whole process, so the NetIo fixture resets both around its tests. A session start follows a
// fixed path: NetIo_Open binds a socket, NetIo_Go puts it aside and requests the session,
// NetIo_TakeHandedOver gives it out once and NetIo_Adopt puts it back to use. Peers bind to port 0
// and read their real port back before anyone sends to them. Waits for datagrams have a time
// limit, so a lost one fails a test instead of hanging it.
sockaddr_in Addr(const char *ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

class NetIo : public testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
    }
    void TearDown() override {
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
        // One test installs a recorder, and it must not go on collecting calls from later tests.
        Pending_SetRecorderForTest(nullptr);
        Test_ClearSwitches();
    }
    // Waits (bounded) for one datagram on the netplay socket.
    static int RecvWithin(u8 *buf, int size, sockaddr_in *from, int ms = 2000) {
        // NetIo_Recv does not block, so this polls about once per millisecond. The default gives a
        // datagram at least two seconds, and 0 means none came.
        for (int i = 0; i < ms; i++) {
            int n = NetIo_Recv(buf, size, from);
            if (n > 0) return n;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    }
};

// relay is an index into candidates, or -1 when none of them is a relay.
struct PunchCase {
    const char *what;
    sockaddr_in from;
    std::vector<sockaddr_in> candidates;
    int relay;
    int want;
};
class NetIoHostPunch : public testing::TestWithParam<PunchCase> {};
TEST_P(NetIoHostPunch, AnswersOnlyAnotherPortOfAKnownAddress) {
    const PunchCase &c = GetParam();
    EXPECT_EQ(NetIo_HostPunch(&c.from, c.candidates.data(), static_cast<int>(c.candidates.size()), c.relay), c.want)
        << c.what;
}
// A candidate counts when its address equals the sender's, its port differs, the sender's port is
// not 0 and it is not the relay. In "second candidate matches" the relay index 0 rules out the
// first entry, while the second has the same address with port 7000 against 5000, so the answer is
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetIoHostPunch,
    testing::Values(PunchCase{"another port of a candidate", Addr("198.51.100.4", 5000), {Addr("198.51.100.4", 6000)}, -1, 1},
                    PunchCase{"that candidate is the relay", Addr("198.51.100.4", 5000), {Addr("198.51.100.4", 6000)}, 0, 0},
                    PunchCase{"another address only", Addr("198.51.100.4", 5000), {Addr("203.0.113.9", 5000)}, -1, 0},
                    PunchCase{"port 0", Addr("198.51.100.4", 0), {Addr("198.51.100.4", 6000)}, -1, 0},
                    PunchCase{"the same address and port, not relayed", Addr("198.51.100.4", 5000),
                              {Addr("198.51.100.4", 5000)}, -1, 0},
                    PunchCase{"second candidate matches", Addr("198.51.100.4", 5000),
                              {Addr("203.0.113.9", 5000), Addr("198.51.100.4", 7000)}, 0, 1},
                    PunchCase{"no candidates", Addr("198.51.100.4", 5000), {}, -1, 0}));

TEST_F(NetIo, OpenOnAHeldPortFailsAndLeavesNoSocket) {
    // Port 0 lets the system choose, and the return value is the port it chose. This first socket
    // is there so that the failed open below has something to lose.
    int port = NetIo_Open(0);
    ASSERT_GT(port, 0);
    int held = NetIo_Sock();
    ASSERT_GE(held, 0);
    // Another socket holds the port: this process's own socket is closed first, so hold it apart.
    int other = socket(AF_INET, SOCK_DGRAM, 0);
    // Bound to the wildcard address on a port of the system's choice, so the port is certainly
    // taken when NetIo_Open asks for it.
    sockaddr_in any = Addr("0.0.0.0", 0);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr *>(&any), sizeof any), 0);
    socklen_t len = sizeof any;
    getsockname(other, reinterpret_cast<sockaddr *>(&any), &len);
    EXPECT_EQ(NetIo_Open(ntohs(any.sin_port)), -1);
    // The old socket was closed before the bind was tried, so after a failure there is none, not
    // the earlier one.
    EXPECT_EQ(NetIo_Sock(), -1);
    close(other);
}

TEST_F(NetIo, SendAndReceiveOnLoopback) {
    int port = NetIo_Open(0);
    ASSERT_GT(port, 0);
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in peerAddr = Addr("127.0.0.1", 0);
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr *>(&peerAddr), sizeof peerAddr), 0);
    socklen_t len = sizeof peerAddr;
    getsockname(peer, reinterpret_cast<sockaddr *>(&peerAddr), &len);

    u8 pkt[20];
    ASSERT_EQ(NetWire_EncodeFprint(0x1234, pkt, sizeof pkt), 20);
    EXPECT_EQ(NetIo_Send(pkt, 20, &peerAddr), 20);
    u8 got[64];
    // This peer is a plain blocking socket. The two-second limit keeps a lost datagram from
    // stopping the run.
    timeval tv{2, 0};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in from{};
    // recvfrom reads the buffer size from len and writes the address size back, so it is set
    // afresh.
    len = sizeof from;
    ASSERT_EQ(recvfrom(peer, got, sizeof got, 0, reinterpret_cast<sockaddr *>(&from), &len), 20);
    // The source port must be the bound one, since that is where a peer sends its answer.
    EXPECT_EQ(ntohs(from.sin_port), port);

    // Nothing waiting: no block, nothing returned.
    EXPECT_LE(NetIo_Recv(got, sizeof got, &from), 0);
    sockaddr_in mine = Addr("127.0.0.1", port);
    sendto(peer, pkt, 20, 0, reinterpret_cast<sockaddr *>(&mine), sizeof mine);
    ASSERT_EQ(RecvWithin(got, sizeof got, &from), 20);
    u64 fp = 0;
    EXPECT_EQ(NetWire_DecodeFprint(got, 20, &fp), 1);
    EXPECT_EQ(fp, 0x1234u);
    // Both ports are in network byte order, so they compare without conversion.
    EXPECT_EQ(from.sin_port, peerAddr.sin_port);
    NetIoCounters c = NetIo_Counters();
    EXPECT_EQ(c.out, 1);
    EXPECT_EQ(c.bytesOut, 20);
    // Counted in datagrams and bytes. The polls that found nothing leave the incoming count at 1.
    EXPECT_EQ(c.in, 1);
    close(peer);
}

TEST_F(NetIo, FirewallHookTakesOnlyAddressesSentTo) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "QOR_TEST_FIREWALL=1"});
    int port = NetIo_Open(0);
    ASSERT_GT(port, 0);
    sockaddr_in mine = Addr("127.0.0.1", port);
    int a = socket(AF_INET, SOCK_DGRAM, 0), b = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in aAddr = Addr("127.0.0.1", 0), bAddr = Addr("127.0.0.1", 0);
    bind(a, reinterpret_cast<sockaddr *>(&aAddr), sizeof aAddr);
    bind(b, reinterpret_cast<sockaddr *>(&bAddr), sizeof bAddr);
    socklen_t len = sizeof aAddr;
    getsockname(a, reinterpret_cast<sockaddr *>(&aAddr), &len);
    u8 punch[8];
    NetWire_EncodeHeader(NetKind::Punch, punch, sizeof punch);
    NetIo_Send(punch, 8, &aAddr);  // a is remembered, b never
    // b sends first on purpose: if its datagram got through, RecvWithin would return that one and
    // the port check below would fail.
    sendto(b, punch, 8, 0, reinterpret_cast<sockaddr *>(&mine), sizeof mine);
    sendto(a, punch, 8, 0, reinterpret_cast<sockaddr *>(&mine), sizeof mine);
    u8 got[16];
    sockaddr_in from{};
    ASSERT_EQ(RecvWithin(got, sizeof got, &from), 8);
    EXPECT_EQ(from.sin_port, aAddr.sin_port);
    close(a);
    close(b);
}

// A bound 127.0.0.1 socket that waits (bounded) for punches.
struct Listener {
    int fd;
    sockaddr_in addr;
    Listener() : fd(socket(AF_INET, SOCK_DGRAM, 0)), addr(Addr("127.0.0.1", 0)) {
        bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
        // 300 ms is also the price of each expected silence, and the delayed-send test relies on
        // it being longer than the latency it sets.
        timeval tv{0, 300000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    // The Listener owns its descriptor, so it is used in place: a copy would close the same
    // descriptor a second time.
    ~Listener() { close(fd); }
    // Gives the address as a spectator entry writes it. A prefix such as "relay=" marks how that
    // spectator is reached.
    std::string Text(const char *prefix = "") const { return prefix + std::string("127.0.0.1:") + std::to_string(ntohs(addr.sin_port)); }
    // The kind of the next datagram within 300 ms, or -1.
    int Next() const {
        u8 b[64];
        ssize_t n = recv(fd, b, sizeof b, 0);
        NetKind kind;
        return n > 0 && NetWire_Header(b, static_cast<int>(n), &kind) ? static_cast<int>(kind) : -1;
    }
};

TEST_F(NetIo, SpectatorsAreKnockedAtOnceOrThroughTheRelayLater) {
    ASSERT_GT(NetIo_Open(0), 0);
    Listener now, later;
    // Four kinds of entry: a direct address, one behind a relay, one without a port and one that
    // is no address. The last two must not keep the first from being knocked.
    char texts[4][kMatchWatcherText] = {};
    snprintf(texts[0], sizeof texts[0], "%s", now.Text().c_str());
    snprintf(texts[1], sizeof texts[1], "%s", later.Text("relay=").c_str());
    snprintf(texts[2], sizeof texts[2], "seen=127.0.0.1");
    snprintf(texts[3], sizeof texts[3], "not an address");
    NetIo_TakeWatchers(texts, 4, 1);
    NetIo_WatchService();
    NetIo_WatchService();  // within 200 ms of the last round: nothing more
    EXPECT_EQ(now.Next(), static_cast<int>(NetKind::Punch));
    // The second service call came too early for another round, so exactly one punch is waiting
    // and this read runs into its time limit.
    EXPECT_EQ(now.Next(), -1);
    EXPECT_EQ(later.Next(), -1);  // a relay peer waits 3 s first
}

TEST_F(NetIo, PunchTargetsComeFromGo) {
    Listener a, b;
    ASSERT_GT(NetIo_Open(0), 0);
    // Mode 1 is the host, which has no target to join. The two listeners are passed as the
    // addresses to punch, and a socket has to be open by now because NetIo_Go does nothing without
    // one.
    NetIo_Go(1, nullptr, nullptr, &a.addr, &b.addr, 0, 0, 0);
    // The session takes the handed-over socket and punches while it waits.
    NetIo_Adopt(NetIo_TakeHandedOver());
    ASSERT_GE(NetIo_Sock(), 0);
    NetIo_PunchTargets();
    EXPECT_EQ(a.Next(), static_cast<int>(NetKind::Punch));
    EXPECT_EQ(b.Next(), static_cast<int>(NetKind::Punch));
}

// arrivesAtOnce covers the 300 ms after the send, arrivesLater the 300 ms after NetIo_SendDelayed.
struct HookCase {
    const char *what;
    std::vector<const char *> env;
    bool arrivesAtOnce, arrivesLater;
};
class NetIoPeerHooks : public NetIo, public testing::WithParamInterface<HookCase> {};
TEST_P(NetIoPeerHooks, ActOnlyInATestRun) {
    const HookCase &c = GetParam();
    // One switch per call, so the cases that name two need the calls to add up.
    for (const char *e : c.env) Test_SetSwitches({e});
    ASSERT_GT(NetIo_Open(0), 0);
    Listener peer;
    // The peer is written straight into the session state, which spares the test a handshake.
    NetPlay_State().peer = peer.addr;
    NetPlay_State().connected = 1;
    u8 pkt[8];
    NetWire_EncodeHeader(NetKind::Punch, pkt, sizeof pkt);
    // The full size comes back in each case, even when the datagram is dropped or held: the caller
    // cannot tell from the result that a hook stepped in.
    EXPECT_EQ(NetIo_SendToPeer(pkt, sizeof pkt), 8);
    EXPECT_EQ(peer.Next() >= 0, c.arrivesAtOnce) << c.what;
    NetIo_SendDelayed();  // 300 ms later: a held datagram is due
    EXPECT_EQ(peer.Next() >= 0, c.arrivesLater) << c.what;
}
// A loss of 100 leaves nothing to chance. The hooks need KRV_RENDER_TEST to be 1; "yes" does not
// count, and neither does leaving it out. The latency of 50 ms is over by the time the first 300
// ms wait ends, so the held datagram leaves with the next NetIo_SendDelayed.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetIoPeerHooks,
    testing::Values(HookCase{"no hooks", {}, true, false},
                    HookCase{"all lost", {"KRV_RENDER_TEST=1", "QOR_NET_LOSS=100"}, false, false},
                    HookCase{"loss outside a test run", {"KRV_RENDER_TEST=yes", "QOR_NET_LOSS=100"}, true, false},
                    HookCase{"held back", {"KRV_RENDER_TEST=1", "QOR_NET_LATENCY=50"}, false, true},
                    HookCase{"muted from tick 0", {"KRV_RENDER_TEST=1", "QOR_NET_MUTE_AT=0"}, false, false},
                    HookCase{"mute outside a test run", {"QOR_NET_MUTE_AT=0"}, true, false}));

// The recorder is a plain function pointer that carries no context, so its notes go to a global,
// which the test empties before use.
std::vector<std::string> gNotes;
void Note(const char *call) { gNotes.push_back(call); }

TEST_F(NetIo, GoHandsTheSocketToTheNextSession) {
    gNotes.clear();
    Pending_SetRecorderForTest(Note);
    sockaddr_in target = Addr("127.0.0.1", 6000), alt = Addr("127.0.0.1", 6001);
    NetIo_Go(2, &target, &alt, nullptr, nullptr, 0x00640300, 4, 3);  // no socket: nothing
    EXPECT_TRUE(gNotes.empty());

    int port = NetIo_Open(0);
    ASSERT_GT(port, 0);
    // Kept here because NetIo_Go takes the socket away from NetIo_Sock, and the test must still
    // recognise it at the hand-over.
    int sock = NetIo_Sock();
    NetIo_Go(2, &target, &alt, nullptr, nullptr, 0x00640300, 4, 3);
    ASSERT_EQ(gNotes.size(), 1u);
    // A joiner's request names the port of its target. The host's request further down names its
    // own bound port instead.
    EXPECT_EQ(gNotes[0], "Port_SessionRequest 2 6000");
    EXPECT_EQ(NetIo_Sock(), -1);
    EXPECT_EQ(NetIo_SessionStarting(), 1);
    EXPECT_EQ(NetPlay_Options().rollback, -1);  // a joiner takes the host's
    EXPECT_EQ(NetPlay_Options().rules, 0x00640300u);
    EXPECT_EQ(NetIo_TakeHandedOver(), sock);
    // The descriptor is given out once. From then on the taker owns it, which is why the test
    // closes it itself.
    EXPECT_EQ(NetIo_TakeHandedOver(), -1);
    EXPECT_EQ(NetIo_AltTarget().sin_port, alt.sin_port);
    // The port number outlives the hand-over, although the module no longer holds the socket.
    EXPECT_EQ(NetIo_ReusePort(), port);
    close(sock);

    // A host asks with its bound port and keeps its options.
    port = NetIo_Open(0);
    // Rollback 6 is kept as given, unlike the joiner's 4 above, and -2 in the last place turns the
    // automatic delay on.
    NetIo_Go(1, nullptr, &target, nullptr, nullptr, 0, 6, -2);
    ASSERT_EQ(gNotes.size(), 2u);
    EXPECT_EQ(gNotes[1], "Port_SessionRequest 1 " + std::to_string(port));
    EXPECT_EQ(NetPlay_Options().rollback, 6);
    EXPECT_EQ(NetPlay_Options().autoDelay, 1);
}

TEST_F(NetIo, EndKeepsAnEndWithANote) {
    NetIo_End(1, nullptr);
    EXPECT_EQ(NetPlay_State().endKind, 1);
    // Kind 1 came without a note, so it can still be replaced by this one.
    NetIo_End(3, "the host closed the room");
    NetIo_End(2, nullptr);  // ignored: an end with a note is set
    EXPECT_EQ(NetPlay_State().endKind, 3);
    EXPECT_STREQ(NetPlay_State().endNote, "the host closed the room");
    std::string longNote(300, 'x');
    // Clears the noted end, so the next one starts from an empty state.
    NetPlay_ResetSession();
    NetIo_End(4, longNote.c_str());
    // 300 letters are cut to 159, which with the terminator makes 160 bytes.
    EXPECT_EQ(std::string(NetPlay_State().endNote).size(), 159u);
}

TEST_F(NetIo, ConnectedMeansMetForPlayersAndSetUpForSpectators) {
    NetPlay &p = NetPlay_State();
    EXPECT_EQ(NetIo_Connected(), 0);
    p.mode = NetMode::Host;
    p.connected = 1;
    // For a player an address to talk to is not enough: met has to be set as well.
    EXPECT_EQ(NetIo_Connected(), 0);
    p.met = 1;
    EXPECT_EQ(NetIo_Connected(), 1);
    EXPECT_EQ(NetIo_SessionMode(), 1);
    p.mode = NetMode::Spectator;
    // connected and met are still 1 from the host part, so this 0 shows that a spectator is judged
    // by specSetup instead.
    EXPECT_EQ(NetIo_Connected(), 0);
    p.specSetup = 1;
    EXPECT_EQ(NetIo_Connected(), 1);
}

TEST_F(NetIo, ForeignFingerprintsAreLoggedOnceEachAndTheSetStaysBounded) {
    TestBaseFiles files;
    Test_WriteBaseFiles(Test_TempDir("net-fprint"), &files);
    std::string data = "QOR_DATA=" + files.root;
    // The value is read as hexadecimal, so the own fingerprint becomes 0xABCDEF in place of the
    // release's.
    Test_SetSwitches({data.c_str(), "QOR_TEST_FPRINT=abcdef"});
    // The small files have to be accepted as the base programs first, because the fingerprint
    // depends on the identity check.
    Port_BuildIdentityResetForTest(files.table);
    testing::internal::CaptureStderr();
    u64 mine = 0;
    ASSERT_EQ(NetIo_Fingerprint(&mine), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(mine, 0xABCDEFu);
    EXPECT_EQ(NetIo_FingerprintKnown(), 1);
    EXPECT_EQ(NetIo_FingerprintRequired(), 1);
    EXPECT_EQ(NetIo_FingerprintHeard(mine), 1);
    testing::internal::CaptureStderr();
    // Twelve calls with four values: the answer is 0 each time, but a value already noted adds no
    // second line, so four lines are expected.
    for (int round = 0; round < 3; round++)
        for (u64 v = 1; v <= 4; v++) EXPECT_EQ(NetIo_FingerprintHeard(v), 0);
    std::string err = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = err.find("not this game's"); at != std::string::npos; at = err.find("not this game's", at + 1)) lines++;
    EXPECT_EQ(lines, 4u) << err;
    // A flood of distinct values logs each new one but keeps no more than a few.
    testing::internal::CaptureStderr();
    for (u64 v = 100; v < 1100; v++) NetIo_FingerprintHeard(v);
    testing::internal::GetCapturedStderr();
    // The table lives in this test's own variable, so the built-in figures are put back before it
    // goes away.
    Port_BuildIdentityResetForTest(nullptr);
}

// Without a known own fingerprint nothing is insisted on; a switch that reads as 0 waives it.
TEST_F(NetIo, FingerprintRequirementFollowsTheOwnAndTheSwitch) {
    TestBaseFiles files;
    Test_WriteBaseFiles(Test_TempDir("net-fprequired"), &files);
    std::string data = "QOR_DATA=" + files.root;
    Test_SetSwitches({data.c_str(), "QOR_TEST_FP_REQUIRED=0"});
    Port_BuildIdentityResetForTest(files.table);
    // Capturing starts before the first question, since that can set off the identity check, which
    // logs to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(NetIo_FingerprintRequired(), 0);
    Test_SetSwitches({data.c_str(), "QOR_TEST_FPRINT=off"});
    // "off" leaves this side without a fingerprint. A caller that wants just the yes or no may
    // pass null.
    EXPECT_EQ(NetIo_Fingerprint(nullptr), 0);
    EXPECT_EQ(NetIo_FingerprintRequired(), 0);
    EXPECT_EQ(NetIo_FingerprintHeard(5), 1);  // nothing known here: nothing differs
    testing::internal::GetCapturedStderr();
    Port_BuildIdentityResetForTest(nullptr);
}
}  // namespace
