// Small menu utilities: voice lines, lip sync, the profiler hooks and the stage grid's rules.
#pragma once
#include "port/types.h"

// Zeroes the lip-sync state of the menu character views.
void LipSync_Clear();
// Profiler hook: does nothing and returns 0.
int Dbg_ProfColor(int profile, int color);
// Applies the save's sound options (music volume, stereo or mono).
void SndOpt_Apply();
// Model file numbering. The ordinary disc block of fighter c starts at 5650 plus twice the
// costume counts of the fighters before it: its costumes, then their damaged models. While the
// hero costume pack may be used (no ranked match, all pack files present) costumes 0-5 of
// fighters 4-6, 64 and 220 are pack files 0x40000 + n.
int Krv_ModelFile(int chara, int costume, int damaged);
int Krv_CharaFromModelFile(int id);  // -1 when no fighter owns the id
int Krv_Costumes(int chara);         // costume models of a fighter row; 0 without a row
// The 60-byte row of a fighter in the loaded table file, null from 250 or when the file is short.
const u8 *Krv_FighterRow(int chara);
int Krv_ExtraFormsAllowed();
int Krv_KaelenSharedOutfits(int chara);  // 3, 4, 5, 6, 64 and 220 share outfits
// Tests: force a ranked match and the pack's presence (0 or 1); -1 asks the real ones.
void Krv_SetExtraFormsForTest(int ranked, int packReady);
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
