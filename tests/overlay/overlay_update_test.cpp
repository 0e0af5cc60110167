// The overlay's side of the self-update on a headless overlay with a fake updater and clock: the
// start-up decision, how often a release is fetched, where the restart prompt may open, "Later",
// the relaunch and texture maintenance ending the game through its quit request, the update line,
// the Updates tab and the text filling.
#include <string>
#include <vector>

#include "port/core/env.h"
#include "port/overlay/overlay_input.h"
#include "settings_fakes.h"
#include "support/test_support.h"
#include "update_fakes.h"

namespace {
using overlay_test::gW;
using settings_test::SettingsTest;
using update_test::gU;

// Filled by the notice sink that SetUp installs. It sits at namespace scope because that sink is a
// plain function pointer, made from a lambda that cannot capture the fixture.
std::vector<std::string> gNotices;

// Base for the tests that draw frames. SetUp puts the fakes in place on top of the settings
// fixture, and TearDown takes them out in reverse order, so the settings fixture is torn down with
// the real neighbours back. Tests steer the updater by writing to gU and the overlay's world
// through gW.
class UpdateTest : public SettingsTest {
protected:
    // The overlay is handed this member's address, so TearDown has to pass null before the fixture
    // object is destroyed.
    UiUpdateNeighbours un;
    void SetUp() override {
        // Switches are cleared on both sides of a test: the decision cases set environment
        // variables and leave them set.
        Test_ClearSwitches();
        SettingsTest::SetUp();
        // gU is global and keeps its counters and status between tests, so each test starts from a
        // fresh value.
        gU = update_test::Updater{};
        un = update_test::Fakes();
        Ui_SetUpdateNeighboursForTest(&un);
        gNotices.clear();
        Port_UiSetNoticeSinkForTest([](const char *t) { gNotices.emplace_back(t); });
    }
    void TearDown() override {
        Port_UiSetNoticeSinkForTest(nullptr);
        Ui_SetUpdateNeighboursForTest(nullptr);
        SettingsTest::TearDown();
        Test_ClearSwitches();
    }
    // Frames `ms` apart for `total` ms of the fake clock.
    static void Run(u64 total, u64 ms = 1000) {
        // The clock moves before the frame is drawn, so the first frame already sees `ms` elapsed.
        // A total that is no multiple of `ms` is rounded up: Run(1000, 300) takes four steps and
        // ends at 1200 ms.
        for (u64 t = 0; t < total; t += ms) {
            gW.now += ms;
            Frames();
        }
    }
};

// ---- the start-up decision ----
struct DecideCase {
    // One start-up situation. The cases give the same decision different drivers, environment
    // switches and settings, and differ in whether a check starts at all.
    const char *name;
    const char *driver;
    const char *env;  // QOR_UPDATE_CHECK, null unset
    bool renderTest;
    int setting;      // "update_check", -1 unset
    int checks;       // checks started in the first ten minutes
};

class UpdateDecision : public UpdateTest, public testing::WithParamInterface<DecideCase> {};

TEST_P(UpdateDecision, TakenFourSecondsInByDriverSwitchAndSetting) {
    const DecideCase &c = GetParam();
    gU.driver = c.driver;
    gU.updateCheck = c.setting;
    // Null leaves the variable unset, which is a different case from "0": unset falls back to
    // driver and setting, while "0" turns the check off even with the setting at 1.
    if (c.env) setenv("QOR_UPDATE_CHECK", c.env, 1);
    if (c.renderTest) setenv("KRV_RENDER_TEST", "1", 1);
    // The variables above are set after SetUp has run, so the environment is reset once more
    // before the first frame makes use of it.
    Port_EnvResetForTest();
    Run(3000);
    EXPECT_EQ(gU.checks, 0);  // nothing before four seconds
    // Set while the clock stands at 3 s, before the decision falls. The ten minutes that follow
    // leave room for a re-check at the five-minute spacing, yet the count of first checks must
    // stay at one.
    gU.status.state = UPD_NONE;
    Run(600000);
    EXPECT_EQ(gU.checks, c.checks);
    EXPECT_EQ(Ui_UpdAutomatic(), c.checks > 0);
    // Automatic re-checks every five minutes after "no newer release".
    EXPECT_EQ(gU.rechecks > 0, c.checks > 0);
}

// The switch outranks everything else: "1" starts a check on the dummy driver and in a render
// test, "0" stops it on a desktop. Without the switch, a desktop driver checks unless the setting
// is 0 or a render test is running.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateDecision,
    testing::Values(DecideCase{"dummy", "dummy", nullptr, false, -1, 0},
                    DecideCase{"offscreen", "offscreen", nullptr, false, -1, 0},
                    DecideCase{"no_video", nullptr, nullptr, false, -1, 0},
                    DecideCase{"dummy_switched_on", "dummy", "1", false, -1, 1},
                    DecideCase{"desktop", "x11", nullptr, false, -1, 1},
                    DecideCase{"desktop_setting_off", "x11", nullptr, false, 0, 0},
                    DecideCase{"desktop_switched_off", "x11", "0", false, 1, 0},
                    DecideCase{"render_test", "x11", nullptr, true, -1, 0},
                    DecideCase{"render_test_switched_on", "x11", "1", true, -1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- downloads ----
class UpdateRetries : public UpdateTest, public testing::WithParamInterface<bool> {};

// The parameter is the "update_check" setting. Both values expect the same counts, since the limit
// on attempts does not depend on automatic checks being on.
TEST_P(UpdateRetries, AFailingReleaseIsFetchedThreeTimesNeverFour) {
    gU.updateCheck = GetParam() ? 1 : 0;
    gU.status.state = UPD_AVAILABLE;
    gU.status.canInstall = 1;
    gU.downloadTo = UPD_FAILED;
    Run(1000, 250);
    EXPECT_EQ(gU.downloads, 1);
    // The clock reaches 4.5 s here. The first fetch began within the first second, so its 5 s wait
    // cannot be over yet whichever frame started it.
    Run(3500, 250);
    EXPECT_EQ(gU.downloads, 1);  // the second waits 5 s
    // At 24.5 s both further attempts must have begun. The half hour after that shows that the
    // third failure is final and not just followed by a longer wait.
    Run(20000, 250);
    EXPECT_EQ(gU.downloads, 3);
    Run(1800000, 1000);
    EXPECT_EQ(gU.downloads, 3);
    EXPECT_EQ(Ui_UpdAttempts(), 3);
}

INSTANTIATE_TEST_SUITE_P(AutomaticOrNot, UpdateRetries, testing::Bool());

TEST_F(UpdateTest, DownloadsGoOnOutsideTheMenus) {
    gU.status.state = UPD_NONE;
    // Five seconds take the clock past the four-second decision, so automatic checking is already
    // on when the release appears.
    Run(5000);
    ASSERT_TRUE(Ui_UpdAutomatic());
    gU.status.state = UPD_AVAILABLE;
    gU.status.canInstall = 1;
    gW.menuMode = 0;  // a battle: the automatic path waits, the download path does not
    Run(1000);
    EXPECT_EQ(gU.downloads, 1);
}

// ---- the restart prompt ----
TEST_F(UpdateTest, ReadyUpdateOpensThePromptAndLaterKeepsItAwayUntilCheckedAgain) {
    update_test::Ready();
    Frames(2);
    ASSERT_TRUE(Ui_S().updPromptOpen);
    // The prompt counts as an open overlay even though the settings window is closed.
    EXPECT_EQ(Port_OverlayOpen(), 1);
    ASSERT_NE(Find("Later"), nullptr);
    ASSERT_NE(Find("Restart now"), nullptr);
    ASSERT_TRUE(Click("Later"));
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_TRUE(Ui_UpdDismissed());
    EXPECT_EQ(Port_OverlayOpen(), 0);
    EXPECT_EQ(gU.installs, 0);
    // The status is still ready for this whole minute, so only the dismissal keeps the prompt
    // away. The queued flag is checked too, because a queued prompt would open later.
    Run(60000);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_FALSE(Ui_S().updPromptQueued);
    // "Check for updates" (offered once the check has something to say) lets it come back.
    gU.status.state = UPD_NONE;
    OpenOn(kTabUpdates);
    ASSERT_TRUE(Click("Check for updates"));
    EXPECT_EQ(gU.rechecks, 1);
    EXPECT_FALSE(Ui_UpdDismissed());
    // The prompt does not open over the settings window, so the window is closed before the update
    // becomes ready again.
    Ui_SetOpen(false);
    update_test::Ready();
    Frames(2);
    EXPECT_TRUE(Ui_S().updPromptOpen);
}

TEST_F(UpdateTest, EscapeClosesThePromptAsLater) {
    update_test::Ready();
    Frames(2);
    ASSERT_TRUE(Ui_S().updPromptOpen);
    Pad(ImGuiKey_Escape);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_TRUE(Ui_UpdDismissed());
}

TEST_F(UpdateTest, RestartNowInstallsAndClosesThePrompt) {
    update_test::Ready();
    Frames(2);
    ASSERT_TRUE(Click("Restart now"));
    EXPECT_EQ(gU.installs, 1);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_STREQ(Ui_UpdWhy(), "");
}

// Where the game stands when an update becomes ready. `saving` goes through Port_UiSaving, the
// other numbers straight into the fakes.
struct PlaceCase {
    const char *name;
    int menuMode, screen, saving, gameMode;
    bool opens;
};

class UpdatePromptPlace : public UpdateTest, public testing::WithParamInterface<PlaceCase> {};

TEST_P(UpdatePromptPlace, OpensOnlyInAnOfflineMenu) {
    const PlaceCase &c = GetParam();
    gW.menuMode = c.menuMode;
    gU.screen = c.screen;
    gU.gameMode = c.gameMode;
    if (c.saving) Port_UiSaving(1);
    // The place is set up first and the update made ready last, so no frame is drawn with a ready
    // update in some other place.
    update_test::Ready();
    Frames(3);
    EXPECT_EQ(Ui_S().updPromptOpen, c.opens);
    // The saving mark is set through the overlay's own call and not in a fake, so it is taken back
    // here. The check above is an EXPECT, so this line is reached even when it fails.
    Port_UiSaving(0);
}

// Neighbouring rows differ in one thing from a case that opens: "battle" and "saving" keep the
// main menu's screen 5. "character_reference" opens although its menu mode is 0, because game mode
// 60 counts as a menu.
INSTANTIATE_TEST_SUITE_P(
    Places, UpdatePromptPlace,
    testing::Values(PlaceCase{"main_menu", 1, 5, 0, -1, true}, PlaceCase{"title", 1, 3, 0, -1, false},
                    PlaceCase{"dialog", 1, 50, 0, -1, false}, PlaceCase{"other_dialog", 1, 51, 0, -1, false},
                    PlaceCase{"fighter_select", 1, 15, 0, -1, false}, PlaceCase{"team_select", 1, 23, 0, -1, false},
                    PlaceCase{"no_screen_yet", 1, 1, 0, -1, false}, PlaceCase{"battle", 0, 5, 0, -1, false},
                    PlaceCase{"character_reference", 0, 5, 0, 60, true}, PlaceCase{"saving", 1, 5, 1, -1, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct OnlineCase {
    const char *name;
    int net, spectating, lobby, tagRoom;
};

class UpdatePromptOnline : public UpdateTest, public testing::WithParamInterface<OnlineCase> {};

// The prompt is opened offline first and only then does one of the four online signs appear, so
// each sign has to close it on its own.
TEST_P(UpdatePromptOnline, ClosesWhenPlayGoesOnline) {
    update_test::Ready();
    Frames(2);
    ASSERT_TRUE(Ui_S().updPromptOpen);
    const OnlineCase &c = GetParam();
    gW.net = c.net;
    gW.spectating = c.spectating;
    gU.lobby = c.lobby;
    gU.tagRoom = c.tagRoom;
    Frames(2);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    EXPECT_EQ(Port_OverlayOpen(), 0);
    EXPECT_FALSE(Ui_UpdDismissed());  // not the player's choice: offered again offline
}

INSTANTIATE_TEST_SUITE_P(Ways, UpdatePromptOnline,
                         testing::Values(OnlineCase{"session", 1, 0, 0, 0}, OnlineCase{"spectating", 0, 1, 0, 0},
                                         OnlineCase{"lobby", 0, 0, 1, 0}, OnlineCase{"tag_room", 0, 0, 0, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UpdateTest, ThePromptWaitsForTheSettingsWindow) {
    update_test::Ready();
    OpenOn(kTabVideo);
    EXPECT_FALSE(Ui_S().updPromptOpen);
    Ui_SetOpen(false);
    Frames(2);
    EXPECT_TRUE(Ui_S().updPromptOpen);
}

// Ui_UpdApply checks the place itself and does not rely on the prompt having done so. A refusal
// leaves its reason in Ui_UpdWhy, and the next accepted call empties it.
TEST_F(UpdateTest, ApplyingOutsideAnOfflineMenuIsRefused) {
    gW.net = 1;
    Ui_UpdApply();
    EXPECT_EQ(gU.installs, 0);
    EXPECT_STREQ(Ui_UpdWhy(), "Restart the update from an offline menu.");
    gW.net = 0;
    Ui_UpdApply();
    EXPECT_EQ(gU.installs, 1);
    EXPECT_STREQ(Ui_UpdWhy(), "");
}

// ---- relaunch, maintenance and the last result ----
TEST_F(UpdateTest, InstalledUpdateRelaunchesOnceProgressIsSafeAndAsksTheGameToEnd) {
    gU.status.state = UPD_INSTALLED;
    // Two things hold the relaunch back and are tried one after the other: unsaved progress, then
    // a save in progress. Only when both are gone may it happen, and then once over five seconds
    // of frames.
    gU.unsaved = 1;
    Run(3000);
    EXPECT_EQ(gU.relaunches, 0);
    EXPECT_NE(std::string(Ui_UpdWhy()).find("once your progress is saved"), std::string::npos);
    gU.unsaved = 0;
    Port_UiSaving(1);
    Run(2000);
    EXPECT_EQ(gU.relaunches, 0);
    Port_UiSaving(0);
    Run(5000);
    EXPECT_EQ(gU.relaunches, 1);
    EXPECT_GE(gU.writes, 1);
    EXPECT_EQ(gU.quits, 1);
}

// The failed start is still counted and is not tried again in the remaining frames. The quit
// request must come only after a successful start, or the player would lose the running game.
TEST_F(UpdateTest, ARelaunchThatCannotStartLeavesTheGameRunningWithAMessage) {
    gU.status.state = UPD_INSTALLED;
    gU.relaunchOk = 0;
    Run(5000);
    EXPECT_EQ(gU.relaunches, 1);
    EXPECT_EQ(gU.quits, 0);
    EXPECT_NE(std::string(Ui_UpdWhy()).find("could not be started"), std::string::npos);
}

TEST_F(UpdateTest, TextureMaintenanceIsConsideredOnceInAnOfflineMenu) {
    gU.maintenanceOk = 1;
    // The open settings window and then the title screen each put maintenance off without using up
    // its one chance. It runs on screen 5, and the three frames there show that it is not
    // repeated.
    Ui_SetOpen(true);
    Frames(3);
    EXPECT_EQ(gU.maintenances, 0);
    Ui_SetOpen(false);
    gU.screen = 3;  // the title
    Frames(3);
    EXPECT_EQ(gU.maintenances, 0);
    gU.screen = 5;
    Frames(3);
    EXPECT_EQ(gU.maintenances, 1);
    EXPECT_EQ(gU.quits, 1);
    EXPECT_GE(gU.writes, 1);
}

TEST_F(UpdateTest, LastSuccessfulUpdateIsNoticedOnceForTenSeconds) {
    gU.lastResult = "0.1.40";
    // Three frames with the result still set must give a single notice.
    Frames(3);
    ASSERT_EQ(gNotices.size(), 1u);
    EXPECT_EQ(gNotices[0], "Updated to 0.1.40.");
}

// ---- the update line ----
struct LineCase {
    const char *name;
    int state, canInstall, onlineRequired;
    const char *line;  // null: none
};

class UpdateLine : public UpdateTest, public testing::WithParamInterface<LineCase> {};

TEST_P(UpdateLine, SaysTheStateInAnOfflineMenu) {
    const LineCase &c = GetParam();
    gU.status.state = c.state;
    gU.status.canInstall = c.canInstall;
    // 420 of 1000 bytes is the 42% that the downloading and verifying lines show.
    gU.status.got = 420;
    gU.status.total = 1000;
    gU.onlineRequired = c.onlineRequired;
    snprintf(gU.status.latest, sizeof gU.status.latest, "0.1.40");
    Ui_S().updPromptOpen = false;
    // Left uninitialised on purpose of the last check: with nothing to say, the function must
    // still write an empty string.
    char line[kUpdFillSize];
    EXPECT_EQ(Ui_UpdateLine(line), c.line != nullptr);
    EXPECT_STREQ(line, c.line ? c.line : "");
}

// A found release gives a line only when it can be installed. Verifying keeps the downloading
// text, and a required update speaks up even after its download has failed.
INSTANTIATE_TEST_SUITE_P(
    States, UpdateLine,
    testing::Values(LineCase{"nothing", UPD_NONE, 0, 0, nullptr},
                    LineCase{"found", UPD_AVAILABLE, 1, 0, "Update 0.1.40 found. Downloading automatically."},
                    LineCase{"found_not_installable", UPD_AVAILABLE, 0, 0, nullptr},
                    LineCase{"downloading", UPD_DOWNLOADING, 1, 0, "Downloading update 0.1.40: 42%"},
                    LineCase{"verifying", UPD_VERIFYING, 1, 0, "Downloading update 0.1.40: 42%"},
                    LineCase{"ready", UPD_READY, 1, 0, "New update available. Restart required."},
                    LineCase{"required", UPD_FAILED, 1, 1,
                             "Online play requires this update. Offline play remains available."}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the Updates tab ----
TEST_F(UpdateTest, ReleasePageOpensOnlyOnTheReleaseHost) {
    gU.status.state = UPD_AVAILABLE;
    gU.status.canInstall = 1;
    // An installable release is fetched while the frames are drawn. Ending the fake download in
    // the same state keeps the page's button on the tab.
    gU.downloadTo = UPD_AVAILABLE;
    snprintf(gU.status.page, sizeof gU.status.page, "https://releases.example/zarnoth/1");
    OpenOn(kTabUpdates);
    ASSERT_TRUE(Click("Release page"));
    ASSERT_EQ(gU.opened.size(), 1u);
    EXPECT_EQ(gU.opened[0], "https://releases.example/zarnoth/1");
    // The allowed host is only the beginning of this one, so a comparison by prefix would let it
    // through.
    snprintf(gU.status.page, sizeof gU.status.page, "https://releases.example.other/zarnoth/1");
    Frames(2);
    EXPECT_EQ(Find("Release page"), nullptr);
    EXPECT_EQ(gU.opened.size(), 1u);
}

TEST_F(UpdateTest, RetryDownloadStartsAnotherAttempt) {
    gU.status.state = UPD_FAILED;
    gU.status.canInstall = 1;
    gU.downloadTo = UPD_FAILED;
    Run(60000);  // three automatic attempts
    ASSERT_EQ(gU.downloads, 3);
    OpenOn(kTabUpdates);
    ASSERT_TRUE(Click("Retry download"));
    // The click makes the fourth fetch in total, but the attempt count starts over at 1, so the
    // limit of three applies afresh to a retry by hand.
    EXPECT_EQ(gU.downloads, 4);
    EXPECT_EQ(Ui_UpdAttempts(), 1);
}

struct PageCase {
    const char *url;
    bool allowed;
};

class UpdatePage : public testing::TestWithParam<PageCase> {};

TEST_P(UpdatePage, OnlyHttpsOnTheReleaseHost) { EXPECT_EQ(Ui_UpdPageAllowed(GetParam().url), GetParam().allowed); }

// The host must be followed by the end of the text, a slash or a question mark. In the "@" case
// the allowed name is merely the user part and the real host is "other". A port, a space, an empty
// text and null are refused as well.
INSTANTIATE_TEST_SUITE_P(Urls, UpdatePage,
                         testing::Values(PageCase{"https://releases.example/a/b", true},
                                         PageCase{"https://releases.example", true},
                                         PageCase{"https://releases.example?x=1", true},
                                         PageCase{"http://releases.example/a", false},
                                         PageCase{"https://releases.example.other/a", false},
                                         PageCase{"https://releases.example@other/a", false},
                                         PageCase{"https://releases.example:8443/a", false},
                                         PageCase{"https://other/releases.example", false},
                                         PageCase{"https://releases.example/a b", false},
                                         PageCase{"file:///etc/passwd", false}, PageCase{"", false},
                                         PageCase{nullptr, false}));

// ---- text filling ----
struct FillCase {
    const char *english, *version;
    int percent;
    const char *out;
};

class UpdateFill : public testing::TestWithParam<FillCase> {
protected:
    // The expected texts are English, so the language is fixed here and reset afterwards for other
    // tests.
    void SetUp() override { Ui_F1SetLanguage(kF1English); }
    void TearDown() override { Ui_F1ResetForTest(); }
};

TEST_P(UpdateFill, ReplacesTheMarks) {
    char out[kUpdFillSize];
    Ui_UpdFill(out, GetParam().english, GetParam().version, GetParam().percent);
    EXPECT_STREQ(out, GetParam().out);
}

// A mark is replaced wherever it occurs, twice in "{version} {version}". With a null version, or
// without its closing brace, it stays in the text as written.
INSTANTIATE_TEST_SUITE_P(Texts, UpdateFill,
                         testing::Values(FillCase{"{percent}%", nullptr, 42, "42%"},
                                         FillCase{"Updated to {version}.", "0.1.40", 0, "Updated to 0.1.40."},
                                         FillCase{"{version} {version}", "1", 0, "1 1"},
                                         FillCase{"Version {version}", nullptr, 0, "Version {version}"},
                                         FillCase{"{percent", nullptr, 7, "{percent"}));

// This test has no parameter although its fixture takes one, so GetParam must not be called in it.
TEST_F(UpdateFill, StopsAt255Bytes) {
    const std::string version(400, 'v');
    // Longer than the function's buffer and filled with x, so that writing far past the end would
    // show.
    char out[kUpdFillSize + 8];
    memset(out, 'x', sizeof out);
    Ui_UpdFill(out, "Updated to {version}.", version.c_str(), 0);
    // "Updated to " takes 11 bytes, so 244 of the 400 letters fit and the final full stop is cut
    // off.
    EXPECT_EQ(strlen(out), 255u);
    EXPECT_EQ(out[kUpdFillSize + 1], 'x');
}

}  // namespace
