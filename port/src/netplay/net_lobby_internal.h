// What the lobby's files share: the lobby record (one per process, game thread only), the owner's
// member table, the member's connection, the tournament, and the calls each part offers the
// others. The command queue and the published view live in net_lobby.cpp under their spinlock.
#pragma once
#include <netinet/in.h>

#include <cstddef>

#include "netplay/net_lobby_wire.h"
#include "port/core/types.h"
#include "port/netplay/net_lobby.h"

constexpr int kLobbyRoleNone = 0;
constexpr int kLobbyRoleOwner = 1;
constexpr int kLobbyRoleMember = 2;
constexpr int kLobbyStOff = 0;
constexpr int kLobbyStConnecting = 1;
constexpr int kLobbyStIn = 2;
constexpr int kLobbyStClosed = 3;
constexpr int kLobbyModeVersus = 0;
constexpr int kLobbyModeTour = 1;
constexpr int kLobbyRollAuto = 10;
constexpr int kLobbyChatRing = kLobbyChatLines;
constexpr int kLobbyLogRing = kLobbyLogLines;
constexpr int kLobbyNamedNote = 96;
constexpr int kLobbyPending = 34;
constexpr int kLobbyTold = 64;
constexpr int kLobbyCandidates = 5;
constexpr int kLobbyCandidatesUsed = 4;
constexpr int kLobbyEntrantsMin = 2;
// Tournament states, ways a match was decided and results.
constexpr int kTourNone = 0;
constexpr int kTourRunning = 1;
constexpr int kTourOver = 2;
constexpr int kHowUndecided = 0;
constexpr int kHowBye = 1;
constexpr int kHowWalkover = 2;
constexpr int kHowPlayed = 3;
constexpr int kHowChosen = 4;
constexpr int kResNone = 0;
constexpr int kResSide0 = 1;
constexpr int kResSide1 = 2;
constexpr int kResNoWinner = 3;
constexpr int kTourUndecided = -1;
constexpr int kTourNobody = -2;

struct LobbyMember {
    int on;
    u32 id;
    sockaddr_in addr;  // where its records come from
    sockaddr_in self;  // what it reported in its greeting
    char name[kLobbyName];
    u32 nonce;
    int ready;
    u64 heardMs;
    u32 goGen, inGen;
    int connected, wasIn;
    u64 goSentMs, joinedMs;
    u32 chatSeq;
    int claimed, clash, tour22, tour34;
    int tokFor;      // entrant index + 1 whose token it was sent, 0 none
    int forgetLeft;  // "forget" notices still to send
    u32 resGen;
    int res;
};

struct LobbyTour {
    int state;
    u32 gen, seed;
    int size, count;
    u32 id[kLobbyEntrants];
    char name[kLobbyEntrants][kLobbyName];
    int gone[kLobbyEntrants];
    int leaf[kLobbyEntrants];
    int win[kLobbyMatches];
    int how[kLobbyMatches];
    int cur, champ, playing, choose;
    int disagree[kLobbyMatches];
    int readyMatch, readySides, readySeconds;
    u64 readyDeadline;
    int side[2];
    u64 oneResMs;
    u8 tok[kLobbyEntrants][kLobbyTokenBytes];
    int hasTok[kLobbyEntrants];
    u64 dropMs[kLobbyEntrants];
    int dropPlace[kLobbyEntrants];
    int dropSecs[kLobbyEntrants];
};

struct LobbyLine {
    char name[kLobbyName];
    char text[kLobbyTextMax + 1];
};

struct LobbyPend {
    u32 ip;
    u64 since;
};

struct Lobby {
    // Shared by both roles.
    int on, state;
    char error[256];
    char code[kLobbyCodeSize];
    int port;
    u32 ids[kLobbyPlaces];
    int ready[kLobbyPlaces];
    char names[kLobbyPlaces][kLobbyName];
    u32 ownerId, myId;
    int battle, time, speed, roll, delay, longBeamClash;
    int mode, entrants;
    LobbyTour t;
    int phase;
    u32 gen;
    int matchLongBeamClash, matchTournamentResult;
    char note[kLobbyNoteSize];
    u32 noteSeq;
    LobbyLine chat[kLobbyChatRing];
    int chatCount;
    LobbyLine log[kLobbyLogRing];
    int logCount;
    u32 logTotal;
    u64 lastView;
    u32 resGen;
    int res, resSawFight, resCand;
    u64 resCandMs;
    // Owner.
    LobbyMember m[kLobbyPlaces];
    int slot[kLobbyPlaces];
    u32 nextId, seq, sayingSeq;
    int players[2], watchers[2];
    u64 goMs, stateMs;
    int dirty, byCode;
    u32 watchGen;
    int relayGen, relayAsked, relayGenSeen;
    LobbyPend pend[kLobbyPending];
    int pendCount;
    u32 told[kLobbyTold];
    int toldCount;
    int closing;
    u64 otherMs;
    u64 connectRestMs;  // the 40-second connection check rests until then
    int endAsked;       // the match's end was asked of a session that was only starting
    // Member.
    sockaddr_in owner;
    sockaddr_in cand[kLobbyCandidates];
    int candCount, candRelay, candGen;
    u64 candSince;
    u64 helloMs, heardMs, aliveMs, hostPunchReply;
    int probe;
    u64 probeMs;
    u32 nonce, seqSeen, bracketSeq;
    int remoteSlots;
    u32 goGen, inGen, backGen, spectatorRetryGen;
    char self[64];
    u32 routePeerId;
    int routeViaOwner;
    sockaddr_in routePeer;
    int leaving, closedBy;
    u32 wantTourGen;
    int wantTourMatch, wantTourReady, wantReady;
    u32 chatOut, chatIn;
    int stateSeen;       // a STATE was applied (for the places log)
    int foreignAnswers;  // answers without this attempt's nonce logged so far
    int tokenLogged;     // this attempt's greeting carried the token (logged)
};

// Copies a text into a field of `size` bytes, cut and terminated.
inline void Lobby_Copy(char *dst, size_t size, const char *src) {
    if (!dst || !size) return;
    size_t n = 0;
    for (; src && n + 1 < size && src[n]; n++) dst[n] = src[n];
    dst[n] = 0;
}

Lobby &Lobby_Record();
inline Lobby &LobbyR() { return Lobby_Record(); }

// ---- shared (net_lobby.cpp) ----
u64 Lobby_NowMs();
u32 Lobby_Random32();
void Lobby_RandomBytes(u8 *out, int n);
bool Lobby_SameAddr(const sockaddr_in &a, const sockaddr_in &b);
bool Lobby_SessionOn();  // a netplay session is active or starting
// Sends a record unless the socket is closed or the address has no port.
void Lobby_Send(const u8 *buf, int n, const sockaddr_in &to);
// Adds a line to the 6-line log (announcements with an empty name, chat with the speaker's).
void Lobby_AddLog(const char *name, const char *text);
// Appends a chat line to the 32-line ring (the oldest goes when full).
void Lobby_AddChat(const char *name, const char *text);
// The closing text and state 3 (the lobby stays off); logged.
void Lobby_Fail(const char *text);
void Lobby_ViewUpdate(bool force);
// A one-line summary of the rules for the log.
void Lobby_RulesText(char *out, int size);
// The places as a log line ("qor: lobby: places ...").
void Lobby_LogPlaces();
// The places offered: the owner's rule, or the owner's value as a member sees it.
int Lobby_Slots();
// 1 while a netplay session is active (a lobby match is being played here).
bool Lobby_SessionActive();
// Whether sessions can run in this process (the memory-state list; tests replace it).
bool Lobby_SessionCan();
// The goodbye at program exit (registered once per process).
void Lobby_RegisterGoodbye();
// The review fixture's view: Port_LobbyView returns it from then on.
void Lobby_SetReviewView(const PortLobbyView &view);

// The review fixture's made-up lobbies: nothing is sent and no session is asked for.
void Lobby_SetQuiet(bool quiet);
bool Lobby_Quiet();
// The view as this record stands (the review fixture).
void Lobby_FillView(PortLobbyView &out);

// ---- test seams ----
void Lobby_SetClockForTest(u64 (*ms)());
u64 (*Lobby_ClockForTest())();
void Lobby_SetSessionCanForTest(int (*can)());
// The data check's state the queue waits on (1 known, 0 still checking, -1 failed).
void Lobby_SetFingerprintNeedForTest(int (*need)());
void Lobby_ResetForTest();

// ---- owner (net_lobby_owner.cpp) ----
struct LobbyCreate {
    int byCode, port, battle, time, speed, roll, delay, listed, tournament;
};
void LobbyOwner_Create(const LobbyCreate &c);
void LobbyOwner_Do(int what, int a, int b);
void LobbyOwner_Say(const char *text);
void LobbyOwner_Say(const char *name, const char *text);
void LobbyOwner_Close();
void LobbyOwner_Packet(const u8 *pkt, int n, const sockaddr_in &from, LobbyKind kind);
void LobbyOwner_Stranger(const u8 *pkt, int n, const sockaddr_in &from, int kind);
void LobbyOwner_Timers();
void LobbyOwner_Read();
void LobbyOwner_SessionLeaving();
int LobbyOwner_SessionEnded();
void LobbyOwner_Goodbye();
int LobbyOwner_RouteRecv(const u8 *pkt, int n, const sockaddr_in &from);
void LobbyOwner_Note(const char *text);
void LobbyOwner_RebuildPlaces();
int LobbyOwner_MemberById(u32 id);  // active member index, -1 none
int LobbyOwner_MatchBegin();        // 1 when the match began
void LobbyOwner_MatchEnd(const char *note);
void LobbyOwner_StateAll();
int LobbyOwner_Slots();
bool LobbyOwner_AllHave(int tag);  // every active member has the capability (0 clash, 1 TUR1, 2 TUR2)
void LobbyOwner_Swap(int a, int b);
// The STATE member k is sent, in the form of `places` places.
void LobbyOwner_StateFor(int k, LobbyState &s, int places);

// ---- member (net_lobby_member.cpp) ----
void LobbyMember_JoinAddr(const char *text, int port);
void LobbyMember_JoinInvited(const sockaddr_in &owner);
void LobbyMember_JoinFound(char (*addrs)[64], int count, const char *code, const char *self);
void LobbyMember_Candidates(char (*addrs)[64], int count);
void LobbyMember_Packet(const u8 *pkt, int n, const sockaddr_in &from, LobbyKind kind);
void LobbyMember_Read();
void LobbyMember_Timers();
void LobbyMember_Ready(int flag);
void LobbyMember_Leave();
void LobbyMember_Say(const char *text);
void LobbyMember_SessionLeaving();
int LobbyMember_SessionEnded(int retrySpectator);
int LobbyMember_MayRetry();
void LobbyMember_Goodbye();
void LobbyMember_AliveSend();
int LobbyMember_RouteSend(const void *buf, int n, const sockaddr_in *to);
int LobbyMember_RouteRecv(u8 *pkt, int n, sockaddr_in *from);
// Places from a STATE into the record; the places offered (`remoteSlots`).
void LobbyMember_StateSeats(const LobbyState &s);
// Applies a STATE from the owner (sequence rule, rules, places, note, tournament).
void LobbyMember_TakeState(const LobbyState &s);
// The kept rejoin token.
void LobbyToken_LoadOnce();
void LobbyToken_Forget(const char *why);
void LobbyToken_ResetForTest();
// Encodes the path of the token file; false when there is none.
bool LobbyToken_Path(char *out, int size);

// ---- tournament (net_lobby_tour.cpp) ----
// Side s of match m: an entrant index, -1 not known yet, -2 nobody.
int Tour_Side(const LobbyTour &t, int match, int side);
int Tour_Rounds(int size);
void Tour_Clear(LobbyTour &t);
void Tour_New();
void Tour_Resolve();
void Tour_Timers();
void Tour_ReadySet(int member, int flag, u64 now);
bool Tour_CanStart();
void Tour_Start();
void Tour_ResultWatch();
void Tour_Choose(int side);
void Tour_CallOff();
void Tour_MemberLost(int member, bool lost, int place);  // from the owner's drop
void Tour_Gone(int entrant);
int Tour_EntrantOf(u32 id);
bool Tour_Lost(int entrant);  // has lost a match
void Tour_Tokens();
void Tour_TokenSends(int member, const sockaddr_in &to);
int Tour_TokenEntrant(u32 gen, const u8 token[kLobbyTokenBytes]);
// Member's copy: from a STATE (unless older than the last BRACKET) and from a BRACKET.
void Tour_FromState(const LobbyState &s);
void Tour_FromBracket(const LobbyBracket &b);
// The owner's tournament as a STATE's small part and as a BRACKET.
void Tour_ToState(LobbyState &s);
void Tour_ToBracket(LobbyBracket &b, int records);
// The log line of a bracket change (member side).
void Tour_LogChange(u32 gen, int state, int champ);
void Tour_LogBracket();
// Owner: the arbitration of the two games' results for the match being played.
void Tour_Arbitrate();
// Tests: the battle outcome the result watch reads (null: the game's).
void Tour_SetOutcomeForTest(int (*outcome)(int *));
