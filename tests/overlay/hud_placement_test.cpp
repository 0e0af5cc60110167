// HUD placement: the offsets as loaded from the settings, the ids the table answers for, the
// drag limits, and the editor on a headless overlay (what it saves and when).
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/video.h"
#include "port/overlay/hud_placement.h"
#include "port/overlay/overlay_hud.h"
#include "settings_fakes.h"

namespace {
using namespace settings_test;
using overlay_test::gW;

// Saves in the order they were made, as (setting name, packed offset). The hook set in
// HudEditor::SetUp fills it, and the same SetUp empties it, so the counts below are per test.
std::vector<std::pair<std::string, int>> gSaves;

// The settings and the placement table keep their values between calls, so both are reset before
// and after each test. The variable is changed before Port_EnvResetForTest in both directions, and
// TearDown puts things back in the opposite order.
class HudOffsets : public testing::Test {
protected:
    void SetUp() override {
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        HudPlacement_ResetForTest();
    }
    void TearDown() override {
        HudPlacement_ResetForTest();
        Port_SettingsResetForTest();
        unsetenv("QOR_SETTINGS");
        Port_EnvResetForTest();
    }
};

// With present false nothing is saved before the read, and stored is ignored.
struct LoadCase {
    bool present;
    int stored, x, y;
};
class HudOffsetLoad : public HudOffsets, public testing::WithParamInterface<LoadCase> {};
TEST_P(HudOffsetLoad, StoredValuesAreClampedOnLoad) {
    if (GetParam().present) Port_SettingSave("hud_pos_clock", GetParam().stored);
    // 99 is no row's expected value, so a call that left its outputs untouched would fail.
    int x = 99, y = 99;
    Port_HudGetOffset(HUD_PLACE_CLOCK, &x, &y);
    EXPECT_EQ(x, GetParam().x);
    EXPECT_EQ(y, GetParam().y);
}
// Two 10-bit fields, each holding the offset plus 512: 1048575 is 2^20 - 1, both fields 1023, and
// 1023 - 512 = 511. A stored 0 is therefore -512, -512 and not "unmoved". Values outside the 20
// bits read as the nearer end: -7 and INT_MIN as 0, INT_MAX as 1048575.
INSTANTIATE_TEST_SUITE_P(Table, HudOffsetLoad,
                         testing::Values(LoadCase{false, 0, 0, 0}, LoadCase{true, 0, -512, -512},
                                         LoadCase{true, 1048575, 511, 511}, LoadCase{true, -7, -512, -512},
                                         LoadCase{true, INT_MIN, -512, -512}, LoadCase{true, INT_MAX, 511, 511},
                                         LoadCase{true, HudPlacement_Pack(10, -20), 10, -20}));

TEST_F(HudOffsets, LoadedOnceForTheProcess) {
    // The first read fixes the offsets. The later save of 50, 50 changes the setting but not the
    // answer, which stays 3, 4 until HudPlacement_ResetForTest.
    Port_SettingSave("hud_pos_gauge2", HudPlacement_Pack(3, 4));
    int x, y;
    Port_HudGetOffset(HUD_PLACE_GAUGE_2, &x, &y);
    Port_SettingSave("hud_pos_gauge2", HudPlacement_Pack(50, 50));
    Port_HudGetOffset(HUD_PLACE_GAUGE_2, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
}

class HudOffsetIds : public HudOffsets, public testing::WithParamInterface<int> {};
TEST_P(HudOffsetIds, IdsOutsideTheTableGiveNoOffset) {
    int x = 99, y = 99;
    Port_HudGetOffset(GetParam(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // The packed answer for a foreign id is the code of offset 0, 0. A plain 0 would unpack to
    // -512, -512.
    EXPECT_EQ(HudPlacement_Packed(static_cast<HudPlacement>(GetParam())), kHudPlaceZero);
}
// Id 0 names no element, and HUD_PLACE_COUNT is the first number past the last one.
INSTANTIATE_TEST_SUITE_P(Table, HudOffsetIds, testing::Values(0, -1, HUD_PLACE_COUNT, 1000, INT_MIN, INT_MAX));

TEST(HudPlacementTable, EveryElementHasAKeyLabelsAndAPointOnScreen) {
    // Starts at 1 because id 0 has no element.
    for (int i = 1; i < HUD_PLACE_COUNT; i++) {
        const HudPlacementItem &item = HudPlacement_Item(static_cast<HudPlacement>(i));
        EXPECT_TRUE(item.key[0]) << i;
        for (const char *label : item.label) EXPECT_TRUE(label[0]) << i;
        // Points are in picture units, 512 wide and 448 high, with both edges allowed.
        EXPECT_TRUE(item.x >= 0 && item.x <= 512 && item.y >= 0 && item.y <= 448) << i;
    }
    EXPECT_STREQ(HudPlacement_Item(HUD_PLACE_CLOCK).key, "clock");
    EXPECT_STREQ(HudPlacement_Item(HUD_PLACE_SPARRING).key, "spar");
    EXPECT_STREQ(HudPlacement_Item(HUD_PLACE_COUNT).key, "");
}

// A drag of dx, dy display pixels at sx, sy pixels per picture unit, and the offset in units
// expected from it.
struct DragCase {
    HudPlacement id;
    float dx, dy, sx, sy;
    int x, y;
};
class HudDrag : public testing::TestWithParam<DragCase> {};
TEST_P(HudDrag, TheReferencePointStaysOnScreen) {
    const DragCase &c = GetParam();
    EXPECT_EQ(HudPlacement_DragTo(c.id, 0, 0, c.dx, c.dy, c.sx, c.sy), HudPlacement_Pack(c.x, c.y));
}
// The limits come from the element's own point. The clock's rows fit a point at 256, 25: x may
// move 256 either way, y from -25 up to 423, since 25 + 423 = 448. Sparring stops at 32 down,
// which puts its point at y 416. Inside the limits the move is pixels over scale: 40 / 2 = 20.
INSTANTIATE_TEST_SUITE_P(Table, HudDrag,
                         testing::Values(DragCase{HUD_PLACE_CLOCK, -5000, 0, 2, 2, -256, 0},
                                         DragCase{HUD_PLACE_CLOCK, 0, 5000, 2, 2, 0, 423},
                                         DragCase{HUD_PLACE_CLOCK, 5000, -5000, 2, 2, 256, -25},
                                         DragCase{HUD_PLACE_CLOCK, 40, 0, 2, 1.5f, 20, 0},
                                         DragCase{HUD_PLACE_CLOCK, -3, 0, 2, 2, -1, 0},  // truncated toward 0
                                         DragCase{HUD_PLACE_SPARRING, 0, 5000, 1, 1, 0, 32}));

// ---- the editor ----
class HudEditor : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        HudPlacement_ResetForTest();
        gSaves.clear();
        // The lambda captures nothing, so it records into the file-level list.
        HudPlacement_SetSaveForTest([](const char *name, int value) { gSaves.emplace_back(name, value); });
        // The scale follows from the 512 x 448 picture: 1024 / 512 = 2 and 672 / 448 = 1.5. A 40
        // pixel drag to the right is thus 20 units.
        gUiPresentX = 128, gUiPresentY = 0, gUiPresentW = 1024, gUiPresentH = 672;  // 2 x 1.5 per unit
        gW.menuMode = 0;
        HudPlacement_SetEditorOpen(true);
        Frames(3);
    }
    void TearDown() override {
        HudPlacement_ResetForTest();
        gUiPresentX = gUiPresentY = gUiPresentW = gUiPresentH = 0;
        Port_SettingsResetForTest();
        unsetenv("QOR_SETTINGS");
        Port_EnvResetForTest();
        SettingsTest::TearDown();
    }
    // The element combo sits left of "Reset element".
    void Choose(const char *label) {
        const Seen *reset = Find("Reset element");
        ASSERT_NE(reset, nullptr);
        // 40 pixels left of the button, at half its height, lands on the combo. Moving the button
        // or the combo breaks each test that calls Choose.
        MouseTo(reset->x0 - 40, (reset->y0 + reset->y1) / 2);
        Frames();
        Button(true);
        Frames();
        // Press and release fall in separate frames so that the interface sees a click; the frames
        // after it let the list open before the label is looked up.
        Button(false);
        Frames(2);
        ASSERT_NE(Find(label), nullptr) << label;
        ASSERT_TRUE(Click(label)) << label;
    }
};

TEST_F(HudEditor, ReleasingADragSavesOnceAndChoosingSavesNothing) {
    Choose("Battle timer");
    EXPECT_TRUE(gSaves.empty());
    ASSERT_TRUE(Drag("hud-handle", 40, 0, 3));
    // One save for a drag spread over several frames: the release writes, the steps between do
    // not.
    ASSERT_EQ(gSaves.size(), 1u);
    EXPECT_EQ(gSaves[0].first, "hud_pos_clock");
    EXPECT_EQ(gSaves[0].second, HudPlacement_Pack(20, 0));
    int x, y;
    Port_HudGetOffset(HUD_PLACE_CLOCK, &x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 0);
    Choose("P1 gauges");
    EXPECT_EQ(gSaves.size(), 1u);
}

TEST_F(HudEditor, TheMoveIsLiveBeforeTheRelease) {
    Choose("Battle timer");
    const Seen *h = Find("hud-handle");
    ASSERT_NE(h, nullptr);
    MouseTo((h->x0 + h->x1) / 2, (h->y0 + h->y1) / 2);
    Frames();
    Button(true);
    Frames();
    // 4000 pixels are 2000 units, far past the edge, so the offset stops at -256 with the clock's
    // point on the left border.
    MouseTo((h->x0 + h->x1) / 2 - 4000, (h->y0 + h->y1) / 2);
    Frames(2);
    int x, y;
    Port_HudGetOffset(HUD_PLACE_CLOCK, &x, &y);
    EXPECT_EQ(x, -256);
    EXPECT_TRUE(gSaves.empty());
    Button(false);
    Frames();
    EXPECT_EQ(gSaves.size(), 1u);
}

TEST_F(HudEditor, ResetSavesTheZeroOffsetEvenWhenUnmoved) {
    // Nothing was chosen, so this also shows that the editor opens on the first gauge.
    ASSERT_TRUE(Click("Reset element"));
    ASSERT_EQ(gSaves.size(), 1u);
    EXPECT_EQ(gSaves[0].first, "hud_pos_gauge1");
    EXPECT_EQ(gSaves[0].second, kHudPlaceZero);
}

TEST_F(HudEditor, DoneClosesTheEditor) {
    ASSERT_TRUE(Click("Done"));
    EXPECT_FALSE(HudPlacement_EditorOpen());
    Frames();
    EXPECT_EQ(Find("Reset element"), nullptr);
}

TEST_F(HudEditor, APictureTooSmallLeavesOutOnlyTheHandle) {
    // 20 pixels for 512 units leave no room for a handle; the editor's own window does not depend
    // on the picture's size.
    gUiPresentW = 20;
    Frames(2);
    EXPECT_EQ(Find("hud-handle"), nullptr);
    EXPECT_NE(Find("Reset element"), nullptr);
}

}  // namespace
