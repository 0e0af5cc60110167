// The board game's day events: training, rest, full rest and the random events. Each call runs
// one step; the day screen calls the event in its event state until it reports the end, pausing
// it while a line waits for confirm (kSimDayWaitConfirm), a question is open or a change is shown.
#pragma once
#include "port/core/types.h"

struct SimDay;

// 1 when the event has ended (at once for events past 36: a day without event).
s32 SimEvent_Run(SimDay *day, s32 event);

extern s32 gSimTrainOutcome0, gSimTrainOutcome1, gSimTrainOutcome2;

// Message lines of the events.
enum : s32 {
    kSimLineTrain = 89,
    kSimLineTrainOutcome = 90,
    kSimLineRest = 96,
    kSimLineFullRest = 97,
    kSimLineOpener = 98,
    kSimLineWear = 99,
};
