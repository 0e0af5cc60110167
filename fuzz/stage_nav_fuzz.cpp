// The navigation block of a stage file (member 13) from the disc or an extra-stage folder: the
// bind, the block marks and the path search. Input: the search's two points (six floats), then the
// block, which lies at the very end of a mapped window followed by an unmapped page, with a guard
// area in front. Properties: a bound block has at most 256 nodes and links only to its nodes; a
// path holds at most 16 points, the target first and node positions after it; nothing before the
// block changes; the state goes back to the game heap whole.
#include <cstring>
#include <utility>

#include "battle/stage/stage.h"
#include "fuzz_support.h"
#include "sys/heap.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x30000000, kWindowSize = 0x00010000;
constexpr size_t kHeader = 6 * 4;
GAddr sBlock;
u32 sBlockSize;
StgNavPath sPath;
Vec4 sFrom, sTo;

const StgHooks kHooks = {
    [] { return 1; },
    nullptr,
    [](int index, u32 *size) -> GAddr {
        if (size) *size = index == 13 ? sBlockSize : 0;
        return index == 13 ? sBlock : 0;
    },
    nullptr,
};

bool IsNodePos(const StgNavPoint &p, const StgNavNode *nodes, int n) {
    for (int i = 0; i < n; i++)
        if (!memcmp(&nodes[i].pos, &p, sizeof p)) return true;
    return false;
}

void CheckPath(const StgNavNode *nodes, int n) {
    FUZZ_CHECK(sPath.count >= 0 && sPath.count <= kStgNavPathPoints, "path count %d", sPath.count);
    if (!sPath.count) return;
    FUZZ_CHECK(sPath.count >= 2 && n > 0, "a path of %d points over %d nodes", sPath.count, n);
    FUZZ_CHECK(sPath.pts[0].x.bits == sTo.x.bits && sPath.pts[0].z.bits == sTo.z.bits,
               "the path does not start at the target");
    for (int i = 1; i < sPath.count; i++) FUZZ_CHECK(IsNodePos(sPath.pts[i], nodes, n), "point %d is no node", i);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start(kWindow, kWindowSize);
    Vu0_Init();
    BtlStage_SetHooksForTest(&kHooks);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < kHeader || size - kHeader > kWindowSize - kFuzzWindowGuard) return 0;
    f32 p[6];
    memcpy(p, data, sizeof p);
    sFrom = Vec4{p[0], p[1], p[2], kOne};
    sTo = Vec4{p[3], p[4], p[5], kOne};
    // Members start and end on words (the stage file's offsets are rounded down to 4).
    sBlockSize = static_cast<u32>(size - kHeader) & ~3u;
    sBlock = FuzzWindow_Place(kWindow, kWindowSize, data + kHeader, sBlockSize);
    const u32 heapBefore = Heap_GetUsedSize();
    StgNav_Init();
    int n = 0;
    const StgNavNode *nodes = StgNav_GetNodes(&n);
    if (nodes) {
        FUZZ_CHECK(n >= 0 && n <= kStgNavMaxNodes, "bound with %d nodes", n);
        for (int i = 0; i < n; i++)
            for (s16 l : nodes[i].link) FUZZ_CHECK(l >= -1 && l < n, "node %d links to %d of %d", i, l, n);
    }
    StgNav_FindPath(&sFrom, &sTo, &sPath);
    CheckPath(nodes, n);
    StgNav_FindNearest(&sFrom);
    StgNav_Rebind();
    StgNav_UnblockObj(n > 0 ? nodes[0].obj : 0);
    StgNav_BlockObj(-1);
    StgNav_FindPath(&sTo, &sFrom, &sPath);
    std::swap(sFrom, sTo);
    CheckPath(StgNav_GetNodes(&n), n);
    StgNav_UnblockObj(-1);
    StgNav_Term();
    FUZZ_CHECK(Heap_GetUsedSize() == heapBefore, "the navigation state kept %u heap bytes",
               Heap_GetUsedSize() - heapBefore);
    FuzzWindow_CheckGuard(sBlock, "navigation block");
    return 0;
}
