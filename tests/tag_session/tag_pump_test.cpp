// The pump over the websocket rings: each record branch, the failures a coordinator's records can
// cause, the round trip, the notices it sends and the logs it writes.
#include <fstream>

#include "port/voice/voice_chat.h"
#include "session_fixture.h"

namespace {

using namespace tagsession_test;

using TagPump = RingSession;

TEST_F(TagPump, SnapshotsApplyAfterTheirOptionsAndOptionsRoomsNeedThem) {
    room.Lobby();
    auto records = room.Snapshots(kGuestId);
    ASSERT_EQ(records.size(), 2u);  // options snapshot, then the room
    Arrive(records);
    Port_TagPoll();
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(S().state.phase, TT_LOBBY);
    EXPECT_EQ(S().member, kGuestId);
    EXPECT_STREQ(S().room_code, kCode);
    EXPECT_EQ(S().state.options.version, 2u);
    // The replica must match the authority's room byte for byte, options included; the options
    // record alone would not show this.
    EXPECT_EQ(std::memcmp(&S().state, &room.k.room, sizeof(TtRoom)), 0);

    // A changed room whose options snapshot never came: the kept one is for the old revision.
    Record teams = Request(TTW_SLOT, room.k.room.epoch);
    // A slot change that the authority accepts is enough to make the options snapshot held by the
    // client out of date.
    Ttw_Write(teams.data() + ttw::kArg0, 2);
    Ttw_Write(teams.data() + ttw::kArg1, 1);
    Ttw_Write(teams.data() + ttw::kArg2, 1);
    ASSERT_EQ(room.Apply(teams, kHostId), TT_OK);
    // back() is the room record alone; the options record that belongs before it is held back.
    Arrive(room.Snapshots(kGuestId).back());
    Port_TagPoll();
    EXPECT_EQ(Error(), "Shared TAG TEAM settings are missing or incompatible.");
    EXPECT_EQ(S().state.phase, TT_ABORTED);
    EXPECT_EQ(TagWs_Exists(), 0);  // the link went down with it
    auto reports = Logs(base, "tag-transport-");
    ASSERT_EQ(reports.size(), 1u);
    // The report gives phase 1, the lobby, although the state already reads TT_ABORTED: it records
    // the phase in which the session failed.
    EXPECT_EQ(
        Test_ReadFile(reports[0]).rfind("reason=Shared TAG TEAM settings are missing or incompatible.\nphase=1 ", 0),
        0u);
}

TEST_F(TagPump, RoomsWithoutOptionsAndForeignCodesAreRefused) {
    const struct {
        bool options;
        const char *code;
        const char *error;
    } cases[] = {
        {false, kCode, "This TAG TEAM room needs the same updated test build on every client."},
        {true, "ABCDE0", "Incompatible TAG TEAM server."},
        {true, "AB/../", "Incompatible TAG TEAM server."},
        {true, "", "Incompatible TAG TEAM server."},  // only a closed room's answer comes without a code
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // A failed session keeps its first error, so each case needs a fresh one.
        TagNet_Close();
        ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
        Authority a;
        a.Lobby(c.options);
        Arrive(a.Snapshots(kGuestId, TT_OK, 0, c.code));
        Port_TagPoll();
        EXPECT_EQ(Error(), c.error);
    }
    // An unknown room's answer: closed, no code, the rejection shown.
    TagNet_Close();
    ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
    Authority closed;
    Arrive(closed.Snapshots(kGuestId, TT_BAD_MEMBER, 0, nullptr));
    Port_TagPoll();
    EXPECT_EQ(Error(), "Room or player not found.");
    // A rejection only shows its text. Unlike the refusals above, it leaves the session running.
    EXPECT_EQ(S().failed, 0);
}

TEST_F(TagPump, RejectionsShowTheirResultsText) {
    room.Lobby();
    // 11 and -3 stand for results without a text of their own and share the general one. TT_OK
    // comes last to show that a good answer clears the text.
    const struct {
        int result;
        const char *text;
    } cases[] = {{TT_FULL, "This room is full."},
                 {TT_NOT_OWNER, "Only the host can do that."},
                 {TT_DESYNC, "The battle states remained different. A synchronization report was saved in mko/logs."},
                 {11, "TAG TEAM request rejected."},
                 {-3, "TAG TEAM request rejected."},
                 {TT_OK, ""}};
    Record sel = Request(TTW_SELECT);
    // Sent without an epoch, which is why the log line below says sent-epoch=0. Each snapshot then
    // acknowledges serial 1, so the log can name the command it answers.
    TagNet_Request(sel.data());  // serial 1, named in the rejection's log line
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        Arrive(room.Snapshots(kGuestId, c.result, 1));
        Port_TagPoll();
        EXPECT_EQ(Error(), c.text) << c.result;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tag request rejected: result=11 epoch=" + std::to_string(room.k.room.epoch) +
                       " phase=1 ack=1 command=3 sent-epoch=0\n"),
              std::string::npos)
        << err;
    // Five rejections in a row must not end the session.
    EXPECT_EQ(S().failed, 0);
}

TEST_F(TagPump, FramesOfOtherEpochsAndTheBacklogLimit) {
    FightAsGuest();
    const std::uint32_t epoch = room.k.room.epoch;
    // The previous epoch's frame changes nothing.
    Arrive(room.Frame(0, epoch - 1));
    Port_TagPoll();
    // An older frame can still be on its way when a new epoch starts, so it is dropped without an
    // error.
    EXPECT_EQ(S().tag_received_valid, 0);
    EXPECT_EQ(Error(), "");
    // 511 ahead of the ring is kept; 512 ahead ends the session for this client.
    Arrive(room.Frame(511));
    Port_TagPoll();
    EXPECT_EQ(Error(), "");
    EXPECT_EQ(S().tag_received_latest, 511u);
    // The backlog counts from the next frame to take up to the latest received: 511 - 0 + 1 = 512,
    // which is exactly the ring's capacity. Frame 512 would need a 513th place.
    EXPECT_EQ(TagNet_Backlog(), 512);
    EXPECT_EQ(TagNet_Catchup(), 1);
    testing::internal::CaptureStderr();
    Arrive(room.Frame(512));
    Port_TagPoll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag local backlog exceeded: next=0 incoming=512 capacity=512\n");
    EXPECT_EQ(Error(), "This client fell too far behind the battle. The other players can continue.");
    EXPECT_EQ(TagNet_Catchup(), 0);
}

TEST_F(TagPump, ANextEpochsFrameBeforeItsSnapshotFails) {
    // A newer epoch is treated unlike an older one: the client has no room state for it yet, so
    // the frame cannot be skipped and the session fails.
    FightAsGuest();
    Arrive(room.Frame(0, room.k.room.epoch + 1));
    Port_TagPoll();
    EXPECT_EQ(Error(), "Unexpected TAG TEAM input epoch.");
}

TEST_F(TagPump, FramesFillTheReceiveRingInOrder) {
    FightAsGuest();
    for (std::uint32_t f = 0; f < 3; f++) Arrive(room.Frame(f));
    Arrive(room.Frame(1));  // the same frame again: equal pads are accepted once
    Port_TagPoll();
    ASSERT_EQ(Error(), "");
    std::uint8_t pads[kTtSeats][kTtPadBytes];
    for (std::uint32_t f = 0; f < 3; f++) {
        // Frames come out oldest first. The guest's second pad byte carries the frame number, so
        // it proves the order.
        ASSERT_EQ(Tt_InputTake(&S().received, &pads[0][0]), TT_OK);
        EXPECT_EQ(pads[0][0], 1);
        EXPECT_EQ(pads[1][0], 2);
        EXPECT_EQ(pads[1][1], f);
    }
    // Below the ring's next: ignored; a different pad for a held frame: invalid.
    Arrive(room.Frame(1));
    // Frame 3 never arrives, so frame 4 stays in the ring and its second copy can be compared with
    // it. One flipped bit in the first pad makes the two differ.
    Record changed = room.Frame(4);
    Arrive(changed);
    changed[ttw::kFramePads] ^= 0x40;
    Arrive(changed);
    Port_TagPoll();
    EXPECT_EQ(Error(), "Invalid TAG TEAM input frame.");
}

TEST_F(TagPump, LateFramesRaiseTheInputDelayMarginAndCleanOnesLowerIt) {
    FightAsGuest();
    TagNetState &s = S();
    // Poses as a client that has sent its input for frames 0 to 1000 of this epoch, which covers
    // the frames used below, up to 350.
    s.tag_input_sent = 1;
    s.tag_input_epoch = room.k.room.epoch;
    s.tag_input_first = 0;
    s.tag_input_latest = 1000;
    const int seat = Tt_Seat(&s.state, kGuestId);
    // The late word holds one bit per seat, so only the guest's own bit is set. Taking the pads
    // afterwards clears what is ready; even if none were taken, 350 frames stay within the 512
    // that the ring accepts.
    auto late = [&](std::uint32_t f, bool isLate) {
        Record r = room.Frame(f);
        Ttw_Write(r.data() + ttw::kFrameLate, isLate ? 1u << seat : 0);
        Arrive(r);
        Port_TagPoll();
        std::uint8_t pads[kTtSeats * kTtPadBytes];
        while (Tt_InputTake(&s.received, pads) == TT_OK) {
        }
    };
    late(0, true);
    EXPECT_EQ(s.tag_delay_margin, 2);
    late(3, true);  // within 8 frames of the last raise
    EXPECT_EQ(s.tag_delay_margin, 2);
    // Eight frames after the raise at frame 0 is far enough for the next one, so the margin goes
    // from 2 to 3.
    late(8, true);
    EXPECT_EQ(s.tag_delay_margin, 3);
    // Frames 9 to 350 are 342 clean ones and give back a single step, from 3 to 2. The margin
    // rises within a few frames and falls far more slowly.
    for (std::uint32_t f = 9; f <= 9 + 341; f++) late(f, false);
    EXPECT_EQ(s.tag_delay_margin, 2);
    EXPECT_EQ(Error(), "");
}

TEST_F(TagPump, ChatKeepsSixLinesOfPrintableText) {
    room.Lobby();
    Arrive(room.Snapshots(kGuestId));
    for (int i = 1; i <= 7; i++) Arrive(Chat(kHostId, "line " + std::to_string(i)));
    Arrive(Chat(99, "from nobody"));
    Arrive(Chat(kGuestId, std::string(200, 'x')));
    Arrive(Chat(kGuestId, "%s%n\x01\xff"));
    Port_TagPoll();
    ASSERT_EQ(TagNet_ChatCount(), 6);
    EXPECT_STREQ(TagNet_ChatLine(0), "Host: line 4");
    EXPECT_STREQ(TagNet_ChatLine(3), "Host: line 7");
    // The text is cut to 159 characters; the name in front is not counted.
    EXPECT_EQ(std::string(TagNet_ChatLine(4)), "Guest: " + std::string(159, 'x'));
    // The percent signs must come through as plain text and not act as a format. The two
    // unprintable bytes turn into question marks.
    EXPECT_STREQ(TagNet_ChatLine(5), "Guest: %s%n??");
    EXPECT_STREQ(TagNet_ChatLine(6), "");
}

TEST_F(TagPump, PingAnswersGiveTheSmallestRecentRoundTrip) {
    room.Lobby();
    Arrive(room.Snapshots(kGuestId));
    Port_TagPoll();
    // Empties the queue of what the first poll sent, so the loop below sees only its own pings.
    Sent();
    // One ping at a time, answered after 80, 60 and 95 ms, then after 12 s.
    const std::uint64_t delays[] = {80, 60, 95, 12000};
    const int shown[] = {80, 60, 60, 60};
    for (int i = 0; i < 4; i++) {
        // A second on the test clock makes the next ping due.
        gMs += 1000;
        Port_TagPoll();
        std::uint32_t serial = 0;
        const std::uint64_t sentAt = gMs;
        for (const Record &r : Sent())
            if (Ttw_Read(r.data() + ttw::kKind) == TTW_PING) serial = Ttw_Read(r.data() + ttw::kSerial);
        // Zero would mean that no ping went out, and the answer built below would acknowledge
        // nothing.
        ASSERT_NE(serial, 0u);
        // The delay is in the arrival stamp while gMs stands still, so the round trip must come
        // from the time of arrival and not from the time of the poll.
        for (const Record &r : room.Snapshots(kGuestId, TT_OK, serial)) Arrive(r, sentAt + delays[i]);
        Port_TagPoll();
        // The smallest value wins: 60 replaces 80, and neither 95 nor 12000 replaces 60.
        EXPECT_EQ(S().tag_ping, shown[i]) << i;
        EXPECT_EQ(TagNet_Ping(), shown[i]);
    }
    // A stale answer (serial already counted) and an unknown serial change nothing.
    for (const Record &r : room.Snapshots(kGuestId, TT_OK, S().tag_ping_ack)) Arrive(r, gMs + 1);
    for (const Record &r : room.Snapshots(kGuestId, TT_OK, 4000)) Arrive(r, gMs + 1);
    Port_TagPoll();
    EXPECT_EQ(S().tag_ping, 60);
}

TEST_F(TagPump, SeatedMembersAskForTicketsAndPingOnTheirOwnClock) {
    room.Lobby();
    Arrive(room.Snapshots(kGuestId));
    Port_TagPoll();
    // Sent() hands over the records since the last look, so each call lists only what the latest
    // poll queued.
    auto kinds = [] {
        std::vector<std::uint32_t> k;
        for (const Record &r : Sent()) k.push_back(Ttw_Read(r.data() + ttw::kKind));
        return k;
    };
    auto first = kinds();
    // Guards the two indexed reads below. Further records may follow; only the order of the first
    // two is fixed.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], TTW_CAPS);
    EXPECT_EQ(first[1], TTW_VOICE_TICKET);
    gMs += 1000;
    Port_TagPoll();
    EXPECT_EQ(kinds(), std::vector<std::uint32_t>{TTW_PING});
    // 1.5 s after the first request there is still no ticket, so the session asks again. The ping
    // runs on its own timer and is not due yet.
    gMs += 500;
    Port_TagPoll();
    EXPECT_EQ(kinds(), std::vector<std::uint32_t>{TTW_VOICE_TICKET});
    // A voice ticket opens the room's voice for this seat; a ticket of other characters does not.
    Record voice = Request(TTW_VOICE, room.k.room.epoch);
    // The length of 64 is right and only the character is wrong, so the refusal comes from the
    // check on the characters.
    std::string bad(64, 'A');
    std::memcpy(voice.data() + ttw::kArg0, bad.data(), bad.size());
    Arrive(voice);
    Port_TagPoll();
    EXPECT_EQ(S().voice_ticket, 0);
    std::string good(64, 'c');
    std::memcpy(voice.data() + ttw::kArg0, good.data(), good.size());
    Arrive(voice);
    Port_TagPoll();
    EXPECT_EQ(S().voice_ticket, 1);
    PortVoiceState voiceState{};
    PortVoice_State(&voiceState);
    EXPECT_EQ(voiceState.sessionMode, 2);
    // The voice state is not part of the session, so it is left here by hand; otherwise the open
    // voice room would carry over into later tests.
    PortVoice_Leave(2);
    // Longer than the 1.5 s after which the request was repeated above, so its absence is due to
    // the ticket now held.
    gMs += 2000;
    Port_TagPoll();
    for (std::uint32_t k : kinds()) EXPECT_NE(k, static_cast<std::uint32_t>(TTW_VOICE_TICKET));
}

TEST_F(TagPump, TransportAndSyncNoticesAreLoggedAndTheSyncLogStopsAtOneMebibyte) {
    FightAsGuest();
    testing::internal::CaptureStderr();
    Arrive(Transport(room.k.room.epoch, true));
    Record sync = Request(TTW_SYNC, room.k.room.epoch);
    // Nine words in a row from kSyncFrame: frame, kind, streak, actor, field, both peers, then
    // both values. The log line pairs each peer with its value instead.
    const std::uint32_t words[] = {30, 2, 1, 1, 3, 0, 1, 111, 222};
    for (int i = 0; i < 9; i++) Ttw_Write(sync.data() + ttw::kSyncFrame + 4 * i, words[i]);
    Arrive(sync);
    // A field number without a name of its own is logged as legacy-aggregate.
    Ttw_Write(sync.data() + ttw::kSyncField, 77);
    Arrive(sync);
    Port_TagPoll();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("tag transport: paced-input=1 speed=114 relay-ping-ms=-1 direct=0\n"), std::string::npos) << err;
    const std::string line = "tag sync: epoch=" + std::to_string(room.k.room.epoch) +
                             " frame=30 kind=2 streak=1 actor=1 field=hp peer-a=0 value-a=111 peer-b=1 value-b=222 "
                             "local-last-sent-frame=0\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    auto logs = Logs(base, "tag-sync-");
    ASSERT_EQ(logs.size(), 1u);
    std::string text = Test_ReadFile(logs[0]);
    EXPECT_EQ(text.rfind(line, 0), 0u) << text;
    EXPECT_NE(text.find("field=legacy-aggregate"), std::string::npos);
    // A flood of notices: the file stops growing below 1 MiB, and the session goes on.
    testing::internal::CaptureStderr();
    // 130 full polls of 64 notices make 8320 lines of about 140 bytes, roughly 1.16 million bytes
    // and so more than the limit of 1048576.
    for (int round = 0; round < 130; round++) {
        for (int i = 0; i < kTagRecordsPerPoll; i++) Arrive(sync);
        Port_TagPoll();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_LE(std::filesystem::file_size(logs[0]), static_cast<std::uintmax_t>(kTagSyncLogMaxBytes));
    // Within 256 bytes of the limit, which is less than two lines: writing stopped because the
    // file was full and not for some earlier reason.
    EXPECT_GT(std::filesystem::file_size(logs[0]), static_cast<std::uintmax_t>(kTagSyncLogMaxBytes) - 256);
    EXPECT_EQ(Error(), "");
}

TEST_F(TagPump, ADirectRouteIgnoresTheCoordinatorsFramesAndNeedsItsEpoch) {
    FightAsGuest();
    Arrive(Transport(room.k.room.epoch, true, true));
    Port_TagPoll();
    EXPECT_EQ(S().tag_direct_supported, 1);
    EXPECT_EQ(S().tag_direct_route, 1);
    Arrive(room.Frame(0));
    Port_TagPoll();
    // Once the direct route is on, the coordinator's copy of a frame is dropped even though its
    // epoch is right.
    EXPECT_EQ(S().tag_received_valid, 0);
    // A transport notice of another epoch gives no route.
    Arrive(Transport(room.k.room.epoch + 1, true, true));
    Port_TagPoll();
    EXPECT_EQ(S().tag_direct_route, 0);
    // Support and route are kept apart: the foreign notice takes away the route but not the
    // knowledge that direct play is possible.
    EXPECT_EQ(S().tag_direct_supported, 1);
}

TEST_F(TagPump, AtMost64RecordsAPollAndSilenceEndsTheSession) {
    room.Lobby();
    Arrive(room.Snapshots(kGuestId));
    // With the two snapshot records this makes 100 in the ring. One poll handles 64 and leaves 36,
    // which the second poll clears.
    for (int i = 0; i < 98; i++) Arrive(Chat(kHostId, "x"));
    Port_TagPoll();
    unsigned rx = 0;
    TagWs_QueueCounts(&rx, nullptr);
    EXPECT_EQ(rx, 36u);
    Port_TagPoll();
    TagWs_QueueCounts(&rx, nullptr);
    EXPECT_EQ(rx, 0u);
    // Ten seconds of silence are still accepted; the eleventh, added below, ends the session.
    gWallClock += 10;
    Port_TagPoll();
    EXPECT_EQ(Error(), "");
    gWallClock += 1;
    Port_TagPoll();
    EXPECT_EQ(Error(), "TAG TEAM server stopped responding.");
    // A failed session stays failed with its first reason; nothing more is sent.
    Record r = Request(TTW_CHAT);
    TagNet_Request(r.data());
    gWallClock += 100;
    Port_TagPoll();
    EXPECT_EQ(Error(), "TAG TEAM server stopped responding.");
    // The polls after the failure must not write a second report.
    EXPECT_EQ(Logs(base, "tag-transport-").size(), 1u);
}

// The plain TCP link's reader: a record arriving in pieces is handled once whole; the far end
// closing fails the session.
TEST(TagPumpTcp, PartialRecordsAreAssembledAndACloseIsALoss) {
    Online_Reset();
    // With the test clocks in place, a slow machine cannot trip the silence limit between the
    // pieces.
    TagNet_SetClockForTest(TestMs, TestWall);
    std::string base = Test_TempDir("tag_pump_tcp") + "/";
    TagNet_SetLogBaseForTest(base.c_str());
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // The session takes over fds[0]; the test keeps fds[1] as the far end and closes only that
    // one.
    TagNet_AttachSocketForTest(fds[0]);
    Authority room;
    room.Lobby();
    auto records = room.Snapshots(kGuestId);
    std::string bytes;
    for (const Record &r : records) bytes.append(reinterpret_cast<const char *>(r.data()), r.size());
    // These are running offsets, not lengths: the second send carries 300 - 1 = 299 bytes. The
    // cuts leave records incomplete at several points, and the room only shows once the last byte
    // is in.
    const std::size_t cuts[] = {1, 300, 511, 513, 700, bytes.size()};
    std::size_t at = 0;
    for (std::size_t cut : cuts) {
        ASSERT_EQ(send(fds[1], bytes.data() + at, cut - at, 0), static_cast<ssize_t>(cut - at));
        at = cut;
        Port_TagPoll();
        EXPECT_EQ(TagNet_State().state.phase, cut == bytes.size() ? TT_LOBBY : TT_CLOSED) << cut;
    }
    EXPECT_EQ(TagNet_State().error[0], 0);
    close(fds[1]);
    // The closed far end shows up as the end of the stream on the next poll, which counts as a
    // lost connection.
    Port_TagPoll();
    EXPECT_STREQ(TagNet_State().error, "TAG TEAM connection was lost.");
    // There is no fixture here to clean up. The log base points into the local string, so it has
    // to be cleared before the test returns.
    TagNet_Close();
    TagNet_SetClockForTest(nullptr, nullptr);
    TagNet_SetLogBaseForTest(nullptr);
}

}  // namespace
