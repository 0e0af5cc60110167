// Lobby tournaments: the draw of a single-elimination bracket of 2 to 32 entrants with byes, the
// resolving of byes and walkovers, the ready check before each match, the result watch both games
// run and the owner's arbitration of their reports, held places with rejoin tokens, and the
// members' copy of the bracket from STATE and BRACKET records. The owner's parts run on the
// owner's record; the copies on the member's.
#include <cstdio>
#include <cstring>

#include "netplay/net_lobby_internal.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/netplay/net_io.h"

namespace {
// Runs a knockout bracket held in the lobby record. Tour_New draws it, and Tour_Resolve, called
// after every change to who is in or who won, settles byes and walkovers and picks the next match.
// On the owner Tour_Timers drives the rest: it arbitrates reports, expires held places and counts
// down the ready check; Tour_Start then seats the two sides and begins the match. Sides of later
// rounds are not stored but worked out from earlier winners. Tour_ToState and Tour_ToBracket pack
// the record for members, whose Tour_FromState and Tour_FromBracket check each value and rebuild
// it.
constexpr u64 kReadyMs = 60000;
constexpr u64 kOneResultMs = 20000;
constexpr u64 kHeldMs = 90000;
// The same time as kHeldMs in seconds. The two must change together, along with the "90 s" in the
// note of Tour_MemberLost.
constexpr int kHeldSeconds = 90;
constexpr u64 kStableMs = 300;
constexpr int kForgetNotices = 10;
constexpr u32 kSeedWhenZero = 0x9E3779B9;
constexpr int kLogMax = 255;
// The ready byte holds the seconds in its low six bits and the confirmed sides in the top two; the
// 60 s countdown fits below 63.
constexpr int kReadySecondsMask = 63;
constexpr int kReadySidesShift = 6;
constexpr int kBackMax = 255;
// BRACKET bytes are unsigned, so "none" and "no winner" take the top two values, far above any
// entrant or match number.
constexpr u8 kNoneByte = 0xFF, kNobodyByte = 0xFE;
constexpr int kFightState = 3, kEndFirst = 4, kEndLast = 6;

Lobby &R() { return LobbyR(); }
u64 Now() { return Lobby_NowMs(); }
int (*sOutcome)(int *) = Port_BattleOutcome;

// Number of the first match of round r. Matches are numbered round by round: in a bracket of 8 the
// rounds start at 0, 4 and 6.
int RoundStart(int size, int r) { return size - (size >> r); }

// Rounds up, so the countdown shows 1 until the time has fully run out: 59001 ms is 60, 59000 ms
// is 59.
int Ceil1000(u64 ms) { return static_cast<int>((ms + 999) / 1000); }

const char *EntrantName(const LobbyTour &t, int e) {
    if (e == kTourNobody) return "bye";
    if (e < 0 || e >= t.count) return "?";
    return t.name[e];
}

// True while some member holds this entrant's id. A bye or an undecided side is negative and gives
// false.
bool Active(int e) { return e >= 0 && e < R().t.count && LobbyOwner_MemberById(R().t.id[e]) >= 0; }

// `fmt` must hold exactly one %s, which takes the name.
void Note(const char *fmt, const char *name) {
    char text[kLobbyNamedNote];
    snprintf(text, sizeof text, fmt, name);
    LobbyOwner_Note(text);
}

u32 Xorshift(u32 x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Mirrors the low `bits` bits of j: with 2 bits, 0, 1, 2, 3 become 0, 2, 1, 3. Tour_New uses this
// to spread the byes.
int ReverseBits(int j, int bits) {
    int r = 0;
    for (int b = 0; b < bits; b++) r |= ((j >> b) & 1) << (bits - 1 - b);
    return r;
}

void LogResults(int match, int a, int b) { fprintf(stderr, "qor: lobby: match %d: results %d / %d\n", match, a, b); }

// Each side's report of the match being played: the owner's own watch for its side, a member's
// ALIVE for its side, else none.
int Report(int side) {
    const Lobby &L = R();
    const LobbyTour &t = L.t;
    // Uses the sides fixed by Tour_Start. A result counts only under the current match generation,
    // so a late report of an earlier match is ignored.
    const int e = t.side[side];
    if (e < 0 || e >= t.count) return kResNone;
    const int k = LobbyOwner_MemberById(t.id[e]);
    if (k == 0) return L.resGen == L.gen ? L.res : kResNone;
    if (k > 0 && L.m[k].resGen == L.gen) return L.m[k].res;
    return kResNone;
}

// Leaves the match undecided, so it stays in the bracket to be played again.
void Replay(int match, int a, int b, const char *note) {
    LogResults(match, a, b);
    R().t.playing = -1;
    LobbyOwner_MatchEnd(note);
}

void HeldPlaces(u64 now) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    for (int e = 0; e < t.count; e++) {
        // A non-zero dropMs marks a held place.
        if (!t.dropMs[e] || t.gone[e]) continue;
        // The times are unsigned, so a drop time after `now` must not be subtracted.
        const u64 held = now > t.dropMs[e] ? now - t.dropMs[e] : 0;
        if (held >= kHeldMs) {
            Note("%s did not come back in time", t.name[e]);
            // This resolves the bracket and may end the tournament, which is why Tour_Timers looks
            // at the state again afterwards.
            Tour_Gone(e);
            continue;
        }
        const int secs = Ceil1000(kHeldMs - held);
        // Members get a new record when the shown second changes, not at each timer call.
        if (secs != t.dropSecs[e]) {
            t.dropSecs[e] = secs;
            L.dirty = 1;
        }
    }
}

void ReadyCheck(u64 now) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (t.playing >= 0 || L.phase || t.cur < 0 || t.choose >= 0) return;
    const int s0 = Tour_Side(t, t.cur, 0), s1 = Tour_Side(t, t.cur, 1);
    if (!t.readyDeadline) {
        // The countdown starts once both sides are present. After that it runs on even if one of
        // them drops.
        if (Active(s0) && Active(s1)) t.readyDeadline = now + kReadyMs;
        else return;
    }
    int seconds = t.readySeconds;
    if (t.readySides != kLobbyReadyBoth) {
        if (now >= t.readyDeadline) {
            // Whoever did not confirm in time is out: a walkover, or no winner when neither did.
            const int sides = t.readySides;
            // The flags are set here directly and not through Tour_Gone, which resolves after each
            // entrant. With both sides missing, the first call would hand the second one a
            // walkover.
            if (!(sides & kLobbyReadySideA) && s0 >= 0) {
                t.gone[s0] = 1;
                t.dropMs[s0] = 0;
                t.dropSecs[s0] = 0;
            }
            if (!(sides & kLobbyReadySideB) && s1 >= 0) {
                t.gone[s1] = 1;
                t.dropMs[s1] = 0;
                t.dropSecs[s1] = 0;
            }
            // Sees both flags at once: one side out gives the other a walkover, both out give a
            // match without a winner.
            Tour_Resolve();
            return;
        }
        seconds = Ceil1000(t.readyDeadline - now);
    } else {
        seconds = 0;
    }
    if (seconds != t.readySeconds) {
        t.readySeconds = seconds;
        L.dirty = 1;
    }
}

// A bracket of `size` has matches 0 to size - 2; other values become -1, no match.
void TakeMatchByte(int &field, s8 value, int size) { field = value >= 0 && value < size - 1 ? value : -1; }
}  // namespace

int Tour_Rounds(int size) {
    int r = 0;
    while ((1 << r) < size) r++;
    return r;
}

// Gives an entrant, kTourNobody for a bye or a match without a winner, or kTourUndecided while the
// feeding match is open. Bad arguments give kTourNobody.
int Tour_Side(const LobbyTour &t, int match, int side) {
    if (t.size < 2 || match < 0 || match >= t.size - 1 || side < 0 || side > 1) return kTourNobody;
    for (int r = 0; (t.size >> (r + 1)) > 0; r++) {
        const int start = RoundStart(t.size, r), count = t.size >> (r + 1);
        if (match >= start + count) continue;
        const int p = match - start;
        // Match p of the first round takes its sides from positions 2p and 2p + 1.
        if (r == 0) {
            const int e = t.leaf[2 * p + side];
            return e >= 0 && e < t.count ? e : kTourNobody;
        }
        // In a bracket of 8, match 5 is the second of round 1 (p = 1), so its sides are the
        // winners of matches 2 and 3.
        const int feed = RoundStart(t.size, r - 1) + 2 * p + side;
        const int w = t.win[feed];
        if (w == kTourUndecided) return kTourUndecided;
        return w >= 0 && w < t.count ? w : kTourNobody;
    }
    return kTourNobody;
}

// The generation survives, so the next draw gets a new number and tokens of an earlier tournament
// no longer match. Most indexes are set to -1 because 0 is a real entrant, match or place.
void Tour_Clear(LobbyTour &t) {
    const u32 gen = t.gen;
    t = LobbyTour{};
    t.gen = gen;
    for (int &v : t.leaf) v = -1;
    for (int &v : t.win) v = kTourUndecided;
    for (int &v : t.dropPlace) v = -1;
    t.cur = t.champ = t.playing = t.choose = t.readyMatch = -1;
    t.side[0] = t.side[1] = -1;
}

// Counts a match that ended without a winner as lost by both sides. A bye is no loss, as the
// entrant is its winner.
bool Tour_Lost(int e) {
    const LobbyTour &t = R().t;
    for (int m = 0; m < t.size - 1; m++) {
        if (t.win[m] == kTourUndecided) continue;
        if ((Tour_Side(t, m, 0) == e || Tour_Side(t, m, 1) == e) && t.win[m] != e) return true;
    }
    return false;
}

int Tour_EntrantOf(u32 id) {
    const LobbyTour &t = R().t;
    if (!id || t.size < 2) return -1;
    for (int e = 0; e < t.count; e++)
        if (t.id[e] == id) return e;
    return -1;
}

// Finds the entrant a returning player's token belongs to, or -1. The generation must be that of
// the running tournament, and tokens already forgotten are passed over.
int Tour_TokenEntrant(u32 gen, const u8 token[kLobbyTokenBytes]) {
    const LobbyTour &t = R().t;
    if (t.state != kTourRunning || gen != t.gen) return -1;
    for (int e = 0; e < t.count; e++)
        if (t.hasTok[e] && memcmp(t.tok[e], token, kLobbyTokenBytes) == 0) return e;
    return -1;
}

void Tour_LogBracket() {
    const LobbyTour &t = R().t;
    char line[kLogMax + 1];
    int at = 0;
    line[0] = 0;
    for (int m = 0; m < t.size - 1 && at < kLogMax; m++) {
        const int a = Tour_Side(t, m, 0), b = Tour_Side(t, m, 1), w = t.win[m];
        const int n = snprintf(line + at, sizeof line - static_cast<size_t>(at), "%s%d:%s-%s>%s", m ? "," : "", m,
                               EntrantName(t, a), EntrantName(t, b), EntrantName(t, w));
        if (n < 0) break;
        // snprintf returns the length it wanted, not what fitted, so `at` may pass the end of the
        // line and is pulled back.
        at += n;
        if (at > kLogMax) at = kLogMax;
    }
    fprintf(stderr, "qor: lobby: bracket %s; next %d\n", line, t.cur);
}

// Must run after any change to `gone` or `win`. It can end the tournament and move t.cur, so
// callers must not rely on values they read before it.
void Tour_Resolve() {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (t.size < 2) return;
    // A match has a higher number than the two that feed it, so a bye or walkover is carried
    // forward within one pass. The loop ends after a pass that changes nothing.
    for (bool changed = true; changed;) {
        changed = false;
        for (int m = 0; m < t.size - 1; m++) {
            if (t.win[m] != kTourUndecided) continue;
            const int a = Tour_Side(t, m, 0), b = Tour_Side(t, m, 1);
            // A walkover waits until the opponent is known; an entrant who is out keeps a place in
            // the bracket until then.
            if (a == kTourUndecided || b == kTourUndecided) continue;
            const bool aOut = a >= 0 && t.gone[a], bOut = b >= 0 && t.gone[b];
            if (aOut || bOut) {
                // When both are out, or the other side is a bye, there is no one to advance and
                // the match ends with nobody.
                const int other = aOut ? b : a;
                if (other >= 0 && !t.gone[other]) {
                    t.win[m] = other;
                    Note("%s won by walkover", t.name[other]);
                } else {
                    t.win[m] = kTourNobody;
                }
                t.how[m] = kHowWalkover;
            } else if (a == kTourNobody || b == kTourNobody) {
                // If both sides are empty, b is nobody too and the emptiness moves on to the next
                // round.
                t.win[m] = a == kTourNobody ? b : a;
                t.how[m] = kHowBye;
            } else {
                continue;
            }
            changed = true;
        }
    }
    // The match waiting for the owner's choice may just have been settled by a walkover.
    if (t.choose >= 0 && t.win[t.choose] != kTourUndecided) t.choose = -1;
    int cur = -1;
    // Takes the lowest open match with two known entrants, so earlier rounds are played first.
    for (int m = 0; m < t.size - 1 && cur < 0; m++)
        if (t.win[m] == kTourUndecided && Tour_Side(t, m, 0) >= 0 && Tour_Side(t, m, 1) >= 0) cur = m;
    t.cur = cur;
    // A new current match starts with no countdown and no confirmations. When it is still the same
    // one, its countdown and confirmations are kept, so an entrant leaving elsewhere in the
    // bracket does not restart it.
    if (cur != t.readyMatch) {
        t.readyDeadline = 0;
        t.readySides = t.readySeconds = 0;
        t.readyMatch = cur;
    }
    // The final has the highest match number.
    const int final = t.size - 2;
    if (t.state == kTourRunning && t.win[final] != kTourUndecided) {
        t.state = kTourOver;
        t.cur = -1;
        if (t.win[final] >= 0) {
            t.champ = t.win[final];
            Note("%s is the champion!", t.name[t.champ]);
        } else {
            t.champ = -1;
            LobbyOwner_Note("Tournament ended without a champion.");
        }
    }
    // Runs after the state is settled, so the end of the tournament also drops the champion's
    // token.
    Tour_Tokens();
    L.dirty = 1;
    Tour_LogBracket();
}

// A token lives while its entrant can still play: tournament running, not out, not beaten. The
// rest are wiped, after which Tour_TokenEntrant no longer finds them.
void Tour_Tokens() {
    LobbyTour &t = R().t;
    for (int e = 0; e < kLobbyEntrants; e++) {
        if (!t.hasTok[e]) continue;
        if (t.state == kTourRunning && e < t.count && !t.gone[e] && !Tour_Lost(e)) continue;
        t.hasTok[e] = 0;
        memset(t.tok[e], 0, kLobbyTokenBytes);
        fprintf(stderr, "qor: lobby: entrant %d's rejoin token forgotten\n", e);
    }
}

// Called for member k with its address. While its entrant has a token, each call sends it again;
// once the token is gone, the next ten calls send a forget notice instead. Datagrams can be lost,
// hence the repeats.
void Tour_TokenSends(int k, const sockaddr_in &to) {
    Lobby &L = R();
    LobbyMember &m = L.m[k];
    const LobbyTour &t = L.t;
    int e = -1;
    for (int i = 0; i < t.count && e < 0 && t.state == kTourRunning; i++)
        if (t.hasTok[i] && t.id[i] == m.id) e = i;
    LobbyToken r{};
    r.gen = t.gen;
    if (e >= 0) {
        r.action = kLobbyTokenStore;
        r.entrant = static_cast<u32>(e);
        memcpy(r.token, t.tok[e], kLobbyTokenBytes);
        Lobby_Copy(r.code, sizeof r.code, L.code);
        m.tokFor = e + 1;
        // Refilled with each store, so that a member who never had a token gets no notices.
        m.forgetLeft = kForgetNotices;
    } else if (m.forgetLeft > 0 && (m.tokFor || m.forgetLeft)) {
        r.action = kLobbyTokenForget;
        m.forgetLeft--;
        m.tokFor = 0;
    } else {
        return;
    }
    u8 buf[kLobbyTokenSize];
    Lobby_Send(buf, LobbyWire_EncodeToken(r, buf, sizeof buf), to);
}

void Tour_New() {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (L.phase || L.mode != kLobbyModeTour || t.state == kTourRunning) return;
    int taken = 0;
    for (int i = 0; i < L.entrants && i < kLobbyPlaces; i++) taken += L.ids[i] != 0;
    if (taken < 2) {
        fprintf(stderr, "qor: lobby: a tournament needs two of its %d player places taken (%d are)\n", L.entrants,
                taken);
        return;
    }
    Tour_Clear(t);
    // Follows Tour_Clear, which kept the old number.
    t.gen++;
    t.state = kTourRunning;
    int n = 0;
    for (int i = 0; i < L.entrants && i < kLobbyPlaces && n < kLobbyEntrants; i++) {
        if (!L.ids[i]) continue;
        t.id[n] = L.ids[i];
        // The entrants' ids and names are copied, so the bracket can still name a player who has
        // left the lobby. Empty places are skipped, so entrant numbers have no gaps.
        memcpy(t.name[n], L.names[i], kLobbyName);
        n++;
    }
    t.count = n;
    // The smallest power of two that holds everyone, from 4 up: 3 entrants get 4, 5 get 8, 17 get
    // 32. Two entrants get a bracket of 2, a single final.
    int size = 4;
    while (size < n) size <<= 1;
    t.size = n == 2 ? 2 : size;
    t.seed = Lobby_Random32();
    int order[kLobbyEntrants];
    for (int i = 0; i < n; i++) order[i] = i;
    u32 x = t.seed ? t.seed : kSeedWhenZero;
    // Shuffles from the end down, swapping each position with one at or below it. The same seed
    // and the same entrants give the same draw.
    for (int b = n; b >= 2; b--) {
        x = Xorshift(x);
        const int j = static_cast<int>(x % static_cast<u32>(b));
        const int keep = order[b - 1];
        order[b - 1] = order[j];
        order[j] = keep;
    }
    bool empty[kLobbyEntrants] = {};
    const int bits = Tour_Rounds(t.size / 2);
    // Byes take odd positions in mirrored order. With 5 entrants in a bracket of 8 there are 3
    // byes, at positions 1, 5 and 3, so matches 0, 2 and 1 are byes and match 3 is played. There
    // are fewer byes than first-round matches, so no match is left without an entrant.
    for (int j = 0; j < t.size - n; j++) empty[2 * ReverseBits(j, bits) + 1] = true;
    for (int p = 0, k = 0; p < t.size; p++) t.leaf[p] = empty[p] ? -1 : order[k++];
    for (int e = 0; e < n; e++) {
        Lobby_RandomBytes(t.tok[e], kLobbyTokenBytes);
        t.hasTok[e] = 1;
    }
    char note[kLobbyNamedNote];
    snprintf(note, sizeof note, "Tournament: %d entrants", n);
    LobbyOwner_Note(note);
    fprintf(stderr, "qor: lobby: tournament %u drawn (seed %08x)\n", t.gen, t.seed);
    // Settles the byes of the fresh draw and picks the first match.
    Tour_Resolve();
}

// Takes a member's confirmation for the current match. It cannot be withdrawn, as flags other than
// 1 are ignored.
void Tour_ReadySet(int member, int flag, u64 now) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (flag != 1 || t.state != kTourRunning || t.playing >= 0 || L.phase || t.cur < 0 || t.choose >= 0 ||
        t.readySides == kLobbyReadyBoth)
        return;
    // Uses the same limit as ReadyCheck: at the deadline itself it is too late. Before the
    // countdown has started a confirmation is accepted.
    if (t.readyDeadline && now >= t.readyDeadline) return;
    if (member < 0 || member >= kLobbyPlaces || !L.m[member].on) return;
    const u32 id = L.m[member].id;
    const int s0 = Tour_Side(t, t.cur, 0), s1 = Tour_Side(t, t.cur, 1);
    int bit = 0;
    if (s0 >= 0 && t.id[s0] == id) bit = kLobbyReadySideA;
    else if (s1 >= 0 && t.id[s1] == id) bit = kLobbyReadySideB;
    // Members who are not playing, and repeated confirmations, change nothing and cause no new
    // record.
    if (!bit || (t.readySides & bit)) return;
    t.readySides |= bit;
    if (t.readySides == kLobbyReadyBoth) t.readySeconds = 0;
    L.dirty = 1;
}

bool Tour_CanStart() {
    const Lobby &L = R();
    const LobbyTour &t = L.t;
    if (t.state != kTourRunning || t.playing >= 0 || L.phase || t.choose >= 0 || t.cur < 0 ||
        t.readySides != kLobbyReadyBoth)
        return false;
    // A side may have dropped after confirming, so presence is checked again.
    return Active(Tour_Side(t, t.cur, 0)) && Active(Tour_Side(t, t.cur, 1));
}

void Tour_Start() {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (!Tour_CanStart()) return;
    const int s0 = Tour_Side(t, t.cur, 0), s1 = Tour_Side(t, t.cur, 1);
    const int sides[2] = {s0, s1};
    for (int s = 0; s < 2; s++) {
        // The place is searched again for each side because the first swap may have moved the
        // second player. If side 1 sat in place 0 and side 0 in place 3, side 1 is found in place
        // 3 on the second turn.
        const int k = LobbyOwner_MemberById(t.id[sides[s]]);
        for (int place = 0; place < kLobbyPlaces; place++)
            if (L.slot[place] == k) {
                LobbyOwner_Swap(place, s);
                break;
            }
    }
    LobbyOwner_RebuildPlaces();
    // Reports are matched against these fixed sides, not against t.cur.
    t.side[0] = s0;
    t.side[1] = s1;
    t.oneResMs = 0;
    // Set before the match begins and taken back if it cannot begin.
    t.playing = t.cur;
    if (!LobbyOwner_MatchBegin()) t.playing = -1;
}

void Tour_ResultWatch() {
    Lobby &L = R();
    if (!Lobby_SessionActive()) return;
    // On the owner 0 means no match is on; a member uses the generation in inGen.
    const u32 gen = L.on == kLobbyRoleOwner ? (L.phase ? L.gen : 0) : L.inGen;
    // A new match drops the previous result and candidate.
    if (gen != L.resGen) {
        L.resGen = gen;
        L.res = kResNone;
        L.resSawFight = 0;
        L.resCand = kResNone;
        L.resCandMs = 0;
    }
    if (!gen || L.res != kResNone) return;
    int outcome = 0;
    const int state = sOutcome ? sOutcome(&outcome) : -1;
    const u64 now = Now();
    if (state == kFightState) {
        L.resSawFight = 1;
        L.resCand = kResNone;
        return;
    }
    // Until this match has been seen fighting, an end state may be left over from the battle
    // before.
    if (!L.resSawFight) return;
    int cand = kResNone;
    if (state >= kEndFirst && state <= kEndLast && (outcome & 0xF)) {
        // The low two bits name the winner: 1 is side 0, 2 is side 1. Other non-zero outcomes,
        // such as 3 or 4, mean no winner.
        const int low = outcome & 3;
        cand = low == 1 ? kResSide0 : low == 2 ? kResSide1 : kResNoWinner;
    }
    // The clock restarts whenever the candidate changes; a result must then hold for more than 300
    // ms before it counts.
    if (cand != L.resCand) {
        L.resCand = cand;
        L.resCandMs = now;
        return;
    }
    if (cand == kResNone || now - L.resCandMs <= kStableMs) return;
    L.res = cand;
    fprintf(stderr, "qor: lobby: match %u: the battle ended: %s\n", gen,
            cand == kResSide0   ? "player 1 won"
            : cand == kResSide1 ? "player 2 won"
                                : "no winner");
    if (L.on == kLobbyRoleMember) {
        if (Port_EnvOn(Sw::TestResultLie) && (cand == kResSide0 || cand == kResSide1)) {
            L.res = cand == kResSide0 ? kResSide1 : kResSide0;
            fprintf(stderr, "qor: lobby: test: the result reported is the other one\n");
        }
        // Sends the result at once. The owner's own result needs no sending, as Report reads it
        // from the record.
        LobbyMember_AliveSend();
    }
}

void Tour_Arbitrate() {
    Lobby &L = R();
    LobbyTour &t = L.t;
    const int m = t.playing;
    if (t.state != kTourRunning || m < 0 || m >= t.size - 1 || t.win[m] != kTourUndecided) return;
    const int a = Report(0), b = Report(1);
    if (a == kResNone && b == kResNone) return;
    if (a == kResNone || b == kResNone) {
        const u64 now = Now();
        // 0 means the wait has not begun, so a clock reading of 0 is stored as 1.
        if (!t.oneResMs) t.oneResMs = now ? now : 1;
        else if (now - t.oneResMs > kOneResultMs)
            Replay(m, a, b, "Only one player's result came: the match will be played again.");
        return;
    }
    if (a == b && (a == kResSide0 || a == kResSide1)) {
        // Turns a result into a side index, which relies on kResSide0 being 1 and kResSide1 being
        // 2.
        const int side = a - 1;
        t.win[m] = t.side[side];
        t.how[m] = kHowPlayed;
        // Cleared before Tour_Resolve, so the decided match is no longer arbitrated.
        t.playing = -1;
        fprintf(stderr, "qor: lobby: match %d decided: side %d won (%s)\n", m, side, EntrantName(t, t.win[m]));
        const char *winner = EntrantName(t, t.win[m]);
        char name[kLobbyName];
        Lobby_Copy(name, sizeof name, winner);
        Tour_Resolve();
        // After the final Tour_Resolve has already announced the champion.
        if (t.state == kTourRunning) Note("%s won the match", name);
        if (!L.matchTournamentResult) LobbyOwner_MatchEnd(nullptr);
        return;
    }
    // Agreeing that nobody won is no disagreement and does not count towards the owner's choice.
    if (a == kResNoWinner && b == kResNoWinner) {
        Replay(m, a, b, "No winner: the match will be played again.");
        return;
    }
    if (a == kResNoWinner || b == kResNoWinner) {
        Replay(m, a, b, "The players' results differ: the match will be played again.");
        return;
    }
    // Counted for each match on its own: the first time the two games name different winners it is
    // replayed, the second time the owner decides.
    if (++t.disagree[m] >= 2) {
        fprintf(stderr, "qor: lobby: match %d: the two games disagree again (%d / %d): the owner chooses\n", m, a, b);
        t.choose = m;
        t.playing = -1;
        LobbyOwner_MatchEnd("The two games disagree on this match: the owner chooses the winner.");
        return;
    }
    Replay(m, a, b, "The players' results differ: the match will be played again.");
}

void Tour_Timers() {
    Lobby &L = R();
    if (L.t.state != kTourRunning) return;
    const u64 now = Now();
    // Goes first, so reports that have already arrived decide a match before an expired place can
    // turn it into a walkover.
    Tour_Arbitrate();
    if (L.t.state != kTourRunning) return;
    HeldPlaces(now);
    if (L.t.state == kTourRunning) ReadyCheck(now);
}

void Tour_Choose(int side) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    const int m = t.choose;
    // Acts only on a match handed over by Tour_Arbitrate, with no match phase on.
    if (m < 0 || L.phase || t.state != kTourRunning || t.win[m] != kTourUndecided || side < 0 || side > 1) return;
    const int e = Tour_Side(t, m, side);
    if (e < 0) return;
    t.win[m] = e;
    t.how[m] = kHowChosen;
    t.choose = -1;
    fprintf(stderr, "qor: lobby: the owner chose the winner of match %d: %s\n", m, t.name[e]);
    Note("%s won the match (the owner's choice)", t.name[e]);
    Tour_Resolve();
}

void Tour_CallOff() {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (L.phase || t.state != kTourRunning) return;
    // Set before Tour_Tokens, which forgets the tokens because the tournament no longer runs. The
    // size, entrants and results stay in the record.
    t.state = kTourNone;
    t.playing = t.cur = -1;
    for (int e = 0; e < kLobbyEntrants; e++) {
        t.dropMs[e] = 0;
        t.dropSecs[e] = 0;
        t.dropPlace[e] = -1;
    }
    Tour_Tokens();
    LobbyOwner_Note("The tournament was called off.");
    L.dirty = 1;
}

void Tour_MemberLost(int e, bool lost, int place) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (!lost || e < 0 || e >= t.count) return;
    const u64 now = Now();
    // 0 stands for "not held", so a clock reading of 0 is stored as 1.
    t.dropMs[e] = now ? now : 1;
    t.dropPlace[e] = place;
    t.dropSecs[e] = kHeldSeconds;
    Note("%s lost the connection: the place is held for 90 s", t.name[e]);
}

// Puts an entrant out for good. Its open match becomes a walkover as soon as the opponent is
// known.
void Tour_Gone(int e) {
    Lobby &L = R();
    LobbyTour &t = L.t;
    if (e < 0 || e >= t.count) return;
    t.gone[e] = 1;
    t.dropMs[e] = 0;
    t.dropSecs[e] = 0;
    t.dropPlace[e] = -1;
    // A match under way with this entrant stops being arbitrated; Tour_Resolve then decides it.
    if (t.playing >= 0 && (t.side[0] == e || t.side[1] == e)) t.playing = -1;
    Tour_Resolve();
}

// ---- the members' copy ----
void Tour_LogChange(u32 gen, int state, int champ) {
    const LobbyTour &t = R().t;
    // The arguments are the values from before the copy, so a repeated record logs nothing.
    if (t.size < 2 || (gen == t.gen && state == t.state && champ == t.champ)) return;
    const char *how = t.state == kTourRunning ? "on" : t.state == kTourOver ? "over" : "called off";
    const bool named = t.champ >= 0 && t.champ < t.count;
    fprintf(stderr, "qor: lobby: tournament %u: %s, %d entrants, bracket of %d%s%s\n", t.gen, how, t.count, t.size,
            named ? ", champion " : "", named ? t.name[t.champ] : "");
}

void Tour_FromState(const LobbyState &s) {
    Lobby &L = R();
    // An older STATE arriving late must not undo a newer bracket; one with the same sequence is
    // taken.
    if (L.bracketSeq && s.seq < L.bracketSeq) return;
    const LobbyStateTour &b = s.tour;
    LobbyTour &t = L.t;
    const u32 gen = t.gen;
    const int state = t.state, champ = t.champ;
    // For a large bracket STATE holds only a summary. The copy taken from BRACKET stays as it is,
    // and just the mode and places are updated.
    if (b.size > kLobbyTourSmall && b.state) {
        L.mode = kLobbyModeTour;
        if (b.entrantPlaces >= kLobbyEntrantsMin && b.entrantPlaces <= kLobbyEntrants) L.entrants = b.entrantPlaces;
        return;
    }
    L.mode = b.mode == kLobbyModeTour ? kLobbyModeTour : kLobbyModeVersus;
    L.entrants =
        b.entrantPlaces >= kLobbyEntrantsMin && b.entrantPlaces <= kLobbyEntrants ? b.entrantPlaces : kLobbyEntrantsMin;
    const bool sized = b.size == 2 || b.size == 4 || b.size == 8;
    // No tournament, or one that does not fit its bracket, clears the copy. The bound on `count`
    // also keeps the loops below within the record.
    if (!sized || b.count < 2 || b.count > b.size) {
        Tour_Clear(t);
        return;
    }
    Tour_Clear(t);
    t.state = b.state % 3;
    t.gen = b.gen;
    t.seed = b.seed;
    t.size = b.size;
    t.count = b.count;
    // A byte of 124 is 64 + 60: side bits 1 and 60 seconds.
    t.readySeconds = b.readyByte & kReadySecondsMask;
    t.readySides = b.readyByte >> kReadySidesShift;
    TakeMatchByte(t.cur, b.cur, t.size);
    TakeMatchByte(t.playing, b.playing, t.size);
    TakeMatchByte(t.choose, b.choose, t.size);
    t.champ = b.champ >= 0 && b.champ < t.count ? b.champ : -1;
    for (int e = 0; e < t.count; e++) {
        t.id[e] = b.id[e];
        memcpy(t.name[e], b.name[e], kLobbyName);
        // One bit for each entrant, the lowest for entrant 0.
        t.gone[e] = (b.out >> e) & 1;
        t.dropSecs[e] = b.back[e];
    }
    for (int p = 0; p < t.size; p++) t.leaf[p] = b.leaf[p] >= 0 && b.leaf[p] < t.count ? b.leaf[p] : -1;
    for (int m = 0; m < t.size - 1; m++) {
        const int w = b.win[m];
        // Tested for nobody first, as that value would fail the range check and become undecided.
        t.win[m] = w == kTourNobody ? kTourNobody : w >= 0 && w < t.count ? w : kTourUndecided;
        t.how[m] = b.how[m] <= kHowChosen ? b.how[m] : kHowUndecided;
    }
    Tour_LogChange(gen, state, champ);
}

void Tour_FromBracket(const LobbyBracket &b) {
    Lobby &L = R();
    if (b.size != 16 && b.size != 32) return;
    // The checks come before Tour_Clear, so a bad record leaves the present copy untouched. A draw
    // uses the smallest size that fits, so a bracket of 16 has 9 to 16 entrants.
    if (b.count <= b.size / 2 || b.count > b.size || b.count > b.records) return;
    if (b.state != kTourRunning && b.state != kTourOver) return;
    if (b.entrantPlaces < b.count || b.entrantPlaces > static_cast<u32>(b.records)) return;
    LobbyTour &t = L.t;
    const u32 gen = t.gen;
    const int state = t.state, champ = t.champ;
    Tour_Clear(t);
    L.mode = kLobbyModeTour;
    L.entrants = static_cast<int>(b.entrantPlaces);
    t.gen = b.gen;
    t.size = b.size;
    t.seed = b.seed;
    t.count = b.count;
    t.state = b.state;
    t.readySeconds = b.readyByte & kReadySecondsMask;
    t.readySides = b.readyByte >> kReadySidesShift;
    const auto match = [&](u8 v) { return v == kNoneByte || v >= t.size - 1 ? -1 : static_cast<int>(v); };
    t.cur = match(b.cur);
    t.playing = match(b.playing);
    t.choose = match(b.choose);
    t.champ = b.champ == kNoneByte || b.champ >= t.count ? -1 : b.champ;
    for (int e = 0; e < t.count; e++) {
        t.id[e] = b.e[e].id;
        memcpy(t.name[e], b.e[e].name, kLobbyName);
        t.gone[e] = b.e[e].out ? 1 : 0;
        t.dropSecs[e] = b.e[e].back;
    }
    for (int p = 0; p < t.size; p++) t.leaf[p] = b.leaf[p] < t.count ? b.leaf[p] : -1;
    for (int m = 0; m < t.size - 1; m++) {
        const u8 w = b.win[m];
        // kNobodyByte must be caught before the range check. kNoneByte is above any entrant count
        // and ends as undecided.
        t.win[m] = w == kNobodyByte ? kTourNobody : w < t.count ? w : kTourUndecided;
        t.how[m] = b.how[m] <= kHowChosen ? b.how[m] : kHowUndecided;
    }
    Tour_LogChange(gen, state, champ);
}

void Tour_ToState(LobbyState &s) {
    const Lobby &L = R();
    const LobbyTour &t = L.t;
    LobbyStateTour &b = s.tour;
    b = LobbyStateTour{};
    b.mode = static_cast<u8>(L.mode);
    b.entrantPlaces = static_cast<u8>(L.entrants);
    // A zeroed record would name entrant or match 0, so "none" is written out.
    b.cur = b.champ = b.playing = b.choose = -1;
    for (s8 &v : b.leaf) v = -1;
    for (s8 &v : b.win) v = -1;
    if (t.size < 2) return;
    b.state = static_cast<u8>(t.state);
    b.size = static_cast<u8>(t.size);
    b.count = static_cast<u8>(t.count);
    b.gen = t.gen;
    b.seed = t.seed;
    if (t.size > kLobbyTourSmall) return;  // the bracket travels in BRACKET records
    b.cur = static_cast<s8>(t.cur);
    b.champ = static_cast<s8>(t.champ);
    // Sent only while the match phase is on, so members see no match as playing outside it.
    b.playing = static_cast<s8>(L.phase ? t.playing : -1);
    b.choose = static_cast<s8>(t.choose);
    b.readyByte = static_cast<u8>(t.readySides << kReadySidesShift |
                                  (t.readySeconds < kReadySecondsMask ? t.readySeconds : kReadySecondsMask));
    for (int e = 0; e < t.count && e < kLobbyTourSmall; e++) {
        b.id[e] = t.id[e];
        memcpy(b.name[e], t.name[e], kLobbyName);
        if (t.gone[e]) b.out |= static_cast<u8>(1u << e);
        b.back[e] = static_cast<u8>(t.dropSecs[e] < kBackMax ? t.dropSecs[e] : kBackMax);
    }
    for (int p = 0; p < t.size; p++) b.leaf[p] = static_cast<s8>(t.leaf[p]);
    for (int m = 0; m < t.size - 1; m++) {
        b.win[m] = static_cast<s8>(t.win[m]);
        b.how[m] = static_cast<u8>(t.how[m]);
    }
}

void Tour_ToBracket(LobbyBracket &b, int records) {
    const Lobby &L = R();
    const LobbyTour &t = L.t;
    b = LobbyBracket{};
    b.records = records;
    // Lets a member order this bracket against STATE records.
    b.stateSeq = L.seq;
    b.gen = t.gen;
    b.seed = t.seed;
    b.state = static_cast<u8>(t.state);
    b.size = static_cast<u8>(t.size);
    b.count = static_cast<u8>(t.count);
    b.readyByte = static_cast<u8>(t.readySides << kReadySidesShift |
                                  (t.readySeconds < kReadySecondsMask ? t.readySeconds : kReadySecondsMask));
    // Any negative number becomes kNoneByte, so kTourNobody has to be told apart before the
    // winners are packed.
    const auto byte = [](int v) { return v < 0 ? kNoneByte : static_cast<u8>(v); };
    b.cur = byte(t.cur);
    b.champ = byte(t.champ);
    b.playing = byte(L.phase ? t.playing : -1);
    b.choose = byte(t.choose);
    b.entrantPlaces = static_cast<u32>(L.entrants);
    for (int e = 0; e < t.count && e < records; e++) {
        b.e[e].id = t.id[e];
        memcpy(b.e[e].name, t.name[e], kLobbyName);
        b.e[e].out = t.gone[e] ? 1 : 0;
        b.e[e].back = static_cast<u8>(t.dropSecs[e] < kBackMax ? t.dropSecs[e] : kBackMax);
    }
    // Positions and matches beyond the bracket are filled in too, so the record does not show
    // entrant 0 there.
    for (int p = 0; p < kLobbyEntrants; p++) b.leaf[p] = p < t.size ? byte(t.leaf[p]) : kNoneByte;
    for (int m = 0; m < kLobbyMatches; m++) {
        b.win[m] = m < t.size - 1 ? (t.win[m] == kTourNobody ? kNobodyByte : byte(t.win[m])) : kNoneByte;
        b.how[m] = m < t.size - 1 ? static_cast<u8>(t.how[m]) : 0;
    }
}

// Passing null brings back the real battle outcome.
void Tour_SetOutcomeForTest(int (*outcome)(int *)) { sOutcome = outcome ? outcome : Port_BattleOutcome; }
