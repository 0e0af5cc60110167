// The tournament bracket as the versus animation ends: both portraits of the match (256 x 128
// texels each, about 130 KiB unpacked, byte-pair packed) unpacked as the loader's third step does,
// then one frame of the bracket screen's drawing (seventeen entrants on the bracket picture, the
// match's result panel, both portraits marked). Budget: 4 ms for the three together, so the
// hand-over drops no frame. Counters: the unpacked bytes and the packet bytes the frame writes.
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../tests/support/flash_clip_file.h"
#include "../tests/support/menu_pack_file.h"
#include "../tests/support/title_menu_files.h"
#include "bench_menu_world.h"
#include "bench_budget.h"
#include "../tests/support/byte_pair_file.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "menu/story/tour_screen.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
using Bytes = std::vector<uint8_t>;

uint32_t PortraitTexel(int x, int y) { return ((x / 16 + y / 16) & 1) ? 0x80C0A080u : 0x40404040u; }

void Put32(Bytes &b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Byte-pair packs `raw` as the menus store their files.
Bytes Pack(const Bytes &raw) {
    const std::string packed = Test_PackedBytePairs(raw);
    return Bytes(packed.begin(), packed.end());
}

// The table block: no computer items, no prizes, twenty fighters on the grid.
Bytes Tables() {
    const uint32_t cpuAt = 16, prizeAt = cpuAt + sizeof(LTourCpu) * kTourCpuRows,
                   gridAt = prizeAt + sizeof(LTourPrize) * kTourKinds;
    const int fighters = 20;
    Bytes b(gridAt + 4 + fighters * sizeof(ChrGridCell), 0);
    Put32(b, 0, cpuAt);
    Put32(b, 4, prizeAt);
    Put32(b, 8, gridAt);
    Put32(b, gridAt, fighters);
    for (int i = 0; i < fighters; i++) Put32(b, gridAt + 4 + i * sizeof(ChrGridCell), 20 + i);
    return b;
}

Bytes BracketClip() {
    std::vector<menufile::Part> parts;
    for (int i = 0; i < kTourEntrants; i++) {
        parts.push_back({"mc_tournament_frame_" + std::to_string(i), 40 + 50 * (i % 9), 240, {}, {}, 0});
        parts.push_back({"mc_tournament_chara" + std::to_string(i), 40 + 50 * (i % 9), 260, {}, {}, 1});
    }
    parts.push_back({"mc_yajirusi_r", 480, 200, {}, {}, 2});
    parts.push_back({"mc_yajirusi_l", 10, 200, {}, {}, 2});
    return menufile::ScreenClip(parts, {"fl_in"});
}
Bytes PanelClip() {
    std::vector<menufile::Part> parts;
    for (const char *side : {"l", "r"})
        for (const char *n : {"mc_name_text_", "mc_form_text_", "mc_player_plate_", "mc_win_mark_"})
            parts.push_back({std::string(n) + side, side[0] == 'l' ? 40 : 300, 100, {}, {}, 0});
    return menufile::ScreenClip(parts, {"fl_in", "fl_out"});
}

struct World {
    SaveData save;
    GAddr file[2], res[2], tables, clip[2];
    u32 rawBytes;
};
World sW;

void Setup() {
    BenchMenu_Reset();
    std::memset(&sW.save, 0, sizeof sW.save);
    for (u64 &bits : sW.save.charaBits) bits = ~u64{0};
    gSaveData = GamePtr<SaveData>::of(&sW.save);
    TourSession *t = Tour_Session();
    std::memset(t, 0, sizeof *t);
    t->entryNum = 1;
    t->entrant[0].flags = kEntHuman;
    t->entrant[0].chara = 4;
    const Bytes tables = Tables();
    sW.tables = BenchMenu_Copy(tables, 64);
    BracketTables tbl{};
    Bracket_ReadTables(Port_Ptr<const u8>(sW.tables), static_cast<u32>(tables.size()), &tbl);
    Bracket_UseForTest(&tbl);
    BracketScreen *s = Bracket_Get();
    const Bytes raw = menupack::TexFile({{256, 128, PortraitTexel}});
    sW.rawBytes = static_cast<u32>(raw.size());
    const Bytes packed = Pack(raw);
    for (int k = 0; k < 2; k++) {
        sW.file[k] = Heap_Alloc(kBrkPortraitFileBytes, 64, 0, kHeapAny);
        std::memcpy(Port_Ptr<u8>(sW.file[k]), packed.data(), packed.size());
        sW.res[k] = Heap_Alloc(kBrkPortraitBytes, 32, 0, kHeapAny);
    }
    sW.clip[0] = BenchMenu_Copy(BracketClip(), 64);
    sW.clip[1] = BenchMenu_Copy(PanelClip(), 64);
    Flash_Create(&s->flash[0], sW.clip[0], Port_Addr(s->texTree));
    Flash_Create(&s->flash[4], sW.clip[1], Port_Addr(s->texVs));
    Flash_Play(&s->flash[0], 1);
    Flash_Play(&s->flash[4], 1);
    s->model.flags |= kBrkInput;
}

void BM_TourBracketPortraitsAndFrame(benchmark::State &state) {
    Setup();
    BracketScreen *s = Bracket_Get();
    int bytes = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; k++) {
            const GAddr pic = CharSel_UnpackPicture(sW.file[k], kBrkPortraitFileBytes, sW.res[k], kBrkPortraitBytes);
            s->portrait[k] = pic;
            benchmark::DoNotOptimize(pic);
        }
        Dma_ResetBuffers();
        Bracket_Draw();
        bytes = Dma_GetUsedSize();
    }
    state.counters["unpacked_bytes"] = 2.0 * sW.rawBytes;
    state.counters["packet_bytes"] = bytes;
    for (Flash &f : s->flash)
        if (f.root) Flash_Destroy(&f);
    gSaveData = GamePtr<SaveData>();
    Bench_Budget(state, 4000);
}
BENCHMARK(BM_TourBracketPortraitsAndFrame)->Unit(benchmark::kMicrosecond);
}  // namespace
