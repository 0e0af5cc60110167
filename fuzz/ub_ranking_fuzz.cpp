// The ranking ladder's six tables (rules, intruders, both foe tables, stage and music lists) and
// the ladder steered by the head words: the player's place, the draws and a pad script. Properties:
// a set of short tables is refused; with tables read, every rule, foe, stage and music row the
// ladder and the set-up take is inside its table (the sanitizers watch), the view stays on the
// ladder, the place stays 0..99, and a refused row sets up nothing.
#include <cstring>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_rank.h"
#include "menu/challenge/ub_screen.h"
#include "menu/core/progress.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "ub_tables_input.h"

namespace {
const s32 *sDraws;
int sDrawAt;
u32 Draw(u32 n) {
    const u32 v = static_cast<u32>(sDraws[sDrawAt++ & 3]);
    return n ? v % n : 0;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    UbFuzz_Start(Draw, true);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    UbFuzzInput in;
    if (size > (1u << 18) || !UbFuzz_Split(data, size, kUbRankTables, &in)) return 0;
    const void *tables[kUbRankTables];
    size_t sizes[kUbRankTables];
    for (int t = 0; t < kUbRankTables; t++) {
        tables[t] = in.Data(t);
        sizes[t] = in.Size(t);
    }
    gUbRank = UbRank{};
    const int ok = UbRankData_Read(tables, sizes, &gUbRank.data);
    const bool whole = sizes[0] / sizeof(NRankRule) >= kUbRankRules && sizes[1] / sizeof(NRankRule) >= kUbRankIntruders &&
                       sizes[2] >= sizeof(NFoe) && sizes[3] >= sizeof(NFoe) && sizes[4] / 4 >= kUbRankStageList &&
                       sizes[5] / 4 >= kUbRankMusicList;
    FUZZ_CHECK(ok == (whole ? 1 : 0), "tables read %d, whole %d", ok, whole);
    if (!ok) return 0;
    sDraws = &in.w[8];
    sDrawAt = 0;
    UbSave_Get()->place = in.w[0];
    UbProgress *u = Ub_Progress();
    *u = UbProgress{};
    u->ubFlags = in.w[1];
    u->course = in.w[2];
    UbRank_Begin(in.w[3]);
    FUZZ_CHECK(gUbRank.top >= 0 && gUbRank.top <= kUbRankTopMax, "top %d", gUbRank.top);
    // A pad script of 32 frames, a mark every frame from the steering bits.
    for (int f = 0; f < 32; f++) {
        const u32 bits = static_cast<u32>(in.w[4 + (f & 3)]) >> (f & 7);
        UbRank_Marks(bits & 3, (bits >> 2) & 1, 0);
        gUbRank.flags |= kUbRankPortraits;
        UbRank_Input(bits & 0x600, bits & 0xF);
        FUZZ_CHECK(gUbRank.top >= 0 && gUbRank.top <= kUbRankTopMax, "top %d", gUbRank.top);
        FUZZ_CHECK(gUbRank.cursor >= 0 && gUbRank.cursor < kUbRankRows, "cursor %d", gUbRank.cursor);
        const s32 place = UbSave_Get()->place;
        FUZZ_CHECK((place >= 0 && place < kUbRankPlaces) || place == in.w[0], "place %d", place);
    }
    const int set = UbRank_SetupBattle();
    FUZZ_CHECK(set == (gUbRank.curRule && gUbRank.curFoe ? 1 : 0), "set-up %d", set);
    for (s32 idx : {in.w[12], in.w[13]}) UbRank_SetFoe(idx, idx & 1);
    UbRank_PickFoe(in.w[14]);
    if (gUbRank.curRule && gUbRank.curFoe) FUZZ_CHECK(UbRank_SetupBattle() == 1, "a taken row was refused");
    return 0;
}
