// The whole program with a speech log and no screen-reader library: a menu run from the title to
// the options screen, then a demo battle whose gauges are asked for by themselves, once plainly
// and once under the sync test (re-simulated blanks speak nothing, so the texts are the same).
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/boot_files.h"
#include "support/byte_pair_file.h"
#include "support/game_run.h"
#include "support/option_files.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// The options archive (file 453 of the data): word 1 the packed options section.
std::string OptionsArchive() {
    const std::string packed =
        Test_StoredBytePairs(optfile::Resource(optfile::Clip(), optfile::MusicList({1, 4, 9}), bootfile::DialogFile()));
    std::string arc(64, '\0');
    arc[4] = 64;
    arc += packed;
    arc.resize((arc.size() + 2047) & ~size_t(2047), '\0');
    return arc;
}

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    Test_WriteFile(dir + "/gamedata/phnvus1/00453.bin", OptionsArchive());
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    fs::remove_all(dir + "/saves");
    return dir;
}

// The spoken lines of a speech log ("<frame> <text>" or "<frame> + <text>"), notes left out, each
// without its frame and with "+ " kept for a queued phrase.
std::vector<std::string> Spoken(const std::string &log) {
    std::vector<std::string> out;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        size_t space = line.find(' ');
        if (space == std::string::npos || line.compare(space, 3, " # ") == 0) continue;
        out.push_back(line.substr(space + 1));
    }
    return out;
}

bool Has(const std::vector<std::string> &lines, const std::string &text) {
    for (const std::string &l : lines)
        if (l == text || l == "+ " + text) return true;
    return false;
}
bool HasPrefix(const std::vector<std::string> &lines, const std::string &prefix) {
    for (const std::string &l : lines)
        if (l.rfind(prefix, 0) == 0 || l.rfind("+ " + prefix, 0) == 0) return true;
    return false;
}

std::string SpeechLog(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

TestRunResult RunMenus(const std::string &dir, const std::vector<std::string> &presses) {
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140));
    return Test_Run({dir + "/Zarnoth"},
                    {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                     "KRV_RENDER_TEST=1", "QOR_GS=soft", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE",
                     "QOR_MKO", "QOR_DEMO", "QOR_REPLAY", "QOR_A11Y_LANG=en", "QOR_A11Y_ASK",
                     "QOR_A11Y_LOG=" + dir + "/menus.log", "KRV_PAD_END_QUIT=120"},
                    dir, 60);
}

TestRunResult RunDemo(const std::string &dir, const std::string &log, const std::vector<std::string> &more) {
    std::vector<std::string> env = {
        "QOR_DATA",          "QOR_SETTINGS=",    "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=400", "QOR_GS=off",
        "QOR_PAD_PLAY",      "QOR_REPLAY",       "QOR_DEMO=1",        "QOR_CHARA=4",           "KRV_TEST_OPP_CHARA=9",
        "KRV_TEST_STAGE=12", "QOR_A11Y_LANG=en", "QOR_A11Y_ASK=90",   "QOR_A11Y_LOG=" + log};
    env.insert(env.end(), more.begin(), more.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, 300);
}

}  // namespace

TEST(SpeechRun, MenusFromTheTitleToTheOptionsAreSpoken) {
    const std::string dir = Install("speech-run-menus");
    // New game, then ten rows down the main menu's wheel to Options, confirm, and one row down.
    std::vector<std::string> presses = {"start", "cross", "cross", "wait", "wait", "wait",
                                        "wait",  "wait",  "wait",  "wait", "wait"};
    for (int i = 0; i < 10; i++) presses.push_back("down");
    presses.insert(presses.end(), {"cross", "wait", "wait", "wait", "wait", "wait", "wait", "down", "wait", "wait"});
    const TestRunResult r = RunMenus(dir, presses);
    EXPECT_EQ(r.signal, 0) << r.err;
    const std::vector<std::string> lines = Spoken(SpeechLog(dir + "/menus.log"));
    EXPECT_TRUE(Has(lines, "Main Menu")) << SpeechLog(dir + "/menus.log") << r.err;
    EXPECT_TRUE(HasPrefix(lines, "Sorvel History, ")) << SpeechLog(dir + "/menus.log");
    EXPECT_TRUE(HasPrefix(lines, "Duel, ")) << SpeechLog(dir + "/menus.log");
    EXPECT_TRUE(Has(lines, "Options")) << SpeechLog(dir + "/menus.log");
    EXPECT_TRUE(HasPrefix(lines, "Save / Load, 1 of 5")) << SpeechLog(dir + "/menus.log");
    EXPECT_TRUE(HasPrefix(lines, "Screen, 2 of 5")) << SpeechLog(dir + "/menus.log");
}

TEST(SpeechRun, DemoBattleGaugesAreTheSameUnderTheSyncTest) {
    const std::string dir = Install("speech-run-demo");
    std::vector<std::string> runs[2];
    const std::vector<std::string> more[2] = {{"QOR_SYNCTEST"},
                                              {"QOR_SYNCTEST=60", "QOR_SYNCTEST_ROLL=1", "QOR_SYNCTEST_DEPTH=4"}};
    for (int i = 0; i < 2; i++) {
        const std::string log = dir + "/demo" + std::to_string(i) + ".log";
        const TestRunResult r = RunDemo(dir, log, more[i]);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
        runs[i] = Spoken(SpeechLog(log));
        EXPECT_TRUE(HasPrefix(runs[i], "Player 1: health ")) << SpeechLog(log) << r.err;
        EXPECT_TRUE(HasPrefix(runs[i], "Player 2: health ")) << SpeechLog(log);
    }
    EXPECT_EQ(runs[0], runs[1]);
}
