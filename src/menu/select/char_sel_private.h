// What the versus select's files share beyond the public header: the neighbours in use and the
// file-level state of the set-up that the drawing and the hand-off read.
#pragma once
#include "menu/select/char_sel.h"

// The neighbours in use (the test's, else the real ones), filled member by member.
const CharSelNeighbours &CharSel_N();
inline int CharSel_Se(int mask, int id) { return CharSel_N().playSe(mask, id); }

// The select's own file-level state (the team select keeps its own of the same names).
namespace charsel {
// 1 when the stage list was extended or changed by added stages or swaps (set-up).
extern int sPortStagesAdded;
// The added-stage full pictures per stageBuf (0: the disc picture is shown).
extern GAddr sPortStagePictures[2];
// The unpacked stage picture per stageBuf, 0 while that buffer holds none (a refused file).
extern GAddr sStagePicture[2];
}  // namespace charsel
using namespace charsel;

// Main clip texture slots of the two faces.
inline constexpr int kCharSelFaceSlot[2] = {23, 22};

inline CharSel *CharSel_Get() { return gCharSel.get(); }

// Render-test fixtures (KRV_RENDER_TEST): drive pad 0 for this frame before the input step.
void CharSel_FixtureFrame();
void CharSel_FixtureReset();
