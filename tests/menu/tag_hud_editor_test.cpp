// The tag-team HUD editor: movement steps, clamping on wide and narrow screens, the stored
// offsets and their rounding, resets with the save in one frame, closing without writing, the
// test script's result, and the arrowheads' float bits.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/hub/screen_kit.h"
#include "menu/options/tag_hud_editor.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "support/test_support.h"
#include "sys/pad.h"

namespace {

// Drives the HUD editor through pad 0 and checks panel rectangles, stored settings and drawn
// arrowheads. The fixture points the settings at a temporary file, and Frame turns button bits
// into one editor update whose effect X and Y read back. The clamp, rounding and arrow tests call
// their functions directly instead. The editor, the settings and the pad are global state, so
// SetUp resets them before a test.
f32 I(int v) { return f32::fromInt(v); }

class TagHudEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        dir = Test_TempDir("tag_hud_editor");
        path = dir + "/settings.txt";
        // The old file goes and QOR_SETTINGS is set before the resets, so what is read afterwards
        // comes from this test's empty store and not from an earlier test.
        std::remove(path.c_str());
        setenv("QOR_SETTINGS", path.c_str(), 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        TagHudEditor_ResetForTest();
        memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        TagHudEditor_ResetForTest();
        Test_ClearSwitches();
        Port_SettingsResetForTest();
    }
    static void Frame(u32 pressed, u32 held = 0, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameHeld = held;
        gPad[0].gameRepeat = repeat;
        TagHudEditor_Input();
    }
    static f32 X(int panel) { return TagHudEditor_Rects()[panel].x; }
    static f32 Y(int panel) { return TagHudEditor_Rects()[panel].y; }
    std::string dir, path;
};

TEST_F(TagHudEditorTest, AHeldDirectionSpeedsUpAfterSeventeenFramesAndL2IsFastAtOnce) {
    TagHudEditor_Open();
    const f32 x0 = X(TAG_HUD_SCORE);
    // Opening selects the allies panel, and three steps with R1 reach the score panel; a fourth,
    // further down, wraps back to allies.
    Frame(kGameR1);
    Frame(kGameR1);
    Frame(kGameR1);
    ASSERT_EQ(TagHudEditor_Block(), TAG_HUD_SCORE);
    // frames 1-17 move 2, from frame 18 on 4
    for (int f = 1; f <= 20; f++) {
        const f32 before = Y(TAG_HUD_SCORE);
        Frame(0, kGameDown);
        EXPECT_EQ((Y(TAG_HUD_SCORE) - before).toInt(), f < 18 ? 2 : 4) << "frame " << f;
    }
    Frame(0);  // letting go starts the count again
    f32 before = Y(TAG_HUD_SCORE);
    Frame(0, 0, kGameDown);
    EXPECT_EQ((Y(TAG_HUD_SCORE) - before).toInt(), 2);
    before = X(TAG_HUD_SCORE);
    Frame(0, kGameL2 | kGameRightAlt);  // fast, right from the second direction source
    EXPECT_EQ((X(TAG_HUD_SCORE) - before).toInt(), 8);
    EXPECT_NE(X(TAG_HUD_SCORE), x0);
    // L1 and R1 together leave the selection
    Frame(kGameL1 | kGameR1);
    EXPECT_EQ(TagHudEditor_Block(), TAG_HUD_SCORE);
    Frame(kGameR1);
    EXPECT_EQ(TagHudEditor_Block(), TAG_HUD_ALLIES);
    Frame(kGameL1);
    EXPECT_EQ(TagHudEditor_Block(), TAG_HUD_SCORE);
}

TEST_F(TagHudEditorTest, ClampKeepsPanelsInsideAndRightAndBottomWin) {
    // The left edge also fixes the right one, at 506 - left: 591 on the wide screen and 506 on the
    // narrow one.
    const f32 wideLeft = I(-85), narrowLeft = kZero;
    struct Case {
        f32 left;
        TagHudRect in;
        int x, y;
    };
    // In the first row 700 + 140 passes 591, so x becomes 451; the same 451 on the narrow screen
    // becomes 366. The smallest position there is 6, 70. In the last row -94 and 22 lie below
    // those minimums, which shows that the right and bottom limits are applied last.
    const Case cases[] = {
        {wideLeft, {I(700), I(200), I(140), I(58)}, 506 + 85 - 140, 200},
        {narrowLeft, {I(591 - 140), I(200), I(140), I(58)}, 506 - 140, 200},
        {narrowLeft, {I(-50), I(10), I(80), I(32)}, 6, 70},
        {narrowLeft, {I(0), I(500), I(80), I(32)}, 6, 422 - 32},
        {narrowLeft, {I(0), I(0), I(600), I(400)}, 506 - 600, 422 - 400},  // too large: right and bottom win
    };
    for (const Case &c : cases) {
        TagHudRect r = c.in;
        TagHud_ClampRect(&r, c.left);
        EXPECT_EQ(r.x.toInt(), c.x);
        EXPECT_EQ(r.y.toInt(), c.y);
    }
    // The allies panel pushed against the wide screen's right edge (x 486, offset 559 from its
    // default at left + 12) is clamped again when read back on a 4:3 screen.
    TagHudRect read[TAG_HUD_WIDGETS];
    Port_SettingSave("tag_hud_allies_x", 559);
    TagHud_ReadRects(read, wideLeft);
    EXPECT_EQ(read[TAG_HUD_ALLIES].x.toInt(), 506 + 85 - 105);
    TagHud_ReadRects(read, narrowLeft);
    EXPECT_EQ(read[TAG_HUD_ALLIES].x.toInt(), 506 - 105);
}

TEST_F(TagHudEditorTest, OffsetsRoundHalfAwayFromZero) {
    struct Case {
        u32 delta;
        s32 stored;
    };
    // The halves tell this rounding from others: to even, 0.5 would give 0 and -2.5 would give -2,
    // and truncation would give 1 for 1.5.
    const Case cases[] = {
        {0xBF000000, -1},  // -0.5
        {0x3ECCCCCC, 0},   // 0.4
        {0x3F000000, 1},   // 0.5
        {0xBECCCCCC, 0},   // -0.4
        {0x3FC00000, 2},   // 1.5
        {0xC0200000, -3},  // -2.5
        {0x3F7FFFFF, 1},   // just below 1
    };
    for (const Case &c : cases) EXPECT_EQ(TagHud_Offset(I(100) + F32(c.delta), I(100)), c.stored) << c.delta;
}

TEST_F(TagHudEditorTest, ResetsInTheSaveFrameStoreTheDefaults) {
    Port_SettingSave("tag_hud_allies_x", 30);
    Port_SettingSave("tag_hud_radar_y", -40);
    TagHudEditor_Open();
    TagHudRect def[TAG_HUD_WIDGETS];
    TagHud_DefaultRects(def, Ps_Left());
    EXPECT_EQ((X(TAG_HUD_ALLIES) - def[TAG_HUD_ALLIES].x).toInt(), 30);
    // The reset has to be handled before the save within the frame; in the other order the old 30
    // would be stored.
    Frame(kGameSquare | kGameCross);  // the selected panel (allies) back home, then saved
    EXPECT_FALSE(TagHudEditor_IsOpen());
    EXPECT_EQ(Port_Setting("tag_hud_allies_x", 99), 0);
    EXPECT_EQ(Port_Setting("tag_hud_radar_y", 99), -40);

    TagHudEditor_Open();
    Frame(kGameSelect | kGameCross);  // all four
    EXPECT_EQ(Port_Setting("tag_hud_radar_y", 99), 0);
    // The test never set this key, so the save also writes panels that sit at their default.
    EXPECT_NE(Test_ReadFile(path).find("tag_hud_score_y"), std::string::npos);
}

TEST_F(TagHudEditorTest, TriangleClosesWithoutWritingAndTheNextOpeningReadsTheStore) {
    Port_SettingSave("tag_hud_score_x", 10);
    Port_SettingsWrite();
    const std::string before = Test_ReadFile(path);
    TagHudEditor_Open();
    for (int i = 0; i < 3; i++) Frame(kGameR1);
    Frame(0, kGameRight);
    Frame(kGameTriangle);
    EXPECT_FALSE(TagHudEditor_IsOpen());
    EXPECT_EQ(Port_Setting("tag_hud_score_x", 99), 10);
    EXPECT_EQ(Test_ReadFile(path), before);
    TagHudEditor_Open();
    // 226 is the default 216 plus the stored 10; a step that survived the close would give 228.
    EXPECT_EQ(X(TAG_HUD_SCORE).toInt(), 226);
    EXPECT_EQ(TagHudEditor_RecordDone(), 0);
}

TEST_F(TagHudEditorTest, TheMoveScriptSavesTwentyUnitsOnTwoPanels) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_HUD_EDITOR_TEST=m"});
    // Set again after the switches and ahead of the resets, so the script's save lands in the file
    // read below.
    setenv("QOR_SETTINGS", path.c_str(), 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
    testing::internal::CaptureStderr();
    TagHudEditor_Open();
    // The pad stays idle, so the movement comes from the script; the cap of 120 frames ends the
    // loop if the editor never closes.
    for (int f = 0; f < 120 && TagHudEditor_IsOpen(); f++) Frame(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(TagHudEditor_IsOpen());
    const std::string file = Test_ReadFile(path);
    EXPECT_NE(file.find("tag_hud_allies_x=20"), std::string::npos) << file;
    EXPECT_NE(file.find("tag_hud_targets_y=20"), std::string::npos) << file;
    EXPECT_NE(err.find("tag hud editor: opened\n"), std::string::npos);
    EXPECT_NE(err.find("tag hud editor: saved native settings\n"), std::string::npos);
}

std::vector<u32> sQuad;
// Keeps raw bits, not values, so a comparison catches a difference in the last place; of the four
// colours only the first is kept.
void RecordQuad(f32 x0, f32 y0, f32 x1, f32 y1, f32 x2, f32 y2, f32 x3, f32 y3, u32 c, u32, u32, u32) {
    sQuad = {x0.bits, y0.bits, x1.bits, y1.bits, x2.bits, y2.bits, x3.bits, y3.bits, c};
}

TEST_F(TagHudEditorTest, ArrowheadPointsFollowTheConsoleOrderOfOperations) {
    TagHudEditor_SetQuadForTest(RecordQuad);
    // pointing up, size 3.4 (the editor's centre arrow)
    TrRadarArrow(I(100), I(200), kZero, kMinusOne, F32(0x40599999), 0x11223344);
    // In numbers, 3.4 * 0.7 = 2.38 and 2.38 * 0.857 = 2.04, so the tip is at (100, 196.6) and the
    // base corners are near (102.04, 202.38) and (97.96, 202.38). The last corner is given twice,
    // since the triangle is drawn as a quad.
    const f32 size = F32(0x40599999), k = F32(0x3F5B645A), s7 = F32(0x3F333333);
    const f32 ax = kZero * s7, ay = kMinusOne * s7;
    const std::vector<u32> want = {
        (I(100) + size * kZero * k).bits,       (I(200) + size * kMinusOne).bits,
        (I(100) + size * (-ay - ax) * k).bits,  (I(200) + size * (ax - ay)).bits,
        (I(100) + size * (ay - ax) * k).bits,   (I(200) + size * (-ax - ay)).bits,
        (I(100) + size * (ay - ax) * k).bits,   (I(200) + size * (-ax - ay)).bits,
        0x11223344};
    EXPECT_EQ(sQuad, want);
    // a zero direction points up too
    const std::vector<u32> up = sQuad;
    TrRadarArrow(I(100), I(200), kZero, kZero, size, 0x11223344);
    EXPECT_EQ(sQuad, up);
    // a diagonal: the tip lies on the unit direction scaled by 0.857 in x
    TrRadarArrow(kZero, kZero, I(3), I(4), I(10), 0);
    // The direction 3, 4 has length 5, so the tip lies 10 * 0.6 * 0.857 = 5.14 across and 10 * 0.8
    // = 8 down.
    EXPECT_EQ(sQuad[0], (I(10) * (I(3) / I(5)) * k).bits);
    EXPECT_EQ(sQuad[1], (I(10) * (I(4) / I(5))).bits);
}

}  // namespace
