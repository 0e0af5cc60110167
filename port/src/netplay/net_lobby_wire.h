// Lobby records: the kinds 30..43 of the netplay socket's "QORN" framing that lobby owners and
// members exchange, as pure encoders and checking decoders. No state, no allocation.
// Records are hostile: a decoder reads nothing past the length it is given, refuses (0) a record
// too short for its kind, and hands texts back terminated with control bytes replaced (names and
// chat: below 32 and 127; notes and codes: below 32). Encoders return the bytes written, or -1
// when the buffer is too small.
#pragma once
#include <netinet/in.h>

#include "port/core/types.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_wire.h"

enum class LobbyKind : u32 {
    Hello = 30,
    No = 31,
    State = 32,
    Alive = 33,
    Go = 34,
    Back = 35,
    Leave = 36,
    Close = 37,
    Chat = 38,
    Said = 39,
    Invite = 40,
    Token = 41,
    Route = 42,
    Bracket = 43,
};

constexpr u32 kLobbyVersion = 4;
// Capability tags of the greeting, read as little-endian words of the bytes "CLS1", "TUR1", "TUR2".
constexpr u32 kLobbyTagClash = 0x31534C43;
constexpr u32 kLobbyTagTour22 = 0x31525554;
constexpr u32 kLobbyTagTour34 = 0x32525554;

constexpr int kLobbyPlacesSmall = 8;
constexpr int kLobbyPlacesMid = 22;
constexpr int kLobbyNoteSize = 96;
constexpr int kLobbyCodeSize = 8;
constexpr int kLobbyTokenBytes = 16;
constexpr int kLobbyTextMax = 160;
constexpr int kLobbyTourSmall = 8;  // entrants a STATE carries
constexpr int kLobbyTourMid = 22;   // entrant records of the smaller BRACKET
constexpr int kLobbyHelloSize = 92;
constexpr int kLobbyHelloMin = 60;
constexpr int kLobbyHelloTokenMin = 80;
constexpr int kLobbyNoSize = 16;
constexpr int kLobbyStateAnswerMin = 372;  // holds the echoed nonce
constexpr int kLobbyStateSmall = 620;
constexpr int kLobbyStateMid = 1016;
constexpr int kLobbyStateFull = 1352;
constexpr int kLobbyAliveSize = 48;
constexpr int kLobbyAliveMin = 32;
constexpr int kLobbyAliveResultMin = 40;
constexpr int kLobbyGoSize = 64;
constexpr int kLobbyBackSize = 108;
constexpr int kLobbyLeaveSize = 12;
constexpr int kLobbyCloseSize = 108;
constexpr int kLobbyChatHead = 20;
constexpr int kLobbySaidHead = 36;
constexpr int kLobbyInviteSize = 12;
constexpr int kLobbyTokenSize = 44;
constexpr int kLobbyRouteHead = 20;
constexpr int kLobbyRouteMax = 2048;
constexpr int kLobbyBracketMid = 698;
constexpr int kLobbyBracketFull = 958;

constexpr u32 kLobbyNoVersion = 1;
constexpr u32 kLobbyNoData = 2;
constexpr u32 kLobbyNoFull = 3;
constexpr u32 kLobbyCloseClosed = 1;
constexpr u32 kLobbyCloseKicked = 2;
constexpr u32 kLobbyRoleHost = 1;
constexpr u32 kLobbyRoleJoin = 2;
constexpr u32 kLobbyRoleWatch = 3;
constexpr u32 kLobbyTokenStore = 1;
constexpr u32 kLobbyTokenForget = 2;
// Bits of the second rules word of a STATE.
constexpr u32 kLobbyStateClashBit = 1u << 16;
constexpr u32 kLobbyStateAutoRollBit = 1u << 17;

// Text rules of a receiver: names and chat lose bytes below 32 and 127, notes and codes only those
// below 32. `size` is the field's size; the text ends at its last byte at the latest.
void LobbyWire_Text(const u8 *src, int size, char *out, bool strict);
// Replaces control bytes (below 32 and 127) of a terminated text in place.
void LobbyWire_CleanText(char *text);

struct LobbyHello {
    u32 version, protocol, fpMark;
    u64 fp;
    u32 nonce;
    sockaddr_in self;  // port 0 when not known
    char name[kNetNameSize];
    int hasToken;  // the record holds the token fields (80 bytes or more)
    u32 tokenGen;
    u8 token[kLobbyTokenBytes];
    int clash, tour22, tour34;  // each tag, read only when the record holds it
};
int LobbyWire_EncodeHello(const LobbyHello &h, u8 *buf, int cap);
int LobbyWire_DecodeHello(const u8 *buf, int n, LobbyHello *out);

struct LobbyNo {
    u32 reason, nonce;
};
int LobbyWire_EncodeNo(const LobbyNo &r, u8 *buf, int cap);
int LobbyWire_DecodeNo(const u8 *buf, int n, LobbyNo *out);

struct LobbyPlaceRec {
    u32 id, ready;
    char name[kNetNameSize];
};
// A STATE's tournament part: brackets of up to 8 positions (larger ones travel in BRACKET).
struct LobbyStateTour {
    u8 mode, state, size, count;
    u32 gen, seed;
    s8 cur, champ, playing;
    u8 entrantPlaces;
    u32 id[kLobbyTourSmall];
    char name[kLobbyTourSmall][kNetNameSize];
    s8 leaf[kLobbyTourSmall];
    s8 win[kLobbyTourSmall - 1];
    u8 how[kLobbyTourSmall - 1];
    u8 out;        // bit i: entrant i is out
    u8 readyByte;  // ready sides << 6 or ready seconds
    u8 back[kLobbyTourSmall];
    s8 choose;
};
struct LobbyState {
    u32 seq, you, ownerId, phase, gen;
    u32 rules, rules2;  // battle | time << 8 | speed << 16; rollback | delay << 8 | the bits above
    u32 noteSeq;
    int places;   // 8, 22 or 34 (from the length)
    int whole;    // the record holds the whole small form (620 bytes or more)
    u32 offered;  // places offered (larger forms), else 0
    LobbyPlaceRec place[kLobbyPlaces];
    char note[kLobbyNoteSize];
    char code[kLobbyCodeSize];
    u32 nonce;
    LobbyStateTour tour;
};
// `places` 8, 22 or 34 picks the form (620, 1016 or 1352 bytes).
int LobbyWire_EncodeState(const LobbyState &s, u8 *buf, int cap);
// Needs 372 bytes (the nonce); the rest is read when `whole` is set.
int LobbyWire_DecodeState(const u8 *buf, int n, LobbyState *out);

struct LobbyAlive {
    u32 id, seqSeen, ready, goGen, inGen, connected;
    int hasResult;  // 40 bytes or more
    u32 resGen;
    s32 res;
    int hasConfirm;           // 48 bytes or more
    u32 tourGen, matchReady;  // (match index << 1) | ready flag
};
int LobbyWire_EncodeAlive(const LobbyAlive &a, u8 *buf, int cap);
int LobbyWire_DecodeAlive(const u8 *buf, int n, LobbyAlive *out);

struct LobbyGo {
    u32 gen, role, rules;
    s32 rollback, delay;
    sockaddr_in target, targetSelf, knock, knockSelf;  // port 0: none (a zero target: the owner)
    u32 opponentId;
};
int LobbyWire_EncodeGo(const LobbyGo &g, u8 *buf, int cap);
int LobbyWire_DecodeGo(const u8 *buf, int n, LobbyGo *out);

// BACK (match generation) and CLOSE (reason) share the layout: a word and a note.
struct LobbyNoted {
    u32 word;
    char note[kLobbyNoteSize];
};
int LobbyWire_EncodeNoted(LobbyKind kind, const LobbyNoted &b, u8 *buf, int cap);
int LobbyWire_DecodeNoted(LobbyKind kind, const u8 *buf, int n, LobbyNoted *out);

// LEAVE (member id) and INVITE (lobby version): one word.
int LobbyWire_EncodeWord(LobbyKind kind, u32 word, u8 *buf, int cap);
int LobbyWire_DecodeWord(LobbyKind kind, const u8 *buf, int n, u32 *out);

struct LobbyChat {
    u32 id, seq, length;
    char text[kLobbyTextMax + 1];
};
int LobbyWire_EncodeChat(const LobbyChat &c, u8 *buf, int cap);
int LobbyWire_DecodeChat(const u8 *buf, int n, LobbyChat *out);

struct LobbySaid {
    u32 seq, length;
    char name[kNetNameSize];
    char text[kLobbyTextMax + 1];
};
int LobbyWire_EncodeSaid(const LobbySaid &s, u8 *buf, int cap);
int LobbyWire_DecodeSaid(const u8 *buf, int n, LobbySaid *out);

struct LobbyToken {
    u32 gen, action, entrant;
    u8 token[kLobbyTokenBytes];
    char code[kLobbyCodeSize];
};
int LobbyWire_EncodeToken(const LobbyToken &t, u8 *buf, int cap);
int LobbyWire_DecodeToken(const u8 *buf, int n, LobbyToken *out);

struct LobbyRoute {
    u32 gen, sender, addressee;
    const u8 *inner;  // points into the decoded record
    int innerLength;
};
// Wraps `inner` (at most 2048 bytes, beginning with the magic, not itself a ROUTE).
int LobbyWire_EncodeRoute(u32 gen, u32 sender, u32 addressee, const u8 *inner, int innerLength, u8 *buf, int cap);
// Refuses records over 2068 bytes, an enclosed record without the magic or itself a ROUTE.
int LobbyWire_DecodeRoute(const u8 *buf, int n, LobbyRoute *out);

struct LobbyBracketEntrant {
    u32 id;
    char name[kNetNameSize];
    u8 out, back;
};
struct LobbyBracket {
    u32 stateSeq, gen, seed;
    u8 state, size, count, readyByte;
    u8 cur, champ, playing, choose;  // 0xFF none
    u32 entrantPlaces;
    int records;  // 22 or 32 entrant records (from the length)
    LobbyBracketEntrant e[kLobbyEntrants];
    u8 leaf[kLobbyEntrants];
    u8 win[kLobbyMatches], how[kLobbyMatches];
};
// `records` 22 or 32 picks the form (698 or 958 bytes).
int LobbyWire_EncodeBracket(const LobbyBracket &b, u8 *buf, int cap);
// Only the two sizes are taken.
int LobbyWire_DecodeBracket(const u8 *buf, int n, LobbyBracket *out);

// Addresses travel as the IPv4 address and the port in network byte order.
void LobbyWire_PutAddr(u8 *p, const sockaddr_in &a);
sockaddr_in LobbyWire_GetAddr(const u8 *p);
