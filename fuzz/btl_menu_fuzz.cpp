// The in-battle menus over fuzzed start-up tables and a fuzzed battle HUD file (menu texts and the
// menu texture file). Input: 8 header bytes (battle mode and the widget pass bit, pad, six button
// presses by index), the pause menu tables (up to their size), then the HUD file. The pause menu is
// set up, stepped with the presses and drawn, then the result menu; a second pass runs the widget
// over four menus whose sub-menus name each other by fuzzed index (cycles included). Properties:
// every table left in use has a count its array holds; texts found lie inside the file and end in
// it; the menus free all they made.
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/btl_menu.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "sys/common.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "vu0/vu0.h"

namespace {
CommonRes sCommon;
BtlMenu sPool[4];
BtlMenuItem sPoolItems[4][6];

constexpr u32 kPress[8] = {0, kGameUp, kGameDown, kGameCross, kGameTriangle, kGameStart, kGameRight, kGameLeft};

bool Inside(const void *p, u64 n, GAddr file, u32 size) {
    const GAddr a = Port_Addr(p);
    return a >= file && a - file + n <= size;
}

void CheckText(int id, GAddr file, u32 size) {
    const u16 *t = BtlMenu_GetText(8 + id);
    if (!t) return;
    FUZZ_CHECK(Inside(t, 2, file, size), "text %d inside the file", id);
    u64 n = 0;
    while (Inside(t + n, 2, file, size) && t[n]) n++;
    FUZZ_CHECK(Inside(t + n, 2, file, size), "text %d ends inside the file", id);
}

void Frames(int which, int pad, const u8 *presses) {
    for (int f = 0; f < 16; f++) {
        Dma_ResetBuffers();
        if (pad == 0 || pad == 1) gPad[pad].gamePressed = gPad[pad].gameRepeat = kPress[presses[f % 6] & 7];
        PauseMenu_Update(pad, which);
        PauseMenu_Draw();
    }
    std::memset(gPad, 0, sizeof gPad);
}

// Four menus whose items open each other by fuzzed index.
void Pool(const u8 *data, size_t size, const u8 *presses) {
    size_t at = 0;
    const auto take = [&]() -> u8 { return at < size ? data[at++] : 0; };
    std::memset(sPool, 0, sizeof sPool);
    std::memset(sPoolItems, 0, sizeof sPoolItems);
    for (int m = 0; m < 4; m++) {
        sPool[m].items = Port_Addr(sPoolItems[m]);
        sPool[m].count = take() % 8;  // 6 and 7 are refused like any count past the array
        if (sPool[m].count > 6) sPool[m].count = 31;
        sPool[m].scale = kOne;
        sPool[m].open = static_cast<s8>(take());
        sPool[m].cursor = static_cast<s8>(take());
        sPool[m].mode = take() % 4;
        for (BtlMenuItem &it : sPoolItems[m]) {
            const u8 k = take();
            it.sub = k % 5 ? Port_Addr(&sPool[k % 5 - 1]) : 0;
            it.func = k / 5 % 8 == 7 ? static_cast<u32>(kHudCbMenuConfirm) : 0;
            it.type = take() % 6;
            it.text[0] = static_cast<s16>(take() * 3 - 300);
            it.disabled = take() & 1;
        }
    }
    BtlMenu_SetTop(&sPool[0]);
    for (int f = 0; f < 24; f++) {
        Dma_ResetBuffers();
        gPad[0].gamePressed = kPress[presses[f % 6] & 7];
        BtlMenu_Update(f & 1, nullptr, &sPool[0], 0);
        BtlMenu_DrawAll();
    }
    std::memset(gPad, 0, sizeof gPad);
    BtlMenu_FindResult(nullptr, &sPool[0]);
    BtlMenu_FindItem(&sPool[0], 12);
    BtlMenu_Reset(&sPool[0]);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    Vu0_Init();
    Dma_InitBuffers();
    gCommonRes.set(&sCommon);
    BattleWork_ResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 8 || size > 1 << 18) return 0;
    const u8 *head = data;
    data += 8;
    size -= 8;
    const size_t tableBytes = size < sizeof(PauseMenuTables) ? size : sizeof(PauseMenuTables);
    std::memset(&gPauseMenus, 0, sizeof gPauseMenus);
    std::memcpy(&gPauseMenus, data, tableBytes);
    data += tableBytes;
    size -= tableBytes;

    const u32 before = Heap_GetUsedSize();
    const GAddr file = size ? Heap_Alloc(static_cast<int>(size), 64, 0, kHeapAny) : 0;
    if (file) std::memcpy(Port_Ptr<u8>(file), data, size);
    reinterpret_cast<u32 *>(sCommon.unk20)[2] = file;
    const u32 room = file ? Heap_BytesFrom(file) : 0;

    BattleWork_ResetForTest();
    gBattleWork.setup.rule.mode = head[0] % 8;
    const int pad = head[1] % 4 - 1;
    PauseMenu_ResetForTest();
    PauseMenu_Init();
    for (int t = 0; t < kPauseMenuTables; t++) {
        int n;
        if (BtlMenu_Items(PauseMenu_Table(t), &n))
            FUZZ_CHECK(n <= PauseMenu_TableCapacity(t), "table %d uses %d items of %d", t, n, PauseMenu_TableCapacity(t));
    }
    for (int id = -2; id < 40; id++) CheckText(id, file, room);
    PauseMenu_Reset();
    Frames(0, pad, head + 2);
    Frames(1, pad, head + 2);
    if (head[0] & 0x80) Pool(data, size, head + 2);
    PauseMenu_Term();
    Heap_Free(file);
    FUZZ_CHECK(Heap_GetUsedSize() == before, "the menus free what they made");
    return 0;
}
