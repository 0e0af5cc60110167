// The tag battle's configuration from the tag room: roster, rules, sides and members, and the
// small stores the menus fill beforehand (arena, offline health table, draft items). The room is
// outside data: anything out of range refuses the battle before a field is written.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/tag/tag_battle.h"
#include "tag_state.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"

namespace {
constexpr int kMaxItemId = 350;
constexpr int kCharaIds = 250;  // fighter ids 0..249
constexpr int kStageIds = 256;
constexpr int kBgmIds = 296;    // the music files reach 295
constexpr s32 kHealthCeiling = 9999999;
constexpr u32 kCombatWordMax = 0x7FFFF;
constexpr int kPercentMin = 25, kPercentMax = 400;
constexpr int kDefaultAnnouncer = 4, kAnnouncerMax = 6;
constexpr int kNoLimitChoice = 4;
constexpr int kTrainingMode = 6;
constexpr int kCpu = 2, kHuman = 0;
// Offline modes: 2 two players on a split screen, 3 spectating computers.
constexpr int kSplitMode = 2, kSpectateMode = 3;
constexpr f32 kFullHealth = F32(0x42C80000);  // 100 %
constexpr f32 kKoHealth = F32(0x3F800000);    // 1 %
constexpr f32 kResultHealth = F32(0x40000000);  // 2 %

constexpr int kCpuLevel[5] = {0, 6, 13, 21, 29};
int CpuLevel(int difficulty) { return difficulty >= 0 && difficulty < 5 ? kCpuLevel[difficulty] : 13; }

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// The health rule as the room or menu gave it, held to the ranges the fighters can use.
TagHealthRule Sane(const TagHealthRule &r) {
    TagHealthRule s = r;
    s.maximum = Clamp(s.maximum, 0, kHealthCeiling);
    s.percent = Clamp(s.percent, 0, 100);
    s.frozen = s.frozen ? 1 : 0;
    return s;
}

void SaneItems(BattleItemSet &set) {
    for (u16 &id : set.id)
        if (id > kMaxItemId) id = 0;
}

bool PercentOk(u32 p) { return p >= kPercentMin && p <= kPercentMax; }
u32 SaneCombat(u32 w) {
    if (w > kCombatWordMax || !PercentOk(TagOutgoingPercent(w)) || !PercentOk(TagIncomingPercent(w)))
        return kTagCombatDefault;
    return w;
}

// Everything the room says, checked before anything is written.
struct Room {
    int n, online, mode, time, seat, freeForAll, stage, bgm;
    int teams[kMaxActors];
    int chara[kMaxActors];
};

bool Render() { return Port_EnvOn(Sw::RenderTest); }

// The position of seat a within its team, from the room's teams.
int Position(const Room &r, int a) {
    int k = 0;
    for (int i = 0; i < a; i++) k += r.teams[i] == r.teams[a];
    return k;
}

bool ReadRoom(Room &r) {
    r.n = Port_TagCapacity();
    r.online = Port_TagNetwork() ? 1 : 0;
    r.mode = Port_TagOfflineMode();
    r.time = Port_TagTime();
    if (r.n < 2 || r.n > kMaxActors) return false;
    // Time choices are 60, 90, 180, 240 s and no limit.
    if (r.time < 0 || r.time > kNoLimitChoice) return false;
    if (!r.online && Port_TagHumans() != 1) return false;
    if (!Port_TagTeamCount(0) || !Port_TagTeamCount(1)) return false;
    r.seat = Port_TagSeat();
    // A machine that only watches an online room has no seat.
    if (r.seat < (r.online ? -1 : 0) || r.seat >= r.n) return false;
    for (int a = 0; a < r.n; a++) {
        if (!Port_TagConfirmed(a)) return false;
        if (!r.online && a != r.seat && !Port_TagCPU(a)) return false;
        r.teams[a] = Port_TagTeam(a);
        if (r.teams[a] != 0 && r.teams[a] != 1) return false;
        r.chara[a] = Port_TagPlayerChara(a);
        if (r.chara[a] < 0 || r.chara[a] >= kCharaIds) return false;
    }
    // The offline health table holds five positions per team.
    for (int a = 0; a < r.n; a++)
        if (Position(r, a) >= kTeamSeats) return false;
    TagBattleState &t = TagState();
    r.stage = r.online ? Port_TagStage() : t.stage;
    r.bgm = r.online ? Port_TagBgm() : t.bgm;
    if (r.stage < 0 || r.stage >= kStageIds || r.bgm < 0 || r.bgm >= kBgmIds) return false;
    r.freeForAll = Port_TagFreeForAll() ? 1 : 0;
    return true;
}

int TimeLimit(const Room &r) {
    int limit = r.time == kNoLimitChoice ? 0 : r.time + 1;
    if (r.mode) return limit;
    // The self-test switches act only in test runs: a peer without them would play another battle.
    const bool longRun = Render() && (Port_EnvOn(Sw::TagLongVideo) || Port_EnvOn(Sw::TagSpectatorTest));
    if (longRun) limit = 0;
    else if (Render() && Port_EnvOn(Sw::TagLocalTest)) limit = 5;
    return limit;
}

u32 CombatWord(const Room &r, int a) {
    if (r.online) return SaneCombat(Port_TagActorCombat(a));
    char key[40];  // room for any two ints, so the build never warns
    std::snprintf(key, sizeof key, "tag_combat%d%d", TagBattle_Team(a) + 1, TagBattle_TeamIndex(a) + 1);
    return SaneCombat(static_cast<u32>(Port_Setting(key, static_cast<int>(kTagCombatDefault))));
}

f32 StartHealth(const Room &r, int a) {
    f32 h = kFullHealth;
    if (!Render()) return h;
    if (r.online && Port_EnvOn(Sw::TagOnlineResultTest)) h = kResultHealth;
    if (a == 0 && Port_EnvOn(Sw::TagSpectatorTest)) h = kKoHealth;
    if (const char *ko = Port_GetEnv(Sw::TagKoTest)) {
        const bool e = ko[0] == 'e';
        if (a == 3 || (a == 2 && !e)) h = kKoHealth;
    }
    return h;
}
}  // namespace

void TagBattle_SetArena(int stage, int bgm) {
    TagState().stage = stage;
    TagState().bgm = bgm;
}

void TagBattle_SetLocalHealth(const TagHealthRule rules[2 * kTeamSeats]) {
    if (!rules) return;
    TagBattleState &t = TagState();
    for (int i = 0; i < 2 * kTeamSeats; i++) t.healthByTeam[i / kTeamSeats][i % kTeamSeats] = Sane(rules[i]);
}

void TagBattle_ClearDraftItems() {
    TagBattleState &t = TagState();
    std::memset(t.draftItems, 0, sizeof t.draftItems);
    for (s32 &c : t.draftChara) c = -1;
}

void TagBattle_SetDraftItems(int actor, int chara, const u16 *ids) {
    if (actor < 0 || actor >= kMaxActors) return;
    TagBattleState &t = TagState();
    t.draftChara[actor] = chara;
    BattleItemSet &set = t.draftItems[actor];
    for (int k = 0; k < 8; k++) set.id[k] = ids ? ids[k] : 0;
    SaneItems(set);
}

const BattleItemSet *TagBattle_GetDraftItems(int actor, int chara) {
    if (actor < 0 || actor >= kMaxActors) return nullptr;
    TagBattleState &t = TagState();
    if (Port_TagNetwork()) {
        u16 ids[8] = {};
        if (!Port_TagPlayerItems(actor, ids)) return nullptr;
        std::memcpy(t.draftItems[actor].id, ids, sizeof ids);
        // A peer's item ids are outside data: ids past the table mean no item.
        SaneItems(t.draftItems[actor]);
        return &t.draftItems[actor];
    }
    return t.draftChara[actor] == chara ? &t.draftItems[actor] : nullptr;
}

int TagBattle_ConfigureLocal() {
    Room r{};
    if (!ReadRoom(r)) return 0;
    Battle_ClearWork();
    TagBattleState &t = TagState();
    TagBattle_SetConfiguredCount(r.n);
    t.local = 1;
    t.localActor = r.seat;
    t.stage = r.stage;
    t.bgm = r.bgm;
    t.freeForAll = r.freeForAll;
    t.winningActor = -1;
    for (int a = 0; a < r.n; a++) t.teams[a] = r.teams[a];
    TagBattle_ResetPairs();
    for (int a = 0; a < r.n; a++) t.combat[a] = CombatWord(r, a);
    std::memset(t.healthByActor, 0, sizeof t.healthByActor);
    if (r.online) {
        for (int a = 0; a < r.n; a++) {
            s32 rule[5] = {};
            if (!Port_TagActorHealth(a, rule)) continue;
            t.healthByActor[a] = Sane(TagHealthRule{rule[0], rule[1], rule[2], rule[3], rule[4]});
        }
    }
    int announcer = kDefaultAnnouncer, destroy = 0;
    t.cpuFormsDisabled = 0;
    if (r.mode) {
        for (int a = 0; a < r.n; a++) t.healthByActor[a] = t.healthByTeam[r.teams[a]][Position(r, a)];
        announcer = Port_Setting("tag_off_referee", kDefaultAnnouncer);
        if (announcer < 0 || announcer > kAnnouncerMax) announcer = kDefaultAnnouncer;
        destroy = Port_Setting("tag_off_destroy_stage", 0) == 1 ? 1 : 0;
        t.cpuFormsDisabled = (Port_Setting("tag_off_cpu_forms_1", 1) == 0 ? 1 : 0) |
                             (Port_Setting("tag_off_cpu_forms_2", 1) == 0 ? 2 : 0);
    }
    if (r.online) {
        // Bits 0..2 announcer + 1 (0: default), bit 3 destruction, bits 4..5 the CPU-forms mask.
        const u32 rules = Port_TagBattleRules();
        if (rules) {
            const int a = static_cast<int>(rules & 7);
            announcer = a ? a - 1 : kDefaultAnnouncer;
            destroy = (rules >> 3) & 1;
            t.cpuFormsDisabled = static_cast<int>((rules >> 4) & 3);
        }
    }
    BattleSetup_SetRule(r.mode == kSplitMode ? 1 : 0, Port_TagOfflineTraining() ? kTrainingMode : 0, t.bgm,
                        TimeLimit(r), announcer, t.stage, destroy);
    const bool allCpu = Render() && Port_EnvOn(Sw::TagVideoTest);
    for (int a = 0; a < r.n; a++) {
        const bool secondPlayer = r.mode == kSplitMode && a == 1;
        const bool cpu = r.mode == kSpectateMode || allCpu || (Port_TagCPU(a) && !secondPlayer);
        BattleSetup_SetSide(a, cpu ? kCpu : kHuman, secondPlayer ? 1 : 0, 1, 1, 1, 0, nullptr);
        BattleSetup_SetMember(a, 0, r.chara[a], Port_TagPlayerCostume(a), 0, CpuLevel(Port_TagDifficulty(a)),
                              StartHealth(r, a), TagBattle_GetDraftItems(a, r.chara[a]));
        t.targets[a] = TagBattle_FirstEnemy(a);
    }
    if (Render()) {
        const char *ko = Port_GetEnv(Sw::TagKoTest);
        if (ko && ko[0] == 'e' && r.n > 3) t.targets[0] = 3;
    }
    if (r.online) BattleSetup_SetOptions(0, 0, 1, 1);
    BattleSetup_Finish();
    if (r.mode)
        TEST_LINE(TagOfflineConfigured, r.mode, r.mode == kSpectateMode ? 0 : r.mode, Port_TagOfflineCustom(),
                  Port_TagOfflineHerbs());
    TEST_LINE(TagLocalConfigured, r.n, TagBattle_TeamCount(0), TagBattle_TeamCount(1), Port_TagHumans(),
              t.localActor);
    return 1;
}
