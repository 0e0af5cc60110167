// Script mods' game side: the per-tick game state and hooks.
#pragma once

// One step of every running mod; once per blank.
void PortMods_GameTick();
// 1 while the game is in a battle.
int PortMods_InBattle();
// The battle object id of the fighter the side's view follows (split screen, tag-team target or
// the side itself); negative when there is none.
int PortMods_ViewActor(int side);
