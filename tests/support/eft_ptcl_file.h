// Particle records for tests and fuzz seeds: a definition and a colour definition with every key
// alike, as the effect packs hold them (little-endian, 688 and 276 bytes). The plain definition
// bursts one sprite of size 1 a second that lives a second, white and opaque, from no offset.
#pragma once
#include <cstring>
#include <vector>

#include "battle/effect_prims/eft_ptcl.h"

namespace eft_ptcl_file {
inline void Keys(f32 (&k)[3], f32 v) { k[0] = k[1] = k[2] = v; }
inline void Keys(s16 (&k)[3], s16 v) { k[0] = k[1] = k[2] = v; }
inline void Points(f32 (&k)[3][3], f32 v) {
    for (auto &key : k) key[0] = key[1] = key[2] = v;
}
}  // namespace eft_ptcl_file

inline EftPtclDef EftPtclFile_PlainDef() {
    using namespace eft_ptcl_file;
    EftPtclDef d{};
    d.shape = kPtclShapeSprite;
    d.originKind = 3;  // no radial offset
    d.accelKind = 3;   // no drift
    d.keyTime = kOne;
    d.keySplit = F32(0x3F000000);
    Keys(d.count, 1);
    Keys(d.interval, kOne);
    Keys(d.life, kOne);
    Keys(d.split, F32(0x3F000000));
    Points(d.width, kOne);
    Points(d.height, kOne);
    return d;
}

inline EftUPtclDef2 EftPtclFile_WhiteColours() {
    EftUPtclDef2 c{};
    const f32 full = F32(0x437F0000);  // 255
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 4; i++) c.color[k][i] = c.colorEnd[k][i] = full;
    for (int k = 0; k < 3; k++) c.pulseR[k][0] = c.pulseR[k][1] = c.pulseG[k][0] = c.pulseG[k][1] = kOne;
    for (int k = 0; k < 3; k++) c.pulseB[k][0] = c.pulseB[k][1] = kOne;
    return c;
}

template <class Rec>
std::vector<u8> EftPtclFile_Bytes(const Rec &r) {
    std::vector<u8> b(sizeof r);
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}
