// The data center's password entry and password window.
#pragma once
#include "port/core/types.h"

// 1 when `pass` is a valid character password (34 characters, or 32 in the old form).
int DcPass_Decode(const char *pass);
// Opens the password window for a character's items (8 item ids).
void PassWin_OpenEx(u16 *items, int chara, int extraSlots);
void PassWin_Open(u16 *items, int chara);
void PassWin_Draw();

// The shared item help window over a clip pack: two text lines, the item's icon and cost icon.
void ItemHelp_Init(GAddr pack);
void ItemHelp_Term();
void ItemHelp_Draw(int item);
void ItemHelp_Open();   // "fl_details_in"
void ItemHelp_Close();  // "fl_details_out"
