// The training family in the whole program over a synthetic install: from the title, the main
// menu's Training entry opens the lesson menu (pictured); the lessons, class 0, its second lesson
// read page by page to the clear screen and back to the list; then its first lesson to the question
// and the lesson battle (fighters 4 and 9 on stage 12), pictured, left through its pause menu, and
// the lesson menu again on the lesson's clear screen (pictured) and the list. A damaged lesson table instead
// gives one "qor:" line and the main menu again, with the card's save untouched.
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/train_files.h"
#include "support/window_run.h"

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

std::string Install(const std::string &name, const std::string &archive) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    trainfile::WriteTrainFiles(dir + "/gamedata", Write, archive);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    return dir;
}

// From the title to the main menu's Training entry (eighth on the carousel), confirmed, and the
// lesson menu's fade-in.
std::vector<std::string> TitleToTraining() {
    std::vector<std::string> p = {"start", "cross", "cross", "wait", "wait", "wait", "wait",
                                  "wait",  "wait",  "wait",  "wait"};
    for (int k = 0; k < 7; k++) p.push_back("down");
    p.push_back("cross");
    for (int k = 0; k < 6; k++) p.push_back("wait");
    return p;
}

std::vector<std::string> Env(const std::string &dir, const std::string &shots) {
    return {"QOR_DATA",
            "QOR_SETTINGS=" + dir + "/settings.txt",
            "QOR_SAVES=" + dir + "/saves",
            "KRV_RENDER_TEST=1",
            "QOR_PAD_PLAY=" + dir + "/pad.bin",
            "QOR_PAD",
            "QOR_MENU_MODE",
            "QOR_MKO",
            "QOR_DEMO",
            "QOR_REPLAY",
            "KRV_MAINMENU_REVIEW",
            "QOR_GS",
            "QOR_GPU_API=gl",
            "QOR_SCALE=1",
            "QOR_UNCAPPED=1",
            "QOR_UI_SHOT=" + shots};
}

TEST(TrainingRun, TitleToALessonItsClearScreenAndALessonBattle) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("training-run-road", trainfile::TrainArchive());
    ASSERT_TRUE(trainfile::WriteLessonPauseMenuList(dir));
    std::vector<std::string> presses = TitleToTraining();
    // Lessons, class 0, its second lesson (read only): the introduction, two pages, the clear
    // screen and its line, the list.
    for (const char *p : {"down", "cross", "cross", "down", "cross", "cross", "cross", "cross", "cross", "wait", "wait"})
        presses.push_back(p);
    // The first lesson: introduction, two pages, the question, the battle.
    for (const char *p : {"up", "cross", "cross", "cross", "cross", "cross"}) presses.push_back(p);
    for (int k = 0; k < 30; k++) presses.push_back("wait");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 120));
    const std::string menu = dir + "/training_menu.png";
    // The battle is set up near frame 600; its load may take longer on a busy machine, so the
    // fight is pictured thrice.
    std::string shots;
    std::vector<std::string> battle;
    for (int frame : {840, 900, 960}) {
        battle.push_back(dir + "/lesson_battle" + std::to_string(frame) + ".png");
        shots += "," + std::to_string(frame) + ":" + battle.back();
    }
    // The lesson list is up about 40 frames after the class is chosen.
    const int listFrame = 140 + 12 * (static_cast<int>(TitleToTraining().size()) + 4) + 6;
    const std::string errPath = dir + "/run.err";
    // The lesson's fight has no clock and no blow takes the last point of health: once it is
    // pictured, the pause menu leaves it (Start, Up to "leave", Cross, Up to "yes", Cross). Back in
    // the menu, two Crosses take the clear screen's lines (the cleared lesson, then the class). The
    // played-back file is followed, so the presses land where they belong however long loads take.
    // After the battle, whose length depends on the machine, the window is pictured every 90
    // frames; the clear screen's picture is the second taken once it is up.
    constexpr int kLaterFirst = 1000, kLaterEvery = 90, kLater = 200;
    auto later = [&dir](int k) { return dir + "/later_" + std::to_string(k) + ".png"; };
    auto newest = [&later] {
        for (int k = kLater - 1; k >= 0; k--)
            if (Test_FileExists(later(k))) return k;
        return -1;
    };
    for (int k = 0; k < kLater; k++) shots += "," + std::to_string(kLaterFirst + kLaterEvery * k) + ":" + later(k);
    int clearShot = -1, shotAtClear = -2;
    const std::string pad = dir + "/pad.bin";
    const std::string setUp = "krv: training lesson 10 battle set up\n", fighting = "battle sequence: state 3\n";
    const std::string cleared = "krv: training lesson cleared: class 0 row 0\n";
    bool battleShot = false, left = false, read = false;
    std::vector<std::string> env = Env(dir, std::to_string(listFrame) + ":" + menu + shots);
    env.push_back("KRV_PAD_STREAM=1");
    env.push_back("KRV_SEQ_TRACE=1");
    const bool ok = Test_RunUntil(dir + "/Zarnoth", env, dir, dir + "/run.out", errPath, 300, [&] {
        const std::string e = ReadIfThere(errPath);
        const size_t set = e.find(setUp);
        battleShot = battleShot || Test_FileExists(battle.back());
        if (!left && battleShot && set != std::string::npos && e.find(fighting, set) != std::string::npos) {
            Test_AppendBothPads(pad, {"start", "up", "cross", "up", "cross", "wait", "wait"});
            left = true;
        }
        const size_t c = left ? e.find(cleared, set) : std::string::npos;
        if (c != std::string::npos && shotAtClear == -2) shotAtClear = newest();
        if (c != std::string::npos && clearShot < 0) {
            if (newest() < shotAtClear + 2) return false;
            clearShot = newest();
        }
        if (!read && c != std::string::npos) {
            Test_AppendBothPads(pad, {"cross", "cross"});
            read = true;
        }
        return read && e.find("krv: training menu level 2\n", c) != std::string::npos;
    });
    const std::string e = ReadIfThere(errPath);
    EXPECT_TRUE(ok) << e;
    const size_t chose = e.find("krv: main menu chose mode 44\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t opened = e.find("krv: training menu opened at level 0\n", chose);
    ASSERT_NE(opened, std::string::npos) << e;
    const size_t list = e.find("krv: training menu level 2\n", opened);
    ASSERT_NE(list, std::string::npos) << e;
    const size_t clear = e.find("krv: training menu level 5\n", list);
    ASSERT_NE(clear, std::string::npos) << e;
    const size_t marked = e.find("krv: training lesson cleared: class 0 row 1\n", clear);
    ASSERT_NE(marked, std::string::npos) << e;
    const size_t back = e.find("krv: training menu level 2\n", marked);
    ASSERT_NE(back, std::string::npos) << e;
    const size_t battleSet = e.find("krv: training lesson 10 battle set up\n", back);
    ASSERT_NE(battleSet, std::string::npos) << e;
    // Nothing of the menu's data is refused (the battle's own synthetic data may be).
    EXPECT_EQ(e.substr(chose, battleSet - chose).find("qor:"), std::string::npos) << e;
    EXPECT_EQ(e.find("refused: not a clip file"), std::string::npos) << e;
    int w = 0, h = 0;
    EXPECT_GT(Test_DrawnShare(menu, &w, &h), 0.1) << e;
    EXPECT_GT(w, 400);
    EXPECT_GT(h, 300);
    ASSERT_TRUE(battleShot) << e;
    // The battle loads the lesson's fighters 4 and 9 (their files 1000 + fighter; the synthetic
    // install lacks them and says so).
    EXPECT_NE(e.find("01004.bin", battleSet), std::string::npos) << e;
    EXPECT_NE(e.find("01009.bin", battleSet), std::string::npos) << e;
    double fight = 0;
    for (const std::string &png : battle) fight = std::max(fight, Test_DrawnShare(png, &w, &h));
    EXPECT_GT(fight, 0.3) << "no picture of the lesson battle is drawn";
    // The pause menu's "leave" ends the fight; the sequence fades out and the battle is over.
    size_t step = e.find(fighting, battleSet);
    ASSERT_NE(step, std::string::npos) << e;
    for (const char *state : {"6", "99"}) {
        step = e.find(std::string("battle sequence: state ") + state + "\n", step);
        ASSERT_NE(step, std::string::npos) << "state " << state << "\n" << e;
    }
    // The lesson menu takes the hand-over words back: a lesson not cleared before opens on its
    // clear screen on class 0, row 0, marks it and goes on to the list.
    const size_t again = e.find("krv: training menu opened at level 5\n", step);
    ASSERT_NE(again, std::string::npos) << e;
    const size_t mark = e.find(cleared, again);
    ASSERT_NE(mark, std::string::npos) << e;
    EXPECT_NE(e.find("krv: training menu level 2\n", mark), std::string::npos) << e;
    EXPECT_EQ(e.find("qor:", again), std::string::npos) << e;
    ASSERT_GE(clearShot, 0);
    EXPECT_GT(Test_DrawnShare(later(clearShot), &w, &h), 0.1) << later(clearShot);
    EXPECT_GT(w, 400);
}

TEST(TrainingRun, ADamagedLessonTableGoesBackToTheMainMenu) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    trainfile::Bytes table = trainfile::LessonTable(trainfile::Course());
    for (int k = 0; k < 4; k++) table[4 + k] = 0x7F;  // the skip list far outside the block
    const std::string dir = Install("training-run-damaged", trainfile::TrainArchive(table));
    std::vector<std::string> presses = TitleToTraining();
    for (int k = 0; k < 10; k++) presses.push_back("wait");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, 140, 120));
    const std::string errPath = dir + "/run.err";
    const std::string save = dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3";
    std::string before;
    bool seen = false;
    Test_RunUntil(dir + "/Zarnoth", Env(dir, "99999:" + dir + "/none.png"), dir, dir + "/run.out", errPath, 200, [&] {
        const std::string e = ReadIfThere(errPath);
        // The save as the main menu leaves it for Training.
        if (!seen && e.find("krv: main menu chose mode 44\n") != std::string::npos) {
            seen = true;
            before = ReadIfThere(save);
        }
        const size_t q = e.find("qor: the lesson menu's data");
        return q != std::string::npos && e.find("krv: main menu has", q) != std::string::npos;
    });
    const std::string e = ReadIfThere(errPath);
    const size_t chose = e.find("krv: main menu chose mode 44\n");
    ASSERT_NE(chose, std::string::npos) << e;
    const size_t q = e.find("qor: the lesson menu's data (training archive, section 1) is missing or damaged; back to "
                            "the main menu\n",
                            chose);
    ASSERT_NE(q, std::string::npos) << e;
    EXPECT_EQ(e.find("qor:", q + 1), std::string::npos) << e;
    EXPECT_EQ(e.find("krv: training menu opened"), std::string::npos) << e;
    EXPECT_NE(e.find("krv: main menu has", q), std::string::npos) << e;
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadIfThere(save), before);
}

}  // namespace
