// The battle script's outside files: the event scan over script files, the story's text and lip
// files, and the in-battle menu's list texts. Byte 0 picks the reader (0 scan, 1 text and lip
// tables, 2 list texts); bytes 1..4 are the list view's pad type, side, page and cursor; the rest is
// the file. The scanned file ends where a mapped region ends, so a read past it faults; texts and
// tables lie in a game-heap block of their size and every item handed out must lie inside it.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/btl_script.h"
#include "battle/hud/btl_menu.h"
#include "fuzz_support.h"
#include "port/core/memory.h"
#include "sys/gsc.h"
#include "sys/heap.h"

namespace {
constexpr u32 kRegion = 0x30000000, kRegionSize = 0x400000;

bool Inside(GAddr a, u64 n, GAddr file, u32 size) {
    return a >= file && static_cast<u64>(a) + n <= static_cast<u64>(file) + size;
}

void Scan(const u8 *data, size_t size) {
    const GAddr end = kRegion + kRegionSize;
    const GAddr file = (end - static_cast<u32>(size)) & ~3u;
    std::memcpy(Port_Ptr(file), data, size);
    std::memset(gBtlScript.events, 0, sizeof gBtlScript.events);
    BtlScript_ScanActions(file, file, file + static_cast<u32>(size));
    Gsc_ResetForTest();
    Gsc_Init(BtlScript_Commands(), 2, 4);
    const s32 h = Gsc_LoadFileSized(file, static_cast<u32>(size));
    if (h != -1) BtlScript_ScanEvents(h);
    Gsc_Exit();
}

void Tables(GAddr file, u32 size) {
    gBtlScript.textFile = gBtlScript.file8 = file;
    for (int n = -1; n < 40; n++) {
        if (const u16 *t = BtlScript_GetText(n)) {
            const GAddr a = Port_Addr(t);
            size_t len = 0;
            while (Inside(a, 2 * (len + 1), file, size) && t[len]) len++;
            FUZZ_CHECK(Inside(a, 2 * (len + 1), file, size), "text %d runs past its file", n);
        }
        if (const GAddr lip = BtlScript_GetFile8Entry(n)) {
            u16 count;
            std::memcpy(&count, Port_Ptr(lip), 2);
            FUZZ_CHECK(Inside(lip, 8 + 4 * u64{count}, file, size), "lip data %d runs past its file", n);
        }
    }
    gBtlScript.textId = static_cast<s16>(size % 7);
    BtlScript_UpdateView();
    gBtlScript.textFile = gBtlScript.file8 = 0;
    gBtlScript.textId = -1;
}

void Lists(const u8 *view, GAddr file, u32 size) {
    if (!BtlMenu_GetWork()) BtlMenu_Init();
    BtlTextWork *w = BtlMenu_GetWork();
    if (!w) return;
    std::memset(w, 0, sizeof *w);
    w->padType = view[0] % 9;
    w->side = view[1] % 3;
    w->text = w->text2 = file;
    for (BtlTextList &l : w->list) {
        l.page = view[2] % 12 - 1;
        for (int p = 0; p < 10; p++) {
            l.cursor[p] = view[3] % 8;
            l.scroll[p] = view[3] / 8;
        }
    }
    BtlText_CountEntries();
    for (const BtlTextList &l : w->list) FUZZ_CHECK(l.pages >= 0 && l.pages <= static_cast<s32>(size), "pages");
    BtlText_DrawList(0, 16, 300, 60, 400, 0);
    BtlText_DrawList(0, 16, 300, 60, 400, 1);
    BtlText_DrawScrollBar(0, 0, 310, 60, 400);
    for (int n = 0; n < 12; n++) {
        const GAddr name = BtlText_FindEntry(n);
        if (!name) break;
        FUZZ_CHECK(Inside(name, 2, file, size), "entry %d lies outside its text", n);
        BtlText_DrawEntryName(100, 100, n, n % 3, kOne);
    }
    std::memset(w, 0, sizeof *w);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kRegion, kRegionSize);
    BtlScript_InitWork();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 5 || size > 0x10000) return 0;
    const u8 mode = data[0] % 3;
    const u8 *file = data + 5;
    const u32 n = static_cast<u32>(size - 5);
    if (mode == 0) {
        Scan(file, n);
        return 0;
    }
    if (!n) return 0;
    const GAddr block = Heap_Alloc(static_cast<int>(n), 32, 0, 2);
    if (!block) return 0;
    std::memcpy(Port_Ptr(block), file, n);
    if (mode == 1) Tables(block, n);
    else Lists(data + 1, block, n);
    Heap_Free(block);
    return 0;
}
