// The ranked page's view: the player's ranked status for the season and the leaderboard of up to
// 100 rows in pages of five, asked on consumer 4 and read by the profile reply pump, under
// `rankedLock`.
#include <atomic>
#include <cstring>

#include "online/online_private.h"
#include "port/online/ranked.h"

namespace krvonline {
namespace {

// A request still unanswered this long after sending is given up by RankedSweep. Until then its
// non-zero id blocks a second one, even when the shorter repeat interval has passed.
constexpr uint64_t kProfileTimeoutMs = 45000;
constexpr uint64_t kStatusEveryMs = 15000;
constexpr uint64_t kTopEveryMs = 600000;
constexpr uint64_t kTopRetryMs = 15000;
constexpr uint32_t kPointsMax = 100000;
constexpr uint32_t kForfeitMax = 100;
constexpr uint32_t kZorvanesMax = 7;

// An empty board still counts as one page, so the page index 0 is valid from the start.
KrvRankedView FreshView() {
    KrvRankedView view{};
    view.pages = 1;
    return view;
}

KrvRankedView sView = FreshView();
KrvRankedEntry sEntries[kKrvRankedRowsMax];
int sTotal = 0;
uint32_t sStatusRequest = 0, sTopRequest = 0;
uint64_t sNextStatus = 0, sNextTop = 0, sStatusDeadline = 0, sTopDeadline = 0;
// Atomic because RankedRocksAvailable reads it without taking the lock.
std::atomic<bool> sRocks{false};

// The limit is applied while the number is still unsigned, so a huge value cannot turn negative in
// the cast: a rating of 4000000000 becomes 100000.
int Capped(const Sj &body, const char *key, uint32_t max) { return static_cast<int>(std::min(Number(body, key), max)); }

Sj Ruleset() { return Sj{{"ruleset", "solo"}}; }

// Rebuilds the visible rows from sEntries, so it has to run after each change of sTotal, the rows
// or the page index. With 12 rows in pages of five there are (12 + 4) / 5 = 3 pages, and the last
// starts at row 10 and holds 2.
void Page() {
    if (sTotal <= kKrvRankedPageRows) {
        sView.pages = 1;
        sView.page = 0;
    } else {
        sView.pages = (sTotal + kKrvRankedPageRows - 1) / kKrvRankedPageRows;
        sView.page = std::clamp(sView.page, 0, sView.pages - 1);
    }
    int first = sView.page * kKrvRankedPageRows;
    sView.count = std::clamp(sTotal - first, 0, static_cast<int>(kKrvRankedPageRows));
    memset(sView.top, 0, sizeof sView.top);
    for (int i = 0; i < sView.count; i++) sView.top[i] = sEntries[first + i];
}

void EmptyRows() {
    sTotal = 0;
    memset(sEntries, 0, sizeof sEntries);
}

}  // namespace

// An id of 0 means nothing is outstanding, so serial 0 never matches.
bool RankedWaits(uint32_t serial) {
    return (sStatusRequest && serial == sStatusRequest) || (sTopRequest && serial == sTopRequest);
}

bool RankedRocksAvailable() { return sRocks.load(); }

bool RankedStatusReply(uint32_t serial, const Sj &body, uint64_t) {
    if (!sStatusRequest || serial != sStatusRequest) return false;
    sStatusRequest = 0;
    sView.state = Flag(body, "enabled") ? 1 : -1;
    std::string season = Text(body, "season");
    // Has to run before the new season is copied over the held one. Clearing sTopRequest makes a
    // leaderboard reply still under way be refused, and the zero sNextTop lets the next refresh
    // ask for the new board at once.
    if (!season.empty() && sView.season[0] && season != sView.season) {
        EmptyRows();
        sView.page = 0;
        sView.topState = 0;
        sTopRequest = 0;
        sNextTop = 0;
        Page();
    }
    CopyText(sView.season, sizeof sView.season, season);
    sView.rating = Capped(body, "rating", kPointsMax);
    sView.wins = Capped(body, "wins", kPointsMax);
    sView.losses = Capped(body, "losses", kPointsMax);
    sView.streakWins = Capped(body, "streak_wins", kPointsMax);
    sView.streakPoints = Capped(body, "streak_points", kPointsMax);
    sView.collectionPosition = Capped(body, "collection_position", kPointsMax);
    sView.forfeitPenalty = Capped(body, "forfeit_penalty", kForfeitMax);
    sView.zorvanes = Capped(body, "zorvanes", kZorvanesMax);
    sView.streakScoring = Text(body, "scoring") == "streak" ? 1 : 0;
    sView.monthlyReset = Flag(body, "monthly_reset") ? 1 : 0;
    CopyText(sView.nextReset, sizeof sView.nextReset, Text(body, "next_reset_at"));
    sRocks = Flag(body, "ranked_rocks");
    return true;
}

bool RankedTopReply(uint32_t serial, const Sj &body, uint64_t now) {
    if (!sTopRequest || serial != sTopRequest) return false;
    sTopRequest = 0;
    std::string season = Text(body, "season");
    if (!season.empty() && sView.season[0] && season != sView.season) {
        // Another season than the held status: ask both again and keep the old rows meanwhile.
        sNextTop = 0;
        // Only a status reply replaces the held season, so without a new one the next leaderboard
        // would be turned away again.
        sNextStatus = 0;
        return true;
    }
    auto entries = body.find("entries");
    // An empty array is a valid, loaded board with no rows. Without an array the old rows stay and
    // the board is asked for again after 15 seconds.
    if (entries != body.end() && entries->is_array()) {
        EmptyRows();
        sView.topState = 1;
        CopyText(sView.updated, sizeof sView.updated, Text(body, "updated_at"));
        for (const Sj &row : *entries) {
            if (sTotal >= kKrvRankedRowsMax) break;
            if (!row.is_object()) continue;
            KrvRankedEntry &e = sEntries[sTotal++];
            CopyText(e.name, sizeof e.name, Text(row, "name"));
            e.rating = Capped(row, "rating", kPointsMax);
            e.wins = Capped(row, "wins", kPointsMax);
            e.losses = Capped(row, "losses", kPointsMax);
            e.zorvanes = Capped(row, "zorvanes", kZorvanesMax);
        }
        Page();
        return true;
    }
    // A board that was loaded once stays marked as loaded when a later request fails.
    if (sView.topState == 0) sView.topState = -1;
    sNextTop = now + kTopRetryMs;
    return true;
}

// The status needs no new time here, as its 15 second interval ran out before the 45 second
// deadline. The leaderboard's ten minutes did not, so its next try is brought forward.
void RankedSweep(uint64_t now) {
    if (sStatusRequest && now >= sStatusDeadline) {
        sStatusRequest = 0;
        sView.state = -1;
    }
    if (sTopRequest && now >= sTopDeadline) {
        sTopRequest = 0;
        sNextTop = now + kTopRetryMs;
        if (sView.topState == 0) sView.topState = -1;
    }
}

// Without `everything` the rows, page and topState survive. The emptied season switches off the
// season comparison until a status reply fills it.
void RankedReset(bool everything) {
    if (everything) {
        sView = FreshView();
        EmptyRows();
    }
    sView.state = 0;
    sView.rating = sView.wins = sView.losses = 0;
    sView.streakScoring = sView.streakWins = sView.streakPoints = 0;
    sView.monthlyReset = sView.zorvanes = sView.collectionPosition = sView.forfeitPenalty = 0;
    sView.season[0] = 0;
    sView.nextReset[0] = 0;
    sRocks = false;
    sStatusRequest = sTopRequest = 0;
    sNextStatus = sNextTop = 0;
    sStatusDeadline = sTopDeadline = 0;
}

}  // namespace krvonline

using namespace krvonline;

void Port_RankedRefresh(int refreshStatus) {
    RankedGuard guard;
    ProfileRoute();
    uint64_t now = Ticks();
    // Pumped before the checks, so a reply that is already in can free its request id first.
    ProfilePump(now);
    if (refreshStatus && !sStatusRequest && now >= sNextStatus) {
        sStatusRequest = ProfileRequest("ranked_status", Ruleset());
        // Set even when the request could not be made, so a failure is not retried on every call.
        sNextStatus = now + kStatusEveryMs;
        sStatusDeadline = now + kProfileTimeoutMs;
        if (!sStatusRequest) sView.state = -1;
    }
    if (!sTopRequest && now >= sNextTop) {
        sTopRequest = ProfileRequest("ranked_top", Ruleset());
        sTopDeadline = now + kProfileTimeoutMs;
        sNextTop = now + (sTopRequest ? kTopEveryMs : kTopRetryMs);
        if (!sTopRequest && sView.topState == 0) sView.topState = -1;
    }
}

void Port_RankedView(KrvRankedView *out) {
    if (!out) return;
    RankedGuard guard;
    ProfilePump(Ticks());
    *out = sView;
}

void Port_RankedPage(int direction) {
    RankedGuard guard;
    if (direction < 0) sView.page--;
    else if (direction > 0) sView.page++;
    else sView.page = 0;
    // Page clamps the index, so a step past either end stays on the first or last page.
    Page();
}

// Returns -1 after a failed load, -2 before the first one, else the number of leading rows,
// whatever page is shown. A null `out` just gets the count.
int Port_RankedTopTen(KrvRankedEntry *out) {
    RankedGuard guard;
    if (sView.topState < 0) return -1;
    if (sView.topState != 1) return -2;
    int n = std::min(sTotal, static_cast<int>(kKrvRankedTopTen));
    if (out)
        for (int i = 0; i < n; i++) out[i] = sEntries[i];
    return n;
}
