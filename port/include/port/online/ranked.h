// The ranked page of the online hub: the player's standing in the current season and the
// leaderboard of up to 100 players in pages of five, asked from the backend and kept in one view
// record that the hub copies out; the ranked rating of a rival in the current ranked room; the
// arming of the next quick-match queue as ranked. Records are plain and NUL-terminated.
#pragma once

struct KrvRankedEntry {
    char name[64];
    int rating;
    int wins;
    int losses;
    int zorvanes;  // collectible count, 0 to 7
};

enum : int { kKrvRankedPageRows = 5, kKrvRankedRowsMax = 100, kKrvRankedTopTen = 10 };

struct KrvRankedView {
    int state;  // 0 not asked yet, 1 ranked play enabled, -1 disabled, failed or timed out
    int rating;
    int wins, losses;
    int count;     // rows of `top` on this page (0 to 5)
    int page;      // from 0
    int pages;     // at least 1
    int topState;  // 0 leaderboard not loaded, 1 loaded, -1 failed
    char season[40];
    char updated[40];
    KrvRankedEntry top[kKrvRankedPageRows];
    int streakScoring;
    int streakWins, streakPoints;
    int monthlyReset;
    int zorvanes;
    int collectionPosition;
    char nextReset[40];
    int forfeitPenalty;  // 0 to 100
};

// Asks for the status (when `refreshStatus` is non-zero, every 15 s at most) and the leaderboard
// (every 10 minutes, 15 s after a failure).
void Port_RankedRefresh(int refreshStatus);
// Reads the replies that arrived and copies the view out (a null `out` does nothing).
void Port_RankedView(KrvRankedView *out);
// One page back (negative), on (positive) or to the first (0).
void Port_RankedPage(int direction);
// The first rows of the leaderboard (room for 10): 0 to 10 copied, -1 when it failed, -2 when it
// is not loaded yet.
int Port_RankedTopTen(KrvRankedEntry *out);
// The named player's rating (0 to 100000) in the current ranked room, or -1.
int Port_RankedRivalPoints(const char *name);
// Arms (non-zero) or disarms the next quick-match queue as ranked.
void Port_RankedSearch(int selected);
