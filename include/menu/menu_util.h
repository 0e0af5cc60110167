// Small menu utilities: voice lines, lip sync, the profiler hooks and the stage grid's rules.
#pragma once
#include "port/types.h"

// Zeroes the lip-sync state of the menu character views.
void LipSync_Clear();
// Profiler hook: does nothing and returns 0.
int Dbg_ProfColor(int profile, int color);
// Applies the save's sound options (music volume, stereo or mono).
void SndOpt_Apply();
// The disc file of a character's model for a costume (damaged: its damaged variant); -1 none.
int Krv_ModelFile(int chara, int costume, int damaged);
// The stage grid's rules (six columns a row): whether entry `index` of a stage id list may be
// picked, and moving the column right with wrap to the next such entry (1 found, 0 none).
int StgGrid_IsSelectable(const s32 *ids, int index);
int StgGrid_MoveRightWrap(const s32 *ids, s32 *column, int row);
// A costume number wrapped to the character's costume count.
int ChrTbl_WrapCostume(int chara, int costume);

// The computer levels behind the level settings: settings 1..4 are levels 6, 13, 21, 29, any other
// setting 0; back, -1 stays -1 and a level that is no setting's gives 0.
int CpuLevel_FromSetting(int setting);
int CpuLevel_ToSetting(int level);
