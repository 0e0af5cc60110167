// Spectator datagrams (kinds 20..28) at a host with a running session or at a spectator, and the
// match log's run-length code. The input: one set-up byte (bit 0 spectator, bit 1 set up or
// connected, bit 2 the rest is one payload for the codec), then datagrams, each after a two-byte
// little-endian length and a byte naming its sender (0 the host or the first watcher, else a
// stranger's port). Properties: at most six watchers with terminated, printable names; a
// spectator's log only grows, by at most the 512 ticks of one packet, and only from the host; a
// decoded log coded and decoded again comes back the same.
#include <arpa/inet.h>

#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "netplay/net_session_internal.h"
#include "netplay/net_watch_internal.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_play.h"

namespace {
constexpr int kPeerPort = 41000;
constexpr u32 kHostHas = 700;  // both sides' inputs the host holds
constexpr u32 kMostPerPacket = kSpecTicksPerPacket;

u64 sClock;
u64 Clock() { return sClock += 5; }

sockaddr_in From(int sender) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(kPeerPort + sender));
    return a;
}

void CheckNames() {
    const NetPlay &p = NetPlay_State();
    FUZZ_CHECK(p.watchers >= 0 && p.watchers <= kSpecMax, "%d watchers", p.watchers);
    for (int i = 0; i < p.watchers; i++) {
        FUZZ_CHECK(p.watcher[i][kNetNameSize - 1] == 0, "a watcher's name is not terminated");
        for (int k = 0; p.watcher[i][k]; k++)
            FUZZ_CHECK(static_cast<u8>(p.watcher[i][k]) >= 32 && static_cast<u8>(p.watcher[i][k]) != 127,
                       "a watcher's name keeps control byte %d", p.watcher[i][k]);
    }
}

// Decodes the bytes as one payload, then codes the result and decodes it again.
void Codec(const u8 *data, size_t size) {
    SpecLog log{};
    const int got = SpecCodec_Decode(data, static_cast<int>(size), 0, kMostPerPacket, log);
    FUZZ_CHECK(got == -1 || static_cast<u32>(got) == log.n, "decoded %d, log %u", got, log.n);
    FUZZ_CHECK(SpecLog_FirstWrongSides(log) == log.n, "the log's kept sides are wrong at %u",
               SpecLog_FirstWrongSides(log));
    SpecLog again{};
    for (u32 next = 0; next < log.n;) {
        u8 payload[kNetSpecPayloadMax];
        u32 ticks = 0;
        const int len = SpecCodec_Encode(log.rec + static_cast<size_t>(next) * kSpecRecord, log.n - next, payload,
                                         sizeof payload, &ticks);
        FUZZ_CHECK(ticks > 0 && ticks <= static_cast<u32>(kSpecTicksPerPacket) && len <= kNetSpecPayloadMax,
                   "coded %u ticks into %d bytes", ticks, len);
        FUZZ_CHECK(SpecCodec_Decode(payload, len, next, ticks, again) == static_cast<int>(ticks),
                   "a coded packet did not decode whole");
        u8 host[kNetSpecPayloadMax];
        u32 hostTicks = 0;
        const int hostLen = SpecCodec_EncodeLog(log, next, host, sizeof host, &hostTicks);
        FUZZ_CHECK(hostLen == len && hostTicks == ticks && memcmp(host, payload, static_cast<size_t>(len)) == 0,
                   "the host's coder wrote other bytes from tick %u", next);
        next += ticks;
    }
    FUZZ_CHECK(
        again.n == log.n && (!log.n || memcmp(again.rec, log.rec, static_cast<size_t>(log.n) * kSpecRecord) == 0),
        "the log did not come back the same");
    SpecLog_Free(log);
    SpecLog_Free(again);
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 16 * kNetDatagramMax) return 0;
    if (data[0] & 4) {
        Codec(data + 1, size - 1);
        return 0;
    }
    NetIo_ResetForTest();
    NetPlay_ResetForTest();
    NetSession_ResetForTest();
    NetSession_SetClockForTest(Clock);
    NetPlay &p = NetPlay_State();
    NetRoll &r = NetRoll_State();
    const bool spectator = data[0] & 1;
    p.session = 1;
    if (spectator) {
        p.mode = NetMode::Spectator;
        p.specSetup = data[0] & 2 ? 1 : 0;
        NetSpec_SetHostForTest(From(0));
    } else {
        p.mode = NetMode::Host;
        p.connected = data[0] & 2 ? 1 : 0;
        p.peer = From(1);
        r.have[0] = r.have[1] = kHostHas;
    }
    size_t at = 1;
    while (at + 3 <= size) {
        const int n = data[at] | data[at + 1] << 8;
        const int sender = data[at + 2];
        at += 3;
        if (n > kNetDatagramMax || at + static_cast<size_t>(n) > size) break;
        u8 *exact = Fuzz_ExactBuffer(static_cast<size_t>(n), kNetDatagramMax);
        memcpy(exact, data + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        const u32 before = NetSpec_Log().n;
        NetSpec_Handle(exact, n, From(sender));
        if (!spectator) NetSpec_PlayerService();
        const u32 after = NetSpec_Log().n;
        FUZZ_CHECK(after >= before, "the log shrank from %u to %u", before, after);
        if (spectator) {
            FUZZ_CHECK(after - before <= kMostPerPacket, "one packet added %u ticks", after - before);
            FUZZ_CHECK(after == before || sender == 0, "a stranger's packet grew the log");
        } else {
            FUZZ_CHECK(after <= kHostHas, "the host's log passed its inputs: %u", after);
        }
        CheckNames();
    }
    NetSession_SetClockForTest(nullptr);
    return 0;
}
