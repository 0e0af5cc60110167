// One frame of the battle world and its drawing. Every step reads state an earlier step of the
// same frame wrote, so the order is fixed.
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "gfx/btl_obj_mdl.h"
#include "gfx/gfx.h"
#include "gfx/ot.h"
#include "menu/font/font.h"
#include "port/core/memory.h"
#include "sys/dev_hooks.h"

namespace {
// Advances the battle by one frame and draws it, as one view or as two. Battle_Update runs input
// and tag steps, then fighters, scene, loading and stage, then both cameras, and settles object
// visibility last. Camera work applies to the selected view, so each view is selected before it is
// updated, applied or read. Battle_Draw and Battle_DrawSplit draw the stage first and text and
// overlay last.
GAddr CurView() { return Port_Addr(BtlCam_CurView()); }
}  // namespace

int Battle_Update() {
    DevHook_HeapCheck(0);
    BtlChars_UpdateInput();
    TagFusion_Update();
    TagAssist_Update();
    TagRelay_Update();
    TagRevive_Update();
    DevHook_HeapCheck(10);
    BtlChars_UpdateMain();
    DevHook_HeapCheck(1);
    BtlScene_Update();
    DevHook_HeapCheck(2);
    EftDet_Update();
    DevHook_HeapCheck(3);
    BtlScene_PostUpdate();
    BtlChars_PostScene();
    DevHook_HeapCheck(4);
    BtlScene_CheckStageChange();
    BtlLoad_PollCharaRequest();
    BtlLoad_PollObjectRequest();
    BtlStage_Update();
    DevHook_HeapCheck(5);
    BtlCam_SelectView(0);
    BtlCam_UpdateView(0);
    BtlCam_SelectView(1);
    BtlCam_UpdateView(1);
    // A nonzero override forces one view even in split screen; it also makes the function return 0
    // instead of 1.
    const int single = BtlCam_UpdateOverride();
    BtlChars_EndFrame();
    DevHook_HeapCheck(6);
    BtlObj_UpdateAll();
    if (Battle_IsSplitScreen() && !single) {
        Battle_SplitVisibility();
    } else {
        BtlObj_UpdateVisibility(0);
        BtlObj_FinishVisibility(0);
    }
    BtlScene_SetSingleView(single);
    return single ? 0 : 1;
}

void Battle_SplitVisibility() {
    BtlCam_SelectView(0);
    BtlCam_ApplyView(0);
    BtlObj_UpdateVisibility(0);
    BtlCam_SelectView(1);
    BtlCam_ApplyView(0);
    BtlObj_UpdateVisibility(1);
    // Finishing waits until both views have had their visibility pass. View 1 is still selected on
    // return.
    BtlObj_FinishVisibility(1);
}

int Battle_Draw() {
    const GAddr view = CurView();
    TagBattle_HudCaptureView(view);
    StgModel_Cull(view);
    StgModel_Draw(view);
    if (DevHook_StageOnly()) return 0;
    StgFx_DrawPre();
    BtlObjDraw_Draw();
    Gfx_AddDefaultEnv();
    BtlScene_Draw(1);
    Ot_Draw();
    StgFx_DrawPost();
    BtlGame_Draw();
    Font_FlushAll();
    StgFx_DrawOverlay();
    return 0;
}

int Battle_DrawSplit() {
    for (int view = 0; view < 2; view++) {
        BtlCam_SelectView(view);
        BtlCam_ApplyView(1);
        // The view address is fetched again after each selection, unlike in Battle_Draw, where one
        // address serves the whole stage pass.
        StgModel_Cull(CurView());
        StgModel_Draw(CurView());
    }
    StgFx_DrawPre();
    BtlObjDraw_Draw();
    Gfx_AddDefaultEnv();
    BtlCam_SelectView(0);
    BtlCam_ApplyView(1);
    // Only the first view passes 1 here; the second draws the scene with 0.
    BtlScene_Draw(1);
    Ot_Draw();
    BtlCam_SelectView(1);
    BtlCam_ApplyView(1);
    BtlScene_Draw(0);
    Ot_Draw();
    StgFx_DrawPost();
    BtlGame_Draw();
    Font_FlushAll();
    StgFx_DrawOverlay();
    return 0;
}
