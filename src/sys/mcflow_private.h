// Shared pieces of the memory-card flows: the neighbours, the state conventions and the step
// routines of each mode.
#pragma once
#include "sys/mcflow.h"
#include "sys/pad.h"

const McFlowNeighbours &McFlow_N();
bool McFlow_Automatic();

// Step routines.
void McFlow_UpdateSave();
void McFlow_UpdateNewSave();
void McFlow_UpdateLoad();
void McFlow_UpdateBootLoad();
void McFlow_UpdateReplayScan();
void McFlow_UpdateReplaySave();
void McFlow_UpdateReplayLoad();
void McFlow_UpdateReplayAsk();

namespace mcflow {
enum : s32 { kWait = 120, kAnswerWait = 12, kGameSaveRoom = 61, kReplayRoom = 160 };

inline McFlow *F() { return gMcFlow.get(); }
inline McCardPortInfo *P() { return &gMcCardPort[0]; }
inline bool IsCard() { return P()->type == kMcCardTypePs2; }
inline bool Fatal() { return McCard_IsFatalError(P()->syncResult) != 0; }

// Enters a state with its wait and no answer yet.
inline void Go(McFlow *f, s32 state, s32 timer = 0) {
    f->state = state;
    f->timer = timer;
    f->choice = 0;
}

// A question: 0 while unanswered or counting down after yes; 1 yes (after its 12 frames);
// -1 no.
inline int Ask(McFlow *f) {
    if (f->choice == 0) {
        f->choice = McFlow_N().dlgInput(0);
        f->timer = kAnswerWait;
        if (f->choice == 0) return 0;
    }
    if (f->choice < 0) return -1;
    if (f->timer > 0) {
        f->timer--;
        return 0;
    }
    return 1;
}

// Acknowledge states: the confirm button while the box stands open, with its sound.
inline bool Ack() {
    const McFlowNeighbours &n = McFlow_N();
    if (!n.dlgIsOpen() || !(n.padPressed(0) & kGameCross)) return false;
    n.playSe(1, 1);
    return true;
}

// One frame of a waiting state: polls the card, counts down; true while still waiting. `done`
// tells whether the card query completed on the frame the count reached 0 (on any frame with
// `anyFrame`).
inline bool Waiting(McFlow *f, bool *done, bool anyFrame = false) {
    *done = false;
    if (f->timer <= 0) return false;
    int got = McCard_GetInfo(0);
    f->timer--;
    *done = got && (anyFrame || f->timer == 0);
    return true;
}

inline void Msg(McFlow *f, s32 msg, int choices) {
    if (McFlow_Automatic()) return;
    f->msg = msg;
    McFlow_N().dlgSetChoices(choices);
}
inline void Cursor2() {
    if (!McFlow_Automatic()) McFlow_N().dlgSetCursor(1);
}

void OpenBox();
// States 37 and 38: closes the box; true on the frame it is closed (state then 0).
bool CloseBox(McFlow *f);
// Passes the message to the box and draws it.
void Show(McFlow *f, bool draw);
}  // namespace mcflow
