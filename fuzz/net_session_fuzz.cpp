// The netplay session's handling of received datagrams, as a host or a joiner, connected or still
// greeting. The input: one set-up byte (bit 0 joiner, bit 1 connected), then datagrams, each
// after a two-byte little-endian length and a byte naming its sender (0 the peer, else a
// stranger's port). Properties: names stay terminated and printable, a packet adds at most 16
// inputs, delay and window stay within 30, and before the connection a host takes inputs only
// from the address it greeted.
#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "netplay/net_session_internal.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"

namespace {
constexpr int kPeerPort = 40000;

void CheckName(const char *name) {
    FUZZ_CHECK(name[kNetNameSize - 1] == 0, "a name is not terminated");
    for (int i = 0; name[i]; i++)
        FUZZ_CHECK(static_cast<u8>(name[i]) >= 32 && static_cast<u8>(name[i]) != 127, "a name keeps control byte %d",
                   name[i]);
}

sockaddr_in From(int sender) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(kPeerPort + sender));
    return a;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 16 * kNetDatagramMax) return 0;
    NetIo_ResetForTest();
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    NetPlay &p = NetPlay_State();
    NetRoll &r = NetRoll_State();
    const bool joiner = data[0] & 1;
    p.mode = joiner ? NetMode::Joiner : NetMode::Host;
    r.me = joiner ? 1 : 0;
    r.delay = 2;
    r.pingMs = r.setupRttMs = r.theirRttMs = -1;
    if (data[0] & 2) {
        p.connected = 1;
        p.peer = From(0);
    }
    NetSession_IdleStart();
    size_t at = 1;
    while (at + 3 <= size) {
        const int n = data[at] | data[at + 1] << 8;
        const int sender = data[at + 2];
        at += 3;
        if (n > kNetDatagramMax || at + static_cast<size_t>(n) > size) break;
        std::unique_ptr<u8[]> exact(new u8[n > 0 ? n : 1]);
        memcpy(exact.get(), data + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        const u32 before = r.have[r.me ^ 1];
        const bool wasConnected = p.connected;
        const sockaddr_in from = From(sender);
        const bool greeted = NetSession_IsGreeted(from);
        const int took = NetSession_Handle(exact.get(), n, from);
        FUZZ_CHECK(r.have[r.me ^ 1] - before <= static_cast<u32>(kNetRedundant), "one packet added %u inputs",
                   r.have[r.me ^ 1] - before);
        FUZZ_CHECK(r.delay <= kNetDelayMax && r.rollMax <= kNetRollMax, "delay %d, window %d", r.delay, r.rollMax);
        if (took && !wasConnected && !joiner)
            FUZZ_CHECK(greeted, "a host took inputs from an address it never greeted");
        CheckName(p.name[0]);
        CheckName(p.name[1]);
    }
    return 0;
}
