// The options screen's resource block from the menu archive: sub-resource offsets, texture
// resources relocated in place, the texture slots and the album list, then one frame of labels
// over the album. Byte 0 steers the album window (first row and the row leaving it); the rest is
// the unpacked block, copied into a game-heap block of its own size. Properties: every slot, the
// background and the album's ids lie inside the block, album ids are clean (0..226, no repeats),
// and the heap is intact afterwards (a write outside the block would damage a neighbour's header).
#include <cstring>

#include "fuzz_support.h"
#include "menu_records_fuzz.h"
#include "gfx/tex.h"
#include "menu/options/option.h"
#include "menu/options/option_res.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
constexpr size_t kMaxBlock = 1 << 20;
GAddr sOption;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    Heap_ResetForTest();
    FuzzMenu_ZeroRecord(gSaveData);
    sOption = Heap_Alloc(sizeof(Option), 16, 0, kHeapAny);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size - 1 > kMaxBlock) return 0;
    const u8 steer = data[0];
    const u32 n = static_cast<u32>(size - 1);
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr res = Heap_Alloc(static_cast<int>(n), 64, 0, kHeapAny);
    FUZZ_CHECK(res != 0, "no heap block for %u bytes", n);
    memcpy(Port_Ptr<u8>(res), data + 1, n);
    const u32 extent = Heap_BytesFrom(res);

    Option *o = Port_Ptr<Option>(sOption);
    memset(o, 0, sizeof *o);
    gOption = GamePtr<Option>{sOption};
    o->res = res;
    OptionRes_Bind(o);

    auto inside = [&](GAddr a, u32 bytes) { return a >= res && a - res <= extent && extent - (a - res) >= bytes; };
    for (int i = 0; i < 51; i++)
        FUZZ_CHECK(!o->tex[i] || inside(o->tex[i], 64), "slot %d points outside the block", i);
    FUZZ_CHECK(!o->bg || inside(o->bg, sizeof(TexFile)), "the background points outside the block");
    FUZZ_CHECK(o->bgmCount >= 0, "negative album count");
    if (o->bgmCount) {
        FUZZ_CHECK(inside(o->bgmIds, 4u * static_cast<u32>(o->bgmCount)), "album ids run past the block");
        const s32 *ids = Port_Ptr<s32>(o->bgmIds);
        for (int i = 0; i < o->bgmCount; i++) {
            FUZZ_CHECK(ids[i] >= 0 && ids[i] <= 226, "album id %d kept", ids[i]);
            for (int k = 0; k < i; k++) FUZZ_CHECK(ids[k] != ids[i], "album id %d twice", ids[i]);
        }
    }

    o->state = kOptAlbum;
    o->picker = steer & 7;
    o->bgmTop = (steer >> 3) - 8;
    o->bgmBottom = o->bgmTop + 6;
    o->bgmExtra = (steer & 0x1F) - 4;
    o->page = steer & 3;
    Option_DrawLabels();

    Heap_Free(res);
    gOption = GamePtr<Option>();
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the binding kept %u bytes of game heap", freeBefore - Heap_GetFreeSize());
    return 0;
}
