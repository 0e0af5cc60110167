// Opponent queries: what a fighter knows about the one opponent it acts against. Its positions
// and rotations come from the opponent's latest snapshot (slot 6); without an opponent every query
// answers a neutral value (0, -1, a zero vector).
#pragma once
#include "battle/fighter/btl_char.h"

// The opponent's record, or null.
BtlChar *BtlOpp_Get(BtlChar *chr);
void BtlOpp_GetTargetPos(BtlChar *chr, Vec4 *out);
void BtlOpp_GetSnapPos(BtlChar *chr, Vec4 *out, int slot);
void BtlOpp_GetTargetRot(BtlChar *chr, Vec4 *out);
void BtlOpp_GetSnapRot(BtlChar *chr, Vec4 *out, int slot);
f32 BtlOpp_GetTargetYaw(BtlChar *chr);
void BtlOpp_GetDelta(BtlChar *chr, Vec4 *out);
void BtlOpp_GetPoseVec30(BtlChar *chr, Vec4 *out);
void BtlOpp_GetVelocity(BtlChar *chr, Vec4 *out);
// (BtlOpp_GetDistance is declared in btl_char.h.)
f32 BtlOpp_GetDistanceXZ(BtlChar *chr);
f32 BtlOpp_GetGapXZ(BtlChar *chr);
f32 BtlOpp_GetRadius(BtlChar *chr);
f32 BtlOpp_GetHeight(BtlChar *chr);
f32 BtlOpp_GetObjUnkFFC(BtlChar *chr);
f32 BtlOpp_GetObjUnkFF8(BtlChar *chr);
f32 BtlOpp_GetHalfHeightDiff(BtlChar *chr);
f32 BtlOpp_GetYaw(BtlChar *chr);
f32 BtlOpp_GetYawFromFacing(BtlChar *chr);
f32 BtlOpp_GetYawFromItsFacing(BtlChar *chr);
f32 BtlOpp_GetPitch(BtlChar *chr);
f32 BtlOpp_GetPitchAdjusted(BtlChar *chr);
// Frames until contact; 10000000.0 while the gap does not close.
f32 BtlOpp_GetClosingTime(BtlChar *chr);
int BtlOpp_GetSeenAction(BtlChar *chr);
int BtlOpp_GetSeenUnk964(BtlChar *chr);
int BtlOpp_GetParamByte2(BtlChar *chr);
int BtlOpp_GetParamWord0(BtlChar *chr);
f32 BtlOpp_GetUnk20F318(BtlChar *chr);
int BtlOpp_HasAbility(BtlChar *chr, int n);
int BtlOpp_GetObjId(BtlChar *chr);
BtlObj *BtlOpp_GetObj(BtlChar *chr);
void BtlOpp_GetUnk15A0(BtlChar *chr, Vec4 *out);
void BtlOpp_GetNodePos(BtlChar *chr, int node, Vec4 *out);
void BtlOpp_GetObjVecFA0(BtlChar *chr, Vec4 *out);
int BtlOpp_GetUnkD88(BtlChar *chr);
int BtlOpp_GetClashCountB(BtlChar *chr);
