// The game-save flows (save, save from the options screen, new save) and the game-load flows
// (load from the options screen, boot load). The memory copy changes only by a load whose size
// and checksum hold, or by a new game the player chose.
#include <cstdio>
#include <cstring>

#include "mcflow_private.h"
#include "port/core/log.h"
#include "sys/save.h"

using namespace mcflow;

namespace {
u32 *SaveWords() { return Port_Ptr<u32>(gSaveData.addr); }

// What the card gets. Differs from the console: while a session's unlocks stand in the save
// (online rules, a test sub-menu), a copy with the player's own fields and its own checksum is
// written, so that the session's unlocks never reach the card for good.
const u32 *CardImage() {
    alignas(64) static SaveData sImage;
    if (!Save_SessionUnlocked()) return SaveWords();
    memcpy(&sImage, gSaveData.get(), kSaveDataSize);
    Save_PutOwnUnlocks(&sImage);
    McCard_Checksum(reinterpret_cast<u32 *>(&sImage), kSaveDataSize, 1);
    return reinterpret_cast<const u32 *>(&sImage);
}

// The new-game image, with its checksum, sound options and a fresh session.
void MakeNewImage() {
    Save_DropSessionUnlocks();  // the kept fields belonged to the image this replaces
    Save_SetDefaults(gSaveData.get());
    McCard_Checksum(SaveWords(), kSaveDataSize, 1);
    McFlow_N().sndOptApply();
    McFlow_N().clearSession();
}

// A question state whose no answer goes to `refused` with the cursor on the second choice.
void AskTo(McFlow *f, s32 yes, s32 yesWait, s32 refused) {
    switch (Ask(f)) {
    case 1: Go(f, yes, yesWait); break;
    case -1:
        Go(f, refused);
        Cursor2();
        break;
    }
}

void AckTo(McFlow *f, s32 next) {
    if (!Ack()) return;
    Go(f, next);
    Cursor2();
}

// State 3 of the save flows after its wait: the card's files.
void CheckFilesStep(McFlow *f) {
    McCardPortInfo *p = P();
    if (McCard_CheckFiles(0, &f->req)) {
        McCard_ResetStep();
        Go(f, 31);
    } else if (p->syncResult < 0) {
        if (IsCard() && !p->format) Go(f, 23);
        else if (Fatal()) Go(f, 27);
        else if (IsCard()) Go(f, p->freeClusters < kGameSaveRoom ? 30 : 6, kWait);
        else Go(f, 27, kWait);
    }
}

void FindDirStep(McFlow *f) {
    if (!McCard_FindSystemSave(0)) return;
    Go(f, Fatal() ? 27 : 11, kWait);
}

// States 11 and 34: make the save's folder and files; true once made.
bool CreateStep(McFlow *f) {
    bool done;
    if (Waiting(f, &done)) {
        if (done && Fatal()) Go(f, 17, kWait);
        return false;
    }
    if (McCard_CreateSave(0, &f->req)) return true;
    if (P()->syncResult < 0) Go(f, 17, kWait);
    return false;
}

// State 31: the room a rewrite needs.
void NeedStep(McFlow *f) {
    McCardPortInfo *p = P();
    if (McCard_CalcNeed(0, &f->req, 0)) {
        if (p->fileSize <= 0) Go(f, 13, kWait);
        else if (p->fileSize > p->freeClusters) Go(f, 30, kWait);
        else Go(f, 33, kWait);
        if (f->state != 30) Cursor2();
    } else if (p->syncResult < 0) {
        if (!IsCard() || (p->format && Fatal())) Go(f, 27, kWait);
        else if (!p->format) Go(f, 23);
    }
}

// State 15: write the image.
void WriteStep(McFlow *f) {
    bool done;
    if (Waiting(f, &done)) {
        if (done && Fatal()) Go(f, 17, kWait);
        return;
    }
    if (McCard_WriteSave(0, CardImage(), kSaveDataSize, &f->req)) Go(f, 16, kWait);
    else if (P()->syncResult < 0) Go(f, 17, kWait);
}

// The unformatted card: the format question's answer, the format and its check.
void FormatStep(McFlow *f, s32 refused) {
    bool done;
    switch (f->state) {
    case 23:
        if (McCard_IsFatalError(McCard_Probe(0))) {
            Msg(f, 28, 0);
            Go(f, 27, kWait);
            return;
        }
        AskTo(f, 24, kWait, refused);
        return;
    case 24:
        if (Waiting(f, &done)) {
            if (done && Fatal()) Go(f, 26);
            return;
        }
        if (McCard_Format(0)) Go(f, 25, kWait);
        else if (P()->syncResult < 0) Go(f, 26, kWait);
        return;
    case 25:
        if (McCard_IsFatalError(McCard_Probe(0))) Go(f, 27, kWait);
        else if (f->timer > 0) f->timer--;
        else Go(f, 11, kWait);
        return;
    }
}

// A load's file check that failed on a missing "icon.sys" or icon while the data file is there
// (a save the player copied without them): the data is read all the same, since only the
// console's save browser needs the icons; the next save writes them again.
bool DataWithoutIcons(McFlow *f) {
    if (!IsCard() || P()->syncResult != kMcErrNoFile || !McCard_CheckFilesHaveData()) return false;
    Port_Log(LogArea::Sys, LogLevel::Warn, LogStream::Err,
             "qor: the card save \"%s\" lacks its icon files; loading its data alone\n", f->req.dir);
    return true;
}

// A load's read: true when the image read back whole with its checksum.
bool ReadBack(McFlow *f) {
    return (P()->flags & kMcFullRead) && McCard_Checksum(reinterpret_cast<u32 *>(f->saveBuf), kSaveDataSize, 0) == 0;
}

void TakeLoaded(McFlow *f) {
    Save_DropSessionUnlocks();  // the loaded image holds the player's own fields
    memcpy(gSaveData.get(), f->saveBuf, kSaveDataSize);
    McFlow_N().sndOptApply();
}
// The states both save flows end in: the format questions (23-25) and the card notices (26, 27,
// 30), which go back to `back` when refused or acknowledged, and the closing box (37, 38).
void CardProblemStep(McFlow *f, s32 back) {
    switch (f->state) {
    case 23:
        Msg(f, 24, 1);
        FormatStep(f, back);
        break;
    case 24:
        Msg(f, 25, 0);
        FormatStep(f, back);
        break;
    case 25:
        Msg(f, 26, 0);
        FormatStep(f, back);
        break;
    case 26:
    case 27:
    case 30:
        Msg(f, f->state == 26 ? 27 : f->state == 27 ? 28 : 31, 0);
        AckTo(f, back);
        break;
    case 37:
    case 38:
        if (CloseBox(f)) McFlow_CallDone();
        break;
    }
}
}  // namespace

void McFlow_UpdateSave() {
    McFlow *f = F();
    McCardPortInfo *p = P();
    bool done;
    switch (f->state) {
    case 35:
        OpenBox();
        Go(f, f->next);
        break;
    case 12:
    case 32:
        Msg(f, f->state == 12 ? 13 : 32, 1);
        switch (Ask(f)) {
        case 1:
            Go(f, 3, kWait);
            McCard_ResetStep();
            break;
        case -1: Go(f, 18); break;
        }
        break;
    case 3:
        Msg(f, 5, 0);
        if (Waiting(f, &done)) {
            if (!done) break;
            s32 *flags = McFlow_N().progressFlags();
            if (!IsCard() || Fatal()) Go(f, 27);
            else if (p->syncResult == 0 && !p->format) Go(f, 23);
            else if (p->syncResult == 0) break;
            else if (*flags & kProgressNoCard) *flags &= ~kProgressNoCard;  // the card chosen at start-up
            else Go(f, McCard_IsFatalError(McCard_Probe(0)) ? 27 : 14);
            break;
        }
        CheckFilesStep(f);
        break;
    case 6:
        Msg(f, 5, 0);
        FindDirStep(f);
        break;
    case 11:
    case 34:
        Msg(f, f->state == 11 ? 10 : 16, 0);
        if (CreateStep(f)) Go(f, 15);
        break;
    case 31:
        Msg(f, 5, 0);
        NeedStep(f);
        break;
    case 13:
    case 33:
        Msg(f, 14, 1);
        if (McCard_IsFatalError(McCard_Probe(0))) {
            Go(f, 27, kWait);
            break;
        }
        switch (Ask(f)) {
        case 1: Go(f, f->state == 13 ? 15 : 34, kWait); break;
        case -1: Go(f, 18); break;
        }
        break;
    case 14:
        Msg(f, 15, 1);
        switch (Ask(f)) {
        case 1:
            Go(f, 3, kWait);
            McCard_Probe(0);
            break;
        case -1: Go(f, 18); break;
        }
        break;
    case 15:
        Msg(f, 16, 0);
        WriteStep(f);
        break;
    case 16: {
        Msg(f, 17, 0);
        bool end = !McFlow_Automatic() && Ack();
        if (!end) end = f->timer-- <= 0;
        if (end) {
            f->flags |= kMcFlowOk;
            Go(f, 37);
        }
        break;
    }
    case 17:
        Msg(f, 18, 0);
        AckTo(f, 18);
        break;
    case 18:
        Msg(f, 19, 1);
        switch (Ask(f)) {
        case 1: Go(f, 37); break;  // the player goes on without saving
        case -1:
            Go(f, f->next, kWait);
            McCard_ResetStep();
            break;
        }
        break;
    default: CardProblemStep(f, 18); break;
    }
    if (F() == f && f->state) Show(f, McFlow_QuickLevel() == 0);
}

void McFlow_UpdateNewSave() {
    McFlow *f = F();
    bool done;
    switch (f->state) {
    case 35:
        OpenBox();
        Go(f, (*McFlow_N().progressFlags() & kProgressSaveLoaded) ? 1 : 10);
        break;
    case 1:
        Msg(f, 3, 1);
        switch (Ask(f)) {
        case 1:
            Go(f, 10, kWait);
            Cursor2();
            break;
        case -1: Go(f, 37); break;
        }
        break;
    case 10:
        Msg(f, 9, 1);
        switch (Ask(f)) {
        case 1:
            Go(f, 3, kWait);
            McCard_ResetStep();
            break;
        case -1: Go(f, 9); break;
        }
        break;
    case 9:
        Msg(f, 8, 1);
        switch (Ask(f)) {
        case 1:  // the game starts without a save
            f->flags |= kMcFlowOk;
            MakeNewImage();
            Go(f, 37);
            break;
        case -1: Go(f, 37); break;
        }
        break;
    case 3:
        Msg(f, 5, 0);
        if (Waiting(f, &done)) {
            if (!done) break;
            if (!IsCard() || Fatal()) {
                Go(f, 27);
            } else if (!P()->format) {
                Go(f, 23);
                Cursor2();
            }
            break;
        }
        CheckFilesStep(f);
        break;
    case 6:
        Msg(f, 5, 0);
        FindDirStep(f);
        break;
    case 11:
    case 34:
        Msg(f, f->state == 11 ? 10 : 16, 0);
        if (CreateStep(f)) {
            MakeNewImage();
            Go(f, 15);
        }
        break;
    case 31:
        Msg(f, 5, 0);
        NeedStep(f);
        break;
    case 13:
    case 33:
        Msg(f, 14, 1);
        if (McCard_IsFatalError(McCard_Probe(0))) {
            Go(f, 27, kWait);
            break;
        }
        if (f->state == 13) {
            if (Ask(f) == 1) {
                MakeNewImage();
                Go(f, 15, kWait);
            } else if (f->choice < 0) {
                Go(f, 9);
                Cursor2();
            }
        } else {
            AskTo(f, 34, kWait, 9);
        }
        break;
    case 15:
        Msg(f, 16, 0);
        WriteStep(f);
        break;
    case 16: {
        Msg(f, 17, 0);
        bool end = Ack() || f->timer < 2;
        f->timer--;
        if (end) {
            f->flags |= kMcFlowOk;
            Go(f, 37);
        }
        break;
    }
    case 17:
        Msg(f, 18, 0);
        AckTo(f, 9);
        break;
    default: CardProblemStep(f, 9); break;
    }
    if (F() == f && f->state) Show(f, McFlow_QuickLevel() != 1);
}

void McFlow_UpdateLoad() {
    McFlow *f = F();
    McCardPortInfo *p = P();
    bool done;
    switch (f->state) {
    case 35:
        OpenBox();
        Go(f, 2);
        break;
    case 2:
        Msg(f, 4, 1);
        switch (Ask(f)) {
        case 1:
            Go(f, 4, kWait);
            McCard_ResetStep();
            break;
        case -1:
            Go(f, 22);
            Cursor2();
            break;
        }
        break;
    case 4:
        Msg(f, 5, 0);
        if (Waiting(f, &done)) {
            if (done && (!IsCard() || Fatal())) Go(f, 27, kWait);
            break;
        }
        if (McCard_CheckFiles(0, &f->req) || (p->syncResult < 0 && DataWithoutIcons(f))) Go(f, 19, kWait);
        else if (p->syncResult < 0) Go(f, IsCard() && !Fatal() ? 6 : 27, IsCard() && !Fatal() ? 0 : kWait);
        break;
    case 6:
        Msg(f, 5, 0);
        if (McCard_FindSystemSave(0)) Go(f, Fatal() ? 27 : p->syncResult == 1 ? 29 : 28, kWait);
        break;
    case 19:
        Msg(f, 20, 0);
        if (Waiting(f, &done)) {
            if (done && Fatal()) Go(f, 21, kWait);
            break;
        }
        if (McCard_ReadFile(0, f->saveBuf, kSaveDataSize, &f->req)) {
            if (ReadBack(f)) {
                TakeLoaded(f);
                McFlow_N().clearSession();
                Go(f, 20, kWait);
            } else {
                Go(f, 29, kWait);
            }
        } else if (p->syncResult < 0) {
            Go(f, 21, kWait);
        }
        break;
    case 20: {
        Msg(f, 21, 0);
        bool end = Ack();
        if (!end) end = f->timer-- <= 0;
        if (end) {
            f->flags |= kMcFlowOk;
            Go(f, 37);
        }
        break;
    }
    case 21:
    case 27:
    case 28:
    case 29:
        Msg(f, f->state + 1, 0);
        AckTo(f, 22);
        break;
    case 22:
        Msg(f, 23, 1);
        switch (Ask(f)) {
        case 1: Go(f, 37); break;  // refused: nothing loaded
        case -1:
            Go(f, 2, kWait);
            Cursor2();
            McCard_ResetStep();
            break;
        }
        break;
    case 37:
    case 38:
        if (CloseBox(f)) McFlow_CallDone();
        break;
    }
    if (F() == f && f->state) Show(f, true);
}

namespace {
// The card query of the no-card and no-room questions; true when it moved the flow.
void WatchCard(McFlow *f) {
    McCardPortInfo *p = P();
    if (!McCard_GetInfo(0)) return;
    McCard_ResetStep();
    if (f->state == 8 && f->cardGone == 1) {
        Go(f, 7);
        Cursor2();
    } else if (!IsCard()) {
        f->cardGone = 1;
        p->type = 0;
        p->freeClusters = 0;
    } else if (p->format && p->syncResult == -1) {
        Go(f, 4, kWait);  // a newly inserted card
    } else if (!p->format) {
        Go(f, 37);
    }
}

void BootQuestion(McFlow *f) {
    if (f->choice == 0) {
        f->choice = McFlow_N().dlgInput(0);
        f->timer = kAnswerWait;
        if (f->choice < 0) {
            Cursor2();  // the question stays
            f->choice = 0;
        }
    }
    if (f->choice > 0) {
        if (f->timer > 0) {
            f->timer--;
            return;
        }
        if (f->state == 7) *McFlow_N().progressFlags() |= kProgressNoCard;
        Go(f, 37);
        return;
    }
    WatchCard(f);
}

void BootCheck(McFlow *f) {
    McCardPortInfo *p = P();
    bool done;
    if (Waiting(f, &done, f->state == 4)) {
        if (done && (!IsCard() || Fatal())) {
            Go(f, 7);
            Cursor2();
        }
        return;
    }
    if (f->state == 5 && !p->format) {
        Go(f, 37);
        return;
    }
    if (McCard_CheckFiles(0, &f->req) || (p->syncResult < 0 && DataWithoutIcons(f))) {
        Go(f, 19, kWait);
    } else if (p->syncResult < 0) {
        if (IsCard() && !Fatal()) {
            Go(f, 6);
        } else {
            Go(f, 7);
            Cursor2();
        }
    }
}
}  // namespace

void McFlow_UpdateBootLoad() {
    McFlow *f = F();
    McCardPortInfo *p = P();
    bool done;
    switch (f->state) {
    case 35:
        OpenBox();
        Go(f, 5, kWait);
        break;
    case 4:
    case 5:
        Msg(f, 5, 0);
        BootCheck(f);
        break;
    case 6:
        Msg(f, 5, 0);
        if (!McCard_FindSystemSave(0)) break;
        if (Fatal()) {
            Go(f, 7);
            Cursor2();
        } else if (p->syncResult == 1 && p->freeClusters >= kGameSaveRoom) {
            Go(f, 29, kWait);
        } else if (p->syncResult != 1 && p->freeClusters >= kGameSaveRoom) {
            Go(f, 37);  // no save yet: the first save makes it
        } else {
            f->cardGone = 4;
            Go(f, 8);
            Cursor2();
        }
        break;
    case 7:
    case 8:
        Msg(f, f->state == 7 ? 6 : 7, 1);
        BootQuestion(f);
        break;
    case 19:
        Msg(f, 20, 0);
        if (Waiting(f, &done, true)) {
            if (done && Fatal()) Go(f, 21, kWait);
            break;
        }
        if (McCard_ReadFile(0, f->saveBuf, kSaveDataSize, &f->req)) {
            if (ReadBack(f)) {
                TakeLoaded(f);
                Go(f, 20, kWait);
            } else {
                Go(f, 29, kWait);
            }
        } else if (p->syncResult < 0) {
            Go(f, 21, kWait);
        }
        break;
    case 20:
        Msg(f, 21, 0);
        *McFlow_N().progressFlags() |= kProgressSaveLoaded;
        if (f->timer-- <= 0) Go(f, 37);
        break;
    case 21:
        Msg(f, 22, 0);
        if (Ack()) Go(f, 5, kWait);
        break;
    case 22:
        Msg(f, 23, 1);
        switch (Ask(f)) {
        case 1: Go(f, 37); break;
        case -1:
            Go(f, 5, kWait);
            Cursor2();
            McCard_ResetStep();
            break;
        }
        break;
    case 29:
        Msg(f, 30, 0);
        AckTo(f, 22);
        break;
    case 37:
    case 38:
        if (CloseBox(f)) {
            f->flags |= kMcFlowOk;  // the screen reads the progress flags instead
            McFlow_CallDone();
        }
        break;
    }
    if (F() == f && f->state) Show(f, McFlow_QuickLevel() == 0);
}
