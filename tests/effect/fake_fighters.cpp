#include "fake_fighters.h"

#include "battle/btl_char.h"

namespace {
FakeFighters sF;
}
FakeFighters &Fake_Fighters() { return sF; }
void Fake_FightersReset() { sF = FakeFighters{}; }

int BtlCharApi_IsLockedOn(int) { return sF.lockedOn; }
void BtlCharApi_CalcAimDir45(int, const Vec4 *, Vec4 *out) { *out = sF.aim45; }
void BtlCharApi_GetRot(int, Vec4 *out) { *out = sF.rot; }
void BtlCharApi_GetNodePos(int, int, Vec4 *out) { *out = sF.oppNode; }
int BtlCharApi_GetOpponentObjId(int objId) { return objId ^ 1; }
void BtlCharApi_GetFrameMove(int, Vec4 *out) { *out = sF.oppMove; }
int BtlCharApi_IsInTechnique(int) { return sF.inTechnique; }
f32 BtlCharApi_GetActionFrame(int) { return sF.actionFrame; }

#include "battle/eft_prims.h"

namespace {
std::vector<FakeImpact> sImpacts;
int sDust;
}  // namespace
std::vector<FakeImpact> &Fake_Impacts() { return sImpacts; }
int &Fake_GroundDust() { return sDust; }
void EftImpact_SpawnBlast(const EftImpactArg *arg, f32, f32) { sImpacts.push_back({arg->id, arg->pos.x}); }
void EftGndDust_SpawnImpact(int, const EftVec *, f32) { sDust++; }
