// Replacement fonts: the check of DejaVu Sans (budget 30 ms); a dialogue sheet of 200 glyphs
// redrawn in it at scale 2 (budget 30 ms).
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "menutext/font_face.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"

namespace {
// Times two steps of using a replacement font, both fed from one system font file that is read
// before timing starts. The first benchmark checks the bytes in memory. The second writes the font
// and its list to a scratch directory, points the environment at it, selects the font and redraws
// a made-up sheet on each pass. When a step fails, either one skips with an error instead of
// reporting a time.
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A file that can't be opened gives an empty string, which both callers test for.
std::string ReadAll(const char *path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_FontCheck(benchmark::State &state) {
    const std::string bytes = ReadAll(kDejaVu);
    if (bytes.empty()) return state.SkipWithError("fonts-dejavu-core is needed");
    // The zeroed pad follows the font bytes, but the size passed to the check leaves it out.
    std::vector<unsigned char> data(bytes.size() + kFontDataPad, 0);
    memcpy(data.data(), bytes.data(), bytes.size());
    for (auto _ : state) {
        FontFace f;
        // Nonzero means the font was refused.
        if (FontFace_CheckBytes(&f, data.data(), static_cast<int>(bytes.size())))
            return state.SkipWithError("refused");
        benchmark::DoNotOptimize(f.capUnits);
    }
    Bench_Budget(state, 30000);
}
BENCHMARK(BM_FontCheck)->Unit(benchmark::kMillisecond);

// u holds x in its low ten bits and the width above them; v holds y and the height likewise. Cell
// 33 is at x 16, y 20, so u = 16 + 16384 = 16400 and v = 20 + 20480 = 20500.
struct Glyph {
    unsigned short code, u, v;
};

void BM_RenderGlyphs(benchmark::State &state) {
    const std::string bytes = ReadAll(kDejaVu);
    if (bytes.empty()) return state.SkipWithError("fonts-dejavu-core is needed");
    const char *tmp = getenv("ZARNOTH_TEST_TMP");
    const std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") / "font_face_bench";
    std::filesystem::create_directories(dir);
    // Both streams are temporaries, closed at the end of their statement, so the files are
    // complete before the font is selected.
    std::ofstream(dir / "DejaVuSans.ttf", std::ios::binary) << bytes;
    std::ofstream(dir / "fonts.tsv") << "DejaVuSans.ttf\tDejaVu Sans\t2\n";
    setenv("QOR_FONTS", dir.c_str(), 1);
    setenv("QOR_DATA", (dir / "gamedata").c_str(), 1);
    setenv("QOR_MENU_LANG", "en", 1);
    // Comes after the setenv calls so that later reads see the new values.
    Port_EnvResetForTest();
    MenuText_StartResetForTest();
    MenuText_SetSharedFont(1);
    if (MenuText_GetSharedFont() != 1) return state.SkipWithError("no dialogue font");
    // 200 cells of 16 x 20 on a 512 x 256 sheet, each inked on rows 3..16.
    const unsigned w = 512, h = 256, cbp = 10752, tbp = cbp + 8;
    std::vector<Glyph> glyphs;
    std::vector<unsigned> px(w * h, 0);
    for (int i = 0; i < 200; i++) {
        const int x = (i % 32) * 16, y = (i / 32) * 20;
        // Codes run from 'A' to 'z' and repeat every 58 cells, except that cell 0 is 'H'.
        const unsigned short code = static_cast<unsigned short>(i == 0 ? 'H' : 'A' + i % 58);
        glyphs.push_back({code, static_cast<unsigned short>(x | 16 << 10), static_cast<unsigned short>(y | 20 << 10)});
        for (int r = 3; r < 17; r++)
            for (int c = 2; c < 12; c++) px[static_cast<size_t>(y + r) * w + x + c] = 0x80u << 24 | 0xF0F0F0;
    }
    MenuText_RegisterGlyphs(tbp, cbp, glyphs.data(), static_cast<int>(glyphs.size()), 20);
    for (auto _ : state) {
        unsigned ow = 0, oh = 0;
        unsigned *out = MenuText_RenderGlyphs(px.data(), w, h, tbp, cbp, 2, &ow, &oh);
        if (!out) return state.SkipWithError("not redrawn");
        benchmark::DoNotOptimize(out[0]);
        // Each pass returns a new buffer that the caller must free; the free is timed too.
        free(out);
    }
    Bench_Budget(state, 30000);
}
BENCHMARK(BM_RenderGlyphs)->Unit(benchmark::kMillisecond);
}  // namespace
