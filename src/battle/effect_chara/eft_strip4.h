// The 144-byte four-corner strip packet the aura's lightning and glow write straight into the
// ordering table: DMA tag (next, 8 quadwords), FLUSHE, DIRECT 8, one GIF tag of 14 registers
// (PRIM, TEX0, then RGBAQ, ST, XYZF2 for each corner).
#pragma once
#include "../effect/eft_gfx_put.h"
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct EftStrip4Corner {
    IVec4 xyz;  // projected point: x, y in 12.4, z the depth
    u8 rgba[4];
    f32 s, t, q;
};

// False when a corner lies off the screen (x or y above 0xFFF0, or depth below 0).
inline bool EftStrip4_OnScreen(const IVec4 &p) {
    return !(static_cast<u32>(p.x) > 0xFFF0u || static_cast<u32>(p.y) > 0xFFF0u || p.z < 0);
}

// Ordering bucket of the four depths: their sum >> 10, 0 when negative, at most 4,095.
inline int EftStrip4_Bucket(const EftStrip4Corner c[4]) {
    const s64 sum = static_cast<s64>(c[0].xyz.z) + c[1].xyz.z + c[2].xyz.z + c[3].xyz.z;
    const s64 b = sum >> 10;
    return b < 0 ? 0 : b > 4095 ? 4095 : static_cast<int>(b);
}

// Writes and links one packet in `slot`; false when no packet memory is left (the caller stops).
inline bool EftStrip4_Put(u64 tex0, const EftStrip4Corner c[4], int slot) {
    constexpr int kBytes = 144;
    auto *pkt = static_cast<u8 *>(EftPut_Take(kBytes));
    if (!pkt) return false;
    auto *w32 = reinterpret_cast<u32 *>(pkt);
    auto *w64 = reinterpret_cast<u64 *>(pkt);
    w32[0] = 0x20000008;
    w32[1] = 0;
    w32[2] = 0x10000000;
    w32[3] = 0x50000008;
    w64[2] = 0xE400000000008001ull;
    w64[3] = 0x0042142142142160ull;
    w64[4] = 0x5C;  // strip, Gouraud, textured, blended
    w64[5] = tex0;
    for (int k = 0; k < 4; k++) {
        const u64 rgba = static_cast<u64>(c[k].rgba[0]) | static_cast<u64>(c[k].rgba[1]) << 8 |
                         static_cast<u64>(c[k].rgba[2]) << 16 | static_cast<u64>(c[k].rgba[3]) << 24;
        w64[6 + 3 * k] = rgba | static_cast<u64>(c[k].q.bits) << 32;
        w64[7 + 3 * k] = EftPut_St(c[k].s, c[k].t);
        w64[8 + 3 * k] = EftPut_Xyzf(c[k].xyz.x, c[k].xyz.y, static_cast<u32>(c[k].xyz.z));
    }
    EftPut_Link(pkt, EftStrip4_Bucket(c), slot);
    return true;
}
