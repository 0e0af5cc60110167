// Menu archive readers: one 512 x 256 PSMT8 texture decoded in a fresh context (budget 2 ms); byte-
// pair expansion of 4 MiB of menu-like data (budget 100 MB/s, 41.9 ms an iteration); a swap asked
// for a 512 x 128 picture the art index does not hold, the size being indexed (budget 5 us).
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/menu_archive_files.h"
#include "bench_budget.h"
#include "../tests/support/byte_pair_file.h"
#include "menutext/menu_labels.h"
#include "port/menutext/menu_text.h"

namespace {
void BM_TexturePalette(benchmark::State &state) {
    const std::string file = mlfix::TextureFile({mlfix::Pattern(mlfix::kPsmT8, 512, 256, 5)});
    const u8 *p = reinterpret_cast<const u8 *>(file.data());
    for (auto _ : state) {
        MlCtx *ctx = ml_ctx_new();
        MlTex t{};
        if (ml_texture_palette(ctx, p, file.size(), 0, 0, &t) != 1) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t.hash);
        ml_ctx_free(ctx);
    }
    Bench_Budget(state, 2000);
}
BENCHMARK(BM_TexturePalette)->Unit(benchmark::kMillisecond);

void BM_UnpackBytes(benchmark::State &state) {
    constexpr size_t kSize = 4u << 20;
    std::string raw;
    for (int i = 0; raw.size() < kSize; i++) {
        raw.append(static_cast<size_t>(i % 29), '\x40');
        raw.push_back(static_cast<char>('A' + i % 26));
    }
    raw.resize(kSize);
    const std::string packed = Test_PackedBytePairs(raw);
    std::vector<u8> out(kSize);
    for (auto _ : state) {
        const long n = ml_unpack_bytes(reinterpret_cast<const u8 *>(packed.data()), packed.size(), out.data(), kSize);
        if (n != static_cast<long>(kSize)) state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
    Bench_Budget(state, kSize / 100.0);  // 100 MB/s: one byte a hundredth of a microsecond
}
BENCHMARK(BM_UnpackBytes)->Unit(benchmark::kMillisecond);

// An art index with one 512 x 128 strip: USA and bank-1 archives under a temporary data root.
bool BuildIndex() {
    static int built = -1;
    if (built >= 0) return built;
    char dir[] = "/tmp/menu-art-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        built = 0;
        return false;
    }
    const std::string root = dir;
    mkdir((root + "/phnqus1").c_str(), 0755);
    mkdir((root + "/phnqeu1").c_str(), 0755);
    const std::string us = mlfix::TextureFile({mlfix::Pattern(mlfix::kPsmT8, 512, 128, 1)});
    const std::string eu = mlfix::TextureFile({mlfix::Pattern(mlfix::kPsmT8, 512, 128, 2)});
    for (int slot = 0; slot < kMlFileCount; slot++) {
        const int n = ml_file(slot).number;
        std::vector<std::string> usScreens{mlfix::Table({"screen"})}, euScreens = usScreens;
        if (n == 449) {
            usScreens.push_back(mlfix::Table({"a", "b", "c", "d", us}));
            euScreens.push_back(mlfix::Table({"a", "b", "c", "d", eu}));
        }
        const std::string usFile = mlfix::Archive(usScreens, n == 5), euFile = mlfix::Archive(euScreens, n == 5);
        ml_set_file_for_test(slot, static_cast<u32>(usFile.size()), 0, false);
        char path[64];
        snprintf(path, sizeof path, "/phnqus1/%05d.bin", n);
        mlfix::WriteFile(root + path, usFile);
        snprintf(path, sizeof path, "/phnqeu1/%05d.bin", n == 5 ? 6 : n + 34);
        mlfix::WriteFile(root + path, euFile);
    }
    char msg[240];
    built = MenuLabels_Art(root.c_str(), 1, msg, sizeof msg) > 0;
    return built;
}

void BM_ArtSwapMiss(benchmark::State &state) {
    if (!BuildIndex()) {
        state.SkipWithError("no art index");
        return;
    }
    std::vector<unsigned> px(512 * 128, 0x80102030u);
    for (auto _ : state) benchmark::DoNotOptimize(MenuLabels_ArtSwap(px.data(), 512, 128));
    Bench_Budget(state, 5);
}
BENCHMARK(BM_ArtSwapMiss)->Unit(benchmark::kMicrosecond);
}  // namespace
