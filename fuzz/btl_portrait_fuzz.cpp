// Member portraits as the battle's load steps take them from disc: up to 4,096 bytes into the
// portrait buffer, then relocated. Properties: a refused portrait reads as an empty texture file;
// a taken one has its entry table and every block it names inside the buffer.
#include <cstring>

#include "battle/flow/btl_load.h"
#include "fuzz_support.h"
#include "gfx/tex.h"

namespace {
alignas(64) u8 sBuf[kBtlPortraitBytes];
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::memset(sBuf, 0, sizeof sBuf);
    std::memcpy(sBuf, data, size < sizeof sBuf ? size : sizeof sBuf);
    const GAddr base = Port_Addr(sBuf);
    GAddr field = 0;
    const int taken = BtlLoad_RelocatePortrait(&field, base, sizeof sBuf);
    FUZZ_CHECK(field == base, "the portrait field names the buffer");
    const TexFile *f = reinterpret_cast<const TexFile *>(sBuf);
    if (!taken) {
        FUZZ_CHECK(f->count == 0 && f->ent == 0, "a refused portrait reads as empty");
        return 0;
    }
    const u64 table = 4ull * f->entOfs, end = table + static_cast<u64>(f->count) * sizeof(TexEntry);
    FUZZ_CHECK(end <= sizeof sBuf, "entry table inside the portrait");
    FUZZ_CHECK(f->ent == base + table, "entry table relocated");
    const TexEntry *e = reinterpret_cast<const TexEntry *>(sBuf + table);
    for (u32 i = 0; i < f->count; i++) {
        if (e[i].pixOfs)
            FUZZ_CHECK(4ull * e[i].pixOfs + e[i].pixSize <= sizeof sBuf, "texels of entry %u inside", i);
        if (e[i].clutOfs)
            FUZZ_CHECK(4ull * e[i].clutOfs + e[i].clutSize <= sizeof sBuf, "palette of entry %u inside", i);
    }
    return 0;
}
