// Script mods: the instruction budget's count hook must cost a mod's arithmetic at most a tenth
// more than the same loop in a state without the hook, publishing a full HUD list at most twice a
// plain copy of its used parts, and a blank of one mod whose hooks return at once (in a battle:
// the whole game table built) at most 20 times a blank with no mods. Each benchmark measures its
// reference in the same run and takes the budget from it ("ratio": measured time over the
// reference's).
#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_budget.h"
#include "mods/mods_internal.h"
#include "port/core/env.h"
#include "port/overlay/fight_panels.h"

namespace {

constexpr const char *kLoop = "local s = 0 for k = 1, 100000 do s = s + (k * 3) % 7 end return s";
constexpr double kHookRatio = 1.1, kPublishRatio = 2.0, kIdleModRatio = 20.0;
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
    auto list = std::make_unique<ModsHud>();
    ModsHud &b = *list;
    b.count = kModsHudCmds;
    b.chars = kModsHudText;
    b.points = kModsHudPoints;
    b.colours = kModsHudColours;
    for (int k = 0; k < kModsHudCmds; k++) b.cmd[k].f[0] = static_cast<float>(k);
    ModsHud_BuildForTest(b);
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

namespace {

// A duel of two full teams as the game side reads it, no session.
FpState sDuel;
int One() { return 1; }
int Zero() { return 0; }
int MinusOne() { return -1; }
int Same(int a) { return a; }
int Other(int a) { return a ^ 1; }
int Allied(int a, int b) { return a == b; }
int Full(int) { return 100; }
int None(int) { return 0; }
int Panels(FpState *out) {
    *out = sDuel;
    return 1;
}
int NoTag(TagHudState *out) {
    *out = TagHudState{};
    return 0;
}
int Fighter(int a, f32 pos[3], f32 *yaw) {
    for (int k = 0; k < 3; k++) pos[k] = f32::fromInt(a + k);
    *yaw = kHalf;
    return 1;
}
int CameraFighter(int, int *cut, f32 target[3]) {
    *cut = 0;
    for (int k = 0; k < 3; k++) target[k] = kZero;
    return 1;
}
void Forget() {}
constexpr PortModsSource kDuel = {
    .battleActive = One,
    .panels = Panels,
    .tagPanels = NoTag,
    .fighter = Fighter,
    .cameraFighter = CameraFighter,
    .forgetNatural = Forget,
    .splitScreen = Zero,
    .humanSide = Zero,
    .tagActive = Zero,
    .tagCount = Zero,
    .viewActor = Zero,
    .target = Other,
    .splitView = Same,
    .fusionView = Same,
    .fusionAbsent = None,
    .allied = Allied,
    .hp = Full,
    .netSession = Zero,
    .netActive = Zero,
    .netMe = Zero,
    .netView = MinusOne,
    .hudSwap = Zero,
    .tagNetwork = Zero,
    .tagLocal = Zero,
    .spectatorMode = Zero,
};

// Points the mods at a fresh folder holding `script` as mod "idle" (none when empty), switched on.
bool UseMods(const std::string &root, const char *script) {
    std::error_code e;
    std::filesystem::remove_all(root, e);
    std::filesystem::create_directories(root + "/mods/idle", e);
    if (e) return false;
    if (script) {
        FILE *f = fopen((root + "/mods/idle/mod.lua").c_str(), "w");
        FILE *on = fopen((root + "/qor_mods.txt").c_str(), "w");
        if (!f || !on) return false;
        fputs(script, f);
        fputs("idle=1\n", on);
        fclose(f);
        fclose(on);
    } else {
        std::filesystem::remove_all(root + "/mods/idle", e);
    }
    setenv("QOR_MODS", (root + "/mods").c_str(), 1);
    setenv("QOR_MODS_SETTINGS", (root + "/qor_mods.txt").c_str(), 1);
    Port_EnvResetForTest();
    Mods_ResetForTest();
    PortMods_GameTick();  // the load, the settings file, the first publication
    return true;
}

void BM_BlankOfOneIdleModInABattle(benchmark::State &state) {
    for (FpSide &side : sDuel.side) {
        side.found = 1;
        side.count = kFpMembers;
        for (int k = 0; k < kFpMembers; k++) side.m[k] = FpMember{1, k, 0, 100, 100, ""};
        for (int k = 0; k < kFpMoves; k++) snprintf(side.moves[k].name, kFpMoveName, "Move %d", k);
    }
    sDuel.battle = sDuel.gauges = 1;
    PortMods_SetSourceForTest(&kDuel);
    char tmpl[] = "/tmp/zarnoth-mods-bench-XXXXXX";
    const char *made = mkdtemp(tmpl);
    const std::string root = made ? made : "";
    if (!made || !UseMods(root, nullptr)) {
        state.SkipWithError("no mods folder");
        return;
    }
    const double reference = ReferenceUs([] { PortMods_GameTick(); });
    if (!UseMods(root, "return { on_frame = function(g) end, on_hud = function(h, g) end }\n") || !ModsList_Runs(0)) {
        state.SkipWithError("the idle mod did not load");
        return;
    }
    for (auto _ : state) PortMods_GameTick();
    state.counters["ratio"] = ReferenceUs([] { PortMods_GameTick(); }) / reference;
    Bench_Budget(state, kIdleModRatio * reference);
    if (Mods_Dead(0)) state.SkipWithError("the idle mod was stopped");
    Mods_ResetForTest();
    PortMods_SetSourceForTest(nullptr);
    std::error_code e;
    std::filesystem::remove_all(root, e);
}
BENCHMARK(BM_BlankOfOneIdleModInABattle);

}  // namespace
