// Keyed effect tables and texture tables from the effect sets, as the ribbon and lightning
// families take them: a parameter record and its key table (widths, colours, pulses, ramps by key
// number), and a texture file bound into a 16-entry set whose entries are picked by number. Byte 0
// picks the family (bit 0: lightning) and the second-frame change; byte 1 the first texture entry;
// byte 2 the image and byte 3 the palette of a later texture frame; then the parameter record and
// the key table, each in its family's layout; the rest is the texture file, at the very end of a
// mapped window followed by an unmapped page. The effect runs for a few frames, updated and drawn.
// Properties: nothing is written before the texture file; the effect gives back its records.
#include <cstring>

#include "../tests/support/eft_draw_world.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_ribbon.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect/eft_zap.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_pool.h"
#include "fuzz_support.h"
#include "gfx/ot.h"

namespace {
constexpr u32 kWindow = 0x00200000, kWindowSize = 0x00100000;  // below the game heap
constexpr int kFrames = 6;
GAddr sSet, sPrm, sKeys, sArg;

template <class T>
size_t Take(GAddr to, const u8 *&p, size_t &left) {
    const size_t n = left < sizeof(T) ? left : sizeof(T);
    memset(Port_Ptr(to), 0, sizeof(T));
    memcpy(Port_Ptr(to), p, n);
    p += n;
    left -= n;
    return n;
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    FuzzMem_Map(kWindow, kWindowSize);
    EftTest_StartDrawWorld();
    EftVram_ResetForTest();
    EftVram_Init();
    sSet = Heap_Alloc(sizeof(EftAeTexSet16), 16, 0, kHeapAny);
    sPrm = Heap_Alloc(sizeof(EftZapDef) + sizeof(EftRibbonPrm), 16, 0, kHeapAny);
    sKeys = Heap_Alloc(sizeof(EftZapKeyTbl) + sizeof(EftRbnAnim), 16, 0, kHeapAny);
    sArg = Heap_Alloc(sizeof(EftZapInit) + sizeof(EftRibbonArg), 16, 0, kHeapAny);
    BtlPool_SetHooksForTest(&eft_draw_world::kHeapPool);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 64 * 1024) return 0;
    const bool zap = data[0] & 1;
    const u8 *p = data + 4;
    size_t left = size - 4;
    if (zap) {
        Take<EftZapDef>(sPrm, p, left);
        Take<EftZapKeyTbl>(sKeys, p, left);
    } else {
        Take<EftRibbonPrm>(sPrm, p, left);
        Take<EftRbnAnim>(sKeys, p, left);
    }
    const u32 n = static_cast<u32>(left) & ~15u;
    const GAddr file = FuzzWindow_Place(kWindow, kWindowSize, p, n);
    auto *set = Port_Ptr<EftAeTexSet16>(sSet);
    memset(set, 0, sizeof *set);
    EftTexSet_LoadSized(set->tex, &set->count, 16, file, n);

    const u32 freeBefore = Heap_GetFreeSize();
    BattleWork_ResetForTest();
    BtlTask_ResetForTest();
    BtlTaskList *root = BtlTaskList_CreateRoot(2, 0);
    FUZZ_CHECK(root, "no task root");
    BtlTaskList_AddTail(root, zap ? &gEftZapMgrClass : &gEftRibbonMgrClass, 0);
    Vec4 pos{};
    pos.z = f32::fromInt(200);
    pos.w = kOne;
    Vec4 dir{};
    dir.y = kOne;
    BtlTask *task;
    if (zap) {
        auto *arg = Port_Ptr<EftZapInit>(sArg);
        *arg = EftZapInit{};
        arg->def = sPrm, arg->keys = sKeys, arg->tex = sSet;
        arg->pos = pos, arg->dir = dir;
        arg->size = kOne;
        arg->texIndex = static_cast<s8>(data[1]);
        task = EftZap_Create(arg);
    } else {
        auto *arg = Port_Ptr<EftRibbonArg>(sArg);
        *arg = EftRibbonArg{};
        arg->prm = sPrm, arg->anim = sKeys, arg->tex = sSet;
        arg->pos = pos, arg->dir = dir;
        arg->size = kOne;
        arg->type = 3;
        arg->texBase = static_cast<s8>(data[1]);
        task = EftRibbon_Create(arg);
    }
    for (int frame = 0; frame < kFrames; frame++) {
        if (task && frame == 2) {
            const int image = static_cast<s8>(data[2]), palette = static_cast<s8>(data[3]);
            if (zap) EftZap_SetTex(task, set, image, palette);
            else EftRibbon_SetTexFrame(task, data[0] >> 1 & 3, set, image, palette);
        }
        if (task && !zap && frame == 3) {
            pos.x = f32::fromInt(40);
            EftRibbon_SetEnd(task, &pos, data[0] >> 3 & 1);
        }
        Ot_Reset();
        BtlTaskList_Update(root);
        BtlTaskList_Draw(root);
    }
    BtlTaskList_DestroyRoot();
    EftVram_Reset();
    FuzzWindow_CheckGuard(file, "texture file");
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the effect kept %d bytes of the battle pool",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}
