// The offline tag rooms as the game sees them through the room interface: the starts and their
// refusals, the seats and teams each mode gives, the offline commands with their error texts, the
// draft turns up to a configured battle, withdrawing, cancelling and reselecting, and closing.
#include <string>
#include <vector>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "common/tagroom/tag_team.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_team_net.h"
#include "test_support.h"

namespace {
class OfflineRoom : public ::testing::Test {
protected:
    void SetUp() override { Port_TagClose(); }
    void TearDown() override { Port_TagClose(); }
    static std::vector<int> Teams() {
        std::vector<int> t;
        for (int s = 0; s < Port_TagCapacity(); s++) t.push_back(Port_TagTeam(s));
        return t;
    }
    // Every seat's choice in draft order: the seat the room names next gets character 4 + seat.
    static std::vector<int> DraftAll() {
        std::vector<int> order;
        for (int guard = 0; guard < 20; guard++) {
            const int seat = Port_TagDraftSeat();
            if (seat < 0) break;
            order.push_back(seat);
            Port_TagChoiceItems(4 + seat, seat % 3, nullptr);
            EXPECT_STREQ(Port_TagError(), "") << seat;
        }
        return order;
    }
};

TEST_F(OfflineRoom, StartsOutsideTheirRangesAreRefusedAndOpenNothing) {
    struct Case {
        int mode, left, right, time, difficulty, herbs;
    };
    const Case refused[] = {
        {0, 2, 2, 1, 2, 0}, {5, 2, 2, 1, 2, 0},  {4, 1, 2, 1, 2, 0},  {1, 0, 2, 1, 2, 0}, {1, 6, 2, 1, 2, 0},
        {1, 2, 0, 1, 2, 0}, {1, 2, 6, 1, 2, 0},  {1, 2, 2, -1, 2, 0}, {1, 2, 2, 5, 2, 0}, {1, 2, 2, 1, -1, 0},
        {1, 2, 2, 1, 5, 0}, {1, 2, 2, 1, 2, -1}, {1, 2, 2, 1, 2, 6},
    };
    for (const Case &c : refused) {
        EXPECT_EQ(Port_TagStartOffline(c.mode, c.left, c.right, c.time, c.difficulty, 0, c.herbs), 0)
            << c.mode << " " << c.left << " " << c.right << " " << c.time << " " << c.difficulty << " " << c.herbs;
        EXPECT_EQ(Port_TagOfflineMode(), 0);
        EXPECT_EQ(Port_TagPhase(), 0);
        EXPECT_STREQ(Port_TagCode(), "");
    }
    // A refused start leaves an open room as it was.
    ASSERT_EQ(Port_TagStartOffline(3, 1, 1, 2, 2, 0, 0), 1);
    EXPECT_EQ(Port_TagStartOffline(4, 1, 2, 1, 2, 0, 0), 0);
    EXPECT_EQ(Port_TagOfflineMode(), 3);
    EXPECT_EQ(Port_TagCapacity(), 2);
}

TEST_F(OfflineRoom, EachModeGivesItsSeatsAndTeams) {
    struct Case {
        const char *name;
        int mode, left, right;
        int storedMode;
        std::vector<int> teams;
    };
    const Case cases[] = {
        {"one player, 2 against 2", 1, 2, 2, 1, {0, 1, 0, 1}},
        {"split screen, 5 against 5", 2, 5, 5, 2, {0, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
        {"spectators, 1 against 3", 3, 1, 3, 3, {0, 1, 1, 1}},
        {"co-operative, 2 against 2", 4, 2, 2, 2, {0, 0, 1, 1}},
        {"co-operative, 3 against 2", 4, 3, 2, 2, {0, 0, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Port_TagStartOffline(c.mode, c.left, c.right, 3, 4, 1, 5), 1) << c.name;
        EXPECT_EQ(Port_TagOfflineMode(), c.storedMode) << c.name;
        EXPECT_EQ(Teams(), c.teams) << c.name;
        EXPECT_EQ(Port_TagCount(), c.left + c.right) << c.name;
        EXPECT_EQ(Port_TagPhase(), TT_SELECT) << c.name;
        EXPECT_STREQ(Port_TagCode(), "LOCAL0") << c.name;
        EXPECT_EQ(Port_TagSeat(), 0) << c.name;
        EXPECT_EQ(Port_TagHost(), 1) << c.name;
        EXPECT_EQ(Port_TagHumans(), 1) << c.name;
        EXPECT_EQ(Port_TagCPU(0), 0) << c.name;
        for (int s = 1; s < c.left + c.right; s++) {
            EXPECT_EQ(Port_TagCPU(s), 1) << c.name << " " << s;
            EXPECT_EQ(Port_TagDifficulty(s), 4) << c.name << " " << s;
        }
        EXPECT_EQ(Port_TagDifficulty(0), 4) << c.name;
        EXPECT_EQ(Port_TagTime(), 3) << c.name;
        EXPECT_EQ(Port_TagNetwork(), 0) << c.name;
        EXPECT_EQ(Port_TagLocalBattle(), 1) << c.name;
        EXPECT_EQ(Port_TagPing(), 0) << c.name;
        EXPECT_EQ(Port_TagOfflineCustom(), 1) << c.name;
        EXPECT_EQ(Port_TagOfflineHerbs(), 5) << c.name;
        EXPECT_EQ(Port_TagOfflineTraining(), 0) << c.name;
    }
    EXPECT_STREQ(Port_TagPlayerName(0), "Player 1");
    EXPECT_STREQ(Port_TagPlayerName(1), "CPU 02");
    EXPECT_STREQ(Port_TagPlayerName(4), "CPU 05");
}

TEST_F(OfflineRoom, TrainingIsTwoAgainstTwoComputersAtDifficultyOneWithoutALimit) {
    ASSERT_EQ(Port_TagStartTraining(), 1);
    EXPECT_EQ(Port_TagOfflineTraining(), 1);
    EXPECT_EQ(Port_TagOfflineMode(), 1);
    EXPECT_EQ(Teams(), (std::vector<int>{0, 1, 0, 1}));
    for (int s = 1; s < 4; s++) EXPECT_EQ(Port_TagCPU(s), 1) << s;
    for (int s = 0; s < 4; s++) EXPECT_EQ(Port_TagDifficulty(s), 1) << s;
    EXPECT_EQ(Port_TagTime(), 4);
    EXPECT_EQ(Port_TagOfflineCustom(), 0);
    EXPECT_EQ(Port_TagOfflineHerbs(), 0);
    // Another start is no training room.
    ASSERT_EQ(Port_TagStartOffline(1, 2, 2, 4, 1, 0, 0), 1);
    EXPECT_EQ(Port_TagOfflineTraining(), 0);
}

TEST_F(OfflineRoom, SeatQueriesAnswerNeutrallyOutsideTheRoom) {
    ASSERT_EQ(Port_TagStartOffline(1, 2, 2, 1, 2, 0, 0), 1);
    // Seats beyond the room's count by parity; bad seats have no player.
    EXPECT_EQ(Port_TagTeam(7), 1);
    EXPECT_EQ(Port_TagTeam(6), 0);
    EXPECT_EQ(Port_TagTeam(-1), 1);
    EXPECT_EQ(Port_TagPlayerChara(10), -1);
    EXPECT_STREQ(Port_TagPlayerName(-1), "");
    EXPECT_EQ(Port_TagCPU(10), 0);
    EXPECT_EQ(Port_TagConfirmed(-3), 0);
    const int index[] = {0, 0, 1, 1, 2, 2, 3};
    for (int s = 0; s < 7; s++) EXPECT_EQ(Port_TagTeamIndex(s), index[s]) << s;
    EXPECT_EQ(Port_TagTeamCount(0), 2);
    EXPECT_EQ(Port_TagTeamCount(1), 2);
    EXPECT_EQ(Port_TagTeamCount(2), 0);
    // No shared options offline: neutral combat, no rules, no item sets; options are the settings.
    int rule[5];
    unsigned short ids[8];
    EXPECT_EQ(Port_TagActorCombat(0), 51300u);
    EXPECT_EQ(Port_TagActorHealth(0, rule), 0);
    EXPECT_EQ(Port_TagPlayerItems(0, ids), 0);
    EXPECT_EQ(Port_TagRulesV2(), 0);
    Port_SettingsResetForTest();
    Port_SettingSave("tag_off_tovari", 3);
    EXPECT_EQ(Port_TagOption("tag_off_tovari", 0), 3);
    EXPECT_EQ(Port_TagOption("tag_no_such_key", 7), 7);
    Port_SettingsResetForTest();
}

TEST_F(OfflineRoom, TheDraftGoesByTurnsAndTheBattleIsConfigured) {
    ASSERT_EQ(Port_TagStartOffline(2, 2, 2, 0, 3, 0, 0), 1);
    EXPECT_EQ(Port_TagAllLoaded(), 0);
    // The player's own seat first, then team 0's computer, then team 1's seats in order.
    EXPECT_EQ(DraftAll(), (std::vector<int>{0, 2, 1, 3}));
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(Port_TagConfirmed(s), 1) << s;
        EXPECT_EQ(Port_TagPlayerChara(s), 4 + s) << s;
        EXPECT_EQ(Port_TagPlayerCostume(s), s % 3) << s;
    }
    EXPECT_EQ(Port_TagDraftSeat(), -1);
    // A choice with nobody's turn is refused with the model's code.
    Port_TagCommand(4, 9, 0);
    EXPECT_STREQ(Port_TagError(), "Cannot apply room action (2).");
    TagBattle_SetArena(3, 7);
    ASSERT_EQ(TagBattle_ConfigureLocal(), 1);
    EXPECT_EQ(TagBattle_Count(), 4);
    EXPECT_EQ(Battle_IsSplitScreen(), 1);
    EXPECT_EQ(BattleSide_GetControl(1), 0) << "the second player plays seat 1";
    EXPECT_EQ(BattleSide_GetPad(1), 1);
    EXPECT_NE(BattleSide_GetControl(2), 0);
    TagBattle_End();
}

TEST_F(OfflineRoom, CommandsChangeTheRoomOrSayWhyNot) {
    ASSERT_EQ(Port_TagStartOffline(1, 2, 2, 1, 2, 0, 0), 1);
    Port_TagCommand(7, 0, 0);
    EXPECT_STREQ(Port_TagError(), "Cannot apply room action (1).");
    // After the battle: back to character select with every choice cleared.
    DraftAll();
    Port_TagCommand(18, 1, 0);
    EXPECT_STREQ(Port_TagError(), "");
    EXPECT_EQ(Port_TagPhase(), TT_SELECT);
    EXPECT_EQ(Port_TagResultChoice(), 1);
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(Port_TagConfirmed(s), 0) << s;
        EXPECT_EQ(Port_TagPlayerChara(s), -1) << s;
    }
    // The other result choices are no offline command.
    Port_TagCommand(18, 0, 0);
    EXPECT_STREQ(Port_TagError(), "Cannot apply room action (1).");
    // Cancelling the select: the lobby; cancelling again is refused there, select starts again.
    Port_TagCommand(12, 0, 0);
    EXPECT_EQ(Port_TagPhase(), TT_LOBBY);
    EXPECT_STREQ(Port_TagError(), "");
    EXPECT_EQ(Port_TagCanStart(), 1);
    EXPECT_EQ(Port_TagCapacity(), 4) << "the lobby's slots";
    Port_TagCommand(12, 0, 0);
    EXPECT_STREQ(Port_TagError(), "Cannot apply room action (1).");
    EXPECT_EQ(Port_TagCancelSelect(), 0);
    Port_TagCommand(3, 0, 0);
    EXPECT_EQ(Port_TagPhase(), TT_SELECT);
    EXPECT_STREQ(Port_TagError(), "");
    EXPECT_EQ(Port_TagCanStart(), 0) << "only from the lobby";
}

TEST_F(OfflineRoom, WithdrawingCancellingAndReselecting) {
    ASSERT_EQ(Port_TagStartOffline(1, 2, 2, 1, 2, 0, 0), 1);
    EXPECT_EQ(Port_TagWithdrawChoice(), 0) << "nothing confirmed yet";
    DraftAll();
    struct Case {
        int seat, result;
    };
    // The host takes back its own and a computer's choice; a seat out of the room or unconfirmed
    // is refused.
    for (Case c : {Case{0, 1}, Case{0, 0}, Case{3, 1}, Case{4, 0}, Case{-1, 0}}) {
        EXPECT_EQ(Port_TagWithdrawSeat(c.seat), c.result) << c.seat;
        if (c.seat >= 0 && c.seat < 4) {
            EXPECT_EQ(Port_TagConfirmed(c.seat), 0) << c.seat;
        }
    }
    EXPECT_EQ(Port_TagDraftSeat(), 0);
    // Reselecting starts the select over: every choice cleared, the player's turn again.
    DraftAll();
    EXPECT_EQ(Port_TagReselect(), 1);
    EXPECT_EQ(Port_TagPhase(), TT_SELECT);
    for (int s = 0; s < 4; s++) EXPECT_EQ(Port_TagConfirmed(s), 0) << s;
    EXPECT_EQ(Port_TagDraftSeat(), 0);
    EXPECT_EQ(Port_TagCancelSelect(), 1);
    EXPECT_EQ(Port_TagPhase(), TT_LOBBY);
    EXPECT_EQ(Port_TagReselect(), 0) << "only in the select";
}

TEST_F(OfflineRoom, ClosingLeavesNoRoom) {
    ASSERT_EQ(Port_TagStartOffline(2, 1, 1, 1, 2, 1, 2), 1);
    Port_TagCommand(7, 0, 0);
    Port_TagClose();
    EXPECT_EQ(Port_TagOfflineMode(), 0);
    EXPECT_EQ(Port_TagPhase(), 0);
    EXPECT_EQ(Port_TagCapacity(), 0);
    EXPECT_EQ(Port_TagSeat(), -1);
    EXPECT_EQ(Port_TagOfflineHerbs(), 0);
    EXPECT_EQ(Port_TagLocalBattle(), 0);
    EXPECT_STREQ(Port_TagCode(), "");
    EXPECT_STREQ(Port_TagError(), "");  // no session: nothing failed
    EXPECT_EQ(TagBattle_ConfigureLocal(), 0);
}
}  // namespace
