// One blank of the mods: reload and save when asked, hand every running and enabled mod a fresh
// read-only table describing the game, call its on_frame and on_hud hooks, and publish what the
// hooks asked for (HUD list, hide flags, look, split request). Mods never write game state, and
// nothing here runs while online play re-simulates frames.
#include <lua.hpp>

#include <iterator>

#include "mods/mods_internal.h"

namespace {

// The state's closure of TickBody (Mod.tickFn) has the texts it looks up as upvalues, made once.
enum TickName { kOnFrame = 1, kOnHud, kW, kH };
constexpr const char *kTickNames[] = {"on_frame", "on_hud", "w", "h"};

// Calls the hook named by upvalue `name` of the mod's table with what is on the stack above it,
// under a fresh budget; nothing when the table no longer holds a function there.
void CallHook(lua_State *L, Mod &m, TickName name, int nargs) {
    const int args = lua_gettop(L) - nargs + 1;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.table);
    lua_pushvalue(L, lua_upvalueindex(name));
    const int type = lua_gettable(L, -2);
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
    ModsTable_Push(L, m);
    const int game = lua_gettop(L);
    // The mod's reference now holds this blank's table (its slot is made once).
    lua_pushvalue(L, game);
    if (m.game == kModsNoRef) m.game = luaL_ref(L, LUA_REGISTRYINDEX);
    else lua_rawseti(L, LUA_REGISTRYINDEX, m.game);
    if (info.hooks & kModsHookFrame) {
        lua_pushvalue(L, game);
        CallHook(L, m, kOnFrame, 1);
    }
    if ((info.hooks & kModsHookHud) && info.enabled.Get()) {
        ModsHud_PushTable(L);
        const int hud = lua_gettop(L);
        lua_pushvalue(L, lua_upvalueindex(kW));
        lua_pushnumber(L, ModsHud_Width());
        lua_settable(L, hud);
        lua_pushvalue(L, lua_upvalueindex(kH));
        lua_pushnumber(L, kModsHudHeight);
        lua_settable(L, hud);
        lua_pushvalue(L, game);
        CallHook(L, m, kOnHud, 2);
    }
    return 0;
}

}  // namespace

void ModsTick_Setup(lua_State *L) {
    Mod &m = ModsState_Of(L);
    for (const char *name : kTickNames) lua_pushstring(L, name);
    lua_pushcclosure(L, TickBody, static_cast<int>(std::size(kTickNames)));
    m.tickFn = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushboolean(L, 0);
    m.hud = luaL_ref(L, LUA_REGISTRYINDEX);
}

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
    ModsTable_BeginTick();
    ModsHud_Begin();
    for (int i = 0; i < Mods_Count(); i++) {
        if (!ModsList_Runs(i)) continue;
        const Mod &m = Mods_Slot(i);
        lua_State *L = m.L;
        lua_settop(L, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, m.tickFn);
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
