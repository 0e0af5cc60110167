// Saving when a menu family is left: the memory-card flow's ordinary save, its messages drawn by
// the flow itself, and the progress record's unsaved mark cleared once the card holds the save.
#include "menu/collection/save_on_leave.h"

#include <cstring>

#include "menu/core/progress.h"
#include "port/core/log.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/mcflow.h"

namespace {
GamePtr<DcSave> gDcSave;  // from Init to Term
}  // namespace

DcSave *DcSave_Get() { return gDcSave.get(); }

void DcSave_ResetForTest() { gDcSave = {}; }

void DcSave_OnDone(s32 ok) {
    DcSave *s = gDcSave.get();
    if (!s) return;
    s->flags |= kDcSaveEnded;
    if (ok) s->flags |= kDcSaveOk;
}

void DcSave_Init(GAddr pack) {
    const GAddr a = Heap_Alloc(sizeof(DcSave), 16, 0, kHeapAny);
    if (!a) {
        // Without a record no save can start: the menu leaves as if nothing were unsaved.
        Port_Log(LogArea::Menu, LogLevel::Error, LogStream::Err, "qor: save on leaving: no room in the game heap\n");
        return;
    }
    memset(Port_Ptr<DcSave>(a), 0, sizeof(DcSave));
    gDcSave.addr = a;
    Dialog_Init(pack, 0, 0);
    McFlow_Init();
    McFlow_SetDoneCb(kMcCbDone, DcSave_OnDone, 1);
    McFlow_SetDoneCb(kMcCbFailed, DcSave_OnDone, 0);
}

void DcSave_Start() {
    DcSave *s = gDcSave.get();
    if (!s || (s->flags & kDcSaveStarted)) return;
    McFlow_Start(kMcFlowSave);
    s->flags |= kDcSaveStarted;
}

void DcSave_Update() {
    DcSave *s = gDcSave.get();
    if (!s || !(s->flags & kDcSaveStarted)) return;
    s->state = McFlow_Update();
}

s32 DcSave_GetState() {
    const DcSave *s = gDcSave.get();
    return s && (s->flags & kDcSaveStarted) ? s->state : 0;
}

s32 DcSave_IsDone() {
    const DcSave *s = gDcSave.get();
    if (!s || !(s->flags & kDcSaveStarted)) return 1;
    return s->flags & kDcSaveEnded;
}

s32 DcSave_IsStarted() {
    const DcSave *s = gDcSave.get();
    return s ? s->flags & kDcSaveStarted : 0;
}

void DcSave_Term() {
    DcSave *s = gDcSave.get();
    if (!s) return;
    // Only a save that reached the card clears the mark: after a failure the image still differs
    // and the next menu left saves again.
    if ((s->flags & kDcSaveOk) && gProgress) gProgress->flags &= ~kProgressUnsaved;
    Dialog_Term();
    McFlow_Term();
    Heap_Free(gDcSave.addr);
    gDcSave = {};
}
