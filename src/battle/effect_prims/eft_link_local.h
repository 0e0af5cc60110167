// What the strip and particle-group files share beyond the public header.
#pragma once
#include "battle/effect/eft_math.h"
#include "battle/effect_prims/eft_link.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

// The 128-byte sprite packet.
constexpr int kEftLinkSpriteBytes = 128;

namespace eft_link {
// Says once per family and kind of fault: "qor: effect: <family> <what>: <fault>". family is
// "strip" or "particle group".
void SayOnce(EftLinkDefFault f, const char *family, const char *what);
inline Vec4 V4(f32 x, f32 y, f32 z, f32 w) {
    Vec4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
// Sprite sizes and offsets go to the sprite writer in sixteenths of a pixel.
constexpr f32 kSpriteSub = F32(0x41800000);  // 16
constexpr u32 kSubPixels = 16;
// Depth scale of the clipped sprite.
constexpr f32 kClipDepthScale = F32(0x40000000);  // 2
// A whole offset in sixteenths of a pixel, in the console's wrapping 32-bit product.
inline int SubPixels(f32 v) { return static_cast<int>(static_cast<u32>(v.toInt()) * kSubPixels); }
inline f32 Clamp(f32 v, f32 lo, f32 hi) { return EftMath_Clamp(v, lo, hi); }
// The float compare and the product that skips a one, inline (eft_math.h).
inline bool Lt(f32 a, f32 b) { return EftMath_Lt(a, b); }
inline f32 MulOne(f32 a, f32 b) { return EftMath_MulOne(a, b); }
}  // namespace eft_link
