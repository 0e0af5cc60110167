// Translation on the drawing paths: one game string of 40 units looked up in a catalogue of
// 20,000 rows (budget 1 us); the first line asked of a 300-line text table, which compares the
// whole table with its group (budget 30 us); an online text that no row of the online text table holds, for
// the Spanish profile (budget 20 us).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/tr_catalog_files.h"
#include "bench_budget.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/ui_text.h"

namespace {
const int kRows = 20000;
const int kGroupLines = 300;

// A 40-unit English text, distinct per row.
std::string Source(int i) {
    std::string s = "Menu line number " + std::to_string(100000 + i) + " of the options";
    s.resize(40, '.');
    return s;
}

bool Load() {
    static int loaded = -1;
    if (loaded >= 0) return loaded != 0;
    loaded = 0;
    char dir[] = "/tmp/ui-text-bench-XXXXXX";
    if (!mkdtemp(dir)) return false;
    std::vector<trfile::Entry> rows;
    for (int i = 0; i < kRows; i++) {
        int group = i / kGroupLines;
        rows.emplace_back("table" + std::to_string(group) + "/" + std::to_string(i % kGroupLines), Source(i),
                          "Traducida " + Source(i));
    }
    std::string json = trfile::Catalog("es", "Espa\xc3\xb1ol", rows);
    std::string path = std::string(dir) + "/translations/ui/es.json";
    std::filesystem::create_directories(std::string(dir) + "/translations/ui");
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fwrite(json.data(), 1, json.size(), f);
    fclose(f);
    loaded = UiText_Load(dir, "es") && UiText_Active();
    std::filesystem::remove_all(dir);
    return loaded != 0;
}

void BM_UiTextTranslateString(benchmark::State &state) {
    if (!Load()) return state.SkipWithError("the catalogue did not load");
    std::vector<std::vector<u16>> probes;
    for (int i = 0; i < 256; i++) probes.push_back(trfile::Game(Source(i * 77 % kRows)));
    size_t n = 0;
    for (auto _ : state) {
        const u16 *t = UiText_TranslateString(probes[n++ & 255].data());
        benchmark::DoNotOptimize(t);
    }
    Bench_Budget(state, 1);
}
BENCHMARK(BM_UiTextTranslateString);

void BM_UiTextTranslateLine(benchmark::State &state) {
    if (!Load()) return state.SkipWithError("the catalogue did not load");
    std::vector<std::string> lines;
    for (int i = 0; i < kGroupLines; i++) lines.push_back(Source(3 * kGroupLines + i));
    // Two copies at different places: every call meets a table other than the last one, as the
    // first line asked of a new table does.
    const trfile::Table tables[2] = {trfile::TextTable(lines), trfile::TextTable(lines)};
    int line = 0;
    for (auto _ : state) {
        const trfile::Table &table = tables[line & 1];
        const u16 *t = UiText_TranslateLine(table.data(), line, table.line(line));
        benchmark::DoNotOptimize(t);
        line = (line + 1) % kGroupLines;
    }
    Bench_Budget(state, 30);
}
BENCHMARK(BM_UiTextTranslateLine)->Unit(benchmark::kMicrosecond);

void BM_PortOnlineTextMiss(benchmark::State &state) {
    // A Spanish data folder, so the texts go through the table.
    char dir[] = "/tmp/online-text-bench-XXXXXX";
    if (!mkdtemp(dir)) return state.SkipWithError("no temporary folder");
    std::string lang = std::string(dir) + "/.krv-language";
    if (FILE *f = fopen(lang.c_str(), "wb")) {
        fputs("es", f);
        fclose(f);
    }
    setenv("QOR_DATA", dir, 1);
    Port_GameProfileResetForTest();
    if (Port_GameProfileEnglish()) return state.SkipWithError("the profile is not Spanish");
    const char *text = "A text of an online screen that no row of the table holds";
    for (auto _ : state) benchmark::DoNotOptimize(PortOnline_Text(text));
    std::filesystem::remove_all(dir);
    Bench_Budget(state, 20);
}
BENCHMARK(BM_PortOnlineTextMiss);
}  // namespace
