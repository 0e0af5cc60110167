// Training: the family loop (progress modes 44 and 45), the lesson table, the lesson lists built
// from it, cleared marks in the save and the lesson battles the menu sets up.
#pragma once
#include "gfx/flash.h"
#include "menu/font/text_box.h"
#include "port/core/types.h"

struct SaveData;

enum : int {
    kTrainClasses = 3,
    kTrainMaxRows = 15,   // rows of one class
    kTrainMaxPages = 30,  // pages of one row
};

// One lesson record of the table (16 bytes in the archive).
struct TrainLesson {
    u16 id;  // lesson id, also its name line
    u8 pageNum;
    u8 flags;  // kLesson*
    s32 firstPage;
    s32 voice;  // tutor line introducing the lesson
    u8 stage, bgm;
    u8 chara[2];
};
static_assert(sizeof(TrainLesson) == 16);
enum : u8 { kLessonHandsIndex = 0x1, kLessonOwnBattle = 0x2, kLessonLastOfClass = 0x4 };

// The lesson table as read from the archive: its records and the two page lists (checked to lie
// inside the block they came from).
struct TrainTable {
    const TrainLesson *lessons;
    s32 lessonCount;
    const s32 *skip;
    s32 skipNum;
    const s32 *noImage;
    s32 noImageNum;
};
// The table block: three words (offsets from the block's start) of the records, the skip list
// and the no-picture list; a list is a count word with its ids 16 bytes after its start. 0 when an
// offset, count or list lies outside the block (the table is damaged).
int Train_ReadTable(const u8 *data, u32 size, TrainTable *out);
// First record of each class and how many of its records the searches look at.
int Train_ClassFirst(int cls);
int Train_ClassRecords(int cls);

struct TrainLists {
    s32 pages[kTrainClasses][kTrainMaxRows][kTrainMaxPages];
    s32 nameLine[kTrainClasses][kTrainMaxRows];
    s32 voiceTbl[kTrainClasses][kTrainMaxRows];
    s32 pageCount[kTrainClasses][kTrainMaxRows];
    s32 count[kTrainClasses];
};
void Train_BuildLists(const TrainTable *tbl, TrainLists *lists);
// The record of a row (by its id within its class's records), or null.
const TrainLesson *Train_FindLesson(const TrainTable *tbl, const TrainLists *lists, int cls, int row);

// Cleared marks: bit r of the save word at 3596 + 4 * class.
enum : int { kTrainClearedOffset = 3596 };
int Train_IsCleared(const SaveData *save, int cls, int row);
void Train_SetCleared(SaveData *save, int cls, int row);
int Train_IsClassCleared(const SaveData *save, const TrainLists *lists, int cls);
int Train_IsAllCleared(const SaveData *save, const TrainLists *lists);
// The clear screen's next tutor line after `line` (57 the clear, 58 + class, 61, 62), or -1 when
// the screen finishes.
enum : int { kTrainLineCleared = 57, kTrainLineClassDone = 58, kTrainLineCourseDone = 61, kTrainLineCourseEnd = 62 };
int Train_ClearNextLine(const SaveData *save, const TrainLists *lists, int cls, int line);
// The remembered row of a class back on screen: `top` (never negative) and the cursor `row`.
void Train_RestoreScroll(s32 count, s32 saved, s32 *top, s32 *row);

// Disc file of a page's picture, or -1 when the page id has none (past the top of the file ids).
int Train_PictureFile(s32 page);

// Special lesson battles: CPU level of both fighters and the item in their eighth slot; 0 for a
// plain lesson (CPU level -999, no items).
int Train_SpecialLesson(int id, s32 *cpuLevel, s32 *item);

// The progress record's training words (they survive the battle).
enum : s32 {
    kTrainFlagIndex = 0x1,
    kTrainFlagBattle = 0x2,
    kTrainFlagNewLesson = 0x4,
    kTrainFlagClearedLesson = 0x8,
    kTrainFlagFree = 0x10,
};
s32 &Train_HandFlags();
s32 *Train_HandCursor();  // five words: sel[0], sel[1], saved[0..2]
s32 &Train_HandLesson();
s32 &Train_HandLessonState();
// The hand-over when the menu leaves for a lesson battle: sets up the battle of a lesson with its
// own battle and hands the index to the battle for the others. 0 when the row has no record or its
// battle names a stage or fighter the game does not have (then nothing is set up).
int Train_Leave(const TrainTable *tbl, const TrainLists *lists, int cls, int row);

// The family loop's screens, by address so tests put stubs in their place.
struct TrainScreens {
    int (*lessons)(int section);   // 0 main menu, 1 lesson battle, 45 free training
    int (*charSel)(int section);   // non-zero: battle set up
    void (*bgmPlay)(int id);
    void (*stopStreams)();
    GAddr (*loadArchive)();
    void (*freeArchive)();
    void (*syncPath)();
};
void Train_SetScreensForTest(const TrainScreens *s);
int Train_Run(int section);

// The lesson list's cursor: first visible row, cursor row 0..2 and the row the scrolling plate
// shows.
struct TrainCursor {
    s32 top, row, extra;
};
// Up (-1) or down (+1): 0 when the move leaves the list; else 1 and `scroll` -1 when the plates
// scroll down (moving up), +1 when they scroll up, 0 when they stay.
int Train_MoveRow(TrainCursor *c, s32 count, int dir, int *scroll);
// To the next row after a lesson: a move down that stays on the last row at the list's end.
void Train_NextRow(TrainCursor *c, s32 count);

// The lesson menu screen ------------------------------------------------------------------------
// Menu levels.
enum : s32 {
    kTrainLevelTop = 0,    // free training or lessons
    kTrainLevelClass = 1,  // classes 0..2
    kTrainLevelList = 2,   // the class's lessons
    kTrainLevelIntro = 3,  // the tutor introduces the lesson
    kTrainLevelPages = 4,  // page view
    kTrainLevelClear = 5,  // the clear screen
};
// The menu's own flags.
enum : s32 {
    kTrainMenuLoadImage = 0x1,
    kTrainMenuLoading = 0x2,
    kTrainMenuLeaving = 0x8,
    kTrainMenuFading = 0x10,
    kTrainMenuStarted = 0x20,
    kTrainMenuOpened = 0x40,
    kTrainMenuIdleSaid = 0x80,
    kTrainMenuMarked = 0x200,
};
enum : s32 {
    kTrainTexSlots = 48,
    kTrainPageTexSlot = 9,
    kTrainLineQuestion = 40,  // the question before a lesson battle
    kTrainLineFarewell = 6,
    kTrainIdleFrames = 3600,
};

struct Train {
    GAddr pack, res;
    Flash flash[1];
    GAddr bg;
    GAddr tex[kTrainTexSlots];
    s32 blink[2], talk[2];
    TextBox box[5];
    s32 pose[2];
    GAddr msgText[2];   // top menu, lessons
    GAddr subtitles[2]; // tutor 0, tutor 1
    GAddr text;         // lesson names and the question
    GAddr pageText;
    f32 cloud;
    GAddr imageFile, imageRes, spare;
    s32 result;     // 0 main menu, 1 lesson battle, 45 free training
    s32 voiceLine;  // line spoken and shown, -1 none
    s32 talker;     // tutor of the last line
    s32 page;
    s32 sel[2];
    s32 saved[kTrainClasses];
    s32 level;
    TrainCursor cur;
    s32 extra2;
    s32 idle;
    f32 imageAlpha;
    s32 flags;  // kTrainMenu*
    s32 pageNum;
    TrainLists lists;
    TrainTable tbl;
};
extern GamePtr<Train> gTrain;

// What the screen asks of its neighbours; tests record the calls.
struct TrainNeighbours {
    void (*clipGoto)(Flash *flash, const char *clip, const char *label);
    void (*gotoLabel)(Flash *flash, const char *label);
    void (*playSe)(int bank, int id);
    void (*voice)(GAddr subtitles, int base, int line);
    int (*voiceStat)();
    u32 (*rand)(u32 n);
    GAddr (*requestFile)(int id, GAddr buf, int bufSize);
    int (*fileIdle)();
};
void Train_SetNeighboursForTest(const TrainNeighbours *n);

// 1 when the record was made; 0 (one "qor:" line) when the section or its lesson table is damaged.
int Train_Init(int section);
void Train_Term();
void Train_Update();
void Train_Input();
void Train_Draw();
int Train_CheckLeave();
void Train_UpdateImage();
void Train_Say(int line);
// The screen's voice lines end in this state of voice player 0.
enum : int { kTrainVoiceEnded = 5 };
// Sound effects of the lesson pages (second bank).
enum : int { kTrainSePage = 41, kTrainSeIdle = 40 };
