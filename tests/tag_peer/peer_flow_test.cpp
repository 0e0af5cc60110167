// The peer room's authority and frame flow, pass by pass: a guest's frame ordering, gap recovery
// and limits, its checks on snapshots, its answers and forwarding, silence; the host's handling of
// requests by epoch and kind, the capability exchange and admission, chat, replays (one answer per
// peer per 100 ms), the frame clock with its three sends, and the loss of a guest.
#include "peer_fixture.h"

namespace {

using namespace peertest;

constexpr int kControl = kFakeIds + 1, kInput = kFakeIds + 2;

std::vector<Sent> SentTo(u32 member) {
    std::vector<Sent> out;
    for (const Sent &s : gSent)
        if (s.member == member) out.push_back(s);
    return out;
}

std::vector<u32> FrameNumbers(const std::vector<Record> &records) {
    std::vector<u32> out;
    for (const Record &r : records)
        if (KindOf(r) == TTW_FRAME) out.push_back(Arg0(r));
    return out;
}

class GuestFlowTest : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        slot = Guest();
        ASSERT_GE(slot, 0);
    }
    void FromHost(const Record &r, bool reliable) {
        TagPeer_EventForTest(FrameEvent(slot, 1, reliable ? kControl : kInput, r, gMs));
    }
    // The room in the fight, as the host's snapshot tells it.
    void InFight() {
        a.Fight();
        FromHost(a.Snapshot(2), true);
        ASSERT_EQ(TagPeer_Status(), 1);
        Taken();
    }
    void Frames(u32 first, u32 last) {
        for (u32 f = first; f <= last; f++) FromHost(a.Frame(f), false);
    }
    std::vector<Sent> Replays() {
        std::vector<Sent> out;
        for (const Sent &s : gSent)
            if (KindOf(s.record) == static_cast<u32>(PeerCommand::Replay)) out.push_back(s);
        return out;
    }
    Authority a;
    int slot = -1;
};

TEST_F(GuestFlowTest, FramesAreHandedOnInOrder) {
    InFight();
    Frames(0, 9);
    FromHost(a.Frame(10), false);
    FromHost(a.Frame(12), false);
    FromHost(a.Frame(11), true);   // a replayed frame comes on the control channel
    FromHost(a.Frame(12), false);  // the third send of a frame already handed on
    const std::vector<u32> got = FrameNumbers(Taken());
    std::vector<u32> want;
    for (u32 f = 0; f <= 12; f++) want.push_back(f);
    EXPECT_EQ(got, want);
}

TEST_F(GuestFlowTest, MissingFrameIsAskedForEvery100MsUntilItComes) {
    InFight();
    Frames(0, 10);
    FromHost(a.Frame(12), false);
    Step();
    ASSERT_EQ(Replays().size(), 1u);
    const Sent ask = Replays()[0];
    EXPECT_EQ(ask.member, 1u);
    EXPECT_TRUE(ask.reliable);
    EXPECT_EQ(Arg0(ask.record), 11u);
    EXPECT_EQ(Ttw_Read(ask.record.data() + ttw::kEpoch), a.k.room.epoch);
    Advance(50);
    Step();
    EXPECT_EQ(Replays().size(), 1u);
    Advance(49);
    Step();
    EXPECT_EQ(Replays().size(), 1u);
    Advance(1);
    Step();
    EXPECT_EQ(Replays().size(), 2u);
    FromHost(a.Frame(11), true);
    EXPECT_EQ(FrameNumbers(Taken()).back(), 12u);
    Advance(500);
    Step();
    EXPECT_EQ(Replays().size(), 2u);
}

TEST_F(GuestFlowTest, FrameMoreThan511AheadFailsTheSession) {
    InFight();
    FromHost(a.Frame(511), false);
    EXPECT_EQ(TagPeer_Status(), 1);
    EXPECT_EQ(S().reordered.size(), 1u);
    FromHost(a.Frame(512), false);
    EXPECT_EQ(TagPeer_Status(), -1);

    TagPeer_Close();
    slot = Guest();
    InFight();
    FromHost(a.Frame(600), false);
    EXPECT_EQ(TagPeer_Status(), -1);
}

TEST_F(GuestFlowTest, FramesOfAnotherEpochOrBeforeTheFightWaitTheirTurn) {
    FromHost(a.Snapshot(2), true);
    Taken();
    FromHost(a.Frame(0), false);  // arrives before the fight's snapshot: kept
    FromHost(a.Frame(1, a.k.room.epoch + 1), false);
    EXPECT_TRUE(FrameNumbers(Taken()).empty());
    a.Fight();
    FromHost(a.Snapshot(2), true);
    const auto taken = Taken();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(KindOf(taken[0]), static_cast<u32>(TTW_STATE));
    EXPECT_EQ(FrameNumbers(taken), std::vector<u32>{0});
    // A new epoch starts the count again.
    Frames(1, 3);
    a.k.room.epoch++;
    FromHost(a.Snapshot(2), true);
    EXPECT_EQ(S().expected, 0u);
    EXPECT_EQ(S().epoch, a.k.room.epoch);
}

TEST_F(GuestFlowTest, SnapshotsMustComeReliablyForThisMemberFromRoomsHostedByMemberOne) {
    FromHost(a.Snapshot(3), true);   // addressed to another member
    FromHost(a.Snapshot(2), false);  // on the input channel
    TagKernel other;
    TagKernel_Reset(&other);
    memcpy(other.input, OpenRecord(false, true).data(), kTtwRecordBytes);
    ASSERT_EQ(TagKernel_Command(&other, 5), TT_OK);
    memcpy(other.input, JoinRecord().data(), kTtwRecordBytes);
    ASSERT_EQ(TagKernel_Command(&other, 2), TT_OK);
    TagKernel_Snapshot(&other, 2, 0, kCode);
    FromHost(Record(other.output, other.output + kTtwRecordBytes), true);  // hosted by member 5
    Record broken = a.Snapshot(2);
    Ttw_Write(broken.data() + ttw::kStateSlotCount, 99);
    FromHost(broken, true);
    EXPECT_EQ(TagPeer_Status(), 0);
    EXPECT_TRUE(Taken().empty());
    FromHost(a.Snapshot(2), true);
    EXPECT_EQ(TagPeer_Status(), 1);
    // Then one of an older epoch is ignored.
    a.k.room.epoch += 2;
    FromHost(a.Snapshot(2), true);
    a.k.room.epoch -= 1;
    Taken();
    FromHost(a.Snapshot(2), true);
    EXPECT_TRUE(Taken().empty());
}

TEST_F(GuestFlowTest, OptionsChatAndCapabilityOffersFromTheHost) {
    Record chat = Request(TTW_CHAT, 1);
    Ttw_Write(chat.data() + ttw::kArg0, 1);
    FromHost(chat, true);
    FromHost(chat, false);  // only the control channel carries it
    TagKernel_OptionsSnapshot(&a.k);
    FromHost(Record(a.k.output, a.k.output + kTtwRecordBytes), true);
    const auto taken = Taken();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(KindOf(taken[0]), static_cast<u32>(TTW_CHAT));
    EXPECT_EQ(KindOf(taken[1]), static_cast<u32>(TTW_OPTIONS_STATE));

    for (u32 offered : {2u, 1u, 7u}) {
        gSent.clear();
        Record offer = Request(static_cast<u32>(PeerCommand::Capabilities), 1);
        Ttw_Write(offer.data() + kPayloadArg2At, offered);
        FromHost(offer, true);
        ASSERT_EQ(gSent.size(), 1u);
        EXPECT_TRUE(gSent[0].reliable);
        EXPECT_EQ(Ttw_Read(gSent[0].record.data() + kPayloadArgAt), 1u);
        EXPECT_EQ(Ttw_Read(gSent[0].record.data() + kPayloadArg2At), offered < 2 ? 1u : 2u);
    }
}

TEST_F(GuestFlowTest, OwnRequestsGoToTheHostInputsUnreliably) {
    FromHost(a.Snapshot(2), true);
    Record input = Request(TTW_INPUT, 1);
    Record choose = Request(TTW_CHOOSE, 1);
    ASSERT_EQ(TagPeer_Send(input.data()), 1);
    ASSERT_EQ(TagPeer_Send(choose.data()), 1);
    Step();
    ASSERT_EQ(SentTo(1).size(), 2u);
    EXPECT_EQ(KindOf(SentTo(1)[0].record), static_cast<u32>(TTW_INPUT));
    EXPECT_FALSE(SentTo(1)[0].reliable);
    EXPECT_EQ(KindOf(SentTo(1)[1].record), static_cast<u32>(TTW_CHOOSE));
    EXPECT_TRUE(SentTo(1)[1].reliable);
}

TEST_F(GuestFlowTest, AnHourOfSilenceFromTheHostFailsTheSession) {
    FromHost(a.Snapshot(2), true);
    Advance(3599999);
    Step();
    EXPECT_EQ(TagPeer_Status(), 1);
    Advance(500);  // the next ping round
    Step();
    EXPECT_EQ(TagPeer_Status(), -1);
}

class HostFlowTest : public PeerTest {
protected:
    void SetUp() override {
        PeerTest::SetUp();
        Host(Members({1}));
        Taken();
    }
    void Own(const Record &r) {
        ASSERT_EQ(TagPeer_Send(r.data()), 1);
        Step();
    }
    // Host and guest 2 from the lobby to the fight; the host's first input starts the clock.
    void ToFight(int guest) {
        const u32 e = Kernel_Epoch();
        Own(Request(TTW_SELECT, e));
        for (u32 m : {1u, 2u}) {
            Record c = Request(TTW_CHOOSE, e);
            Ttw_Write(c.data() + ttw::kArg0, m == 1 ? 5 : 6);
            if (m == 1) Own(c);
            else FromGuest(guest, 2, c);
        }
        Record load = Request(TTW_LOAD, e);
        Ttw_Write64(load.data() + ttw::kWide, Tt_LoadDigest(&Kernel_State()->room));
        Own(load);
        Record loaded = Request(TTW_LOADED, e);
        Ttw_Write64(loaded.data() + ttw::kWide, Kernel_State()->room.load_digest);
        Own(loaded);
        FromGuest(guest, 2, loaded);
        Own(Request(TTW_ARM, e));
        Own(Request(TTW_ACK, e));
        FromGuest(guest, 2, Request(TTW_ACK, e));
        Own(Request(TTW_START, e));
        ASSERT_EQ(Kernel_Phase(), static_cast<int>(TT_FIGHT));
        Record input = Request(TTW_INPUT, e);
        Ttw_Write(input.data() + ttw::kArg0, 2);
        Own(input);
        ASSERT_TRUE(S().clock);
    }
    void FramesUntil(int count) {
        for (int i = 0; i < 1000 && S().history.count < count; i++) {
            Advance(29);  // under one period: never two frames in a pass
            Step();
        }
    }
};

TEST_F(HostFlowTest, ReplayRequestSendsSixteenFramesFromTheFirstWantedOncePer100Ms) {
    const int guest = AttachGuest(2);
    ToFight(guest);
    FramesUntil(41);
    ASSERT_EQ(S().history.count, 41);
    ASSERT_EQ(Ttw_Read(S().history.At(0).record + ttw::kArg0), 0u);
    gSent.clear();
    Record ask = Request(static_cast<u32>(PeerCommand::Replay), Kernel_Epoch());
    Ttw_Write(ask.data() + kPayloadArgAt, 5);
    FromGuest(guest, 2, ask);
    std::vector<u32> frames;
    for (const Sent &s : SentTo(2)) {
        EXPECT_TRUE(s.reliable);
        frames.push_back(Arg0(s.record));
    }
    std::vector<u32> want;
    for (u32 f = 5; f <= 20; f++) want.push_back(f);
    EXPECT_EQ(frames, want);
    // The next request within 100 ms is not answered; one after it is.
    gSent.clear();
    Advance(99);
    FromGuest(guest, 2, ask);
    EXPECT_TRUE(gSent.empty());
    Advance(1);
    FromGuest(guest, 2, ask);
    EXPECT_EQ(gSent.size(), 16u);
    // On the input channel, or of another epoch, it is no replay request.
    gSent.clear();
    Advance(100);
    FromGuest(guest, 2, ask, true);
    EXPECT_TRUE(gSent.empty());
}

TEST_F(HostFlowTest, EachFrameGoesOutThreeTimesAndAStalledHostSkips) {
    const int guest = AttachGuest(2);
    ToFight(guest);
    gSent.clear();
    Taken();
    FramesUntil(5);
    // Frame f goes out in ticks f, f+1 and f+2 (fewer for the first ones).
    std::vector<u32> sent;
    for (const Sent &s : SentTo(2)) {
        EXPECT_FALSE(s.reliable);
        sent.push_back(Arg0(s.record));
    }
    // (Frame 0 went out with the input that started the clock.)
    EXPECT_EQ(sent, (std::vector<u32>{0, 1, 0, 1, 2, 1, 2, 3, 2, 3, 4}));
    EXPECT_EQ(FrameNumbers(Taken()), (std::vector<u32>{1, 2, 3, 4}));
    // A second's stall: four frames at once, then the clock starts again from now.
    Advance(1000);
    Step();
    EXPECT_EQ(FrameNumbers(Taken()).size(), 4u);
    Step();
    EXPECT_EQ(FrameNumbers(Taken()).size(), 1u);
    Advance(29);
    Step();
    EXPECT_TRUE(FrameNumbers(Taken()).empty());
    Advance(1);
    Step();
    EXPECT_EQ(FrameNumbers(Taken()).size(), 1u);
}

TEST_F(HostFlowTest, OlderEpochInputIsDroppedSilentlyASelectionAnsweredToItsSender) {
    const int g2 = AttachGuest(2);
    AttachGuest(3);
    Taken();
    gSent.clear();
    const u32 older = Kernel_Epoch() - 1;
    FromGuest(g2, 2, Request(TTW_INPUT, older), true);
    EXPECT_TRUE(gSent.empty());
    FromGuest(g2, 2, Request(TTW_SELECT, older));
    ASSERT_EQ(gSent.size(), 2u);  // the options snapshot and the room's, to member 2 only
    for (const Sent &s : gSent) {
        EXPECT_EQ(s.member, 2u);
        EXPECT_TRUE(s.reliable);
    }
    EXPECT_EQ(KindOf(gSent[1].record), static_cast<u32>(TTW_STATE));
    EXPECT_TRUE(Taken().empty());
    EXPECT_EQ(Kernel_Phase(), static_cast<int>(TT_LOBBY));
}

TEST_F(HostFlowTest, AnswersGoToTheSenderAcceptedCommandsToEveryone) {
    const int g2 = AttachGuest(2);
    AttachGuest(3);
    Taken();
    gSent.clear();
    const u32 e = Kernel_Epoch();
    // The room protocol's ping: the sender alone, with its serial.
    Record ping = Request(TTW_PING, 77);
    Ttw_Write(ping.data() + ttw::kSerial, 41);
    FromGuest(g2, 2, ping);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(Ttw_Read(gSent[1].record.data() + ttw::kSerial), 41u);
    // A refused command: its result to the sender.
    gSent.clear();
    Record select = Request(TTW_SELECT, e);
    Ttw_Write(select.data() + ttw::kSerial, 42);
    FromGuest(g2, 2, select);  // only the host may begin the select
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[1].member, 2u);
    EXPECT_NE(Ttw_Read(gSent[1].record.data() + ttw::kStateResult), 0u);
    EXPECT_EQ(Ttw_Read(gSent[1].record.data() + ttw::kSerial), 42u);
    EXPECT_TRUE(Taken().empty());
    // Records only the host makes are dropped; sync hashes get no answer.
    gSent.clear();
    for (u32 kind : {TTW_OPEN, TTW_JOIN, TTW_STATE, TTW_FRAME}) FromGuest(g2, 2, Request(kind, e));
    Record pad = Request(TTW_CHOOSE, e);
    FromGuest(g2, 2, pad, true);  // a command on the input channel
    EXPECT_TRUE(gSent.empty());
    // An accepted one: everybody, the host's own game too.
    Own(Request(TTW_SELECT, e));
    EXPECT_EQ(SentTo(2).size(), 2u);
    EXPECT_EQ(SentTo(3).size(), 2u);
    EXPECT_EQ(Taken().size(), 2u);
    EXPECT_EQ(Kernel_Phase(), static_cast<int>(TT_SELECT));
}

TEST_F(HostFlowTest, ChatReachesEveryAdmittedGuestAndTheHostWithTheSendersId) {
    AttachGuest(2);
    const int g3 = AttachGuest(3);
    Taken();
    gSent.clear();
    Record chat = Request(TTW_CHAT, Kernel_Epoch());
    Ttw_Write(chat.data() + ttw::kArg0, 9);
    memset(chat.data() + ttw::kChatText, 'a', kTtwRecordBytes - ttw::kChatText - 4);
    FromGuest(g3, 3, chat);
    ASSERT_EQ(gSent.size(), 2u);
    for (const Sent &s : gSent) {
        EXPECT_EQ(Arg0(s.record), 3u);
        EXPECT_EQ(s.record[ttw::kChatEnd], 0);
        EXPECT_TRUE(s.reliable);
    }
    const auto taken = Taken();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(Arg0(taken[0]), 3u);
    // Without a seat in the room, a member's chat goes nowhere.
    Kernel_Leave(3);
    gSent.clear();
    Ttw_Write(chat.data() + ttw::kEpoch, Kernel_Epoch());
    FromGuest(g3, 3, chat);
    EXPECT_TRUE(gSent.empty());
    EXPECT_TRUE(Taken().empty());
}

TEST_F(HostFlowTest, GuestEntersTheKernelAfterTheCapabilityExchange) {
    // The offer goes out when the control channel opens; nothing enters before the answer.
    TagPeer_SetSendForTest(CaptureSend);
    const int slot = AttachGuest(2, 0);
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(KindOf(gSent[0].record), static_cast<u32>(PeerCommand::Capabilities));
    EXPECT_EQ(Ttw_Read(gSent[0].record.data() + kPayloadArgAt), 0u);
    EXPECT_EQ(Ttw_Read(gSent[0].record.data() + kPayloadArg2At), 2u);
    EXPECT_EQ(Kernel_Seat(2), -1);
    // An answer of version 1 carries level 2, which this room of version-2 options refuses.
    Record reply = Request(static_cast<u32>(PeerCommand::Capabilities), Kernel_Epoch());
    Ttw_Write(reply.data() + kPayloadArgAt, 1);
    Ttw_Write(reply.data() + kPayloadArg2At, 1);
    gSent.clear();
    FromGuest(slot, 2, reply);
    EXPECT_EQ(Ttw_Read(Kernel_Input() + ttw::kJoinCaps), 2u);
    EXPECT_EQ(Kernel_Seat(2), -1);
    ASSERT_EQ(SentTo(2).size(), 2u);
    EXPECT_EQ(Ttw_Read(SentTo(2)[1].record.data() + ttw::kStateResult), static_cast<u32>(TT_MISMATCH));
    // Version 2: level 3, seated, and everyone hears of it.
    Ttw_Write(reply.data() + kPayloadArg2At, 2);
    gSent.clear();
    FromGuest(slot, 2, reply);
    EXPECT_EQ(Ttw_Read(Kernel_Input() + ttw::kJoinCaps), 3u);
    EXPECT_GE(Kernel_Seat(2), 0);
    EXPECT_EQ(SentTo(2).size(), 2u);
    EXPECT_EQ(Taken().size(), 2u);
}

TEST_F(HostFlowTest, UnresponsiveGuestIsToldMismatchAfterFifteenSeconds) {
    AttachGuest(2, 0);
    gSent.clear();
    Advance(14999);
    Step();
    EXPECT_TRUE(SentTo(2).empty());
    Advance(500);  // the next ping round
    Step();
    ASSERT_EQ(SentTo(2).size(), 1u);
    EXPECT_EQ(KindOf(SentTo(2)[0].record), static_cast<u32>(TTW_STATE));
    EXPECT_EQ(Ttw_Read(SentTo(2)[0].record.data() + ttw::kStateResult), static_cast<u32>(TT_MISMATCH));
    Advance(500);
    Step();
    EXPECT_EQ(SentTo(2).size(), 2u);
}

TEST_F(HostFlowTest, AfterTheLinkToOneGuestFailsTheOthersSnapshotLacksIt) {
    AttachGuest(2);
    const int g3 = AttachGuest(3);
    ASSERT_GE(Kernel_Seat(3), 0);
    gSent.clear();
    TagPeer_EventForTest(PeerEvent(RtcEventKind::Ended, g3));
    EXPECT_EQ(PeerRtc_FindMember(RtcSide::Room, 3), nullptr);
    ASSERT_EQ(SentTo(2).size(), 2u);
    TtRoom room;
    TtMember to = 0;
    ASSERT_EQ(Ttw_Decode(SentTo(2)[1].record.data(), &room, &to, nullptr, nullptr), 1);
    EXPECT_EQ(to, 2u);
    EXPECT_LT(Tt_Seat(&room, 3), 0);
    EXPECT_GE(Tt_Seat(&room, 2), 0);
    EXPECT_EQ(TagPeer_Status(), 1);
}

TEST_F(PeerTest, PlainRoomAdmitsAGuestThatNeverAnsweredAtLevelZero) {
    Host(Members({1}), true);
    AttachGuest(2, 0);
    EXPECT_EQ(Ttw_Read(Kernel_Input() + ttw::kJoinCaps), 0u);
    EXPECT_GE(Kernel_Seat(2), 0);
    // Battle rules then need every admitted guest to have answered.
    gSent.clear();
    Record rules = Request(TTW_RULES, Kernel_Epoch());
    Ttw_Write(rules.data() + ttw::kArg0, 1);
    ASSERT_EQ(TagPeer_Send(rules.data()), 1);
    Step();
    const auto taken = Taken();
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(Ttw_Read(taken.back().data() + ttw::kStateResult), static_cast<u32>(TT_MISMATCH));
    EXPECT_EQ(Kernel_BattleRules(), 0u);
}

}  // namespace
