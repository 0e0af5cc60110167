// The stage's screen effects and their passes in the battle's draw: the pass controller, colour
// curves and tables, the depth blur, the heat haze, the screen crossfade, the screen warp, the
// radial blur and the screen tint. Every effect appends GS packets to the frame's packet buffer.
// Graphics memory: display buffers at blocks 0 and 3584, depth at 7168, work buffers at 10752
// (page 336) and 11648 (page 364); screen pixel (x, y) is drawn at (1792 + x, 1824 + y).
#pragma once
#include "battle/stage/stage.h"
#include "gfx/tex.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "sys/ramp.h"
#include "vu0/types.h"

// ---- stage data records (lists 50, A0 and 80 of the stage data) ----
struct StgFogParams {
    s32 flags;  // bit 1: the farthest depth is never blurred
    u8 key[6];  // x0, z0, x1, z1, x2, z2
    u8 unkA[2];
};
static_assert(sizeof(StgFogParams) == 12);

struct StgHazeParam {
    s32 unk0;
    u32 color;
    u8 key[6];
    u8 cols, rows, ampX, ampY, period;
    u8 pad;
    f32 follow;
};
static_assert(sizeof(StgHazeParam) == 24 && offsetof(StgHazeParam, follow) == 20);

struct StgTintParam {
    u8 off[4], on[4];  // slot 0's colours (R, G, B, A)
};
static_assert(sizeof(StgTintParam) == 8);

// ---- records ----
struct alignas(16) StgFog {
    GfxClutWork tex;
    u32 cbp;
    StgCurve pt;
    u32 color;
    s32 clearLast;
};

constexpr int kStgHazeCols = 20, kStgHazeRows = 50;
struct alignas(16) StgHaze {
    GfxClutWork packet;
    s8 targetX[kStgHazeRows][kStgHazeCols], targetY[kStgHazeRows][kStgHazeCols];
    s8 curX[kStgHazeRows][kStgHazeCols], curY[kStgHazeRows][kStgHazeCols];
    s32 cols, rows, ampX, ampY;
    u32 color;
    s32 period, frame;
    f32 follow;
    StgCurve curve;
};

// The capture buffer: a ready-made upload packet of one picture half.
constexpr u32 kScrXfadeBufBytes = 393360;
struct ScrXfade {
    GAddr buf[2];
    u32 unk8[2];
    u32 chainRef[2][4];
    u32 chainEnd[2][4];
    s32 alpha;    // overlay opacity 0..128, 0 = off
    s32 request;  // 1: capture the screen in this frame's overlay pass
    Ramp ramp;
};

constexpr int kScrWarpSlots = 10, kScrWarpSpokes = 20;
struct ScrWarpObj {
    s32 flags;  // bit 0 active, bit 1 placed on the screen
    s32 view;
    f32 life, radius, speed, speedAcc, width, widthVel, alpha, alphaVel;
    u32 unk28[2];
    Vec4 pos, screen;
    f32 cx, cy;
    u32 unk58[2];
    f32 jitter[kScrWarpSpokes];
    f32 xy[kScrWarpSpokes][6];
    f32 uv[kScrWarpSpokes][6];
};
struct ScrWarp {
    ScrWarpObj *objs;
    f32 dir[kScrWarpSpokes][2];  // (sine, cosine)
    s32 count[2];
};

struct StgBlur {
    s32 unk0;
    Vec4 center;
    f32 scale;
    s32 passes;
    f32 shiftX, shiftY;
    u32 color[4];  // centre, inner ring, corners, each pass (R | G << 8 | B << 16 | A << 24)
    s32 screenSpace;
};

struct StgTint {
    Vec4 color, from, to, delta;
    Ramp ramp;
    u8 flags;  // bit 0 active, 1 fading in, 2 fading out, 3 fade-out finished
    u8 pad[7];
};
struct StgTintWork {
    StgTint slot[4];
    s32 unk180;
};

// ---- pass controller ----
void StgFx_DrawNop();
void StgFx_DrawPreNoCheck();
int StgFx_IsDisabled();

// ---- colour curves and tables ----
void StgCurve_AddSegment(StgCurve *curve, f32 *out, const StgCurveKey *from, const StgCurveKey *to, int steps,
                         const Vec4 *tanOut0, const Vec4 *tanIn1);
// Writes the table of a 256-entry curve into the colour table (alpha only).
void StgClut_FromCurve(u32 *clut, const f32 *curve, f32 scale);

// ---- depth blur ----
void StgFog_Init(int cbp);
void StgFog_Term();
void StgFog_SetParams(GAddr params);
void StgFog_SetColor(int r, int g, int b, int a);
void StgFog_ResetColor();
StgCurve *StgFog_GetCurve();
void StgFog_RebuildClut();
void StgFog_Draw();
StgFog *StgFog_Get();

// ---- heat haze ----
void StgHaze_Init(int cbp);
void StgHaze_Reset();
void StgHaze_Term();
void StgHaze_SetParams(GAddr params);
void StgHaze_SetGrid(int view, int cols, int rows);
void StgHaze_SetAmplitude(int view, int x, int y);
void StgHaze_SetColor(int view, int r, int g, int b, int a);
void StgHaze_SetSpeed(int view, int period, f32 follow);
StgCurve *StgHaze_GetCurve(int view);
void StgHaze_RebuildClut(int view);
void StgHaze_Step(StgHaze *haze, int split);
void StgHaze_Draw(StgHaze *haze, int split, int view);
void StgHaze_DrawView(int split, int view);
void StgHaze_DrawAll();
StgHaze *StgHaze_Get(int view);

// ---- screen crossfade ----
void ScrXfade_Init();
void ScrXfade_Reset();
void ScrXfade_Term();
int ScrXfade_IsActive();
void ScrXfade_PostDraw();
void ScrXfade_Update();
int ScrXfade_AllocBuffers();  // 1 when both buffers are there
void ScrXfade_FreeBuffers();
void ScrXfade_StoreHalf(int block, int w, int h, int index);
void ScrXfade_Draw(int block, int alpha);
ScrXfade *ScrXfade_Get();

// ---- screen warp ----
void ScrWarp_Init();
void ScrWarp_Reset();
void ScrWarp_Term();
// 1, or 0 when all ten slots are busy or the warp would live no frame.
int ScrWarp_TrySpawn(int view, const Vec4 *pos, f32 seconds, f32 radius, f32 width, f32 speed, f32 jitter);
void ScrWarp_Update();
void ScrWarp_DrawAll();
ScrWarpObj *ScrWarp_Alloc(int view);
void ScrWarp_Free(ScrWarpObj *obj);
ScrWarp *ScrWarp_Get();

// ---- radial blur ----
void StgBlur_Init();
void StgBlur_Reset();
void StgBlur_Term();
void StgBlur_SetColor0(int view, u32 rgba);
void StgBlur_SetColor1(int view, u32 rgba);
void StgBlur_SetColor2(int view, u32 rgba);
void StgBlur_SetColor3(int view, u32 rgba);
void StgBlur_SetScale(int view, f32 scale, f32 shiftX, f32 shiftY);
void StgBlur_DrawAll();
void StgBlur_Draw(int split, int view, const Mtx44 *m);
StgBlur *StgBlur_Get(int view);

// ---- screen tint ----
void StgTint_Init();
void StgTint_Reset();
int StgTint_IsOn(int slot);
void StgTint_GetColor0(s32 out[4]);
void StgTint_Update();
void StgTint_DrawBack();
void StgTint_DrawFront();
void StgTint_Release();
void StgTint_CalcColor(StgTint *tint);
void StgTint_Nop();
StgTintWork *StgTint_Work();
