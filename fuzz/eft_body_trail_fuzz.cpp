// The packs as the body and thrown-energy effects read them. The input is one pack, from the game
// heap, read two ways. As a fighter's character pack: ki bombs take the model at entry 1 of entry
// 4, ki objects the model and the fragments' texture at entries 1 and 2 of entry 3 (the texture
// file bound in place). As the common effect pack: the speed lines bind the texture file of entry
// 567, the body effects set 575 and the clash sparks set 616. Properties: a model, texture or set
// found lies inside the pack, a refused pack leaves nothing bound, and nothing of the heap is kept.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect_chara/eft_bodyfx.h"
#include "battle/effect_chara/eft_struggle.h"
#include "battle/effect_chara/eft_kibomb.h"
#include "battle/effect_chara/eft_kiobj.h"
#include "battle/effect_chara/eft_spdline.h"
#include "battle/effect_sets/eft_emit.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "sys/heap.h"

namespace {
GAddr sSet;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    EftTest_StartDrawWorld();
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    sSet = Heap_Alloc(sizeof(EftEmitSet), 16, 0, kHeapAny);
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

    static EftAeTexSet4 lines;
    const int bound = EftSpdLine_ReadTextures(&lines, pack, n);
    FUZZ_CHECK(bound == lines.count && bound >= 0 && bound <= 4, "speed lines: %d textures, count %d", bound,
               lines.count);
    for (int i = 0; i < bound; i++)
        FUZZ_CHECK(inside(lines.tex[i].image), "speed-line texture %d outside the pack", i);

    for (int entry : {kEftBodyFxEntry, kEftClashSparkEntry}) {
        std::memset(Port_Ptr(sSet), 0, sizeof(EftEmitSet));
        EftEmit_LoadSetSized(0, sSet, 0, pack, 0, entry, n);
        const EftEmitSet *s = Port_Ptr<EftEmitSet>(sSet);
        FUZZ_CHECK(!s->hdr || inside(s->hdr), "set %d's header %08x outside the pack", entry, s->hdr);
        EftEmit_FreeSet(sSet);
    }

    if (pack) Heap_Free(pack);
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the readers kept %d bytes",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
