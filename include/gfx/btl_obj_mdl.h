// Battle object model instances (binding of the model and texture files to their GS places,
// visibility bit, texture-slot alpha codes, part records) and the frame's object draw lists,
// each object framed by layout markers.
#pragma once
#include "port/core/types.h"

struct BtlObj;
struct TexFile;
struct ObjMdlFile;

// The object's layout marker: kGsMarkerObject with its fighter slot and object id.
u32 BtlObjDraw_Marker(const BtlObj *obj);

void BtlObjMdl_Create(int type, BtlObj *obj, GAddr res);
void BtlObjMdl_Init(BtlObj *obj);
// 1 when bound with the model's visibility bit free, 0 when the bit was already held or the
// files were refused (then the object has no model and draws nothing).
int BtlObjMdl_BindFiles(BtlObj *obj);
void BtlObjMdl_InitAlphaSlots(const TexFile *texFile, ObjMdlFile *mdl, int row);
// Relocates the texture table dst and gives every palette of it the alphas of the first 16
// colours of the source table's face-texture palette (so eyes and mouths keep the face's
// transparency). 0 when dst is absent, leaves its dstSize bytes or has a palette over its own
// header or records (then it is left untouched, with one "qor:" line).
int BtlObjMdl_CopyTexAlpha(BtlObj *obj, GAddr src, GAddr dst, u32 dstSize);
// 1 when a face texture table passes the checks of BtlObjMdl_CopyTexAlpha (so it is drawn).
int BtlObjMdl_FaceTableFits(GAddr table, u32 size);
void BtlObjMdl_AllocParts(BtlObj *obj);
void BtlObjMdl_FreeParts(BtlObj *obj);
void BtlObjMdl_Destroy(BtlObj *obj);
void ObjShadow_Alloc(BtlObj *obj);
void ObjShadow_Free(BtlObj *obj);

void BtlObjDraw_Draw();
void BtlObjDraw_DrawLists(int viewCount);
void BtlObjDraw_DrawFadeLists(int viewCount);
int BtlObjDraw_IsInList(int view, const BtlObj *obj);
void BtlObjDraw_ApplyView(int view, int viewCount);
void BtlObjDraw_End();

// Neighbours the draw lists ask, replaceable by tests.
struct BtlObjDrawNeighbours {
    int (*hideModel)(int objId);
    int (*emotePose)(int objId, int *emote, int *frame);
};
// null restores the real ones.
void BtlObjDraw_SetNeighboursForTest(const BtlObjDrawNeighbours *n);
