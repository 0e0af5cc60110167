// Speed lines: short textured ribbons of fast motion. Body trails hang behind a dashing fighter's
// limbs for two frames; streaks shoot back from a body part along its motion and fade. One task of
// the effect layer (row 5, `gEftSpdLineClass`) owns a record with two fixed pools (30 trails, 40
// streaks), each kept in creation order in a linked list, and updates and draws them all. The
// textures are the common pack's entry 567; a pack without a usable file there starts no line.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftSpdTrails = 30;
constexpr int kEftSpdStreaks = 40;
constexpr int kEftSpdLineEntry = 567;    // the common pack's texture file
constexpr int kEftSpdPartStreaks = 15;   // streaks of one part-streak call
constexpr int kEftSpdBodyPairs = 11;     // body node pairs of a body-trail call
constexpr s16 kEftSpdNone = -1;          // list end

struct alignas(16) EftSpdTrail {
    Vec4 pos;   // head
    Vec4 tail;
    Vec4 dir;
    s32 objId;
    f32 width;  // half width of the ribbon
    f32 alpha;
    f32 life;   // frames
    s32 flags;  // 1 in use
    u8 tex, blend;  // always 0
    s16 prev, next;  // pool indices, kEftSpdNone at the ends
};

struct alignas(16) EftSpdStreak {
    Vec4 pos, tail, dir;
    s32 objId;
    f32 speed;  // distance a frame along dir
    f32 width;  // full width
    f32 alpha;
    f32 fade;   // alpha lost a frame
    s32 flags;  // 1 in use
    u8 tex, blend;  // always 0
    s16 prev, next;
};

struct EftSpdLineWork {
    EftSpdTrail trails[kEftSpdTrails];
    EftSpdStreak streaks[kEftSpdStreaks];
    s32 trailCount, streakCount;
    EftAeTexSet4 tex;
    s32 texBound;  // textures the file gave (0: no line starts)
    s32 texReady;  // 1 when the textures were queued this frame
    s16 trailHead, trailTail, streakHead, streakTail;
    s32 slot;
};

extern const BtlTaskCls gEftSpdLineClass;

void EftSpdLine_Init(BtlTask *task, u32 arg);
void EftSpdLine_Update(BtlTask *task);
void EftSpdLine_Term(BtlTask *task);
void EftSpdLine_Stub(BtlTask *task);
void EftSpdLine_Draw(BtlTask *task);

// The live record, null while the layer's row 5 does not exist.
EftSpdLineWork *EftSpdLine_GetWork();

// Each answers 1, or 0 doing nothing without the record or its textures.
int EftSpdLine_SpawnBodyTrails(int objId);
int EftSpdLine_SpawnPartStreaks(int objId, const Vec4 *dir, int node);
int EftSpdLine_SpawnStreakRing(int objId, const Vec4 *dir, int node, int count, f32 spare, f32 lifeMin,
                               f32 lifeRange);
// Take the first free pool entry and append it to its list; a full pool drops the line.
void EftSpdLine_AddTrail(int objId, Vec4 pos, Vec4 dir);
void EftSpdLine_AddStreak(int objId, Vec4 pos, Vec4 tail, Vec4 dir, f32 speed, f32 life, f32 width);

// Binds the textures of entry 567 of a common pack of `bytes` bytes (0xFFFFFFFF for the program's
// own data) into `tex`: the textures bound, 0 when the pack has no such entry or the entry is
// refused (one "qor: effect:" line each time).
int EftSpdLine_ReadTextures(EftAeTexSet4 *tex, GAddr pack, u32 bytes);

// What the speed lines read of the fighters and the battle; tests install their own (null: the real ones).
struct EftSpdLineNeighbours {
    f32 (*height)(int objId);                         // BtlCharApi_GetHeight
    void (*dir)(int objId, Vec4 *out);                // BtlCharApi_GetDir
    void (*nodePos)(int objId, int node, Vec4 *out);  // BtlCharApi_GetNodePos
    f32 (*partSize)(int objId, int node);             // BtlCharApi_GetPartUnk5C
    void (*frameMove)(int objId, Vec4 *out);          // BtlCharApi_GetFrameMove
    int (*charInView)(int objId);                     // BtlScene_IsCharInView
    int (*battleStopped)();                           // the battle work's stop bit (0x100)
    GAddr (*commonPack)();                            // BtlScene_GetCommonPack
};
void EftSpdLine_SetNeighboursForTest(const EftSpdLineNeighbours *n);
