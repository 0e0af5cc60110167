// Stage weather: a fixed block of 30 sprites (rain, snow, ash: the stage's textures decide) in a
// cube that travels 55 units in front of the camera. A particle leaving the cube re-enters on the
// far side and fades in over three frames; particles fade with distance, height, camera movement
// and below an optional floor, and follow the stage tint. They move in the draw, per view, so in
// split screen each view keeps its own half of the block and its own camera tracking.
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_vram.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

constexpr int kEftWeatherPtcls = 30;
constexpr int kEftWeatherHalf = kEftWeatherPtcls / 2;  // split screen's second view starts here
constexpr int kEftWeatherViews = 2;

// The stage's weather record (the first of the stage data's list 60), 24 bytes.
struct StgWeatherRec {
    f32 wind[3];
    f32 size;  // sprite size unit (half size x 16) and floor level
    s32 flags;
    u16 ptclFlags;
    u16 count;
};
static_assert(sizeof(StgWeatherRec) == 24);

enum StgWeatherFlag : s32 { kStgWeatherOn = 0x1 };
enum EftWeatherMode : s32 {
    kEftWeatherFloorFade = 0x1,    // fade out over the 4 units above the level -size
    kEftWeatherGroundClamp = 0x2,  // particles at or below the ground take a fixed height factor
};

struct EftWeatherView {
    Vec4 camPos[kEftWeatherViews];  // the camera seen in each view's previous move
    s32 moveCnt[kEftWeatherViews];  // camera-movement fade, 0..15
    s32 pad[2];
};

struct EftWeather {
    GAddr list;  // the particle block's list
    s32 pad0[3];
    EftAeTexSet32 tex;
    s32 pad1[2];
    s32 color[4];  // r, g, b, a under the stage tint
    Vec4 wind;     // base wind, w 0
    Vec4 windNow;  // base wind plus this frame's sway
    EftWeatherView view;
    s32 angle;  // sway, whole degrees
    s32 count;  // particles moved and drawn, 0..30
    s32 flags;  // EftWeatherMode
    f32 size;
    s32 enabled;
    s32 slot;  // the pool slot it came from
    s32 pad2[2];
};

struct EftWeatherPtcl {
    Vec4 pos;    // w 1
    Vec4 vel;    // own drift, each component within [-0.4, 0.4]
    Vec4 color;  // 0..128 as the sprite writer takes it
    s32 wrap;    // fade-in frames left after re-entering the cube
    s32 tex;     // index into the manager's set
    s32 pad[2];
};
static_assert(sizeof(EftWeatherPtcl) == 64);

extern const BtlTaskCls gEftWeatherClass;
extern const BtlTaskCls gEftWeatherPtclClass;

void EftWeather_Init(BtlTask *task, u32 arg);
void EftWeather_Term(BtlTask *task);
void EftWeather_Update(BtlTask *task);
// The manager, null while there is none.
EftWeather *EftWeather_Get();

void EftWeatherPtcl_Init(BtlTask *task, u32 arg);
void EftWeatherPtcl_Term(BtlTask *task);
void EftWeatherPtcl_Update(BtlTask *task);
void EftWeatherPtcl_PostUpdate(BtlTask *task);
void EftWeatherPtcl_Reset(BtlTask *task, u32 mask);
void EftWeatherPtcl_Draw(BtlTask *task);
// The block's 30 particles, null without a manager or block.
EftWeatherPtcl *EftWeather_Ptcls();

// Setters do nothing and getters answer 0 without a manager. Counts are kept within 0..30.
void EftWeather_SetCount(int n);
int EftWeather_GetCount();
void EftWeather_SetFlags(int f);
int EftWeather_GetFlags();
void EftWeather_SetCount2(int n);
int EftWeather_GetCount2();
void EftWeather_SetFlags2(int f);
int EftWeather_GetFlags2();
void EftWeather_SetSize(f32 s);
f32 EftWeather_GetSize();
// The low byte of each.
void EftWeather_SetColor(int r, int g, int b);
// r, g, b and 128.
void EftWeather_GetColor(s32 out[4]);
void EftWeather_SetWind(f32 x, f32 y, f32 z);
// x, y, z and 1.
void EftWeather_GetWind(Vec4 *out);
Vec4 *EftWeather_GetWindPtr();
void EftWeather_SetEnabled(int on);

// Outcode of v against the cube [-w, w]: 1 x > w, 2 x < -w, 4 y > w, 8 y < -w, 16 z > w,
// 32 z < -w.
int EftWeather_ClipCode(const Vec4 *v);

// Moves the first n particles for the view being drawn (the camera's cube, re-entry, fades),
// tracking that view's camera in `view`.
void EftWeather_Move(EftWeatherPtcl *p, EftWeatherView *view, int n);
// One sprite per particle through the view's world2screen.
void EftWeather_DrawPtcls(const EftWeatherPtcl *p, int n);
