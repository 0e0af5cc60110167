// Placeholder of the battle objects and cameras until they are built: no table to rebuild, no
// face, fade, flash or emote; the node table, visibility work and light are plain records
// nothing else fills; the node pool is empty, the shadow pool a plain record, and no camera
// exists or is in use.
#include "battle/btl_cam.h"
#include "battle/btl_obj.h"
#include "port/pending.h"
#include "sys/obj_shadow.h"

PENDING void BtlObj_RebuildTable() {}

// No battle camera yet: nothing to read.
PENDING int BtlCam_Exists() { return 0; }
PENDING int BtlCam_GetWorld2View2(int, Mtx44 *) { return 0; }
PENDING int BtlCam_GetViewScissor(s32 *) { return 0; }
PENDING int BtlCam_CurSplit() { return 0; }

PENDING void BtlObj_BindTables(BtlObj *) {}
PENDING void BtlObj_InitFlags(BtlObj *) {}
PENDING void BtlObjXf_Reset(BtlObj *obj) { obj->scale = kOne; }
PENDING void BtlObjBody_Init(BtlObj *) {}
PENDING void BtlObj_CreateFace(BtlObj *) {}
PENDING void BtlObjAnim_Init(BtlObj *) {}
PENDING void BtlObj_FreeFace(BtlObj *) {}
PENDING BObjNode *BtlObj_GetNode(BtlObj *obj, int node) {
    if (node < 0 || node >= kBtlObjNodes || !obj->nodes[node]) return nullptr;
    return Port_Ptr<BObjNode>(obj->nodes[node]);
}
PENDING GAddr BtlObj_FindBound(BtlObj *, int) { return 0; }
PENDING int BtlObj_GetSubState(BtlObj *) { return -1; }
PENDING GAddr BtlObj_GetFaceTexture(BtlObj *) { return 0; }
PENDING int BtlObjFade_Get(BtlObj *, f32 *) { return 0; }
PENDING int BtlObjFlash_GetColor(BtlObj *, Vec4 *, f32 *) { return 0; }
PENDING void BtlObjEmote_Draw(BtlObj *obj, BtlObjDrawFn draw, int, int) { draw(obj); }
PENDING int KrvBodyChange_HideModel(int) { return 0; }
PENDING List *BtlObj_GetUsedList() {
    static List used;
    return &used;
}
PENDING void BtlObj_BeginDraw() {}

PENDING BtlObjVis *BtlObjVis_Get() {
    static BtlObjVis vis;
    return &vis;
}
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

PENDING BtlObjLight *BtlObjLight_Get() {
    static BtlObjLight light;
    return &light;
}
PENDING void BtlObjLight_GetDir(Vec4 *out) { *out = BtlObjLight_Get()->dir; }
PENDING void BtlObjLight_GetHalf(Vec4 *out) { *out = BtlObjLight_Get()->half; }
PENDING void BtlObjLight_GetColor(Vec4 *out) { *out = BtlObjLight_Get()->color; }
PENDING void BtlObjLight_FindRes0() {}
PENDING void BtlObjLight_FindRes1(int) {}

PENDING BObjNode *BtlObjPoolE0_Alloc() { return nullptr; }
PENDING void BtlObjPoolE0_FreeList(SList *) {}
PENDING ObjShadowPool *BtlObjPool3_Get() {
    static ObjShadowPool pool;
    return &pool;
}
PENDING GAddr BtlObjPool3_Alloc() { return Port_Addr(SList_PopFront(&BtlObjPool3_Get()->free)); }
PENDING void BtlObjPool3_Free(GAddr record) {
    if (record) SList_PushBack(&BtlObjPool3_Get()->free, Port_Ptr<SListNode>(record));
}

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
PENDING BtlObj *BtlObj_Get(int) { return nullptr; }
