// The aura lightning's pair table and the glow configuration of the common effect pack, for tests
// and fuzz seeds, as the pack holds them (little-endian).
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_chara/eft_glow.h"

// Makes two pieces of effect data and their byte images: a table of node pairs and a glow
// configuration. The pair table is written straight into bytes, while the glow configuration is
// returned as a struct, so a caller can change it before EftGlowFile_Bytes copies it out.
// EftGlowFile_Q supplies the fractions for both by dividing after conversion, so 1 over 10 does
// not round to 0.
inline f32 EftGlowFile_Q(int num, int den) { return f32::fromInt(num) / f32::fromInt(den); }

// Eight pairs between nodes 1..8 and node 0 (the root): reach 8, half-way, no random part.
inline std::vector<u8> EftBoltFile_Pairs() {
    std::vector<u8> out(sizeof(EftBoltPair) * kEftBoltPairs);
    for (int i = 0; i < kEftBoltPairs; i++) {
        const EftBoltPair p{i + 1, 0, f32::fromInt(8), kHalf, EftGlowFile_Q(1, 10)};
        // Records lie back to back: pair 2 joins nodes 3 and 0 and starts at twice the record
        // size.
        memcpy(out.data() + i * sizeof p, &p, sizeof p);
    }
    return out;
}

// A glow of 12 to 18 frame tongues, 2 units tall, fading in over 4 frames and out over 6, nodes 0..9
// with shape rows 0..9, colour block t starting at (200, 120 + t, 40, 220).
inline EftGlowCfg EftGlowFile_Plain() {
    // Fields not set below stay zero, which leaves the second and later entries of several
    // per-kind arrays at 0.
    EftGlowCfg c{};
    const auto q = EftGlowFile_Q;
    c.stage = kHalf;
    c.animFrames = f32::fromInt(3);
    c.pointY = kOne;
    c.driftBase = q(1, 10);
    c.driftRand = q(1, 20);
    c.moveScale = kHalf;
    c.trailPush = kOne;
    c.lifeBase = f32::fromInt(12);
    c.lifeRand = f32::fromInt(6);
    c.width[0] = kOne, c.width[1] = q(3, 2), c.width[2] = kHalf;
    c.trailWidth = kOne;
    c.length[0] = kOne, c.length[1] = f32::fromInt(2), c.length[2] = kOne;
    c.trailLength = kOne;
    c.widthMul[0] = c.widthMul[1] = c.lengthMul[0] = c.lengthMul[1] = kOne;
    for (int i = 0; i < 3; i++) c.widthSide[i] = c.lengthSide[i] = kOne;
    for (int p = 0; p < 2; p++)
        for (int s = 0; s < 4; s++) c.trailWidthBy[p][s] = c.trailLengthBy[p][s] = kOne;
    for (EftGlowKind &k : c.kind) {
        k.dirY[0] = kOne;
        k.dist[0] = kOne, k.dist[1] = q(1, 5);
        k.size[0] = f32::fromInt(2), k.size[1] = kHalf;
        k.widthScale[0] = kOne;
        k.taper[0] = kHalf;
        k.offsetW[0] = kOne;
        k.offset[0] = k.offset[1] = k.offset[2] = kOne;
    }
    c.shapeScale = kOne;
    c.fadeInTime = f32::fromInt(4);
    c.fadeOutTime = f32::fromInt(6);
    c.offsetRange[0] = c.offsetRange[1] = kHalf;
    c.offsetRange[2] = q(1, 5);
    // The points lie on a straight slope, three up for one across: point 0 is at the origin and
    // point 12 at (1.2, 3.6).
    for (int i = 0; i < 13; i++) c.shapePoints[i] = Vec4{q(i, 10), q(3 * i, 10), kZero, kOne};
    for (int v = 0; v < 2; v++) {
        // Left and right at z 0, then left and right at z 1; `uvs` below fills its four entries in
        // this same order.
        c.quadVerts[v][0] = Vec4{kMinusOne, kZero, kZero, kOne};
        c.quadVerts[v][1] = Vec4{kOne, kZero, kZero, kOne};
        c.quadVerts[v][2] = Vec4{kMinusOne, kZero, kOne, kOne};
        c.quadVerts[v][3] = Vec4{kOne, kZero, kOne, kOne};
    }
    auto uvs = [](Vec4 *uv) {
        uv[0] = Vec4{kZero, kZero, kOne, kZero};
        uv[1] = Vec4{kOne, kZero, kOne, kZero};
        uv[2] = Vec4{kZero, kOne, kOne, kZero};
        uv[3] = Vec4{kOne, kOne, kOne, kZero};
    };
    for (auto &set : c.quadUv) uvs(set);
    for (auto &set : c.pairUv) uvs(set);
    for (int i = 0; i < kEftGlowNodes; i++) {
        c.nodeTable[i] = EftGlowNodeRow{i, i, kOne, kOne, kOne, kOne};
        c.fallTable[i] = EftGlowFallRow{kOne, kOne, kOne, kOne};
    }
    auto block = [](Vec4 *b, int t) {
        b[0] = Vec4{f32::fromInt(200), f32::fromInt(120 + t), f32::fromInt(40), f32::fromInt(220)};
        // Entries 1 to 4 are the same in every block and differ only in blue, 129 to 132, so entry
        // 0 alone tells the types apart.
        for (int k = 1; k < 5; k++) b[k] = Vec4{f32::fromInt(255), f32::fromInt(250), f32::fromInt(128 + k), f32::fromInt(160)};
    };
    for (int t = 0; t < kEftGlowTypes; t++) block(c.color[t], t);
    // The offset of 20 starts green at 140 here, against 120 in the table above, so a mix-up of
    // the two tables shows in the colour.
    for (int t = 0; t < kEftGlowTexTypes; t++) block(c.colorTex[t], 20 + t);
    return c;
}

// Copies the struct as it lies in memory, so its layout and the host's byte order must be those of
// the pack.
inline std::vector<u8> EftGlowFile_Bytes(const EftGlowCfg &c) {
    std::vector<u8> out(sizeof c);
    memcpy(out.data(), &c, sizeof c);
    return out;
}
