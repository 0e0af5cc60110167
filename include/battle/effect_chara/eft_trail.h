// Trails: textured ribbons through the recent points of a moving head. Every unstopped update
// pushes the head into a short history (newest first) and turns the direction toward a target;
// the ribbon is drawn through the history as camera-facing quads, with joint sprites where it
// bends sharply, and an ending trail fades its width out. The trails of one manager share a
// texture table that is uploaded at most once a frame. The manager (`gEftTrailMgrClass`, 15
// trails) is no row of the effect layer: its owner creates it. The head moves only through
// `EftTrail_SetPos`.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftTrails = 15;        // the manager's list
constexpr int kEftTrailPoints = 20;   // history
constexpr int kEftTrailSplitPoints = 15;       // a started trail in a split screen
constexpr int kEftTrailOwnedSplitPoints = 8;   // an owned trail in a split screen
constexpr int kEftTrailTexEntries = 16;
constexpr int kEftTrailTex = 4;       // textures a trail takes from its table
constexpr f32 kEftTrailMaxSpeed = F32(0x42C80000);  // 100

// The shared table: each entry's first word is the texture word placed this frame.
struct EftTrailTexTbl {
    EftAeTex tex[kEftTrailTexEntries];
    s32 unk100;   // not read
    u32 loaded;   // bit n: entry n's textures were placed this frame
};

struct EftTrailMgr {
    GAddr list;
    EftTrailTexTbl tbl;
    s32 slot;
};

enum EftTrailFlag : s32 { kEftTrailEnding = 0x1 };

// The argument and the work record (copied whole at init).
struct alignas(16) EftTrail {
    GAddr tbl;  // EftTrailTexTbl
    s32 objId;  // owner (stop and hide tests)
    u8 kind;    // stop-and-hide class
    u8 pad[3];
    f32 speed, accel;      // speed and its growth a frame (at most 100)
    f32 turn, turnAccel;   // homing factor and its growth a frame
    f32 width, width0;     // half width, and its starting value
    s32 life;              // frames left; -1 unlimited
    s32 flags;
    s32 fadeFrames;        // frames over which an ending trail's width shrinks
    GAddr target;          // Vec4 the direction turns toward
    u8 unk34[12];          // not read
    Vec4 pos;              // head
    Vec4 dir;              // unit direction
    Vec4 color;            // r, g, b 0..255 and alpha
    Vec4 pts[kEftTrailPoints];  // history, newest first
    s32 count;             // points used
    s32 texFirst, texCount;
    s32 unk1BC;            // not read
    EftAeTex tex[kEftTrailTex];
    u64 tex0[kEftTrailTex];  // this frame's words: last, middle and first segment, joint sprites
};

extern const BtlTaskCls gEftTrailMgrClass;
extern const BtlTaskCls gEftTrailClass;

void EftTrailMgr_Init(BtlTask *task, u32 arg);
void EftTrailMgr_Update(BtlTask *task);
void EftTrailMgr_Term(BtlTask *task);
void EftTrail_Init(BtlTask *task, u32 arg);
void EftTrail_Update(BtlTask *task);
void EftTrail_Term(BtlTask *task);
void EftTrail_Reset(BtlTask *task, u32 mask);
void EftTrail_Draw(BtlTask *task);

// The live manager's record, null without one.
EftTrailMgr *EftTrail_GetMgr();

// Null without a manager or a free task. `target` must lie in game memory (null: the origin).
BtlTask *EftTrail_Start(const Vec4 *pos, const Vec4 *dir, int life, const Vec4 *target, f32 speed, f32 accel, f32 turn,
                        f32 turnAccel);
BtlTask *EftTrail_StartOwned(int kind, int objId, const Vec4 *pos, const Vec4 *color, GAddr tbl, f32 width);

// Each answers 1 for a live trail, 0 (doing nothing) for a null, dead or foreign handle.
int EftTrail_End(BtlTask *h, int frames);
int EftTrail_SetColor(BtlTask *h, const Vec4 *color);
int EftTrail_SetPos(BtlTask *h, const Vec4 *pos);
int EftTrail_GetPos(BtlTask *h, Vec4 *out);
int EftTrail_SetWidth(BtlTask *h, f32 width);
void EftTrail_SetTextures(EftTrail *w, const EftAeTex src[kEftTrailTex]);

// One joint sprite: a 128-byte strip packet facing the camera at (x, y, z); nothing off screen.
void EftTrail_DrawSprite(u8 r, u8 g, u8 b, u8 a, f32 x, f32 y, f32 z, f32 w, f32 h, f32 u0, f32 v0, f32 u1, f32 v1,
                         f32 scale, f32 rot, int layer, u64 tex0);

// What trails read of the battle; tests install their own (null: the real one).
struct EftTrailNeighbours {
    int (*splitScreen)();  // Battle_IsSplitScreen
};
void EftTrail_SetNeighboursForTest(const EftTrailNeighbours *n);
