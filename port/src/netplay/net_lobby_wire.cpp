// The lobby record codec: pure functions over caller buffers, no state, no allocation.
#include "netplay/net_lobby_wire.h"
#include "common/byte_order.h"

#include <arpa/inet.h>

#include <cstring>

namespace {
// Byte offsets from the start of a packet. Magic and kind fill the first eight bytes of every
// record, and from offset 8 each kind has its own layout. The word offsets are shared only where a
// kind has a 32-bit field there: offset 16 is a word in STATE, the mark in HELLO and the start of
// the name in SAID. Encoder and decoder both index through these values, so changing one changes
// the wire format.
enum : int {
    kOffMagic = 0,
    kOffKind = 4,
    kOffWord0 = 8,
    kOffWord1 = 12,
    kOffWord2 = 16,
    // HELLO
    kHelloFpMark = 16,
    kHelloFp = 20,
    kHelloNonce = 28,
    kHelloSelf = 32,
    // A name takes 20 bytes, so 40 + 20 puts the token generation at 60. The token then runs from
    // 64 up to 80, which needs kLobbyTokenBytes to stay 16.
    kHelloName = 40,
    kHelloTokenGen = 60,
    kHelloToken = 64,
    kHelloClash = 80,
    kHelloTour22 = 84,
    kHelloTour34 = 88,
    // STATE
    kStPhase = 20,
    kStGen = 24,
    kStRules = 28,
    kStRules2 = 32,
    kStNoteSeq = 36,
    // Eight places of 8 bytes (id, then ready) run from 40 to 104, and eight 20-byte names run
    // from there to the note at 264. These offsets hold only while the small form has eight
    // places.
    kStPlaces = 40,
    kStNames = 104,
    kStNote = 264,
    kStCode = 360,
    kStNonce = 368,
    kStTourBytes = 372,
    kStTourGen = 376,
    kStTourSeed = 380,
    kStTourMatch = 384,
    kStTourIds = 388,
    kStTourNames = 420,
    kStTourLeaf = 580,
    // One byte per match and one match fewer than entrants: seven winners at 588 to 594, then
    // seven how bytes at 595 to 601.
    kStTourWin = 588,
    kStTourHow = 595,
    kStTourOut = 602,
    kStTourReady = 603,
    // Bytes 604 to 607 before this field and 617 to 619 after choose belong to no field. They go
    // out as zero because Begin clears the record.
    kStTourBack = 608,
    kStTourChoose = 616,
    kStOffered = 620,
    kStMore = 624,
    // Each extra place is one contiguous record: 4 bytes of id, 4 of ready and 20 of name.
    kStMoreRecord = 28,
    // ALIVE
    kAlGoGen = 20,
    kAlInGen = 24,
    kAlConnected = 28,
    kAlResGen = 32,
    kAlRes = 36,
    kAlTourGen = 40,
    kAlMatchReady = 44,
    // GO
    kGoRollback = 20,
    kGoDelay = 24,
    kGoTarget = 28,
    kGoTargetSelf = 36,
    kGoKnock = 44,
    kGoKnockSelf = 52,
    kGoOpponent = 60,
    // BACK, CLOSE
    kNotedNote = 12,
    // CHAT, SAID
    kChatText = 20,
    // The name sits at 16, so SAID carries its text length at offset 12, whereas CHAT has it at
    // 16.
    kSaidName = 16,
    kSaidText = 36,
    // TOKEN
    kTokEntrant = 16,
    kTokBytes = 20,
    kTokCode = 36,
    // BRACKET
    kBrBytes = 20,
    kBrMatchBytes = 24,
    kBrPlaces = 28,
    kBrEntrants = 32,
    // 4 bytes of id, 20 of name, then one byte each for out and back.
    kBrEntrant = 26,
    // The part of a BRACKET that does not depend on the record count: 32 bytes ahead of the
    // entrants and 94 after them. Those 94 must equal kLobbyEntrants plus two bytes for each of
    // kLobbyMatches, or the tail would not fit the size computed from this.
    kBrHeadAndTail = 126,
};
// The two entrant counts a BRACKET can carry. The count itself is not sent; the decoder infers it
// from the packet length.
constexpr int kMiddleRecords = kLobbyTourMid, kFullRecords = kLobbyEntrants;

using byte_order::Le32;
using byte_order::Le64;
using byte_order::PutLe32;
using byte_order::PutLe64;
// A text field goes out NUL-padded with its last byte always 0.
void PutText(u8 *p, int size, const char *text) {
    // Clearing first gives both the padding and the final zero. A null text leaves the field all
    // zero, and a long text is cut to size - 1 bytes. Control bytes are not replaced here; the
    // decoders do that.
    memset(p, 0, static_cast<size_t>(size));
    for (int i = 0; i < size - 1 && text && text[i]; i++) p[i] = static_cast<u8>(text[i]);
}
// Names use the strict rule, so byte 127 is replaced as well as everything below 32.
void Name(const u8 *p, char out[kNetNameSize]) { LobbyWire_Text(p, kNetNameSize, out, true); }

// Starts every outgoing record. A null or too small buffer gives -1 before anything is written,
// and encoders pass that on. Clearing the whole record means that gaps, absent options and unused
// text bytes go out as zero instead of old buffer contents, so this must run before any field is
// stored.
int Begin(LobbyKind kind, int size, u8 *buf, int cap) {
    if (!buf || cap < size) return -1;
    memset(buf, 0, static_cast<size_t>(size));
    PutLe32(buf + kOffMagic, kNetMagic);
    PutLe32(buf + kOffKind, static_cast<u32>(kind));
    return size;
}
// Gate for every decoder. The length tests come before the magic and kind reads, so a short packet
// is never read past its end. The minimum is a lower bound only: longer packets pass, and decoders
// with optional tails or exact sizes look at n themselves.
bool Is(LobbyKind kind, const u8 *buf, int n, int min) {
    return buf && n >= min && n >= kNetHeader && Le32(buf + kOffMagic) == kNetMagic &&
           Le32(buf + kOffKind) == static_cast<u32>(kind);
}

// Expects one of the three place counts; anything else is sized as the small form, matching how
// LobbyWire_EncodeState picks its count.
int StateSize(int places) {
    if (places == kLobbyPlaces) return kLobbyStateFull;
    if (places == kLobbyPlacesMid) return kLobbyStateMid;
    return kLobbyStateSmall;
}
// For example, 16 records would need 126 + 26 * 16 = 542 bytes.
int BracketSize(int records) { return kBrHeadAndTail + kBrEntrant * records; }
}  // namespace

// Reads a fixed-width field that may lack a terminator: at most size - 1 bytes are taken, and the
// rest of out is zeroed, so out must hold size bytes and always ends in 0. Bytes below 32 become
// '?', and 127 too when strict. Bytes from 128 up pass unchanged, so UTF-8 sequences survive.
void LobbyWire_Text(const u8 *src, int size, char *out, bool strict) {
    int i = 0;
    for (; i < size - 1 && src[i]; i++) {
        const u8 c = src[i];
        out[i] = c < 32 || (strict && c == 127) ? '?' : static_cast<char>(c);
    }
    for (; i < size; i++) out[i] = 0;
}

// Applies the strict rule in place to a terminated string. The length does not change, and null is
// accepted. The u8 casts matter: where char is signed, bytes from 128 up would otherwise compare
// as below 32 and be replaced.
void LobbyWire_CleanText(char *text) {
    for (; text && *text; text++)
        if (static_cast<u8>(*text) < 32 || static_cast<u8>(*text) == 127) *text = '?';
}

// Eight bytes: address, port, two zeros. Both values are already in network order inside
// sockaddr_in, so they are copied raw and not sent through PutLe32. Port 7000 travels as 1B 58.
void LobbyWire_PutAddr(u8 *p, const sockaddr_in &a) {
    memcpy(p, &a.sin_addr.s_addr, 4);
    memcpy(p + 4, &a.sin_port, 2);
    p[6] = p[7] = 0;
}

// The family is not on the wire and is always set to AF_INET; the last two of the eight bytes are
// ignored. Eight zero bytes give address 0 and port 0.
sockaddr_in LobbyWire_GetAddr(const u8 *p) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    memcpy(&a.sin_addr.s_addr, p, 4);
    memcpy(&a.sin_port, p + 4, 2);
    return a;
}

// ---- HELLO ----
int LobbyWire_EncodeHello(const LobbyHello &h, u8 *buf, int cap) {
    const int n = Begin(LobbyKind::Hello, kLobbyHelloSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, h.version);
    PutLe32(buf + kOffWord1, h.protocol);
    PutLe32(buf + kHelloFpMark, h.fpMark);
    PutLe64(buf + kHelloFp, h.fp);
    PutLe32(buf + kHelloNonce, h.nonce);
    LobbyWire_PutAddr(buf + kHelloSelf, h.self);
    PutText(buf + kHelloName, kNetNameSize, h.name);
    // Without a token, both the generation and the token bytes keep the zeros from Begin; the
    // record length is the same either way.
    if (h.hasToken) {
        PutLe32(buf + kHelloTokenGen, h.tokenGen);
        memcpy(buf + kHelloToken, h.token, kLobbyTokenBytes);
    }
    // Each option is sent as its own tag value, not as 1, so a peer's stray nonzero word there is
    // not taken for the option.
    if (h.clash) PutLe32(buf + kHelloClash, kLobbyTagClash);
    if (h.tour22) PutLe32(buf + kHelloTour22, kLobbyTagTour22);
    if (h.tour34) PutLe32(buf + kHelloTour34, kLobbyTagTour34);
    return n;
}

// Accepts several lengths. Fields up to the name are required, and later ones are read only if the
// packet reaches them. As in the other decoders, a refused packet returns 0 and leaves *out
// untouched.
int LobbyWire_DecodeHello(const u8 *buf, int n, LobbyHello *out) {
    if (!Is(LobbyKind::Hello, buf, n, kLobbyHelloMin) || !out) return 0;
    *out = {};
    out->version = Le32(buf + kOffWord0);
    out->protocol = Le32(buf + kOffWord1);
    out->fpMark = Le32(buf + kHelloFpMark);
    out->fp = Le64(buf + kHelloFp);
    out->nonce = Le32(buf + kHelloNonce);
    out->self = LobbyWire_GetAddr(buf + kHelloSelf);
    Name(buf + kHelloName, out->name);
    // hasToken follows from the packet length alone, not from the sender's own flag.
    if (n >= kLobbyHelloTokenMin) {
        out->hasToken = 1;
        out->tokenGen = Le32(buf + kHelloTokenGen);
        memcpy(out->token, buf + kHelloToken, kLobbyTokenBytes);
    }
    // The length test must come first, since a shorter HELLO is valid. The clash word ends at 84,
    // so a packet of 80 to 83 bytes reads as clash off.
    out->clash = n >= kHelloClash + 4 && Le32(buf + kHelloClash) == kLobbyTagClash;
    out->tour22 = n >= kHelloTour22 + 4 && Le32(buf + kHelloTour22) == kLobbyTagTour22;
    out->tour34 = n >= kHelloTour34 + 4 && Le32(buf + kHelloTour34) == kLobbyTagTour34;
    return 1;
}

// ---- NO ----
int LobbyWire_EncodeNo(const LobbyNo &r, u8 *buf, int cap) {
    const int n = Begin(LobbyKind::No, kLobbyNoSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, r.reason);
    PutLe32(buf + kOffWord1, r.nonce);
    return n;
}

int LobbyWire_DecodeNo(const u8 *buf, int n, LobbyNo *out) {
    if (!Is(LobbyKind::No, buf, n, kLobbyNoSize) || !out) return 0;
    out->reason = Le32(buf + kOffWord0);
    out->nonce = Le32(buf + kOffWord1);
    return 1;
}

// ---- STATE ----
int LobbyWire_EncodeState(const LobbyState &s, u8 *buf, int cap) {
    // Normalises the count before sizing, so the record length and the loop over extra places
    // below agree. Any count that is not one of the two larger ones is sent as the small form.
    const int places = s.places == kLobbyPlaces || s.places == kLobbyPlacesMid ? s.places : kLobbyPlacesSmall;
    const int n = Begin(LobbyKind::State, StateSize(places), buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, s.seq);
    PutLe32(buf + kOffWord1, s.you);
    PutLe32(buf + kOffWord2, s.ownerId);
    PutLe32(buf + kStPhase, s.phase);
    PutLe32(buf + kStGen, s.gen);
    PutLe32(buf + kStRules, s.rules);
    PutLe32(buf + kStRules2, s.rules2);
    PutLe32(buf + kStNoteSeq, s.noteSeq);
    // The first places are split between two tables: place 1 has its id at 48, ready at 52 and
    // name at 124. Every STATE size keeps this part at the same offsets.
    for (int i = 0; i < kLobbyPlacesSmall; i++) {
        PutLe32(buf + kStPlaces + 8 * i, s.place[i].id);
        PutLe32(buf + kStPlaces + 8 * i + 4, s.place[i].ready);
        PutText(buf + kStNames + kNetNameSize * i, kNetNameSize, s.place[i].name);
    }
    PutText(buf + kStNote, kLobbyNoteSize, s.note);
    PutText(buf + kStCode, kLobbyCodeSize, s.code);
    PutLe32(buf + kStNonce, s.nonce);
    const LobbyStateTour &t = s.tour;
    buf[kStTourBytes] = t.mode;
    buf[kStTourBytes + 1] = t.state;
    buf[kStTourBytes + 2] = t.size;
    buf[kStTourBytes + 3] = t.count;
    PutLe32(buf + kStTourGen, t.gen);
    PutLe32(buf + kStTourSeed, t.seed);
    // Signed bytes: -1 goes out as 0xFF, and the decoder's cast to s8 turns it back into -1.
    buf[kStTourMatch] = static_cast<u8>(t.cur);
    buf[kStTourMatch + 1] = static_cast<u8>(t.champ);
    buf[kStTourMatch + 2] = static_cast<u8>(t.playing);
    buf[kStTourMatch + 3] = t.entrantPlaces;
    for (int i = 0; i < kLobbyTourSmall; i++) {
        PutLe32(buf + kStTourIds + 4 * i, t.id[i]);
        PutText(buf + kStTourNames + kNetNameSize * i, kNetNameSize, t.name[i]);
        buf[kStTourLeaf + i] = static_cast<u8>(t.leaf[i]);
        buf[kStTourBack + i] = t.back[i];
    }
    for (int i = 0; i < kLobbyTourSmall - 1; i++) {
        buf[kStTourWin + i] = static_cast<u8>(t.win[i]);
        buf[kStTourHow + i] = t.how[i];
    }
    buf[kStTourOut] = t.out;
    buf[kStTourReady] = t.readyByte;
    buf[kStTourChoose] = static_cast<u8>(t.choose);
    // The decoder reads offered and the extra places only for the two larger sizes, so this
    // condition has to stay in step with it.
    if (places > kLobbyPlacesSmall) {
        PutLe32(buf + kStOffered, s.offered);
        for (int i = kLobbyPlacesSmall; i < places; i++) {
            // Extra records count from the first place past the small form: that one starts at
            // 624, the next at 652.
            u8 *p = buf + kStMore + kStMoreRecord * (i - kLobbyPlacesSmall);
            PutLe32(p, s.place[i].id);
            PutLe32(p + 4, s.place[i].ready);
            PutText(p + 8, kNetNameSize, s.place[i].name);
        }
    }
    return n;
}

// Takes a short answer, a small record or one of the two larger ones. The fields up to the nonce
// are read before any further length test, so kLobbyStateAnswerMin must reach at least byte 372.
int LobbyWire_DecodeState(const u8 *buf, int n, LobbyState *out) {
    if (!Is(LobbyKind::State, buf, n, kLobbyStateAnswerMin) || !out) return 0;
    *out = {};
    out->seq = Le32(buf + kOffWord0);
    out->you = Le32(buf + kOffWord1);
    out->ownerId = Le32(buf + kOffWord2);
    out->phase = Le32(buf + kStPhase);
    out->gen = Le32(buf + kStGen);
    out->rules = Le32(buf + kStRules);
    out->rules2 = Le32(buf + kStRules2);
    out->noteSeq = Le32(buf + kStNoteSeq);
    for (int i = 0; i < kLobbyPlacesSmall; i++) {
        out->place[i].id = Le32(buf + kStPlaces + 8 * i);
        out->place[i].ready = Le32(buf + kStPlaces + 8 * i + 4);
        Name(buf + kStNames + kNetNameSize * i, out->place[i].name);
    }
    LobbyWire_Text(buf + kStNote, kLobbyNoteSize, out->note, false);
    LobbyWire_Text(buf + kStCode, kLobbyCodeSize, out->code, false);
    out->nonce = Le32(buf + kStNonce);
    out->places = kLobbyPlacesSmall;
    // A short answer is still a success. It leaves whole at 0 and the tour part zeroed by the
    // reset above, so callers must check whole before relying on tour.
    if (n < kLobbyStateSmall) return 1;
    out->whole = 1;
    LobbyStateTour &t = out->tour;
    t.mode = buf[kStTourBytes];
    t.state = buf[kStTourBytes + 1];
    t.size = buf[kStTourBytes + 2];
    t.count = buf[kStTourBytes + 3];
    t.gen = Le32(buf + kStTourGen);
    t.seed = Le32(buf + kStTourSeed);
    // The cast through s8 restores negative values; without it 0xFF would arrive as 255.
    t.cur = static_cast<s8>(buf[kStTourMatch]);
    t.champ = static_cast<s8>(buf[kStTourMatch + 1]);
    t.playing = static_cast<s8>(buf[kStTourMatch + 2]);
    t.entrantPlaces = buf[kStTourMatch + 3];
    for (int i = 0; i < kLobbyTourSmall; i++) {
        t.id[i] = Le32(buf + kStTourIds + 4 * i);
        Name(buf + kStTourNames + kNetNameSize * i, t.name[i]);
        t.leaf[i] = static_cast<s8>(buf[kStTourLeaf + i]);
        t.back[i] = buf[kStTourBack + i];
    }
    for (int i = 0; i < kLobbyTourSmall - 1; i++) {
        t.win[i] = static_cast<s8>(buf[kStTourWin + i]);
        t.how[i] = buf[kStTourHow + i];
    }
    t.out = buf[kStTourOut];
    t.readyByte = buf[kStTourReady];
    t.choose = static_cast<s8>(buf[kStTourChoose]);
    // Only the two larger sizes carry more places; any other length reads as the small form.
    const int places = n == kLobbyStateFull ? kLobbyPlaces : n == kLobbyStateMid ? kLobbyPlacesMid : kLobbyPlacesSmall;
    out->places = places;
    // In the small form, offered and the places past the small count keep their zeros from the
    // reset.
    if (places == kLobbyPlacesSmall) return 1;
    out->offered = Le32(buf + kStOffered);
    for (int i = kLobbyPlacesSmall; i < places; i++) {
        const u8 *p = buf + kStMore + kStMoreRecord * (i - kLobbyPlacesSmall);
        out->place[i].id = Le32(p);
        out->place[i].ready = Le32(p + 4);
        Name(p + 8, out->place[i].name);
    }
    return 1;
}

// ---- ALIVE ----
int LobbyWire_EncodeAlive(const LobbyAlive &a, u8 *buf, int cap) {
    const int n = Begin(LobbyKind::Alive, kLobbyAliveSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, a.id);
    PutLe32(buf + kOffWord1, a.seqSeen);
    PutLe32(buf + kOffWord2, a.ready);
    PutLe32(buf + kAlGoGen, a.goGen);
    PutLe32(buf + kAlInGen, a.inGen);
    PutLe32(buf + kAlConnected, a.connected);
    PutLe32(buf + kAlResGen, a.resGen);
    PutLe32(buf + kAlRes, static_cast<u32>(a.res));
    PutLe32(buf + kAlTourGen, a.tourGen);
    PutLe32(buf + kAlMatchReady, a.matchReady);
    return n;
}

// Reads up to three stages by length: the basic fields, then a result, then a confirmation.
// hasResult and hasConfirm tell a field that was absent from one that was sent as zero.
int LobbyWire_DecodeAlive(const u8 *buf, int n, LobbyAlive *out) {
    if (!Is(LobbyKind::Alive, buf, n, kLobbyAliveMin) || !out) return 0;
    *out = {};
    out->id = Le32(buf + kOffWord0);
    out->seqSeen = Le32(buf + kOffWord1);
    out->ready = Le32(buf + kOffWord2);
    out->goGen = Le32(buf + kAlGoGen);
    out->inGen = Le32(buf + kAlInGen);
    out->connected = Le32(buf + kAlConnected);
    if (n >= kLobbyAliveResultMin) {
        out->hasResult = 1;
        out->resGen = Le32(buf + kAlResGen);
        // The signed result travels as its 32-bit pattern, so -1 is sent as FFFFFFFF and comes
        // back as -1.
        out->res = static_cast<s32>(Le32(buf + kAlRes));
    }
    if (n >= kLobbyAliveSize) {
        out->hasConfirm = 1;
        out->tourGen = Le32(buf + kAlTourGen);
        out->matchReady = Le32(buf + kAlMatchReady);
    }
    return 1;
}

// ---- GO ----
int LobbyWire_EncodeGo(const LobbyGo &g, u8 *buf, int cap) {
    const int n = Begin(LobbyKind::Go, kLobbyGoSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, g.gen);
    PutLe32(buf + kOffWord1, g.role);
    PutLe32(buf + kOffWord2, g.rules);
    // Rollback and delay are signed and cross the wire as u32 bit patterns; the decoder casts them
    // back to s32.
    PutLe32(buf + kGoRollback, static_cast<u32>(g.rollback));
    PutLe32(buf + kGoDelay, static_cast<u32>(g.delay));
    // Four addresses of eight bytes each fill offsets 28 to 59, which puts the opponent id at 60.
    LobbyWire_PutAddr(buf + kGoTarget, g.target);
    LobbyWire_PutAddr(buf + kGoTargetSelf, g.targetSelf);
    LobbyWire_PutAddr(buf + kGoKnock, g.knock);
    LobbyWire_PutAddr(buf + kGoKnockSelf, g.knockSelf);
    PutLe32(buf + kGoOpponent, g.opponentId);
    return n;
}

int LobbyWire_DecodeGo(const u8 *buf, int n, LobbyGo *out) {
    if (!Is(LobbyKind::Go, buf, n, kLobbyGoSize) || !out) return 0;
    out->gen = Le32(buf + kOffWord0);
    out->role = Le32(buf + kOffWord1);
    out->rules = Le32(buf + kOffWord2);
    out->rollback = static_cast<s32>(Le32(buf + kGoRollback));
    out->delay = static_cast<s32>(Le32(buf + kGoDelay));
    out->target = LobbyWire_GetAddr(buf + kGoTarget);
    out->targetSelf = LobbyWire_GetAddr(buf + kGoTargetSelf);
    out->knock = LobbyWire_GetAddr(buf + kGoKnock);
    out->knockSelf = LobbyWire_GetAddr(buf + kGoKnockSelf);
    out->opponentId = Le32(buf + kGoOpponent);
    return 1;
}

// ---- BACK, CLOSE ----
int LobbyWire_EncodeNoted(LobbyKind kind, const LobbyNoted &b, u8 *buf, int cap) {
    if (kind != LobbyKind::Back && kind != LobbyKind::Close) return -1;
    const int n = Begin(kind, kLobbyBackSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, b.word);
    PutText(buf + kNotedNote, kLobbyNoteSize, b.note);
    return n;
}

// The kind must be one of the two and also match the packet, so a CLOSE is not accepted by a
// caller asking for a BACK.
int LobbyWire_DecodeNoted(LobbyKind kind, const u8 *buf, int n, LobbyNoted *out) {
    if ((kind != LobbyKind::Back && kind != LobbyKind::Close) || !Is(kind, buf, n, kLobbyBackSize) || !out) return 0;
    out->word = Le32(buf + kOffWord0);
    LobbyWire_Text(buf + kNotedNote, kLobbyNoteSize, out->note, false);
    return 1;
}

// ---- LEAVE, INVITE ----
int LobbyWire_EncodeWord(LobbyKind kind, u32 word, u8 *buf, int cap) {
    if (kind != LobbyKind::Leave && kind != LobbyKind::Invite) return -1;
    const int n = Begin(kind, kLobbyLeaveSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, word);
    return n;
}

// Unlike most decoders this fills a bare u32, so on a return of 0 the caller's variable keeps its
// earlier value.
int LobbyWire_DecodeWord(LobbyKind kind, const u8 *buf, int n, u32 *out) {
    if ((kind != LobbyKind::Leave && kind != LobbyKind::Invite) || !Is(kind, buf, n, kLobbyLeaveSize) || !out) return 0;
    *out = Le32(buf + kOffWord0);
    return 1;
}

// ---- CHAT, SAID ----
namespace {
// Copies `length` bytes of text (at most 160), control bytes replaced, terminated.
void TakeText(const u8 *src, u32 length, char *out) {
    // The length decides where the text ends, not a zero byte: an embedded 0 is below 32 and
    // becomes '?', so the three bytes 'a', 0, 'b' give "a?b".
    for (u32 i = 0; i < length; i++) {
        const u8 c = src[i];
        out[i] = c < 32 || c == 127 ? '?' : static_cast<char>(c);
    }
    // Needs room for length + 1 bytes in out. Both callers refuse lengths over kLobbyTextMax
    // before they get here.
    out[length] = 0;
}
// Length without the terminator, stopping at kLobbyTextMax; longer text is cut there without an
// error. Null counts as 0.
u32 TextLength(const char *text) {
    u32 n = 0;
    while (text && n < static_cast<u32>(kLobbyTextMax) && text[n]) n++;
    return n;
}
}  // namespace

int LobbyWire_EncodeChat(const LobbyChat &c, u8 *buf, int cap) {
    const u32 len = TextLength(c.text);
    // The packet is only as long as its text, which is sent without a terminator. The length must
    // therefore be known before Begin checks the capacity.
    const int n = Begin(LobbyKind::Chat, kLobbyChatHead + static_cast<int>(len), buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, c.id);
    PutLe32(buf + kOffWord1, c.seq);
    PutLe32(buf + kOffWord2, len);
    memcpy(buf + kChatText, c.text, len);
    return n;
}

int LobbyWire_DecodeChat(const u8 *buf, int n, LobbyChat *out) {
    if (!Is(LobbyKind::Chat, buf, n, kLobbyChatHead) || !out) return 0;
    const u32 len = Le32(buf + kOffWord2);
    // The claimed length comes from the packet, so it is held against both the output limit and
    // the bytes that arrived. Is has already ensured n >= kLobbyChatHead, so the subtraction
    // cannot go negative and wrap in the cast. With 5 bytes after the head, a claim of 6 is
    // refused, while a claim of 4 passes and the last byte is ignored.
    if (len > static_cast<u32>(kLobbyTextMax) || len > static_cast<u32>(n - kLobbyChatHead)) return 0;
    out->id = Le32(buf + kOffWord0);
    out->seq = Le32(buf + kOffWord1);
    out->length = len;
    TakeText(buf + kChatText, len, out->text);
    return 1;
}

int LobbyWire_EncodeSaid(const LobbySaid &s, u8 *buf, int cap) {
    const u32 len = TextLength(s.text);
    const int n = Begin(LobbyKind::Said, kLobbySaidHead + static_cast<int>(len), buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, s.seq);
    PutLe32(buf + kOffWord1, len);
    // The name is a fixed padded field, so the text always starts at 36 whatever the name's
    // length.
    PutText(buf + kSaidName, kNetNameSize, s.name);
    memcpy(buf + kSaidText, s.text, len);
    return n;
}

int LobbyWire_DecodeSaid(const u8 *buf, int n, LobbySaid *out) {
    if (!Is(LobbyKind::Said, buf, n, kLobbySaidHead) || !out) return 0;
    const u32 len = Le32(buf + kOffWord1);
    // Same two limits as in CHAT, measured against the larger SAID head. Nothing is stored until
    // they pass.
    if (len > static_cast<u32>(kLobbyTextMax) || len > static_cast<u32>(n - kLobbySaidHead)) return 0;
    out->seq = Le32(buf + kOffWord0);
    out->length = len;
    Name(buf + kSaidName, out->name);
    TakeText(buf + kSaidText, len, out->text);
    return 1;
}

// ---- TOKEN ----
int LobbyWire_EncodeToken(const LobbyToken &t, u8 *buf, int cap) {
    const int n = Begin(LobbyKind::Token, kLobbyTokenSize, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, t.gen);
    PutLe32(buf + kOffWord1, t.action);
    PutLe32(buf + kTokEntrant, t.entrant);
    // The token is raw bytes, with no byte swapping or text cleaning, and may contain zeros.
    memcpy(buf + kTokBytes, t.token, kLobbyTokenBytes);
    PutText(buf + kTokCode, kLobbyCodeSize, t.code);
    return n;
}

int LobbyWire_DecodeToken(const u8 *buf, int n, LobbyToken *out) {
    if (!Is(LobbyKind::Token, buf, n, kLobbyTokenSize) || !out) return 0;
    out->gen = Le32(buf + kOffWord0);
    out->action = Le32(buf + kOffWord1);
    out->entrant = Le32(buf + kTokEntrant);
    memcpy(out->token, buf + kTokBytes, kLobbyTokenBytes);
    LobbyWire_Text(buf + kTokCode, kLobbyCodeSize, out->code, false);
    return 1;
}

// ---- ROUTE ----
int LobbyWire_EncodeRoute(u32 gen, u32 sender, u32 addressee, const u8 *inner, int innerLength, u8 *buf, int cap) {
    if (!inner || innerLength < kNetHeader || innerLength > kLobbyRouteMax || Le32(inner) != kNetMagic ||
        Le32(inner + kOffKind) == static_cast<u32>(LobbyKind::Route))
        return -1;
    const int n = Begin(LobbyKind::Route, kLobbyRouteHead + innerLength, buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, gen);
    PutLe32(buf + kOffWord1, sender);
    PutLe32(buf + kOffWord2, addressee);
    memcpy(buf + kLobbyRouteHead, inner, static_cast<size_t>(innerLength));
    return n;
}

int LobbyWire_DecodeRoute(const u8 *buf, int n, LobbyRoute *out) {
    // The minimum includes an inner header, so the magic and kind reads below stay inside the
    // packet. The upper limit mirrors the encoder's.
    if (!Is(LobbyKind::Route, buf, n, kLobbyRouteHead + kNetHeader) || n > kLobbyRouteHead + kLobbyRouteMax || !out)
        return 0;
    const u8 *inner = buf + kLobbyRouteHead;
    // Only the inner header is checked. The inner record's own length and fields are left to the
    // decoder for its kind.
    if (Le32(inner) != kNetMagic || Le32(inner + kOffKind) == static_cast<u32>(LobbyKind::Route)) return 0;
    out->gen = Le32(buf + kOffWord0);
    out->sender = Le32(buf + kOffWord1);
    out->addressee = Le32(buf + kOffWord2);
    // Points into buf instead of copying, so the result is usable only while the caller keeps that
    // buffer alive and unchanged.
    out->inner = inner;
    out->innerLength = n - kLobbyRouteHead;
    return 1;
}

// ---- BRACKET ----
int LobbyWire_EncodeBracket(const LobbyBracket &b, u8 *buf, int cap) {
    // Any count other than the full one is sent as the middle form, so b.e must have at least
    // kMiddleRecords entries to read.
    const int records = b.records == kFullRecords ? kFullRecords : kMiddleRecords;
    const int n = Begin(LobbyKind::Bracket, BracketSize(records), buf, cap);
    if (n < 0) return -1;
    PutLe32(buf + kOffWord0, b.stateSeq);
    PutLe32(buf + kOffWord1, b.gen);
    PutLe32(buf + kOffWord2, b.seed);
    buf[kBrBytes] = b.state;
    buf[kBrBytes + 1] = b.size;
    buf[kBrBytes + 2] = b.count;
    buf[kBrBytes + 3] = b.readyByte;
    buf[kBrMatchBytes] = b.cur;
    buf[kBrMatchBytes + 1] = b.champ;
    buf[kBrMatchBytes + 2] = b.playing;
    buf[kBrMatchBytes + 3] = b.choose;
    PutLe32(buf + kBrPlaces, b.entrantPlaces);
    for (int i = 0; i < records; i++) {
        u8 *p = buf + kBrEntrants + kBrEntrant * i;
        PutLe32(p, b.e[i].id);
        PutText(p + 4, kNetNameSize, b.e[i].name);
        p[24] = b.e[i].out;
        p[25] = b.e[i].back;
    }
    // The tail has no fixed offset: it starts at 32 + 26 * records, right after the last entrant.
    // Its leaf and match arrays keep their full length in both forms.
    u8 *leaf = buf + kBrEntrants + kBrEntrant * records;
    memcpy(leaf, b.leaf, kLobbyEntrants);
    u8 *match = leaf + kLobbyEntrants;
    for (int i = 0; i < kLobbyMatches; i++) {
        // Winner and how are interleaved per match, so match 3 uses bytes 6 and 7. STATE keeps
        // them in two separate arrays instead.
        match[2 * i] = b.win[i];
        match[2 * i + 1] = b.how[i];
    }
    return n;
}

int LobbyWire_DecodeBracket(const u8 *buf, int n, LobbyBracket *out) {
    // Only the two exact lengths are valid. The length fixes where the tail begins, so one byte
    // more or less is refused instead of being read with shifted offsets.
    const int records = n == BracketSize(kFullRecords)     ? kFullRecords
                        : n == BracketSize(kMiddleRecords) ? kMiddleRecords
                                                           : 0;
    // The length is already settled here; Is adds the null, magic and kind checks.
    if (!records || !Is(LobbyKind::Bracket, buf, n, BracketSize(kMiddleRecords)) || !out) return 0;
    *out = {};
    out->records = records;
    out->stateSeq = Le32(buf + kOffWord0);
    out->gen = Le32(buf + kOffWord1);
    out->seed = Le32(buf + kOffWord2);
    out->state = buf[kBrBytes];
    out->size = buf[kBrBytes + 1];
    out->count = buf[kBrBytes + 2];
    out->readyByte = buf[kBrBytes + 3];
    out->cur = buf[kBrMatchBytes];
    out->champ = buf[kBrMatchBytes + 1];
    out->playing = buf[kBrMatchBytes + 2];
    out->choose = buf[kBrMatchBytes + 3];
    out->entrantPlaces = Le32(buf + kBrPlaces);
    // In the middle form, the entries of out->e past the record count stay zero from the reset
    // above.
    for (int i = 0; i < records; i++) {
        const u8 *p = buf + kBrEntrants + kBrEntrant * i;
        out->e[i].id = Le32(p);
        Name(p + 4, out->e[i].name);
        out->e[i].out = p[24];
        out->e[i].back = p[25];
    }
    const u8 *leaf = buf + kBrEntrants + kBrEntrant * records;
    memcpy(out->leaf, leaf, kLobbyEntrants);
    const u8 *match = leaf + kLobbyEntrants;
    for (int i = 0; i < kLobbyMatches; i++) {
        out->win[i] = match[2 * i];
        out->how[i] = match[2 * i + 1];
    }
    return 1;
}
