// State the draft loop (tag_draft.cpp) shares with its roster, map and header (tag_draft_roster.cpp).
#pragma once
#include "menu/select/tag_draft.h"
#include "menu/select/team_sel.h"

// Draft lifetime: reset at each draft's entry (and by TagDraft_ResetForTest).
extern s32 sTagDraftSeat;  // the seat drafted here now, -1 none
extern s32 sTagChoiceHistory[kTagSeats];
extern s32 sTagChoiceHistoryCount;
extern u32 sTagTurnStarted;  // menu clock (ms) when the local turn began
extern s32 sTagTurnSeconds;  // seconds left in the header, 0 = no timer
extern s32 sTagTransition;   // frames left before the stage map opens
extern s32 sTagPage[2];      // page of five seats shown per team, -1 before the first mirror
extern s32 sTagAppliedStage, sTagAppliedBgm;      // last taken from the room
extern s32 sTagPublishedStage, sTagPublishedBgm;  // last sent to the room
extern u32 sTagAvailabilityMask;                 // confirmed seats last reported by the availability lines

// The run's own state (one draft at a time).
struct TagDraftRun {
    s32 seat, team, slot;  // the seat being drafted here, its team and slot; -1 none
    s32 turn;              // a local turn runs
    s32 pending, pendingSeat;  // a choice was sent and the room has not confirmed it yet
    s32 deferSeat;         // a back press waits for this seat's confirmation
    s32 timerSeat;         // the seat whose turn timer was started
    s32 stage, music;      // the battle's stage and music
    s32 launch;            // online: the battle was chosen, the room is starting it
    s32 keep;              // the room stays open when the draft returns
    s32 configure;         // the tag battle is to be set up
    s32 exit;
    s32 renderTest;
};
extern TagDraftRun sRun;

// The view of the last room read, and its refresh.
TagRoomView &TagDraft_MutView();

// Map opening, the arena exchange both ways and the header.
void TagDraft_OpenMap();
void TagDraft_ApplyArena();
void TagDraft_PublishArena();
void TagDraft_DrawHeader();

// Seat helpers over the view.
int TagDraft_SeatUsed(s32 seat);
int TagDraft_SeatConfirmed(s32 seat);
int TagDraft_AllConfirmed();
void TagDraft_HistoryPush(s32 seat);

// The record while the draft runs (never null inside the loop).
inline TeamSel *TagDraft_Rec() { return gTeamSel.get(); }
