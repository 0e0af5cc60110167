// The sandbox every mod runs in: a Lua state of its own with the base, coroutine, table, string,
// math and utf8 libraries only (no io, os, package, debug, no bytecode), a memory ceiling kept by
// its allocator, a budget of CPU time enforced through a count hook, print and a require that
// reads only the mod's own folder. Every call into a state is protected: an error stops that mod,
// never the game. All of it runs on the game thread.
//
// The budget: a count hook installed for good makes Lua 5.4 trap every instruction (2.4 times the
// time of plain arithmetic), so the hook is installed only when a CPU-time timer of the running
// thread fires at the budget's end; its signal handler sets the hook on the running Lua thread
// (lua_sethook may be called from a signal handler). Without such a timer the hook stays
// installed and counts every 1,000 instructions.
#include <lua.hpp>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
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
constexpr long long kNsPerSecond = 1000000000LL;
constexpr int kHookInstructions = 1000;  // count of the hook that stays installed without a timer
constexpr int kRunDepth = 256;           // coroutines resumed inside each other (Lua stops at 200)

size_t sMemoryCap = kModsMemoryCap;
long long sLoadBudgetNs = kModsLoadBudgetNs, sCallBudgetNs = kModsCallBudgetNs;

// The running mod's Lua threads, innermost last, read by the timer's signal handler.
lua_State *volatile sRun[kRunDepth];
volatile sig_atomic_t sRunDepth;
Mod *volatile sRunMod;
// The budget timer: the CPU-time clock of the thread that runs the mods.
bool sTimerTried, sTimerOk, sNoTimer;
timer_t sTimer;
pid_t sTimerTid;

long long ThreadCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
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

bool OverBudget(const Mod &m) { return ThreadCpuNs() - m.cpuStart >= m.cpuBudget; }

void CountHook(lua_State *L, lua_Debug *) {
    Mod &m = ModOf(L);
    if (!m.tripped) {
        if (!OverBudget(m)) {
            // A late signal of an earlier run, or the counting hook without a timer.
            if (sTimerOk) lua_sethook(L, nullptr, 0, 0);
            return;
        }
        // From now on every instruction of every thread of the run raises again, so a pcall or
        // a coroutine that caught the error cannot keep the script going.
        m.tripped = 1;
        for (int k = 0; k < sRunDepth; k++) lua_sethook(sRun[k], CountHook, LUA_MASKCOUNT, 1);
    }
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", kTooLong);
}

void OnBudgetTimer(int) {
    const int depth = sRunDepth;
    if (depth <= 0) return;
    lua_sethook(sRun[depth - 1], CountHook, LUA_MASKCOUNT, 1);
    if (depth > 1) lua_sethook(sRun[0], CountHook, LUA_MASKCOUNT, 1);
}

// The budget timer of the calling thread, made at its first run (and again for another thread).
bool TimerReady() {
    if (sNoTimer) {
        if (sTimerOk) timer_delete(sTimer);
        sTimerOk = sTimerTried = false;
        return false;
    }
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (sTimerTried && (!sTimerOk || sTimerTid == tid)) return sTimerOk;
    if (sTimerOk) timer_delete(sTimer);
    sTimerTried = true;
    sTimerOk = false;
    const int signo = SIGRTMIN + 3;
    struct sigaction action = {};
    action.sa_handler = OnBudgetTimer;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(signo, &action, nullptr) != 0) return false;
    sigevent ev = {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = signo;
    ev._sigev_un._tid = tid;
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &sTimer) != 0) return false;
    sTimerTid = tid;
    sTimerOk = true;
    return true;
}

void SetTimer(long long ns) {
    if (!sTimerOk) return;
    itimerspec when = {};
    if (ns > 0) {
        when.it_value.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
        when.it_value.tv_nsec = static_cast<long>(ns % kNsPerSecond);
    }
    timer_settime(sTimer, 0, &when, nullptr);
}

// coroutine.resume and the functions coroutine.wrap returns: the resumed thread is the running
// one while it runs, so the budget's signal reaches it.
bool PushRun(lua_State *co) {
    if (sRunDepth >= kRunDepth) return false;
    if (sRunMod && sRunMod->tripped) lua_sethook(co, CountHook, LUA_MASKCOUNT, 1);
    sRun[sRunDepth] = co;
    sRunDepth = sRunDepth + 1;
    return true;
}

// Calls upvalue 1 with the arguments while `co` runs; errors pass through unchanged.
int CallWhileRunning(lua_State *L, lua_State *co) {
    if (!PushRun(co)) return luaL_error(L, "coroutines nested too deep");
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, n, LUA_MULTRET, 0);
    sRunDepth = sRunDepth - 1;
    if (status != LUA_OK) return lua_error(L);
    return lua_gettop(L);
}

int LResume(lua_State *L) {
    lua_State *co = lua_tothread(L, 1);
    if (!co) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    return CallWhileRunning(L, co);
}

int LWrapped(lua_State *L) { return CallWhileRunning(L, lua_tothread(L, lua_upvalueindex(2))); }

int LWrap(lua_State *L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    // The library's wrapper keeps its coroutine as its one upvalue.
    if (!lua_getupvalue(L, -1, 1) || !lua_isthread(L, -1)) return luaL_error(L, "coroutine.wrap: no coroutine");
    lua_pushcclosure(L, LWrapped, 2);
    return 1;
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
    if (!ModsState_Exists(path)) return luaL_error(L, "require: no file %s", path);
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

// setmetatable without finalizers: Lua runs __gc with hooks off, so a finalizer could loop
// past the budget (and one runs at every reload's close). Lua marks an object for finalization
// only when its metatable holds __gc as it is set, so a later __gc field does nothing.
int LSetMetatable(lua_State *L) {
    if (lua_istable(L, 1)) ModsTable_Fill(L, 1);
    if (lua_istable(L, 2) && (lua_pushliteral(L, "__gc"), lua_rawget(L, 2)) != LUA_TNIL)
        return luaL_error(L, "setmetatable: a mod's tables cannot have __gc");
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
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
    ModsTable_Setup(L);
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
    lua_getglobal(L, LUA_COLIBNAME);
    Wrap(L, "resume", LResume);
    Wrap(L, "wrap", LWrap);
    lua_pop(L, 1);
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, LSetMetatable, 1);
    lua_setglobal(L, "setmetatable");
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
    if (!TimerReady()) lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInstructions);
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

int ModsState_Call(int i, int nargs, int nres, ModsBudget budget) {
    Mod &m = Mods_Slot(i);
    lua_State *L = m.L;
    const int base = lua_gettop(L) - nargs - 1;
    const int saved = Mods_Current();
    Mods_SetCurrent(i);
    if (budget != ModsBudget::Keep)
        ModsState_Arm(m, budget);
    else
        SetTimer(std::max(m.cpuBudget - (ThreadCpuNs() - m.cpuStart), 1LL));  // 0 would disarm it
    if (sTimerOk) lua_sethook(L, nullptr, 0, 0);  // a signal of an earlier run may have left it
    sRunMod = &m;
    sRun[0] = L;
    sRunDepth = 1;
    const int status = lua_pcall(L, nargs, nres, 0);
    SetTimer(0);
    sRunDepth = 0;
    sRunMod = nullptr;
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
    if (m.tripped) {
        lua_settop(L, base);
        ModsState_Fail(i, kTooLong);
        return 0;
    }
    return 1;
}

void ModsState_Arm(Mod &m, ModsBudget budget) {
    m.cpuStart = ThreadCpuNs();
    m.cpuBudget = budget == ModsBudget::Load ? sLoadBudgetNs : sCallBudgetNs;
    SetTimer(m.cpuBudget);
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

bool ModsState_Exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

FILE *ModsState_OpenRegular(const char *path) {
    // Safer than fopen: a named pipe or a device in a mod's folder would block the game thread.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE *f = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!f) close(fd);
    return f;
}

char *ModsState_ReadFile(const char *path, long *size) {
    FILE *f = ModsState_OpenRegular(path);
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

void Mods_SetNoTimerForTest(bool on) { sNoTimer = on; }

void Mods_SetBudgetsForTest(long long loadNs, long long callNs) {
    sLoadBudgetNs = loadNs ? loadNs : kModsLoadBudgetNs;
    sCallBudgetNs = callNs ? callNs : kModsCallBudgetNs;
}
