// Definition records of the set-primitive families for tests and fuzz seeds, as the effect packs
// hold them (little-endian, read in place): keyed quads (580 and 304 bytes), billboards (144
// and 144), strips (420 and 304), particle groups (528, colours as the strips') and light rays
// (1,208), and the start-up record of single rays. Every key alike. The plain quad definition
// emits one white, opaque quad of side 4 a second that lives a second, still, facing the
// emitter's direction; the plain billboard is a white, opaque sprite 4 wide and 4 high with no
// fades, pulses or sheet. The plain strip lays a node of side 4 every 10 units that lives a
// second; the plain group is one ring of 4 slots, each a particle of side 4 at distance 20 from
// the centre that lives a second. Strip and group colours are white, opaque, with no flicker.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "battle/effect_chara/eft_rays.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_link.h"
#include "battle/effect_prims/eft_ptcl_group.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/effect_prims/eft_ray.h"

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

// A world burst 200 ahead of `count` white rays 20 to 40 long, 2 wide, starting 10 from the
// centre, thinning out over 90 seconds, fading over 4 frames once killed.
inline EftRayArg EftPrimFile_PlainRayBurst(u32 count) {
    EftRayArg a{};
    a.pos = Vec4{kZero, kZero, f32::fromInt(200), kOne};
    for (s32 &c : a.color) c = 255;
    a.life = f32::fromInt(100);
    a.length = f32::fromInt(20);
    a.width = f32::fromInt(2);
    a.inner = f32::fromInt(10);
    a.mode = static_cast<s32>(EftRayMode::Shrink);
    a.count = count;
    a.objId = -1;
    a.blend = 1;
    a.fadeFrames = 4;
    return a;
}

// Light rays: `count` still rays without delay, each 8 wide and 40 high in white (every key),
// turned by 36 degrees each; no keys, flicker or pulse.
inline EftRaysDef EftPrimFile_PlainRays(s32 count) {
    EftRaysDef d{};
    for (int i = 0; i < kEftRaysDefRays; i++) {
        EftRaysRayDef &r = d.ray[i];
        for (EftRaysKey &k : r.key) {
            k.height = f32::fromInt(40);
            k.width = f32::fromInt(8);
            for (u8 &c : k.color) c = 255;
        }
        r.len[0] = r.len[2] = kOne;
        r.flickTime = kOne;
        for (int c = 0; c < 3; c++) r.colA[c] = r.colB[c] = kOne;
        r.colB[3] = kOne;
        r.angle = f32::fromInt(36 * i);
        r.keyTime = kOne;
        r.keySplit = F32(0x3F000000);
        r.blend = 1;
    }
    d.count = count;
    return d;
}

inline EftLinkDef EftPrimFile_PlainLink() {
    using namespace eft_prim_files;
    EftLinkDef d{};
    Points(d.size, f32::fromInt(4));
    Keys(d.life, kOne);
    for (auto &key : d.pulse) key[0] = key[1] = kOne;
    d.keyTime = kOne;
    d.keySplit = kHalf;
    d.fadeOut = kOne;
    d.sizeSplit = kHalf;
    d.growSplit = kHalf;
    d.growTime = kOne;
    Keys(d.spacing, f32::fromInt(10));
    Keys(d.scale, kOne);
    d.cols = d.rows = 1;
    d.texStep = 1;
    return d;
}

inline EftLinkDef2 EftPrimFile_WhiteLinkColours() {
    using namespace eft_prim_files;
    EftLinkDef2 c{};
    for (int k = 0; k < 3; k++) {
        for (int i = 0; i < 4; i++) c.col0[k][i] = c.col1[k][i] = kFull;
        for (int i = 0; i < 2; i++) c.mulR[k][i] = c.mulG[k][i] = c.mulB[k][i] = kOne;
    }
    Keys(c.mulTime, kOne);
    Keys(c.fade1, kOne);
    return c;
}

inline EftPart10Def EftPrimFile_PlainGroup() {
    using namespace eft_prim_files;
    EftPart10Def d{};
    Points(d.size, f32::fromInt(4));
    Keys(d.speed, f32::fromInt(20));
    Keys(d.life, kOne);
    for (auto &key : d.pulse) key[0] = key[1] = kOne;
    Keys(d.scale, kOne);
    Keys(d.count, f32::fromInt(4));
    d.spinTime = kOne;
    d.spinMid = kHalf;
    d.keyTime = kOne;
    d.keyMid = kHalf;
    d.fadeOut = kOne;
    d.sizeSplit = kHalf;
    d.texCols = d.texRows = 1;
    d.texStep = 1;
    d.colorMode = kPart10ColourNone;
    return d;
}

template <class Rec>
std::string EftPrimFile_Bytes(const Rec &r) {
    std::string b(sizeof r, '\0');
    std::memcpy(b.data(), &r, sizeof r);
    return b;
}
