// The peer room's service and admission, run pass by pass against an inbox the test fills: the
// game's queues, the descriptor, the operations of create, queue and join with their arguments,
// the error table, waiting with renewals, the identity check, the backend deciding who hosts, the
// admission time-out, leases and the leave at the end.
#include "peer_fixture.h"

namespace {

using namespace peertest;

// A failure doesn't discard what arrived before it. Status turns to -1 at once, but Read hands out
// the queued record with its arrival time first and answers -1 only when the queue is empty, so a
// caller that stops at a negative Status loses records.
TEST_F(PeerTest, ReadIsZeroWhileHealthyMinusOneAfterAFailureAndQueuedRecordsComeFirst) {
    Authority a;
    const int slot = Guest();
    Record r(kTtwRecordBytes);
    EXPECT_EQ(TagPeer_Read(r.data(), nullptr), 0);
    TagPeer_EventForTest(FrameEvent(slot, 1, kFakeIds + 1, a.Snapshot(2), gMs));
    EXPECT_EQ(TagPeer_Status(), 1);
    // The host's connection ends: a guest's room is over, but what it already had comes first.
    TagPeer_EventForTest(PeerEvent(RtcEventKind::Ended, slot));
    EXPECT_EQ(TagPeer_Status(), -1);
    u64 at = 0;
    EXPECT_EQ(TagPeer_Read(r.data(), &at), 1);
    EXPECT_EQ(KindOf(r), static_cast<u32>(TTW_STATE));
    EXPECT_EQ(at, gMs);
    EXPECT_EQ(TagPeer_Read(r.data(), nullptr), -1);
    EXPECT_EQ(TagPeer_Send(JoinRecord().data()), 0);
}

// The outgoing queue holds 256 requests. The 257th Send returns 0, which refuses that one request
// and doesn't fail the session, so Status stays 0. A null record is refused the same way.
TEST_F(PeerTest, The257thWaitingRequestIsRefusedAndTheSessionLives) {
    ASSERT_EQ(TagPeer_StartForTest(), 1);
    const Record ping = Request(TTW_PING);
    for (int i = 0; i < 256; i++) ASSERT_EQ(TagPeer_Send(ping.data()), 1) << i;
    EXPECT_EQ(TagPeer_Send(ping.data()), 0);
    EXPECT_EQ(TagPeer_Send(nullptr), 0);
    EXPECT_EQ(TagPeer_Status(), 0);
    // One pass empties the whole queue, which is why the next Send is accepted. Requests taken
    // before admission reach neither the backend nor a later pass, hence the empty command list.
    Step();  // the pass takes them all (not admitted yet: dropped)
    EXPECT_EQ(TagPeer_Send(ping.data()), 1);
    EXPECT_EQ(TagPeer_Status(), 0);
    EXPECT_TRUE(gCommands.empty());
}

// Without a session Read answers 0, the same as for a healthy session with nothing queued. The -1
// is kept for a session that has failed, so Read alone can't tell a caller whether a session
// exists.
TEST_F(PeerTest, NothingIsQueuedWithoutASession) {
    EXPECT_EQ(TagPeer_Send(JoinRecord().data()), 0);
    Record r(kTtwRecordBytes);
    EXPECT_EQ(TagPeer_Read(r.data(), nullptr), 0);
    char json[8];
    EXPECT_EQ(TagPeer_Descriptor(json, sizeof json), 0);
}

TEST_F(PeerTest, DescriptorFitsOnlyWithItsTerminator) {
    Start(JoinRecord());
    Sj meta{{"room", "r"}, {"generation", kGen}, {"self", 2}, {"host", 1}, {"pad", ""}};
    // The length is measured with an empty pad, and each 'x' then adds exactly one byte to the
    // dumped text, so 100 - bare of them give 100 bytes. A buffer of 100 has no room for the
    // terminator and is refused; 101 is the smallest that fits.
    const size_t bare = tagpeer::Dump(meta).size();
    meta["pad"] = std::string(100 - bare, 'x');
    ASSERT_EQ(tagpeer::Dump(meta).size(), 100u);
    Reply(SerialOf("join"), meta);
    Step();
    char json[128];
    EXPECT_EQ(TagPeer_Descriptor(json, 100), 0);
    EXPECT_EQ(TagPeer_Descriptor(json, 101), 1);
    EXPECT_EQ(std::string(json), tagpeer::Dump(meta));
}

TEST_F(PeerTest, OpenCreatesTheRoomWithItsArguments) {
    Record open = OpenRecord();
    Ttw_Write(open.data() + ttw::kOpenListed, 1);
    // The data words: the high one goes into the content text XOR the directory constant's.
    Ttw_Write(open.data() + ttw::kWide, 1);
    Ttw_Write(open.data() + ttw::kWide + 4, 0x51A7D1C7);
    Start(open);
    ASSERT_EQ(gCommands.size(), 2u);
    EXPECT_EQ(gCommands[0].op, "leave");
    EXPECT_EQ(gCommands[0].args, Sj::object());
    EXPECT_EQ(gCommands[1].op, "create");
    EXPECT_EQ(gCommands[1].args, (Sj{{"mode", "tag"},
                                     {"wire", "krv-p2p-2"},
                                     {"content", "0000000000000001"},
                                     {"rules", "tag-114"},
                                     {"name", "Host"},
                                     {"capacity", 4},
                                     {"listed", true}}));
    EXPECT_LT(gCommands[1].serial, gCommands[0].serial);  // the serial was taken first
    // The session keeps the data words as the game wrote them, high word first: 0x51A7D1C7 and 1.
    // Only the text for the backend is changed. There the high word cancels against an equal
    // constant, which gives eight zeros followed by 00000001.
    EXPECT_EQ(S().gameContent, 0x51A7D1C700000001ull);
    EXPECT_TRUE(S().initializing);
}

// The rules text and the capacity both come from the team size and the free-for-all flag. Size 2
// gives 2v2 with capacity 4, size 5 gives 5v5 with 10, and size 3 with the flag gives ffa6 with 6.
// A queue command has no "listed" argument, unlike create.
TEST_F(PeerTest, QueueRulesFollowTheRoomsShape) {
    struct Case {
        u32 size, ffa;
        const char *rules;
    };
    for (const Case &c : {Case{2, 0, "2v2-114"}, Case{5, 0, "5v5-114"}, Case{3, 1, "ffa6-114"}}) {
        // Commands pile up over the whole test, so without this the second case would find two
        // queue commands and index 0 would still be the first case's.
        gCommands.clear();
        Record open = OpenRecord(true, true, c.size);
        Ttw_Write(open.data() + ttw::kOpenFreeForAll, c.ffa);
        Start(open);
        ASSERT_EQ(Commands("queue").size(), 1u) << c.rules;
        const Sj args = Commands("queue")[0].args;
        EXPECT_EQ(args["rules"], c.rules);
        EXPECT_EQ(args["capacity"], 2 * c.size);
        EXPECT_FALSE(args.contains("listed"));
        TagPeer_Close();
    }
}

TEST_F(PeerTest, JoinSendsTheCodeAndOnlyTheFirstRequestCounts) {
    Start(JoinRecord("HJK234"));
    ASSERT_EQ(Commands("join").size(), 1u);
    // The content text follows the same XOR as for create: 508494a0 XOR 51a7d1c7 is 01234567, so
    // the record's data words are 01234567 and 89abcdef.
    EXPECT_EQ(Commands("join")[0].args,
              (Sj{{"code", "HJK234"}, {"wire", "krv-p2p-2"}, {"content", "508494a089abcdef"}, {"name", "Guest"}}));
    // While admission runs, further requests of the game are dropped.
    ASSERT_EQ(TagPeer_Send(JoinRecord().data()), 1);
    // Send still returns 1 here, because it only reports that the request was queued. The drop
    // happens in the pass, so the result of Send doesn't tell whether a request had an effect.
    ASSERT_EQ(TagPeer_Send(OpenRecord().data()), 1);
    Step();
    EXPECT_EQ(Commands("join").size(), 1u);
    EXPECT_TRUE(Commands("create").empty());
}

// Several backend codes share one text, and a code outside the table gets the general "could not
// reach" text. The last case is a terminal escape sequence: it must choose the general text and
// must not get into the log as a raw escape byte.
TEST_F(PeerTest, AdmissionErrorsGiveTheUsersText) {
    struct Case {
        const char *code;
        const char *text;
    };
    const Case cases[] = {
        {"ROOM_FULL", "This Rar Aver room is full."},
        {"BAD_CODE", "Use the six characters shown in the Rar Aver lobby. Room codes do not contain I, O, 0 or 1."},
        {"ROOM_NOT_FOUND", "Room not found. Ask the host for a new online room code."},
        {"ROOM_ROUTE_EXPIRED", "Room not found. Ask the host for a new online room code."},
        {"INCOMPATIBLE_DATA", "Both players need the latest Rar Aver test patch to join this room."},
        {"UPDATE_REQUIRED", "Both players need the latest Rar Aver test patch to join this room."},
        {"ROOM_BUSY", "This Rar Aver room has already started. Ask the host to return to the lobby."},
        {"NICKNAME_REQUIRED", "Set your online nickname in Profile before joining a Rar Aver room."},
        {"RATE_LIMITED", "Too many requests. Wait a moment, then try again."},
        {"SOMETHING_NEW", "Could not reach the Rar Aver matchmaking service. Try again shortly."},
        {"\x1b[2J", "Could not reach the Rar Aver matchmaking service. Try again shortly."},
    };
    for (const Case &c : cases) {
        gCommands.clear();
        Start(JoinRecord());
        // googletest allows one stderr capture at a time, so each round has to fetch its capture
        // before the next one starts. No assertion that can leave the test stands between the two
        // calls.
        testing::internal::CaptureStderr();
        Reply(SerialOf("join"), Sj{{"error", c.code}});
        Step();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TagPeer_Status(), -1) << c.code;
        ASSERT_NE(TagPeer_Error(), nullptr) << c.code;
        EXPECT_STREQ(TagPeer_Error(), c.text);
        EXPECT_NE(err.find("tag P2P admission failed: "), std::string::npos) << err;
        EXPECT_EQ(err.find('\x1b'), std::string::npos);  // backend text stays printable
        Record r(kTtwRecordBytes);
        EXPECT_EQ(TagPeer_Read(r.data(), nullptr), -1);
        TagPeer_Close();
        // The text stays for the pump until the next open.
        EXPECT_STREQ(TagPeer_Error(), c.text);
    }
}

// Each message is wrong in a single way: an unused serial, serial 0, broken JSON, a body that is
// text, a negative serial, or an array at the top. Four of them are replies with ROOM_FULL, so
// accepting one by mistake would fail the session and set an error text.
TEST_F(PeerTest, RepliesOfOtherSerialsAndMalformedMessagesAreIgnored) {
    Start(JoinRecord());
    const unsigned join = SerialOf("join");
    Reply(join + 100, Sj{{"error", "ROOM_FULL"}});
    Reply(0, Sj{{"error", "ROOM_FULL"}});
    gInbox.push_back("{not json");
    gInbox.push_back(R"({"event":"reply","serial":)" + std::to_string(join) + R"(,"body":"ROOM_FULL"})");
    gInbox.push_back(R"({"event":"reply","serial":-1,"body":{"error":"ROOM_FULL"}})");
    gInbox.push_back("[1,2,3]");
    Step();
    EXPECT_EQ(TagPeer_Status(), 0);
    EXPECT_EQ(TagPeer_Error(), nullptr);
}

// A "waiting" reply takes the request out of the admission time-out. Each round lasts 30000 +
// 30001 = 60001 ms, one more than an unanswered join survives, and yet Status stays 0.
TEST_F(PeerTest, WaitingInTheQueueOutlivesTheTimeOutRenewsAndCancelsAtClose) {
    Start(OpenRecord(true));
    const Command first = Commands("queue").at(0);
    Reply(first.serial, Sj{{"state", "waiting"}});
    Step();
    for (int minute = 1; minute <= 3; minute++) {
        Advance(30000);
        Step();
        Advance(30001);
        Step();
        EXPECT_EQ(TagPeer_Status(), 0) << minute;
        // Exactly one renewal for each round: 2 queue commands after the first, 4 after the third.
        // A renewal repeats the arguments under a new serial, so the next reply has to name the
        // renewal and not the first command.
        ASSERT_EQ(Commands("queue").size(), static_cast<size_t>(1 + minute));
        const Command renewal = Commands("queue").back();
        EXPECT_EQ(renewal.args, first.args);
        EXPECT_GT(renewal.serial, first.serial);
        Reply(renewal.serial, Sj{{"state", "waiting"}});
        Step();
    }
    TagPeer_Close();
    ASSERT_EQ(Commands("cancel").size(), 1u);
    EXPECT_EQ(Commands("cancel")[0].args, Sj::object());
    EXPECT_EQ(Commands("leave").size(), 1u);  // only the first step's: no generation was known
}

// The limit is exclusive: at 60000 ms the session still waits, and at 60001 ms it fails.
// TagPeer_Error stays null because the backend gave no error code to choose a text from.
TEST_F(PeerTest, NoAdmissionWithinAMinuteFailsWithoutAText) {
    Start(JoinRecord());
    Advance(60000);
    Step();
    EXPECT_EQ(TagPeer_Status(), 0);
    Advance(1);
    Step();
    EXPECT_EQ(TagPeer_Status(), -1);
    EXPECT_EQ(TagPeer_Error(), nullptr);
}

TEST_F(PeerTest, RefusedAdmissionCommandFailsTheSession) {
    // Start would already have run the pass that sends the command. Here the session is opened
    // first, so that gRefuse is set before the join goes out.
    ASSERT_EQ(TagPeer_StartForTest(), 1);
    gRefuse = true;
    ASSERT_EQ(TagPeer_Send(JoinRecord().data()), 1);
    Step();
    EXPECT_EQ(TagPeer_Status(), -1);
}

// A guest must be told a non-zero self and a host that is the number 1; the text "1" doesn't
// count. The metadata of the last case would do for a join, but whoever creates the room must be
// member 1.
TEST_F(PeerTest, FirstMetadataMustNameMemberOneTheHost) {
    struct Case {
        Sj meta;
        bool created;
    };
    Sj noSelf = Meta(0);
    Sj otherHost = Meta(2, Sj::array(), 2);
    Sj stringHost = Meta(2);
    stringHost["host"] = "1";
    Sj createdAsTwo = Meta(2);
    for (const Case &c :
         {Case{noSelf, false}, Case{otherHost, false}, Case{stringHost, false}, Case{createdAsTwo, true}}) {
        gCommands.clear();
        Start(c.created ? OpenRecord() : JoinRecord());
        testing::internal::CaptureStderr();
        Reply(SerialOf(c.created ? "create" : "join"), c.meta);
        Step();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(TagPeer_Status(), -1) << c.meta.dump();
        EXPECT_NE(err.find("P2P admission identity is invalid\n"), std::string::npos) << err;
        // The generation was taken: the backend is told the player left.
        ASSERT_FALSE(Commands("leave").empty());
        // Start has already sent a leave with empty arguments, so only the last leave belongs to
        // the failure. It carries the generation because that is stored before the identity is
        // checked.
        EXPECT_EQ(Commands("leave").back().args, (Sj{{"generation", kGen}}));
        TagPeer_Close();
    }
}

// Metadata without a usable room or generation isn't taken as an admission at all, so the session
// keeps waiting with self at 0. That differs from metadata which has both but a wrong identity,
// which fails the session.
TEST_F(PeerTest, MetadataWithoutRoomOrGenerationIsIgnored) {
    Start(JoinRecord());
    Sj noRoom = Meta(2);
    noRoom.erase("room");
    Sj numberGeneration = Meta(2);
    numberGeneration["generation"] = 12;
    Reply(SerialOf("join"), noRoom);
    Step();
    Reply(SerialOf("join"), numberGeneration);
    Step();
    EXPECT_EQ(S().self, 0u);
    EXPECT_EQ(TagPeer_Status(), 0);
}

TEST_F(PeerTest, GenerationOfTheWrongLengthFails) {
    Start(JoinRecord());
    Sj meta = Meta(2);
    // The last group has 10 digits in place of 12, so the text is 34 characters long and not 36.
    // It is a string, so it passes the type check that a number doesn't, and then fails the
    // session.
    meta["generation"] = "0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c";
    Reply(SerialOf("join"), meta);
    Step();
    EXPECT_EQ(TagPeer_Status(), -1);
}

TEST_F(PeerTest, CreatedRoomOpensInTheKernelAndReachesTheGame) {
    testing::internal::CaptureStderr();
    Host();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Kernel_Phase(), static_cast<int>(TT_LOBBY));
    EXPECT_EQ(Kernel_Host(), 1u);
    EXPECT_EQ(S().epoch, Kernel_Epoch());
    // The session words are read from the generation 0a1b2c3d-4e5f-4a6b-...: the first eight hex
    // digits make lo, and the next eight, with the hyphen between them skipped, make hi.
    EXPECT_EQ(PeerRtc_Session(RtcSide::Room).words.lo, 0x0a1b2c3du);
    EXPECT_EQ(PeerRtc_Session(RtcSide::Room).words.hi, 0x4e5f4a6bu);
    const auto taken = Taken();
    ASSERT_EQ(taken.size(), 2u);  // the options snapshot, then the room's
    EXPECT_EQ(KindOf(taken[0]), static_cast<u32>(TTW_OPTIONS_STATE));
    TtRoom room;
    TtMember to = 0;
    char code[kTtwCodeChars + 1];
    ASSERT_EQ(Ttw_Decode(taken[1].data(), &room, &to, nullptr, code), 1);
    EXPECT_EQ(to, 1u);
    EXPECT_STREQ(code, kCode);
    // The lease follows at once (the phase changed from none to the lobby), joinable.
    Step();
    ASSERT_EQ(Commands("lease").size(), 1u);
    EXPECT_EQ(Commands("lease")[0].args, (Sj{{"joinable", true}}));
    // Renewal is due exactly 60000 ms after the last lease: nothing at 59999, the second lease one
    // millisecond later.
    Advance(59999);
    Step();
    EXPECT_EQ(Commands("lease").size(), 1u);
    Advance(1);
    Step();
    EXPECT_EQ(Commands("lease").size(), 2u);
    TagPeer_Close();
    EXPECT_EQ(Commands("leave").back().args, (Sj{{"generation", kGen}}));
    EXPECT_TRUE(Commands("cancel").empty());
}

TEST_F(PeerTest, RejectedLocalRoomFails) {
    Record open = OpenRecord();
    // The backend isn't asked to judge the size: create is sent all the same. The kernel refuses
    // only when the reply arrives and the room is opened locally, so a failure can still come
    // after a successful create.
    Ttw_Write(open.data() + ttw::kArg0, 9);  // no such team size
    Start(open);
    testing::internal::CaptureStderr();
    Reply(SerialOf("create"), Meta(1, Members({1})));
    Step();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(TagPeer_Status(), -1);
    EXPECT_NE(err.find("P2P local room rejected: "), std::string::npos) << err;
}

TEST_F(PeerTest, TheBackendDecidesWhoHostsAQueuedRoom) {
    BindLibrary();
    // Told "self": 1, the queued player makes the room itself.
    Start(OpenRecord(true, true));
    Reply(SerialOf("queue"), Sj{{"state", "waiting"}});
    Step();
    Push("krv.room", Meta(1, Members({1, 2})));
    Step();
    Advance(2500);  // no answer to the TURN request: the connections open without it
    Step();
    EXPECT_EQ(TagPeer_Status(), 1);
    EXPECT_EQ(Kernel_Phase(), static_cast<int>(TT_LOBBY));
    EXPECT_TRUE(S().creating);
    EXPECT_EQ(Records(), 1);  // its connection to member 2
    TagPeer_Close();
    EXPECT_TRUE(Commands("cancel").empty());

    // Told "self": 3, it is a guest of member 1.
    Kernel_Reset();
    Start(OpenRecord(true, true));
    Reply(SerialOf("queue"), Sj{{"state", "waiting"}});
    Step();
    Push("krv.room", Meta(3, Members({1, 2, 3})));
    Step();
    Advance(2500);
    Step();
    EXPECT_EQ(TagPeer_Status(), 0);
    EXPECT_FALSE(S().creating);
    EXPECT_EQ(S().self, 3u);
    EXPECT_EQ(Kernel_Phase(), static_cast<int>(TT_CLOSED));
    EXPECT_EQ(Records(), 1);
    EXPECT_NE(PeerRtc_FindMember(RtcSide::Room, 1), nullptr);
}

// A join is admitted only by the reply to its own command, so the same metadata pushed earlier
// leaves self at 0. A queued player is different: its room arrives as a push.
TEST_F(PeerTest, RoomEventsBeforeAdmissionAreIgnoredUnlessQueued) {
    Start(JoinRecord());
    Push("krv.room", Meta(2));
    Step();
    EXPECT_EQ(S().self, 0u);
    Reply(SerialOf("join"), Meta(2));
    Step();
    EXPECT_EQ(S().self, 2u);
    // Metadata of another room or generation changes nothing.
    Sj other = Meta(5);
    other["generation"] = "ffffffff-4e5f-4a6b-8c7d-8e9f0a1b2c3d";
    Push("krv.room", other);
    Step();
    char json[1024];
    ASSERT_EQ(TagPeer_Descriptor(json, sizeof json), 1);
    EXPECT_EQ(Sj::parse(json)["self"], 2);
}

TEST_F(PeerTest, ReadyChannelAsksForTheRoomAndItsAnswerIsAdmissionNews) {
    Start(JoinRecord());
    Push("krv.ready", Sj::object());
    Step();
    EXPECT_TRUE(Commands("get").empty());  // no room yet
    Reply(SerialOf("join"), Meta(2));
    Step();
    Push("krv.ready", Sj::object());
    Step();
    ASSERT_EQ(Commands("get").size(), 1u);
    // An error answer after admission changes nothing; the room's descriptor does.
    Reply(SerialOf("get"), Sj{{"error", "ROOM_NOT_FOUND"}});
    Step();
    EXPECT_EQ(TagPeer_Status(), 0);
    Sj later = Meta(2);
    later["mode"] = "tag";
    Reply(SerialOf("get"), later);
    Step();
    char json[1024];
    ASSERT_EQ(TagPeer_Descriptor(json, sizeof json), 1);
    EXPECT_EQ(Sj::parse(json)["mode"], "tag");
}

TEST_F(PeerTest, FullIncomingQueueFailsTheSession) {
    Host(Members({1}));
    // The game never reads: pings answered by snapshots fill the 1,024 records.
    const Record ping = Request(TTW_PING, 1);
    // The bound stops the test from hanging if the queue never fills. Reaching 1,024 records
    // within 600 passes takes about 1.7 records a pass, so a pass has to queue more than the
    // single answer to its ping.
    for (int i = 0; i < 600 && TagPeer_Status() >= 0; i++) {
        TagPeer_Send(ping.data());
        Step();
    }
    EXPECT_EQ(TagPeer_Status(), -1);
    int n = 0;
    Record r(kTtwRecordBytes);
    while (TagPeer_Read(r.data(), nullptr) == 1) n++;
    // The records queued before the overflow stay readable after the failure, and the one that
    // didn't fit isn't among them.
    EXPECT_EQ(n, 1024);
}

}  // namespace
