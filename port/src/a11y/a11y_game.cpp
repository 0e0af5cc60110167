// The game-state reader's frame: once per vertical blank it follows battles and progress modes,
// reads the system dialog, the message window and the texts the font engine puts on screen, and
// runs the screen readers of the other a11y_game*.cpp files. It never writes game state; every
// game address it follows is checked against the memory image first.
#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "a11y/a11y_game_private.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle_work.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/solo_sel.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_menu.h"
#include "menu/challenge/ub_mission.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_survival.h"
#include "menu/collection/shop.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/team_sel.h"
#include "menu/story/training.h"
#include "menu/viewer/char_ref.h"
#include "port/a11y/a11y_game.h"
#include "port/a11y/game_text.h"
#include "port/a11y/speech.h"
#include "port/netplay/net_session.h"
#include "sys/dialog.h"

namespace {

constexpr int kTextBytes = 1024;  // a converted text
constexpr int kTextUnits = 1024;  // units of a game text read at most
constexpr int kShownMax = 64;
constexpr int kShownKeep = 30;     // a text drawn again within this many blanks is the same showing
constexpr int kShownRecent = 2;    // drawn within this many blanks: still on screen
constexpr int kSettleBlanks = 19;  // on screen for more than this many blanks before it is read
constexpr int kVoiceBefore = 10;   // a voice that started this close before a text says it
constexpr u64 kFnvBasis = 0xcbf29ce484222325ull, kFnvPrime = 0x100000001b3ull;
constexpr u16 kBom = 0xFEFF;

struct A11yShown {
    u64 hash;
    GAddr str;
    int len, oneLine;
    int first, last;  // blanks
    int firstFrame;   // speech frame of the first drawing (voice starts are counted in those)
    int order, done;
};

// Tests: every phrase and note in order (null: none).
void (*sRecorder)(const char *text, int flags);

// ---- reader state (game thread; PortA11y_GameResetForTest) ----
bool sOn;
int sBlank;
bool sInBattle, sRosterSeen;
int sLastBattle = -1, sLastMode = -1;
bool sAfterHeading;
A11yShown sShown[kShownMax];
int sShownOrder;
int sShownHint;  // the entry tried first by the next registration
// Dialog memories.
char sDlgSeen[kTextBytes], sDlgSaid[kTextBytes];
int sDlgChoice = -1;
// Message window memories.
GAddr sMwAddr;
int sMwStart, sMwStartFrame;
bool sMwHandled;

// Mode names: the main-menu item's name and/or a text.
struct ModeName {
    int mode, item;
    const char *text;
};
constexpr ModeName kModeNames[] = {
    {6, 0, "choose a saga"},
    {7, -1, "Episode list"},
    {8, -1, "Episode result"},
    {9, -1, "Saga ending"},
    {10, -1, "Save"},
    {13, 1, nullptr},
    {14, -1, "Choose a mission"},
    {15, -1, "Choose your fighters, not read yet"},
    {16, -1, "Mission result"},
    {17, -1, "Survival"},
    {19, -1, "Survival result"},
    {20, -1, "Sim Sorvel"},
    {22, -1, "Sim Sorvel, the day"},
    {23, -1, "Day result"},
    {24, -1, "Disc Link"},
    {26, -1, "Ranking"},
    {27, -1, "Result"},
    {28, -1, "Choose a course"},
    {30, -1, "Result"},
    {33, 2, nullptr},
    {35, -1, "Tournament bracket"},
    {40, -1, "Team select, not read yet"},
    {44, 6, nullptr},
    {48, 5, nullptr},
    {53, 7, nullptr},
    {60, 8, nullptr},
    {62, 9, nullptr},
    {70, 10, nullptr},
};
static_assert(sizeof kModeNames / sizeof kModeNames[0] == 28);
constexpr int kModeTeamChoice = 15;
constexpr int kResultModes[] = {8, 16, 19, 23, 27, 30};
// Modes whose own readers speak: shown texts are not read there.
constexpr int kOwnReaderModes[] = {1, 4, 6, 7, 38, 39, 45, 62, 80};

template <size_t N>
bool In(const int (&list)[N], int v) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

u16 Unit(u64 addr) {
    u16 u;
    memcpy(&u, Port_Ptr<const void>(static_cast<GAddr>(addr)), 2);
    return u;
}

void CopyCut(char *dst, const char *src, size_t cap) {
    size_t n = strnlen(src, cap - 1);
    if (src[n] != 0)
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) n--;
    memcpy(dst, src, n);
    dst[n] = 0;
}

// Appends `sep` and `text` to `out` as far as they fit, cut on a character's start.
void AppendCut(char *out, size_t cap, const char *sep, const char *text) {
    size_t have = strnlen(out, cap);
    for (const char *part : {sep, text}) {
        if (have + 1 >= cap) return;
        CopyCut(out + have, part, cap - have);
        have += strlen(out + have);
    }
}

// The mode's name into `out` (empty when it has none).
void ModeText(char *out, size_t cap, int mode) {
    out[0] = 0;
    if (mode == kModeTeamChoice) {
        const UbProgress *ub = A11y_View<ViewProgress>(gProgress.addr) ? Ub_Progress() : nullptr;
        if (!ub || ub->teamSize < 2) return;
    }
    for (const ModeName &m : kModeNames) {
        if (m.mode != mode) continue;
        if (m.item >= 0) snprintf(out, cap, "%s", PortA11y_Tr(A11y_MainMenuItem(m.item)));
        if (m.text) {
            size_t have = strlen(out);
            snprintf(out + have, cap - have, "%s%s", have ? ", " : "", PortA11y_Tr(m.text));
        }
        return;
    }
}

void SayMode(int mode) {
    char name[256];
    ModeText(name, sizeof name, mode);
    if (!name[0]) return;
    A11y_Say(name, kA11yInterrupt);
    sAfterHeading = true;
}

// ---- system dialog ----

// The dialog's text: title and message of the title table, or the message of the message table.
void DialogText(const Dialog *d, char *out, int cap) {
    out[0] = 0;
    if (d->layout) {
        static char msg[kTextBytes];
        text_line(out, cap, d->titleTbl, d->titleIdx);
        if (text_line(msg, sizeof msg, d->titleTbl, d->msgIdx) > 0 && strcmp(msg, out) != 0)
            AppendCut(out, static_cast<size_t>(cap), out[0] ? ". " : "", msg);
    } else {
        text_line(out, cap, d->msgTbl, d->msgIdx);
    }
}

bool DialogShown() {
    const Dialog *d = A11y_View<Dialog>(gDialog.addr);
    return d && (d->flags & kDialogOpen);
}

void ReadDialog() {
    const Dialog *d = A11y_View<Dialog>(gDialog.addr);
    if (!d || !(d->flags & kDialogOpen)) {
        sDlgSeen[0] = sDlgSaid[0] = 0;
        sDlgChoice = -1;
        return;
    }
    static char text[kTextBytes];
    DialogText(d, text, sizeof text);
    // A text must stay for two blanks: one that flickers through is not read.
    bool steady = strcmp(text, sDlgSeen) == 0;
    memcpy(sDlgSeen, text, sizeof sDlgSeen);
    if (steady && text[0] && strcmp(text, sDlgSaid) != 0) {
        memcpy(sDlgSaid, text, sizeof sDlgSaid);
        A11y_Say(text, kA11yInterrupt);
        sAfterHeading = true;
        sDlgChoice = -1;
    }
    // Choices follow the text they answer.
    if (steady && d->choices && (d->flash.flags & kFlashInput) && (d->cursor == 0 || d->cursor == 1) &&
        d->cursor != sDlgChoice) {
        sDlgChoice = d->cursor;
        A11y_SayItem(PortA11y_Tr(d->cursor == 0 ? "Yes" : "No"), d->cursor, 2, A11y_Follow());
    }
}

// ---- message window ----

GAddr MsgWinString() {
    const MsgWin *w = A11y_View<MsgWin>(gMsgWin.addr);
    return w && w->text ? w->box.draw.str : 0;
}

void ReadMsgWin() {
    GAddr str = MsgWinString();
    if (str != sMwAddr) {
        sMwAddr = str;
        sMwStart = sBlank;
        sMwStartFrame = PortA11y_Frame();
        sMwHandled = false;
    }
    if (!str || sMwHandled || sBlank - sMwStart <= kSettleBlanks) return;
    sMwHandled = true;
    if (A11y_InImage(str, 2) && Unit(str) == kBom && PortA11y_LastVoiceStart() >= sMwStartFrame - kVoiceBefore) {
        A11y_Note("message window: a voice says it");
        return;
    }
    static char text[kTextBytes];
    if (A11y_GameText(text, sizeof text, str, kTextUnits) > 0) A11y_Say(text, 0);
}

// ---- shown texts ----

bool IsLetter(u32 c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0x1FFF && c != 0xD7 && c != 0xF7) ||
           (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3);
}
bool IsBreak(u16 c) { return c == '\n' || c == '\r'; }

// Lanes of a 64-bit word of four units equal to `unit` (the top bit of each such lane set).
u64 LanesEqual(u64 w, u64 unit) {
    constexpr u64 kOnes = 0x0001000100010001ull, kTops = 0x8000800080008000ull;
    u64 x = w ^ (unit * kOnes);
    return (x - kOnes) & ~x & kTops;
}

// The text's identity: an FNV-1a-64 style hash that takes eight units (two 64-bit words) a step
// and then single units, up to the terminator, 1,024 units, the image's end, or the first line
// break of a one-line text. Every drawn text is hashed every blank, so a step per unit would
// make an unchanged screen cost twice a blank without texts. Returns the unit count.
int HashText(GAddr str, bool oneLine, u64 *hash) {
    u64 room = A11y_ImageRoom(str) / 2;
    int max = room < kTextUnits ? static_cast<int>(room) : kTextUnits;
    const u8 *p = Port_Ptr<const u8>(str);
    auto ends = [&](u64 w) { return LanesEqual(w, 0) || (oneLine && (LanesEqual(w, '\n') || LanesEqual(w, '\r'))); };
    // Two words a step into two independent chains: the multiplications overlap.
    u64 h0 = kFnvBasis, h1 = kFnvBasis ^ kFnvPrime;
    int n = 0;
    for (; n + 8 <= max; n += 8) {
        u64 w0, w1;
        memcpy(&w0, p + 2 * n, 8);
        memcpy(&w1, p + 2 * n + 8, 8);
        if (ends(w0) || ends(w1)) break;
        h0 = (h0 ^ w0) * kFnvPrime;
        h1 = (h1 ^ w1) * kFnvPrime;
        h0 ^= h0 >> 32;
        h1 ^= h1 >> 32;
    }
    u64 h = (h0 ^ (h1 >> 7) ^ (h1 << 57)) * kFnvPrime;
    for (; n < max; n++) {
        u16 c = static_cast<u16>(p[2 * n] | p[2 * n + 1] << 8);
        if (!c || (oneLine && IsBreak(c))) break;
        h = (h ^ c) * kFnvPrime;
    }
    *hash = h;
    return n;
}

bool HasLetter(GAddr str, int len) {
    const u8 *p = Port_Ptr<const u8>(str);
    for (int i = 0; i < len; i++)
        if (IsLetter(static_cast<u16>(p[2 * i] | p[2 * i + 1] << 8))) return true;
    return false;
}

// Screens whose own readers speak: while any has a work record, shown texts are not read.
bool ScreenReaderActive() {
    return gSoloSel || gUbMenu || gMisSel.flash || gDiscLink.flash || gTrain || gSurvSel.flash || SimTop_Get() ||
           gTeamSel || gCharRef || gShop || A11y_OtherScreensActive();
}

bool ShownTextsAllowed(bool menuRead) {
    if (DialogShown() || menuRead) return false;
    if (sInBattle || !A11y_View<ViewProgress>(gProgress.addr)) return true;
    if (ScreenReaderActive()) return false;
    return !In(kOwnReaderModes, Port_GameMode());
}

void ReadShown(bool menuRead) {
    bool allowed = ShownTextsAllowed(menuRead);
    GAddr msgStr = MsgWinString();
    int collected[kShownMax], count = 0;
    int voice = PortA11y_LastVoiceStart();
    for (int i = 0; i < kShownMax; i++) {
        A11yShown &e = sShown[i];
        if (!e.hash || e.done || sBlank - e.last > kShownRecent) continue;
        if (!allowed || e.str == msgStr) {
            e.done = 1;
            continue;
        }
        if (sBlank - e.first <= kSettleBlanks) continue;
        e.done = 1;
        if (voice >= e.firstFrame - kVoiceBefore) A11y_Note("text: a voice says it");
        else collected[count++] = i;
    }
    if (!count) return;
    std::sort(collected, collected + count, [](int a, int b) { return sShown[a].order < sShown[b].order; });
    static char phrase[kTextBytes], text[kTextBytes];
    static u16 units[kTextUnits + 1];
    size_t len = 0;
    phrase[0] = 0;
    for (int k = 0; k < count; k++) {
        const A11yShown &e = sShown[collected[k]];
        u64 hash;
        int n = HashText(e.str, e.oneLine != 0, &hash);
        if (hash != e.hash) continue;  // the address holds another text now
        int u = 0;
        for (int j = 0; j < n && j < e.len; j++) {
            u16 c = Unit(u64{e.str} + 2u * static_cast<u64>(j));
            if (c >= 0xE000 && c <= 0xF8FF) continue;  // the font's icon glyphs
            units[u++] = c;
        }
        units[u] = 0;
        int tl = PortA11y_Utf8(text, sizeof text, units);
        if (tl <= 0) continue;
        const char *sep = len == 0 ? "" : (strchr(".!?:", phrase[len - 1]) ? " " : ". ");
        size_t need = len + strlen(sep) + static_cast<size_t>(tl);
        if (need > kTextBytes - 1) break;
        AppendCut(phrase, sizeof phrase, sep, text);
        len = need;
    }
    if (!len) return;
    if (sInBattle && A11y_Fighting()) {
        static char note[kTextBytes + 32];
        snprintf(note, sizeof note, "in a fight, not said: %s", phrase);
        A11y_Note(note);
        return;
    }
    A11y_Say(phrase, A11y_Follow());
}

}  // namespace

// ---- conventions ----

void A11y_Say(const char *text, int flags) {
    if (!text || !text[0]) return;
    if (sRecorder) sRecorder(text, flags);
    PortA11y_Say(text, flags);
}

void A11y_Note(const char *text) {
    if (sRecorder) sRecorder(text, -1);
    PortA11y_Note(text);
}

void PortA11y_GameRecordForTest(void (*recorder)(const char *text, int flags)) { sRecorder = recorder; }

void A11y_Heading(const char *text) {
    A11y_Say(PortA11y_Tr(text), kA11yInterrupt);
    sAfterHeading = true;
}

void A11y_AfterHeading() { sAfterHeading = true; }

int A11y_Follow() {
    int flags = sAfterHeading ? 0 : kA11yInterrupt;
    sAfterHeading = false;
    return flags;
}

void A11y_Format(char *out, size_t cap, const char *englishFormat, ...) {
    va_list ap;
    va_start(ap, englishFormat);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    vsnprintf(out, cap, PortA11y_Tr(englishFormat), ap);
#pragma GCC diagnostic pop
    va_end(ap);
}

void A11y_Append(char *out, size_t cap, const char *englishFormat, ...) {
    size_t have = strnlen(out, cap);
    if (have + 1 >= cap) return;
    va_list ap;
    va_start(ap, englishFormat);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    vsnprintf(out + have, cap - have, PortA11y_Tr(englishFormat), ap);
#pragma GCC diagnostic pop
    va_end(ap);
}

void A11y_AddPosition(char *text, size_t cap, int index, int count) {
    if (index >= 0 && index < count && count > 1) A11y_Append(text, cap, ", %d of %d", index + 1, count);
}

void A11y_SayItem(const char *label, int index, int count, int flags) {
    char text[256 + 64];
    CopyCut(text, label ? label : "", 256);
    A11y_AddPosition(text, sizeof text, index, count);
    A11y_Say(text, flags);
}

void A11y_SayLong(const char *text, int flags) {
    constexpr int kLong = 1024, kSentenceFrom = 513;
    size_t len = strlen(text);
    if (len < static_cast<size_t>(kLong)) {
        A11y_Say(text, flags);
        return;
    }
    int cut = -1;
    for (int i = kLong - 1; i >= kSentenceFrom && cut < 0; i--)
        if (text[i] == '.' || text[i] == '\n') cut = i + 1;
    for (int i = kLong - 1; i >= 0 && cut < 0; i--)
        if (text[i] == ' ') cut = i + 1;
    if (cut < 0) {
        // Not inside a character: a cut in a multi-byte sequence would give broken text.
        cut = kLong - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut--;
    }
    static char first[kLong + 1];
    memcpy(first, text, static_cast<size_t>(cut));
    first[cut] = 0;
    A11y_Say(first, flags);
    A11y_Say(text + cut, 0);
}

int A11y_GameText(char *out, int cap, GAddr str, int maxUnits) {
    static u16 units[kTextUnits + 1];
    if (cap <= 0) return 0;
    out[0] = 0;
    u64 room = str ? A11y_ImageRoom(str) / 2 : 0;
    if (maxUnits > kTextUnits) maxUnits = kTextUnits;
    if (static_cast<u64>(maxUnits) > room) maxUnits = static_cast<int>(room);
    int n = 0;
    for (; n < maxUnits; n++) {
        units[n] = Unit(u64{str} + 2u * static_cast<u64>(n));
        if (!units[n]) break;
    }
    units[n] = 0;
    return n ? PortA11y_Utf8(out, cap, units) : 0;
}

int A11y_Blank() { return sBlank; }
bool A11y_InBattle() { return sInBattle; }

// ---- the frame ----

int Port_GameMode() {
    const ViewProgress *p = A11y_View<ViewProgress>(gProgress.addr);
    return p ? p->mode : -1;
}

void PortA11y_GameTick() {
    // Re-simulated blanks are not counted as speech frames either: a rollback or sync-test run
    // then asks for gauges (QOR_A11Y_ASK) and logs at the same game moments as a plain run.
    if (gPortResim || !PortA11y_Begin()) return;
    if (!sOn) sOn = true;
    PortA11y_ReaderStart();
    sBlank++;

    bool table = BtlChar_Header() != nullptr;
    bool running = gBattleWork.running != 0;
    if (!sInBattle) {
        if (table || running) {
            sInBattle = true;
            sRosterSeen = table;
        }
    } else {
        if (table) sRosterSeen = true;
        // The fighter table goes before the running word clears; a battle still loading has neither.
        if (!running && sRosterSeen && !table) sInBattle = false;
    }
    int battle = sInBattle ? 1 : 0;
    if (sLastBattle >= 0 && battle != sLastBattle) {
        A11y_Note(battle ? "fight" : "fight over");
        PortA11y_SetBattle(battle != 0);  // applies the stream players' gains again
        if (!battle) SayMode(Port_GameMode());
    }
    sLastBattle = battle;

    int mode = Port_GameMode();
    if (mode != sLastMode) {
        char note[32];
        snprintf(note, sizeof note, "mode %d", mode);
        A11y_Note(note);
        sLastMode = mode;
        if (!sInBattle && !In(kResultModes, mode)) SayMode(mode);
    }

    ReadDialog();
    A11y_ReadTitle(mode);
    A11y_ReadMainMenu(mode);
    A11y_ReadDuel();
    A11y_ReadOptions();
    A11y_ReadScreens(mode);
    bool menuRead = A11y_ReadBattleMenu();
    ReadMsgWin();
    ReadShown(menuRead);
    A11y_ReadFight();
}

void PortA11y_FontText(int kind, int text, int flags) {
    if (!sOn || !PortA11y_On() || gPortResim || kind != 0 || !text) return;
    GAddr str = static_cast<GAddr>(text);
    bool oneLine = flags & 1;
    u64 hash;
    int len = HashText(str, oneLine, &hash);
    // A screen draws its texts in the same order every blank: the entry after the last one
    // matched is tried first. (At most one entry matches: a new one is made only when none does.)
    A11yShown &next = sShown[sShownHint];
    if (next.hash == hash && sBlank - next.last <= kShownKeep) {
        next.str = str;
        next.last = sBlank;
        sShownHint = (sShownHint + 1) % kShownMax;
        return;
    }
    int oldest = 0;
    for (int i = 0; i < kShownMax; i++) {
        A11yShown &e = sShown[i];
        if (e.hash == hash && sBlank - e.last <= kShownKeep) {
            e.str = str;
            e.last = sBlank;
            sShownHint = (i + 1) % kShownMax;
            return;
        }
        if (e.last < sShown[oldest].last) oldest = i;
    }
    if (!HasLetter(str, len)) return;  // numbers and icons alone are not read
    sShownHint = (oldest + 1) % kShownMax;
    A11yShown &e = sShown[oldest];
    e = {hash, str, len, oneLine ? 1 : 0, sBlank, sBlank, PortA11y_Frame(), ++sShownOrder, 0};
}

void PortA11y_GameResetForTest() {
    sOn = false;
    sBlank = 0;
    sInBattle = sRosterSeen = false;
    sLastBattle = sLastMode = -1;
    sAfterHeading = false;
    memset(sShown, 0, sizeof sShown);
    for (A11yShown &e : sShown) e.last = INT_MIN / 2;
    sShownOrder = 0;
    sShownHint = 0;
    sDlgSeen[0] = sDlgSaid[0] = 0;
    sDlgChoice = -1;
    sMwAddr = 0;
    sMwStart = sMwStartFrame = 0;
    sMwHandled = false;
    A11y_ResetMenusForTest();
    A11y_ResetBattleForTest();
}
