// The SDL GPU back end's decisions that need no device: the pipeline file's keys, how a
// geometry buffer grows, the frames in flight, the full-clear recognition and the aux plan.
// The device side is gs_vk.cpp.
#pragma once
#include <cstddef>

#include "gs_backend.h"

// Pipeline keys: the table holds this many; keys with any of these bits are never made.
constexpr int kVkPipeMax = 1024;
constexpr u32 kVkPipeBadBits = 0xF8008000u;

// The keys a pipeline file names, in file order, each once, without keys already in `known`
// (`knownCount` of them) and without keys with kVkPipeBadBits. Without the stencil format bit 24
// is taken off every key first. Reading stops at the first word that is not hexadecimal. At most
// `max` keys go to `out`; returns their number.
int GsVk_PipelineFileKeys(const char *text, size_t size, int stencil, const u32 *known, int knownCount, u32 *out,
                          int max);

// The size a geometry buffer of `capacity` bytes grows to so that it holds `needed`: doubling
// from 65,536 (no buffer yet), taking `limit` once half the limit is below the size; `capacity`
// itself when it holds `needed` already; 0 when `needed` is above `limit`.
u32 GsVk_GeometryGrow(u32 capacity, u32 needed, u32 limit);

// Frames in flight: the QOR_FRAMES_IN_FLIGHT value clamped to 1..3 when given, else 1 with late
// input, else 2.
int GsVk_FramesInFlight(const char *value, int lateInput);

// Texture pool: requests of a poolable shape (RGBA8, one level, powers of two up to 1,024 a side)
// may take a spare texture made in spare time after an earlier frame.
constexpr int kVkPoolClasses = 24, kVkPoolSpares = 32;
constexpr u64 kVkPoolBytesMax = 0x6000000;  // spares held at most (96 MiB)
int GsVk_Poolable(u32 w, u32 h, int format, int levels);
// How many spares a size class wants held: 32 for textures of up to 65,536 texels; for larger
// ones four more than the requests of this frame so far (at most 32). A new frame starts the
// count again; a new class starts with `want` 0.
struct VkPoolDemand {
    int want, burst;
    u32 frame;
};
void GsVk_PoolDemand(VkPoolDemand *c, u32 w, u32 h, u32 frame);

// Spare render-target sets (at most kVkSpareSets) are made one a frame, after frames that took at
// most 6 ms since their list began (`tookNs`, 0: unknown), while spares and live slots together
// stay below the most targets any run has used (`peak`).
constexpr int kVkSpareSets = 4;
int GsVk_SpareTargetWanted(int on, int spares, int live, int peak, u64 tookNs);

// The window captures' and the replay clip's timing: a clip frame is taken when more than 32 ms
// passed since the last one, never while frames are re-simulated.
int GsVk_ClipDue(u32 epoch, int resim, int havePicture, u64 nowMs, u64 lastMs);

// 1 when draw `d` (its pipeline key `key`) is a full-screen black quad the frame end folds into
// the start of a render pass, with the depth to clear to; 0 otherwise and with folding off.
int GsVk_ClearDraw(const GsDraw &d, u32 key, float *depth);

// The part of the aux image the readers after aux copy `k` need (outline, alpha key and depth
// table passes up to the next copy), grown by a margin; 0 when there is none or copies are whole.
int GsVk_AuxRegion(u32 k, int *x, int *y, int *w, int *h);

// Aux need rectangle of a draw (texels, x1 and y1 exclusive); all 0: nowhere.
struct VkAuxNeed {
    s16 x0, y0, x1, y1;
};
// Plans, for every draw of the list, where its aux output is read later (`keyOf` gives the
// pipeline key of a pipeline index). `began` holds one byte per slot across frames. Returns 0
// when the plan is off (QOR_AUX_ALL): every draw then writes its aux.
int GsVk_AuxPlan(u32 (*keyOf)(int pipeline), u8 *began, VkAuxNeed *need);

// Reads the plan's and the folding's switches again (tests).
void GsVk_PlanResetForTest();

// Test seams of the device side (gs_vk.cpp): the replay clip's two calls in place of the online
// hub's; the spare-time work without its frame-time limits; the pool and spare targets now.
void GsVk_SetClipForTest(u32 (*epoch)(), void (*frame)(u32 epoch, const u8 *rgba));
void GsVk_SpareTimeForTest();
struct VkPoolState {
    int classes, spares, spareTargets;
    u64 bytes;
    u32 made, pooled;  // textures made and taken from the pool since the last frame end
};
VkPoolState GsVk_PoolStateForTest();
