#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx_fixture.h"

namespace {
constexpr f32 k128 = F32(0x43000000);
constexpr f32 k255 = F32(0x437F0000);
constexpr f32 kOneSecond = F32(0x3F800000);

class FadeTest : public GfxTest {};

// The RGBAQ of the colour fade's sprite, when one was drawn.
std::vector<u64> SpriteColours(const PktFrame &f) { return f.WritesTo(kGsRgbaq); }

TEST_F(FadeTest, ColourFadeOutStepsToCoveredAndStops) {
    ColorFade_StartOut(0, 0, 0, 20);
    EXPECT_EQ(gColorFade.step, 6);
    EXPECT_EQ(gColorFade.alpha, 0);
    EXPECT_TRUE(ColorFade_IsFadingOut());
    for (int i = 1; i <= 23; i++) {
        ColorFade_Update();
        EXPECT_EQ(gColorFade.alpha, 6 * i) << "update " << i;
        EXPECT_EQ(gColorFade.flags, kColorFadeOut);
    }
    EXPECT_EQ(gColorFade.alpha, 138);
    ColorFade_Update();
    EXPECT_EQ(gColorFade.flags, kColorFadeOutDone);
    EXPECT_EQ(gColorFade.alpha, 138);
    EXPECT_TRUE(ColorFade_IsOutDone());
    EXPECT_FALSE(ColorFade_IsFadingOut());
    // The level drawn never passes 128.
    ColorFade_Draw();
    EXPECT_EQ(gColorFade.a, 128);
    EXPECT_EQ(SpriteColours(Pending()), (std::vector<u64>{0x80000000}));
}

TEST_F(FadeTest, ColourFadeInClearsAndReportsDone) {
    ColorFade_StartIn(10, 20, 30, 8);
    EXPECT_EQ(gColorFade.alpha, 128);
    EXPECT_EQ(gColorFade.step, 16);
    int updates = 0;
    while (!ColorFade_IsInDone() && updates < 100) {
        ColorFade_Update();
        updates++;
    }
    EXPECT_EQ(updates, 9);  // eight steps to 0, then the update that finds it there
    EXPECT_EQ(gColorFade.flags, kColorFadeInDone);
}

TEST_F(FadeTest, ColourFadeInOverLongCountsNeverEnds) {
    ColorFade_StartIn(0, 0, 0, 200);
    EXPECT_EQ(gColorFade.step, 0);
    for (int i = 0; i < 1000; i++) ColorFade_Update();
    EXPECT_TRUE(ColorFade_IsFadingIn());
    EXPECT_EQ(gColorFade.alpha, 128);
}

TEST_F(FadeTest, ColourFadeWithoutFramesTakesWholeSteps) {
    ColorFade_StartOut(0, 0, 0, 0);  // would divide by zero on the console
    EXPECT_EQ(gColorFade.step, 128);
    ColorFade_Update();
    ColorFade_Update();
    EXPECT_FALSE(ColorFade_IsOutDone());
    ColorFade_Update();
    EXPECT_TRUE(ColorFade_IsOutDone());
    ColorFade_StartIn(0, 0, 0, -5);
    EXPECT_EQ(gColorFade.step, 128);
}

TEST_F(FadeTest, ColourFadeDrawsOneSpriteOverTheScreen) {
    ColorFade_StartOut(0x10, 0x20, 0x30, 4);
    ColorFade_Draw();  // alpha 0: nothing
    EXPECT_EQ(Used(), 0u);
    ColorFade_Update();
    ColorFade_Draw();
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    // The default environment, then the fade's own block.
    ASSERT_EQ(f.packets.size(), 3u);
    EXPECT_EQ(f.packets[1].writes, (std::vector<PktWrite>{{kGsAlpha_1, 0x44}, {kGsTest_1, 0x30000}}));
    EXPECT_EQ(f.packets[1].eop, 0u);
    std::vector<PktWrite> sprite = {{kGsPrim, 0x46},
                                       {kGsRgbaq, 0x20302010},
                                       {kGsXyz2, 0x72007000},
                                       {kGsXyz2, 0x8E009000}};
    EXPECT_EQ(f.packets[2].writes, sprite) << Pkt_Describe(f.packets[2].writes);
    EXPECT_EQ(gColorFade.a, 32);
}

// Slot fades ------------------------------------------------------------------------------------

void SetColours(int slot, f32 alphaA, f32 alphaB) {
    gFadeColors[slot][0] = {k255, kZero, kZero, alphaA};
    gFadeColors[slot][1] = {k255, kZero, kZero, alphaB};
}

TEST_F(FadeTest, SlotFadeRunsThirtyStepsThenGoesIdle) {
    SetColours(0, k128, kZero);
    Fade_Start(0, 0, kOneSecond);  // steps once itself
    EXPECT_EQ(gFade[0].flags, kFadeDir0);
    EXPECT_EQ(gFade[0].color.w.bits, k128.bits);
    int updates = 0;
    while (!Fade_IsDone(0) && updates < 100) {
        Gfx_BeginFrame();
        updates++;
    }
    EXPECT_EQ(updates, 29);  // with the start's own step: 30
    EXPECT_EQ(gFade[0].flags, kFadeDir0 | kFadeDone);
    EXPECT_TRUE(Fade_IsActive(0));
    Fade_DrawScreen();
    EXPECT_NE(Used(), 0u);  // still drawn, with the value of the step before
    Dma_ResetBuffers();
    Gfx_BeginFrame();
    EXPECT_EQ(gFade[0].color.w.bits, 0u);
    EXPECT_FALSE(Fade_IsActive(0));
    EXPECT_TRUE(Fade_IsDone(0));
    Fade_DrawScreen();
    EXPECT_EQ(Used(), 0u);
}

TEST_F(FadeTest, SlotFadeThatEndsCoveredStaysUntilReset) {
    SetColours(1, kZero, k128);
    Fade_Start(1, 0, kOneSecond);
    for (int i = 0; i < 40; i++) Fade_UpdateAll();
    EXPECT_EQ(gFade[1].color.w.bits, k128.bits);
    EXPECT_TRUE(Fade_IsActive(1));
    EXPECT_TRUE(Fade_IsDone(1));
    Fade_Reset(1);
    EXPECT_FALSE(Fade_IsActive(1));
    EXPECT_EQ(gFade[1].ramp.state, -1);
}

TEST_F(FadeTest, DirectionOneRunsFromBToA) {
    SetColours(0, k128, kZero);
    Fade_Start(0, 1, kOneSecond);
    EXPECT_EQ(gFade[0].flags, kFadeDir1);
    EXPECT_EQ(gFade[0].from.w.bits, 0u);
    EXPECT_EQ(gFade[0].to.w.bits, k128.bits);
    EXPECT_EQ(gFade[0].delta.w.bits, k128.bits);
}

TEST_F(FadeTest, PausedSlotsNeitherColourNorStep) {
    SetColours(0, k128, kZero);
    Fade_Start(0, 0, kOneSecond);
    Fade_UpdateAll();
    Fade_PauseAll(1);
    EXPECT_TRUE(Fade_IsPaused(0));
    EXPECT_FALSE(Fade_IsPaused(1));  // idle slots are not marked
    Fade before = gFade[0];
    for (int i = 0; i < 10; i++) Fade_UpdateAll();
    EXPECT_EQ(memcmp(&before, &gFade[0], sizeof before), 0);
    Fade_Pause(0, 0);
    Fade_UpdateAll();
    EXPECT_NE(gFade[0].color.w.bits, before.color.w.bits);
}

TEST_F(FadeTest, SlotRectangleCoversTheScreenInSixteenStrips) {
    SetColours(0, k128, kZero);
    Fade_Start(0, 0, kOneSecond);
    Fade_DrawRect(&gFade[0]);
    PktFrame f = Pending();
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.packets.size(), 3u);
    EXPECT_EQ(f.packets[0].writes.size(), 12u);  // the default environment
    std::vector<PktWrite> regs = {{kGsTest_1, 0x30000},
                                     {kGsZbuf_1, 0x1310000E0ull},
                                     {kGsPrim, 0x46},
                                     {kGsRgbaq, 0x3F800000800000FFull}};
    EXPECT_EQ(f.packets[1].writes, regs) << Pkt_Describe(f.packets[1].writes);
    const PktGif &strips = f.packets[2];
    ASSERT_EQ(strips.writes.size(), 32u);
    for (u32 i = 0; i < 16; i++) {
        EXPECT_EQ(strips.writes[2 * i].value, (0x7000 + 512 * i) | 0x7200ull << 16);
        EXPECT_EQ(strips.writes[2 * i + 1].value, (0x7200 + 512 * i) | 0x8E00ull << 16);
    }
    // Slot 2 is drawn only on request.
    Dma_ResetBuffers();
    EXPECT_EQ(Fade_DrawSlot2(), 0);
    Fade_DrawScreen();
    EXPECT_NE(Used(), 0u);
}

TEST_F(FadeTest, InitAndResetIdleEverySlot) {
    SetColours(0, k128, kZero);
    SetColours(2, k128, kZero);
    Fade_Start(0, 0, kOneSecond);
    Fade_Start(2, 0, kOneSecond);
    Fade_ResetAll();
    for (int i = 0; i < kFadeSlots; i++) {
        EXPECT_FALSE(Fade_IsActive(i));
        EXPECT_EQ(gFade[i].ramp.state, -1);
    }
    Fade_Start(2, 0, kOneSecond);
    Fade_Init();
    EXPECT_FALSE(Fade_IsActive(2));
    EXPECT_EQ(gFade[0].color.w.bits, 0u);
}
}  // namespace
