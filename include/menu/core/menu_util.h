// Small menu utilities: voice lines, lip sync and the profiler hooks (with the grids and tables).
#pragma once
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_grid.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Lip data (from a screen's data file): 8 bytes, the key count (low 16 bits) at byte 8, 4
// bytes, then the keys. The last key's time is the track's length.
struct LipKey {
    u16 time;   // frames since the voice started
    u16 mouth;  // non-zero: open
};
static_assert(sizeof(LipKey) == 4);
constexpr u32 kLipKeysAt = 16;

struct LipSync {
    s32 active;
    GAddr keys;
    u16 index;
    u16 count;
    f32 time;
    f32 length;
};
static_assert(sizeof(LipSync) == 20);

// The guide's lip-sync track; the mouth state of this frame; 1 until the voice plays.
extern LipSync gLipSync;
extern s32 gLipSyncOpen;
extern s32 gLipSyncWaiting;

// Plays voice line base + line on voice player 0 (the alternative voice set when the save asks)
// and starts its lip track from the lip pack (a word, then per line two offsets: normal and
// alternative set). pack 0: the voice alone. A pack or lip data that leaves its game-heap
// block starts no track.
void Voice_PlayWithSubtitle(GAddr pack, int base, int line);
// The same on a pack of `size` bytes.
void Voice_PlayWithSubtitleSized(GAddr pack, u32 size, int base, int line);
// Starts a lip track without a voice; the data's extent is its game-heap block, or `size`.
void LipSync_Start(GAddr data);
void LipSync_StartSized(GAddr data, u32 size);
// Whether lip data of `size` bytes holds a track: 0 keys, or keys past the end, give none.
int LipSync_CheckData(const u8 *data, u32 size);
// One frame of the track (the mouth animation calls it).
void LipSync_Update();
int LipSync_IsOpen();
void Voice_StopWithLip();
// Zeroes the lip-sync record (the colour fade's fade-in calls it).
void LipSync_Clear();
// Profiler hooks: do nothing (Dbg_ProfColor returns 0).
void Dbg_ProfMark(int profile);
int Dbg_ProfColor(int profile, int color);
// Empty entry points that nothing calls.
void Dbg_Stub262FF0();
int Dbg_Stub263018();
void Dbg_Stub263090();
// Applies the save's sound options (music volume, stereo or mono).
void SndOpt_Apply();
// Class 0..7 of a menu id.
int MenuUtil_ClassifyId(int id);
// *out = the first 0xCF25 unit of line `line` of a text block (unchanged when none).
void Text_FindBullet(GAddr text, int line, GAddr *out);
// Five units, the highest digit first, of min(value, 99999) in the full-width digit form.
void Text_PutNumber(u16 *dst, u32 value);
// Model file numbering. The ordinary disc block of fighter c starts at 5650 plus twice the
// costume counts of the fighters before it: its costumes, then their damaged models. While the
// hero costume pack may be used (no ranked match, all pack files present) costumes 0-5 of
// fighters 4-6, 64 and 220 are pack files 0x40000 + n.
int Krv_ModelFile(int chara, int costume, int damaged);
int Krv_CharaFromModelFile(int id);  // -1 when no fighter owns the id
int Krv_Costumes(int chara);         // costume models of a fighter row; 0 without a row
int Krv_ExtraFormsAllowed();
int Krv_KaelenSharedOutfits(int chara);  // 3, 4, 5, 6, 64 and 220 share outfits
// Tests: force a ranked match and the pack's presence (0 or 1); -1 asks the real ones.
void Krv_SetExtraFormsForTest(int ranked, int packReady);
