// The peer frame: session words, layout, acceptance from a channel and from the link's
// websocket, the sending rule, and both transports' round trips with their sample rings.
#include <gtest/gtest.h>

#include <cstring>

#include "port/signal/curl_ws.h"
#include "rtc_fixture.h"
#include "support/loop_server.h"

namespace {
// Reads four bytes with the lowest first, whatever the machine's byte order. The top byte is cast
// to u32 before the shift because a value such as 0x89 moved up by 24 does not fit a signed int;
// the other three do.
u32 Get32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
// Writes byte by byte, lowest first, so 0x11223344 becomes 44 33 22 11 on any machine. The damage
// cases below use it to overwrite single words inside a finished frame.
void Put32(u8 *p, u32 v) {
    for (int i = 0; i < 4; i++) p[i] = static_cast<u8>(v >> (8 * i));
}

// Builds a record as the senders do: everything is zeroed first, so a field the caller does not
// name is 0 and whole records can be compared with memcmp.
void Payload(u8 *payload, u32 command, u32 epoch, u32 arg = 0, u32 arg2 = 0) {
    memset(payload, 0, kPeerPayloadBytes);
    Put32(payload, kPayloadLead);
    Put32(payload + kPayloadCommandAt, command);
    Put32(payload + kPayloadEpochAt, epoch);
    Put32(payload + kPayloadArgAt, arg);
    Put32(payload + kPayloadArg2At, arg2);
}

// One generation text and what reading it must give. `room` picks the parser, since the two
// transports use different forms; `lo` and `hi` are only looked at when `ok` is true.
struct WordsCase {
    const char *generation;
    bool room;
    bool ok;
    u32 lo, hi;
};

class PeerWordsFromGeneration : public ::testing::TestWithParam<WordsCase> {};

TEST_P(PeerWordsFromGeneration, ReadsEachTransportsForm) {
    const WordsCase &c = GetParam();
    // Seeded with values that no accepted case expects, so a parser that reports success without
    // writing both words fails here.
    PeerWords w{0xDEAD, 0xBEEF};
    EXPECT_EQ(c.room ? PeerFrame_RoomWords(c.generation, &w) : PeerFrame_LinkWords(c.generation, &w), c.ok);
    // A refused text promises nothing about the contents of the words, so they are not compared.
    if (!c.ok) return;
    EXPECT_EQ(w.lo, c.lo);
    EXPECT_EQ(w.hi, c.hi);
}

// The room form is 32 digits, with or without the dashes, in either letter case; its first eight
// digits go to `lo` and the next eight to `hi`. The link form is exactly 16 digits the other way
// round: 0123456789abcdef gives hi 0x01234567 and lo 0x89ABCDEF. The last two link texts have the
// right length but hold a character that is not a digit, which the link parser refuses where the
// room parser would stop and keep what it had.
INSTANTIATE_TEST_SUITE_P(
    Generations, PeerWordsFromGeneration,
    ::testing::Values(WordsCase{"01234567-89ab-cdef-0123-456789abcdef", true, true, 0x01234567, 0x89ABCDEF},
                      WordsCase{"0123456789ABCDEF0123456789abcdef", true, true, 0x01234567, 0x89ABCDEF},
                      // reading stops at the first character that is not a hexadecimal digit
                      WordsCase{"0123zzzz-89ab-cdef-0123-456789abcdef", true, true, 0x123, 0x89ABCDEF},
                      WordsCase{"01234567-89ab-cdef-0123-456789abcde", true, false, 0, 0},
                      WordsCase{"01234567-89ab-cdef-0123-456789abcdef0", true, false, 0, 0},
                      WordsCase{"", true, false, 0, 0},
                      WordsCase{"0123456789abcdef", false, true, 0x89ABCDEF, 0x01234567},
                      WordsCase{"0123456789abcde", false, false, 0, 0},
                      WordsCase{"0123456789abcdef0", false, false, 0, 0},
                      WordsCase{"0123456789abcdeg", false, false, 0, 0},
                      WordsCase{"01234567-9abcdef", false, false, 0, 0}));

TEST(PeerWordsFromGeneration, NullIsRefused) {
    PeerWords w;
    EXPECT_FALSE(PeerFrame_RoomWords(nullptr, &w));
    EXPECT_FALSE(PeerFrame_LinkWords(nullptr, &w));
}

// Pins the byte offsets both ends depend on: magic at 0, the low word at 4, the high word at 8,
// the sender at 12 and the record from 16 on. A change here breaks frames exchanged with a program
// that keeps the old layout.
TEST(PeerFrameLayout, MagicWordsSenderThenTheRecord) {
    u8 payload[kPeerPayloadBytes];
    // A pattern in which neighbouring bytes differ, so a record copied one byte off does not
    // compare equal.
    for (int i = 0; i < kPeerPayloadBytes; i++) payload[i] = static_cast<u8>(i * 7);
    u8 frame[kPeerFrameBytes];
    // The buffer starts filled with a byte that the header values do not contain, so a header
    // field that was never written shows up.
    memset(frame, 0xEE, sizeof frame);
    PeerFrame_Build(kRoomFrameMagic, {0x11223344, 0x55667788}, 9, payload, frame);
    EXPECT_EQ(memcmp(frame, "VXP2", 4), 0);
    EXPECT_EQ(Get32(frame + 4), 0x11223344u);
    EXPECT_EQ(Get32(frame + 8), 0x55667788u);
    EXPECT_EQ(Get32(frame + 12), 9u);
    EXPECT_EQ(memcmp(frame + 16, payload, kPeerPayloadBytes), 0);
    PeerFrame_Build(kLinkFrameMagic, {1, 2}, 3, payload, frame);
    EXPECT_EQ(memcmp(frame, "TLK1", 4), 0);
}

// ---- acceptance ----
enum class Damage { None, Short, Long, OtherChannel, Magic, Lo, Hi, Sender, Lead, FreeRecord };

// One frame to offer to the acceptance check. `onControl` chooses the channel it arrives on and
// `damage` the single thing that is wrong with it, so a refusal points at one rule.
struct AcceptCase {
    const char *name;
    RtcSide side;
    bool onControl;
    Damage damage;
    bool accepted;
};

// Sets up one session and one connected peer by writing the fields directly, without loading a
// library or opening a channel: acceptance depends on the records, not on a live connection. The
// channel numbers 11 and 12 are made up.
class PeerFrameAcceptance : public ::testing::TestWithParam<AcceptCase> {
protected:
    void SetUp() override {
        PeerRtc_ResetForTest();
        PeerRtc_Start(GetParam().side);
        RtcSession &s = PeerRtc_Session(GetParam().side);
        s.words = {0x01234567, 0x89ABCDEF};
        s.self = 1;
        // Slot 2 holds member 42, so code that mixed up the slot number and the member number
        // would refuse the good frames.
        p = PeerRtc_Peer(GetParam().side, 2);
        p->member = 42;
        p->control = 11;
        // The room tells its two channels apart by `control` and `input`, while the link has the
        // one in `channel`. All are set for both sides; a link frame arriving on 11 must therefore
        // be refused although `control` has that number.
        p->input = 12;
        p->channel = 12;
    }
    void TearDown() override {
        // Puts the record back to free, with no member and -1 for no channel, before the reset,
        // because the numbers above never came from a library.
        p->member = 0;
        p->control = p->input = p->channel = -1;
        PeerRtc_ResetForTest();
    }
    RtcPeer *p = nullptr;
};

// Starts from a frame that is right in every field and then spoils at most one thing. An accepted
// frame must hand back the record unchanged, and it counts as reliable only when it came over the
// room's control channel.
TEST_P(PeerFrameAcceptance, ChecksEveryField) {
    const AcceptCase &c = GetParam();
    const u32 magic = c.side == RtcSide::Room ? kRoomFrameMagic : kLinkFrameMagic;
    u8 payload[kPeerPayloadBytes];
    Payload(payload, 11, 3, 77);
    RtcEvent e{};
    e.kind = RtcEventKind::Message;
    e.dc = c.onControl ? 11 : 12;
    e.size = kPeerFrameBytes;
    PeerFrame_Build(magic, {0x01234567, 0x89ABCDEF}, 42, payload, e.bytes);
    switch (c.damage) {
    case Damage::None: break;
    // Both sides of the exact size are tried, since a frame one byte longer still has a valid
    // header and record in front.
    case Damage::Short: e.size = kPeerFrameBytes - 1; break;
    case Damage::Long: e.size = kPeerFrameBytes + 1; break;
    // 13 is neither of the peer's channels.
    case Damage::OtherChannel: e.dc = 13; break;
    // The wrong magic is the other transport's, so a room frame cannot pass as a link frame or the
    // reverse.
    case Damage::Magic: Put32(e.bytes, magic == kRoomFrameMagic ? kLinkFrameMagic : kRoomFrameMagic); break;
    // One less than the session's low word. The next case does the same to the high word, so both
    // must be compared.
    case Damage::Lo: Put32(e.bytes + 4, 0x01234566); break;
    case Damage::Hi: Put32(e.bytes + 8, 0x89ABCDEE); break;
    case Damage::Sender: Put32(e.bytes + 12, 43); break;
    case Damage::Lead: Put32(e.bytes + 16, 0x54540008); break;
    // A free record has member 0, so a frame that names sender 0 would match it if only the two
    // numbers were compared. The record must also be in use.
    case Damage::FreeRecord:
        p->member = 0;
        Put32(e.bytes + 12, 0);
        break;
    }
    bool reliable = false;
    const u8 *out = PeerFrame_Accept(c.side, *p, e, &reliable);
    EXPECT_EQ(out != nullptr, c.accepted);
    if (!out) return;
    EXPECT_EQ(memcmp(out, payload, kPeerPayloadBytes), 0);
    EXPECT_EQ(reliable, c.side == RtcSide::Room && c.onControl);
}

// The link gets fewer cases. Its own ones are the magic, and "LinkNotItsChannel", where an
// undamaged frame is refused because it came in on 11 instead of 12.
INSTANTIATE_TEST_SUITE_P(
    Frames, PeerFrameAcceptance,
    ::testing::Values(AcceptCase{"RoomControl", RtcSide::Room, true, Damage::None, true},
                      AcceptCase{"RoomInput", RtcSide::Room, false, Damage::None, true},
                      AcceptCase{"RoomShort", RtcSide::Room, false, Damage::Short, false},
                      AcceptCase{"RoomLong", RtcSide::Room, false, Damage::Long, false},
                      AcceptCase{"RoomOtherChannel", RtcSide::Room, false, Damage::OtherChannel, false},
                      AcceptCase{"RoomMagic", RtcSide::Room, true, Damage::Magic, false},
                      AcceptCase{"RoomLo", RtcSide::Room, true, Damage::Lo, false},
                      AcceptCase{"RoomHi", RtcSide::Room, true, Damage::Hi, false},
                      AcceptCase{"RoomSender", RtcSide::Room, true, Damage::Sender, false},
                      AcceptCase{"RoomLead", RtcSide::Room, true, Damage::Lead, false},
                      AcceptCase{"RoomFreeRecord", RtcSide::Room, true, Damage::FreeRecord, false},
                      AcceptCase{"Link", RtcSide::Link, false, Damage::None, true},
                      AcceptCase{"LinkNotItsChannel", RtcSide::Link, true, Damage::None, false},
                      AcceptCase{"LinkMagic", RtcSide::Link, false, Damage::Magic, false},
                      AcceptCase{"LinkSender", RtcSide::Link, false, Damage::Sender, false},
                      AcceptCase{"LinkShort", RtcSide::Link, false, Damage::Short, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A relayed frame has no channel that tells who sent it, so the sender is looked up among the
// link's peers. This player is 1 and the one known peer is 3.
TEST(PeerFrameRelay, SenderMustBeAKnownPeerOtherThanThisPlayer) {
    PeerRtc_ResetForTest();
    PeerRtc_Start(RtcSide::Link);
    RtcSession &s = PeerRtc_Session(RtcSide::Link);
    s.words = {5, 6};
    s.self = 1;
    PeerRtc_Peer(RtcSide::Link, 0)->member = 3;
    u8 payload[kPeerPayloadBytes], frame[kPeerFrameBytes], out[kPeerPayloadBytes];
    Payload(payload, 101, 0);
    u32 sender = 0;
    struct {
        u32 magic, from;
        size_t size;
        // In order: the good frame, this player's own number, a number no peer has, 0 (which free
        // records carry), the room's magic, and a frame one byte short.
        bool ok;
    } cases[] = {{kLinkFrameMagic, 3, kPeerFrameBytes, true},      {kLinkFrameMagic, 1, kPeerFrameBytes, false},
                 {kLinkFrameMagic, 4, kPeerFrameBytes, false},     {kLinkFrameMagic, 0, kPeerFrameBytes, false},
                 {kRoomFrameMagic, 3, kPeerFrameBytes, false},     {kLinkFrameMagic, 3, kPeerFrameBytes - 1, false}};
    for (const auto &c : cases) {
        PeerFrame_Build(c.magic, {5, 6}, c.from, payload, frame);
        EXPECT_EQ(PeerFrame_AcceptRelay(frame, c.size, out, &sender), c.ok) << c.from << " " << c.size;
    }
    // The session words are 5 and 6, so only the high word is off here. The same frame with the
    // right words is then accepted, which shows that the word was the reason.
    PeerFrame_Build(kLinkFrameMagic, {5, 7}, 3, payload, frame);
    EXPECT_FALSE(PeerFrame_AcceptRelay(frame, kPeerFrameBytes, out, &sender));
    PeerFrame_Build(kLinkFrameMagic, {5, 6}, 3, payload, frame);
    EXPECT_TRUE(PeerFrame_AcceptRelay(frame, kPeerFrameBytes, out, &sender));
    EXPECT_EQ(sender, 3u);
    PeerRtc_Peer(RtcSide::Link, 0)->member = 0;
    PeerRtc_ResetForTest();
}

// ---- sending through the stand-in ----
class PeerFrameSending : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
        folder = RtcProgramFolder("sending", FAKE_DATACHANNEL);
        RtcStartSide(RtcSide::Room, folder);
        fake = FakeRtcOf(folder);
        ASSERT_NE(fake.setBuffered, nullptr);
        pair.side = RtcSide::Room;
        ASSERT_TRUE(pair.Connect());
    }
    void TearDown() override { PeerRtc_ResetForTest(); }
    // Sends frame `n` and says whether `b` accepted it, and on which channel.
    int Arrived(u32 n, bool reliable, bool *sent) {
        // The result is 0 when frame `n` did not reach `b`, 1 when it came over the input channel
        // and 2 when it came over the control channel. `sent` separately gives what PeerRtc_Send
        // reported.
        u8 payload[kPeerPayloadBytes];
        Payload(payload, 101, 7, n);
        *sent = PeerRtc_Send(pair.a, payload, reliable);
        // Messages of an earlier call are dropped first, so the wait below ends on something new.
        // A refused frame is given just 300 ms, because there the expected outcome is that nothing
        // comes.
        pair.messages.clear();
        pair.PumpUntil([&] { return !pair.messages.empty(); }, *sent ? 5000 : 300);
        // The datagram path may lag: a short settle so a frame that was not sent cannot show up.
        SDL_Delay(20);
        PeerRtc_Drain(RtcSide::Room, RtcPair::OnEvent, &pair);
        int got = 0;
        for (const RtcEvent &e : pair.messages) {
            bool rel = false;
            // The pair collects messages of both ends; slot 1 is `b`. Other slots are skipped, and
            // the number in the record must equal `n`, so a late frame from an earlier call is not
            // mistaken for this one.
            const u8 *out = e.slot == 1 ? PeerFrame_Accept(RtcSide::Room, *pair.b, e, &rel) : nullptr;
            if (out && Get32(out + 12) == n) got = rel ? 2 : 1;
        }
        return got;
    }
    std::string folder;
    FakeRtcControls fake;
    RtcPair pair{};
};

TEST_F(PeerFrameSending, FramesArriveOnTheirChannel) {
    bool sent = false;
    EXPECT_EQ(Arrived(1, true, &sent), 2);
    EXPECT_TRUE(sent);
    EXPECT_EQ(Arrived(2, false, &sent), 1);
    EXPECT_TRUE(sent);
}

// The limit itself is still allowed: at kRtcBufferedMax the frame goes out, one byte above it is
// refused. A refused input frame is lost for good and not queued.
TEST_F(PeerFrameSending, MoreThan65535BufferedBytesDropTheFrame) {
    bool sent = false;
    fake.setBuffered(pair.a->input.load(), kRtcBufferedMax + 1);
    EXPECT_EQ(Arrived(3, false, &sent), 0);
    EXPECT_FALSE(sent);
    fake.setBuffered(pair.a->input.load(), kRtcBufferedMax);
    EXPECT_EQ(Arrived(4, false, &sent), 1);
    EXPECT_TRUE(sent);
    // The dropped frame was not kept for later.
    fake.setBuffered(pair.a->input.load(), 0);
    // Number 103 differs from the dropped 3, so if 3 had been held back and sent along now, the
    // loop below would find it.
    EXPECT_EQ(Arrived(3 + 100, false, &sent), 1);
    for (const RtcEvent &e : pair.messages) EXPECT_NE(Get32(e.bytes + 16 + 12), 3u);
}

TEST_F(PeerFrameSending, NoChannelOrClosedChannelSendsNothing) {
    u8 payload[kPeerPayloadBytes];
    Payload(payload, 101, 7);
    RtcPeer *free = PeerRtc_Peer(RtcSide::Room, 5);
    EXPECT_FALSE(PeerRtc_Send(free, payload, true));
    // The handle is noted before the other end closes, so the wait can go on asking the library
    // about the same channel. Closing takes effect some time later, hence the pumping before the
    // send is tried.
    const int input = pair.a->input.load();
    PeerRtc_Close(pair.b);
    EXPECT_TRUE(pair.PumpUntil([&] { return !PeerRtc_Lib(RtcSide::Room).rtcIsOpen(input); }));
    EXPECT_FALSE(PeerRtc_Send(pair.a, payload, false));
    EXPECT_FALSE(PeerRtc_SendFrame(RtcSide::Room, -1, payload));
}

// ---- round trips, peer room ----
class RoomPing : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
        PeerRtc_Start(RtcSide::Room);
        p = PeerRtc_Peer(RtcSide::Room, 0);
        p->member = 2;
    }
    void TearDown() override {
        p->member = 0;
        PeerRtc_ResetForTest();
    }
    // Feeds in a pong for `serial` received at `at`, and tells whether it was counted. A new
    // measured value shows that, and so does a cleared `probeAt`, which covers a pong that
    // measures the same time as the one before.
    bool Pong(u32 serial, u64 at, u32 epoch = 0) {
        u8 payload[kPeerPayloadBytes];
        Payload(payload, 108, epoch, serial);
        const int before = p->measuredPing;
        EXPECT_TRUE(RoomPing_Handle(p, payload, at));
        return p->measuredPing != before || p->probeAt == 0;
    }
    RtcPeer *p = nullptr;
};

// A pong offered while serial 5 is the latest ping. `probeAt` is when that ping left, with 0
// meaning that none is outstanding, and the expected measure is `at` minus `probeAt`.
struct PongCase {
    const char *name;
    u64 probeAt;
    u32 serial;
    u64 at;
    int measured;  // -1: not counted
};

// Adds parameters to the existing fixture, so its SetUp and TearDown still run for each case.
class RoomPongCounting : public RoomPing, public ::testing::WithParamInterface<PongCase> {};

TEST_P(RoomPongCounting, CountsOnlyATimelyPongOfTheOutstandingPing) {
    const PongCase &c = GetParam();
    p->probe = 5;
    p->probeAt = c.probeAt;
    u8 payload[kPeerPayloadBytes];
    Payload(payload, 108, 99, c.serial);  // any epoch counts in the peer room
    // A pong that is not counted is still a ping command, so the handler returns true and the
    // caller must not treat the record as game data.
    EXPECT_TRUE(RoomPing_Handle(p, payload, c.at));
    EXPECT_EQ(p->measuredPing, c.measured);
    // A counted pong stores its arrival time and clears `probeAt`, so the same pong cannot count
    // twice. One that does not count leaves the outstanding ping as it was, and the right answer
    // can still come.
    EXPECT_EQ(p->pingAt, c.measured >= 0 ? c.at : 0u);
    EXPECT_EQ(p->probeAt, c.measured >= 0 ? 0u : c.probeAt);
}

// With the ping sent at 1000, a pong at 3999 measures 2999 and counts, while one at 4000 is 3000
// ms old and does not. A pong at 999 lies before its ping; the times are unsigned, so a plain
// subtraction would wrap to a huge number.
INSTANTIATE_TEST_SUITE_P(Pongs, RoomPongCounting,
                         ::testing::Values(PongCase{"Timely", 1000, 5, 1040, 40}, PongCase{"Last", 1000, 5, 3999, 2999},
                                           PongCase{"ThreeSecondsLate", 1000, 5, 4000, -1},
                                           PongCase{"StaleSerial", 1000, 4, 1040, -1},
                                           PongCase{"NoPingOutstanding", 0, 5, 1040, -1},
                                           PongCase{"BeforeItsPing", 1000, 5, 999, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoomPing, GuestReportsTheSmallestOfTheLastEightSamples) {
    EXPECT_EQ(RoomPing_Ping(), -1);
    for (u32 s : {80u, 60u, 95u}) RoomPing_Sample(s);
    EXPECT_EQ(RoomPing_Ping(), 60);
    // Eight samples fill the ring and push out 80, 60 and 95, so the smallest rises from 60 to
    // 100.
    for (int i = 0; i < 8; i++) RoomPing_Sample(100);
    EXPECT_EQ(RoomPing_Ping(), 100);
    RoomPing_Sample(10000);  // too long: dropped
    EXPECT_EQ(RoomPing_Ping(), 100);
    // 9999 is the longest sample that is kept. It does not change the smallest, and the count
    // stays at 8 because the ring is full.
    RoomPing_Sample(9999);
    EXPECT_EQ(RoomPing_Ping(), 100);
    EXPECT_EQ(PeerRtc_Session(RtcSide::Room).ring.count, 8);
}

TEST_F(RoomPing, GuestPongFeedsTheRingAndTheHostsDoesNot) {
    p->probe = 1;
    p->probeAt = 100;
    EXPECT_TRUE(Pong(1, 150));
    EXPECT_EQ(RoomPing_Ping(), 50);
    // The same record now answers as the host's. The 30 ms pong updates the peer's own measure but
    // not the ring: had it gone in, the smallest would have dropped from 50 to 30.
    PeerRtc_Session(RtcSide::Room).host = true;
    p->probe = 2;
    p->probeAt = 200;
    EXPECT_TRUE(Pong(2, 230));
    EXPECT_EQ(p->measuredPing, 30);
    EXPECT_EQ(RoomPing_Ping(), 50);
}

// The host looks at the latest measure of each peer and reports the worst one that is fresh
// enough. At 12999 the 90 is 3999 ms old and still counts; at 13000 it is 4000 ms old and the 40
// is left; at 14000 that has aged out too and the result is -1.
TEST_F(RoomPing, HostReportsItsLargestSampleAtMost3999MsOld) {
    RtcPeer *q = PeerRtc_Peer(RtcSide::Room, 1);
    q->member = 3;
    p->measuredPing = 40;
    p->pingAt = 10000;
    q->measuredPing = 90;
    q->pingAt = 9000;
    EXPECT_EQ(RoomPing_HostPing(12999), 90);
    EXPECT_EQ(RoomPing_HostPing(13000), 40);
    EXPECT_EQ(RoomPing_HostPing(13999), 40);
    EXPECT_EQ(RoomPing_HostPing(14000), -1);
    // TearDown frees only `p`, so the second record is freed here.
    q->member = 0;
}

TEST_F(RoomPing, OtherCommandsAreNotPings) {
    u8 payload[kPeerPayloadBytes];
    Payload(payload, 101, 0);
    EXPECT_FALSE(RoomPing_Handle(p, payload, 5));
}

// Probing and answering over a connection of the stand-in.
TEST(RoomPingConnected, ProbesEveryThreeSecondsAndAnswersAtOnce) {
    Test_ClearSwitches();
    PeerRtc_ResetForTest();
    const std::string folder = RtcProgramFolder("room_ping", FAKE_DATACHANNEL);
    RtcStartSide(RtcSide::Room, folder);
    RtcPair pair{};
    pair.side = RtcSide::Room;
    ASSERT_TRUE(pair.Connect());
    // Both records are probed; what record 1 receives is record 0's ping.
    RoomPing_Probe(10000);
    const u32 serial = pair.a->probe;
    EXPECT_EQ(pair.a->probeAt, 10000u);
    RtcEvent ping{};
    // The copy starts zeroed with slot 0, so the condition holds once a message for slot 1 has
    // been copied. The copy is needed later, after the list has been cleared.
    ASSERT_TRUE(pair.PumpUntil([&] {
        for (const RtcEvent &e : pair.messages)
            if (e.slot == 1) ping = e;
        return ping.slot == 1;
    }));
    EXPECT_FALSE(ping.reliable);
    EXPECT_EQ(Get32(ping.bytes + 16 + kPayloadCommandAt), 107u);
    EXPECT_EQ(Get32(ping.bytes + 16 + kPayloadArgAt), serial);
    EXPECT_EQ(Get32(ping.bytes + 16 + kPayloadEpochAt), 7u);

    // Outstanding and younger than 3,000 ms: no new ping; then one.
    RoomPing_Probe(12999);
    EXPECT_EQ(pair.a->probe, serial);
    RoomPing_Probe(13000);
    EXPECT_GT(pair.a->probe, serial);

    // The answer is the ping with only its command changed, on the input channel.
    pair.messages.clear();
    // The pair merely collects messages, so the test hands the ping to the handler itself, as
    // record 1. The record starts 16 bytes into the frame, after the header.
    EXPECT_TRUE(RoomPing_Handle(pair.b, ping.bytes + 16, ping.at));
    ASSERT_TRUE(pair.PumpUntil([&] {
        for (const RtcEvent &e : pair.messages)
            if (e.slot == 0 && Get32(e.bytes + 16 + kPayloadCommandAt) == 108) return true;
        return false;
    }));
    for (const RtcEvent &e : pair.messages) {
        // Record 0 may also have received record 1's own pings, which carry 107, so both the slot
        // and the command are checked.
        if (e.slot != 0 || Get32(e.bytes + 16 + kPayloadCommandAt) != 108) continue;
        EXPECT_FALSE(e.reliable);
        // The comparison starts at byte 8, after the lead and the command, so the epoch, the
        // serial and all that follows must come back as they were sent.
        EXPECT_EQ(memcmp(e.bytes + 16 + 8, ping.bytes + 16 + 8, kPeerPayloadBytes - 8), 0);
    }

    // A failed send leaves no ping outstanding.
    RtcPeer *dead = PeerRtc_Peer(RtcSide::Room, 4);
    dead->member = 9;
    // A number the library never gave out, so the send fails. The serial has still moved on, but
    // `probeAt` is 0, and the next probe need not wait 3000 ms for an answer that cannot come.
    dead->input = 999;
    RoomPing_Probe(20000);
    EXPECT_EQ(dead->probeAt, 0u);
    EXPECT_NE(dead->probe, 0u);
    dead->member = 0;
    dead->input = -1;
    PeerRtc_ResetForTest();
}

// ---- round trips, direct link ----
std::vector<std::vector<u8>> sRelayed;
// Stands in for the websocket as the callback of the link's pings. It copies the whole frame,
// because the pointer is only lent for the call.
void Relay(const u8 *frame) { sRelayed.emplace_back(frame, frame + kPeerFrameBytes); }

// This player is guest 2; the host is member 5 in slot 0 and another guest is member 6 in slot 1.
// Neither record has a channel, so what is sent can be seen only through Relay.
class LinkPing : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
        PeerRtc_Start(RtcSide::Link);
        RtcSession &s = PeerRtc_Session(RtcSide::Link);
        s.words = {0xAAAA, 0xBBBB};
        s.self = 2;
        s.hostMember = 5;
        s.epoch = 4;
        host = PeerRtc_Peer(RtcSide::Link, 0);
        host->member = 5;
        other = PeerRtc_Peer(RtcSide::Link, 1);
        other->member = 6;
        sRelayed.clear();
    }
    void TearDown() override {
        host->member = other->member = 0;
        PeerRtc_ResetForTest();
    }
    RtcPeer *host = nullptr, *other = nullptr;
};

// Two probes 250 ms apart both go out: unlike the room, the link does not wait for an answer. Each
// gets its own serial, and the time it left is kept under that serial so that answers can overlap.
TEST_F(LinkPing, ProbeGoesOverTheRelayWithTheHostAndSerial) {
    LinkPing_Probe(host, 1000, Relay);
    LinkPing_Probe(host, 1250, Relay);
    ASSERT_EQ(sRelayed.size(), 2u);
    const u8 *f = sRelayed[1].data();
    EXPECT_EQ(Get32(f), kLinkFrameMagic);
    EXPECT_EQ(Get32(f + 4), 0xAAAAu);
    EXPECT_EQ(Get32(f + 8), 0xBBBBu);
    EXPECT_EQ(Get32(f + 12), 2u);
    EXPECT_EQ(Get32(f + 16 + kPayloadCommandAt), 107u);
    EXPECT_EQ(Get32(f + 16 + kPayloadEpochAt), 4u);
    // The record names the host that is asked (5) and the serial (2, for the second probe). The
    // player who asks is in the frame's sender field.
    EXPECT_EQ(Get32(f + 16 + kPayloadArgAt), 5u);
    EXPECT_EQ(Get32(f + 16 + kPayloadArg2At), 2u);
    EXPECT_EQ(host->probes[2].at, 1250u);
    LinkPing_Probe(host, 1500, nullptr);  // relay closed: the channel only (none here)
    EXPECT_EQ(sRelayed.size(), 2u);
}

// A pong for a probe that left at 1000 with serial 1. It counts when it comes from the host, names
// this player (2), carries a known serial and has epoch 4.
struct LinkPongCase {
    const char *name;
    bool fromHost;
    u32 askedFor;  // offset 12
    u32 serial;
    u32 epoch;
    u64 at;
    bool viaChannel;
    int sample;  // -1: not counted
};

class LinkPongCounting : public LinkPing, public ::testing::WithParamInterface<LinkPongCase> {};

TEST_P(LinkPongCounting, CountsOnlyTheHostsAnswerToAKnownSerial) {
    const LinkPongCase &c = GetParam();
    LinkPing_Probe(host, 1000, nullptr);  // serial 1
    u8 payload[kPeerPayloadBytes];
    Payload(payload, 108, c.epoch, c.askedFor, c.serial);
    EXPECT_TRUE(LinkPing_Handle(c.fromHost ? host : other, payload, c.at, c.viaChannel, Relay));
    EXPECT_EQ(LinkPing_Ping(), c.sample);
    // A sample over either path feeds the reported ping, but the peer's own `rtt` and `probed`
    // describe the direct channel, so a pong over the relay leaves them at -1 and false.
    EXPECT_EQ(host->rtt, c.sample >= 0 && c.viaChannel ? c.sample : -1);
    EXPECT_EQ(host->probed, c.sample >= 0 && c.viaChannel);
}

// At 10999 the sample is 10999 - 1000 = 9999 and is kept; at 11000 it would be 10000 and is
// dropped. Serials 33 and 0 were never sent.
INSTANTIATE_TEST_SUITE_P(
    Pongs, LinkPongCounting,
    ::testing::Values(LinkPongCase{"Relay", true, 2, 1, 4, 1070, false, 70},
                      LinkPongCase{"Channel", true, 2, 1, 4, 1070, true, 70},
                      LinkPongCase{"At9999", true, 2, 1, 4, 10999, true, 9999},
                      LinkPongCase{"Over9999", true, 2, 1, 4, 11000, true, -1},
                      LinkPongCase{"NotFromHost", false, 2, 1, 4, 1070, true, -1},
                      LinkPongCase{"AskedForAnother", true, 3, 1, 4, 1070, true, -1},
                      LinkPongCase{"UnknownSerial", true, 2, 33, 4, 1070, true, -1},
                      LinkPongCase{"SerialZero", true, 2, 0, 4, 1070, true, -1},
                      LinkPongCase{"OtherEpoch", true, 2, 1, 5, 1070, true, -1},
                      LinkPongCase{"BeforeItsPing", true, 2, 1, 4, 999, true, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LinkPing, HostAnswersPingsOfItsEpochOnTheirPath) {
    PeerRtc_Session(RtcSide::Link).host = true;
    PeerRtc_Session(RtcSide::Link).self = 5;
    u8 payload[kPeerPayloadBytes];
    // A ping as guest 6 would send it: epoch 4, meant for host 5, serial 17.
    Payload(payload, 107, 4, 5, 17);
    EXPECT_TRUE(LinkPing_Handle(other, payload, 10, false, Relay));
    ASSERT_EQ(sRelayed.size(), 1u);
    const u8 *pong = sRelayed[0].data() + 16;
    EXPECT_EQ(Get32(pong + kPayloadCommandAt), 108u);
    // The pong names the player who asked, here 6, in place of the host, and returns the serial
    // unchanged. Other guests can tell by that number that the answer is not theirs.
    EXPECT_EQ(Get32(pong + kPayloadArgAt), 6u);
    EXPECT_EQ(Get32(pong + kPayloadArg2At), 17u);
    EXPECT_FALSE(other->probed);
    // The answer takes the path the ping came by and does not fall back to the relay, so nothing
    // is added to the list. The ping itself shows that the channel carries data, which is why
    // `probed` becomes true.
    EXPECT_TRUE(LinkPing_Handle(other, payload, 10, true, Relay));  // back on the channel (none here)
    EXPECT_EQ(sRelayed.size(), 1u);
    EXPECT_TRUE(other->probed);
    // Epoch 3 is not the session's 4. The record is still recognised as a ping, so the handler
    // returns true, but no answer is sent.
    Payload(payload, 107, 3, 5, 18);
    EXPECT_TRUE(LinkPing_Handle(other, payload, 10, false, Relay));
    EXPECT_EQ(sRelayed.size(), 1u);
    // A player that is not the host answers nothing.
    PeerRtc_Session(RtcSide::Link).host = false;
    Payload(payload, 107, 4, 5, 19);
    EXPECT_TRUE(LinkPing_Handle(other, payload, 10, false, Relay));
    EXPECT_EQ(sRelayed.size(), 1u);
}
// The link's websocket carries the very same frame, only while it is open; what comes back from
// this player itself is not accepted.
TEST(LinkRelay, SendsTheFrameOnTheOpenWebsocket) {
    Test_ClearSwitches();
    Test_SetSwitches({"KRV_RENDER_TEST=1"});
    PeerRtc_ResetForTest();
    PeerRtc_Start(RtcSide::Link);
    RtcSession &s = PeerRtc_Session(RtcSide::Link);
    s.words = {0x89ABCDEF, 0x01234567};
    s.self = 2;
    PeerRtc_Peer(RtcSide::Link, 0)->member = 5;
    u8 payload[kPeerPayloadBytes];
    Payload(payload, 101, 4, 9);
    EXPECT_FALSE(PeerRtc_LinkRelay(nullptr, payload));

    loopkit::LoopServer server(loopkit::LoopServer::Kind::WebSocket);
    server.SetEcho(true);
    // The server holds back its handshake for 300 ms, which leaves time to try a send while the
    // socket is still connecting.
    server.SetHandshakeDelayMs(300);
    VoiceWs ws(server.Url("ws", "/link"), "", 0, "", true, nullptr, nullptr);
    EXPECT_FALSE(PeerRtc_LinkRelay(&ws, payload));  // still connecting
    // The status leaves 0 both on success and on failure, so the next line makes sure that it is
    // 1, open.
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return ws.status.load() != 0; }, 10000));
    ASSERT_EQ(ws.status.load(), 1);
    EXPECT_TRUE(PeerRtc_LinkRelay(&ws, payload));
    VoiceWsMessage echo;
    ASSERT_TRUE(loopkit::LoopServer::WaitFor([&] { return ws.read(echo); }, 10000));
    ASSERT_EQ(echo.bytes.size(), static_cast<size_t>(kPeerFrameBytes));
    EXPECT_TRUE(echo.binary);
    u8 want[kPeerFrameBytes];
    PeerFrame_Build(kLinkFrameMagic, s.words, 2, payload, want);
    EXPECT_EQ(memcmp(echo.bytes.data(), want, kPeerFrameBytes), 0);
    u8 out[kPeerPayloadBytes];
    u32 sender = 0;
    // The echo is intact but names sender 2, which is this player, so a relay that returns a
    // player's own frames cannot feed them back in.
    EXPECT_FALSE(PeerFrame_AcceptRelay(echo.bytes.data(), echo.bytes.size(), out, &sender));
    // A single message reached the server, so the send refused during the handshake was not kept
    // and delivered afterwards.
    ASSERT_EQ(server.Received().size(), 1u);
    PeerRtc_Peer(RtcSide::Link, 0)->member = 0;
    PeerRtc_ResetForTest();
    Test_ClearSwitches();
}
}  // namespace
