// The online hub's room, lobby and tournament pages over scripted lobby snapshots, a recorder of
// the lobby commands and fake online services, with the screen kit on a recording packet buffer:
// joining by address, the create page's steps, the lobby's buttons, focus, starts and notes, the
// news that moves players to the bracket, the host address, the lobby texts, the places and
// pop-ups, the bracket's pages, geometry and buttons, and the snapshot's bounds.
#include <bit>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/hub/mko_keypad.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/online_text.h"
#include "port/netplay/net_lobby.h"
#include "port/online/room_discovery.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// Reinterprets the bits of the menu's own float type as a host float without converting or
// rounding, so the geometry tests can compare with EXPECT_EQ on exact values.
float Host(f32 v) { return std::bit_cast<float>(v.bits); }

// ---- the kit: sprites and text lines recorded ----
struct Sprite {
    // The id is whatever End cuts out of the packet, and it is compared with kit constants such as
    // MKO_KIT_SEL. The corners are in screen units, after Sx and Sy have removed the coordinate
    // offset.
    int id;
    float x0, y0, x1, y1;
    int alpha;
};
// Both recordings grow across frames until Draw or SetUp clears them, so a check on drawn content
// has to follow a Draw of its own.
std::vector<Sprite> gSprites;
std::vector<std::string> gTexts;
// One buffer serves every packet: Begin hands out the place after the first quadword and End
// returns the start again, so each packet overwrites the one before. End therefore has to copy
// what it needs at once. 64 quadwords is also the limit for a single packet.
alignas(16) GsQword sBlock[64];
GsQword *Begin() { return sBlock + 1; }
// The low 16 bits hold x in sixteenths of a unit, offset by 0x7000. For example 0x7100 gives 0x100
// / 16 = 16.0. The int cast comes before the subtraction so that points left of the origin turn
// out negative instead of wrapping.
float Sx(u64 xyz) { return static_cast<float>(static_cast<int>(xyz & 0xFFFF) - 0x7000) / 16.0f; }
// Y sits in the next 16 bits with its own offset, 0x7200, so a raw 0x7D00 becomes 0xB00 / 16 =
// 176.0, the height of the bracket's centre line.
float Sy(u64 xyz) { return static_cast<float>(static_cast<int>((xyz >> 16) & 0xFFFF) - 0x7200) / 16.0f; }
// Takes a finished packet from the kit and keeps it if it has the shape of a textured sprite.
// Anything else is dropped without a record, so a change to the kit's sprite layout would leave
// gSprites empty rather than fail here.
GsQword *End(GsQword *end) {
    const GsQword *q = sBlock + 1;
    // Ten quadwords with this register list mark a sprite: the colour is in q[6], the texture word
    // in q[7] and the two corners in the upper halves of q[8] and q[9]. The length is tested
    // first, so q[5] is read from a packet known to reach that far.
    if (end - q == 10 && q[5].d[1] == 0x535306E1)
        gSprites.push_back({static_cast<int>((q[7].d[0] >> 37) & 0x3FFF), Sx(q[8].d[1]), Sy(q[8].d[1]), Sx(q[9].d[1]),
                            Sy(q[9].d[1]), static_cast<int>(q[6].d[0] >> 24)});
    return sBlock;
}
// Records the line and answers with an id that grows by one per request: 256 for the first, 257
// for the next. Both text id slots of kKit share it, so a line requested through either one counts
// as drawn.
int TextId(const char *text, int) {
    gTexts.push_back(text);
    return 255 + static_cast<int>(gTexts.size());
}
// Each byte is 1000 wide, so "PORT" measures 4000. Widths depend on nothing but length, which
// makes line wrapping predictable; an accented UTF-8 letter counts once per byte.
int Measure(const char *text, int) { return 1000 * static_cast<int>(strlen(text)); }
// Filled by position, so the entries have to stay in the order of PsNeighbours. Many share a
// signature, and two swapped ones would still compile.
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
    [](int, int what) {
        // The metrics by selector: 10000 for 0 and 1, 1000 for 2, 800 for 3 and zero for the rest.
        // They are the same for whatever text the first argument names.
        return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0;
    },
    [](int on) { return on; },
    [](const char *, char *, int) { return 0; },
    [](int) { return 0; },
    [](int, int) { return 0; },
    nullptr,  // textItems: asked item by item
};
// Looks for a whole line, not a part of one: "17-20 / 20" does not match "20". The text is
// compared as it was handed to the kit, after translation and filling.
bool Drew(const std::string &t) {
    for (const std::string &s : gTexts)
        if (s == t) return true;
    return false;
}

// ---- the services: a scripted snapshot, recorded commands ----
struct Cmd {
    // One lobby command with its two arguments. The defaulted comparison lets a test check a
    // command as a single value, as in Cmd{LOBBY_MOVE, 2, 1}.
    int what, a, b;
    bool operator==(const Cmd &) const = default;
};
// The state behind all the scripted services. They are plain function pointers made from lambdas
// without captures, so they can reach a test's data just through the global w. SetUp replaces it
// whole, which also empties the recordings.
struct World {
    // Tests edit this freely between frames; the menu sees the change at the next Take, which
    // Frame and Draw do on their own.
    PortLobbyView view{};
    std::vector<Cmd> done;
    std::vector<std::string> said, copied, notes;
    std::vector<int> sounds;
    std::map<std::string, int> saved;
    std::map<std::string, std::string> savedText;
    std::string joinHost;
    // Stays -1 until a join is requested, which is how the tests tell a refused address from a
    // joined one.
    int joinPort = -1;
    std::vector<int> create;  // byCode, port, battle, time, speed, rollback, delay, listed, tournament
    std::string lan = "192.168.1.20";
    // vanilla is the answer of the data check, where 0 refuses; startCode is the answer to
    // starting a room code, where -1 stands for a network that could not be opened.
    int ended = 0, tourExit = 0, vanilla = 1, cancels = 0, startCode = 0;
    std::string codeStarted;
    KrvPublicDirectory rooms{};
    std::vector<int> typed;
};
World w;

// Filled by position like kKit, so the order has to follow MkLobbyNeighbours. The empty entries
// are services whose calls no test checks.
const MkLobbyNeighbours kLobby = {
    [](int what, int a, int b) {
        w.done.push_back({what, a, b});
    },
    [](const char *text) { w.said.push_back(text); },
    [] { return w.ended; },
    [] {
        // Read once and cleared, so one exit from a tournament is reported to a single caller. The
        // ended value above is not cleared and repeats until a test changes it.
        const int e = w.tourExit;
        w.tourExit = 0;
        return e;
    },
    [] { return w.lan.c_str(); },
    [](int byCode, int port, int battle, int time, int speed, int rollback, int delay, int listed, int tournament) {
        // The arguments are stored in parameter order, then the snapshot goes to state 1, still
        // opening. Nothing here moves it on to state 2; a test that needs an open lobby sets that
        // itself.
        w.create = {byCode, port, battle, time, speed, rollback, delay, listed, tournament};
        w.view.state = 1;
        w.view.owner = 1;
        w.view.port = byCode ? 0 : port;
        return 1;
    },
    [](const char *address, int port) {
        // Joining also leaves the snapshot in state 1 but does not touch owner, which is 0 in a
        // fresh World, so the lobby page that follows is a member's.
        w.joinHost = address;
        w.joinPort = port;
        w.view.state = 1;
        return 1;
    },
    [](int, const char *code) {
        // The code is stored even when startCode reports a failure, so codeStarted shows that a
        // start was attempted, not that it worked.
        w.codeStarted = code;
        return w.startCode;
    },
    [](int, int) {},
    [](const char *) {},
    [](KrvPublicDirectory *out) { *out = w.rooms; },
    [](const char *text) { w.copied.push_back(text); },
    [] {},
    [] {},
    [](const char *) { return 0; },
    [] { return "no tag room"; },
    [](const char *name, int value) { w.saved[name] = value; },
    [](const char *name, const char *text) { w.savedText[name] = text; },
    [] {},
    [](s32) { return w.vanilla; },
    [] {
        // Hands out the scripted keys one per call and 0 once they run out. A single Frame can
        // take a whole line of typing, because the page keeps asking until it gets 0.
        if (w.typed.empty()) return 0;
        const int k = w.typed.front();
        w.typed.erase(w.typed.begin());
        return k;
    },
};

// Connects the menu to the scripted services and opens its record in m. Tests either call a menu
// function directly after Take, or go through Frame and Draw, which take the snapshot themselves.
class HubLobbyTest : public ::testing::Test {
protected:
    // Table tests also call this in their loops to start each row afresh, with no TearDown
    // between. It therefore has to undo a live record as well as build a new one, and m points to
    // a new record afterwards.
    void SetUp() override {
        TestMem_MapGameRegions();
        // The record of a case before goes before the heap is made anew.
        PortMko_ResetForTest();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        // The world is emptied before the services are installed and the record opened, so nothing
        // read during opening comes from the previous case.
        w = World{};
        gSprites.clear();
        gTexts.clear();
        memset(gPad, 0, sizeof gPad);
        Mk_LobbyResetForTest();
        // Starts from the neighbours in force and replaces the few these pages need scripted; the
        // others keep what PortMko_Neighbours returned.
        MkoNeighbours n = PortMko_Neighbours();
        n.lobbyView = [](PortLobbyView *out) {
            *out = w.view;
            // State 0 means there is no lobby, and the answer is then 0; opening, open and closed
            // all count as having one.
            return out->state != 0 ? 1 : 0;
        };
        n.lobbyCancel = [] { w.cancels++; };
        n.textMode = [](int) {};
        n.netName = [] { return "Tester"; };
        n.rollCan = [] { return 1; };
        n.speedStandard = [] { return 114; };
        n.communityClear = [] {};
        PortMko_SetNeighboursForTest(&n);
        Mk_SetLobbyNeighboursForTest(&kLobby);
        // The tests rely on two ids: 1 goes with an accepted action and 2 with a refusal.
        Mk_SetSoundForTest([](s32 id) { w.sounds.push_back(id); });
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kKit);
        m = PortMko_OpenForTest();
        ASSERT_NE(m, nullptr);
        // Place numbers start at 0, so "nothing picked up" has to be -1; a zero here would mean
        // the first place was being moved.
        m->lbPicked = -1;
    }
    // The services are taken away before the records behind them are reset, so no pointer to this
    // file's tables outlives the case.
    void TearDown() override {
        Mk_SetLobbyNeighboursForTest(nullptr);
        Mk_SetSoundForTest(nullptr);
        PortMko_SetNeighboursForTest(nullptr);
        PortMko_ResetForTest();
        Ps_SetNeighboursForTest(nullptr);
        Ps_ResetForTest();
    }
    // The snapshot as the page loop takes it.
    void Take() { Mk_LobbyTakeView(); }
    // One frame of the current page with these presses (and repeats).
    void Frame(u32 pressed, u32 repeat = 0) {
        // The snapshot is taken before the input is handled, as buttons and focus depend on it. A
        // lone press also counts as a repeat, while Frame(0, kGameDown) gives a held direction
        // without a press, which is what the stepping rows and lists listen to.
        Take();
        gPad[0].gamePressed = pressed;
        gPad[0].gameRepeat = repeat ? repeat : pressed;
        Ps_PromptsClear();
        Mk_PageUpdate(1);
        // The presses are cleared again so that a later update does not see the same button a
        // second time.
        gPad[0].gamePressed = gPad[0].gameRepeat = 0;
    }
    // Draws the current page once from an empty recording, without running an update. The shapes
    // go first, the texts over them and the lobby's windows last, so the pop-ups end up on top.
    void Draw() {
        gSprites.clear();
        gTexts.clear();
        Take();
        Ps_PageSet();
        Mk_PageShapes();
        Mk_PageTexts();
        Mk_LobbyWindows();
    }
    MkoScreen *m = nullptr;
};

// A versus lobby of `taken` places out of 8, this game in place `me`.
void Versus(bool owner, int taken, int me) {
    // The snapshot is rebuilt from zero, so a test has to set extras such as port, code or phase
    // after calling this. Without a later Take the menu still works from the old snapshot.
    PortLobbyView &v = w.view;
    v = PortLobbyView{};
    v.state = 2;
    v.owner = owner;
    v.me = me;
    v.slots = 8;
    // The first two places are the players' and the rest belong to spectators: with 8 slots, index
    // 2 is the first spectator.
    v.entrants = 2;
    v.speed = 114;
    // Entrants and matches are numbered from 0, so the cleared value would name a real one; -1
    // says there is none.
    v.tourCur = v.tourOn = v.tourChamp = v.tourChoose = v.tourMe = -1;
    for (int p = 0; p < taken; p++) {
        v.taken[p] = 1;
        snprintf(v.name[p], sizeof v.name[p], "P%d", p);
    }
    // The owner mark is set just for an owner's own view. A member's view built here has no place
    // marked as the owner.
    if (owner && me >= 0) v.isOwner[me] = 1;
}

// A tournament lobby with a running bracket of `size` leaves and `count` entrants (leaf j holds
// entrant j), the current match `cur`, this player entrant `me`.
void Bracket(bool owner, int size, int count, int cur, int me) {
    // The place in the lobby and the entrant number are separate things: the owner sits in place 0
    // and a member in place 1, whatever me is. An owner with me -1 runs the bracket without
    // playing in it.
    Versus(owner, count, owner ? 0 : 1);
    PortLobbyView &v = w.view;
    v.mode = 1;
    v.tour = 1;
    v.tourGen = 1;
    v.slots = 34;
    v.entrants = count;
    v.entrantCount = count;
    v.tourSize = size;
    v.tourCount = count;
    v.tourMe = me;
    v.tourCur = cur;
    for (int e = 0; e < 32; e++) {
        snprintf(v.tourName[e], sizeof v.tourName[e], "E%d", e);
        // Leaves without an entrant get -1. Bracket(true, 16, 9, ...) fills leaves 0 to 8 and
        // leaves 9 to 15 empty.
        v.tourLeaf[e] = e < count && e < size ? e : -1;
    }
    // 31 matches are what 32 leaves need. All are cleared first, so the later rounds stay
    // undecided after the loop below fills the first round.
    for (int k = 0; k < 31; k++) v.tourA[k] = v.tourB[k] = v.tourWin[k] = -1;
    // Match k pairs leaves 2k and 2k + 1. With four entrants, match 0 is 0 against 1 and match 1
    // is 2 against 3, so with the current match 0 entrant 0 is side A, entrant 1 is side B, and
    // entrants 2 and 3 wait.
    for (int k = 0; k < size / 2; k++) {
        v.tourA[k] = v.tourLeaf[2 * k];
        v.tourB[k] = v.tourLeaf[2 * k + 1];
    }
    // This bracket already seen (the news of a new one is a case of its own).
    if (MkoScreen *m = Mk()) m->lbTourSeen = v.tourGen;
}

// An address without a colon gets port 7000, but one ending in a colon is refused rather than
// given that default. "a:b:7001" shows the split: the last colon parts the port and the earlier
// one stays in the host.
TEST_F(HubLobbyTest, JoiningByAddressSplitsAtTheLastColonAndChecksThePort) {
    const struct {
        const char *typed;
        const char *host;
        int port;
        const char *note;
    } rows[] = {
        {"a:b:7001", "a:b", 7001, nullptr},
        {"10.0.0.5", "10.0.0.5", 7000, nullptr},
        {"10.0.0.5:65535", "10.0.0.5", 65535, nullptr},
        {"host:", nullptr, 0, "THE PORT AFTER THE COLON IS A NUMBER FROM 1 TO 65535"},
        {"10.0.0.5:0", nullptr, 0, "THE PORT AFTER THE COLON IS A NUMBER FROM 1 TO 65535"},
        {"10.0.0.5:70000", nullptr, 0, "THE PORT AFTER THE COLON IS A NUMBER FROM 1 TO 65535"},
        {"10.0.0.5:7a", nullptr, 0, "THE PORT AFTER THE COLON IS A NUMBER FROM 1 TO 65535"},
        {":7000", nullptr, 0, "TYPE THE OWNER'S ADDRESS FIRST, AS 192.168.1.20 OR 192.168.1.20:7000"},
        {"", nullptr, 0, "TYPE THE OWNER'S ADDRESS FIRST, AS 192.168.1.20 OR 192.168.1.20:7000"},
    };
    for (const auto &r : rows) {
        SetUp();
        Mk_SetMode(MKO_PAGE_JOIN_ADDRESS);
        // The text and its length are set together because the record stores both and the keypad
        // normally keeps them in step.
        snprintf(m->addr, sizeof m->addr, "%s", r.typed);
        m->addrLen = static_cast<s32>(strlen(r.typed));
        Mk_AddrJoin();
        if (r.host) {
            EXPECT_EQ(w.joinHost, r.host) << r.typed;
            EXPECT_EQ(w.joinPort, r.port) << r.typed;
            // What is remembered is the text as typed, with its port, so the next visit shows the
            // same line again and not the split host.
            EXPECT_EQ(w.savedText["net_join_addr"], r.typed);
            EXPECT_EQ(m->mode, MKO_PAGE_LOBBY) << "the lobby page opens at once";
            EXPECT_EQ(m->lbHostPose, MKO_HOSTS_PUZZLED);
            EXPECT_EQ(w.cancels, 2) << "the search is cancelled, and again on opening the lobby page";
        } else {
            EXPECT_EQ(w.joinPort, -1) << r.typed;
            EXPECT_STREQ(m->noteLine, r.note) << r.typed;
            EXPECT_EQ(w.sounds.back(), 2);
            EXPECT_EQ(m->mode, MKO_PAGE_JOIN_ADDRESS);
        }
    }
    // Refused by the data check: nothing is joined.
    SetUp();
    w.vanilla = 0;
    snprintf(m->addr, sizeof m->addr, "10.0.0.5");
    Mk_AddrJoin();
    EXPECT_EQ(w.joinPort, -1);
}

// The key numbers are ASCII: 13 is Enter, 8 Backspace and 27 Escape. In the third row the dash is
// skipped and the 4 is a seventh character that no longer fits, which leaves ABC123; in the fourth
// the x is erased before the code begins.
TEST_F(HubLobbyTest, JoinPagesTakeTypedKeysAndTheirKeypads) {
    // Typed keys on the code page: a short code is refused, six characters start the search.
    const struct {
        std::vector<int> keys;
        const char *started;  // null: refused
    } codes[] = {
        {{'a', 'b', 'c', '1', '2', 13}, nullptr},
        {{'a', 'b', 'c', '1', '2', '3', 13}, "ABC123"},
        {{'a', 'b', '-', 'c', '1', '2', '3', '4', 13}, "ABC123"},
        {{'x', 8, 'a', 'b', 'c', '1', '2', '3', 13}, "ABC123"},
    };
    for (const auto &c : codes) {
        SetUp();
        Mk_SetMode(MKO_PAGE_JOIN_CODE);
        w.typed = c.keys;
        Frame(0);
        if (c.started) {
            EXPECT_EQ(w.codeStarted, c.started);
            EXPECT_EQ(m->mode, MKO_PAGE_SEARCHING);
            // A search that is given up returns to the page it came from, so the code page has to
            // be noted here.
            EXPECT_EQ(m->waitBack, MKO_PAGE_JOIN_CODE);
            EXPECT_EQ(m->host, 0);
        } else {
            EXPECT_EQ(w.codeStarted, "");
            EXPECT_STREQ(m->noteLine, "A ROOM CODE HAS SIX LETTERS AND NUMBERS");
        }
    }
    // A network that cannot open.
    SetUp();
    Mk_SetMode(MKO_PAGE_JOIN_CODE);
    // The code itself is valid in this case, so the note can come just from the failed start, and
    // the page must not move on to the search.
    w.startCode = -1;
    w.typed = {'a', 'b', 'c', 'd', 'e', 'f', 13};
    Frame(0);
    EXPECT_STREQ(m->noteLine, "THE NETWORK COULD NOT BE OPENED ON THIS PC");
    EXPECT_EQ(m->mode, MKO_PAGE_JOIN_CODE);
    // "BY ADDRESS" (keypad row 5) with an address typed before: the address page on its "JOIN".
    SetUp();
    Mk_SetMode(MKO_PAGE_JOIN_CODE);
    snprintf(m->addr, sizeof m->addr, "10.0.0.5");
    m->addrLen = 8;
    m->keyRow = 5;
    m->keyCol = 0;
    Frame(kGameCross);
    EXPECT_EQ(m->mode, MKO_PAGE_JOIN_ADDRESS);
    EXPECT_EQ(m->keyCol, 6);
    EXPECT_EQ(m->keyRow, 5);
    // There typed keys join: upper case lowered, the port after the last colon.
    m->addr[0] = 0;
    // The address typed earlier is removed first, text and length both; otherwise the new keys
    // would be added after 10.0.0.5.
    m->addrLen = 0;
    w.typed = {'H', 'o', 's', 't', ':', '7', '0', '0', '1', 13};
    Frame(0);
    EXPECT_EQ(w.joinHost, "host");
    EXPECT_EQ(w.joinPort, 7001);
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY);
    // Escape on the address page goes back to the code page; triangle there to the rooms page.
    SetUp();
    Mk_SetMode(MKO_PAGE_JOIN_ADDRESS);
    w.typed = {27};
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_JOIN_CODE);
    Frame(kGameTriangle);
    EXPECT_EQ(m->mode, MKO_PAGE_ROOMS);
}

// The list can change between two frames. The selection has to hold on to a room by its code and
// not by its row, or a press could join whichever room had slid into that row.
TEST_F(HubLobbyTest, ThePublicListKeepsTheSelectedRoom) {
    auto room = [](const char *code, int kind) {
        KrvPublicRoom r{};
        snprintf(r.code, sizeof r.code, "%s", code);
        snprintf(r.name, sizeof r.name, "Room %s", code);
        r.kind = kind;
        return r;
    };
    Mk_SetMode(MKO_PAGE_ROOMS);
    Frame(kGameCross);  // "Public Rooms"
    EXPECT_EQ(m->mode, MKO_PAGE_PUBLIC_ROOMS);
    w.rooms.state = 1;
    w.rooms.count = 3;
    w.rooms.rooms[0] = room("AAAAAA", 0);
    w.rooms.rooms[1] = room("BBBBBB", 0);
    w.rooms.rooms[2] = room("CCCCCC", 2);
    // The rooms arrive in the same frame as the press. No row had been shown as selected yet, so
    // the press must not join the first room.
    Frame(kGameCross);
    EXPECT_EQ(w.codeStarted, "") << "the first frame knows no room yet";
    Frame(0, kGameDown);
    Frame(0, kGameDown);
    EXPECT_EQ(Mk_DirectoryRow(), 2);
    // A room appears above: the selection follows its room.
    w.rooms.count = 4;
    // The rooms are moved down from the end so that none is overwritten before it is copied. The
    // list becomes AAAAAA, ZZZZZZ, BBBBBB, CCCCCC and the selected CCCCCC goes from row 2 to row
    // 3.
    w.rooms.rooms[3] = w.rooms.rooms[2];
    w.rooms.rooms[2] = w.rooms.rooms[1];
    w.rooms.rooms[1] = room("ZZZZZZ", 0);
    Frame(0);
    EXPECT_EQ(Mk_DirectoryRow(), 3);
    // The selected room leaves: the row number stays, clamped to the list.
    w.rooms.count = 2;
    // Just AAAAAA and ZZZZZZ remain, so row 3 is clamped to 1. The press in this frame was meant
    // for the room that left and is dropped; the next one, with ZZZZZZ in view, joins it.
    Frame(kGameCross);
    EXPECT_EQ(Mk_DirectoryRow(), 1);
    EXPECT_EQ(w.codeStarted, "") << "the room that left is not joined";
    Frame(kGameCross);
    EXPECT_EQ(w.codeStarted, "ZZZZZZ");
    EXPECT_EQ(m->tagJoin, 0);
}

// The steps run in order on one record, each starting from the values the last one left, so they
// cannot be reordered or removed singly. The values at the end are also the ones the create call
// is checked against.
TEST_F(HubLobbyTest, TheCreatePageStepsItsRulesAroundAndCreatesByAddress) {
    Mk_SetMode(MKO_PAGE_CREATE);
    // Each rule starts at or near an edge, so that one step shows the wrap: battle 0 steps left to
    // 4, speed 150 steps right to 100 and port 1024 steps left to 65535.
    m->battle = 0, m->time = 3, m->speed = 150, m->roll = 8, m->delay = 2, m->port = 1024;
    const struct {
        s32 row;
        u32 repeat;
        std::function<void()> check;
    } steps[] = {
        {6, kGameLeft, [&] { EXPECT_EQ(m->port, 65535) << "1024 stepped left"; }},
        {6, kGameRight, [&] { EXPECT_EQ(m->port, 1024); }},
        {6, kGameR1, [&] { EXPECT_EQ(m->port, 1124); }},
        {6, kGameL1, [&] { EXPECT_EQ(m->port, 1024); }},
        {6, kGameL1, [&] { EXPECT_EQ(m->port, 65535) << "below 1024 jumps to the other end"; }},
        {3, kGameRight, [&] { EXPECT_EQ(m->speed, 100) << "150 + 1"; }},
        {1, kGameLeft, [&] { EXPECT_EQ(m->battle, 4); }},
        {4, kGameRight,
         [&] {
             // One step right takes 8 to 10. Stepping back restores the rollback but not the delay
             // of 2 set at the start, which is lost on the way.
             EXPECT_EQ(m->roll, 10);
             EXPECT_EQ(m->delay, -1) << "rollback 10 makes the delay automatic";
         }},
        {4, kGameLeft,
         [&] {
             EXPECT_EQ(m->roll, 8);
             EXPECT_EQ(m->delay, -1) << "and it stays automatic";
         }},
        {0, kGameRight, [&] { EXPECT_EQ(m->createAddress, 1); }},
    };
    for (const auto &s : steps) {
        m->crCur = s.row;
        Frame(0, s.repeat);
        s.check();
    }
    m->port = 7123;
    Frame(kGameStart);
    // The size is asserted first because the lines below index the vector, and it is empty if
    // nothing was created.
    ASSERT_EQ(w.create.size(), 9u);
    EXPECT_EQ(w.create, (std::vector<int>{0, 7123, 4, 3, 100, 8, 0, 0, 0})) << "the delay passed as 0 for automatic";
    EXPECT_EQ(w.saved["net_port"], 7123);
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY);
    EXPECT_EQ(m->lbHostPose, MKO_HOSTS_ARMS_CROSSED);
    // Row 7 is the first button row, after the rule rows 0 to 6, so the owner arrives on "Start"
    // and not on a rule.
    EXPECT_EQ(m->lbRight, 7);
    // By code the room access page asks first; confirming "Open Room" creates a listed lobby.
    SetUp();
    Mk_SetMode(MKO_PAGE_CREATE);
    // Row 7 of the create page is its confirming row. After the new SetUp the lobby is by code
    // again, so pressing it leads to the access question and not straight to the lobby.
    m->crCur = 7;
    Frame(kGameCross);
    EXPECT_EQ(m->mode, MKO_PAGE_ROOM_ACCESS);
    Frame(0, kGameDown);
    Frame(kGameCross);
    ASSERT_EQ(w.create.size(), 9u);
    EXPECT_EQ(w.create[0], 1);
    EXPECT_EQ(w.create[1], 0) << "no port for a code lobby";
    EXPECT_EQ(w.create[7], 1) << "listed";
}

TEST_F(HubLobbyTest, ButtonsAndFocusFollowTheLobbysKindAndOwnership) {
    struct Row {
        std::function<void()> lobby;
        std::vector<s32> acts;
    };
    // Each entry lists the four button slots from the first on, with MK_ACT_NONE for the empty
    // ones. A row needs no SetUp because its function rebuilds the whole snapshot.
    const Row rows[] = {
        {[] { Versus(true, 2, 0); }, {MK_ACT_START, MK_ACT_READY, MK_ACT_CHAT, MK_ACT_NONE}},
        {[] { Versus(false, 2, 1); }, {MK_ACT_READY, MK_ACT_CHAT, MK_ACT_NONE, MK_ACT_NONE}},
        {[] {
             Versus(false, 2, 1);
             w.view.tour = 2;
             w.view.tourSize = 2;
         },
         {MK_ACT_READY, MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_NONE}},
        // A member playing the current match gets ready in the third slot, the owner in the fourth.
        {[] { Bracket(false, 4, 4, 0, 1); }, {MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_READY, MK_ACT_NONE}},
        {[] { Bracket(true, 4, 4, 0, 0); }, {MK_ACT_START, MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_READY}},
        {[] { Bracket(false, 4, 4, 0, 3); }, {MK_ACT_CHAT, MK_ACT_BRACKET, MK_ACT_NONE, MK_ACT_NONE}},
    };
    for (const Row &r : rows) {
        r.lobby();
        Take();
        std::vector<s32> acts;
        for (s32 k = 0; k < 4; k++) acts.push_back(Mk_LobbyAct(k));
        EXPECT_EQ(acts, r.acts);
    }
    // The versus owner without a tournament: down from row 8 lands on 9; the member's column.
    Versus(true, 2, 0);
    Take();
    const struct {
        // Button k is focus row 7 + k. "Start" and "Ready" stand side by side as 7 and 8, so down
        // from either goes to the wide button 9, up from 9 returns to 7, and the ends wrap between
        // 9 and 0.
        s32 from, dir, to;
    } owner[] = {{8, 1, 9}, {7, 1, 9}, {9, 1, 0}, {6, 1, 7}, {0, -1, 9}, {7, -1, 6}, {9, -1, 7}, {3, 1, 4}};
    for (const auto &f : owner) EXPECT_EQ(Mk_LobbyNext(f.from, f.dir), f.to) << f.from << " " << f.dir;
    Versus(false, 2, 1);
    Take();
    // A member cannot change rules, so the focus has no rows above 7 to go to. The two buttons
    // share one line, so up and down leave it in place, and a focus found on rule row 0 is brought
    // to 7.
    const struct { s32 from, dir, to; } member[] = {{7, 1, 7}, {8, 1, 8}, {7, -1, 7}, {0, -1, 7}};
    for (const auto &f : member) EXPECT_EQ(Mk_LobbyNext(f.from, f.dir), f.to) << f.from << " " << f.dir;
    // A member pressing L1 lands on the first button row, never on a rule row.
    Mk_SetMode(MKO_PAGE_LOBBY);
    m->lbRight = 2;
    Frame(kGameL1);
    EXPECT_EQ(m->lbCol, 1);
    EXPECT_EQ(m->lbRight, 7);
    // The labels.
    EXPECT_STREQ(Mk_LobbyActName(MK_ACT_READY), "Ready");
    w.view.ready[1] = 1;
    Take();
    EXPECT_STREQ(Mk_LobbyActName(MK_ACT_READY), "Not Ready");
    EXPECT_STREQ(Mk_LobbyActName(MK_ACT_LEAVE), "Leave Lobby");
}

// Entrant 0 is side A and entrant 1 side B of match 0. The label depends on the player's own bit
// alone: the other side's confirmation leaves it at "Ready". Entrant 2 is not in the match, so its
// bit is 0 and even both bits set do not change its label.
TEST_F(HubLobbyTest, TheReadySidesAreOnePairOfBits) {
    // Side A is kLobbyReadySideA (1) and side B kLobbyReadySideB (2), for the button and the label.
    const struct {
        int me, sides;
        s32 bit;
        const char *label;
    } rows[] = {
        {0, 0, kLobbyReadySideA, "Ready"},
        {0, kLobbyReadySideA, kLobbyReadySideA, "Ready Confirmed"},
        {0, kLobbyReadySideB, kLobbyReadySideA, "Ready"},
        {1, kLobbyReadySideB, kLobbyReadySideB, "Ready Confirmed"},
        {1, kLobbyReadySideA, kLobbyReadySideB, "Ready"},
        {2, kLobbyReadyBoth, 0, "Ready"},
    };
    for (const auto &r : rows) {
        Bracket(false, 4, 4, 0, r.me);
        w.view.tourReadySides = r.sides;
        Take();
        EXPECT_EQ(Mk_BrReadyBit(), r.bit) << r.me;
        EXPECT_STREQ(Mk_BracketActName(MK_BR_READY), r.label) << r.me << " " << r.sides;
    }
}

// More than one reason can apply at once, and the table fixes which is told. The disputed match
// and the finished bracket both have no ready sides, yet their own notes come before the one about
// confirming.
TEST_F(HubLobbyTest, StartsAreRefusedWithTheNoteThatApplies) {
    struct Row {
        std::function<void()> lobby;
        const char *note;  // null: started
        Cmd sent;
    };
    const Row rows[] = {
        {[] { Versus(true, 2, 0); }, nullptr, {LOBBY_START, 0, 0}},
        {[] { Versus(true, 1, 0); }, "TWO PLAYERS ARE NEEDED: ONE IN 1P, ONE IN 2P", {}},
        {[] {
             Versus(true, 2, 0);
             w.view.phase = 1;
         },
         "A MATCH IS ON ALREADY",
         {}},
        {[] {
             Bracket(true, 4, 2, 0, 0);
             // With tour back at 0 no bracket is running, so the same "Start" draws a new
             // tournament instead of starting a match.
             w.view.tour = 0;
         },
         nullptr,
         {LOBBY_TOUR_NEW, 0, 0}},
        {[] {
             Bracket(true, 4, 1, 0, 0);
             w.view.tour = 0;
             w.view.entrantCount = 1;
         },
         "PUT AT LEAST TWO PLAYERS IN THE PLAYER PLACES",
         {}},
        {[] {
             Bracket(true, 4, 4, 0, 0);
             w.view.tourReadySides = kLobbyReadyBoth;
         },
         nullptr,
         {LOBBY_START, 0, 0}},
        // Both there, not both ready: a note of its own.
        {[] {
             Bracket(true, 4, 4, 0, 0);
             w.view.tourReadySides = kLobbyReadySideA;
         },
         "WAITING FOR BOTH PLAYERS TO CONFIRM THEY ARE READY",
         {}},
        {[] {
             Bracket(true, 4, 4, 0, 0);
             w.view.tourReadySides = kLobbyReadyBoth;
             // Entrant 1 is side B of the current match. Both sides are confirmed, so the lost
             // connection alone holds the start back.
             w.view.tourDrop[1] = 40;
         },
         "WAITING FOR A PLAYER WHO LOST THE CONNECTION",
         {}},
        {[] {
             Bracket(true, 4, 4, 0, 0);
             w.view.tourChoose = 0;
         },
         "CHOOSE THE WINNER OF THE DISPUTED MATCH ON THE BRACKET",
         {}},
        {[] {
             Bracket(true, 4, 4, -1, 0);
             w.view.tourCur = -1;
         },
         "NO MATCH LEFT TO PLAY",
         {}},
    };
    for (const Row &r : rows) {
        // The record has to be new for each row, since notes, commands and sounds are checked, and
        // open before the lobby is built, because Bracket marks its generation as seen in that
        // record.
        SetUp();
        r.lobby();
        Take();
        Mk_LobbyStart();
        if (r.note) {
            EXPECT_STREQ(m->noteLine, r.note);
            EXPECT_EQ(m->note, 150);
            // A refusal must not reach the lobby at all; the note and the sound are local to this
            // player.
            EXPECT_TRUE(w.done.empty());
            EXPECT_EQ(w.sounds.back(), 2);
        } else {
            ASSERT_EQ(w.done.size(), 1u) << r.note;
            EXPECT_EQ(w.done[0], r.sent);
            EXPECT_EQ(w.sounds.back(), 1);
        }
    }
}

TEST_F(HubLobbyTest, TheTwoWaitingNotesHaveTheirOwnTranslations) {
    setenv("KRV_RENDER_TEST", "1", 1);
    const struct {
        const char *language, *english, *shown;
    } rows[] = {
        {"es", "WAITING FOR BOTH PLAYERS TO CONFIRM THEY ARE READY",
         "ESPERANDO A QUE LOS DOS JUGADORES CONFIRMEN QUE ESTÁN LISTOS"},
        {"pt", "WAITING FOR BOTH PLAYERS TO CONFIRM THEY ARE READY",
         "AGUARDANDO OS DOIS JOGADORES CONFIRMAREM QUE ESTÃO PRONTOS"},
        {"es", "WAITING FOR A PLAYER WHO LOST THE CONNECTION", "ESPERANDO A UN JUGADOR QUE PERDIÓ LA CONEXIÓN"},
    };
    for (const auto &r : rows) {
        setenv("KRV_UI_LANGUAGE_TEST", r.language, 1);
        // The switches are read through the environment module, so it is reset after each change
        // for the new language to be picked up.
        Port_EnvResetForTest();
        EXPECT_STREQ(PortOnline_Text(r.english), r.shown) << r.language;
    }
    // The environment belongs to the whole process and would carry the language into later tests,
    // so it is cleared here as soon as the checks are done.
    Test_ClearSwitches();
    Port_EnvResetForTest();
}

TEST_F(HubLobbyTest, HostAddressAndCopies) {
    EXPECT_STREQ(Mk_HostAddr(7000), "192.168.1.20:7000");
    w.lan = "0.0.0.0";
    EXPECT_STREQ(Mk_HostAddr(7000), "");
    w.lan = "";
    EXPECT_STREQ(Mk_HostAddr(7000), "");
    // Sixty characters are cut to 47, and ":65535" adds six more, 53 in all. The cut falls on the
    // address, so the port always survives whole.
    w.lan = std::string(60, '1');
    EXPECT_EQ(strlen(Mk_HostAddr(65535)), 47u + 6u) << "47 characters of address and the port";
    // Square copies the address for an owner on a port, the code when there is one.
    w.lan = "192.168.1.20";
    Versus(true, 1, 0);
    w.view.port = 7000;
    Mk_SetMode(MKO_PAGE_LOBBY);
    Frame(kGameSquare);
    ASSERT_EQ(w.copied.size(), 1u);
    EXPECT_EQ(w.copied[0], "192.168.1.20:7000");
    EXPECT_STREQ(m->noteLine, "COPIED: PASTE THE ADDRESS TO THE OTHERS");
    // The port is still 7000 here, so the press shows that a room code takes precedence over the
    // address when both exist.
    snprintf(w.view.code, sizeof w.view.code, "K7R2QX");
    Frame(kGameSquare);
    EXPECT_EQ(w.copied.back(), "K7R2QX");
}

TEST_F(HubLobbyTest, NewsMovesEveryPlayerToTheBracketOnceAndBackToTheHubAfterAnExit) {
    Bracket(false, 4, 4, 0, 1);
    // Bracket has marked generation 1 as seen. Opening the lobby on generation 5 has to mark that
    // one too, or a player joining a running tournament would be thrown to the bracket at once.
    w.view.tourGen = 5;
    Take();
    Mk_SetMode(MKO_PAGE_HUB);
    Mk_LobbyOpen();
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY);
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY) << "the bracket seen on opening";
    // A higher generation means a new bracket was drawn. It is marked as seen on the move, which
    // is why going back to the lobby afterwards is not undone by the next frame.
    w.view.tourGen = 6;
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_TOURNAMENT);
    EXPECT_EQ(m->brPage, -1);
    Frame(kGameTriangle);
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY) << "back to the lobby";
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_LOBBY) << "moved once only";
    // On the tournament page already: it stays.
    Mk_SetMode(MKO_PAGE_TOURNAMENT);
    w.view.tourGen = 7;
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_TOURNAMENT);
    // A battle ended with the player leaving the tournament: the lobby is left.
    Mk_SetMode(MKO_PAGE_LOBBY);
    // A pop-up is left open on purpose: leaving has to close it, or it would still be there the
    // next time the page opens.
    m->lbPop = MK_POP_LEAVE;
    w.ended = 3;
    w.tourExit = 1;
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_HUB);
    EXPECT_EQ(m->lbPop, MK_POP_NONE);
    ASSERT_FALSE(w.done.empty());
    EXPECT_EQ(w.done.back(), (Cmd{LOBBY_LEAVE, 0, 0}));
}

// One lobby is played through from opening to a kick, and the focus, pick and commands carry over
// between the parts. Most checks therefore look at the last command sent and not at the whole
// list.
TEST_F(HubLobbyTest, LobbyInputOpensPopUpsAndSendsCommands) {
    // A tournament lobby created by request switches once it is open, and only once.
    Versus(true, 1, 0);
    w.view.state = 1;
    Mk_SetMode(MKO_PAGE_LOBBY);
    // The rule cannot be sent while the lobby is still opening, so the request waits for state 2.
    // Two frames follow there, to show that it is used up by the first.
    m->lbTournamentRequest = 1;
    Frame(0);
    EXPECT_TRUE(w.done.empty()) << "not while opening";
    w.view.state = 2;
    Frame(0);
    Frame(0);
    ASSERT_EQ(w.done.size(), 1u);
    EXPECT_EQ(w.done[0], (Cmd{LOBBY_RULE, LOBBY_RULE_MODE, 1}));
    // "Mode" stepped while a tournament runs asks to call it off, on its "No" item.
    Bracket(true, 4, 4, 0, -1);
    m->lbCol = 1;
    m->lbRight = 0;
    Frame(0, kGameRight);
    EXPECT_EQ(m->lbPop, MK_POP_CALLOFF);
    // The cursor begins on "No", so pressing cross once too often does not end a running
    // tournament.
    EXPECT_EQ(m->lbPopCur, 1);
    Frame(kGameCross);
    EXPECT_EQ(m->lbPopClose, 8) << "No closes it";
    // A closing pop-up counts down from 8, one per frame, and the page takes no input for itself
    // until it is gone. The same eight frames are run wherever a test goes on after a pop-up.
    for (int i = 0; i < 8; i++) Frame(0);
    EXPECT_EQ(m->lbPop, MK_POP_NONE);
    m->lbRight = 0;
    Frame(0, kGameRight);
    Frame(0, kGameUp);
    Frame(kGameCross);
    EXPECT_EQ(w.done.back(), (Cmd{LOBBY_RULE, LOBBY_RULE_MODE, 1}));
    // The order matters: the tournament is called off first and the mode stepped after it. The
    // rule's last argument is a direction, +1 or -1, and not the new value.
    EXPECT_EQ(w.done[w.done.size() - 2], (Cmd{LOBBY_TOUR_CALLOFF, 0, 0}));
    for (int i = 0; i < 8; i++) Frame(0);
    // The entrants cannot change while it runs; other rules are sent.
    m->lbRight = 1;
    Frame(0, kGameRight);
    EXPECT_STREQ(m->noteLine, "THE ENTRANTS CANNOT CHANGE DURING A TOURNAMENT");
    m->lbRight = 3;
    Frame(0, kGameLeft);
    EXPECT_EQ(w.done.back(), (Cmd{LOBBY_RULE, LOBBY_RULE_SPEED, -1}));
    // A place picked, then a match starting: the pick is dropped.
    Versus(true, 3, 0);
    m->lbCol = 0;
    m->lbPlace = 2;
    Frame(kGameCross);
    EXPECT_EQ(m->lbPop, MK_POP_PLACE);
    Frame(kGameCross);  // "Move"
    EXPECT_EQ(m->lbPicked, 2);
    for (int i = 0; i < 8; i++) Frame(0);
    w.view.phase = 1;
    // The number of sounds is noted before the frame so that the check below shows the pick was
    // dropped silently, since the player did nothing wrong.
    const size_t sounds = w.sounds.size();
    Frame(0);
    EXPECT_EQ(m->lbPicked, -1);
    EXPECT_EQ(w.sounds.size(), sounds) << "dropped without a sound";
    // A move between matches.
    w.view.phase = 0;
    m->lbPicked = 2;
    m->lbPlace = 1;
    Frame(kGameCross);
    // The command names the place picked up first and the place under the cursor second, here from
    // 2 to 1, although another player already sits in place 1.
    EXPECT_EQ(w.done.back(), (Cmd{LOBBY_MOVE, 2, 1}));
    // The owner's own place has two items; removing another player sends the kick.
    m->lbPlace = 1;
    Frame(kGameCross);
    // Three frames make the kick: cross opens the pop-up on place 1, down goes from "Move" to the
    // second item, and cross confirms it.
    Frame(0, kGameDown);
    Frame(kGameCross);
    EXPECT_EQ(w.done.back(), (Cmd{LOBBY_KICK, 1, 0}));
}

TEST_F(HubLobbyTest, TheChatLineSendsTrimmedTextAndClosesEmpty) {
    Versus(false, 2, 1);
    Mk_SetMode(MKO_PAGE_LOBBY);
    // Mk_LobbyAction is called outside Frame, so the snapshot has to be taken by hand first.
    Take();
    Mk_LobbyAction(MK_ACT_CHAT);
    EXPECT_EQ(m->lbChat, 1);
    // The "<" is not accepted into the line and the two spaces at its end are trimmed, so "hi" is
    // what is sent.
    w.typed = {'h', 'i', '<', ' ', ' ', 13};
    Frame(0);
    ASSERT_EQ(w.said.size(), 1u);
    EXPECT_EQ(w.said[0], "hi");
    EXPECT_EQ(m->lbChat, 0);
    Mk_LobbyAction(MK_ACT_CHAT);
    w.typed = {' ', ' ', 13};
    Frame(0);
    EXPECT_EQ(w.said.size(), 1u) << "spaces only send nothing";
    EXPECT_EQ(m->lbChat, 0);
}

TEST_F(HubLobbyTest, LogLinesAndRuleValuesAreTranslatedThenFilled) {
    setenv("KRV_RENDER_TEST", "1", 1);
    setenv("KRV_UI_LANGUAGE_TEST", "es", 1);
    Port_EnvResetForTest();
    // Each test row holds the English text, a tab, the translation and another tab. The
    // placeholders stay in both, as a log line is matched against the English pattern and its
    // parts are put into the translation.
    PortOnline_RowsForTest(
        "%s won by walkover\t%s gana por incomparecencia\t\n"
        "%s joined the lobby\t%s entra en la sala\t\n"
        "Tournament: %d entrants\tTorneo: %d participantes\t\n"
        "Match %d: %s vs %s\tCombate %d: %s contra %s\t\n"
        "%d FRAMES\t%d CUADROS\t\n"
        "%d%%\t%d %%\t\n");
    const struct {
        const char *in, *out;
    } lines[] = {
        {"Bob won by walkover", "Bob gana por incomparecencia"},
        {"Ann joined the lobby", "Ann entra en la sala"},
        {" joined the lobby", " joined the lobby"},
        {"Tournament: 8 entrants", "Torneo: 8 participantes"},
        {"Tournament: 8 entrants!", "Tournament: 8 entrants!"},
        {"Match 3: Ann vs Bob", "Combate 3: Ann contra Bob"},
        {"Match 3: Ann and Bob", "Match 3: Ann and Bob"},
        {"%s%d won by walkover", "%s%d gana por incomparecencia"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ won by walkover", "ABCDEFGHIJKLMNOPQRSTUVW gana por incomparecencia"},
    };
    // A line is translated just when the whole pattern fits: an empty name or a trailing "!"
    // leaves it in English. A name like "%s%d" has to come through as plain text and not be used
    // as a format, and a name of 26 letters is cut to 23.
    for (const auto &l : lines) {
        char out[256];
        Mk_LobbyLine(out, sizeof out, l.in);
        EXPECT_STREQ(out, l.out) << l.in;
    }
    // Eight bytes hold seven characters and the terminator, which is where "Bob gan" ends.
    char small[8];
    Mk_LobbyLine(small, sizeof small, "Bob won by walkover");
    EXPECT_STREQ(small, "Bob gan") << "cut at the given size";
    Versus(true, 2, 0);
    w.view.rollback = 0;
    // The delay is shown one lower than the lobby holds it, as the lobby uses 0 for automatic: 3
    // reads as two frames and the 2 further down as "1 FRAME". That singular has no test row, so
    // it stays English.
    w.view.delay = 3;
    w.view.speed = 120;
    Take();
    const struct {
        s32 row;
        const char *value;
    } rules[] = {{4, "OFF"}, {5, "2 CUADROS"}, {3, "120 %"}, {0, "VERSUS"}, {1, "SINGLE BATTLE"}};
    for (const auto &r : rules) {
        char out[32];
        Mk_RuleValue(out, r.row);
        EXPECT_STREQ(out, r.value) << r.row;
    }
    w.view.delay = 2;
    w.view.rollback = 10;
    Take();
    char out[32];
    Mk_RuleValue(out, 5);
    EXPECT_STREQ(out, "1 FRAME");
    Mk_RuleValue(out, 4);
    EXPECT_STREQ(out, "Automatic");
    PortOnline_RowsForTest(nullptr);
    Test_ClearSwitches();
    Port_EnvResetForTest();
}

TEST_F(HubLobbyTest, PlacesShowEightAtATimeAndPopUpsStayAbove318) {
    Versus(true, 20, 0);
    w.view.slots = 20;
    w.view.entrants = 2;
    Mk_SetMode(MKO_PAGE_LOBBY);
    m->modeT = 100;
    // Index 17 is place 18, in the third group of eight, which holds just 17 to 20. After the two
    // players' places it is the 16th spectator, hence S16.
    m->lbPlace = 17;
    Draw();
    EXPECT_TRUE(Drew("17-20 / 20"));
    EXPECT_TRUE(Drew("S16")) << "place 18, a spectator";
    EXPECT_FALSE(Drew("P3")) << "places of the first eight hidden";
    // With 6 places and 2 entrants the spectators' rows start 24 units lower.
    Versus(true, 3, 0);
    w.view.slots = 6;
    m->lbPlace = 0;
    Draw();
    // Six places less two entrants leave four for spectators, and the third player present is the
    // one sitting there.
    EXPECT_TRUE(Drew("SPECTATORS  1 / 4"));
    // A place pop-up near the bottom ends at 318.
    Versus(true, 8, 0);
    m->lbPop = MK_POP_PLACE;
    m->lbPopPlace = 7;
    Take();
    s32 rows = 0;
    const f32 top = Mk_LobbyPopTop(&rows);
    EXPECT_EQ(rows, 3);
    // A heading of 34, three items of 28 and a margin of 10 make 128, so the window has to start
    // at 190 to end at 318. Lower places push it up instead of running past the edge.
    EXPECT_EQ(Host(top) + 34 + 28 * rows + 10, 318.0f);
    m->lbPopPlace = 0;
    EXPECT_EQ(Host(Mk_LobbyPopTop(&rows)), 68.0f) << "the place's row top - 8";
    // The lobby page of an owner on a port shows "PORT" and the address.
    Versus(true, 1, 0);
    w.view.port = 7000;
    m->lbPop = MK_POP_NONE;
    Draw();
    EXPECT_TRUE(Drew("PORT"));
    EXPECT_TRUE(Drew("7000"));
    EXPECT_TRUE(Drew("192.168.1.20"));
    EXPECT_TRUE(Drew("1P"));
    EXPECT_TRUE(Drew("P0"));
}

TEST_F(HubLobbyTest, OpeningAndClosedWindowsTakeOnlyTheirOwnButtons) {
    // Opening (the owner on a port): "Opening the port...", circle or triangle leaves.
    Versus(true, 1, 0);
    w.view.state = 1;
    w.view.port = 7000;
    Mk_SetMode(MKO_PAGE_LOBBY);
    // The chat line is open when the window appears. It has to give way, or it would take the keys
    // and buttons meant for the window.
    m->lbChat = 1;
    Draw();
    EXPECT_TRUE(Drew("Opening the Lobby"));
    EXPECT_TRUE(Drew("Opening the port..."));
    Frame(kGameCircle);
    EXPECT_EQ(m->lbChat, 0) << "the chat line closes";
    ASSERT_EQ(w.done.size(), 1u);
    EXPECT_EQ(w.done[0], (Cmd{LOBBY_LEAVE, 0, 0}));
    // Closed: the error wrapped into at most four lines; cross dismisses it.
    w.view.state = 3;
    snprintf(w.view.error, sizeof w.view.error, "%s",
             "The owner closed the lobby because the match could not start on every computer in it, "
             "so everyone went back to the online menu to try again later with the same room code");
    Draw();
    EXPECT_TRUE(Drew("No Longer in the Lobby"));
    // The message lines are pieces of the error text.
    const std::string error = w.view.error;
    std::vector<std::string> lines;
    // The kit records every line of the page, so the message is picked out as the pieces that
    // occur in the error text. The length limit keeps short labels that happen to occur in it out
    // of the count.
    for (const std::string &t : gTexts)
        if (t.size() > 10 && error.find(t) != std::string::npos) lines.push_back(t);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size(), 4u);
    for (const std::string &l : lines) EXPECT_LE(l.size(), 158u);
    Frame(kGameCross);
    EXPECT_EQ(w.done.back(), (Cmd{LOBBY_OK, 0, 0}));
    // Gone: back to the hub.
    w.view.state = 0;
    Frame(0);
    EXPECT_EQ(m->mode, MKO_PAGE_HUB);
}

// With three buttons the first two share a line, each 119 wide with a gap of 6, and the third
// spans the full 258 to 502 one line, 30 units, lower. A single line of buttons moves down to 274
// instead of staying at 260.
TEST_F(HubLobbyTest, ButtonBoxes) {
    Versus(true, 2, 0);
    Take();
    const struct {
        s32 k;
        float x0, y0, x1;
    } boxes[] = {{0, 258, 260, 377}, {1, 383, 260, 502}, {2, 258, 290, 502}};
    for (const auto &b : boxes) {
        f32 x0, y0, x1, y1;
        Mk_LobbyBtnBox(b.k, &x0, &y0, &x1, &y1);
        EXPECT_EQ(Host(x0), b.x0) << b.k;
        EXPECT_EQ(Host(y0), b.y0) << b.k;
        EXPECT_EQ(Host(x1), b.x1) << b.k;
        EXPECT_EQ(Host(y1), b.y0 + 24) << b.k;
    }
    Bracket(false, 4, 4, 0, 3);
    w.view.tour = 0;
    Take();
    f32 x0, y0, x1, y1;
    Mk_LobbyBtnBox(0, &x0, &y0, &x1, &y1);
    EXPECT_EQ(Host(y0), 274.0f) << "one centred row";
}

// Matches are numbered round by round: with 8 leaves 0 to 3 are the first round, 4 and 5 the
// second and 6 the final. The halves mirror each other about x 256: matches 4 and 5 stand at 176
// and 336, 80 to either side.
TEST_F(HubLobbyTest, TheBracketsGeometry) {
    PortLobbyView v{};
    const struct {
        int size, match;
        float x, y;
    } nodes[] = {
        {2, 0, 256, 176}, {4, 0, 164, 176}, {4, 1, 348, 176}, {4, 2, 256, 176}, {8, 0, 152, 131},
        {8, 2, 360, 131}, {8, 4, 176, 176}, {8, 5, 336, 176}, {8, 6, 256, 176},
    };
    for (const auto &n : nodes) {
        v.tourSize = n.size;
        f32 x, y;
        Mk_BrNode(&v, n.match, &x, &y);
        EXPECT_EQ(Host(x), n.x) << n.size << " " << n.match;
        EXPECT_EQ(Host(y), n.y) << n.size << " " << n.match;
    }
    // A 2-leaf bracket: both leaves and the final at y 176.
    Bracket(true, 2, 2, 0, 0);
    Mk_SetMode(MKO_PAGE_TOURNAMENT);
    m->modeT = 100;
    Draw();
    bool left = false, right = false;
    for (const Sprite &s : gSprites) {
        // Both leaves play the focus match: selected bars.
        if (s.id != MKO_KIT_SEL || s.y0 > 176 || s.y1 < 176) continue;
        // The selected bar has to cross y 176 and lie wholly in an outer column, so a highlighted
        // button or the centre of the bracket is not taken for a leaf.
        left |= s.x1 <= 130;
        right |= s.x0 >= 380;
    }
    EXPECT_TRUE(left && right) << "a leaf bar on each side across y 176";
    // Three buttons.
    Bracket(true, 4, 4, 0, 0);
    // A disputed match puts one button per player before the way back. Button 1 is side B of match
    // 0, so it names E1.
    w.view.tourChoose = 0;
    Take();
    EXPECT_EQ(Mk_BrButtons(), 3);
    EXPECT_STREQ(Mk_BracketActName(Mk_BracketAct(1)), "Choose the winner: E1");
    // Three buttons of 128 with gaps of 12 fill 52 to 460, centred on x 256; a single one is 140
    // wide around the same centre.
    const float spans[3][2] = {{52, 180}, {192, 320}, {332, 460}};
    for (s32 k = 0; k < 3; k++) {
        f32 x0, x1;
        Mk_BrBtnBox(k, &x0, &x1);
        EXPECT_EQ(Host(x0), spans[k][0]);
        EXPECT_EQ(Host(x1), spans[k][1]);
    }
    // The owner playing the current match: "Ready", "Start Match", "Back to the Lobby".
    w.view.tourChoose = -1;
    Take();
    EXPECT_EQ(Mk_BrButtons(), 3);
    EXPECT_EQ(Mk_BracketAct(0), MK_BR_READY);
    EXPECT_EQ(Mk_BracketAct(1), MK_BR_START);
    EXPECT_EQ(Mk_BracketAct(2), MK_BR_BACK);
    // A member not playing: one centred "Back to the Lobby".
    Bracket(false, 4, 4, 0, 3);
    Take();
    EXPECT_EQ(Mk_BrButtons(), 1);
    f32 x0, x1;
    Mk_BrBtnBox(0, &x0, &x1);
    EXPECT_EQ(Host(x0), 186.0f);
    EXPECT_EQ(Host(x1), 326.0f);
}

// Each page holds eight leaves and the last one the final rounds. With 32 leaves the second round
// begins at match 16, so match 20 is the fifth there; a page has two of that round, so it is on
// page 4 / 2 = 2. Match 29 is past the third round and goes to page 4.
TEST_F(HubLobbyTest, LargeBracketsOpenOnTheFocusMatchsPage) {
    const struct {
        int size, cur, page;
    } rows[] = {{32, 20, 2}, {16, 13, 1}, {16, 14, 2}, {16, 10, 1}, {32, 3, 0}, {32, 29, 4}, {8, 5, 0}};
    for (const auto &r : rows) {
        Bracket(true, r.size, r.size, r.cur, -1);
        Take();
        m->brPage = -1;
        EXPECT_EQ(Mk_BrPageNow(), r.page) << r.size << " " << r.cur;
    }
    // The final-rounds page of 16 shows two leaves: the winners of matches 12 and 13.
    Bracket(true, 16, 16, 14, -1);
    // Matches 12 and 13 are the last ones on pages A and B, so their winners become the leaves
    // here and the final, match 14, becomes match 0 of the page.
    w.view.tourWin[12] = 3;
    Take();
    PortLobbyView page{};
    Mk_BrPageView(&page);
    EXPECT_EQ(page.tourSize, 2);
    EXPECT_EQ(page.tourLeaf[0], 3);
    EXPECT_EQ(page.tourLeaf[1], -1) << "still undecided: Pending";
    EXPECT_EQ(page.tourCur, 0);
    // Page B of 16: leaves 8..15, an empty one a bye.
    Bracket(true, 16, 9, 0, -1);
    m->brPage = 1;
    Take();
    Mk_BrPageView(&page);
    EXPECT_EQ(page.tourSize, 8);
    EXPECT_EQ(page.tourLeaf[0], 8);
    // The page view uses two values for an empty leaf: -2 is a bye, since no one will come, and -1
    // is a player not decided yet. Entrants 0 to 8 reach leaf 8, so leaf 9 is a bye.
    EXPECT_EQ(page.tourLeaf[1], -2);
    EXPECT_EQ(page.tourCur, -1) << "the current match is on page A";
    // Square on the 16-bracket steps from the automatic page; up from a second-round match at
    // index 2 of its round shows page 0.
    Bracket(true, 16, 16, 10, -1);
    Mk_SetMode(MKO_PAGE_TOURNAMENT);
    m->brPage = -1;
    // Match 10 is the third of the second round, so the automatic page is 1 and up leads to page
    // 0. From there square goes to 1, 2 and back to 0.
    Frame(0, kGameUp);
    EXPECT_EQ(m->brPage, 0);
    Frame(kGameSquare);
    EXPECT_EQ(m->brPage, 1);
    Frame(kGameSquare);
    Frame(kGameSquare);
    EXPECT_EQ(m->brPage, 0) << "three pages, cycling";
    // A 32-leaf bracket has five tabs centred on x 256.
    Bracket(true, 32, 32, 0, -1);
    m->brPage = -1;
    m->modeT = 100;
    Draw();
    for (const char *t : {"A", "B", "C", "D", "Final Rounds"}) EXPECT_TRUE(Drew(t)) << t;
}

TEST_F(HubLobbyTest, ASnapshotOutOfBoundsIsBoundedBeforeAnythingReadsIt) {
    PortLobbyView &v = w.view;
    // Every int becomes 0x7F7F7F7F, far past any array, and every name and text loses its
    // terminator. State and size are then set so that the lobby counts as open and the size is
    // small but not a power of two.
    memset(&v, 0x7F, sizeof v);
    v.state = 2;
    v.tourSize = 12;
    Take();
    // The cleaning is done on a copy, so w.view keeps its raw values. The lambda returns by value,
    // and binding the result to a const reference keeps it alive to the end of the test.
    const PortLobbyView &cleaned = [] {
        static PortLobbyView c;
        c = w.view;
        Mk_LobbyClean(&c);
        return c;
    }();
    EXPECT_EQ(cleaned.tourSize, 0) << "not a power of two";
    EXPECT_EQ(cleaned.tour, 0);
    EXPECT_EQ(cleaned.logCount, 0);
    EXPECT_EQ(cleaned.slots, 0);
    EXPECT_EQ(cleaned.tourMe, -1);
    // A bad match side becomes -2 while a bad own entrant becomes -1, so the two kinds of empty
    // value stay distinct after cleaning.
    EXPECT_EQ(cleaned.tourA[3], -2);
    EXPECT_EQ(cleaned.name[3][19], 0);
    EXPECT_EQ(cleaned.error[255], 0);
    EXPECT_EQ(cleaned.delay, 0) << "automatic";
    EXPECT_EQ(cleaned.battle, 0);
    // An owner's lobby with rules past every range: kept in the record without overflowing.
    Versus(true, 2, 0);
    // The record holds the delay one lower than the lobby, and taking one from INT_MIN would
    // overflow, which is undefined for a signed int. The value therefore has to be bounded before
    // it is converted.
    w.view.delay = INT_MIN;
    w.view.speed = INT_MAX;
    w.view.rollback = -7;
    Mk_SetMode(MKO_PAGE_LOBBY);
    Frame(0);
    EXPECT_EQ(m->delay, -1);
    EXPECT_EQ(m->roll, 0);
    EXPECT_EQ(m->speed, 100);
    // The size is valid this time, so the bracket really is walked and the bad entries below are
    // reached. Each index from 1000 on is past the 32 entrants, and the 40 entrants exceed the 34
    // places.
    v.tourSize = 32;
    v.tour = 1;
    v.slots = 34;
    v.entrants = 40;
    v.logCount = 6;
    for (int i = 0; i < 31; i++) v.tourA[i] = v.tourB[i] = v.tourWin[i] = 1000 + i;
    v.tourCur = 77;
    for (s32 page : {MKO_PAGE_LOBBY, MKO_PAGE_TOURNAMENT}) {
        Mk_SetMode(page);
        // The page's own cursors are put out of range as well, since a place or page chosen
        // earlier can be past the end when a smaller lobby or bracket arrives.
        m->lbPlace = 500;
        m->brPage = 9;
        Frame(kGameCross);
        Draw();
    }
    SUCCEED() << "drawn without reading past the snapshot";
}

}  // namespace
