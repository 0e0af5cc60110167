// Missions: the definitions and opponents, team sizes by kind, the select's pages and set-up, the
// test fixtures' table listing, and the result's clears and rewards.
#pragma once

#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_score.h"
#include "menu/challenge/ub_tables.h"
#include "port/core/types.h"

struct Flash;

enum : s32 {
    kMisPerPage = 5,
    kMisPagesMax = kUbMissions / kMisPerPage,  // 20
    kMisOpps = 5,
    kMisKindMax = 10,
    kMisKindScripted = 9,
    kMisTeamOne = 1,
    kMisRewardThirty = 30,
    kMisRewardFifty = 50,
    kMisNameLine = 216,
    kMisKindLine = 328,
    kMisDpLine = 342,
    kMisTextLinesEnd = 341,
};

struct MisSelDef {
    s32 announcer, unk4, timeLimit, stage, bgm, unk14;
    s32 kind;  // low half the mission kind, high half the battle script of kind 9
    s32 dpRule;
    s32 opp[kMisOpps];
};
static_assert(sizeof(MisSelDef) == 52);
using MisSelOpp = NFoe;  // chara, costume, cpuLevel, item7, item[7]

struct MisData {
    UbRows<MisSelDef> def;  // at most 100
    UbRows<MisSelOpp> opp;
};
// 1 with at least one definition; else 0 with one "qor:" line. Rows are checked at set-up.
int MisData_Read(const void *defs, size_t defSize, const void *opps, size_t oppSize, MisData *out);

// Members the player fields for a mission kind: the scripted kind fields none (0); kinds whose
// size is 0 otherwise, and kinds outside the table, field one.
s32 Mis_TeamSize(s32 kindWord);
s32 Mis_Kind(s32 kindWord);
// Pages the select offers: the save's unlocked pages, at least 1, at most 20 and the
// definitions' pages.
s32 Mis_PageCount(s32 savedPages, s32 defCount);

struct MisSel {
    MisData data;
    Flash *flash;
    s32 flags, cursor, timer, level, voiceReq, pageCount, page, mission, idle, result;
};
extern MisSel gMisSel;
// The screen's text table while it runs (mission names, kinds and rules), else 0.
GAddr MisSel_TextTable();
void MisSel_Input(u32 pressed, u32 repeat);
// Arrows of the page: left hidden on the first page, right on the last.
bool MisSel_LeftArrow();
bool MisSel_RightArrow();
// Sets up side 1 and the rule of `gMisSel.mission`: 2 scripted (kind 9), 1 pick next, 0 refused
// (a definition or opponent row outside its table, or a mode word that is no battle mode; one
// "qor:" line).
int MisSel_SetupBattle();
// The test fixtures' listing of the tables on standard output (names and text lines from `text`).
struct MisTextSource {
    // UTF-16 of line `line` (null: none) and its length in characters.
    const u16 *(*line)(void *ctx, int line, int *len);
    u32 header;
    void *ctx;
};
void MisSel_PrintTables(const MisData &data, s32 pageCount, s32 chipEntries, const MisTextSource &text);
// The fixture "KRV_MISSION_TEST"=n: 1 or 2 as MisSel_SetupBattle for a mission inside the
// table; -1 for any other n (the process ends with status 4).
int MisSel_FixtureMission(const char *value);

// ---- result ----
enum : s32 { kMisRewardNone = 0, kMisRewardOne = 1, kMisRewardTwo = 2, kMisRewardAll = 3 };
// Marks `mission` cleared; *count = missions cleared in all; 1 when newly cleared (with all 100,
// the save's all-missions bit is set).
int MisResult_MarkCleared(s32 mission, s32 *count);
struct MisOutcome {
    s32 outcome, pages, total, newRecord, cleared, reward, rewardItem, complete;
};
// Scores `result` (kind 1) for `mission` and stores what it earns.
MisOutcome MisResult_Score(const BattleResult *result, const UbPrices *prices, s32 mission, UbScore *score);
// Voice request at the rank reveal (rank 4: 16, else 17 or 18).
s32 MisResult_RankRequest(s32 rank);
s32 MisResult_VoiceLine(s32 request);

// ---- result screen ----
// States after the shared flow (0..3): the clear animation, the item panel, decided.
enum : s32 { kMisResClear = 4, kMisResItem = 5, kMisResDone = 6 };
struct MisResult {
    UbResultFlow flow;
    MisOutcome o;
    s32 mission;
    s32 state;
    s32 voiceReq;  // request for the screen's voice script, 0 none
    s32 flags;     // kUbFlag* bits
    s32 timer;
    s32 result;  // 1, or 0 when the clear animation was confirmed away
};
extern MisResult gMisResult;
// Starts the steps over the scored battle `score` of `mission`.
void MisResult_Begin(const MisOutcome &o, const UbScore &score, s32 mission, Flash *clip);
// One input step: `trig` the main clip's trigger bits since the last step, the pad's game masks.
void MisResult_Input(u32 trig, u32 pressed, u32 repeat);
// The flow's speech turned into the screen's voice request.
s32 MisResult_Request(s32 say);
// Drawing callbacks of the fireworks: the scissor around the result window, then the whole screen.
void MisResult_ClipScissorOn(u32);
void MisResult_ClipScissorOff(u32);
