// The battle scripts' facade: each operation forwards to the module that owns what it changes.
#include "battle/flow/btl_facade.h"

#include "battle/ai/btl_ai.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"

namespace {
// Lets a battle script steer the fight by side number, with plain ints as answers. A call first
// settles its target where needed: the opposing side, the active member for -1, or the side's
// object. It then goes on to the control, event, AI, sequence, stage or camera code; the module
// holds no state, though the input lock is written straight into the battle work's flags. Waiting
// is shared between calls: BtlFacade_BeginWait sets the wait-off mark, an accepted transform,
// fusion or member change clears it, and BtlFacade_IsWaitOff reads it.
int Other(int side) { return side == 0 ? 1 : 0; }
// -1 stands for whoever is active at the moment of the call; any other number passes through
// unchecked.
int Member(int side, int member) { return member == -1 ? BtlCtrl_GetActiveMember(side) : member; }
BtlObj *SideObj(int side) { return BtlObj_Get(BattleSide_GetObjId(side)); }
// A zero result leaves the wait-off mark as it was, so a refused request does not end a wait.
int Started(int result) {
    if (result) BtlEvent_SetWaitOff(0);
    return result;
}
}  // namespace

int BtlFacade_ShakeCamera(f32 time) {
    DemoCam_AddShake(time);
    return 1;
}
void BtlFacade_SetFixedCamera(const Vec4 *pos, const Vec4 *rot) { DemoCam_SetFixedPose(pos, rot); }
void BtlFacade_GetFixedCamera(Vec4 *pos, Vec4 *rot) { DemoCam_GetFixedPose(pos, rot); }
void BtlFacade_ClearFixedCamera() { DemoCam_ClearFixed(); }

void BtlFacade_SetObjSubState14(int side, int arg) {
    if (BtlObj *obj = SideObj(side)) BtlObj_SetSubState(obj, 14, arg);
}
// Ends sub-state 3 and no other: an object that has already moved on keeps its present sub-state.
void BtlFacade_EndObjSubState3(int side) {
    BtlObj *obj = SideObj(side);
    if (obj && BtlObj_GetSubState(obj) == 3) BtlObj_SetSubState(obj, 0, -1);
}

// Both sides get the same value; there is no way to set one side alone from here.
void BtlFacade_SetCpuParam8(int v) {
    BtlAiMgr_SetLevel(0, v);
    BtlAiMgr_SetLevel(1, v);
}
void BtlFacade_SetCpuParam4(int v) {
    BtlAiMgr_SetType(0, v);
    BtlAiMgr_SetType(1, v);
}

void BtlFacade_SetCharPos(int side, const Vec4 *pos) { BtlCtrl_SetPos(side, pos); }
void BtlFacade_SetCharRot(int side, const Vec4 *dir) { BtlCtrl_SetRot(side, dir); }
void BtlFacade_PlayCharMotion(int side, int type, int mode, int value) { BtlCtrl_PlayMotion(side, type, mode, value); }
int BtlFacade_IsCharMotionPlaying(int side) { return BtlCtrl_IsMotionPlaying(side); }
void BtlFacade_StopCharMotion(int side) { BtlCtrl_StopMotion(side); }
int BtlFacade_IsCharAction4(int side) { return BtlCtrl_IsAction4(side); }
void BtlFacade_SetCtrlFE(int side) { BtlCtrl_SetAuraOn(side); }
void BtlFacade_SetCtrlFF(int side) { BtlCtrl_SetAuraOff(side); }
void BtlFacade_SetCtrl101(int side) { BtlCtrl_SetChargeFx(side, 1); }
void BtlFacade_ClearCtrl101(int side) { BtlCtrl_SetChargeFx(side, 0); }
void BtlFacade_SetCtrl102(int side) { BtlCtrl_BurstChargeFx(side); }
void BtlFacade_SetCtrl100(int side) { BtlCtrl_SetHidden(side); }
void BtlFacade_ClearCtrl100(int side) { BtlCtrl_ClearHidden(side); }
void BtlFacade_SetCtrl10D(int side) { BtlCtrl_SetFlag10D(side); }
void BtlFacade_ClearCtrl10D(int side) { BtlCtrl_ClearFlag10D(side); }
// Clearing first gives an off-to-on change even when the flag is already set; the flag ends up
// set.
void BtlFacade_PulseCtrl10D(int side) {
    BtlCtrl_ClearFlag10D(side);
    BtlCtrl_SetFlag10D(side);
}
int BtlFacade_GetActiveMember(int side) { return BtlCtrl_GetActiveMember(side); }

// The member goes through as given: -1 is not turned into the active member here, unlike in
// BtlFacade_SetMemberItems.
void BtlFacade_NotifyMemberItems(int side, int member) {
    BtlCtrl_ReloadMemberBonus(side, member);
    BtlCtrl_ReloadMemberAbilities(side, member);
}

// Ids are stored one higher, so -1 becomes 0 and item 5 is stored as 6. The member is resolved
// once, so that the store and both reloads hit the same one, and the reloads come last to run with
// the new set in place.
void BtlFacade_SetMemberItems(int side, int member, const BtlFacadeItem items[8]) {
    const int m = Member(side, member);
    BattleItemSet set{};
    for (int k = 0; k < 8; k++) set.id[k] = static_cast<u16>(items[k].id + 1);
    BattleSide_SetMemberItems(side, m, &set);
    BtlCtrl_ReloadMemberBonus(side, m);
    BtlCtrl_ReloadMemberAbilities(side, m);
}

void BtlFacade_AddHp(int side, int member, f32 v) { BtlCtrl_AddHp(side, Member(side, member), v); }
void BtlFacade_RaiseHp(int side, int member, f32 v) { BtlCtrl_RaiseHp(side, Member(side, member), v); }
// The two events depend on the requested value alone, zero included, and not on the member's
// present HP. They are raised before the HP call: 74 for this side, 72 for the opponent.
void BtlFacade_LowerHp(int side, int member, f32 v) {
    if (v <= kZero) {
        BtlEvent_Raise(side, 74);
        BtlEvent_Raise(Other(side), 72);
    }
    BtlCtrl_LowerHp(side, Member(side, member), v);
}
void BtlFacade_AddGaugeC(int side, int member, f32 v) { BtlCtrl_AddKi(side, Member(side, member), v); }
void BtlFacade_RaiseGaugeC(int side, int member, f32 v) { BtlCtrl_RaiseKi(side, Member(side, member), v); }
void BtlFacade_LowerGaugeC(int side, int member, f32 v) { BtlCtrl_LowerKi(side, Member(side, member), v); }
void BtlFacade_AddGauge14(int side, int member, f32 v) { BtlCtrl_AddBlast(side, Member(side, member), v); }
void BtlFacade_RaiseGauge14(int side, int member, f32 v) { BtlCtrl_RaiseBlast(side, Member(side, member), v); }
void BtlFacade_LowerGauge14(int side, int member, f32 v) { BtlCtrl_LowerBlast(side, Member(side, member), v); }
void BtlFacade_SetMaxPower(int side, int on) { BtlCtrl_SetMaxPower(side, on); }

int BtlFacade_Transform(int side, int id) { return Started(BtlCtrl_Transform(side, id)); }
int BtlFacade_Fuse(int side, int id) { return Started(BtlCtrl_Fuse(side, id)); }
int BtlFacade_ChangeMember(int side, int member) { return Started(BtlCtrl_ChangeMember(side, member)); }

int BtlFacade_AreBothInterruptible() { return BtlCtrl_IsInterruptible(0) && BtlCtrl_IsInterruptible(1) ? 1 : 0; }
int BtlFacade_CanCharAct(int side) { return BtlCtrl_CanAct(side) ? 1 : 0; }

// The opponent's reaction is forced before the technique starts. Any nonzero arg counts as 1, so
// arg 7 uses technique 1.
void BtlFacade_ForceAction01(int side, int arg) {
    BtlCtrl_ForceReaction(Other(side), 0);
    BtlCtrl_UseTechnique(side, arg != 0 ? 1 : 0);
}
// Same order as BtlFacade_ForceAction01, but arg 0 picks technique 2 and any other value 3.
void BtlFacade_ForceAction23(int side, int arg) {
    BtlCtrl_ForceReaction(Other(side), 0);
    BtlCtrl_UseTechnique(side, arg == 0 ? 2 : 3);
}
void BtlFacade_ForceAction4(int side) {
    BtlCtrl_ForceReaction(Other(side), 0);
    BtlCtrl_UseTechnique(side, 4);
}
void BtlFacade_ForceBoth111() {
    BtlCtrl_ForceFlag11x(0, 1);
    BtlCtrl_ForceFlag11x(1, 1);
}
void BtlFacade_ForceBoth110() {
    BtlCtrl_ForceFlag11x(0, 0);
    BtlCtrl_ForceFlag11x(1, 0);
}
// Forces no reaction on either side, unlike the single-side calls; side 0 starts first.
void BtlFacade_ForceActions(int a0, int a1) {
    BtlCtrl_UseTechnique(0, a0);
    BtlCtrl_UseTechnique(1, a1);
}
void BtlFacade_Nop() {}

int BtlFacade_CallSeqExtra() {
    BtlSeq_CallExtra();
    return 1;
}
int BtlFacade_CallSeqExtra2() {
    BtlSeq_CallExtra();
    return 1;
}
int BtlFacade_ResetSubClock() {
    BtlSeq_ResetSubClock();
    return 1;
}
void BtlFacade_SetEndCheckOff(int off) { BtlSeq_SetEndCheckOff(off); }
int BtlFacade_GetEndCheckOff() { return BtlSeq_GetEndCheckOff(); }
void BtlFacade_RequestStageChange() { BtlStage_RequestChange(); }

void BtlFacade_SetFlag200() { gBattleWork.flags |= kBwInputLocked; }
// The mask is widened to 64 bits before it is inverted, so the flags in the upper half of the word
// survive.
void BtlFacade_ClearFlag200() { gBattleWork.flags &= ~u64{kBwInputLocked}; }

// Kinds 0 and 1 differ from 2 and 3 in the second value, even and odd kinds in the first: kind 3
// sets (1, 4). An unknown kind leaves the result untouched.
void BtlFacade_SetResult(int kind) {
    switch (kind) {
    case 0: BattleResult_Set(2, 1); break;
    case 1: BattleResult_Set(1, 1); break;
    case 2: BattleResult_Set(2, 4); break;
    case 3: BattleResult_Set(1, 4); break;
    default: break;
    }
}

int BtlFacade_IsNotFinished() { return BtlSeq_IsFinish() == 0 ? 1 : 0; }
void BtlFacade_BeginInterrupt() { BtlEvent_BeginInterrupt(); }
void BtlFacade_EndInterrupt() { BtlEvent_EndInterrupt(); }
// Call this before the transform, fusion or member change to be waited for, since the accepted
// request is what clears the mark.
void BtlFacade_BeginWait() { BtlEvent_SetWaitOff(1); }
int BtlFacade_IsWaitOff() { return BtlEvent_IsWaitOff(); }
