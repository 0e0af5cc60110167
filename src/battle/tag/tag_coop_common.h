// What the cooperative modules (assists, revival, relay) share: the record, the actor range and
// the conditions every one of them runs under.
#pragma once
#include "battle/fighter/btl_char.h"
#include "battle/tag/tag_coop.h"
#include "tag_state.h"

namespace tagcoop {
inline TagCoopState &Coop() { return TagState().coop; }
// Actors of this battle; every index read from a slot, a chain or an option goes through it.
int Count();
inline bool Slot(int a) { return a >= 0 && a < kMaxActors; }
bool Actor(int a);
// A tag battle from the tag rules, not free for all.
bool TagLocal();
// The battle sequence fights and the battle is neither frozen nor changing stage.
bool Fighting();
// Assists and relay: TagLocal with the joint switch on.
bool JointLocal();
BtlChar *Chr(int a);
int Act(int a);
int Hp(int a);
bool Cpu(int a);
bool Loading(int a);
bool Paired(int a);
Vec4 Base(int a);
f32 Radius(int a);
f32 Height(int a);
// Free and not frozen.
bool FreeChr(int a);
// 1 when the segment from..to hits the stage.
bool Blocked(const Vec4 &from, const Vec4 &to);
const TagCoopTestHooks &Hooks();
}  // namespace tagcoop
