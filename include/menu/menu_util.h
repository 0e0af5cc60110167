// Small menu utilities: voice lines, lip sync and the profiler hooks (with the grids and tables).
#pragma once
#include "menu/chr_tbl.h"
#include "menu/menu_grid.h"
#include "port/types.h"

// Zeroes the lip-sync state of the menu character views.
void LipSync_Clear();
// Profiler hook: does nothing and returns 0.
int Dbg_ProfColor(int profile, int color);
// Applies the save's sound options (music volume, stereo or mono).
void SndOpt_Apply();
// The disc file of a character's model for a costume (damaged: its damaged variant); -1 none.
int Krv_ModelFile(int chara, int costume, int damaged);
