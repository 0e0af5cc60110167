// Underwater bubbles: camera-facing squares that rise, sway on a small circle and go at the
// surface. They rise from fighters under water, burst out of a fighter who dives in, and drift
// past the camera while it is under water. One manager (gEftBubble) with two burst slots and a
// pool of 100; textures 5 to 8 of the stage effects' set.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftBubbles = 100;
constexpr int kEftBubbleSlots = 2;
constexpr int kEftBubbleBones = 19;
// Textures: 5 small, 6 camera's big, 7 and 8 the dive's; a set needs all nine entries.
constexpr int kEftBubbleTexFirst = 5;
constexpr int kEftBubbleTexNeeded = 9;

struct alignas(16) EftBubble {
    Vec4 pos, vel;
    f32 drag, size, rot, alpha, alphaStep, rise, riseGrow, phase, amp, phaseStep;
    s32 objId;  // -1: none
    s32 view;   // 0 or 1, -1 for every view
    u8 r, g, b, tex, layer;
    s32 active;
    GAddr prev, next;
};

enum EftBubbleSlotFlag : u8 { kEftBubbleTrail = 0x1, kEftBubbleBursting = 0x2 };

struct EftBubbleChr {
    s32 objId;
    f32 burst;  // bubbles still to emit
    u8 flags;
    u8 pad[3];
};

struct alignas(16) EftBubbleWork {
    GAddr chr, pool, head, tail;
    s32 count;
    s32 slot;  // battle pool slot
    s32 pad[2];
    Mtx44 camMtx;
    f32 camTimer[2];
    EftAeTexSet32 tex;
};

extern GAddr gEftBubble;
EftBubbleWork *EftBubble_Get();

extern const BtlTaskCls gEftBubbleClass;
void EftBubble_Update(BtlTask *task);
void EftBubble_Init(BtlTask *task, u32 arg);
void EftBubble_Term(BtlTask *task);
void EftBubble_PostUpdate(BtlTask *task);
void EftBubble_Draw(BtlTask *task);

void EftBubble_Add(const Vec4 *pos, const Vec4 *vel, f32 drag, f32 size, f32 alpha, f32 rot, f32 rise, f32 riseGrow,
                   f32 phase, f32 amp, u8 r, u8 g, u8 b, s32 objId, s32 view, u8 tex, f32 phaseStep, f32 life,
                   u8 layer);
EftBubble *EftBubble_AllocSlot();
void EftBubble_EmitBody(int objId, int chance, int view);
void EftBubble_EmitBurst(int objId, int n);
void EftBubble_EmitCamera(int view);
Vec4 EftBubble_RandDir();
int EftBubble_Step(EftBubble *b);
void EftBubble_UpdateList(GAddr *head, GAddr *tail);
void EftBubble_UpdateTrail(EftBubbleChr *slot);
void EftBubble_UpdateBurst(EftBubbleChr *slot);
void EftBubble_SetTexMode(int tcc, int tfx);
void EftBubble_DrawList(GAddr first);
void EftBubble_DrawOne(const EftBubble *b, const Mtx44 *world2screen, u8 r, u8 g, u8 b2, u8 a, const EftAeTex *tex,
                       int layer);
int EftBubble_IsOnScreen(const IVec4 *v);
// The bone table: {first node, second node or -1}.
extern const s8 kEftBubbleBoneTable[kEftBubbleBones][2];
