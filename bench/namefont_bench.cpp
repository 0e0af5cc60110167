// Name font: the three styles cut from 36 stage strips and twice 24 song strips, then lent
// between sizes (budget 300 ms, the whole build that runs once per process).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/name_sheet_files.h"
#include "bench_budget.h"
#include "menutext/namefont.h"

namespace {
const char *const kWords[] = {"HIDDEN", "Temple", "MIRE", "Port", "RED", "Dunes", "Lost", "HARBOR", "Prime", "Tower"};

// Name i joins words (i + seed) % 10 and (i * 3 + seed + 1) % 10: with seed 0, i = 1 gives words 1
// and 4, "Temple RED". Both indices repeat after ten steps, so a longer list holds only ten
// different names.
std::vector<std::string> Names(int n, int seed) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back(std::string(kWords[(i + seed) % 10]) + " " + kWords[(i * 3 + seed + 1) % 10]);
    return out;
}

// Gives style s heap copies of its own. Every sheet must hold at least kNfSheetBytes, since that
// much is read whatever its size.
void Put(NfBuilder *b, int s, const std::vector<std::vector<uint8_t>> &sheets) {
    for (size_t i = 0; i < sheets.size(); i++) {
        b->sheet[s][i] = static_cast<u8 *>(malloc(kNfSheetBytes));
        memcpy(b->sheet[s][i], sheets[i].data(), kNfSheetBytes);
    }
    b->sheetCount[s] = static_cast<int>(sheets.size());
}

void BM_NameFontBuild(benchmark::State &state) {
    nffix::Face face;
    if (!face.ok) return state.SkipWithError("fonts-dejavu-core is needed");
    const std::vector<std::string> stage = Names(36, 0), song = Names(24, 5);
    std::vector<std::vector<uint8_t>> stageStrips, songStrips;
    for (const std::string &n : stage) stageStrips.push_back(nffix::Strip(face, n, 64));
    for (const std::string &n : song) songStrips.push_back(nffix::Strip(face, n, 32));
    const auto stageSheets = nffix::Sheets(stageStrips, 64, 9), songSheets = nffix::Sheets(songStrips, 32, 3);
    // These pointers borrow from the strings in stage and song, which must stay unchanged while
    // the loop runs.
    std::vector<const char *> ps, pg;
    for (const std::string &n : stage) ps.push_back(n.c_str());
    for (const std::string &n : song) pg.push_back(n.c_str());
    for (auto _ : state) {
        // Filling the builder and freeing it stay off the clock, so the time covers just the
        // builds and the lending.
        state.PauseTiming();
        NfBuilder b{};
        Put(&b, 0, stageSheets);
        Put(&b, 1, songSheets);
        Put(&b, 2, songSheets);
        state.ResumeTiming();
        // The operands of + may run in any order, but all three builds end before the first lend.
        // Styles 1 and 2 get identical input.
        const int ok = style_build(&b, 0, ps.data(), 36, 64) + style_build(&b, 1, pg.data(), 24, 32) +
                       style_build(&b, 2, pg.data(), 24, 32);
        // Each pair joins a 64-high style with a 32-high one.
        style_lend(&b, 0, 1);
        style_lend(&b, 1, 0);
        style_lend(&b, 2, 0);
        if (ok != 3) return state.SkipWithError("a style was not usable");
        state.PauseTiming();
        nf_builder_free(&b);
        state.ResumeTiming();
    }
    Bench_Budget(state, 300000);
}
BENCHMARK(BM_NameFontBuild)->Unit(benchmark::kMillisecond);
}  // namespace
