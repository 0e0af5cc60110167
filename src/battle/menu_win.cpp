// Menu windows: item-get, message and icon windows over their menu packs.
#include "menu/menu_win.h"

GamePtr<GetWin> gGetWin;
GamePtr<MsgWin> gMsgWin;
GamePtr<IconWin> gIconWin;
