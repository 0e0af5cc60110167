// The sandbox every mod runs in: a Lua state of its own with the base, coroutine, table, string,
// math and utf8 libraries only (no io, os, package, debug, no bytecode), a memory ceiling kept by
// its allocator, a budget of CPU time enforced through a count hook, print and a require that
// reads only the mod's own folder. Every call into a state is protected: an error stops that mod,
// never the game. All of it runs on the game thread, but for the budget's watchdog.
//
// The budget: a count hook installed for good makes Lua 5.4 trap every instruction (2.4 times the
// time of plain arithmetic), and reading the thread's CPU clock or arming a CPU-time timer is a
// system call (the vDSO has no thread clocks) costing more than a whole idle hook call. So a
// watchdog thread samples the CPU clock of the thread that runs the mods every few milliseconds;
// a run is only a number and a flag in an atomic word, set without a system call. When a run it
// has seen go on past its budget is still running, the watchdog sends that thread a signal whose
// handler sets the count hook on the running Lua thread (lua_sethook may be called from a signal
// handler). Without the watchdog the hook stays installed and counts every 1,000 instructions.
#include <lua.hpp>

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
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
constexpr int kHookInstructions = 1000;  // count of the hook that stays installed without the watchdog
constexpr int kRunDepth = 256;           // coroutines resumed inside each other (Lua stops at 200)

size_t sMemoryCap = kModsMemoryCap;
long long sLoadBudgetNs = kModsLoadBudgetNs, sCallBudgetNs = kModsCallBudgetNs;

// The running mod's Lua threads, innermost last, read by the budget signal's handler.
lua_State *volatile sRun[kRunDepth];
volatile sig_atomic_t sRunDepth;
Mod *volatile sRunMod;
// The budget's watchdog. `run` is the current run's number times 2, plus 1 while it runs; `over`
// the number of a run the watchdog found past its budget; the rest names the thread that runs
// the mods and its CPU clock. `parked` is 1 while the watchdog waits for a run (after 200
// samples without one), so a run wakes it only then; it waits a tenth of a second at most, so a
// run whose wake-up crossed its going to sleep is seen late, never missed.
struct Watch {
    std::atomic<u64> run{0};
    std::atomic<long long> budget{0};
    std::atomic<u64> over{0};
    std::atomic<clockid_t> clock{0};
    std::atomic<pid_t> tid{0};
    std::atomic<long long> stepNs{0};
    std::atomic<int> parked{0};
};
Watch sWatch;
std::atomic<u64> sRunNumber{0};  // the game thread's count of runs (the handler reads it)
// sWatched: the states run under the watchdog, not under the counting hook.
bool sWatchStarted, sWatchOk, sWatched, sNoWatch;
pid_t sWatchTid;
constexpr long long kWatchStepMinNs = 1'000'000, kWatchStepMaxNs = 5'000'000;
constexpr int kWatchSteps = 10;   // samples within the shortest budget
constexpr int kQuietSteps = 200;  // unchanged samples before the watchdog waits for a run
constexpr long kParkNs = 100'000'000;
constexpr int kBudgetSignalOffset = 3;  // SIGRTMIN + 3

long long NsOf(const timespec &ts) { return static_cast<long long>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec; }

long long ThreadCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return NsOf(ts);
}

Mod &ModOf(lua_State *L) { return ModsState_Of(L); }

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

// The run's budget is spent: the watchdog said so for this run, or (counting hook) its CPU time.
bool OverBudget(const Mod &m) {
    if (sWatched) return sWatch.over.load(std::memory_order_relaxed) == sRunNumber.load(std::memory_order_relaxed);
    return ThreadCpuNs() - m.cpuStart >= m.cpuBudget;
}

void CountHook(lua_State *L, lua_Debug *) {
    Mod &m = ModOf(L);
    if (!m.tripped) {
        if (!OverBudget(m)) {
            // A late signal of an earlier run, or the counting hook without the watchdog.
            if (sWatched) lua_sethook(L, nullptr, 0, 0);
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

void OnBudgetSignal(int) {
    const int depth = sRunDepth;
    if (depth <= 0 || sWatch.over.load(std::memory_order_relaxed) != sRunNumber.load(std::memory_order_relaxed)) return;
    lua_sethook(sRun[depth - 1], CountHook, LUA_MASKCOUNT, 1);
    if (depth > 1) lua_sethook(sRun[0], CountHook, LUA_MASKCOUNT, 1);
}

// The watchdog waits until the run word leaves `word` (a run starts), unless it already has.
void Park(u64 word) {
    sWatch.parked.store(1, std::memory_order_relaxed);
    if (sWatch.run.load(std::memory_order_relaxed) == word) {
        const timespec most = {0, kParkNs};
        syscall(SYS_futex, reinterpret_cast<int *>(&sWatch.parked), FUTEX_WAIT_PRIVATE, 1, &most, nullptr, 0);
    }
    sWatch.parked.store(0, std::memory_order_relaxed);
}

void *WatchMain(void *) {
    u64 last = 0, seen = 0;
    long long start = 0;
    int quiet = 0;
    for (;;) {
        const long long step = sWatch.stepNs.load(std::memory_order_relaxed);
        timespec wait = {0, static_cast<long>(step)};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        const u64 word = sWatch.run.load(std::memory_order_acquire);
        if (word == last && !(word & 1)) {
            if (++quiet >= kQuietSteps) Park(word);
            continue;
        }
        quiet = 0;
        last = word;
        if (!(word & 1)) continue;
        timespec cpu;
        if (clock_gettime(sWatch.clock.load(std::memory_order_relaxed), &cpu) != 0) continue;
        // A run is timed from the first sample that sees it: it may take up to a step more.
        const u64 number = word >> 1;
        if (number != seen) {
            seen = number;
            start = NsOf(cpu);
            continue;
        }
        if (NsOf(cpu) - start < sWatch.budget.load(std::memory_order_relaxed) ||
            sWatch.over.load(std::memory_order_relaxed) == number)
            continue;
        sWatch.over.store(number);
        syscall(SYS_tgkill, getpid(), sWatch.tid.load(std::memory_order_relaxed), SIGRTMIN + kBudgetSignalOffset);
    }
    return nullptr;
}

// A forked child has no watchdog: its first run starts one.
void OnForkChild() {
    sWatchStarted = false;
    sWatchTid = 0;
    sWatch.parked.store(0);
}

long long WatchStep() {
    return std::clamp(std::min(sLoadBudgetNs, sCallBudgetNs) / kWatchSteps, kWatchStepMinNs, kWatchStepMaxNs);
}

bool StartWatch() {
    if (sWatchStarted) return sWatchOk;
    sWatchStarted = true;
    sWatchOk = false;
    static bool sForkHandled;
    if (!sForkHandled && pthread_atfork(nullptr, nullptr, OnForkChild) == 0) sForkHandled = true;
    struct sigaction action = {};
    action.sa_handler = OnBudgetSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGRTMIN + kBudgetSignalOffset, &action, nullptr) != 0) return false;
    sWatch.stepNs.store(WatchStep());
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    // The watchdog blocks every signal, so the game's go to their own threads.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    sWatchOk = pthread_create(&thread, &attr, WatchMain, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    return sWatchOk;
}

// The watchdog, watching the calling thread; false without one (the counting hook then).
bool WatchReady() {
    if (sNoWatch || !StartWatch()) return sWatched = false;
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    if (tid != sWatchTid) {
        clockid_t clock;
        if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return sWatched = false;
        sWatch.clock.store(clock);
        sWatch.tid.store(tid);
        sWatchTid = tid;
    }
    return sWatched = true;
}

// Runs as the watchdog sees them: a fresh budget, the current run going on, the run's end.
void WakeWatch() {
    if (!sWatch.parked.load(std::memory_order_relaxed)) return;
    sWatch.parked.store(0, std::memory_order_relaxed);
    syscall(SYS_futex, reinterpret_cast<int *>(&sWatch.parked), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
void BeginRun(long long budgetNs) {
    const u64 number = sRunNumber.load(std::memory_order_relaxed) + 1;
    sRunNumber.store(number, std::memory_order_relaxed);
    sWatch.budget.store(budgetNs, std::memory_order_relaxed);
    sWatch.run.store(number << 1 | 1, std::memory_order_release);
    WakeWatch();
}
void ResumeRun() {
    sWatch.run.store(sRunNumber.load(std::memory_order_relaxed) << 1 | 1, std::memory_order_release);
    WakeWatch();
}
void EndRun() { sWatch.run.store(sRunNumber.load(std::memory_order_relaxed) << 1, std::memory_order_release); }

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
    ModsTick_Setup(L);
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

Mod &ModsState_Of(lua_State *L) {
    void *ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<Mod *>(ud);
}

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
    if (!WatchReady()) lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInstructions);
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
    // Keep: the run's number (watchdog) or its start (counting hook) stays.
    if (budget != ModsBudget::Keep)
        ModsState_Arm(m, budget);
    else if (sWatched) ResumeRun();
    if (sWatched) lua_sethook(L, nullptr, 0, 0);  // a signal of an earlier run may have left it
    sRunMod = &m;
    sRun[0] = L;
    sRunDepth = 1;
    const int status = lua_pcall(L, nargs, nres, 0);
    if (sWatched) EndRun();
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
    m.cpuBudget = budget == ModsBudget::Load ? sLoadBudgetNs : sCallBudgetNs;
    // A forked child's first run starts its watchdog; without one its states' runs go unwatched.
    if (sWatched && !sWatchStarted) WatchReady();
    if (!sWatched) {
        m.cpuStart = ThreadCpuNs();
        return;
    }
    BeginRun(m.cpuBudget);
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

void Mods_SetNoTimerForTest(bool on) { sNoWatch = on; }

void Mods_SetBudgetsForTest(long long loadNs, long long callNs) {
    sLoadBudgetNs = loadNs ? loadNs : kModsLoadBudgetNs;
    sCallBudgetNs = callNs ? callNs : kModsCallBudgetNs;
    sWatch.stepNs.store(WatchStep());
}
