// The matchmaking client against its stand-ins on 127.0.0.1: STUN on the game socket (what it
// believes), the text answer readers, the start's clean-ups, every search role's flow and failure
// texts against a scripted service, the transport (https with the test CA, the address rule, the
// curl program from an argument vector), hello, queues and the signing check's post. Waits are
// bounded; the flows' own waits are divided for the test.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "common/exit_status.h"
#include "net/base_files.h"
#include "netplay/net_match_internal.h"
#include "online/online_private.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_wire.h"
#include "support/match_service.h"
#include "support/test_support.h"

namespace {
using matchkit::FakeMatchService;
using matchkit::StunResponder;

// Twenty seconds in milliseconds, the default bound of Until and of the WaitFor calls. It is a
// ceiling and not a delay: a wait ends as soon as its condition holds.
constexpr int kWaitMs = 20000;
// An answer that opens a room needs both values. A host answer with the code but no key ends in
// "The matchmaking service gave no room.", as one of the failure cases shows.
constexpr const char *kHostRoom = R"({"code":"ABC123","key":"hostkey"})";
// Only a member of an object, without braces, so that a test can put other members such as a key
// or a region beside it. Whoever uses it adds the "{" and "}".
constexpr const char *kPeer = R"("peer":{"name":"Rival","addrs":["198.51.100.4:7000","seen=198.51.100.4:7000"]})";

// An entry with '=' is set, even to an empty value ("QOR_SETTINGS="), and an entry without one is
// removed ("QOR_MATCH_URL"). The split is at the first '=', so a value may hold more of them.
void SetEnv(const std::vector<std::string> &vars) {
    for (const std::string &v : vars) {
        const size_t eq = v.find('=');
        if (eq == std::string::npos) unsetenv(v.c_str());
        else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
    }
    // The changes go to the process environment behind the port's back, so its own view of the
    // switches has to be reset before the next read.
    Port_EnvResetForTest();
}

// Port 0 in the zeroed address lets the kernel choose a free port, so test processes running side
// by side do not collide. PortOf reads back which one it was. The caller owns the descriptor.
int GameSocket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

// Gives the port in host byte order, as Begin passes it on. The socket must be bound already, or
// the port is still 0.
int PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    return ntohs(a.sin_port);
}

MatchStatus Status() {
    MatchStatus st;
    Match_Poll(&st);
    return st;
}

// Polls the status until `done` holds (bounded).
template <class F>
MatchStatus Until(F done, int ms = kWaitMs) {
    // The steady clock keeps the bound right when the system time is changed during a wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MatchStatus st = Status();
    while (!done(st) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        st = Status();
    }
    // Running out of time is not reported here: the last status comes back as it is, so a caller
    // has to check the state or the field it waited for.
    return st;
}

// Hosting does not count as an end, since a host still waits for its joiner. Tests of a host
// therefore wait for one particular state instead.
bool Ended(const MatchStatus &st) { return st.state == kMatchFailed || st.state == kMatchFound; }

// A matchmaking set-up for one test: the service, a STUN responder for all three servers, the
// game socket, and the switches and settings pointing at them.
class Match : public testing::Test {
protected:
    void SetUp() override { Start(true, StunResponder::Mode::Xor); }
    // The order matters: the service and the responder must exist before their addresses go into
    // the switches and settings, and both must be in place before a search begins. The fixture for
    // the STUN cases calls this with another responder mode.
    void Start(bool tls, StunResponder::Mode mode) {
        Test_ClearSwitches();
        dir = Test_TempDir(testing::UnitTest::GetInstance()->current_test_info()->name());
        service = std::make_unique<FakeMatchService>(tls, dir);
        stun = std::make_unique<StunResponder>(mode);
        // The certificate path comes from the service itself, so the client can check the https
        // connection against the test CA. The empty QOR_SETTINGS replaces a value inherited from
        // the shell.
        SetEnv({"QOR_MATCH_URL=" + service->Url(), "KRV_RENDER_TEST=1", "KRV_NET_TEST_LOOPBACK=1",
                "KRV_SIGNAL_TEST_CA=" + service->CaPath(), "QOR_SETTINGS="});
        // Runs after the switches are set and before the server names are saved, so that the three
        // saved texts land in fresh settings.
        Port_SettingsResetForTest();
        // All three servers are the one responder, so a search gets the same public address from
        // each and can be checked for listing it once.
        for (const char *s : {"net_stun_1", "net_stun_2", "net_stun_alt"})
            Port_SettingTextSave(s, stun->Address().c_str());
        Match_ResetForTest();
        // The client's own waits become a hundred times shorter. Tests that go through a whole
        // room's polls raise this to 1000.
        Match_SetWaitDivisorForTest(100);
        sock = GameSocket();
    }
    // The search is cancelled and reset before the socket is closed, because Match_Begin was
    // handed that descriptor. Closed earlier, its number could be reused while the search still
    // works with it. The service and the responder outlive this function as members of the
    // fixture.
    void TearDown() override {
        Match_Cancel();
        Match_ResetForTest();
        if (sock >= 0) close(sock);
        Relay_Close(-1);
        Port_SettingsResetForTest();
        Test_ClearSwitches();
    }
    // The socket and its port go in together, so the search asks STUN from the very socket the
    // game would play on. Hosts pass a null code, and quick match passes the queue's name in its
    // place.
    void Begin(int role, const char *code, const char *name = "Tester") {
        Match_Begin(role, sock, PortOf(sock), code, name, kNetVersion);
    }
    std::string dir;
    std::unique_ptr<FakeMatchService> service;
    std::unique_ptr<StunResponder> stun;
    // Stays -1 until Start has made the socket, so TearDown does not close a descriptor that was
    // never opened.
    int sock = -1;
};

// ---- STUN ----
struct StunCase {
    StunResponder::Mode mode;
    const char *self;  // "" when the answer must be ignored
};
// Each mode is a way for the responder to answer. The two that answer properly must give the
// mapped address, the two that do not must leave the search without one.
class MatchStun : public Match, public testing::WithParamInterface<StunCase> {
protected:
    // Replaces the fixture's own SetUp instead of calling it, so Start runs once and with the mode
    // of this case.
    void SetUp() override { Start(true, GetParam().mode); }
};

TEST_P(MatchStun, OnlyTheQueriedServersAnswerToThisRequestGivesTheAddress) {
    stun->SetMapped("203.0.113.7", 40000);
    service->Script("host", {kHostRoom});
    // The waiting answer keeps the room open, so a case that found its address stays in the
    // hosting state while it is checked.
    service->Script("poll", {R"({"waiting":true})"});
    Begin(kMatchHost, nullptr);
    // Leaving the searching state is the first moment at which both outcomes are decided: hosting
    // with an address, or failed without one.
    const MatchStatus st = Until([](const MatchStatus &s) { return s.state != kMatchSearching; });
    EXPECT_STREQ(st.self, GetParam().self);
    if (*GetParam().self) {
        EXPECT_EQ(st.state, kMatchHosting) << st.error;
        ASSERT_FALSE(service->Requests("host").empty());
        // The address list holds the public address once (the alternate server said the same).
        EXPECT_NE(service->Requests("host")[0].body.find("\"addrs\":[\"203.0.113.7:40000\"]"), std::string::npos)
            << service->Requests("host")[0].body;
    } else {
        // Without a believed address the search ends before it speaks to the service, hence the
        // empty request list.
        EXPECT_EQ(st.state, kMatchFailed);
        EXPECT_STREQ(st.error, "This computer's address could not be found (no network?).");
        EXPECT_TRUE(service->Requests().empty());
    }
}
INSTANTIATE_TEST_SUITE_P(Answers, MatchStun,
                         testing::Values(StunCase{StunResponder::Mode::Xor, "203.0.113.7:40000"},
                                         StunCase{StunResponder::Mode::Mapped, "203.0.113.7:40000"},
                                         StunCase{StunResponder::Mode::WrongTxn, ""},
                                         StunCase{StunResponder::Mode::Elsewhere, ""}));

// Builds a 20-byte header (type, length, the magic cookie 2112A442, the 12-byte transaction) and
// appends the attributes. A length of 0xFFFF stands for the true size of the attributes; another
// value is written as given, so a case can state a wrong one.
std::string Stun(u16 type, const u8 *txn, const std::string &attrs, u16 length = 0xFFFF) {
    std::string m;
    const u16 len = length == 0xFFFF ? static_cast<u16>(attrs.size()) : length;
    m += static_cast<char>(type >> 8);
    m += static_cast<char>(type);
    m += static_cast<char>(len >> 8);
    m += static_cast<char>(len);
    m += std::string("\x21\x12\xA4\x42", 4);
    m += std::string(reinterpret_cast<const char *>(txn), 12);
    return m + attrs;
}

// The length field holds the size before padding, while the value is filled with zeros to a
// multiple of four, as STUN lays attributes out. Values of 4, 8 and 16 bytes need no filling.
std::string Attr(u16 type, const std::string &value) {
    std::string a;
    a += static_cast<char>(type >> 8);
    a += static_cast<char>(type);
    a += static_cast<char>(value.size() >> 8);
    a += static_cast<char>(value.size());
    a += value;
    while (a.size() % 4) a += '\0';
    return a;
}

TEST(MatchStunRead, AnswersItBelievesAndOnesItDoesNot) {
    const u8 txn[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Differs from the other transaction in its last byte alone, so a comparison that stops short
    // of all 12 bytes would take the wrong answer.
    const u8 other[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    // 203.0.113.7:40000 plain, and XORed with the magic cookie.
    const std::string mapped = Attr(0x0001, std::string("\0\x01\x9c\x40\xcb\x00\x71\x07", 8));
    // The port 0x9C40 (40000) XOR 0x2112 gives 0xBD52, and the address CB 00 71 07 XOR 21 12 A4 42
    // gives EA 12 D5 45. The explicit size 8 is needed because the bytes begin with a zero, which
    // would otherwise end the text.
    const std::string xored = Attr(0x0020, std::string("\0\x01\xbd\x52\xea\x12\xd5\x45", 8));
    // Family 2 with a 16-byte address. The reader must step over it by its length to reach the
    // IPv4 attribute behind it.
    const std::string ipv6 = Attr(0x0020, std::string("\0\x02\xbd\x52", 4) + std::string(16, '\0'));
    struct Case {
        const char *what;
        std::string msg;
        const u8 *txn;
        const char *want;
    } cases[] = {
        {"xor", Stun(0x0101, txn, xored), txn, "203.0.113.7:40000"},
        {"mapped only", Stun(0x0101, txn, mapped), txn, "203.0.113.7:40000"},
        {"first of two wins", Stun(0x0101, txn, mapped + xored), txn, "203.0.113.7:40000"},
        {"ipv6 skipped for the next", Stun(0x0101, txn, ipv6 + mapped), txn, "203.0.113.7:40000"},
        {"another transaction", Stun(0x0101, other, xored), txn, ""},
        {"an error answer", Stun(0x0111, txn, xored), txn, ""},
        {"a request", Stun(0x0001, txn, xored), txn, ""},
        {"value too short", Stun(0x0101, txn, Attr(0x0020, std::string("\0\x01\xbd\x52", 4))), txn, ""},
        {"attribute past the datagram", Stun(0x0101, txn, xored.substr(0, 8)), txn, ""},
        {"length past the datagram", Stun(0x0101, txn, xored, 200), txn, "203.0.113.7:40000"},
        {"header only", Stun(0x0101, txn, ""), txn, ""},
    };
    // Two cases differ in what is cut. In one the attribute claims 8 bytes but only 4 are there,
    // and it gives nothing. In the other the header claims 200 bytes of attributes while 12
    // follow, and the complete attribute is still read.
    for (const Case &c : cases) {
        char out[64] = "";
        const int ok = MatchStun_Read(reinterpret_cast<const u8 *>(c.msg.data()), static_cast<int>(c.msg.size()), c.txn,
                                      out, sizeof out);
        // An empty wanted text stands for a refused message, so the return value and the text are
        // both checked from one field.
        EXPECT_EQ(ok, *c.want ? 1 : 0) << c.what;
        EXPECT_STREQ(ok ? out : "", c.want) << c.what;
    }
}

// ---- answer readers ----
TEST(MatchAnswers, TextReadersTakeOnlyWhatIsThere) {
    // Room for seven characters and the ending zero: the six of "K7Q2MX" fit, the eight of
    // "K7Q2MXY8" do not and are refused instead of cut.
    char out[8];
    EXPECT_EQ(MatchAnswer_Str(R"({"code":"K7Q2MX"})", "code", out, sizeof out), 1);
    EXPECT_STREQ(out, "K7Q2MX");
    EXPECT_EQ(MatchAnswer_Str(R"({"code":"K7Q2MXY8"})", "code", out, sizeof out), 0);  // not shorter than the buffer
    EXPECT_EQ(MatchAnswer_Str(R"({"code":"K7Q2)", "code", out, sizeof out), 0);        // unterminated
    // A number where a text is expected counts as absent, just as a quoted number does for the
    // integer reader below.
    EXPECT_EQ(MatchAnswer_Str(R"({"code":7})", "code", out, sizeof out), 0);
    // The last argument is what comes back when the member is missing or is not a number.
    EXPECT_EQ(MatchAnswer_Int(R"({"again":12,"widen":-3})", "again", -1), 12);
    EXPECT_EQ(MatchAnswer_Int(R"({"again":12,"widen":-3})", "widen", 0), -3);
    EXPECT_EQ(MatchAnswer_Int(R"({"again":"12"})", "again", -1), -1);
    // A run of digits too long for 64 bits stops at 10^18 instead of overflowing.
    EXPECT_EQ(MatchAnswer_Int(R"({"now":99999999999999999999999999})", "now", 0), 1000000000000000000ll);
    // Names and error words are data: a format in them stays text.
    MatchPeer p;
    // The raw string hands the reader a backslash and "u0007" as six characters. They come out the
    // same way, so escapes are not decoded and no control character gets into a name. The space
    // after the comma in the list is accepted too.
    ASSERT_EQ(MatchAnswer_Peer(R"({"peer":{"name":"%s%n\u0007x","addrs":["1.2.3.4:5", "relay=5.6.7.8:9"]}})", &p), 1);
    EXPECT_STREQ(p.name, "%s%n\\u0007x");
    ASSERT_EQ(p.count, 2);
    EXPECT_STREQ(p.addr[1], "relay=5.6.7.8:9");
    // A list without one text address makes the whole peer unusable, and the count is set back to
    // 0 so that the two addresses read before do not linger.
    EXPECT_EQ(MatchAnswer_Peer(R"({"peer":{"name":"A","addrs":[7]}})", &p), 0);
    EXPECT_EQ(p.count, 0);
    EXPECT_EQ(MatchAnswer_Peer(R"({"peer":{"name":"A"},"addrs":["1.2.3.4:5"]})", &p), 0);  // outside the peer
    // A peer may lack a name. Of five addresses the first four are kept, and the surplus does not
    // make the answer fail.
    ASSERT_EQ(MatchAnswer_Peer(R"({"peer":{"addrs":["a","b","c","d","e"]}})", &p), 1);
    EXPECT_EQ(p.count, 4);
    char list[kMatchWatchersMax][kMatchWatcherText];
    // The nested lists are flattened in order: two texts from the first watcher, none from the
    // empty one, one from the third. That third text is therefore at index 2.
    EXPECT_EQ(MatchAnswer_Watchers(R"({"watchers":[["1.1.1.1:1","relay=2.2.2.2:2"],[],["seen=3.3.3.3"]]})", list,
                                   kMatchWatchersMax),
              3);
    EXPECT_STREQ(list[2], "seen=3.3.3.3");
    // An empty list is a valid answer and gives 0. It must stay distinct from -1, which stands for
    // a missing or malformed list.
    EXPECT_EQ(MatchAnswer_Watchers(R"({"watchers":[]})", list, kMatchWatchersMax), 0);
    // A comma with nothing after it spoils the whole list, although the text before it was good.
    EXPECT_EQ(MatchAnswer_Watchers(R"({"watchers":[["1.1.1.1:1",]]})", list, kMatchWatchersMax), -1);
    EXPECT_EQ(MatchAnswer_Watchers(R"({"watchers":["1.1.1.1:1"]})", list, kMatchWatchersMax), -1);
    EXPECT_EQ(MatchAnswer_Watchers(R"({"nobody":[]})", list, kMatchWatchersMax), -1);
    // One text of 64 characters is too long for an entry and refuses the list as a whole; it is
    // not shortened.
    const std::string tooLong = R"({"watchers":[[")" + std::string(64, '1') + R"("]]})";
    EXPECT_EQ(MatchAnswer_Watchers(tooLong.c_str(), list, kMatchWatchersMax), -1);
}

TEST(MatchAnswers, CandidateTexts) {
    struct Case {
        const char *text;
        int kind;
        const char *ip;
        int port;
    } cases[] = {
        {"203.0.113.7:40000", kMatchAddrPlain, "203.0.113.7", 40000},
        {"relay=198.51.100.2:3479", kMatchAddrRelay, "198.51.100.2", 3479},
        {"seen=192.0.2.9", kMatchAddrSeen, "192.0.2.9", 0},
        {"seen=192.0.2.9:77", kMatchAddrSeen, "192.0.2.9", 77},
        {"203.0.113.7:0", kMatchAddrNone, "", 0},
        {"203.0.113.7:65536", kMatchAddrNone, "", 0},
        {"203.0.113.7:12x", kMatchAddrNone, "", 0},
        {"host.example:80", kMatchAddrNone, "", 0},
        {"relay=", kMatchAddrNone, "", 0},
        {":80", kMatchAddrNone, "", 0},
    };
    for (const Case &c : cases) {
        sockaddr_in a{};
        EXPECT_EQ(MatchAddr_Parse(c.text, &a), c.kind) << c.text;
        // A refused text has no address to compare. This relies on kMatchAddrNone being zero.
        if (!c.kind) continue;
        char ip[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
        EXPECT_STREQ(ip, c.ip) << c.text;
        EXPECT_EQ(ntohs(a.sin_port), c.port) << c.text;
    }
}

TEST(MatchClock, OnlyAUnixTimeMovesTheClock) {
    // The learnt offset outlives a single test, so it is cleared before the first reading and
    // again at the end.
    MatchHttp_ResetForTest();
    // This second lies in September 2001. It leaves the offset at 0 and does not turn the clock
    // back by decades.
    MatchHttp_LearnClock(R"({"now":1000000000})");
    EXPECT_EQ(MatchHttp_ClockAhead(), 0);
    MatchHttp_LearnClock(R"({"why":"time"})");
    EXPECT_EQ(MatchHttp_ClockAhead(), 0);
    // One hour ahead of this computer. The two seconds of tolerance below cover a tick between
    // this reading and the client's own.
    const long long later = static_cast<long long>(time(nullptr)) + 3600;
    MatchHttp_LearnClock(("{\"now\":" + std::to_string(later) + "}").c_str());
    EXPECT_NEAR(static_cast<double>(MatchHttp_ClockAhead()), 3600.0, 2.0);
    MatchHttp_ResetForTest();
}

TEST(MatchTransport, OnlyHttpsOrThisComputer) {
    struct Case {
        const char *url;
        int allowed;
    } cases[] = {
        {"https://match.example", 1},
        {"https://match.example:8443/base", 1},
        {"http://127.0.0.1:8080", 1},
        {"http://localhost/", 1},
        {"http://[::1]:9", 1},
        {"http://127.0.0.1", 1},
        {"http://match.example", 0},
        {"http://127.0.0.1.match.example", 0},
        {"http://localhost@match.example", 0},
        {"http://10.0.0.1:80", 0},
        {"https://", 0},
        {"ftp://127.0.0.1", 0},
        {"https://match.example/a b", 0},
        {"", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(MatchHttp_UrlAllowed(c.url), c.allowed) << c.url;
}

// ---- the start and the flows ----
TEST_F(Match, TheCodeKeepsLettersAndDigitsAndAnEmptyNameIsPlayer) {
    service->Script("join", {R"({"error":"no room"})"});
    Begin(kMatchJoin, "k7 q2-mx!", "@@@");
    // Read straight after Begin without waiting, so the cleaned code must be in the status by the
    // time Match_Begin returns. From "k7 q2-mx!" the blank, the dash and the exclamation mark go
    // and the letters become capitals.
    EXPECT_STREQ(Status().code, "K7Q2MX");
    const MatchStatus st = Until(Ended);
    EXPECT_STREQ(st.error, "No room with that code (codes last ten minutes).");
    // An error word from the service is final: the join is not sent a second time.
    ASSERT_EQ(service->Requests("join").size(), 1u);
    const std::string body = service->Requests("join")[0].body;
    EXPECT_NE(body.find("\"code\":\"K7Q2MX\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"name\":\"Player\""), std::string::npos) << body;
    EXPECT_NE(body.find("\"lobby\":1"), std::string::npos) << body;
    EXPECT_NE(body.find("\"rel\":139"), std::string::npos) << body;
}

struct FailCase {
    int role;
    const char *op;
    const char *answer;
    const char *error;
};
// One word can have several texts, so a case names the role as well as the answer. "full" means a
// taken room to a joiner but too many requests to a spectator, and "busy" speaks of rooms to a
// host and of searches to quick match.
class MatchFails : public Match, public testing::WithParamInterface<FailCase> {};

TEST_P(MatchFails, TheServiceWordGivesItsText) {
    const FailCase &c = GetParam();
    // An empty scripted answer reads as a service that was not reached. An answer with neither an
    // error nor the expected members gives "gave no answer" instead.
    service->Script(c.op, {c.answer});
    Begin(c.role, c.role == kMatchQuick ? "S" : "ABC123");
    const MatchStatus st = Until(Ended);
    EXPECT_EQ(st.state, kMatchFailed);
    EXPECT_STREQ(st.error, c.error);
}
INSTANTIATE_TEST_SUITE_P(
    Words, MatchFails,
    testing::Values(
        FailCase{kMatchJoin, "join", R"({"error":"version"})",
                 "The host's game is a different version: both players need the same release."},
        FailCase{kMatchWatch, "watch", R"({"error":"full"})",
                 "Too many have asked to watch that room in the last two minutes; try again soon."},
        FailCase{kMatchLobby, "host", R"({"error":"no lobbies"})",
                 "The matchmaking service does not take lobbies yet. A lobby by address (a port) still works."},
        FailCase{kMatchJoin, "join", R"({"error":"full"})", "Someone has already joined that room."},
        FailCase{kMatchWatch, "watch", R"({"error":"version"})",
                 "The host's game is a different version: watching needs the same release as the host's."},
        FailCase{kMatchWatch, "watch", R"({"error":"bad"})",
                 "The matchmaking service does not take spectators yet. Watching by address still works."},
        FailCase{kMatchJoin, "join", R"({"error":"old"})",
                 "Update available. Online servers are unreachable until you update."},
        FailCase{kMatchJoin, "join", R"({"error":"build key"})",
                 "Room codes need an official release of the game. Playing by address still works."},
        FailCase{kMatchJoin, "join", R"({"what":"%n%s"})", "The matchmaking service gave no answer."},
        FailCase{kMatchHost, "host", R"({"code":"ABC123"})", "The matchmaking service gave no room."},
        FailCase{kMatchHost, "host", R"({"error":"busy"})",
                 "Too many rooms from this address; try again in a few minutes."},
        FailCase{kMatchQuick, "quick", R"({"error":"busy"})",
                 "Too many searches from this address; try again in a few minutes."},
        FailCase{kMatchQuick, "quick", R"({"error":"bad request"})",
                 "The matchmaking service does not know quick match yet."},
        FailCase{kMatchQuick, "quick", R"({"error":"build key"})",
                 "Quick match needs an official release of the game."},
        FailCase{kMatchQuick, "quick", "", "The matchmaking service could not be reached (is the network up?)."}));

TEST_F(Match, EveryQuickBodyCarriesTheSameSearcher) {
    // Searching, hosting one round of polls with re-searches, then searching again.
    service->Script("quick", {R"({"role":"host","code":"QQQ111","key":"k1","again":1,"widen":2})",
                              R"({"role":"host","code":"QQQ222","key":"k2"})", R"({"error":"busy"})"});
    // One scripted answer is enough for a whole round of polls, since the service goes on giving
    // it.
    service->Script("poll", {R"({"waiting":true})"});
    Match_SetWaitDivisorForTest(1000);
    Begin(kMatchQuick, "D15");
    // Three times the usual bound, because a complete room has to run out before the last search
    // gets its "busy".
    const MatchStatus st = Until([](const MatchStatus &s) { return s.state == kMatchFailed; }, 60000);
    EXPECT_STREQ(st.error, "Too many searches from this address; try again in a few minutes.");
    const auto quick = service->Requests("quick");
    ASSERT_GE(quick.size(), 3u);
    // Taken from the first request and compared with the later ones: the searcher's mark must stay
    // the same through re-searches and new rooms. Its value differs from run to run, so only its
    // form is checked, 16 small letters.
    const std::string who = matchkit::BodyString(quick[0].body, "who");
    ASSERT_EQ(who.size(), 16u) << quick[0].body;
    for (char c : who) EXPECT_TRUE(c >= 'a' && c <= 'z') << who;
    for (const auto &q : quick) {
        EXPECT_EQ(matchkit::BodyString(q.body, "who"), who);
        EXPECT_EQ(matchkit::BodyString(q.body, "queue"), "D15");
        EXPECT_EQ(matchkit::BodyString(q.body, "area"), "auto");
    }
    // The second round re-searched while hosting (code and key of the first room), a room that ran
    // out after its 165 polls was left, and the next search began afresh.
    EXPECT_NE(quick[1].body.find("\"code\":\"QQQ111\",\"key\":\"k1\""), std::string::npos) << quick[1].body;
    // Re-searches made while hosting count as searches too, so the number in the status equals the
    // number of quick requests.
    EXPECT_EQ(st.searches, static_cast<int>(quick.size()));
    const auto leave = service->Requests("leave");
    ASSERT_FALSE(leave.empty());
    EXPECT_NE(leave[0].body.find("\"key\":\"k1\""), std::string::npos);
}

TEST_F(Match, AHostWithoutJoinerRunsOutAfter165Polls) {
    service->Script("host", {kHostRoom});
    service->Script("poll", {R"({"waiting":true})"});
    Match_SetWaitDivisorForTest(1000);
    Begin(kMatchHost, nullptr);
    // Hosting is awaited first, so that the code is read from the status while the room is open.
    EXPECT_EQ(Until([](const MatchStatus &s) { return s.state == kMatchHosting; }).state, kMatchHosting);
    EXPECT_STREQ(Status().code, "ABC123");
    const MatchStatus st = Until([](const MatchStatus &s) { return s.state == kMatchFailed; }, 60000);
    EXPECT_STREQ(st.error, "Nobody joined: the room code has run out. Host again for a new one.");
    // The count is exact: one poll more or less would change how long a room stays open for its
    // host. The room is then given up with a single leave.
    EXPECT_EQ(service->Requests("poll").size(), 165u);
    EXPECT_EQ(service->Requests("leave").size(), 1u);
}

TEST_F(Match, AHostFindsItsJoinerAndKeepsTheWatchersTheServiceNames) {
    service->Script("host", {kHostRoom});
    // Three address texts in two groups, which the client keeps as a flat list of three.
    const std::string watchers = R"("watchers":[["203.0.113.9:5000","relay=198.51.100.7:6000"],["seen=203.0.113.9"]])";
    // A text of 64 characters, too long for an entry. The list kept from the earlier polls must
    // survive it.
    const std::string tooLong = R"("watchers":[[")" + std::string(64, '7') + R"("]])";
    // Four polls in order: a new list, the same list again, a malformed one, then the joiner. Only
    // the first may change the watchers.
    service->Script("poll", {"{\"waiting\":true," + watchers + "}", "{\"waiting\":true," + watchers + "}",
                             "{\"waiting\":true," + tooLong + "}", std::string("{\"region\":\"OC\",") + kPeer + "}"});
    service->Script("relay", {R"({"noRelay":"no relay here"})"});
    // Has to come before Begin, so that the first poll already carries the watch flag.
    Match_Watch(1);
    Begin(kMatchHost, nullptr);
    const MatchStatus st = Until([](const MatchStatus &s) { return s.state == kMatchFound; });
    ASSERT_EQ(st.state, kMatchFound) << st.error;
    EXPECT_STREQ(st.peerName, "Rival");
    EXPECT_STREQ(st.region, "OC");
    ASSERT_EQ(st.peerCount, 2);
    EXPECT_STREQ(st.peerAddr[1], "seen=198.51.100.4:7000");
    char list[kMatchWatchersMax][kMatchWatcherText];
    u32 gen = 0;
    ASSERT_EQ(Match_Watchers(list, kMatchWatchersMax, &gen), 3);
    EXPECT_STREQ(list[1], "relay=198.51.100.7:6000");
    // The same list again and a malformed one changed nothing: one raise since the start's.
    EXPECT_EQ(gen, 2u);
    // A room that admits spectators polls with the watch flag, asks for a relay with its poll body
    // and then keeps the room with the keep body.
    ASSERT_TRUE(service->WaitFor("relay", 1, kWaitMs));
    EXPECT_EQ(service->Requests("relay")[0].body, R"({"code":"ABC123","key":"hostkey","watch":true})");
    EXPECT_EQ(service->Requests("poll")[0].body, R"({"code":"ABC123","key":"hostkey","watch":true})");
    // The sixth poll lies beyond the four scripted answers, when the joiner has been found and the
    // room is only being kept for spectators.
    ASSERT_TRUE(service->WaitFor("poll", 6, kWaitMs));
    EXPECT_EQ(service->Requests("poll")[5].body, R"({"code":"ABC123","key":"hostkey","watch":true,"keep":true})");
    // Cancelling gives the room up at the service even though a joiner was found, because the kept
    // room would otherwise still be listed there.
    Match_Cancel();
    EXPECT_TRUE(service->WaitFor("leave", 1, kWaitMs));
}

TEST_F(Match, AJoinerFollowsTheRoomUntilTheHostsRelayedAddressComes) {
    // The join answer names the host at once, so the search is found before the first poll. Its
    // key is the joiner's own and goes into the later polls.
    service->Script("join", {std::string("{\"key\":\"joinkey\",\"region\":\"NA\",") + kPeer + "}"});
    service->Script(
        "poll",
        {std::string("{") + kPeer + "}",
         R"({"peer":{"name":"Rival","addrs":["198.51.100.4:7000","seen=198.51.100.4:7000","relay=192.0.2.50:3478"]}})"});
    Begin(kMatchJoin, "ABC123");
    MatchStatus st = Until(Ended);
    ASSERT_EQ(st.state, kMatchFound) << st.error;
    EXPECT_EQ(st.role, kMatchJoin);
    EXPECT_EQ(st.lobby, 0);
    // The addresses from the join answer are the starting point and do not count as a change.
    EXPECT_EQ(st.addrGen, 0);
    st = Until([](const MatchStatus &s) { return s.addrGen > 0; });
    // The first poll repeats the known addresses and leaves the counter alone. The second adds the
    // relayed one and raises it to 1, which tells the game to read the list again.
    EXPECT_EQ(st.addrGen, 1);
    ASSERT_EQ(st.peerCount, 3);
    EXPECT_STREQ(st.peerAddr[2], "relay=192.0.2.50:3478");
    EXPECT_EQ(service->Requests("poll")[0].body, R"({"code":"ABC123","key":"joinkey"})");
}

TEST_F(Match, ALobbyIsKeptAliveAndItsCodeRunningOutFails) {
    service->Script("host", {kHostRoom});
    // The room is known for two polls and gone at the third.
    service->Script("poll", {R"({"waiting":true})", R"({"waiting":true})", R"({"error":"no room"})"});
    Begin(kMatchLobby, nullptr);
    const MatchStatus st = Until([](const MatchStatus &s) { return s.state == kMatchFailed; });
    EXPECT_STREQ(st.error,
                 "The lobby's room code has run out (the matchmaking service no longer knows it). Members by address "
                 "can still come.");
    EXPECT_NE(service->Requests("host")[0].body.find(",\"lobby\":true}"), std::string::npos);
    // A lobby sends the watch and keep flags from its first poll, without a call to Match_Watch,
    // unlike a plain host, which adds "keep" only after its joiner is found.
    EXPECT_EQ(service->Requests("poll")[0].body, R"({"code":"ABC123","key":"hostkey","watch":true,"keep":true})");
}

// The backend path (no matchmaking address) hands the search to room discovery: a discovery that
// cannot send its first command cannot start; one that can asks the backend to join by the code.
// The commands come on the match thread while the test reads them: under a lock.
std::mutex gDiscoveryLock;
std::vector<std::string> gDiscoveryCommands;
// Atomic because the test changes it while the match thread may be reading it.
std::atomic<bool> gDiscoveryRefuses{false};
// Stands in for sending a command to the backend. Returning 0 means it could not be sent, and such
// a command is not recorded; 1 means it was taken.
int RecordDiscoveryCommand(int, unsigned, const char *op, const char *args) {
    if (gDiscoveryRefuses) return 0;
    std::lock_guard<std::mutex> hold(gDiscoveryLock);
    gDiscoveryCommands.push_back(std::string(op) + " " + args);
    return 1;
}
// Returns a copy made under the lock, so the caller can look through it while the match thread
// adds more.
std::vector<std::string> DiscoveryCommands() {
    std::lock_guard<std::mutex> hold(gDiscoveryLock);
    return gDiscoveryCommands;
}

TEST_F(Match, TheBackendPathStartsOnlyThroughRoomDiscovery) {
    // Without '=' the entry removes the address that Start had set, which is what selects the
    // backend path.
    SetEnv({"QOR_MATCH_URL"});
    EXPECT_EQ(Match_KeepSession(), 1);
    TestBaseFiles files;
    Test_WriteBaseFiles(dir, &files);
    // The search checks the installed battle data before it starts, so a complete set has to be in
    // place for the discovery itself to be reached. The last part of the test shows the failure
    // without it.
    SetEnv({"QOR_DATA=" + files.root});
    Port_BuildIdentityResetForTest(files.table);
    krvonline::SetCommandForTest(RecordDiscoveryCommand);
    {
        std::lock_guard<std::mutex> hold(gDiscoveryLock);
        gDiscoveryCommands.clear();
    }
    gDiscoveryRefuses = true;
    Begin(kMatchJoin, "ABC123");
    EXPECT_STREQ(Until(Ended).error, "The matchmaking could not be started.");
    // Ends the failed search fully before the same code is tried again with a discovery that
    // accepts commands.
    Match_ResetForTest();
    gDiscoveryRefuses = false;
    Begin(kMatchJoin, "ABC123");
    std::vector<std::string> commands = DiscoveryCommands();
    // Commands come from another thread, so they are polled for: at most 200 rounds of 10 ms,
    // about two seconds.
    for (int i = 0; i < 200 && commands.size() < 2; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        commands = DiscoveryCommands();
    }
    ASSERT_GE(commands.size(), 2u);
    // The join is the second command, after the discovery's first. A result of 0 from rfind with
    // position 0 means that the text starts with "join ".
    EXPECT_EQ(commands[1].rfind("join ", 0), 0u) << commands[1];
    EXPECT_NE(commands[1].find("\"code\":\"ABC123\""), std::string::npos) << commands[1];
    Match_Cancel();
    Match_ResetForTest();
    // The recorder is taken out once the search has been cancelled and reset, so later tests do
    // not send their commands into this list.
    krvonline::SetCommandForTest(nullptr);
    krvonline::ResetForTest();
    Port_BuildIdentityResetForTest(nullptr);
    // A directory that does not exist, so no battle data can be identified and the search fails
    // before it asks anybody.
    SetEnv({"QOR_DATA=" + dir + "/nothing"});
    Begin(kMatchJoin, "ABC123");
    const std::string error = Until(Ended).error;
    // Only the fixed beginning is compared, since the reason after the colon depends on what was
    // wrong with the data.
    EXPECT_EQ(error.rfind("The installed battle data is incompatible with this build: ", 0), 0u) << error;
    Port_BuildIdentityResetForTest(nullptr);
}

// The address rule turns the request down before anything is sent, and the player reads the same
// text as for a network that is down.
TEST_F(Match, APlainHttpAddressElsewhereSendsNothing) {
    SetEnv({"QOR_MATCH_URL=http://match.example"});
    Begin(kMatchJoin, "ABC123");
    EXPECT_STREQ(Until(Ended).error, "The matchmaking service could not be reached (is the network up?).");
    EXPECT_TRUE(service->Requests().empty());
}

TEST_F(Match, TheCurlProgramGetsAnArgumentVectorAndNoLibraryIsUsed) {
    const std::string bin = dir + "/bin", argsFile = dir + "/args.txt";
    // The script writes each argument on a line of its own and then prints an answer. The answer
    // shows that the client reads the program's output, the file shows what it was given.
    Test_WriteFile(bin + "/curl", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + argsFile +
                                      "'\nprintf '{\"error\":\"version\"}'\n");
    chmod((bin + "/curl").c_str(), 0755);
    const char *path = getenv("PATH");
    SetEnv({"PATH=" + bin + ":" + (path ? path : ""), "QOR_MATCH_CURL=1"});
    // Taken before the search and compared afterwards: an unchanged count proves that the request
    // did not go through the library.
    const int uses = MatchHttp_LibraryUses();
    // The name holds shell syntax. If the command were put together as a line for a shell, "$(id)"
    // would be run; as one element of an argument vector it stays text.
    Begin(kMatchJoin, "ABC123", "Tester;$(id)");
    const MatchStatus st = Until(Ended);
    SetEnv({std::string("PATH=") + (path ? path : "")});
    EXPECT_STREQ(st.error, "The host's game is a different version: both players need the same release.");
    EXPECT_EQ(MatchHttp_LibraryUses(), uses);
    std::vector<std::string> args;
    std::istringstream in(Test_ReadFile(argsFile));
    for (std::string line; std::getline(in, line);) args.push_back(line);
    ASSERT_FALSE(args.empty());
    // With --data-raw curl sends the next argument as it stands, whereas --data would take a
    // leading '@' as the name of a file to read.
    const auto at = std::find(args.begin(), args.end(), "--data-raw");
    ASSERT_NE(at, args.end());
    ASSERT_NE(at + 1, args.end());
    EXPECT_EQ((at + 1)->rfind("{\"v\":", 0), 0u) << *(at + 1);
    EXPECT_NE(std::find(args.begin(), args.end(), service->Url() + "/v1/join"), args.end());
    EXPECT_NE(std::find(args.begin(), args.end(), service->CaPath()), args.end());
    // Either option would switch off curl's certificate check and make the CA path above
    // pointless.
    for (const std::string &a : args) {
        EXPECT_NE(a, "-k");
        EXPECT_NE(a, "--insecure");
    }
    EXPECT_TRUE(service->Requests().empty());  // the fake program answered, nobody else
}

TEST_F(Match, HelloAndQueuesAreAskedOnThreadsOfTheirOwn) {
    service->Script("hello", {R"({"min":120,"latest":141})"});
    service->Script("queues", {R"({"waiting":{"S":3,"T":0,"D20":12}})"});
    int min = -1, latest = -1;
    // The own release is known without asking, while the minimum reads 0 until the service has
    // answered, replacing the -1 set above.
    EXPECT_EQ(Match_Release(&min, &latest), 139);
    EXPECT_EQ(min, 0);
    Match_HelloAsk();
    Match_QueuesAsk(kNetVersion);
    // Both questions are answered on other threads and in no fixed order, so the wait ends only
    // when the two results are there.
    ASSERT_TRUE(loopkit::LoopServer::WaitFor(
        [&] { return Match_Release(&min, &latest) && min == 120 && Match_QueueWaiting(4) == 12; }, kWaitMs));
    EXPECT_EQ(latest, 141);
    EXPECT_EQ(Match_QueueWaiting(0), 3);
    // A queue with nobody waiting gives 0. The next two checks give -1, which means that no number
    // is known, so a caller can tell an empty queue from an unknown one.
    EXPECT_EQ(Match_QueueWaiting(1), 0);
    EXPECT_EQ(Match_QueueWaiting(2), -1);
    EXPECT_EQ(Match_QueueWaiting(5), -1);
    EXPECT_EQ(service->Requests("hello")[0].body, "{\"rel\":139}");
}

TEST_F(Match, TheSigningCheckPostsOnlyToThisComputer) {
    // A service without TLS takes the place of the one from SetUp. Its address is different, so
    // QOR_MATCH_URL has to be set again before the check runs.
    service = std::make_unique<FakeMatchService>(false, dir);
    service->Script("hello", {R"({"min":100,"latest":139})"});
    SetEnv({"QOR_SIGN_TEST=post", "QOR_MATCH_URL=" + service->Url()});
    testing::internal::CaptureStdout();
    EXPECT_EQ(Match_SignTest(), ExitStatus::Ok);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("sign: post {\"min\":100,\"latest\":139}\n"), std::string::npos) << out;
    SetEnv({"QOR_MATCH_URL=https://match.example"});
    testing::internal::CaptureStdout();
    // Being https is not enough here: the signing check accepts this computer alone, says so on
    // its output and ends with an exit status of its own.
    EXPECT_EQ(Match_SignTest(), ExitStatus::SignPostRefused);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("sign: post: QOR_MATCH_URL does not name this computer, nothing sent\n"), std::string::npos);
    // Still the one request from the first run, so the refused run sent nothing.
    EXPECT_EQ(service->Requests("hello").size(), 1u);
}
}  // namespace
