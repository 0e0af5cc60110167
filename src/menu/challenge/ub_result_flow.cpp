// The result screens' shared flow: counting, review and conversion into money.
#include "menu/challenge/ub_result_flow.h"

#include "menu/challenge/ub_screen.h"

namespace {

// Both waits are in calls of UbResultFlow_Frame, which lowers the timer by one each time.
constexpr s32 kReviewToConvertFrames = 60;
constexpr s32 kPlateGapFrames = 15;
constexpr f32 kFullRate = kOne;

void Goto(UbResultFlow *f, const char *label) { Ub_Sn().gotoLabel(f->clip, label); }

// Both the hook table and its say entry may be null; the flow then runs without voice lines.
void Say(const UbResultHooks *h, s32 what) {
    if (h && h->say) h->say(what);
}

// Entries of a page: page 0 the score lines, each later page up to three bonuses.
s32 PageEntries(const UbResultFlow *f, s32 page) {
    if (page == 0) return f->score.lineCount;
    // With 7 bonuses and three to a page, page 3 has 7 - 6 = 1 entry.
    const s32 left = f->score.bonusCount - kUbBonusPerPage * (page - 1);
    return left < kUbBonusPerPage ? left : kUbBonusPerPage;
}

// Counts one step of the page's current entry; true when the page is done.
bool CountPage(UbResultFlow *f, s32 step) {
    // A finished entry hands over to the next one within the same call, so entries worth nothing
    // cost no extra frame. An entry that still has to count ends the call with false.
    while (f->entry < PageEntries(f, f->page)) {
        const bool bonus = f->page > 0;
        // Bonuses are numbered across pages: page 2, entry 1 is bonus 3 * 1 + 1 = 4.
        const s32 index = bonus ? kUbBonusPerPage * (f->page - 1) + f->entry : f->entry;
        if (!UbScore_CountLine(&f->score, bonus ? 1 : 0, index, step)) return false;
        f->entry++;
    }
    return true;
}

// Called once a page has been counted. The label is chosen before the page number rises, as the
// way into the first bonus page differs from the way between bonus pages. After the last page the
// rank comes in and review begins.
void NextPage(UbResultFlow *f, const UbResultHooks *h) {
    f->entry = 0;
    if (f->page < f->pages) {
        Goto(f, f->page == 0 ? "fl_battlebonus_in" : "fl_battlebonus_out_in");
        f->page++;
        UbScore_SetPage(&f->score, f->page);
        return;
    }
    Goto(f, f->pages == 0 ? "fl_hyouka_rank_in" : "fl_rank_in");
    Say(h, kUbSayRank);
    f->step = kUbFlowReview;
}

// Starts again from page 0 whatever has been counted so far; entries already done have nothing
// remaining and add nothing, so the total comes out the same. It ends on the last page, where
// review starts.
void CountAll(UbResultFlow *f) {
    for (s32 page = 0; page <= f->pages; page++) {
        f->page = page;
        f->entry = 0;
        while (!CountPage(f, kUbCountAll)) {}
    }
    UbScore_SetPage(&f->score, f->page);
}

void Pay(UbResultFlow *f, const UbResultHooks *h, s32 step) {
    s32 dummy = 0;
    // Without a save the payment goes to a local value, so the points still drain and the screen
    // can finish.
    s32 *money = h && h->money ? h->money : &dummy;
    if (*money > kUbMoneyCap) *money = kUbMoneyCap;  // a card's value may be anything
    const s32 done = UbScore_Transfer(&f->score.convert, money, step, kFullRate);
    // Capped again after each step, since the payment itself may pass the limit.
    if (*money > kUbMoneyCap) *money = kUbMoneyCap;
    if (done) {
        UbScore_PlateGoto(f->clip, 1, 0);
        f->sub = kUbConvEnd;
    }
}

void FinishConversion(UbResultFlow *f, const UbResultHooks *h) {
    while (!UbScore_ConvertStep(&f->score, kUbConvertAll)) {}
    f->score.convert = f->score.saved;
    while (f->sub != kUbConvEnd) Pay(f, h, kUbConvertAll);
    UbScore_PlateGoto(f->clip, 0, 0);
    UbScore_PlateGoto(f->clip, 1, 0);
}

void Convert(UbResultFlow *f, u32 pressed, const UbResultHooks *h) {
    const UbScreenNeighbours &n = Ub_Sn();
    // Confirm shortens only the running conversion, a test that relies on the order of the
    // sub-step values. The return keeps the same press from also closing the screen through the
    // default case below.
    if ((pressed & kUbConfirm) && f->sub >= kUbConvStep && f->sub <= kUbConvPay) {
        FinishConversion(f, h);
        f->sub = kUbConvEnd;
        return;
    }
    switch (f->sub) {
    case kUbConvWait:
        if (f->timer > 0) break;
        UbScore_PlateGoto(f->clip, 0, 1);
        // UbScore_ConvertStep drains the total to 0, so it is kept here for the payment.
        f->score.saved = f->score.total;
        Say(h, kUbSayConvert);
        f->sub = kUbConvStep;
        break;
    case kUbConvStep:
        // While this runs, the second figure grows by a tenth of each step; it is replaced by the
        // saved total when the step ends.
        if (UbScore_ConvertStep(&f->score, kUbConvertStep)) {
            f->timer = kPlateGapFrames;
            UbScore_PlateGoto(f->clip, 0, 0);
            // The money paid is the whole total in points.
            f->score.convert = f->score.saved;
            f->sub = kUbConvWait2;
        }
        break;
    case kUbConvWait2:
        if (f->timer > 0) break;
        UbScore_PlateGoto(f->clip, 1, 1);
        f->sub = kUbConvPay;
        break;
    case kUbConvPay:
        Pay(f, h, kUbConvertStep);
        break;
    // Everything is paid; the flow stays here until confirm is pressed.
    default:
        if (pressed & kUbConfirm) {
            Goto(f, "fl_zpoint_out");
            n.playSe(1, kUbSeConfirm);
            f->step = kUbFlowDone;
        }
        break;
    }
}

}  // namespace

void UbResultFlow_Start(UbResultFlow *f, s32 outcome, s32 pages, Flash *clip) {
    // The caller has filled the score before this call, so it is carried over the reset of all
    // other fields.
    const UbScore score = f->score;
    *f = UbResultFlow{};
    f->score = score;
    f->outcome = outcome;
    f->pages = pages < 0 ? 0 : pages;
    f->clip = clip;
}

// Advances the flow by one frame; trig holds the clip's marks, pressed and repeat the pad. The
// timer falls before the switch, so a wait of 60 set in this frame runs out on the 60th call after
// it, and the step waiting for it goes on in that same call.
void UbResultFlow_Frame(UbResultFlow *f, u32 trig, u32 pressed, u32 repeat, const UbResultHooks *h) {
    const UbScreenNeighbours &n = Ub_Sn();
    if (f->timer > 0) f->timer--;
    switch (f->step) {
    case kUbFlowReady:
        if (trig & kUbTrigShow) {
            n.clipGoto(f->clip, f->outcome == kUbScoreWon ? "mc_win_text" : "mc_lose_text", "fl_start");
            Say(h, f->outcome == kUbScoreWon ? kUbSayWin : kUbSayLose);
        }
        // The mark is remembered in a field, because the steps after it do not depend on it being
        // raised again.
        if (trig & kUbTrigReady) f->ready = 1;
        if (!f->ready) break;
        f->firstInput = 1;
        // An aborted battle has no lines to count, so the flow ends here with a decision delay
        // instead of going on to the score.
        if (f->outcome == kUbScoreAborted) {
            f->decided = 1;
            f->timer = kUbDecideFrames;
            f->step = kUbFlowDone;
            break;
        }
        Goto(f, "fl_hyouka_menu_in");
        f->step = kUbFlowCount;
        break;
    case kUbFlowCount:
        if (trig & kUbTrigCount) {
            f->counting = 1;
            UbScore_SetPage(&f->score, f->page);
        }
        if (!f->counting) break;
        // Confirm counts all that remains at once and goes to review without the page transitions.
        if (pressed & kUbConfirm) {
            CountAll(f);
            Goto(f, f->pages == 0 ? "fl_hyouka_rank_in" : "fl_rank_in");
            Say(h, kUbSayRank);
            f->step = kUbFlowReview;
            break;
        }
        if (CountPage(f, kUbCountStep)) NextPage(f, h);
        break;
    case kUbFlowReview:
        // Up is tested first and wins when both directions are held, unless the score page is
        // already shown. The page stays within 0..pages, and a move past either end makes no
        // sound.
        if ((repeat & kUbUp) && f->page >= 1) {
            f->page--;
            Goto(f, f->page == 0 ? "fl_battlebonus_cancel" : "fl_battle_cansel_in");
            UbScore_SetPage(&f->score, f->page);
            n.playSe(1, kUbSeCursor);
        } else if ((repeat & kUbDown) && f->page < f->pages) {
            f->page++;
            Goto(f, "fl_battle_cansel_in");
            UbScore_SetPage(&f->score, f->page);
            n.playSe(1, kUbSeCursor);
        } else if (pressed & kUbConfirm) {
            f->step = kUbFlowConvert;
            f->sub = kUbConvWait;
            f->timer = kReviewToConvertFrames;
            // The way out depends on the page being viewed: the score page and the bonus pages
            // have separate transitions.
            Goto(f, f->page == 0 ? "fl_hyoukakarazpoint_trig" : "fl_zpoint_trig");
            n.playSe(1, kUbSeConfirm);
        }
        break;
    case kUbFlowConvert:
        if (trig & kUbTrigShow) Goto(f, "fl_zpoint_in");
        Convert(f, pressed, h);
        break;
    default:
        break;
    }
}
