/*
 * Lets effect tests decide what the fighter queries answer. A static initialiser at the end
 * installs the hooks before the tests run; from then on a test edits the shared record and the
 * next query returns the new value. Blasts and ground dust go to recording hooks instead of
 * starting effects.
 */
#include "fake_fighters.h"

#include "battle/fighter/btl_char.h"
#include "port/core/pending.h"

namespace {
FakeFighters sF;
}
FakeFighters &Fake_Fighters() { return sF; }
// Clears the fighter answers only. The impact list and the dust count keep their contents until a
// test clears them through their references.
void Fake_FightersReset() { sF = FakeFighters{}; }

static int BtlCharApi_IsLockedOnFake(int) { return sF.lockedOn; }
static void BtlCharApi_CalcAimDir45Fake(int, const Vec4 *, Vec4 *out) { *out = sF.aim45; }
static void BtlCharApi_GetRotFake(int, Vec4 *out) { *out = sF.rot; }
static void BtlCharApi_GetNodePosFake(int, int, Vec4 *out) { *out = sF.oppNode; }
// Flipping the lowest bit pairs the ids: 4 and 5 are each other's opponents, as are 0 and 1.
static int BtlCharApi_GetOpponentObjIdFake(int objId) { return objId ^ 1; }
static void BtlCharApi_GetFrameMoveFake(int, Vec4 *out) { *out = sF.oppMove; }
static int BtlCharApi_IsInTechniqueFake(int) { return sF.inTechnique; }
static f32 BtlCharApi_GetActionFrameFake(int) { return sF.actionFrame; }

#include "battle/effect_prims/eft_gnd_dust.h"
#include "battle/effect_prims/eft_impact.h"
#include "battle/effect_prims/eft_prims.h"

namespace {
std::vector<FakeImpact> sImpacts;
int sDust;
}  // namespace
std::vector<FakeImpact> &Fake_Impacts() { return sImpacts; }
int &Fake_GroundDust() { return sDust; }
void Fake_CountGroundDust() {
    EftGndDust_SetImpactHookForTest([](int, const EftVec *, f32) { sDust++; });
}
void Fake_CountBlasts() {
    EftImpact_SetBlastHookForTest([](const EftImpactArg *arg, f32, f32) { sImpacts.push_back({arg->id, arg->pos.x}); });
}

// These answers stand in for the real queries (the library links whole, so a strong fake cannot).
namespace {
// Placed after the record, list and counter because objects in one source file are initialised in
// order, so the hooks find them ready.
const bool kHooked = [] {
    BtlCharApiHooks h{};
    h.isLockedOn = BtlCharApi_IsLockedOnFake;
    h.calcAimDir45 = BtlCharApi_CalcAimDir45Fake;
    h.getRot = BtlCharApi_GetRotFake;
    h.getNodePos = BtlCharApi_GetNodePosFake;
    h.getOpponentObjId = BtlCharApi_GetOpponentObjIdFake;
    h.getFrameMove = BtlCharApi_GetFrameMoveFake;
    h.isInTechnique = BtlCharApi_IsInTechniqueFake;
    h.getActionFrame = BtlCharApi_GetActionFrameFake;
    h.objMaskBit3 = [](int objId, int on) {
        Pending_Note(on ? "BtlCharApi_ObjSetMaskBit3" : "BtlCharApi_ObjClearMaskBit3", 1, objId);
    };
    BtlCharApi_SetHooksForTest(&h);
    Fake_CountGroundDust();
    Fake_CountBlasts();
    return true;
}();
}  // namespace
