// The mods in the game program: a headless demo battle on the synthetic data with a mods folder
// written here, and the shipped mods installed beside the program.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/game_run.h"

namespace {

TestRunResult RunDemo(const std::string &dir, const std::vector<std::string> &mods) {
    std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=200",
                                    "QOR_GS=off", "QOR_PAD_PLAY", "QOR_REPLAY", "QOR_DEMO=1", "QOR_CHARA=4",
                                    "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12"};
    env.insert(env.end(), mods.begin(), mods.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, 300);
}

int CountLines(const std::string &text, const std::string &prefix) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(ModsRun, ADemoBattleRunsTheModsAndStopsOnlyTheFailingOne) {
    const std::string dir = Test_InstallGame("mods-demo");
    Test_WriteFile(dir + "/my-mods/hp/mod.lua",
                   "return { on_frame = function(g)\n"
                   "  if g.battle and g.frame % 20 == 0 then print('hp', g.fighters[1].hp, g.fighters[2].hp) end\n"
                   "end }\n");
    Test_WriteFile(dir + "/my-mods/hud_fails/mod.lua",
                   "local n = 0\n"
                   "return { on_hud = function(h, g)\n"
                   "  n = n + 1\n"
                   "  h.text(10, 10, 'frame ' .. g.frame)\n"
                   "  print('drawn', n)\n"
                   "  if n == 3 then error('third call') end\n"
                   "end }\n");
    Test_WriteFile(dir + "/my-mods.txt", "hp=1\nhud_fails=1\n");
    const TestRunResult r =
        RunDemo(dir, {"QOR_MODS=" + dir + "/my-mods", "QOR_MODS_SETTINGS=" + dir + "/my-mods.txt"});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("qor: mod hp: loaded: on_frame\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qor: mod hud_fails: stopped: hud_fails/mod.lua:6: third call\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: mod hp: stopped"), std::string::npos) << r.err;
    EXPECT_EQ(CountLines(r.err, "qor: mod hud_fails: drawn "), 3) << r.err;
    EXPECT_GE(CountLines(r.err, "qor: mod hp: hp "), 3) << "the first mod prints through the fight:\n" << r.err;
    EXPECT_EQ(r.err.find("qor: mod hp: hp nil"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("installed bundled"), std::string::npos) << "QOR_MODS set: nothing is installed";
}

TEST(ModsRun, TheShippedModsAreInstalledBesideTheProgramOnce) {
    const std::string dir = Test_InstallGame("mods-shipped");
    const std::string shipped = "return { name = 'Example HUD' }\n";
    Test_WriteFile(dir + "/mko/bundled-mods/example_hud/mod.lua", shipped);
    Test_WriteFile(dir + "/mko/bundled-mods/modern_look/mod.lua", shipped);
    Test_WriteFile(dir + "/mods/modern_look/mod.lua", "return { name = 'Edited' }\n");
    // Started from another folder: the mods folder is the program's, not the working one.
    const std::string elsewhere = Test_TempDir("mods-shipped-cwd");
    std::vector<std::string> env = {"QOR_DATA=" + dir + "/gamedata", "QOR_SETTINGS=", "KRV_RENDER_TEST=1",
                                    "KRV_BATTLE_FRAMES=20", "QOR_GS=off", "QOR_PAD_PLAY", "QOR_REPLAY", "QOR_DEMO=1",
                                    "QOR_CHARA=4", "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12", "QOR_MODS",
                                    "QOR_MODS_SETTINGS="};
    const TestRunResult r = Test_Run({dir + "/Zarnoth"}, env, elsewhere, 300);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("qor: mods: installed bundled example_hud\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("installed bundled modern_look"), std::string::npos) << "a player's copy stays";
    EXPECT_EQ(Test_ReadFile(dir + "/mods/example_hud/mod.lua"), shipped);
    EXPECT_EQ(Test_ReadFile(dir + "/mods/modern_look/mod.lua"), "return { name = 'Edited' }\n");
    EXPECT_NE(r.err.find("qor: mod example_hud: loaded:\n"), std::string::npos) << r.err;
}

}  // namespace
