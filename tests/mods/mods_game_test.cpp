// The mods' game side over a scripted battle: the game table of a battle (sides, members, moves,
// positions, the online fields), mods that are switched off, the fighters each view stands for,
// the on_camera hooks' answers (taken, ignored, replayed while paused, turned off) and the
// presentation split's panes.
#include <cmath>
#include <cstring>
#include <string>

#include "mods/mods_internal.h"
#include "mods_support.h"
#include "port/fpu/host_float.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"
#include "port/pacing/vblank.h"

namespace {

// Length of the scripted per-actor arrays, so valid actor numbers run from 0 to 9. Passing kActors
// itself gives the first number with no fighter behind it, which the camera test for a missing
// fighter relies on.
constexpr int kActors = 10;

// The scripted battle and session the game side reads.
struct World {
    int battle = 1;
    FpState fp{};
    bool fighter[kActors] = {true, true, true, true, true, true, true, true, true, true};
    float pos[kActors][3]{};
    float yaw[kActors]{};
    int cut = 0;
    float target[3] = {7, 8, 9};
    int forgotten = 0;
    int split = 0, human = 0;
    int tag = 0, count = 2, view = 0;
    // Actors are paired 0-1, 2-3, 4-5, 6-7 and 8-9, each the target of the other. Allied() splits
    // teams by even and odd, so a default target is an opponent.
    int targetOf[kActors] = {1, 0, 3, 2, 5, 4, 7, 6, 9, 8};
    int splitView[2] = {0, 1};
    bool absent[kActors]{};
    int hp[kActors] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    // netView rests at -1, which leaves the choice of pane to the human side; a value of 0 or more
    // overrides it. With human = 1, setting netView to 0 moves pane 0 from actor 1 back to actor
    // 0.
    int netSession = 0, netActive = 0, netMe = 0, netView = -1, hudSwap = 0, tagNet = 0, tagLocal = 0;
    int spectator = 0;
    TagHudState tagHud{};
};
// Global because the source is a table of plain function pointers with no context argument. SetUp
// assigns a fresh World, so nothing a test changes here reaches the next one.
World gW;

int BattleActive() { return gW.battle; }
int Panels(FpState *out) {
    *out = gW.fp;
    return 1;
}
int TagPanels(TagHudState *out) {
    *out = gW.tagHud;
    return gW.tagHud.active;
}
// Bounds check shared by the callbacks that index the arrays by actor number. Out-of-range numbers
// get a neutral answer instead of an array read: no fighter, target -1, not absent, 0 hp.
bool Actor(int a) { return a >= 0 && a < kActors; }
// On failure the outputs stay unwritten, so a caller may use pos and yaw only after a result of 1.
// Clearing gW.fighter[a] is how a test takes a fighter off the field while its panel data stays.
int Fighter(int a, f32 pos[3], f32 *yaw) {
    if (!Actor(a) || !gW.fighter[a]) return 0;
    for (int k = 0; k < 3; k++) pos[k] = Port_F32FromHost(gW.pos[a][k]);
    *yaw = Port_F32FromHost(gW.yaw[a]);
    return 1;
}
int CameraFighter(int objId, int *cut, f32 target[3]) {
    if (!Actor(objId) || !gW.fighter[objId]) return 0;
    *cut = gW.cut;
    for (int k = 0; k < 3; k++) target[k] = Port_F32FromHost(gW.target[k]);
    return 1;
}
// Forgetting is only counted here. The counter lets a test tell that the call came once outside
// battle and not at all during a re-simulated blank.
void Forget() { gW.forgotten++; }
int Split() { return gW.split; }
int Human() { return gW.human; }
int Tag() { return gW.tag; }
int Count() { return gW.count; }
int View() { return gW.view; }
int Target(int a) { return Actor(a) ? gW.targetOf[a] : -1; }
int SplitView(int p) { return gW.splitView[p & 1]; }
// Adding 20 moves the result out of the 0 to 9 range of real actors. An expected 20 or 21
// therefore proves that the answer went through this callback and was not the pane's own actor.
int FusionView(int a) { return a + 20; }  // told apart from a plain actor
int Absent(int a) { return Actor(a) && gW.absent[a]; }
int Allied(int a, int b) { return (a & 1) == (b & 1); }
int Hp(int a) { return Actor(a) ? gW.hp[a] : 0; }
int NetSession() { return gW.netSession; }
int NetActive() { return gW.netActive; }
int NetMe() { return gW.netMe; }
int NetView() { return gW.netView; }
int HudSwap() { return gW.hudSwap; }
int TagNet() { return gW.tagNet; }
int TagLocal() { return gW.tagLocal; }
int Spectator() { return gW.spectator; }
// The entries are positional and must keep the member order of PortModsSource. Many share the
// signature int(), so swapping two of them, such as Split and Human, still compiles and silently
// feeds the wrong value.
constexpr PortModsSource kSource = {BattleActive, Panels, TagPanels, Fighter,    CameraFighter, Forget,    Split,
                                    Human,        Tag,    Count,     View,       Target,        SplitView, FusionView,
                                    Absent,       Allied, Hp,        NetSession, NetActive,     NetMe,     NetView,
                                    HudSwap,      TagNet, TagLocal,  Spectator};

// Builds a side whose values identify the member: member k has chara 10 + k and 50 + k of 100 hp.
// Both active and count are stored as given, even when active lies past the members, while the
// loop stops at kFpMembers to stay inside the array.
FpSide Side(int active, int count) {
    FpSide s{};
    s.found = 1;
    s.active = active;
    s.count = count;
    s.next = -1;
    for (int k = 0; k < count && k < kFpMembers; k++) s.m[k] = FpMember{1, 10 + k, k, 50 + k, 100, ""};
    return s;
}

class ModsGameTest : public ModsTest {
protected:
    // The world is filled before the source is installed, so the mods' game side never sees a
    // half-built battle. The default is a battle of two sides with two members each, side 0 led by
    // member 0 and side 1 by member 1.
    void SetUp() override {
        ModsTest::SetUp();
        gW = World{};
        gW.fp.battle = 1;
        gW.fp.side[0] = Side(0, 2);
        gW.fp.side[1] = Side(1, 2);
        PortMods_SetSourceForTest(&kSource);
        gPortResim = 0;
    }
    // Undoes the process-wide state. The variable is removed here too because a failed ASSERT
    // leaves a test before its own cleanup, and the setting would then carry over into later
    // tests.
    void TearDown() override {
        gPortResim = 0;
        PortMods_SetSourceForTest(nullptr);
        unsetenv("QOR_SYNCTEST");
        ModsTest::TearDown();
    }
    // Blanks through the game side's entry; what the mods logged.
    static std::string Blanks(int n = 1) {
        ::testing::internal::CaptureStderr();
        // The ticks run inside the capture, so prints from all n blanks come back as one log.
        // Output from Port_ModsCamera is not included; tests that call it directly capture stderr
        // themselves.
        for (int k = 0; k < n; k++) PortMods_GameTick();
        return ::testing::internal::GetCapturedStderr();
    }
    // A plain substring search. Expected lines usually carry the mod prefix and the closing
    // newline, which pins both ends; without the newline, an expected 5 would also match a printed
    // 50.
    static bool Has(const std::string &log, const std::string &line) { return log.find(line) != std::string::npos; }
};

// Indices shift by one on the way to Lua: active 0 prints as 1, active 6 as 7, and moves[4] as
// move 5. Side 2 still appears in the fighters although its active index names no member; its
// chara, hp and hp_max are nil, while its position and member list remain.
TEST_F(ModsGameTest, InABattleTheTableHoldsBothSidesWithPositionsMembersAndMoves) {
    FpSide &s = gW.fp.side[0];
    s.blast = 50;
    s.ki = 1000;
    s.moves[0] = FpMove{"Rush", 100};  // paid from blast: 50 is not enough
    s.moves[1] = FpMove{"Burst", 50};
    s.moves[2] = FpMove{"", 0};  // no name: never usable, whatever ki holds
    // The cost equals the ki held, 1000 against 1000, and the move counts as usable. Burst shows
    // the same for blast with 50 against 50, so the comparison must include equality.
    s.moves[4] = FpMove{"Final", 1000};
    gW.fp.side[1] = Side(6, 1);  // an active index past the members
    gW.fp.timerSet = 1;
    gW.fp.timer = 42;
    gW.pos[0][0] = 1.5f, gW.pos[0][1] = -2, gW.pos[0][2] = 3;
    gW.yaw[0] = 0.25f;
    Enabled("a",
            "return { on_frame = function(g)\n"
            "  print('battle', g.battle, #g.fighters, g.timer.value, g.split, g.online, g.me)\n"
            "  for _, f in ipairs(g.fighters) do\n"
            "    print('side', f.side, f.active, f.count, f.chara, f.hp, f.hp_max, f.pos.x, f.pos.y, f.pos.z, f.yaw, "
            "#f.members)\n"
            "  end\n"
            "  for k, m in ipairs(g.fighters[1].moves) do print('move', k, m.name, m.kind, m.direction, m.usable) end\n"
            "end }\n");
    const std::string log = Blanks();
    EXPECT_TRUE(Has(log, "qor: mod a: battle true 2 42 false false nil\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: side 1 1 2 10 50 100 1.5 -2.0 3.0 0.25 2\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: side 2 7 1 nil nil nil 0.0 0.0 0.0 0.0 1\n")) << "index 6: no member fields\n"
                                                                                    << log;
    EXPECT_TRUE(Has(log, "qor: mod a: move 1 Rush skill  false\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: move 2 Burst skill up true\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: move 3  special  false\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: move 5 Final ultimate down true\n")) << log;
    EXPECT_EQ(PortMods_InBattle(), 1);
}

TEST_F(ModsGameTest, ASideWithoutItsFighterLeavesTheFightersEmptyButTheClockShown) {
    // Only the field lookup for side 1 fails; its panel data is still there. One missing fighter
    // is enough to make battle false and empty the list, although PortMods_Read still reports side
    // 0 as found.
    gW.fighter[1] = false;
    gW.fp.timerSet = 1;
    gW.fp.timer = 9;
    gW.fp.timerClock = 1;
    Enabled(
        "a",
        "return { on_frame = function(g) print('battle', g.battle, #g.fighters, g.timer.value, g.timer.clock) end }\n");
    const std::string log = Blanks();
    EXPECT_TRUE(Has(log, "qor: mod a: battle false 0 9 true\n")) << log;
    ModsGame g;
    EXPECT_EQ(PortMods_Read(&g), 0);
    EXPECT_EQ(g.f[0].found, 1);
    EXPECT_EQ(g.f[1].found, 0);
    EXPECT_EQ(PortMods_InBattle(), 0);
}

struct OnlineCase {
    const char *name;
    int session, active, me, tagNet, tagLocal, swap;
    const char *line;
};
// Sides are 0-based in the session and 1-based in Lua, so me = 1 prints as 2, and offline it
// prints nil. An active net mode is enough to count as online before a session exists, while a tag
// room marked local stays offline. swapped follows the HUD flag, not the side: second side with
// swap = 0 prints false.
const OnlineCase kOnline[] = {
    {"offline", 0, 0, 0, 0, 0, 0, "online false nil false"},
    {"netplay_first_side", 1, 1, 0, 0, 0, 0, "online true 1 false"},
    {"netplay_second_side", 1, 1, 1, 0, 0, 1, "online true 2 true"},
    {"net_mode_before_the_session", 0, 1, 1, 0, 0, 0, "online true 2 false"},
    {"tag_room_online", 0, 0, 0, 1, 0, 0, "online true 1 false"},
    {"tag_room_local", 0, 0, 0, 1, 1, 0, "online false nil false"},
};
class ModsGameOnline : public ModsGameTest, public ::testing::WithParamInterface<OnlineCase> {};

TEST_P(ModsGameOnline, MeFollowsTheLocalSide) {
    const OnlineCase &c = GetParam();
    gW.netSession = c.session, gW.netActive = c.active, gW.netMe = c.me;
    gW.tagNet = c.tagNet, gW.tagLocal = c.tagLocal, gW.hudSwap = c.swap;
    Enabled("a", "return { on_frame = function(g) print('online', g.online, g.me, g.swapped) end }\n");
    const std::string log = Blanks();
    EXPECT_TRUE(Has(log, std::string("qor: mod a: ") + c.line + "\n")) << log;
}
INSTANTIATE_TEST_SUITE_P(Sessions, ModsGameOnline, ::testing::ValuesIn(kOnline),
                         [](const auto &info) { return std::string(info.param.name); });

// The mod that is on serves as a control: it proves that the two blanks did run hooks, so the
// silence of the other mod means something. The camera is then called directly, and must leave the
// zoom at 1000, which is a factor of 1.
TEST_F(ModsGameTest, AModSwitchedOffGetsNoTableNoHookAndNoCamera) {
    Enabled("on", "return { on_frame = function(g) print('frame') end }\n");
    Write("off",
          "return { on_frame = function(g) print('frame') end, on_hud = function(h, g) print('hud') end,\n"
          "  on_camera = function(c, g) print('camera'); return { zoom = 2 } end }\n");
    const std::string log = Blanks(2);
    EXPECT_TRUE(Has(log, "qor: mod on: frame\n")) << log;
    EXPECT_FALSE(Has(log, "qor: mod off: frame") || Has(log, "qor: mod off: hud")) << log;
    EXPECT_EQ(Mods_Slot(Find("off")).game, kModsNoRef) << "no game table was made for it";
    EXPECT_EQ(Mods_WantCamera(), 0);
    f32 pos[3] = {kOne, kOne, kOne}, rot[3] = {};
    ::testing::internal::CaptureStderr();
    Port_ModsCamera(0, 0, pos, rot, 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(Port_ModsCamZoom(0), 1000);
    // No blank runs between this switch and the next check, so the wish for the camera must follow
    // the flag at once and not wait for the next tick.
    Mods_Info(Find("off"))->enabled.Set(1);
    EXPECT_EQ(Mods_WantCamera(), 1) << "switched on in the overlay";
}

TEST_F(ModsGameTest, OutsideBattleTheCameraMemoryIsForgottenAndAReSimulatedBlankRunsNothing) {
    Enabled("a", "return { on_frame = function(g) print('frame', g.battle) end }\n");
    EXPECT_TRUE(Has(Blanks(), "qor: mod a: frame true\n"));
    EXPECT_EQ(gW.forgotten, 0);
    // The battle ends while the blank is marked as re-simulated. That blank must neither run
    // hooks, refresh the summary nor forget the camera; the first ordinary blank afterwards
    // catches up with all three.
    gPortResim = 1;
    gW.battle = 0;
    EXPECT_EQ(Blanks(), "") << "no hook during a re-simulation";
    EXPECT_EQ(PortMods_InBattle(), 1) << "the summary keeps its last value";
    EXPECT_EQ(gW.forgotten, 0);
    gPortResim = 0;
    EXPECT_TRUE(Has(Blanks(), "qor: mod a: frame false\n"));
    EXPECT_EQ(gW.forgotten, 1);
}

// ---- the game table filled at its first use ----

TEST_F(ModsGameTest, ATableIsTheSameEachReadAndAKeptOneShowsItsOwnBlank) {
    // Guards against late filling from current data. The first table is stored unread at hp 50 and
    // x 0, the second is partly read at 60 and 1, and both are inspected at the third blank, when
    // the battle holds 70 and 2. The untouched table must still give 50 and 0.0, so values have to
    // be tied to the blank that made the table.
    Enabled("a",
            "local untouched, kept, keptSide, n = nil, nil, nil, 0\n"
            "return { on_frame = function(g)\n"
            "  n = n + 1\n"
            "  if n == 1 then untouched = g return end\n"
            "  if n == 2 then kept = g; keptSide = g.fighters[1]\n"
            "    print('same', g.fighters == g.fighters, g.fighters[1] == keptSide,\n"
            "      keptSide.moves == g.fighters[1].moves, keptSide.pos == keptSide.pos, g.status == nil)\n"
            "    return end\n"
            "  print('fresh', untouched ~= kept, kept ~= g, untouched.fighters[1].hp, keptSide.hp, g.fighters[1].hp,\n"
            "    untouched.fighters[1].pos.x, keptSide.pos.x, g.fighters[1].pos.x, kept.fighters[1] == keptSide)\n"
            "end }\n");
    std::string log;
    for (int blank = 0; blank < 3; blank++) {
        gW.fp.side[0].m[0].hp = 50 + 10 * blank;
        gW.pos[0][0] = static_cast<float>(blank);
        log += Blanks();
    }
    EXPECT_TRUE(Has(log, "qor: mod a: same true true true true true\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: fresh true true 50 60 70 0.0 1.0 2.0 true\n")) << log;
}

// Nothing in the battle changes between the two blanks, which would tempt an implementation to
// reuse the table. The mod overwrites battle and hp in the first one; the second must still read
// true and 50, so the two may not share nested tables either.
TEST_F(ModsGameTest, BlanksWithTheSameValuesStillGiveTablesOfTheirOwn) {
    Enabled(
        "a",
        "local first\n"
        "return { on_frame = function(g)\n"
        "  if not first then first = g return end\n"
        "  first.battle = 'changed'; first.fighters[1].hp = 0\n"
        "  print('own', first ~= g, first.frame, g.frame, g.battle, g.fighters[1].hp, first.fighters ~= g.fighters)\n"
        "end }\n");
    // The blank counter lives outside World and SetUp does not reset it, so the test saves it and
    // puts it back. The values 100 and 101 are what the two tables must show as their frame.
    const u32 vblanks = gPortVBlanks;
    gPortVBlanks = 100;
    std::string log = Blanks();
    gPortVBlanks = 101;
    log += Blanks();
    gPortVBlanks = vblanks;
    EXPECT_TRUE(Has(log, "qor: mod a: own true 100 101 true 50 true\n")) << log;
}

TEST_F(ModsGameTest, TheCameraHookReadsTheTableOfTheLastBlank) {
    Enabled("cam", "return { on_camera = function(c, g) print('cam', g.fighters[1].hp) end }\n");
    // The blank fixes hp at 40 in the game table. The camera call that follows must print 40 and
    // not 99, since views are drawn between blanks and all of them should see one consistent
    // state.
    gW.fp.side[0].m[0].hp = 40;
    Blanks();
    gW.fp.side[0].m[0].hp = 99;  // the panels change; no blank yet
    f32 pos[3] = {kOne, kOne, kOne}, rot[3] = {};
    ::testing::internal::CaptureStderr();
    Port_ModsCamera(0, 0, pos, rot, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Has(log, "qor: mod cam: cam 40\n")) << log;
}

struct TableUseCase {
    const char *name;
    const char *body;  // a function of the blank's table g, its results printed
    const char *shown;
};
// Each on a table nothing touched before; what a plain table built whole would give.
const TableUseCase kTableUses[] = {
    {"rawget", "return rawget(g, 'battle'), rawget(g, 'frame') ~= nil, rawget(g.fighters, 2) ~= nil", "true true true"},
    {"rawlen_and_length", "return rawlen(g.fighters), #g.fighters[1].members, #g.fighters[2].moves", "2 2 5"},
    {"pairs_and_next",
     "local n, m = 0, 0 for _ in pairs(g) do n = n + 1 end for _ in next, g.fighters[1] do m = m + 1 end "
     "return next(g.fighters[2].status) ~= nil, n, m",
     "true 9 30"},
    {"ipairs_and_unpack",
     "local n = 0 for _, f in ipairs(g.fighters) do n = n + f.side end return n, select('#', "
     "table.unpack(g.fighters[1].moves))",
     "3 5"},
    {"no_metatable_shows", "return getmetatable(g), getmetatable(g.fighters[1].members), g.battle", "nil nil true"},
    {"a_write_before_any_read",
     "g.frame = 7; g.battle = nil; g.extra = 'x' return g.frame, g.battle, rawget(g, 'extra'), g.online",
     "7 nil x false"},
    {"a_deleted_field_stays_deleted", "g.frame = nil g.fighters[1].hp = nil return g.frame, g.fighters[1].hp, g.battle",
     "nil nil true"},
    {"rawset_first", "rawset(g.fighters[1], 'hp', 5) return g.fighters[1].hp, g.fighters[1].hp_max", "5 100"},
    {"the_mods_own_metatable",
     "setmetatable(g, {__index = function() return 'none' end}) return g.battle, g.nothing, getmetatable(g) ~= nil",
     "true none true"},
    {"nil_and_nan_keys_fail_as_on_a_plain_table",
     "local function e(f) return select(2, pcall(f)) end "
     "local a, b = e(function() g[nil] = 1 end), e(function() local t = {} t[nil] = 1 end) "
     "local c, d = e(function() g.fighters[1][0 / 0] = 1 end), e(function() local t = {} t[0 / 0] = 1 end) "
     "return a == b, c == d, a:find('a/mod.lua:1: ', 1, true), a ~= c",
     "true true 1 true"},
};
class ModsGameTableUse : public ModsGameTest, public ::testing::WithParamInterface<TableUseCase> {};

// Each case gets a fresh table, because an earlier read could fill it and hide a fault in the use
// being tested. Raw access, next, length and writes are covered since they can bypass or disturb a
// table that fills itself through metamethods.
TEST_P(ModsGameTableUse, ShowsWhatAWholeTableWould) {
    Enabled("a", std::string("return { on_frame = function(g) print('got', (function() ") + GetParam().body +
                     " end)()) end }\n");
    const std::string log = Blanks();
    EXPECT_TRUE(Has(log, std::string("qor: mod a: got ") + GetParam().shown + "\n")) << log;
    EXPECT_EQ(Error("a"), "");
}
INSTANTIATE_TEST_SUITE_P(Uses, ModsGameTableUse, ::testing::ValuesIn(kTableUses),
                         [](const auto &info) { return std::string(info.param.name); });

// View, target and actor numbers go up by one for Lua, so target 2 prints as 3, but team keeps its
// value: the third actor prints team 1. Floating positions are scaled by 100000, turning 50000 and
// 25000 into 0.5 and 0.25.
TEST_F(ModsGameTest, TheTagTeamTableHoldsViewsFloatingAlliesAndActors) {
    TagHudState &t = gW.tagHud;
    t.active = 1;
    t.count = 3;
    t.view = 0, t.target = 2;
    t.views[0] = 0, t.views[1] = 1;
    t.spectating[1] = 1;
    t.floatingCount[0] = 1;
    t.floating[0][0] = TagHudFloating{1, 50000, 25000};
    for (int a = 0; a < 3; a++) {
        // Values depend on the index so that a mixed-up actor shows. For a = 1 the first field is
        // 0, which Lua sees as absorbed = true, with chara 21 and hp 10.
        t.actor[a].portrait = FpMember{a != 1, 20 + a, 0, 10 * a, 100, ""};
        t.actor[a].found = 1;
        t.actor[a].team = a == 2;
        t.actor[a].ki = 7;
    }
    Enabled(
        "a",
        "return { on_frame = function(g) local t = g.tag_team\n"
        "  print('tag', t.view, t.target, t.count, t.views[2], t.spectating[1], t.spectating[2], #t.actors)\n"
        "  local f = t.floating_allies print('floating', #f[1], #f[2], f[1][1].actor, f[1][1].x, f[1][1].y)\n"
        "  local a = t.actors[2] print('actor', a.actor, a.team, a.absorbed, a.chara, a.hp, a.ki, t.actors[3].team)\n"
        "end }\n");
    const std::string log = Blanks();
    EXPECT_TRUE(Has(log, "qor: mod a: tag 1 3 3 2 false true 3\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: floating 1 0 2 0.5 0.25\n")) << log;
    EXPECT_TRUE(Has(log, "qor: mod a: actor 2 0 true 21 10 7 1\n")) << log;
}

// ---- the fighter each view stands for ----

struct ViewCase {
    const char *name;
    int tag, split, count, view;
    int side0, side1;
};
// A duel ignores the view number, even 5. In a tag battle the split answers through the fusion
// lookup, 0 + 20 and 1 + 20, whatever the view is; without a split, view 2 gives actor 2 and its
// target 3. View 7 with a count of 4 is out of range and gives actors 0 and 1.
const ViewCase kViews[] = {
    {"duel", 0, 0, 2, 5, 0, 1},
    {"duel_split", 0, 1, 2, 0, 0, 1},
    {"tag_split_through_fusion", 1, 1, 6, 3, 20, 21},
    {"tag_viewed_actor_and_target", 1, 0, 6, 2, 2, 3},
    {"tag_view_outside_the_count", 1, 0, 4, 7, 0, 1},
};
class ModsViewActor : public ModsGameTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ModsViewActor, FollowsTheBattlesViews) {
    const ViewCase &c = GetParam();
    gW.tag = c.tag, gW.split = c.split, gW.count = c.count, gW.view = c.view;
    EXPECT_EQ(PortMods_ViewActor(0), c.side0);
    EXPECT_EQ(PortMods_ViewActor(1), c.side1);
}
INSTANTIATE_TEST_SUITE_P(Battles, ModsViewActor, ::testing::ValuesIn(kViews),
                         [](const auto &info) { return std::string(info.param.name); });

// The limit is the battle's count, not the size of the arrays: with 4 actors, number 4 is the
// first one outside, although the scripted world holds ten. Both it and -1 fall back to the viewed
// actor 2.
TEST_F(ModsGameTest, ATargetOutsideTheActorsKeepsTheViewedActor) {
    gW.tag = 1, gW.count = 4, gW.view = 2;
    gW.targetOf[2] = 4;
    EXPECT_EQ(PortMods_ViewActor(1), 2);
    gW.targetOf[2] = -1;
    EXPECT_EQ(PortMods_ViewActor(1), 2);
}

// ---- the on_camera hooks ----

class ModsCameraTest : public ModsGameTest {
protected:
    // Passed to Port_ModsCamera as input and output. View() rebuilds both before the call, so a
    // pose left by an earlier answer cannot pass for a new one.
    f32 pos[3], rot[3];
    // One view of side 0 for fighter `obj`, posed at (1, 2, 3) turned (0.1, 0.2, 0.3).
    std::string View(int paused = 0, int obj = 0, int side = 0) {
        const float p[3] = {1, 2, 3}, r[3] = {0.1f, 0.2f, 0.3f};
        for (int k = 0; k < 3; k++) pos[k] = Port_F32FromHost(p[k]), rot[k] = Port_F32FromHost(r[k]);
        ::testing::internal::CaptureStderr();
        Port_ModsCamera(side, obj, pos, rot, paused);
        return ::testing::internal::GetCapturedStderr();
    }
    float Pos(int k) const { return Port_HostFloat(pos[k]); }
    float Rot(int k) const { return Port_HostFloat(rot[k]); }
    // The mod "cam" with `body` as its on_camera, loaded by one blank.
    void Hook(const std::string &body) {
        Enabled("cam", "return { on_camera = function(c, g) " + body + " end }\n");
        Blanks();
        // A failed ASSERT leaves only this helper, not the test that called it. The mod's error
        // text is added so that a hook that failed to load explains the failures that follow.
        ASSERT_EQ(Mods_WantCamera(), 1) << Error("cam");
    }
};

// The hook sees zoom 1.0 and collide true before anyone has answered. The long value for rot.y is
// 0.2f widened to a double, which Lua prints with more digits.
TEST_F(ModsCameraTest, TheHookSeesTheViewAndItsGameTable) {
    gW.cut = 1;
    Hook("print('cam', c.side, c.cut, c.pos.x, c.pos.z, c.rot.y, c.target.z, c.zoom, c.collide, #g.fighters)");
    const std::string log = View(0, 0, 1);
    EXPECT_TRUE(Has(log, "qor: mod cam: cam 2 true 1.0 3.0 0.20000000298023 9.0 1.0 true 2\n")) << log;
    EXPECT_EQ(Port_ModsCamZoom(1), 1000) << "nothing answered";
    // This reports 0 although the hook was shown collide = true: without an accepted answer there
    // is nothing for the mods to collide.
    EXPECT_EQ(Port_ModsCamCollide(1), 0);
}

struct AnswerCase {
    const char *name;
    const char *body;
    float x, ry;  // the eye's x and the rotation's y afterwards
    int zoom, collide;
};
constexpr float kX = 1, kRy = 0.2f;  // as the view was built
// pos counts only together with rot, and one bad coordinate rejects the whole pose, so its
// rotation is dropped too. Zoom is stored in thousandths, 4 is accepted and 4.01 is not. Collide
// becomes 1 once a pose or zoom is taken, unless the answer says false. Limits apply after
// conversion to float: near ten million floats are 1 apart, so 9999999.7 becomes 10000000 and is
// refused, while -9999999 is exact and passes.
const AnswerCase kAnswers[] = {
    {"pos_and_rot", "return { pos = { x = 5, y = 6, z = 7 }, rot = { x = 0, y = 1.5, z = 0 } }", 5, 1.5f, 1000, 1},
    {"pos_alone", "return { pos = { x = 5, y = 6, z = 7 } }", kX, kRy, 1000, 0},
    {"changed_in_place", "c.pos.x = 4; c.rot.y = -1", 4, -1, 1000, 1},
    {"zoom_half", "return { zoom = 0.5 }", kX, kRy, 500, 1},
    {"zoom_two", "return { zoom = 2 }", kX, kRy, 2000, 1},
    {"zoom_at_the_limits", "return { zoom = 4 }", kX, kRy, 4000, 1},
    {"zoom_past_four", "return { zoom = 4.01 }", kX, kRy, 1000, 0},
    {"zoom_below_a_quarter", "return { zoom = 0.1 }", kX, kRy, 1000, 0},
    {"zoom_not_a_number", "return { zoom = 0/0 }", kX, kRy, 1000, 0},
    {"zoom_as_text", "return { zoom = '2' }", kX, kRy, 1000, 0},
    {"collide_alone", "return { collide = false }", kX, kRy, 1000, 0},
    {"collide_with_a_zoom", "return { zoom = 2, collide = false }", kX, kRy, 2000, 0},
    {"coordinate_not_finite", "return { pos = { x = 1/0, y = 0, z = 0 }, rot = { x = 0, y = 0, z = 0 } }", kX, kRy,
     1000, 0},
    {"coordinate_nan", "return { pos = { x = 0, y = 0/0, z = 0 }, rot = { x = 0, y = 0, z = 0 } }", kX, kRy, 1000, 0},
    {"coordinate_too_far", "return { pos = { x = 1e7, y = 0, z = 0 }, rot = { x = 0, y = 0, z = 0 } }", kX, kRy, 1000,
     0},
    {"coordinate_rounding_to_the_limit",
     "return { pos = { x = 9999999.7, y = 0, z = 0 }, rot = { x = 0, y = 0, z = 0 } }", kX, kRy, 1000, 0},
    {"coordinate_just_inside", "return { pos = { x = -9999999, y = 0, z = 0 }, rot = { x = 0, y = 0, z = 0 } }",
     -9999999, 0, 1000, 1},
    {"coordinate_as_text", "return { pos = { x = '1', y = 0, z = 0 }, rot = { x = 0, y = 0, z = 0 } }", kX, kRy, 1000,
     0},
    {"vector_not_a_table", "return { pos = 5, rot = { x = 0, y = 0, z = 0 } }", kX, kRy, 1000, 0},
    {"answer_not_a_table", "return 5", kX, kRy, 1000, 0},
    {"same_as_given", "return { zoom = 1 }", kX, kRy, 1000, 0},
};
class ModsCameraAnswer : public ModsCameraTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ModsCameraAnswer, OnlyBoundedFieldsAreTaken) {
    const AnswerCase &c = GetParam();
    Hook(c.body);
    View();
    // A refused field is ignored without an error, so the mod keeps running. The float checks
    // below can be exact because the expected values are either representable or the same 0.2f the
    // view was built with.
    EXPECT_EQ(Error("cam"), "");
    EXPECT_EQ(Pos(0), c.x);
    EXPECT_EQ(Rot(1), c.ry);
    EXPECT_EQ(Port_ModsCamZoom(0), c.zoom);
    EXPECT_EQ(Port_ModsCamCollide(0), c.collide);
}
INSTANTIATE_TEST_SUITE_P(Answers, ModsCameraAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModsCameraTest, LaterModsSeeTheEarlierAnswerAndAFailingReadStopsOnlyItsMod) {
    // rot is handed back unchanged because a pos without a rot is not taken. Otherwise the third
    // mod would see x = 1 and the chain would go untested.
    Enabled("a",
            "return { on_camera = function(c) return { zoom = 2, pos = { x = 9, y = 9, z = 9 }, rot = c.rot } end }\n");
    Enabled(
        "b",
        "return { on_camera = function(c)\n"
        "  return setmetatable({}, { __index = function(t, k) if k == 'zoom' then error('no zoom here') end end })\n"
        "end }\n");
    Enabled("c", "return { on_camera = function(c) print('seen', c.zoom, c.pos.x) end }\n");
    Blanks();
    const std::string log = View();
    EXPECT_NE(Error("b").find("no zoom here"), std::string::npos) << Error("b");
    EXPECT_TRUE(Has(log, "qor: mod c: seen 2.0 9.0\n")) << log;
    EXPECT_EQ(Port_ModsCamZoom(0), 2000) << "the failing mod's fields before the error are not kept";
    EXPECT_EQ(Pos(0), 9);
    EXPECT_EQ(Error("a"), "");
    EXPECT_EQ(Error("c"), "");
}

// The hook itself returns at once; the endless loop starts when the answer's fields are read. The
// budget therefore has to cover that reading as well, or the loop would hang the caller. The view
// must keep its original pose and zoom.
TEST_F(ModsCameraTest, AnEndlessMetamethodOnTheAnswerStopsTheModUnderItsBudget) {
    LoopWithoutCalls();
    Mods_SetBudgetsForTest(0, 20'000'000);
    Hook("return setmetatable({}, { __index = function() while true do end end })");
    View();
    EXPECT_NE(Error("cam").find("too long"), std::string::npos) << Error("cam");
    EXPECT_EQ(Port_ModsCamZoom(0), 1000);
    EXPECT_EQ(Pos(0), 1);
    EXPECT_EQ(Mods_WantCamera(), 0) << "a stopped mod films no more";
    Mods_SetBudgetsForTest(0, 0);
}

// The global n counts how often the hook ran, and its value becomes the eye's x. A replay is
// recognised by an empty log together with x still at 1 and zoom at 500. Replay needs the same
// fighter, a paused view and no scripted shot.
TEST_F(ModsCameraTest, WhilePausedTheLastPoseIsShownWithoutAskingTheMod) {
    Hook("n = (n or 0) + 1; print('asked', n); return { pos = { x = n, y = 0, z = 0 }, rot = c.rot, zoom = 0.5 }");
    EXPECT_TRUE(Has(View(), "asked 1\n"));
    EXPECT_EQ(View(1), "") << "paused: the mod is not asked";
    EXPECT_EQ(Pos(0), 1);
    EXPECT_EQ(Port_ModsCamZoom(0), 500);
    EXPECT_TRUE(Has(View(1, 1), "asked 2\n")) << "another fighter's view asks again";
    gW.cut = 1;
    EXPECT_TRUE(Has(View(1, 1), "asked 3\n")) << "a scripted shot is never replayed";
    EXPECT_TRUE(Has(View(1, 1), "asked 4\n"));
    gW.cut = 0;
    // This unpaused view stores a pose for fighter 1 with no scripted shot. The paused view at the
    // end would replay it, so the sixth question can only come from the blank outside battle
    // having dropped it.
    EXPECT_TRUE(Has(View(0, 1), "asked 5\n"));
    gW.battle = 0;
    Blanks();
    EXPECT_TRUE(Has(View(1, 1), "asked 6\n")) << "forgotten outside battle";
}

TEST_F(ModsCameraTest, TheSyncTestAndTheSpectatorCameraKeepTheGamesCamera) {
    Hook("print('asked'); return { zoom = 2, pos = { x = 5, y = 5, z = 5 }, rot = c.rot }");
    gW.spectator = 1;
    EXPECT_EQ(View(), "");
    EXPECT_EQ(Port_ModsCamZoom(0), 1000);
    EXPECT_EQ(Pos(0), 1);
    gW.spectator = 0;
    setenv("QOR_SYNCTEST", "1", 1);
    // Repeated after each change of the variable so that the next look at the environment picks up
    // the new setting. The last view then shows that the hook is asked again and was not stopped
    // for good.
    Port_EnvResetForTest();
    EXPECT_EQ(View(), "");
    EXPECT_EQ(Port_ModsCamZoom(0), 1000);
    EXPECT_EQ(Port_ModsCamCollide(0), 0);
    unsetenv("QOR_SYNCTEST");
    Port_EnvResetForTest();
    EXPECT_TRUE(Has(View(), "asked\n"));
    EXPECT_EQ(Port_ModsCamZoom(0), 2000);
}

// Object 10 has no fighter and side 2 does not exist, so neither reaches the hook. The getters
// also accept such sides and return the neutral values, zoom 1000 and collide 0.
TEST_F(ModsCameraTest, NoFighterOrNoSideMeansNoCamera) {
    Hook("print('asked'); return { zoom = 2 }");
    EXPECT_EQ(View(0, kActors), "") << "no fighter of that object";
    EXPECT_EQ(View(0, 0, 2), "") << "a third side";
    EXPECT_EQ(Port_ModsCamZoom(2), 1000);
    EXPECT_EQ(Port_ModsCamCollide(-1), 0);
    gPortResim = 1;
    EXPECT_EQ(View(), "") << "re-simulated";
}

// ---- the presentation split ----

class ModsSplitPanes : public ModsGameTest {
protected:
    // A mod asking for the split with `second` ("target" or "ally"), published by one blank.
    void Ask(const char *second) {
        Enabled("split",
                std::string("return { on_frame = function() qor.split_screen(true, '") + second + "') end }\n");
        Blanks();
        // A split request made in on_frame takes effect through the blank that ran the hook, so
        // the panes can be read right after this helper.
        ASSERT_NE(Mods_SplitScreen(), 0) << Error("split");
    }
    // Actor 0 is viewed, and its allies within the count of 8 are 2, 4 and 6. With 2 at 0 hp and 4
    // absent, 6 is the only one left; actor 8 is even too but lies past the count.
    void TagBattle() {
        gW.tag = 1, gW.count = 8, gW.view = 0;
        gW.hp[2] = 0;         // the first ally is down
        gW.absent[4] = true;  // the next one is fused into a team mate
    }
};

TEST_F(ModsSplitPanes, WithTheAllyRequestPaneOneShowsTheFirstLivingAllyOnTheField) {
    TagBattle();
    Ask("ally");
    EXPECT_EQ(Port_PresentationSplitActor(0), 0);
    EXPECT_EQ(Port_PresentationSplitActor(1), 6);
    EXPECT_EQ(PortMods_ViewActor(1), 6) << "the views follow the split";
    gW.hp[6] = 0;
    // The loss of the last ally shows at once, without another blank, as the panes are worked out
    // on request outside the second pass. The fallback is targetOf[0], which is 1.
    EXPECT_EQ(Port_PresentationSplitActor(1), 1) << "no ally left: the target";
    gW.absent[0] = true;
    EXPECT_EQ(Port_PresentationSplitActor(1), 0) << "the viewed actor is fused";
}

TEST_F(ModsSplitPanes, WithTheTargetRequestPaneOneShowsTheTarget) {
    TagBattle();
    Ask("target");
    gW.view = 3;
    EXPECT_EQ(Port_PresentationSplitActor(0), 3);
    // Pane number 7 is answered like pane 1, so it gives the target of viewed actor 3, which is 2.
    EXPECT_EQ(Port_PresentationSplitActor(7), 2);
    gW.tag = 0, gW.human = 1;
    EXPECT_EQ(Port_PresentationSplitActor(0), 1) << "a duel: the human side first";
    EXPECT_EQ(Port_PresentationSplitActor(1), 0);
    gW.netView = 0;
    EXPECT_EQ(Port_PresentationSplitActor(0), 0) << "online: this machine's side first";
}

TEST_F(ModsSplitPanes, DuringTheSecondPassThePanesStayFrozen) {
    TagBattle();
    Ask("ally");
    const int panes[2] = {Port_PresentationSplitActor(0), Port_PresentationSplitActor(1)};
    // From here until the pass is cleared, the pane actors must hold still. The view and hp
    // changed below would otherwise switch a pane's fighter halfway through drawing.
    EXPECT_EQ(Port_PresentationSplitDrawing(1), 1);
    gW.view = 1;
    gW.hp[6] = 0;
    EXPECT_EQ(Port_PresentationSplitActor(0), panes[0]);
    EXPECT_EQ(Port_PresentationSplitActor(1), panes[1]);
    EXPECT_EQ(PortMods_ViewActor(1), panes[1]);
    // -1 asks for the current state without changing it, and 0 ends the pass. The panes then
    // follow the new view, so pane 0 becomes actor 1.
    EXPECT_EQ(Port_PresentationSplitDrawing(-1), 1);
    EXPECT_EQ(Port_PresentationSplitDrawing(0), 0);
    EXPECT_EQ(Port_PresentationSplitActor(0), 1) << "recomputed after the pass";
    EXPECT_EQ(Port_PresentationSplitDrawing(5), 1) << "any other change sets it";
}

// The mod prints before it makes its request, so the first blank shows no split and the second
// does. me also changes from 2 to 1 once the split is on, although netMe stays at 1.
TEST_F(ModsSplitPanes, TheRequestMarksTheBattleSplitForTheMods) {
    Enabled("split",
            "return { on_frame = function(g) print('split', g.split, g.presentation_split, g.me)\n"
            "  qor.split_screen(true) end }\n");
    gW.netSession = gW.netActive = 1, gW.netMe = 1;
    EXPECT_TRUE(Has(Blanks(), "qor: mod split: split false false 2\n"));
    EXPECT_TRUE(Has(Blanks(), "qor: mod split: split true true 1\n")) << "the previous blank's request";
}

}  // namespace
