// The versus select's readers of its archive section: the stage and music id lists and the
// roster (count word, entries from byte 16), the lists built from them with added stages and
// songs, and a packed face or stage picture unpacked into its buffer and relocated. Byte 0 picks
// the picture buffer size (face or stage); the rest is the data, copied into a game-heap block of
// its own size. Properties: every count stays inside its buffer, the built lists end in whole rows
// and keep random last, an accepted picture lies in its buffer, and the heap is intact afterwards
// (a write past either block would damage a neighbour's header).
#include <cstring>

#include "fuzz_support.h"
#include "menu/select/char_sel.h"
#include "sys/heap.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size - 1 > kCharSelStageFileBytes) return 0;
    const bool stage = data[0] & 1;
    const u32 n = static_cast<u32>(size - 1);
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr block = Heap_Alloc(static_cast<int>(n), 64, 0, kHeapAny);
    FUZZ_CHECK(block != 0, "no heap block for %u bytes", n);
    memcpy(Port_Ptr<u8>(block), data + 1, n);

    s32 ids[kCharSelStageListMax];
    const int count = CharSel_ReadIdList(block, ids, kCharSelStageListMax);
    FUZZ_CHECK(count >= 0 && count <= kCharSelStageListMax, "id count %d", count);
    FUZZ_CHECK(count == 0 || 16u + 4u * static_cast<u32>(count) <= n, "%d ids read from %u bytes", count, n);
    static const int kExtra[3] = {99, 100, 101}, kOld[1] = {7}, kNew[1] = {100};
    s32 stages[kCharSelStageListMax];
    const int real = CharSel_BuildStageList(ids, count, kExtra, 3, kOld, kNew, 1, stages);
    FUZZ_CHECK(real >= 0 && real <= 125, "stage list of %d", real);
    const int padded = (real + 5) / 6 * 6;
    for (int i = real; i < padded; i++) FUZZ_CHECK(stages[i] == 37, "filler %d at %d", stages[i], i);
    FUZZ_CHECK(CharSel_StageRows(real, 1) * 6 <= kCharSelStageListMax, "rows past the list");

    static int songs[kCharSelStageListMax];
    for (int i = 0; i < 40; i++) songs[i] = 256 + i;
    s32 music[kCharSelBgmListMax];
    const int bgm = CharSel_BuildBgmList(ids, count, songs, 40, music);
    FUZZ_CHECK(bgm == (count > 0 ? count + 40 : 0), "music list of %d from %d", bgm, count);
    if (bgm > 0) FUZZ_CHECK(music[bgm - 1] == ids[count - 1], "last entry moved");
    const int at = CharSel_BgmPosition(music, bgm, 24);
    FUZZ_CHECK(at >= 0 && (bgm == 0 || at < bgm), "music position %d of %d", at, bgm);

    ChrGridCell cells[161];
    const int cellCount = CharSel_ReadRoster(block, cells, 161);
    FUZZ_CHECK(cellCount >= 0 && cellCount <= 161, "roster of %d", cellCount);

    const u32 resBytes = stage ? kCharSelStageResBytes : kCharSelFaceResBytes;
    const GAddr res = Heap_Alloc(static_cast<int>(resBytes), 32, 0, kHeapAny);
    FUZZ_CHECK(res != 0, "no picture buffer");
    const GAddr pic = CharSel_UnpackPicture(block, n, res, resBytes);
    FUZZ_CHECK(pic == 0 || pic == res, "picture at %08x", pic);
    Heap_Free(res);
    Heap_Free(block);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "heap damaged: %u free, %u before", Heap_GetFreeSize(), freeBefore);
    return 0;
}
