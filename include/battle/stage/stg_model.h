// The stage's scenery as drawn: an octree of cells holding parts, each part a list of meshes
// (vertex chains run by vector-unit program 4) sorted by material into seven draw groups, the
// texture animation, the animated stage models and the fading debris of broken objects.
#pragma once
#include "battle/stage/stage.h"
#include "port/core/types.h"

// ---- records in the stage file (addresses made absolute by the stage relocation) ----
struct StgMGroup {
    u16 unk0;
    u16 count;  // materials
    GAddr mats;
};
static_assert(sizeof(StgMGroup) == 8);

struct StgMMat {
    u16 tex;  // texture index in the stage's texture file
    u16 count;
    GAddr meshes;  // StgMMesh[count]
    GAddr anim;    // StgMTexAnim, or 0
    u16 cur;       // animation frame: low byte the texture index, bit 15 running backward
    u16 unkE;
};
static_assert(sizeof(StgMMat) == 16);

struct StgMMesh {
    u16 visIdx;
    u8 unk2;
    u8 prog;   // non-zero: not drawn in group 2
    u8 alpha;  // debris opacity 0..128
    u8 unk5[3];
    GAddr chain;
    GAddr mtx;
};
static_assert(sizeof(StgMMesh) == 16);

struct StgMTexAnim {
    u16 flags;  // bit 0 loop (else ping-pong), bit 2 running
    u16 count;
    GAddr frames;  // count u32 frame values
};
static_assert(sizeof(StgMTexAnim) == 8);

struct StgMPartList {
    u32 count;
    GAddr parts;  // 32-byte parts
};
constexpr u32 kStgMPartBytes = 32;

struct StgMCell {
    s32 unk0;
    GAddr child[8];
    s32 vis;  // last test: 0 inside, 1 partly, 2 outside
    f32 x, y, z;
    s32 depth;  // low 5 bits
    s32 partCount;
    GAddr parts;  // part addresses (0: none)
};
static_assert(sizeof(StgMCell) == 64);

enum { kStgMGroups = 7, kStgMDebrisGroup = 6, kStgMMaxDepth = 32 };

// ---- the frame ----
// Sphere test of a stage part: 0 inside, 1 partly, 2 outside.
int StgFrustum_TestPart(const StgPart *part, const StgFrustum *fr);
void StgModel_CullCell(GAddr cell, f32 r, int state, const StgFrustum *fr);
void StgModel_FadeDebris(const View *view);
void StgModel_DrawAnims();
int StgModel_DrawDebris(int drawn, GAddr vis);
// Material draw of group g (0..6); skipProg: group 2 leaves out meshes with a program byte.
void StgModel_DrawGroup(int g, int skipProg);
// The texture-animation step of one material (group 2, not while frozen), and its current frame
// (low byte the texture index, bit 15 running backward; the file's `cur` until the first step).
void StgModel_StepTexAnim(const StgMMat *mat);
u16 StgModel_GetTexFrame(const StgMMat *mat);
// What the frame's culling and fading found, kept outside the stage file: whether the mesh of a
// visibility index is drawn, its debris opacity, a cell's last test (-1: not in the checked tree).
int StgModel_IsVisible(u32 idx);
int StgModel_GetDebrisAlpha(u32 idx);
void StgModel_MarkVisible(u32 idx);
int StgModel_GetCellVis(GAddr cell);
// Environment packets (stage: alpha reference 1; animated models: 127).
void StgModel_SetDrawEnv();
void StgModel_SetAnimDrawEnv();
void StgModel_SetTestOpaque();
void StgModel_SetTestDebris();
void StgModel_SetTestDefault();
void StgModel_SetBlendEnv();
void StgModel_SetTexture(int index);
// Forgets what was checked of the bound stage's model (tests rebuild records in place).
void StgModel_ResetForTest();
// Animated model `a` (1-based) of the bound table when it passed the check: its node tree and
// track, as the drawing walks them; 0 otherwise (tests and the fuzz target walk them).
int StgModel_AnimForTest(int a, GAddr *tree, GAddr *track);
// Called with the view at the start of every StgModel_Cull (null: none); tests count the views.
void StgModel_SetCullObserverForTest(void (*observer)(GAddr view));
