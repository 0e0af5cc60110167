// The settings window on a headless ImGui context: one frame of the window on its Controls tab
// (the bindings table of 26 rows, built into draw data; budget 1 ms), and one overlay text looked
// up in Spanish (budget 2 us).
#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "bench_overlay_world.h"
#include "overlay/ui_core.h"
#include "overlay/ui_settings.h"
#include "port/netplay/net_lobby.h"

namespace {
// The clock handed to the window through the neighbours' lambda; it moves only when the timed loop
// adds one per frame.
u64 sNow = 100000;
int sKeys[2][24], sPads[2][16], sOverlayKey = 58, sOverlayPad = -1, sChatKey = 43;
PortVideo sVideo{2, 0, 0, 1333, 0, 0, 60, 60, 1, 100, 100, 100, 100, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};

// Everything is answered from memory: setting and text return the caller's default, the save calls
// do nothing, and only setVideo keeps a change, which getVideo then returns.
UiSettingsServices Services() {
    UiSettingsServices s{};
    s.getVideo = [](PortVideo *v) { *v = sVideo; };
    s.setVideo = [](const PortVideo *v) { sVideo = *v; };
    s.setting = [](const char *, int def) { return def; };
    s.save = [](const char *, int) {};
    s.text = [](const char *, const char *def, char *out, int size) { snprintf(out, static_cast<size_t>(size), "%s", def); };
    s.textSave = [](const char *, const char *) {};
    s.write = [] {};
    s.padConnected = [] { return 0; };
    s.profileAvailable = [](int) { return 1; };
    // The mask keeps the row at 0 or 1 whatever player number is passed.
    s.keys = [](int p) { return sKeys[p & 1]; };
    s.pads = [](int p) { return sPads[p & 1]; };
    s.overlayKey = [] { return &sOverlayKey; };
    s.overlayPad = [] { return &sOverlayPad; };
    s.chatKey = [] { return &sChatKey; };
    s.saveBindings = [] {};
    s.lobbyView = [](PortLobbyView *out) {
        *out = PortLobbyView{};
        return 0;
    };
    s.lobbyDo = [](int, int, int) {};
    return s;
}

void BM_SettingsControlsFrame(benchmark::State &state) {
    static UiNeighbours n;
    // Filled again on each call, because the library may run this function several times while it
    // settles the iteration count.
    n = BenchUi_QuietNeighbours([] { return sNow; });
    n.netSpectating = [] { return 0; };
    n.dataLanguage = [] { return 1; };
    Ui_SetNeighboursForTest(&n);
    static UiSettingsServices sv;
    sv = Services();
    Ui_SetSettingsServicesForTest(&sv);
    Ui_StartHeadlessForTest(1920, 1080);
    // Both players get the same codes, 4 to 27; the pad bindings stay zero.
    for (int p = 0; p < 2; p++)
        for (int a = 0; a < 24; a++) sKeys[p][a] = 4 + a;
    Ui_SetOpen(true);
    Ui_S().forceTab = kTabControls;
    // Five untimed frames let the forced tab and first-frame work settle before timing.
    for (int i = 0; i < 5; i++) Ui_FrameBuild();
    for (auto _ : state) {
        sNow++;
        benchmark::DoNotOptimize(Ui_FrameBuild());
    }
    // Checked after the loop, so a time measured on another tab is reported as an error.
    if (Ui_SettingsS().tab != kTabControls) state.SkipWithError("the Controls tab is not the one shown");
    Ui_StopHeadlessForTest();
    Ui_SetSettingsServicesForTest(nullptr);
    Ui_SetNeighboursForTest(nullptr);
    // The budget is in microseconds: 1000 is the 1 ms frame.
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_SettingsControlsFrame);

void BM_F1Text(benchmark::State &state) {
    Ui_F1ResetForTest();
    Ui_F1SetLanguage(kF1Spanish);
    const char *const texts[] = {"Settings", "Controller %d (not connected)", "No row for this one", "Glow strength"};
    benchmark::DoNotOptimize(Ui_F1Text(texts[0]));  // the table is parsed once, before timing
    size_t i = 0;
    // The mask cycles through indexes 0, 1, 2, 3, 0 and relies on texts having exactly four
    // entries.
    for (auto _ : state) benchmark::DoNotOptimize(Ui_F1Text(texts[i++ & 3]));
    Ui_F1ResetForTest();
    Bench_Budget(state, 2);
}
BENCHMARK(BM_F1Text);
}  // namespace
