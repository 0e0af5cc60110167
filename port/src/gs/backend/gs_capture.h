// Captures and frame diagnostics both GPU back ends share: frame-buffer screenshots ("QOR_SHOT"
// and its companions), window shots ("QOR_UI_SHOT"), the verbose frame line and the draw-list cut
// ("QOR_GPU_CUT"). Each back end only reads its pixels; choosing, naming and writing is here.
#pragma once
#include <cstddef>
#include <string>

#include "gs_backend.h"
#include "port/core/types.h"

// 1 when the frame `frame`, ending at vertical blank `vblanks`, gets a screenshot of its picture:
// every QOR_SHOT-th frame within QOR_SHOT_FROM..QOR_SHOT_TO, or with QOR_SHOT_VBLANK=V only the
// first frame whose blank count has reached V (said once on standard error).
int GsShot_Due(u32 frame, u32 vblanks);
// 1 when shots show the aux image instead of the colour (QOR_SHOT_AUX).
int GsShot_Aux();
// The file of that shot: port/build/shots/gpu_FFFFF.ppm, or DIR/gpu_FFFFF_vVVVVVV.ppm under
// QOR_SHOT_DIR.
std::string GsShot_Path(u32 frame, u32 vblanks);
// w x h pixels as RGB rows: RGBA rows (alpha dropped), or with `aux` one byte b a pixel shown as
// (16 b, 16 b, b) in 8-bit arithmetic so that object numbers stand apart. Rows are `stride` bytes.
void GsShot_Rgb(const u8 *px, int w, int h, size_t stride, int aux, u8 *rgb);
// Writes that picture, making the shot folder first: PNG when the path ends in ".png" (any case),
// else a binary PPM; 1 on success.
int GsShot_Write(const std::string &path, const u8 *px, int w, int h, size_t stride, int aux);
int GsShot_IsPng(const std::string &path);

// "QOR_UI_SHOT" = N:path (or several, joined by commas): the path when the window is to be written
// this frame (once, at the first frame at or after N), else empty. Forgets each request once
// answered.
std::string GsShot_WindowDue(u32 frame);

// "QOR_GS_VERBOSE": every 30th frame the frame's draw, vertex, target, texture and pipeline counts.
void GsDiag_FrameLine(int pipelines);
// "QOR_GPU_CUT" = F:N: on frame F keeps only the first N draws of the list (gsList.drawCount),
// saying so; with `detail` also describes the first draw dropped.
void GsDiag_Cut(int detail);

// "QOR_GPU_DUMP" = F:N: on frame F prints GS draw N with its vertices. "QOR_GPU_TAIL" = F: on
// frame F prints the last 14 draws, with `detail` also their mode, vectors and x extent and the
// vertices of the last three small GS draws. `keyOf` gives a pipeline index's key.
void GsDiag_Dump(u32 (*keyOf)(int pipeline));
void GsDiag_Tail(u32 (*keyOf)(int pipeline), int detail);

// Effect statistics ("QOR_FX_STAT" = N) and skips ("QOR_FX_SKIP" = bits) by class of ordinary
// draw: other buffers (pages other than 0 and 0x70), and on the two main buffers effects put back
// (textured from a target), 3-D (vertex programs) and sprites (GS vertices).
enum GsFxClass : int { kFxOther, kFxPutBack, kFxVu, kFxSprite, kFxClasses };
GsFxClass GsDiag_FxClass(const GsDraw &d);
// 1 when QOR_FX_SKIP leaves out this ordinary draw.
int GsDiag_FxSkip(const GsDraw &d);
// Counts this frame's ordinary draws; every N frames prints the averages and starts again.
void GsDiag_FxStat();

// Render-test captures (only with KRV_RENDER_TEST). `present` counts the frames shown.
// KRV_HUD_GEOMETRY_LOG: the CSV rows of the two HUD sides (GS draws of the shown slot whose hud,
// bit 2 aside, is 2 or 3): present, blank, frame, side, vertices, bounds, FNV-1a 64 of the vertex
// bytes. KRV_TAG_PRESENT_AUDIT: one line of the shown slot's draws, clears (`isClear`) and native
// passes. Both read the list before it is replayed.
void GsSelfTest_ListLogs(int shownSlot, u32 present, int (*isClear)(const GsDraw &d));
// The window pictures wanted this frame: every 8th shown frame into KRV_TAG_PRESENT_SHOTS, and a
// requested capture (Port_TagUiCaptureTake) as KRV_TAG_UI_SHOT_PREFIX + number; empty when none.
std::string GsSelfTest_PresentShot(u32 present);
std::string GsSelfTest_RequestedShot();
// KRV_TAG_UI_SHOT_PREFIX is set: the window is drawn into an off-screen image.
int GsSelfTest_OffScreen();
// The video's picture size (0 when there is no video) and whether it shows the overlay.
u32 GsSelfTest_VideoSize(u32 *h, int *ui);
// How many video frames this shown picture stands for: 30 a second of vertical blanks (or of the
// clock with KRV_TAG_VIDEO_REALTIME) since the video began, less those written; at most 30.
int GsSelfTest_VideoDue(u32 vblanks, u64 nowNs);
// Writes the picture (RGBA or BGRA rows of `stride` bytes) `copies` times as RGB rows, with its
// line in the .times file under KRV_TAG_VIDEO_TIMESTAMPED.
void GsSelfTest_VideoWrite(const u8 *px, u32 w, u32 h, size_t stride, int bgra, int copies, u32 vblanks, u64 nowNs);

// Switches read again (tests).
void GsCapture_ResetForTest();
