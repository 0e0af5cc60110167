// Training: family loop, lesson table and lists, cleared marks and the lesson battles.
#include "menu/story/training.h"

#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/menu_families.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "port/console/sce_gs.h"
#include "port/core/log.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {

// Runs the lesson menu and the character select in turn until one of them ends the loop, and
// prepares the lesson data behind them. Train_ReadTable checks a raw block and points into it,
// Train_BuildLists reduces it to rows and pages per class, and most other lesson functions take a
// class and a row of those lists. Cleared marks are bits in the save, while the chosen lesson is
// handed on through words of the progress record. TrainMode_Main reaches the screens, music and
// archive through the sS table, so a test can replace them.
constexpr int kTrainArchive = 6;  // menu archive index of the training archive
constexpr int kLessonSection = 1;
constexpr int kCharSelSection = 2;
constexpr int kMusic = 2074;  // second numbering of the menu music
constexpr s32 kModeLessons = 44, kModeFree = 45, kModeMainMenu = 4;

// A class starts where the one before it ends: 0 + 13 = 13 and 13 + 11 = 24, so the two tables
// must change together.
constexpr int kClassFirst[kTrainClasses] = {0, 13, 24};
constexpr int kClassRecords[kTrainClasses] = {13, 11, 14};

struct Special {
    int id;
    s32 cpu, item;
};
constexpr Special kSpecials[] = {{7, -1, 137},  {17, 15, 153}, {21, -1, 137}, {22, -1, 137},
                                 {25, 15, 153}, {26, -1, 137}, {27, 15, 154}, {28, -1, 137}};
constexpr s32 kPlainCpu = -999;
constexpr int kSpecialItemSlot = 7;
constexpr int kLessonBattleMode = 5;
constexpr int kLessonAnnouncer = 7;
constexpr f32 kFullHealth = F32(0x42C80000);  // 100
constexpr int kLastStage = 98;
constexpr int kHostFirst = 161, kHostLast = 164;  // fighter rows that are never fought

// The refused range includes both ends: 161 and 164 fail, and so does kChrTblRows itself.
bool Fightable(int chara) { return chara < kChrTblRows && (chara < kHostFirst || chara > kHostLast); }

// Progress record words of the training block.
constexpr int kHandFlags = 0, kHandCursor = 1, kHandLesson = 6, kHandLessonState = 7;

s32 *Hand() {
    static s32 standIn[10];
    return gProgress ? gProgress->unk7D4 : standIn;
}

bool ListHas(const s32 *list, s32 n, s32 id) {
    for (s32 k = 0; k < n; k++)
        if (list[k] == id) return true;
    return false;
}

// A list inside the block: count word, ids 16 bytes on.
bool ReadList(const u8 *data, u32 size, u32 off, const s32 **ids, s32 *n) {
    // The tests run in this order so that size - off is taken only when off lies within the block;
    // the unsigned difference would wrap otherwise.
    constexpr u32 kIdsAt = 16;
    // Words are read in place: a list must start on a word.
    if (off % 4 || off > size || size - off < kIdsAt) return false;
    s32 count;
    std::memcpy(&count, data + off, 4);
    // The room left bounds the count: size 100 and offset 40 leave 44 bytes after the header, so
    // at most 11 ids. Dividing the room avoids an overflow that multiplying the count could cause.
    if (count < 0 || static_cast<u32>(count) > (size - off - kIdsAt) / 4) return false;
    *ids = reinterpret_cast<const s32 *>(data + off + kIdsAt);
    *n = count;
    return true;
}

// One word per class and one bit per row: class 2, row 5 is bit 5 of the word 8 bytes past
// kTrainClearedOffset. Nothing here bounds cls, so callers check it with ValidRow first.
s32 &ClearWord(SaveData *save, int cls) {
    return *reinterpret_cast<s32 *>(reinterpret_cast<u8 *>(save) + kTrainClearedOffset + 4 * cls);
}
s32 ClearWord(const SaveData *save, int cls) {
    s32 v;
    std::memcpy(&v, reinterpret_cast<const u8 *>(save) + kTrainClearedOffset + 4 * cls, 4);
    return v;
}
// Tests the limits of the tables, not the rows a class really has; Train_FindLesson adds the test
// against lists->count.
bool ValidRow(int cls, int row) { return cls >= 0 && cls < kTrainClasses && row >= 0 && row < kTrainMaxRows; }

void RealBgm(int id) { Bgm_Play(id); }
GAddr RealLoad() { return MenuArc_Load(kTrainArchive); }
void RealFree() { MenuArc_Free(kTrainArchive); }
void RealSync() { sceGsSyncPath(0, 0); }
const TrainScreens kReal = {Train_Run, CharSel_Run, RealBgm, Adx_StopAll, RealLoad, RealFree, RealSync};
TrainScreens sS = kReal;

}  // namespace

// Nothing is copied: the pointers in out lead into data, which must outlive them. The lesson
// fields are set last, so after a return of 0 they are still zero and out must not be used.
int Train_ReadTable(const u8 *data, u32 size, TrainTable *out) {
    std::memset(out, 0, sizeof *out);
    if (!data || size < 12) return 0;
    u32 off[3];
    std::memcpy(off, data, sizeof off);
    if (off[0] > size || off[0] % 4) return 0;
    // The block stores no record count, so all whole records from the offset to its end are
    // counted, whatever lies there. It is a bound for indexing, not the number of real lessons.
    const u32 records = (size - off[0]) / sizeof(TrainLesson);
    if (records == 0) return 0;
    if (!ReadList(data, size, off[1], &out->skip, &out->skipNum)) return 0;
    if (!ReadList(data, size, off[2], &out->noImage, &out->noImageNum)) return 0;
    out->lessons = reinterpret_cast<const TrainLesson *>(data + off[0]);
    out->lessonCount = static_cast<s32>(records);
    return 1;
}

int Train_ClassFirst(int cls) { return cls >= 0 && cls < kTrainClasses ? kClassFirst[cls] : 0; }
int Train_ClassRecords(int cls) { return cls >= 0 && cls < kTrainClasses ? kClassRecords[cls] : 0; }

// Rows are packed: a record without a page to show gets no row, so a row number is not a record
// number. If the first record of a class is dropped, row 0 belongs to the second. nameLine keeps
// the id that leads back to the record.
void Train_BuildLists(const TrainTable *tbl, TrainLists *lists) {
    std::memset(lists, 0, sizeof *lists);
    for (int cls = 0; cls < kTrainClasses; cls++) {
        int rows = 0;
        for (int k = 0; k < kClassRecords[cls]; k++) {
            const int at = kClassFirst[cls] + k;
            if (at >= tbl->lessonCount) break;
            const TrainLesson &rec = tbl->lessons[at];
            // Rows and pages stop where the menu's tables end.
            if (rows < kTrainMaxRows) {
                int pages = 0;
                for (int p = 0; p < rec.pageNum && pages < kTrainMaxPages; p++) {
                    // Page numbers run past the top of the int range only in a damaged table.
                    if (rec.firstPage > INT32_MAX - p) break;
                    const s32 id = rec.firstPage + p;
                    // A skipped page takes no slot: first page 10, three pages and 11 on the skip
                    // list give 10 and 12.
                    if (!ListHas(tbl->skip, tbl->skipNum, id)) lists->pages[cls][rows][pages++] = id;
                }
                if (pages) {
                    lists->pageCount[cls][rows] = pages;
                    lists->nameLine[cls][rows] = rec.id;
                    lists->voiceTbl[cls][rows] = rec.voice;
                    rows++;
                }
            }
            // Tested for records that gave no row too, so a hidden last lesson still ends its
            // class.
            if (rec.flags & kLessonLastOfClass) break;
        }
        lists->count[cls] = rows;
    }
}

// Searches the class's own records by id, because dropped records shift the rows. The result
// points into the table's block; null means no such row or no record with its id.
const TrainLesson *Train_FindLesson(const TrainTable *tbl, const TrainLists *lists, int cls, int row) {
    if (!ValidRow(cls, row) || row >= lists->count[cls]) return nullptr;
    const s32 id = lists->nameLine[cls][row];
    for (int k = 0; k < kClassRecords[cls]; k++) {
        const int at = kClassFirst[cls] + k;
        if (at >= tbl->lessonCount) break;
        if (tbl->lessons[at].id == id) return &tbl->lessons[at];
    }
    return nullptr;
}

int Train_IsCleared(const SaveData *save, int cls, int row) {
    // The shift binds tighter than the mask: a word of 5 has rows 0 and 2 cleared.
    return ValidRow(cls, row) && (ClearWord(save, cls) >> row & 1);
}
void Train_SetCleared(SaveData *save, int cls, int row) {
    if (ValidRow(cls, row)) ClearWord(save, cls) |= 1 << row;
}
int Train_IsClassCleared(const SaveData *save, const TrainLists *lists, int cls) {
    // A class out of range counts as cleared, as does one without rows, so neither holds back the
    // whole course.
    if (cls < 0 || cls >= kTrainClasses) return 1;
    for (int r = 0; r < lists->count[cls]; r++)
        if (!Train_IsCleared(save, cls, r)) return 0;
    return 1;
}
int Train_IsAllCleared(const SaveData *save, const TrainLists *lists) {
    for (int c = 0; c < kTrainClasses; c++)
        if (!Train_IsClassCleared(save, lists, c)) return 0;
    return 1;
}

// Takes the line just finished and gives the one to follow, or -1 to stop. If class 1 and the
// whole course are done, the chain runs from kTrainLineCleared to kTrainLineClassDone + 1,
// kTrainLineCourseDone and kTrainLineCourseEnd.
int Train_ClearNextLine(const SaveData *save, const TrainLists *lists, int cls, int line) {
    if (line == kTrainLineCleared) return Train_IsClassCleared(save, lists, cls) ? kTrainLineClassDone + cls : -1;
    if (line == kTrainLineClassDone + cls) return Train_IsAllCleared(save, lists) ? kTrainLineCourseDone : -1;
    if (line == kTrainLineCourseDone) return Train_IsAllCleared(save, lists) ? kTrainLineCourseEnd : -1;
    return -1;
}

// Splits a saved absolute row into the window's top and the row within it. With 10 rows, 4 gives
// top 4 and row 0, while 8 gives top 7 and row 1.
void Train_RestoreScroll(s32 count, s32 saved, s32 *top, s32 *row) {
    if (saved < 0) saved = 0;
    *top = saved;
    if (saved > count - 3) {
        // Under three rows the list cannot scroll: the top stays at the first row.
        *top = count - 3 < 0 ? 0 : count - 3;
        *row = saved - *top;
    } else {
        *row = 0;
    }
    // A saved row past the end would leave the window: 12 of 10 rows gives 5 here and is cut to 2.
    if (*row > 2) *row = 2;
}

int Train_PictureFile(s32 page) {
    constexpr int kPictureFile = 1026;
    return page >= 0 && page <= INT32_MAX - kPictureFile ? kPictureFile + page : -1;
}

int Train_SpecialLesson(int id, s32 *cpuLevel, s32 *item) {
    for (const Special &s : kSpecials)
        if (s.id == id) {
            *cpuLevel = s.cpu;
            *item = s.item;
            return 1;
        }
    *cpuLevel = kPlainCpu;
    *item = -1;
    return 0;
}

s32 &Train_HandFlags() { return Hand()[kHandFlags]; }
s32 *Train_HandCursor() { return Hand() + kHandCursor; }
s32 &Train_HandLesson() { return Hand()[kHandLesson]; }
s32 &Train_HandLessonState() { return Hand()[kHandLessonState]; }

// Returns 0 before anything is changed if the row has no lesson or its battle cannot be set up.
// Otherwise the result is 1, even for a lesson with neither flag; one with both gets the battle
// and the index.
int Train_Leave(const TrainTable *tbl, const TrainLists *lists, int cls, int row) {
    const TrainLesson *rec = Train_FindLesson(tbl, lists, cls, row);
    if (!rec) return 0;
    if ((rec->flags & kLessonOwnBattle) &&
        (rec->stage > kLastStage || !Fightable(rec->chara[0]) || !Fightable(rec->chara[1]))) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: lesson %d names a stage or fighter the game does not have; no battle\n", rec->id);
        return 0;
    }
    if (rec->flags & kLessonOwnBattle) {
        Battle_ClearWork();
        BattleSetup_SetRule(0, kLessonBattleMode, rec->bgm, 0, kLessonAnnouncer, rec->stage, 0);
        BattleSetup_SetSide(0, 0, 0, 1, 1, 1, 0, nullptr);
        BattleSetup_SetSide(1, 2, 1, 1, 1, 1, 0, nullptr);
        s32 cpu, item;
        const int special = Train_SpecialLesson(rec->id, &cpu, &item);
        s32 items[8];
        for (s32 &i : items) i = -1;
        if (special) items[kSpecialItemSlot] = item;
        for (int side = 0; side < 2; side++)
            BattleSetup_SetMemberByItemIds(side, 0, rec->chara[side], 0, 0, cpu, kFullHealth, items);
        BattleSetup_Finish();
        Train_HandFlags() |= kTrainFlagBattle;
    }
    if (rec->flags & kLessonHandsIndex) {
        // Class 1, row 2 is handed on as 13 + 2 = 15.
        Train_HandLesson() = kClassFirst[cls] + row;
        Train_HandLessonState() = 0;
        Train_HandFlags() |= kTrainFlagIndex;
    }
    return 1;
}

void Train_SetScreensForTest(const TrainScreens *s) { sS = s ? *s : kReal; }

// The archive is loaded once for both screens, so each return inside the loop frees it; a new way
// out must do the same. A result of 0 leaves the main menu's mode in the record, while 1 leaves
// the mode as the screen had it.
int TrainMode_Main() {
    if (!gProgress) return 0;
    sS.loadArchive();
    for (;;) {
        s32 &mode = gProgress->mode;
        if (mode == kModeLessons) {
            sS.bgmPlay(kMusic);
            const int r = sS.lessons(kLessonSection);
            sS.stopStreams();
            if (r == kModeFree) {
                mode = kModeFree;
            } else if (r == 1) {
                sS.freeArchive();
                return 1;
            } else {
                mode = kModeMainMenu;
                sS.freeArchive();
                return 0;
            }
        } else if (mode == kModeFree) {
            const int r = sS.charSel(kCharSelSection);
            sS.stopStreams();
            if (r) {
                sS.freeArchive();
                return 1;
            }
            // Backing out of the character select leads to the lesson menu, not out of training.
            mode = kModeLessons;
        } else {
            mode = kModeMainMenu;
            sS.freeArchive();
            return 0;
        }
        sS.syncPath();
    }
}

namespace {
// Highest first row: the list shows three rows; with fewer the top stays at 0.
s32 MaxTop(s32 count) { return count - 3 > 0 ? count - 3 : 0; }
// MaxTop and Train_RestoreScroll hold the same three as a plain number, so a change must reach
// them too.
constexpr s32 kVisibleRows = 3;
}  // namespace

// top + row is the absolute row; the window moves only when the cursor would leave it. With 10
// rows, top 2, row 2 and dir 1, row stays 2, top becomes 3, extra 2 and scroll 1.
int Train_MoveRow(TrainCursor *c, s32 count, int dir, int *scroll) {
    *scroll = 0;
    const s32 at = c->top + c->row + dir;
    if (at < 0 || at >= count) return 0;
    c->row += dir;
    if (c->row >= 0 && c->row < kVisibleRows) return 1;
    c->row = c->row < 0 ? 0 : kVisibleRows - 1;
    s32 top = c->top + dir;
    if (top > MaxTop(count)) top = MaxTop(count);
    if (top < 0) top = 0;
    if (top != c->top) {
        c->top = top;
        // extra is the row that has just left the window: arriving at top 3 it is 6 when moving up
        // and 2 when moving down.
        c->extra = dir < 0 ? top + kVisibleRows : top - 1;
        *scroll = dir < 0 ? -1 : 1;
    }
    return 1;
}

// The same step down as Train_MoveRow with dir 1, but without a scroll report, and an empty list
// puts the cursor back to the start.
void Train_NextRow(TrainCursor *c, s32 count) {
    if (count <= 0) {
        c->top = c->row = 0;
        return;
    }
    if (c->top + c->row + 1 >= count) return;  // already on the last row
    if (++c->row < kVisibleRows) return;
    c->row = kVisibleRows - 1;
    s32 top = c->top + 1;
    if (top > MaxTop(count)) top = MaxTop(count);
    if (top != c->top) {
        c->top = top;
        c->extra = top - 1;
    }
}
