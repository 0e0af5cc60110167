// The spectator's menu over an online battle: the fight goes on while a spectator opens a menu of
// their own to keep watching, change the view, go back to the lobby or stop watching. Built of the
// battle menu's records and drawing (battle/hud/btl_menu.h) and run each frame from the spectator
// overlay (PortMko_SpecDraw). The texts of its items and of the battle menu's online items are
// PortSpecMenu_Text (menu/core/menu_families.h).
#pragma once
#include "port/core/types.h"

// Runs and draws the menu for a frame of `vsyncs` blanks; 1 while it is shown, else 0.
int PortSpecMenu_Frame(int vsyncs);

// A line for the battle menu: UTF-8 decoded strictly (a byte that starts no whole shortest
// sequence is one "?", surrogates and values above U+10FFFF too; four-byte characters become a
// pair, never split), "<" and ">" shown as "(" and ")" (the text engine's tag brackets), at most
// cap - 1 units and a 0. Returns the units written before the 0.
int PortSpecMenu_Utf16(const char *utf8, u16 *out, int cap);

// ---- tests ----
struct BtlMenu;
struct PortLobbyView;
struct SpecMenuNeighbours {
    int (*spectating)();
    int (*menuLive)();
    int (*padRead)(int socket, u8 *data);
    int (*lobbyView)(PortLobbyView *out);
    int (*specView)();
    void (*specViewSet)(int view);
    void (*specLeave)();
    void (*lobbyDo)(int what, int a, int b);
    void (*say)(const char *text, int flags);
    int (*playSe)(int mask, int id);
    BtlMenu *(*confirmBox)();  // the versus pause menu's confirmation box, or null
    BtlMenu *(*look)();        // the versus pause menu (scale and padding)
    void (*size)(GAddr menu, int *w, int *h);
    void (*draw)(GAddr menu);
    int (*netName)(int side, char *out, int cap);
    int (*outcome)(int *winner);
    int (*takeAsk)();  // takes and clears the overlay's request
};
void PortSpecMenu_SetNeighboursForTest(const SpecMenuNeighbours *n);
SpecMenuNeighbours PortSpecMenu_Neighbours();
void PortSpecMenu_ResetForTest();
// The menus as built: the main menu and the confirmation box.
BtlMenu *PortSpecMenu_MainForTest();
BtlMenu *PortSpecMenu_BoxForTest();
