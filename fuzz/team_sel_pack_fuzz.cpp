// The team select's section of the menu archive and the progress words it restores: the stage,
// music and fighter-cell lists of the unpacked pack bound into the record, then the stored teams,
// stage cell and music read back from the progress record, then every chip setter, clip name and
// the random stage. The first 48 bytes are the progress words (member 0's cursor, plate and
// costume, stage cell, music, players, battle type, TP level); the rest is the unpacked block,
// copied into a game-heap block of its own size. Properties: counts stay inside their arrays,
// restored cursors name cells of the grid, a random stage is playable, and the heap is intact.
#include <cstring>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "menu/core/progress.h"
#include "menu/select/team_sel.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
constexpr size_t kHead = 48;
constexpr size_t kMaxBlock = 1 << 20;
GAddr sRecord;

void NoClip(Flash *, const char *, const char *) {}
void NoLabel(Flash *, const char *) {}
int NoSe(int, int) { return 0; }
GAddr NoFile(int, GAddr buf, int) { return buf; }
int Done() { return 1; }
void NoCancel() {}
GAddr NoPicture(GAddr, GAddr) { return 0; }
GAddr NoArt(int, int) { return 0; }
void NoBgm(int) {}
const TeamSelNeighbours kQuiet = {NoSe, NoClip, NoLabel, NoFile, Done, NoCancel, NoFile, NoPicture, NoArt, NoBgm};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    FuzzMenu_ZeroRecord(gSaveData);
    FuzzMenu_ZeroRecord(gProgress);
    sRecord = Heap_Alloc(sizeof(TeamSel), 32, 0, kHeapAny);
    TeamSel_SetNeighboursForTest(&kQuiet);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead + 4 || size - kHead > kMaxBlock) return 0;
    s32 w[12];
    memcpy(w, data, sizeof w);
    const u32 n = static_cast<u32>(size - kHead);
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr res = Heap_Alloc(static_cast<int>(n), 64, 0, kHeapAny);
    FUZZ_CHECK(res != 0, "no heap block for %u bytes", n);
    memcpy(Port_Ptr<u8>(res), data + kHead, n);

    TeamSel *t = Port_Ptr<TeamSel>(sRecord);
    memset(t, 0, sizeof *t);
    gTeamSel = GamePtr<TeamSel>{sRecord};
    t->res = res;
    TeamSel_BindPack();
    FUZZ_CHECK(t->stageCount >= 0 && t->stageCount <= kTsStageListMax, "stage count %d", t->stageCount);
    FUZZ_CHECK(t->bgmCount >= 0 && t->bgmCount <= kTsBgmListMax, "music count %d", t->bgmCount);
    FUZZ_CHECK(sPortStageRows >= 1 && sPortStageRows <= 22, "stage rows %d", sPortStageRows);
    for (int side = 0; side < 2; side++) {
        FUZZ_CHECK(t->cellCount[side] >= 0 && t->cellCount[side] <= kTsGridCells, "cell count %d",
                   t->cellCount[side]);
        FUZZ_CHECK(t->customCount[side] >= 0 && t->customCount[side] <= kChrGridCustomCells, "custom count %d",
                   t->customCount[side]);
    }

    TsProgress *p = TeamSel_Progress();
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < kTsMembers; i++) {
            TsMember &m = p->team[side][i];
            m.col = static_cast<s32>(static_cast<u32>(w[0]) + static_cast<u32>(i));
            m.row = static_cast<s32>(static_cast<u32>(w[1]) - static_cast<u32>(side));
            m.form = w[2], m.customCol = w[3], m.customRow = w[4];
            m.plate = w[5], m.color = w[6], m.chara = -1;
        }
    p->stageCell = w[7], p->bgm = w[8], p->players = w[9], p->battleType = w[10], p->dpLevel = w[11];
    TeamSel_ReadProgress();
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < kTsMembers; i++) {
            const TsMember &m = t->sideData[side].member[i];
            const long long cell = static_cast<long long>(m.row) * kChrGridCols + m.col;
            FUZZ_CHECK(m.col >= 0 && m.col < kChrGridCols && m.row >= 0, "cursor %d,%d kept", m.col, m.row);
            FUZZ_CHECK(cell < t->cellCount[side] || (m.col == side && m.row == 0), "cell %lld past the grid", cell);
            FUZZ_CHECK(m.customRow >= 0 && m.customRow <= 1 && m.form >= 0 && m.form < 7, "custom cursor kept");
        }
    FUZZ_CHECK(t->stageData.col >= 0 && t->stageData.row >= 0, "stage cursor %d,%d", t->stageData.col,
               t->stageData.row);

    for (int side = 0; side < 2; side++) {
        t->sideData[side].cur = static_cast<s32>(data[side] % 7);
        TeamSel_SetChips(side);
        TeamSel_SetGridFormChips(side);
        TeamSel_SetCustomChips(side);
        TeamSel_SetFormChips(side);
        TeamSel_SetTeamTex(side);
        for (int kind = 0; kind <= 10; kind++) TeamSel_ClipGoto(kind % kTsClips, side, kind, "fl_on_start");
    }
    TeamSel_SetStageChips();
    TeamSel_SelectRandomStage();
    const s32 stage = TeamSel_ResolveRandomStage();
    FUZZ_CHECK(stage == 0 || TeamSel_StagePlayable(stage), "random stage %d", stage);

    Heap_Free(res);
    gTeamSel = GamePtr<TeamSel>();
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the binding kept %u bytes of game heap", freeBefore - Heap_GetFreeSize());
    return 0;
}
