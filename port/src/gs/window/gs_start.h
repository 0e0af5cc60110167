// Renderer start-up, the back-end choice and the internal scale, private to the renderer.
#pragma once
#include "gs/backend/gs_backend.h"

// The two back ends the start-up chooses from (null: that back end is not built in).
const GsBackend *GsVk_Backend();
const GsBackend *GsGl_Backend();
// SDL GPU presentation: vsync on (1) or off, applied at the next frame end; ignored while the
// back end is not running.
void GsGpu_Vsync(int on);

// Applies a pending or forced internal scale at a frame end; 1 when the scale changed.
int GsGpu_ScaleApply();
// Requests a new internal scale for the next frame end (normalised by the caller).
void GsGpu_ScaleRequest(float scale);
// The scale to show and save: the held online scale, else the pending one, else the current one.
float GsGpu_ScaleWanted();
// The scale the start-up reads from "QOR_SCALE" or the settings.
float GsGpu_ScaleFromSettings();

// Tests: the back ends to choose from in place of the built-in ones, and a clean start.
void GsGpu_SetBackendsForTest(const GsBackend *vulkan, const GsBackend *gl);
void GsGpu_StartResetForTest();
// Tests: frame-skip and hold state back to start; the overlay query the skip decision asks
// (null: the overlay's own).
void GsGpu_FrameEndResetForTest();
void GsGpu_SetOverlayQueryForTest(int (*open)());
