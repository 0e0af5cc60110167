// What the mission and survival results share over their section of the challenge archive: the
// resources (clip, textures, texts, item names, price table), the frame loop's hooks and the
// drawing of the counted score, its time, money and rank.
#pragma once
#include "gfx/flash.h"
#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_score.h"
#include "menu/challenge/ub_screen.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

enum : s32 {
    kUbScoreScreenSlots = 47,
    kUbScoreScreenBoxes = 6,
    kUbTrigItem = 0x2,  // the clear animation hands over to the item panel
};

struct UbScoreScreen {
    GAddr pack, res, text, subtitles, itemText, bg;
    GAddr tex[kUbScoreScreenSlots];
    Flash flash[1];
    UbPrices prices;
    TextBox box[kUbScoreScreenBoxes];
    TextBox itemBox;
    UbVoice voice;
    UbGuides guides;
    s32 talker;
    u32 trig;  // the main clip's trigger bits since the last input step
};

// Opens section `section` with `slots` texture slots and the button guide showing `icon`: 1, or
// 0 after Ub_DataFault(`name`) with nothing left open.
int UbScoreScreen_Open(UbScoreScreen *s, int section, int slots, int icon, const char *name);
void UbScoreScreen_Close(UbScoreScreen *s);
// The clip advances and its trigger bits are kept for the input step.
void UbScoreScreen_Update(UbScoreScreen *s);
// The trigger bits kept since the last call.
u32 UbScoreScreen_TakeTrig(UbScoreScreen *s);
// The result drawing both screens share, between the page's background and the clip: the window
// line `windowLine`, the score lines, the page's bonuses, time, conversion, money, total, rank and
// the page arrows.
void UbScoreScreen_DrawScore(UbScoreScreen *s, const UbResultFlow &f, s32 windowLine);
// Writes `value` into `count` digit clips named by `fmt` from digit `first` up (lowest first).
void UbScoreScreen_Digits(const char *fmt, int first, int count, s32 value);
// The item name of `item` on the item plate.
void UbScoreScreen_DrawItem(UbScoreScreen *s, s32 item);
