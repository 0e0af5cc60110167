// What the keyed-quad files share (eft_quad.cpp: manager, records, emitter, keys and controls;
// eft_quad_step.cpp: emission, one quad's start values and step, corners and drawing).
#pragma once
#include "battle/effect_prims/eft_quad.h"
#include "port/core/memory.h"

namespace eft_quad {
EftQuadMgr *Mgr();
inline EftQuad *Q(GAddr a) { return Port_Ptr<EftQuad>(a); }
inline const EftQuadDef *Def(const EftQuadWork *w) { return Port_Ptr<EftQuadDef>(w->def); }
inline const EftQuadDef2 *Def2(const EftQuadWork *w) { return Port_Ptr<EftQuadDef2>(w->def2); }
// Unlinks a quad from its emitter and hands it back to the pool.
void Release(EftQuadWork *w, EftQuad *q);
// Builds the quad's four corners for its origin and the emitter's aim (pitch, yaw).
void BuildCorners(EftQuad *q, const EftQuadWork *w, f32 pitch, f32 yaw);
// The emitter's aim: its direction's y clamped to -1..1 (written back), then pitch and yaw.
void Aim(EftQuadWork *w, f32 *pitch, f32 *yaw);
// Draws the emitter's visible quads with the camera loaded.
void DrawQuads(const EftQuadWork *w);
// Says once per kind of fault, "qor: effect: keyed quad ...".
void SayOnce(EftQuadDefFault f, const char *what);
}  // namespace eft_quad
