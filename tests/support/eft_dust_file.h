// The stage's ground-dust record (24 bytes, little-endian) and light colours (12 bytes) for tests
// and fuzz seeds, as the stage data lists hold them.
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_prims/eft_gnd_dust.h"

struct EftDustStageRec {
    s32 enabled = 1;
    u8 colA[4] = {200, 100, 50, 90};
    u8 colB[4] = {20, 40, 60, 10};
    f32 speed = F32(0x40000000);      // 2
    f32 speedRand = F32(0x3F000000);  // 0.5
    u16 size = 300;
    u8 rMin = 5, rMax = 9;
};

inline std::vector<u8> EftDustFile_Stage(const EftDustStageRec &r) {
    EftGndDustStage s{};
    s.enabled = r.enabled;
    memcpy(s.colA, r.colA, 4);
    memcpy(s.colB, r.colB, 4);
    s.speed = r.speed;
    s.speedRand = r.speedRand;
    s.size = r.size;
    s.rMin = r.rMin;
    s.rMax = r.rMax;
    std::vector<u8> out(sizeof s);
    memcpy(out.data(), &s, sizeof s);
    return out;
}

// Colour A, colour B, then the object light word the stage also keeps there.
inline std::vector<u8> EftDustFile_Light(const u8 (&a)[4], const u8 (&b)[4]) {
    std::vector<u8> out(12, 0);
    memcpy(out.data(), a, 4);
    memcpy(out.data() + 4, b, 4);
    return out;
}
