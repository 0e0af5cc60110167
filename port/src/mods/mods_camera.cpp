// The mods' on_camera hooks: each running, enabled mod with the hook gets the camera record of the
// view being built (as changed by the mods before it) and may answer with a new eye and rotation,
// a zoom and a collision wish. The answer is the mod's data: it is read in the mod's protected run
// under its budget (a metamethod may raise or loop), and only finite, bounded vectors and zooms in
// range are taken, field by field; nothing is clamped.
#include <lua.hpp>

#include <cmath>
#include <cstring>

#include "mods/mods_internal.h"
#include "port/fpu/host_float.h"

namespace {

constexpr double kZoomMin = 0.25, kZoomMax = 4.0;
constexpr float kCoordMax = 10'000'000.0f;
constexpr const char *kAxes[] = {"x", "y", "z"};

// What the mod being asked made of the working copy; kept only when its run ends well.
ModsCam sTry;
bool sTryChanged;

void PushVec(lua_State *L, const char *name, const f32 v[3]) {
    lua_createtable(L, 0, 3);
    for (int k = 0; k < 3; k++) {
        lua_pushnumber(L, Port_HostFloat(v[k]));
        lua_setfield(L, -2, kAxes[k]);
    }
    lua_setfield(L, -2, name);
}

void PushCam(lua_State *L, const ModsCam &c) {
    lua_createtable(L, 0, 7);
    lua_pushinteger(L, c.side + 1);
    lua_setfield(L, -2, "side");
    lua_pushboolean(L, c.cut);
    lua_setfield(L, -2, "cut");
    PushVec(L, "pos", c.pos);
    PushVec(L, "rot", c.rot);
    PushVec(L, "target", c.target);
    lua_pushnumber(L, Port_HostFloat(c.zoom));
    lua_setfield(L, -2, "zoom");
    lua_pushboolean(L, c.collide);
    lua_setfield(L, -2, "collide");
}

// A float a camera may hold: a finite number below 10,000,000 in magnitude as a float.
bool Coordinate(double d, f32 *out) {
    if (!(std::fabs(d) < 2.0 * kCoordMax)) return false;  // also NaN; the float conversion stays defined
    const float f = static_cast<float>(d);
    if (!(std::fabs(f) < kCoordMax)) return false;
    *out = Port_F32FromHost(f);
    return true;
}

// Field `name` of the table at `at` as a vector {x, y, z} of such numbers.
bool ReadVec(lua_State *L, int at, const char *name, f32 out[3]) {
    bool ok = lua_getfield(L, at, name) == LUA_TTABLE;
    for (int k = 0; ok && k < 3; k++) {
        ok = lua_getfield(L, -1, kAxes[k]) == LUA_TNUMBER && Coordinate(lua_tonumber(L, -1), &out[k]);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return ok;
}

// One mod's hook, run protected: argument 1 is the mod's index.
int CameraBody(lua_State *L) {
    const int i = static_cast<int>(lua_tointeger(L, 1));
    lua_settop(L, 0);
    Mod &m = Mods_Slot(i);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.table);
    const int type = lua_getfield(L, -1, "on_camera");
    lua_remove(L, -2);
    if (type != LUA_TFUNCTION) return 0;
    PushCam(L, sTry);
    lua_insert(L, -2);  // the camera table stays below the call
    const int cam = lua_gettop(L) - 1;
    lua_pushvalue(L, cam);
    if (lua_rawgeti(L, LUA_REGISTRYINDEX, m.game) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    ModsState_Arm(m, ModsBudget::Call);
    lua_call(L, 2, 1);
    if (m.tripped) luaL_error(L, "the script took too long (an endless loop?)");
    // A returned table is the answer; else the table the hook was given, changed in place.
    const int res = lua_istable(L, -1) ? lua_gettop(L) : cam;
    f32 pos[3], rot[3];
    if (ReadVec(L, res, "pos", pos) && ReadVec(L, res, "rot", rot)) {
        memcpy(sTry.pos, pos, sizeof pos);
        memcpy(sTry.rot, rot, sizeof rot);
        sTryChanged = true;
    }
    if (lua_getfield(L, res, "zoom") == LUA_TNUMBER) {
        const double z = lua_tonumber(L, -1);
        if (z >= kZoomMin && z <= kZoomMax) {
            sTry.zoom = Port_F32FromHost(static_cast<float>(z));
            sTryChanged = true;
        }
    }
    lua_pop(L, 1);
    // Collision alone is no answer: it only counts beside a new pose or zoom.
    if (lua_getfield(L, res, "collide") == LUA_TBOOLEAN) sTry.collide = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return 0;
}

bool SamePose(const ModsCam &a, const ModsCam &b) {
    return memcmp(a.pos, b.pos, sizeof a.pos) == 0 && memcmp(a.rot, b.rot, sizeof a.rot) == 0 &&
           a.zoom.bits == b.zoom.bits && a.collide == b.collide;
}

bool WantsCamera(int i) { return ModsList_Runs(i) && (Mods_Entry(i).hooks & kModsHookCamera); }

}  // namespace

int Mods_WantCamera() {
    if (!ModsList_Loaded()) return 0;
    for (int i = 0; i < Mods_Count(); i++)
        if (WantsCamera(i)) return 1;
    return 0;
}

void Mods_Camera() {
    ModsCam work;
    PortMods_CamGet(&work);
    const ModsCam first = work;
    bool changed = false;
    for (int i = 0; i < Mods_Count(); i++) {
        if (!WantsCamera(i)) continue;
        lua_State *L = Mods_Slot(i).L;
        lua_settop(L, 0);
        sTry = work;
        sTryChanged = false;
        lua_pushcfunction(L, CameraBody);
        lua_pushinteger(L, i);
        // A mod that fails is stopped and leaves the copy as the mods before it made it.
        if (ModsState_Call(i, 1, 0, ModsBudget::Call)) {
            work = sTry;
            changed = changed || sTryChanged;
        }
        lua_settop(L, 0);
    }
    if (changed && !SamePose(work, first)) PortMods_CamSet(work);
}
