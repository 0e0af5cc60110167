// Netplay queries and settings: the next session's rules and speed, the local name and where it
// comes from, the own options word, and the reads of a running session's state.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "port/core/settings.h"
#include "port/netplay/net_chat.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "support/test_support.h"

namespace {
class NetQuery : public testing::Test {
protected:
    // The settings are reset after the switches, so that they are read anew with the empty
    // QOR_SETTINGS and not from a file of the user. The session state is process-wide and would
    // otherwise carry over from the test before.
    void SetUp() override {
        Test_ClearSwitches();
        Test_SetSwitches({"QOR_SETTINGS="});
        Port_SettingsResetForTest();
        NetPlay_ResetForTest();
    }
    void TearDown() override {
        NetPlay_ResetForTest();
        Test_ClearSwitches();
        Port_SettingsResetForTest();
    }
    // A running session in `mode` with rules `rules`.
    static NetPlay &Session(NetMode mode, u32 rules = 0) {
        // This is the one shared state and not a new session: only mode, session and rules are set
        // here. A second call within a test keeps the other fields from the first.
        NetPlay &p = NetPlay_State();
        p.mode = mode;
        p.session = 1;
        p.rules = rules;
        return p;
    }
};

TEST_F(NetQuery, RulesAndSpeedForTheNextSession) {
    // The word is packed: type in bits 0 to 3, the next value in bits 4 to 7, time from bit 8 and
    // the speed in percent from bit 16. The default is time 3 with no speed.
    EXPECT_EQ(Port_NetRulesWord(), 0x00000300u);
    Port_NetSpeedSet(150);
    Port_NetRulesSet(2, 1, 7);
    // Speed 150 is 0x96, type 2 and the second value 1 give 0x12, and a time of 7 ends up as 3.
    EXPECT_EQ(Port_NetRulesWord(), 0x00960312u);
    Port_NetSpeedSet(99);
    // 99 is raised to 100 (0x64), and 250 below is lowered to 200.
    EXPECT_EQ(Port_NetRulesWord(), 0x00640312u);
    Port_NetSpeedSet(250);
    EXPECT_EQ(Port_NetRulesWord() >> 16 & 0xFF, 200u);
    Port_NetSpeedSet(120);
    // A speed of 120 also sets bit 12 beside its own 0x78. Choosing new rules keeps both, as the
    // last check shows.
    EXPECT_EQ(Port_NetRulesWord(), 0x00781312u);
    // The lobby's upper bits go when the rules are set again.
    NetPlay_Options().rules |= 0x7F000000;
    Port_NetRulesSet(0, 0, 0);
    EXPECT_EQ(Port_NetRulesWord(), 0x00781000u);
}

struct SpeedCase {
    NetMode mode;
    u32 rules;
    int milli;
};
class NetQuerySpeed : public NetQuery, public testing::WithParamInterface<SpeedCase> {};
// Outside a session the speed is 1000 whatever the rules say. Within one, 0x78 (120) gives 1200,
// and bit 12 alone gives 1200 as well. 0xC8 (200) is the highest accepted; 0xC9 falls back to
// 1000.
TEST_P(NetQuerySpeed, MilliFromTheRules) {
    Session(GetParam().mode, GetParam().rules);
    EXPECT_EQ(Port_NetSpeedMilli(), GetParam().milli);
}
INSTANTIATE_TEST_SUITE_P(Cases, NetQuerySpeed,
                         testing::Values(SpeedCase{NetMode::None, 0x00960000, 1000}, SpeedCase{NetMode::Host, 0x00781000, 1200},
                                         SpeedCase{NetMode::Joiner, 0x00001000, 1200}, SpeedCase{NetMode::Joiner, 0x00000000, 1000},
                                         SpeedCase{NetMode::Host, 0x00C80000, 2000}, SpeedCase{NetMode::Host, 0x00C90000, 1000}));

TEST_F(NetQuery, NameFromTheSettingOrTheFileOnce) {
    std::string dir = Test_TempDir("net-name");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The name file is looked up in the working directory, so the test moves into its own and goes
    // back at the end. A file of the user is neither read nor overwritten.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Test_WriteFile(dir + "/online_name.txt", "Kai\r\nX");
    // The name ends at the line break, and the carriage return before it is dropped as well.
    EXPECT_STREQ(Port_NetNameGet(), "Kai");
    // Read once: a later file is not seen.
    Test_WriteFile(dir + "/online_name.txt", "Other");
    EXPECT_STREQ(Port_NetNameGet(), "Kai");

    // A name set before the first read is kept; the file is not read.
    NetPlay_ResetForTest();
    Port_NetNameSet("Sora");
    EXPECT_STREQ(Port_NetNameGet(), "Sora");
    // At most 19 characters; empty gives the default.
    Port_NetNameSet("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_STREQ(Port_NetNameGet(), "ABCDEFGHIJKLMNOPQRS");
    Port_NetNameSet("");
    EXPECT_STREQ(Port_NetNameGet(), "Player");

    // The setting comes before the file; saving writes both.
    std::string settings = "QOR_SETTINGS=" + dir + "/settings.txt";
    Test_WriteFile(dir + "/settings.txt", "net_name=\"Rin\"\n");
    Test_SetSwitches({settings.c_str()});
    Port_SettingsResetForTest();
    NetPlay_ResetForTest();
    EXPECT_STREQ(Port_NetNameGet(), "Rin");
    Port_NetNameSave("Mika");
    EXPECT_EQ(Test_ReadFile(dir + "/online_name.txt"), "Mika");
    EXPECT_NE(Test_ReadFile(dir + "/settings.txt").find("net_name=\"Mika\""), std::string::npos);
    ASSERT_EQ(chdir(cwd), 0);
}

struct OptionsCase {
    const char *what;
    const char *netOpts;  // null: unset
    int camera, shake;    // in the save; -1 no save
    u32 want;
};
class NetQueryOwnOptions : public NetQuery, public testing::WithParamInterface<OptionsCase> {};
TEST_P(NetQueryOwnOptions, FromTheSwitchOrTheOwnSave) {
    const OptionsCase &c = GetParam();
    std::string saves = Test_TempDir("net-saves");
    if (c.camera >= 0) {
        // A blank save with two 32-bit words at offset 5780, the camera first and the shake four
        // bytes on. They are copied in this computer's byte order.
        std::string card(5800, '\0');
        u32 words[2] = {static_cast<u32>(c.camera), static_cast<u32>(c.shake)};
        memcpy(&card[5780], words, sizeof words);
        Test_WriteFile(saves + "/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3", card);
    }
    // Both strings are variables of their own, so that the pointers passed to Test_SetSwitches
    // stay valid during the call.
    std::string savesSw = "QOR_SAVES=" + saves, optsSw = c.netOpts ? std::string("QOR_NET_OPTS=") + c.netOpts : "";
    if (c.netOpts)
        Test_SetSwitches({savesSw.c_str(), optsSw.c_str()});
    else
        Test_SetSwitches({savesSw.c_str()});
    // The upper half 0x4F50 marks a valid word, the shake starts at bit 8 and the camera is in the
    // low byte: camera 2 with shake 1 gives 0x0102. When the switch is given it wins over the
    // save, and only its low 16 bits count.
    EXPECT_EQ(NetPlay_OwnOptions(), c.want) << c.what;
}
INSTANTIATE_TEST_SUITE_P(Cases, NetQueryOwnOptions,
                         testing::Values(OptionsCase{"the save", nullptr, 2, 1, 0x4F500102},
                                         OptionsCase{"values at 16 are left out", nullptr, 16, 3, 0x4F500300},
                                         OptionsCase{"no save: the tag alone", nullptr, -1, 0, 0x4F500000},
                                         OptionsCase{"the switch in hexadecimal", "0x0201", 1, 1, 0x4F500201},
                                         OptionsCase{"the switch's low half only", "0x12340005", -1, 0, 0x4F500005}));

TEST_F(NetQuery, SessionReadsFollowTheModeAndRules) {
    // Outside a session.
    EXPECT_EQ(Port_NetActive(), 0);
    EXPECT_EQ(Port_NetView(), -1);
    EXPECT_EQ(Port_NetLobbyOwnerSide(), -1);
    char name[32];
    // A failed read also empties the buffer, so a caller that ignores the result does not show
    // leftover bytes.
    EXPECT_EQ(Port_NetName(0, name, sizeof name), 0);
    EXPECT_STREQ(name, "");

    // The lobby's part is in the upper bits. The 2 at bit 24 is read as owner side 1, so the field
    // holds the side plus one, and outside a session the read gives -1. The lower part has speed
    // 200 and time 3.
    NetPlay &p = Session(NetMode::Joiner, 0x70000000u | 2u << 24 | 0x0C80300);
    strcpy(p.name[0], "Host");
    p.seed = 77;
    EXPECT_EQ(Port_NetActive(), 1);
    EXPECT_EQ(Port_NetMe(), 1);
    EXPECT_EQ(Port_NetWarp(), 1);
    // Warping is possible only until the two sides have met.
    p.met = 1;
    EXPECT_EQ(Port_NetWarp(), 0);
    EXPECT_EQ(Port_NetView(), 1);
    EXPECT_EQ(Port_NetSeed(), 77u);
    EXPECT_EQ(Port_NetName(0, name, sizeof name), 1);
    EXPECT_STREQ(name, "Host");
    EXPECT_EQ(Port_NetLobbyOwnerSide(), 1);
    EXPECT_EQ(Port_NetTournamentResult(), 1);
    EXPECT_EQ(Port_NetLongBeamClash(), 1);
    EXPECT_EQ(Port_NetItemsRestricted(), 1);
    int type, dp, time;
    EXPECT_EQ(Port_NetRules(&type, &dp, &time), 1);
    EXPECT_EQ(time, 3);
    EXPECT_EQ(Port_NetFixedStart(), 1);
    // The switch overrides the session, which would otherwise fix the start.
    Test_SetSwitches({"QOR_TEST_OWN_START=1"});
    EXPECT_EQ(Port_NetFixedStart(), 0);
}

TEST_F(NetQuery, HudSwapShowsTheJoinerAsTheOwnSide) {
    Session(NetMode::Joiner);
    EXPECT_EQ(Port_HudSwap(), 1);
    Session(NetMode::Host);
    EXPECT_EQ(Port_HudSwap(), 0);
    // The switch forces the swap even for a host, who does not have it otherwise.
    Test_SetSwitches({"QOR_HUD_SWAP=1"});
    EXPECT_EQ(Port_HudSwap(), 1);
}

TEST_F(NetQuery, SideOptionsNeedBothWords) {
    NetPlay &p = Session(NetMode::Host);
    // The nines show whether the arrays were written: with one word still missing its tag the call
    // fails and leaves them untouched.
    s32 camera[2] = {9, 9}, shake[2] = {9, 9};
    p.options[0] = 0x4F500102;
    EXPECT_EQ(Port_NetSideOptions(camera, shake), 0);
    EXPECT_EQ(camera[0], 9);
    p.options[1] = 0x4F50FE05;  // camera 5 reads 0; shake bits above 8 clear it
    testing::internal::CaptureStderr();
    EXPECT_EQ(Port_NetSideOptions(camera, shake), 1);
    // Asked a second time on purpose. The result is the same, but the notice on stderr must appear
    // once only.
    EXPECT_EQ(Port_NetSideOptions(camera, shake), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(camera[0], 2);
    EXPECT_EQ(shake[0], 1);
    EXPECT_EQ(camera[1], 0);
    EXPECT_EQ(shake[1], 0);
    EXPECT_EQ(err, "qor: net: a battle is set up with each side's own camera type and screen shake\n");
}

TEST_F(NetQuery, SpectatorReads) {
    NetPlay &p = Session(NetMode::Spectator);
    int st[3];
    EXPECT_EQ(Port_NetSpecStatus(st), 0);
    p.specSetup = 1;
    p.specCatchUp = 40;
    EXPECT_EQ(Port_NetSpecStatus(st), 1);
    EXPECT_EQ(st[0], 40);
    Port_NetSpecViewSet(2);
    // View 2 is accepted but belongs to neither side, hence -1. A value out of range, such as 5
    // below, goes back to view 0.
    EXPECT_EQ(Port_NetView(), -1);
    Port_NetSpecViewSet(1);
    EXPECT_EQ(Port_NetView(), 1);
    Port_NetSpecViewSet(5);
    EXPECT_EQ(Port_NetSpecView(), 0);
    EXPECT_EQ(Port_NetWatchers(), 0);  // a spectator has none

    // The same state object as before, now as a host, so the checks above must be done by this
    // point.
    NetPlay &h = Session(NetMode::Host);
    h.watchers = 9;  // never more than the list holds
    strcpy(h.watcher[5], "Six");
    char name[32];
    EXPECT_EQ(Port_NetWatchers(), 6);
    EXPECT_EQ(Port_NetWatcher(5, name, sizeof name), 1);
    EXPECT_STREQ(name, "Six");
    // Index 5 is the last one. The next is refused and the buffer, which still held "Six", is
    // emptied.
    EXPECT_EQ(Port_NetWatcher(6, name, sizeof name), 0);
    EXPECT_STREQ(name, "");
}

TEST_F(NetQuery, StatsOnlyForAConnectedPlayer) {
    NetPlay &p = Session(NetMode::Host);
    // Each value is its index plus one, so the 10 expected at index 9 shows that the order is
    // kept.
    for (int i = 0; i < kNetStatCount; i++) p.stats[i] = i + 1;
    int out[kNetStatCount];
    // Without a connection the call fails and still clears the output, so no old numbers are
    // shown.
    EXPECT_EQ(Port_NetStats(out), 0);
    EXPECT_EQ(out[0], 0);
    p.connected = 1;
    EXPECT_EQ(Port_NetStats(out), 1);
    EXPECT_EQ(out[9], 10);
    int timing[4];
    EXPECT_EQ(Port_NetTimingStats(timing), 0);
    // The timing numbers need the adaptive mode on top of the connection.
    p.adaptive = 1;
    p.quality = {40, 60, 1, 16};
    EXPECT_EQ(Port_NetTimingStats(timing), 1);
    EXPECT_EQ(timing[1], 60);
}

TEST_F(NetQuery, OptionsAndOneShotRequests) {
    // A negative delay asks for the automatic one: it is stored as -1 with autoDelay set, even
    // when -2 was passed. A delay of 0 or more, such as the 3 below, switches that off.
    Port_NetOptions(4, -2);
    EXPECT_EQ(NetPlay_Options().rollback, 4);
    EXPECT_EQ(NetPlay_Options().autoDelay, 1);
    EXPECT_EQ(NetPlay_Options().delay, -1);
    Port_NetOptions(-1, 3);
    EXPECT_EQ(NetPlay_Options().autoDelay, 0);
    EXPECT_EQ(NetPlay_Options().delay, 3);
    Port_NetAutomaticOptions();
    EXPECT_EQ(NetPlay_Options().rollback, -2);

    Port_NetRequestRankedRequeue();  // not supported: nothing
    EXPECT_EQ(Port_NetTakeRankedRequeue(), 0);
    // The request counts only when the other side has announced that it supports it. Without this
    // flag the call above left nothing to take.
    Session(NetMode::Host).peerRequeue = 1;
    Port_NetRequestRankedRequeue();
    EXPECT_EQ(Port_NetTakeRankedRequeue(), 1);
    // Taking a request clears it, so the game acts on it once. The tournament exit below works in
    // the same way.
    EXPECT_EQ(Port_NetTakeRankedRequeue(), 0);
    Port_NetRequestTournamentExit();
    EXPECT_EQ(Port_NetTakeTournamentExit(), 1);
    EXPECT_EQ(Port_NetTakeTournamentExit(), 0);
    EXPECT_EQ(Port_NetSpeedStandard(), 114);
}
}  // namespace
