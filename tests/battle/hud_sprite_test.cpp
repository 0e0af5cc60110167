// The HUD sprite layer read back through the packet decoder: one GIF tag per sprite with its
// registers, TEX0 and the first texel and vertex, uploads at most once a frame, the shaping
// operations, and the environment, alpha and mask packets.
#include <functional>

#include "hud_fixture.h"
#include "menu/font/font_icon.h"
#include "port/core/env.h"
#include "port/core/settings.h"

namespace {

class HudSpriteTest : public HudTest {
protected:
    // Res(0) is fetched after InitHud has set up gHud. Clearing its upload marks starts each test
    // as a new frame, in which the first draw of a texture sends its data.
    void SetUp() override {
        HudTest::SetUp();
        InitHud();
        ASSERT_NE(gHud, 0u);
        res = Res(0);
        HudRes_ClearMarks(res);
    }
    const HudRes *res = nullptr;
    static inline HudSprite spr[4];
};

// Gives TEX0 as the resource entry stores it. The expected register value is this with three
// things ORed in: the texel block, the palette block from bit 37, and bit 34, which makes the GS
// take alpha from the texture.
u64 Tex0Of(const HudRes *r, int tex) { return HudRes_Entry(r, tex)->tex0; }

struct SpriteCase {
    const char *name;
    std::function<void(HudSprite *, const HudRes *)> make;
    int ctx;
    // An untextured sprite takes 10 writes: PRIM, one RGBAQ, and a UV and XYZ2 pair for each of
    // four corners. A texture adds TEX0_1 and TEX0_2, which makes 12.
    size_t regs;  // writes of the sprite's GIF tag; 0: nothing drawn
    // In PRIM, 4 is a triangle strip, 0x10 texturing, 0x40 blending, 0x100 UV coordinates and
    // 0x200 the second context, so a textured sprite in context 2 adds up to 0x354.
    u64 prim;
    // The last argument of HudSprite_InitTex counts from the texture's own entry, so InitTex(s, r,
    // 1, 2) expects palette 1 + 2 = 3.
    int tex, pal;  // TEX0 from entry `tex` with the palette of entry `pal` (-1: untextured)
    // Both hold x in the low half and y from bit 16, in sixteenths. UV points at texel centres, so
    // texel 0 is 8 and a mirrored sprite 32 wide starts at 32 * 16 + 8 = 0x208. Screen position 0,
    // 0 is 0x7000, 0x7200, the offset HudGfx_SetEnv writes to XYOFFSET; a move by 3, -2 adds 48 to
    // x and takes 32 from y.
    u64 uv0, xyz0;
};

TEST_F(HudSpriteTest, EachSpriteIsOneStripWithItsRegisters) {
    const std::vector<SpriteCase> cases = {
        {"plain", [](HudSprite *s, const HudRes *) {
             HudSprite_InitPlain(s, 10, 20, 30, 40);
             HudSprite_SetRect(s, 0, 32, 0, 16);
         }, 0, 10, 0x44, -1, -1, 0x00080008, 0x72007000},
        {"plain in context 2", [](HudSprite *s, const HudRes *) {
             HudSprite_InitPlain(s, 1, 2, 3, 4);
             HudSprite_SetRect(s, 0, 32, 0, 16);
         }, 1, 10, 0x244, -1, -1, 0x00080008, 0x72007000},
        {"textured 0..32 x 0..16", [](HudSprite *s, const HudRes *r) { HudSprite_InitTex(s, r, 1, 0); }, 0, 12, 0x154,
         1, 1, 0x00080008, 0x72007000},
        {"textured in context 2", [](HudSprite *s, const HudRes *r) { HudSprite_InitTex(s, r, 1, 0); }, 1, 12, 0x354,
         1, 1, 0x00080008, 0x72007000},
        {"palette of another entry", [](HudSprite *s, const HudRes *r) { HudSprite_InitTex(s, r, 1, 2); }, 0, 12,
         0x154, 1, 3, 0x00080008, 0x72007000},
        {"mirrored reads right to left", [](HudSprite *s, const HudRes *r) {
             HudSprite_InitTex(s, r, 1, 0);
             HudSprite_SetMirror(s, 1);
         }, 0, 12, 0x154, 1, 1, 0x00080208, 0x72007000},
        {"moved", [](HudSprite *s, const HudRes *r) {
             HudSprite_InitTex(s, r, 1, 0);
             HudSprite_Move(s, 3, -2);
         }, 0, 12, 0x154, 1, 1, 0x00080008, (0x7200u - 32) << 16 | (0x7000 + 48)},
        {"hidden", [](HudSprite *s, const HudRes *r) {
             HudSprite_InitTex(s, r, 1, 0);
             HudSprite_Show(s, 0);
         }, 0, 0, 0, 0, 0, 0, 0},
        {"entry the file lacks", [](HudSprite *s, const HudRes *r) { HudSprite_InitTex(s, r, 40, 0); }, 0, 0, 0, 0, 0,
         0, 0},
        {"palette the file lacks", [](HudSprite *s, const HudRes *r) { HudSprite_InitTex(s, r, 20, 5); }, 0, 0, 0, 0,
         0, 0, 0},
    };
    for (const SpriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Marks and sprite are reset for each case. Otherwise a texture sent by an earlier case
        // would not be sent again, and a state such as hidden or mirrored would carry over.
        HudRes_ClearMarks(res);
        spr[0] = HudSprite{};
        c.make(&spr[0], res);
        const GAddr from = gDmaCur;
        HudSprite_Draw(&spr[0], res, c.ctx);
        const GsPktDecode d = Decode(from);
        ASSERT_EQ(d.error, "");
        // The sprite's own GIF tag is the last one; uploads come before it.
        const GsPktEvent *tag = nullptr;
        for (const GsPktEvent &e : d.events)
            if (e.kind == GsPktEvent::kGifTag) tag = &e;
        if (!c.regs) {
            EXPECT_EQ(d.count(GsPktEvent::kGifTag), 0);
            continue;
        }
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ((tag->a >> 60) & 15, c.regs & 15) << "NREG";
        EXPECT_EQ((tag->a >> 58) & 3, 1u) << "register list";
        Writes w;
        for (const GsPktEvent *e = tag + 1; e < d.events.data() + d.events.size(); e++)
            if (e->kind == GsPktEvent::kReg) w.push_back({static_cast<u32>(e->a), e->b});
        ASSERT_EQ(w.size(), c.regs);
        EXPECT_EQ(Only(w, kGsPrim), std::vector<u64>{c.prim});
        EXPECT_EQ(Only(w, kGsUv).at(0), c.uv0);
        EXPECT_EQ(Only(w, kGsXyz2).at(0), c.xyz0);
        if (c.tex >= 0) {
            const u64 want = Tex0Of(res, c.tex) | (0x2A00 + hudfile::ImageBlock(c.tex)) |
                             u64{0x2C80 + hudfile::ClutBlock(c.pal)} << 37 | 1ull << 34;
            EXPECT_EQ(Only(w, kGsTex0_1), std::vector<u64>{want});
            EXPECT_EQ(Only(w, kGsTex0_2), std::vector<u64>{want});
        } else {
            EXPECT_EQ(Only(w, kGsRgbaq).at(0), u64{spr[0].r} | spr[0].g << 8 | spr[0].b << 16 | u64{spr[0].a} << 24);
        }
    }
}

// A sprite of the text engine's icon set whose texture has an alternative pad picture draws that
// picture whole; other sprites, and the console pictures, keep their own texture.
TEST_F(HudSpriteTest, PadButtonIconsTakeTheAlternativePicture) {
    const std::string boot = hudfile::IconBoot(16);
    const GAddr a = Heap_Alloc(static_cast<int>(boot.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), boot.data(), boot.size());
    common.boot = a;
    FontIcon_Init();
    ASSERT_NE(FontIcon_GetRes(), 0u);
    const HudRes *icons = Port_Ptr<HudRes>(FontIcon_GetRes());
    setenv("QOR_SETTINGS", "", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    struct Case {
        const char *name;
        const HudRes *res;
        int tex, style;
        bool picture;
    };
    // Each case after the first changes one condition: an icon without an alternative, another
    // style, or a resource that is not the icon set. The last shows that the entry number alone
    // does not decide it.
    const Case cases[] = {
        {"icon 13, alternative pictures", icons, 13, 2, true},
        {"icon 9 has none", icons, 9, 2, false},
        {"icon 13, console pictures", icons, 13, 1, false},
        {"the HUD's own entry 13", res, 13, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Port_SettingSave("pad_glyph_style", c.style);
        HudRes_ClearMarks(c.res);
        spr[0] = HudSprite{};
        HudSprite_InitTex(&spr[0], c.res, c.tex, 0);
        const GAddr from = gDmaCur;
        HudSprite_Draw(&spr[0], c.res, 0);
        const Writes w = RegsFrom(from);
        const u64 own = Tex0Of(c.res, c.tex) | (0x2A00 + hudfile::ImageBlock(c.tex)) |
                        u64{0x2C80 + hudfile::ClutBlock(c.tex)} << 37 | 1ull << 34;
        const u64 want = c.picture ? FontIcon_XboxTex0(c.tex) : own;
        EXPECT_EQ(Only(w, kGsTex0_1), std::vector<u64>{want});
        EXPECT_EQ(Only(w, kGsTex0_2), std::vector<u64>{want});
        const std::vector<u64> uv = Only(w, kGsUv);
        ASSERT_EQ(uv.size(), 4u);
        // The last corner: the picture's far corner (1023, 1023), else the entry's own size.
        const u64 far = c.picture ? (1023u * 16 + 8) | u64{1023u * 16 + 8} << 16 : 0;
        // The centre of texel 1023 is 1023 * 16 + 8 = 0x3FF8, in both halves. The other cases are
        // checked only for not ending at that corner, so their exact size is left open here.
        if (c.picture) EXPECT_EQ(uv[3], far);
        else EXPECT_NE(uv[3], u64{(1023u * 16 + 8) | (1023u * 16 + 8) << 16});
    }
    Port_SettingsResetForTest();
    unsetenv("QOR_SETTINGS");
    FontIcon_ResetForTest();
    common.boot = 0;
}

// The upload marks belong to the resource entry, not to the sprite, and texels and palette are
// marked apart. That is why a second sprite on entry 1 sends nothing, and one with palette 3 sends
// a palette alone.
TEST_F(HudSpriteTest, TexturesUploadOncePerFrame) {
    HudSprite_InitTex(&spr[0], res, 1, 0);
    HudSprite_InitTex(&spr[1], res, 1, 0);
    HudSprite_InitTex(&spr[2], res, 1, 2);
    const auto blits = [&](const HudSprite *s) {
        const GAddr from = gDmaCur;
        HudSprite_Draw(s, res, 0);
        return Only(RegsFrom(from), kGsBitbltbuf);
    };
    // The destination block, width and format fill the upper half of BITBLTBUF. The lower half
    // describes a source in GS memory, which an upload from main memory does not have, so it is 0.
    const u64 image = u64{(0x2A00 + hudfile::ImageBlock(1)) | hudfile::kImageWidth} << 32;
    const u64 clut1 = u64{(0x2C80 + hudfile::ClutBlock(1)) | hudfile::kClutWidth} << 32;
    const u64 clut3 = u64{(0x2C80 + hudfile::ClutBlock(3)) | hudfile::kClutWidth} << 32;
    EXPECT_EQ(blits(&spr[0]), (std::vector<u64>{image, clut1})) << "the first sprite sends texels and palette";
    EXPECT_EQ(blits(&spr[1]), std::vector<u64>{}) << "the same entry again sends nothing";
    EXPECT_EQ(blits(&spr[2]), std::vector<u64>{clut3}) << "another palette sends only that palette";
    Hud_ClearTexMarks();
    EXPECT_EQ(blits(&spr[1]), (std::vector<u64>{image, clut1})) << "the next frame sends again";
    // Each upload references its block, whole.
    HudRes_ClearMarks(res);
    const GAddr from = gDmaCur;
    HudSprite_Draw(&spr[0], res, 0);
    const GsPktDecode d = Decode(from);
    std::vector<u32> refs;
    // Bits 28 to 30 of a DMA tag hold its kind and the upper word its address. A ref tag points at
    // data outside the chain, so exactly two of them, pix then clut, show that neither block was
    // copied into the packet or split.
    for (const GsPktEvent &e : d.events)
        if (e.kind == GsPktEvent::kDmaTag && ((e.a >> 28) & 7) == kTagRef) refs.push_back(static_cast<u32>(e.a >> 32));
    const HudTex *e1 = HudRes_Entry(res, 1);
    EXPECT_EQ(refs, (std::vector<u32>{e1->pix, e1->clut}));
}

struct ShapeCase {
    const char *name;
    std::function<void(HudSprite *, const HudRes *)> op;
    HudRect pos, uv;
};

TEST_F(HudSpriteTest, ShapingOperations) {
    const std::vector<ShapeCase> cases = {
        {"texture 128 x 32 from its exponents", [](HudSprite *s, const HudRes *r) { HudSprite_InitTex(s, r, 7, 0); },
         {0, 128, 0, 32}, {0, 128, 0, 32}},
        {"scale y 1.5 of -32..0", [](HudSprite *s, const HudRes *) {
             HudSprite_SetRect(s, 0, 10, -32, 0);
             HudSprite_Scale(s, kOne, F32(0x3FC00000));
         }, {0, 10, -48, 0}, {}},
        {"scale y 1.5 of 1..31 truncates", [](HudSprite *s, const HudRes *) {
             HudSprite_SetRect(s, 0, 10, 1, 31);
             // 1 * 1.5 = 1.5 and 31 * 1.5 = 46.5 both lose their fractions, which gives 1 and 46.
             HudSprite_Scale(s, kOne, F32(0x3FC00000));
         }, {0, 10, 1, 46}, {}},
        {"centre of 0..31 subtracts 15", [](HudSprite *s, const HudRes *) {
             HudSprite_SetRect(s, 0, 31, 0, 31);
             // Half of 31 is 15 in integers, so the rectangle moves by 15 and runs from -15 to 16,
             // one unit further on the positive side.
             HudSprite_Center(s);
         }, {-15, 16, -15, 16}, {}},
        {"flips and texture moves", [](HudSprite *s, const HudRes *) {
             HudSprite_SetUv(s, 1, 2, 3, 4);
             HudSprite_FlipU(s);
             HudSprite_FlipV(s);
             HudSprite_MoveUv(s, 10, 20);
         }, {}, {12, 11, 24, 23}},
    };
    for (const ShapeCase &c : cases) {
        spr[0] = HudSprite{};
        c.op(&spr[0], res);
        const HudRect &p = spr[0].pos, &u = spr[0].uv;
        EXPECT_EQ((std::vector<int>{p.x0, p.x1, p.y0, p.y1}), (std::vector<int>{c.pos.x0, c.pos.x1, c.pos.y0, c.pos.y1}))
            << c.name;
        EXPECT_EQ((std::vector<int>{u.x0, u.x1, u.y0, u.y1}), (std::vector<int>{c.uv.x0, c.uv.x1, c.uv.y0, c.uv.y1}))
            << c.name;
    }
}

// The colours come in as 0xRRGGBBAA and leave with red lowest, so 0x11223344 is written as
// 0x44332211. They alternate along the strip, and since each of the four vertices carries RGBAQ as
// well as UV and XYZ2, the count is 1 + 4 * 3 = 13.
TEST_F(HudSpriteTest, GradientGivesEachVertexItsColour) {
    HudSprite_InitPlain(&spr[0], 0, 0, 0, 0);
    HudSprite_SetRect(&spr[0], 0, 8, 0, 8);
    const GAddr from = gDmaCur;
    HudSprite_DrawGradient(&spr[0], res, 0, 0x11223344, 0x55667788);
    const Writes w = RegsFrom(from);
    ASSERT_EQ(w.size(), 13u);
    EXPECT_EQ(w[0], (std::pair<u32, u64>{kGsPrim, 0x44}));
    EXPECT_EQ(Only(w, kGsRgbaq), (std::vector<u64>{0x44332211, 0x88776655, 0x44332211, 0x88776655}));
}

struct PacketCase {
    const char *name;
    void (*write)();
    std::vector<std::pair<u32, u64>> want;
};

TEST_F(HudSpriteTest, EnvironmentAndMaskPackets) {
    gGfx.frame = 2;  // even frame: drawing into page 0x70
    // FRAME holds the page in its low bits, the width from bit 16 in units of 64 pixels (8 for
    // 512) and a write mask in its upper half. `cut` masks the 24 colour bits, so drawing reaches
    // alpha alone.
    const u64 frame = 0x80070, cut = frame | 0xFFFFFFull << 32;
    // In the plain masks, context 2 writes alpha alone, and FBA_2 sets its top bit wherever the
    // source alpha is not 0; TEST_1 0x34000 then lets context 1 draw where that bit is clear. The
    // additive mask swaps the roles: context 1 stamps the bit where alpha is at least 0x7F, and
    // context 2 adds its colour (ALPHA 0x48) where the bit is set.
    const std::vector<PacketCase> cases = {
        {"environment", HudGfx_SetEnv,
         {{kGsFrame_1, frame}, {kGsFrame_2, frame}, {kGsZbuf_1, 0x1310000E0}, {kGsZbuf_2, 0x1310000E0},
          {kGsXyoffset_1, 0x7200ull << 32 | 0x7000}, {kGsXyoffset_2, 0x7200ull << 32 | 0x7000},
          {kGsScissor_1, 447ull << 48 | 511 << 16}, {kGsScissor_2, 447ull << 48 | 511 << 16}, {kGsAlpha_1, 0x44},
          {kGsAlpha_2, 0x44}, {kGsTest_1, 0x30000}, {kGsTest_2, 0x30000}, {kGsTex1_1, 0x60}, {kGsTex1_2, 0x60},
          {kGsFba_1, 0}, {kGsFba_2, 0}, {kGsClamp_1, 0}, {kGsClamp_2, 0}, {kGsColclamp, 1}, {kGsPrmodecont, 1}}},
        {"mask begin", HudGauge_GsBeginMask,
         {{kGsTest_1, 0x34000}, {kGsFrame_2, cut}, {kGsFba_2, 1}, {kGsTest_2, 0x3000F}}},
        {"mask end", HudGauge_GsEndMask, {{kGsTest_1, 0x30000}, {kGsFrame_2, frame}, {kGsFba_2, 0}, {kGsTest_2, 0x30000}}},
        {"team mask begin", HudTeam_GsBeginMask,
         {{kGsTest_1, 0x34000}, {kGsFrame_2, cut}, {kGsFba_2, 1}, {kGsTest_2, 0x3000F}}},
        {"team mask end", HudTeam_GsEndMask,
         {{kGsTest_1, 0x30000}, {kGsFrame_2, frame}, {kGsFba_2, 0}, {kGsTest_2, 0x30000}}},
        {"additive mask begin", HudGauge_GsBeginMask2,
         {{kGsAlpha_2, 0x48}, {kGsTest_2, 0x3C000}, {kGsTest_1, 0x307FB}, {kGsFrame_1, cut}, {kGsFba_1, 1},
          {kGsFba_2, 1}}},
        {"additive mask end", HudGauge_GsEndMask2,
         {{kGsFrame_2, frame}, {kGsAlpha_2, 0x44}, {kGsFrame_1, frame}, {kGsFba_1, 0}, {kGsFba_2, 0},
          {kGsTest_2, 0x30000}}},
    };
    for (const PacketCase &c : cases) {
        const GAddr from = gDmaCur;
        c.write();
        EXPECT_EQ(RegsFrom(from), c.want) << c.name;
    }
    gGfx.frame = 1;  // odd frame: page 0
    const GAddr from = gDmaCur;
    HudGfx_SetEnv();
    EXPECT_EQ(Only(RegsFrom(from), kGsFrame_1), std::vector<u64>{0x80000});
}

TEST_F(HudSpriteTest, AlphaClearsWriteOnlyAlpha) {
    HudSprite_InitTex(&spr[0], res, 1, 0);
    GAddr from = gDmaCur;
    HudSprite_DrawAlphaClear(&spr[0]);
    Writes w = RegsFrom(from);
    const Writes head(w.begin(), w.begin() + 5);
    // Source alpha 0 under ALPHA 0x44 keeps the colour already there, so the quad changes alpha
    // alone without a write mask in FRAME. The float 0x3F800000 in the upper half is Q = 1.
    EXPECT_EQ(head, (Writes{{kGsAlpha_1, 0x44}, {kGsTest_1, 0x30000}, {kGsFba_1, 0}, {kGsRgbaq, 0x3F800000ull << 32},
                            {kGsPrim, 0x44}}));
    EXPECT_EQ(Only(w, kGsXyz2), (std::vector<u64>{0x72007000, 0x72007200, 0x73007000, 0x73007200}));
    EXPECT_EQ(Only(w, kGsBitbltbuf).size(), 0u) << "no texture is sent for a clear";
    from = gDmaCur;
    HudSprite_DrawAlphaSet(&spr[0]);
    EXPECT_EQ(Only(RegsFrom(from), kGsRgbaq), std::vector<u64>{0x3F800000ull << 32 | 255u << 24});
    from = gDmaCur;
    HudGfx_ClearAlpha();
    w = RegsFrom(from);
    const std::vector<u64> xyz = Only(w, kGsXyz2);
    ASSERT_EQ(xyz.size(), 32u) << "16 strips";
    // Each strip takes two corners, so 30 and 31 are the last one: x 480 to 512, y 0 to 448, which
    // is 512 / 16 = 32 pixels wide and full height.
    EXPECT_EQ(xyz[30], u64{0x7000 + 16 * 480} | 0x7200ull << 16);
    EXPECT_EQ(xyz[31], u64{0x7000 + 16 * 512} | u64{0x7200 + 16 * 448} << 16);
    // Bit 32 of ZBUF masks depth writes. The clear opens them first and must close them again, as
    // HudGfx_SetEnv leaves them masked.
    EXPECT_EQ(Only(w, kGsZbuf_1), (std::vector<u64>{0x310000E0, 0x1310000E0}));
}

}  // namespace
