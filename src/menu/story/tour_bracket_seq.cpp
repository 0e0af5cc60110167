// The bracket screen's script: the opening of a new tournament, each round's opening talk, the
// talk before a battle, the return after a battle, and the endings with their prizes and save.
#include "menu/core/progress.h"
#include "menu/story/tour.h"
#include "menu/story/tour_screen.h"
#include "maths/rand.h"
#include "port/core/platform_random.h"

namespace {

// Lines by kind.
constexpr s32 kOpening[kTourKinds] = {36, 125, 80, 161, 205};
// Used from round 1 on, since round 0 has its own line in the next table. Kind 0 in round 1 opens
// with 35 + 3 = 38, and state 103 then follows with 39 or 40.
constexpr s32 kRoundBase[kTourKinds] = {35, 143, 80, 160, 204};  // + 3 * round
constexpr s32 kRoundZero[kTourKinds] = {37, 145, 82, 162, 206};
constexpr s32 kBattleBase[kTourKinds] = {50, 126, 95, 175, 219};  // + 2 * round
constexpr s32 kTitleLine[kTourKinds] = {61, 137, 106, 186, 230};
constexpr s32 kComment[kTourKinds] = {62, 138, 107, 187, 231};
// The comment is the first line plus 0 to count - 1, so kind 0 draws from 62 to 75 and stops just
// short of its victory line, 76.
constexpr u32 kCommentCount[kTourKinds] = {14, 7, 14, 14, 14};
constexpr s32 kVictory[kTourKinds] = {76, 158, 121, 201, 245};
constexpr int kSeConfirm = 1;
constexpr s32 kHandOverFrames = 12;
constexpr s32 kLeaveFrames = 15;
constexpr s32 kSlideEnd = 512;
constexpr s32 kSlideFrames = 30;
constexpr int kClipBracket = 0, kClipGuide = 3, kClipPanel = 4, kClipTitle = 5;
enum : int { kGetOpen = 0, kGetNext = 1, kGetClose = 2 };

// Tests hand in their own neighbours; otherwise the screen's.
BracketSeqHooks sTest;
bool sHasTest;
const BracketSeqHooks &H() { return sHasTest ? sTest : Bracket_RealSeqHooks(); }

// Keeps the line number in the model as well as playing it, because states 3, 5, 55 and 103 build
// the next line from voiceLine + 1.
void Play(BracketModel *b, s32 line) {
    b->voiceLine = line;
    H().playLine(line);
}

int Kind(const BracketModel *b) { return b->kind >= 0 && b->kind < kTourKinds ? b->kind : 0; }

void SlideOut(BracketModel *b) {
    H().clip(kClipGuide, "fl_guide_out");
    H().msgWin(0);
    b->flags |= kBrkSlideOut;
    // The speed is a whole number, so the slide can need one step more: from scroll 0 it is 512 /
    // 30 = 17, which gives 510 after 30 steps and is clamped to 512 by Bracket_SlideStep on the
    // 31st.
    b->scrollSpeed = (kSlideEnd - b->scroll.toInt()) / kSlideFrames;
}

// The talk before a battle: may confirm skip to the hand-over (only once both portraits are in).
bool SkipToHandOver(BracketModel *b, int confirm) {
    // The hand-over needs both portraits, so a confirm during their load is dropped without a
    // sound and the talk goes on.
    if (!confirm || !(b->flags & kBrkPortraits)) return false;
    H().se(1, kSeConfirm);
    b->seq = 11;
    return true;
}

// The prize windows and save of the scheduled victory (first state 257) and the runner-up (356).
void PrizeStep(BracketModel *b, s32 first, int confirm) {
    // Steps 0 to 2 repeat for each prize, then 3 to 5 close the window and save. Two prizes in the
    // scheduled victory run through 257, 258, 259, 257, 258, 259, 260, 261, 262.
    const s32 step = b->seq - first;
    switch (step) {
    case 0:
        // Nothing to show (every prize owned, no Zorvane): straight to the save.
        if (b->rewardIdx >= b->rewardCount) {
            b->seq = first + 5;
            return;
        }
        H().getWin(b->rewardIdx == 0 ? kGetOpen : kGetNext, b->reward[b->rewardIdx].kind, b->reward[b->rewardIdx].value);
        b->rewardIdx++;
        b->seq++;
        return;
    case 1:
    case 4:
        if (H().getWinAnimating()) b->seq++;
        return;
    case 2:
        if (confirm) {
            H().se(1, kSeConfirm);
            b->seq = b->rewardIdx >= b->rewardCount ? first + 3 : first;
        }
        return;
    case 3:
        H().getWin(kGetClose, 0, 0);
        b->seq++;
        return;
    case 5:
        b->seq = 0;
        H().saveStart();
        return;
    default:
        return;
    }
}

}  // namespace

const BracketSeqHooks &Bracket_SeqHooks() { return H(); }

void Bracket_SetSeqHooksForTest(const BracketSeqHooks *h) {
    // The struct is copied, so the caller's own may go away afterwards; null switches back to the
    // screen's hooks.
    sHasTest = h != nullptr;
    if (h) sTest = *h;
}

// Runs one state per call and keeps its place in b->seq, where 0 is idle. A state that plays a
// line also moves seq on in the same call, so the line starts once and the next state waits.
void Bracket_UpdateSeq(BracketModel *b, s32 *progressFlags, int confirm, SaveData *save) {
    const int k = Kind(b);
    const int round = b->round >= 0 && b->round < kTourRounds ? b->round : 0;
    const s32 s = b->seq;
    auto wait = [&] {
        if (H().lineEnded()) b->seq++;
    };
    auto waitConfirm = [&] {
        if (confirm) {
            H().se(1, kSeConfirm);
            b->seq++;
        }
    };
    // Talk before the battle: confirm hands over at once in states 1..8 and 10.
    if (s >= 1 && s <= 10 && s != 9 && SkipToHandOver(b, confirm)) return;
    // Opening: confirm jumps to its end.
    if (s >= 53 && s <= 56 && confirm) {
        H().se(1, kSeConfirm);
        b->seq = 57;
        return;
    }
    switch (s) {
    case 0:
        return;
    // ---- talk before the battle ----
    case 1:
        b->flags |= kBrkTextHidden;
        // The flag is set at the hand-over in state 11, so the full talk is heard before the first
        // battle and later ones go straight to a single random comment.
        if (*progressFlags & kProgressTourDone) {
            b->seq = 9;
        } else {
            b->seq = 2;
            Play(b, 2 * round + kBattleBase[k]);
        }
        return;
    case 2: case 6: case 8: case 10:
        wait();
        return;
    case 3: case 5:
        b->seq++;
        Play(b, b->voiceLine + 1);
        return;
    case 4:
        // The last round adds states 5 to 8, which are one more line in sequence and the title
        // line, before the random comment.
        if (H().lineEnded()) b->seq = round == kTourRounds - 1 ? 5 : 9;
        return;
    case 7:
        b->seq++;
        Play(b, kTitleLine[k]);
        return;
    case 9:
        b->seq++;
        Play(b, kComment[k] + static_cast<s32>(Rand_Range(kCommentCount[k])));
        return;
    case 11:
        // Both the finished talk and a skip end here. Result 1 with kBrkDecided goes on to the
        // battle, where states 204 and 305 leave with 0.
        b->timer = kHandOverFrames;
        b->voiceLine = -1;
        b->flags &= ~kBrkTextHidden;
        b->flags |= kBrkDecided;
        b->result = 1;
        b->seq = 0;
        *progressFlags |= kProgressTourDone;
        return;
    // ---- opening of a new tournament ----
    case 51:
        b->seq = 52;
        return;
    case 52:
        if (H().clipReady(kClipTitle)) b->seq = 53;
        return;
    case 53:
        b->flags &= ~kBrkTextHidden;
        // Kind 2 has two opening lines: it plays 80 here, waits in 54 and plays 81 in 55. The
        // other kinds go straight to the wait in 56.
        b->seq = k == 2 ? 54 : 56;
        Play(b, kOpening[k]);
        return;
    case 54: case 56:
        wait();
        return;
    case 55:
        b->seq++;
        Play(b, b->voiceLine + 1);
        return;
    case 57:
        H().clip(kClipTitle, "fl_direct_out");
        H().clip(kClipBracket, nullptr);
        b->seq = kBrkSeqRoundTalk;
        return;
    // ---- round opening talk ----
    case 101:
        b->flags &= ~kBrkTextHidden;
        b->flags |= kBrkRoundTalk;
        if (confirm) {
            H().se(1, kSeConfirm);
            b->seq = 103;
            return;
        }
        b->seq = 102;
        Play(b, round >= 1 ? 3 * round + kRoundBase[k] : kRoundZero[k]);
        return;
    case 102: case 104:
        // The end of the line wins over a confirm in the same frame, so seq moves by one state and
        // no sound is played.
        if (H().lineEnded()) {
            b->seq++;
        } else {
            waitConfirm();
        }
        return;
    case 103:
        if (round == 0) {
            b->seq = 105;
        } else {
            b->seq = 104;
            Play(b, b->voiceLine + 1 + static_cast<s32>(H().portRand() & 1));
        }
        return;
    case 105:
        b->seq = 0;
        b->flags &= ~kBrkRoundTalk;
        // A confirm can lead here while the line is still sounding, so the voice has to be stopped
        // as well.
        H().stopVoice();
        b->voiceLine = -1;
        return;
    // ---- after a battle ----
    case 151:
        b->flags |= kBrkTextHidden;
        b->seq = 152;
        return;
    case 152:
        if (confirm) b->seq = 153;
        return;
    case 153:
        b->voiceLine = -1;
        b->flags &= ~kBrkTextHidden;
        b->seq = 0;
        H().clip(kClipPanel, "fl_out");
        H().clip(kClipBracket, nullptr);
        H().clip(kClipGuide, nullptr);
        H().clip(kClipGuide, "fl_guide_in");
        H().msgWin(1);
        return;
    // ---- endings ----
    case 201: case 351:
        H().clip(kClipTitle, "fl_haiboku_in");
        b->seq++;
        return;
    case 251: case 301:
        H().clip(kClipTitle, "fl_yusyo_in");
        SlideOut(b);
        b->seq++;
        return;
    case 202: case 252: case 302: case 352: case 256: case 355:
        if (H().clipEnded(kClipTitle)) b->seq++;
        return;
    case 203: case 254: case 304: case 353:
        waitConfirm();
        return;
    // The victory that starts at 301 ends here without passing 255, so it gives no prizes and
    // starts no save.
    case 204: case 305:
        b->seq = 0;
        b->flags |= kBrkDecided;
        b->timer = kLeaveFrames;
        b->result = 0;
        return;
    case 253: case 303:
        b->flags &= ~kBrkTextHidden;
        Play(b, kVictory[k]);
        b->flags |= kBrkVictoryTalk;
        H().clip(kClipGuide, "fl_guide_in");
        H().msgWin(1);
        b->seq++;
        return;
    case 255:
        H().clip(kClipGuide, "fl_guide_out");
        H().msgWin(0);
        H().clip(kClipTitle, "fl_yusyo_out");
        // The second argument tells the winner, 0, from the runner-up, 1. The prizes are given
        // here, before the windows; PrizeStep just shows the list, starting from rewardIdx 0.
        Bracket_GivePrizes(b, 0, k, b->level, save);
        b->rewardIdx = 0;
        b->seq++;
        return;
    case 354:
        H().clip(kClipTitle, "fl_jyunyusyo_in");
        Bracket_GivePrizes(b, 1, k, b->level, save);
        b->rewardIdx = 0;
        b->seq++;
        return;
    default:
        break;
    }
    if (s >= 257 && s <= 262) PrizeStep(b, 257, confirm);
    else if (s >= 356 && s <= 361) PrizeStep(b, 356, confirm);
    // Any other state (only from a damaged record) waits: nothing answers it.
}

void Bracket_SetTalker(s32 line, s32 *pose, s32 *talker) {
    struct Range {
        s32 first, last, pose, talker;  // -1: unchanged
    };
    static constexpr Range kTable[] = {
        {77, 84, 0, -1},    {86, 92, 0, -1},    {95, 121, 0, -1},   {125, 125, 0, -1},  {145, 152, 0, -1},
        {155, 155, 0, -1},  {157, 158, 0, -1},  {85, 85, 1, -1},    {93, 94, 1, -1},    {153, 154, 1, -1},
        {156, 156, 1, -1},  {205, 207, 0, 1},   {210, 211, 0, 1},   {213, 214, 0, 1},   {216, 230, 0, 1},
        {208, 208, 1, 1},   {212, 212, 1, 1},   {245, 245, 1, 1},   {209, 209, -1, 0},  {215, 215, -1, 0},
    };
    for (const Range &r : kTable) {
        if (line < r.first || line > r.last) continue;
        if (r.pose >= 0) *pose = r.pose;
        if (r.talker >= 0) *talker = r.talker;
        return;
    }
}

// One state per call, with 0 as idle. kBrkPortraits is off from the request until unpack has run,
// which is what holds back the confirm skip before a battle.
void Bracket_LoaderStep(BracketModel *b, s32 *loadState, int queueIdle, void (*unpack)(BracketModel *b)) {
    switch (*loadState) {
    case 1:
        b->flags &= ~kBrkPortraits;
        *loadState = 2;
        return;
    case 2:
        if (queueIdle) *loadState = 3;
        return;
    case 3:
        if (unpack) unpack(b);
        b->flags |= kBrkPortraits;
        *loadState = 0;
        return;
    default:
        return;
    }
}

void Bracket_SlideStep(BracketModel *b) {
    if (!(b->flags & kBrkSlideOut)) return;
    b->scroll = b->scroll + f32::fromInt(b->scrollSpeed);
    if (b->scroll.toInt() >= kSlideEnd) {
        b->scroll = f32::fromInt(kSlideEnd);
        b->flags &= ~kBrkSlideOut;
    }
}
