// The online hub's tag-team pages over a random tag room: its seat table (teams, positions,
// computer seats and their difficulty, names that are not terminated or carry formats), phase,
// code, rules word, combat words, health rules, shared options and settings, then a run of the hub
// on one of the tag pages (9, 10, 15-22) with random presses, every frame updated and drawn into a
// recording packet buffer. Input: byte 0 the page, byte 1 flags (bits 0-1 the tag entry, bit 2 a
// room's settings being edited, bit 3 this member hosts, bit 4 a quick room, bit 5 the local room,
// bit 6 the chat line open), byte 2 the slots, byte 3 the phase, then 10 seats of 4 bytes and 12
// bytes of name each, the rules word, 10 combat words, 10 health rules of 5 words, 24 option words,
// then one 16-bit press word a frame (at most 48 frames).
// Properties: the health rules being edited stay in their ranges; every combat word the pages send
// to the room or the settings has both percents in 25..400 and no bit above 18; every rules word
// sent is below 64 with a referee field of 1..7; every setting saved lies in its row's range.
#include <cstring>
#include <string>

#include "../src/menu/hub/mko_tag_private.h"
#include "fuzz_support.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/mko_tag.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "port/netplay/net_lobby.h"
#include "port/online/ranked.h"
#include "port/online/replay_catalog.h"
#include "sys/heap.h"
#include "sys/pad.h"

namespace {

// The fixed part of an input is 4 + 10 * 16 + 4 + 40 + 200 + 96 = 504 bytes, so a shorter input
// still runs, with zeros for what it lacks and no presses.
constexpr int kSeats = 10, kNameBytes = 12, kOptions = 24, kMaxFrames = 48;
const s32 kPages[10] = {MKO_PAGE_TAG,          MKO_PAGE_TAG_ROOM,    MKO_PAGE_TAG_SETTINGS, MKO_PAGE_TAG_FIGHTERS,
                        MKO_PAGE_TAG_RECOVERY, MKO_PAGE_TAG_FUSION,  MKO_PAGE_TAG_RULES,    MKO_PAGE_TAG_ROOM_SETTINGS,
                        MKO_PAGE_TRAINING,     MKO_PAGE_TAG_TUTORIAL};
const s32 kEntries[4] = {0, TAG_LOCAL, TAG_ONLINE, TAG_CAMERA};
// Keys the options and settings answer with the input's words; each saved value's range.
struct Key {
    const char *key;
    // Both ends are inclusive. A hi of 0 switches the range test in CheckSaved off for that key.
    s32 lo, hi;
};
// The order is part of the input format: entry i answers with sRoom.option[i], and some tag
// neighbours read option[0] to option[6] by number as well, so moving a row changes what existing
// inputs mean.
const Key kKeys[kOptions] = {
    {"tag_net_referee", 0, 6},       {"tag_net_destroy_stage", 0, 1}, {"tag_net_cpu_forms_1", 0, 1},
    {"tag_net_cpu_forms_2", 0, 1},   {"tag_net_min_delay", 0, 12},    {"tag_net_rollback", 0, 4},
    {"tag_off_referee", 0, 6},       {"tag_off_joint", 0, 1},         {"tag_off_fusion", 0, 1},
    {"tag_fusion_seconds", 10, 600}, {"tag_off_custom", 0, 1},        {"tag_revive_team1", 0, 1},
    {"tag_revive_seconds", 5, 20},   {"tag_revive_health", 1, 100},   {"tag_revive_radius", 20, 100},
    {"tag_revive_opacity", 10, 80},  {"tag_off_tovari", 0, 5},        {"tag_off_left", 1, 5},
    {"tag_off_right", 1, 5},         {"tag_off_time", 0, 4},          {"tag_off_cpu", 0, 4},
    {"tag_hp11_scale", 1, 100},      {"tag_hp21_max", 0, 9999999},    {"tag_combat11", 0, 0},
};

// Everything the neighbour functions answer from. The values are kept as the input gave them, out
// of range or not, because bounding them is the pages' work.
struct Room {
    int host, phase, slots, seat;
    s32 team[kSeats], index[kSeats], cpu[kSeats], difficulty[kSeats];
    // The extra byte holds a zero, so a name that fills all 12 bytes still ends inside its row.
    char name[kSeats][kNameBytes + 1];
    char code[8];
    u32 rules;
    u32 combat[2][5];
    s32 health[2][5][5];
    s32 option[kOptions];
};
Room sRoom;
// The first line carries format directives, so a page that used chat text as a format instead of
// as an argument would misbehave under the fuzzer.
std::string sChat[2] = {"%s%n%x", "gg"};

// Reads little-endian and moves the caller's pointer on. At the end of the input the missing high
// bytes stay zero: a last pair 2C 01 gives 300, and nothing left gives 0.
s32 Word(const u8 *&p, const u8 *end) {
    s32 v = 0;
    for (int i = 0; i < 4 && p < end; i++) v |= static_cast<s32>(*p++) << (8 * i);
    return v;
}
// Answers a known key with the input's raw word, which may lie outside the key's range. A key not
// in the table gets the caller's fallback, as an unset setting would.
s32 KeyWord(const char *key, s32 fallback) {
    for (int i = 0; i < kOptions; i++)
        if (!strcmp(kKeys[i].key, key)) return sRoom.option[i];
    return fallback;
}
// Bits 0-8 are the dealt percent and bits 9-17 the received one; bit 18 may be either value. 100
// and 100 make 100 + 100 * 512 = 51300. Nine bits can hold 511, so the upper limit of 400 needs
// its own test.
void CheckCombat(u32 v) {
    const u32 dealt = v & 0x1FF, received = v >> 9 & 0x1FF;
    FUZZ_CHECK(dealt >= 25 && dealt <= 400 && received >= 25 && received <= 400 && v >> 19 == 0,
               "a combat word sent is in range: %u", v);
}
// Combat keys are told by their ten-letter prefix and checked as packed words, before the table is
// searched.
void CheckSaved(const char *key, int v) {
    if (!strncmp(key, "tag_combat", 10)) {
        CheckCombat(static_cast<u32>(v));
        return;
    }
    // A key missing from the table passes unchecked. For tag_fusion_seconds 600 passes and 601
    // fails.
    for (const Key &k : kKeys)
        if (!strcmp(k.key, key) && k.hi > 0) FUZZ_CHECK(v >= k.lo && v <= k.hi, "%s saved as %d", key, v);
}

// ---- the screen kit's packet buffer and text service ----
alignas(16) GsQword sBlock[64];
// The entries are positional and must follow the member order of PsNeighbours. The first two hand
// back the same block whatever was drawn, so packets overwrite each other instead of piling up
// over a run. Widths come from strlen, so a measured text has to be terminated.
const PsNeighbours kKit = {
    [] { return sBlock + 1; },
    [](GsQword *) { return sBlock; },
    [] { return 2000; },
    [] { return 1; },
    [] { return kOne; },
    [] { return 1; },
    [] { return 52; },
    [](const char *, int) { return 256; },
    [](const char *, int) { return 256; },
    [](const char *t, int) { return 900 * static_cast<int>(strlen(t)); },
    [](const char *t, int) { return 900 * static_cast<int>(strlen(t)); },
    [](int, int what) { return what <= 1   ? 10000
                               : what == 2 ? 1000
                                           : 800; },
    [](int on) { return on; },
    [](const char *, char *, int) { return 0; },
    [](int) { return 0; },
    [](int, int) { return 0; },
    nullptr,  // textItems: asked item by item
};

// sFrame counts finished frames, sOutAt is the frame of the latest fade-out or -1 before one is
// asked for, and sFrames is the frame at which the run is told to leave.
int sFrame, sOutAt, sFrames;
// Points into the fuzzer's input, so it is valid only during the current call.
const u8 *sPress;
size_t sPresses;

// Starts from the port's own table and replaces entries in it. frameBegin is left for the test
// function, which fills it in for each input.
MkoNeighbours Hub() {
    MkoNeighbours n = PortMko_Neighbours();
    n.frameEnd = [] { sFrame++; };
    n.fadeIn = [](int) {};
    n.fadeOut = [](int) { sOutAt = sFrame; };
    n.fadeUpdate = [] {};
    n.fadeDraw = [] {};
    n.fadeInDone = [] { return 1; };
    // A fade-out counts as done as soon as it is asked for, so a page change spends no frames of
    // the short run waiting.
    n.fadeOutDone = [] { return sOutAt >= 0 ? 1 : 0; };
    n.windowsOpen = [] { return 1; };
    n.windowsClose = [] {};
    n.iconDraw = [] {};
    n.boxText = [](const u16 *) {};
    n.boxRoom = [](s32 r) { return r - 40; };
    n.boxWidth = [](const u16 *) { return 10; };
    n.fighterNames = [] {};
    n.setting = KeyWord;
    n.settingText = [](const char *, const char *d, char *o, int s) { snprintf(o, static_cast<size_t>(s), "%s", d); };
    n.rollCan = [] { return 1; };
    n.speedStandard = [] { return 114; };
    n.netName = [] { return "Fuzz"; };
    n.lobbyView = [](PortLobbyView *o) {
        memset(o, 0, sizeof *o);
        return 0;
    };
    n.lobbyWantsScreen = [] { return 0; };
    n.lobbyInBackground = [] { return 0; };
    n.lobbyBackground = [](int) {};
    n.lobbyCancel = [] {};
    n.tagCapacity = [] { return 0; };
    // Reads the same field as the tag table's phase, so the hub and the tag pages agree on it.
    n.tagPhase = [] { return sRoom.phase; };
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

// The slot count and this member's seat are raw signed bytes, so a page may ask about seats
// outside 0..9. The functions below answer those with a fixed value instead of indexing the room.
bool Seat(int s) { return s >= 0 && s < kSeats; }
// Nothing sent through this table changes sRoom: senders are checked or ignored, and a later read
// still gives the input's value.
MkoTagNeighbours Tag() {
    MkoTagNeighbours n;
    n.setting = KeyWord;
    n.settingSave = CheckSaved;
    n.settingsWrite = [] {};
    n.padStatus = [](int) { return sRoom.seat & 1 ? 255 : 0; };
    n.textMode = [](int) {};
    // A key comes from the frame number. Odd frames type a letter (frame 1 gives 'b'), even frames
    // give 8, a delete, and every sixth frame from 0 gives 13, so typing, deleting and a carriage
    // return all occur. Reads within one frame repeat the same key.
    n.textRead = [] { return sFrame & 1 ? 'a' + sFrame % 26 : sFrame % 3 ? 8 : 13; };
    n.poll = [] {};
    n.phase = [] { return sRoom.phase; };
    n.seat = [] { return sRoom.seat; };
    n.error = [] { return sRoom.phase == 6 ? "closed %s" : ""; };
    n.close = [] {};
    n.host = [] { return sRoom.host; };
    n.code = [] { return static_cast<const char *>(sRoom.code); };
    n.slots = [] { return sRoom.slots; };
    n.team = [](int s) { return Seat(s) ? sRoom.team[s] : 0; };
    n.teamIndex = [](int s) { return Seat(s) ? sRoom.index[s] : 0; };
    // Stops at the room's slots as well as at the table's end; a negative slot count gives 0.
    n.teamSlots = [](int t) {
        int c = 0;
        for (int s = 0; s < kSeats && s < sRoom.slots; s++) c += sRoom.team[s] == t;
        return c;
    };
    // Borrows the difficulty bytes of seats 8 and 9, so the count can be negative and need not
    // agree with teamSlots.
    n.teamCount = [](int t) { return t ? sRoom.difficulty[9] : sRoom.difficulty[8]; };
    n.cpu = [](int s) { return Seat(s) ? sRoom.cpu[s] : 0; };
    n.difficulty = [](int s) { return Seat(s) ? sRoom.difficulty[s] : -7; };
    n.playerName = [](int s) { return Seat(s) ? static_cast<const char *>(sRoom.name[s]) : ""; };
    n.humans = [] { return sRoom.slots; };
    // This flag, the two after it and rulesV2 are bits 0 to 3 of the rules word: a word of 5 can
    // start and is free for all, with no draft pending and no rulesV2.
    n.canStart = [] { return static_cast<int>(sRoom.rules & 1); };
    n.draftPending = [] { return static_cast<int>(sRoom.rules >> 1 & 1); };
    n.freeForAll = [] { return static_cast<int>(sRoom.rules >> 2 & 1); };
    n.command = [](int, int, int) {};
    // The room may report any signed byte as a difficulty, so a page has to bound it before
    // sending it back. Odd and even seats get different results, which exercises both answers.
    n.slot = [](int s, int c, int d) {
        FUZZ_CHECK(d >= 0 && d <= 4, "a seat's difficulty sent is in range: %d", d);
        return s & 1;
    };
    n.movePlayer = [](int, int) { return 1; };
    n.chatSend = [](const char *t) { FUZZ_CHECK(strlen(t) <= 150, "a chat line is bounded"); };
    // May be negative or as high as 127. chatLine takes any index because it uses only the lowest
    // bit.
    n.chatCount = [] { return sRoom.index[9]; };
    n.chatLine = [](int i) { return sChat[i & 1].c_str(); };
    n.copyCode = [] { return 1; };
    n.roomDelay = [] { return sRoom.option[4]; };
    n.rulesV2 = [] { return static_cast<int>(sRoom.rules >> 3 & 1); };
    n.battleRules = [] { return static_cast<unsigned>(sRoom.rules); };
    n.setBattleRules = [](unsigned r) {
        FUZZ_CHECK(r < 64 && (r & 7) != 0, "a rules word sent is in range: %u", r);
        return static_cast<int>(r & 1);
    };
    n.sharedOption = KeyWord;
    n.sharedSave = [](const char *k, int v) {
        CheckSaved(k, v);
        return 1;
    };
    // The indices are checked on every call, the value only when it is to be saved. The answer is
    // the input's word, not the one just sent.
    n.sharedCombat = [](int t, int s, unsigned v, int save) {
        FUZZ_CHECK(t >= 0 && t <= 1 && s >= 0 && s <= 4, "a combat slot is in range");
        if (save) CheckCombat(v);
        return sRoom.combat[t][s];
    };
    n.sharedCombatTeam = [](int, unsigned v) {
        CheckCombat(v);
        return static_cast<int>(v & 1);
    };
    // Hands the page five unbounded words; the loop after the run checks that the rules being
    // edited ended up in range.
    n.sharedHealth = [](int t, int s, int v[5], int) {
        memcpy(v, sRoom.health[t][s], sizeof sRoom.health[t][s]);
        return 1;
    };
    n.sharedHealthAll = [](const int v[2][5][5]) { return 1; };
    n.startOffline = [](int, int, int, int, int, int, int) { return 1; };
    n.startTraining = [] { return 1; };
    n.fingerprint = [](u64 *c) {
        *c = 1;
        return 1;
    };
    n.cpuOptions = [](int, int d) { FUZZ_CHECK(d >= 0 && d <= 4, "computer difficulty in range"); };
    n.connect = [](const char *) { return 0; };
    n.setLocalHealth = [](const TagHealthRule *) {};
    n.presence = [](int) { return 0; };
    n.nicknameBegin = [] {};
    n.specialCameras = [](s32 c) { return c < 0 ? sRoom.option[0] : 0; };
    n.specMode = [] { return sRoom.option[1]; };
    n.specSetMode = [](int m) { FUZZ_CHECK(m >= 0 && m <= 3, "camera mode in range"); };
    n.specTarget = [] { return sRoom.option[2]; };
    n.specSetTarget = [](int t) { FUZZ_CHECK(t >= 0 && t <= 9, "followed fighter in range"); };
    n.specSpeed = [] { return sRoom.option[3]; };
    n.specSetSpeed = [](int) {};
    n.specZoom = [] { return sRoom.option[5]; };
    n.specSetZoom = [](int) {};
    n.specReset = [] {};
    // -1 asks for the current method and gets a raw option word; 0 to 2 set one and are echoed.
    n.targetMethod = [](int, int m) {
        FUZZ_CHECK(m >= -1 && m <= 2, "target method in range");
        return m < 0 ? sRoom.option[6] : m;
    };
    return n;
}

MkoNeighbours sHub;
MkoTagNeighbours sTag;

}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    sHub = Hub();
    sTag = Tag();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 4096) return 0;
    const u8 *p = data + 4, *end = data + size;
    Room &r = sRoom;
    // Clears the previous input's room, so a result depends on the current bytes alone.
    r = Room{};
    const s32 page = kPages[data[0] % 10];
    const u8 flags = data[1];
    r.host = flags >> 3 & 1;
    // Read as signed: 0xFF is -1 slots, not 255.
    r.slots = static_cast<s8>(data[2]);
    r.phase = static_cast<s8>(data[3]);
    for (int s = 0; s < kSeats; s++) {
        r.team[s] = p < end ? static_cast<s8>(*p++) : 0;
        r.index[s] = p < end ? static_cast<s8>(*p++) : 0;
        r.cpu[s] = p < end ? *p++ : 0;
        r.difficulty[s] = p < end ? static_cast<s8>(*p++) : 0;
        for (int i = 0; i < kNameBytes; i++) r.name[s][i] = p < end ? static_cast<char>(*p++) : 0;
        r.name[s][kNameBytes] = 0;
    }
    // One byte serves twice: 3 puts this member in seat 3 and also seat 0 in team 3.
    r.seat = static_cast<s8>(r.team[0]);
    memcpy(r.code, flags & 32 ? "LOCAL0" : "QWERTY", 7);
    r.rules = static_cast<u32>(Word(p, end));
    for (auto &team : r.combat)
        for (u32 &c : team) c = static_cast<u32>(Word(p, end));
    for (auto &team : r.health)
        for (auto &rule : team)
            for (s32 &f : rule) f = Word(p, end);
    for (s32 &o : r.option) o = Word(p, end);
    sPress = p;
    // An odd last byte is dropped.
    sPresses = static_cast<size_t>(end - p) / 2;
    // Adds two frames to the presses, which are capped at 48. Five press words give 7 frames: 0 to
    // 4 with presses, 5 and 6 without, and the leave request at frame 7.
    sFrames = static_cast<int>(sPresses < kMaxFrames ? sPresses : kMaxFrames) + 2;
    sFrame = 0;
    sOutAt = -1;

    memset(gPad, 0, sizeof gPad);
    PortMko_ResetForTest();
    PortMko_SetNeighboursForTest(&sHub);
    Mk_TagSetNeighboursForTest(&sTag);
    Mk_TagResetForTest();
    Mk_SetSoundForTest([](s32) {});
    Ps_ResetForTest();
    Ps_SetNeighboursForTest(&kKit);
    PortMko_TagEntry(kEntries[flags & 3]);
    Heap_ResetForTest();
    // Static because the frameBegin lambda captures nothing and can reach the page and flags only
    // this way.
    static s32 sPage, sFlags;
    sPage = page;
    sFlags = flags;
    // The page opens on the first frame, as a page change would open it.
    sHub.frameBegin = [] {
        if (sFrame == 0 && Mk()) {
            MkoTagState &s = Mk_TagStateForTest();
            s.configRoom = sFlags >> 2 & 1;
            // Bit 7 chooses the page that a detail page goes back to.
            s.detailReturn = sFlags & 128 ? MKO_PAGE_TAG_ROOM_SETTINGS : MKO_PAGE_TAG;
            Mk()->tagQuick = sFlags & 16 ? 4 : 0;
            Mk()->tagChatTyping = sFlags >> 6 & 1;
            // Maps a signed byte to 1..5: 7 gives 1 + 2 = 3, and a negative byte gives 1 because
            // the comparison multiplies its remainder by 0.
            Mk()->tagLeft = 1 + sRoom.index[0] % 5 * (sRoom.index[0] >= 0);
            Mk()->tagRight = 1 + sRoom.index[1] % 5 * (sRoom.index[1] >= 0);
            Mk_SetMode(sPage);
        }
        const size_t at = static_cast<size_t>(sFrame);
        // Little-endian, then shifted up by one, so the word drives button bits 1 to 16 and bit 0
        // is never pressed: 01 00 gives 2.
        const u32 b = at < sPresses ? static_cast<u32>(sPress[2 * at] | sPress[2 * at + 1] << 8) << 1 : 0;
        gPad[0].gamePressed = gPad[0].gameRepeat = b;
        // The only end the harness itself gives to PortMko_Run; without it a run whose presses
        // never leave the hub would not return.
        if (sFrame >= sFrames) Mk_Leave(MKO_RESULT_MAIN_MENU);
    };
    // Handed over again now that frameBegin is filled in, since the run depends on it for presses
    // and for leaving.
    PortMko_SetNeighboursForTest(&sHub);
    PortMko_Run();
    // Checked after each run whichever page was open, over all ten rules.
    for (int i = 0; i < kSeats; i++) {
        const TagHealthRule h = Mk_TagHealth()[i];
        FUZZ_CHECK(h.multiplier >= 1 && h.multiplier <= 100 && h.maximum >= 0 && h.maximum <= 9999999 &&
                       h.starting >= 0 && h.starting <= 9999999 && h.percent >= 1 && h.percent <= 100 &&
                       (h.frozen == 0 || h.frozen == 1),
                   "health rule %d stays in range", i);
    }
    // The tables are taken out before returning because frameBegin reads sPress, which points into
    // data that is gone after this call.
    PortMko_TagEntry(0);
    PortMko_SetNeighboursForTest(nullptr);
    Mk_TagSetNeighboursForTest(nullptr);
    Ps_SetNeighboursForTest(nullptr);
    return 0;
}
