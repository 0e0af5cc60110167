// The overlay's per-picture cost on a headless ImGui context (no back end): nothing shown, when
// no ImGui frame may start (budget 5 us); a busy frame with a notice, the chat window of six
// lines, the meter and two combat cards built into draw data (budget 0.5 ms).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "bench_overlay_world.h"
#include "overlay/ui_core.h"
#include "port/core/env.h"
#include "port/overlay/overlay_input.h"

namespace {
u64 sNow = 100000;
PortChatLine sLines[6];

UiNeighbours Neighbours(bool busy) {
    UiNeighbours n = BenchUi_QuietNeighbours([] { return sNow; });
    n.quitActive = [] { return 0; };
    if (busy) {
        n.netActive = [] { return 1; };
        n.netSpectating = [] { return 0; };
        n.chatEnabled = [] { return 1; };
        n.chatCount = [] { return 6; };
        n.chatLine = [](int i, PortChatLine *out) {
            *out = sLines[i];
            return 1;
        };
        n.netName = [](int, char *out, int cap) {
            snprintf(out, static_cast<size_t>(cap), "Player");
            return 1;
        };
    }
    return n;
}

void Start(bool busy) {
    static UiNeighbours n;
    n = Neighbours(busy);
    Ui_SetNeighboursForTest(&n);
    Ui_StartHeadlessForTest(1920, 1080);
    for (int i = 0; i < 6; i++) {
        snprintf(sLines[i].text, sizeof sLines[i].text, "good game, one more? line %d", i);
        sLines[i].atMs = sNow - 1000;
        sLines[i].mine = i % 2;
    }
}

void BM_FrameNothingShown(benchmark::State &state) {
    Start(false);
    for (auto _ : state) {
        sNow++;
        benchmark::DoNotOptimize(Ui_FrameBuild());
    }
    Ui_StopHeadlessForTest();
    Ui_SetNeighboursForTest(nullptr);
    Bench_Budget(state, 5);
}
BENCHMARK(BM_FrameNothingShown);

void BM_FrameBusy(benchmark::State &state) {
    setenv("QOR_METER", "1", 1);
    Port_EnvResetForTest();
    Start(true);
    const KrvProfileCard card{};
    for (auto _ : state) {
        sNow++;
        Port_UiNotice("Connection to the other player is slow");
        for (auto &l : sLines) l.atMs = sNow - 1000;
        if (!Ui_FrameBuild()) {
            state.SkipWithError("nothing was built");
            break;
        }
        // Two duel cards as the battle HUD shows them, on a frame of their own list.
        ImGui::NewFrame();
        ImDrawList *dl = ImGui::GetForegroundDrawList();
        Ui_CombatCard(dl, 200, 90, 222, 46, "Player one", card, false, 42, true);
        Ui_CombatCard(dl, 1720, 90, 222, 46, "Player two", card, true, 160, true);
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
    Ui_StopHeadlessForTest();
    Ui_SetNeighboursForTest(nullptr);
    unsetenv("QOR_METER");
    Port_EnvResetForTest();
    Bench_Budget(state, 500);
}
BENCHMARK(BM_FrameBusy);
}  // namespace
