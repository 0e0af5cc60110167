// The hub's on-screen keypads and typed text entry: the keypad grids and their buttons, the cursor
// over keys and buttons, and what each entered text takes from the keypad, typed keys and pasted
// text (room code, owner's address, nickname, lobby chat line, tag room chat line).
#pragma once
#include "port/core/types.h"

// A keypad button: its label, the first and last key column it covers, its action, its row (0 the
// first button row under the keys, 1 the second).
struct MkKeyBtn {
    const char *label;
    s32 c0, c1;
    s32 act;
    s32 row;
};
// Button actions (Mk_PadUpdate returns minus the action).
enum : s32 {
    MK_KEY_DELETE = 1,
    MK_KEY_CONFIRM = 2,  // join or done
    MK_KEY_CASE = 3,     // the letters keypad's other layer
    MK_KEY_SPACE = 4,
    MK_KEY_PASTE = 5,
    MK_KEY_BY_ADDRESS = 7,
};
enum : s32 { kMkKeyCols = 9 };
// One row of keys: nine characters and a terminator; a space is a blank, not a key.
using MkKeyRow = char[kMkKeyCols + 1];

// A keypad: its key rows and its buttons.
struct MkKeypad {
    const MkKeyRow *keys;
    s32 rows;
    const MkKeyBtn *buttons;
    s32 count;
};
// The room code keypad (the tag room's has no "BY ADDRESS" row), the address keypad and the
// letters keypad in its upper (`lower` 0) or lower layer.
MkKeypad Mk_CodeKeypad(s32 tag);
MkKeypad Mk_AddrKeypad();
MkKeypad Mk_NameKeypad(s32 lower);

// Moves the record's cursor (keyRow, keyCol) over `rows` key rows and the buttons' rows for this
// frame (first pad, repeat set) and reports a cross press: the key's character, minus the action
// of the button under the cursor, or 0.
s32 Mk_PadUpdate(s32 rows, const MkKeyRow *keys, const MkKeyBtn *b, s32 nb);
s32 Mk_PadUpdateOn(const MkKeypad &pad);

// The texts and their lengths in characters.
enum MkText : s32 { MK_TEXT_CODE, MK_TEXT_ADDR, MK_TEXT_NAME, MK_TEXT_CHAT, MK_TEXT_TAG_CHAT, MK_TEXTS };
enum : s32 { kMkCodeMax = 6, kMkAddrMax = 47, kMkNameMax = 19, kMkChatMax = 60, kMkTagChatMax = 150 };
s32 Mk_TextMax(MkText text);
// Brings `*len` back inside 0..most (a length outside it is read again from `buf`, cut to the most)
// and terminates the text there; the most, or 0 for no text.
s32 Mk_TextLen(MkText text, char *buf, s32 *len);
// The character a key (typed, pasted or from a keypad: any value) adds to a text, or 0 when the
// text takes none: the code raises letters and takes letters and digits; the address lowers
// letters and takes a..z, 0..9, ':', '.' and '-'; the nickname takes a space and the letters
// keypad's characters; the lobby chat 32..126 but '<' and '>'; the tag chat 32..126.
s32 Mk_TextChar(MkText text, s32 key);
// Appends the key's character to `buf` (`*len` characters, room for the text's most and a
// terminator) when the text takes it and has room; 1 when it did. `*len` outside 0..most is read
// as the terminated length of `buf` cut to the most.
s32 Mk_TextAdd(MkText text, char *buf, s32 *len, s32 key);
// Deletes the last character (nothing when empty); `*len` is read as for Mk_TextAdd.
void Mk_TextBack(MkText text, char *buf, s32 *len);

// The record's texts. Adds play the cursor sound when they take the key (the tag chat is silent);
// deletes play sound 2. A code that reaches six characters puts the cursor on "JOIN".
s32 Mk_CodeAdd(s32 key);
void Mk_CodeBack();
s32 Mk_AddrAdd(s32 key);
void Mk_AddrBack();
// 1 when c is a space or a key of the letters keypad (either layer).
s32 Mk_NameKey(s32 c);
s32 Mk_NameAdd(s32 c);
void Mk_NameBack();
s32 Mk_ChatAdd(s32 key);
void Mk_ChatBack();
s32 Mk_TagChatAdd(s32 key);
void Mk_TagChatBack();
