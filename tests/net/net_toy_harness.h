// Copies of the toy game in forked children on 127.0.0.1: each runs a body on a game thread with
// the fixed stack, the synthetic base programs accepted and its standard error in a file. The
// toy's state is one word in the game heap that folds both players' inputs every tick.
#pragma once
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
#include <string>
#include <thread>
#include <vector>

#include "net/base_files.h"
#include "netplay/net_session_internal.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_wire.h"
#include "support/test_support.h"

void State_SyncResetForTest();

namespace toy {
constexpr const char *kFprintSwitch = "QOR_TEST_FPRINT=5eed5eed5eed5eed";
constexpr u64 kFprint = 0x5EED5EED5EED5EEDull;
// How long a copy may run before it counts as hung. A match of a few thousand blanks with loss
// and latency takes tens of seconds alone, and several times that on a machine busy on every core.
constexpr int kChildWaitMs = 300000;

#define TOY_CHECK(cond)                                                             \
    do {                                                                            \
        if (!(cond)) {                                                              \
            fprintf(stderr, "child check failed: %s (line %d)\n", #cond, __LINE__); \
            fflush(stderr);                                                         \
            _exit(1);                                                               \
        }                                                                           \
    } while (0)

inline u64 *State() { return Port_Ptr<u64>(kPortHeapBase); }
inline u64 Digest() { return *State(); }
inline int NoPad(int, u8 *) { return 0; }

inline void Step(u32 tick) {
    u8 pads[2][kNetPad];
    Port_NetInput(0, pads[0]);
    Port_NetInput(1, pads[1]);
    u64 *st = State();
    *st = XXH3_64bits_withSeed(pads, sizeof pads, *st ^ tick);
}

inline int (*&Body())() {
    static int (*body)();
    return body;
}
inline int &Result() {
    static int result;
    return result;
}

inline void *GameThread(void *) {
    int here;
    Port_SetGameStackTop(&here + 16);
    Result() = Body()();
    return nullptr;
}

struct Child {
    pid_t pid = -1;
    std::string errPath;
};

inline Child Start(const std::string &name, int (*body)(), const std::vector<std::string> &env) {
    static TestBaseFiles files;
    const std::string dir = Test_TempDir("net_toy_" + name);
    Test_WriteBaseFiles(dir, &files);
    Child c;
    c.errPath = dir + "/stderr.txt";
    fflush(nullptr);
    c.pid = fork();
    if (c.pid == 0) {
        int fd = open(c.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        close(fd);
        if (chdir(dir.c_str()) != 0) _exit(3);
        Test_ClearSwitches();
        std::vector<std::string> all = env;
        all.push_back("QOR_DATA=" + files.root);
        all.push_back(kFprintSwitch);
        all.push_back("KRV_RENDER_TEST=1");
        all.push_back("KRV_NET_TEST_LOOPBACK=1");
        for (const std::string &e : all) putenv(strdup(e.c_str()));
        Port_EnvResetForTest();
        Port_BuildIdentityResetForTest(files.table);
        NetIo_ResetForTest();
        NetPlay_ResetForTest();
        NetSession_ResetForTest();
        State_SyncResetForTest();
        NetSession_SetGameForTest(Digest, NoPad, nullptr);
        TestMem_MapGameRegions();
        TestMem_Map(kPortStackBase, kPortStackSize);
        Port_LowAlloc(16);
        Body() = body;
        pthread_attr_t attr;
        pthread_t thread;
        pthread_attr_init(&attr);
        pthread_attr_setstack(&attr, Port_Ptr(kPortStackBase), kPortStackSize);
        if (pthread_create(&thread, &attr, GameThread, nullptr) != 0) _exit(3);
        pthread_join(thread, nullptr);
        fflush(stderr);
        const int result = Result();
        if (result == 0) Test_SweepTempDirs();
        _exit(result);
    }
    return c;
}

struct Ended {
    int status = -1;
    std::string err;
};

inline Ended Finish(const Child &c) {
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
    return e;
}

inline bool Has(const Ended &e, const std::string &text) { return e.err.find(text) != std::string::npos; }

// Waits (bounded) until a running child's standard error holds `text`.
inline bool WaitFor(const Child &c, const std::string &text, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (Test_ReadFile(c.errPath).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

inline int FreePort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// The toy's own state log, one "tick state" line per tick run, in the child's folder: the state
// word folds every input so far, so equal words mean equal games.
inline void LogState(FILE *log, u32 tick) {
    if (log) fprintf(log, "%u %016llx\n", tick, static_cast<unsigned long long>(*State()));
}
inline std::string StateLogPath(const Child &c) { return c.errPath.substr(0, c.errPath.rfind('/')) + "/toy_state.txt"; }
// The last line logged for each tick (re-runs replace predictions).
inline std::map<u32, std::string> LogByTick(const std::string &path) {
    std::map<u32, std::string> out;
    std::istringstream in(Test_ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        u32 tick;
        std::string state;
        if (l >> tick >> state) out[tick] = state;
    }
    return out;
}

// A socket on 127.0.0.1 played by the test (a joiner, a spectator or a host).
struct Peer {
    int fd = -1;
    sockaddr_in to{};
    explicit Peer(int port, int ownPort = 0) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<u16>(ownPort));
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        to = a;
        to.sin_port = htons(static_cast<u16>(port));
    }
    ~Peer() { close(fd); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;
    void Send(const u8 *buf, int n) {
        if (n > 0) sendto(fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
    // The next datagram within `ms`, its kind and length (0 when none); `from` its sender.
    int Recv(u8 *buf, int cap, NetKind *kind, int ms, sockaddr_in *from = nullptr) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return 0;
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const ssize_t n = recvfrom(fd, buf, static_cast<size_t>(cap), 0, reinterpret_cast<sockaddr *>(&a), &len);
        if (from) *from = a;
        if (n <= 0 || !NetWire_Header(buf, static_cast<int>(n), kind)) return 0;
        return static_cast<int>(n);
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
}  // namespace toy
