// Placeholders of the team versus select until its parts land: the screen backs out at once,
// every rule passes, loaders and drawing do nothing.
#include "menu/team_sel.h"
#include "port/pending.h"

// Gives the entry points of the team versus select fixed answers, so that callers can link and run
// against them. None of them reads or changes any state, so they may be called in any order and
// without a record. Functions that return a count, cost or stage give 0, and yes-or-no checks give
// 1, which lets a caller's normal path go on.
PENDING s32 TeamSel_Run(s32) { return 0; }
PENDING void TeamSel_Init(s32) {}
PENDING void TeamSel_Term() {}
PENDING void TeamSel_UpdateFaceLoad() {}
PENDING void TeamSel_UpdateStageLoad() {}
PENDING void TeamSel_RequestFace(s32) {}
PENDING void TeamSel_RequestStage() {}
PENDING void TeamSel_Update() {}
PENDING void TeamSel_Draw() {}
PENDING void TeamSel_DrawStagePictures() {}
PENDING void TeamSel_DrawFaces() {}
PENDING void TeamSel_DrawStageName() {}
PENDING void TeamSel_DrawDp() {}
PENDING void TeamSel_DrawMapChips() {}
PENDING void TeamSel_DrawBgmName() {}
PENDING void TeamSel_DrawPlatePanel(s32) {}
PENDING void TeamSel_DrawGridPanel(s32) {}
PENDING void TeamSel_DrawTeamPanel(s32) {}
PENDING void TeamSel_DrawTagFaces() {}
PENDING void TeamSel_DrawClips() {}
PENDING s32 TeamSel_SumCost(s32, s32) { return 0; }
PENDING int TeamSel_FitsDp(int, int) { return 1; }
PENDING int TeamSel_IsCharaFree(int, int) { return 1; }
PENDING int TeamSel_RandomEligible(int, int) { return 1; }
PENDING void TeamSel_RemoveMember(s32, s32) {}
PENDING void TeamSel_SetChips(s32) {}
PENDING void TeamSel_SetGridFormChips(s32) {}
PENDING void TeamSel_SetCustomChips(s32) {}
PENDING void TeamSel_SetFormChips(s32) {}
PENDING void TeamSel_SetStageChips() {}
PENDING void TeamSel_SetTeamTex(s32) {}
PENDING void TeamSel_ClipGoto(s32, s32, s32, const char *) {}
PENDING void TeamSel_SelectRandomStage() {}
// The one answer that depends on its argument: 0 to 34 and 39 to 98 pass, while negative ids, 35
// to 38 and anything from 99 up fail.
PENDING int TeamSel_StagePlayable(s32 id) { return (id >= 0 && id <= 34) || (id >= 39 && id <= 98); }
PENDING s32 TeamSel_ResolveRandomStage() { return 0; }
PENDING void TeamSel_Input(s32 *) {}
PENDING void TeamSel_IdleLoaders() {}
