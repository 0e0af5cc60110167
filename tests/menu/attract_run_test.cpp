// The whole program under a window on the synthetic data: the title left idle for its 1,800
// frames sets up the first attract battle (fighters 50 and 114 on stage 5, whose files the run
// adds), the battle runs from its start to its end state and the menus come back to the title.
// The battle is pictured (a PNG of the window) and so is the title after it (a shot of the chip).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/attract_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/synthetic_data.h"
#include "support/test_display.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

// Vertical blanks and frames of the road (the logos and the movie skipped): the title takes over
// at about blank 75 and sets the demo up at about blank 1,880; the battle loads from about blank
// 1,930 and is Ready (the demo's first state) from blank 2,117, about frame 2,020, to blank 2,283
// (battles step every other blank), then fights, ends at about blank 2,360, and the title is back
// well before blank 2,700.
constexpr int kBattleFrame = 2060;
constexpr int kTitleBlank = 2700;

// Bytes of the chip's 512 x 448 shot: a short header and three bytes a pixel.
constexpr size_t kShotBytes = 512u * 448u * 3u;

std::string ShotFile(const std::string &dir) {
    if (!fs::is_directory(dir)) return "";
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".ppm") return e.path().string();
    return "";
}

TEST(AttractRun, TheTitleIdlesIntoTheFirstAttractBattleAndComesBackToTheTitle) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("attract-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata",
                                  [](const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); });
    attractfile::WriteAttractFiles(dir + "/gamedata");
    // The road below was measured with the demo's time limit (index 5) at zero seconds: the battle
    // ends on the clock as soon as the fight begins.
    synth::WriteStartupData(dir, dir + "/Zarnoth", {0, 30, 45, 60, 90, 0, 120, 180});
    fs::remove_all(dir + "/saves");
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    // Nobody touches the pad: the card check's lead, then nothing.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(std::vector<std::string>{}, 140, 60));
    const std::string battle = dir + "/battle.png", shots = dir + "/shots";
    const std::string errPath = dir + "/attract.err";
    // What the battle had logged when its picture came.
    std::string errAtBattleShot;
    const auto done = [&] {
        if (errAtBattleShot.empty() && Test_DrawnShare(battle) >= 0) errAtBattleShot = Test_ReadFile(errPath) + " ";
        const std::string shot = ShotFile(shots);
        return !errAtBattleShot.empty() && !shot.empty() && fs::file_size(shot) > kShotBytes &&
               Test_DrawnShare(shot) >= 0;
    };
    const bool ok = Test_RunUntil(
        dir + "/Zarnoth",
        {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves", "KRV_RENDER_TEST=1",
         "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD",
         "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY", "QOR_CHARA", "KRV_TEST_STAGE", "KRV_TEST_OPP_CHARA",
         "KRV_SEQ_TRACE=1", "QOR_UI_SHOT=" + std::to_string(kBattleFrame) + ":" + battle,
         "QOR_SHOT_VBLANK=" + std::to_string(kTitleBlank), "QOR_SHOT_DIR=" + shots},
        dir, "/dev/null", errPath, 420, done);
    const std::string err = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    ASSERT_TRUE(ok) << err;

    // The battle loaded its stage (which the zero-filled file fails to be), went from Ready through
    // the fight to its end and was torn down before the title's picture.
    const size_t stage = err.find("qor: stage: the stage file at ");
    ASSERT_NE(stage, std::string::npos) << err;
    size_t at = stage;
    for (const char *line : {"battle sequence: state 2\n", "battle sequence: state 3\n", "battle sequence: state 6\n",
                             "battle sequence: state 99\n", "battle: term:"}) {
        at = err.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << err;
    }
    EXPECT_NE(err.find("qor: screenshot at vertical blank " + std::to_string(kTitleBlank), at), std::string::npos)
        << err;
    // The battle was pictured while it ran.
    EXPECT_NE(errAtBattleShot.find("battle sequence: state 2\n"), std::string::npos) << errAtBattleShot;
    EXPECT_EQ(errAtBattleShot.find("battle: term:"), std::string::npos) << errAtBattleShot;
    // The run's own files were found: no attract fighter's or stage's file is missing.
    for (const char *file : {"phnvus1/01427", "phnvus1/01428", "phnvus2/02256", "phnvus2/02258", "phnvus2/00100",
                             "phnvus2/00229", "phnvus0/50052", "phnvus0/50116"})
        EXPECT_EQ(err.find(std::string("file not found: gamedata/") + file), std::string::npos) << file;

    // The battle's picture is a whole window (black: the synthetic stage, models and HUD draw
    // nothing).
    int w = 0, h = 0;
    EXPECT_GE(Test_DrawnShare(battle, &w, &h), 0.0) << err;
    EXPECT_GT(w, 400);
    EXPECT_GT(h, 300);
    // Back on the title: its sky, clouds and plates cover a good part of the picture.
    const double title = Test_DrawnShare(ShotFile(shots));
    EXPECT_GT(title, 0.1) << err;
    EXPECT_LT(title, 0.95);
}
}  // namespace
