/*
 * Checks the packets that the sprite drawing calls leave in the packet buffer, without drawing a
 * picture. PictureFixture builds a small relocated picture file on the heap. A test passes it to a
 * call such as Sprite_DrawPicture or Sprite_DrawList, then decodes the pending packet into
 * register writes and compares them by position. Uploads are counted through their DMA tags and
 * left out of the compared list, so the positions cover draw state and vertices alone. Expected
 * register words are put together by hand from the piece or item number.
 */
#include <cstring>

#include "gfx/sprite.h"
#include "gfx_fixture.h"
#include "sys/heap.h"

namespace {
// A picture file of eight 128x256 pieces; piece k has palette offset 4k and a TEX0 value of
// its own in the low bits.
struct PictureFixture {
    GAddr base;
    TexFile *file;
    explicit PictureFixture(u32 count = 8) {
        base = Heap_Alloc(0x1000, 64, 0, kHeapAny);
        memset(Port_Ptr(base), 0, 0x1000);
        file = Port_Ptr<TexFile>(base);
        file->count = count;
        file->entOfs = 8;
        TexEntry *e = Port_Ptr<TexEntry>(base + 32);
        // entOfs counts 4-byte words: 8 words are the 32 bytes at which these entries are written.
        // Entry() can be used only after Res_RelocateOffsets, since it reads file->ent.
        for (u32 k = 0; k < count; k++) {
            e[k].pixOfs = 0x200 + k;  // any non-zero word offset
            e[k].pixSize = 16;
            e[k].clutOfs = 0x300 + k;
            e[k].clutSize = 16;
            e[k].cbpOfs = 4 * k;
            // The product is formed before the shift, so piece k holds k + 1 from bit 52 up. That
            // is clear of the texture base (bits 0 to 13), bit 34 and the palette base (bits 37 to
            // 50), which the draw calls add, so the expected TEX0 can be a plain OR.
            e[k].tex0 = 0x1000ull * (k + 1) << 40;
        }
        GAddr out;
        Res_RelocateOffsets(&out, base, file);
    }
    const TexEntry &Entry(u32 k) const { return Port_Ptr<TexEntry>(file->ent)[k]; }
};

class SpriteTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        Test_FillTexBltPacket();
    }
    // Register writes but the uploads' BITBLTBUF (uploads are checked by the texture tests).
    std::vector<PktWrite> DirectWrites() {
        PktFrame f = Pending();
        EXPECT_EQ(f.error, "");
        std::vector<PktWrite> out;
        for (const PktWrite &w : f.Writes())
            if (w.reg != kGsBitbltbuf) out.push_back(w);
        return out;
    }
    int Uploads() {
        int n = 0;
        // Each block of texels or palette goes out by reference, so a piece with both adds two ref
        // tags.
        for (const PktTag &t : Pending().tags) n += t.id == kDmaTagRef;
        return n;
    }
};

// Vertex positions are in sixteenths of a pixel from a drawing origin of (1792, 1824), which is
// 0x7000 and 0x7200. Pixel (256, 224) therefore lands on 2048.0 in both axes.
u64 Xyz(u32 x, u32 y) { return (0x7000 + 16 * x) | static_cast<u64>(0x7200 + 16 * y) << 16; }

// Arguments in the order Sprite_SetScissor takes them, both x before both y. In the sent word x0,
// x1, y0 and y1 start at bits 0, 16, 32 and 48.
struct ScissorCase {
    int x0, x1, y0, y1;
    u64 sent;
};

class SpriteScissorTest : public GfxTest, public ::testing::WithParamInterface<ScissorCase> {};

TEST_P(SpriteScissorTest, FullWidthAndHeightBecomeTheLastPixel) {
    const ScissorCase c = GetParam();
    Sprite_SetScissor(c.x0, c.x1, c.y0, c.y1);
    EXPECT_EQ(Pending().WritesTo(kGsScissor_1), (std::vector<u64>{c.sent}));
}

// Only the full sizes are lowered: 512 is sent as 0x1FF (511) and 448 as 0x1BF (447), while 300
// and 200 go out unchanged as 0x12C and 0xC8. Edges already given as 511 and 447 also stay.
INSTANTIATE_TEST_SUITE_P(Rectangles, SpriteScissorTest,
                         ::testing::Values(ScissorCase{0, 512, 0, 448, 0x01BF000001FF0000ull},
                                           ScissorCase{0, 300, 0, 200, 0x00C80000012C0000ull},
                                           ScissorCase{10, 511, 20, 447, 0x01BF001401FF000Aull}));

TEST_F(SpriteTest, ViewScissorSendsTheViewsRectangle) {
    ViewScissor v = {16, 495, 8, 439};
    View_ApplyScissor(&v);
    PktFrame f = Pending();
    // The view's edges are inclusive already and are sent as they stand, to both drawing contexts.
    u64 want = 16 | 495ull << 16 | 8ull << 32 | 439ull << 48;
    EXPECT_EQ(f.WritesTo(kGsScissor_1), (std::vector<u64>{want}));
    EXPECT_EQ(f.WritesTo(kGsScissor_2), (std::vector<u64>{want}));
}

TEST_F(SpriteTest, PictureWithoutAlphaDrawsNothing) {
    PictureFixture pic;
    EXPECT_EQ(Sprite_DrawPicture(pic.file, 0, 0, 0), 0);
    // The call gives up before the uploads too, so the buffer stays empty.
    EXPECT_EQ(Used(), 0u);
}

TEST_F(SpriteTest, PictureIsEightPiecesShownAt128x224) {
    PictureFixture pic;
    EXPECT_EQ(Sprite_DrawPicture(pic.file, 10, 20, 0x40), 1);
    EXPECT_EQ(Uploads(), 16);  // texels and palette of each piece
    std::vector<PktWrite> w = DirectWrites();
    ASSERT_EQ(w.size(), 12u + 5u + 8 * 7u) << Pkt_Describe(w);
    std::vector<PktWrite> head(w.begin() + 12, w.begin() + 17);
    // Source-over blending by source alpha, a depth test that passes everything, neutral grey with
    // the caller's alpha 0x40 on top, and clamping in both texture directions.
    EXPECT_EQ(head, (std::vector<PktWrite>{{kGsAlpha_1, 0x44},
                                              {kGsFba_1, 0},
                                              {kGsTest_1, 0x30000},
                                              {kGsRgbaq, 0x40808080},
                                              {kGsClamp_1, 5}}));
    for (u32 k = 0; k < 8; k++) {
        const PktWrite *p = &w[17 + 7 * k];
        EXPECT_EQ(p[0], (PktWrite{kGsTexflush, 0})) << k;
        u64 tex0 = pic.Entry(k).tex0 | 0x3000 | 1ull << 34 | static_cast<u64>(4 * k + 0x3000) << 37;
        EXPECT_EQ(p[1], (PktWrite{kGsTex0_1, tex0})) << k;
        EXPECT_EQ(p[2], (PktWrite{kGsPrim, 0x156})) << k;
        EXPECT_EQ(p[3], (PktWrite{kGsUv, 0})) << k;
        // Four pieces to a row: piece 5 is column 1, row 1, so its corner is (10 + 128, 20 + 224)
        // = (138, 244).
        u32 left = 10 + 128 * (k & 3), top = 20 + 224 * (k >> 2);
        EXPECT_EQ(p[4], (PktWrite{kGsXyz2, Xyz(left, top)})) << k;
        // The far UV is 128 by 256 texels in sixteenths, while the rectangle is only 224 lines
        // high, so each piece is squeezed vertically.
        EXPECT_EQ(p[5], (PktWrite{kGsUv, 0x800 | 0x1000ull << 16})) << k;
        EXPECT_EQ(p[6], (PktWrite{kGsXyz2, Xyz(left + 128, top + 224)})) << k;
    }
}

TEST_F(SpriteTest, ListWhoseFirstItemIsClearDrawsNothing) {
    PictureFixture pic;
    LoadSprite list[3] = {};
    list[0] = {kSpriteDrawn, 0, 0, 10, 10, 0, 0, 10, 10, 0, 255, 255, 255, 0};
    list[1] = {kSpriteDrawn, 0, 0, 10, 10, 0, 0, 10, 10, 0, 255, 255, 255, 128};
    list[2].flags = kSpriteEnd;
    // The first item's alpha of 0 refuses the whole list; the opaque second item is not reached.
    EXPECT_EQ(Sprite_DrawList(pic.file, 0, 0, list), 0);
    EXPECT_EQ(Used(), 0u);
}

TEST_F(SpriteTest, ListDrawsMarkedItemsUpToTheEnd) {
    PictureFixture pic;
    LoadSprite list[5] = {};
    list[0] = {kSpriteDrawn, 0, 0, 64, 32, 1, 2, 65, 34, 3, 10, 20, 30, 128};
    list[1] = {0, 0, 0, 64, 32, 0, 0, 0, 0, 0, 1, 1, 1, 1};  // not marked: skipped
    list[2] = {kSpriteDrawn | kSpriteFlat, 5, 6, 7, 8, 0, 0, 0, 0, 1, 40, 50, 60, 70};
    list[3] = {kSpriteEnd | kSpriteDrawn, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1};  // the end: not drawn
    list[4] = {kSpriteDrawn, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(Sprite_DrawList(pic.file, 100, 200, list), 1);
    EXPECT_EQ(Uploads(), 4);
    std::vector<PktWrite> w = DirectWrites();
    // Each item: TEXFLUSH, then RGBAQ, an empty A+D slot (no write), TEX0_1, PRIM, UV, XYZ2, UV, XYZ2.
    ASSERT_EQ(w.size(), 12u + 3u + 2 * 8u) << Pkt_Describe(w);
    int items = 0;
    for (const PktGif &g : Pending().packets)
        if (g.nreg == 8) {
            // Register list read from the low nibble up: RGBAQ, A+D, TEX0_1, PRIM, UV, XYZ2, UV,
            // XYZ2. The format is REGLIST (flg 1), in which the A+D slot writes nothing.
            EXPECT_EQ(g.regs, 0x535306E1u);
            EXPECT_EQ(g.flg, 1u);
            items++;
        }
    EXPECT_EQ(items, 2);
    EXPECT_EQ(std::vector<PktWrite>(w.begin() + 12, w.begin() + 15),
              (std::vector<PktWrite>{{kGsAlpha_1, 0x44}, {kGsTex1_1, 0x60}, {kGsTest_1, 0x30000}}));
    const PktWrite *a = &w[15];
    EXPECT_EQ(a[0], (PktWrite{kGsTexflush, 0}));
    EXPECT_EQ(a[1], (PktWrite{kGsRgbaq, 0x801E140A}));
    // The list puts palettes from 0x3040, not 0x3000 as the whole picture does; entry 3 has
    // palette offset 12, giving 0x304C.
    u64 tex0 = pic.Entry(3).tex0 | 0x3000 | 1ull << 34 | static_cast<u64>(12 + 0x3040) << 37;
    EXPECT_EQ(a[2], (PktWrite{kGsTex0_1, tex0}));
    EXPECT_EQ(a[3], (PktWrite{kGsPrim, 0x156}));
    EXPECT_EQ(a[4], (PktWrite{kGsUv, 16 | 32ull << 16}));
    EXPECT_EQ(a[5], (PktWrite{kGsXyz2, Xyz(100, 200)}));
    EXPECT_EQ(a[6], (PktWrite{kGsUv, 65 * 16 | (34ull * 16) << 16}));
    EXPECT_EQ(a[7], (PktWrite{kGsXyz2, Xyz(164, 232)}));
    const PktWrite *b = &w[23];
    EXPECT_EQ(b[0], (PktWrite{kGsTexflush, 0}));  // uploaded even though drawn flat
    EXPECT_EQ(b[2], (PktWrite{kGsTex0_1, 0}));
    // PRIM 0x46 is 0x156 without the texture and UV bits: a blended sprite in plain colour.
    EXPECT_EQ(b[3], (PktWrite{kGsPrim, 0x46}));
    EXPECT_EQ(b[5], (PktWrite{kGsXyz2, Xyz(105, 206)}));
}

TEST_F(SpriteTest, ListWithoutAPictureIsFlat) {
    LoadSprite list[2] = {};
    list[0] = {kSpriteDrawn, 0, 0, 4, 4, 0, 0, 0, 0, 7, 1, 2, 3, 4};
    list[1].flags = kSpriteEnd;
    Sprite_DrawList(nullptr, 0, 0, list);
    EXPECT_EQ(Uploads(), 0);
    std::vector<PktWrite> w = DirectWrites();
    // Seven writes for the item instead of eight: with nothing uploaded there is no TEXFLUSH, so
    // RGBAQ is w[15] and TEX0_1 follows at w[16]. The item names entry 7 and lacks the flat flag,
    // yet is drawn flat.
    ASSERT_EQ(w.size(), 12u + 3u + 7u);
    EXPECT_EQ(w[16], (PktWrite{kGsTex0_1, 0}));
    EXPECT_EQ(w[17], (PktWrite{kGsPrim, 0x46}));
}

TEST_F(SpriteTest, SmallHelpersKeepTheirValues) {
    EXPECT_EQ(Sprite_ConvY(-17), -17);
    EXPECT_EQ(Sprite_Stub126B08(), 0);
}
}  // namespace
