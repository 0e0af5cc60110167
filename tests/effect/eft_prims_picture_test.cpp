// End to end: a keyed-quad emitter and a billboard, each on a white 16 x 16 image, go through the
// task tree, the effect texture queue, the ordering table and the software path; the picture is
// written as a PNG and shows white texels where each was placed, grey elsewhere.
#include <algorithm>
#include <cstring>
#include <vector>

#include "battle/effect/btl_task.h"
#include "battle/effect_prims/eft_bill.h"
#include "battle/effect_prims/eft_quad.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "support/eft_files.h"
#include "support/eft_prim_files.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/heap.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kGrey = 0x80404040;

class PrimPicture : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        Test_SoftGsPictures();
        BattleWork_ResetForTest();
        BtlTask_ResetForTest();
        EftVram_Init();
        Port_Srand(12);
        root = BtlTaskList_CreateRoot(3, 0);
        ASSERT_TRUE(root);
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftQuadMgrClass, 0));
        ASSERT_TRUE(BtlTaskList_AddTail(root, &gEftBillMgrClass, 0));
        // One white image: every texel index 1, palette entry 1 white and opaque.
        auto file = EftTexFile(
            1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; });
        for (GAddr *at : {&quadTex, &billTex}) {
            *at = Heap_Alloc(static_cast<int>(file.size()), 64, 0, kHeapAny);
            memcpy(Port_Ptr(*at), file.data(), file.size());
        }
        quadSet = EftQuadTexSet{};
        EftTexSet_Load8(&quadSet, quadTex);
        ASSERT_EQ(quadSet.count, 1);
        billSet = EftAeTexSet16{};
        EftTexSet_Load16(&billSet, billTex);
        ASSERT_EQ(billSet.count, 1);
    }
    void TearDown() override {
        BtlTaskList_DestroyRoot();
        Gs_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        EftDrawTest::TearDown();
    }
    static u32 Px(int x, int y) {
        return Gs_VramRead(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
    }
    // The brightest red channel in a window of the picture.
    static int Brightest(int x0, int y0, int x1, int y1) {
        int best = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) best = std::max(best, static_cast<int>(Px(x, y) & 0xFF));
        return best;
    }
    void Frame() {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
        Ot_Reset();
        BtlTaskList_Update(root);
        EftVram_UploadAll();
        EftVram_Reset();
        BtlTaskList_Draw(root);
        quadSet.kept = 0;
        billSet.kept = 0;
        Ot_Draw();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
    }
    void Png(const char *name) {
        std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const u32 c = Px(x, y);
                u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
                o[0] = static_cast<u8>(c), o[1] = static_cast<u8>(c >> 8), o[2] = static_cast<u8>(c >> 16), o[3] = 255;
            }
        EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-prims") + "/" + name, kW, kH, rgba.data()));
    }
    BtlTaskList *root = nullptr;
    GAddr quadTex = 0, billTex = 0;
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftQuadDef sQuad{};
    static inline EftQuadDef2 sQuadCol{};
    static inline EftBillDef sBill{};
    static inline EftLineDef2 sBillCol{};
    static inline EftQuadTexSet sQuadSet{};
    static inline EftAeTexSet16 sBillSet{};
    EftQuadTexSet &quadSet = sQuadSet;
    EftAeTexSet16 &billSet = sBillSet;
};

TEST_F(PrimPicture, QuadAndBillboardShowTheirTexels) {
    sQuad = EftPrimFile_PlainQuad();
    sQuad.unk224[0] = f32::fromInt(4);  // side 8
    sQuadCol = EftPrimFile_WhiteQuadColours();
    const Vec4 left = P(-30, 0, 100), ahead = P(0, 0, 1);
    BtlTask *q =
        EftQuad_CreateEx(Port_Addr(&sQuad), Port_Addr(&sQuadCol), Port_Addr(&quadSet), &left, &ahead, kOne, kZero);
    ASSERT_TRUE(q);
    sBill = EftPrimFile_PlainBill();
    sBillCol = EftPrimFile_WhiteLineColours();
    EftBillArg b{};
    b.pos = P(0, 0, 100);
    b.dir = P(0, 1, 0);
    b.size = f32::fromInt(16);  // sprites are sized in sixteenths of a pixel
    b.res = Port_Addr(&billSet);
    b.def = Port_Addr(&sBill);
    b.unk38 = Port_Addr(&sBillCol);
    BtlTask *bill = EftBill_Create(&b);
    ASSERT_TRUE(bill);
    Frame();
    Png("quad-and-billboard.png");
    EXPECT_EQ(Px(256, 224), 0xFFFFFFu) << "the billboard's white texel at its point";
    EXPECT_EQ(Px(266, 230), 0xFFFFFFu) << "a sprite of 4 x 16 sixteenths a side";
    EXPECT_EQ(Brightest(100, 200, 160, 250), 0xFF) << "the quad's texel left of it";
    EXPECT_EQ(Px(400, 224), 0x404040u) << "grey where nothing is";
    EXPECT_EQ(Px(200, 224), 0x404040u) << "between the two";

    // Killed, both leave the picture grey in the next frame.
    EftQuad_Kill(q);
    EftBill_Kill(bill);
    Frame();
    EXPECT_EQ(Px(256, 224), 0x404040u);
    EXPECT_EQ(Brightest(100, 200, 160, 250), 0x40);
}
}  // namespace
