// The headless battle frame of the synthetic data set's duel (the loop's pass without the blank
// wait, computer fighters that walk, strike and take blows), shared by battle_frame_bench and the
// programs whose budgets are shares of that frame, measured in their own run.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "../tests/support/synthetic_data.h"
#include "../tests/support/test_support.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "maths/rand.h"
#include "port/console/dma_channel.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/core/startup_list.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/startup.h"
#include "sys/stream.h"
#include "vu0/vu0.h"

#include "bench_budget.h"

namespace battle_frame {
inline void NoGif(u32, u32, int) {}
inline void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};
const StreamNeighbours kSilent = {
    [](ADXT, int, int) {},
    [](ADXT, int) {},
    [](ADXT) { return 0; },
    [](ADXT, int) {},
    [](ADXT) {},
    [](ADXT) { return 0; },
    [](int) {},
    [](ADXT, const char *) {},
    [](ADXT, int) {},
    [] {},
    [](int) {},
    [](int, int) { return 0; },
    [] { return 0; },
};

// Frames run before timing: the opening poses are over and blows have landed.
constexpr int kWarmUpFrames = 900;
// The demo battle's time limit: about nine hours of frames.
constexpr s16 kClockSeconds = 32000;
// Timed frames between the health top-ups: blows take about a fifth of the set's health in 500.
constexpr int kTopUpFrames = 500;

inline SaveData gBenchSave;

inline void Map() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    Heap_ResetForTest();
}

// The set's folder, removed as the program ends (no test listener sweeps it here).
inline std::string gSetDir;
inline void RemoveSet() {
    std::error_code ignored;
    std::filesystem::remove_all(gSetDir, ignored);
}

// The set written once per program; its game files are what the battle's load reads, and its
// start-up list fills this program's tables (the stat curves, the fast sine's terms, ...) as it
// fills the game's.
inline const std::string &DataRoot() {
    static const std::string root = [] {
        const std::string dir = Test_TempDir("battle-frame-bench");
        gSetDir = dir;
        std::atexit(RemoveSet);
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        synth::WriteDataSet(dir, n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string());
        Port_LoadStartupList(dir + "/Zarnoth.dat", dir + "/gamedata");
        return dir + "/gamedata";
    }();
    return root;
}

// The set's duel as the attract demo sets it up (both sides computer fighters with every
// technique), its clock far beyond any run.
inline void SetUpSyntheticDuel() {
    std::memset(Port_Ptr<void>(0x10008000), 0, 0x7000);
    std::memset(Port_Ptr<void>(0x1000E000), 0, 0x100);
    std::memset(&gBenchSave, 0, sizeof gBenchSave);
    gSaveData.set(&gBenchSave);
    Vu0_Init();
    Rand_ResetForTest();
    Port_Srand(1);
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    Fade_ResetForTest();
    Port_DmaSetTargetsForTest(&kNoChip);
    Stream_SetNeighboursForTest(&kSilent);
    BtlChar_ResetForTest();
    // The start-up's file steps: the partitions, then the boot resources (the common battle pack
    // with the computer's data, the common bank) and the file requests.
    File_Init();
    Common_Init();
    Common_LoadBoot();
    Common_Reload();
    Job_Init();
    File_InitRequests();
    Battle_ClearWork();
    gBattleTimeLimitTbl[5] = kClockSeconds;
    BattleSetup_SetRule(0, 7, 8, 5, 4, synth::kStage, 0);
    for (int side = 0; side < 2; side++) {
        BattleSetup_SetSide(side, 2, side, 1, 1, 1, 0, nullptr);
        BattleSetup_SetMember(side, 0, synth::kCharas[side], side, 0, 13, F32(0x42C80000), nullptr);
    }
    BattleSetup_Finish();
}

// The health every actor lost since `start`, given back.
inline s64 TopUp(int actors, const int *start) {
    s64 lost = 0;
    for (int a = 0; a < actors; a++) {
        const int hp = BtlCharApi_GetHp(a);
        lost += start[a] - hp;
        if (hp < start[a]) BtlCharApi_AddHealth(a, start[a] - hp);
    }
    return lost;
}

// The actors whose action differs from the one they had at the last call.
inline int ActionChanges(int actors) {
    static int last[10];
    int n = 0;
    for (int a = 0; a < actors; a++) {
        const BtlChar *c = BtlChar_Get(a);
        const int act = c ? c->act.current : -1;
        n += act != last[a];
        last[a] = act;
    }
    return n;
}

// The actors whose health fell since the last call (a blow landed on each), with their health
// now kept for the next call.
inline int HealthFalls(int actors, int *last) {
    int n = 0;
    for (int a = 0; a < actors; a++) {
        const int hp = BtlCharApi_GetHp(a);
        n += hp < last[a];
        last[a] = hp;
    }
    return n;
}

// The calling thread's CPU time in microseconds.
inline double BattleFrame_ThreadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// The benchmark of `state.range(0)` actors; *cpuUsPerFrame (when given) gets the thread's CPU time
// per timed frame, for programs whose budgets are shares of this frame.
inline void BattleFrame_Run(benchmark::State &state, double *cpuUsPerFrame = nullptr) {
    const int actors = static_cast<int>(state.range(0));
    setenv("KRV_TAG_ACTOR_TEST", std::to_string(actors).c_str(), 1);
    setenv("QOR_DATA", DataRoot().c_str(), 1);
    Port_EnvResetForTest();
    Port_FileResetForTest();
    Map();
    SetUpSyntheticDuel();
    Battle_Init();
    if (TagBattle_Count() != actors) state.SkipWithError("the battle did not start with the asked actors");
    int frames = 0, ended = 0;
    for (int f = 0; f < kWarmUpFrames && !ended; f++) {
        ended = Battle_Frame(&frames);
        Dma_Flush();
    }
    int hpBefore[10] = {};
    for (int a = 0; a < actors; a++) hpBefore[a] = BtlCharApi_GetHp(a);
    ActionChanges(actors);
    int hpLast[10] = {};
    HealthFalls(actors, hpLast);
    s64 lost = 0, moves = 0, blows = 0;
    const double cpuStart = BattleFrame_ThreadCpuUs();
    for (auto _ : state) {
        ended |= Battle_Frame(&frames);
        Dma_Flush();
        moves += ActionChanges(actors);
        blows += HealthFalls(actors, hpLast);
        if (frames % kTopUpFrames == 0) {
            // Health back to the start every so often (untimed), so the fight never nears an end.
            state.PauseTiming();
            lost += TopUp(actors, hpBefore);
            HealthFalls(actors, hpLast);
            state.ResumeTiming();
        }
    }
    if (cpuUsPerFrame && state.iterations() > 0)
        *cpuUsPerFrame = (BattleFrame_ThreadCpuUs() - cpuStart) / static_cast<double>(state.iterations());
    // The frames timed were frames of a fight: the fighters acted, blows landed, and no side won.
    lost += TopUp(actors, hpBefore);
    state.counters["health_lost"] = static_cast<double>(lost);
    state.counters["action_changes"] = static_cast<double>(moves);
    state.counters["blows"] = static_cast<double>(blows);
    if (ended) state.SkipWithError("the battle ended while timed");
    else if (state.iterations() >= 300 && moves <= 0) state.SkipWithError("no fighter changed its action");
    else if (state.iterations() >= 300 && (lost <= 0 || blows <= 0)) state.SkipWithError("no blow landed");
    Battle_Term();
    Stream_SetNeighboursForTest(nullptr);
    Port_DmaSetTargetsForTest(nullptr);
    gSaveData = GamePtr<SaveData>();
    unsetenv("KRV_TAG_ACTOR_TEST");
    unsetenv("QOR_DATA");
    Port_EnvResetForTest();
    Port_FileResetForTest();
    Bench_Budget(state, actors > 2 ? 800 : 250);
}
}  // namespace battle_frame
