// The stage, heights and nodes the camera tests choose; the defaults answer as nothing is there.
#include "battle/fighter/btl_char.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "camera_fixture.h"
#include "fake_sequence.h"

namespace {
f32 FakeHeight(int) { return FakeCamWorld::height; }
void FakeNodePos(int objId, int node, Vec4 *out) {
    *out = Vec4{{{kZero, kZero, kZero, kOne}}};
    // With nodes off, the answer stays the origin with w one. Otherwise object and node give a
    // place of their own while node numbers stay below 100: object 1, node 5 stands at x 105, y
    // -5.
    if (!FakeCamWorld::nodes) return;
    out->x = f32::fromInt(100 * objId + node);
    out->y = f32::fromInt(-node);
}
}  // namespace

void FakeCamWorld::InstallCharHooks() {
    static BtlCharApiHooks hooks{};
    hooks.getHeight = FakeHeight;
    hooks.getNodePos = FakeNodePos;
    BtlCharApi_SetHooksForTest(&hooks);
    // This replaces the whole set of tag hooks, so the partner is read from FakeCamWorld at each
    // call and a test may change it later.
    Fake_InstallCoopHooks([](int) { return FakeCamWorld::partner; });
}

namespace {
f32 FakeRadius() { return FakeCamWorld::radius; }
GAddr FakeFileMember(int index, u32 *size) {
    const bool there = index == 0 && FakeCamWorld::member;
    // The size pointer may be null. An index other than 0, or an unset member, gives size 0 and
    // address 0.
    if (size) *size = there ? FakeCamWorld::memberSize : 0;
    return there ? FakeCamWorld::member : 0;
}
int FakeTraceSphere(int, const StgColSweep *, Vec4 *hitPos, f32 *fraction, GAddr *) {
    // A miss leaves both outputs as the caller had them.
    if (!FakeCamWorld::traceHit) return 0;
    *hitPos = FakeCamWorld::traceAt;
    *fraction = kHalf;
    return 1;
}
const StgHooks kStageHooks = {nullptr, FakeRadius, FakeFileMember, FakeTraceSphere};
[[maybe_unused]] const int sStageHooksInstalled = (BtlStage_SetHooksForTest(&kStageHooks), 0);
GAddr FakeSharedCutTable(u32 *count) {
    *count = FakeCutTable::count;
    return FakeCutTable::count ? Port_Addr(FakeCutTable::defs) : 0;
}
[[maybe_unused]] const int sSharedCutInstalled = (BtlChar_SetSharedCutTableForTest(FakeSharedCutTable), 0);
}  // namespace
