// The challenge family: its loop over progress modes 13..30, the progress words its screens hand
// each other, the team set-ups and the automatic save.
#pragma once
#include "port/core/types.h"

struct ViewProgress;

enum : s32 {
    kUbModeFirst = 13,
    kUbModeMenu = 13,
    kUbModeLast = 30,
    kUbTeamMax = 5,
    kUbItemSlots = 8,
};

// One member of the player's team (the progress record's side-0 block); member 0 is the single
// pick. Item ids are stored as id + 1, 0 empty.
struct UbMember {
    s32 col, row;  // grid cell of the pick
    s32 form;
    s32 recCol, recRow;
    s32 plate;  // custom item set: 0 none, 1..3 a saved set
    s32 color;
    s32 chara;
    u16 items[kUbItemSlots];
};
static_assert(sizeof(UbMember) == 48);

// The challenge words of the progress record.
struct UbProgress {
    s32 ubCursor;     // top-menu entry last confirmed (0..3)
    s32 missionPage;  // mission page last confirmed
    s32 misRow;       // mission row last confirmed; in the bonus modes the bonus kind (ubKind)
    s32 teamSize;     // members the player fields (1..5)
    s32 dpRule;       // team pick's cost rule: 0 none, 1..3 a limit
    s32 turnCount;    // board-game turns
    s32 ubFlags;      // kUbProg* bits
    s32 course;       // chosen course or challenged ladder place
    s32 spare[14];
};
static_assert(sizeof(UbProgress) == 88);

enum : s32 {
    kUbProgRankPending = 0x4,
    kUbProgRankUpward = 0x8,
    kUbProgRankIntruder = 0x10,
};

// Views of the progress record (null without one).
UbProgress *Ub_Progress();
UbMember *Ub_Team();
// teamSize clamped to 1..5 (a card or a screen may leave anything there).
int Ub_TeamSize();

// The family loop: 1 with a battle set up, 0 when the player left to the main menu (mode 4).
int Ub_Main();
void Ub_SetupTeam();
void Ub_SetupSolo();
void Ub_SetupSolo2();
// Quick save of the whole save image; skipped during an online session or after a test fixture
// changed the save.
void Ub_AutoSave();
// A test fixture changed the save image: no automatic save writes it to the card from now on.
void Ub_MarkSaveTouchedByFixture();

// The screens the loop runs (section of the challenge archive in, 0 backed out).
int UbMenu_Run(int section);
int SoloSel_Run(int section);
int UbTeamSel_Run(int section);
int MisSel_Run(int section);
int MisResult_Run(int section);
int SurvSel_Run(int section);
int SurvResult_Run(int section);
int SimTop_Run(int section);
int SimDay_Run(int section);
int SimResult_Run(int section);
int DiscLink_Run(int section);
int UbzSel_Run(int section);
int UbRank_Run(int section);
int UbResult_Run(int section);

// The family's screens, as the loop's neighbours name them.
enum UbScreenId : s32 {
    kUbScrMenu,
    kUbScrMisSel,
    kUbScrMisResult,
    kUbScrSurvSel,
    kUbScrSurvResult,
    kUbScrSimTop,
    kUbScrSimDay,
    kUbScrSimResult,
    kUbScrDiscLink,
    kUbScrSolo,
    kUbScrTeam,
    kUbScrRank,
    kUbScrCourse,
    kUbScrResult,
    kUbScrCount,
};

// A screen found its section of the challenge archive or one of its tables damaged: one "qor:"
// line; the loop leaves to the main menu once the screen has returned (the save is not written).
void Ub_DataFault(const char *screen, int section);
// The same when the screen's reader has already said what is wrong (no second line).
void Ub_DataFaultSaid();

// What the loop calls; tests hand in their own (null: the real ones).
struct UbNeighbours {
    int (*screen[kUbScrCount])(int section);
    GAddr (*loadArchive)();  // the challenge archive, loaded once (0: unreadable)
    void (*freeArchive)();
    void (*bgmPlay)(int fileId);
    void (*adxStopAll)();
    void (*syncPath)();
    void (*setupTeam)();
    void (*setupSolo)();
    void (*autoSave)();
};
void Ub_SetNeighboursForTest(const UbNeighbours *n);
const UbNeighbours *Ub_RealNeighbours();

// The automatic save's neighbours (tests count the card writes).
struct UbSaveNeighbours {
    int (*netActive)();
    void (*flowInit)();
    void (*flowStart)();
    s32 (*flowUpdate)();
    void (*flowTerm)();
    void (*frame)();  // one frame around a flow step
};
void Ub_SetSaveNeighboursForTest(const UbSaveNeighbours *n);
void Ub_ResetForTest();

// Test runs ("KRV_CHALLENGE_TEAM_TEST" = N): the missions' stand-in. The first opening sets up a
// mission for a team of N under cost limit 10 against three computer fighters and answers 1 (the
// team pick follows); the next answers 0 (back to the top menu).
int UbTeamTest_Run(int section);
// The mission result's stand-in of the same runs: the battle's score as the result would fill it.
int UbTeamTestResult_Run(int section);
// The same for a screen that reads its own disc file (the ranking and course data).
void Ub_FileFault(const char *screen, int file);
