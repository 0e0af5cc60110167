// The 528-byte peer frame around one room record: session words, building, the sending rule,
// acceptance, and both transports' round-trip probes with their sample rings.
#include <cstring>

#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "port/signal/curl_ws.h"
#include "rtc_private.h"

namespace {
// The room generation is 32 digits once its dashes are dropped, but only the first sixteen of them
// end up in the two session words; the link's sixteen digits are all used.
constexpr int kRoomGenerationDigits = 32;
constexpr int kLinkGenerationDigits = 16;
constexpr int kWordDigits = 8;

// Lowest byte first, so 01 02 00 00 reads as 513. The top byte is cast before its shift because a
// promoted int could overflow into the sign bit.
u32 Get32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

void Put32(u8 *p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
    p[2] = static_cast<u8>(v >> 16);
    p[3] = static_cast<u8>(v >> 24);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Up to eight characters as a hexadecimal number, stopping at the first that is not a digit.
u32 HexWord(const char *s) {
    u32 v = 0;
    for (int i = 0; i < kWordDigits; i++) {
        int d = HexDigit(s[i]);
        if (d < 0) break;
        // Each digit moves the earlier ones up four bits: "1f" gives 1, then 16 + 15 = 31. Eight
        // digits fill the 32 bits exactly, so nothing is shifted out.
        v = v << 4 | static_cast<u32>(d);
    }
    return v;
}

u32 Magic(RtcSide side) { return side == RtcSide::Room ? kRoomFrameMagic : kLinkFrameMagic; }

u32 Command(const u8 *payload) { return Get32(payload + kPayloadCommandAt); }

// The session words and the sender are read at the time of the call, so a frame belongs to
// whatever session is current then.
void Frame(RtcSide side, const u8 *packet, u8 *frame) {
    const RtcSession &s = PeerRtc_Session(side);
    PeerFrame_Build(Magic(side), s.words, s.self, packet, frame);
}
}  // namespace

// A sample above the limit leaves the ring untouched. Once the ring is full the cursor wraps and
// the oldest sample is overwritten, while count stays at the ring's size.
bool PingRing_Add(PingRing *ring, u32 sample) {
    if (sample > static_cast<u32>(kPingSampleMax)) return false;
    ring->samples[ring->cursor] = sample;
    ring->cursor = (ring->cursor + 1) % kPingRingSize;
    if (ring->count < kPingRingSize) ring->count++;
    return true;
}

int PingRing_Min(const PingRing &ring) {
    // An empty ring answers -1, which keeps "no measurement" apart from a true 0 ms.
    if (ring.count <= 0) return -1;
    u32 least = ring.samples[0];
    for (int i = 1; i < ring.count && i < kPingRingSize; i++)
        if (ring.samples[i] < least) least = ring.samples[i];
    return static_cast<int>(least);
}

bool PeerFrame_RoomWords(const char *generation, PeerWords *out) {
    if (!generation) return false;
    char digits[kRoomGenerationDigits + 1];
    int n = 0;
    for (const char *c = generation; *c; c++) {
        if (*c == '-') continue;
        // The check comes before the write, so a 33rd character never lands in the place kept for
        // the terminator.
        if (n == kRoomGenerationDigits) return false;
        digits[n++] = *c;
    }
    if (n != kRoomGenerationDigits) return false;
    digits[n] = 0;
    // The room puts the first eight digits in lo and the next eight in hi, the reverse of the
    // link. Both ends must agree on this or no frame is accepted.
    out->lo = HexWord(digits);
    out->hi = HexWord(digits + kWordDigits);
    return true;
}

bool PeerFrame_LinkWords(const char *generation, PeerWords *out) {
    if (!generation || strlen(generation) != kLinkGenerationDigits) return false;
    // HexWord would quietly stop at a bad character, so the digits are checked first.
    for (int i = 0; i < kLinkGenerationDigits; i++)
        if (HexDigit(generation[i]) < 0) return false;
    // "0000000100000002" gives hi 1 and lo 2.
    out->hi = HexWord(generation);
    out->lo = HexWord(generation + kWordDigits);
    return true;
}

void PeerFrame_Build(u32 magic, PeerWords words, u32 sender, const u8 *payload, u8 *frame) {
    // Header bytes that none of the four words cover go out as zero instead of leftover stack
    // contents.
    memset(frame, 0, kPeerFrameBytes);
    Put32(frame, magic);
    Put32(frame + kFrameLoAt, words.lo);
    Put32(frame + kFrameHiAt, words.hi);
    Put32(frame + kFrameSenderAt, sender);
    memcpy(frame + kPeerFrameHeaderBytes, payload, kPeerPayloadBytes);
}

void PeerFrame_Request(RtcSide side, PeerCommand command, u8 *payload) {
    memset(payload, 0, kPeerPayloadBytes);
    Put32(payload, kPayloadLead);
    Put32(payload + kPayloadCommandAt, static_cast<u32>(command));
    // The link drops pings and pongs whose epoch is not its own; the room's ping handling does not
    // look at it.
    Put32(payload + kPayloadEpochAt, PeerRtc_Session(side).epoch);
}

bool PeerRtc_SendFrame(RtcSide side, int dc, const u8 *frame) {
    const RtcEntries *lib = rtcpriv::Bound(side);
    if (!lib || dc < 0 || !lib->rtcIsOpen(dc)) return false;
    // A stalled channel drops fresh frames rather than queue them behind stale ones; an error
    // answer counts as stalled.
    const int buffered = lib->rtcGetBufferedAmount(dc);
    if (buffered < 0 || buffered > kRtcBufferedMax) return false;
    // A size that is not negative makes the library send the data as binary rather than as a
    // terminated string.
    return lib->rtcSendMessage(dc, reinterpret_cast<const char *>(frame), kPeerFrameBytes) >= 0;
}

bool PeerRtc_Send(RtcPeer *peer, const u8 *packet, bool reliable) {
    u8 frame[kPeerFrameBytes];
    Frame(RtcSide::Room, packet, frame);
    // A closed record holds -1 in both channels, which PeerRtc_SendFrame refuses.
    return PeerRtc_SendFrame(RtcSide::Room, reliable ? peer->control.load() : peer->input.load(), frame);
}

void PeerRtc_LinkSend(RtcPeer *peer, const u8 *packet) {
    u8 frame[kPeerFrameBytes];
    Frame(RtcSide::Link, packet, frame);
    PeerRtc_SendFrame(RtcSide::Link, peer->channel.load(), frame);
}

bool PeerRtc_LinkRelay(VoiceWs *ws, const u8 *packet) {
    // True means only that the frame was handed to an open socket, not that it arrived.
    if (!ws || ws->status.load() != 1) return false;
    u8 frame[kPeerFrameBytes];
    Frame(RtcSide::Link, packet, frame);
    ws->send(frame, kPeerFrameBytes, true);
    return true;
}

const u8 *PeerFrame_Accept(RtcSide side, const RtcPeer &peer, const RtcEvent &event, bool *reliable) {
    // The kind and size are settled before any byte of the frame is read.
    if (event.kind != RtcEventKind::Message || event.size != kPeerFrameBytes || event.dc < 0) return nullptr;
    // Read once, so that the channel check and the reliable flag below rest on the same value.
    const int control = peer.control.load();
    if (side == RtcSide::Room ? event.dc != control && event.dc != peer.input.load()
                              : event.dc != peer.channel.load())
        return nullptr;
    const RtcSession &s = PeerRtc_Session(side);
    const u8 *f = event.bytes;
    if (Get32(f) != Magic(side) || Get32(f + kFrameLoAt) != s.words.lo || Get32(f + kFrameHiAt) != s.words.hi)
        return nullptr;
    // The sender word must name the member that owns this channel, so one peer cannot speak for
    // another. Member 0 marks a record not in use.
    const u32 member = peer.member.load();
    if (member == 0 || Get32(f + kFrameSenderAt) != member) return nullptr;
    if (Get32(f + kPeerFrameHeaderBytes) != kPayloadLead) return nullptr;
    *reliable = side == RtcSide::Room && event.dc == control;
    // The result points into the event itself; a caller that needs it after the event's slot is
    // reused must copy it.
    return f + kPeerFrameHeaderBytes;
}

bool PeerFrame_AcceptRelay(const u8 *data, size_t size, u8 *payload, u32 *sender) {
    if (!data || size != static_cast<size_t>(kPeerFrameBytes)) return false;
    const RtcSession &s = PeerRtc_Session(RtcSide::Link);
    if (Get32(data) != kLinkFrameMagic || Get32(data + kFrameLoAt) != s.words.lo || Get32(data + kFrameHiAt) != s.words.hi)
        return false;
    const u32 from = Get32(data + kFrameSenderAt);
    // A relayed frame has no channel to tell whose it is, so its sender must be another member
    // that already has a link record.
    if (from == 0 || from == s.self || !PeerRtc_FindMember(RtcSide::Link, from)) return false;
    if (Get32(data + kPeerFrameHeaderBytes) != kPayloadLead) return false;
    // The outputs are written only after the last check, so a refused frame leaves them as they
    // were.
    memcpy(payload, data + kPeerFrameHeaderBytes, kPeerPayloadBytes);
    *sender = from;
    return true;
}

void RoomPing_ProbePeer(RtcPeer *p, u64 now) {
    if (p->member.load() == 0 || p->input.load() < 0) return;
    // One probe at a time per peer, until it is answered or its window has passed. A clock reading
    // before probeAt counts as expired instead of wrapping to a huge age.
    if (p->probeAt != 0 && now >= p->probeAt && now - p->probeAt <= static_cast<u64>(kRoomPongWindowMs)) return;
    RtcSession &s = PeerRtc_Session(RtcSide::Room);
    s.probeSerial++;
    p->probe = s.probeSerial;
    u8 payload[kPeerPayloadBytes];
    PeerFrame_Request(RtcSide::Room, PeerCommand::Ping, payload);
    Put32(payload + kPayloadArgAt, p->probe);
    // A failed send leaves 0, so the next call probes again at once.
    p->probeAt = PeerRtc_Send(p, payload, false) ? now : 0;
}

void RoomPing_Probe(u64 now) {
    for (int i = 0; i < kRtcPeers; i++) RoomPing_ProbePeer(PeerRtc_Peer(RtcSide::Room, i), now);
}

void RoomPing_Sample(u32 sample) {
    RtcSession &s = PeerRtc_Session(RtcSide::Room);
    if (!PingRing_Add(&s.ring, sample)) return;
    if (Port_EnvOn(Sw::TagRouteLog)) TEST_LINE(TagPeerRtt, sample);
}

bool RoomPing_Handle(RtcPeer *peer, const u8 *payload, u64 at) {
    const u32 command = Command(payload);
    if (command == static_cast<u32>(PeerCommand::Ping)) {
        // The peer room answers whatever the epoch: the pong is the ping with its command changed.
        u8 pong[kPeerPayloadBytes];
        memcpy(pong, payload, kPeerPayloadBytes);
        Put32(pong + kPayloadCommandAt, static_cast<u32>(PeerCommand::Pong));
        PeerRtc_Send(peer, pong, false);
        return true;
    }
    if (command != static_cast<u32>(PeerCommand::Pong)) return false;
    // A late, unasked or repeated pong is consumed without a sample. A probe sent at 1000 and
    // answered at 1045 gives 45.
    if (peer->probeAt == 0 || Get32(payload + kPayloadArgAt) != peer->probe || at < peer->probeAt ||
        at - peer->probeAt > static_cast<u64>(kRoomPongWindowMs))
        return true;
    const u32 sample = static_cast<u32>(at - peer->probeAt);
    // Clearing this makes a duplicate pong fail the check above and frees the peer for its next
    // probe.
    peer->probeAt = 0;
    peer->pingAt = at;
    peer->measuredPing = static_cast<int>(sample);
    // The host keeps one figure per peer, read by RoomPing_HostPing; a guest feeds the session's
    // ring, read by RoomPing_Ping.
    if (PeerRtc_Session(RtcSide::Room).host) {
        if (Port_EnvOn(Sw::TagRouteLog)) TEST_LINE(TagPeerRttPeer, sample, peer->member.load());
    } else {
        RoomPing_Sample(sample);
    }
    return true;
}

int RoomPing_Ping() { return PingRing_Min(PeerRtc_Session(RtcSide::Room).ring); }

int RoomPing_HostPing(u64 now) {
    // The slowest peer with a fresh figure decides: 30 and 80 give 80, and a stale 200 is passed
    // over. With none fresh the answer is -1.
    int largest = -1;
    for (int i = 0; i < kRtcPeers; i++) {
        const RtcPeer *p = PeerRtc_Peer(RtcSide::Room, i);
        if (p->member.load() == 0 || p->pingAt == 0 || p->measuredPing < 0 || now < p->pingAt ||
            now - p->pingAt > static_cast<u64>(kRoomPingFreshMs))
            continue;
        if (p->measuredPing > largest) largest = p->measuredPing;
    }
    return largest;
}

void LinkPing_Probe(RtcPeer *host, u64 now, RtcRelayFn relay) {
    const u32 serial = host->nextProbe + 1;
    host->nextProbe = serial;
    // Several probes may be under way. A new one overwrites the probe kLinkProbeSlots serials
    // earlier, whose late pong then fails the serial comparison.
    host->probes[serial % kLinkProbeSlots] = {serial, now};
    u8 payload[kPeerPayloadBytes];
    PeerFrame_Request(RtcSide::Link, PeerCommand::Ping, payload);
    Put32(payload + kPayloadArgAt, host->member.load());
    Put32(payload + kPayloadArg2At, serial);
    PeerRtc_LinkSend(host, payload);
    // The relayed copy carries the same serial, so the answers from both paths match the same slot
    // and each can add a sample.
    if (relay) {
        u8 frame[kPeerFrameBytes];
        Frame(RtcSide::Link, payload, frame);
        relay(frame);
    }
}

bool LinkPing_Handle(RtcPeer *from, const u8 *payload, u64 at, bool viaChannel, RtcRelayFn relay) {
    const u32 command = Command(payload);
    if (command != static_cast<u32>(PeerCommand::Ping) && command != static_cast<u32>(PeerCommand::Pong)) return false;
    RtcSession &s = PeerRtc_Session(RtcSide::Link);
    // True here means the packet was a ping or pong and needs no other handler, even though it was
    // ignored.
    if (Get32(payload + kPayloadEpochAt) != s.epoch) return true;
    const u32 member = from->member.load();
    if (command == static_cast<u32>(PeerCommand::Ping)) {
        if (!s.host || member == 0) return true;
        u8 pong[kPeerPayloadBytes];
        memcpy(pong, payload, kPeerPayloadBytes);
        Put32(pong + kPayloadCommandAt, static_cast<u32>(PeerCommand::Pong));
        // The argument now names the member who asked, which that member checks against its own
        // id. The serial in the second argument goes back unchanged.
        Put32(pong + kPayloadArgAt, member);
        // The pong returns the way the ping came, so each path is timed on its own.
        if (viaChannel) {
            from->probed = true;
            PeerRtc_LinkSend(from, pong);
        } else if (relay) {
            u8 frame[kPeerFrameBytes];
            Frame(RtcSide::Link, pong, frame);
            relay(frame);
        }
        return true;
    }
    const u32 serial = Get32(payload + kPayloadArg2At);
    const LinkProbe &slot = from->probes[serial % kLinkProbeSlots];
    // Serial 0 is never sent: an empty slot must not turn a forged pong into a sample.
    if (member == 0 || member != s.hostMember || Get32(payload + kPayloadArgAt) != s.self || serial == 0 ||
        slot.serial != serial || at < slot.at)
        return true;
    const u64 sample = at - slot.at;
    if (sample > static_cast<u64>(kPingSampleMax)) return true;
    PingRing_Add(&s.ring, static_cast<u32>(sample));
    // Only a pong over the direct channel proves that channel and sets its rtt; a relayed one
    // counts in the ring alone.
    if (viaChannel) {
        from->probed = true;
        from->rtt = static_cast<int>(sample);
    }
    return true;
}

// Both paths share this ring, so the faster one sets the figure.
int LinkPing_Ping() { return PingRing_Min(PeerRtc_Session(RtcSide::Link).ring); }
