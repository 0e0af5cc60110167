// Battle text lists (see battle/flow/btl_script.h): the fighter's technique list of the in-battle menu,
// its description view, scroll bar and single names. The texts are files: every walk stops at the
// end of the game-heap block that holds the text, and a text without a 0 inside it is not read.
#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/btl_script.h"
#include "battle/hud/hud.h"
#include "menu/font/font.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
// '@' closes the list. Counting and drawing stop at it only when the line is visible for the
// current pad type, while BtlText_FindEntry stops at it in either case.
constexpr u16 kEnd = 0x40;
// Row height in pixels. A list's scroll value counts rows, so it is multiplied by this to get
// pixels.
constexpr int kRow = 28;
constexpr u32 kGrey = 0x80808080u;

// Visibility masks for v = '1' onwards.
constexpr u8 kMask[22] = {1, 2, 0, 4, 0, 0, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11, 0, 13, 14, 15};

// A text's bounds: from its first character to its last 0 inside its block (so every print of a
// line in it stops inside the block). False when there is none.
bool TextBounds(GAddr text, BtlTextCursor *c) {
    if (!text) return false;
    const u32 bytes = Heap_BytesFrom(text);
    const u16 *p = Port_Ptr<const u16>(text);
    // Searches backwards from the block's last whole character. In a block holding a, 0, b, 0, c
    // the last 0 is at index 3, so the end becomes p + 4 and the c after it is never read.
    for (u32 n = bytes / 2; n > 0; n--)
        if (p[n - 1] == 0) {
            *c = {p, p + n};
            return true;
        }
    return false;
}

// One parsed line. kind 0 ends the walk.
struct Line {
    int visible, unlocked;
    // '$' starts a page, '*' starts an entry, '#' and '%' are description lines of the entry
    // before them, and '@' ends the list.
    u16 kind;
    const u16 *body;  // the characters after the kind
};

bool Digit(u16 c) { return c >= '0' && c <= '9'; }

// Stops on a 0 without passing it, so the next ReadLine sees the 0 and ends the walk.
const u16 *NextLine(const u16 *p, const u16 *end) {
    while (p < end && *p != 0 && *p != '\n') p++;
    return p < end && *p == '\n' ? p + 1 : p;
}

// Reads the line at c->p (never past c->end) and moves c->p to the next one.
bool ReadLine(BtlTextCursor *c, int padType, int side, Line *out) {
    if (c->p >= c->end || *c->p == 0) return false;
    // A line is laid out as one skipped character, a visibility character, an optional '&' with
    // three digits, the kind, then the body. In "x7&012*..." the mask comes from '7', the unlock
    // bit is 12 and the kind is '*'.
    const u16 *start = c->p++;
    // Both checks move the cursor past what they read, so their order must follow the layout of
    // the text.
    out->visible = BtlText_CheckLineMask(c, padType);
    out->unlocked = BtlText_CheckUnlock(c, side);
    out->kind = c->p < c->end ? *c->p : 0;
    // A newline in the place of the kind is left unread. NextLine then finds it at once and does
    // not run through the following line.
    if (out->kind != 0 && out->kind != '\n') c->p++;
    out->body = c->p;
    c->p = NextLine(c->p, c->end);
    if (c->p == start) c->p = c->end;
    return out->kind != 0;
}

// The k-th character of a line body, or 0 past its end.
u16 At(const Line &l, const u16 *end, int k) {
    // Each character up to k is tested, because a line shorter than k would otherwise give a
    // character of the line below.
    for (int i = 0; i <= k; i++)
        if (l.body + i >= end || l.body[i] == 0 || l.body[i] == '\n') return 0;
    return l.body[k];
}

int Scaled(int v, f32 a) { return (f32::fromInt(v) * a).toInt(); }

// Null without a menu or when the side is not 0 or 1, for instance a menu run with pad -1. The
// count and draw functions then leave without doing anything.
BtlTextList *ShownList(BtlTextWork *w) { return w && (w->side == 0 || w->side == 1) ? &w->list[w->side] : nullptr; }

// Prints a text fitted into `width` pixels: its horizontal scale shrinks when it does not fit.
void PrintFitted(int x, int y, const u16 *measure, const u16 *text, int width) {
    // The measured and printed texts may differ. List rows measure from the second icon character
    // but print from the name, so the fit includes two characters that are not printed.
    const f32 fit = Font_FitScale(measure, width);
    if (fit < kOne) {
        f32 sx, sy;
        Font_GetScaleXY(&sx, &sy);
        Font_SetScaleXY(sx * fit, sy);
        Font_PrintAt(x, y, text);
        Font_SetScaleXY(sx, sy);
    } else {
        Font_PrintAt(x, y, text);
    }
}
}  // namespace

// Consumes one character even when it has no mask. '7' gives mask 7, visible for pad types 0 to 2;
// 'B' is 17 places after '1' and gives 11, visible for types 0, 1 and 3. Characters outside the
// table hide the line.
int BtlText_CheckLineMask(BtlTextCursor *c, int padType) {
    if (c->p >= c->end) return 0;
    const u16 v = *c->p++;
    const int idx = v - '1';
    const int mask = idx >= 0 && idx < 22 ? kMask[idx] : 0;
    return padType >= 0 && padType < 8 && (mask >> padType) & 1 ? 1 : 0;
}

// A line without '&' is unlocked and the cursor stays where it is, so ReadLine takes that same
// character as the kind.
int BtlText_CheckUnlock(BtlTextCursor *c, int side) {
    if (c->p >= c->end || *c->p != '&') return 1;
    c->p++;
    if (c->end - c->p < 3) {
        c->p = c->end;
        return 0;
    }
    const u16 *d = c->p;
    // The cursor passes the three characters before they are checked, so a malformed number locks
    // the line but its kind is still read from the right place.
    c->p += 3;
    if (!Digit(d[0]) || !Digit(d[1]) || !Digit(d[2])) return 0;  // no such bit: locked
    const int n = (d[0] - '0') * 100 + (d[1] - '0') * 10 + (d[2] - '0');
    // Number 86 is not looked up in the save: it is unlocked while the control test for this side
    // returns 0.
    if (n == 86) return BtlCtrl_TestMemberUnk70(side) ? 0 : 1;
    if (!gSaveData) return 0;
    u64 word;
    // The flags are 64-bit words from byte 3088 on. Number 130 is in word 2, at byte 3104, bit 2;
    // the highest number, 999, is in word 15.
    std::memcpy(&word, reinterpret_cast<const u8 *>(gSaveData.get()) + 3088 + 8 * (n / 64), 8);
    return (word >> (n % 64)) & 1 ? 1 : 0;
}

// Fills the page and entry counts that the tabs and the scroll bar use. UpdateAt calls it on each
// update after setting the side and pad type, since both decide what is counted. Locked entries
// count, hidden ones do not, and a missing text leaves zeros.
void BtlText_CountEntries() {
    BtlTextWork *w = BtlMenu_GetWork();
    BtlTextList *l = ShownList(w);
    if (!l) return;
    l->pages = 0;
    std::memset(l->count, 0, sizeof l->count);
    BtlTextCursor c;
    if (!TextBounds(w->text, &c)) return;
    c.p++;  // the first character is not a line
    // Entries that come before the first page line belong to page 0.
    int page = 0;
    for (Line line; ReadLine(&c, w->padType, w->side, &line);) {
        if (!line.visible) continue;
        if (line.kind == kEnd) break;
        if (line.kind == '$') {
            const u16 d = At(line, c.end, 0);
            if (!Digit(d)) continue;  // a page outside 0..9 has no count
            // Counts page lines, not the highest digit, so two lines with the same digit add two
            // pages.
            l->pages++;
            page = d - '0';
        } else if (line.kind == '*') {
            l->count[page]++;
        }
    }
}

// A negative h draws upwards from y with the picture flipped, while the texture height stays
// positive. The scroll bar makes its lower halves this way.
void BtlText_DrawPart(GAddr pkt, int x, int y, int w, int h, int part) {
    BtlText_PutSprite(pkt, x, y, x + w, y + h, 0, 0, w, h < 0 ? -h : h, kGrey, part);
}

void BtlText_DrawPageIcon(GAddr pkt, int x, int y, int digit) {
    static constexpr int kPart[8] = {8, 9, 10, 11, 12, 13, 14, 14};
    // '1' to '8' choose parts 8 to 14, with '7' and '8' sharing the last one. Other digits, '0'
    // among them, use part 7.
    const int part = digit >= '1' && digit <= '8' ? kPart[digit - '1'] : 7;
    const int w = 20 * Font_GetGlyphHeight();
    BtlText_PutSprite(pkt, x, y, x + w, y + 32, 0, 0, w, 32, kGrey, part);
}

// The menu calls this twice a frame: with detail 0 for the rows of the current page, and with
// detail 1 for the '#' and '%' lines of the entry under the cursor. Both passes walk the whole
// text from its start.
void BtlText_DrawList(GAddr pkt, int x0, int x1, int y0, int y1, int detail) {
    BtlTextWork *w = BtlMenu_GetWork();
    BtlTextList *l = ShownList(w);
    BtlTextCursor c;
    if (!l || !TextBounds(w->text, &c)) return;
    const int p = l->page >= 0 && l->page < 10 ? l->page : 0;
    const int g = Font_GetGlyphHeight();
    // The scrolled rows start above the window: with scroll 3 the first row is at y0 - 84. The
    // description does not scroll.
    int y = detail ? y0 : y0 - l->scroll[p] * kRow;
    Font_PushStyle();
    Font_SetFlags(1);
    Font_SetScaleXY(kOne, kOne);
    Font_SetShadowMode(2);
    Font_SetColorRGBA(255, 255, 255, 128);
    Font_SetShadowColorRGBA(0, 16, 16, 64);
    if (detail) {
        // Text and sprites are clipped separately, by the font engine and by the GS scissor, so
        // each change of the window has to set both.
        Font_SetClip(x0, y0 - 7, x1, y1 + 7);
        BtlText_PutScissor(pkt, x0, y0 - 7, x1, y1 + 7);
    } else {
        Font_SetClip(x0, y0, x1, y1);
        BtlText_PutScissor(pkt, x0, y0, x1, y1);
    }
    c.p++;
    // Starts at -1 so that the first '*' of a page becomes entry 0, the numbering that the cursor
    // uses.
    int page = 0, entry = -1;
    for (Line line; ReadLine(&c, w->padType, w->side, &line);) {
        if (!line.visible) continue;
        if (line.kind == kEnd) break;
        const f32 a = line.unlocked ? kOne : F32(0x3F000000);  // locked: half bright
        if (line.kind == '$') {
            const u16 d = At(line, c.end, 0);
            if (!Digit(d)) continue;
            page = d - '0';
            entry = -1;
            if (page == p && !detail) {
                // The page title and its icon lie above the list window, so clipping is opened to
                // the full screen for them and narrowed again before the rows.
                Font_SetClip(0, 0, 511, 447);
                BtlText_PutScissor(pkt, 0, 0, 511, 447);
                Font_SetColorRGBA(255, 255, 255, 128);
                Font_SetShadowColorRGBA(86, 61, 57, 128);
                Font_PrintAt(x0 + 30, y0 - 34, line.body + 1);
                BtlText_DrawPageIcon(pkt, x0, y0 - 40, d);
                Font_SetClip(x0, y0, x1, y1);
                BtlText_PutScissor(pkt, x0, y0, x1, y1);
            }
            continue;
        }
        if (page != p) continue;
        if (line.kind == '*') {
            entry++;
            if (detail) continue;
            const u16 c1 = At(line, c.end, 0), c2 = At(line, c.end, 1), c3 = At(line, c.end, 2);
            // Only rows that touch the window are drawn. With scroll 3, rows 0 and 1 end above y0,
            // and row 2 at y0 - 28 is the first one drawn. A row with fewer than three icon
            // characters is left blank.
            if (y0 < y + 32 && y < y1 && c3) {
                const bool selected = entry == l->cursor[p];
                if (selected) {
                    Font_SetColorRGBA(Scaled(255, a), Scaled(247, a), Scaled(15, a), 128);
                    Font_SetShadowColorRGBA(Scaled(28, a), Scaled(32, a), Scaled(21, a), 64);
                } else {
                    Font_SetColorRGBA(Scaled(255, a), Scaled(255, a), Scaled(255, a), 128);
                    Font_SetShadowColorRGBA(Scaled(32, a), Scaled(43, a), Scaled(94, a), 64);
                }
                // The 68 pixels are the 15 before the name and the 53 that the icons take at the
                // right edge.
                PrintFitted(x0 + 15, y + 3, line.body + 1, line.body + 3, x1 - x0 - 68);
                BtlText_PutSprite(pkt, x0 - 1, y, x0 + 20 * g - 3, y + 31, 0, 0, 20 * g - 2, 31, kGrey,
                                  selected ? 17 : 16);
                if (c1 > '0')
                    BtlText_PutSprite(pkt, x1 - 53, y - 5, x1 + 20 * g - 55, y + 26, 0, 0, 20 * g - 2, 31, kGrey, 19);
                // The second and third icons share one place, so when both are set the third is
                // drawn over the second. '1' gives part 29 here and part 20 for the third.
                if (c2 > '0')
                    BtlText_PutSprite(pkt, x1 - 32, y - 5, x1 + 20 * g - 34, y + 26, 0, 0, 20 * g - 2, 31, kGrey,
                                      c2 - 20);
                if (c3 > '0')
                    BtlText_PutSprite(pkt, x1 - 32, y - 5, x1 + 20 * g - 34, y + 26, 0, 0, 20 * g - 2, 31, kGrey,
                                      c3 - 29);
            }
            // Rows that were not drawn still take their space, otherwise the later ones would move
            // up.
            y += kRow;
            continue;
        }
        if (!detail || entry != l->cursor[p]) continue;
        if (line.kind == '#') {
            Font_SetColor2RGBA(Scaled(128, a), Scaled(128, a), Scaled(128, a), 128);
            Font_PrintAt(x0 + 15, y, line.body);
            Font_SetColor2RGBA(128, 128, 128, 128);
            // For pad type 1, a line with a button picture larger than 32 takes 48 pixels so that
            // the next line does not run into it.
            y += w->padType == 1 && FontIcon_GetPadTagSize(line.body) > 32 ? 48 : kRow;
        } else if (line.kind == '%') {
            // The first character picks the colour and is not printed. An empty body has no such
            // character, so its pointer is not moved past the line's end.
            const u16 which = At(line, c.end, 0);
            if (which == '1') {
                Font_SetColorRGBA(Scaled(239, a), Scaled(89, a), Scaled(89, a), 128);
                Font_SetShadowColorRGBA(Scaled(64, a), Scaled(17, a), 0, 64);
            } else {
                Font_SetColorRGBA(Scaled(170, a), Scaled(215, a), Scaled(255, a), 128);
                Font_SetShadowColorRGBA(Scaled(43, a), Scaled(54, a), Scaled(64, a), 64);
            }
            const u16 *text = which ? line.body + 1 : line.body;
            PrintFitted(x0 + 15, y + 3, text, text, x1 - x0 - 30);
            y += kRow;
        }
    }
    Font_PopStyle();
    // The window is opened to the full screen again, or whatever is drawn next would be cut to the
    // list.
    Font_SetClip(0, 0, 511, 447);
    BtlText_PutScissor(pkt, 0, 0, 511, 447);
}

// Under 8 entries the thumb fills the track. Otherwise the track has count + 6 units and the thumb
// covers 7. With 14 entries on a 204-pixel bar a unit is 10 pixels: scroll 3 gives y0 + 32 to y0 +
// 102, and the last scroll, 13, ends at y1 - 2.
void BtlText_ThumbRange(int count, int scroll, int y0, int y1, int *top, int *bottom) {
    if (count < 8) {
        *top = y0 + 2;
        *bottom = y1 - 2;
        return;
    }
    const f32 u = f32::fromInt(y1 - y0 - 4) / f32::fromInt(count + 6);
    *top = y0 + 2 + (u * f32::fromInt(scroll)).toInt();
    *bottom = *top + (u * F32(0x40E00000)).toInt();  // 7.0
}

void BtlText_DrawScrollBar(GAddr pkt, int, int x, int y0, int y1) {
    BtlTextWork *w = BtlMenu_GetWork();
    const BtlTextList *l = ShownList(w);
    if (!l) return;
    const int p = l->page >= 0 && l->page < 10 ? l->page : 0;
    const int mid = (y0 + y1) / 2;
    BtlText_DrawPart(pkt, x, y0, 9, mid - y0, 5);
    BtlText_DrawPart(pkt, x, y1, 9, -(y1 - mid), 5);
    int top = 0, bottom = 0;
    BtlText_ThumbRange(l->count[p], l->scroll[p], y0, y1, &top, &bottom);
    const int tmid = (top + bottom) / 2;
    // Both thumb halves reach 27 pixels past the middle and overlap there. For a thumb from 100 to
    // 170 they cover 100 to 162 and 108 to 170.
    BtlText_DrawPart(pkt, x + 2, top, 5, tmid - top + 27, 6);
    BtlText_DrawPart(pkt, x + 2, bottom, 5, -(bottom - tmid + 27), 6);
}

// Counts the '*' lines of all pages in the second text, including hidden and locked ones, so n is
// the entry's place in the file and not its row on screen.
GAddr BtlText_FindEntry(int n) {
    BtlTextWork *w = BtlMenu_GetWork();
    BtlTextCursor c;
    if (!w || n < 0 || !TextBounds(w->text2, &c)) return 0;
    c.p++;
    for (Line line; ReadLine(&c, 0, w->side, &line);) {
        if (line.kind == kEnd) return 0;
        if (line.kind != '*') continue;
        if (n-- > 0) continue;
        if (!At(line, c.end, 2)) return 0;  // no name after the three icons
        // The address points into the text itself, so it lasts only as long as that text does.
        return Port_Addr(line.body + 3);
    }
    return 0;
}

void BtlText_DrawEntryName(int x, int y, int n, int align, f32 alpha) {
    const GAddr name = BtlText_FindEntry(n);
    if (!name) return;
    // Remembers where this name's font commands start, so that the flush at the end sends these
    // and none queued earlier.
    const int from = Font_GetCmdCount();
    Font_PushStyle();
    Font_SetFlags(1);
    Font_SetScale(F32(0x3F666666));                                       // 0.9
    Font_SetScaleXY(F32(0x3F733333), kOne);                               // 0.95
    Font_SetColorRGBA(255, 255, 255, (alpha * F32(0x43000000)).toInt());  // 128
    Font_SetShadowMode(2);
    Font_SetShadowColorRGBA(32, 32, 255, (alpha * F32(0x42800000)).toInt());  // 64
    Font_SetAlign(align == 0 ? 0 : align == 1 ? 2 : 1);
    Font_PrintAt(x, y, Port_Ptr<const u16>(name));
    Font_PopStyle();
    Font_Flush(from);
}
