// One rollback tick without a wrong prediction: the pad sample, the input packet out, one
// packet in (this socket's own, sent to itself on 127.0.0.1), the confirmation and the state
// check. The snapshot save is left out (state_bench measures it). Budget: 1 % of the battle
// frame's 250 us, for the tick's own work: one loopback datagram out and in alone costs the
// kernel about twice that, so the budgeted run passes its datagrams through memory and the
// socket runs are shown beside it.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "netplay/net_session_internal.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"

namespace {
constexpr double kBattleFrameUs = 250;
constexpr double kShareOfFrame = 0.01;

u64 Digest() { return 0x1234; }

// A one-datagram loop in memory standing in for the socket: what is sent comes back once.
u8 sLoopData[kNetInputMaxBytes * 2];
ssize_t sLoopLen = -1;
sockaddr_in sLoopFrom;

ssize_t LoopSend(int, const void *buf, size_t n, int, const sockaddr *to, socklen_t) {
    if (n > sizeof sLoopData) return -1;
    memcpy(sLoopData, buf, n);
    memcpy(&sLoopFrom, to, sizeof sLoopFrom);
    sLoopLen = static_cast<ssize_t>(n);
    return sLoopLen;
}

ssize_t LoopRecv(int, void *buf, size_t size, int, sockaddr *from, socklen_t *len) {
    if (sLoopLen < 0) {
        errno = EAGAIN;
        return -1;
    }
    const ssize_t n = sLoopLen < static_cast<ssize_t>(size) ? sLoopLen : static_cast<ssize_t>(size);
    memcpy(buf, sLoopData, static_cast<size_t>(n));
    memcpy(from, &sLoopFrom, sizeof sLoopFrom);
    *len = sizeof sLoopFrom;
    sLoopLen = -1;
    return n;
}
int NoPad(int, u8 *) { return 0; }
int NoSave() { return 0; }
void NoAgain(u32, u32) {}

// A non-blocking UDP socket on 127.0.0.1 and its address, or -1.
int LoopbackSocket(sockaddr_in *self) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    self->sin_family = AF_INET;
    self->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof *self;
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<sockaddr *>(self), sizeof *self) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(self), &len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// range(0): 1 passes the datagrams through memory (the budgeted figure), 0 through the socket.
void BM_RollbackTickNoMisprediction(benchmark::State &state) {
    const bool inMemory = state.range(0) != 0;
    NetIo_ResetForTest();
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    sockaddr_in self{};
    const int fd = LoopbackSocket(&self);
    if (fd < 0) {
        state.SkipWithError("no socket on 127.0.0.1");
        return;
    }
    NetIo_Adopt(fd);
    if (inMemory) NetIo_SetDatagramsForBench(LoopSend, LoopRecv);
    NetPlay &p = NetPlay_State();
    p.mode = NetMode::Host;
    p.connected = 1;
    p.peer = self;  // its own packets come back as the other side's
    NetRoll &r = NetRoll_State();
    r.rollMax = 6;
    r.delay = 2;
    r.pingMs = r.setupRttMs = r.theirRttMs = -1;
    NetSession_IdleStart();
    NetSession_SetGameForTest(Digest, NoPad, NoAgain);
    NetSession_SetSaveForBench(NoSave);
    u32 tick = 1;
    for (auto _ : state) Port_NetBeginTick(tick++);
    if (r.rollbacksTotal) state.SkipWithError("a prediction went wrong");
    NetSession_SetSaveForBench(nullptr);
    NetSession_SetGameForTest(nullptr, nullptr, nullptr);
    NetIo_ResetForTest();
    NetSession_ResetForTest();
    if (inMemory) Bench_Budget(state, kShareOfFrame * kBattleFrameUs);
}
BENCHMARK(BM_RollbackTickNoMisprediction)->ArgName("in_memory")->Arg(1)->Arg(0);

// The floor under the tick: one datagram of an input packet's size to itself and back.
void BM_LoopbackDatagram(benchmark::State &state) {
    sockaddr_in self{};
    const int fd = LoopbackSocket(&self);
    if (fd < 0) {
        state.SkipWithError("no socket on 127.0.0.1");
        return;
    }
    u8 buf[kNetInputMaxBytes] = {};
    for (auto _ : state) {
        sendto(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&self), sizeof self);
        benchmark::DoNotOptimize(recv(fd, buf, sizeof buf, 0));
    }
    close(fd);
}
BENCHMARK(BM_LoopbackDatagram);
}  // namespace
