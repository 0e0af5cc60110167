// WebRTC peers and their RTP audio: the packet written and the checks of a received one, the
// connection and track a hello opens (roles, configuration, refusals) against recording entry
// points, the signals applied to a connection, late callbacks after a close, and the library
// binding against the stand-in builds (none, without media tracks, refusing, relay forced).
#include <SDL3/SDL_loadso.h>

#include <cstring>
#include <functional>

#include "port/signal/signal.h"
#include "voice_fixture.h"

namespace {
using namespace voicetest;

// ---- Recording entry points ----
struct Call {
    std::string what;  // "create", "close", "delete", "remote", "local", "candidate", "track", "send"
    // The connection the call was made on, except for "send", where it is the track.
    int id = 0;
    // What the strings hold depends on the call: the description and its type for "remote", the
    // type for "local", the candidate and its mid for "candidate", the bytes for "send".
    std::string a, b;
};
struct Recorder {
    std::vector<Call> calls;
    rtcConfiguration config{};
    // Copies of the URLs, since the pointers in the configuration are lent only for the length of
    // the call. The track's strings below are copied for the same reason.
    std::vector<std::string> servers;
    rtcTrackInit track{};
    std::string trackMid, trackName, trackMsid, trackId;
    bool refuseCreate = false, refuseTrack = false, open = true;
    // Connections and tracks draw from one counter, so no track shares a number with a connection:
    // the first peer gets connection 10 and track 11, the second 12 and 13.
    int next = 10;
    int Count(const std::string &what) const {
        int n = 0;
        for (const Call &c : calls) n += c.what == what;
        return n;
    }
};
// Global because the entry points are plain function pointers that have no room for a test object.
Recorder gRec;
void Record(const char *what, int id, const std::string &a = "", const std::string &b = "") {
    gRec.calls.push_back(Call{what, id, a, b});
}

// The configuration is copied before the refusal is decided, so a refused attempt can still be
// inspected, but it is not counted as a "create".
int RecCreate(const rtcConfiguration *config) {
    gRec.config = *config;
    gRec.servers.assign(config->iceServers, config->iceServers + config->iceServersCount);
    if (gRec.refuseCreate) return -1;
    Record("create", gRec.next);
    return gRec.next++;
}
int RecClose(int pc) {
    Record("close", pc);
    return 0;
}
int RecDelete(int pc) {
    Record("delete", pc);
    return 0;
}
// The callbacks handed over here are dropped. Tests call the voice module's handlers themselves,
// with the connection and slot they choose, which makes late and mismatched callbacks easy to
// produce.
void RecUser(int, void *) {}
int RecDescriptionCb(int, rtcDescriptionCallbackFunc) { return 0; }
int RecCandidateCb(int, rtcCandidateCallbackFunc) { return 0; }
int RecStateCb(int, rtcStateChangeCallbackFunc) { return 0; }
int RecMessageCb(int, rtcMessageCallbackFunc) { return 0; }
// Takes whatever description it is given, so a short text such as "v=0" is enough for the tests.
int RecRemote(int pc, const char *sdp, const char *type) {
    Record("remote", pc, sdp, type);
    return 0;
}
int RecLocal(int pc, const char *type) {
    Record("local", pc, type);
    return 0;
}
int RecCandidate(int pc, const char *candidate, const char *mid) {
    Record("candidate", pc, candidate, mid);
    return 0;
}
// Null strings are kept as empty ones. As with connections, a refused track leaves its settings
// behind but no "track" call.
int RecTrack(int pc, const rtcTrackInit *init) {
    gRec.track = *init;
    gRec.trackMid = init->mid ? init->mid : "";
    gRec.trackName = init->name ? init->name : "";
    gRec.trackMsid = init->msid ? init->msid : "";
    gRec.trackId = init->trackId ? init->trackId : "";
    if (gRec.refuseTrack) return -1;
    Record("track", pc);
    return gRec.next++;
}
// The length is given explicitly because RTP packets contain zero bytes, which would end a C
// string.
int RecSend(int track, const char *data, int size) {
    Record("send", track, std::string(data, static_cast<size_t>(size)));
    return size;
}
// One flag answers for all tracks at once, so a test closes or opens them together.
bool RecIsOpen(int) { return gRec.open; }

// Starts a fresh record with the counter back at 10, so the ids a test expects do not depend on
// the tests before it.
void UseRecorder() {
    gRec = Recorder{};
    voice::VoiceRtcApi e;
    e.rtcCreatePeerConnection = RecCreate;
    e.rtcClosePeerConnection = RecClose;
    e.rtcDeletePeerConnection = RecDelete;
    e.rtcSetUserPointer = RecUser;
    e.rtcSetLocalDescriptionCallback = RecDescriptionCb;
    e.rtcSetLocalCandidateCallback = RecCandidateCb;
    e.rtcSetRemoteDescription = RecRemote;
    e.rtcSetLocalDescription = RecLocal;
    e.rtcAddRemoteCandidate = RecCandidate;
    e.rtcSetStateChangeCallback = RecStateCb;
    e.rtcAddTrackEx = RecTrack;
    e.rtcSetMessageCallback = RecMessageCb;
    e.rtcSendMessage = RecSend;
    e.rtcIsOpen = RecIsOpen;
    voice::SetRtcEntriesForTest(&e);
}

class VoiceRtcTest : public VoiceTest {
protected:
    void SetUp() override {
        VoiceTest::SetUp();
        UseClock(1000);
        UseRecorder();
    }
    // The base class is torn down first, while the recording entry points are still installed. The
    // switches are cleared afterwards and the environment view reset, so they do not leak into the
    // next test.
    void TearDown() override {
        VoiceTest::TearDown();
        voice::SetRtcEntriesForTest(nullptr);
        voice::SetRtcLibraryForTest(nullptr);
        unsetenv("KRV_VOICE_FORCE_RELAY");
        unsetenv("KRV_VOICE_ICE_RELAY_TEST");
        Port_EnvResetForTest();
    }
};

// The signal is inserted as raw JSON, so a test can also pass something that is not an object.
std::string Signal(uint32_t from, const std::string &signal) {
    return "{\"type\":\"signal\",\"from\":" + std::to_string(from) + ",\"signal\":" + signal + "}";
}

// ---- RTP ----
std::vector<uint8_t> Rtp(uint8_t first, uint8_t second, size_t tail) {
    // A 12-byte header: two chosen bytes, sequence 0x1234, timestamp 0 and source 1. The first
    // byte holds version, padding bit, extension bit and CSRC count; the second holds the marker
    // bit and payload type.
    std::vector<uint8_t> p = {first, second, 0x12, 0x34, 0, 0, 0, 0, 0, 0, 0, 1};
    // The tail counts up from 1, so a tail of 20 bytes ends in the value 20. Packets with CSRCs
    // use the start of this tail as their list.
    for (size_t i = 0; i < tail; i++) p.push_back(static_cast<uint8_t>(i + 1));
    return p;
}

TEST(VoiceRtp, PacketsAreWrittenBigEndianBehindTheHeader) {
    const uint8_t payload[3] = {7, 8, 9};
    uint8_t out[12 + 512];
    ASSERT_EQ(voice::RtpPacket(out, sizeof out, 0xBEEF, 0x01020304, 5 + voice::kSsrcBase, payload, 3), 15u);
    // 0x80 is version 2 with no extras and 0x6F is payload type 111 without the marker. The
    // numbers go out high byte first, and the base 0x56580000 plus 5 gives the source 56 58 00 05.
    const uint8_t want[15] = {0x80, 0x6F, 0xBE, 0xEF, 1, 2, 3, 4, 0x56, 0x58, 0, 5, 7, 8, 9};
    EXPECT_EQ(memcmp(out, want, sizeof want), 0);
    size_t offset = 0, length = 0;
    // The reader must accept what the writer makes, and finds the three bytes right behind the
    // 12-byte header.
    ASSERT_TRUE(voice::RtpPayload(out, 15, &offset, &length));
    EXPECT_EQ(offset, 12u);
    EXPECT_EQ(length, 3u);
    // Payloads of 0 or above 512 bytes, and an output too small for the packet, give nothing.
    std::vector<uint8_t> big(513, 1);
    EXPECT_EQ(voice::RtpPacket(out, sizeof out, 1, 1, 1, payload, 0), 0u);
    EXPECT_EQ(voice::RtpPacket(out, sizeof out, 1, 1, 1, big.data(), 513), 0u);
    // 512 bytes and the header make 524, exactly the size of the buffer. The next call offers 14
    // bytes for a packet of 15.
    EXPECT_EQ(voice::RtpPacket(out, sizeof out, 1, 1, 1, big.data(), 512), 524u);
    EXPECT_EQ(voice::RtpPacket(out, 14, 1, 1, 1, payload, 3), 0u);
}

TEST(VoiceRtp, ReceivedPacketsAreCheckedFieldByField) {
    // The offset and length count only for packets that are played. Each CSRC adds four bytes to
    // the header: one moves the payload from 12 to 16, two need 20 bytes in all, and fifteen use
    // up the whole tail of 60.
    struct Case {
        const char *what;
        std::vector<uint8_t> packet;
        bool played;
        size_t offset, length;
    } cases[] = {
        {"plain, 20 bytes", Rtp(0x80, 111, 20), true, 12, 20},
        {"marker bit", Rtp(0x80, 0x80 | 111, 20), true, 12, 20},
        {"one CSRC, 20 bytes", Rtp(0x81, 111, 4 + 20), true, 16, 20},
        {"512 bytes", Rtp(0x80, 111, 512), true, 12, 512},
        {"513 bytes", Rtp(0x80, 111, 513), false, 0, 0},
        {"header only", Rtp(0x80, 111, 0), false, 0, 0},
        {"11 bytes",
         [] {
             auto p = Rtp(0x80, 111, 0);
             p.pop_back();
             return p;
         }(),
         false, 0, 0},
        {"version 1", Rtp(0x40, 111, 20), false, 0, 0},
        {"version 3", Rtp(0xC0, 111, 20), false, 0, 0},
        {"payload type 96", Rtp(0x80, 96, 20), false, 0, 0},
        {"2 CSRCs in 15 bytes", Rtp(0x82, 111, 3), false, 0, 0},
        {"15 CSRCs, nothing after", Rtp(0x8F, 111, 60), false, 0, 0},
        {"extension of one word, 40 bytes",
         [] {
             // 0x90 sets the extension bit. The four-byte extension header ends in a length of one
             // word, so four more bytes follow it and the payload starts at 12 + 4 + 4 = 20.
             auto p = Rtp(0x90, 111, 0);
             p.insert(p.end(), {0xBE, 0xDE, 0, 1, 9, 9, 9, 9});
             p.resize(p.size() + 40, 3);
             return p;
         }(),
         true, 20, 40},
        {"extension of one word, 600 bytes",
         [] {
             // The extension is skipped correctly here too, but the 600 bytes behind it are over
             // the 512 limit.
             auto p = Rtp(0x90, 111, 0);
             p.insert(p.end(), {0xBE, 0xDE, 0, 1, 9, 9, 9, 9});
             p.resize(p.size() + 600, 3);
             return p;
         }(),
         false, 0, 0},
        {"extension header cut", Rtp(0x90, 111, 3), false, 0, 0},
        {"extension longer than the packet",
         [] {
             // A length of 0xFFFF words claims 262,140 bytes in a packet of 56, so reading on
             // without a check would leave the buffer.
             auto p = Rtp(0x90, 111, 0);
             p.insert(p.end(), {0xBE, 0xDE, 0xFF, 0xFF});
             p.resize(p.size() + 40, 3);
             return p;
         }(),
         false, 0, 0},
        {"padding of 3",
         [] {
             // 0xA0 sets the padding bit. The last byte then says how many bytes to cut, itself
             // included, so 3 leaves 17 of the 20.
             auto p = Rtp(0xA0, 111, 20);
             p.back() = 3;
             return p;
         }(),
         true, 12, 17},
        {"padding of 0",
         [] {
             // The count includes its own byte, so with the padding bit set it cannot be 0.
             auto p = Rtp(0xA0, 111, 20);
             p.back() = 0;
             return p;
         }(),
         false, 0, 0},
        {"padding of the whole payload",
         [] {
             // Cutting 20 of 20 bytes leaves no sound, which is refused like a packet with only a
             // header.
             auto p = Rtp(0xA0, 111, 20);
             p.back() = 20;
             return p;
         }(),
         false, 0, 0},
        {"padding past the header",
         [] {
             // One more than the payload holds. Subtracted without a check, an unsigned length
             // would wrap to a huge number.
             auto p = Rtp(0xA0, 111, 20);
             p.back() = 21;
             return p;
         }(),
         false, 0, 0},
    };
    for (const Case &c : cases) {
        size_t offset = 99, length = 99;
        EXPECT_EQ(voice::RtpPayload(c.packet.data(), c.packet.size(), &offset, &length), c.played) << c.what;
        if (!c.played) continue;
        EXPECT_EQ(offset, c.offset) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}

// ---- Peers against recording entry points ----
TEST_F(VoiceRtcTest, TheLowerIdOffersOnATrackOfItsOwn) {
    // Player 4 is lower than 9 and therefore makes the offer. Were the roles not fixed by the ids,
    // both sides could offer at once.
    Control(Hello(4, {{9, 1}},
                  ",\"iceServers\":[{\"urls\":[\"turn:127.0.0.1:3478\"],\"username\":\"u\","
                  "\"credential\":\"c\"}]"));
    voice::VoicePeer *p = SlotOf(9);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(gRec.Count("create"), 1);
    EXPECT_EQ(p->pc.load(), 10);
    EXPECT_EQ(p->track.load(), 11);
    EXPECT_EQ(gRec.Count("local"), 1);
    // The offer is the last call recorded, so the track was added before it. The order matters,
    // because a description covers only the tracks that exist when it is made.
    EXPECT_EQ(gRec.calls.back().a, "offer");
    EXPECT_TRUE(gRec.config.disableAutoNegotiation);
    EXPECT_TRUE(gRec.config.forceMediaTransport);
    EXPECT_EQ(gRec.config.iceTransportPolicy, RTC_TRANSPORT_POLICY_ALL);
    // The two STUN servers and the TURN server from the hello, which comes third with its
    // credentials in the URL.
    ASSERT_EQ(gRec.servers.size(), 3u);
    EXPECT_EQ(gRec.servers[2], "turn:u:c@127.0.0.1:3478");
    EXPECT_EQ(gRec.track.direction, RTC_DIRECTION_SENDRECV);
    EXPECT_EQ(gRec.track.codec, RTC_CODEC_OPUS);
    EXPECT_EQ(gRec.track.payloadType, 111);
    // The source number is the sender's own id added to the fixed base, so players in a room have
    // different ones.
    EXPECT_EQ(gRec.track.ssrc, 4u + 0x56580000u);
    EXPECT_EQ(gRec.trackMid, "voice");
    EXPECT_EQ(gRec.trackName, "KRV Voice");
    EXPECT_EQ(gRec.trackMsid, "krv");
    EXPECT_EQ(gRec.trackId, "voice");
    EXPECT_EQ(gRec.track.profile, nullptr);

    // The higher id answers: no offer until the other side's arrives.
    voice::CloseAllPeers();
    gRec.calls.clear();
    Control(Hello(9, {{4, 1}}));
    ASSERT_NE(SlotOf(4), nullptr);
    EXPECT_EQ(gRec.Count("create"), 1);
    EXPECT_EQ(gRec.Count("local"), 0);
    // Kept from before the offer arrives, to show that the answer is made on the connection the
    // hello opened.
    const int pc = SlotOf(4)->pc.load();
    Control(Signal(4, R"({"type":"offer","sdp":"v=0 offer"})"));
    ASSERT_EQ(gRec.Count("local"), 1);
    EXPECT_EQ(gRec.calls.back().a, "answer");
    EXPECT_EQ(gRec.calls.back().id, pc);
}

TEST_F(VoiceRtcTest, CandidatesWaitForTheRemoteDescription) {
    // Player 9 waits for the offer of 4, so its connection has no remote description yet and
    // candidates cannot be handed to the library.
    Control(Hello(9, {{4, 1}}));
    voice::VoicePeer *p = SlotOf(4);
    ASSERT_NE(p, nullptr);
    // 25 candidates before the offer: 24 are kept, in order; oversized ones are never kept.
    for (int i = 0; i < 25; i++)
        Control(Signal(4, R"({"type":"candidate","candidate":"c)" + std::to_string(i) + R"(","mid":"voice"})"));
    Control(Signal(4, R"({"type":"candidate","candidate":")" + std::string(2049, 'x') + R"(","mid":"voice"})"));
    Control(Signal(4, R"({"type":"candidate","candidate":"c","mid":")" + std::string(33, 'm') + R"("})"));
    EXPECT_EQ(gRec.Count("candidate"), 0);
    EXPECT_EQ(p->candidates.size(), 24u);
    // Descriptions of 0 or above 14,000 bytes, and of other types, are not set.
    Control(Signal(4, R"({"type":"offer","sdp":""})"));
    Control(Signal(4, R"({"type":"offer","sdp":")" + std::string(14001, 's') + R"("})"));
    Control(Signal(4, R"({"type":"pranswer","sdp":"v=0"})"));
    Control(Signal(4, R"({"type":"offer","sdp":"v=0"})"));
    // The three unusable descriptions left no trace. The first good one is set and releases the
    // kept candidates.
    ASSERT_EQ(gRec.Count("remote"), 1);
    ASSERT_EQ(gRec.Count("candidate"), 24);
    int n = 0;
    for (const Call &c : gRec.calls) {
        if (c.what != "candidate") continue;
        // The numbers must run from c0 to c23 in the order of arrival; c24 came when the list was
        // full and is gone.
        EXPECT_EQ(c.a, "c" + std::to_string(n++));
        EXPECT_EQ(c.b, "voice");
    }
    EXPECT_TRUE(p->candidates.empty());
    // Once the description is set, candidates go to the connection at once; 2,048 bytes and a
    // 32-byte mid are taken.
    Control(Signal(4, R"({"type":"candidate","candidate":")" + std::string(2048, 'x') + R"(","mid":")" +
                          std::string(32, 'm') + R"("})"));
    EXPECT_EQ(gRec.Count("candidate"), 25);
    // Signals from a player without a slot, or without a connection object, are ignored.
    Control(Signal(5, R"({"type":"offer","sdp":"v=0"})"));
    // The signal is a JSON string here, so there is no type to read from it.
    Control(Signal(4, R"("offer")"));
    EXPECT_EQ(gRec.Count("remote"), 1);
}

TEST_F(VoiceRtcTest, RefusalsLeaveTheSlotRelayOnlyOrFree) {
    gRec.refuseCreate = true;
    Control(Hello(4, {{9, 3}}));
    ASSERT_NE(SlotOf(9), nullptr) << "a refused connection leaves the player heard through the relay";
    // -1 is the mark of a slot without a connection.
    EXPECT_EQ(SlotOf(9)->pc.load(), -1);
    // The relay mask has one bit for each seat whose player must be reached through the relay:
    // seat 3 gives 1 << 3 = 8.
    EXPECT_EQ(voice::RelayMask(), 1u << 3);
    voice::CloseAllPeers();
    gRec.refuseCreate = false;
    gRec.refuseTrack = true;
    Control(Hello(4, {{9, 3}}));
    EXPECT_EQ(SlotOf(9), nullptr) << "a refused track frees the slot";
    // The first round made no connection, so this close and delete belong to the second. A
    // connection whose track is refused has to be given back, or it would stay open with no slot
    // pointing to it.
    EXPECT_EQ(gRec.Count("close"), 1);
    EXPECT_EQ(gRec.Count("delete"), 1);
}

TEST_F(VoiceRtcTest, TracksCarryAudioOnlyWhileConnectedAndOpen) {
    Control(Hello(4, {{9, 1}, {12, 2}}));
    voice::VoicePeer *a = SlotOf(9), *b = SlotOf(12);
    ASSERT_TRUE(a && b);
    // Seats 1 and 2 are both served by the relay until a direct connection stands.
    EXPECT_EQ(voice::RelayMask(), 0b110u);
    voice::voiceRtcState(a->pc.load(), RTC_CONNECTED, a);
    // Player 9 in seat 1 is now reached directly and leaves the mask. Were the bit to stay, that
    // player would be sent the same audio twice.
    EXPECT_EQ(voice::RelayMask(), 0b100u);
    const uint8_t packet[13] = {0x80, 111, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 42};
    voice::SendOnTracks(packet, sizeof packet);
    ASSERT_EQ(gRec.Count("send"), 1);
    EXPECT_EQ(gRec.calls.back().id, a->track.load());
    EXPECT_EQ(gRec.calls.back().a, std::string(reinterpret_cast<const char *>(packet), sizeof packet));
    gRec.open = false;  // connected, but the track closed
    // A connected state is not enough. With the track closed nothing can be sent on it, so the
    // player has to return to the relay mask.
    EXPECT_EQ(voice::RelayMask(), 0b110u);
    voice::SendOnTracks(packet, sizeof packet);
    EXPECT_EQ(gRec.Count("send"), 1);
    // Opening the track again leaves the lost connection as the only reason for the mask to
    // change.
    gRec.open = true;
    voice::voiceRtcState(a->pc.load(), RTC_DISCONNECTED, a);
    EXPECT_EQ(voice::RelayMask(), 0b110u);

    // Received packets: only on the slot's own track, not while muted, and RTP-checked.
    auto played = [&](int track, const std::vector<uint8_t> &p) {
        // Counts how far the call moved the number of directly received packets: 1 when taken, 0
        // when refused. The slot passed is that of player 9, whichever track is named.
        const unsigned before = voice::V().state.direct;
        voice::rtcAudio(track, reinterpret_cast<const char *>(p.data()), static_cast<int>(p.size()), a);
        return voice::V().state.direct - before;
    };
    const int track = a->track.load();
    // 0x81 announces one CSRC, so four of the 24 bytes behind the header belong to it and 20 are
    // sound.
    std::vector<uint8_t> rtp = Rtp(0x81, 111, 4 + 20);
    EXPECT_EQ(played(track, rtp), 1u);
    EXPECT_EQ(a->packets.size(), 1u);
    EXPECT_EQ(a->packets.back().seq, 0x1234);
    EXPECT_EQ(a->packets.back().data.size(), 20u);
    // Moves the sequence from 0x1234 to 0x1235, so that the refusals below cannot be blamed on a
    // repeated packet.
    rtp[3]++;
    EXPECT_EQ(played(b->track.load(), rtp), 0u) << "another slot's track";
    EXPECT_EQ(played(track, Rtp(0x40, 111, 20)), 0u);
    PortVoice_Mute(9, 1);
    EXPECT_EQ(played(track, rtp), 0u) << "muted";
    PortVoice_Mute(9, 0);
    // The same packet is taken after unmuting: while muted it was dropped without being remembered
    // as received.
    EXPECT_EQ(played(track, rtp), 1u);
    // The library marks text messages with a negative size, so this must not be used as a length.
    // The call after it passes a pointer that is not one of the slots.
    voice::rtcAudio(track, "text", -5, a);  // a text message
    voice::rtcAudio(track, reinterpret_cast<const char *>(rtp.data()), static_cast<int>(rtp.size()), &gRec);
    EXPECT_EQ(a->packets.size(), 2u);
}

TEST_F(VoiceRtcTest, CallbacksForAClosedConnectionChangeNothing) {
    Control(Hello(4, {{9, 1}}));
    voice::VoicePeer *p = SlotOf(9);
    ASSERT_NE(p, nullptr);
    // Read before the close, which clears them from the slot. They stand for what a late callback
    // of the library would still carry.
    const int oldPc = p->pc.load(), oldTrack = p->track.load();
    voice::closePeer(p[0]);
    EXPECT_EQ(gRec.Count("close"), 1);
    EXPECT_EQ(gRec.Count("delete"), 1);
    // The delete comes after the close and names the same connection.
    EXPECT_EQ(gRec.calls.back().id, oldPc);
    // The player comes back on a new connection; the old one's late callbacks find a mismatch.
    Control(Hello(4, {{9, 1}}));
    p = SlotOf(9);
    ASSERT_NE(p, nullptr);
    // The slot may be the very same one, so its address does not tell the old connection from the
    // new. The connection and track numbers do.
    ASSERT_NE(p->pc.load(), oldPc);
    voice::voiceRtcState(oldPc, RTC_CONNECTED, p);
    EXPECT_EQ(p->connected.load(), 0);
    const std::vector<uint8_t> rtp = Rtp(0x80, 111, 20);
    voice::rtcAudio(oldTrack, reinterpret_cast<const char *>(rtp.data()), static_cast<int>(rtp.size()), p);
    EXPECT_TRUE(p->packets.empty());
    // The same callback with the present connection number is accepted, so the refusals above come
    // from the mismatch.
    voice::voiceRtcState(p->pc.load(), RTC_CONNECTED, p);
    EXPECT_EQ(p->connected.load(), 1);
    voice::closePeer(*p);
    EXPECT_EQ(p->connected.load(), 0);
    // Id 0 marks a free slot, which is why it is not accepted as a player's id in a hello.
    EXPECT_EQ(p->id.load(), 0u);
}

TEST_F(VoiceRtcTest, TheRelayRouteIsChosenBySwitches) {
    // With this switch the connection is still made, but it may use only TURN routes. The other
    // switch, below, avoids connections altogether.
    setenv("KRV_VOICE_ICE_RELAY_TEST", "1", 1);
    Port_EnvResetForTest();
    Control(Hello(4, {{9, 1}}));
    EXPECT_EQ(gRec.config.iceTransportPolicy, RTC_TRANSPORT_POLICY_RELAY);
    voice::CloseAllPeers();
    // Outside test runs the relay-route switch does nothing.
    unsetenv("KRV_RENDER_TEST");
    Port_EnvResetForTest();
    Control(Hello(4, {{9, 1}}));
    EXPECT_EQ(gRec.config.iceTransportPolicy, RTC_TRANSPORT_POLICY_ALL);
    voice::CloseAllPeers();
    // A forced relay makes no connection, in test runs or not.
    setenv("KRV_VOICE_FORCE_RELAY", "", 1);
    Port_EnvResetForTest();
    gRec.calls.clear();
    Control(Hello(4, {{9, 1}, {12, 5}}));
    EXPECT_EQ(gRec.Count("create"), 0);
    // Both players keep their slots and stay in the relay mask, so forcing the relay changes the
    // route and not who is heard.
    EXPECT_EQ(SlotIds().size(), 2u);
    EXPECT_EQ(voice::RelayMask(), (1u << 1) | (1u << 5));
}

// ---- The library binding against the stand-in builds ----
TEST_F(VoiceRtcTest, WithoutAWholeLibraryEveryPeerIsRelayOnly) {
    // "Ready" means the library was loaded with what the binding needs. The refusing build passes
    // that and fails later, at each connection, so it differs from the others only in this column.
    struct Case {
        const char *what;
        const char *path;
        bool ready;
        bool forceRelay;
    } cases[] = {
        {"no library", "", false, false},
        {"no media tracks", FAKE_DATACHANNEL_NO_TRACK, false, false},
        {"refusing every connection", FAKE_DATACHANNEL_FAIL, true, false},
        {"relay forced", FAKE_DATACHANNEL, false, true},  // not even loaded
    };
    // The full library's count of connections made in this process.
    SDL_SharedObject *lib = SDL_LoadObject(FAKE_DATACHANNEL);
    ASSERT_NE(lib, nullptr);
    auto created = reinterpret_cast<int (*)()>(SDL_LoadFunction(lib, "fakeDataChannelCreated"));
    ASSERT_NE(created, nullptr);
    // Earlier tests in the process may have made connections, so only the difference counts.
    const int before = created();
    for (const Case &c : cases) {
        // Removes the recording entry points installed by the fixture; otherwise the binding would
        // not turn to the library file.
        voice::SetRtcEntriesForTest(nullptr);
        voice::SetRtcLibraryForTest(c.path);
        if (c.forceRelay) setenv("KRV_VOICE_FORCE_RELAY", "1", 1);
        else unsetenv("KRV_VOICE_FORCE_RELAY");
        Port_EnvResetForTest();
        Control(Hello(4, {{9, 0}, {12, 7}, {30, 9}}));
        EXPECT_EQ(SlotIds().size(), 3u) << c.what;
        for (uint32_t id : {9u, 12u, 30u}) EXPECT_EQ(SlotOf(id)->pc.load(), -1) << c.what;
        // Seats 0, 7 and 9 give 1 + 128 + 512 = 641: whatever the reason there is no connection,
        // the players are served by the relay.
        EXPECT_EQ(voice::RelayMask(), (1u << 0) | (1u << 7) | (1u << 9)) << c.what;
        EXPECT_EQ(voice::rtc.ready.load(), c.ready) << c.what;
        voice::CloseAllPeers();
    }
    EXPECT_EQ(created(), before) << "the forced relay made no connection";
    // Without the switch the same library opens one.
    unsetenv("KRV_VOICE_FORCE_RELAY");
    Port_EnvResetForTest();
    // The library path is still the full build from the last case, so removing the switch is the
    // only change that lets a connection through.
    Control(Hello(4, {{9, 0}}));
    EXPECT_GE(SlotOf(9)->pc.load(), 0);
    EXPECT_EQ(created(), before + 1);
    voice::CloseAllPeers();
    SDL_UnloadObject(lib);
}

// ---- Direct sessions: signals through the backend ----
struct Sent {
    uint32_t serial;
    std::string op;
    Sj args;
};
std::vector<Sent> gSent;
// Takes the place of the backend. Parsing runs without exceptions, so malformed arguments become a
// discarded value that fails the comparison in the test.
void SinkCommand(uint32_t serial, const char *op, const char *args) {
    gSent.push_back(Sent{serial, op, Sj::parse(args, nullptr, false)});
}
const std::string kGeneration = "00000000-0000-4000-a000-000000000042";

class VoiceDirectTest : public VoiceRtcTest {
protected:
    // Both the signalling and the session are given the same generation, since events naming
    // another one are passed over. Opus comes first because a direct offer reopens the slot,
    // decoder included.
    void SetUp() override {
        VoiceRtcTest::SetUp();
        ASSERT_TRUE(voice::opus.load()) << "a reopened slot needs a decoder: the test needs libopus.so.0";
        gSent.clear();
        voice::SetCommandSinkForTest(SinkCommand);
        voice::ResetSignaling(true, kGeneration);
        voice::DirectSessionSetUp(true, kGeneration);
        voice::DirectMedia() = true;
    }
    // Undoes the direct mode before the base class runs, and closes inbox 2, which one of the
    // tests opens, so no events are left for a later one.
    void TearDown() override {
        voice::DirectMedia() = false;
        voice::SetCommandSinkForTest(nullptr);
        voice::ResetSignaling(false, "");
        KrvSignal_Listen(2, 0);
        VoiceRtcTest::TearDown();
    }
    // A voice signal event's body from `from`.
    static Sj Event(uint32_t from, const std::string &kind, uint32_t revision, Sj body = Sj::object()) {
        // Revision 0 leaves the field out altogether, which is how the tests write a message
        // without a revision.
        if (revision) body["revision"] = revision;
        return Sj{{"generation", kGeneration}, {"from", from}, {"channel", "voice"}, {"kind", kind}, {"body", body}};
    }
    static void Apply(const Sj &event) { voice::directVoiceSignal(event); }
    // What the voice thread would see of a session. A manual room starts without a capability,
    // because its generation is learned only from the backend's descriptor.
    static voice::Snapshot Session(bool manual = false) {
        voice::Snapshot s;
        s.direct = true;
        s.manualRoom = manual;
        s.cap = manual ? "" : kGeneration;
        s.rendezvous = std::string(64, 'e');
        s.seat = 1;
        s.name = "Near";
        return s;
    }
    // The remote descriptions that reached the library, in order, so a test sees which ones were
    // accepted.
    std::vector<std::string> Remotes() const {
        std::vector<std::string> sdp;
        for (const Call &c : gRec.calls)
            if (c.what == "remote") sdp.push_back(c.a);
        return sdp;
    }
};

TEST_F(VoiceDirectTest, TheOfferingSideSendsRevisionsAndTakesOnlyItsAnswers) {
    // Self 4 with peers 9 (4 offers) and 2 (2 offers).
    Control(Hello(4, {{9, 1}, {2, 2}}));
    voice::VoicePeer *high = SlotOf(9), *low = SlotOf(2);
    ASSERT_TRUE(high && low);
    EXPECT_EQ(gRec.Count("local"), 1) << "only the offer to 9";
    // The first offer has revision 1. The slot of player 2 stays at 0 until an offer from that
    // side arrives.
    EXPECT_EQ(high->revision.load(), 1u);
    EXPECT_EQ(low->revision.load(), 0u);
    // The library's offer and candidate leave as "signal" commands with the revision.
    voice::rtcDescription(high->pc.load(), "v=0 four", "offer", high);
    voice::rtcCandidate(high->pc.load(), "candidate:1 1 UDP 1 127.0.0.1 4000 typ host", "voice", high);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0].serial, 30001u) << "the first command's serial";
    EXPECT_EQ(gSent[1].serial, 30002u);
    EXPECT_EQ(gSent[0].op, "signal");
    EXPECT_EQ(gSent[0].args, (Sj{{"generation", kGeneration},
                                 {"to", 9},
                                 {"channel", "voice"},
                                 {"kind", "offer"},
                                 {"body", {{"sdp", "v=0 four"}, {"revision", 1}}}}));
    EXPECT_EQ(gSent[1].args["kind"], "candidate");
    EXPECT_EQ(gSent[1].args["body"]["revision"], 1);
    EXPECT_EQ(gSent[1].args["body"]["mid"], "voice");
    // Pings and other messages never reach the backend.
    voice::post(Sj{{"type", "ping"}});
    // Without a player to address, the signal cannot be turned into a command and is dropped.
    voice::post(Sj{{"type", "signal"}, {"signal", {{"type", "offer"}}}});  // no peer named
    EXPECT_EQ(gSent.size(), 2u);

    // Answers: a stale revision, one from the peer that offers itself and one without a revision
    // are ignored; the current one is set.
    Apply(Event(9, "answer", 2, {{"sdp", "v=0 stale"}}));
    Apply(Event(9, "answer", 0, {{"sdp", "v=0 none"}}));
    Apply(Event(2, "answer", 1, {{"sdp", "v=0 from two"}}));
    Apply(Event(9, "answer", 1, {{"sdp", "v=0 nine"}}));
    // One out of four answers was set. Taking a stale one would pair this offer with a description
    // meant for another connection.
    EXPECT_EQ(Remotes(), std::vector<std::string>{"v=0 nine"});
    // The current revision's candidates go in; older ones do not.
    Apply(Event(9, "candidate", 1, {{"candidate", "c-now"}, {"mid", "voice"}}));
    Apply(Event(9, "candidate", 0, {{"candidate", "c-none"}, {"mid", "voice"}}));
    ASSERT_EQ(gRec.Count("candidate"), 1);
    // Unknown peers and kinds change nothing.
    Apply(Event(30, "answer", 1, {{"sdp", "v=0"}}));
    Apply(Event(9, "pranswer", 1, {{"sdp", "v=0"}}));
    EXPECT_EQ(Remotes().size(), 1u);
}

TEST_F(VoiceDirectTest, TheAnsweringSideTakesOffersByRevisionAndKeepsEarlyCandidates) {
    Control(Hello(9, {{4, 1}}));
    ASSERT_NE(SlotOf(4), nullptr);
    EXPECT_EQ(gRec.Count("local"), 0) << "9 never offers to 4";
    // Candidates of revision 5 come before their offer: 24 are kept, the 25th is dropped.
    for (int i = 0; i < 25; i++)
        Apply(Event(4, "candidate", 5, {{"candidate", "c" + std::to_string(i)}, {"mid", "voice"}}));
    // These candidates are held apart from the connection, because the offer they belong to will
    // open a new one.
    EXPECT_EQ(voice::PendingCandidatesForTest(4), 24u);
    EXPECT_EQ(gRec.Count("candidate"), 0);
    // Offer 3: a fresh connection answers it; offer 2 after it, and offer 3 again, are ignored.
    Apply(Event(4, "offer", 3, {{"sdp", "v=0 r3"}}));
    const int created = gRec.Count("create");
    // One connection came from the hello and one from offer 3. In a direct session an offer
    // replaces the connection, unlike on the relay, where it is answered on the one already open.
    EXPECT_EQ(created, 2);
    EXPECT_EQ(SlotOf(4)->revision.load(), 3u);
    Apply(Event(4, "offer", 2, {{"sdp", "v=0 r2"}}));
    Apply(Event(4, "offer", 3, {{"sdp", "v=0 r3 again"}}));
    EXPECT_EQ(Remotes(), std::vector<std::string>{"v=0 r3"});
    EXPECT_EQ(gRec.Count("create"), created);
    // Offer 3 releases only candidates of its own revision; those of revision 5 would not fit its
    // connection.
    EXPECT_EQ(voice::PendingCandidatesForTest(4), 24u) << "still waiting for offer 5";
    // Offer 5: set, answered, and the kept candidates applied right after it, in order.
    gRec.calls.clear();
    Apply(Event(4, "offer", 5, {{"sdp", "v=0 r5"}}));
    std::vector<std::string> order;
    for (const Call &c : gRec.calls)
        if (c.what == "remote" || c.what == "local" || c.what == "candidate") order.push_back(c.what + ":" + c.a);
    // One remote description, one answer and 24 candidates. The description has to come first, as
    // the library needs it before it can use a candidate.
    ASSERT_EQ(order.size(), 26u);
    EXPECT_EQ(order[0], "remote:v=0 r5");
    EXPECT_EQ(order[1], "local:answer");
    for (int i = 0; i < 24; i++) EXPECT_EQ(order[2 + i], "candidate:c" + std::to_string(i));
    EXPECT_EQ(voice::PendingCandidatesForTest(4), 0u);
    // The answer leaves with the offer's revision.
    voice::rtcDescription(SlotOf(4)->pc.load(), "v=0 answer", "answer", SlotOf(4));
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].args["kind"], "answer");
    EXPECT_EQ(gSent[0].args["body"]["revision"], 5);
}

TEST_F(VoiceDirectTest, PeersNotConnectedAreRepairedOnTheirTimers) {
    UseClock(10000);
    Control(Hello(4, {{9, 1}}));
    voice::VoicePeer *p = SlotOf(9);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->revision.load(), 1u);
    // A restart request within a second of the offer does nothing; after it, a new offer.
    gNow = 10999;
    Apply(Event(9, "restart", 0));
    EXPECT_EQ(gRec.Count("create"), 1);
    gNow = 11001;
    Apply(Event(9, "restart", 0));
    EXPECT_EQ(gRec.Count("create"), 2);
    // The new offer is made at 11001, and the repair timer below counts from there.
    EXPECT_EQ(SlotOf(9)->revision.load(), 2u);
    // The offering side's repair: a new offer 5 s after the last, not before; none while connected.
    voice::ThreadState t;
    const voice::Snapshot s = Session();
    // 4,999 ms after the last offer, so nothing is due. At 16001 the five seconds are full and
    // revision 3 goes out.
    gNow = 16000;
    voice::DirectStep(t, s);
    EXPECT_EQ(gRec.Count("create"), 2);
    gNow = 16001;
    voice::DirectStep(t, s);
    EXPECT_EQ(gRec.Count("create"), 3);
    EXPECT_EQ(SlotOf(9)->revision.load(), 3u);
    voice::voiceRtcState(SlotOf(9)->pc.load(), RTC_CONNECTED, SlotOf(9));
    // Almost 14 seconds after the last offer the timer has long run out, so it is the connected
    // state that holds back another one.
    gNow = 30000;
    voice::DirectStep(t, s);
    EXPECT_EQ(gRec.Count("create"), 3);

    // The answering side asks for a restart at once and then every 5 s.
    voice::CloseAllPeers();
    // As player 9 this side may not offer, so all it can do is ask player 4 to start again.
    Control(Hello(9, {{4, 1}}));
    gSent.clear();
    voice::DirectStep(t, s);
    // The first request left at 30000. This is 4,999 ms later and sends nothing; the step at 35000
    // sends the second.
    gNow = 34999;
    voice::DirectStep(t, s);
    gNow = 35000;
    voice::DirectStep(t, s);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0].args, (Sj{{"generation", kGeneration},
                                 {"to", 4},
                                 {"channel", "voice"},
                                 {"kind", "restart"},
                                 {"body", Sj::object()}}));
}

TEST_F(VoiceDirectTest, TheInboxCarriesSignalsOfThisRoomAndTheManualRoomsDescriptor) {
    // Inbox 2 must be open before events are put into it; the steps below read from there.
    KrvSignal_Listen(2, 1);
    voice::ThreadState t;
    Control(Hello(9, {{4, 1}}));
    // Only "krv.signal" events of this generation and the voice channel are applied.
    Sj other = Event(4, "offer", 1, {{"sdp", "v=0 other room"}});
    other["generation"] = "00000000-0000-4000-a000-000000000099";
    Sj duel = Event(4, "offer", 1, {{"sdp", "v=0 duel"}});
    duel["channel"] = "duel";
    krvsignal::emit(2, Sj{{"event", "krv.signal"}, {"body", other}});
    krvsignal::emit(2, Sj{{"event", "krv.signal"}, {"body", duel}});
    krvsignal::emit(2, Sj{{"event", "reply"}, {"body", Event(4, "offer", 1, {{"sdp", "v=0 reply"}})}});
    krvsignal::emit(2, Sj{{"event", "krv.signal"}, {"body", "text"}});
    krvsignal::emit(2, Sj{{"event", "krv.signal"}, {"body", Event(4, "offer", 1, {{"sdp", "v=0 here"}})}});
    voice::DirectStep(t, Session());
    EXPECT_EQ(Remotes(), std::vector<std::string>{"v=0 here"});
    char buf[64];
    EXPECT_EQ(KrvSignal_Read(2, buf, sizeof buf), 0) << "the inbox was read";

    // A manual room asks for its room every 5 s while unauthorised, and passes the descriptor on.
    voice::CloseAllPeers();
    // Id 0 means not yet authorised, the state in which a manual room keeps asking for its
    // descriptor.
    voice::SelfId() = 0;
    UseClock(50000);
    gSent.clear();
    const voice::Snapshot manual = Session(true);
    voice::DirectStep(t, manual);
    // 4,999 ms after the first request, so there is still one; the step at 55000 adds the second.
    gNow = 54999;
    voice::DirectStep(t, manual);
    EXPECT_EQ(gSent.size(), 1u);
    gNow = 55000;
    voice::DirectStep(t, manual);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[1].op, "voice");
    // The rendezvous text goes out as the token, along with the player's seat and name.
    EXPECT_EQ(gSent[1].args, (Sj{{"token", std::string(64, 'e')}, {"seat", 1}, {"name", "Near"}}));
    const Sj descriptor = {{"generation", kGeneration},
                           {"self", 1},
                           {"members", {{{"peer", 1}, {"name", "Near"}}, {{"peer", 2}, {"name", "Far"}}}},
                           {"wire", "krv-voice-direct-1"}};
    krvsignal::emit(2, Sj{{"event", "reply"}, {"serial", 30002}, {"body", descriptor}});
    voice::DirectStep(t, manual);
    {
        // The step has stored the descriptor in the shared state, read here under its lock. The
        // generation becomes the capability that the manual session lacked, and the member list is
        // kept as text.
        std::lock_guard<std::mutex> guard(voice::V().lock);
        EXPECT_TRUE(voice::V().direct);
        EXPECT_TRUE(voice::V().manualRoom);
        EXPECT_EQ(voice::V().cap, kGeneration);
        EXPECT_NE(voice::V().directRoster.find("\"self\":1"), std::string::npos);
    }
    // Peer 1 leases the room at once and then once a minute.
    voice::SelfId() = 1;
    gSent.clear();
    voice::DirectStep(t, manual);
    // The first lease was sent at 55000, so 59,999 ms have passed here and the minute is full at
    // 115000.
    gNow = 114999;
    voice::DirectStep(t, manual);
    gNow = 115000;
    voice::DirectStep(t, manual);
    std::vector<std::string> ops;
    for (const Sent &c : gSent) ops.push_back(c.op);
    // Only leases are sent: once this side has an id, the requests for the room stop.
    EXPECT_EQ(ops, (std::vector<std::string>{"lease", "lease"}));
}

}  // namespace
