// The lobby and tournament pages' decisions: the snapshot's bounds, which buttons a player gets and
// what they are called, which starts are allowed and why not, the right column's focus order, the
// pop-ups, the lobby's news, the host address, and the lobby's texts (log lines, rule values).
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_lobby.h"
#include "menu/hub/screen_kit.h"
#include "mko_lobby_private.h"
#include "mko_private.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/netplay/net_setup.h"
#include "port/tagnet/tag_link.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {

// The drawing multiplies the remaining count by 1/8, so a closing pop-up starts fully open at 8/8
// = 1. A different count here needs the matching step there, or the window jumps when it begins to
// close.
constexpr int kPopCloseFrames = 8;
// A host of at most 47 bytes, the colon and a port of up to five digits come to 53 bytes, which
// leaves room for the terminator in 64.
constexpr int kHostAddrBytes = 64, kHostBytes = 47;
constexpr int kNameCut = 23;  // a name taken out of a log line
// Mk_RuleValue is given no buffer size, so its callers must pass at least this many bytes.
constexpr int kRuleBytes = 32;
constexpr int kBattles = 5, kTimes = 5;
// This value shares the rollback field with the frame counts: 0 is off, 1 to 9 are frames, and 10,
// the highest value Mk_LobbyClean lets through, selects the automatic setting.
constexpr int kRollAutomatic = 10;
constexpr int kLogPatterns = 11;

// Buttons of the lobby page by lobby kind and ownership.
constexpr s32 kLobbyButtons[2][2][4] = {
    {{MK_ACT_READY, MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_NONE},
     {MK_ACT_START, MK_ACT_READY, MK_ACT_CHAT, MK_ACT_BRACKET}},
    {{MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_NONE, MK_ACT_NONE}, {MK_ACT_START, MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_NONE}},
};

// Each pattern does two jobs in Mk_LobbyLine: the part after "%s" is compared with the end of a
// line, and the whole pattern is then the format handed on for translation. So each must start
// with "%s", and the rest must match the incoming wording byte for byte. The array's size must
// follow kLogPatterns.
const char *const kLobbyNamed[kLogPatterns] = {
    "%s joined the lobby",
    "%s left the lobby",
    "%s was removed from the lobby",
    "%s lost the connection to the lobby",
    "%s won the match",
    "%s won by walkover",
    "%s is the champion!",
    "%s lost the connection: the place is held for 90 s",
    "%s is back in the tournament",
    "%s did not come back in time",
    "%s won the match (the owner's choice)",
};
const char *const kBattleName[kBattles] = {"SINGLE BATTLE", "TEAM BATTLE", "TP BATTLE: 10 TP", "TP BATTLE: 15 TP",
                                           "TP BATTLE: 20 TP"};
const char *const kTimeName[kTimes] = {"60 seconds", "90 seconds", "180 seconds", "240 seconds", "No limit"};

// ---- the real neighbours ----
void RealSettingSave(const char *name, int value) { Port_SettingSave(name, value); }
void RealSettingTextSave(const char *name, const char *text) { Port_SettingTextSave(name, text); }
s32 RealVanilla(s32 quick) { return Mk_Vanilla(quick); }
// The entries are matched to the struct's fields by position, so a new field in MkLobbyNeighbours
// needs its function at the same place here.
constexpr MkLobbyNeighbours kReal = {
    Port_LobbyDo,       Port_LobbySay,          Port_NetSessionsEnded, Port_NetTakeTournamentExit,
    Port_NetLanAddress, Port_LobbyCreateAccess, Port_LobbyJoin,        Port_LobbyStartCode,
    Port_NetOptions,    Port_NetNameSet,        Port_LobbyDirectory,   PortMko_Copy,
    PortMko_Paste,      PortMko_PasteText,      Port_TagJoinCode,      Port_TagError,
    RealSettingSave,    RealSettingTextSave,    Port_SettingsWrite,    RealVanilla,
    PortMko_TextRead,
};
// Calls to the neighbours go through this table, which is what lets a test replace the network,
// settings and clipboard functions together.
MkLobbyNeighbours sL = kReal;
// Process lifetime: Mk_HostAddr's text and the tournament page's last "choose the winner" label.
char sHostAddr[kHostAddrBytes];
char sChooseLabel[96];

// This returns a reference to the one shared snapshot. A `const PortLobbyView &v` taken from it
// therefore sees whatever the next Mk_LobbyTakeView writes.
PortLobbyView &V() { return Mk_LobbyViewNow(); }

bool Tournament() { return V().mode != 0; }
bool BothKnown(s32 m) {
    const PortLobbyView &v = V();
    return m >= 0 && m < kLobbyMatches && v.tourA[m] >= 0 && v.tourB[m] >= 0;
}
// Negative entrants (side not yet known, or nobody) count as not dropped, so callers that care
// must test BothKnown as well.
bool Dropped(s32 e) { return e >= 0 && e < kLobbyEntrants && V().tourDrop[e] > 0; }

// The running tournament's current match may start: known sides, none dropped, both ready.
bool CurrentMatchReady() {
    const PortLobbyView &v = V();
    // The order matters: BothKnown also checks the match index against kLobbyMatches, so it has to
    // come before tourA and tourB are indexed. An undecided dispute (tourChoose at 0 or above)
    // blocks the start even when both sides are ready.
    return v.tour == 1 && v.tourCur >= 0 && v.tourChoose < 0 && BothKnown(v.tourCur) && !Dropped(v.tourA[v.tourCur]) &&
           !Dropped(v.tourB[v.tourCur]) && v.tourReadySides == kLobbyReadyBoth;
}

// The refusal note of a start, the first that applies (`versusLine` off on the tournament page).
void StartRefused(bool versusLine) {
    // The tests run from the most general obstacle to the most specific, and the later ones lean
    // on the earlier. The "confirm they are ready" note, for instance, is reached once both sides
    // are known and connected, so readiness is what remains.
    const PortLobbyView &v = V();
    Mk_Sound(2);
    const char *why;
    if (v.phase) why = "A MATCH IS ON ALREADY";
    else if (versusLine && !Tournament()) why = "TWO PLAYERS ARE NEEDED: ONE IN 1P, ONE IN 2P";
    else if (v.tour != 1) why = "PUT AT LEAST TWO PLAYERS IN THE PLAYER PLACES";
    else if (v.tourChoose >= 0) why = "CHOOSE THE WINNER OF THE DISPUTED MATCH ON THE BRACKET";
    else if (v.tourCur >= 0 && (!BothKnown(v.tourCur) || Dropped(v.tourA[v.tourCur]) || Dropped(v.tourB[v.tourCur])))
        why = "WAITING FOR A PLAYER WHO LOST THE CONNECTION";
    // Both players there but not both ready: a note of its own (the lost-connection note misled).
    else if (v.tourCur >= 0) why = "WAITING FOR BOTH PLAYERS TO CONFIRM THEY ARE READY";
    else why = "NO MATCH LEFT TO PLAY";
    Mk_Note(why);
}

// The callers have already checked that a start is allowed; here only the kind is chosen. In
// tournament mode with no bracket running (tour 0 or 2) a new tournament is requested, otherwise
// the next match.
void SendStart() {
    Mk_Sound(1);
    sL.lobbyDo(Tournament() && V().tour != 1 ? LOBBY_TOUR_NEW : LOBBY_START, 0, 0);
}

// A text field that need not hold its terminator, copied as data.
void CopyField(char *out, s32 size, const char *field, s32 bytes) {
    if (!out || size < 1) return;
    // The two length limits are tested before field[n] is read, so a field without a terminator is
    // not read past `bytes`. With size 24 and bytes 47, at most 23 characters are copied and the
    // terminator takes the last byte.
    s32 n = 0;
    while (n < bytes && n < size - 1 && field[n]) n++;
    memcpy(out, field, static_cast<size_t>(n));
    out[n] = 0;
}

// The comparison is strict: a line that consists of the tail alone has no name in front of it and
// does not match.
bool EndsWith(const char *s, size_t n, const char *tail, size_t t) { return n > t && memcmp(s + n - t, tail, t) == 0; }

// Digits at p: their value (saturated) and how many.
s32 Digits(const char *p, s32 *value) {
    s32 n = 0, v = 0;
    while (p[n] >= '0' && p[n] <= '9') {
        // The cap is applied before the multiplication. The largest value still multiplied is
        // 100000000, giving at most 1000000009, which fits in 32 bits. Once capped, the value
        // stays at 1000000000 while the digits go on being counted.
        v = v > 100000000 ? 1000000000 : v * 10 + (p[n] - '0');
        n++;
    }
    *value = v;
    return n;
}

// Taking the array by reference gets the size from its type, so a pointer cannot be passed by
// mistake. A field filled to its last byte loses that byte to the terminator.
template <int N>
void Terminate(char (&s)[N]) {
    s[N - 1] = 0;
}

}  // namespace

// ---- shared with the lobby's files ----

const MkLobbyNeighbours &Mk_LN() { return sL; }

// This undoes what MK_ACT_CHAT sets up: the chat flag, the typing flag and the text mode go off
// together. It does nothing when the chat is closed, so text mode turned on for another purpose is
// left alone.
void Mk_CloseChat() {
    MkoScreen *m = Mk();
    if (!m || !m->lbChat) return;
    m->lbChat = 0;
    m->typing = 0;
    Mk_N().textMode(0);
}

// The pop-up, the picked-up place and the chat belong to the lobby page, so they are dropped
// before the mode changes. Otherwise typing would stay on while the bracket is shown.
void Mk_GoBracket() {
    MkoScreen *m = Mk();
    if (!m) return;
    m->brCur = 0;
    m->brPage = -1;
    m->lbPop = MK_POP_NONE;
    m->lbPicked = -1;
    Mk_CloseChat();
    Mk_SetMode(MKO_PAGE_TOURNAMENT);
}

// The table is copied, so the caller's struct need not outlive the call; null puts the real
// functions back.
void Mk_SetLobbyNeighboursForTest(const MkLobbyNeighbours *n) { sL = n ? *n : kReal; }

// ---- the snapshot ----

void Mk_LobbyClean(PortLobbyView *v) {
    if (!v) return;
    // A value out of range is replaced by `out`, not moved to the nearest bound: a speed of 5000
    // becomes 100, not 1000.
    auto within = [](int &x, int lo, int hi, int out) {
        if (x < lo || x > hi) x = out;
    };
    within(v->state, 0, 3, 0);
    // The place count is settled before `me` and `entrants`, which use it as their bound. With 0
    // slots the range for `me` is 0 to -1, which nothing satisfies, so it becomes -1.
    within(v->slots, 0, kLobbyPlaces, 0);
    within(v->me, 0, v->slots - 1, -1);
    within(v->entrants, 0, v->slots, v->slots);
    within(v->entrantCount, 0, kLobbyPlaces, 0);
    within(v->logCount, 0, kLobbyLogLines, 0);
    within(v->chatCount, 0, kLobbyChatLines, 0);
    within(v->tour, 0, 2, 0);
    // The rules as the hub keeps them in its record and settings (no arithmetic on them overflows).
    within(v->battle, 0, 4, 0);
    within(v->time, 0, 4, 0);
    within(v->speed, 1, 1000, 100);
    within(v->rollback, 0, 10, 0);
    within(v->delay, 0, 7, 0);
    within(v->port, 0, 65535, 0);
    Terminate(v->code);
    Terminate(v->note);
    Terminate(v->error);
    for (auto &s : v->name) Terminate(s);
    for (auto &s : v->chatName) Terminate(s);
    for (auto &s : v->chatText) Terminate(s);
    for (auto &s : v->logName) Terminate(s);
    for (auto &s : v->logText) Terminate(s);
    for (auto &s : v->tourName) Terminate(s);
    const int size = v->tourSize;
    // The bracket size must be a power of two from 2 to kLobbyEntrants. 8 & 7 is 0 and passes,
    // while 6 & 5 is 4 and fails. A bad size also clears `tour`, so the pages treat the lobby as
    // having no bracket.
    if (size < 2 || size > kLobbyEntrants || (size & (size - 1)) != 0) {
        v->tourSize = 0;
        v->tour = 0;
    }
    within(v->tourCount, 0, kLobbyEntrants, 0);
    within(v->tourMe, 0, kLobbyEntrants - 1, -1);
    // Sides and winners: an entrant 0..31, -1 not yet known, -2 nobody.
    for (int &e : v->tourLeaf) within(e, -2, kLobbyEntrants - 1, -2);
    for (int m = 0; m < kLobbyMatches; m++) {
        within(v->tourA[m], -2, kLobbyEntrants - 1, -2);
        within(v->tourB[m], -2, kLobbyEntrants - 1, -2);
        // A bad winner falls back to -1 (not yet known), whereas a bad side falls back to -2
        // (nobody), so garbage in this field does not decide a match.
        within(v->tourWin[m], -2, kLobbyEntrants - 1, -1);
    }
    for (int &d : v->tourDrop) within(d, 0, 5999, 0);
    // A bracket of n entrants has n - 1 matches, so the last index is n - 2: size 8 gives matches
    // 0 to 6. With size 0 this is -2, and the three match indices below all become -1.
    const int lastMatch = v->tourSize - 2;
    within(v->tourCur, 0, lastMatch, -1);
    within(v->tourOn, 0, lastMatch, -1);
    within(v->tourChoose, 0, lastMatch, -1);
    within(v->tourChamp, 0, kLobbyEntrants - 1, -1);
    v->tourReadySides &= kLobbyReadyBoth;
    within(v->tourReadySeconds, 0, 999, 0);
}

void Mk_LobbyTakeView() {
    // The bounds are applied straight after the fetch, because the rest of the code indexes arrays
    // with the snapshot's fields and reads its texts as terminated strings.
    Mk_N().lobbyView(&V());
    Mk_LobbyClean(&V());
}

// ---- actions ----

s32 Mk_BrReadyBit() {
    const PortLobbyView &v = V();
    // The test for tourMe below 0 is essential: a side not yet known is also -1, so a spectator
    // would otherwise match it and be offered a ready button. The result is the player's own side
    // bit, or 0 when there is nothing to confirm.
    if (v.tour != 1 || v.tourCur < 0 || v.tourCur >= v.tourSize - 1 || v.phase || v.tourMe < 0 || v.tourChoose >= 0)
        return 0;
    if (v.tourA[v.tourCur] == v.tourMe) return kLobbyReadySideA;
    if (v.tourB[v.tourCur] == v.tourMe) return kLobbyReadySideB;
    return 0;
}

s32 Mk_LobbyAct(s32 k) {
    const PortLobbyView &v = V();
    // The mask maps any k to one of the four slots, so the table cannot be indexed out of bounds.
    const s32 slot = k & 3;
    const bool owner = v.owner != 0;
    s32 act = kLobbyButtons[Tournament()][owner][slot];
    // In a tournament Ready takes the first slot the table leaves empty: slot 3 for the owner
    // (after Start, Chat, Bracket) and slot 2 for the others (after Chat, Bracket). It appears
    // while the player's own match is the current one and no match is on.
    if (Tournament() && act == MK_ACT_NONE && slot == (owner ? 3 : 2) && Mk_BrReadyBit()) act = MK_ACT_READY;
    // Without a bracket the button is dropped but its slot stays empty; the following actions do
    // not move up. Mk_LobbyBtnBox and Mk_LobbyNext allow for such gaps.
    if (act == MK_ACT_BRACKET && v.tour == 0) act = MK_ACT_NONE;
    return act;
}

const char *Mk_LobbyActName(s32 act) {
    const PortLobbyView &v = V();
    switch (act) {
    case MK_ACT_START:
        if (v.phase) return "Match On";
        if (Tournament()) return v.tour == 1 ? "Start Next Match" : v.tour == 2 ? "New Tournament" : "Start Tournament";
        return "Start Match";
    case MK_ACT_READY:
        // `me` is -1 for someone without a place, so it is tested before it is used as an index.
        if (!Tournament()) return v.me < 0 || !v.ready[v.me] ? "Ready" : "Not Ready";
        // The player's own side bit is masked with the confirmed sides, so the opponent's
        // confirmation alone leaves the label at "Ready".
        return Mk_BrReadyBit() & v.tourReadySides ? "Ready Confirmed" : "Ready";
    case MK_ACT_CHAT: return "Chat";
    case MK_ACT_LEAVE: return v.owner ? "Close Lobby" : "Leave Lobby";
    case MK_ACT_BRACKET: return "Bracket";
    default: return "";
    }
}

s32 Mk_BracketAct(s32 k) {
    const PortLobbyView &v = V();
    // A disputed match takes over the whole button row for the owner: 0 and 1 name the winner,
    // anything above goes back. It comes first so that Ready or Start cannot push the choice
    // aside.
    if (v.tourChoose >= 0 && !v.phase && v.owner && BothKnown(v.tourChoose))
        return k == 0 ? MK_BR_CHOOSE_A : k == 1 ? MK_BR_CHOOSE_B : MK_BR_BACK;
    if (Mk_BrReadyBit()) {
        if (k == 0) return MK_BR_READY;
        // Ready occupies slot 0 and shifts the others by one. An owner who plays gets Ready,
        // Start, Back; an owner who does not play gets Start, Back; another player gets Ready,
        // Back.
        k--;
    }
    return v.owner && k == 0 ? MK_BR_START : MK_BR_BACK;
}

const char *Mk_BracketActName(s32 act) {
    const PortLobbyView &v = V();
    switch (act) {
    case MK_BR_START: return v.phase ? "Match On" : v.tour == 2 ? "New Tournament" : "Start Match";
    case MK_BR_BACK: return "Back to the Lobby";
    case MK_BR_READY: return Mk_BrReadyBit() & v.tourReadySides ? "Ready Confirmed" : "Ready";
    case MK_BR_CHOOSE_A:
    case MK_BR_CHOOSE_B: {
        // The label with the entrant's name: the name is data, appended as it is.
        const s32 m = v.tourChoose;
        const s32 e = m < 0 ? -1 : act == MK_BR_CHOOSE_A ? v.tourA[m] : v.tourB[m];
        Ps_Copy(sChooseLabel, "Choose the winner: ", sizeof sChooseLabel);
        // With a side of -1 or -2 the label stays at its prefix, because there is no name to
        // index. Both choices are written to the same buffer, so the returned text holds until the
        // next call for either one.
        if (e >= 0 && e < kLobbyEntrants) {
            const size_t n = strlen(sChooseLabel);
            CopyField(sChooseLabel + n, static_cast<s32>(sizeof sChooseLabel - n), v.tourName[e], kLobbyName);
        }
        return sChooseLabel;
    }
    default: return "";
    }
}

// Rows 0 to 6 are the rules and 7 to 10 the buttons, laid out in pairs: 7 and 8 above, 9 and 10
// below. From the buttons the owner can go on into the rules and wrap around, while the others
// stay among the buttons.
s32 Mk_LobbyNext(s32 r, s32 dir) {
    const bool owner = V().owner != 0;
    const bool secondEmpty = Mk_LobbyAct(2) == MK_ACT_NONE;
    if (dir > 0) {
        if (r >= 0 && r <= 5) return r + 1;
        if (r == 6) return 7;
        if (r == 9 || r == 10) return owner ? 0 : r - 2;
        if (r == 7 || r == 8) {
            if (secondEmpty) return owner ? 0 : r;
            // Going down keeps the column if the button below exists, else it takes the left one.
            // From row 8, slot 3 is checked; when it is empty, the focus goes to 9 instead of 10.
            return Mk_LobbyAct(r + 2 - 7) != MK_ACT_NONE ? r + 2 : 9;
        }
        return 7;
    }
    if (r == 0) return secondEmpty ? 7 : 9;
    if (r >= 1 && r <= 6) return r - 1;
    if (r == 9 || r == 10) return 7;
    if (r == 7 || r == 8) return owner ? 6 : secondEmpty ? r : 9;
    return 7;
}

void Mk_LobbyAction(s32 act) {
    MkoScreen *m = Mk();
    if (!m) return;
    const PortLobbyView &v = V();
    switch (act) {
    case MK_ACT_START: Mk_LobbyStart(); break;
    case MK_ACT_READY:
        if (!Tournament()) {
            // Without a place there is no ready flag to toggle, and -1 must not reach the array
            // below.
            if (v.me < 0) break;
            Mk_Sound(1);
            sL.lobbyDo(LOBBY_READY, v.ready[v.me] ? 0 : 1, 0);
        } else if (Mk_BrReadyBit()) {
            Mk_Sound(1);
            // In a tournament the button just confirms: it sends 1 again if pressed twice, unlike
            // the versus toggle above, which sends the opposite of the current flag.
            sL.lobbyDo(LOBBY_READY, 1, 0);
        }
        break;
    case MK_ACT_CHAT:
        Mk_Sound(1);
        m->lbChat = 1;
        m->chatLen = 0;
        // The text is cleared on opening, so a message left over from the last time does not come
        // back. Text mode goes on here and off again in Mk_CloseChat.
        memset(m->chat, 0, sizeof m->chat);
        m->keyRow = m->keyCol = 0;
        m->typing = 1;
        Mk_N().textMode(1);
        break;
    case MK_ACT_LEAVE:
        Mk_Sound(0);
        m->lbPop = MK_POP_LEAVE;
        // The cursor starts on "No", so a repeated press of the confirm button does not leave the
        // lobby.
        m->lbPopCur = 1;
        m->lbPopT = m->lbPopClose = 0;
        break;
    case MK_ACT_BRACKET:
        Mk_Sound(1);
        Mk_GoBracket();
        break;
    default: break;
    }
}

s32 Mk_LobbyCanStart() {
    const PortLobbyView &v = V();
    if (!v.owner || v.phase) return 0;
    // Versus needs the first two places, 1P and 2P, to be taken; the ready flags are not looked at
    // here.
    if (!Tournament()) return v.slots >= 2 && v.taken[0] && v.taken[1];
    if (v.tour != 1) return v.entrantCount >= 2;
    return CurrentMatchReady();
}

s32 Mk_BracketCanStart() {
    const PortLobbyView &v = V();
    if (!v.owner || v.phase) return 0;
    // Besides the current match, a new tournament can be started from the bracket, for example
    // after one has ended (tour 2), provided the lobby is still in tournament mode and has two
    // entrants.
    return CurrentMatchReady() || (v.tour != 1 && Tournament() && v.entrantCount >= 2);
}

void Mk_LobbyStart() {
    if (Mk_LobbyCanStart()) SendStart();
    else StartRefused(true);
}

void Mk_BracketStart() {
    if (Mk_BracketCanStart()) SendStart();
    else StartRefused(false);
}

s32 Mk_LobbyPopRows() {
    const MkoScreen *m = Mk();
    const PortLobbyView &v = V();
    if (!m || m->lbPop != MK_POP_PLACE) return 2;
    const s32 p = m->lbPopPlace;
    // The owner's place has no "Remove" row. The drawing takes its row count from here too, so the
    // cursor range and the visible rows agree.
    return p >= 0 && p < kLobbyPlaces && v.isOwner[p] ? 2 : 3;
}

void Mk_LobbyPopUpdate() {
    MkoScreen *m = Mk();
    // While the pop-up is closing it takes no input, so one press cannot act twice.
    if (!m || !m->lbPop || m->lbPopClose > 0) return;
    const s32 count = Mk_LobbyPopRows();
    Ps_Prompt(0, "Enter");
    Ps_Prompt(2, "Back");
    Ps_Move(&m->lbPopCur, count);
    const u32 pressed = gPad[0].gamePressed;
    // Cancel is tested before confirm: if both are pressed in the same frame, nothing is sent.
    if (pressed & (kGameCircle | kGameTriangle)) {
        Mk_Sound(2);
        m->lbPopClose = kPopCloseFrames;
        return;
    }
    if (!(pressed & kGameCross)) return;
    if (m->lbPop != MK_POP_PLACE) {
        if (m->lbPopCur != 0) {
            Mk_Sound(2);
        } else {
            Mk_Sound(1);
            if (m->lbPop == MK_POP_CALLOFF) {
                // The bracket is called off first and the mode rule is sent after it, because
                // RuleEditable and the start checks treat a running tournament and the lobby's
                // mode as separate states.
                sL.lobbyDo(LOBBY_TOUR_CALLOFF, 0, 0);
                sL.lobbyDo(LOBBY_RULE, LOBBY_RULE_MODE, 1);
            } else {
                sL.lobbyDo(LOBBY_LEAVE, 0, 0);
            }
        }
        m->lbPopClose = kPopCloseFrames;
        return;
    }
    // The place pop-up: "Move", then "Remove from the Lobby" (not for an owner's place), "Back".
    const s32 item = count == 2 && m->lbPopCur == 1 ? 2 : m->lbPopCur;
    if (item == 0) {
        Mk_Sound(1);
        // "Move" sends nothing yet: it marks the place as picked up and puts the focus on the
        // places column, where the destination is chosen.
        m->lbPicked = m->lbPopPlace;
        m->lbCol = 0;
    } else if (item == 1) {
        Mk_Sound(1);
        sL.lobbyDo(LOBBY_KICK, m->lbPopPlace, 0);
    } else {
        Mk_Sound(2);
    }
    m->lbPopClose = kPopCloseFrames;
}

const char *Mk_HostAddr(s32 port) {
    memset(sHostAddr, 0, sizeof sHostAddr);
    const char *lan = sL.lanAddress();
    if (!lan || !*lan) return sHostAddr;
    // An address that names no interface is no address to share.
    if (strcmp(lan, "0.0.0.0") == 0) return sHostAddr;
    CopyField(sHostAddr, kHostBytes + 1, lan, kHostBytes);
    const size_t n = strlen(sHostAddr);
    snprintf(sHostAddr + n, sizeof sHostAddr - 1 - n, ":%d", static_cast<int>(port));
    return sHostAddr;
}

// ---- the lobby page's entry and news ----

void Mk_LobbyOpen() {
    MkoScreen *m = Mk();
    if (!m) return;
    PortLobbyView &v = V();
    Mk_LobbyClean(&v);
    struct Entry {
        s32 pose, x, h;
    };
    Entry e;
    const bool found = m->found != 0;
    // The page being left decides which hosts are shown sliding out, so the mode must be read
    // before Mk_SetMode at the end. A pose of -1 means that no hosts are drawn.
    switch (m->mode) {
    case MKO_PAGE_HUB: e = {MKO_HOSTS_MIC_WAVE, 396, 262}; break;
    case MKO_PAGE_CREATE: e = {MKO_HOSTS_ARMS_CROSSED, 408, 250}; break;
    case MKO_PAGE_JOIN_CODE:
    case MKO_PAGE_JOIN_ADDRESS: e = {MKO_HOSTS_PUZZLED, 432, 200}; break;
    case MKO_PAGE_SEARCHING:
        e = found ? Entry{MKO_HOSTS_CHEER, 426, 180} : Entry{MKO_HOSTS_BINOCULARS, 434, 210};
        break;
    default: e = found ? Entry{-1, 426, 180} : Entry{-1, 434, 210}; break;
    }
    m->lbHostPose = e.pose;
    m->lbHostX = f32::fromInt(e.x);
    m->lbHostH = f32::fromInt(e.h);
    m->lbPopClose = 0;
    m->lbHostT = 0;
    m->lbSeenState = v.state;
    // The current generation and, below, the count of ended sessions are taken as already seen.
    // Otherwise Mk_LobbyNews would report an old tournament or session as news right after entry.
    m->lbTourSeen = v.tourGen;
    m->lbCol = 0;
    m->lbPlace = 0;
    // In the right column the focus starts on the first action button, row 7, not on the rules.
    m->lbRight = 7;
    m->lbPicked = -1;
    m->lbPop = MK_POP_NONE;
    m->lbChat = 0;
    m->ended = sL.sessionsEnded();
    Mk_N().lobbyCancel();
    m->typing = 0;
    Mk_N().textMode(0);
    Mk_SetMode(MKO_PAGE_LOBBY);
}

s32 Mk_LobbyNews() {
    MkoScreen *m = Mk();
    if (!m) return 0;
    PortLobbyView &v = V();
    const s32 old = m->ended, now = sL.sessionsEnded();
    // The counter is compared for inequality, so several sessions ending between two calls count
    // as one piece of news.
    const bool ended = old != now;
    if (ended) {
        m->ended = now;
        m->lbPop = MK_POP_NONE;
        m->lbPicked = -1;
        Mk_CloseChat();
        // The exit is asked for only after a session has ended. It leaves the lobby for the hub
        // and returns before the bracket check, which would otherwise open a page of the lobby
        // just left.
        if (sL.takeTournamentExit()) {
            sL.lobbyDo(LOBBY_LEAVE, 0, 0);
            Mk_N().textMode(0);
            Mk_SetMode(MKO_PAGE_HUB);
            return 1;
        }
    }
    // The bracket opens after a session has ended, even if the tournament is over (tour 2), or
    // when a running tournament has a new generation. In versus, with tour 0, an ended session
    // leaves the player on the lobby page.
    if (v.state == 2 && v.tour != 0 && (ended || (v.tour == 1 && v.tourGen != m->lbTourSeen))) {
        m->lbTourSeen = v.tourGen;
        // If the bracket is already showing, its cursor is not reset; the caller is still told
        // that there was news.
        if (m->mode == MKO_PAGE_TOURNAMENT) return 1;
        Mk_GoBracket();
        return 1;
    }
    // The generation is noted even when it opens nothing, so a change seen while no tournament was
    // running does not trigger later.
    m->lbTourSeen = v.tourGen;
    return 0;
}

// ---- texts ----

void Mk_Subst(char *out, s32 size, const char *fmt, const char *a, const char *b, s32 num) {
    if (!out || size < 1) return;
    // The format is translated before it is filled. Inserted names are not scanned again, so a "%"
    // in a player's name comes out as plain text.
    const char *f = Mk_Fmt(fmt ? fmt : "");
    const size_t room = static_cast<size_t>(size) - 1;
    size_t n = 0;
    bool firstS = true;
    auto put = [&](const char *s, size_t len) {
        // The text is first cut to the free space; then, if the cut falls on a UTF-8 continuation
        // byte, it moves back. With 5 bytes free, "abcd" followed by a two-byte letter is cut to
        // "abcd".
        if (len > room - n) len = room - n;
        // A cut text keeps whole characters.
        if (len < strlen(s))
            while (len > 0 && (static_cast<unsigned char>(s[len]) & 0xC0) == 0x80) len--;
        memcpy(out + n, s, len);
        n += len;
    };
    for (const char *p = f; *p && n < room; p++) {
        if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            p++;
        } else if (p[0] == '%' && p[1] == 'd') {
            char digits[16];
            snprintf(digits, sizeof digits, "%d", static_cast<int>(num));
            put(digits, strlen(digits));
            p++;
        } else if (p[0] == '%' && p[1] == 's') {
            // The first "%s" takes `a` and later ones take `b`, in the order of the translated
            // format. A null argument inserts nothing.
            const char *s = firstS ? a : b;
            firstS = false;
            if (s) put(s, strlen(s));
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

void Mk_LobbyLine(char *out, s32 size, const char *in) {
    if (!out || size < 1) return;
    if (!in) in = "";
    const size_t n = strlen(in);
    char name[kNameCut + 1];
    for (const char *pattern : kLobbyNamed) {
        const char *tail = pattern + 2;  // without its leading "%s"
        const size_t t = strlen(tail);
        if (!EndsWith(in, n, tail, t)) continue;
        // What precedes the tail is the name: "Ann won by walkover" has 19 bytes and the tail 16,
        // so 3 bytes are copied. Longer names are cut to kNameCut bytes.
        CopyField(name, sizeof name, in, static_cast<s32>(n - t));
        Mk_Subst(out, size, pattern, name, nullptr, 0);
        return;
    }
    static const char kTour[] = "Tournament: ", kEntrants[] = " entrants";
    if (strncmp(in, kTour, sizeof kTour - 1) == 0) {
        s32 count;
        const char *p = in + sizeof kTour - 1;
        const s32 digits = Digits(p, &count);
        // The rest of the line must match exactly, so a line that merely begins the same way is
        // not rewritten and its remaining text is not lost.
        if (digits > 0 && strcmp(p + digits, kEntrants) == 0) {
            Mk_Subst(out, size, "Tournament: %d entrants", nullptr, nullptr, count);
            return;
        }
    }
    static const char kMatch[] = "Match ", kVs[] = " vs ";
    if (strncmp(in, kMatch, sizeof kMatch - 1) == 0) {
        s32 number;
        const char *p = in + sizeof kMatch - 1;
        const s32 digits = Digits(p, &number);
        // The checks run left to right, so the second character is read only when a colon precedes
        // it. "Match 3: Ann vs Bob" yields 3, "Ann" and "Bob"; the first " vs " is the divider.
        const char *vs = digits > 0 && p[digits] == ':' && p[digits + 1] == ' ' ? strstr(p + digits + 2, kVs) : nullptr;
        if (vs) {
            const char *first = p + digits + 2;
            char second[kNameCut + 1];
            CopyField(name, sizeof name, first, static_cast<s32>(vs - first));
            CopyField(second, sizeof second, vs + sizeof kVs - 1, kNameCut);
            Mk_Subst(out, size, "Match %d: %s vs %s", name, second, number);
            return;
        }
    }
    // A line that fits no known shape is passed on as it came, cut to the buffer, so new wording
    // still shows.
    Ps_Copy(out, in, size);
}

void Mk_RuleValue(char *out, s32 i) {
    if (!out) return;
    const PortLobbyView &v = V();
    switch (i) {
    case 0: Ps_Copy(out, Tournament() ? "TOURNAMENT" : "VERSUS", kRuleBytes); return;
    case 1:
        if (Tournament()) Mk_Subst(out, kRuleBytes, "%d PLAYERS", nullptr, nullptr, v.entrants);
        else Ps_Copy(out, kBattleName[((v.battle % kBattles) + kBattles) % kBattles], kRuleBytes);
        return;
    case 2: Ps_Copy(out, kTimeName[((v.time % kTimes) + kTimes) % kTimes], kRuleBytes); return;
    case 3:
        Mk_Subst(out, kRuleBytes, v.speed == Mk_N().speedStandard() ? "%d%% (STANDARD)" : "%d%%", nullptr, nullptr,
                 v.speed);
        return;
    case 4:
        if (v.rollback == kRollAutomatic) Ps_Copy(out, "Automatic", kRuleBytes);
        else if (v.rollback <= 0) Ps_Copy(out, "OFF", kRuleBytes);
        else Mk_Subst(out, kRuleBytes, "UP TO %d FRAMES", nullptr, nullptr, v.rollback);
        return;
    case 6:
    // In a tournament the value reads "Standard" whatever the flag says, in line with
    // RuleEditable, which locks this row there.
    case 8: Ps_Copy(out, !Tournament() && v.longBeamClash ? "Extended" : "Standard", kRuleBytes); return;
    case 7: Mk_Subst(out, kRuleBytes, "%d PLAYERS", nullptr, nullptr, v.entrants); return;
    default:
        if (v.delay <= 0) {
            Ps_Copy(out, "Automatic", kRuleBytes);
        } else {
            // The stored delay is one more than the frames shown, because 0 is taken by
            // "Automatic": 1 shows "0 FRAMES", 2 shows "1 FRAME" and 7 shows "6 FRAMES".
            const s32 d = v.delay - 1;
            Mk_Subst(out, kRuleBytes, d == 1 ? "%d FRAME" : "%d FRAMES", nullptr, nullptr, d);
        }
        return;
    }
}

const char *Mk_BattleName(s32 i) { return kBattleName[((i % kBattles) + kBattles) % kBattles]; }
const char *Mk_TimeName(s32 i) { return kTimeName[((i % kTimes) + kTimes) % kTimes]; }
