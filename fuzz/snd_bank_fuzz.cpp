// Sound-effect bank files. The first byte picks the slot mask (low three bits: 1, 2, 4, 8, 16,
// 32) and the load mode (bit 3: body sent at once); the rest is the bank file.
//   - The reader runs on the file placed at the very end of a mapped window, so a read past the
//     file's end stops the process; what it accepts lies inside the file.
//   - The file is then loaded into its slot from a game-heap block, effects are played and the
//     frame runs: an accepted bank's parts fit the slot's allocations, its loop flags stay in
//     their field, and unloading gives the whole sound RAM back.
#include <cstring>

#include "fuzz_support.h"
#include "sys/heap.h"
#include "sys/snd.h"
#include "sys/spu_heap.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap
constexpr int kMasks[8] = {1, 2, 4, 8, 16, 32, 8, 16};

// A driver that answers every call at once and plays nothing: only the game side is under test.
const SndNeighbours kQuietDriver = {
    [](sceSifClientData *, unsigned, unsigned, void *, int, void *, int, void (*)(void *), void *) { return 0; },
    [](int, int command, int, int, const void *, u32, int) { return command == 0x80F0 ? 1 : 0; },
    [](int, int) {},
    [](int, int) { return 0; },
    [](int) { return 0; },
    [](int, int, s32 *, s32 *, s32 *) {},
};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Snd_SetNeighboursForTest(&kQuietDriver);
    Snd_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size - 1 > kWindowSize) return 0;
    int mask = kMasks[data[0] & 7];
    int sync = (data[0] >> 3) & 1;
    const u8 *bytes = data + 1;
    u32 n = static_cast<u32>(size - 1);

    u8 *end = Port_Ptr<u8>(kWindow + kWindowSize);
    memcpy(end - n, bytes, n);
    SndBankLayout l;
    const char *why = SndBank_Parse(end - n, n, &l);
    if (!why) {
        FUZZ_CHECK(l.body + static_cast<u64>(l.bodySize) <= n && l.hd + static_cast<u64>(l.hdSize) <= n &&
                       l.seq + static_cast<u64>(l.seqSize) <= n,
                   "accepted parts reach past the file's %u bytes", n);
        FUZZ_CHECK(l.bodySize >= 0 && l.hdSize >= 0 && l.seqSize >= 0, "a negative part size");
    }
    if (n == 0) return 0;

    GAddr file = Heap_Alloc(static_cast<int>(n), 64, 0, kHeapAny);
    if (!file) return 0;
    memcpy(Port_Ptr(file), bytes, n);
    int slot = Snd_BankIndex(mask);
    SndBank before[kSndSlots];
    memcpy(before, gSndMgr->banks, sizeof before);
    Snd_LoadBank(mask, file, sync);
    const SndBank &b = gSndMgr->banks[slot];
    if (Snd_IsBankLoaded(mask)) {
        FUZZ_CHECK(!why, "a bank the reader refuses was loaded: %s", why);
        FUZZ_CHECK(b.bodySize <= b.spuSize && b.hdSize <= b.hdIopSize && b.seqSize <= b.seqIopSize &&
                       b.bodySize <= kSndStagingSize,
                   "parts of %d, %d, %d bytes in allocations of %d, %d, %d", b.bodySize, b.hdSize, b.seqSize, b.spuSize,
                   b.hdIopSize, b.seqIopSize);
        for (int id = 0; id < 4; id++) Snd_PlaySe(mask, data[0] + id * 37);
        for (int frame = 0; frame < 3; frame++) Snd_Update();
        Snd_ReloadBank(mask, file, sync);
        Snd_Update();
    }
    for (int i = 0; i < kSndSlots; i++)
        if (i != slot) FUZZ_CHECK(!memcmp(&before[i], &gSndMgr->banks[i], sizeof before[i]), "slot %d changed", i);
    FUZZ_CHECK(Snd_IsLoopSe(mask, 128) == 0, "a loop flag past sample 127");
    Snd_UnloadBank(mask);
    Snd_Update();
    FUZZ_CHECK(SpuHeap_GetFreeSize() == kSpuHeapSize, "sound RAM not given back: %d free", SpuHeap_GetFreeSize());
    Heap_Free(file);
    return 0;
}
