// Menu layout: the page stack and its default parts, the markers each change emits, the clip
// placement rules as a table, measured extents and moving clips; the marker codes the game and the
// renderer share (roster anchors through the renderer's own parser).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gs/draw/gs_draw.h"
#include "port/core/env.h"
#include "port/gs/gpu_services.h"
#include "port/overlay/gs_marker.h"
#include "port/overlay/menu_parts.h"
#include "port/overlay/overlay.h"

namespace {

// Marker codes in the order they were emitted since the last Take or SetUp.
std::vector<int> gCodes;

class MenuLayout : public testing::Test {
protected:
    void SetUp() override {
        PortMenu_ResetForTest();
        // The list is cleared after the reset and the sink, so a marker sent while setting up
        // would not reach the test's first Take.
        PortMenu_SetMarkerSinkForTest([](int code) { gCodes.push_back(code); });
        gCodes.clear();
    }
    void TearDown() override {
        PortMenu_ResetForTest();
        PortMenu_SetMarkerSinkForTest(nullptr);
    }
    // Returns the markers so far and empties the list, so each expectation covers just the calls
    // since the previous Take. A test that does not care about some markers calls it and drops the
    // result.
    static std::vector<int> Take() {
        std::vector<int> out;
        out.swap(gCodes);
        return out;
    }
};

TEST(GsMarkerCodes, RosterAnchorPacksAndTheRenderersParserReadsItBack) {
    const u32 code = GsMarker_RosterPack({3, 1, 2048, GsMarker_RosterLineY(224)});
    // The fields from the top: 5 in the high four bits, slot 3 in the next four, side 1 in bit 23,
    // x in 12 bits from bit 11, y in the low 11. So 0x50000000 + 0x03000000 + 0x00800000 +
    // 0x00400000 (2048 << 11) + 0x3FF (1023) = 0x53C003FF.
    EXPECT_EQ(code, 0x53C003FFu);
    const GsRosterAnchor a = GsMarker_RosterUnpack(code);
    EXPECT_EQ(a.slot, 3);
    EXPECT_EQ(a.side, 1);
    EXPECT_EQ(a.x, 2048);
    EXPECT_EQ(a.y, 1023);

    // The renderer keeps its anchors between calls, so they are emptied first; otherwise one left
    // by an earlier test could answer for this one.
    GsGpu_Native(kGsMarkerRosterClear);
    GsGpu_Native(code);
    float x = -1, y = -1;
    ASSERT_EQ(Port_TagRenderAllyAnchor(1, 3, &x, &y), 1);
    // The renderer gives the anchor as fractions of the field ranges, 4095 for x and 2047 for y.
    // Multiplying back and adding 0.5 rounds to the packed integer despite float error.
    EXPECT_EQ(static_cast<int>(x * 4095.0f + 0.5f), 2048);
    EXPECT_EQ(static_cast<int>(y * 2047.0f + 0.5f), 1023);
    EXPECT_EQ(Port_TagRenderAllyAnchor(0, 3, &x, &y), 0) << "the other side holds no anchor";
    // Slots above 9 are dropped by the renderer; the clear code empties every side.
    GsGpu_Native(GsMarker_RosterPack({12, 0, 5, 5}));
    EXPECT_EQ(Port_TagRenderAllyAnchor(0, 12, &x, &y), 0);
    GsGpu_Native(kGsMarkerRosterClear);
    EXPECT_EQ(Port_TagRenderAllyAnchor(1, 3, &x, &y), 0);
}

// The codes are written as plain numbers because the game and the renderer share them: changing
// one on a single side would make the other read a different part.
struct PartCode {
    int part;
    u32 code;
};
class MenuPartCodes : public testing::TestWithParam<PartCode> {};
TEST_P(MenuPartCodes, EachPartHasItsMarker) { EXPECT_EQ(GsMarker_MenuPartCode(GetParam().part), GetParam().code); }
// The codes do not follow one another by kind of part, so each pair is spelled out. The last row
// passes a bare 40 and still gets a code, 74.
INSTANTIATE_TEST_SUITE_P(Map, MenuPartCodes,
                         testing::Values(PartCode{PORT_MENU_NONE, 19}, PartCode{PORT_MENU_CENTER, 34},
                                         PartCode{PORT_MENU_FILL, 35}, PartCode{PORT_MENU_CENTER_FREE, 44},
                                         PartCode{PORT_MENU_FOOTER_LEFT, 53}, PartCode{PORT_MENU_FOOTER_RIGHT, 54},
                                         PartCode{PORT_MENU_SPLIT, 47}, PartCode{PORT_MENU_PAGE_EDGE_TOP, 48},
                                         PartCode{PORT_MENU_PAGE_LIST, 49}, PartCode{PORT_MENU_CENTER_NUDGE, 51},
                                         PartCode{PORT_MENU_LEFT_UP, 52}, PartCode{40, 74}));

TEST_F(MenuLayout, EnteringAScreenEmitsItsDefaultPartOnce) {
    Port_MenuPage(5);
    EXPECT_EQ(Take(), std::vector<int>{34});
    EXPECT_EQ(Port_UpdateMenuScreen(), 5);
    Port_MenuPage(5);
    EXPECT_TRUE(Take().empty()) << "the same screen again changes nothing";
    Port_MenuPage(0);
    // Leaving the last screen emits the code of PORT_MENU_NONE, 19.
    EXPECT_EQ(Take(), std::vector<int>{19});
    EXPECT_EQ(Port_MenuPartNow(), PORT_MENU_NONE);
    EXPECT_EQ(Port_MenuFooter(1), -1) << "no screen: no footer";
    EXPECT_TRUE(Take().empty());
}

TEST_F(MenuLayout, ANinthNestedScreenIsNotPushedAndLeavingReturnsToTheSeventh) {
    // Eight nested screens stack 0 and the first seven; the ninth (38) becomes current without a
    // push, so leaving it returns to the seventh entered (42, a fill screen).
    const int screens[] = {1, 2, 13, 14, 18, 20, 42, 3, 38};
    // Entering 3 pushes 42 into the last free place, and the stack then holds 0, 1, 2, 13, 14, 18,
    // 20 and 42. Entering 38 finds it full, so 3 is not remembered and leaving 38 skips over it.
    for (int s : screens) Port_MenuPage(s);
    EXPECT_EQ(Port_MenuPartNow(), PORT_MENU_PAGE_TOP);
    // Drops the nine screens' own markers so that the next Take holds just the one from leaving.
    Take();
    Port_MenuPage(0);
    EXPECT_EQ(Take(), std::vector<int>{static_cast<int>(GsMarker_MenuPartCode(PORT_MENU_FILL))}) << "screen 42";
}

TEST_F(MenuLayout, FillOnTheShopScreenEmits35ThenItsPageTopCode) {
    Port_MenuPage(38);
    // This 42 is the marker code of the page-top part, not the screen numbered 42 in the test
    // above.
    EXPECT_EQ(Take(), std::vector<int>{42});
    Port_MenuFill(1);
    EXPECT_EQ(Take(), std::vector<int>{35});
    // Ending the fill goes back to the screen's default part, so 42 is emitted again.
    Port_MenuFill(0);
    EXPECT_EQ(Take(), std::vector<int>{42});
}

TEST_F(MenuLayout, DuelScreenAddsTheWideFillToEveryPartButNone) {
    Port_MenuPage(16);
    // On this screen a part's marker is followed by 50, in that order; the fill and the footer
    // below get the same pair.
    EXPECT_EQ(Take(), (std::vector<int>{41, 50}));
    Port_MenuFill(1);
    EXPECT_EQ(Take(), (std::vector<int>{35, 50}));
    // Port_MenuFooter returns the part it replaces, here the fill set just before. Callers can use
    // that value to put the part back.
    EXPECT_EQ(Port_MenuFooter(0), PORT_MENU_FILL);
    EXPECT_EQ(Take(), (std::vector<int>{53, 50}));
    Port_MenuPart(PORT_MENU_NONE);
    // PORT_MENU_NONE is the exception: 19 goes out alone, without the 50.
    EXPECT_EQ(Take(), std::vector<int>{19});
}

TEST_F(MenuLayout, FreeAndMovieEmitOnlyOnChange) {
    // Port_MenuFree returns the previous setting, so the three calls give 0, 1, 1. The second one
    // changes nothing and emits nothing, which leaves 45 for on and 46 for off.
    EXPECT_EQ(Port_MenuFree(1), 0);
    EXPECT_EQ(Port_MenuFree(1), 1);
    EXPECT_EQ(Port_MenuFree(0), 1);
    EXPECT_EQ(Take(), (std::vector<int>{45, 46}));
    Port_MenuPage(3);
    Take();
    // 1 moves the part to the left, 2 to the right, and 0 returns to the centred one.
    Port_MenuMovie(1);
    EXPECT_EQ(Port_MenuPartNow(), PORT_MENU_LEFT_ALL);
    Port_MenuMovie(2);
    EXPECT_EQ(Port_MenuPartNow(), PORT_MENU_RIGHT_ALL);
    Port_MenuMovie(0);
    EXPECT_EQ(Port_MenuPartNow(), PORT_MENU_CENTER_ALL);
    EXPECT_EQ(Port_MenuMessageX(1), 0);
}

// One question to the placement rules. top is 1 for a clip of the page itself and 0 for a child of
// another clip. The answer is a part, -1 to keep the current part, or -2 when the name does not
// settle it and the clip's extent has to be measured.
struct ClipCase {
    const char *what;
    int screen;
    const char *name;
    int x, top;
    int part;
    int duelPanel = 0;
};
class MenuClipRules : public MenuLayout, public testing::WithParamInterface<ClipCase> {};
TEST_P(MenuClipRules, PlacesTheClip) {
    const ClipCase &c = GetParam();
    // Screen 0 means that no page is entered at all, which is the state SetUp leaves.
    if (c.screen) Port_MenuPage(c.screen);
    Port_MenuDuelSettings(c.duelPanel);
    EXPECT_EQ(Port_MenuClipPart(c.name, c.x, c.top), c.part) << c.what;
}
// The rows come in pairs that differ in one condition. The price on 38 moves as a top clip but not
// as a child; on 30 the message goes left at x 64 and not at 65; "mc_title" goes left on 3 but not
// on 1 or 54. On screen 3 the ending "_l" or "_r" chooses the side, except for the single and mask
// names and for a name that is nothing but the ending.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuClipRules,
    testing::Values(ClipCase{"backgrounds fill", 5, "mc_bg_x", 0, 0, PORT_MENU_FILL},
                    ClipCase{"no screen", 0, "mc_bg_x", 0, 1, -1},
                    ClipCase{"null name", 5, nullptr, 0, 1, -1},
                    ClipCase{"shop price", 38, "mc_pay_num_1", 0, 1, PORT_MENU_RIGHT_ALL},
                    ClipCase{"shop price, child", 38, "mc_pay_num_1", 0, 0, -1},
                    ClipCase{"select left", 3, "mc_chara_l", 0, 0, PORT_MENU_LEFT_ALL},
                    ClipCase{"select right", 3, "mc_chara_r", 0, 1, PORT_MENU_RIGHT_ALL},
                    ClipCase{"select single", 3, "mc_single_chara_l", 0, 1, -1},
                    ClipCase{"select mask", 3, "mc_face_mask_r", 0, 1, -1},
                    ClipCase{"two characters", 3, "_l", 0, 1, -1},
                    ClipCase{"duel, unruled top", 16, "mc_anything", 0, 1, PORT_MENU_PAGE},
                    ClipCase{"duel, unruled child", 16, "mc_anything", 0, 0, -1},
                    ClipCase{"duel set, panel open", 16, "mc_set_a", 0, 1, PORT_MENU_CENTER_ALL, 1},
                    ClipCase{"duel set, panel shut", 16, "mc_set_a", 0, 1, PORT_MENU_LEFT_ALL, 0},
                    ClipCase{"message left", 30, "mc_message_text", 64, 1, PORT_MENU_LEFT_ALL},
                    ClipCase{"message not left", 30, "mc_message_text", 65, 1, -1},
                    ClipCase{"online message", 52, "mc_message_text", 200, 1, PORT_MENU_LEFT_ALL},
                    ClipCase{"online other", 52, "mc_title_x", 0, 1, -1},
                    ClipCase{"main menu guide", 2, "mc_guide_a", 0, 0, PORT_MENU_RIGHT_ALL},
                    ClipCase{"title plate", 1, "mc_menu_plate_1", 0, 0, PORT_MENU_CENTER_ALL},
                    ClipCase{"title other", 1, "mc_title", 0, 1, -1},
                    ClipCase{"tournament arrow", 20, "mc_yajirusi_l", 0, 0, PORT_MENU_CENTER},
                    ClipCase{"tournament child", 20, "mc_timer", 0, 0, -1},
                    ClipCase{"tournament timer", 20, "mc_timer", 0, 1, PORT_MENU_RIGHT_ALL},
                    ClipCase{"tournament flyer", 20, "mc_world_chirashi", 0, 1, PORT_MENU_CENTER_FREE},
                    ClipCase{"board day point", 32, "mc_point_plate", 0, 1, PORT_MENU_CENTER_NUDGE},
                    ClipCase{"board day portrait", 32, "mc_chara_pt_plate", 0, 1, PORT_MENU_LEFT_UP},
                    ClipCase{"viewer base measured", 17, "mc_ch_base_1", 0, 1, -2},
                    ClipCase{"guide measured", 30, "mc_guide_1", 0, 1, -2},
                    ClipCase{"shop plate mark", 38, "menu_plate_2", 0, 1, PORT_MENU_LEFT_ALL},
                    ClipCase{"title on 54 not left", 54, "mc_title", 0, 1, -1},
                    ClipCase{"title on 3", 3, "mc_title", 0, 1, PORT_MENU_LEFT_ALL},
                    ClipCase{"waterfall child", 13, "mc_taki_2", 0, 0, PORT_MENU_FILL},
                    ClipCase{"options layout child", 39, "mc_layout_2", 0, 0, PORT_MENU_CENTER_ALL}));

TEST_F(MenuLayout, UnderAFooterEveryClipKeepsThePart) {
    Port_MenuPage(38);
    Port_MenuFooter(1);
    // Without the footer these names do get parts: the background fills on screen 5, and the price
    // goes right on 38.
    EXPECT_EQ(Port_MenuClipPart("mc_bg_x", 0, 1), -1);
    EXPECT_EQ(Port_MenuClipPart("mc_pay_num_1", 0, 1), -1);
}

// Left and right edge of a measured clip, and the part it should get.
struct Extent {
    int x0, x1, part;
};
class MenuClipPlace : public testing::TestWithParam<Extent> {};
TEST_P(MenuClipPlace, PlacesTheExtent) {
    EXPECT_EQ(Port_MenuClipPlace(GetParam().x0, GetParam().x1), GetParam().part)
        << GetParam().x0 << ".." << GetParam().x1;
}
// A clip near one edge of the picture goes to that side: 10 counts as near the left and 16 does
// not, 500 as near the right and 496 does not. Near both (0..511) it keeps its part. Near neither,
// it is centred if it spans the middle (100..300) and otherwise goes to its half (100..200 left,
// 300..400 right). Reversed edges give -1.
INSTANTIATE_TEST_SUITE_P(Table, MenuClipPlace,
                         testing::Values(Extent{0, 511, -1}, Extent{10, 300, PORT_MENU_LEFT_ALL},
                                         Extent{20, 500, PORT_MENU_RIGHT_ALL}, Extent{100, 300, PORT_MENU_CENTER},
                                         Extent{16, 496, PORT_MENU_CENTER}, Extent{300, 100, -1},
                                         Extent{100, 200, PORT_MENU_LEFT_ALL}, Extent{300, 400, PORT_MENU_RIGHT_ALL}));

TEST_F(MenuLayout, AClipIsMovingInThePassItsXChangedAndTheNext) {
    // One pass is entering the screen, asking once and leaving. The records outlive the leaving,
    // which is what lets one pass compare its x with the pass before.
    auto pass = [](int x) {
        Port_MenuPage(30);
        const int moving = Port_MenuClipMoving("mc_plate", x, 1);
        Port_MenuPage(0);
        return moving;
    };
    EXPECT_EQ(pass(10), 0) << "first seen";
    EXPECT_EQ(pass(10), 0);
    EXPECT_EQ(pass(12), 1) << "moved";
    EXPECT_EQ(pass(12), 1) << "the pass after";
    EXPECT_EQ(pass(12), 0);
    Port_MenuPage(30);
    // x 50 differs from the 12 seen last, so a top clip would count as moved here.
    EXPECT_EQ(Port_MenuClipMoving("mc_plate", 50, 0), 0) << "children never move";
    EXPECT_EQ(Port_MenuClipMoving(nullptr, 50, 1), 0);
}

TEST_F(MenuLayout, ReusesTheOldestRecordWhenAllAreTaken) {
    Port_MenuPage(30);
    char name[16];
    // Each name is new, so 0 is right both for one that takes a free record and for one that
    // replaces the oldest.
    for (int i = 0; i < 130; i++) {
        snprintf(name, sizeof name, "mc_c%d", i);
        EXPECT_EQ(Port_MenuClipMoving(name, i, 1), 0);
    }
    // A long name is kept to 47 characters and still found again.
    const std::string longName(60, 'a');
    Port_MenuClipMoving(longName.c_str(), 1, 1);
    Port_MenuPage(0);
    Port_MenuPage(30);
    EXPECT_EQ(Port_MenuClipMoving(longName.c_str(), 1, 1), 0);
    // This is the check that proves the record was found: an unknown clip would answer 0 here, as
    // it did on the line above. The lookup has to cut the 60 characters to the same 47 that were
    // stored.
    EXPECT_EQ(Port_MenuClipMoving(longName.c_str(), 2, 1), 1);
}

TEST_F(MenuLayout, ClipLogPrintsEachKeyOnce) {
    // The switch is set before the environment and the menu are reset, so both start again with
    // logging on.
    setenv("QOR_CLIP_LOG", "1", 1);
    Port_EnvResetForTest();
    PortMenu_ResetForTest();
    Port_MenuPage(30);
    testing::internal::CaptureStderr();
    Port_MenuClipPart("mc_x", 7, 1);
    // Same clip at another x: nothing more is printed, so x is not part of the key and the line
    // keeps the first value, 7.
    Port_MenuClipPart("mc_x", 9, 1);
    Port_MenuClipPlace(1, 2);
    const std::string err = testing::internal::GetCapturedStderr();
    // The switch is taken back before the comparison, so later tests run without the log whatever
    // the result.
    unsetenv("QOR_CLIP_LOG");
    Port_EnvResetForTest();
    EXPECT_EQ(err, "qor: menu clip 30 0 mc_x (top) x 7\nqor: menu clip measured 1..2\n");
}

}  // namespace
