// The tag-team layer's set-up entries: what the battle load stores before the fighters exist, and
// the stand-ins tests install for other modules' views of the layer.
#pragma once

// The chosen target as the battle set-up gives it, unchecked (the fighters may not exist yet);
// `TagBattle_SetTarget` is the checked choice of a running battle.
void TagBattle_StoreTarget(int actor, int target);

// Answers that other modules' fakes decide (null entries keep the real answer).
struct TagBattleTestHooks {
    int (*active)();
    int (*target)(int actor);
};
void TagBattle_SetHooksForTest(const TagBattleTestHooks *hooks);
