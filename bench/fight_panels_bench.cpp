// The fight side panels on a headless overlay: both panels of a duel drawn with their portraits
// (budget 0.3 ms), and one portrait loaded into the art cache with its analysis (budget 15 ms).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "../tests/support/portrait_file.h"
#include "bench_budget.h"
#include "overlay/fight_panels_ui.h"
#include "overlay/ui_core.h"
#include "port/core/files.h"
#include "port/overlay/fight_panels.h"

namespace {
// Stands in for the overlay's clock through nowMs, so time moves only when BM_PanelsDraw adds to
// it.
u64 sNow = 100000;

int Yes() { return 1; }
int No() { return 0; }
int Two() { return 2; }
int Same(int a) { return a; }
int SameSide(int a, int b) { return a == b; }
int None(int) { return 0; }
int Fighter(int a, FpFighterView *v) {
    if (a < 0 || a > 1) return 0;
    *v = FpFighterView{};
    v->count = 1;
    // The second value is 4 for side 0 and 9 for side 1, five apart like the two portrait files
    // written by Start.
    v->m[0] = {1, 4 + 5 * a, 0, 100, 100};
    v->liveChara = -1;
    v->switchTarget = -1;
    return 1;
}
constexpr PortPanelsSource kSource = {Yes,  No,       Two,  No,      Same, No,   Same,   None,
                                      Same, SameSide, None, Fighter, Yes,  Same, nullptr};

// A data root with the two fighters' portraits, and the headless overlay with fake textures.
std::string Start() {
    static std::string root;
    if (root.empty()) {
        // A writable array, because mkdtemp replaces the X's in place. The static root keeps the
        // result, so later calls reuse the directory and its files.
        char dir[] = "/tmp/fight-panels-bench-XXXXXX";
        if (!mkdtemp(dir)) return "";
        root = dir;
        const std::string data = root + "/phnvus1";
        mkdir(data.c_str(), 0755);
        const std::string file = portraitfile::RedFigure();
        for (const char *name : {"/01823.bin", "/01828.bin"})
            if (FILE *f = fopen((data + name).c_str(), "wb")) {
                fwrite(file.data(), 1, file.size(), f);
                fclose(f);
            }
        setenv("QOR_DATA", root.c_str(), 1);
        Port_FileResetForTest();
    }
    // Static so that the pointer handed to the overlay stays valid after Start returns.
    static UiNeighbours n;
    n = Ui_RealNeighbours();
    n.nowMs = [] { return sNow; };
    // Takes ownership of the pixels and must free them; the constant handle 7 has no texture
    // behind it, so freeTexture has nothing to release.
    n.makeTexture = [](u8 *rgba, int, int) -> u64 {
        free(rgba);
        return 7;
    };
    n.freeTexture = [](u64) {};
    Ui_SetNeighboursForTest(&n);
    Ui_StartHeadlessForTest(1920, 1080);
    PortPanels_ArtResetForTest();
    PortPanels_FacesParse("", 0);
    return root;
}

// Undoes Start in reverse order: art, overlay, then hooks. The data directory stays for the next
// Start.
void Stop() {
    PortPanels_ArtResetForTest();
    Ui_StopHeadlessForTest();
    Ui_SetNeighboursForTest(nullptr);
}

void BM_PanelsDraw(benchmark::State &state) {
    Start();
    PortPanels_SetSourceForTest(&kSource);
    PortPanels_ResetForTest();
    PortPanels_DrawResetForTest();
    PortPanels_SetBattleActive(1);
    PortPanels_GameTick();
    // The list keeps a pointer to ImGui's shared data, so it is created after Start and deleted
    // before Stop.
    ImDrawList *dl = IM_NEW(ImDrawList)(ImGui::GetDrawListSharedData());
    bool drew = true;
    for (auto _ : state) {
        sNow += 16;
        // The reset also empties the clip stack, so a full-screen clip has to be pushed again each
        // frame.
        dl->_ResetForNewFrame();
        dl->PushClipRectFullScreen();
        // The draw call stands left of && so that it still runs after a failed frame, and one
        // failure keeps drew false.
        drew = FightPanels_Draw(dl, 240, 1680, 0, 1080, 240, 25) && drew;
        benchmark::DoNotOptimize(dl->VtxBuffer.Size);
    }
    if (!drew || !PortPanels_DrawnForTest(0).art || !PortPanels_DrawnForTest(1).art)
        state.SkipWithError("the panels were not drawn with their portraits");
    IM_DELETE(dl);
    PortPanels_SetBattleActive(0);
    PortPanels_ResetForTest();
    PortPanels_SetSourceForTest(nullptr);
    Stop();
    Bench_Budget(state, 300);
}
BENCHMARK(BM_PanelsDraw)->Unit(benchmark::kMicrosecond);

void BM_PortraitLoad(benchmark::State &state) {
    const std::string path = Start() + "/phnvus1/01823.bin";
    PortArtView v{};
    bool ok = true;
    double now = 1;
    for (auto _ : state) {
        // Dropping the cache inside the timed loop makes each pass load the portrait again instead
        // of finding the last one; the reset's own cost is part of the figure.
        PortPanels_ArtResetForTest();
        PortPanels_FacesParse("", 0);
        ok = PortPanels_ArtGet(path.c_str(), now += 1, &v) && ok;
    }
    if (!ok) state.SkipWithError("the portrait did not load");
    Stop();
    Bench_Budget(state, 15000);
}
BENCHMARK(BM_PortraitLoad)->Unit(benchmark::kMillisecond);

}  // namespace
