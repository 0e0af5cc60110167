// Voice relay traffic: control messages (room hellos, signals) and "VXV1" audio frames from the
// relay, as the voice thread takes them. Each record of the input is a kind byte (bit 0: an audio
// frame, else a control message; bits 1-7: the frame's wait in the queue in 2 ms steps), a 16-bit
// length and the message's bytes; every record is followed by one playing step of each peer, which
// decodes what was queued. The peer table keeps at most ten distinct peers, each queue at most
// eight packets in sequence order, names at most 63 bytes and the ICE list at most ten URLs.
#include <algorithm>
#include <cstring>
#include <set>

#include "fuzz_support.h"
#include "voice/voice_core.h"

namespace {
uint64_t sNow;
uint64_t Clock() { return sNow; }

void CheckPeers() {
    std::set<uint32_t> ids;
    for (int i = 0; i < kVoicePeers; i++) {
        voice::VoicePeer &p = voice::Peer(i);
        const uint32_t id = p.id.load();
        if (!id) continue;
        FUZZ_CHECK(ids.insert(id).second, "peer %u in two slots", id);
        FUZZ_CHECK(id != voice::SelfId().load(), "own id %u in a slot", id);
        FUZZ_CHECK(p.seat >= 0 && p.seat <= 9 && p.name.size() <= 63, "slot %d: seat %d, name of %zu bytes", i, p.seat,
                   p.name.size());
        std::lock_guard<std::mutex> guard(p.lock);
        FUZZ_CHECK(p.packets.size() <= 8, "%zu packets queued", p.packets.size());
        for (size_t k = 0; k + 1 < p.packets.size(); k++) {
            const int16_t d = static_cast<int16_t>(static_cast<uint16_t>(p.packets[k].seq - p.packets[k + 1].seq));
            FUZZ_CHECK(d < 0, "queue out of order at %zu", k);
        }
        for (const voice::VoicePacket &q : p.packets)
            FUZZ_CHECK(!q.data.empty() && q.data.size() <= 512, "payload of %zu bytes", q.data.size());
    }
    const std::vector<std::string> ice = voice::IceServers();
    FUZZ_CHECK(ice.size() >= 2 && ice.size() <= 10, "%zu ICE servers", ice.size());
    for (const std::string &url : ice) FUZZ_CHECK(url.size() <= 4200, "an ICE URL of %zu bytes", url.size());
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    voice::opus.load();
    voice::SetClockForTest(Clock);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    voice::ResetForTest();
    voice::SetClockForTest(Clock);
    sNow = 10000;
    size_t at = 0;
    for (int records = 0; at + 3 <= size && records < 64; records++) {
        const u8 kind = data[at];
        size_t n = data[at + 1] | data[at + 2] << 8;
        at += 3;
        n = std::min(n, size - at);
        const u8 *msg = data + at;
        at += n;
        if (kind & 1) voice::RelayFrameIn(msg, n, sNow, sNow + 2u * (kind >> 1));
        else voice::control(msg, n);
        sNow += 20;
        int16_t pcm[voice::kFrameSamples];
        for (int i = 0; i < kVoicePeers; i++)
            if (voice::Peer(i).id.load()) {
                const int got = voice::PlayPeer(voice::Peer(i), sNow, pcm);
                FUZZ_CHECK(got >= 0 && got <= voice::kFrameSamples, "%d samples played", got);
            }
        CheckPeers();
    }
    voice::ResetForTest();
    return 0;
}
