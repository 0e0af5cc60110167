// The stage file's animated-model table (member 6) as the stage binds it: the offset table
// relocated, each model's texture file, node tree and animation track checked to lie in the
// table, texture flags set in the accepted trees, then every accepted tree animated at a few
// frames and drawn as the stage draws it. Byte 0 gives the first frame; the rest is the table,
// cut to whole 16-byte lines (members load at 16-byte boundaries; the end of the window is one),
// at the very end of a mapped window with a guard area in front: a read past the table faults on
// the unmapped page after it, and nothing may be written before it.
#include <cstring>

#include "battle/stage/stage.h"
#include "battle/stage/stg_model.h"
#include "fuzz_support.h"
#include "gfx/dma.h"
#include "gfx/vu1pkt.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
GAddr sTable;
u32 sTableSize;

GAddr Member(int index, u32 *size) {
    if (index != 6) {
        if (size) *size = 0;
        return 0;
    }
    if (size) *size = sTableSize;
    return sTable;
}
const StgHooks kHooks = {nullptr, nullptr, Member, nullptr};
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Vu0_Init();
    Dma_InitBuffers();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size - 1 > kWindowSize - kFuzzWindowGuard) return 0;
    sTableSize = static_cast<u32>(size - 1) & ~15u;
    sTable = FuzzWindow_Place(kWindow, kWindowSize, data + 1, sTableSize);
    BtlStage_ResetForTest();
    BtlStage_SetHooksForTest(&kHooks);
    StgModel_ResetForTest();
    StgModel_BindAnims();
    const int models = sTableSize >= 16 ? StgOfsTable_GetCount(sTable) / 3 : 0;
    Mtx44 place;
    Mtx_StoreIdentity(&place);
    Vu1Pkt_LoadProg8();
    for (int a = 1; a <= models && a <= 64; a++) {
        GAddr tree, track;
        if (!StgModel_AnimForTest(a, &tree, &track)) continue;
        FUZZ_CHECK(tree >= sTable && track >= sTable && tree < sTable + sTableSize && track < sTable + sTableSize,
                   "model %d: its tree or track lies outside the table", a);
        for (u32 frame : {static_cast<u32>(data[0]), 0u, 7u, 0xFFFFFFFFu}) {
            Vu1Node_Animate(Port_Ptr<Vu1Node>(tree), Port_Ptr<Vu1Track>(track), &place, frame);
            Vu1Node_Draw(Port_Ptr<Vu1Node>(tree));
        }
        Dma_ResetBuffers();
    }
    StgModel_ClearAnims();
    BtlStage_SetHooksForTest(nullptr);
    FuzzWindow_CheckGuard(sTable, "animated-model table");
    return 0;
}
