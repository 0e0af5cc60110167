// What the per-fighter kinds that play one set of the fighter's pack share inside this folder:
// the manager built on an EftQEmitSet block, the set of an effect's manager, node positions and
// owner tags.
#pragma once
#include "battle/effect_chara/eft_charge.h"

namespace eft_kind {
// Manager init: the block from the current battle-pool slot, the set bound from pack entry
// `entry`, a child list of `cap` effects of `workSize` bytes registered as kind `kind` of the
// argument's character (the argument's own kind slot when kind < 0).
void MgrInit(BtlTask *task, u32 arg, int entry, int cap, int workSize, int kind);
void MgrUpdate(BtlTask *task);
void MgrTerm(BtlTask *task);
// The set of the manager whose list holds `task`, 0 when it has none (no block, or the fighter's
// pack has no entry for it).
GAddr ParentSet(BtlTask *task);
// The live task a character effect slot names when it is of class `cls`, else null.
BtlTask *SlotTask(GAddr t, const BtlTaskCls *cls);
Vec4 NodePos(int objId, int node);
u32 OwnerTag(int objId);
}  // namespace eft_kind
