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
