// Fighter records and the character queries the rest of the game reads.
#pragma once
#include "port/types.h"
#include "vu0/types.h"

struct BtlChar;

// The fighter shown for a side (0 or 1), or null.
BtlChar *BtlChar_FindBySide(int side);
// The fighter with that battle object id, or null.
BtlChar *BtlChar_FindByObjId(int objId);

// The number (0 to 4) of active sound loops of side `side` (0 or 1); 0 when no fighters exist.
int BtlCharApi_GetSoundCount(int side);
// The index-th active sound loop of a side: its handle, the bank mask of its kind and its data
// word, each stored only when its pointer is given; nothing when no fighters exist.
void BtlCharApi_GetSound(int side, int index, s32 *value, s32 *bankMask, s32 *data);

// Non-zero while the fighter has its lock-on flag.
int BtlCharApi_IsLockedOn(int objId);
// Unit direction from `from` toward the opponent's body node 17, pitch limited to 45 degrees.
void BtlCharApi_CalcAimDir45(int objId, const Vec4 *from, Vec4 *out);
// The fighter's rotation vector (y = yaw in radians).
void BtlCharApi_GetRot(int objId, Vec4 *out);
// World position of body node `node` ((0, 0, 0, 1) without object).
void BtlCharApi_GetNodePos(int objId, int node, Vec4 *out);
// Object id of the fighter's current opponent (0 when objId is no fighter).
int BtlCharApi_GetOpponentObjId(int objId);
// The fighter's movement in the current frame (zero without fighter).
void BtlCharApi_GetFrameMove(int objId, Vec4 *out);
// Non-zero while the fighter's current action is a super technique.
int BtlCharApi_IsInTechnique(int objId);
// The fighter's current animation frame (0 without fighter).
f32 BtlCharApi_GetActionFrame(int objId);
// Non-zero while the fighter's flag A4 is set (no ground impact from its techniques).
int BtlCharApi_TestFlagA4(int objId);
// The fighter of tag-team actor i, or null.
BtlChar *BtlChar_Get(int i);
