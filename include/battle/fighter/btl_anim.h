// Fighter animation requests: actions play, keep, blend, advance and test animations through these
// calls, which keep the fighter's animation ids and flags (43..55) in step with its object's
// animation player. A fighter without an object keeps its ids and flags; the player reads then
// answer 0.
#pragma once
#include "battle/fighter/btl_char.h"

// Rows of the animation flag table.
constexpr int kBtlAnimFlagRows = 414;

void BtlAnim_PlayKeep(BtlChar *chr, int anim, f32 blend);
void BtlAnim_SubToMain(BtlChar *chr);
void BtlAnim_PlaySub(BtlChar *chr, int anim);
void BtlAnim_Request(BtlChar *chr, int anim, f32 blend);
void BtlAnim_RequestKeep(BtlChar *chr, int anim, f32 blend);
void BtlAnim_RequestSubToMain(BtlChar *chr);
void BtlAnim_FlushRequestKeep(BtlChar *chr);
void BtlAnim_FlushSubToMain(BtlChar *chr);
void BtlAnim_SetBlend(BtlChar *chr, f32 t);
void BtlAnim_SetNoBlend(BtlChar *chr);
void BtlAnim_ApplyBlend(BtlChar *chr);
// One step of the main animation: 1 when its end was reached in this call.
int BtlAnim_Advance(BtlChar *chr, int flags);
// Wraps at the end; non-zero when the frame moved.
int BtlAnim_AdvanceLoop(BtlChar *chr, int flags);
int BtlAnim_AdvanceThen(BtlChar *chr, int next, f32 blend, int flags);
void BtlAnim_JumpToEnd(BtlChar *chr);
void BtlAnim_SetStep(BtlChar *chr, f32 v);
void BtlAnim_SetUnkC8C(BtlChar *chr, f32 v);
void BtlAnim_SetDuration(BtlChar *chr, f32 seconds);
void BtlAnim_EnableHandle(BtlChar *chr);
int BtlAnim_GetId(BtlChar *chr);
int BtlAnim_GetNextId(BtlChar *chr);
int BtlAnim_GetPrevId(BtlChar *chr);
f32 BtlAnim_GetFrame(BtlChar *chr);
f32 BtlAnim_GetLength(BtlChar *chr);
f32 BtlAnim_GetStep(BtlChar *chr);
f32 BtlAnim_GetObjRate(BtlChar *chr);
f32 BtlAnim_GetProgress(BtlChar *chr);
// The table word of an animation; 0 without the table or for an id outside 0..413.
u32 BtlAnim_GetFlags(int anim);
void BtlAnim_ApplyTableFlags(GAddr handle, int anim);
int BtlAnim_TestAttr(BtlChar *chr, u64 mask);
int BtlAnim_PassedRatio(BtlChar *chr, f32 r);
int BtlAnim_PassedFrame(BtlChar *chr, f32 f);
int BtlAnim_InRatioRange(BtlChar *chr, f32 lo, f32 hi);
int BtlAnim_InFrameRange(BtlChar *chr, f32 lo, f32 hi);
int BtlAnim_IsNew(BtlChar *chr);
int BtlAnim_WasNew(BtlChar *chr);
void BtlAnim_HideModelNodes(GAddr handle, int model);
void BtlAnim_HideModelNode10(GAddr handle, int model);
