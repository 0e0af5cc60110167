// Placeholder of the battle object modules not yet built and of the cameras: no face, fade, flash
// or emote, no pose or chain steps, no resource slots, and no camera exists or is in use.
#include "battle/btl_cam.h"
#include "battle/btl_mgr_chr.h"
#include "battle/btl_obj.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "sys/obj_shadow.h"
#include "sys/quat.h"

// No battle camera yet: nothing to read.
PENDING int BtlCam_Exists() { return 0; }
PENDING int BtlCam_GetWorld2View2(int, Mtx44 *) { return 0; }
PENDING int BtlCam_GetViewScissor(s32 *) { return 0; }
PENDING int BtlCam_CurSplit() { return 0; }
// Every layout's distance and no zoom.
PENDING f32 BtlCam_CurScreenDist() { return F32(0x43D88000); }
PENDING f32 Port_CamCull() { return kOne; }

// No model-file lookups yet.
PENDING int Krv_CharaFromModelFile(int) { return -1; }
// No placement or animation of objects yet: they keep what they were made with.
PENDING int KrvBodyChange_HideModel(int) { return 0; }

PENDING void View_Apply(View *view, int scissor) {
    if (scissor) View_ApplyScissor(&view->scissor);
}
PENDING View *BtlCam_CurView() { return nullptr; }
PENDING int DemoCam_IsActive() { return 0; }

// No cut-scene camera: nothing plays and every animation is empty.
PENDING void DemoCam_SetAnim(GAddr) {}
PENDING void DemoCam_SetChr(BtlObj *) {}
PENDING void DemoCam_SetTime(f32) {}
PENDING void DemoCam_Start() {}
PENDING void DemoCam_Stop() {}
PENDING f32 DemoCam_GetTime() { return kZero; }
PENDING f32 DemoCam_GetLength() { return kZero; }
PENDING f32 DemoCam_AnimLength(GAddr) { return kZero; }
PENDING int DemoCam_OwnedBy(GAddr, BtlObj *) { return 0; }

// What the fighter stages use: no character files, body volumes, hit volumes, common tables,
// colour presets, face states or body exchange yet.
PENDING GAddr BtlObj_GetCharaFile(BtlObj *, int) { return 0; }
PENDING void BtlObj_ResetFaceTables(BtlObj *) {}
PENDING void KrvBodyChange_Reset() {}
PENDING void KrvBodyChange_Update() {}
PENDING int KrvBodyChange_OnModelLoaded(BtlMgrChr *) { return 0; }
// No fighter camera yet.
PENDING void ChrCam_StartCut(BtlMgrChr *) {}
PENDING void ChrCam_UpdateDemo(BtlMgrChr *) {}
PENDING void ChrCam_UpdateInput(BtlMgrChr *) {}
PENDING void ChrCam_Update(BtlMgrChr *) {}
// Battle lifecycle and frame steps: each notes its call.
PENDING void BtlCam_Init() { PENDING_NOTE(); }
PENDING void BtlCam_Term() { PENDING_NOTE(); }
PENDING void BtlCam_SelectView(int view) { PENDING_NOTE(1, view); }
PENDING void BtlCam_UpdateView(int view) { PENDING_NOTE(1, view); }
PENDING void BtlCam_ApplyView(int mode) { PENDING_NOTE(1, mode); }
PENDING int BtlCam_UpdateOverride() {
    PENDING_NOTE();
    return 0;
}
PENDING int BtlCam_PresentationSplitBegin() { return 0; }
PENDING void BtlCam_PresentationSplitEnd() { PENDING_NOTE(); }

// Battle scene steps: each notes its call.
PENDING int BtlCam_GetPriorityView() { return -1; }

// Operations of battle scripts: each notes its call.
PENDING void DemoCam_AddShake(f32) { PENDING_NOTE(); }
PENDING void DemoCam_SetFixedPose(const Vec4 *, const Vec4 *) { PENDING_NOTE(); }
PENDING void DemoCam_GetFixedPose(Vec4 *, Vec4 *) { PENDING_NOTE(); }
PENDING void DemoCam_ClearFixed() { PENDING_NOTE(); }

// Operations of battle scripts: each notes its call.

// The cut-scene camera's animations and the fighters' talk tables as the battle sequence uses them:
// no animation plays and no fighter has specific lines.
PENDING void DemoCam_PlayStageAnim(int anim) { PENDING_NOTE(1, anim); }
PENDING void DemoCam_PlayObjAnim(int side, int anim) { PENDING_NOTE(2, side, anim); }
PENDING int DemoCam_IsInUse() { return 0; }
PENDING void DemoCam_SetScaleHeight(int) {}
PENDING const u8 *BtlObj_TalkTable(int) { return nullptr; }

// No fighter camera cuts, hold nodes or object contacts yet: the root, no contact.
PENDING void ChrCam_EndCut(BtlMgrChr *) {}
PENDING int BtlObj_GetHoldNode(BtlObj *) { return 0; }
PENDING int BtlObj_GetContactNormal(BtlObj *, Vec4 *) { return 0; }
// No body lean is drawn yet.
PENDING void BtlObj_SetLean(BtlObj *, const Quat *) {}
// No character look limits yet: the head never turns.
PENDING int BtlObj_GetLookLimits(BtlObj *, BtlObjLookLimits *out) {
    *out = BtlObjLookLimits{};
    return 0;
}
// No fighter camera yet: shakes are noted (player, strength and time bits).
PENDING void ChrCam_AddShake(BtlMgrChr *chr, f32 strength, f32 time) {
    PENDING_NOTE(3, chr->player, int(strength.bits), int(time.bits));
}
// No fighter camera cuts yet; the default view is side 0's.
PENDING int ChrCam_IsCutActive(BtlMgrChr *) { return 0; }
PENDING int BtlCam_GetDefaultView() { return 0; }
