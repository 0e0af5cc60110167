// The story result screen's jingle, count-up, pay-out and reward windows.
#include "menu/core/menu_win.h"
#include "menu/story/story.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// Drives the story result screen as two state machines over one HistResultRun: seState takes the
// jingle to its end and then starts the menu music, while state steps the points count-up, the
// pay-out and the reward windows. The second machine stands still while seState is non-zero. Once
// both rest at 0, HistResult_Input starts the next stretch: the count-up by itself on a win, the
// rewards on a confirm press. HistResult_Update then turns the closing clip's cue into the flags
// and timer that let the frame loop leave. Sound, clip and window calls go through a table that a
// test can swap.
constexpr s32 kPointStep = 33;
constexpr int kMenuMusic = 2156;
constexpr s32 kCueClosed = 0x1;

void RealSetup(s32 kind, s32 id) { GetWin_Setup(kind, id); }
void RealOpen() { GetWin_Open(); }
void RealNext() { GetWin_Next(); }
void RealClose() { GetWin_Close(); }
int RealAnimating() { return GetWin_IsAnimating(); }
void RealSe(int mask, int id) { Snd_PlaySe(mask, id); }
void RealClip(const char *label) { HistResult_ClipGoto(label); }
// Finished, or a jingle that could not play (stopped at once): it does not hold the screen.
int RealStreamDone() { return Adx_IsStopped(0); }
void RealResume() { Adx_Resume(0); }
void RealBgm(int id) { Bgm_Play(id); }
const HistResultNeighbours kReal = {RealSetup, RealOpen, RealNext,       RealClose,  RealAnimating,
                                    RealSe,    RealClip, RealStreamDone, RealResume, RealBgm};
HistResultNeighbours sN = kReal;

void Confirmed() { sN.playSe(1, 1); }

}  // namespace

// The table is copied, so the caller's need not outlive the call; null puts the real functions
// back.
void HistResult_SetNeighboursForTest(const HistResultNeighbours *n) { sN = n ? *n : kReal; }

void HistResult_UpdateSe(HistResultRun *r, int opening) {
    if (opening) {
        r->seState = 1;
        sN.resumeStream();
        return;
    }
    switch (r->seState) {
    case 1:
        // Spends one call between resuming the stream and first asking whether it has ended.
        r->seState = 2;
        break;
    case 2:
        if (sN.streamDone()) r->seState = 3;
        break;
    case 3:
        sN.bgmPlay(kMenuMusic);
        r->seState = 0;
        break;
    default:
        break;
    }
}

void HistResult_UpdateState(HistResultRun *r, int confirm) {
    if (r->seState) return;
    switch (r->state) {
    case 1:
        r->state = kResultCountUp;
        break;
    case kResultCountUp:
        if (confirm) {
            Confirmed();
            r->points = r->pointsTotal;
            r->state = kResultWaitPay;
            break;
        }
        // A total of 100 shows 33, 66 and 99, then 132 is cut back to 100 on the fourth step; a
        // total of 0 ends on the first.
        r->points += kPointStep;
        if (r->points >= r->pointsTotal) {
            r->points = r->pointsTotal;
            r->state = kResultWaitPay;
        }
        break;
    case kResultWaitPay:
        if (confirm) {
            Confirmed();
            r->state = kResultPay;
        }
        break;
    case kResultPay:
        if (confirm) {
            Confirmed();
            // HistResult_PayStep has already credited what it took off, so points holds just the
            // unpaid rest and nothing is paid twice.
            Save_AddMoney(r->points);
            r->points = 0;
            r->state = 5;
        } else if (HistResult_PayStep(&r->points)) {
            r->state = 5;
        }
        break;
    case 5:
        r->state = 0;
        break;
    case kResultRewards:
        r->rewardIdx = 0;
        r->state = r->rewardCount > 0 ? kResultShowReward : kResultDone;
        break;
    case kResultShowReward: {
        const HistResultReward &e = r->reward[r->rewardIdx];
        sN.getWinSetup(e.kind, e.id);
        if (r->rewardIdx == 0) sN.getWinOpen();
        else sN.getWinNext();
        r->rewardIdx++;
        r->state = 53;
        break;
    }
    case 53:
        if (sN.getWinAnimating()) r->state = 54;
        break;
    case 54:
        if (confirm) {
            Confirmed();
            // rewardIdx was raised when the window was set up, so it already names the next
            // reward: with two rewards the second confirm sees 2 >= 2 and closes.
            r->state = r->rewardIdx >= r->rewardCount ? 55 : kResultShowReward;
        }
        break;
    case 55:
        sN.getWinClose();
        r->state = 56;
        break;
    case 56:
        if (sN.getWinAnimating()) r->state = kResultDone;
        break;
    case kResultDone:
        r->state = 0;
        r->flags |= kResultClosing;
        sN.clip("fl_out");
        break;
    default:
        break;
    }
}

void HistResult_Input(HistResultRun *r, int clipReady, int confirm, int decided, s32 *result) {
    if (r->seState || r->state || (r->flags & kResultClosing) || (r->flags & kResultChosen)) return;
    if (!clipReady) return;
    // The first ready call is used up here: a win starts the count-up without a press, and a loss
    // only sets the flag, so its next confirm goes on to the rewards state.
    if (!(r->flags & kResultFirstInput)) {
        r->flags |= kResultFirstInput;
        if (!(r->flags & kResultLost)) r->state = 1;
        return;
    }
    if (!confirm) return;
    *result = (r->flags & kResultLost) ? 0 : decided;
    r->state = kResultRewards;
    Confirmed();
}

void HistResult_Update(HistResultRun *r, s32 trig, s32 *timer) {
    // The cue counts only after "fl_out" was started, and dropping kResultClosing makes it count
    // once.
    if ((r->flags & kResultClosing) && (trig & kCueClosed)) {
        r->flags |= kResultChosen | kResultLeaving;
        r->flags &= ~kResultClosing;
        *timer = 1;
    }
}
