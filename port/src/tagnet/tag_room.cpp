// The tag-team room as the game sees it: queries and actions on this machine's room. An offline
// room (one player with computer fighters, two players on a split screen, spectator mode,
// training) lives entirely here, in a replica changed only through the room model's operations;
// nothing of it leaves the machine. Without an offline room every call is the online session's
// (tag_session.h).
#include <cstdio>
#include <cstring>

#include "common/tagroom/tag_team.h"
#include "port/core/settings.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
constexpr TtMember kLocalMember = 1;  // the offline room's only human
constexpr char kOfflineCode[] = "LOCAL0";
constexpr int kModeSplit = 2, kModeCoop = 4;
constexpr int kHerbsMax = 5;
constexpr int kBackToSelect = 18, kBeginSelect = 3, kChoose = 4, kCancelSelect = 12;
constexpr int kBadCommand = TT_BAD_PHASE;  // the code an unknown offline command reports

// Session lifetime: from Port_TagStartOffline to Port_TagClose (or the next start).
struct OfflineRoom {
    bool open;
    int mode;  // 1..3 (the co-operative mode 4 is kept as 2)
    bool training, custom;
    int herbs;
    TtRoom room;
    char error[64];
} sOffline;

bool Offline() { return sOffline.open; }
TtRoom &R() { return sOffline.room; }
bool Seat(int s) { return s >= 0 && s < kTtSeats; }
const TtPlayer *Player(int s) { return Seat(s) ? &R().players[s] : nullptr; }

void Fail(int code) { std::snprintf(sOffline.error, sizeof sOffline.error, "Cannot apply room action (%d).", code); }
void ClearError() { sOffline.error[0] = 0; }
// An operation's answer: its code as the room's error text, or a cleared text. True on success.
bool Apply(int code) {
    if (code == TT_OK) ClearError();
    else Fail(code);
    return code == TT_OK;
}

bool AllFlag(int TtPlayer::*flag) {
    const int n = Tt_Count(&R());
    for (int s = 0; s < n && s < kTtSeats; s++)
        if (!(R().players[s].*flag)) return false;
    return n > 0;
}

void Relayout(TtRoom &r) {
    r.epoch++;
    r.revision++;
}

// Back to character select after a battle: every seat's choice and battle flags are cleared.
void BackToSelect() {
    TtRoom &r = R();
    Relayout(r);
    r.result_choice = 1;
    r.phase = TT_SELECT;
    for (int s = 0; s < Tt_Count(&r) && s < kTtSeats; s++) {
        TtPlayer &p = r.players[s];
        p.chara = -1;
        p.confirmed = p.loaded = p.armed = p.ended = 0;
    }
}

void Command(int command, int a, int b) {
    TtRoom &r = R();
    if (command == kBackToSelect && a == 1) {
        BackToSelect();
        ClearError();
    } else if (command == kBeginSelect) {
        Apply(Tt_BeginSelect(&r, kLocalMember, r.epoch));
    } else if (command == kCancelSelect) {
        // Outside character select, unseated or not the host: codes 1, 2 and 4, as the model says.
        Apply(Tt_CancelSelect(&r, kLocalMember, r.epoch));
    } else if (command == kChoose) {
        Apply(Tt_ChooseSeat(&r, kLocalMember, r.epoch, Port_TagDraftSeat(), a, b));
    } else {
        Fail(kBadCommand);
    }
}

// Mode 4 plays two players on one team: seats 0 and 1 on team 0, the next `right` seats on team 1,
// the rest on team 0.
void CoopTeams(int right) {
    TtRoom &r = R();
    for (int s = 0; s < r.slot_count && s < kTtSeats; s++) r.players[s].team = s < 2 ? 0 : s < right + 2 ? 1 : 0;
}

bool Open(int mode, int left, int right, int time, int difficulty) {
    TtRoom &r = R();
    Tt_Open(&r, kLocalMember, "Player 1", kTtTeamSizeMin, 0);
    r.time = time;
    r.delay = 0;
    if (Tt_SetTeams(&r, kLocalMember, r.epoch, left, right) != TT_OK) return false;
    for (int s = 1; s < left + right; s++)
        if (Tt_SetSlot(&r, kLocalMember, r.epoch, s, 1, difficulty) != TT_OK) return false;
    r.players[0].difficulty = difficulty;
    if (Tt_BeginSelect(&r, kLocalMember, r.epoch) != TT_OK) return false;
    if (mode == kModeCoop) CoopTeams(right);
    return true;
}
}  // namespace

int Port_TagStartOffline(int mode, int left, int right, int time, int difficulty, int custom, int herbs) {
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
    sOffline.mode = mode == kModeCoop ? kModeSplit : mode;
    return 1;
}

int Port_TagStartTraining() {
    if (!Port_TagStartOffline(1, 2, 2, 4, 1, 0, 0)) return 0;
    sOffline.training = true;
    return 1;
}

// ---- queries ----
int Port_TagPhase() { return Offline() ? R().phase : TagSession_Phase(); }
int Port_TagCount() { return Offline() ? Tt_Count(&R()) : TagSession_Count(); }
int Port_TagCapacity() {
    if (!Offline()) return TagSession_Capacity();
    const int phase = R().phase;
    return phase >= TT_SELECT && phase <= TT_FIGHT ? Tt_Count(&R()) : R().slot_count;
}
int Port_TagSeat() { return Offline() ? Tt_Seat(&R(), kLocalMember) : TagSession_Seat(); }
int Port_TagHost() { return Offline() ? R().host == kLocalMember : TagSession_Host(); }
int Port_TagHumans() { return Offline() ? Tt_Humans(&R()) : TagSession_Humans(); }
// A seat outside the room's slots counts by its number's parity.
int Port_TagTeam(int seat) {
    if (!Offline()) return TagSession_Team(seat);
    return seat >= 0 && seat < R().slot_count && seat < kTtSeats ? R().players[seat].team : seat & 1;
}
int Port_TagTeamIndex(int seat) {
    if (!Offline()) return TagSession_TeamIndex(seat);
    if (seat <= 0) return 0;
    const int team = Port_TagTeam(seat);
    int n = 0;
    for (int s = 0; s < seat; s++) n += Port_TagTeam(s) == team;
    return n;
}
int Port_TagTeamCount(int team) { return Offline() ? Tt_TeamCount(&R(), team, 1) : TagSession_TeamCount(team); }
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
int Port_TagTime() { return Offline() ? R().time : TagSession_Time(); }
unsigned Port_TagBattleRules() { return Offline() ? R().battle_rules : TagSession_BattleRules(); }
int Port_TagResultChoice() { return Offline() ? R().result_choice : TagSession_ResultChoice(); }
int Port_TagFreeForAll() { return Offline() ? R().free_for_all : TagSession_FreeForAll(); }
int Port_TagRulesV2() { return Offline() ? R().options.version == 2 : TagSession_RulesV2(); }
int Port_TagNetwork() { return Offline() ? 0 : TagSession_Network(); }
int Port_TagLocalBattle() { return Offline() ? 1 : TagSession_LocalBattle(); }
int Port_TagAllLoaded() { return Offline() ? AllFlag(&TtPlayer::loaded) : TagSession_AllLoaded(); }
int Port_TagAllArmed() { return Offline() ? AllFlag(&TtPlayer::armed) : TagSession_AllArmed(); }
int Port_TagAllEnded() {
    if (!Offline()) return TagSession_AllEnded();
    return AllFlag(&TtPlayer::ended) ? Tt_Count(&R()) : 0;
}
// An offline room has no pending options or quick-room rule: it may start from the lobby once
// both teams have a seat.
int Port_TagCanStart() {
    if (!Offline()) return TagSession_CanStart();
    const TtRoom &r = R();
    if (r.phase != TT_LOBBY || r.slot_count <= 0) return 0;
    return Tt_TeamCount(&r, 0, 1) > 0 && Tt_TeamCount(&r, 1, 1) > 0;
}
int Port_TagDraftSeat() {
    if (!Offline()) return TagSession_DraftSeat();
    const TtRoom &r = R();
    const int own = Tt_Seat(&r, kLocalMember);
    if (r.phase != TT_SELECT || own < 0) return -1;
    const bool host = r.host == kLocalMember;
    if (r.options.version == 2) {
        if (!r.players[own].confirmed) return own;
        if (!host) return -1;
        for (int s = 0; s < Tt_Count(&r) && s < kTtSeats; s++)
            if (r.players[s].cpu && !r.players[s].confirmed) return s;
        return -1;
    }
    if (Tt_Turn(&r, r.players[own].team) == own) return own;
    if (!host) return -1;
    for (int team = 0; team < 2; team++) {
        const int turn = Tt_Turn(&r, team);
        if (turn >= 0 && r.players[turn].cpu) return turn;
    }
    return -1;
}
// Nothing is ever sent from an offline room, so no cancel waits for an answer.
int Port_TagDraftPending() { return Offline() ? 0 : TagSession_DraftPending(); }
int Port_TagPing() { return Offline() ? 0 : TagSession_Ping(); }
const char *Port_TagCode() { return Offline() ? kOfflineCode : TagSession_Code(); }
const char *Port_TagError() { return Offline() ? sOffline.error : TagSession_Error(); }
int Port_TagOfflineMode() { return Offline() ? sOffline.mode : TagSession_OfflineMode(); }
int Port_TagOfflineTraining() { return Offline() ? sOffline.training : TagSession_OfflineTraining(); }
int Port_TagOfflineCustom() { return Offline() ? sOffline.custom : TagSession_OfflineCustom(); }
int Port_TagOfflineHerbs() { return Offline() ? sOffline.herbs : TagSession_OfflineHerbs(); }
// Offline the options are this machine's settings.
int Port_TagOption(const char *key, int fallback) {
    return Offline() ? Port_Setting(key, fallback) : TagSession_Option(key, fallback);
}
// An offline room carries no shared options: neutral combat, no health rules, no item sets (the
// battle's own offline tables hold them).
unsigned Port_TagActorCombat(int seat) { return Offline() ? kTtNeutralCombat : TagSession_ActorCombat(seat); }
int Port_TagActorHealth(int seat, int rule[5]) { return Offline() ? 0 : TagSession_ActorHealth(seat, rule); }
int Port_TagPlayerItems(int seat, unsigned short ids[8]) { return Offline() ? 0 : TagSession_PlayerItems(seat, ids); }

// ---- actions ----
void Port_TagCommand(int command, int a, int b) {
    if (Offline()) Command(command, a, b);
    else TagSession_Command(command, a, b);
}
// Nothing leaves an offline room: the arena is the battle's own (TagBattle_SetArena).
void Port_TagArena(int stage, int music, int publish) {
    if (!Offline()) TagSession_Arena(stage, music, publish);
}
void Port_TagChoiceItems(int chara, int costume, const unsigned short *items) {
    if (Offline()) Port_TagCommand(kChoose, chara, costume);
    else TagSession_ChoiceItems(chara, costume, items);
}
int Port_TagWithdrawSeat(int seat) {
    if (!Offline()) return TagSession_WithdrawSeat(seat);
    TtRoom &r = R();
    if (r.phase != TT_SELECT || seat < 0 || seat >= Tt_Count(&r) || seat >= kTtSeats) return 0;
    const TtPlayer &p = r.players[seat];
    if (!p.member || !p.confirmed) return 0;
    if (p.cpu ? r.host != kLocalMember : p.member != kLocalMember) return 0;
    if (Tt_ChooseSeat(&r, kLocalMember, r.epoch, seat, -1, 0) != TT_OK) return 0;
    ClearError();
    return 1;
}
int Port_TagWithdrawChoice() { return Port_TagWithdrawSeat(Port_TagSeat()); }
int Port_TagCancelSelect() {
    if (!Offline()) return TagSession_CancelSelect();
    if (R().phase != TT_SELECT || Tt_Seat(&R(), kLocalMember) < 0) return 0;
    if (R().host != kLocalMember) return 1;
    Command(kCancelSelect, 0, 0);
    return sOffline.error[0] ? 0 : 1;
}
int Port_TagReselect() {
    if (!Offline()) return TagSession_Reselect();
    TtRoom &r = R();
    if (r.phase != TT_SELECT || r.host != kLocalMember) return 0;
    if (Tt_CancelSelect(&r, kLocalMember, r.epoch) != TT_OK) return 0;
    ClearError();
    return Apply(Tt_BeginSelect(&r, kLocalMember, r.epoch)) ? 1 : 0;
}
void Port_TagClose() {
    if (Offline()) sOffline = OfflineRoom{};
    else TagSession_Close();
}
