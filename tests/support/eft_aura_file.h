// A synthetic aura tuning record (common pack entry 1, 4,208 bytes) for tests, benchmarks and fuzz
// seeds. The body it names is the one the effect duels give fighters: node 3 the centre, 5 the
// head, 6..8 and 9..11 the arms, 12..14 and 15..17 the legs. Parts 0..5 run along a limb (a far
// node), parts 6..9 have none; part 9 leans towards the head. Every colour set has the same flame
// colour (`kEftAuraFileColour`) so a picture test need not know the fighter's aura type.
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_chara/eft_aura.h"

// Builds one aura tuning record in memory and turns it into raw bytes. EftAuraFile_Record starts
// from an all-zero record and fills it with small numbers made by EftAuraFile_F and EftAuraFile_V,
// so whatever it does not set stays zero. EftAuraFile_Bytes then copies the finished record out
// unchanged. The record is returned by value, so a caller can alter fields between the two calls
// without affecting other callers.
inline constexpr u8 kEftAuraFileColour[4] = {40, 230, 70, 255};

// Both numbers are converted before the division, so (3, 10) gives about 0.3 where an integer
// division would give 0. `den` must not be 0.
inline f32 EftAuraFile_F(int num, int den = 1) { return f32::fromInt(num) / f32::fromInt(den); }

inline Vec4 EftAuraFile_V(int x, int y, int z, int w) {
    return Vec4{f32::fromInt(x), f32::fromInt(y), f32::fromInt(z), f32::fromInt(w)};
}

inline EftAuraData EftAuraFile_Record() {
    using F = f32;
    auto f = [](int n, int d = 1) { return EftAuraFile_F(n, d); };
    EftAuraData d{};
    EftAuraPrm &p = d.prm;
    p.endRatio = f(3, 10);
    p.growRatio = f(3, 10);
    p.startDist = f(1);
    p.sparkRise = f(1);
    p.flameStep = f(3);
    p.lean = f(1, 2);
    p.fadeBlend = f(1, 2);
    p.life[0] = f(20), p.life[1] = f(10), p.life[2] = f(25);
    p.fadeIn = f(3);
    p.fadeOut = f(5);
    const F speed[6] = {f(1), f(1, 5), f(1, 2), f(1, 2), f(0), f(1)};
    // The byte count comes from the local list, so the list must stay as long as the field: a
    // longer one would overwrite what follows it.
    memcpy(p.speed, speed, sizeof speed);
    for (auto &r : p.speedRand) r[0] = f(1), r[1] = f(1, 5);
    const F stretch[4] = {f(1), f(3), f(3), f(1)}, size[4] = {f(2), f(7), f(7), f(2)};
    memcpy(p.stretch, stretch, sizeof stretch);
    memcpy(p.size, size, sizeof size);
    for (F &v : p.stretchMul) v = f(1);
    for (F &v : p.sizeMul) v = f(1);
    // Must come after the loops that set every entry to 1, or they would wipe these out: entry 1
    // becomes 1.2 and entry 2 becomes 1.5.
    p.stretchMul[1] = p.sizeMul[1] = f(6, 5);
    p.stretchMul[2] = p.sizeMul[2] = f(3, 2);
    for (F &v : p.stretchKind) v = f(1);
    for (F &v : p.sizeKind) v = f(1);
    for (auto &r : p.stretchRand) r[0] = f(1), r[1] = f(0), r[2] = f(0);
    for (auto &r : p.end) r[0] = f(1), r[1] = f(0), r[2] = f(0);
    for (EftAuraPrmKind &k : p.kind) {
        k.side[0] = f(1, 5), k.side[1] = f(1, 10);
        k.away[0] = f(1, 5), k.away[1] = f(1, 10);
        k.out[0] = f(1, 2), k.out[1] = f(1, 5);
        k.turn = f(1);
        k.accel = f(1);
    }
    p.alpha[0] = f(1), p.alpha[1] = f(4, 5);
    for (F &v : p.alphaMul) v = f(1);
    p.sparkVel = p.sparkVelAlt = f(1, 10);
    p.sideScale = f(1);
    p.drag = f(1, 2);
    p.speedRef = f(1, 10);
    p.outRise = f(1, 2);
    d.fadeInFrames = d.fadeOutFrames = f(10);
    d.burstPeakFrames = f(10);
    d.powerScale = f(1, 2);
    d.burstSpeedScale = f(1);
    d.sizeRiseFrames = d.sizeFallFrames = d.alphaRiseFrames = d.alphaFallFrames = f(10);
    d.sparkFadeInFrames = d.sparkFadeOutFrames = f(3);
    d.sparkLife[0] = d.sparkLifeAlt[0] = f(20);
    d.sparkLife[1] = d.sparkLifeAlt[1] = f(10);
    d.sparkStep = f(5);
    d.sparkSpin = f(1, 20);
    d.sparkAccel = f(1, 10);
    d.sparkSpeedScale = f(1);
    for (auto &m : d.sparkMotion) m[0] = f(1), m[1] = f(1);
    d.sparkBurstMul[0] = d.sparkBurstMul[1] = f(2);
    // Width across x, length along z: the near corners at the flame's base.
    for (auto *table : {d.corner, d.cornerB})
        for (int l = 0; l < 2; l++) {
            // Corner order is left and right at z 0, then left and right at z 1. The texture
            // coordinates below use the same order, so change both together.
            table[l][0] = EftAuraFile_V(-1, 0, 0, 1);
            table[l][1] = EftAuraFile_V(1, 0, 0, 1);
            table[l][2] = EftAuraFile_V(-1, 0, 1, 1);
            table[l][3] = EftAuraFile_V(1, 0, 1, 1);
        }
    for (int set = 0; set < 4; set++) {
        const int flip = set & 1;
        // Odd sets mirror the texture across: set 1 has flip 1, so its left corner gets u 1 and
        // its right corner u 0. Sets 0 and 2 are alike, as are 1 and 3.
        d.uv[set][0] = EftAuraFile_V(flip, 0, 1, 0);
        d.uv[set][1] = EftAuraFile_V(1 - flip, 0, 1, 0);
        d.uv[set][2] = EftAuraFile_V(flip, 1, 1, 0);
        d.uv[set][3] = EftAuraFile_V(1 - flip, 1, 1, 0);
    }
    const EftAuraDataPart parts[10] = {{3, 5, -1},  {3, 4, -1},  {6, 8, -1},  {9, 11, -1}, {12, 14, -1},
                                       {15, 17, -1}, {6, -1, -1}, {9, -1, -1}, {12, -1, -1}, {15, -1, 5}};
    memcpy(d.part, parts, sizeof parts);
    const s32 fade[7] = {3, 5, 6, 9, 12, 15, 4};
    memcpy(d.fadeNode, fade, sizeof fade);
    // As in the part table, -1 stands for no second node.
    const s32 emit[12][2] = {{6, 8}, {9, 11}, {12, 14}, {15, 17}, {3, 5}, {3, 4},
                             {6, -1}, {9, -1}, {12, -1}, {15, -1}, {5, -1}, {4, -1}};
    memcpy(d.sparkEmitter, emit, sizeof emit);
    const Vec4 colour = EftAuraFile_V(kEftAuraFileColour[0], kEftAuraFileColour[1], kEftAuraFileColour[2],
                                      kEftAuraFileColour[3]);
    auto fill = [&](EftAuraColors &c, int k) {
        c.color = colour;
        for (int i = 0; i < 4; i++) {
            // Red tells the sets apart at a given i: set 2 has 12 at i 0 and 15 at i 3. The spark
            // colours vary with i alone, so they are the same in every set.
            c.alt[i] = EftAuraFile_V(10 + k + i, 60, 20, 200);
            c.spark[i] = EftAuraFile_V(255, 255, 200 + i, 255);
            c.sparkAlt[i] = EftAuraFile_V(200, 200 + i, 255, 255);
        }
    };
    for (int i = 0; i < 9; i++) fill(d.color[i], i);
    // Starting at 100 keeps these apart from the sets above: their alternate reds run from 110 to
    // 117, the others from 10 to 21.
    for (int i = 0; i < 5; i++) fill(d.colorB[i], 100 + i);
    return d;
}

inline std::vector<u8> EftAuraFile_Bytes(const EftAuraData &d) {
    std::vector<u8> out(sizeof d);
    memcpy(out.data(), &d, sizeof d);
    return out;
}
