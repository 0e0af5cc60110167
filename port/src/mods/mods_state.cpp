// The sandbox every mod runs in: a Lua state of its own with the base, coroutine, table, string,
// math and utf8 libraries only (no io, os, package, debug, no bytecode), a memory ceiling kept by
// its allocator, an instruction budget kept by a count hook, print and a require that reads only
// the mod's own folder. Every call into a state is protected: an error stops that mod, never the
// game. All of it runs on the game thread.
#include <lua.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "mods/mods_internal.h"
#include "port/core/log.h"

namespace {

constexpr const char *kTooLong = "the script took too long (an endless loop?)";
constexpr const char *kModulesKey = "qor_modules";
constexpr int kPrintBytes = 512;
constexpr int kPrintFull = 510;      // stop adding arguments once more bytes than this are used
constexpr int kModuleNameMax = 155;  // characters of a module name that form its path
// C functions run without hook calls: their work is capped instead.
constexpr size_t kRepMax = size_t{1} << 20;
constexpr size_t kSubjectMax = size_t{64} << 10;
// A wall-clock guard beside the instruction budget, read every few hook calls: C functions
// between instructions are not counted.
constexpr long long kNsPerSecond = 1000000000LL;
constexpr long long kLoadWallNs = 20 * kNsPerSecond;
constexpr long long kCallWallNs = 2 * kNsPerSecond;
constexpr long kClockEvery = 16;

size_t sMemoryCap = kModsMemoryCap;
long sLoadBudget = kModsLoadBudget, sCallBudget = kModsCallBudget;

long long NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

Mod &ModOf(lua_State *L) {
    void *ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<Mod *>(ud);
}

// Lua's allocator with the state's ceiling. Lua passes a type code as the old size of a new block.
void *ModAlloc(void *ud, void *ptr, size_t osize, size_t nsize) {
    Mod &m = *static_cast<Mod *>(ud);
    const size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        free(ptr);
        m.mem -= old;
        return nullptr;
    }
    if (nsize > old && m.mem - old + nsize > sMemoryCap) return nullptr;
    void *grown = realloc(ptr, nsize);
    if (!grown) return nullptr;
    m.mem = m.mem - old + nsize;
    return grown;
}

void CountHook(lua_State *L, lua_Debug *) {
    Mod &m = ModOf(L);
    ++m.steps;
    if (!m.tripped && m.steps <= m.budget && (m.steps % kClockEvery != 0 || NowNs() <= m.deadline)) return;
    // Once fired, every instruction of every coroutine raises again, so a pcall or a
    // coroutine that caught the error cannot keep the script going.
    m.tripped = 1;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kTooLong);
}

// print and qor.log: the arguments' texts joined by blanks, one log line for the running mod.
int LPrint(lua_State *L) {
    char buf[kPrintBytes];
    int used = 0;
    const int n = lua_gettop(L);
    for (int a = 1; a <= n && used <= kPrintFull; a++) {
        size_t len = 0;
        const char *s = luaL_tolstring(L, a, &len);
        if (a > 1 && used < kPrintBytes - 1) buf[used++] = ' ';
        const size_t room = static_cast<size_t>(kPrintBytes - 1 - used);
        const size_t take = len < room ? len : room;
        memcpy(buf + used, s, take);
        used += static_cast<int>(take);
        lua_pop(L, 1);
    }
    buf[used] = '\0';
    ModsState_Say(Mods_Current(), "%s", buf);
    return 0;
}

int LRequire(lua_State *L) {
    const int i = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    const char *name = luaL_checkstring(L, 1);
    char rel[kModuleNameMax + 1];
    int len = 0;
    for (const char *c = name; *c; c++) {
        const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                        *c == '_' || *c == '.';
        if (!ok) return luaL_error(L, "require: \"%s\": a module name is letters, digits, '_' and '.'", name);
        if (len < kModuleNameMax) rel[len++] = *c == '.' ? '/' : *c;
    }
    rel[len] = '\0';
    lua_getfield(L, LUA_REGISTRYINDEX, kModulesKey);
    lua_getfield(L, -1, name);
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);

    char path[kModsPathMax];
    snprintf(path, sizeof path, "%s/%s/%s.lua", Mods_Folder(), Mods_Entry(i).folder, rel);
    FILE *probe = fopen(path, "rb");
    if (!probe) return luaL_error(L, "require: no file %s", path);
    fclose(probe);
    // Safer than a plain open: a link in the mod's folder may not lead out of it.
    char real[PATH_MAX];
    char modRel[kModuleNameMax + 16];
    snprintf(modRel, sizeof modRel, "%s.lua", rel);
    if (!ModsState_Inside(i, modRel, real, sizeof real))
        return luaL_error(L, "require: %s is outside the mod's folder", path);
    long size = 0;
    char *text = ModsState_ReadFile(real, &size);
    if (!text) return luaL_error(L, "require: %s cannot be read", path);
    char chunk[kModsPathMax];
    snprintf(chunk, sizeof chunk, "@%s/%s.lua", Mods_Entry(i).folder, rel);
    const int loaded = luaL_loadbufferx(L, text, static_cast<size_t>(size), chunk, "t");
    free(text);
    if (loaded != LUA_OK) return lua_error(L);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushboolean(L, 1);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, name);
    return 1;
}

// string.rep with its result capped.
int LRep(lua_State *L) {
    size_t l = 0, lsep = 0;
    luaL_checklstring(L, 1, &l);
    const lua_Integer n = luaL_checkinteger(L, 2);
    luaL_optlstring(L, 3, "", &lsep);
    if (n > 0) {
        const double total = static_cast<double>(l) * static_cast<double>(n) +
                             static_cast<double>(lsep) * static_cast<double>(n - 1);
        if (total > static_cast<double>(kRepMax))
            return luaL_error(L, "string.rep: the result would pass %d bytes", static_cast<int>(kRepMax));
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// find, match, gmatch and gsub with their subject capped (patterns can backtrack for long).
int LSubjectCapped(lua_State *L) {
    size_t l = 0;
    luaL_checklstring(L, 1, &l);
    if (l > kSubjectMax)
        return luaL_error(L, "string patterns: a subject over %d bytes", static_cast<int>(kSubjectMax));
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Replaces field `name` of the table on top with `wrapper` holding the original as its upvalue.
void Wrap(lua_State *L, const char *name, lua_CFunction wrapper) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
}

// The state's set-up, run protected (every step may meet a memory error).
int Setup(lua_State *L) {
    const int i = static_cast<int>(lua_tointeger(L, 1));
    lua_settop(L, 0);
    const luaL_Reg libs[] = {{"_G", luaopen_base},     {LUA_COLIBNAME, luaopen_coroutine},
                             {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
                             {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const luaL_Reg &lib : libs) luaL_requiref(L, lib.name, lib.func, 1);
    lua_settop(L, 0);
    for (const char *gone : {"dofile", "loadfile", "load"}) {
        lua_pushnil(L);
        lua_setglobal(L, gone);
    }
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    Wrap(L, "rep", LRep);
    for (const char *fn : {"find", "match", "gmatch", "gsub"}) Wrap(L, fn, LSubjectCapped);
    lua_pop(L, 1);
    lua_pushcfunction(L, LPrint);
    lua_setglobal(L, "print");
    lua_pushinteger(L, i);
    lua_pushcclosure(L, LRequire, 1);
    lua_setglobal(L, "require");
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, kModulesKey);
    ModsQor_Build(L, i);
    return 0;
}

}  // namespace

lua_State *ModsState_Open(int i) {
    Mod &m = Mods_Slot(i);
    lua_State *L = lua_newstate(ModAlloc, &m);
    if (!L) return nullptr;
    lua_pushcfunction(L, Setup);
    lua_pushinteger(L, i);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        lua_close(L);
        return nullptr;
    }
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kModsHookInstructions);
    return L;
}

void ModsState_Close(int i) {
    Mod &m = Mods_Slot(i);
    if (!m.L) return;
    // Finalizers run at close: they get no time.
    m.tripped = 1;
    lua_sethook(m.L, CountHook, LUA_MASKCOUNT, 1);
    lua_close(m.L);
    m.L = nullptr;
}

int ModsState_Call(int i, int nargs, int nres, long budget) {
    Mod &m = Mods_Slot(i);
    lua_State *L = m.L;
    const int base = lua_gettop(L) - nargs - 1;
    const int saved = Mods_Current();
    Mods_SetCurrent(i);
    if (budget != kModsKeepBudget) ModsState_Arm(m, budget);
    const int status = lua_pcall(L, nargs, nres, 0);
    Mods_SetCurrent(saved);
    if (status != LUA_OK) {
        const char *why = lua_tostring(L, -1);
        char copy[kModsErrorMax];
        snprintf(copy, sizeof copy, "%s", why ? why : "error");
        lua_settop(L, base);
        ModsState_Fail(i, copy);
        return 0;
    }
    // The budget fired but the script caught it (pcall, a coroutine): it still ran too long.
    if (m.tripped || m.steps > m.budget) {
        lua_settop(L, base);
        ModsState_Fail(i, kTooLong);
        return 0;
    }
    return 1;
}

void ModsState_Arm(Mod &m, long budget) {
    const bool load = budget == kModsLoadBudget;
    m.steps = 0;
    m.budget = load ? sLoadBudget : sCallBudget;
    m.deadline = NowNs() + (load ? kLoadWallNs : kCallWallNs);
}

void ModsState_Fail(int i, const char *why) {
    // The slot may still lie beyond the listed count while its mod loads.
    ModsInfo &entry = Mods_Entry(i);
    Mods_Lock();
    snprintf(entry.error, sizeof entry.error, "%s", why && *why ? why : "error");
    Mods_Unlock();
    Mods_Slot(i).dead.Set(1);
    ModsState_Say(i, "stopped: %s", entry.error);
}

void ModsState_Say(int i, const char *fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (i < 0) {
        Port_Log(LogArea::Mods, LogLevel::Info, LogStream::Err, "qor: mods: %s\n", text);
        return;
    }
    Port_Log(LogArea::Mods, LogLevel::Info, LogStream::Err, "qor: mod %s: %s\n", Mods_Entry(i).folder, text);
}

int ModsState_Inside(int i, const char *rel, char *out, int size) {
    char root[kModsPathMax], path[kModsPathMax * 2];
    if (snprintf(root, sizeof root, "%s/%s", Mods_Folder(), Mods_Entry(i).folder) >= static_cast<int>(sizeof root)) return 0;
    if (snprintf(path, sizeof path, "%s/%s", root, rel) >= static_cast<int>(sizeof path)) return 0;
    char realRoot[PATH_MAX], realPath[PATH_MAX];
    if (!realpath(root, realRoot) || !realpath(path, realPath)) return 0;
    const size_t n = strlen(realRoot);
    if (strncmp(realPath, realRoot, n) != 0 || realPath[n] != '/') return 0;
    if (static_cast<int>(strlen(realPath)) >= size) return 0;
    memcpy(out, realPath, strlen(realPath) + 1);
    return 1;
}

char *ModsState_ReadFile(const char *path, long *size) {
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    char *buf = nullptr;
    long n = -1;
    if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) >= 0 && n <= kModsFileMax && fseek(f, 0, SEEK_SET) == 0) {
        buf = static_cast<char *>(malloc(static_cast<size_t>(n) + 1));
        if (buf && fread(buf, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) {
            free(buf);
            buf = nullptr;
        }
    }
    fclose(f);
    if (!buf) return nullptr;
    buf[n] = '\0';
    *size = n;
    return buf;
}

void Mods_SetMemoryCapForTest(size_t bytes) { sMemoryCap = bytes ? bytes : kModsMemoryCap; }

void Mods_SetBudgetsForTest(long load, long call) {
    sLoadBudget = load ? load : kModsLoadBudget;
    sCallBudget = call ? call : kModsCallBudget;
}
