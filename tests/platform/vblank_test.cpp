// Vertical blank, pacing, game speed and late input, run on a scripted clock and scripted
// neighbours so nothing sleeps.
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/audio/adx_view.h"
#include "port/console/console_pad.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

namespace {
// Nanoseconds between two blanks, about 59.94 a second. Other speeds divide it: 200 % gives
// 8341675 and 50 % gives 33366700.
constexpr u64 kPeriod = 16683350;  // 100 %
constexpr u64 kMs = 1000000;

// The scripted world: a clock that moves only when told or when slept, and neighbours whose
// answers the test sets and whose calls it logs.
struct World {
    // Starts at one second and not at zero, so that a test can set the clock back by 200 ms
    // without wrapping the unsigned value.
    u64 now = 1000 * kMs;
    std::vector<u64> sleeps;
    std::vector<std::string> log;
    int gpu = 1, session = 0, resim = 0, warp = 0, specSkip = 0, netActive = 0, netSpeed = 1000;
    int tagCatchup = 0, tagRender = 0;
    // The count of stream view 0 as the network tick and the sync test saw it; -1 means that hook
    // has not run yet.
    int adxLeftAtTick = -1, adxLeftAtSync = -1;
};
// The hooks are lambdas without captures and reach the running test's World through this pointer.
// It is valid only while a VBlankTest fixture exists.
World *w;

void Log(const std::string &s) { w->log.push_back(s); }

// Starts from the real hooks, so one that is not replaced below keeps its real function.
PortBlankHooks FakeHooks() {
    PortBlankHooks h = Port_BlankRealHooks();
    h.now = [] { return w->now; };
    // The clock moves by exactly the time asked for, so a wait ends right on its deadline and the
    // tests can compare nanoseconds without a tolerance.
    h.sleep = [](u64 ns) {
        w->sleeps.push_back(ns);
        w->now += ns;
        Log("sleep");
    };
    h.gpuEnabled = [] { return w->gpu; };
    h.interpPump = [](int ms, int) { Log("pump" + std::to_string(ms)); };
    h.renderListWait = [] { Log("listwait"); };
    h.inputFresh = [] { Log("fresh"); };
    h.sessionPoll = [] { Log("session"); };
    h.lobbyAuto = [] { Log("lobby"); };
    h.netActive = [] { return w->netActive; };
    h.netSession = [] { return w->session; };
    h.netWarp = [] { return w->warp; };
    h.netResim = [] { return w->resim; };
    h.netSpecSkip = [] { return w->specSkip; };
    h.netSpeedMilli = [] { return w->netSpeed; };
    h.netBeginTick = [](u32 n) {
        w->adxLeftAtTick = Port_AdxViews()[0].left;
        Log("tick" + std::to_string(n));
    };
    h.syncTest = [](u32 n) {
        w->adxLeftAtSync = Port_AdxViews()[0].left;
        Log("sync" + std::to_string(n));
    };
    h.trace = [](u32 n) { Log("trace" + std::to_string(n)); };
    h.tagCatchup = [] { return w->tagCatchup; };
    h.tagRenderActive = [] { return w->tagRender; };
    h.a11yTick = [] { Log("a11y"); };
    h.panelsTick = [] { Log("panels"); };
    h.modsTick = [] { Log("mods"); };
    return h;
}

// Returns 7 so that a result passed on by sceGsSyncV would show: the order test expects 0 from it.
int Handler(int cause) {
    Log("handler" + std::to_string(cause));
    return 7;
}

class VBlankTest : public ::testing::Test {
protected:
    // The order matters: w must point at this test's world before a fake hook can run, and the
    // environment must be set before Fresh() so that the next lookups read it.
    void SetUp() override {
        world = World{};
        w = &world;
        Test_ClearSwitches();
        setenv("QOR_SETTINGS", "", 1);  // no settings file
        Fresh();
        hooks = FakeHooks();
        Port_BlankSetHooksForTest(&hooks);
        // The third function answers 0 when it has no packet. It logs each call, which shows where
        // the host read falls among the other hooks.
        PortPadSources pads = {[] { return 0; }, nullptr, [](int, u8 *) {
                                   Log("hostread");
                                   return 0;
                               }};
        Port_PadSetSourcesForTest(&pads);
    }
    // The fake hooks go first, as they use a world that ends with the fixture. The stream views,
    // gGsFrame and gPortMenuMode are globals and would carry over into the next test.
    void TearDown() override {
        Port_BlankSetHooksForTest(nullptr);
        Port_PadResetForTest();
        Test_ClearSwitches();
        Fresh();
        for (PortAdxView &v : std::span(Port_AdxViews(), kPortAdxViews)) v = PortAdxView{};
        gGsFrame = 0;
        gPortMenuMode = 0;
    }
    // Forgets every cached switch and setting, as a new process would.
    static void Fresh() {
        Port_EnvResetForTest();
        Port_SettingsResetForTest();
        Port_VBlankResetForTest();
        Port_PadResetForTest();
    }
    // Empties the log as it returns it, so each check sees only the calls made since the one
    // before.
    std::vector<std::string> Take() {
        std::vector<std::string> l = world.log;
        world.log.clear();
        return l;
    }
    World world;
    PortBlankHooks hooks;
};

// ---- speed ----

struct SpeedCase {
    const char *name;
    int setting;  // "game_speed", or -1 for none
    int tagRender, session, netActive, netSpeed;
    int percent;
    u64 blankNs;
};
// Lets googletest show the case by its name; it would otherwise print the struct's bytes.
void PrintTo(const SpeedCase &c, std::ostream *os) { *os << c.name; }

class Speed : public VBlankTest, public ::testing::WithParamInterface<SpeedCase> {};

// Port_GameSpeed reports the player's setting, while Port_BlankNs gives the period really used.
// The two part when a session or a tag render run sets the pace.
TEST_P(Speed, PercentAndPeriod) {
    const SpeedCase c = GetParam();
    if (c.setting >= 0) Port_SettingSave("game_speed", c.setting);
    world.tagRender = c.tagRender;
    world.session = c.session;
    world.netActive = c.netActive;
    world.netSpeed = c.netSpeed;
    EXPECT_EQ(Port_GameSpeed(), c.percent);
    EXPECT_EQ(Port_BlankNs(), c.blankNs);
}

// Settings are held to 50 to 200. A session divides the period by its own speed in thousandths:
// 16683350 * 1000 / 1200 is 13902791 after truncation, whatever the setting of 50 says. Net mode
// does the same without a session. A tag render run comes before both and uses 114 %, so 16683350
// * 100 / 114 gives 14634517. A session speed of 0 falls back to the normal period instead of
// dividing by zero.
INSTANTIATE_TEST_SUITE_P(
    Settings, Speed,
    ::testing::Values(SpeedCase{"default", -1, 0, 0, 0, 1000, 100, 16683350},
                      SpeedCase{"below_range", 10, 0, 0, 0, 1000, 50, 33366700},
                      SpeedCase{"above_range", 500, 0, 0, 0, 1000, 200, 8341675},
                      SpeedCase{"tag_render_run", 100, 1, 1, 1, 1500, 100, 14634517},
                      SpeedCase{"session_speed", 50, 0, 1, 1, 1200, 50, 13902791},
                      SpeedCase{"net_mode_without_session", 100, 0, 0, 1, 2000, 100, 8341675},
                      SpeedCase{"broken_session_speed", 100, 0, 1, 1, 0, 100, 16683350}),
    [](const auto &info) { return std::string(info.param.name); });

// The limits apply on setting, so 300 is already stored as 200 and 20 as 50.
TEST_F(VBlankTest, GameSpeedSetClampsAndSavesWithoutWriting) {
    Port_GameSpeedSet(300);
    EXPECT_EQ(Port_GameSpeed(), 200);
    EXPECT_EQ(Port_Setting("game_speed", 0), 200);
    Port_GameSpeedSet(20);
    EXPECT_EQ(Port_GameSpeed(), 50);
    EXPECT_EQ(Port_BlankNs(), 33366700u);
}

// A value other than 0 is turned into 1 before it is stored, so 5 reads back as 1 and is written
// as "late_input=1".
TEST_F(VBlankTest, LateInputSetWritesTheSettingsFile) {
    std::string dir = Test_TempDir("late-input");
    std::string file = dir + "/settings.txt";
    setenv("QOR_SETTINGS", file.c_str(), 1);
    Fresh();
    EXPECT_EQ(Port_LateInput(), 0);
    Port_LateInputSet(5);
    EXPECT_EQ(Port_LateInput(), 1);
    EXPECT_NE(Test_ReadFile(file).find("late_input=1"), std::string::npos);
    // The switch wins over the setting.
    setenv("QOR_LATE_INPUT", "0", 1);
    // The file still says 1 here. Only after this reset are both the switch and the file read
    // again, so the 0 below must come from the switch.
    Fresh();
    EXPECT_EQ(Port_LateInput(), 0);
}

// ---- pacing ----

TEST_F(VBlankTest, PacingKeepsTheGridAndReanchorsAfterAGap) {
    // The deadlines of the first grid are t0 plus whole periods, and the checks below are worked
    // out from it.
    const u64 t0 = world.now;
    Port_VBlank();  // no grid yet: a new one, no sleep
    EXPECT_TRUE(world.sleeps.empty());
    EXPECT_EQ(Port_VBlankUsLeft(), kPeriod / 1000);

    // 3 ms of the 16.68 are used up, so 13683350 ns are left to sleep.
    world.now += 3 * kMs;
    Port_VBlank();  // early: sleeps to the deadline exactly
    ASSERT_EQ(world.sleeps.size(), 1u);
    EXPECT_EQ(world.sleeps[0], kPeriod - 3 * kMs);
    EXPECT_EQ(world.now, t0 + kPeriod);
    EXPECT_EQ(gPortSleptNs, kPeriod - 3 * kMs);

    // Reached 5 ms after its deadline: no sleep, and the grid stays where it was.
    world.now = t0 + 2 * kPeriod + 5 * kMs;
    EXPECT_EQ(Port_PaceBehindUs(), 5000u);
    Port_VBlank();
    EXPECT_EQ(world.sleeps.size(), 1u);
    // The next deadline is still t0 + 3 periods, so 11683 us are left. Counting from the late
    // blank would give a full 16683.
    EXPECT_EQ(Port_VBlankUsLeft(), (t0 + 3 * kPeriod - world.now) / 1000);
    world.now = t0 + 3 * kPeriod - 2 * kMs;
    Port_VBlank();
    ASSERT_EQ(world.sleeps.size(), 2u);
    EXPECT_EQ(world.sleeps[1], 2 * kMs);

    // Reached 150 ms after its deadline: a new grid from now.
    world.now = t0 + 4 * kPeriod + 150 * kMs;
    // So long a delay is taken for a gap and not for lag, hence 0 and not 150000. A 5 ms delay was
    // reported in full above.
    EXPECT_EQ(Port_PaceBehindUs(), 0u);
    Port_VBlank();
    EXPECT_EQ(world.sleeps.size(), 2u);
    EXPECT_EQ(Port_VBlankUsLeft(), kPeriod / 1000);
    world.now += kMs;
    Port_VBlank();
    ASSERT_EQ(world.sleeps.size(), 3u);
    // Shows that the new grid starts at the late blank itself: 1 ms later, one period less 1 ms
    // remains.
    EXPECT_EQ(world.sleeps[2], kPeriod - kMs);
}

TEST_F(VBlankTest, ADeadlineFarAheadStartsANewGrid) {
    Port_VBlank();
    world.now -= 200 * kMs;  // the clock seen 200 ms before the deadline: not slept for
    // Keeping the old deadline would mean a sleep of more than 200 ms. The grid starts again from
    // the clock as it now reads.
    Port_VBlank();
    EXPECT_TRUE(world.sleeps.empty());
    EXPECT_EQ(Port_VBlankUsLeft(), kPeriod / 1000);
}

TEST_F(VBlankTest, PaceShiftIsAppliedOnce) {
    Port_VBlank();
    // Added to the deadline already set, so the next sleep is 2 ms longer. The one after is a
    // plain period, which means the whole grid has moved and the shift is not made up for.
    gPortPaceShiftNs = 2 * kMs;
    Port_VBlank();
    Port_VBlank();
    ASSERT_EQ(world.sleeps.size(), 2u);
    EXPECT_EQ(world.sleeps[0], kPeriod + 2 * kMs);
    EXPECT_EQ(world.sleeps[1], kPeriod);
    EXPECT_EQ(gPortPaceShiftNs, 0u);
}

TEST_F(VBlankTest, NetworkResumeMovesAnOverdueDeadlineByAtMostTheWait) {
    Port_VBlank();
    world.now += kPeriod + 10 * kMs;  // 10 ms overdue
    // The deadline moves on by the full 4 ms, from 10 ms overdue to 6.
    Port_PaceNetworkResume(4 * kMs);
    EXPECT_EQ(Port_PaceBehindUs(), 6000u);
    // Only 6 of these 20 ms are needed to bring the delay to 0. The slept time still counts both
    // waits in full, 4 + 20 = 24 ms, though the deadline moved by 10.
    Port_PaceNetworkResume(20 * kMs);
    EXPECT_EQ(Port_PaceBehindUs(), 0u);
    EXPECT_EQ(gPortSleptNs, 24 * kMs);
}

struct NoWaitCase {
    const char *name;
    const char *env;  // set to "1" when not null
    int gpu, warp, specSkip, tagCatchup;
};
void PrintTo(const NoWaitCase &c, std::ostream *os) { *os << c.name; }

class NoWait : public VBlankTest, public ::testing::WithParamInterface<NoWaitCase> {};

TEST_P(NoWait, NoBlankSleeps) {
    const NoWaitCase c = GetParam();
    if (c.env) setenv(c.env, "1", 1);
    Port_EnvResetForTest();
    world.gpu = c.gpu;
    world.warp = c.warp;
    world.specSkip = c.specSkip;
    world.tagCatchup = c.tagCatchup;
    // Warp and spectator skip are tried inside a session, the other cases without one.
    world.session = c.warp || c.specSkip;
    for (int i = 0; i < 5; i++) {
        Port_VBlank();
        // Just 1 ms passes between blanks, so with normal pacing the blanks after the first would
        // sleep.
        world.now += kMs;
    }
    EXPECT_TRUE(world.sleeps.empty());
    // Blanks that do not wait are still counted.
    EXPECT_EQ(gPortVBlanks, 5u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoWait,
                         ::testing::Values(NoWaitCase{"uncapped", "QOR_UNCAPPED", 1, 0, 0, 0},
                                           NoWaitCase{"headless_unpaced", nullptr, 0, 0, 0, 0},
                                           NoWaitCase{"warp", nullptr, 1, 1, 0, 0},
                                           NoWaitCase{"spectator_skip", nullptr, 1, 0, 1, 0},
                                           NoWaitCase{"tag_catchup", nullptr, 1, 0, 0, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// The first blank only sets the grid, so two blanks give one sleep. Without a GPU the
// interpolation pump must not run at all, with either of its arguments.
TEST_F(VBlankTest, HeadlessRunsArePacedWithThePacedSwitch) {
    world.gpu = 0;
    setenv("QOR_PACED", "1", 1);
    Port_EnvResetForTest();
    Port_VBlank();
    Port_VBlank();
    EXPECT_EQ(world.sleeps.size(), 1u);
    for (const std::string &e : world.log) EXPECT_EQ(e.rfind("pump", 0), std::string::npos) << e;
}

TEST_F(VBlankTest, TagCatchupDropsTheGridAndOwedWaits) {
    setenv("QOR_LATE_INPUT", "1", 1);
    Port_EnvResetForTest();
    Port_VBlank();  // deferred
    world.tagCatchup = 1;
    // A catch-up blank throws away both the deadline and the wait deferred by the blank before it.
    // If the wait stayed owed, the pad read below would sleep for it.
    Port_VBlank();
    world.tagCatchup = 0;
    EXPECT_EQ(Port_VBlankUsLeft(), 0u);
    Take();
    u8 pad[kPadPacketSize];
    scePad2Read(0, pad);  // nothing owed any more
    EXPECT_TRUE(world.sleeps.empty());
    EXPECT_EQ(Take(), (std::vector<std::string>{"hostread"}));
}

// ---- late input ----

TEST_F(VBlankTest, LateInputDefersTwoWaitsToTheNextPadRead) {
    setenv("QOR_LATE_INPUT", "1", 1);
    Port_EnvResetForTest();
    Port_VBlank();
    Port_VBlank();
    // No "sleep" and no "pump-1", which goes before a sleep: the rest of the blank runs at once
    // and only the wait is put off.
    EXPECT_EQ(Take(), (std::vector<std::string>{"session", "lobby", "pump6", "a11y", "panels", "mods", "tick1",
                                                "sync1", "trace1", "session", "lobby", "pump6", "a11y", "panels",
                                                "mods", "tick2", "sync2", "trace2"}));
    Port_VBlank();  // the third waits normally (a new grid here)
    EXPECT_TRUE(world.sleeps.empty());
    Take();

    u8 pad[kPadPacketSize];
    scePad2Read(1, pad);  // only socket 0 pays the owed waits
    EXPECT_EQ(Take(), (std::vector<std::string>{"hostread"}));
    scePad2Read(0, pad);
    // Each owed wait is a pump, a sleep and a second pump. The input is refreshed and the host
    // read only after both waits, so the game gets a pad state from as late as possible.
    EXPECT_EQ(Take(), (std::vector<std::string>{"pump-1", "sleep", "pump6", "pump-1", "sleep", "pump6", "fresh",
                                                "listwait", "hostread"}));
    // The third blank set its deadline one period from now and the clock has not moved since, so
    // both owed waits are full periods.
    EXPECT_EQ(world.sleeps, (std::vector<u64>{kPeriod, kPeriod}));
    scePad2Read(0, pad);  // nothing owed; the last wait slept, so the draw list is waited for
    EXPECT_EQ(Take(), (std::vector<std::string>{"listwait", "hostread"}));
}

TEST_F(VBlankTest, LateInputDefersNothingDuringASession) {
    setenv("QOR_LATE_INPUT", "1", 1);
    Port_EnvResetForTest();
    world.session = 1;
    Port_VBlank();
    Port_VBlank();
    // The first blank sets the grid and the second sleeps on the spot. Deferred waits would leave
    // no sleep here, as no pad is read.
    EXPECT_EQ(world.sleeps.size(), 1u);
}

// ---- order, counters, handler ----

// A view with its state, pause and count set, the rest zero.
PortAdxView View(int stat, int paused, int left) {
    PortAdxView v{};
    v.stat = stat, v.paused = paused, v.left = left;
    return v;
}

TEST_F(VBlankTest, HooksRunInOrderAndTheHandlerLast) {
    // Setting a handler returns the one it replaces: none here, and Handler when it is removed at
    // the end.
    EXPECT_EQ(sceGsSyncVCallback(Handler), nullptr);
    // The first blank takes the count from 5 to 4. In the second the network tick still sees 4,
    // and the sync test sees 3.
    Port_AdxViews()[0] = View(kPortAdxPlaying, 0, 5);
    Port_VBlank();
    Take();
    world.now += kMs;
    EXPECT_EQ(sceGsSyncV(0), 0);
    EXPECT_EQ(Take(), (std::vector<std::string>{"session", "lobby", "pump-1", "sleep", "pump6", "a11y", "panels",
                                                "mods", "tick2", "sync2", "trace2", "handler0"}));
    // The stream timers tick between the network tick and the sync test.
    EXPECT_EQ(world.adxLeftAtTick, 4);
    EXPECT_EQ(world.adxLeftAtSync, 3);
    EXPECT_EQ(sceGsSyncVCallback(nullptr), Handler);
}

// The first four values are the answers of the hooks for one blank; the last two are the flag and
// the live count expected after it.
struct ResimStep {
    int session, resim, warp, specSkip;
    int resimAfter;
    u32 liveAfter;
};
struct ResimCase {
    const char *name;
    int before;  // gPortResim before the first blank
    std::vector<ResimStep> steps;
};
void PrintTo(const ResimCase &c, std::ostream *os) { *os << c.name; }

class Resim : public VBlankTest, public ::testing::WithParamInterface<ResimCase> {};

// The steps share one run, so the flag and the count carry over from blank to blank. The count
// grows only on blanks that end with the flag at 0.
TEST_P(Resim, FlagAndLiveBlanks) {
    const ResimCase c = GetParam();
    gPortResim = c.before;
    int i = 0;
    for (const ResimStep &s : c.steps) {
        world.session = s.session;
        world.resim = s.resim;
        world.warp = s.warp;
        world.specSkip = s.specSkip;
        Port_VBlank();
        EXPECT_EQ(gPortResim, s.resimAfter) << "blank " << i;
        EXPECT_EQ(gPortLiveBlanks, s.liveAfter) << "blank " << i;
        i++;
    }
}

// Within a session the flag is worked out again each blank: resim, warp or spectator skip sets it,
// and none of them clears it. In the second case two re-simulated blanks leave the count at 0 and
// the third, live, makes it 1.
INSTANTIATE_TEST_SUITE_P(
    Sessions, Resim,
    ::testing::Values(
        ResimCase{"live_session", 0, {{1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 2}}},
        ResimCase{"rollback_then_live", 0, {{1, 1, 0, 0, 1, 0}, {1, 1, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1}}},
        ResimCase{"warp_and_spectator_skip", 0, {{1, 0, 1, 0, 1, 0}, {1, 0, 0, 1, 1, 0}, {1, 0, 0, 0, 0, 1}}},
        // The session ends in the middle of a re-simulation: later blanks are live again.
        ResimCase{"session_ends_during_rollback", 0, {{1, 1, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 2}}},
        // Outside sessions the flag is left to whoever set it.
        ResimCase{"no_session_keeps_the_flag", 1, {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VBlankTest, LagLogAndPaceWindowLines) {
    setenv("QOR_LAG_LOG", "1", 1);
    setenv("QOR_GS_VERBOSE", "1", 1);
    Port_EnvResetForTest();
    // Shows up as the third field of each lag line, after the kind and the time.
    gGsFrame = 9;
    ::testing::internal::CaptureStderr();
    Port_VBlank();
    world.now += 2 * kMs;
    // 2 ms after the first lines, so its time is 2000: the log counts microseconds from its start
    // and not from the clock's own zero.
    Port_LagNote('N', 42);
    // With the blank above this makes 60, the number after which the pace line is written. The one
    // new grid in it is the first blank's.
    for (int i = 1; i < 60; i++) {
        if (i == 30) world.now += kPeriod + 5 * kMs;  // reached 5 ms after its deadline
        Port_VBlank();
    }
    std::string err = ::testing::internal::GetCapturedStderr();
    // The first 22 characters are two lines of 10 and the "la" of a third, so the check also fixes
    // that these two lines come first.
    EXPECT_EQ(err.substr(0, 22), "lag W 0 9\nlag V 0 9\nla") << err;
    EXPECT_NE(err.find("lag N 2000 9 42\n"), std::string::npos) << err;
    // A period apart but for the late blank (5 ms more) and the one after it (5 ms less).
    EXPECT_NE(err.find("pace: 60 vertical blanks: 11.68 to 21.68 ms apart, 1 reached late (not waited for), "
                       "1 new grids\n"),
              std::string::npos)
        << err;
}

TEST_F(VBlankTest, PadTableRecordsTheLastPacketsEachBlank) {
    std::string file = Test_TempDir("pad-table") + "/table.bin";
    setenv("QOR_PAD_TABLE", file.c_str(), 1);
    Port_EnvResetForTest();
    // Static, so that the lambda below can use it without a capture. The bytes not listed are
    // zero.
    static const u8 kPressed[kPadPacketSize] = {0xFE, 0xFF, 1, 2, 3, 4};
    PortPadSources pads = {[] { return 0; }, nullptr, [](int s, u8 *p) {
                               // Socket 0 has no packet and stays neutral, which tells the two
                               // sockets apart in the table.
                               if (s != 1) return 0;
                               memcpy(p, kPressed, kPadPacketSize);
                               return 1;
                           }};
    Port_PadSetSourcesForTest(&pads);
    Port_VBlank();
    u8 pad[kPadPacketSize];
    scePad2Read(1, pad);
    Port_VBlank();
    std::string table = Test_ReadFile(file);
    // Two blanks of two sockets with 18 bytes each. The first blank comes before any pad read and
    // records two neutral packets; the second has socket 0 neutral and socket 1 pressed.
    ASSERT_EQ(table.size(), 72u);
    // The length is passed because a packet may hold zero bytes, which would end a plain C string.
    std::string neutral(reinterpret_cast<const char *>(kPadNeutral), kPadPacketSize);
    std::string pressed(reinterpret_cast<const char *>(kPressed), kPadPacketSize);
    EXPECT_EQ(table, neutral + neutral + neutral + pressed);
}

// ---- stream timers ----

struct AdxCase {
    const char *name;
    PortAdxView before, after;
};
void PrintTo(const AdxCase &c, std::ostream *os) { *os << c.name; }

class AdxTick : public VBlankTest, public ::testing::WithParamInterface<AdxCase> {};

TEST_P(AdxTick, OneBlank) {
    const AdxCase c = GetParam();
    // The last view is used, so a loop that stops short of the table's end fails.
    Port_AdxViews()[kPortAdxViews - 1] = c.before;
    Port_VBlank();
    const PortAdxView &v = Port_AdxViews()[kPortAdxViews - 1];
    EXPECT_EQ(v.stat, c.after.stat);
    EXPECT_EQ(v.paused, c.after.paused);
    EXPECT_EQ(v.left, c.after.left);
}

// Only a view in state 3, not paused and with a count above 0 is touched. A count of 2 becomes 1
// with the state kept, while 1 becomes 0 and moves the state to 5. Counts of 0 and -2 stay as they
// are, so the test for the end cannot be a plain "not above zero".
INSTANTIATE_TEST_SUITE_P(Views, AdxTick,
                         ::testing::Values(AdxCase{"last_blank_ends", View(3, 0, 1), View(5, 0, 0)},
                                           AdxCase{"counts_down", View(3, 0, 2), View(3, 0, 1)},
                                           AdxCase{"paused_keeps_count", View(3, 1, 1), View(3, 1, 1)},
                                           AdxCase{"stopped_untouched", View(0, 0, 4), View(0, 0, 4)},
                                           AdxCase{"no_count_untouched", View(3, 0, 0), View(3, 0, 0)},
                                           AdxCase{"negative_untouched", View(3, 0, -2), View(3, 0, -2)}),
                         [](const auto &info) { return std::string(info.param.name); });
}  // namespace
