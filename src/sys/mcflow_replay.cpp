// The replay flows: the slot scan, saving the last battle's replay, loading one for playback and
// the replay menu's question. A card error calls the card-removed callback once and the flows
// fall back to the scan by themselves.
#include "mcflow_private.h"

using namespace mcflow;

namespace {
// Hands the running flow over to the scan by replacing both its mode and its step routine. It
// enters at 39 rather than 35, so OpenBox isn't called again for a box that is already up.
void SwitchToScan(McFlow *f) {
    f->mode = kMcFlowReplayScan;
    f->flow = Port_Addr(reinterpret_cast<const void *>(&McFlow_UpdateReplayScan));
    Go(f, 39, kWait);
    Cursor2();
    McCard_ResetStep();
    f->index = 0;
}

// Question states probe the card every frame; true when it is gone (the flow moved to 27).
bool CardGone(McFlow *f) {
    // Callers must leave their state at once when this returns true: the state is already 27, and
    // an answer read afterwards would be applied to the wrong state.
    if (!McCard_IsFatalError(McCard_Probe(0))) return false;
    McFlow_N().dlgSetChoices(0);
    f->msg = 28;
    Go(f, 27, kWait);
    return true;
}

// Message 28: the card-removed callback once per occurrence, then the retry question.
void CardError(McFlow *f, s32 next) {
    // The flag keeps the callback from repeating while the message waits for its button. It is
    // cleared below once the player confirms, so a later card error is reported again.
    if (!(f->flags & kMcFlowErrorShown)) {
        McFlow_CallModeRemoved();
        f->flags |= kMcFlowErrorShown;
    }
    if (!Ack()) return;
    Go(f, next);
    Cursor2();
    f->flags &= ~kMcFlowErrorShown;
}

// States 37 and 38 of the save, load and question flows.
void CloseReplay(McFlow *f) {
    // A cancel counts as a card error if the card is gone by the time the box is closing. Swapping
    // the flags here sends the branch below to the error message instead of a normal end.
    if (f->state == 38 && (f->flags & kMcFlowCancelled) && McCard_IsFatalError(McCard_Probe(0))) {
        f->flags = (f->flags | kMcFlowErrorShown) & ~kMcFlowCancelled;
        McFlow_CallModeRemoved();
    }
    if (!CloseBox(f)) return;
    if (!(f->flags & kMcFlowErrorShown)) {
        McFlow_CallModeDone();
    } else {
        // CloseBox has left state 0, which would end the flow. State 35 revives it as a scan that
        // reopens the box and goes straight to `next`, the card error message.
        f->mode = kMcFlowReplayScan;
        f->flow = Port_Addr(reinterpret_cast<const void *>(&McFlow_UpdateReplayScan));
        f->state = 35;
        f->next = 27;
        f->flags &= ~kMcFlowErrorShown;
    }
    McCard_ResetStep();
}

void Cancel(McFlow *f) {
    f->flags |= kMcFlowCancelled;
    Go(f, 37);
}

// A waiting state that gives up to `fail` when the card query ends fatally; true while waiting.
bool WaitOr(McFlow *f, s32 fail) {
    bool done;
    if (!Waiting(f, &done)) return false;
    // The result is still true on the frame that moves to `fail`, so the caller breaks and starts
    // no card operation under the old state.
    if (done && Fatal()) Go(f, fail, kWait);
    return true;
}

// The counterpart of SwitchToScan for a flow that is already the scan: mode and step routine stay
// as they are.
void Restart(McFlow *f) {
    Go(f, 39, kWait);
    Cursor2();
    McCard_ResetStep();
    f->index = 0;
}

// The scan's slot `index`: its files, its folder, its header.
void ScanSetup(McFlow *f) {
    // The found flags gather results over all slots, so they are reset only at slot 0. A reset at
    // each slot would keep just the last slot's result.
    if (f->index == 0) f->flags &= ~(kMcFlowFoundReplay | kMcFlowFoundDamaged | kMcFlowFoundEmpty);
    McFlow_SetupRequest(1, f->index);
    // The first slot gets the full 120-frame wait on the card, the following ones 12 frames each.
    Go(f, 4, f->index == 0 ? kWait : kAnswerWait);
    McCard_ResetStep();
}

void Damaged(McFlow *f) {
    McFlow_ClearSlotInfo(1, f->index);
    f->flags |= kMcFlowFoundDamaged;
}
}  // namespace

void McFlow_UpdateReplayScan() {
    McFlow *f = F();
    McCardPortInfo *p = P();
    bool done;
    // Handled ahead of the switch because ScanSetup moves to state 4, which then runs in the same
    // frame: for slot 0 the timer is set to 120 and leaves this frame at 119.
    if (f->state == 39) {
        Msg(f, 40, 0);
        ScanSetup(f);
    }
    switch (f->state) {
    case 35:
        OpenBox();
        f->choice = 0;
        f->index = 0;
        // `next` chooses the entry state. CloseReplay sets it to 27 so that the reopened box
        // begins with the card error.
        f->state = f->next;
        break;
    case 4:
        Msg(f, 40, 0);
        if (Waiting(f, &done)) {
            if (done && (!IsCard() || Fatal())) Go(f, 27, kWait);
            break;
        }
        if (McCard_CheckFiles(0, &f->req)) Go(f, 19, kAnswerWait);
        else if (p->syncResult < 0) Go(f, !IsCard() || Fatal() ? 27 : 6, !IsCard() || Fatal() ? kWait : 0);
        break;
    case 6:
        Msg(f, 40, 0);
        if (!McCard_FindSave(0, &f->req)) break;
        if (Fatal()) {
            Go(f, 27, kWait);
            break;
        }
        if (p->syncResult == 1) Damaged(f);  // the folder without its files
        else f->flags |= kMcFlowFoundEmpty;
        Go(f, 40);
        break;
    case 19:
        Msg(f, 40, 0);
        if (Waiting(f, &done)) {
            // Unlike state 4, a fatal result here only passes on to the next slot. Neither a found
            // nor a damaged flag is set for this one.
            if (done && Fatal()) Go(f, 40);
            break;
        }
        // Only the header is read, straight into the slot's own entry. The whole replay is read
        // later by the load flow.
        if (McCard_ReadFile(0, &f->slotHdr[f->index], sizeof(McFlowHeader), &f->req)) {
            if (!(p->flags & kMcFullRead) || !McCard_ReplayHeaderValid(&f->slotHdr[f->index])) {
                Damaged(f);
            } else {
                f->flags |= kMcFlowFoundReplay;
                McFlow_CopySlotInfo(1, f->index);
            }
            Go(f, 40);
        } else if (p->syncResult < 0) {
            Go(f, 40);  // the slot is skipped
        }
        break;
    case 40:
        // The index rises before the test, so the last slot is kMcReplaySlots - 1. The scan ends
        // with kMcFlowOk even if no slot held a replay; the found flags tell what was there.
        if (++f->index < kMcReplaySlots) {
            Msg(f, 40, 0);
            ScanSetup(f);
        } else {
            f->flags |= kMcFlowOk;
            Go(f, 37);
        }
        break;
    case 27:
        Msg(f, 28, 0);
        // The message stands for its 120 frames before the button is looked at, so an early press
        // doesn't dismiss it.
        if (f->timer > 0) {
            f->timer--;
        } else if (Ack()) {
            // Bit 0 of the replay menu value selects the question that follows: message 19 in
            // state 18 or message 23 in state 22. Both handle their answers alike.
            Go(f, (*McFlow_N().replayMenu() & 1) ? 18 : 22);
            Cursor2();
        }
        break;
    case 18:
    case 22:
        Msg(f, f->state == 18 ? 19 : 23, 1);
        switch (Ask(f)) {
        // Leaves without kMcFlowOk, which also keeps state 38 from probing the card again.
        case 1: Go(f, 37); break;
        case -1: Restart(f); break;
        }
        break;
    case 37:
    case 38:
        // A finished scan is withdrawn if the card vanishes while the box closes, since the slot
        // information would no longer match a card that is present.
        if (f->state == 38 && (f->flags & kMcFlowOk) && McCard_IsFatalError(McCard_Probe(0))) {
            f->flags = (f->flags | kMcFlowErrorShown) & ~kMcFlowOk;
            McFlow_CallModeRemoved();
        }
        if (!CloseBox(f)) break;
        if (!(f->flags & kMcFlowErrorShown)) {
            McFlow_CallModeDone();
        } else {
            f->state = 35;  // the scan starts again at the error message
            f->next = 27;
            f->flags &= ~kMcFlowErrorShown;
        }
        McCard_ResetStep();
        break;
    }
    // Nothing is shown once the flow has closed (state 0) or when the current flow is no longer
    // the one this frame began with.
    if (F() == f && f->state) Show(f, McFlow_QuickLevel() != 3);
}

void McFlow_UpdateReplaySave() {
    McFlow *f = F();
    McCardPortInfo *p = P();
    bool done;
    switch (f->state) {
    case 35:
        OpenBox();
        McCard_ResetStep();
        Go(f, 12);
        break;
    case 12:
        Msg(f, 47, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1:
            Go(f, 3, kWait);
            McCard_ResetStep();
            break;
        case -1:
            Cursor2();
            Cancel(f);
            break;
        }
        break;
    case 3:
        Msg(f, 40, 0);
        if (Waiting(f, &done)) {
            // A query that hasn't completed when the count reaches 0 isn't an error: the next
            // frame finds the timer at 0 and goes on to the file check.
            if (!done) break;
            if (!IsCard() || Fatal()) {
                Go(f, 27, kWait);
            } else if (!p->format) {
                Go(f, 23);
                Cursor2();
            }
            break;
        }
        // Existing files lead to the size calculation for a rewrite. Missing ones need kReplayRoom
        // free clusters for a new save: 160 go on to state 6, 159 to the no-room message.
        if (McCard_CheckFiles(0, &f->req)) {
            McCard_ResetStep();
            Go(f, 31);
        } else if (p->syncResult < 0) {
            if (IsCard() && !p->format) Go(f, 23);
            else if (IsCard() && !Fatal()) Go(f, p->freeClusters >= kReplayRoom ? 6 : 30, kWait);
            else Go(f, 27, kWait);
        }
        break;
    case 6:
        Msg(f, 40, 0);
        // Whether the folder was found makes no difference here; any result that isn't fatal goes
        // on to creating the save.
        if (McCard_FindSave(0, &f->req)) Go(f, Fatal() ? 27 : 11, kWait);
        break;
    case 11:
    case 34:
        Msg(f, f->state == 11 ? 44 : 50, 0);
        if (WaitOr(f, 17)) break;
        if (McCard_CreateSave(0, &f->req)) Go(f, 15);
        else if (p->syncResult < 0) Go(f, 17, kWait);
        break;
    case 31:
        Msg(f, 40, 0);
        if (McCard_CalcNeed(0, &f->req, 1)) {
            s32 need = p->fileSize;
            // With 4 clusters free, a need of 0 gives 13, 4 gives 33 and 5 gives 30. After a yes,
            // 13 writes over the files directly while 33 creates them again through state 34
            // first.
            Go(f, need <= 0 ? 13 : need > p->freeClusters ? 30 : 33, kWait);
            if (f->state != 30) Cursor2();
        } else if (p->syncResult < 0) {
            if (IsCard() && !p->format) Go(f, 23);
            else if (Fatal() || !IsCard()) Go(f, 27, kWait);
        }
        break;
    case 13:
    case 33:
        Msg(f, 48, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1: Go(f, f->state == 13 ? 15 : 34, kWait); break;
        case -1: Cancel(f); break;
        }
        break;
    case 15:
        Msg(f, 50, 0);
        if (WaitOr(f, 17)) break;
        if (McCard_WriteSave(0, &f->repSave, kMcReplayFileSize, &f->req)) {
            // Copied only after the write has completed, so a failed save leaves the slot's
            // information as it was.
            McFlow_CopySlotInfo(0, f->slot);
            Go(f, 16, kWait);
        } else if (p->syncResult < 0) {
            Go(f, 17, kWait);
        }
        break;
    case 16: {
        Msg(f, 51, 0);
        bool end = Ack();
        // Without a button press the test first holds on the 121st frame, as the timer is compared
        // before it is lowered from 120.
        if (!end) end = f->timer-- <= 0;
        if (end) {
            f->flags |= kMcFlowOk;
            Go(f, 37);
        }
        break;
    }
    case 17:
    case 26:
    case 30:
        Msg(f, f->state == 17 ? 52 : f->state == 26 ? 27 : 60, 0);
        if (Ack()) {
            Go(f, 18);
            Cursor2();
        }
        break;
    case 18:
        Msg(f, 19, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1: Go(f, 37); break;
        case -1: SwitchToScan(f); break;
        }
        break;
    case 23:
        Msg(f, 24, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1: Go(f, 24, kWait); break;
        case -1: Cancel(f); break;
        }
        break;
    case 24:
        Msg(f, 25, 0);
        if (WaitOr(f, 26)) break;
        if (McCard_Format(0)) Go(f, 25, kWait);
        else if (p->syncResult < 0) Go(f, 26, kWait);
        break;
    case 25:
        Msg(f, 26, 0);
        // The card is probed on every frame of the wait after formatting, so pulling it out is
        // noticed before the save is created.
        if (McCard_IsFatalError(McCard_Probe(0))) Go(f, 27, kWait);
        else if (f->timer > 0) f->timer--;
        else Go(f, 11, kWait);
        break;
    case 27:
        Msg(f, 28, 0);
        CardError(f, 18);
        break;
    case 37:
    case 38: CloseReplay(f); break;
    }
    if (F() == f && f->state) Show(f, true);
}

void McFlow_UpdateReplayLoad() {
    McFlow *f = F();
    McCardPortInfo *p = P();
    bool done;
    // Falls through into the switch, so the question of state 2 is already handled in the frame
    // that opens the box.
    if (f->state == 35) {
        OpenBox();
        McCard_ResetStep();
        Go(f, 2);
    }
    switch (f->state) {
    case 2:
        Msg(f, 54, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1:
            Go(f, 4, kWait);
            McCard_ResetStep();
            break;
        case -1:
            Cursor2();
            Cancel(f);
            break;
        }
        break;
    case 4:
        Msg(f, 40, 0);
        if (Waiting(f, &done)) {
            if (done && (!IsCard() || Fatal())) Go(f, 27, kWait);
            break;
        }
        if (McCard_CheckFiles(0, &f->req)) Go(f, 19, kWait);
        else if (p->syncResult < 0) Go(f, IsCard() && !Fatal() ? 6 : 27, IsCard() && !Fatal() ? 0 : kWait);
        break;
    case 6:
        Msg(f, 40, 0);
        // A sync result of 1 means the folder exists although its file check failed, so the save
        // is reported as damaged (29) rather than absent (28).
        if (McCard_FindSave(0, &f->req)) Go(f, Fatal() ? 27 : p->syncResult == 1 ? 29 : 28, kWait);
        break;
    case 19:
        Msg(f, 55, 0);
        if (WaitOr(f, 21)) break;
        // The file goes into the flow's own buffer first, so a short read or a bad checksum leaves
        // the battle's replay untouched.
        if (McCard_ReadFile(0, &f->repLoad, kMcReplayFileSize, &f->req)) {
            u32 *words = reinterpret_cast<u32 *>(&f->repLoad);
            if (!(p->flags & kMcFullRead) || McCard_Checksum(words, kMcReplayFileSize, 0) != 0) {
                Go(f, 29, kWait);
            } else {
                // The battle's replay record is replaced only by a replay that passed.
                McFlow_N().clearWork();
                McFlow_N().replayLoad(Port_Addr(f->repLoad.data), kMcReplayBlobSize);
                Go(f, 20, kWait);
            }
        } else if (p->syncResult < 0) {
            Go(f, p->syncResult == -3 ? 29 : 21, kWait);
        }
        break;
    case 20: {
        Msg(f, 56, 0);
        bool end = Ack();
        if (!end) end = f->timer-- <= 0;
        if (end) {
            f->flags |= kMcFlowOk;
            Go(f, 37);
        }
        break;
    }
    case 21:
    case 28:
    case 29:
        Msg(f, f->state == 21 ? 57 : f->state == 28 ? 58 : 59, 0);
        if (Ack()) {
            Go(f, 22);
            Cursor2();
        }
        break;
    case 22:
        Msg(f, 23, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1: Go(f, 37); break;
        case -1: SwitchToScan(f); break;
        }
        break;
    case 27:
        Msg(f, 28, 0);
        CardError(f, 22);
        break;
    case 37:
    case 38: CloseReplay(f); break;
    }
    if (F() == f && f->state) Show(f, true);
}

void McFlow_UpdateReplayAsk() {
    McFlow *f = F();
    if (f->state == 35) {
        OpenBox();
        McCard_ResetStep();
        Go(f, 41);
    }
    switch (f->state) {
    case 41:
    case 18:
        Msg(f, f->state == 41 ? 61 : 19, 1);
        if (CardGone(f)) break;
        switch (Ask(f)) {
        case 1: {
            // Must be read before Go replaces the state.
            bool first = f->state == 41;
            f->flags |= kMcFlowOk;
            Go(f, 37, first ? kWait : 0);
            if (first) McCard_ResetStep();
            break;
        }
        case -1:
            // A no to the retry question after a card error rescans the slots, while a no to the
            // opening question cancels the flow.
            if (f->state == 18) {
                SwitchToScan(f);
            } else {
                Cursor2();
                Cancel(f);
            }
            break;
        }
        break;
    case 27:
        Msg(f, 28, 0);
        CardError(f, 18);
        break;
    case 37:
    case 38: CloseReplay(f); break;
    }
    if (F() == f && f->state) Show(f, true);
}
