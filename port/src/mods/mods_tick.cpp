// One blank of the mods: reload and save when asked, hand every running and enabled mod a fresh
// read-only table describing the game, call its on_frame and on_hud hooks, and publish what the
// hooks asked for (HUD list, hide flags, look, split request). Mods never write game state, and
// nothing here runs while online play re-simulates frames.
#include <lua.hpp>

#include "mods/mods_internal.h"

namespace {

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
    ModsTable_Push(L);
    const int game = lua_gettop(L);
    // The mod's reference now holds this blank's table (its slot is made once).
    lua_pushvalue(L, game);
    if (m.game == kModsNoRef) m.game = luaL_ref(L, LUA_REGISTRYINDEX);
    else lua_rawseti(L, LUA_REGISTRYINDEX, m.game);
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
    ModsTable_BeginTick();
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
