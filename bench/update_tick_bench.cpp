// The update scheduler's cost per presented picture (budget 2 us): a download under way in an
// offline menu, the busiest ordinary path (status copy, offline-menu and online checks, no step
// due), on a headless overlay.
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "bench_overlay_world.h"
#include "overlay/ui_core.h"
#include "overlay/ui_update.h"

namespace {
// The clock and the status live at file scope so that the lambdas below can read them without
// captures.
u64 sNow = 100000;
UpdateStatus sStatus;

UiUpdateNeighbours Updater() {
    // Starts from the real table, so an entry not replaced below keeps its real function.
    UiUpdateNeighbours n = Ui_UpdRealNeighbours();
    n.status = [](UpdateStatus *out) { *out = sStatus; };
    // These do nothing, so a tick that asked for one would start no real work.
    n.check = n.recheck = n.download = n.install = [] {};
    n.relaunch = [] { return 0; };
    n.lastResult = [](const char **version) {
        *version = nullptr;
        return 0;
    };
    n.maintenance = [](int) { return 0; };
    n.onlineRequired = [] { return 0; };
    n.videoDriver = []() -> const char * { return "dummy"; };
    n.gameMode = [] { return -1; };
    n.menuScreen = [] { return 5; };
    n.lobbyActive = n.tagNetwork = [] { return 0; };
    n.progressUnsaved = [] { return 0; };
    // Hands back the caller's default, so settings stored on the machine cannot change the result.
    n.setting = [](const char *, int def) { return def; };
    n.writeSettings = n.quit = [] {};
    return n;
}

void BM_UpdateTick(benchmark::State &state) {
    // Static, because the overlay is given the address of the table.
    static UiNeighbours n;
    n = BenchUi_QuietNeighbours([] { return sNow; });
    Ui_SetNeighboursForTest(&n);
    static UiUpdateNeighbours u;
    u = Updater();
    Ui_SetUpdateNeighboursForTest(&u);
    // Both tables are set before the start and removed only after the stop, so the overlay never
    // runs without them.
    Ui_StartHeadlessForTest(1920, 1080);
    sStatus.state = UPD_DOWNLOADING;
    sStatus.canInstall = 1;
    sStatus.got = 1 << 20;
    sStatus.total = 40 << 20;
    snprintf(sStatus.latest, sizeof sStatus.latest, "0.1.40");
    for (auto _ : state) {
        // Time moves on by one per tick and is not reset between runs, so it never goes backwards.
        sNow++;
        Ui_UpdateTick(sNow);
        benchmark::DoNotOptimize(Ui_S().updPromptQueued);
    }
    Ui_StopHeadlessForTest();
    Ui_SetUpdateNeighboursForTest(nullptr);
    Ui_SetNeighboursForTest(nullptr);
    Bench_Budget(state, 2);
}
BENCHMARK(BM_UpdateTick);
}  // namespace
