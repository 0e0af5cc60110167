// The whole program under a window from the title into the versus family, over a synthetic install
// with the generated title, main-menu and versus archives: new game, the main menu's Duel, one
// player against the computer, single battle, both picks and the stage on the versus select by
// pad script, the battle against the computer to its end, and the select again. The select (with
// the item help window) and the battle are pictured.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/team_files.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"
#include "support/window_run.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
// Frames of the pictures: the select's picks run from about frame 420 to 660, the battle's fight
// from about 720 to 960; its loads may take longer on a busy machine, so it is pictured thrice.
constexpr int kSelectShot = 540, kBattleShots[3] = {780, 840, 900};

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    versusfile::WriteVersusFiles(dir + "/gamedata", Write);
    // The road's frames were measured with battles that end on the clock as soon as the fight
    // begins (every time limit zero); the result menu and the select again are what it shows.
    constexpr s16 kEndAtOnce[8] = {};
    EXPECT_TRUE(teamfile::WriteResultMenuList(dir, kEndAtOnce));
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    return dir;
}

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

// The share of a picture's pixels in the item help window's magenta (its pack's detail icon), -1
// when the picture does not decode.
double MagentaShare(const std::string &path) {
    const std::string picture = ReadIfThere(path);
    int w = 0, h = 0, comp = 0;
    stbi_uc *rgb = stbi_load_from_memory(reinterpret_cast<const stbi_uc *>(picture.data()),
                                         static_cast<int>(picture.size()), &w, &h, &comp, 3);
    if (!rgb || w <= 0 || h <= 0) {
        if (rgb) stbi_image_free(rgb);
        return -1;
    }
    size_t hits = 0;
    for (size_t i = 0; i < static_cast<size_t>(w) * h * 3; i += 3)
        hits += rgb[i] > 200 && rgb[i + 1] < 40 && rgb[i + 2] > 200;
    stbi_image_free(rgb);
    return static_cast<double>(hits) / (static_cast<double>(w) * h);
}

size_t Count(const std::string &text, const std::string &line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
    return n;
}

TEST(VersusRun, TitleToTheSelectABattleAgainstTheComputerAndTheSelectAgain) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("versus-run");
    const std::string pad = dir + "/pad.bin", select = dir + "/select.png";
    std::string shots = std::to_string(kSelectShot) + ":" + select;
    std::vector<std::string> battle;
    for (int frame : kBattleShots) {
        battle.push_back(dir + "/battle" + std::to_string(frame) + ".png");
        shots += "," + std::to_string(frame) + ":" + battle.back();
    }
    std::vector<std::string> presses = versusfile::TitleToSelectPresses();
    for (const std::string &p : versusfile::SelectPresses()) presses.push_back(p);
    // After the picks, Cross every 12 frames: the fight ignores it, the result menu (given by the
    // start-up data list) takes it and leads back to the select.
    for (int i = 0; i < 150; i++) presses.push_back("cross");
    Test_WriteFile(pad, Test_PadScript(presses, 140));
    const auto watch = [&](const std::string &err) {
        return Count(err, "krv: versus select opened\n") >= 2 && Test_FileExists(battle.back());
    };
    const std::string errPath = dir + "/run.err";
    const bool ok = Test_RunUntil(
        dir + "/Zarnoth",
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_PAD_PLAY=" + pad,
         "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY", "KRV_MAINMENU_REVIEW",
         "QOR_UI_SHOT=" + shots},
        dir, dir + "/run.out", errPath, 400, [&] { return watch(ReadIfThere(errPath)); });
    const std::string err = ReadIfThere(errPath);
    EXPECT_TRUE(ok) << err;

    // title, main menu, the duel menu's one player against the computer and single battle
    EXPECT_NE(err.find("krv: main menu chose mode 38\n"), std::string::npos) << err;
    const size_t chose = err.find("krv: duel menu chose mode 39\n");
    ASSERT_NE(chose, std::string::npos) << err;
    // both picks by the one pad (side 1 is the computer's), the stage, the hand-off
    const size_t side0 = err.find("krv: versus select side 0 picked fighter 4\n", chose);
    const size_t side1 = err.find("krv: versus select side 1 picked fighter 4\n", chose);
    const size_t handed = err.find("krv: versus select handed off fighters 4 and 4 on stage 12\n", chose);
    ASSERT_NE(handed, std::string::npos) << err;
    EXPECT_LT(side0, side1);
    EXPECT_LT(side1, handed);
    // the battle to its end, then the select again
    const size_t term = err.find("battle: term:", handed);
    ASSERT_NE(term, std::string::npos) << err;
    const size_t again = err.find("krv: versus select opened\n", term);
    EXPECT_NE(again, std::string::npos) << err;
    // the result menu's "to the select" keeps mode 39: the duel menu is not passed again
    EXPECT_EQ(Count(err, "krv: duel menu chose mode 39\n"), 1u) << err;
    // the generated select section is whole: every clip it names is one
    EXPECT_EQ(err.find("refused: not a clip file"), std::string::npos) << err;

    // The pictures decode to the whole window and the select is drawn.
    int w = 0, h = 0;
    const double selectShare = Test_DrawnShare(select, &w, &h);
    EXPECT_GT(selectShare, 0.1) << select;
    EXPECT_GT(w, 400);
    EXPECT_GT(h, 300);
    // The item help window draws with the select (its pack at entry 51): its detail icon shows.
    EXPECT_GT(MagentaShare(select), 0.0005) << select;
    double fight = 0;
    for (const std::string &png : battle) {
        w = h = 0;
        fight = std::max(fight, Test_DrawnShare(png, &w, &h));
        EXPECT_GT(w, 400) << png;
        EXPECT_GT(h, 300) << png;
    }
    EXPECT_GT(fight, 0.5) << "no picture of the fight is drawn";
}
}  // namespace
