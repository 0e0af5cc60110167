// Password entry's keyboard frame: every key face, the three buttons, the 34 glyph cells of a full
// typed line and the text cursor set on the keyboard clip, then the clip drawn. Budget: 1 ms, so
// typing drops no frame. Counter: the packet bytes the frame writes.
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/dc_files.h"
#include "bench_budget.h"
#include "bench_menu_world.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/collection/dc_family.h"
#include "menu/core/menu_pack.h"

namespace {

void BM_DcPassDraw(benchmark::State &state) {
    BenchMenu_Reset();
    const dcfile::Bytes section = dcfile::PassSection({4, 9});
    const GAddr res = BenchMenu_Copy(std::vector<uint8_t>(section.begin(), section.end()), 64);
    static GAddr tex[30];
    const GAddr file = MenuPack_TexFile(res, 1);
    for (int k = 0; k < 30; k++) tex[k] = MenuPack_TexEntry(file, k % 14);
    static Flash flash;  // the program's own data: below 4 GB, as game addresses need
    std::memset(&flash, 0, sizeof flash);
    Flash_Create(&flash, MenuPack_Entry(res, 17), Port_Addr(tex));
    if (!flash.root) {
        state.SkipWithError("the keyboard clip was not made");
        return;
    }
    Flash_Play(&flash, 1);
    Flash_Advance(&flash);
    static DcPassState st;
    std::memset(&st, 0, sizeof st);
    DcPassText_Clear(&st.text);
    const char *line = "ABCDEFGHJKabcdefghjk23456789#$%&@!";
    std::memcpy(st.text.text, line, kDcPassChars);
    st.text.cursor = 20;
    st.keyPos = {1, 0, 3};  // a lower-case key under the cursor
    int bytes = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        DcPass_DrawKeyboard(&flash, &st);
        Flash_Draw(&flash);
        bytes = Dma_GetUsedSize();
    }
    state.counters["packet_bytes"] = bytes;
    Flash_Destroy(&flash);
    Bench_Budget(state, 1000);
}
BENCHMARK(BM_DcPassDraw)->Unit(benchmark::kMicrosecond);
}  // namespace
