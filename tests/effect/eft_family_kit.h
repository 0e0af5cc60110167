// A small effect family built on the family pattern, for tests of the pattern and of the layer:
// each effect counts its steps (only while not stopped) and its draws (only while not hidden),
// ends itself after `life` steps, and its term clears the flags word as most families' do.
#pragma once
#include "battle/effect_prims/eft_family.h"

constexpr int kKitCapacity = 3;

struct KitArg {
    s32 objId;
    s32 life;  // steps before it ends itself; 0 lives until killed
    u8 type;   // stop-and-hide class
    u8 viewOnly;
    u8 pad[2];
};

struct KitWork {
    s32 objId;
    s32 life;
    u32 flags;  // shared bits only
    s32 steps, draws;
    s32 serial;  // which Create made it: tells a re-used task's new effect from the old one
    u8 type, viewOnly;
    u8 pad[2];
};

extern const BtlTaskCls gKitMgrClass;
extern const BtlTaskCls gKitClass;
extern const EftFamilyKind gKitKind;

// The family's Create: copies the argument into a static record (game memory) first.
BtlTask *Kit_Create(int objId, int life = 0, int type = 0, bool viewOnly = false);
KitWork *Kit_Work(BtlTask *task);
// Terms run so far (the pattern's teardown order shows in them).
int &Kit_Terms();
