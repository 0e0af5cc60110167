// The flat facade battle scripts steer the battle through: small operations that forward to the
// fighters, cameras, objects and the sequence, adding the events, waits and results a script
// needs. `side` is an actor number (0 or 1 for scripts); a `member` of -1 is the side's active
// member; the other side of s is 1 when s is 0, else 0.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"
#include "vu0/types.h"

struct BtlFacadeItem {
    u16 id;  // 0-based item number
    u16 spare;
};

int BtlFacade_ShakeCamera(f32 time);
void BtlFacade_SetFixedCamera(const Vec4 *pos, const Vec4 *rot);
void BtlFacade_GetFixedCamera(Vec4 *pos, Vec4 *rot);
void BtlFacade_ClearFixedCamera();
void BtlFacade_SetObjSubState14(int side, int arg);
void BtlFacade_EndObjSubState3(int side);
void BtlFacade_SetCpuParam8(int v);
void BtlFacade_SetCpuParam4(int v);
void BtlFacade_SetCharPos(int side, const Vec4 *pos);
void BtlFacade_SetCharRot(int side, const Vec4 *dir);
void BtlFacade_PlayCharMotion(int side, int type, int mode, int value);
int BtlFacade_IsCharMotionPlaying(int side);
void BtlFacade_StopCharMotion(int side);
int BtlFacade_IsCharAction4(int side);
void BtlFacade_SetCtrlFE(int side);
void BtlFacade_SetCtrlFF(int side);
void BtlFacade_SetCtrl101(int side);
void BtlFacade_ClearCtrl101(int side);
void BtlFacade_SetCtrl102(int side);
void BtlFacade_SetCtrl100(int side);
void BtlFacade_ClearCtrl100(int side);
void BtlFacade_SetCtrl10D(int side);
void BtlFacade_ClearCtrl10D(int side);
void BtlFacade_PulseCtrl10D(int side);
int BtlFacade_GetActiveMember(int side);
void BtlFacade_NotifyMemberItems(int side, int member);
void BtlFacade_SetMemberItems(int side, int member, const BtlFacadeItem items[8]);
void BtlFacade_AddHp(int side, int member, f32 v);
void BtlFacade_RaiseHp(int side, int member, f32 v);
// At v <= 0 raises event 74 for the side and 72 for the other side first.
void BtlFacade_LowerHp(int side, int member, f32 v);
void BtlFacade_AddGaugeC(int side, int member, f32 v);
void BtlFacade_RaiseGaugeC(int side, int member, f32 v);
void BtlFacade_LowerGaugeC(int side, int member, f32 v);
void BtlFacade_AddGauge14(int side, int member, f32 v);
void BtlFacade_RaiseGauge14(int side, int member, f32 v);
void BtlFacade_LowerGauge14(int side, int member, f32 v);
void BtlFacade_SetMaxPower(int side, int on);
// A change that starts begins the script's wait; one that is refused leaves it as it was.
int BtlFacade_Transform(int side, int id);
int BtlFacade_Fuse(int side, int id);
int BtlFacade_ChangeMember(int side, int member);
int BtlFacade_AreBothInterruptible();
int BtlFacade_CanCharAct(int side);
void BtlFacade_ForceAction01(int side, int arg);
void BtlFacade_ForceAction23(int side, int arg);
void BtlFacade_ForceAction4(int side);
void BtlFacade_ForceBoth111();
void BtlFacade_ForceBoth110();
void BtlFacade_ForceActions(int a0, int a1);
void BtlFacade_Nop();
int BtlFacade_CallSeqExtra();
int BtlFacade_CallSeqExtra2();
int BtlFacade_ResetSubClock();
void BtlFacade_SetEndCheckOff(int off);
int BtlFacade_GetEndCheckOff();
void BtlFacade_RequestStageChange();
void BtlFacade_SetFlag200();
void BtlFacade_ClearFlag200();
// kind 0: side 1 wins by knock-out, 1: side 0; 2, 3 the same decided by flag 7; others nothing.
void BtlFacade_SetResult(int kind);
int BtlFacade_IsNotFinished();
void BtlFacade_BeginInterrupt();
void BtlFacade_EndInterrupt();
void BtlFacade_BeginWait();
int BtlFacade_IsWaitOff();
