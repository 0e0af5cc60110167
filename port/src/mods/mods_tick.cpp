// One blank of the mods: reload and save when asked, hand every running and enabled mod a fresh
// read-only table describing the game, call its on_frame and on_hud hooks, and publish what the
// hooks asked for (HUD list, hide flags, look, split request). Mods never write game state, and
// nothing here runs while online play re-simulates frames.
#include <lua.hpp>

#include <ctime>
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
    {"skill", "circle", "", true},          {"skill", "circle", "up", true},
    {"special", "triangle", "", false},     {"special", "triangle", "up", false},
    {"ultimate", "triangle", "down", false},
};

int Clamp(int n, int max) { return n < 0 ? 0 : n > max ? max : n; }

// Read once per blank, before the hooks.
FpState sSnapshot;
ModsGame sGameRead;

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

void PushSide(lua_State *L, int s, const FpSide &side, const ModsFighter &f) {
    lua_createtable(L, 0, 32);
    SetInt(L, "side", s + 1);
    SetInt(L, "active", side.active + 1);
    SetInt(L, "count", side.count);
    if (side.next >= 0) SetInt(L, "next", side.next + 1);
    if (side.active >= 0 && side.active < kFpMembers) {
        const FpMember &m = side.m[side.active];
        SetInt(L, "chara", m.chara);
        SetInt(L, "costume", m.costume);
        SetInt(L, "hp", m.hp);
        SetInt(L, "hp_max", m.hpMax);
    }
    SetInt(L, "ki", side.ki);
    SetInt(L, "ki_max", side.kiMax);
    SetInt(L, "blast", side.blast);
    SetInt(L, "blast_max", side.blastMax);
    SetInt(L, "max_power", side.maxPower);
    SetBool(L, "powered_up", side.poweredUp);
    SetInt(L, "combo_hits", side.comboHits);
    SetInt(L, "combo_damage", side.comboDamage);
    SetInt(L, "hud_hits", side.hudHits);
    SetInt(L, "hud_damage", side.hudDamage);
    SetInt(L, "hit_seq", side.hitSeq);
    SetInt(L, "message", side.msg);
    SetInt(L, "message_seq", side.msgSeq);
    SetBool(L, "charging", side.action == kCharging);
    SetBool(L, "charge_held", side.chargeHeld);
    SetInt(L, "switch_gauge", side.switchGauge);
    SetBool(L, "prompt_shown", side.promptShown);
    SetBool(L, "cpu", side.cpu);
    lua_createtable(L, kFpMoves, 0);
    for (int k = 0; k < kFpMoves; k++) {
        const FpMove &mv = side.moves[k];
        const MoveSlot &slot = kMoveSlots[k];
        lua_createtable(L, 0, 6);
        SetStr(L, "name", mv.name);
        SetStr(L, "kind", slot.kind);
        SetStr(L, "button", slot.button);
        SetStr(L, "direction", slot.direction);
        SetInt(L, "cost", mv.cost);
        SetBool(L, "usable", mv.name[0] && (slot.blast ? side.blast : side.ki) >= mv.cost);
        lua_rawseti(L, -2, k + 1);
    }
    lua_setfield(L, -2, "moves");
    lua_createtable(L, 0, static_cast<int>(std::size(kStatusNames)));
    for (int b = 0; b < static_cast<int>(std::size(kStatusNames)); b++) {
        const int v = !(side.statMask >> b & 1) ? 0 : (side.statUp >> b & 1) ? 1 : -1;
        SetInt(L, kStatusNames[b], v);
    }
    lua_setfield(L, -2, "status");
    lua_createtable(L, 0, 3);
    for (int k = 0; k < 3; k++) SetNum(L, kAxes[k], Port_HostFloat(f.pos[k]));
    lua_setfield(L, -2, "pos");
    SetNum(L, "yaw", Port_HostFloat(f.yaw));
    lua_createtable(L, kMembersShown, 0);
    const int members = Clamp(side.count, kMembersShown);
    for (int k = 0; k < members; k++) {
        const FpMember &m = side.m[k];
        lua_createtable(L, 0, 5);
        SetBool(L, "present", m.present);
        SetInt(L, "chara", m.chara);
        SetInt(L, "costume", m.costume);
        SetInt(L, "hp", m.hp);
        SetInt(L, "hp_max", m.hpMax);
        lua_rawseti(L, -2, k + 1);
    }
    lua_setfield(L, -2, "members");
}

void PushTag(lua_State *L, const TagHudState &t) {
    lua_createtable(L, 0, 8);
    SetInt(L, "view", t.view + 1);
    SetInt(L, "target", t.target + 1);
    SetInt(L, "count", t.count);
    lua_createtable(L, kFpPanes, 0);
    for (int p = 0; p < kFpPanes; p++) {
        lua_pushinteger(L, t.views[p] + 1);
        lua_rawseti(L, -2, p + 1);
    }
    lua_setfield(L, -2, "views");
    lua_createtable(L, kFpPanes, 0);
    for (int p = 0; p < kFpPanes; p++) {
        lua_pushboolean(L, t.spectating[p]);
        lua_rawseti(L, -2, p + 1);
    }
    lua_setfield(L, -2, "spectating");
    lua_createtable(L, kFpPanes, 0);
    for (int p = 0; p < kFpPanes; p++) {
        const int n = Clamp(t.floatingCount[p], kFpFloating);
        lua_createtable(L, n, 0);
        for (int k = 0; k < n; k++) {
            const TagHudFloating &f = t.floating[p][k];
            lua_createtable(L, 0, 3);
            SetInt(L, "actor", f.actor + 1);
            SetNum(L, "x", static_cast<double>(f.x) / kTagFloatScale);
            SetNum(L, "y", static_cast<double>(f.y) / kTagFloatScale);
            lua_rawseti(L, -2, k + 1);
        }
        lua_rawseti(L, -2, p + 1);
    }
    lua_setfield(L, -2, "floating_allies");
    const int count = Clamp(t.count, kFpActors);
    lua_createtable(L, count, 0);
    for (int a = 0; a < count; a++) {
        const TagHudActor &x = t.actor[a];
        lua_createtable(L, 0, 18);
        SetInt(L, "actor", a + 1);
        SetInt(L, "team", x.team);
        SetInt(L, "active", 1);
        SetInt(L, "count", 1);
        SetBool(L, "found", x.found);
        SetBool(L, "cpu", x.cpu);
        SetBool(L, "absorbed", !x.portrait.present);
        SetInt(L, "chara", x.portrait.chara);
        SetInt(L, "costume", x.portrait.costume);
        SetInt(L, "hp", x.portrait.hp);
        SetInt(L, "hp_max", x.portrait.hpMax);
        SetInt(L, "ki", x.ki);
        SetInt(L, "ki_max", x.kiMax);
        SetInt(L, "blast", x.blast);
        SetInt(L, "blast_max", x.blastMax);
        SetInt(L, "max_power", x.maxPower);
        SetBool(L, "powered_up", x.poweredUp);
        lua_rawseti(L, -2, a + 1);
    }
    lua_setfield(L, -2, "actors");
    lua_setfield(L, -2, "tag_team");
}

void PushGame(lua_State *L) {
    const FpState &fp = sSnapshot;
    const ModsGame &g = sGameRead;
    const PortModsSource &src = ModsGame_Source();
    // The request published by the previous blank (this one's is published at its end).
    const int split = Mods_SplitScreen();
    const bool battle = fp.battle && g.battle;
    const bool netplay = src.netSession() || src.netActive();
    const bool online = netplay || (src.tagNetwork() && !src.tagLocal());
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    lua_createtable(L, 0, 14);
    SetInt(L, "frame", gPortVBlanks);
    SetNum(L, "time", static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / kNsPerSecond);
    SetBool(L, "battle", battle);
    SetBool(L, "hud_shown", fp.gauges);
    SetBool(L, "online", online);
    if (online) SetInt(L, "me", netplay ? (split ? 1 : src.netMe() + 1) : 1);
    SetBool(L, "split", g.split);
    SetBool(L, "swapped", split ? false : src.hudSwap() != 0);
    SetBool(L, "presentation_split", split != 0);
    if (fp.battle && fp.timerSet) {
        lua_createtable(L, 0, 2);
        SetInt(L, "value", fp.timer);
        SetBool(L, "clock", fp.timerClock);
        lua_setfield(L, -2, "timer");
    }
    lua_createtable(L, battle ? 2 : 0, 0);
    if (battle)
        for (int s = 0; s < 2; s++) {
            PushSide(L, s, fp.side[s], g.f[s]);
            lua_rawseti(L, -2, s + 1);
        }
    lua_setfield(L, -2, "fighters");
    TagHudState tag;
    if (src.tagPanels(&tag)) PushTag(L, tag);
}

// Calls the hook `name` of the mod's table with what is on the stack above it, under a fresh
// budget; nothing when the table no longer holds a function there.
void CallHook(lua_State *L, Mod &m, const char *name, int nargs) {
    const int args = lua_gettop(L) - nargs + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.table);
    const int type = lua_getfield(L, -1, name);
    lua_remove(L, -2);
    if (type != LUA_TFUNCTION) {
        lua_settop(L, args - 1);
        return;
    }
    lua_insert(L, args);
    ModsState_Arm(m, ModsBudget::Call);
    lua_call(L, nargs, 0);
    // A script that caught the budget's error still ran too long.
    if (m.tripped) luaL_error(L, "the script took too long (an endless loop?)");
}

// One mod's blank, run protected: an error anywhere in it stops that mod.
int TickBody(lua_State *L) {
    const int i = static_cast<int>(lua_tointeger(L, 1));
    lua_settop(L, 0);
    Mod &m = Mods_Slot(i);
    const ModsInfo &info = Mods_Entry(i);
    PushGame(L);
    const int game = lua_gettop(L);
    luaL_unref(L, LUA_REGISTRYINDEX, m.game);
    lua_pushvalue(L, game);
    m.game = luaL_ref(L, LUA_REGISTRYINDEX);
    if (info.hooks & kModsHookFrame) {
        lua_pushvalue(L, game);
        CallHook(L, m, "on_frame", 1);
    }
    if ((info.hooks & kModsHookHud) && info.enabled.Get()) {
        ModsHud_PushTable(L);
        lua_pushnumber(L, ModsHud_Width());
        lua_setfield(L, -2, "w");
        lua_pushnumber(L, kModsHudHeight);
        lua_setfield(L, -2, "h");
        lua_pushvalue(L, game);
        CallHook(L, m, "on_hud", 2);
    }
    return 0;
}

}  // namespace

void Mods_Tick() {
    ModsQor_BeginTick();
    ModsList_Refresh();
    if (Mods_Count() == 0) {
        // One empty publication once everything is gone, then nothing while it stays empty.
        if (ModsHud_PublishedEmpty() && ModsQor_LookNeutral()) {
            ModsQor_PublishTick();
            return;
        }
        ModsHud_Begin();
        ModsHud_Publish();
        return;
    }
    if (!ModsGame_Source().panels(&sSnapshot)) sSnapshot = FpState{};
    PortMods_Read(&sGameRead);
    ModsHud_Begin();
    for (int i = 0; i < Mods_Count(); i++) {
        if (!ModsList_Runs(i)) continue;
        lua_State *L = Mods_Slot(i).L;
        lua_settop(L, 0);
        lua_pushcfunction(L, TickBody);
        lua_pushinteger(L, i);
        ModsState_Call(i, 1, 0, ModsBudget::Call);
        lua_settop(L, 0);
    }
    ModsHud_Publish();
}

void Mods_ResetForTest() {
    ModsList_ResetForTest();
    ModsHud_ResetForTest();
    ModsQor_ResetForTest();
    ModsGame_ResetForTest();
}
