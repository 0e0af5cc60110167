// Menu art swap end to end on the software GS: a bank-1 pair of archives from the fixture writers
// is indexed; GS packets upload the USA texture and its palette as the menus do and draw it as a
// sprite. The software rasteriser samples GS memory, so the frame shows the USA colours; the
// renderer's texture step (the decode the texture cache makes, then the new-texture steps) gives
// the European colours once the index is ready and the USA colours without one. Both pictures are
// written as PNG files for people to look at.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "gs/texture/gs_newtex.h"
#include "gs/texture/gs_texdecode.h"
#include "gs_fixture.h"
#include "menutext/menu_art.h"
#include "menutext/menu_labels.h"
#include "port/menutext/menu_text.h"
#include "support/menu_archive_files.h"
#include "support/test_png.h"

namespace {
constexpr int kW = 64, kH = 32;
constexpr u32 kClutBlock = 0x3000;   // palette, far from the texture at block 0
constexpr u32 kFramePage = 0x100;    // frame buffer at 2 MiB
constexpr u32 kFrameBlock = kFramePage * 32;

class MenuArtE2e : public GsFixture {
protected:
    void SetUp() override {
        Start("soft");
        Gs_SetDrawOps(nullptr);
        TurnOn();
        MenuLabels_ArtResetForTest();
        ml_reset_files_for_test();
        us_ = mlfix::Pattern(mlfix::kPsmT8, kW, kH, 21);
        eu_ = mlfix::Pattern(mlfix::kPsmT8, kW, kH, 22);
        usFile_ = mlfix::TextureFile({us_});
    }
    void TearDown() override {
        MenuLabels_ArtResetForTest();
        ml_reset_files_for_test();
        GsFixture::TearDown();
    }

    // USA and bank-1 archives whose file 449 carries the texture in screen 2, part 5.
    std::string WriteArchives() {
        const std::string root = Test_TempDir("menu_art_e2e");
        mkdir((root + "/phnqus1").c_str(), 0755);
        mkdir((root + "/phnqeu1").c_str(), 0755);
        const std::string euFile = mlfix::TextureFile({eu_});
        for (int slot = 0; slot < kMlFileCount; slot++) {
            const int n = ml_file(slot).number;
            std::vector<std::string> us{mlfix::Table({"screen"})}, eu = us;
            if (n == 449) {
                us.push_back(mlfix::Table({"a", "b", "c", "d", usFile_}));
                eu.push_back(mlfix::Table({"a", "b", "c", "d", euFile}));
            }
            const std::string usArc = mlfix::Archive(us, n == 5), euArc = mlfix::Archive(eu, n == 5);
            ml_set_file_for_test(slot, static_cast<u32>(usArc.size()), 0, false);
            char path[64];
            snprintf(path, sizeof path, "/phnqus1/%05d.bin", n);
            EXPECT_TRUE(mlfix::WriteFile(root + path, usArc));
            snprintf(path, sizeof path, "/phnqeu1/%05d.bin", n == 5 ? 6 : n + 34);
            EXPECT_TRUE(mlfix::WriteFile(root + path, euArc));
        }
        return root;
    }

    void Upload(u32 dbp, u32 dbw, u32 w, u32 h, const u8 *bytes, size_t n) {
        Reg(kGsBitbltbuf, GsBitbltbuf{}.set_dbp(dbp).set_dbw(dbw).set_dpsm(kPsmCt32).raw);
        Reg(kGsTrxpos, 0);
        Reg(kGsTrxreg, GsTrxreg{}.set_rrw(w).set_rrh(h).raw);
        Reg(kGsTrxdir, 0);
        const u32 qwc = static_cast<u32>((n + 15) / 16);
        GsPktBuf p(qwc * 16 + 64);
        const u32 at = p.gifTag(qwc, kFlgImage, 0, 0);
        memcpy(p.at<u8>(p.skip(qwc * 16)), bytes, n);
        Port_GsGifChannel(at, qwc + 1, 0);
    }

    // The texture file's pixel and colour blocks sent as the menus send them; returns TEX0.
    u64 UploadUsa() {
        const u8 *f = reinterpret_cast<const u8 *>(usFile_.data());
        u32 pix = 0, col = 0, bw = 0;
        u64 tex0 = 0, trx = 0;
        ml_get32(f, usFile_.size(), 8, &pix);
        ml_get32(f, usFile_.size(), 12, &col);
        ml_get32(f, usFile_.size(), 8 + 24, &bw);
        ml_get64(f, usFile_.size(), 8 + 48, &tex0);
        ml_get64(f, usFile_.size(), pix * 4ull + 48, &trx);
        const u32 tw = static_cast<u32>(trx & 0xFFF), th = static_cast<u32>(trx >> 32) & 0xFFF;
        Upload(0, bw, tw, th, f + pix * 4 + 96, static_cast<size_t>(tw) * th * 4);
        Upload(kClutBlock, 1, 16, 16, f + col * 4 + 96, 1024);
        // TCC 1, decal, the palette at kClutBlock in PSMCT32, loaded now.
        return tex0 | 1ull << 34 | 1ull << 35 | static_cast<u64>(kClutBlock) << 37 | 1ull << 61;
    }

    void DrawSprite(u64 tex0) {
        Reg(kGsFrame_1, GsFrame{}.set_fbp(kFramePage).set_fbw(8).set_psm(kPsmCt32).raw);
        Reg(kGsZbuf_1, GsZbuf{}.set_zbp(0x1C0).set_psm(kPsmZ24 & 0xF).set_zmsk(1).raw);
        Reg(kGsXyoffset_1, 0);
        Reg(kGsScissor_1, GsScissor{}.set_scax1(511).set_scay1(447).raw);
        Reg(kGsTest_1, 0);
        Reg(kGsTex0_1, tex0);
        Reg(kGsTex1_1, 0);
        Reg(kGsPrim, 6 | 1u << 4 | 1u << 8);  // sprite, textured, UV coordinates
        Reg(kGsRgbaq, 0x80808080);
        Reg(kGsUv, 0);
        Reg(kGsXyz2, Xyz(0, 0));
        Reg(kGsUv, static_cast<u64>(kW * 16) | static_cast<u64>(kH * 16) << 16);
        Reg(kGsXyz2, Xyz(kW, kH));
    }

    // The texture as the texture cache decodes it, then the renderer's new-texture steps.
    std::vector<u8> RendererTexture(u64 tex0) {
        u32 *px = static_cast<u32 *>(malloc(kW * kH * 4));
        TexDecode job{0, static_cast<u32>(tex0 >> 14) & 63, kPsmT8, 8, kW, kH, nullptr, px};
        TexDecode_Run(&job, kClutBlock, kPsmCt32);
        NewTexIn in{kW, kH, 5, 0, kClutBlock, 1, 0, 0, 0, 0, 0, 0};
        NewTexOut out = GsNewTex_Process(px, in);
        std::vector<u8> rgba(reinterpret_cast<u8 *>(out.px), reinterpret_cast<u8 *>(out.px) + kW * kH * 4);
        free(out.px);
        return rgba;
    }

    std::vector<u8> Frame() {
        std::vector<u8> rgba;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const u32 c = Gs_VramRead(kFrameBlock, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y));
                for (int k = 0; k < 4; k++) rgba.push_back(static_cast<u8>(c >> (8 * k)));
            }
        return rgba;
    }

    static std::vector<u8> Opaque(std::vector<u8> rgba) {
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
        return rgba;
    }

    mlfix::Texture us_, eu_;
    std::string usFile_;
};

TEST_F(MenuArtE2e, UploadedUsaTextureDrawsAndTheRendererSwapsItOnceIndexed) {
    const std::vector<u8> usRgba = mlfix::Rgba(us_), euRgba = mlfix::Rgba(eu_);
    const u64 tex0 = UploadUsa();
    DrawSprite(tex0);
    const std::vector<u8> frame = Frame();
    EXPECT_EQ(frame, usRgba) << "the sprite shows the uploaded USA texture";
    EXPECT_EQ(RendererTexture(tex0), usRgba) << "no index: the USA colours";

    char msg[240];
    ASSERT_EQ(MenuLabels_Art(WriteArchives().c_str(), 1, msg, sizeof msg), 1) << msg;
    const std::vector<u8> swapped = RendererTexture(tex0);
    EXPECT_EQ(swapped, euRgba) << "indexed: the European colours";
    const std::string dir = Test_TempDir("menu_art_e2e_pictures");
    EXPECT_TRUE(Test_WritePng(dir + "/usa_sprite.png", kW, kH, Opaque(frame).data()));
    EXPECT_TRUE(Test_WritePng(dir + "/european_texture.png", kW, kH, Opaque(swapped).data()));
}
}  // namespace
