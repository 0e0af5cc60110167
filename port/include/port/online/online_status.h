// The online services' presence, nickname and ranked status as the hub reads them.
#pragma once
#include "port/core/types.h"

// One entry of the global ranked top.
struct KrvRankedEntry {
    char name[64];
    s32 rating;
    s32 zorvanes;  // Zorvane tokens owned
};
// The ranked status view.
struct KrvRankedView {
    s32 state;  // 1 ready, negative unavailable, other values while loading
    s32 rating;
    s32 count;        // entries of the global top page
    s32 page, pages;  // the global top page shown (from 0) and the number of pages
    s32 topState;     // 0 loading, negative failed, else loaded
    char season[40];  // empty until the status is loaded
    KrvRankedEntry top[5];
    s32 streakScoring, streakWins, streakPoints;
    s32 monthlyReset;  // monthly seasons instead of weekly standings
    s32 zorvanes;      // Zorvane tokens owned, 0..7
    s32 forfeitPenalty;
};

// Announces presence while `active` (sent on the first active call and again every 300 s; one
// inactive call when it turns 0); the online count of the latest reply, -1 while none is known.
int Port_OnlinePresence(int active);
// The next nickname view asks the services again.
void Port_OnlineNicknameBegin();
// Copies the ranked status view.
void Port_RankedView(KrvRankedView *out);
// Asks the ranked status (at most every 15 s when `status`) and the leaderboard (every 10 min).
void Port_RankedRefresh(int status);
