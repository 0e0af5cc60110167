// The self-update in the whole program on a private X server (OpenGL back end): the game (the copy
// that trusts the tests' release key, zarnoth_test_key_game) in a release folder with the synthetic
// data, started on the main menu, its update check pointed at the fake release service (TLS on
// 127.0.0.1). The check finds a newer signed release and the
// scheduler downloads and verifies it on its own; the Updates tab then shows it ready. With the tab
// closed the restart prompt comes instead, a mouse click on "Restart now" installs the archive, the
// game ends through its quit request and the archive's program starts, the player's settings file
// untouched.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "port/update/update_sign.h"
#include "support/release_archive.h"
#include "support/release_service.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
using loopkit::ReleaseService;
using loopkit::ReleaseSpec;

// What a run takes on an idle machine: the start, 4 s to the start-up check, the transfers.
constexpr int kIdleSeconds = 60;
// Window pictures every third of a second of frames: the check's wait is wall time, not frames.
constexpr int kShotFirst = 10, kShotEvery = 20, kShots = 400;
constexpr const char *kSettings = "skip_copyright=1\nskip_logos=1\nskip_intro=1\n";
// The Updates tab's "ready" line (its green, anti-aliased text core).
constexpr int kGreenR = 115, kGreenG = 217, kGreenB = 128, kGreenTolerance = 24;
// Output that says the run cannot reach the restart: it is stopped rather than left to the guard.
constexpr const char *kFailures[] = {"ui script: no widget", "ui script: cannot read",
                                     "install failed",       "Could not check",
                                     "no update is offered", "by hand",
                                     "Try again later",      "NOT valid",
                                     "could not be"};
constexpr const char *kStub = "#!/bin/sh\necho \"new version $#\" > \"$(dirname \"$0\")/new_version_started.txt\"\n";

std::string Install(const std::string &name) {
    // The copy of the game that trusts the fake service's key (the game program itself trusts
    // none), with its region list and the data set written for its own symbols.
    const std::string dir = Test_TempDir(name);
    fs::copy_file(ZARNOTH_TEST_KEY_GAME_EXE, dir + "/Zarnoth", fs::copy_options::overwrite_existing);
    fs::copy_file(ZARNOTH_TEST_KEY_GAME_EXE ".mem", dir + "/Zarnoth.mem", fs::copy_options::overwrite_existing);
    Test_WriteSyntheticData(dir);
    menufile::WriteTitleMenuFiles(
        dir + "/gamedata", [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    fs::remove_all(dir + "/saves");
    // The player's settings under the name the game uses when no switch names another.
    Test_WriteFile(dir + "/qor_settings.txt", kSettings);
    return dir;
}

// The release: a new program that only says it started, a new file, and a settings file of the
// release's own that must never replace the player's.
ReleaseSpec Release() {
    ReleaseSpec r;
    r.body = "Faster menus.";
    r.archive = relzip::Build({{"Zarnoth/Zarnoth", kStub, 0755},
                               {"Zarnoth/readme_update.txt", "what changed\n", 0644},
                               {"Zarnoth/qor_settings.txt", "release settings\n", 0644}});
    return r;
}

std::vector<std::string> Env(const std::string &dir, const ReleaseService &service, std::vector<std::string> extra) {
    std::vector<std::string> env = {"QOR_DATA",
                                    "QOR_SETTINGS",
                                    "QOR_SAVES=" + dir + "/saves",
                                    "KRV_RENDER_TEST=1",
                                    "QOR_GS",
                                    "QOR_GPU_API=gl",
                                    "QOR_SCALE=1",
                                    "QOR_UNCAPPED",
                                    "QOR_PAD",
                                    "QOR_PAD_PLAY",
                                    "QOR_MENU_MODE=4",
                                    "QOR_MKO",
                                    "QOR_DEMO",
                                    "QOR_REPLAY",
                                    "QOR_UI_OPEN",
                                    "QOR_METER",
                                    "KRV_UI_NOTICE_TEST",
                                    "KRV_UI_OFF",
                                    "KRV_UI_SCRIPT",
                                    "KRV_MAINMENU_REVIEW",
                                    "KRV_UPDATE_NOTICE_TEST",
                                    "QOR_MATCH_CURL",
                                    "QOR_UPDATE_FAIL_AT",
                                    "KRV_TEXTURE_UPDATE_SKIP",
                                    "QOR_UPDATE_CHECK=1",
                                    "QOR_UPDATE_API=" + service.ApiBase(),
                                    "KRV_SIGNAL_TEST_CA=" + service.CaPath()};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Pixels near the tab's green line.
int GreenPixels(const Test_RgbaPicture &p) {
    int count = 0;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        count += std::abs(p.rgba[i] - kGreenR) <= kGreenTolerance &&
                 std::abs(p.rgba[i + 1] - kGreenG) <= kGreenTolerance &&
                 std::abs(p.rgba[i + 2] - kGreenB) <= kGreenTolerance;
    return count;
}

size_t Requests(ReleaseService &service, const std::string &suffix) {
    size_t n = 0;
    for (const auto &q : service.Server().Requests())
        n +=
            q.path.size() >= suffix.size() && q.path.compare(q.path.size() - suffix.size(), suffix.size(), suffix) == 0;
    return n;
}

struct Ended {
    bool exited = false;  // ended by itself (not stopped here)
    int status = -1;
    std::string err;
};

// Runs the game in `dir` until it ends by itself, or stops it once `failed` holds of its error
// output (or after the guard against a hung program).
Ended RunToEnd(const std::string &dir, const std::vector<std::string> &env,
               const std::function<bool(const std::string &)> &failed) {
    const std::string errPath = dir + "/run.err";
    Ended e;
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        for (const std::string &v : env) {
            const size_t eq = v.find('=');
            if (eq == std::string::npos) unsetenv(v.c_str());
            else setenv(v.substr(0, eq).c_str(), v.substr(eq + 1).c_str(), 1);
        }
        if (chdir(dir.c_str()) != 0) _exit(127);
        const std::string exe = dir + "/Zarnoth";
        execl(exe.c_str(), exe.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTestRunGuardFactor * kIdleSeconds);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            e.exited = WIFEXITED(status);
            e.status = e.exited ? WEXITSTATUS(status) : -1;
            break;
        }
        const std::string err = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
        if (failed(err) || std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    e.err = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    return e;
}

class UpdateWindowRun : public ::testing::Test {
protected:
    void SetUp() override {
        static pid_t display = -1;
        if (display < 0) Test_StartPrivateDisplay(&display);
    }
};

TEST_F(UpdateWindowRun, StartUpCheckDownloadsAVerifiedReleaseAndTheUpdatesTabShowsItReady) {
    const std::string dir = Install("update-window-ready");
    ReleaseService service(dir);
    const ReleaseSpec release = Release();
    ASSERT_FALSE(release.archive.empty());
    service.Publish(release);
    char digest[65];
    UpdSha256_Hex(release.archive.data(), release.archive.size(), digest);
    const std::string verified =
        std::string("qor: update: Zarnoth-linux-x64.zip downloaded and verified (signature good, sha256 ") + digest +
        ")\n";

    const Test_ShotSeries shots{dir, "tab", kShotFirst, kShotEvery, kShots};
    const std::string errPath = dir + "/tab.err";
    int beforeCheck = -1;  // the newest picture while the check had not answered yet
    int verifiedBy = -2;   // the newest picture when the verified download was reported
    const bool ok =
        Test_RunUntil(dir + "/Zarnoth", Env(dir, service, {"QOR_UI_OPEN=updates", "QOR_UI_SHOT=" + shots.List()}), dir,
                      "/dev/null", errPath, kIdleSeconds, [&] {
                          const int newest = shots.Newest();
                          const std::string err = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
                          if (err.find("qor: update check:") == std::string::npos) beforeCheck = newest;
                          if (verifiedBy == -2 && err.find(verified) != std::string::npos) verifiedBy = newest;
                          // Two pictures later the tab has drawn the state at least once; on a busy
                          // machine the download may be done before the main menu is up.
                          return verifiedBy > -2 && shots.Newest() >= verifiedBy + 2 &&
                                 err.find("krv: main menu has 11 entries\n") != std::string::npos;
                      });
    const std::string err = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << err;
    EXPECT_NE(err.find("krv: main menu has 11 entries\n"), std::string::npos) << err;
    EXPECT_NE(err.find("qor: update check: the newest release is v0.1.39.7, this is 0.1.39.6-R3.7: an update is "
                       "available\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("qor: update: downloading "), std::string::npos) << err;
    // One check, one signature, one archive: nothing fetched twice.
    EXPECT_EQ(Requests(service, ReleaseService::kLatestPath), 1u);
    EXPECT_EQ(Requests(service, "/Zarnoth-linux-x64.zip.sig"), 1u);
    EXPECT_EQ(Requests(service, "/Zarnoth-linux-x64.zip"), 1u);
    // Verified and waiting; nothing of the game's folder replaced before the player says so.
    EXPECT_EQ(Test_ReadFile(dir + "/update/Zarnoth-linux-x64.zip"), release.archive);
    EXPECT_FALSE(Test_FileExists(dir + "/update/Zarnoth-linux-x64.zip.part"));
    EXPECT_FALSE(Test_FileExists(dir + "/readme_update.txt"));
    EXPECT_GT(fs::file_size(dir + "/Zarnoth"), 100000u);  // still the game, not the release's program
    EXPECT_EQ(Test_ReadFile(dir + "/qor_settings.txt"), kSettings);

    // The tab before the start-up check answered had nothing green; the last picture shows the
    // ready line.
    ASSERT_GE(beforeCheck, 0) << "no picture before the check";
    const Test_RgbaPicture before = Test_LoadPng(shots.Path(beforeCheck));
    const Test_RgbaPicture ready = Test_LoadPng(shots.Path(shots.Newest()));
    ASSERT_GT(before.w, 0);
    ASSERT_GT(ready.w, 0);
    EXPECT_LT(GreenPixels(before), 20) << shots.Path(beforeCheck);
    EXPECT_GT(GreenPixels(ready), 200) << shots.Path(shots.Newest());
}

TEST_F(UpdateWindowRun, ClickingRestartNowInstallsEndsTheGameAndStartsTheNewProgram) {
    const std::string dir = Install("update-window-restart");
    ReleaseService service(dir);
    const ReleaseSpec release = Release();
    ASSERT_FALSE(release.archive.empty());
    service.Publish(release);
    const Ended run = RunToEnd(dir, Env(dir, service, {"KRV_UI_SCRIPT=wait:Restart now;click:Restart now"}),
                               [](const std::string &err) {
                                   for (const char *failure : kFailures)
                                       if (err.find(failure) != std::string::npos) return true;
                                   return false;
                               });
    ASSERT_TRUE(run.exited) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;  // the quit request, not a failure
    EXPECT_NE(run.err.find("krv: main menu has 11 entries\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ui script: done at frame"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("qor: update: installed 0.1.39.7: 2 files (1 of the player's left alone)\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("qor: update: started the new version (pid "), std::string::npos) << run.err;
    // The new program runs in the background: it has said so within a bounded wait.
    const std::string started = dir + "/new_version_started.txt";
    for (int i = 0; i < 100 && !Test_FileExists(started); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Test_FileExists(started));
    EXPECT_EQ(Test_ReadFile(started), "new version 0\n");  // started without arguments
    EXPECT_EQ(Test_ReadFile(dir + "/Zarnoth"), kStub);
    EXPECT_EQ(Test_ReadFile(dir + "/readme_update.txt"), "what changed\n");
    EXPECT_EQ(Test_ReadFile(dir + "/qor_settings.txt"), kSettings);
    EXPECT_EQ(Test_ReadFile(dir + "/update/result.txt"), "ok 0.1.39.7\n");
    // No archive, journal or backup left behind.
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir + "/update")) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"result.txt"});
}

}  // namespace
