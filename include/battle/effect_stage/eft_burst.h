// The stage-transition burst: while a battle changes its stage, the screen shows a burst of its
// own (an effect camera over a broken-ground model glowing from its centre, flashes, rings,
// sparks, debris, streaks circling the centre, glows and rumbles), drawn only from the common
// pack's burst file. The load steps' stage swap starts it, waits while it is busy and ends it; it
// runs as the one child task of the scene's burst layer, its work from the game heap.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_cam.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

// Burst file entries.
enum EftBurstEntry : int { kEftBurstCamEntry = 1, kEftBurstModelEntry = 2, kEftBurstTexEntry = 3 };
// Images of the texture file (entry 3) the particles and the model's glow use.
enum EftBurstImage : int {
    kEftBurstImgFlash = 0,
    kEftBurstImgRing = 1,
    kEftBurstImgDebris = 3,
    kEftBurstImgGlow = 4,
    kEftBurstImgSpark = 5,
    kEftBurstImgHeat = 6,
    kEftBurstImages = 8,
};

constexpr int kEftBurstPtcls = 350;
constexpr s32 kEftBurstBusyFrames = 150;

// The model (entry 2), little-endian; offsets from its start until relocated into addresses.
struct EftBurstModel {
    s32 unk0;
    s32 groupCount;
    GAddr groups;
    s32 texCount;
    GAddr tex;
    s32 relocated;
};
static_assert(sizeof(EftBurstModel) == 24);

enum : s32 { kEftBurstGroupGlow = 2048 };
struct EftBurstGroup {
    s32 flags;
    s32 texIdx;
    GAddr verts;  // three s16 a vertex, 4.12 fixed point
    GAddr tris;
    f32 scale;
    s16 triCount;
    s16 unk16;
};
static_assert(sizeof(EftBurstGroup) == 24);

struct EftBurstTri {
    s16 vtx[3];
    s16 st[3][2];  // 4.12 fixed point
    u8 col[3][4];
};
static_assert(sizeof(EftBurstTri) == 30);

// A model texture: the texture file entry's layout, its image and palette offsets counted in
// bytes from the model.
struct EftBurstTex {
    s32 ofs0, ofs4;
    u32 size0, size4;
    s32 w, h;  // image and palette size in GS blocks
    u32 blt[2];
    s32 vramX, vramY;  // blocks where it was last placed
    u32 pad[2];
    u64 tex0;
    GAddr ptr0, ptr4;
};
static_assert(sizeof(EftBurstTex) == 64);

struct EftTransRes {
    GAddr list;   // the burst layer's child list
    GAddr file3;  // texture file
    GAddr file1;  // camera animation
    GAddr file2;  // model (0 when refused)
    s32 startReq;
    s32 endReq;
};

// Particle flags.
enum EftBurstFlag : s32 {
    kEftBurstCounts = 2,      // life counts down, the particle ends at 0
    kEftBurstNormal = 8,      // normal blending instead of additive
    kEftBurstScaleX = 16,
    kEftBurstScaleY = 32,
    kEftBurstOwnColour = 64,
    kEftBurstRotated = 128,
    kEftBurstSubtract = 256,  // sprites only
};
enum class EftBurstUpdateOp : s32 { None, Spark, Debris, Streak, Flash, Ring, Glow, Move };
enum class EftBurstDrawOp : s32 { None, Quad, QuadRot, Sprite };

struct EftBurstPtcl {
    Vec4 pos, vel, rot, rotVel;
    s32 life, lifeMax;  // life 0: free
    GAddr tex;          // its texture file entry
    f32 scale;
    s32 flags;
    EftBurstUpdateOp update;
    EftBurstDrawOp draw;
    u32 color;  // red in the low byte
    s32 alpha;
    s32 visible;
    f32 size;
    s32 pad;
};

struct EftBurstWork {
    s32 spawnWait;
    s32 frame;  // 0..151
    f32 fadeDist;
    f32 unkC;
    f32 sway;
    s32 phase;  // degrees
    EftCamArg camArg;
    GAddr curTex;  // last texture placed in the burst's GS area, 0 forces an upload
    s32 seWait;
    EftAeTexSet8 tex;  // the texture file's images
    EftBurstPtcl ptcl[kEftBurstPtcls];
};

extern GAddr gEftBurst;
extern EftTransRes gEftBurstRes;
extern const BtlTaskCls gEftBurstClass;

EftBurstWork *EftBurst_Get();

// The scene's burst layer (its class is the scene's).
void EftBurstLayer_Init(BtlTask *task, u32 arg);
void EftBurstLayer_Update(BtlTask *task);
void EftBurstLayer_Term(BtlTask *task);

void EftBurst_Start();
int EftBurst_IsBusy();
void EftBurst_End();

void EftBurst_Init(BtlTask *task, u32 arg);
void EftBurst_Term(BtlTask *task);
void EftBurst_Update(BtlTask *task);
void EftBurst_PostUpdate(BtlTask *task);
void EftBurst_Reset(BtlTask *task, u32 mask);
void EftBurst_Draw(BtlTask *task);

EftBurstPtcl *EftBurst_AllocPtcl();
void EftBurst_InitSpark(EftBurstPtcl *p, int i);
void EftBurst_InitDebris(EftBurstPtcl *p);
void EftBurst_InitStreak(EftBurstPtcl *p);
void EftBurst_InitFlash(EftBurstPtcl *p);
void EftBurst_InitRing(EftBurstPtcl *p);
void EftBurst_InitGlow(EftBurstPtcl *p);
// Each returns 1 while the particle is to be drawn.
int EftBurst_UpdatePtcl(EftBurstPtcl *p);
void EftBurst_DrawPtcl(EftBurstPtcl *p);
void EftBurst_DrawQuad(EftBurstPtcl *p);
void EftBurst_DrawQuadRot(EftBurstPtcl *p);
void EftBurst_DrawSprite(EftBurstPtcl *p);

// The model of the burst file relocated and checked: 1, or 0 (one "qor: effect:" line) when its
// counts, offsets, texture or vertex indices leave the entry.
int EftBurst_RelocateModel(GAddr model, u32 size);
void EftBurst_DrawModel(GAddr model);
// Places a texture file entry at the blocks unless it is the current one.
void EftBurst_SetTexture(GAddr tex, s32 tbp, s32 cbp);
void EftBurst_ClearAlphaPlane();

// The burst file to read in place of the loaded one (0: the battle's), and the work's allocator
// (null: the game heap).
void EftBurst_SetFileForTest(GAddr file, u32 size);
void EftBurst_SetAllocForTest(GAddr (*alloc)(int size));
// The streak angle (a program-wide value that carries over between bursts).
void EftBurst_ResetForTest();
f32 EftBurst_StreakAngleForTest();
void EftBurst_SetStreakAngleForTest(f32 angle);
