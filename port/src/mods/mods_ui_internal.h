// What the mods' overlay files share with their tests, benchmarks and fuzz targets: the picture
// reader, the slider's step positions and the edges of the last text drawn.
#pragma once
#include <cstddef>

#include "port/core/types.h"
#include "port/mods/mods.h"

constexpr size_t kModsPictureFileMax = size_t{16} << 20;
constexpr int kModsPictureSideMax = 4096;

// TooLarge: a side over 4096 pixels; FileTooBig: a file over 16 MiB.
enum class ModsPictureFault { None, Unreadable, TooLarge, FileTooBig };

// A PNG file's bytes as tightly packed 8-bit RGBA (R, G, B, A; malloc'd, w x h), or null with
// `fault`: the size and the sides are checked from the header before anything is decoded.
u8 *ModsUi_PictureDecode(const u8 *bytes, size_t size, int *w, int *h, ModsPictureFault *fault);

// A slider setting drawn as step positions: 0..`positions` - 1, the value's position `at` and the
// text of position `at`. False when the setting is drawn as a plain slider instead (no step, an
// empty range, or more positions than a slider can offer).
struct ModsUiSteps {
    int positions, at;
    char text[48];
};
bool ModsUi_SliderSteps(const ModsSetting &s, double value, ModsUiSteps *out);
// The value a step position stands for, within the setting's range.
double ModsUi_StepValue(const ModsSetting &s, int position);

// Tests: the left and right edges in pixels of the last text drawn.
void ModsUi_TextEdgesForTest(float *left, float *right);
