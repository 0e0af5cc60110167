// Sprite packs ("V000") from the effect resource packs, played as a keyed sprite animation. Byte 0
// gives the draw flags, byte 1 the steps; the rest is the pack, at the very end of a mapped
// window followed by an unmapped page, so a read past it stops the process. Properties: a bound
// layer's keys lie inside the pack; nothing is written before it.
#include <cstring>

#include "battle/btl_obj.h"
#include "battle/eft_gfx.h"
#include "battle/eft_spr_anim.h"
#include "battle/eft_vram.h"
#include "fuzz_support.h"
#include "sys/dma.h"
#include "sys/heap.h"
#include "sys/ot.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap
constexpr u32 kGuard = 0x1000;
constexpr u8 kGuardByte = 0xA5;

View sView;
View *FuzzView() { return &sView; }
f32 Dist() { return F32(0x43D88000); }
f32 One() { return kOne; }
int Zero() { return 0; }
int NotHidden(int, int) { return 0; }
const EftGfxNeighbours kWorld = {FuzzView, Dist, One, One, Zero, NotHidden};
int Ready() { return 1; }

GAddr sAnim, sTex;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    Heap_ResetForTest();
    Dma_ResetForTest();
    Dma_InitBuffers();
    Ot_SetStageReadyForTest(Ready);
    Ot_Init();
    Vu0_Init();
    Mtx_StoreIdentity(&sView.world2view2);
    Mtx44 &m = sView.world2screen;
    m = Mtx44{};
    m.m[0][0] = F32(0x43D88000);
    m.m[1][1] = F32(0xC3D88000);
    m.m[2][0] = m.m[2][1] = F32(0x45000000);
    m.m[2][3] = kOne;
    m.m[3][2] = F32(0x4B800000);
    EftGfx_SetNeighboursForTest(&kWorld);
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

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size) {
    if (size < 2 || size - 2 > kWindowSize - kGuard) return 0;
    u32 n = static_cast<u32>(size - 2) & ~15u;
    GAddr pack = kWindow + kWindowSize - n;
    u8 *guard = Port_Ptr<u8>(pack - kGuard);
    memset(guard, kGuardByte, kGuard);
    memcpy(Port_Ptr(pack), data + 2, n);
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
    for (u32 i = 0; i < kGuard; i++) FUZZ_CHECK(guard[i] == kGuardByte, "a write before the pack at -%u", kGuard - i);
    return 0;
}
