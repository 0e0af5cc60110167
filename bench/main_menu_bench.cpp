// One main-menu frame's game-side work over the generated title and main-menu archive of the tests:
// the clip advanced, the four guides, the seven plates with their labels, icons and custom-drawn
// added entries, the tokens, clouds and windows drawn into a fresh packet buffer, and the text
// engine's flush. Sound and voice are recording stand-ins. Counters: the packet bytes a frame
// writes. Budget: 2 ms a frame.
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_budget.h"
#include "../tests/support/title_menu_files.h"
#include "bench_battle_world.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/title/main_menu.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
SaveData sSave;
int sSounds;

void Clip(Flash *, const char *, const char *) {}
void Label(Flash *, const char *) {}
void Se(int, int) { sSounds++; }
void Voice(GAddr, int) { sSounds++; }
int VoiceStat() { return 3; }
u32 Rand(u32 n) { return 1 % n; }
void Unlock() {}
int SaveStep() { return 0; }
int No() { return 0; }
void Screen(s32) {}
void Win(int) {}
void Fade() {}
int English() { return 1; }
const MainMenuNeighbours kQuiet = {Clip,     Label, Se,     Voice, VoiceStat, Rand, Unlock,
                                   SaveStep, No,    Screen, Win,   Win,       Fade, English};

GAddr LoadArchive(int) {
    const std::string arc = menufile::TitleMenuArchive();
    const GAddr a = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(a), arc.data(), arc.size());
    return a;
}
void FreeBlock(GAddr a) { Heap_Free(a); }

void Setup() {
    BenchBattle_MapOnce();
    Heap_ResetForTest();
    Flash_ResetForTest();
    Dma_InitBuffers();
    MenuWin_ResetForTest();
    Progress_ResetForTest();
    Progress_Init();
    static ProgressNeighbours progress{};
    progress.loadFile = LoadArchive;
    progress.freeBlock = FreeBlock;
    Progress_SetNeighboursForTest(&progress);
    std::memset(&sSave, 0, sizeof sSave);
    sSave.unlockFlags = 0x7F;  // all tokens shown: twelve entries
    gSaveData = GamePtr<SaveData>::of(&sSave);
    MainMenu_ResetForTest();
    MainMenu_SetNeighboursForTest(&kQuiet);
    Progress_MenuWords()[1] = 3;  // Duel highlighted: its icon steps every 3 frames
    MainMenu_Init(2);
    gMainMenu->flags |= kMainMenuGreeted;
}

void Teardown() {
    MainMenu_Term();
    MenuArc_Free(1);
    MainMenu_SetNeighboursForTest(nullptr);
    Progress_SetNeighboursForTest(nullptr);
    Progress_ResetForTest();
    gSaveData = GamePtr<SaveData>();
}

void BM_MainMenuFrame(benchmark::State &state) {
    Setup();
    int bytes = 0;
    for (auto _ : state) {
        Dma_ResetBuffers();
        MainMenu_Update();
        MainMenu_Draw();
        Font_FlushAll();
        bytes = Dma_GetUsedSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["packet_bytes"] = bytes;
    Teardown();
    Bench_Budget(state, 2000);
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
