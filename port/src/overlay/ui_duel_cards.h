// Duel cards (ui_duel_cards.cpp): what the frame plan copies for them and where they go.
#pragma once
#include <imgui.h>

#include "port/core/types.h"

constexpr int kUiDuelName = 98;  // the replay viewer's 97-byte names, ended

// What the frame plan decided to show: the left and right players as the HUD places them.
struct UiDuelView {
    char left[kUiDuelName], right[kUiDuelName];
    int leftPing, rightPing;  // ms, -1 unknown
    float narrow;             // 1, or 1333.333 / the aspect of a wide picture
    bool centered, team, modern, latency, preview;
};

// The two cards' anchors (the right card is mirrored: its anchor is its right end), width and
// height for the presented rectangle (x, y, width, height).
struct UiDuelPlace {
    float leftX, leftY, rightX, rightY, width, height;
};

// What the cards read; tests replace it.
struct UiDuelNeighbours {
    int (*cardsOn)();                                          // "hud_online_cards"
    int (*pingOn)();                                           // "hud_online_ping"
    int (*battleHudUp)();                                      // outside the menus, gauges shown
    int (*viewerHud)(char names[2][kUiDuelName], int pings[2]);  // a shared replay is watched
    int (*netActive)();
    int (*netName)(int side, char *out, int cap);
    void (*latency)(int out[2]);
    int (*hudSwap)();
    int (*hudLayout)();
    int (*team)();  // the session's battle type is a team battle
    int (*modernHud)();
    int (*aspectMilli)();
    int (*preview)();  // the render-test preview of sample cards
};
const UiDuelNeighbours &Ui_DuelRealNeighbours();
void Ui_SetDuelNeighboursForTest(const UiDuelNeighbours *n);

// Frame plan step: true with the view filled when the duel cards show.
bool Ui_DuelCardsPlan(UiDuelView *v);
UiDuelPlace Ui_DuelCardPlace(ImVec4 present, float narrow, bool centered, bool team, bool modern);
void Ui_DuelCardsDraw(const UiDuelView &v, ImVec4 present);
