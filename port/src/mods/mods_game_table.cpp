// The game table each running mod gets every blank: a new table per mod and blank, read-only by
// intent, whose fields describe the battle. Most hooks read little of it and many nothing, so
// building its some 200 fields in 30 tables every blank would cost more than the hooks: instead
// the table starts with `frame` and `time` only (they change every blank) and a metatable of ours,
// and is filled, field for field as it would have been built, the first time anything touches it
// (a read, a write, #, pairs, the raw functions). It then loses that metatable and is a plain
// table, so what a mod sees is the same table it would have got whole. A table fills from a copy
// of its blank's values (a userdata its metatable holds, shared with the tables of later blanks
// while the values stay the same), so a table kept from an earlier blank still shows that blank;
// its sub-tables fill the same way, each once. Game thread only.
#include <lua.hpp>

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>

#include "mods/mods_internal.h"
#include "port/fpu/host_float.h"
#include "port/overlay/fight_panels.h"
#include "port/pacing/vblank.h"

namespace {

constexpr int kCharging = 55;  // the action of a side that charges its ki
constexpr int kMembersShown = 5;
constexpr double kNsPerSecond = 1e9;
constexpr int kTagFloatScale = 100000;
constexpr const char *kStatusNames[] = {"attack", "speed", "defence", "ki"};
constexpr const char *kAxes[] = {"x", "y", "z"};
struct MoveSlot {
    const char *kind, *button, *direction;
    bool blast;  // paid from the blast gauge, else from ki
};
constexpr MoveSlot kMoveSlots[kFpMoves] = {
    {"skill", "circle", "", true},        {"skill", "circle", "up", true},         {"special", "triangle", "", false},
    {"special", "triangle", "up", false}, {"ultimate", "triangle", "down", false},
};

int Clamp(int n, int max) { return n < 0 ? 0 : n > max ? max : n; }

// ---- the blank's values, as the tables show them ----

struct ViewMember {
    s32 present, chara, costume, hp, hpMax;
};
struct ViewSide {
    s32 active, count, next;
    s32 ki, kiMax, blast, blastMax, maxPower, poweredUp;
    s32 comboHits, comboDamage, hudHits, hudDamage, msg;
    u32 hitSeq, msgSeq;
    s32 action, chargeHeld, switchGauge, promptShown, cpu, statMask, statUp;
    f32 pos[3], yaw;
    s32 cost[kFpMoves];
    ViewMember m[kFpMembers];
};
// The move names of both sides, which seldom change: a userdata of its own that a mod's tables
// share from blank to blank while the names stay the same.
struct ViewNames {
    char name[2][kFpMoves][kFpMoveName];
};
struct ViewActor {
    ViewMember portrait;
    s32 found, team, cpu, ki, kiMax, blast, blastMax, maxPower, poweredUp;
};
struct ViewTag {
    s32 view, target, count;
    s32 views[kFpPanes], spectating[kFpPanes], floatingCount[kFpPanes];
    TagHudFloating floating[kFpPanes][kFpFloating];
    ViewActor actor[kFpActors];
};
struct ViewTop {
    s32 me, timer;
    u8 battle, hudShown, online, hasMe, split, swapped, presentation, timerShown, timerClock, tagShown;
};

// What a table fills from: its kind, which side, member or actor, and the blank's values. The
// game table's own record (Top) holds those values after itself and the move names as its user
// value; the records of its sub-tables point there and keep it alive as their user value. A
// table finds its record in its metatable, one per record: [1] the record, [2] our mark (a light
// userdata no script can make), and the four events. Tables of later blanks with the same values
// share the top record and its metatable.
enum class Kind : u8 { Top, Fighters, Side, Moves, Members, Tag, Floating, Actors, Actor };
struct Values {
    ViewTop top;
    ViewSide side[2];  // only with top.battle
    ViewTag tag;       // only with top.tagShown (else not allocated)
};
struct Record {
    const Values *values;
    Kind kind;
    u8 index;
    u32 size;  // of a top record, in bytes
};
struct TopRecord {
    Record rec;
    Values values;
};
constexpr size_t kTopWithoutTag = offsetof(TopRecord, values) + offsetof(Values, tag);
constexpr size_t kTopWithoutSides = offsetof(TopRecord, values) + offsetof(Values, side);

// This blank's values, taken once before the mods run.
Values sNow;
ViewNames sNames;

ViewMember MemberOf(const FpMember &m) { return ViewMember{m.present, m.chara, m.costume, m.hp, m.hpMax}; }

// Written in place: sNow is read by the next table's copy only.
void SideOf(const FpSide &s, const ModsFighter &f, ViewSide *v) {
    v->active = s.active, v->count = s.count, v->next = s.next;
    v->ki = s.ki, v->kiMax = s.kiMax, v->blast = s.blast, v->blastMax = s.blastMax, v->maxPower = s.maxPower;
    v->poweredUp = s.poweredUp;
    v->comboHits = s.comboHits, v->comboDamage = s.comboDamage, v->hudHits = s.hudHits, v->hudDamage = s.hudDamage;
    v->msg = s.msg, v->hitSeq = s.hitSeq, v->msgSeq = s.msgSeq;
    v->action = s.action, v->chargeHeld = s.chargeHeld, v->switchGauge = s.switchGauge, v->promptShown = s.promptShown;
    v->cpu = s.cpu, v->statMask = s.statMask, v->statUp = s.statUp;
    memcpy(v->pos, f.pos, sizeof v->pos);
    v->yaw = f.yaw;
    for (int k = 0; k < kFpMoves; k++) v->cost[k] = s.moves[k].cost;
    for (int k = 0; k < kFpMembers; k++) v->m[k] = MemberOf(s.m[k]);
}

void TagOf(const TagHudState &t, ViewTag *v) {
    v->view = t.view, v->target = t.target, v->count = t.count;
    memcpy(v->views, t.views, sizeof v->views);
    memcpy(v->spectating, t.spectating, sizeof v->spectating);
    memcpy(v->floatingCount, t.floatingCount, sizeof v->floatingCount);
    memcpy(v->floating, t.floating, sizeof v->floating);
    for (int a = 0; a < kFpActors; a++) {
        const TagHudActor &x = t.actor[a];
        v->actor[a] = ViewActor{MemberOf(x.portrait), x.found,    x.team,     x.cpu, x.ki, x.kiMax, x.blast,
                                x.blastMax,           x.maxPower, x.poweredUp};
    }
}

// ---- filling ----

// Raw sets into the table being filled (its metatable is still ours, so a plain set would come
// back to us). A second fill after one that raised keeps what the first one set.
struct Fill {
    lua_State *L;
    int t;
    bool again;

    bool Skip(const char *name) const {
        if (!again) return false;
        lua_pushstring(L, name);
        const bool set = lua_rawget(L, t) != LUA_TNIL;
        lua_pop(L, 1);
        return set;
    }
    // The value on top becomes field `name`.
    void Take(const char *name) const {
        if (Skip(name)) {
            lua_pop(L, 1);
            return;
        }
        lua_pushstring(L, name);
        lua_insert(L, -2);
        lua_rawset(L, t);
    }
    void Int(const char *name, lua_Integer v) const {
        lua_pushinteger(L, v);
        Take(name);
    }
    void Bool(const char *name, bool v) const {
        lua_pushboolean(L, v);
        Take(name);
    }
    void Num(const char *name, double v) const {
        lua_pushnumber(L, v);
        Take(name);
    }
    void Str(const char *name, const char *v) const {
        lua_pushstring(L, v);
        Take(name);
    }
    // The value on top becomes element k.
    void At(lua_Integer k) const {
        if (again && lua_rawgeti(L, t, k) != LUA_TNIL) {
            lua_pop(L, 2);
            return;
        }
        if (again) lua_pop(L, 1);
        lua_rawseti(L, t, k);
    }
};

// Plain tables set on a filled one (small ones are cheaper whole than as tables of ours).
void SetInt(lua_State *L, const char *name, lua_Integer v) {
    lua_pushinteger(L, v);
    lua_setfield(L, -2, name);
}
void SetBool(lua_State *L, const char *name, bool v) {
    lua_pushboolean(L, v);
    lua_setfield(L, -2, name);
}
void SetNum(lua_State *L, const char *name, double v) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, name);
}
void SetStr(lua_State *L, const char *name, const char *v) {
    lua_pushstring(L, v);
    lua_setfield(L, -2, name);
}

char kOurs;  // its address marks our metatables

int LIndex(lua_State *L);
int LNewIndex(lua_State *L);
int LLen(lua_State *L);
int LPairs(lua_State *L);

// Pushes a new metatable for the record at r.
void PushMeta(lua_State *L, int r) {
    lua_createtable(L, 2, 4);
    lua_pushcfunction(L, LIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, LNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, LLen);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, LPairs);
    lua_setfield(L, -2, "__pairs");
    lua_pushvalue(L, r);
    lua_rawseti(L, -2, 1);
    lua_pushlightuserdata(L, &kOurs);
    lua_rawseti(L, -2, 2);
}

// Pushes a new table of ours of `kind` filling from the values of the top record at `top`.
void PushSub(lua_State *L, int top, Kind kind, int index, int narr, int nrec) {
    lua_createtable(L, narr, nrec);
    const int t = lua_gettop(L);
    auto *rec = static_cast<Record *>(lua_newuserdatauv(L, sizeof(Record), 1));
    *rec = Record{static_cast<const Record *>(lua_touserdata(L, top))->values, kind, static_cast<u8>(index), 0};
    lua_pushvalue(L, top);
    lua_setiuservalue(L, -2, 1);
    PushMeta(L, t + 1);
    lua_setmetatable(L, t);
    lua_pop(L, 1);
}

void FillTop(const Fill &f, const Values &v, int top) {
    lua_State *L = f.L;
    const ViewTop &g = v.top;
    // frame and time were set with the table.
    f.Bool("battle", g.battle);
    f.Bool("hud_shown", g.hudShown);
    f.Bool("online", g.online);
    if (g.hasMe) f.Int("me", g.me);
    f.Bool("split", g.split);
    f.Bool("swapped", g.swapped);
    f.Bool("presentation_split", g.presentation);
    if (g.timerShown && !f.Skip("timer")) {
        lua_createtable(L, 0, 2);
        SetInt(L, "value", g.timer);
        SetBool(L, "clock", g.timerClock);
        f.Take("timer");
    }
    if (!f.Skip("fighters")) {
        PushSub(L, top, Kind::Fighters, 0, g.battle ? 2 : 0, 0);
        f.Take("fighters");
    }
    if (g.tagShown && !f.Skip("tag_team")) {
        PushSub(L, top, Kind::Tag, 0, 0, 8);
        f.Take("tag_team");
    }
}

void FillSide(const Fill &f, const ViewSide &side, int s, int top) {
    lua_State *L = f.L;
    f.Int("side", s + 1);
    f.Int("active", side.active + 1);
    f.Int("count", side.count);
    if (side.next >= 0) f.Int("next", side.next + 1);
    if (side.active >= 0 && side.active < kFpMembers) {
        const ViewMember &m = side.m[side.active];
        f.Int("chara", m.chara);
        f.Int("costume", m.costume);
        f.Int("hp", m.hp);
        f.Int("hp_max", m.hpMax);
    }
    f.Int("ki", side.ki);
    f.Int("ki_max", side.kiMax);
    f.Int("blast", side.blast);
    f.Int("blast_max", side.blastMax);
    f.Int("max_power", side.maxPower);
    f.Bool("powered_up", side.poweredUp);
    f.Int("combo_hits", side.comboHits);
    f.Int("combo_damage", side.comboDamage);
    f.Int("hud_hits", side.hudHits);
    f.Int("hud_damage", side.hudDamage);
    f.Int("hit_seq", side.hitSeq);
    f.Int("message", side.msg);
    f.Int("message_seq", side.msgSeq);
    f.Bool("charging", side.action == kCharging);
    f.Bool("charge_held", side.chargeHeld);
    f.Int("switch_gauge", side.switchGauge);
    f.Bool("prompt_shown", side.promptShown);
    f.Bool("cpu", side.cpu);
    if (!f.Skip("moves")) {
        PushSub(L, top, Kind::Moves, s, kFpMoves, 0);
        f.Take("moves");
    }
    if (!f.Skip("status")) {
        lua_createtable(L, 0, static_cast<int>(std::size(kStatusNames)));
        for (int b = 0; b < static_cast<int>(std::size(kStatusNames)); b++) {
            const int v = !(side.statMask >> b & 1) ? 0 : (side.statUp >> b & 1) ? 1 : -1;
            SetInt(L, kStatusNames[b], v);
        }
        f.Take("status");
    }
    if (!f.Skip("pos")) {
        lua_createtable(L, 0, 3);
        for (int k = 0; k < 3; k++) SetNum(L, kAxes[k], Port_HostFloat(side.pos[k]));
        f.Take("pos");
    }
    f.Num("yaw", Port_HostFloat(side.yaw));
    if (!f.Skip("members")) {
        PushSub(L, top, Kind::Members, s, kMembersShown, 0);
        f.Take("members");
    }
}

void FillMoves(const Fill &f, const ViewSide &side, const char (*names)[kFpMoveName]) {
    lua_State *L = f.L;
    for (int k = 0; k < kFpMoves; k++) {
        const char *name = names[k];
        const MoveSlot &slot = kMoveSlots[k];
        lua_createtable(L, 0, 6);
        SetStr(L, "name", name);
        SetStr(L, "kind", slot.kind);
        SetStr(L, "button", slot.button);
        SetStr(L, "direction", slot.direction);
        SetInt(L, "cost", side.cost[k]);
        SetBool(L, "usable", name[0] && (slot.blast ? side.blast : side.ki) >= side.cost[k]);
        f.At(k + 1);
    }
}

void FillMembers(const Fill &f, const ViewSide &side) {
    lua_State *L = f.L;
    const int members = Clamp(side.count, kMembersShown);
    for (int k = 0; k < members; k++) {
        const ViewMember &m = side.m[k];
        lua_createtable(L, 0, 5);
        SetBool(L, "present", m.present);
        SetInt(L, "chara", m.chara);
        SetInt(L, "costume", m.costume);
        SetInt(L, "hp", m.hp);
        SetInt(L, "hp_max", m.hpMax);
        f.At(k + 1);
    }
}

void FillTag(const Fill &f, const ViewTag &t, int top) {
    lua_State *L = f.L;
    f.Int("view", t.view + 1);
    f.Int("target", t.target + 1);
    f.Int("count", t.count);
    if (!f.Skip("views")) {
        lua_createtable(L, kFpPanes, 0);
        for (int p = 0; p < kFpPanes; p++) {
            lua_pushinteger(L, t.views[p] + 1);
            lua_rawseti(L, -2, p + 1);
        }
        f.Take("views");
    }
    if (!f.Skip("spectating")) {
        lua_createtable(L, kFpPanes, 0);
        for (int p = 0; p < kFpPanes; p++) {
            lua_pushboolean(L, t.spectating[p]);
            lua_rawseti(L, -2, p + 1);
        }
        f.Take("spectating");
    }
    if (!f.Skip("floating_allies")) {
        PushSub(L, top, Kind::Floating, 0, kFpPanes, 0);
        f.Take("floating_allies");
    }
    if (!f.Skip("actors")) {
        PushSub(L, top, Kind::Actors, 0, Clamp(t.count, kFpActors), 0);
        f.Take("actors");
    }
}

void FillFloating(const Fill &f, const ViewTag &t) {
    lua_State *L = f.L;
    for (int p = 0; p < kFpPanes; p++) {
        const int n = Clamp(t.floatingCount[p], kFpFloating);
        lua_createtable(L, n, 0);
        for (int k = 0; k < n; k++) {
            const TagHudFloating &x = t.floating[p][k];
            lua_createtable(L, 0, 3);
            SetInt(L, "actor", x.actor + 1);
            SetNum(L, "x", static_cast<double>(x.x) / kTagFloatScale);
            SetNum(L, "y", static_cast<double>(x.y) / kTagFloatScale);
            lua_rawseti(L, -2, k + 1);
        }
        f.At(p + 1);
    }
}

void FillActor(const Fill &f, const ViewActor &x, int a) {
    f.Int("actor", a + 1);
    f.Int("team", x.team);
    f.Int("active", 1);
    f.Int("count", 1);
    f.Bool("found", x.found);
    f.Bool("cpu", x.cpu);
    f.Bool("absorbed", !x.portrait.present);
    f.Int("chara", x.portrait.chara);
    f.Int("costume", x.portrait.costume);
    f.Int("hp", x.portrait.hp);
    f.Int("hp_max", x.portrait.hpMax);
    f.Int("ki", x.ki);
    f.Int("ki_max", x.kiMax);
    f.Int("blast", x.blast);
    f.Int("blast_max", x.blastMax);
    f.Int("max_power", x.maxPower);
    f.Bool("powered_up", x.poweredUp);
}

// The field each kind sets first (0: the first element): present before the fill only when an
// earlier fill of the table raised (out of memory) after setting it.
constexpr const char *kFirstField[] = {"battle", nullptr, "side", nullptr, nullptr, "view", nullptr, nullptr, "actor"};

// Fills the table at t from record `rec` (at r on the stack).
void FillFrom(lua_State *L, int t, int r, const Record &rec) {
    const char *first = kFirstField[static_cast<int>(rec.kind)];
    if (first) lua_pushstring(L, first);
    else lua_pushinteger(L, 1);
    const bool again = lua_rawget(L, t) != LUA_TNIL;
    lua_pop(L, 1);
    const Fill f{L, t, again};
    const Values &v = *rec.values;
    // The top record, which holds the values; a sub-table's record keeps it as its user value.
    int top = r;
    if (rec.kind != Kind::Top) {
        lua_getiuservalue(L, r, 1);
        top = lua_gettop(L);
    }
    switch (rec.kind) {
    case Kind::Top: FillTop(f, v, top); break;
    case Kind::Fighters:
        if (v.top.battle)
            for (int s = 0; s < 2; s++) {
                PushSub(L, top, Kind::Side, s, 0, 32);
                f.At(s + 1);
            }
        break;
    case Kind::Side: FillSide(f, v.side[rec.index], rec.index, top); break;
    case Kind::Moves:
        lua_getiuservalue(L, top, 1);
        FillMoves(f, v.side[rec.index], static_cast<const ViewNames *>(lua_touserdata(L, -1))->name[rec.index]);
        break;
    case Kind::Members: FillMembers(f, v.side[rec.index]); break;
    case Kind::Tag: FillTag(f, v.tag, top); break;
    case Kind::Floating: FillFloating(f, v.tag); break;
    case Kind::Actors:
        for (int a = 0; a < Clamp(v.tag.count, kFpActors); a++) {
            PushSub(L, top, Kind::Actor, a, 0, 18);
            f.At(a + 1);
        }
        break;
    case Kind::Actor: FillActor(f, v.tag.actor[rec.index], rec.index); break;
    }
}

// Pushes the record of the table at idx when it is one of ours not filled yet; else pushes nothing.
const Record *PushOurs(lua_State *L, int idx) {
    if (!lua_getmetatable(L, idx)) return nullptr;
    const int mt = lua_gettop(L);
    if (lua_rawgeti(L, mt, 2) != LUA_TLIGHTUSERDATA || lua_touserdata(L, -1) != &kOurs) {
        lua_settop(L, mt - 1);
        return nullptr;
    }
    lua_pop(L, 1);
    lua_rawgeti(L, mt, 1);
    lua_remove(L, mt);
    return static_cast<const Record *>(lua_touserdata(L, -1));
}

// ---- the metatable's events: each fills the table, then acts as on a plain table ----

int LIndex(lua_State *L) {
    ModsTable_Fill(L, 1);
    lua_settop(L, 2);
    lua_rawget(L, 1);
    return 1;
}

int LRawSet(lua_State *L) {
    lua_rawset(L, 1);
    return 0;
}

int LNewIndex(lua_State *L) {
    ModsTable_Fill(L, 1);
    lua_settop(L, 3);
    const bool bad = lua_isnil(L, 2) || (lua_type(L, 2) == LUA_TNUMBER && lua_tonumber(L, 2) != lua_tonumber(L, 2));
    if (!bad) {
        lua_rawset(L, 1);
        return 0;
    }
    // A nil or NaN key: the library's own error, with the script's position as on a plain table.
    lua_pushcfunction(L, LRawSet);
    lua_insert(L, 1);
    if (lua_pcall(L, 3, 0, 0) == LUA_OK) return 0;
    luaL_where(L, 1);
    lua_insert(L, -2);
    lua_concat(L, 2);
    return lua_error(L);
}

int LLen(lua_State *L) {
    ModsTable_Fill(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(lua_rawlen(L, 1)));
    return 1;
}

// rawget, rawset, rawlen, next, getmetatable: the base library's own functions (the same in
// every state), called by ours once the table is filled.
constexpr const char *kRawNames[] = {"rawget", "rawset", "rawlen", "next", "getmetatable"};
constexpr int kNext = 3;
lua_CFunction sRawFunctions[std::size(kRawNames)];

// pairs: what pairs gives for a plain table (the library's next, the table, nil).
int LPairs(lua_State *L) {
    ModsTable_Fill(L, 1);
    lua_pushcfunction(L, sRawFunctions[kNext]);
    lua_pushvalue(L, 1);
    lua_pushnil(L);
    return 3;
}

template <int k>
int LFilledThen(lua_State *L) {
    if (lua_type(L, 1) == LUA_TTABLE) ModsTable_Fill(L, 1);
    return sRawFunctions[k](L);
}
constexpr lua_CFunction kFilledThen[] = {LFilledThen<0>, LFilledThen<1>, LFilledThen<2>, LFilledThen<3>,
                                         LFilledThen<4>};
static_assert(std::size(kRawNames) == std::size(sRawFunctions) && std::size(kFilledThen) == std::size(kRawNames));

}  // namespace

void ModsTable_Setup(lua_State *L) {
    Mod &m = ModsState_Of(L);
    for (int *ref : {&m.tableValues, &m.tableNames}) {
        lua_pushboolean(L, 0);
        *ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    for (size_t k = 0; k < std::size(kRawNames); k++) {
        lua_getglobal(L, kRawNames[k]);
        sRawFunctions[k] = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        lua_pushcfunction(L, kFilledThen[k]);
        lua_setglobal(L, kRawNames[k]);
    }
}

void ModsTable_BeginTick() {
    const PortModsSource &src = ModsGame_Source();
    FpState fp;
    if (!src.panels(&fp)) fp = FpState{};
    ModsGame g;
    PortMods_Read(&g);
    // The request published by the previous blank (this one's is published at its end).
    const int split = Mods_SplitScreen();
    const bool netplay = src.netSession() || src.netActive();
    ViewTop &top = sNow.top;
    top = ViewTop{};
    top.battle = fp.battle && g.battle;
    top.hudShown = fp.gauges != 0;
    top.online = netplay || (src.tagNetwork() && !src.tagLocal());
    top.hasMe = top.online;
    top.me = netplay ? (split ? 1 : src.netMe() + 1) : 1;
    top.split = g.split != 0;
    top.swapped = split ? false : src.hudSwap() != 0;
    top.presentation = split != 0;
    top.timerShown = fp.battle && fp.timerSet;
    top.timer = fp.timer;
    top.timerClock = fp.timerClock != 0;
    if (top.battle)
        for (int s = 0; s < 2; s++) {
            SideOf(fp.side[s], g.f[s], &sNow.side[s]);
            for (int k = 0; k < kFpMoves; k++) {
                memcpy(sNames.name[s][k], fp.side[s].moves[k].name, kFpMoveName);
                sNames.name[s][k][kFpMoveName - 1] = '\0';
            }
        }
    TagHudState tag;
    top.tagShown = src.tagPanels(&tag) != 0;
    if (top.tagShown) TagOf(tag, &sNow.tag);
}

namespace {

// Pushes the metatable of the state's last values record when this blank's values are the same,
// else of a new record (with the last move names when those are the same).
void PushValues(lua_State *L, Mod &m) {
    const ViewTop &now = sNow.top;
    // Only the parts this blank has are copied.
    const size_t size = now.tagShown ? sizeof(TopRecord) : now.battle ? kTopWithoutTag : kTopWithoutSides;
    const size_t bytes = size - offsetof(TopRecord, values);
    if (lua_rawgeti(L, LUA_REGISTRYINDEX, m.tableValues) == LUA_TTABLE) {
        lua_rawgeti(L, -1, 1);
        const auto *last = static_cast<const TopRecord *>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (last->rec.size == size && memcmp(&last->values, &sNow, bytes) == 0) return;
    }
    lua_pop(L, 1);
    auto *top = static_cast<TopRecord *>(lua_newuserdatauv(L, size, now.battle ? 1 : 0));
    const int r = lua_gettop(L);
    top->rec = Record{&top->values, Kind::Top, 0, static_cast<u32>(size)};
    memcpy(&top->values, &sNow, bytes);
    if (now.battle) {
        if (lua_rawgeti(L, LUA_REGISTRYINDEX, m.tableNames) != LUA_TUSERDATA ||
            memcmp(lua_touserdata(L, -1), &sNames, sizeof sNames) != 0) {
            lua_pop(L, 1);
            memcpy(lua_newuserdatauv(L, sizeof sNames, 0), &sNames, sizeof sNames);
            lua_pushvalue(L, -1);
            lua_rawseti(L, LUA_REGISTRYINDEX, m.tableNames);
        }
        lua_setiuservalue(L, r, 1);
    }
    PushMeta(L, r);
    lua_remove(L, r);
    lua_pushvalue(L, -1);
    lua_rawseti(L, LUA_REGISTRYINDEX, m.tableValues);
}

}  // namespace

void ModsTable_Push(lua_State *L, Mod &m) {
    lua_createtable(L, 0, 2);
    const int t = lua_gettop(L);
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // A plain table still: these sets meet no metamethod.
    lua_pushinteger(L, gPortVBlanks);
    lua_setfield(L, t, "frame");
    lua_pushnumber(L, static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / kNsPerSecond);
    lua_setfield(L, t, "time");
    PushValues(L, m);
    lua_setmetatable(L, t);
}

void ModsTable_Fill(lua_State *L, int idx) {
    idx = lua_absindex(L, idx);
    if (!lua_istable(L, idx)) return;
    const int base = lua_gettop(L);
    const Record *rec = PushOurs(L, idx);
    if (!rec) return;
    FillFrom(L, idx, base + 1, *rec);
    lua_settop(L, base);
    // Filled: a plain table from now on.
    lua_pushnil(L);
    lua_setmetatable(L, idx);
}
