// What the arc-chain files share (eft_chain.cpp: manager, records, keys, the effect's timeline and
// controls; eft_chain_strand.cpp: waves, node pool, strand start, layout, update and drawing).
#pragma once
#include "battle/effect_prims/eft_chain.h"
#include "port/core/memory.h"

namespace eft_chain {
EftChainMgr *Mgr();
inline EftArcNode *N(GAddr a) { return Port_Ptr<EftArcNode>(a); }
inline const EftArcParam *Param(const EftChainWork *w) { return Port_Ptr<EftArcParam>(w->arg.param); }
inline const EftArcKeys *Keys(const EftChainWork *w) { return Port_Ptr<EftArcKeys>(w->arg.keys); }
// base + range x a new Port fraction.
f32 Spread(f32 base, f32 range);
// A jitter draw: one Port fraction minus a second one.
f32 JitterDraw();
// Draws the live strands with the camera loaded.
void DrawStrands(const EftChainWork *w);
}  // namespace eft_chain
