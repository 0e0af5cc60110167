// The replay slots menu: the card's seven replay slots, loading one to be played, or saving the
// battle just fought into one. The memory-card flow does the card work and draws its messages;
// this screen starts its replay modes and follows its callbacks.
#include <cstdio>
#include <cstring>

#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "menu/collection/dc_family.h"
#include "menu/core/clip_draw.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/overlay/menu_parts.h"
#include "sys/dialog.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/pad.h"
#include "sys/snd.h"
#include "sys/stream.h"
#include "dc_private.h"

namespace {

constexpr int kMenuPage = 41;
constexpr int kDigitCell = 32, kDigitsPerRow = 4;
constexpr s32 kSaveModeBit = 0x1;
constexpr s32 kSlotHolds = 0x1;
// A slot's chara array holds one side's five picks at 0-4 and the other side's at 5-9; Draw splits
// it by this count.
constexpr int kSidePicks = 5;
constexpr int kLayout = 1;
constexpr int kModeVersusSingle = 39, kModeVersusTeam = 40;
// Register passes its table's column number as the callback kind, so the columns there must keep
// this order.
enum : int { kCbDone = 0, kCbFailed = 1, kCbRefused = 2, kCbPulled = 3 };
enum : int { kPollBusy = 0, kPollCard = 1, kPollNone = 2 };

struct ReplayMenu {
    GAddr pack;
    GAddr res;
    GAddr chips;
    Flash flash[1];
    GAddr bg;
    GAddr tex[39];  // 0-19 the clip's, 20-29 the highlighted slot's chips, 30-38 more of the clip's
    GAddr font;
    ReplayMenuState st;
};

GamePtr<ReplayMenu> gReplayMenu;
ReplayMenuState *sTestState;

void RFlowStart(s32 mode) { McFlow_Start(mode); }
void RSetSlot(s32 slot) { McFlow_SetSlot(slot); }
void RLayout(int layout) { Dialog_SetLayout(layout); }
const ReplayNeighbours kReal = {RFlowStart, RSetSlot, McFlow_PollCard, RLayout, Progress_ClearTeams, Dialog_IsClosed};
ReplayNeighbours sR = kReal;

// A state set for a test wins over the screen's own. Null means neither exists, which is why the
// callbacks and steps check it before touching anything.
ReplayMenuState *S() {
    if (sTestState) return sTestState;
    ReplayMenu *m = gReplayMenu.get();
    return m ? &m->st : nullptr;
}

// Without progress data this gives 0, so VersusMode falls back to the single versus mode, 39.
s32 BattleType() { return gProgress ? gProgress->unk624 : 0; }
s32 VersusMode() { return BattleType() == 0 ? kModeVersusSingle : kModeVersusTeam; }

// Done with the screen: back to the menu, or on to the versus family after a save-mode visit.
void Leave(ReplayMenuState *s) {
    s->busy = kReplayBusyNone;
    s->flags |= kReplayLeaving;
    // Reads the save bit, so it must run before ReplayMenu_Run clears that bit on its way out. A
    // load visit yields 0, a save visit 39 or 40.
    s->result = ReplayMenu_SaveMode() ? VersusMode() : 0;
}

const ProgressReplaySlot *Slot(int i) {
    return i >= 0 && i < kReplaySlots ? &Progress_ReplaySlots()[i] : nullptr;
}
bool Holds(int i) {
    const ProgressReplaySlot *p = Slot(i);
    return p && (p->flags & kSlotHolds);
}

void PlayNoData(const char *label) { Dc_N().clip(0, "mc_no_data", label); }
void LightPlate(int on) { Dc_N().clip(0, "mc_menu_play_plate", on ? "fl_on_start" : "fl_off_start"); }

// busy shuts ReplayMenu_Input until a callback releases it, so a second flow cannot be started
// from the pad over this one.
void StartFlow(ReplayMenuState *s, s32 busy, s32 mode) {
    s->busy = busy;
    sR.layout(kLayout);
    sR.flowStart(mode);
}

// The refresh has to follow the clearing: it reads the slot under the cursor again and, if that
// slot was shown as filled, brings back the no-data mark and drops kReplayPlayable.
void ClearAndRefresh() {
    sR.clearSlots();
    ReplayMenu_RefreshSlot();
}

}  // namespace

void ReplayMenu_SetNeighboursForTest(const ReplayNeighbours *n) { sR = n ? *n : kReal; }
void ReplayMenu_UseStateForTest(ReplayMenuState *s) { sTestState = s; }
ReplayMenuState *ReplayMenu_State() { return S(); }

int ReplayMenu_SaveMode() { return (*Dc_ReplayFlags() & kSaveModeBit) != 0; }

int ReplayMenu_HasChip(s32 chara) { return chara >= 0 && chara < kReplayChips; }

// Compares what the cursor's slot holds with what is on screen, kept in kReplayPlayable, and plays
// only the change. Moving from empty to empty replays the mark, from filled to filled plays
// nothing. In save mode the plate is left alone, since an empty slot can be chosen there too.
void ReplayMenu_RefreshSlot() {
    ReplayMenuState *s = S();
    if (!s) return;
    const bool h = Holds(s->cursor), shown = (s->flags & kReplayPlayable) != 0;
    if (!h && !shown) {
        PlayNoData("fl_no_data_out_in");
    } else if (h && !shown) {
        PlayNoData("fl_no_data_out");
        s->flags |= kReplayPlayable;
        if (!ReplayMenu_SaveMode()) LightPlate(1);
    } else if (!h && shown) {
        PlayNoData("fl_no_data_in");
        s->flags &= ~kReplayPlayable;
        if (!ReplayMenu_SaveMode()) LightPlate(0);
    }
}

// ---- the flow's callbacks ----

void ReplayMenu_OnScanDone(s32) {
    ReplayMenuState *s = S();
    if (!s) return;
    s->busy = kReplayBusyNone;
    s->unkEC = 0;
    // While this flag is clear, ReplayMenu_WatchCard may start a scan for a card it finds; once
    // set, it looks for the card's removal instead.
    s->flags |= kReplayScanned;
    ReplayMenu_RefreshSlot();
}
void ReplayMenu_OnScanFailed(s32) {
    ReplayMenuState *s = S();
    if (!s) return;
    ClearAndRefresh();
    Leave(s);
}
void ReplayMenu_OnScanRefused(s32) {}
void ReplayMenu_OnLoadDone(s32) {
    // busy is left as it is: kReplayLeaving already closes the input, and ReplayMenu_CheckLeave
    // waits only for the ask state. The result 1 is what ReplayMenu_Run returns for a loaded
    // replay.
    ReplayMenuState *s = S();
    if (!s) return;
    s->unkEC = 0;
    s->result = 1;
    s->flags |= kReplayLeaving;
}
void ReplayMenu_OnLoadFailed(s32) {
    ReplayMenuState *s = S();
    if (!s) return;
    s->busy = kReplayBusyNone;
    ClearAndRefresh();
    Leave(s);
}
void ReplayMenu_OnLoadRefused(s32) {
    if (ReplayMenuState *s = S()) s->busy = kReplayBusyNone;
}
void ReplayMenu_OnSaveDone(s32) {
    ReplayMenuState *s = S();
    if (!s) return;
    s->unkEC = 0;
    s->result = VersusMode();
    s->flags |= kReplayLeaving;
}
// Loading and saving can share this because Leave picks the result from the save bit.
void ReplayMenu_OnSaveFailed(s32 a) { ReplayMenu_OnLoadFailed(a); }
void ReplayMenu_OnSaveRefused(s32) {
    if (ReplayMenuState *s = S()) s->busy = kReplayBusyNone;
}
void ReplayMenu_OnAskYes(s32) {
    ReplayMenuState *s = S();
    if (!s) return;
    // The ask state must end here, or ReplayMenu_CheckLeave would keep holding the exit back.
    s->busy = kReplayBusyNone;
    ReplayMenu_RefreshSlot();
    Leave(s);
}
void ReplayMenu_OnAskFailed(s32 a) { ReplayMenu_OnAskYes(a); }
// Only busy is released, so the player is back on the same slot with the cursor and flags
// unchanged.
void ReplayMenu_OnAskNo(s32) {
    if (ReplayMenuState *s = S()) s->busy = kReplayBusyNone;
}
void ReplayMenu_OnRemovedDone(s32) {
    ReplayMenuState *s = S();
    if (!s) return;
    s->busy = kReplayBusyNone;
    ReplayMenu_RefreshSlot();
}
void ReplayMenu_OnRemovedFailed(s32) {
    // The slots need no clearing here: ReplayMenu_WatchCard emptied them before it started this
    // flow.
    if (ReplayMenuState *s = S()) Leave(s);
}
void ReplayMenu_OnRemovedRefused(s32) {}
// Shared by all five flow modes. It empties the slots but leaves busy alone, so the running flow's
// other callbacks still decide how it ends.
void ReplayMenu_OnCardRemoved(s32) { ClearAndRefresh(); }

// ---- steps ----

void ReplayMenu_Begin() {
    ReplayMenuState *s = S();
    // ReplayMenu_Run calls this every frame; the flag lets the first scan start only once.
    if (!s || (s->flags & kReplayScanStarted)) return;
    sR.clearSlots();
    PlayNoData("fl_no_data_in");
    // In save mode the plate is lit from the start. In load mode it stays dark until
    // ReplayMenu_RefreshSlot finds a filled slot under the cursor.
    LightPlate(ReplayMenu_SaveMode());
    StartFlow(s, kReplayBusyScan, kReplayFlowScan);
    s->flags |= kReplayScanStarted;
}

void ReplayMenu_Input(int clipReady, u32 repeat, u32 pressed) {
    ReplayMenuState *s = S();
    if (!s) return;
    const DcNeighbours &n = Dc_N();
    // A closed dialog also ends the ask state, so the input does not depend on a callback for it.
    // This stands before the gate below, which would otherwise return on the ask state.
    if (s->busy == kReplayBusyAsk && sR.dialogClosed()) s->busy = kReplayBusyNone;
    if (!clipReady || (s->flags & kReplayLeaving) || Dc_Held() || s->mcState != 0 || s->busy != kReplayBusyNone)
        return;
    if (repeat & (kGameUp | kGameDown)) {
        // Up wins when both directions are held. The list does not wrap: up from slot 0 gives -1
        // and returns without a sound or a move.
        const int to = s->cursor + ((repeat & kGameUp) ? -1 : 1);
        if (to < 0 || to >= kReplaySlots) return;
        s->cursor = to;
        n.se(kDcSeMove);
        ReplayMenu_RefreshSlot();
        n.clip(0, nullptr, "fl_next_file");
    } else if (pressed & kGameCross) {
        const bool save = ReplayMenu_SaveMode();
        // Only loading needs a filled slot; saving may go into an empty one.
        if (!save && !Holds(s->cursor)) {
            n.se(kDcSeRefused);
            return;
        }
        s->busy = kReplayBusyCard;
        sR.layout(kLayout);
        // The slot is handed over before the flow starts, so the load or save already has its
        // target.
        sR.setSlot(s->cursor);
        sR.flowStart(save ? kReplayFlowSave : kReplayFlowLoad);
        n.clip(0, "mc_menu_play_plate", "fl_ok");
        n.se(kDcSeOk);
    } else if (pressed & kGameTriangle) {
        // Leaving without saving is put to the player first, and the exit then comes through
        // ReplayMenu_OnAskYes. A load visit has nothing to lose and leaves at once with 0.
        if (ReplayMenu_SaveMode()) {
            StartFlow(s, kReplayBusyAsk, kReplayFlowAsk);
        } else {
            s->flags |= kReplayLeaving;
            s->result = 0;
        }
        n.se(kDcSeBack);
    }
}

void ReplayMenu_WatchCard() {
    ReplayMenuState *s = S();
    if (!s) return;
    // Looser than the input's test: busy values above kReplayBusyRemoved count as idle here, while
    // ReplayMenu_Input accepts kReplayBusyNone alone.
    const bool idle = s->busy == kReplayBusyNone || s->busy > kReplayBusyRemoved;
    if (!idle || (s->flags & kReplayLeaving) || s->mcState != 0) return;
    const s32 poll = sR.pollCard();
    if (poll == kPollCard && !(s->flags & kReplayScanned)) {
        // Set before the scan reports back, so a later poll that still sees the card does not
        // start another scan.
        s->flags |= kReplayScanned;
        StartFlow(s, kReplayBusyScan, kReplayFlowScan);
    } else if (poll == kPollNone && (s->flags & kReplayScanned)) {
        // The slots are emptied before the message flow starts, so the list does not go on showing
        // replays of a card that is gone.
        ClearAndRefresh();
        StartFlow(s, kReplayBusyRemoved, kReplayFlowRemoved);
    }
}

// Returns 1 once the closing countdown is over, and writes the result and the kept cursor only
// then. The first call after kReplayLeaving starts the list's exit and the fade, and
// kReplayClosing keeps them from starting again. That call counts too: a timer of 3 goes 2, 1, 0
// and ends on the third call.
int ReplayMenu_CheckLeave(s32 *result, int fadeRunning) {
    ReplayMenuState *s = S();
    if (!s || !(s->flags & kReplayLeaving) || s->busy == kReplayBusyAsk) return 0;
    if (!(s->flags & kReplayClosing)) {
        s->flags |= kReplayClosing;
        Dc_N().clip(0, nullptr, "fl_list_out");
        Dc_N().fadeOut();
    }
    if (--s->timer <= 0) {
        *result = s->result;
        *Dc_ReplayCursor() = s->cursor;
        return 1;
    }
    if (fadeRunning) Bgm_FadeOutStep();
    return 0;
}

// ---- screen ----

namespace {

enum : int { kResClip = 1, kResTex2 = 2, kResTex3 = 3, kResTex4 = 4, kResMsgBox = 5, kResBg = 6, kResTex7 = 7,
             kResChips = 8, kResFont = 9 };

void Register() {
    using Cb = McFlowCb;
    // Row m is registered for mode kReplayFlowSave + m, so the rows must follow the flow modes'
    // numbering: save, load, scan, ask, removed.
    const Cb table[5][4] = {
        {ReplayMenu_OnSaveDone, ReplayMenu_OnSaveFailed, ReplayMenu_OnSaveRefused, ReplayMenu_OnCardRemoved},
        {ReplayMenu_OnLoadDone, ReplayMenu_OnLoadFailed, ReplayMenu_OnLoadRefused, ReplayMenu_OnCardRemoved},
        {ReplayMenu_OnScanDone, ReplayMenu_OnScanFailed, ReplayMenu_OnScanRefused, ReplayMenu_OnCardRemoved},
        {ReplayMenu_OnAskYes, ReplayMenu_OnAskFailed, ReplayMenu_OnAskNo, ReplayMenu_OnCardRemoved},
        {ReplayMenu_OnRemovedDone, ReplayMenu_OnRemovedFailed, ReplayMenu_OnRemovedRefused, ReplayMenu_OnCardRemoved},
    };
    for (int m = 0; m < 5; m++)
        for (int k = 0; k < 4; k++) McFlow_SetModeCb(kReplayFlowSave + m, k, table[m][k], 0);
}

int Init(ReplayMenu *m, int section) {
    m->pack = MenuPack_Entry(MenuArc_Handle(kDcArchive), section);
    m->res = m->pack ? Sprite_Unpack(m->pack, 0, 0, nullptr) : 0;
    const GAddr clip = MenuPack_Entry(m->res, kResClip), box = MenuPack_Entry(m->res, kResMsgBox);
    // Each failing return in Init lies before Dialog_Init and McFlow_Init, which is what lets
    // ReplayMenu_Run clean up with Term(m, false).
    if (!clip || !box) return 0;
    m->bg = MenuPack_TexFile(m->res, kResBg);
    m->chips = MenuPack_Entry(m->res, kResChips);
    m->font = MenuPack_Entry(m->res, kResFont);
    GAddr *t = m->tex;
    // Each call fills a run of slots from one section: 7 pictures take 0-6, the next 2 take 7-8,
    // and so on up to 19. The runs start again at 30 and end at 38, leaving 20-29 for the chips
    // that Draw sets.
    Dc_Pictures(m->res, kResTex7, 0, 7, t);
    Dc_Pictures(m->res, kResTex3, 0, 2, t + 7);
    Dc_Pictures(m->res, kResTex4, 0, 2, t + 9);
    Dc_Pictures(m->res, kResTex3, 2, 3, t + 11);
    Dc_Pictures(m->res, kResTex4, 2, 1, t + 14);
    Dc_Pictures(m->res, kResTex3, 5, 3, t + 15);
    Dc_Pictures(m->res, kResTex4, 3, 1, t + 18);
    Dc_Pictures(m->res, kResTex2, 0, 1, t + 19);
    Dc_Pictures(m->res, kResTex4, 4, 1, t + 30);
    Dc_Pictures(m->res, kResTex3, 8, 2, t + 31);
    Dc_Pictures(m->res, kResTex4, 5, 1, t + 33);
    Dc_Pictures(m->res, kResTex3, 10, 1, t + 34);
    Dc_Pictures(m->res, kResTex4, 6, 1, t + 35);
    Dc_Pictures(m->res, kResTex3, 11, 3, t + 36);
    if (m->chips)
        for (int f = 1; f <= kReplayChips; f++) MenuPack_TexFile(m->chips, f);
    Flash_Create(&m->flash[0], clip, Port_Addr(m->tex));
    if (!m->flash[0].root) return 0;
    Flash_Play(&m->flash[0], 1);
    Dialog_Init(box, 0, 0);
    McFlow_Init();
    Register();
    Progress_ClearTeams();
    m->st.timer = kReplayLeaveFrames;
    const s32 c = *Dc_ReplayCursor();
    // The kept cursor is checked because it indexes the slots; anything outside 0 to kReplaySlots
    // - 1 starts at the first slot.
    m->st.cursor = c >= 0 && c < kReplaySlots ? c : 0;
    Dc_SetScreenParts(&m->flash[0], nullptr, 0);
    return 1;
}

void Term(ReplayMenu *m, bool full) {
    // The screen parts point at the clip inside this block, so they are withdrawn before the clip
    // and the block go.
    Dc_SetScreenParts(nullptr, nullptr, 0);
    if (full) {
        Dialog_Term();
        McFlow_Term();
    }
    // The root test covers an Init that failed before or while creating the clip. The unpacked
    // data the clip was made from is freed only after it.
    if (m->flash[0].root) Flash_Destroy(&m->flash[0]);
    if (m->res) Heap_Free(m->res);
    Heap_Free(gReplayMenu.addr);
    gReplayMenu = {};
}

// Picture 0 of chip entry chara + 1; no chip for ids past the pack (a damaged slot).
GAddr Chip(const ReplayMenu *m, s32 chara) {
    if (!m->chips || !ReplayMenu_HasChip(chara)) return 0;
    const GAddr tex = MenuPack_TexFile(m->chips, chara + 1);
    return tex ? MenuPack_TexEntry(tex, 0) : 0;
}

void Draw(ReplayMenu *m) {
    ReplayMenuState &s = m->st;
    Flash *f = &m->flash[0];
    Clip_Use(f);
    Clip_Uv(Clip_Ref("mc_yajirusi_up", "mc_yajirusi_icon_up"), 0, 32, 32, 64);
    Clip_Uv(Clip_Ref("mc_yajirusi_down", "mc_yajirusi_icon_down"), 32, 32, 64, 64);
    // The arrows disappear at the two ends because ReplayMenu_Input does not wrap there.
    if (s.cursor == 0) Clip_Show("mc_yajirusi_up", false);
    if (s.cursor == kReplaySlots - 1) Clip_Show("mc_yajirusi_down", false);
    const int num = s.cursor + 1;
    for (int place = 0; place < 2; place++) {
        // Place 0 is the units digit and place 1 the tens, so the seventh slot shows 7 and 0.
        // Digit 7 lies in column 3, row 1 of the sheet, at u 96, v 32.
        const int d = place ? num / 10 % 10 : num % 10;
        char name[24];
        std::snprintf(name, sizeof name, "mc_list_num_%d", place);
        const s32 u = kDigitCell * (d % kDigitsPerRow), v = kDigitCell * (d / kDigitsPerRow);
        Clip_Uv(name, u, v, u + kDigitCell, v + kDigitCell);
    }
    // The plate's two wordings lie one above the other, 32 high; save mode takes the lower one for
    // both the lit and the dark label.
    const s32 b = ReplayMenu_SaveMode() ? 32 : 0;
    Clip_Uv(Clip_Ref("mc_menu_play_plate", "mc_menu_text1_on"), 0, b, 256, b + 32);
    Clip_Uv(Clip_Ref("mc_menu_play_plate", "mc_menu_text1_off"), 0, b, 256, b + 32);
    const ProgressReplaySlot *slot = Slot(s.cursor);
    const bool holds = slot && (slot->flags & kSlotHolds);
    for (int i = 0; i < kSidePicks; i++) {
        // Set anew each frame, so the chips follow the cursor without any work in
        // ReplayMenu_Input. An id without a chip gives 0.
        m->tex[20 + i] = slot ? Chip(m, slot->chara[i]) : 0;
        m->tex[25 + i] = slot ? Chip(m, slot->chara[kSidePicks + i]) : 0;
        for (int side = 0; side < 2; side++) {
            char name[24];
            std::snprintf(name, sizeof name, "mc_chara_base_%d", i + side * kSidePicks);
            const FlashRef r = Clip_Ref(nullptr, name);
            Flash_ClipSetTex(f, &r, holds ? 1 : 0);
        }
    }
    Port_MenuPage(kMenuPage);
    Port_MenuFill(1);
    if (m->bg) Sprite_DrawPicture(Port_Ptr<TexFile>(m->bg), 0, 0, 128);
    Port_MenuFill(0);
    Flash_Draw(f);
    // ReplayMenu_Run draws before it reads the pad, so this state already blocks ReplayMenu_Input
    // and ReplayMenu_WatchCard in the same frame. Updating after the clip is drawn puts the flow's
    // messages over the list.
    s.mcState = McFlow_Update();
    Port_MenuPage(0);
}

}  // namespace

// Runs the screen until it is left and returns 0 for the menu or a failed start, 1 for a loaded
// replay, or 39 or 40 after a save visit. Every way out clears the save bit, so save mode has to
// be asked for again before each visit.
int ReplayMenu_Run(int section) {
    const GAddr a = Dc_Block(sizeof(ReplayMenu), "replay menu");
    if (!a) {
        *Dc_ReplayFlags() &= ~kSaveModeBit;
        return 0;
    }
    gReplayMenu = GamePtr<ReplayMenu>{a};
    ReplayMenu *m = gReplayMenu.get();
    if (!Init(m, section)) {
        Dc_DataFault("replay menu", section);
        Term(m, false);
        *Dc_ReplayFlags() &= ~kSaveModeBit;
        return 0;
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(DcScreen, "replay slots");
    ColorFade_StartIn(0, 0, 0, kDcFadeFrames);
    s32 result = 0;
    for (;;) {
        Gfx_BeginFrame();
        Pad_Update();
        ColorFade_Update();
        Snd_Update();
        Flash_Advance(&m->flash[0]);
        ReplayMenu_Begin();
        Draw(m);
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        // Tested after the frame is finished, so the break never leaves one half drawn, and the
        // last pass skips the input and the card poll.
        if (ReplayMenu_CheckLeave(&result, ColorFade_IsFadingOut())) break;
        ReplayMenu_Input((m->flash[0].flags & kFlashInput) != 0, Dc_Repeat(), Dc_Pressed());
        ReplayMenu_WatchCard();
    }
    // This frees the block m points to; the result survives because ReplayMenu_CheckLeave copied
    // it into a local.
    Term(m, true);
    Dma_ResetBuffers();
    *Dc_ReplayFlags() &= ~kSaveModeBit;
    return result;
}
