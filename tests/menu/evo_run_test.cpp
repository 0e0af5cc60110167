// The customisation family as a whole program under a window, started in its top menu from a card
// save with money: the shop sells an item, Triangle leaves the shop and the top menu, which saves
// the card; a second start finds the item owned and the money lower.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/evo_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/window_run.h"
#include "support/wish_files.h"

namespace {

constexpr int32_t kMoney = 5000;
constexpr size_t kItemsAt = 11976, kMoneyAt = 12328;

std::string Install(const std::string &name) {
    const std::string dir = Test_InstallGame(name);
    Test_WriteFile(dir + "/gamedata/phnvus1/00003.bin", evofile::TableFile());
    const std::string folder = dir + "/saves/card1/BAKVRL-83016KLXM3";
    Test_WriteFile(folder + "/BAKVRL-83016KLXM3", evofile::MoneySave(kMoney));
    Test_WriteFile(folder + "/icon.sys", std::string(kMcIconSysSize, '\0'));
    Test_WriteFile(folder + "/klxsm.ico", std::string(kMcGameIconSize, '\0'));
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    return dir;
}

std::string Read(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }
std::string CardSave(const std::string &dir) { return Read(dir + "/saves" + wishfile::kCardSavePath); }
bool ItemOwned(const std::string &save, int row) {
    return save.size() == 16384u && (static_cast<uint8_t>(save[kItemsAt + static_cast<size_t>(row)]) & 1);
}

std::vector<std::string> Env(const std::string &dir, const std::string &shot) {
    return {"QOR_DATA",
            "QOR_SETTINGS=" + dir + "/settings.txt",
            "QOR_SAVES=" + dir + "/saves",
            "KRV_RENDER_TEST=1",
            "QOR_GS",
            "QOR_GPU_API=gl",
            "QOR_SCALE=1",
            "QOR_UNCAPPED=1",
            "QOR_PAD_PLAY=" + dir + "/pad.bin",
            "QOR_PAD",
            "QOR_MENU_MODE=48",
            "QOR_MKO",
            "QOR_DEMO",
            "QOR_REPLAY",
            "QOR_UI_SHOT=" + shot};
}

constexpr int kLead = 160;  // the boot's card check and load

TEST(EvoRun, AnItemBoughtInTheShopIsOnTheCardAfterTheTopMenuIsLeft) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Install("evo-run");
    // Top menu: onto the shop plate and in; the shop: the buy list, the first item, "buy" on the
    // confirmation, the thanks, back to the shop menu, out (past the farewell), and out of the top
    // menu, which saves.
    const std::vector<std::string> script = {
        "wait",     "wait",  "wait", "down",     "cross", "wait", "wait",  "wait",  "wait",     "wait",
        "wait",     "cross", "wait", "cross",    "up",    "wait", "cross", "cross", "triangle", "wait",
        "triangle", "wait",  "wait", "triangle", "wait",  "wait", "wait",  "wait",  "triangle"};
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(script, kLead, 600));
    const std::string err = dir + "/run.err", shot = dir + "/shop.png";
    constexpr int kShot = kLead + 12 * 15 + 8;  // the confirmation window on "buy"
    const bool ok = Test_RunUntil(dir + "/Zarnoth", Env(dir, std::to_string(kShot) + ":" + shot), dir, dir + "/run.out",
                                  err, 300, [&] {
                                      const std::string save = CardSave(dir);
                                      return ItemOwned(save, 0) && Test_DrawnShare(shot) >= 0;
                                  });
    const std::string log = Read(err);
    ASSERT_TRUE(ok) << log;
    EXPECT_NE(log.find("krv: customisation menu chose 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("krv: item shop opens with money 5000, 0 of 3 items owned\n"), std::string::npos) << log;
    EXPECT_NE(log.find("krv: item shop sold item 0 for 1200\n"), std::string::npos) << log;
    const std::string save = CardSave(dir);
    ASSERT_EQ(save.size(), 16384u) << log;
    EXPECT_EQ(McCard_GameSaveValid(reinterpret_cast<const u8 *>(save.data()), 16384), 1);
    EXPECT_EQ(wishfile::Word(save, kMoneyAt), kMoney - evofile::kPrices[0]);
    EXPECT_FALSE(ItemOwned(save, 1));
    const double share = Test_DrawnShare(shot);
    EXPECT_GT(share, 0.001) << log;
    EXPECT_LT(share, 0.95) << log;

    // A second start: the shop opens on the saved money and the item owned; the top menu's picture.
    const std::string err2 = dir + "/run2.err", shot2 = dir + "/top.png";
    Test_WriteFile(dir + "/pad.bin", Test_PadScript({"wait", "wait", "wait", "down", "cross"}, kLead, 300));
    const bool again = Test_RunUntil(
        dir + "/Zarnoth", Env(dir, std::to_string(kLead + 12 * 3 + 4) + ":" + shot2), dir, dir + "/run2.out", err2, 300,
        [&] { return Read(err2).find("krv: item shop opens") != std::string::npos && Test_DrawnShare(shot2) >= 0; });
    const std::string log2 = Read(err2);
    ASSERT_TRUE(again) << log2;
    EXPECT_NE(log2.find("krv: item shop opens with money 3800, 1 of 3 items owned\n"), std::string::npos) << log2;
    EXPECT_GT(Test_DrawnShare(shot2), 0.001) << log2;
}
}  // namespace
