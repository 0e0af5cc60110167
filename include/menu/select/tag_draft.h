// The tag-team draft: the character and stage draft of a tag-team room (up to ten seats in two
// teams), run on the team versus select's record, input and drawing (menu/select/team_sel.h). Each seat's
// choice is one member of its team's side; the local member drafts the seat the room hands it and
// the other seats' choices are mirrored from the room.
#pragma once
#include "port/core/types.h"

// 1 when the tag battle's setup record was built, 0 back to the hub.
s32 TeamSel_TagRun(s32 section);
// Mirrors every seat's confirmed choice into its team's side.
void TeamSel_TagSetRoster();
// Closes the stage map and returns to drafting.
void TeamSel_TagCloseMap();

enum : s32 {
    kTagSeats = 10,
    kTagPhaseLobby = 1,
    kTagPhaseSelect = 2,
    kTagPhaseLoading = 3,
};

// One seat as the room reports it, after the checks: `team` -1 marks a seat that is not in use
// (outside the seat count, no team 0 or 1, or no team position 0..9).
struct TagRoomSeat {
    s32 team;       // 0 or 1, -1 none
    s32 index;      // position within the team, 0..9
    s32 confirmed;  // 0 or 1
    s32 chara;      // the room's fighter (checked against the grid where it is used)
    s32 costume;    // the room's costume (checked against the fighter's costumes where used)
    s32 cpu;        // 0 or 1
};

// The room after a poll. Every number the room hands over is brought into range here, so the
// draft never indexes with a peer's value.
struct TagRoomView {
    s32 phase;
    s32 seat;       // the local seat, -1 none
    s32 capacity;   // 0..10
    s32 draftSeat;  // a seat in use, -1 none
    s32 host, rulesV2, offlineMode, offlineCustom, network, localBattle, freeForAll, draftPending;
    s32 error;      // 1 when the room reports an error
    s32 stage;      // 0..98, -1 none or out of range
    s32 bgm;        // 0..65535, -1 none or out of range
    s32 teamSeats[2];  // seats in use per team
    TagRoomSeat seats[kTagSeats];
};

// The room and the tag battle layer as the draft calls them (the Port_Tag* calls of
// port/tagnet/tag_team_net.h and the TagBattle_* hand-over of battle/tag/tag_battle.h).
struct TagDraftRoom {
    void (*poll)();
    int (*phase)();
    int (*seat)();
    int (*capacity)();
    int (*team)(int seat);
    int (*teamIndex)(int seat);
    int (*confirmed)(int seat);
    int (*playerChara)(int seat);
    int (*playerCostume)(int seat);
    const char *(*playerName)(int seat);
    int (*cpu)(int seat);
    int (*draftSeat)();
    int (*rulesV2)();
    int (*offlineMode)();
    int (*offlineCustom)();
    int (*network)();
    int (*host)();
    int (*localBattle)();
    int (*freeForAll)();
    int (*stage)();
    int (*bgm)();
    const char *(*error)();
    int (*draftPending)();
    void (*choiceItems)(int chara, int costume, const u16 *items);
    void (*command)(int action, int a, int b);
    int (*withdrawSeat)(int seat);
    int (*cancelSelect)();
    int (*reselect)();
    void (*arena)(int stage, int music, int publish);
    void (*close)();
    unsigned (*millis)();
    void (*testAdvance)(unsigned ms);
    void (*clearDraftItems)();
    void (*setDraftItems)(int seat, int chara, const u16 *items);
    void (*setArena)(int stage, int music);
    int (*configureLocal)();
};

// The screen and the frame around it: the team select's record calls the draft leaves to the
// screen, and the frame, fade, pad, sound and file steps of one menu frame.
struct TagDraftScreen {
    void (*init)(s32 section);
    void (*term)();
    void (*idleLoaders)();  // cancels requests and steps both loaders until idle
    void (*updateFaceLoad)();
    void (*updateStageLoad)();
    void (*requestFace)(s32 side);
    void (*requestStage)();
    void (*update)();
    void (*draw)();
    void (*input)(s32 *result);
    void (*setChips)(s32 side);
    void (*setStageChips)();
    void (*setTeamTex)(s32 side);
    void (*clipGoto)(s32 flash, s32 side, s32 kind, const char *label);
    void (*selectRandomStage)();
    s32 (*resolveRandomStage)();
    int (*isCharaFree)(int side, int chara);
    int (*gotoLabel)(s32 flash, const char *label);  // a whole clip of the record to a label
    void (*iconWin)(int open);
    void (*itemHelpClose)();
    void (*playSe)(int mask, int id);
    void (*beginFrame)();
    void (*padUpdate)();
    void (*sndUpdate)();
    void (*fadeIn)();
    void (*fadeOut)();
    void (*fadeUpdate)();
    void (*fadeDraw)();
    int (*fadeInDone)();
    int (*fadeOutDone)();
    void (*fontFlush)();
    void (*endFrame)();  // end of frame (1 blank), DMA flush, file service
    void (*dmaReset)();
    GAddr (*allocSaveCopy)(int size);
};

// Reads the room into `out`, every value checked (a reader of outside data).
void TagDraft_ReadRoom(const TagDraftRoom &room, TagRoomView *out);
// The room view the draft works on, and reading it again from the room (after each poll and send).
const TagRoomView &TagDraft_View();
void TagDraft_Refresh();
// Seconds left of the local turn as the header shows them (0: no timer).
s32 TagDraft_TurnSeconds();

// The header's team line for team 0 or 1 ("BLUE TEAM: name | 1-5/7 | YOUR TURN").
void TagDraft_TeamLine(s32 team, char *out, int size);

// The long video run's fighter for a seat ("KRV_TAG_TEST_ROSTER", a comma list by seat), -1 none.
s32 TagLongVideo_Chara(s32 seat);

// Null restores the real neighbours.
void TagDraft_SetRoomForTest(const TagDraftRoom *room);
void TagDraft_SetScreenForTest(const TagDraftScreen *screen);
const TagDraftRoom &TagDraft_Room();
const TagDraftScreen &TagDraft_Screen();
// Forgets the draft's file-level state.
void TagDraft_ResetForTest();
