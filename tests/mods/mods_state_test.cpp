// The sandbox: budgets that a script cannot catch, the memory ceiling, capped C functions, the
// missing libraries, require inside the mod's folder, print, and errors that stop only their mod.
#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <tuple>

#include "mods/mods_internal.h"
#include "mods_support.h"

namespace {

// Runs small Lua mods in this process and judges them by two traces: the text they log to stderr,
// which Ticks captures, and the error text and dead flag kept for each mod. A test writes its
// scripts and the settings file first, because the first tick loads them; limits such as the
// memory cap are set before that tick too. Case tables feed the parameterised tests, pairing a
// script fragment with the outcome to look for. Where a test must show that a failure stays with
// its mod, a second mod counts its own frames in the log.
constexpr const char *kTooLong = "the script took too long (an endless loop?)";

// A second mod that keeps printing, to show the others run on.
constexpr const char *kWitness = "local n = 0\nreturn { on_frame = function() n = n + 1; print('witness', n) end }\n";

struct BudgetCase {
    const char *name;
    const char *body;  // on_frame's body
    bool allocates;    // the loop allocates, so it calls the C library (see kTestThreadChecker)
};
// The bodies with pcall, xpcall or a coroutine catch the first stop inside the script, yet the mod
// must still end up dead. The second case goes on with only ten additions after the catch, so a
// stop that needed a second long loop to take hold would fail it.
const BudgetCase kBudgets[] = {
    {"plain_loop", "while true do end", false},
    {"caught_by_pcall_then_more_work",
     "pcall(function() while true do end end); local x = 0; for k = 1, 10 do x = x + k end", false},
    {"caught_by_pcall_then_loop_again", "pcall(function() while true do end end); while true do end", false},
    {"caught_by_xpcall", "xpcall(function() while true do end end, function(e) return e end)", false},
    {"inside_coroutine_wrap", "local f = coroutine.wrap(function() while true do end end); pcall(f)", false},
    {"coroutine_resume_swallows", "local c = coroutine.create(function() while true do end end); coroutine.resume(c)",
     false},
    {"loop_making_tables", "while true do local t = {} end", true},
};
// Each case with the CPU-time timer and with the counting hook alone.
class ModsBudget : public ModsTest, public ::testing::WithParamInterface<std::tuple<BudgetCase, bool>> {
protected:
    void TearDown() override {
        Mods_SetNoTimerForTest(false);
        ModsTest::TearDown();
    }
};

// The loop mod is stopped in one of three ticks, and the witness must still reach 3. Its counter
// goes up once a call, so "witness 3" means it missed none of the ticks, not even the one in which
// the loop ran out its budget.
TEST_P(ModsBudget, AnEndlessLoopStopsOnlyItsModEvenWhenCaught) {
    // Only the timer variant of a loop that does not allocate is skipped. The counting hook needs
    // no signal, and the table-making loop calls the C library, so both still run under the
    // checker.
    if (kTestThreadChecker && !std::get<1>(GetParam()) && !std::get<0>(GetParam()).allocates)
        GTEST_SKIP() << "the thread checker holds the watchdog's signal until the loop calls the C library";
    // Chosen before the first tick, so that loading and the hooks run under the same mechanism.
    Mods_SetNoTimerForTest(std::get<1>(GetParam()));
    Enabled("a_loop", std::string("return { on_frame = function() ") + std::get<0>(GetParam()).body + " end }\n");
    Enabled("b_witness", kWitness);
    const std::string log = Ticks(3);
    const int a = Find("a_loop");
    ASSERT_GE(a, 0);
    EXPECT_TRUE(Mods_Dead(a));
    const std::string err = Mods_Info(a)->error;
    EXPECT_NE(err.find(kTooLong), std::string::npos) << err;
    EXPECT_NE(log.find("qor: mod a_loop: stopped: "), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod b_witness: witness 3\n"), std::string::npos) << log;
}
// Seven bodies times two mechanisms give 14 tests. False comes out as plain_loop_timer and true as
// plain_loop_counting_hook.
INSTANTIATE_TEST_SUITE_P(Loops, ModsBudget, ::testing::Combine(::testing::ValuesIn(kBudgets), ::testing::Bool()),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_counting_hook" : "_timer");
                         });

// Hooks that spend CPU time in a C function of the test (which the budget cannot interrupt,
// so the time spent is exact): each hook call has a budget of its own, whatever the others of the
// blank or the blanks before took.
struct SpendCase {
    const char *name;
    int frameMs, hudMs;
    bool stopped;
};
// Two hooks of 35 ms take 70 ms in one tick, as much as the single hook that must be stopped. A
// budget shared by the hooks of a tick would therefore stop the first case as well. The numbers
// need a budget that lies between 35 and 70 ms.
const SpendCase kSpends[] = {
    {"two_hooks_each_under_the_budget", 35, 35, false},
    {"one_hook_past_it", 70, 0, true},
};
class ModsBudgetPerCall : public ModsTest, public ::testing::WithParamInterface<SpendCase> {
protected:
    // Spins until the calling thread has used the asked milliseconds of CPU time. A wall clock
    // would also count the time in which the thread was not running, and the spend would no longer
    // be exact.
    static int LSpend(lua_State *L) {
        const double ms = luaL_checknumber(L, 1);
        timespec t0, t;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
        do {
            // The nanosecond part may be negative and still add up: from 0.980 s to 1.015 s the
            // seconds give 1000 and the nanoseconds -965, together 35 ms.
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        } while ((t.tv_sec - t0.tv_sec) * 1e3 + (t.tv_nsec - t0.tv_nsec) / 1e6 < ms);
        return 0;
    }
};

TEST_P(ModsBudgetPerCall, CountsEachHookCallAlone) {
    const SpendCase &c = GetParam();
    // The hooks test for spend because the first tick calls them before the test could register
    // it; without the test they would call nil and the mod would stop with an error.
    Enabled("a", "return { on_frame = function() if spend then spend(" + std::to_string(c.frameMs) +
                     ") end end,\n  on_hud = function() if spend then spend(" + std::to_string(c.hudMs) +
                     ") end end }\n");
    // This tick loads the mod and so gives it the Lua state that lua_register needs below.
    Ticks();
    const int a = Find("a");
    ASSERT_GE(a, 0);
    lua_register(Mods_Slot(a).L, "spend", LSpend);
    // Over three ticks the first case spends 210 ms in all, so a budget that added up from tick to
    // tick would also stop it.
    Ticks(3);
    EXPECT_EQ(Mods_Dead(a), c.stopped) << Error("a");
    if (c.stopped) {
        EXPECT_NE(Error("a").find(kTooLong), std::string::npos) << Error("a");
    }
}
INSTANTIATE_TEST_SUITE_P(Spends, ModsBudgetPerCall, ::testing::ValuesIn(kSpends),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModsTest, AnEndlessLoopInTheEntryScriptStopsTheModAtLoad) {
    LoopWithoutCalls();
    // The loop stands in the chunk itself, before the return, so the stop has to come while the
    // script loads and no hook exists yet.
    Enabled("a", "while true do end\nreturn {}\n");
    Ticks();
    EXPECT_NE(Error("a").find(kTooLong), std::string::npos) << Error("a");
}

// Unlike a budget stop, these refusals are ordinary errors: pcall catches them, the script runs on
// to its end and the mod keeps an empty error text.
TEST_F(ModsTest, CFunctionsThatRunWithoutHookCallsAreCapped) {
    // The method form reaches rep through the string metatable, so it needs the cap as well as the
    // library table. 'small' is the length of "ab,ab,ab", which is 8. The extra brackets round
    // pcall keep its first result alone, so the log line ends right after "false".
    Enabled("a", "local ok, e = pcall(string.rep, 'x', 2^30)\nprint('rep', ok, e)\n"
                 "ok = pcall(function() return ('x'):rep(2^30) end)\nprint('method', ok)\n"
                 "print('small', #('ab'):rep(3, ','))\n"
                 "local big = ('y'):rep(70000)\n"
                 "for _, f in ipairs({'find', 'match', 'gmatch', 'gsub'}) do\n"
                 "  print(f, (pcall(string[f], big, 'y', '')))\n"
                 "end\n"
                 "print('short', ('abc'):find('b'))\n"
                 "return {}\n");
    const std::string log = Ticks();
    EXPECT_EQ(Error("a"), "");
    EXPECT_NE(log.find("qor: mod a: rep false "), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: method false\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: small 8\n"), std::string::npos) << log;
    for (const char *f : {"find", "match", "gmatch", "gsub"})
        EXPECT_NE(log.find(std::string("qor: mod a: ") + f + " false\n"), std::string::npos) << f << "\n" << log;
    EXPECT_NE(log.find("qor: mod a: short 2 2\n"), std::string::npos) << log;
}

// The table lives outside on_frame and stays reachable, so collecting garbage cannot make room.
// Ten million entries at even 8 bytes each would need 80 million bytes against a cap of 4,194,304.
TEST_F(ModsTest, AStateOverItsMemoryCapStopsWithLuasMemoryErrorAndOthersRunOn) {
    // Set before the tick that creates the states; the fixture's TearDown puts it back with 0.
    Mods_SetMemoryCapForTest(size_t{4} << 20);
    Enabled("a_grow", "local t = {}\nreturn { on_frame = function() for k = 1, 1e7 do t[#t + 1] = k end end }\n");
    Enabled("b_witness", kWitness);
    const std::string log = Ticks(2);
    EXPECT_NE(Error("a_grow").find("not enough memory"), std::string::npos) << Error("a_grow");
    EXPECT_NE(log.find("qor: mod b_witness: witness 2\n"), std::string::npos) << log;
}

TEST_F(ModsTest, OnlyTheSafeLibrariesAreThere) {
    Enabled("a", "print(type(dofile), type(loadfile), type(load), type(io), type(os), type(package), type(debug),\n"
                 "      type(string.dump), type(collectgarbage), type(pcall), type(coroutine), type(utf8),\n"
                 "      type(qor), type(require))\n"
                 "return {}\n");
    const std::string log = Ticks();
    // The types come in the order of the script's arguments: eight nils from dofile to
    // string.dump, then collectgarbage and pcall, the tables coroutine, utf8 and qor, and last
    // require.
    EXPECT_NE(log.find("qor: mod a: nil nil nil nil nil nil nil nil function function table table table function\n"),
              std::string::npos)
        << log;
}

TEST_F(ModsTest, PrintJoinsTextsWithBlanksAndCutsLongLines) {
    Enabled("a", "print(1, nil, setmetatable({}, {__tostring = function() return 'T' end}), 2.5)\n"
                 "qor.log(('z'):rep(600))\n"
                 "return {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: 1 nil T 2.5\n"), std::string::npos) << log;
    // The newline right after the 511th z is what proves the cut: a longer line would have another
    // z there.
    EXPECT_NE(log.find("qor: mod a: " + std::string(511, 'z') + "\n"), std::string::npos) << log;
}

TEST_F(ModsTest, RequireReadsAModuleOnceFromTheModsOwnFolder) {
    // The module counts its own runs in a global, so "loads" stays 1 only if the second require
    // did not run the file again. The comparison u == again then shows that both calls gave the
    // same table, not an equal copy.
    Write("a", "loads = (loads or 0) + 1\nreturn { v = 7 }\n", "hud/util.lua");
    // A module that returns nothing makes require give true.
    Write("a", "", "empty.lua");
    Enabled("a", "local u = require('hud.util')\nlocal again = require('hud.util')\n"
                 "print('util', u.v, loads, u == again)\nprint('empty', require('empty'))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: util 7 1 true\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: empty true\n"), std::string::npos) << log;
}

struct RequireCase {
    const char *name;
    const char *call;
    const char *error;  // part of the message
};
// '..x' holds only permitted characters, so it passes the name check and fails later, when no file
// is found. The pipe case also guards against a hang: opening a pipe for reading normally waits
// for a writer, and none ever comes.
const RequireCase kRequireErrors[] = {
    {"slash", "require('hud/util')", "a module name is letters, digits, '_' and '.'"},
    {"blank", "require('hud util')", "a module name is letters, digits, '_' and '.'"},
    {"dots_up", "require('..x')", "require: no file "},
    {"missing", "require('nothing')", "require: no file "},
    {"not_a_string", "require({})", "string expected"},
    {"syntax", "require('broken')", "broken.lua:1:"},
    {"link_outside", "require('outside')", "outside the mod's folder"},
    {"named_pipe", "require('pipe')", "pipe.lua cannot be read"},
};
class ModsRequire : public ModsTest, public ::testing::WithParamInterface<RequireCase> {};

TEST_P(ModsRequire, RefusesWithAClearMessage) {
    // Comes first because Write also creates the mod's folder, which symlink and mkfifo below
    // need. The files are made for every case; the case's call picks the one that matters.
    Write("a", "return (", "broken.lua");
    Test_WriteFile(dir + "/secret.lua", "return 'secret'\n");
    ASSERT_EQ(symlink((dir + "/secret.lua").c_str(), (mods + "/a/outside.lua").c_str()), 0);
    ASSERT_EQ(mkfifo((mods + "/a/pipe.lua").c_str(), 0644), 0);
    Write("a", std::string("local ok, e = pcall(function() return ") + GetParam().call + " end)\nprint('result', ok, e)\nreturn {}\n");
    Test_WriteFile(settings, "a=1\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod a: result false "), std::string::npos) << log;
    EXPECT_NE(log.find(GetParam().error), std::string::npos) << log;
    // Neither the value in the linked file nor its path may reach the log, so an error text that
    // names the link's target fails here.
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
}
INSTANTIATE_TEST_SUITE_P(Names, ModsRequire, ::testing::ValuesIn(kRequireErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// A compiled chunk made with the host's own Lua.
std::string Bytecode(const char *source) {
    // A state of its own, closed before the return; the chunk's bytes live on in the string.
    lua_State *L = luaL_newstate();
    EXPECT_EQ(luaL_loadstring(L, source), LUA_OK);
    std::string out;
    lua_dump(
        L,
        [](lua_State *, const void *p, size_t n, void *ud) {
            // Appended by length, since a compiled chunk may contain zero bytes. lua_dump hands
            // the chunk over in pieces, and returning 0 asks for the next one.
            static_cast<std::string *>(ud)->append(static_cast<const char *>(p), n);
            return 0;
        },
        &out, 0);
    lua_close(L);
    return out;
}

TEST_F(ModsTest, PrecompiledChunksAreRefusedAsScriptAndAsModule) {
    Enabled("a_entry", Bytecode("return {}"));
    Write("b_module", Bytecode("return 1"), "m.lua");
    // The refusal inside require can be caught, so it is read from the log, while the refused
    // entry script leaves its reason in the mod's error.
    Enabled("b_module", "print('module', pcall(require, 'm'))\nreturn {}\n");
    const std::string log = Ticks();
    EXPECT_NE(Error("a_entry").find("binary chunk"), std::string::npos) << Error("a_entry");
    EXPECT_NE(log.find("qor: mod b_module: module false "), std::string::npos) << log;
    EXPECT_NE(log.find("binary chunk"), std::string::npos) << log;
}

struct EntryCase {
    const char *name;
    const char *script;
    const char *error;  // part of the mod's error text
};
// The two index cases return a real table and fail only when a field is looked up in it, so
// reading the mod's table must be protected and under the budget too. error({}) raises a value
// that is no string, and the mod still needs a text as its reason.
const EntryCase kEntries[] = {
    {"returns_a_number", "return 5", "mod.lua must end with `return { ... }` (the mod's table)"},
    {"syntax_error", "return {", "a/mod.lua:1:"},
    {"runtime_error", "error('boom')", "boom"},
    {"index_raises", "return setmetatable({}, {__index = function() error('meta') end})", "meta"},
    {"index_loops", "return setmetatable({}, {__index = function() while true do end end})", kTooLong},
    {"error_value_a_table", "error({})", "error"},
    // Finalizers run with hooks off: none may be set.
    {"finalizer_refused", "setmetatable({}, {__gc = function() while true do end end}) collectgarbage() return {}",
     "cannot have __gc"},
};
class ModsEntry : public ModsTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(ModsEntry, AFailingModIsListedStoppedWithItsReason) {
    LoopWithoutCalls();
    Enabled("a", GetParam().script);
    Enabled("b", kWitness);
    const std::string log = Ticks();
    // A mod that failed to load stays in the list; the lookups below depend on that.
    ASSERT_EQ(Mods_Count(), 2);
    EXPECT_TRUE(Mods_Dead(Find("a")));
    EXPECT_NE(Error("a").find(GetParam().error), std::string::npos) << Error("a");
    EXPECT_TRUE(Mods_Info(Find("a"))->enabled.Get()) << "the settings file still switches it on";
    EXPECT_NE(log.find("qor: mod a: stopped: "), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod b: witness 1\n"), std::string::npos) << log;
}
INSTANTIATE_TEST_SUITE_P(Scripts, ModsEntry, ::testing::ValuesIn(kEntries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModsTest, AHookErrorStopsTheModAndItsStateStaysQuiet) {
    // The error comes after the print in the second call, so "tick 2" must be logged and "tick 3"
    // must not, although four ticks run.
    Enabled("a", "local n = 0\nreturn { on_frame = function() n = n + 1; print('tick', n); if n == 2 then error('third?') end end }\n");
    const std::string log = Ticks(4);
    EXPECT_NE(log.find("qor: mod a: tick 2\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("qor: mod a: tick 3\n"), std::string::npos) << "a stopped mod is not called again";
    EXPECT_NE(Error("a").find("third?"), std::string::npos);
}

TEST_F(ModsTest, ModsDoNotSeeEachOthersGlobals) {
    Enabled("a", "shared = 'from a'\nreturn {}\n");
    // Reads the global in a hook and not at load, so a nil cannot be put down to b's script having
    // run before a's.
    Enabled("b", "return { on_frame = function() print('seen', shared) end }\n");
    const std::string log = Ticks();
    EXPECT_NE(log.find("qor: mod b: seen nil\n"), std::string::npos) << log;
}

}  // namespace
