// End to end: a fighter of character 62 swings its weapon for eight frames; the trail goes
// through the ordering table to the software path and is written as a PNG. The band carries the
// row's colour on the tip side and fades to the background at the base. A re-run from the same
// game state and random state writes the same packets.
#include <cstdlib>
#include <vector>

#include "battle/battle_work.h"
#include "battle/eft_blade.h"
#include "eft_draw_fixture.h"
#include "fake_weapon.h"
#include "gs_mem.h"
#include "port/env.h"
#include "port/gs_core.h"
#include "port/gs_draw_ops.h"
#include "port/gs_entry.h"
#include "port/platform_random.h"
#include "port/settings.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "sys/dma.h"
#include "sys/gfx.h"

namespace {
constexpr int kW = 512, kH = 448;
constexpr u32 kGrey = 0x80404040;

class BladePicture : public EftDrawTest {
protected:
    void SetUp() override {
        EftDrawTest::SetUp();
        Test_ClearSwitches();
        setenv("QOR_GS", "soft", 1);
        setenv("QOR_GS_THREAD", "0", 1);
        setenv("QOR_SETTINGS", "", 1);
        Port_SettingsResetForTest();
        Port_EnvResetForTest();
        Gs_SetDrawOps(nullptr);
        Gs_ResetForTest();
        Port_GsGifChannel(gDmaBuf[gDmaBufIdx], 0, 0);
        gGfx.frame = 1;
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
    std::vector<u8> Swing() {
        BtlTaskList_DestroyRoot();
        BtlTask_ResetForTest();
        Port_Srand(4321);
        BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
        BtlTaskList_AddTail(root, &gEftBladeMgrClass, 0);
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
}  // namespace
