// The single-fighter versus select: the frame loop, each side's pick (fighter, form or custom
// fighter, item set, costume), the stage and music select, and the hand-off to the battle.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle_work.h"
#include "char_sel_private.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "maths/rand.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/select/item_panel.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/netplay/net_session.h"
#include "sys/file.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {
// ClipGoto kinds.
constexpr int kGridChip = 0, kFormChip = 1, kItemPlate = 2, kColorPlate = 5, kCustomChip = 6, kStageChip = 8;
// Frames that a fighter drawn by Random stays on show in a net session before DoneInput may open
// the stage select.
constexpr int kRevealFrames = 36;
constexpr int kLeaveFrames = 60;
constexpr f32 kFullHealth = F32(0x42C80000);  // 100.0
// Random-stage draws before the list is walked in order instead.
constexpr int kRandomStageDraws = 64;

CharSel *C() { return CharSel_Get(); }
// The mask keeps the index at 0 or 1 for whatever side number comes in.
CharSelSide &S(int side) { return C()->sideData[side & 1]; }
void Se(int mask, int id) { CharSel_Se(mask, id); }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Clip layout: flash[0] is the main clip, 1 and 2 are the chips of sides 0 and 1, and 3 and 4
// their plates. The helpers below add the side to 1 or 3 accordingly.
void ChipTo(int side, int kind, const char *label) { CharSel_ClipGoto(1 + (side & 1), side, kind, label); }
void PlateTo(int side, int kind, const char *label) { CharSel_ClipGoto(3 + (side & 1), side, kind, label); }
void ChipOn(int side, int kind) { ChipTo(side, kind, "fl_on_start"); }
void ChipOff(int side, int kind) { ChipTo(side, kind, "fl_off_start"); }
void ChipClip(int side, const char *label) { Flash_GotoLabel(&C()->flash[1 + (side & 1)], label, 1); }
void PlateClip(int side, const char *label) { Flash_GotoLabel(&C()->flash[3 + (side & 1)], label, 1); }
void MainClip(const char *label) { Flash_GotoLabel(&C()->flash[0], label, 1); }
void StageChip(const char *label) { CharSel_ClipGoto(0, 0, kStageChip, label); }

// chara is the fighter on show and changes with the cursor, while picked is set in FinishPick. The
// request is served by the face loader that CharSel_Run updates once a frame.
void Face(int side, s32 chara) {
    S(side).chara = chara;
    CharSel_RequestFace(side);
}

const ChrGridCell &Cell(int side) {
    const CharSelSide &s = S(side);
    // Seven cells to a row: row 2, column 3 is cell 17. The clamp keeps a stray cursor within the
    // 165 cells.
    return C()->grid[side & 1][Clamp(s.row * 7 + s.col, 0, 164)];
}
const ChrGridCell &CustomCell(int side) {
    const CharSelSide &s = S(side);
    // Row and column are clamped one by one, giving cells 0 to 13, so a column that is too large
    // cannot slip into the next row.
    return C()->custom[side & 1][Clamp(s.customRow, 0, 1) * 7 + Clamp(s.customCol, 0, 6)];
}
s32 ChipAt(int side, int i) { return S(side).chip[Clamp(i, 0, 6)]; }

// The main or custom grid's chips shown for the side's row, with the face under its cursor.
void ShowGrid(int side) {
    ChipOn(side, kGridChip);
    // The chips are set before the face is asked for, because the face is taken from the side's
    // chip list.
    CharSel_SetRowChips(side);
    Face(side, ChipAt(side, S(side).col));
}
void ShowCustomGrid(int side) {
    ChipOn(side, kCustomChip);
    CharSel_SetCustomChips(side);
    Face(side, ChipAt(side, S(side).customCol));
}

// The side's chips play `label` under the mask and the cursor's chip of `kind` goes out.
void ChipsLeave(int side, const char *label, int kind) {
    ChipClip(side, label);
    S(side).mask = 1;
    ChipOff(side, kind);
}

// Left or right along a grid row (the main grid or the custom one): the face follows the cursor.
void GridAcross(int side, int kind, const ChrGridCell *grid, s32 *col, s32 row, bool left) {
    // The clip call gets no cursor position, so the old chip has to go out before the move and the
    // new one come on after it. The cursor is passed by pointer so that both grids can share this.
    ChipOff(side, kind);
    if (left) ChrGrid_MoveLeft(grid, col, row);
    else ChrGrid_MoveRight(grid, col, row);
    ChipOn(side, kind);
    Face(side, ChipAt(side, *col));
    Se(2, 0);
}

// Up or down a grid of `rows` rows: the chips reel to the new row.
void GridReel(int side, int kind, const ChrGridCell *grid, s32 *col, s32 *row, int rows, bool up, void (*show)(int)) {
    // The reel runs against the cursor: moving up plays fl_reel_down. The grid's own show function
    // then lights the new chip, refills the row and asks for the face.
    ChipsLeave(side, up ? "fl_reel_down" : "fl_reel_up", kind);
    if (up) ChrGrid_MoveUp(grid, col, row, rows);
    else ChrGrid_MoveDown(grid, col, row, rows);
    show(side);
    Se(2, up ? 2 : 1);
}

// A fighter with forms was confirmed on the grid of chip `kind`: its form row opens.
void OpenFormRow(int side, int kind, s32 formCount, void (*setChips)(int)) {
    CharSelSide &s = S(side);
    s.flags |= kCharSelSideForm;
    // The form cursor may be left over from a fighter with more forms, so one outside this
    // fighter's count starts at 0.
    if (s.form < 0 || s.form >= formCount) s.form = 0;
    ChipsLeave(side, "fl_form", kind);
    ChipOn(side, kFormChip);
    // The main grid and the custom grid fill the form chips from different places, hence the
    // callback. It has to run before Face reads the chip under the form cursor.
    setChips(side);
    Face(side, ChipAt(side, s.form));
    s.state = kCharSelFormRow;
    Se(2, 41);
}

// Meant for steps of one: with 4 entries, -1 becomes 3 and 4 becomes 0. An empty list gives 0, so
// callers still have to check the count before they index.
int Wrap(int v, int count) {
    if (count <= 0) return 0;
    if (v < 0) return count - 1;
    if (v >= count) return 0;
    return v;
}

// Where a side's pick is kept between visits, or null without a progress record. StorePicks copies
// the leading part of CharSelSide here, so the two structures must start with the same layout.
CharSelPick *ProgressPick(int side) {
    ViewProgress *p = gProgress.get();
    if (!p) return nullptr;
    return reinterpret_cast<CharSelPick *>(side ? &p->unk530[0] : &p->unk440[0]);
}

// Back to the level the side's pick was made at: form row, custom row or the grid.
void Resume(int side) {
    CharSelSide &s = S(side);
    ChipClip(side, "fl_in");
    // The form flag is tested first because a custom fighter with forms has both flags set, and
    // the form row is the deeper level.
    if (s.flags & kCharSelSideForm) {
        ChipOn(side, kFormChip);
        s.state = kCharSelFormRow;
    } else if (s.flags & kCharSelSideCustom) {
        ChipOn(side, kCustomChip);
        s.state = kCharSelCustomGrid;
    } else {
        ChipOn(side, kGridChip);
        s.state = kCharSelGrid;
    }
}

void ItemPlateOn(int side) { PlateTo(side, kItemPlate, "fl_on_start"); }

// The item set the pick takes: none for plate 0, the custom fighter's record, or the chosen saved
// set of the grid slot. Slots and set numbers come from the card and the grid: clamped.
void TakeItems(int side, int slot, bool custom) {
    CharSelSide &s = S(side);
    memset(&s.items, 0, sizeof s.items);
    const SaveData *save = gSaveData.get();
    if (s.customPlate <= 0 || !save) return;
    if (custom) {
        // Row 1, column 2 of the custom grid is record 9. Here the plate number does not matter
        // beyond being above 0, since a custom fighter has one item set.
        const int rec = s.customRow * 7 + s.customCol;
        if (rec >= 0 && rec < kSaveRecCount) memcpy(&s.items, save->rec[rec].unk0, sizeof s.items);
    } else if (slot >= 0 && slot < kSaveCustomCount) {
        // Plates 1 to 3 stand for sets 0 to 2.
        memcpy(&s.items, save->custom[slot].item[Clamp(s.customPlate - 1, 0, 2)], sizeof s.items);
    }
}

// Confirms the costume and with it the whole pick. The fighter comes from the chip under the form
// or custom cursor, from the random draw or from the grid cell, and the items are taken after that
// is settled.
void FinishPick(int side) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    int slot = s.row * 7 + s.col;
    const bool custom = (s.flags & kCharSelSideCustom) || Cell(side).id == kChrCellCustom;
    s32 drawn = -1;
    if (!(s.flags & (kCharSelSideForm | kCharSelSideCustom)) && Cell(side).id == kChrCellRandom) {
        // The draw comes before any clip or state change, so a failed one leaves the side in the
        // costume step with just a sound. It is also handed the slot, so that TakeItems can use
        // the drawn fighter's sets and not those of the Random cell.
        drawn = ChrGrid_Random(c->grid[side & 1], c->cellCount[side & 1], side, nullptr, &slot);
        if (drawn < 0) {
            Se(1, 7);
            return;
        }
    }
    s.mask = 0;
    PlateClip(side, "fl_color_ok");
    ChipClip(side, "fl_out");
    PlateTo(side, kColorPlate, "fl_ok");
    PlateTo(side, kItemPlate, "fl_off_start");
    if (s.flags & kCharSelSideForm) {
        s.picked = ChipAt(side, s.form);
        ChipOff(side, kFormChip);
    } else if (s.flags & kCharSelSideCustom) {
        s.picked = ChipAt(side, s.customCol);
        ChipOff(side, kCustomChip);
    } else {
        if (drawn >= 0) {
            s.picked = drawn;
            // In a net session the drawn fighter's face is shown for a while; otherwise the face
            // stays as it was.
            if (Port_NetSession()) {
                s.randomRevealFrames = kRevealFrames;
                Face(side, drawn);
            }
        } else {
            s.picked = Cell(side).id;
        }
        ChipOff(side, kGridChip);
    }
    TakeItems(side, slot, custom);
    s.state = kCharSelDone;
    Se(1, 1);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(VersusSelectPicked, side & 1, s.picked);
    // With one pad choosing both sides, the first finished pick passes the turn to side 1. The
    // test on turn keeps this from happening again when side 1 finishes.
    if (c->players != 1 && c->turn == 0) {
        c->turn = 1;
        ChipOn(1, kGridChip);
        S(1).state = kCharSelGrid;
    }
}

void OpenStageSelect() {
    CharSel *c = C();
    CharSelStage &st = c->stageData;
    MainClip("fl_map");
    IconWin_Open();
    const s32 *ids = Port_Ptr<s32>(c->stageIds);
    // The row count is capped by the size of the list, so the search for the Random entry stays
    // inside it.
    const int n = c->stageRows * 6 < kCharSelStageListMax ? c->stageRows * 6 : kCharSelStageListMax;
    for (int i = 0; i < n; i++)
        if (ids[i] == kStgRandom) {
            // Six stages to a row: entry 14 is column 2, row 2.
            st.col = i % 6;
            st.row = i / 6;
            break;
        }
    st.stage = kStgRandom;
    CharSel_SetStageChips();
    CharSel_RequestStage();
    StageChip("fl_on_start");
    // From here CharSel_Input sends pad 0 to the stage select and the sides get no input until the
    // flag is cleared.
    c->flags |= kCharSelStageOpen;
    st.state = kCharSelStageGrid;
    c->faceMask = 1;
}

// Moves the stage cursor, accepts a stage, opens the music list or goes back to the fighters. One
// branch runs per frame, and directions come before buttons.
void StageGridInput(u32 rep, u32 press) {
    CharSel *c = C();
    CharSelStage &st = c->stageData;
    const s32 *ids = Port_Ptr<s32>(c->stageIds);
    const int maxRow = kCharSelStageListMax / 6 - 1;
    if (rep & (kGameLeft | kGameRight)) {
        StageChip("fl_off_start");
        if (rep & kGameLeft) StgGrid_MoveLeft(ids, &st.col, st.row);
        else StgGrid_MoveRight(ids, &st.col, st.row);
        StageChip("fl_on_start");
        // The extra column is the way into the music list and not a stage, so the chosen stage
        // stays as it is while the cursor is there.
        if (st.col != kStgGridExtra) {
            st.stage = ids[Clamp(st.row, 0, maxRow) * 6 + Clamp(st.col, 0, 5)];
            CharSel_RequestStage();
        }
        Se(2, 0);
    } else if ((rep & (kGameUp | kGameDown)) && st.col != kStgGridExtra && c->stageRows >= 2) {
        const bool up = rep & kGameUp;
        MainClip(up ? "fl_reel_down" : "fl_reel_up");
        st.mask = 1;
        StageChip("fl_off_start");
        // Limits movement to rows the stage list can hold, in line with the clamp used to read it.
        const int rows = c->stageRows < maxRow + 1 ? c->stageRows : maxRow + 1;
        if (up) StgGrid_MoveUp(ids, &st.col, &st.row, rows);
        else StgGrid_MoveDown(ids, &st.col, &st.row, rows);
        StageChip("fl_on_start");
        CharSel_SetStageChips();
        st.stage = ids[Clamp(st.row, 0, maxRow) * 6 + Clamp(st.col, 0, 5)];
        CharSel_RequestStage();
        Se(2, up ? 2 : 1);
    } else if (press & kGameCross) {
        st.mask = 0;
        StageChip("fl_ok");
        if (st.col == kStgGridExtra) {
            MainClip("fl_bgm");
            IconWin_SetIcon(1);
            // The list opens on the accepted track, so browsing starts from what is set now.
            st.bgm = st.bgmPlaying;
            st.state = kCharSelMusicList;
        } else {
            MainClip("fl_vs");
            IconWin_Close();
            c->faceMask = 0;
            // The leaving flag makes CharSel_Run stop taking input and count the timer down before
            // it fades out.
            c->flags |= kCharSelStageDone | kCharSelLeaving;
            c->timer = kLeaveFrames;
        }
        Se(1, 1);
    } else if (press & kGameTriangle) {
        st.mask = 0;
        c->flags &= ~kCharSelStageOpen;
        MainClip("fl_map_cansel");
        IconWin_Close();
        StageChip("fl_off_start");
        // With two pads both sides return to their picks. With one pad just side 1 does, being the
        // last to choose; side 0 stays done and can be reached by going back from the grid.
        const int first = c->players == 1 ? 0 : 1;
        for (int side = first; side < 2; side++) {
            Resume(side);
            CharSelSide &s = S(side);
            // In a net session the drawn fighter replaced the Random face, so on a return to the
            // Random cell that face is put back.
            if (c->players == 1 && Port_NetSession() && s.state == kCharSelGrid && Cell(side).id == kChrCellRandom &&
                s.chara != kChrCellRandom)
                Face(side, kChrCellRandom);
        }
        Se(1, 2);
    }
}


// st.bgm is the list cursor and st.bgmPlaying the accepted entry. Cross copies the cursor over,
// Triangle puts the cursor back.
void MusicInput(u32 rep, u32 press) {
    CharSel *c = C();
    CharSelStage &st = c->stageData;
    const s32 *ids = Port_Ptr<s32>(c->bgmIds);
    if (rep & (kGameUp | kGameDown)) {
        st.bgm = Wrap(st.bgm + ((rep & kGameUp) ? -1 : 1), c->bgmCount);
        Se(1, 0);
    } else if (press & kGameCross) {
        const int at = Clamp(st.bgm, 0, c->bgmCount > 0 ? c->bgmCount - 1 : 0);
        // An empty list or the kBgmRandomOptions entry is refused with a sound and the list stays
        // open. The count is tested first, so ids is not read when there are no entries.
        if (c->bgmCount <= 0 || ids[at] == kBgmRandomOptions) {
            Se(1, 7);
            return;
        }
        MainClip("fl_bgm_cansel");
        IconWin_SetIcon(0);
        StageChip("fl_on_start");
        st.bgmPlaying = at;
        // The random entry is accepted without starting a track; CharSel_HandOff chooses one
        // later.
        if (ids[at] != kBgmRandom) CharSel_N().bgmPlay(Bgm_FileOf(ids[at]));
        st.state = kCharSelStageGrid;
        Se(1, 1);
    } else if (press & kGameTriangle) {
        MainClip("fl_bgm_cansel");
        IconWin_SetIcon(0);
        StageChip("fl_on_start");
        st.bgm = st.bgmPlaying;
        st.state = kCharSelStageGrid;
        Se(1, 2);
    }
}

// The side picks the data and the pad is needed for the lobby check alone, as the two numbers can
// differ: with one pad, side 1 is played from pad 0.
void GridInput(int side, int pad, u32 rep, u32 press, int *running) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    const ChrGridCell *grid = c->grid[side & 1];
    if (rep & (kGameLeft | kGameRight)) {
        GridAcross(side, kGridChip, grid, &s.col, s.row, rep & kGameLeft);
    } else if ((rep & (kGameUp | kGameDown)) && c->rows[side & 1] >= 2) {
        GridReel(side, kGridChip, grid, &s.col, &s.row, c->rows[side & 1], rep & kGameUp, ShowGrid);
    } else if (press & kGameCross) {
        const ChrGridCell &cell = Cell(side);
        if (cell.id == kChrCellCustom) {
            if (c->customCount[side & 1] <= 0) {
                Se(1, 7);
                return;
            }
            ChrGrid_FixCursor(c->custom[side & 1], &s.customCol, &s.customRow, 2);
            s.flags |= kCharSelSideCustom;
            ChipsLeave(side, "fl_form", kGridChip);
            ShowCustomGrid(side);
            s.state = kCharSelCustomGrid;
            Se(2, 41);
        } else if (cell.id == kChrCellRandom) {
            PlateClip(side, "fl_custom_in");
            ChipTo(side, kGridChip, "fl_ok");
            // Four item plates: none and three saved sets. Random has no fighter yet whose
            // costumes could be counted, so it offers two colours and brings an older choice back
            // into that range.
            c->customRows[side & 1] = 4;
            c->colorCount[side & 1] = 2;
            if (s.colorPlate < 0 || s.colorPlate >= 2) s.colorPlate = 0;
            ItemPlateOn(side);
            s.state = kCharSelItemPlates;
            Se(1, 1);
        } else if (cell.formCount > 0) {
            OpenFormRow(side, kGridChip, cell.formCount, CharSel_SetCellFormChips);
        } else {
            PlateClip(side, "fl_custom_in");
            ChipTo(side, kGridChip, "fl_ok");
            c->customRows[side & 1] = 4;
            c->colorCount[side & 1] = ChrTbl_WrapCostume(s.chara, &s.colorPlate);
            ItemPlateOn(side);
            s.state = kCharSelItemPlates;
            Se(1, 1);
        }
    } else if (press & kGameTriangle) {
        // Triangle on the grid has two meanings. On the second turn of a single pad it reopens
        // side 0's pick; otherwise it leaves the screen, and running = 0 makes CharSel_Run return
        // without a hand-off.
        if (c->players != 1 && c->turn == 1) {
            ChipOff(1, kGridChip);
            c->turn = 0;
            Resume(0);
        } else if (!CharSel_PortLobbyHold(pad)) {
            ColorFade_StartOut(0, 0, 0, 20);
            *running = 0;
        }
        Se(1, 2);
    }
}

void ChosenPlates(int side) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    PlateClip(side, "fl_custom_in");
    if (s.flags & kCharSelSideCustom) {
        c->customRows[side & 1] = 2;
        // A custom fighter has two plates, none and its own record. The plate may still be 2 or 3
        // from an ordinary fighter, which would point past them.
        if (s.customPlate >= 2) s.customPlate = 0;
    } else {
        c->customRows[side & 1] = 4;
    }
    ItemPlateOn(side);
    c->colorCount[side & 1] = ChrTbl_WrapCostume(s.chara, &s.colorPlate);
    s.state = kCharSelItemPlates;
    Se(1, 1);
}

// Steps along the forms in the side's chip list. Cross goes on to the item plates, and Triangle
// returns to the grid the row was opened from.
void FormInput(int side, u32 rep, u32 press) {
    CharSelSide &s = S(side);
    if (rep & (kGameLeft | kGameRight)) {
        ChipOff(side, kFormChip);
        if (rep & kGameLeft) ChrGrid_PrevForm(s.chip, &s.form);
        else ChrGrid_NextForm(s.chip, &s.form);
        ChipOn(side, kFormChip);
        Face(side, ChipAt(side, s.form));
        Se(2, 0);
    } else if (press & kGameCross) {
        ChipTo(side, kFormChip, "fl_ok");
        ChosenPlates(side);
    } else if (press & kGameTriangle) {
        s.flags &= ~kCharSelSideForm;
        ChipsLeave(side, "fl_form", kFormChip);
        // The custom flag outlives the form row, which is how the way back to the right grid is
        // known.
        if (s.flags & kCharSelSideCustom) {
            ShowCustomGrid(side);
            s.state = kCharSelCustomGrid;
        } else {
            ShowGrid(side);
            s.state = kCharSelGrid;
        }
        Se(2, 41);
    }
}

// The counterpart of GridInput for the custom grid, which has two rows. Triangle clears the custom
// flag, so later steps read the main grid again.
void CustomInput(int side, u32 rep, u32 press) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    const ChrGridCell *custom = c->custom[side & 1];
    if (rep & (kGameLeft | kGameRight)) {
        GridAcross(side, kCustomChip, custom, &s.customCol, s.customRow, rep & kGameLeft);
    } else if (rep & (kGameUp | kGameDown)) {
        GridReel(side, kCustomChip, custom, &s.customCol, &s.customRow, 2, rep & kGameUp, ShowCustomGrid);
    } else if (press & kGameCross) {
        const ChrGridCell &cell = CustomCell(side);
        if (cell.formCount > 0) {
            OpenFormRow(side, kCustomChip, cell.formCount, CharSel_SetFormChips);
        } else {
            ChipTo(side, kCustomChip, "fl_ok");
            ChosenPlates(side);
        }
    } else if (press & kGameTriangle) {
        s.flags &= ~kCharSelSideCustom;
        ChipsLeave(side, "fl_form", kCustomChip);
        ShowGrid(side);
        s.state = kCharSelGrid;
        Se(2, 41);
    }
}

void ItemPlateInput(int side, u32 rep, u32 press) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    // The direction that opens the item panel is mirrored: right for side 0 and left for side 1.
    // It needs a plate above 0, since plate 0 has no items to show, and a cell other than Random,
    // which has no fighter yet.
    const u32 outward = (side & 1) ? kGameLeft : kGameRight;
    if (rep & (kGameUp | kGameDown)) {
        PlateTo(side, kItemPlate, "fl_off_start");
        s.customPlate = Wrap(s.customPlate + ((rep & kGameUp) ? -1 : 1), c->customRows[side & 1]);
        ItemPlateOn(side);
        Se(1, 0);
    } else if ((press & outward) && s.customPlate > 0 && Cell(side).id != kChrCellRandom) {
        PlateTo(side, kItemPlate, "fl_ok");
        if (Cell(side).id == kChrCellCustom)
            ItemPanel_SetChara(side, s.chara, s.customRow * 7 + s.customCol, 0, 1);
        else
            ItemPanel_SetChara(side, s.chara, s.row * 7 + s.col, s.customPlate - 1, 0);
        ItemPanel_Show(side);
        // While this flag is up CharSel_Input skips the other side, so one panel at most has
        // input.
        s.flags |= kCharSelSidePanel;
        s.state = kCharSelItemPanel;
    } else if (press & kGameCross) {
        PlateClip(side, "fl_color_in");
        PlateTo(side, kItemPlate, "fl_ok");
        PlateTo(side, kColorPlate, "fl_on_start");
        s.state = kCharSelCostume;
        Se(1, 1);
    } else if (press & kGameTriangle) {
        PlateClip(side, "fl_custom_cansel");
        PlateTo(side, kItemPlate, "fl_off_start");
        if (s.flags & kCharSelSideForm) {
            ChipOn(side, kFormChip);
            s.state = kCharSelFormRow;
        } else if (s.flags & kCharSelSideCustom) {
            ChipOn(side, kCustomChip);
            s.state = kCharSelCustomGrid;
        } else {
            ChipOn(side, kGridChip);
            s.state = kCharSelGrid;
        }
        Se(1, 2);
    }
}

void CostumeInput(int side, u32 rep, u32 press) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    if (rep & (kGameLeft | kGameRight)) {
        PlateTo(side, kColorPlate, "fl_off_start");
        // The count comes from the step that opened the plates; GridInput or ChosenPlates has to
        // set it before the costume step is reached.
        s.colorPlate = Wrap(s.colorPlate + ((rep & kGameLeft) ? -1 : 1), c->colorCount[side & 1]);
        PlateTo(side, kColorPlate, "fl_on_start");
        Se(1, 0);
    } else if (press & kGameCross) {
        FinishPick(side);
    } else if (press & kGameTriangle) {
        PlateClip(side, "fl_color_cansel");
        PlateTo(side, kColorPlate, "fl_off_start");
        ItemPlateOn(side);
        s.state = kCharSelItemPlates;
        Se(1, 2);
    }
}

// A finished side can go back as long as the other is still choosing. Once both are done and no
// reveal is running, the first side to get here opens the stage select, and the flag test stops
// the second from opening it again.
void DoneInput(int side, u32 press) {
    CharSel *c = C();
    CharSelSide &s = S(side);
    CharSelSide &o = S(side ^ 1);
    if ((press & kGameTriangle) && o.state != kCharSelDone) {
        ChipClip(side, "fl_in");
        ShowGrid(side);
        s.randomRevealFrames = 0;
        // Unlike Resume this starts over on the main grid, so both level flags are dropped;
        // otherwise a later pick would be read from the wrong row.
        s.flags &= ~(kCharSelSideForm | kCharSelSideCustom);
        s.state = kCharSelGrid;
        Se(1, 2);
    } else if (o.state == kCharSelDone && s.randomRevealFrames == 0 && o.randomRevealFrames == 0 &&
               !(c->flags & kCharSelStageOpen)) {
        OpenStageSelect();
    }
}

void SideInput(int side, int pad, int *running) {
    CharSelSide &s = S(side);
    const u32 rep = gPad[pad & 1].gameRepeat, press = gPad[pad & 1].gamePressed;
    switch (s.state) {
    case kCharSelGrid: GridInput(side, pad, rep, press, running); break;
    case kCharSelFormRow: FormInput(side, rep, press); break;
    case kCharSelItemPlates: ItemPlateInput(side, rep, press); break;
    case kCharSelItemPanel: {
        // A positive result is an item number plus one, so 3 opens the help for item 2. A negative
        // one closes the panel, and 0 leaves things as they are.
        const s32 r = ItemPanel_Input(side, pad);
        if (r > 0) {
            ItemHelp_Open();
            C()->itemInfo = r - 1;
            s.state = kCharSelItemHelp;
        } else if (r < 0) {
            ItemPanel_Hide(side);
            s.flags &= ~kCharSelSidePanel;
            ItemPlateOn(side);
            s.state = kCharSelItemPlates;
        }
        break;
    }
    case kCharSelItemHelp:
        if (press & (kGameCross | kGameTriangle)) {
            ItemHelp_Close();
            s.state = kCharSelItemPanel;
            Se(1, 2);
        }
        break;
    case kCharSelCostume: CostumeInput(side, rep, press); break;
    case kCharSelCustomGrid: CustomInput(side, rep, press); break;
    case kCharSelDone: DoneInput(side, press); break;
    // A state outside the list falls back to the grid, so the side cannot get stuck.
    default: s.state = kCharSelGrid; break;
    }
}

// Picks and cursors go back to the progress record for the next visit.
void StorePicks() {
    CharSel *c = C();
    ViewProgress *p = gProgress.get();
    if (!p) return;
    for (int side = 0; side < 2; side++) memcpy(ProgressPick(side), &c->sideData[side], sizeof(CharSelPick));
    // Cursor as a list index: row 2, column 3 is 15. The music below is kept as its id and not as
    // an index.
    p->unk628[0] = c->stageData.row * 6 + c->stageData.col;
    const s32 *ids = Port_Ptr<s32>(c->bgmIds);
    if (c->bgmCount > 0) p->unk628[1] = ids[Clamp(c->stageData.bgmPlaying, 0, c->bgmCount - 1)];
}

// Accepts 0 to 34 and 39 to 98, so 35 to 38 and anything outside are drawn again.
bool RandomStageOk(s32 id) { return (id >= 0 && id <= 34) || (id >= 39 && id <= 98); }
}  // namespace

// In a net session, returns 1 for a pad that is not the lobby owner's, which stops it from leaving
// the select with Triangle. A negative owner holds nobody back.
int CharSel_PortLobbyHold(int pad) {
    if (!Port_NetSession()) return 0;
    const int owner = Port_NetLobbyOwnerSide();
    return owner >= 0 && owner != pad;
}

void CharSel_Input(int *running) {
    CharSel *c = C();
    if (!c || !(c->flash[0].flags & kFlashInput)) return;
    // players == 1 means two pads, one for each side at the same time. Other values mean pad 0
    // works alone on the side that turn names.
    const int sides = c->players == 1 ? 2 : 1;
    if (!(c->flags & kCharSelChipsUp)) {
        for (int i = 0; i < sides; i++) ChipOn(i + c->turn, kGridChip);
        c->flags |= kCharSelChipsUp;
    }
    if (c->flags & kCharSelStageOpen) {
        const u32 rep = gPad[0].gameRepeat, press = gPad[0].gamePressed;
        if (c->stageData.state == kCharSelMusicList) MusicInput(rep, press);
        else StageGridInput(rep, press);
        return;
    }
    // A drawn fighter's reveal runs down for both sides, also the one the single pad left.
    for (CharSelSide &s : c->sideData)
        if (s.state == kCharSelDone && s.randomRevealFrames > 0) s.randomRevealFrames--;
    // The conditions are checked again before the second side, because the first may just have
    // opened the stage select or ended the screen.
    for (int i = 0; i < sides && !(c->flags & kCharSelStageOpen) && *running; i++) {
        const int side = (i + c->turn) & 1;
        if (S(side ^ 1).flags & kCharSelSidePanel) continue;
        SideInput(side, i, running);
    }
}

int CharSel_ResolveRandomStage(const s32 *ids, int count, int added) {
    // Without added stages the last entry is left out of the draw: a count of 40 gives a pool of
    // 39.
    const int pool = added ? count : count - 1;
    if (pool <= 0) return 0;
    for (int i = 0; i < kRandomStageDraws; i++) {
        const s32 id = ids[Rand_Range(static_cast<u32>(pool))];
        if (RandomStageOk(id)) return id;
    }
    // Bounded: a list with few playable stages would otherwise draw for ever.
    for (int i = 0; i < pool; i++)
        if (RandomStageOk(ids[i])) return ids[i];
    // Stage 0 is the answer when the pool is empty or holds nothing that RandomStageOk accepts.
    return 0;
}

// Turns the finished select into the battle setup: random stage and music are settled first, then
// the work is cleared and filled with the rule, both sides and their fighters, and closed with
// finish. It reads the select's data, so it has to run before CharSel_Term.
void CharSel_HandOff() {
    CharSel *c = C();
    if (!c) return;
    const CharSelNeighbours &n = CharSel_N();
    const ViewProgress *p = gProgress.get();
    const bool training = p && p->mode == 45;
    const s32 *stageIds = Port_Ptr<s32>(c->stageIds);
    int stage = c->stageData.stage;
    if (stage == kStgRandom) stage = CharSel_ResolveRandomStage(stageIds, c->stageCount, sPortStagesAdded);
    const s32 *bgmIds = Port_Ptr<s32>(c->bgmIds);
    int bgm = c->bgmCount > 0 ? bgmIds[Clamp(c->stageData.bgmPlaying, 0, c->bgmCount - 1)] : kBgmRandom;
    if (bgm == kBgmRandom) bgm = Krv_BgmRandom(c->bgmCount, bgmIds);
    s32 rule[6] = {};
    if (const SaveData *save = gSaveData.get()) memcpy(rule, save->rule, sizeof rule);

    n.clearWork();
    int cpuLevel;
    if (training) {
        n.setRule(0, 6, bgm, 0, 1, stage, 0);
        cpuLevel = -1;
    } else {
        static constexpr int kTime[5] = {1, 2, 3, 4, 0};
        // Settings 0 to 3 become 1 to 4, setting 4 becomes 0, and any other value becomes 5.
        const int time = rule[0] >= 0 && rule[0] <= 4 ? kTime[rule[0]] : 5;
        n.setRule(c->players == 1 ? 1 : 0, 0, bgm, time, rule[2], stage, rule[5] ^ 1);
        cpuLevel = CpuLevel_FromSetting(rule[1]);
    }
    // These are the values for one pad against the other side. Two pads give both sides control 0,
    // and players == 2 gives both sides control 2.
    int control[2] = {0, 2}, unk1FC[2] = {1, training ? 1 : rule[4] ^ 1};
    if (c->players == 1) {
        control[1] = 0;
        unk1FC[1] = 1;
    } else if (c->players == 2) {
        control[0] = 2;
        unk1FC[0] = rule[3] ^ 1;
    }
    for (int side = 0; side < 2; side++) n.setSide(side, control[side], side, 1, unk1FC[side], 1, 0, nullptr);
    for (int side = 0; side < 2; side++) {
        BattleItemSet items;
        memcpy(&items, &c->sideData[side].items, sizeof items);
        n.setMember(side, 0, c->sideData[side].picked, c->sideData[side].colorPlate, 0, cpuLevel, kFullHealth, &items);
    }
    n.finish();
}

// Runs the screen to its end and returns 1 if a battle was set up or 0 if the player backed out.
// Input is handled after the frame is drawn, so its effect shows in the next one.
int CharSel_Run(int section) {
    int running = 1;
    CharSel_Init(section);
    CharSel *c = C();
    if (!c) return 0;
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(VersusSelectOpened);
    ColorFade_StartIn(0, 0, 0, 20);
    bool leaving = false;
    for (;;) {
        Gfx_BeginFrame();
        CharSel_UpdateFaceLoad();
        CharSel_UpdateStageLoad();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        CharSel_Update();
        CharSel_Draw();
        Font_FlushAll();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        if (ColorFade_IsFadingOut()) {
            Bgm_FadeOutStep();
            // leaving is remembered because the fade ends before the loop may: once it is over,
            // the test below decides when to stop.
            leaving = true;
            continue;
        }
        if (leaving) {
            // Frames go on until at least one of the two loaders is idle; CharSel_StopLoaders
            // deals with the other.
            if (c->faceState == kCharSelLoadIdle || c->stageState == kCharSelLoadIdle) break;
            continue;
        }
        if (!(c->flags & kCharSelLeaving)) {
            CharSel_FixtureFrame();
            CharSel_Input(&running);
            // GridInput has already started the fade on this path, so marking the exit is enough.
            if (!running) leaving = true;
        } else if (c->timer-- <= 0) {
            // The timer is tested before it is lowered, so a start of 60 lets 60 frames pass and
            // the fade begins on the next.
            ColorFade_StartOut(0, 0, 0, 20);
            StorePicks();
            leaving = true;
        }
    }
    // The other loader may still have a request queued: cancel it and idle both before the
    // buffers are freed.
    CharSel_StopLoaders();
    if (running) {
        CharSel_HandOff();
        if (Port_EnvOn(Sw::RenderTest))
            TEST_LINE(VersusSelectHandedOff, c->sideData[0].picked, c->sideData[1].picked,
                      Battle_GetSetup()->rule.stage);
    }
    CharSel_Term();
    Dma_ResetBuffers();
    return running;
}
