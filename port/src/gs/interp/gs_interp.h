// In-between pictures ("smooth motion"): the double-precision camera kit that recovers camera changes from
// screen matrices, the block records and views of a frame's history, and the step count and cost budget.
// Matrices are 4x4, column by column: element (row r, column c) is at index 4c + r.
#pragma once
#include "gs/backend/gs_backend.h"
#include "port/core/types.h"

// A camera recovered from a screen matrix. fy < 0 marks a mirrored image; scale is the length of the W row.
struct GsCameraPose {
    double eye[3];
    double q[4];  // rotation quaternion x, y, z, w
    double fx, fy, cx, cy, zs, zo, scale;
};

// Products, element (r, c) summed over k = 0, 1, 2 with the k = 3 term added last.
void interp_mul(const float *a, const float *b, float *o);
void interp_mul_d(const double *a, const double *b, double *o);
// 1 and o = inverse, or 0 for a singular or non-finite matrix (o then untouched).
int interp_inverse(const float *m, float *o);
int interp_inverse_d(const double *m, double *o);
// 1 and the eye position (the point sent to clip (0, 0, Z, 0)), or 0.
int interp_camera_centre(const double *screen, double *c);
// Clip position of object-space point v drawn through block u.
void interp_clip_pos(const Vu0Uniform &u, const float *v, float *s);

int GsCamera_Extract(const double *m, GsCameraPose *p);
void GsCamera_Matrix(const GsCameraPose &p, double *m);
// 1 and the matrix of the pose blended from previous (t 0) to current (t 1), or 0 (a pose not extracted, or
// one image mirrored and the other not).
int GsCamera_Blend(const double *previous, const double *current, double t, double *out);
double GsCamera_Dot(const double *a, const double *b);

// ---- Frame records and views ----
constexpr u32 kInterpShadowSig = 0x53484457;  // every shadow block: told apart by distance alone
constexpr int kInterpViewMax = 8;

// One camera's share of a frame: draws with the same scissor into the same target.
struct InterpViewState {
    u32 id;
    int ok, cut, scenery;
    float D[16];
    float offX, offY, zMax;
    float Dt[16];
    float camMove;
    double sceneNow[16], Dd[16], DtD[16];
    double camNow[3], camWas[3];
    double sceneWas[16];
    int haveD, haveDt, haveCam;
    int agreed, bonesInView;
    u32 jumped;
    u32 nscreens;
    const float *screens[16];
};

// View key of a draw (never 0) and its target role (0 main picture, page + 1, 1024 no target).
u32 interp_view_key(const GsDraw &d);
u32 interp_target_role(const GsDraw &d);
// Block signatures, objects, kinds, view keys and representative points of the frame's draw list.
void interp_signatures();
// Makes the current frame the history / drops it.
void interp_remember();
void interp_forget();
// Allocates the history once; on failure frees all, turns smooth motion off and returns 0.
int interp_alloc();
// Blended blocks of all views for time t (0 previous, 1 current); non-zero when the picture can be shown.
int interp_build(double t, int first);
// 0 when the view with key id was cut (its pieces are then left alone).
int interp_view_select(u32 id);

// Read-only views of the records for the layers above.
u32 GsInterp_Sig(u32 block);
u32 GsInterp_PrevSig(u32 block);
u16 GsInterp_Kind(u32 block);
u32 GsInterp_BlockView(u32 block);
const float *GsInterp_Rep(u32 block);
u32 GsInterp_PrevCount();
int GsInterp_ViewCount();
const InterpViewState &GsInterp_View(int v);
const Vu0Uniform *GsInterp_Blend();
// Partner of a current block in the previous frame (-1 none); 1 when an unpaired block moves with the camera.
s16 GsInterp_Pair(u32 block);
int GsInterp_Follows(u32 block);
// The working copy of the view built or selected last (camera change D, agreement, camera move).
const InterpViewState &GsInterp_Working();
extern u32 gInterpCuts, gInterpThrough, gInterpFollowed, gInterpCamera, gInterpPaired, gInterpUnpaired;
// o = the working view's DtD x screen: a screen matrix seen by the in-between camera.
void interp_camera_screen(const float *screen, float *o);
// Blends bone matrix p (t 0) to c (t 1), keeping axis lengths (and with around the translation's length).
void interp_bone(const float *p, const float *c, float t, int around, float *o);

// ---- Mode, steps and cost ----
// Reads the mode once ("QOR_INTERP", else setting "interp", default 4; clamped to 0..4) into gsInterp.
void interp_mode_read();
// Pictures per two blanks in the mode (mode 4: the largest int).
int interp_steps();
// A frame end `blanks` blanks after the previous one (0 counts 1, above 2 counts 2): pictures of this game
// frame; `hidden` (a minimised window) gives 1.
int interp_frame_steps(u32 blanks, int hidden);
u64 GsInterp_TickNs();
// A presentation took ns: smooths the cost and halves or doubles the cap.
void interp_cost(u64 ns);
int GsInterp_Cap();

// Tests: state back to start; make the next allocation fail.
void GsInterp_ResetForTest();
void GsInterp_FailAllocForTest(int fail);

// ---- Statistics and the real frame's list counts ----
extern u32 gInterpShown, gInterpSkipped, gInterpTicks;
// Saves the real frame's list counts and per-target draw counts / puts them back before every picture.
void interp_counts_save();
void interp_counts_restore();
// The previous frame's Vtx list (history).
const Vtx *GsInterp_PrevVerts();
u32 GsInterp_PrevVertCount();
// "QOR_INTERP_T": 1 and a fixed picture time when the switch holds a number from 0 to 1; any other value is
// ignored with one message.
int interp_forced_t(double *t);

// ---- Pieces: runs of plain triangles moved between two frames (gs_interp_prims.cpp) ----
// A run of up to 16 triangles of one plain draw. kind: pipeline, texture, target role, view and object; base:
// the kind without the texture; sig: the kind and the triangle count.
struct InterpPrim {
    u32 sig;
    u32 first;
    u32 kind;
    u32 base;
    u32 view;
    u8 flat2d;
    u8 tris;
};
constexpr u32 kInterpPrimMax = 349525;
// Where a vertex starts its motion in the frame's plan.
struct InterpEndpoint {
    float x, y, z;
};
extern u32 gInterpStatic, gInterpNotMutual, gInterpTris, gInterpTrisBlended, gInterpTrisCamera;
// Pieces not paired: 0 no earlier piece of the signature, 1 too far, 2 other texture piece, 3 paired but still,
// 4 none free.
extern u32 gInterpWhy[5];

// By signature, then first vertex: -1, 0 or 1.
int interp_prim_cmp(const InterpPrim &a, const InterpPrim &b);
// Pieces of the frame's plain draws, sorted; the plan of the last frame is dropped.
void interp_prims();
// The picture's vertices for time t into GsInterp_BlendVerts(): pieces followed by pairing or by the camera.
void interp_build_verts(double t);
Vtx *GsInterp_BlendVerts();
u32 GsInterp_PrimCount();
const InterpPrim *GsInterp_Prims();
u32 GsInterp_PrevPrimCount();
const InterpPrim *GsInterp_PrevPrims();
// Screen-space vertex v through clip-space matrix M (undoing the depth encoding); 0 when it lands behind.
int interp_reproject_with(const float *M, const Vtx &v, float *x, float *y, float *z);
int interp_reproject(const Vtx &v, float *x, float *y, float *z);
// Tries to place current piece c by the camera's change (its view loaded); 1 when placed.
int interp_piece_camera(u32 c, float t);
// Positions of n vertices at time t: through the in-between camera when the view has one, else from prev.
void interp_place_piece(const Vtx *current, Vtx *out, const InterpEndpoint *previous, u32 n, float t);
// Piece storage, kept with the history (gs_interp.cpp calls these).
int interp_prims_alloc(int fail);
void interp_prims_free();
void interp_prims_remember();
void interp_prims_forget();
// Tests: the next replayed picture gets one vertex wrong (the verification must catch it).
void GsInterp_SpoilPlanForTest();

// ---- Walls: stage walls rebuilt from their recorded meshes (gs_interp_walls.cpp) ----
struct WallMesh;
// A wall corner while clipping: clip position, texture s, t and colour.
struct WallPt {
    float p[4];
    float s, t;
    float col[4];
};
constexpr int kWallPatchMax = 8;
// With GsDraw_WallLock() held: rebuilds every wall view's walls into buf (the picture's vertex list; new vertices
// after gsList.vertCount, which grows) for time t with the in-between camera, or with test the current camera; the
// first wall draw of a view takes the new vertices, its other wall draws are hidden. Returns the patches made.
int interp_wall_into_locked(Vtx *buf, int test, double t);
// Clips triangle w3 of mesh m and writes at most room vertices to out; the number written (a multiple of 3).
u32 wall_tri(Vtx *out, u32 room, const WallMesh &m, const WallPt *w3, float wNear, const float *Dt, float zBias);
// Gives the patched draws their own vertex ranges back (last patch first).
void interp_wall_restore();

// ---- Showing: the frame-end step, the pictures of a tick and the pump (gs_interp_show.cpp) ----
// The in-between step of a frame end with a back end: records the frame, shows the first in-between picture or
// presents the real frame (back end frame end, cost, present log, scale, menu texts).
void GsInterp_FrameEnd();
// Builds (when needed) and presents picture `step` (1 .. steps; steps is the real frame).
void interp_show(int step);
// Presents the pending picture and advances; 0 when nothing was shown.
int interp_show_next();
// The pump body: ahead_ms < 0 before the blank's pacing wait, >= 0 after it; all: everything left now.
void interp_pump(int ahead_ms, int all);
// Pictures of this game frame and the number of the next one to show (0 none).
int GsInterp_Steps();
int GsInterp_Next();
// No picture pending any more (part of interp_forget).
void interp_show_forget();
// Tests: the clock (ns), the sleep until a time, the microseconds to the pacing deadline, and a clean start.
struct GsInterpClock {
    u64 (*now)();
    void (*sleepUntil)(u64 ns);
    u32 (*usLeft)();
};
void GsInterp_SetClockForTest(const GsInterpClock *clock);
void GsInterp_ShowResetForTest();
