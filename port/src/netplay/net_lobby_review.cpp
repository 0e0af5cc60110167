// The tournament review fixture of render-test runs: a self-check of the tournament rules on
// made-up lobbies (no socket is opened, nothing is sent), then a lobby view to show on the hub's
// tournament screen. The real lobby record is put back afterwards.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/exit_status.h"
#include "netplay/net_lobby_internal.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"

namespace {
// Drives the tournament code through the one live lobby record, which R() returns, on a clock that
// moves when sNow is set. MadeUp fills the record, Tour_New draws, and PlayCurrent confirms,
// starts and reports one match at a time until the bracket is over. MemberView sends the owner's
// record through the wire encoding into a blank member record and then puts the owner's back.
// Since these steps overwrite the live record, Port_LobbyReviewFixture saves it and the clock
// first and restores both last.
constexpr u64 kStartMs = 1000000;
// Offsets from the moment a match comes up. The first Tour_Timers call, made at 10 s, starts the
// 60 s ready countdown, so the deadline falls at 10000 + 60000 = 70000.
constexpr u64 kConfirm0Ms = 10000, kConfirm1Ms = 11000, kDeadlineMs = 70000;
constexpr u32 kLastSeatId = 777;
constexpr const char *kOwnerName = "Review Owner";
constexpr const char *kCode = "RVW4K2";

u64 sNow;
u64 FixtureClock() { return sNow; }
// The real stderr while it is silenced, or -1 while it is live.
int sQuietFd = -1;
// Entrant counts whose whole tournament was played, and matches PlayCurrent has finished,
// including one played for the shown view.
int sCounts, sResolved;

Lobby &R() { return LobbyR(); }

// Does nothing when stderr is already live, so Failed can call it at any point. The flush comes
// first, so that text still buffered goes to /dev/null and not into the log.
void Loud() {
    if (sQuietFd < 0) return;
    fflush(stderr);
    dup2(sQuietFd, 2);
    close(sQuietFd);
    sQuietFd = -1;
}

// The many notes and bracket lines of the made-up lobbies stay out of the log.
void Quiet() {
    // Text written before this point must reach the real stderr before descriptor 2 is replaced.
    // Each call needs a Loud before the next one, as the saved descriptor would be overwritten.
    fflush(stderr);
    sQuietFd = dup(2);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 2);
        close(null);
    }
}

// Puts stderr back before reporting, as the process ends here and nothing else would restore it.
// `what` also picks the line: "pairing" and "played" have their own, other names share the general
// one. Callers rely on this not returning: PlayCurrent uses its sides as indexes right after.
[[noreturn]] void Failed(const char *what, int a = 0, int b = 0) {
    Loud();
    if (strcmp(what, "pairing") == 0) TEST_LINE(LobbyReviewPairing);
    else if (strcmp(what, "played") == 0) TEST_LINE(LobbyReviewPlayed, a, b);
    else TEST_LINE(LobbyReviewCheck, what, a, b);
    Port_ExitFlushed(ExitStatus::TestFailed);
}

void Check(bool ok, const char *what, int a = 0, int b = 0) {
    if (!ok) Failed(what, a, b);
}

// A tournament lobby of `count` entrants (and `spectators` more members), this game its owner.
void MadeUp(int count, int spectators) {
    Lobby &L = R();
    L = Lobby{};
    L.on = kLobbyRoleOwner;
    L.state = kLobbyStIn;
    L.time = 3;
    L.speed = 114;
    L.roll = 4;
    L.delay = 1;
    L.mode = kLobbyModeTour;
    L.entrants = count;
    Lobby_Copy(L.code, sizeof L.code, kCode);
    for (int &s : L.slot) s = -1;
    L.players[0] = L.players[1] = L.watchers[0] = L.watchers[1] = -1;
    Tour_Clear(L.t);
    // Ids run from 1 in member order, so member 0 is the owner and id 0 stays free to mean an
    // empty place.
    L.ownerId = L.myId = 1;
    const int members = count + spectators < kLobbyPlaces ? count + spectators : kLobbyPlaces;
    for (int k = 0; k < members; k++) {
        LobbyMember &m = L.m[k];
        m.on = 1;
        m.id = static_cast<u32>(k + 1);
        if (k == 0) Lobby_Copy(m.name, sizeof m.name, kOwnerName);
        else if (k < count) snprintf(m.name, sizeof m.name, "Player %d", k + 1);
        else snprintf(m.name, sizeof m.name, "Spectator %d", k - count + 1);
        m.clash = m.tour22 = m.tour34 = 1;
        m.heardMs = sNow;
        // Member k sits in place k, which puts the entrants in the first `count` places, where
        // Tour_New looks for them.
        L.slot[k] = k;
    }
    L.nextId = static_cast<u32>(members);
    // Tour_New draws from L.ids and L.names, which are not filled above, so the places must be
    // rebuilt from the slots before a draw.
    LobbyOwner_RebuildPlaces();
}

// The view member k would build from this owner's STATE (and BRACKET).
void MemberView(int k, PortLobbyView &out) {
    static Lobby owner;
    // The live record is about to play the member's part. It is put back at the end, so references
    // callers hold into it stay good.
    owner = R();
    static LobbyState s, back;
    LobbyOwner_StateFor(k, s, kLobbyPlaces);
    static u8 buf[kLobbyStateFull];
    const int n = LobbyWire_EncodeState(s, buf, sizeof buf);
    Check(n == kLobbyStateFull && LobbyWire_DecodeState(buf, n, &back) == 1, "state record", n);
    static LobbyBracket b, bb;
    const bool bracket = owner.t.size > kLobbyTourSmall;
    if (bracket) {
        // Reads the live record, so it must run before that record is blanked. STATE carries no
        // positions or results for a bracket this large.
        Tour_ToBracket(b, kLobbyEntrants);
        static u8 bbuf[kLobbyBracketFull];
        const int bn = LobbyWire_EncodeBracket(b, bbuf, sizeof bbuf);
        Check(bn == kLobbyBracketFull && LobbyWire_DecodeBracket(bbuf, bn, &bb) == 1, "bracket record", bn);
    }
    Lobby &L = R();
    // Starting from a blank record means the view can show only what the two records carried.
    L = Lobby{};
    L.on = kLobbyRoleMember;
    L.state = kLobbyStIn;
    Tour_Clear(L.t);
    LobbyMember_TakeState(back);
    if (bracket) {
        // Tour_FromBracket does not note the sequence itself. With it set, Tour_FromState ignores
        // STATE records older than this bracket.
        L.bracketSeq = bb.stateSeq;
        Tour_FromBracket(bb);
    }
    Lobby_FillView(out);
    L = owner;
}

// Stores a result where the arbitration looks for it: the owner's in the lobby record, a member's
// in its own entry. The generation must be the current one, or the result counts as not reported.
void Report(int entrant, int result) {
    Lobby &L = R();
    const int k = LobbyOwner_MemberById(L.t.id[entrant]);
    if (k == 0) {
        L.resGen = L.gen;
        L.res = result;
    } else if (k > 0) {
        L.m[k].resGen = L.gen;
        L.m[k].res = result;
    }
}

// Plays the current match: both confirm (10 s and 11 s after it came up), side 0 wins.
void PlayCurrent(u64 from, bool viewChecks) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    // Kept in locals because deciding the match moves t.cur on to the next one.
    const int cur = t.cur;
    const int s0 = Tour_Side(t, cur, 0), s1 = Tour_Side(t, cur, 1);
    if (cur < 0 || s0 < 0 || s1 < 0 || s0 == s1) Failed("pairing");
    if (viewChecks) {
        static PortLobbyView v;
        for (int e : {s0, s1}) {
            const int k = LobbyOwner_MemberById(t.id[e]);
            if (k <= 0) continue;  // the owner's own view is the owner's
            MemberView(k, v);
            Check(v.me >= 0 && v.tourMe == e && v.tourCur == cur, "member view", e, cur);
        }
    }
    // The countdown starts at the first timer call, not when the match comes up. From 1001000 this
    // call runs at 1011000 and sets the deadline to 1071000, so a full 60 seconds show.
    sNow = from + kConfirm0Ms;
    Tour_Timers();
    Check(t.readySeconds == 60, "ready seconds", t.readySeconds);
    // Confirmations are taken by member index, while a side is an entrant index, hence the lookup
    // through the id.
    Tour_ReadySet(LobbyOwner_MemberById(t.id[s0]), 1, sNow);
    sNow = from + kConfirm1Ms;
    Tour_ReadySet(LobbyOwner_MemberById(t.id[s1]), 1, sNow);
    Tour_Timers();
    Check(Tour_CanStart(), "start after confirmations", cur);
    Tour_Start();
    Check(L.phase == 1 && t.playing == cur, "match began", cur);
    // Two equal reports decide the match at once; with one alone the arbitration would wait for
    // the other.
    Report(t.side[0], kResSide0);
    Report(t.side[1], kResSide0);
    Tour_Arbitrate();
    Check(t.win[cur] == s0 && t.how[cur] == kHowPlayed, "side 0 won", cur, t.win[cur]);
    // Tour_Arbitrate leaves the match phase on while L.matchTournamentResult is set, so the end is
    // called here before the phase is checked.
    LobbyOwner_MatchEnd(nullptr);
    Check(!L.phase, "back to the lobby", cur);
    sResolved++;
}

// Marks the last of `places` seats with its own id, name and ready flag, then looks for them after
// encoding, decoding and seating, so a record cut short or shifted shows up. Leaves the live
// record overwritten.
void RoundTripSeats(int places) {
    static LobbyState s, back;
    s = LobbyState{};
    s.places = places;
    s.offered = static_cast<u32>(places);
    for (int i = 0; i < places; i++) {
        s.place[i].id = static_cast<u32>(100 + i);
        snprintf(s.place[i].name, sizeof s.place[i].name, "Seat %d", i);
    }
    s.place[places - 1].id = kLastSeatId;
    s.place[places - 1].ready = 1;
    snprintf(s.place[places - 1].name, sizeof s.place[places - 1].name, "Last seat");
    static u8 buf[kLobbyStateFull];
    const int n = LobbyWire_EncodeState(s, buf, sizeof buf);
    Check(n > 0 && LobbyWire_DecodeState(buf, n, &back) == 1 && back.places == places, "seats record", places);
    Lobby &L = R();
    L = Lobby{};
    LobbyMember_StateSeats(back);
    Check(L.ids[places - 1] == kLastSeatId && L.ready[places - 1] == 1 &&
              strcmp(L.names[places - 1], "Last seat") == 0 && L.remoteSlots == places,
          "last seat", places);
}

void DeadlineChecks() {
    Lobby &L = R();
    LobbyTour &t = L.t;
    // A side confirming at the deadline is too late: a walkover.
    sNow = kStartMs;
    MadeUp(4, 0);
    Tour_New();
    int cur = t.cur;
    int s0 = Tour_Side(t, cur, 0), s1 = Tour_Side(t, cur, 1);
    sNow = kStartMs + kConfirm0Ms;
    Tour_Timers();
    Tour_ReadySet(LobbyOwner_MemberById(t.id[s0]), 1, sNow);
    // The countdown began at 1010000 and ends at 1070000, which is exactly now. Tour_ReadySet
    // refuses from that moment on, and the timer call then puts this side out.
    sNow = kStartMs + kDeadlineMs;
    Tour_ReadySet(LobbyOwner_MemberById(t.id[s1]), 1, sNow);
    Tour_Timers();
    Check(t.win[cur] == s0 && t.how[cur] == kHowWalkover, "late confirmation", t.win[cur], t.how[cur]);
    // Neither confirming: the final has no winner and the tournament no champion.
    sNow = kStartMs;
    MadeUp(2, 0);
    Tour_New();
    sNow = kStartMs + kConfirm0Ms;
    Tour_Timers();
    sNow = kStartMs + kDeadlineMs;
    // Both sides go out in one step. With two entrants match 0 is the final, so the tournament
    // ends there.
    Tour_Timers();
    Check(t.state == kTourOver && t.champ == -1 && t.win[0] == kTourNobody, "double forfeiture", t.state, t.champ);
    // Confirmations in time let the match start.
    sNow = kStartMs;
    MadeUp(2, 0);
    Tour_New();
    cur = t.cur;
    s0 = Tour_Side(t, cur, 0);
    s1 = Tour_Side(t, cur, 1);
    sNow = kStartMs + kConfirm0Ms;
    Tour_Timers();
    sNow = kStartMs + kConfirm1Ms;
    Tour_ReadySet(LobbyOwner_MemberById(t.id[s0]), 1, sNow);
    Tour_ReadySet(LobbyOwner_MemberById(t.id[s1]), 1, sNow);
    Tour_Timers();
    Check(Tour_CanStart(), "confirmations in time");
}
}  // namespace

void Port_LobbyReviewFixture(int entrants) {
    if (!Port_EnvOn(Sw::RenderTest)) return;
    static Lobby saved;
    // Must come before RoundTripSeats, the first step that overwrites the live record.
    saved = R();
    u64 (*clock)() = Lobby_ClockForTest();
    Lobby_SetClockForTest(FixtureClock);
    Lobby_SetQuiet(true);
    sCounts = sResolved = 0;
    Quiet();
    RoundTripSeats(kLobbyPlaces);
    RoundTripSeats(kLobbyPlacesMid);
    for (int count = 2; count <= kLobbyEntrants; count++) {
        sNow = kStartMs;
        MadeUp(count, 0);
        Tour_New();
        LobbyTour &t = R().t;
        Check(t.state == kTourRunning && t.count == count, "draw", count);
        // Larger brackets reach members in BRACKET records, so the drawn positions are compared
        // after a trip through one. Member 1 is the first who is not the owner.
        if (t.size > kLobbyTourSmall) {
            static PortLobbyView v;
            MemberView(1, v);
            Check(v.tourSize == t.size && v.tourCount == count, "bracket round trip", count, v.tourCount);
            for (int p = 0; p < t.size; p++) Check(v.tourLeaf[p] == t.leaf[p], "bracket positions", count, p);
        }
        int played = 0;
        // The guard ends the loop if a bracket never finishes; the check below then fails.
        for (int guard = 0; t.state == kTourRunning && guard < kLobbyMatches; guard++) {
            PlayCurrent(sNow + 1000, true);
            played++;
        }
        // Each played match puts one entrant out and byes are not played, so n entrants take n - 1
        // matches: 5 in a bracket of 8 have 3 byes and play 4.
        if (t.state != kTourOver || t.champ < 0 || played != count - 1) Failed("played", count, played);
        sCounts++;
    }
    DeadlineChecks();
    Loud();
    TEST_LINE(LobbyReviewReady);
    Quiet();
    // The view to show.
    const int shown = entrants < kLobbyEntrantsMin ? kLobbyEntrantsMin
                      : entrants > kLobbyEntrants  ? kLobbyEntrants
                                                   : entrants;
    sNow = kStartMs;
    const int spectators = Port_EnvOn(Sw::TournamentLobbyFixture) ? kLobbyPlaces - shown : 0;
    MadeUp(shown, spectators);
    Tour_New();
    if (Port_EnvOn(Sw::TournamentResultTest) && R().t.cur >= 0) PlayCurrent(sNow + 1000, false);
    static PortLobbyView view;
    const LobbyTour &t = R().t;
    // Shows the screen as side 1 of the current match sees it. When that side is the owner no
    // member view exists, and the owner's is used.
    if (Port_EnvOn(Sw::TournamentGuestFixture) && t.cur >= 0 && Tour_Side(t, t.cur, 1) >= 0) {
        const int k = LobbyOwner_MemberById(t.id[Tour_Side(t, t.cur, 1)]);
        if (k > 0) MemberView(k, view);
        else Lobby_FillView(view);
    } else {
        Lobby_FillView(view);
    }
    // The view is filled before the saved record returns, as Lobby_FillView reads the live one.
    Lobby_SetReviewView(view);
    R() = saved;
    Lobby_SetQuiet(false);
    Lobby_SetClockForTest(clock);
    Loud();
    TEST_LINE(LobbyReviewDone, sCounts, sResolved, shown);
}
