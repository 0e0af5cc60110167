// End to end: a fighter of character 62 swings its weapon for eight frames; the trail goes
// through the ordering table to the software path and is written as a PNG. The band carries the
// row's colour on the tip side and fades to the background at the base. A re-run from the same
// game state and random state writes the same packets.
#include <cstdlib>
#include <vector>

#include "battle/effect/eft_blade.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_zap.h"
#include "battle/flow/battle_work.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "gs/chip/gs_mem.h"
#include "maths/rand.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"
#include "support/test_png.h"
#include "support/test_support.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kGrey = 0x80404040;

class BladePicture : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        Test_SoftGsPictures();
        BattleWork_ResetForTest();
        Fake_WeaponReset();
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
    // Eight frames of a swing from x = -10 to 7.5 at depth 50 (base at y -1.5, tip at -10.5);
    // returns the last frame's packets.
    std::vector<u8> Swing(BtlTaskList *root = nullptr) {
        if (!root) {
            BtlTaskList_DestroyRoot();
            BtlTask_ResetForTest();
            Port_Srand(4321);
            root = BtlTaskList_CreateRoot(2, 0);
            BtlTaskList_AddTail(root, &gEftBladeMgrClass, 0);
        }
        FakeWeapon &w = Fake_Weapon();
        w.chara[0] = 62;
        w.out[0] = 1;
        std::vector<u8> bytes;
        for (int f = 0; f < 8; f++) {
            Mtx44 &m = w.node[0];
            m = Mtx44{};
            m.m[0][0] = m.m[1][2] = m.m[2][1] = m.m[3][3] = kOne;
            m.m[3][0] = f32::fromInt(f * 5 - 20) * kHalf;
            m.m[3][2] = f32::fromInt(50);
            Ot_Reset();
            BtlTaskList_Update(root);
            BtlTaskList_Draw(root);
        }
        for (const At &a : AllLinked()) bytes.insert(bytes.end(), a.p + 8, a.p + 88);
        return bytes;
    }
    // The frame's packets as the software path draws them, read back as RGBA and written as a PNG.
    std::vector<u8> Present(const char *name) {
        Ot_Draw();
        GsQword *end = Port_Ptr<GsQword>(gDmaCur);
        end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
        end->d[1] = 0;
        Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
        Dma_ResetBuffers();
        std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const u32 c = Px(x, y);
                u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
                o[0] = static_cast<u8>(c);
                o[1] = static_cast<u8>(c >> 8);
                o[2] = static_cast<u8>(c >> 16);
                o[3] = 255;
            }
        EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-picture") + "/" + name, kW, kH, rgba.data()));
        return rgba;
    }
    static void Background() {
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
    }
    // In the program image, below 4 GB, so game addresses can hold them.
    static inline EftRibbonPrm sPrm{};
    static inline EftRbnAnim sAnim{};
    static inline EftRibbonArg sRibbon{};
    static inline EftZapDef sDef{};
    static inline EftZapKeyTbl sKeys{};
    static inline EftZapInit sZap{};
    // The swing with a strip ribbon above it, from world x -20 to -5 at height 15 (screen x 83 to
    // 213, y 94), and a lightning effect drawn in front at (15, 15, 50) (screen 386, 94); all three
    // through one ordering table. Returns the last frame's packets.
    std::vector<u8> SwingWithRibbonAndLightning() {
        BtlTaskList_DestroyRoot();
        BtlTask_ResetForTest();
        Port_Srand(4321);
        BtlTaskList *root = BtlTaskList_CreateRoot(3, 0);
        BtlTaskList_AddTail(root, &gEftBladeMgrClass, 0);
        BtlTaskList_AddTail(root, &gEftRibbonMgrClass, 0);
        BtlTaskList_AddTail(root, &gEftZapMgrClass, 0);
        sPrm = EftRibbonPrm{};
        sAnim = EftRbnAnim{};
        for (int k = 0; k < 3; k++) {
            sPrm.width[k] = f32::fromInt(2);
            sAnim.color[k] = Rgba(240, 40, 40, 128);
        }
        sRibbon = EftRibbonArg{};
        sRibbon.pos = P(-20, 15, 50);
        sRibbon.type = 3;
        sRibbon.chr = 5;
        sRibbon.size = kOne;
        sRibbon.prm = Port_Addr(&sPrm);
        sRibbon.anim = Port_Addr(&sAnim);
        BtlTask *ribbon = EftRibbon_Create(&sRibbon);
        EXPECT_TRUE(ribbon);
        const Vec4 end = P(-5, 15, 50);
        EftRibbon_SetEnd(ribbon, &end, 0);
        sDef = EftZapDef{};
        sDef.lifeMin = kOne;
        sDef.fadeOut = kOne;
        sDef.split = kHalf;
        for (int k = 0; k < 3; k++) {
            sDef.widthKey[k] = f32::fromInt(1);
            sDef.radiusKey[k] = f32::fromInt(3);
            sDef.spinKey[k] = F32(0x3D4CCCCD);
        }
        sDef.ptsMin = 3;
        sDef.interval = 2;
        sDef.count = 2;
        sKeys = EftZapKeyTbl{};
        for (int k = 0; k < 3; k++) sKeys.a[k] = sKeys.c[k] = Rgba(60, 220, 60, 200);
        sZap = EftZapInit{};
        sZap.def = Port_Addr(&sDef);
        sZap.keys = Port_Addr(&sKeys);
        sZap.pos = P(15, 15, 50);
        sZap.dir = P(0, 0, 1);
        sZap.dir.w = kZero;
        sZap.size = kOne;
        sZap.objId = 5;
        sZap.type = 3;
        BtlTask *zap = EftZap_Create(&sZap);
        EXPECT_TRUE(zap);
        EXPECT_EQ(EftZap_SetFlag20000(zap), 1);
        return Swing(root);
    }
};

TEST_F(BladePicture, TipColourFadesToBackgroundAtTheBase) {
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) Gs_VramWrite(0, 8, kPsmCt32, static_cast<u32>(x), static_cast<u32>(y), kGrey);
    const std::vector<u8> first = Swing();
    ASSERT_FALSE(first.empty());
    Ot_Draw();
    GsQword *end = Port_Ptr<GsQword>(gDmaCur);
    end->d[0] = Dma_Tag(kDmaTagEnd, 0, 0);
    end->d[1] = 0;
    Port_GsVif1Chain(gDmaBuf[gDmaBufIdx], 1);
    Dma_ResetBuffers();

    std::vector<u8> rgba(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const u32 c = Px(x, y);
            u8 *o = &rgba[(static_cast<size_t>(y) * kW + x) * 4];
            o[0] = static_cast<u8>(c);
            o[1] = static_cast<u8>(c >> 8);
            o[2] = static_cast<u8>(c >> 16);
            o[3] = 255;
        }
    EXPECT_TRUE(Test_WritePng(Test_TempDir("effect-picture") + "/blade.png", kW, kH, rgba.data()));

    // Screen: x = 256 + 8.66 wx, y = 224 - 8.66 wy. The trail spans wx -2.5 .. 5 in the last
    // frames; the tip row lies near y 312, the base near y 237.
    const int x = 270;
    const u32 tip = Px(x, 306), base = Px(x, 239), outside = Px(x, 400);
    EXPECT_EQ(outside, 0x404040u);
    EXPECT_GT(static_cast<int>(tip >> 16 & 0xFF), 0x40 + 40) << std::hex << tip;  // blue added
    EXPECT_GT(tip >> 16 & 0xFF, tip & 0xFF) << std::hex << tip;                    // bluer than red
    for (int sh : {0, 8, 16}) {
        const int d = static_cast<int>(base >> sh & 0xFF) - 0x40;
        EXPECT_LE(d < 0 ? -d : d, 12) << "base " << std::hex << base;
    }
    // The same state again gives the same packets.
    EXPECT_EQ(Swing(), first);
}
// The trail beside a strip ribbon and a lightning effect in front: each shows where it stands,
// the strip only between its ends, and a re-run from a copy of game memory's random state gives
// the same packets.
TEST_F(BladePicture, RibbonStripAndLightningBesideTheTrail) {
    Background();
    std::vector<u32> rand(gRandState, gRandState + kRandStateWords);
    const s32 randIndex = gRandIndex;
    const std::vector<u8> first = SwingWithRibbonAndLightning();
    ASSERT_FALSE(first.empty());
    Present("blade-ribbon-lightning.png");
    auto changed = [](int x, int y) { return Px(x, y) != 0x404040u; };
    // The trail as alone.
    const u32 tip = Px(270, 306);
    EXPECT_GT(tip >> 16 & 0xFF, tip & 0xFF) << std::hex << tip;
    // The strip: coloured along its middle between its ends, untouched past them.
    for (int x = 100; x <= 200; x += 20) EXPECT_TRUE(changed(x, 94)) << x;
    const u32 mid = Px(150, 94);
    EXPECT_GT(mid & 0xFF, mid >> 8 & 0xFF) << "redder than green " << std::hex << mid;
    EXPECT_FALSE(changed(60, 94));
    EXPECT_FALSE(changed(236, 94));
    EXPECT_FALSE(changed(150, 70)) << "above the band";
    // The lightning: some pixel around its origin changed, greener than red.
    int lit = 0;
    for (int y = 60; y < 130; y++)
        for (int x = 340; x < 430; x++) {
            const u32 c = Px(x, y);
            if (c != 0x404040u && (c >> 8 & 0xFF) > (c & 0xFF)) lit++;
        }
    EXPECT_GT(lit, 10);
    // Copy back the random state and run again.
    std::copy(rand.begin(), rand.end(), gRandState);
    gRandIndex = randIndex;
    EXPECT_EQ(SwingWithRibbonAndLightning(), first);
}
}  // namespace
