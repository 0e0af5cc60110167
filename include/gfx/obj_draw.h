// Battle object model drawing in one camera view: texture and palette uploads, the palette
// recolouring pass, the GS environments, the light set-up, the model parts sent to VU1 programs
// 0 (normal), 1 (fading copy) and 2 (flat), and the seams as GS triangles in two passes.
#pragma once
#include "gfx/dma.h"
#include "port/core/types.h"
#include "vu0/types.h"

struct BtlObj;
struct BtlObjState;
struct BtlObjView;

// Start-up data: the light matrix's second and third rows and program 0's constant vector.
extern Vec4 D_002EC2C0;
extern Vec4 D_002C3440;

struct GsRegWrite {
    u32 reg;
    u64 value;
};
// One packet: a cnt tag with FLUSHE and DIRECT, a GIF tag (EOP, A+D) and the writes in order.
void ObjGs_AddRegs(const GsRegWrite *writes, int n);
// FRAME of the current drawing buffer with the given mask.
u64 ObjGs_Frame(u32 mask);

void BtlObjDraw_SetEnv();
void ObjGs_AddTexEnv();
void ObjGs_AddFrame1(u32 m);
void ObjGs_AddFrame2Alpha(u32 m, u64 alpha);
void ObjGs_AddZbufBoth(int zbp, u32 zmsk);
void ObjGs_AddFrameMaskOpaque(u32 m);
void ObjGs_AddFrameMaskBlend(u32 m);
void ObjGs_AddFadeEnv();
void ObjGs_AddFadeTex(u64 tex0, int aref);

void BtlObjDraw_DrawModel(BtlObj *obj);
void BtlObjDraw_DrawModelFade(BtlObj *obj);
void ObjDraw_UploadTextures(BtlObj *obj);
void ObjDraw_AddClutPass(BtlObj *obj, BtlObjState *state, BtlObjView *view, int dim);
u32 ObjDraw_SetLight(BtlObj *obj, BtlObjView *view);
void ObjDraw_DrawParts(BtlObj *obj, BtlObjView *view, int mode, u64 tex0, u32 m, int noMask);
void ObjDraw_DrawPartsFlat(BtlObj *obj);
void ObjDraw_MakeFacingMtx(Mtx44 *m, const Vec4 *dir);
void ObjSeam_Transform(BtlObj *obj, BtlObjView *view);
void ObjSeam_Draw(BtlObj *obj, BtlObjState *state, BtlObjView *view);

// The object's current view entry.
BtlObjView *BtlObj_CurView(BtlObj *obj);
