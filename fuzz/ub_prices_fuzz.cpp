// The challenge result screens' price table and the battle result the score engine reads. The
// first 64 bytes steer the battle result (health bits, combo hits and damage, foes, event bits,
// winner, clock hours), the score kind and the best indices; the rest is the price table as the
// archive holds it. Properties: a short table is refused; with a table every row index stays inside
// it (the sanitizers watch), the rank is 0..4, counting and conversion end within their step
// bounds, the ranking table stays in descending order, and nothing outside the save's challenge
// area changes.
#include <cstring>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_score.h"
#include "menu/core/progress.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
constexpr size_t kHead = 64;
constexpr size_t kMaxTable = 1 << 16;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    FuzzMenu_ZeroRecord(gSaveData);
    FuzzMenu_ZeroRecord(gProgress);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHead || size - kHead > kMaxTable) return 0;
    s32 w[16];
    memcpy(w, data, sizeof w);
    // The table in a buffer of its own size, so a read past it is caught.
    const size_t n = size - kHead;
    u8 *table = new u8[n ? n : 1];
    memcpy(table, data + kHead, n);
    UbPrices prices;
    const int ok = UbPrices_Read(table, n, "fuzz", &prices);
    FUZZ_CHECK(ok == (n / sizeof(UbScorePrice) >= kUbPriceRows), "a table of %zu bytes answered %d", n, ok);

    BattleResult r{};
    r.health[0] = F32(static_cast<u32>(w[0]));
    r.maxComboHits[0] = w[1];
    r.maxComboDamage[0] = w[2];
    r.frames = w[3];
    memcpy(&r.eventSummary, &w[4], 8);
    r.winner = w[6];
    r.quit = w[7] & 1;
    r.clock.hours = static_cast<s16>(w[8]);
    const s32 kind = w[9] & 3;
    Ub_Progress()->ubCursor = w[10] & 1;

    UbScore s;
    s32 pages = -1;
    const s32 answer = UbScore_FillFrom(&r, kind, &s, &pages);
    FUZZ_CHECK(answer >= 0 && answer <= 2, "answer %d", answer);
    FUZZ_CHECK(pages >= 0 && pages <= 16 && s.bonusCount <= kUbScoreBonusMax, "pages %d bonuses %d", pages,
               s.bonusCount);
    if (ok) UbScore_CalcPoints(&prices, &s);
    const s32 sum = UbScore_CalcRank(kind, &s);
    FUZZ_CHECK(s.rank >= 0 && s.rank <= 4, "rank %d", s.rank);
    for (s32 page = 0; page <= pages + 1; page++) UbScore_SetPage(&s, page);
    for (s32 k = 0; k < 3; k++) FUZZ_CHECK(s.shown[k] >= 0 && s.shown[k] < kUbScoreBonusMax, "shown %d", s.shown[k]);

    SaveData before;
    memcpy(&before, gSaveData.get(), sizeof before);
    // Counting: a positive remain shrinks by a full step or ends, so 9,999-point steps finish
    // every line in a bounded number of calls.
    for (s32 i = 0; i < kUbScoreLines; i++)
        for (int g = 0; g < 1 << 20 && !UbScore_CountLine(&s, 0, i, 9999); g++) {}
    for (s32 i = 0; i < s.bonusCount; i++)
        for (int g = 0; g < 1 << 20 && !UbScore_CountLine(&s, 1, i, 9999); g++) {}
    int steps = 0;
    while (!UbScore_ConvertStep(&s, 9999999) && ++steps < 1000) {}
    FUZZ_CHECK(steps < 1000, "conversion did not end");
    UbScore_AddRanking(&s, w[11], w[12]);
    UbScore_SaveMissionBest(w[13], sum, &s);
    UbScore_SaveBestB(w[14], sum, &s);
    UbScore_SaveBestC(w[15], sum, &s);
    const UbSave *u = UbSave_Get();
    for (int i = 1; i < kUbRankingPlaces; i++)
        FUZZ_CHECK(u->rank[i - 1].score >= u->rank[i].score, "ranking out of order at %d", i);
    const u8 *a = reinterpret_cast<const u8 *>(&before), *b = reinterpret_cast<const u8 *>(gSaveData.get());
    const size_t from = offsetof(SaveData, unk208), to = from + sizeof(UbSave);
    FUZZ_CHECK(memcmp(a, b, from) == 0 && memcmp(a + to, b + to, sizeof before - to) == 0,
               "a save field outside the challenge area changed");
    delete[] table;
    return 0;
}
