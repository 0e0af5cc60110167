// The online hub's page loop and page frame over fake online services, a scripted frame (pads,
// fades) and the screen kit on a recording packet buffer: the start from the settings, the frame
// order's services, leaving with and without a search, the sparring battle, a heap without room,
// the slide-in, host pictures, the help caption's wraps and cache, the note line, the footer box
// texts, the formats, and the port screen's routing of the loop's results.
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "hub_front_fakes.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/port_screen.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/online_text.h"
#include "port/netplay/net_lobby.h"
#include "port/online/nickname.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

float Host(f32 v) { return std::bit_cast<float>(v.bits); }
f32 P(int v) { return f32::fromInt(v); }

// ---- the screen kit's side: packets kept as sprites, texts by id ----
struct Sprite {
    int id;
    float x0, y0, x1, y1;
    int alpha;
};
std::vector<Sprite> gSprites;
std::vector<std::string> gLineText;  // text of line id - 256
int gQuads;
alignas(16) GsQword sBlock[64];
GsQword *Begin() { return sBlock + 1; }
float Sx(u64 xyz) { return static_cast<float>(static_cast<int>(xyz & 0xFFFF) - 0x7000) / 16.0f; }
float Sy(u64 xyz) { return static_cast<float>(static_cast<int>((xyz >> 16) & 0xFFFF) - 0x7200) / 16.0f; }
GsQword *End(GsQword *end) {
    const GsQword *q = sBlock + 1;
    if (end - q == 10 && q[5].d[1] == 0x535306E1)
        gSprites.push_back({static_cast<int>((q[7].d[0] >> 37) & 0x3FFF), Sx(q[8].d[1]), Sy(q[8].d[1]), Sx(q[9].d[1]),
                            Sy(q[9].d[1]), static_cast<int>(q[6].d[0] >> 24)});
    else gQuads++;
    return sBlock;
}
int gMeasures;
std::vector<std::string> gMeasured;
int TextId(const char *text, int) {
    gLineText.push_back(text);
    return 255 + static_cast<int>(gLineText.size());
}
int TextInfo(int, int what) { return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0; }
// 1000 thousandths a byte.
int Measure(const char *text, int) {
    gMeasures++;
    gMeasured.push_back(text);
    return 1000 * static_cast<int>(strlen(text));
}
int NoTr(const char *, char *, int) { return 0; }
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
    NoTr,
    [](int) { return 0; },
    [](int, int) { return 0; },
    nullptr,  // textItems: asked item by item
};

// The text of a text line's sprite ("" for pictures).
std::string TextOf(const Sprite &sp) {
    const int k = sp.id - 256;
    return k >= 0 && k < static_cast<int>(gLineText.size()) ? gLineText[static_cast<size_t>(k)] : "";
}

// ---- the hub's side ----
struct World {
    int frame = 0;
    int outAt = -1;  // the frame the fade-out started
    std::map<std::string, int> settings;
    std::map<int, u32> presses;               // frame -> pressed game buttons
    std::map<int, std::function<void()>> at;  // frame -> what the test does at its start
    std::vector<std::string> calls;
    int rollCan = 1, capacity = 0, wantsScreen = 0, inBackground = 0, phase = 0;
    int presence = 0, cancels = 0, closes = 0, windows = 0, names = 0;
    std::vector<int> pages;  // Port_MenuPage
    std::string help;
    unsigned generation = 1;
    int zorvanes = 0;
    std::string headerName;
    std::vector<int> header;
    int maxFrames = 600;
};
World w;

// The test's step of a frame sees the drawing of the frame before.
void FrameBegin() {
    gPad[0].gamePressed = w.presses.count(w.frame) ? w.presses[w.frame] : 0;
    if (w.at.count(w.frame)) w.at[w.frame]();
    gSprites.clear();
    gQuads = 0;
    // A run that does not end by itself leaves at the guard.
    if (w.frame == w.maxFrames) Mk_Leave(MKO_RESULT_MAIN_MENU);
}
void FrameEnd() { w.frame++; }
void Note(const std::string &c) { w.calls.push_back(c); }
const MkoNeighbours kHub = {
    FrameBegin,
    FrameEnd,
    [](int frames) { Note("fade in " + std::to_string(frames)); },
    [](int frames) {
        Note("fade out " + std::to_string(frames));
        w.outAt = w.frame;
    },
    [] {},
    [] {},
    [] { return w.frame >= 20 ? 1 : 0; },
    [] { return w.outAt >= 0 && w.frame >= w.outAt + 20 ? 1 : 0; },
    [] {
        w.windows++;
        return 1;
    },
    [] { w.windows--; },
    [] {},
    [](const u16 *) {},
    [](s32 right) { return right - 40; },
    [](const u16 *text) {
        s32 n = 0;
        while (text[n]) n++;
        return n * 10;
    },
    [] { w.names++; },
    [](const char *name, int def) { return w.settings.count(name) ? w.settings[name] : def; },
    [](const char *, const char *def, char *out, int size) { snprintf(out, static_cast<size_t>(size), "%s", def); },
    [] { return w.rollCan; },
    [] { return 114; },
    [] { return "Tester"; },
    // A lobby that wants the screen is at least opening (state 1), as the lobby's own view says.
    [](PortLobbyView *out) {
        memset(out, 0, sizeof *out);
        out->state = w.wantsScreen ? 1 : 0;
        return out->state;
    },
    [] { return w.wantsScreen; },
    [] { return w.inBackground; },
    [](int on) { Note("background " + std::to_string(on)); },
    [] { w.cancels++; },
    [] { return w.capacity; },
    [] { return w.phase; },
    [] { w.closes++; },
    [](int active) {
        if (active) w.presence++;
        else Note("presence off");
        return -1;
    },
    [] { Note("nickname begin"); },
    [](int) {},
    [](KrvRankedView *out) {
        *out = KrvRankedView{};
        out->zorvanes = w.zorvanes;
    },
    [](KrvQuelmCatalog *out, int) { *out = KrvQuelmCatalog{}; },
    [] { return 0; },
    [] {},
    [] { Note("tag movie"); },
    [](int screen) { w.pages.push_back(screen); },
    [](const char *name, int l, int t, int r, int b, int c) {
        w.headerName = name ? name : "(none)";
        w.header = {l, t, r, b, c};
    },
    [](int) {},
    [] {},
    [] {},
    [] { Note("reset buffers"); },
    [] { return "KRV B14 Rev2: compatible base programs and simulation ABI"; },
    [] { return 1; },
    [] { return w.generation; },
    [] { return w.help.c_str(); },
};

class HubTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        w = World{};
        gSprites.clear();
        gLineText.clear();
        gMeasured.clear();
        gMeasures = 0;
        memset(gPad, 0, sizeof gPad);
        PortMko_ResetForTest();
        PortMko_SetNeighboursForTest(&kHub);
        static const MkFrontNeighbours kQuietFront = Test_QuietFront();
        Mk_SetFrontNeighboursForTest(&kQuietFront);
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kKit);
    }
    void TearDown() override {
        Mk_SetFrontNeighboursForTest(nullptr);
        PortMko_SetNeighboursForTest(nullptr);
        PortMko_ResetForTest();
        Ps_SetNeighboursForTest(nullptr);
        Ps_ResetForTest();
    }
    // The record as it stands at the start of frame `frame`.
    MkoScreen RecordAt(int frame) {
        MkoScreen copy{};
        w.at[frame] = [&copy] { copy = *Mk(); };
        return copy;
    }
};

TEST_F(HubTest, TheStartReadsAndBoundsTheSettings) {
    struct Row {
        std::map<std::string, int> settings;
        int rollCan;
        std::function<void(const MkoScreen &)> check;
    };
    const Row rows[] = {
        {{{"mko_time", 7}, {"net_delay2", 9}, {"net_speed_host", 99}, {"net_rollback2", 5}, {"mko_spar_foe", 200}},
         1,
         [](const MkoScreen &m) {
             EXPECT_EQ(m.time, 3);
             EXPECT_EQ(m.delay, -1);
             EXPECT_EQ(m.speed, 114) << "the standard speed";
             EXPECT_EQ(m.roll, 4);
             EXPECT_EQ(m.spFoe, 31);
         }},
        {{{"net_rollback2", -3}, {"net_port", 80}, {"net_speed_host", 150}, {"mko_spar_me", 160}},
         1,
         [](const MkoScreen &m) {
             EXPECT_EQ(m.roll, 10);
             EXPECT_EQ(m.port, 7000);
             EXPECT_EQ(m.speed, 150);
             EXPECT_EQ(m.spMe, 160);
         }},
        {{{"net_rollback2", 7}}, 1, [](const MkoScreen &m) { EXPECT_EQ(m.roll, 6); }},
        {{{"net_rollback2", 11}}, 1, [](const MkoScreen &m) { EXPECT_EQ(m.roll, 10); }},
        {{{"net_rollback2", 4}}, 0, [](const MkoScreen &m) { EXPECT_EQ(m.roll, 0) << "no rollback available"; }},
        {{{"tag_team_left", 6}, {"tag_team_right", 3}},
         1,
         [](const MkoScreen &m) {
             EXPECT_EQ(m.tagLeft, 2);
             EXPECT_EQ(m.tagRight, 2);
             EXPECT_EQ(m.tagPreset, 0) << "2 vs 2";
         }},
        {{{"tag_team_left", 5}, {"tag_team_right", 5}, {"tag_team_difficulty", -1}, {"mko_region", 9}},
         1,
         [](const MkoScreen &m) {
             EXPECT_EQ(m.tagPreset, 1);
             EXPECT_EQ(m.tagDifficulty, 2);
             EXPECT_EQ(m.region, 0);
         }},
        {{},
         1,
         [](const MkoScreen &m) {
             EXPECT_EQ(m.hubCur, 2);
             EXPECT_EQ(Host(m.hubY), 117.0f);
             EXPECT_EQ(m.tagMoving, -1);
             EXPECT_EQ(m.tagAttacks, 1);
             EXPECT_EQ(m.tagCPU, 1);
             EXPECT_EQ(m.roll, 10);
             EXPECT_EQ(m.port, 7000);
             EXPECT_EQ(m.mode, MKO_PAGE_HUB);
         }},
    };
    for (const Row &r : rows) {
        SetUp();
        w.settings = r.settings;
        w.rollCan = r.rollCan;
        MkoScreen m{};
        w.at[1] = [&m] { m = *Mk(); };
        w.presses[30] = kGameTriangle;
        EXPECT_EQ(PortMko_Run(), MKO_RESULT_MAIN_MENU);
        r.check(m);
    }
}

TEST_F(HubTest, TheLoopOpensAndClosesWhatItUses) {
    w.presses[10] = kGameTriangle;  // before the fade-in is done: not taken
    w.presses[30] = kGameTriangle;
    EXPECT_EQ(PortMko_Run(), MKO_RESULT_MAIN_MENU);
    EXPECT_EQ(w.frame, 30 + 20) << "the loop ends when the fade-out is done";
    EXPECT_EQ(Mk(), nullptr) << "the record is freed";
    EXPECT_EQ(w.windows, 0);
    EXPECT_EQ(w.names, 1);
    EXPECT_EQ(w.presence, w.frame) << "presence every frame";
    EXPECT_EQ(w.closes, 1) << "the tag room is closed";
    EXPECT_EQ(w.cancels, 0) << "no search ran";
    EXPECT_EQ(w.calls, (std::vector<std::string>{"nickname begin", "fade in 20", "fade out 20", "presence off",
                                                 "reset buffers"}));
    EXPECT_EQ(w.headerName, "(none)") << "the profile card is cleared";
    EXPECT_EQ(w.pages.size(), 2u * w.frame);
    EXPECT_EQ(w.pages[0], 52);
    EXPECT_EQ(w.pages[1], 0);
    EXPECT_EQ(PortMko_Spar(), 0);
}

TEST_F(HubTest, LeavingASearchCancelsItUnlessTheSparringBattleFollows) {
    // A background search comes back on the searching page.
    w.inBackground = 1;
    int page = -1;
    w.at[25] = [&page] {
        page = Mk()->mode;
        Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    EXPECT_EQ(PortMko_Run(), MKO_RESULT_MAIN_MENU);
    EXPECT_EQ(page, MKO_PAGE_SEARCHING);
    EXPECT_EQ(w.cancels, 1);
    EXPECT_NE(std::find(w.calls.begin(), w.calls.end(), "background 0"), w.calls.end());

    // Result 1 from the searching page: the search goes on; the sparring battle is set up.
    SetUp();
    w.inBackground = 1;
    w.settings = {{"mko_spar_me", 12}, {"mko_spar_foe", 40}};
    w.at[25] = [] { Mk_Leave(MKO_RESULT_SPARRING); };
    EXPECT_EQ(PortMko_Run(), MKO_RESULT_SPARRING);
    EXPECT_EQ(w.cancels, 0);
    EXPECT_EQ(w.closes, 1);
    EXPECT_EQ(PortMko_Spar(), 1);
    const BattleSetup *s = Battle_GetSetup();
    EXPECT_EQ(s->rule.mode, 6);
    EXPECT_EQ(s->rule.stage, 4);
    EXPECT_EQ(s->rule.bgm, 8);
    EXPECT_EQ(s->rule.timeLimit, 0);
    EXPECT_EQ(s->sides[0].control, 0);
    EXPECT_EQ(s->sides[1].control, 2);
    EXPECT_EQ(s->sides[1].pad, 1);
    EXPECT_EQ(s->sides[0].memberCount, 1);
    EXPECT_EQ(s->sides[0].members[0].chara, 12);
    EXPECT_EQ(s->sides[1].members[0].chara, 40);
    EXPECT_EQ(s->sides[1].members[0].cpuLevel, -1);
    EXPECT_EQ(Host(s->sides[0].members[0].health), 100.0f);
    PortMko_ClearSpar();
    EXPECT_EQ(PortMko_Spar(), 0);

    // A tag battle keeps the tag room.
    SetUp();
    w.at[25] = [] { Mk_Leave(MKO_RESULT_TAG); };
    EXPECT_EQ(PortMko_Run(), MKO_RESULT_TAG);
    EXPECT_EQ(w.closes, 0);
}

TEST_F(HubTest, PagesOpenedAtTheStart) {
    // An online tag room in use opens its page; an open lobby opens the lobby page.
    w.capacity = 2;
    MkoScreen m = {};
    w.at[1] = [&m] { m = *Mk(); };
    w.presses[30] = kGameTriangle;
    w.presses[42] = kGameTriangle;
    PortMko_Run();
    EXPECT_EQ(m.mode, MKO_PAGE_TAG_ROOM);
    SetUp();
    w.wantsScreen = 1;
    w.at[1] = [&m] { m = *Mk(); };
    w.presses[30] = kGameTriangle;
    w.presses[42] = kGameTriangle;
    PortMko_Run();
    EXPECT_EQ(m.mode, MKO_PAGE_LOBBY);
    // The tag-team menu's local section: its movie, its row, no online services, no name cache.
    SetUp();
    PortMko_TagEntry(TAG_LOCAL);
    w.settings = {{"tag_off_left", 7}, {"tag_off_time", 2}};
    w.at[1] = [&m] { m = *Mk(); };
    w.presses[30] = kGameTriangle;
    EXPECT_EQ(PortMko_Run(), MKO_RESULT_MAIN_MENU);
    EXPECT_EQ(m.mode, MKO_PAGE_TAG);
    EXPECT_EQ(m.tagSection, TAG_LOCAL);
    EXPECT_EQ(m.hubCur, 4);
    EXPECT_EQ(m.tagRules[0], 2);
    EXPECT_EQ(m.tagRules[2], 2);
    EXPECT_EQ(w.presence, 0);
    EXPECT_EQ(w.names, 0);
    EXPECT_EQ(w.calls[0], "tag movie");
    EXPECT_EQ(w.headerName, "(none)");
    PortMko_TagEntry(0);
}

TEST_F(HubTest, WithoutRoomOnTheHeapTheHubGoesBackToTheMainMenu) {
    for (u32 big = Heap_GetLargestFree(); big > 65536; big = Heap_GetLargestFree())
        ASSERT_NE(Heap_Alloc(static_cast<int>(big - 4096), 16, 0, kHeapAny), 0u);
    for (int i = 0; i < 100000 && Heap_Alloc(512, 16, 0, kHeapAny); i++) {
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(PortMko_Run(), MKO_RESULT_MAIN_MENU);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(w.frame, 0) << "no frame ran";
    EXPECT_EQ(w.windows, 0);
    EXPECT_NE(err.find("qor: online hub: the game heap has no room for the hub's record"), std::string::npos) << err;
}

TEST_F(HubTest, PagesSlideInAndHostsBob) {
    float shift8 = 1, shift16 = 1, hubShift = 1, bob0 = 0, bob45 = 0;
    std::vector<Sprite> host;
    w.at[21] = [&] {
        Mk_PageIn(1);
        hubShift = Host(Ps_X(kZero));
        Mk_SetMode(MKO_PAGE_CREATE);
    };
    w.at[29] = [&] {
        Mk_PageIn(1);
        shift8 = Host(Ps_X(kZero));
    };
    w.at[37] = [&] {
        Mk_PageIn(1);
        shift16 = Host(Ps_X(kZero));
        Ps_SetShift(kZero);
    };
    w.at[45] = [&] { bob45 = Host(Mk_Bob()); };
    w.at[90] = [&] {
        bob0 = Host(Mk_Bob());
        gSprites.clear();
        Mk_Hosts(MKO_HOSTS_CHEER, P(256), P(310), P(200));
        host = gSprites;
        Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    PortMko_Run();
    EXPECT_EQ(hubShift, 0) << "the hub page does not slide";
    EXPECT_NEAR(shift8, -20, 0.01) << "(0.5^3 - 1 + 1) x -160";
    EXPECT_NEAR(shift16, 0, 0.01);
    EXPECT_EQ(bob0, -1);
    EXPECT_EQ(bob45, 1);
    // A host standing below y 300: 1.2 x 200 = 240 tall, feet at 326 + 120 = 446 (less 1 at frame 90).
    ASSERT_EQ(host.size(), 1u);
    const float kY = 447.888f / 448;
    EXPECT_NEAR(host[0].y1 - host[0].y0, 240 * kY, 0.1);
    EXPECT_NEAR(host[0].y1, 0.056f + 445 * kY, 0.1);
    EXPECT_NEAR(host[0].x1 - host[0].x0, 240.0f * 693 / 637 * 0.857f, 0.15);
}

TEST_F(HubTest, TheHelpCaptionIsWrappedOnlyWhenItChanges) {
    // Eighteen five-letter words: 29 bytes a line at 1.08 (four lines: too many), 35 at 1.04. Each
    // wrap measures "first abcde" once, as its first line's second word comes.
    std::string text = "first";
    for (int i = 1; i < 18; i++) text += " abcde";
    std::vector<int> wraps;
    auto countWraps = [&] {
        int n = 0;
        for (const std::string &t : gMeasured) n += t == "first abcde";
        wraps.push_back(n);
        gMeasured.clear();
    };
    w.help.clear();
    std::vector<Sprite> drawn;
    w.at[19] = [&] {
        w.help = text;
        gMeasured.clear();
    };
    w.at[20] = [&] {
        countWraps();
        drawn = gSprites;
    };
    w.at[21] = countWraps;
    w.at[22] = [&] {
        countWraps();
        w.generation++;  // a font change re-wraps
    };
    w.at[23] = countWraps;
    w.at[24] = [&] {
        countWraps();
        Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    PortMko_Run();
    EXPECT_EQ(wraps, (std::vector<int>{2, 0, 0, 2, 0}));
    // Three lines at 1.04 from x 34, 22 apart from y 344: each an outline and a fill 1.04 x 11.5 tall.
    std::vector<const Sprite *> lines;
    for (const Sprite &sp : drawn)
        if (TextOf(sp).rfind("first", 0) == 0 || TextOf(sp).rfind("abcde", 0) == 0) lines.push_back(&sp);
    ASSERT_EQ(lines.size(), 6u);
    const float kY = 447.888f / 448;
    EXPECT_NEAR(lines[0]->x0, 34, 0.07);
    EXPECT_NEAR(lines[0]->y1 - lines[0]->y0, 1.04 * 11.5 * kY, 0.1);
    EXPECT_NEAR(lines[2]->y0 - lines[0]->y0, 22 * kY, 0.1);
    EXPECT_EQ(TextOf(*lines[0]), "first abcde abcde abcde abcde abcde");
}

TEST_F(HubTest, ACaptionThatNeverFitsIsDrawnInThreeLinesAtTheFloor) {
    // Forty eight-letter words need more than three lines even at 0.84 (five words a line).
    std::string text;
    for (int i = 0; i < 40; i++) text += (i ? " " : "") + std::string("abcdefgh");
    w.help = text;
    std::vector<Sprite> drawn;
    w.at[22] = [&] {
        drawn = gSprites;
        Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    PortMko_Run();
    std::vector<Sprite> lines;
    for (const Sprite &sp : drawn)
        if (TextOf(sp).rfind("abcdefgh", 0) == 0) lines.push_back(sp);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NEAR(lines[0].y1 - lines[0].y0, 0.80 * 11.5 * 447.888 / 448, 0.1) << "drawn at 0.80";
    EXPECT_EQ(TextOf(lines[0]), "abcdefgh abcdefgh abcdefgh abcdefgh abcdefgh");
}

TEST_F(HubTest, TheNoteFadesOverItsLastSixteenFrames) {
    // Set at frame 21 (150 frames), drawn before each frame's count down: 40 left at frame 131, 10
    // at frame 161.
    w.at[21] = [] { Mk_Note("Saved."); };
    auto alphas = [](const std::vector<Sprite> &sprites) {
        std::vector<int> out;
        for (const Sprite &sp : sprites)
            if (TextOf(sp) == "Saved.") out.push_back(sp.alpha);
        return out;
    };
    std::vector<int> at131, at161, at172;
    w.at[132] = [&] { at131 = alphas(gSprites); };
    w.at[162] = [&] { at161 = alphas(gSprites); };
    w.at[172] = [&] {
        at172 = alphas(gSprites);
        Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    PortMko_Run();
    EXPECT_EQ(at131, (std::vector<int>{128, 128, 128, 128}));
    EXPECT_EQ(at161, (std::vector<int>{80, 80, 80, 80}));
    EXPECT_TRUE(at172.empty()) << "gone once its frames are spent";
}

TEST_F(HubTest, TheProfileHeaderSitsAtThePagesTopRight) {
    w.zorvanes = 3;
    std::vector<int> hub, profile;
    std::string name;
    w.at[22] = [&] {
        hub = w.header;
        name = w.headerName;
        Mk_SetMode(MKO_PAGE_PROFILE);
    };
    w.at[24] = [&] {
        profile = w.header;
        Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    PortMko_Run();
    EXPECT_EQ(name, "Tester");
    EXPECT_EQ(hub, (std::vector<int>{303, 10, 507, 44, 1}));
    EXPECT_EQ(profile, (std::vector<int>{300, 14, 496, 79, 1}));
}

// ---- the footer box's 16-bit texts ----

std::vector<u16> Units(const u16 *p) {
    std::vector<u16> v;
    while (*p) v.push_back(*p++);
    return v;
}
std::vector<u16> Ascii(const char *s) {
    std::vector<u16> v;
    while (*s) v.push_back(static_cast<u8>(*s++));
    return v;
}
std::vector<u16> Bom(std::vector<u16> v) {
    v.insert(v.begin(), 0xFEFF);
    return v;
}
s32 TenEach(const u16 *text) {
    s32 n = 0;
    while (text[n]) n++;
    return n * 10;
}

TEST(HubBoxText, WordsAreLaidInAtMostThreeLines) {
    u16 out[224];
    EXPECT_EQ(Mk_BoxText(out, 224, "   one  two   three ", 1000, TenEach), 14);
    EXPECT_EQ(Units(out), Bom(Ascii("one two three")));
    // A line wider than the room breaks before its last word; at most two breaks.
    Mk_BoxText(out, 224, "aaaa bbbb cccc dddd eeee", 90, TenEach);
    EXPECT_EQ(Units(out), Bom(Ascii("aaaa bbbb\ncccc dddd\neeee")));
    Mk_BoxText(out, 224, "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd", 50, TenEach);
    EXPECT_EQ(Units(out), Bom(Ascii("aaaaaaaaa\nbbbbbbbbb\nccccccccc ddddddddd"))) << "the third line keeps the rest";
    // Empty: only the mark.
    EXPECT_EQ(Mk_BoxText(out, 224, "", 100, TenEach), 1);
    EXPECT_EQ(Units(out), Bom({}));
    // At most 222 units and the terminator, even from a buffer as small as 4.
    const std::string longText(400, 'x');
    EXPECT_EQ(Mk_BoxText(out, 224, longText.c_str(), 100000, TenEach), 222);
    EXPECT_EQ(out[222], 0);
    EXPECT_EQ(Mk_BoxText(out, 4, "abcdef", 1000, TenEach), 3);
    EXPECT_EQ(Units(out), Bom(Ascii("ab")));
}

TEST(HubBoxText, Utf8IsDecodedStrictly) {
    struct Row {
        const char *text;
        std::vector<u16> units;
    };
    const Row rows[] = {
        {"\xC3\xB1", {0xF1}},                    // two bytes
        {"\xE2\x82\xAC", {0x20AC}},              // three bytes
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},  // four bytes: a surrogate pair
        {"a\x80z", Ascii("a?z")},                // a stray continuation byte
        {"\xC3z", Ascii("?z")},                  // a sequence cut short
        {"\xC0\xAF", Ascii("??")},               // an overlong form
        {"\xED\xA0\x80", Ascii("???")},          // an encoded surrogate
        {"\xF4\x90\x80\x80", Ascii("????")},     // beyond U+10FFFF
        {"\xE2\x82", Ascii("??")},               // cut at the end
        {"\xFF\xFE", Ascii("??")},
    };
    u16 out[224];
    for (const Row &r : rows) {
        Mk_BoxText(out, 224, r.text, 1000, nullptr);
        EXPECT_EQ(Units(out), Bom(r.units)) << r.text;
    }
    // A surrogate pair is never split at the end of the buffer.
    std::string text(220, 'x');
    text += "\xF0\x9F\x98\x80";
    EXPECT_EQ(Mk_BoxText(out, 224, text.c_str(), 100000, nullptr), 221);
}

TEST(HubBoxText, LobbyLinesTurnBracketsAndAreCutWithDots) {
    u16 out[224];
    s32 at = 0;
    out[at++] = 0xFEFF;
    Mk_BoxLobbyLine(out, 224, &at, "Ann: <b>hi</b>", 1000, TenEach);
    EXPECT_EQ(Units(out), Bom(Ascii("Ann: (b)hi(/b)")));
    // Wider than the room (100): cut to 80 and "..." appended.
    out[at++] = 10;
    Mk_BoxLobbyLine(out, 224, &at, "abcdefghijklmnop", 100, TenEach);
    std::vector<u16> want = Bom(Ascii("Ann: (b)hi(/b)\nabcdefgh..."));
    EXPECT_EQ(Units(out), want);
    EXPECT_EQ(at, static_cast<s32>(want.size()));
}

// ---- formats ----

TEST(HubFormat, ATranslationIsUsedOnlyWithTheSameConversions) {
    Test_ClearSwitches();
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_UI_LANGUAGE_TEST", "es", 1);
    Port_EnvResetForTest();
    PortOnline_RowsForTest("Player %d\tJugador %d\t\nSpectator %d\tEspectador %s\t\nWins: %d\tVictorias\t\n");
    EXPECT_STREQ(Mk_Fmt("Player %d"), "Jugador %d");
    EXPECT_STREQ(Mk_Fmt("Spectator %d"), "Spectator %d") << "%s would read a number as a text";
    EXPECT_STREQ(Mk_Fmt("Wins: %d"), "Wins: %d") << "a conversion dropped";
    EXPECT_STREQ(Mk_Fmt("Untranslated %d"), "Untranslated %d");
    // Four results can be held at once.
    const char *a = Mk_Fmt("Player %d");
    const char *b = Mk_Fmt("A %d");
    const char *c = Mk_Fmt("B %d");
    const char *d = Mk_Fmt("C %d");
    EXPECT_STREQ(a, "Jugador %d");
    EXPECT_STREQ(b, "A %d");
    EXPECT_STREQ(c, "B %d");
    EXPECT_STREQ(d, "C %d");
    EXPECT_EQ(Mk_Fmt("D"), a) << "the fifth takes the first buffer again";
    PortOnline_RowsForTest(nullptr);
    Test_ClearSwitches();
    Port_EnvResetForTest();
}

TEST(HubWrap, CaptionWrapKeepsWordsAndBytes) {
    char lines[3][128];
    auto width = [](const char *line, f32 scale) { return f32::fromInt(static_cast<int>(strlen(line))) * scale; };
    EXPECT_EQ(Mk_HelpWrap(lines, "", kOne, P(10), width), 1);
    EXPECT_STREQ(lines[0], "");
    EXPECT_EQ(Mk_HelpWrap(lines, "  aa bb cc dd", kOne, P(5), width), 2);
    EXPECT_STREQ(lines[0], "aa bb");
    EXPECT_STREQ(lines[1], "cc dd");
    EXPECT_EQ(Mk_HelpWrap(lines, "aa bb cc dd ee ff gg", kOne, P(5), width), 0) << "a fourth line fails";
    EXPECT_STREQ(lines[2], "ee ff") << "the three lines of the failed wrap stay";
    // A word longer than a line is cut on a character boundary; the next word starts a new line.
    std::string big(126, 'x');
    big += "\xC3\xB1\xC3\xB1 end";
    EXPECT_EQ(Mk_HelpWrap(lines, big.c_str(), kOne, P(100000), width), 2);
    EXPECT_EQ(strlen(lines[0]), 126u);
    EXPECT_STREQ(lines[1], "end");
}

// ---- the port screen's routing ----

struct Route {
    std::vector<s32> hubResults;
    std::vector<int> drafts;  // TeamSel_TagRun answers in turn
    int back = 0, offline = 0, network = 0, phase = 0, choice = 0, configure = 0;
    int draftCloses = 0;  // a draft that gives up closes the room
    std::vector<std::string> calls;
    std::vector<int> entries;  // the tag entry each hub run saw
};
Route r;
int Next(std::vector<int> &v) {
    if (v.empty()) return 0;
    const int x = v.front();
    v.erase(v.begin());
    return x;
}
const PortScreenNeighbours kRoute = {
    [] { return 1; },
    [] {
        r.entries.push_back(PortMko_TagEntryNow());
        r.calls.push_back("hub");
        return static_cast<s32>(Next(r.hubResults));
    },
    [](s32) {
        r.calls.push_back("draft");
        const s32 done = static_cast<s32>(Next(r.drafts));
        if (!done && r.draftCloses) r.offline = 0;
        return done;
    },
    [] {
        const int b = r.back;
        r.back = 0;
        return b;
    },
    [] { return r.configure; },
    [] { r.calls.push_back("close"); },
    [] { return r.offline; },
    [] { return r.network; },
    [] { return r.phase; },
    [] { return r.choice; },
    [](int file) { r.calls.push_back("music " + std::to_string(file)); },
    [] { r.calls.push_back("stop"); },
};

class PortScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Test_ClearSwitches();
        static ViewProgress progress;
        memset(&progress, 0, sizeof progress);
        gProgress = GamePtr<ViewProgress>::of(&progress);
        r = Route{};
        PortScreen_ResetForTest();
        PortScreen_SetNeighboursForTest(&kRoute);
        PortMko_TagEntry(0);
    }
    void TearDown() override {
        PortScreen_SetNeighboursForTest(nullptr);
        PortScreen_ResetForTest();
        gProgress = GamePtr<ViewProgress>();
    }
    int Main(s32 screen) {
        PortScreen_Set(screen);
        return PortScreen_Main();
    }
};

TEST_F(PortScreenTest, TheHubsResultsPickTheNextMode) {
    struct Row {
        s32 result;
        int ret;
        s32 mode, screen;
    };
    const Row rows[] = {{MKO_RESULT_MAIN_MENU, 0, 4, 0},
                        {MKO_RESULT_SPARRING, 1, 45, 0},
                        {MKO_RESULT_TRAINING, 0, 44, 0},
                        {MKO_RESULT_REPLAY, 3, 80, 1}};
    for (const Row &row : rows) {
        SetUp();
        r.hubResults = {row.result};
        EXPECT_EQ(Main(PORT_SCREEN_MKO), row.ret) << row.result;
        EXPECT_EQ(gProgress->mode, row.mode) << row.result;
        EXPECT_EQ(PortScreen_Get(), row.screen) << row.result;
        EXPECT_EQ(r.calls, (std::vector<std::string>{"music 2072", "hub", "stop"}));
    }
    // Screens other than the four go to the main menu.
    SetUp();
    EXPECT_EQ(Main(7), 0);
    EXPECT_EQ(gProgress->mode, 4);
    EXPECT_TRUE(r.calls.empty());
}

TEST_F(PortScreenTest, TagBattlesLeaveModeEightyAndComeBack) {
    // The draft after result 2: backed out, the hub runs again; set up, a battle follows.
    r.hubResults = {MKO_RESULT_TAG, MKO_RESULT_TAG};
    r.drafts = {0, 1};
    EXPECT_EQ(Main(PORT_SCREEN_MKO), 3);
    EXPECT_EQ(r.calls, (std::vector<std::string>{"music 2072", "hub", "draft", "hub", "draft", "stop"}));
    EXPECT_EQ(gProgress->mode, 80);
    EXPECT_EQ(PortScreen_Get(), PORT_SCREEN_MKO);
    // Result 4 runs the tag-team menu's online section; leaving it starts the hub again.
    SetUp();
    r.hubResults = {MKO_RESULT_TAG_MENU, MKO_RESULT_MAIN_MENU, MKO_RESULT_MAIN_MENU};
    EXPECT_EQ(Main(PORT_SCREEN_MKO), 0);
    EXPECT_EQ(r.entries, (std::vector<int>{0, TAG_ONLINE, 0}));
    EXPECT_EQ(gProgress->mode, 4);
    EXPECT_EQ(PortMko_TagEntryNow(), 0);
    // An online tag battle's return with "leave the room": the room is closed first; the tag menu's
    // origin was the hub, so the hub comes back.
    SetUp();
    r.hubResults = {MKO_RESULT_TAG_MENU, MKO_RESULT_TAG};
    r.drafts = {1};
    EXPECT_EQ(Main(PORT_SCREEN_MKO), 3);
    EXPECT_EQ(PortScreen_Get(), PORT_SCREEN_TAG_ONLINE);
    EXPECT_EQ(PortTag_DedicatedMenu(), 1);
    r.calls.clear();
    r.back = 2;
    r.hubResults = {MKO_RESULT_MAIN_MENU};
    EXPECT_EQ(PortScreen_Main(), 0);
    EXPECT_EQ(r.calls.front(), "close");
    EXPECT_EQ(gProgress->mode, 80);
    EXPECT_EQ(PortScreen_Get(), PORT_SCREEN_MKO);
    EXPECT_EQ(PortTag_DedicatedMenu(), 0);
    // The next battle of an online room already agreed is set up without a menu.
    SetUp();
    r.network = 1, r.phase = 3, r.configure = 1;
    EXPECT_EQ(Main(PORT_SCREEN_MKO), 3);
    EXPECT_TRUE(std::find(r.calls.begin(), r.calls.end(), "hub") == r.calls.end());
}

TEST_F(PortScreenTest, TheLocalTagMenuRunsTheHubForItsSection) {
    r.hubResults = {MKO_RESULT_MAIN_MENU};
    EXPECT_EQ(PortTagOffline_Run(3, 38, 0), 0);
    EXPECT_EQ(r.entries, (std::vector<int>{TAG_SPECTATOR}));
    EXPECT_EQ(PortMko_TagOfflineModeNow(), 3);
    EXPECT_EQ(PortMko_TagEntryNow(), 0);
    EXPECT_EQ(PortMko_TagOfflineMode(9), 1);
    // A local room's battle: screen 3; back from it the menu returns to its origin.
    r = Route{};
    r.hubResults = {MKO_RESULT_TAG};
    r.drafts = {1};
    r.offline = 1;
    EXPECT_EQ(PortTagOffline_Run(1, 38, 0), 3);
    EXPECT_EQ(PortScreen_Get(), PORT_SCREEN_TAG_OFFLINE);
    r.hubResults = {MKO_RESULT_MAIN_MENU};
    EXPECT_EQ(PortScreen_Main(), 0);
    EXPECT_EQ(gProgress->mode, 38);
    // A draft that gave up and closed its local room: the menu comes back in the local section.
    r = Route{};
    r.hubResults = {MKO_RESULT_TAG, MKO_RESULT_MAIN_MENU};
    r.drafts = {0};
    r.offline = 2;
    r.draftCloses = 1;
    EXPECT_EQ(PortTagOffline_Run(2, 38, 0), 0);
    EXPECT_EQ(r.entries, (std::vector<int>{TAG_LOCAL, TAG_LOCAL}));
    // From the main menu (screen 2) the tag menu goes back to the main menu.
    r = Route{};
    r.hubResults = {MKO_RESULT_MAIN_MENU};
    EXPECT_EQ(Main(PORT_SCREEN_TAG), 0);
    EXPECT_EQ(r.entries, (std::vector<int>{TAG_LOCAL}));
    EXPECT_EQ(gProgress->mode, 4);
}

}  // namespace
