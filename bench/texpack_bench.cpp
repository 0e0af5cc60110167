// Texture-pack speed: the lookup of a 256 x 256 GS texture (its block hash and, for palette
// textures, the palette hashes) and the PNG reader with its mip chain (megapixels per second).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/texpack_files.h"
#include "gs/chip/gs_mem.h"
#include "gs/texture/gs_texpack.h"

namespace {
// The static flag lets the setup run once per process, although each registered size and each
// timing pass of BM_Lookup256 calls this. It writes one 256 x 256 picture per format, at the two
// base addresses that BM_Lookup256 picks from, so both places must change together.
void PackOfOne() {
    static bool made;
    if (made) return;
    made = true;
    TpBytes zip = TpZip({{"1234-5678-5e13.png", "x"}});
    TexPack_InitFromZipBytesForTest(reinterpret_cast<const u8 *>(zip.data()), zip.size(), "bench.zip");
    for (u32 y = 0; y < 256; y++)
        for (u32 x = 0; x < 256; x++) {
            Gs_VramWrite(0x0, 4, 0x00, x, y, x * 2654435761u + y);
            // With x and y below 256 the exclusive or already fits a byte: x = 3, y = 5 stores 6.
            Gs_VramWrite(0x2000, 4, 0x13, x, y, (x ^ y) & 0xFF);
        }
}

void BM_Lookup256(benchmark::State &state) {
    PackOfOne();
    u32 psm = static_cast<u32>(state.range(0));
    u32 tbp = psm == 0x13 ? 0x2000u : 0x0u, alpha;
    for (auto _ : state) benchmark::DoNotOptimize(TexPack_Lookup(tbp, 4, psm, 256, 256, 1, 0x3000, 0, &alpha));
    state.SetLabel(psm == 0x13 ? "PSMT8" : "PSMCT32");
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_Lookup256)->Arg(0x00)->Arg(0x13);

void BM_PngWithMips(benchmark::State &state) {
    int side = static_cast<int>(state.range(0));
    std::vector<u8> px(static_cast<size_t>(side) * side * 4);
    // The product is shifted before the cast, so the byte is bits 13 to 20: i = 1 gives 324027,
    // stored as 187.
    for (size_t i = 0; i < px.size(); i++) px[i] = static_cast<u8>(i * 2654435761u >> 13);
    TpBytes png = TpPng(side, side, px.data());
    for (auto _ : state) {
        TexPackImage im;
        TexPack_DecodePng(reinterpret_cast<const u8 *>(png.data()), png.size(), &im);
        // Freeing inside the loop keeps memory level, and its cost is part of the measured time.
        TexPack_FreeImage(&im);
    }
    state.counters["MPix/s"] = benchmark::Counter(static_cast<double>(side) * side * state.iterations() / 1e6,
                                                 benchmark::Counter::kIsRate);
    // The budget scales with the pixel count: side 1024 gets 16683 us, side 256 a sixteenth, about
    // 1043 us.
    Bench_Budget(state, 16683.0 * side * side / (1024.0 * 1024.0));
}
BENCHMARK(BM_PngWithMips)->Arg(256)->Arg(1024);
}  // namespace
