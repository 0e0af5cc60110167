// The settings window's Mods tab on a headless overlay over a mods folder written here: what the
// switch, the setting controls, "Defaults" and the reload button change and save, and mod texts
// that look like formats or ImGui ids.
#include <cmath>
#include <string>
#include <vector>

#include "mods/mods_ui_internal.h"
#include "mods_support.h"
#include "overlay/settings_fakes.h"

namespace {
using settings_test::gSeen;
using settings_test::Seen;

// Checks the tab from the mouse down to the settings file. Fixture tests write mod folders, let a
// tick load them, open the tab and click on widgets found by their label in gSeen, which holds
// their rectangles and disabled flags. A click changes the value in memory at once, and the next
// Mods_Tick writes it to the file, so tests that read the file tick first. A separate test without
// the overlay covers the arithmetic of stepped sliders.
class ModsTab : public settings_test::SettingsTest {
protected:
    std::string dir, mods, settings;
    void SetUp() override {
        Test_ClearSwitches();
        SettingsTest::SetUp();
        dir = Test_TempDir(std::string("mods-tab-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        mods = dir + "/mods";
        settings = dir + "/qor_mods.txt";
        std::filesystem::create_directories(mods);
        // The paths go into the environment before the two resets, so that the first tick starts
        // from this test's folder.
        setenv("QOR_MODS", mods.c_str(), 1);
        setenv("QOR_MODS_SETTINGS", settings.c_str(), 1);
        Port_EnvResetForTest();
        Mods_ResetForTest();
    }
    void TearDown() override {
        Mods_ResetForTest();
        SettingsTest::TearDown();
        Test_ClearSwitches();
    }
    // Writes only the script. A mod stays off unless the test also writes a line for it to the
    // settings file.
    void Write(const std::string &name, const std::string &text) {
        std::filesystem::create_directories(mods + "/" + name);
        Test_WriteFile(mods + "/" + name + "/mod.lua", text);
    }
    void Open() {
        // Loads the mods before the tab is drawn; without this tick it would have none to list.
        Mods_Tick();
        OpenOn(kTabMods);
    }
    static double Value(int mod, int k) { return Mods_Info(mod)->set[k].value.Get(); }
    static std::vector<Seen> All(const std::string &label) {
        // Holds copies, so a caller can go on using the rectangles after a click has drawn new
        // frames.
        std::vector<Seen> out;
        for (const Seen &w : gSeen)
            if (w.label == label) out.push_back(w);
        return out;
    }
    // Move, press and release each get a frame of their own: ImGui must first see the pointer over
    // the widget, and a button counts as clicked when the mouse is released on it.
    static void ClickAt(float x, float y) {
        MouseTo(x, y);
        Frames();
        Button(true);
        Frames();
        Button(false);
        Frames(2);
    }
    static void ClickOn(const Seen &w) { ClickAt((w.x0 + w.x1) / 2, (w.y0 + w.y1) / 2); }
};

TEST(ModsUiSteps, ASliderWithAStepHasItsPositionsAndTexts) {
    struct Case {
        double min, max, step, value;
        int positions, at;
        // A range that the step does not divide gets a shorter last stretch: 0.5 to 3 by 1 has the
        // four positions 0.5, 1.5, 2.5 and 3. Values go to the nearest position, 0.3 to 0.25, and
        // a tie goes up, 1 to 1.5. The text has two decimals unless both the minimum and the step
        // are whole.
        const char *text;
    } const cases[] = {
        {0, 10, 2.5, 5, 5, 2, "5.00"}, {0, 10, 2.5, 10, 5, 4, "10.00"}, {0, 1, 0.25, 0.3, 5, 1, "0.25"},
        {0, 10, 1, 7, 11, 7, "7"},     {1, 4, 1.5, 4, 3, 2, "4.00"},    {0.5, 3, 1, 1, 4, 1, "1.50"},
        {-3, 3, 3, -3, 3, 0, "-3"},
    };
    for (const Case &c : cases) {
        ModsSetting s{};
        s.kind = ModsSettingKind::Slider, s.min = c.min, s.max = c.max, s.step = c.step;
        ModsUiSteps steps;
        ASSERT_TRUE(ModsUi_SliderSteps(s, c.value, &steps)) << c.max << " " << c.step;
        EXPECT_EQ(steps.positions, c.positions) << c.max << " " << c.step;
        EXPECT_EQ(steps.at, c.at) << c.value;
        EXPECT_STREQ(steps.text, c.text) << c.value;
    }
    // No step, an empty range, an end that is no number or too many positions: a plain slider.
    struct Plain {
        const char *why;
        double max, step;
    } const plain[] = {{"no step", 10, 0}, {"empty range", 0, 1}, {"no end", HUGE_VAL, 1}, {"too many", 10, 1e-9}};
    for (const Plain &p : plain) {
        // The minimum stays 0 here, so a maximum of 0 makes the range empty. The last case would
        // need about ten thousand million positions.
        ModsSetting s{};
        s.kind = ModsSettingKind::Slider, s.max = p.max, s.step = p.step;
        ModsUiSteps steps;
        EXPECT_FALSE(ModsUi_SliderSteps(s, 0, &steps)) << p.why;
    }
    ModsSetting s{};
    s.min = 0, s.max = 9, s.step = 2.5;  // the last position stands for 10, stored as 9
    EXPECT_EQ(ModsUi_StepValue(s, 4), 9);
    // Position 7 would be 17.5 by the step alone.
    EXPECT_EQ(ModsUi_StepValue(s, 7), 9) << "a position past the last is the last";
    EXPECT_EQ(ModsUi_StepValue(s, -2), 0);
}

TEST_F(ModsTab, ASteppedSliderStoresItsPositionsAndSavesThem) {
    Write(
        "s",
        "return { name = 'Stepped', settings = { { id = 'v', label = 'Amount', min = 0, max = 10, step = 2.5 } } }\n");
    Test_WriteFile(settings, "s=1\n");
    Open();
    const Seen *slider = Find("Amount");
    ASSERT_NE(slider, nullptr);
    // The coordinates are copied out first, because the clicks below draw new frames and the
    // pointer belongs to the old one.
    const float left = slider->x0, right = FrameRight(*slider), y = (slider->y0 + slider->y1) / 2;
    ClickAt(right - 2, y);
    EXPECT_EQ(Value(0, 0), 10);
    ClickAt((left + right) / 2, y);
    EXPECT_EQ(Value(0, 0), 5);
    // 30% of the width is about 1.2 of the four stretches, so the nearest position is the first
    // after the left end, 2.5.
    ClickAt(left + (right - left) * 0.3f, y);
    EXPECT_EQ(Value(0, 0), 2.5);
    Mods_Tick();
    EXPECT_NE(Test_ReadFile(settings).find("s.v=2.5\n"), std::string::npos) << Test_ReadFile(settings);
}

TEST_F(ModsTab, DefaultsIsDisabledWhileTheModIsOff) {
    Write("d",
          "return { settings = { { id = 'v', label = 'Size', min = 0, max = 10, default = 3 },\n"
          "  { id = 't', label = 'Shown', type = 'toggle', default = 1 } } }\n");
    Mods_Tick();
    // Both values are set away from their defaults, 3 and 1, so that a click getting through to
    // the switched-off mod would show.
    Mods_Info(0)->set[0].value.Set(8);
    Mods_Info(0)->set[1].value.Set(0);
    OpenOn(kTabMods);
    const Seen *defaults = Find("Defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->disabled);
    EXPECT_TRUE(Find("Size")->disabled);
    // Click says only that the widget was found and clicked, so it is true for a disabled one as
    // well; the values below tell whether anything happened.
    EXPECT_TRUE(Click("Defaults"));
    EXPECT_TRUE(Click("Shown"));
    EXPECT_EQ(Value(0, 0), 8) << "nothing changes while the mod is off";
    EXPECT_EQ(Value(0, 1), 0);
    ASSERT_TRUE(Click("On"));
    EXPECT_EQ(Mods_Info(0)->enabled.Get(), 1);
    ASSERT_FALSE(Find("Defaults")->disabled);
    EXPECT_TRUE(Click("Defaults"));
    EXPECT_EQ(Value(0, 0), 3);
    EXPECT_EQ(Value(0, 1), 1);
    EXPECT_TRUE(Click("Shown"));
    EXPECT_EQ(Value(0, 1), 0);
}

TEST_F(ModsTab, TickingOnForAStoppedModSavesItAndLeavesItStopped) {
    Write("bad", "error('broken on purpose')\n");
    Write("good", "local n = 0\nreturn { on_frame = function() n = n + 1; print('frame', n) end }\n");
    Open();
    const int bad = 0;
    ASSERT_STREQ(Mods_Info(bad)->folder, "bad");
    // The mod is still off, yet its entry script has already run and failed: loading does not wait
    // for the switch.
    ASSERT_EQ(Mods_Dead(bad), 1);
    const std::vector<Seen> switches = All("On");
    ASSERT_EQ(switches.size(), 2u);
    ClickOn(switches[0]);
    EXPECT_EQ(Mods_Info(bad)->enabled.Get(), 1);
    EXPECT_EQ(Mods_Info(1)->enabled.Get(), 0) << "the other mod's switch is its own";
    ::testing::internal::CaptureStderr();
    Mods_Tick();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The save lists both mods, also the one whose switch was never touched.
    EXPECT_EQ(Test_ReadFile(settings), "bad=1\ngood=0\n");
    EXPECT_EQ(Mods_Dead(bad), 1) << "stopped until the next reload";
    EXPECT_NE(std::string(Mods_Info(bad)->error).find("broken on purpose"), std::string::npos);
    EXPECT_EQ(log.find("loaded"), std::string::npos) << "no reload: " << log;
}

TEST_F(ModsTab, ModTextsAreShownAsTheyStandAndIdsGoByIndex) {
    // As a printf format, %n would write to memory, and ImGui would hide what follows "##" and use
    // it for the widget's id. Both mods get the same texts, so only their index can keep their
    // widgets apart.
    const std::string hostile =
        "return { name = '%s%n%s', version = '%d', settings = {\n"
        "  { id = 'a', label = '%n%x##hidden', tip = '%s%s%s', type = 'toggle' },\n"
        "  { id = 'b', label = '%n%x##hidden', type = 'choice', choices = { '%s', '##x' } } } }\n";
    Write("one", hostile);
    Write("two", hostile);
    Test_WriteFile(settings, "one=1\ntwo=1\n");
    Open();
    EXPECT_EQ(All("%s%n%s  %d").size(), 2u) << "the header shows the name and version";
    // The blank put between the two # signs keeps ImGui from reading them as its marker.
    const std::vector<Seen> toggles = All("%n%x# #hidden");
    ASSERT_EQ(toggles.size(), 2u) << "the labels shown whole";
    ClickOn(toggles[1]);
    EXPECT_EQ(Value(1, 0), 1) << "the second mod's toggle";
    EXPECT_EQ(Value(0, 0), 0);
    // The second mod's choice, the row below its toggle: its list shows "##x" whole and picking
    // it stores 1.
    ClickAt(toggles[1].x0 + 20, toggles[1].y1 + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() / 2);
    ASSERT_TRUE(Click("# #x"));
    EXPECT_EQ(Value(1, 1), 1);
    EXPECT_EQ(Value(0, 1), 0);
}

TEST_F(ModsTab, TheReloadButtonLoadsNewFolders) {
    Open();
    EXPECT_EQ(Mods_Count(), 0);
    ASSERT_NE(Find("Reload the scripts"), nullptr);
    Write("late", "return { name = 'Late' }\n");
    ASSERT_TRUE(Click("Reload the scripts"));
    // The reload is carried out in a tick, and the frames after it draw the new list that Find
    // searches.
    Mods_Tick();
    EXPECT_EQ(Mods_Count(), 1);
    Frames(2);
    EXPECT_NE(Find("Late"), nullptr);
}

}  // namespace
