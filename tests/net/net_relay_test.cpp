// The TURN relay client against the scripted fake server (login, the answers it believes, what
// Relay_Unwrap makes of each datagram, slots, permissions, limits) and against coturn on
// 127.0.0.1 (allocation, relayed traffic as Send indications and ChannelData, release, long
// credentials). Every wait is bounded.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "netplay/net_relay_internal.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "support/turn_servers.h"

namespace {
constexpr const char *kUser = "alice", *kPass = "s3cret", *kRealm = "zarnoth.test";
constexpr int kFakeRelayPort = 50999;
// In STUN a success answer is the request type plus 0x0100 and an error answer the type plus
// 0x0110, so a ChannelBind, 0x0009, is answered by 0x0109 or 0x0119.
constexpr u16 kAllocate = 0x0003, kRefresh = 0x0004, kPermission = 0x0008, kChannelBind = 0x0009,
              kSendIndication = 0x0016, kDataIndication = 0x0017, kChannelBindOk = 0x0109;
constexpr u16 kAttrUser = 0x0006, kAttrIntegrity = 0x0008, kAttrError = 0x0009, kAttrLifetime = 0x000D,
              kAttrPeer = 0x0012, kAttrData = 0x0013, kAttrRealm = 0x0014, kAttrNonce = 0x0015;

// The client's time in tests that call Allocate, which installs TestClock. It stands still until a
// test adds to it, so timers run out exactly when a test wants them to.
u64 sNow = 1000;
u64 TestClock() { return sNow; }

int Socket() {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes the kernel choose the port. LocalAddr reads it back when a test needs it.
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

sockaddr_in Addr(const char *ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(port));
    inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

sockaddr_in LocalAddr(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return a;
}

// A null value removes the variable. The reset afterwards makes a change take effect in the middle
// of a test.
void SetSwitch(const char *name, const char *value) {
    if (value) setenv(name, value, 1);
    else unsetenv(name);
    Port_EnvResetForTest();
}

// Relay_Unwrap over a copy of `bytes` as if it came from `from`.
struct Unwrapped {
    int kind;
    std::string payload;
    sockaddr_in from;
};
Unwrapped Unwrap(const std::string &bytes, const sockaddr_in &from) {
    std::vector<u8> pkt(bytes.begin(), bytes.end());
    // An empty datagram still gets one byte of storage so that data() points at something. The
    // length passed on, n, is taken from the original bytes and stays 0.
    pkt.resize(std::max<size_t>(pkt.size(), 1));
    Unwrapped u{};
    u.from = from;
    int n = static_cast<int>(bytes.size());
    // The buffer, the length and the address are all in and out: for relayed data the payload ends
    // up at the front of the buffer, n is its length and the address becomes the peer's.
    u.kind = Relay_Unwrap(-1, pkt.data(), &n, &u.from);
    if (u.kind == kRelayData) u.payload.assign(reinterpret_cast<char *>(pkt.data()), static_cast<size_t>(n));
    return u;
}

// ---- the fake server ----
class RelayFake : public ::testing::Test {
protected:
    // The relay client keeps its state outside the fixture, so it is reset here and again in
    // TearDown. The clock goes back to 1000 for each test.
    void SetUp() override {
        Test_ClearSwitches();
        Port_EnvResetForTest();
        Relay_ResetForTest();
        sNow = 1000;
        ASSERT_TRUE(fake.Start(kUser, kPass, kRealm, kFakeRelayPort));
        sock = Socket();
    }
    void TearDown() override {
        // The client lets go of its state while the fake server and the socket it refers to still
        // exist.
        Relay_ResetForTest();
        fake.Stop();
        close(sock);
    }
    void Allocate() {
        // Installed before the allocation, so that the timers which start with it count from sNow.
        Relay_SetClockForTest(TestClock);
        char out[64] = {};
        ASSERT_EQ(Relay_Allocate(sock, fake.Address().c_str(), kUser, kPass, out, sizeof out), 1);
        ASSERT_EQ(std::string(out), "127.0.0.1:" + std::to_string(kFakeRelayPort));
    }
    // A Data indication from `peer` carrying `data` (attributes left out by name).
    std::string Data(const sockaddr_in &peer, const std::string &data, bool withPeer = true, bool withData = true) {
        std::vector<FakeTurnAttr> attrs;
        if (withPeer) attrs.push_back({kAttrPeer, FakeTurn::XorAddress(peer)});
        if (withData) attrs.push_back({kAttrData, data});
        // Any id will do: an indication answers no request, so the client has nothing to match it
        // with.
        const u8 txn[12] = {9, 9, 9};
        return fake.Message(kDataIndication, txn, attrs, false);
    }
    FakeTurn fake;
    int sock = -1;
};

TEST_F(RelayFake, TheLoginFollowsTheChallengeAndSignsEveryRequest) {
    Allocate();
    const sockaddr_in peer = Addr("127.0.0.2", 4000);
    Relay_RoomPeer(sock, &peer);
    Relay_Tick(sock);  // the channel binding
    sNow += 120001;    // permissions and the allocation are refreshed
    Relay_Tick(sock);
    ASSERT_TRUE(fake.WaitFor(kRefresh, 1, 2000));
    ASSERT_TRUE(fake.WaitFor(kPermission, 2, 2000));
    ASSERT_TRUE(fake.WaitFor(kChannelBind, 1, 2000));
    const auto reqs = fake.Requests();
    // Six is the least this sequence gives: two Allocates, the first permission, the channel
    // binding, then one refresh and the renewed permission.
    ASSERT_GE(reqs.size(), 6u);
    // The first Allocate goes unsigned; everything after the challenge is signed.
    EXPECT_EQ(reqs[0].type, kAllocate);
    EXPECT_FALSE(reqs[0].Has(kAttrUser));
    EXPECT_FALSE(reqs[0].Has(kAttrIntegrity));
    for (size_t i = 1; i < reqs.size(); i++) {
        EXPECT_EQ(reqs[i].Attr(kAttrUser), kUser) << i;
        EXPECT_EQ(reqs[i].Attr(kAttrRealm), kRealm) << i;
        EXPECT_EQ(reqs[i].Attr(kAttrNonce), "f4k3n0nc3") << i;
        // The fake server checks the signature itself and records the result, so this compares the
        // client's signing with a second implementation.
        EXPECT_TRUE(reqs[i].signedOk) << "request " << i << " type " << reqs[i].type;
        // No two requests share a transaction id.
        for (size_t j = 0; j < i; j++) EXPECT_NE(reqs[i].txn, reqs[j].txn) << i << " " << j;
    }
    EXPECT_EQ(reqs[1].type, kAllocate);
}

TEST_F(RelayFake, AServerTextWithoutAColonFailsAtOnce) {
    const auto start = std::chrono::steady_clock::now();
    // Filled beforehand to show that a failed call leaves the caller's buffer alone.
    char out[64] = "untouched";
    EXPECT_EQ(Relay_Allocate(sock, "127.0.0.1", kUser, kPass, out, sizeof out), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(Relay_Active(), 0);
    EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(RelayFake, AnUnsignedSuccessDoesNotAllocate) {
    fake.SetUnsignedSuccess(true);
    // The callback below captures nothing and can reach only a static. A static is initialised
    // once per process, so the next line sets the deadline afresh on each run.
    static auto until = std::chrono::steady_clock::now();
    until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    char out[64] = {};
    // The client never accepts the unsigned answers, so the wait goes on until the callback
    // returns 1 after 400 ms. The room then comes back null.
    RelayState *s = Relay_PrepareRoom(sock, fake.Address().c_str(), kUser, kPass, out, sizeof out,
                                      [] { return std::chrono::steady_clock::now() > until ? 1 : 0; });
    EXPECT_EQ(s, nullptr);
    // Called with the null room as well, which must leave no allocation active.
    Relay_FinishRoom(s, 1);
    EXPECT_EQ(Relay_Active(), 0);
    // The fake did grant it, signed Allocate and all.
    int signedAllocates = 0;
    // A true comparison adds 1. At least one properly signed Allocate shows that the login got as
    // far as the final answer and that the client turned that answer down.
    for (const auto &r : fake.Requests()) signedAllocates += r.type == kAllocate && r.signedOk;
    EXPECT_GE(signedAllocates, 1);
}

TEST_F(RelayFake, UnwrapClassifiesEveryDatagram) {
    Allocate();
    const sockaddr_in server = fake.Addr(), peer = Addr("127.0.0.9", 7777), known = Addr("127.0.0.3", 3000);
    // Only this address is registered, and it gets the first channel. The other one, peer, is
    // unknown to the client until a Data indication names it.
    Relay_RoomPeer(sock, &known);
    const int chan = Relay_StateForTest()->peer[0].chan;
    ASSERT_EQ(chan, 0x4000);
    // Builds a ChannelData message: two bytes of channel and two of length, high byte first, then
    // the data. Channel 0x4000 with length 2 and "hi" gives 40 00 00 02 68 69. The length is a
    // separate argument so that a case can make it wrong.
    const auto channel = [](int c, int len, const std::string &data) {
        return std::string{static_cast<char>(c >> 8), static_cast<char>(c), static_cast<char>(len >> 8),
                           static_cast<char>(len)} +
               data;
    };
    struct Case {
        const char *name;
        std::string bytes;
        sockaddr_in from;
        int kind;
        std::string payload;
    };
    // The sender decides first: unless both address and port are the server's, a datagram is
    // direct whatever it holds. From the server it is either data for the game or the relay's own,
    // and malformed input counts as the latter. The padded case has four bytes after the header
    // but a length of 2, so only "hi" comes out. The cut one has 19 bytes, one less than a STUN
    // header.
    const Case cases[] = {
        {"another address", Data(peer, "hi"), Addr("127.0.0.1", 9), kRelayDirect, ""},
        {"the server's address, another port", Data(peer, "hi"), Addr("127.0.0.1", ntohs(server.sin_port) + 1),
         kRelayDirect, ""},
        {"3 bytes", std::string("\x40\x00\x00", 3), server, kRelayOwn, ""},
        {"channel data, unknown channel", channel(0x4001, 2, "hi"), server, kRelayOwn, ""},
        {"channel data, length past the datagram", channel(chan, 3, "hi"), server, kRelayOwn, ""},
        {"channel data", channel(chan, 2, "hi"), server, kRelayData, "hi"},
        {"channel data with padding", channel(chan, 2, std::string("hi\0\0", 4)), server, kRelayData, "hi"},
        {"data indication without DATA", Data(peer, "hi", true, false), server, kRelayOwn, ""},
        {"data indication without a peer", Data(peer, "hi", false, true), server, kRelayOwn, ""},
        {"data indication", Data(peer, "hello"), server, kRelayData, "hello"},
        {"a STUN header only, cut", Data(peer, "hello").substr(0, 19), server, kRelayOwn, ""},
        {"an answer to nothing we asked",
         fake.Message(kChannelBindOk, reinterpret_cast<const u8 *>("012345678901"), {}, true), server, kRelayOwn, ""},
    };
    for (const Case &c : cases) {
        const Unwrapped u = Unwrap(c.bytes, c.from);
        EXPECT_EQ(u.kind, c.kind) << c.name;
        EXPECT_EQ(u.payload, c.payload) << c.name;
    }
    // Data from a peer names the sender.
    const Unwrapped u = Unwrap(channel(chan, 1, "z"), server);
    EXPECT_EQ(u.from.sin_addr.s_addr, known.sin_addr.s_addr);
    EXPECT_EQ(u.from.sin_port, known.sin_port);
    // Without an allocation everything is direct.
    Relay_Close(-1);
    // The same bytes from the same sender counted as data while the allocation existed.
    EXPECT_EQ(Unwrap(channel(chan, 2, "hi"), server).kind, kRelayDirect);
}

TEST_F(RelayFake, AThirteenthPeerTakesTheSlotHeardFromLeastRecently) {
    Allocate();
    // The clock moves before each datagram, so no two peers tie: peer 0 is heard at 1010, peer 1
    // at 1020 and peer 11 at 1120. They share one IP address, so the port has to be part of what
    // tells peers apart.
    for (int i = 0; i < 12; i++) {
        sNow += 10;
        ASSERT_EQ(Unwrap(Data(Addr("127.0.1.1", 5000 + i), "x"), fake.Addr()).kind, kRelayData) << i;
    }
    // Peer 0 speaks again: peer 1 is now the quietest.
    sNow += 10;
    // Peer 0 now stands at 1130, which leaves peer 1 with the oldest time, 1020. The newcomer at
    // 1140 must take that slot and no other.
    ASSERT_EQ(Unwrap(Data(Addr("127.0.1.1", 5000), "x"), fake.Addr()).kind, kRelayData);
    const sockaddr_in thirteenth = Addr("127.0.1.1", 5012), second = Addr("127.0.1.1", 5001);
    sNow += 10;
    ASSERT_EQ(Unwrap(Data(thirteenth, "x"), fake.Addr()).kind, kRelayData);
    EXPECT_EQ(Relay_IsPeer(&thirteenth), 1);
    EXPECT_EQ(Relay_IsPeer(&second), 0);
    // These are the peer that spoke again, the one next in line to be dropped and the most recent
    // of the first twelve.
    for (int i : {0, 2, 11}) {
        const sockaddr_in p = Addr("127.0.1.1", 5000 + i);
        EXPECT_EQ(Relay_IsPeer(&p), 1) << i;
    }
    // The reused slot has a channel of its own.
    std::set<int> chans;
    // The set merges equal numbers, so twelve entries mean that no two slots share a channel. TURN
    // ties a channel number to one peer while its binding lasts, so the newcomer can't inherit the
    // old one.
    for (const RelayPeer &p : Relay_StateForTest()->peer) chans.insert(p.chan);
    EXPECT_EQ(chans.size(), 12u);
}

TEST_F(RelayFake, DirectTrafficTakesAPeerOffTheRelayUntilItIsRelayedAgain) {
    Allocate();
    const sockaddr_in peer = Addr("127.0.0.4", 4444);
    Relay_RoomPeer(sock, &peer);
    EXPECT_EQ(Relay_IsPeer(&peer), 1);
    Relay_SawDirect(&peer);
    EXPECT_EQ(Relay_IsPeer(&peer), 0);
    // Asked twice because the question itself must not put the peer back on the relay. Only
    // relayed data does that.
    EXPECT_EQ(Relay_IsPeer(&peer), 0);
    ASSERT_EQ(Unwrap(Data(peer, "back"), fake.Addr()).kind, kRelayData);
    EXPECT_EQ(Relay_IsPeer(&peer), 1);
}

TEST_F(RelayFake, ASeventeenthPermissionIsSentButNotRefreshed) {
    Allocate();
    for (int i = 0; i < 17; i++) {
        const sockaddr_in p = Addr(("127.0.2." + std::to_string(i + 1)).c_str(), 6000);
        Relay_Permit(sock, &p);
        Relay_Permit(sock, &p);  // known addresses are not asked again
    }
    // The seventeenth, not remembered, is asked for at each call.
    ASSERT_TRUE(fake.WaitFor(kPermission, 18, 2000));
    sNow += 60001;
    Relay_Tick(sock);
    ASSERT_TRUE(fake.WaitFor(kPermission, 34, 2000));
    // WaitFor returns once 34 have come. The pause gives a 35th, such as a refresh of the
    // forgotten address, time to arrive and fail the exact count.
    usleep(100000);
    std::vector<std::string> refreshed;
    const auto reqs = fake.Requests();
    for (size_t i = 0; i < reqs.size(); i++)
        if (reqs[i].type == kPermission) refreshed.push_back(reqs[i].Attr(kAttrPeer));
    ASSERT_EQ(refreshed.size(), 34u);
    // Drops the 18 requests from before the clock moved. What is left is the refresh, expected in
    // the order in which the addresses were first permitted.
    refreshed.erase(refreshed.begin(), refreshed.begin() + 18);
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(refreshed[static_cast<size_t>(i)],
                  FakeTurn::XorAddress(Addr(("127.0.2." + std::to_string(i + 1)).c_str(), 6000)))
            << i;
}

TEST_F(RelayFake, OnlyDatagramsUpTo1400BytesAreRelayed) {
    Allocate();
    const sockaddr_in peer = Addr("127.0.0.5", 5555);
    Relay_RoomPeer(sock, &peer);
    const std::string big(1401, 'b'), fits(1400, 'f');
    // One byte over the limit is refused outright. At the limit the result is the size of the
    // payload, without the relay's framing, so callers can treat it like the result of a plain
    // send.
    EXPECT_EQ(Relay_Send(sock, big.data(), static_cast<int>(big.size()), &peer), -1);
    EXPECT_EQ(Relay_Send(sock, fits.data(), static_cast<int>(fits.size()), &peer), 1400);
    // No tick has bound a channel in this test, so the datagram travels as a Send indication.
    ASSERT_TRUE(fake.WaitFor(kSendIndication, 1, 2000));
    // Leaves time for a second indication to show up, so that the count of one below means
    // something.
    usleep(50000);
    std::vector<FakeTurn::Request> sends;
    for (const auto &r : fake.Requests())
        if (r.type == kSendIndication) sends.push_back(r);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Attr(kAttrData), fits);
    EXPECT_EQ(sends[0].Attr(kAttrPeer), FakeTurn::XorAddress(peer));
    EXPECT_FALSE(sends[0].Has(kAttrIntegrity)) << "indications are never signed";
}

TEST_F(RelayFake, OnlyAnswersToOurOwnRequestsAreBelieved) {
    Allocate();
    const sockaddr_in server = fake.Addr(), peer = Addr("127.0.0.6", 6666);
    Relay_RoomPeer(sock, &peer);
    // Sends the channel binding. This test never reads the socket, so the client learns only of
    // the answers handed to Unwrap by hand.
    Relay_Tick(sock);
    ASSERT_TRUE(fake.WaitFor(kChannelBind, 1, 2000));
    FakeTurn::Request bind{};
    for (const auto &r : fake.Requests())
        if (r.type == kChannelBind) bind = r;
    // A reference to the live state, so the checks below see each change as it happens.
    const RelayState &s = *Relay_StateForTest();
    // A forged stale-nonce answer changes nothing.
    std::string code = std::string("\0\0\4\x26", 4) + "Stale Nonce";
    const u8 forged[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // The message is a well-formed ChannelBind error, but its transaction id belongs to no
    // request. It is consumed as the relay's own and the nonce stays.
    EXPECT_EQ(
        Unwrap(fake.Message(0x0119, forged, {{kAttrError, code}, {kAttrNonce, "evil"}, {kAttrRealm, kRealm}}, false),
               server)
            .kind,
        kRelayOwn);
    EXPECT_STREQ(s.nonce, "f4k3n0nc3");
    // A success without the right signature binds nothing; the real one does.
    EXPECT_EQ(Unwrap(fake.Message(kChannelBindOk, bind.txn.data(), {}, false), server).kind, kRelayOwn);
    // The id was right but the signature was missing. The request has to stay open after such an
    // answer, or the genuine one further down would be ignored.
    EXPECT_EQ(s.peer[0].chanBound, 0);
    std::string wrong = fake.Message(kChannelBindOk, bind.txn.data(), {}, true);
    // One flipped bit at the end of an otherwise correct signed message is enough to have it
    // refused.
    wrong.back() ^= 1;
    EXPECT_EQ(Unwrap(wrong, server).kind, kRelayOwn);
    EXPECT_EQ(s.peer[0].chanBound, 0);
    EXPECT_EQ(Unwrap(fake.Message(kChannelBindOk, bind.txn.data(), {}, true), server).kind, kRelayOwn);
    // The third answer with the same id is accepted, so the two refused ones did not use the
    // request up.
    EXPECT_EQ(s.peer[0].chanBound, 1);
    // A stale-nonce answer to a request of ours renews the login; the next refresh carries it.
    sNow += 120001;
    Relay_Tick(sock);
    ASSERT_TRUE(fake.WaitFor(kRefresh, 1, 2000));
    FakeTurn::Request refresh{};
    for (const auto &r : fake.Requests())
        if (r.type == kRefresh) refresh = r;
    // The lifetime is a big-endian number of seconds: 2 * 256 + 88 = 600.
    EXPECT_EQ(refresh.Attr(kAttrLifetime), std::string("\0\0\x02\x58", 4));
    // This error is unsigned too, but it carries the id of the open refresh, which is enough for
    // the client to take over the new nonce.
    EXPECT_EQ(
        Unwrap(fake.Message(0x0114, refresh.txn.data(), {{kAttrError, code}, {kAttrNonce, "fresh"}}, false), server)
            .kind,
        kRelayOwn);
    EXPECT_STREQ(s.nonce, "fresh");
    // Believed once: the same answer again is ignored.
    EXPECT_EQ(
        Unwrap(fake.Message(0x0114, refresh.txn.data(), {{kAttrError, code}, {kAttrNonce, "again"}}, false), server)
            .kind,
        kRelayOwn);
    // The first answer closed the request, so its id no longer matches anything and a replay can't
    // change the nonce.
    EXPECT_STREQ(s.nonce, "fresh");
    // A single step is far below the refresh interval, so the second refresh comes from the
    // stale-nonce answer and not from the timer.
    sNow += 1;
    Relay_Tick(sock);
    ASSERT_TRUE(fake.WaitFor(kRefresh, 2, 2000));
    EXPECT_EQ(fake.Requests().back().Attr(kAttrNonce), "fresh");
}

// ---- coturn ----
const std::string kLongUser(150, 'u'), kLongPass(150, 'p');

// One coturn process serves the whole suite, while the client is reset around each test. The tests
// here run without TestClock, because the server keeps real time.
class RelayCoturn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new TestCoturn();
        std::string error;
        if (!server->Start({{kUser, kPass}, {kLongUser, kLongPass}}, kRealm, &error)) {
            // Kept so that SetUp can give the reason in each test that then has no server to talk
            // to.
            startError = error;
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server, nullptr) << startError;
        Test_ClearSwitches();
        Port_EnvResetForTest();
        Relay_ResetForTest();
    }
    void TearDown() override { Relay_ResetForTest(); }
    static TestCoturn *server;
    static std::string startError;
};
TestCoturn *RelayCoturn::server;
std::string RelayCoturn::startError;

// Receives on the relay's socket until a datagram from a peer comes (bounded); the raw first byte
// of the last one goes to *first.
Unwrapped ReceiveRelayed(int sock, u8 *first) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        // Ticking on each round keeps the client's own requests going while the test waits.
        Relay_Tick(sock);
        pollfd p{sock, POLLIN, 0};
        if (poll(&p, 1, 20) != 1) continue;
        u8 pkt[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = recvfrom(sock, pkt, sizeof pkt, 0, reinterpret_cast<sockaddr *>(&from), &len);
        if (got <= 0) continue;
        // Saved before Relay_Unwrap, which moves the payload over the front of the buffer and with
        // it the byte that tells the two framings apart.
        const u8 raw = pkt[0];
        int n = static_cast<int>(got);
        // The server's answers to the client's requests arrive on the same socket. They are
        // handled inside the call and the wait goes on.
        if (Relay_Unwrap(sock, pkt, &n, &from) != kRelayData) continue;
        *first = raw;
        return {kRelayData, std::string(reinterpret_cast<char *>(pkt), static_cast<size_t>(n)), from};
    }
    // Returned on timeout. The empty payload matches no message that Exchange sends, so the caller
    // sees a failure.
    return {kRelayOwn, "", {}};
}

// A timeout, an error and an empty datagram all give an empty string.
std::string ReceivePlain(int sock, sockaddr_in *from) {
    pollfd p{sock, POLLIN, 0};
    if (poll(&p, 1, 3000) != 1) return "";
    char buf[2048];
    socklen_t len = sizeof *from;
    const ssize_t got = recvfrom(sock, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(from), &len);
    return got > 0 ? std::string(buf, static_cast<size_t>(got)) : "";
}

// 100 round trips between the relayed socket and a plain one; true when each arrived as sent.
// *channelData counts the relayed ones that came as ChannelData.
bool Exchange(int relayed, int plain, const sockaddr_in &relayAddr, int first, int *channelData) {
    const sockaddr_in peer = LocalAddr(plain);
    // The starting number keeps the texts of separate calls apart, 0 to 99, then 100 to 199 and so
    // on, so a late datagram from an earlier round can't pass as the expected one. Only one
    // message is under way at a time, and a single loss fails the exchange.
    for (int i = first; i < first + 100; i++) {
        const std::string out = "ping " + std::to_string(i);
        if (Relay_Send(relayed, out.data(), static_cast<int>(out.size()), &peer) != static_cast<int>(out.size()))
            return false;
        sockaddr_in from{};
        if (ReceivePlain(plain, &from) != out) return false;
        // The plain side sees the relayed address only.
        if (from.sin_port != relayAddr.sin_port) return false;
        const std::string back = "pong " + std::to_string(i);
        // The plain socket answers to the relayed address. The server passes this on only because
        // the client holds a permission for the sender's IP address.
        sendto(plain, back.data(), back.size(), 0, reinterpret_cast<const sockaddr *>(&relayAddr), sizeof relayAddr);
        // Receives the first byte as it came off the wire. ChannelData has 01 in its top two bits,
        // as in 0x40, while a Data indication starts with 0x00, so masking with 0xC0 separates
        // them.
        u8 raw = 0;
        const Unwrapped u = ReceiveRelayed(relayed, &raw);
        if (u.payload != back || u.from.sin_port != peer.sin_port) return false;
        *channelData += (raw & 0xC0) == 0x40;
    }
    return true;
}

sockaddr_in ParseRelayed(const char *text) {
    std::string s = text;
    const size_t colon = s.rfind(':');
    return Addr(s.substr(0, colon).c_str(), atoi(s.c_str() + colon + 1));
}

TEST_F(RelayCoturn, AllocatesRelaysBothWaysAndReleases) {
    // Set before the peer is named, so no channel is asked for during the first exchange.
    SetSwitch("QOR_RELAY_NOCHAN", "1");
    const int a = Socket(), b = Socket();
    char out[64] = {};
    ASSERT_EQ(Relay_Allocate(a, server->Address().c_str(), kUser, kPass, out, sizeof out), 1);
    const std::string relayed = out;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    ASSERT_EQ(relayed.rfind("127.0.0.1:", 0), 0u) << relayed;
    const sockaddr_in relayAddr = ParseRelayed(out);
    const sockaddr_in peer = LocalAddr(b);
    Relay_RoomPeer(a, &peer);
    // Without channels: Send and Data indications.
    int channelData = 0;
    EXPECT_TRUE(Exchange(a, b, relayAddr, 0, &channelData));
    EXPECT_EQ(channelData, 0);
    EXPECT_EQ(Relay_StateForTest()->peer[0].chanBound, 0);
    // With channels: the binding is confirmed, then both ways go as ChannelData.
    SetSwitch("QOR_RELAY_NOCHAN", nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Sends and receives by hand until the server has confirmed the binding. The plain socket is
    // silent meanwhile, so whatever arrives must be the relay's own.
    while (!Relay_StateForTest()->peer[0].chanBound && std::chrono::steady_clock::now() < until) {
        Relay_Tick(a);
        pollfd p{a, POLLIN, 0};
        if (poll(&p, 1, 20) != 1) continue;
        u8 pkt[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        int n = static_cast<int>(recvfrom(a, pkt, sizeof pkt, 0, reinterpret_cast<sockaddr *>(&from), &len));
        if (n > 0) {
            EXPECT_EQ(Relay_Unwrap(a, pkt, &n, &from), kRelayOwn);
        }
    }
    EXPECT_TRUE(Exchange(a, b, relayAddr, 100, &channelData));
    // The counter carries over from the first exchange, which left it at 0, so all hundred answers
    // of this one came as ChannelData.
    EXPECT_EQ(channelData, 100);
    // Released: the same socket gets a new allocation right away (the server lets the old one go
    // about a second after the release; the client asks again meanwhile instead of failing).
    Relay_Close(a);
    EXPECT_EQ(Relay_Active(), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Relay_Allocate(a, server->Address().c_str(), kUser, kPass, out, sizeof out), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    // The new allocation may have another port, so the address is parsed again, and the peer is
    // named again because the old allocation is gone.
    const sockaddr_in again = ParseRelayed(out);
    Relay_RoomPeer(a, &peer);
    EXPECT_TRUE(Exchange(a, b, again, 200, &channelData));
    close(a);
    close(b);
}

TEST_F(RelayCoturn, LongCredentialsLogIn) {
    const int a = Socket();
    char out[64] = {};
    // The login key is an MD5 over user, realm and password joined by colons, here 150 + 1 + 12 +
    // 1 + 150 = 314 bytes. Buffers sized for short names would not hold that, nor the user name
    // attribute sent with each signed request.
    EXPECT_EQ(Relay_Allocate(a, server->Address().c_str(), kLongUser.c_str(), kLongPass.c_str(), out, sizeof out), 1);
    Relay_Close(a);
    // A wrong password is refused.
    EXPECT_EQ(Relay_Allocate(a, server->Address().c_str(), kUser, "wrong", out, sizeof out), 0);
    close(a);
}
}  // namespace
