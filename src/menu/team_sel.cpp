// The team versus select: record, shared state and the progress view.
#include "menu/team_sel.h"

#include "menu/progress.h"

// Holds the state shared by the team versus select and gives a typed view of its part of the
// progress record.
GamePtr<TeamSel> gTeamSel;

s32 sTagSelectActive;
s32 sTagFacesHidden;
GAddr sPortStagePictures[2];
s32 sPortStageRows = 11;
s32 sPortStagesAdded;
s32 sPortStageNameHidden;
s32 sPortSongNameHidden;

// Null without a progress record; otherwise the view lies inside that record, so writes through it
// change the record itself.
TsProgress *TeamSel_Progress() {
    if (!gProgress) return nullptr;
    return reinterpret_cast<TsProgress *>(reinterpret_cast<u8 *>(gProgress.get()) + kTsProgressAt);
}

void TeamSel_ResetForTest() {
    gTeamSel.addr = 0;
    sTagSelectActive = 0;
    sTagFacesHidden = 0;
    sPortStagePictures[0] = sPortStagePictures[1] = 0;
    sPortStageRows = 11;
    sPortStagesAdded = 0;
    sPortStageNameHidden = 0;
    sPortSongNameHidden = 0;
}
