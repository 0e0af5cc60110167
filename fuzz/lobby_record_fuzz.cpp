// Lobby records as both sides take them, and the rejoin token file. The input: one set-up byte
// (low two bits: 0 an owner with three members, 1 a member in the lobby, 2 a member still
// connecting, 3 the token file's text), then records, each after a two-byte little-endian length
// and a byte naming its sender (0 the owner or the first member, else another address). Every
// record is copied to a block of exactly its size. Properties: places, names, chat and notes stay
// terminated and printable, the places offered stay within 34, a member's bracket copy names only
// its entrants and matches, a routed record comes back no longer than it was, and a token file is
// taken only with its 16 bytes and a short code.
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_support.h"
#include "netplay/net_lobby_internal.h"
#include "netplay/net_lobby_token.h"
#include "netplay/net_lobby_wire.h"
#include "port/core/env.h"
#include "port/netplay/net_io.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"

namespace {
constexpr int kBasePort = 40000;
constexpr int kMembers = 3;
constexpr size_t kInputMax = 24 * 1024;

u64 sNow;
u64 Clock() { return sNow += 7; }
int Can() { return 1; }

sockaddr_in From(int sender) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<u16>(kBasePort + sender));
    return a;
}

void CheckText(const char *text, int size, bool strict, const char *what) {
    int n = 0;
    while (n < size && text[n]) n++;
    FUZZ_CHECK(n < size, "%s is not terminated", what);
    for (int i = 0; i < n; i++) {
        const u8 c = static_cast<u8>(text[i]);
        FUZZ_CHECK(c >= 32 && (!strict || c != 127), "%s keeps control byte %d", what, c);
    }
}

void CheckRecord() {
    const Lobby &L = LobbyR();
    for (int i = 0; i < kLobbyPlaces; i++) CheckText(L.names[i], kLobbyName, true, "a place's name");
    FUZZ_CHECK(L.chatCount >= 0 && L.chatCount <= kLobbyChatLines, "%d chat lines", L.chatCount);
    for (int i = 0; i < L.chatCount; i++) {
        CheckText(L.chat[i].name, kLobbyName, true, "a chat name");
        CheckText(L.chat[i].text, kLobbyTextMax + 1, true, "a chat line");
    }
    FUZZ_CHECK(L.logCount >= 0 && L.logCount <= kLobbyLogLines, "%d log lines", L.logCount);
    CheckText(L.note, kLobbyNoteSize, false, "the note");
    CheckText(L.code, kLobbyCodeSize, false, "the code");
    FUZZ_CHECK(Lobby_Slots() >= 1 && Lobby_Slots() <= kLobbyPlaces, "%d places offered", Lobby_Slots());
    const LobbyTour &t = L.t;
    if (L.on == kLobbyRoleMember && t.size >= 2) {
        FUZZ_CHECK(t.size <= kLobbyEntrants && (t.size & (t.size - 1)) == 0, "a bracket of %d", t.size);
        FUZZ_CHECK(t.count >= 2 && t.count <= t.size, "%d entrants in a bracket of %d", t.count, t.size);
        for (int p = 0; p < t.size; p++) FUZZ_CHECK(t.leaf[p] >= -1 && t.leaf[p] < t.count, "position %d", p);
        for (int m = 0; m < t.size - 1; m++) {
            FUZZ_CHECK(t.win[m] >= -2 && t.win[m] < t.count, "winner of match %d", m);
            FUZZ_CHECK(t.how[m] >= 0 && t.how[m] <= kHowChosen, "how match %d went", m);
        }
        for (int m : {t.cur, t.playing, t.choose}) FUZZ_CHECK(m >= -1 && m < t.size - 1, "match %d", m);
        FUZZ_CHECK(t.champ >= -1 && t.champ < t.count, "champion %d", t.champ);
        for (int e = 0; e < t.count; e++) CheckText(t.name[e], kLobbyName, true, "an entrant's name");
    }
    static PortLobbyView v;
    Lobby_FillView(v);
    FUZZ_CHECK(v.me >= -1 && v.me < kLobbyPlaces && v.tourMe >= -1 && v.tourMe < kLobbyEntrants, "view places");
}

void Owner() {
    Lobby &L = LobbyR();
    L.on = kLobbyRoleOwner;
    L.state = kLobbyStIn;
    L.speed = 100;
    L.time = 3;
    L.roll = 8;
    L.entrants = kLobbyEntrants;
    for (int &s : L.slot) s = -1;
    L.players[0] = L.players[1] = L.watchers[0] = L.watchers[1] = -1;
    Tour_Clear(L.t);
    L.ownerId = L.myId = 1;
    for (int k = 0; k <= kMembers; k++) {
        LobbyMember &m = L.m[k];
        m.on = 1;
        m.id = static_cast<u32>(k + 1);
        m.addr = From(k);
        snprintf(m.name, sizeof m.name, "Member %d", k);
        m.clash = m.tour22 = m.tour34 = 1;
        m.heardMs = sNow;
        L.slot[k] = k;
    }
    L.nextId = kMembers + 1;
    LobbyOwner_RebuildPlaces();
}

void Member(bool connecting) {
    Lobby &L = LobbyR();
    L.on = kLobbyRoleMember;
    L.state = connecting ? kLobbyStConnecting : kLobbyStIn;
    L.owner = From(0);
    L.cand[0] = From(0);
    L.candCount = 1;
    L.candRelay = -1;
    L.nonce = 0x01020304;
    L.myId = 2;
    L.wantReady = L.wantTourMatch = -1;
    L.heardMs = sNow;
    Tour_Clear(L.t);
    // In a match whose other player is id 3, so that routed records can be unwrapped.
    L.inGen = L.goGen = 1;
    L.routePeerId = 3;
    L.routePeer = From(9);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    // No token file is written (an empty settings name means none).
    setenv("QOR_SETTINGS", "", 1);
    setenv("QOR_TEST_FPRINT", "5eed5eed5eed5eed", 1);
    Port_EnvResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kInputMax) return 0;
    const int mode = data[0] & 3;
    if (mode == 3) {
        LobbyKeptToken t;
        s64 age = -1;
        const int verdict = LobbyToken_Parse(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1),
                                             1700000000, &t, &age);
        FUZZ_CHECK(verdict >= kLobbyTokenUnreadable && verdict <= kLobbyTokenOld, "verdict %d", verdict);
        if (verdict == kLobbyTokenFresh) {
            FUZZ_CHECK(t.has == 1 && age >= 0 && age < kLobbyTokenKeepSeconds, "a fresh token of age %lld",
                       static_cast<long long>(age));
            CheckText(t.code, kLobbyCodeSize, false, "the kept code");
        }
        if (verdict == kLobbyTokenOld)
            FUZZ_CHECK(age >= kLobbyTokenKeepSeconds, "an old token of age %lld", static_cast<long long>(age));
        if (verdict != kLobbyTokenFresh) FUZZ_CHECK(!t.has, "a refused file kept its token");
        return 0;
    }
    NetIo_ResetForTest();
    NetPlay_ResetForTest();
    Lobby_ResetForTest();
    sNow = 1000000;
    Lobby_SetClockForTest(Clock);
    Lobby_SetSessionCanForTest(Can);
    Lobby_SetQuiet(true);
    if (mode == 0) Owner();
    else Member(mode == 2);
    size_t at = 1;
    while (at + 3 <= size) {
        const int n = data[at] | data[at + 1] << 8;
        const int sender = data[at + 2] % 16;
        at += 3;
        if (at + static_cast<size_t>(n) > size || n > kLobbyRouteHead + kLobbyRouteMax + 16) break;
        std::unique_ptr<u8[]> exact(new u8[n > 0 ? n : 1]);
        memcpy(exact.get(), data + at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        sockaddr_in from = From(sender);
        // The receive path: a routed record first, then the lobby's own kinds.
        const int kept = Lobby_RouteRecv(exact.get(), n, &from);
        FUZZ_CHECK(kept <= n, "a routed record grew from %d to %d bytes", n, kept);
        NetKind kind = NetKind::Punch;
        if (kept >= kNetHeader && NetWire_Header(exact.get(), kept, &kind)) {
            if (NetWire_Class(kind) == NetClass::Lobby) Lobby_Packet(exact.get(), kept, &from, static_cast<int>(kind));
            else if (kind == NetKind::Hello || kind == NetKind::SpecHello)
                Lobby_Stranger(exact.get(), kept, &from, static_cast<int>(kind));
        }
        CheckRecord();
        if (!LobbyR().on) break;
    }
    Lobby_SetQuiet(false);
    Lobby_ResetForTest();
    Lobby_SetClockForTest(nullptr);
    Lobby_SetSessionCanForTest(nullptr);
    return 0;
}
