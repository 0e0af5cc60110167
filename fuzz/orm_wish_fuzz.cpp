// The wish file: the input's first byte picks the variant, the rest is the file, placed at the end
// of a mapped window so a read past it faults. Every wish taken must name something the save can
// hold, and granting each one and asking whether it is owned must stay inside the save image.
#include <cstring>

#include "fuzz_support.h"
#include "menu/wish/orm_menu.h"
#include "sys/heap.h"
#include "sys/save.h"

namespace {
constexpr u32 kWindow = 0x30400000, kWindowSize = 0x00010000;
GAddr sSave;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    Heap_ResetForTest();
    sSave = Heap_Alloc(sizeof(SaveData), 32, 0, 2);
    gSaveData.addr = sSave;
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > kWindowSize - kFuzzWindowGuard) return 0;
    const int variant = data[0] % 4 - 1;  // -1 too: the reader takes variant 0 then
    const u32 n = static_cast<u32>(size - 1);
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, data + 1, n);
    memset(Port_Ptr<SaveData>(sSave), 0, sizeof(SaveData));
    OrmWish wishes[7];
    memset(wishes, 0xA5, sizeof wishes);
    const int good = OrmWish_Read(Port_Ptr<const u8>(file), n, variant, wishes);
    const int count = variant == 1 ? 7 : 4;
    FUZZ_CHECK(good >= 0 && good <= count, "%d wishes taken of %d", good, count);
    for (int k = 0; k < count; k++) {
        const OrmWish &w = wishes[k];
        FUZZ_CHECK(w.kind <= kWishMoney, "wish %d has kind %u", k, w.kind);
        if (w.kind == kWishItem) FUZZ_CHECK(w.id >= 1 && w.id <= kSaveItemCount, "item wish %d id %d", k, w.id);
        if (w.kind == kWishStage) FUZZ_CHECK(w.id >= 1, "stage wish %d id %d", k, w.id);
        if (w.kind == kWishFighter) FUZZ_CHECK(w.id >= 1 && w.id <= 192, "fighter wish %d id %d", k, w.id);
        if (w.kind == kWishMoney) FUZZ_CHECK(w.id >= 0, "money wish %d id %d", k, w.id);
        Orm_Grant(&w);
        FUZZ_CHECK(w.kind == kWishMoney || Orm_WishOwned(&w), "wish %d (kind %u id %d) not owned after the grant", k,
                   w.kind, w.id);
    }
    FuzzWindow_CheckGuard(file, "wish file");
    return 0;
}
