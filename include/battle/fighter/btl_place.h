// Look, the link between a fighter's pose and its battle object, placement, the hold and the
// seven snapshots of every fighter's position and rotation (slot 6 is always the latest; a slot
// not taken this frame reads the current pose; slots outside 0..6 read the current pose and store
// nothing).
#pragma once
#include "battle/fighter/btl_char.h"

constexpr int kBtlSnapSlots = 7;

void BtlChar_ClearSnapshots(BtlChar *chr);
void BtlChar_Snapshot(BtlChar *chr, const Vec4 *pos, const Vec4 *rot, int n);
void BtlChar_GetSnapPos(BtlChar *chr, Vec4 *out, int n);
void BtlChar_GetSnapRot(BtlChar *chr, Vec4 *out, int n);
void BtlChar_GetMoveSince(BtlChar *chr, Vec4 *out, int n);

void BtlChar_ApplyRootYaw(BtlChar *chr);
void BtlChar_Place(BtlChar *chr, const Vec4 *pos, const Vec4 *rot, int area);
void BtlChar_RequestPlaceRelative(BtlChar *chr, int slot, int n, int self);
void BtlChar_RequestPlaceOnPath(BtlChar *chr);
void BtlChar_SavePlacement(BtlChar *chr);
void BtlChar_SetSavedPlacement(BtlChar *chr, const Vec4 *pos, const Vec4 *rot, const Vec4 *warpTarget, int flagF,
                               int flagE);
void BtlChar_SetUnk1310(BtlChar *chr, const Vec4 *v);
void BtlChar_ResetUnk1310(BtlChar *chr);
// The object's body point (its current body sphere's centre; the pose position without one).
void BtlChar_GetBodyPoint(BtlChar *chr, Vec4 *out);
