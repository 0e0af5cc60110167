// The online hub's tag-team pages over a fake tag room (seats, teams, phases, shared options for a
// host and a guest), a fake settings store, a scripted frame and the screen kit on a recording
// packet buffer: the stored forms (rules word, combat word, health rules), the section switch and
// the tag page, the local start, the tag room's seats, quick start, lost room and guest edits, the
// fighter settings' health and combat rows, training and tutorial, and the drawing's geometry.
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../src/menu/hub/mko_tag_private.h"
#include "battle/flow/battle_work.h"
#include "hub_front_fakes.h"
#include "menu/hub/mko_lobby.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/mko_tag.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/netplay/net_lobby.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"
#include "port/online/room_discovery.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// `f32` carries its value as raw bits, so the float is rebuilt by copying the bits. A numeric
// conversion of `v.bits` would give a different number.
float Host(f32 v) {
    float f;
    memcpy(&f, &v.bits, sizeof f);
    return f;
}

// ---- the screen kit's side: sprites kept with their picture id, texts by line id ----
struct Sprite {
    // One sprite as decoded by `End`: the picture id, the two corners in screen units and the
    // alpha. The drawing tests find panels and bars by `id` and measure them by the corners.
    int id;
    float x0, y0, x1, y1;
    int alpha;
};
// `FrameBegin` clears this list and the two text lists on each scripted frame, after that frame's
// hook has run. A hook therefore still sees what the previous frame drew, and must copy it to keep
// it.
std::vector<Sprite> gSprites;
std::vector<std::string> gTexts, gRawTexts;
// Width over height in thousandths: 1333 is 4:3, 1778 is 16:9 and 2000 is 2:1. The kit asks for it
// through `kKit`.
int gAspect = 1333;
// One packet's worth of space, used again for each packet. Writing starts at the second quadword,
// and `End` has to decode the packet before the next `Begin` hands out the same space.
alignas(16) GsQword sBlock[64];
GsQword *Begin() { return sBlock + 1; }
// The low 16 bits hold x with four fraction bits and an origin of 0x7000. For example 0x7100 is
// 256 steps past the origin, and 256 / 16 gives 16.0 units.
float Sx(u64 xyz) { return static_cast<float>(static_cast<int>(xyz & 0xFFFF) - 0x7000) / 16.0f; }
// y sits in the next 16 bits, in the same sixteenths but with its own origin: 0x7200 reads as 0.0.
float Sy(u64 xyz) { return static_cast<float>(static_cast<int>((xyz >> 16) & 0xFFFF) - 0x7200) / 16.0f; }
// Called with the address just past the last quadword written, so `end - q` is the packet's
// length.
GsQword *End(GsQword *end) {
    const GsQword *q = sBlock + 1;
    // A packet counts as a sprite if it is exactly ten quadwords long and its sixth quadword has
    // this upper half; others are dropped without a record. If the kit's sprite packet changes its
    // length or layout, the drawing tests find no sprites and these offsets must follow.
    if (end - q == 10 && q[5].d[1] == 0x535306E1)
        gSprites.push_back({static_cast<int>((q[7].d[0] >> 37) & 0x3FFF), Sx(q[8].d[1]), Sy(q[8].d[1]), Sx(q[9].d[1]),
                            Sy(q[9].d[1]), static_cast<int>(q[6].d[0] >> 24)});
    return sBlock;
}
// Set by the kit through the switch in `kKit`. While it is non-zero, `TextId` files texts under
// `gRawTexts`, which is how the tests tell untranslated data from translated lines.
int gRawOn;
// Texts drawn with the translation held off are kept apart: they are data.
int TextId(const char *text, int) {
    (gRawOn ? gRawTexts : gTexts).push_back(text);
    // A fixed width whatever the text is, so positions that depend on it do not vary with the
    // font.
    return 256;
}
// 1000 for each byte of the text: "ABCDEF" measures 6000. The result depends on the length alone.
int Measure(const char *text, int) { return 1000 * static_cast<int>(strlen(text)); }
std::vector<int> gSounds;
// Filled by position, so the entries must stay in the order of the fields of `PsNeighbours`. Two
// neighbours of the same function type could be swapped without a compile error.
const PsNeighbours kKit = {
    Begin,
    End,
    [] { return gAspect; },
    [] { return 0; },
    [] { return kOne; },
    [] { return 1; },
    [] { return 52; },
    TextId,
    TextId,
    Measure,
    Measure,
    [](int, int what) {
        // Fixed font measures chosen by `what`: 10000 for 0 and 1, 1000 for 2, 800 for 3 and 0
        // above that.
        return what <= 1 ? 10000 : what == 2 ? 1000 : what == 3 ? 800 : 0;
    },
    [](int on) {
        gRawOn = on;
        return on;
    },
    [](const char *, char *, int) { return 0; },
    [](int) { return 0; },
    [](int, int id) {
        // Goes to the same list as the hook set with `Mk_SetSoundForTest`, so a test sees both
        // sources of sounds in the order they were played.
        gSounds.push_back(id);
        return 0;
    },
    nullptr,  // textItems: asked item by item
};

// ---- the tag room and the settings store ----
struct Room {
    // The defaults describe a host in seat 0 of a room in phase 1 that may start. `slots` is 0
    // until `Teams` is called, so a test that needs seats has to lay them out first.
    int phase = 1, host = 1, seat = 0, slots = 0, humans = 1, canStart = 1, pending = 0, ffa = 0, v2 = 1;
    // The switches for failure: a test sets one to 0 to make the room refuse a rules word or a
    // team-wide combat change, or to make connecting fail.
    int rulesAccept = 1, teamAccept = 1, roomDelay = 0, connects = 1;
    std::string code = "ABCDEF", error;
    // Indexed by seat, ten at most, numbered through both teams. `index` is the place inside the
    // team, and a non-zero `cpu` marks a computer's seat.
    int team[10] = {}, index[10] = {}, cpu[10] = {}, difficulty[10] = {};
    std::string name[10];
    // The room's rules word, apart from the stored settings. 5 is also what `Mk_TagNetworkRules`
    // gives when the stored referee is out of range.
    unsigned rules = 5;
    std::map<std::string, int> options;
    unsigned combat[2][5] = {};
    // Team, fighter, then the five fields in the order multiplier, maximum, starting, percent,
    // frozen. All zero by default, so a test that reads real rules fills them in.
    int health[2][5][5] = {};
    std::vector<std::string> chat;
    // Calls made on the room, as text in call order. Many of the fakes below do nothing except add
    // a line here.
    std::vector<std::string> log;
    // Seats: team 1's `left` then team 2's `right`, players named on `people` seats, others free.
    void Teams(int left, int right, int people) {
        // `Teams(2, 3, 5)` gives teams 0 0 1 1 1, places 0 1 0 1 2 and the names P1 to P5. With
        // fewer `people` the later seats get an empty name, which together with `cpu` 0 makes them
        // free. Computers are cleared too, so a test marks them after this call.
        slots = left + right;
        for (int s = 0; s < slots; s++) {
            team[s] = s < left ? 0 : 1;
            index[s] = s < left ? s : s - left;
            name[s] = s < people ? "P" + std::to_string(s + 1) : "";
            cpu[s] = 0;
        }
    }
};
// The fakes are plain functions without captures, so the state they share with the tests has to
// live at file scope. `SetUp` puts it back to its defaults.
Room room;
// Stands for the settings store. A missing key means "not stored", which the tests check with
// `count` and `size`.
std::map<std::string, int> settings;
// `writes` counts requests to write the settings out. `pad2` is the status reported for whichever
// pad is asked about.
int writes = 0, pad2 = 0;
// The ten health rules last handed to the battle, team 1's five first. It stays empty when nothing
// was handed over, so its size shows whether the call was made.
std::vector<TagHealthRule> handed;
std::vector<std::string> starts;
void Log(const std::string &s) { room.log.push_back(s); }

// Builds the tag pages' view of the room. Queries read `room` and `settings` at the moment of the
// call, so a hook can change the room between frames. `command`, `slot` and `movePlayer` are
// logged but change nothing; a test that needs their effect makes it itself in a hook.
MkoTagNeighbours FakeTag() {
    MkoTagNeighbours n;
    // Looks with `count` first because `operator[]` would insert the key, and the tests count the
    // keys to see what was saved.
    n.setting = [](const char *k, int d) { return settings.count(k) ? settings[k] : d; };
    n.settingSave = [](const char *k, int v) { settings[k] = v; };
    n.settingsWrite = [] { writes++; };
    n.padStatus = [](int) { return pad2; };
    n.textMode = [](int) {};
    n.textRead = [] { return 0; };
    n.poll = [] {};
    n.phase = [] { return room.phase; };
    n.seat = [] { return room.seat; };
    n.error = [] { return room.error.c_str(); };
    n.close = [] { Log("close"); };
    n.host = [] { return room.host; };
    n.code = [] { return room.code.c_str(); };
    n.slots = [] { return room.slots; };
    n.team = [](int s) { return s >= 0 && s < 10 ? room.team[s] : 0; };
    n.teamIndex = [](int s) { return s >= 0 && s < 10 ? room.index[s] : 0; };
    n.teamSlots = [](int t) {
        int c = 0;
        for (int s = 0; s < room.slots; s++) c += room.team[s] == t;
        return c;
    };
    n.teamCount = [](int t) {
        int c = 0;
        // A seat is taken when a computer holds it or it has a player's name. `teamSlots` above
        // counts the team's seats whether taken or not.
        for (int s = 0; s < room.slots; s++) c += room.team[s] == t && (room.cpu[s] || !room.name[s].empty());
        return c;
    };
    n.cpu = [](int s) { return s >= 0 && s < 10 ? room.cpu[s] : 0; };
    n.difficulty = [](int s) { return s >= 0 && s < 10 ? room.difficulty[s] : 0; };
    n.playerName = [](int s) { return s >= 0 && s < 10 ? room.name[s].c_str() : ""; };
    n.humans = [] { return room.humans; };
    n.canStart = [] { return room.canStart; };
    n.draftPending = [] { return room.pending; };
    n.freeForAll = [] { return room.ffa; };
    // The command's two further arguments are dropped, so tests can tell commands apart by number
    // alone.
    n.command = [](int c, int, int) { Log("command " + std::to_string(c)); };
    n.slot = [](int s, int c, int d) {
        Log("slot " + std::to_string(s) + " " + std::to_string(c) + " " + std::to_string(d));
        return 1;
    };
    n.movePlayer = [](int a, int b) {
        Log("move " + std::to_string(a) + " " + std::to_string(b));
        return 1;
    };
    n.chatSend = [](const char *t) { Log(std::string("chat ") + t); };
    n.chatCount = [] { return static_cast<int>(room.chat.size()); };
    n.chatLine = [](int i) { return i >= 0 && i < static_cast<int>(room.chat.size()) ? room.chat[i].c_str() : ""; };
    n.copyCode = [] { return 1; };
    n.roomDelay = [] { return room.roomDelay; };
    n.rulesV2 = [] { return room.v2; };
    n.battleRules = [] { return room.rules; };
    // Logged before the answer is decided, so a refused word still shows in the log while
    // `room.rules` keeps its old value.
    n.setBattleRules = [](unsigned r) {
        Log("rules " + std::to_string(r));
        if (room.rulesAccept) room.rules = r;
        return room.rulesAccept;
    };
    n.sharedOption = [](const char *k, int d) { return room.options.count(k) ? room.options[k] : d; };
    // Logs the proposal but leaves `room.options` alone: a later `sharedOption` still gives the
    // old value.
    n.sharedSave = [](const char *k, int v) {
        Log(std::string("shared ") + k + " " + std::to_string(v));
        return 1;
    };
    // Reads and writes in one call: the word is stored if `save` is set, and what the room then
    // holds is returned either way.
    n.sharedCombat = [](int t, int s, unsigned v, int save) {
        if (save) room.combat[t][s] = v;
        return room.combat[t][s];
    };
    // Gives just the room's answer. No combat word is changed even when the change is accepted.
    n.sharedCombatTeam = [](int, unsigned) { return room.teamAccept; };
    n.sharedHealth = [](int t, int s, int v[5], int) {
        // The size is taken from the room's row because `v` is a pointer here, despite being
        // written as an array; `sizeof v` would be the size of a pointer.
        memcpy(v, room.health[t][s], sizeof room.health[t][s]);
        return 1;
    };
    n.sharedHealthAll = [](const int v[2][5][5]) {
        // Replaces both teams' rules at once. As above, the size must come from `room.health`, not
        // from the parameter.
        memcpy(room.health, v, sizeof room.health);
        Log("health all");
        return 1;
    };
    n.startOffline = [](int mode, int l, int r, int t, int d, int c, int h) {
        char b[64];
        // The log line holds the arguments in order, so "offline 1 2 3 3 2 1 0" is mode 1 with
        // teams of 2 and 3, followed by `t`, `d`, `c` and `h`.
        snprintf(b, sizeof b, "offline %d %d %d %d %d %d %d", mode, l, r, t, d, c, h);
        starts.push_back(b);
        return 1;
    };
    n.startTraining = [] {
        starts.push_back("training");
        return 1;
    };
    n.setLocalHealth = [](const TagHealthRule r[10]) { handed.assign(r, r + 10); };
    n.presence = [](int) { return 0; };
    n.nicknameBegin = [] {};
    n.fingerprint = [](u64 *c) {
        *c = 0x1234;
        return 1;
    };
    n.cpuOptions = [](int fill, int d) { Log("cpu " + std::to_string(fill) + " " + std::to_string(d)); };
    n.connect = [](const char *) { return room.connects; };
    n.modeOptions = [](int ffa, int quick) { Log("mode " + std::to_string(ffa) + " " + std::to_string(quick)); };
    n.initialTeams = [](int l, int r) { Log("teams " + std::to_string(l) + " " + std::to_string(r)); };
    // Puts the whole request in one line, so a test can compare size, limit, delay, name, content,
    // rules and listing together.
    n.open = [](int size, int limit, int delay, const char *name, u64 content, u32 rules, int listed) {
        char b[96];
        snprintf(b, sizeof b, "open %d %d %d %s %llx %u %d", size, limit, delay, name,
                 static_cast<unsigned long long>(content), rules, listed);
        Log(b);
    };
    n.netName = [] { return "Tester"; };
    n.specialCameras = [](s32 c) {
        // A negative value only asks. Setting is logged but not stored, so the value returned
        // still comes from the test's `settings`, or is 1 when nothing is stored.
        if (c >= 0) Log("cinematic " + std::to_string(c));
        return settings.count("cam_cinematic") ? settings["cam_cinematic"] : 1;
    };
    n.specMode = [] { return settings.count("cam_mode") ? settings["cam_mode"] : 0; };
    n.specSetMode = [](int v) { Log("camera mode " + std::to_string(v)); };
    n.specTarget = [] { return 0; };
    n.specSetTarget = [](int v) { Log("camera fighter " + std::to_string(v)); };
    n.specSpeed = [] { return settings.count("cam_speed") ? settings["cam_speed"] : 100; };
    n.specSetSpeed = [](int v) { Log("camera speed " + std::to_string(v)); };
    n.specZoom = [] { return 100; };
    n.specSetZoom = [](int v) { Log("camera zoom " + std::to_string(v)); };
    n.specReset = [] { Log("camera reset"); };
    n.targetMethod = [](int, int m) {
        // The same convention: a negative method is a question, zero or above is a choice and is
        // logged.
        if (m >= 0) Log("target " + std::to_string(m));
        return settings.count("cam_target") ? settings["cam_target"] : 0;
    };
    return n;
}
// Kept at file scope so that the addresses passed in `SetUp` point to live objects until
// `TearDown` passes null.
MkoTagNeighbours sTag;
MkFrontNeighbours sFront;

// ---- the hub's side: a scripted frame ----
struct World {
    // `frame` is advanced by the hub's `frameEnd`. `outAt` is the frame the fade out began, -1
    // before that. `maxFrames` ends a run in which no press leaves the hub.
    int frame = 0, outAt = -1, maxFrames = 400;
    std::map<int, u32> presses;               // frame -> game buttons pressed (and repeated)
    // One hook for a frame: assigning a second one replaces the first. `Keep` is the exception and
    // chains to what is there. Hooks often hold references to a test's locals, so those must
    // outlive the run.
    std::map<int, std::function<void()>> at;  // frame -> what the test does at its start
};
World w;
// The order matters. The buttons are set first, then the hook runs, then the recorded drawing is
// cleared. A hook on frame 30 thus sees the record and the picture left by frame 29, before the
// press of frame 30 has had an effect.
void FrameBegin() {
    const u32 b = w.presses.count(w.frame) ? w.presses[w.frame] : 0;
    // A frame without an entry gets 0, which releases the button again. Both fields are set
    // because the pages may read either a press or its repeat.
    gPad[0].gamePressed = b;
    gPad[0].gameRepeat = b;
    if (w.at.count(w.frame)) w.at[w.frame]();
    gSprites.clear();
    gTexts.clear();
    gRawTexts.clear();
    // With the default of 400 frames, a script that does not leave by itself ends here with the
    // main menu result. Several tests expect that result to show that nothing was started.
    if (w.frame == w.maxFrames) Mk_Leave(MKO_RESULT_MAIN_MENU);
}
// Starts from the real neighbours and replaces those that would reach the screen, the network or
// the settings. One added to `MkoNeighbours` later keeps its real function here until it is
// replaced too.
MkoNeighbours Hub() {
    MkoNeighbours n = PortMko_Neighbours();
    n.frameBegin = FrameBegin;
    n.frameEnd = [] { w.frame++; };
    n.fadeIn = [](int) {};
    n.fadeOut = [](int) { w.outAt = w.frame; };
    n.fadeUpdate = [] {};
    n.fadeDraw = [] {};
    // The fade in is over from frame 20, so the tests open their page on frame 21 and begin
    // pressing around frame 30.
    n.fadeInDone = [] { return w.frame >= 20 ? 1 : 0; };
    // The fade out lasts 20 frames from the call of `fadeOut`. If it were never done, a run that
    // is leaving would not get past the fade.
    n.fadeOutDone = [] { return w.outAt >= 0 && w.frame >= w.outAt + 20 ? 1 : 0; };
    n.windowsOpen = [] { return 1; };
    n.windowsClose = [] {};
    n.iconDraw = [] {};
    n.boxText = [](const u16 *) {};
    n.boxRoom = [](s32 r) { return r - 40; };
    n.boxWidth = [](const u16 *) { return 10; };
    n.fighterNames = [] {};
    n.setting = [](const char *k, int d) { return settings.count(k) ? settings[k] : d; };
    n.settingText = [](const char *, const char *d, char *o, int s) { snprintf(o, static_cast<size_t>(s), "%s", d); };
    n.rollCan = [] { return 1; };
    n.speedStandard = [] { return 114; };
    n.netName = [] { return "Tester"; };
    n.lobbyView = [](PortLobbyView *o) {
        // An all-zero view and a 0 result: the ordinary online lobby is idle and does not mix into
        // the tag tests.
        memset(o, 0, sizeof *o);
        return 0;
    };
    n.lobbyWantsScreen = [] { return 0; };
    n.lobbyInBackground = [] { return 0; };
    n.lobbyBackground = [](int) {};
    n.lobbyCancel = [] {};
    n.tagCapacity = [] { return 0; };
    // Reads the same phase as the tag neighbours, so the hub and the tag pages agree on when the
    // room moves on to the select phase.
    n.tagPhase = [] { return room.phase; };
    n.tagClose = [] {};
    n.presence = [](int) { return 0; };
    n.nicknameBegin = [] {};
    n.rankedRefresh = [](int) {};
    n.rankedView = [](KrvRankedView *o) { *o = KrvRankedView{}; };
    n.quelmCatalog = [](KrvQuelmCatalog *o, int) { *o = KrvQuelmCatalog{}; };
    n.quelmViewerActive = [] { return 0; };
    n.quelmViewerEnd = [] {};
    n.tagMovieBegin = [] {};
    n.menuPage = [](int) {};
    n.profileHeader = [](const char *, int, int, int, int, int) {};
    n.textMode = [](int) {};
    n.communityClear = [] {};
    n.syncPath = [] {};
    n.resetBuffers = [] {};
    n.fingerprintText = [] { return ""; };
    n.fingerprint = [] { return 1; };
    n.textGeneration = [] { return 1u; };
    n.help = [] { return ""; };
    return n;
}
MkoNeighbours sHub;

class HubTag : public ::testing::Test {
protected:
    // Many tests call this again by hand to begin another case, without a `TearDown` between. It
    // must therefore reset all shared state itself, and whatever a case sets in `room`, `settings`
    // or `w` has to come after the call.
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        Port_EnvResetForTest();
        w = World{};
        room = Room{};
        settings.clear();
        handed.clear();
        starts.clear();
        gSounds.clear();
        writes = 0;
        pad2 = 0;
        gAspect = 1333;
        memset(gPad, 0, sizeof gPad);
        PortMko_ResetForTest();
        sHub = Hub();
        PortMko_SetNeighboursForTest(&sHub);
        sTag = FakeTag();
        Mk_TagSetNeighboursForTest(&sTag);
        Mk_TagResetForTest();
        sFront = Test_QuietFront();
        Mk_SetFrontNeighboursForTest(&sFront);
        Mk_SetSoundForTest([](s32 id) { gSounds.push_back(id); });
        Ps_ResetForTest();
        Ps_SetNeighboursForTest(&kKit);
    }
    void TearDown() override {
        // Tests choose the entry with `PortMko_TagEntry`. It is put back to 0 so that the next
        // test starts outside the tag-team menu.
        PortMko_TagEntry(0);
        PortMko_SetNeighboursForTest(nullptr);
        PortMko_ResetForTest();
        Mk_TagSetNeighboursForTest(nullptr);
        Mk_TagResetForTest();
        Mk_SetFrontNeighboursForTest(nullptr);
        Mk_SetSoundForTest(nullptr);
        Ps_SetNeighboursForTest(nullptr);
        Ps_ResetForTest();
    }
    // Presses `buttons` one after another from frame `from`, two frames apart.
    void Script(int from, const std::vector<u32> &buttons) {
        // `Script(30, {A, B, C})` presses on frames 30, 32 and 34. The empty frame between
        // releases the pad, so the same button twice in a row reads as two presses. Reading the
        // record two frames after a press shows its effect.
        for (size_t i = 0; i < buttons.size(); i++) w.presses[from + 2 * static_cast<int>(i)] = buttons[i];
    }
    // Runs the hub; `page` is opened at frame 21 with `setup` done first.
    s32 Run(s32 page = -1, std::function<void()> setup = {}) {
        // Replaces a hook already set for frame 21, so a test that needs that frame passes its
        // work as `setup`. The setup runs before `Mk_SetMode`, so the page opens on the prepared
        // values. With the default -1 the page the hub opened by itself stays.
        w.at[21] = [page, setup] {
            if (setup) setup();
            if (page >= 0) Mk_SetMode(page);
        };
        return PortMko_Run();
    }
    // The record at the start of `frame`.
    void Keep(int frame, MkoScreen *out) {
        // Takes a copy of the hook already there, because the assignment below overwrites it. The
        // earlier hook runs first, so the record kept includes its changes. A press on frame 30
        // shows in `Keep(31)` or later, not in `Keep(30)`.
        auto prev = w.at.count(frame) ? w.at[frame] : std::function<void()>{};
        w.at[frame] = [out, prev] {
            if (prev) prev();
            *out = *Mk();
        };
    }
};

// Compares whole strings: "rules 5" does not match a logged "rules 55".
bool Has(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// ---- stored forms ----

TEST_F(HubTag, RulesWordCombatWordAndStoredHealthRules) {
    struct RulesRow {
        // What is stored before the word is built; keys left out read as their defaults.
        std::map<std::string, int> stored;
        u32 rules;
        s32 refereeRow;
    };
    // The low part of the word is the referee row plus 1. Destroying the stage adds 8, and
    // switching off the computer forms of team 1 or 2 adds 16 or 32. Referee 2 with the first
    // forms off gives 3 + 16 = 19. A stored 9 or -3 is out of range and reads as row 4, hence 5.
    const RulesRow rows[] = {
        {{{"tag_net_referee", 2}, {"tag_net_cpu_forms_1", 0}}, 19, 2},
        {{{"tag_net_referee", 9}}, 5, 4},
        {{{"tag_net_referee", -3}, {"tag_net_destroy_stage", 1}, {"tag_net_cpu_forms_2", 0}}, 5 | 8 | 32, 4},
        {{{"tag_net_referee", 6}}, 7, 6},
    };
    for (const RulesRow &r : rows) {
        settings = r.stored;
        EXPECT_EQ(Mk_TagNetworkRules(), r.rules);
        EXPECT_EQ(Mk_TagBattleRuleValue(0), r.refereeRow);
    }
    settings = {{"tag_net_min_delay", 13}, {"tag_net_rollback", 5}};
    EXPECT_EQ(Mk_TagBattleRuleValue(4), 0) << "13 frames or more reads as 0";
    EXPECT_EQ(Mk_TagBattleRuleValue(5), 0);

    // The word packs the first percentage into the low nine bits, the second from bit 9 and the
    // flag at bit 18: 200 + 75 * 512 = 38600. The default 100, 100, 0 is 51300 in the same way,
    // and 150, 50, 1 is 150 + 25600 + 262144 = 287894.
    EXPECT_EQ(Mk_TagCombatWord(200, 75, 0), 38600u);
    EXPECT_EQ(Mk_TagCombatPreset(38600), 2) << "Custom";
    EXPECT_EQ(Mk_TagCombatPreset(51300), 0);
    EXPECT_EQ(Mk_TagCombatPreset(287894), 1);
    EXPECT_EQ(Mk_TagCombatWord(150, 50, 1), 287894u);
    EXPECT_EQ(Mk_TagCombatClamp(0), Mk_TagCombatWord(25, 25, 0)) << "a word from outside is brought into range";
    // With all bits set both fields read 511 and come down to 400. With the zero word above, both
    // come up to 25.
    EXPECT_EQ(Mk_TagCombatClamp(0xFFFFFFFF), Mk_TagCombatWord(400, 400, 1));
    // The digits of the key are team and fighter counted from 1, so 25 is `Mk_TagFighterCombat(1,
    // 4, ...)`. 0x1FF fills the first field with 511, read as 400, and leaves the second 0, read
    // as 25.
    settings = {{"tag_combat25", 0x1FF}};
    EXPECT_EQ(Mk_TagFighterCombat(1, 4, 0, 0), Mk_TagCombatWord(400, 25, 0));
    EXPECT_EQ(Mk_TagFighterCombat(0, 0, 0, 0), 51300u) << "the default";

    settings = {{"tag_hp23_max", 10000000},
                {"tag_hp21_percent", 0},
                {"tag_hp21_scale", 101},
                {"tag_hp11_start", 500},
                {"tag_hp15_freeze", 1}};
    // 0 loads the rules from the settings; 1, further down, saves them.
    Mk_TagHealthSettings(0);
    const TagHealthRule *h = Mk_TagHealth();
    // Rules lie in one row of ten at team * 5 + fighter, both from 0, so key 23 is entry 5 + 2.
    // Values out of range fall back to the field's default instead of the nearest bound: a scale
    // of 101 becomes 1, not 100.
    EXPECT_EQ(h[5 + 2].maximum, 0) << "tag_hp23_max above 9,999,999";
    EXPECT_EQ(h[5].percent, 100);
    EXPECT_EQ(h[5].multiplier, 1);
    EXPECT_EQ(h[0].starting, 500);
    EXPECT_EQ(h[4].frozen, 1);
    // Saving writes only what differs from what is stored.
    Mk_TagHealth()[9].multiplier = 40;
    // Taken after the load and before the save. `tag_hp25_scale` is the single new key; the
    // corrected values go into keys that are already there, so the size grows by one.
    const size_t before = settings.size();
    Mk_TagHealthSettings(1);
    EXPECT_EQ(settings["tag_hp25_scale"], 40);
    EXPECT_EQ(settings.size(), before + 1) << "no default is written";
    EXPECT_EQ(settings["tag_hp23_max"], 0) << "an out-of-range value is rewritten as it was read";
    EXPECT_EQ(settings["tag_hp21_scale"], 1);
    EXPECT_EQ(settings["tag_hp11_start"], 500);
}

// ---- the tag page ----

TEST_F(HubTag, LocalSectionStepsSwitchesSectionsAndStarts) {
    PortMko_TagEntry(TAG_LOCAL);
    settings = {{"tag_off_left", 1}, {"tag_off_right", 3}, {"tag_hp11_scale", 7}};
    MkoScreen coop{}, online{}, back{};
    // Mode one step left: 1 -> 4 (co-op) raises team 1 to 2; below 2 team 1 wraps to 5.
    Script(30, {kGameLeft, kGameDown, kGameLeft, kGameRight});
    // Taken before the press of frame 36 is handled, so it shows the second left press: team 1
    // stepped down from 2 to 5. The right press on frame 36 then wraps 5 back to 2, the size seen
    // on the later records.
    Keep(36, &coop);
    MkoScreen raised{};
    Keep(32, &raised);
    // To the online section and back: each keeps its own sizes.
    Script(40, {kGameR1});
    Keep(44, &online);
    Script(44, {kGameL1});
    Keep(48, &back);
    // This assignment takes the place of the hook `Keep(48)` has just set, so it copies the record
    // itself before changing the mode back to 1.
    w.at[48] = [&back] {
        back = *Mk();
        PortMko_TagOfflineMode(1);
    };
    // Row 9 "Select Fighters" with a cursor walk up from row 1.
    Script(50, {kGameUp, kGameCross});
    EXPECT_EQ(Run(), MKO_RESULT_TAG);
    EXPECT_EQ(raised.tagLeft, 2);
    EXPECT_EQ(coop.tagLeft, 5) << "co-op raised team 1 to 2, and a step down from 2 wraps";
    EXPECT_EQ(online.tagLeft, 2) << "the online section's own sizes";
    EXPECT_EQ(online.tagSection, TAG_ONLINE);
    EXPECT_EQ(online.tagCur, 8) << "quick match";
    EXPECT_EQ(back.tagSection, TAG_LOCAL);
    EXPECT_EQ(back.tagLeft, 2);
    EXPECT_EQ(back.tagRight, 3);
    ASSERT_EQ(starts.size(), 1u);
    // Mode 1 was set by the hook, and 2 and 3 are the team sizes left by the presses. The last
    // four values are not touched by the script.
    EXPECT_EQ(starts[0], "offline 1 2 3 3 2 1 0");
    EXPECT_EQ(settings["tag_off_left"], 2);
    EXPECT_EQ(settings["tag_off_right"], 3);
    ASSERT_EQ(handed.size(), 10u) << "the health rules reached the battle";
    EXPECT_EQ(handed[0].multiplier, 7);
    EXPECT_GE(writes, 1);

    // Two players without a second pad: a notice and no start.
    SetUp();
    PortMko_TagEntry(TAG_LOCAL);
    // Mode 2 needs a second pad, and the status 255 below stands for none connected. The run then
    // ends at the frame limit, which is why the main menu result is expected.
    PortMko_TagOfflineMode(2);
    pad2 = 255;
    MkoScreen refused{};
    Script(30, {kGameStart});
    Keep(34, &refused);
    EXPECT_EQ(Run(), MKO_RESULT_MAIN_MENU);
    EXPECT_STREQ(refused.noteLine, "Connect a second controller.");
    EXPECT_TRUE(starts.empty());
}

TEST_F(HubTag, RoomSetupSkipsTheHiddenTeamRowsUnderTheFixedPresets) {
    // The online section outside the tag-team menu: "Create Room" opens the setup rows.
    std::vector<s32> cursor;
    // Sets the section and preset directly, and `PortMko_Run` is called without the `Run` helper,
    // which would replace this hook.
    w.at[21] = [] {
        Mk()->tagSection = TAG_ONLINE;
        Mk()->tagPreset = 0;
        Mk_SetMode(MKO_PAGE_TAG);
    };
    Script(30, {kGameDown, kGameCross, kGameDown, kGameUp, kGameRight, kGameRight, kGameRight, kGameDown, kGameDown});
    // Ten samples from frame 32, each two frames after a press, so `cursor[i]` is the row after
    // press i + 1. `cursor[1]` follows the cross on frame 32, and `cursor[7]` follows the first
    // down after the three preset steps.
    for (int f = 32; f <= 50; f += 2) w.at[f] = [&cursor] { cursor.push_back(Mk()->tagCur); };
    PortMko_Run();
    // Entry row 1 -> setup row 0; down skips Team 1 and 2; up back to 0; three presets to
    // "Custom Teams", after which Team 1 and Team 2 show.
    ASSERT_GE(cursor.size(), 10u);
    EXPECT_EQ(cursor[1], 0);
    EXPECT_EQ(cursor[2], 3);
    EXPECT_EQ(cursor[3], 0);
    EXPECT_EQ(cursor[7], 1);
    EXPECT_EQ(cursor[8], 2);
}

TEST_F(HubTag, ANewOnlineRoomCarriesTheSetupAndTheRulesWord) {
    // Gives the rules word 19, as 2 + 1 plus 16 for the forms switched off. The delay of 13 is out
    // of range and reads as 0; both numbers show up in the logged "open".
    settings = {{"tag_net_referee", 2}, {"tag_net_cpu_forms_1", 0}, {"tag_net_min_delay", 13}};
    MkoScreen after{};
    Keep(24, &after);
    Run(-1, [] {
        MkoScreen *m = Mk();
        m->tagLeft = 3, m->tagRight = 4, m->time = 2, m->tagCPU = 1, m->tagDifficulty = 3, m->tagFreeForAll = 0;
        Mk_TagRoomCreate(1);
    });
    EXPECT_EQ(room.log, (std::vector<std::string>{"cpu 1 3", "mode 0 0", "teams 3 4", "open 5 2 0 Tester 1234 19 1"}));
    EXPECT_EQ(after.mode, MKO_PAGE_TAG_ROOM);
    EXPECT_EQ(settings["tag_team_left"], 3);
    EXPECT_EQ(settings["tag_team_right"], 4);
    EXPECT_EQ(settings["tag_team_difficulty"], 3);
    EXPECT_EQ(settings["tag_team_delay"], 0);

    // The coordinator out of reach: its error as the notice, no room.
    SetUp();
    room.connects = 0;
    room.error = "Could not reach the TAG TEAM server.";
    Keep(24, &after);
    Run(-1, [] { Mk_TagRoomCreate(0); });
    EXPECT_STREQ(after.noteLine, "Could not reach the TAG TEAM server.");
    // Searched by prefix, so an "open" with whatever arguments would be found.
    EXPECT_EQ(
        std::count_if(room.log.begin(), room.log.end(), [](const std::string &l) { return l.rfind("open", 0) == 0; }),
        0);
    EXPECT_NE(after.mode, MKO_PAGE_TAG_ROOM);
}

// ---- the tag room ----

TEST_F(HubTag, RoomSeatsMoveAcrossTeamsAndToTheStartRow) {
    room.Teams(2, 3, 5);
    struct Row {
        // Seats are numbered through both teams: with teams of 2 and 3, seats 0 and 1 are team 1
        // and seats 2 to 4 are team 2. `action` is 1 when the cursor has gone down to the start
        // row.
        int from;
        u32 press;
        int seat, action;
    };
    const Row rows[] = {
        {4, kGameLeft, 1, 0},   // team 2's third seat -> team 1's second (team 1 is shorter)
        {1, kGameRight, 3, 0},  // team 1's second -> team 2's second
        {4, kGameDown, 4, 1},   // down on team 2's last seat -> the start row
        {2, kGameUp, 4, 0},     // up on team 2's first seat wraps to its last
        {0, kGameDown, 1, 0},
    };
    for (const Row &r : rows) {
        SetUp();
        // Laid out again after `SetUp`, which has just replaced the room with an empty one.
        room.Teams(2, 3, 5);
        MkoScreen after{};
        w.presses[30] = r.press;
        Keep(32, &after);
        Run(MKO_PAGE_TAG_ROOM, [&r] { Mk()->tagRoomCur = r.from; });
        EXPECT_EQ(after.tagRoomCur, r.seat) << r.from;
        EXPECT_EQ(after.tagRoomAction, r.action) << r.from;
    }
}

TEST_F(HubTag, QuickRoomStartsOnceWhenTheLastHumanArrivesAndThisMemberHosts) {
    room.Teams(2, 2, 4);
    room.humans = 3;
    // The fourth human arrives on frame 30 while the quick room waits for four. The room stays
    // full until the phase changes on frame 60, so a start sent on each frame would be counted
    // many times.
    w.at[30] = [] { room.humans = 4; };
    w.at[60] = [] { room.phase = 2; };
    MkoScreen waiting{};
    // The last look before the arrival: three of four humans must not have started the match.
    Keep(29, &waiting);
    const s32 r = Run(MKO_PAGE_TAG_ROOM, [] { Mk()->tagQuick = 4; });
    EXPECT_EQ(r, MKO_RESULT_TAG) << "the select phase leaves the hub";
    EXPECT_EQ(std::count(room.log.begin(), room.log.end(), "command 3"), 1);
    EXPECT_EQ(waiting.tagQuickStarted, 0);

    // A guest waits and never sends it.
    SetUp();
    room.Teams(2, 2, 4);
    // Full from the first frame, so not being the host is what holds the start back here.
    room.humans = 4;
    room.host = 0;
    w.presses[40] = kGameTriangle;  // the only thing it may do: cancel
    EXPECT_EQ(Run(MKO_PAGE_TAG_ROOM, [] { Mk()->tagQuick = 4; }), MKO_RESULT_MAIN_MENU);
    EXPECT_EQ(std::count(room.log.begin(), room.log.end(), "command 3"), 0);
    EXPECT_TRUE(Has(room.log, "close"));
}

TEST_F(HubTag, ALostRoomGoesBackWhereItCameFromWithItsErrorAsTheNotice) {
    // `join`, `quick` and `tagEntry` say how the room was entered. `page`, `cur` and `setup` say
    // where the player must land.
    struct Row {
        int join, quick, tagEntry;
        s32 page, cur, setup;
    };
    const Row rows[] = {
        {1, 0, 0, MKO_PAGE_JOIN_CODE, 0, 0},
        {0, 4, TAG_ONLINE, MKO_PAGE_TAG, 8, 1},
        {0, 0, TAG_ONLINE, MKO_PAGE_TAG, 6, 1},
        {0, 0, 0, MKO_PAGE_TAG, 0, 0},
    };
    for (const Row &r : rows) {
        SetUp();
        PortMko_TagEntry(r.tagEntry);
        room.Teams(2, 2, 1);
        // No seat any more: together with the error text this is how the page learns that the room
        // is lost.
        room.seat = -1;
        room.error = "Room is full.";
        MkoScreen after{};
        // Two frames after the room page is opened; the page has to react on its own, as no button
        // is pressed.
        Keep(23, &after);
        Run(MKO_PAGE_TAG_ROOM, [&r] {
            Mk()->tagJoin = r.join;
            Mk()->tagQuick = r.quick;
        });
        EXPECT_EQ(after.mode, r.page);
        EXPECT_STREQ(after.noteLine, "Room is full.");
        EXPECT_TRUE(Has(room.log, "close"));
        // The join code page has no tag cursor or setup rows to check, so these hold just for the
        // tag page.
        if (r.page == MKO_PAGE_TAG) {
            EXPECT_EQ(after.tagCur, r.cur);
            EXPECT_EQ(after.tagSetup, r.setup);
            EXPECT_EQ(after.tagQuick, 0);
        }
    }
}

TEST_F(HubTag, TheHostArrangesSeatsAndAGuestChangesOnlyItsRollback) {
    // Host: cross on a free seat adds a computer; R1 raises its difficulty; cross on a player picks
    // and a second cross moves.
    room.Teams(2, 2, 1);
    // The fake room does not carry out slot commands, so the hook makes seat 1 a computer's before
    // the cross on frame 32 reaches it. The cross therefore frees the seat.
    w.at[29] = [] { room.cpu[1] = 1; };
    Script(30, {kGameDown, kGameCross, kGameR1, kGameUp, kGameCross, kGameRight, kGameCross});
    // Set apart from the page's own difficulty, so the 2 in "slot 1 0 2" cannot have come from the
    // seat.
    w.at[31] = [] { room.difficulty[1] = 4; };
    Run(MKO_PAGE_TAG_ROOM);
    EXPECT_TRUE(Has(room.log, "slot 1 0 2")) << "the computer seat made free at the page's difficulty";
    // The cross on frame 38 picks seat 0, right moves the cursor to seat 2 in the other team, and
    // the cross on frame 42 asks for the move.
    EXPECT_TRUE(Has(room.log, "move 0 2"));

    // Guest on the battle rules page: only "Local Rollback" changes.
    SetUp();
    room.host = 0;
    room.Teams(2, 2, 2);
    // Three right presses with the cursor moved between them, so the guest tries three rows. The
    // checks below allow one of them to have an effect.
    Script(30, {kGameRight, kGameUp, kGameRight, kGameUp, kGameRight});
    Run(MKO_PAGE_TAG_RULES, [] {
        Mk_TagStateForTest().configRoom = 1;
        Mk_TagStateForTest().battleRuleRow = 0;
    });
    EXPECT_EQ(settings.count("tag_net_referee"), 0u);
    EXPECT_EQ(settings.count("tag_net_min_delay"), 0u);
    EXPECT_EQ(settings["tag_net_rollback"], 1);
    EXPECT_EQ(
        std::count_if(room.log.begin(), room.log.end(), [](const std::string &s) { return s.rfind("rules", 0) == 0; }),
        0);

    // Host in a room: the rules word changes through the room, and a refusal saves nothing.
    SetUp();
    room.rules = 5;
    room.rulesAccept = 0;
    w.presses[30] = kGameRight;
    Run(MKO_PAGE_TAG_RULES, [] { Mk_TagStateForTest().configRoom = 1; });
    // The referee field goes from 5 to 6 in the word proposed. The room refuses it, so no key may
    // appear in the settings and sound 2 is played.
    EXPECT_TRUE(Has(room.log, "rules 6"));
    EXPECT_EQ(settings.count("tag_net_referee"), 0u);
    EXPECT_TRUE(std::find(gSounds.begin(), gSounds.end(), 2) != gSounds.end());

    // A room's word without a referee (destroy only): turning destroy off sends the default referee
    // (4, field 5) with it, never a word whose referee field is 0.
    SetUp();
    room.rules = 8;
    w.presses[30] = kGameRight;
    Run(MKO_PAGE_TAG_RULES, [] {
        Mk_TagStateForTest().configRoom = 1;
        Mk_TagStateForTest().battleRuleRow = 1;
    });
    EXPECT_TRUE(Has(room.log, "rules 5")) << ::testing::PrintToString(room.log);
}

// ---- fighter settings ----

TEST_F(HubTag, HealthRowsCycleStepAndClamp) {
    struct Row {
        // The row of the health page: 1 is the multiplier, 2 the maximum, 3 the percentage, 4 the
        // starting health, 5 the freeze and 7 the reset of the whole rule.
        int row;
        TagHealthRule start;
        u32 press;
        TagHealthRule want;
    };
    // Rules are written as multiplier, maximum, starting, percent, frozen. Rows with a list of
    // choices go to the next choice and wrap: 37 goes to 40, 100 back to 1. Amounts stop at their
    // ends: 9999500 stops at 9999999, and 500 stops at 0.
    const Row rows[] = {
        {1, {37, 0, 0, 100, 0}, kGameCross, {40, 0, 0, 100, 0}},
        {1, {100, 0, 0, 100, 0}, kGameCross, {1, 0, 0, 100, 0}},
        {1, {100, 0, 0, 100, 0}, kGameRight, {1, 0, 0, 100, 0}},
        {3, {1, 0, 0, 30, 0}, kGameCross, {1, 0, 0, 10, 0}},
        {3, {1, 0, 0, 10, 0}, kGameCross, {1, 0, 0, 100, 0}},
        {2, {1, 9999500, 0, 100, 0}, kGameRight, {1, 9999999, 0, 100, 0}},
        {2, {1, 500, 0, 100, 0}, kGameLeft, {1, 0, 0, 100, 0}},
        {4, {1, 0, 7, 100, 0}, kGameSquare, {1, 0, 0, 100, 0}},
        {5, {1, 0, 0, 100, 0}, kGameCross, {1, 0, 0, 100, 1}},
        {7, {9, 9, 9, 9, 1}, kGameCross, {1, 0, 0, 100, 0}},
    };
    for (const Row &r : rows) {
        SetUp();
        w.presses[30] = r.press;
        TagHealthRule got{};
        // Copied during the run, four frames after the press, while the page is still open.
        w.at[34] = [&got] { got = Mk_TagHealth()[0]; };
        Run(MKO_PAGE_TAG_FIGHTERS, [&r] {
            Mk()->tagLeft = Mk()->tagRight = 2;
            Mk_TagHealth()[0] = r.start;
            Mk_TagStateForTest().healthRow = r.row;
            Mk_TagStateForTest().healthStep = 3;
        });
        EXPECT_EQ(got.multiplier, r.want.multiplier) << r.row;
        EXPECT_EQ(got.maximum, r.want.maximum) << r.row;
        EXPECT_EQ(got.starting, r.want.starting) << r.row;
        EXPECT_EQ(got.percent, r.want.percent) << r.row;
        EXPECT_EQ(got.frozen, r.want.frozen) << r.row;
    }
}

TEST_F(HubTag, CombatRowsSaveAtOnceAndARefusedTeamChangeSoundsTwo) {
    struct Row {
        // Row 1 steps the preset, 2 flips the flag, 3 and 4 step the two percentages, 5 applies to
        // the team and 6 restores the default.
        int row;
        u32 start;
        u32 press;
        u32 want;
    };
    // Percentages wrap between 25 and 400. Flipping the flag on 200 and 75 keeps both values, but
    // on the default word 51300 it gives the whole second preset, 287894. From the custom word
    // 38600 the preset steps left to 287894 and right to 51300.
    const Row rows[] = {
        {3, Mk_TagCombatWord(400, 100, 0), kGameRight, Mk_TagCombatWord(25, 100, 0)},
        {3, Mk_TagCombatWord(25, 100, 0), kGameLeft, Mk_TagCombatWord(400, 100, 0)},
        {2, Mk_TagCombatWord(200, 75, 0), kGameCross, Mk_TagCombatWord(200, 75, 1)},
        {2, 51300, kGameCross, 287894},
        {1, 38600, kGameLeft, 287894},
        {1, 38600, kGameRight, 51300},
        {4, 38600, kGameCross, Mk_TagCombatWord(200, 100, 0)},
        {6, 38600, kGameCross, 51300},
    };
    for (const Row &r : rows) {
        SetUp();
        // Key 12 is team 1's second fighter, the one `healthSlot` 1 selects below. A press that
        // changed another fighter would leave this key as it was.
        settings["tag_combat12"] = static_cast<int>(r.start);
        w.presses[30] = r.press;
        Run(MKO_PAGE_TAG_FIGHTERS, [&r] {
            Mk()->tagLeft = Mk()->tagRight = 2;
            Mk_TagStateForTest().fighterPage = 1;
            Mk_TagStateForTest().healthSlot = 1;  // team 1, second fighter
            Mk_TagStateForTest().healthRow = r.row;
        });
        EXPECT_EQ(static_cast<u32>(settings["tag_combat12"]), r.want) << r.row << " " << r.start;
    }
    // In a room the team-wide change goes through the room; a refusal plays sound 2.
    SetUp();
    room.teamAccept = 0;
    w.presses[30] = kGameCross;
    MkoScreen after{};
    Keep(33, &after);
    Run(MKO_PAGE_TAG_FIGHTERS, [] {
        Mk()->tagLeft = Mk()->tagRight = 2;
        Mk_TagStateForTest().configRoom = 1;
        Mk_TagStateForTest().fighterPage = 1;
        Mk_TagStateForTest().healthRow = 5;
    });
    // The refusal must be the last sound, not one followed by a sound of success.
    EXPECT_EQ(gSounds.back(), 2);
    EXPECT_STRNE(after.noteLine, "Combat settings applied to the selected team.");
}

TEST_F(HubTag, CameraOptionsStepPastTheirEndsAndJointAttacksAreTheHosts) {
    struct Row {
        int row;
        std::map<std::string, int> stored;
        u32 press;
        std::string call;
    };
    // Stepping right from 3 gives camera mode 0, and speed goes from 400 to 25. Mode 9 is first
    // brought to 3, then one step left gives 2. The fake zoom reports 100, from which left wraps
    // to 300.
    const Row rows[] = {
        {0, {{"cam_cinematic", 1}}, kGameRight, "cinematic 0"},
        {1, {{"cam_mode", 3}}, kGameRight, "camera mode 0"},
        {1, {{"cam_mode", 9}}, kGameLeft, "camera mode 2"},  // a mode out of range is brought in first
        {3, {{"cam_speed", 400}}, kGameRight, "camera speed 25"},
        {4, {}, kGameLeft, "camera zoom 300"},
        {5, {}, kGameCross, "camera reset"},
        {6, {{"cam_target", 0}}, kGameLeft, "target 2"},
    };
    for (const Row &r : rows) {
        SetUp();
        // Set after `SetUp`, which empties the store. The fake camera reads its present values
        // from here.
        settings = r.stored;
        w.presses[30] = r.press;
        Run(MKO_PAGE_TAG_SETTINGS, [&r] { Mk_TagStateForTest().settingsRow = r.row; });
        EXPECT_TRUE(Has(room.log, r.call)) << r.row << " " << r.call;
    }
    // Joint attacks: flipped in the settings; in a room a guest's press is dropped, the host's
    // becomes the room's proposal.
    for (const int roomHost : {-1, 0, 1}) {
        // -1 stands for no room, 0 for a guest and 1 for the host. The option reads as on by
        // default, so one press turns it to 0.
        SetUp();
        room.host = roomHost;
        w.presses[30] = kGameCross;
        Run(MKO_PAGE_TAG_SETTINGS, [roomHost] {
            Mk_TagStateForTest().settingsRow = 7;
            Mk_TagStateForTest().configRoom = roomHost >= 0;
        });
        if (roomHost < 0) {
            EXPECT_EQ(settings["tag_off_joint"], 0);
        }
        EXPECT_EQ(Has(room.log, "shared tag_off_joint 0"), roomHost == 1) << roomHost;
    }
    // The fusion page from the options page returns there, and the options page back to the tag page.
    SetUp();
    Script(30, {kGameCross, kGameTriangle, kGameTriangle});
    std::vector<s32> pages;
    // Each sample falls on the frame of the next press, before that press is handled. So the first
    // shows the page the cross opened, and the other two the results of the triangles.
    for (int f : {32, 34, 36}) w.at[f] = [&pages] { pages.push_back(Mk()->mode); };
    Run(MKO_PAGE_TAG_SETTINGS, [] { Mk_TagStateForTest().settingsRow = 8; });
    EXPECT_EQ(pages, (std::vector<s32>{MKO_PAGE_TAG_FUSION, MKO_PAGE_TAG_SETTINGS, MKO_PAGE_TAG}));
}

TEST_F(HubTag, RecoveryAndRoomSettingsReadAndSaveWhereTheyLive) {
    // Recovery outside a room: a step past the end wraps; the herbs row is the local battle's too.
    settings = {{"tag_revive_seconds", 20}, {"tag_off_tovari", 9}};
    Script(30, {kGameRight, kGameDown, kGameDown, kGameDown, kGameDown, kGameDown, kGameDown, kGameRight});
    Run(MKO_PAGE_TAG_RECOVERY, [] { Mk_TagStateForTest().recoveryRow = 2; });
    // 20 is the last choice of this row, so one step right returns to 5.
    EXPECT_EQ(settings["tag_revive_seconds"], 5);
    EXPECT_EQ(settings["tag_off_tovari"], 1) << "9 read as its default 0 before the step";

    // The room's settings: "Fighter settings" loads the room's health rules, each field in range.
    SetUp();
    room.Teams(2, 2, 2);
    // Each field of `bad` is out of its range: no multiplier, too large a maximum, a negative
    // start, 101 percent and a freeze that is neither 0 nor 1. `good` must come through unchanged,
    // which shows that correction is by field and not by emptying the table.
    const int bad[5] = {0, 12345678, -4, 101, 7}, good[5] = {40, 5000, 1000, 30, 1};
    memcpy(room.health[0][0], bad, sizeof bad);
    // Team 2's second fighter, found afterwards at entry 1 * 5 + 1 = 6.
    memcpy(room.health[1][1], good, sizeof good);
    w.presses[30] = kGameDown;
    w.presses[32] = kGameDown;
    w.presses[34] = kGameCross;
    TagHealthRule first{}, moved{};
    s32 page = -1;
    // After the cross on frame 34 and before the triangle on frame 40, so it sees the rules as
    // loaded, not as sent back.
    w.at[38] = [&] {
        first = Mk_TagHealth()[0];
        moved = Mk_TagHealth()[6];
        page = Mk()->mode;
    };
    w.presses[40] = kGameTriangle;  // the host leaves page 16: the rules go to the room
    Run(MKO_PAGE_TAG_ROOM_SETTINGS, [] { Mk_TagStateForTest().configRoom = 1; });
    EXPECT_EQ(page, MKO_PAGE_TAG_FIGHTERS);
    EXPECT_EQ(first.multiplier, 1);
    EXPECT_EQ(first.maximum, 0);
    EXPECT_EQ(first.starting, 0);
    EXPECT_EQ(first.percent, 100);
    EXPECT_EQ(first.frozen, 0);
    EXPECT_EQ(moved.multiplier, 40);
    EXPECT_EQ(moved.percent, 30);
    EXPECT_TRUE(Has(room.log, "health all"));
    // The room held 0 here. The 1 shows that the corrected table was sent on leaving, since the
    // fake copies in exactly what it is given.
    EXPECT_EQ(room.health[0][0][0], 1) << "what went back to the room is in range";
}

// ---- training and tutorial ----

TEST_F(HubTag, TrainingAndTutorialStartPracticeWithoutHealthRules) {
    // 2 vs 2 from training: the training room, ten empty health rules, result 2.
    Script(30, {kGameDown, kGameCross});
    // One rule is changed beforehand so that the zeros checked below prove the page's rules were
    // left out, not merely unset.
    EXPECT_EQ(Run(MKO_PAGE_TRAINING, [] { Mk_TagHealth()[3].multiplier = 50; }), MKO_RESULT_TAG);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], "training");
    ASSERT_EQ(handed.size(), 10u);
    for (const TagHealthRule &h : handed) EXPECT_EQ(h.multiplier, 0);

    // The tutorial's rows 0..3 only explain; row 4 starts the local 2 vs 2; triangle goes back to
    // where the tutorial was opened from.
    SetUp();
    Script(30, {kGameCross});
    w.presses[34] = kGameTriangle;
    MkoScreen back{};
    Keep(36, &back);
    // `tutorialBack` is set by hand because the test opens the page directly, without the page it
    // would have come from.
    Run(MKO_PAGE_TAG_TUTORIAL, [] { Mk_TagStateForTest().tutorialBack = MKO_PAGE_TAG; });
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(back.mode, MKO_PAGE_TAG);
    EXPECT_EQ(std::count(gSounds.begin(), gSounds.end(), 1), 0) << "no sound on the explaining rows";

    SetUp();
    w.presses[30] = kGameCross;
    EXPECT_EQ(Run(MKO_PAGE_TAG_TUTORIAL, [] { Mk_TagStateForTest().tutorialRow = 4; }), MKO_RESULT_TAG);
    ASSERT_EQ(starts.size(), 1u);
    // Mode 1 with two teams of two; the values come from the tutorial, since the test stores no
    // settings.
    EXPECT_EQ(starts[0], "offline 1 2 2 4 1 0 1");
}

// ---- drawing ----

TEST_F(HubTag, TheOptionPanelFollowsTheScreenAndTheTagMenu) {
    struct Row {
        int aspect, tagEntry;
        float left, right;
    };
    // The 4:3 page is 512 units wide. At 2000 the screen shows 768 units, from -128 to 640, and
    // the tag menu's panel starts 18 units in, at -110. At 1778 about 683 units are shown from
    // -85.3, which gives -67.3. Outside the tag menu both ranges are centred on 256.
    const Row rows[] = {
        {1333, 0, 18, 494},
        {2000, 0, -54, 566},
        {2000, TAG_LOCAL, -110, 230},
        {1778, TAG_LOCAL, -67.3f, -67.3f + 334.5f},
    };
    for (const Row &r : rows) {
        // The aspect and the entry are in place before `Ps_PageSet` and the measurements, so each
        // row is measured under its own screen shape.
        gAspect = r.aspect;
        PortMko_TagEntry(r.tagEntry);
        Ps_PageSet();
        EXPECT_NEAR(Host(Mk_TagDetailLeft()), r.left, 0.2) << r.aspect << " " << r.tagEntry;
        EXPECT_NEAR(Host(Mk_TagDetailRight()), r.right, 0.2) << r.aspect << " " << r.tagEntry;
        // The plate's window panel spans the same page range.
        gSprites.clear();
        Mk_TagOptionsPlate(1, 3);
        // The panel may be drawn as several sprites, so its extent is the leftmost and rightmost
        // edge over the pieces with the window picture.
        float lo = 1e9f, hi = -1e9f;
        for (const Sprite &s : gSprites)
            if (s.id == MKO_KIT_WINDOW) lo = std::min(lo, s.x0), hi = std::max(hi, s.x1);
        f32 fit[4];
        Ps_FitForTest(fit);
        // Recorded sprites are in screen units. Taking off the fit's left offset and dividing by
        // this scale brings them back to page units, to compare with `Mk_TagDetailLeft` and
        // `Mk_TagDetailRight`.
        const float scale = Host(fit[2]) / 512.0f;
        EXPECT_NEAR((lo - Host(fit[0])) / scale, r.left, 0.5) << r.aspect;
        EXPECT_NEAR((hi - Host(fit[0])) / scale, r.right, 0.5) << r.aspect;
        EXPECT_EQ(
            std::count_if(gSprites.begin(), gSprites.end(), [](const Sprite &s) { return s.id == MKO_KIT_SEL; }) > 0,
            true);
    }
}

TEST_F(HubTag, TheRoomPageDrawsSeatsCodeBoxAndActionBar) {
    // `perTeam` sets the height of the seat list and so where the bar below it lies. `barLeft` and
    // `barRight` are the bar's ends on the page.
    struct Row {
        std::string code;
        int perTeam;
        bool codeBox;
        float barLeft, barRight;
    };
    // The code "LOCAL0" gets no code box, and its bar is centred on the page at 256. With a real
    // code the box is drawn and the bar moves to the right.
    const Row rows[] = {
        {"LOCAL0", 2, false, 152, 360},
        {"ABCDEF", 3, true, 292, 498},
        {"ABCDEF", 5, true, 292, 498},
    };
    for (const Row &r : rows) {
        SetUp();
        room.Teams(r.perTeam, r.perTeam, 1);
        room.code = r.code;
        room.cpu[1] = 1;
        room.difficulty[1] = 77;  // from the room: brought into range before it names a level
        room.name[0] = "%s%n";    // a name is data
        std::vector<Sprite> drawn;
        std::vector<std::string> raw, texts;
        // Copies are needed because `FrameBegin` clears the lists as soon as the hook returns.
        // What is copied is the drawing of frame 29.
        w.at[30] = [&] {
            drawn = gSprites;
            raw = gRawTexts;
            texts = gTexts;
        };
        Run(MKO_PAGE_TAG_ROOM);
        // Seat rows are 34 units apart below four to a team and 30 from there on: two seats end at
        // 116 + 68 = 184, five at 116 + 150 = 266. The bar is then looked for 14 units lower and
        // the code box 9 units lower.
        const int step = r.perTeam < 4 ? 34 : 30, bottom = 116 + step * r.perTeam;
        bool bar = false, box = false;
        for (const Sprite &s : drawn) {
            if ((s.id == MKO_KIT_BAR || s.id == MKO_KIT_SEL) && std::abs(s.y0 - (bottom + 14)) < 0.5f) {
                bar = true;
                // The bar may come in several pieces, so a piece passes if it lies within 30 units
                // of one of the two ends.
                EXPECT_TRUE(std::abs(s.x0 - r.barLeft) < 30 || std::abs(s.x1 - r.barRight) < 30) << r.code;
            }
            if (s.id == MKO_KIT_WINDOW && std::abs(s.y0 - (bottom + 9)) < 0.5f) box = true;
        }
        EXPECT_TRUE(bar) << r.code;
        EXPECT_EQ(box, r.codeBox) << r.code;
        EXPECT_EQ(Has(raw, r.code), r.codeBox) << "the code is data, drawn untranslated";
        EXPECT_TRUE(Has(raw, "%s%n"));
        // The seat's difficulty of 77 must be named as the highest level instead of being used as
        // an index as it stands.
        EXPECT_TRUE(Has(texts, "Very hard"));
    }
}

TEST_F(HubTag, ChatLinesAreDataDrawnAsTheyStand) {
    room.Teams(2, 2, 2);
    // The first line holds format characters, which must appear unchanged. The second is longer
    // than a chat line may be and is expected back as 159 characters.
    room.chat = {"P2: %s%n%x", std::string(300, 'z')};
    std::vector<std::string> raw, texts;
    w.at[30] = [&] {
        raw = gRawTexts;
        texts = gTexts;
    };
    Run(MKO_PAGE_TAG_ROOM, [] { Mk()->tagChatTyping = 1; });
    EXPECT_TRUE(Has(raw, "P2: %s%n%x"));
    EXPECT_TRUE(Has(raw, std::string(159, 'z'))) << "a long line is cut to the room's bound";
    EXPECT_FALSE(Has(texts, "P2: %s%n%x")) << "never through the translation";
    EXPECT_TRUE(Has(texts, "Type a message..."));

    // The select phase does not wait for the line.
    SetUp();
    room.Teams(2, 2, 2);
    w.at[40] = [] { room.phase = 2; };
    EXPECT_EQ(Run(MKO_PAGE_TAG_ROOM, [] { Mk()->tagChatTyping = 1; }), MKO_RESULT_TAG);
    // The phase changes on frame 40 and the fade takes 20 more. Staying well below the limit of
    // 400 shows that the open chat line did not hold the hub.
    EXPECT_LT(w.frame, 100);
}

TEST_F(HubTag, TheDirectoryShowsEightRoomsFromItsTopOrItsState) {
    Ps_PageSet();
    KrvPublicDirectory d{};
    d.state = 1;
    d.count = 12;
    for (int i = 0; i < 12; i++) {
        snprintf(d.rooms[i].code, sizeof d.rooms[i].code, "ROOM%02d", i);
        // Filled to the last byte, so the drawing has to stop at the field's size and not look for
        // a terminator. The first letter then tells the rooms apart: room 9 starts with J.
        memset(d.rooms[i].name, 'n', sizeof d.rooms[i].name);  // a full field, not terminated
        d.rooms[i].name[0] = static_cast<char>('A' + i);
        // Room 9 gets a kind out of range, the others the last valid one, so the same kind name is
        // expected for both.
        d.rooms[i].kind = i == 9 ? 77 : 2;
        d.rooms[i].occupancy = 3;
        d.rooms[i].capacity = 10;
    }
    strcpy(d.rooms[8].name, "%s%n");
    // Counts the pieces of row bars drawn, and how many belong to the selected bar. The lists are
    // not cleared between direct calls, so `gSprites` is emptied before each count.
    auto bars = [] {
        int n = 0, sel = 0;
        for (const Sprite &s : gSprites) {
            n += s.id == MKO_KIT_BAR || s.id == MKO_KIT_SEL;
            sel += s.id == MKO_KIT_SEL;
        }
        return std::pair<int, int>{n, sel};
    };
    gSprites.clear();
    // A first argument of 1 draws the shapes and 0 the texts. Starting at room 8 of 12 leaves
    // rooms 8 to 11, four rows, with room 9 selected.
    Mk_DirectoryDraw(1, &d, 8, 9);
    const auto [all, selected] = bars();
    gSprites.clear();
    Mk_DirectoryDraw(1, &d, 8, -1);
    EXPECT_EQ(bars().second, 0);
    EXPECT_EQ(all, 4 * (all / 4)) << "four rows of the same pieces";
    EXPECT_GT(selected, 0);
    Mk_DirectoryDraw(0, &d, 8, 9);
    EXPECT_TRUE(Has(gRawTexts, "%s%n"));
    EXPECT_TRUE(Has(gRawTexts, "J" + std::string(19, 'n'))) << "a full name field is cut to its 20 bytes";
    EXPECT_TRUE(Has(gRawTexts, "Rar Aver  3/10"));
    EXPECT_EQ(std::count(gRawTexts.begin(), gRawTexts.end(), "Rar Aver  3/10"), 4)
        << "a kind out of range reads as the last";
    // No rooms: one unselected row on the directory's state.
    for (const auto &[state, line] : std::vector<std::pair<int, std::string>>{
             {0, "Looking for open rooms..."}, {-1, "Room list unavailable"}, {1, "No open rooms right now"}}) {
        // The selected row is 0 in the calls below, yet no selected bar may be drawn, as the row
        // is a message and not a room.
        KrvPublicDirectory none{};
        none.state = state;
        gTexts.clear();
        Mk_DirectoryDraw(0, &none, 0, 0);
        EXPECT_TRUE(Has(gTexts, line)) << state;
        gSprites.clear();
        Mk_DirectoryDraw(1, &none, 0, 0);
        EXPECT_EQ(bars().second, 0);
    }
}

// The room pages (23-25) draw their lists through the same rows, with the room pages' cursors.
TEST_F(HubTag, TheRoomPagesDrawTheirListsWithTheirOwnCursors) {
    // `Mk_RoomsNow` gives access to state that outlives the test and that `SetUp` does not reset
    // by this call. It is cleared here and again at the end.
    Mk_LobbyResetForTest();
    KrvPublicDirectory &d = Mk_RoomsNow();
    d.state = 1;
    d.count = 2;
    snprintf(d.rooms[0].name, sizeof d.rooms[0].name, "First room");
    snprintf(d.rooms[1].name, sizeof d.rooms[1].name, "Second room");
    gRawTexts.clear();
    Mk_PublicRoomsTexts();
    EXPECT_TRUE(Has(gRawTexts, "First room"));
    EXPECT_TRUE(Has(gRawTexts, "Second room"));
    struct Page {
        void (*shapes)();
        void (*texts)();
        // A reference to the page's own cursor, so assigning to it moves the selection even though
        // the loop holds `Page` as const.
        s32 &row;
        std::vector<std::string> labels;
    };
    for (const Page &p : {Page{Mk_RoomsShapes, Mk_RoomsTexts, Mk_RoomMenuRow(), {"Public Rooms", "Private Rooms"}},
                          Page{Mk_RoomAccessShapes, Mk_RoomAccessTexts, Mk_PrivacyRow(), {"By Code", "Open Room"}}}) {
        gTexts.clear();
        p.texts();
        for (const std::string &label : p.labels) EXPECT_TRUE(Has(gTexts, label)) << label;
        gSprites.clear();
        p.row = 5;  // no such row: nothing selected
        p.shapes();
        EXPECT_EQ(std::count_if(gSprites.begin(), gSprites.end(), [](const Sprite &s) { return s.id == MKO_KIT_SEL; }),
                  0);
        p.row = 1;
        gSprites.clear();
        p.shapes();
        EXPECT_GT(std::count_if(gSprites.begin(), gSprites.end(), [](const Sprite &s) { return s.id == MKO_KIT_SEL; }),
                  0);
    }
    Mk_LobbyResetForTest();
}

TEST_F(HubTag, LocalRowsReadTheTimeTableOnlyForTimedLimits) {
    // The row for `time` 0 reads entry 1 and the one for 3 reads entry 4. `time` 4 shows "No
    // limit" instead of a number from the table.
    gBattleTimeLimitTbl[1] = 60;
    gBattleTimeLimitTbl[4] = 240;
    struct Row {
        int time;
        std::string text;
    };
    for (const Row &r : {Row{0, "60 s"}, Row{3, "240 s"}, Row{4, "No limit"}}) {
        SetUp();
        PortMko_TagEntry(TAG_LOCAL);
        std::vector<std::string> texts;
        // On frame 30 the list holds the texts of frame 29, well after the time was set on frame
        // 21.
        w.at[30] = [&texts] { texts = gTexts; };
        Run(-1, [&r] { Mk()->time = r.time; });
        EXPECT_TRUE(Has(texts, r.text)) << r.time;
    }
}

}  // namespace
