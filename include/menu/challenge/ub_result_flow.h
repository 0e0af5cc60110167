// The flow the challenge result screens share over their score: ready and the first input,
// counting page by page, the review of the pages, and the conversion of the total into the save's
// money. The screen hands in its main clip's trigger bits and the pad each frame.
#pragma once
#include "gfx/flash.h"
#include "menu/challenge/ub_score.h"
#include "port/core/types.h"

enum : s32 {
    kUbFlowReady = 0,    // step 0: waiting for the clip, then the first input
    kUbFlowCount = 1,    // counting
    kUbFlowReview = 2,   // paging through the counted score
    kUbFlowConvert = 3,  // conversion into money
    kUbFlowDone = 4,     // the screen goes on to its rewards or ends
};
// Sub-steps of the conversion.
enum : s32 { kUbConvWait = 0, kUbConvStep = 1, kUbConvWait2 = 2, kUbConvPay = 3, kUbConvEnd = 4 };
// Trigger bits of the main clip the flow reads.
enum : u32 { kUbTrigReady = 0x1, kUbTrigCount = 0x4, kUbTrigShow = 0x8 };
enum : s32 { kUbCountStep = 15, kUbCountAll = 9999, kUbConvertStep = 64, kUbConvertAll = 9999999 };

struct UbResultFlow {
    UbScore score;
    s32 outcome;  // kUbScore* of the fill
    s32 pages;    // bonus pages
    s32 page;     // page shown
    s32 step;
    s32 sub;
    s32 timer;
    s32 ready;
    s32 firstInput;
    s32 counting;  // the clip started the counting
    s32 entry;     // entry being counted on the page
    s32 decided;
    Flash *clip;
};
// Speech requests the flow makes of its screen.
enum : s32 { kUbSayWin = 1, kUbSayLose = 2, kUbSayRank = 3, kUbSayConvert = 4 };
struct UbResultHooks {
    void (*say)(s32 what);
    s32 *money;  // the save's money
};

void UbResultFlow_Start(UbResultFlow *f, s32 outcome, s32 pages, Flash *clip);
// One frame: trig = the main clip's trigger bits, pressed/repeat the pad's game masks.
void UbResultFlow_Frame(UbResultFlow *f, u32 trig, u32 pressed, u32 repeat, const UbResultHooks *h);
