// The challenge score engine: lines and bonuses from the battle result, points, rank, counting,
// conversion, and the save's ranking table and bests.
#include "menu/challenge/ub_score.h"

#include <cstdio>
#include <cstring>

#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "port/core/log.h"
#include "sys/save.h"
#include "sys/snd.h"

namespace {

constexpr int kSeBankGame = 2, kSeCountTick = 5;
// Rank thresholds: row 1 for survival, row 0 for the other kinds.
constexpr s32 kRankThreshold[2][4] = {{1599, 2199, 2799, 9999}, {2099, 2499, 3199, 9999}};
// 0.1 one unit below: 64 points convert to 6, 10 to 0.
constexpr f32 kConvertRate = F32(0x3DCCCCCC);

// Keeps a value usable as a row index: with 100 rows, 250 becomes 99 and -3 becomes 0. It needs at
// least one row, which UbScore_CalcPoints checks first.
s32 ClampRow(const UbPrices *prices, s32 v) {
    if (v < 0) return 0;
    return v < prices->count ? v : prices->count - 1;
}

// The step row of a best combo damage: the first step at least that large; 99,000 and more (up to
// the 99,990 cap, which lies above the last step) take the last row.
s32 TimeStepRow(s32 damage) {
    if (damage >= kUbTopTimeStepFrom) return kUbTimeSteps - 1;
    // The steps are 999, 1999 and so on, so a damage of 999 takes row 0 and 1000 takes row 1.
    for (s32 j = 0; j < kUbTimeSteps; j++)
        if (gUbScoreTimeSteps[j] >= damage) return j;
    return kUbTimeSteps - 1;
}

// Prices are disc data: kept to what the screens show (five digits), so sums never overflow.
s32 Price(s32 v) { return v < 0 ? 0 : (v > kUbPriceMax ? kUbPriceMax : v); }

void Tick() { Snd_PlaySe(kSeBankGame, kSeCountTick); }

// Returns null for an index outside the table, which SaveBest treats as nothing to save.
UbSaveBest *Best(UbSaveBest *table, s32 count, s32 i) { return i >= 0 && i < count ? &table[i] : nullptr; }

void StoreClock(u8 *hours, u8 *minutes, u8 *seconds, const UbScore *score) {
    *hours = static_cast<u8>(score->clock.hours);
    *minutes = static_cast<u8>(score->clock.minutes);
    *seconds = static_cast<u8>(score->clock.seconds);
}

// Returns 1 only for a new best. An equal total keeps the old record, and rank and clock are
// written only along with a higher total, so the three belong to the same battle.
s32 SaveBest(UbSaveBest *best, s32 total, const UbScore *score) {
    if (!best || total <= best->total) return 0;
    best->total = total;
    best->rank = static_cast<u8>(score->rank);
    StoreClock(&best->hours, &best->minutes, &best->seconds, score);
    return 1;
}

}  // namespace

namespace {
// Step j is 1000 (j + 1) - 1; the last is 99,989, not 99,999.
constexpr auto MakeTimeSteps() {
    struct Steps {
        s32 v[kUbTimeSteps];
    } t{};
    // Gives 999 for j = 0 and 1999 for j = 1; the last step is set apart below.
    for (s32 j = 0; j < kUbTimeSteps - 1; j++) t.v[j] = 1000 * (j + 1) - 1;
    t.v[kUbTimeSteps - 1] = 99989;
    return t;
}
constexpr auto kTimeSteps = MakeTimeSteps();
}  // namespace

// The table itself has internal linkage, so other files reach it through this reference, which
// keeps the array's size in its type.
const s32 (&gUbScoreTimeSteps)[kUbTimeSteps] = kTimeSteps.v;
const s32 gUbRewardItems[kUbRewardItems] = {126, 87, 107, 106, 127, 128};

// Nothing is copied: out points into data, which must stay loaded as long as the prices are used.
// On failure out is empty and the result is 0.
int UbPrices_Read(const void *data, size_t size, const char *screen, UbPrices *out) {
    *out = UbPrices{nullptr, 0};
    // The division drops an incomplete row at the end.
    const size_t rows = data ? size / sizeof(UbScorePrice) : 0;
    if (rows < static_cast<size_t>(kUbPriceRows)) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: the %s's price table holds %zu rows, %d needed; back to the main menu\n", screen, rows,
                 static_cast<int>(kUbPriceRows));
        return 0;
    }
    out->rows = static_cast<const UbScorePrice *>(data);
    // The count has to fit a signed 32-bit value; for an oversized table only the required rows
    // are used.
    out->count = rows > 0x7fffffff / sizeof(UbScorePrice) ? kUbPriceRows : static_cast<s32>(rows);
    return 1;
}

s32 UbScore_Fill(s32 kind, UbScore *score, s32 *pages) {
    return UbScore_FillFrom(BattleResult_GetPtr(), kind, score, pages);
}

// Clears the score before looking at the result, so a missing or abandoned battle leaves no lines,
// no bonuses and no pages. Only side 0 of the battle is read.
s32 UbScore_FillFrom(const BattleResult *r, s32 kind, UbScore *score, s32 *pages) {
    std::memset(score, 0, sizeof(*score));
    *pages = 0;
    if (!r || r->quit) return kUbScoreAborted;
    const f32 health = r->health[0];
    // Health between 0 and 1 is shown as 1; truncated, 0.4 would look like a knockout.
    score->line[0].value = health > kZero && health < kOne ? 1 : health.toInt();
    const s32 hits = r->maxComboHits[0];
    score->line[1].value = hits < kUbComboHitsCap ? hits : kUbComboHitsCap;
    const s32 damage = r->maxComboDamage[0];
    score->line[2].value = damage < kUbComboDamageCap ? damage : kUbComboDamageCap;
    score->lineCount = 3;
    // Only survival has the fourth line, the battle's length in frames.
    if (kind == kUbKindSurvival) {
        score->lineCount = 4;
        score->line[3].value = r->frames;
    }
    // Each set bit becomes one bonus whose value is the bit's number, in rising order: a summary
    // of binary 10010 gives bonuses 1 and 4. The loop bound also keeps bonusCount within the
    // array.
    for (s32 i = 0; i < kUbScoreBonusMax; i++)
        if (r->eventSummary >> i & 1) score->bonus[score->bonusCount++].value = i;
    *pages = score->bonusCount / kUbBonusPerPage + (score->bonusCount % kUbBonusPerPage ? 1 : 0);
    score->clock = r->clock;
    // Limited here because StoreClock later narrows the hours to a byte.
    if (score->clock.hours > kUbClockHoursCap) score->clock.hours = kUbClockHoursCap;
    // Bit 0 of winner stands for side 0; any value without it counts as lost.
    return r->winner & 1 ? kUbScoreWon : kUbScoreLost;
}

void UbScore_CalcPoints(const UbPrices *prices, UbScore *score) {
    // Without prices the points stay as they are, which is 0 after UbScore_FillFrom.
    if (!prices || !prices->rows || prices->count <= 0) return;
    const UbScorePrice *p = prices->rows;
    UbScoreLine *l = score->line;
    l[0].points = Price(p[ClampRow(prices, l[0].value)].line[0]);
    l[1].points = Price(p[ClampRow(prices, l[1].value)].line[1]);
    // Combo damage is first turned into a step row; the other lines use their value as the row
    // itself.
    l[2].points = Price(p[ClampRow(prices, TimeStepRow(l[2].value))].line[2]);
    // Priced for all kinds, but it counts only in survival, as lineCount is 3 otherwise.
    l[3].points = Price(p[ClampRow(prices, l[3].value)].line[3]);
    // The points stay fixed while remain is counted down into the total.
    for (auto &e : score->line) e.remain = e.points;
    const s32 n = score->bonusCount < kUbScoreBonusMax ? score->bonusCount : kUbScoreBonusMax;
    for (s32 i = 0; i < n; i++) {
        UbScoreLine &b = score->bonus[i];
        b.points = Price(p[ClampRow(prices, b.value)].bonus);
        b.remain = b.points;
    }
}

// Sums what is still to be counted, so it must run after UbScore_CalcPoints and before any
// counting; later the sum would be too small.
s32 UbScore_CalcRank(s32 kind, UbScore *score) {
    s32 sum = 0;
    const s32 lines = score->lineCount < 0 ? 0 : (score->lineCount > kUbScoreLines ? kUbScoreLines : score->lineCount);
    for (s32 i = 0; i < lines; i++) sum += score->line[i].remain;
    const s32 n = score->bonusCount < kUbScoreBonusMax ? score->bonusCount : kUbScoreBonusMax;
    for (s32 i = 0; i < n; i++) sum += score->bonus[i].remain;
    // Survival has its own thresholds (the kinds are 0..3; no kind 4 exists).
    const s32 *t = kRankThreshold[kind == kUbKindSurvival ? 1 : 0];
    // Rank 0 is left when the sum is above the last threshold, 9999.
    score->rank = 0;
    for (s32 k = 0; k < 4; k++) {
        // The first threshold not exceeded decides: a sum of 1600 is rank 2 in most kinds, being
        // above 1599, but rank 1 in survival, where the first limit is 2099.
        if (sum <= t[k]) {
            score->rank = k + 1;
            break;
        }
    }
    return sum;
}

s32 UbScore_CountLine(UbScore *score, s32 isBonus, s32 index, s32 step) {
    const s32 count = isBonus == 1 ? kUbScoreBonusMax : kUbScoreLines;
    // An index outside the table reads as finished, so a caller's loop moves on.
    if (index < 0 || index >= count) return 1;
    UbScoreLine &e = isBonus == 1 ? score->bonus[index] : score->line[index];
    s32 done = 1;
    if (e.remain > 0) {
        Tick();
        // With 100 points and a step of 64, the first call moves 64 and returns 0, the second
        // moves the last 36 and returns 1. Exactly 64 points also return 0 at first; the next call
        // finds nothing left and reports done without a sound.
        if (e.remain < step) {
            score->total += e.remain;
            e.remain = 0;
        } else {
            score->total += step;
            e.remain -= step;
            done = 0;
        }
    }
    const UbProgress *p = Ub_Progress();
    // The cap on the total applies only while ubCursor is 0.
    if (p && p->ubCursor == 0 && score->total > kUbBoardTotalCap) score->total = kUbBoardTotalCap;
    return done;
}

s32 UbScore_ConvertStep(UbScore *score, s32 step) {
    if (score->total <= 0) return 1;
    Tick();
    const s32 n = score->total < step ? score->total : step;
    // Each step is cut to a whole number, so the sum depends on the step size: 640 points in steps
    // of 64 give 10 * 6 = 60.
    score->convert += (f32::fromInt(n) * kConvertRate).toInt();
    const s32 was = score->total;
    score->total = was < step ? 0 : was - step;
    // The step that takes the last points ends the conversion (64 points in steps of 64: one step).
    return was <= step ? 1 : 0;
}

// Moves points at the given rate and returns 1 when none are left. With 150 points and a step of
// 64 it moves 64, 64 and 22. An amount equal to the step returns 0, and the following call returns
// 1.
s32 UbScore_Transfer(s32 *from, s32 *to, s32 step, f32 rate) {
    if (*from <= 0) return 1;
    Tick();
    if (*from >= step) {
        *to += (rate * f32::fromInt(step)).toInt();
        *from -= step;
        return 0;
    }
    *to += (rate * f32::fromInt(*from)).toInt();
    *from = 0;
    return 1;
}

void UbScore_SetPage(UbScore *score, s32 page) {
    // Page 0 holds the score lines and shows no bonuses, so the indexes are left alone.
    if (page < 1) return;
    const s32 first = kUbBonusPerPage * (page - 1);
    if (first >= score->bonusCount) return;
    score->shown[0] = first;
    // Only slots with a bonus are written: with 7 bonuses, page 3 sets shown[0] to 6 and the other
    // two keep their earlier indexes.
    for (s32 k = 1; k < kUbBonusPerPage; k++)
        if (first + k < score->bonusCount) score->shown[k] = first + k;
}

// Switches a plate and its arrow together. The two names number differently: plate 1 is
// mc_pt_convert_plate1 with mc_blue_yajirusi01.
void UbScore_PlateGoto(Flash *clip, s32 plate, s32 on) {
    char name[40];
    std::snprintf(name, sizeof name, "mc_pt_convert_plate%d", static_cast<int>(plate));
    Ub_Sn().clipGoto(clip, name, on ? "fl_on_start" : "fl_off_start");
    std::snprintf(name, sizeof name, "mc_blue_yajirusi%02d", static_cast<int>(plate));
    Ub_Sn().clipGoto(clip, name, on ? "fl_on_loop" : "fl_stop");
}

// An index out of range gives the first item.
s32 UbScore_GetRewardItem(s32 i) { return i >= 0 && i < kUbRewardItems ? gUbRewardItems[i] : gUbRewardItems[0]; }

// A view into the save, not a copy: writes through it change the save data, and the layout of
// UbSave must match the bytes from unk208 on.
UbSave *UbSave_Of(SaveData *save) {
    return save ? reinterpret_cast<UbSave *>(reinterpret_cast<u8 *>(save) + offsetof(SaveData, unk208)) : nullptr;
}

UbSave *UbSave_Get() { return gSaveData ? UbSave_Of(gSaveData.get()) : nullptr; }

void UbScore_AddRankingTo(UbSave *save, s32 value, s32 chara, s32 cleared) {
    if (!save) return;
    UbSaveRank *r = save->rank;
    s32 at = 0;
    while (at < kUbRankingPlaces && r[at].score >= value) at++;
    // A value not above any stored score is dropped.
    if (at >= kUbRankingPlaces) return;
    // Moves rows from the bottom up so none is overwritten before it is copied; the last one falls
    // off. Equal scores stay ahead of the new one: 700 added to 900, 700, 500 goes to index 2.
    for (s32 i = kUbRankingPlaces - 1; i > at; i--) r[i] = r[i - 1];
    // The row still holds a copy of the entry moved down, so it is cleared before the new values
    // go in.
    r[at] = UbSaveRank{};
    r[at].chara = chara;
    r[at].score = value;
    r[at].cleared = cleared ? 1 : 0;
}

void UbScore_AddRanking(const UbScore *score, s32 chara, s32 cleared) {
    UbScore_AddRankingTo(UbSave_Get(), score->total, chara, cleared);
}

s32 UbScore_SaveMissionBest(s32 mission, s32 total, const UbScore *score) {
    UbSave *s = UbSave_Get();
    return s ? SaveBest(Best(s->mission, kUbMissions, mission), total, score) : 0;
}

// Has its own code because this record also stores the fourth score line, the frames, which
// UbScore_FillFrom fills for survival only. As with the other bests, an equal total changes
// nothing.
s32 UbScore_SaveBestB(s32 stage, s32 total, const UbScore *score) {
    UbSave *s = UbSave_Get();
    if (!s || stage < 0 || stage >= kUbSurvivalStages) return 0;
    UbSaveBestB &b = s->bestB[stage];
    if (total <= b.total) return 0;
    b.total = total;
    b.value = score->line[3].value;
    b.rank = static_cast<u8>(score->rank);
    StoreClock(&b.hours, &b.minutes, &b.seconds, score);
    return 1;
}

s32 UbScore_SaveBestC(s32 course, s32 total, const UbScore *score) {
    UbSave *s = UbSave_Get();
    return s ? SaveBest(Best(s->bestC, kUbCourses, course), total, score) : 0;
}

// Lowers the money to the cap and leaves smaller amounts alone; without a save it does nothing.
void UbScore_CapMoney() {
    if (!gSaveData) return;
    if (gSaveData->money > kUbMoneyCap) gSaveData->money = kUbMoneyCap;
}
