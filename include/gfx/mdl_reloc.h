// Model and stage files as loaded: their layouts, the texture-register rebase of a model's
// vertex chains and the relocation of a stage file with its octree. Files from mod and
// extra-stage folders are outside data: every walk that writes into a file is preceded by a
// check of every offset and count against the file's size, and a refused file is not touched.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

struct ObjMdlFile {
    u32 unk0[3];
    u32 flags;  // bit 31: bound; bit 24: the rim light follows the camera
    f32 fadeNear;  // distance fade: fully drawn up to here (0: the default)
    f32 fadeFar;   // gone beyond here (0: the default)
    f32 size[4];   // body sizes
    u32 alphaRow;  // visibility bit (written at binding)
    u8 alpha[16];  // slot alphas (written at binding)
    u32 unk60[4];
    u8 faceTex, fadeTex, texFirst, texCount, clutFirst, clutCount, fadeFirst, fadeCount, texNoAlpha;
    u8 unk85[3];
    u32 tbp, cbp, cbp2, tbp2, fadeCbp;
    u32 meshOfs;  // bytes from the file start to the first mesh record
    u32 seamOfs;  // bytes from the file start to the seam section, 0 for none
};
static_assert(sizeof(ObjMdlFile) == 116);
static_assert(offsetof(ObjMdlFile, fadeNear) == 16 && offsetof(ObjMdlFile, size) == 24);
static_assert(offsetof(ObjMdlFile, alphaRow) == 40 && offsetof(ObjMdlFile, faceTex) == 76);
static_assert(offsetof(ObjMdlFile, tbp) == 88 && offsetof(ObjMdlFile, meshOfs) == 108);

constexpr u32 kMdlBound = 0x80000000u;
// The GS places every bound model gets (64-word blocks).
constexpr u32 kMdlTbp = 0x3480, kMdlCbp = 0x3C00, kMdlCbp2 = 0x3D00, kMdlTbp2 = 0x3D40, kMdlFadeCbp = 0x3E40;
constexpr u32 kMdlRimCamera = 0x01000000u;

struct ObjMdlMesh {
    s32 next;  // bytes to the next record
    u16 unk4;
    u16 last;
    u16 enabled;
    u16 node;
    u16 flags;  // bit 0: drawn in the fading copy
    u16 unk14;
    Vec4 ofsA;
    Vec4 ofsB;
    u32 unk48[12];
    // vif: the vertex chain, up to the end word
};
static_assert(sizeof(ObjMdlMesh) == 96);

struct ObjSeamSec {
    s32 vtxCount, triCount, vtxOfs, triOfs;
};
struct ObjSeamVtx {
    Vec4 pos;
    u32 normal[3];
    s32 node;
    Vec4 uv;
    u32 xyz[4];
    u32 unk64[4];
    u32 stBase[4];
    u32 stShade[4];
};
static_assert(sizeof(ObjSeamVtx) == 112 && offsetof(ObjSeamVtx, xyz) == 48);
struct ObjSeamTri {
    s32 idx[3];
    s32 pad;
    u64 tex0Base;
    u64 tex0Shade;
};
static_assert(sizeof(ObjSeamTri) == 32);

enum : u32 {
    kVifChainEnd = 0x70000000,
    kMdlTexMarker = 0x6C058000,
    kStgHeaderBytes = 96,
};

// Moves the texture registers of a vertex chain (single 1) or of a mesh chain (single 0) to the
// given GS places. Trusts the chain: callers check the file first (MdlFile_Check).
void MdlTex_RebaseChain(int single, GAddr chain, u32 tbp, u32 cbp, u32 tbp2, u32 cbp2, u32 minTbp, u32 minCbp);

// 1 when the model file of `size` bytes can be walked safely: header, mesh chain with its
// vertex chains and texture markers, seam section (triangles index existing vertices), and the
// extra chains (addresses, 0 for none) inside the file, also after the binding's rebase. 0 with one
// "qor: model:" line when not.
int MdlFile_Check(GAddr file, u32 size, const GAddr *extra, int extraCount);
// 1 when a texture file of `size` bytes has its entry table and every texel and palette block
// inside it.
int TexFile_Fits(GAddr file, u32 size);

// Relocates the stage file at gBtlStage (BtlStage_Get), loaded at base; its size is the extent
// of the heap block holding it.
void BtlStage_Relocate(GAddr base);
// The same for the file at `file` of `size` bytes: 1 when relocated; 0 (one "qor: stage:" line,
// nothing written) when a reference or count leaves the file or the file was already relocated
// at this base.
int BtlStage_RelocateFile(GAddr file, GAddr base, u32 size);
// Relocates an octree from node down (trusted: the stage relocation checks it first).
void StgOctree_Relocate(GAddr node, GAddr base);
