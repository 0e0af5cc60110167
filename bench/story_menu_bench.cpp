// The story episode menu as a new episode's picture arrives: the picture loader's third step (the
// picture file, byte-pair packed, unpacked into its 133,120-byte buffer and put in texture slot 9)
// and one frame of the menu's drawing (saga background, guide portrait, plates, picture, title,
// message window). Budget: 4 ms for both, so a cursor move drops no frame. Counters: the unpacked
// bytes and the packet bytes the frame writes.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/byte_pair_file.h"
#include "../tests/support/story_files.h"
#include "bench_menu_world.h"
#include "bench_budget.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/core/progress.h"
#include "menu/story/story.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
using Bytes = std::vector<uint8_t>;

constexpr s32 kSaga = 4;  // the longest list: sixteen episodes, plates scrolling
constexpr int kPictureFileBytes = 0x1C000;

uint32_t PictureTexel(int x, int y) { return ((x / 16 + y / 16) & 1) ? 0x80C0A080u : 0x40404040u; }

struct World {
    SaveData save;
    u32 rawBytes;
    bool made;
};
World sW;

void Setup() {
    BenchMenu_Reset();
    std::memset(&sW.save, 0, sizeof sW.save);
    sW.save.slot[kSaga].flags = kSagaOpen;
    sW.save.slot[kSaga].val[0] = 0xFFFF;
    sW.save.slot[kSaga].val[2] = 0x00F0;
    gSaveData = GamePtr<SaveData>::of(&sW.save);
    Hist_SubMenu() = kSaga;
    Hist_PrevMode() = kHistModeSagaSel;
    const GAddr section = BenchMenu_Copy(storyfile::EpisodeSection(), 64);
    const GAddr saga = BenchMenu_Copy(storyfile::SagaPack(kSaga), 64);
    sW.made = ModeMenu_InitWith(section, saga, kSaga) != 0;
    if (!sW.made) return;
    // The picture as the file queue leaves it: a pack whose entry 1 is a 256 x 128 texture file.
    const Bytes raw = menupack::Pack({Bytes(4, 0), menupack::TexFile({{256, 128, PictureTexel}})});
    sW.rawBytes = static_cast<u32>(raw.size());
    const std::string packed = Test_PackedBytePairs(std::string(raw.begin(), raw.end()));
    if (packed.size() > static_cast<size_t>(kPictureFileBytes)) {
        sW.made = false;
        return;
    }
    std::memcpy(Port_Ptr<u8>(ModeMenu_PictureFile()), packed.data(), packed.size());
}

void BM_StoryMenuPictureAndFrame(benchmark::State &state) {
    Setup();
    if (!sW.made) {
        state.SkipWithError("the episode menu was not made");
        return;
    }
    ModeMenuRun *m = ModeMenu_Current();
    int bytes = 0, shown = 0;
    for (auto _ : state) {
        m->loader.state = kLoadUnpack;
        m->loader.flags &= ~kMenuPictureReady;
        ModeMenu_UpdateImage();
        shown = ModeMenu_PictureShown();
        Dma_ResetBuffers();
        ModeMenu_Draw();
        bytes = Dma_GetUsedSize();
    }
    if (!shown) state.SkipWithError("the picture did not unpack");
    state.counters["unpacked_bytes"] = sW.rawBytes;
    state.counters["packet_bytes"] = bytes;
    ModeMenu_Term();
    gSaveData = GamePtr<SaveData>();
    Bench_Budget(state, 4000);
}
BENCHMARK(BM_StoryMenuPictureAndFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
