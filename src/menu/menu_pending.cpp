// Placeholders of the menu framework not built yet: no progress record, no text engine, no
// menu character views.
#include "battle/font.h"
#include "menu/menu_util.h"
#include "menu/progress.h"
#include "port/not_implemented.h"
#include "port/pending.h"

PENDING void Progress_Init() {}
// No menu exists yet to fill a battle setup record, so the menu phase cannot return.
PENDING int Progress_Main(int) { Port_NotImplemented("Progress_Main"); }
// No progress record exists yet, so there is no session to clear.
PENDING void Progress_ClearSession() {}

// Until the record exists, its card words live here: the base file after start-up, no flags.
namespace {
s32 sFlags;
s32 sReplayMenu;
ProgressReplaySlot sReplaySlots[7];
}  // namespace
PENDING s32 Progress_BaseFile() { return 449; }
PENDING s32 *Progress_Flags() { return &sFlags; }
PENDING s32 *Progress_ReplayMenu() { return &sReplayMenu; }
PENDING ProgressReplaySlot *Progress_ReplaySlots() { return sReplaySlots; }
PENDING void Progress_ClearTeams() {
    for (ProgressReplaySlot &s : sReplaySlots) {
        s.flags = 0;
        for (s32 &c : s.chara) c = 164;
    }
}
PENDING void SndOpt_Apply() {}

PENDING void Font_Init(int) {}
PENDING void FontIcon_Init() {}
PENDING void FontIcon_Tick(int) {}

PENDING void LipSync_Clear() {}
PENDING int Dbg_ProfColor(int, int) { return 0; }
