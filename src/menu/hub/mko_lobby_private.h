// Shared between the lobby's files: their neighbours, sounds and the page changes they share.
#pragma once
#include "menu/hub/mko_front.h"
#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "port/netplay/net_lobby.h"

const MkLobbyNeighbours &Mk_LN();
// Closes an open chat line (text entry off).
void Mk_CloseChat();
// To the tournament page with its cursor and automatic bracket page.
void Mk_GoBracket();
// The number of rows of the open pop-up.
s32 Mk_LobbyPopRows();
// Names of the room rules.
const char *Mk_BattleName(s32 i);
const char *Mk_TimeName(s32 i);
