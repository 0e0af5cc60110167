// Stage bound walls: a translucent, scrolling and pulsing patch of wall that fades in on the
// arena's boundary circle in front of a fighter who comes near it. The manager reads the wall
// textures, colour and parameters of the stage pack and keeps one wall task for fighter 0 and
// one for fighter 1.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftBoundCols = 6;
constexpr int kEftBoundRows = 4;
constexpr int kEftBoundVerts = kEftBoundCols * kEftBoundRows;
constexpr int kEftBoundQuads = (kEftBoundCols - 1) * (kEftBoundRows - 1);

// The wall parameters of the stage pack, 60 bytes.
struct EftBoundParam {
    f32 range;      // distance from the edge at which the wall starts to show
    f32 height;
    f32 spare8;
    f32 radiusAdd;  // added to the arena's inner radius
    f32 spare10;
    f32 alpha;      // at full strength
    f32 fadeDist;   // radius of the visible patch around its centre
    f32 arc;        // the wall's angular width
    f32 texArc;     // angle per texture repeat
    f32 texHeight;  // height per texture repeat
    f32 spare28;
    f32 scrollS, scrollT;  // texture scroll per frame
    f32 phaseRate;         // pulses per frame
    s32 otZ;               // ordering-table depth argument of the triangles
};
static_assert(sizeof(EftBoundParam) == 60);

// 16 floats, as the renderer's wall meshes take them.
struct EftBoundVtx {
    Vec4 pos;
    Vec4 spare;
    Vec4 st;   // s, t, q, 0
    Vec4 col;  // r, g, b, a
};
static_assert(sizeof(EftBoundVtx) == 64);

struct EftBoundMesh {
    s32 active;
    s16 quadCount;
    s16 pad;
    f32 dist;  // the fighter's distance to the edge
    f32 arc, cols, rows, phase, scrollS, scrollT;
    f32 pad2[3];
    Vec4 center;  // the boundary point in the fighter's direction
    EftBoundVtx vtx[kEftBoundVerts];
    s32 quad[kEftBoundQuads][4];  // vertex numbers, as the renderer takes them
    Vec4 normal[kEftBoundQuads];
};

struct EftBoundChar {
    s32 objId;
    f32 radius;  // the boundary circle
    f32 angle;   // direction of the fighter from the arena centre
    f32 charRadius;
    Vec4 pos;  // the fighter's node 3
    EftBoundMesh wall;
};

struct EftBound {
    s32 texStepped;  // the wall textures were queued this frame
    s32 enabled;
    GAddr texPack;
    GAddr param;  // EftBoundParam
    GAddr color;  // three floats
    s32 slot;
    EftAeTexSet32 tex;
};

extern const BtlTaskCls gEftBoundMgrClass;
extern const BtlTaskCls gEftBoundClass;

void EftBoundMgr_Init(BtlTask *task, u32 arg);
void EftBoundMgr_Term(BtlTask *task);
void EftBoundMgr_Update(BtlTask *task);
EftBound *EftBoundMgr_Get();
BtlTaskList *EftBoundMgr_GetList();
void EftBoundMgr_Enable();
void EftBoundMgr_Disable();
// 1 when a wall task for objId was added, 0 when the list is full or there is no manager.
int EftBoundMgr_AddChar(int objId);

void EftBound_Init(BtlTask *task, u32 objId);
void EftBound_Update(BtlTask *task);
void EftBound_Term(BtlTask *task);
void EftBound_PostUpdate(BtlTask *task);
void EftBound_Reset(BtlTask *task, u32 mask);
void EftBound_Draw(BtlTask *task);
// The fighter's position and direction for the wall of `src`'s object, into work.
void EftBound_UpdateAngle(EftBoundChar *work, const EftBoundChar *src);
void EftBound_BuildWall(EftBoundChar *work);
void EftBound_DrawTri(const EftBoundVtx *v0, const EftBoundVtx *v1, const EftBoundVtx *v2, s32 otZ, u64 tex0);
