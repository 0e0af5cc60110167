// Menu data from the user's disc: lip-sync data, voice-line lip packs, menu packs and text blocks,
// and the three menu windows built over a whole pack. Byte 0 picks the reader, byte 1 a line or
// reward kind, bytes 2-5 a value; the rest is the data. Lip data, lip packs and the readers read a
// copy at the very end of a mapped window followed by an unmapped page, so a read past it stops
// the process; the windows read a game-heap block of exactly the data's size. Properties: a
// started track's keys lie inside its data and its key index inside its count; an entry starts
// inside its pack; a text line ends inside its block; a window gives back every byte of game
// heap it took.
#include <cstring>

#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/flash.h"
#include "gfx/gfx.h"
#include "menu/core/menu_pack.h"
#include "menu/core/menu_util.h"
#include "menu/core/menu_win.h"
#include "sys/heap.h"
#include "sys/stream.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap

const StreamNeighbours kQuietStreams = {
    [](ADXT, int, int) {}, [](ADXT, int) {}, [](ADXT) { return 0; }, [](ADXT, int) {}, [](ADXT) {},
    [](ADXT) { return 3; },  // voices report playing, so tracks run
    [](int) {}, [](ADXT, const char *) {}, [](ADXT, int) {}, [] {}, [](int) {}, [](int, int) { return 0; },
    [] { return 0; },
};

void CheckTrack(GAddr data, u32 n) {
    if (!gLipSync.active) return;
    FUZZ_CHECK(gLipSync.keys >= data + kLipKeysAt &&
                   gLipSync.keys - data + 4ull * gLipSync.count <= n,
               "a track's keys at %08x (%u) leave its data", gLipSync.keys, gLipSync.count);
    FUZZ_CHECK(gLipSync.index < gLipSync.count, "key index %u of %u", gLipSync.index, gLipSync.count);
}

void RunTrack(GAddr data, u32 n, int frames) {
    CheckTrack(data, n);
    for (int i = 0; i < frames && gLipSync.active; i++) {
        LipSync_Update();
        CheckTrack(data, n);
    }
}

void Readers(GAddr at, u32 n, int line) {
    for (int i = 0; i < 16; i++) {
        const GAddr e = MenuPack_EntrySized(at, n, i);
        FUZZ_CHECK(!e || (e >= at && e < at + n), "entry %d at %08x leaves the pack", i, e);
    }
    for (int l : {0, 1, line, line + 256}) {
        const u16 *s = TextBlock_LineSized(at, n, l);
        if (!s) continue;
        const GAddr start = Port_Addr(s);
        FUZZ_CHECK(start >= at && start < at + n, "line %d starts outside its block", l);
        GAddr p = start;
        for (u16 unit = 1; p + 2 <= at + n; p += 2) {
            memcpy(&unit, Port_Ptr<u8>(p), 2);
            if (!unit) break;
        }
        FUZZ_CHECK(p + 2 <= at + n, "line %d has no end inside its block", l);
    }
    MenuPack_TexFileOk(at, n);
}

void Windows(const u8 *data, u32 n, int kind, int value) {
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr pack = Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny);
    if (!pack) return;
    memcpy(Port_Ptr<u8>(pack), data, n);
    const u32 freeWithPack = Heap_GetFreeSize();

    GetWin_Init(pack, kind & 1);
    GetWin_Setup(kind % 12, value);
    GetWin_Open();
    for (int i = 0; i < 3; i++) {
        GetWin_Draw();
        Dma_ResetBuffers();
    }
    GetWin_Next();
    GetWin_Draw();
    GetWin_Term();
    Dma_ResetBuffers();

    MsgWin_Init(pack, MenuPack_Entry(pack, 3), kind & 2);
    MsgWin_Open();
    MsgWin_Draw(0, 0, value & 0xFF);
    static const u16 kText[] = {'<', 'P', 'A', 'D', '=', '1', '>', 0};
    MsgWin_PortDrawString(kText);
    MsgWin_Term();
    Dma_ResetBuffers();

    IconWin_Init(pack, MenuPack_TexFile(pack, 3));
    IconWin_SetIcon(value & 7);
    IconWin_Open();
    IconWin_Draw();
    IconWin_Term();
    Dma_ResetBuffers();
    FUZZ_CHECK(Heap_GetFreeSize() == freeWithPack, "the windows kept %d bytes of game heap",
               static_cast<int>(freeWithPack - Heap_GetFreeSize()));
    Heap_Free(pack);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the pack's block was not given back");
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Gfx_ResetForTest();
    for (int ch = 0; ch < kAdxPlayerCount; ch++) gAdxPlayerTbl[ch].adxt.addr = 0x1000 + 0x10 * ch;  // never read
    Stream_SetNeighboursForTest(&kQuietStreams);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 6 || size - 6 > kWindowSize - kFuzzWindowGuard) return 0;
    const int mode = data[0] & 3, param = data[1];
    s32 value;
    memcpy(&value, data + 2, 4);
    const u8 *body = data + 6;
    const u32 n = static_cast<u32>(size - 6);
    Flash_ResetForTest();
    MenuWin_ResetForTest();
    LipSync_Clear();
    gLipSyncOpen = gLipSyncWaiting = 0;
    switch (mode) {
    case 0: {
        const GAddr at = FuzzWindow_Place(kWindow, kWindowSize, body, n);
        LipSync_StartSized(at, n);
        FUZZ_CHECK(gLipSync.active == LipSync_CheckData(body, n), "a track started on data the check refuses");
        RunTrack(at, n, 300);
        FuzzWindow_CheckGuard(at, "lip data");
        break;
    }
    case 1: {
        const GAddr at = FuzzWindow_Place(kWindow, kWindowSize, body, n);
        Voice_PlayWithSubtitleSized(at, n, 1000, param - 8);
        RunTrack(at, n, 300);
        FuzzWindow_CheckGuard(at, "lip pack");
        break;
    }
    case 2: {
        const GAddr at = FuzzWindow_Place(kWindow, kWindowSize, body, n);
        Readers(at, n, param);
        break;
    }
    default:
        if (n) Windows(body, n, param, value);
        break;
    }
    return 0;
}
