// The fighter's character pack as the thrown-energy kinds read it: ki bombs take the model at
// entry 1 of entry 4, ki objects the model and the fragments' texture at entries 1 and 2 of entry
// 3 (the texture file bound in place). The input is the pack, from the game heap. Properties: a
// model or texture found lies inside the pack, a refused pack leaves nothing bound, and nothing of
// the heap is kept.
#include <cstring>

#include "battle/effect_chara/eft_kibomb.h"
#include "battle/effect_chara/eft_kiobj.h"
#include "fuzz_support.h"
#include "sys/heap.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 65536) return 0;
    const u32 n = static_cast<u32>(size) & ~3u;  // packs and their entries are word aligned
    const u32 freeBefore = Heap_GetFreeSize();
    const GAddr pack = n ? Heap_Alloc(static_cast<int>(n), 16, 0, kHeapAny) : 0;
    if (n && !pack) return 0;
    if (n) memcpy(Port_Ptr(pack), data, n);
    auto inside = [&](GAddr a) { return a >= pack && a < pack + n; };

    const GAddr model = EftKiBomb_FindModel(pack, n);
    FUZZ_CHECK(!model || inside(model), "bomb model %08x outside the pack", model);

    static EftKiPropRes res;
    EftKiObj_LoadPack(&res, pack, n);
    FUZZ_CHECK(!res.model || inside(res.model), "object model %08x outside the pack", res.model);
    FUZZ_CHECK(res.model || (!res.pack && !res.tex.count), "a refused pack keeps %d textures", res.tex.count);
    for (int i = 0; i < res.tex.count && i < 4; i++)
        FUZZ_CHECK(!res.tex.tex[i].image || inside(res.tex.tex[i].image), "texture %d outside the pack", i);

    if (pack) Heap_Free(pack);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the readers kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
