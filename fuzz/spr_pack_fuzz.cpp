// Sprite packs ("V000") from the effect resource packs, played as a keyed sprite animation. Byte 0
// gives the draw flags, byte 1 the steps; the rest is the pack, at the very end of a mapped
// window followed by an unmapped page, so a read past it stops the process. Properties: a bound
// layer's keys lie inside the pack; nothing is written before it.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_spr_anim.h"
#include "battle/effect/eft_vram.h"
#include "battle/object/btl_obj.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/ot.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap

GAddr sAnim, sTex;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_Init();
    EftSprAnim_InitPool();
    sAnim = Heap_Alloc(sizeof(EftSprAnim), 16, 0, kHeapAny);
    sTex = Heap_Alloc(sizeof(EftAeTexSet32), 16, 0, kHeapAny);
    memset(Port_Ptr(sTex), 0, sizeof(EftAeTexSet32));
    for (int g = 0; g < 4; g++)
        for (int c = 0; c < 16; c++) gEftSprGridCells[g][c].z = gEftSprGridCells[g][c].w = kOne;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) gEftSprSubdivCorner[i][j] = (i + j) & 3;
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size - 2 > kWindowSize - kFuzzWindowGuard) return 0;
    u32 n = static_cast<u32>(size - 2) & ~15u;
    GAddr pack = FuzzWindow_Place(kWindow, kWindowSize, data + 2, n);
    auto *a = Port_Ptr<EftSprAnim>(sAnim);
    EftSprAnim_CreateSized(a, pack, n, sTex);
    if (a->slot) {
        int layers = EftSprPack_GetLayerCount(pack);
        const EftSprLayerDef *d = EftSprPack_GetLayers(pack);
        for (int i = 0; i < layers; i++) {
            if (!d[i].keys) continue;
            FUZZ_CHECK(d[i].keys >= pack && d[i].keys - pack + 64ull * d[i].keyCount <= n,
                       "layer %d's keys at %08x leave the pack", i, d[i].keys);
        }
        Vec4 at{};
        at.z = f32::fromInt(100);
        at.w = kOne;
        EftSprAnim_SetPos(a, &at);
        EftSprAnim_SetDrawFlags(a, data[0]);
        for (int s = 0; s < (data[1] & 7) + 1; s++) {
            Ot_Reset();
            EftSprAnim_Step(a);
            EftSprAnim_KeepTextures(a);
            EftSprAnim_Draw(a);
        }
        EftVram_Reset();
        EftSprAnim_Destroy(a);
    }
    FuzzWindow_CheckGuard(pack, "pack");
    return 0;
}
