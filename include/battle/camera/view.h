// A camera as the renderer sees it: the world-to-view matrix, the projection into the GS's
// 4096 x 4096 screen plane, the combined world-to-screen and world-to-clip matrices, the camera
// position and the scissor of the pane it draws into. Every camera keeps View records and makes
// one of them current; draws read the current one through gBtlCamView.
#pragma once
#include <cstddef>

#include "gfx/sprite.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct View {
    Mtx44 world2view;
    Mtx44 world2view2;  // the screen and clip products are formed from this copy
    Mtx44 view2screen;
    Mtx44 view2clip;
    Mtx44 clip2screen;
    Mtx44 world2screen;
    Mtx44 world2clip;
    Mtx44 frustum;  // conventional perspective of exactly the visible 512 x 448 window
    ViewScissor scissor;
    Vec4 screenSize;  // x, y: half extents of the clip region; z, w carried for readers
    Vec4 pos;
    f32 aspect;
    f32 screenDist;
    f32 aspectX, aspectY;
    f32 centerX, centerY;
    f32 zMin, zMax;
    f32 nearZ, farZ;
    f32 zoom;
};
static_assert(offsetof(View, scissor) == 512 && offsetof(View, screenSize) == 528 && offsetof(View, aspect) == 560);
static_assert(sizeof(View) == 608);

// Layouts of View_InitLayout: full screen and the two side-by-side panes.
enum : s32 { kViewFull = 0, kViewLeft = 1, kViewRight = 2 };

// Game address of the current view (0 when none). Written by View_UpdateMatrices, View_Apply and
// the cameras' select and apply steps; readers never write it.
extern GAddr gBtlCamView;

void View_InitLayout(View *view, s32 layout);
void View_SetProjection(View *view, const Vec4 *screenSize, f32 screenDist, f32 aspectX, f32 aspectY, f32 centerX,
                        f32 centerY, f32 zMin, f32 zMax, f32 nearZ, f32 farZ, f32 zoom);
void View_BuildProjection(View *view);
// Follows a change of the wide-screen factor, forms world2screen and world2clip, stores pos and
// makes the view current.
void View_UpdateMatrices(View *view, const Vec4 *pos);
// Camera matrix of a camera at pos with Euler rotation rot into both destinations; rot->w = 1.0.
void View_SetTransform(Mtx44 *world2view, Mtx44 *world2view2, const Vec4 *pos, Vec4 *rot);
void View_Apply(View *view, int scissor);
// Squared ground-plane distance from pos to the current view's position.
f32 View_GetDistXZ(const Vec4 *pos);
// The current view (gBtlCamView), or null.
View *BtlCam_CurView();
// Number of projection builds since start (for tests and benchmarks that check rebuild rules).
u32 View_BuildCount();
