// The room interface over the session's replica: what the queries read, the request each action
// sends (and when it sends nothing), the session's own offline rooms, and the presentation's and
// test harness's hooks.
#include <fstream>

#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/netplay/net_play.h"
#include "port/tagnet/tag_session.h"
#include "session_fixture.h"

namespace {

using namespace tagsession_test;

class TagRoomApi : public RingSession {
protected:
    void SetUp() override {
        RingSession::SetUp();
        Test_ClearSwitches();
        TagNet_Prefs() = TagNetPrefs{0, 0, 0, 2, 0, 0, 0};
    }
    // The lobby of two, seen by `member`.
    void LobbyAs(TtMember member, bool options = true) {
        room.Lobby(options);
        Arrive(room.Snapshots(member));
        Port_TagPoll();
        ASSERT_EQ(Port_TagPhase(), TT_LOBBY) << Error();
        Sent();
    }
    // The room as it is now, to `member` (after the authority applied a change).
    void Show(TtMember member) {
        Arrive(room.Snapshots(member));
        Port_TagPoll();
    }
    void ToSelect(TtMember member) {
        ASSERT_EQ(room.Apply(Request(TTW_SELECT, room.k.room.epoch), kHostId), TT_OK);
        Show(member);
        ASSERT_EQ(Port_TagPhase(), TT_SELECT);
        Sent();
    }
};

TEST_F(TagRoomApi, QueriesReadTheReplica) {
    LobbyAs(kGuestId);
    EXPECT_EQ(Port_TagCount(), 2);
    EXPECT_EQ(Port_TagSlots(), 4);
    EXPECT_EQ(Port_TagCapacity(), 4);
    EXPECT_EQ(Port_TagSeat(), 1);
    EXPECT_EQ(Port_TagHost(), 0);
    EXPECT_EQ(Port_TagHumans(), 2);
    EXPECT_EQ(Port_TagTeam(1), 1);
    EXPECT_EQ(Port_TagTeam(7), 1) << "beyond the slots by parity";
    EXPECT_EQ(Port_TagTeamIndex(3), 1);
    EXPECT_EQ(Port_TagTeamCount(1), 1);
    EXPECT_EQ(Port_TagTeamSlots(1), 2);
    EXPECT_STREQ(Port_TagPlayerName(1), "Guest");
    EXPECT_STREQ(Port_TagPlayerName(-1), "");
    EXPECT_EQ(Port_TagPlayerChara(10), -1);
    EXPECT_EQ(Port_TagNetwork(), 1);
    EXPECT_EQ(Port_TagLocalBattle(), 0);
    EXPECT_EQ(Port_TagAttacks(), 1);
    EXPECT_EQ(Port_TagRulesV2(), 1);
    EXPECT_STREQ(Port_TagCode(), kCode);
    EXPECT_EQ(Port_TagCanStart(), 1);
    EXPECT_EQ(Port_TagTurn(), -1) << "only in character select";
    // A pending options change or initial team sizes hold the start back.
    S().shared_options_pending = 1;
    EXPECT_EQ(Port_TagCanStart(), 0);
    S().shared_options_pending = 0;
    TagNet_Prefs().configure_pending = 2;
    EXPECT_EQ(Port_TagCanStart(), 0);
    TagNet_Prefs().configure_pending = 0;
    // In character select: the own team's first unconfirmed seat.
    ToSelect(kGuestId);
    EXPECT_EQ(Port_TagTurn(), 1);
    EXPECT_EQ(Port_TagDraftSeat(), 1);
    EXPECT_EQ(Port_TagCapacity(), 2);
}

TEST_F(TagRoomApi, EachActionSendsItsRequest) {
    LobbyAs(kHostId);
    const std::uint32_t epoch = room.k.room.epoch;
    struct Case {
        const char *name;
        int (*act)();
        std::uint32_t kind, a, b, c;
    };
    const Case cases[] = {
        {"teams", [] { return Port_TagTeams(3, 2); }, TTW_TEAMS, 3, 2, kTtwNoSeat},
        {"move", [] { return Port_TagMovePlayer(1, 3); }, TTW_MOVE, 1, 3, kTtwNoSeat},
        {"computer seat", [] { return Port_TagSlot(3, 1, 4); }, TTW_SLOT, 3, 1, 4},
        {"battle rules", [] { return Port_TagSetBattleRules(5); }, TTW_RULES, 5, 0, kTtwNoSeat},
        {"select", [] { return (Port_TagCommand(3, 0, 0), 1); }, TTW_SELECT, 0, 0, kTtwNoSeat},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.act(), 1) << c.name;
        auto sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        const std::uint8_t *p = sent[0].data();
        EXPECT_EQ(Ttw_Read(p + ttw::kKind), c.kind) << c.name;
        EXPECT_EQ(Ttw_Read(p + ttw::kEpoch), epoch) << c.name;
        EXPECT_EQ(Ttw_Read(p + ttw::kArg0), c.a) << c.name;
        EXPECT_EQ(Ttw_Read(p + ttw::kArg1), c.b) << c.name;
        EXPECT_EQ(Ttw_Read(p + ttw::kArg2), c.c) << c.name;
    }
    // Refused before anything is sent: rules from 64, and rules in a quick room.
    EXPECT_EQ(Port_TagSetBattleRules(64), 0);
    TagNet_Prefs().configured_quick = 1;
    EXPECT_EQ(Port_TagSetBattleRules(5), 0);
    TagNet_Prefs().configured_quick = 0;
    EXPECT_TRUE(Sent().empty());
    // Loading carries the replica's digest; a cancel of the select waits for its answer.
    Port_TagCommand(5, 0, 0);
    Port_TagCommand(12, 0, 0);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Ttw_Read64(sent[0].data() + ttw::kWide), Tt_LoadDigest(&S().state));
    EXPECT_EQ(Ttw_Read(sent[1].data() + ttw::kKind), static_cast<std::uint32_t>(TTW_CANCEL_SELECT));
    EXPECT_EQ(Port_TagDraftPending(), 1);
    Show(kHostId);  // the lobby answers it
    EXPECT_EQ(Port_TagDraftPending(), 0);
}

TEST_F(TagRoomApi, TheDraftSendsTheDraftSeatsChoiceAndItsItems) {
    LobbyAs(kGuestId);
    ToSelect(kGuestId);
    const unsigned short items[8] = {1, 2, 3, 350, 0, 0, 0, 7};
    Port_TagChoiceItems(40, 2, items);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::uint8_t *p = sent[0].data();
    EXPECT_EQ(Ttw_Read(p + ttw::kKind), static_cast<std::uint32_t>(TTW_CHOOSE));
    EXPECT_EQ(Ttw_Read(p + ttw::kArg0), 40u);
    EXPECT_EQ(Ttw_Read(p + ttw::kArg1), 2u);
    EXPECT_EQ(Ttw_Read(p + ttw::kArg2), 1u) << "the draft seat";
    EXPECT_EQ(p[ttw::kWide + 6] | p[ttw::kWide + 7] << 8, 350) << "custom items are on by default";
    EXPECT_EQ(p[ttw::kWide + 14], 7);
    // An item no room accepts cancels the request.
    const unsigned short bad[8] = {351};
    Port_TagChoiceItems(40, 2, bad);
    EXPECT_TRUE(Sent().empty());
    // The authority's answer confirms the seat; withdrawing it is a choice of -1 for the seat
    // (version-2 rooms only).
    ASSERT_EQ(room.Apply(sent[0], kGuestId), TT_OK);
    Show(kGuestId);
    ASSERT_EQ(Port_TagConfirmed(1), 1);
    EXPECT_EQ(Port_TagWithdrawSeat(0), 0) << "the host's seat";
    EXPECT_EQ(Port_TagWithdrawChoice(), 1);
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Ttw_Read(sent[0].data() + ttw::kArg0), static_cast<std::uint32_t>(-1));
    EXPECT_EQ(Ttw_Read(sent[0].data() + ttw::kArg2), 1u);
    // A guest's cancel of the select is only its own leaving: nothing is sent.
    EXPECT_EQ(Port_TagCancelSelect(), 1);
    EXPECT_EQ(Port_TagReselect(), 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagRoomApi, AVersionOneRoomCannotWithdrawAChoice) {
    LobbyAs(kGuestId);
    // The same room with version-1 options.
    room.k.room.options.version = 1;
    room.k.room.options_hash = Tt_OptionsHash(&room.k.room);
    ToSelect(kGuestId);
    Record c = Request(TTW_CHOOSE, room.k.room.epoch);
    Ttw_Write(c.data() + ttw::kArg0, 6);
    ASSERT_EQ(room.Apply(c, kGuestId), TT_OK);
    Show(kGuestId);
    ASSERT_EQ(Port_TagConfirmed(1), 1);
    EXPECT_EQ(Port_TagRulesV2(), 0);
    EXPECT_EQ(Port_TagWithdrawSeat(1), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagRoomApi, ChatLinesGoOutWithoutTheSeatWord) {
    LobbyAs(kGuestId);
    Port_TagChatSend("abcd");
    Port_TagChatSend("");
    Port_TagChatSend(std::string(200, 'x').c_str());
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    const std::uint8_t *p = sent[0].data();
    EXPECT_EQ(Ttw_Read(p + ttw::kKind), static_cast<std::uint32_t>(TTW_CHAT));
    // Four characters end where the header's default seat word would sit: no 0xFFFFFFFF after them.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + ttw::kChatText)), "abcd");
    EXPECT_EQ(Ttw_Read(p + ttw::kArg2), 0u);
    EXPECT_EQ(strnlen(reinterpret_cast<const char *>(sent[1].data() + ttw::kChatText), 400), 159u);
    // The coordinator's echo becomes a line.
    Arrive(Chat(kGuestId, "hello"));
    Port_TagPoll();
    EXPECT_EQ(Port_TagChatCount(), 1);
    EXPECT_STREQ(Port_TagChatLine(0), "Guest: hello");
    EXPECT_STREQ(Port_TagChatLine(1), "");
    // Nobody seated, nothing sent.
    TagNet_Close();
    ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
    Port_TagChatSend("anyone?");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagRoomApi, TheCodeGoesToTheClipboard) {
    const std::string out = base + "clipboard.txt";
    const std::string sw = "KRV_TAG_CLIPBOARD_OUT=" + out;
    Test_SetSwitches({"KRV_RENDER_TEST=1", sw.c_str()});
    EXPECT_EQ(Port_TagCopyCode(), 0) << "no room yet";
    LobbyAs(kGuestId);
    EXPECT_EQ(Port_TagCopyCode(), 1);
    PortInput_MkoClipboard();
    EXPECT_EQ(Test_ReadFile(out), std::string(kCode) + "\n");
}

TEST_F(TagRoomApi, SoloPracticeSchedulesItsOwnInput) {
    // The fight of a room whose only human is this machine's host: the pads never leave it.
    TagNetState &s = S();
    Tt_Open(&s.state, kHostId, "Host", 2, 0);
    s.state.delay = 2;
    s.state.players[1].member = kTtFirstCpu;
    s.state.players[1].cpu = 1;
    s.state.phase = TT_FIGHT;
    s.member = kHostId;
    TagNet_ResetReceived();
    EXPECT_EQ(Port_TagPing(), 0);
    EXPECT_EQ(Port_TagLocalBattle(), 1);
    EXPECT_EQ(Port_TagDelay(), 2);
    std::uint8_t pad[kTtPadBytes] = {0x21};
    testing::internal::CaptureStderr();
    ASSERT_EQ(Port_TagSendInput(2, pad), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag CPU battle: local input scheduling, humans=1 delay=2\n");
    EXPECT_TRUE(Sent().empty());
    std::uint8_t neutral[kTtPadBytes], pads[kTtSeats][kTtPadBytes];
    Tt_NeutralPad(neutral);
    for (int f = 0; f < 3; f++) {
        ASSERT_EQ(Port_TagTakeFrame(&pads[0][0]), 1) << f;
        EXPECT_EQ(std::memcmp(pads[0], f == 2 ? pad : neutral, kTtPadBytes), 0) << f;
        EXPECT_EQ(std::memcmp(pads[1], neutral, kTtPadBytes), 0) << f;
    }
    EXPECT_EQ(Port_TagTakeFrame(&pads[0][0]), 0);
}

TEST_F(TagRoomApi, OfflineSessionsChangeTheirReplicaThroughTheModel) {
    ASSERT_EQ(Port_TagConnect(""), 1);
    Port_TagModeOptions(0, 1);  // a quick room
    Port_TagOpen(2, 1, 0, "Solo", 0);
    ASSERT_EQ(Port_TagPhase(), TT_LOBBY);
    EXPECT_STREQ(Port_TagCode(), "LOCAL0");
    EXPECT_EQ(Port_TagNetwork(), 0);
    EXPECT_EQ(Port_TagLocalBattle(), 1);
    EXPECT_EQ(Port_TagOfflineCustom(), 1);
    EXPECT_EQ(Port_TagSlot(1, 1, 3), 1);
    EXPECT_EQ(Port_TagCPU(1), 1);
    EXPECT_EQ(Port_TagDifficulty(1), 3);
    // Both teams seated, but a quick room plays humans only.
    EXPECT_EQ(Port_TagCanStart(), 0);
    EXPECT_EQ(Port_TagSetBattleRules(3), 0);
    TagNet_Prefs().configured_quick = 0;
    EXPECT_EQ(Port_TagCanStart(), 1);
    EXPECT_EQ(Port_TagSetBattleRules(3), 1);
    EXPECT_EQ(Port_TagBattleRules(), 3u);
    EXPECT_EQ(Port_TagTeams(1, 1), 1);
    EXPECT_EQ(Port_TagSlots(), 2);
    Port_TagCommand(7, 0, 0);
    EXPECT_STREQ(Port_TagError(), "Cannot apply room action (1).");
    Port_TagCommand(3, 0, 0);
    EXPECT_STREQ(Port_TagError(), "");
    EXPECT_EQ(Port_TagPhase(), TT_SELECT);
    EXPECT_EQ(Port_TagCopyCode(), 0);
    Port_TagChatSend("nobody hears");
    EXPECT_EQ(Port_TagChatCount(), 0);
    Port_TagClose();
    EXPECT_EQ(Port_TagPhase(), 0);
}

TEST_F(TagRoomApi, TheOwnCameraChoiceIsTakenWhenDrawingStarts) {
    EXPECT_EQ(Port_TagBattleRenderActive(), 0);
    Port_TagBattleRenderSet(1);
    EXPECT_EQ(Port_TagBattleRenderActive(), 1);
    EXPECT_EQ(TagNet_OwnCamera(), Port_NetOwnCamera());
    Port_TagBattleRenderSet(0);
    EXPECT_EQ(Port_TagBattleRenderActive(), 0);
}

TEST_F(TagRoomApi, CapturesAndTheMenuClockActOnlyInTestRuns) {
    // Without KRV_RENDER_TEST: no capture, the clock runs, advances are ignored.
    Port_TagUiCaptureRequest(1);
    Port_TagUiCapture(9);
    EXPECT_EQ(Port_TagUiCaptureTake(), 0);
    testing::internal::CaptureStderr();
    Port_TagCapture();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Port_TagCaptureTake(), 0);
    const unsigned before = Port_TagMenuMillis();
    Port_TagMenuTestAdvance(100000);
    EXPECT_LT(Port_TagMenuMillis() - before, 100000u);
    // A render test: the menu capture is 200 and its number, the screen capture its own number.
    Test_SetSwitches({"KRV_RENDER_TEST=1"});
    Port_TagUiCaptureRequest(1);
    EXPECT_EQ(Port_TagUiCaptureTake(), 201);
    EXPECT_EQ(Port_TagUiCaptureTake(), 0);
    Port_TagUiCapture(94);
    EXPECT_EQ(Port_TagUiCaptureTake(), 94);
    testing::internal::CaptureStderr();
    Port_TagCapture();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "only with KRV_TAG_ONLINE_CAPTURE";
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_ONLINE_CAPTURE=1"});
    testing::internal::CaptureStderr();
    Port_TagCapture();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag online capture requested\n");
    EXPECT_EQ(Port_TagCaptureTake(), 1);
    // The frozen clock: the test offset alone.
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_TAG_CLOCK_TEST=1"});
    const unsigned frozen = Port_TagMenuMillis();
    Port_TagMenuTestAdvance(59999);
    EXPECT_EQ(Port_TagMenuMillis(), frozen + 59999);
    Port_TagMenuTestAdvance(1);
    EXPECT_EQ(Port_TagMenuMillis(), frozen + 60000);
}

}  // namespace
