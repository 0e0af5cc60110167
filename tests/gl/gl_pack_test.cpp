// A texture-pack picture on the OpenGL back end: a GS texture is drawn with its own texels first
// and with the pack's picture some frames later, once the reader thread has decoded it.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include "gs/chip/gs_mem.h"
#include "gs/draw/gs_draw.h"
#include "gs/texture/gs_texpack.h"
#include "gs/window/gs_start.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "port/netplay/net_session.h"
#include "support/gs_packets.h"
#include "support/test_support.h"
#include "support/texpack_files.h"

namespace {
using Writes = std::vector<std::pair<u32, u64>>;

// GS vertex positions are fixed point with four fraction bits, so a pixel is 16 units: x 300 is
// stored as 4800. Z can stay at 1 because the frame masks depth writes and sets no depth test.
u64 Xyz(u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; }

// One frame: black page, optionally the 16 x 16 texture's upload, then the textured sprite.
void Frame(const std::vector<u8> &texels, bool upload) {
    GsPktBuf buf{8192};
    // The order matters: drawing state first, then a black sprite over the page, then the transfer
    // registers. A sprite is drawn by its second XYZ2 write, and the TRXDIR write starts the
    // transfer, so it must come last, directly before the image data.
    Writes head = {
        {kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(8).set_psm(kPsmCt32).raw},
        {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw},
        {kGsXyoffset_1, 0},
        {kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw},
        {kGsTest_1, 0},
        {kGsPrim, 6},
        {kGsRgbaq, GsRgbaq{}.set_a(0x80).raw},
        {kGsXyz2, Xyz(0, 0)},
        {kGsXyz2, Xyz(512, 448)},
        {kGsBitbltbuf, GsBitbltbuf{}.set_dbp(0x3000).set_dbw(1).set_dpsm(kPsmCt32).raw},
        {kGsTrxpos, 0},
        {kGsTrxreg, GsTrxreg{}.set_rrw(16).set_rrh(16).raw},
        {kGsTrxdir, 0},
    };
    // Keeps the nine state and clear writes and drops the four transfer registers. A write added
    // before BITBLTBUF changes this number.
    if (!upload) head.resize(9);
    // PRIM is a sprite (6) with texturing (0x10) and UV coordinates (0x100). TFX 1 is decal, so
    // the texel's colour replaces the vertex colour. TW and TH of 4 mean 2^4 = 16 texels, and the
    // far UV corner is 16 texels in 1/16 steps, 256 in each half.
    Writes tail = {
        {kGsTex0_1, GsTex0{}.set_tbp0(0x3000).set_tbw(1).set_psm(kPsmCt32).set_tw(4).set_th(4).set_tfx(1).raw},
        {kGsPrim, 6 | 0x10 | 0x100},
        {kGsRgbaq, GsRgbaq{}.set_r(0x80).set_g(0x80).set_b(0x80).set_a(0x80).raw},
        {kGsUv, 0},
        {kGsXyz2, Xyz(100, 80)},
        {kGsUv, (16u * 16) | (16u * 16) << 16},
        {kGsXyz2, Xyz(300, 200)},
        {kGsFinish, 0},
    };
    // Counts are in quadwords. The 1024 bytes of texels give 64 plus their GIF tag, 65, so a frame
    // with the upload has 1 + 1 + 13 + 65 + 1 + 8 = 89 and one without has 20. The leading 1 is
    // the four VIF codes, which DIRECT leaves out of its own count.
    u32 imageQw = upload ? static_cast<u32>(texels.size() / 16) + 1 : 0;
    u32 qwc = 1 + 1 + static_cast<u32>(head.size()) + imageQw + 1 + static_cast<u32>(tail.size());
    u32 first = buf.here();
    buf.dmaTag(kTagEnd, qwc);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifDirect, 0, qwc - 1);
    buf.gifTag(static_cast<u32>(head.size()), kFlgPacked, 1, 0xE);
    for (const auto &w : head) buf.ad(w.first, w.second);
    if (upload) {
        buf.gifTag(static_cast<u32>(texels.size() / 16), kFlgImage, 0, 0);
        memcpy(buf.at<u8>(buf.skip(static_cast<u32>(texels.size()))), texels.data(), texels.size());
    }
    buf.gifTag(static_cast<u32>(tail.size()), kFlgPacked, 1, 0xE);
    for (const auto &w : tail) buf.ad(w.first, w.second);
    Port_GsVif1Chain(first, 0);
}

// Red, green and blue at (200,140), the middle of the sprite. An empty result, when the page has
// no target or cannot be read, equals no colour and so fails the comparison.
std::vector<u8> Centre() {
    std::vector<u8> pic(512 * 448 * 4);
    int slot = GsDraw_TargetGet(0, 0);
    if (slot < 0 || !GsDraw_Backend()->targetRead(slot, pic.data())) return {};
    const u8 *p = &pic[(140 * 512 + 200) * 4];
    return {p[0], p[1], p[2]};
}

TEST(GlPack, APackPictureReplacesTheGsTexelsSomeFramesLater) {
    Test_ClearSwitches();
    std::string dir = Test_TempDir("gl-pack") + "/";
    setenv("QOR_TEXTURES", dir.c_str(), 1);
    Test_StartGpuGs();
    TexPack_ResetForTest();

    // The texture's blocks as the chip will hold them, hashed here to name the picture.
    std::vector<u8> texels(16 * 16 * 4);
    // The bytes 0, 200, 0, 0x80 read as a little-endian word are 0x8000C800, the value written to
    // GS memory below. The two must match, or the later upload would change the blocks that were
    // hashed.
    for (size_t i = 0; i < texels.size(); i += 4) texels[i + 1] = 200, texels[i + 3] = 0x80;
    for (u32 y = 0; y < 16; y++)
        for (u32 x = 0; x < 16; x++) Gs_VramWrite(0x3000, 1, kPsmCt32, x, y, 0x8000C800u);
    XXH3_state_t st;
    XXH3_64bits_reset(&st);
    // Four blocks of 8 x 8 texels, 256 bytes each, cover the texture.
    for (u32 y : {0u, 8u})
        for (u32 x : {0u, 8u}) XXH3_64bits_update(&st, Gs_BlockPtr(0x3000, 1, kPsmCt32, x, y), 256);
    std::vector<u8> blue(32 * 32 * 4);
    for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = 255, blue[i + 3] = 255;
    char name[40];
    snprintf(name, sizeof name, "%llx-00001100.png", static_cast<unsigned long long>(XXH3_64bits_digest(&st)));
    // The file has to exist before the first packet, which indexes the pack.
    Test_WriteFile(dir + name, TpPng(32, 32, blue.data()));

    GsPktBuf buf{256};
    Port_GsGifChannel(buf.base(), 0, 0);  // starts OpenGL, which indexes the pack
    ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    ASSERT_EQ(TexPack_Count(), 1);
    gGsMainFbp = 0;
    Frame(texels, true);
    EXPECT_EQ(Centre(), (std::vector<u8>{0, 200, 0})) << "the GS texels first";
    std::vector<u8> c;
    int frames = 1;
    // Redraws without uploading, since the texels are still in GS memory. The short sleep gives
    // the reader thread time, and after 299 tries the last colour seen goes to the check below.
    for (; frames < 300; frames++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Frame(texels, false);
        c = Centre();
        if (c == std::vector<u8>{0, 0, 255}) break;
    }
    EXPECT_EQ(c, (std::vector<u8>{0, 0, 255})) << "the pack's picture " << frames << " frames later";
    TexPack_ResetForTest();
    Gs_ResetForTest();
    Test_ClearSwitches();
}
}  // namespace
