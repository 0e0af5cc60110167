// The board game's mini-games: card deal and cursor, swap animation and pair choice.
#include "menu/challenge/sim_games.h"

#include <algorithm>
#include <utility>

#include "maths/rand.h"
#include "menu/challenge/sim_rules.h"
#include "port/core/platform_random.h"
#include "sys/pad.h"
#include "sys/snd.h"

// Runs three training mini-games as step machines, advanced one frame per call: remembering dealt
// cards, following a figure through shuffles, and shooting rocks. The play functions handle the
// step held in gameSeq and return 0 until that number has passed the last step, when they return
// 1. A step sends commands through SimDay_Cmd and later ones wait for trigger bits in gameTrig, so
// rules and animation take turns. Progress and outcome sit in file-level globals that an early
// step resets, and the reward step turns them into pending changes through SimDay_AddChange. The
// day's training rank picks the table row that sets difficulty and payout.
const SimTrain gSimTrain0[kSimTrainRows] = {
    {5, 3, 1000, 5, -5, 0}, {6, 3, 3000, 5, -5, 11}, {7, 3, 5000, 5, -5, 21}, {7, 2, 8000, 5, -5, 31},
    {7, 2, 10000, 5, -5, 41}};
const SimTrain gSimTrain1[kSimTrainRows] = {
    {1, 0, 1000, 5, -5, 0}, {2, 0, 3000, 5, -5, 7}, {3, 1, 5000, 5, -5, 14}, {4, 1, 8000, 5, -5, 21},
    {4, 2, 10000, 5, -5, 28}};
const SimTrain gSimTrain2[kSimTrainRows] = {
    {5, 0, 1000, 5, -5, 0}, {5, 1, 3000, 5, -5, 7}, {8, 1, 5000, 5, -5, 14}, {8, 2, 8000, 5, -5, 21},
    {10, 2, 10000, 5, -5, 28}};

// gSimCardShown maps a table position to its card. The first gSimCardCount entries of
// gSimCardOrder are the same cards in ascending order, which is the order they must be picked in.
// gSimCardNext indexes that order and becomes -1 after a wrong pick.
s32 gSimCardShown[kSimCardDeck], gSimCardOrder[kSimCardDeck], gSimCardNext, gSimCardCount;
// Both are bit masks by table position, not by card value: bit 2 stands for the third card from
// the start of the row.
u8 gSimCardPicked, gSimCardWrong;

// gSimSwapTarget is a position index into sSimSwapX, not the identity of a figure, so it has to be
// updated whenever the figure standing there changes places.
s32 gSimSwapTarget, gSimSwapState, gSimSwapDx, gSimSwapDy, gSimSwapSpeed, gSimSwapA, gSimSwapB, gSimSwapCount,
    gSimSwapWon;
const s32 sSimSwapSpeed[3] = {6, 10, 14};
// Neighbouring figures stand 74 apart, and the values ascend, so a pair with a < b gives a
// positive distance to travel.
const s32 sSimSwapX[kSimSwapFigures] = {76, 150, 224, 298, 372};

namespace {
constexpr s32 kSwapLift = -110;       // how high the pair rises
constexpr u32 kSwapTargetFirst = 169;  // above this (of 256) the target itself moves
// kSwapUp has to stay 0: SimEv34_Play resets the state with a plain 0 and also tests for 0 before
// it starts another swap.
enum : s32 { kSwapUp, kSwapAcross, kSwapDown, kSwapDone };
}  // namespace

// Shuffles the whole deck, deals its first n cards, then sorts those same n into the expected pick
// order. If the shuffle starts 4, 0, 2 and n is 3, gSimCardShown keeps 4, 0, 2 while gSimCardOrder
// becomes 0, 2, 4, so the right positions are 1, then 2, then 0.
void SimEv28_Deal(s32 n) {
    n = std::clamp<s32>(n, 1, kSimCardDeck);
    for (s32 i = 0; i < kSimCardDeck; i++) gSimCardOrder[i] = i;
    for (s32 i = 0; i < kSimCardDeck; i++) std::swap(gSimCardOrder[i], gSimCardOrder[Port_Rand() % kSimCardDeck]);
    // The dealt layout must be copied before the sort below, which reorders gSimCardOrder in
    // place.
    for (s32 i = 0; i < n; i++) gSimCardShown[i] = gSimCardOrder[i];
    for (s32 pass = 0; pass < n; pass++)
        for (s32 i = 0; i + 1 < n - pass; i++)
            if (gSimCardOrder[i] > gSimCardOrder[i + 1]) std::swap(gSimCardOrder[i], gSimCardOrder[i + 1]);
    gSimCardCount = n;
    gSimCardNext = 0;
    gSimCardPicked = 0;
    gSimCardWrong = 0;
}

// Finds the nearest unpicked position in the given direction, wrapping at both ends, and returns
// it without storing it. With five cards and the cursor at 4, moving right tries 0 first. The
// result is -1 when there is no other card to go to, and callers must then leave the cursor alone.
s32 SimEv28_MoveCursor(SimDay *day, s32 dir) {
    const s32 n = gSimCardCount;
    if (n <= 1) return -1;
    s32 at = std::clamp<s32>(day->cur[3], 0, n - 1);
    // n - 1 steps visit every other position once and stop before coming back to the start.
    for (s32 k = 0; k < n - 1; k++) {
        at = dir ? (at + 1) % n : (at + n - 1) % n;
        if (!(gSimCardPicked & (1 << at))) return at;
    }
    return -1;
}

// Marks the card under the cursor as picked and compares it with the next card due. A match moves
// gSimCardNext on and returns 1; a mismatch records the position in gSimCardWrong and returns 0.
s32 SimEv28_Pick(SimDay *day) {
    const s32 at = std::clamp<s32>(day->cur[3], 0, std::max(gSimCardCount - 1, 0));
    gSimCardPicked |= static_cast<u8>(1 << at);
    if (gSimCardNext >= 0 && gSimCardNext < gSimCardCount && gSimCardShown[at] == gSimCardOrder[gSimCardNext]) {
        gSimCardNext++;
        return 1;
    }
    // With -1 here the range test above fails for later picks, and SimEv28_AllPicked cannot become
    // true until a new deal.
    gSimCardNext = -1;
    gSimCardWrong |= static_cast<u8>(1 << at);
    return 0;
}

s32 SimEv28_AllPicked() { return gSimCardNext == gSimCardCount; }

// Moves a swap on by one frame and returns 1 on the call that finishes it. The pair rises, crosses
// and comes down, with overshoot cut to the exact end value. At speed 6 the rise takes 19 calls,
// neighbours cross in 13, the descent takes 19 and one more call reports the end: 52 in total. It
// needs a <= b, since the crossing counts upwards to the distance between them.
s32 SimSwap_Swap(SimDay *, s32 a, s32 b) {
    const s32 speed = sSimSwapSpeed[std::clamp<s32>(gSimSwapSpeed, 0, 2)];
    a = std::clamp<s32>(a, 0, kSimSwapFigures - 1);
    b = std::clamp<s32>(b, 0, kSimSwapFigures - 1);
    switch (gSimSwapState) {
    case kSwapUp:
        gSimSwapDy -= speed;
        if (gSimSwapDy < kSwapLift + 1) gSimSwapDy = kSwapLift, gSimSwapState = kSwapAcross;
        return 0;
    case kSwapAcross: {
        const s32 span = sSimSwapX[b] - sSimSwapX[a];
        gSimSwapDx += speed;
        if (gSimSwapDx >= span) gSimSwapDx = span, gSimSwapState = kSwapDown;
        return 0;
    }
    case kSwapDown:
        gSimSwapDy += speed;
        if (gSimSwapDy >= 0) gSimSwapDy = 0, gSimSwapState = kSwapDone;
        return 0;
    // The finished state lasts until this extra call, which clears the offsets for the next pair
    // and lets the target follow its figure to the other position. If the target is in neither
    // position it stays put.
    default:
        gSimSwapState = kSwapUp;
        gSimSwapDx = 0;
        gSimSwapDy = 0;
        if (gSimSwapTarget == a)
            gSimSwapTarget = b;
        else if (gSimSwapTarget == b)
            gSimSwapTarget = a;
        return 1;
    }
}

// Chooses two different positions and returns them in ascending order. Rolls 170 to 255, 86 of
// 256, put the target in the pair outright; otherwise the first position is drawn from all the
// figures and may still be the target.
void SimSwap_PickPair(s32 *a, s32 *b) {
    s32 x = Rand_Range(256) > kSwapTargetFirst ? gSimSwapTarget : static_cast<s32>(Rand_Range(kSimSwapFigures));
    s32 y;
    // The second position is redrawn while it equals the first or the target, so the target can
    // enter a pair only through x. At most two of the five positions are refused, which leaves at
    // least three to draw.
    do y = static_cast<s32>(Rand_Range(kSimSwapFigures));
    while (y == x || y == gSimSwapTarget);
    if (x > y) std::swap(x, y);
    *a = x;
    *b = y;
}

namespace {
constexpr int kSeBankGame = 2;
constexpr s32 kSeCard = 4, kSeWin = 31, kSeLose = 32;
constexpr s32 kCmdCardStart = 36, kCmdCardsUp = 37, kCmdCardsDown = 38, kCmdCardReveal = 39, kCmdCardOut = 42,
              kCmdCardRewind = 43, kCmdShowChange = 26;
// Card clip trigger bits.
constexpr s32 kTrigShown = 0x1, kTrigOut = 0x2, kTrigRevealed = 0x4, kTrigMemorise = 0x8, kTrigPlay = 0x10,
              kTrigDone = 0x20;
constexpr s32 kFramesPerSecond = 60, kEndDelay = 60;
// SimEv34_Play uses the same bit for a swap in motion.
constexpr s32 kFlagRevealing = 0x1;
// The step counter is raised by one after a finished step, so the order of these names is the
// order of play, and a step added here must stand where it should run.
enum : s32 {
    kCardAsk,
    kCardDeal,
    kCardShow,
    kCardMemoStart,
    kCardMemo,
    kCardPlayStart,
    kCardPlay,
    kCardEndDelay,
    kCardOut,
    kCardRewind,
    kCardReward,
    kCardLast,
};
constexpr s32 kLineCardYes = 160, kLineCardDeal = 161, kLineCardWin = 162, kLineCardLose = 163, kLineCardBye = 157;

void Se(s32 id) { Snd_PlaySe(kSeBankGame, id); }

// Sets the message and asks for a confirm, but does not block: the calling step still finishes and
// gameSeq moves on in the same call.
void Wait(SimDay *d, s32 line) {
    d->msgLine = line;
    d->flags |= kSimDayWaitConfirm;
}

const SimTrain &CardRow(const SimDay *d) { return gSimTrain0[std::clamp<s32>(d->rank[0], 0, kSimTrainRows - 1)]; }
}  // namespace

// Plays the card game by one step at most per call. Returning 0 from inside a case keeps the step,
// while break moves to the next one.
s32 SimEv28_Play(SimDay *d) {
    const s32 trig = d->gameTrig;
    const SimTrain &row = CardRow(d);
    switch (d->gameSeq) {
    case kCardAsk:
        Wait(d, kLineCardYes);
        break;
    case kCardDeal:
        Sim_Music(0);
        // The dealing step resets the cards, cursor and flags together, so marks from an earlier
        // game cannot block a pick.
        SimEv28_Deal(row.param);
        d->cur[3] = 0;
        d->gameFlags = 0;
        d->msgLine = kLineCardDeal;
        SimDay_Cmd(kCmdCardStart);
        break;
    case kCardShow:
        if (!(trig & kTrigShown)) return 0;
        SimDay_Cmd(kCmdCardsUp);
        Se(kSeCard);
        break;
    case kCardMemoStart:
        if (!(trig & kTrigMemorise)) return 0;
        // This game does not clear the timer on a step change as the other two do, so a step that
        // leads to a timed one must zero it.
        d->gameTimer = 0;
        break;
    case kCardMemo:
        // unk4 is a number of seconds here: a value of 3 leaves the cards open for 180 frames.
        if (++d->gameTimer < row.unk4 * kFramesPerSecond) return 0;
        SimDay_Cmd(kCmdCardsDown);
        Se(kSeCard);
        break;
    case kCardPlayStart:
        if (!(trig & kTrigPlay)) return 0;
        break;
    case kCardPlay: {
        if (d->padRepeat & (kGameLeft | kGameRight)) {
            const s32 to = SimEv28_MoveCursor(d, (d->padRepeat & kGameRight) ? 1 : 0);
            if (to >= 0) d->cur[3] = to;
        }
        // When a card has finished turning, the lock is lifted and the cursor moves right to the
        // next unpicked card. This runs before the button test, so a press on the same frame
        // already applies to the new position.
        if ((trig & kTrigRevealed) && (d->gameFlags & kFlagRevealing)) {
            d->gameFlags &= ~kFlagRevealing;
            const s32 to = SimEv28_MoveCursor(d, 1);
            if (to >= 0) d->cur[3] = to;
        }
        // A press is ignored while a card is still turning or when the card under the cursor was
        // picked before; otherwise one card could be counted twice.
        if ((d->padPressed & kGameCross) && !(d->gameFlags & kFlagRevealing) &&
            !(gSimCardPicked & (1 << d->cur[3]))) {
            SimEv28_Pick(d);
            SimDay_Cmd(kCmdCardReveal);
            Se(kSeCard);
            d->gameFlags |= kFlagRevealing;
            // The first wrong card ends play at once, as does the last right one. The outcome is
            // read later from gSimCardWrong, not from this test.
            if (gSimCardNext < 0 || SimEv28_AllPicked()) {
                d->gameTimer = 0;
                break;
            }
        }
        return 0;
    }
    case kCardEndDelay:
        if (++d->gameTimer < kEndDelay) return 0;
        if (gSimCardWrong) {
            SimDay_Cmd(kSimCardCmdLose);
            Se(kSeLose);
        } else {
            SimDay_Cmd(kSimCardCmdWin);
            Se(kSeWin);
        }
        break;
    case kCardOut:
        if (!(trig & kTrigOut)) return 0;
        Sim_Music(1);
        SimDay_Cmd(kCmdCardOut);
        break;
    case kCardRewind:
        if (!(trig & kTrigDone)) return 0;
        SimDay_Cmd(kCmdCardRewind);
        break;
    // The changes are only queued here; SimDay_ShowChange later takes them in stat order. A loss
    // costs attack and pays no points.
    case kCardReward:
        if (gSimCardWrong) {
            SimDay_AddChange(kSimStatAttack, row.loss);
            Wait(d, kLineCardLose);
        } else {
            SimDay_AddChange(kSimStatPoints, row.points);
            SimDay_AddChange(kSimStatAttack, row.gain);
            Wait(d, kLineCardWin);
        }
        SimDay_Cmd(kCmdShowChange);
        break;
    case kCardLast:
        Wait(d, kLineCardBye);
        break;
    default: return 1;
    }
    d->gameSeq++;
    return 0;
}

s32 gSimRockX, gSimRockSpeed, gSimRockLeft, gSimRockHits;
u8 gSimRockFlags;

namespace {
constexpr s32 kSeSwap = 30, kSeShot = 33, kSeRockHit = 34;
constexpr s32 kCmdSwapStart = 45, kCmdBalloonOn = 46, kCmdBalloonOff = 47, kCmdFiguresReset = 48, kCmdFigurePicked = 49,
              kCmdSwapOut = 52, kCmdSwapRewind = 53;
constexpr s32 kCmdRockStart = 55, kCmdRockReset = 58, kCmdRockOut = 61, kCmdRockRewind = 62;
constexpr s32 kBalloonFrames = 120, kResetFrames = 10, kShuffleDelay = 60, kSwapEndDelay = 30;
constexpr s32 kLineSwapYes = 201, kLineSwapDeal = 202, kLineSwapWin = 203, kLineSwapWin2 = 204, kLineSwapLose = 205;
constexpr s32 kLineRockYes = 188, kLineRockGo = 189, kLineRockWin = 190, kLineRockBye = 191, kLineRockLose = 192;
// The rock can be hit while its offset lies here; past the far end it has gone by.
constexpr s32 kRockHitFrom = -412, kRockHitTo = -342, kRockGone = -701;
constexpr u8 kRockInFlight = 0x1, kRockWon = 0x2;
constexpr s32 kTrigRockGone = 0x8;  // the rock clip's last frame
constexpr s32 kFlagPaused = 0x2;

// Taking the array by reference with its size means a table with another number of rows does not
// compile, so the clamp fits whichever table is passed.
const SimTrain &Row(const SimTrain (&t)[kSimTrainRows], s32 rank) { return t[std::clamp<s32>(rank, 0, kSimTrainRows - 1)]; }

// Counts frames of a step: true once `frames` have passed since the step began.
bool After(SimDay *d, s32 frames) { return ++d->gameTimer >= frames; }

enum : s32 {
    kSwAsk,
    kSwStart,
    kSwBalloon,
    kSwBalloonHold,
    kSwReset,
    kSwShuffleWait,
    kSwShuffleDelay,
    kSwShuffle,
    kSwPick,
    kSwPickedWait,
    kSwPickedDelay,
    kSwOut,
    kSwRewind,
    kSwReward,
    kSwLast,
};
}  // namespace

// Plays the figure game: the target is drawn, shown and shuffled, then the player points at a
// position. The step to go to is held in next, so that a case can jump instead of moving on by
// one.
s32 SimEv34_Play(SimDay *d) {
    const s32 trig = d->gameTrig;
    const SimTrain &row = Row(gSimTrain2, d->rank[2]);
    s32 next = d->gameSeq + 1;
    switch (d->gameSeq) {
    case kSwAsk:
        gSimSwapTarget = static_cast<s32>(Rand_Range(kSimSwapFigures));
        gSimSwapCount = 0;
        gSimSwapWon = 0;
        gSimSwapState = gSimSwapDx = gSimSwapDy = 0;
        gSimSwapSpeed = std::clamp<s32>(row.unk4, 0, 2);
        Wait(d, kLineSwapYes);
        break;
    case kSwStart:
        Sim_Music(0);
        d->msgLine = kLineSwapDeal;
        SimDay_Cmd(kCmdSwapStart);
        break;
    case kSwBalloon:
        if (!(trig & kTrigShown)) return 0;
        SimDay_Cmd(kCmdBalloonOn);
        break;
    case kSwBalloonHold:
        if (!After(d, kBalloonFrames)) return 0;
        SimDay_Cmd(kCmdBalloonOff);
        break;
    case kSwReset:
        if (!After(d, kResetFrames)) return 0;
        SimDay_Cmd(kCmdFiguresReset);
        break;
    case kSwShuffleWait:
        if (!(trig & kTrigPlay)) return 0;
        break;
    case kSwShuffleDelay:
        if (!After(d, kShuffleDelay)) return 0;
        break;
    case kSwShuffle:
        // State 0 alone does not mean idle, because it is also the value during the rise. The flag
        // tells a moving pair from a finished one, so a new pair is drawn only when both are
        // clear.
        if (gSimSwapState == 0 && !(d->gameFlags & kFlagRevealing)) {
            // param is the number of swaps. The count is tested between swaps, so the last one
            // finishes before the player may choose.
            if (gSimSwapCount >= row.param) {
                d->cur[3] = 0;
                break;
            }
            SimSwap_PickPair(&gSimSwapA, &gSimSwapB);
            Se(kSeSwap);
            gSimSwapCount++;
            d->gameFlags |= kFlagRevealing;  // a swap is moving
        }
        if (SimSwap_Swap(d, gSimSwapA, gSimSwapB)) d->gameFlags &= ~kFlagRevealing;
        return 0;
    case kSwPick:
        if (d->padRepeat & kGameLeft) d->cur[3] = (d->cur[3] + kSimSwapFigures - 1) % kSimSwapFigures;
        if (d->padRepeat & kGameRight) d->cur[3] = (d->cur[3] + 1) % kSimSwapFigures;
        if (!(d->padPressed & kGameCross)) return 0;
        // Both sides are positions, and the target has been kept up to date by SimSwap_Swap, so a
        // plain comparison decides the game.
        gSimSwapWon = d->cur[3] == gSimSwapTarget;
        SimDay_Cmd(kCmdFigurePicked);
        break;
    case kSwPickedWait:
        if (!(trig & kTrigRevealed)) return 0;
        break;
    case kSwPickedDelay:
        if (!After(d, kSwapEndDelay)) return 0;
        SimDay_Cmd(gSimSwapWon ? kSimSwapCmdWin : kSimSwapCmdLose);
        Se(gSimSwapWon ? kSeWin : kSeLose);
        break;
    case kSwOut:
        if (!(trig & kTrigOut)) return 0;
        Sim_Music(1);
        SimDay_Cmd(kCmdSwapOut);
        break;
    case kSwRewind:
        if (!(trig & kTrigDone)) return 0;
        SimDay_Cmd(kCmdSwapRewind);
        break;
    case kSwReward:
        if (gSimSwapWon) {
            SimDay_AddChange(kSimStatDefence, row.gain);
            SimDay_AddChange(kSimStatPoints, row.points);
            Wait(d, kLineSwapWin);
        } else {
            SimDay_AddChange(kSimStatDefence, row.loss);
            Wait(d, kLineSwapLose);
            // A loss jumps past the second winning line, and the next call reaches the default
            // case and reports the end.
            next = kSwLast + 1;
        }
        SimDay_Cmd(kCmdShowChange);
        break;
    case kSwLast:
        Wait(d, kLineSwapWin2);
        break;
    default: return 1;
    }
    d->gameSeq = next;
    // After counts from zero within a step, so the timer must be cleared on each change of step.
    d->gameTimer = 0;
    return 0;
}

namespace {
enum : s32 { kRkAsk, kRkStart, kRkWait, kRkPlay, kRkEnd, kRkOut, kRkRewind, kRkReward, kRkLast };

// One rock fewer; true when none is left.
bool NextRock() {
    gSimRockX = 0;
    return --gSimRockLeft <= 0;
}
}  // namespace

// Plays the rock game. Rocks come one at a time, and the player must hit as many as the row's
// param, which is also how many are sent, so a single miss loses.
s32 SimEv32_Play(SimDay *d) {
    const s32 trig = d->gameTrig;
    const SimTrain &row = Row(gSimTrain1, d->rank[1]);
    switch (d->gameSeq) {
    case kRkAsk:
        // unk4 values 0, 1 and 2 give 3, 6 and 9 units a frame. At 3 a rock stays in the hit range
        // for 24 frames, at 9 for only 8.
        gSimRockSpeed = row.unk4 * 3 + 3;
        gSimRockLeft = row.param;
        gSimRockHits = 0;
        gSimRockX = 0;
        gSimRockFlags = 0;
        d->gameFlags = 0;
        Wait(d, kLineRockYes);
        break;
    case kRkStart:
        Sim_Music(0);
        d->msgLine = kLineRockGo;
        SimDay_Cmd(kCmdRockStart);
        break;
    case kRkWait:
        if (!(trig & kTrigShown)) return 0;
        break;
    case kRkPlay: {
        bool over = false;
        // While a hit rock explodes, the movement and shooting below are skipped, so the same rock
        // cannot be hit again or counted as gone.
        if (d->gameFlags & kFlagPaused) {
            // A hit rock explodes; the next comes when the explosion ends.
            if (!(trig & kTrigRevealed)) return 0;
            d->gameFlags &= ~kFlagPaused;
            over = NextRock();
            if (over) {
                // The win is settled only after a hit, which is enough: if the last rock goes by
                // instead, one hit is missing and the flag rightly stays clear.
                if (gSimRockHits >= row.param) gSimRockFlags |= kRockWon;
            } else {
                SimDay_Cmd(kCmdRockReset);
                return 0;
            }
        } else {
            // One shot at a time: another press does nothing until the shot's clip ends or it
            // strikes the rock.
            if (!(gSimRockFlags & kRockInFlight) && (d->padPressed & kGameCross)) {
                SimDay_Cmd(kSimRockCmdShot);
                gSimRockFlags |= kRockInFlight;
                Se(kSeShot);
            }
            if (trig & kTrigDone) gSimRockFlags &= ~kRockInFlight;
            // The range is tested before the rock moves this frame. A hit returns at once, leaving
            // NextRock to the end of the explosion.
            if ((trig & kTrigPlay) && gSimRockX >= kRockHitFrom && gSimRockX <= kRockHitTo) {
                SimDay_Cmd(kSimRockCmdHit);
                gSimRockFlags &= ~kRockInFlight;
                Se(kSeRockHit);
                gSimRockHits++;
                d->gameFlags |= kFlagPaused;
                return 0;
            }
            gSimRockX -= gSimRockSpeed;
            // A rock that has gone by is used up without a hit. At speed 3 that happens at -702,
            // after 234 moves.
            if (gSimRockX <= kRockGone) over = NextRock();
        }
        if (!over) return 0;
        break;
    }
    case kRkEnd: {
        const bool won = gSimRockFlags & kRockWon;
        SimDay_Cmd(won ? kSimRockCmdWin : kSimRockCmdLose);
        Se(won ? kSeWin : kSeLose);
        break;
    }
    case kRkOut:
        if (!(trig & kTrigOut)) return 0;
        SimDay_Cmd(kCmdRockOut);
        break;
    case kRkRewind:
        if (!(trig & kTrigRockGone)) return 0;
        Sim_Music(1);
        SimDay_Cmd(kCmdRockRewind);
        break;
    case kRkReward:
        if (gSimRockFlags & kRockWon) {
            SimDay_AddChange(kSimStatAttack, row.gain);
            SimDay_AddChange(kSimStatPoints, row.points);
            Wait(d, kLineRockWin);
        } else {
            SimDay_AddChange(kSimStatAttack, row.loss);
            Wait(d, kLineRockLose);
        }
        SimDay_Cmd(kCmdShowChange);
        break;
    case kRkLast:
        Wait(d, kLineRockBye);
        break;
    default: return 1;
    }
    d->gameSeq++;
    d->gameTimer = 0;
    return 0;
}
