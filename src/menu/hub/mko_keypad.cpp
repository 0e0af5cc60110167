// The hub's keypads and typed text entry. Typed keys and pasted clipboard text come through the
// same ring as keypad presses and pass the same filters: nothing outside a text's own characters
// reaches its buffer, and no text passes its most.
#include "menu/hub/mko_keypad.h"

#include <cstring>

#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "sys/pad.h"

namespace {

// Moves a cursor over a grid of keys and buttons and edits the hub's short texts. Mk_PadUpdate
// reads the pad and returns a character as a positive number, a button as its negated action, or
// 0. The add functions take a key to Mk_TextAdd, which repairs the length, filters the character
// and stores it; the back functions go through the same repair. The keypads share keyRow and
// keyCol in MkoScreen, while each text has its own buffer and length there.
constexpr s32 kSoundCursor = 0, kSoundRefuse = 2;
constexpr u32 kDown = kGameDown | kGameDownAlt, kUp = kGameUp | kGameUpAlt;
constexpr u32 kRight = kGameRight | kGameRightAlt, kLeft = kGameLeft | kGameLeftAlt;
// Where the cursor waits once the code is whole: the "JOIN" button.
constexpr s32 kJoinCol = 6, kJoinRow = 4;

const MkKeyRow sMkKeys[] = {"ABCDEFGHI", "JKLMNOPQR", "STUVWXYZ0", "123456789"};
// A button lists its label, first and last column, action and button row. BY ADDRESS must stay
// last, as the tag room drops it by count, and a moved JOIN needs new kJoinCol and kJoinRow
// values.
const MkKeyBtn sMkJoinBtn[] = {
    {"DELETE", 0, 2, MK_KEY_DELETE, 0},
    {"PASTE", 3, 5, MK_KEY_PASTE, 0},
    {"JOIN", 6, 8, MK_KEY_CONFIRM, 0},
    {"BY ADDRESS", 0, 8, MK_KEY_BY_ADDRESS, 1},
};
constexpr s32 kTagJoinButtons = 3;  // the tag room joins by code only
const MkKeyRow sMkAddrKeys[] = {"123456789", "0.:-abcde", "fghijklmn", "opqrstuvw", "xyz      "};
const MkKeyBtn sMkAddrBtn[] = {
    {"DELETE", 0, 2, MK_KEY_DELETE, 0},
    {"PASTE", 3, 5, MK_KEY_PASTE, 0},
    {"JOIN", 6, 8, MK_KEY_CONFIRM, 0},
};
// Both layers have the same shape, so a cell holds the same letter in either case. Mk_NameKey
// searches them too, so a character added here is also allowed in typed names.
const MkKeyRow sMkNameKeys[2][5] = {
    {"ABCDEFGHI", "JKLMNOPQR", "STUVWXYZ0", "123456789", "-_.!?#&*+"},
    {"abcdefghi", "jklmnopqr", "stuvwxyz0", "123456789", "-_.!?#&*+"},
};
const MkKeyBtn sMkNameBtn[] = {
    {"Aa", 0, 1, MK_KEY_CASE, 0},
    {"SPACE", 2, 4, MK_KEY_SPACE, 0},
    {"DELETE", 5, 6, MK_KEY_DELETE, 0},
    {"DONE", 7, 8, MK_KEY_CONFIRM, 0},
};

template <size_t N>
constexpr s32 Count(const MkKeyBtn (&)[N]) {
    return static_cast<s32>(N);
}
template <size_t N>
constexpr s32 Count(const MkKeyRow (&)[N]) {
    return static_cast<s32>(N);
}

void Sound(s32 id) { Mk_Sound(id); }

bool Upper(s32 c) { return c >= 'A' && c <= 'Z'; }
bool Lower(s32 c) { return c >= 'a' && c <= 'z'; }
bool Digit(s32 c) { return c >= '0' && c <= '9'; }

// The button of row `row` that covers `col`, else -1.
s32 ButtonAt(const MkKeyBtn *b, s32 nb, s32 row, s32 col) {
    for (s32 i = 0; i < nb; i++)
        if (b[i].row == row && col >= b[i].c0 && col <= b[i].c1) return i;
    return -1;
}

bool Blank(const MkKeyRow &row, s32 col) { return row[col] == ' ' || row[col] == 0; }

}  // namespace

MkKeypad Mk_CodeKeypad(s32 tag) {
    return {sMkKeys, Count(sMkKeys), sMkJoinBtn, tag ? kTagJoinButtons : Count(sMkJoinBtn)};
}
MkKeypad Mk_AddrKeypad() { return {sMkAddrKeys, Count(sMkAddrKeys), sMkAddrBtn, Count(sMkAddrBtn)}; }
MkKeypad Mk_NameKeypad(s32 lower) {
    return {sMkNameKeys[lower ? 1 : 0], Count(sMkNameKeys[0]), sMkNameBtn, Count(sMkNameBtn)};
}

s32 Mk_PadUpdate(s32 rows, const MkKeyRow *keys, const MkKeyBtn *b, s32 nb) {
    MkoScreen *m = Mk();
    if (!m || rows < 0 || (rows > 0 && !keys) || nb < 0 || (nb > 0 && !b)) return 0;
    // Starting at 1 keeps total above zero even without keys or buttons, so the remainders below
    // never divide by zero. The full code keypad has 4 + 2 rows.
    s32 buttonRows = 1;
    for (s32 i = 0; i < nb; i++)
        if (b[i].row >= 0 && b[i].row + 1 > buttonRows) buttonRows = b[i].row + 1;
    const s32 total = rows + buttonRows;
    // A cursor left over from another keypad starts inside this one.
    if (m->keyRow < 0 || m->keyRow >= total) m->keyRow = 0;
    if (m->keyCol < 0 || m->keyCol >= kMkKeyCols) m->keyCol = 0;
    const u32 rep = gPad[0].gameRepeat;
    bool right = false;
    // Horizontal step.
    const s32 side = rep & kRight ? 1 : rep & kLeft ? -1 : 0;
    if (side && m->keyRow >= rows && nb > 0) {
        const s32 row = m->keyRow - rows;
        s32 i = ButtonAt(b, nb, row, m->keyCol);
        // With no button under the cursor, the search starts one step outside the list: a step
        // right tries button 0 first, a step left the last one.
        if (i < 0) i = side > 0 ? nb - 1 : 0;
        // Goes round the list past buttons of other rows. Left from DELETE on the full code keypad
        // meets BY ADDRESS, which is on row 1, and then stops at JOIN.
        for (s32 n = 0; n < nb; n++) {
            i = (i + side + nb) % nb;
            if (b[i].row == row) break;
        }
        if (b[i].row == row) m->keyCol = b[i].c0;
        Sound(kSoundCursor);
    } else if (side && m->keyRow < rows) {
        m->keyCol = (m->keyCol + (side > 0 ? 1 : kMkKeyCols - 1)) % kMkKeyCols;
        right = side > 0;
        Sound(kSoundCursor);
    }
    // Vertical step.
    if (rep & kDown) {
        m->keyRow = (m->keyRow + 1) % total;
        Sound(kSoundCursor);
    } else if (rep & kUp) {
        m->keyRow = (m->keyRow + total - 1) % total;
        Sound(kSoundCursor);
    }
    // Settle on a key or a button.
    if (m->keyRow < rows) {
        const MkKeyRow &row = keys[m->keyRow];
        // Blanks are skipped to the right after a step right, else to the left. On the last
        // address row, right from z runs over the blanks and wraps to x. The count ends the loop
        // on a row that is all blank.
        for (s32 n = 0; n < kMkKeyCols && Blank(row, m->keyCol); n++)
            m->keyCol = (m->keyCol + (right ? 1 : kMkKeyCols - 1)) % kMkKeyCols;
    } else if (nb > 0) {
        const s32 row = m->keyRow - rows;
        s32 i = ButtonAt(b, nb, row, m->keyCol);
        for (s32 k = 0; i < 0 && k < nb; k++)
            if (b[k].row == row) i = k;
        // The column snaps to the button's start, so coming down at column 5 onto PASTE leaves the
        // cursor at 3.
        if (i >= 0) m->keyCol = b[i].c0;
    }
    // Read after the move, so a direction and CROSS in the same update press the new key.
    if (!(gPad[0].gamePressed & kGameCross)) return 0;
    if (m->keyRow < rows) {
        // The unsigned type keeps a character from turning negative and being taken for a button.
        const unsigned char c = static_cast<unsigned char>(keys[m->keyRow][m->keyCol]);
        return c == ' ' ? 0 : c;
    }
    const s32 i = nb > 0 ? ButtonAt(b, nb, m->keyRow - rows, m->keyCol) : -1;
    return i >= 0 ? -b[i].act : 0;
}

s32 Mk_PadUpdateOn(const MkKeypad &pad) { return Mk_PadUpdate(pad.rows, pad.keys, pad.buttons, pad.count); }

s32 Mk_TextMax(MkText text) {
    switch (text) {
    case MK_TEXT_CODE: return kMkCodeMax;
    case MK_TEXT_ADDR: return kMkAddrMax;
    case MK_TEXT_NAME: return kMkNameMax;
    case MK_TEXT_CHAT: return kMkChatMax;
    case MK_TEXT_TAG_CHAT: return kMkTagChatMax;
    default: return 0;
    }
}

s32 Mk_NameKey(s32 c) {
    if (c == ' ') return 1;
    // memchr compares only the low byte, so without this limit 321 would pass as A.
    if (c <= 0 || c > 126) return 0;
    for (const auto &layer : sMkNameKeys)
        for (const MkKeyRow &row : layer)
            if (c != ' ' && memchr(row, c, kMkKeyCols)) return 1;
    return 0;
}

// Gives the character to store, or 0 to refuse the key. Codes turn to upper case and addresses to
// lower case, so k is stored as K in a code.
s32 Mk_TextChar(MkText text, s32 key) {
    switch (text) {
    case MK_TEXT_CODE:
        if (Lower(key)) return key - 'a' + 'A';
        return Upper(key) || Digit(key) ? key : 0;
    case MK_TEXT_ADDR:
        if (Upper(key)) return key - 'A' + 'a';
        return Lower(key) || Digit(key) || key == ':' || key == '.' || key == '-' ? key : 0;
    case MK_TEXT_NAME: return Mk_NameKey(key) ? key : 0;
    case MK_TEXT_CHAT: return key >= 32 && key <= 126 && key != '<' && key != '>' ? key : 0;
    case MK_TEXT_TAG_CHAT: return key >= 32 && key <= 126 ? key : 0;
    default: return 0;
    }
}

// The text's length as kept, else read again from its bytes: 0 for no text.
s32 Mk_TextLen(MkText text, char *buf, s32 *len) {
    // The return value is the most the text may hold, not its length, which goes back through len.
    // The buffer needs one byte more for the terminator.
    const s32 most = Mk_TextMax(text);
    if (!buf || !len || most <= 0) return 0;
    if (*len < 0 || *len > most) *len = static_cast<s32>(strnlen(buf, static_cast<size_t>(most)));
    buf[*len] = 0;
    return most;
}

s32 Mk_TextAdd(MkText text, char *buf, s32 *len, s32 key) {
    const s32 most = Mk_TextLen(text, buf, len);
    if (!most) return 0;
    const s32 c = Mk_TextChar(text, key);
    if (!c || *len >= most) return 0;
    buf[(*len)++] = static_cast<char>(c);
    buf[*len] = 0;
    return 1;
}

void Mk_TextBack(MkText text, char *buf, s32 *len) {
    if (!Mk_TextLen(text, buf, len) || *len == 0) return;
    buf[--*len] = 0;
}

s32 Mk_CodeAdd(s32 key) {
    MkoScreen *m = Mk();
    if (!m) return 0;
    const s32 took = Mk_TextAdd(MK_TEXT_CODE, m->code, &m->codeLen, key);
    if (took) Sound(kSoundCursor);
    // Tested even when the key was refused, so another key on a full code still sends the cursor
    // to JOIN.
    if (m->codeLen == kMkCodeMax) {
        m->keyCol = kJoinCol;
        m->keyRow = kJoinRow;
    }
    return took;
}
void Mk_CodeBack() {
    if (MkoScreen *m = Mk()) Mk_TextBack(MK_TEXT_CODE, m->code, &m->codeLen);
    Sound(kSoundRefuse);
}

s32 Mk_AddrAdd(s32 key) {
    MkoScreen *m = Mk();
    if (!m) return 0;
    const s32 took = Mk_TextAdd(MK_TEXT_ADDR, m->addr, &m->addrLen, key);
    if (took) Sound(kSoundCursor);
    return took;
}
void Mk_AddrBack() {
    if (MkoScreen *m = Mk()) Mk_TextBack(MK_TEXT_ADDR, m->addr, &m->addrLen);
    Sound(kSoundRefuse);
}

s32 Mk_NameAdd(s32 c) {
    MkoScreen *m = Mk();
    if (!m) return 0;
    const s32 took = Mk_TextAdd(MK_TEXT_NAME, m->typed, &m->typedLen, c);
    if (took) Sound(kSoundCursor);
    return took;
}
void Mk_NameBack() {
    if (MkoScreen *m = Mk()) Mk_TextBack(MK_TEXT_NAME, m->typed, &m->typedLen);
    Sound(kSoundRefuse);
}

s32 Mk_ChatAdd(s32 key) {
    MkoScreen *m = Mk();
    if (!m) return 0;
    const s32 took = Mk_TextAdd(MK_TEXT_CHAT, m->chat, &m->chatLen, key);
    if (took) Sound(kSoundCursor);
    return took;
}
void Mk_ChatBack() {
    if (MkoScreen *m = Mk()) Mk_TextBack(MK_TEXT_CHAT, m->chat, &m->chatLen);
    Sound(kSoundRefuse);
}

s32 Mk_TagChatAdd(s32 key) {
    MkoScreen *m = Mk();
    // Unlike the other add functions, this one plays no sound.
    return m ? Mk_TextAdd(MK_TEXT_TAG_CHAT, m->tagChat, &m->tagChatLen, key) : 0;
}
void Mk_TagChatBack() {
    if (MkoScreen *m = Mk()) Mk_TextBack(MK_TEXT_TAG_CHAT, m->tagChat, &m->tagChatLen);
}
