// The fighter's input block: pad sampling, the per-frame input record, its queue, the delivered
// words with their edges and counters, and the input predicates the action decisions ask.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

#include "battle/fighter/btl_mgr_chr.h"
#include "battle/fighter/btl_pred_ids.h"

// Init, Sample, Update, Stub and IsPressed are declared in battle/fighter/btl_char.h.
BtlCharInput *BtlInput_Get(BtlChar *chr);

// Stick float (-1..1) to byte (0..254, neutral 127) and back.
u8 BtlInput_StickToByte(f32 v);
f32 BtlInput_ByteToStick(u8 b);
// The console mask of the first button of the fighter's key row that carries key action `action`
// (0..7), or 0.
u32 BtlInput_GetKeyMask(BtlChar *chr, int action);
void BtlInput_BuildMaskTable(BtlChar *chr);
// The fighter's button word from a console held word through a 31-entry mask table. Bit 31 of the
// result is never set.
u32 BtlInput_RemapButtons(u32 rawHeld, const u32 *mask);
// Direction bits and stick bytes made to agree; returns the new button word.
u32 BtlInput_MergeStick(BtlChar *chr, u32 buttons, u8 stick[2]);
u32 BtlInput_AddDoubleTaps(BtlChar *chr, u32 buttons, u32 prev, s32 padStatus);
u32 BtlInput_BuildCommands(BtlChar *chr, u32 held, u32 prev);
int BtlInput_TestSwitch(BtlChar *chr, int arg, u32 held, u32 pressed);
s8 BtlInput_TickCounter(int cond, s8 count);
void BtlInput_TickCounters(BtlInputCounters *c, u32 held, u32 pressed, u32 released);
// Builds this frame's record from the chosen source; returns the newly set command bits.
u32 BtlInput_BuildRecord(BtlChar *chr);
// Delivers one queued record (the ready and lock masks applied).
void BtlInput_Fetch(BtlChar *chr, u32 *buttons, u32 *commands, u8 stick[2]);

// The eight-entry queue (seven usable): a full queue drops the new entry, an empty one gives a
// neutral frame. Pop's destinations may be null; RingPop always writes the stick.
void BtlInput_Push(BtlChar *chr, u32 buttons, u32 commands, const u8 stick[2]);
void BtlInput_RingPush(BtlChar *chr, u32 buttons, u32 commands, const u8 stick[2]);
void BtlInput_Pop(BtlChar *chr, u32 *buttons, u32 *commands, u8 *stick);
void BtlInput_RingPop(BtlChar *chr, u32 *buttons, u32 *commands, u8 *stick);
int BtlInput_GetQueued(BtlChar *chr);

// Queries of the delivered words: any bit of `mask`; counters by bit number (0 outside 0..31).
int BtlInput_IsHeld(BtlChar *chr, u32 mask);
int BtlInput_IsReleased(BtlChar *chr, u32 mask);
int BtlInput_IsHeldNotPrev(BtlChar *chr, u32 mask);
int BtlInput_IsCmdHeld(BtlChar *chr, u32 mask);
int BtlInput_IsCmdPressed(BtlChar *chr, u32 mask);
int BtlInput_IsCmdReleased(BtlChar *chr, u32 mask);
int BtlInput_GetHeldFrames(BtlChar *chr, int bit);
int BtlInput_GetNotHeldFrames(BtlChar *chr, int bit);
int BtlInput_GetFramesSincePress(BtlChar *chr, int bit);
int BtlInput_GetFramesSinceRelease(BtlChar *chr, int bit);
int BtlInput_GetPrevFramesSincePress(BtlChar *chr, int bit);
int BtlInput_GetCmdHeldFrames(BtlChar *chr, int bit);
int BtlInput_GetCmdNotHeldFrames(BtlChar *chr, int bit);
int BtlInput_GetCmdPrevFramesSincePress(BtlChar *chr, int bit);
f32 BtlInput_GetStickX(BtlChar *chr);
f32 BtlInput_GetStickY(BtlChar *chr);
f32 BtlInput_GetStickLength(BtlChar *chr);
f32 BtlInput_GetStickAngle(BtlChar *chr);
f32 BtlInput_GetStickTurnFromFacing(BtlChar *chr);

// Predicate marks of this frame; ids outside 0..119 mark and read nothing.
void BtlInput_SetFrameBit(BtlChar *chr, int bit, int set);
int BtlInput_TestFrameBit(BtlChar *chr, int bit, int set);
void BtlInput_ClearFrameBits(BtlChar *chr);
// Input predicate `id` (1..115): its value for want non-zero, the negation for want 0.
int BtlInput_TestAction(BtlChar *chr, BtlPred id, int want);
// Tests: the target test's press may come again.
void BtlInput_ResetTestsForTest();
