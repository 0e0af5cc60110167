// The label catalogue end to end on the OpenGL renderer: the catalogue is built from a synthetic set
// of the menu archives when the renderer starts, DejaVu Sans becomes the menu font, and a
// catalogued sheet uploaded and drawn through GS packets comes back re-lettered while a texture
// the catalogue does not know is drawn as it is.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "gs/window/gs_start.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "support/gs_packets.h"
#include "support/label_disc_files.h"
#include "support/menu_text_state.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
// Draws the same two textures twice through hand-built GS packets, once with the replacement font
// and once with the original, and compares the pictures read back from the GPU. Frame writes one
// DMA chain that clears the page, uploads indices and palettes and draws sprites; Picture reads
// the target and Differ counts changed pixels by region. The environment must be set before the
// text state is reset, and that before the renderer starts, since the start builds the catalogue.
constexpr u32 kFbW = 512, kFbH = 448;
// Addresses count 256-byte blocks. The depth buffer starts at page 0x100, block 0x2000, and 512 x
// 448 at 32 bits takes 8 x 14 pages of 32 blocks, so it ends at block 0x2E00.
constexpr u32 kSheetTbp = 0x3000, kSheetCbp = 0x3100, kPlainTbp = 0x3200, kPlainCbp = 0x3300;  // past the depth buffer
constexpr u32 kPlainY = 200;

// GS coordinates carry four fraction bits, so pixel 200 is stored as 3200. Frame sets the XY
// offset to 0, which makes these plain window pixels.
u64 Xyz(u32 x, u32 y) { return GsXyz{}.set_x(x * 16).set_y(y * 16).set_z(1).raw; }

struct Upload {
    u32 tbp, cbp;
    const mlfix::Texture *t;
};

// One frame: a black page, then each texture's indices (a PSMT8 image) and colours (a 16 x 16
// PSMCT32 palette in CSM1 order) uploaded and drawn as a sprite, the first at the top.
void Frame(const std::vector<Upload> &ups) {
    GsPktBuf buf{1u << 19};
    const u32 first = buf.here();
    // The DMA tag and the DIRECT code go in with size 0 and are patched at the end, once the
    // length is known. Three NOPs and DIRECT fill one quadword, so the GIF data starts on a
    // 16-byte boundary.
    const u32 tag = buf.dmaTag(kTagEnd, 0);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    buf.vif(kVifNop);
    const u32 direct = buf.vif(kVifDirect, 0, 0);
    const u32 start = buf.here();
    // One A+D descriptor (0xE) per loop, so each register write takes one quadword and NLOOP is
    // the number of pairs.
    auto packed = [&](const std::vector<std::pair<u32, u64>> &w) {
        buf.gifTag(static_cast<u32>(w.size()), kFlgPacked, 1, 0xE, false);
        for (const auto &r : w) buf.ad(r.first, r.second);
    };
    // NLOOP counts quadwords here, so the data must be a multiple of 16 bytes: the palette's 1024
    // bytes give 64.
    auto image = [&](const std::string &bytes) {
        buf.gifTag(static_cast<u32>(bytes.size() / 16), kFlgImage, 0, 0, false);
        memcpy(buf.at<u8>(buf.skip(static_cast<u32>(bytes.size()))), bytes.data(), bytes.size());
    };
    // Scissor bounds are inclusive, hence the minus 1. Primitive 6 is a sprite, here untextured
    // and with depth writes masked.
    packed({{kGsFrame_1, GsFrame{}.set_fbp(0).set_fbw(kFbW / 64).set_psm(kPsmCt32).raw},
            {kGsZbuf_1, GsZbuf{}.set_zbp(0x100).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw},
            {kGsXyoffset_1, 0},
            {kGsScissor_1, GsScissor{}.set_scax1(kFbW - 1).set_scay1(kFbH - 1).raw},
            {kGsTest_1, 0},
            {kGsPrim, 6},
            {kGsRgbaq, GsRgbaq{}.set_a(0x80).raw},
            {kGsXyz2, Xyz(0, 0)},
            {kGsXyz2, Xyz(kFbW, kFbH)}});
    u32 y = 0;
    for (const Upload &u : ups) {
        const mlfix::Texture &t = *u.t;
        // TRXDIR comes last because writing it starts the transfer with the settings before it.
        // Buffer width is in units of 64 pixels, so a 512-wide sheet gives 8.
        packed({{kGsBitbltbuf, GsBitbltbuf{}.set_dbp(u.tbp).set_dbw(static_cast<u32>(t.w) / 64).set_dpsm(kPsmT8).raw},
                {kGsTrxpos, 0},
                {kGsTrxreg, GsTrxreg{}.set_rrw(static_cast<u32>(t.w)).set_rrh(static_cast<u32>(t.h)).raw},
                {kGsTrxdir, 0}});
        image(std::string(t.index.begin(), t.index.end()));
        std::string clut;
        // CSM1 swaps entries 8-15 with 16-23 in each group of 32, so position 8 receives palette
        // entry 16.
        for (u32 k = 0; k < 256; k++) mlfix::Put32(clut, t.palette[mlfix::Csm1(k)]);
        packed({{kGsBitbltbuf, GsBitbltbuf{}.set_dbp(u.cbp).set_dbw(1).set_dpsm(kPsmCt32).raw},
                {kGsTrxpos, 0},
                {kGsTrxreg, GsTrxreg{}.set_rrw(16).set_rrh(16).raw},
                {kGsTrxdir, 0}});
        image(clut);
        u32 tw = 0, th = 0;
        while ((1 << tw) < t.w) tw++;
        while ((1 << th) < t.h) th++;
        // TEXFLUSH makes the GS drop cached texels before it samples the new upload. Decal mode
        // shows the palette colours unshaded, and PRIM bits 0x10 and 0x100 turn on texturing and
        // UV coordinates, which also have four fraction bits.
        packed({{kGsTexflush, 0},
                {kGsTex0_1, GsTex0{}
                                .set_tbp0(u.tbp)
                                .set_tbw(static_cast<u32>(t.w) / 64)
                                .set_psm(kPsmT8)
                                .set_tw(tw)
                                .set_th(th)
                                .set_tcc(1)
                                .set_tfx(1)
                                .set_cbp(u.cbp)
                                .set_cpsm(kPsmCt32)
                                .set_cld(1)
                                .raw},
                {kGsPrim, 6 | 0x10 | 0x100},
                {kGsRgbaq, GsRgbaq{}.set_r(0x80).set_g(0x80).set_b(0x80).set_a(0x80).raw},
                {kGsUv, 0},
                {kGsXyz2, Xyz(0, y)},
                {kGsUv, (static_cast<u32>(t.w) * 16) | (static_cast<u32>(t.h) * 16) << 16},
                {kGsXyz2, Xyz(static_cast<u32>(t.w), y + static_cast<u32>(t.h))}});
        y = kPlainY;
    }
    packed({{kGsFinish, 0}});
    // DIRECT counts only the GIF data; the DMA count adds 1 for the quadword that holds the NOPs
    // and DIRECT itself.
    const u32 qwc = (buf.here() - start) / 16;
    buf.setTag(tag, qwc + 1, 0);
    *buf.at<u32>(direct) = GsPkt_Vif(kVifDirect, 0, qwc);
    Port_GsVif1Chain(first, 0);
}

// Returns an empty vector when no target slot is found or the read fails. Callers must check that,
// since Differ indexes without bounds tests.
std::vector<u8> Picture() {
    std::vector<u8> pic(kFbW * kFbH * 4);
    const int slot = GsDraw_TargetGet(0, 0);
    if (slot < 0 || !GsDraw_Backend()->targetRead(slot, pic.data())) return {};
    return pic;
}

// Pixels of rows [y0, y1) and columns [0, w) that differ between two pictures.
int Differ(const std::vector<u8> &a, const std::vector<u8> &b, u32 y0, u32 y1, u32 w) {
    // Three bytes of each pixel are compared, so a difference in alpha alone is not counted.
    int n = 0;
    for (u32 y = y0; y < y1; y++)
        for (u32 x = 0; x < w; x++) n += memcmp(&a[(y * kFbW + x) * 4], &b[(y * kFbW + x) * 4], 3) != 0;
    return n;
}

class LabelsGl : public ::testing::Test {
protected:
    void SetUp() override { Test_StartPrivateDisplay(&display_); }
    void TearDown() override {
        Gs_ResetForTest();
        for (const char *v : {"QOR_DATA", "QOR_FONTS", "QOR_MENU_LANG", "QOR_MENU_FONT_ANY_DISC"}) unsetenv(v);
        Test_ClearSwitches();
        Test_MenuTextResetAll();
    }
    pid_t display_ = -1;
};

TEST_F(LabelsGl, ACataloguedSheetIsLetteredAnewOnTheGpu) {
    static nffix::Face face;
    ASSERT_TRUE(face.ok) << "DejaVu Sans (fonts-dejavu-core) is needed";
    Test_ClearSwitches();
    const std::string root = Test_TempDir("labels-gl"), data = root + "/data", text = data + "/game-text";
    const lbfix::Disc disc = lbfix::MakeDisc(face);
    lbfix::WriteDisc(disc, data, text);
    Test_WriteFile(root + "/fonts/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t1\n");
    ASSERT_EQ(symlink(nffix::DejaVuPath(), (root + "/fonts/DejaVuSans.ttf").c_str()), 0);
    setenv("QOR_DATA", data.c_str(), 1);
    setenv("QOR_FONTS", (root + "/fonts").c_str(), 1);
    setenv("QOR_MENU_LANG", "en", 1);
    setenv("QOR_MENU_FONT_ANY_DISC", "1", 1);
    Test_MenuTextResetAll();
    Test_StartGpuGs("gl");

    ::testing::internal::CaptureStderr();
    GsPktBuf on{256};
    Port_GsGifChannel(on.base(), 0, 0);  // starts OpenGL and the text module, which builds the catalogue
    ASSERT_EQ(GsGpu_BackendIsGl(), 1);
    Test_MenuTextSettleBuild();
    MenuText_SetFont(1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(MenuText_GetFont(), 1) << log;
    EXPECT_NE(log.find("qor: menu text: the list of labels was made from the disc ("), std::string::npos) << log;
    const size_t at = log.find("qor: menu text: ");
    int labels = 0;
    char folder[512] = "";
    ASSERT_NE(log.find(" labels from " + text + "\n"), std::string::npos) << log;
    // Several lines can share the prefix; the scan goes on until one has a number and a folder.
    // The width 511 leaves room for the terminator in folder[512].
    for (size_t p = at; p != std::string::npos; p = log.find("qor: menu text: ", p + 1))
        if (sscanf(log.c_str() + p, "qor: menu text: %d labels from %511s", &labels, folder) == 2) break;
    EXPECT_GT(labels, 300) << log;

    // The versus menu's sheet (two labelled bands) and a picture no label comes from.
    const mlfix::Texture &sheet = disc.parts.at({448, 1, 8, -1})[0];
    const mlfix::Texture plain = mlfix::Pattern(mlfix::kPsmT8, 64, 64, 5);
    const std::vector<Upload> ups = {{kSheetTbp, kSheetCbp, &sheet}, {kPlainTbp, kPlainCbp, &plain}};
    gGsMainFbp = 0;
    Frame(ups);
    const std::vector<u8> lettered = Picture();
    ASSERT_FALSE(lettered.empty());
    ASSERT_TRUE(Test_WritePng(root + "/labels.png", kFbW, kFbH, lettered.data()));
    // The same uploads are drawn again, so the font choice is the only input that differs between
    // the pictures.
    MenuText_SetFont(0);
    Frame(ups);
    const std::vector<u8> original = Picture();
    ASSERT_FALSE(original.empty());
    ASSERT_TRUE(Test_WritePng(root + "/original.png", kFbW, kFbH, original.data()));

    // The bands are rows 0-31 and 32-63, and each must change by itself.
    for (u32 band = 0; band < 2; band++)
        EXPECT_GT(Differ(lettered, original, 32 * band, 32 * band + 32, static_cast<u32>(sheet.w)), 100) << "band " << band;
    EXPECT_EQ(Differ(lettered, original, kPlainY, kPlainY + 64, 64), 0) << "a picture of no label stays";
    EXPECT_EQ(Differ(lettered, original, 100, 190, kFbW), 0) << "nothing else changes";
    // The disc's lettering itself is drawn with the original font.
    int inked = 0;
    // Guards against a blank second picture, which would also differ from the lettered one.
    for (u32 y = 0; y < 64; y++)
        for (u32 x = 0; x < 512; x++) inked += original[(y * kFbW + x) * 4] > 100;
    EXPECT_GT(inked, 200);
}
}  // namespace
