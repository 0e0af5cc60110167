// The hub's replay catalogue page over scripted catalogues and a fake clip service (selection,
// refresh, likes, fetches and the records they give), the help captions of every page, the speech
// cues, and the drawing of the catalogue, the profile page and the ranked views.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../src/menu/hub/mko_private.h"  // the page state the loop keeps
#include "battle/flow/battle_work.h"
#include "hub_front_fakes.h"
#include "menu/hub/mko_catalogue.h"
#include "menu/hub/mko_front.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/mko_tag.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/a11y/speech.h"
#include "port/core/env.h"
#include "port/menutext/menu_translation.h"
#include "port/netplay/net_lobby.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Recorded coordinates are kept as host floats, so the bits of the game's f32 are reinterpreted
// here, not converted; tests can then compare them with plain numbers such as 182.
float Host(f32 v) { return std::bit_cast<float>(v.bits); }

// ---- the screen kit: packets are taken and dropped ----
alignas(16) GsQword sBlock[64];
// The entries are matched by position, so their order must follow the members of PsNeighbours. The
// two text measures answer 1000 per byte of the string, which makes widths depend on length alone
// and not on a font.
const PsNeighbours kKit = {
    [] { return sBlock + 1; },
    [](GsQword *) { return sBlock; },
    [] { return 1333; },
    [] { return 0; },
    [] { return kOne; },
    [] { return 1; },
    [] { return 52; },
    [](const char *, int) { return 256; },
    [](const char *, int) { return 256; },
    [](const char *text, int) { return 1000 * static_cast<int>(strlen(text)); },
    [](const char *text, int) { return 1000 * static_cast<int>(strlen(text)); },
    [](int, int what) {
        return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0;
    },
    [](int on) { return on; },
    [](const char *, char *, int) { return 0; },
    [](int) { return 0; },
    [](int, int) { return 0; },
    nullptr,  // textItems: asked item by item
};

// ---- the world the page sees ----
struct Drawn {
    std::string text;
    float x, y;
    // The rule block test uses `raw` to tell the wrapped lines, drawn with it set, from the
    // block's title.
    int style, raw;
};
struct SpriteCall {
    int id;
    float x0, y0, x1, y1;
};
// All that the fakes read and record sits in one global, because they are lambdas without captures
// turned into plain function pointers. SetUp replaces it whole, so no count or record passes from
// one test to the next.
struct World {
    // What the fake service answers. Changing it reaches the page only when the page asks again,
    // so tests follow a change with Frame().
    KrvQuelmCatalog catalog{};
    int catalogAsks = 0, refreshes = 0;
    // A like is kept as the clip's id with "+" when it is given and "-" when it is taken back.
    std::vector<std::string> fetched, likes;
    int cancels = 0, viewed = 0, viewerBegins = 0;
    std::string viewerNames[2];
    int takeState = 1;                 // the fetch state Take answers without a record
    KrvQuelmReplay *record = nullptr;  // what Take copies out (null: nothing ready)
    int prepareAnswer = -1;            // -1: the battle's own check
    // One state for each of the ten slots, where 1 is ready. The fake indexes it unchecked, so a
    // test's slots must stay below 10.
    std::vector<int> previewStates = std::vector<int>(10, 0);
    std::vector<Drawn> texts;
    std::vector<SpriteCall> sprites;
    std::vector<std::pair<std::string, int>> said;
    std::vector<s32> sounds;
    KrvRankedView ranked{};
    // Width over height in thousandths: 1333 is 4:3, and the rule block test changes it to 1778
    // for 16:9.
    int aspect = 1333;
    std::string translatedPrefix;  // the fake language: every translated text gets this in front
    // boxNull counts the calls among boxTexts that passed a null text.
    int leaves = 0, boxTexts = 0, boxNull = 0;
    PortLobbyView lobby{};
    int tagCapacity = 0;
};
World w;

// Starts from the operations in place and replaces only those a test has to watch. `prepare` is
// left as it was, so the battle's own check still judges a record unless a test swaps it.
MkQuelmOps Ops() {
    MkQuelmOps o = Mk_QuelmOpsNow();
    o.fetch = [](const char *id) { w.fetched.push_back(id); };
    // Serves two kinds of call. With a null pointer it only reports the state of the fetch; with a
    // buffer it copies a whole record and answers 2, or answers 0 when no record is set. A test
    // can thus report state 2 and still have nothing to hand over.
    o.take = [](KrvQuelmReplay *out) {
        if (!out) return w.takeState;
        if (!w.record) return 0;
        memcpy(out, w.record, sizeof *out);
        return 2;
    };
    o.cancel = [] { w.cancels++; };
    o.like = [](const char *id, int liked) { w.likes.push_back(std::string(id) + (liked ? "+" : "-")); };
    o.viewed = [] { w.viewed++; };
    // A null id answers -1 before the slot is used as an index.
    o.previewSlot = [](u32 slot, const char *id) { return id ? w.previewStates[slot] : -1; };
    // Copying a name into a std::string reads up to its terminator, so the page must have ended
    // both names before it calls this.
    o.viewerBegin = [](const KrvQuelmHud *hud, int) {
        w.viewerBegins++;
        w.viewerNames[0] = hud->names[0];
        w.viewerNames[1] = hud->names[1];
    };
    o.videoAvailable = [] { return 0; };
    return o;
}
// Text and sprite calls are recorded instead of drawn. The width fake counts 6 units per byte, so
// a 40-byte line measures 240; the wrapping test relies on that figure.
MkDrawKit Kit() {
    return {
        [](f32 x, f32 y, const char *s, f32, f32, s32 style, s32 raw, s32) {
            w.texts.push_back({s, Host(x), Host(y), style, raw});
        },
        [](s32 id, f32 x0, f32 y0, f32 x1, f32 y1, f32, f32, f32, f32) {
            w.sprites.push_back({id, Host(x0), Host(y0), Host(x1), Host(y1)});
        },
        [](f32, f32, f32, f32, u32, u32) {},
        [](const char *s, f32) { return f32::fromInt(6 * static_cast<int>(strlen(s))); },
        [] { return w.aspect; },
        [](const char *en, char *out, s32 size) {
            // Puts the fake language's prefix before the English text and cuts the result to the
            // caller's buffer. Changing the prefix is how a test switches language.
            snprintf(out, static_cast<size_t>(size), "%s%s", w.translatedPrefix.c_str(), en);
        },
    };
}
// Copies the hub's current neighbours and overrides the calls these tests watch or need a fixed
// answer from. The remaining members keep what PortMko_Neighbours() gave.
MkoNeighbours Hub() {
    MkoNeighbours n = PortMko_Neighbours();
    n.fadeOut = [](int) { w.leaves++; };
    n.textMode = [](int) {};
    n.communityClear = [] {};
    n.netName = [] { return "Tester"; };
    n.rankedView = [](KrvRankedView *out) { *out = w.ranked; };
    n.quelmCatalog = [](KrvQuelmCatalog *out, int refresh) {
        w.catalogAsks++;
        // The comparison adds 1 for any nonzero request, so this counts the calls that ask for a
        // fresh listing, while catalogAsks counts them all.
        w.refreshes += refresh != 0;
        *out = w.catalog;
    };
    n.tagCapacity = [] { return w.tagCapacity; };
    n.lobbyView = [](PortLobbyView *out) {
        *out = w.lobby;
        // The state is given twice, inside the copied view and as the result, and both come from
        // the same w.lobby.
        return w.lobby.state;
    };
    n.boxText = [](const u16 *text) {
        w.boxTexts++;
        w.boxNull += text == nullptr;
    };
    // With room for 400 and a width of 10 for any string, a footer text fits whatever its length.
    n.boxRoom = [](s32) { return 400; };
    n.boxWidth = [](const u16 *) { return 10; };
    n.textGeneration = [] { return 1u; };
    return n;
}

// snprintf cuts and ends each field, so a clip made here is well formed. Tests that need a field
// without an end overwrite it afterwards with memset.
KrvQuelmEntry Clip(const char *id, const char *a = "Ana", const char *b = "Beto", int likes = 3, int views = 9) {
    KrvQuelmEntry e{};
    snprintf(e.id, sizeof e.id, "%s", id);
    snprintf(e.players[0], sizeof e.players[0], "%s", a);
    snprintf(e.players[1], sizeof e.players[1], "%s", b);
    e.likes = likes;
    e.views = views;
    return e;
}
// Clip i gets the id "clip-i", so an id in an assertion also tells the clip's original place.
// `count` must not exceed the size of `entries`; the tests use at most ten.
KrvQuelmCatalog Catalogue(int count, int state = 1) {
    KrvQuelmCatalog c{};
    c.state = state;
    c.count = count;
    for (int i = 0; i < count; i++) {
        const std::string id = "clip-" + std::to_string(i);
        c.entries[i] = Clip(id.c_str());
    }
    return c;
}

// Puts the real page code between fakes on every side. The neighbour tables are members because
// their addresses are handed to the code under test, and they have to stay valid until TearDown
// takes them back.
class CatalogueTest : public ::testing::Test {
protected:
    // The order matters: the resets come first, then w is renewed, then each table is built and
    // installed, and the screen is opened last. Hub() and Ops() copy the tables in force when they
    // run, so they must not run while fakes of an earlier pass are still installed.
    void SetUp() override {
        TestMem_MapGameRegions();
        PortMko_ResetForTest();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        // The pad is global, so a button left by an earlier test would otherwise count as pressed
        // here.
        memset(gPad, 0, sizeof gPad);
        w = World{};
        Mk_CatalogueResetForTest();
        hub = Hub();
        PortMko_SetNeighboursForTest(&hub);
        front = Test_QuietFront();
        Mk_SetFrontNeighboursForTest(&front);
        ops = Ops();
        Mk_SetQuelmOpsForTest(&ops);
        kit = Kit();
        Mk_SetDrawKitForTest(&kit);
        Mk_SetSoundForTest([](s32 id) { w.sounds.push_back(id); });
        Mk_SetSayForTest([](const char *text, int flags) { w.said.emplace_back(text, flags); });
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kKit);
        // Opened only after the fakes are installed, so whatever opening asks for is answered by
        // them.
        m = PortMko_OpenForTest();
        ASSERT_NE(m, nullptr);
    }
    // Passing null takes each fake out before the fixture's tables go away. Two table tests also
    // call this by hand between rows, so it has to work as one half of a pair that may be repeated
    // within a test.
    void TearDown() override {
        Mk_SetSayForTest(nullptr);
        Mk_SetSoundForTest(nullptr);
        Mk_SetDrawKitForTest(nullptr);
        Mk_SetQuelmOpsForTest(nullptr);
        Mk_SetFrontNeighboursForTest(nullptr);
        PortMko_SetNeighboursForTest(nullptr);
        Ps_SetNeighboursForTest(nullptr);
        Ps_ResetForTest();
        Mk_CatalogueResetForTest();
        PortMko_ResetForTest();
    }
    // One live frame of the catalogue page with `pressed` buttons (and `repeat` directions).
    void Frame(u32 pressed = 0, u32 repeat = 0) {
        // Button presses and direction repeats are separate pad fields; the selection tests send
        // directions through the second.
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat;
        Mk_ReplaysUpdate(1);
        // Input lasts for one frame. Clearing it keeps code called outside Frame(), such as
        // Draw(), from seeing the same press.
        gPad[0].gamePressed = gPad[0].gameRepeat = 0;
    }
    // Empties the records first, so Shown() and Sprites() speak only of the latest drawing. Shapes
    // and texts are two separate passes, and a test needs both to see a whole page.
    void Draw() {
        w.texts.clear();
        w.sprites.clear();
        Ps_PromptsClear();
        Mk_PageShapes();
        Mk_PageTexts();
    }
    // The whole string of one text call must match. A part of a longer line does not count.
    bool Shown(const std::string &text) const {
        for (const Drawn &d : w.texts)
            if (d.text == text) return true;
        return false;
    }
    int Sprites(int id) const {
        int n = 0;
        for (const SpriteCall &s : w.sprites) n += s.id == id;
        return n;
    }
    MkoNeighbours hub{};
    MkFrontNeighbours front{};
    MkQuelmOps ops{};
    MkDrawKit kit{};
    // Set again by every SetUp, so a pointer kept from before a TearDown and SetUp pair must not
    // be used.
    MkoScreen *m = nullptr;
};

// ---- selection, refresh, likes and fetches ----

TEST_F(CatalogueTest, TheSelectionMovesOverTwoGroupsOfFive) {
    // Clips lie in groups of five: slots 0 to 2 on the upper line, 3 and 4 on the lower. Clip 7 is
    // therefore slot 2 of the second group, and down leads to slot 4, clip 9, or to the last clip
    // if the list is shorter. `n` is the number of clips and `from` the selection before the move.
    struct Row {
        s32 n, from;
        u32 pressed, repeat;
        s32 want;
    };
    const Row rows[] = {
        {10, 3, 0, kGameUp, 1},     // lower line to upper line
        {6, 4, kGameR1, 0, 5},      // the other group has only clip 5
        {7, 3, kGameR1, 0, 6},      // past the list: its last clip
        {4, 1, kGameR1, 0, 1},      // no second group: the selection stays
        {10, 7, 0, kGameDown, 9},   // slot 2 of the second group to slot 4
        {8, 7, 0, kGameDown, 7},    // slot 4 is past the list: the last clip
        {10, 6, kGameL1, 0, 1},     // back to the first group keeping the slot
        {10, 0, 0, kGameLeft, 9},   // left wraps round
        {10, 9, 0, kGameRight, 0},  // right wraps round
    };
    for (const Row &r : rows) {
        // The call returns a reference to the page's own selection, so assigning to it places the
        // cursor without any input.
        Mk_QuelmTubeRow() = r.from;
        w.sounds.clear();
        gPad[0].gamePressed = r.pressed;
        gPad[0].gameRepeat = r.repeat;
        // Called directly, not through Frame(), so the number of clips comes from the row and no
        // catalogue has to be loaded.
        Mk_QuelmTubeMove(r.n);
        EXPECT_EQ(Mk_QuelmTubeRow(), r.want) << r.n << " clips from " << r.from;
        // Sound 0 is heard once when the selection changes, and nothing is heard when the move
        // leaves it where it was.
        EXPECT_EQ(w.sounds, r.want != r.from ? std::vector<s32>{0} : std::vector<s32>{}) << r.n << " from " << r.from;
    }
}

TEST_F(CatalogueTest, ARefreshKeepsTheClipAndMalformedEntriesAreSkipped) {
    m->mode = MKO_PAGE_REPLAYS;
    w.catalog = Catalogue(3);
    // The first frame brings the catalogue into the page; only then do the two steps to the right
    // have clips to move over.
    Frame();
    Frame(0, kGameRight);
    Frame(0, kGameRight);
    ASSERT_EQ(Mk_QuelmTubeRow(), 2);
    // A new clip in front, one without an id and one whose id fills its field without an end.
    KrvQuelmCatalog next{};
    next.state = 1;
    next.count = 6;
    next.entries[0] = Clip("new");
    next.entries[1] = Clip("");
    next.entries[2] = Clip("clip-0");
    // All bytes of the id are filled, so it has no terminator. Such an entry is dropped, since its
    // id cannot be read as a string.
    memset(next.entries[3].id, 'x', sizeof next.entries[3].id);
    next.entries[4] = Clip("clip-1");
    next.entries[5] = Clip("clip-2");
    // An endless name, unlike an endless id, does not cost the clip its place: the name is cut and
    // the entry stays.
    memset(next.entries[5].players[0], 'n', sizeof next.entries[5].players[0]);
    w.catalog = next;
    Frame();
    const KrvQuelmCatalog &cat = Mk_QuelmTubeCatalog();
    // Of the six entries the second and fourth are dropped, which leaves new, clip-0, clip-1 and
    // clip-2.
    ASSERT_EQ(cat.count, 4);
    // The selection follows the clip's id and not its index: clip-2 was at 2 and is now at 3,
    // behind the new clip.
    EXPECT_EQ(Mk_QuelmTubeRow(), 3);
    EXPECT_STREQ(cat.entries[3].id, "clip-2");
    // The last byte of the field is given up for the terminator.
    EXPECT_EQ(strlen(cat.entries[3].players[0]), sizeof cat.entries[3].players[0] - 1);
    // A count beyond the ten tiles is cut; square likes the selected clip.
    w.catalog.count = 500;
    Frame(kGameSquare);
    EXPECT_EQ(w.likes, std::vector<std::string>{"clip-2+"});
}

TEST_F(CatalogueTest, CrossFetchesAndTriangleDuringTheFetchCancelsIt) {
    m->mode = MKO_PAGE_REPLAYS;
    w.catalog = Catalogue(2);
    Frame();
    // World starts takeState at 1, so the fetch begun here stays pending through the frames that
    // follow.
    Frame(kGameCross);
    EXPECT_EQ(w.fetched, std::vector<std::string>{"clip-0"});
    EXPECT_EQ(Mk_QuelmTubeFetching(), 1);
    Frame(kGameCross | kGameRight);  // pending: no second fetch and no move
    EXPECT_EQ(w.fetched.size(), 1u);
    EXPECT_EQ(Mk_QuelmTubeRow(), 0);
    // One press does three things: it cancels the service's fetch, ends the page's waiting state
    // and returns to the hub page.
    Frame(kGameTriangle);
    EXPECT_EQ(w.cancels, 1);
    EXPECT_EQ(Mk_QuelmTubeFetching(), 0);
    EXPECT_EQ(m->mode, MKO_PAGE_HUB);
}

TEST_F(CatalogueTest, AFailedCatalogueIsAskedAgainByCross) {
    m->mode = MKO_PAGE_REPLAYS;
    w.catalog = Catalogue(0, -1);
    Frame();
    // Opening the page asks for the listing without forcing a refresh, even when the answer is a
    // failure.
    EXPECT_EQ(w.refreshes, 0);
    Frame(kGameCross);
    // With no clip to open, cross asks for the listing again instead of starting a fetch.
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_TRUE(w.fetched.empty());
    Draw();
    EXPECT_EQ(Sprites(MKO_QUELM_CRT), 0);
    EXPECT_TRUE(Shown("The replay service does not answer."));
}

TEST_F(CatalogueTest, AFetchedRecordIsPlayedOnlyWhenItPassesTheChecks) {
    auto record = std::make_unique<KrvQuelmReplay>();
    // `state` is what the service reports, `ready` whether it then has a record to hand over.
    // `prepare` at -1 keeps the battle's own check, while 1 puts in one that accepts.
    struct Row {
        const char *what;
        int state;
        bool ready;
        int prepare;
        bool leaves;
    };
    const Row rows[] = {
        {"the battle refuses the record", 2, true, -1, false},
        {"the fetch failed", -1, false, 1, false},
        {"ready, then nothing to take", 2, false, 1, false},
        {"a record that passes", 2, true, 1, true},
    };
    for (const Row &r : rows) {
        // Each row needs a screen that is not yet leaving and fresh counters, so the fixture is
        // rebuilt by hand inside the one test.
        TearDown();
        SetUp();
        memset(record.get(), 0, sizeof *record);
        record->frames = 29;  // too short: the battle's check refuses it
        snprintf(record->hud.names[0], sizeof record->hud.names[0], "Ana");
        // Fills the second name to its last byte, so only a page that ends it can pass it on as a
        // string.
        memset(record->hud.names[1], 'b', sizeof record->hud.names[1]);
        w.record = r.ready ? record.get() : nullptr;
        if (r.prepare >= 0) {
            ops.prepare = [](const KrvQuelmReplay *) { return 1; };
            Mk_SetQuelmOpsForTest(&ops);
        }
        m->mode = MKO_PAGE_REPLAYS;
        w.catalog = Catalogue(1);
        Frame();
        Frame(kGameCross);
        // Measured while the fetch is pending. Whatever the next frame allocates to receive the
        // record must be given back by its end, on success as well as on each kind of failure.
        const u32 used = Heap_GetUsedSize();
        // Changed only after the fetch has started, so the outcome arrives in the next frame.
        w.takeState = r.state;
        Frame();
        EXPECT_EQ(Heap_GetUsedSize(), used) << r.what << ": the record is freed";
        EXPECT_EQ(Mk_QuelmTubeFetching(), 0) << r.what;
        EXPECT_EQ(m->leaving, r.leaves ? 1 : 0) << r.what;
        // The hub's result travels in `train`; it stays 0 when the page is not left.
        EXPECT_EQ(m->train, r.leaves ? MKO_RESULT_REPLAY : 0) << r.what;
        EXPECT_EQ(w.viewed, r.leaves ? 1 : 0) << r.what;
        EXPECT_EQ(w.viewerBegins, r.leaves ? 1 : 0) << r.what;
        if (r.leaves) {
            EXPECT_EQ(w.viewerNames[0], "Ana");
            EXPECT_EQ(w.viewerNames[1].size(), sizeof record->hud.names[1] - 1) << "a name is cut, not read past";
            EXPECT_EQ(m->note, 0);
        } else {
            // A refused record, a failed fetch and an empty take end alike: the page stays open
            // and shows the same line.
            EXPECT_STREQ(m->noteLine, "Could not open this replay.") << r.what;
        }
    }
}

// ---- drawing ----

TEST_F(CatalogueTest, TilesShowTheSelectedGroupWithPreviewsAndBadges) {
    m->mode = MKO_PAGE_REPLAYS;
    // Seven clips put only 5 and 6 in the second group, so two tiles are expected there and not
    // five.
    w.catalog = Catalogue(7);
    w.catalog.entries[5].hasPreview = 1;
    // Clip 6 has a preview, but its slot state stays 0, so its tile must show the loading text and
    // not a picture.
    w.catalog.entries[6].hasPreview = 1;
    w.catalog.entries[6].likes = 41;
    w.previewStates[5] = 1;  // ready
    Frame();
    Mk_QuelmTubeRow() = 5;
    Draw();
    EXPECT_EQ(Sprites(MKO_QUELM_CRT), 2) << "clips 5 and 6";
    // The preview of clip i is drawn as sprite 66 + i, numbered by its place in the catalogue and
    // not by its slot in the group.
    EXPECT_EQ(Sprites(66 + 5), 1) << "clip 5's preview";
    EXPECT_EQ(Sprites(66 + 6), 0);
    EXPECT_TRUE(Shown("Loading preview")) << "clip 6's preview is loading";
    EXPECT_TRUE(Shown("41"));
    bool topRow = false;
    for (const SpriteCall &s : w.sprites)
        if (s.id == MKO_QUELM_CRT && s.x0 == 182 && s.y0 == 89) topRow = true;
    EXPECT_TRUE(topRow) << "clip 6 in the top row's second column";
    // A clip without a preview.
    Mk_QuelmTubeRow() = 0;
    Draw();
    EXPECT_TRUE(Shown("No preview"));
    // The now-playing line names the selected clip's players, an empty name as the player's number.
    w.catalog.entries[0].players[1][0] = 0;
    // The page works on its own copy, so the emptied name is seen only after another frame.
    Frame();
    // The caption is called on its own, not through Draw(), so older texts have to be cleared by
    // hand.
    w.texts.clear();
    EXPECT_EQ(Mk_NowPlayingCaption(), 1);
    EXPECT_TRUE(Shown("Ana"));
    EXPECT_TRUE(Shown("Player 2"));
}

// The hub page copies a fresh catalogue as it opens this page, and the page draws in that frame.
TEST_F(CatalogueTest, ACatalogueCopiedInRawIsCleanedBeforeItIsDrawn) {
    m->mode = MKO_PAGE_REPLAYS;
    // Writing through this reference goes past the copying and cleaning that Frame() causes, so
    // the drawing itself must make the data fit to read.
    KrvQuelmCatalog &cat = Mk_QuelmTubeCatalog();
    cat = Catalogue(10);
    cat.count = 5000;
    memset(cat.entries[0].id, 'x', sizeof cat.entries[0].id);
    memset(cat.entries[1].players, 'n', sizeof cat.entries[1].players);
    Mk_QuelmTubeRow() = 8;
    Draw();
    // The count of 5000 is first held to the ten entries, then the entry with the endless id is
    // dropped, which leaves nine. Row 8 is the last of them.
    EXPECT_EQ(cat.count, 9);
    EXPECT_EQ(Mk_NowPlayingCaption(), 1);
    char a[100], b[100];
    EXPECT_EQ(Mk_QuelmTubeSelectedNames(a, b, sizeof a), 1);
    EXPECT_STREQ(a, "Ana");
    Mk_QuelmTubeRow() = 9;
    EXPECT_EQ(Mk_NowPlayingCaption(), 0) << "past the nine whole clips";
}

TEST_F(CatalogueTest, TheRecordingSelectionActsOnlyInRenderTests) {
    m->mode = MKO_PAGE_REPLAYS;
    w.catalog = Catalogue(10);
    Frame();
    // The recording stays 55 frames on a clip, so frame 275 is the first one of clip 5.
    m->frames = 5 * 55;
    Test_SetSwitches({"KRV_QUELM_TUBE_VIDEO=1"});
    Draw();
    // The video switch alone must leave the selection where the user put it.
    EXPECT_EQ(Mk_QuelmTubeRow(), 0);
    Test_SetSwitches({"KRV_QUELM_TUBE_VIDEO=1", "KRV_RENDER_TEST=1"});
    Draw();
    EXPECT_EQ(Mk_QuelmTubeRow(), 5);
    // The demonstration: ten clips of the clip picture without the catalogue; past frame 290 the
    // recording likes the sixth clip (48 - 15 likes, and one).
    w.catalog = Catalogue(0, -1);
    Frame();
    // 300 / 55 gives 5 in whole numbers, so the selection is still on the sixth clip, and frame
    // 290 has passed.
    m->frames = 300;
    Test_SetSwitches({"KRV_QUELM_TUBE_VIDEO=1", "KRV_RENDER_TEST=1", "KRV_QUELM_TUBE_PREVIEW=1"});
    Draw();
    // Drawn a second time to show that the like is given once: 33 and one is 34, while a like on
    // each drawing would make 35.
    Draw();
    EXPECT_EQ(Mk_QuelmTubeRow(), 5);
    // Only the selected group of five is drawn, although the demonstration has ten clips.
    EXPECT_EQ(Sprites(MKO_QUELM_CLIPS), 5);
    EXPECT_TRUE(Shown("Demonstration"));
    EXPECT_TRUE(Shown("34"));
    EXPECT_TRUE(Shown(std::to_string(352 - 17 * 9)));
}

TEST_F(CatalogueTest, TheProfileShowsTheCollectionAsTokens) {
    m->mode = MKO_PAGE_PROFILE;
    w.ranked.state = 1;
    snprintf(w.ranked.season, sizeof w.ranked.season, "S1");
    w.ranked.zorvanes = 2;
    Draw();
    EXPECT_EQ(Sprites(545), 1);
    EXPECT_EQ(Sprites(546), 1);
    // Tokens held are sprites 544 + n for n from 1, and 544 itself stands for one not held. With
    // two held, 545 and 546 appear once and 544 fills the other five places.
    EXPECT_EQ(Sprites(544), 5);
    EXPECT_TRUE(Shown("Collection: 2/7"));
    w.ranked.zorvanes = 99;  // out of range: all seven
    Draw();
    EXPECT_EQ(Sprites(544), 0);
    // 99 is held to 7, so the last token is 544 + 7 = 551 and no empty one remains.
    EXPECT_EQ(Sprites(551), 1);
    w.ranked.season[0] = 0;
    w.ranked.state = -1;
    Draw();
    EXPECT_TRUE(Shown("Ranked service unavailable"));
}

TEST_F(CatalogueTest, TheGlobalTopNumbersItsRowsByPage) {
    m->mode = MKO_PAGE_RANKED;
    m->rankedPage = 1;
    w.ranked.state = 1;
    w.ranked.topState = 1;
    w.ranked.count = 5;
    // The page counts from 0 with five rows each: the first number is 4 * 5 + 1 = 21, and the
    // footer shows page 5.
    w.ranked.page = 4;
    w.ranked.pages = 20;
    for (int i = 0; i < 5; i++) {
        snprintf(w.ranked.top[i].name, sizeof w.ranked.top[i].name, "P%d", i);
        w.ranked.top[i].rating = 1000 - i;
    }
    w.ranked.top[1].zorvanes = 3;
    Draw();
    for (int i = 0; i < 5; i++) EXPECT_TRUE(Shown(std::to_string(21 + i) + ". P" + std::to_string(i))) << i;
    EXPECT_TRUE(Shown("Page 5/20"));
    EXPECT_EQ(Sprites(547), 1) << "the second row's three-mark token";
}

TEST_F(CatalogueTest, RuleBlocksAreWrappedAgainOnlyForANewLanguageOrShape) {
    const char *text =
        "Wins earn +13, +15, +17... A normal defeat ends your streak and costs 1 to 32 points based "
        "on both ratings, down to zero.";
    // Returns the height at which the next block can start, so blocks can be stacked without
    // knowing how many lines each one took.
    const f32 y = Mk_RankedRuleBlock(0, "Points and streaks", text, f32::fromInt(108));
    EXPECT_EQ(Mk_RankedRuleWrapsForTest(), 1);
    std::vector<std::string> lines;
    for (const Drawn &d : w.texts)
        if (d.raw) lines.push_back(d.text);
    ASSERT_GE(lines.size(), 2u);
    for (const std::string &l : lines) {
        // 244 units is the text width, with twelve characters of 6 units allowed on top. That
        // makes 316 units, or at most 52 characters in a line.
        EXPECT_LE(static_cast<int>(l.size()) * 6, 244 + 6 * 12) << l;
        EXPECT_NE(l.front(), ' ') << l;
    }
    EXPECT_EQ(Host(y), 108 + 18 + 14 * static_cast<float>(lines.size()) + 10);
    Mk_RankedRuleBlock(0, "Points and streaks", text, f32::fromInt(108));
    EXPECT_EQ(Mk_RankedRuleWrapsForTest(), 1) << "same text, language and shape";
    w.aspect = 1778;
    Mk_RankedRuleBlock(0, "Points and streaks", text, f32::fromInt(108));
    EXPECT_EQ(Mk_RankedRuleWrapsForTest(), 2) << "a new shape";
    w.translatedPrefix = "[es] ";
    Mk_RankedRuleBlock(0, "Points and streaks", text, f32::fromInt(108));
    // Drawn twice in the new language, so a block that wrapped on every call would bring the count
    // to 4.
    Mk_RankedRuleBlock(0, "Points and streaks", text, f32::fromInt(108));
    EXPECT_EQ(Mk_RankedRuleWrapsForTest(), 3) << "a new language, once";
    // A text with no space to break at is cut into whole lines, never past the seventh.
    const std::string wall(2000, 'w');
    w.texts.clear();
    // Uses another block number, so the lines wrapped for block 0 cannot be taken for this text.
    Mk_RankedRuleBlock(1, "Fair play", wall.c_str(), f32::fromInt(108));
    int raw = 0;
    for (const Drawn &d : w.texts) raw += d.raw;
    EXPECT_EQ(raw, 7);
}

// ---- captions ----

PortLobbyView Bracket16(int owner) {
    PortLobbyView v{};
    v.state = 2;
    v.mode = 1;
    v.tour = 1;
    v.owner = owner;
    v.tourSize = 16;
    // -1 means none here, and 0 would not do, since 0 is a valid match number.
    v.tourOn = v.tourChoose = -1;
    v.tourCur = 12;
    v.tourMe = -1;
    // The sides hold player places, which index tourName. Match 12 is therefore place 3, Kiro,
    // against place 9, Lun.
    v.tourA[12] = 3;
    v.tourB[12] = 9;
    snprintf(v.tourName[3], sizeof v.tourName[3], "Kiro");
    snprintf(v.tourName[9], sizeof v.tourName[9], "Lun");
    return v;
}

TEST_F(CatalogueTest, EachPageHasItsCaption) {
    struct Row {
        const char *what;
        s32 page;
        // Runs after the page is set and all state is fresh, so a row states only what differs
        // from a newly opened screen.
        void (*set)(MkoScreen *m);
        std::string want;
    };
    const Row rows[] = {
        {"private room", MKO_PAGE_SEARCHING, [](MkoScreen *m) { m->host = 1; },
         "Your private room is open. Share its code; your rival must choose Join Room and enter it. Quick Match does "
         "not use room codes."},
        {"bracket owner", MKO_PAGE_TOURNAMENT, [](MkoScreen *) { Mk_LobbyViewNow() = Bracket16(1); },
         "Next: Kiro vs Lun (Semifinal). Start it when both are here!"},
        {"bracket member", MKO_PAGE_TOURNAMENT, [](MkoScreen *) { Mk_LobbyViewNow() = Bracket16(0); },
         "Next: Kiro vs Lun (Semifinal). The owner starts it."},
        {"dropped side", MKO_PAGE_TOURNAMENT,
         [](MkoScreen *) {
             Mk_LobbyViewNow() = Bracket16(1);
             // Indexed by player place and not by match: 9 is Lun, whose name the caption must
             // then give.
             Mk_LobbyViewNow().tourDrop[9] = 30;
         },
         "Next: Kiro vs Lun (Semifinal). Waiting for Lun to come back."},
        {"a match on", MKO_PAGE_TOURNAMENT,
         [](MkoScreen *) {
             Mk_LobbyViewNow() = Bracket16(1);
             // A match under way wins over the next one: tourCur still says 12, but the caption
             // must speak of match 0.
             Mk_LobbyViewNow().tourOn = 0;
             Mk_LobbyViewNow().tourA[0] = 3;
             Mk_LobbyViewNow().tourB[0] = 9;
         },
         "Now: Kiro vs Lun (Round of 16)."},
        {"unknown side", MKO_PAGE_TOURNAMENT,
         [](MkoScreen *) {
             Mk_LobbyViewNow() = Bracket16(1);
             Mk_LobbyViewNow().tourB[12] = -1;
         },
         "Waiting for the next match..."},
        {"champion", MKO_PAGE_TOURNAMENT,
         [](MkoScreen *) {
             Mk_LobbyViewNow() = Bracket16(1);
             Mk_LobbyViewNow().tour = 2;
             Mk_LobbyViewNow().tourChamp = 3;
         },
         "Kiro is the champion! Congratulations! New Tournament draws another of the player places."},
        {"ready timer", MKO_PAGE_LOBBY,
         [](MkoScreen *) {
             Mk_LobbyViewNow() = Bracket16(0);
             // Place 9 is a side of match 12, so this viewer is one of the two players asked to
             // confirm.
             Mk_LobbyViewNow().tourMe = 9;
             Mk_LobbyViewNow().tourReadySeconds = 12;
         },
         "Confirm Ready within 12 s"},
        {"tag setup row beyond the table", MKO_PAGE_TAG,
         [](MkoScreen *m) {
             m->tagSection = TAG_ONLINE;
             m->tagSetup = 1;
             m->tagCur = 12;
         },
         "Choose team battles or Free for All with up to ten fighters."},
        {"hub row", MKO_PAGE_HUB, [](MkoScreen *m) { m->hubCur = 8; }, "Watch the best fights of the last 24 hours."},
        {"catalogue without a clip", MKO_PAGE_REPLAYS, [](MkoScreen *) {},
         "Watch the featured fights of the last 24 hours. The listing is renewed on Sunday at 23:59 (Argentina time)."},
        {"catalogue clip", MKO_PAGE_REPLAYS,
         [](MkoScreen *) {
             Mk_QuelmTubeCatalog() = Catalogue(2);
             // The doubled signs store the name as the plain characters %s%n. They must reach the
             // caption as text and never be read as conversions.
             snprintf(Mk_QuelmTubeCatalog().entries[0].players[1], 97, "%%s%%n");
         },
         "Enjoy the fight of Ana against %s%n!"},
        {"fighter page's combat view", MKO_PAGE_TAG_FIGHTERS,
         [](MkoScreen *) {
             Mk_TagStateForTest().fighterPage = 1;
             Mk_TagStateForTest().healthRow = 1;
         },
         "Boss preset: no flinching, 150% damage dealt and 50% damage received. Health is set separately."},
        {"fighter page's health view", MKO_PAGE_TAG_FIGHTERS, [](MkoScreen *) { Mk_TagStateForTest().healthRow = 0; },
         "Choose a fighter slot to edit. Each slot has its own health settings."},
        {"herbs row", MKO_PAGE_TAG_RECOVERY, [](MkoScreen *) { Mk_TagStateForTest().recoveryRow = 8; },
         "Set the number of Tovari Herbs each fighter can use. Hold L2 and press SELECT to heal."},
        {"training row", MKO_PAGE_TRAINING, [](MkoScreen *) { Mk_TagStateForTest().practiceRow = 2; },
         "Learn Rar Aver mechanics, then try them in battle."},
        {"rooms page's second row", MKO_PAGE_ROOMS, [](MkoScreen *) { Mk_RoomMenuRow() = 1; },
         "Enter the code shared by the host."},
        {"room access open row", MKO_PAGE_ROOM_ACCESS, [](MkoScreen *) { Mk_PrivacyRow() = 1; },
         "Anyone can find and join this room."},
        {"unknown page", 40, [](MkoScreen *) {}, ""},
    };
    for (const Row &r : rows) {
        TearDown();
        SetUp();
        // The rows write to tag and lobby state that lives outside the screen `m`, so it is reset
        // as well; otherwise a row could inherit the bracket of the one before.
        Mk_TagResetForTest();
        Mk_LobbyResetForTest();
        m->mode = r.page;
        r.set(m);
        EXPECT_EQ(std::string(Mk_Help()), r.want) << r.what;
    }
}

// A translation fills the caption only when it asks for the English conversions; names stay data.
TEST_F(CatalogueTest, ComposedCaptionsTakeOnlyTranslationsWithTheEnglishConversions) {
    struct Row {
        const char *translation;
        std::string want;
    };
    // Only the first translation has the two %s of the English line and is used. The others have
    // too many conversions, the wrong kind or too few, and each falls back to English, because
    // filling them would read arguments that were not passed.
    const Row rows[] = {
        {"\xC2\xA1"
         "Disfrut\xC3\xA1 de %s contra %s!",
         "\xC2\xA1"
         "Disfrut\xC3\xA1 de Ana contra %n!"},
        {"%s %s %s %n", "Enjoy the fight of Ana against %n!"},
        {"%d contra %d", "Enjoy the fight of Ana against %n!"},
        {"%s", "Enjoy the fight of Ana against %n!"},
    };
    // Static, so that the lambda below can read it without a capture and still serve as a plain
    // function pointer.
    static const char *sTranslation;
    for (const Row &r : rows) {
        sTranslation = r.translation;
        MenuTranslation_LineForTest([](const char *english) -> const char * {
            // Only this one line gets a translation. Null for any other text means that there is
            // none.
            return strcmp(english, "Enjoy the fight of %s against %s!") == 0 ? sTranslation : nullptr;
        });
        m->mode = MKO_PAGE_REPLAYS;
        Mk_QuelmTubeCatalog() = Catalogue(1);
        snprintf(Mk_QuelmTubeCatalog().entries[0].players[1], 97, "%%n");
        EXPECT_EQ(std::string(Mk_Help()), r.want) << r.translation;
    }
    // Taken out at the end of the test, so that later tests do not go on calling this lookup.
    MenuTranslation_LineForTest(nullptr);
}

TEST_F(CatalogueTest, AnUnknownPageShowsNoFooterText) {
    m->mode = 40;
    // The footer is given the real caption code, so an unknown page's empty caption runs through
    // the whole drawing.
    hub.help = Mk_Help;
    PortMko_SetNeighboursForTest(&hub);
    Mk_Draw();
    EXPECT_EQ(w.boxTexts, 1);
    // The footer call is still made once, but with null in place of an empty string.
    EXPECT_EQ(w.boxNull, 1);
}

// ---- speech ----

TEST_F(CatalogueTest, TheHubSaysPagesFocusTypedTextsNoticesAndLobbyLines) {
    using Said = std::vector<std::pair<std::string, int>>;
    // Runs one frame of speech and returns a copy of what was said in it. The frame counter must
    // move on, since frame 0 makes the page be announced anew.
    auto step = [&] {
        w.said.clear();
        Mk_Speech();
        m->frames++;
        return w.said;
    };
    m->hubCur = 0;
    // The page title and its focused item come as one text with flag 1. Notices and lobby lines
    // further down carry flag 0.
    EXPECT_EQ(step(), (Said{{"Morvast Kelvoro Online. Quick Match", 1}}));
    m->mode = MKO_PAGE_QUICK;
    m->qkCur = 2;
    EXPECT_EQ(step(), (Said{{"Quick Match. Search", 1}}));
    EXPECT_EQ(step(), Said{}) << "once";
    m->qkCur = 1;
    EXPECT_EQ(step(), (Said{{"Region: AUTO", 1}})) << "a move says only the new focus";
    // The code, spelled.
    m->mode = MKO_PAGE_JOIN_CODE;
    m->keyRow = 0;
    m->keyCol = 0;
    // Takes the words spoken on entering the page, so the next step holds only what the changed
    // code causes.
    step();
    strcpy(m->code, "A");
    EXPECT_EQ(step(), (Said{{"Code: A", 1}}));
    strcpy(m->code, "AB");
    // The letters are set apart by spaces so that they are read one by one and not as a word.
    EXPECT_EQ(step(), (Said{{"Code: A B", 1}}));
    // The nickname's last letter deleted.
    m->mode = MKO_PAGE_NICKNAME;
    strcpy(m->typed, "Z");
    step();
    m->typed[0] = 0;
    EXPECT_EQ(step(), (Said{{"Name: empty", 1}}));
    // A notice, queued once.
    Mk_Note("Could not open this replay.");
    EXPECT_EQ(step(), (Said{{"Could not open this replay.", 0}}));
    EXPECT_EQ(step(), Said{});
    m->note = 0;
    step();
    // A new lobby line with its sender; a line heard before is not said again.
    m->mode = MKO_PAGE_LOBBY;
    // A reference to the live view: the fields filled in below are what the speech reads, without
    // any network update.
    PortLobbyView &v = Mk_LobbyViewNow();
    v = PortLobbyView{};
    v.state = 2;
    v.slots = 4;
    v.logCount = 1;
    v.logTotal = 5;
    snprintf(v.logName[0], sizeof v.logName[0], "Mia");
    // Stored as "hi %s", which must be spoken just so; a player's text is data and not a format.
    snprintf(v.logText[0], sizeof v.logText[0], "hi %%s");
    const Said entered = step();
    // The page comes first and the line with its sender second, so a listener knows the place
    // before the talk.
    ASSERT_EQ(entered.size(), 2u);
    EXPECT_EQ(entered[1], (std::pair<std::string, int>{"Mia: hi %s", 0}));
    EXPECT_EQ(step(), Said{});
}

TEST_F(CatalogueTest, TheFirstFrameAlwaysSaysThePage) {
    m->mode = MKO_PAGE_REPLAYS;
    Mk_Speech();
    w.said.clear();
    // Page and focus are the same as in the call before, so only the zero frame count can cause
    // the repeat.
    m->frames = 0;  // the hub opened again on the same page
    Mk_Speech();
    ASSERT_EQ(w.said.size(), 1u);
    EXPECT_EQ(w.said[0].first, "Quelm Tube. Name: Tester");
}

}  // namespace
