// The whole program under a window from a card save that holds the seven tokens: continue from the
// title, the main menu then has twelve entries (the wish entry after the last ordinary one, so one
// step back from the first reaches it), the wish screen grants the offered fighters, and its save
// step writes the card with the tokens spent and the grants kept; the main menu it returns to has
// eleven entries again.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/wish_files.h"
#include "support/window_run.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    wishfile::WriteWishFiles(dir + "/gamedata", Write);
    fs::remove_all(dir + "/saves");
    wishfile::WriteTokenSave(dir + "/saves", Write);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    return dir;
}

std::string CardSave(const std::string &dir) {
    const std::string path = dir + "/saves" + wishfile::kCardSavePath;
    return Test_FileExists(path) ? Test_ReadFile(path) : "";
}

std::string sShot;  // the picture the running program is to write
std::string sLog;   // its standard error

// The main menu's entry counts the log has shown after its first wish grant.
std::string MenuAfterGrant(const std::string &log) {
    const size_t grant = log.find("krv: wish granted");
    if (grant == std::string::npos) return "";
    const size_t menu = log.find("krv: main menu has ", grant);
    return menu == std::string::npos ? "" : log.substr(menu, log.find('\n', menu) - menu);
}

// The wish screen's save step has written the card (the tokens are spent), the main menu is back
// and the picture is there.
bool SavedAndBack(const std::string &dir) {
    const std::string save = CardSave(dir);
    const std::string log = Test_FileExists(sLog) ? Test_ReadFile(sLog) : "";
    return save.size() == 16384u && (wishfile::Word(save, wishfile::kUnlockFlagsAt) & 0x7F) == 0 &&
           !MenuAfterGrant(log).empty() && Test_DrawnShare(sShot) >= 0;
}

std::vector<std::string> WishScript() {
    std::vector<std::string> p = {"start", "cross"};  // continue (the loaded save's default)
    for (int i = 0; i < 10; i++) p.push_back("wait");   // the main menu fades in
    p.insert(p.end(), {"up", "cross"});                 // back from the first entry onto the wish entry
    for (int i = 0; i < 10; i++) p.push_back("wait");   // the wish scene loads, Ormith appears
    p.push_back("cross");                               // cuts Ormith's greeting short; the list starts
    // The first wish: choose, the confirmation opens on "no", up to "yes", grant, close the item
    // window. The second and third only grant under the three-wish variant; under the others the
    // first Cross ends Ormith's farewell and the rest go unheard while the scene leaves.
    p.insert(p.end(), {"cross", "up", "cross", "wait", "wait", "cross"});
    for (int k = 0; k < 2; k++) p.insert(p.end(), {"down", "cross", "up", "cross", "wait", "wait", "cross"});
    p.push_back("cross");  // Ormith's farewell
    return p;
}

// Frames of the script (one frame reads pad 0, then pad 1): the first boot's card check and the
// boot load take about 140 frames; the picture is the confirmation moved onto "yes".
constexpr int kLead = 140, kShot = kLead + 12 * 26 + 8;

TEST(WishRun, TheTokensOpenTheWishEntryAndTheWishIsSavedWithTheTokensSpent) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("wish-run");
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(WishScript(), kLead));
    const std::string errPath = dir + "/run.err";
    sLog = errPath;
    sShot = dir + "/wish.png";
    const bool ok = Test_RunUntil(dir + "/Zarnoth",
                             {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                              "KRV_RENDER_TEST=1", "QOR_GS", "QOR_GPU_API=gl", "QOR_SCALE=1", "QOR_UNCAPPED=1",
                              "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD", "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO",
                              "QOR_REPLAY", "QOR_UI_SHOT=" + std::to_string(kShot) + ":" + sShot},
                             dir, dir + "/run.out", errPath, 300, [&] { return SavedAndBack(dir); });
    const std::string log = Test_FileExists(errPath) ? Test_ReadFile(errPath) : "";
    EXPECT_TRUE(ok) << log;
    // Twelve entries: one step back from the first lands on the wish entry, which only the
    // seven tokens add after Options.
    EXPECT_NE(log.find("krv: main menu has 12 entries\n"), std::string::npos) << log;
    EXPECT_NE(log.find("krv: main menu chose mode 70\n"), std::string::npos) << log;
    EXPECT_NE(log.find("krv: wish confirmation opens on 1\n"), std::string::npos) << log;
    int variant = -1;
    const size_t at = log.find("krv: wish list variant ");
    if (at != std::string::npos) variant = log[at + 23] - '0';
    ASSERT_GE(variant, 0) << log;
    const std::string save = CardSave(dir);
    ASSERT_EQ(save.size(), 16384u) << log;
    EXPECT_EQ(McCard_GameSaveValid(reinterpret_cast<const u8 *>(save.data()), 16384), 1);  // a load takes it
    EXPECT_EQ(wishfile::Word(save, wishfile::kUnlockFlagsAt) & 0x7F, 0) << log;
    for (int id : wishfile::Granted(variant)) {
        EXPECT_NE(log.find("krv: wish granted kind 2 id " + std::to_string(id) + "\n"), std::string::npos) << log;
        EXPECT_TRUE(wishfile::CharaBit(save, id - 1)) << "fighter " << id << "\n" << log;
    }
    // Back on the main menu, the spent tokens no longer offer the wish entry.
    EXPECT_EQ(MenuAfterGrant(log), "krv: main menu has 11 entries") << log;
    // The list's other fighters stay locked.
    EXPECT_FALSE(wishfile::CharaBit(save, 77 - 1)) << log;
    // The generated clips draw flat shapes over the scene (the zero-filled stage draws nothing).
    const double share = Test_DrawnShare(sShot);
    EXPECT_GT(share, 0.001) << log;
    EXPECT_LT(share, 0.9) << log;
}
}  // namespace
