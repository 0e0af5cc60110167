// The label catalogue's cache file, 640 lines read into records (budget 10 ms), and one label row of
// 512 x 64 texels drawn at resolution 4 with outline, outer band, bevel and shadow (budget 20 ms).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "menutext/font_face.h"
#include "menutext/menu_label.h"

namespace {
// Times two label steps on made-up input: reading a list built in memory, and drawing one row with
// a real font. Texts is the lookup handed to the list reader; it gives the id back as both strings
// and returns 1, so the run needs no text files.
int Texts(const char *id, int, const char **text, const char **original) {
    *text = *original = id;
    return 1;
}

void BM_LabelsTsv640(benchmark::State &state) {
    std::string list = "# QOR menu text v13: hash width height y row_height cap_height baseline\n";
    char line[512];
    for (int i = 0; i < kLabelsMax; i++) {
        snprintf(line, sizeof line,
                 "%016x\t512\t512\t%d\t32\t16\t24\t1\t4\t1000\t0\t512\t300\tffbe2f\tff2222\t000000\t0\t7c3025\t0\t-1"
                 "\t0\t000000\t1\t64180c\t0\t000000\t000000\t0\t0\t0\tgroup-%d/%d/%d\t%016x\n",
                 i * 7919, (i % 15) * 32, i / 64, i % 64, i % 16, i * 31);
        list += line;
    }
    static MenuLabelTable table;
    for (auto _ : state) {
        table.count = 0;
        MenuLabels_ReadList(list.data(), list.size(), 0, Texts, &table);
        benchmark::DoNotOptimize(table.count);
    }
    // Looks at the last pass: refused lines would leave the count short and make the time look
    // better than it is.
    if (table.count != kLabelsMax) state.SkipWithError("lines refused");
    Bench_Budget(state, 10000);
}
BENCHMARK(BM_LabelsTsv640)->Unit(benchmark::kMillisecond);

void BM_Row512x64Resolution4(benchmark::State &state) {
    FontFace face;
    // A nonzero result means the font could not be opened.
    if (FontFace_Open(&face, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        return state.SkipWithError("fonts-dejavu-core is needed");
    MenuLabel l{};
    l.width = l.rowWidth = 512;
    l.height = l.rowHeight = 64;
    l.cap = 30;
    l.baseline = 46;
    l.center = 1;
    l.margin = 8;
    l.widthMilli = 1000;
    l.top = 0xFFBE2F;
    l.bottom = 0xFF2222;
    l.outline = 0x7C3025;
    l.outlineBottom = 0x64180C;
    l.outlineMilli = 3000;
    l.outerMilli = 2000;
    l.outerColor = 0xFFEED8;
    l.bevelMilli = 1000;
    l.bevelLight = 0xA86C5B;
    l.bevelDark = 0x180603;
    l.shadow = 1;
    snprintf(l.text, sizeof l.text, "Replacement lettering of a stage name");
    for (auto _ : state) {
        MenuTextRow row;
        if (!menu_text_row(&face, &l, 4, &row)) return state.SkipWithError("not drawn");
        benchmark::DoNotOptimize(row.px);
        // The caller owns the row's pixels; without this free, memory would grow with every
        // iteration.
        free(row.px);
    }
    FontFace_Close(&face);
    Bench_Budget(state, 20000);
}
BENCHMARK(BM_Row512x64Resolution4)->Unit(benchmark::kMillisecond);
}  // namespace
