// Fighter movement: the primitives the action handlers call every frame (turning, steering,
// travel, warps, circling, vertical speeds, lean, impulse) and the per-frame movement steps the
// fighter stages run (orbit and push-out, stage clamp, hover offset, defence timers). Battle space
// has y pointing down: a positive fall speed moves a fighter down.
#pragma once
#include "battle/fighter/btl_char.h"

// Physics constants the actions share.
constexpr f32 kBtlGravityStep = F32(0x3EED0979);  // 0.46296289
constexpr f32 kBtlFallLimit = F32(0x41DE38E2);    // 27.777775

void BtlMove_TurnYaw(BtlChar *chr, int mode, f32 maxStep);
void BtlMove_TurnPitch(BtlChar *chr, int mode, f32 maxStep);
void BtlMove_TurnModelYaw(BtlChar *chr, f32 maxStep, f32 rate);
void BtlMove_SetHeading(BtlChar *chr, f32 yaw, f32 pitch);
void BtlMove_TurnToPoint(BtlChar *chr, const Vec4 *target, f32 yawStep, f32 pitchStep);
void BtlMove_SteerAtOpponent(BtlChar *chr, f32 closeSpeed, f32 yawAccel, f32 pitchAccel, f32 yawMax, f32 pitchMax,
                             f32 maxStep);
void BtlMove_SetDirection(BtlChar *chr, int mode);
void BtlMove_Advance(BtlChar *chr, f32 speed, f32 accel);
void BtlMove_Step(BtlChar *chr, int yawMode, int pitchMode, int dirMode, f32 speed, f32 accel);

void BtlMove_WarpAheadOfOpponent(BtlChar *chr, f32 lead);
void BtlMove_WarpBehindOpponent(BtlChar *chr, f32 gap);
void BtlMove_WarpInFrontOfOpponent(BtlChar *chr, f32 gap);
void BtlMove_SnapToOpponent(BtlChar *chr);

int BtlMove_CircleOpponent(BtlChar *chr, int side, int lead, f32 baseYaw, f32 speed);
void BtlMove_CalcApproachPoint(BtlChar *chr, Vec4 *out, Vec4 *outTarget, f32 dist, f32 angle, f32 distScale, f32 lead);
// Where the horizontal segment from..to crosses the circle of `radius`: 1 and out, or 0.
int BtlMove_ClipToRadius(Vec4 *out, const Vec4 *from, const Vec4 *to, f32 radius);

void BtlMove_Fall(BtlChar *chr);
void BtlMove_MoveVertical(BtlChar *chr, f32 speed, f32 accel);
void BtlMove_BrakeVertical(BtlChar *chr);
void BtlMove_ApplyGravity(BtlChar *chr);
f32 BtlMove_CalcVerticalSpeed(f32 height, f32 extra);
f32 BtlMove_CalcJumpSpeed(f32 height);
void BtlMove_AimVerticalAtOpponent(BtlChar *chr, int lead);
void BtlMove_BeginRiseToOpponent(BtlChar *chr);

void BtlMove_SetLeanX(BtlChar *chr, f32 v);
void BtlMove_SetLeanZ(BtlChar *chr, f32 v);

void BtlMove_SetImpulse(BtlChar *chr, const Vec4 *vel);
void BtlMove_SetImpulseDir(BtlChar *chr, const Vec4 *dir, f32 speed);
void BtlMove_SetImpulseYaw(BtlChar *chr, f32 yaw, f32 speed);
void BtlMove_ApplyImpulse(BtlChar *chr);

void BtlMove_DeflectAtStageLimit(BtlChar *chr, int back);
void BtlMove_RequestOrbit(BtlChar *chr, f32 near, f32 far);
int BtlMove_IsBlockedByOpponent(BtlChar *chr);
int BtlMove_TestContact(BtlChar *chr, int floor, f32 angle);
int BtlMove_IsHeadingIntoFloor(BtlChar *chr, f32 angle);
int BtlMove_IsHeadingIntoWall(BtlChar *chr, f32 angle);

int BtlMove_CanFireBlast(BtlChar *chr, int mode, int *outCount);
int BtlMove_IsBlastIncoming(BtlChar *chr, int a, int b, int c, f32 limit);
int BtlMove_CountOwnBeams(BtlChar *chr);

void BtlMove_ResetAnimStep(BtlChar *chr);
void BtlMove_UpdateHoverOffset(BtlChar *chr);
void BtlMove_UpdateDefenseTimers(BtlChar *chr);
