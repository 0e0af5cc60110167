// What the particle emitter's files share (eft_ptcl.cpp: manager, emitter, keys; eft_ptcl_step.cpp:
// spawning, stepping, drawing).
#pragma once
#include "battle/effect_prims/eft_ptcl.h"
#include "port/core/memory.h"

namespace eft_ptcl {
// A random fraction: one Port_Rand draw over 2147483520.
f32 R();
EftPtclMgr *Mgr();
inline EftPtcl *P(GAddr a) { return Port_Ptr<EftPtcl>(a); }
inline const EftPtclDef *Def(const EftPtclWork *w) { return Port_Ptr<EftPtclDef>(w->arg.def); }
inline const EftUPtclDef2 *Def2(const EftPtclWork *w) { return Port_Ptr<EftUPtclDef2>(w->arg.def2); }
// Unlinks a particle from its emitter and hands it back to the pool.
void Release(EftPtclWork *w, EftPtcl *p);
// Draws the emitter's visible particles with the camera loaded; eye is the camera position.
void DrawPtcls(const EftPtclWork *w, const Vec4 &eye);
}  // namespace eft_ptcl
