// The tag-team menu's background movie: decoded on a worker thread ("Tag menu movie") from the
// intro, then the loop file for as long as pictures are asked for, and handed to the renderer as
// half-transparent RGBA copies. The worker ends by itself half a second after the last request.
#pragma once
#include "port/core/types.h"

enum { kTagMovieW = 1280, kTagMovieH = 720 };

// The movie's next picture when one is newer than *serial (which is updated): a new RGBA8 buffer
// (malloc'd; the caller frees it) of *width x *height; null when there is none. Starts the movie
// on demand; needs both "mko/ui/tag_ui_intro.pss" and "mko/ui/tag_ui_loop.pss" beside the program.
u8 *TagMenuMovie_Pixels(u32 *width, u32 *height, u32 *serial);
// The next request restarts the movie from its intro (the online menu's tag-team page opened).
void Port_TagMenuMovieBegin();
// Joins the worker once it has ended (the renderer calls it once a frame).
void TagMenuMovie_Maintain();
// Stops the worker and waits for it.
void TagMenuMovie_Stop();
// Studio-range BT.601 4:2:0 planes to RGBA in 16-bit fixed point, alpha 128 (the movie is half
// transparent over the menu). w and h are even.
void TagMenuMovie_Colours(const u8 *y, const u8 *cb, const u8 *cr, int lumaStride, int chromaStride, int w, int h,
                          u8 *rgba);

// Tests: pictures come from `pixels` instead of the movie (null: the movie again).
void TagMenuMovie_SetSourceForTest(u8 *(*pixels)(u32 *width, u32 *height, u32 *serial));
// Tests: the folder the movie files are looked for in (ends with '/'; null: the program's folder).
void TagMenuMovie_SetFolderForTest(const char *folder);
// Tests: 1 while a worker thread exists (ended or not, until joined).
int TagMenuMovie_WorkerForTest();
