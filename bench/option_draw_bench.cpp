// One frame of the options screen's drawing with the music album open (twelve songs, the window
// scrolled), over the synthetic resource and clip of the tests: every label rewritten, the clip
// drawn into a fresh packet buffer. The card flow stands in for the reset dialog (a neighbour that
// says it still runs), since the dialog's clip is not part of the synthetic resource. Also the
// label pass alone. Counters: the packet bytes a frame writes. Budget: 1 ms a frame.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/option_files.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "menu/options/option.h"
#include "menu/options/option_res.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
SaveData sSave;
OptionNeighbours sBusy;

int StillRunning() { return 1; }

void Setup() {
    BenchBattle_MapOnce();
    Heap_ResetForTest();
    Flash_ResetForTest();
    Dma_InitBuffers();
    Option_ResetForTest();
    std::memset(&sSave, 0, sizeof sSave);
    sSave.bgmVolume = sSave.seVolume = 9;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    const GAddr a = Heap_Alloc(sizeof(Option), 16, 0, kHeapAny);
    std::memset(Port_Ptr<Option>(a), 0, sizeof(Option));
    gOption = GamePtr<Option>{a};
    Option *o = gOption.get();
    std::vector<int32_t> ids;
    for (int i = 0; i < 12; i++) ids.push_back(3 * i);
    const optfile::Bytes block = optfile::Resource(optfile::Clip(), optfile::MusicList(ids));
    o->res = Heap_Alloc(static_cast<int>(block.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(o->res), block.data(), block.size());
    OptionRes_Bind(o);
    Flash_Create(o->flash, OptionRes_Entry(o->res, 8), Port_Addr(o->tex));
    Flash_Play(o->flash, 1);
    o->page = 2;
    o->cursor = 14;
    o->state = kOptAlbum;
    o->bgmCursor = 7;
    o->bgmTop = 2;
    o->bgmBottom = 8;
    o->bgmExtra = 1;
    o->mcBusy = 1;
    sBusy = Option_Neighbours();
    sBusy.mcUpdate = StillRunning;
    Option_SetNeighboursForTest(&sBusy);
}

void Teardown() {
    Flash_Destroy(gOption->flash);
    Option_ResetForTest();
    gSaveData = GamePtr<SaveData>();
}

void BM_OptionDrawAlbumFrame(benchmark::State &state) {
    Setup();
    int bytes = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        Option_Draw();
        bytes = Dma_GetUsedSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["packet_bytes"] = bytes;
    Teardown();
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_OptionDrawAlbumFrame)->Unit(benchmark::kMicrosecond);

void BM_OptionLabelsAlbum(benchmark::State &state) {
    Setup();
    for (auto _ : state) Option_DrawLabels();
    Teardown();
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_OptionLabelsAlbum)->Unit(benchmark::kMicrosecond);
}  // namespace
