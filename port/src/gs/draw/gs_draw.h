// The GPU draw layer: turns the emulated GS's primitives, marker codes and frame-buffer
// uploads into the backend-neutral draw list of gs_backend.h, with the texture cache and the
// pipeline keys; also the frame statistics and switches the chip's intake feeds or reads.
#pragma once
#include <mutex>

#include "gs/backend/gs_backend.h"
#include "port/core/types.h"
#include "port/gs/gs_draw_ops.h"

struct GsVertex;

// Counters of the current frame; the frame logs read and clear them.
struct GsDrawStats {
    u64 vuNs;    // time in vector unit 1 calls
    u64 xferNs;  // time in image transfers
    u32 newTex;  // textures made
    u32 newTexPixels;
    u32 newPipes;      // pipelines made
    u32 packReplaced;  // texture-pack images used
    u64 texNs, pipeNs, endNs;
    int fbUploads;  // frame buffers the CPU wrote (bit 0: first, bit 1: second); cleared on present
};
GsDrawStats &GsDraw_Stats();
// Non-zero when the draw layer skips this frame.
int GsDraw_SkipFrame();
// The draw layer's internal scale.
float GsDraw_Scale();

// The draw layer's table for Gs_SetDrawOps. Its start-up, frame end, held picture, input pump
// and in-between entries belong to the renderer's start-up and frame-end modules.
const GsDrawOps *GsGpu_Ops();
int GsGpu_Init();
int GsGpu_BackendIsGl();
int GsGpu_BackendIsVk();  // the SDL GPU back end draws
void GsGpu_FrameEnd();
void GsGpu_HoldFrame();
void GsGpu_InputPump();
void GsGpu_InterpHurry(int urgent);
void GsGpu_InterpPreempt();
void GsGpu_InterpRun();

// A new list starts: pending in-between pictures out, texture budget, per-frame layout state.
void GsGpu_ListStart();
// One kicked primitive (GsDrawKind) of drawing context ctx.
void GsGpu_Draw(int type, int ctx, const GsVertex *v);
// Batches of the vector unit 1 programs served on the host (a strip of `count` untransformed
// vertices and the program's constant rows), recorded as VU draws that the back ends' vertex
// programs transform. Program 0 (models; `layer` picks the variant), 4 (scenery), 6 (shadow
// meshes). Vertices: 12 floats each (programs 0 and 4), 16 (program 6).
void GsGpu_DrawVu0(int layer, int ctx, const float *vertices, int count, const float *consts);
void GsGpu_DrawVu4(int ctx, const float *vertices, int count, const float *consts);
void GsGpu_DrawVu6(int ctx, const float *vertices, int count, const float *consts);
// A marker code (low 32 bits of a register 0x7F write).
void GsGpu_Native(u32 code);
// The CPU wrote a picture into frame buffer page 0 (second: its lower half, page 112).
void GsGpu_FbUpload(int second);
// Keeps the picture of page fbp in the snapshot target; 1 when done.
int GsGpu_Snapshot(u32 fbp);
// Reads the picture of page fbp back at 512 x 448 RGBA8; 1 when done.
int GsGpu_ReadFrame(u32 fbp, u8 *rgba);
// GS state was restored from a kept copy: targets forget their pictures, lists empty.
void GsGpu_PagesMoved(int delta);

// Pipeline key for the current registers of ctx (topo 0 triangles, 1 lines, 2 points; vu 0-3,
// 4 the depth-table pass; shadow the once-per-pixel stencil pass).
u32 GsDraw_PipelineKey(int ctx, int topo, int vu, int shadow);
// The back end's pipeline for that key through the cache; negative when it cannot be made
// (such draws are skipped, never drawn with another pipeline).
int GsDraw_PipelineGet(int ctx, int topo, int vu, int shadow);
// 1 when target t is drawn at the console's own resolution now.
int GsDraw_LowresNow(int t);
// A target's picture (rows of `srcWidth` RGBA pixels at the internal scale) reduced to the
// console's 512 x 448 by nearest sampling, as the back ends' `targetRead` returns it.
void GsDraw_ReduceToConsole(const u8 *src, int srcWidth, u8 *rgba);
// Depth range of a Z buffer format (ZBUF PSM low 4 bits).
double GsDraw_ZRange(u32 zpsm);
// 1 when a HUD primitive was seen within the last 6 frames.
int GsDraw_HudShown();

// Video settings the window module sets and the draw layer reads.
extern int gsFxOff;         // fx-off bits: 0 outline, 1 see-through tint, 2 depth tint, 3 glare and glow,
                            // 4 distance blur, 5 movement blur, 6 weather, 7 light weather
extern int gsGlowPercent;   // "glow" (60)
extern int gsGlarePercent;  // "glare" (60)
extern int gsSharpBlur;     // "sharp_blur" (1)
extern int gsSmooth2d;      // "smooth_2d": snapped sampling for every textured 2-D draw
extern int gsInterp;        // smooth motion: 0 off, 1-3 60/120/240, above unlimited

// What the passes (gs_passes.h) read of the primitive being drawn and of the layout markers;
// valid during GsPass_Primitive.
struct GsPrimInfo {
    int ctx, sprite, fst, artwork, battleText, wholeFrame, mainPage;
    int edge, fillWide, nudgeX, nudgeY, menuFree, presHud, hudPlacement;
    u32 hint;  // PRIM bits 32 and up the game's writers set (walls, portraits)
};
const GsPrimInfo &GsDraw_PrimInfo();

// Draw-layer modules built apart (wide-screen layout, look effects, artwork, in-between
// pictures); the draw layer reaches the first three through the passes of gs_passes.h.
GsTex GsArt_Texture(u32 id);  // artwork texture by id, 0 when none
// Places one primitive's new vertices [first, first + count) for wide screens; twoD for 2-D draws.
void GsWide_Place(GsDraw *d, u32 first, u32 count, int twoD);
// Lets the look effects gather light from and tint the primitive's new vertices.
void GsLook_Primitive(GsDraw *d, u32 first, u32 count);
// After a toon-layer model draw (the record at `index`, its uniform block `u`, drawing context
// ctx): the look effects may add their rim-light record.
void GsLook_Rim(int ctx, u32 index, const Vu0Uniform *u);
// Marker 112: the look effects may add their grading record.
void GsLook_Grade();
// An in-between picture waits to be shown; GsInterp_Forget drops the in-between history.
int GsInterp_Pending();
void GsInterp_Forget();

// Stage-wall meshes the game hands over (Port_WallMesh) for the in-between pictures: a ring filled in turn.
// Vertices: position in floats 0-2, texture s, t in 8, 9, colour R, G, B, A (0-255) in 12-15; quads in strip
// order (triangles 0-1-2 and 2-1-3).
struct WallMesh {
    const void *key;  // names the wall
    int second, culled, nq;
    float S[16], cam[3], v[24][16];
    int idx[15][4];
};
constexpr u32 kWallRingSize = 32;
struct GsWallRing {
    const WallMesh *ring;  // kWallRingSize entries; the newest is (seq - 1) mod the size
    u32 seq;               // meshes ever recorded
    u64 tex0;              // TEX0 of the last wall
    float us, vs;          // texture coordinate scale of the last wall draw
};
// The ring's lock (the game thread records while the renderer rebuilds) and the ring, read under it.
std::mutex &GsDraw_WallLock();
GsWallRing GsDraw_Walls();

// Monotonic time the current list started (frame timing).
u64 GsDraw_ListStartNs();
// The HUD element (HudPlacement id) the game announced last: the key of its placement offset.
int GsDraw_HudPlacement();
// The HUD scope bits the game set (markers 114-123).
int GsDraw_HudScope();

// Tests: every list, target, cache and marker state back to start (the back end is kept).
void GsDraw_ResetForTest();
