// The balance audit's animation hashes over a character's first animation package as the object
// binding keeps it: the input is the package, in its own game-heap block with a guard after it.
// Every entry the binding would keep is hashed in place and again as a lone copy of exactly the
// entry's bytes followed by other guard bytes. Property: both hashes agree, so the hash reads
// nothing past the entry.
#include <cstring>

#include "battle/object/btl_obj_bind.h"
#include "devtest/krv_selftest.h"
#include "fuzz_support.h"
#include "sys/heap.h"

namespace {
constexpr u32 kGuard = 256;

u32 Rd32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

GAddr Block(const u8 *p, size_t n, u8 guard) {
    GAddr a = Heap_Alloc(static_cast<int>(n + kGuard), 16, 0, kHeapAny);
    FUZZ_CHECK(a, "the heap ran out");
    if (n) memcpy(Port_Ptr(a), p, n);
    memset(Port_Ptr<u8>(a) + n, guard, kGuard);
    return a;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 200000) return 0;
    Heap_ResetForTest();
    const GAddr pkg = Block(data, size, 0xA5);
    for (int k = 0; k < 64; k++) {
        u32 len = 0;
        const GAddr e = BtlPkg_Entry(pkg, static_cast<u32>(size), k, &len);
        if (!e) continue;
        const u8 *p = Port_Ptr<u8>(e);
        // The binding's rule: a packed length that leaves its entry is no entry.
        if (len < 8 || static_cast<s32>(Rd32(p + 4)) < 0 || Rd32(p + 4) > len - 8) continue;
        const u32 inPlace = Krv_AnimHash(e);
        const GAddr alone = Block(p, len, 0x5A);
        FUZZ_CHECK(Krv_AnimHash(alone) == inPlace, "the hash read past its entry");
        Heap_Free(alone);
    }
    FUZZ_CHECK(Krv_AnimHash(0) == 0x811C9DC5u, "a missing entry hashes to the basis");
    return 0;
}
