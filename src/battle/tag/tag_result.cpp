// The tag battle's result screen: a title with the outcome and three choices in the in-battle menu
// widget. Offline the player picks; online only the host picks, its choice goes to the room once
// every seat has reached the screen, and every machine applies the choice the room reports back.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/flow/tag_online.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_hud.h"
#include "menu/core/menu_families.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/menutext/game_profile.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {
constexpr int kTextTitle = 0x7110, kLines = 4, kChoices = 3;
constexpr int kLeave = 2;
constexpr int kTitleBytes = 96;
constexpr int kHoldFrames = 30, kLongHoldFrames = 300;
constexpr int kRepeatDelay = 20, kRepeatInterval = 4;
constexpr int kReadyYields = 250;
constexpr int kTestEvery = 15;
// Room commands: the result choice, and this seat reaching the screen.
constexpr int kCmdChoice = 18, kCmdReached = 21;
constexpr u32 kConfirm = kGameCross | kGameStart;

struct Result {
    u8 active;
    s32 winner, cursor, pending;
    u8 sent;
    s32 frames;
    s32 stickTimer;
    u32 stickLast, stickHeld;
};
Result sR = {0, 0, 0, -1, 0, 0, 0, 0, 0};
BtlMenu sTagNativeResult;
BtlMenuItem sTagNativeItems[kLines];
u16 sLines[kLines][kTagResultLineUnits];

bool Online() { return TagBattle_Network() != 0; }
bool Guest() { return Online() && !Port_TagHost(); }

bool English() {
    if (Port_EnvOn(Sw::RenderTest))
        if (const char *v = Port_GetEnv(Sw::UiLanguageTest)) return std::strcmp(v, "en") == 0;
    return Port_GameProfileEnglish() != 0;
}

// Length of the longest prefix of `s` within `cap` bytes that does not cut a UTF-8 character.
int CutOnCharacter(const char *s, int cap) {
    int n = 0;
    while (n < cap && s[n]) n++;
    if (s[n] == 0 || n == 0) return n;
    // Step back over continuation bytes to the start of the character that did not fit.
    int k = n;
    while (k > 0 && (static_cast<u8>(s[k]) & 0xC0) == 0x80) k--;
    return k;
}

// Appends `src` bounded by the title buffer.
void Append(char *title, int *len, const char *src, int srcCap) {
    const int room = kTitleBytes - 1 - *len;
    const int n = CutOnCharacter(src, room < srcCap ? room : srcCap);
    std::memcpy(title + *len, src, static_cast<size_t>(n));
    *len += n;
    title[*len] = 0;
}

// One character per 16-bit unit: UTF-8 decoded (code points above the 16-bit range and broken
// sequences become '?'), at most 127 characters, then a 0 unit.
void ToUnits(const char *s, u16 out[kTagResultLineUnits]) {
    int n = 0;
    const u8 *p = reinterpret_cast<const u8 *>(s);
    while (*p && n < kTagResultLineUnits - 1) {
        u32 c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (c >= 0x80 && c < 0xC0) c = '?', more = 0;
        else if (more) c &= 0x3F >> more;
        for (; more > 0; more--) {
            if ((*p & 0xC0) != 0x80) {
                c = '?';
                break;
            }
            c = c << 6 | (*p++ & 0x3F);
        }
        out[n++] = static_cast<u16>(c > 0xFFFF ? '?' : c);
    }
    out[n] = 0;
}

TagResultWords Words() {
    TagResultWords w{};
    w.english = English() ? 1 : 0;
    w.freeForAll = TagBattle_FreeForAll();
    w.winningActor = TagBattle_WinningActor();
    w.winnerName = w.winningActor >= 0 && w.winningActor < 10 ? Port_TagPlayerName(w.winningActor) : nullptr;
    w.winner = sR.winner;
    w.pending = sR.pending >= 0 ? 1 : 0;
    w.dedicatedMenu = PortTag_DedicatedMenu();
    return w;
}

void FillItems() {
    std::memset(sTagNativeItems, 0, sizeof sTagNativeItems);
    const bool guest = Guest();
    for (int i = 0; i < kLines; i++) {
        BtlMenuItem &it = sTagNativeItems[i];
        it.text[0] = it.text[1] = static_cast<s16>(kTextTitle + i);
        it.id = i;
        it.disabled = i == 0 || (guest && i < 3) ? 1 : 0;
    }
}

// The menus' directional step of the first pad, through the kit's list cursor.
int MoveCursor() { return Ps_Move(&sR.cursor, kChoices); }

void StickStep() {
    const f32 y = gPad[0].gameLeft[1];
    const u32 held = y > kHalf ? u32{kGameDown} : y < -kHalf ? u32{kGameUp} : 0u;
    const u32 pressed = held & ~sR.stickHeld;
    sR.stickHeld = held;
    const u32 step = Pad_CalcRepeat(held, pressed, &sR.stickTimer, &sR.stickLast, kRepeatDelay, kRepeatInterval);
    if (MoveCursor()) return;
    if (step & kGameDown) sR.cursor = (sR.cursor + 1) % kChoices;
    else if (step & kGameUp) sR.cursor = (sR.cursor + 2) % kChoices;
}

// The battle leaves the way the choice says; `send` tells the room a local return to character
// select (offline; online the room already knows).
void Apply(int choice, bool send) {
    if (choice == 0) {
        BattleResult_Set(8, 0x8000);
    } else if (choice == 1) {
        if (send) Port_TagCommand(kCmdChoice, 1, 0);
        TagBattle_SetReturn(1);
        BattleResult_Set(8, 0);
    } else {
        TagBattle_SetReturn(2);
        BattleResult_Set(8, 0);
    }
}

int Done() {
    if (Port_GetEnv(Sw::TagResultTest)) TEST_LINE(TagResultConfirmed, sR.cursor);
    sR.active = 0;
    return 1;
}

void TestInjection(int hold) {
    const char *v = Port_GetEnv(Sw::TagResultTest);
    if (!v || v[0] == 'h' || (sR.frames - hold) % kTestEvery != 0) return;
    if (sR.cursor == std::atoi(v)) gPad[0].gamePressed |= kGameCross;
    else gPad[0].gameRepeat |= kGameDown;
}
}  // namespace

int TagResult_BuildLine(int id, const TagResultWords &w, u16 out[kTagResultLineUnits]) {
    if (id < kTextTitle || id >= kTextTitle + kLines) return 0;
    const bool en = w.english != 0;
    char title[kTitleBytes] = {};
    const char *text = title;
    switch (id - kTextTitle) {
    case 0:
        if (w.freeForAll && w.winningActor >= 0) {
            char cpu[16];
            const char *name = w.winnerName;
            if (!name || !name[0]) {
                std::snprintf(cpu, sizeof cpu, "CPU %02d", w.winningActor + 1);
                name = cpu;
            }
            int len = 0;
            if (!en) Append(title, &len, "GANA ", kTitleBytes);
            // A peer's name is data: copied with a bound, never used as a format.
            Append(title, &len, name, kTitleBytes - (en ? 6 : 1) - len);
            if (en) Append(title, &len, " WINS", kTitleBytes);
        } else if (!w.freeForAll && w.winner == 1) {
            text = en ? "TEAM 1 WINS" : "GANA EL EQUIPO 1";
        } else if (!w.freeForAll && w.winner == 2) {
            text = en ? "TEAM 2 WINS" : "GANA EL EQUIPO 2";
        } else {
            text = en ? "DRAW" : "EMPATE";
        }
        break;
    case 1:
        if (w.pending) text = en ? "Waiting for players..." : "Esperando jugadores...";
        else text = en ? "Rematch" : "Revancha";
        break;
    case 2: text = en ? "Return to Character Select" : "Volver a elegir personaje"; break;
    default:
        if (w.dedicatedMenu) text = en ? "Back to Rar Aver" : "Volver a Rar Aver";
        else text = "Morvast Kelvoro Online";
        break;
    }
    ToUnits(text, out);
    return 1;
}

void TagBattle_SetResultActive(int on) {
    PENDING_NOTE();
    sR.active = on ? 1 : 0;
}

int TagBattle_ResultActive() { return sR.active; }

GAddr TagBattle_NativeResult() { return Port_Addr(&sTagNativeResult); }

const u16 *TagBattle_ResultText(int id) {
    if (id < kTextTitle || id >= kTextTitle + kLines) return nullptr;
    u16 *line = sLines[id - kTextTitle];
    TagResult_BuildLine(id, Words(), line);
    return line;
}

void TagBattle_ResultBegin() {
    PENDING_NOTE();
    const s32 bits = Battle_GetResult()->winner;
    sR = Result{};
    sR.winner = bits & 1 ? 1 : bits & 2 ? 2 : 0;
    sR.cursor = Guest() ? kLeave : 0;
    sR.active = 1;
    sR.pending = -1;
    if (Online()) {
        if (Guest() && Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagResultReadyDelay))
            for (int i = 0; i < kReadyYields; i++) Port_TagYield();
        Port_TagCommand(kCmdReached, 0, 0);
    }
    DemoCam_Reset();
    if (const BtlMenu *t = PauseMenu_Table(kPauseResultVersus)) sTagNativeResult = *t;
    FillItems();
    sTagNativeResult.items = Port_Addr(sTagNativeItems);
    sTagNativeResult.count = kLines;
    BtlMenu_Reset(&sTagNativeResult);
    sTagNativeResult.cursor = sR.cursor + 1;
    if (Port_GetEnv(Sw::TagResultTest)) TEST_LINE(TagResultOpened, sR.winner);
}

int TagBattle_ResultUpdate() {
    sR.frames++;
    // The widget animates without input: the screen reads the pad itself.
    if (gBtlMenu) {
        const u32 pressed = gPad[0].gamePressed;
        gPad[0].gamePressed = 0;
        const BtlObj *obj = BtlObj_Get(BattleSide_GetObjId(0));
        BtlMenu_SetScript(obj ? BtlObj_GetSkillText(obj) : 0);
        BtlMenu_Update(0, nullptr, &sTagNativeResult, 0);
        BtlMenu_ClearActive();
        gPad[0].gamePressed = pressed;
    }
    sTagNativeResult.cursor = sR.cursor + 1;
    const int hold = Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagLongVideo) ? kLongHoldFrames : kHoldFrames;
    if (sR.frames <= hold) return 0;
    TestInjection(hold);
    const bool online = Online();
    if ((!online || Port_TagHost()) && sR.pending < 0) StickStep();
    const u32 pressed = gPad[0].gamePressed;
    const bool confirm = (pressed & kConfirm) != 0;
    if (!online) {
        if (!confirm) return 0;
        Apply(sR.cursor, true);
        return Done();
    }
    const int choice = Port_TagResultChoice();
    if (choice >= 0) {
        // The room's word is outside data: anything but a known choice leaves.
        sR.cursor = choice < kChoices ? choice : kLeave;
        TagOnline_SetEnding();
        Apply(sR.cursor, false);
        return Done();
    }
    const int phase = Port_TagPhase();
    if ((confirm && sR.cursor == kLeave) || phase == 0 || phase == 6) {
        sR.cursor = kLeave;
        TagOnline_SetEnding();
        Port_TagClose();
        Apply(kLeave, false);
        return Done();
    }
    if (Port_TagHost() && confirm && sR.pending < 0) sR.pending = sR.cursor;
    else if (sR.pending >= 0 && !sR.sent && (pressed & kGameTriangle)) sR.pending = -1;
    if (sR.pending >= 0 && !sR.sent && Port_TagAllEnded()) {
        Port_TagCommand(kCmdChoice, sR.pending, 0);
        sR.sent = 1;
    }
    return 0;
}

void TagBattle_ResultDraw() {
    if (sR.active) BtlMenu_PortDrawMenu(TagBattle_NativeResult());
}

TagResultView TagResult_ViewForTest() {
    return {sR.active, sR.winner, sR.cursor, sR.pending, sR.sent, sR.frames};
}
