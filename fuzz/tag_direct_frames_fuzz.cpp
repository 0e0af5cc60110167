// Binary frames as the direct link takes them (`Session::binary`, from a data channel or the
// taglink's relay): byte 0 chooses the session (directfuzz::Begin), then chunks of a flag byte and
// a 528-byte frame. Flag bit 0: by the relay (else the channel of the host's record, or on the
// host of member 2 or 3 by bit 5); bit 1: the magic, session words and sender are put right (the
// sender the host, or on the host the member of bit 5); bit 2: the payload's lead and epoch are
// put right; bit 3: the clock moves 30 ms and one frame period and a pass runs; bit 4: the game's
// own input of the session's epoch is queued first. Properties (directfuzz::Check and Drain): the
// game reads only frame records of the session's epoch and none twice while the filter holds it,
// every queue keeps its cap, and the relay carries only this player's frames.
#include <cstring>

#include "tag_direct_fuzz.h"

namespace {
constexpr size_t kChunk = 1 + kPeerFrameBytes;
constexpr size_t kMaxInput = 1 + 64 * kChunk;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    directfuzz::Install();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    tagdirect::Session *s = directfuzz::Begin(data[0]);
    directfuzz::Reads reads;
    for (size_t at = 1; at + kChunk <= size && s; at += kChunk) {
        const u8 f = data[at];
        u8 frame[kPeerFrameBytes];
        memcpy(frame, data + at + 1, sizeof frame);
        const u32 peer = s->isHost() ? (f & 32 ? directfuzz::kThird : directfuzz::kGuest) : directfuzz::kHost;
        if (f & 2) {
            const RtcSession &rs = PeerRtc_Session(RtcSide::Link);
            Ttw_Write(frame, kLinkFrameMagic);
            Ttw_Write(frame + kFrameLoAt, rs.words.lo);
            Ttw_Write(frame + kFrameHiAt, rs.words.hi);
            Ttw_Write(frame + kFrameSenderAt, peer);
        }
        if (f & 4) {
            Ttw_Write(frame + kPeerFrameHeaderBytes, kPayloadLead);
            Ttw_Write(frame + kPeerFrameHeaderBytes + ttw::kEpoch, s->epoch);
        }
        if (f & 16) TagDirect_Send(directfuzz::Record(TTW_INPUT, s->epoch, Ttw_Read(frame + 28)).data());
        const size_t before = directfuzz::gTexts.size();
        if (f & 1) {
            // The relay path checks what the session's websocket reader checks first.
            const RtcSession &rs = PeerRtc_Session(RtcSide::Link);
            if (Ttw_Read(frame) == kLinkFrameMagic && Ttw_Read(frame + kFrameLoAt) == rs.words.lo &&
                Ttw_Read(frame + kFrameHiAt) == rs.words.hi)
                s->binary(frame, 0, false, directfuzz::gMs);
        } else {
            s->binary(frame, peer, true, directfuzz::gMs);
        }
        if (f & 8) {
            directfuzz::gMs += 30;
            directfuzz::gExtraNs += tagdirect::kFramePeriodNs;
            TagDirect_StepForTest();
        }
        s = TagDirect_SessionForTest();
        directfuzz::Check(s, before);
        directfuzz::Drain(s, reads);
    }
    TagDirect_Close();
    return 0;
}
