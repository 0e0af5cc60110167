// The network window and the Online tab on a headless overlay with a fake lobby: the stored
// choices, the room code's paste and typing rules, the action buttons' conditions, the quick-match
// search limit and queue counts, what each lobby state does and the closing notice.
#include <algorithm>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "overlay/ui_net.h"
#include "port/core/env.h"
#include "port/overlay/overlay_input.h"
#include "port/update/update.h"
#include "settings_fakes.h"
#include "support/test_support.h"

namespace {
using overlay_test::gW;
using settings_test::gS;
using settings_test::SettingsTest;

// The fake lobby. The first members are what a test sets and the window reads; the counters and
// lists further down record what the window called. SetUp replaces the whole object, so the
// defaults here are each test's starting point.
struct Lobby {
    int state = 0;
    int searchState = 3;  // the state a started search or code join goes to
    int startResult = 0;
    // Release numbers: 139 is shown as 0.1.39. With needed at 0 the window has no newer release to
    // ask for.
    int needed = 0, latest = 0, mine = 139;
    const char *error = "";
    const char *refusal = nullptr;
    const char *blocked = nullptr;
    const char *clipboard = nullptr;
    const char *joinedText = nullptr;  // the catalogue's "net/lobby_joined"
    int rollCan = 1, waiting = -1;
    int cancels = 0, launches = 0, asks = 0, hellos = 0, automatic = 0;
    // quick and speeds grow by one entry per call. rules, options and created hold just the
    // arguments of the latest call.
    std::vector<int> quick, rules, options, created, speeds;
    std::vector<std::string> codes, joins, names;
};
// The fakes are lambdas without captures, so they reach their state through this global.
Lobby gL;
std::vector<std::string> gNotices;

// Builds the table of calls the window makes to the rest of the program. Members not set here keep
// the defaults that n{} gives them.
UiNetNeighbours NetFakes() {
    UiNetNeighbours n{};
    n.release = [](int *needed, int *latest) {
        *needed = gL.needed;
        *latest = gL.latest;
        return gL.mine;
    };
    n.poll = [] { return gL.state; };
    // Leaving an attempt puts the fake back to idle, so the next frame finds no search running.
    n.cancel = [] {
        gL.cancels++;
        gL.state = 0;
    };
    // Only counts. The state stays as the test set it, so the window itself has to avoid launching
    // twice over several frames.
    n.launch = [] { gL.launches++; };
    n.checkingData = [] { return 0; };
    n.error = [] { return gL.error; };
    n.quickRefusal = [] { return gL.refusal; };
    n.queuesAsk = [] { gL.asks++; };
    n.queueWaiting = [](int) { return gL.waiting; };
    // The state changes as soon as a search is started, so the window's next frame shows it
    // running; a test can choose another state through searchState.
    n.startQuick = [](int q) {
        gL.quick.push_back(q);
        gL.state = gL.searchState;
        return gL.startResult;
    };
    n.startCode = [](int host, const char *code) {
        // Kept as "host:code", so "0:AB12CD" is a join with that code.
        gL.codes.push_back(std::to_string(host) + ":" + code);
        gL.state = gL.searchState;
        return gL.startResult;
    };
    n.create = [](int byCode, int port, int battle, int time, int speed, int rollback, int delay) {
        // The order matters to the tests, which read by index: 0 is byCode, 1 the port, 5 the
        // rollback and 6 the delay.
        gL.created = {byCode, port, battle, time, speed, rollback, delay};
        return gL.startResult;
    };
    n.join = [](const char *address, int port) {
        gL.joins.push_back(std::string(address) + ":" + std::to_string(port));
        return gL.startResult;
    };
    n.helloAsk = [] { gL.hellos++; };
    n.options = [](int r, int d) { gL.options = {r, d}; };
    n.automaticOptions = [] { gL.automatic++; };
    n.rulesSet = [](int t, int dp, int time) { gL.rules = {t, dp, time}; };
    n.speedSet = [](int p) { gL.speeds.push_back(p); };
    n.speedStandard = [] { return 114; };
    n.nameSet = [](const char *name) { gL.names.emplace_back(name); };
    n.rollCan = [] { return gL.rollCan; };
    n.onlineBlocked = [] { return gL.blocked; };
    // Writes into the shared fake world, so the checkbox and the chat see the new value at once.
    n.chatEnabledSet = [](int on) { gW.chatEnabled = on; };
    // With no text set it reports failure and leaves the buffer alone. Otherwise snprintf cuts the
    // text to the buffer and copies percent signs as they are.
    n.clipboard = [](char *out, int cap) {
        if (!gL.clipboard) return false;
        snprintf(out, static_cast<size_t>(cap), "%s", gL.clipboard);
        return true;
    };
    // Gives the same text whatever key is asked for. Null means no translation, and the window
    // then uses its own English sentence.
    n.portText = [](const char *) { return gL.joinedText; };
    return n;
}

class NetWindowTest : public SettingsTest {
protected:
    // The window is given a pointer to this table, so it has to stay alive until TearDown sets the
    // pointer back to null.
    UiNetNeighbours nn;
    void SetUp() override {
        Test_ClearSwitches();
        SettingsTest::SetUp();
        // The lobby is renewed before the fakes that read it are installed, so no call can see the
        // previous test's state.
        gL = Lobby{};
        nn = NetFakes();
        Ui_SetNetNeighboursForTest(&nn);
        gNotices.clear();
        Port_UiSetNoticeSinkForTest([](const char *t) { gNotices.emplace_back(t); });
    }
    void TearDown() override {
        Port_UiSetNoticeSinkForTest(nullptr);
        Ui_SetNetNeighboursForTest(nullptr);
        SettingsTest::TearDown();
        Test_ClearSwitches();
    }
    // Opens the network window on a tab ("host", "quick" or "join").
    static void OpenNet(const char *tab) {
        // The tab is passed through the environment, so it has to be set and the environment reset
        // before the request; the frames after that draw the widgets the tests look for.
        setenv("QOR_UI_NET_TAB", tab, 1);
        Port_EnvResetForTest();
        Ui_S().netMenuRequest = 1;
        Frames(3);
    }
    // A widget that is not there counts as not disabled. A false answer therefore says more when a
    // Click or Find on the same label stands beside it.
    static bool Disabled(const std::string &label) {
        const settings_test::Seen *w = Find(label);
        return w && w->disabled;
    }
    // Replaces a text field's contents by typing.
    static void Type(const std::string &label, const char *text) {
        ASSERT_TRUE(Click(label));
        Pad(ImGuiKey_End);
        // Even turns press and odd turns release, so 70 events make 35 backspaces, enough for
        // fields of up to 35 characters.
        for (int i = 0; i < 70; i++) ImGui::GetIO().AddKeyEvent(ImGuiKey_Backspace, i % 2 == 0);
        // ImGui spreads repeated changes of one key over frames, one change each, so 70 events
        // need 70 frames. With fewer, old characters would be left in front of the new text.
        Frames(70);
        ImGui::GetIO().AddInputCharactersUTF8(text);
        Frames(2);
    }
    // Both flags are needed: open alone is also true for the settings window.
    static bool NetOpen() { return Ui_S().open && Ui_S().net; }
};

// ---- stored choices and pasted codes ----
struct ChoiceCase {
    int stored;
    // Whether rollback can be used here. When it cannot, the stored number is ignored and Off is
    // shown.
    bool possible;
    const char *rollback;  // the rollback shown for "net_rollback2" = stored
    const char *delay;     // the delay shown for "net_delay2" = stored
};

class NetChoices : public testing::TestWithParam<ChoiceCase> {};

TEST_P(NetChoices, StoredValuesReadAsTheirChoice) {
    const ChoiceCase &c = GetParam();
    EXPECT_STREQ(Ui_NetRollbackName(Ui_NetRollbackChoice(c.stored, c.possible)), c.rollback);
    EXPECT_STREQ(Ui_NetDelayName(Ui_NetDelayChoice(c.stored)), c.delay);
}

// The two settings treat odd values differently. A rollback above 8 is held at 8 and one below 2
// is Off, while a delay that is negative or too large, such as 9, becomes automatic. So a stored 1
// is Off for rollback but a real choice, 1 frame, for the delay.
INSTANTIATE_TEST_SUITE_P(Values, NetChoices,
                         testing::Values(ChoiceCase{20, true, "Up to 8 frames", "Automatic (from the connection)"},
                                         ChoiceCase{9, true, "Up to 8 frames", "Automatic (from the connection)"},
                                         ChoiceCase{4, true, "Up to 4 frames", "4 frames"},
                                         ChoiceCase{0, true, "Off (wait for each other)", "0 frames"},
                                         ChoiceCase{1, true, "Off (wait for each other)", "1 frame"},
                                         ChoiceCase{-1, true, "Off (wait for each other)", "Automatic (from the connection)"},
                                         ChoiceCase{-7, true, "Off (wait for each other)", "Automatic (from the connection)"},
                                         ChoiceCase{6, false, "Off (wait for each other)", "6 frames"}));

struct PasteCase {
    const char *clip, *code;
};

class NetPaste : public testing::TestWithParam<PasteCase> {};

TEST_P(NetPaste, KeepsLettersAndDigitsUpperCase) {
    char code[kNetRoomCodeField];
    Ui_NetPasteCode(GetParam().clip, code);
    EXPECT_STREQ(code, GetParam().code);
}

// Seven characters are kept, so the ten-letter text loses its last three. The accented letter is
// two bytes in UTF-8 and neither is an ASCII letter or digit, so both are dropped. A null
// clipboard gives the same result as an empty one.
INSTANTIATE_TEST_SUITE_P(Texts, NetPaste,
                         testing::Values(PasteCase{"ab-12 cd", "AB12CD"}, PasteCase{"abcdefghij", "ABCDEFG"},
                                         PasteCase{"", ""}, PasteCase{nullptr, ""}, PasteCase{"\xc3\xa9z9\n", "Z9"},
                                         PasteCase{"  %s%n  ", "SN"}));

// ---- hosting ----
TEST_F(NetWindowTest, OpeningALobbySavesTheChoicesReadFromTheSettings) {
    // Each stored value is outside its choices. Opening the lobby writes the corrected ones back:
    // 20 becomes 8, the delay 9 becomes -1 (automatic), battle 7 becomes 0 and time 9 becomes 3.
    gS.ints["net_rollback2"] = 20;
    gS.ints["net_delay2"] = 9;
    gS.ints["net_battle"] = 7;
    gS.ints["net_time"] = 9;
    OpenNet("host");
    EXPECT_EQ(gL.hellos, 1);
    ASSERT_TRUE(NetOpen());
    ASSERT_TRUE(Click("Open a lobby"));
    ASSERT_EQ(gL.created.size(), 7u);
    // By code, so the port is 0. The automatic delay is saved as -1 but handed to the lobby as 0.
    EXPECT_EQ(gL.created, (std::vector<int>{1, 0, 0, 3, 114, 8, 0}));
    EXPECT_EQ(gS.ints["net_rollback2"], 8);
    EXPECT_EQ(gS.ints["net_delay2"], -1);
    EXPECT_EQ(gS.ints["net_battle"], 0);
    EXPECT_EQ(gS.ints["net_time"], 3);
    EXPECT_EQ(gS.ints["net_speed_host"], 114);
    EXPECT_GE(gS.writes, 1);
    EXPECT_FALSE(Ui_S().open);
    // joinedText is null in this test, so the notice is the built-in sentence.
    ASSERT_EQ(gNotices.size(), 1u);
    EXPECT_EQ(gNotices[0], "You are in the lobby. Its screen opens from the main menu (Morvast Kelvoro Online).");
}

TEST_F(NetWindowTest, WithoutRollbackHereTheLobbyOpensWithoutIt) {
    gL.rollCan = 0;
    OpenNet("host");
    gS.ints["net_rollback2"] = 8;
    ASSERT_TRUE(Click("Open a lobby"));
    // Index 5 is the rollback: 0 goes to the lobby although the setting says 8.
    EXPECT_EQ(gL.created[5], 0);
}

struct PortCase {
    const char *port;
    bool enabled;
};

class NetHostPort : public NetWindowTest, public testing::WithParamInterface<PortCase> {};

TEST_P(NetHostPort, APortOutsideItsRangeDisablesOpeningWithoutACode) {
    OpenNet("host");
    EXPECT_TRUE(Disabled("Port"));  // a code is used at first
    ASSERT_TRUE(Click("Use a code (no port forwarding needed)"));
    Type("Port", GetParam().port);
    EXPECT_EQ(Disabled("Open a lobby"), !GetParam().enabled);
    // With the button disabled there is nothing to press, so the rows that expect that end here.
    if (!GetParam().enabled) return;
    ASSERT_TRUE(Click("Open a lobby"));
    EXPECT_EQ(gL.created[0], 0);
    EXPECT_EQ(gL.created[1], atoi(GetParam().port));
}

// 1 and 65535 are the ends of the accepted range. 0, a number above it and an empty field each
// disable the button.
INSTANTIATE_TEST_SUITE_P(Ports, NetHostPort,
                         testing::Values(PortCase{"0", false}, PortCase{"70000", false}, PortCase{"", false},
                                         PortCase{"1", true}, PortCase{"65535", true}, PortCase{"7000", true}));

TEST_F(NetWindowTest, AFailedStartKeepsTheWindowAndSaysSo) {
    gL.startResult = -1;
    OpenNet("host");
    ASSERT_TRUE(Click("Open a lobby"));
    // The failure text is part of the window, so it has to be drawn before it can be looked for.
    Frames(2);
    EXPECT_TRUE(NetOpen());
    EXPECT_TRUE(gNotices.empty());
    EXPECT_TRUE(Ui_NetShowed("The search could not be started."));
}

TEST_F(NetWindowTest, BlockedOnlinePlayDisablesTheActions) {
    // A text here, and not null, is what blocks online play; the button reacts to its presence.
    gL.blocked = "An update is being installed: online play is off until the game restarts.";
    OpenNet("host");
    EXPECT_TRUE(Disabled("Open a lobby"));
}

// ---- joining ----
TEST_F(NetWindowTest, PastedCodeJoinsThroughMatchmakingAndTheWindowStays) {
    gL.clipboard = "ab-12 cd";
    OpenNet("join");
    // Neither a code nor an address is filled in yet.
    EXPECT_TRUE(Disabled("Join the lobby"));
    ASSERT_TRUE(Click("Paste"));
    EXPECT_FALSE(Disabled("Join the lobby"));
    EXPECT_TRUE(Disabled("Host's address"));  // a code is typed
    ASSERT_TRUE(Click("Join the lobby"));
    Frames();
    ASSERT_EQ(gL.codes.size(), 1u);
    EXPECT_EQ(gL.codes[0], "0:AB12CD");
    // Joining passes -1 for both rollback and delay, whatever the host tab holds.
    EXPECT_EQ(gL.options, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(NetOpen());
    EXPECT_TRUE(Ui_NetShowed("Looking for the lobby..."));
    EXPECT_NE(Find("Cancel"), nullptr);
}

TEST_F(NetWindowTest, TypedCodeIsUpperCaseWithoutBlanksAndNeedsSixCharacters) {
    OpenNet("join");
    // The blank is dropped before counting, so five characters remain and the button stays off.
    // The next text has six.
    Type("Room code", "ab 12c");
    EXPECT_TRUE(Disabled("Join the lobby"));  // "AB12C"
    Type("Room code", "ab12cd");
    EXPECT_FALSE(Disabled("Join the lobby"));
    ASSERT_TRUE(Click("Join the lobby"));
    EXPECT_EQ(gL.codes.back(), "0:AB12CD");
}

TEST_F(NetWindowTest, JoiningByAddressClosesWithTheNotice) {
    gL.joinedText = "Ya estas en el lobby.";
    OpenNet("join");
    EXPECT_TRUE(Disabled("Join the lobby"));  // no address
    Type("Host's address", "192.0.2.7");
    ASSERT_TRUE(Click("Join the lobby"));
    ASSERT_EQ(gL.joins.size(), 1u);
    // The port was not typed: 7000 is what the field holds on its own.
    EXPECT_EQ(gL.joins[0], "192.0.2.7:7000");
    EXPECT_FALSE(Ui_S().open);
    ASSERT_EQ(gNotices.size(), 1u);
    EXPECT_EQ(gNotices[0], "Ya estas en el lobby.");
}

// ---- lobby states ----
TEST_F(NetWindowTest, InALobbyTheAttemptIsLeftAndTheWindowClosesWithThePortText) {
    gL.joinedText = "Lobby!";
    OpenNet("host");
    // The lobby changes behind the window's back, and the next frame that polls it has to react.
    gL.state = kNetStateInLobby;
    Frames(2);
    EXPECT_FALSE(Ui_S().open);
    // The attempt is cancelled here too, because the lobby has its own screen from now on and the
    // window's search must not go on beside it.
    EXPECT_EQ(gL.cancels, 1);
    ASSERT_EQ(gNotices.size(), 1u);
    EXPECT_EQ(gNotices[0], "Lobby!");
}

TEST_F(NetWindowTest, AConnectedAttemptStartsTheMatch) {
    OpenNet("join");
    gL.state = kNetStateReady;
    Frames(2);
    // The fake stays ready over both frames, yet the match is started once.
    EXPECT_EQ(gL.launches, 1);
    EXPECT_FALSE(Ui_S().open);
    EXPECT_EQ(Port_OverlayOpen(), 0);
}

TEST_F(NetWindowTest, BackCancelsTheAttemptAndCloses) {
    OpenNet("host");
    ASSERT_TRUE(Click("Back"));
    // Nothing was searching, and cancel is called all the same, so the lobby's cancel has to
    // accept an idle state.
    EXPECT_EQ(gL.cancels, 1);
    EXPECT_FALSE(Ui_S().open);
}

// The overlay's own ways of putting the window away leave a running search as "Back" does.
TEST_F(NetWindowTest, EscapeTheOverlayKeyAndCircleLeaveTheAttempt) {
    enum Way { kEscape, kOverlayKey, kCircle };
    for (const Way way : {kEscape, kOverlayKey, kCircle}) {
        // A fresh lobby for each way, so that cancels counts from 0 and the code is pasted anew.
        gL = Lobby{};
        gL.clipboard = "AB12CD";
        OpenNet("join");
        ASSERT_TRUE(Click("Paste"));
        ASSERT_TRUE(Click("Join the lobby"));
        Frames();
        ASSERT_EQ(gL.state, kNetStateSearching) << way;
        ASSERT_TRUE(NetOpen()) << way;
        // 1 means that the overlay took the key.
        if (way == kEscape) EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 1);
        else if (way == kOverlayKey) Ui_Toggle();
        else Pad(ImGuiKey_GamepadFaceRight);
        Frames();
        EXPECT_EQ(gL.cancels, 1) << way;
        EXPECT_FALSE(Ui_S().open) << way;
        EXPECT_EQ(Port_OverlayOpen(), 0) << way;
    }
    // The settings window has no attempt to leave.
    gL = Lobby{};
    OpenOn(kTabOnline);
    EXPECT_EQ(Send(Key(SDL_SCANCODE_ESCAPE)), 1);
    EXPECT_FALSE(Ui_S().open);
    EXPECT_EQ(gL.cancels, 0);
}

TEST_F(NetWindowTest, LobbyErrorIsShownAsText) {
    // The percent signs have to appear as written: used as a format string, the %s and %n would
    // read arguments that do not exist.
    gL.error = "Room %s%n full";
    OpenNet("host");
    gL.state = kNetStateError;
    Frames(2);
    EXPECT_TRUE(Ui_NetShowed("Room %s%n full"));
    EXPECT_EQ(Ui_NetLastState(), kNetStateError);
}

// ---- quick matches ----
TEST_F(NetWindowTest, ASearchThatFindsNobodyStopsAfterThreeMinutesAndOffersSearchAgain) {
    gS.ints["net_queue"] = 3;
    OpenNet("quick");
    ASSERT_TRUE(Click("Search for a match"));
    Frames();
    ASSERT_EQ(gL.quick, (std::vector<int>{3}));
    // Queue 3 stands for the rules 2, 1, 4; the table further down has the other queues.
    EXPECT_EQ(gL.rules, (std::vector<int>{2, 1, 4}));
    EXPECT_EQ(gL.speeds, (std::vector<int>{114}));
    EXPECT_EQ(gL.automatic, 1);
    EXPECT_EQ(gS.ints["net_queue"], 3);
    EXPECT_TRUE(Ui_NetShowed("Searching for a player in this queue..."));
    EXPECT_TRUE(Ui_NetShowed("Searching for 3:00 more. Leave the window open."));
    // The clock counts milliseconds, so this is one minute of the three.
    gW.now += 60000;
    Frames();
    EXPECT_TRUE(Ui_NetShowed("Searching for 2:00 more. Leave the window open."));
    gW.now += 120000;
    Frames();
    EXPECT_EQ(gL.cancels, 0);  // 180 s exactly: still searching
    // One second past the limit. The search is cancelled once, although two frames are drawn.
    gW.now += 1000;
    Frames(2);
    EXPECT_EQ(gL.cancels, 1);
    // The cancel has already put the fake back to 0, so the window keeps this result itself; that
    // is what turns the button into "Search again".
    EXPECT_EQ(Ui_NetLastState(), kNetStateNobody);
    EXPECT_NE(Find("Search again"), nullptr);
    EXPECT_TRUE(
        Ui_NetShowed("Nobody was searching this queue in the last three minutes. Search again, or try another queue."));
    ASSERT_TRUE(Click("Search again"));
    EXPECT_EQ(gL.quick.size(), 2u);
}

struct QueueCase {
    int queue;
    std::vector<int> rules;
};

class NetQueueRules : public NetWindowTest, public testing::WithParamInterface<QueueCase> {};

TEST_P(NetQueueRules, QueueGivesTheMatchRules) {
    gS.ints["net_queue"] = GetParam().queue;
    OpenNet("quick");
    ASSERT_TRUE(Click("Search for a match"));
    EXPECT_EQ(gL.rules, GetParam().rules);
}

// The first three queues differ in the first number alone, and queue 4 shares its first number
// with 2 but has 2 in the middle. The last number is 4 throughout. A stored 9 is no queue and
// reads as queue 0.
INSTANTIATE_TEST_SUITE_P(Queues, NetQueueRules,
                         testing::Values(QueueCase{0, {0, 0, 4}}, QueueCase{1, {1, 0, 4}}, QueueCase{2, {2, 0, 4}},
                                         QueueCase{4, {2, 2, 4}}, QueueCase{9, {0, 0, 4}}));

TEST_F(NetWindowTest, QueueCountsAreNotAskedAfterTwoIdleMinutes) {
    OpenNet("quick");
    // Opening the tab asks once straight away, without waiting for the interval.
    EXPECT_EQ(gL.asks, 1);
    for (int i = 0; i < 12; i++) {  // two minutes, a frame every 10 s, untouched
        gW.now += 10000;
        Frames();
    }
    const int asked = gL.asks;
    EXPECT_GE(asked, 3);
    // Five more minutes without input add no request, so a window left open does not keep asking
    // the server.
    for (int i = 0; i < 30; i++) {
        gW.now += 10000;
        Frames();
    }
    EXPECT_EQ(gL.asks, asked);
    // A mouse movement is activity again.
    MouseTo(100, 100);
    Frames();
    MouseTo(120, 110);
    Frames();
    // Two movements but one request: the clock stood still between them, so the interval had not
    // passed again.
    EXPECT_EQ(gL.asks, asked + 1);
}

TEST_F(NetWindowTest, KnownCountsLabelTheQueuesAndARefusalDisablesTheSearch) {
    gL.waiting = 3;
    gL.refusal = "Your game data is not the original disc's.";
    OpenNet("quick");
    // The fake gives 3 for each queue. ImGui takes a widget's identity from the part after "###",
    // so the count can change without making it a different widget.
    EXPECT_NE(Find("Single battle   (3 searching)###q0"), nullptr);
    EXPECT_TRUE(Ui_NetShowed("Your game data is not the original disc's."));
    EXPECT_TRUE(Disabled("Search for a match"));
}

TEST_F(NetWindowTest, ACancelledSearchIsIdleAgain) {
    OpenNet("quick");
    ASSERT_TRUE(Click("Search for a match"));
    Frames(2);  // the state is read below the tabs: their next frame sees it
    // The queue cannot be changed while its search runs; cancelling opens the choice again.
    EXPECT_TRUE(Disabled("Team battle###q1"));
    ASSERT_TRUE(Click("Cancel"));
    Frames(2);
    EXPECT_EQ(gL.cancels, 1);
    EXPECT_NE(Find("Search for a match"), nullptr);
    EXPECT_FALSE(Disabled("Team battle###q1"));
}

// ---- release check ----
TEST_F(NetWindowTest, AnOlderBuildIsToldWhichReleaseIsNeeded) {
    gL.needed = 141;
    gL.latest = 142;
    OpenNet("host");
    // 139 and 141 turn into 0.1.39 and 0.1.41. The latest release, 142, is not what the sentence
    // asks for.
    EXPECT_TRUE(Ui_NetShowed("You have 0.1.39; 0.1.41 or newer is needed."));
    EXPECT_TRUE(Ui_NetShowed(kUpdReleasePage));
}

// ---- the Online tab ----
TEST_F(NetWindowTest, OnlineTabOpensTheWindowAndChangesTheChatSize) {
    setenv("QOR_UI_ADVANCED", "1", 1);
    Port_EnvResetForTest();
    OpenOn(kTabOnline);
    ASSERT_TRUE(Click("Online chat"));
    EXPECT_EQ(gW.chatEnabled, 0);
    // With the chat off its size has no effect, so the choice is not shown. The second click turns
    // the chat on again.
    EXPECT_EQ(Find("Chat size"), nullptr);
    ASSERT_TRUE(Click("Online chat"));
    ASSERT_TRUE(Click("End an online match on a desync"));
    EXPECT_EQ(gS.ints["net_desync_end"], 1);
    // While this is set the window cannot be opened from here, and clearing it brings the button
    // back.
    gW.net = 1;
    Frames();
    EXPECT_TRUE(Disabled("Open Sorvel Net Battle"));
    gW.net = 0;
    Frames();
    ASSERT_TRUE(Click("Open Sorvel Net Battle"));
    Frames(2);
    EXPECT_TRUE(NetOpen());
    // This way in greets the server just as the direct request does.
    EXPECT_EQ(gL.hellos, 1);
}

// The chat size chosen on the Online tab is saved and sizes the chat window at once; a stored size
// outside 0-2 reads as Normal. 1280 x 720 display: width = min(max(minimum x s, 1280 x factor),
// maximum x s).
TEST_F(NetWindowTest, ChatSizeChoiceSizesTheChatWindow) {
    struct Case {
        const char *choice;
        int size;
        float factor, minimum, maximum;
    };
    // Normal comes last because it is what the stored 7 reads as: starting with Compact, each
    // round makes a real change. At a scale of 1 the widths are 358.4, 665.6 and 537.6. The
    // maximum of 100000 is too large to take effect.
    static const Case kCases[] = {
        {"Compact", 0, 0.28f, 240, 380}, {"Large", 2, 0.52f, 400, 100000}, {"Normal", 1, 0.42f, 320, 100000}};
    gS.ints["chat_size"] = -1;
    Ui_ChatResetForTest();
    EXPECT_EQ(Ui_ChatSize(), 1);
    gS.ints["chat_size"] = 7;
    // The size is kept after the first read, so a changed setting needs this reset to be seen.
    Ui_ChatResetForTest();
    EXPECT_EQ(Ui_ChatSize(), 1);
    for (const Case &c : kCases) {
        OpenOn(kTabOnline);
        // The combo (not reported by the probe) is the line under the chat checkbox.
        const settings_test::Seen *box = Find("Online chat");
        ASSERT_NE(box, nullptr) << c.choice;
        // Below the checkbox by one item gap and then half a row, which is the middle of the
        // combo's line.
        MouseTo(box->x0 + 30, box->y1 + ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeight() / 2);
        Frames();
        Button(true);
        Frames();
        Button(false);
        Frames(2);
        ASSERT_TRUE(Click(c.choice)) << c.choice;
        EXPECT_EQ(gS.ints["chat_size"], c.size) << c.choice;
        EXPECT_EQ(Ui_ChatSize(), c.size) << c.choice;
        // The settings window is closed first, and the chat then gets a line stamped with the
        // current time, so it has something recent to show.
        Ui_SetOpen(false);
        gW.net = 1;
        gW.now += 100;
        gW.lines = {PortChatLine{"gg", "Bo", gW.now, 0}};
        Frames(2);
        const ImGuiWindow *chat = ImGui::FindWindowByName("##chat");
        ASSERT_NE(chat, nullptr) << c.choice;
        // ImGui still finds a window that is no longer drawn, from an earlier round for example.
        // Active tells that this frame drew it.
        EXPECT_TRUE(chat->Active) << c.choice;
        const float s = Ui_Scale();
        EXPECT_NEAR(chat->Size.x, std::min(std::max(c.minimum * s, 1280 * c.factor), c.maximum * s), 1.0f) << c.choice;
        // Puts the world back to offline and without lines before the next round opens the
        // settings again.
        gW.net = 0;
        gW.lines.clear();
    }
}

}  // namespace
