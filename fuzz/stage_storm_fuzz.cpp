// The storm over a stage file's storm entry (14). Byte 0: bit 0 split screen, bit 1 the second
// view draws on odd frames, bit 2 frozen for the middle frames, bit 3 a scene reset half way, bits
// 4-7 the camera's x step a frame; the rest is the stage file, placed at the very end of a mapped
// window followed by an unmapped page. Properties: bolt images stay within the bound set; the
// storm ends with the layer and the game heap comes back whole.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_storm.h"
#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "stage_effects_fuzz.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;
constexpr int kFrames = 40;

int sSplit, sSecond, sFrozen;
BtlTaskCls sLayerCls;

const EftStageNeighbours kStage = [] {
    EftStageNeighbours n = StageTest_QuietNeighbours();
    n.paused = [] { return sFrozen; };
    n.splitScreen = [] { return sSplit; };
    n.secondView = [] { return sSecond; };
    return n;
}();
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzStageEffects_Start(kWindow, kWindowSize, &kStage);
    sLayerCls = BtlTaskCls_Make(EftStage_Update, EftStage_Init, EftStage_Term, nullptr, nullptr, nullptr);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const u8 ctrl = data[0];
    sSplit = ctrl & 1;
    sSecond = 0;
    sFrozen = 0;
    const u32 n = static_cast<u32>(size - 1) & ~15u;
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, data + 1, n);
    EftStage_SetPackForTest(file, n);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, &sLayerCls, 0);
    FUZZ_CHECK(EftStage_Get(), "no stage layer");
    View &view = eft_draw_world::gView;
    for (int f = 0; f < kFrames; f++) {
        sFrozen = (ctrl & 4) && f >= 10 && f < 20;
        sSecond = (ctrl & 2) && (f & 1);
        view.world2view2.row[3].x = view.world2view2.row[3].x + f32::fromInt(ctrl >> 4);
        EftVram_Reset();
        Ot_Reset();
        if (f == kFrames / 2 && (ctrl & 8) && EftStage_Get() && EftStage_Get()->list)
            BtlTaskList_Reset(Port_Ptr<BtlTaskList>(EftStage_Get()->list), 0);
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
        if (const EftStorm *s = EftStorm_Get())
            for (const EftStormBolt &b : s->bolt) {
                FUZZ_CHECK(b.texA >= 0 && b.texA < 3 && b.texB >= 3 && b.texB < 6, "bolt image out of its range");
                FUZZ_CHECK(b.life >= 0 && b.life <= b.lifeMax, "bolt life out of its range");
            }
    }
    BtlTaskList_DestroyRoot();
    EftVram_Reset();
    FUZZ_CHECK(!EftStage_Get() && !EftStorm_Get(), "the storm outlived the layer");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the storm leaked game heap");
    EftStage_SetPackForTest(0, 0);
    return 0;
}
