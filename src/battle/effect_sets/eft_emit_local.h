// What the effect-set player's files share: record lookups that answer null outside the bound set,
// and the spawners of the part types that have a family.
#pragma once
#include "battle/effect_sets/eft_emit.h"

namespace eft_emit {
EftEmitSet *Set(GAddr set);
// The header of a bound set, null for a set that bound nothing.
const EftEmitHdr *Hdr(GAddr set);
// The group of a part type, null outside 0..18 or without a group.
const EftSetGroup *Group(GAddr set, int type);
// The set-wide index of a part, -1 outside its group.
int Part(GAddr set, int type, int idx);

// What a spawner is handed for one node pass of one part.
struct SpawnCall {
    GAddr set;
    const EftEmitDef *d;
    u32 *handle;  // the part's handle of this pass
    u32 flags;
    int cls, objId, type, idx, node;
    Vec4 anchor;  // A
    Vec4 dir;     // D
    Vec4 base;    // the caller's position (the second end's base)
    f32 size;     // s
    f32 scale;    // the caller's scale
};
// Calls the type's spawner; types without a family do nothing.
void SpawnType(const SpawnCall &c);
// Kills the handle with its family's kill and clears it.
void KillHandle(int type, u32 *handle);
// Whether the handle's effect lives; clears a handle whose effect does not.
bool HandleAlive(int type, u32 *handle);
}  // namespace eft_emit
