// The per-frame layer over a clock the test sets: what shows and for how long, the feeds handed
// over by other threads, the UI scale, and the frames built headless into ImGui draw data.
#include <thread>

#include "overlay_fakes.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/overlay/overlay.h"
#include "port/overlay/overlay_input.h"

namespace {
using namespace overlay_test;

class OverlayFrame : public OverlayTest {
protected:
    UiShow At(u64 now) {
        gW.now = now;
        UiShow s;
        Ui_FramePlan(now, &s);
        return s;
    }
};

TEST_F(OverlayFrame, NothingVisibleBuildsNoImGuiFrame) {
    UiShow s = At(1000);
    EXPECT_FALSE(Ui_AnyShown(s));
    EXPECT_FALSE(Ui_FrameBuild());
    EXPECT_FALSE(Ui_S().built);
    EXPECT_EQ(ImGui::GetFrameCount(), 0);
    Ui_DrawAgain(nullptr, nullptr);  // nothing built: nothing to draw again
}

TEST_F(OverlayFrame, NoticeShowsSixSecondsFromTheNextBuiltFrame) {
    Port_UiNotice("Saved to the card");
    EXPECT_TRUE(At(5000).notice);
    EXPECT_TRUE(At(10999).notice);
    EXPECT_FALSE(At(11000).notice);
    Port_UiNotice("");
    EXPECT_FALSE(At(11001).notice);  // an empty text shows nothing
}

TEST_F(OverlayFrame, BannerFeeds) {
    struct Step {
        const char *text;
        int ms;
        u64 now;
        bool shows, blocking;
    } const steps[] = {
        {"Waiting for the other player", 0, 1000, true, true},  // no end: stays and dims
        {nullptr, 0, 1001, false, false},                        // null with 0 clears it
        {"Connected", 500, 2000, true, false},
        {nullptr, 1000, 2400, true, false},  // extended to 3400
        {nullptr, -1, 3399, false, false},   // a negative time clears
    };
    for (const Step &s : steps) {
        gW.now = s.now;
        Port_UiBanner(s.text, s.ms);
        const UiShow show = At(s.now);
        EXPECT_EQ(show.banner, s.shows) << s.now;
        EXPECT_EQ(show.bannerBlocking, s.blocking) << s.now;
    }
    gW.now = 5000;
    Port_UiBanner("Connected", 500);
    EXPECT_TRUE(At(5499).banner);
    EXPECT_FALSE(At(5500).banner);
}

TEST_F(OverlayFrame, EncounterStaysAndKeepsItsEntrance) {
    gW.now = 100;
    Port_UiEncounter("Ana", "", "EU", -1);
    gW.now = 300;
    Port_UiEncounter("Ana", "Bo", "EU", 40);  // the rival arrived: a new entrance
    gW.now = 900;
    Port_UiEncounter("Ana", "Bo", "EU", 42);
    const UiShow s = At(100000);
    EXPECT_TRUE(s.encounter);
    UiBannerView b;
    Ui_BannerCopy(&b);
    EXPECT_EQ(b.entrance, 300u);
    EXPECT_EQ(b.latency, 42);
}

TEST_F(OverlayFrame, ProfileHeaderFedOnceIsGoneAfter250Ms) {
    gUiPresentW = 640, gUiPresentH = 480;
    gW.now = 2000;
    Port_UiProfileHeader("Ana", 10, 10, 200, 60, 0);
    EXPECT_TRUE(At(2249).header);
    EXPECT_FALSE(At(2250).header);
    gUiPresentW = gUiPresentH = 0;
}

TEST_F(OverlayFrame, RankedToastStoredThisMillisecondShowsOutsideMenus) {
    gW.menuMode = 0;
    gW.now = 7000;
    Port_UiRankedSettlement(1500, 25);
    EXPECT_TRUE(At(7000).toast);
    EXPECT_TRUE(At(11799).toast);
    EXPECT_FALSE(At(11800).toast);
}

// Saving icon: at least a second up, then a 400 ms fade; a stuck save ends once, 15 s on.
TEST_F(OverlayFrame, SavingIndicatorTimes) {
    gUiPresentW = 640, gUiPresentH = 480;
    Port_UiSaving(1);
    EXPECT_TRUE(At(0 + 1000).saving);  // starts at 1000
    Port_UiSaving(0);
    EXPECT_TRUE(At(1200).saving);
    EXPECT_EQ(gW.said.back(), "Saved");
    EXPECT_TRUE(At(1999).saving);
    EXPECT_FLOAT_EQ(Ui_SavingOpacity(2000), 1.0f);  // full at its end, then fading
    EXPECT_NEAR(Ui_SavingOpacity(2200), 0.5f, 1e-6);
    EXPECT_TRUE(At(2399).saving);
    EXPECT_EQ(Ui_SavingOpacity(2400), 0.0f);
    EXPECT_FALSE(At(2400).saving);
    // A save that never reports its end.
    Port_UiSaving(1);
    EXPECT_TRUE(At(10000).saving);
    EXPECT_TRUE(At(25000).saving);
    EXPECT_TRUE(At(25001).saving);  // first frame past 15 s: the end is decided now
    EXPECT_TRUE(At(25400).saving);
    EXPECT_FALSE(At(25401).saving);
    EXPECT_FALSE(At(60000).saving);  // still "saving", but only a new save restarts it
    Port_UiSaving(-1);
    At(60001);
    Port_UiSaving(1);
    EXPECT_TRUE(At(60002).saving);
    Port_UiSaving(-1);  // a failure ends it at once, silently
    gW.said.clear();
    EXPECT_TRUE(At(60003).saving);
    EXPECT_FALSE(At(60403).saving);
    EXPECT_TRUE(gW.said.empty());
    gUiPresentW = gUiPresentH = 0;
}

TEST_F(OverlayFrame, HiddenHudInBattleHidesNoticeMeterAndChatButNotTheWindows) {
    setenv("QOR_METER", "1", 1);
    Port_EnvResetForTest();
    gW.menuMode = 0;
    gW.hudHidden = 1;
    gW.net = 1;
    gW.lines.push_back(PortChatLine{"hello", "Bo", 9000, 0});
    Port_UiNotice("A notice");
    Ui_QuitAsk();
    Ui_S().open = true;
    UiShow s = At(9500);
    EXPECT_FALSE(s.notice);
    EXPECT_FALSE(s.meter);
    EXPECT_FALSE(s.chat);
    EXPECT_TRUE(s.quit);
    EXPECT_TRUE(s.window);
    gW.hudHidden = 0;
    s = At(9600);
    EXPECT_TRUE(s.notice);
    EXPECT_TRUE(s.meter);
    EXPECT_TRUE(s.chat);
    unsetenv("QOR_METER");
    Port_EnvResetForTest();
}

TEST_F(OverlayFrame, ChatShowsWhileTheNewestLineIsYoungerThanEightSeconds) {
    gW.net = 1;
    gW.lines.push_back(PortChatLine{"hi", "", 1000, 1});
    EXPECT_TRUE(At(8999).chat);
    EXPECT_FALSE(At(9000).chat);
    Send(Key(SDL_SCANCODE_T));
    EXPECT_TRUE(At(9001).chat);  // typing
    gW.net = 0;  // the session ended: the line closes
    EXPECT_FALSE(At(9002).chat);
    EXPECT_FALSE(Ui_S().chat);
}

TEST(OverlayScale, DisplayHeightAndSetting) {
    struct {
        float h;
        int pct;
        float scale;
    } const cases[] = {{720, 100, 1}, {1080, 100, 1}, {2160, 100, 2}, {2160, 400, 4}, {1080, 10, 0.5f}, {1440, 150, 2}};
    for (const auto &c : cases) EXPECT_FLOAT_EQ(Ui_ScaleFor(c.h, c.pct), c.scale) << c.h << " " << c.pct;
}

// A notice handed over by another thread while frames are built: never torn.
TEST_F(OverlayFrame, NoticeFromAnotherThreadIsCopiedWhole) {
    std::thread writer([] {
        for (int i = 0; i < 2000; i++) Port_UiNotice(i % 2 ? "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" : "bbbbbbbbbbbbbbbb");
    });
    for (int i = 0; i < 2000; i++) At(1000 + static_cast<u64>(i));
    writer.join();
    EXPECT_TRUE(At(5000).notice);
}

TEST_F(OverlayFrame, NoticeBuildsThePanelNearTheTop) {
    Port_UiNotice("Overlay notice");
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_TRUE(Ui_S().built);
    ImDrawData *dd = ImGui::GetDrawData();
    ASSERT_NE(dd, nullptr);
    EXPECT_GT(dd->CmdListsCount, 0);
    EXPECT_GT(VerticesOf(IM_COL32(12, 43, 55, 0)), 0);  // the panel's body
    // The panel is centred at 0.12 of the height.
    float top = 1e9f, bottom = -1;
    for (ImDrawList *list : dd->CmdLists)
        for (const ImDrawVert &v : list->VtxBuffer)
            if ((v.col & 0xFFFFFF) == (IM_COL32(12, 43, 55, 0) & 0xFFFFFF)) {
                top = std::min(top, v.pos.y);
                bottom = std::max(bottom, v.pos.y);
            }
    EXPECT_NEAR((top + bottom) / 2, 0.12f * 720, 12);
}

TEST_F(OverlayFrame, UiScaleFollowsTheSetting) {
    Port_SettingSave("ui_scale", 400);
    Ui_S().headlessH = 2160;
    Ui_S().headlessW = 3840;
    Port_UiNotice("x");
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_FLOAT_EQ(Ui_Scale(), 4);
    Port_SettingsResetForTest();
}
// Requests from the other subsystems: the online screens' profile card, and the test hook that
// asks for the spectator menu once, that many seconds into watching.
TEST_F(OverlayFrame, ProfileCardRequestAndTheSpectatorPauseHook) {
    Port_UiOpenProfileCard();
    At(1000);
    EXPECT_TRUE(Ui_S().open);
    EXPECT_TRUE(Ui_S().net);
    EXPECT_TRUE(Ui_S().profileEditor);
    Ui_SetOpen(false);
    setenv("QOR_SPEC_PAUSE_AT", "2", 1);
    Port_EnvResetForTest();
    At(5000);  // not watching: the count has not started
    gW.net = gW.spectating = 1;
    At(10000);
    At(11999);
    EXPECT_EQ(gPortSpecMenuAsk.load(), 0);
    At(12000);
    EXPECT_EQ(gPortSpecMenuAsk.exchange(0), 1);
    At(30000);
    EXPECT_EQ(gPortSpecMenuAsk.load(), 0);  // once only
    unsetenv("QOR_SPEC_PAUSE_AT");
    Port_EnvResetForTest();
}

// Render-test fixtures: a sample collectible notice held at the given time, and a sample ranked
// encounter, which the online screens' runs do without.
TEST_F(OverlayFrame, RenderTestFixturesShowTheirSamples) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_ZORVANE_NOTICE_TEST", "1500", 1);
    Port_EnvResetForTest();
    gW.menuMode = 0;
    EXPECT_TRUE(At(2000).zorvane);
    EXPECT_TRUE(At(90000).zorvane);  // held at 1.5 s
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_GT(VerticesOf(IM_COL32(19, 80, 202, 0)), 0);  // the orb
    gW.menuMode = 1;
    EXPECT_FALSE(At(90001).zorvane);
    unsetenv("KRV_ZORVANE_NOTICE_TEST");
    setenv("KRV_RANKED_PREVIEW_LOCAL", "/no/such/picture.png", 1);
    Port_EnvResetForTest();
    EXPECT_TRUE(At(100000).rankedPreview);
    ASSERT_TRUE(Ui_FrameBuild());
    EXPECT_GT(VerticesOf(IM_COL32(12, 43, 55, 0)), 0);  // the panel's body
    setenv("KRV_RENDER_MKO", "1", 1);
    Port_EnvResetForTest();
    EXPECT_FALSE(At(100001).rankedPreview);
    EXPECT_FALSE(Ui_FrameBuild());
    for (const char *v : {"KRV_RENDER_TEST", "KRV_RANKED_PREVIEW_LOCAL", "KRV_RENDER_MKO"}) unsetenv(v);
    Port_EnvResetForTest();
}
}  // namespace
