// Look effects of the draw layer (GsLook_Primitive and GsLook_Grade are declared with the draw
// layer in gs_draw.h): the lights gathered from additive sparks and the grade record's light sets,
// which the SDL GPU back end reads.
#pragma once
#include "port/core/types.h"

// A light: centre in GS window units, radius, depth (Z range / 65,536 units), colour, weight.
struct GsLight {
    float x, y, rad, z, r, g, b, w;
};
constexpr int kGsLightMax = 16, kGsGradeSets = 8;
// The set a grade record names (its `src`) and the number of lights in it.
extern GsLight gsGradeLights[kGsGradeSets][kGsLightMax];
extern int gsGradeLightCount[kGsGradeSets];

// Adds a light to this frame's list: merged into a near light of the same depth, else appended,
// else it replaces the weakest when heavier.
void GsLook_AddLight(const GsLight &l);
// This frame's lights (the list is emptied when the frame number changes or a grade takes them).
int GsLook_LightCount();
const GsLight *GsLook_Lights();
// Tests: the look parameters in place of the mods' (null: the mods').
struct ModsLook;
void GsLook_SetLookForTest(const ModsLook *look);
// Tests: no lights, no grade this frame, set counter 0.
void GsLook_ResetForTest();
