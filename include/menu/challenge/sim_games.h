// The board game's mini-games: the card game's deal and cursor, and the swap game's animation.
// Their difficulty rows come from the run's turn (SimDay_GetTrainRank).
#pragma once
#include "port/core/types.h"

struct SimDay;

struct SimTrain {
    s32 param;   // the game's size
    s32 unk4;    // the game's speed or time
    s32 points;  // whole points won
    s32 gain, loss;
    s32 turn;  // first day the row applies (informative)
};
enum : s32 { kSimTrainRows = 5, kSimCardDeck = 10, kSimSwapFigures = 5 };
extern const SimTrain gSimTrain0[kSimTrainRows];  // cards dealt; seconds to memorise
extern const SimTrain gSimTrain1[kSimTrainRows];  // rocks; speed step
extern const SimTrain gSimTrain2[kSimTrainRows];  // swaps; speed index

// Card game.
extern s32 gSimCardShown[kSimCardDeck];
extern s32 gSimCardOrder[kSimCardDeck];
extern s32 gSimCardNext;  // index into the sorted cards; -1 after a wrong pick
extern s32 gSimCardCount;
extern u8 gSimCardPicked, gSimCardWrong;
// Shuffles the deck with the platform generator and deals n (1..10) cards.
void SimEv28_Deal(s32 n);
// The next unpicked position from cur[3] (dir 1 forward, 0 backward), -1 when none.
s32 SimEv28_MoveCursor(SimDay *day, s32 dir);
// Picks the card at cur[3]: 1 when it was the one expected.
s32 SimEv28_Pick(SimDay *day);
// 1 once every dealt card has been picked in order.
s32 SimEv28_AllPicked();

// Swap game.
extern s32 gSimSwapTarget, gSimSwapState, gSimSwapDx, gSimSwapDy, gSimSwapSpeed, gSimSwapA, gSimSwapB,
    gSimSwapCount, gSimSwapWon;
extern const s32 sSimSwapSpeed[3];
extern const s32 sSimSwapX[kSimSwapFigures];
// One frame of swapping figures a < b; 1 when complete (the target follows its figure).
s32 SimSwap_Swap(SimDay *day, s32 a, s32 b);
// The next pair to swap: the first is the target now and then, the second never is.
void SimSwap_PickPair(s32 *a, s32 *b);

// The card game from line 160 to line 157 (the event's question and wear are the event's): one
// step a frame over the card clip's trigger bits and the pad; 1 when done.
s32 SimEv28_Play(SimDay *day);
enum : s32 { kSimCardCmdWin = 40, kSimCardCmdLose = 41 };

// The swap and rock games after their question, to their last line (the rewards included).
s32 SimEv34_Play(SimDay *day);
s32 SimEv32_Play(SimDay *day);
enum : s32 {
    kSimSwapCmdWin = 50,
    kSimSwapCmdLose = 51,
    kSimRockCmdShot = 56,
    kSimRockCmdHit = 57,
    kSimRockCmdWin = 59,
    kSimRockCmdLose = 60,
};
extern s32 gSimRockX, gSimRockSpeed, gSimRockLeft, gSimRockHits;
extern u8 gSimRockFlags;
