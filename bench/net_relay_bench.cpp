// The relay client's per-packet work with all 12 peer slots in use: wrapping a 332-byte datagram
// (a full input packet) as Relay_Send builds it, as a Send indication and as ChannelData, and
// unwrapping one as a Data indication and as ChannelData. Budget: four copies of the datagram
// each, with no host allocation. The socket's send is left out (it is the same with or without
// the relay); Relay_Unwrap works in place, so each of its iterations first copies the received
// datagram back in, and that copy is added to its budget.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstring>

#include "alloc_count.h"
#include "bench_budget.h"
#include "netplay/net_relay_internal.h"

namespace {
constexpr int kDatagram = 332;
constexpr double kCopiesAllowed = 4;
constexpr int kCalibrationCopies = 1 << 20;

double CopyUs() {
    static u8 src[kDatagram], dst[kDatagram];
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalibrationCopies; i++) {
        benchmark::DoNotOptimize(src);
        memcpy(dst, src, sizeof dst);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() /
           kCalibrationCopies;
}

sockaddr_in Peer(int i) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x0A000001u + static_cast<u32>(i));
    a.sin_port = htons(static_cast<u16>(7000 + i));
    return a;
}

// An allocation with every slot taken; bound channels or not.
void Install(bool bound) {
    Relay_ResetForTest();
    RelayState &s = *Relay_StateForTest();
    s.active = 1;
    s.server.sin_family = AF_INET;
    s.server.sin_addr.s_addr = htonl(0x7F000001);
    s.server.sin_port = htons(3478);
    for (int i = 0; i < kRelayPeers; i++) {
        s.peer[i].addr = Peer(i);
        s.peer[i].chan = kRelayChannelFirst + i;
        s.peer[i].chanBound = bound;
        s.peer[i].via = 1;
    }
    Relay_InstallForTest();
}

void BM_CopyDatagram(benchmark::State &state) {
    u8 src[kDatagram] = {1}, dst[kDatagram];
    for (auto _ : state) {
        benchmark::DoNotOptimize(src);
        memcpy(dst, src, sizeof dst);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyDatagram);

void Wrap(benchmark::State &state, bool bound) {
    Install(bound);
    u8 data[kDatagram] = {7};
    u8 out[kRelayMsgMax];
    const sockaddr_in to = Peer(kRelayPeers - 1);  // the last slot: the whole scan
    RunFramesCountingAllocs(state, [&] {
        benchmark::DoNotOptimize(data);
        int n = Relay_Wrap(data, kDatagram, &to, out, sizeof out);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(out);
    });
    if (Relay_Wrap(data, kDatagram, &to, out, sizeof out) != (bound ? kDatagram + 4 : kDatagram + 36))
        state.SkipWithError("the datagram was not wrapped");
    Bench_Budget(state, kCopiesAllowed * CopyUs());
}
void BM_WrapSendIndication(benchmark::State &state) { Wrap(state, false); }
void BM_WrapChannelData(benchmark::State &state) { Wrap(state, true); }
BENCHMARK(BM_WrapSendIndication);
BENCHMARK(BM_WrapChannelData);

void Unwrap(benchmark::State &state, bool channel) {
    Install(true);
    const sockaddr_in server = Relay_StateForTest()->server, peer = Peer(kRelayPeers - 1);
    u8 received[kRelayMsgMax];
    int size;
    u8 data[kDatagram] = {7};
    if (channel) {
        size = Relay_Wrap(data, kDatagram, &peer, received, sizeof received);
    } else {
        const u8 txn[kStunTxnSize] = {};
        StunBuild b;
        Stun_Begin(&b, received, sizeof received, StunType::DataIndication, txn);
        Stun_AddAddress(&b, StunAttr::PeerAddress, peer);
        Stun_Add(&b, StunAttr::Data, data, kDatagram);
        size = Stun_End(&b);
    }
    u8 pkt[kRelayMsgMax];
    int kind = 0, n = 0;
    RunFramesCountingAllocs(state, [&] {
        memcpy(pkt, received, static_cast<size_t>(size));
        n = size;
        sockaddr_in from = server;
        kind = Relay_Unwrap(-1, pkt, &n, &from);
        benchmark::DoNotOptimize(kind);
        benchmark::DoNotOptimize(pkt);
    });
    if (kind != kRelayData || n != kDatagram) state.SkipWithError("the datagram was not unwrapped");
    Bench_Budget(state, (kCopiesAllowed + 1) * CopyUs());
}
void BM_UnwrapDataIndication(benchmark::State &state) { Unwrap(state, false); }
void BM_UnwrapChannelData(benchmark::State &state) { Unwrap(state, true); }
BENCHMARK(BM_UnwrapDataIndication);
BENCHMARK(BM_UnwrapChannelData);
}  // namespace
