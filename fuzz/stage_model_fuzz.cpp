// Stage files as the stage model and the screen effects read them: the material groups, meshes,
// texture animations, part lists, octree and visibility table, the animated-model member, and the
// depth-blur, heat-haze and tint lists. Each file is bound as the battle binds it, then the effects
// are reset from its lists, two views are culled and drawn with a few animation steps, and the
// effect passes run. The file lies at the very end of a mapped window with a guard area in front,
// so that a read or write past either end is caught. Properties: a refused file leaves no stage;
// nothing before the file changes.
#include <cstring>

#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stage.h"
#include "battle/stage/stg_fx.h"
#include "battle/stage/stg_model.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "port/core/memory.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
View *sView;

void ResetModel() {
    StgModel_ResetForTest();
    Dma_ResetBuffers();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Vu0_Init();
    Dma_InitBuffers();
    StgFx_Init();
    sView = static_cast<View *>(Port_LowAlloc(sizeof(View)));
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const GAddr file = FuzzStage_Bind(kWindow, kWindowSize, data, size, ResetModel, true);
    if (!file) return 0;
    StgFx_Reset();
    StgTint_Start(data[2] & 3, 0, static_cast<int>(F32(0x3E800000).bits));
    memset(sView, 0, sizeof *sView);
    Mtx_StoreIdentity(&sView->world2view);
    sView->scissor.scissorX1 = data[3] & 1 ? 256 : 512;
    sView->screenDist = F32(0x44000000);
    sView->nearZ = F32(0x41200000);
    sView->farZ = F32(0x461C4000);
    for (int frame = 0; frame < 3; frame++) {
        gBattleWork.flags = frame == 1 ? u64{kBwPaused} : 0;  // one frozen frame
        StgModel_UpdateAnims();
        for (int view = 0; view < 2; view++) {
            sView->pos.z = f32::fromInt(view * 100 - 50);
            StgModel_Cull(Port_Addr(sView));
            StgModel_Draw(Port_Addr(sView));
        }
        StgFx_DrawPre();
        StgFx_DrawPost();
        StgFx_DrawOverlay();
        Dma_ResetBuffers();
    }
    BtlStage_Term();
    FuzzWindow_CheckGuard(file, "stage file");
    return 0;
}
