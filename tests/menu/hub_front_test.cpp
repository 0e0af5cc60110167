// The online hub's front pages over fake online services, driven frame by frame on the page
// dispatcher: the search's poll results and the launch four frames after the rival, the ranked
// requeue, the update, data and nickname gates with the blocked page's way back, the nickname
// page's reservation, cancel and bounds, the quick-match and sparring cursors, and the drawing of
// the hub bar, the radar, the search clock, the top-ten list and the rival's region.
#include <bit>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hub_front_fakes.h"
#include "menu/hub/mko_front.h"
#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/netplay/net_setup.h"
#include "port/online/nickname.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

float Host(f32 v) { return std::bit_cast<float>(v.bits); }

// ---- the screen kit's side: sprites with their corners and texture corners, texts by id ----
struct Sprite {
    int id;
    float x0, y0, x1, y1;
    u64 uv0, uv1;
};
std::vector<Sprite> gSprites;
std::vector<std::string> gLineText;
alignas(16) GsQword sBlock[64];
GsQword *Begin() { return sBlock + 1; }
float Sx(u64 xyz) { return static_cast<float>(static_cast<int>(xyz & 0xFFFF) - 0x7000) / 16.0f; }
float Sy(u64 xyz) { return static_cast<float>(static_cast<int>((xyz >> 16) & 0xFFFF) - 0x7200) / 16.0f; }
GsQword *End(GsQword *end) {
    const GsQword *q = sBlock + 1;
    if (end - q == 10 && q[5].d[1] == 0x535306E1)
        gSprites.push_back({static_cast<int>((q[7].d[0] >> 37) & 0x3FFF), Sx(q[8].d[1]), Sy(q[8].d[1]), Sx(q[9].d[1]),
                            Sy(q[9].d[1]), q[8].d[0], q[9].d[0]});
    return sBlock;
}
int TextId(const char *text, int) {
    gLineText.push_back(text);
    return 255 + static_cast<int>(gLineText.size());
}
int TextInfo(int, int what) { return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0; }
int Measure(const char *text, int) { return 1000 * static_cast<int>(strlen(text)); }
const PsNeighbours kKit = {
    Begin,
    End,
    [] { return 1333; },
    [] { return 0; },
    [] { return kOne; },
    [] { return 1; },
    [] { return 52; },
    TextId,
    TextId,
    Measure,
    Measure,
    TextInfo,
    [](int on) { return on; },
    [](const char *, char *, int) { return 0; },
    [](int) { return 0; },
    [](int, int) { return 0; },
    nullptr,  // textItems: asked item by item
};
std::string TextOf(const Sprite &sp) {
    const int k = sp.id - 256;
    return k >= 0 && k < static_cast<int>(gLineText.size()) ? gLineText[static_cast<size_t>(k)] : "";
}
// The first sprite of a text line, or null.
const Sprite *TextSprite(const std::string &text) {
    for (const Sprite &s : gSprites)
        if (TextOf(s) == text) return &s;
    return nullptr;
}
bool Drawn(const std::string &text) { return TextSprite(text) != nullptr; }

// ---- the services ----
struct World {
    std::vector<s32> sounds;
    int leaves = 0, leaveResult = -1, cancels = 0, nicknameBegins = 0, launches = 0, launchFrame = -1;
    int frame = 0;
    std::string netName = "Tester";
    KrvRankedView ranked{};
    const char *blocked = nullptr;
    int dataNeed = 1, dataOriginal = 1;
    std::deque<int> polls;  // then kLobbySearching
    int sessionsEnded = 0, requeue = 0;
    std::vector<int> starts;  // Port_LobbyStartQuick queues
    std::vector<int> rankedSearch;
    int startResult = 0;
    std::string rivalRegion;
    int widen = 40;
    int nickState = KRV_NICKNAME_READY;
    std::string nickName;
    std::vector<std::string> submitted, saved;
    int submitAccepts = 1;
    std::deque<int> typed;
    std::vector<KrvRankedEntry> top;
    int topResult = -2;
    std::map<std::string, int> settingsSaved;
};
World w;

MkoNeighbours Hub() {
    MkoNeighbours n = PortMko_Neighbours();
    n.fadeOut = [](int) { w.leaves++; };
    n.fadeInDone = [] { return 1; };
    n.textMode = [](int) {};
    n.communityClear = [] {};
    n.lobbyCancel = [] { w.cancels++; };
    n.lobbyBackground = [](int) {};
    n.nicknameBegin = [] { w.nicknameBegins++; };
    n.netName = [] { return w.netName.c_str(); };
    n.rankedView = [](KrvRankedView *out) { *out = w.ranked; };
    n.rankedRefresh = [](int) {};
    n.setting = [](const char *, int def) { return def; };
    n.speedStandard = [] { return 114; };
    n.quelmCatalog = [](KrvQuelmCatalog *out, int) { *out = KrvQuelmCatalog{}; };
    n.rollCan = [] { return 1; };
    n.presence = [](int) { return 7; };
    return n;
}

MkFrontNeighbours Front() {
    MkFrontNeighbours f = Test_QuietFront();
    f.onlineBlocked = [] { return w.blocked; };
    f.dataNeed = [] { return w.dataNeed; };
    f.dataOriginal = [] { return w.dataOriginal; };
    f.settingSave = [](const char *name, int v) { w.settingsSaved[name] = v; };
    f.startQuick = [](int queue) {
        w.starts.push_back(queue);
        return w.startResult;
    };
    f.rankedSearch = [](int on) { w.rankedSearch.push_back(on); };
    f.poll = [] {
        if (w.polls.empty()) return static_cast<int>(kLobbySearching);
        const int r = w.polls.front();
        w.polls.pop_front();
        return r;
    };
    f.launch = [] {
        w.launches++;
        w.launchFrame = w.frame;
    };
    f.lobbyError = [] { return "refused: \x01<b>%n%s</b>"; };
    f.sessionsEnded = [] { return w.sessionsEnded; };
    f.takeRankedRequeue = [] { return w.requeue; };
    f.widen = [] { return w.widen; };
    f.rivalRegion = [] { return w.rivalRegion.c_str(); };
    f.nicknameView = [](char *name) {
        snprintf(name, kKrvNicknameBytes, "%s", w.nickName.c_str());
        return w.nickState;
    };
    f.nicknameSubmit = [](const char *name) {
        w.submitted.push_back(name);
        return w.submitAccepts;
    };
    f.nameSave = [](const char *name) { w.saved.push_back(name); };
    f.textRead = [] {
        if (w.typed.empty()) return 0;
        const int k = w.typed.front();
        w.typed.pop_front();
        return k;
    };
    f.rankedTopTen = [](KrvRankedEntry *out) {
        for (size_t i = 0; i < w.top.size() && i < 10; i++) out[i] = w.top[i];
        return w.topResult;
    };
    return f;
}

class FrontTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        PortMko_ResetForTest();  // the record of a row before goes back to its heap first
        Heap_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        memset(gPad, 0, sizeof gPad);
        w = World{};
        gSprites.clear();
        gLineText.clear();
        PortMko_ResetForTest();
        Mk_FrontResetForTest();
        PortMko_SetNeighboursForTest(nullptr);
        hub = Hub();
        PortMko_SetNeighboursForTest(&hub);
        front = Front();
        Mk_SetFrontNeighboursForTest(&front);
        Mk_SetSoundForTest([](s32 id) { w.sounds.push_back(id); });
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kKit);
        m = PortMko_OpenForTest();
        ASSERT_NE(m, nullptr);
        m->nicknameState = KRV_NICKNAME_READY;
        m->oldTold = 1;
    }
    void TearDown() override {
        Mk_SetSoundForTest(nullptr);
        Mk_SetFrontNeighboursForTest(nullptr);
        PortMko_SetNeighboursForTest(nullptr);
        Ps_SetNeighboursForTest(nullptr);
        Ps_ResetForTest();
        PortMko_ResetForTest();
    }
    // One frame of the page loop's page part: the gate on its pages, the update with `pressed`
    // (directions also repeating), then both drawing passes.
    void Frame(u32 pressed = 0, u32 repeat = 0) {
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat | (pressed & 0x1E0000F);
        gSprites.clear();
        gLineText.clear();
        Ps_PromptsClear();
        const s32 page = m->mode;
        if (page == MKO_PAGE_HUB || page == MKO_PAGE_PROFILE || page == MKO_PAGE_NICKNAME || page == MKO_PAGE_RANKED)
            Mk_NicknameGate();
        Mk_PageUpdate(1);
        Ps_PageSet();
        Mk_PageShapes();
        Mk_PageTexts();
        m->frames++;
        m->modeT++;
        w.frame++;
    }
    std::string Note() const { return m->note > 0 ? m->noteLine : ""; }
    // A search of the quick-match page running.
    void Searching(s32 back = MKO_PAGE_QUICK) {
        Mk_SetMode(back);
        m->host = 2;
        m->waitBack = back;
        m->waitFrom = m->frames;
        Mk_SetMode(MKO_PAGE_SEARCHING);
    }
    MkoNeighbours hub{};
    MkFrontNeighbours front{};
    MkoScreen *m = nullptr;
};

TEST_F(FrontTest, ASearchThatEndsSaysWhyAndGoesBackWhereItCameFrom) {
    struct Row {
        int poll;
        s32 back;
        std::string note;
        std::string say;
        s32 page;
    };
    const Row rows[] = {
        {-2, MKO_PAGE_QUICK, "THE OTHER GAME IS ANOTHER VERSION: BOTH NEED THE SAME RELEASE", "", MKO_PAGE_QUICK},
        {-4, MKO_PAGE_QUICK, "THE TWO GAMES COULD NOT REACH EACH OTHER, EVEN THROUGH THE RELAY", "", MKO_PAGE_QUICK},
        {-3, MKO_PAGE_RANKED, "THE CONNECTION WAS REFUSED", "refused:  <b>%n%s</b>", MKO_PAGE_RANKED},
        {-1, MKO_PAGE_SPARRING, "THE SEARCH COULD NOT BE STARTED", "", MKO_PAGE_HUB},
        {0, MKO_PAGE_JOIN_CODE, "", "", MKO_PAGE_JOIN_CODE},
    };
    for (const Row &r : rows) {
        SetUp();
        Searching(r.back);
        w.polls = {3, r.poll};
        Frame();
        EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING) << "still searching";
        Frame();
        EXPECT_EQ(m->mode, r.page) << r.poll;
        EXPECT_EQ(Note(), r.note) << r.poll;
        EXPECT_EQ(std::string(m->say > 0 ? m->sayLine : ""), r.say) << "the service's text is shown as it is";
        EXPECT_EQ(w.cancels, 1);
        EXPECT_EQ(w.launches, 0);
    }
    // A search that joined a lobby opens the lobby page with the confirm sound.
    SetUp();
    Searching();
    w.polls = {kLobbyIn};
    Frame();
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY);
    EXPECT_EQ(w.sounds, std::vector<s32>{1});
}

TEST_F(FrontTest, AFoundRivalIsLaunchedFourFramesLaterAndAPlayedMatchGoesHomeOrRequeues) {
    Searching();
    w.sessionsEnded = 5;
    w.polls = {kLobbyReady};
    Frame();
    ASSERT_EQ(m->found, 1);
    EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING);
    const int foundAt = w.frame - 1;
    for (int i = 0; i < 8; i++) Frame(kGameCircle | kGameSquare);  // a found rival takes no cancel
    EXPECT_EQ(w.launches, 1);
    EXPECT_EQ(w.launchFrame, foundAt + 4);
    EXPECT_EQ(w.cancels, 0);
    // The match was played: back to the hub.
    w.sessionsEnded = 6;
    Frame();
    EXPECT_EQ(m->mode, MKO_PAGE_HUB);
    EXPECT_EQ(m->found, 0);

    // A ranked match whose session asks for a requeue searches again in the same frame.
    SetUp();
    w.ranked.state = 1;
    Searching(MKO_PAGE_RANKED);
    w.polls = {kLobbyReady};
    Frame();
    for (int i = 0; i < 5; i++) Frame();
    w.sessionsEnded = 1;
    w.requeue = 1;
    const int framesBefore = m->frames;
    Frame();
    EXPECT_EQ(w.cancels, 1) << "the old search is cancelled";
    EXPECT_EQ(w.starts, std::vector<int>{0}) << "a ranked search started again";
    EXPECT_EQ(w.rankedSearch, std::vector<int>{1});
    EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING);
    EXPECT_EQ(m->waitBack, MKO_PAGE_RANKED);
    EXPECT_EQ(m->waitFrom, framesBefore);
}

TEST_F(FrontTest, GatesRefuseQuickAndRankedMatchesAndTheBlockedPageGoesBack) {
    // An update's block text refuses quick match with sound 2.
    Mk_SetMode(MKO_PAGE_QUICK);
    m->qkCur = 2;
    w.blocked = "Update to 1.4 to play online.";
    Frame(kGameCross);
    EXPECT_EQ(w.sounds, (std::vector<s32>{1, 2}));
    EXPECT_EQ(Note(), "Update to 1.4 to play online.");
    EXPECT_EQ(m->mode, MKO_PAGE_QUICK);
    EXPECT_TRUE(w.starts.empty());

    // Compatible but not the original data: the blocked page, whose back returns to quick match.
    w.blocked = nullptr;
    w.dataOriginal = 0;
    Frame(kGameCross);
    EXPECT_EQ(m->mode, MKO_PAGE_BLOCKED);
    EXPECT_EQ(m->blockBack, MKO_PAGE_QUICK);
    Frame(kGameTriangle);
    EXPECT_EQ(m->mode, MKO_PAGE_QUICK);
    // The original data: the search starts with the record's queue and region.
    w.dataOriginal = 1;
    m->region = 3;
    Frame(kGameStart);
    EXPECT_EQ(w.starts, std::vector<int>{0});
    EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING);
    EXPECT_EQ(w.settingsSaved["mko_region"], 3);

    // Ranked: the nickname first, then the ranked status, then the data.
    struct Row {
        int nick;
        int rankedState;
        int original;
        std::string note, say;
        s32 page;
    };
    const Row rows[] = {
        {KRV_NICKNAME_LOADING, 1, 1, "Checking your online nickname...", "", MKO_PAGE_RANKED},
        {KRV_NICKNAME_UNAVAILABLE, 1, 1, "Could not verify your nickname. Try again.", "", MKO_PAGE_RANKED},
        {KRV_NICKNAME_READY, 0, 1, "", "Loading Ranked status...", MKO_PAGE_RANKED},
        {KRV_NICKNAME_OPTIONAL, -1, 1, "", "Ranked is temporarily unavailable. Please try again later.",
         MKO_PAGE_RANKED},
        {KRV_NICKNAME_DISABLED, 1, 0, "", "", MKO_PAGE_BLOCKED},
        {KRV_NICKNAME_READY, 1, 1, "", "", MKO_PAGE_SEARCHING},
    };
    for (const Row &r : rows) {
        SetUp();
        w.nickState = r.nick;
        w.ranked.state = r.rankedState;
        w.dataOriginal = r.original;
        Mk_SetMode(MKO_PAGE_RANKED);
        Frame();  // the gate reads the nickname state
        Frame(kGameCross);
        EXPECT_EQ(Note(), r.note) << r.nick << " " << r.rankedState;
        EXPECT_EQ(std::string(m->say > 0 ? m->sayLine : ""), r.say);
        EXPECT_EQ(m->mode, r.page);
        EXPECT_EQ(w.starts.size(), r.page == MKO_PAGE_SEARCHING ? 1u : 0u);
        if (r.page == MKO_PAGE_BLOCKED) {
            Frame(kGameCircle);
            EXPECT_EQ(m->mode, MKO_PAGE_RANKED) << "the blocked page returns to the ranked page";
        }
    }
}

TEST_F(FrontTest, TheNicknamePageReservesCancelsAndStaysWithinItsBounds) {
    // A required nickname with the default local name opens empty.
    w.netName = "Player";
    w.nickState = KRV_NICKNAME_REQUIRED;
    Frame();
    ASSERT_EQ(m->mode, MKO_PAGE_NICKNAME);
    EXPECT_EQ(Note(), "Choose a nickname before playing online.");
    EXPECT_EQ(m->typedLen, 0);
    // Typed keys: "@" is refused, "#" taken; enter submits.
    w.typed = {'Z', '@', 'e', 'd', '#', ' ', ' ', 13};
    Frame();
    ASSERT_EQ(w.submitted, std::vector<std::string>{"Zed#"}) << "trailing spaces go before the submit";
    EXPECT_EQ(m->nicknameSaving, 1);
    EXPECT_EQ(Note(), "Reserving your nickname...");
    // A silent service: keys do nothing, triangle still cancels; a required name leaves the hub.
    w.nickState = KRV_NICKNAME_SAVING;
    w.typed = {'x'};
    Frame(kGameCross);
    EXPECT_STREQ(m->typed, "Zed#");
    Frame(kGameTriangle);
    EXPECT_EQ(w.leaves, 1);
    EXPECT_EQ(m->train, MKO_RESULT_MAIN_MENU);

    // Taken: the typed name stays with the notice, ready to edit.
    SetUp();
    w.nickState = KRV_NICKNAME_LOADING;
    w.netName = "Tester";
    Mk_OpenName(0);
    EXPECT_STREQ(m->typed, "Tester") << "not required: the local name";
    w.nickState = KRV_NICKNAME_OPTIONAL;
    Frame();
    Frame(kGameStart);
    ASSERT_EQ(m->nicknameSaving, 1);
    w.nickState = KRV_NICKNAME_TAKEN;
    Frame();
    EXPECT_EQ(m->mode, MKO_PAGE_NICKNAME);
    EXPECT_EQ(Note(), "That nickname is already taken.");
    EXPECT_STREQ(m->typed, "Tester");
    EXPECT_EQ(m->nicknameSaving, 0);
    // Ready: the name is saved and the profile opens.
    w.nickState = KRV_NICKNAME_OPTIONAL;
    Frame();
    Frame(kGameStart);
    w.nickState = KRV_NICKNAME_READY;
    w.nickName = "Tester";
    Frame();
    EXPECT_EQ(w.saved, std::vector<std::string>{"Tester"});
    EXPECT_EQ(m->mode, MKO_PAGE_PROFILE);

    // At 19 characters SPACE on the keypad adds nothing; a name of spaces only is refused.
    SetUp();
    Mk_OpenName(0);
    m->typedLen = 0;
    m->typed[0] = 0;
    for (int i = 0; i < 19; i++) Mk_NameAdd('k');
    m->keyRow = 5;
    m->keyCol = 3;  // SPACE
    Frame(kGameCross);
    EXPECT_EQ(m->typedLen, 19);
    for (int i = 0; i < 19; i++) Mk_NameBack();
    w.typed = {' ', ' ', 13};
    w.submitted.clear();
    Frame();
    EXPECT_TRUE(w.submitted.empty());
    EXPECT_EQ(Note(), "Choose a nickname before playing online.");
    // Cancelling a nickname that was not required goes back to the profile and asks again.
    const int begins = w.nicknameBegins;
    w.typed = {27};
    Frame();
    EXPECT_EQ(m->mode, MKO_PAGE_PROFILE);
    EXPECT_EQ(w.nicknameBegins, begins + 1);
}

TEST_F(FrontTest, QuickMatchAndSparringCursors) {
    // From the tag page the queue cycles 1, 2, 3, 1 and the region stays.
    Mk_SetMode(MKO_PAGE_QUICK);
    m->quickFromTag = 1;
    m->queue = 1;
    m->qkCur = 0;
    std::vector<s32> queues;
    for (int i = 0; i < 3; i++) {
        Frame(0, kGameRight);
        queues.push_back(m->queue);
    }
    EXPECT_EQ(queues, (std::vector<s32>{2, 3, 1}));
    m->qkCur = 1;
    Frame(0, kGameRight);
    EXPECT_EQ(m->region, 0);
    // The duel page flips the queue and steps the region over nine.
    m->quickFromTag = 0;
    m->qkCur = 1;
    m->region = 8;
    Frame(0, kGameRight);
    EXPECT_EQ(m->region, 0);
    Frame(0, kGameLeftAlt);
    EXPECT_EQ(m->region, 8);

    // Sparring: R1 moves ten ids a repeat and wraps from 155 to 4; L1 goes back.
    Mk_SetMode(MKO_PAGE_SPARRING);
    m->spCur = 0;
    m->spMe = 155;
    Frame(0, kGameR1);
    EXPECT_EQ(m->spMe, 4);
    Frame(0, kGameL1 | kGameRight);
    EXPECT_EQ(m->spMe, 155);
    Frame(0, kGameRight);
    EXPECT_EQ(m->spMe, 156);
    // A rival found on the sparring page switches to the searching page.
    w.polls = {kLobbyReady};
    Frame();
    EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING);
}

TEST_F(FrontTest, TheHubBarEasesAndTheHubRowsOpenTheirPages) {
    Mk_SetMode(MKO_PAGE_HUB);
    m->hubCur = 2;
    m->hubY = f32::fromInt(117);
    m->modeT = 100;
    Frame(0, kGameUp);
    Frame(0, kGameUp);
    ASSERT_EQ(m->hubCur, 0);
    // The update moved the cursor in the first frame; its drawing eased the bar.
    SetUp();
    Mk_SetMode(MKO_PAGE_HUB);
    m->hubCur = 2;
    m->hubY = f32::fromInt(117);
    m->modeT = 100;
    m->hubCur = 0;
    Frame();
    EXPECT_NEAR(Host(m->hubY), 99.85f, 0.001f);
    const Sprite *bar = nullptr;
    for (const Sprite &s : gSprites)
        if (s.id == MKO_KIT_SEL && !bar && s.y0 > 90 && s.y0 < 100) bar = &s;
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->y0, 96.85f, 0.1f);

    struct Row {
        s32 row;
        s32 page;
        int leaves;
    };
    const Row rows[] = {{0, MKO_PAGE_QUICK, 0},   {1, MKO_PAGE_RANKED, 0},   {2, MKO_PAGE_CREATE, 0},
                        {3, MKO_PAGE_ROOMS, 0},   {4, MKO_PAGE_HUB, 1},      {5, MKO_PAGE_ROOM_ACCESS, 0},
                        {6, MKO_PAGE_PROFILE, 0}, {7, MKO_PAGE_TRAINING, 0}, {8, MKO_PAGE_REPLAYS, 0}};
    for (const Row &r : rows) {
        SetUp();
        Mk_SetMode(MKO_PAGE_HUB);
        m->hubCur = r.row;
        Frame(kGameCross);
        EXPECT_EQ(m->mode, r.page) << r.row;
        EXPECT_EQ(w.leaves, r.leaves) << r.row;
        if (r.leaves) {
            EXPECT_EQ(m->train, MKO_RESULT_TAG_MENU);
        }
    }
    // A nickname still loading holds the rows that play online; the profile row opens anyway.
    SetUp();
    w.nickState = KRV_NICKNAME_LOADING;
    Mk_SetMode(MKO_PAGE_HUB);
    m->hubCur = 0;
    Frame(kGameCross);
    EXPECT_EQ(m->mode, MKO_PAGE_HUB);
    EXPECT_EQ(Note(), "Checking your online nickname...");
    m->hubCur = 6;
    Frame(kGameCross);
    EXPECT_EQ(m->mode, MKO_PAGE_PROFILE);
    // The replay row's help is English.
    EXPECT_STREQ(Mk_HubRowHelp(8), "Watch the best fights of the last 24 hours.");
}

TEST_F(FrontTest, TheSearchingPageShowsTheRadarTheClockAndTheRivalsRegion) {
    Searching();
    m->frames = 48;
    m->waitFrom = 48 - 7380;
    m->region = 3;
    w.widen = 200;
    Frame();
    const Sprite *radar = nullptr;
    for (const Sprite &s : gSprites)
        if (s.id == MKO_RADAR) radar = &s;
    ASSERT_NE(radar, nullptr);
    const f32 eleven = f32::fromInt(11);
    EXPECT_EQ(radar->uv0, Ps_Uv(f32::fromInt(10) / eleven)) << "cell (10, 0)";
    EXPECT_EQ(radar->uv1, Ps_Uv(kOne) | static_cast<u64>(Ps_Uv(kOne / eleven)) << 16);
    EXPECT_TRUE(Drawn("SEARCHING...  2:03"));
    EXPECT_TRUE(Drawn("PLAYERS IN"));
    EXPECT_TRUE(Drawn("EUROPE"));
    EXPECT_TRUE(Drawn("FIRST, EVERYONE AFTER 200 S"));

    // Widened: everywhere.
    w.widen = 40;
    Frame();
    EXPECT_TRUE(Drawn("NO ONE THERE:"));
    EXPECT_TRUE(Drawn("SEARCHING EVERYWHERE"));

    // Found: the rival's region in capitals, only ASCII letters raised, cut whole at 63 bytes.
    w.polls = {kLobbyReady};
    w.rivalRegion = "s\xC3\xA3o paulo\x07";
    Frame();
    Frame();
    EXPECT_TRUE(Drawn("YOUR RIVAL IS FROM"));
    EXPECT_TRUE(Drawn("S\xC3\xA3O PAULO"));
    EXPECT_TRUE(Drawn("YOUR RIVAL IS HERE!"));
    w.rivalRegion = std::string(62, 'a') + "\xC3\xA9zz";
    Frame();
    EXPECT_TRUE(Drawn(std::string(62, 'A'))) << "the cut does not split the two-byte letter";
}

TEST_F(FrontTest, TheTopTenListDrawsItsEntriesWithTokensAndOffsets) {
    Mk_SetMode(MKO_PAGE_HUB);
    m->modeT = 100;
    KrvRankedEntry a{}, b{}, c{};
    snprintf(a.name, sizeof a.name, "Ann");
    a.rating = 1500;
    a.zorvanes = 3;
    snprintf(b.name, sizeof b.name, "Bo%%s");
    b.rating = 1400;
    b.zorvanes = 9;
    snprintf(c.name, sizeof c.name, "Cy");
    w.top = {a, b, c};
    w.topResult = 3;
    Frame();
    const float pl = 512 - 5 - 154;
    const Sprite *ann = TextSprite("Ann"), *bo = TextSprite("Bo%s"), *cy = TextSprite("Cy");
    ASSERT_TRUE(ann && bo && cy);
    EXPECT_NEAR(ann->x0, pl + 43, 1.5f);
    EXPECT_NEAR(bo->x0, pl + 43, 1.5f) << "a collection of 9 takes the name offset";
    EXPECT_NEAR(cy->x0, pl + 31, 1.5f);
    std::vector<int> tokens;
    for (const Sprite &s : gSprites)
        if (s.id >= 545 && s.id <= 551) tokens.push_back(s.id);
    EXPECT_EQ(tokens, std::vector<int>{547}) << "only the collection of 3 shows a token";
    EXPECT_TRUE(Drawn("01") && Drawn("02") && Drawn("03") && !Drawn("04"));
    EXPECT_TRUE(Drawn("1500"));
    EXPECT_TRUE(Drawn("Fighters online: ..."));

    struct Row {
        int result;
        const char *line;
    };
    for (const Row &r :
         {Row{-2, "Loading Global Top..."}, Row{0, "No ranking published yet."}, Row{-1, "Global Top unavailable"}}) {
        w.topResult = r.result;
        Frame();
        EXPECT_TRUE(Drawn(r.line)) << r.result;
    }
}

}  // namespace

namespace {

TEST_F(FrontTest, ATagQuickMatchOpensARoomSizedByItsQueue) {
    struct Row {
        s32 queue;
        int fingerprint, connect;
        s32 wantQueue, perTeam;
        std::string note;
        s32 page;
    };
    const Row rows[] = {
        {1, 1, 1, 1, 3, "", MKO_PAGE_TAG_ROOM},
        {2, 1, 1, 2, 2, "", MKO_PAGE_TAG_ROOM},
        {3, 1, 1, 3, 5, "", MKO_PAGE_TAG_ROOM},
        {0, 1, 1, 2, 2, "", MKO_PAGE_TAG_ROOM},  // a queue outside 1..3 is "2 vs 2"
        {1, 0, 1, 1, 0, "", MKO_PAGE_QUICK},     // no fingerprint: nothing starts, no notice
        {1, 1, 0, 1, 0, "no coordinator\x01", MKO_PAGE_QUICK},
    };
    static int fingerprint, connect, opened;
    static std::vector<int> modes;
    for (const Row &r : rows) {
        SetUp();
        fingerprint = r.fingerprint, connect = r.connect, opened = 0;
        modes.clear();
        front.tagFingerprint = [](u64 *content) {
            *content = 0x1234;
            return fingerprint;
        };
        front.tagConnect = [](const char *) { return connect; };
        front.tagError = [] { return "no coordinator\x01"; };
        front.tagModeOptions = [](int ffa, int quick) { modes = {ffa, quick}; };
        front.tagOpen = [](int size, int limit, int, const char *, u64 content) {
            opened = content == 0x1234 && limit == 4 ? size : -1;
        };
        Mk_SetFrontNeighboursForTest(&front);
        Mk_SetMode(MKO_PAGE_QUICK);
        m->quickFromTag = 1;
        m->queue = r.queue;
        m->qkCur = 2;
        Frame(kGameCross);
        EXPECT_EQ(m->mode, r.page) << r.queue;
        EXPECT_EQ(m->queue, r.wantQueue);
        EXPECT_EQ(opened, r.perTeam);
        EXPECT_EQ(Note(), r.note.empty() ? "" : "no coordinator ") << "the error text is shown cleaned";
        EXPECT_EQ(w.settingsSaved["krv_quick_mode"], r.wantQueue);
        if (r.page == MKO_PAGE_TAG_ROOM) {
            EXPECT_EQ(m->tagQuick, 2 * r.perTeam);
            EXPECT_EQ(modes, (std::vector<int>{r.wantQueue == 1, 1}));
        }
        EXPECT_TRUE(w.starts.empty()) << "no duel queue";
    }
}

TEST_F(FrontTest, TheJoinPagesDrawTheirCellsBlinkingCursorAndKeypad) {
    Mk_SetMode(MKO_PAGE_JOIN_CODE);
    for (char c : std::string("ab")) Mk_CodeAdd(c);
    m->keyRow = 1;
    m->keyCol = 3;  // "M"
    m->frames = 16;
    Frame();
    EXPECT_TRUE(Drawn("A") && Drawn("B") && Drawn("_")) << "the third cell shows the cursor";
    const Sprite *sel = nullptr;
    for (const Sprite &s : gSprites)
        if (s.id == MKO_KIT_SEL_COMPACT && s.y0 > 160 && s.y0 < 180 && !sel) sel = &s;
    ASSERT_NE(sel, nullptr) << "the selected key's bar (a short bar is drawn compact)";
    EXPECT_NEAR(sel->x0, 24 + 36 * 3 - 2, 0.1f);
    EXPECT_NEAR(sel->y0, 138 + 34 - 2, 0.1f);
    EXPECT_TRUE(Drawn("BY ADDRESS"));
    m->frames = 32;
    gSprites.clear();
    Mk_PageTexts();
    EXPECT_FALSE(Drawn("_")) << "for the next 16 frames a space";

    // The address field shows the typed address with its cursor; the hint while it is empty.
    Mk_SetMode(MKO_PAGE_JOIN_ADDRESS);
    m->addr[0] = 0;
    m->addrLen = 0;
    m->frames = 16;
    Frame();
    EXPECT_TRUE(Drawn("THE OWNER'S ADDRESS:PORT"));
    for (char c : std::string("Host:7000")) Mk_AddrAdd(c);
    m->frames = 16;
    Frame();
    EXPECT_TRUE(Drawn("host:7000_"));
    EXPECT_TRUE(Drawn("z") && Drawn("PASTE"));
}

}  // namespace

namespace {

struct Bounds {
    int active = -1;
    float left = 0, top = 0, right = 0, bottom = 0;
};
Bounds gBounds;
int gCommunityOpened, gCommunityClicks, gCards;

TEST_F(FrontTest, TheFooterTheProfileAndACancelledSearch) {
    gBounds = {};
    gCommunityOpened = gCommunityClicks = gCards = 0;
    front.communityBounds = [](int active, f32 l, f32 t, f32 r, f32 b) {
        gBounds = {active, Host(l), Host(t), Host(r), Host(b)};
    };
    front.communityTake = [] { return gCommunityClicks > 0 ? gCommunityClicks-- : 0; };
    front.communityOpen = [] { gCommunityOpened++; };
    front.profileCard = [] { gCards++; };
    Mk_SetFrontNeighboursForTest(&front);

    // The footer: the key pill ends 12 units from the right edge, the click area spans the emblem,
    // the label and the pill, from y 413 to 437, while input is live.
    Mk_SetMode(MKO_PAGE_HUB);
    Frame();
    gSprites.clear();
    Mk_HubFooter();
    EXPECT_EQ(gBounds.active, 1);
    // (screen units of the page fit)
    EXPECT_FLOAT_EQ(gBounds.right, Host(Ps_X(f32::fromInt(500))));
    EXPECT_FLOAT_EQ(gBounds.top, Host(Ps_Y(f32::fromInt(413))));
    EXPECT_FLOAT_EQ(gBounds.bottom, Host(Ps_Y(f32::fromInt(437))));
    EXPECT_LT(gBounds.left, gBounds.right - 100.0f) << "room for the emblem and the label";
    bool emblem = false;
    for (const Sprite &s : gSprites) emblem = emblem || s.id == MKO_DISCORD;
    EXPECT_TRUE(emblem);
    // A click on it (or select) opens the community invite and takes the frame.
    gCommunityClicks = 1;
    m->hubCur = 0;
    Frame(kGameCross);
    EXPECT_EQ(gCommunityOpened, 1);
    EXPECT_EQ(m->mode, MKO_PAGE_HUB) << "the cross of that frame is not taken";
    Frame(kGameSelect);
    EXPECT_EQ(gCommunityOpened, 2);
    m->leaving = 1;
    Mk_HubFooter();
    EXPECT_EQ(gBounds.active, 0) << "no click area while the hub leaves";
    m->leaving = 0;

    // The profile page: square opens the card editor, triangle saves the room rules and goes home.
    Mk_SetMode(MKO_PAGE_PROFILE);
    m->battle = 2, m->time = 1, m->speed = 120, m->port = 7100, m->delay = 3, m->roll = 6;
    Frame(kGameSquare);
    EXPECT_EQ(gCards, 1);
    Frame(kGameTriangle);
    EXPECT_EQ(m->mode, MKO_PAGE_HUB);
    EXPECT_EQ(w.settingsSaved, (std::map<std::string, int>{{"mko_battle", 2},
                                                           {"mko_time", 1},
                                                           {"net_speed_host", 120},
                                                           {"net_port", 7100},
                                                           {"net_delay2", 3},
                                                           {"net_rollback2", 6}}));

    // Circle cancels a search that has no rival yet: back where it came from, the help line gone.
    Searching(MKO_PAGE_QUICK);
    Mk_Say("searching");
    Frame(kGameCircle);
    EXPECT_EQ(m->mode, MKO_PAGE_QUICK);
    EXPECT_EQ(m->say, 0);
    EXPECT_EQ(w.cancels, 1);
    // Square trains while waiting; triangle there goes back to the search.
    Searching(MKO_PAGE_QUICK);
    Frame(kGameSquare);
    EXPECT_EQ(m->mode, MKO_PAGE_SPARRING);
    EXPECT_EQ(m->spCur, 2);
    Frame(kGameTriangle);
    EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING);
}

}  // namespace

namespace {

TEST_F(FrontTest, TheCreateQuickAndSparringPagesShowTheirValues) {
    struct Row {
        s32 page;
        std::function<void(MkoScreen *)> set;
        std::vector<std::string> shown;
    };
    const Row rows[] = {
        {MKO_PAGE_CREATE,
         [](MkoScreen *r) { r->roll = 4, r->delay = 1, r->speed = 120, r->time = 4, r->battle = 3; },
         {"UP TO 4 FRAMES", "1 FRAME", "120%", "No limit", "15 TP", "Room Code", "Automatic", "CREATE MATCH"}},
        {MKO_PAGE_CREATE,
         [](MkoScreen *r) { r->roll = 10, r->delay = -1, r->createAddress = 1, r->port = 7001; },
         {"Automatic", "By Address", "7001"}},
        {MKO_PAGE_CREATE, [](MkoScreen *r) { r->roll = 0, r->delay = 3; }, {"Off", "3 FRAMES"}},
        {MKO_PAGE_QUICK,
         [](MkoScreen *r) { r->queue = 0, r->region = 3; },
         {"ONE ON ONE", "EUROPE", "PLAYERS THERE FIRST, EVERYONE AFTER 40 S", "One on One", "Teams"}},
        {MKO_PAGE_QUICK,
         [](MkoScreen *r) { r->queue = 1, r->region = 0; },
         {"TEAMS (UP TO 5)", "AUTO", "NO TIME LIMIT - 114% SPEED"}},
        {MKO_PAGE_QUICK, [](MkoScreen *r) { r->quickFromTag = 1, r->queue = 3; }, {"5 vs 5", "Free for All", "2 vs 2"}},
        {MKO_PAGE_SPARRING,
         [](MkoScreen *r) { r->spMe = 200, r->spFoe = -1, r->host = 0; },
         {"-", "JOINING A LOBBY", "You", "Partner", "Start Training"}},
    };
    for (const Row &r : rows) {
        SetUp();
        Mk_SetMode(r.page);
        r.set(m);
        gSprites.clear();
        gLineText.clear();
        Ps_PageSet();
        Mk_PageShapes();
        Mk_PageTexts();
        for (const std::string &t : r.shown) EXPECT_TRUE(Drawn(t)) << r.page << ": " << t;
    }
}

}  // namespace
