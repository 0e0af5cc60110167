// Effect meshes: triangle lists from effect resource packs drawn with a matrix, a colour
// multiplier, a texture offset and scale and a texture table, sorted into the ordering table
// (optionally clipped against the effect clip planes) or sent at once in a DIRECT block. Effect
// objects: battle objects made from a model resource, driven through a few wrappers.
#pragma once
#include "battle/effect/eft_hit_types.h"

// Mesh data (little-endian, offsets from its start): +4 group count, +8 triangle table offset,
// +12 vertex table offset, groups of 16 bytes from +16.
struct EftMeshGroup {
    s32 numTris;
    s32 unk4;
    s32 firstTri;
    s32 unkC;
};
struct EftMeshTri {
    s32 v[3];
    s32 tex;  // texture index, negative: none
};
struct alignas(16) EftMeshVtx {
    Vec4 pos;
    Vec4 col;  // 128 = full
    Vec4 uv;   // s, t used
};
static_assert(sizeof(EftMeshGroup) == 16 && sizeof(EftMeshTri) == 16 && sizeof(EftMeshVtx) == 48);

enum : s32 {
    kEftMeshRepeat = 0x1,
    kEftMeshFlag2 = 0x2,
    kEftMeshZFlip = 0x4,
    kEftMeshClip = 0x8,
    kEftMeshMaxTex = 34,  // entries of the largest texture set
};

struct alignas(16) EftMesh {
    EftMtx mtx;     // model to world
    u8 r, g, b, a;  // colour multiplier, 128 = 1.0
    s32 blend;      // layer 0..3, negative: no alpha blending
    GAddr tex;      // texture table: 16-byte entries, TEX0 first; 0 = none
    s32 texCount;   // its entries: texture indices past it draw untextured
    EftVec uvOfs;   // s, t added to texture coordinates
    f32 uvScale;
    s32 texBase;  // added to a triangle's texture index
    s32 flags;    // kEftMesh*
    s32 zOfs;     // added to the depth bucket
    s32 type;     // hide class, -1 never hidden
    s32 objId;    // owner for the hide test
    GAddr data, groups, tris, verts;
};
static_assert(sizeof(EftMesh) == 144 && offsetof(EftMesh, uvOfs) == 80 && offsetof(EftMesh, data) == 120);

// Binds mesh data whose extent is its game-heap block (see InitSized).
void EftMesh_Init(EftMesh *mesh, GAddr data);
// Binds `size` bytes of mesh data: every group, triangle and vertex index must lie inside them,
// and the groups may not draw more triangles than the data holds; otherwise the mesh is left
// bound to nothing (draws nothing) with one log line. Returns 1 when bound.
int EftMesh_InitSized(EftMesh *mesh, GAddr data, u32 size);
// A texture table of up to kEftMeshMaxTex entries (a texture set's array).
void EftMesh_SetTex(EftMesh *mesh, GAddr tex);
// A table of `count` entries.
void EftMesh_SetTexTable(EftMesh *mesh, GAddr tex, int count);
void EftMesh_SetMtx(EftMesh *mesh, const EftMtx *m);
void EftMesh_Copy(EftMesh *dst, const EftMesh *src);
void EftMesh_SetLayer(EftMesh *mesh, int layer);
void EftMesh_SetTexBase(EftMesh *mesh, int base);
void EftMesh_SetRepeat(EftMesh *mesh, int on);
void EftMesh_SetFlag2(EftMesh *mesh, int on);
void EftMesh_SetZFlip(EftMesh *mesh, int on);
void EftMesh_SetClip(EftMesh *mesh, int on);
void EftMesh_SetZOfs(EftMesh *mesh, int ofs);
void EftMesh_SetUvOfs(EftMesh *mesh, f32 s, f32 t);
void EftMesh_SetUvScale(EftMesh *mesh, f32 scale);
void EftMesh_SetColor(EftMesh *mesh, int r, int g, int b, int a);
void EftMesh_SetOwner(EftMesh *mesh, int objId, int type);

// Into the ordering table through the current battle view.
void EftMesh_Draw(EftMesh *mesh);
// At once, into the frame's packet stream (abe: alpha blending on).
void EftMesh_DrawNow(EftMesh *mesh, int abe);
// The screen test on a packed x (low 16 bits) / y (high 16 bits) pair.
int EftMesh_IsOffScreen(u32 xy, int z);

// ---- Effect objects ----------------------------------------------------------------------------

// The model resource slot handed to the object table.
struct EftObjRes {
    GAddr model;
    s32 size;  // 32
    u32 rest[6];
};
static_assert(sizeof(EftObjRes) == 32);

// Returns the object's id, -1 when the table is full.
int EftObj_Create(EftObjRes *res, GAddr model);
void EftObj_Destroy(int id);
void EftObj_SetPos(int id, const EftVec *pos);
void EftObj_SetRot(int id, const EftVec *rot);
void EftObj_UpdateMtx(int id);
void EftObj_SetMtx(int id, const EftMtx *m);
void EftObj_PlayAnim(int id, GAddr anim, int mode);
int EftObj_IsAnimPlaying(int id);
void EftObj_SetVisible(int id, int on);
void EftObj_Nop(int a, int b);
