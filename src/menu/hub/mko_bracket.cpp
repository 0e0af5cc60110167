// The tournament page: the single-elimination bracket of a lobby tournament, drawn whole up to 8
// leaves and otherwise in pages of 8 leaves plus a page of the final rounds (with tabs), its lines
// and glow, leaves, champion plate, buttons and texts. One page is cut out of the bracket as a
// bracket of its own (Mk_BrPageView), so the geometry knows only whole brackets.
#include <cstdio>
#include <cstring>

#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/screen_kit.h"
#include "mko_lobby_private.h"
#include "mko_private.h"

namespace {

f32 P(int v) { return f32::fromInt(v); }

// Text scales, named by their digits with the point after the first: kS046 is 0.46 and kS05 is
// 0.5.
constexpr f32 kS034 = F32(0x3EAE147A), kS038 = F32(0x3EC28F5C), kS042 = F32(0x3ED70A3D), kS044 = F32(0x3EE147AE);
constexpr f32 kS046 = F32(0x3EEB851E), kS05 = F32(0x3F000000), kS054 = F32(0x3F0A3D70), kS07 = F32(0x3F333333);
constexpr f32 kTabMiddle = F32(0x429D0000);  // 78.5
constexpr int kPageLeaves = 8;
// The leaf rows fill the height from 86 to 266, however many there are.
constexpr int kLeafTop = 86, kLeafSpan = 180;
constexpr int kFinalX = 256, kFinalY = 176;
// Two kinds of unfilled leaf: an empty one shows "BYE", a pending one still waits for a winner.
// Both are negative, so e >= 0 means a real entrant.
constexpr int kEmptyLeaf = -2, kPendingLeaf = -1;
constexpr int kTextBytes = 160;

PortLobbyView &V() { return Mk_LobbyViewNow(); }
f32 TopAt(int middle, f32 scale) { return Ps_TextTop(P(middle), scale); }

// Rounds down: 8 gives 3, and 6 gives 2.
s32 Log2(s32 n) {
    s32 r = 0;
    while ((1 << (r + 1)) <= n) r++;
    return r;
}

// The round of match m in a bracket of `size` leaves.
s32 RoundOf(s32 size, s32 m) {
    // Matches are numbered round by round, so round r starts at size - (size >> r). With 8 leaves,
    // matches 0 to 3 are round 0, 4 and 5 are round 1, and 6 is the final.
    const s32 rounds = Log2(size);
    for (s32 r = 0; r < rounds - 1; r++)
        if (m < size - (size >> (r + 1))) return r;
    return rounds - 1;
}

// The match to highlight: the one being played, else the one whose winner must be chosen, else the
// current one. The result can be negative.
s32 Focus(const PortLobbyView &v) { return v.tourOn >= 0 ? v.tourOn : v.tourChoose >= 0 ? v.tourChoose : v.tourCur; }

bool Entrant(s32 e) { return e >= 0 && e < kLobbyEntrants; }

// The entrant lost a decided match anywhere in the bracket.
bool Out(s32 e) {
    // Reads the whole bracket rather than the page, so a loss on another page counts too.
    const PortLobbyView &v = V();
    for (s32 j = 0; j < v.tourSize - 1 && j < kLobbyMatches; j++)
        if (v.tourHow[j] && v.tourWin[j] != e && (v.tourA[j] == e || v.tourB[j] == e)) return true;
    return false;
}

bool SideOfFocus(const PortLobbyView &view, s32 e) {
    const s32 f = Focus(view);
    // Unfilled sides are negative, so e >= 0 keeps an empty leaf from matching an empty side.
    return f >= 0 && f < kLobbyMatches && e >= 0 && (view.tourA[f] == e || view.tourB[f] == e);
}

// Each side holds half the leaves, and at least one row. With 8 leaves there are four rows of 45,
// so row 0 is centred at 86 + 22.5 = 108.5.
f32 LeafCentre(s32 size, s32 row) {
    const s32 rows = (size > 2 ? size : 2) / 2;
    return P(kLeafTop) + (P(row) + kHalf) * P(kLeafSpan) / P(rows);
}

// The leaf's side (0 left) and its row there.
void LeafAt(s32 size, s32 leaf, s32 *side, s32 *row) {
    // The first half of the leaves is on the left: leaf 5 of 8 is on the right in row 1.
    const s32 half = (size > 2 ? size : 2) / 2;
    *side = leaf >= half;
    *row = leaf - (*side ? half : 0);
}

// The start of side s of match m: a leaf's inner edge, or the feeding match's node.
void SideStart(const PortLobbyView *v, s32 m, s32 s, f32 *x, f32 *y) {
    const s32 size = v->tourSize;
    const s32 r = RoundOf(size, m);
    // The match's place within its round.
    const s32 i = m - (size - (size >> r));
    if (r == 0) {
        s32 side, row;
        LeafAt(size, 2 * i + s, &side, &row);
        *x = P(side ? 384 : 128);
        *y = LeafCentre(size, row);
        return;
    }
    // Sides 0 and 1 come from matches 2i and 2i + 1 of the round before. In a bracket of 8, side 1
    // of match 6 starts at match 5.
    Mk_BrNode(v, size - (size >> (r - 1)) + 2 * i + s, x, y);
}

const u32 kDark = 0, kGold = 1, kGlow = 2, kPlain = 3;
u32 LineColour(u32 kind) {
    switch (kind) {
    case kDark: return Ps_Rgba(80, 80, 96, 64);
    case kGold: return Ps_Rgba(255, 208, 72, 128);
    case kGlow: {
        const MkoScreen *m = Mk();
        // The glow rises and falls over 48 frames: b is 24 at frame 12, 48 at frame 24 and 24
        // again at frame 36. Without a screen it stays at frame 0.
        const s32 k = (m ? m->frames : 0) % 48;
        const s32 b = k < 24 ? 2 * k : 96 - 2 * k;
        return Ps_Mix(Ps_Rgba(88, 216, 255, 128), Ps_Rgba(232, 255, 255, 128), P(b) / P(48)) | 128u << 24;
    }
    default: return Ps_Rgba(120, 128, 176, 112);
    }
}

f32 Min(f32 a, f32 b) { return a < b ? a : b; }
f32 Max(f32 a, f32 b) { return a < b ? b : a; }

// Joins each side of each match to the match's node with a horizontal line and, where the heights
// differ, a vertical one.
void Lines(const PortLobbyView &view) {
    const s32 size = view.tourSize;
    const s32 focus = Focus(view);
    for (s32 m = 0; m < size - 1; m++) {
        f32 nx, ny;
        Mk_BrNode(&view, m, &nx, &ny);
        for (s32 s = 0; s < 2; s++) {
            f32 cx, cy;
            SideStart(&view, m, s, &cx, &cy);
            const s32 e = s ? view.tourB[m] : view.tourA[m];
            // The first matching case wins, so a winner's line is gold even in the focused match.
            // An undecided winner and a pending side can both be -1, hence the e >= 0 test before
            // comparing them.
            const u32 kind = e == kEmptyLeaf                  ? kDark
                             : e >= 0 && e == view.tourWin[m] ? kGold
                             : m == focus && e >= 0           ? kGlow
                                                              : kPlain;
            const u32 c = LineColour(kind);
            // On the right half the line runs leftwards, so the ends are sorted before the
            // rectangle is drawn.
            Ps_Rect(Min(cx, nx) - kOne, cy - kOne, Max(cx, nx) + kOne, cy + kOne, c, c);
            if (cy != ny) Ps_Rect(nx - kOne, Min(cy, ny) - kOne, nx + kOne, Max(cy, ny) + kOne, c, c);
        }
    }
    // The stem between the final's node and the champion plate.
    const u32 c = LineColour(Entrant(view.tourChamp) ? kGold : kPlain);
    Ps_Rect(P(255), P(142), P(257), P(177), c, c);
}

// The leaf bar's extent.
void LeafBox(s32 size, s32 leaf, f32 *x0, f32 *x1, f32 *centre) {
    s32 side, row;
    LeafAt(size, leaf, &side, &row);
    *x0 = P(side ? 384 : 22);
    *x1 = P(side ? 490 : 128);
    *centre = LeafCentre(size, row);
}

// The page tabs' left edge and the width of tab p.
f32 TabX(s32 pages, s32 p) { return P(256) - (P(25 * (pages - 1) + 69) / P(2)) + P(25 * p); }
s32 TabW(s32 pages, s32 p) { return p == pages - 1 ? 69 : 22; }

// The view of this frame (the snapshot is bounded first).
const PortLobbyView &PageView() {
    // One shared copy: the returned reference is overwritten by the next call, so do not keep it
    // between passes.
    static PortLobbyView view;
    Mk_BrPageView(&view);
    return view;
}

bool Drawn(const PortLobbyView &view) { return view.state == 2 && view.tourSize > 1; }

}  // namespace

// ---- pages and the page view ----

s32 Mk_BrPages() {
    const s32 size = V().tourSize;
    // A bracket of 16 has two pages of leaves and the final page, 3 in all. Up to 8 leaves fit on
    // one.
    return size > kPageLeaves ? size / kPageLeaves + 1 : 1;
}

// A page chosen on the screen wins, wrapped to the page count. Otherwise the last page is shown
// when tour is 2, else the page with the focused match, and page 0 if there is none.
s32 Mk_BrPageNow() {
    const PortLobbyView &v = V();
    const MkoScreen *m = Mk();
    const s32 pages = Mk_BrPages();
    if (pages <= 1) return 0;
    if (m && m->brPage >= 0) return m->brPage % pages;
    if (v.tour == 2) return pages - 1;
    const s32 focus = Focus(v);
    if (focus < 0) return 0;
    const s32 size = v.tourSize;
    const s32 r = RoundOf(size, focus);
    // A page of 8 leaves holds three rounds, with 4, 2 and 1 matches, so round 3 onwards is on the
    // last page.
    if (r >= 3) return pages - 1;
    // The match's place in its round, divided by the matches a page has in that round. In a
    // bracket of 16, match 11 is place 3 of round 1, and 3 / 2 gives page 1.
    return (focus - size + (size >> r)) / (4 >> r);
}

// Builds a bracket that the drawing code can treat as whole. Leaves and matches are renumbered for
// the page, while entrant numbers stay the same, so names and states can still be looked up.
void Mk_BrPageView(PortLobbyView *page) {
    if (!page) return;
    PortLobbyView &v = V();
    // Bounds the live view itself before copying, since its values are used as indices below.
    Mk_LobbyClean(&v);
    *page = v;
    const s32 size = v.tourSize;
    // A small bracket is its own page. Its negative leaves all become empty, because no earlier
    // match could still fill them.
    if (size <= kPageLeaves) {
        for (int &e : page->tourLeaf)
            if (e < 0) e = kEmptyLeaf;
        return;
    }
    const s32 pages = Mk_BrPages(), p = Mk_BrPageNow();
    const bool last = p == pages - 1;
    // The last page has one leaf for each page of 8, so a bracket of 16 gives it 2.
    const s32 vs = last ? size / kPageLeaves : kPageLeaves;
    page->tourSize = vs;
    // Cleared because these are indices into the whole bracket; the loop below sets them again if
    // their match is on this page.
    page->tourCur = page->tourOn = page->tourChoose = -1;
    for (s32 j = 0; j < kLobbyEntrants; j++) {
        s32 e = kEmptyLeaf;
        if (j < vs) {
            // On the last page a leaf is the winner of a round 2 match, for 16 leaves match 12 or
            // 13. An undecided one stays -1 and shows as pending, while a missing leaf on the
            // other pages becomes empty.
            e = last ? v.tourWin[size - size / 4 + j] : v.tourLeaf[kPageLeaves * p + j];
            if (!last && e < 0) e = kEmptyLeaf;
        }
        page->tourLeaf[j] = e;
    }
    // Cleared first, so matches beyond the page's own do not keep data from the whole bracket.
    for (s32 m = 0; m < kLobbyMatches; m++) {
        page->tourA[m] = page->tourB[m] = kEmptyLeaf;
        page->tourWin[m] = -1;
        page->tourHow[m] = 0;
    }
    for (s32 r = 0; (vs >> (r + 1)) > 0; r++) {
        const s32 from = vs - (vs >> r), n = vs >> (r + 1);
        // The first match of this round in the whole bracket. The last page starts three rounds
        // in; other pages skip the matches of the pages before them. With 16 leaves, page 1, round
        // 1 starts at 16 - 8 + 2 = 10, which becomes the page's match 4.
        const s32 g0 = last ? size - (size >> (r + 3)) : size - (size >> r) + (4 >> r) * p;
        for (s32 k = 0; k < n; k++) {
            const s32 g = g0 + k, at = from + k;
            if (g < 0 || g >= size - 1) continue;
            page->tourA[at] = v.tourA[g];
            page->tourB[at] = v.tourB[g];
            page->tourWin[at] = v.tourWin[g];
            page->tourHow[at] = v.tourHow[g];
            // Rewrites the match index into the page's own numbering.
            if (g == v.tourCur) page->tourCur = at;
            if (g == v.tourOn) page->tourOn = at;
            if (g == v.tourChoose) page->tourChoose = at;
        }
    }
    // The winner of the page's last match. On a page of leaves this is the entrant who qualifies,
    // not the tournament's champion.
    page->tourChamp = page->tourWin[vs - 2];
}

// Gives the point where a match's two lines meet. The final, and any match out of range, is at the
// centre. Either output pointer may be null.
void Mk_BrNode(const PortLobbyView *v, s32 m, f32 *x, f32 *y) {
    f32 nx = P(kFinalX), ny = P(kFinalY);
    const s32 size = v ? v->tourSize : 0;
    if (size >= 2 && m >= 0 && m < size - 1) {
        const s32 rounds = Log2(size);
        const s32 r = RoundOf(size, m);
        if (r < rounds - 1) {
            s32 i = m - (size - (size >> r));
            const s32 half = (size >> (r + 1)) / 2;
            // Nodes step from the leaf edge at 128 towards the centre, 72 divided over the rounds.
            // With 8 leaves, round 0 is at 152 and round 1 at 176; the right half mirrors them to
            // 360 and 336.
            const f32 inner = P(128) + P(72 * (r + 1)) / P(rounds);
            if (i < half) {
                nx = inner;
            } else {
                nx = P(512) - inner;
                i -= half;
            }
            // The number of leaves below this match. The node lies midway between the first and
            // last of them: in round 1 of 8 leaves, rows 0 to 3 at 108.5 and 243.5 give 176.
            const s32 span = 2 << r;
            ny = (LeafCentre(size, i * span) + LeafCentre(size, i * span + span - 1)) * kHalf;
        }
    }
    if (x) *x = nx;
    if (y) *y = ny;
}

// The owner gets three buttons while choosing the winner of a match with both entrants known.
// Otherwise there is one, plus one for the owner and one when a ready bit is present, so the count
// is 1 to 3.
s32 Mk_BrButtons() {
    const PortLobbyView &v = V();
    if (v.tourChoose >= 0 && !v.phase && v.owner && v.tourA[v.tourChoose] >= 0 && v.tourB[v.tourChoose] >= 0) return 3;
    return (v.owner ? 1 : 0) + 1 + (Mk_BrReadyBit() ? 1 : 0);
}

// Each layout is centred on 256: one button from 186 to 326, two of 130 from 120 to 392, three of
// 128 from 52 to 460.
void Mk_BrBtnBox(s32 k, f32 *x0, f32 *x1) {
    const s32 n = Mk_BrButtons();
    s32 a, b;
    if (n <= 1) a = 186, b = 326;
    else if (n == 2) a = k == 0 ? 120 : 262, b = a + 130;
    else a = 52 + 140 * k, b = 180 + 140 * k;
    if (x0) *x0 = P(a);
    if (x1) *x1 = P(b);
}

// ---- the page's two passes ----

void Mk_TournamentShapes() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const PortLobbyView &view = PageView();
    if (!Drawn(view)) return;
    const s32 size = view.tourSize;
    Ps_Panel(MKO_KIT_WINDOW, P(12), P(52), P(500), P(316), 128);
    const s32 pages = Mk_BrPages(), now = Mk_BrPageNow();
    if (pages > 1)
        for (s32 p = 0; p < pages; p++) {
            const f32 x0 = TabX(pages, p);
            Ps_Pill(p == now ? MKO_KIT_SEL : MKO_KIT_BAR, x0, P(71), x0 + P(TabW(pages, p)), P(86), 128);
        }
    Lines(view);
    for (s32 j = 0; j < size; j++) {
        const s32 e = view.tourLeaf[j];
        f32 x0, x1, c;
        LeafBox(size, j, &x0, &x1, &c);
        // The negative case must come first, because the later ones use e as an index. The
        // champion is gold, the players of the focused match get a larger bar, and those who
        // dropped, left or lost are dimmed.
        if (e < 0) Ps_Pill(MKO_KIT_BAR, x0, c - P(11), x1, c + P(11), 64);
        else if (e == view.tourChamp) Ps_Pill(MKO_KIT_GOLD, x0, c - P(11), x1, c + P(11), 128);
        else if (view.tourDrop[e] < 1 && SideOfFocus(view, e))
            Ps_Pill(MKO_KIT_SEL, x0 - P(2), c - P(13), x1 + P(2), c + P(13), 128);
        else
            Ps_Pill(MKO_KIT_BAR, x0, c - P(11), x1, c + P(11),
                    view.tourDrop[e] < 1 && !view.tourGone[e] && !Out(e) ? 128 : 88);
    }
    if (Entrant(view.tourChamp)) Ps_Pill(MKO_KIT_GOLD, P(186), P(114), P(326), P(142), 128);
    else Ps_Pill(MKO_KIT_BAR, P(196), P(116), P(316), P(140), 88);
    const s32 buttons = Mk_BrButtons();
    for (s32 k = 0; k < buttons; k++) {
        f32 x0, x1;
        Mk_BrBtnBox(k, &x0, &x1);
        // The selected button is 2 larger on each side. The start button is dimmed while the
        // tournament cannot start.
        if (k == m->brCur) Ps_Pill(MKO_KIT_SEL, x0 - P(2), P(278), x1 + P(2), P(306), 128);
        else
            Ps_Pill(MKO_KIT_BAR, x0, P(280), x1, P(304),
                    Mk_BracketAct(k) == MK_BR_START && !Mk_BracketCanStart() ? 88 : 128);
    }
}

void Mk_TournamentTexts() {
    const MkoScreen *m = Mk();
    if (!m) return;
    const PortLobbyView &view = PageView();
    if (!Drawn(view)) return;
    // The page view has no running match when that match is on another page, so tournament-wide
    // facts such as the status and buttons come from the whole view.
    const PortLobbyView &v = V();
    const s32 size = view.tourSize;
    char buf[kTextBytes];
    snprintf(buf, sizeof buf, Mk_Fmt("%d ENTRANTS"), v.tourCount);
    Ps_Text(P(26), TopAt(66, kS046), buf, kS046, P(160), 2);
    Ps_Align(2);
    const bool over = v.tourOn < 0 && view.tour == 2;
    Ps_Text(P(486), TopAt(64, kS046),
            v.tourOn >= 0 ? "A MATCH IS ON"
            : over        ? "TOURNAMENT OVER"
                          : "TOURNAMENT ON",
            kS046, P(160), over ? 4 : 5);
    const s32 pages = Mk_BrPages(), now = Mk_BrPageNow();
    Ps_Align(1);
    if (pages > 1)
        for (s32 p = 0; p < pages; p++) {
            const s32 w = TabW(pages, p);
            const f32 cx = TabX(pages, p) + P(w) * kHalf;
            if (p == pages - 1) {
                Ps_Text(cx, Ps_TextTop(kTabMiddle, kS042), "Final Rounds", kS042, P(w - 6), p == now ? 1 : 0);
            } else {
                snprintf(buf, sizeof buf, Mk_Fmt("%c"), 'A' + p);
                Ps_Text(cx, Ps_TextTop(kTabMiddle, kS042), buf, kS042, P(w - 6), p == now ? 1 : 0);
            }
        }
    // The leaves.
    for (s32 j = 0; j < size; j++) {
        const s32 e = view.tourLeaf[j];
        f32 x0, x1, c;
        LeafBox(size, j, &x0, &x1, &c);
        // Names start 12 inside the bar's outer edge: at 34 on the left, and ending at 478 on the
        // right.
        const bool right = x0 > P(256);
        Ps_Align(right ? 2 : 0);
        const f32 x = P(right ? 478 : 34);
        if (e < 0) {
            Ps_Text(x, Ps_TextTop(c, kS05), e == kPendingLeaf ? "Pending" : "BYE", kS05, P(82), 4);
            continue;
        }
        const bool mine = e == v.tourMe;
        // A dropped entrant's name moves up to make room for a countdown in minutes and seconds:
        // 75 prints as 1:15.
        if (view.tourDrop[e] >= 1) {
            Ps_TextRaw(x, Ps_TextTop(c - P(5), kS044), view.tourName[e], kS044, P(82), 4);
            snprintf(buf, sizeof buf, Mk_Fmt("DISCONNECTED %d:%02d"), view.tourDrop[e] / 60, view.tourDrop[e] % 60);
            Ps_Text(x, Ps_TextTop(c + P(6), kS038), buf, kS038, P(82), 1);
            continue;
        }
        const bool gone = view.tourGone[e] != 0;
        // A tag needs room beside the name, so the name is limited to 56 instead of 82. On the
        // left it ends by 90, and the 30-wide tag centred at 106 starts at 91.
        const bool tagged = gone || mine;
        // Being in the focused match outranks having left or lost, which outranks being the
        // player's own entry.
        const s32 style = SideOfFocus(view, e) && e != view.tourChamp ? 1 : gone || Out(e) ? 4 : mine ? 3 : 0;
        Ps_TextRaw(x, Ps_TextTop(c, kS054), view.tourName[e], kS054, P(tagged ? 56 : 82), style);
        if (tagged) {
            Ps_Align(1);
            Ps_Text(P(right ? 406 : 106), Ps_TextTop(c, kS034), gone ? "LEFT" : "YOU", kS034, P(30), gone ? 4 : 0);
        }
    }
    // The centre.
    Ps_Align(1);
    // On a page of leaves the plate shows only who goes through to the final page, hence the other
    // wording.
    const bool finalPage = pages <= 1 || now == pages - 1;
    Ps_Text(P(256), TopAt(103, kS046), finalPage ? "CHAMPION" : "QUALIFIED", kS046, P(160), 2);
    if (Entrant(view.tourChamp)) Ps_TextRaw(P(256), TopAt(128, kS07), view.tourName[view.tourChamp], kS07, P(124), 0);
    else Ps_Text(P(256), TopAt(128, kS05), view.tour == 2 ? "No Champion" : "Pending", kS05, P(102), 4);
    // size - 2 is the page's last match, whose winner fills the plate.
    const bool lastFocused = v.tour == 1 && Focus(view) == size - 2;
    Ps_Text(P(256), TopAt(191, kS042), finalPage ? "FINAL" : "QUALIFIER", kS042, P(92), lastFocused ? 1 : 4);
    // The info line.
    const bool matchOn = v.phase || v.tourOn >= 0;
    // The line shows one message at a time, with the ready countdown before a disputed result.
    // Neither shows during a match.
    if (!matchOn && v.tourReadySeconds > 0) {
        snprintf(buf, sizeof buf, Mk_Fmt("Confirm Ready within %d s"), v.tourReadySeconds);
        Ps_Text(P(256), TopAt(271, kS042), buf, kS042, P(440), 1);
    } else if (!matchOn && v.tourChoose >= 0) {
        Ps_Text(
            P(256), TopAt(271, kS042),
            v.owner ? "THE TWO GAMES DISAGREE ON THIS MATCH: CHOOSE THE WINNER" : "THE OWNER IS CHOOSING THE WINNER",
            kS042, P(440), 1);
    }
    // The buttons.
    const s32 buttons = Mk_BrButtons();
    for (s32 k = 0; k < buttons; k++) {
        f32 x0, x1;
        Mk_BrBtnBox(k, &x0, &x1);
        const f32 cx = (x0 + x1) * kHalf, width = x1 - x0 - P(14);
        const bool sel = k == m->brCur;
        const s32 act = Mk_BracketAct(k);
        // These buttons show the entrants' names. tourChoose indexes the whole bracket here, so v
        // is read and not the page view.
        if (act == MK_BR_CHOOSE_A || act == MK_BR_CHOOSE_B) {
            const s32 e = act == MK_BR_CHOOSE_A ? v.tourA[v.tourChoose] : v.tourB[v.tourChoose];
            Ps_TextRaw(cx, TopAt(292, kS054), Entrant(e) ? v.tourName[e] : "", kS054, width, sel ? 1 : 0);
            continue;
        }
        const s32 style = sel ? 1 : act == MK_BR_START && !Mk_BracketCanStart() ? 4 : 0;
        Ps_Text(cx, TopAt(292, kS054), Mk_BracketActName(act), kS054, width, style);
    }
    // Puts the alignment back to 0 for whatever is drawn next.
    Ps_Align(0);
}
