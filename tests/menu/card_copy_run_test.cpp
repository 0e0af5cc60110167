// The whole program over a card whose game save folder holds only the data file (a save the
// player copied without "icon.sys" and the icon): the first boot loads it, the title continues
// from it into the main menu, and the data file stays as the player left it.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/versus_files.h"
#include "sys/mccard.h"
#include "sys/save.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }

constexpr s32 kMoney = 4321;
const char *const kFolder = "/saves/card1/BAKVRL-83016KLXM3";

// A new game's image with its own money, checksummed as the game writes it.
std::string DataFile() {
    std::vector<uint64_t> image(kSaveDataSize / 8, 0);
    SaveData *save = reinterpret_cast<SaveData *>(image.data());
    Save_SetDefaults(save);
    save->money = kMoney;
    McCard_Checksum(reinterpret_cast<u32 *>(save), kSaveDataSize, 1);
    return std::string(reinterpret_cast<const char *>(save), kSaveDataSize);
}

}  // namespace

TEST(CardCopyRun, ASaveWithoutItsIconFilesLoadsAtBootAndTheTitleContinuesFromIt) {
    const std::string dir = Test_InstallGame("card-copy-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    fs::remove_all(dir + "/saves");
    // Duel (mode 38) opens the versus archive once chosen.
    Test_WriteFile(dir + "/gamedata/phnvus1/00448.bin", versusfile::DuelArchive());
    const std::string data = DataFile();
    const std::string dataPath = dir + kFolder + "/BAKVRL-83016KLXM3";
    Test_WriteFile(dataPath, data);
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");
    // Continue (the loaded save's default), the main menu's fade in, down to Duel and confirm.
    Test_WriteFile(dir + "/pad.bin", Test_PadScript({"start", "cross", "wait", "wait", "wait", "wait", "wait", "wait",
                                                     "wait", "wait", "down", "down", "down", "cross"},
                                                    140));
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "QOR_SAVES=" + dir + "/saves",
                                      "KRV_RENDER_TEST=1", "QOR_GS=soft", "QOR_PAD_PLAY=" + dir + "/pad.bin", "QOR_PAD",
                                      "QOR_MENU_MODE", "QOR_MKO", "QOR_DEMO", "QOR_REPLAY", "KRV_MAINMENU_REVIEW",
                                      "KRV_TAG_VIDEO_TEST", "KRV_PAD_END_QUIT=120"},  // the menus never end
                                     dir, 120);
    EXPECT_EQ(r.status, 0) << "ended by itself: " << r.err;
    EXPECT_NE(r.err.find("qor: the card save \"BAKVRL-83016KLXM3\" lacks its icon files; loading its data alone\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("krv: main menu chose mode 38\n"), std::string::npos) << r.err;
    EXPECT_EQ(Test_ReadFile(dataPath), data);
}
