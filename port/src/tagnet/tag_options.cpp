// The room's shared options as the option pages, the tag battle and the battle loop read and change
// them: online the replica's options (version 0: none yet), changed only by the host's proposal to
// the authority, one at a time until the next room snapshot; offline and without a link the local
// settings. A team member is addressed by (team, slot): the slot-th seat of that team in seat order
// below the room's slots, occupied or not; its lobby slot picks the health record and combat word.
#include "port/core/settings.h"
#include "port/tagnet/tag_session.h"
#include "tagnet/tag_net_session.h"

namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

constexpr int kTeams = 2;
constexpr int kTeamSlots = kTtTeamSizeMax;

TagNetState &S() { return TagNet_State(); }
const TtRoom &R() { return TagNet_State().state; }
const TtOptions &O() { return TagNet_State().state.options; }
bool HasOptions() { return O().version != 0; }
bool V2() { return O().version == 2; }
// Online with a room: the room's options answer (else the settings).
bool RoomOptions() { return TagNet_Online() && R().phase != TT_CLOSED; }

// The lobby slot of the team's slot-th seat, -1 when there is none.
int AddressedSlot(int team, int slot) {
    if (team < 0 || team >= kTeams || slot < 0 || slot >= kTeamSlots) return -1;
    const TtRoom &r = R();
    for (int s = 0, n = 0; s < r.slot_count && s < kTtSeats; s++) {
        if (r.players[s].team != team) continue;
        if (n++ != slot) continue;
        const int j = r.players[s].lobby_slot;
        return j >= 0 && j < kTtSeats ? j : -1;
    }
    return -1;
}

// The lobby slot of an actor (an occupied seat; from character select on the seats are packed).
int ActorSlot(int actor) {
    if (actor < 0 || actor >= Tt_Count(&R()) || actor >= kTtSeats) return -1;
    const int j = R().players[actor].lobby_slot;
    return j >= 0 && j < kTtSeats ? j : -1;
}

int CombatWord(int j) { return kTtCombatFirst + j; }
int HealthWord(int j, int field) { return kTtHealthFirst + j * kTtHealthWords + field; }

// The host's proposal of a whole set of options (a copy of the room's, so its version stays):
// nothing is sent outside the lobby, by anyone else, before the room has options, in a quick room,
// while the last proposal waits for its snapshot, or for options no authority would accept.
int Propose(const TtOptions &o) {
    TagNetState &s = S();
    if (R().phase != TT_LOBBY || s.member == 0 || s.member != R().host || !HasOptions()) return 0;
    if (TagNet_Prefs().configured_quick || s.shared_options_pending) return 0;
    if (!Tt_OptionsValid(&o)) return 0;
    u8 p[kTtwRecordBytes];
    Ttw_Request(p, TTW_OPTIONS, R().epoch);
    Ttw_PutOptions(p + ttw::kWide, &o);
    s.shared_options_pending = 1;
    TagNet_Request(p);
    return 1;
}

}  // namespace

int TagSession_Option(const char *key, int fallback) {
    TAG_STAND_IN(Option, key, fallback);
    if (!TagNet_Online()) return Port_Setting(key, fallback);
    const int i = Tt_OptionIndex(key);
    return HasOptions() && i >= 0 ? O().value[i] : 0;
}

int TagSession_SharedOption(const char *key, int fallback) {
    TAG_STAND_IN(SharedOption, key, fallback);
    return RoomOptions() ? TagSession_Option(key, fallback) : Port_Setting(key, fallback);
}

int TagSession_SharedSave(const char *key, int value) {
    TAG_STAND_IN(SharedSave, key, value);
    if (!RoomOptions()) {
        Port_SettingSave(key, value);
        return 1;
    }
    const int i = Tt_OptionIndex(key);
    if (i < 0) return 0;
    TtOptions o = O();
    o.value[i] = value;
    return Propose(o);
}

int TagSession_SharedReady() {
    TAG_STAND_IN(SharedReady);
    return HasOptions() && !S().shared_options_pending;
}

unsigned TagSession_SharedCombat(int team, int slot, unsigned value, int save) {
    TAG_STAND_IN(SharedCombat, team, slot, value, save);
    const int j = AddressedSlot(team, slot);
    if (!V2() || j < 0) return kTtNeutralCombat;
    const unsigned stored = static_cast<u32>(O().value[CombatWord(j)]);
    if (!save) return stored;
    TtOptions o = O();
    o.value[CombatWord(j)] = static_cast<std::int32_t>(value);
    return Propose(o) ? value : stored;
}

int TagSession_SharedCombatTeam(int team, unsigned value) {
    TAG_STAND_IN(SharedCombatTeam, team, value);
    if (!V2() || team < 0 || team >= kTeams) return 0;
    TtOptions o = O();
    const TtRoom &r = R();
    for (int s = 0; s < r.slot_count && s < kTtSeats; s++) {
        const int j = r.players[s].lobby_slot;
        if (r.players[s].team == team && j >= 0 && j < kTtSeats)
            o.value[CombatWord(j)] = static_cast<std::int32_t>(value);
    }
    return Propose(o);
}

unsigned TagSession_ActorCombat(int seat) {
    TAG_STAND_IN(ActorCombat, seat);
    const int j = ActorSlot(seat);
    return V2() && j >= 0 ? static_cast<u32>(O().value[CombatWord(j)]) : kTtNeutralCombat;
}

int TagSession_SharedHealth(int team, int slot, int values[5], int save) {
    TAG_STAND_IN(SharedHealth, team, slot, values, save);
    const int j = AddressedSlot(team, slot);
    if (!values || !HasOptions() || j < 0) return 0;
    if (!save) {
        for (int f = 0; f < kTtHealthWords; f++) values[f] = O().value[HealthWord(j, f)];
        return 1;
    }
    TtOptions o = O();
    for (int f = 0; f < kTtHealthWords; f++) o.value[HealthWord(j, f)] = values[f];
    return Propose(o);
}

int TagSession_SharedHealthAll(const int values[2][5][5]) {
    TAG_STAND_IN(SharedHealthAll, values);
    if (!values) return 0;
    TtOptions o = O();
    const TtRoom &r = R();
    int members[kTeams] = {};
    for (int s = 0; s < r.slot_count && s < kTtSeats; s++) {
        const int t = r.players[s].team, j = r.players[s].lobby_slot;
        if (t < 0 || t >= kTeams || j < 0 || j >= kTtSeats) return 0;
        const int n = members[t]++;
        if (n >= kTeamSlots) return 0;  // a sixth seat of one team has no record to take
        for (int f = 0; f < kTtHealthWords; f++) o.value[HealthWord(j, f)] = values[t][n][f];
    }
    return Propose(o);
}

int TagSession_ActorHealth(int seat, int rule[5]) {
    TAG_STAND_IN(ActorHealth, seat, rule);
    const int j = ActorSlot(seat);
    if (!rule || !HasOptions() || j < 0) return 0;
    for (int f = 0; f < kTtHealthWords; f++) rule[f] = O().value[HealthWord(j, f)];
    return 1;
}

int TagSession_PlayerItems(int seat, unsigned short ids[8]) {
    TAG_STAND_IN(PlayerItems, seat, ids);
    if (!ids || !HasOptions() || seat < 0 || seat >= Tt_Count(&R()) || seat >= kTtSeats) return 0;
    for (int i = 0; i < kTtItems; i++) ids[i] = R().players[seat].items[i];
    return 1;
}
