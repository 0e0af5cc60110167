// The tag HUD's neighbours as its tests set them: a recording page kit, the tag room, the roster's
// fighters (health, places, projection) and the tag layer's answers. Reset by TagHudFakes_Reset.
#pragma once
#include <string>
#include <vector>

#include "battle/tag/tag_hud.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"

// One page-kit call: kind 'Q' quad, 'R' rect, 'D' disc, 'T' text, 'B' button; its points (page
// units, host floats for reading), text, colour and scale.
struct KitCall {
    char kind;
    std::vector<float> pts;
    std::string text;
    u32 colour;
    float scale;
    int align;
};

struct FakeRoom {
    int offlineMode, host, phase, resultChoice = -1, allEnded;
    int network, active, freeForAll;
    std::vector<std::vector<int>> commands;  // Port_TagCommand (kind, a, b)
    int closes, yields, allyResets;
    std::vector<std::vector<int>> allyFeeds;  // (pane, viewer, ally, x, y)
    std::string names[10];                    // Port_TagPlayerName / Port_TagActorName
};

struct FakeFighters {
    int hp[10], hpMax[10];
    float pos[10][3];  // base positions (y down)
    float height = 20;
    int fighting, split, timeLeft = -1;
    u32 hudShow = 3;
    // Split-screen plates: the projected point of an actor per pane (visible when set).
    bool allyVisible[2][10];
    float allyPoint[2][10][2];
};

std::vector<KitCall> &Kit();
FakeRoom &Room();
FakeFighters &Fighters();
// Installs the fakes' answers (tag hooks, fighter health, the roster's world) and clears them.
void TagHudFakes_Reset(int actors);
// Drops the hooks (the real answers come back).
void TagHudFakes_Remove();
// A projection for the roster: page point = world (x + 256, y + 224) for z > 0.5, nothing behind.
void TagHudFakes_CaptureView();
float Host(f32 v);
f32 Game(float v);
