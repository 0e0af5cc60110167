// The online hub's page frame over the real text service (DejaVu Sans as the menu font) and the
// real packet buffers: an unchanged help caption must cost at most a tenth of one that is wrapped
// anew (a font change each frame), and large text of a line the service holds at most six times one
// sprite packet. Each benchmark measures its reference in the same run and takes the budget from
// it ("ratio": measured time over the reference's).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "bench_menu_world.h"
#include "gfx/dma.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"

namespace {

constexpr double kUnchangedShare = 0.1, kCachedTextSprites = 6.0;
constexpr int kReferenceRuns = 50, kReferenceBatch = 200;
constexpr const char *kCaption =
    "Create an online tournament for up to 32 players. Follow the bracket and watch the matches as they are "
    "played, round after round.";

// The best of a number of timed batches, per call: one call of a sprite is shorter than the
// clock's own step, so each sample times a batch.
template <typename Fn>
double ReferenceUs(Fn fn) {
    double best = 1e30;
    for (int k = 0; k < kReferenceRuns; k++) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kReferenceBatch; i++) fn();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
                          kReferenceBatch;
        best = us < best ? us : best;
    }
    return best;
}

// The menu font: DejaVu Sans through a fonts list of its own, and the data profile settled as at
// the game's start.
bool FontReady() {
    static const bool ready = [] {
        const char *tmp = getenv("ZARNOTH_TEST_TMP");
        const std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "mko_frame_bench";
        std::filesystem::create_directories(dir / "fonts");
        std::filesystem::remove(dir / "fonts/dv.ttf");
        if (symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", (dir / "fonts/dv.ttf").c_str()) != 0)
            return false;
        FILE *f = fopen((dir / "fonts/fonts.tsv").c_str(), "w");
        if (!f) return false;
        fputs("dv.ttf\tDejaVu\t7\n", f);
        fclose(f);
        setenv("QOR_FONTS", (dir / "fonts").c_str(), 1);
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        // The game's start-up settles the data profile once; asked before it, every text looks
        // at the data folder again.
        Port_GameProfileInit();
        return PortMko_TextIdLiteral("Ready", 1) >= 256;
    }();
    return ready;
}

unsigned sGeneration;
const char *Caption() { return kCaption; }
unsigned Generation() { return sGeneration; }

void BM_HelpCaptionUnchanged(benchmark::State &state) {
    BenchMenu_Reset();
    if (!FontReady()) return state.SkipWithError("fonts-dejavu-core is needed");
    MkoNeighbours n = PortMko_Neighbours();
    n.help = Caption;
    n.textGeneration = Generation;
    PortMko_SetNeighboursForTest(&n);
    Ps_PageSet();
    const auto rewrap = [] {
        Dma_ResetBuffers();
        sGeneration++;
        Mk_DrawHelpCaption();
    };
    const auto unchanged = [] {
        Dma_ResetBuffers();
        Mk_DrawHelpCaption();
    };
    const double reference = ReferenceUs(rewrap);
    unchanged();
    for (auto _ : state) unchanged();
    state.counters["ratio"] = ReferenceUs(unchanged) / reference;
    Bench_Budget(state, kUnchangedShare * reference);
    PortMko_SetNeighboursForTest(nullptr);
}
BENCHMARK(BM_HelpCaptionUnchanged)->Unit(benchmark::kMicrosecond);

void BM_TextOfACachedLine(benchmark::State &state) {
    BenchMenu_Reset();
    if (!FontReady()) return state.SkipWithError("fonts-dejavu-core is needed");
    Ps_PageSet();
    const f32 x = f32::fromInt(40), y = f32::fromInt(100), scale = kOne, width = f32::fromInt(300);
    const auto sprite = [&] {
        Dma_ResetBuffers();
        Ps_Sprite(MKO_KIT_WINDOW, x, y, x + width, y + width, kZero, kZero, kOne, kOne, 0x808080, 128);
    };
    const auto text = [&] {
        Dma_ResetBuffers();
        Ps_Text(x, y, "Quick Match", scale, width, 1);
    };
    const double reference = ReferenceUs(sprite);
    text();
    for (auto _ : state) text();
    state.counters["ratio"] = ReferenceUs(text) / reference;
    Bench_Budget(state, kCachedTextSprites * reference);
}
BENCHMARK(BM_TextOfACachedLine)->Unit(benchmark::kMicrosecond);

}  // namespace
