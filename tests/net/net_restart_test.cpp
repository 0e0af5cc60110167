// The in-process session restart on a toy game: its state lives in the game heap, its blanks call
// the session poll, and a peer scripted by the test joins each session it hosts. The toy's first
// blank is the boot snapshot; a session starts the toy over from it and the end puts back the
// state the session was asked from. Each run is a forked child on the fixed game stack; what it
// saw goes to its standard error.
#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "net/base_files.h"
#include "netplay/net_session_internal.h"
#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_wire.h"
#include "port/netplay/state.h"
#include "port/overlay/overlay_input.h"
#include "support/test_support.h"

void State_SyncResetForTest();

namespace {
constexpr u64 kFprint = 0x5EED5EED5EED5EEDull;
constexpr int kChildWaitMs = 60000;
constexpr u32 kToyBlanks = 25;  // ends before the session test's third start
constexpr const char *kSave = "BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
constexpr const char *kOwnBytes = "the player's own save, untouched";

// The toy's state in the game heap: its blank counter and whether this run of it wrote its card.
struct Toy {
    u32 blanks;
    u32 cardWritten;
};
Toy *T() { return Port_Ptr<Toy>(kPortHeapBase); }

// One card command and its result, as the game polls it.
int Card(int call) {
    int cmd = 0, result = -99;
    if (call != 0 || func_002A2498(0, &cmd, &result) != 1) return -99;
    return result;
}

// The toy's save in a session: the card must be empty, then it holds the session's save.
void WriteSessionSave() {
    const int had = Card(func_002A27A8(0, 0, kSave, 0, 0, nullptr));
    Card(func_002A1F80(0, 0, "BAKVRL-83016KLXM3"));
    const int h = Card(func_002A1E58(0, 0, kSave, kMcModeWrite | kMcModeCreate));
    Card(func_002A2320(h, "session", 7));
    Card(func_002A1FB8(h));
    const char *saves = getenv("QOR_SAVES");
    fprintf(stderr, "session card had a save: %d; saves %s\n", had, saves ? saves : "(unset)");
}

void PrintNotice(const char *text) { fprintf(stderr, "notice: %s\n", text); }

int ToyBody() {
    Port_UiSetNoticeSinkForTest(PrintNotice);
    T()->blanks = 0;
    T()->cardWritten = 0;
    for (u32 blank = 1; blank <= kToyBlanks; blank++) {
        Port_SessionPoll();
        T()->blanks++;
        if (Port_NetSession() && !T()->cardWritten) {
            T()->cardWritten = 1;
            fprintf(stderr, "session from blank %u\n", T()->blanks);
            WriteSessionSave();
        }
        // A stale spectator switch appears only after the start (at the start it would make this
        // copy a spectator): the relaunch must not pass it on.
        if (blank == 2)
            if (const char *stale = getenv("TOY_STALE_SPECTATE")) setenv("QOR_NET_SPECTATE", stale, 1);
        if (blank == 1 || Port_NetSession()) continue;
        static u32 lastEnded;
        if (static_cast<u32>(Port_NetSessionsEnded()) != lastEnded) {
            lastEnded = static_cast<u32>(Port_NetSessionsEnded());
            const char *saves = getenv("QOR_SAVES");
            fprintf(stderr, "back at blank %u after session %u; saves %s; close %d\n", T()->blanks, lastEnded,
                    saves ? saves : "(unset)", gPortNetWindowClose.exchange(0));
        }
    }
    fprintf(stderr, "toy done at blank %u\n", T()->blanks);
    return 0;
}

// ---- the child ----
int sResult;
void *GameThread(void *) {
    int here;
    Port_SetGameStackTop(&here + 16);
    sResult = ToyBody();
    return nullptr;
}

struct Child {
    pid_t pid = -1;
    std::string dir, errPath, outPath;
};

struct RunSetup {
    std::vector<std::string> env;
    bool noList = false;  // no region list: sessions start the program again (here: env)
};

Child Start(const std::string &name, const RunSetup &setup) {
    static TestBaseFiles files;
    Child c;
    c.dir = Test_TempDir("net_restart_" + name);
    Test_WriteBaseFiles(c.dir, &files);
    c.errPath = c.dir + "/stderr.txt";
    c.outPath = c.dir + "/stdout.txt";
    // The player's own card, in both places a test may name as its saves folder.
    for (const char *saves : {"/saves", "/own/saves"}) Test_WriteFile(c.dir + saves + "/card1/" + kSave, kOwnBytes);
    fflush(nullptr);
    c.pid = fork();
    if (c.pid == 0) {
        const int err = open(c.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int out = open(c.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, 2);
        dup2(out, 1);
        if (chdir(c.dir.c_str()) != 0) _exit(3);
        Test_ClearSwitches();
        std::vector<std::string> all = setup.env;
        all.push_back("QOR_DATA=" + files.root);
        all.push_back("QOR_TEST_FPRINT=5eed5eed5eed5eed");
        all.push_back("KRV_RENDER_TEST=1");
        all.push_back("KRV_NET_TEST_LOOPBACK=1");
        all.push_back("QOR_NET_DELAY=0");
        for (std::string e : all) {
            const size_t at = e.find("{dir}");
            if (at != std::string::npos) e.replace(at, 5, c.dir);
            putenv(strdup(e.c_str()));
        }
        Port_EnvResetForTest();
        Port_BuildIdentityResetForTest(files.table);
        Port_McResetForTest();
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
        NetSession_ResetForTest();
        State_SyncResetForTest();
        NetRestart_ResetForTest();
        if (setup.noList) {
            State_SetListPathForTest("no-such-list.mem");
            NetRestart_SetProgramForTest("/usr/bin/env");
        }
        TestMem_MapGameRegions();
        TestMem_Map(kPortStackBase, kPortStackSize);
        Port_LowAlloc(16);
        pthread_attr_t attr;
        pthread_t thread;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, Port_Ptr(kPortStackBase), kPortStackSize);
        if (pthread_create(&thread, &attr, GameThread, nullptr) != 0) _exit(3);
        pthread_join(thread, nullptr);
        fflush(nullptr);
        _exit(sResult);
    }
    return c;
}

struct Ended {
    int status = -1;
    std::string err, out;
};

Ended Finish(const Child &c) {
    Ended e;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildWaitMs);
    int st = 0;
    while (waitpid(c.pid, &st, WNOHANG) != c.pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &st, 0);
            e.err = "(killed: overstayed)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
    e.err += Test_ReadFile(c.errPath);
    e.out = Test_ReadFile(c.outPath);
    return e;
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

int FreePort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A joiner scripted by the test: greets the host until it is configured, then waits for its bye.
struct Peer {
    int fd = -1;
    sockaddr_in to{};
    bool byeHeard = false;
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
    int Recv(u8 *buf, int cap, NetKind *kind, int ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return 0;
        const ssize_t n = recv(fd, buf, static_cast<size_t>(cap), 0);
        if (n <= 0 || !NetWire_Header(buf, static_cast<int>(n), kind)) return 0;
        return static_cast<int>(n);
    }
    // Bounded in rounds: about 6 s at most.
    bool Connect() {
        NetHello h{};
        h.version = kNetVersion;
        h.hasName = h.hasCaps = 1;
        snprintf(h.name, sizeof h.name, "Peer");
        h.caps = kNetCapTag << 16 | kNetCapSpeed120 | kNetCapSpeedByte;
        u8 buf[kNetDatagramMax];
        bool acked = false, configured = false;
        for (int round = 0; round < 600 && !(acked && configured); round++) {
            if (!acked) Send(buf, NetWire_EncodeHello(h, buf, sizeof buf));
            u8 fp[32];
            Send(fp, NetWire_EncodeFprint(kFprint, fp, sizeof fp));
            NetKind kind;
            for (int k = 0, n; k < 16 && (n = Recv(buf, sizeof buf, &kind, 10)) > 0; k++) {
                if (kind == NetKind::HelloAck) acked = true;
                byeHeard = byeHeard || kind == NetKind::Bye;
                if (kind == NetKind::Config) {
                    configured = true;
                    u8 ack[16];
                    Send(ack, NetWire_EncodeHeader(NetKind::ConfigAck, ack, sizeof ack));
                }
            }
        }
        return acked && configured;
    }
    // The host's bye (bounded: about 10 s).
    bool Bye() {
        u8 buf[kNetDatagramMax];
        NetKind kind;
        for (int round = 0; round < 1000 && !byeHeard; round++)
            byeHeard = Recv(buf, sizeof buf, &kind, 10) > 0 && kind == NetKind::Bye;
        return byeHeard;
    }
};

struct SavesCase {
    const char *what;
    bool ownSet;  // QOR_SAVES names the player's own folder before the sessions
};
class SessionRestart : public ::testing::TestWithParam<SavesCase> {};

// Two sessions in a row through the session test: each starts the toy over from its boot state on
// the same empty session card, and each end brings back the toy as it was asked from, with the
// player's own saves location and card as they were.
TEST_P(SessionRestart, TwoSessionsInARowComeBackToTheOwnState) {
    const int port = FreePort();
    RunSetup setup;
    setup.env = {"QOR_SESSION_TEST=1::" + std::to_string(port) + ":5", "QOR_SESSION_LEAVE=10",
                 "QOR_SESSION_AGAIN=10"};
    if (GetParam().ownSet) setup.env.push_back("QOR_SAVES={dir}/own/saves");
    Child c = Start(std::string("two_") + GetParam().what, setup);
    for (int session = 1; session <= 2; session++) {
        Peer peer(port);
        ASSERT_TRUE(peer.Connect()) << "session " << session << "\n" << Test_ReadFile(c.errPath);
        EXPECT_TRUE(peer.Bye()) << "session " << session << "\n" << Test_ReadFile(c.errPath);
    }
    const Ended e = Finish(c);
    ASSERT_EQ(e.status, 0) << e.err;
    const std::string folder = "net_session/" + std::to_string(c.pid);
    EXPECT_EQ(Count(e.err, "qor: net: a session in this process (memory card " + folder + ")\n"), 2u) << e.err;
    // The toy starts over from its boot state and finds an empty card each time.
    EXPECT_EQ(Count(e.err, "session from blank 1\nsession card had a save: 0; saves " + folder + "\n"), 2u) << e.err;
    EXPECT_EQ(Test_ReadFile(c.dir + "/" + folder + "/card1/" + kSave), "session");
    // Back where it was asked from (blank 6 asked, the request ran at the next poll; the second
    // ten polls after the first return), with the own saves location as before and the network
    // window told to close.
    const std::string saves = GetParam().ownSet ? c.dir + "/own/saves" : "(unset)";
    EXPECT_NE(e.err.find("back at blank 7 after session 1; saves " + saves + "; close 1\n"), std::string::npos)
        << e.err;
    EXPECT_NE(e.err.find("back at blank 18 after session 2; saves " + saves + "; close 1\n"), std::string::npos)
        << e.err;
    EXPECT_NE(e.err.find("toy done at blank 25\n"), std::string::npos) << e.err;
    for (const char *own : {"/saves", "/own/saves"})
        EXPECT_EQ(Test_ReadFile(c.dir + own + "/card1/" + kSave), kOwnBytes) << own;
}
INSTANTIATE_TEST_SUITE_P(OwnSaves, SessionRestart,
                         ::testing::Values(SavesCase{"own_set", true}, SavesCase{"own_unset", false}),
                         [](const ::testing::TestParamInfo<SavesCase> &i) { return std::string(i.param.what); });

// A session asked for in the process cannot host on a port another program holds: a notice, and
// the toy goes on from where it asked, in the same process.
TEST(SessionRestart, ATakenPortGivesANoticeAndTheMenus) {
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(holder, reinterpret_cast<sockaddr *>(&a), &len);
    const std::string port = std::to_string(ntohs(a.sin_port));
    RunSetup setup;
    setup.env = {"QOR_SESSION_TEST=1::" + port + ":5"};
    const Child c = Start("taken_port", setup);
    const Ended e = Finish(c);
    close(holder);
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.err.find("qor: net: cannot use port " + port + "\n"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("notice: This port is already in use: the match cannot be hosted.\n"), std::string::npos)
        << e.err;
    EXPECT_NE(e.err.find("qor: net: the session has ended\n"), std::string::npos) << e.err;
    // The process lives on: back where it asked (blank 6 asked, the request ran at the next poll).
    EXPECT_NE(e.err.find("back at blank 7 after session 1; saves (unset); close 1\n"), std::string::npos) << e.err;
    EXPECT_NE(e.err.find("toy done at blank 25\n"), std::string::npos) << e.err;
    EXPECT_EQ(e.err.find("session from blank"), std::string::npos) << e.err;
}

// Without a region list a session cannot start in the process: the request starts the program
// again with the session in its environment (here a program that prints its environment).
TEST(SessionRelaunch, WithoutARegionListTheRequestStartsTheProgramAgain) {
    const int port = FreePort();
    RunSetup setup;
    setup.noList = true;
    setup.env = {"QOR_SESSION_TEST=1::" + std::to_string(port) + ":3", "TOY_STALE_SPECTATE=stale:1"};
    const Ended e = Finish(Start("relaunch", setup));
    EXPECT_EQ(e.status, 0) << e.err;
    EXPECT_NE(e.err.find("qor: net: no region list: online sessions start the program again\n"), std::string::npos)
        << e.err;
    for (const std::string &line : {"QOR_NET_HOST=" + std::to_string(port), std::string("QOR_NET_SESSION=1"),
                                    std::string("QOR_NET_NAME=Player"), std::string("QOR_NOMOVIE=1"),
                                    std::string("QOR_SOUND_TICKS=1"), std::string("QOR_NET_VOICE=default")})
        EXPECT_NE(e.out.find(line + "\n"), std::string::npos) << line << "\n" << e.out;
    EXPECT_EQ(e.out.find("QOR_NET_SPECTATE="), std::string::npos) << e.out;
    EXPECT_EQ(e.out.find("QOR_SESSION_TEST="), std::string::npos) << e.out;
    EXPECT_NE(e.out.find("QOR_SAVES=net_session/"), std::string::npos) << e.out;
    EXPECT_EQ(e.err.find("toy done"), std::string::npos) << e.err;  // the process was replaced
}
}  // namespace
