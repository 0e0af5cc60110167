// Battle object shadows: flat shadows squashed onto the ground plane, and projected shadows
// rendered as a silhouette into a 256 x 256 texture that VU1 program 6 lays over the stage
// triangles under the object.
#pragma once
#include "battle/stage/stage.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/list.h"
#include "vu0/types.h"

struct BtlObj;
struct View;

constexpr int kObjShadowTris = 128;
constexpr int kObjShadowPoolCount = 5;
constexpr int kObjShadowTagCount = 12;
constexpr u32 kObjShadowPktBytes = 28176;
constexpr int kObjShadowBatch = 18;
constexpr int kObjShadowMaxTris = 143;

struct alignas(16) ObjShadow {
    SListNode link;
    u32 reserved0[3];
    ObjShadowTri tris[kObjShadowTris];
    u32 count;
    s32 count2;
    f32 alpha;
    u32 reserved1;
    Vec4 light;
    GAddr work;
    u32 reserved2[3];
};

struct alignas(16) ObjShadowWork {
    GAddr pkt[2];
    f32 size;
    s32 flip;
    Vec4 target;
    Vec4 eye;
    Vec4 scale;
    Mtx44 view;
    Mtx44 proj;
};

struct ObjShadowPool {
    ObjShadow nodes[kObjShadowPoolCount];
    SList free;
    u32 pad;
};

void ObjShadow_InitPool();
void ObjShadow_TermPool();
int ObjShadow_IsEnabled(BtlObj *obj);
int ObjShadow_IsFlat(BtlObj *obj);
void ObjShadow_Update(BtlObj *obj);
int ObjShadow_GetBox(f32 *box, BtlObj *obj);
void BtlObjDraw_DrawShadows(int viewCount);
void ObjShadow_BeginFlat(BtlObj *obj);
void ObjShadow_BeginRender(BtlObj *obj);
void ObjShadow_LoadProg(BtlObj *obj, ObjShadowWork *work);
void ObjShadow_Draw(BtlObj *obj, View *view);
int ObjShadow_BuildPacket(GAddr pkt, int count, const ObjShadowTri *tris, const Vec4 *colour);
// 32-bit words a packet of n triangles takes.
u32 ObjShadow_CalcPacketWords(int n);
void ObjShadow_MakePlaneMtx(Mtx44 *m, const Vec4 *plane, const Vec4 *light, f32 bias);
void ObjShadow_MakeProjMtx(BtlObj *obj, ObjShadowWork *work);
void ObjShadow_SetTarget(BtlObj *obj, ObjShadowWork *work);
void ObjShadow_MakeLightMtx(BtlObj *obj, ObjShadowWork *work);
f32 ObjShadow_CalcScreenDist(const Vec4 *a, const Vec4 *b, f32 size, f32 half);
void ObjShadow_ResetEnv();
void ObjShadow_AddTargetEnv();
void ObjGs_AddDefaultEnv();
void ObjGs_AddFlatShadowEnv();
void ObjGs_AddShadowTexEnv(u32 tbp, u32 tbw);
