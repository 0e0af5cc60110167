// Duel and tag cards (ui_duel_cards.cpp): what the frame plan copies for them and where they go.
#pragma once
#include <imgui.h>

#include "port/core/types.h"
#include "port/online/profile_card.h"

struct TagHudState;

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
    // a tag-team battle in an online tag room
    int (*tagNetwork)();
    int (*tagRead)(TagHudState *out);  // the tag snapshot: its `active`
    const char *(*tagName)(int seat);  // the seat's player name ("" none)
    void (*tagCard)(const char *name, KrvProfileCard *out);
    int (*tagPing)();  // the server ping in ms, negative unknown
};
const UiDuelNeighbours &Ui_DuelRealNeighbours();
void Ui_SetDuelNeighboursForTest(const UiDuelNeighbours *n);

// Frame plan step: true with the view filled when the duel cards show.
bool Ui_DuelCardsPlan(UiDuelView *v);
UiDuelPlace Ui_DuelCardPlace(ImVec4 present, float narrow, bool centered, bool team, bool modern);
void Ui_DuelCardsDraw(const UiDuelView &v, ImVec4 present);

// Tag cards: one combat card per view of the tag HUD (two in split screen) for the viewed actor
// when a person plays it.
constexpr int kUiTagName = 32;
struct UiTagCard {
    char name[kUiTagName];
    float x, y, width, height;
    int ping;      // shown only with `latency`
    bool latency;  // the local player's card with a known server ping ("hud_online_ping" on)
};
struct UiTagView {
    int count;
    UiTagCard card[2];
};
// Frame plan step, when the duel cards do not show: true when the tag cards show (a networked tag
// battle with the battle HUD up, the HUD not hidden and a tag snapshot with actors); the cards to
// draw (possibly none) placed in the presented rectangle (x, y, width, height).
bool Ui_TagCardsPlan(ImVec4 present, bool hudHidden, UiTagView *v);
void Ui_TagCardsDraw(const UiTagView &v);
