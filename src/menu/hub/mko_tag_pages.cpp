// The tag-team pages' input: the section switch and the tag page (local battle, online battles,
// room creation), the tag room page, the tag rules and option pages (15-20) with the stored forms of
// health rules, combat words and the battle rules word, and the training and tutorial pages.
//
// A room's shared options are network data: every value read from a room is brought into its range
// before it indexes a table, feeds the settings store or goes back to the room.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "menu/hub/mko_front.h"
#include "menu/hub/mko_pages.h"
#include "menu/hub/port_mko.h"
#include "menu/hub/screen_kit.h"
#include "mko_private.h"
#include "mko_tag_private.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "sys/pad.h"

// ---- the real neighbours that need a word of glue ----
int Mk_TagRealPadStatus(int pad) { return pad >= 0 && pad < 2 ? gPad[pad].status : 255; }
int Mk_TagRealConnect(const char *server) { return Port_TagConnect(server); }
// The port function fills its own 64-bit type, so the number passes through a local. It starts at
// 0 and is copied out even when the call fails, so callers have to check the result. A null
// pointer is allowed.
int Mk_TagRealFingerprint(u64 *content) {
    std::uint64_t c = 0;
    const int ok = Port_TagDataFingerprint(&c);
    if (content) *content = c;
    return ok;
}
void Mk_TagRealOpen(int size, int limit, int delay, const char *name, u64 content, u32 rules, int listed) {
    Port_TagOpenListedWithRules(size, limit, delay, name, content, rules, listed);
}

namespace {

// The room page acts on these phases: up to the lobby a quick match waits, the select phase hands
// over to the game, and the closed phase together with an error text means the room is lost.
constexpr int kPhaseLobby = 1, kPhaseSelect = 2, kPhaseClosed = 6;
constexpr int kCommandStart = 3;
constexpr int kQuickQueueTwoVsTwo = 2;
constexpr int kRoomSize = 5;
// The chat buffer needs one byte more than this, for the terminator that follows the last
// character.
constexpr int kChatMax = 150;
constexpr int kDifficultyMax = 4, kTimeMax = 4;
constexpr int kHealthStepOpen = 3;  // 1,000
constexpr int kLocalOnly = 0;       // Port_TagStartOffline's custom presets off
constexpr int kDamageStep = 5;

// Calls to the settings, the room and the camera go through this table, so a test can replace them
// all at once.
MkoTagNeighbours sN;
// One state for both input files; the option pages reach it through Mk_TagS.
MkoTagState sS;
// The working copy of the health rules, team 0 first. The fighter page edits it,
// Mk_TagHealthSettings loads and saves it, and StartLocal hands it to the battle.
TagHealthRule sHealth[kFighters];

void Se(int id) { Mk_Sound(id); }
u32 Pressed() { return gPad[0].gamePressed; }
bool Press(u32 bits) { return (Pressed() & bits) != 0; }
s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
s32 InOr(s32 v, s32 lo, s32 hi, s32 def) { return v < lo || v > hi ? def : v; }

// Whether the screen was entered for the tag mode. It decides on the quick match row in the setup
// list and on where leaving leads.
bool EnteredForTag() { return PortMko_TagEntryNow() != 0; }
bool Host() { return sN.host() != 0; }

void Write() { sN.settingsWrite(); }

// ---- stored health rules ----
const char *const kHealthFields[5] = {"scale", "max", "start", "percent", "freeze"};
// Both bound tables follow the order of kHealthFields: scale, max, start, percent, freeze. An
// exact HP of 0 is allowed; a scale or percentage of 0 is not.
const s32 kHealthLo[5] = {1, 0, 0, 1, 0};
const s32 kHealthHi[5] = {kTagHpMultiplierMax, kTagHpMax, kTagHpMax, 100, 1};
// Gives a rule's fields a number, so that loading, checking and saving can be loops. The order
// must match the names and bounds above, and f must be from 0 to 4.
s32 *Field(TagHealthRule &r, int f) {
    s32 *p[5] = {&r.multiplier, &r.maximum, &r.starting, &r.percent, &r.frozen};
    return p[f];
}
s32 FieldDefault(int f) {
    TagHealthRule d = kHealthDefault;
    return *Field(d, f);
}
// Teams and slots are counted from 1 in the keys: team 0, slot 2, field 1 gives tag_hp13_max.
void HealthKey(char *out, size_t size, int team, int slot, int f) {
    snprintf(out, size, "tag_hp%d%d_%s", team + 1, slot + 1, kHealthFields[f]);
}

// ---- the tag page's sections ----
s32 *SectionHalf(MkoScreen *m, s32 section) { return m->tagRules + (section == TAG_LOCAL ? 0 : 6); }

// tagRules holds two sets of six values, the first for the local section and the second for the
// others. This keeps a local setup and an online setup from overwriting each other.
void SaveSetup(MkoScreen *m) {
    s32 *h = SectionHalf(m, m->tagSection);
    h[0] = m->tagLeft, h[1] = m->tagRight, h[2] = m->time, h[3] = m->tagCPU, h[4] = m->tagDifficulty;
    h[5] = m->tagPreset;
}
// Reads the six values in the order SaveSetup wrote them. Each is clamped, so a set that still
// holds zeros gives teams of 1 and not of 0.
void RestoreSetup(MkoScreen *m) {
    const s32 *h = SectionHalf(m, m->tagSection);
    m->tagLeft = Clamp(h[0], 1, kTeamSeats), m->tagRight = Clamp(h[1], 1, kTeamSeats);
    m->time = Clamp(h[2], 0, kTimeMax), m->tagCPU = h[3] != 0, m->tagDifficulty = Clamp(h[4], 0, kDifficultyMax);
    m->tagPreset = Clamp(h[5], 0, 3);
}

// Names the section one step forward in the cycle of NextSection, and so has to be changed along
// with it.
const char *NextSectionName(s32 section) {
    return section == TAG_LOCAL ? "Online Battles" : section == TAG_ONLINE ? "Camera mode" : "Local Battle";
}
s32 NextSection(s32 section, s32 dir) {
    static const s32 kCycle[3] = {TAG_LOCAL, TAG_ONLINE, TAG_CAMERA};
    s32 at = 0;
    for (s32 i = 0; i < 3; i++)
        if (kCycle[i] == section) at = i;
    // Adding 3 keeps the left side of the remainder from being negative: one step back from entry
    // 0 gives 2, the camera section. A section not in the table counts as entry 0.
    return kCycle[(at + dir + 3) % 3];
}

void JoinByCode(MkoScreen *m) {
    // The flag also tells RoomLost and RoomClosedByHost later that this player came by a code.
    m->tagJoin = 1;
    m->code[0] = 0;
    m->codeLen = 0;
    m->keyCol = m->keyRow = 0;
    Mk_SetMode(MKO_PAGE_JOIN_CODE);
}
void QuickMatch(MkoScreen *m) {
    m->quickFromTag = 1;
    m->queue = kQuickQueueTwoVsTwo;
    Mk_QuickStart();
}

// The local battle: the second pad for two-player modes, the room, the saved setup, the health rules.
void StartLocal(MkoScreen *m) {
    const s32 mode = PortMko_TagOfflineModeNow();
    // A status of 255 means no controller; Mk_TagRealPadStatus gives the same number for a pad
    // that does not exist.
    if ((mode == 2 || mode == 4) && sN.padStatus(1) == 255) {
        Mk_Note("Connect a second controller.");
        Se(kSoundBack);
        return;
    }
    // Read once, so the battle that starts and the values saved below are the same.
    const s32 presets = Mk_TagOfflinePresets(), herbs = Mk_TagOfflineHerbs();
    // The start comes first. If it is refused, none of the settings below have been touched.
    if (!sN.startOffline(mode, m->tagLeft, m->tagRight, m->time, m->tagDifficulty, presets, herbs)) {
        Mk_Note("Could not start Rar Aver.");
        Se(kSoundBack);
        return;
    }
    sN.settingSave("tag_off_left", m->tagLeft);
    sN.settingSave("tag_off_right", m->tagRight);
    sN.settingSave("tag_off_time", m->time);
    // This key holds the difficulty level, not the tagCPU switch.
    sN.settingSave("tag_off_cpu", m->tagDifficulty);
    sN.settingSave("tag_off_custom", presets);
    sN.settingSave("tag_off_tovari", herbs);
    sN.setLocalHealth(sHealth);
    if (Port_EnvOn(Sw::RenderTest))
        TEST_LINE(MkoTagHealthHanded, sHealth[0].multiplier, sHealth[0].maximum, sHealth[0].percent);
    Write();
    Se(kSoundAccept);
    Mk_Leave(MKO_RESULT_TAG);
}

void LocalSection(MkoScreen *m, s32 live) {
    MkoTagState &s = sS;
    // Set on every frame, live or not, so the pages opened from here come back to the tag page and
    // work on the settings and not on a room.
    s.detailReturn = MKO_PAGE_TAG;
    s.configRoom = 0;
    Ps_Prompt(3, "Change");
    Ps_Prompt(0, "Confirm");
    Ps_Prompt(2, "Back");
    if (!live) return;
    Ps_Move(&m->tagCur, TAG_OFF_ROWS);
    m->tagCur = Clamp(m->tagCur, 0, TAG_OFF_ROWS - 1);
    if (const s32 d = Ps_Side()) {
        bool changed = true;
        switch (m->tagCur) {
        case TAG_OFF_MODE: {
            const s32 mode = Ps_Wrap(PortMko_TagOfflineModeNow() + d, 1, 4);
            PortMko_TagOfflineMode(mode);
            // Co-op puts two players on the left team, so a team of 1 is raised to 2 as soon as
            // the mode is chosen.
            if (mode == 4 && m->tagLeft < 2) m->tagLeft = 2;
            break;
        }
        // The lower end depends on the mode, which keeps a later change from bringing a co-op team
        // back to 1.
        case TAG_OFF_LEFT: m->tagLeft = Ps_Wrap(m->tagLeft + d, PortMko_TagOfflineModeNow() == 4 ? 2 : 1, 5); break;
        case TAG_OFF_RIGHT: m->tagRight = Ps_Wrap(m->tagRight + d, 1, 5); break;
        case TAG_OFF_TIME: m->time = Ps_Wrap(m->time + d, 0, kTimeMax); break;
        case TAG_OFF_CPU: m->tagDifficulty = Ps_Wrap(m->tagDifficulty + d, 0, kDifficultyMax); break;
        case TAG_OFF_PRESETS: Mk_TagOfflinePresets() = !Mk_TagOfflinePresets(); break;
        default: changed = false;
        }
        if (changed || m->tagCur >= TAG_OFF_RECOVERY) Se(kSoundMove);
    }
    const bool cross = Press(kGameCross), start = Press(kGameStart);
    // Start works from every row above the start row, while cross has to be on that row.
    if ((cross && m->tagCur == TAG_OFF_START) || (start && m->tagCur < TAG_OFF_START)) {
        StartLocal(m);
        return;
    }
    if (!cross) return;
    switch (m->tagCur) {
    case TAG_OFF_RECOVERY:
        s.recoveryRow = 0;
        Mk_SetMode(MKO_PAGE_TAG_RECOVERY);
        Se(kSoundAccept);
        break;
    case TAG_OFF_HEALTH:
        // The page opens on the first fighter's health with a step of 1,000, whatever was chosen
        // last time.
        s.healthRow = s.healthSlot = s.fighterPage = 0;
        s.healthStep = kHealthStepOpen;
        Mk_SetMode(MKO_PAGE_TAG_FIGHTERS);
        Se(kSoundAccept);
        break;
    case TAG_OFF_BATTLE_RULES:
        s.battleRuleRow = 0;
        s.battleRuleReturn = MKO_PAGE_TAG;
        Mk_SetMode(MKO_PAGE_TAG_RULES);
        Se(kSoundAccept);
        break;
    // On a row that only holds a value, cross moves on to the next row.
    default: m->tagCur++; Se(kSoundMove);
    }
}

void SetupSection(MkoScreen *m, s32 live) {
    MkoTagState &s = sS;
    Ps_Prompt(3, "Change");
    Ps_Prompt(0, "Confirm");
    Ps_Prompt(2, "Back");
    if (!live) return;
    s32 rows[10];
    // The visible rows depend on the preset and the way in. tagCur holds a row's identity and pos
    // its place in this list, so the cursor moves through visible rows only.
    const s32 n = Mk_TagSetupRows(rows);
    s32 pos = -1;
    for (s32 i = 0; i < n; i++)
        if (rows[i] == m->tagCur) pos = i;
    if (pos < 0) {
        // A cursor on a row the preset hides.
        m->tagCur = (gPad[0].gameRepeat & kGameUp) ? TAG_NET_MODE : TAG_NET_TIME;
        return;
    }
    if (Ps_Move(&pos, n)) m->tagCur = rows[pos];
    if (const s32 d = Ps_Side()) {
        switch (m->tagCur) {
        case TAG_NET_MODE:
            m->tagPreset = Ps_Wrap(m->tagPreset + d, 0, 3);
            m->tagFreeForAll = m->tagPreset == 2;
            // Presets 0 to 2 have set sizes: 2 each for the first, 5 each for the other two.
            // Custom Teams starts from whatever sizes were there.
            if (m->tagPreset <= 2) m->tagLeft = m->tagRight = m->tagPreset == 0 ? 2 : 5;
            break;
        case TAG_NET_LEFT: m->tagLeft = Ps_Wrap(m->tagLeft + d, 1, 5); break;
        case TAG_NET_RIGHT: m->tagRight = Ps_Wrap(m->tagRight + d, 1, 5); break;
        case TAG_NET_TIME: m->time = Ps_Wrap(m->time + d, 0, kTimeMax); break;
        case TAG_NET_DIFFICULTY: m->tagDifficulty = Ps_Wrap(m->tagDifficulty + d, 0, kDifficultyMax); break;
        case TAG_NET_CPU: m->tagCPU = !m->tagCPU; break;
        default: break;
        }
        Se(kSoundMove);
    }
    if (Press(kGameTriangle)) {
        // Goes back to the entry list with the cursor on row 1, the row that opened this setup.
        m->tagSetup = 0;
        m->tagCur = 1;
        Se(kSoundBack);
        return;
    }
    if (!Press(kGameCross)) return;
    const s32 row = m->tagCur;
    if (row == TAG_NET_BATTLE_RULES) {
        // No room exists yet, so the page opened here edits the stored settings that the new room
        // will start with.
        s.configRoom = 0;
        s.sharedCur = 0;
        s.detailReturn = MKO_PAGE_TAG_ROOM_SETTINGS;
        Mk_SetMode(MKO_PAGE_TAG_ROOM_SETTINGS);
        Se(kSoundAccept);
        return;
    }
    if (row == TAG_NET_CREATE || row == TAG_NET_JOIN || row == TAG_NET_QUICK) {
        // Quick match, joining and creating share this nickname test when the screen was entered
        // for the tag mode.
        if (EnteredForTag() && !Mk_NicknameCanPlay()) return;
        if (row == TAG_NET_JOIN) JoinByCode(m);
        else if (row == TAG_NET_QUICK) QuickMatch(m);
        else Mk_OpenPrivacy(MKO_PAGE_TAG, 0);
        return;
    }
    // The first two presets hide the team size rows, so from the mode row the cursor jumps
    // straight to the time. From the difficulty it goes to the battle rules, and otherwise to the
    // next number.
    m->tagCur = row == TAG_NET_MODE && m->tagPreset <= 1 ? TAG_NET_TIME
                : row == TAG_NET_DIFFICULTY              ? TAG_NET_BATTLE_RULES
                                                         : row + 1;
    Se(kSoundMove);
}

void EntrySection(MkoScreen *m, s32 live) {
    Ps_Prompt(0, "Confirm");
    Ps_Prompt(2, "Back");
    if (!live) return;
    Ps_Move(&m->tagCur, 3);
    m->tagCur = Clamp(m->tagCur, 0, 2);
    if (Press(kGameTriangle)) {
        Se(kSoundBack);
        if (EnteredForTag()) Mk_Leave(MKO_RESULT_MAIN_MENU);
        else Mk_SetMode(MKO_PAGE_HUB);
        return;
    }
    if (!Press(kGameCross)) return;
    if (m->tagCur == 0) QuickMatch(m);
    else if (m->tagCur == 1) {
        m->tagSetup = 1;
        // If this row is not in the visible list, SetupSection corrects the cursor on its next
        // live frame.
        m->tagCur = 0;
        Se(kSoundAccept);
    } else JoinByCode(m);
}

// ---- the tag room page ----
// The seat of a team at a team position, -1 when none.
s32 SeatAt(s32 team, s32 index) {
    // The count comes from the room and is limited to kFighters before it bounds the loop.
    const s32 slots = Clamp(sN.slots(), 0, kFighters);
    for (s32 s = 0; s < slots; s++)
        if (sN.team(s) == team && sN.teamIndex(s) == index) return s;
    return -1;
}
s32 TeamSize(s32 team) {
    s32 n = 0;
    const s32 slots = Clamp(sN.slots(), 0, kFighters);
    for (s32 s = 0; s < slots; s++) n += sN.team(s) == team;
    return n;
}

void RoomLost(MkoScreen *m) {
    char kept[kMkoNoteBytes];
    // The error text is copied first, because it is shown only after the room has been closed and
    // the page changed.
    snprintf(kept, sizeof kept, "%s", sN.error());
    sN.close();
    // The quick match flag is cleared below but still decides which row the cursor returns to.
    const bool quick = m->tagQuick != 0;
    m->tagQuick = 0;
    // A player who joined by code goes back to the code page; others return to the tag page.
    if (m->tagJoin) {
        Mk_SetMode(MKO_PAGE_JOIN_CODE);
    } else {
        m->tagSetup = EnteredForTag() ? 1 : 0;
        m->tagCur = EnteredForTag() ? (quick ? TAG_NET_QUICK : TAG_NET_CREATE) : 0;
        Mk_SetMode(MKO_PAGE_TAG);
    }
    Mk_Note(kept);
}

void RoomClosedByHost(MkoScreen *m) {
    sN.close();
    Mk_TagOnlineBack(m->tagJoin ? TAG_NET_JOIN : TAG_NET_CREATE);
}

void ChatLine(MkoScreen *m) {
    Ps_Prompt(2, "Close");
    // Handles at most 64 characters in one frame, so a long input queue cannot hold the frame up;
    // the rest waits for the next one.
    for (int guard = 0; guard < 64; guard++) {
        const int k = sN.textRead();
        if (k == 0) break;
        if (k == 8) {
            // 8 is backspace. The length is lowered first and the terminator written at the new
            // end, so the buffer is a valid string at every moment.
            if (m->tagChatLen > 0) m->tagChat[--m->tagChatLen] = 0;
        } else if (k == 13 || k == 27) {
            // 13 is enter and 27 is escape. Both close the line, but only enter sends it, and only
            // when something was typed.
            if (k == 13 && m->tagChatLen > 0) sN.chatSend(m->tagChat);
            m->tagChatTyping = 0;
            sN.textMode(0);
            return;
        } else if (k >= 32 && k <= 126 && m->tagChatLen < kChatMax) {
            m->tagChat[m->tagChatLen++] = static_cast<char>(k);
            m->tagChat[m->tagChatLen] = 0;
        }
    }
    if (Press(kGameTriangle)) {
        m->tagChatTyping = 0;
        sN.textMode(0);
    }
}

void StartRoom() {
    if (sN.canStart()) sN.command(kCommandStart, 0, 0);
    else {
        Se(kSoundBack);
        Mk_Note("EACH TEAM NEEDS AT LEAST ONE FIGHTER.");
    }
}

void HostSeats(MkoScreen *m) {
    // Directions come from the repeating input, so holding one keeps the cursor moving. Buttons
    // are read as single presses.
    const u32 rep = gPad[0].gameRepeat;
    const bool up = rep & (kGameUp | kGameUpAlt), down = rep & (kGameDown | kGameDownAlt);
    const bool left = rep & (kGameLeft | kGameLeftAlt), right = rep & (kGameRight | kGameRightAlt);
    // The cursor is on the start action below the seats. Up or down returns to the seat it left,
    // because tagRoomCur was kept.
    if (m->tagRoomAction) {
        if (Press(kGameCross)) StartRoom();
        else if (up || down) {
            m->tagRoomAction = 0;
            Se(kSoundMove);
        }
        return;
    }
    const s32 slots = Clamp(sN.slots(), 0, kFighters);
    if (slots <= 0) return;
    m->tagRoomCur = Clamp(m->tagRoomCur, 0, slots - 1);
    const s32 seat = m->tagRoomCur;
    const s32 team = sN.team(seat) ? 1 : 0, index = sN.teamIndex(seat), size = TeamSize(team);
    // tagMoving is the seat picked up for a move, and -1 when there is none.
    const bool moving = m->tagMoving >= 0;
    s32 to = seat;
    // Down from a team's last position reaches the start action. While a player is being moved
    // this is skipped, and the cursor wraps round within the team.
    if (down && !moving && index >= size - 1) {
        m->tagRoomAction = 1;
        Se(kSoundMove);
        return;
    }
    // The second addition of size handles going up from position 0: in a team of 3, -1 becomes 2.
    // The test for a size above 0 also prevents a division by zero.
    if ((up || down) && size > 0) to = SeatAt(team, ((index + (down ? 1 : -1)) % size + size) % size);
    else if (left || right) {
        // Crossing over keeps the position where it can: position 4 beside a team of 3 lands on
        // position 2. An empty team leaves the cursor where it is.
        const s32 other = TeamSize(1 - team);
        if (other > 0) to = SeatAt(1 - team, index < other ? index : other - 1);
    }
    // SeatAt returns -1 when no seat fits, and the cursor then stays.
    const bool moved = to >= 0 && to != seat;
    if (moved) {
        m->tagRoomCur = to;
        Se(kSoundMove);
    }
    // Read again after the move, so a button in the same frame acts on the seat now under the
    // cursor.
    const s32 cur = m->tagRoomCur;
    const bool cpu = sN.cpu(cur) != 0;
    if (Press(kGameCross)) {
        if (moving) {
            if (sN.movePlayer(m->tagMoving, cur)) Se(kSoundAccept);
            // The second cross ends the move even when the room refuses it; the accept sound tells
            // the two cases apart.
            m->tagMoving = -1;
        } else if (cpu || !sN.playerName(cur)[0]) {
            // One button for both directions: a CPU is removed, and an empty seat gets one at the
            // difficulty of the setup page.
            if (sN.slot(cur, !cpu, Clamp(m->tagDifficulty, 0, kDifficultyMax))) Se(kSoundAccept);
        } else {
            m->tagMoving = cur;
            Se(kSoundAccept);
        }
        return;
    }
    if (cpu && !moving) {
        s32 d = 0;
        if (Press(kGameR1)) d = 1;
        else if (Press(kGameL1)) d = -1;
        else if (Press(kGameCircle) && !moved) d = 1;
        if (d) {
            const s32 level = Ps_Wrap(Clamp(sN.difficulty(cur), 0, kDifficultyMax) + d, 0, kDifficultyMax);
            sN.slot(cur, 1, level);
            Se(kSoundMove);
        }
    }
}

}  // namespace

// ---- shared with the drawing ----
const MkoTagNeighbours &Mk_TagN() { return sN; }
MkoTagState &Mk_TagS() { return sS; }
MkoTagState &Mk_TagStateForTest() { return sS; }
// A null pointer puts a default-built table in place of the test's own.
void Mk_TagSetNeighboursForTest(const MkoTagNeighbours *n) { sN = n ? *n : MkoTagNeighbours{}; }
void Mk_TagResetForTest() {
    sS = MkoTagState{};
    sS.detailReturn = MKO_PAGE_TAG;
    sS.battleRuleReturn = MKO_PAGE_TAG;
    sS.healthStep = kHealthStepOpen;
    sS.tutorialBack = MKO_PAGE_TRAINING;
    for (TagHealthRule &r : sHealth) r = kHealthDefault;
}
TagHealthRule *Mk_TagHealth() { return sHealth; }
// True only while a room's settings are being edited, not whenever a room is open. On the room
// page itself it is false until square opens the settings.
bool Mk_TagInRoom() { return sS.configRoom != 0; }

// The longest list is one quick match row, the mode, two team sizes and six more, which makes
// exactly the 10 places of the array.
s32 Mk_TagSetupRows(s32 rows[10]) {
    MkoScreen *m = Mk();
    s32 n = 0;
    if (EnteredForTag()) rows[n++] = TAG_NET_QUICK;
    rows[n++] = TAG_NET_MODE;
    if (m && m->tagPreset > 1) rows[n++] = TAG_NET_LEFT, rows[n++] = TAG_NET_RIGHT;
    for (s32 r : {TAG_NET_TIME, TAG_NET_CPU, TAG_NET_DIFFICULTY, TAG_NET_BATTLE_RULES, TAG_NET_CREATE, TAG_NET_JOIN})
        rows[n++] = r;
    return n;
}

// ---- stored forms ----
u32 Mk_TagCombatWord(s32 dealt, s32 received, s32 boss) {
    // Both percentages are limited before they are packed, so a large or negative one cannot spill
    // into the other's bits or the boss bit.
    const u32 d = static_cast<u32>(Clamp(dealt, kTagCombatMin, kTagCombatMax));
    const u32 r = static_cast<u32>(Clamp(received, kTagCombatMin, kTagCombatMax));
    return d | r << kTagCombatReceivedShift | (boss ? u32{kTagCombatBossBit} : 0u);
}
// Unpacks and packs again. This limits both percentages and drops every bit that is not part of
// the form.
u32 Mk_TagCombatClamp(u32 word) {
    return Mk_TagCombatWord(static_cast<s32>(word & kTagCombatPercentMask),
                            static_cast<s32>(word >> kTagCombatReceivedShift & kTagCombatPercentMask),
                            (word & kTagCombatBossBit) != 0);
}
s32 Mk_TagCombatPreset(u32 word) { return word == kTagCombatStandard ? 0 : word == kTagCombatBoss ? 1 : 2; }

TagHealthRule Mk_TagHealthSane(const TagHealthRule &rule) {
    TagHealthRule r = rule;
    // Each field is judged alone: a bad one takes its default and the others keep their values.
    for (int f = 0; f < 5; f++) *Field(r, f) = InOr(*Field(r, f), kHealthLo[f], kHealthHi[f], FieldDefault(f));
    return r;
}

// Builds the word a new room opens with from this machine's network settings. The referee goes in
// plus one, and the two bits for CPU forms are set when the setting is 0.
u32 Mk_TagNetworkRules() {
    const s32 referee = InOr(sN.setting("tag_net_referee", kRefereeDefault), 0, kRefereeMax, kRefereeDefault);
    u32 rules = static_cast<u32>(referee + 1);
    if (sN.setting("tag_net_destroy_stage", 0) == 1) rules |= kRulesDestroy;
    if (sN.setting("tag_net_cpu_forms_1", 1) == 0) rules |= kRulesForms1;
    if (sN.setting("tag_net_cpu_forms_2", 1) == 0) rules |= kRulesForms2;
    return rules;
}

namespace {
// By row, for both sets of keys: stage destruction is off, both teams' CPU transformations are on,
// and delay and rollback are 0.
const s32 kRuleDefault[6] = {kRefereeDefault, 0, 1, 1, 0, 0};
bool LocalRules() {
    MkoScreen *m = Mk();
    return m && m->tagSection == TAG_LOCAL && !Mk_TagInRoom();
}
// Only the first four rows have a local key; the last two always use the network one.
const char *RuleKey(s32 row) { return LocalRules() && row < 4 ? kRuleKeysLocal[row] : kRuleKeysNet[row]; }
}  // namespace

s32 Mk_TagBattleRuleValue(s32 row) {
    if (row < 0 || row > 5) return 0;
    if (row == 4) {
        // In a room the value shown is the room's own delay, not this machine's setting.
        if (Mk_TagInRoom()) return Clamp(sN.roomDelay(), 0, kMinDelayMax);
        return InOr(sN.setting(kRuleKeysNet[4], 0), 0, kMinDelayMax, 0);
    }
    // Rollback is read from this machine's settings even in a room, which is why a guest can
    // change it.
    if (row == 5) return InOr(sN.setting(kRuleKeysNet[5], 0), 0, kRollbackMax, 0);
    if (Mk_TagInRoom()) {
        const u32 rules = sN.battleRules();
        // A word without a referee gives -1 here, which is out of range and so becomes the
        // default.
        if (row == 0) return InOr(static_cast<s32>(rules & kRulesReferee) - 1, 0, kRefereeMax, kRefereeDefault);
        if (row == 1) return (rules & kRulesDestroy) != 0;
        return (rules & (row == 2 ? kRulesForms1 : kRulesForms2)) == 0;
    }
    const s32 v = sN.setting(RuleKey(row), kRuleDefault[row]);
    return v < 0 || v > kRuleMax[row] ? kRuleDefault[row] : v;
}

// The option pages use this pair without knowing where a value lives. The result is returned as
// stored, so callers with a range have to check it.
s32 Mk_TagOptionValue(const char *key, s32 fallback) {
    return Mk_TagInRoom() ? sN.sharedOption(key, fallback) : sN.setting(key, fallback);
}
void Mk_TagOptionSave(const char *key, s32 value) {
    if (Mk_TagInRoom()) sN.sharedSave(key, value);
    else sN.settingSave(key, value);
}

u32 Mk_TagFighterCombat(s32 team, s32 slot, u32 value, s32 save) {
    team = Clamp(team, 0, 1), slot = Clamp(slot, 0, kTeamSeats - 1);
    // The word is limited on the way to the room and again on the way back. Only a save of exactly
    // 1 writes.
    if (Mk_TagInRoom())
        return Mk_TagCombatClamp(sN.sharedCombat(team, slot, Mk_TagCombatClamp(value), save == 1 ? 1 : 0));
    char key[32];
    // Counted from 1 like the health keys: team 1, slot 3 gives tag_combat24.
    snprintf(key, sizeof key, "tag_combat%d%d", team + 1, slot + 1);
    if (save == 1) {
        const u32 v = Mk_TagCombatClamp(value);
        sN.settingSave(key, static_cast<int>(v));
        return v;
    }
    return Mk_TagCombatClamp(static_cast<u32>(sN.setting(key, static_cast<int>(kTagCombatStandard))));
}

// With save 0 this fills the working copy, otherwise it writes it out. In a room the rules are
// exchanged with the room, and outside each field has its own key.
void Mk_TagHealthSettings(s32 save) {
    if (Mk_TagInRoom()) {
        if (!save) {
            for (int i = 0; i < kFighters; i++) {
                int v[5] = {};
                TagHealthRule r = kHealthDefault;
                // If the room has no rule for a fighter, the default stands. What it does send is
                // checked field by field on the next line.
                if (sN.sharedHealth(i / kTeamSeats, i % kTeamSeats, v, 0)) r = {v[0], v[1], v[2], v[3], v[4]};
                sHealth[i] = Mk_TagHealthSane(r);
            }
        } else if (Host()) {
            // The host sends the rules of all fighters in one table. A guest's save ends without
            // doing anything.
            int all[2][5][5];
            for (int i = 0; i < kFighters; i++) {
                const TagHealthRule r = Mk_TagHealthSane(sHealth[i]);
                for (int f = 0; f < 5; f++)
                    all[i / kTeamSeats][i % kTeamSeats][f] = *Field(const_cast<TagHealthRule &>(r), f);
            }
            sN.sharedHealthAll(all);
        }
        return;
    }
    for (int i = 0; i < kFighters; i++) {
        for (int f = 0; f < 5; f++) {
            char key[32];
            HealthKey(key, sizeof key, i / kTeamSeats, i % kTeamSeats, f);
            const s32 def = FieldDefault(f);
            const s32 stored = InOr(sN.setting(key, def), kHealthLo[f], kHealthHi[f], def);
            if (!save) {
                *Field(sHealth[i], f) = stored;
                continue;
            }
            const s32 v = InOr(*Field(sHealth[i], f), kHealthLo[f], kHealthHi[f], def);
            // Only changed keys are written. The comparison is with the raw stored value, so a
            // percentage stored as 150 is replaced by the value in use.
            if (v != sN.setting(key, def)) sN.settingSave(key, v);
        }
    }
}

// ---- sections ----
void Mk_TagOnlineBack(s32 row) {
    MkoScreen *m = Mk();
    if (!m) return;
    // Players who entered for the tag mode have no entry list to return to, so they land in the
    // setup on the given row; others go to row 0 of the entry list.
    m->tagSetup = EnteredForTag() ? 1 : 0;
    m->tagCur = EnteredForTag() ? row : 0;
    m->tagQuick = 0;
    Mk_SetMode(MKO_PAGE_TAG);
}

void Mk_TagSection(s32 section) {
    MkoScreen *m = Mk();
    if (!m) return;
    sS.configRoom = 0;
    sS.detailReturn = MKO_PAGE_TAG;
    // The spectator section is not a page of its own but the local section with offline mode 3.
    if (section == TAG_SPECTATOR) {
        PortMko_TagOfflineMode(3);
        section = TAG_LOCAL;
    }
    if (section != TAG_LOCAL && section != TAG_ONLINE && section != TAG_CAMERA) section = TAG_LOCAL;
    if (m->tagSection == TAG_ONLINE && section != TAG_ONLINE) sN.presence(0);
    // The order is essential: the values are saved under the old section before tagSection
    // changes, and restored under the new one after it.
    SaveSetup(m);
    m->tagSection = section;
    RestoreSetup(m);
    // Free for all is not among the six saved values, so it is worked out again from the preset.
    m->tagFreeForAll = m->tagPreset == 2;
    m->tagSetup = section == TAG_ONLINE;
    m->tagCur = section == TAG_ONLINE ? TAG_NET_QUICK : 0;
    sS.settingsRow = 0;
    Mk_SetMode(section == TAG_CAMERA ? MKO_PAGE_TAG_SETTINGS : MKO_PAGE_TAG);
    if (section == TAG_ONLINE) sN.nicknameBegin();
}

s32 Mk_TagSectionSwitch() {
    MkoScreen *m = Mk();
    if (!m || !EnteredForTag() || sS.configRoom) return 0;
    // The options page counts as the camera section, except when it was opened from the room
    // settings; switching there would lose the way back.
    if (m->mode != MKO_PAGE_TAG && !(m->mode == MKO_PAGE_TAG_SETTINGS && sS.detailReturn != MKO_PAGE_TAG_ROOM_SETTINGS))
        return 0;
    // The prompt appears before the test for the fade, so it is visible while input is still
    // ignored.
    Ps_Prompt(4, NextSectionName(m->tagSection));
    if (m->leaving || !Mk_N().fadeInDone()) return 0;
    if (Press(kGameTriangle)) {
        Se(kSoundBack);
        Mk_Leave(MKO_RESULT_MAIN_MENU);
        // The result is 1 when a press was used here and 0 when nothing happened.
        return 1;
    }
    s32 dir = 0;
    if (Press(kGameCircle | kGameR1)) dir = 1;
    else if (Press(kGameL1)) dir = -1;
    if (!dir) return 0;
    Mk_TagSection(NextSection(m->tagSection, dir));
    Se(kSoundMove);
    return 1;
}

void Mk_TagUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    Ps_Prompt(1, "Rar Aver Tutorial");
    // Tested before the sections, so square opens the tutorial from each of them.
    if (live && Press(kGameSquare)) {
        sS.tutorialBack = MKO_PAGE_TAG;
        sS.tutorialRow = 0;
        Mk_SetMode(MKO_PAGE_TAG_TUTORIAL);
        Se(kSoundAccept);
        return;
    }
    if (m->tagSection == TAG_LOCAL) LocalSection(m, live);
    else if (m->tagSetup) SetupSection(m, live);
    else EntrySection(m, live);
}

void Mk_TagRoomCreate(s32 listed) {
    MkoScreen *m = Mk();
    if (!m || !Mk_Vanilla(0)) return;
    u64 content = 0;
    // Without a fingerprint of the content no connection is attempted, since the room is opened
    // with it.
    if (sN.fingerprint(&content) != 1) return;
    sN.cpuOptions(m->tagCPU, Clamp(m->tagDifficulty, 0, kDifficultyMax));
    if (!sN.connect(Port_TagEndpoint())) {
        Mk_Note(sN.error());
        return;
    }
    sN.modeOptions(m->tagFreeForAll, 0);
    m->tagQuick = m->tagQuickStarted = 0;
    m->tagJoin = 0;
    sN.initialTeams(m->tagLeft, m->tagRight);
    const s32 delay = InOr(sN.setting("tag_net_min_delay", 0), 0, kMinDelayMax, 0);
    // The delay and rules word go in at opening. The delay was limited on the line before, and the
    // word is built from checked settings.
    sN.open(kRoomSize, m->time, delay, sN.netName(), content, Mk_TagNetworkRules(), listed);
    sN.settingSave("tag_team_delay", 0);
    sN.settingSave("tag_team_left", m->tagLeft);
    sN.settingSave("tag_team_right", m->tagRight);
    sN.settingSave("tag_team_attacks", m->tagAttacks);
    sN.settingSave("tag_team_cpu", m->tagCPU);
    sN.settingSave("tag_team_difficulty", m->tagDifficulty);
    Write();
    m->tagRoomCur = 0;
    Mk_SetMode(MKO_PAGE_TAG_ROOM);
}

void Mk_TagRoomUpdate(s32 live) {
    MkoScreen *m = Mk();
    if (!m) return;
    // 1, 2. The room and whether it was lost.
    sN.poll();
    const s32 phase = sN.phase();
    const char *error = sN.error();
    // An error alone does not end the room. It counts as lost only without a seat or in the closed
    // phase; other errors are shown as a note further down.
    if (error[0] && (sN.seat() < 0 || phase == kPhaseClosed)) {
        RoomLost(m);
        return;
    }
    // 3. A quick match fills up.
    if (m->tagQuick && phase <= kPhaseLobby) {
        Ps_Prompt(2, "Cancel");
        // tagQuick is the number of players the match waits for. The host starts once all are
        // there, and tagQuickStarted keeps the command from being sent again while the phase has
        // not changed yet.
        if (phase == kPhaseLobby && !m->tagQuickStarted && Host() && sN.canStart() && sN.humans() == m->tagQuick) {
            sN.command(kCommandStart, 0, 0);
            m->tagQuickStarted = 1;
        }
        if (live && Press(kGameTriangle)) {
            sN.close();
            Se(kSoundBack);
            Mk_TagOnlineBack(TAG_NET_QUICK);
        }
        return;
    }
    // 4. Prompts.
    const bool host = Host(), local = strcmp(sN.code(), kLocalRoomCode) == 0;
    const bool ordinaryLobby = !m->tagQuick && phase == kPhaseLobby;
    const bool moving = m->tagMoving >= 0;
    const s32 slots = Clamp(sN.slots(), 0, kFighters);
    const s32 cur = slots > 0 ? Clamp(m->tagRoomCur, 0, slots - 1) : 0;
    const bool onCpu = slots > 0 && !m->tagRoomAction && sN.cpu(cur);
    // Only a player with a seat and no pending draft goes on to the selection.
    const bool selecting = phase == kPhaseSelect && sN.seat() >= 0 && !sN.draftPending();
    if (m->tagChatTyping) {
        // The room's select phase does not wait for a line being typed.
        if (live && selecting) {
            // Text input is switched off before leaving, so the keyboard is not left in typing
            // mode.
            m->tagChatTyping = 0;
            sN.textMode(0);
            Mk_Leave(MKO_RESULT_TAG);
            return;
        }
        if (live) ChatLine(m);
        else Ps_Prompt(2, "Close");
        return;
    }
    if (host) {
        // The order of these cases follows what HostSeats does with cross, so the prompt names the
        // action that would happen.
        const char *label = moving                   ? "Move Here"
                            : m->tagRoomAction       ? "Confirm"
                            : onCpu                  ? "Remove CPU"
                            : !sN.playerName(cur)[0] ? "Add CPU"
                                                     : "Move player";
        Ps_Prompt(0, label);
    } else {
        Ps_Prompt(0, "Copy code");
    }
    if (host && onCpu && !moving) Ps_Prompt(4, "CPU Difficulty");
    else if (!local && !moving) Ps_Prompt(4, "Chat");
    if (host) Ps_Prompt(2, moving ? "Cancel" : "Close room");
    if (host && sN.canStart()) Ps_Prompt(7, "Start");
    if (ordinaryLobby) Ps_Prompt(1, "Rar Aver Settings");
    if (!live) return;
    // 5. Input.
    if (ordinaryLobby && Press(kGameSquare)) {
        // From here on Mk_TagInRoom is true, and the option pages read and write the room's shared
        // values.
        sS.configRoom = 1;
        sS.sharedCur = 0;
        sS.detailReturn = MKO_PAGE_TAG_ROOM_SETTINGS;
        // Takes the team sizes from the room, because the fighter page counts its slots with these
        // two fields.
        m->tagLeft = Clamp(sN.teamSlots(0), 1, kTeamSeats);
        m->tagRight = Clamp(sN.teamSlots(1), 1, kTeamSeats);
        sS.battleRuleReturn = MKO_PAGE_TAG_ROOM;
        Mk_SetMode(MKO_PAGE_TAG_ROOM_SETTINGS);
        Se(kSoundAccept);
        return;
    }
    if (selecting) {
        Mk_Leave(MKO_RESULT_TAG);
        return;
    }
    // Circle has two uses: for the host on a CPU seat it changes the difficulty in HostSeats, and
    // otherwise it opens the chat.
    if (!local && !(host && onCpu) && !moving && Press(kGameCircle)) {
        m->tagChatTyping = 1;
        m->tagChat[0] = 0;
        m->tagChatLen = 0;
        sN.textMode(1);
        return;
    }
    if (host) HostSeats(m);
    else if (Press(kGameCross) && sN.copyCode()) Mk_Note("ROOM CODE COPIED.");
    if (!local && Press(kGameSelect) && sN.copyCode()) Mk_Note("ROOM CODE COPIED.");
    if (sN.error()[0]) Mk_Note(sN.error());
    if (host && (Press(kGameStart) || (m->tagQuick && Press(kGameSquare)))) StartRoom();
    if (Press(kGameTriangle)) {
        // A move in progress is cancelled first, so it takes a second press to close the room. For
        // a guest triangle does nothing here.
        if (m->tagMoving >= 0) {
            m->tagMoving = -1;
            Se(kSoundBack);
        } else if (host) {
            Se(kSoundBack);
            RoomClosedByHost(m);
        }
    }
}
