// The hub's panels over battles on the screen kit's recording packet buffer: the sparring sign's
// clock from its own search age at wall-clock speed, the spectator's status lines (names as data,
// the catch-up, the divergence, the view) and nothing while the spectator menu is up or in local
// play.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../src/menu/hub/mko_private.h"
#include "menu/hub/mko_overlays.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/pacing/vblank.h"
#include "support/test_support.h"

namespace {

// ---- the kit: every direct block counted, text lines by the text asked for ----
std::vector<std::string> gTexts;
int gBlocks;
alignas(16) GsQword sBlock[64];
GsQword *Begin() { return sBlock + 1; }
GsQword *End(GsQword *) {
    gBlocks++;
    return sBlock;
}
int TextId(const char *text, int) {
    gTexts.push_back(text);
    return 255 + static_cast<int>(gTexts.size());
}
int TextInfo(int, int what) { return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0; }
int Measure(const char *text, int) { return 1000 * static_cast<int>(strlen(text)); }
const PsNeighbours kKit = {
    Begin,
    End,
    [] { return 1333; },
    [] { return 0; },
    [] { return kOne; },
    [] { return 0; },
    [] { return 0; },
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

struct World {
    int spectating = 1, shown = 1, statusOk = 1, menu = 0, view = 0, background = 1;
    int st[3] = {-1, 1, 0};
    std::string names[2] = {"Ana", "Bo"};
};
World w;

const MkoOverlayNeighbours kNet = {
    [] { return w.spectating; },
    [] { return w.shown; },
    [](int st[3]) {
        if (!w.statusOk) return 0;
        for (int i = 0; i < 3; i++) st[i] = w.st[i];
        return 1;
    },
    [](int side, char *out, int cap) {
        snprintf(out, static_cast<size_t>(cap), "%s", w.names[side & 1].c_str());
        return 1;
    },
    [] { return w.view; },
    [](int) { return w.menu; },
};

class MkoOverlays : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        w = World{};
        gTexts.clear();
        gBlocks = 0;
        PortMko_ResetForTest();
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kKit);
        PortMkoOverlay_SetNeighboursForTest(&kNet);
        MkoNeighbours n = PortMko_Neighbours();
        n.lobbyInBackground = [] { return w.background; };
        PortMko_SetNeighboursForTest(&n);
        savedBlanks = gPortVBlanks;
    }
    void TearDown() override {
        gPortVBlanks = savedBlanks;
        PortMko_SetNeighboursForTest(nullptr);
        PortMkoOverlay_SetNeighboursForTest(nullptr);
        Ps_SetNeighboursForTest(nullptr);
        PortMko_ResetForTest();
    }
    static std::vector<std::string> Spec(int vsyncs = 2) {
        gTexts.clear();
        gBlocks = 0;
        PortMko_SpecDraw(vsyncs);
        return gTexts;
    }
    static std::string SignClock() {
        gTexts.clear();
        PortMko_SparSign();
        return gTexts.empty() ? "" : gTexts[0];
    }
    u32 savedBlanks = 0;
};

TEST_F(MkoOverlays, TheSpectatorsLinesFollowTheStatus) {
    struct Case {
        const char *what;
        int ok, progress, diverged, view;
        std::string second;
    } const cases[] = {
        {"view 1", 1, -1, 0, 1, "VIEW: PLAYER 2   R1: CHANGE   START: MENU"},
        {"view 2", 1, -1, 0, 2, "VIEW: SPLIT SCREEN   R1: CHANGE   START: MENU"},
        {"catching up", 1, 40, 0, 0, "CATCHING UP WITH THE MATCH... 40%"},
        {"diverged", 1, -1, 900, 0, "NO LONGER THE PLAYERS' FIGHT (SINCE FRAME 900)"},
        {"no status", 0, 40, 900, 0, "VIEW: PLAYER 1   R1: CHANGE   START: MENU"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.statusOk = c.ok;
        w.st[0] = c.progress;
        w.st[2] = c.diverged;
        w.view = c.view;
        const std::vector<std::string> t = Spec();
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0], "Spectating Ana vs Bo");
        EXPECT_EQ(t[1], c.second);
        EXPECT_GT(gBlocks, 2) << "the panel and the lines";
    }
}

// A peer's name is data: shown as given, never read as a format, bad UTF-8 as "?".
TEST_F(MkoOverlays, NamesAreShownAsDataNeverAsFormats) {
    w.names[0] = "%s%n%d";
    w.names[1] = "B\xC0\xAF\x01";
    EXPECT_EQ(Spec()[0], "Spectating %s%n%d vs B???");
}

TEST_F(MkoOverlays, NothingWithTheMenuUpInLocalPlayOrWithTheLineOff) {
    struct Case {
        const char *what;
        int menu, spectating, shown;
    } const cases[] = {{"menu up", 1, 1, 1}, {"local play", 0, 0, 1}, {"line off", 0, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.menu = c.menu;
        w.spectating = c.spectating;
        w.shown = c.shown;
        EXPECT_TRUE(Spec().empty());
        EXPECT_EQ(gBlocks, 0);
    }
}

// The sign's clock runs from the search's age when the battle was set up, one second a 60 blanks
// however many blanks a battle frame lasts, and a second sparring battle starts from its own age.
TEST_F(MkoOverlays, TheSignCountsBlanksFromItsOwnSearchAge) {
    gPortVBlanks = 5000;
    Mk_SetBackgroundForTest({2, 1, 1200, 5000, ""}, 1);
    EXPECT_EQ(SignClock(), "Searching for a rival...  0:20");
    EXPECT_EQ(gTexts.at(1), "Quick Match: Teams");
    gPortVBlanks += 2;  // one battle frame
    EXPECT_EQ(SignClock(), "Searching for a rival...  0:20");
    gPortVBlanks += 3600;
    EXPECT_EQ(SignClock(), "Searching for a rival...  1:20");

    Mk_SetBackgroundForTest({0, 0, 300, gPortVBlanks, "AB<3>"}, 1);
    EXPECT_EQ(SignClock(), "Searching for a rival...  0:05");
    EXPECT_EQ(gTexts.at(1), "Joining lobby AB<3>");

    w.background = 0;
    EXPECT_EQ(SignClock(), "");
    w.background = 1;
    Mk_SetBackgroundForTest({2, 0, 0, gPortVBlanks, ""}, 0);
    EXPECT_EQ(SignClock(), "") << "not sparring";
}

}  // namespace
