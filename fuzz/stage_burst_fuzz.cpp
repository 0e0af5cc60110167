// The stage-change burst over a burst file: the start's model relocation and checks, the texture
// file's binding, 40 frames of the task (byte 0: bit 0 a second start on the same file, bit 1
// paused for the middle frames, bits 2-7 frames skipped ahead before the run, x 4) and its end.
// Only the file's model and textures differ between inputs, and every particle kind is out from
// the burst's frame 11 on, so skipped frames only update and the run draws every fourth frame
// (the paused ones among them) and its last: the draws of 350 particles were most of an input.
// The file is placed at the very end of a mapped window followed by an unmapped page. Properties:
// the busy answer follows the frame; the work is gone after the end and the game heap comes back
// whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_burst.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 40;

int sPaused;
BtlTaskCls sLayerCls;

const EftStageNeighbours kStage = [] {
    EftStageNeighbours n{};
    n.tint = [](s32 o[4]) { o[0] = o[1] = o[2] = o[3] = 0; };
    n.paused = [] { return sPaused; };
    return n;
}();

constexpr int kDrawEvery = 4;

void Frame(BtlTaskList *root, bool draw) {
    Dma_ResetBuffers();
    EftVram_Reset();
    Ot_Reset();
    BtlTaskList_Update(root);
    if (draw) BtlTaskList_Draw(root);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kStage);
    sLayerCls = BtlTaskCls_Make(EftBurstLayer_Update, EftBurstLayer_Init, EftBurstLayer_Term, nullptr, nullptr,
                                nullptr);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const u8 ctrl = data[0];
    const u32 n = static_cast<u32>(size - 1) & ~15u;
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, data + 1, n);
    EftBurst_SetFileForTest(file, n);
    EftBurst_ResetForTest();
    sPaused = 0;

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    EftBurst_Start();
    if (ctrl & 1) EftBurst_Start();
    const int skip = (ctrl >> 2) * 4;
    for (int f = 0; f < skip + kFrames; f++) {
        sPaused = (ctrl & 2) && f >= skip + 10 && f < skip + 20;
        const int run = f - skip;
        Frame(root, run >= 0 && (run % kDrawEvery == 0 || run == kFrames - 1));
        if (const EftBurstWork *w = EftBurst_Get()) {
            FUZZ_CHECK(w->frame >= 0 && w->frame <= 151, "burst frame out of its range");
            FUZZ_CHECK(EftBurst_IsBusy() == (w->frame < 150 ? 1 : 0), "busy answer off its frame");
        }
    }
    EftBurst_End();
    Frame(root, true);
    FUZZ_CHECK(!EftBurst_Get() && !EftBurst_IsBusy(), "the burst outlived its end");
    BtlTaskList_DestroyRoot();
    EftVram_Reset();
    Dma_ResetBuffers();
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the burst leaked game heap");
    EftBurst_SetFileForTest(0, 0);
    return 0;
}
