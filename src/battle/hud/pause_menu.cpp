// The battle's pause and result menus: which menu a battle shows, the run-time edits for tag-team,
// lobby, tournament, online and ranked play, the presentation copy with the HUD switch and the
// training entry, the step that turns a choice into a battle result, the item callbacks, the 2-D
// pass and the pause pads. The tables are start-up data: refused ones are left out, never read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "battle/ai/btl_ai.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "menu/core/menu_util.h"
#include "menu/font/font.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "port/overlay/gs_marker.h"
#include "port/overlay/overlay_hud.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Start-up data (zeros in the program; the start-up list fills them from the user's data).
PauseMenuTables gPauseMenus;

namespace {

// Process lifetime: bound once (the tables' edits are not undone), lobby menus built once.
bool sBound;
// How many items each table's current array holds. It starts from kSizes and changes when a table
// is pointed at another array.
int sCapacity[kPauseMenuTables];
BtlMenuItem sMode1Five[5];
bool sLobbyBuilt;
// Index 0 is the menu for a pad that does not own the lobby, index 1 the owner's.
BtlMenuItem sLobbyPause[2][8], sLobbyResult[2][8];
s32 sLobbyPauseCount[2], sLobbyResultCount[2];
BtlMenuItem sTournamentResult[4];

// Battle lifetime.
BtlMenu sTagPauseMenu;
BtlMenuItem sTagPauseItems[5];
BtlMenu sPresentationPauseMenu;
// Room for the 28 items BuildPresentation accepts plus the two it can add.
BtlMenuItem sPresentationPauseItems[32];
u8 sPresentationPauseReady;
// Set by the HUD switch callback and consumed by PauseMenu_Update, which then closes the pause
// without looking for a choice.
u8 sHudPauseDismissRequested;
s32 sRankedPauseQuitPad = -1;
s32 gPauseMenuWhich;
int sTournamentFrames;
bool sResultRefusedSaid;

// Both pads may pause until a battle's set-up says how many.
BtlPause gBtlPause{2, 0};
const PauseMenuTestHooks *sHooks;
BtlMenuStepFn sStepHook;

// In the order of the table indices, as is kSizes below. The two lists and the index names have to
// change together.
BtlMenuItem *const kArrays[kPauseMenuTables] = {
    gPauseMenus.versus,      gPauseMenus.resultVersus, gPauseMenus.replayRec, gPauseMenus.resultReplayRec,
    gPauseMenus.replayPlay,  gPauseMenus.resultReplayPlay, gPauseMenus.resultMode1, gPauseMenus.mode1,
    gPauseMenus.mode2,       gPauseMenus.mode3,        gPauseMenus.mode4,     gPauseMenus.mode5,
    gPauseMenus.mode6,       gPauseMenus.mode7,
};
constexpr int kSizes[kPauseMenuTables] = {5, 7, 6, 7, 3, 3, 2, 4, 4, 4, 5, 5, 7, 1};
// The ten descriptor menus of the render test, in its order.
constexpr int kDescriptors[10] = {kPauseVersus, kPauseReplayRec, kPauseReplayPlay, kPauseMode1, kPauseMode2,
                                  kPauseMode3,  kPauseMode4,     kPauseMode5,      kPauseMode6, kPauseMode7};

BtlMenu *T(int t) { return &gPauseMenus.menu[t]; }

void Link(BtlMenuItem &it, BtlMenu *sub, u32 func) {
    it.sub = sub ? Port_Addr(sub) : 0;
    it.func = func;
}
// Clears the sub-menu and callback of every item the array can hold, so only links made in
// BindTables remain. The item count is left as the data gave it, to be checked by RefuseOversized.
void LinkSub(BtlMenu *menu, int count, BtlMenuItem *items, int cap) {
    menu->items = Port_Addr(items);
    for (int i = 0; i < cap; i++) Link(items[i], nullptr, 0);
    (void)count;
}

// The program's half of the tables: item arrays, sub-menus and callbacks.
void BindTables() {
    PauseMenuTables &p = gPauseMenus;
    for (int t = 0; t < kPauseMenuTables; t++) {
        sCapacity[t] = kSizes[t];
        LinkSub(T(t), 0, kArrays[t], kSizes[t]);
    }
    LinkSub(&p.confirm, 0, p.confirmItems, 3);
    LinkSub(&p.skills, 0, p.skillItems, 1);
    LinkSub(&p.page5, 0, p.page5Items, 1);
    LinkSub(&p.cpuLevel, 0, p.cpuLevelItems, 7);
    BtlMenu *const c = &p.confirm, *const s = &p.skills;
    // Gives the listed items the shared yes/no style sub-menu and the callback that prepares it.
    // All these items share one BtlMenu, so its cursor has to be reset on each opening.
    const auto confirm = [&](BtlMenuItem *items, std::initializer_list<int> at) {
        for (int i : at) Link(items[i], c, kHudCbMenuConfirm);
    };
    Link(p.versus[2], s, kHudCbMenuSkillList);
    confirm(p.versus, {3, 4});
    confirm(p.resultVersus, {2, 3, 4, 5, 6});
    confirm(p.replayRec, {3, 4, 5});
    confirm(p.resultReplayRec, {3, 4, 5, 6});
    confirm(p.replayPlay, {2});
    confirm(p.resultReplayPlay, {2});
    Link(p.mode1[2], s, kHudCbMenuSkillList);
    confirm(p.mode1, {3});
    confirm(p.resultMode1, {1});
    for (BtlMenuItem *m : {p.mode2, p.mode3}) {
        Link(m[2], s, kHudCbMenuSkillList);
        confirm(m, {3});
    }
    Link(p.mode4[2], s, kHudCbMenuSkillList);
    confirm(p.mode4, {3, 4});
    Link(p.mode5[2], s, kHudCbMenuSkillList);
    // This sub-menu has no callback, unlike the other links here.
    Link(p.mode5[3], &p.page5, 0);
    confirm(p.mode5, {4});
    Link(p.mode6[2], s, kHudCbMenuSkillList);
    Link(p.mode6[3], &p.cpuLevel, kHudCbMenuCpuLevel);
    confirm(p.mode6, {4, 5, 6});
}

// A table whose count its array cannot hold is left out (its count becomes 0), with one line.
void RefuseOversized() {
    // Limits the message, not the check: after the first line the remaining bad tables are still
    // emptied.
    static bool said;  // one line per run: the tables are the same for every battle
    const auto say = [](const char *what, int count, int cap) {
        if (!said)
            Port_Log(LogArea::Hud, LogLevel::Warn, LogStream::Err, "qor: menu: %s names %d items of %d; left out\n",
                     what, count, cap);
        said = true;
    };
    for (int t = 0; t < kPauseMenuTables; t++)
        if (T(t)->count < 0 || T(t)->count > sCapacity[t]) {
            say("a pause menu table", T(t)->count, sCapacity[t]);
            T(t)->count = 0;
        }
    // These capacities repeat the ones given to LinkSub in BindTables and must stay equal to them.
    struct {
        BtlMenu *m;
        int cap;
    } shared[4] = {{&gPauseMenus.confirm, 3}, {&gPauseMenus.skills, 1}, {&gPauseMenus.page5, 1}, {&gPauseMenus.cpuLevel, 7}};
    for (auto &s : shared)
        if (s.m->count < 0 || s.m->count > s.cap) {
            say("a shared pause sub-menu", s.m->count, s.cap);
            s.m->count = 0;
        }
}

void RenderTestDescriptors() {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::HudMenuMatrix)) return;
    for (int v = 0; v < 10; v++) {
        const BtlMenu *m = T(kDescriptors[v]);
        if (!m->items || m->count < 1 || m->count > 30) {
            Port_ExitFlushed(ExitStatus::TestInputOutOfRange);
        }
        int skill = -1;
        // This runs before RefuseOversized, so the count is still the raw one. Limiting it to the
        // capacity keeps the loop inside the array while the test line reports the unlimited
        // count.
        const int n = m->count < sCapacity[kDescriptors[v]] ? m->count : sCapacity[kDescriptors[v]];
        const BtlMenuItem *it = Port_Ptr<BtlMenuItem>(m->items);
        for (int i = 0; i < n; i++)
            if (BtlMenu_IsSkillList(BtlMenu_Sub(&it[i]))) skill = i;
        TEST_LINE(HudMenuDescriptor, v, m->count, skill);
    }
}

// Removes the first item of `id` (the following ones move up); false when there is none.
bool RemoveFirst(BtlMenu *menu, int id) {
    int n;
    BtlMenuItem *it = BtlMenu_Items(menu, &n);
    for (int i = 0; it && i < n; i++)
        if (it[i].id == id) {
            // Only the items after the match move: with five items and a match at index 1, three
            // are copied down. The count then drops by one, and the old last slot keeps a stale
            // copy beyond it.
            std::memmove(&it[i], &it[i + 1], sizeof(BtlMenuItem) * static_cast<size_t>(n - 1 - i));
            menu->count--;
            return true;
        }
    return false;
}

// Writes both text entries, so the item reads the same whichever of the two is used.
void SetText(BtlMenuItem &it, int text) { it.text[0] = it.text[1] = static_cast<s16>(text); }

void BuildLobby() {
    int nv, nr;
    const BtlMenuItem *v = BtlMenu_Items(T(kPauseVersus), &nv);
    const BtlMenuItem *r = BtlMenu_Items(T(kPauseResultVersus), &nr);
    // Whether the result menu offers item 14. Only then does the owner's pause menu get its own
    // version of that entry.
    bool f = false;
    for (int i = 0; i < nr && i < 8; i++) f |= r[i].id == 14;
    sLobbyPauseCount[0] = sLobbyPauseCount[1] = 0;
    // Item 15 is dropped for the non-owner. For the owner it is turned into item 14 with another
    // text, in the same place, if the result menu has one. PauseMenu_Init lets this run only with
    // counts below 9, which is what keeps the writes inside the eight-item arrays.
    for (int i = 0; i < nv; i++) {
        if (v[i].id != 15) sLobbyPause[0][sLobbyPauseCount[0]++] = v[i];
        if (v[i].id != 15) {
            sLobbyPause[1][sLobbyPauseCount[1]++] = v[i];
        } else if (f) {
            BtlMenuItem &c = sLobbyPause[1][sLobbyPauseCount[1]++] = v[i];
            SetText(c, 0x6FFE);
            c.id = 14;
        }
    }
    sLobbyResultCount[0] = sLobbyResultCount[1] = 0;
    for (int i = 0; i < nr; i++) {
        const bool banner = r[i].text[0] < 0;
        const int id = r[i].id;
        for (int k = 0; k < 2; k++) {
            // Banner lines, recognised by a negative text, and items 19 and 13 go to both menus;
            // item 14 goes to the owner's alone.
            const bool take = banner || id == 19 || id == 13 || (k == 1 && id == 14);
            if (!take) continue;
            BtlMenuItem &c = sLobbyResult[k][sLobbyResultCount[k]++] = r[i];
            if (c.id == 14) SetText(c, 0x6FFE);
        }
    }
    // The first two rows are disabled lines, so the choices are rows 2 and 3. The render test
    // relies on that when it places the cursor.
    static constexpr struct {
        int text, id, disabled;
    } kT[4] = {{0x6FFA, 14, 1}, {0x6FFB, 14, 1}, {0x6FFC, 14, 0}, {0x6FF9, 29, 0}};
    for (int i = 0; i < 4; i++) {
        sTournamentResult[i] = BtlMenuItem{};
        SetText(sTournamentResult[i], kT[i].text);
        sTournamentResult[i].id = kT[i].id;
        sTournamentResult[i].type = BTL_MENU_ITEM_RESULT;
        sTournamentResult[i].disabled = kT[i].disabled;
    }
    sLobbyBuilt = true;
}

void OnlineEdits() {
    // Edits the shared table itself, and the edits last for the rest of the run. Later online
    // battles call this again, and RemoveFirst simply finds nothing when an id is already gone.
    BtlMenu *res = T(kPauseResultVersus);
    for (int id : {14, 24, 23})
        if (res->count > 0) RemoveFirst(res, id);
    if (!Port_RankedActive()) return;
    // Item 19 becomes the requeue entry when the session supports it and is otherwise removed, so
    // a ranked result cannot offer a plain rematch.
    if (Port_NetRankedRequeueSupported()) {
        int n;
        BtlMenuItem *it = BtlMenu_Items(res, &n);
        for (int i = 0; it && i < n; i++)
            if (it[i].id == 19) SetText(it[i], 0x6FFD);
    } else {
        RemoveFirst(res, 19);
    }
    RemoveFirst(res, 13);
    RemoveFirst(T(kPauseVersus), 13);
    RemoveFirst(T(kPauseVersus), 12);
}

void Mode1Edit() {
    BtlMenu *m1 = T(kPauseMode1), *m6 = T(kPauseMode6);
    int n1, n6;
    BtlMenuItem *a = BtlMenu_Items(m1, &n1), *b = BtlMenu_Items(m6, &n6);
    // Needs a four-item mode 1 menu and item 12 at index 4 of mode 6. Once the edit is made the
    // count is 5, so later battles stop here and the entry is not added twice.
    if (!a || !b || n1 != 4 || n6 < 5 || b[4].id != 12) return;
    sMode1Five[0] = a[0];
    sMode1Five[1] = a[1];
    sMode1Five[2] = a[2];
    // The borrowed item goes in front of the old last one, so that one stays at the bottom. It
    // brings mode 6's confirm link along, which is why the tables must be bound first.
    sMode1Five[3] = b[4];
    SetText(sMode1Five[3], 3);
    sMode1Five[4] = a[3];
    m1->items = Port_Addr(sMode1Five);
    m1->count = 5;
    // Raised with the new array, so that the capacity matches what the table now points at.
    sCapacity[kPauseMode1] = 5;
}

void BuildPresentation() {
    // Works only while sPresentationPauseReady is 0; otherwise PauseMenu_GetMenu would hand back
    // the presentation copy itself. PauseMenu_Init clears the flag beforehand.
    BtlMenu *base = PauseMenu_GetMenu(0);
    int n;
    const BtlMenuItem *it = BtlMenu_Items(base, &n);
    // Without usable items, or with more than 28, no copy is made and the base menu stays in use.
    if (!it || n > 28) return;
    int at = -1;
    for (int i = 0; i < n && at < 0; i++)
        if (BtlMenu_IsSkillList(BtlMenu_Sub(&it[i]))) at = i;
    // Without a skill list the additions go after the third item, or after the last in a shorter
    // menu: index 2 for five items, index 1 for two.
    if (at < 0) at = (n < 3 ? n : 3) - 1;
    sPresentationPauseMenu = *base;
    int k = 0;
    for (int i = 0; i < n; i++) {
        sPresentationPauseItems[k++] = it[i];
        // The new entries follow the chosen item directly, the HUD switch first and the training
        // sub-menu, when active, after it.
        if (i != at) continue;
        BtlMenuItem &hud = sPresentationPauseItems[k++] = BtlMenuItem{};
        SetText(hud, 0x7100);
        hud.id = 0x7100;
        hud.type = BTL_MENU_ITEM_VALUE;
        hud.func = kHudCbMenuHudToggle;
        if (Training_Active()) {
            BtlMenuItem &tr = sPresentationPauseItems[k++] = BtlMenuItem{};
            SetText(tr, 0x7250);
            tr.id = 0x7250;
            tr.sub = Port_Addr(Training_Menu());
        }
    }
    sPresentationPauseMenu.items = Port_Addr(sPresentationPauseItems);
    sPresentationPauseMenu.count = k;
    sPresentationPauseReady = 1;
}

bool Lobby() { return Port_NetActive() && Port_NetLobbyOwnerSide() >= 0; }
bool Pad01(int pad) { return pad == 0 || pad == 1; }

// Ends the pause: the battle runs again and the voices go on. The 0 is passed on by
// PauseMenu_Update to say that the menu is finished.
int Resume() {
    gBattleWork.flags &= ~kBwPaused;
    BtlMenu_ClearActive();
    Adx_ResumeSeVoice();
    return 0;
}

void TournamentRenderTest(BtlMenu *menu, int pad) {
    if (!Port_EnvOn(Sw::RenderTest) || !Port_EnvOn(Sw::TournamentResultMenuTest) || !Port_NetTournamentResult())
        return;
    sTournamentFrames++;
    // Drops real input so that the test sees only the button press made at frame 60.
    if (Pad01(pad)) gPad[pad].gamePressed = 0;
    const char *v = Port_GetEnv(Sw::TournamentResultMenuTest);
    menu->cursor = v && std::strtol(v, nullptr, 10) != 0 ? 3 : 2;
    if (sTournamentFrames == 20) {
        int n;
        const BtlMenuItem *it = BtlMenu_Items(menu, &n);
        const int ret = it && n > 2 ? static_cast<u16>(it[2].text[0]) : 0;
        const int ex = it && n > 3 ? static_cast<u16>(it[3].text[0]) : 0;
        TEST_LINE(TournamentResultMenu, n, ret, ex, pad);
        fflush(stdout);
        Port_TagUiCaptureRequest(42);
    }
    if (sTournamentFrames == 60 && Pad01(pad)) gPad[pad].gamePressed = kGameCross;
}

void ApplyChoice(const BtlMenuItem *item, int pad, int which) {
    // Stays -1 for ids that set no result, and for those that have set their own.
    int reason = -1;
    switch (item->id) {
    case 12: reason = 0x8000; break;
    case 13: reason = 0x10; break;
    case 14: reason = 0x80; break;
    case 15: reason = 0x8; break;
    case 16: reason = 0x100; break;
    case 17: reason = 0x400; break;
    case 18: reason = 0x200; break;
    case 19:
        // A ranked requeue records its own result, so the reason here is used only when the
        // requeue does not apply.
        if (!PauseMenu_RankedRequeue(pad, which)) reason = 0x8000;
        break;
    case 20: reason = pad == 1 ? 0x40 : 0x20; break;
    case 21:
    case 26: reason = 0x20; break;
    case 23: reason = 0x1000; break;
    case 24:
    case 25: reason = 0x10000; break;
    case 29:
        // Counts only in a tournament's result menu. Just the machine whose own pad chose sends
        // the exit request, but the result is set on whichever machine runs this.
        if (which == 1 && Port_NetTournamentResult()) {
            if (pad == Port_NetMe()) Port_NetRequestTournamentExit();
            reason = 0x80;
        }
        break;
    default: break;
    }
    if (reason >= 0) BattleResult_Set(8, reason);
}
}  // namespace

s32 PauseMenu_Which() { return gPauseMenuWhich; }

// Before the first binding sCapacity is not filled yet, so the fixed sizes answer instead.
int PauseMenu_TableCapacity(int t) { return t >= 0 && t < kPauseMenuTables ? (sBound ? sCapacity[t] : kSizes[t]) : 0; }
BtlMenu *PauseMenu_Table(int t) { return t >= 0 && t < kPauseMenuTables ? T(t) : nullptr; }

void PauseMenu_Init() {
    BtlMenu_NoteStep(__func__);
    sRankedPauseQuitPad = -1;
    sPresentationPauseReady = 0;
    sHudPauseDismissRequested = 0;
    sTournamentFrames = 0;
    sResultRefusedSaid = false;
    Training_Init();
    // The tables are bound once per run because later edits change them in place. The descriptor
    // test comes before the oversized tables are emptied, so that it sees the loaded counts.
    if (!sBound) {
        BindTables();
        sBound = true;
        RenderTestDescriptors();
        RefuseOversized();
    }
    if (TagBattle_Active()) {
        sTagPauseMenu = *T(kPauseVersus);
        int n, k = 0;
        const BtlMenuItem *it = BtlMenu_Items(T(kPauseVersus), &n);
        // The tag-team menu is a copy of the versus menu without item 13, so the shared table
        // stays whole for ordinary battles. The limit of five matches the copy's array.
        for (int i = 0; it && i < n && i < 5; i++)
            if (it[i].id != 13) sTagPauseItems[k++] = it[i];
        sTagPauseMenu.items = Port_Addr(sTagPauseItems);
        sTagPauseMenu.count = k;
    }
    if (Lobby()) {
        // A lobby with tables too long for its arrays gets no lobby menus, and PauseMenu_Update
        // then keeps the ordinary ones.
        if (T(kPauseVersus)->count < 9 && T(kPauseResultVersus)->count < 9 && !sLobbyBuilt) BuildLobby();
    } else if (Port_NetActive()) {
        OnlineEdits();
    }
    Mode1Edit();
    // Has to come after the edits above, since it copies the pause menu as it stands now and later
    // changes to the source would not reach the copy.
    BuildPresentation();
    BtlMenu_Init();
    gPortBtlMenuLive = 1;
}

void PauseMenu_Term() {
    BtlMenu_NoteStep(__func__);
    gPortBtlMenuLive = 0;
    BtlMenu_Term();
    sPresentationPauseReady = 0;
    sHudPauseDismissRequested = 0;
}

void PauseMenu_Reset() {
    BtlMenu_NoteStep(__func__);
    BtlMenu_Reset(PauseMenu_GetMenu(0));
    BtlMenu_Reset(PauseMenu_GetMenu(1));
    gPauseMenuWhich = 0;
}

BtlMenu *PauseMenu_GetMenu(int which) {
    const int mode = Battle_GetMode();
    const bool replay = BattleReplay_IsActive(), loaded = replay && BattleReplay_IsLoaded();
    if (which == 0) {
        // The presentation copy wins over everything else, as it was already built from the menu
        // the lines below choose.
        if (sPresentationPauseReady) return &sPresentationPauseMenu;
        if (TagBattle_Active()) return &sTagPauseMenu;
        if (mode == 0) return T(loaded ? kPauseReplayPlay : replay ? kPauseReplayRec : kPauseVersus);
        // Modes 1 to 7 map straight onto consecutive tables, so those table indices must stay next
        // to each other.
        if (mode >= 1 && mode <= 7) return T(kPauseMode1 + mode - 1);
        return nullptr;
    }
    if (which != 1) return nullptr;
    // Only modes 0 and 1 have a result menu; the rest return null, which PauseMenu_Update handles
    // by ending the battle.
    if (mode == 1) return T(kPauseResultMode1);
    if (mode == 0) return T(loaded ? kPauseResultReplayPlay : replay ? kPauseResultReplayRec : kPauseResultVersus);
    return nullptr;
}

// Returns 1 while the menu is open and also once a choice has set a result; 0 means the battle has
// been resumed.
int PauseMenu_Update(int pad, int which) {
    if (sHooks && sHooks->update) return sHooks->update(pad, which);
    gPauseMenuWhich = which;
    BtlMenu *menu = PauseMenu_GetMenu(which);
    if (Lobby() && sLobbyBuilt && menu) {
        // Chosen anew on each update, because the same table serves the owner and the other pad in
        // turn.
        const int owner = pad == Port_NetLobbyOwnerSide() ? 1 : 0;
        if (menu == T(kPauseVersus)) {
            menu->items = Port_Addr(sLobbyPause[owner]);
            menu->count = sLobbyPauseCount[owner];
            sCapacity[kPauseVersus] = 8;
        } else if (menu == T(kPauseResultVersus)) {
            const bool tour = Port_NetTournamentResult() != 0;
            menu->items = Port_Addr(tour ? sTournamentResult : sLobbyResult[owner]);
            menu->count = tour ? 4 : sLobbyResultCount[owner];
            sCapacity[kPauseResultVersus] = 8;
        }
    }
    int n;
    if (which == 1 && !BtlMenu_Items(menu, &n)) {
        // A result menu the tables cannot give would keep the battle waiting for ever: leave.
        if (!sResultRefusedSaid)
            Port_Log(LogArea::Hud, LogLevel::Error, LogStream::Err,
                     "qor: menu: no usable result menu; the battle ends\n");
        sResultRefusedSaid = true;
        BattleResult_Set(8, 0x80);
        return 1;
    }
    if (which == 1 && menu) TournamentRenderTest(menu, pad);

    // The skill list shows the fighter of whoever opened the menu: the local actor in a network
    // tag battle, otherwise the pad's side. A pad other than 0 or 1 has none, and the script is
    // then 0.
    const int actor = TagBattle_Network() ? TagBattle_LocalActor() : Pad01(pad) ? BattleSide_GetObjId(pad) : -1;
    const BtlObj *obj = actor >= 0 ? BtlObj_Get(actor) : nullptr;
    BtlMenu_SetScript(obj ? BtlObj_GetSkillText(obj) : 0);

    const int r = BtlMenu_Update(which, nullptr, menu, pad);
    if (r == 0) {
        // A result menu ignores the dismiss request, since there is no battle to go back to.
        if (which == 1 || !sHudPauseDismissRequested) {
            BtlMenu_SetTop(menu);
            const BtlMenuItem *item = BtlMenu_FindResult(nullptr, menu);
            if (!item) return 1;
            Snd_PlaySe(1, 1);
            // Remembers who left a ranked match from the pause menu; PauseMenu_ConfirmedQuitPad
            // reports it. It stays until the next PauseMenu_Init.
            if (Port_RankedActive() && which == 0 && pad >= 0 && pad < 2 &&
                (item->id == 13 || item->id == 14 || item->id == 15))
                sRankedPauseQuitPad = pad;
            // In a network tag battle any choice ends the session, so the item's own meaning in
            // ApplyChoice is skipped and the reason is 0.
            if (TagBattle_Network()) {
                TagBattle_SetReturn(2);
                Port_TagClose();
                gBattleWork.flags &= ~(kBwPaused | kBwPauseMenu);
                BtlMenu_ClearActive();
                BattleResult_Set(8, 0);
                return 1;
            }
            ApplyChoice(item, pad, which);
            return 1;
        }
        // Used up here, so the next pause starts normally. The menu is reset because it was closed
        // from within and not by a choice.
        sHudPauseDismissRequested = 0;
        BtlMenu_Reset(menu);
    }
    // Reached after a dismissal, or when BtlMenu_Update returns non-zero.
    return Resume();
}

void PauseMenu_Draw() {
    // Online, a pause menu opened by the other player's pad is not drawn here. Result menus are
    // not affected.
    if (Port_NetActive() && (gBattleWork.flags & kBwPauseMenu) && gPauseMenuWhich == 0 && gBtlPause.pad != Port_NetMe())
        return;
    BtlMenu_DrawAll();
}

void BtlGame_Draw() {
    BtlMenu_NoteStep(__func__);
    Port_GsMarker(112);
    // The order sets what lies on top: the HUD first, then the script view, then the menus.
    Hud_Draw();
    Port_GsMarker(19);
    BtlScript_UpdateView();
    Port_GsMarker(113);
    PauseMenu_Draw();
}

int PauseMenu_ConfirmedQuitPad() { return sRankedPauseQuitPad; }

int PauseMenu_RankedRequeue(int pad, int which) {
    if (which != 1 || !Port_RankedActive()) return 0;
    // The request goes out only from the machine that owns the pad, while the result is set for
    // either pad. Returning 0 lets ApplyChoice fall back to its ordinary reason.
    if (pad == Port_NetMe()) Port_NetRequestRankedRequeue();
    BattleResult_Set(8, 8);
    return 1;
}

BtlMenu *PauseMenu_PortConfirmBox() {
    int n;
    const BtlMenuItem *it = BtlMenu_Items(T(kPauseVersus), &n);
    for (int i = 0; it && i < n; i++) {
        BtlMenu *s = BtlMenu_Sub(&it[i]);
        int m;
        const BtlMenuItem *si = BtlMenu_Items(s, &m);
        // Recognises the confirm box by its shape: three items, the first with a negative text.
        if (si && m == 3 && si[0].text[0] < 0) return s;
    }
    return nullptr;
}

// ---- callbacks ----

s32 PauseMenu_ConfirmFunc(BtlMenuEvent *ev) {
    if (ev->selected) {
        int n;
        BtlMenuItem *it = BtlMenu_Items(PauseMenu_GetMenu(gPauseMenuWhich), &n);
        // Clears the values of the first two entries in the menu that opened the box, then puts
        // the shared cursor on the box's third entry, so an earlier use leaves nothing behind.
        for (int i = 0; it && i < 2 && i < n; i++) it[i].value = 0;
        gPauseMenus.confirm.cursor = 2;
    }
    return 0;
}

s32 PauseMenu_SkillListFunc(BtlMenuEvent *ev) {
    BtlTextWork *w = BtlMenu_GetWork();
    if (!w || ev->menu->state != BTL_MENU_STATE_ACTIVE) return 0;
    // Pads other than 0 and 1 use pad 0's pager; a damaged list names at most ten pages.
    const int pad = Pad01(w->side) ? w->side : 0;
    BtlTextList &l = w->list[pad];
    const int pages = l.pages > 10 ? 10 : l.pages;
    if (pages <= 0) return 0;
    const u32 rep = Pad01(w->side) ? gPad[w->side].gameRepeat : 0;
    // A stored page outside the list falls back to the first one, as it is used as an index below.
    int page = l.page >= 0 && l.page < pages ? l.page : 0;
    if (rep & 2) {
        page = (page + 1) % pages;
        Snd_PlaySe(1, 0);
    } else if (rep & 1) {
        // Adding pages before the remainder keeps it from going negative: from page 0 of 3 this
        // gives 2.
        page = (page + pages - 1) % pages;
        Snd_PlaySe(1, 0);
    }
    const int count = l.count[page];
    const int before = l.cursor[page];
    // An empty page has no line to move to.
    if (count > 0) {
        int line = before;
        if (rep & 4) {
            // The sound plays only if the cursor can move; at either end the clamp below puts the
            // line back in silence.
            if (line != count - 1) Snd_PlaySe(1, 0);
            line++;
        } else if (rep & 8) {
            if (line != 0) Snd_PlaySe(1, 0);
            line--;
        }
        line = line < 0 ? 0 : line > count - 1 ? count - 1 : line;
        if (line > l.scroll[page] + 6) l.scroll[page] = line - 6;
        if (line < l.scroll[page]) l.scroll[page] = line;
        l.cursor[page] = line;
        if (line != before) FontIcon_ResetAnim();
    }
    l.page = page;
    return 0;
}

s32 PauseMenu_CpuLevelFunc(BtlMenuEvent *ev) {
    BtlMenu &list = gPauseMenus.cpuLevel;
    if (ev->selected) {
        int n;
        BtlMenuItem *it = BtlMenu_Items(&list, &n);
        // The console clears items 2..7 of a seven-item list; the list ends at item 6.
        for (int i = 2; it && i < n && i <= 7; i++) it[i].value = it[i].picked = 0;
        // The level settings start at cursor 2, so the list opens on the level in use.
        list.cursor = 2 + CpuLevel_ToSetting(BtlAiMgr_GetLevel(1));
    }
    // Applied on each update while the list is active, so moving the cursor changes the level at
    // once. Cursor 1 stands for level -1, cursor 2 for setting 0.
    if (ev->menu->state == BTL_MENU_STATE_ACTIVE)
        BtlAiMgr_SetLevel(1, list.cursor == 1 ? -1 : CpuLevel_FromSetting(list.cursor - 2));
    return 0;
}

s32 PauseMenu_HudToggle(BtlMenuEvent *ev) {
    if (!ev->selected) return 1;
    const BtlTextWork *w = BtlMenu_GetWork();
    const int pad = w ? w->side : 0;
    // Online, the other player's switch does not change the HUD here, unless this machine is only
    // watching. The menu is still dismissed below, so the pause ends either way.
    if (!(Port_NetActive() && !Port_NetSpectating() && pad != Port_NetMe())) PortHud_Toggle();
    sHudPauseDismissRequested = 1;
    ev->menu->state = BTL_MENU_STATE_CLOSE;
    return 1;
}

// ---- pause pads ----

void BtlPause_Init(int padCount) {
    BtlMenu_NoteStep(__func__, 1, padCount);
    gBtlPause.padCount = padCount;
    gBtlPause.pad = 0;
}
void BtlPause_Reset() {
    BtlMenu_NoteStep(__func__);
    gBtlPause.pad = 0;
}
void BtlPause_Term() { BtlMenu_NoteStep(__func__); }
BtlPause *BtlPause_GetWork() { return &gBtlPause; }
int BtlPause_GetPadCount() { return gBtlPause.padCount; }
void BtlPause_SetPad(int pad) { gBtlPause.pad = pad; }
int BtlPause_GetPad() { return gBtlPause.pad; }
int BtlGame_IsFighting() { return BtlSeq_IsFighting(); }

int BtlPause_GetMenuPad() {
    if (sHooks && sHooks->getMenuPad) return sHooks->getMenuPad();
    // Pad 0 drives the menu during a loaded replay, whichever pad was recorded as pausing.
    return BattleReplay_IsActive() && BattleReplay_IsLoaded() ? 0 : gBtlPause.pad;
}

int BtlPause_CheckOpen() {
    if (sHooks && sHooks->checkOpen) return sHooks->checkOpen();
    // The first pad with Start pressed wins, so pad 0 goes before pad 1 when both press in the
    // same frame. Further pads are not read, whatever the pad count says.
    for (int pad = 0; pad < gBtlPause.padCount && pad < 2; pad++)
        if (gPad[pad].gamePressed & kGameStart) {
            gBtlPause.pad = pad;
            return 1;
        }
    // Mode 7 also takes Start from pad 0 when the pad count leaves that pad out of the loop.
    if (Battle_GetMode() == 7) return gPad[0].gamePressed & kGameStart ? 1 : 0;
    int port = -1;
    // A pad that goes missing pauses a local battle for that pad. The flags, voices and sound are
    // set right here, and the function still returns 0; network battles are not stopped this way.
    if (!Port_NetActive() && !TagBattle_Network() && PadWatch_GetMissing(&port) && (port == 0 || port == 1)) {
        gBtlPause.pad = port;
        gBattleWork.flags |= kBwPaused | kBwPauseMenu;
        Adx_PauseSeVoice();
        Snd_SetPause(4, 1);
    }
    return 0;
}

void PauseMenu_SetHooksForTest(const PauseMenuTestHooks *hooks) { sHooks = hooks; }

void PauseMenu_ResetForTest() {
    // Makes the next PauseMenu_Init bind and check the tables again, so that a test can supply
    // different ones.
    sBound = false;
    sLobbyBuilt = false;
    sPresentationPauseReady = 0;
    sHudPauseDismissRequested = 0;
    sRankedPauseQuitPad = -1;
    gPauseMenuWhich = 0;
    sTournamentFrames = 0;
    sResultRefusedSaid = false;
    gBtlPause = BtlPause{2, 0};
    for (int t = 0; t < kPauseMenuTables; t++) sCapacity[t] = kSizes[t];
}

void BtlMenu_SetStepHookForTest(BtlMenuStepFn fn) { sStepHook = fn; }
void BtlMenu_NoteStep(const char *step, int argc, int arg) {
    // Does nothing unless a test has set a hook, so the calls spread over this code cost normal
    // play only a check.
    if (sStepHook) sStepHook(step, argc, arg);
}
