// The versus select while the stage cursor moves: a full stage picture (256 x 256 texels, about
// 256 KiB unpacked, byte-pair packed) unpacked and relocated as the stage loader's step 3 does,
// then one frame of the screen's drawing with both stage pictures cross-fading, both faces shown
// and both item panels drawn. Budget: 4 ms for the two together, so streaming drops no frame.
// Counters: the unpacked bytes and the packet bytes the frame writes.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/byte_pair_file.h"
#include "../tests/support/menu_pack_file.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/tex.h"
#include "menu/select/char_sel.h"
#include "sys/heap.h"

namespace {
using Bytes = std::string;

uint32_t FlatTexel(int, int) { return 0x40404040u; }


struct Screen {
    GAddr record, file, res[2];
    u32 rawBytes;
};
Screen sScreen;

void Setup() {
    BenchBattle_MapOnce();
    Heap_ResetForTest();
    Flash_ResetForTest();
    Dma_InitBuffers();
    CharSel_ResetForTest();
    const auto texFile = menupack::TexFile({{256, 256, FlatTexel}});
    const Bytes raw(texFile.begin(), texFile.end());
    const Bytes file = Test_PackedBytePairs(raw);
    sScreen.rawBytes = static_cast<u32>(raw.size());
    sScreen.record = Heap_Alloc(sizeof(CharSel), 32, 0, kHeapAny);
    sScreen.file = Heap_Alloc(kCharSelStageFileBytes, 64, 0, kHeapAny);
    sScreen.res[0] = Heap_Alloc(kCharSelStageResBytes, 32, 0, kHeapAny);
    sScreen.res[1] = Heap_Alloc(kCharSelStageResBytes, 32, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(sScreen.file), file.data(), file.size());
    gCharSel.addr = sScreen.record;
    CharSel *c = gCharSel.get();
    std::memset(c, 0, sizeof *c);
    c->stageFile = sScreen.file;
    c->stageRes[0] = sScreen.res[0];
    c->stageRes[1] = sScreen.res[1];
    c->faceState = c->stageState = kCharSelLoadIdle;
    c->players = 1;
    c->flags = kCharSelStageFading | kCharSelChipsUp;
    c->bgAlpha[0] = 60;
    c->bgAlpha[1] = 68;
    c->sideData[0].flags = c->sideData[1].flags = kCharSelSideFaceShown | kCharSelSidePanel;
    c->rows[0] = c->rows[1] = 3;
    c->colorCount[0] = c->colorCount[1] = 4;
    c->customRows[0] = c->customRows[1] = 4;
    static s32 stages[132], bgm[4] = {3, 7, 24};
    for (int i = 0; i < 132; i++) stages[i] = i < 66 ? i : 37;
    c->stageIds = Port_Addr(stages);
    c->stageCount = 66;
    c->stageRows = 11;
    c->bgmIds = Port_Addr(bgm);
    c->bgmCount = 3;
    c->stageData.stage = 12;
    // The previous picture fades out under the new one.
    const GAddr first = CharSel_UnpackPicture(sScreen.file, kCharSelStageFileBytes, sScreen.res[1], kCharSelStageResBytes);
    c->bg[1] = first;
}

void BM_CharSelStageUnpackAndFrame(benchmark::State &state) {
    Setup();
    CharSel *c = gCharSel.get();
    int bytes = 0;
    for (auto _ : state) {
        const GAddr pic = CharSel_UnpackPicture(sScreen.file, kCharSelStageFileBytes, sScreen.res[0], kCharSelStageResBytes);
        c->bg[0] = pic;
        c->bgAlpha[0] = 60;
        Dma_ResetBuffers();
        CharSel_Draw();
        bytes = Dma_GetUsedSize();
        benchmark::DoNotOptimize(pic);
    }
    state.counters["unpacked_bytes"] = sScreen.rawBytes;
    state.counters["packet_bytes"] = bytes;
    gCharSel.addr = 0;
    Bench_Budget(state, 4000);
}
BENCHMARK(BM_CharSelStageUnpackAndFrame)->Unit(benchmark::kMicrosecond);

void BM_CharSelStageUnpack(benchmark::State &state) {
    Setup();
    for (auto _ : state) {
        const GAddr pic = CharSel_UnpackPicture(sScreen.file, kCharSelStageFileBytes, sScreen.res[0], kCharSelStageResBytes);
        benchmark::DoNotOptimize(pic);
    }
    state.counters["unpacked_bytes"] = sScreen.rawBytes;
    gCharSel.addr = 0;
    Bench_Budget(state, 4000);
}
BENCHMARK(BM_CharSelStageUnpack)->Unit(benchmark::kMicrosecond);
}  // namespace

