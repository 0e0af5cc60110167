// The display aspect: its switches and setting, the timed override, and the wide-screen and
// menu-text factors as console float bits.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/gs_entry.h"
#include "port/pacing/aspect.h"
#include "support/test_support.h"

namespace {

// Checks how the display aspect, kept in thousandths of width over height, is chosen from
// switches, settings and a timed override, and which scale factors follow from it. Switches and
// settings are cached on lookup, so a test that changes the environment must reset those caches
// before it reads again. Fresh does that for all three modules, and also drops saved settings. Two
// parameterised suites build on this fixture: one for the choice of aspect, one for the factors.
class AspectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Test_ClearSwitches();
        setenv("QOR_SETTINGS", "", 1);  // no settings file
        Fresh();
    }
    void TearDown() override {
        Test_ClearSwitches();
        Fresh();
        // Tests write these two globals directly, so they are put back by hand.
        gGsFrame = 0;
        gPortMenuMode = 0;
    }
    // Forgets every cached switch and setting, as a new process would.
    static void Fresh() {
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Port_AspectResetForTest();
    }
};

struct AspectCase {
    // This becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    std::vector<std::pair<const char *, const char *>> env;
    int setting;  // "aspect_milli", or -1
    int milli;
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const AspectCase &c, std::ostream *os) { *os << c.name; }

class Aspect : public AspectTest, public ::testing::WithParamInterface<AspectCase> {};

TEST_P(Aspect, Milli) {
    const AspectCase c = GetParam();
    for (const auto &[k, v] : c.env) setenv(k, v, 1);
    Port_EnvResetForTest();
    // A setting of -1 is not saved at all, which leaves the default or the switches to decide.
    if (c.setting >= 0) Port_SettingSave("aspect_milli", c.setting);
    EXPECT_EQ(Port_AspectMilli(), c.milli);
    // Wide starts strictly above 1340, a little over 4:3 at 1333, so 1340 itself still counts as
    // not wide.
    EXPECT_EQ(Port_IsWide(), c.milli > 1340 ? 1 : 0);
}

// The ratio is cut, not rounded: 1280x720 gives 1777, while QOR_WIDE=1 gives a fixed 1778. Results
// stay within 1333 to 4000, so 1:1 becomes 1333 and 5:1 becomes 4000. QOR_WIDE=0 beats a ratio,
// but a ratio beats QOR_WIDE=1. A malformed ratio falls through to the setting, and so does a 4:3
// window.
INSTANTIATE_TEST_SUITE_P(
    Switches, Aspect,
    ::testing::Values(AspectCase{"default", {}, -1, 1333},
                      AspectCase{"setting", {}, 1600, 1600},
                      AspectCase{"setting_clamped_high", {}, 9000, 4000},
                      AspectCase{"setting_clamped_low", {}, 1000, 1333},
                      AspectCase{"aspect_21_9", {{"QOR_ASPECT", "21:9"}}, -1, 2333},
                      AspectCase{"aspect_1_1", {{"QOR_ASPECT", "1:1"}}, -1, 1333},
                      AspectCase{"aspect_5_1", {{"QOR_ASPECT", "5:1"}}, -1, 4000},
                      AspectCase{"aspect_malformed", {{"QOR_ASPECT", "16x9"}}, 1500, 1500},
                      AspectCase{"aspect_zero_height", {{"QOR_ASPECT", "16:0"}}, -1, 1333},
                      AspectCase{"wide_zero_wins", {{"QOR_WIDE", "0"}, {"QOR_ASPECT", "21:9"}}, 2000, 1333},
                      AspectCase{"wide", {{"QOR_WIDE", "1"}}, -1, 1778},
                      AspectCase{"aspect_before_wide", {{"QOR_WIDE", "1"}, {"QOR_ASPECT", "21:9"}}, -1, 2333},
                      AspectCase{"window_720p", {{"QOR_WINDOW", "1280x720"}}, -1, 1777},
                      AspectCase{"window_4_3_keeps_setting", {{"QOR_WINDOW", "1600x1200"}}, 1500, 1500},
                      AspectCase{"window_3_2_keeps_setting", {{"QOR_WINDOW", "1500x1000"}}, -1, 1333},
                      AspectCase{"window_very_wide", {{"QOR_WINDOW", "8000x1000"}}, -1, 4000}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AspectTest, TimedAspectOverrideFollowsTheRendererFrame) {
    setenv("QOR_ASPECT_AT", "100:16:9", 1);
    Port_EnvResetForTest();
    gGsFrame = 99;
    EXPECT_EQ(Port_AspectMilli(), 1333);
    gGsFrame = 100;
    EXPECT_EQ(Port_AspectMilli(), 1777);
    // The new value is stored but stays hidden while the override holds. Moving the frame back to
    // 5 reveals it, so the override depends on the current frame and does not latch.
    Port_SetAspectMilli(2000);
    EXPECT_EQ(Port_AspectMilli(), 1777);
    gGsFrame = 5;
    EXPECT_EQ(Port_AspectMilli(), 2000);
}

TEST_F(AspectTest, SetAspectClamps) {
    Port_SetAspectMilli(100);
    EXPECT_EQ(Port_AspectMilli(), 1333);
    Port_SetAspectMilli(5000);
    EXPECT_EQ(Port_AspectMilli(), 4000);
}

// One set of inputs and the four results expected from it. The factors are given as raw bits
// because they must match exactly; 0x3F800000 is 1.0.
struct FactorCase {
    const char *name;
    int aspect, menuMode, menus43, menusWide;
    u32 wideFactor, textNarrow;
    int pageAspect, menusWideResult;
};
void PrintTo(const FactorCase &c, std::ostream *os) { *os << c.name; }

class Factors : public AspectTest, public ::testing::WithParamInterface<FactorCase> {};

// The wide factor is 1.0 in menus and on screens that are not wide. The text factor is 1.0 when
// the menus are not wide or the screen is not. The page aspect drops to 1333 only when the 4:3
// hold is set and a menu is showing, whereas Port_MenusWide gives 0 for the hold even outside
// menus.
TEST_P(Factors, ConsoleFloatBits) {
    const FactorCase c = GetParam();
    Port_SetAspectMilli(c.aspect);
    gPortMenuMode = c.menuMode;
    Port_Menus43Set(c.menus43);
    Port_MenusWideSet(c.menusWide);
    EXPECT_EQ(Port_WideFactor().bits, c.wideFactor);
    EXPECT_EQ(Port_MenuTextNarrow().bits, c.textNarrow);
    EXPECT_EQ(Port_PageAspectMilli(), c.pageAspect);
    EXPECT_EQ(Port_MenusWide(), c.menusWideResult);
}

// 1778 * 3 / 4000 = 1.3335 rounds toward zero to 0x3FAAB021; 1333.3328857421875 / 1778 is
// 0x3F3FF9D7.
INSTANTIATE_TEST_SUITE_P(
    Aspects, Factors,
    ::testing::Values(FactorCase{"wide_battle", 1778, 0, 0, 1, 0x3FAAB021, 0x3F3FF9D7, 1778, 1},
                      FactorCase{"wide_menu", 1778, 1, 0, 1, 0x3F800000, 0x3F3FF9D7, 1778, 1},
                      FactorCase{"menus_held_4_3", 1778, 1, 1, 1, 0x3F800000, 0x3F800000, 1333, 0},
                      FactorCase{"menus_43_outside_menus", 1778, 0, 1, 1, 0x3FAAB021, 0x3F800000, 1778, 0},
                      FactorCase{"wide_menus_off", 1778, 0, 0, 0, 0x3FAAB021, 0x3F800000, 1778, 0},
                      FactorCase{"just_wide_enough", 1341, 0, 0, 1, 0x3F80BC6A, 0x3F7E894D, 1341, 1},
                      FactorCase{"not_wide", 1340, 0, 0, 1, 0x3F800000, 0x3F800000, 1340, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AspectTest, MenuSwitchesComeFromSettingsAndTheMenuWideSwitch) {
    Port_SettingSave("menus_43", 1);
    EXPECT_EQ(Port_Menus43(), 1);
    EXPECT_EQ(Port_MenusWide(), 0);
    // Fresh also forgets the saved settings, so each step below saves "menus_wide" again after it.
    Fresh();
    Port_SettingSave("menus_wide", 0);
    EXPECT_EQ(Port_MenusWide(), 0);
    setenv("QOR_MENU_WIDE", "1", 1);
    Fresh();
    Port_SettingSave("menus_wide", 0);
    // The switch wins over the saved 0.
    EXPECT_EQ(Port_MenusWide(), 1);
    setenv("QOR_MENU_WIDE", "", 1);  // empty: the setting decides
    Fresh();
    Port_SettingSave("menus_wide", 0);
    EXPECT_EQ(Port_MenusWide(), 0);
}
}  // namespace
