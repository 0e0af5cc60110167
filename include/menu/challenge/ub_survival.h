// Survival: three courses of fifty opponents from a pool, and the result's best and item.
#pragma once
#include "menu/challenge/ub_result_flow.h"
#include "menu/challenge/ub_score.h"
#include "menu/challenge/ub_tables.h"
#include "port/core/types.h"

struct Flash;

enum : s32 {
    kSurvCourses = 3,
    kSurvOpps = 50,
    kSurvRandomCharas = 102,
    kSurvItemFoes = 10,
    kSurvAllFoes = 50,
    kSurvFoesLine = 3,  // score line of the foes defeated
};

struct SurvCourse {
    s32 announcer, unk4, timeLimit, stage, bgm, unk14;
    s32 opp[kSurvOpps];
};
static_assert(sizeof(SurvCourse) == 224);

struct SurvData {
    UbRows<SurvCourse> course;
    UbRows<s32> randomChara;
    UbRows<NFoe> opp;
};
// 1 with three courses, 102 random fighters and an opponent; else 0 with one "qor:" line.
int SurvData_Read(const void *courses, size_t courseSize, const void *charas, size_t charaSize, const void *opps,
                  size_t oppSize, SurvData *out);

struct SurvSel {
    SurvData data;
    Flash *flash;
    s32 flags, cur, timer, level, voiceReq, idle, result;
};
extern SurvSel gSurvSel;
// The screen's text table while it runs (course names), else 0.
GAddr SurvSel_TextTable();
void SurvSel_Input(u32 pressed, u32 repeat);
// Fills the set-up and the pool of course `cur`: 0 (nothing set) when the course or an opponent
// row is outside its table.
int SurvSel_SetupBattle();

struct SurvOutcome {
    s32 outcome, pages, total, newRecord, gotItem;
};
SurvOutcome SurvResult_Score(const BattleResult *result, const UbPrices *prices, s32 course, UbScore *score);
// Voice request at the rank reveal: 15 with fifty foes, 11 for rank 4, else 12 or 13.
s32 SurvResult_RankRequest(const UbScore &score);
s32 SurvResult_VoiceLine(s32 request);

// ---- result screen ----
// States after the shared flow (0..3): the item panel, decided.
enum : s32 { kSurvResItem = 4, kSurvResDone = 5 };
struct SurvResult {
    UbResultFlow flow;
    SurvOutcome o;
    s32 course;
    s32 state;
    s32 voiceReq;  // request for the screen's voice script, 0 none
    s32 flags;     // kUbFlag* bits
    s32 timer;
};
extern SurvResult gSurvResult;
void SurvResult_Begin(const SurvOutcome &o, const UbScore &score, s32 course, Flash *clip);
// One input step: `trig` the main clip's trigger bits since the last step, the pad's game masks.
void SurvResult_Input(u32 trig, u32 pressed, u32 repeat);
// The flow's speech turned into the screen's voice request.
s32 SurvResult_Request(s32 say);
