// Placeholders of the menu framework not built yet: no progress record, no menu character views.
#include "battle/font.h"
#include "menu/items.h"
#include "menu/menu_util.h"
#include "menu/progress.h"
#include "port/not_implemented.h"
#include "port/pending.h"

PENDING void Progress_Init() {}
// No character table yet: no model file is known.
PENDING int Krv_ModelFile(int, int, int) { return -1; }
// No menu exists yet to fill a battle setup record, so the menu phase cannot return.
PENDING int Progress_Main(int) { Port_NotImplemented("Progress_Main"); }
// No progress record exists yet, so there is no session to clear.
PENDING void Progress_ClearSession() {}
PENDING int Progress_GetBitNumber(s32 *) { return 0; }
// Until the record exists, its words live here: no flags and no buffers, the base file after
// start-up; the last loading screen's type is kept, so two loading screens in a row differ.
namespace {
int sLastLoadScreen;
s32 sFlags;
s32 sReplayMenu;
ProgressReplaySlot sReplaySlots[7];
s32 sStory[32];
}  // namespace
PENDING s32 *Progress_FlagWord() { return &sFlags; }
PENDING s32 *Progress_StoryWord(int n) { return n >= 0 && n < 32 ? &sStory[n] : nullptr; }
PENDING u32 Progress_Flags() { return static_cast<u32>(sFlags); }
PENDING void Progress_SetFlags(u32 bits, int on) {
    sFlags = static_cast<s32>(on ? static_cast<u32>(sFlags) | bits : static_cast<u32>(sFlags) & ~bits);
}
PENDING int Progress_GetLoadScreenType() { return sLastLoadScreen; }
PENDING void Progress_SetLoadScreenType(int typePlusOne) { sLastLoadScreen = typePlusOne; }
PENDING GAddr Progress_GetLoadBuffer(int) { return 0; }
PENDING void Progress_SetLoadPack(GAddr) {}

PENDING s32 Progress_BaseFile() { return 449; }
PENDING s32 *Progress_ReplayMenu() { return &sReplayMenu; }
PENDING ProgressReplaySlot *Progress_ReplaySlots() { return sReplaySlots; }
PENDING void Progress_ClearTeams() {
    for (ProgressReplaySlot &s : sReplaySlots) {
        s.flags = 0;
        for (s32 &c : s.chara) c = 164;
    }
}
PENDING void SndOpt_Apply() {}

PENDING void LipSync_Clear() {}
PENDING int Dbg_ProfColor(int, int) { return 0; }

// No item table yet: items give nothing and every character behaves as type 0.
PENDING void ItemSet_GetStats(const u16 *, s32 *stats, s32 *ability, int) {
    for (int i = 0; i < 5; i++) stats[i] = 0;
    for (int i = 0; i < 4; i++) ability[i] = 0;
}
// No character table yet: the base roster's ranges with costumes 0..7.
PENDING int Krv_QuelmTubeValidOutfit(const s32 *outfit) {
    const s32 chara = outfit[0], costume = outfit[1];
    if (chara < 0 || chara >= 250 || (chara >= 161 && chara <= 164)) return 0;
    return costume >= 0 && costume < 8;
}
PENDING int Progress_StoryKind() { return 0; }
// The stage grid without added stages: 0..35 and 39..98 may be picked.
PENDING int StgGrid_IsSelectable(const s32 *ids, int index) {
    const s32 id = ids[index];
    return (id >= 0 && id <= 35) || (id >= 39 && id <= 98);
}
PENDING int StgGrid_MoveRightWrap(const s32 *ids, s32 *column, int row) {
    const s32 start = *column;
    for (int step = 0; step < 6; step++) {
        *column = *column >= 5 ? 0 : *column + 1;
        if (StgGrid_IsSelectable(ids, row * 6 + *column)) return 1;
    }
    *column = start;
    return 0;
}
// No character table yet: every costume number stands.
PENDING int ChrTbl_WrapCostume(int, int costume) { return costume; }
