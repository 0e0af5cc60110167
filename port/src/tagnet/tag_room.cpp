// The tag-team room as the game sees it: queries and actions on this machine's room. An offline
// room (one player with computer fighters, two players on a split screen, spectator mode,
// training) lives entirely here, in a replica changed only through the room model's operations;
// nothing of it leaves the machine. Without an offline room every call is the online session's
// (tag_session.h). The rules read off a room (turns, draft seat, start permission) and the
// offline changes serve the session's offline rooms too (tag_net_session.h).
#include <cstdio>
#include <cstring>

#include "common/tagroom/tag_team.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"
#include "tagnet/tag_net_session.h"

namespace {
// Routes the game's room calls by one flag: while sOffline is open they are answered from its own
// TtRoom, otherwise they go on to the matching TagSession_ function. Port_TagStartOffline fills
// that state and Port_TagClose drops it, so a start has to come before any offline query or
// action. Offline changes run through the Tt_ operations with the room's current epoch, either
// directly or by way of the TagLocal_ functions. The TagRoom_ and TagLocal_ functions work on the
// room handed to them and touch no state of their own, which lets a session use them on its
// replica too.
constexpr char kOfflineCode[] = "LOCAL0";
constexpr int kModeSplit = 2, kModeCoop = 4;
// The herb count given to Port_TagStartOffline must lie between 0 and this, both included.
constexpr int kHerbsMax = 5;
constexpr int kBackToSelect = 18, kBeginSelect = 3, kChoose = 4, kCancelSelect = 12;
constexpr int kBadCommand = TT_BAD_PHASE;  // the code an unknown offline command reports

// Session lifetime: from Port_TagStartOffline to Port_TagClose (or the next start).
struct OfflineRoom {
    // The switch for the whole interface: while it is set, calls are answered from this struct;
    // assigning an empty OfflineRoom clears it and sends them to the session again.
    bool open;
    int mode;  // 1..3 (the co-operative mode 4 is kept as 2)
    // Only reported to the game by the queries below; neither flag changes how the room operations
    // here behave.
    bool training, custom;
    int herbs;
    TtRoom room;
    // Empty after an operation that cleared it; otherwise the message from Fail, which stays until
    // a later operation clears or replaces it or the room is closed.
    char error[64];
} sOffline;

bool Offline() { return sOffline.open; }
// The reference points into sOffline, so it stays valid across a restart but then shows the new
// room.
TtRoom &R() { return sOffline.room; }
bool Seat(int s) { return s >= 0 && s < kTtSeats; }
// Bounds the seat by kTtSeats and not by slot_count, so a seat the room does not use still yields
// its stored fields. Only an index outside that limit gives null, and the queries then fall back
// to a default.
const TtPlayer *Player(int s) { return Seat(s) ? &R().players[s] : nullptr; }

// The longest message has 39 characters (28 fixed ones and 11 for a negative ten-digit code), so
// the 64 bytes of the offline room hold it; snprintf cuts it for a smaller buffer.
void Fail(char *error, std::size_t bytes, int code) {
    std::snprintf(error, bytes, "Cannot apply room action (%d).", code);
}
// An operation's answer: its code as the room's error text, or a cleared text. True on success.
bool Apply(char *error, std::size_t bytes, int code) {
    if (code == TT_OK) error[0] = 0;
    else Fail(error, bytes, code);
    return code == TT_OK;
}

// Back to character select after a battle: every seat's choice and battle flags are cleared.
void BackToSelect(TtRoom &r) {
    // These fields are written straight into the room and not by a Tt_ operation, so epoch and
    // revision have to be raised here by hand.
    r.epoch++;
    r.revision++;
    r.result_choice = 1;
    r.phase = TT_SELECT;
    // Team, costume, difficulty and seat owner are left alone, so the same line-up chooses again.
    for (int s = 0; s < Tt_Count(&r) && s < kTtSeats; s++) {
        TtPlayer &p = r.players[s];
        p.chara = -1;
        p.confirmed = p.loaded = p.armed = p.ended = 0;
    }
}

// Mode 4 plays two players on one team: seats 0 and 1 on team 0, the next `right` seats on team 1,
// the rest on team 0.
void CoopTeams(int right) {
    // Needs a left team of at least 2. With 3 against 2, seats 0 and 1 go to team 0, seats 2 and 3
    // to team 1 and seat 4 back to team 0, which keeps the sizes 3 and 2.
    TtRoom &r = R();
    for (int s = 0; s < r.slot_count && s < kTtSeats; s++) r.players[s].team = s < 2 ? 0 : s < right + 2 ? 1 : 0;
}

// Opens the room, sizes the teams, fills the seats and enters character select, in that order. A
// refusal stops at once and leaves the room half built; Port_TagStartOffline then throws it away.
bool Open(int mode, int left, int right, int time, int difficulty) {
    TtRoom &r = R();
    Tt_Open(&r, kTagLocalMember, "Player 1", kTtTeamSizeMin, 0);
    r.time = time;
    r.delay = 0;
    // The epoch is read from the room again for each operation, because an earlier step may have
    // moved it on.
    if (Tt_SetTeams(&r, kTagLocalMember, r.epoch, left, right) != TT_OK) return false;
    // Seat 0 is the local player, so the loop starts at 1 and puts a computer fighter in each
    // other seat: 2 against 2 fills seats 1, 2 and 3.
    for (int s = 1; s < left + right; s++)
        if (Tt_SetSlot(&r, kTagLocalMember, r.epoch, s, 1, difficulty) != TT_OK) return false;
    // The loop skipped seat 0, so its difficulty is written directly, without Tt_SetSlot and its
    // computer argument.
    r.players[0].difficulty = difficulty;
    if (Tt_BeginSelect(&r, kTagLocalMember, r.epoch) != TT_OK) return false;
    // Comes last because it overwrites the team fields; the steps before it work with the split
    // the model made itself.
    if (mode == kModeCoop) CoopTeams(right);
    return true;
}
}  // namespace

// ---- rules read off a replica ----

int TagRoom_Team(const TtRoom &r, int seat) {
    // A seat outside the room still gets a team, by parity: in a room of four slots, seat 5 is on
    // team 1 and seat 6 on team 0.
    return seat >= 0 && seat < r.slot_count && seat < kTtSeats ? r.players[seat].team : seat & 1;
}

// Counts the earlier seats on the same team, which gives the place within the team. With teams 0,
// 1, 0, 1, seat 3 finds only seat 1 before it and gets 1.
int TagRoom_TeamIndex(const TtRoom &r, int seat) {
    if (seat <= 0) return 0;
    const int team = TagRoom_Team(r, seat);
    int n = 0;
    for (int s = 0; s < seat; s++) n += TagRoom_Team(r, s) == team;
    return n;
}

int TagRoom_Capacity(const TtRoom &r) {
    // Relies on the order of the phase values: a phase added between TT_SELECT and TT_FIGHT would
    // take the Tt_Count answer as well.
    return r.phase >= TT_SELECT && r.phase <= TT_FIGHT ? Tt_Count(&r) : r.slot_count;
}

// The flag is a pointer to a TtPlayer member, so one loop serves loaded, armed and ended.
int TagRoom_AllFlag(const TtRoom &r, int TtPlayer::*flag) {
    const int n = Tt_Count(&r);
    for (int s = 0; s < n && s < kTtSeats; s++)
        if (!(r.players[s].*flag)) return 0;
    // In a room without seats the loop finds nothing unset; this test makes such a room answer 0
    // and not "all ready".
    return n > 0;
}

// Tells which seat the member's next choice is for, or -1 when there is none to make. The member's
// own seat is tried first; only the host goes on to the computer fighters.
int TagRoom_DraftSeat(const TtRoom &r, TtMember member) {
    const int own = Tt_Seat(&r, member);
    if (r.phase != TT_SELECT || own < 0) return -1;
    const bool host = r.host == member;
    // Version 2 has no turns. For a host in seat 0 with computers in seats 1 to 3, the answer is
    // 0, then 1, 2 and 3 as each choice is confirmed, and -1 at the end.
    if (r.options.version == 2) {
        if (!r.players[own].confirmed) return own;
        if (!host) return -1;
        for (int s = 0; s < Tt_Count(&r) && s < kTtSeats; s++)
            if (r.players[s].cpu && !r.players[s].confirmed) return s;
        return -1;
    }
    // Other versions go by turns within each team. The host looks at team 0 before team 1 and
    // passes over a turn that belongs to a player, who has to choose in person.
    if (Tt_Turn(&r, r.players[own].team) == own) return own;
    if (!host) return -1;
    for (int team = 0; team < 2; team++) {
        const int turn = Tt_Turn(&r, team);
        if (turn >= 0 && r.players[turn].cpu) return turn;
    }
    return -1;
}

// Finds the first taken, unconfirmed seat on the member's team, held by a player or a computer,
// and gives -1 once the team is done. Unlike TagRoom_DraftSeat, it may name a seat this member
// cannot choose for.
int TagRoom_Turn(const TtRoom &r, TtMember member) {
    const int own = Tt_Seat(&r, member);
    if (r.phase != TT_SELECT || own < 0) return -1;
    const int team = TagRoom_Team(r, own);
    for (int s = 0; s < r.slot_count && s < kTtSeats; s++) {
        const TtPlayer &p = r.players[s];
        if (p.member && !p.confirmed && TagRoom_Team(r, s) == team) return s;
    }
    return -1;
}

// A quick room needs a player in each slot, so one empty or computer seat refuses the start;
// otherwise one taken seat on each team is enough. Pending options refuse it whatever the seats
// hold.
int TagRoom_CanStart(const TtRoom &r, bool quick, bool pending) {
    if (pending || r.phase != TT_LOBBY || r.slot_count <= 0) return 0;
    if (quick)
        for (int s = 0; s < r.slot_count && s < kTtSeats; s++)
            if (!r.players[s].member || r.players[s].cpu) return 0;
    return Tt_TeamCount(&r, 0, 1) > 0 && Tt_TeamCount(&r, 1, 1) > 0;
}

bool TagRoom_MayWithdraw(const TtRoom &r, TtMember member, int seat) {
    if (r.phase != TT_SELECT || seat < 0 || seat >= Tt_Count(&r) || seat >= kTtSeats) return false;
    const TtPlayer &p = r.players[seat];
    if (!p.member || !p.confirmed) return false;
    // A computer seat carries a member value too, so the cpu flag decides first: the host may
    // withdraw for a computer, a player only for their own seat.
    return p.cpu ? r.host == member : p.member == member;
}

// ---- offline changes ----

void TagLocal_Command(TtRoom &r, char *error, std::size_t bytes, int command, int a, int b) {
    // With another value of a, this command matches none of the later tests and ends in the error
    // branch.
    if (command == kBackToSelect && a == 1) {
        BackToSelect(r);
        error[0] = 0;
    } else if (command == kBeginSelect) {
        Apply(error, bytes, Tt_BeginSelect(&r, kTagLocalMember, r.epoch));
    } else if (command == kCancelSelect) {
        // Outside character select, unseated or not the host: codes 1, 2 and 4, as the model says.
        Apply(error, bytes, Tt_CancelSelect(&r, kTagLocalMember, r.epoch));
    } else if (command == kChoose) {
        // The caller gives only character and costume; the seat is worked out here, so repeated
        // commands move from the host's own seat on to the computers.
        Apply(error, bytes, Tt_ChooseSeat(&r, kTagLocalMember, r.epoch, TagRoom_DraftSeat(r, kTagLocalMember), a, b));
    } else {
        Fail(error, bytes, kBadCommand);
    }
}

// Choosing character -1 takes the choice back. Both refusals return 0 and leave the error text as
// it was.
int TagLocal_WithdrawSeat(TtRoom &r, char *error, std::size_t, int seat) {
    if (!TagRoom_MayWithdraw(r, kTagLocalMember, seat)) return 0;
    if (Tt_ChooseSeat(&r, kTagLocalMember, r.epoch, seat, -1, 0) != TT_OK) return 0;
    error[0] = 0;
    return 1;
}

int TagLocal_CancelSelect(TtRoom &r, char *error, std::size_t bytes) {
    if (r.phase != TT_SELECT || Tt_Seat(&r, kTagLocalMember) < 0) return 0;
    // A member who is not the host gets 1 although the room has not changed; 1 does not prove that
    // the select was cancelled.
    if (r.host != kTagLocalMember) return 1;
    TagLocal_Command(r, error, bytes, kCancelSelect, 0, 0);
    // TagLocal_Command returns nothing, so the result is read back from the text: Apply empties it
    // on success and Fail fills it.
    return error[0] ? 0 : 1;
}

int TagLocal_Reselect(TtRoom &r, char *error, std::size_t bytes) {
    if (r.phase != TT_SELECT || r.host != kTagLocalMember) return 0;
    if (Tt_CancelSelect(&r, kTagLocalMember, r.epoch) != TT_OK) return 0;
    error[0] = 0;
    // The epoch is read anew after the cancel. If the begin is refused, the room stays where the
    // cancel left it and the error text carries the code.
    return Apply(error, bytes, Tt_BeginSelect(&r, kTagLocalMember, r.epoch)) ? 1 : 0;
}

int TagLocal_SetBattleRules(TtRoom &r, std::uint32_t rules, bool quick) {
    if (quick) return 0;
    return Tt_SetBattleRules(&r, kTagLocalMember, r.epoch, rules) == TT_OK;
}

// The arguments are checked before Port_TagClose, so a refused call leaves the running room or
// session as it was. Past the checks the old one is gone, and if building the new room fails no
// offline room is open.
int Port_TagStartOffline(int mode, int left, int right, int time, int difficulty, int custom, int herbs) {
    // Mode 4 puts seats 0 and 1 together on team 0. A left team of 1 against 3 would come out as 2
    // against 2, so it is refused.
    if (mode < 1 || mode > kModeCoop || (mode == kModeCoop && left < 2)) return 0;
    if (left < 1 || left > kTtTeamSizeMax || right < 1 || right > kTtTeamSizeMax) return 0;
    if (time < 0 || time > kTtTimeMax || difficulty < 0 || difficulty > kTtDifficultyMax) return 0;
    if (herbs < 0 || herbs > kHerbsMax) return 0;
    Port_TagClose();
    sOffline = OfflineRoom{};
    sOffline.open = true;
    sOffline.custom = custom != 0;
    sOffline.herbs = herbs;
    if (!Open(mode, left, right, time, difficulty)) {
        sOffline = OfflineRoom{};
        return 0;
    }
    // Open has already used the original 4 to lay out the teams; from here on Port_TagOfflineMode
    // answers 2 for both modes.
    sOffline.mode = mode == kModeCoop ? kModeSplit : mode;
    return 1;
}

// Two against two with time 4, difficulty 1, no custom flag and no herbs. The training flag is set
// afterwards because a start replaces the whole struct.
int Port_TagStartTraining() {
    if (!Port_TagStartOffline(1, 2, 2, 4, 1, 0, 0)) return 0;
    sOffline.training = true;
    return 1;
}

// ---- queries ----
int Port_TagPhase() { return Offline() ? R().phase : TagSession_Phase(); }
int Port_TagCount() { return Offline() ? Tt_Count(&R()) : TagSession_Count(); }
int Port_TagCapacity() { return Offline() ? TagRoom_Capacity(R()) : TagSession_Capacity(); }
int Port_TagSlots() { return Offline() ? R().slot_count : TagSession_Slots(); }
int Port_TagSeat() { return Offline() ? Tt_Seat(&R(), kTagLocalMember) : TagSession_Seat(); }
int Port_TagHost() { return Offline() ? R().host == kTagLocalMember : TagSession_Host(); }
int Port_TagHumans() { return Offline() ? Tt_Humans(&R()) : TagSession_Humans(); }
int Port_TagTeam(int seat) { return Offline() ? TagRoom_Team(R(), seat) : TagSession_Team(seat); }
int Port_TagTeamIndex(int seat) { return Offline() ? TagRoom_TeamIndex(R(), seat) : TagSession_TeamIndex(seat); }
int Port_TagTeamCount(int team) { return Offline() ? Tt_TeamCount(&R(), team, 1) : TagSession_TeamCount(team); }
// Differs from Port_TagTeamCount only in the last argument: 1 counts taken seats, 0 counts the
// slots.
int Port_TagTeamSlots(int team) { return Offline() ? Tt_TeamCount(&R(), team, 0) : TagSession_TeamSlots(team); }
// This and the next per-seat queries give a seat out of range a neutral answer: 0, an empty name,
// or -1 for the character, the value BackToSelect stores for no choice.
int Port_TagCPU(int seat) {
    if (!Offline()) return TagSession_CPU(seat);
    return Player(seat) ? Player(seat)->cpu : 0;
}
int Port_TagDifficulty(int seat) {
    if (!Offline()) return TagSession_Difficulty(seat);
    return Player(seat) ? Player(seat)->difficulty : 0;
}
int Port_TagPlayerCostume(int seat) {
    if (!Offline()) return TagSession_PlayerCostume(seat);
    return Player(seat) ? Player(seat)->costume : 0;
}
int Port_TagConfirmed(int seat) {
    if (!Offline()) return TagSession_Confirmed(seat);
    return Player(seat) ? Player(seat)->confirmed : 0;
}
int Port_TagPlayerChara(int seat) {
    if (!Offline()) return TagSession_PlayerChara(seat);
    return Player(seat) ? Player(seat)->chara : -1;
}
const char *Port_TagPlayerName(int seat) {
    if (!Offline()) return TagSession_PlayerName(seat);
    return Player(seat) ? Player(seat)->name : "";
}
int Port_TagStage() { return Offline() ? R().stage : TagSession_Stage(); }
int Port_TagBgm() { return Offline() ? R().bgm : TagSession_Bgm(); }
unsigned Port_TagSeed() { return Offline() ? R().seed : TagSession_Seed(); }
int Port_TagRoomDelay() { return Offline() ? R().delay : TagSession_RoomDelay(); }
int Port_TagTime() { return Offline() ? R().time : TagSession_Time(); }
unsigned Port_TagBattleRules() { return Offline() ? R().battle_rules : TagSession_BattleRules(); }
int Port_TagResultChoice() { return Offline() ? R().result_choice : TagSession_ResultChoice(); }
int Port_TagFreeForAll() { return Offline() ? R().free_for_all : TagSession_FreeForAll(); }
int Port_TagAttacks() { return 1; }
int Port_TagRulesV2() { return Offline() ? R().options.version == 2 : TagSession_RulesV2(); }
int Port_TagNetwork() { return Offline() ? 0 : TagSession_Network(); }
int Port_TagLocalBattle() { return Offline() ? 1 : TagSession_LocalBattle(); }
int Port_TagAllLoaded() { return Offline() ? TagRoom_AllFlag(R(), &TtPlayer::loaded) : TagSession_AllLoaded(); }
int Port_TagAllArmed() { return Offline() ? TagRoom_AllFlag(R(), &TtPlayer::armed) : TagSession_AllArmed(); }
// A true answer is the seat count and not 1: four seats give 4, and 0 comes back while one of them
// has not ended. Test it for non-zero.
int Port_TagAllEnded() {
    if (!Offline()) return TagSession_AllEnded();
    return TagRoom_AllFlag(R(), &TtPlayer::ended) ? Tt_Count(&R()) : 0;
}
// An offline room has no pending options or quick-room rule: it may start from the lobby once
// both teams have a seat.
int Port_TagCanStart() { return Offline() ? TagRoom_CanStart(R(), false, false) : TagSession_CanStart(); }
int Port_TagTurn() { return Offline() ? TagRoom_Turn(R(), kTagLocalMember) : TagSession_Turn(); }
int Port_TagDraftSeat() { return Offline() ? TagRoom_DraftSeat(R(), kTagLocalMember) : TagSession_DraftSeat(); }
// Nothing is ever sent from an offline room, so no cancel waits for an answer.
int Port_TagDraftPending() { return Offline() ? 0 : TagSession_DraftPending(); }
int Port_TagPing() { return Offline() ? 0 : TagSession_Ping(); }
const char *Port_TagCode() { return Offline() ? kOfflineCode : TagSession_Code(); }
// Points into the room's own buffer, so the text changes with later actions; copy it to keep it.
const char *Port_TagError() { return Offline() ? sOffline.error : TagSession_Error(); }
int Port_TagChatCount() { return Offline() ? 0 : TagSession_ChatCount(); }
const char *Port_TagChatLine(int i) { return Offline() ? "" : TagSession_ChatLine(i); }
int Port_TagOfflineMode() { return Offline() ? sOffline.mode : TagSession_OfflineMode(); }
int Port_TagOfflineTraining() { return Offline() ? sOffline.training : TagSession_OfflineTraining(); }
int Port_TagOfflineCustom() { return Offline() ? sOffline.custom : TagSession_OfflineCustom(); }
int Port_TagOfflineHerbs() { return Offline() ? sOffline.herbs : TagSession_OfflineHerbs(); }

// ---- shared options: offline they are this machine's settings ----
int Port_TagOption(const char *key, int fallback) {
    return Offline() ? Port_Setting(key, fallback) : TagSession_Option(key, fallback);
}
int Port_TagSharedOption(const char *key, int fallback) {
    return Offline() ? Port_Setting(key, fallback) : TagSession_SharedOption(key, fallback);
}
// Offline this writes the same setting that Port_TagOption and Port_TagSharedOption read.
int Port_TagSharedSave(const char *key, int value) {
    if (!Offline()) return TagSession_SharedSave(key, value);
    Port_SettingSave(key, value);
    return 1;
}
// An offline room carries no shared options: neutral combat, no health rules, no item sets (the
// battle's own offline tables hold them), and nothing to propose.
int Port_TagSharedReady() { return Offline() ? 0 : TagSession_SharedReady(); }
// Offline both value and save are ignored: nothing is stored and each slot reads neutral.
unsigned Port_TagSharedCombat(int team, int slot, unsigned value, int save) {
    return Offline() ? kTtNeutralCombat : TagSession_SharedCombat(team, slot, value, save);
}
int Port_TagSharedCombatTeam(int team, unsigned value) {
    return Offline() ? 0 : TagSession_SharedCombatTeam(team, value);
}
// An offline 0 also means that values was not written. The same goes for rule in
// Port_TagActorHealth and ids in Port_TagPlayerItems.
int Port_TagSharedHealth(int team, int slot, int values[5], int save) {
    return Offline() ? 0 : TagSession_SharedHealth(team, slot, values, save);
}
int Port_TagSharedHealthAll(const int values[2][5][5]) { return Offline() ? 0 : TagSession_SharedHealthAll(values); }
unsigned Port_TagActorCombat(int seat) { return Offline() ? kTtNeutralCombat : TagSession_ActorCombat(seat); }
int Port_TagActorHealth(int seat, int rule[5]) { return Offline() ? 0 : TagSession_ActorHealth(seat, rule); }
int Port_TagPlayerItems(int seat, unsigned short ids[8]) { return Offline() ? 0 : TagSession_PlayerItems(seat, ids); }

// ---- actions ----
void Port_TagCommand(int command, int a, int b) {
    if (Offline()) TagLocal_Command(R(), sOffline.error, sizeof sOffline.error, command, a, b);
    else TagSession_Command(command, a, b);
}
// Offline this, Port_TagMovePlayer and Port_TagSlot report a refusal only as 0: the model's code
// is dropped and Port_TagError does not change.
int Port_TagTeams(int left, int right) {
    if (!Offline()) return TagSession_Teams(left, right);
    return Tt_SetTeams(&R(), kTagLocalMember, R().epoch, left, right) == TT_OK;
}
int Port_TagMovePlayer(int from, int to) {
    if (!Offline()) return TagSession_MovePlayer(from, to);
    return Tt_MovePlayer(&R(), kTagLocalMember, R().epoch, from, to) == TT_OK;
}
int Port_TagSlot(int seat, int cpu, int difficulty) {
    if (!Offline()) return TagSession_Slot(seat, cpu, difficulty);
    return Tt_SetSlot(&R(), kTagLocalMember, R().epoch, seat, cpu, difficulty) == TT_OK;
}
int Port_TagSetBattleRules(unsigned rules) {
    return Offline() ? TagLocal_SetBattleRules(R(), rules, false) : TagSession_SetBattleRules(rules);
}
// Nothing leaves an offline room: the arena is the battle's own (TagBattle_SetArena), and there is
// no chat and no code to share.
void Port_TagArena(int stage, int music, int publish) {
    if (!Offline()) TagSession_Arena(stage, music, publish);
}
void Port_TagChatSend(const char *text) {
    if (!Offline()) TagSession_ChatSend(text);
}
int Port_TagCopyCode() { return Offline() ? 0 : TagSession_CopyCode(); }
// Offline the items are dropped and the choice becomes an ordinary choose command.
void Port_TagChoiceItems(int chara, int costume, const unsigned short *items) {
    if (Offline()) Port_TagCommand(kChoose, chara, costume);
    else TagSession_ChoiceItems(chara, costume, items);
}
int Port_TagWithdrawSeat(int seat) {
    if (!Offline()) return TagSession_WithdrawSeat(seat);
    return TagLocal_WithdrawSeat(R(), sOffline.error, sizeof sOffline.error, seat);
}
// A caller without a seat passes a negative number, which TagRoom_MayWithdraw refuses.
int Port_TagWithdrawChoice() { return Port_TagWithdrawSeat(Port_TagSeat()); }
int Port_TagCancelSelect() {
    if (!Offline()) return TagSession_CancelSelect();
    return TagLocal_CancelSelect(R(), sOffline.error, sizeof sOffline.error);
}
int Port_TagReselect() {
    if (!Offline()) return TagSession_Reselect();
    return TagLocal_Reselect(R(), sOffline.error, sizeof sOffline.error);
}
void Port_TagClose() {
    // Clears room, error and flags together. Only one side is closed per call: with an offline
    // room open, the session is not touched.
    if (Offline()) sOffline = OfflineRoom{};
    else TagSession_Close();
}
