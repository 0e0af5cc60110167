// The lobby member: joining by a typed address, after an invitation or by a room code, greeting the
// candidate addresses until the owner answers with this attempt's nonce, then mirroring the
// owner's lobby, sending its wishes and heartbeat, starting the sessions the owner's GO records
// ask for, routing a match's records through the owner when the other player cannot be reached
// directly, and keeping a tournament's rejoin token in a file. Game thread only.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "netplay/net_lobby_internal.h"
#include "netplay/net_lobby_token.h"
#include "port/core/env.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_match.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_relay.h"
#include "port/netplay/net_session.h"

namespace {
constexpr u64 kGreetEveryMs = 200;
// The relay candidate is left ungreeted for the first 3 seconds of an attempt, so an owner who can
// be reached directly answers first. Connecting drops this wait when relay-only is switched on.
constexpr u64 kRelayCandidateAfterMs = 3000;
constexpr u64 kProbeAfterMs = 2000;
constexpr u64 kProbeEveryMs = 1000;
// Counted from candSince, which Start sets and LobbyMember_Candidates leaves alone. Addresses that
// arrive late therefore do not lengthen the 25 seconds.
constexpr u64 kGiveUpMs = 25000;
constexpr u64 kAliveEveryMs = 1000;
constexpr u64 kSilenceMs = 3600000;
constexpr u64 kRouteAfterMs = 2000;
// Tells a late STATE from an owner whose numbering began again. With seqSeen at 1500, sequences
// 501 to 1499 are dropped as late, while 500 or lower is taken as a restart.
constexpr u32 kSeqRestart = 1000;
// Records without an acknowledgement of their own go out three times against packet loss. The
// receiving side must therefore tolerate copies, which it does with sequence or match numbers.
constexpr int kRepeats = 3;
constexpr int kReadBurst = 256;
constexpr int kForeignLogged = 4;
constexpr int kSpeedStart = 114;
constexpr int kSpeedLow = 100, kSpeedHigh = 200;
constexpr int kBattles = 5, kTimes = 5;
constexpr int kNetEndClosed = 4, kNetEndLeft = 5;
constexpr const char *kSeen = "seen=";
constexpr const char *kRelayed = "relay=";
constexpr const char *kNoStateList =
    "Lobbies need the game's state list (the .mem file beside the program): copy all the files of the release.";
constexpr const char *kOtherRelease =
    "The game at that address is a different version: joining needs the same release.";
constexpr const char *kOwnerLost = "The connection to the lobby's owner was lost: the lobby is closed.";

// Process lifetime: the kept rejoin token and the code of the lobby being joined.
LobbyKeptToken sTok;
// Set on the first LobbyToken_LoadOnce even when no file is found, so the disk is looked at once
// per process.
bool sTokLoaded;
// Empty when joining by typed address or by invitation. Hello and Connecting compare it with
// sTok.code, so a token kept for one room code is not presented to a lobby with another.
char sJoinCode[kLobbyCodeSize];

Lobby &R() { return LobbyR(); }
u64 Now() { return Lobby_NowMs(); }

bool Loopback() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::NetTestLoopback); }

// Splits at the last colon and takes a dotted IPv4 host of at most 15 characters and a port from 1
// to 65535. When the host does not parse, out already holds the family and port, so callers must
// use it only after a true result.
bool ParseAddr(const char *text, sockaddr_in *out) {
    char host[INET_ADDRSTRLEN];
    const char *colon = strrchr(text, ':');
    if (!colon || colon == text || colon - text >= static_cast<long>(sizeof host)) return false;
    memcpy(host, text, static_cast<size_t>(colon - text));
    host[colon - text] = 0;
    char *end;
    const long port = strtol(colon + 1, &end, 10);
    // The first test refuses anything after the digits. An empty port parses as 0 and falls to the
    // second.
    if (*end || port <= 0 || port > 0xFFFF) return false;
    *out = {};
    out->sin_family = AF_INET;
    out->sin_port = htons(static_cast<u16>(port));
    return inet_pton(AF_INET, host, &out->sin_addr) == 1;
}

// Goes to the address stored by Answer, so it has a real destination only once an owner has
// answered.
void SendOwner(const u8 *buf, int n, int repeats) {
    for (int r = 0; r < repeats; r++) Lobby_Send(buf, n, R().owner);
}

void SendLeave() {
    u8 buf[kLobbyLeaveSize];
    SendOwner(buf, LobbyWire_EncodeWord(LobbyKind::Leave, R().myId, buf, sizeof buf), kRepeats);
}

// Ends the member role. L.error decides what the view shows: with a text the state is Closed,
// without one it is Off, so an error has to be stored before this runs. The socket stays open
// while a session is on, and LobbyMember_SessionEnded then finishes the role.
void LobbyOff() {
    Lobby &L = R();
    L.on = kLobbyRoleNone;
    L.state = L.error[0] ? kLobbyStClosed : kLobbyStOff;
    if (Match_KeepSession()) Match_Cancel();
    if (!Lobby_SessionOn()) NetIo_Close();
    Lobby_ViewUpdate(true);
}

void Close(const char *text) {
    // Comes first because LobbyOff chooses between Closed and Off by looking at L.error.
    Lobby_Fail(text);
    LobbyOff();
}

// ---- the rejoin token file ----
void Keep(const LobbyToken &t) {
    // Memory is filled before the file is tried. If the path or the write fails, the token still
    // serves for as long as this process runs.
    sTok.has = 1;
    sTok.gen = t.gen;
    memcpy(sTok.tok, t.token, kLobbyTokenBytes);
    Lobby_Copy(sTok.code, sizeof sTok.code, t.code);
    char path[kLobbyTokenPathMax];
    if (LobbyToken_Path(path, sizeof path)) {
        char text[kLobbyTokenFileMax];
        const int n = LobbyToken_Format(sTok, static_cast<s64>(time(nullptr)), text, sizeof text);
        if (n <= 0 || !LobbyToken_WriteFile(path, text, n))
            fprintf(stderr, "qor: lobby: the rejoin token could not be written to %s: %s\n", path, strerror(errno));
    }
    fprintf(stderr, "qor: lobby: a rejoin token kept for tournament %u (lobby %s)\n", sTok.gen,
            sTok.code[0] ? sTok.code : "by address");
}

// ---- greeting ----
void Hello(const sockaddr_in &to) {
    Lobby &L = R();
    LobbyHello h{};
    h.version = kLobbyVersion;
    h.protocol = NetIo_Version();
    u64 fp = 0;
    // The mark is set only when a fingerprint could be had. The owner's Verdict compares
    // fingerprints when it sees the mark, and refuses an unmarked greeting only if it requires
    // one.
    if (NetIo_Fingerprint(&fp)) {
        h.fpMark = kNetFpMark;
        h.fp = fp;
    }
    // The owner copies this number into its NO or STATE, which is how Answer recognises a reply to
    // this attempt.
    h.nonce = L.nonce;
    sockaddr_in self{};
    if (L.self[0] && ParseAddr(L.self, &self)) h.self = self;
    Lobby_Copy(h.name, sizeof h.name, NetIo_MyName());
    LobbyWire_CleanText(h.name);
    // The token travels only when its lobby code equals the code being joined. Two empty codes
    // also match, which covers a token kept from a lobby joined by address.
    if (sTok.has && strncmp(sTok.code, sJoinCode, sizeof sTok.code) == 0) {
        h.hasToken = 1;
        h.tokenGen = sTok.gen;
        memcpy(h.token, sTok.tok, kLobbyTokenBytes);
        // Greetings repeat about five times a second, so the line is logged once. Start clears the
        // flag with the rest of the lobby, giving each attempt its own line.
        if (!L.tokenLogged) {
            L.tokenLogged = 1;
            fprintf(stderr, "qor: lobby: the greeting carries this game's rejoin token\n");
        }
    }
    h.clash = h.tour22 = h.tour34 = 1;
    u8 buf[kLobbyHelloSize];
    Lobby_Send(buf, LobbyWire_EncodeHello(h, buf, sizeof buf), to);
}

// Sends two records of the ordinary game protocol to a typed address that has not answered as a
// lobby. An owner's LobbyOwner_Stranger replies to them, and a SpecNo with the value 1 makes
// LobbyMember_Read close with the other-release text. The lengths 12 and 16 count on an 8-byte
// header followed by one and two words.
void Probe(const sockaddr_in &to) {
    u8 buf[16] = {};
    if (NetWire_EncodeHeader(NetKind::SpecHello, buf, sizeof buf) < 0) return;
    memset(buf + kNetHeader, 0, 4);
    Lobby_Send(buf, 12, to);
    if (NetWire_EncodeHeader(NetKind::Hello, buf, sizeof buf) < 0) return;
    // The second word lands in bytes 12 to 15, where LobbyOwner_Stranger looks for the lobby mark.
    // Both words are written lowest byte first, so 0x01020304 goes out as 04 03 02 01.
    const u32 words[2] = {NetIo_Version(), kNetLobbyCap};
    for (int w = 0; w < 2; w++)
        for (int b = 0; b < 4; b++) buf[kNetHeader + 4 * w + b] = static_cast<u8>(words[w] >> (8 * b));
    Lobby_Send(buf, 16, to);
}

// Begins an attempt from a blank Lobby. Only the candidates, their count, the relay index, the
// probe flag and the own address are carried over, so callers must put those into L beforehand.
// Anything else they set is lost.
void Start() {
    Lobby &L = R();
    sockaddr_in cand[kLobbyCandidates];
    memcpy(cand, L.cand, sizeof cand);
    const int count = L.candCount, relay = L.candRelay, probe = L.probe;
    char self[64];
    memcpy(self, L.self, sizeof self);
    Lobby_RegisterGoodbye();
    L = Lobby{};
    memcpy(L.cand, cand, sizeof cand);
    L.candCount = count;
    L.candRelay = relay;
    L.probe = probe;
    memcpy(L.self, self, sizeof self);
    L.on = kLobbyRoleMember;
    L.state = kLobbyStConnecting;
    // The rules set here are placeholders for the view until the first STATE replaces them.
    L.speed = kSpeedStart;
    L.battle = 0;
    L.time = 3;
    L.roll = kLobbyRollAuto;
    Tour_Clear(L.t);
    // -1 means no wish is waiting. Zero cannot serve for that, since "not ready" and tournament
    // match 0 are both real wishes.
    L.wantReady = -1;
    L.wantTourMatch = -1;
    // The relay delay, the probe and the give-up time are all measured from this moment.
    L.candSince = Now();
    L.nonce = Lobby_Random32();
    // Zero is replaced by 1, so a record whose nonce was left at zero cannot match an attempt.
    if (!L.nonce) L.nonce = 1;
    MatchStatus st;
    Match_Poll(&st);
    // Marks the addresses matchmaking has already delivered as seen. Connecting rebuilds the
    // candidate list only when this number changes.
    L.candGen = st.addrGen;
    // Slots hold member indices and 0 is a valid one, so empty has to be -1.
    for (int &s : L.slot) s = -1;
    Lobby_ViewUpdate(true);
}

// Must be asked before a caller clears L. When a role or session is already on it refuses without
// touching anything. When online play is blocked or the state list is absent, it replaces L with a
// blank lobby carrying the reason.
bool MayStart() {
    Lobby &L = R();
    if (L.on || Lobby_SessionOn()) return false;
    const char *blocked = Port_OnlineBlocked();
    if (!Lobby_SessionCan() || blocked) {
        // Cleared before Lobby_Fail, otherwise the reason would be wiped with the old contents.
        L = Lobby{};
        Lobby_Fail(blocked ? blocked : kNoStateList);
        Lobby_ViewUpdate(true);
        return false;
    }
    return true;
}

// ---- in the lobby ----
void LogPlacesIfChanged(const u32 *ids, const int *ready, const char (*names)[kLobbyName]) {
    const Lobby &L = R();
    // The arguments are copies made before the new STATE was applied. The first STATE is logged
    // even if nothing differs, because stateSeen is still 0.
    if (L.stateSeen && memcmp(ids, L.ids, sizeof L.ids) == 0 && memcmp(ready, L.ready, sizeof L.ready) == 0 &&
        memcmp(names, L.names, sizeof L.names) == 0)
        return;
    Lobby_LogPlaces();
}

// Copies one STATE into the local mirror. A sequence equal to the last one is accepted, since the
// owner answers a repeated greeting with its current number. Fields are brought into range here,
// so the rest of the member code can index and print them directly.
void TakeState(const LobbyState &s) {
    Lobby &L = R();
    if (!s.whole) return;
    if (L.stateSeen && s.seq < L.seqSeen && L.seqSeen - s.seq < kSeqRestart) return;
    L.seqSeen = s.seq;
    L.myId = s.you;
    L.ownerId = s.ownerId;
    L.phase = s.phase ? 1 : 0;
    L.gen = s.gen;
    // The rules word holds the battle in bits 0 to 7, the time in bits 8 to 15 and the speed
    // above. Battle 1, time 3 and speed 114 travel as 1 + 768 + 7471104 = 7471873. The remainder
    // keeps an unknown value inside the known tables.
    L.battle = static_cast<int>((s.rules & 0xFF) % kBattles);
    L.time = static_cast<int>((s.rules >> 8 & 0xFF) % kTimes);
    const int speed = static_cast<int>(s.rules >> 16 & 0xFFFF);
    L.speed = speed < kSpeedLow ? kSpeedLow : speed > kSpeedHigh ? kSpeedHigh : speed;
    // The automatic bit outranks the number in the low byte, which the owner fills with 4 in that
    // case.
    L.roll = (s.rules2 & kLobbyStateAutoRollBit) ? kLobbyRollAuto : static_cast<int>(s.rules2 & 0xFF);
    if (L.roll > kLobbyRollAuto) L.roll = kLobbyRollAuto;
    L.delay = static_cast<int>(s.rules2 >> 8 & 0xFF);
    if (L.delay > 7) L.delay = 0;
    L.longBeamClash = (s.rules2 & kLobbyStateClashBit) ? 1 : 0;
    u32 ids[kLobbyPlaces];
    int ready[kLobbyPlaces];
    char names[kLobbyPlaces][kLobbyName];
    // Taken before LobbyMember_StateSeats overwrites the places, so that LogPlacesIfChanged has
    // the old picture to compare with.
    memcpy(ids, L.ids, sizeof ids);
    memcpy(ready, L.ready, sizeof ready);
    memcpy(names, L.names, sizeof names);
    LobbyMember_StateSeats(s);
    // Each STATE repeats the current note. Only a changed number logs it, and an empty note with a
    // new number clears the old text.
    if (s.noteSeq != L.noteSeq) {
        L.noteSeq = s.noteSeq;
        Lobby_Copy(L.note, sizeof L.note, s.note);
        if (L.note[0]) {
            fprintf(stderr, "qor: lobby: note: %s\n", L.note);
            Lobby_AddLog("", L.note);
        }
    }
    Lobby_Copy(L.code, sizeof L.code, s.code);
    Tour_FromState(s);
    // A ready wish is repeated in every ALIVE until the owner's list shows it for this member.
    // Dropping it then lets later changes by the owner show through.
    if (L.wantReady >= 0)
        for (int i = 0; i < kLobbyPlaces; i++)
            if (L.ids[i] && L.ids[i] == L.myId && L.ready[i] == L.wantReady) L.wantReady = -1;
    LogPlacesIfChanged(ids, ready, names);
    // Set last, because both the sequence check above and the place log depend on knowing whether
    // this was the first STATE.
    L.stateSeen = 1;
}

// Starts the session for one match. The owner repeats its GO until an ALIVE confirms the number,
// so copies are expected. They are turned away while this game is in a match, once that match has
// been called back, or while the member is leaving.
void TakeGo(const LobbyGo &g) {
    Lobby &L = R();
    if (g.gen <= L.backGen || L.inGen || Lobby_SessionOn() || L.leaving) return;
    if (g.role < kLobbyRoleHost || g.role > kLobbyRoleWatch) return;
    // A watcher whose session has ended does not start the same match again.
    // LobbyMember_SessionEnded permits one more try by setting goGen to 0.
    if (g.role == kLobbyRoleWatch && g.gen == L.goGen) return;
    // The owner leaves the target empty when player 1 is the owner itself, and for member
    // watchers. The address it was heard from is then the right one.
    const sockaddr_in target = g.target.sin_port ? g.target : L.owner;
    if (g.role == kLobbyRoleWatch) {
        L.routePeerId = 0;
        L.routePeer = {};
    } else {
        // Remembers the opponent for routing. The host finds it in the knock address, the joining
        // player in the target.
        L.routePeerId = g.opponentId;
        L.routePeer = g.role == kLobbyRoleHost ? g.knock : target;
    }
    L.routeViaOwner = 0;
    L.goMs = Now();
    // goGen confirms the GO to the owner and stays after the match. inGen is non-zero only while
    // this game is in it.
    L.goGen = L.inGen = g.gen;
    if (g.role == kLobbyRoleWatch && L.spectatorRetryGen == g.gen)
        fprintf(stderr, "qor: lobby: match %u: watching it once more\n", g.gen);
    L.phase = 1;
    fprintf(stderr, "qor: lobby: match %u: %s\n", g.gen,
            g.role == kLobbyRoleHost   ? "hosting it (player 1)"
            : g.role == kLobbyRoleJoin ? "joining it (player 2)"
                                       : "watching it");
    NetIo_Go(static_cast<int>(g.role), g.role == kLobbyRoleHost ? nullptr : &target,
             g.targetSelf.sin_port ? &g.targetSelf : nullptr, g.knock.sin_port ? &g.knock : nullptr,
             g.knockSelf.sin_port ? &g.knockSelf : nullptr, g.rules, g.rollback, g.delay);
    // Sent at once rather than at the next heartbeat, because the owner resends the GO every 500
    // ms until it sees goGen.
    LobbyMember_AliveSend();
    Lobby_ViewUpdate(true);
}

// Ends the match a BACK names. The owner sends three copies and backGen lets the first one count.
// A BACK that overtakes its GO also works: backGen is already at that number, so TakeGo refuses
// the late GO.
void TakeBack(const LobbyNoted &b) {
    Lobby &L = R();
    if (b.word <= L.backGen) return;
    L.backGen = b.word;
    // An old BACK must not end a newer match. In match 5, a BACK for 4 is noted in backGen and
    // goes no further, while a BACK for 5 ends the session.
    if (b.word < L.goGen || (L.inGen && b.word < L.inGen)) return;
    if (b.note[0]) Lobby_Copy(L.note, sizeof L.note, b.note);
    L.phase = 0;
    if (Lobby_SessionOn()) {
        char text[kLobbyNoteSize + 24];
        snprintf(text, sizeof text, "Back to the lobby%s%s", b.note[0] ? ": " : ".", b.note);
        NetIo_End(kNetEndNoted, text);
    }
    Lobby_ViewUpdate(true);
}

// With a session running, the lobby cannot be switched off yet. The text and closedBy are stored,
// the session is ended, and LobbyMember_SessionEnded moves the lobby to Closed afterwards.
void TakeClose(const LobbyNoted &c) {
    Lobby &L = R();
    L.closedBy = 1;
    LobbyToken_Forget("the lobby is closed");
    const char *text = c.word == kLobbyCloseKicked ? "The lobby's owner removed you from the lobby."
                                                   : "The lobby was closed by its owner.";
    if (Lobby_SessionOn()) {
        Lobby_Copy(L.error, sizeof L.error, text);
        fprintf(stderr, "qor: lobby: %s\n", text);
        NetIo_End(kNetEndClosed, text);
        return;
    }
    Close(text);
}

void TakeToken(const LobbyToken &t) {
    if (t.action == kLobbyTokenStore) {
        // The same token may arrive again, and returning here avoids rewriting the file.
        if (sTok.has && sTok.gen == t.gen && memcmp(sTok.tok, t.token, kLobbyTokenBytes) == 0) return;
        Keep(t);
    } else if (t.action == kLobbyTokenForget) {
        LobbyToken_Forget("the owner says it is not needed");
    }
}

void TakeSaid(const LobbySaid &s) {
    Lobby &L = R();
    // Drops the extra copies of a chat line, and also an older line that arrives after a newer
    // one.
    if (s.seq <= L.chatIn) return;
    L.chatIn = s.seq;
    Lobby_AddChat(s.name, s.text);
    fprintf(stderr, "qor: lobby: chat: %s: %s\n", s.name, s.text);
    Lobby_AddLog(s.name, s.text);
}

void InLobby(const u8 *pkt, int n, LobbyKind kind) {
    Lobby &L = R();
    // Any record from the owner's address proves it is alive, even one that fails to decode.
    L.heardMs = Now();
    switch (kind) {
    case LobbyKind::State: {
        static LobbyState s;
        if (n >= kLobbyStateSmall && LobbyWire_DecodeState(pkt, n, &s)) TakeState(s);
        break;
    }
    case LobbyKind::Bracket: {
        static LobbyBracket b;
        // A bracket older than the STATE already held is dropped, as is a repeat. With seqSeen at
        // 20 and bracketSeq at 18, number 19 is ignored, and 20 is taken once.
        if (LobbyWire_DecodeBracket(pkt, n, &b) && b.stateSeq >= L.seqSeen && b.stateSeq > L.bracketSeq) {
            L.bracketSeq = b.stateSeq;
            Tour_FromBracket(b);
        }
        break;
    }
    case LobbyKind::Go: {
        LobbyGo g;
        if (LobbyWire_DecodeGo(pkt, n, &g)) TakeGo(g);
        break;
    }
    case LobbyKind::Back: {
        LobbyNoted b;
        if (LobbyWire_DecodeNoted(LobbyKind::Back, pkt, n, &b)) TakeBack(b);
        break;
    }
    case LobbyKind::Close: {
        LobbyNoted c;
        if (LobbyWire_DecodeNoted(LobbyKind::Close, pkt, n, &c)) TakeClose(c);
        break;
    }
    case LobbyKind::Token: {
        LobbyToken t;
        if (LobbyWire_DecodeToken(pkt, n, &t)) TakeToken(t);
        break;
    }
    case LobbyKind::Said: {
        static LobbySaid s;
        if (LobbyWire_DecodeSaid(pkt, n, &s)) TakeSaid(s);
        break;
    }
    default: break;
    }
}

// While connecting: only a NO or a STATE with this attempt's nonce counts.
void Answer(const u8 *pkt, int n, const sockaddr_in &from, LobbyKind kind) {
    Lobby &L = R();
    u32 nonce = 0;
    LobbyNo no{};
    static LobbyState s;
    if (kind == LobbyKind::No) {
        if (!LobbyWire_DecodeNo(pkt, n, &no)) return;
        nonce = no.nonce;
    } else if (kind == LobbyKind::State) {
        if (!LobbyWire_DecodeState(pkt, n, &s)) return;
        nonce = s.nonce;
    } else {
        return;
    }
    // Several candidates are greeted at once and old replies may still arrive, so the nonce
    // decides, not the sender's address. Four such answers are logged per attempt, the rest are
    // dropped silently.
    if (nonce != L.nonce) {
        if (L.foreignAnswers < kForeignLogged) {
            L.foreignAnswers++;
            char ip[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
            fprintf(stderr, "qor: lobby: an answer from %s:%d without this member's nonce: not taken\n", ip,
                    ntohs(from.sin_port));
        }
        return;
    }
    // One refusal with the right nonce ends the attempt, even if other candidates have not
    // answered.
    if (kind == LobbyKind::No) {
        Close(no.reason == kLobbyNoData
                  ? "The lobby owner's game data are not the same as yours (a modified disc image or mods on one "
                    "side): you cannot join."
              : no.reason == kLobbyNoFull
                  ? "This lobby is full (8 places)."
                  : "The lobby owner's game is a different version: joining needs the same release.");
        return;
    }
    L.state = kLobbyStIn;
    // The first candidate to answer becomes the owner's address. From here on LobbyMember_Packet
    // takes records from this address alone.
    L.owner = from;
    L.heardMs = Now();
    if (!Match_KeepSession()) Match_Cancel();
    fprintf(stderr, "qor: lobby: in the lobby (%s)\n",
            Relay_IsPeer(&from) ? "through the relay" : "the owner answered");
    // Has to come before the ALIVE, which carries the member id and sequence learned from this
    // STATE.
    TakeState(s);
    LobbyMember_AliveSend();
    Lobby_ViewUpdate(true);
}

// One tick of an attempt: take over newer addresses from matchmaking, greet the candidates, probe
// a typed address, and give up after 25 seconds.
void Connecting() {
    Lobby &L = R();
    const u64 now = Now();
    MatchStatus st;
    Match_Poll(&st);
    if (st.state == kMatchFound && st.lobby && st.addrGen != L.candGen) {
        L.candGen = st.addrGen;
        char addrs[kMatchPeersMax][64];
        // Copied because LobbyMember_Candidates writes a terminator into each row.
        memcpy(addrs, st.peerAddr, sizeof addrs);
        LobbyMember_Candidates(addrs, st.peerCount);
    }
    const bool relayOnly = Port_EnvOn(Sw::RelayOnly);
    if (now - L.helloMs >= kGreetEveryMs || !L.helloMs) {
        // Zero stands for "not greeted yet", so a clock reading of 0 is stored as 1.
        L.helloMs = now ? now : 1;
        for (int i = 0; i < L.candCount; i++) {
            if (i == L.candRelay) {
                // Without relay-only, the relay candidate waits its 3 seconds while the direct
                // ones are greeted every 200 ms.
                if (!relayOnly && now - L.candSince < kRelayCandidateAfterMs) continue;
                Relay_RoomPeer(NetIo_Sock(), &L.cand[i]);
            } else if (relayOnly) {
                continue;
            }
            Hello(L.cand[i]);
        }
    }
    if (L.probe && L.candCount && now - L.candSince >= kProbeAfterMs && now - L.probeMs >= kProbeEveryMs) {
        L.probeMs = now;
        Probe(L.cand[0]);
    }
    if (now - L.candSince >= kGiveUpMs) {
        // A token for this lobby is given up together with the attempt. One kept for another lobby
        // stays.
        if (sTok.has && strncmp(sTok.code, sJoinCode, sizeof sTok.code) == 0)
            LobbyToken_Forget("its lobby does not answer");
        fprintf(stderr, "krv: lobby: peer connection timed out; candidates=%d relay-active=%d relay-candidate=%d\n",
                L.candCount, Relay_Active(), L.candRelay >= 0 ? 1 : 0);
        Close("The room was found, but the connection to its host timed out.");
    }
}

void Connected() {
    Lobby &L = R();
    const u64 now = Now();
    // An end that came while the session was only starting (its start forgot it): asked again.
    if (Lobby_SessionActive() && NetPlay_State().endKind < kNetEndNoted) {
        // The order sets which reason wins: leaving by choice, then a closed lobby, then a match
        // called back.
        if (L.leaving) {
            NetIo_End(kNetEndLeft, "You left the lobby.");
        } else if (L.closedBy && L.error[0]) {
            NetIo_End(kNetEndClosed, L.error);
        } else if (L.inGen && L.backGen >= L.inGen) {
            char text[kLobbyNoteSize + 24];
            snprintf(text, sizeof text, "Back to the lobby%s%s", L.note[0] ? ": " : ".", L.note);
            NetIo_End(kNetEndNoted, text);
        }
    }
    if (now - L.aliveMs >= kAliveEveryMs) LobbyMember_AliveSend();
    // An hour without a record from the owner closes the lobby. With a session on, it is ended
    // first, and closedBy makes LobbyMember_SessionEnded complete the closing.
    if (now - L.heardMs > kSilenceMs) {
        Lobby_Copy(L.error, sizeof L.error, kOwnerLost);
        L.closedBy = 1;
        if (!Lobby_SessionOn()) {
            Close(kOwnerLost);
            return;
        }
        fprintf(stderr, "qor: lobby: %s\n", kOwnerLost);
        NetIo_End(kNetEndClosed, kOwnerLost);
        // Restarts the count so that this branch does not log and end again on every tick while
        // the session winds down.
        L.heardMs = now;
    }
}
}  // namespace

// ---- joining ----
void LobbyMember_JoinAddr(const char *text, int port) {
    if (!MayStart()) return;
    Lobby &L = R();
    L = Lobby{};
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u16>(port));
    // A dotted address is tried first. The name lookup below runs only when that fails.
    bool known = port > 0 && text && *text && inet_pton(AF_INET, text, &a.sin_addr) == 1;
    if (!known && port > 0 && text && *text) {
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_DGRAM;
        // The lookup is synchronous, so the game thread waits for it. Asking for AF_INET is what
        // makes the cast of the first result to sockaddr_in valid.
        if (getaddrinfo(text, nullptr, &hints, &res) == 0 && res) {
            a.sin_addr = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
            known = true;
        }
        if (res) freeaddrinfo(res);
    }
    if (!known) {
        Lobby_Fail("That address is not known.");
        Lobby_ViewUpdate(true);
        return;
    }
    if ((Loopback() ? NetIo_OpenLoopback(0) : NetIo_Open(0)) < 0) {
        Lobby_Fail("No socket could be opened.");
        Lobby_ViewUpdate(true);
        return;
    }
    L.cand[0] = a;
    L.candCount = 1;
    L.candRelay = -1;
    // Only a typed address is probed, since it may belong to something other than a lobby of this
    // release.
    L.probe = 1;
    sJoinCode[0] = 0;
    fprintf(stderr, "qor: lobby: the address is a lobby's: joining it\n");
    Start();
}

// Opens no socket and relies on one being open already: LobbyMember_Read does nothing without it.
void LobbyMember_JoinInvited(const sockaddr_in &owner) {
    if (!MayStart()) return;
    Lobby &L = R();
    L = Lobby{};
    L.cand[0] = owner;
    L.candCount = 1;
    L.candRelay = -1;
    L.probe = 0;
    sJoinCode[0] = 0;
    Start();
}

// Rebuilds the candidate list from matchmaking's texts. A plain address is direct, "relay=" marks
// the relay and "seen=" entries are passed over. A plain, a "seen=" and a "relay=" entry, in that
// order, give two candidates with candRelay 1.
void LobbyMember_Candidates(char (*addrs)[64], int count) {
    Lobby &L = R();
    L.candCount = 0;
    L.candRelay = -1;
    for (int i = 0; i < count && L.candCount < kLobbyCandidatesUsed; i++) {
        addrs[i][63] = 0;
        const char *t = addrs[i];
        if (strncmp(t, kSeen, strlen(kSeen)) == 0) continue;
        const bool relayed = strncmp(t, kRelayed, strlen(kRelayed)) == 0;
        sockaddr_in a{};
        if (!ParseAddr(relayed ? t + strlen(kRelayed) : t, &a)) continue;
        // Stored before the count moves on, so it is the index this address is about to take.
        if (relayed) L.candRelay = L.candCount;
        Relay_Permit(NetIo_Sock(), &a);
        L.cand[L.candCount++] = a;
    }
}

void LobbyMember_JoinFound(char (*addrs)[64], int count, const char *code, const char *self) {
    if (!MayStart()) return;
    Lobby &L = R();
    L = Lobby{};
    // Must follow the clearing of L and precede Start, which carries the finished list over.
    LobbyMember_Candidates(addrs, count);
    Lobby_Copy(L.self, sizeof L.self, self ? self : "");
    Lobby_Copy(sJoinCode, sizeof sJoinCode, code ? code : "");
    LobbyWire_CleanText(sJoinCode);
    L.probe = 0;
    char line[512];
    int at = snprintf(line, sizeof line, "qor: lobby: the code is a lobby's: joining it (the owner at");
    // One entry needs at most 28 characters: a space, "relay ", 15 for the host, a colon and 5 for
    // the port. The 48 kept free mean no address is cut in half.
    for (int i = 0; i < L.candCount && at < static_cast<int>(sizeof line) - 48; i++) {
        char ip[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &L.cand[i].sin_addr, ip, sizeof ip);
        at += snprintf(line + at, sizeof line - static_cast<size_t>(at), " %s%s:%d", i == L.candRelay ? "relay " : "",
                       ip, ntohs(L.cand[i].sin_port));
    }
    fprintf(stderr, "%s)\n", line);
    Start();
}

// ---- records ----
void LobbyMember_Packet(const u8 *pkt, int n, const sockaddr_in &from, LobbyKind kind) {
    Lobby &L = R();
    // While connecting, the sender may be any address, because Answer checks the nonce. Afterwards
    // the sender must be the owner.
    if (L.state == kLobbyStConnecting) {
        Answer(pkt, n, from, kind);
        return;
    }
    if (L.state != kLobbyStIn || !Lobby_SameAddr(from, L.owner)) return;
    InLobby(pkt, n, kind);
}

void LobbyMember_Read() {
    Lobby &L = R();
    // The matchmaking thread may still hold the socket of a search that found this lobby.
    if (NetIo_Sock() < 0 || Match_SocketBusy()) return;
    // Large enough for a whole routed record (a datagram longer than the buffer would be cut).
    static u8 pkt[kLobbyRouteHead + kLobbyRouteMax + 64];
    sockaddr_in from{};
    // The role is tested on every turn because a record can close the lobby, and with it the
    // socket, in the middle of a burst.
    for (int i = 0; i < kReadBurst && L.on == kLobbyRoleMember; i++) {
        const int n = NetIo_Recv(pkt, sizeof pkt, &from);
        if (n <= 0) break;
        NetKind kind;
        if (!NetWire_Header(pkt, n, &kind)) continue;
        if (NetWire_Class(kind) == NetClass::Lobby) {
            LobbyMember_Packet(pkt, n, from, static_cast<LobbyKind>(kind));
            continue;
        }
        if (L.state != kLobbyStConnecting) continue;
        const u64 now = Now();
        // A bare punch can lead to a greeting sent straight to the address it came from, without
        // waiting for the next round. It is limited to one every 200 ms and is not used for typed
        // addresses.
        if (kind == NetKind::Punch && n == kNetHeader && !L.probe && now - L.hostPunchReply >= kGreetEveryMs &&
            NetIo_HostPunch(&from, L.cand, L.candCount, L.candRelay)) {
            L.hostPunchReply = now;
            Hello(from);
        } else if (kind == NetKind::SpecNo && L.probe && L.candCount && Lobby_SameAddr(from, L.cand[0])) {
            NetWord w;
            if (NetWire_DecodeWord(kind, pkt, n, &w) && w.value == 1) Close(kOtherRelease);
        }
    }
}

void LobbyMember_Timers() {
    Lobby &L = R();
    Tour_ResultWatch();
    if (L.state == kLobbyStConnecting) Connecting();
    else if (L.state == kLobbyStIn) Connected();
}

// The heartbeat, which also carries everything the owner must learn: the last STATE seen, the GO
// confirmed, the match being played, the result and any pending wishes. Repeating them all each
// second makes a lost packet harmless.
void LobbyMember_AliveSend() {
    Lobby &L = R();
    LobbyAlive a{};
    a.id = L.myId;
    a.seqSeen = L.seqSeen;
    int own = -1;
    for (int i = 0; i < kLobbyPlaces; i++)
        if (L.ids[i] && L.ids[i] == L.myId) own = L.ready[i];
    // A pending wish outranks the mirrored flag, even when the wish is "not ready". With 1
    // mirrored and a wish of 0, 0 is sent.
    a.ready = static_cast<u32>(L.wantReady >= 0 ? L.wantReady : own > 0 ? 1 : 0);
    a.goGen = L.goGen;
    a.inGen = L.inGen;
    a.connected = static_cast<u32>(NetIo_Connected());
    a.resGen = L.resGen;
    a.res = L.res;
    a.tourGen = L.wantTourGen;
    // Match number and answer share one word, the answer in the lowest bit. Match 3 confirmed
    // gives 7, match 3 withdrawn gives 6. The owner's Alive splits it the same way.
    a.matchReady = L.wantTourMatch >= 0 ? static_cast<u32>(L.wantTourMatch) << 1 | (L.wantTourReady ? 1u : 0u) : 0;
    u8 buf[kLobbyAliveSize];
    SendOwner(buf, LobbyWire_EncodeAlive(a, buf, sizeof buf), 1);
    L.aliveMs = Now();
}

void LobbyMember_TakeState(const LobbyState &s) { TakeState(s); }

// Fills the places from a STATE. A count other than the large or middle size is read as the small
// one, and places past the count are blanked so that a shrinking lobby leaves no old names behind.
void LobbyMember_StateSeats(const LobbyState &s) {
    Lobby &L = R();
    const int count = s.places == kLobbyPlaces || s.places == kLobbyPlacesMid ? s.places : kLobbyPlacesSmall;
    L.remoteSlots = count;
    // The owner may offer fewer places than the record holds. Values of 0, 1 or above the count
    // are ignored.
    if (s.offered > 1 && s.offered <= static_cast<u32>(count)) L.remoteSlots = static_cast<int>(s.offered);
    for (int i = 0; i < kLobbyPlaces; i++) {
        if (i < count) {
            L.ids[i] = s.place[i].id;
            L.ready[i] = s.place[i].ready ? 1 : 0;
            memcpy(L.names[i], s.place[i].name, kLobbyName);
            L.names[i][kLobbyName - 1] = 0;
        } else {
            L.ids[i] = 0;
            L.ready[i] = 0;
            memset(L.names[i], 0, kLobbyName);
        }
    }
}

// ---- commands ----
void LobbyMember_Ready(int flag) {
    Lobby &L = R();
    if (L.state != kLobbyStIn) return;
    const LobbyTour &t = L.t;
    // During a running tournament the button confirms the current match instead of the general
    // ready flag. The tournament number goes along so the owner can discard a late confirmation.
    if (t.state == kTourRunning && t.cur >= 0) {
        L.wantTourMatch = t.cur;
        L.wantTourReady = flag ? 1 : 0;
        L.wantTourGen = t.gen;
    } else {
        L.wantReady = flag ? 1 : 0;
    }
    LobbyMember_AliveSend();
}

void LobbyMember_Leave() {
    Lobby &L = R();
    // Set before anything is sent: from now on TakeGo refuses matches, and an end that a starting
    // session forgot is asked for again by Connected.
    L.leaving = 1;
    LobbyToken_Forget("left on purpose");
    fprintf(stderr, "qor: lobby: leaving the lobby\n");
    SendLeave();
    if (Lobby_SessionOn()) NetIo_End(kNetEndLeft, "You left the lobby.");
    else LobbyOff();
}

void LobbyMember_Say(const char *text) {
    Lobby &L = R();
    LobbyChat c{};
    c.id = L.myId;
    // The owner drops numbers it has already seen, which removes the extra copies. The line is not
    // added here: it appears when the owner sends it back to everyone.
    c.seq = ++L.chatOut;
    Lobby_Copy(c.text, sizeof c.text, text ? text : "");
    LobbyWire_CleanText(c.text);
    u8 buf[kLobbyChatHead + kLobbyTextMax];
    SendOwner(buf, LobbyWire_EncodeChat(c, buf, sizeof buf), kRepeats);
}

// ---- the session's end ----
void LobbyMember_SessionLeaving() {
    if (R().leaving) SendLeave();
}

// Allows one further try per match, as long as this game is in it, it has not been called back and
// the member is not on the way out.
int LobbyMember_MayRetry() {
    const Lobby &L = R();
    return L.inGen && L.backGen < L.inGen && L.spectatorRetryGen != L.inGen && !L.leaving && !L.closedBy ? 1 : 0;
}

// Returns 1 when the member is back in its lobby and 0 when the role has ended. The retry must be
// settled before inGen is cleared, because LobbyMember_MayRetry reads it.
int LobbyMember_SessionEnded(int retrySpectator) {
    Lobby &L = R();
    if (L.backGen >= L.goGen) L.phase = 0;
    if (retrySpectator && LobbyMember_MayRetry()) {
        L.spectatorRetryGen = L.inGen;
        // The next ALIVE reports 0, so the owner sees the GO as unconfirmed and sends it again.
        // TakeGo then accepts it, and spectatorRetryGen prevents a third start.
        L.goGen = 0;
    }
    L.inGen = 0;
    L.routeViaOwner = 0;
    if (!L.leaving && !L.closedBy) {
        LobbyMember_AliveSend();
        // Starts the silence count afresh, so the time spent in the match does not count against
        // the owner.
        L.heardMs = Now();
        Lobby_ViewUpdate(true);
        return 1;
    }
    L.on = kLobbyRoleNone;
    L.state = L.closedBy && L.error[0] ? kLobbyStClosed : kLobbyStOff;
    if (L.state != kLobbyStClosed) L.error[0] = 0;
    return 0;
}

void LobbyMember_Goodbye() {
    const Lobby &L = R();
    if (L.on != kLobbyRoleMember || L.state != kLobbyStIn || L.leaving) return;
    SendLeave();
    fprintf(stderr, "qor: lobby: the program ends: %s\n", "this game leaves the lobby");
}

// ---- routing through the owner ----
namespace {
bool RoutingOff() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::LobbyTestNoRoute); }
}  // namespace

// Offers an outgoing session record to the owner's route. 0 leaves the record to the caller. 1
// means it is dealt with, whether it was sent or dropped.
int LobbyMember_RouteSend(const void *buf, int n, const sockaddr_in *to) {
    Lobby &L = R();
    if (L.state != kLobbyStIn || !L.inGen || L.leaving || !L.routePeerId || !L.routePeer.sin_port) return 0;
    if (!Lobby_SameAddr(*to, L.routePeer) || n < kNetHeader || RoutingOff()) return 0;
    NetKind kind;
    // A record that is already a ROUTE is not wrapped a second time.
    if (!NetWire_Header(static_cast<const u8 *>(buf), n, &kind) || static_cast<LobbyKind>(kind) == LobbyKind::Route)
        return 0;
    if (!L.routeViaOwner) {
        // Routing begins only if the players are still not connected 2 seconds after the GO. Once
        // begun it stays on until the match ends.
        if (NetPlay_State().connected || Now() - L.goMs < kRouteAfterMs) return 0;
        L.routeViaOwner = 1;
        fprintf(stderr, "krv: lobby: match %u using lobby owner after direct peer timeout\n", L.inGen);
    }
    // A record too long to wrap is dropped.
    if (n > kLobbyRouteMax) return 1;
    static u8 wrapped[kLobbyRouteHead + kLobbyRouteMax];
    const int len =
        LobbyWire_EncodeRoute(L.inGen, L.myId, L.routePeerId, static_cast<const u8 *>(buf), n, wrapped, sizeof wrapped);
    if (len > 0 && NetIo_Sock() >= 0 && L.owner.sin_port) NetIo_Send(wrapped, len, &L.owner);
    return 1;
}

// Unwraps a routed record in place and sets the sender to the opponent's own address, so the
// session handles it like a direct one. Returns the inner length, or 0 when the record is not for
// this match and pair.
int LobbyMember_RouteRecv(u8 *pkt, int n, sockaddr_in *from) {
    Lobby &L = R();
    LobbyRoute r;
    if (L.state != kLobbyStIn || !Lobby_SameAddr(*from, L.owner) || !LobbyWire_DecodeRoute(pkt, n, &r)) return 0;
    if (!L.inGen || r.gen != L.inGen || r.addressee != L.myId || !L.routePeerId || r.sender != L.routePeerId) return 0;
    // The opponent has already turned to the owner, so this side does the same without waiting out
    // its own 2 seconds.
    if (!L.routeViaOwner) {
        L.routeViaOwner = 1;
        fprintf(stderr, "krv: lobby: match %u using lobby owner after direct peer timeout\n", L.inGen);
    }
    const int inner = r.innerLength;
    // memmove, because the inner record may overlap the buffer it is moved to.
    memmove(pkt, r.inner, static_cast<size_t>(inner));
    *from = L.routePeer;
    return inner;
}

// ---- the kept token ----
bool LobbyToken_Path(char *out, int size) { return LobbyToken_PathFrom(Port_GetEnv(Sw::Settings), out, size); }

void LobbyToken_LoadOnce() {
    if (sTokLoaded) return;
    sTokLoaded = true;
    char path[kLobbyTokenPathMax];
    if (!LobbyToken_Path(path, sizeof path)) return;
    char text[kLobbyTokenFileMax];
    const int n = LobbyToken_ReadFile(path, text, sizeof text);
    if (n < 0) return;  // no file
    LobbyKeptToken kept{};
    s64 age = 0;
    const int verdict = LobbyToken_Parse(text, n, static_cast<s64>(time(nullptr)), &kept, &age);
    if (verdict == kLobbyTokenFresh) {
        sTok = kept;
        fprintf(stderr, "qor: lobby: a rejoin token from before (lobby %s, tournament %u)\n",
                sTok.code[0] ? sTok.code : "by address", sTok.gen);
        return;
    }
    if (verdict == kLobbyTokenOld) {
        fprintf(stderr, "qor: lobby: the rejoin token file is %lld s old: removed\n", static_cast<long long>(age));
        unlink(path);
        return;
    }
    sTok = kept;
    sTok.has = 1;  // logged and removed by the forgetting
    LobbyToken_Forget("old or not readable");
}

// The file is removed only if a token was held in memory. That is why LobbyToken_LoadOnce marks an
// unreadable token as held before calling this.
void LobbyToken_Forget(const char *why) {
    if (sTok.has) fprintf(stderr, "qor: lobby: the rejoin token is forgotten (%s)\n", why);
    const bool had = sTok.has != 0;
    sTok = LobbyKeptToken{};
    char path[kLobbyTokenPathMax];
    if (had && LobbyToken_Path(path, sizeof path)) unlink(path);
}

// Puts the memory back to that of a fresh process. The file stays, so the next LobbyToken_LoadOnce
// reads it again.
void LobbyToken_ResetForTest() {
    sTok = LobbyKeptToken{};
    sTokLoaded = false;
    sJoinCode[0] = 0;
}

const LobbyKeptToken &LobbyToken_Kept() { return sTok; }
