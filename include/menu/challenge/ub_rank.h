// The bonus battles: the ranking ladder (100 places, intruders), the five courses, the bonus
// battle select and the result after both. The screens' rules work on their records with the
// sounds and clips going through the challenge screens' neighbours.
#pragma once
#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_score.h"
#include "menu/challenge/ub_tables.h"
#include "port/core/types.h"

struct Flash;

enum : s32 {
    kUbRankPlaces = 100,
    kUbRankRules = kUbRankPlaces - 1,  // the ladder leaves out the player's own place
    kUbRankIntruders = 37,
    kUbRankStageList = 28,
    kUbRankMusicList = 11,
    kUbRankRows = 5,                     // rows of the view
    kUbRankTopMax = kUbRankPlaces - kUbRankRows,  // 95
    kUbRankIntruderFrom = 10,            // places 0..9 never see an intruder
    kUbRankIntruderOdds = 6554,          // of 65535: about one in ten
    kUbRankIntruderClimb = 5,
    kUbRankRowPitch = 52,
    kUbRankStartWait = 300,
    kUbCourseCount = 5,
    kUbCourseFoes = 8,
};

// The ranking data's tables (resource entries 8..13 of its file).
struct UbRankData {
    UbRows<NRankRule> rule, intruder;
    UbRows<NFoe> foe, intruderFoe;
    UbRows<s32> stage, bgm;
};
enum : int { kUbRankTables = 6 };
// Reads the six tables; 1 when every table holds its rows (99 rules, 37 intruders, 28 stages,
// 11 music ids, and at least one foe in each foe table), else 0 with one "qor:" line. Foe rows
// are checked when a battle is set up.
int UbRankData_Read(const void *const data[kUbRankTables], const size_t size[kUbRankTables], UbRankData *out);

// Ranking flags beside the screen pattern's.
enum : s32 {
    kUbRankPortraits = 0x10,
    kUbRankVsMark = 0x20,
    kUbRankIntruding = 0x40,
    kUbRankIntruderDone = 0x80,
    kUbRankAfterBattle = 0x100,
};
enum UbRankState : s32 {
    kUbRankLadder = 0,
    kUbRankIntruder = 1,
    kUbRankVersus = 2,
    kUbRankFightStart = 3,
    kUbRankWaiting = 4,
    kUbRankAfter = 5,
    kUbRankClimbing = 6,
};

struct UbRank {
    UbRankData data;
    Flash *ladder, *versus, *start;  // the three clips (0 ladder, 1 versus, 2 fight start)
    s32 flags, cursor, timer, state;
    s32 voiceReq, idle, extra, loadState, top;
    const NRankRule *curRule;
    const NFoe *curFoe;
    s32 isIntruder, won, climb, wait;
    s32 result;
};
extern UbRank gUbRank;

// A place's row of the ladder rules: the player's place is left out of the table.
s32 UbRank_PlaceToRule(s32 place);
// Takes rule row `idx` of the ladder (or intruder) rules and its foe; 0 when either row is outside
// its table (the battle is refused).
int UbRank_SetFoe(s32 idx, s32 intruder);
// 1 when an intruder takes the challenged place.
int UbRank_PickFoe(s32 place);
int UbRank_ScrollUp();
// First place shown for a player at `place`.
s32 UbRank_ViewTop(s32 place);
// The start of the screen: after a ranking battle (progress flag) the outcome is taken from
// `battleFlags`; the view is placed.
void UbRank_Begin(s32 battleFlags);
void UbRank_Input(u32 pressed, u32 repeat);
// One frame of the clips' marks: ladder and versus trigger bits, the versus clip's sound bit.
void UbRank_Marks(u32 ladderTrig, u32 versusTrig, u32 versusSound);
// Line spoken for voice request 1..6; -1 for others.
s32 UbRank_VoiceLine(s32 request);
// Fills the battle set-up from `curRule` and `curFoe`; 0 (nothing set) when they are missing.
int UbRank_SetupBattle();

// ---- courses ----
struct UbCourseData {
    UbRows<NCourse> course;
    UbRows<NFoe> foe;
};
// 1 with five courses and at least one foe; else 0 with one "qor:" line.
int UbCourseData_Read(const void *courses, size_t courseSize, const void *foes, size_t foeSize, UbCourseData *out);
struct UbzSel {
    UbCourseData data;
    Flash *flash;
    s32 flags, cursor, timer, step, voiceReq, idle, result;
};
extern UbzSel gUbzSel;
void UbzSel_Input(u32 pressed, u32 repeat);
// Foes of a course before the first 999 (at most 8).
s32 UbzSel_FoeCount(const NCourse &c);
// Fills the set-up of course `gUbzSel.cursor`; 0 (nothing set) when the course or a foe row is
// outside its table.
int UbzSel_SetupBattle();

// ---- bonus battle select ----
struct DiscLink {
    Flash *flash;
    s32 flags, cursor, timer, talkStep, idle, result;
};
extern DiscLink gDiscLink;
// The screen's text table while it runs (plate captions), else 0.
GAddr DiscLink_TextTable();
void DiscLink_Input(u32 pressed, u32 repeat);
s32 DiscLink_VoiceLine(s32 request);

// ---- the result after a ranking or course battle ----
enum : s32 { kUbBonusRanking = 0, kUbBonusCourse = 1 };
enum : s32 { kUbRewardFirstPlace = 4, kUbRewardAllCourses = 5 };
// Marks course `course` cleared; 1 when that completes courses 0..4 for the first time.
int UbResult_MarkCourseCleared(s32 course);
struct UbResultOutcome {
    s32 lose, pages, total, newRecord, gotItem, rewardItem;
};
// Scores `result` (kind 3) and stores what it earns: a won course's best and its clear, the
// all-courses item once, the first-place item for an upward win from place 1.
UbResultOutcome UbResult_Score(const BattleResult *result, const UbPrices *prices, s32 kind, s32 course,
                               UbScore *score);
// Window line of the result: lost, won upward on the ladder, any other win.
s32 UbResult_WindowLine(s32 kind, s32 lose);

// ---- what the screens add to the rules ----
// Fighter on ladder place `place`: the player's own fighter on the player's place, else the foe of
// the place's rule; -1 when that rule or foe row is missing.
s32 UbRank_RowChara(s32 place);
// y of the versus clip (its x is fixed): beside the challenged row while an upward challenge is
// fought out (states 2..5) or an intruder enters; -1 while it is hidden.
s32 UbRank_VersusY();
// The row figure of the player's and the challenged place is hidden while the versus clip shows
// both fighters of an upward challenge.
bool UbRank_RowFaceHidden(s32 place);
// The two portraits of a challenge (player, foe). Fighters outside the portrait files get none, so
// a foe without a picture never holds the versus.
enum : int { kUbRankFaces = 2 };
struct UbRankFaceNeighbours {
    void (*cancel)();
    int (*request)(int slot, s32 chara);  // 1 when a read was queued
    int (*idle)();                        // the file queue has finished
    void (*unpack)(int slot);
    void (*drop)();
};
void UbRank_UpdateFaceLoad(const UbRankFaceNeighbours *n);

// Chip entry of foe `i` of the highlighted course: the fighter's, or the empty chip for a foe row
// outside the table, an id below 0 or past `chipCount`.
enum : s32 { kUbEmptyChipEntry = 165 };
s32 UbzSel_FoeChip(s32 i, s32 chipCount);

// The bonus select's update: once the greeting (line 65) has ended, the guide describes the
// highlighted battle without any input.
void DiscLink_AfterGreeting(s32 line, bool lineEnded);

// The challenge result screen's steps over the shared result flow: the item panel after the
// conversion when a reward was given, then the screen is decided.
enum : s32 { kUbResFlow = 0, kUbResItem = 4, kUbResEnd = 5 };
struct UbResult {
    UbResultOutcome o;
    s32 kind, course, step, flags, timer, voiceReq;
    Flash *flash;
};
extern UbResult gUbResult;
// Requests of the result's voice script: won 1 (line 56), lost 6 (57), conversion 14 (61); the
// rank reveal speaks nothing.
s32 UbResult_Request(s32 say);
s32 UbResult_VoiceLine(s32 request);
// Scores the battle for the bonus kind in the progress record and starts the flow on `flow`.
void UbResult_Begin(const BattleResult *result, const UbPrices *prices, UbResultFlow *flow);
// One frame: the flow, then the item panel.
void UbResult_Frame(UbResultFlow *flow, u32 trig, u32 pressed, u32 repeat, const UbResultHooks *h);
