// The stage surface: textured meshes the stage file carries beside its model (water and ice
// planes, lava, scrolling or rippling layers) and lit, reflective surfaces re-lit each frame
// through a palette of normals. One record (the current pool slot) over stage pack entry 13: a
// parameter block, then the surface file, relocated in place while the surface lives and put back
// at its end so that the same loaded stage can start it again.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "gfx/tex.h"
#include "port/fpu/f32.h"
#include "vu0/clip.h"
#include "vu0/types.h"

// The parameter block ahead of the file (64 bytes). Colours: red, green, blue, alpha (128 is 1).
struct EftSurfParamFile {
    f32 colorA[4];    // vertex colour of lit meshes
    f32 colorB[4];    // diffuse colour added into the lit palette (alpha not read)
    f32 lightDir[4];  // w 1
    f32 unk30;        // specular strength
    s32 animSpeed;    // palette animation: each frame adds animSpeed / frames to the progress
    f32 fadeDist;     // lit meshes' fade distance; 0 reads as 1,000
    f32 unk3C;
};
static_assert(sizeof(EftSurfParamFile) == 64);

// The working copy of the parameters.
struct EftSurfParam {
    Vec4 colorA, colorB, lightDir;
    f32 unk30;
    s32 animSpeed;
    f32 fadeDist;
    f32 unk3C;
};
static_assert(sizeof(EftSurfParam) == 64);

constexpr s32 kEftSurfVersion = 4;

// The file header (32 bytes); offsets from the header, made addresses while the surface lives.
struct EftSurfFile {
    s32 unk0;
    s32 version;  // anything but 4: no textures, no meshes
    s32 unk8;
    u32 unkC;
    s32 texCount;
    u32 texs;
    s32 meshCount;
    u32 meshes;
};
static_assert(sizeof(EftSurfFile) == 32);

// A surface texture (64 bytes) is a texture-file entry: its offsets are bytes from the file
// header, `tex0` (the entry's spare doubleword) is the TEX0 of this frame and `tmpl` the entry's
// own TEX0, the template.
struct EftSurfTex {
    u32 ofs0;  // image data
    u32 ofs4;  // palette data
    u32 pixSize, clutSize, tbpStep, cbpStep, pixBlt, clutBlt, tbpOfs, cbpOfs;
    u64 tex0;
    u64 tmpl;
    GAddr ptr0, ptr4;
};
static_assert(sizeof(EftSurfTex) == sizeof(TexEntry));
static_assert(offsetof(EftSurfTex, tmpl) == offsetof(TexEntry, tex0) &&
              offsetof(EftSurfTex, ptr0) == offsetof(TexEntry, pix));

// Mesh mode bits.
enum EftSurfMeshFlag : s32 {
    kEftSurfOtLayer1 = 0x8,
    kEftSurfOtLayer2 = 0x10,
    kEftSurfHidden = 0x20,
    kEftSurfHidden2 = 0x40,
    kEftSurfWave = 0x80,     // u is a phase, s sways
    kEftSurfPulse = 0x100,   // v swings between 0.95 and 1
    kEftSurfFade = 0x200,    // distance fade by the centre
    kEftSurfDirect = 0x400,  // direct triangles; with kEftSurfLit the reflective surface
    kEftSurfLit = 0x800,     // palette lighting
};

struct EftSurfMesh {
    s32 tex;
    s32 triCount;
    u32 tris;
    f32 du, dv, u, v;
    s32 zBias;
    s32 flags;
    u8 unk24[12];
    f32 boxMin[4], boxMax[4], center[4];
};
static_assert(sizeof(EftSurfMesh) == 96);

struct EftSurfVtx {
    f32 pos[4], st[4], color[4];
};
struct EftSurfTri {
    EftSurfVtx v[3];
};
static_assert(sizeof(EftSurfTri) == 144);

// The stage's own surface record (list 58), which overrides the parameter block.
struct StgSurfRec {
    f32 lightDir[3];
    f32 unkC;  // specular strength
    f32 fadeDist;
    u16 animSpeed;
    u8 unk16;
    u8 colorA[4];
    u8 colorB[4];
    u8 spare;
};
static_assert(sizeof(StgSurfRec) == 32);

constexpr int kEftSurfSlots = 34;

// Record flags.
enum EftSurfFlag : s32 {
    kEftSurfLitReady = 0x1,  // lit set-up done
    kEftSurfStepped = 0x2,   // animation stepped this frame
    kEftSurfPalBuilt = 0x4,  // palettes built this frame
    kEftSurfPalInUse = 0x8,
};

// GS palette addresses of the three work palettes.
constexpr int kEftSurfClutNormal = 16000, kEftSurfClutDiffuse = 16004, kEftSurfClutSpecular = 16008;

struct alignas(16) EftSurf {
    GAddr param;  // the block in entry 13
    GAddr file;   // param + 64
    s32 size;     // entry 13's size
    GAddr clip;   // the clip planes of the current draw
    EftAeTex slot[kEftSurfSlots];
    GfxClutWork pal[3];  // normal, diffuse, specular work palettes
    Vec4 light;          // light direction in the tangent frame, w 1
    EftTexSet34 tex;     // the lit-surface textures (entry 10)
    GAddr texTbl;        // &tex once the lit surface is set up
    EftSurfParam work;
    Mtx44 frame;
    s32 animFrame, animCount, texA, texB, flip, flags;
    f32 animAcc;
    // What the checks at init kept of the file: the counts walked (0 for a refused file) and the
    // tables' addresses. Other effects' entries may lie over this one and relocate their own
    // words into it: what the frames follow is checked again where it is used.
    s32 texCount, meshCount;
    GAddr texTable, meshTable;
    GAddr litFile;  // entry 10 and its size: the palettes written must stay inside
    u32 litSize;
    s32 relocated;  // the file's offsets are addresses
    s32 slotOwner;  // pool slot
};

extern const BtlTaskCls gEftSurfClass;

void EftSurf_Init(BtlTask *task, u32 arg);
void EftSurf_Term(BtlTask *task);
void EftSurf_Update(BtlTask *task);
void EftSurf_PostUpdate(BtlTask *task);
void EftSurf_Reset(BtlTask *task, u32 mask);
void EftSurf_Draw(BtlTask *task);

// The surface record, null while there is none.
EftSurf *EftSurf_Get();
// Once per frame from the scene's draw: flips the targets and re-lights them, once.
void EftSurf_BuildPalettes();
void EftSurf_RenderPalettes();
void EftSurf_Relocate(GAddr file);
void EftSurf_Unrelocate(GAddr file);
void EftSurf_UpdateTextures(GAddr file);
void EftSurf_Animate(GAddr file);
void EftSurf_StepAnim();

// Setters of the working parameters; nothing without a surface.
void EftSurf_SetColorA(f32 r, f32 g, f32 b, f32 a);
void EftSurf_SetColorB(f32 r, f32 g, f32 b, f32 a);
void EftSurf_SetLightDir(f32 x, f32 y, f32 z, f32 w);
void EftSurf_SetAnimFrames(f32 f);
void EftSurf_SetParam30(f32 f);
EftSurfParam *EftSurf_GetParam();

// Mesh i and texture i of the file (i below the counts kept); a mesh's triangles, null when
// they are not inside the file.
EftSurfMesh *EftSurf_Mesh(int i);
EftSurfTex *EftSurf_Tex(int i);
const EftSurfTri *EftSurf_Tris(const EftSurfMesh *mesh);

// The stage's surface record (null restores the stage's list 58).
void EftSurf_SetStageRecordForTest(GAddr (*rec)());

// ---- drawing (eft_surf_draw.cpp) ----

// A lit triangle's second-pass weights: only w is read.
using EftSurfFog = Vec4;
// TEX0 of the diffuse and the specular target of this frame, both 0 without the lit set-up.
struct EftSurfTexPair {
    u64 tex[2];
};

void EftSurf_DrawMeshes();
int EftSurf_IsBoxVisible(const Vec4 *min, const Vec4 *max);
void EftSurf_DrawTriOtClipped(const RefClipVtx *tri, int layer, int spare, int flipZ, u64 tex0, int zBias);
void EftSurf_DrawTriClipped(const RefClipVtx *tri, u64 tex0);
void EftSurf_DrawTri(const RefClipVtx *tri, u64 tex0);
void EftSurf_PutTri(const IVec4 *xyz0, const IVec4 *xyz1, const IVec4 *xyz2, const Vec4 *st0, const Vec4 *st1,
                    const Vec4 *st2, const Vec4 *rgba0, const Vec4 *rgba1, const Vec4 *rgba2, u64 tex0);
void EftSurf_DrawReflectTriClipped(const RefClipVtx *tri, const EftSurfTexPair *pair, const EftSurfFog *fog);
void EftSurf_DrawReflectTri(const RefClipVtx *tri, const EftSurfTexPair *pair, const EftSurfFog *fog);
void EftSurf_DrawTriDirect(const IVec4 *scr0, const IVec4 *scr1, const IVec4 *scr2, const Vec4 *col0, const Vec4 *col1,
                           const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int blend,
                           const EftSurfTexPair *pair, const EftSurfFog *fog, int passes);
void EftSurf_DrawPolyOtClipped(const RefClipVtx *tri, int spare, const EftSurfTexPair *pair, const EftSurfFog *fog,
                               int zBias);
void EftSurf_DrawTriOt(const RefClipVtx *tri, int spare, const EftSurfTexPair *pair, const EftSurfFog *fog, int zBias);
void EftSurf_QueueTri(const IVec4 *scr0, const IVec4 *scr1, const IVec4 *scr2, const Vec4 *col0, const Vec4 *col1,
                      const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int z,
                      const EftSurfTexPair *pair, const EftSurfFog *fog, int passes);
void EftSurf_DrawTriOtEx(const IVec4 *scr0, const IVec4 *scr1, const IVec4 *scr2, const Vec4 *col0, const Vec4 *col1,
                         const Vec4 *col2, const Vec4 *st0, const Vec4 *st1, const Vec4 *st2, int z,
                         const EftSurfTexPair *pair, const EftSurfFog *fog, int passes);
// The state packets around the meshes, and their stand-alone forms (blend 0..2).
void EftSurf_PutBeginState();
void EftSurf_PutEndState();
void EftSurf_BeginDraw(int blend, int noDepthTest);
void EftSurf_EndDraw(int arg);
