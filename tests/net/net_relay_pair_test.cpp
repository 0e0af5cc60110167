// Two netplay sessions that reach each other only through coturn on 127.0.0.1: each child process
// allocates on its own socket, names the other's relayed address as its room peer and hands the
// socket to the session, which then plays a toy game for 1,200 blanks with rollback. Both state
// logs must agree, and every datagram must have gone through the relay.
#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "net/base_files.h"
#include "netplay/net_relay_internal.h"
#include "netplay/net_session_internal.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/state.h"
#include "support/test_support.h"
#include "support/turn_servers.h"

void State_SyncResetForTest();

namespace {
constexpr const char *kUser = "pair", *kPass = "pair-pass", *kRealm = "zarnoth.test";
// The game loop and the log check share this count, so each child has to log exactly this many
// distinct ticks.
constexpr u32 kTicks = 1200;
constexpr int kChildWaitMs = 90000, kPeerFileWaitMs = 15000;

// Ends the whole child process at once, even from the game thread. The message reaches the parent
// because stderr has been redirected to the file that Finish reads.
#define CHILD_CHECK(cond)                                                           \
    do {                                                                            \
        if (!(cond)) {                                                              \
            fprintf(stderr, "child check failed: %s (line %d)\n", #cond, __LINE__); \
            fflush(stderr);                                                         \
            _exit(1);                                                               \
        }                                                                           \
    } while (0)

// The whole toy game is this one u64 in game memory. It is what each tick rewrites, what ToyDigest
// reports to the session and what the state log records.
u64 *ToyState() { return Port_Ptr<u64>(kPortHeapBase); }
u64 ToyDigest() { return *ToyState(); }
int NoPad(int, u8 *) { return 0; }

// Set before the fork: what the child does.
struct Plan {
    bool host;
    std::string dir, server, script;
};
// Each child works on the copy it got at fork, so the parent can flip host for the second child
// without disturbing the first.
Plan sPlan;

sockaddr_in Parse(const std::string &text) {
    const size_t colon = text.rfind(':');
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(atoi(text.c_str() + colon + 1)));
    inet_pton(AF_INET, text.substr(0, colon).c_str(), &a.sin_addr);
    return a;
}

int RelayedBody() {
    const int sock = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so the two children never compete for one.
    CHILD_CHECK(bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0);
    char relayed[64] = {};
    CHILD_CHECK(Relay_Allocate(sock, sPlan.server.c_str(), kUser, kPass, relayed, sizeof relayed) == 1);
    const std::string mine = sPlan.dir + (sPlan.host ? "/host.relay" : "/joiner.relay");
    const std::string theirs = sPlan.dir + (sPlan.host ? "/joiner.relay" : "/host.relay");
    Test_WriteFile(mine + ".part", relayed);
    // The rename is atomic, so the other child, which polls for this name, can't see the file
    // before the address in it is complete.
    CHILD_CHECK(rename((mine + ".part").c_str(), mine.c_str()) == 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeerFileWaitMs);
    while (!Test_FileExists(theirs)) {
        CHILD_CHECK(std::chrono::steady_clock::now() < until);
        usleep(5000);
    }
    const std::string other = Test_ReadFile(theirs);
    const sockaddr_in peer = Parse(other);
    // The relay has to know the peer before the session owns the socket, since the session starts
    // sending on it once the net play is active.
    Relay_RoomPeer(sock, &peer);
    NetIo_HandOver(sock);
    // The host needs only a flag, while the joiner is told the host's relayed address. Neither is
    // given the other's real socket address, which leaves the relay as their meeting point.
    if (sPlan.host) setenv("QOR_NET_HOST", "1", 1);
    else setenv("QOR_NET_JOIN", other.c_str(), 1);
    Port_EnvResetForTest();
    Port_NetActive();
    *ToyState() = 1;
    // Each new state hashes both pads with the previous state and the tick as seed. One differing
    // pad therefore changes that tick and carries into the ones after it, so comparing the logs
    // catches any input mismatch.
    for (u32 tick = 1; tick <= kTicks; tick++) {
        Port_NetBeginTick(tick);
        u8 pads[2][kNetPad];
        Port_NetInput(0, pads[0]);
        Port_NetInput(1, pads[1]);
        *ToyState() = XXH3_64bits_withSeed(pads, sizeof pads, *ToyState() ^ tick);
        Port_StateLog(tick, ToyState(), sizeof(u64));
    }
    // Serve the other copy's last blanks before leaving.
    const u64 end = NetSession_NowMs() + 1500;
    while (NetSession_NowMs() < end) {
        NetSession_SendInputs();
        NetSession_Receive();
        NetSession_IdleWait(2);
    }
    // The parent looks for a 1 here: at the end of the game the peer must still be reached through
    // the relay, not directly.
    fprintf(stderr, "relayed peer %d\n", Relay_IsPeer(&peer));
    return 0;
}

int (*sBody)();
int sResult;
void *GameThread(void *) {
    int here;
    // Sixteen ints, 64 bytes, above a local of this first frame serves as the top of the game
    // stack.
    Port_SetGameStackTop(&here + 16);
    sResult = sBody();
    return nullptr;
}

struct Ended {
    // Stays -1 when the child was ended by a signal, so a killed child can't pass for one that
    // returned 0.
    int status = -1;
    std::string err;
};

pid_t Start(const std::string &name, const std::vector<std::string> &env, std::string *errPath) {
    static TestBaseFiles files;
    const std::string dir = Test_TempDir("net_relay_pair_" + name);
    Test_WriteBaseFiles(dir, &files);
    *errPath = dir + "/stderr.txt";
    // Output still buffered at the fork would exist in both processes and could be written twice.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        int fd = open(errPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (chdir(dir.c_str()) != 0) _exit(3);
        Test_ClearSwitches();
        std::vector<std::string> all = env;
        all.push_back("QOR_DATA=" + files.root);
        all.push_back("QOR_TEST_FPRINT=5eed5eed5eed5eed");
        all.push_back("KRV_RENDER_TEST=1");
        // putenv keeps the pointer it is given, so each string needs a copy that is never freed.
        for (const std::string &e : all) putenv(strdup(e.c_str()));
        // The fork copied the parent's module state, so it is all reset here, after the
        // environment is complete and before the game thread starts.
        Port_EnvResetForTest();
        Port_BuildIdentityResetForTest(files.table);
        Relay_ResetForTest();
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
        NetSession_ResetForTest();
        State_SyncResetForTest();
        NetSession_SetGameForTest(ToyDigest, NoPad, nullptr);
        TestMem_MapGameRegions();
        // The game thread runs on this region, so it has to be mapped before pthread_attr_setstack
        // hands it over.
        TestMem_Map(kPortStackBase, kPortStackSize);
        Port_LowAlloc(16);
        sBody = RelayedBody;
        pthread_attr_t attr;
        pthread_t thread;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, Port_Ptr(kPortStackBase), kPortStackSize);
        if (pthread_create(&thread, &attr, GameThread, nullptr) != 0) _exit(3);
        pthread_join(thread, nullptr);
        fflush(stderr);
        // Leaves without unwinding into the parent's test, whose copied TestCoturn object must not
        // be destroyed here.
        _exit(sResult);
    }
    return pid;
}

Ended Finish(pid_t pid, const std::string &errPath) {
    Ended e;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildWaitMs);
    int st = 0;
    // With WNOHANG the call returns 0 while the child runs, which keeps the wait bounded. After a
    // kill, a second, blocking waitpid reaps the child.
    while (waitpid(pid, &st, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
            e.err = "(killed: overstayed)\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
    e.err += Test_ReadFile(errPath);
    return e;
}

std::map<u32, std::string> LogByTick(const std::string &path) {
    std::map<u32, std::string> out;
    std::istringstream in(Test_ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        u32 tick;
        std::string a, b;
        // A line "3 ab cd" becomes out[3] = "ab cd". A later line for the same tick replaces the
        // earlier one, and lines that don't parse are skipped.
        if (l >> tick >> a >> b) out[tick] = a + " " + b;
    }
    return out;
}

// Every traffic line of the socket: all datagrams out and in went through the relay.
void ExpectAllRelayed(const Ended &e) {
    // Groups 1 and 2 are the datagrams sent in total and through the relay, 3 and 4 the same for
    // those received. Each pair must be equal.
    static const std::regex line(
        R"(packets out (\d+) \((\d+) through the relay, \d+ failed, \d+ bytes\), in (\d+) \((\d+) through)");
    // Counted so that a log without any traffic line fails instead of passing with nothing
    // checked.
    int lines = 0;
    for (std::sregex_iterator it(e.err.begin(), e.err.end(), line), end; it != end; ++it, ++lines) {
        EXPECT_EQ((*it)[1], (*it)[2]) << it->str();
        EXPECT_EQ((*it)[3], (*it)[4]) << it->str();
    }
    EXPECT_GT(lines, 0) << e.err;
}

TEST(NetRelayPair, TwoSessionsPlayThroughTheRelayAlone) {
    TestCoturn server;
    std::string error;
    ASSERT_TRUE(server.Start({{kUser, kPass}}, kRealm, &error)) << error;
    const std::string dir = Test_TempDir("net_relay_pair_meet");
    const std::vector<std::string> env = {"QOR_RELAY_ONLY=1", "QOR_RELAY_LOG=1", "QOR_NET_ROLLBACK=6",
                                          "QOR_NET_LOST_MS=60000"};
    sPlan = {true, dir, server.Address(), ""};
    std::string hostErr, joinerErr;
    std::vector<std::string> h = env, j = env;
    h.push_back("QOR_HASH=" + dir + "/host.hash");
    j.push_back("QOR_HASH=" + dir + "/joiner.hash");
    const pid_t host = Start("host", h, &hostErr);
    sPlan.host = false;
    const pid_t joiner = Start("joiner", j, &joinerErr);
    // The joiner is awaited first, and the host's time limit starts only after that.
    const Ended je = Finish(joiner, joinerErr), he = Finish(host, hostErr);
    ASSERT_EQ(he.status, 0) << he.err;
    ASSERT_EQ(je.status, 0) << je.err;
    auto a = LogByTick(dir + "/host.hash"), b = LogByTick(dir + "/joiner.hash");
    // All 1,200 ticks must be logged, though only 1 to 1,192 are compared. The eight left out
    // cover more than the rollback setting of 6.
    ASSERT_EQ(a.size(), kTicks);
    ASSERT_EQ(b.size(), kTicks);
    // The last few blanks may still hold predictions nobody confirmed.
    for (u32 t = 1; t + 8 <= kTicks; t++) ASSERT_EQ(a[t], b[t]) << "blank " << t;
    for (const Ended *e : {&he, &je}) {
        EXPECT_NE(e->err.find("relay: channel 4000 bound\n"), std::string::npos) << e->err;
        EXPECT_NE(e->err.find("relayed peer 1\n"), std::string::npos) << e->err;
        ExpectAllRelayed(*e);
    }
}
}  // namespace
