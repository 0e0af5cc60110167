// The passive elements, the chat window and the quit prompt on a headless overlay: their
// geometry and timing, and what they do with the player's input.
#include <cmath>
#include <string>
#include <vector>

#include "overlay_fakes.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"

namespace {
using namespace overlay_test;

// Runs the overlay's passive elements, chat line and quit prompt frame by frame under a clock the
// tests set. Input comes in by two ways: Send goes through the overlay's event routing, while
// Frame feeds keys and characters straight to ImGui and builds one frame. Results are read from
// Ui_S(), from what the fakes in gW recorded, and from the drawn vertices. The meter tests replace
// entries of the neighbour table n and have to install it with Ui_SetNeighboursForTest before
// asking for lines. Geometry that depends only on its arguments is tested without the fixture.
class OverlayElements : public OverlayTest {
protected:
    // One frame with keys and characters fed to ImGui first.
    bool Frame(u64 now, ImGuiKey key = ImGuiKey_None, const char *chars = nullptr) {
        gW.now = now;
        ImGuiIO &io = ImGui::GetIO();
        if (key != ImGuiKey_None) io.AddKeyEvent(key, true);
        if (chars) io.AddInputCharactersUTF8(chars);
        // False means there was nothing to show, which the tests use to see that an element is
        // over.
        const bool built = Ui_FrameBuild();
        // ImGui queues the release and handles it in the next frame, so the key counts as down for
        // the frame just built. Tests therefore often add a plain Frame after a key.
        if (key != ImGuiKey_None) io.AddKeyEvent(key, false);
        return built;
    }
};

TEST(OverlayToast, SlidesInFromTheRightIn240Ms) {
    const float w = 1280, h = 720;
    // The smaller ratio wins: 720 / 620 is about 1.16 against 1280 / 760, about 1.68. The toast
    // then rests at 1280 - 376 * 1.16, about x = 843.
    const float k = std::min(w / 760, h / 620);
    const float rest = w - 350 * k - 26 * k;
    EXPECT_GE(Ui_ToastX(w, h, 0), w);  // off-screen
    EXPECT_GT(Ui_ToastX(w, h, 120), rest);
    EXPECT_FLOAT_EQ(Ui_ToastX(w, h, 240), rest);
    EXPECT_FLOAT_EQ(Ui_ToastX(w, h, 4400), rest);
    EXPECT_GE(Ui_ToastX(w, h, 4800), w);  // and out again
}

TEST(OverlayZorvane, StarsAroundTheOrb) {
    // Only one and seven stars put one in the centre; the others all stand on the ring. The size
    // falls from 0.24 to 0.18 of the radius argument 20 once there are five.
    struct {
        int n;
        int around;
        bool centre;
        float size;
    } const cases[] = {{1, 0, true, 4.8f}, {3, 3, false, 4.8f}, {4, 4, false, 4.8f},
                       {5, 5, false, 3.6f}, {6, 6, false, 3.6f}, {7, 6, true, 3.6f}};
    for (const auto &c : cases) {
        UiStarPlace p[7];
        const int count = Ui_ZorvaneStars(c.n, 20, p);
        ASSERT_EQ(count, c.n);
        int around = 0, centre = 0;
        for (int i = 0; i < count; i++) {
            const float d = std::hypot(p[i].dx, p[i].dy);
            // A star in the centre has no distance to check, so it is told apart by being nearly
            // at zero; the ring lies at 0.54 * 20 = 10.8.
            if (d < 1e-4f) centre++;
            else {
                EXPECT_NEAR(d, 0.54f * 20, 1e-4) << c.n;
                around++;
            }
            EXPECT_FLOAT_EQ(p[i].size, c.size) << c.n << " star " << i;
        }
        EXPECT_EQ(around, c.around) << c.n;
        EXPECT_EQ(centre, c.centre ? 1 : 0) << c.n;
    }
    UiStarPlace none[7];
    EXPECT_EQ(Ui_ZorvaneStars(0, 20, none), 0);
}

TEST(OverlayChat, PresetsAndTheLinesShown) {
    struct {
        int size, rows, rowsTyping;
    } const presets[] = {{0, 2, 4}, {1, 4, 6}, {2, 6, 8}, {-1, 4, 6}, {3, 4, 6}};
    // Sizes outside 0 to 2 fall back to the middle preset, 4 rows and 6 while typing.
    for (const auto &p : presets) {
        EXPECT_EQ(Ui_ChatPreset(p.size).rows, p.rows) << p.size;
        EXPECT_EQ(Ui_ChatPreset(p.size).rowsTyping, p.rowsTyping) << p.size;
    }
    EXPECT_EQ(Ui_ChatFirst(3, 4), 0);   // three lines: all show
    EXPECT_EQ(Ui_ChatFirst(10, 4), 6);  // ten: lines 6 to 9
}

TEST_F(OverlayElements, RefusedChatLineKeepsItsTextAndShowsTheHint) {
    gW.net = 1;
    // The fake still records a refused line in gW.sent, so one entry there means it was tried, not
    // that it went out.
    gW.chatAccepts = 0;
    Send(Key(SDL_SCANCODE_T));
    Send(Key(SDL_SCANCODE_T, false));
    ASSERT_TRUE(Frame(1000));  // the line takes the focus
    Frame(1008);
    // Characters reach the line only once it has the focus, hence the two frames before.
    Frame(1016, ImGuiKey_None, "gg");
    Frame(1024);
    Frame(1032, ImGuiKey_Enter);
    ASSERT_EQ(gW.sent.size(), 1u);
    EXPECT_EQ(gW.sent[0], "gg");
    EXPECT_STREQ(Ui_ChatBuffer(), "gg");
    EXPECT_TRUE(Ui_S().chatSoon);
    EXPECT_TRUE(Ui_S().chat);
    // Accepted the next time: the buffer clears and the line closes.
    gW.chatAccepts = 1;
    Frame(1048);
    Frame(1056);
    Frame(2100, ImGuiKey_Enter);
    EXPECT_STREQ(Ui_ChatBuffer(), "");
    EXPECT_FALSE(Ui_S().chat);
}

TEST_F(OverlayElements, QuitAskSpeaksOnceAndClosesTheSettingsWindow) {
    Ui_Toggle();
    ASSERT_TRUE(Ui_S().open);
    EXPECT_EQ(Ui_QuitAsk(), 1);
    // The second request finds the prompt already up: it still answers 1, but must not ask the
    // game or speak again.
    EXPECT_EQ(Ui_QuitAsk(), 1);
    EXPECT_FALSE(Ui_S().open);
    // The settings window is closed, yet the prompt itself counts as open.
    EXPECT_EQ(Port_OverlayOpen(), 1);
    EXPECT_EQ(gW.quitRequests, 1);
    int questions = 0;
    for (const auto &s : gW.said) questions += s == "!Close the game? Progress that was not saved is lost.";
    EXPECT_EQ(questions, 1);
    ASSERT_GE(gW.said.size(), 3u);
    // A leading "!" marks speech that interrupts. The choice and the help have none, so they do
    // not cut off the question.
    EXPECT_EQ(gW.said[1], "Cancel, 2 of 2");
    EXPECT_EQ(gW.said[2], "Left and right choose, Enter confirms, Escape goes back to the game");
    Frame(1000);  // the popup's first frame says nothing more
    EXPECT_EQ(gW.said.size(), 3u);
}

TEST_F(OverlayElements, QuitPopupDefaultsToCancelAndEscapeCancels) {
    struct {
        bool escape;
    } const cases[] = {{false}, {true}};
    for (const auto &c : cases) {
        // Both cases run on one fixture, so what the first left behind is cleared. processQuits is
        // not cleared and has to stay 0 through both.
        gW.said.clear();
        gW.quitDismissed = 0;
        Ui_QuitAsk();
        Frame(1000);
        Frame(1016);
        if (c.escape) {
            // Escape takes the event route and has to be consumed: passed on, it would reach the
            // renderer, which asks to quit on it.
            EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 1);
            Frame(1032);
        } else {
            Frame(1032, ImGuiKey_Enter);  // Enter at once: the default button
            Frame(1048);
        }
        EXPECT_FALSE(Ui_S().quit) << c.escape;
        EXPECT_EQ(gW.quitDismissed, 1) << c.escape;
        EXPECT_EQ(gW.processQuits, 0) << c.escape;
        EXPECT_EQ(Port_OverlayOpen(), 0) << c.escape;
        ASSERT_FALSE(gW.said.empty());
        EXPECT_EQ(gW.said.back(), "!Back to the game") << c.escape;
    }
}

TEST_F(OverlayElements, QuitPopupExitAsksTheGameToEnd) {
    Ui_QuitAsk();
    Frame(1000);
    Frame(1016);
    // The focus starts on Cancel, the second button, so one step left lands on the first.
    Frame(1032, ImGuiKey_LeftArrow);  // focus to "Exit"
    Frame(1048);
    EXPECT_EQ(gW.said.back(), "!Exit, 1 of 2");
    Frame(1064, ImGuiKey_Enter);
    Frame(1080);
    EXPECT_EQ(gW.processQuits, 1);  // ended by the game thread, not here
}

TEST_F(OverlayElements, QuitInTheGameDialogEndsWhenTheDialogCloses) {
    gW.quitFailed = 0;
    gW.quitActive = 1;
    Ui_QuitAsk();
    EXPECT_TRUE(Frame(1000));
    EXPECT_EQ(ImGui::GetDrawData()->TotalVtxCount, 0);  // the game draws that dialog
    // Nothing calls the overlay when the game's dialog closes; it finds out while building the
    // next frame, ends the prompt and has nothing left to draw.
    gW.quitActive = 0;
    gW.said.clear();
    EXPECT_FALSE(Frame(1016));
    EXPECT_FALSE(Ui_S().quit);
    EXPECT_EQ(gW.said, std::vector<std::string>{"!Back to the game"});
}

TEST_F(OverlayElements, CollectibleNoticeAndToastDrawOutsideMenus) {
    // These are globals that outlive the fixture, so the end of the test puts them back to 0 for
    // the tests that follow.
    gUiPresentW = 1280, gUiPresentH = 720;
    gW.menuMode = 0;
    // Both notices start at 100. The frame at 500 is 400 ms in, past the toast's 240 ms slide, and
    // the one at 4900 is 4800 ms in, when the toast has left the screen.
    gW.now = 100;
    Port_UiZorvaneFound("Ana", 7);
    Port_UiRankedSettlement(1520, -12);
    ASSERT_TRUE(Frame(500));
    EXPECT_GT(VerticesOf(IM_COL32(19, 80, 202, 0)), 0);  // the orb
    EXPECT_GT(VerticesOf(IM_COL32(255, 168, 145, 0)), 0);  // the negative change
    EXPECT_FALSE(Frame(4900));  // both over
    gUiPresentW = gUiPresentH = 0;
}

// The meter's lines: the first alone without a session; the session's figures with the setup
// ping when timing has them; the tag-team server ping outside a local battle.
struct MeterCase {
    const char *name;
    int stats[10];  // ping, rollbacks/s, length, waits, waited, limit, delay, auto, peer, desync
    bool session, relayed;
    int timing[4];  // lowest, highest, samples, target
    int tagRoom, tagLocal, tagPing;
    std::vector<std::string> lines;  // after the first; "+" before one that continues the line
};
// The lambdas put into n capture nothing, so they read the current case from here.
MeterCase gMeter;

class OverlayMeter : public OverlayTest, public testing::WithParamInterface<MeterCase> {};

TEST_P(OverlayMeter, ShowsTheLinesOfTheSession) {
    gMeter = GetParam();
    n.netStats = [](int out[10]) {
        for (int i = 0; i < 10; i++) out[i] = gMeter.stats[i];
        return gMeter.session ? 1 : 0;
    };
    n.lobbyRelayed = [] { return gMeter.relayed ? 1 : 0; };
    n.netTimingStats = [](int out[4]) {
        for (int i = 0; i < 4; i++) out[i] = gMeter.timing[i];
        // A target of 0 stands for no timing figures at all.
        return gMeter.timing[3] > 0 ? 1 : 0;
    };
    n.tagNetwork = [] { return gMeter.tagRoom; };
    n.tagLocalBattle = [] { return gMeter.tagLocal; };
    n.tagPing = [] { return gMeter.tagPing; };
    Ui_SetNeighboursForTest(&n);
    UiMeterLine lines[16];
    const int count = Ui_MeterLines(lines, 16);
    ASSERT_GE(count, 1);
    // The frame rate and speed vary from run to run, so only the fixed words between them are
    // compared.
    EXPECT_NE(std::string(lines[0].text).find(" fps   speed "), std::string::npos);
    std::vector<std::string> rest;
    for (int i = 1; i < count; i++) rest.push_back(std::string(lines[i].sameLine ? "+" : "") + lines[i].text);
    EXPECT_EQ(rest, GetParam().lines);
}

// The rollback length is in tenths, so 25 reads "2.5 frames". In "troubled" a ping of -1 gives
// dots, a limit of 0 gives "rollback off", and a lowest timing of -1 drops the setup ping line
// although the target is 8. "tag_local" is in a tag room, but its battle is local, so no server
// ping follows.
INSTANTIATE_TEST_SUITE_P(
    Sessions, OverlayMeter,
    testing::Values(
        MeterCase{"none", {}, false, false, {}, 0, 0, 0, {}},
        MeterCase{"connected",
                  {42, 3, 25, 2, 10, 8, 2, 1, 0, 0},
                  true,
                  true,
                  {31, 48, 3, 8},
                  0,
                  0,
                  0,
                  {"ping 42 ms (relay)", "rollbacks 3/s, 2.5 frames", "waited 10 ms/s (2 times)",
                   "delay 2 (auto), rollback up to 8", "Setup ping 31-48 ms", "+(3/8)"}},
        MeterCase{"troubled",
                  {-1, 0, 0, 9, 400, 0, 3, 0, 2, 77},
                  true,
                  false,
                  {-1, 0, 0, 8},
                  0,
                  0,
                  0,
                  {"ping ...", "rollback off", "waited 400 ms/s (9 times)", "  nothing arrived from the other player",
                   "delay 3, rollback up to 0", "desync since frame 77"}},
        MeterCase{"tag_local", {}, false, false, {}, 1, 1, 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OverlayElements, MeterShowsTheServerPingOfATagRoom) {
    // Static, so that the lambda can read it without a capture and the value can change between
    // the two calls.
    static int ping;
    n.netStats = [](int *) { return 0; };
    n.tagNetwork = [] { return 1; };
    n.tagLocalBattle = [] { return 0; };
    n.tagPing = [] { return ping; };
    Ui_SetNeighboursForTest(&n);
    UiMeterLine lines[4];
    ping = 88;
    ASSERT_EQ(Ui_MeterLines(lines, 4), 2);
    const std::string known = lines[1].text;
    EXPECT_EQ(known.substr(known.size() - 6), " 88 ms");
    ping = -1;
    ASSERT_EQ(Ui_MeterLines(lines, 4), 2);
    const std::string unknown = lines[1].text;
    EXPECT_EQ(unknown.substr(unknown.size() - 4), " ...");
    // The label before the ping must not change with the value. It is compared with itself after
    // cutting " 88 ms", six characters, and " ...", four.
    EXPECT_EQ(unknown.substr(0, unknown.size() - 4), known.substr(0, known.size() - 6));
}
}  // namespace
