// The shared replay record a fetched catalogue clip becomes: the battle flow builds and plays a
// battle from it (battle/flow/battle_work.h), the online catalogue fills it from the backend's
// answer, and the replay viewer shows its HUD part.
#pragma once
#include <cstddef>

#include "port/core/types.h"

constexpr int kQuelmRandomWords = 627;

struct KrvQuelmHud {
    char names[2][97];
    u8 pad[2];
    s32 ping[2];
};
static_assert(sizeof(KrvQuelmHud) == 204);

struct KrvQuelmReplay {
    s32 stage;
    s32 fighters[2][2];  // per side: character, costume
    s32 frames;
    s32 trackFrames[2];
    s32 time;
    s32 hasRandom;
    u32 random[kQuelmRandomWords];
    KrvQuelmHud hud;
    u8 inputs[108000];
};
static_assert(sizeof(KrvQuelmReplay) == 110752);
static_assert(offsetof(KrvQuelmReplay, random) == 40 && offsetof(KrvQuelmReplay, hud) == 2548);
static_assert(offsetof(KrvQuelmReplay, inputs) == 2752);
