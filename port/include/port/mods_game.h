// Script mods' game side: the per-tick game state and hooks.
#pragma once

// One step of every running mod; once per blank.
void PortMods_GameTick();
