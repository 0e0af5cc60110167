// The survival select's three tables (courses, random fighters, opponents) and a course's set-up
// of fifty pool members. Properties: short tables are refused; the set-up reads only opponent and
// random-fighter rows inside their tables (the sanitizers watch), refuses a course naming a row
// outside, and otherwise fills all fifty pool members.
#include <cstring>

#include "battle/flow/battle_work.h"
#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_screen.h"
#include "menu/challenge/ub_survival.h"
#include "menu/core/progress.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "ub_tables_input.h"

namespace {
u32 sDraw;
u32 Draw(u32 n) {
    sDraw = sDraw * 1103515245u + 12345u;
    return n ? (sDraw >> 8) % n : 0;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    UbFuzz_Start(Draw, false);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    UbFuzzInput in;
    if (size > (1u << 16) || !UbFuzz_Split(data, size, 3, &in)) return 0;
    gSurvSel = SurvSel{};
    const int ok =
        SurvData_Read(in.Data(0), in.Size(0), in.Data(1), in.Size(1), in.Data(2), in.Size(2), &gSurvSel.data);
    const bool whole = in.Size(0) / sizeof(SurvCourse) >= kSurvCourses && in.Size(1) / 4 >= kSurvRandomCharas &&
                       in.Size(2) >= sizeof(NFoe);
    FUZZ_CHECK(ok == (whole ? 1 : 0), "read %d", ok);
    if (!ok) return 0;
    sDraw = static_cast<u32>(in.w[1]);
    for (int f = 0; f < 16; f++) {
        const u32 bits = static_cast<u32>(in.w[2 + (f & 7)]) >> (f & 3);
        SurvSel_Input(bits & 0x600, bits & 0xF);
        FUZZ_CHECK(gSurvSel.cur >= 0 && gSurvSel.cur < kSurvCourses, "course %d", gSurvSel.cur);
    }
    gSurvSel.cur = in.w[0] & 3;
    const int set = SurvSel_SetupBattle();
    bool inside = gSurvSel.cur < kSurvCourses;
    if (inside)
        for (s32 row : gSurvSel.data.course.row[gSurvSel.cur].opp) inside = inside && gSurvSel.data.opp.At(row);
    FUZZ_CHECK(set == (inside ? 1 : 0), "set-up %d, rows inside %d", set, inside);
    if (set) FUZZ_CHECK(Battle_GetWork5A8()->count == kSurvOpps, "pool %d", Battle_GetWork5A8()->count);
    return 0;
}
