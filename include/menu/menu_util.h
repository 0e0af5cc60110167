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
