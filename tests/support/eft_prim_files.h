// Definition records of the set-primitive families for tests and fuzz seeds, as the effect packs
// hold them (little-endian, read in place): keyed quads (580 and 304 bytes) and billboards (144
// and 144). Every key alike. The plain quad definition emits one white, opaque quad of side 4 a
// second that lives a second, still, facing the emitter's direction; the plain billboard is a
// white, opaque sprite 4 wide and 4 high with no fades, pulses or sheet.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_quad.h"

namespace eft_prim_files {
inline void Keys(f32 (&k)[3], f32 v) { k[0] = k[1] = k[2] = v; }
inline void Keys(u8 (&k)[3], u8 v) { k[0] = k[1] = k[2] = v; }
inline void Points(f32 (&k)[3][3], f32 v) {
    for (auto &key : k) key[0] = key[1] = key[2] = v;
}
inline constexpr f32 kFull = F32(0x437F0000);  // 255
}  // namespace eft_prim_files

inline EftQuadDef EftPrimFile_PlainQuad() {
    using namespace eft_prim_files;
    EftQuadDef d{};
    Points(d.a, kOne);
    Points(d.c, kOne);
    Keys(d.u, kOne);
    d.time = kOne;
    d.split = F32(0x3F000000);
    d.fadeOutStart = kOne;
    d.speedSplit = F32(0x3F000000);
    d.unk224[0] = F32(0x40000000);  // half side 2
    Keys(d.interval, 30);
    Keys(d.count, 1);
    d.cols = d.rows = 1;
    d.frameStep = 1;
    d.ramp = kQuadRampNone;
    return d;
}

inline EftQuadDef2 EftPrimFile_WhiteQuadColours() {
    using namespace eft_prim_files;
    EftQuadDef2 c{};
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 4; i++) c.v0[k][i] = c.v2[k][i] = kFull;
    Keys(c.c1, kOne);
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 2; i++) c.p0[k][i] = c.p1[k][i] = c.p2[k][i] = kOne;
    return c;
}

inline EftBillDef EftPrimFile_PlainBill() {
    using namespace eft_prim_files;
    EftBillDef d{};
    d.shape = kBillShapeSprite;
    d.cols = d.rows = 1;
    d.keyTime = kOne;
    d.split = F32(0x3F000000);
    Keys(d.width, F32(0x40800000));
    Keys(d.length, F32(0x40800000));
    Keys(d.b0, kOne);
    Keys(d.b1, kOne);
    Keys(d.c0, kOne);
    Keys(d.c1, kOne);
    return d;
}

inline EftLineDef2 EftPrimFile_WhiteLineColours() {
    using namespace eft_prim_files;
    EftLineDef2 c{};
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i < 4; i++) c.color[k][i] = kFull;
        for (int i = 0; i < 2; i++) c.u[k][i] = c.v[k][i] = c.q[k][i] = kOne;
    }
    return c;
}

template <class Rec>
std::string EftPrimFile_Bytes(const Rec &r) {
    std::string b(sizeof r, '\0');
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}
