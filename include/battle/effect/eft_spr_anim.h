// Keyed sprite animation: sprite packs ("V000") of up to sixteen layers, each a keyframe track of
// position, rotation, scale and colour, played by instances that hold one of 32 pool slots. Each
// step advances the layers (speed, loops, fade, two Port_Rand draws per layer, spin); each draw
// writes one textured quad per layer (four when subdivided) as clipped triangles into the
// ordering table, with a texture-repeat packet per layer.
//
// Packs are resource data and not trusted: one without the magic or whose layers pass its end
// binds nothing and draws nothing; layers past sixteen, texture indices past 31 and keys past the
// end are skipped (logged once).
#pragma once
#include "battle/effect/eft_hit_types.h"
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "vu0/clip.h"

enum : u32 {
    kEftSprPackMagic = 0x30303056,  // "V000"
    kEftSprMaxLayers = 16,
    kEftSprSlots = 32,
};

// Layer flags.
enum : u32 {
    kEftSprLoop = 0x1,
    kEftSprFront = 0x2,  // drawn in front while the slot flag is set
    kEftSprFace = 0x4,
    kEftSprSubdiv = 0x8,
    kEftSprGrid = 0x10,
    kEftSprGridRand = 0x20,
    kEftSprSpin = 0x40,
    kEftSprBlinkRand = 0x80,
    kEftSprJitterXY = 0x100,
    kEftSprJitterX = 0x200,
    kEftSprJitterY = 0x400,
};

struct EftSprPack {
    u32 magic;
    u8 layerCount;
    u8 loop;
    u16 pad6;
    s32 keysOfs;
    u8 pad12[20];
};
static_assert(sizeof(EftSprPack) == 32);

struct EftSprLayerDef {
    u8 tex;
    u8 pad1;
    u8 otLayer;
    u8 speed;
    u8 keyCount;
    u8 loopEndKey;
    u8 loopStartKey;
    s8 loopCount;  // -1 endless
    s16 length;
    s16 jitterPeriod;
    s8 grid;
    s8 blinkOn;
    s8 blinkOff;
    s8 gridStep;
    u32 flags;
    GAddr keys;  // written by EftSprPack_Bind
    s32 fade;
    s16 jitterX;
    s16 jitterY;
};
static_assert(sizeof(EftSprLayerDef) == 32);

struct EftSprKey {
    Vec4 pos;
    Vec4 rot;  // degrees
    Vec4 scale;
    u8 color[4];
    s32 frame;
    u8 pad56[8];
};
static_assert(sizeof(EftSprKey) == 64);

struct EftSprLayer {
    f32 loopStart, frame, time, lastFrame, fadeLen, fadeLeft, speed;
    s32 loops;
    s32 rand1, rand2;
    s32 flags;  // 0x1 finished
    f32 alpha;
    Vec4 rot, spin;
    GAddr def;
};
static_assert(sizeof(EftSprLayer) == 96);

struct EftSprSlot {
    EftSprLayer layer[kEftSprMaxLayers];
    s32 used;
    s32 flag;
    u32 pad[2];
};

// One instance (game memory). tex: an EftAeTexSet32.
struct EftSprAnim {
    GAddr pack;
    GAddr tex;
    GAddr slot;  // 0 when the pool had no free slot: the instance does nothing
    s32 drawFlags;
    Vec4 pos, dir, scale, color;
};
static_assert(sizeof(EftSprAnim) == 80);

// Start-up data: per grid value 0..3 the cells (s0, t0, s1, t1), and for each of the four
// sub-quads the corner whose texture coordinate each of its vertices takes.
extern Vec4 gEftSprGridCells[4][16];
extern s32 gEftSprSubdivCorner[4][4];

// The pool (game heap), 0 outside a battle scene.
extern GAddr gEftSprAnimPool;
void EftSprAnim_InitPool();
void EftSprAnim_TermPool();
// A free slot marked used, 0 when all 32 are taken.
GAddr EftSprAnim_AllocSlot();
void EftSprAnim_FreeSlot(GAddr slot);

// The pack's extent is its game-heap block (Heap_BytesFrom); CreateSized takes it from the caller.
void EftSprAnim_Create(EftSprAnim *anim, GAddr pack, GAddr tex);
void EftSprAnim_CreateSized(EftSprAnim *anim, GAddr pack, u32 size, GAddr tex);
void EftSprAnim_Destroy(EftSprAnim *anim);
void EftSprAnim_Start(EftSprAnim *anim);
void EftSprAnim_Restart(EftSprAnim *anim);
// Advances one frame; the number of quads the next draw produces.
int EftSprAnim_Step(EftSprAnim *anim);
int EftSprAnim_IsPlaying(const EftSprAnim *anim);
void EftSprAnim_Draw(EftSprAnim *anim);
// One layer with given object matrices: mode 0 sorted, 1 in front, 2 in the last bucket.
void EftSprAnim_DrawLayer(const EftSprAnim *anim, const EftSprLayer *layer, const Mtx44 *obj, const Mtx44 *oriented,
                          const Vec4 *color, int mode, int frame, int time);
void EftSprAnim_SetPos(EftSprAnim *anim, const Vec4 *v);
void EftSprAnim_SetDir(EftSprAnim *anim, const Vec4 *v);
void EftSprAnim_SetScale(EftSprAnim *anim, const Vec4 *v);
void EftSprAnim_SetColor(EftSprAnim *anim, const Vec4 *c);
void EftSprAnim_SetSlotFlag(EftSprAnim *anim, s32 flag);
void EftSprAnim_SetDrawFlags(EftSprAnim *anim, s32 flags);
// Queues each layer's texture not yet kept this frame.
void EftSprAnim_KeepTextures(EftSprAnim *anim);
EftSprLayer *EftSprAnim_GetLayer(const EftSprAnim *anim, int i);

int EftSprPack_IsValid(GAddr pack);
// Layers the pack may use: layerCount clamped to 16, 0 for a pack without the magic.
int EftSprPack_GetLayerCount(GAddr pack);
EftSprLayerDef *EftSprPack_GetLayers(GAddr pack);
void EftSprPack_Bind(GAddr pack);
// 0 (nothing bound) for a pack without the magic or whose layers pass `size`; a layer whose keys
// pass it gets none.
int EftSprPack_BindSized(GAddr pack, u32 size);
int EftSprPack_GetKeyCount(const EftSprLayerDef *def);
s32 EftSprPack_GetFirstFrame(const EftSprLayerDef *def);
s32 EftSprPack_GetLastFrame(const EftSprLayerDef *def);
s32 EftSprPack_GetLoopStartFrame(const EftSprLayerDef *def);
s32 EftSprPack_GetLoopEndFrame(const EftSprLayerDef *def);
// First k with key[k].frame <= frame <= key[k + 1].frame, -1 when none.
int EftSprPack_FindKey(const EftSprLayerDef *def, int frame);
f32 EftSprPack_GetKeyT(const EftSprLayerDef *def, int frame, int k);

int EftSprAnim_GetGridCells(int grid);
void EftSprAnim_SetGridUv(Vec4 uv[4], int grid, int cell);
void EftSprAnim_WrapDegrees(Vec4 *v);
// The 144-byte triangle packet after clipping (a: three vertices, mode 1 in front).
void EftSprAnim_DrawTriClip(const RefClipVtx *tri, int otLayer, int bucket, int mode, u64 tex0);
// Forgets the logged-once notes.
void EftSprAnim_ResetForTest();
