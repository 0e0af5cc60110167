// The mods' HUD on the overlay: drawing a published list of 4,096 rectangles (the list's limit)
// must cost at most 1.5 times 4,096 AddRect calls of the same rectangles on the same draw list.
// Both run in a headless ImGui frame of their own, so the frame's own cost is in both; the
// reference is measured in the same run, in turns with the list ("ratio": the fastest frames).
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "bench_budget.h"
#include "bench_overlay_world.h"
#include "mods/mods_internal.h"
#include "port/gs/video.h"
#include "port/mods/mods_ui.h"

namespace {

constexpr double kBudgetRatio = 1.5;
constexpr int kReferenceRuns = 200;
constexpr float kV = 720.0f / kModsHudHeight;

u64 Now() { return 1000; }

// Rectangle k of the list, in HUD units: a grid over the HUD.
void Place(int k, float *x, float *y) {
    *x = static_cast<float>(k % 64) * 9;
    *y = static_cast<float>(k / 64) * 7;
}

void Publish() {
    Mods_ResetForTest();
    ModsHud_Begin();
    static ModsHud b;
    for (int k = 0; k < kModsHudCmds; k++) {
        ModsCmd &c = b.cmd[k];
        c = ModsCmd{};
        c.kind = static_cast<u8>(ModsCmdKind::Rect);
        Place(k, &c.f[0], &c.f[1]);
        c.f[2] = 8, c.f[3] = 6, c.f[4] = 1;
        c.color = 0x20C0FFFFu;
    }
    b.count = kModsHudCmds;
    ModsHud_BuildForTest(b);
    ModsHud_Publish();
}

void Direct() {
    ImDrawList *dl = ImGui::GetBackgroundDrawList();
    const ImU32 col = __builtin_bswap32(0x20C0FFFFu);
    for (int k = 0; k < kModsHudCmds; k++) {
        float x, y;
        Place(k, &x, &y);
        const ImVec2 p(160 + kV * x, kV * y);
        dl->AddRect(p, ImVec2(p.x + kV * 8, p.y + kV * 6), col, 0, 0, kV);
    }
}

void InFrame(void (*fn)()) {
    ImGuiIO &io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    fn();
    ImGui::EndFrame();
}

double FrameUs(void (*fn)()) {
    const auto t0 = std::chrono::steady_clock::now();
    InFrame(fn);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

// The fastest frames of the two, measured in turns so that the machine's load weighs on both alike.
void FastestUs(void (*a)(), void (*b)(), double *aUs, double *bUs) {
    *aUs = *bUs = 1e30;
    for (int k = 0; k < kReferenceRuns; k++) {
        *aUs = std::min(*aUs, FrameUs(a));
        *bUs = std::min(*bUs, FrameUs(b));
    }
}

void BM_ModsHudOf4096Rectangles(benchmark::State &state) {
    const UiNeighbours n = BenchUi_QuietNeighbours(Now);
    Ui_SetNeighboursForTest(&n);
    Ui_StartHeadlessForTest(1280, 720);
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    gUiPresentX = 160, gUiPresentY = 0, gUiPresentW = 960, gUiPresentH = 720;
    Publish();
    InFrame(ModsUi_Draw);
    if (ImGui::GetBackgroundDrawList()->VtxBuffer.Size < kModsHudCmds * 4)
        state.SkipWithError("the list was not drawn");
    double reference, drawn;
    FastestUs(Direct, ModsUi_Draw, &reference, &drawn);
    for (auto _ : state) InFrame(ModsUi_Draw);
    state.counters["ratio"] = drawn / reference;
    Bench_Budget(state, kBudgetRatio * reference);
    Mods_ResetForTest();
    ModsUi_ResetForTest();
    gUiPresentX = gUiPresentY = gUiPresentW = gUiPresentH = 0;
    Ui_StopHeadlessForTest();
    Ui_SetNeighboursForTest(nullptr);
}
BENCHMARK(BM_ModsHudOf4096Rectangles);

}  // namespace
