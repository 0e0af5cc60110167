// The lobby owner: opening the lobby (by port, or announced by a room code through matchmaking),
// admission with the applicant's nonce, capabilities and rejoin tokens, the places and rules, chat,
// starting each match with a GO per participant and ending it, dropping members, the arrivals the
// matchmaking service reports, STATE broadcasts, closing, the goodbye at exit and forwarding ROUTE
// records between two member players. Game thread only.
#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "netplay/net_lobby_internal.h"
#include "port/core/env.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_match.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"
#include "port/online/room_discovery.h"

namespace {
constexpr u64 kGoRepeatMs = 500;
constexpr u64 kStateEveryMs = 1000;
// Changes made within 50 ms of the last broadcast are gathered into the next one.
constexpr u64 kStateDirtyMs = 50;
constexpr u64 kSilenceMs = 3600000;
constexpr u64 kConnectCheckMs = 40000;
// Far longer than the check needs, so it fires once for a match. LobbyOwner_MatchBegin clears the
// rest time for the next one.
constexpr u64 kConnectRestMs = 3600000;
constexpr u64 kArrivalRelayMs = 8000;
constexpr u64 kArrivalForgetMs = 60000;
constexpr u64 kClaimWithinMs = 15000;
constexpr u64 kOtherNoteMs = 60000;
constexpr int kRepeats = 3;
constexpr int kReadBurst = 256;
constexpr int kBattles = 5, kTimes = 5, kDelays = 8;
constexpr int kSpeedDefault = 114, kSpeedMin = 100, kSpeedMax = 150;
// Must stay in ascending order, because TableIndex picks the first entry not below the value.
constexpr int kSpeeds[] = {100, 105, 110, 114, 120, 125, 130, 140, 150};
constexpr int kRolls[] = {0, 2, 4, 6, 8, kLobbyRollAuto};
constexpr int kAutoRollWithDelay = 4;
constexpr int kCapClash = 0, kCapTour22 = 1, kCapTour34 = 2;
constexpr u32 kFnvBasis = 2166136261u, kFnvPrime = 16777619u;
constexpr const char *kNoStateList =
    "Lobbies need the game's state list (the .mem file beside the program): copy all the files of the release.";
constexpr const char *kKicked = "The lobby's owner removed you from the lobby.";
constexpr const char *kLost = "lost the connection to the lobby";
constexpr const char *kClosed = "You closed the lobby.";
constexpr int kNetEndLeft = 5;
constexpr const char *kSeen = "seen=";
constexpr const char *kRelayed = "relay=";

// Refuse answers kVerdictOk with "full": an acceptable applicant gets there only when no place or
// member record is free.
enum : int { kVerdictOk = 0, kVerdictVersion = 1, kVerdictData = 2 };

Lobby &R() { return LobbyR(); }
u64 Now() { return Lobby_NowMs(); }

bool Loopback() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::NetTestLoopback); }

// Member 0 is the owner itself and is skipped. Each repeat goes round all members, which spaces
// out the copies for any one of them.
void SendAll(const u8 *buf, int n, int repeats) {
    Lobby &L = R();
    for (int r = 0; r < repeats; r++)
        for (int k = 1; k < kLobbyPlaces; k++)
            if (L.m[k].on) Lobby_Send(buf, n, L.m[k].addr);
}

// One copy is enough, because an applicant that misses it greets again 200 ms later and gets
// another.
void SendNo(u32 reason, u32 nonce, const sockaddr_in &to) {
    u8 buf[kLobbyNoSize];
    Lobby_Send(buf, LobbyWire_EncodeNo({reason, nonce}, buf, sizeof buf), to);
}

// A null address means every member.
void SendClose(u32 reason, const char *note, const sockaddr_in *to) {
    LobbyNoted c{};
    c.word = reason;
    Lobby_Copy(c.note, sizeof c.note, note ? note : "");
    u8 buf[kLobbyCloseSize];
    const int n = LobbyWire_EncodeNoted(LobbyKind::Close, c, buf, sizeof buf);
    if (to) {
        for (int r = 0; r < kRepeats; r++) Lobby_Send(buf, n, *to);
    } else {
        SendAll(buf, n, kRepeats);
    }
}

int SeatOf(int k) {
    const Lobby &L = R();
    for (int i = 0; i < kLobbyPlaces; i++)
        if (L.slot[i] == k) return i;
    return -1;
}

// Members are recognised by their address, so one who comes back from a new address counts as a
// stranger until admitted.
int MemberAt(const sockaddr_in &from) {
    const Lobby &L = R();
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on && Lobby_SameAddr(L.m[k].addr, from)) return k;
    return -1;
}

bool Has(const LobbyMember &m, int cap) { return cap == kCapClash ? m.clash : cap == kCapTour22 ? m.tour22 : m.tour34; }

// A tournament offers two places more than its entrants, as far as the members' capabilities go: 8
// entrants ask for 10 places. Outside a tournament, or with one member lacking the first
// capability, the small size applies.
int SlotsFor(int entrants) {
    const Lobby &L = R();
    if (L.mode != kLobbyModeTour || !LobbyOwner_AllHave(kCapTour22)) return kLobbyPlacesSmall;
    const int wanted = entrants + 2;
    const int most = LobbyOwner_AllHave(kCapTour34) ? kLobbyPlaces : kLobbyPlacesMid;
    return wanted < most ? wanted : most;
}

// The rules word of the match: a tournament plays single battles.
u32 MatchRules(int ownerPlace) {
    const Lobby &L = R();
    const int battle = L.mode == kLobbyModeTour ? 0 : L.battle;
    // Battles 0 and 1 are types of their own. Battles 2, 3 and 4 are all type 2 with tp 0, 1 and
    // 2.
    const int type = battle < 2 ? battle : 2, tp = battle < 2 ? 0 : battle - 2;
    u32 w = NetIo_Rules(type, tp, L.time, L.speed);
    // Stored as 1, 2 or 3, so a field of 0 differs from every real place.
    w |= static_cast<u32>(ownerPlace + 1) << kNetRulesOwnerShift;
    if (L.matchLongBeamClash) w |= kNetRulesLongClash;
    if (L.matchTournamentResult) w |= kNetRulesTournament;
    return w;
}
// A chosen value is used as it is. Automatic becomes -2, or 4 when a delay has been set by hand.
int MatchRollback() {
    const Lobby &L = R();
    if (L.roll != kLobbyRollAuto) return L.roll;
    return L.delay ? kAutoRollWithDelay : -2;
}
// The setting is one above the delay itself: 1 to 7 mean 0 to 6, and 0 yields -2.
int MatchDelay() { return R().delay ? R().delay - 1 : -2; }

int OwnerPlace() {
    const Lobby &L = R();
    if (L.players[0] == 0) return 0;
    if (L.players[1] == 0) return 1;
    return 2;
}

// Says who gets a GO. In Versus that is everyone seated, in a tournament only the two players and
// the two chosen watchers.
bool Belongs(int k) {
    const Lobby &L = R();
    if (k == L.players[0] || k == L.players[1]) return true;
    if (L.mode == kLobbyModeTour) return k == L.watchers[0] || k == L.watchers[1];
    return SeatOf(k) >= 2;
}

// Builds the GO for one participant. Address fields stay empty where the other side is the owner,
// whose own record holds no address. The receiving member then uses the address it knows the owner
// by.
LobbyGo GoFor(int k) {
    const Lobby &L = R();
    LobbyGo g{};
    g.gen = L.gen;
    const int place = k == L.players[0] ? 0 : k == L.players[1] ? 1 : 2;
    g.role = place == 0 ? kLobbyRoleHost : place == 1 ? kLobbyRoleJoin : kLobbyRoleWatch;
    g.rules = MatchRules(OwnerPlace());
    g.rollback = MatchRollback();
    g.delay = MatchDelay();
    const int p1 = L.players[0], p2 = L.players[1];
    if (place == 0 && p2 > 0) {
        g.knock = L.m[p2].addr;
        g.knockSelf = L.m[p2].self;
    } else if (place == 1 && p1 > 0) {
        g.target = L.m[p1].addr;
        g.targetSelf = L.m[p1].self;
    } else if (place == 2 && k == 0 && p1 > 0) {
        g.target = L.m[p1].addr;
        g.targetSelf = L.m[p1].self;
    }
    // Set only if both players are members. That is also the one case in which
    // LobbyOwner_RouteRecv forwards between them.
    if (place < 2 && p1 > 0 && p2 > 0 && p1 != p2) g.opponentId = L.m[place == 0 ? p2 : p1].id;
    return g;
}

void SendGo(int k) {
    Lobby &L = R();
    u8 buf[kLobbyGoSize];
    Lobby_Send(buf, LobbyWire_EncodeGo(GoFor(k), buf, sizeof buf), L.m[k].addr);
    L.m[k].goSentMs = Now();
}

// ---- broadcasting ----
void BuildState(int k, LobbyState &s, int places) {
    // Most of a STATE is the same for all members, but the "you" id and the nonce belong to the
    // recipient, so it is built anew for each.
    const Lobby &L = R();
    s = LobbyState{};
    s.seq = L.seq;
    s.you = L.m[k].id;
    s.ownerId = L.ownerId;
    s.phase = static_cast<u32>(L.phase);
    s.gen = L.gen;
    s.rules = static_cast<u32>(L.battle) | static_cast<u32>(L.time) << 8 | static_cast<u32>(L.speed) << 16;
    const bool autoRoll = L.roll == kLobbyRollAuto;
    // During a match the value fixed at its start is shown. Between matches the rule counts only
    // if every member supports it.
    const bool clash = L.phase ? L.matchLongBeamClash : L.longBeamClash && LobbyOwner_AllHave(kCapClash);
    // Automatic sends 4 in the low byte along with its own bit, so a reader of the byte alone
    // still finds a usable number.
    s.rules2 = static_cast<u32>(autoRoll ? kAutoRollWithDelay : L.roll) | static_cast<u32>(L.delay) << 8 |
               (clash ? static_cast<u32>(kLobbyStateClashBit) : 0u) |
               (autoRoll ? static_cast<u32>(kLobbyStateAutoRollBit) : 0u);
    s.noteSeq = L.noteSeq;
    s.places = places;
    s.offered = static_cast<u32>(LobbyOwner_Slots());
    for (int i = 0; i < places; i++) {
        s.place[i].id = L.ids[i];
        s.place[i].ready = static_cast<u32>(L.ready[i]);
        memcpy(s.place[i].name, L.names[i], kLobbyName);
    }
    Lobby_Copy(s.note, sizeof s.note, L.note);
    Lobby_Copy(s.code, sizeof s.code, L.code);
    s.nonce = L.m[k].nonce;
    Tour_ToState(s);
}

void StateTo(int k) {
    Lobby &L = R();
    const LobbyMember &m = L.m[k];
    // The record is sized by what the recipient has said it can read. A member without the
    // tournament capabilities gets the small form.
    int places = kLobbyPlacesSmall;
    if (L.mode == kLobbyModeTour && m.tour22) places = m.tour34 ? kLobbyPlaces : kLobbyPlacesMid;
    static LobbyState s;
    BuildState(k, s, places);
    static u8 buf[kLobbyStateFull];
    Lobby_Send(buf, LobbyWire_EncodeState(s, buf, sizeof buf), m.addr);
    // A tournament larger than the small size is sent as a second record, and only to members who
    // received more than the small form.
    if (places > kLobbyPlacesSmall && L.t.size > kLobbyTourSmall) {
        static LobbyBracket b;
        Tour_ToBracket(b, places == kLobbyPlaces ? kLobbyEntrants : kLobbyTourMid);
        static u8 bb[kLobbyBracketFull];
        Lobby_Send(bb, LobbyWire_EncodeBracket(b, bb, sizeof bb), m.addr);
    }
    Tour_TokenSends(k, m.addr);
}

// ---- members ----
void MatchOver();

// Removes a member and settles what depended on it. The player flag and seat are read before the
// slot is cleared, and the member is switched off before LobbyOwner_RebuildPlaces, which empties
// the seats of absent members.
void Drop(int k, const char *reason, bool lost) {
    Lobby &L = R();
    LobbyMember &m = L.m[k];
    if (!m.on) return;
    const bool player = L.phase && (k == L.players[0] || k == L.players[1]);
    const int place = SeatOf(k);
    m.on = 0;
    for (int &w : L.watchers)
        if (w == k) w = -1;
    if (place >= 0) L.slot[place] = -1;
    LobbyOwner_RebuildPlaces();
    char note[kLobbyNamedNote];
    const int e = Tour_EntrantOf(m.id);
    // An entrant who lost the connection, is still in the running tournament and has a token keeps
    // its entry and may come back. Leaving or being removed gives the entry up.
    const bool held = lost && L.t.state == kTourRunning && e >= 0 && !L.t.gone[e] && !Tour_Lost(e) && L.t.hasTok[e];
    if (held) {
        Tour_MemberLost(e, true, place);
    } else {
        snprintf(note, sizeof note, "%s %s", m.name, reason);
        LobbyOwner_Note(note);
        if (L.t.state == kTourRunning && e >= 0 && !L.t.gone[e]) Tour_Gone(e);
    }
    L.dirty = 1;
    // Comes last so that the note just written goes out with the end of the match.
    if (player) LobbyOwner_MatchEnd(nullptr);
}

// Compares versions first, then capabilities, then game data. Differing fingerprints refuse the
// applicant. If the owner has none of its own the comparison is skipped, and a greeting without
// one is refused only when it is required.
int Verdict(const LobbyHello &h) {
    const Lobby &L = R();
    if (h.version != kLobbyVersion || h.protocol != NetIo_Version()) return kVerdictVersion;
    const int slots = LobbyOwner_Slots();
    if (L.mode == kLobbyModeTour &&
        ((slots > kLobbyPlacesSmall && !h.tour22) || (slots > kLobbyPlacesMid && !h.tour34)))
        return kVerdictVersion;
    u64 mine = 0;
    if (h.fpMark == kNetFpMark) {
        if (NetIo_Fingerprint(&mine) && mine != h.fp) return kVerdictData;
    } else if (NetIo_FingerprintRequired()) {
        return kVerdictData;
    }
    return kVerdictOk;
}

void Refuse(int verdict, u32 nonce, const sockaddr_in &from) {
    Lobby &L = R();
    if (verdict == kVerdictVersion) {
        SendNo(kLobbyNoVersion, nonce, from);
        const u64 now = Now();
        // An applicant may greet several times a second, so the note appears at most once a
        // minute. Zero means it has not been shown yet.
        if (!L.otherMs || now - L.otherMs >= kOtherNoteMs) {
            L.otherMs = now ? now : 1;
            LobbyOwner_Note("Someone with another version of the game tried to join.");
        }
    } else if (verdict == kVerdictData) {
        SendNo(kLobbyNoData, nonce, from);
    } else {
        SendNo(kLobbyNoFull, nonce, from);
    }
}

// Pairs a new member with an arrival matchmaking had announced, so the relay is not requested for
// someone already here. The address is compared first, then the member's own reported one. Failing
// both, the oldest waiting arrival is taken.
void ClaimArrival(int k) {
    Lobby &L = R();
    // Leaves claimed at 0, so an announcement that comes after the member can still be matched in
    // Arrivals.
    if (!L.pendCount) return;
    int hit = -1;
    for (int i = 0; i < L.pendCount && hit < 0; i++)
        if (L.pend[i].ip == L.m[k].addr.sin_addr.s_addr ||
            (L.m[k].self.sin_addr.s_addr && L.pend[i].ip == L.m[k].self.sin_addr.s_addr))
            hit = i;
    if (hit < 0) {
        hit = 0;
        for (int i = 1; i < L.pendCount; i++)
            if (L.pend[i].since < L.pend[hit].since) hit = i;
    }
    // The last entry fills the gap, so the order of the list has no meaning.
    L.pend[hit] = L.pend[--L.pendCount];
    L.m[k].claimed = 1;
}

void Hello(const u8 *pkt, int n, const sockaddr_in &from) {
    Lobby &L = R();
    LobbyHello h;
    if (!LobbyWire_DecodeHello(pkt, n, &h)) return;
    LobbyTour &t = L.t;
    static const u8 kZero[kLobbyTokenBytes] = {};
    const bool tokenGiven = h.hasToken && memcmp(h.token, kZero, sizeof kZero) != 0;
    // Index of the entrant this token belongs to, or -1. The tournament must be running and its
    // number must equal the token's.
    int back =
        tokenGiven && t.state == kTourRunning && h.tokenGen == t.gen ? Tour_TokenEntrant(h.tokenGen, h.token) : -1;
    if (back >= 0 && t.gone[back]) back = -1;
    // The larger capability is honoured only together with the smaller one, which the size choices
    // elsewhere take for granted.
    if (!h.tour22) h.tour34 = 0;
    // The entrant greets from a new address while its old one still sits in the lobby: the old one
    // counts as lost, which starts holding the place.
    if (back >= 0 && !t.dropMs[back] && h.version == kLobbyVersion)
        for (int k = 1; k < kLobbyPlaces; k++)
            if (L.m[k].on && L.m[k].id == t.id[back] && !Lobby_SameAddr(L.m[k].addr, from)) Drop(k, kLost, true);
    const int known = MemberAt(from);
    // A member greets again when its STATE was lost. It gets another one before any check, since a
    // full lobby would otherwise refuse somebody already in it.
    if (known >= 0) {
        L.m[known].heardMs = Now();
        StateTo(known);
        return;
    }
    int verdict = Verdict(h);
    const int slots = LobbyOwner_Slots();
    const bool versusMatch = L.phase && L.mode == kLobbyModeVersus;
    // Chooses where the search for a place begins: at 0 for a returning entrant, past the entrants
    // during a tournament, and at 2 during a Versus match so the players' places are tried last.
    const int start = back >= 0 ? 0 : t.state == kTourRunning ? L.entrants : versusMatch ? 2 : 0;
    int place = -1;
    for (int i = start; i < slots && place < 0; i++)
        if (L.slot[i] < 0) place = i;
    // In a running Versus match, places 0 and 1 are used if no other is free.
    for (int i = 0; versusMatch && i < slots && place < 0; i++)
        if (L.slot[i] < 0) place = i;
    int k = -1;
    for (int i = 1; i < kLobbyPlaces && k < 0; i++)
        if (!L.m[i].on) k = i;
    // The match in progress uses extended clashes, so a newcomer without them could not take part
    // in it.
    if (verdict == kVerdictOk && L.phase && L.matchLongBeamClash && !h.clash) verdict = kVerdictVersion;
    if (verdict != kVerdictOk || place < 0 || k < 0) {
        Refuse(verdict, h.nonce, from);
        return;
    }
    LobbyMember &m = L.m[k];
    // Cleared first, so chat numbers and match reports of an earlier member in this record do not
    // carry over.
    m = LobbyMember{};
    m.on = 1;
    // Ids count upwards and are not given out again within a lobby, unlike the record index k.
    m.id = ++L.nextId;
    m.addr = from;
    m.self = h.self;
    m.nonce = h.nonce;
    Lobby_Copy(m.name, sizeof m.name, h.name[0] ? h.name : "Player");
    m.clash = h.clash;
    m.tour22 = h.tour22;
    m.tour34 = h.tour34;
    m.heardMs = m.joinedMs = Now();
    L.slot[place] = k;
    Relay_Permit(NetIo_Sock(), &from);
    ClaimArrival(k);
    LobbyOwner_RebuildPlaces();
    char note[kLobbyNamedNote];
    snprintf(note, sizeof note, "%s joined the lobby", m.name);
    LobbyOwner_Note(note);
    if (back >= 0) {
        // The returning entrant goes back to the place it had, and whoever sits there moves to the
        // place just found.
        if (t.dropMs[back] && t.dropPlace[back] >= 0 && t.dropPlace[back] < kLobbyPlaces && t.dropPlace[back] != place)
            LobbyOwner_Swap(place, t.dropPlace[back]);
        t.dropMs[back] = 0;
        t.dropSecs[back] = 0;
        t.dropPlace[back] = -1;
        // Ties the entry to the new member id. The token drawn next replaces the one just used.
        t.id[back] = m.id;
        Lobby_RandomBytes(t.tok[back], kLobbyTokenBytes);
        t.hasTok[back] = 1;
        snprintf(note, sizeof note, "%s is back in the tournament", m.name);
        LobbyOwner_Note(note);
        fprintf(stderr, "qor: lobby: entrant %d back by its token (a new one drawn)\n", back);
    } else if (tokenGiven) {
        m.forgetLeft = 10;
        fprintf(stderr,
                "qor: lobby: a greeting with a rejoin token that is no entrant's now: a member as any other, "
                "told to forget it\n");
    }
    LobbyOwner_RebuildPlaces();
    // The STATE has to go before the GO: a member still connecting accepts nothing but NO and
    // STATE.
    LobbyOwner_StateAll();
    if (L.phase && Belongs(k)) SendGo(k);
}

void Alive(int k, const u8 *pkt, int n) {
    Lobby &L = R();
    LobbyAlive a;
    if (!LobbyWire_DecodeAlive(pkt, n, &a)) return;
    LobbyMember &m = L.m[k];
    m.goGen = a.goGen;
    m.inGen = a.inGen;
    m.connected = a.connected != 0;
    // A result outside the known range is ignored and the previous one stays.
    if (a.hasResult && a.res >= kResNone && a.res <= kResNoWinner) {
        m.resGen = a.resGen;
        m.res = a.res;
    }
    // Records that this member has really been in the match. Without it MatchTimers could not tell
    // a player who left from one still starting.
    if (L.phase && m.inGen == L.gen) m.wasIn = 1;
    // A confirmation counts only for the tournament and match now being waited on, so a late one
    // for the previous match has no effect.
    if (a.hasConfirm && L.t.state == kTourRunning && a.tourGen == L.t.gen &&
        static_cast<int>(a.matchReady >> 1) == L.t.cur)
        Tour_ReadySet(k, static_cast<int>(a.matchReady & 1), Now());
    const int ready = a.ready ? 1 : 0;
    // ALIVE comes every second, so the places are rebuilt and a STATE requested only on a change.
    if (ready != m.ready) {
        m.ready = ready;
        LobbyOwner_RebuildPlaces();
        L.dirty = 1;
    }
}

void Chat(int k, const u8 *pkt, int n) {
    LobbyChat c;
    if (!LobbyWire_DecodeChat(pkt, n, &c)) return;
    LobbyMember &m = R().m[k];
    // Members send each line three times. The first copy is passed on, the others stop here.
    if (c.seq <= m.chatSeq) return;
    m.chatSeq = c.seq;
    char name[kLobbyName];
    Lobby_Copy(name, sizeof name, m.name);
    LobbyOwner_Say(name, c.text);
}

// ---- rules ----
int Cycle(int value, int step, int count) { return ((value + (step > 0 ? 1 : -1)) % count + count) % count; }

// Finds the table position for a value that need not be in it. Speed 117 gives the position of
// 120, so a step up leads to 125 and a step down to 114. Past the end, the last entry is used.
int TableIndex(const int *table, int count, int value) {
    for (int i = 0; i < count; i++)
        if (table[i] >= value) return i;
    return count - 1;
}

// Changes one rule by one step. A refused change returns at once, while an applied one breaks out
// of the switch to reach the broadcast flag and the log.
void Rule(int rule, int step) {
    Lobby &L = R();
    char note[kLobbyNamedNote];
    switch (rule) {
    case LOBBY_RULE_BATTLE:
        if (L.mode != kLobbyModeVersus) return;
        // Cycle moves one position and wraps at both ends: from 0 downwards with five battles, (-1
        // % 5 + 5) % 5 gives 4.
        L.battle = Cycle(L.battle, step, kBattles);
        break;
    case LOBBY_RULE_TIME: L.time = Cycle(L.time, step, kTimes); break;
    case LOBBY_RULE_SPEED: {
        constexpr int count = static_cast<int>(sizeof kSpeeds / sizeof kSpeeds[0]);
        L.speed = kSpeeds[Cycle(TableIndex(kSpeeds, count, L.speed), step, count)];
        break;
    }
    case LOBBY_RULE_ROLLBACK: {
        constexpr int count = static_cast<int>(sizeof kRolls / sizeof kRolls[0]);
        L.roll = kRolls[Cycle(TableIndex(kRolls, count, L.roll), step, count)];
        // Choosing automatic clears the delay. A delay set afterwards stays, and MatchRollback
        // then uses 4.
        if (L.roll == kLobbyRollAuto) L.delay = 0;
        break;
    }
    case LOBBY_RULE_DELAY: L.delay = Cycle(L.delay, step, kDelays); break;
    case LOBBY_RULE_MODE:
        if (L.t.state == kTourRunning) return;
        if (L.mode == kLobbyModeTour) {
            // Versus has no places past the small size, so anyone seated there must be moved or
            // removed first.
            for (int i = kLobbyPlacesSmall; i < kLobbyPlaces; i++)
                if (L.slot[i] >= 0) {
                    LobbyOwner_Note("Free the extra tournament places before switching to Versus.");
                    return;
                }
            L.mode = kLobbyModeVersus;
            Tour_Clear(L.t);
        } else {
            L.mode = kLobbyModeTour;
            if (!LobbyOwner_AllHave(kCapTour22) && L.entrants > kLobbyPlacesSmall) L.entrants = kLobbyPlacesSmall;
        }
        break;
    case LOBBY_RULE_ENTRANTS: {
        if (L.mode != kLobbyModeTour || L.t.state == kTourRunning) return;
        const int most = !LobbyOwner_AllHave(kCapTour22)   ? kLobbyPlacesSmall
                         : !LobbyOwner_AllHave(kCapTour34) ? kLobbyPlacesMid
                                                           : kLobbyEntrants;
        // A capacity outside the current limits, for instance after a member with fewer
        // capabilities joined, is first brought to the maximum.
        int e = L.entrants < kLobbyEntrantsMin || L.entrants > most ? most : L.entrants;
        e = kLobbyEntrantsMin + Cycle(e - kLobbyEntrantsMin, step, most - kLobbyEntrantsMin + 1);
        // Checked with the new capacity before it is stored, so no occupied place falls outside
        // the lobby.
        const int places = SlotsFor(e);
        for (int i = places; i < kLobbyPlaces; i++)
            if (L.slot[i] >= 0) {
                LobbyOwner_Note("Free the extra tournament places before lowering the capacity.");
                return;
            }
        L.entrants = e;
        break;
    }
    case LOBBY_RULE_BEAM_CLASH:
        if (L.mode != kLobbyModeVersus) return;
        // The wish is kept even if somebody lacks support. BuildState and LobbyOwner_MatchBegin
        // apply it only when everyone has it.
        L.longBeamClash = !L.longBeamClash;
        if (L.longBeamClash && !LobbyOwner_AllHave(kCapClash))
            LobbyOwner_Note("Extended clashes need every player and spectator to update.");
        break;
    default: return;
    }
    (void)note;
    L.dirty = 1;
    char text[256];
    Lobby_RulesText(text, sizeof text);
    fprintf(stderr, "qor: lobby: rules %s\n", text);
}

void LobbyOff() {
    Lobby &L = R();
    L.on = kLobbyRoleNone;
    L.state = L.error[0] ? kLobbyStClosed : kLobbyStOff;
    if (L.byCode) Match_Cancel();
    if (!Lobby_SessionOn()) NetIo_Close();
    Lobby_ViewUpdate(true);
}

// Returns the lobby from match to waiting and tells the members. It is reached from several ends
// of a match, and a second call stops at the phase test.
void MatchOver() {
    Lobby &L = R();
    L.endAsked = 0;
    if (!L.phase) return;
    L.phase = 0;
    // The tournament match is still marked as being played, so it goes back to be played again.
    if (L.t.playing >= 0) {
        LobbyOwner_Note("The match will be played again.");
        L.t.playing = -1;
    }
    LobbyNoted b{};
    // The BACK names the match, which lets a member ignore it when it is already in a later one.
    b.word = L.gen;
    Lobby_Copy(b.note, sizeof b.note, L.note);
    u8 buf[kLobbyBackSize];
    SendAll(buf, LobbyWire_EncodeNoted(LobbyKind::Back, b, buf, sizeof buf), kRepeats);
    L.players[0] = L.players[1] = L.watchers[0] = L.watchers[1] = -1;
    L.dirty = 1;
    fprintf(stderr, "qor: lobby: match %u is over: back to the lobby\n", L.gen);
}

// ---- arrivals reported by matchmaking (a lobby announced by code) ----
u32 Fnv(const char *text) {
    u32 h = kFnvBasis;
    for (; *text; text++) h = (h ^ static_cast<u8>(*text)) * kFnvPrime;
    return h;
}

// Reads the host part up to the colon and ignores the port.
bool IpOf(const char *text, u32 *ip) {
    char host[INET_ADDRSTRLEN];
    int n = 0;
    while (text[n] && text[n] != ':' && n < static_cast<int>(sizeof host) - 1) {
        host[n] = text[n];
        n++;
    }
    host[n] = 0;
    in_addr a{};
    if (inet_pton(AF_INET, host, &a) != 1) return false;
    *ip = a.s_addr;
    return true;
}

// Handles matchmaking's list of those who want to come in. Each new "seen=" entry is either
// matched with a member who has just joined or put on the waiting list.
void Arrivals(char (*texts)[kMatchWatcherText], int count) {
    Lobby &L = R();
    const u64 now = Now();
    for (int i = 0; i < count; i++) {
        texts[i][kMatchWatcherText - 1] = 0;
        const char *t = texts[i];
        u32 ip;
        if (strncmp(t, kSeen, strlen(kSeen)) != 0 || !IpOf(t + strlen(kSeen), &ip)) continue;
        // The entry is remembered by the text before it, or by itself if it comes first. A changed
        // "seen=" address after the same text is therefore not treated as a new arrival.
        const u32 hash = Fnv(i > 0 ? texts[i - 1] : t);
        bool told = false;
        for (int j = 0; j < L.toldCount; j++) told = told || L.told[j] == hash;
        if (told) continue;
        if (L.toldCount < kLobbyTold) L.told[L.toldCount++] = hash;
        bool pending = false;
        for (int j = 0; j < L.pendCount; j++) pending = pending || L.pend[j].ip == ip;
        if (pending) continue;
        int claimed = -1;
        // Somebody who joined in the last 15 seconds and is not yet matched is taken to be this
        // arrival.
        for (int k = 1; k < kLobbyPlaces && claimed < 0; k++)
            if (L.m[k].on && !L.m[k].claimed && now - L.m[k].joinedMs <= kClaimWithinMs) claimed = k;
        if (claimed > 0) L.m[claimed].claimed = 1;
        else if (L.pendCount < kLobbyPending) L.pend[L.pendCount++] = {ip, now};
    }
}

void PendingArrivals() {
    Lobby &L = R();
    const u64 now = Now();
    // The index moves on only when an entry stays, because a removed one is replaced by the last.
    for (int i = 0; i < L.pendCount;) {
        bool arrived = false;
        for (int k = 1; k < kLobbyPlaces; k++)
            arrived = arrived || (L.m[k].on && L.m[k].addr.sin_addr.s_addr == L.pend[i].ip);
        if (arrived || now - L.pend[i].since > kArrivalForgetMs) {
            L.pend[i] = L.pend[--L.pendCount];
            continue;
        }
        // Eight seconds of waiting without a member at that address suggests the direct way is
        // blocked. The relay is asked for once per lobby.
        if (now - L.pend[i].since > kArrivalRelayMs && !L.relayAsked && !Relay_Active()) {
            L.relayAsked = 1;
            fprintf(stderr,
                    "qor: lobby: a member has not reached this side in eight seconds: a relay address is "
                    "asked for\n");
            Match_RelayAsk();
        }
        i++;
    }
}

void RelayPermits(char (*texts)[kMatchWatcherText], int count) {
    Lobby &L = R();
    const int gen = Match_RelayGen();
    // Works once for each new relay address. Members present and everyone on the list are then
    // given permission.
    if (gen == L.relayGenSeen) return;
    L.relayGenSeen = gen;
    const int sock = NetIo_Sock();
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on) Relay_Permit(sock, &L.m[k].addr);
    for (int i = 0; i < count; i++) {
        const char *t = texts[i];
        if (strncmp(t, kRelayed, strlen(kRelayed)) == 0) continue;
        if (strncmp(t, kSeen, strlen(kSeen)) == 0) t += strlen(kSeen);
        u32 ip;
        if (!IpOf(t, &ip)) continue;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = ip;
        Relay_Permit(sock, &a);
    }
    fprintf(stderr,
            "qor: lobby: the relay address is there: members who cannot reach this side directly come "
            "through it\n");
}

// Looks after a lobby announced by code: picks up the code, reacts to failure and follows the
// arrivals. It rests while a session is on.
void CodeTimers() {
    Lobby &L = R();
    if (!L.byCode || Lobby_SessionOn()) return;
    MatchStatus st;
    Match_Poll(&st);
    // Covers the first code and any later change. The lobby counts as open from here.
    if (st.code[0] && strncmp(st.code, L.code, sizeof L.code) != 0) {
        Lobby_Copy(L.code, sizeof L.code, st.code);
        LobbyWire_CleanText(L.code);
        fprintf(stderr, "qor: lobby: code '%s'\n", L.code);
        L.state = kLobbyStIn;
        L.dirty = 1;
        Lobby_ViewUpdate(true);
    }
    if (st.state == kMatchFailed) {
        // Failure is fatal only before a code was received. Afterwards the lobby stays open for
        // its members.
        if (L.state == kLobbyStConnecting) {
            Lobby_Fail(st.error[0] ? st.error : "The room code could not be had.");
            LobbyOff();
        }
        return;
    }
    if (st.state < kMatchHosting || Match_SocketBusy()) return;
    static char texts[kMatchWatchersMax][kMatchWatcherText];
    u32 gen = 0;
    const int count = Match_Watchers(texts, kMatchWatchersMax, &gen);
    NetIo_WatchService();
    // The list is examined when it changes, but the waiting times below must be checked on every
    // call.
    if (gen != L.watchGen) {
        L.watchGen = gen;
        Arrivals(texts, count);
    }
    PendingArrivals();
    RelayPermits(texts, count);
}

void MatchTimers() {
    Lobby &L = R();
    if (!L.phase) return;
    const u64 now = Now();
    for (int s = 0; s < 2; s++) {
        const int k = L.players[s];
        // Skips the owner, whose own match reports its end through LobbyOwner_SessionEnded.
        if (k <= 0 || !L.m[k].on) continue;
        if (L.m[k].wasIn && L.m[k].inGen != L.gen) {
            char note[kLobbyNamedNote];
            snprintf(note, sizeof note, "%s's match ended (their game left it).", L.m[k].name);
            // Cleared so that the same departure is not announced again while the owner's session
            // is still ending.
            L.m[k].wasIn = 0;
            LobbyOwner_MatchEnd(note);
            return;
        }
    }
    // Repeats the GO every 500 ms until the member's ALIVE names this match. A watcher who resets
    // its number for another try is served here as well.
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on && Belongs(k) && L.m[k].goGen != L.gen && now - L.m[k].goSentMs >= kGoRepeatMs) SendGo(k);
    // After 40 seconds both players must report a connection, the owner through its own session
    // and a member through ALIVE. Otherwise the match is ended.
    if (now - L.goMs >= kConnectCheckMs && now >= L.connectRestMs) {
        bool unconnected = false;
        for (int s = 0; s < 2; s++) {
            const int k = L.players[s];
            if (k == 0) unconnected = unconnected || !NetIo_Connected();
            else if (k > 0) unconnected = unconnected || !L.m[k].connected;
        }
        if (unconnected) {
            L.connectRestMs = now + kConnectRestMs;
            LobbyOwner_MatchEnd("The two players could not connect to each other.");
        }
    }
}
}  // namespace

// ---- shared with the other parts ----
bool LobbyOwner_AllHave(int cap) {
    const Lobby &L = R();
    // The owner is left out because it has every capability, so a lobby without members gives
    // true.
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on && !Has(L.m[k], cap)) return false;
    return true;
}

int LobbyOwner_Slots() {
    const Lobby &L = R();
    return SlotsFor(L.entrants);
}

int LobbyOwner_MemberById(u32 id) {
    const Lobby &L = R();
    // Id 0 marks an empty place and must not match a record.
    if (!id) return -1;
    for (int k = 0; k < kLobbyPlaces; k++)
        if (L.m[k].on && L.m[k].id == id) return k;
    return -1;
}

// The slots are the source, and ids, ready flags and names are copies for the STATE and the view.
// It has to run after any change to a slot, a name or a ready flag.
void LobbyOwner_RebuildPlaces() {
    Lobby &L = R();
    for (int i = 0; i < kLobbyPlaces; i++) {
        const int k = L.slot[i];
        if (k >= 0 && k < kLobbyPlaces && L.m[k].on) {
            L.ids[i] = L.m[k].id;
            L.ready[i] = L.m[k].ready;
            memcpy(L.names[i], L.m[k].name, kLobbyName);
        } else {
            L.slot[i] = -1;
            L.ids[i] = 0;
            L.ready[i] = 0;
            memset(L.names[i], 0, kLobbyName);
        }
    }
    L.dirty = 1;
}

void LobbyOwner_Swap(int a, int b) {
    Lobby &L = R();
    if (a < 0 || b < 0 || a >= kLobbyPlaces || b >= kLobbyPlaces || a == b) return;
    // Either place may be empty, in which case the swap is a plain move.
    const int k = L.slot[a];
    L.slot[a] = L.slot[b];
    L.slot[b] = k;
    LobbyOwner_RebuildPlaces();
}

void LobbyOwner_Note(const char *text) {
    Lobby &L = R();
    Lobby_Copy(L.note, sizeof L.note, text ? text : "");
    LobbyWire_CleanText(L.note);
    // Raised even for the same text, so members show a repeated event again.
    L.noteSeq++;
    Lobby_AddLog("", L.note);
    fprintf(stderr, "qor: lobby: note: %s\n", L.note);
    L.dirty = 1;
}

void LobbyOwner_StateFor(int k, LobbyState &s, int places) { BuildState(k, s, places); }

void LobbyOwner_StateAll() {
    Lobby &L = R();
    // One number covers the whole round. A STATE sent singly to a member who greets again reuses
    // it, and the member accepts an equal number.
    L.seq++;
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on) StateTo(k);
    L.dirty = 0;
    L.stateMs = Now();
}

// Starts a match between the members in places 0 and 1. Returns 0 without changing anything if one
// is running, a place is empty or a session is still on.
int LobbyOwner_MatchBegin() {
    Lobby &L = R();
    if (L.phase || L.slot[0] < 0 || L.slot[1] < 0 || Lobby_SessionOn()) return 0;
    L.gen++;
    // Fixed for the length of the match, so later joins or rule changes do not alter what the
    // players were told.
    L.matchLongBeamClash = L.mode == kLobbyModeVersus && L.longBeamClash && LobbyOwner_AllHave(kCapClash);
    L.players[0] = L.slot[0];
    L.players[1] = L.slot[1];
    L.watchers[0] = L.watchers[1] = -1;
    L.matchTournamentResult = 0;
    if (L.mode == kLobbyModeTour) {
        L.matchTournamentResult = LobbyOwner_AllHave(kCapTour22);
        int w = 0;
        // In a tournament the owner comes first among the two watchers, unless it is playing.
        if (L.players[0] != 0 && L.players[1] != 0) L.watchers[w++] = 0;
        const auto take = [&](int from, int to) {
            for (int i = from; i < to && w < 2; i++) {
                const int k = L.slot[i];
                if (k > 0 && k != L.players[0] && k != L.players[1]) L.watchers[w++] = k;
            }
        };
        // Places past the entrants are preferred, then waiting entrants. With 4 entrants, places 4
        // and up are tried before 2 and 3.
        take(L.entrants, kLobbyPlaces);
        take(2, L.entrants < kLobbyPlaces ? L.entrants : kLobbyPlaces);
    }
    L.phase = 1;
    L.goMs = Now();
    L.connectRestMs = 0;
    char note[kLobbyNamedNote];
    snprintf(note, sizeof note, "Match %u: %s vs %s", L.gen, L.m[L.players[0]].name, L.m[L.players[1]].name);
    LobbyOwner_Note(note);
    Lobby_LogPlaces();
    // Clears the reports from the last match before the first GO, otherwise MatchTimers could
    // judge the new one by them.
    for (int k = 1; k < kLobbyPlaces; k++) {
        L.m[k].connected = L.m[k].wasIn = 0;
        L.m[k].goSentMs = 0;
    }
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on && Belongs(k)) SendGo(k);
    LobbyOwner_StateAll();
    if (Lobby_Quiet()) return 1;
    // The owner takes part by the same rules as a member, as player or as watcher, but its GO is
    // applied directly instead of being sent.
    const LobbyGo own = GoFor(0);
    const sockaddr_in *target = own.target.sin_port ? &own.target : nullptr;
    NetIo_Go(static_cast<int>(own.role), target, own.targetSelf.sin_port ? &own.targetSelf : nullptr,
             own.knock.sin_port ? &own.knock : nullptr, own.knockSelf.sin_port ? &own.knockSelf : nullptr, own.rules,
             own.rollback, own.delay);
    fprintf(stderr, "qor: lobby: match %u: %s\n", L.gen,
            own.role == kLobbyRoleHost   ? "hosting it (player 1)"
            : own.role == kLobbyRoleJoin ? "joining it (player 2)"
                                         : "watching it");
    return 1;
}

// Ends the match with a new note, or with the current one when given null. Without a session the
// lobby returns at once.
void LobbyOwner_MatchEnd(const char *note) {
    Lobby &L = R();
    if (note) LobbyOwner_Note(note);
    if (Lobby_SessionOn()) {
        // The lobby returns once the session has gone (Lobby_SessionLeaving). A session still
        // starting forgets the end when it begins: the timers ask again.
        NetIo_End(kNetEndNoted, note ? note : L.note);
        L.endAsked = 1;
        return;
    }
    MatchOver();
}

void LobbyOwner_Create(const LobbyCreate &c) {
    Lobby &L = R();
    if (L.on || Lobby_SessionOn()) return;
    const char *blocked = Port_OnlineBlocked();
    if (!Lobby_SessionCan() || blocked) {
        L = Lobby{};
        Lobby_Fail(blocked ? blocked : kNoStateList);
        Lobby_ViewUpdate(true);
        return;
    }
    Lobby_RegisterGoodbye();
    // The tournament number survives from lobby to lobby, so a token from an earlier tournament
    // does not fit the number of the next.
    const u32 keepGen = L.t.gen;
    L = Lobby{};
    L.t.gen = keepGen;
    const int wanted = c.byCode ? 0 : c.port;
    const int bound = Loopback() ? NetIo_OpenLoopback(wanted) : NetIo_Open(wanted);
    if (bound < 0) {
        char text[96];
        snprintf(text, sizeof text, "Port %d cannot be used (another program has it?).", c.port);
        Lobby_Fail(text);
        Lobby_ViewUpdate(true);
        return;
    }
    L.on = kLobbyRoleOwner;
    // A lobby by code is not open until CodeTimers receives the code. One by port is open at once.
    L.state = c.byCode ? kLobbyStConnecting : kLobbyStIn;
    L.port = bound;
    L.byCode = c.byCode ? 1 : 0;
    // The double remainder also brings negative input into range: -1 becomes 4.
    L.battle = ((c.battle % kBattles) + kBattles) % kBattles;
    L.time = ((c.time % kTimes) + kTimes) % kTimes;
    L.speed = c.speed >= kSpeedMin && c.speed <= kSpeedMax ? c.speed : kSpeedDefault;
    L.roll = c.roll >= 0 && c.roll <= kLobbyRollAuto ? c.roll : kLobbyRollAuto;
    // A delay is kept only with a chosen rollback. Automatic starts with 0.
    L.delay = c.delay >= 0 && c.delay < kDelays && L.roll != kLobbyRollAuto ? c.delay : 0;
    L.mode = kLobbyModeVersus;
    L.entrants = kLobbyEntrants;
    L.longBeamClash = 0;
    for (int &s : L.slot) s = -1;
    L.players[0] = L.players[1] = L.watchers[0] = L.watchers[1] = -1;
    Tour_Clear(L.t);
    LobbyMember &own = L.m[0];
    own.on = 1;
    own.id = 1;
    Lobby_Copy(own.name, sizeof own.name, NetIo_MyName());
    LobbyWire_CleanText(own.name);
    own.clash = own.tour22 = own.tour34 = 1;
    own.heardMs = own.joinedMs = Now();
    // The owner holds id 1, so the first member admitted gets 2.
    L.nextId = 1;
    L.ownerId = L.myId = 1;
    L.slot[0] = 0;
    LobbyOwner_RebuildPlaces();
    if (L.byCode) {
        Relay_Close(NetIo_Sock());
        KrvDiscovery_CreatePrivacy(c.listed, c.tournament);
        Match_Begin(kMatchLobby, NetIo_Sock(), bound, nullptr, own.name, NetIo_Version());
    }
    fprintf(stderr, "qor: lobby: made%s, on port %d\n", L.byCode ? " (a room code is asked for)" : "", bound);
    Lobby_LogPlaces();
    Lobby_ViewUpdate(true);
}

void LobbyOwner_Say(const char *name, const char *text) {
    Lobby &L = R();
    char line[kLobbyTextMax + 1];
    Lobby_Copy(line, sizeof line, text ? text : "");
    // Control bytes never reach the log, the ring or the members.
    LobbyWire_CleanText(line);
    Lobby_AddChat(name, line);
    // Counted up before sending, so the first line is number 1. Members start at 0 and take
    // anything higher.
    L.sayingSeq++;
    Lobby_AddLog(name, line);
    fprintf(stderr, "qor: lobby: chat: %s: %s\n", name, line);
    LobbySaid s{};
    s.seq = L.sayingSeq;
    Lobby_Copy(s.name, sizeof s.name, name);
    Lobby_Copy(s.text, sizeof s.text, line);
    u8 buf[kLobbySaidHead + kLobbyTextMax];
    SendAll(buf, LobbyWire_EncodeSaid(s, buf, sizeof buf), kRepeats);
}

void LobbyOwner_Say(const char *text) { LobbyOwner_Say(R().m[0].name, text); }

void LobbyOwner_Do(int what, int a, int b) {
    Lobby &L = R();
    switch (what) {
    case LOBBY_START:
        if (L.mode == kLobbyModeTour) Tour_Start();
        else if (L.ids[0] && L.ids[1]) LobbyOwner_MatchBegin();
        break;
    case LOBBY_BACK:
        if (L.phase) LobbyOwner_MatchEnd("The owner went back to the lobby.");
        break;
    case LOBBY_KICK: {
        if (a < 0 || a >= kLobbyPlaces) break;
        // The argument is a place, not a member. An empty place and the owner's own are refused by
        // the next test.
        const int k = L.slot[a];
        if (k <= 0 || !L.m[k].on) break;
        SendClose(kLobbyCloseKicked, kKicked, &L.m[k].addr);
        Drop(k, "was removed from the lobby", false);
        break;
    }
    case LOBBY_MOVE: {
        const int slots = LobbyOwner_Slots();
        // No moves during a match, and both places must lie within those currently offered.
        if (L.phase || a == b || a < 0 || b < 0 || a >= slots || b >= slots) break;
        LobbyOwner_Swap(a, b);
        Lobby_LogPlaces();
        break;
    }
    case LOBBY_RULE:
        if (!L.phase) Rule(a, b);
        break;
    case LOBBY_READY:
        if (L.mode == kLobbyModeTour && L.t.state == kTourRunning) {
            Tour_ReadySet(0, a, Now());
        } else {
            L.m[0].ready = a ? 1 : 0;
            LobbyOwner_RebuildPlaces();
        }
        break;
    case LOBBY_TOUR_NEW: Tour_New(); break;
    case LOBBY_TOUR_CALLOFF: Tour_CallOff(); break;
    case LOBBY_TOUR_CHOOSE: Tour_Choose(b); break;
    default: break;
    }
}

void LobbyOwner_Close() {
    Lobby &L = R();
    // Stays set while a running session ends. LobbyOwner_SessionLeaving then repeats the CLOSE,
    // and LobbyOwner_SessionEnded ends the role.
    L.closing = 1;
    fprintf(stderr, "qor: lobby: the owner closes the lobby\n");
    SendClose(kLobbyCloseClosed, "", nullptr);
    if (Lobby_SessionOn()) NetIo_End(kNetEndLeft, kClosed);
    else LobbyOff();
}

void LobbyOwner_Packet(const u8 *pkt, int n, const sockaddr_in &from, LobbyKind kind) {
    // A greeting is the one lobby record accepted from an unknown address. Everything else needs a
    // member there.
    if (kind == LobbyKind::Hello) {
        Hello(pkt, n, from);
        return;
    }
    const int k = MemberAt(from);
    if (k < 0) return;
    Lobby &L = R();
    L.m[k].heardMs = Now();
    switch (kind) {
    case LobbyKind::Alive: Alive(k, pkt, n); break;
    case LobbyKind::Leave: {
        u32 id;
        if (LobbyWire_DecodeWord(LobbyKind::Leave, pkt, n, &id)) Drop(k, "left the lobby", false);
        break;
    }
    case LobbyKind::Chat: Chat(k, pkt, n); break;
    default: break;
    }
}

void LobbyOwner_Stranger(const u8 *pkt, int n, const sockaddr_in &from, int kind) {
    NetKind k;
    if (!NetWire_Header(pkt, n, &k)) return;
    // An ordinary game greeting that carries the lobby mark in bytes 12 to 15, or a spectator's
    // greeting, is answered with an invitation. A greeting without the mark gets an
    // acknowledgement whose word is zero.
    if (k == NetKind::SpecHello || (k == NetKind::Hello && n > 15 && [&] {
            const u32 mark = pkt[12] | pkt[13] << 8 | pkt[14] << 16 | static_cast<u32>(pkt[15]) << 24;
            return mark == kNetLobbyCap;
        }())) {
        u8 buf[kLobbyInviteSize];
        Lobby_Send(buf, LobbyWire_EncodeWord(LobbyKind::Invite, kLobbyVersion, buf, sizeof buf), from);
    } else if (k == NetKind::Hello && n >= 12) {
        u8 buf[12];
        if (NetWire_EncodeHeader(NetKind::HelloAck, buf, sizeof buf) > 0) {
            memset(buf + kNetHeader, 0, 4);
            Lobby_Send(buf, sizeof buf, from);
        }
    }
    (void)kind;
}

void LobbyOwner_Read() {
    Lobby &L = R();
    if (NetIo_Sock() < 0 || Match_SocketBusy()) return;
    if (L.byCode) {
        MatchStatus st;
        Match_Poll(&st);
        // While matchmaking is still searching, the packets on the socket are left unread here.
        if (st.state == kMatchSearching) return;
    }
    // Large enough for a whole routed record (a datagram longer than the buffer would be cut).
    static u8 pkt[kLobbyRouteHead + kLobbyRouteMax + 64];
    sockaddr_in from{};
    for (int i = 0; i < kReadBurst && L.on == kLobbyRoleOwner; i++) {
        const int n = NetIo_Recv(pkt, sizeof pkt, &from);
        if (n <= 0) break;
        NetKind kind;
        if (!NetWire_Header(pkt, n, &kind)) continue;
        if (NetWire_Class(kind) == NetClass::Lobby) LobbyOwner_Packet(pkt, n, from, static_cast<LobbyKind>(kind));
        else if (kind == NetKind::Hello || kind == NetKind::SpecHello)
            LobbyOwner_Stranger(pkt, n, from, static_cast<int>(kind));
    }
}

void LobbyOwner_Timers() {
    Lobby &L = R();
    Tour_ResultWatch();
    CodeTimers();
    // CodeTimers can close the lobby, and nothing below may run on a closed one.
    if (L.on != kLobbyRoleOwner) return;
    const u64 now = Now();
    // An end asked while the session was only starting.
    if (Lobby_SessionActive() && NetPlay_State().endKind < kNetEndNoted) {
        if (L.closing) NetIo_End(kNetEndLeft, kClosed);
        else if (L.endAsked) NetIo_End(kNetEndNoted, L.note);
    }
    // An hour of silence counts as a lost connection, not as leaving, so a tournament entrant can
    // have its place held.
    for (int k = 1; k < kLobbyPlaces; k++)
        if (L.m[k].on && now - L.m[k].heardMs > kSilenceMs) Drop(k, kLost, true);
    MatchTimers();
    Tour_Timers();
    // A change is sent 50 ms after the last broadcast at the earliest, and without changes there
    // is one each second. After a broadcast at 1000, changes at 1010 and 1030 go out together at
    // 1050.
    if ((L.dirty && now - L.stateMs >= kStateDirtyMs) || now - L.stateMs >= kStateEveryMs) LobbyOwner_StateAll();
}

void LobbyOwner_SessionLeaving() {
    Lobby &L = R();
    if (L.closing) SendClose(kLobbyCloseClosed, "", nullptr);
    else MatchOver();
}

// Returns 1 if the lobby goes on and 0 if it was being closed. MatchOver has usually run in
// LobbyOwner_SessionLeaving and then does little here.
int LobbyOwner_SessionEnded() {
    Lobby &L = R();
    if (L.closing) {
        L.on = kLobbyRoleNone;
        L.state = kLobbyStOff;
        if (L.byCode) Match_Cancel();
        return 0;
    }
    MatchOver();
    Lobby_LogPlaces();
    const u64 now = Now();
    // Everyone's silence count starts again, so the length of the match is not held against them.
    for (LobbyMember &m : L.m)
        if (m.on) m.heardMs = now;
    return 1;
}

void LobbyOwner_Goodbye() {
    Lobby &L = R();
    if (L.on != kLobbyRoleOwner) return;
    SendClose(kLobbyCloseClosed, "", nullptr);
    fprintf(stderr, "qor: lobby: the program ends: %s\n", "the lobby is closed for everyone");
}

// Forwards a routed record unchanged from one player to the other. Both must be members of the
// current match, and the ids inside must agree with the sender's address. The result is 0 in every
// case, so nothing is handed to the owner's own session.
int LobbyOwner_RouteRecv(const u8 *pkt, int n, const sockaddr_in &from) {
    const Lobby &L = R();
    LobbyRoute r;
    if (!LobbyWire_DecodeRoute(pkt, n, &r) || !L.phase || r.gen != L.gen) return 0;
    const int p1 = L.players[0], p2 = L.players[1];
    if (p1 <= 0 || p2 <= 0 || p1 == p2 || !L.m[p1].on || !L.m[p2].on) return 0;
    const int sender = MemberAt(from);
    if (sender != p1 && sender != p2) return 0;
    const int other = sender == p1 ? p2 : p1;
    if (L.m[sender].id != r.sender || L.m[other].id != r.addressee) return 0;
    Lobby_Send(pkt, n, L.m[other].addr);
    return 0;
}
