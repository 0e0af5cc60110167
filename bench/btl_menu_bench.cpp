// One frame of an open in-battle menu: its update and its draw pass into a fresh packet buffer,
// for the skill list (two pages of a built skill text) and for a seven-item text list, over the
// synthetic battle HUD file with menu texts. Counters: the packet bytes a frame writes.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/battle_fakes/menu_file_builder.h"
#include "battle/hud/btl_menu.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "menu/font/font.h"
#include "sys/common.h"
#include "vu0/vu0.h"

namespace {
CommonRes sCommon;
BtlMenu sMenu;
BtlMenuItem sItems[7];

GAddr HeapCopy(const void *p, size_t n) {
    const GAddr a = Heap_Alloc(static_cast<int>(n), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), p, n);
    return a;
}

void Setup(bool skillList) {
    BenchBattle_ResetFighters();
    Dma_InitBuffers();
    Vu0_Init();
    Font_InitEx(0, 400);
    const menufile::Built file =
        menufile::Build({u"Resume", u"Command List", u"Controls", u"Retry", u"Character Select", u"Options", u"Quit"});
    gCommonRes.set(&sCommon);
    reinterpret_cast<u32 *>(sCommon.unk20)[2] = HeapCopy(file.bytes.data(), file.bytes.size());
    BtlMenu_Init();
    std::memset(sItems, 0, sizeof sItems);
    const int n = skillList ? 1 : 7;
    for (int i = 0; i < n; i++) {
        sItems[i].text[0] = sItems[i].text[1] = static_cast<s16>(i);
        sItems[i].id = i;
        sItems[i].type = skillList ? BTL_MENU_ITEM_SKILLS : BTL_MENU_ITEM_VALUE;
    }
    sMenu = BtlMenu{};
    sMenu.items = Port_Addr(sItems);
    sMenu.count = n;
    sMenu.scale = kOne;
    sMenu.padX = 14;
    sMenu.padY = 12;
    sMenu.open = -1;
    if (skillList) {
        std::u16string t = u"X";
        for (int page = 1; page <= 2; page++) {
            t += u"a1$" + std::u16string(1, static_cast<char16_t>(u'0' + page)) + u"Page\n";
            for (int e = 0; e < 9; e++) t += u"a1*123Technique name\na1%1Some description of it\n";
        }
        t += u"a1@\n";
        BtlMenu_SetScript(HeapCopy(t.c_str(), 2 * (t.size() + 1)));
    }
    BtlMenu_SetTop(&sMenu);
    for (int i = 0; i < 6; i++) BtlMenu_Update(0, nullptr, &sMenu, 0);  // open
}

void Teardown() {
    BtlMenu_Term();
    Font_Term();
}

void Frame(benchmark::State &state, bool skillList) {
    Setup(skillList);
    int bytes = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        BtlMenu_Update(0, nullptr, &sMenu, 0);
        BtlMenu_DrawAll();
        bytes = Dma_GetUsedSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["packet_bytes"] = bytes;
    Teardown();
    Bench_Budget(state, 1000);
}

void BM_MenuSkillListFrame(benchmark::State &state) { Frame(state, true); }
BENCHMARK(BM_MenuSkillListFrame)->Unit(benchmark::kMicrosecond);

void BM_MenuSevenItemFrame(benchmark::State &state) { Frame(state, false); }
BENCHMARK(BM_MenuSevenItemFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
