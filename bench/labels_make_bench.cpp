// The label catalogue over the synthetic set of menu archives (tests/support): the whole build of
// the three files (budget 2 s), then the renderer's hook on the largest catalogued sheet redrawn
// in DejaVu Sans with every row already cached (budget 2 ms a sheet, at scales 2 and 4), and a
// sheet of a catalogued size that no label comes from, turned away by its sampled digest
// (budget 20 us).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/label_disc_files.h"
#include "../tests/support/menu_text_state.h"
#include "bench_budget.h"
#include "menutext/menu_label.h"
#include "menutext/menu_labels_make.h"
#include "port/menutext/menu_text.h"

namespace {
// The folder of the run, removed at exit.
std::string sRoot;

struct World {
    bool ok = false;
    std::string why, data, text;
    std::vector<u8> sheet;  // the largest catalogued sheet, RGBA
    unsigned w = 0, h = 0;
    int labels = 0;
};

// The synthetic archives written once, the catalogue made once, DejaVu Sans listed for menu use.
World &TheWorld() {
    static World world = [] {
        World wd;
        static nffix::Face face;
        if (!face.ok) {
            wd.why = "fonts-dejavu-core is needed";
            return wd;
        }
        const char *tmp = getenv("ZARNOTH_TEST_TMP");
        const std::string root =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/labels_make_bench-" + std::to_string(getpid());
        sRoot = root;
        atexit([] { std::filesystem::remove_all(sRoot); });
        wd.data = root + "/data";
        wd.text = wd.data + "/game-text";
        const lbfix::Disc disc = lbfix::MakeDisc(face);
        lbfix::WriteDisc(disc, wd.data, wd.text);
        Test_WriteFile(root + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t1\n");
        if (symlink(nffix::DejaVuPath(), (root + "/fonts/DejaVuSans.ttf").c_str()) != 0) {
            wd.why = "cannot link the font";
            return wd;
        }
        setenv("QOR_DATA", wd.data.c_str(), 1);
        setenv("QOR_FONTS", (root + "/fonts").c_str(), 1);
        setenv("QOR_MENU_LANG", "en", 1);
        setenv("QOR_SETTINGS", (root + "/qor_settings.txt").c_str(), 1);
        Test_MenuTextResetAll();
        char msg[240] = "";
        if (MenuLabels_Make(wd.data.c_str(), wd.text.c_str(), 1, msg, sizeof msg) != MENU_LABELS_MADE) {
            wd.why = std::string("no catalogue: ") + msg;
            return wd;
        }
        // The sheet of the most texels among those the list names (most labels on a tie).
        const std::string tsv = [&] {
            FILE *f = fopen((wd.text + "/labels.tsv").c_str(), "rb");
            std::string s;
            char buf[65536];
            for (size_t n; f && (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
            if (f) fclose(f);
            return s;
        }();
        for (const auto &[key, textures] : disc.parts)
            for (const mlfix::Texture &t : textures) {
                const std::vector<uint8_t> rgba = mlfix::Rgba(t);
                char hex[17];
                snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(ml_fnv(rgba.data(), rgba.size())));
                int n = 0;
                for (size_t at = tsv.find(hex); at != std::string::npos; at = tsv.find(hex, at + 1)) n++;
                const unsigned texels = static_cast<unsigned>(t.w * t.h);
                if (!n || texels < wd.w * wd.h || (texels == wd.w * wd.h && n <= wd.labels)) continue;
                wd.sheet.assign(rgba.begin(), rgba.end());
                wd.w = static_cast<unsigned>(t.w), wd.h = static_cast<unsigned>(t.h), wd.labels = n;
            }
        if (wd.sheet.empty()) {
            wd.why = "no catalogued sheet";
            return wd;
        }
        Test_MenuTextResetAll();
        MenuText_SetFont(1);
        if (MenuText_GetFont() != 1) {
            wd.why = "DejaVu Sans was not chosen as menu font";
            return wd;
        }
        wd.ok = true;
        return wd;
    }();
    return world;
}

void BM_CatalogueBuild(benchmark::State &state) {
    World &wd = TheWorld();
    if (!wd.ok) return state.SkipWithError(wd.why.c_str());
    for (auto _ : state) {
        char msg[240] = "";
        if (MenuLabels_Make(wd.data.c_str(), wd.text.c_str(), 1, msg, sizeof msg) != MENU_LABELS_MADE)
            return state.SkipWithError(msg);
    }
    Bench_Budget(state, 2000000);
}
BENCHMARK(BM_CatalogueBuild)->Unit(benchmark::kMillisecond);

// A sheet uploaded again: its digests are taken anew, its rows come from the cache.
void BM_RenderCached(benchmark::State &state) {
    World &wd = TheWorld();
    if (!wd.ok) return state.SkipWithError(wd.why.c_str());
    const int scale = static_cast<int>(state.range(0));
    const unsigned *rgba = reinterpret_cast<const unsigned *>(wd.sheet.data());
    unsigned ow = 0, oh = 0;
    MenuText_NewTexture();
    free(MenuText_Render(rgba, wd.w, wd.h, 1, scale, &ow, &oh));  // draws and caches the rows
    for (auto _ : state) {
        MenuText_NewTexture();
        unsigned *out = MenuText_Render(rgba, wd.w, wd.h, 1, scale, &ow, &oh);
        if (!out) return state.SkipWithError("the sheet was not redrawn");
        benchmark::DoNotOptimize(out[0]);
        free(out);
    }
    state.SetLabel(std::to_string(wd.w) + "x" + std::to_string(wd.h) + ", " + std::to_string(wd.labels) + " labels");
    Bench_Budget(state, 2000);
}
BENCHMARK(BM_RenderCached)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_RenderDigestReject(benchmark::State &state) {
    World &wd = TheWorld();
    if (!wd.ok) return state.SkipWithError(wd.why.c_str());
    std::vector<u8> other = wd.sheet;
    other[0] ^= 0x55;  // the first sampled texel
    const unsigned *rgba = reinterpret_cast<const unsigned *>(other.data());
    unsigned ow = 0, oh = 0;
    if (!MenuText_WantsTexture(wd.w, wd.h, 1, 0, 0)) return state.SkipWithError("the size is not catalogued");
    for (auto _ : state) {
        MenuText_NewTexture();
        unsigned *out = MenuText_Render(rgba, wd.w, wd.h, 1, 2, &ow, &oh);
        if (out) return state.SkipWithError("a sheet of no label was redrawn");
    }
    Bench_Budget(state, 20);
}
BENCHMARK(BM_RenderDigestReject)->Unit(benchmark::kMicrosecond);
}  // namespace
