// What the hit pass and the contact checks share.
#pragma once
#include "battle/fighter/btl_mgr_chr.h"

namespace hit {
// The fighter's opponent among the fighters, or null (none, out of range or itself).
BtlChar *Opponent(BtlChar *c);
// The flags of the fighter's current animation.
u32 AnimFlags(BtlChar *c);
// Every hit window of the current attack has passed (hitCount XOR hitNo is 255).
bool WindowsSpent(BtlChar *c);
int DodgeKind(BtlChar *c);
int ArmourTimer(BtlChar *c);
// In a tag-team battle a pair is left alone when either is frozen or they may not interact.
bool Skipped(BtlChar *a, BtlChar *b);
}  // namespace hit
