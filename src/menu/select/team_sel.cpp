// The team versus select: record, shared state, member and TP rules, chip setters, set-up and
// tear-down, the frame loop and the hand-off to the battle setup record.
#include "menu/select/team_sel.h"
#include "menu/core/clip_draw.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "maths/rand.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/options/option_res.h"
#include "menu/select/item_panel.h"
#include "port/a11y/game_text.h"
#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Holds the record's address between TeamSel_Init and TeamSel_Term and is zero outside that span.
// Most functions here reach the record through it without a null check, so they must run within
// the span.
GamePtr<TeamSel> gTeamSel;

// Set while the tag draft uses this screen. It makes TeamSel_IsCharaFree look at the room's
// confirmed seats as well as the side's own slots.
s32 sTagSelectActive;
s32 sTagFacesHidden;
// Shared with the single-fighter select.
GAddr sPortStagePictures[2];
// 1 when extra or swapped stages went into the list on the last set-up. TeamSel_ResolveRandomStage
// reads it to decide whether the last entry takes part in the draw.
s32 sPortStagesAdded;
s32 sPortStageRows = 11;
s32 sPortStageNameHidden;
s32 sPortSongNameHidden;

namespace {

// Process lifetime: openings of the screen, for the render test's visit count.
int sVisits;

// Stage and music lists rebuilt on every set-up (file-level: the record points at them).
s32 sStageList[kTsStageListMax];
s32 sBgmList[kTsBgmListMax];

GAddr RealFileRequest(int id, GAddr buf, int bufSize) { return File_Request(id, buf, bufSize); }
GAddr RealFileLoadSync(int id, GAddr buf, int bufSize) { return File_LoadSync(id, buf, bufSize); }
// Checks a picture file, unpacks it into res and turns its offsets into addresses. It returns res,
// or 0 on failure, which callers bind as no picture.
GAddr RealUnpackPicture(GAddr file, GAddr res) {
    if (!file || !res) return 0;
    // The file's own sizes must fit the two buffers, or the unpack would read or write past them.
    u32 head[2];
    const u32 fileRoom = MenuPack_BytesFrom(file);
    if (fileRoom < sizeof head) return 0;
    memcpy(head, Port_Ptr<u8>(file), sizeof head);
    // The first word is the unpacked size and the second the packed size after this 8-byte header.
    // Subtracting is sound because fileRoom was found to be at least 8 above.
    if (head[0] > MenuPack_BytesFrom(res) || head[1] > fileRoom - sizeof head) return 0;
    Sprite_Unpack(file, res, MenuPack_BytesFrom(res), nullptr);
    // The unpacked content is checked before relocation, since relocation follows the offsets
    // stored in it.
    if (!MenuPack_TexFileOk(res, MenuPack_BytesFrom(res))) return 0;
    GAddr out;
    Res_RelocateOffsets(&out, res, Port_Ptr<TexFile>(res));
    return res;
}

const TeamSelNeighbours kReal = {
    Snd_PlaySe,          Clip_Goto,        Clip_GotoLabel,    RealFileRequest, File_UpdateRequests,
    File_CancelRequests, RealFileLoadSync, RealUnpackPicture, Port_StageArt,   Bgm_Play,
};
// A working copy of the table, so a test can swap the outside calls for its own while kReal stays
// intact. Code in this file that loads, plays or moves clips through sN then follows the swap.
TeamSelNeighbours sN = kReal;

TeamSel *T() { return gTeamSel.get(); }

// Entry i of the pack; an offset of 0 names the table itself, so no entry.
GAddr Entry(GAddr pack, int i) {
    const GAddr e = MenuPack_Entry(pack, i);
    return e == pack ? 0 : e;
}

}  // namespace

const TeamSelNeighbours &TeamSel_Neighbours() { return sN; }
// Null puts the real functions back. The table is copied, so the caller's need not outlive the
// call.
void TeamSel_SetNeighboursForTest(const TeamSelNeighbours *n) { sN = n ? *n : kReal; }

TsProgress *TeamSel_Progress() {
    if (!gProgress) return nullptr;
    return reinterpret_cast<TsProgress *>(reinterpret_cast<u8 *>(gProgress.get()) + kTsProgressAt);
}

TeamSelSide *TeamSel_Side(s32 side) {
    TeamSel *t = T();
    return t ? &t->sideData[side & 1] : nullptr;
}

// Drops the record's address without freeing anything, unlike TeamSel_Term, and puts the file's
// switches and neighbour table back to their start values.
void TeamSel_ResetForTest() {
    gTeamSel.addr = 0;
    sVisits = 0;
    sN = kReal;
    sTagSelectActive = 0;
    sTagFacesHidden = 0;
    sPortStagePictures[0] = sPortStagePictures[1] = 0;
    sPortStageRows = 11;
    sPortStagesAdded = 0;
    sPortStageNameHidden = 0;
    sPortSongNameHidden = 0;
    TeamSel_SetStagePicture(0, 0);
    TeamSel_SetStagePicture(1, 0);
}

// ---- member and TP rules ----

s32 TeamSel_SumCost(s32 side, s32 skipCur) {
    // Returns the side's total cost and also stores it in s->cost, which TeamSel_FitsDp reads.
    // With skipCur set the slot under the cursor is left out, so a replacement for that slot can
    // be weighed against the others alone.
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side & 1];
    s32 cost = 0;
    for (int i = 0; i < kTsMembers; i++) {
        if (skipCur && i == s->cur) continue;
        if (s->member[i].chara >= 0) cost += ChrTbl_GetCost(s->member[i].chara);
    }
    s->cost = cost;
    return cost;
}

// Tests a candidate against the limit in battle type 2; other types have none. With a limit of 10
// and a stored cost of 7, a fighter costing 3 fits and one costing 4 does not. The stored cost
// must already exclude the slot being filled. Random and custom cells pass, as they name no
// fighter yet.
int TeamSel_FitsDp(int side, int chara) {
    TeamSel *t = T();
    if (t->battleType != 2) return 1;
    if (chara == kChrCellRandom || chara == kChrCellCustom) return 1;
    return t->dpMax >= t->sideData[side & 1].cost + ChrTbl_GetCost(chara);
}

// Tells whether a side may still take a fighter. A match is made by relation, not by equal id, so
// holding one fighter also blocks those related to it.
int TeamSel_IsCharaFree(int side, int chara) {
    TeamSel *t = T();
    if (sTagSelectActive) {
        // These two tag modes allow repeats, so neither the room's seats nor the side's own slots
        // are checked.
        if (Port_TagLocalBattle() || Port_TagRulesV2()) return 1;
        for (int seat = 0; seat < 10; seat++) {
            if (Port_TagTeam(seat) != (side & 1) || !Port_TagConfirmed(seat)) continue;
            const int held = Port_TagPlayerChara(seat);
            if (held >= 0 && ChrTbl_IsRelated(held, chara)) return 0;
        }
    }
    // The slot under the cursor is skipped, otherwise the fighter already in it would block itself
    // from being chosen again.
    const TeamSelSide *s = &t->sideData[side & 1];
    for (int i = 0; i < kTsMembers; i++) {
        if (i == s->cur || s->member[i].chara < 0) continue;
        if (ChrTbl_IsRelated(s->member[i].chara, chara)) return 0;
    }
    return 1;
}

int TeamSel_RandomEligible(int side, int chara) {
    if (!TeamSel_IsCharaFree(side, chara)) return 0;
    return chara == kChrCellRandom || chara == kChrCellCustom || T()->battleType != 2 || TeamSel_FitsDp(side, chara);
}

// Closes the gap left by a removed member: removing slot 0 from A, B, C gives B, C and an empty
// slot. memberCount, the cost and the team pictures are not touched, so the caller has to bring
// them up to date.
void TeamSel_RemoveMember(s32 side, s32 idx) {
    TeamSelSide *s = &T()->sideData[side & 1];
    if (idx < 0 || idx >= kTsMembers) return;
    int last = idx;
    for (int i = 0; i < kTsMembers; i++)
        if (s->member[i].chara >= 0 && i > last) last = i;
    for (int i = idx; i + 1 < kTsMembers; i++) s->member[i] = s->member[i + 1];
    // The last occupied slot is cleared separately because on a full team the shift has nothing to
    // move into slot 4, which would keep a second copy of its fighter. The id becomes -1 since the
    // zero left by memset is a valid fighter.
    memset(&s->member[last], 0, sizeof(TsMember));
    s->member[last].chara = -1;
}

// ---- chips and textures ----

namespace {

// Picture of fighter `id` in the chip pack (file id + 1), or 0.
GAddr ChipPicture(const TeamSel *t, s32 id) {
    if (id < 0 || id >= kChrTblRows) return 0;
    const GAddr file = MenuPack_TexFile(t->chipPack, id + 1);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

GAddr StageChipPicture(const TeamSel *t, s32 id) {
    // Art supplied by the port comes first. Otherwise the file index is the stage id plus one,
    // with files 37 and 38 for locked and empty cells. Ids above 98 have no file of their own and
    // share that of stage 0.
    if (const GAddr art = sN.stageArt(id, 0)) return art;
    int index = id + 1;
    if (id == kStgLocked) index = 37;
    else if (id == kStgEmpty) index = 38;
    else if (id > 98) index = 1;
    const GAddr file = MenuPack_TexFile(t->stagePack, index);
    return file ? MenuPack_TexEntry(file, 0) : 0;
}

// The seven chip slots of a side's grid panel, and the spare slots that keep the previous picture
// for the panel's slide.
constexpr int kChipSlots[7] = {8, 11, 12, 13, 14, 15, 16};
constexpr int kChipKeep[7] = {17, 18, 19, 20, 21, 22, 23};
constexpr int kTeamSlots[5] = {1, 4, 5, 6, 7};
constexpr int kStageSlots[6] = {20, 21, 22, 23, 24, 25};
constexpr int kStageKeep[6] = {26, 27, 28, 29, 30, 31};

// Puts seven new ids and pictures on the panel and moves the current ones to the spare slots. The
// copy must come before the overwrite. Each call replaces the spare set, so calling twice for one
// move loses the picture the slide starts from.
void BindChips(TeamSel *t, s32 side, const s32 *ids) {
    TeamSelSide *s = &t->sideData[side & 1];
    for (int i = 0; i < 7; i++) {
        s->chip[1][i] = s->chip[0][i];
        t->sideTex[side & 1][kChipKeep[i]] = t->sideTex[side & 1][kChipSlots[i]];
        s->chip[0][i] = ids[i];
        t->sideTex[side & 1][kChipSlots[i]] = ChipPicture(t, ids[i]);
    }
}

const TsCell *GridCell(const TeamSel *t, s32 side, s32 col, s32 row) {
    // Cells run row by row, so row 2, column 3 is cell 17 with seven columns. Outside the built
    // grid the result is null, which the chip setters show as a filler.
    const int i = row * kChrGridCols + col;
    if (i < 0 || i >= t->cellCount[side & 1] || i >= kTsGridCells) return nullptr;
    return &t->grid[side & 1][i];
}

const TsCell *CustomCell(const TeamSel *t, s32 side, s32 col, s32 row) {
    const int i = row * kChrGridCols + col;
    if (i < 0 || i >= kChrGridCustomCells) return nullptr;
    return &t->custom[side & 1][i];
}

// A missing cell, or one whose form count exceeds its array, yields seven fillers, so a bad count
// cannot lead to a read past form[].
void FormIds(const TsCell *cell, s32 *ids) {
    for (int i = 0; i < 7; i++)
        ids[i] = (cell && i < cell->formCount && cell->formCount <= kChrGridForms) ? cell->form[i] : kChrCellFiller;
}

}  // namespace

// Shows the whole grid row under the cursor. The cursor comes from the member slot being edited,
// so each slot remembers its own place in the grid.
void TeamSel_SetChips(s32 side) {
    TeamSel *t = T();
    const TsMember *m = &t->sideData[side & 1].member[TeamSel_CurSlot(side)];
    s32 ids[7];
    for (int i = 0; i < 7; i++) {
        const TsCell *c = GridCell(t, side, i, m->row);
        ids[i] = c ? c->id : kChrCellFiller;
    }
    BindChips(t, side, ids);
}

// Shows the forms of the one cell under the cursor instead of its row, using the same seven panel
// slots.
void TeamSel_SetGridFormChips(s32 side) {
    TeamSel *t = T();
    const TsMember *m = &t->sideData[side & 1].member[TeamSel_CurSlot(side)];
    s32 ids[7];
    FormIds(GridCell(t, side, m->col, m->row), ids);
    BindChips(t, side, ids);
}

void TeamSel_SetCustomChips(s32 side) {
    TeamSel *t = T();
    const TsMember *m = &t->sideData[side & 1].member[TeamSel_CurSlot(side)];
    s32 ids[7];
    for (int i = 0; i < 7; i++) {
        const TsCell *c = CustomCell(t, side, i, m->customRow);
        ids[i] = c ? c->id : kChrCellFiller;
    }
    BindChips(t, side, ids);
}

void TeamSel_SetFormChips(s32 side) {
    TeamSel *t = T();
    const TsMember *m = &t->sideData[side & 1].member[TeamSel_CurSlot(side)];
    s32 ids[7];
    FormIds(CustomCell(t, side, m->customCol, m->customRow), ids);
    BindChips(t, side, ids);
}

// Rebuilds the six visible chips from the cursor's row and keeps the old ones for the slide. Cells
// past the list show as empty: with 62 stages, row 10 covers cells 60 to 65 and the last four are
// empty.
void TeamSel_SetStageChips() {
    TeamSel *t = T();
    TeamSelStage *st = &t->stageData;
    const s32 *list = Port_Ptr<s32>(t->stageIds);
    for (int i = 0; i < kStgGridCols; i++) {
        st->chip[1][i] = st->chip[0][i];
        t->tex[kStageKeep[i]] = t->tex[kStageSlots[i]];
        const int at = st->row * kStgGridCols + i;
        st->chip[0][i] = (list && at >= 0 && at < t->stageCount) ? list[at] : kStgEmpty;
        t->tex[kStageSlots[i]] = StageChipPicture(t, st->chip[0][i]);
    }
}

void TeamSel_SetTeamTex(s32 side) {
    TeamSel *t = T();
    TeamSelSide *s = &t->sideData[side & 1];
    s32 cost = 0;
    for (int i = 0; i < kTsMembers; i++) {
        const s32 c = s->member[i].chara;
        t->teamTex[side & 1][kTeamSlots[i]] = c >= 0 ? ChipPicture(t, c) : 0;
        if (c >= 0) cost += ChrTbl_GetCost(c);
    }
    // This total counts the slot under the cursor too and replaces what TeamSel_SumCost stored.
    // Run TeamSel_SumCost with skipCur again before testing a replacement with TeamSel_FitsDp.
    if (t->battleType == 2) s->cost = cost;
}

s32 TeamSel_CurSlot(s32 side) {
    // The cursor can stand past the last member, for example after the tag roster fills a page.
    // Slot 0 stands in then, so callers can index member[] without a check of their own.
    const s32 cur = T()->sideData[side & 1].cur;
    return cur >= 0 && cur < kTsMembers ? cur : 0;
}

// Sends a child clip of one of the screen's clips to a label. The child's name is built from the
// cursor as it stands now, so switch a highlight off before moving the cursor and on afterwards.
void TeamSel_ClipGoto(s32 flash, s32 side, s32 kind, const char *label) {
    TeamSel *t = T();
    if (!t || flash < 0 || flash >= kTsClips) return;
    const TeamSelSide *s = &t->sideData[side & 1];
    const TsMember *m = &s->member[TeamSel_CurSlot(side)];
    char name[32];
    switch (kind) {
    case 0: snprintf(name, sizeof name, "mc_chara_chip_%03d", m->col); break;
    case 1: snprintf(name, sizeof name, "mc_chara_chip_%03d", m->form); break;
    case 7: snprintf(name, sizeof name, "mc_chara_chip_%03d", m->customCol); break;
    // Plates are stored from 0 but their clips are numbered from 1, so plate 0 is
    // mc_custom_plate_1. Colours below work the same way.
    case 2: snprintf(name, sizeof name, "mc_custom_plate_%d", m->plate + 1); break;
    case 5: snprintf(name, sizeof name, "mc_color_plate_%d", m->color + 1); break;
    case 6:
        if (s->cur == kTsClosePlate) snprintf(name, sizeof name, "mc_menu_plate");
        else snprintf(name, sizeof name, "mc_team_%d", s->cur);
        break;
    case 9:
        if (t->stageData.col == kStgGridExtra) snprintf(name, sizeof name, "mc_bgm_now");
        else snprintf(name, sizeof name, "mc_map_chip_%02d", t->stageData.col);
        break;
    default: return;  // 3, 10 and unknown kinds
    }
    sN.clipGoto(&t->flash[flash], name, label);
}

// ---- stages and music ----

int TeamSel_StagePlayable(s32 id) { return (id >= 0 && id <= 34) || (id >= 39 && id <= 98); }

// Puts the cursor on the first random entry and requests its picture. Without such an entry, or
// without a list, the selection stays as it was.
void TeamSel_SelectRandomStage() {
    TeamSel *t = T();
    const s32 *list = Port_Ptr<s32>(t->stageIds);
    if (!list) return;
    for (int i = 0; i < t->stageCount; i++) {
        if (list[i] != kStgRandom) continue;
        TeamSelStage *st = &t->stageData;
        st->col = i % kStgGridCols;
        st->row = i / kStgGridCols;
        // The chips are read from st->row, so the new row has to be set first.
        TeamSel_SetStageChips();
        st->stage = kStgRandom;
        TeamSel_RequestStage();
        return;
    }
}

s32 TeamSel_ResolveRandomStage() {
    TeamSel *t = T();
    const s32 *list = Port_Ptr<s32>(t->stageIds);
    // With the plain list the last entry is left out of the draw. Once port stages were merged in
    // the whole list takes part, and TeamSel_StagePlayable filters out what cannot be played.
    const int n = sPortStagesAdded ? t->stageCount : t->stageCount - 1;
    if (!list || n <= 0) return 0;
    // The console drew until it hit a playable stage, without end on a list of none; a bounded
    // number of draws, then the first playable entry, then stage 0.
    for (int draw = 0; draw < kTsRandomStageDraws; draw++) {
        const s32 id = list[Rand_Range(static_cast<u32>(n))];
        if (TeamSel_StagePlayable(id)) return id;
    }
    for (int i = 0; i < n; i++)
        if (TeamSel_StagePlayable(list[i])) return list[i];
    return 0;
}

int TeamSel_BuildStageList(s32 *out, const s32 *ids, int count, const s32 *extra, int extraCount,
                           const s32 *oldIds, const s32 *newIds, int replaceCount, s32 *rows) {
    // Merges extra and replacement stages into the list and returns the new length. out may be the
    // same array as ids: the merge works in a temporary table, and the plain path uses memmove or
    // skips the copy.
    if (count < 0) count = 0;
    if (count > kTsStageListMax) count = kTsStageListMax;
    if (extraCount <= 0 && replaceCount <= 0) {
        if (out != ids) memmove(out, ids, static_cast<size_t>(count) * sizeof(s32));
        *rows = 11;
        return count;
    }
    s32 tmp[kTsStageListMax];
    for (s32 &v : tmp) v = kStgEmpty;
    int n = count < 99 ? count : 99;
    memcpy(tmp, ids, static_cast<size_t>(n) * sizeof(s32));
    // At most 99 of the original entries are kept, and extras are added until the list holds 125.
    for (int i = 0; i < extraCount && n <= 124; i++) tmp[n++] = extra[i];
    // Each replacement changes the first match and stops there. Pairs are applied in order, so a
    // later pair can match an id that an earlier one has just put in.
    for (int r = 0; r < replaceCount; r++)
        for (int i = 0; i < n; i++)
            if (tmp[i] == oldIds[r]) {
                tmp[i] = newIds[r];
                break;
            }
    // The whole table is written, empty tail included, so out must hold kTsStageListMax entries.
    // The row count rounds up to whole rows of six: 102 stages need 17 rows, while lists shorter
    // than 31 keep the usual 11.
    memcpy(out, tmp, sizeof tmp);
    *rows = n < 31 ? 11 : (n + 5) / 6;
    return n;
}

// Inserts the songs in front of the last entry, which stays last: a, b, z with songs s, t becomes
// a, b, s, t, z. The array needs room for count plus songCount entries, with count limited to 256
// and songCount to kPortSongMax.
int TeamSel_BuildBgmList(s32 *ids, int count, const s32 *songs, int songCount) {
    if (count > 256) count = 256;
    if (count <= 0 || songCount <= 0) return count;
    if (songCount > kPortSongMax) songCount = kPortSongMax;
    const s32 last = ids[count - 1];
    int n = count - 1;
    for (int i = 0; i < songCount; i++) ids[n++] = songs[i];
    ids[n++] = last;
    return n;
}

namespace {


// Words of a list entry of the pack (a count word, ids from byte 16), clamped to what the block
// holds and to `max`.
int ReadList(GAddr entry, s32 *out, int max) {
    if (!entry) return 0;
    const u32 bytes = MenuPack_BytesFrom(entry);
    if (bytes < 16) return 0;
    s32 n = *Port_Ptr<s32>(entry);
    // The room is counted after the 16-byte head, so a 40-byte block holds at most 6 ids whatever
    // its count word says.
    const u32 room = (bytes - 16) / 4;
    if (n < 0) n = 0;
    if (static_cast<u32>(n) > room) n = static_cast<s32>(room);
    if (n > max) n = max;
    memcpy(out, Port_Ptr<u8>(entry) + 16, static_cast<size_t>(n) * sizeof(s32));
    return n;
}

// Builds the stage and music lists and points the record at them. Cursors are positions in these
// lists, so this must run before TeamSel_ReadProgress.
void BuildLists(TeamSel *t) {
    int count = ReadList(Entry(t->res, 39), sStageList, kTsStageListMax);
    StgGrid_ApplyUnlocks(count, sStageList);
    // A net session gets neither extra nor swapped stages. A tag network drops the extras but
    // still applies the swaps, so the two cases are not interchangeable.
    const int extra = (Port_NetSession() || Port_TagNetwork()) ? 0 : gPortExtraStageCount;
    const int swaps = Port_NetSession() ? 0 : gPortStageReplaceCount;
    s32 rows = 11;
    count = TeamSel_BuildStageList(sStageList, sStageList, count, gPortExtraStages, extra, gPortReplaceOld,
                                   gPortReplaceNew, swaps, &rows);
    sPortStagesAdded = (extra > 0 || swaps > 0) ? 1 : 0;
    sPortStageRows = rows;
    t->stageIds = Port_Addr(sStageList);
    t->stageCount = count;

    // The read stops early enough to leave space in the array for the port's songs, which are
    // inserted further down.
    int bgm = ReadList(Entry(t->res, 56), sBgmList, kTsBgmListMax - static_cast<int>(kPortSongMax) - 1);
    bgm = BgmList_ApplyUnlocks(bgm, sBgmList);
    // The last four entries left by the unlock step are cut, so 60 become 56, and a list of four
    // or fewer ends up empty.
    bgm = bgm > 4 ? bgm - 4 : 0;
    bgm = Krv_BgmNormalize(bgm, sBgmList, 1);
    if (!Port_NetSession()) bgm = TeamSel_BuildBgmList(sBgmList, bgm, gPortSongOffsets, gPortSongCount);
    t->bgmIds = Port_Addr(sBgmList);
    t->bgmCount = bgm;
    if (Port_EnvOn(Sw::BgmDebug)) {
        s32 files[kTsBgmListMax];
        for (int i = 0; i < bgm; i++) files[i] = Bgm_FileOf(sBgmList[i]);
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "bgm final(+added): count %d, ids:%s\n", bgm,
                 Port_LogHexList(sBgmList, bgm, 2).c_str());
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Err, "bgm filemap:%s\n",
                 Port_LogHexList(files, bgm, 0).c_str());
    }
}

// Builds both sides' fighter grids from the one master list in the pack. Without a master entry
// the counts stay at the zeros the record was allocated with, and cursor checks then fail instead
// of reading cells.
void BuildGrids(TeamSel *t) {
    const GAddr master = Entry(t->res, 42);
    s32 count = 0;
    if (master && MenuPack_BytesFrom(master) >= 16) {
        count = *Port_Ptr<s32>(master);
        const u32 room = (MenuPack_BytesFrom(master) - 16) / sizeof(TsCell);
        if (count < 0) count = 0;
        if (static_cast<u32>(count) > room) count = static_cast<s32>(room);
        if (count > kTsGridCells - 6) count = kTsGridCells - 6;  // room to pad to whole rows
    }
    const TsCell *cells = master ? Port_Ptr<TsCell>(master + 16) : nullptr;
    for (int side = 0; side < 2; side++) {
        t->cells[side] = master ? master + 16 : 0;
        t->masterCount[side] = count;
        if (cells) ChrGrid_Build(&t->cellCount[side], t->grid[side], count, cells, &t->customCount[side], t->custom[side]);
        // From here the master fields describe the built grid instead of the pack's list, so users
        // of cells and masterCount see the same cells as users of grid and cellCount.
        t->masterCount[side] = t->cellCount[side];
        t->cells[side] = Port_Addr(t->grid[side]);
        // Rounds up to whole rows of seven: 100 cells take 15 rows.
        t->rows[side] = (t->cellCount[side] + 6) / 7;
    }
}

}  // namespace

// Copies the stored choices into the record, then resets those the current screen cannot show. The
// lists and grids must exist already, as the cursors are tested against them.
void TeamSel_ReadProgress() {
    TeamSel *t = T();
    TsProgress *p = TeamSel_Progress();
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < kTsMembers; i++) t->sideData[side].member[i] = p->team[side][i];
    t->players = p->players;
    t->battleType = p->battleType;
    t->dpLevel = p->dpLevel;
    // The stage is stored as one cell number; cell 20 becomes column 2, row 3.
    t->stageData.col = p->stageCell % kStgGridCols;
    t->stageData.row = p->stageCell / kStgGridCols;
    const s32 *bgm = Port_Ptr<s32>(t->bgmIds);
    t->stageData.bgmCursor = 0;  // music the list does not hold: first entry
    for (int i = 0; bgm && i < t->bgmCount; i++)
        if (bgm[i] == p->bgm) {
            t->stageData.bgmCursor = i;
            break;
        }
    t->faceState = kTsIdle;
    // Levels 0, 1 and 2 give limits of 10, 15 and 20. An unknown level leaves dpMax as it was.
    if (t->battleType == 2 && t->dpLevel >= 0 && t->dpLevel <= 2) t->dpMax = t->dpLevel * 5 + 10;

    // Stored cursors that no longer name a selectable cell are reset (and written back).
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < kTsMembers; i++) {
            TsMember *m = &t->sideData[side].member[i];
            // Card values pick cells, sets and clips: keep them inside what the screen has.
            if (m->form < 0 || m->form >= kChrGridForms) m->form = 0;
            if (m->customCol < 0 || m->customCol >= kChrGridCols) m->customCol = 0;
            if (m->customRow < 0 || m->customRow > 1) m->customRow = 0;
            if (m->plate < 0 || m->plate > 3) m->plate = 0;
            if (m->color < 0 || m->color > 99) m->color = 0;
            const bool inside = m->col >= 0 && m->col < kChrGridCols && m->row >= 0 &&
                                m->row <= static_cast<int>(kTsGridCells) / kChrGridCols &&
                                m->col + m->row * kChrGridCols < t->cellCount[side];
            // The bounds test comes first, so the selectable check does not see an index outside
            // the grid.
            if (!inside || !ChrGrid_IsSelectable(t->grid[side], m->col + m->row * kChrGridCols)) {
                memset(m, 0, sizeof *m);
                // The reset cursors start side by side, side 0 on cell 0 and side 1 on cell 1.
                m->col = side;
                p->team[side][i] = *m;
            }
        }
    const s32 cell = p->stageCell;
    const bool inside = cell >= 0 && cell < t->stageCount && t->stageData.col >= 0;
    if (!inside || !StgGrid_IsSelectable(Port_Ptr<s32>(t->stageIds), cell)) {
        p->stageCell = 0;
        t->stageData.col = t->stageData.row = 0;
    }
}

// ---- set-up and tear-down ----

namespace {

GAddr Alloc(int size, u32 align) {
    const GAddr a = Heap_Alloc(size, align, 0, kHeapAny);
    // Set-up relies on cleared memory: texture slots without a pack entry, flags and counters are
    // not all set explicitly and must begin at zero.
    if (a) memset(Port_Ptr<u8>(a), 0, static_cast<size_t>(size));
    return a;
}

// Texture file of entry i, or 0 (an offset of 0 names the table, never a texture file).
GAddr TexFileAt(GAddr pack, int i) { return Entry(pack, i) ? MenuPack_TexFile(pack, i) : 0; }

// Texture files of the pack bound to the clips' slots: the main clip takes entries 0..14, the
// panels their own entries after their clips.
void BindTextures(TeamSel *t) {
    for (int k = 0; k < 15; k++) {
        const GAddr f = TexFileAt(t->res, k);
        if (f) t->tex[k] = MenuPack_TexEntry(f, 0);
    }
    for (int side = 0; side < 2; side++) {
        const GAddr grid = TexFileAt(t->res, 26 + side);
        const GAddr plate = TexFileAt(t->res, 34 + side);
        const GAddr team = TexFileAt(t->res, 40 + side);
        for (int k = 0; k < 8; k++) {
            if (grid) t->sideTex[side][k] = MenuPack_TexEntry(grid, k);
            if (plate) t->plateTex[side][k] = MenuPack_TexEntry(plate, k);
            // Slot 1 is skipped because it belongs to the first member's chip, as do 4 to 7 for
            // the other four (see kTeamSlots). The panel's own textures go to 0, 2 and 3.
            if (team && k != 1 && k < 4) t->teamTex[side][k] = MenuPack_TexEntry(team, k);
        }
    }
}

// Loads the first faces and the stage picture synchronously, so they are there for the first
// frame. Both sides' fighter and the stage must be chosen before the call.
void LoadFirstPictures(TeamSel *t) {
    for (int side = 0; side < 2; side++) {
        TeamSelSide *s = &t->sideData[side];
        if (s->chara < 0) {
            s->flags |= kTsNoFace;
            continue;
        }
        const bool read = sN.fileLoadSync(s->chara + kTsFaceFile, t->faceFile[side], kTsFaceFileBytes) != 0;
        // A failed read or unpack binds 0 and still counts as loaded, so the side simply shows no
        // face.
        TeamSel_BindFace(side, read ? sN.unpackPicture(t->faceFile[side], t->faceRes[side]) : 0);
        s->flags |= kTsFaceLoaded;
    }
    const s32 stage = t->stageData.stage;
    // A stage id outside 0 to 98 has no picture file and borrows that of stage 0.
    const int id = stage >= 0 && stage < 99 ? stage + kTsStageFile : kTsStageFile;
    GAddr pic = sN.fileLoadSync(id, t->stageFile, kTsStageFileBytes) ? sN.unpackPicture(t->stageFile, t->stageRes[0]) : 0;
    TeamSel_SetStagePicture(0, pic);
    TeamSel_SetStagePicture(1, 0);
    const GAddr art = sN.stageArt(stage, 1);
    if (art) pic = art;
    // Both layers start on the same picture, with the first one visible and the second at zero.
    // stageBuf is set to 1, the buffer this first picture did not use.
    t->bg[0] = t->bg[1] = pic;
    sPortStagePictures[0] = sPortStagePictures[1] = art;
    t->stageState = kTsIdle;
    t->flags |= kTsStageFading;
    t->bgAlpha[0] = 128;
    t->bgAlpha[1] = 0;
    t->stageBuf = 1;
}

}  // namespace

// Resolves the parts of the unpacked resource into the record. t->res must be set first, and the
// clips, text boxes and cursors of TeamSel_Init depend on the result.
void TeamSel_BindPack() {
    TeamSel *t = T();
    BindTextures(t);
    t->nameText = Entry(t->res, 43);
    t->formText = Entry(t->res, 44);
    t->chipPack = Entry(t->res, 45);
    t->stagePack = Entry(t->res, 46);
    t->costumeText = Entry(t->res, 57);
    BuildLists(t);
    BuildGrids(t);
}

void TeamSel_Init(s32 section) {
    const GAddr a = Alloc(sizeof(TeamSel), 32);
    // The address is published before anything else because the helpers called below find the
    // record through it. If allocation fails the function returns with the record still null.
    gTeamSel.addr = a;
    TeamSel *t = T();
    if (!t) return;
    t->side[0] = Port_Addr(&t->sideData[0]);
    t->side[1] = Port_Addr(&t->sideData[1]);
    t->stage = Port_Addr(&t->stageData);
    t->pack = OptionRes_Section(gMenuArc5, section);
    t->res = OptionRes_Unpack(t->pack);
    TeamSel_BindPack();
    // Pack entries of the clips, in the same order as the texture tables in clipTex: main screen,
    // two team panels, two grids, two plates. The two arrays are matched by position, so change
    // them together.
    static constexpr int kClipEntry[kTsClips] = {15, 37, 38, 24, 25, 32, 33};
    GAddr clipTex[kTsClips] = {Port_Addr(t->tex),         Port_Addr(t->teamTex[0]),  Port_Addr(t->teamTex[1]),
                               Port_Addr(t->sideTex[0]),  Port_Addr(t->sideTex[1]),  Port_Addr(t->plateTex[0]),
                               Port_Addr(t->plateTex[1])};
    for (int k = 0; k < kTsClips; k++) {
        const GAddr clip = Entry(t->res, kClipEntry[k]);
        if (clip) Flash_Create(&t->flash[k], clip, clipTex[k]);
        Flash_Play(&t->flash[k], 1);
    }
    ItemPanel_Init(Entry(t->res, 53), 0);
    ItemPanel_Init(Entry(t->res, 53), 1);
    ItemHelp_Init(Entry(t->res, 51));
    IconWin_Init(Entry(t->res, 54), TexFileAt(t->res, 55));
    Port_CacheFighterNames(t->nameText, t->formText);

    for (int side = 0; side < 2; side++) {
        t->faceFile[side] = Alloc(kTsFaceFileBytes, 64);
        t->faceRes[side] = Alloc(kTsFaceResBytes, 32);
    }
    t->stageFile = Alloc(kTsStageFileBytes, 64);
    t->stageRes[0] = Alloc(kTsStageResBytes, 32);
    t->stageRes[1] = Alloc(kTsStageResBytes, 32);

    // Has to follow TeamSel_BindPack, since stored cursors are checked against the lists and grids
    // built there.
    TeamSel_ReadProgress();

    // Chips, the fighters under the cursors, the stage; then the teams open empty.
    for (int side = 0; side < 2; side++) {
        TeamSelSide *s = &t->sideData[side];
        s->cur = 0;
        TeamSel_SetChips(side);
        // The first face comes from the grid cell under slot 0's stored cursor. If the grid has no
        // such cell, -1 makes the loader mark the side as having no face.
        const TsCell *c = GridCell(t, side, s->member[0].col, s->member[0].row);
        s->chara = c ? c->id : -1;
    }
    TeamSel_SetStageChips();
    const s32 *stages = Port_Ptr<s32>(t->stageIds);
    const int at = t->stageData.row * kStgGridCols + t->stageData.col;
    t->stageData.stage = (stages && at >= 0 && at < t->stageCount) ? stages[at] : 0;
    t->stageData.bgm = t->stageData.bgmCursor;
    for (int side = 0; side < 2; side++) {
        TeamSelSide *s = &t->sideData[side];
        // Emptying a slot changes just the fighter id. The stored cursor positions stay, so each
        // slot opens where it was last used.
        for (TsMember &m : s->member) m.chara = -1;
        s->memberCount = 0;
        s->cur = 0;
        s->state = kTsGrid;
    }

    LoadFirstPictures(t);

    if (t->bgmCount > 0) {
        const s32 *bgm = Port_Ptr<s32>(t->bgmIds);
        // The selector track is picked from the list without its last entry. If found it replaces
        // the stored music as both cursor and choice; otherwise the stored one stays and is
        // played.
        const int track = PortSongs_SelectorTrack(bgm, t->bgmCount - 1);
        for (int i = 0; i < t->bgmCount; i++)
            if (bgm[i] == track) {
                t->stageData.bgmCursor = t->stageData.bgm = i;
                break;
            }
        sN.bgmPlay(Bgm_FileOf(bgm[t->stageData.bgm]));
    }

    for (int side = 0; side < 2; side++) {
        TextBox_Init(&t->nameBox[side], t->nameText, 1 + side);
        TextBox_Init(&t->formBox[side], t->formText, 3 + side);
        TextBox_Init(&t->costumeBox[side], t->costumeText, 7);
        TextBox_SetUnk80(&t->nameBox[side], 1);
        TextBox_SetUnk80(&t->formBox[side], 1);
        TextBox_SetUnk80(&t->costumeBox[side], 1);
    }
}

// Releases what TeamSel_Init set up. It does nothing without a record, so a second call does no
// harm. The stage and music lists are static arrays and are not freed.
void TeamSel_Term() {
    TeamSel *t = T();
    if (!t) return;
    // Buffers are freed only once no file request can still write into them.
    TeamSel_IdleLoaders();
    TeamSel_ClearOverlayNames();
    IconWin_Term();
    ItemHelp_Term();
    ItemPanel_Term(1);
    ItemPanel_Term(0);
    // Clips, windows and item panels were created on entries inside t->res, so they are torn down
    // before that block is freed below.
    for (Flash &f : t->flash) Flash_Destroy(&f);
    const GAddr bufs[] = {t->stageRes[1], t->stageRes[0], t->stageFile, t->faceRes[1],
                          t->faceRes[0],  t->faceFile[1], t->faceFile[0], t->res};
    for (GAddr b : bufs)
        if (b) Heap_Free(b);
    Heap_Free(gTeamSel.addr);
    // Clearing the address makes the functions that check for a record see that the screen is
    // closed.
    gTeamSel.addr = 0;
}

// ---- frame loop and hand-off ----

namespace {

// Stores teams, stage cell and music for the next opening. Music is saved as an id rather than a
// list position, because the list is rebuilt on each set-up and positions can shift;
// TeamSel_ReadProgress searches for the id again.
void WriteBack(TeamSel *t) {
    TsProgress *p = TeamSel_Progress();
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < kTsMembers; i++) p->team[side][i] = t->sideData[side].member[i];
    p->stageCell = t->stageData.row * kStgGridCols + t->stageData.col;
    const s32 *bgm = Port_Ptr<s32>(t->bgmIds);
    if (bgm && t->stageData.bgm >= 0 && t->stageData.bgm < t->bgmCount) p->bgm = bgm[t->stageData.bgm];
}

}  // namespace

// Turns the selection into the battle setup: work cleared, then rule, sides and members, then the
// finish call. Random stage and music are drawn here, so the record keeps the random entry and the
// battle gets a real one.
void TeamSel_HandOff() {
    TeamSel *t = T();
    s32 stage = t->stageData.stage;
    if (stage == kStgRandom) stage = TeamSel_ResolveRandomStage();
    const s32 *bgmIds = Port_Ptr<s32>(t->bgmIds);
    s32 music = (bgmIds && t->stageData.bgm >= 0 && t->stageData.bgm < t->bgmCount) ? bgmIds[t->stageData.bgm] : 0;
    if (music == kBgmRandom) music = Krv_BgmRandom(t->bgmCount, bgmIds);
    const s32 *rule = gSaveData->rule;
    static constexpr int kTime[5] = {1, 2, 3, 4, 0};
    // Settings 0 to 3 become codes 1 to 4 and setting 4 becomes code 0. A value outside that range
    // is sent as 5.
    const int timeCode = (rule[0] >= 0 && rule[0] <= 4) ? kTime[rule[0]] : 5;
    const int level = CpuLevel_FromSetting(rule[1]);
    Battle_ClearWork();
    BattleSetup_SetRule(t->players == 1, 0, music, timeCode, rule[2], stage, rule[5] ^ 1);
    for (int side = 0; side < 2; side++) {
        int control = 0, word = 1;
        // Control 2 goes to side 1 when players is 0 and to both sides when it is 2; with players
        // 1 neither side gets it. The rule words are stored the other way round from what the
        // setup takes, hence the ^ 1.
        if (t->players == 0 && side == 1) control = 2, word = rule[4] ^ 1;
        if (t->players == 2) control = 2, word = (side ? rule[4] : rule[3]) ^ 1;
        BattleSetup_SetSide(side, control, side, t->sideData[side].memberCount, word, 1, 0, nullptr);
    }
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < t->sideData[side].memberCount && i < kTsMembers; i++) {
            const TsMember &m = t->sideData[side].member[i];
            BattleItemSet items;
            memcpy(items.id, m.items, sizeof items.id);
            BattleSetup_SetMember(side, i, m.chara, m.color, 0, level, F32(0x42C80000), &items);
        }
    BattleSetup_Finish();
    if (Port_EnvOn(Sw::RenderTest)) {
        // Each member needs at most 12 characters, a separator and an int of up to 11. The 8 extra
        // bytes cover the word between the teams and the terminator.
        char teams[2 * kTsMembers * 12 + 8] = "";
        size_t at = 0;
        for (int side = 0; side < 2; side++) {
            if (side) at += std::snprintf(teams + at, sizeof teams - at, " and");
            for (int i = 0; i < t->sideData[side].memberCount && i < kTsMembers && at < sizeof teams; i++)
                at += std::snprintf(teams + at, sizeof teams - at, "%c%d", i ? ',' : ' ',
                                    t->sideData[side].member[i].chara);
        }
        TEST_LINE(TeamSelectHandedOff, teams, stage);
    }
}

namespace {
// The render test's visit count: on the Nth opening, frames until the run ends (-1: never).
int FramesToRunEnd() {
    // The opening is counted even when the test switch is off. With a visit count of 2, the first
    // opening returns -1 and the second returns 30.
    ++sVisits;
    if (!Port_EnvOn(Sw::RenderTest)) return -1;
    TEST_LINE(TeamSelectOpened);
    const char *n = Port_GetEnv(Sw::TeamSelectVisits);
    return n && atoi(n) > 0 && sVisits >= atoi(n) ? 30 : -1;
}
}  // namespace

// Runs the screen from set-up to tear-down and returns how it was left. The result stays 1 unless
// TeamSel_Input changes it, and 1 is the value that hands the teams to the battle.
s32 TeamSel_Run(s32 section) {
    s32 result = 1;
    TeamSel_Init(section);
    int runEnd = FramesToRunEnd();
    ColorFade_StartIn(0, 0, 0, 20);
    for (;;) {
        TeamSel *t = T();
        // One idle loader is enough to leave the loop, because TeamSel_Term waits for both loaders
        // before it frees their buffers.
        if (ColorFade_IsOutDone() && (t->faceState == kTsIdle || t->stageState == kTsIdle)) break;
        Gfx_BeginFrame();
        TeamSel_UpdateFaceLoad();
        TeamSel_UpdateStageLoad();
        Pad_Update();
        Snd_Update();
        ColorFade_Update();
        // Once a fade-out runs, input and countdown are passed over, so the selection cannot
        // change any more and the music fades step by step with the picture.
        if (ColorFade_IsFadingOut()) {
            Bgm_FadeOutStep();
        } else if (!ColorFade_IsOutDone()) {
            if (t->flags & kTsCountdown) {
                // The old value is tested, so a timer of 60 lets 60 frames pass and starts the
                // fade on the next. In this loop the choices are stored just here, so leaving
                // without a countdown does not reach this write.
                if (t->timer-- <= 0) {
                    ColorFade_StartOut(0, 0, 0, 20);
                    WriteBack(t);
                }
            } else {
                TeamSel_Input(&result);
            }
        }
        TeamSel_Update();
        TeamSel_Draw();
        Font_FlushAll();
        ColorFade_Draw();
        Gfx_EndFrame(1);
        Dma_Flush();
        File_Stub264D90();
        // -1 fails the first test and leaves the counter alone, so an ordinary run does not end
        // here.
        if (runEnd >= 0 && runEnd-- == 0) {
            TEST_LINE(TeamSelectVisitEndsRun, sVisits);
            Port_ExitFlushed(ExitStatus::Ok);
        }
    }
    // The hand-off reads the teams, stage and music from the record, so it has to come before
    // TeamSel_Term frees it.
    if (result == 1) TeamSel_HandOff();
    TeamSel_Term();
    Dma_ResetBuffers();
    return result;
}
