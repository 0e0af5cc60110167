// The lobby page's drawing: the places (eight at a time in a large lobby), the code or address
// box, the rules, the action buttons, the opening and closed windows, the pop-ups and the chat
// window. Names, codes and addresses are data: drawn untranslated, never through a format.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/mko_tag.h"
#include "menu/hub/screen_kit.h"
#include "mko_lobby_private.h"
#include "mko_private.h"

namespace {

f32 P(int v) { return f32::fromInt(v); }

// The scales are written as single-precision bit patterns, and the names carry the rounded value:
// kS034 is about 0.34 and kS05 is exactly 0.5.
constexpr f32 kS034 = F32(0x3EAE147A), kS04 = F32(0x3ECCCCCC), kS042 = F32(0x3ED70A3D);
constexpr f32 kS044 = F32(0x3EE147AE), kS046 = F32(0x3EEB851E), kS05 = F32(0x3F000000), kS054 = F32(0x3F0A3D70);
constexpr f32 kS056 = F32(0x3F0F5C28), kS06 = F32(0x3F199999), kS066 = F32(0x3F28F5C2), kS08 = F32(0x3F4CCCCC);
constexpr f32 kS088 = F32(0x3F6147AE), kS09 = F32(0x3F666666), kS095 = F32(0x3F733333);
constexpr f32 kRulesMiddle = F32(0x42E10000);    // 112.5
// This step belongs with the limit of 16 on lbHostT in Mk_LobbyShapes: the slide ends as the
// product reaches 1.
constexpr f32 kHostStep = F32(0x3D800000);       // 1/16 a frame
constexpr f32 kPopCloseStep = F32(0x3E000000);   // 1/8 a frame
constexpr f32 kPopSlide = F32(0xC3480000);       // -200
constexpr f32 kPopOpenFrames = F32(0x41200000);  // 10: the pop-up slides in over 10 frames
// Eight rows fit the window even with the spectator gap: the last one starts at 76 + 7 * 25 + 24 =
// 275 and ends at 297, above the panel's edge at 316.
constexpr int kPlacesShown = 8, kRowStep = 25, kPlacesTop = 76, kSpectatorGap = 24;
constexpr int kPopBottom = 318;
// The line buffer has two bytes more than the longest line, so the terminator written after each
// added character stays inside it.
constexpr int kMsgLines = 4, kMsgLineBytes = 160, kMsgChars = 158, kMsgWidth = 254;
constexpr int kChatShown = 61;
constexpr int kTextBytes = 256;

// The order is that of Mk_RuleValue's cases 0 to 6 and of focus rows 0 to 6 in the right column;
// the three must change together.
const char *const kRuleName[7] = {"Mode",     "Battle",      "Time Limit", "Game Speed",
                                  "Rollback", "Input Delay", "Beam Clash"};

PortLobbyView &V() { return Mk_LobbyViewNow(); }
f32 Top(f32 middle, f32 scale) { return Ps_TextTop(middle, scale); }
f32 TopAt(int middle, f32 scale) { return Ps_TextTop(P(middle), scale); }

// The highlight goes out while the chat is open, since the focus is then on the keypad.
bool Selected(const MkoScreen *m, s32 p) { return p == m->lbPlace && m->lbCol == 0 && !m->lbChat; }
bool Spectator(s32 p) { return p >= V().entrants; }

s32 PlaceTop(s32 p, s32 first) {
    const PortLobbyView &v = V();
    // In a small lobby the spectators' rows move down to make room for their heading. With 6
    // entrants in 8 slots, place 5 is at 76 + 125 = 201 and place 6 at 76 + 150 + 24 = 250.
    s32 y = kPlacesTop + kRowStep * (p - first);
    if (v.slots <= kPlacesShown && Spectator(p)) y += kSpectatorGap;
    return y;
}

bool Tagged(s32 p) {
    const PortLobbyView &v = V();
    // A tagged row has a badge over its right part, so the name's width in Mk_LobbyTexts depends
    // on this same test.
    return v.taken[p] && (v.isOwner[p] || p == v.me);
}

// The start act cannot start now: drawn dimmed.
bool StartDim() { return !Mk_LobbyCanStart(); }

bool RuleEditable(s32 k) {
    const PortLobbyView &v = V();
    // This controls the button hint and the room left for it beside the value. The entrants row is
    // locked while a tournament runs, and the beam rule is locked in tournament mode.
    return v.owner && !v.phase && !(k == 1 && v.tour == 1) && !(k == 6 && v.mode);
}

// A translated format of numbers only (Mk_Fmt keeps a translation only with the English's
// conversions), filled into a page text.
template <typename... Ints>
void Numbers(char (&out)[kTextBytes], const char *fmt, Ints... n) {
    // The number of arguments must match the conversions in the English format; the casts make
    // each one the int that "%d" expects.
    snprintf(out, sizeof out, Mk_Fmt(fmt), static_cast<int>(n)...);
}

// Untranslated text (names, codes, addresses).
void Raw(f32 x, f32 y, const char *s, f32 scale, f32 width, s32 style) { Ps_TextRaw(x, y, s, scale, width, style); }

// The error text wrapped into lines no wider than 254 at 0.88, cut at the last space.
s32 MsgLines(char lines[kMsgLines][kMsgLineBytes], const char *text) {
    s32 count = 0;
    const char *p = text;
    while (*p && count < kMsgLines) {
        char *line = lines[count];
        s32 n = 0, lastSpace = -1;
        bool spaceSeen = false;
        // The line grows one character at a time and is measured after each, but only once it
        // contains a space. A first word wider than the window thus runs on to the character limit
        // instead of being cut where it overflows.
        while (p[n] && n < kMsgChars) {
            line[n] = p[n];
            line[n + 1] = 0;
            if (p[n] == ' ') {
                spaceSeen = true;
                lastSpace = n;
            }
            n++;
            if (spaceSeen && Ps_MsgWidth(line, kS088) > P(kMsgWidth)) break;
        }
        s32 take = n;
        // If text remains, the line goes back to its last space so the word moves down whole. A
        // space at position 0 is ignored, as cutting there would give an empty line.
        if (p[n] && lastSpace > 0) take = lastSpace;
        // A cut never splits a character.
        while (take > 0 && p[take] && (static_cast<unsigned char>(p[take]) & 0xC0) == 0x80) take--;
        // If stepping back over continuation bytes leaves nothing, the full length is taken, so
        // the loop moves forward on each pass.
        if (take <= 0) take = n;
        line[take] = 0;
        p += take;
        while (*p == ' ') p++;
        count++;
    }
    return count;
}

void WaitWindow(const MkoScreen *m) {
    const PortLobbyView &v = V();
    (void)m;
    Ps_Panel(MKO_KIT_WINDOW, P(40), P(110), P(330), P(250), 128);
    if (v.state == 1) {
        Ps_Heading(P(60), P(118), v.owner ? "Opening the Lobby" : "Joining the Lobby", kS09, P(250), 128);
        // An owner with a port is opening the lobby directly on the network; an owner without one
        // is waiting for a code.
        const char *line = !v.owner     ? "Looking for the lobby's owner..."
                           : v.port > 0 ? "Opening the port..."
                                        : "Asking the matchmaking service for a code...";
        Ps_Msg(P(60), P(160), line, kS088, 128);
        return;
    }
    Ps_Heading(P(60), P(118), "No Longer in the Lobby", kS09, P(250), 128);
    char text[kTextBytes];
    // The reason goes through Mk_LobbyLine first, so a known message is translated before it is
    // wrapped. The lines are then drawn as literals; whatever does not fit in four is dropped.
    Mk_LobbyLine(text, sizeof text, v.error[0] ? v.error : "The lobby is closed.");
    char lines[kMsgLines][kMsgLineBytes] = {};
    const s32 n = MsgLines(lines, text);
    for (s32 i = 0; i < n; i++) Ps_MsgLiteral(P(60), P(158 + 18 * i), lines[i], kS088, 128);
}

void PopWindow(const MkoScreen *m) {
    const PortLobbyView &v = V();
    // Opening runs from 0 to 1 over ten frames and is then held at 1. A closing count above zero
    // takes over and runs back from 8/8.
    f32 t = P(m->lbPopT) / kPopOpenFrames;
    if (m->lbPopClose > 0) t = P(m->lbPopClose) * kPopCloseStep;
    if (t > kOne) t = kOne;
    const f32 u = kOne - t;
    // The offset follows the cube of what is left: -200 at the start, -25 halfway (0.5 cubed is
    // 0.125) and 0 when open. The window thus enters fast and settles gently.
    Ps_SetShift((u * u * u + kMinusOne + kOne) * kPopSlide);
    s32 rows = 0;
    const f32 top = Mk_LobbyPopTop(&rows);
    const bool place = m->lbPop == MK_POP_PLACE;
    const f32 x0 = P(place ? 150 : 126), x1 = P(place ? 350 : 386);
    const f32 h = P(place ? 34 : 60);
    // The height is the heading part, 28 for each row and 10 below. Mk_LobbyPopTop uses the same
    // sum to keep the window on the page, so both must change together.
    Ps_Panel(MKO_KIT_WINDOW, x0, top, x1, top + h + P(28 * rows + 10), 128);
    const f32 inner = x1 - x0 - P(32);
    if (m->lbPop == MK_POP_LEAVE) {
        Ps_Heading(x0 + P(16), top + P(6), v.owner ? "Close the Lobby?" : "Leave the Lobby?", kS09, inner, 128);
        Ps_Msg(x0 + P(16), top + P(36),
               v.owner ? "Everyone in it goes back to the menus." : "You go back to the online menu.", kS088, 128);
    } else if (m->lbPop == MK_POP_CALLOFF) {
        Ps_Heading(x0 + P(16), top + P(6), "Call Off the Tournament?", kS09, inner, 128);
        Ps_Msg(x0 + P(16), top + P(36), "Its bracket is lost; the lobby is Versus again.", kS088, 128);
    } else {
        const s32 p = m->lbPopPlace >= 0 && m->lbPopPlace < kLobbyPlaces ? m->lbPopPlace : 0;
        Raw(x0 + P(16), top + P(8), v.name[p], kS06, inner, 3);
    }
    const char *const placeItems3[3] = {"Move", "Remove from the Lobby", "Back"};
    const char *const placeItems2[2] = {"Move", "Back"};
    const char *const yesNo[2] = {"Yes", "No"};
    for (s32 i = 0; i < rows; i++) {
        const f32 ry = top + h + P(28 * i);
        const bool sel = i == m->lbPopCur;
        if (sel) Ps_Pill(MKO_KIT_SEL, x0 + P(10), ry - P(2), x1 - P(10), ry + P(24), 128);
        else Ps_Pill(MKO_KIT_BAR, x0 + P(12), ry, x1 - P(12), ry + P(22), 128);
        // The labels follow the row count: three rows include the removal, two leave it out.
        // Mk_LobbyPopUpdate translates the cursor by the same rule.
        const char *label = !place ? yesNo[i] : rows == 3 ? placeItems3[i] : placeItems2[i];
        Ps_Text(x0 + P(28), Top(ry + P(11), kS06), label, kS06, x1 - x0 - P(56), sel ? 1 : 0);
    }
    // The shift stays in force for later drawing, so it is cleared before the function returns.
    Ps_SetShift(kZero);
}

void ChatWindow(const MkoScreen *m) {
    Ps_Panel(MKO_KIT_WINDOW, P(64), P(62), P(448), P(340), 128);
    Ps_Text(P(84), P(70), "SAY SOMETHING TO THE LOBBY", kS06, P(340), 2);
    Ps_Pill(MKO_KIT_BAR, P(84), P(94), P(428), P(124), 128);
    char line[kChatShown + 2];
    // The length is limited by the chat buffer as well as by 60 characters, so a full buffer
    // without a terminator is not overrun. 60 characters, the cursor and the terminator need 62 of
    // the 63 bytes in `line`.
    size_t n = strnlen(m->chat, kChatShown - 1 < static_cast<int>(sizeof m->chat) ? kChatShown - 1 : sizeof m->chat);
    memcpy(line, m->chat, n);
    // Bit 16 of the frame counter makes the cursor blink: 16 frames shown, 16 hidden. A space
    // replaces it in the meantime, so the length of the text stays the same.
    line[n++] = (m->frames & 16) ? '_' : ' ';
    line[n] = 0;
    const char *shown = line;
    // Characters are dropped from the front until the rest fits, which keeps the end being typed
    // and the cursor in view. Continuation bytes go with their first byte, so no half character is
    // drawn.
    while (*shown && Ps_TextWidth(shown, kS066) > P(312)) {
        shown++;
        while ((static_cast<unsigned char>(*shown) & 0xC0) == 0x80) shown++;
    }
    Raw(P(100), TopAt(109, kS066), shown, kS066, kZero, 1);
    Mk_Keypad(P(94), P(134), Mk_NameKeypad(m->lower), P(34));
}

}  // namespace

// ---- shared with the lobby's texts and tests ----

void Mk_LobbyPlaceRange(s32 *first, s32 *end) {
    const MkoScreen *m = Mk();
    const PortLobbyView &v = V();
    s32 f = 0, e = v.slots;
    if (v.slots > kPlacesShown) {
        // The integer division finds the page that holds the cursor. With 20 slots, place 11 gives
        // 11 / 8 * 8 = 8, so places 8 to 15 are shown; place 17 gives the short last page, 16 to
        // 19. A cursor out of range shows the first page.
        f = m && m->lbPlace >= 0 && m->lbPlace < v.slots ? m->lbPlace / kPlacesShown * kPlacesShown : 0;
        e = f + kPlacesShown < v.slots ? f + kPlacesShown : v.slots;
    }
    if (first) *first = f;
    if (end) *end = e;
}

f32 Mk_LobbyPopTop(s32 *rows) {
    const MkoScreen *m = Mk();
    const s32 n = Mk_LobbyPopRows();
    if (rows) *rows = n;
    if (!m) return P(120);
    const bool place = m->lbPop == MK_POP_PLACE;
    s32 first = 0;
    Mk_LobbyPlaceRange(&first, nullptr);
    const s32 p = m->lbPopPlace >= 0 && m->lbPopPlace < kLobbyPlaces ? m->lbPopPlace : 0;
    const s32 h = place ? 34 : 60;
    // The pop-up for a place opens 8 above that place's row; the question windows have a fixed
    // top.
    s32 top = place ? PlaceTop(p, first) - 8 : 120;
    // Low rows would push it off the bottom, so it is moved up. For place 7 of 8 entrants with
    // three rows, 243 + 34 + 84 + 10 is 371, past 318, so the top becomes 190.
    if (top + h + 28 * n + 10 > kPopBottom) top = kPopBottom - h - 28 * n - 10;
    return P(top);
}

void Mk_LobbyBtnBox(s32 k, f32 *x0, f32 *y0, f32 *x1, f32 *y1) {
    const PortLobbyView &v = V();
    k &= 3;
    const bool even = (k & 1) == 0;
    const f32 left = P(even ? 258 : 383);
    f32 right = P(502);
    // A left button widens to the full column when its right neighbour is empty, so the row has no
    // hole.
    if (even && Mk_LobbyAct(k + 1) != MK_ACT_NONE) right = P(377);
    // This must agree with what Mk_LobbyAct puts in slots 2 and 3. Versus keeps two rows even when
    // the lower is empty; the tournament owner gets a second row once a bracket exists, and the
    // others when Ready appears. A single row is centred at 274.
    bool twoRows;
    if (!v.mode) twoRows = true;
    else if (v.owner) twoRows = v.tour != 0;
    else twoRows = Mk_LobbyAct(2) == MK_ACT_READY;
    const s32 top = twoRows ? (k < 2 ? 260 : 290) : 274;
    if (x0) *x0 = left;
    if (x1) *x1 = right;
    if (y0) *y0 = P(top);
    if (y1) *y1 = P(top + 24);
}

// ---- the page's two passes ----

void Mk_LobbyShapes() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const PortLobbyView &v = V();
    if (v.state == 2) {
        Ps_Panel(MKO_KIT_WINDOW, P(12), P(52), P(250), P(316), 128);
        s32 first = 0, end = 0;
        Mk_LobbyPlaceRange(&first, &end);
        for (s32 p = first; p < end; p++) {
            const s32 y0 = PlaceTop(p, first);
            // The cursor's highlight wins over the gold of a picked-up place, so the gold shows
            // once the cursor has moved elsewhere.
            if (Selected(m, p)) Ps_Pill(MKO_KIT_SEL, P(18), P(y0 - 2), P(244), P(y0 + 24), 128);
            else if (p == m->lbPicked) Ps_Pill(MKO_KIT_GOLD, P(20), P(y0), P(242), P(y0 + 22), 128);
            else Ps_Pill(MKO_KIT_BAR, P(20), P(y0), P(242), P(y0 + 22), v.taken[p] ? 128 : 88);
            if (Tagged(p)) Ps_Pill(MKO_KIT_STEEL, P(160), P(y0 + 5), P(200), P(y0 + 17), 128);
        }
        Ps_Panel(MKO_KIT_WINDOW, P(258), P(52), P(502), P(98), 128);
        Ps_Panel(MKO_KIT_WINDOW, P(258), P(101), P(502), P(255), 128);
        for (s32 k = 0; k < 7; k++) {
            const s32 y = 121 + 18 * k;
            if (m->lbCol == 1 && m->lbRight == k && !m->lbChat) {
                Ps_Pill(MKO_KIT_SEL, P(264), P(y), P(496), P(y + 18), 128);
                // The hint sits at the right end of the row, and Mk_LobbyTexts moves the value
                // left under the same condition to make room for it.
                if (RuleEditable(k)) Ps_Button(3, P(482), P(132 + 18 * k), P(18));
            } else {
                Ps_Pill(MKO_KIT_BAR, P(266), P(y + 1), P(494), P(y + 17), 128);
            }
        }
        for (s32 k = 0; k < 4; k++) {
            const s32 act = Mk_LobbyAct(k);
            if (act == MK_ACT_NONE) continue;
            f32 x0, y0, x1, y1;
            Mk_LobbyBtnBox(k, &x0, &y0, &x1, &y1);
            // Buttons are focus rows 7 to 10, so slot k is row k + 7. The selected one is drawn 2
            // larger on each side, and a start that is not possible now is fainter.
            if (m->lbCol == 1 && m->lbRight == k + 7 && !m->lbChat)
                Ps_Pill(MKO_KIT_SEL, x0 - P(2), y0 - P(2), x1 + P(2), y1 + P(2), 128);
            else Ps_Pill(MKO_KIT_BAR, x0, y0, x1, y1, act == MK_ACT_START && StartDim() ? 88 : 128);
        }
    } else if (v.state == 3 && !PortMko_TagEntryNow()) {
        Ps_Stand(MKO_HOSTS_PUZZLED, P(400), P(464) + Mk_Bob(), P(276), 128);
    }
    if (m->lbHostPose >= 0 && m->lbHostT < 16) {
        // The hosts of the previous page leave to the right with growing speed: the offset is t
        // squared times 320, so 80 at frame 8 and about 281 at frame 15. The shift is cleared
        // first, so their position comes from this sum alone.
        const f32 t = P(m->lbHostT) * kHostStep;
        Ps_SetShift(kZero);
        Mk_Hosts(m->lbHostPose, m->lbHostX + t * t * P(320), P(350), m->lbHostH);
        Mk_PageIn(1);
    }
}

void Mk_LobbyTexts() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const PortLobbyView &v = V();
    // The other states have their texts drawn in WaitWindow by Mk_LobbyWindows.
    if (v.state != 2) return;
    char buf[kTextBytes];
    // The places.
    if (v.mode) {
        Numbers(buf, "PLAYERS  %d / %d", v.entrantCount, v.entrants);
        Ps_Text(P(26), TopAt(64, kS05), buf, kS05, P(210), 2);
    } else {
        Ps_Text(P(26), TopAt(64, kS05), "PLAYERS", kS05, kZero, 2);
    }
    s32 first = 0, end = 0;
    Mk_LobbyPlaceRange(&first, &end);
    s32 spectators = 0;
    for (s32 p = v.entrants; p < v.slots; p++) spectators += v.taken[p] != 0;
    if (v.slots <= kPlacesShown) {
        if (v.slots > v.entrants) {
            Numbers(buf, "SPECTATORS  %d / %d", spectators, v.slots - v.entrants);
            // The heading lands in the gap that PlaceTop opens: with 6 entrants its middle is at
            // 88 + 150 = 238, between the row ending at 223 and the one starting at 250.
            Ps_Text(P(26), TopAt(88 + kRowStep * v.entrants, kS05), buf, kS05, P(210), 2);
        }
    } else {
        // `first` counts from 0 and `end` is exclusive, so places 8 to 15 of 20 read "9-16 / 20".
        Numbers(buf, "%d-%d / %d", first + 1, end, v.slots);
        Ps_Align(2);
        Ps_Text(P(226), TopAt(65, kS044), buf, kS044, P(70), 2);
        Ps_Align(0);
        if (v.mode && v.slots > v.entrants) {
            Numbers(buf, "SPECTATORS  %d / %d", spectators, v.slots - v.entrants);
            Ps_Text(P(26), TopAt(296, kS046), buf, kS046, P(200), 2);
        }
    }
    for (s32 p = first; p < end; p++) {
        const s32 mid = PlaceTop(p, first) + 11;
        const bool sel = Selected(m, p);
        const bool spectator = Spectator(p);
        const char *numberFmt = !spectator ? (v.mode ? "%d" : "%dP") : v.slots <= kPlacesShown ? "%d" : "S%d";
        // Spectators are numbered from 1 again: with 8 entrants, place 8 is spectator 1. In a
        // large lobby they get an "S" in front, because their heading is not next to the rows
        // there.
        Mk_Subst(buf, sizeof buf, numberFmt, nullptr, nullptr, spectator ? p - v.entrants + 1 : p + 1);
        Ps_Align(1);
        Ps_Text(P(37), TopAt(mid, kS05), buf, kS05, kZero, sel ? 1 : 4);
        Ps_Align(0);
        if (!v.taken[p]) {
            if (p != m->lbPicked) Ps_Text(P(54), TopAt(mid, kS05), "EMPTY", kS05, kZero, 4);
            continue;
        }
        const bool mine = p == v.me;
        // The narrower width ends a tagged name at 54 + 102 = 156, just before the badge at 160.
        Raw(P(54), TopAt(mid, kS06), v.name[p], kS06, P(Tagged(p) ? 102 : 140), sel ? 1 : mine ? 3 : 0);
        if (Tagged(p)) {
            Ps_Align(1);
            Ps_Text(P(180), TopAt(mid, kS034), v.isOwner[p] ? "OWNER" : "YOU", kS034, P(36), 0);
            Ps_Align(0);
        }
        if (!v.mode && v.ready[p]) {
            Ps_Align(2);
            Ps_Text(P(228), TopAt(mid, kS042), "READY", kS042, P(36), 5);
            Ps_Align(0);
        }
    }
    // The code box.
    Ps_Align(0);
    // Three cases share this box: a lobby with a code, an owner's lobby on a port, and a lobby
    // joined by address. The code is tested first, so it is shown even if a port is set as well.
    if (v.code[0]) {
        Ps_Text(P(270), TopAt(65, kS046), "LOBBY CODE", kS046, kZero, 2);
        Raw(P(270), TopAt(83, kS095), v.code, kS095, P(120), 0);
        Ps_Align(2);
        Ps_Text(P(490), TopAt(65, kS04), v.owner ? "GIVE IT TO THE OTHERS" : "THE OTHERS JOIN WITH IT", kS04, P(120),
                4);
        Ps_Align(0);
    } else if (v.owner && v.port > 0) {
        Ps_Text(P(270), TopAt(65, kS046), "PORT", kS046, kZero, 2);
        Mk_Subst(buf, sizeof buf, "%d", nullptr, nullptr, v.port);
        Raw(P(270), TopAt(83, kS08), buf, kS08, P(80), 0);
        Ps_Align(2);
        Ps_Text(P(490), TopAt(65, kS04), "ON YOUR NETWORK", kS04, P(130), 4);
        const char *lan = Mk_LN().lanAddress();
        // A missing or empty local address is drawn as a dash, so the owner sees that there is
        // none to give out.
        Raw(P(490), TopAt(83, kS05), lan && *lan ? lan : "-", kS05, P(136), 5);
        Ps_Align(0);
    } else {
        Ps_Text(P(270), TopAt(65, kS046), "LOBBY", kS046, kZero, 2);
        Ps_Text(P(270), TopAt(83, kS06), "JOINED BY ADDRESS", kS06, P(220), 0);
    }
    if (v.tour != 0 || v.phase) {
        Ps_Align(2);
        // A match in progress outranks the tournament's own state, so "TOURNAMENT OVER" appears
        // only when no match is on.
        const char *status = v.phase ? "A MATCH IS ON" : v.tour == 1 ? "TOURNAMENT ON" : "TOURNAMENT OVER";
        Ps_Text(P(490), TopAt(84, kS046), status, kS046, P(110), !v.phase && v.tour == 2 ? 4 : 5);
        Ps_Align(0);
    }
    // The rules.
    Ps_Text(P(270), Top(kRulesMiddle, kS046), v.owner ? "RULES" : "RULES (THE OWNER'S)", kS046, P(220), 2);
    for (s32 k = 0; k < 7; k++) {
        const s32 mid = 130 + 18 * k;
        const bool sel = m->lbCol == 1 && m->lbRight == k && !m->lbChat;
        // In tournament mode row 1 shows the number of players instead of the battle type, as
        // Mk_RuleValue does, so the label has to change with it.
        const char *label = k == 1 && v.mode ? "Entrants" : kRuleName[k];
        Ps_Text(P(282), TopAt(mid, kS054), label, kS054, P(92), sel ? 1 : 0);
        Mk_RuleValue(buf, k);
        Ps_Align(2);
        // The right edge moves from 482 to 456 when the button hint is shown, so the two do not
        // overlap.
        Ps_Text(P(sel && RuleEditable(k) ? 456 : 482), TopAt(mid, kS046), buf, kS046, P(124), k == 0 && v.mode ? 1 : 3);
        Ps_Align(0);
    }
    // The action labels.
    for (s32 k = 0; k < 4; k++) {
        const s32 act = Mk_LobbyAct(k);
        if (act == MK_ACT_NONE) continue;
        f32 x0, y0, x1, y1;
        Mk_LobbyBtnBox(k, &x0, &y0, &x1, &y1);
        const bool sel = m->lbCol == 1 && m->lbRight == k + 7 && !m->lbChat;
        Ps_Align(1);
        Ps_Text((x0 + x1) * kHalf, Top((y0 + y1) * kHalf, kS056), Mk_LobbyActName(act), kS056, x1 - x0 - P(14),
                sel                                 ? 1
                : act == MK_ACT_START && StartDim() ? 4
                                                    : 0);
        Ps_Align(0);
    }
}

void Mk_LobbyWindows() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const PortLobbyView &v = V();
    // The windows are placed in page coordinates, so a shift left by earlier drawing is cleared
    // first.
    Ps_SetShift(kZero);
    if (v.state == 1 || v.state == 3) {
        WaitWindow(m);
        return;
    }
    if (v.state != 2) return;
    // The range test keeps PopWindow from being entered for other values, which its last branch
    // would draw as a place pop-up. The chat window follows, so it lies on top.
    if (m->lbPop >= MK_POP_PLACE && m->lbPop <= MK_POP_CALLOFF) PopWindow(m);
    if (m->lbChat) ChatWindow(m);
}

// ---- the room pages' lists (23 public rooms, 24 room access, 25 rooms) ----
// They draw through the option lists' rows of the tag pages, with the room pages' own cursors.
void Mk_PublicRoomsShapes() { Mk_DirectoryDraw(1, &Mk_RoomsNow(), Mk_DirectoryTop(), Mk_DirectoryRow()); }
void Mk_PublicRoomsTexts() { Mk_DirectoryDraw(0, &Mk_RoomsNow(), Mk_DirectoryTop(), Mk_DirectoryRow()); }
// The first argument picks the pass, 1 for shapes and 0 for texts. Both passes must be given the
// same row and labels, or the highlight and the words would disagree.
void Mk_RoomAccessShapes() { Mk_TwoRowsDraw(1, Mk_PrivacyRow(), "By Code", "Open Room"); }
void Mk_RoomAccessTexts() { Mk_TwoRowsDraw(0, Mk_PrivacyRow(), "By Code", "Open Room"); }
void Mk_RoomsShapes() { Mk_TwoRowsDraw(1, Mk_RoomMenuRow(), "Public Rooms", "Private Rooms"); }
void Mk_RoomsTexts() { Mk_TwoRowsDraw(0, Mk_RoomMenuRow(), "Public Rooms", "Private Rooms"); }
