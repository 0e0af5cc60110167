// The tag-team layer's set-up entries: what the battle load stores before the fighters exist, and
// the stand-ins tests install for other modules' views of the layer.
#pragma once
#include "port/core/types.h"
#include "vu0/types.h"

// The chosen target as the battle set-up gives it, unchecked (the fighters may not exist yet);
// `TagBattle_SetTarget` is the checked choice of a running battle.
void TagBattle_StoreTarget(int actor, int target);

// Answers that other modules' fakes decide (null entries keep the real answer).
struct TagBattleTestHooks {
    int (*active)();
    int (*target)(int actor);
    int (*freeForAll)();
    int (*local)();
    int (*network)();
    const u8 *(*netPad)(int actor);
    void (*setWinningActor)(int actor);  // watches the store, which still happens
    int (*cameraActor)(int viewer);
    // Where the actor stands and how its camera turns (x pitch, y yaw), for fighters that do not exist.
    void (*pos)(int actor, Vec4 *out);
    void (*camRot)(int actor, Vec4 *out);
    // The fighters' shared cut owner (-1 none) and an actor's current action.
    int (*sharedCutOwner)();
    int (*action)(int actor);
    int (*viewActor)();  // the view actor answered whole
};
void TagBattle_SetHooksForTest(const TagBattleTestHooks *hooks);
