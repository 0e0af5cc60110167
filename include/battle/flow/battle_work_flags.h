// The battle work's flag bits (gBattleWork.flags, read through Battle_WorkFlags): one list for every
// reader, so a bit has one name across the battle, the stage, the objects and the shadows.
#pragma once
#include "port/core/types.h"

enum BtlWorkFlag : u64 {
    kBwPaused = 1ull << 8,          // time stopped (pause, menus): clocks, objects and shadows freeze
    kBwInputLocked = 1ull << 9,     // fighter input locked outside free fighting (presentations)
    kBwFightBegun = 1ull << 10,     // the fight's start has been given; input is delivered
    kBwLoadChara = 1ull << 11,      // a fighter is being loaded
    kBwLoadObject = 1ull << 12,     // a partner object is being loaded
    kBwStageLoad = 1ull << 13,      // the stage is being reloaded or changed: stage and shadows off
    kBwPauseMenu = 1ull << 14,      // the pause menu is open
    kBwRestart = 1ull << 15,        // a restart of the battle was asked for
    kBwNoStageScroll = 1ull << 55,  // the stage's scrolling layers stand still
    kBwNoStageGlare = 1ull << 58,   // no stage glare pass
};
