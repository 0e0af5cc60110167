// Arc definition records for tests and fuzz seeds, as the effect packs hold them (little-endian,
// read in place): the definition (496 bytes) and its colour keys (288). Every key alike, unkeyed.
// The plain arc spawns one still strand of 5 nodes a second, laid from radius 0 out to 40 along
// the effect's direction, fully revealed and shown from its first update, living a second, 2 wide,
// with no jitter, fades, pulses or shrinking; its colour is white and opaque throughout.
#pragma once
#include <string>

#include "battle/effect_prims/eft_chain.h"

namespace eft_arc_file {
inline constexpr f32 kFull = F32(0x437F0000);  // 255
inline void Keys(f32 (&k)[3], f32 v) { k[0] = k[1] = k[2] = v; }
inline void Colour(f32 (&k)[3][4], f32 v) {
    for (auto &key : k) key[0] = key[1] = key[2] = key[3] = v;
}
}  // namespace eft_arc_file

inline EftArcParam EftArcFile_PlainParam() {
    using namespace eft_arc_file;
    EftArcParam p{};
    p.flags = kArcDefOriented;
    p.kind = 0;  // drifting, but with no turn it stays put
    p.countBase = 1;
    p.keyTime = kOne;
    p.keyMid = kHalf;
    Keys(p.value[kArcSpawnWait], kOne);
    Keys(p.value[kArcNodeCount], f32::fromInt(5));
    Keys(p.value[kArcGrowRate], f32::fromInt(5));
    Keys(p.value[kArcLifeBase], kOne);
    Keys(p.value[kArcWidthBase], f32::fromInt(2));
    Keys(p.value[kArcPulseBase], kOne);
    Keys(p.value[kArcPulseEnd], kOne);
    Keys(p.value[kArcEndWidth], kOne);
    Keys(p.value[kArcEndAlpha], kOne);
    Keys(p.value[kArcRad2Base], f32::fromInt(40));
    return p;
}

inline EftArcKeys EftArcFile_WhiteKeys() {
    using namespace eft_arc_file;
    EftArcKeys k{};
    Colour(k.colBase, kFull);
    Colour(k.col2Base, kFull);
    for (int i = 0; i < 3; i++) {
        k.mulR[i][0] = k.mulR[i][1] = kOne;
        k.mulG[i][0] = k.mulG[i][1] = kOne;
        k.mulB[i][0] = k.mulB[i][1] = kOne;
    }
    return k;
}

template <class Rec>
std::string EftArcFile_Bytes(const Rec &r) {
    return std::string(reinterpret_cast<const char *>(&r), sizeof r);
}
