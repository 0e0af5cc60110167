// The fight-panel feed and the menu clip rules over game data: byte 0 splits the input into a
// fighter's skill text (16-bit units, no terminator promised) and a list of 9-byte calls (HUD
// values, ally markers, clip names, snapshots). Every published move name is whole UTF-8 of at most
// 62 bytes, an empty name costs nothing, hit and message counters never fall while a battle shows,
// panes keep at most four markers inside their range, and clip answers are parts or the two
// special values.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "port/overlay/menu_parts.h"

namespace {
constexpr size_t kMaxInput = 1 << 16;
constexpr size_t kCall = 9;

std::vector<u16> sSkill;

int One() { return 1; }
int Zero() { return 0; }
int Two() { return 2; }
int Same(int v) { return v; }
int Never(int) { return 0; }
int Pair(int, int) { return 1; }
int Fighter(int actor, FpFighterView *v) {
    if (actor < 0 || actor > 1) return 0;
    *v = FpFighterView{};
    v->count = 1;
    v->m[0] = {1, 300, 0, 10, 10};  // no portrait for an id past the characters
    v->liveChara = -1;
    v->switchTarget = -1;
    for (int j = 0; j < kFpMoves; j++) v->cost[j] = 1 + j;
    if (actor == 0 && !sSkill.empty()) v->skill = sSkill.data(), v->skillUnits = static_cast<int>(sSkill.size());
    return 1;
}
const PortPanelsSource kSource = {One,  One,  Two,   Zero,    Same, One,  Same,   Same,
                                  Same, Pair, Never, Fighter, One,  Same, nullptr};

u32 Word(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

bool WholeUtf8(const char *s, size_t n) {
    for (size_t i = 0; i < n;) {
        const u8 c = static_cast<u8>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        if (!len || i + len > n) return false;
        for (size_t k = 1; k < len; k++)
            if ((static_cast<u8>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

void CheckSnapshot(u32 *hitSeq, u32 *msgSeq) {
    FpState s;
    if (!PortPanels_Read(&s)) return;
    for (int side = 0; side < 2; side++) {
        // Outside a battle the snapshot carries no feed values; the counters go on underneath.
        if (s.battle) {
            FUZZ_CHECK(s.side[side].hitSeq >= hitSeq[side] && s.side[side].msgSeq >= msgSeq[side], "a counter fell");
            hitSeq[side] = s.side[side].hitSeq, msgSeq[side] = s.side[side].msgSeq;
        }
        for (const FpMove &m : s.side[side].moves) {
            const size_t n = strnlen(m.name, sizeof m.name);
            FUZZ_CHECK(n <= 62, "a move name of %zu bytes", n);
            FUZZ_CHECK(WholeUtf8(m.name, n), "a move name splits a character");
            FUZZ_CHECK(n || m.cost == 0, "an empty name with a cost");
        }
        FUZZ_CHECK(!s.side[side].m[0].path[0], "a portrait for no character");
    }
    TagHudState t;
    PortPanels_TagRead(&t);
    for (int p = 0; p < kFpPanes; p++) {
        FUZZ_CHECK(t.floatingCount[p] >= 0 && t.floatingCount[p] <= kFpFloating, "pane %d holds %d", p,
                   t.floatingCount[p]);
        for (int i = 0; i < t.floatingCount[p]; i++) {
            const TagHudFloating &f = t.floating[p][i];
            FUZZ_CHECK(f.actor >= 0 && f.actor < kFpActors && static_cast<u32>(f.x) <= 100000 &&
                           static_cast<u32>(f.y) <= 100000,
                       "marker out of range");
        }
    }
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    PortPanels_SetSourceForTest(&kSource);
    PortMenu_SetMarkerSinkForTest([](int) {});
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    const size_t split = 1 + (size - 1) * data[0] / 255;
    sSkill.assign((split - 1) / 2, 0);
    if (!sSkill.empty()) memcpy(sSkill.data(), data + 1, sSkill.size() * 2);
    PortPanels_ResetForTest();
    PortMenu_ResetForTest();
    PortPanels_SetBattleActive(1);
    u32 hitSeq[2] = {}, msgSeq[2] = {};
    for (size_t at = split; at + kCall <= size; at += kCall) {
        const u8 op = data[at] & 7;
        const u32 p = Word(data + at + 1), q = Word(data + at + 5);
        switch (op) {
        case 0: Port_HudFeed(static_cast<int>(p & 7), static_cast<s8>(q), static_cast<int>(p >> 3),
                             static_cast<int>(q >> 8)); break;
        case 1: Port_TagAllyHudFeed(static_cast<int>(p & 3) - 1, static_cast<int>(q & 15), static_cast<int>(p >> 2 & 15) - 2,
                                    static_cast<int>(p >> 6) - 100, static_cast<int>(q)); break;
        case 2: Port_TagAllyHudReset(); break;
        case 3: {
            // A clip name from the skill bytes, cut at any length.
            const size_t len = sSkill.empty() ? 0 : p % (sSkill.size() * 2 + 1);
            std::vector<char> name(len + 1, 0);
            if (len) memcpy(name.data(), sSkill.data(), len);
            Port_MenuPage(static_cast<int>(q & 63));
            const int part = Port_MenuClipPart(name.data(), static_cast<int>(p >> 8), static_cast<int>(q >> 8 & 1));
            FUZZ_CHECK(part >= kMenuClipMeasure && part <= PORT_MENU_LEFT_UP, "clip part %d", part);
            const int moving = Port_MenuClipMoving(name.data(), static_cast<int>(p >> 8), 1);
            FUZZ_CHECK(moving == 0 || moving == 1, "moving %d", moving);
            const int placed = Port_MenuClipPlace(static_cast<int>(p & 1023) - 256, static_cast<int>(q & 1023) - 256);
            FUZZ_CHECK(placed >= kMenuClipKeep && placed <= PORT_MENU_RIGHT_ALL, "placed %d", placed);
            break;
        }
        case 4: Port_MenuPage(0); break;
        case 5: PortPanels_SetBattleActive(static_cast<int>(p & 1)); break;
        default:
            PortPanels_GameTick();
            CheckSnapshot(hitSeq, msgSeq);
            break;
        }
    }
    PortPanels_GameTick();
    CheckSnapshot(hitSeq, msgSeq);
    return 0;
}
