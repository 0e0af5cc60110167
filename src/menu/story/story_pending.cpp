// Placeholders of the story screens and the tournament family until they are built: each leads
// back towards the main menu without a battle (the story loop goes from a lost result to the
// episodes, from there to the saga select and out).
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "menu/story/training.h"
#include "port/core/pending.h"

PENDING int Tour_Main() {
    if (gProgress) gProgress->mode = 4;
    return 0;
}
PENDING int HistSel_Run(int) { return 0; }
PENDING int ModeMenu_Run(int) { return 0; }
PENDING int HistResult_Run(int) { return 0; }
PENDING int HistOutro_Run(int) { return 0; }
PENDING int HistSave_Run(int) { return 0; }
PENDING void HistSel_SayLine(s32, s32) {}
PENDING void HistSel_ClipGoto(const char *) {}
PENDING void HistSel_PortraitGoto(s32, const char *) {}
PENDING void HistSel_CloseWindows() {}
PENDING void HistSel_StepClip() {}
PENDING void HistResult_ClipGoto(const char *) {}
PENDING void HistOutro_SayLine(s32, s32) {}
PENDING void HistOutro_Narrate(s32) {}
PENDING void HistOutro_GuideGoto(int, int) {}
PENDING void HistOutro_StepClip() {}
PENDING void HistSel_PlateGoto(int, s32, const char *) {}
