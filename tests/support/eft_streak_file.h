// Streak records of the common effect pack (definition, colour table) for tests and fuzz seeds,
// as the pack holds them (little-endian).
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_prims/eft_streak.h"

// A screen band of 4 streaks, 2 x 40, living a second, 40 broad, no hole, no start delay.
inline EftStreakDef EftStreakFile_PlainDef() {
    EftStreakDef d{};
    d.widthMin = F32(0x40000000);   // 2
    d.lengthMin = F32(0x42200000);  // 40
    d.lifeMin = kOne;               // 30 frames
    d.startDelay = kMinusOne;
    d.fadeFrames = F32(0x40800000);  // 4
    d.speedMin = kOne;
    d.spread = F32(0x42200000);  // 40
    d.space = kStreakSpaceScreen;
    d.count = 4;
    return d;
}

inline std::vector<u8> EftStreakFile_Def(const EftStreakDef &d) {
    std::vector<u8> out(sizeof d);
    memcpy(out.data(), &d, sizeof d);
    return out;
}

// Seven colours: entry i is (10 i, 20, 30, 128).
inline std::vector<u8> EftStreakFile_Colours() {
    std::vector<u8> out(kEftStreakColours * sizeof(Vec4));
    for (int i = 0; i < kEftStreakColours; i++) {
        Vec4 c;
        c.x = f32::fromInt(10 * i), c.y = f32::fromInt(20), c.z = f32::fromInt(30), c.w = f32::fromInt(128);
        memcpy(out.data() + i * sizeof(Vec4), &c, sizeof c);
    }
    return out;
}
