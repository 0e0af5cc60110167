// One headless battle frame (the loop's pass without the blank wait) of the synthetic data set's
// duel, where the computer fighters walk, strike and take blows, with 2 and with 10 actors; and the
// battle pool's allocation. Budgets: 0.25 ms for 2 actors, 0.8 ms for 10 (eight re-simulated frames
// and a present fit a blank).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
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

namespace {
void NoGif(u32, u32, int) {}
void NoVif(u32, int) {}
constexpr PortDmaTargets kNoChip = {NoGif, NoVif};
const StreamNeighbours kSilent = {
    [](ADXT, int, int) {}, [](ADXT, int) {}, [](ADXT) { return 0; }, [](ADXT, int) {}, [](ADXT) {},
    [](ADXT) { return 0; }, [](int) {}, [](ADXT, const char *) {}, [](ADXT, int) {}, [] {}, [](int) {},
    [](int, int) { return 0; }, [] { return 0; },
};

// Frames run before timing: the opening poses are over and blows have landed.
constexpr int kWarmUpFrames = 900;
// The demo battle's time limit: about nine hours of frames.
constexpr s16 kClockSeconds = 32000;
// Timed frames between the health top-ups: blows take about a fifth of the set's health in 500.
constexpr int kTopUpFrames = 500;

SaveData gBenchSave;

void Map() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    Heap_ResetForTest();
}

// The set's folder, removed as the program ends (no test listener sweeps it here).
std::string gSetDir;
void RemoveSet() {
    std::error_code ignored;
    std::filesystem::remove_all(gSetDir, ignored);
}

// The set written once per program; its game files are what the battle's load reads, and its
// start-up list fills this program's tables (the stat curves, the fast sine's terms, ...) as it
// fills the game's.
const std::string &DataRoot() {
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
void SetUpSyntheticDuel() {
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
s64 TopUp(int actors, const int *start) {
    s64 lost = 0;
    for (int a = 0; a < actors; a++) {
        const int hp = BtlCharApi_GetHp(a);
        lost += start[a] - hp;
        if (hp < start[a]) BtlCharApi_AddHealth(a, start[a] - hp);
    }
    return lost;
}

// The actors whose action differs from the one they had at the last call.
int ActionChanges(int actors) {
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
int HealthFalls(int actors, int *last) {
    int n = 0;
    for (int a = 0; a < actors; a++) {
        const int hp = BtlCharApi_GetHp(a);
        n += hp < last[a];
        last[a] = hp;
    }
    return n;
}

// Arg: the actors (the battle's own switch for independent actors sets more than two).
void BM_BattleUpdateAndDraw(benchmark::State &state) {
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
BENCHMARK(BM_BattleUpdateAndDraw)->Arg(2)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_PoolAlloc(benchmark::State &state) {
    Map();
    TagBattle_SetCountForSetup(2);
    BtlPool_Init(0);
    const s32 size = static_cast<s32>(state.range(0));
    const BtlPoolSlot *slot = BtlPool_GetSlot(1);
    for (auto _ : state) {
        if (slot->used + size > slot->size) BtlPool_Reset(1);
        benchmark::DoNotOptimize(BtlPool_Alloc(1, size));
    }
    BtlPool_Term();
}
BENCHMARK(BM_PoolAlloc)->Arg(64)->Arg(1000);
}  // namespace
