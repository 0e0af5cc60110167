// Script mods: the instruction budget's count hook must cost a mod's arithmetic at most a tenth
// more than the same loop in a state without the hook, and publishing a full HUD list at most
// twice a plain copy of its used parts. Each benchmark measures its reference in the same run and
// takes the budget from it ("ratio": measured time over the reference's).
#include <lua.hpp>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_budget.h"
#include "mods/mods_internal.h"

namespace {

constexpr const char *kLoop = "local s = 0 for k = 1, 100000 do s = s + (k * 3) % 7 end return s";
constexpr double kHookRatio = 1.1, kPublishRatio = 2.0;
constexpr int kReferenceRuns = 200;

// The fastest of a few runs of `fn`, in microseconds.
template <typename Fn>
double ReferenceUs(Fn fn) {
    double best = 1e30;
    for (int k = 0; k < kReferenceRuns; k++) {
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        best = us < best ? us : best;
    }
    return best;
}

void RunPlain(lua_State *L) {
    lua_pushvalue(L, 1);
    lua_pcall(L, 0, 1, 0);
    lua_pop(L, 1);
}

void BM_ModArithmeticUnderTheCountHook(benchmark::State &state) {
    Mods_ResetForTest();
    snprintf(Mods_Entry(0).folder, kModsFolderMax, "bench");
    Mod &m = Mods_Slot(0);
    m.L = ModsState_Open(0);
    lua_State *plain = luaL_newstate();
    luaL_openlibs(plain);
    if (!m.L || luaL_loadstring(m.L, kLoop) != LUA_OK || luaL_loadstring(plain, kLoop) != LUA_OK) {
        state.SkipWithError("no Lua state");
        return;
    }
    const double reference = ReferenceUs([&] { RunPlain(plain); });
    const auto hooked = [&] {
        lua_pushvalue(m.L, 1);
        if (!ModsState_Call(0, 0, 1, ModsBudget::Call)) state.SkipWithError("the loop was stopped");
        lua_pop(m.L, 1);
    };
    for (auto _ : state) hooked();
    state.counters["ratio"] = ReferenceUs(hooked) / reference;
    Bench_Budget(state, kHookRatio * reference);
    lua_close(plain);
    Mods_ResetForTest();
}
BENCHMARK(BM_ModArithmeticUnderTheCountHook);

void BM_HudPublishOfAFullList(benchmark::State &state) {
    Mods_ResetForTest();
    ModsHud &b = ModsHud_BuildForTest();
    b.count = kModsHudCmds;
    b.chars = kModsHudText;
    b.points = kModsHudPoints;
    b.colours = kModsHudColours;
    for (int k = 0; k < kModsHudCmds; k++) b.cmd[k].f[0] = static_cast<float>(k);
    const size_t used = sizeof b.cmd + sizeof b.text + sizeof b.pts + sizeof b.cols;
    std::vector<unsigned char> copy(used);
    const double reference = ReferenceUs([&] {
        unsigned char *d = copy.data();
        memcpy(d, b.cmd, sizeof b.cmd);
        memcpy(d += sizeof b.cmd, b.text, sizeof b.text);
        memcpy(d += sizeof b.text, b.pts, sizeof b.pts);
        memcpy(d + sizeof b.pts, b.cols, sizeof b.cols);
        benchmark::DoNotOptimize(copy.data());
    });
    for (auto _ : state) ModsHud_Publish();
    state.counters["ratio"] = ReferenceUs([] { ModsHud_Publish(); }) / reference;
    Bench_Budget(state, kPublishRatio * reference);
    auto read = std::make_unique<ModsHud>();
    if (Mods_HudRead(read.get()) != 1 || read->cmd[kModsHudCmds - 1].f[0] != kModsHudCmds - 1)
        state.SkipWithError("the published list is not the built one");
    Mods_ResetForTest();
}
BENCHMARK(BM_HudPublishOfAFullList);

}  // namespace
