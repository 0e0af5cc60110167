// The whole program under a window on 127.0.0.1: a game at its main menu hosts a session in its own
// process (the session test's request, as the online menus make it), a second copy joins, the game
// starts over from its first blank with the session on, and when the host leaves it is back at the
// main menu as it left it: the same picture, and its own memory card untouched by the session.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/net_copies.h"
#include "port/core/data_check.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {
// Frames of the host's pad script and pictures, as in the first-boot menu runs: the presses (start,
// new game and its card question) come inside the title's idle frames, the main menu has faded in
// by kMenuShot. The session is asked for after that, at the session test's blank kAskAt, and left
// kLeaveAfter blanks later; pictures every kAfterEvery frames from kAfterFrom on show the menu once
// the host is back.
constexpr int kPressFrom = 1700;
constexpr int kMenuShot = 1880;
constexpr int kAskAt = 2300;
constexpr int kLeaveAfter = 2100;
constexpr int kAfterFrom = 1900, kAfterEvery = 30, kAfterShots = 400;

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// A release folder with the title, main-menu and versus data, the table that accepts its base
// programs, an empty card and the first-boot settings.
std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    netcopies::PrepareRelease(dir, "skip_copyright=1\n");
    return dir;
}

// Every file under `dir` with its bytes.
std::map<std::string, std::string> Folder(const std::string &dir) {
    std::map<std::string, std::string> out;
    std::error_code failed;
    for (const auto &e : fs::recursive_directory_iterator(dir, failed))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = Test_ReadFile(e.path().string());
    return out;
}

// Waits, bounded by the guard, until `done` holds; false when the program ended or the guard ran
// out first.
bool WaitUntil(pid_t pid, int idleSeconds, const std::function<bool()> &done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kTestRunGuardFactor * idleSeconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        if (waitpid(pid, nullptr, WNOHANG) == pid) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Of a grid of pixels, the share whose channels all lie within `tol` of the other picture's.
double SameShare(const Test_RgbaPicture &a, const Test_RgbaPicture &b, int step, int tol) {
    if (a.w != b.w || a.h != b.h || a.w <= 0) return 0;
    size_t same = 0, all = 0;
    for (int y = step / 2; y < a.h; y += step)
        for (int x = step / 2; x < a.w; x += step) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(a.w) + static_cast<size_t>(x)) * 4;
            bool near = true;
            for (int c = 0; c < 3; c++) near = near && std::abs(a.rgba[at + c] - b.rgba[at + c]) <= tol;
            same += near;
            all++;
        }
    return static_cast<double>(same) / static_cast<double>(all);
}

TEST(SessionRestartE2e, AHostAtTheMainMenuComesBackToItAfterTheSession) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string host = Install("net-restart-host"), joiner = Install("net-restart-joiner");
    const int port = netcopies::FreeUdpPort();
    Test_WriteFile(host + "/pad.bin", Test_PadScript({"start", "cross", "cross"}, kPressFrom));
    const std::string before = host + "/before.png";
    const Test_ShotSeries after{host, "after", kAfterFrom, kAfterEvery, kAfterShots};
    std::vector<std::string> env = netcopies::BaseEnv(host);
    for (const std::string &e : std::vector<std::string>{
             "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_PAD_PLAY=" + host + "/pad.bin",
             "QOR_UI_SHOT=" + std::to_string(kMenuShot) + ":" + before + "," + after.List(),
             "QOR_SESSION_TEST=1::" + std::to_string(port) + ":" + std::to_string(kAskAt),
             "QOR_SESSION_LEAVE=" + std::to_string(kLeaveAfter)})
        env.push_back(e);
    const std::string hostErr = host + "/run.err", joinerErr = joiner + "/run.err";
    const pid_t h = netcopies::Launch(host, env);
    // The host's own card as it stands when it asks for the session (its new game saved by then).
    const bool asked = WaitUntil(h, 240, [&] {
        return ReadIfThere(hostErr).find("qor: session test: asked for at blank ") != std::string::npos;
    });
    const std::map<std::string, std::string> card = Folder(host + "/saves");
    const bool menuPictured = Test_FileExists(before);
    pid_t j = -1;
    if (asked) {
        std::vector<std::string> jenv = netcopies::BaseEnv(joiner);
        for (const std::string &e :
             std::vector<std::string>{"QOR_GS=off", "QOR_PAD_PLAY", "QOR_UI_SHOT", "QOR_NET_SESSION=1",
                                      "QOR_NET_JOIN=127.0.0.1:" + std::to_string(port)})
            jenv.push_back(e);
        j = netcopies::Launch(joiner, jenv);
    }
    // Back from the session: the shots written after the host said it left are of the menu again.
    int newestAtEnd = -1;
    const bool ended =
        asked && WaitUntil(h, 240, [&] {
            if (newestAtEnd < 0 && ReadIfThere(hostErr).find("qor: session test: leaving\n") != std::string::npos)
                newestAtEnd = std::max(after.Newest(), 0);
            return newestAtEnd >= 0 && after.Newest() >= newestAtEnd + 3;
        });
    const int shot = after.Newest();
    for (pid_t p : {h, j})
        if (p > 0) {
            kill(p, SIGKILL);
            waitpid(p, nullptr, 0);
        }
    const std::string he = ReadIfThere(hostErr), je = ReadIfThere(joinerErr);
    ASSERT_TRUE(asked) << he;
    EXPECT_TRUE(menuPictured) << "the menu was pictured only after the session was asked for\n" << he;
    ASSERT_TRUE(ended) << "host:\n" << he << "\njoiner:\n" << je;
    // The session ran: both connected, the host in this process on its own empty card.
    EXPECT_NE(he.find("qor: net: a session in this process (memory card net_session/"), std::string::npos) << he;
    for (const std::string *err : {&he, &je}) {
        EXPECT_NE(err->find("qor: net: connected"), std::string::npos) << *err;
        // Both started the game over and met at the character select.
        EXPECT_NE(err->find("qor: net: both at the character select (blank "), std::string::npos) << *err;
    }
    EXPECT_NE(je.find("The other player left the match."), std::string::npos) << je;
    // The menu as it was, and the card as it was.
    const Test_RgbaPicture was = Test_LoadPng(before), is = Test_LoadPng(after.Path(shot));
    ASSERT_GT(was.w, 400) << he;
    EXPECT_GT(Test_DrawnShare(before), 0.1) << he;
    EXPECT_GT(SameShare(was, is, 8, 12), 0.97) << after.Path(shot) << "\n" << he;
    EXPECT_EQ(Folder(host + "/saves"), card);
    const auto save = card.find("card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3");
    ASSERT_NE(save, card.end()) << he;
    EXPECT_EQ(save->second.size(), 16384u);
}
}  // namespace
