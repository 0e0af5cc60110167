// The mods in the game program: a headless demo battle on the synthetic data with a mods folder
// written here, and the shipped mods installed beside the program.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/game_run.h"

namespace {

// Runs the installed program from its own folder with a fixed demo set-up of 200 battle frames.
// The entries in mods are added at the end, so the tests that use this helper differ in their mods
// and a few extra switches.
TestRunResult RunDemo(const std::string &dir, const std::vector<std::string> &mods) {
    std::vector<std::string> env = {"QOR_DATA", "QOR_SETTINGS=", "KRV_RENDER_TEST=1", "KRV_BATTLE_FRAMES=200",
                                    "QOR_GS=off", "QOR_PAD_PLAY", "QOR_REPLAY", "QOR_DEMO=1", "QOR_CHARA=4",
                                    "KRV_TEST_OPP_CHARA=9", "KRV_TEST_STAGE=12"};
    env.insert(env.end(), mods.begin(), mods.end());
    return Test_Run({dir + "/Zarnoth"}, env, dir, 300);
}

int CountLines(const std::string &text, const std::string &prefix) {
    // rfind with position 0 can match at the start of the line and nowhere else, which makes it a
    // prefix test. The comparison yields 0 or 1 and is added to the count. Empty text gives 0.
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
}

TEST(ModsRun, ADemoBattleRunsTheModsAndStopsOnlyTheFailingOne) {
    const std::string dir = Test_InstallGame("mods-demo");
    // Prints on frames divisible by 20, so 200 battle frames leave ample room for the three lines
    // asked for below. Printing both hp values also lets the test notice a fighter without one,
    // which would show as nil.
    Test_WriteFile(dir + "/my-mods/hp/mod.lua",
                   "return { on_frame = function(g)\n"
                   "  if g.battle and g.frame % 20 == 0 then print('hp', g.fighters[1].hp, g.fighters[2].hp) end\n"
                   "end }\n");
    // The counter n lives as long as the loaded script. The third call prints "drawn 3" and then
    // fails, so exactly three such lines prove that the hook was not called again. The error
    // stands on the sixth line of this script, and the expected message names that line; adding a
    // line above it means changing the message too.
    Test_WriteFile(dir + "/my-mods/hud_fails/mod.lua",
                   "local n = 0\n"
                   "return { on_hud = function(h, g)\n"
                   "  n = n + 1\n"
                   "  h.text(10, 10, 'frame ' .. g.frame)\n"
                   "  print('drawn', n)\n"
                   "  if n == 3 then error('third call') end\n"
                   "end }\n");
    // Both mods need their line here, because a mod without one stays switched off and its hooks
    // would not run.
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

// A mod that films from a step above the game's eye at twice the zoom, and says where the second
// fighter first stands away from the origin.
void WriteCameraMod(const std::string &dir) {
    // The two flags limit the prints to one line each. "fighter 2 at" comes from on_frame and
    // "camera" from on_camera, so the log shows which of the two hooks ran; the sync test below
    // depends on that. Position and rotation are handed back from c, with just the height raised
    // by 1.
    Test_WriteFile(
        dir + "/my-mods/cam/mod.lua",
        "local first, moved = true, false\n"
        "return { on_frame = function(g)\n"
        "  if not g.battle then return end\n"
        "  local p = g.fighters[2].pos\n"
        "  if not moved and (p.x ~= 0 or p.z ~= 0) then moved = true; print('fighter 2 at', p.x, p.z) end\n"
        "end, on_camera = function(c, g)\n"
        "  if first then first = false; print('camera', c.side, c.zoom, c.collide, math.type(g.frame)) end\n"
        "  return { zoom = 2, collide = false, pos = { x = c.pos.x, y = c.pos.y + 1, z = c.pos.z }, rot = c.rot }\n"
        "end }\n");
    Test_WriteFile(dir + "/my-mods.txt", "cam=1\n");
}

TEST(ModsRun, ACameraModFilmsTheDemoBattleAndSeesTheFightersMove) {
    const std::string dir = Test_InstallGame("mods-camera");
    WriteCameraMod(dir);
    const TestRunResult r = RunDemo(dir, {"QOR_MODS=" + dir + "/my-mods", "QOR_MODS_SETTINGS=" + dir + "/my-mods.txt"});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("qor: mod cam: loaded: on_frame on_camera\n"), std::string::npos) << r.err;
    // These are the values the hook receives before it changes anything: first side, zoom 1.0,
    // collision on, and a frame number of Lua's integer type.
    EXPECT_NE(r.err.find("qor: mod cam: camera 1 1.0 true integer\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qor: mod cam: fighter 2 at "), std::string::npos) << "positions reach the mods:\n" << r.err;
    // The game's own line shows what the mod's answer turned into. Sides count from zero here but
    // from one in Lua, and zoom is given in thousandths, so 2 becomes 2000; collide = false
    // becomes 0.
    EXPECT_NE(r.err.find("krv: mods camera: side 0 zoom 2000 collide 0\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: mod cam: stopped"), std::string::npos) << r.err;
}

// Rolled back and run again, the battle must not see the mods' camera at all.
TEST(ModsRun, UnderTheSyncTestACameraModIsNeverAsked) {
    const std::string dir = Test_InstallGame("mods-camera-sync");
    WriteCameraMod(dir);
    const TestRunResult r = RunDemo(dir, {"QOR_MODS=" + dir + "/my-mods", "QOR_MODS_SETTINGS=" + dir + "/my-mods.txt",
                                          "QOR_SYNCTEST=60", "QOR_SYNCTEST_ROLL=1", "QOR_SYNCTEST_DEPTH=4"});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out << r.err;
    // This line has to appear: it shows that the mod was loaded, switched on and had its on_frame
    // called. Without it, the two absences checked below would also hold for a mod that did not
    // run at all.
    EXPECT_NE(r.err.find("qor: mod cam: fighter 2 at "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: mod cam: camera "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("krv: mods camera:"), std::string::npos) << r.err;
}

TEST(ModsRun, ASplitRequestDrawsBothPanesWithTheModsCameras) {
    const std::string dir = Test_InstallGame("mods-split");
    // The split is asked for again in every on_frame call, since a request counts for its own
    // tick. The panes table remembers the sides already seen, so a side prints once however often
    // it is filmed.
    Test_WriteFile(dir + "/my-mods/split/mod.lua",
                   "local said, panes = false, {}\n"
                   "return { on_frame = function(g)\n"
                   "  qor.split_screen(true)\n"
                   "  if g.split and not said then said = true; print('split', g.presentation_split, #g.fighters) end\n"
                   "end, on_camera = function(c)\n"
                   "  if not panes[c.side] then panes[c.side] = true; print('pane', c.side) end\n"
                   "  return { zoom = 0.5 }\n"
                   "end }\n");
    Test_WriteFile(dir + "/my-mods.txt", "split=1\n");
    const TestRunResult r = RunDemo(dir, {"QOR_MODS=" + dir + "/my-mods", "QOR_MODS_SETTINGS=" + dir + "/my-mods.txt"});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("qor: battle finished\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("qor: mod split: split true 2\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qor: mod split: pane 1\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("qor: mod split: pane 2\n"), std::string::npos) << "the second pane is filmed too:\n" << r.err;
    // Side 1 is the second pane in the game's count, the one Lua calls 2. Zoom 0.5 becomes 500,
    // and collide stays at 1 because the mod's answer does not mention it.
    EXPECT_NE(r.err.find("krv: mods camera: side 1 zoom 500 collide 1\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: mod split: stopped"), std::string::npos) << r.err;
}

TEST(ModsRun, InATagBattleTheAllyRequestShowsAnAllyInTheSecondPane) {
    const std::string dir = Test_InstallGame("mods-tag-split");
    // g.tag_team may be nil, so it is tested before its fields are used. Printing waits until the
    // split is really shown, then happens on frames divisible by 30, three times at most.
    Test_WriteFile(dir + "/my-mods/split/mod.lua",
                   "local said = 0\n"
                   "return { on_frame = function(g)\n"
                   "  qor.split_screen(true, 'ally')\n"
                   "  local t = g.tag_team\n"
                   "  if t and g.presentation_split and said < 3 and g.frame % 30 == 0 then said = said + 1\n"
                   "    print('panes', t.views[1], t.views[2], t.count, t.actors[t.views[2]].team) end\n"
                   "end, on_camera = function(c) return { zoom = 0.5 } end }\n");
    Test_WriteFile(dir + "/my-mods.txt", "split=1\n");
    const TestRunResult r = RunDemo(
        dir, {"QOR_MODS=" + dir + "/my-mods", "QOR_MODS_SETTINGS=" + dir + "/my-mods.txt", "KRV_TAG_ACTOR_TEST=4"});
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("tag actors: loading 4 independent actors"), std::string::npos) << r.err;
    // Actor 0 is viewed; actor 2, its only team mate, fills the second pane.
    EXPECT_NE(r.err.find("qor: mod split: panes 1 3 4 0\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("krv: mods camera: side 1 zoom 500 collide 1\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("qor: mod split: stopped"), std::string::npos) << r.err;
}

TEST(ModsRun, TheShippedModsAreInstalledBesideTheProgramOnce) {
    const std::string dir = Test_InstallGame("mods-shipped");
    const std::string shipped = "return { name = 'Example HUD' }\n";
    // Both bundled mods get the same text, and modern_look already has a different one in the mods
    // folder. Overwriting it would replace 'Edited', which the comparison at the end would show.
    Test_WriteFile(dir + "/mko/bundled-mods/example_hud/mod.lua", shipped);
    Test_WriteFile(dir + "/mko/bundled-mods/modern_look/mod.lua", shipped);
    Test_WriteFile(dir + "/mods/modern_look/mod.lua", "return { name = 'Edited' }\n");
    // Started from another folder: the mods folder is the program's, not the working one.
    const std::string elsewhere = Test_TempDir("mods-shipped-cwd");
    // QOR_MODS gets no value here, which leaves the program to use its own mods folder and install
    // into it. The data folder is given in full because the working folder is a different one.
    // Twenty battle frames are enough, as the checks concern the installing and loading and not
    // the fight.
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
    // No hook follows the colon because the table declares none. The line appears although no
    // settings file switches the mod on: being loaded does not depend on being enabled.
    EXPECT_NE(r.err.find("qor: mod example_hud: loaded:\n"), std::string::npos) << r.err;
}

}  // namespace
