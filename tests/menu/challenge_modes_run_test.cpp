// The mission select in the whole program over a synthetic install: from the title through the
// challenge top menu into the missions, where the fixtures list the tables, refuse a mission past
// them, or open a mission's details (pictured) before backing out to the top menu.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/challenge_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"

namespace {

// Runs the complete program on a generated install folder and judges it from its exit status, its
// printed text and a screenshot. RunToMissions writes the game files, the settings and a recorded
// pad script, builds the environment and starts the program; the tests add their own switches and
// presses. They then search the captured output, from an earlier match onward where the order of
// events matters. Write hands the file builders a plain function that puts bytes at a path.
void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

// Keeps the install folder beside the run's outcome, so a test can open files the program left
// there, such as the screenshot.
struct MissionRun {
    std::string dir;
    TestRunResult r;
};

// From the title to the missions (down from the board game, confirmed), then `more` presses.
MissionRun RunToMissions(const std::string &name, int missions, const std::vector<std::string> &env,
                         const std::vector<std::string> &more = {}) {
    MissionRun m;
    m.dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(m.dir + "/gamedata", Write);
    // The number of mission definitions is the caller's choice: 100 gives the full table, while 25
    // makes mission 24 the last one that exists.
    ubfile::WriteChallengeModeFiles(m.dir + "/gamedata", Write, missions);
    Test_WriteFile(m.dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    std::vector<std::string> presses = ubfile::TitleToTopMenuPresses();
    for (const char *p : {"wait", "wait", "wait", "wait", "wait", "wait", "down", "cross"}) presses.push_back(p);
    presses.insert(presses.end(), more.begin(), more.end());
    Test_WriteFile(m.dir + "/pad.bin", Test_PadScript(presses, 140, 120));
    std::vector<std::string> all = {"QOR_DATA", "QOR_SETTINGS=" + m.dir + "/settings.txt",
                                    "QOR_SAVES=" + m.dir + "/saves", "KRV_RENDER_TEST=1",
                                    "QOR_PAD_PLAY=" + m.dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO",
                                    "QOR_DEMO", "QOR_REPLAY", "KRV_MAINMENU_REVIEW", "QOR_GS", "QOR_GPU_API=gl",
                                    "QOR_SCALE=1", "QOR_UNCAPPED=1"};
    // "@" in a switch stands for the install folder.
    for (std::string v : env) {
        // Replaces the first "@" of a switch and no later one. The loop works on a copy, so the
        // caller's list is unchanged, and a switch without "@" passes through as it is.
        const size_t at = v.find('@');
        if (at != std::string::npos) v.replace(at, 1, m.dir);
        all.push_back(v);
    }
    m.r = Test_Run({m.dir + "/Zarnoth"}, all, m.dir, 240);
    return m;
}

TEST(ChallengeModesRun, TheTableFixtureListsEveryMissionFromTheSelect) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const MissionRun m = RunToMissions("challenge-mission-table", 100, {"KRV_MISSION_TABLE_TEST=1"});
    const std::string &o = m.r.out, &e = m.r.err;
    EXPECT_EQ(m.r.status, 0) << e;
    EXPECT_NE(e.find("krv: challenge menu chose mode 14\n"), std::string::npos) << e;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: anything printed ahead of the listing fails it.
    EXPECT_EQ(o.rfind("mission-table definitions=100 unlocked=25\nmission-chips sections=166 forms=166\n", 0), 0u)
        << o;
    // Names from line 216 of the synthetic text (two letters after a byte-order mark, printed as ?).
    EXPECT_NE(o.find("mission-name index=0 value=?MI\n"), std::string::npos) << o;
    // Opponents are printed as row:fighter pairs, and 0:999 marks an unused place. The expected
    // text runs on into the mission-text header, which proves that row 99 is the last of the
    // table.
    EXPECT_NE(o.find("mission-table index=99 kind=1 mode=0 stage=2 time=99 dp=1 "
                     "opponents=1:1,2:2,0:999,0:999,0:999\nmission-text header="),
              std::string::npos)
        << o;
    EXPECT_NE(o.find("mission-text line=341 value=?MD\n"), std::string::npos) << o;
}

// With 25 definitions the valid numbers are 0 to 24, so 25 is the first one past the end. The
// signal is checked apart from the status, to tell an orderly exit with 4 from a crash.
TEST(ChallengeModesRun, AMissionPastTheTableEndsTheRunWithStatusFour) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const MissionRun m = RunToMissions("challenge-mission-past", 25, {"KRV_MISSION_TEST=25"});
    EXPECT_EQ(m.r.signal, 0) << m.r.err;
    EXPECT_EQ(m.r.status, 4) << m.r.err;
    EXPECT_NE(m.r.err.find("krv: challenge menu chose mode 14\n"), std::string::npos) << m.r.err;
}

TEST(ChallengeModesRun, TheSelectShowsAMissionsDetailsAndBacksOutToTheTopMenu) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    // The ten waits leave the details on the screen for the picture. The first Triangle then
    // closes them and the second leaves the select, so the top menu opens a second time and the
    // visit limit of 2 ends the run.
    std::vector<std::string> more(10, "wait");
    for (const char *p : {"triangle", "wait", "wait", "wait", "triangle", "wait", "wait"}) more.push_back(p);
    const MissionRun m = RunToMissions(
        "challenge-mission-view", 25,
        {"KRV_MISSION_VIEW_TEST=7", "KRV_CHALLENGE_MENU_VISITS=2", "QOR_UI_SHOT=500:@/mission_select.png"}, more);
    const std::string &e = m.r.err;
    EXPECT_EQ(m.r.signal, 0) << e;
    const size_t opened = e.find("krv: mission select opened\n");
    ASSERT_NE(opened, std::string::npos) << e;
    // Searched from the select's own line, so the second visit counts only if it comes after the
    // select opened.
    EXPECT_NE(e.find("krv: challenge menu visit 2 ends the run\n", opened), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the mission"), std::string::npos) << e;
    EXPECT_EQ(e.find("qor: the challenge"), std::string::npos) << e;
    EXPECT_EQ(m.r.status, 0) << e;
    int w = 0, h = 0;
    // More than a tenth of the picture must be drawn, which a blank screen would not reach.
    EXPECT_GT(Test_DrawnShare(m.dir + "/mission_select.png", &w, &h), 0.1) << e;
}

}  // namespace
