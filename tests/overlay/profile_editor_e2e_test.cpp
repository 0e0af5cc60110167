// The profile card editor in the whole program on a private X server, over the synthetic data's
// title: opened at start, its window's panel fills the middle of the picture (the profile service
// cannot reach its backend, so the card is still loading); without it the middle shows none of
// the panel's colours. Against the fake worker API on this computer, the opened editor signs in
// and asks for the player's card.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fake_worker_api.h"
#include "support/game_run.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {
constexpr int kShot = 240;

// Pixels of the panel's two blues in the middle third of the picture.
int PanelPixels(const Test_RgbaPicture &p) {
    int count = 0;
    for (int y = p.h / 3; y < 2 * p.h / 3; y++)
        for (int x = p.w / 3; x < 2 * p.w / 3; x++) {
            const unsigned char *c =
                &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.w) + static_cast<size_t>(x)) * 4];
            auto near = [c](int r, int g, int b) {
                return std::abs(c[0] - r) <= 10 && std::abs(c[1] - g) <= 10 && std::abs(c[2] - b) <= 10;
            };
            count += near(12, 43, 55) || near(19, 52, 65);
        }
    return count;
}

Test_RgbaPicture RunProgram(
    const std::string &dir, const std::string &name, const std::string &open, std::string *log,
    const std::vector<std::string> &extra = {}, const std::function<bool()> &also = [] { return true; }) {
    const std::string png = dir + "/" + name + ".png";
    std::remove(png.c_str());
    fs::remove_all(dir + "/saves");
    const std::string errPath = dir + "/" + name + ".err";
    std::vector<std::string> env = {"QOR_DATA",
                                    "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1",
                                    "QOR_GS",
                                    "QOR_GPU_API=gl",
                                    "QOR_SCALE=1",
                                    "QOR_UNCAPPED=1",
                                    "QOR_PAD_PLAY",
                                    "QOR_PAD",
                                    "QOR_MENU_MODE",
                                    "QOR_MKO",
                                    "QOR_DEMO",
                                    "QOR_REPLAY",
                                    "QOR_METER",
                                    "KRV_UI_NOTICE_TEST",
                                    "KRV_UI_OFF",
                                    "QOR_UI_OPEN" + open,
                                    "KRV_SIGNAL_SESSION_DIR=" + dir + "/network",
                                    "QOR_UI_SHOT=" + std::to_string(kShot) + ":" + png};
    env.insert(env.end(), extra.begin(), extra.end());
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, "/dev/null", errPath, 300,
                                  [&] { return Test_DrawnShare(png) >= 0 && also(); });
    *log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    EXPECT_TRUE(ok) << name << ": " << *log;
    return Test_LoadPng(png);
}

TEST(ProfileEditorE2e, OpenedAtStartItsWindowFillsTheMiddleOfThePicture) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("profile-editor-e2e");
    menufile::WriteTitleMenuFiles(
        dir + "/gamedata", [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    // The editor asks the profile service for the card: its backend is a loopback port where
    // nothing listens, so the run never leaves this computer and the card never comes.
    Test_WriteFile(dir + "/settings.txt",
                   "skip_copyright=1\nonline_worker_host=\"http://127.0.0.1:9\"\n"
                   "online_primary_host=\"http://127.0.0.1:9\"\nonline_secondary_host=\"http://127.0.0.1:9\"\n");
    std::string log;
    const Test_RgbaPicture editor = RunProgram(dir, "editor", "=profile", &log);
    ASSERT_GT(editor.w, 0) << log;
    const int area = (editor.w / 3) * (editor.h / 3);
    EXPECT_GT(PanelPixels(editor), area / 4) << log;
    const Test_RgbaPicture title = RunProgram(dir, "title", "", &log);
    ASSERT_GT(title.w, 0) << log;
    EXPECT_LT(PanelPixels(title), area / 50) << log;
}

TEST(ProfileEditorE2e, TheOpenedEditorAsksTheBackendForTheCard) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("profile-editor-backend-e2e");
    menufile::WriteTitleMenuFiles(
        dir + "/gamedata", [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    loopkit::TestPki pki{dir, "ca"};
    loopkit::FakeWorkerApi api{&pki};
    const std::string host = "\"" + api.Host() + "\"";
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nonline_worker_host=" + host + "\nonline_primary_host=" +
                                              host + "\nonline_secondary_host=" + host + "\n");
    std::string log;
    const Test_RgbaPicture editor = RunProgram(dir, "editor", "=profile", &log, {"KRV_SIGNAL_TEST_CA=" + pki.CaPath()},
                                               [&] { return !api.Rooms().Calls("profile_card_get").empty(); });
    ASSERT_GT(editor.w, 0) << log;
    EXPECT_EQ(api.Count("/v5/auth/start"), 1) << "the program's own account";
    EXPECT_GE(api.Rooms().Calls("profile_card_get").size(), 1u) << log;
    const int area = (editor.w / 3) * (editor.h / 3);
    EXPECT_GT(PanelPixels(editor), area / 4) << log;
}

}  // namespace
