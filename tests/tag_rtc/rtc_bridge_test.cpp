// The callback bridge (filters, the bounded queue, event kinds), channel acceptance, closing a
// record and the route report, with the callbacks called as the library would and through the
// library stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "rtc_fixture.h"

namespace {
std::vector<RtcEvent> Drain(RtcSide side) {
    std::vector<RtcEvent> out;
    PeerRtc_Drain(
        side, [](const RtcEvent &e, void *context) { static_cast<std::vector<RtcEvent> *>(context)->push_back(e); },
        &out);
    return out;
}

class RtcBridge : public ::testing::TestWithParam<RtcSide> {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
        PeerRtc_Start(GetParam());
        // Slot 3, member 42, connection 7 and channel 12 all differ, so an event that mixed up two
        // of them would fail the comparisons.
        p = PeerRtc_Peer(GetParam(), 3);
        p->member = 42;
        p->pc = 7;
        // Channel 12 is the unreliable frame channel on both sides, which lets the tests below run
        // unchanged for either. Only the room has a control channel beside it.
        if (GetParam() == RtcSide::Room) {
            p->control = 11;
            p->input = 12;
        } else {
            p->channel = 12;
        }
        cb = PeerRtc_CallbacksForTest(GetParam());
        memset(frame, 0x5A, sizeof frame);
    }
    void TearDown() override {
        // These ids belong to no library object, so the record goes back to its empty values
        // before the reset: 0 for no member, -1 for no connection or channel.
        p->member = 0;
        p->pc = p->control = p->input = p->channel = -1;
        PeerRtc_ResetForTest();
    }
    RtcPeer *p = nullptr;
    RtcCallbacks cb{};
    // One byte longer than a frame, so that the oversized message below still points at valid
    // memory.
    char frame[kPeerFrameBytes + 1];
};

TEST_P(RtcBridge, StateChangesGiveAnEventOnlyForFailedAndClosed) {
    for (rtcState state : {RTC_NEW, RTC_CONNECTING, RTC_CONNECTED, RTC_DISCONNECTED}) cb.changed(7, state, p);
    EXPECT_TRUE(Drain(GetParam()).empty());
    // A disconnected WebRTC connection can recover, so it gave nothing above; these two states are
    // final. Nothing clears the record's connection id between the calls, so both pass the filter
    // and two events result.
    cb.changed(7, RTC_FAILED, p);
    cb.changed(7, RTC_CLOSED, p);
    const auto events = Drain(GetParam());
    ASSERT_EQ(events.size(), 2u);
    for (const RtcEvent &e : events) {
        EXPECT_EQ(e.kind, RtcEventKind::Ended);
        EXPECT_EQ(e.pc, 7);
        EXPECT_EQ(e.peer, 42u);
        EXPECT_EQ(e.slot, 3);
    }
}

// Every callback: the event it gives with the record's current ids, none for another connection,
// another channel, a null text or a wrong size.
TEST_P(RtcBridge, CallbacksBecomeEventsOnlyForTheRecordsOwnIds) {
    cb.description(7, "v=0", "offer", p);
    cb.candidate(7, "a=candidate:1 typ host", "0", p);
    // A missing media id does not drop the candidate. It arrives as an empty string, unlike a
    // missing candidate text, which is filtered out below.
    cb.candidate(7, "a=candidate:2 typ host", nullptr, p);
    // Channel 30 is not one of the record's ids and still passes: a channel opened by the other
    // end is new, so only its connection can be matched.
    cb.channel(7, 30, p);
    cb.opened(12, p);
    cb.message(12, frame, kPeerFrameBytes, p);
    // Filtered out:
    cb.description(8, "v=0", "offer", p);
    cb.description(7, nullptr, "offer", p);
    cb.candidate(7, nullptr, "0", p);
    cb.channel(8, 30, p);
    cb.opened(13, p);
    cb.message(13, frame, kPeerFrameBytes, p);
    cb.message(12, frame, kPeerFrameBytes - 1, p);
    cb.message(12, frame, kPeerFrameBytes + 1, p);
    // The library reports text messages with a negative size that counts the terminating null, so
    // this is a text exactly as long as a frame. It must not pass for a binary one.
    cb.message(12, frame, -kPeerFrameBytes - 1, p);
    cb.message(12, frame, kPeerFrameBytes, nullptr);
    // The same slot on the other side does not hold channel 12, so the frame must not show up in
    // this side's queue.
    cb.message(12, frame, kPeerFrameBytes, PeerRtc_Peer(GetParam() == RtcSide::Room ? RtcSide::Link : RtcSide::Room, 3));

    const auto e = Drain(GetParam());
    // The first six calls give one event each, in call order. The eleven after them leave nothing
    // behind.
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].kind, RtcEventKind::Description);
    EXPECT_EQ(e[0].a, "offer");
    EXPECT_EQ(e[0].b, "v=0");
    EXPECT_EQ(e[1].kind, RtcEventKind::Candidate);
    EXPECT_EQ(e[1].a, "a=candidate:1 typ host");
    EXPECT_EQ(e[1].b, "0");
    EXPECT_EQ(e[2].b, "");
    EXPECT_EQ(e[3].kind, RtcEventKind::RemoteChannel);
    EXPECT_EQ(e[3].dc, 30);
    EXPECT_EQ(e[4].kind, RtcEventKind::Opened);
    EXPECT_EQ(e[4].dc, 12);
    EXPECT_EQ(e[5].kind, RtcEventKind::Message);
    EXPECT_EQ(e[5].size, kPeerFrameBytes);
    EXPECT_EQ(memcmp(e[5].bytes, frame, kPeerFrameBytes), 0);
    EXPECT_FALSE(e[5].reliable);
    // The event's time is on the SDL_GetTicks clock. It may equal the current tick, as both reads
    // can fall in the same millisecond.
    EXPECT_LE(e[5].at, SDL_GetTicks());
}

TEST_P(RtcBridge, MessageForAJustClosedChannelGivesNoEvent) {
    PeerRtc_Close(p);  // no library bound: only the ids and the record are cleared
    EXPECT_EQ(p->member.load(), 0u);
    EXPECT_EQ(p->pc.load(), -1);
    // These calls carry the old ids, as a library thread may when it overlaps the close. The
    // record now holds -1, so neither 12 nor 7 matches and not even the closed state gives an
    // event.
    cb.message(12, frame, kPeerFrameBytes, p);
    cb.opened(12, p);
    cb.changed(7, RTC_CLOSED, p);
    EXPECT_EQ(PeerRtc_Queued(GetParam()), 0);
}

TEST_P(RtcBridge, FullQueueFailsTheSessionAndNeverGrows) {
    const int cap = GetParam() == RtcSide::Room ? kRoomEventsMax : kLinkEventsMax;
    for (int i = 0; i < cap; i++) cb.message(12, frame, kPeerFrameBytes, p);
    EXPECT_EQ(PeerRtc_Status(GetParam()), 0);
    EXPECT_EQ(PeerRtc_Queued(GetParam()), cap);
    // One event past the limit is dropped and sets the status to -1. The events already queued are
    // kept and can still be drained after the failure.
    cb.message(12, frame, kPeerFrameBytes, p);
    EXPECT_EQ(PeerRtc_Status(GetParam()), -1);
    EXPECT_EQ(PeerRtc_Queued(GetParam()), cap);
    EXPECT_EQ(static_cast<int>(Drain(GetParam()).size()), cap);
}

TEST_P(RtcBridge, QuittingQueuesNothing) {
    PeerRtc_Quit(GetParam());
    cb.message(12, frame, kPeerFrameBytes, p);
    // A failed connection would otherwise give an Ended event; once the side is quitting, that is
    // held back as well.
    cb.changed(7, RTC_FAILED, p);
    EXPECT_EQ(PeerRtc_Queued(GetParam()), 0);
}

// Callbacks from several library threads at once while the session drains: every event arrives
// once, in each thread's order.
TEST_P(RtcBridge, ConcurrentCallbacksArriveOnceInOrder) {
    // 1600 frames arrive while this thread drains. The zero status at the end shows that the
    // draining kept up and the queue did not overflow.
    constexpr int kThreads = 4, kEach = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            char bytes[kPeerFrameBytes] = {};
            for (int i = 0; i < kEach; i++) {
                // Byte 0 holds the thread's number and the following bytes its counter, so a frame
                // can be identified after the threads' frames have mixed.
                bytes[0] = static_cast<char>(t);
                memcpy(bytes + 1, &i, sizeof i);
                cb.message(12, bytes, kPeerFrameBytes, p);
            }
        });
    int next[kThreads] = {};
    int seen = 0;
    bool ordered = true;
    auto take = [&] {
        for (const RtcEvent &e : Drain(GetParam())) {
            int i;
            memcpy(&i, e.bytes + 1, sizeof i);
            // Each thread has its own expected counter. After thread 2's frame 5 the next must be
            // 6; a second 5, or a 7, clears the flag, and it stays cleared. The order between
            // threads is not checked.
            ordered &= i == next[e.bytes[0]]++;
            seen++;
        }
    };
    // The time limit turns a lost event into a failed count instead of an endless loop.
    const u64 start = SDL_GetTicks();
    while (seen < kThreads * kEach && SDL_GetTicks() - start < 5000) take();
    // The threads use local variables and must be joined before the test returns, so no ASSERT may
    // stand between their start and this line. Once they are done, one more drain picks up what
    // they queued last.
    for (auto &t : threads) t.join();
    take();
    EXPECT_EQ(seen, kThreads * kEach);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(PeerRtc_Status(GetParam()), 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, RtcBridge, ::testing::Values(RtcSide::Room, RtcSide::Link),
                         [](const auto &info) { return std::string(info.param == RtcSide::Room ? "Room" : "Link"); });

TEST(RtcEventKinds, DirectLinkSwapsOpenAndMessage) {
    // One enum serves both sides, but the number depends on the side: 5 is Opened for the room and
    // Message for the link. A number therefore means nothing without its side.
    EXPECT_EQ(PeerRtc_KindNumber(RtcSide::Room, RtcEventKind::Opened), 5);
    EXPECT_EQ(PeerRtc_KindNumber(RtcSide::Room, RtcEventKind::Message), 6);
    EXPECT_EQ(PeerRtc_KindNumber(RtcSide::Link, RtcEventKind::Opened), 6);
    EXPECT_EQ(PeerRtc_KindNumber(RtcSide::Link, RtcEventKind::Message), 5);
    EXPECT_EQ(PeerRtc_KindNumber(RtcSide::Link, RtcEventKind::Ended), 4);
}

TEST(RtcEventKinds, ReliableMarksTheRoomsControlChannel) {
    PeerRtc_ResetForTest();
    PeerRtc_Start(RtcSide::Room);
    RtcPeer *p = PeerRtc_Peer(RtcSide::Room, 0);
    // The connection id is left unset, because messages are matched by channel id and not by
    // connection.
    p->member = 9;
    p->control = 4;
    p->input = 5;
    char frame[kPeerFrameBytes] = {};
    const RtcCallbacks cb = PeerRtc_CallbacksForTest(RtcSide::Room);
    // Both frames hold the same zeros, so the flag can only come from which of the record's
    // channels the id matched.
    cb.message(4, frame, kPeerFrameBytes, p);
    cb.message(5, frame, kPeerFrameBytes, p);
    const auto e = Drain(RtcSide::Room);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[0].reliable);
    EXPECT_FALSE(e[1].reliable);
    p->member = 0;
    p->control = p->input = -1;
    PeerRtc_ResetForTest();
}

// ---- channel acceptance through the library stand-in ----
struct ChannelCase {
    const char *name;
    RtcSide side;
    const char *protocol;
    bool unordered, unreliable;
    unsigned maxRetransmits;
    int slot;  // 0 control, 1 input, 2 the link's channel, -1 deleted
};

class RtcChannelAcceptance : public ::testing::TestWithParam<ChannelCase> {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
        folder = RtcProgramFolder(std::string("accept_") + GetParam().name, FAKE_DATACHANNEL);
        RtcStartSide(GetParam().side, folder);
        p = PeerRtc_Peer(GetParam().side, 0);
        // The connection has to exist first, since the test channels are created on it.
        ASSERT_GE(PeerRtc_Connect(p, 2, {}, false, 0), 0);
        lib = &PeerRtc_Lib(GetParam().side);
    }
    void TearDown() override { PeerRtc_ResetForTest(); }
    int Make(const char *protocol, bool unordered, bool unreliable, unsigned retransmits) {
        rtcDataChannelInit init{};
        init.protocol = protocol;
        init.reliability.unordered = unordered;
        init.reliability.unreliable = unreliable;
        init.reliability.maxRetransmits = retransmits;
        // Stands in for a channel opened by the other end. The label is arbitrary, because
        // acceptance goes by the protocol and the reliability settings.
        return lib->rtcCreateDataChannelEx(p->pc.load(), "any label", &init);
    }
    bool Exists(int dc) {
        rtcReliability rel;
        // The query serves as an existence check: it gives a negative result for an id the library
        // has deleted.
        return lib->rtcGetDataChannelReliability(dc, &rel) >= 0;
    }
    std::string folder;
    RtcPeer *p = nullptr;
    const RtcEntries *lib = nullptr;
};

TEST_P(RtcChannelAcceptance, AcceptsOnlyTheTransportsChannels) {
    const ChannelCase &c = GetParam();
    const int dc = Make(c.protocol, c.unordered, c.unreliable, c.maxRetransmits);
    ASSERT_GE(dc, 0);
    // A refused channel is also deleted in the library, so the caller has nothing to clean up. The
    // three slots are then checked together, which catches a channel stored in the wrong one.
    EXPECT_EQ(PeerRtc_BindChannel(p, dc), c.slot >= 0);
    EXPECT_EQ(Exists(dc), c.slot >= 0);
    EXPECT_EQ(p->control.load(), c.slot == 0 ? dc : -1);
    EXPECT_EQ(p->input.load(), c.slot == 1 ? dc : -1);
    EXPECT_EQ(p->channel.load(), c.slot == 2 ? dc : -1);
    if (c.slot < 0) return;
    // A second channel of the same kind is deleted; the same id again keeps its place.
    const int again = Make(c.protocol, c.unordered, c.unreliable, c.maxRetransmits);
    EXPECT_FALSE(PeerRtc_BindChannel(p, again));
    EXPECT_FALSE(Exists(again));
    EXPECT_TRUE(PeerRtc_BindChannel(p, dc));
    EXPECT_TRUE(Exists(dc));
    // Turning away a surplus channel is no session failure, unlike a channel that could not be
    // created.
    EXPECT_EQ(PeerRtc_Status(c.side), 0);
}

// Control must be ordered and reliable; input must be unordered and unreliable with zero
// retransmits. Several refused rows change one value of an accepted row, such as 1 retransmit
// instead of 0. Input's reliability settings do not help a channel without a protocol, and the
// link refuses the control channel.
INSTANTIATE_TEST_SUITE_P(
    Channels, RtcChannelAcceptance,
    ::testing::Values(ChannelCase{"RoomControl", RtcSide::Room, "krv-room-control-v1", false, false, 0, 0},
                      ChannelCase{"RoomInput", RtcSide::Room, "krv-tag-input-v1", true, true, 0, 1},
                      ChannelCase{"RoomInputOrdered", RtcSide::Room, "krv-tag-input-v1", false, true, 0, -1},
                      ChannelCase{"RoomInputReliable", RtcSide::Room, "krv-tag-input-v1", true, false, 0, -1},
                      ChannelCase{"RoomInputRetransmits", RtcSide::Room, "krv-tag-input-v1", true, true, 1, -1},
                      ChannelCase{"RoomControlUnordered", RtcSide::Room, "krv-room-control-v1", true, false, 0, -1},
                      ChannelCase{"RoomOtherProtocol", RtcSide::Room, "chat", false, false, 0, -1},
                      ChannelCase{"RoomNoProtocol", RtcSide::Room, nullptr, true, true, 0, -1},
                      ChannelCase{"LinkInput", RtcSide::Link, "krv-tag-input-v1", true, true, 0, 2},
                      ChannelCase{"LinkControl", RtcSide::Link, "krv-room-control-v1", false, false, 0, -1},
                      ChannelCase{"LinkRetransmits", RtcSide::Link, "krv-tag-input-v1", true, true, 1, -1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RtcChannelFailure, ChannelNotCreatedFailsTheRoomAndClosesTheLinksPeer) {
    Test_ClearSwitches();
    PeerRtc_ResetForTest();
    const std::string folder = RtcProgramFolder("accept_failed", FAKE_DATACHANNEL);
    RtcStartSide(RtcSide::Room, folder);
    RtcStartSide(RtcSide::Link, folder);
    RtcPeer *link = PeerRtc_Peer(RtcSide::Link, 0);
    ASSERT_GE(PeerRtc_Connect(link, 2, {}, false, 0), 0);
    // A negative id is what a failed creation returns. The link closes just this record and its
    // status stays 0, so the side itself goes on.
    EXPECT_FALSE(PeerRtc_BindChannel(link, -1));
    EXPECT_EQ(link->pc.load(), -1);
    EXPECT_EQ(link->member.load(), 0u);
    EXPECT_EQ(PeerRtc_Status(RtcSide::Link), 0);
    RtcPeer *room = PeerRtc_Peer(RtcSide::Room, 0);
    ASSERT_GE(PeerRtc_Connect(room, 2, {}, false, 0), 0);
    // The same id on the room sets the status of the whole side to -1.
    EXPECT_FALSE(PeerRtc_BindChannel(room, -1));
    EXPECT_EQ(PeerRtc_Status(RtcSide::Room), -1);
    PeerRtc_ResetForTest();
}

// ---- connected through the stand-in ----
class RtcConnected : public ::testing::TestWithParam<RtcSide> {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        PeerRtc_ResetForTest();
        folder = RtcProgramFolder(std::string("connected_") + (GetParam() == RtcSide::Room ? "room" : "link"),
                                  FAKE_DATACHANNEL);
        RtcStartSide(GetParam(), folder);
        // The side must be set before connecting, since it decides which records and how many
        // channels are used. If the connect fails, the ASSERT in SetUp keeps the test body from
        // running on a half-built pair.
        pair.side = GetParam();
        ASSERT_TRUE(pair.Connect());
    }
    void TearDown() override { PeerRtc_ResetForTest(); }
    std::string folder;
    RtcPair pair{};
};

TEST_P(RtcConnected, ClosingARecordFreesItAndEndsTheOtherSide) {
    // The id is saved first, because closing overwrites it with -1 and the check below needs the
    // old one.
    const int pc = pair.a->pc.load();
    // Values other than the empty ones, so that their return to -1 and 0 can be seen.
    pair.a->measuredPing = 30;
    pair.a->probeAt = 5;
    PeerRtc_Close(pair.a);
    EXPECT_EQ(pair.a->pc.load(), -1);
    EXPECT_EQ(pair.a->control.load(), -1);
    EXPECT_EQ(pair.a->input.load(), -1);
    EXPECT_EQ(pair.a->channel.load(), -1);
    EXPECT_EQ(pair.a->member.load(), 0u);
    EXPECT_EQ(pair.a->measuredPing, -1);
    EXPECT_EQ(pair.a->probeAt, 0u);
    EXPECT_LT(PeerRtc_Lib(GetParam()).rtcClosePeerConnection(pc), 0);  // already deleted
    // The other end sees its connection end: one event, however many states it passes.
    EXPECT_TRUE(pair.PumpUntil([&] { return pair.ended > 0; }));
    // Leaves time for a late second event, which would raise the count to 2. Record 0 adds nothing
    // to it, as its ids were cleared by the close.
    SDL_Delay(50);
    PeerRtc_Drain(GetParam(), RtcPair::OnEvent, &pair);
    EXPECT_EQ(pair.ended, 1);
}

// A frame crosses on each of the side's channels and is accepted by the other record.
TEST_P(RtcConnected, FramesCrossOnEachChannel) {
    u8 payload[kPeerPayloadBytes] = {};
    const u32 lead = kPayloadLead;
    memcpy(payload, &lead, sizeof lead);
    // A marker byte, looked for again in the payload that the receiving record accepts.
    payload[kPayloadArgAt] = 0x5C;
    if (GetParam() == RtcSide::Room) {
        // The room sends the same payload once on each of its two channels; the link has a single
        // channel and its own send call.
        EXPECT_TRUE(PeerRtc_Send(pair.a, payload, true));
        EXPECT_TRUE(PeerRtc_Send(pair.a, payload, false));
    } else {
        PeerRtc_LinkSend(pair.a, payload);
    }
    const size_t want = GetParam() == RtcSide::Room ? 2 : 1;
    ASSERT_TRUE(pair.PumpUntil([&] { return pair.messages.size() >= want; }));
    int reliable = 0;
    for (const RtcEvent &e : pair.messages) {
        // Only record 0 sends, so whatever arrives must belong to record 1.
        ASSERT_EQ(e.slot, 1);
        bool rel = false;
        const u8 *got = PeerFrame_Accept(GetParam(), *pair.b, e, &rel);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got[kPayloadArgAt], 0x5C);
        // The flag given by the frame check must agree with the one the bridge derived from the
        // channel.
        EXPECT_EQ(rel, e.reliable);
        reliable += rel;
    }
    EXPECT_EQ(reliable, GetParam() == RtcSide::Room ? 1 : 0);
}

TEST_P(RtcConnected, RouteIsDirectOverHostCandidates) {
    EXPECT_STREQ(PeerRtc_Route(*pair.a), "direct");
    PeerRtc_Close(pair.a);
    // A closed record has no connection left to ask about its route.
    EXPECT_STREQ(PeerRtc_Route(*pair.a), "unknown");
}

INSTANTIATE_TEST_SUITE_P(Sides, RtcConnected, ::testing::Values(RtcSide::Room, RtcSide::Link),
                         [](const auto &info) { return std::string(info.param == RtcSide::Room ? "Room" : "Link"); });

struct RouteCase {
    const char *name;
    bool relay;
    const char *route;
};

class RtcRouteReport : public ::testing::TestWithParam<RouteCase> {};

// The route line is printed once, when both of the room's channels are open.
TEST_P(RtcRouteReport, PrintsTheRouteOnceWhenBothChannelsOpen) {
    Test_ClearSwitches();
    Test_SetSwitches({"KRV_TAG_ROUTE_LOG=1"});
    PeerRtc_ResetForTest();
    // Set before the library is loaded and unset after the run, so that a relay case does not
    // affect later ones.
    if (GetParam().relay) setenv("FAKE_DATACHANNEL_RELAY", "1", 1);
    const std::string folder = RtcProgramFolder(std::string("route_") + GetParam().name, FAKE_DATACHANNEL);
    testing::internal::CaptureStderr();
    RtcPair pair{};
    pair.side = RtcSide::Room;
    PeerRtc_SetBaseForTest(folder.c_str());
    // The result is kept and asserted only after the capture has ended and the environment and
    // switches are restored. An ASSERT here would return early and leave them changed for later
    // tests.
    const bool bound = PeerRtc_Load(RtcSide::Room);
    if (bound) {
        PeerRtc_Start(RtcSide::Room);
        EXPECT_TRUE(pair.Connect());
        // The channels have already opened during the connect, so this repeated report must not
        // print another route line.
        PeerRtc_ChannelOpened(pair.a, pair.a->control.load(), SDL_GetTicks());
        PeerRtc_Ended(pair.a, SDL_GetTicks());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("FAKE_DATACHANNEL_RELAY");
    PeerRtc_ResetForTest();
    Test_ClearSwitches();
    ASSERT_TRUE(bound);
    const std::string line = std::string("tag P2P route=") + GetParam().route + " setup_ms=";
    size_t first = err.find(line);
    ASSERT_NE(first, std::string::npos) << err;
    // Both records live in this process and print one line each, so exactly two are expected: the
    // second search must succeed and a third, started behind it, must fail.
    EXPECT_NE(err.find(line, first + 1), std::string::npos) << "one line per record: " << err;
    EXPECT_EQ(err.find(line, err.find(line, first + 1) + 1), std::string::npos) << err;
    EXPECT_NE(err.find("tag P2P transport closed after_ms="), std::string::npos) << err;
    EXPECT_NE(err.find("channels_ready=1"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Routes, RtcRouteReport,
                         ::testing::Values(RouteCase{"direct", false, "direct"}, RouteCase{"relay", true, "relay"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RtcLinkIceReport, TestRunsReportRelayFlagsEveryFiveSeconds) {
    Test_ClearSwitches();
    Test_SetSwitches({"KRV_RENDER_TEST=1"});
    PeerRtc_ResetForTest();
    const std::string folder = RtcProgramFolder("link_ice", FAKE_DATACHANNEL);
    RtcStartSide(RtcSide::Link, folder);
    RtcPair pair{};
    pair.side = RtcSide::Link;
    ASSERT_TRUE(pair.Connect());
    // Capturing starts after the connect, so output from the setup cannot upset the exact
    // comparison at the end.
    testing::internal::CaptureStderr();
    PeerRtc_LinkIceReport(pair.a, 10000);
    // The clock is passed in, so no waiting is needed. The report at 10000 prints, 14999 is 4999
    // ms later and stays silent, and 15000 completes the five seconds and prints again.
    PeerRtc_LinkIceReport(pair.a, 14999);
    PeerRtc_LinkIceReport(pair.a, 15000);
    const std::string err = testing::internal::GetCapturedStderr();
    PeerRtc_ResetForTest();
    Test_ClearSwitches();
    // Peer 2 is the member number the pair gives to record 0.
    const std::string line = "tag direct ICE: peer=2 local-relay=0 remote-relay=0\n";
    EXPECT_EQ(err, line + line);
}
}  // namespace
