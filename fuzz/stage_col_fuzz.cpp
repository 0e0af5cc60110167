// Stage files from the disc and extra-stage folders: the bind (relocation, file check, binding)
// and then the collision queries and probes over every zone. The file lies at the very end of a
// mapped window, followed by an unmapped page, with a guard area in front of it, so that a read
// or write past either end is caught. Properties: a refused file leaves no stage; the queries of
// a bound one stay inside it and end; nothing before the file changes.
#include <cstring>

#include "battle/stage/stage.h"
#include "fuzz_support.h"
#include "vu0/vu0.h"

namespace {
constexpr u32 kWindow = 0x00400000, kWindowSize = 0x00100000;
ObjShadowTri sTris[16];
StgColTriList sList;

Vec4 Centre(const StgZone &z, f32 y) { return Vec4{z.center.x, y, z.center.z, kOne}; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kWindow, kWindowSize);
    Vu0_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const GAddr file = FuzzStage_Bind(kWindow, kWindowSize, data, size, nullptr, false);
    if (!file) return 0;
    const int n = BtlStage_GetZoneCount() < 8 ? BtlStage_GetZoneCount() : 8;
    const f32 up = F32(0xC2C80000), down = F32(0x42C80000);  // -100, 100
    for (int i = 0; i < n; i++) {
        const StgZone &z = *BtlStage_GetZone(i);
        const StgZone &o = *BtlStage_GetZone((i + 1) % n);
        ColSeg seg{Centre(z, up), Centre(o, down)};
        StgCol_TraceSegment(&seg);
        ColSeg across{Centre(z, kZero), Centre(o, kZero)};
        StgCol_TraceSegment(&across);
        StgColSweep sw{Centre(z, up), Centre(o, kZero), F32(0x41200000)};
        Vec4 hit;
        f32 frac;
        GAddr tri;
        StgCol_TraceSphere(i, &sw, &hit, &frac, &tri);
        CpSphere s{};
        Vec4 c = Centre(z, kZero);
        ColSphere_Set(&s, &c, F32(0x42480000));
        StgCol_CollectSphere(&s, &sList);
        StgGroundHit g;
        BtlStage_ProbeGround(i, &seg.a, &g);
        f32 box[6] = {z.center.x - kOne, up, z.center.z - kOne, z.center.x + kOne, kZero, z.center.z + kOne};
        StgShadow_Collect(i, box, 16, sTris);
        BtlStage_FindZoneNear(i, &seg.b);
    }
    Vec4 pos, rot;
    BtlStage_GetStartPlace(data[0] & 3, &pos, &rot, data[1] & 1);
    BtlStage_GetPlace(&pos, &rot);
    for (int k = 0; k < 14; k++) BtlStage_HasFeature(k);
    BtlStage_GetFxResA2(), BtlStage_GetFxResB2(), BtlStage_GetFxResC2();
    for (int k = 0; k < 24; k++) BtlStage_GetFileMember(k, nullptr);
    BtlStage_Update();
    BtlStage_Term();
    FuzzWindow_CheckGuard(file, "stage file");
    return 0;
}
