// Team select input: each side's steps of building its team (fighter, form, item set, costume,
// team slot), then the stage map and the music list once both teams are ready.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/fade.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_win.h"
#include "menu/select/item_panel.h"
#include "menu/select/team_sel.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {

// Clips: 0 main, 1 + side team panel, 3 + side grid panel, 5 + side plate panel.
constexpr int kMain = 0;
int TeamClip(int side) { return 1 + side; }
int GridClip(int side) { return 3 + side; }
int PlateClip(int side) { return 5 + side; }

// No helper below checks this pointer, so each relies on the null test that TeamSel_Input makes
// before it calls into them.
TeamSel *T() { return gTeamSel.get(); }
void Se(int mask, int id) { TeamSel_Neighbours().playSe(mask, id); }
void Refuse() { Se(1, 7); }
void Label(int clip, const char *label) { TeamSel_Neighbours().gotoLabel(&T()->flash[clip], label); }
bool Tp() { return T()->battleType == 2; }

// Points into the live team data, so cursor, form, plate and colour changes reach the member at
// once. The copy TeamState puts in backup is what undoes them.
TsMember *Cur(int side) { return &T()->sideData[side].member[TeamSel_CurSlot(side)]; }

// Returns null for a cursor outside the filled cells. The column is tested apart from the index
// because a negative column on a later row would still give a valid index, one belonging to the
// row before.
const TsCell *GridCell(int side, s32 col, s32 row) {
    TeamSel *t = T();
    const int i = row * kChrGridCols + col;
    if (col < 0 || i < 0 || i >= t->cellCount[side] || i >= kTsGridCells) return nullptr;
    return &t->grid[side][i];
}
const TsCell *CustomCell(int side, s32 col, s32 row) {
    const int i = row * kChrGridCols + col;
    if (col < 0 || i < 0 || i >= kChrGridCustomCells) return nullptr;
    return &T()->custom[side][i];
}
// An off-grid cursor reads as filler, so callers can compare ids without a null test.
s32 CellId(int side) {
    const TsMember *m = Cur(side);
    const TsCell *c = GridCell(side, m->col, m->row);
    return c ? c->id : kChrCellFiller;
}
// Reads whatever the last chip-setting call put in the first chip row: a grid row, a custom row or
// a list of forms. The same index therefore means different fighters in different steps, and the
// chips must be set before this is called.
s32 Chip(int side, s32 i) { return (i >= 0 && i < 7) ? T()->sideData[side].chip[0][i] : kChrCellFiller; }

void Show(int side, s32 chara) {
    T()->sideData[side].chara = chara;
    TeamSel_RequestFace(side);
}

// Pads that edit this frame: one pad edits both sides in turn (players 0 and 2).
int PadCount() {
    // Indexed by players: 0 gives one pad, 1 gives two, 2 gives one. Other values give 0, so the
    // side loop in TeamSel_Input does nothing.
    static constexpr int kPads[3] = {1, 2, 1};
    const s32 p = T()->players;
    return (p >= 0 && p <= 2) ? kPads[p] : 0;
}
bool OnePad() { return PadCount() == 1; }

// ---- plate step ----

void EnterPlates(int side, int plates, s32 fighter) {
    TeamSel *t = T();
    TsMember *m = Cur(side);
    t->plateCount[side] = plates;
    // The plate number survives from an earlier pick and may not fit the new count. Plate 3 kept
    // from a four-plate fighter becomes 0 when only two plates are offered.
    if (m->plate >= plates || m->plate < 0) m->plate = 0;
    TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_on_start");
    // The member's colour goes in by pointer along with the fighter, and the returned count is the
    // modulus CostumeState steps with.
    t->colorCount[side] = ChrTbl_WrapCostume(fighter, &m->color);
    t->sideData[side].state = kTsPlate;
    Se(1, 1);
}

// The form flag is tested first because both flags are set when a custom fighter has forms, and
// the chips then hold the forms, not the custom row. With neither flag set the grid cell itself is
// the fighter.
s32 PickedFighter(int side) {
    const TeamSelSide *s = &T()->sideData[side];
    const TsMember *m = Cur(side);
    if (s->flags & kTsFormChoice) return Chip(side, m->form);
    if (s->flags & kTsFromCustom) return Chip(side, m->customCol);
    return CellId(side);
}

// ---- side states ----

void GridState(int side, u32 press, u32 repeat, s32 *result) {
    // Handles one action per frame, since every branch returns. Moves read the repeating buttons,
    // while confirm and cancel need a fresh press, so holding Cross can't run through several
    // steps.
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    TsMember *m = Cur(side);
    const TsCell *grid = t->grid[side];
    if (repeat & (kGameLeft | kGameRight)) {
        TeamSel_ClipGoto(GridClip(side), side, 0, "fl_off_start");
        if (repeat & kGameLeft) ChrGrid_MoveLeft(grid, &m->col, m->row);
        else ChrGrid_MoveRight(grid, &m->col, m->row);
        TeamSel_ClipGoto(GridClip(side), side, 0, "fl_on_start");
        Show(side, CellId(side));
        Se(2, 0);
        return;
    }
    // With a single row there is nothing to scroll to, so up and down fall through to the button
    // tests.
    if ((repeat & (kGameUp | kGameDown)) && t->rows[side] >= 2) {
        const bool up = repeat & kGameUp;
        Label(GridClip(side), up ? "fl_reel_down" : "fl_reel_up");
        s->mask = 1;
        TeamSel_ClipGoto(GridClip(side), side, 0, "fl_off_start");
        if (up) ChrGrid_MoveUp(grid, &m->col, &m->row, t->rows[side]);
        else ChrGrid_MoveDown(grid, &m->col, &m->row, t->rows[side]);
        TeamSel_ClipGoto(GridClip(side), side, 0, "fl_on_start");
        // The row has changed, so the visible chips must be refilled. Left and right stay in the
        // same row and skip this.
        TeamSel_SetChips(side);
        Show(side, CellId(side));
        Se(2, up ? 2 : 1);
        return;
    }
    if (press & kGameCross) {
        const s32 id = CellId(side);
        // The custom cell leads to a second grid and is refused when the side has no custom
        // entries.
        if (id == kChrCellCustom) {
            if (t->customCount[side] <= 0) return Refuse();
            // The stored custom cursor is put right against the current custom cells before the
            // chips and the face are taken from it.
            ChrGrid_FixCursor(t->custom[side], &m->customCol, &m->customRow, 2);
            // This flag outlives the custom grid: the form, plate and costume steps read it to
            // find the fighter, the plate count, the item source and the way back.
            s->flags |= kTsFromCustom;
            Label(GridClip(side), "fl_form");
            s->mask = 1;
            TeamSel_SetCustomChips(side);
            Show(side, Chip(side, m->customCol));
            s->state = kTsCustomGrid;
            Se(2, 41);
            return;
        }
        // The random cell skips the cost and free-fighter tests because no fighter is known yet;
        // CostumeState draws one when the costume is confirmed. For the same reason the colour
        // count is a fixed 2 and doesn't come from the costume table.
        if (id == kChrCellRandom) {
            Label(PlateClip(side), "fl_custom_in");
            TeamSel_ClipGoto(GridClip(side), side, 0, "fl_ok");
            t->plateCount[side] = Tp() ? 1 : 4;
            if (m->plate >= t->plateCount[side] || m->plate < 0) m->plate = 0;
            t->colorCount[side] = 2;
            if (m->color >= 2 || m->color < 0) m->color = 0;
            TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_on_start");
            s->state = kTsPlate;
            Se(1, 1);
            return;
        }
        if (!TeamSel_FitsDp(side, id)) return Refuse();
        const TsCell *cell = GridCell(side, m->col, m->row);
        // A cell with forms goes to the form step first. The free-fighter test waits until then,
        // because it needs the id of the form that is picked.
        if (cell && cell->formCount > 0) {
            s->flags |= kTsFormChoice;
            if (m->form >= cell->formCount || m->form < 0) m->form = 0;
            Label(GridClip(side), "fl_form");
            TeamSel_SetGridFormChips(side);
            Show(side, Chip(side, m->form));
            s->state = kTsForm;
            Se(2, 41);
            return;
        }
        if (!TeamSel_IsCharaFree(side, id)) return Refuse();
        Label(PlateClip(side), "fl_custom_in");
        TeamSel_ClipGoto(GridClip(side), side, 0, "fl_ok");
        // Four plates are plate 0, which leaves the items empty, and plates 1 to 3 for the three
        // saved sets. Battle type 2 offers plate 0 alone, so its members carry no set.
        EnterPlates(side, Tp() ? 1 : 4, id);
        return;
    }
    if (press & kGameTriangle) {
        s->mask = 0;
        // Going back depends on the team. With members, the edit is dropped and the slot gets its
        // backup; with none, a lone pad on side 1 returns to side 0's team; otherwise the screen
        // starts to fade out.
        if (s->memberCount > 0) {
            Label(GridClip(side), "fl_out");
            Label(TeamClip(side), "fl_in");
            *Cur(side) = t->backup[side];
            // Must follow the restore, so that the face shown is the one from before the edit.
            Show(side, Cur(side)->chara);
            TeamSel_SumCost(side, 0);
            s->state = kTsTeam;
        } else if (OnePad() && t->base == 1) {
            t->base = 0;
            Label(TeamClip(0), "fl_fast_in");
            t->sideData[0].state = kTsTeam;
        } else {
            // Only this path writes the caller's result, which tells it that the player has backed
            // out of the screen.
            ColorFade_StartOut(0, 0, 0, 20);
            *result = 0;
        }
        Se(1, 2);
    }
}

void FormState(int side, u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    TsMember *m = Cur(side);
    if (repeat & (kGameLeft | kGameRight)) {
        TeamSel_ClipGoto(GridClip(side), side, 1, "fl_off_start");
        // The form is stepped along the chip row, so the row must still hold the forms that were
        // set on entry to this step.
        if (repeat & kGameLeft) ChrGrid_PrevForm(s->chip[0], &m->form);
        else ChrGrid_NextForm(s->chip[0], &m->form);
        TeamSel_ClipGoto(GridClip(side), side, 1, "fl_on_start");
        Show(side, Chip(side, m->form));
        Se(2, 0);
        return;
    }
    if (press & kGameCross) {
        const s32 f = Chip(side, m->form);
        // Each form is tested with its own cost, and an exact fit passes: with a limit of 1000 and
        // 700 spent, a form costing 300 is accepted and one costing 400 is refused. The random and
        // custom ids skip this test.
        if (Tp() && f != kChrCellRandom && f != kChrCellCustom && t->dpMax < s->cost + ChrTbl_GetCost(f))
            return Refuse();
        if (!TeamSel_IsCharaFree(side, f)) return Refuse();
        Label(PlateClip(side), "fl_custom_in");
        TeamSel_ClipGoto(GridClip(side), side, 1, "fl_ok");
        // A custom fighter gets two plates, no items or its own record, where a grid fighter gets
        // four.
        EnterPlates(side, Tp() ? 1 : ((s->flags & kTsFromCustom) ? 2 : 4), f);
        return;
    }
    if (press & kGameTriangle) {
        // Only the form flag is dropped. The custom flag is kept and decides which grid, and which
        // set of chips, the player returns to.
        s->flags &= ~kTsFormChoice;
        Label(GridClip(side), "fl_form");
        if (s->flags & kTsFromCustom) {
            TeamSel_SetCustomChips(side);
            Show(side, Chip(side, m->customCol));
            s->state = kTsCustomGrid;
        } else {
            TeamSel_SetChips(side);
            Show(side, CellId(side));
            s->state = kTsGrid;
        }
        Se(2, 41);
    }
}

void PlateState(int side, int pad, u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    TsMember *m = Cur(side);
    const s32 plates = t->plateCount[side];
    if ((repeat & (kGameUp | kGameDown)) && plates >= 2) {
        TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_off_start");
        // Adding the count before the modulo keeps the step up from going negative: with four
        // plates, up from 0 gives (0 + 3) % 4 = 3, and down from 3 gives 0.
        m->plate = (repeat & kGameUp) ? (m->plate + plates - 1) % plates : (m->plate + 1) % plates;
        TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_on_start");
        Se(1, 0);
        return;
    }
    // The item panel opens with Right on side 0 and with Left on side 1.
    const u32 toward = side == 0 ? kGameRight : kGameLeft;
    (void)pad;
    // Plate 0 stands for no items and a random pick has no fighter yet, so neither has a set to
    // show.
    if ((press & toward) && m->plate >= 1 && CellId(side) != kChrCellRandom) {
        TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_ok");
        // A custom fighter is looked up by its record index. A grid fighter needs its cell index
        // and a set number, which is the plate less one because plate 0 holds no set.
        if (s->flags & kTsFromCustom)
            ItemPanel_SetChara(side, s->chara, m->customCol + m->customRow * kChrGridCols, 0, 1);
        else
            ItemPanel_SetChara(side, s->chara, m->col + m->row * kChrGridCols, m->plate - 1, 0);
        ItemPanel_Show(side);
        // While this is set, TeamSel_Input skips the other side. It stays set through the help
        // window and is cleared when the panel closes.
        s->flags |= kTsPanelOpen;
        s->state = kTsItemPanel;
        return;
    }
    if (press & kGameCross) {
        Label(PlateClip(side), "fl_color_in");
        TeamSel_ClipGoto(PlateClip(side), side, 5, "fl_on_start");
        s->state = kTsCostume;
        Se(1, 1);
        return;
    }
    if (press & kGameTriangle) {
        Label(PlateClip(side), "fl_custom_cansel");
        TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_off_start");
        // Returns to the step the plates were entered from. The form flag goes first since a
        // custom fighter with forms has both flags set.
        if (s->flags & kTsFormChoice) {
            s->state = kTsForm;
            TeamSel_ClipGoto(GridClip(side), side, 1, "fl_on_start");
        } else if (s->flags & kTsFromCustom) {
            s->state = kTsCustomGrid;
            TeamSel_ClipGoto(GridClip(side), side, 7, "fl_on_start");
        } else {
            s->state = kTsGrid;
            TeamSel_ClipGoto(GridClip(side), side, 0, "fl_on_start");
        }
        Se(1, 2);
    }
}

// Fills the member's items from the save by value. They are cleared first, so plate 0, absent save
// data or an index out of range all leave an empty set.
void CopyItems(int side, TsMember *m) {
    memset(m->items, 0, sizeof m->items);
    if (m->plate <= 0 || !gSaveData) return;
    const SaveData *save = gSaveData.get();
    // A custom record holds one set, so any plate above 0 means that set and the plate number
    // isn't used further.
    if (T()->sideData[side].flags & kTsFromCustom) {
        const int rec = m->customRow * kChrGridCols + m->customCol;
        if (rec >= 0 && rec < kSaveRecCount) memcpy(m->items, save->rec[rec].unk0, sizeof m->items);
        return;
    }
    const int cell = m->col + m->row * kChrGridCols;
    // Plates 1 to 3 map to sets 0 to 2.
    const int set = m->plate - 1;
    // Cursors and plates come from the card: only sets the save holds are read.
    if (cell >= 0 && cell < kSaveCustomCount && set < 3) memcpy(m->items, save->custom[cell].item[set], sizeof m->items);
}

void CostumeState(int side, u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    TsMember *m = Cur(side);
    const s32 colors = t->colorCount[side];
    // The count is the divisor below, so a count of 0 must not get this far.
    if ((repeat & (kGameLeft | kGameRight)) && colors > 0) {
        TeamSel_ClipGoto(PlateClip(side), side, 5, "fl_off_start");
        // Wraps at both ends: with two colours, left from 0 gives (0 + 1) % 2 = 1.
        m->color = (repeat & kGameLeft) ? (m->color + colors - 1) % colors : (m->color + 1) % colors;
        TeamSel_ClipGoto(PlateClip(side), side, 5, "fl_on_start");
        Se(1, 0);
        return;
    }
    if (press & kGameCross) {
        // Read while the flags and chips still describe the pick; the flags are cleared further
        // down.
        s32 fighter = PickedFighter(side);
        if (fighter == kChrCellRandom) {
            s32 cell = 0;
            // A random pick becomes a real fighter here, drawn from the side's grid among those
            // the eligibility callback accepts. A negative answer is refused before the member or
            // the team has been touched.
            fighter = ChrGrid_Random(t->grid[side], t->cellCount[side], side, TeamSel_RandomEligible, &cell);
            if (fighter < 0) return Refuse();
        }
        s->mask = 0;
        Label(PlateClip(side), "fl_color_ok");
        Label(GridClip(side), "fl_out");
        Label(TeamClip(side), "fl_in");
        // Has to run before the flags are cleared, because the custom flag chooses between a
        // record and a grid set.
        CopyItems(side, m);
        m->chara = fighter;
        if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TeamSelectMember, side, TeamSel_CurSlot(side), fighter);
        TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_off_start");
        // The team grows only when the cursor stood on the first empty slot; changing an existing
        // member leaves count and cursor alone. With two members and the cursor on 2, the count
        // becomes 3 and the cursor moves to slot 3, or to the close plate if the team is now full.
        if (s->cur == s->memberCount && s->memberCount < kTsMembers) {
            s->memberCount++;
            s->cur = s->memberCount < kTsMembers ? s->memberCount : kTsClosePlate;
        }
        TeamSel_SetTeamTex(side);
        TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_on_start");
        // The close plate has no fighter of its own, so it shows the first member.
        if (s->cur == kTsClosePlate) Show(side, s->member[0].chara);
        // The pick is complete, and a flag left set would send the next one down the wrong path.
        s->flags &= ~(kTsFormChoice | kTsFromCustom);
        s->state = kTsTeam;
        Se(1, 1);
        return;
    }
    if (press & kGameTriangle) {
        Label(PlateClip(side), "fl_color_cansel");
        TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_on_start");
        s->state = kTsPlate;
        Se(1, 2);
    }
}

void TeamState(int side, u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    // The cursor may rest on a filled slot, the first empty slot or the close plate. A full team
    // has no empty slot, so the close plate takes its place.
    const s32 firstEmpty = s->memberCount < kTsMembers ? s->memberCount : kTsClosePlate;
    if (repeat & (kGameLeft | kGameRight)) {
        TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_off_start");
        if (repeat & kGameLeft) {
            if (--s->cur < 0) s->cur = kTsClosePlate;
            // Empty slots after the first are skipped. With one member and room for more, Left
            // from the close plate lands on slot 1, and Right from slot 1 goes to 2, which is past
            // the first empty slot and so becomes the close plate.
            if (s->cur > firstEmpty && s->cur != kTsClosePlate) s->cur = firstEmpty;
        } else {
            if (++s->cur > kTsClosePlate) s->cur = 0;
            if (s->cur > firstEmpty) s->cur = kTsClosePlate;
        }
        TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_on_start");
        Show(side, s->cur == kTsClosePlate ? s->member[0].chara : s->member[s->cur].chara);
        Se(1, 0);
        return;
    }
    if (press & kGameCross) {
        if (s->cur == kTsClosePlate) {
            // An empty team can't be closed.
            if (s->memberCount <= 0) return Refuse();
            Label(TeamClip(side), "fl_out");
            TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_ok");
            s->state = kTsReady;
            // A lone pad now builds the second team: raising base makes TeamSel_Input pass that
            // pad to side 1 from the next frame on.
            if (OnePad() && t->base == 0) {
                t->base = 1;
                t->sideData[1].state = kTsGrid;
                TeamSel_ClipGoto(GridClip(1), 1, 0, "fl_on_start");
            }
            Se(1, 1);
            return;
        }
        // In battle type 2 the team cost is summed anew before picking, since FormState adds the
        // candidate's cost to it and compares the total with the limit.
        if (Tp()) TeamSel_SumCost(side, 1);
        Label(TeamClip(side), "fl_out");
        Label(GridClip(side), "fl_in");
        TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_ok");
        TeamSel_SetChips(side);
        TeamSel_ClipGoto(GridClip(side), side, 0, "fl_on_start");
        Show(side, CellId(side));
        // Saved before the grid can change the member, so that Triangle there can put the slot
        // back as it was.
        t->backup[side] = s->member[s->cur];
        s->state = kTsGrid;
        Se(1, 1);
        return;
    }
    if (press & kGameTriangle) {
        // Removing the only member clears the whole side and goes straight to the grid with the
        // cursor on slot 0. As the count is then 0, another Triangle there leaves this side
        // instead of returning to the team.
        if (s->memberCount <= 1) {
            Label(TeamClip(side), "fl_out");
            Label(GridClip(side), "fl_in");
            s->cur = 0;
            for (TsMember &m : s->member) m.chara = -1;
            s->memberCount = 0;
            s->state = kTsGrid;
            TeamSel_SetChips(side);
            Show(side, CellId(side));
        } else {
            // From the close plate or the empty slot the last member is removed; from a filled
            // slot, the member under the cursor.
            if (s->cur == kTsClosePlate) {
                TeamSel_RemoveMember(side, s->memberCount - 1);
            } else if (s->cur >= s->memberCount) {
                TeamSel_RemoveMember(side, s->memberCount - 1);
                // Keeps the cursor on the first empty slot: with two members and the cursor on 2,
                // member 1 goes, the cursor becomes 1 and the count falls to 1.
                s->cur = s->memberCount - 1;
            } else {
                TeamSel_RemoveMember(side, s->cur);
            }
            if (s->cur != kTsClosePlate) Show(side, s->member[s->cur].chara);
            // Lowered last because the indexes above are worked out from the old count.
            s->memberCount--;
        }
        TeamSel_SetTeamTex(side);
        TeamSel_SumCost(side, 0);
        Se(1, 2);
    }
}

void CustomState(int side, u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    TsMember *m = Cur(side);
    // Works like GridState on the custom cells, which always count as two rows, and keeps its own
    // cursor, so the main grid's cursor is still in place on the way back.
    const TsCell *custom = t->custom[side];
    if (repeat & (kGameLeft | kGameRight)) {
        TeamSel_ClipGoto(GridClip(side), side, 7, "fl_off_start");
        if (repeat & kGameLeft) ChrGrid_MoveLeft(custom, &m->customCol, m->customRow);
        else ChrGrid_MoveRight(custom, &m->customCol, m->customRow);
        TeamSel_ClipGoto(GridClip(side), side, 7, "fl_on_start");
        Show(side, Chip(side, m->customCol));
        Se(2, 0);
        return;
    }
    if (repeat & (kGameUp | kGameDown)) {
        const bool up = repeat & kGameUp;
        Label(GridClip(side), up ? "fl_reel_down" : "fl_reel_up");
        s->mask = 1;
        if (up) ChrGrid_MoveUp(custom, &m->customCol, &m->customRow, 2);
        else ChrGrid_MoveDown(custom, &m->customCol, &m->customRow, 2);
        // The chips must be refilled before the face is shown, because the fighter is read from
        // the chip row at the new column.
        TeamSel_SetCustomChips(side);
        Show(side, Chip(side, m->customCol));
        Se(2, up ? 2 : 1);
        return;
    }
    if (press & kGameCross) {
        const s32 f = Chip(side, m->customCol);
        if (!TeamSel_FitsDp(side, f)) return Refuse();
        const TsCell *cell = CustomCell(side, m->customCol, m->customRow);
        // As on the main grid, a fighter with forms has its free-fighter test put off to the form
        // step.
        if (cell && cell->formCount > 0) {
            s->flags |= kTsFormChoice;
            if (m->form >= cell->formCount || m->form < 0) m->form = 0;
            Label(GridClip(side), "fl_form");
            s->mask = 1;
            TeamSel_SetFormChips(side);
            Show(side, Chip(side, m->form));
            s->state = kTsForm;
            Se(2, 41);
            return;
        }
        if (!TeamSel_IsCharaFree(side, f)) return Refuse();
        Label(PlateClip(side), "fl_custom_in");
        TeamSel_ClipGoto(GridClip(side), side, 7, "fl_ok");
        EnterPlates(side, Tp() ? 1 : 2, f);
        return;
    }
    if (press & kGameTriangle) {
        // Without this the grid's next pick would be read as a custom record.
        s->flags &= ~kTsFromCustom;
        Label(GridClip(side), "fl_form");
        s->mask = 1;
        TeamSel_SetChips(side);
        s->state = kTsGrid;
        Show(side, CellId(side));
        Se(2, 41);
    }
}

void ReadyState(int side, u32 press) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side];
    // Tested before Triangle, so once both sides are ready neither can step back to its team from
    // here. The map flag keeps the second side from opening the map again.
    if (t->sideData[side ^ 1].state == kTsReady && !(t->flags & kTsMapOpen)) {
        Label(kMain, "fl_map");
        IconWin_Open();
        // The map opens on a randomly selected stage.
        TeamSel_SelectRandomStage();
        TeamSel_ClipGoto(kMain, side, 9, "fl_on_start");
        t->flags |= kTsMapOpen;
        t->faceMask = 1;
        t->stageData.state = kTsStageGrid;
        return;
    }
    if (press & kGameTriangle) {
        s->state = kTsTeam;
        Label(TeamClip(side), "fl_fast_in");
        Se(1, 2);
    }
}

// Runs one step for a side. The pad is passed separately because a lone pad is pad 0 even while it
// edits side 1.
void SideInput(int side, int pad, s32 *result) {
    const u32 press = gPad[pad].gamePressed;
    const u32 repeat = gPad[pad].gameRepeat;
    switch (T()->sideData[side].state) {
    case kTsGrid: GridState(side, press, repeat, result); break;
    case kTsForm: FormState(side, press, repeat); break;
    case kTsPlate: PlateState(side, pad, press, repeat); break;
    case kTsItemPanel: {
        const s32 r = ItemPanel_Input(side, pad);
        TeamSelSide *s = &T()->sideData[side];
        // A positive answer asks for help on entry r - 1, a negative one closes the panel, and 0
        // keeps it open.
        if (r > 0) {
            ItemHelp_Open();
            T()->help = r - 1;
            s->state = kTsItemHelp;
        } else if (r < 0) {
            ItemPanel_Hide(side);
            s->flags &= ~kTsPanelOpen;
            TeamSel_ClipGoto(PlateClip(side), side, 2, "fl_on_start");
            s->state = kTsPlate;
        }
        break;
    }
    case kTsItemHelp:
        if (press & (kGameCross | kGameTriangle)) {
            ItemHelp_Close();
            // Help returns to the panel, not to the plates, so the panel flag stays set and the
            // other side is still held.
            T()->sideData[side].state = kTsItemPanel;
            Se(1, 2);
        }
        break;
    case kTsCostume: CostumeState(side, press, repeat); break;
    case kTsTeam: TeamState(side, press, repeat); break;
    case kTsCustomGrid: CustomState(side, press, repeat); break;
    case kTsReady: ReadyState(side, press); break;
    default: break;
    }
}

// ---- stage map and music list ----

s32 StageAt(const TeamSelStage *st) {
    // Gives the empty id when there is no list or the cursor is outside it. The column is tested
    // against the row width so that one past the end can't pick up a stage from the next row.
    TeamSel *t = T();
    const s32 *ids = Port_Ptr<s32>(t->stageIds);
    const int at = st->row * kStgGridCols + st->col;
    return (ids && st->col >= 0 && st->col < kStgGridCols && at >= 0 && at < t->stageCount) ? ids[at] : kStgEmpty;
}

void StageGrid(u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelStage *st = &t->stageData;
    const s32 *ids = Port_Ptr<s32>(t->stageIds);
    if (repeat & (kGameLeft | kGameRight)) {
        TeamSel_ClipGoto(kMain, 0, 9, "fl_off_start");
        if (repeat & kGameLeft) StgGrid_MoveLeft(ids, &st->col, st->row);
        else StgGrid_MoveRight(ids, &st->col, st->row);
        TeamSel_ClipGoto(kMain, 0, 9, "fl_on_start");
        // The extra column isn't a stage, so the chosen stage is kept and no new one is requested.
        if (st->col != kStgGridExtra) {
            st->stage = StageAt(st);
            TeamSel_RequestStage();
        }
        Se(2, 0);
        return;
    }
    // The extra column has no rows to move through.
    if ((repeat & (kGameUp | kGameDown)) && st->col != kStgGridExtra) {
        const bool up = repeat & kGameUp;
        Label(kMain, up ? "fl_reel_down" : "fl_reel_up");
        st->mask = 1;
        TeamSel_ClipGoto(kMain, 0, 9, "fl_off_start");
        if (up) StgGrid_MoveUp(ids, &st->col, &st->row, sPortStageRows);
        else StgGrid_MoveDown(ids, &st->col, &st->row, sPortStageRows);
        TeamSel_ClipGoto(kMain, 0, 9, "fl_on_start");
        TeamSel_SetStageChips();
        st->stage = StageAt(st);
        TeamSel_RequestStage();
        Se(2, up ? 2 : 1);
        return;
    }
    if (press & kGameCross) {
        st->mask = 0;
        TeamSel_ClipGoto(kMain, 0, 9, "fl_ok");
        // On the extra column Cross opens the music list; on a stage it settles the battle and
        // starts the countdown.
        if (st->col == kStgGridExtra) {
            Label(kMain, "fl_bgm");
            IconWin_SetIcon(1);
            // The list starts on the music in force. Only the cursor moves while browsing, so
            // Triangle can drop the change.
            st->bgmCursor = st->bgm;
            st->state = kTsMusicList;
        } else {
            Label(kMain, "fl_vs");
            IconWin_Close();
            t->faceMask = 0;
            t->flags |= kTsBattleChosen | kTsCountdown;
            t->timer = 60;
        }
        Se(1, 1);
        return;
    }
    if (press & kGameTriangle) {
        st->mask = 0;
        t->flags &= ~kTsMapOpen;
        Label(kMain, "fl_map_cansel");
        IconWin_Close();
        TeamSel_ClipGoto(kMain, 0, 9, "fl_off_start");
        for (int side = 0; side < 2; side++) {
            // With two pads both sides return to their teams. With one pad only side 1 does,
            // matching base; side 0 stays ready, so the map opens again as soon as side 1 closes
            // its team.
            if (t->players != 1 && side == 0) continue;
            Label(TeamClip(side), "fl_fast_in");
            TeamSel_ClipGoto(TeamClip(side), side, 6, "fl_on_start");
            t->sideData[side].state = kTsTeam;
        }
        Se(1, 2);
    }
}

void MusicList(u32 press, u32 repeat) {
    TeamSel *t = T();
    TeamSelStage *st = &t->stageData;
    const s32 *ids = Port_Ptr<s32>(t->bgmIds);
    const s32 n = t->bgmCount;
    if ((repeat & (kGameUp | kGameDown)) && n > 0) {
        // Wraps at both ends, and the test for n above 0 keeps the modulo from dividing by zero.
        st->bgmCursor = (repeat & kGameUp) ? (st->bgmCursor + n - 1) % n : (st->bgmCursor + 1) % n;
        Se(1, 0);
        return;
    }
    if (press & kGameCross) {
        // A missing list or a cursor outside it reads as the options entry, which is refused just
        // below, so neither can be chosen.
        const s32 id = (ids && st->bgmCursor >= 0 && st->bgmCursor < n) ? ids[st->bgmCursor] : kBgmRandomOptions;
        if (id == kBgmRandomOptions) return Refuse();
        Label(kMain, "fl_bgm_cansel");
        IconWin_SetIcon(0);
        st->bgm = st->bgmCursor;
        // The random entry is stored as the choice, but no track is started for it here.
        if (id != kBgmRandom) TeamSel_Neighbours().bgmPlay(Bgm_FileOf(id));
        st->state = kTsStageGrid;
        Se(1, 1);
        return;
    }
    if (press & kGameTriangle) {
        Label(kMain, "fl_bgm_cansel");
        IconWin_SetIcon(0);
        st->bgmCursor = st->bgm;
        st->state = kTsStageGrid;
        Se(1, 2);
    }
}

// The map browse fixture: opens the map on stage 0 and walks it on a fixed script.
s32 sBrowseFrame = -1;

// Needs both test switches on and the tag select inactive.
bool BrowseFixture() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TeamMapBrowseTest) && !sTagSelectActive; }

// Searches the list for stage id 0 and puts the cursor on its position, which needn't be the first
// cell. If the id isn't there, the frame counter stays at -1 and the script never runs.
void BrowseOpen() {
    TeamSel *t = T();
    const s32 *ids = Port_Ptr<s32>(t->stageIds);
    for (int i = 0; ids && i < t->stageCount; i++) {
        if (ids[i] != 0) continue;
        Label(kMain, "fl_map");
        t->flags |= kTsMapOpen | kTsChipsStarted;
        t->faceMask = 1;
        t->stageData.state = kTsStageGrid;
        t->stageData.col = i % kStgGridCols;
        t->stageData.row = i / kStgGridCols;
        // The chips depend on the row, so the cursor has to be set first.
        TeamSel_SetStageChips();
        t->stageData.stage = 0;
        TeamSel_RequestStage();
        TEST_LINE(TeamMapSelectorStage, i, t->stageCount);
        fflush(stdout);
        sBrowseFrame = 0;
        return;
    }
}

void BrowseStep() {
    if (sBrowseFrame < 0) return;
    const s32 f = ++sBrowseFrame;
    u32 word = 0;
    // One press every 40 frames, from frame 169: ten to the right (169 to 529), ten left (569 to
    // 929), twenty down (969 to 1729), then twenty up (1769 to 2529). Frame 2569 ends the run.
    if (f >= 169 && (f - 169) % 40 == 0) {
        if (f <= 568) word = kGameRight;
        else if (f <= 968) word = kGameLeft;
        else if (f <= 1768) word = kGameDown;
        else word = kGameUp;
    }
    // Pad 0 is overwritten on every frame, with 0 between presses, so real input can't disturb the
    // script. Both words are set because moves are read from the repeat word.
    gPad[0].gamePressed = word;
    gPad[0].gameRepeat = word;
    if (f >= 2569) {
        TEST_LINE(TeamMapBrowseComplete);
        Port_ExitFlushed(ExitStatus::Ok);
    }
}

}  // namespace

// Stops a running script; BrowseOpen starts it again only on a screen whose chips haven't been
// started.
void TeamSel_ResetInputForTest() { sBrowseFrame = -1; }

// Entry point for one frame of input. After the start-up work it goes either to the map and music
// list or to the sides, never to both in one frame.
void TeamSel_Input(s32 *result) {
    TeamSel *t = T();
    if (!t) return;
    // Input waits while the main clip has data but hasn't raised its input flag. A clip without
    // data doesn't block.
    if (!(t->flash[kMain].flags & kFlashInput) && t->flash[kMain].data) return;
    const int pads = PadCount();
    // Done once per screen, on the first frame that accepts input: lights the grid cursor of each
    // side that has a pad.
    if (!(t->flags & kTsChipsStarted)) {
        for (int i = 0; i < pads; i++) {
            const int side = t->base + i;
            if (side <= 1) TeamSel_ClipGoto(GridClip(side), side, 0, "fl_on_start");
        }
        t->flags |= kTsChipsStarted;
        if (BrowseFixture()) BrowseOpen();
    }
    // Must come before the pad is read below, so that a scripted press acts in the same frame.
    if (sBrowseFrame >= 0) BrowseStep();
    if (t->flags & kTsMapOpen || t->players > 2) {
        if (!(t->flags & kTsMapOpen)) return;
        // The map is shared by both sides and listens to pad 0 alone.
        const u32 press = gPad[0].gamePressed, repeat = gPad[0].gameRepeat;
        if (t->stageData.state == kTsMusicList) MusicList(press, repeat);
        else StageGrid(press, repeat);
        return;
    }
    for (int i = 0; i < pads; i++) {
        const int side = t->base + i;
        if (side > 1) continue;
        // This side is held still while the other one has its item panel open.
        if (t->sideData[side ^ 1].flags & kTsPanelOpen) continue;
        SideInput(side, i, result);
        // Stops the second side from acting on its buttons in the frame that opened the map.
        if (t->flags & kTsMapOpen) break;
    }
}
