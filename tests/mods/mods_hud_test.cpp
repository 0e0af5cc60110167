// The qor_hud table and the published HUD list: what each function records, full pools, hide
// flags, and a reader on another thread that only ever sees whole lists.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "mods_support.h"

namespace {

// Fixture for tests that draw through the mod's table: Draw runs a mod for one tick and copies the
// published list into hud, and the tests then inspect that copy.
class ModsHudTest : public ModsTest {
protected:
    // A copy that changes only when Mods_HudRead is called on it; after further ticks it shows the
    // older list until it is read again.
    std::unique_ptr<ModsHud> hud = std::make_unique<ModsHud>();
    // One tick of a mod whose on_hud runs `body` (with h the table); the published list.
    std::string Draw(const std::string &body) {
        // The body is pasted in front of " end }" on the same line, so a body that ends in a Lua
        // comment without a newline would swallow the closing of the hook.
        Enabled("a", "return { on_hud = function(h, game) " + body + " end }\n");
        const std::string log = Ticks();
        Mods_HudRead(hud.get());
        return log;
    }
    // k is not checked against count, so tests assert the count first; entries past it are not
    // part of the list.
    const ModsCmd &Cmd(int k) const { return hud->cmd[k]; }
};

struct PlaceCase {
    const char *args;
    // Expected i0 of the command; 0 stands for a name that is unknown, nil or absent.
    int id;
};
// The player may be left out, as for 'team'. With nil as the name even player 3 gives 0 without an
// error, whereas 'combo' with player 3 raises.
const PlaceCase kPlaces[] = {
    {"'tag_allies', 2", 17}, {"'team'", 3}, {"'combo', 2", 9}, {"'clock', 2", 5}, {"'tag_clock', 2", 22},
    {"'gauges', 1", 1},      {"'nowhere'", 0}, {"", 0},       {"nil, 3", 0},
};
class ModsPlace : public ModsHudTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ModsPlace, GivesThePlacementId) {
    Draw(std::string("h.place(") + GetParam().args + ")");
    // One command is expected in every case, so a name that is not found still records a
    // placement, with id 0.
    ASSERT_EQ(hud->count, 1) << Error("a");
    EXPECT_EQ(Cmd(0).kind, static_cast<u8>(ModsCmdKind::Place));
    EXPECT_EQ(Cmd(0).i0, GetParam().id);
}
INSTANTIATE_TEST_SUITE_P(Groups, ModsPlace, ::testing::ValuesIn(kPlaces));

TEST_F(ModsHudTest, PlacingForPlayerThreeRaises) {
    const std::string log = Draw("h.place('combo', 3)");
    EXPECT_NE(Error("a").find("expected player 1 or 2"), std::string::npos) << Error("a");
    // The error comes before anything is recorded, so the failed call leaves no command behind.
    EXPECT_EQ(hud->count, 0);
}

TEST_F(ModsHudTest, ShapesRecordTheirNumbersAndColours) {
    Draw("h.rect(1, 2, 3, 4, 0x11223344, 2, 5)\n"
         "h.fill(5, 6, 7, 8)\n"
         "h.line(0, 1, 2, 3, -1, 4)\n"
         "h.circle(10, 20, 30)\n"
         "h.gradient(0, 0, 10, 10, 1, 2)\n"
         "h.glow(1, 2, 3, 7)\n"
         "h.image(4, 1, 2, 3, 4, { u1 = 0.5, tint = 9, flip = true })\n"
         "h.path({ {1, 2}, {3, 4}, {5, 6} }, 3, 2, true)\n"
         "h.actor_anchor(2, 10, 5, 6)\n"
         "h.clip(0, 0, 1, 1); h.unclip(); h.unanchor()\n");
    // Every call records exactly one command, clip, unclip and unanchor included, so the index
    // given to Cmd is the position of the call in the body.
    ASSERT_EQ(hud->count, 12) << Error("a");
    EXPECT_EQ(Cmd(0).color, 0x11223344u);
    // The colour is the fifth argument but goes to its own field, so the 2 and 5 after it follow
    // the rectangle's four numbers as f[4] and f[5].
    EXPECT_EQ(Cmd(0).f[4], 2.0f);
    EXPECT_EQ(Cmd(0).f[5], 5.0f);
    EXPECT_EQ(Cmd(1).color, 0xFFFFFFFFu);
    EXPECT_EQ(Cmd(2).f[4], 4.0f);
    EXPECT_EQ(Cmd(3).f[3], 1.0f) << "circle thickness defaults to 1";
    EXPECT_EQ(Cmd(4).color2, 2u);
    EXPECT_EQ(Cmd(4).color3, 2u) << "c3 defaults to c2";
    EXPECT_EQ(Cmd(4).color4, 1u) << "c4 defaults to c1";
    EXPECT_EQ(Cmd(5).color2, 7u) << "outer defaults to inner";
    EXPECT_EQ(Cmd(6).i0, 4);
    EXPECT_EQ(Cmd(6).f[6], 0.5f);
    EXPECT_EQ(Cmd(6).f[7], 1.0f);
    EXPECT_EQ(Cmd(6).color, 9u);
    EXPECT_EQ(Cmd(6).flags, kModsCmdFlip);
    EXPECT_EQ(Cmd(7).n, 3u);
    EXPECT_EQ(Cmd(7).flags, kModsCmdClosed);
    // A path keeps its points in the shared pts array from index at on; at + 2 is its third point,
    // {5, 6}.
    EXPECT_EQ(hud->pts[Cmd(7).at + 2][1], 6.0f);
    // Lua counts both numbers from 1 and the command from 0: 2 and 10 become 1 and 9.
    EXPECT_EQ(Cmd(8).i0, 1);
    EXPECT_EQ(Cmd(8).i1, 9);
    EXPECT_EQ(Cmd(11).kind, static_cast<u8>(ModsCmdKind::Unanchor));
}

TEST_F(ModsHudTest, TheListTakes4096CommandsAndDropsTheRestSilently) {
    Draw("for k = 1, 4096 do h.rect(k, 0, 1, 1) end\n"
         "h.rect('wrong', {}, nil)\n"
         "h.text(0, 0, 'late')\n"
         "h.fill()\n");
    EXPECT_EQ(Error("a"), "");
    EXPECT_EQ(hud->count, kModsHudCmds);
    // The last slot still holds the 4096th rectangle: later calls neither overwrite it nor raise,
    // even with 'wrong' and {} as coordinates.
    EXPECT_EQ(Cmd(kModsHudCmds - 1).f[0], 4096.0f);
    // The dropped text must not use up characters of the pool either.
    EXPECT_EQ(hud->chars, 0u);
}

TEST_F(ModsHudTest, PointCommandsWithoutRoomLeaveNothing) {
    Draw("h.poly({ 1, 2 })\n"                              // one point
         "h.poly({ {1, 2} })\n"                            // one point
         "local big = {} for k = 1, 16385 * 2 do big[k] = k end\n"
         "h.poly(big)\n"                                   // more than the pool
         "h.poly({ 0, 0, 'x', 1, 2, 2 })\n"                // three points, one element not a number
         "h.band({ 0,0, 1,0, 2,0, 3,0, 4,0 }, { 0,1, 1,1, 2,1 }, { 5, 'x', 7 })\n");
    EXPECT_EQ(Error("a"), "");
    // Only the last two calls are recorded. Flat lists take two numbers a point, so the 32770
    // numbers of big are 16385 points.
    ASSERT_EQ(hud->count, 2);
    EXPECT_EQ(Cmd(0).n, 3u);
    // The 'x' stands where the second point's x belongs and is read as 0; the point itself is
    // kept.
    EXPECT_EQ(hud->pts[Cmd(0).at + 1][0], 0.0f);
    const ModsCmd &band = Cmd(1);
    EXPECT_EQ(band.n, 3u) << "the strip between the first 3 points of each list";
    EXPECT_EQ(hud->pts[band.at + 3][1], 1.0f) << "bottom points follow the top ones";
    // The colours 5, 'x', 7 are stored as 5, 5, 7 from index i0 on, and the bottom ones start 3
    // entries later.
    EXPECT_EQ(hud->cols[band.i0 + 1], 5u) << "an element that is not an integer repeats the last colour";
    EXPECT_EQ(hud->cols[band.i0 + 3], 5u) << "bottom colours come from the top list when none are given";
}

TEST_F(ModsHudTest, TextIsCutAndItsOptionsRecorded) {
    Draw("h.text(10, 20, ('x'):rep(1500), 7, 24, 'centre', { outline = 3, shadow = 4, shadow_x = 2, font = 'ui',\n"
         "  bottom = 5, after = true, baseline = 1, fit = 'wide' })\n"
         "h.text(0, 0, 'r', nil, nil, 'right')\n");
    ASSERT_EQ(hud->count, 2) << Error("a");
    const ModsCmd &t = Cmd(0);
    EXPECT_EQ(t.n, 1024u);
    EXPECT_EQ(t.align, 1);
    EXPECT_EQ(t.font, 1);
    EXPECT_EQ(t.color, 7u);
    EXPECT_EQ(t.color2, 3u);
    EXPECT_EQ(t.color3, 4u);
    EXPECT_EQ(t.color4, 5u);
    EXPECT_EQ(t.f[2], 24.0f);
    EXPECT_EQ(t.f[4], 2.0f);
    // No option supplies this value, so 1.5 is the default, next to the given shadow_x in f[4].
    EXPECT_EQ(t.f[5], 1.5f);
    EXPECT_EQ(t.f[6], 0.0f) << "a field of the wrong type keeps the default";
    // Options count by Lua's truth, so baseline = 1 sets its flag as true would; bottom = 5 sets a
    // flag besides giving color4.
    EXPECT_EQ(t.flags, kModsCmdBottom | kModsCmdAfter | kModsCmdBaseline);
    EXPECT_EQ(Cmd(1).align, 2);
    EXPECT_EQ(Cmd(1).at, 1024u);
    // Texts lie back to back in the pool, the second right after the 1024 characters of the first,
    // so the length must come from n.
    EXPECT_EQ(std::string(hud->text + Cmd(1).at, Cmd(1).n), "r");
}

TEST_F(ModsHudTest, TextBeyondThePoolIsDropped) {
    Draw("for k = 1, 40 do h.text(0, 0, ('y'):rep(1000)) end\n");
    EXPECT_EQ(hud->count, 32);
    // 32 texts of 1000 characters fit; the 33rd is dropped whole instead of being cut to the room
    // left.
    EXPECT_EQ(hud->chars, 32000u);
}

TEST_F(ModsHudTest, PortraitsCheckTheSideAndSwitchToFaceMode) {
    Draw("h.portrait(3, 0, 0, 1, 1)\n"
         "h.portrait(2, 10, 20, 30, 40, { face = true, head = 2, band = 'grey', member = 2,\n"
         "  fade = { r1 = 9 }, window = { y1 = 99 } })\n"
         "h.portrait(1, 0, 0, 1, 1, { head = 3, actor = 4, band = 'shadow' })\n");
    // Side 3 records nothing but does not raise either, or the two calls after it would never run.
    ASSERT_EQ(hud->count, 2) << Error("a");
    const ModsCmd &face = Cmd(0);
    // With both face and head given, face wins and the head flag stays clear.
    EXPECT_EQ(face.flags, kModsCmdFace);
    EXPECT_EQ(face.i0, 1);
    EXPECT_EQ(face.i1, 1);
    EXPECT_EQ(face.i2, 1);
    EXPECT_EQ(face.f[4], -20.0f);
    EXPECT_EQ(face.f[6], 40.0f);
    // Only y1 of the window is given and lands in f[7]; the -20 and 40 above are values the
    // options do not contain.
    EXPECT_EQ(face.f[7], 99.0f);
    EXPECT_EQ(face.f[11], 9.0f);
    const ModsCmd &head = Cmd(1);
    EXPECT_EQ(head.flags, kModsCmdHead);
    // The meaning of f[4] depends on the flags: here it is the head number, in face mode it is
    // not.
    EXPECT_EQ(head.f[4], 3.0f);
    EXPECT_EQ(head.i0, 5) << "actor 4 is tag-team actor slot 5";
    EXPECT_EQ(head.i2, 2);
}

TEST_F(ModsHudTest, HideFlagsAndTheWidthArePublished) {
    Draw("h.hide_game('gauges', 'combo', 'nothing')\nprint('size', h.w > 590, h.h)\n");
    // The unknown name 'nothing' is ignored, and hiding is published apart from the commands, so
    // the list stays empty.
    EXPECT_EQ(Mods_HudHidden(), kModsHideGauges | kModsHideCombo);
    EXPECT_EQ(hud->count, 0);
    EXPECT_EQ(Mods_HudRead(hud.get()), 0) << "no command";
    Mods_Info(Find("a"))->enabled.Set(0);
    Ticks();
    EXPECT_EQ(Mods_HudHidden(), 0u) << "each tick starts without hide flags";
}

TEST_F(ModsHudTest, AnErrorKeepsWhatTheHookDrewAndStopsTheModOnItsThirdCall) {
    // The disc is drawn before the error is raised, so the third call leaves one command with n =
    // 3 in f[0].
    Enabled("a", "local n = 0\nreturn { on_hud = function(h) n = n + 1; h.disc(n, 0, 1); if n == 3 then error('third') end end }\n");
    Ticks(3);
    EXPECT_NE(Error("a").find("third"), std::string::npos);
    ASSERT_EQ(Mods_HudRead(hud.get()), 1) << "what the failing call drew stays in its tick";
    EXPECT_EQ(Cmd(0).f[0], 3.0f);
    Ticks();
    EXPECT_EQ(Mods_HudRead(hud.get()), 0) << "the tick after the stop draws nothing";
}

TEST_F(ModsHudTest, AllModsGoneMeansOneEmptyPublication) {
    Draw("h.rect(0, 0, 1, 1)");
    ASSERT_TRUE(Mods_HudActive());
    std::filesystem::remove_all(mods + "/a");
    // Asking does not reload by itself; the tick that follows finds the folder gone.
    Mods_ReloadAsk();
    Ticks();
    EXPECT_FALSE(Mods_HudActive());
    EXPECT_EQ(Mods_HudRead(hud.get()), 0);
}

// The game thread publishes lists of 1..50 commands, every command of list n holding n; a reader
// on another thread must never see a mix of two lists.
TEST_F(ModsHudTest, AReaderDuringPublicationsSeesOnlyWholeLists) {
    // List n has 1 + n % 50 commands, so neighbouring lists differ in length as well as content: n
    // = 49 gives 50 commands, n = 50 gives 1.
    Enabled("a", "local n = 0\nreturn { on_hud = function(h) n = n + 1; for k = 1, 1 + n % 50 do h.rect(n, k, 1, 1) end end }\n");
    Ticks();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        auto copy = std::make_unique<ModsHud>();
        while (!done.load()) {
            // The checks below read cmd[0], so a read that returns no commands is skipped and not
            // counted.
            if (!Mods_HudRead(copy.get())) continue;
            reads++;
            const float n = copy->cmd[0].f[0];
            bool whole = copy->count == 1 + static_cast<int>(n) % 50;
            // f[0] must be the same n throughout, and f[1] is Lua's k, which starts at 1 while
            // this loop starts at 0.
            for (int k = 0; k < copy->count; k++) whole = whole && copy->cmd[k].f[0] == n && copy->cmd[k].f[1] == k + 1;
            if (!whole) torn++;
        }
    });
    ::testing::internal::CaptureStderr();
    for (int k = 0; k < 10000; k++) Mods_Tick();
    ::testing::internal::GetCapturedStderr();
    // The reader loops until this is set, so it has to come before the join, which would otherwise
    // never return.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Without a single successful read the zero torn lists above would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

}  // namespace

namespace {

TEST_F(ModsTest, OutsideBattleTheGameTableHasNoFightersAndAFreshTableEachBlank) {
    // on_frame stores its table in last, so on_hud can tell whether it gets the same one within
    // the tick. The write to fighters[1] is there for mod b to miss.
    Enabled("a", "local last\n"
                 "return { on_frame = function(g)\n"
                 "  print('game', g.battle, #g.fighters, g.timer, g.online, g.me, g.presentation_split, last == g)\n"
                 "  g.fighters[1] = 'mine'; last = g\n"
                 "end, on_hud = function(h, g) print('same table', g == last, math.type(g.frame), math.type(g.time)) end }\n");
    Enabled("b", "return { on_frame = function(g) print('other', #g.fighters) end }\n");
    const std::string log = Ticks(2);
    EXPECT_NE(log.find("qor: mod a: game false 0 nil false nil false false\n"), std::string::npos) << log;
    EXPECT_NE(log.find("qor: mod a: same table true integer float\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("qor: mod b: other 1"), std::string::npos) << "no mod sees another's changes:\n" << log;
}

}  // namespace
