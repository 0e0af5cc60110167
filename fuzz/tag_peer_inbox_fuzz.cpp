// The peer room's inbox as the backend fills it: admission replies, room metadata, received
// signals, TURN answers, recovery replies and acknowledgements. Byte 0 picks the session the input
// starts from (bits 0-1: a guest before admission, a guest admitted as member 2, the host of a room
// with member 2, a player waiting in the queue; bit 2: a member list asked for TURN credentials
// first; bit 3: the host also holds a record of member 5 made through the library; bit 4: the
// host's room has shared options). Then messages:
// a kind byte (low nibble: raw text, the reply to the admission, the "get", the TURN request, the
// recovery poll, the oldest sent signal, "krv.room", "krv.signal", "krv.ready"; high nibble: seconds
// the clock moves on after it), a 16-bit length and the text (a message's body for the wrapped
// kinds). Properties: every queue keeps its cap, a guest connects to the host alone, usable TURN
// credentials only, and the failure texts are the table's.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "tag_peer_fuzz.h"

namespace {

using namespace peerfuzz;

constexpr size_t kMaxInput = 1 << 16;
constexpr int kMessagesMax = 64;

bool HostText(const std::string &s) {
    if (s.size() < 2 || s.size() > 253) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

const char *const kTexts[] = {
    "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1.",
    "Room not found. Ask the host for a new online room code.",
    "Both players need the latest Rar Aver test patch to join this room.",
    "This Rar Aver room is full.",
    "This Rar Aver room has already started. Ask the host to return to the lobby.",
    "Set your online nickname in Profile before joining a Rar Aver room.",
    "Too many requests. Wait a moment, then try again.",
    "Could not reach the Rar Aver matchmaking service. Try again shortly.",
};

void Check() {
    const int status = TagPeer_Status();
    FUZZ_CHECK(status >= -1 && status <= 1, "status %d", status);
    if (const char *e = TagPeer_Error()) {
        bool known = false;
        for (const char *t : kTexts) known |= strcmp(t, e) == 0;
        FUZZ_CHECK(known, "an error text of no table row: %s", e);
    }
    const tagpeer::Session *s = TagPeer_SessionForTest();
    if (!s) return;
    FUZZ_CHECK(s->earlySignals.size() <= 32, "%zu kept signals", s->earlySignals.size());
    FUZZ_CHECK(s->outgoing.size() <= 96, "%zu signals awaiting acknowledgement", s->outgoing.size());
    int records = 0;
    for (int i = 0; i < kRtcPeers; i++) {
        const RtcPeer *p = PeerRtc_Peer(RtcSide::Room, i);
        FUZZ_CHECK(s->peers[i].candidates.size() <= 32, "%zu buffered candidates", s->peers[i].candidates.size());
        const u32 m = p->member.load();
        if (m == 0) continue;
        records++;
        FUZZ_CHECK(m != s->self || s->self == 0, "a record for this player itself");
        // The star: a guest holds a record for the host alone.
        FUZZ_CHECK(s->self == 1 || s->self == 0 || m == 1, "guest %u holds a record of member %u", s->self, m);
    }
    FUZZ_CHECK(records <= kRtcPeers, "%d records", records);
    if (s->haveTurn) {
        FUZZ_CHECK(HostText(s->turn.host) && s->turn.port >= 1 && s->turn.port <= 65535, "a TURN server %s:%d",
                   s->turn.host.c_str(), s->turn.port);
        FUZZ_CHECK(!s->turn.user.empty() && s->turn.user.size() <= 128 && !s->turn.credential.empty() &&
                       s->turn.credential.size() <= 128,
                   "TURN texts of %zu and %zu bytes", s->turn.user.size(), s->turn.credential.size());
    }
    FUZZ_CHECK(s->pendingPeers.is_null() || (s->pendingPeers.is_array() && s->pendingPeers.size() <= 10),
               "a member list of %zu waits", s->pendingPeers.size());
    if (status == 1 && s->self == 1) FUZZ_CHECK(Kernel_Phase() != TT_CLOSED, "a host without its room");
    char json[kSignalMessageMax + 1];
    FUZZ_CHECK(TagPeer_Descriptor(json, sizeof json) == 0 || strlen(json) <= kSignalMessageMax, "a long descriptor");
}

void Start(u8 flags) {
    switch (flags & 3) {
    case 0:
        Begin();
        TagPeer_Send(JoinRecord().data());
        TagPeer_StepForTest();
        break;
    case 1: Guest(); break;
    case 2: Host(flags & 16); break;
    default:
        Begin();
        TagPeer_Send(OpenRecord(false, true).data());
        TagPeer_StepForTest();
        Reply(LastSerial("queue"), Sj{{"state", "waiting"}});
        TagPeer_StepForTest();
        break;
    }
    if (flags & 4) {
        gInbox.push_back(Sj{{"event", "krv.room"}, {"body", Meta((flags & 3) == 2 ? 1 : 2, {1, 2, 4})}}.dump());
        TagPeer_StepForTest();
    }
    if ((flags & 8) && (flags & 3) == 2) {
        // A record made through the library, so that signals reach a connection.
        tagpeer::Session *s = TagPeer_SessionForTest();
        if (s) s->openPeers(Sj::array({Sj{{"peer", 5}, {"name", "late"}}}));
    }
}

std::string Wrap(u8 kind, const std::string &text) {
    const tagpeer::Session *s = TagPeer_SessionForTest();
    auto reply = [&](unsigned serial) {
        return "{\"event\":\"reply\",\"serial\":" + std::to_string(serial) + ",\"body\":" + text + "}";
    };
    switch (kind & 15) {
    case 1: return reply(s ? s->initSerial : 0);
    case 2: return reply(s ? s->reconcile : 0);
    case 3: return reply(s ? s->turnRequest : 0);
    case 4: return reply(s ? s->recovery : 0);
    case 5: return reply(s && !s->outgoing.empty() ? s->outgoing.begin()->first : 0);
    case 6: return "{\"event\":\"krv.room\",\"body\":" + text + "}";
    case 7: return "{\"event\":\"krv.signal\",\"body\":" + text + "}";
    case 8: return "{\"event\":\"krv.ready\",\"body\":" + text + "}";
    default: return text;
    }
}

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    Install();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    Install();
    Start(data[0]);
    Check();
    size_t at = 1;
    for (int n = 0; n < kMessagesMax && at + 3 <= size; n++) {
        const u8 kind = data[at];
        const size_t len = std::min<size_t>(data[at + 1] | data[at + 2] << 8, size - at - 3);
        const std::string text(reinterpret_cast<const char *>(data + at + 3), len);
        at += 3 + len;
        gInbox.push_back(Wrap(kind, text));
        TagPeer_StepForTest();
        gMs += static_cast<u64>(kind >> 4) * 1000;
        TagPeer_StepForTest();
        Check();
    }
    TagPeer_Close();
    return 0;
}
