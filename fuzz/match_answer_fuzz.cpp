// The matchmaking client's readers of outside data over one input: the service's answer read as
// text (strings, integers, the peer and the watcher list, error words), the candidate address
// texts, and the input as a STUN Binding answer to the request whose id it carries. Every read
// comes from an exact heap copy, so a read past it stops the process. Properties: a string read
// is a part of the answer and fits its buffer; a peer has at most 4 addresses, each inside the
// answer; an address read from STUN parses back as an address; a parsed candidate has a port
// unless it is a "seen=" text.
#include <arpa/inet.h>

#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "netplay/net_match_internal.h"

namespace {
bool Inside(const char *text, const char *answer) { return strstr(answer, text) != nullptr; }
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 8192) return 0;
    // As text: the answer the transport hands over is terminated.
    std::unique_ptr<char[]> text(new char[size + 1]);
    memcpy(text.get(), data, size);
    text[size] = 0;
    const char *answer = text.get();
    for (const char *key : {"code", "key", "region", "server", "username", "credential", "noRelay", "name"}) {
        char out[kMatchKeyMax + 1];
        if (MatchAnswer_Str(answer, key, out, sizeof out)) {
            FUZZ_CHECK(strlen(out) < sizeof out, "a string longer than its buffer");
            FUZZ_CHECK(Inside(out, answer), "a string that is not in the answer");
        }
    }
    for (const char *key : {"again", "widen", "now", "min", "latest", "S", "D20"}) {
        const long long v = MatchAnswer_Int(answer, key, -7);
        FUZZ_CHECK(v == -7 || (v >= -1000000000000000000ll && v <= 1000000000000000000ll), "an integer out of its cap");
    }
    MatchPeer peer;
    const int got = MatchAnswer_Peer(answer, &peer);
    FUZZ_CHECK(peer.count >= 0 && peer.count <= kMatchPeersMax, "%d peer addresses", peer.count);
    FUZZ_CHECK(got || peer.count == 0, "addresses of a peer that was not read");
    FUZZ_CHECK(strlen(peer.name) < sizeof peer.name, "a peer name past its buffer");
    for (int i = 0; i < peer.count; i++) {
        FUZZ_CHECK(strlen(peer.addr[i]) < sizeof peer.addr[i] && Inside(peer.addr[i], answer),
                   "a peer address outside the answer");
        sockaddr_in a;
        const int kind = MatchAddr_Parse(peer.addr[i], &a);
        FUZZ_CHECK(kind == kMatchAddrNone || kind == kMatchAddrSeen || a.sin_port != 0, "a candidate without a port");
    }
    static char list[kMatchWatchersMax][kMatchWatcherText];
    const int watchers = MatchAnswer_Watchers(answer, list, kMatchWatchersMax);
    FUZZ_CHECK(watchers >= -1 && watchers <= kMatchWatchersMax, "%d watchers", watchers);
    for (int i = 0; i < watchers; i++)
        FUZZ_CHECK(strlen(list[i]) < kMatchWatcherText && Inside(list[i], answer), "a watcher outside the answer");
    sockaddr_in a;
    MatchAddr_Parse(answer, &a);

    // As a datagram: an answer to the request whose id the input carries.
    std::unique_ptr<u8[]> exact(new u8[size > 0 ? size : 1]);
    memcpy(exact.get(), data, size);
    if (size >= kMatchStunHeader) {
        char out[64];
        if (MatchStun_Read(exact.get(), static_cast<int>(size), exact.get() + 8, out, sizeof out))
            FUZZ_CHECK(MatchAddr_Parse(out, &a) == kMatchAddrPlain || strstr(out, ":0") != nullptr,
                       "a STUN address that does not read back: %s", out);
    }
    return 0;
}
