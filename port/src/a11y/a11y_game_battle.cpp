// The game-state reader in battles: the in-battle menus item by item, a player's gauges when asked
// for, and a cue when a transformation or the Finisher Blast becomes usable. Nothing is written back.
#include <cstdio>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "battle/action/btl_act.h"
#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "port/a11y/speech.h"
#include "port/netplay/net_session.h"
#include "port/overlay/fight_panels.h"

namespace {

// On a call, the readers compare the game's present state with file-scope memories and speak or
// note what has changed since. A11y_ReadBattleMenu walks down to the innermost open menu and
// records in sMenuShown whether one was found. A11y_ReadFight relies on that flag to hold back the
// cue watch and to tell the speech side whether gauges may be asked for, so the menu reader has to
// run first. Questions about the fight go through the function table sSrc, which a test can
// replace, while menu memory is read directly from gBtlMenu.
constexpr int kMenuDepth = 8, kMenuItemsMax = 63;
constexpr int kTextIdMax = 4095;
constexpr int kMenuTextBase = 8;  // text id k is word 8 + k of the label file
constexpr int kLabelBytes = 256, kLabelUnits = 1024;
constexpr u32 kHudGauges = 1;
// Units of the raw values. FormatTenths prints ten tenths as one bar, so a health bar is 10,000
// and a ki bar 20,000. A blast stock is 100,000.
constexpr int kHpTenth = 1000, kKiTenth = 2000, kKiBars = 5, kBlastUnit = 100000;
constexpr int kTransformSlots = 4, kFinisherSlot = 4;
constexpr int kCueHold = 13;  // a new value that held this many blanks more is said (15 in a row)
constexpr int kSides = 2, kKinds = 2;

// ---- memories (game thread; A11y_ResetBattleForTest) ----
GAddr sMenuSaid;
// Together with sMenuSaid this names the item last read. -1 matches no valid cursor, so the next
// item is spoken.
int sCursorSaid = -1;
bool sMenuHeading;
// -1 means not looked yet, which keeps the first look silent in the log when there is no fight.
int sFightSeen = -1;
int sWatch[kSides];  // active member x 65,536 + character + 1; 0 none
int sCueSaid[kSides][kKinds];
// Passes in a row on which the value differed from the one in sCueSaid. The differing value need
// not stay the same: 1 and then 2 against a remembered 0 count as one run.
int sCueRun[kSides][kKinds];
int sLastFrame = -1;
bool sMenuShown;

// The real answers: the character API, the HUD and the netplay session.
int RealFighting() {
    const Hud *hud = A11y_View<Hud>(gHud);
    return PortPanels_BattleActive() && hud && (hud->show & kHudGauges) ? 1 : 0;
}
int RealHasFighter(int side) { return BtlChar_FindBySide(side) ? 1 : 0; }
// Member 1 with character 5 gives 65,536 + 5 + 1 = 65,542. The added 1 keeps member 0 with
// character 0 apart from 0, which stands for no fighter.
int RealIdentity(int side) {
    BtlChar *c = BtlChar_FindBySide(side);
    // A key that changes with the member or character; wraps rather than overflows.
    return c ? static_cast<int>(static_cast<u32>(BtlCharApi_GetActiveMember(c->objId)) * 65536u +
                                static_cast<u32>(BtlCharApi_GetChara(c->objId)) + 1u)
             : 0;
}
// Kind 0 answers how many transformation slots are usable, 0 to 4, or -1 for no reading. The other
// kind answers 1 or 0 for the Finisher Blast.
int RealCue(int side, int kind) {
    BtlChar *c = BtlChar_FindBySide(side);
    if (!c) return 0;
    if (kind == 0) {
        // -1 makes WatchCues keep the value it remembers. Answering 0 here could be taken as a
        // loss, and the same forms would then be cued again afterwards.
        if (BtlChar_TestFlag(c, BtlFlag::OppInTechnique)) return -1;
        int usable = 0;
        int needAllowed = BtlChar_TestFlag(c, BtlFlag::IgnoreFormAllowed) ? 0 : 1;
        for (int slot = 0; slot < kTransformSlots; slot++)
            usable += BtlAct_CanTransform(c, slot, 1, needAllowed) ? 1 : 0;
        return usable;
    }
    return BtlChar_TestFlag(c, BtlFlag::MaxPower) && !BtlChar_TestMemberUnk70(c) &&
                   BtlMember_HasKi(c, BtlSuper_GetKiCost(c, kFinisherSlot))
               ? 1
               : 0;
}
// ShownMenu needs this to tell whose menu is up online. With the flag clear, or once fightOver
// answers nonzero, the pad is not compared and the menu is read on both machines.
int RealPauseOpen() { return (gBattleWork.flags & kBwPauseMenu) ? 1 : 0; }

// The entries are matched to the fields of A11yFightSource by position, so a field added or moved
// there needs the same change here.
const A11yFightSource kReal = {
    RealFighting,        BtlCharApi_GetHp,       BtlCharApi_GetHpMax, BtlCharApi_GetKi,
    BtlCharApi_GetBlast, BtlCharApi_GetBlastMax, BtlSide_IsPoweredUp, BtlSide_CountAlive,
    RealHasFighter,      BtlChar_GetFrame,       RealIdentity,        RealCue,
    PauseMenu_Which,     RealPauseOpen,          BtlPause_GetMenuPad, Port_NetActive,
    Port_NetMe,
};
const A11yFightSource *sSrc = &kReal;

// The menu the player sees: from the top down the open sub-menus (at most 8 levels), if it holds
// 1..63 items. Null when none is shown, or when it is the other machine's pause menu online.
const BtlMenu *ShownMenu() {
    const BtlMenuWork *w = A11y_View<BtlMenuWork>(gBtlMenu);
    if (!w || !w->active || !w->top) return nullptr;
    // Online, the other machine's pause menu is its player's, not ours.
    if (sSrc->netActive() && !sSrc->fightOver() && sSrc->pauseOpen() && sSrc->menuPad() != sSrc->netMe())
        return nullptr;
    const BtlMenu *m = A11y_View<BtlMenu>(w->top);
    // The depth limit also ends the walk if damaged sub-menu links form a loop.
    for (int depth = 0; m && depth < kMenuDepth; depth++) {
        if (m->open < 0 || m->open >= m->count || m->count > kMenuItemsMax) break;
        const BtlMenuItem *item = A11y_At<BtlMenuItem>(m->items, m->open);
        if (!item || !item->sub) break;
        const BtlMenu *sub = A11y_View<BtlMenu>(item->sub);
        if (!sub) break;
        m = sub;
    }
    // The walk can stop on a menu whose count is out of range, so the count is tested again before
    // a caller indexes the items.
    if (!m || m->count < 1 || m->count > kMenuItemsMax) return nullptr;
    return m;
}

// The label of text id `id` from the common menu-label file, converted.
void MenuLabel(int id, char *out, int cap) {
    // An empty result is the sign of failure. A11y_ReadBattleMenu then says the item's number
    // instead.
    out[0] = 0;
    if (id < 0 || id > kTextIdMax) return;
    const u16 *s = BtlMenu_GetText(kMenuTextBase + id);
    if (s) A11y_GameText(out, cap, Port_Addr(s), kLabelUnits);
}

// Rounds down, except that a remainder below one tenth still counts as 1, so a fighter with 500
// health is read as 0.1 and not as 0. 25,400 health gives 25.
int Tenths(int value, int perTenth) {
    if (value < 1) return 0;
    if (value < perTenth) return 1;
    return value / perTenth;
}

// 25 becomes "2.5" and 30 becomes "3", without a trailing ".0".
void FormatTenths(char *out, size_t cap, int v) {
    if (v % 10) A11y_Format(out, cap, "%d.%d", v / 10, v % 10);
    else A11y_Format(out, cap, "%d", v / 10);
}

// Takes the player number as spoken, 1 or 2. The source functions count sides from 0, hence id.
// Blast stocks are cut to whole ones: 250,000 reads as 2.
void SayGauges(int player) {
    int id = player - 1;
    char hp[32], hpMax[32], ki[32];
    FormatTenths(hp, sizeof hp, Tenths(sSrc->hp(id), kHpTenth));
    FormatTenths(hpMax, sizeof hpMax, Tenths(sSrc->hpMax(id), kHpTenth));
    FormatTenths(ki, sizeof ki, Tenths(sSrc->ki(id), kKiTenth));
    char phrase[kLabelBytes];
    A11y_Format(phrase, sizeof phrase, "Player %d: health %s of %s bars, ki %s of %d, blast %d of %d", player, hp,
                hpMax, ki, kKiBars, sSrc->blast(id) / kBlastUnit, sSrc->blastMax(id) / kBlastUnit);
    if (sSrc->poweredUp(id)) A11y_Append(phrase, sizeof phrase, "%s", PortA11y_Tr(", max power"));
    int alive = sSrc->alive(id);
    if (alive > 1) A11y_Append(phrase, sizeof phrase, ", %d fighters still up", alive);
    A11y_Say(phrase, kA11yInterrupt);
}

void WatchCues() {
    int frame = sSrc->frame();
    // A frame counter that runs backwards means the memories belong to another fight. Zeroing the
    // identities makes the comparison below clear both sides' cue memories.
    if (frame < sLastFrame) sWatch[0] = sWatch[1] = 0;  // a new battle or a restored state
    sLastFrame = frame;
    for (int side = 0; side < kSides; side++) {
        if (!sSrc->hasFighter(side)) continue;
        int identity = sSrc->identity(side);
        // A new member or form starts from 0, so whatever it can already do is cued once it has
        // held long enough.
        if (identity != sWatch[side]) {
            sWatch[side] = identity;
            for (int kind = 0; kind < kKinds; kind++) sCueSaid[side][kind] = sCueRun[side][kind] = 0;
        }
        for (int kind = 0; kind < kKinds; kind++) {
            int value = sSrc->cue(side, kind);
            if (value < 0 || value == sCueSaid[side][kind]) {  // below 0: the watch pauses
                sCueRun[side][kind] = 0;
                continue;
            }
            // The run is tested before it is raised: passes 1 to 14 see 0 to 13 and wait, and the
            // 15th sees 14 and goes on. This filters out values that flicker.
            if (sCueRun[side][kind]++ <= kCueHold) continue;
            // A drop is remembered without a cue. Going from 2 to 1 is silent, and a later return
            // to 2 is cued again.
            bool up = value > sCueSaid[side][kind];
            sCueSaid[side][kind] = value;
            sCueRun[side][kind] = 0;
            if (!up) continue;
            char note[96];
            if (kind == 0) snprintf(note, sizeof note, "cue: player %d can take %d transformations", side + 1, value);
            else snprintf(note, sizeof note, "cue: player %d can fire the Finisher Blast", side + 1);
            A11y_Note(note);
            PortA11y_Cue(side, kind);
        }
    }
}

}  // namespace

bool A11y_Fighting() { return sSrc->fighting() != 0; }

void A11y_SetFightSourceForTest(const A11yFightSource *source) { sSrc = source ? source : &kReal; }

// True means this reader has charge of the menu, even when it had nothing new to say. False means
// no menu is shown, or its text is left to another reader.
bool A11y_ReadBattleMenu() {
    const BtlMenu *m = ShownMenu();
    sMenuShown = m != nullptr;
    if (!m) {
        sMenuSaid = 0;
        sCursorSaid = -1;
        sMenuHeading = false;
        return false;
    }
    GAddr at = Port_Addr(m);
    const BtlMenuItem *first = A11y_At<BtlMenuItem>(m->items, 0);
    if (!first) return false;
    // Skill and controls pages are texts of their own: the shown-text reader reads them.
    if (first->type == BTL_MENU_ITEM_SKILLS || first->type == BTL_MENU_ITEM_CONTROLS) {
        // Remembering the page makes the parent menu's address look new on the way back, so its
        // current item is read again.
        sMenuSaid = at;
        sCursorSaid = m->cursor;
        return false;
    }
    // An inactive menu is claimed but not remembered, so its item is spoken as soon as the menu
    // becomes active.
    if (m->state != BTL_MENU_STATE_ACTIVE || m->cursor < 0 || m->cursor >= m->count) return true;
    if (!sMenuHeading) {
        sMenuHeading = true;
        A11y_Heading(sSrc->fightOver() ? "Fight over" : "Pause");
    }
    if (at == sMenuSaid && m->cursor == sCursorSaid) return true;
    // Positions count enabled items alone. With three items, the second disabled and the cursor on
    // the third, rank is 1 and enabled is 2. On a disabled item rank stays -1 and no position is
    // added.
    int enabled = 0, rank = -1;
    for (int i = 0; i < m->count; i++) {
        const BtlMenuItem *item = A11y_At<BtlMenuItem>(m->items, i);
        if (!item || item->disabled) continue;
        if (i == m->cursor) rank = enabled;
        enabled++;
    }
    const BtlMenuItem *cur = A11y_At<BtlMenuItem>(m->items, m->cursor);
    const BtlMenuWork *w = A11y_View<BtlMenuWork>(gBtlMenu);
    int column = w && w->view.side == 1 ? 1 : 0;
    char phrase[kLabelBytes + 64];
    if (cur) MenuLabel(cur->text[column], phrase, kLabelBytes);
    else phrase[0] = 0;
    if (!phrase[0]) {
        char item[64];
        snprintf(item, sizeof item, PortA11y_TrSense("menu", "Item %d"), m->cursor + 1);
        snprintf(phrase, sizeof phrase, "%s", item);
    }
    if (rank >= 0 && enabled >= 2) A11y_AddPosition(phrase, sizeof phrase, rank, enabled);
    A11y_Say(phrase, A11y_Follow());
    sMenuSaid = at;
    sCursorSaid = m->cursor;
    return true;
}

void A11y_ReadFight() {
    int fight = A11y_Fighting() ? 1 : 0;
    // Asked on all passes, in or out of a fight, with word of whether a request is welcome now.
    // The answer is compared with the player numbers 1 and 2.
    int asked = PortA11y_GaugesAsked(fight && !sMenuShown ? 1 : 0);
    if (fight != sFightSeen) {
        if (sFightSeen >= 0 || fight) A11y_Note(fight ? "gauges on screen" : "gauges gone");
        sFightSeen = fight;
    }
    if (asked && !fight) A11y_Note("gauges asked for outside a fight");
    else if (asked == 1 || asked == 2) SayGauges(asked);
    if (fight && !sMenuShown && sSrc->hasFighter(0)) WatchCues();
}

// Clears the memories but leaves sSrc alone, so a test's own source stays in place.
void A11y_ResetBattleForTest() {
    sMenuSaid = 0;
    sCursorSaid = -1;
    sMenuHeading = false;
    sFightSeen = -1;
    memset(sWatch, 0, sizeof sWatch);
    memset(sCueSaid, 0, sizeof sCueSaid);
    memset(sCueRun, 0, sizeof sCueRun);
    sLastFrame = -1;
    sMenuShown = false;
}
