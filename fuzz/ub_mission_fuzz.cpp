// The mission select's two tables (definitions, opponents), its pages and set-up, and the
// fixtures' table listing. Properties: no definition is refused; pages stay 1..20 and within the
// definitions; a confirmed mission is inside the table; the set-up reads only opponent rows inside
// theirs (the sanitizers watch) and refuses a mode word that is no battle mode; the listing prints
// every definition without reading past a table.
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "menu/challenge/ub_main.h"
#include "menu/challenge/ub_mission.h"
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
    gMisSel = MisSel{};
    const int ok = MisData_Read(in.Data(0), in.Size(0), in.Data(1), in.Size(1), &gMisSel.data);
    FUZZ_CHECK(ok == (in.Size(0) >= sizeof(MisSelDef) ? 1 : 0), "read %d", ok);
    if (!ok) return 0;
    FUZZ_CHECK(gMisSel.data.def.count <= kUbMissions, "definitions %d", gMisSel.data.def.count);
    sDraw = static_cast<u32>(in.w[1]);
    gMisSel.pageCount = Mis_PageCount(in.w[0], gMisSel.data.def.count);
    FUZZ_CHECK(gMisSel.pageCount >= 1 && gMisSel.pageCount <= kMisPagesMax &&
                   (gMisSel.pageCount - 1) * kMisPerPage < gMisSel.data.def.count,
               "pages %d of %d definitions", gMisSel.pageCount, gMisSel.data.def.count);
    for (int f = 0; f < 24; f++) {
        const u32 bits = static_cast<u32>(in.w[2 + (f & 7)]) >> (f & 3);
        MisSel_Input(bits & 0x600, bits & 0xF);
        FUZZ_CHECK(gMisSel.page >= 0 && gMisSel.page < gMisSel.pageCount, "page %d", gMisSel.page);
        FUZZ_CHECK(gMisSel.cursor >= 0 && gMisSel.cursor < kMisPerPage, "row %d", gMisSel.cursor);
        if (gMisSel.level) FUZZ_CHECK(gMisSel.mission < gMisSel.data.def.count, "mission %d", gMisSel.mission);
    }
    for (s32 m : {gMisSel.mission, in.w[10], in.w[11] & 127}) {
        gMisSel.mission = m;
        const int r = MisSel_SetupBattle();
        const MisSelDef *d = gMisSel.data.def.At(m);
        if (r) {
            FUZZ_CHECK(d && d->announcer >= 0 && d->announcer <= kUbBattleModeMax, "set up mission %d", m);
            FUZZ_CHECK(r == (Mis_Kind(d->kind) == kMisKindScripted ? 2 : 1), "answer %d", r);
            FUZZ_CHECK(Ub_Progress()->teamSize >= 0 && Ub_Progress()->teamSize <= kUbTeamMax, "team %d",
                       Ub_Progress()->teamSize);
        }
    }
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(in.w[12]));
    MisSel_FixtureMission(value);
    const MisTextSource none{nullptr, 0, nullptr};
    MisSel_PrintTables(gMisSel.data, gMisSel.pageCount, in.w[13], none);
    return 0;
}
