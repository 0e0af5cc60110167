// A peer's message as the tag room's WebRTC transports take it: byte 0 picks the transport
// (bit 0: the direct link), the channel it came on (bit 1: the room's control channel, bit 2: a
// channel the record does not hold) and bit 3 also offers it as the link's websocket frame; the
// rest is the message, handed to the library callback from an exact copy, then drained and
// accepted as the session would. The same bytes are read as a room generation of both forms.
// Properties: only 528-byte frames with the transport's magic, the session words, the channel
// owner as sender and the record lead come through, with the payload unchanged; the queue never
// holds more than was posted.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "port/tagnet/peer_rtc.h"

namespace {
constexpr PeerWords kWords = {0x01234567, 0x89ABCDEF};
constexpr u32 kSelf = 1, kOwner = 42;
constexpr int kControl = 11, kInput = 12, kStranger = 13;
constexpr size_t kMaxInput = 4096;

u32 Get32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

void Prepare(RtcSide side) {
    PeerRtc_Start(side);
    RtcSession &s = PeerRtc_Session(side);
    s.words = kWords;
    s.self = kSelf;
    RtcPeer *p = PeerRtc_Peer(side, 0);
    p->member = kOwner;
    p->control = side == RtcSide::Room ? kControl : -1;
    p->input = side == RtcSide::Room ? kInput : -1;
    p->channel = side == RtcSide::Link ? kInput : -1;
}

struct Drained {
    RtcSide side;
    const u8 *message;
    size_t size;
    int accepted;
};

void Check(const RtcEvent &e, void *context) {
    auto *d = static_cast<Drained *>(context);
    FUZZ_CHECK(e.kind == RtcEventKind::Message && e.size == kPeerFrameBytes && d->size == kPeerFrameBytes,
               "a message of %zu bytes was queued", d->size);
    bool reliable = false;
    const u8 *payload = PeerFrame_Accept(d->side, *PeerRtc_Peer(d->side, 0), e, &reliable);
    if (!payload) return;
    d->accepted++;
    const u8 *f = d->message;
    FUZZ_CHECK(Get32(f) == (d->side == RtcSide::Room ? kRoomFrameMagic : kLinkFrameMagic), "a frame of another magic");
    FUZZ_CHECK(Get32(f + 4) == kWords.lo && Get32(f + 8) == kWords.hi, "a frame of another session");
    FUZZ_CHECK(Get32(f + 12) == kOwner, "a frame from %u on %u's channel", Get32(f + 12), kOwner);
    FUZZ_CHECK(Get32(f + 16) == kPayloadLead, "a payload without the record lead");
    FUZZ_CHECK(memcmp(payload, f + kPeerFrameHeaderBytes, kPeerPayloadBytes) == 0, "the payload changed");
    FUZZ_CHECK(reliable == (d->side == RtcSide::Room && e.dc == kControl), "reliable on the wrong channel");
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const u8 flags = data[0];
    const RtcSide side = flags & 1 ? RtcSide::Link : RtcSide::Room;
    const size_t n = size - 1;
    u8 *message = Fuzz_ExactBuffer(n, kMaxInput);
    memcpy(message, data + 1, n);
    Prepare(side);
    const int dc = flags & 4 ? kStranger : (flags & 2) && side == RtcSide::Room ? kControl : kInput;
    PeerRtc_CallbacksForTest(side).message(dc, reinterpret_cast<const char *>(message), static_cast<int>(n),
                                           PeerRtc_Peer(side, 0));
    Drained d{side, message, n, 0};
    const int handed = PeerRtc_Drain(side, Check, &d);
    FUZZ_CHECK(handed <= 1, "%d events from one message", handed);
    FUZZ_CHECK(dc != kStranger || handed == 0, "a message of a channel the record does not hold was queued");

    if (flags & 8) {
        Prepare(RtcSide::Link);
        u8 payload[kPeerPayloadBytes];
        u32 sender = 0;
        if (PeerFrame_AcceptRelay(message, n, payload, &sender)) {
            FUZZ_CHECK(n == kPeerFrameBytes && sender == kOwner && Get32(message) == kLinkFrameMagic &&
                           Get32(message + 16) == kPayloadLead,
                       "a websocket frame from %u came through", sender);
        }
    }

    const std::string text(reinterpret_cast<const char *>(message), strnlen(reinterpret_cast<const char *>(message), n));
    PeerWords w;
    if (PeerFrame_RoomWords(text.c_str(), &w)) {
        size_t digits = 0;
        for (char c : text) digits += c != '-';
        FUZZ_CHECK(digits == 32, "a room generation of %zu characters", digits);
    }
    if (PeerFrame_LinkWords(text.c_str(), &w)) FUZZ_CHECK(text.size() == 16, "a link generation of %zu", text.size());
    return 0;
}
