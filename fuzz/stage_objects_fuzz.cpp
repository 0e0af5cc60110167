// Stage files' breakable objects: their parts, pieces, nodes, keys and paths, bound as the battle
// binds them, then every object damaged and destroyed (children and debris included), their break
// animations run to the end and the paths read. The file lies at the very end of a mapped window,
// followed by an unmapped page, with a guard area in front of it, so that a read or write past
// either end is caught. Properties: a refused file leaves no stage; a bound one's objects end
// their animations within the pool; nothing before the file changes.
#include <cstring>

#include "battle/stage/stage.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00100000;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    // The heap serves the debris pool; each input's stage ends with its pool freed.
    FuzzGame_Start(kWindow, kWindowSize);
    Vu0_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const GAddr file = FuzzStage_Bind(kWindow, kWindowSize, data, size, nullptr, true);
    if (!file) return 0;
    const int n = BtlStage_GetObjCount();
    const int m = n < 16 ? n : 16;
    Vec4 hit{F32(0x42C80000), kZero, F32(0xC2480000), kOne};
    for (int i = -1; i <= m; i++) {
        BtlStage_DamageObj(i, data[0]);
        if (i & 1)
            BtlStage_DestroyObjByAttack(0, i, &hit);
        else
            BtlStage_DestroyObj(0, i, &hit);
        BtlStage_IsObjBroken(i);
        BtlStage_GetObjType(i);
    }
    // Three frames of flight, then each animation is moved to its last step and ended.
    for (int f = 0; f < 3; f++) BtlStage_Update();
    for (int i = 0; i < n; i++)
        if (StgObj *o = BtlStage_GetObj(i))
            if ((o->state & 2) && o->animEnd > 4) o->frame = o->animEnd - 2;
    BtlStage_Update();
    if (StgRigidPool *p = StgRigid_GetPool())
        FUZZ_CHECK(StgRigidList_Count(p->activeHead) <= 127, "the debris pool handed out node 127");
    for (int k = -1; k <= BtlStage_GetPathCount() && k < 64; k++) BtlStage_GetPath(k);
    BtlStage_ResetObjs(data[1] & 1);
    BtlStage_Term();
    FuzzWindow_CheckGuard(file, "stage file");
    return 0;
}
