// Placeholder of the battle object modules not yet built and of the cameras: no face, fade, flash
// or emote, no pose or chain steps, no resource slots, and no camera exists or is in use.
#include "battle/btl_cam.h"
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

// Frame steps of the animation, pose, chain, face, flash and alpha modules: nothing moves yet.
PENDING void BtlObjPose_CalcMatrices(BtlObj *) {}
PENDING void BtlObj_UpdateChains(BtlObj *) {}
PENDING void BtlObj_InitChains(BtlObj *) {}
PENDING void BtlObj_UpdateFace(BtlObj *) {}
PENDING void BtlObjFlash_Step(BtlObj *) {}
PENDING void BtlObjFade_Step(BtlObj *) {}
PENDING void BtlObjFlash_Reset(BtlObj *) {}
PENDING void BtlObj_UpdateAlpha(BtlObj *) {}
// No model-file lookups yet.
PENDING int Krv_CharaFromModelFile(int) { return -1; }
PENDING void BtlObjXf_Reset(BtlObj *obj) { obj->scale = kOne; }
// No placement or animation of objects yet: they keep what they were made with.
PENDING void BtlObjXf_SetPos(BtlObj *, const Vec4 *) {}
PENDING void BtlObjXf_SetRot(BtlObj *, const Vec4 *) {}
PENDING void BtlObjXf_Update(BtlObj *) {}
PENDING void BtlObjXf_SetMtx(BtlObj *, const Mtx44 *) {}
PENDING void BtlObj_SetShown(BtlObj *, int) {}
PENDING void BtlObjBody_Init(BtlObj *) {}
PENDING void BtlObj_CreateFace(BtlObj *) {}
PENDING void BtlObj_FreeFace(BtlObj *) {}
PENDING int BtlObj_GetSubState(BtlObj *) { return -1; }
PENDING GAddr BtlObj_GetFaceTexture(BtlObj *) { return 0; }
PENDING int BtlObjFade_Get(BtlObj *, f32 *) { return 0; }
PENDING int BtlObjFlash_GetColor(BtlObj *, Vec4 *, f32 *) { return 0; }
// The node's rotation matrix (the pose module adds the look rotations).
PENDING void BtlObjPose_GetNodeMtx(BtlObj *, BObjNode *node, Mtx44 *out) {
    Quat q{node->rot.x, node->rot.y, node->rot.z, node->rot.w};
    Quat_ToMtx(out, &q);
}
PENDING int KrvBodyChange_HideModel(int) { return 0; }
PENDING void BtlObj_BeginDraw() {}

PENDING int BtlObjVis_TestFlags(u32 mask) { return (BtlObjVis_Get()->flags & mask) != 0; }
PENDING BtlObjDrawList *BtlObjVis_GetList(int view) { return &BtlObjVis_Get()->lists[view & 1]; }
PENDING GAddr BtlObjVis_GetView(int view) { return BtlObjVis_Get()->views[view & 1]; }
PENDING int BtlObjVis_AllocFreeBit() {
    BtlObjVis *v = BtlObjVis_Get();
    for (int bit = 0; bit < 32; bit++)
        if (!(v->allocBits & 1u << bit)) {
            v->allocBits |= 1u << bit;
            return bit;
        }
    return 31;
}
PENDING int BtlObjVis_AllocBit(int bit) {
    BtlObjVis *v = BtlObjVis_Get();
    u32 m = 1u << (bit & 31);
    if (v->allocBits & m) return 0;
    v->allocBits |= m;
    return 1;
}
PENDING void BtlObjVis_FreeBit(int bit) { BtlObjVis_Get()->allocBits &= ~(1u << (bit & 31)); }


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
PENDING void BtlObjBody_Warp(BtlObj *, const Vec4 *) {}
PENDING void BtlObj_SetMoveVec(BtlObj *, const Vec4 *) {}
PENDING void BtlObjHit_BuildVolumes(BtlObj *) {}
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
PENDING void BtlObj_UpdateVisibility(int view) { PENDING_NOTE(1, view); }
PENDING void BtlObj_FinishVisibility(int views) { PENDING_NOTE(1, views); }

// Battle scene steps: each notes its call.
PENDING int BtlCam_GetPriorityView() { return -1; }

// Operations of battle scripts: each notes its call.
PENDING void DemoCam_AddShake(f32) { PENDING_NOTE(); }
PENDING void DemoCam_SetFixedPose(const Vec4 *, const Vec4 *) { PENDING_NOTE(); }
PENDING void DemoCam_GetFixedPose(Vec4 *, Vec4 *) { PENDING_NOTE(); }
PENDING void DemoCam_ClearFixed() { PENDING_NOTE(); }

// Operations of battle scripts: each notes its call.
PENDING void BtlObj_SetSubState(BtlObj *, int state, int arg) { PENDING_NOTE(2, state, arg); }

// The cut-scene camera's animations and the fighters' talk tables as the battle sequence uses them:
// no animation plays and no fighter has specific lines.
PENDING void DemoCam_PlayStageAnim(int anim) { PENDING_NOTE(1, anim); }
PENDING void DemoCam_PlayObjAnim(int side, int anim) { PENDING_NOTE(2, side, anim); }
PENDING int DemoCam_IsInUse() { return 0; }
PENDING void DemoCam_SetScaleHeight(int) {}
PENDING const u8 *BtlObj_TalkTable(int) { return nullptr; }
