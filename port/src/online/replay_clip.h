// The replay clip of a ranked duel: the capture of the renderer's small pictures (a ring of the
// latest 300 and a copy of the first 90, one RGB332 byte a pixel), the GIF writer that splices
// the opening to the end, and the structural check of a downloaded clip. The renderer's side is
// port/online/replay_clip.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/core/types.h"

namespace krvonline {

constexpr int kClipW = 160, kClipH = 90, kClipFps = 30, kClipFrames = 300;
constexpr int kClipPixels = kClipW * kClipH;
constexpr int kClipOpening = 90;
constexpr u32 kClipMinFrames = 8;
constexpr size_t kClipGifMax = 2549996;
constexpr size_t kClipWireMax = 3400000;
using ClipFrame = u8[kClipPixels];

// Starts a capture under a new epoch (frames from 0), or stops accepting frames.
void ClipBegin();
void ClipStop();
// True when clips are recorded for the backend in use (its address begins with the worker's or
// the preview deployment's origin prefix, both settings).
bool quelmTubeRecording();
// The same for a backend address.
bool quelmTubeRecording(const char *project);
// Ends the capture and gives the GIF (every frame, else every other one), or nothing.
std::vector<u8> finishClip();
// The GIF of the frames captured so far at `stride`: empty with fewer than 8 frames or when it
// grows past kClipGifMax. Takes the capture's lock only for the frame list (and, while the
// capture goes on, a copy of the frames); the encoding runs on a few threads outside it.
std::vector<u8> encodeClip(unsigned stride);
// One frame's block group: control extension (delay in hundredths), descriptor and LZW data.
void appendGifFrame(std::vector<u8> &gif, const u8 *frame, unsigned delay);
// The structural check of a downloaded clip (before anything decodes it).
bool validClip(const std::vector<u8> &gif);
bool validClip(const u8 *gif, size_t size);
// Tests: a capture's conversion to RGB332 (into `out`, and `copy` when given) by path 0 (plain
// code), 1 (256-bit vectors) or 2 (512-bit vectors); false when the processor lacks that path.
bool ClipToRgb332ForTest(int path, const u8 *rgba, u8 *out, u8 *copy);
// Tests: a picture handed over as the renderer does, then waited for; false when not taken.
bool ClipCaptureForTest(u32 epoch, const u8 *rgba);
// The capture worker's own step, on the caller's thread: the frame index stored, ~0u for none.
u32 ClipStoreForTest(u32 epoch, const u8 *rgba);
// Tests: while held, the capture worker takes no picture (release it before waiting for one).
void ClipWorkerHoldForTest(bool on);
// Frames captured in the current or last epoch.
u32 ClipFramesForTest();
// Back to no capture and no frames (a fresh process; the epoch count goes on).
void ClipResetForTest();

}  // namespace krvonline
