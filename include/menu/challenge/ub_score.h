// The challenge modes' score engine: a battle result turned into score lines and bonuses, points
// from a price table, counting, conversion into money, the rank, and the save's challenge area
// (ranking table and best results) it writes.
#pragma once
#include <cstddef>

#include "battle/flow/battle_work.h"
#include "port/core/types.h"

struct Flash;
struct SaveData;

// Score kinds: the result screen that fills the score.
enum : s32 { kUbKindBoard = 0, kUbKindMission = 1, kUbKindSurvival = 2, kUbKindBonus = 3 };
// UbScore_Fill's answers.
enum : s32 { kUbScoreWon = 0, kUbScoreLost = 1, kUbScoreAborted = 2 };

enum : s32 {
    kUbScoreLines = 4,
    kUbScoreBonusMax = 48,
    kUbBonusPerPage = 3,
    kUbPriceRows = 101,        // rows the price table must hold (health 0..100 %)
    kUbPriceMax = 99999,       // points of one entry at most (the screens show five digits)
    kUbTimeSteps = 100,
    kUbComboHitsCap = 100,
    kUbComboDamageCap = 99990,
    kUbTopTimeStepFrom = 99000,  // combo damage from here on takes the last step row
    kUbClockHoursCap = 99,
    kUbBoardTotalCap = 65535,
    kUbMoneyCap = 9999999,
    kUbRankingPlaces = 10,
    kUbMissions = 100,
    kUbSurvivalStages = 5,
    kUbCourses = 54,
    kUbRewardItems = 6,
};

struct UbScoreLine {
    s32 value;   // measured value; a bonus's id 0..47
    s32 remain;  // points not yet counted into the total
    s32 points;
};

struct UbScore {
    s32 total;
    s32 saved;
    s32 convert;
    UbScoreLine line[kUbScoreLines];
    UbScoreLine bonus[kUbScoreBonusMax];
    s32 shown[kUbBonusPerPage];
    s32 lineCount;
    s32 bonusCount;
    BtlClock clock;
    s32 rank;  // 0..4
};

// One row of a result screen's price table (disc data, 24 bytes).
struct UbScorePrice {
    s32 line[kUbScoreLines];
    s32 bonus;
    s32 spare;
};
static_assert(sizeof(UbScorePrice) == 24);

// A price table as read from the archive: rows clamped to what the data holds.
struct UbPrices {
    const UbScorePrice *rows;
    s32 count;
};
// Reads the price table of `size` bytes at host address `data`: 1 with *out filled when it holds
// at least kUbPriceRows whole rows, else 0 with one "qor:" line naming `screen`.
int UbPrices_Read(const void *data, size_t size, const char *screen, UbPrices *out);

extern const s32 (&gUbScoreTimeSteps)[kUbTimeSteps];
extern const s32 gUbRewardItems[kUbRewardItems];

// Fills the score from the battle result; *pages = bonus pages. kUbScore* answer.
s32 UbScore_Fill(s32 kind, UbScore *score, s32 *pages);
// The same from a given result (the screens pass BattleResult_GetPtr()).
s32 UbScore_FillFrom(const BattleResult *result, s32 kind, UbScore *score, s32 *pages);
// Points and remains of every line and bonus; measured values beyond the table take its last row.
void UbScore_CalcPoints(const UbPrices *prices, UbScore *score);
// Sets the rank and returns the sum it ranked (before counting starts).
s32 UbScore_CalcRank(s32 kind, UbScore *score);
// Moves up to `step` points of one entry into the total; 1 when it has nothing left.
s32 UbScore_CountLine(UbScore *score, s32 isBonus, s32 index, s32 step);
// One conversion step of the total into `convert`; 1 when it has ended.
s32 UbScore_ConvertStep(UbScore *score, s32 step);
// Moves up to `step` of *from into *to at `rate`; 1 when *from is used up.
s32 UbScore_Transfer(s32 *from, s32 *to, s32 step, f32 rate);
void UbScore_SetPage(UbScore *score, s32 page);
// Lights (on 1) or darkens conversion plate `plate` of the screen's clip.
void UbScore_PlateGoto(Flash *clip, s32 plate, s32 on);
s32 UbScore_GetRewardItem(s32 i);

// The save's challenge area (offsets from the save image's start are pinned below).
struct UbSaveRank {
    s32 chara;
    s32 score;
    u8 cleared;
    u8 pad[3];
};
struct UbSaveBest {
    u8 cleared;
    u8 rank;
    u8 hours, minutes, seconds;
    u8 pad[3];
    s32 total;
};
struct UbSaveBestB {
    s32 value;  // foes defeated
    s32 total;
    u8 rank;
    u8 hours, minutes, seconds;
};
struct UbSave {
    s32 ubFlags;  // kUbSave* bits
    s32 pages;    // unlocked mission pages of five missions
    UbSaveRank rank[kUbRankingPlaces];
    u8 simCleared;
    u8 pad[3];
    UbSaveBest mission[kUbMissions];
    UbSaveBestB bestB[kUbSurvivalStages];
    s32 spare;
    s32 place;  // ranking ladder place, 0 = first
    UbSaveBest bestC[kUbCourses];
};
static_assert(sizeof(UbSaveRank) == 12 && sizeof(UbSaveBest) == 12 && sizeof(UbSaveBestB) == 12);
static_assert(offsetof(UbSave, rank) == 528 - 520);
static_assert(offsetof(UbSave, simCleared) == 648 - 520);
static_assert(offsetof(UbSave, mission) == 652 - 520);
static_assert(offsetof(UbSave, bestB) == 1852 - 520);
static_assert(offsetof(UbSave, place) == 1916 - 520);
static_assert(offsetof(UbSave, bestC) == 1920 - 520);
static_assert(sizeof(UbSave) == 2568 - 520);

enum : s32 {
    kUbSaveSurvivalOpen = 0x1,
    kUbSaveAllMissions = 0x4,
    kUbSaveAllCourses = 0x10,
};

// The challenge area of a save image (null: of none).
UbSave *UbSave_Of(SaveData *save);
// Of the live save image; null without one.
UbSave *UbSave_Get();

// Enters a board-game score into the ranking table of the live save.
void UbScore_AddRanking(const UbScore *score, s32 chara, s32 cleared);
void UbScore_AddRankingTo(UbSave *save, s32 scoreValue, s32 chara, s32 cleared);
// Best savers: 1 when a new best was stored. Indices outside the table store nothing.
s32 UbScore_SaveMissionBest(s32 mission, s32 total, const UbScore *score);
s32 UbScore_SaveBestB(s32 stage, s32 total, const UbScore *score);
s32 UbScore_SaveBestC(s32 course, s32 total, const UbScore *score);
// Keeps the live save's money at most kUbMoneyCap.
void UbScore_CapMoney();
