// Presentation side channels: one blank's fight-panel publication with ten tag actors, one reader's
// copy of the duel snapshot, and one clip's layout question on a ruled screen.
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/menu_parts.h"

namespace {

// UTF-16 text led by a 0xFEFF mark: each line gets two units of value 1 in front and a newline
// behind, and a single 0 closes the whole. The seven lines make 83 units, and Fighter reports that
// count with the closing 0 included.
std::vector<u16> sSkill = [] {
    std::vector<u16> t = {0xFEFF};
    for (const char *line : {"title", "*123Final Flash", "plain", "*123Big Bang", "*123Rush", "*123Wave", "*123Ray"}) {
        t.push_back(1), t.push_back(1);
        for (const char *c = line; *c; c++) t.push_back(static_cast<u16>(*c));
        t.push_back('\n');
    }
    t.push_back(0);
    return t;
}();

int One() { return 1; }
int Ten() { return 10; }
int Zero() { return 0; }
int Same(int v) { return v; }
int Never(int) { return 0; }
// Sides go by parity: actors 2 and 8 are allied, 2 and 3 are not.
int Allied(int a, int b) { return (a & 1) == (b & 1); }
// Accepts actors 0 to 9, matching Ten; any other index returns 0 and leaves *v unwritten.
int Fighter(int actor, FpFighterView *v) {
    if (actor < 0 || actor >= 10) return 0;
    *v = FpFighterView{};
    v->count = 3;
    for (int i = 0; i < 3; i++) v->m[i] = {1, 300 + i, 0, 100, 100};  // ids past the portraits: no file lookups
    v->liveChara = -1;
    v->switchTarget = 1;
    v->skill = sSkill.data();
    v->skillUnits = static_cast<int>(sSkill.size());
    return 1;
}
// Filled by position, so the order must follow the struct's fields: many entries share a
// signature, and swapping two of those still compiles.
const PortPanelsSource kSource = {One,  One,    Ten,   Zero,    Same, Zero, Same,   Same,
                                  Same, Allied, Never, Fighter, One,  Same, nullptr};

void BM_PanelsGameTick(benchmark::State &state) {
    PortPanels_SetSourceForTest(&kSource);
    PortPanels_ResetForTest();
    PortPanels_SetBattleActive(1);
    for (auto _ : state) PortPanels_GameTick();
    state.SetLabel("ten tag actors");
    Bench_Budget(state, 20);
}
BENCHMARK(BM_PanelsGameTick);

void BM_PanelsRead(benchmark::State &state) {
    PortPanels_SetSourceForTest(&kSource);
    PortPanels_ResetForTest();
    PortPanels_SetBattleActive(1);
    // One tick before the loop, so the reads being timed follow a publication.
    PortPanels_GameTick();
    FpState s;
    for (auto _ : state) benchmark::DoNotOptimize(PortPanels_Read(&s));
    Bench_Budget(state, 2);
}
BENCHMARK(BM_PanelsRead);

void BM_MenuClipPart(benchmark::State &state) {
    PortMenu_ResetForTest();
    PortMenu_SetMarkerSinkForTest([](int) {});
    Port_MenuPage(static_cast<int>(state.range(0)));
    const char *const names[] = {"mc_item_num_3", "mc_unruled_clip_name", "mc_bg_main", "mc_guide_window"};
    int i = 0;
    // The mask cycles through the four names, so the reported time is their average.
    for (auto _ : state) benchmark::DoNotOptimize(Port_MenuClipPart(names[i++ & 3], 100, 1));
    // Puts the page back to 0 so the next run doesn't inherit this one's.
    Port_MenuPage(0);
    state.SetLabel(state.range(0) == 38 ? "shop" : "select");
    Bench_Budget(state, 0.2);
}
BENCHMARK(BM_MenuClipPart)->Arg(38)->Arg(3);

}  // namespace
