// Binding of a battle object's tables from its resource slot's packages and the character packs,
// its initial flags and colour preset, colour modes, optional model parts and node queries.
//
// Package: a word not read, then 32-bit offsets; entry k starts at the word at byte 4 + 4k and
// ends at the next word (equal: absent); the two low bits are ignored; offsets are from the
// package's own start, also for a package nested in an entry.
#pragma once
#include "battle/object/btl_obj.h"

constexpr int kKrvCharaCount = 250;
constexpr int kKrvPackCount = 5;
constexpr u32 kBtlParamBytes = 11600;

// Entry k of a package of `size` bytes: its address and length, or 0 when absent or when the
// entry's offsets leave the package.
GAddr BtlPkg_Entry(GAddr pkg, u32 size, int k, u32 *len = nullptr);

// Character pack p (0..4) of character c (0..249), loaded whole on first use; 0 when the
// character has no such file. size gets its bytes.
GAddr KrvPack_Get(int chara, int pack, u32 *size = nullptr);
// The character of an object's first animation package (-1 none: no packs).
int KrvPack_CharaOf(const BtlObj *obj);
// The bytes from `at` to the end of the object's model package (its slot's first file), 0 when
// `at` lies outside it. Tag battles load their fighters' files into blocks outside the game heap,
// where the heap's own extent answers nothing.
u32 BtlObj_ModelPackBytesFrom(const BtlObj *obj, GAddr at);
// Frees every pack of every character.
void KrvPack_FreeAll();
// Tests and fuzzing: makes a game-heap block (freed with the packs) pack p of character c.
void KrvPack_SetForTest(int chara, int pack, GAddr buf, u32 size);
// Fuzzing: 0 keeps packs that were not set from being loaded from the disc; 1 (the default) loads.
void KrvPack_SetDiscForTest(int on);

void BtlObj_BindCommonTables(BtlObj *obj);
void BtlObj_CopyLipTables(BtlObj *obj, const BtlObj *src);
// row 0..10; set < 0 takes the model's set, sets above 1 mean set 0.
void BtlObj_SetColorPreset(BtlObj *obj, int row, int set);
void BtlObj_SetColorMode(BtlObj *obj, int bit, int on);
int BtlObj_GetColorMode(BtlObj *obj);
void BtlObj_SetPartVisible(BtlObj *obj, int part, int on);
int BtlObj_IsPartVisible(BtlObj *obj, int part);
int BtlObj_HasNode(BtlObj *obj, int node);
int BtlObj_GetNodeSide(int node);
void BtlObj_GetNodeVelocity(BtlObj *obj, int node, Vec4 *out);
