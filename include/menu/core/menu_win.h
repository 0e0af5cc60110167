// The three small windows menus lay over their screens: the item-get window (a reward with a
// title strip, an icon and up to two texts), the message window (one help line in a panel from
// the left or the right) and the icon window (a picture and two word images). Each exists at
// most once, on the game heap, built from a menu pack the calling screen has loaded and animated
// by a clip whose labels carry the open, next and close animations; the clip's current label is
// the window's only open or closed state. A screen runs Init, Open, Draw every frame, Close, Term.
#pragma once
#include <cstddef>

#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// Item-get window ------------------------------------------------------------------------------

struct GetWin {
    GAddr text[5];  // text block each box reads
    TextBox box[5];
    Flash flash;
    GAddr tex[13];  // the clip's texture table
    GAddr items;    // item records (40 bytes, first byte the kind)
    s32 kind;       // layout kind 0..9
    s32 box1, box2; // the boxes of the first and the second text
    s32 line1, line2;  // their lines, -1 none; kind 6 keeps the amount in line2
    s32 tall;       // 1: a one-line second text is drawn 12 lower
    s32 se;         // sound effect of Open and Next
};

extern GamePtr<GetWin> gGetWin;

// lang 1 picks the clip of pack entry 5, any other the one of entry 6.
void GetWin_Init(GAddr pack, int lang);
void GetWin_Term();
// Prepares the window for one reward: kind 0 fighter, 1 stage, 2 item, 3..5 other items,
// 6 money (|value| drawn as digits), 7 battle, 8 a titled name, 9 token.
void GetWin_Setup(int kind, int value);
void GetWin_Open();
void GetWin_Next();
void GetWin_Close();
// Bit 0 of the clip's trigger word this frame.
int GetWin_IsAnimating();
void GetWin_Draw();

// Message window -------------------------------------------------------------------------------

struct MsgWin {
    GAddr text;  // text block, or the last string drawn; 0: no text
    Flash flash;
    GAddr tex[4];
    s32 side;    // 0 left panel, else right
    TextBox box;
};

extern GamePtr<MsgWin> gMsgWin;

void MsgWin_Init(GAddr pack, GAddr text, int side);
void MsgWin_Term();
void MsgWin_Open();
void MsgWin_Close();
void MsgWin_SetText(GAddr text);
void MsgWin_SetSide(int side);
// Character and line spacing of the text.
void MsgWin_SetBoxParam(int x, int y);
// Draws line `line` of the text block (negative: no text). The first two are not used.
void MsgWin_Draw(int unused0, int unused1, int line);
// Draw a UTF-16 text-engine string instead of a line. The string is shown as plain text: a "<"
// is escaped, so tags in it (peer names and chat) never run. Null clears the text.
void MsgWin_PortDrawString(const u16 *str);
void MsgWin_PortDrawStringHd(const u16 *str);
// hdText 1: the caller draws the string itself in high resolution; only the panel is drawn.
void MsgWin_PortDrawStringEx(const u16 *str, int hdText);
// Clip draw-over callback of standard-resolution strings (notes the text's x).
void MsgWin_PortDrawClip(u32 draw, FlashProp *prop);
// Room left for a line from the message text's start to screen x `right`.
s32 MsgWin_PortLineRoom(s32 right);
// A one-line text starts at the height of a two-line one.
void MsgWin_PortSameTop();

// Icon window ----------------------------------------------------------------------------------

struct IconWin {
    Flash flash;
    GAddr icons;    // relocated texture file of the word images (the caller's)
    GAddr tex[5];
    s32 unk44;
};
static_assert(offsetof(IconWin, unk44) == 0x44);

extern GamePtr<IconWin> gIconWin;

void IconWin_Init(GAddr pack, GAddr icons);
void IconWin_Term();
void IconWin_Draw();
void IconWin_Open();
void IconWin_Close();
// The second word image becomes entry icon + 1 of the icons file.
void IconWin_SetIcon(int icon);
// Neither word image is drawn.
void IconWin_PortHideWords();

// Tests: forget the windows and the message text's position (the heap is the test's).
void MenuWin_ResetForTest();
