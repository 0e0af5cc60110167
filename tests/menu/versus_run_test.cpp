// The whole program from the title into the versus family over a synthetic install with the
// generated title, main-menu and versus archives: new game, the main menu's Duel, one player
// against the computer, single battle, then both picks and the stage on the versus select by pad
// script.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {
void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    versusfile::WriteVersusFiles(dir + "/gamedata", Write);
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    return dir;
}

std::vector<std::string> Presses(const std::vector<std::string> &onSelect) {
    std::vector<std::string> all = versusfile::TitleToSelectPresses();
    all.insert(all.end(), onSelect.begin(), onSelect.end());
    return all;
}

TestRunResult RunGame(const std::string &dir, const std::vector<std::string> &presses, int timeout,
                      const std::vector<std::string> &more = {}) {
    // The first boot's card check takes about 70 frames; its logos and movie are skipped.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 120));
    std::vector<std::string> env = {"QOR_DATA",  "QOR_SETTINGS=" + dir + "/settings.txt",
                                    "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
                                    "QOR_GS=soft", "QOR_PAD_PLAY=" + dir + "/pad.bin",
                                    "QOR_PAD",    "QOR_MENU_MODE",
                                    "QOR_MKO",    "QOR_DEMO",
                                    "QOR_REPLAY", "KRV_MAINMENU_REVIEW"};
    env.insert(env.end(), more.begin(), more.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, timeout);
}

TEST(VersusRun, TheSelectTakesBothPicksAndTheStageFromThePad) {
    const std::string dir = Install("versus-run-picks");
    const TestRunResult r = RunGame(dir, Presses(versusfile::SelectPresses()), 120);
    EXPECT_NE(r.err.find("krv: duel menu chose mode 39\n"), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.err.find("krv: versus select side 0 picked fighter 4\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("krv: versus select side 1 picked fighter 4\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("krv: versus select handed off fighters 4 and 4 on stage 12\n"), std::string::npos) << r.err;
}
}  // namespace
