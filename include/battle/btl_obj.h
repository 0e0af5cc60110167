// Battle objects and cameras: the object record, its part nodes, the visibility pass's draw
// lists, the battle light, the pools and the camera views that the graphics layer reads.
#pragma once
#include "port/f32.h"
#include "port/types.h"
#include "sys/list.h"
#include "sys/sprite.h"
#include "vu0/types.h"

// Camera view: its four matrices (world to camera, world to view, screen and clip), with the
// view's screen rectangle at its tail.
struct View {
    Mtx44 world2view;
    Mtx44 world2view2;
    Mtx44 world2screen;
    Mtx44 world2clip;
    ViewScissor scissor;
};

// Per object and camera view.
struct BtlObjView {
    s32 flags;
    u32 unk4[3];
    Vec4 lightDir;  // written by the light set-up of the model draw
    Vec4 color;
    Vec4 unk30;  // flat colour of the flat-shadow program
    f32 fade;
    u32 unk44[3];
};
static_assert(sizeof(BtlObjView) == 80 && offsetof(BtlObjView, unk30) == 0x30);

// The object's model: files as loaded and as bound.
struct ObjMdl {
    GAddr file;
    GAddr texFile;
    GAddr faceTexFile;  // 0 when none
    GAddr model;
    GAddr meshes;
    GAddr tex;
    GAddr extra[8];  // face expression chains, 0 when absent
};

struct ObjShadowXf {
    Vec4 pos;
    s32 zone;
    u32 pad[3];
};

struct BtlObjState {
    u32 flags;
    u32 pad[3];
    BtlObjView views[2];
    GAddr view;  // the entry of views for the view being drawn
    f32 box[6];  // min x, y, z, max x, y, z
    u32 pad2;
    Vec4 tint;
};

// Skeleton node numbers a model may use (the node table's size).
constexpr int kBtlObjNodes = 64;

struct BtlObj {
    s32 type;  // 0: fighter
    s32 ready;
    s32 chara;
    s32 id;
    GAddr res;
    ObjMdl mdl;
    GAddr param;
    ObjShadowXf xf;
    BtlObjState state;
    SList parts;
    GAddr nodes[kBtlObjNodes];
    f32 scale;
    GAddr shadow;
    GAddr charaWork;
};

struct alignas(16) BObjNode {
    SListNode link;
    u32 flags;
    s32 id;
    u8 active;
    u8 pad[3];
    Mtx44 world;
    Mtx44 parent;
    Vec4 unk90;
    Vec4 rot;
};

struct BtlObjDrawList {
    GAddr objs[12];
    s32 count;
};

struct BtlObjVis {
    u32 flags;
    u32 allocBits;
    s32 viewCount;
    GAddr views[2];
    BtlObjDrawList lists[2];
};

struct BtlObjLight {
    Vec4 dir;
    Vec4 half;
    Vec4 color;
    GAddr res;  // address of the light texture file's address
};

void BtlObj_RebuildTable();

void BtlObj_BindTables(BtlObj *obj);
void BtlObj_InitFlags(BtlObj *obj);
void BtlObjXf_Reset(BtlObj *obj);
void BtlObjBody_Init(BtlObj *obj);
void BtlObj_CreateFace(BtlObj *obj);
void BtlObjAnim_Init(BtlObj *obj);
void BtlObj_FreeFace(BtlObj *obj);
BObjNode *BtlObj_GetNode(BtlObj *obj, int node);
GAddr BtlObj_FindBound(BtlObj *obj, int node);
int BtlObj_GetSubState(BtlObj *obj);
GAddr BtlObj_GetFaceTexture(BtlObj *obj);
int BtlObjFade_Get(BtlObj *obj, f32 *f);
int BtlObjFlash_GetColor(BtlObj *obj, Vec4 *colour, f32 *a);
using BtlObjDrawFn = void (*)(BtlObj *obj);
void BtlObjEmote_Draw(BtlObj *obj, BtlObjDrawFn draw, int emote, int frame);
int KrvBodyChange_HideModel(int objId);
List *BtlObj_GetUsedList();
// The battle object with that id, or null.
BtlObj *BtlObj_Get(int objId);
// A node of the used-object list; obj is the object record itself.
struct BtlObjNode {
    ListNode link;
    s32 id;
    u32 word;
    BtlObj obj;
};
void BtlObj_BeginDraw();

BtlObjVis *BtlObjVis_Get();
int BtlObjVis_TestFlags(u32 mask);
BtlObjDrawList *BtlObjVis_GetList(int view);
GAddr BtlObjVis_GetView(int view);
int BtlObjVis_AllocFreeBit();
int BtlObjVis_AllocBit(int bit);
void BtlObjVis_FreeBit(int bit);

BtlObjLight *BtlObjLight_Get();
void BtlObjLight_GetDir(Vec4 *out);
void BtlObjLight_GetHalf(Vec4 *out);
void BtlObjLight_GetColor(Vec4 *out);
void BtlObjLight_FindRes0();
void BtlObjLight_FindRes1(int block);

BObjNode *BtlObjPoolE0_Alloc();
void BtlObjPoolE0_FreeList(SList *list);
struct ObjShadowPool;
ObjShadowPool *BtlObjPool3_Get();
GAddr BtlObjPool3_Alloc();
void BtlObjPool3_Free(GAddr record);

void View_Apply(View *view, int scissor);
// The view of the battle camera in use for the current drawing pass (gBtlCamView), or null.
View *BtlCam_CurView();
int DemoCam_IsActive();
