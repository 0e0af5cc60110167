// The course list's two tables (five courses, the foe table) and a course's set-up. Properties:
// fewer than five courses or no foe is refused; the set-up reads only rows inside the foe table
// (the sanitizers watch), refuses a chain that leaves it, and fills a pool of at most eight.
#include <cstring>

#include "battle/flow/battle_work.h"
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
u32 sDraw;
u32 Draw(u32 n) { return n ? sDraw % n : 0; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    UbFuzz_Start(Draw, false);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    UbFuzzInput in;
    if (size > (1u << 16) || !UbFuzz_Split(data, size, 2, &in)) return 0;
    gUbzSel = UbzSel{};
    const int ok = UbCourseData_Read(in.Data(0), in.Size(0), in.Data(1), in.Size(1), &gUbzSel.data);
    FUZZ_CHECK(ok == (in.Size(0) / sizeof(NCourse) >= kUbCourseCount && in.Size(1) >= sizeof(NFoe) ? 1 : 0),
               "read %d", ok);
    if (!ok) return 0;
    sDraw = static_cast<u32>(in.w[1]);
    for (int f = 0; f < 16; f++) {
        const u32 bits = static_cast<u32>(in.w[2 + (f & 7)]);
        UbzSel_Input(bits & 0x600, bits & 0xF);
        FUZZ_CHECK(gUbzSel.cursor >= 0 && gUbzSel.cursor < kUbCourseCount, "cursor %d", gUbzSel.cursor);
    }
    gUbzSel.cursor = in.w[0] & 7;
    const int set = UbzSel_SetupBattle();
    if (set) {
        const s32 n = UbzSel_FoeCount(gUbzSel.data.course.row[gUbzSel.cursor]);
        FUZZ_CHECK(n >= 0 && n <= kUbCourseFoes && Battle_GetWork5A8()->count == n, "pool %d of %d",
                   Battle_GetWork5A8()->count, n);
        FUZZ_CHECK(Battle_GetSetup()->rule.mode == kUbModePool, "mode %d", Battle_GetSetup()->rule.mode);
    }
    return 0;
}
