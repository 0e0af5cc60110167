// The spectator's menu: two battle-menu records of its own (the main menu and the confirmation
// box) filled each frame from the lobby and the view, grown and shrunk in six steps, driven by the
// first pad with its held directions repeating, and spoken. Also the 16-bit texts of its items and
// of the battle menu's online items.
#include "menu/hub/watch_menu.h"

#include <cstring>

#include "battle/hud/btl_menu.h"
#include "menu/core/menu_families.h"
#include "port/a11y/speech.h"
#include "port/core/menu_phase.h"
#include "port/gs/gpu_services.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_lobby.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/overlay/overlay_input.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {
// Kinds double as the items' ids and, times four, as the base of the speech code. IT_NOTE is a
// heading that can never be selected, so the main cursor runs from row 1.
enum ItemKind : s32 { IT_NOTE, IT_CONTINUE, IT_VIEW, IT_BACK, IT_LEAVE, IT_YES, IT_NO, IT_KINDS };

// Slots 0 to 4 hold the main rows, 5 and 6 yes and no, 7 the note, and 8 to 13 the online items.
// Each slot has 96 units with the terminator, so 95 can be text.
constexpr int kTexts = 14, kTextUnits = 96;
constexpr int kTextNote = 7, kTextBack = 8, kTextSearch = 9, kTextWin = 10, kTextName = 11, kTextTour = 12,
              kTextExit = 13;
// Five main rows is the fullest case: note, continue, view, back and leave, as a lobby owner sees
// them. A sixth would run into the yes slot as well as past the arrays.
constexpr int kMainMax = 5, kBoxMax = 3;
constexpr int kSlotYes = 5, kSlotNo = 6;
// An ordinary item's id is kIdItem plus its text slot, so yes in slot 5 is 0x7005. These values
// still fit the s16 that MakeItem narrows them to.
constexpr s32 kIdItem = 0x7000, kIdNote = 0x6FFF;
constexpr int kViews = 3;
constexpr int kAnimSteps = 6;
// Counted in vsyncs. At one vsync a frame the counter reaches 24 and fires, drops to 18, and fires
// again six frames later.
constexpr int kRepeatAfter = 23, kRepeatEvery = 6, kMaxVsyncs = 4;
// Both limits are exclusive, so a stick value from 64 to 192 counts as centred.
constexpr u8 kStickLow = 64, kStickHigh = 192;
constexpr int kSoundCursor = 0, kSoundAccept = 1, kSoundOpen = 4, kSoundClose = 5;
// Must stay above every main menu code. The highest of those is leave with the last view, 4 * 4 +
// 2 = 18.
constexpr int kSpeakBox = 100;
constexpr int kLobbyInside = 2;
constexpr int kWinnerSide1 = 2;
constexpr u32 kDirs = kPadUp | kPadDown | kPadLeft | kPadRight;
constexpr u32 kMenuKeys = kPadCircle | kPadTriangle | kPadStart;

const char *const kViewNames[kViews] = {"Player 1", "Player 2", "Split Screen"};
const char kNote[] = "Your screen only: the fight goes on";

// The exchange reads and clears the request in one step, so one request is acted on once.
int RealTakeAsk() { return gPortSpecMenuAsk.exchange(0); }
BtlMenu *RealLook() { return PauseMenu_Table(kPauseVersus); }
// Filled by position: the order must follow the fields of SpecMenuNeighbours.
const SpecMenuNeighbours kReal = {
    Port_NetSpectating,       BtlMenu_PortLive,  Port_PadRead,     Port_LobbyView,       Port_NetSpecView,
    Port_NetSpecViewSet,      Port_NetSpecLeave, Port_LobbyDo,     PortA11y_Say,         Snd_PlaySe,
    PauseMenu_PortConfirmBox, RealLook,          BtlMenu_PortSize, BtlMenu_PortDrawMenu, Port_NetName,
    Port_BattleOutcome,       RealTakeAsk,
};
SpecMenuNeighbours sN = kReal;

// The texts (program image: the battle menu's text engine reads them).
u16 sText[kTexts][kTextUnits];
// The menus while shown (program image: the battle menu draws them by address).
BtlMenu sMain, sBox;
BtlMenuItem sMainItems[kMainMax], sBoxItems[kBoxMax];

// Battle lifetime: the menu's state.
struct State {
    // backAfter and leaveAfter carry the choice across the closing animation. PortSpecMenu_Frame
    // acts on them only after the last step.
    bool open = false, closing = false, backAfter = false, leaveAfter = false;
    bool boxOpen = false, boxClosing = false;
    // Buttons held at the last read, which Pressed compares with to find new presses.
    u32 held = 0;
    s32 repeat = 0;
    s32 spoken = -1;  // code of what was last said, -1 none
    // Row by row the kinds behind sMainItems. Build rewrites both together, so a cursor indexes
    // either.
    s32 kinds[kMainMax] = {};
    s32 count = 0;
    s32 yes = 0;  // index of the yes item in the box
    s32 boxCount = 0;
};
State sS;
// Snapshot of the lobby, refreshed once a frame before anything reads it, so one frame's rows,
// texts and actions agree.
PortLobbyView sLv;

// The English line through the online text table, then the menu translation catalogue.
const char *Tr(const char *english, char *buf, int size) {
    const char *o = PortOnline_Text(english);
    if (!o) o = english;
    return Port_TrLine(o, buf, size) ? buf : o;
}

void Set(int k, const char *utf8) { PortSpecMenu_Utf16(utf8, sText[k], kTextUnits); }

bool InLobby() { return sLv.state == kLobbyInside; }

// Gives the English key, not the shown text; Line translates it. The same wording serves the row
// and the spoken question of the box.
const char *LeaveLine() {
    if (!InLobby()) return "Stop Watching";
    return sLv.owner ? "Close the Lobby" : "Leave the Lobby";
}

// The line of an item kind, translated (the view's name translated on its own).
void Line(s32 kind, char *out, int size) {
    char a[160], b[160];
    const char *text = "";
    switch (kind) {
    case IT_NOTE: text = Tr(kNote, a, sizeof a); break;
    case IT_CONTINUE: text = Tr("Continue", a, sizeof a); break;
    case IT_VIEW: {
        const int v = sN.specView();
        const char *head = Tr("View: ", a, sizeof a);
        // A view outside 0..2 is named as the first one, so the index into kViewNames stays in
        // range.
        const char *name = Tr(kViewNames[v >= 0 && v < kViews ? v : 0], b, sizeof b);
        // The heading is copied and terminated first because strncat appends at a terminator. With
        // size 192 and the six bytes of "View: ", 185 bytes remain for the name.
        size_t n = strnlen(head, static_cast<size_t>(size) - 1);
        memcpy(out, head, n);
        out[n] = 0;
        strncat(out, name, static_cast<size_t>(size) - 1 - n);
        return;
    }
    case IT_BACK: text = Tr("Back to the Lobby", a, sizeof a); break;
    case IT_LEAVE: text = Tr(LeaveLine(), a, sizeof a); break;
    case IT_YES: text = Tr("Yes", a, sizeof a); break;
    case IT_NO: text = Tr("No", a, sizeof a); break;
    default: break;
    }
    const size_t n = strnlen(text, static_cast<size_t>(size) - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

// Both text entries get the same id. The note has its own id, whatever its slot, and is disabled.
BtlMenuItem MakeItem(s32 slot, s32 kind) {
    BtlMenuItem it{};
    const s16 id = static_cast<s16>(kind == IT_NOTE ? kIdNote : kIdItem + slot);
    it.text[0] = it.text[1] = id;
    it.id = kind;
    it.type = BTL_MENU_ITEM_RESULT;
    it.disabled = kind == IT_NOTE ? 1 : 0;
    return it;
}

// Borrows scale and padding from the game's versus pause menu so both look alike. Without that
// menu, or with a scale that isn't positive, the scale is one; without it the padding is zero.
void Look(BtlMenu *m) {
    const BtlMenu *look = sN.look();
    m->scale = look && look->scale > kZero ? look->scale : kOne;
    m->padX = look ? look->padX : 0;
    m->padY = look ? look->padY : 0;
}

// Fills both menus from the lobby and the view; the cursors stay where they can.
void Build() {
    s32 n = 0;
    sS.kinds[n++] = IT_NOTE;
    sS.kinds[n++] = IT_CONTINUE;
    sS.kinds[n++] = IT_VIEW;
    // Only the owner of a lobby can send it back, so this row shifts leave from index 3 to 4.
    if (InLobby() && sLv.owner) sS.kinds[n++] = IT_BACK;
    sS.kinds[n++] = IT_LEAVE;
    sS.count = n;
    char line[192];
    for (s32 i = 0; i < n; i++) {
        Line(sS.kinds[i], line, sizeof line);
        Set(i, line);
        sMainItems[i] = MakeItem(i, sS.kinds[i]);
        // Ties the box to the leave row as its submenu; OpenBox then marks that same row as the
        // open one.
        if (sS.kinds[i] == IT_LEAVE) sMainItems[i].sub = Port_Addr(&sBox);
    }
    Line(IT_NOTE, line, sizeof line);
    Set(kTextNote, line);
    Line(IT_YES, line, sizeof line);
    Set(kSlotYes, line);
    Line(IT_NO, line, sizeof line);
    Set(kSlotNo, line);
    // The game's own confirmation items when its pause menu has them (a heading and yes, no).
    int gn = 0;
    const BtlMenuItem *game = BtlMenu_Items(sN.confirmBox(), &gn);
    if (game && gn == kBoxMax) {
        // The copies keep the game's texts but lose its submenu, callback and progress flags, so
        // nothing of the pause menu is run or altered from here.
        for (int i = 0; i < kBoxMax; i++) {
            sBoxItems[i] = game[i];
            sBoxItems[i].sub = 0;
            sBoxItems[i].func = 0;
            sBoxItems[i].type = BTL_MENU_ITEM_RESULT;
            sBoxItems[i].disabled = i == 0 ? 1 : 0;
            sBoxItems[i].active = sBoxItems[i].called = sBoxItems[i].selected = 0;
        }
        sS.boxCount = kBoxMax;
        // With the heading in row 0, yes is 1 and no is 2. The fallback below has no heading, so
        // they are 0 and 1. Other code relies on no being yes + 1.
        sS.yes = 1;
    } else {
        sBoxItems[0] = MakeItem(kSlotYes, IT_YES);
        sBoxItems[1] = MakeItem(kSlotNo, IT_NO);
        sS.boxCount = 2;
        sS.yes = 0;
    }
    sMain.items = Port_Addr(sMainItems);
    sMain.count = n;
    sBox.items = Port_Addr(sBoxItems);
    sBox.count = sS.boxCount;
    sMain.mode = sBox.mode = BTL_MENU_MODE_TOGGLE;
    Look(&sMain);
    Look(&sBox);
    // Row 0 is the note. If ownership is lost with the cursor on leave at row 4, the count falls
    // to 4 and the cursor returns to continue.
    if (sMain.cursor < 1 || sMain.cursor >= n) sMain.cursor = 1;
    // An unusable box cursor lands on no, the choice that leaves nothing.
    if (sBox.cursor < sS.yes || sBox.cursor > sS.yes + 1) sBox.cursor = sS.yes + 1;
}

// Searched for because the row moves with the back item. The fallback is the last row, where Build
// puts leave.
s32 LeaveIndex() {
    for (s32 i = 0; i < sS.count; i++)
        if (sS.kinds[i] == IT_LEAVE) return i;
    return sS.count - 1;
}

// A null menu measures zero by zero.
void Size(const BtlMenu *m, int *w, int *h) {
    *w = *h = 0;
    if (m) sN.size(Port_Addr(m), w, h);
}

// The six-step grow or shrink of `m` from (fw, fh) to (tw, th).
void AnimStart(BtlMenu *m, int fw, int fh, int tw, int th) {
    const f32 steps = f32::fromInt(kAnimSteps);
    m->w = f32::fromInt(fw);
    m->h = f32::fromInt(fh);
    m->dw = f32::fromInt(tw - fw) / steps;
    m->dh = f32::fromInt(th - fh) / steps;
    m->frame = 0;
}
// One step: true on the sixth, which leaves the exact target size.
bool AnimStep(BtlMenu *m, int tw, int th) {
    m->frame++;
    if (m->frame >= kAnimSteps) {
        m->w = f32::fromInt(tw);
        m->h = f32::fromInt(th);
        return true;
    }
    m->w = m->w + m->dw;
    m->h = m->h + m->dh;
    return false;
}

void Sound(int id) { sN.playSe(1, id); }

// A cleared record would have open at 0, which is a row index; -1 means that no submenu is open.
void Reset() {
    sS = State{};
    sMain = BtlMenu{};
    sBox = BtlMenu{};
    sMain.open = sBox.open = -1;
}

// Drops the box at once instead of shrinking it first. From here input is ignored, and
// PortSpecMenu_Frame runs the shrink and then the chosen action.
void CloseMenu() {
    sS.closing = true;
    sS.boxOpen = sS.boxClosing = false;
    sMain.open = -1;
    int w, h;
    Size(&sMain, &w, &h);
    AnimStart(&sMain, w, h, 0, 0);
    sMain.state = BTL_MENU_STATE_CLOSING;
    Sound(kSoundClose);
}

void OpenBox() {
    sS.boxOpen = true;
    sS.boxClosing = false;
    // Starts on no, so pressing cross twice on leave cancels and doesn't quit.
    sBox.cursor = sS.yes + 1;
    sMain.open = LeaveIndex();
    int fw, fh, tw, th;
    Size(&sMain, &fw, &fh);
    Size(&sBox, &tw, &th);
    // The box starts at the main menu's size and moves to its own; CloseBox runs the same way
    // back.
    AnimStart(&sBox, fw, fh, tw, th);
    sBox.state = BTL_MENU_STATE_OPENING;
    Sound(kSoundOpen);
}

void CloseBox() {
    // boxOpen stays set while the box shrinks, so that BoxFrame keeps stepping it and the main
    // menu gets no input until it is gone.
    sS.boxClosing = true;
    int fw, fh, tw, th;
    Size(&sBox, &fw, &fh);
    Size(&sMain, &tw, &th);
    AnimStart(&sBox, fw, fh, tw, th);
    sBox.state = BTL_MENU_STATE_CLOSING;
    Sound(kSoundClose);
}

// Presses made during either animation are dropped.
void BoxFrame(u32 pressed, bool ask) {
    if (sBox.state == BTL_MENU_STATE_OPENING) {
        int w, h;
        Size(&sBox, &w, &h);
        if (AnimStep(&sBox, w, h)) sBox.state = BTL_MENU_STATE_ACTIVE;
        return;
    }
    if (sBox.state == BTL_MENU_STATE_CLOSING) {
        int w, h;
        Size(&sMain, &w, &h);
        if (AnimStep(&sBox, w, h)) {
            sS.boxOpen = sS.boxClosing = false;
            sMain.open = -1;
            sBox.state = BTL_MENU_STATE_OPEN;
        }
        return;
    }
    // With two choices any direction is a toggle.
    if (pressed & kDirs) {
        sBox.cursor = sBox.cursor == sS.yes ? sS.yes + 1 : sS.yes;
        Sound(kSoundCursor);
    } else if ((pressed & kPadCross) && sBox.cursor == sS.yes) {
        Sound(kSoundAccept);
        sS.leaveAfter = true;
        CloseMenu();
    } else if ((pressed & (kPadCross | kMenuKeys)) || ask) {
        CloseBox();
    }
}

void MainFrame(u32 pressed, bool ask) {
    if (sMain.state == BTL_MENU_STATE_OPENING) {
        int w, h;
        Size(&sMain, &w, &h);
        if (AnimStep(&sMain, w, h)) sMain.state = BTL_MENU_STATE_ACTIVE;
        return;
    }
    const s32 n = sS.count;
    // An index into kinds is valid here because Build has just fitted the cursor to the row count.
    const s32 kind = sS.kinds[sMain.cursor];
    if (pressed & kPadDown) {
        sMain.cursor = sMain.cursor + 1 >= n ? 1 : sMain.cursor + 1;
        Sound(kSoundCursor);
    } else if (pressed & kPadUp) {
        sMain.cursor = sMain.cursor <= 1 ? n - 1 : sMain.cursor - 1;
        Sound(kSoundCursor);
    } else if ((pressed & (kPadLeft | kPadRight)) && kind == IT_VIEW) {
        // Left adds two modulo three in place of subtracting one, so view 0 goes to 2 and never to
        // a negative number.
        const int step = (pressed & kPadRight) ? 1 : kViews - 1;
        sN.specViewSet((sN.specView() + step) % kViews);
        Sound(kSoundCursor);
    } else if (pressed & kPadCross) {
        switch (kind) {
        case IT_BACK:
            Sound(kSoundAccept);
            sS.backAfter = true;
            CloseMenu();
            break;
        case IT_VIEW:
            sN.specViewSet((sN.specView() + 1) % kViews);
            Sound(kSoundCursor);
            break;
        case IT_CONTINUE:
            Sound(kSoundAccept);
            CloseMenu();
            break;
        case IT_LEAVE: OpenBox(); break;
        default: break;
        }
    } else if ((pressed & kMenuKeys) || ask) {
        CloseMenu();
    }
}

// What is selected, as a code that changes when the spoken line would.
s32 SpeechCode() {
    if (sS.boxOpen) return kSpeakBox + (sBox.cursor - sS.yes);
    return sS.kinds[sMain.cursor] * 4 + sN.specView();
}

// Speaks only when the code changes. The first line after opening starts with the note, and the
// box is read as a question with its answer, such as "Leave the Lobby? No".
void Speak() {
    const s32 code = SpeechCode();
    if (code == sS.spoken) return;
    const bool first = sS.spoken < 0;
    sS.spoken = code;
    char line[512] = "", piece[192];
    if (first) {
        Line(IT_NOTE, piece, sizeof piece);
        strncat(line, piece, sizeof line - 1 - strlen(line));
        strncat(line, ". ", sizeof line - 1 - strlen(line));
    }
    if (sS.boxOpen) {
        Line(IT_LEAVE, piece, sizeof piece);
        strncat(line, piece, sizeof line - 1 - strlen(line));
        strncat(line, "? ", sizeof line - 1 - strlen(line));
        Line(sBox.cursor == sS.yes ? IT_YES : IT_NO, piece, sizeof piece);
    } else {
        Line(sS.kinds[sMain.cursor], piece, sizeof piece);
    }
    strncat(line, piece, sizeof line - 1 - strlen(line));
    sN.say(line, kA11yInterrupt);
}

// The first pad's buttons and left stick as held bits; new presses and held directions repeating.
u32 Pressed(int vsyncs) {
    u8 data[32] = {};
    u32 held = 0;
    if (sN.padRead(0, data) > 0) {
        // The pad reports a pressed button as a zero bit, so the word is inverted: 0xFFFF means
        // nothing held.
        held = ~(static_cast<u32>(data[0]) | static_cast<u32>(data[1]) << 8) & 0xFFFFu;
        const u8 lx = data[4], ly = data[5];
        if (lx < kStickLow) held |= kPadLeft;
        if (lx > kStickHigh) held |= kPadRight;
        if (ly < kStickLow) held |= kPadUp;
        if (ly > kStickHigh) held |= kPadDown;
    }
    u32 pressed = held & ~sS.held;
    const u32 dirs = held & kDirs;
    // Repeating needs exactly the same directions as last time; adding or changing one starts the
    // wait over.
    if (dirs && dirs == (sS.held & kDirs)) {
        sS.repeat += vsyncs;
        if (sS.repeat > kRepeatAfter) {
            sS.repeat -= kRepeatEvery;
            pressed |= dirs;
        }
    } else {
        sS.repeat = 0;
    }
    sS.held = held;
    return pressed;
}
}  // namespace

// Returns the units written without the terminator. A bad byte becomes '?' and is skipped alone,
// so decoding picks up at the next one. A null text gives an empty one.
int PortSpecMenu_Utf16(const char *utf8, u16 *out, int cap) {
    if (!out || cap < 1) return 0;
    int at = 0;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(utf8 ? utf8 : "");
    while (*s && at < cap - 1) {
        const unsigned char c = *s;
        u32 v = '?';
        int len = 1;
        if (c < 0x80) {
            v = c == '<' ? '(' : c == '>' ? ')' : c;
        } else {
            int need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            u32 x = need == 2 ? c & 0x1F : need == 3 ? c & 0x0F : c & 0x07;
            int i = 1;
            // The terminator isn't a continuation byte, so a sequence cut short ends this loop
            // before it can read past the string.
            for (; i < need && (s[i] & 0xC0) == 0x80; i++) x = x << 6 | (s[i] & 0x3F);
            const u32 least = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
            // Refuses overlong forms, surrogates and values beyond Unicode. C0 80 decodes to 0,
            // below the least of 0x80, and so yields two question marks.
            if (need && i == need && x >= least && x <= 0x10FFFF && !(x >= 0xD800 && x <= 0xDFFF)) {
                v = x;
                len = need;
            }
        }
        if (v > 0xFFFF) {
            if (at + 2 > cap - 1) break;  // a pair is never split
            // U+1F600 becomes 0xF600 here and is written as D83D DE00.
            v -= 0x10000;
            out[at++] = static_cast<u16>(0xD800 | v >> 10);
            out[at++] = static_cast<u16>(0xDC00 | (v & 0x3FF));
        } else {
            out[at++] = static_cast<u16>(v);
        }
        s += len;
    }
    out[at] = 0;
    return at;
}

// Rewrites the online texts on each call whatever k is; slots 0 to 7 hold what Build last wrote.
// The pointer is to shared storage that later calls overwrite. A k out of range gives slot 0.
const u16 *PortSpecMenu_Text(int k) {
    char a[160];
    Set(kTextBack, Tr("Back to the Lobby", a, sizeof a));
    Set(kTextSearch, Tr("Keep Searching", a, sizeof a));
    Set(kTextWin, Tr("Congratulations!", a, sizeof a));
    // The winner's name is a peer's data: decoded strictly, never a format.
    int winner = 0;
    sN.outcome(&winner);
    char name[kNetNameSize] = "";
    sN.netName((winner & 3) == kWinnerSide1 ? 1 : 0, name, sizeof name);
    Set(kTextName, name);
    Set(kTextTour, Tr("Return to Tournament", a, sizeof a));
    Set(kTextExit, Tr("Exit to Morvast Kelvoro Online", a, sizeof a));
    return sText[k >= 0 && k < kTexts ? k : 0];
}

// Returns 1 while the menu is shown and 0 otherwise. The order matters: lobby snapshot, pad,
// opening, Build, input, closing, then drawing and speech of the result.
int PortSpecMenu_Frame(int vsyncs) {
    vsyncs = vsyncs < 1 ? 1 : vsyncs > kMaxVsyncs ? kMaxVsyncs : vsyncs;
    // 1. Only a spectator with the battle menu live has the menu.
    if (!sN.spectating() || !sN.menuLive()) {
        Reset();
        // Takes and drops the request, so one made while there is nothing to watch can't open the
        // menu later.
        sN.takeAsk();
        return 0;
    }
    // 2, 3. The lobby, the pad, the request.
    sN.lobbyView(&sLv);
    u32 pressed = Pressed(vsyncs);
    const bool ask = sN.takeAsk() != 0;
    // 4. Closed: the request or start opens it.
    if (!sS.open) {
        if (!ask && !(pressed & kPadStart)) return 0;
        // Held buttons survive the reset, otherwise the start that opened the menu would count as
        // a new press on the next frame.
        const u32 held = sS.held;
        const s32 repeat = sS.repeat;
        Reset();
        sS.held = held;
        sS.repeat = repeat;
        sS.open = true;
        Build();
        int w, h;
        Size(&sMain, &w, &h);
        AnimStart(&sMain, 0, 0, w, h);
        sMain.state = BTL_MENU_STATE_OPENING;
        Sound(kSoundOpen);
        // The opening press must not also act on the menu. A request needs no such care, as
        // MainFrame ignores input while opening.
        pressed = 0;
    }
    // 5. Texts follow the lobby and the view.
    Build();
    // 6. Input.
    if (!sS.closing) {
        if (sS.boxOpen) BoxFrame(pressed, ask);
        else MainFrame(pressed, ask);
    }
    // 7. Closing.
    if (sS.closing) {
        if (AnimStep(&sMain, 0, 0)) {
            const bool back = sS.backAfter, leave = sS.leaveAfter;
            const u32 held = sS.held;  // a start still held must not open the menu again
            Reset();
            sS.held = held;
            // Done after Reset, from copies of the flags, so the menu is already closed when the
            // lobby or the session reacts.
            if (back) sN.lobbyDo(LOBBY_BACK, 0, 0);
            if (leave) {
                if (InLobby()) sN.lobbyDo(LOBBY_LEAVE, 0, 0);
                else sN.specLeave();
            }
            return 0;
        }
    }
    // 8, 9. Drawing and speech.
    sN.draw(Port_Addr(&sMain));
    Speak();
    return 1;
}

// Null puts the real functions back.
void PortSpecMenu_SetNeighboursForTest(const SpecMenuNeighbours *n) { sN = n ? *n : kReal; }
SpecMenuNeighbours PortSpecMenu_Neighbours() { return sN; }
// Leaves the neighbours as they are; only the menu, the lobby snapshot and the texts are cleared.
void PortSpecMenu_ResetForTest() {
    Reset();
    memset(&sLv, 0, sizeof sLv);
    memset(sText, 0, sizeof sText);
}
BtlMenu *PortSpecMenu_MainForTest() { return &sMain; }
BtlMenu *PortSpecMenu_BoxForTest() { return &sBox; }
