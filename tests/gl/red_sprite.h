// The picture both back ends' tests draw: a 512 x 448 page at 0 cleared to black, then a red
// untextured sprite from (100,80) to (300,200), in one VIF chain handed to the chip. Also the
// chain builder the back ends' tests share.
#pragma once
#include <cstring>
#include <utility>
#include <vector>

#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "support/gs_packets.h"

#include <gtest/gtest.h>

// Register writes (A+D) as one VIF chain (DIRECT) in buf, handed to the chip.
inline void DirectChain(GsPktBuf &buf, const std::vector<std::pair<u32, u64>> &writes) {
    u32 first = buf.here();
    buf.dmaTag(kTagEnd, static_cast<u32>(writes.size()) + 2);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifDirect, 0, static_cast<u32>(writes.size()) + 1);
    buf.gifTag(static_cast<u32>(writes.size()), kFlgPacked, 1, 0xE);
    for (const auto &w : writes) buf.ad(w.first, w.second);
    Port_GsVif1Chain(first, 0);
}

inline void RedSpriteChain(GsPktBuf &buf) {
    auto xyz = [](u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; };
    auto rgba = [](u32 r, u32 g, u32 b, u32 a) { return GsRgbaq{}.set_r(r).set_g(g).set_b(b).set_a(a).raw; };
    const std::vector<std::pair<u32, u64>> writes = {
        {kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw},
        {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw},
        {kGsXyoffset_1, 0},
        {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
        {kGsTest_1, 0},
        {kGsPrim, 6},
        {kGsRgbaq, rgba(0, 0, 0, 0x80)},
        {kGsXyz2, xyz(0, 0)},
        {kGsXyz2, xyz(512, 448)},
        {kGsRgbaq, rgba(0xFF, 0, 0, 0x80)},
        {kGsXyz2, xyz(100, 80)},
        {kGsXyz2, xyz(300, 200)},
        {kGsFinish, 0},
    };
    DirectChain(buf, writes);
}

// Checks a 512 x 448 RGBA read-back of that picture (red inside the sprite, black outside; alpha
// not compared), reports the first five wrong pixels and returns how many are wrong.
inline int RedSpriteWrongPixels(const std::vector<u8> &pic) {
    int wrong = 0;
    for (int y = 0; y < 448; y++)
        for (int x = 0; x < 512; x++) {
            const u8 *px = &pic[(y * 512 + x) * 4];
            bool inside = x >= 100 && x < 300 && y >= 80 && y < 200;
            u8 want[3] = {static_cast<u8>(inside ? 0xFF : 0), 0, 0};
            if (memcmp(px, want, 3) != 0 && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(px[0]) << " " << int(px[1]) << " "
                              << int(px[2]);
        }
    return wrong;
}
