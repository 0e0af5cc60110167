// The tag-team draft's loop: entry and backups, the per-frame steps, the turn timer with its
// auto-confirm, undo (also deferred until the room confirms), the stage map hand-off and the exit.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/tag/tag_battle.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_grid.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "tag_draft_private.h"

// Draft lifetime (reset at each entry).
s32 sTagDraftSeat = -1;
// Seats whose choices were made here, oldest first and each at most once; only the first
// sTagChoiceHistoryCount entries count. Undo works from the end.
s32 sTagChoiceHistory[kTagSeats];
s32 sTagChoiceHistoryCount;
// Clock value at the turn's start. It is unsigned, so the elapsed time stays right when the clock
// wraps round.
u32 sTagTurnStarted;
// Seconds left in the turn, or 0 when no timer runs.
s32 sTagTurnSeconds;
// Frames left before the map opens; 0 means no transition is running.
s32 sTagTransition;
s32 sTagPage[2] = {-1, -1};
s32 sTagAppliedStage = -1, sTagAppliedBgm = -1;
s32 sTagPublishedStage = -1, sTagPublishedBgm = -1;
TagDraftRun sRun;

namespace {

constexpr u32 kTurnMillis = 60000;  // a turn times out after this long (online, old rules)

// Snapshot of the room, taken after each poll and again after steps that change the room. The
// steps read this copy, so after a command they see the old state until TagDraft_Refresh is
// called.
TagRoomView sView;

// ---- the real neighbours ----
void RealChoiceItems(int chara, int costume, const u16 *items) { Port_TagChoiceItems(chara, costume, items); }
void RealSetDraftItems(int seat, int chara, const u16 *items) { TagBattle_SetDraftItems(seat, chara, items); }

// The entries are matched to TagDraftRoom's members by position, so a new member needs its
// function at the same place here. Two neighbours of the same type could be swapped without a
// compile error.
const TagDraftRoom kRealRoom = {
    Port_TagPoll,          Port_TagPhase,        Port_TagSeat,         Port_TagCapacity,
    Port_TagTeam,          Port_TagTeamIndex,    Port_TagConfirmed,    Port_TagPlayerChara,
    Port_TagPlayerCostume, Port_TagPlayerName,   Port_TagCPU,          Port_TagDraftSeat,
    Port_TagRulesV2,       Port_TagOfflineMode,  Port_TagOfflineCustom, Port_TagNetwork,
    Port_TagHost,          Port_TagLocalBattle,  Port_TagFreeForAll,   Port_TagStage,
    Port_TagBgm,           Port_TagError,        Port_TagDraftPending, RealChoiceItems,
    Port_TagCommand,       Port_TagWithdrawSeat, Port_TagCancelSelect, Port_TagReselect,
    Port_TagArena,         Port_TagClose,        Port_TagMenuMillis,   Port_TagMenuTestAdvance,
    TagBattle_ClearDraftItems, RealSetDraftItems, TagBattle_SetArena,  TagBattle_ConfigureLocal,
};

// Returns 0 when there is no select screen or the clip number is out of range, so the flash array
// is not read outside its bounds.
int RealGotoLabel(s32 flash, const char *label) {
    TeamSel *ts = gTeamSel.get();
    if (!ts || flash < 0 || flash >= kTsClips) return 0;
    return Flash_GotoLabel(&ts->flash[flash], label, 1);
}
void RealIconWin(int open) {
    if (open) IconWin_Open();
    else IconWin_Close();
}
void RealPlaySe(int mask, int id) { Snd_PlaySe(mask, id); }
void RealFadeIn() { ColorFade_StartIn(0, 0, 0, 20); }
void RealFadeOut() { ColorFade_StartOut(0, 0, 0, 20); }
void RealFontFlush() { Font_FlushAll(); }
void RealEndFrame() {
    Gfx_EndFrame(1);
    Dma_Flush();
    File_Stub264D90();
}
GAddr RealAllocSaveCopy(int size) { return Heap_Alloc(size, 64, 0, 0); }

// Filled by position like kRealRoom, so keep the order of TagDraftScreen's members.
const TagDraftScreen kRealScreen = {
    TeamSel_Init,          TeamSel_Term,          TeamSel_IdleLoaders,  TeamSel_UpdateFaceLoad,
    TeamSel_UpdateStageLoad, TeamSel_RequestFace, TeamSel_RequestStage, TeamSel_Update,
    TeamSel_Draw,          TeamSel_Input,         TeamSel_SetChips,     TeamSel_SetStageChips,
    TeamSel_SetTeamTex,    TeamSel_ClipGoto,      TeamSel_SelectRandomStage, TeamSel_ResolveRandomStage,
    TeamSel_IsCharaFree,   RealGotoLabel,         RealIconWin,          ItemHelp_Close,
    RealPlaySe,            Gfx_BeginFrame,        Pad_Update,           Snd_Update,
    RealFadeIn,            RealFadeOut,           ColorFade_Update,     ColorFade_Draw,
    ColorFade_IsInDone,    ColorFade_IsOutDone,   RealFontFlush,        RealEndFrame,
    Dma_ResetBuffers,      RealAllocSaveCopy,
};

// These point at the tables and copy nothing, so a table set by a test must live as long as it is
// in use.
const TagDraftRoom *sRoom = &kRealRoom;
const TagDraftScreen *sScreen = &kRealScreen;

const TagDraftRoom &R() { return *sRoom; }
const TagDraftScreen &S() { return *sScreen; }

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// ---- the turn ----

TeamSelSide &SideOf(TeamSel *ts, s32 team) { return ts->sideData[team]; }

// Falls back to the master count when the side has no cell count of its own, and limits the result
// to the size of the grid array.
s32 GridCount(const TeamSel *ts, s32 side) {
    const s32 n = ts->cellCount[side] > 0 ? ts->cellCount[side] : ts->masterCount[side];
    return Clamp(n, 0, kTsGridCells);
}

// The fighter a grid cell offers the draft: its first form when it has forms; -1 for the special
// cells.
s32 CellFighter(const TsCell &c) {
    // Negative ids and ids 161 to 164 offer no fighter. A cell with forms 12 and 13 offers 12.
    if (c.id < 0 || (c.id >= 161 && c.id <= 164)) return -1;
    if (c.formCount > 0) return c.form[0];
    return c.id;
}

// The pad the local turn reads: in a split-screen room the second player's seat answers to pad 1.
int TurnPad() { return sView.offlineMode == 2 && sRun.seat == 1 ? 1 : 0; }

// A new local turn on the seat in sRun: the side's cursor goes to the seat's slot; a computer seat
// starts on the first free fighter.
void StartTurn() {
    // Relies on SelectPhase having set seat, team and slot in sRun to a seat that is in use.
    TeamSel *ts = TagDraft_Rec();
    const s32 side = sRun.team;
    TeamSelSide &sd = SideOf(ts, side);
    sd.cur = sRun.slot;
    sd.state = kTsGrid;
    TsMember &m = sd.member[sRun.slot];
    // The grid has seven columns, so cell 16 is column 2, row 2. If no cell is free the cursor
    // stays where it was.
    if (sView.seats[sRun.seat].cpu) {
        const s32 n = GridCount(ts, side);
        for (s32 i = 0; i < n; i++) {
            const TsCell &c = ts->grid[side][i];
            if (c.id < 0 || (c.id >= 161 && c.id <= 164)) continue;
            if (!ChrGrid_IsSelectable(ts->grid[side], i) || !S().isCharaFree(side, c.id)) continue;
            m.col = i % 7;
            m.row = i / 7;
            m.color = 0;
            break;
        }
    }
    S().setChips(side);
    // Clamped because it indexes the seven chips of a row. The face request below takes just the
    // side, so sd.chara has to be set before it.
    const s32 col = Clamp(m.col, 0, 6);
    sd.chara = sd.chip[0][col];
    S().requestFace(side);
    sRun.turn = 1;
    // Clips come in pairs, one for each side: 1 and 2, 3 and 4, 5 and 6.
    S().gotoLabel(1 + side, "fl_out");
    S().gotoLabel(3 + side, "fl_in");
    S().clipGoto(3 + side, side, 0, "fl_on_start");
    // The turn's start plays the cursor chip, which is what the input's first call would do.
    ts->flags |= kTsChipsStarted;
}

// When all seats have confirmed, the panels close and the map opens after 20 frames.
void StartTransition() {
    // Both sides are made ready, not just the one that chose last, since the map replaces both
    // panels.
    TeamSel *ts = TagDraft_Rec();
    for (s32 side = 0; side < 2; side++) {
        TeamSelSide &sd = SideOf(ts, side);
        sd.state = kTsReady;
        sd.flags &= ~kTsPanelOpen;
        S().gotoLabel(1 + side, "fl_out");
        S().gotoLabel(3 + side, "fl_out");
        S().gotoLabel(5 + side, "fl_color_ok");
    }
    S().itemHelpClose();
    sTagTurnSeconds = 0;
    // SelectPhase runs before step 9, so the first of the 20 frames is counted in this same frame.
    sTagTransition = 20;
}

// Withdraws the latest choice made here that the room still holds; with none, the local seat's.
int Undo() {
    // Entries whose seat is no longer confirmed are thrown away on the way. With history 0, 2, 4
    // and seat 4 already open again, 4 is dropped and seat 2 is withdrawn.
    while (sTagChoiceHistoryCount > 0) {
        const s32 seat = sTagChoiceHistory[sTagChoiceHistoryCount - 1];
        if (!TagDraft_SeatConfirmed(seat)) {
            sTagChoiceHistoryCount--;
            continue;
        }
        // If the room refuses, the entry is kept so that a later press can try it again.
        if (!R().withdrawSeat(seat)) return 0;
        sTagChoiceHistoryCount--;
        return 1;
    }
    if (TagDraft_SeatConfirmed(sView.seat)) return R().withdrawSeat(sView.seat) ? 1 : 0;
    return 0;
}

void Leave(int keepRoom) {
    // Decides whether TeamSel_TagRun leaves the room open when no battle comes out of the draft.
    sRun.keep = keepRoom;
    S().fadeOut();
    // This is a request: the loop goes on drawing until the fade-out has finished.
    sRun.exit = 1;
}

// Back (and select) on pad 0, before the side logic sees the pads.
void HandleBack(TeamSel *ts) {
    Pad &pad = gPad[0];
    // The host and offline players may cancel the whole selection; an online guest can only take
    // back choices.
    const int hostLike = sView.host || sView.offlineMode != 0;
    if ((pad.gamePressed & kGameSelect) && hostLike) {
        Leave(R().cancelSelect());
        return;
    }
    if (!(pad.gamePressed & kGameTriangle)) return;
    const int mapOpen = (ts->flags & kTsMapOpen) != 0;
    // The last choice is still on its way to the room and cannot be withdrawn yet. The press is
    // consumed and the seat remembered; TeamSel_TagRun presses back again once that seat is
    // confirmed.
    if (sRun.pending) {
        pad.gamePressed &= ~kGameTriangle;
        sRun.deferSeat = sRun.pendingSeat;
        return;
    }
    // With no side active yet, the state counts as the grid.
    const s32 sideState = sRun.team >= 0 ? SideOf(ts, sRun.team).state : kTsGrid;
    // Past the grid, back belongs to the side's own steps, such as leaving the costume choice, so
    // it must not withdraw a seat.
    const int editingStep = sRun.turn && !sTagTransition && sideState != kTsGrid;
    const int onStageGrid = mapOpen && ts->stageData.state == kTsStageGrid;
    const int notEditing = !sRun.turn || sTagTransition || sideState == kTsGrid || onStageGrid;
    // The music list handles its own back (to the stage grid).
    if (mapOpen && ts->stageData.state == kTsMusicList) return;
    // Undo is tried first even on the stage grid, so back there takes away the latest choice;
    // reselecting everything comes up only when nothing could be withdrawn.
    if (notEditing && Undo()) {
        if (mapOpen) TeamSel_TagCloseMap();
        sTagTransition = 0;
        S().playSe(1, 2);
        pad.gamePressed &= ~kGameTriangle;
        // Without this the same seat would go on with its old clock. Clearing launch lets a battle
        // be chosen again, and clearing turn makes SelectPhase start a fresh one.
        sRun.timerSeat = -1;
        sRun.launch = 0;
        sRun.turn = 0;
        TagDraft_Refresh();
        return;
    }
    if (hostLike) {
        if (onStageGrid) {
            // Online, the room is asked and the map is not closed here; under the V2 rules
            // SelectPhase closes it when the room shows a seat as unconfirmed. Otherwise
            // everything is reset on the spot.
            if (sView.offlineMode == 0 && sView.network) {
                R().command(12, 0, 0);
            } else {
                R().reselect();
                R().clearDraftItems();
                TeamSel_TagCloseMap();
                S().playSe(1, 2);
                sRun.turn = 0;
            }
            pad.gamePressed &= ~kGameTriangle;
            TagDraft_Refresh();
            return;
        }
        // The press stays in the pad so that the side's input sees it in step 6.
        if (editingStep) return;
        pad.gamePressed &= ~kGameTriangle;
        S().playSe(1, 2);
        Leave(R().cancelSelect());
        return;
    }
    // A guest with nothing to take back has the press swallowed, unless a choice is being edited.
    if (!editingStep) pad.gamePressed &= ~kGameTriangle;
}

// The seat's turn ran out: the hovered fighter (or the next free one) is confirmed with the
// hovered costume.
void AutoConfirm(u32 elapsed) {
    // Finds the cell to start from, walks forward to the first selectable free fighter, then does
    // what a choice by hand would do: tell the room, record the seat and close the side's panel.
    TeamSel *ts = TagDraft_Rec();
    const s32 side = sRun.team;
    TeamSelSide &sd = SideOf(ts, side);
    TsMember &m = sd.member[sRun.slot];
    sTagTurnSeconds = 0;
    const s32 n = GridCount(ts, side);
    s32 start = -1;
    // In this state the start is looked up by the side's current fighter, matching either a cell's
    // own id or one of its forms, instead of by the grid cursor.
    if (sd.state == kTsCustomGrid) {
        for (s32 i = 0; i < n && start < 0; i++) {
            const TsCell &c = ts->grid[side][i];
            if (c.id == sd.chara) start = i;
            for (s32 f = 0; f < Clamp(c.formCount, 0, kChrGridForms) && start < 0; f++)
                if (c.form[f] == sd.chara) start = i;
        }
    }
    if (start < 0) {
        // Column 3, row 2 is cell 17. A cursor outside the grid starts from cell 0.
        start = m.col + m.row * 7;
        if (m.col < 0 || m.col > 6 || start < 0 || start >= n) start = 0;
    }
    const s32 hovered = start;
    s32 pick = -1, cell = -1;
    for (s32 k = 0; k < n && pick < 0; k++) {
        // Wraps round the end: with 30 cells and start 28 the order is 28, 29, 0, 1 and so on.
        // With no cells the loop does not run, so there is no division by zero.
        const s32 i = (start + k) % n;
        const s32 f = CellFighter(ts->grid[side][i]);
        if (f < 0 || !ChrGrid_IsSelectable(ts->grid[side], i) || !S().isCharaFree(side, f)) continue;
        pick = f;
        cell = i;
    }
    s32 costume = m.color;
    // With no free fighter or no usable costume the draft cannot go on, so the selection is
    // cancelled. The negative costume is ruled out before ChrTbl_WrapCostume, which may change the
    // value.
    if (pick < 0 || costume < 0 || ChrTbl_WrapCostume(pick, &costume) < 1) {
        Leave(R().cancelSelect());
        return;
    }
    m.chara = pick;
    m.color = costume;
    m.plate = 0;
    m.form = 0;
    m.col = cell % 7;
    m.row = cell / 7;
    // A timed-out choice carries no items, so the seat's draft items are overwritten with an empty
    // list.
    std::memset(m.items, 0, sizeof m.items);
    R().setDraftItems(sRun.seat, pick, m.items);
    R().command(4, pick, costume);
    // Read back at once so that an error shows up before the seat enters the history.
    TagDraft_Refresh();
    if (sView.error) {
        Leave(R().cancelSelect());
        return;
    }
    TagDraft_HistoryPush(sRun.seat);
    sd.flags &= ~(kTsFormChoice | kTsFromCustom | kTsPanelOpen);
    S().itemHelpClose();
    sd.chara = pick;
    // The slot now counts as filled, and the side's cursor moves past it.
    sd.memberCount = sRun.slot + 1;
    sd.cur = sRun.slot + 1;
    sd.state = kTsTeam;
    S().requestFace(side);
    S().setTeamTex(side);
    S().gotoLabel(5 + side, "fl_color_ok");
    S().gotoLabel(3 + side, "fl_out");
    S().gotoLabel(1 + side, "fl_in");
    S().playSe(1, 1);
    // Holds back the next turn until the room confirms this seat or reports an error.
    sRun.pending = 1;
    sRun.pendingSeat = sRun.seat;
    sRun.turn = 0;
    if (sRun.renderTest) TEST_LINE(TagSelectTimeout, sRun.seat, hovered, start, elapsed);
}

// The battle was chosen on the map: the random stage and music are resolved and the battle starts.
void ChooseBattle(TeamSel *ts) {
    // Stage 35 is the random entry and has to become a real stage before it is stored or sent.
    s32 stage = ts->stageData.stage;
    if (stage == 35) stage = S().resolveRandomStage();
    // Music 24 stands for random. It is also the start value, so an index outside the list gives a
    // random piece too; with no list, 24 itself is passed on.
    s32 music = 24;
    const s32 *bgmIds = Port_Ptr<s32>(ts->bgmIds);
    const s32 count = Clamp(ts->bgmCount, 0, 1 << 16);
    if (bgmIds && ts->stageData.bgm >= 0 && ts->stageData.bgm < count) music = bgmIds[ts->stageData.bgm];
    if (music == 24 && bgmIds && count > 0) music = Krv_BgmRandom(count, bgmIds);
    if (const char *v = Port_GetEnv(Sw::TagTestStage); v && *v && sRun.renderTest) stage = std::atoi(v);
    sRun.stage = stage;
    sRun.music = music;
    // Online, the loop keeps running after the command and ends when the room leaves the select
    // phase; launch stops the battle from being chosen twice. Locally, the draft starts its own
    // fade-out and sets up the battle after the loop.
    if (sView.network && sView.offlineMode == 0) {
        sRun.launch = 1;
        R().arena(stage, music, 1);
        R().command(5, 0, 0);
    } else {
        S().fadeOut();
        sRun.configure = 1;
        sRun.exit = 1;
    }
    TEST_LINE(TagStageChosen, stage, music);
}

// Test switches that press buttons for the local turns (and the map) on set frames.
enum class Fixture { None, FormBack, Timeout, Cancel, UndoLast, MapBack, MusicPreview };
struct DraftScript {
    int every;     // confirm every this many frames during local turns, 0 none
    int mapAfter;  // confirm on the map after this many frames, 0 none
    // frame counts every scripted frame, mapFrames restarts whenever the map is closed, and
    // turnFrames is 0 outside a turn and 1 on its first frame.
    int frame, mapFrames, turnFrames;
    Fixture fixture;
    int fixtureSeat;
    int undoSeat;  // undo-last: the seat withdrawn, -1 before the press
    // One bit per seat, as built by ConfirmedMask before the undo is pressed.
    u32 confirmedBefore;
    int wide;      // captures of the grid, costume and map views
    // One mark per view, so each is captured once.
    int wideDone[3];
    int longVideo;  // fixed fighters pressed every 28 frames, a fixed stage on the map
};
DraftScript sScript;

void ReadScript() {
    // Starts from nothing so that no setting survives from an earlier draft. sRun.renderTest must
    // be set before this, as most switches depend on it.
    sScript = {};
    sScript.undoSeat = -1;
    if (Port_EnvOn(Sw::TagDraftTest)) sScript.every = 40;
    // The duel menu's offline tag run drafts at its own pace.
    if (sRun.renderTest && Port_EnvOn(Sw::TagOfflineTest)) sScript.every = 18;
    const char *name = sRun.renderTest ? Port_GetEnv(Sw::TagSelectTest) : nullptr;
    static const struct {
        const char *name;
        Fixture fixture;
    } kFixtures[] = {{"form-back", Fixture::FormBack}, {"timeout", Fixture::Timeout},   {"cancel", Fixture::Cancel},
                     {"undo-last", Fixture::UndoLast}, {"map-back", Fixture::MapBack},  {"music-preview", Fixture::MusicPreview}};
    for (const auto &f : kFixtures)
        if (name && std::strcmp(name, f.name) == 0) sScript.fixture = f.fixture;
    if (const char *seat = Port_GetEnv(Sw::TagTimeoutSeat); seat && *seat) sScript.fixtureSeat = std::atoi(seat);
    // The map is confirmed automatically only without a named fixture or with "timeout" or
    // "invalid"; the other fixtures need the map or the turns to themselves.
    const int localTest = Port_EnvOn(Sw::TagLocalTest) && !Port_EnvOn(Sw::TagStagePreview) &&
                          (!name || !*name || std::strcmp(name, "timeout") == 0 || std::strcmp(name, "invalid") == 0);
    sScript.wide = sRun.renderTest && Port_EnvOn(Sw::TagWideAudit);
    sScript.longVideo = sRun.renderTest && Port_EnvOn(Sw::TagLongVideo);
    if (localTest) sScript.mapAfter = sScript.wide ? 100 : 45;
}

u32 ConfirmedMask() {
    // Seats 0 and 3 confirmed give 0x9.
    u32 mask = 0;
    for (s32 s = 0; s < kTagSeats; s++)
        if (TagDraft_SeatConfirmed(s)) mask |= 1u << s;
    return mask;
}

void Say(const char *what) { TEST_LINE(TagSelectFixtureStep, what, sRun.seat); }

// The named fixture's presses for this frame.
void FixturePads(TeamSel *ts) {
    Pad &pad = gPad[0];
    const int mapOpen = (ts->flags & kTsMapOpen) != 0;
    // Turn-based fixtures act in the chosen seat's turn only; the seat is 0 unless the switch
    // names another.
    const int myTurn = sRun.turn && sRun.seat == sScript.fixtureSeat;
    const int t = sScript.turnFrames, m = sScript.mapFrames;
    switch (sScript.fixture) {
    case Fixture::None:
        break;
    case Fixture::FormBack:
        if (myTurn && t == 20) pad.gamePressed |= kGameCross, Say("form confirm");
        if (myTurn && t == 40) pad.gamePressed |= kGameTriangle, Say("form back");
        break;
    case Fixture::Timeout:
        // The two steps add 59999 ms and then 1 ms, together the 60000 of kTurnMillis.
        if (myTurn && t == 30) R().testAdvance(59999), Say("clock advanced 59999 ms");
        if (myTurn && t == 31) R().testAdvance(1), Say("clock advanced 1 ms");
        break;
    case Fixture::Cancel:
        if (myTurn && t == 30) pad.gamePressed |= kGameSelect, Say("cancel");
        break;
    case Fixture::UndoLast:
        // Waits for a gap between turns with at least two choices made and none pending, so that
        // one choice can be undone while another has to survive.
        if (sScript.undoSeat < 0 && sTagChoiceHistoryCount >= 2 && !sRun.pending && !sRun.turn && t == 0) {
            sScript.undoSeat = sTagChoiceHistory[sTagChoiceHistoryCount - 1];
            sScript.confirmedBefore = ConfirmedMask();
            pad.gamePressed |= kGameTriangle;
            Say("undo");
        } else if (sScript.undoSeat >= 0) {
            // With seats 0, 1 and 2 confirmed (0x7) and seat 2 undone, the others are 0x3: those
            // bits must still be set and seat 2 must be open.
            const u32 others = sScript.confirmedBefore & ~(1u << sScript.undoSeat);
            const int retained = (ConfirmedMask() & others) == others;
            const int undone = !TagDraft_SeatConfirmed(sScript.undoSeat);
            TEST_LINE(TagUndoFixtureResult, retained && undone ? "PASS" : "FAIL", sView.phase, sScript.undoSeat);
            Port_ExitFlushed(ExitIf(!(retained && undone), ExitStatus::TestFailed));
        }
        break;
    case Fixture::MapBack:
        if (mapOpen && m == 30) pad.gamePressed |= kGameTriangle, Say("map back");
        break;
    case Fixture::MusicPreview:
        if (mapOpen && m >= 20 && m < 27) pad.gameRepeat |= kGameRight;
        if (mapOpen && m == 30) pad.gamePressed |= kGameCross, Say("music list");
        if (mapOpen && m == 40) pad.gameRepeat |= kGameDown, Say("music next");
        break;
    }
}

// Screen captures of the grid (a turn in state 0), the costume plates (state 5) and the map.
void WideAudit(TeamSel *ts) {
    if (!sScript.wide) return;
    const s32 state = sRun.team >= 0 ? ts->sideData[sRun.team].state : -1;
    // Picks view 2 on map frame 60, view 0 on turn frame 30 and view 1 as soon as the costume
    // state is seen; -1 means no capture.
    const int shot = (ts->flags & kTsMapOpen) ? (sScript.mapFrames == 60 ? 2 : -1)
                     : sRun.turn && state == kTsGrid && sScript.turnFrames == 30 ? 0
                     : sRun.turn && state == kTsCostume ? 1
                                                        : -1;
    if (shot < 0 || sScript.wideDone[shot]) return;
    sScript.wideDone[shot] = 1;
    Port_TagUiCapture(70 + shot);
}

// The long video run: each turn's cursor goes to the seat's fixed fighter and is confirmed every
// 28 frames; the map goes to the fixed stage and is confirmed.
void LongVideoPads(TeamSel *ts) {
    // Done on the first scripted frame, so the cursor is in place long before the confirm on frame
    // 28.
    if (sRun.turn && sScript.turnFrames == 1) {
        const s32 want = TagLongVideo_Chara(sRun.seat);
        const s32 n = GridCount(ts, sRun.team);
        for (s32 i = 0; i < n && want >= 0; i++) {
            if (CellFighter(ts->grid[sRun.team][i]) != want) continue;
            TsMember &m = ts->sideData[sRun.team].member[sRun.slot];
            m.col = i % 7;
            m.row = i / 7;
            S().setChips(sRun.team);
            break;
        }
    }
    if (sRun.turn && sScript.turnFrames % 28 == 0) gPad[0].gamePressed |= kGameCross;
    if (!(ts->flags & kTsMapOpen)) return;
    if (sScript.mapFrames == 1) {
        s32 stage = 31;
        if (const char *v = Port_GetEnv(Sw::DemoStage); v && *v) stage = std::atoi(v);
        const s32 *ids = Port_Ptr<s32>(ts->stageIds);
        // The stage list has six columns: entry 13 is column 1, row 2. A stage that is not in the
        // list leaves the cursor alone.
        for (s32 i = 0; ids && i < Clamp(ts->stageCount, 0, kTsStageListMax); i++) {
            if (ids[i] != stage) continue;
            ts->stageData.col = i % 6;
            ts->stageData.row = i / 6;
            ts->stageData.stage = stage;
            S().setStageChips();
            S().requestStage();
            break;
        }
    }
    if (sScript.mapFrames == 28) gPad[0].gamePressed |= kGameCross;
}

void ScriptPads(TeamSel *ts) {
    sScript.frame++;
    sScript.turnFrames = sRun.turn ? sScript.turnFrames + 1 : 0;
    // Presses are added to the real pads before HandleBack and before step 5 saves them, so they
    // take the same path as a player's. The turn may read pad 1, hence TurnPad.
    if (sScript.every && sRun.turn && sScript.frame % sScript.every == 0) gPad[TurnPad()].gamePressed |= kGameCross;
    if (ts->flags & kTsMapOpen) {
        sScript.mapFrames++;
        if (sScript.mapAfter && sScript.mapFrames == sScript.mapAfter) gPad[0].gamePressed |= kGameCross;
    } else {
        sScript.mapFrames = 0;
    }
    if (sRun.renderTest) {
        FixturePads(ts);
        WideAudit(ts);
        if (sScript.longVideo) LongVideoPads(ts);
    }
}

// Whether the side's choice was completed by this frame's input.
int ChoiceCompleted(const TeamSelSide &sd, s32 countBefore, s32 stateBefore) {
    // Normally a finished choice adds a member. Under the V2 rules, passing from the costume state
    // to the team state is enough, even when the count does not grow.
    if (sd.memberCount > countBefore) return 1;
    return sView.rulesV2 && stateBefore == kTsCostume && sd.state == kTsTeam;
}

void SendChoice(TeamSel *ts) {
    TeamSelSide &sd = SideOf(ts, sRun.team);
    TsMember &m = sd.member[sRun.slot];
    // Items are kept only in the offline custom mode; elsewhere both the battle's draft list and
    // the room receive zeros.
    if (!sView.offlineCustom) std::memset(m.items, 0, sizeof m.items);
    R().setDraftItems(sRun.seat, m.chara, m.items);
    R().choiceItems(m.chara, m.color, m.items);
    // Recorded before the room's answer. Undo copes with that by skipping seats that are not
    // confirmed.
    TagDraft_HistoryPush(sRun.seat);
    sRun.pending = 1;
    sRun.pendingSeat = sRun.seat;
    if (sRun.renderTest) TEST_LINE(TagDraftConfirmation, sRun.seat, m.chara, m.color);
    TagDraft_Refresh();
}

// Frame step 3: the room's select phase.
void SelectPhase(TeamSel *ts) {
    const int mapOpen = (ts->flags & kTsMapOpen) != 0;
    // A seat can be reopened while the map is up or about to open; then the countdown stops and
    // the map closes so that the seat can choose again.
    if (sView.rulesV2 && !TagDraft_AllConfirmed()) {
        sTagTransition = 0;
        if (mapOpen) TeamSel_TagCloseMap();
    }
    sTagDraftSeat = sRun.turn ? sRun.seat : -1;
    TeamSel_TagSetRoster();
    if (sRun.exit) return;
    // An error also ends the wait; otherwise the draft would hang on a confirmation that does not
    // come.
    if (sRun.pending && (TagDraft_SeatConfirmed(sRun.pendingSeat) || sView.error)) sRun.pending = 0;
    // The flags are read again here because the map may have been closed a few lines above.
    if (!sTagTransition && !(ts->flags & kTsMapOpen) && !sRun.launch && TagDraft_AllConfirmed()) StartTransition();
    if (sTagTransition || sRun.pending) {
        sRun.turn = 0;
        return;
    }
    // With the map open there is no seat to draft, which also ends any turn still marked.
    const s32 seat = (ts->flags & kTsMapOpen) ? -1 : sView.draftSeat;
    if (seat != sRun.seat) {
        sRun.seat = seat;
        sRun.team = seat >= 0 ? sView.seats[seat].team : -1;
        // The index within the team is wrapped to the number of member slots, so it can address
        // the member array.
        sRun.slot = seat >= 0 ? sView.seats[seat].index % kTsMembers : -1;
        sRun.turn = 0;
    }
    // Covers a new seat as well as the same seat after an undo, since both clear turn.
    if (seat >= 0 && !sRun.turn) StartTurn();
}

void OtherPhase() {
    // Runs each frame outside the select phase, so it must not start a second fade-out.
    if (sRun.exit) return;
    // An online room that has gone on to loading means the battle is on, so it is set up after the
    // loop. Only a return to the lobby keeps the room open for certain.
    if (sView.network && sView.phase == kTagPhaseLoading) sRun.configure = 1;
    Leave(sView.phase == kTagPhaseLobby);
}

// The progress fields that the draft overwrites, held until it ends.
struct Backup {
    TsMember team[2][kTsMembers];
    s32 players, battleType;
    int haveProgress;
};

}  // namespace

// ---- shared helpers ----

s32 TagLongVideo_Chara(s32 seat) {
    // Reads the entry at the seat's place in a comma-separated list. For "12,5,,9", seat 1 gives
    // 5, seat 2 is empty and gives -1, and seat 3 gives 9. Spaces are not skipped.
    const char *list = Port_GetEnv(Sw::TagTestRoster);
    if (!list || seat < 0 || seat >= kTagSeats) return -1;
    for (s32 i = 0; i < seat && *list; i++) {
        while (*list && *list != ',') list++;
        if (*list == ',') list++;
    }
    if (*list < '0' || *list > '9') return -1;
    const long v = std::strtol(list, nullptr, 10);
    return v >= 0 && v < kChrTblRows ? static_cast<s32>(v) : -1;
}

TagRoomView &TagDraft_MutView() { return sView; }
const TagRoomView &TagDraft_View() { return sView; }
void TagDraft_Refresh() { TagDraft_ReadRoom(R(), &sView); }
s32 TagDraft_TurnSeconds() { return sTagTurnSeconds; }

// The range check comes first, so seat -1 can be passed and counts as unused.
int TagDraft_SeatUsed(s32 seat) { return seat >= 0 && seat < kTagSeats && sView.seats[seat].team >= 0; }
int TagDraft_SeatConfirmed(s32 seat) { return TagDraft_SeatUsed(seat) && sView.seats[seat].confirmed; }
int TagDraft_AllConfirmed() {
    int used = 0;
    for (s32 s = 0; s < kTagSeats; s++) {
        if (!TagDraft_SeatUsed(s)) continue;
        if (!sView.seats[s].confirmed) return 0;
        used++;
    }
    // A room with no seats in use does not count as confirmed, so the map cannot open for it.
    return used > 0;
}
void TagDraft_HistoryPush(s32 seat) {
    s32 n = 0;
    // An earlier entry of the same seat is squeezed out first, so pushing 3 onto 1, 3, 5 gives 1,
    // 5, 3.
    for (s32 i = 0; i < sTagChoiceHistoryCount; i++)
        if (sTagChoiceHistory[i] != seat) sTagChoiceHistory[n++] = sTagChoiceHistory[i];
    // If the list is still full, the oldest entry makes way.
    if (n == kTagSeats) {
        std::memmove(sTagChoiceHistory, sTagChoiceHistory + 1, sizeof(s32) * (kTagSeats - 1));
        n--;
    }
    sTagChoiceHistory[n++] = seat;
    sTagChoiceHistoryCount = n;
}

void TagDraft_ReadRoom(const TagDraftRoom &room, TagRoomView *out) {
    // Built in a local and copied out at the end, so the caller's view is replaced as a whole.
    TagRoomView v{};
    v.phase = room.phase();
    v.capacity = Clamp(room.capacity(), 0, kTagSeats);
    v.host = room.host() != 0;
    v.rulesV2 = room.rulesV2() != 0;
    v.offlineMode = room.offlineMode();
    v.offlineCustom = room.offlineCustom() != 0;
    v.network = room.network() != 0;
    v.localBattle = room.localBattle() != 0;
    v.freeForAll = room.freeForAll() != 0;
    v.draftPending = room.draftPending() != 0;
    const char *err = room.error();
    v.error = err && *err;
    for (s32 s = 0; s < kTagSeats; s++) {
        TagRoomSeat &seat = v.seats[s];
        // Team -1 marks an unused seat. Seats past the capacity, or with a team or index out of
        // range, stay that way.
        seat = TagRoomSeat{-1, 0, 0, -1, 0, 0};
        if (s >= v.capacity) continue;
        const int team = room.team(s), index = room.teamIndex(s);
        if (team < 0 || team > 1 || index < 0 || index >= kTagSeats) continue;
        seat.team = team;
        seat.index = index;
        seat.confirmed = room.confirmed(s) != 0;
        seat.chara = room.playerChara(s);
        seat.costume = room.playerCostume(s);
        seat.cpu = room.cpu(s) != 0;
        v.teamSeats[team]++;
    }
    const int local = room.seat();
    // A local seat that is in no team becomes -1, which makes TeamSel_TagRun decline to start. The
    // draft seat is filtered the same way.
    v.seat = local >= 0 && local < kTagSeats && v.seats[local].team >= 0 ? local : -1;
    const int draft = room.draftSeat();
    v.draftSeat = draft >= 0 && draft < kTagSeats && v.seats[draft].team >= 0 ? draft : -1;
    const int stage = room.stage();
    // Values outside 0 to 98 become -1; the music below allows 0 to 65535.
    v.stage = stage >= 0 && stage <= 98 ? stage : -1;
    const int bgm = room.bgm();
    v.bgm = bgm >= 0 && bgm <= 65535 ? bgm : -1;
    *out = v;
}

const TagDraftRoom &TagDraft_Room() { return *sRoom; }
const TagDraftScreen &TagDraft_Screen() { return *sScreen; }
void TagDraft_SetRoomForTest(const TagDraftRoom *room) { sRoom = room ? room : &kRealRoom; }
void TagDraft_SetScreenForTest(const TagDraftScreen *screen) { sScreen = screen ? screen : &kRealScreen; }

// Also used by TeamSel_TagRun at each entry. It empties the room view too, so refresh afterwards.
// The room and screen tables are left as set.
void TagDraft_ResetForTest() {
    sTagDraftSeat = -1;
    std::memset(sTagChoiceHistory, 0, sizeof sTagChoiceHistory);
    sTagChoiceHistoryCount = 0;
    sTagTurnStarted = 0;
    sTagTurnSeconds = 0;
    sTagTransition = 0;
    sTagPage[0] = sTagPage[1] = -1;
    sTagAppliedStage = sTagAppliedBgm = -1;
    sTagPublishedStage = sTagPublishedBgm = -1;
    sTagAvailabilityMask = ~0u;
    sRun = TagDraftRun{};
    sView = TagRoomView{};
    sScript = {};
}

// Runs the whole draft, frame by frame, and returns 1 when a battle has been set up, otherwise 0.
s32 TeamSel_TagRun(s32 section) {
    TagDraft_Refresh();
    if (sView.seat < 0 || sView.phase != kTagPhaseSelect) return 0;

    // The live save is unlocked for the draft only when its copy exists to put it back from.
    SaveData *live = gSaveData.get();
    const GAddr copyAddr = live ? S().allocSaveCopy(kSaveDataSize) : 0;
    if (!copyAddr) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: tag draft: no copy of the save, draft not started\n");
        return 0;
    }
    std::memcpy(Port_Ptr<u8>(copyAddr), live, kSaveDataSize);

    Backup backup{};
    TsProgress *prog = TeamSel_Progress();
    if (prog) {
        backup.haveProgress = 1;
        std::memcpy(backup.team, prog->team, sizeof backup.team);
        backup.players = prog->players;
        backup.battleType = prog->battleType;
    }
    // Items left over from an earlier draft would otherwise reach this one's fighters.
    R().clearDraftItems();
    // Acts on the live save, which is why the copy is taken first and written back at the end.
    Save_UnlockAll(live);
    if (prog) {
        // Chara -1 leaves all member slots empty, so no earlier team shows up in the draft.
        for (auto &team : prog->team)
            for (TsMember &m : team) m.chara = -1;
        prog->players = 1;
        prog->battleType = 1;
    }
    S().init(section);

    TagDraft_ResetForTest();
    // Needed because the reset has just emptied the view.
    TagDraft_Refresh();
    sTagSelectActive = 1;
    sTagFacesHidden = 0;
    // With -1 here, the first draft seat the room names is seen as a change and starts a turn.
    sRun.seat = sRun.team = sRun.slot = -1;
    sRun.pendingSeat = sRun.deferSeat = sRun.timerSeat = -1;
    sRun.stage = 0;
    sRun.music = 2;
    // Set before ReadScript, which reads it.
    sRun.renderTest = Port_EnvOn(Sw::RenderTest);
    ReadScript();
    S().fadeIn();

    TeamSel *ts = TagDraft_Rec();
    while (ts) {
        // 1: leave once faded out, unless an online room still settles a cancel.
        if (sRun.exit && S().fadeOutDone() &&
            (!sRun.keep || !sView.network || !sView.draftPending || sView.error))
            break;
        // 2
        S().beginFrame();
        S().updateFaceLoad();
        S().updateStageLoad();
        S().padUpdate();
        S().sndUpdate();
        S().fadeUpdate();
        // The network is polled once and the view read straight after, so the phase steps below
        // start from the newest state.
        R().poll();
        TagDraft_Refresh();
        // 3
        if (sView.phase == kTagPhaseSelect) SelectPhase(ts);
        else OtherPhase();
        // 4
        // Back and select work from the end of the fade-in even when no turn has started the chips.
        const int live4 = S().fadeInDone();
        if (live4) {
            // The clock starts once per seat, and only when the chips have started and the fade-in
            // is over, so loading time is not taken from the player.
            if (sRun.turn && (ts->flags & kTsChipsStarted) && sRun.timerSeat != sRun.seat) {
                sTagTurnStarted = R().millis();
                sRun.timerSeat = sRun.seat;
                // The countdown is used only in an online room without the V2 rules, the same
                // condition as in step 8.
                sTagTurnSeconds = sView.network && !sView.offlineMode && !sView.rulesV2 ? 60 : 0;
            }
            // Replays the back press that HandleBack put off while the choice was pending;
            // HandleBack sees it below in this same frame.
            if (sRun.deferSeat >= 0 && TagDraft_SeatConfirmed(sRun.deferSeat)) {
                gPad[0].gamePressed |= kGameTriangle;
                sRun.deferSeat = -1;
            }
            ScriptPads(ts);
            if (!sRun.exit) HandleBack(ts);
        }
        // 5: the turn's side reads the local pad; the other side reads nothing.
        Pad saved[2];
        // Saved after the scripted presses and after HandleBack, so the copy has the added presses
        // and lacks the consumed ones.
        std::memcpy(saved, gPad, sizeof saved);
        for (Pad &p : gPad) p.held = p.pressed = p.repeat = p.gameHeld = p.gamePressed = p.gameRepeat = 0;
        const int localTurn = sRun.turn && !sRun.exit;
        if (localTurn) {
            // The side's input reads the pad with the side's number: a seat in team 1 gets the
            // local pad's state in gPad[1].
            gPad[sRun.team] = saved[TurnPad()];
            // Without custom sets there is just plate 0 to choose, and this is enforced again in
            // every frame of the turn.
            if (!sView.offlineCustom) {
                SideOf(ts, sRun.team).member[sRun.slot].plate = 0;
                ts->plateCount[sRun.team] = 1;
            }
        }
        // 6
        S().update();
        if (localTurn && live4 && (ts->flags & kTsChipsStarted)) {
            TeamSelSide &sd = SideOf(ts, sRun.team);
            // Taken before the input, because a finished choice is recognised by what the input
            // changed.
            const s32 countBefore = sd.memberCount, stateBefore = sd.state;
            s32 result = 1;
            S().input(&result);
            // 7
            if (ChoiceCompleted(sd, countBefore, stateBefore)) SendChoice(ts);
        }
        // 8
        if (sRun.turn && !sRun.exit && sRun.timerSeat == sRun.seat && sView.network && !sView.offlineMode &&
            !sView.rulesV2) {
            const u32 elapsed = R().millis() - sTagTurnStarted;
            // The seconds are rounded up: 0 ms shows 60, 1000 ms shows 59 and 59999 ms still shows
            // 1, so 0 does not appear before the time is up.
            if (elapsed >= kTurnMillis) AutoConfirm(elapsed);
            else sTagTurnSeconds = static_cast<s32>((kTurnMillis + 999 - elapsed) / 1000);
        }
        // 9
        if (sTagTransition > 0 && --sTagTransition == 0) TagDraft_OpenMap();
        // 10
        if ((ts->flags & kTsMapOpen) && !sRun.exit) {
            // Step 5 blanked the pads, so pad 0 is given back for the map, whichever seat chose
            // last.
            gPad[0] = saved[0];
            // An online guest does not steer the map: it applies the room's arena, while the host
            // publishes its own after reading the input.
            const int guest = sView.network && !sView.offlineMode && !sView.host;
            if (guest) {
                TagDraft_ApplyArena();
            } else {
                s32 result = 1;
                S().input(&result);
                if (sView.network && !sView.offlineMode) TagDraft_PublishArena();
            }
            if ((ts->flags & kTsBattleChosen) && !sRun.launch) ChooseBattle(ts);
        }
        // 11
        std::memcpy(gPad, saved, sizeof saved);
        S().draw();
        S().fontFlush();
        if (!(ts->flags & kTsMapOpen)) TagDraft_DrawHeader();
        S().fadeDraw();
        S().endFrame();
    }

    // Exit: no request may be outstanding when the screen frees its buffers.
    S().idleLoaders();
    S().term();
    S().dmaReset();
    sTagFacesHidden = 0;
    sTagSelectActive = 0;
    s32 result = 0;
    if (sRun.configure) {
        // The arena is passed on before the battle is configured. If configuring fails, the result
        // stays 0 and the draft ends as if no battle had been chosen.
        R().setArena(sRun.stage, sRun.music);
        result = R().configureLocal() ? 1 : 0;
    }
    // With a battle on the way the room stays open, whatever keep says.
    if (!result && !sRun.keep) R().close();
    if (!result && sRun.renderTest) TEST_LINE(TagSelectReturned, R().phase(), sRun.keep);
    // Put back after configureLocal, which therefore still ran with the draft's progress and the
    // unlocked save.
    if (prog && backup.haveProgress) {
        std::memcpy(prog->team, backup.team, sizeof backup.team);
        prog->players = backup.players;
        prog->battleType = backup.battleType;
    }
    // There is no return between the unlock and this line, so every way out of the loop restores
    // the save before the copy is freed.
    std::memcpy(live, Port_Ptr<u8>(copyAddr), kSaveDataSize);
    Heap_Free(copyAddr);
    return result;
}
