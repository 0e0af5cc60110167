// The versus select's set-up and tear-down: the archive section's textures, clips and lists, the
// fighter grids, the cursors restored from the progress record, the chips and the first pictures.
#include <cstdio>
#include <cstring>

#include "char_sel_private.h"
#include "gfx/sprite.h"
#include "menu/collection/data_center.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/select/item_panel.h"
#include "port/a11y/game_text.h"
#include "port/audio/ma_music.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/core/menu_phase.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/overlay/menu_parts.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/stream.h"

// Builds the whole select screen from one archive section and takes it down again. The set-up
// unpacks the section, fills the texture slot tables, creates the clips on them, then builds the
// stage, music and fighter lists, which must exist before the saved cursors can be checked against
// them. The cursors give the chips, the chips give the fighter and stage ids, and those choose the
// first pictures, loaded at once and not through the queue. The chip setters and the clip jump
// follow the cursors, and the update advances the clips. The tear-down stops the loaders before it
// frees their buffers.
GamePtr<CharSel> gCharSel;

namespace {
// The rebuilt lists live as long as the process; rebuilt on every set-up.
s32 sStageList[kCharSelStageListMax];
// The select keeps only the addresses of both lists, so they cannot be locals of the functions
// that build them.
s32 sBgmList[kCharSelBgmListMax];

constexpr int kChipSlot[7] = {8, 11, 12, 13, 14, 15, 16};  // chip clip slots; kept in 18 + i
constexpr int kChipKeep = 18;
constexpr int kStageChipSlot[6] = {8, 11, 12, 13, 14, 15};  // main clip slots; kept in 41 + i
constexpr int kStageChipKeep = 41;
// 23 rows make 161 cells; a 24th would need 168.
constexpr int kMaxRosterCells = 161;  // whole rows of 7 inside the 165-cell grid

// Texture slot <- (pack entry, texture entry); the entry's byte offsets of 64 pick entry 1 and so on.
struct Bind {
    s8 slot, entry, k;
};
// Missing slots are filled elsewhere: 8 and 11 to 15 by the stage chips, 22 and 23 by the faces,
// and 10 only when players is 1. As an example, {2, 8, 1} puts texture 1 of pack entry 8 into slot
// 2.
constexpr Bind kMainTex[] = {
    {0, 47, 0},  {1, 9, 0},   {2, 8, 1},   {3, 9, 1},   {4, 8, 2},   {5, 8, 4},   {6, 8, 3},
    {7, 21, 0},  {9, 5, 0},   {16, 1, 1},  {17, 1, 0},  {18, 2, 1},  {19, 4, 0},  {20, 3, 0},
    {21, 10, 0}, {24, 11, 0}, {25, 11, 2}, {26, 11, 1}, {27, 11, 3}, {38, 7, 0},  {39, 6, 0},
    {40, 5, 1},  {47, 12, 0}, {48, 12, 1},
};
// Chip clips: entry for side 0, entry for side 1, texture entry.
struct SideBind {
    s8 slot, entry[2], k;
};
// With {1, {19, 20}, 1}, slot 1 takes texture 1 from entry 19 on side 0 and from entry 20 on side
// 1. Slots 8 and 11 to 16 are left to SetChips.
constexpr SideBind kChipTex[] = {
    {0, {17, 18}, 0}, {1, {19, 20}, 1}, {2, {17, 18}, 1}, {3, {22, 22}, 0},  {4, {19, 20}, 2},
    {5, {19, 20}, 4}, {6, {19, 20}, 3}, {7, {21, 21}, 0}, {10, {23, 23}, 0}, {17, {23, 23}, 1},
};
constexpr SideBind kPlateTex[] = {
    {0, {48, 49}, 1}, {1, {30, 31}, 1}, {2, {28, 28}, 0}, {3, {26, 27}, 1}, {4, {23, 23}, 1}, {5, {28, 28}, 1},
    {6, {29, 29}, 0}, {7, {26, 27}, 0}, {8, {29, 29}, 1}, {9, {48, 49}, 0}, {10, {30, 31}, 0},
};

GAddr TexOf(GAddr res, int entry, int k) { return MenuPack_TexEntry(MenuPack_TexFile(res, entry), k); }

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Views the record's own bytes as a pick, so writing through the pointer changes the saved
// progress. Null when there is no progress record.
CharSelPick *ProgressPick(int side) {
    ViewProgress *p = gProgress.get();
    if (!p) return nullptr;
    return reinterpret_cast<CharSelPick *>(side ? &p->unk530[0] : &p->unk440[0]);
}

u32 Le32(GAddr a) {
    const u8 *p = Port_Ptr<u8>(a);
    return static_cast<u32>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<u32>(p[3]) << 24;
}

// Fighter id 0 sits at pack entry 1. An id outside the table gives 0, which leaves the chip slot
// without a picture.
GAddr ChipPicture(GAddr chipPack, int id) {
    if (id < 0 || id >= kChrTblRows) return 0;
    return TexOf(chipPack, id + 1, 0);
}

// Added art comes first. Otherwise stage 5 uses entry 6, the locked and empty places have entries
// of their own, and an id below 0 or above 98 shares entry 1 with stage 0.
GAddr StageChipPicture(GAddr stagePack, int id) {
    if (const GAddr art = Port_StageArt(id, 0)) return art;
    const int entry = id == kStgLocked ? 37 : id == kStgEmpty ? 38 : id > 98 || id < 0 ? 1 : id + 1;
    return TexOf(stagePack, entry, 0);
}

// Copies ids into the side's chips, keeping the previous pictures in the keep slots.
void SetChips(int side, const s32 *ids) {
    CharSel *c = CharSel_Get();
    CharSelSide *s = &c->sideData[side];
    // The old ids and, in the loop, the old textures are saved before they are overwritten. ids
    // must hold seven values, and the select must exist, which the public setters check.
    memcpy(s->prevChip, s->chip, sizeof s->chip);
    for (int i = 0; i < 7; i++) {
        c->sideTex[side][kChipKeep + i] = c->sideTex[side][kChipSlot[i]];
        s->chip[i] = ids[i];
        c->sideTex[side][kChipSlot[i]] = ChipPicture(c->chipPack, ids[i]);
    }
}

void SetFormIds(int side, const ChrGridCell &cell) {
    s32 ids[7];
    // The count comes from roster data, so it is held to the seven chips; with three forms, places
    // 3 to 6 get the filler id.
    const int n = Clamp(cell.formCount, 0, 7);
    for (int i = 0; i < 7; i++) ids[i] = i < n ? cell.form[i] : kChrCellFiller;
    SetChips(side, ids);
}

const ChrGridCell &GridCell(int side, int row, int col) {
    CharSel *c = CharSel_Get();
    // The column is clamped before the index is formed, so a bad column cannot slide into the next
    // row. The index is then held to the 165 cells: row 24 gives at least 168 and ends at cell
    // 164.
    const int i = Clamp(row * 7 + Clamp(col, 0, 6), 0, 164);
    return c->grid[side][i];
}
const ChrGridCell &CustomCell(int side, int row, int col) {
    CharSel *c = CharSel_Get();
    // The custom grid has two rows of seven, so the index stays within 0 to 13.
    return c->custom[side][Clamp(row, 0, 1) * 7 + Clamp(col, 0, 6)];
}

// Restores a side's pick from the progress record: values from the card are clamped to what the
// screen can show, and an unselectable cell zeroes the pick with the side's own column.
void RestorePick(CharSel *c, int side) {
    CharSelSide *s = &c->sideData[side];
    CharSelPick *p = ProgressPick(side);
    // The pick is copied over the start of the side's data, so CharSelPick has to match the
    // leading layout of CharSelSide.
    if (p) memcpy(s, p, sizeof *p);
    s->col = Clamp(s->col, 0, 6);
    // Needs the rows already counted; a side without rows gets row 0.
    s->row = Clamp(s->row, 0, c->rows[side] > 0 ? c->rows[side] - 1 : 0);
    s->form = Clamp(s->form, 0, 6);
    s->customCol = Clamp(s->customCol, 0, 6);
    s->customRow = Clamp(s->customRow, 0, 1);
    s->customPlate = Clamp(s->customPlate, 0, 3);
    if (s->colorPlate < 0) s->colorPlate = 0;
    const int index = s->row * 7 + s->col;
    // The last row may be partly filled: with 10 cells, row 1 column 5 is index 12 and is refused
    // even though both clamps let it pass. The bound is tested before the cell is looked up.
    if (index >= c->cellCount[side] || !ChrGrid_IsSelectable(c->grid[side], index)) {
        // Only the pick part is zeroed, and the result is written back so that the record holds
        // the same valid cursor.
        memset(s, 0, sizeof(CharSelPick));
        s->col = side;
        if (p) memcpy(p, s, sizeof *p);
    }
}

// Blocking counterpart of the queued face load, for the set-up, once the buffers and the side's
// fighter id are in place. On any early return the slot keeps its value and the shown flag stays
// clear.
void LoadFaceNow(CharSel *c, int side) {
    const int chara = c->sideData[side].chara;
    const int id = kCharSelFaceFile + chara;
    const int size = CharSel_N().fileSize(id);
    if (chara < 0 || size < 0 || static_cast<u32>(size) > kCharSelFaceFileBytes) return;
    if (!File_LoadSync(id, c->faceFile[side], static_cast<int>(kCharSelFaceFileBytes))) return;
    const GAddr pic = CharSel_UnpackPicture(c->faceFile[side], kCharSelFaceFileBytes, c->faceRes[side], kCharSelFaceResBytes);
    c->tex[kCharSelFaceSlot[side]] = MenuPack_TexEntry(pic, 0);
    c->sideData[side].flags |= kCharSelSideFaceShown;
}

void LoadStageNow(CharSel *c) {
    const int stage = c->stageData.stage;
    const int id = stage >= 0 && stage < 99 ? kCharSelStagePictureFile + stage : kCharSelStagePictureFile;
    const int size = CharSel_N().fileSize(id);
    // Stays 0 when the file is missing, too large or refused, so the background is then empty
    // unless added art exists.
    GAddr pic = 0;
    if (size >= 0 && static_cast<u32>(size) <= kCharSelStageFileBytes &&
        File_LoadSync(id, c->stageFile, static_cast<int>(kCharSelStageFileBytes)))
        pic = CharSel_UnpackPicture(c->stageFile, kCharSelStageFileBytes, c->stageRes[0], kCharSelStageResBytes);
    sStagePicture[0] = pic;
    // Only buffer 0 is filled here, which is why the set-up leaves stageBuf at 1 for the next
    // load.
    sStagePicture[1] = 0;
    const GAddr art = Port_StageArt(stage, 1);
    sPortStagePictures[0] = sPortStagePictures[1] = art;
    c->bg[0] = c->bg[1] = art ? art : pic;
}

void BuildStages(CharSel *c, GAddr entry) {
    s32 raw[kCharSelStageListMax];
    const int count = CharSel_ReadIdList(entry, raw, kCharSelStageListMax);
    // Unlocks work on the raw list in place, before stages are added or swapped.
    StgGrid_ApplyUnlocks(count, raw);
    // Added stages stay out of online play.
    const int extra = Port_NetSession() || Port_TagNetwork() ? 0 : Clamp(gPortExtraStageCount, 0, kPortStageMax);
    // Swaps are dropped only in a net session, while added stages are also dropped on the tag
    // network.
    const int swaps = Port_NetSession() ? 0 : Clamp(gPortStageReplaceCount, 0, kPortStageReplaceMax);
    sPortStagesAdded = extra > 0 || swaps > 0;
    if (sPortStagesAdded) {
        c->stageCount = CharSel_BuildStageList(raw, count, gPortExtraStages, extra, gPortReplaceOld, gPortReplaceNew,
                                               swaps, sStageList);
    } else {
        // The grid always reads whole rows: the list is kept in the buffer, padded with empty places.
        for (int i = 0; i < kCharSelStageListMax; i++) sStageList[i] = i < count ? raw[i] : kStgEmpty;
        c->stageCount = count;
    }
    c->stageIds = Port_Addr(sStageList);
    // Must follow the list build, since both the count and the added flag decide the number of
    // rows.
    c->stageRows = CharSel_StageRows(c->stageCount, sPortStagesAdded);
    if (Port_EnvOn(Sw::StagesDebug)) {
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Out, "stages: count %d, ids:%s\n", c->stageCount,
                 Port_LogHexList(sStageList, c->stageCount, 2).c_str());
    }
}

void BuildMusic(CharSel *c, GAddr entry) {
    s32 raw[kCharSelBgmListMax];
    int count = CharSel_ReadIdList(entry, raw, kCharSelBgmListMax - 1);
    count = BgmList_ApplyUnlocks(count, raw);
    if (Port_EnvOn(Sw::BgmDebug)) {
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Out, "bgm raw: count %d, ids:%s\n", count,
                 Port_LogHexList(raw, count, 2).c_str());
    }
    // The last four entries are cut off after the unlocks: 24 become 20, and a list of four or
    // fewer becomes empty.
    count = count > 4 ? count - 4 : 0;
    count = Krv_BgmNormalize(count, raw, 1);
    // Refreshed before the song count is read, so the added songs below match the current list.
    PortSongs_Refresh();
    const int songs = Port_NetSession() ? 0 : Clamp(gPortSongCount, 0, kPortSongMax);
    if (songs > 0) {
        count = CharSel_BuildBgmList(raw, count, gPortSongOffsets, songs, sBgmList);
    } else {
        memcpy(sBgmList, raw, sizeof(s32) * static_cast<size_t>(count));
    }
    c->bgmIds = Port_Addr(sBgmList);
    c->bgmCount = count;
    if (songs > 0 && Port_EnvOn(Sw::BgmDebug)) {
        s32 files[kCharSelBgmListMax];
        for (int i = 0; i < count; i++)
            files[i] = Bgm_FileOf(sBgmList[i]);
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Out, "bgm final(+added): count %d, ids:%s\n", count,
                 Port_LogHexList(sBgmList, count, 2).c_str());
        Port_Log(LogArea::Menu, LogLevel::Debug, LogStream::Out, "bgm filemap:%s\n",
                 Port_LogHexList(files, count, 0).c_str());
    }
}
}  // namespace

// Entry layout: a count word, 12 more header bytes, then 4-byte ids from offset 16. Takes the
// smallest of the stated count, the ids that fit in the entry and cap; a missing or short entry
// gives 0.
int CharSel_ReadIdList(GAddr entry, s32 *out, int cap) {
    const u32 bytes = MenuPack_BytesFrom(entry);
    if (!entry || bytes < 16) return 0;
    const u32 count = Le32(entry);
    // The size test above keeps this from wrapping. 56 bytes hold 10 ids, so a stated count of 20
    // is cut to 10.
    const u32 fits = (bytes - 16) / 4;
    const u32 n = count < fits ? count : fits;
    const int take = n < static_cast<u32>(cap) ? static_cast<int>(n) : cap;
    for (int i = 0; i < take; i++) out[i] = static_cast<s32>(Le32(entry + 16 + 4 * static_cast<u32>(i)));
    return take;
}

// Bounded like the id list, but whole cells are copied byte for byte, so ChrGridCell must have the
// same layout as the archive data.
int CharSel_ReadRoster(GAddr entry, ChrGridCell *out, int cap) {
    const u32 bytes = MenuPack_BytesFrom(entry);
    if (!entry || bytes < 16) return 0;
    const u32 count = Le32(entry);
    const u32 fits = (bytes - 16) / sizeof(ChrGridCell);
    const u32 n = count < fits ? count : fits;
    const int take = n < static_cast<u32>(cap) ? static_cast<int>(n) : cap;
    memcpy(out, Port_Ptr<u8>(entry + 16), sizeof(ChrGridCell) * static_cast<size_t>(take));
    return take;
}

// Writes at most 99 disc stages, then added ones until the list holds 125, and pads the last row
// with empty places. Returns the count without the padding.
int CharSel_BuildStageList(const s32 *ids, int count, const int *extra, int extraCount, const int *oldIds,
                           const int *newIds, int swaps, s32 *out) {
    int n = 0;
    for (int i = 0; i < count && i < 99; i++) out[n++] = ids[i];
    for (int i = 0; i < extraCount && n <= 124; i++) out[n++] = extra[i];
    // Each swap replaces the first match only. Swaps run in order on the changed list, so a later
    // one can match an id that an earlier one put in.
    for (int r = 0; r < swaps; r++)
        for (int i = 0; i < n; i++)
            if (out[i] == oldIds[r]) {
                out[i] = newIds[r];
                break;
            }
    // Rounds up to whole rows of six: 67 stages are padded to 72. The cap keeps the padding inside
    // the out buffer.
    int padded = (n + 5) / 6 * 6;
    if (padded > kCharSelStageListMax) padded = kCharSelStageListMax;
    for (int i = n; i < padded; i++) out[i] = kStgEmpty;
    return n;
}

// 67 stages need 12 rows. The unchanged list has a fixed 11, whatever its count.
int CharSel_StageRows(int stageCount, int added) { return added ? (stageCount + 5) / 6 : 11; }

// Songs go in before the last id, which stays last: ids A, B, C with songs X, Y become A, B, X, Y,
// C. An empty id list gives 0 even when there are songs. out needs room for up to 256 ids plus the
// songs.
int CharSel_BuildBgmList(const s32 *ids, int count, const int *songs, int songCount, s32 *out) {
    const int keep = count < 256 ? count : 256;
    if (keep <= 0) return 0;
    const int added = Clamp(songCount, 0, kPortSongMax);
    int n = 0;
    for (int i = 0; i < keep - 1; i++) out[n++] = ids[i];
    for (int i = 0; i < added; i++) out[n++] = songs[i];
    out[n++] = ids[keep - 1];
    return n;
}

// Searches from the end, so the last of several equal ids wins. An id that is not in the list
// gives 0, the same as a match in first place.
int CharSel_BgmPosition(const s32 *ids, int count, int bgm) {
    for (int i = count - 1; i >= 0; i--)
        if (ids[i] == bgm) return i;
    return 0;
}

// Shows the seven fighters of the row under the side's cursor. Call it after the row changes; the
// former chips move to the keep slots.
void CharSel_SetRowChips(int side) {
    CharSel *c = CharSel_Get();
    if (!c) return;
    side &= 1;
    s32 ids[7];
    for (int i = 0; i < 7; i++) ids[i] = GridCell(side, c->sideData[side].row, i).id;
    SetChips(side, ids);
}

// Shows the forms of the grid cell under the cursor in place of the row's fighters.
void CharSel_SetCellFormChips(int side) {
    CharSel *c = CharSel_Get();
    if (!c) return;
    side &= 1;
    SetFormIds(side, GridCell(side, c->sideData[side].row, c->sideData[side].col));
}

// Same as the row chips, but read from the two-row custom grid and its own cursor.
void CharSel_SetCustomChips(int side) {
    CharSel *c = CharSel_Get();
    if (!c) return;
    side &= 1;
    s32 ids[7];
    for (int i = 0; i < 7; i++) ids[i] = CustomCell(side, c->sideData[side].customRow, i).id;
    SetChips(side, ids);
}

// Shows the forms of the selected custom cell, not of the main grid's cell.
void CharSel_SetFormChips(int side) {
    CharSel *c = CharSel_Get();
    if (!c) return;
    side &= 1;
    SetFormIds(side, CustomCell(side, c->sideData[side].customRow, c->sideData[side].customCol));
}

void CharSel_SetStageChips() {
    CharSel *c = CharSel_Get();
    if (!c) return;
    CharSelStage &st = c->stageData;
    const s32 *ids = Port_Ptr<s32>(c->stageIds);
    // chip[1] takes the former ids before the loop writes chip[0], matching the textures moved to
    // the keep slots.
    memcpy(st.chip[1], st.chip[0], sizeof st.chip[0]);
    for (int i = 0; i < 6; i++) {
        // The row is clamped to the size of the list buffer, not to the stage count, so a short
        // last row reads the padding and shows empty places.
        const int at = Clamp(st.row, 0, kCharSelStageListMax / 6 - 1) * 6 + i;
        st.chip[0][i] = ids[at];
        c->tex[kStageChipKeep + i] = c->tex[kStageChipSlot[i]];
        c->tex[kStageChipSlot[i]] = StageChipPicture(c->stagePack, ids[at]);
    }
}

// Clip 0 is the main one, 1 and 2 are the sides' chips, 3 and 4 their plates. kind selects which
// cursor names the inner clip; chips count from 0 and plates from 1, so column 4 gives
// mc_chara_chip_004 and plate 0 gives mc_custom_plate_1. An unknown kind or clip number does
// nothing.
void CharSel_ClipGoto(int flash, int side, int kind, const char *label) {
    CharSel *c = CharSel_Get();
    if (!c || flash < 0 || flash > 4) return;
    const CharSelSide &s = c->sideData[side & 1];
    char name[40];
    switch (kind) {
    case 0: snprintf(name, sizeof name, "mc_chara_chip_%03d", s.col); break;
    case 1: snprintf(name, sizeof name, "mc_chara_chip_%03d", s.form); break;
    case 6: snprintf(name, sizeof name, "mc_chara_chip_%03d", s.customCol); break;
    case 2: snprintf(name, sizeof name, "mc_custom_plate_%d", s.customPlate + 1); break;
    case 5: snprintf(name, sizeof name, "mc_color_plate_%d", s.colorPlate + 1); break;
    case 8:
        if (c->stageData.col == kStgGridExtra) snprintf(name, sizeof name, "mc_bgm_now");
        else snprintf(name, sizeof name, "mc_map_chip_%02d", c->stageData.col);
        break;
    default: return;
    }
    FlashRef ref;
    Flash_FindLabel(&c->flash[flash], nullptr, name, &ref);
    Flash_ClipGotoLabel(&c->flash[flash], &ref, label);
}

void CharSel_Update() {
    CharSel *c = CharSel_Get();
    if (!c) return;
    for (Flash &f : c->flash) Flash_Advance(&f);
    ItemPanel_Update(0);
    ItemPanel_Update(1);
    // Read after the clips have advanced, so a trigger raised by this step clears its mask in the
    // same call.
    if (c->flash[1].trig & 0x1) c->sideData[0].mask = 0;
    if (c->flash[2].trig & 0x1) c->sideData[1].mask = 0;
    if (c->flash[0].trig & 0x1) c->stageData.mask = 0;
    if (c->flash[0].trig & 0x80000000u) c->faceMask = 0;
}

void CharSel_Init(int section) {
    gCharSel.addr = Heap_Alloc(sizeof(CharSel), 32, 0, 2);
    CharSel *c = CharSel_Get();
    if (!c) return;
    // The later steps rely on this zeroing: flags, slots and loader states that are not set below
    // start at 0.
    memset(c, 0, sizeof *c);
    sPortStagePictures[0] = sPortStagePictures[1] = 0;
    sStagePicture[0] = sStagePicture[1] = 0;
    CharSel_FixtureReset();
    ViewProgress *p = gProgress.get();
    const bool training = p && p->mode == 45;
    // Has to come before players is read further down, so that training always starts with 0.
    if (training) p->unk620 = 0;
    c->pack = MenuPack_Entry(training ? gMenuArc6 : gMenuArc5, section);
    c->res = c->pack ? Sprite_Unpack(c->pack, 0, 0, nullptr) : 0;
    c->players = p ? Clamp(p->unk620, 0, 2) : 0;
    const GAddr res = c->res;

    // The slots are filled before the clips are created on these tables. Chips and faces that
    // change later are written into the same tables.
    for (const Bind &b : kMainTex) c->tex[b.slot] = TexOf(res, b.entry, b.k);
    if (c->players == 1) c->tex[10] = TexOf(res, 50, 0);
    for (int side = 0; side < 2; side++) {
        for (const SideBind &b : kChipTex) c->sideTex[side][b.slot] = TexOf(res, b.entry[side], b.k);
        for (const SideBind &b : kPlateTex) c->plateTex[side][b.slot] = TexOf(res, b.entry[side], b.k);
    }
    Port_NameFontSheets(c->tex[39], c->tex[19], c->tex[20]);
    Flash_Create(&c->flash[0], MenuPack_Entry(res, 15), Port_Addr(c->tex));
    Flash_Play(&c->flash[0], 1);
    for (int side = 0; side < 2; side++) {
        Flash_Create(&c->flash[1 + side], MenuPack_Entry(res, 24 + side), Port_Addr(c->sideTex[side]));
        Flash_Play(&c->flash[1 + side], 1);
    }
    for (int side = 0; side < 2; side++) {
        Flash_Create(&c->flash[3 + side], MenuPack_Entry(res, 32 + side), Port_Addr(c->plateTex[side]));
        Flash_Play(&c->flash[3 + side], 1);
    }
    ItemPanel_Init(MenuPack_Entry(res, 53), 0);
    ItemPanel_Init(MenuPack_Entry(res, 53), 1);
    ItemHelp_Init(MenuPack_Entry(res, 51));
    IconWin_Init(MenuPack_Entry(res, 54), MenuPack_TexFile(res, 55));
    c->nameText = MenuPack_Entry(res, 43);
    c->formText = MenuPack_Entry(res, 44);
    c->costumeText = MenuPack_Entry(res, 57);
    Port_CacheFighterNames(c->nameText, c->formText);
    c->chipPack = MenuPack_Entry(res, 45);
    c->stagePack = MenuPack_Entry(res, 46);

    BuildStages(c, MenuPack_Entry(res, 39));
    BuildMusic(c, MenuPack_Entry(res, 56));

    ChrGridCell roster[kMaxRosterCells];
    const int rosterCount = CharSel_ReadRoster(MenuPack_Entry(res, 42), roster, kMaxRosterCells);
    for (int side = 0; side < 2; side++) {
        c->cells[side] = MenuPack_Entry(res, 42);
        c->masterCount[side] = rosterCount;
        ChrGrid_Build(&c->cellCount[side], c->grid[side], rosterCount, roster, &c->customCount[side],
                      c->custom[side]);
        // The build may give a different number of cells than the roster, so the count and the
        // cell address set above are replaced by those of the finished grid.
        c->masterCount[side] = c->cellCount[side];
        c->cells[side] = Port_Addr(c->grid[side]);
        // Rounds up, so a partly filled last row counts: 50 cells make 8 rows.
        c->rows[side] = (c->cellCount[side] + 6) / 7;
    }

    c->faceFile[0] = Heap_Alloc(kCharSelFaceFileBytes, 64, 0, 2);
    c->faceFile[1] = Heap_Alloc(kCharSelFaceFileBytes, 64, 0, 2);
    c->faceRes[0] = Heap_Alloc(kCharSelFaceResBytes, 32, 0, 2);
    c->faceRes[1] = Heap_Alloc(kCharSelFaceResBytes, 32, 0, 2);
    // One file buffer serves both stage picture buffers, which lets a new picture unpack while the
    // previous one is still shown.
    c->stageFile = Heap_Alloc(kCharSelStageFileBytes, 64, 0, 2);
    c->stageRes[0] = Heap_Alloc(kCharSelStageResBytes, 32, 0, 2);
    c->stageRes[1] = Heap_Alloc(kCharSelStageResBytes, 32, 0, 2);
    c->side[0].set(&c->sideData[0]);
    c->side[1].set(&c->sideData[1]);
    c->stage.set(&c->stageData);

    // Needs the grids, cell counts and rows built above, as the saved pick is checked against
    // them.
    RestorePick(c, 0);
    RestorePick(c, 1);
    CharSelStage &st = c->stageData;
    const s32 *stageIds = Port_Ptr<s32>(c->stageIds);
    int stageAt = p ? p->unk628[0] : 0;
    // A saved place that is out of range or not selectable falls back to 0. The bounds are tested
    // first because the last test reads the list. Place 14 becomes row 2, column 2.
    if (stageAt < 0 || stageAt >= c->stageCount || stageAt >= c->stageRows * 6 || !StgGrid_IsSelectable(stageIds, stageAt))
        stageAt = 0;
    if (p) p->unk628[0] = stageAt;
    st.col = stageAt % 6;
    st.row = stageAt / 6;
    const s32 *bgmIds = Port_Ptr<s32>(c->bgmIds);
    st.bgm = CharSel_BgmPosition(bgmIds, c->bgmCount, p ? p->unk628[1] : 0);
    c->faceState = kCharSelLoadIdle;
    c->stageState = kCharSelLoadIdle;

    CharSel_SetRowChips(0);
    CharSel_SetRowChips(1);
    CharSel_SetStageChips();
    // The fighter id is read from the chip under the cursor, so the row chips must be set first,
    // and the face loads below depend on it.
    for (int side = 0; side < 2; side++) c->sideData[side].chara = c->sideData[side].chip[c->sideData[side].col];
    st.stage = stageIds[st.row * 6 + st.col];
    st.bgmPlaying = st.bgm;

    LoadFaceNow(c, 0);
    LoadFaceNow(c, 1);
    LoadStageNow(c);
    // Leaves the loader as it stands after a finished load: idle, fading, picture in buffer 0 and
    // buffer 1 next. The first stage request then takes its normal path.
    c->stageState = kCharSelLoadIdle;
    c->flags |= kCharSelStageFading;
    c->bgAlpha[0] = 128;
    c->bgAlpha[1] = 0;
    c->stageBuf = 1;

    if (c->bgmCount > 0) {
        // A track found in the list replaces the restored music place; if it is not found, the
        // restored one plays. Both music fields hold places in the list, not ids.
        const int track = PortSongs_SelectorTrack(bgmIds, c->bgmCount - 1);
        int at = -1;
        for (int i = 0; i < c->bgmCount && at < 0; i++)
            if (bgmIds[i] == track) at = i;
        if (at >= 0) st.bgm = st.bgmPlaying = at;
        const int id = bgmIds[st.bgmPlaying];
        CharSel_N().bgmPlay(Bgm_FileOf(id));
    }

    static constexpr int kPreset[2][3] = {{1, 3, 7}, {2, 4, 7}};
    for (int side = 0; side < 2; side++) {
        TextBox_Init(&c->nameBox[side], c->nameText, kPreset[side][0]);
        TextBox_Init(&c->formBox[side], c->formText, kPreset[side][1]);
        TextBox_Init(&c->costumeBox[side], MenuPack_Entry(c->costumeText, 0), kPreset[side][2]);
        TextBox_SetUnk80(&c->nameBox[side], 1);
        TextBox_SetUnk80(&c->formBox[side], 1);
        TextBox_SetUnk80(&c->costumeBox[side], 1);
    }
}

void CharSel_Term() {
    CharSel *c = CharSel_Get();
    PortUiNameHooks *ui = Port_UiNameHooks();
    // The name hooks are reset even when there is no select to tear down.
    ui->nameIdx = ui->songIdx = -1;
    if (!c) return;
    // A request still outstanding would write into the buffers freed below.
    CharSel_StopLoaders();
    // The windows, panels and clips were built on the unpacked section, so they end before its
    // block is freed.
    IconWin_Term();
    ItemHelp_Term();
    ItemPanel_Term(1);
    ItemPanel_Term(0);
    for (Flash &f : c->flash) Flash_Destroy(&f);
    // The addresses are copied out first. The select's own block goes last, because they are
    // stored in it.
    const GAddr blocks[] = {c->stageRes[1], c->stageRes[0], c->stageFile, c->faceRes[1],
                            c->faceRes[0],  c->faceFile[1], c->faceFile[0], c->res};
    for (GAddr b : blocks) Heap_Free(b);
    Heap_Free(gCharSel.addr);
    gCharSel.addr = 0;
}

void CharSel_ResetForTest() {
    // Forgets the address without freeing the block, so the memory stays with whoever set up the
    // test.
    gCharSel.addr = 0;
    sPortStagesAdded = 0;
    sPortStagePictures[0] = sPortStagePictures[1] = 0;
    sStagePicture[0] = sStagePicture[1] = 0;
    CharSel_SetNeighboursForTest(nullptr);
}
