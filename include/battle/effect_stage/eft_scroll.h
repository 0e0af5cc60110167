// The stage's scrolling layer: one mesh of the stage (a sea, a cloud sheet) whose texture slides
// endlessly in one direction. It moves as a task, but the stage model draws it between its first
// two groups with depth writes masked (EftStageScroll_Draw, in eft_stage.h); its task draw only
// asks whether the stage is ready.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_mesh.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"

// The header of the layer's entry; the mesh data follows it.
struct EftStageScrollHead {
    s32 size;   // texture repeat scale and the offsets' wrap range
    s32 spare;
    s32 speed;  // 0.00001 of size per frame
    s32 angle;  // degrees; negative: a random direction
};
static_assert(sizeof(EftStageScrollHead) == 16);

struct EftStageScroll {
    EftAeTexSet32 tex;
    s32 pad0[2];
    EftMesh model;
    f32 dirX, dirY;
    f32 offX, offY;
    f32 speed;
    f32 size;
    f32 spare;  // the header's second word as a float, not used further
    f32 angle;  // degrees
    s32 enabled;
    s32 slot;
    s32 pad1[2];
};

extern const BtlTaskCls gEftStageScrollClass;

void EftStageScroll_Init(BtlTask *task, u32 arg);
void EftStageScroll_Term(BtlTask *task);
void EftStageScroll_Update(BtlTask *task);
void EftStageScroll_Reset(BtlTask *task, u32 mask);
void EftStageScroll_DrawStub(BtlTask *task);
// Reads the header and the mesh of its entry and the texture file; a negative angle draws a new
// direction from the platform generator.
void EftStageScroll_Load();
// The layer, null while there is none.
EftStageScroll *EftStageScroll_Get();

// Where the draw places the layer's textures: images from this block, palettes from the next.
constexpr s32 kEftScrollImageBlock = 0x2A20;
constexpr s32 kEftScrollClutBlock = 0x2A00;
// Uploads the textures at the fixed blocks with the given colour-component and function fields,
// storing each TEX0; the draw does the same with (1, 0).
void EftStageScroll_PlaceTextures(int tcc, int tfx);
