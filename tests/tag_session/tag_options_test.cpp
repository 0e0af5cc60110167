// The room's shared options: the settings store offline, the replica's options online, the host's
// proposals (one at a time, only valid ones, never by anyone else), and (team, slot) addressing.
#include "port/core/settings.h"
#include "session_fixture.h"

namespace {

using namespace tagsession_test;

// Combat words with their own damage percent per lobby slot: 100 + slot, resistance 100 %.
std::uint32_t SlotCombat(int j) { return static_cast<std::uint32_t>(100 + j) | 100u << 9; }

class TagOptions : public RingSession {
protected:
    void SetUp() override {
        RingSession::SetUp();
        setenv("QOR_SETTINGS", "", 1);
        Port_SettingsResetForTest();
        TagNet_Prefs() = TagNetPrefs{0, 0, 0, 2, 0, 0, 0};
    }
    void TearDown() override {
        Port_SettingsResetForTest();
        RingSession::TearDown();
    }
    // The lobby of two as `member` sees it; version-2 options with a combat word and health record
    // of its own for every lobby slot.
    void LobbyAs(TtMember member, bool options = true) {
        room.Lobby(options);
        if (options)
            for (int j = 0; j < kTtSeats; j++) {
                room.k.room.options.value[kTtCombatFirst + j] = static_cast<std::int32_t>(SlotCombat(j));
                room.k.room.options.value[kTtHealthFirst + j * kTtHealthWords + 1] = 1000 * (j + 1);  // max
            }
        room.k.room.options_hash = Tt_OptionsHash(&room.k.room);
        Show(member);
        ASSERT_EQ(Port_TagPhase(), TT_LOBBY) << Error();
        Sent();
    }
    void Show(TtMember member) {
        Arrive(room.Snapshots(member));
        Port_TagPoll();
    }
    // The one proposal sent since the last look: its options.
    static TtOptions Proposed() {
        auto sent = Sent();
        EXPECT_EQ(sent.size(), 1u);
        TtOptions o{};
        if (sent.size() != 1) return o;
        EXPECT_EQ(Ttw_Read(sent[0].data() + ttw::kKind), static_cast<std::uint32_t>(TTW_OPTIONS));
        EXPECT_EQ(Ttw_Read(sent[0].data() + ttw::kArg2), kTtwNoSeat);
        EXPECT_EQ(Ttw_GetOptions(sent[0].data() + ttw::kWide, &o), 1);
        return o;
    }
};

TEST_F(TagOptions, OfflineAndWithoutALinkTheSettingsAnswer) {
    // No session at all, then an offline session: any key is stored and read back.
    TagNet_Close();
    for (bool offline : {false, true}) {
        if (offline) {
            ASSERT_EQ(Port_TagConnect(""), 1);
        }
        EXPECT_EQ(Port_TagSharedSave("tag_no_room_option", 17), 1) << offline;
        EXPECT_EQ(Port_Setting("tag_no_room_option", 0), 17) << offline;
        EXPECT_EQ(Port_TagSharedOption("tag_no_room_option", 3), 17) << offline;
        EXPECT_EQ(Port_TagOption("tag_off_joint", 1), 1) << offline;
        EXPECT_EQ(Port_TagSharedCombat(0, 0, 0, 0), kTtNeutralCombat) << offline;
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagOptions, AnOnlineRoomWithoutOptionsAnswersZero) {
    // Linked to the coordinator, before the room's first snapshot: version 0, no option known.
    Port_SettingSave("tag_off_joint", 1);
    EXPECT_EQ(S().state.options.version, 0u);
    EXPECT_EQ(Port_TagOption("tag_off_joint", 1), 0);
    EXPECT_EQ(Port_TagSharedReady(), 0);
    int values[5];
    EXPECT_EQ(Port_TagSharedHealth(0, 0, values, 0), 0);
    EXPECT_EQ(Port_TagActorHealth(0, values), 0);
    EXPECT_EQ(Port_TagSharedCombat(0, 0, 0, 0), kTtNeutralCombat);
    // The room is still closed: the option pages read and write the settings.
    EXPECT_EQ(Port_TagSharedOption("tag_off_joint", 0), 1);
    EXPECT_EQ(Port_TagSharedSave("tag_off_joint", 0), 1);
    EXPECT_EQ(Port_Setting("tag_off_joint", 1), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagOptions, TheHostProposesOneValidChangeAtATime) {
    LobbyAs(kHostId);
    EXPECT_EQ(Port_TagSharedReady(), 1);
    EXPECT_EQ(Port_TagSharedOption("tag_fusion_seconds", 1), 150);
    // A key no room option uses: refused, nothing sent.
    EXPECT_EQ(Port_TagSharedSave("tag_no_room_option", 1), 0);
    EXPECT_TRUE(Sent().empty());
    // A valid change goes out as a copy of the room's options with the one word changed.
    ASSERT_EQ(Port_TagSharedSave("tag_fusion_seconds", 300), 1);
    TtOptions want = S().state.options;
    want.value[TT_OPT_FUSION_TIME] = 300;
    TtOptions got = Proposed();
    EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
    EXPECT_EQ(S().state.options.value[TT_OPT_FUSION_TIME], 150) << "the replica waits for the authority";
    // A second change before the next room snapshot: refused, nothing sent.
    EXPECT_EQ(Port_TagSharedReady(), 0);
    EXPECT_EQ(Port_TagSharedSave("tag_off_joint", 0), 0);
    EXPECT_EQ(Port_TagSharedCombat(0, 0, 51300, 1), SlotCombat(0));
    EXPECT_TRUE(Sent().empty());
    // The authority takes it; the snapshots bring it back and the next proposal may go.
    Record options = Request(TTW_OPTIONS, room.k.room.epoch);
    Ttw_PutOptions(options.data() + ttw::kWide, &got);
    ASSERT_EQ(room.Apply(options, kHostId), TT_OK);
    Show(kHostId);
    EXPECT_EQ(Port_TagSharedOption("tag_fusion_seconds", 1), 300);
    EXPECT_EQ(Port_TagOption("tag_fusion_seconds", 1), 300);
    EXPECT_EQ(Port_TagSharedSave("tag_off_joint", 0), 1);
    EXPECT_EQ(Proposed().value[TT_OPT_JOINT], 0);
    // An out-of-range value is never sent.
    Show(kHostId);
    EXPECT_EQ(Port_TagSharedSave("tag_fusion_seconds", 601), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagOptions, NobodyButTheHostInTheLobbyOfANormalRoomProposes) {
    LobbyAs(kGuestId);
    EXPECT_EQ(Port_TagSharedSave("tag_off_joint", 0), 0) << "a guest";
    EXPECT_EQ(Port_TagSharedCombatTeam(0, 51300), 0);
    EXPECT_TRUE(Sent().empty());
    TagNet_Close();
    ASSERT_EQ(TagNet_AttachRingsForTest("https://coordinator.example"), 1);
    room = Authority();
    LobbyAs(kHostId);
    TagNet_Prefs().configured_quick = 1;
    EXPECT_EQ(Port_TagSharedSave("tag_off_joint", 0), 0) << "a quick room";
    TagNet_Prefs().configured_quick = 0;
    ASSERT_EQ(room.Apply(Request(TTW_SELECT, room.k.room.epoch), kHostId), TT_OK);
    Show(kHostId);
    EXPECT_EQ(Port_TagSharedSave("tag_off_joint", 0), 0) << "character select";
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagOptions, CombatWordsByTeamAndSlot) {
    LobbyAs(kHostId);
    // Two a side: team 0 holds seats 0 and 2, team 1 seats 1 and 3.
    EXPECT_EQ(Port_TagSharedCombat(0, 1, 0, 0), SlotCombat(2));
    EXPECT_EQ(Port_TagSharedCombat(1, 0, 0, 0), SlotCombat(1));
    EXPECT_EQ(Port_TagSharedCombat(1, 4, 0, 0), kTtNeutralCombat) << "no fifth seat";
    EXPECT_EQ(Port_TagSharedCombat(2, 0, 0, 0), kTtNeutralCombat);
    EXPECT_EQ(Port_TagActorCombat(1), SlotCombat(1));
    EXPECT_EQ(Port_TagActorCombat(2), kTtNeutralCombat) << "no actor beyond the occupied seats";
    // Damage 401 % is no valid word: the stored one comes back and nothing is sent.
    EXPECT_EQ(Port_TagSharedCombat(1, 1, 401 | 100u << 9, 1), SlotCombat(3));
    EXPECT_TRUE(Sent().empty());
    const std::uint32_t strong = 250 | 100u << 9;
    EXPECT_EQ(Port_TagSharedCombat(1, 1, strong, 1), strong);
    EXPECT_EQ(static_cast<std::uint32_t>(Proposed().value[kTtCombatFirst + 3]), strong);
    // A whole team at once.
    Show(kHostId);
    ASSERT_EQ(Port_TagSharedCombatTeam(0, strong), 1);
    const TtOptions o = Proposed();
    for (int j : {0, 2}) EXPECT_EQ(static_cast<std::uint32_t>(o.value[kTtCombatFirst + j]), strong) << j;
    for (int j : {1, 3}) EXPECT_EQ(static_cast<std::uint32_t>(o.value[kTtCombatFirst + j]), SlotCombat(j)) << j;
}

TEST_F(TagOptions, VersionOneRoomsHaveNoCombatWords) {
    room.Lobby();
    room.k.room.options.version = 1;
    room.k.room.options_hash = Tt_OptionsHash(&room.k.room);
    Show(kHostId);
    ASSERT_EQ(Port_TagRulesV2(), 0);
    for (int t = 0; t < 2; t++)
        for (int s = 0; s < 2; s++) EXPECT_EQ(Port_TagSharedCombat(t, s, 0, 0), kTtNeutralCombat);
    EXPECT_EQ(Port_TagActorCombat(0), kTtNeutralCombat);
    EXPECT_EQ(Port_TagSharedCombatTeam(0, 51300), 0);
}

TEST_F(TagOptions, HealthRulesByTeamAndSlot) {
    LobbyAs(kHostId);
    int values[5] = {};
    ASSERT_EQ(Port_TagSharedHealth(1, 1, values, 0), 1);
    EXPECT_EQ(values[1], 4000) << "seat 3's record";
    EXPECT_EQ(Port_TagSharedHealth(0, 2, values, 0), 0) << "no third seat on team 0";
    ASSERT_EQ(Port_TagActorHealth(1, values), 1);
    EXPECT_EQ(values[1], 2000);
    int changed[5] = {50, 20000, 15000, 80, 1};
    ASSERT_EQ(Port_TagSharedHealth(0, 1, changed, 1), 1);
    TtOptions o = Proposed();
    for (int f = 0; f < kTtHealthWords; f++) EXPECT_EQ(o.value[kTtHealthFirst + 2 * kTtHealthWords + f], changed[f]);
    // Every seat at once, by team and member number.
    Show(kHostId);
    int all[2][5][5] = {};
    for (int t = 0; t < 2; t++)
        for (int n = 0; n < 5; n++) {
            const int rule[5] = {10 * (t + 1), 100 * (n + 1), 0, 50, 0};
            std::memcpy(all[t][n], rule, sizeof rule);
        }
    ASSERT_EQ(Port_TagSharedHealthAll(all), 1);
    o = Proposed();
    const int want[4][2] = {{10, 100}, {20, 100}, {10, 200}, {20, 200}};  // seats 0..3: team, number
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(o.value[kTtHealthFirst + s * kTtHealthWords], want[s][0]) << s;
        EXPECT_EQ(o.value[kTtHealthFirst + s * kTtHealthWords + 1], want[s][1]) << s;
    }
    // A field no authority accepts: refused.
    Show(kHostId);
    int bad[5] = {0, 0, 0, 100, 0};
    EXPECT_EQ(Port_TagSharedHealth(0, 0, bad, 1), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TagOptions, AMovedPlayerTakesOnTheValuesOfItsNewPosition) {
    LobbyAs(kHostId);
    // The guest at seat 1 is team 1's first seat; seat 3 its second, empty.
    EXPECT_EQ(Port_TagSharedCombat(1, 0, 0, 0), SlotCombat(1));
    ASSERT_EQ(Port_TagMovePlayer(1, 3), 1);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(room.Apply(sent[0], kHostId), TT_OK);
    Show(kHostId);
    ASSERT_STREQ(Port_TagPlayerName(3), "Guest");
    // The addresses stay with the positions: the guest now reads seat 3's values.
    EXPECT_EQ(Port_TagSharedCombat(1, 1, 0, 0), SlotCombat(3));
    EXPECT_EQ(Port_TagSharedCombat(1, 0, 0, 0), SlotCombat(1));
    int values[5];
    ASSERT_EQ(Port_TagSharedHealth(1, 1, values, 0), 1);
    EXPECT_EQ(values[1], 4000);
}

TEST_F(TagOptions, ItemSetsComeFromTheReplica) {
    LobbyAs(kHostId);
    S().state.players[1].items[0] = 42;
    unsigned short ids[8];
    ASSERT_EQ(Port_TagPlayerItems(1, ids), 1);
    EXPECT_EQ(ids[0], 42);
    EXPECT_EQ(Port_TagPlayerItems(2, ids), 0);
}

}  // namespace
