// The connection set-up front end on 127.0.0.1: direct starts against a peer the test scripts,
// room-code starts through the scripted matchmaking service and STUN responder (candidates,
// early spectators, lobbies), the data check's refusals, region names and the directory. The
// launch itself (a session in this process or a relaunch) is shown by the whole-program runs.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "net/base_files.h"
#include "netplay/net_match_internal.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_setup.h"
#include "port/netplay/net_wire.h"
#include "support/match_service.h"
#include "support/test_support.h"

namespace {
using matchkit::FakeMatchService;
using matchkit::StunResponder;

// Upper bound in milliseconds, not a fixed delay: the wait loops leave as soon as their condition
// holds, so the full 20 seconds pass only when something expected does not arrive.
constexpr int kWaitMs = 20000;
// The same fingerprint twice: this text goes into the environment in SetUp, and the number below
// is what the tests send, or send with one bit flipped. Change both together.
constexpr const char *kFprint = "QOR_TEST_FPRINT=5eed5eed5eed5eed";
constexpr u64 kFp = 0x5EED5EED5EED5EEDull;

// An entry with '=' sets the variable, and one without it removes the variable. "QOR_SETTINGS="
// therefore sets an empty value instead of unsetting. The split is at the first '=', so a value
// may itself contain more of them.
void SetEnv(const std::vector<std::string> &vars) {
    for (const std::string &v : vars) {
        const size_t eq = v.find('=');
        if (eq == std::string::npos) unsetenv(v.c_str());
        else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
    Port_EnvResetForTest();
}

// Port 0 lets the kernel pick a free port, which PortOf reads back, so parallel runs do not
// collide. The socket is non-blocking because the tests read it and poll the set-up on the same
// thread. The caller closes it.
int TestSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

// If getsockname fails, for instance on a negative descriptor, the zeroed structure comes back and
// the port reads as 0.
sockaddr_in AddrOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return a;
}

int PortOf(int fd) { return ntohs(AddrOf(fd).sin_port); }

// Polls the set-up until `done` holds (bounded); the last state.
template <class F>
int PollUntil(F done, int ms = kWaitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The first poll comes before any look at the clock, so the predicate sees a fresh state at
    // least once. On a timeout the last state is returned like any other, so the caller has to
    // check it.
    int state = Port_LobbyPoll();
    while (!done(state) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state = Port_LobbyPoll();
    }
    return state;
}

// The next datagram of `kind` on the test socket while the set-up is polled; its length (0 none).
int Expect(int fd, NetKind want, u8 *buf, int size, sockaddr_in *from, int ms = kWaitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        Port_LobbyPoll();
        // recvfrom overwrites the length, so it is set again on each pass.
        socklen_t len = sizeof *from;
        const ssize_t n = recvfrom(fd, buf, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr *>(from), &len);
        NetKind kind;
        // Datagrams of other kinds are dropped and cannot be expected later. After one of them the
        // loop reads on without sleeping, which drains the queue; it sleeps only when nothing was
        // received.
        if (n > 0 && NetWire_Header(buf, static_cast<int>(n), &kind) && kind == want) return static_cast<int>(n);
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// The send result is ignored. A datagram that was not sent shows up as a timeout in Expect or
// PollUntil.
void SendTo(int fd, const u8 *buf, int n, const sockaddr_in &to) {
    sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

// Keeps the port of the set-up's socket and puts in the loopback address, whatever local address
// the socket is bound to. Call it after a start: a cancelled set-up has a negative descriptor,
// which would give port 0.
sockaddr_in SetupAddr() {
    sockaddr_in a = AddrOf(NetIo_Sock());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Each test gets its own matchmaking service, STUN responder, base files and one plain UDP socket,
// peer, that plays the other player. A test scripts the service's replies, starts the set-up, then
// alternates between polling it and exchanging datagrams through peer.
class Setup : public testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        dir = Test_TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        Test_WriteBaseFiles(dir, &files);
        service = std::make_unique<FakeMatchService>(true, dir);
        stun = std::make_unique<StunResponder>(StunResponder::Mode::Xor);
        // The service and the base files have to exist by now, because their address, certificate
        // path and root directory go into these variables.
        SetEnv({"QOR_MATCH_URL=" + service->Url(), "KRV_RENDER_TEST=1", "KRV_NET_TEST_LOOPBACK=1",
                "KRV_SIGNAL_TEST_CA=" + service->CaPath(), "QOR_SETTINGS=", "QOR_DATA=" + files.root, kFprint});
        Port_BuildIdentityResetForTest(files.table);
        Port_SettingsResetForTest();
        // All three STUN settings name the one local responder, so none of them is left pointing
        // elsewhere.
        for (const char *s : {"net_stun_1", "net_stun_2", "net_stun_alt"})
            Port_SettingTextSave(s, stun->Address().c_str());
        Match_ResetForTest();
        Match_SetWaitDivisorForTest(100);
        NetSetup_ResetForTest();
        NetIo_ResetForTest();
        // A new socket for each test, so datagrams left from an earlier one cannot be read here.
        peer = TestSocket();
    }
    void TearDown() override {
        // Cancelled first, while the service, the responder and the peer socket still exist.
        Port_LobbyCancel();
        Match_ResetForTest();
        NetSetup_ResetForTest();
        NetIo_ResetForTest();
        Relay_Close(-1);
        close(peer);
        // Replaces the fixture's table before files is destroyed along with the fixture.
        Port_BuildIdentityResetForTest(nullptr);
        Port_SettingsResetForTest();
        Test_ClearSwitches();
    }
    std::string PeerText() const { return "127.0.0.1:" + std::to_string(PortOf(peer)); }
    std::string dir;
    TestBaseFiles files;
    std::unique_ptr<FakeMatchService> service;
    std::unique_ptr<StunResponder> stun;
    int peer = -1;
};

// ---- direct starts ----
TEST_F(Setup, AJoinerGreetsTheHostAndItsAnswerMakesItReady) {
    // 0 joins the given address; the host tests pass 1 with an empty address and port 0.
    ASSERT_EQ(Port_LobbyStart(0, "127.0.0.1", PortOf(peer)), kLobbyConnecting);
    u8 buf[256];
    sockaddr_in from{};
    const int n = Expect(peer, NetKind::Hello, buf, sizeof buf, &from);
    ASSERT_EQ(n, 16);  // the short greeting
    NetHello h;
    ASSERT_TRUE(NetWire_DecodeHello(buf, n, &h));
    EXPECT_TRUE(h.shortForm);
    EXPECT_EQ(h.lobbyCap, kNetLobbyCap);
    NetHelloAck a{};
    a.shortForm = 1;
    a.version = kNetVersion;
    // The encoder runs as an argument, so buf is filled before SendTo's body reads it, and the
    // greeting's buffer can be reused.
    SendTo(peer, buf, NetWire_EncodeHelloAck(a, buf, sizeof buf), from);
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbyConnecting; }), kLobbyReady);
    EXPECT_EQ(Port_LobbyRelayed(), 0);
}

TEST_F(Setup, AJoinerAnsweredByAnotherVersionStops) {
    Port_LobbyStart(0, "127.0.0.1", PortOf(peer));
    u8 buf[256];
    sockaddr_in from{};
    ASSERT_GT(Expect(peer, NetKind::Hello, buf, sizeof buf, &from), 0);
    NetHelloAck a{};
    a.shortForm = 1;
    // The answer differs from the one in the test above only in this number, so the version alone
    // decides between ready and stopped.
    a.version = kNetVersion + 1;
    SendTo(peer, buf, NetWire_EncodeHelloAck(a, buf, sizeof buf), from);
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbyConnecting; }), kLobbyOtherVersion);
}

TEST_F(Setup, AHostAnswersTheShortGreetingThreeTimes) {
    ASSERT_EQ(Port_LobbyStart(1, "", 0), kLobbyConnecting);
    const sockaddr_in host = SetupAddr();
    u8 buf[256];
    // Too short to be a greeting: the other version is noted, nothing more.
    NetWire_EncodeHeader(NetKind::Hello, buf, sizeof buf);
    // 8 bytes against the 16 of a whole short greeting. The start must survive this, as the full
    // greeting below still has to make it ready.
    SendTo(peer, buf, 8, host);
    // The predicate ignores the state and watches the other-version flag. The returned state is
    // not used; the check below catches a timeout.
    PollUntil([](int) { return Port_LobbyOther() == 1; }, 2000);
    EXPECT_EQ(Port_LobbyOther(), 1);
    NetHello h{};
    h.shortForm = 1;
    h.version = kNetVersion;
    h.lobbyCap = kNetLobbyCap;
    SendTo(peer, buf, NetWire_EncodeHello(h, buf, sizeof buf), host);
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbyConnecting; }), kLobbyReady);
    int acks = 0, prints = 0;
    // Six datagrams are expected, and 20 reads leave room for surplus ones to be counted and fail
    // the test. Reads on the empty non-blocking socket return at once. Nothing is polled here, so
    // all six must have been sent by the time the state became ready.
    for (int i = 0; i < 20; i++) {
        const ssize_t n = recv(peer, buf, sizeof buf, 0);
        NetKind kind;
        if (n > 0 && NetWire_Header(buf, static_cast<int>(n), &kind)) {
            acks += kind == NetKind::HelloAck && n == 12;
            prints += kind == NetKind::Fprint;
        }
    }
    EXPECT_EQ(acks, 3);
    EXPECT_EQ(prints, 3);
}

TEST_F(Setup, ADifferentFingerprintEndsTheStart) {
    Port_LobbyStart(1, "", 0);
    u8 buf[64];
    // One flipped bit, ending in EEC instead of EED, is enough. No greeting comes first: the
    // fingerprint message ends the start by itself.
    SendTo(peer, buf, NetWire_EncodeFprint(kFp ^ 1, buf, sizeof buf), SetupAddr());
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbyConnecting; }), kLobbyFailedText);
    EXPECT_STREQ(Port_LobbyError(),
                 "Your game data and the other player's are not the same (a modified disc image or mods on one side): "
                 "an online match needs the same on both.");
}

// ---- the data check ----
TEST_F(Setup, FailedBaseDataRefusesQuickMatchesAndDirectStartsWithTheirTexts) {
    // A table whose last program has another checksum: the installed data fail the check.
    static BaseProgram other[kBaseProgramCount];
    // A copy, so the fixture's own table stays as it was.
    for (int i = 0; i < kBaseProgramCount; i++) other[i] = files.table[i];
    // Flipping the lowest bit changes each word whatever its value was.
    other[kBaseProgramCount - 1].crc[0] ^= 1;
    other[kBaseProgramCount - 1].crc[1] ^= 1;
    Port_BuildIdentityResetForTest(other);
    // Checked first, so that a failure further down concerns the refusals and not a data check
    // that passed.
    ASSERT_EQ(Port_BuildIdentity(nullptr), -1);
    const std::string why = Port_BuildIdentitySummary();
    ASSERT_FALSE(why.empty());
    EXPECT_STREQ(Port_LobbyQuickRefusal(),
                 "Quick match requires compatible KRV B14 Rev2 data. Check your installation and try again.");
    // An argument of 5 gives -1 even though the data are bad too, while 0 gets as far as the data
    // refusal and its text.
    EXPECT_EQ(Port_LobbyStartQuick(5), -1);
    EXPECT_EQ(Port_LobbyStartQuick(0), kLobbyFailedText);
    EXPECT_STREQ(Port_LobbyError(),
                 "Quick match requires compatible KRV B14 Rev2 data. Check your installation and try again.");
    // A direct join is not held for ever: it fails with the check's own reason.
    EXPECT_EQ(Port_LobbyStart(0, "127.0.0.1", PortOf(peer)), kLobbyFailedText);
    EXPECT_EQ(Port_LobbyError(), why);
    EXPECT_EQ(Port_LobbyCheckingData(), 0);
    EXPECT_EQ(Port_LobbySpectateCode("ABC123"), kLobbyFailedText);
    // None of the refused starts, the spectating one included, reached the service.
    EXPECT_TRUE(service->Requests().empty());
}

// ---- room codes ----
TEST_F(Setup, AJoinByCodeWithOnlyTheSeenAddressHasNoCandidate) {
    service->Script("join", {R"({"key":"k","peer":{"name":"Host","addrs":["seen=198.51.100.4:7000"]}})"});
    ASSERT_EQ(Port_LobbyStartCode(0, "abc123"), kLobbySearching);
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbySearching; }), kLobbyNoAnswer);
    // The code was given in lower case and is kept in upper case.
    EXPECT_STREQ(Port_LobbyCode(), "ABC123");
}

TEST_F(Setup, AJoinByCodeGreetsTheCandidateAndTakesItsAnswer) {
    service->Script(
        "join", {"{\"key\":\"k\",\"region\":\"OC\",\"peer\":{\"name\":\"Host\",\"addrs\":[\"" + PeerText() + "\"]}}"});
    // The service only says to wait, so it is the peer's answer over UDP that makes the set-up
    // ready.
    service->Script("poll", {R"({"waiting":true})"});
    Port_LobbyStartCode(0, "ABC123");
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbySearching; }), kLobbyConnecting);
    EXPECT_STREQ(Port_LobbyRivalRegion(), "Oceania");
    u8 buf[256];
    sockaddr_in from{};
    const int n = Expect(peer, NetKind::Hello, buf, sizeof buf, &from);
    ASSERT_EQ(n, 16);
    NetHelloAck a{};
    a.shortForm = 1;
    a.version = kNetVersion;
    SendTo(peer, buf, NetWire_EncodeHelloAck(a, buf, sizeof buf), from);
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbyConnecting; }), kLobbyReady);
    // Index 0 exists here: the candidate came from the reply to a join request.
    const std::string body = service->Requests("join")[0].body;
    // The game socket's own address as STUN saw it, nothing else (no LAN address in test runs).
    EXPECT_NE(body.find("\"addrs\":[\"127.0.0.1:" + std::to_string(ntohs(SetupAddr().sin_port)) + "\"]"),
              std::string::npos)
        << body;
}

TEST_F(Setup, AHostByCodeTellsASpectatorBeforeAnyPlayerToWait) {
    service->Script("host", {R"({"code":"K7Q2MX","key":"k"})"});
    service->Script("poll", {R"({"waiting":true})"});
    ASSERT_EQ(Port_LobbyStartCode(1, ""), kLobbySearching);
    // The state stays at searching when the code arrives, so the wait looks at the code itself.
    PollUntil([](int) { return std::string(Port_LobbyCode()) == "K7Q2MX"; });
    ASSERT_STREQ(Port_LobbyCode(), "K7Q2MX");
    // Reason 1 occurs under both answer kinds, so each case checks the kind as well as the value.
    struct Case {
        const char *what;
        u64 fp;
        int length;
        NetKind answer;
        u32 reason;
    } cases[] = {
        {"a spectator of the same data", kFp, 52, NetKind::SpecWait, 1},
        {"other data", kFp ^ 1, 52, NetKind::SpecNo, 2},
        {"too short", kFp, 40, NetKind::SpecNo, 1},
    };
    for (const Case &c : cases) {
        NetSpecHello h{};
        h.specVersion = kNetSpecVersion;
        h.version = kNetVersion;
        h.fpMark = kNetFpMark;
        h.fp = c.fp;
        snprintf(h.name, sizeof h.name, "Watcher");
        u8 buf[256];
        // The whole message is encoded every time and only c.length bytes are sent. The 40-byte
        // case is thus a valid 52-byte greeting cut short, not a differently built one.
        ASSERT_GE(NetWire_EncodeSpecHello(h, buf, sizeof buf), c.length);
        SendTo(peer, buf, c.length, SetupAddr());
        sockaddr_in from{};
        const int n = Expect(peer, c.answer, buf, sizeof buf, &from);
        ASSERT_GT(n, 0) << c.what;
        NetWord w{};
        ASSERT_TRUE(NetWire_DecodeWord(c.answer, buf, n, &w)) << c.what;
        EXPECT_EQ(w.value, c.reason) << c.what;
    }
    // None of the three spectators was taken for a player, so the host is still searching.
    EXPECT_EQ(Port_LobbyPoll(), kLobbySearching);
}

TEST_F(Setup, ACodeOfALobbyHandsTheSearchToTheLobby) {
    // The "lobby" flag in the reply is what leads to kLobbyIn; a similar reply without it led to
    // kLobbyConnecting above.
    service->Script(
        "join", {"{\"key\":\"k\",\"lobby\":true,\"peer\":{\"name\":\"Owner\",\"addrs\":[\"" + PeerText() + "\"]}}"});
    service->Script("poll", {R"({"waiting":true})"});
    Port_LobbyStartCode(0, "LOB123");
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbySearching; }), kLobbyIn);
    Port_LobbyCancel();
    EXPECT_EQ(Port_LobbyPoll(), kLobbyIdle);
}

TEST_F(Setup, AServiceFailureShowsItsTextAndCancelGoesIdle) {
    service->Script("join", {R"({"error":"full"})"});
    Port_LobbyStartCode(0, "ABC123");
    EXPECT_EQ(PollUntil([](int s) { return s != kLobbySearching; }), kLobbyFailedText);
    EXPECT_STREQ(Port_LobbyError(), "Someone has already joined that room.");
    Port_LobbyCancel();
    // The failure stays until the cancel, which also gives up the socket, hence the negative
    // descriptor below.
    EXPECT_EQ(Port_LobbyPoll(), kLobbyIdle);
    EXPECT_LT(NetIo_Sock(), 0);
}

// ---- names and lists ----
TEST(SetupNames, RegionsAndTheDirectory) {
    EXPECT_STREQ(Port_LobbyRegionName("OC"), "Oceania");
    EXPECT_STREQ(Port_LobbyRegionName("ME"), "the Middle East");
    // An unknown region and a null one both give an empty string, not a null pointer.
    EXPECT_STREQ(Port_LobbyRegionName("XX"), "");
    EXPECT_STREQ(Port_LobbyRegionName(nullptr), "");
    KrvPublicDirectory d;
    // Filled with a pattern that is neither -1 nor 0, so the values checked below must have been
    // written by the call.
    memset(&d, 0x5A, sizeof d);
    Port_LobbyDirectory(&d);
    EXPECT_EQ(d.state, -1);  // no tag data fingerprint yet
    EXPECT_EQ(d.count, 0);
    EXPECT_EQ(Port_OnlineBlocked(), nullptr);
}
}  // namespace
