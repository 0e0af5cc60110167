// The text engine: one flush of a full queue, 120 commands of 24 glyphs each with the eight-way
// outline (nine sprites a glyph, 25,920 sprites). Budget: 1 ms. The counter "allocs" is the number
// of host allocations while queueing and flushing (there should be none).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "alloc_count.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gfx/tex.h"
#include "menu/font/font.h"
#include "port/core/memory.h"
#include "sys/heap.h"

namespace {
u16 sLine[25];

// A font of the codes 32..126 in the game heap, installed in slot 0.
void Setup() {
    static bool mapped = false;
    if (!mapped) {
        Port_MapFixedRegions();
        mapped = true;
    }
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    Font_ResetForTest();
    Font_Init(1);
    const int count = 95;
    const u32 size = 112 + 6 * count + 16 + 256 + 64;
    GAddr at = Heap_Alloc(static_cast<int>(size), 64, 0, kHeapAny);
    u8 *f = Port_Ptr<u8>(at);
    memset(f, 0, size);
    FontData d{};
    d.tex = 48;
    d.glyphs = 112;
    d.glyphCount = count;
    d.lineHeight = 16;
    memcpy(f, &d, sizeof d);
    TexEntry t{};
    t.pixOfs = (112 + 6 * count + 15) & ~15u;
    t.pixSize = 256;
    t.tex0 = 20ull << 20 | 10ull << 26 | 10ull << 30;
    memcpy(f + 48, &t, sizeof t);
    for (int i = 0; i < count; i++) {
        u16 g[3] = {static_cast<u16>(32 + i), static_cast<u16>(i * 8 | 8 << 10), static_cast<u16>(16 << 10)};
        memcpy(f + 112 + 6 * i, g, 6);
    }
    Font_SetFont(0, at);
    for (int i = 0; i < 24; i++) sLine[i] = static_cast<u16>('A' + i);
    sLine[24] = 0;
}

void BM_FontFlushOutlined(benchmark::State &state) {
    Setup();
    Font_SetShadowMode(2);
    long news = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        long before = sNews;
        for (int i = 0; i < 120; i++) Font_PrintAt(8 + i % 4, 8 + (i * 3) % 420, sLine);
        Font_FlushAll();
        news += sNews - before;
    }
    state.counters["allocs"] = static_cast<double>(news);
    state.counters["sprites"] = 120.0 * 24 * 9;
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_FontFlushOutlined)->Unit(benchmark::kMicrosecond);
}  // namespace

