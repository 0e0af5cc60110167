// Saving when a menu family is left with unsaved progress: wraps the memory-card flow's ordinary
// save. The menu creates it at its start, starts it when the player leaves, steps it every frame
// and waits until it reports done.
#pragma once
#include "port/core/types.h"

enum : s32 {
    kDcSaveEnded = 0x1,    // the flow reported an end
    kDcSaveStarted = 0x4,  // a save was started
    kDcSaveOk = 0x8,       // the flow's end was a success
};

// The progress record's flag: the save image differs from the card.
enum : s32 { kProgressUnsaved = 0x1 };

struct DcSave {
    s32 flags;
    s32 state;  // the flow's last frame step; 0 while idle
};

// pack: the message box's dialog file.
void DcSave_Init(GAddr pack);
void DcSave_Term();
void DcSave_Start();
void DcSave_Update();
s32 DcSave_GetState();
s32 DcSave_IsDone();
s32 DcSave_IsStarted();
DcSave *DcSave_Get();
// The flow's done callbacks: success (slot 0) and failure (slot 1).
void DcSave_OnDone(s32 ok);

void DcSave_ResetForTest();
