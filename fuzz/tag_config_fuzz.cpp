// The tag battle's configuration from a tag room: every room value and seat comes from the input
// (an online room is another machine's data). A refused room leaves nothing written; an accepted
// one holds only values the battle can use.
#include <cstring>
#include <type_traits>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "fuzz_support.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"
#include "tag_room_input.h"

namespace {
// The room the configuration reads while the target runs; other times the room is empty.
TagRoomInput sRoom;
// Set once sRoom is filled and cleared at the end of each run. While it is false the callbacks
// below give fixed answers, such as capacity 0 and seat -1, and do not read sRoom.
bool sOn;
// Null for a seat outside 0..9 or between inputs, so the seat getters test it before reading. The
// capacity is not looked at: with a capacity of 4, seat 7 still answers from the input.
const TagRoomSeat *Seat(int s) { return sOn && s >= 0 && s < 10 ? &sRoom.seats[s] : nullptr; }
}  // namespace

namespace {
// The room calls, answered from the input (no room's answers while no input runs): the session's
// stand-in.
int Network() { return sOn ? sRoom.network & 1 : 0; }
int RulesV2() { return sOn ? sRoom.rulesV2 & 1 : 0; }
int OfflineMode() { return sOn ? sRoom.offlineMode : 0; }
int OfflineTraining() { return sOn ? sRoom.training & 1 : 0; }
int FreeForAll() { return sOn ? sRoom.freeForAll & 1 : 0; }
int Capacity() { return sOn ? sRoom.capacity : 0; }
int Humans() { return sOn ? sRoom.humans : 0; }
int Seat() { return sOn ? sRoom.seat : -1; }
int Time() { return sOn ? sRoom.time : 0; }
int Stage() { return sOn ? sRoom.stage : -1; }
int Bgm() { return sOn ? sRoom.bgm : -1; }
unsigned BattleRules() { return sOn ? sRoom.rules : 0; }
int Team(int s) { return Seat(s) ? Seat(s)->team : 0; }
// Counts only seats below the room's capacity, and stops at ten because the seat array ends there.
// With a capacity of 4, a matching team on seat 5 adds nothing.
int TeamCount(int t) {
    int n = 0;
    for (int s = 0; s < 10 && sOn && s < sRoom.capacity; s++) n += sRoom.seats[s].team == t;
    return n;
}
int Confirmed(int s) { return Seat(s) ? Seat(s)->confirmed : 0; }
int CPU(int s) { return Seat(s) ? Seat(s)->cpu : 0; }
int PlayerChara(int s) { return Seat(s) ? Seat(s)->chara : -1; }
int Difficulty(int s) { return Seat(s) ? Seat(s)->difficulty : 2; }
unsigned ActorCombat(int s) { return Seat(s) ? Seat(s)->combat : 51300; }
// Returns 1 only after filling `rule`; on 0 the caller's array keeps what it held. The copy is as
// long as the seat's own array, so that must not outgrow the five ints of `rule`.
int ActorHealth(int s, int rule[5]) {
    if (!Seat(s) || !Seat(s)->hasHealth) return 0;
    std::memcpy(rule, Seat(s)->health, sizeof Seat(s)->health);
    return 1;
}
int PlayerItems(int s, unsigned short ids[8]) {
    if (!Seat(s) || !Seat(s)->hasItems) return 0;
    std::memcpy(ids, Seat(s)->items, sizeof Seat(s)->items);
    return 1;
}

const TagSessionStandIn kStandIn = [] {
    TagSessionStandIn r{};
    r.Network = Network;
    r.RulesV2 = RulesV2;
    r.OfflineMode = OfflineMode;
    r.OfflineTraining = OfflineTraining;
    r.FreeForAll = FreeForAll;
    r.Capacity = Capacity;
    r.Humans = Humans;
    r.Seat = Seat;
    r.Time = Time;
    r.Stage = Stage;
    r.Bgm = Bgm;
    r.BattleRules = BattleRules;
    r.Team = Team;
    r.TeamCount = TeamCount;
    r.Confirmed = Confirmed;
    r.CPU = CPU;
    r.PlayerChara = PlayerChara;
    r.Difficulty = Difficulty;
    r.ActorCombat = ActorCombat;
    r.ActorHealth = ActorHealth;
    r.PlayerItems = PlayerItems;
    return r;
}();
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    TagSession_StandInForTest(&kStandIn);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    sRoom = TagRoom_Read(data, size);
    sOn = true;
    // Battle and draft state outlive a run, so both are cleared before this input's values go in;
    // otherwise a result could depend on the input before it.
    TagBattle_End();
    TagBattle_ClearDraftItems();
    TagBattle_SetArena(sRoom.arenaStage, sRoom.arenaBgm);
    // The menus' own stores take outside values too: a drafted set per seat, a health table.
    TagHealthRule table[10];
    // All ten seats are stored, whatever the capacity. The same five health numbers are also
    // offered through `ActorHealth` when the seat's `hasHealth` is set.
    for (int i = 0; i < 10; i++) {
        const s32 *h = sRoom.seats[i].health;
        table[i] = TagHealthRule{h[0], h[1], h[2], h[3], h[4]};
        TagBattle_SetDraftItems(i, sRoom.seats[i].chara, sRoom.seats[i].items);
    }
    TagBattle_SetLocalHealth(table);
    Battle_ClearWork();
    // 77 lies outside the 0..5 an accepted room must end with, so it serves both outcomes: a
    // refusal has to leave it standing, and an acceptance that never set the limit fails the range
    // check.
    gBattleWork.setup.rule.timeLimit = 77;
    const int ok = TagBattle_ConfigureLocal();
    const int n = TagBattle_Count();
    if (!ok) {
        FUZZ_CHECK(!TagBattle_Local() && n == 2, "a refused room changed the roster (%d actors)", n);
        FUZZ_CHECK(gBattleWork.setup.rule.timeLimit == 77, "a refused room wrote the battle set-up");
    } else {
        // The roster must be the capacity itself, not a clamped one: a room of 1 or 11 has to be
        // refused, since no count in 2..10 would equal it.
        FUZZ_CHECK(n >= 2 && n <= 10 && n == sRoom.capacity, "%d actors from a room of %d", n, sRoom.capacity);
        FUZZ_CHECK(TagBattle_TeamCount(0) > 0 && TagBattle_TeamCount(1) > 0, "a team without actors");
        const int limit = gBattleWork.setup.rule.timeLimit;
        FUZZ_CHECK(limit >= 0 && limit <= 5, "time limit %d", limit);
        const int announcer = gBattleWork.setup.rule.announcer;
        FUZZ_CHECK(announcer >= 0 && announcer <= 6, "announcer %d", announcer);
        for (int a = 0; a < n; a++) {
            const int team = TagBattle_Team(a), target = TagBattle_Target(a);
            FUZZ_CHECK(team == 0 || team == 1, "actor %d on team %d", a, team);
            FUZZ_CHECK(target >= 0 && target < n && target != a, "actor %d targets %d", a, target);
            FUZZ_CHECK(BattleSide_Get(a) != nullptr, "actor %d without a side", a);
            if (const TagHealthRule *r = TagBattle_HealthRule(a)) {
                FUZZ_CHECK(r->maximum >= 0 && r->maximum <= 9999999, "maximum %d", r->maximum);
                FUZZ_CHECK(r->percent >= 0 && r->percent <= 100, "percent %d", r->percent);
                FUZZ_CHECK(r->frozen == 0 || r->frozen == 1, "frozen %d", r->frozen);
            }
            if (const BattleItemSet *items = TagBattle_GetDraftItems(a, Port_TagPlayerChara(a)))
                for (u16 id : items->id) FUZZ_CHECK(id <= 350, "actor %d holds item %d", a, id);
            // The victim is the next actor, wrapping at the end: of four actors, 3 hits 0.
            // Whatever combat values the room gave, 1000 points must not scale down to nothing.
            const int dealt = TagBattle_CombatDamage(a, (a + 1) % n, 1000);
            FUZZ_CHECK(dealt >= 1, "a landed hit dealt %d", dealt);
        }
    }
    TagBattle_End();
    sOn = false;
    return 0;
}
