// Shot lines: the thin vertical lines that flash round a fighter when it vanishes and when it shows
// up again. One task (layer row 6, no child list) keeps two requests and a pool of 200 lines; a
// request runs five frames, making short lines at the body's nodes (the body table) and a column
// of lines along the body's axis (the column table) that lengthen while vanishing or shorten while
// appearing. Lines sit in one active list, oldest first, and draw as camera-facing quads.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlTask;
struct BtlTaskCls;

constexpr int kEftShotFxReqs = 2;
constexpr int kEftShotFxLines = 200;
constexpr int kEftShotFxSegRows = 23;
constexpr int kEftShotFxColRows = 6;
constexpr int kEftShotFxSegEnd = 4;      // a body row on this node ends the table
constexpr int kEftShotFxTexEntry = 567;  // common pack: the texture set

// What EftShotFx_Start is asked for; kinds past the clear start nothing.
enum : int { kShotFxVanish = 0, kShotFxAppear, kShotFxVanishLayered, kShotFxAppearLayered, kShotFxClear };

// Request flags.
enum : s32 {
    kShotReqVanish = 0x1,
    kShotReqAppear = 0x2,
    kShotReqVanishCol = 0x8,
    kShotReqAppearCol = 0x10,
    kShotReqVanishBody = 0x20,
    kShotReqAppearBody = 0x40,
    kShotReqLayered = 0x80,
    kShotReqLayersDone = 0x100,
};
// Line flags (0: the line is free).
enum : s32 {
    kShotLineShown = 0x2,
    kShotLineWaiting = 0x4,
    kShotLineDone = 0x8,
    kShotLineFadeIn = 0x10,
    kShotLineFadeOut = 0x20,
    kShotLineGrow = 0x40,
    kShotLineShrink = 0x80,
};

struct EftShotFxReq {
    s32 objId;
    s32 frameA;  // frames of the vanish phase
    s32 frameB;  // frames of the appear phase
    s32 flags;
};

struct alignas(16) EftShotFxLine {
    Vec4 pos;    // world anchor
    Vec4 off;    // in the camera's x-y plane
    f32 toward;  // pulled from pos toward the camera
    f32 len, growth, accel, width;
    f32 alpha, alphaStep, alphaEnd;
    f32 life;  // frames left
    u8 tex, blend;
    u8 pad[2];
    s32 flags, delay;
    GAddr prev, next;
};

struct alignas(16) EftShotFxMgr {
    GAddr req;    // EftShotFxReq[2]
    GAddr lines;  // EftShotFxLine[200]
    s32 count;    // lines in use
    u32 pad;
    Mtx44 camRot;  // this frame's camera rotation
    GAddr tex;     // EftAeTexSet4
    GAddr head, tail;
};

// A row of the body-line table.
struct EftShotFxSeg {
    s32 node;
    s32 endNode;  // negative: one point
    f32 step;     // spacing of the points along the segment
    f32 lenBase, radiusBase;
    s32 perPoint;  // lines per point
};
// A row of the column table: fractions of half the body height from the column's top.
struct EftShotFxColRow {
    f32 start, end;  // a negative end: one point
    f32 step;
    f32 lenBase, radiusBase;
    s32 perPoint;
};
static_assert(sizeof(EftShotFxSeg) == 24 && sizeof(EftShotFxColRow) == 24);

// Start-up tables.
extern EftShotFxSeg gEftShotFxSegs[kEftShotFxSegRows];
extern EftShotFxColRow gEftShotFxRows[kEftShotFxColRows];

extern const BtlTaskCls gEftShotFxClass;

// EftShotFx_Start (eft_prims.h): 1 when a free request was found (kinds 4 and up start nothing).
EftShotFxMgr *EftShotFx_GetMgr();
EftShotFxReq *EftShotFx_FindFree();
void EftShotFxMgr_Init(BtlTask *task, u32 arg);
void EftShotFx_Term(BtlTask *task);
void EftShotFx_Update(BtlTask *task);
void EftShotFx_PostUpdate(BtlTask *task);
void EftShotFx_Draw(BtlTask *task);
void EftShotFx_UpdateReqs();
void EftShotFx_UpdateLines();
void EftShotFx_Add(const Vec4 *pos, const Vec4 *off, f32 toward, f32 len, f32 growth, f32 accelDiv, f32 width,
                   f32 alpha, f32 life, u8 tex, u8 blend, s32 flags, s32 delay);
EftShotFxLine *EftShotFx_Alloc();
int EftShotFx_Step(EftShotFxLine *line);
void EftShotFx_SpawnBodyLines(int objId, f32 life, s32 delay);
void EftShotFx_SpawnVanishColumn(int objId, f32 life);
void EftShotFx_SpawnAppearColumn(int objId, f32 life);
// 1 when z > 0 and x, y lie in the window of the margin (0..3; others: the whole GS plane).
int EftShotFx_IsOnScreen(const IVec4 *v, int margin);
// A line's camera-facing quad seen from eye: corners (top pair, then bottom), w 1.
void EftShotFx_BuildQuad(const EftShotFxMgr *m, const EftShotFxLine *l, const Vec4 *eye, Vec4 c[4]);
// The number of points a segment of `dist` makes at `step` (one for a step that is not positive).
int EftShotFx_PointCount(f32 dist, f32 step);

// ---- what the family reads of the battle; tests replace it (null restores the real one) ----
struct EftShotFxNeighbours {
    int (*timeStopped)();               // battle work flag kBwPaused
    void (*nodePos)(int, int, Vec4 *);  // BtlCharApi_GetNodePos
    f32 (*height)(int);                 // BtlCharApi_GetHeight
    GAddr (*commonEntry)(int);          // BtlScene_GetCommonEntry
};
void EftShotFx_SetNeighboursForTest(const EftShotFxNeighbours *n);
