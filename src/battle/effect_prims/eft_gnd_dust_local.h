// What the ground-dust files share (eft_gnd_dust.cpp: manager, pieces, drawing;
// eft_gnd_dust_kinds.cpp: the six kinds and the entry points).
#pragma once
#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_gnd_dust.h"
#include "port/core/memory.h"

namespace eft_gnd_dust {
inline EftGndDustEmit *Emit(BtlTask *t) { return Port_Ptr<EftGndDustEmit>(t->work); }
inline EftGndDustPart *Part(GAddr a) { return Port_Ptr<EftGndDustPart>(a); }
// A random fraction of the vector unit's generator.
f32 R();
// A Port fraction: one Port_Rand draw over 2147483520.
f32 PortR();
// The slide and dash slots of an object, null outside 0..11.
GAddr *SlideSlot(int objId);
GAddr *DashSlot(int objId);
// Forgets the per-fighter slots of objects 2..11 (the manager's init).
void ClearTagSlots();
}  // namespace eft_gnd_dust
