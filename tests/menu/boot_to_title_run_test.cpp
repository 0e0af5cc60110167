// The whole program under a window on the synthetic data with the generated title and main-menu
// archive: the first boot (card check, six logos, the opening movie the data lacks), the title,
// start, new game (a save on the card), the main menu, cancel and the title again. Two runs of the
// same script picture the main menu and the title it returns to.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

// Frames of the script (one frame reads pad 0, then pad 1). The first boot takes about 1,520
// frames (card check 70, six logos of 242); the presses come well inside the title's 1,800 idle
// frames, and the pictures after the main menu's fade in and after the title's return.
constexpr int kPressFrom = 1700;
constexpr int kMenuShot = 1880, kTitleShot = 2250;

std::string Install(const std::string &name) {
    const std::string dir = Test_TempDir(name);
    fs::copy_file(ZARNOTH_GAME_EXE, dir + "/Zarnoth", fs::copy_options::overwrite_existing);
    Test_WriteSyntheticData(dir);
    menufile::WriteTitleMenuFiles(dir + "/gamedata",
                                  [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\n");
    return dir;
}

// Idle until frame `from`, then each named button held 4 of 12 frames.
std::string PadScript(int from, const std::vector<std::string> &presses) { return Test_PadScript(presses, from); }

// The share of pixels of a PNG that are not black (-1 when it does not decode).
double DrawnShare(const std::string &path, int *width = nullptr, int *height = nullptr) {
    const std::string picture = Test_FileExists(path) ? Test_ReadFile(path) : "";
    int w = 0, h = 0, comp = 0;
    stbi_uc *rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(picture.data()),
                                         static_cast<int>(picture.size()), &w, &h, &comp, 3);
    if (!rgb || w <= 0 || h <= 0) {
        if (rgb) stbi_image_free(rgb);
        return -1;
    }
    if (width) *width = w;
    if (height) *height = h;
    const size_t bytes = static_cast<size_t>(w) * h * 3;
    size_t lit = 0;
    for (size_t i = 0; i < bytes; i += 3) lit += (rgb[i] | rgb[i + 1] | rgb[i + 2]) != 0;
    stbi_image_free(rgb);
    return static_cast<double>(lit) / (static_cast<double>(w) * h);
}

// Runs the program with standard error to `errPath` until `done` holds (then it is stopped) or it
// ends by itself; false when neither happened within `seconds`.
bool RunUntil(const std::string &exe, const std::vector<std::string> &env, const std::string &cwd,
              const std::string &errPath, int seconds, bool (*done)(const std::string &dir), const std::string &dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        for (const std::string &e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos) unsetenv(e.c_str());
            else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        if (chdir(cwd.c_str()) != 0) _exit(127);
        execl(exe.c_str(), exe.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool ok = false;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return done(dir);
        if (done(dir)) {
            ok = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return ok;
}

std::string sShot;  // the picture the running program is to write
bool ShotAndSaveWritten(const std::string &dir);

std::string CardSave(const std::string &dir) {
    const std::string path = dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
    return Test_FileExists(path) ? Test_ReadFile(path) : "";
}

// The picture is written (and complete: the writer renames nothing, so wait for the save too).
bool ShotAndSaveWritten(const std::string &dir) {
    return Test_FileExists(sShot) && DrawnShare(sShot) >= 0 && CardSave(dir).size() == 16384u;
}

TEST(BootToTitleRun, FirstBootTitleNewGameMainMenuAndBackArePictured) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("boot-to-title");
    // Start and new game (its card question answered), the main menu's fade in, cancel back to
    // the title, then the title's own menu again (start).
    Test_WriteFile(dir + "/pad.bin", PadScript(kPressFrom, {"start", "cross", "cross", "wait", "wait", "wait", "wait",
                                                            "wait", "wait", "wait", "wait", "wait", "wait", "wait",
                                                            "wait", "triangle"}));
    struct Shot {
        const char *name;
        int frame;
    };
    const Shot shots[] = {{"menu", kMenuShot}, {"title", kTitleShot}};
    std::string log;
    for (const Shot &s : shots) {
        const std::string png = dir + "/" + s.name + ".png";
        std::remove(png.c_str());
        fs::remove_all(dir + "/saves");
        sShot = png;
        const std::string errPath = dir + "/" + s.name + ".err";
        const bool ok = RunUntil(
            dir + "/Zarnoth",
            {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
             "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD",
             "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY",
             "QOR_UI_SHOT=" + std::to_string(s.frame) + ":" + png},
            dir, errPath, 240, ShotAndSaveWritten, dir);
        log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
        EXPECT_TRUE(ok) << s.name << ": " << log;
        // The generated archive's clips carry no visible art, so the pictures only have to decode
        // to a whole window.
        int w = 0, h = 0;
        EXPECT_GE(DrawnShare(png, &w, &h), 0.0) << s.name << ": " << log;
        EXPECT_GT(w, 400) << s.name;
        EXPECT_GT(h, 300) << s.name;
        // the new game's save on the card
        EXPECT_EQ(CardSave(dir).size(), 16384u) << s.name << ": " << log;
    }
    EXPECT_NE(log.find("qor: movie: hnvusop.pss cannot be opened; skipped\n"), std::string::npos) << log;
}
}  // namespace
