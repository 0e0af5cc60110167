// The settings window on a headless overlay: what opening, closing and editing write, the tab
// bar's shoulder buttons, binding captures, the overlay text table and the tabs' must-shows.
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/input.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_lobby.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/overlay_text.h"
#include "settings_fakes.h"
#include "support/menu_text_state.h"
#include "support/test_support.h"

namespace {
using namespace settings_test;
using overlay_test::gW;

// Works the settings window through its widgets: a test fills the stores gS and gV or the overlay
// fakes in gW, opens a tab, finds a widget by its label among those the last frame reported, and
// sends pointer, key or pad events with frames in between. It then reads what the fakes recorded.
// Three records are kept apart: saved and writes for the settings store, gS.applied for the
// renderer's block, and gV.applied for the voice options. Some table tests call plain functions
// and need no window; the pad names go through Port_SettingSave instead of the fake store.
TEST_F(SettingsTest, OpeningAndClosingWithNothingChangedWritesNothing) {
    OpenOn(kTabVideo);
    // Each tab is forced in turn and drawn for two frames, so a widget that saves or applies
    // merely by being drawn is caught here.
    for (int tab = 0; tab < kTabCount; tab++) {
        Ui_S().forceTab = tab;
        Frames(2);
    }
    Pad(ImGuiKey_GamepadFaceRight);
    EXPECT_FALSE(Ui_S().open);
    EXPECT_EQ(Port_OverlayOpen(), 0);
    EXPECT_EQ(gS.writes, 0);
    EXPECT_EQ(gS.applied, 0);
    EXPECT_TRUE(gS.saved.empty());
}

struct ShoulderCase {
    int from;
    ImGuiKey key;
    int to;
};
class SettingsShoulder : public SettingsTest, public testing::WithParamInterface<ShoulderCase> {};
TEST_P(SettingsShoulder, MovesOneTabAndWraps) {
    OpenOn(GetParam().from);
    ASSERT_EQ(Ui_SettingsS().tab, GetParam().from);
    Pad(GetParam().key);
    Frames(2);
    EXPECT_EQ(Ui_SettingsS().tab, GetParam().to);
    EXPECT_EQ(Ui_S().forceTab, -1);
}
// Video is the first tab and Updates the last, so L1 on one and R1 on the other show the wrap; the
// two kTabUi rows show a plain step each way.
INSTANTIATE_TEST_SUITE_P(Table, SettingsShoulder,
                         testing::Values(ShoulderCase{kTabVideo, ImGuiKey_GamepadL1, kTabUpdates},
                                         ShoulderCase{kTabUpdates, ImGuiKey_GamepadR1, kTabVideo},
                                         ShoulderCase{kTabUi, ImGuiKey_GamepadR1, kTabControls},
                                         ShoulderCase{kTabUi, ImGuiKey_GamepadL1, kTabAudio}));

TEST_F(SettingsTest, AllTabsFitSideBySideWithoutScrolling) {
    OpenOn(kTabVideo);
    // ImGui gives a tab bar these two arrow buttons when its tabs do not fit and it has to scroll,
    // so their absence means that the tabs fit.
    EXPECT_EQ(Find("##<"), nullptr);
    EXPECT_EQ(Find("##>"), nullptr);
    // ImGui takes a widget's identity from ### onwards, so the text before it may change with the
    // language while the tab stays the same one.
    EXPECT_NE(Find("Video###settings-tab-0"), nullptr);
    EXPECT_NE(Find("Updates###settings-tab-11"), nullptr);
}

TEST_F(SettingsTest, StartUpRequestOpensTheSpectatorTabAndKeepsIt) {
    Ui_SetOpen(true);
    Ui_S().forceTab = kTabSpectator;  // what QOR_UI_OPEN "spectator" sets at start
    Frames(8);
    EXPECT_EQ(Ui_SettingsS().tab, kTabSpectator);
    EXPECT_NE(Find("Special-move cinematic cameras"), nullptr);
}

TEST_F(SettingsTest, OneGlowEditAppliesTheBlockOnceAfterTheFrame) {
    OpenOn(kTabEffects);
    const Seen *slider = Find("Glow strength");
    ASSERT_NE(slider, nullptr);
    // A click at the slider's right end: one change, then the value stays.
    MouseTo(FrameRight(*slider) - 4, (slider->y0 + slider->y1) / 2);
    Frames();
    Button(true);
    Frames(3);
    Button(false);
    Frames(3);
    EXPECT_EQ(gS.applied, 1);
    EXPECT_GT(gS.video.glow, 150);
    EXPECT_EQ(gS.writes, 0);  // the renderer saves its own block
}

TEST_F(SettingsTest, UnwatchedWeatherHidesItsAmountAndKeepsTheLightBit) {
    gS.video.fxOff = 1 << 7;  // light weather
    OpenOn(kTabEffects);
    // The height is copied out because Click draws new frames, and each one clears the list Find
    // points into.
    const float glowWithAmount = Find("Glow strength")->y0;
    ASSERT_TRUE(Click("Weather"));
    // The click adds bit 6 and leaves bit 7 alone: 128 becomes 192, so the light choice is still
    // there when the weather is switched on again.
    EXPECT_EQ(gS.video.fxOff, (1 << 6) | (1 << 7));
    EXPECT_LT(Find("Glow strength")->y0, glowWithAmount);  // the amount's row is gone
}

// ---- binding captures ----
enum Field { kOverlayKey, kOverlayPad, kChatKey, kKey0, kPad0 };
struct CaptureCase {
    // Shown in failure messages; the test names use the case's index instead, since these texts
    // have spaces and commas that gtest does not take in a name.
    const char *name;
    int kind, action;
    SDL_Event event;
    // Where Value looks after the event, which can differ from the action: the stick row is action
    // 17, but a player has 16 button slots here, so slot 15 is watched for a stray write.
    Field field;
    int index, expected;
    bool saved;
};
SDL_Event KeyEvent(SDL_Scancode sc) {
    SDL_Event e{};
    e.type = SDL_EVENT_KEY_DOWN;
    e.key.scancode = sc;
    e.key.down = true;
    return e;
}
SDL_Event PadEvent(int button) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_BUTTON_DOWN;
    e.gbutton.button = static_cast<Uint8>(button);
    e.gbutton.down = true;
    return e;
}
SDL_Event Trigger(SDL_GamepadAxis axis) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.axis = static_cast<Uint8>(axis);
    e.gaxis.value = 32000;
    return e;
}
int Value(Field f, int index) {
    switch (f) {
    case kOverlayKey: return gS.overlayKey;
    case kOverlayPad: return gS.overlayPad;
    case kChatKey: return gS.chatKey;
    case kKey0: return gS.keys[0][index];
    case kPad0: return gS.buttons[0][index];
    }
    return INT_MIN;
}
class SettingsCapture : public SettingsTest, public testing::WithParamInterface<CaptureCase> {};
TEST_P(SettingsCapture, StoresWhatTheRulesAllow) {
    const CaptureCase &c = GetParam();
    // Old bindings in the slots that the table clears, so that clearing is seen as a change: key 4
    // goes from 7 to 0 and button 2 from 5 to -1.
    gS.keys[0][4] = 7;
    gS.buttons[0][2] = 5;
    OpenOn(kTabControls);
    Ui_SettingsCaptureStart(c.kind, c.action, 0);
    EXPECT_EQ(Port_InputCapture(), 1);
    SDL_Event e = c.event;
    EXPECT_EQ(Ui_Event(&e), 1);
    Frames();
    EXPECT_EQ(Value(c.field, c.index), c.expected) << c.name;
    EXPECT_EQ(gS.bindingSaves, c.saved ? 1 : 0) << c.name;
    EXPECT_EQ(Port_InputCapture(), 0) << c.name;
}
// Delete or Backspace means something else per target: the overlay key returns to 58 (F1), the
// chat key to 43 (Tab), an action key becomes 0 and an action button -1. The right trigger is
// stored as 101, beyond the button numbers. F2 is scancode 59, which the store already holds, so
// there the save count alone shows that it was taken.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsCapture,
    testing::Values(
        CaptureCase{"overlay key, Delete: F1", kCapKey, kCapOverlayKey, KeyEvent(SDL_SCANCODE_DELETE), kOverlayKey, 0, 58, true},
        CaptureCase{"overlay key, F2", kCapKey, kCapOverlayKey, KeyEvent(SDL_SCANCODE_F2), kOverlayKey, 0, SDL_SCANCODE_F2, true},
        CaptureCase{"overlay key, Escape keeps", kCapKey, kCapOverlayKey, KeyEvent(SDL_SCANCODE_ESCAPE), kOverlayKey, 0, 59, false},
        CaptureCase{"overlay button, trigger keeps", kCapPad, kCapOverlayKey, Trigger(SDL_GAMEPAD_AXIS_LEFT_TRIGGER), kOverlayPad, 0, 4, false},
        CaptureCase{"overlay button, Back", kCapPad, kCapOverlayKey, PadEvent(SDL_GAMEPAD_BUTTON_BACK), kOverlayPad, 0, SDL_GAMEPAD_BUTTON_BACK, true},
        CaptureCase{"chat key, Backspace: Tab", kCapKey, kCapChatKey, KeyEvent(SDL_SCANCODE_BACKSPACE), kChatKey, 0, 43, true},
        CaptureCase{"chat key, controller: nothing", kCapPad, kCapChatKey, PadEvent(SDL_GAMEPAD_BUTTON_SOUTH), kChatKey, 0, 20, false},
        CaptureCase{"action key, Delete clears", kCapKey, 4, KeyEvent(SDL_SCANCODE_DELETE), kKey0, 4, 0, true},
        CaptureCase{"action button, right trigger", kCapPad, 2, Trigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER), kPad0, 2, 101, true},
        CaptureCase{"action button, Delete clears", kCapPad, 2, KeyEvent(SDL_SCANCODE_DELETE), kPad0, 2, -1, true},
        CaptureCase{"stick row takes no button", kCapPad, 17, PadEvent(SDL_GAMEPAD_BUTTON_SOUTH), kPad0, 15, 0, false}),
    [](const testing::TestParamInfo<CaptureCase> &i) { return "Case" + std::to_string(i.index); });

TEST_F(SettingsTest, IdleControllerCaptureEndsUnchangedAfterFiveSeconds) {
    gS.buttons[0][3] = 9;
    OpenOn(kTabControls);
    // The capture starts at 10000 ms, so at 14999 it has waited 4999 ms and goes on, while at
    // 15000 the five seconds are full: reaching the limit already ends it.
    gW.now = 10000;
    Ui_SettingsCaptureStart(kCapPad, 3, 0);
    gW.now = 14999;
    Frames();
    EXPECT_EQ(Port_InputCapture(), 1);
    gW.now = 15000;
    Frames();
    EXPECT_EQ(Port_InputCapture(), 0);
    EXPECT_EQ(Ui_S().capKind, kCapNone);
    EXPECT_EQ(gS.buttons[0][3], 9);
    EXPECT_EQ(gS.bindingSaves, 0);
}

// ---- overlay texts ----
struct TextCase {
    const char *stored;  // "f1_language"
    int profile;
    const char *english, *shown;
};
class SettingsText : public SettingsTest, public testing::WithParamInterface<TextCase> {};
TEST_P(SettingsText, ShownInTheOverlayLanguage) {
    const TextCase &c = GetParam();
    gS.texts["f1_language"] = c.stored;
    gW.language = c.profile;
    EXPECT_STREQ(Ui_F1Text(c.english), c.shown);
    EXPECT_STREQ(Port_F1Text(c.english), c.shown);
}
// An es or pt entry wins over the profile: es with profile 1 is Spanish, pt with profile 0
// Portuguese. de is not among the overlay's languages, so profile 2 decides and gives Portuguese.
// A text without a row comes back as it was.
INSTANTIATE_TEST_SUITE_P(Table, SettingsText,
                         testing::Values(TextCase{"es", 1, "Settings", "Ajustes"},
                                         TextCase{"pt", 0, "Split screen", "Tela dividida"},
                                         TextCase{"en", 0, "Settings", "Settings"},
                                         TextCase{"de", 2, "Settings", "Configurações"},  // follows the profile
                                         TextCase{"", 0, "Updated to {version}.", "Actualizado a {version}."},
                                         TextCase{"es", 1, "No row for this one", "No row for this one"}));

TEST_F(SettingsTest, EnglishTextsComeBackAsGivenAndNullStaysNull) {
    gS.texts["f1_language"] = "en";
    const char *mine = "Anything at all";
    // Compares addresses, not letters: in English the caller gets its own pointer back, with no
    // copy whose lifetime it would have to mind.
    EXPECT_EQ(Ui_F1Text(mine), mine);
    EXPECT_EQ(Ui_F1Text(nullptr), nullptr);
}

TEST_F(SettingsTest, BadTableRowsAreLeftOutAndMismatchedConversionsFallBack) {
    const char tsv[] =
        "# comment\n"
        "Two columns\tonly\n"
        "Bad escape \\q\tx\ty\n"
        "\tno English\tx\n"
        "Four\tcolumns\there\textra\n"
        "Count %d\tCuenta %s\tContagem %d\n"
        "Half %\tMitad\tMetade\n"
        "Lines\\nand\\ttabs\tL\\\\neas\tLinhas\r\n"
        "Ok\tVale\tCerto\n"
        "Ok\tSegundo\tSegundo\n"
        "Cut \xC3\tx\ty\n";
    // The length leaves out the terminating zero. The bad rows are those with two or four columns,
    // an unknown escape, no English text or a cut UTF-8 character; the first line is a comment and
    // no row.
    EXPECT_EQ(Ui_F1LoadTable(tsv, sizeof tsv - 1), 4);
    Ui_F1SetLanguage(kF1Spanish);
    EXPECT_STREQ(Ui_F1Text("Count %d"), "Count %d");  // the Spanish cell takes a string
    EXPECT_STREQ(Ui_F1Text("Ok"), "Vale");           // the first row wins
    EXPECT_STREQ(Ui_F1Text("Lines\nand\ttabs"), "L\\neas");
    EXPECT_STREQ(Ui_F1Text("Two columns"), "Two columns");
    Ui_F1SetLanguage(kF1Portuguese);
    // The conversions are checked per language, not per row: the row that fell back to English in
    // Spanish still serves Portuguese, whose cell takes a number.
    EXPECT_STREQ(Ui_F1Text("Count %d"), "Contagem %d");
}

TEST_F(SettingsTest, ChoosingEnglishChangesTheTextsInTheSameFrameAndSavesEn) {
    gS.texts["f1_language"] = "es";
    OpenOn(kTabMisc);
    EXPECT_NE(Find("Guardado rápido"), nullptr);
    EXPECT_NE(Find("Varios###settings-tab-6"), nullptr);
    Ui_F1SetLanguage(kF1English);  // what the combo's choice does before saving
    Frames();
    EXPECT_NE(Find("Quick saving"), nullptr);
    EXPECT_NE(Find("Misc###settings-tab-6"), nullptr);
    EXPECT_EQ(Ui_SettingsS().tab, kTabMisc);  // the tab's identity does not change with its label
}

// ---- tabs ----
TEST_F(SettingsTest, OnlyInstalledGameLanguagesMayBeChosen) {
    gS.profiles = 1;  // Spanish only
    gW.language = 0;
    gS.texts["f1_language"] = "en";
    OpenOn(kTabUi);
    // The game language combo: two rows and a separator below the ping checkbox.
    const Seen *ping = Find("Ping en las tarjetas");
    ASSERT_NE(ping, nullptr);
    const ImGuiStyle &st = ImGui::GetStyle();
    // A row's height plus the gap to the next. The combo itself is not probed, so its middle is
    // reckoned from the checkbox: with rows of 20 and a gap of 4 the pitch is 24, and the click
    // lands 48 + 4 + 10 = 62 below the checkbox's top.
    const float pitch = ping->y1 - ping->y0 + st.ItemSpacing.y;
    MouseTo(ping->x0 + 40, ping->y0 + 2 * pitch + st.ItemSpacing.y + (ping->y1 - ping->y0) / 2);
    Frames();
    Button(true);
    Frames();
    Button(false);
    Frames(2);
    const Seen *es = Find("Spanish (text and voices)"), *en = Find("English (text and voices)"),
               *pt = Find("Português (Brasil)");
    ASSERT_TRUE(es && en && pt) << "the combo did not open";
    EXPECT_FALSE(es->disabled);
    EXPECT_TRUE(en->disabled);
    EXPECT_TRUE(pt->disabled);
}

TEST_F(SettingsTest, UnknownRendererReadsAsVulkan) {
    gS.ints["gpu_api"] = 7;
    OpenOn(kTabVideo);
    EXPECT_STREQ(Ui_RendererShown(), "Vulkan");
}

TEST_F(SettingsTest, DisplayThatIsGoneIsChosenByTheDesktop) {
    gS.video.display = 3;  // the headless overlay sees no displays
    OpenOn(kTabVideo);
    // Opening the Video tab is enough for the correction: display 3 becomes 0 and the block is
    // applied once, without a click. With a display that is still valid, opening the window
    // applies nothing.
    EXPECT_EQ(gS.video.display, 0);
    EXPECT_EQ(gS.applied, 1);
}

TEST_F(SettingsTest, MenuSizeSavesOnlyWhenTheDragEnds) {
    OpenOn(kTabVideo);
    const Seen *slider = ScrollTo("Menu size");
    ASSERT_NE(slider, nullptr);
    // Taken before the next Frames, which clears the list that slider points into.
    const float y = (slider->y0 + slider->y1) / 2, right = FrameRight(*slider);
    MouseTo(slider->x0 + 8, y);
    Frames();
    Button(true);
    Frames();
    MouseTo(right - 4, y);
    Frames(3);
    EXPECT_EQ(gS.ints.count("ui_scale"), 0u);
    EXPECT_EQ(gS.writes, 0);
    Button(false);
    Frames();
    ASSERT_EQ(gS.ints.count("ui_scale"), 1u);
    EXPECT_GT(gS.ints["ui_scale"], 150);
    EXPECT_EQ(gS.writes, 1);
}

struct AspectCase {
    int milli, index;
};
class SettingsAspect : public testing::TestWithParam<AspectCase> {};
TEST_P(SettingsAspect, NearestEntryFirstOnATie) { EXPECT_EQ(Ui_AspectIndex(GetParam().milli), GetParam().index); }
// The ratio is in thousandths. 1689 goes to entry 1 and 1700 to entry 2, so the border lies
// between them. 0 and INT_MAX / 2 are far outside and get the first entry and entry 4 rather than
// an error; the half leaves room to subtract without overflow.
INSTANTIATE_TEST_SUITE_P(Table, SettingsAspect,
                         testing::Values(AspectCase{1700, 2}, AspectCase{1689, 1}, AspectCase{1333, 0},
                                         AspectCase{0, 0}, AspectCase{INT_MAX / 2, 4}, AspectCase{2389, 3}));

struct PadNameCase {
    // 100 and 101 are the triggers, -1 is an empty binding, the other values are button numbers.
    // Style 1 gives names such as Cross and L2, style 2 A and LT.
    int src, style;
    const char *name;
};
class SettingsPadName : public testing::TestWithParam<PadNameCase> {
protected:
    void SetUp() override {
        // The variable is set before the two resets, so that what the settings code reads again
        // comes from the changed environment; TearDown removes it before resetting the environment
        // for the same reason.
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Ui_F1SetLanguage(kF1English);
    }
    void TearDown() override {
        Ui_F1ResetForTest();
        Port_SettingsResetForTest();
        unsetenv("QOR_SETTINGS");
        Port_EnvResetForTest();
    }
};
TEST_P(SettingsPadName, NamesFollowTheIconStyle) {
    Port_SettingSave("pad_glyph_style", GetParam().style);
    EXPECT_STREQ(Ui_PadSourceName(GetParam().src, 0), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(Table, SettingsPadName,
                         testing::Values(PadNameCase{100, 1, "L2"}, PadNameCase{100, 2, "LT"}, PadNameCase{101, 1, "R2"},
                                         PadNameCase{101, 2, "RT"}, PadNameCase{0, 1, "Cross"}, PadNameCase{0, 2, "A"},
                                         PadNameCase{10, 2, "RB"}, PadNameCase{11, 2, "D-pad up"},
                                         PadNameCase{20, 1, "Touchpad"}, PadNameCase{21, 1, "Button 21"},
                                         PadNameCase{-1, 1, "-"}));

TEST_F(SettingsTest, WithoutGamepadsTheControllerComboListsNoneAndFourEmptySlots) {
    gS.texts["f1_language"] = "en";
    char text[160];
    EXPECT_EQ(Ui_ControllerChoices(-1, text, sizeof text), 4);
    EXPECT_STREQ(text, "None");
    for (int slot = 0; slot < 4; slot++) {
        Ui_ControllerChoices(slot, text, sizeof text);
        EXPECT_EQ(std::string(text), "Controller " + std::to_string(slot + 1) + " (not connected)");
    }
}

struct EmoteCase {
    int value;
    const char *name;
};
class SettingsEmote : public SettingsTest, public testing::WithParamInterface<EmoteCase> {};
TEST_P(SettingsEmote, ValuesOutsideTheListReadAsTheOriginalTaunt) {
    gS.texts["f1_language"] = "en";
    EXPECT_STREQ(Ui_EmoteChoiceName(GetParam().value), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(Table, SettingsEmote,
                         testing::Values(EmoteCase{40, "Original taunt"}, EmoteCase{-1, "Original taunt"},
                                         EmoteCase{0, "Original taunt"}, EmoteCase{1, "01  Victory Dance"},
                                         EmoteCase{28, "28  Celebrate Me"}, EmoteCase{29, "Original taunt"}));

TEST_F(SettingsTest, ASettingCheckboxSavesAndWritesOnce) {
    OpenOn(kTabTech);
    ASSERT_TRUE(Click("Swift Counter fix"));
    EXPECT_EQ(gS.ints["tech_swiftcounter2"], 1);
    EXPECT_EQ(gS.writes, 1);
    EXPECT_EQ(gS.applied, 0);
}

TEST_F(SettingsTest, CustomizeHudOpensTheEditor) {
    OpenOn(kTabUi);
    ASSERT_TRUE(Click("Customize HUD"));
    EXPECT_TRUE(HudPlacement_EditorOpen());
    Frames(2);  // a window sized to its contents shows them from its second frame
    EXPECT_NE(Find("Reset element"), nullptr);
    gW.language = 0;
    Frames();
    EXPECT_NE(Find("Restaurar elemento"), nullptr);
}

TEST_F(SettingsTest, UnlockAsksFirstAndOnlyRequests) {
    // These two are globals of the program, not part of gS, so replacing gS does not clear them.
    // The test sets them first and withdraws its request at the end, or a later test could find it
    // pending.
    gPortUnlockAll = 0;
    gPortUnlockDone = 0;
    OpenOn(kTabCheats);
    ASSERT_TRUE(Click("Unlock everything..."));
    Frames(2);
    EXPECT_EQ(gPortUnlockAll.load(), 0);
    ASSERT_TRUE(Click("Unlock"));
    EXPECT_EQ(gPortUnlockAll.load(), 1);
    EXPECT_EQ(gPortUnlockDone.load(), 0);  // only the game's blank step applies it, with a save
    gPortUnlockAll = 0;
}

// The lobby strip shows while a lobby's match runs: the owner may send everyone back or close the
// lobby, a member only leave; leaving a watched match is then the lobby's, not "Stop watching".
TEST_F(SettingsTest, LobbyStripOffersTheOwnerMoreAndTakesOverStopWatching) {
    gW.net = gW.spectating = 1;
    OpenOn(kTabVideo);
    EXPECT_EQ(Find("Back to the lobby"), nullptr);
    ASSERT_TRUE(Click("Stop watching"));  // no lobby: the strip of the watched match
    EXPECT_EQ(gW.specLeaves, 1);
    EXPECT_FALSE(Ui_S().open);
    // A non-zero state is what makes the fake lobbyView report a lobby, and phase 1 is a match in
    // progress.
    gS.lobby.state = 2;
    gS.lobby.phase = 1;
    memcpy(gS.lobby.code, "QX7K2M9P", 8);  // eight letters, no terminator
    gS.lobby.owner = 0;
    OpenOn(kTabVideo);
    EXPECT_EQ(Find("Back to the lobby"), nullptr);
    EXPECT_EQ(Find("Stop watching"), nullptr);
    ASSERT_TRUE(Click("Leave the lobby"));
    EXPECT_EQ(gS.lobbyDid, std::vector<int>{LOBBY_LEAVE});
    EXPECT_FALSE(Ui_S().open);
    gS.lobby.owner = 1;
    gS.lobbyDid.clear();
    OpenOn(kTabVideo);
    EXPECT_NE(Find("Close the lobby"), nullptr);
    ASSERT_TRUE(Click("Back to the lobby"));
    EXPECT_EQ(gS.lobbyDid, std::vector<int>{LOBBY_BACK});
    EXPECT_FALSE(Ui_S().open);
    // Between matches the lobby window is the lobby's own: no strip.
    gS.lobby.phase = 0;
    OpenOn(kTabVideo);
    EXPECT_EQ(Find("Close the lobby"), nullptr);
    EXPECT_NE(Find("Stop watching"), nullptr);
    EXPECT_EQ(gS.writes, 0);
}

TEST_F(SettingsTest, ChangeViewCyclesTheWatchedMatchsView) {
    gW.net = gW.spectating = 1;
    gW.specView = 2;
    OpenOn(kTabVideo);
    ASSERT_TRUE(Click("Change view"));
    EXPECT_EQ(gW.specView, 0);
}

// The Audio tab's voice section.
class SettingsVoice : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        // Filled in by position, after the base SetUp has replaced gV. The tests lean on voice
        // being enabled, on key 65, which the fake names F8, and on -2 as the output device.
        gV.options = PortVoiceOptions{1, 0, 65, -1, -2, -2, 100, 100, 15, 1, 0};
    }
    // Scrolls the tab until the widget's middle lies inside it (a clipped checkbox is probed too).
    static bool Shows(const std::string &label) {
        for (int i = 0; i < 40; i++) {
            const Seen *w = Find(label), *exit = Find("Exit game");
            if (!exit) return false;
            // The Exit button sits below the tab's scrolling part and marks its lower edge: with
            // its top at 600 and a spacing of 4, the widget's middle has to lie above 592.
            if (w && (w->y0 + w->y1) / 2 < exit->y0 - 2 * ImGui::GetStyle().ItemSpacing.y) return true;
            MouseTo(exit->x0 + 20, exit->y0 - 60);
            ImGui::GetIO().AddMouseWheelEvent(0, -1);
            Frames();
        }
        return false;
    }
};

TEST_F(SettingsVoice, DisabledShowsOnlyTheSwitchAndTheStatusAndEnablingApplies) {
    gV.options.enabled = 0;
    snprintf(gV.state.status, sizeof gV.state.status, "%s", "Voice chat is off.");
    OpenOn(kTabAudio);
    EXPECT_NE(Find("Enable voice chat"), nullptr);
    EXPECT_EQ(Find("Mute microphone"), nullptr);
    EXPECT_EQ(Find("Microphone level"), nullptr);
    // Drawing the tab with voice off must not start the audio. After enabling, the count is
    // checked just to be above 0, so the tab is free to ask again on later frames.
    EXPECT_EQ(gV.audioStarts, 0);
    ASSERT_TRUE(Click("Enable voice chat"));
    ASSERT_EQ(gV.applied.size(), 1u);
    EXPECT_EQ(gV.applied[0].enabled, 1);
    EXPECT_EQ(gV.applied[0].key, 65);  // the rest as it was
    Frames();
    EXPECT_NE(Find("Mute microphone"), nullptr);
    EXPECT_GT(gV.audioStarts, 0);
    EXPECT_EQ(gS.applied, 0);  // the renderer's block is not touched
}

TEST_F(SettingsVoice, MicrophoneChoicesShowNamesAndChooseDeviceIds) {
    gV.input = "@none";
    gV.recording = {{7, "Desk microphone"}, {9, "Headset"}};
    OpenOn(kTabAudio);
    // The microphone combo is the row below "Mute microphone" (combos are not probed).
    const Seen *mute = Find("Mute microphone");
    ASSERT_NE(mute, nullptr);
    const float pitch = mute->y1 - mute->y0 + ImGui::GetStyle().ItemSpacing.y;
    // One row down and half a row in: with rows of 20 and a gap of 4 that is 34 below the
    // checkbox's top.
    MouseTo(mute->x0 + 40, mute->y0 + pitch + (mute->y1 - mute->y0) / 2);
    Frames();
    Button(true);
    Frames();
    Button(false);
    Frames(2);
    EXPECT_NE(Find("No microphone (listen only)"), nullptr);
    EXPECT_NE(Find("System default"), nullptr);
    ASSERT_TRUE(Click("Headset"));
    ASSERT_EQ(gV.applied.size(), 1u);
    EXPECT_EQ(gV.applied[0].input, 9);
    EXPECT_EQ(gV.applied[0].output, -2);
}

TEST_F(SettingsVoice, PushToTalkKeyTakesANewKeyAndEscapeCancels) {
    OpenOn(kTabAudio);
    ASSERT_TRUE(Shows("F8###ptt-key"));
    // Escape held: the binding ends without binding Escape.
    ASSERT_TRUE(Click("F8###ptt-key"));
    EXPECT_EQ(Ui_S().voiceBind, 1);
    // 41 is Escape's scancode. The binding reads held keys through the keyDown service, so filling
    // gV.keys is the press.
    gV.keys = {41};
    Frames();
    EXPECT_EQ(Ui_S().voiceBind, 0);
    EXPECT_TRUE(gV.applied.empty());
    gV.keys.clear();
    // A key already down when the binding starts binds only once pressed again.
    gV.keys = {44};
    ASSERT_TRUE(Click("F8###ptt-key"));
    Frames(2);
    EXPECT_EQ(Ui_S().voiceBind, 1);
    // 44 is let go and 10 goes down in the same frame, which makes 10 the newly pressed key; the
    // fake names it G.
    gV.keys = {10};
    Frames();
    EXPECT_EQ(Ui_S().voiceBind, 0);
    ASSERT_EQ(gV.applied.size(), 1u);
    EXPECT_EQ(gV.applied[0].key, 10);
    Frames();
    EXPECT_NE(Find("G###ptt-key"), nullptr);
    // While binding, Escape as an event stops it and the window stays open.
    gV.keys.clear();
    ASSERT_TRUE(Click("G###ptt-key"));
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 1);
    EXPECT_EQ(Ui_S().voiceBind, 0);
    EXPECT_TRUE(Ui_S().open);
}

TEST_F(SettingsVoice, LevelSliderAppliesOnceWhenLetGo) {
    OpenOn(kTabAudio);
    ASSERT_TRUE(Shows("Microphone level"));
    const Seen *slider = Find("Microphone level");
    const float y = (slider->y0 + slider->y1) / 2;
    MouseTo((slider->x0 + FrameRight(*slider)) / 2, y);
    Frames();
    Button(true);
    Frames();
    MouseTo(FrameRight(*slider) - 4, y);
    Frames(3);
    EXPECT_TRUE(gV.applied.empty());  // held: shown, not yet applied
    Button(false);
    Frames();
    ASSERT_EQ(gV.applied.size(), 1u);
    EXPECT_GT(gV.applied[0].gain, 150);
    Frames(2);
    EXPECT_EQ(gV.applied.size(), 1u);
}

TEST_F(SettingsVoice, PeersOfTheRoomAreMutedOneByOne) {
    gV.state.connected = 1;
    gV.state.count = 2;
    // The name holds printf conversions, so a tab that used it as a format string would read
    // arguments that are not there.
    gV.state.peers[0] = PortVoicePeer{11, 0, 0, 0, 0, 0, 1, "Ana %s%n"};
    gV.state.peers[1] = PortVoicePeer{12, 1, 1, 0, 0, 0, 1, "Bo"};
    OpenOn(kTabAudio);
    ASSERT_TRUE(Shows("Mute"));
    // Both buttons have the same label and Find would give the first, so they are gathered in
    // drawing order and kept as copies that outlive the next frame.
    std::vector<Seen> mutes;
    for (const Seen &w : gSeen)
        if (w.label == "Mute") mutes.push_back(w);
    ASSERT_EQ(mutes.size(), 2u);
    MouseTo((mutes[1].x0 + mutes[1].x1) / 2, (mutes[1].y0 + mutes[1].y1) / 2);
    Frames();
    Button(true);
    Frames();
    Button(false);
    Frames();
    // The second button belongs to the second peer, and its id 12 is sent, not its position.
    // Muting a peer goes through its own service, so the voice options stay untouched.
    EXPECT_EQ(gV.mutes, (std::vector<std::pair<unsigned, int>>{{12, 1}}));
    EXPECT_TRUE(gV.applied.empty());
}

TEST_F(SettingsVoice, MusicFollowsGameSpeedSetsTheFlagAndSaves) {
    OpenOn(kTabAudio);
    ASSERT_TRUE(Shows("Music follows game speed"));
    ASSERT_TRUE(Click("Music follows game speed"));
    EXPECT_EQ(gV.follows, 1);
    EXPECT_EQ(gS.ints["music_follows_speed"], 1);
    EXPECT_EQ(gS.writes, 1);
}

// The font combos offer only the fonts usable for their kind: a font listed for dialogue only is
// offered for dialogue, not for the menu's or the battle's lettering (which need a label list).
class SettingsFonts : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        const std::string dir = Test_TempDir("settings-fonts");
        // Copied from the system's DejaVu fonts, which the machine has to have: without them the
        // copy is an empty file.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        Test_WriteFile(dir + "/DejaVuSans.ttf", std::string(std::istreambuf_iterator<char>(in), {}));
        Test_WriteFile(dir + "/fonts.tsv", "DejaVuSans.ttf\tDejaVu Sans\t2\n");
        setenv("QOR_FONTS", dir.c_str(), 1);
        // Has to follow setenv, so that the fonts are looked up in the new folder; TearDown keeps
        // the same order to forget them.
        Test_MenuTextResetAll();
    }
    void TearDown() override {
        unsetenv("QOR_FONTS");
        Test_MenuTextResetAll();
        SettingsTest::TearDown();
    }
    static std::vector<int> Offered(int use) {
        int out[kUiFontChoicesMax];
        // Building the two pointers reads nothing from out. The vector copies the array once
        // Ui_FontComboChoices has filled it and given the count, so the order of the two arguments
        // does not matter.
        return std::vector<int>(out, out + Ui_FontComboChoices(use, out, kUiFontChoicesMax));
    }
};

TEST_F(SettingsFonts, EachComboOffersTheFontsOfItsKind) {
    EXPECT_EQ(Offered(MENU_TEXT_MENU), std::vector<int>{0});
    EXPECT_EQ(Offered(MENU_TEXT_BATTLE), std::vector<int>{0});
    EXPECT_EQ(Offered(MENU_TEXT_DIALOGUE), (std::vector<int>{0, 1}));
    EXPECT_STREQ(MenuText_FontName(1), "DejaVu Sans");
    // The UI tab draws the three combos without touching the block.
    OpenOn(kTabUi);
    EXPECT_EQ(gS.applied, 0);
}

}  // namespace
