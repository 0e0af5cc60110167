// Shared internals of the action code: its neighbours and the short forms its rules read.
#pragma once
#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"

namespace act {
inline int Flag(const BtlChar *c, BtlFlag n) { return BtlChar_TestFlag(c, n); }
inline int Pred(BtlChar *c, BtlPred id) { return BtlAct_N().predicate(c, id); }
inline int Param(BtlChar *c, ActParam w, int i = 0) { return BtlAct_N().param(c, w, i); }
inline u32 UParam(BtlChar *c, ActParam w, int i = 0) { return static_cast<u32>(Param(c, w, i)); }
inline int LockedOn(const BtlChar *c) { return Flag(c, BtlFlag::LockOn); }
inline int MaxPower(const BtlChar *c) { return Flag(c, BtlFlag::MaxPower); }
inline int Close(const BtlChar *c) { return Flag(c, BtlFlag::Close); }
// Writes the queue from slot 0 with up to three ids (kActQueueEnd ends the list); returns the count.
int Queue(BtlChar *c, BtlActId a, BtlActId b = kActQueueEnd, BtlActId d = kActQueueEnd);
// The current animation's table flags.
u32 AnimFlags(BtlChar *c);
int Mode();
}  // namespace act
