// The lobby on 127.0.0.1: the record codec (sizes, refusals, no read past a record), an owner in
// this process against members the test plays from its own sockets (admission, refusals with the
// applicant's nonce, rules, moves, chat cleaning, routing, tournaments with held places), a member
// in this process against an owner the test plays (answers by nonce, sequencing, GO and BACK
// generations, the rejoin token file), the command queue's wait for the data check, the scripted
// driver and the tournament rules' review fixture. Timers read the test's clock.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "net/base_files.h"
#include "netplay/net_lobby_internal.h"
#include "netplay/net_lobby_token.h"
#include "netplay/net_lobby_wire.h"
#include "netplay/net_session_internal.h"
#include "port/core/env.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_wire.h"
#include "support/test_support.h"

namespace {
// The same sixteen hex digits as kFp, in the form SetUp puts in the environment. The two must
// change together, because HelloOf greets with kFp and the owner answers a different value with
// kLobbyNoData.
constexpr const char *kFprint = "QOR_TEST_FPRINT=5eed5eed5eed5eed";
constexpr u64 kFp = 0x5EED5EED5EED5EEDull;
// Real milliseconds, while kStepMs is the lobby's own time. Await sleeps 1 ms a pass, so a full
// wait of 3000 ms can move the lobby's clock by as much as about 30 s.
constexpr int kWaitMs = 3000;
constexpr u64 kStepMs = 10;

// The clock the lobby reads through Clock. Nothing resets it between tests, so tests work with
// differences from the current value and not with absolute times.
u64 sNow = 1000000;
u64 Clock() { return sNow; }
int Can() { return 1; }
int sNeed = 1;
int Need() { return sNeed; }

// An entry with '=' is set and one without is unset. The split is at the first '=', so a value may
// hold more of them. The environment reset comes once, after the last variable has its new value.
void SetEnv(const std::vector<std::string> &vars) {
    for (const std::string &v : vars) {
        const size_t eq = v.find('=');
        if (eq == std::string::npos) unsetenv(v.c_str());
        else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
    Port_EnvResetForTest();
}

// Takes the port in host order. Port 0 passed to bind lets the system choose a free one.
sockaddr_in Loop(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(port));
    return a;
}

// Owns one UDP socket that plays a remote copy. Copying is deleted because two objects holding one
// descriptor would both close it, so lists of peers hold them by unique_ptr.
struct Peer {
    int fd = -1;
    sockaddr_in addr{};
    Peer() {
        // It must not block: Await and Drain read until recv has nothing left, and would hang on
        // an empty socket otherwise.
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a = Loop(0);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // Read back after the bind, since the port asked for was 0 and the real one is known only
        // now. Tests use addr as the owner's or a member's address.
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    }
    ~Peer() { close(fd); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    void Send(const u8 *buf, int n, const sockaddr_in &to) const {
        sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
};

// The kind is the little-endian word at bytes 4 to 7, so the caller must have at least 8 bytes.
// The last byte is widened to u32 first, because a value of 0x80 or more shifted by 24 does not
// fit an int.
u32 KindOf(const u8 *b) { return b[4] | b[5] << 8 | b[6] << 16 | static_cast<u32>(b[7]) << 24; }

// Pumps the lobby (the clock moves 10 ms a pass) until `peer` gets a record of `kind`; its length,
// or 0 when none came within the bound.
int Await(const Peer &peer, LobbyKind kind, u8 *buf, int cap, int ms = kWaitMs) {
    // The bound is real time, because the datagrams cross real sockets; the lobby's timers see
    // only the 10 ms steps below.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        Lobby_Pump();
        sNow += kStepMs;
        // At most 64 datagrams are read before the lobby is pumped again. Records of other kinds
        // are thrown away, so a test that needs two kinds must await them in the order they are
        // sent.
        for (int i = 0; i < 64; i++) {
            const ssize_t n = recv(peer.fd, buf, static_cast<size_t>(cap), 0);
            if (n <= 0) break;
            if (n >= 8 && KindOf(buf) == static_cast<u32>(kind)) return static_cast<int>(n);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // On a miss the buffer may still hold the last record of another kind, so callers must look at
    // the length before they decode.
    return 0;
}

// Empties the socket without pumping, so that a later Await cannot be answered by a record sent
// before the step under test.
void Drain(const Peer &peer) {
    u8 buf[2048];
    while (recv(peer.fd, buf, sizeof buf, 0) > 0) {
    }
}

// For effects seen in the lobby's state and not at a peer. Twenty passes are 200 ms of lobby time,
// and the short real sleep gives datagrams on the loopback a chance to arrive.
void Pump(int passes) {
    for (int i = 0; i < passes; i++) {
        Lobby_Pump();
        sNow += kStepMs;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// A greeting the owner accepts: matching versions and fingerprint, and the three tags set. The
// zeroed rest means it carries no rejoin token. Tests spoil one field at a time to get a
// particular refusal.
LobbyHello HelloOf(u32 nonce, const char *name) {
    LobbyHello h{};
    h.version = kLobbyVersion;
    h.protocol = kNetVersion;
    h.fpMark = kNetFpMark;
    h.fp = kFp;
    h.nonce = nonce;
    snprintf(h.name, sizeof h.name, "%s", name);
    h.clash = h.tour22 = h.tour34 = 1;
    return h;
}

// Writes the full greeting, so buf needs kLobbyHelloSize bytes. Tests get the shorter forms by
// sending fewer of them.
int Encode(const LobbyHello &h, u8 *buf) { return LobbyWire_EncodeHello(h, buf, kLobbyHelloSize); }

// The view is refreshed before it is copied out, so a test sees the present state without waiting
// for an update. It is returned by value, so a later call does not change a view already held.
PortLobbyView View() {
    static PortLobbyView v;
    Lobby_ViewUpdate(true);
    Port_LobbyView(&v);
    return v;
}

// Sums the flags, which gives the number of places held, the owner's own included.
int Taken(const PortLobbyView &v) {
    int n = 0;
    for (int t : v.taken) n += t;
    return n;
}

class LobbyFixture : public testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        // Named after the running test, so the settings and rejoin token files of two tests do not
        // meet.
        dir = Test_TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        Test_WriteBaseFiles(dir, &files);
        SetEnv({"KRV_RENDER_TEST=1", "KRV_NET_TEST_LOOPBACK=1", "QOR_SETTINGS=" + dir + "/settings.txt",
                "QOR_DATA=" + files.root, kFprint});
        Port_BuildIdentityResetForTest(files.table);
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
        Lobby_ResetForTest();
        Lobby_SetClockForTest(Clock);
        Lobby_SetSessionCanForTest(Can);
        sNeed = 1;
        Lobby_SetFingerprintNeedForTest(Need);
        Port_NetNameSet("Owner One");
    }
    void TearDown() override {
        // The lobby is reset before its clock and checks go back to null. These hooks are
        // process-wide, and tests outside the fixture run in the same process.
        Lobby_ResetForTest();
        Lobby_SetClockForTest(nullptr);
        Lobby_SetSessionCanForTest(nullptr);
        Lobby_SetFingerprintNeedForTest(nullptr);
        Tour_SetOutcomeForTest(nullptr);
        NetRestart_ResetForTest();  // a GO asked for a session: forget the request
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
        // The table belongs to `files`, which ends with the fixture, so it is replaced while it
        // still exists.
        Port_BuildIdentityResetForTest(nullptr);
        Test_ClearSwitches();
    }
    // This game owns a versus lobby on a free port.
    sockaddr_in Own() {
        // The create is only queued here. One pass carries it out, and the role and port mean
        // nothing before that.
        Port_LobbyCreate(0, 0, 0, 3, 100, 8, 2);
        Pump(1);
        EXPECT_EQ(LobbyR().on, kLobbyRoleOwner);
        return Loop(LobbyR().port);
    }
    // A member admitted from `peer`; its STATE's length.
    int Admit(const Peer &peer, u32 nonce, const char *name, int length = kLobbyHelloSize) {
        // Holds first the greeting and then the answer, so it has the size of the largest STATE.
        u8 buf[kLobbyStateFull];
        Encode(HelloOf(nonce, name), buf);
        peer.Send(buf, length, owner);
        const int n = Await(peer, LobbyKind::State, buf, sizeof buf);
        LobbyState s;
        // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in
        // a function that returns int. The nonce is therefore compared only when an answer came.
        EXPECT_TRUE(n && LobbyWire_DecodeState(buf, n, &s)) << name;
        if (n) {
            EXPECT_EQ(s.nonce, nonce);
        }
        return n;
    }
    std::string dir;
    TestBaseFiles files;
    sockaddr_in owner{};
};

// ---- the record codec ----
TEST(LobbyWire, EveryRecordHasItsSizeAndComesBack) {
    u8 buf[kLobbyStateFull];
    // Bytes 0x01 and 0x7F are both control characters, one at each end of the ASCII range. Each
    // must come back as '?', with the name's length unchanged.
    LobbyHello h = HelloOf(0x1234, "Ab\x01\x7f");
    h.hasToken = 1;
    h.tokenGen = 9;
    // One byte away from the start of the token, so a token decoded at a shifted offset does not
    // pass.
    h.token[3] = 7;
    EXPECT_EQ(Encode(h, buf), kLobbyHelloSize);
    LobbyHello hb;
    ASSERT_EQ(LobbyWire_DecodeHello(buf, kLobbyHelloSize, &hb), 1);
    EXPECT_STREQ(hb.name, "Ab??");
    EXPECT_TRUE(hb.hasToken && hb.tokenGen == 9 && hb.token[3] == 7 && hb.clash && hb.tour22 && hb.tour34);
    // 60..79 bytes: no token, no tags; 59: nothing.
    ASSERT_EQ(LobbyWire_DecodeHello(buf, 79, &hb), 1);
    EXPECT_FALSE(hb.hasToken || hb.clash || hb.tour22 || hb.tour34);
    EXPECT_EQ(LobbyWire_DecodeHello(buf, 59, &hb), 0);
    // The length alone decides which tags count: 88 bytes reach the clash and 22-place tags, but
    // the 34-place tag needs the bytes after them.
    ASSERT_EQ(LobbyWire_DecodeHello(buf, 88, &hb), 1);
    EXPECT_TRUE(hb.clash && hb.tour22 && !hb.tour34);

    static LobbyState s, sb;
    s = LobbyState{};
    for (int places : {8, 22, 34}) {
        // The last place of each form is filled, since a wrong stride or count shows there first.
        // From 22 to 34 places the size grows by 336 bytes, which is 28 for each of the twelve
        // more. From 8 to 22 it grows by 396, four more than fourteen times 28.
        s.places = places;
        s.seq = 5;
        s.place[places - 1].id = 777;
        snprintf(s.place[places - 1].name, kNetNameSize, "Last seat");
        snprintf(s.note, sizeof s.note, "note\x01");
        const int n = LobbyWire_EncodeState(s, buf, sizeof buf);
        EXPECT_EQ(n, places == 8 ? 620 : places == 22 ? 1016 : 1352);
        ASSERT_EQ(LobbyWire_DecodeState(buf, n, &sb), 1);
        EXPECT_EQ(sb.places, places);
        EXPECT_EQ(sb.place[places - 1].id, 777u);
        EXPECT_STREQ(sb.place[places - 1].name, "Last seat");
        EXPECT_STREQ(sb.note, "note?");
    }
    EXPECT_EQ(LobbyWire_DecodeState(buf, 371, &sb), 0);
    // 372 bytes are the least that decode. Such a STATE is accepted but marked as not whole, and
    // one byte less is refused.
    ASSERT_EQ(LobbyWire_DecodeState(buf, 372, &sb), 1);
    EXPECT_FALSE(sb.whole);

    static LobbyBracket b, bb;
    for (int records : {22, 32}) {
        b = LobbyBracket{};
        b.records = records;
        b.size = 32;
        // The last entries of a 32-position bracket: 31 matches end at index 30 and the positions
        // at 31. 0xFE is also a value that a signed byte would change.
        b.win[30] = 0xFE;
        b.leaf[31] = 5;
        const int n = LobbyWire_EncodeBracket(b, buf, sizeof buf);
        EXPECT_EQ(n, records == 22 ? 698 : 958);
        ASSERT_EQ(LobbyWire_DecodeBracket(buf, n, &bb), 1);
        EXPECT_EQ(bb.records, records);
        EXPECT_EQ(bb.win[30], 0xFE);
        EXPECT_EQ(bb.leaf[31], 5);
        // The bracket must have its whole length; unlike STATE, one byte less is refused.
        EXPECT_EQ(LobbyWire_DecodeBracket(buf, n - 1, &bb), 0);
    }

    const struct {
        // Each row encodes into the same buffer in turn. That is fine here because only the
        // returned lengths are compared, not the bytes.
        int n;
        int size;
    } fixed[] = {
        {LobbyWire_EncodeNo({3, 9}, buf, sizeof buf), kLobbyNoSize},
        {LobbyWire_EncodeAlive(LobbyAlive{}, buf, sizeof buf), kLobbyAliveSize},
        {LobbyWire_EncodeGo(LobbyGo{}, buf, sizeof buf), kLobbyGoSize},
        {LobbyWire_EncodeNoted(LobbyKind::Back, LobbyNoted{}, buf, sizeof buf), kLobbyBackSize},
        {LobbyWire_EncodeNoted(LobbyKind::Close, LobbyNoted{}, buf, sizeof buf), kLobbyCloseSize},
        {LobbyWire_EncodeWord(LobbyKind::Leave, 2, buf, sizeof buf), kLobbyLeaveSize},
        {LobbyWire_EncodeWord(LobbyKind::Invite, 4, buf, sizeof buf), kLobbyInviteSize},
        {LobbyWire_EncodeToken(LobbyToken{}, buf, sizeof buf), kLobbyTokenSize},
    };
    for (const auto &f : fixed) EXPECT_EQ(f.n, f.size);
    // Chat and said lines: control bytes come back as '?', a length past the record is refused.
    LobbyChat c{};
    // The text has 8 characters with the tab, after a 20-byte head, which makes 28 bytes.
    snprintf(c.text, sizeof c.text, "hi\tthere");
    int n = LobbyWire_EncodeChat(c, buf, sizeof buf);
    EXPECT_EQ(n, 20 + 8);
    LobbyChat cb;
    ASSERT_EQ(LobbyWire_DecodeChat(buf, n, &cb), 1);
    EXPECT_STREQ(cb.text, "hi?there");
    EXPECT_EQ(LobbyWire_DecodeChat(buf, n - 1, &cb), 0);
    // Byte 16 is the text's length. 161 claims far more than the 8 bytes that follow the head, so
    // the decoder has to check it against the record before it copies.
    buf[16] = 161;
    EXPECT_EQ(LobbyWire_DecodeChat(buf, n, &cb), 0);
}

TEST(LobbyWire, RoutesOverTheLimitOrEnclosingARouteAreRefused) {
    static u8 inner[2100], buf[2200];
    NetWire_EncodeHeader(NetKind::Input, inner, sizeof inner);
    int n = LobbyWire_EncodeRoute(3, 2, 4, inner, 2048, buf, sizeof buf);
    // A 20-byte head and 2048 inner bytes make 2068, the largest ROUTE. One more byte is refused
    // both ways: the decoder returns 0 and the encoder returns -1.
    ASSERT_EQ(n, 2068);
    LobbyRoute r;
    ASSERT_EQ(LobbyWire_DecodeRoute(buf, n, &r), 1);
    EXPECT_EQ(r.innerLength, 2048);
    // The decoder copies nothing: r.inner points into the record, so the buffer must outlive the
    // LobbyRoute.
    EXPECT_EQ(r.inner, buf + 20);
    EXPECT_EQ(LobbyWire_DecodeRoute(buf, 2069, &r), 0);
    EXPECT_EQ(LobbyWire_EncodeRoute(3, 2, 4, inner, 2049, buf, sizeof buf), -1);
    // A ROUTE inside a ROUTE.
    n = LobbyWire_EncodeRoute(3, 2, 4, inner, 40, buf, sizeof buf);
    // The inner record starts at byte 20 and has its kind at its own byte 4, so byte 24 turns the
    // enclosed Input into a ROUTE.
    buf[24] = static_cast<u8>(LobbyKind::Route);
    EXPECT_EQ(LobbyWire_DecodeRoute(buf, n, &r), 0);
    // 27 bytes leave 7 for the inner record, one too few for a header up to the end of its kind.
    EXPECT_EQ(LobbyWire_DecodeRoute(buf, 27, &r), 0);
}

// Every decoder reads nothing past the record it is given: each prefix of each record, copied to a
// block of exactly that size (the address checker sees a read past it).
TEST(LobbyWire, NoDecoderReadsPastTheRecord) {
    static u8 whole[kLobbyStateFull];
    static LobbyState s;
    s = LobbyState{};
    s.places = 34;
    struct Made {
        LobbyKind kind;
        int n;
        std::vector<u8> bytes;
    };
    std::vector<Made> made;
    // The bytes are copied at once, because each encoder writes over the same `whole`. The
    // argument is evaluated before the call, so the lambda sees the record just made.
    const auto keep = [&](LobbyKind k, int n) { made.push_back({k, n, std::vector<u8>(whole, whole + n)}); };
    keep(LobbyKind::Hello, Encode(HelloOf(1, "x"), whole));
    keep(LobbyKind::State, LobbyWire_EncodeState(s, whole, sizeof whole));
    static LobbyBracket b;
    b.records = 32;
    keep(LobbyKind::Bracket, LobbyWire_EncodeBracket(b, whole, sizeof whole));
    keep(LobbyKind::Go, LobbyWire_EncodeGo(LobbyGo{}, whole, sizeof whole));
    keep(LobbyKind::Token, LobbyWire_EncodeToken(LobbyToken{}, whole, sizeof whole));
    LobbySaid said{};
    // Some text, so that the prefixes also cut through the part of variable length.
    snprintf(said.text, sizeof said.text, "line");
    keep(LobbyKind::Said, LobbyWire_EncodeSaid(said, whole, sizeof whole));
    keep(LobbyKind::Alive, LobbyWire_EncodeAlive(LobbyAlive{}, whole, sizeof whole));
    u8 inner[16];
    NetWire_EncodeHeader(NetKind::Ping, inner, sizeof inner);
    keep(LobbyKind::Route, LobbyWire_EncodeRoute(1, 2, 3, inner, 12, whole, sizeof whole));
    for (const Made &m : made) {
        // Runs from an empty record up to and including the complete one.
        for (int len = 0; len <= m.n; len++) {
            std::unique_ptr<u8[]> exact(new u8[len ? len : 1]);
            memcpy(exact.get(), m.bytes.data(), static_cast<size_t>(len));
            static LobbyHello h;
            static LobbyState st;
            static LobbyBracket br;
            LobbyGo g;
            LobbyToken t;
            static LobbySaid sd;
            LobbyAlive a;
            LobbyRoute r;
            // Every decoder gets every prefix, also of kinds that are not its own, since a socket
            // may deliver any of them. The results are ignored: the test is about which bytes are
            // read.
            LobbyWire_DecodeHello(exact.get(), len, &h);
            LobbyWire_DecodeState(exact.get(), len, &st);
            LobbyWire_DecodeBracket(exact.get(), len, &br);
            LobbyWire_DecodeGo(exact.get(), len, &g);
            LobbyWire_DecodeToken(exact.get(), len, &t);
            LobbyWire_DecodeSaid(exact.get(), len, &sd);
            LobbyWire_DecodeAlive(exact.get(), len, &a);
            LobbyWire_DecodeRoute(exact.get(), len, &r);
        }
    }
}

// ---- the owner ----
TEST_F(LobbyFixture, AdmissionTakesShortGreetingsAndRefusesWithTheApplicantsNonce) {
    owner = Own();
    Peer a, b, c, d;
    // 60 and 79 bytes: admitted without a token, understanding none of the tags.
    EXPECT_EQ(Admit(a, 11, "Sixty", 60), kLobbyStateSmall);
    EXPECT_EQ(Admit(b, 12, "Seventy-nine", 79), kLobbyStateSmall);
    // The owner has id 1, so the first member admitted, the one with 60 bytes, has id 2. Index 0
    // is the owner's own entry, hence a member's index must be above 0.
    const int k = LobbyOwner_MemberById(2);
    ASSERT_GT(k, 0);
    EXPECT_FALSE(LobbyR().m[k].clash || LobbyR().m[k].tour22);
    // 59 bytes: ignored.
    u8 buf[kLobbyStateFull];
    Encode(HelloOf(13, "Short"), buf);
    c.Send(buf, 59, owner);
    // Nothing is expected, so the wait is only 300 ms; it would otherwise run to the full bound
    // each time.
    EXPECT_EQ(Await(c, LobbyKind::State, buf, sizeof buf, 300), 0);
    // Another fingerprint: NO 2 with the nonce.
    LobbyHello other = HelloOf(14, "Other data");
    // Everything else in the greeting is valid, so the reason can only come from the fingerprint.
    other.fp = kFp + 1;
    Encode(other, buf);
    c.Send(buf, kLobbyHelloSize, owner);
    int n = Await(c, LobbyKind::No, buf, sizeof buf);
    LobbyNo no;
    ASSERT_TRUE(n && LobbyWire_DecodeNo(buf, n, &no));
    EXPECT_EQ(no.reason, kLobbyNoData);
    EXPECT_EQ(no.nonce, 14u);
    // Two greetings from one address: one member; the second only gets a STATE.
    EXPECT_GT(Admit(d, 15, "Twice"), 0);
    EXPECT_GT(Admit(d, 15, "Twice"), 0);
    // The owner, a, b and d. The second greeting of d took neither a place nor an id: nextId is
    // the last id given out, and it stays at 4.
    EXPECT_EQ(Taken(View()), 4);
    EXPECT_EQ(LobbyR().nextId, 4u);
}

TEST_F(LobbyFixture, AFullVersusLobbyRefusesTheNinthAndATournamentNeedsTheBiggerRecords) {
    owner = Own();
    std::vector<std::unique_ptr<Peer>> peers;
    // Seven members and the owner fill the 8 places. The peers stay in the vector so that their
    // sockets remain open while the ninth asks.
    for (int i = 0; i < 7; i++) {
        peers.push_back(std::make_unique<Peer>());
        ASSERT_GT(Admit(*peers.back(), 100 + i, "Member"), 0);
    }
    Peer ninth;
    u8 buf[kLobbyStateFull];
    Encode(HelloOf(200, "Ninth"), buf);
    ninth.Send(buf, kLobbyHelloSize, owner);
    int n = Await(ninth, LobbyKind::No, buf, sizeof buf);
    LobbyNo no;
    ASSERT_TRUE(n && LobbyWire_DecodeNo(buf, n, &no));
    EXPECT_EQ(no.reason, kLobbyNoFull);
    EXPECT_EQ(no.nonce, 200u);

    // A 22-place tournament lobby: a member without "TUR1" is another version.
    Lobby_ResetForTest();
    // The test's clock is given again after the reset, so the new lobby's timers keep to sNow. Own
    // then returns another port, which is why `owner` is set again.
    Lobby_SetClockForTest(Clock);
    owner = Own();
    // Written straight into the lobby, as the test is about admission and not about the commands
    // that change the mode. 20 entrants make 22 places, too many for the 8-place STATE.
    LobbyR().mode = kLobbyModeTour;
    LobbyR().entrants = 20;
    ASSERT_EQ(LobbyOwner_Slots(), 22);
    Peer old;
    LobbyHello h = HelloOf(300, "Older");
    h.tour22 = h.tour34 = 0;
    Encode(h, buf);
    old.Send(buf, kLobbyHelloSize, owner);
    n = Await(old, LobbyKind::No, buf, sizeof buf);
    ASSERT_TRUE(n && LobbyWire_DecodeNo(buf, n, &no));
    EXPECT_EQ(no.reason, kLobbyNoVersion);
    EXPECT_EQ(no.nonce, 300u);
    EXPECT_STREQ(LobbyR().note, "Someone with another version of the game tried to join.");
    // A member with both tags gets the largest form in a tournament lobby.
    Peer fresh;
    // Her 34-place tag decides the form: the STATE is the largest one although only 22 places are
    // offered.
    EXPECT_EQ(Admit(fresh, 301, "Newer"), kLobbyStateFull);
}

TEST_F(LobbyFixture, RulesStepThroughTheirTablesAndMovesStayWithinThePlacesOffered) {
    owner = Own();
    const struct {
        // A speed between two table entries goes to the nearest entry in the direction of the
        // step: 117 lies between 114 and 125, so it goes up to 125 or down to 114. From 160 a step
        // up wraps round to 100.
        int from, step, want;
    } speeds[] = {{102, +1, 110}, {102, -1, 100}, {160, +1, 100}, {117, +1, 125}, {117, -1, 114}};
    for (const auto &c : speeds) {
        LobbyR().speed = c.from;
        // Rule changes pass through the queue like other commands, so the value is read only after
        // a pass.
        Port_LobbyDo(LOBBY_RULE, LOBBY_RULE_SPEED, c.step);
        Pump(1);
        EXPECT_EQ(LobbyR().speed, c.want) << c.from << " " << c.step;
    }
    // Automatic rollback takes the delay with it.
    LobbyR().roll = 8;
    // A delay other than 0, so that the 0 expected below can only come from the step to automatic
    // rollback.
    LobbyR().delay = 3;
    Port_LobbyDo(LOBBY_RULE, LOBBY_RULE_ROLLBACK, +1);
    Pump(1);
    EXPECT_EQ(LobbyR().roll, kLobbyRollAuto);
    EXPECT_EQ(LobbyR().delay, 0);
    Peer a;
    ASSERT_GT(Admit(a, 5, "Mover"), 0);
    // Places 0 and 1 swap; a place at or beyond the 8 offered, or the same place twice, does nothing.
    for (const auto &m : std::vector<std::pair<int, int>>{{0, 8}, {1, 1}, {1, 33}}) {
        // The owner (id 1) is at place 0 and the member (id 2) at place 1. Both are checked after
        // each refused move, so a move carried out in part would show as well.
        Port_LobbyDo(LOBBY_MOVE, m.first, m.second);
        Pump(1);
        EXPECT_EQ(LobbyR().ids[0], 1u);
        EXPECT_EQ(LobbyR().ids[1], 2u);
    }
    Port_LobbyDo(LOBBY_MOVE, 0, 1);
    Pump(1);
    EXPECT_EQ(LobbyR().ids[0], 2u);
    EXPECT_EQ(LobbyR().ids[1], 1u);
}

TEST_F(LobbyFixture, ChatControlBytesAreReplacedBeforeTheyAreKeptOrSent) {
    owner = Own();
    Peer a;
    ASSERT_GT(Admit(a, 5, "Talker"), 0);
    // Takes away what the admission sent, so that the next line read belongs to this chat.
    Drain(a);
    LobbyChat c{};
    c.id = 2;
    c.seq = 1;
    u8 buf[256];
    // The line as a hostile member sends it: raw control bytes and a format directive.
    int n = LobbyWire_EncodeChat(c, buf, sizeof buf);
    const char raw[] = "hi\x1b[2J %s %n\x7f";
    memcpy(buf + 20, raw, sizeof raw - 1);
    // 13 bytes without the terminator, so the record sent has 20 + 13 = 33.
    buf[16] = sizeof raw - 1;
    n = 20 + static_cast<int>(sizeof raw) - 1;
    a.Send(buf, n, owner);
    n = Await(a, LobbyKind::Said, buf, sizeof buf);
    LobbySaid s;
    ASSERT_TRUE(n && LobbyWire_DecodeSaid(buf, n, &s));
    // Sent as cleaned: the raw bytes on the wire hold no control byte.
    for (int i = 36; i < n; i++) EXPECT_TRUE(buf[i] >= 32 && buf[i] != 127) << i;
    // Only control bytes are replaced. The %s and %n stay as typed, so whoever prints a chat line
    // must pass it as an argument and not as the format.
    EXPECT_STREQ(s.text, "hi?[2J %s %n?");
    EXPECT_STREQ(s.name, "Talker");
    const PortLobbyView v = View();
    ASSERT_EQ(v.chatCount, 1);
    EXPECT_STREQ(v.chatText[0], "hi?[2J %s %n?");
    EXPECT_STREQ(v.logText[v.logCount - 1], "hi?[2J %s %n?");
}

TEST_F(LobbyFixture, TheOwnerForwardsARouteOnlyBetweenItsTwoMemberPlayers) {
    owner = Own();
    Peer a, b, c;
    ASSERT_GT(Admit(a, 5, "One"), 0);
    ASSERT_GT(Admit(b, 6, "Two"), 0);
    ASSERT_GT(Admit(c, 7, "Three"), 0);
    // The owner watches: the two members play.
    Port_LobbyDo(LOBBY_MOVE, 0, 2);
    // The move swaps the owner with the second member: ids 3, 2 and 1 then hold places 0, 1 and 2.
    // The third member, id 4, stays a spectator.
    Pump(2);
    Lobby &L = LobbyR();
    // The match is set up by hand instead of with a START, so no session begins in this process.
    // Forwarding looks at the players, the phase and the generation 4.
    L.players[0] = L.slot[0];
    L.players[1] = L.slot[1];
    L.phase = 1;
    L.gen = 4;
    L.goMs = sNow;
    const u32 id0 = L.ids[0], id1 = L.ids[1];
    // Matches each socket to the id at its place, so the test does not depend on which member the
    // move put first.
    const Peer &p0 = id0 == 2 ? a : b, &p1 = id0 == 2 ? b : a;
    Drain(p0);
    Drain(p1);
    static u8 inner[2100], buf[2200];
    NetWire_EncodeHeader(NetKind::Input, inner, sizeof inner);
    const auto route = [&](u32 gen, u32 from, u32 to, int len) {
        return LobbyWire_EncodeRoute(gen, from, to, inner, len, buf, sizeof buf);
    };
    const struct {
        // All cases are sent from p0's socket. In order: a valid route, an old generation, a
        // receiver who is not playing, a sender id that is not the socket's own, and the largest
        // inner record.
        u32 gen, from, to;
        int len;
        bool forwarded;
    } cases[] = {{4, id0, id1, 300, true},
                 {3, id0, id1, 300, false},
                 {4, id0, 4, 300, false},
                 {4, id1, id0, 300, false},
                 {4, id0, id1, 2048, true}};
    for (const auto &k : cases) {
        const int n = route(k.gen, k.from, k.to, k.len);
        p0.Send(buf, n, owner);
        u8 got[2200];
        const int m = Await(p1, LobbyKind::Route, got, sizeof got, k.forwarded ? kWaitMs : 200);
        EXPECT_EQ(m, k.forwarded ? n : 0) << k.gen << " " << k.from << " " << k.to;
        if (m) {
            // The owner passes the record on byte for byte, head included.
            EXPECT_EQ(memcmp(got, buf, static_cast<size_t>(n)), 0);
        }
    }
    // Over 2,068 bytes: dropped before anything else looks at it.
    const int n = route(4, id0, id1, 2048);
    u8 longer[2200];
    memcpy(longer, buf, static_cast<size_t>(n));
    // 2069 bytes, one above the limit; its first 2068 are the same record that was forwarded just
    // before.
    p0.Send(longer, n + 1, owner);
    EXPECT_EQ(Await(p1, LobbyKind::Route, buf, sizeof buf, 200), 0);
    L.phase = 0;
}

TEST_F(LobbyFixture, OwnerCommandsComeOnlyFromTheOwnersQueue) {
    // A member's screen may show the owner's buttons: its own lobby ignores their commands.
    Lobby &L = LobbyR();
    // Only the fields are filled in; there is no owner and no session behind them. A BACK that was
    // obeyed would clear the phase, and the MOVE of 0 and 1 would swap the ids.
    L.on = kLobbyRoleMember;
    L.state = kLobbyStIn;
    L.phase = 1;
    L.ids[0] = 1;
    L.ids[1] = 2;
    L.ownerId = 1;
    L.myId = 2;
    for (int what : {LOBBY_BACK, LOBBY_KICK, LOBBY_MOVE, LOBBY_START, LOBBY_TOUR_NEW}) Port_LobbyDo(what, 0, 1);
    Pump(1);
    EXPECT_EQ(L.phase, 1);
    EXPECT_EQ(L.ids[0], 1u);
    EXPECT_EQ(NetPlay_State().endKind, 0);
}

// ---- tournaments ----
// A tournament lobby of `count` entrants owned here, its members at the test's sockets.
void MadeUp(int count, std::vector<std::unique_ptr<Peer>> *peers) {
    // Expects a lobby already made by Own: index 0 is the owner with id 1, so the loop starts at 1
    // and member k gets id k + 1.
    Lobby &L = LobbyR();
    L.mode = kLobbyModeTour;
    L.entrants = count;
    for (int k = 1; k < count; k++) {
        LobbyMember &m = L.m[k];
        m.on = 1;
        m.id = static_cast<u32>(k + 1);
        snprintf(m.name, sizeof m.name, "Player %d", k + 1);
        m.clash = m.tour22 = m.tour34 = 1;
        // Counted as heard just now, otherwise the first pass could take the member for a silent
        // one.
        m.heardMs = sNow;
        // Without a peer list the members have no address of their own. Tests that must receive
        // what the owner sends pass one.
        if (peers) {
            peers->push_back(std::make_unique<Peer>());
            m.addr = peers->back()->addr;
        }
        L.slot[k] = k;
    }
    // The last id in use, so the next admission gets count + 1. The places are rebuilt last
    // because they follow from the slots and members written above.
    L.nextId = static_cast<u32>(count);
    LobbyOwner_RebuildPlaces();
}

TEST_F(LobbyFixture, DrawsLeaveTheFixedPositionsEmpty) {
    const struct {
        // `empty` lists the positions without an entrant, size minus count of them, and `first` is
        // the match to be played first. Match m of the first round has positions 2m and 2m + 1.
        // With 6 entrants, position 1 is empty and match 0 needs no play, so match 1 comes first
        // with positions 2 and 3.
        int count, size;
        std::vector<int> empty;
        int first;
        std::vector<int> firstPositions;
    } draws[] = {{6, 8, {1, 5}, 1, {2, 3}},
                 {9, 16, {1, 9, 5, 13, 3, 11, 7}, 7, {14, 15}},
                 {5, 8, {1, 3, 5}, 3, {6, 7}},
                 {2, 2, {}, 0, {0, 1}}};
    for (const auto &d : draws) {
        Lobby_ResetForTest();
        Lobby_SetClockForTest(Clock);
        owner = Own();
        MadeUp(d.count, nullptr);
        Port_LobbyDo(LOBBY_TOUR_NEW, 0, 0);
        Pump(1);
        const LobbyTour &t = LobbyR().t;
        ASSERT_EQ(t.state, kTourRunning) << d.count;
        EXPECT_EQ(t.size, d.size);
        for (int p = 0; p < t.size; p++) {
            const bool empty = std::find(d.empty.begin(), d.empty.end(), p) != d.empty.end();
            // A negative leaf marks an empty position.
            EXPECT_EQ(t.leaf[p] < 0, empty) << d.count << " position " << p;
        }
        EXPECT_EQ(t.cur, d.first) << d.count;
        // Compared with the leaf and not with a fixed entrant, so the test holds whoever was drawn
        // to that position.
        EXPECT_EQ(Tour_Side(t, t.cur, 0), t.leaf[d.firstPositions[0]]);
        EXPECT_EQ(Tour_Side(t, t.cur, 1), t.leaf[d.firstPositions[1]]);
    }
}

// The current match confirmed by both and begun (no session: the owner's own start goes nowhere).
void Begin(LobbyTour &t) {
    // Three steps lead to the member: the side gives the entrant, t.id gives the entrant's member
    // id, and MemberById gives the index that Tour_ReadySet takes.
    for (int s = 0; s < 2; s++) Tour_ReadySet(LobbyOwner_MemberById(t.id[Tour_Side(t, t.cur, s)]), 1, sNow);
    ASSERT_TRUE(Tour_CanStart());
    // Quiet only around the start itself. It must be off again afterwards, since the results and
    // commands that follow run with the lobby as usual.
    Lobby_SetQuiet(true);  // the owner's own session is not asked for
    Tour_Start();
    Lobby_SetQuiet(false);
    ASSERT_GE(t.playing, 0);
}

void Results(int a, int b) {
    // Writes the results where the lobby keeps them, as if the players' records had come. Each is
    // stamped with the running match's generation. The owner's own result sits in the lobby and a
    // member's in its entry.
    Lobby &L = LobbyR();
    for (int s = 0; s < 2; s++) {
        const int k = LobbyOwner_MemberById(L.t.id[L.t.side[s]]);
        const int res = s == 0 ? a : b;
        if (k == 0) {
            L.resGen = L.gen;
            L.res = res;
        } else if (res) {
            // A zero result is not written for a member, which leaves the entry as if nothing had
            // arrived. That is how one result alone is made.
            L.m[k].resGen = L.gen;
            L.m[k].res = res;
        }
    }
}

// The current match's ready confirmations land in the view as the shared side bits the hub reads:
// side A kLobbyReadySideA, side B kLobbyReadySideB, both kLobbyReadyBoth.
TEST_F(LobbyFixture, ReadyConfirmationsAreTheSharedSideBits) {
    owner = Own();
    MadeUp(4, nullptr);
    Port_LobbyDo(LOBBY_TOUR_NEW, 0, 0);
    Pump(1);
    LobbyTour &t = LobbyR().t;
    const int wants[2] = {kLobbyReadySideA, kLobbyReadyBoth};
    for (int s = 0; s < 2; s++) {
        // The confirmations add up: after side 0 only A's bit is set, after side 1 both are.
        Tour_ReadySet(LobbyOwner_MemberById(t.id[Tour_Side(t, t.cur, s)]), 1, sNow);
        PortLobbyView v{};
        Lobby_FillView(v);
        EXPECT_EQ(v.tourReadySides, wants[s]) << "side " << s;
    }
    // Side B alone is the other bit.
    Lobby_ResetForTest();
    // A new lobby, because in the first one both sides have confirmed already and B alone could
    // not be seen.
    Lobby_SetClockForTest(Clock);
    owner = Own();
    MadeUp(4, nullptr);
    Port_LobbyDo(LOBBY_TOUR_NEW, 0, 0);
    Pump(1);
    Tour_ReadySet(LobbyOwner_MemberById(LobbyR().t.id[Tour_Side(LobbyR().t, LobbyR().t.cur, 1)]), 1, sNow);
    PortLobbyView v{};
    Lobby_FillView(v);
    EXPECT_EQ(v.tourReadySides, kLobbyReadySideB);
}

TEST_F(LobbyFixture, ResultsDecideAMatchOrHaveItPlayedAgain) {
    owner = Own();
    MadeUp(4, nullptr);
    Port_LobbyDo(LOBBY_TOUR_NEW, 0, 0);
    Pump(1);
    LobbyTour &t = LobbyR().t;
    // Two and two: side 1 won.
    const int first = t.cur;
    Begin(t);
    // Both players name the same winner, so one look at the timers decides the match without any
    // wait.
    Results(kResSide1, kResSide1);
    Tour_Timers();
    EXPECT_EQ(t.win[first], t.side[1]);
    EXPECT_EQ(t.how[first], kHowPlayed);
    EXPECT_EQ(t.playing, -1);
    // Ends the match for the lobby too, so that the next one can begin below.
    LobbyOwner_MatchEnd(nullptr);
    // One result alone: after 20 s the match is played again.
    const int second = t.cur;
    ASSERT_NE(second, first);
    Begin(t);
    Results(kResSide0, kResNone);
    // The lone result is first seen here, and the wait runs from this moment. At exactly 20000 ms
    // the match still stands; one millisecond more ends it.
    Tour_Timers();
    sNow += 20000;
    Tour_Timers();
    EXPECT_EQ(t.playing, second);
    sNow += 1;
    Tour_Timers();
    EXPECT_EQ(t.playing, -1);
    EXPECT_EQ(t.win[second], kTourUndecided);
    EXPECT_EQ(LobbyR().phase, 0);
    EXPECT_STREQ(LobbyR().note, "Only one player's result came: the match will be played again.");
    // Different winners twice: the owner chooses.
    for (int time = 0; time < 2; time++) {
        // The undecided match is still the current one, so it needs both confirmations again each
        // time it is played.
        Begin(t);
        Results(kResSide0, kResSide1);
        Tour_Timers();
    }
    EXPECT_EQ(t.choose, second);
    // The last argument is the side the owner picks, so side 1's entrant must win, and the match
    // is marked as chosen instead of played.
    Port_LobbyDo(LOBBY_TOUR_CHOOSE, 0, 1);
    Pump(1);
    EXPECT_EQ(t.win[second], Tour_Side(t, second, 1));
    EXPECT_EQ(t.how[second], kHowChosen);
}

TEST_F(LobbyFixture, ALostEntrantKeepsItsPlace90SecondsAndTakesItBackWithItsToken) {
    owner = Own();
    std::vector<std::unique_ptr<Peer>> peers;
    MadeUp(4, &peers);
    Port_LobbyDo(LOBBY_TOUR_NEW, 0, 0);
    Pump(1);
    Lobby &L = LobbyR();
    LobbyTour &t = L.t;
    // The first match's two confirm (its ready check stays out of the way); an entrant of the
    // second match's goes silent for an hour: lost, its place held.
    for (int s = 0; s < 2; s++) Tour_ReadySet(LobbyOwner_MemberById(t.id[Tour_Side(t, 0, s)]), 1, sNow);
    // The owner has id 1 and cannot go silent towards itself. If the draw put it on this side, the
    // other side's entrant is used.
    int e = Tour_Side(t, 1, 0);
    if (t.id[e] == 1) e = Tour_Side(t, 1, 1);
    const int lost = LobbyOwner_MemberById(t.id[e]);
    ASSERT_GT(lost, 0);
    ASSERT_TRUE(t.hasTok[e]);
    int place = -1;
    for (int i = 0; i < kLobbyPlaces; i++)
        if (L.slot[i] == lost) place = i;
    u8 token[kLobbyTokenBytes];
    // Kept now, because the entrant's return replaces the token in t.tok.
    memcpy(token, t.tok[e], sizeof token);
    L.m[lost].heardMs = sNow - 3600001;
    Pump(1);
    // The member's entry is free, but the entrant is not out: its countdown starts at 90 and its
    // place number is remembered.
    EXPECT_FALSE(L.m[lost].on);
    EXPECT_FALSE(t.gone[e]);
    EXPECT_EQ(t.dropSecs[e], 90);
    EXPECT_EQ(t.dropPlace[e], place);
    // 89 s on, with the few steps of the pumps, about 1 s remains, so it is still held.
    sNow += 89000;
    Pump(1);
    EXPECT_FALSE(t.gone[e]);
    EXPECT_LE(t.dropSecs[e], 2);
    // Back from another address with its token: the held place and a new token.
    Peer back;
    LobbyHello h = HelloOf(77, "Returning");
    h.hasToken = 1;
    h.tokenGen = t.gen;
    memcpy(h.token, token, sizeof token);
    u8 buf[kLobbyStateFull];
    Encode(h, buf);
    back.Send(buf, kLobbyHelloSize, owner);
    ASSERT_GT(Await(back, LobbyKind::State, buf, sizeof buf), 0);
    const int k = LobbyOwner_MemberById(t.id[e]);
    ASSERT_GT(k, 0);
    // The place and not the member index is what must be the same; the returning player may get
    // another entry.
    EXPECT_EQ(L.slot[place], k);
    EXPECT_EQ(t.dropMs[e], 0u);
    // The token changes with each return, so the one just used is no longer the entrant's.
    EXPECT_NE(memcmp(t.tok[e], token, sizeof token), 0);
    EXPECT_STREQ(L.note, "Returning is back in the tournament");
    // The new token reaches it with the STATE.
    const int n = Await(back, LobbyKind::Token, buf, sizeof buf);
    LobbyToken got;
    ASSERT_TRUE(n && LobbyWire_DecodeToken(buf, n, &got));
    EXPECT_EQ(got.action, kLobbyTokenStore);
    EXPECT_EQ(got.entrant, static_cast<u32>(e));
    EXPECT_EQ(memcmp(got.token, t.tok[e], sizeof token), 0);
    // Lost again, and 90 s pass: out.
    L.m[k].heardMs = sNow - 3600001;
    Pump(1);
    EXPECT_FALSE(t.gone[e]);
    sNow += 90000;
    Pump(1);
    EXPECT_TRUE(t.gone[e]);
}

TEST(LobbyReview, TheTournamentRulesPassForEveryEntrantCount) {
    // The block runs in a child process, so its environment and its exit leave the other tests
    // alone. The text is matched against the child's stderr, which is why the view is printed
    // there.
    EXPECT_EXIT(
        {
            setenv("KRV_RENDER_TEST", "1", 1);
            Port_EnvResetForTest();
            Port_LobbyReviewFixture(12);
            PortLobbyView v;
            Port_LobbyView(&v);
            fprintf(stderr, "view %d %d %d\n", v.state, v.tourCount, v.owner);
            exit(0);
        },
        testing::ExitedWithCode(0),
        "tournament ready: deadline, double forfeiture, and confirmations passed.*tournament review: "
        "entrant-counts=31 resolved-matches=[0-9]+ champion-checks=passed fixture-entrants=12 wire-seats=22/34 "
        "network-sockets-opened=0\nview 2 12 1");
}

// ---- the member ----
class MemberFixture : public LobbyFixture {
protected:
    // This game joins the test's owner socket; returns the greeting's nonce.
    u32 Join() {
        // The join waits in the queue; the pumping inside Await carries it out and sends the
        // greeting to the host's socket.
        Port_LobbyJoin("127.0.0.1", ntohs(host.addr.sin_port));
        u8 buf[kLobbyStateFull];
        const int n = Await(host, LobbyKind::Hello, buf, sizeof buf);
        LobbyHello h;
        EXPECT_TRUE(n && LobbyWire_DecodeHello(buf, n, &h));
        me = Loop(0);
        // 0 stands for no greeting, so tests check the nonce before they use it.
        return n ? h.nonce : 0;
    }
    void SendState(u32 seq, u32 nonce, u32 noteSeq, const char *note, u32 phase = 0) {
        static LobbyState s;
        // The record is static and must be cleared each time, or a long note or a phase from the
        // previous call would be sent again.
        s = LobbyState{};
        s.seq = seq;
        // Names the member's own id, and the same id stands at place 1 below; the owner's id 1 is
        // at place 0.
        s.you = 2;
        s.ownerId = 1;
        s.phase = phase;
        s.places = 8;
        s.place[0] = {1, 0, "Owner"};
        s.place[1] = {2, 0, "Me"};
        s.nonce = nonce;
        s.noteSeq = noteSeq;
        snprintf(s.note, sizeof s.note, "%s", note);
        // One rule per byte from the lowest: 0, then 3 << 8 = 768, then 100 << 16 = 6553600.
        s.rules = 0 | 3 << 8 | 100 << 16;
        static u8 buf[kLobbyStateFull];
        host.Send(buf, LobbyWire_EncodeState(s, buf, sizeof buf), Member());
    }
    sockaddr_in Member() {
        // The member's socket: where its greeting came from.
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(NetIo_Sock(), reinterpret_cast<sockaddr *>(&a), &len);
        return a;
    }
    Peer host;
    sockaddr_in me{};
};

TEST_F(MemberFixture, OnlyAnAnswerWithThisAttemptsNonceCounts) {
    const u32 nonce = Join();
    ASSERT_NE(nonce, 0u);
    u8 buf[64];
    host.Send(buf, LobbyWire_EncodeNo({kLobbyNoFull, nonce + 1}, buf, sizeof buf), Member());
    // 200 ms of lobby time, far from the 25 s at which an attempt gives up, so a state still
    // connecting means the answer was passed over.
    Pump(20);
    EXPECT_EQ(LobbyR().state, kLobbyStConnecting);
    SendState(1, nonce + 1, 0, "");
    Pump(20);
    EXPECT_EQ(LobbyR().state, kLobbyStConnecting);
    host.Send(buf, LobbyWire_EncodeNo({kLobbyNoFull, nonce}, buf, sizeof buf), Member());
    Pump(20);
    // The role is gone at once, but the view goes on showing the closed lobby and its reason until
    // LOBBY_OK dismisses it.
    EXPECT_EQ(LobbyR().on, kLobbyRoleNone);
    const PortLobbyView v = View();
    EXPECT_EQ(v.state, kLobbyStClosed);
    EXPECT_STREQ(v.error, "This lobby is full (8 places).");
    // Dismissed.
    Port_LobbyDo(LOBBY_OK, 0, 0);
    Pump(1);
    EXPECT_EQ(View().state, 0);
}

TEST_F(MemberFixture, StatesFollowTheirSequenceAndGenerationsGuardGoAndBack) {
    const u32 nonce = Join();
    // The jumps show when a lower number counts. 40 after 700 is 660 behind and is taken for a
    // late record. 40 after 1040 is 1000 behind and is taken as a new start of the count, so its
    // note is shown.
    SendState(700, nonce, 1, "seven hundred");
    Pump(20);
    ASSERT_EQ(LobbyR().state, kLobbyStIn);
    EXPECT_STREQ(LobbyR().note, "seven hundred");
    SendState(40, nonce, 2, "forty");
    Pump(20);
    EXPECT_STREQ(LobbyR().note, "seven hundred");
    SendState(1040, nonce, 3, "one thousand forty");
    Pump(20);
    EXPECT_STREQ(LobbyR().note, "one thousand forty");
    SendState(40, nonce, 4, "forty again");
    Pump(20);
    EXPECT_STREQ(LobbyR().note, "forty again");
    // GO 5: a session is asked for (the socket goes to it); a BACK of 3 then changes nothing.
    const sockaddr_in owner = host.addr;
    LobbyGo g{};
    g.gen = 5;
    g.role = kLobbyRoleJoin;
    u8 buf[kLobbyBackSize];
    int n = LobbyWire_EncodeGo(g, buf, sizeof buf);
    // Handed in directly with the owner's address as the sender, because the records of a running
    // match do not reach the lobby through its own socket reads here.
    Lobby_Packet(buf, n, &owner, static_cast<int>(LobbyKind::Go));
    EXPECT_EQ(LobbyR().goGen, 5u);
    EXPECT_EQ(NetPlay_State().starting, 1);
    LobbyNoted b{};
    // 3 is older than the GO's 5, as a BACK delayed from an earlier match would be. Obeying it
    // would end the match that has just begun.
    b.word = 3;
    n = LobbyWire_EncodeNoted(LobbyKind::Back, b, buf, sizeof buf);
    Lobby_Packet(buf, n, &owner, static_cast<int>(LobbyKind::Back));
    EXPECT_EQ(LobbyR().phase, 1);
    EXPECT_EQ(NetPlay_State().endKind, 0);
    // A second GO while in the match is ignored; the BACK of 5 ends the session with its note.
    g.gen = 6;
    n = LobbyWire_EncodeGo(g, buf, sizeof buf);
    Lobby_Packet(buf, n, &owner, static_cast<int>(LobbyKind::Go));
    EXPECT_EQ(LobbyR().goGen, 5u);
    b.word = 5;
    snprintf(b.note, sizeof b.note, "Owner's call");
    n = LobbyWire_EncodeNoted(LobbyKind::Back, b, buf, sizeof buf);
    Lobby_Packet(buf, n, &owner, static_cast<int>(LobbyKind::Back));
    // The generation equals that of the GO, so the phase clears and the session ends with a reason
    // to show: the owner's note behind a fixed lead.
    EXPECT_EQ(LobbyR().phase, 0);
    EXPECT_EQ(NetPlay_State().endKind, kNetEndNoted);
    EXPECT_STREQ(NetPlay_State().endNote, "Back to the lobby: Owner's call");
    // A record from another address counts for nothing.
    const sockaddr_in stranger = Loop(1);
    // 9 is newer than anything seen so far, so only the sender's address can be the reason that
    // backGen stays at 5.
    b.word = 9;
    n = LobbyWire_EncodeNoted(LobbyKind::Back, b, buf, sizeof buf);
    Lobby_Packet(buf, n, &stranger, static_cast<int>(LobbyKind::Back));
    EXPECT_EQ(LobbyR().backGen, 5u);
}

TEST_F(MemberFixture, TheRejoinTokenFileIsTheOwnersOnlyAndWrittenWhole) {
    const u32 nonce = Join();
    SendState(1, nonce, 0, "");
    Pump(20);
    ASSERT_EQ(LobbyR().state, kLobbyStIn);
    LobbyToken t{};
    t.gen = 3;
    t.action = kLobbyTokenStore;
    // Sixteen different bytes, a0 to af, so the hex text in the file shows both their order and
    // that none is missing.
    for (int i = 0; i < kLobbyTokenBytes; i++) t.token[i] = static_cast<u8>(0xA0 + i);
    u8 buf[64];
    const int n = LobbyWire_EncodeToken(t, buf, sizeof buf);
    const sockaddr_in owner = host.addr;
    // With a umask of 0 the system takes no permission bits away, so the 0600 found below comes
    // from how the file itself is written. The old mask is put back before any check can leave the
    // test.
    const mode_t old = umask(0);  // a careless umask does not widen it
    Lobby_Packet(buf, n, &owner, static_cast<int>(LobbyKind::Token));
    umask(old);
    const std::string path = dir + "/lobby_rejoin.txt";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string text = Test_ReadFile(path);
    EXPECT_EQ(text.substr(0, 19), "qor lobby rejoin 1\n");
    // The lines after the time: '-' for a lobby without a code, then the generation, then the
    // token in hex. The time differs from run to run, so the search starts at the newline after
    // it.
    EXPECT_NE(text.find("\n-\n3\na0a1a2a3a4a5a6a7a8a9aaabacadaeaf\n"), std::string::npos) << text;
    // Nothing is left under a temporary name.
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        files += e.path().filename().string().rfind("lobby_rejoin", 0) == 0;
    EXPECT_EQ(files, 1);
    t.action = kLobbyTokenForget;
    Lobby_Packet(buf, LobbyWire_EncodeToken(t, buf, sizeof buf), &owner, static_cast<int>(LobbyKind::Token));
    EXPECT_FALSE(Test_FileExists(path));
}

TEST_F(LobbyFixture, ATokenFileAnHourOldIsRemovedAtStartUp) {
    const std::string path = dir + "/lobby_rejoin.txt";
    // The age is counted in wall-clock seconds and not by sNow, since the file has to make sense
    // to a later run of the program.
    const long long now = static_cast<long long>(time(nullptr));
    const struct {
        // The hour is exclusive: 3599 s is kept and 3600 s is not. A time 10 s in the future is
        // refused too, as it could otherwise outlast its hour.
        long long age;
        bool kept;
    } cases[] = {{3600, false}, {3599, true}, {-10, false}};
    for (const auto &c : cases) {
        // The file is looked at when the lobby starts, so each case resets the lobby before its
        // first pass.
        Lobby_ResetForTest();
        Test_WriteFile(
            path, "qor lobby rejoin 1\n" + std::to_string(now - c.age) + "\nAB12CD\n7\n" + std::string(32, 'f') + "\n");
        Pump(1);
        EXPECT_EQ(LobbyToken_Kept().has, c.kept ? 1 : 0) << c.age;
        EXPECT_EQ(Test_FileExists(path), c.kept) << c.age;
        if (c.kept) {
            EXPECT_STREQ(LobbyToken_Kept().code, "AB12CD");
            EXPECT_EQ(LobbyToken_Kept().gen, 7u);
        }
    }
    // Hostile files are forgotten.
    for (const std::string &bad :
         {std::string("qor lobby rejoin 2\n"), std::string("qor lobby rejoin 1\nx\n-\n1\n") + std::string(32, '0'),
          "qor lobby rejoin 1\n" + std::to_string(now) + "\n-\n1\n" + std::string(31, '0'),
          "qor lobby rejoin 1\n" + std::to_string(now) + "\nTOOLONGCODE\n1\n" + std::string(32, '0')}) {
        // One fault each: another version in the first line, a time that is no number, a token of
        // 31 digits instead of 32, and a code that is too long. The file must also be gone
        // afterwards, so it is not read again at the next start.
        Lobby_ResetForTest();
        Test_WriteFile(path, bad);
        Pump(1);
        EXPECT_EQ(LobbyToken_Kept().has, 0) << bad;
        EXPECT_FALSE(Test_FileExists(path)) << bad;
    }
}

// ---- the queue and the scripted driver ----
TEST_F(LobbyFixture, TheQueueWaitsForTheDataCheckAndFailsWhenItFailed) {
    sNeed = 0;
    Port_LobbySay("first");
    // Behind the chat line on purpose, to show that the queue keeps its order while the check is
    // open.
    Port_LobbyCreate(0, 0, 0, 3, 100, 8, 2);
    Pump(3);
    EXPECT_EQ(LobbyR().on, kLobbyRoleNone);
    EXPECT_EQ(View().state, kLobbyStConnecting);  // the opening shows while it waits
    sNeed = 1;
    Port_LobbySay("second");
    Pump(1);
    ASSERT_EQ(LobbyR().on, kLobbyRoleOwner);
    // The SAY before the CREATE found no lobby; the one after it did.
    ASSERT_EQ(LobbyR().chatCount, 1);
    EXPECT_STREQ(LobbyR().chat[0].text, "second");
    // A failed check fails the start with its reason.
    Lobby_ResetForTest();
    TestBaseFiles other;
    Test_WriteBaseFiles(dir + "/other", &other);
    // A flipped bit in both sums of the first entry is enough to make the check fail, while the
    // files themselves stay as they were written.
    other.table[0].crc[0] ^= 1;
    other.table[0].crc[1] ^= 1;
    Port_BuildIdentityResetForTest(other.table);
    Lobby_SetFingerprintNeedForTest(nullptr);  // the real check, failing
    Port_LobbyJoin("127.0.0.1", 9);
    Pump(1);
    // The join never gets as far as an attempt: the view closes with the data check's own summary
    // as its error.
    const PortLobbyView v = View();
    EXPECT_EQ(v.state, kLobbyStClosed);
    EXPECT_STRNE(v.error, "");
    EXPECT_STREQ(v.error, Port_BuildIdentitySummary());
}

TEST_F(LobbyFixture, ScriptStepsWaitForTheirSecondsAndConditions) {
    // The number before the colon is the step's delay in seconds. `wait 2` holds until two places
    // are taken, and the last entry has no colon at all, so the script must cope with a step it
    // cannot read.
    SetEnv({"QOR_LOBBY_DO=0:wait 2|2.5:say hi|bad step"});
    owner = Own();
    // With the owner alone the condition does not hold, so the chat line must not appear however
    // long this runs.
    Pump(30);
    EXPECT_EQ(LobbyR().chatCount, 0);
    Peer a;
    ASSERT_GT(Admit(a, 5, "Second"), 0);
    Pump(2);
    const u64 waited = sNow;
    while (LobbyR().chatCount == 0 && sNow - waited < 5000) Pump(1);
    ASSERT_EQ(LobbyR().chatCount, 1);
    EXPECT_STREQ(LobbyR().chat[0].text, "hi");
    // The 2.5 s count from the moment the wait was met, not from the start of the script. Up to
    // 100 ms are allowed on either side for the passes between the admission and `waited`.
    EXPECT_GE(sNow - waited, 2400u);
    EXPECT_LE(sNow - waited, 2600u);
}

TEST_F(LobbyFixture, TheAutostartOpensOrJoinsAsItsSwitchSays) {
    Peer host;
    SetEnv({"QOR_LOBBY=lobbyjoin:127.0.0.1:" + std::to_string(ntohs(host.addr.sin_port)), "QOR_NET_NAME=Auto Joiner"});
    u8 buf[kLobbyHelloSize];
    // The test gives no join command: the pumping inside Await is enough for the switch to take
    // effect.
    const int n = Await(host, LobbyKind::Hello, buf, sizeof buf);
    LobbyHello h;
    ASSERT_TRUE(n && LobbyWire_DecodeHello(buf, n, &h));
    // The name from the environment wins over the one SetUp gave with Port_NetNameSet.
    EXPECT_STREQ(h.name, "Auto Joiner");
    EXPECT_EQ(LobbyR().on, kLobbyRoleMember);
    // Unanswered for 25 s: the attempt closes with the time-out text.
    sNow += 25000;
    Pump(1);
    EXPECT_STREQ(View().error, "The room was found, but the connection to its host timed out.");
}
}  // namespace
