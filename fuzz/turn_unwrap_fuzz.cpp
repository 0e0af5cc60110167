// The relay client's readers of datagrams from the relay server: Relay_Unwrap on an allocation
// with a login, bound and unbound channels and requests waiting for answers, and the Allocate
// answer reader. Each input is read from an exact heap copy, so a read past it stops the process.
// Properties: peer data lies inside the datagram and names a peer; attributes and reason phrases
// found lie inside the message; an unsigned success never binds a channel.
#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "netplay/net_relay_internal.h"

namespace {
const u8 kTxn[kStunTxnSize] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b'};
constexpr u16 kServerPort = 3478;

sockaddr_in Server() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(kServerPort);
    return a;
}

// An allocation as a running session has it: logged in, two peers (one channel bound), and a
// channel binding and a refresh waiting for their answers.
void Install() {
    Relay_ResetForTest();
    RelayState &s = *Relay_StateForTest();
    s.active = 1;
    s.server = Server();
    strcpy(s.username, "user");
    strcpy(s.realm, "realm");
    strcpy(s.nonce, "nonce");
    memset(s.key, 0x5A, sizeof s.key);
    s.haveLogin = 1;
    for (int i = 0; i < 2; i++) {
        RelayPeer &p = s.peer[i];
        p.addr.sin_family = AF_INET;
        p.addr.sin_addr.s_addr = htonl(0x7F000002 + static_cast<u32>(i));
        p.addr.sin_port = htons(static_cast<u16>(4000 + i));
        p.chan = kRelayChannelFirst + i;
        p.chanBound = i;
        p.via = 1;
        memcpy(p.txn, kTxn, kStunTxnSize);
    }
    s.nextChan = 2;
    memcpy(s.sent[0].txn, kTxn, kStunTxnSize);
    s.sent[0].type = static_cast<u16>(StunType::ChannelBindRequest);
    memcpy(s.sent[1].txn, kTxn, kStunTxnSize);
    s.sent[1].txn[0] = 'R';
    s.sent[1].type = static_cast<u16>(StunType::RefreshRequest);
    s.sentNext = 2;
    Relay_InstallForTest();
}

bool Inside(const u8 *p, int len, const u8 *base, int n) { return len >= 0 && p >= base && p + len <= base + n; }
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 4096) return 0;
    const int n = static_cast<int>(size);
    std::unique_ptr<u8[]> exact(new u8[n > 0 ? n : 1]);
    memcpy(exact.get(), data, size);
    const u8 *msg = exact.get();

    // The answer reader, with the input's own transaction id so it reads past the header.
    if (n >= kStunHeader) {
        const u8 key[16] = {0x5A};
        for (const u8 *k : {static_cast<const u8 *>(nullptr), key}) {
            RelayAnswer a = RelayWire_ReadAnswer(msg, n, msg + 8, k);
            if (a.kind == 2)
                FUZZ_CHECK(Inside(reinterpret_cast<const u8 *>(a.reason), a.reasonLen, msg, n) || a.reasonLen == 0,
                           "a reason phrase outside the datagram");
        }
        for (StunAttr attr :
             {StunAttr::Realm, StunAttr::Nonce, StunAttr::Data, StunAttr::PeerAddress, StunAttr::Integrity}) {
            StunValue v;
            if (Stun_Find(msg, n, attr, &v)) FUZZ_CHECK(Inside(v.p, v.n, msg, n), "an attribute outside the datagram");
        }
    }

    Install();
    const RelayState &s = *Relay_StateForTest();
    std::unique_ptr<u8[]> pkt(new u8[n > 0 ? n : 1]);
    memcpy(pkt.get(), data, size);
    int len = n;
    sockaddr_in from = Server();
    const int kind = Relay_Unwrap(-1, pkt.get(), &len, &from);
    FUZZ_CHECK(kind == kRelayOwn || kind == kRelayData, "a datagram from the server taken as direct (%d)", kind);
    if (kind == kRelayData) {
        FUZZ_CHECK(len >= 0 && len <= n - 4, "%d bytes of peer data out of %d", len, n);
        FUZZ_CHECK(from.sin_family == AF_INET &&
                       !(from.sin_addr.s_addr == Server().sin_addr.s_addr && from.sin_port == Server().sin_port),
                   "peer data from the server itself");
        FUZZ_CHECK(Relay_IsPeer(&from) == 1, "peer data from a peer the relay does not reach");
    }
    // Nothing but a signed answer binds the unbound channel (the key is not the input's to know).
    FUZZ_CHECK(s.peer[0].chanBound == 0, "an answer without the key's signature bound a channel");
    int used = 0;
    for (const RelayPeer &p : s.peer) used += p.chan != 0;
    FUZZ_CHECK(used <= kRelayPeers && s.active, "the allocation was lost");
    return 0;
}
