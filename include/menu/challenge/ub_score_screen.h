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

// The resource entries of the results' section (archive word 3), as every challenge result (ranking
// and course, mission, survival, board game) reads it.
enum : int {
    kUbResultClip = 1,
    kUbResultTexA = 4,  // the clip's first texture slots
    kUbResultBg = 5,
    kUbResultTexB = 7,  // the slots after them
    kUbResultIconWin = 8,
    kUbResultIconTex = 9,
    kUbResultSubtitles = 11,
    kUbResultText = 12,
    kUbResultPrices = 13,
    kUbResultItems = 14,
    kUbResultTexASlots = 24,
};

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
// Whether the text table at `text` (its first word counts its lines) holds line `line`.
bool UbText_HasLine(GAddr text, s32 line);
// Writes `value` (a negative one as 0) into `count` digit clips named by `fmt` under `parent` (null:
// the top level) from digit `first` up, lowest first.
void UbResult_Digits(const char *parent, const char *fmt, int first, int count, s64 value);
// Writes `value` into `count` digit clips named by `fmt` from digit `first` up (lowest first).
void UbScoreScreen_Digits(const char *fmt, int first, int count, s32 value);
// What every result draws of its score into the current clip (Clip_Use): the captions, the score
// plates (percentage, points), the page's bonuses (names into `bonusBoxes`, kUbBonusPerPage of them,
// from the texts `text` when set), time, conversion, money, total, rank letter and page arrows.
void UbResult_DrawScore(Flash *fl, const UbResultFlow &f, GAddr text, TextBox *bonusBoxes);
// The item name of `item` on the item plate.
void UbScoreScreen_DrawItem(UbScoreScreen *s, s32 item);
