// A character's parameter section as the battle reads it in place: the parameter record, the
// attack records, the movement, ki blast, super and skill records, and their getters for the
// character parameters and movement. The section is entry 1 of the character's pack 0; the
// battle-objects binding locates it and BtlCharParam_CheckSection refuses records that leave it.
// Every getter answers from a zero record when the fighter has no object or no such record.
#pragma once
#include <cstddef>

#include "battle/fighter/btl_mgr_chr.h"

// Record places in the section (bytes from its start) and their sizes.
constexpr u32 kBtlMoveAt = 9472, kBtlMoveBytes = 160;
constexpr u32 kBtlKiBlastAt = 9664, kBtlKiBlastBytes = 52, kBtlKiBlastKinds = 13;
constexpr u32 kBtlSuperAt = 10704, kBtlSuperBytes = 640;
constexpr u32 kBtlSkillAt = 11344, kBtlSkillBytes = 256;
constexpr u32 kBtlParamAt = 11600, kBtlParamRecBytes = 512;
constexpr u32 kBtlAtkAt = 12112, kBtlAtkBytes = 48, kBtlAtkCount = 163;
// The whole section the battle needs: every record above inside it.
constexpr u32 kBtlSectionBytes = kBtlAtkAt + kBtlAtkBytes * kBtlAtkCount;

// The object's table slots (BtlObjTables::params) holding each record.
enum BtlParamSlot { kSlotMove = 3, kSlotSuper = 4, kSlotSkill = 5, kSlotParam = 6, kSlotAtk = 7, kSlotKiBlast = 8 };

struct BtlParamRec {
    u16 unk0;  // bit 0x100: charge sounds
    s8 unk2;
    s8 auraKind;
    u8 unk4[12];
    u32 flags, flags2, flags3;
    s32 unk1C, unk20, unk24;
    s32 kiRegenLimit, kiRecoverGoal, kiCharge, kiChargeWater, kiRegen, kiRecover, unk40, blastGain, recoverKiCost,
        kiDrain67;
    f32 maxPowerChargeTime, maxPowerTime;
    s8 searchType[4];  // by costume
    s32 unk5C;
    f32 hitReactScale, gauge99CTime;
    s32 unk68, unk6C;
    s16 unk70, unk72;
    f32 chargeRateA, chargeRateB, damageTakenScale;
    s16 blastLimitA, blastLimitB;
    u8 unk84[4], unk88[2], unk8A[5], unk8F[9];
    u8 transTarget[4];  // 255: none
    u8 transCost[4];    // units of 20,000 ki
    u8 transSeq[4], transKind[4], transA8[4];
    s8 transDefault;
    u8 unkAD;
    u8 fusionCost[3];  // units of 100,000
    u8 fusionSeq[3], fusionResult[3], fusionB7[3];
    u8 fusionPartner[3][4];
    u8 unkC6, unkC7;
    s32 unkC8;
    s16 slotA8[4];
    u8 rest[300];
};
static_assert(sizeof(BtlParamRec) == kBtlParamRecBytes);
static_assert(offsetof(BtlParamRec, flags) == 16 && offsetof(BtlParamRec, kiRegenLimit) == 40);
static_assert(offsetof(BtlParamRec, maxPowerChargeTime) == 80 && offsetof(BtlParamRec, searchType) == 88);
static_assert(offsetof(BtlParamRec, chargeRateA) == 116 && offsetof(BtlParamRec, blastLimitA) == 128);
static_assert(offsetof(BtlParamRec, unk8F) == 143 && offsetof(BtlParamRec, transTarget) == 152);
static_assert(offsetof(BtlParamRec, transDefault) == 172 && offsetof(BtlParamRec, fusionCost) == 174);
static_assert(offsetof(BtlParamRec, fusionPartner) == 186 && offsetof(BtlParamRec, unkC6) == 198);
static_assert(offsetof(BtlParamRec, unkC8) == 200 && offsetof(BtlParamRec, slotA8) == 204);

struct BtlAtkRec {
    u32 flags;
    u16 damage, guardDamage, guardKi, kiGain, throwC, throwE, unk10;
    u8 pushHit, pushGuard, launchSpeed;  // tenths of a table speed
    s8 launchA, launchB;                 // degrees
    u8 shakePower, shakeTime, shakePowerB, shakeTimeB;
    s8 react, reactB, reactD, reactE, reactC, reactSub, reactF, reactG;
    s8 hitFx, hitSound, voice, priority;
    s8 guardB, guardC, guardA, guardE, guardFlagSel, armorIgnore;
    u8 pad[3];
};
static_assert(sizeof(BtlAtkRec) == kBtlAtkBytes);
static_assert(offsetof(BtlAtkRec, pushHit) == 18 && offsetof(BtlAtkRec, react) == 27);
static_assert(offsetof(BtlAtkRec, hitFx) == 35 && offsetof(BtlAtkRec, guardB) == 39);
static_assert(offsetof(BtlAtkRec, armorIgnore) == 44);

struct BtlMoveData {
    f32 speed[20];
    f32 accel[2];
    f32 angle58;
    f32 height[2];
    s32 kiCost[4];  // per second of use
    f32 turnRate[3], turnAccel[4], turnMax[4];
};
static_assert(sizeof(BtlMoveData) == kBtlMoveBytes);
static_assert(offsetof(BtlMoveData, kiCost) == 100 && offsetof(BtlMoveData, turnMax) == 144);

struct BtlKiBlastData {
    u16 flags;
    s8 type, unk3;
    s32 damage, guardDamage, ki;
    f32 speed, turn, time, push, guardPush;
    s8 react, reactS800, reactS4000, reactS200;
    f32 unk28, unk2C;
    s8 hits, unk31;
    u8 pad[2];
};
static_assert(sizeof(BtlKiBlastData) == kBtlKiBlastBytes);
static_assert(offsetof(BtlKiBlastData, react) == 36 && offsetof(BtlKiBlastData, hits) == 48);

// Arrays of three are indexed by technique class - 2.
struct BtlSuperData {
    u32 flagsA[3], flags[3];
    s16 id[3], unk1E[3];
    f32 shotTime[3];
    u8 pad30[36];
    f32 shotSpeed[3], shotTurn[3], shotUnk6C[3];
    u8 pad78[24];
    s8 unk90[3], shots[3], hitsB[3];
    u8 pad99[3];
    s8 hitsC[3];
    u8 pad9F[156];
    s8 hitDirKind[3], type[3], react[3], reactAlt[3], reactS800[3], reactAltS800[3], unk14D[3], guardKind[3];
    s8 hitSound[2][3];
    s8 steps[3];
    u8 pad15B[9];
    s8 unk165[3], lastStep[3];
    u8 pad16B;
    f32 push[3], guardPush[3];
    s32 damage[3], guardDamage[3], ki[3], recoil[3], drain[3];
    f32 cooldown[3], chargeLimit[3], chargeScale[3], throwAngleA[3], throwAngleB[3], rushSpeed[3];
    u8 throwCostume[3][4];  // the first 6 bytes are also three s16 words
    u8 pad214[12];
    s8 unk220[3], unk223[3], unk226[3], promptRow[3];
    f32 time22C[3], time238[3];
    s16 throwChara[4][3];  // [costume & 3][class - 2]; above 255: none
    u8 rest[36];
};
static_assert(sizeof(BtlSuperData) == kBtlSuperBytes);
static_assert(offsetof(BtlSuperData, shotSpeed) == 84 && offsetof(BtlSuperData, unk90) == 144);
static_assert(offsetof(BtlSuperData, hitsC) == 156 && offsetof(BtlSuperData, hitDirKind) == 315);
static_assert(offsetof(BtlSuperData, hitSound) == 339 && offsetof(BtlSuperData, lastStep) == 360);
static_assert(offsetof(BtlSuperData, push) == 364 && offsetof(BtlSuperData, damage) == 388);
static_assert(offsetof(BtlSuperData, cooldown) == 448 && offsetof(BtlSuperData, throwCostume) == 520);
static_assert(offsetof(BtlSuperData, unk220) == 544 && offsetof(BtlSuperData, time22C) == 556);
static_assert(offsetof(BtlSuperData, throwChara) == 580);

// Arrays of two are indexed by the skill class 0 or 1.
struct BtlSkillData {
    u32 flagsA[2], flags[2];
    s16 id[2], unk14[2];
    f32 shotTime[2], shotSpeed[2], shotTurn[2], shotUnk30[2];
    s8 unk38[2], shots[2], hitsB[2];
    u8 pad3E[2];
    s8 hitsC[2];
    u8 pad42[32];
    s8 hitDirKind[2], sequence[2], statKind[2], react[2], reactS800[2], hitSound[2];
    u8 pad6E[6];
    f32 push[2], guardPush[2];
    s32 damage[2], guardDamage[2];
    s8 stocks[2], statLevel0[2], statLevel2[2], statLevel1[2], statLevel3[2], unk9E[2];
    f32 time[2];
    s32 healthPct[2], ki[2], valF[2], valE[2];
    u8 rest[56];
};
static_assert(sizeof(BtlSkillData) == kBtlSkillBytes);
static_assert(offsetof(BtlSkillData, hitsC) == 64 && offsetof(BtlSkillData, hitDirKind) == 98);
static_assert(offsetof(BtlSkillData, push) == 116 && offsetof(BtlSkillData, stocks) == 148);
static_assert(offsetof(BtlSkillData, time) == 160 && offsetof(BtlSkillData, valE) == 192);

// At binding: keeps in params (slots as BtlParamSlot) only the records that lie wholly inside the
// section of len bytes at block; clears the others and says so in one "qor:" line. Returns 1 when
// every record fits.
int BtlCharParam_CheckSection(int chara, GAddr block, u32 len, GAddr params[9]);

// A technique class's stage placements (one table per class 2..4, in the object's character file
// of that class): 35 stages of 5 entries x, y, z and yaw in degrees (f32 each).
constexpr u32 kBtlPlaceStages = 35, kBtlPlaceEntries = 5, kBtlPlaceEntryBytes = 16;
constexpr u32 kBtlPlaceTableBytes = kBtlPlaceStages * kBtlPlaceEntries * kBtlPlaceEntryBytes;
struct BtlPlaceEntry {
    f32 x, y, z, yawDeg;
};
static_assert(sizeof(BtlPlaceEntry) == kBtlPlaceEntryBytes);
// The placement table of a character file of `size` bytes (the file plus its word 3 with the low
// two bits cleared), or 0 with one "qor:" line when the file or the whole table leaves those bytes.
GAddr BtlCharParam_PlaceTable(int chara, int k, GAddr file, u32 size);

// The fighter's records (a zero record when it has none) and its character id (-1 none).
const BtlParamRec &BtlCharParam_Rec(BtlChar *chr);
const BtlMoveData &BtlCharParam_Move(BtlChar *chr);
const BtlSuperData &BtlCharParam_Super(BtlChar *chr);
const BtlSkillData &BtlCharParam_Skill(BtlChar *chr);
// Kind 0..12 (others read kind 0), attack id 0..162 (others read record 0).
const BtlKiBlastData &BtlCharParam_KiBlast(BtlChar *chr, int kind);
const BtlAtkRec &BtlCharParam_Atk(BtlChar *chr, int id);
int BtlCharParam_Chara(BtlChar *chr);

// ---- character parameters ----
int BtlParam_GetUnk0(BtlChar *chr);
int BtlParam_GetUnk2(BtlChar *chr);
int BtlParam_GetAuraKind(BtlChar *chr);
u32 BtlParam_GetFlags(BtlChar *chr);
int BtlParam_GetFlags2(BtlChar *chr);
u32 BtlParam_GetFlags3(BtlChar *chr);
int BtlParam_GetUnk1C(BtlChar *chr);
int BtlParam_GetUnk20(BtlChar *chr);
int BtlParam_GetUnk24(BtlChar *chr);
int BtlParam_GetGaugeB(BtlChar *chr);
int BtlParam_GetUnk40(BtlChar *chr);
int BtlParam_GetRecoverKiCost(BtlChar *chr);
int BtlParam_GetUnk5C(BtlChar *chr);
int BtlParam_GetUnk68(BtlChar *chr);
int BtlParam_GetUnk6C(BtlChar *chr);
f32 BtlParam_GetHitReactScale(BtlChar *chr);
int BtlParam_GetUnk70(BtlChar *chr);
int BtlParam_GetUnk72(BtlChar *chr);
int BtlParam_GetUnkAD(BtlChar *chr);
int BtlParam_TestUnkADBit(BtlChar *chr, int n);
int BtlParam_GetUnkC6(BtlChar *chr);
int BtlParam_GetUnkC8(BtlChar *chr);
// Indexed bytes; an index outside the array reads 0 (unk84, unk88, unk8A: element 0).
int BtlParam_GetUnk84(BtlChar *chr, int n);
int BtlParam_GetUnk88(BtlChar *chr, int n);
int BtlParam_GetUnk8A(BtlChar *chr, int n);
int BtlParam_GetUnk8F(BtlChar *chr, int n);
// Fusions 0..2 (partner m 0..3); others answer -1 (characters) or 0.
int BtlParam_GetCostAE(BtlChar *chr, int n);
int BtlParam_GetUnkB1(BtlChar *chr, int n);
int BtlParam_GetUnkB4(BtlChar *chr, int n);
int BtlParam_GetUnkB7(BtlChar *chr, int n);
int BtlParam_GetUnkBA(BtlChar *chr, int n, int m);
int BtlParam_GetCount80(BtlChar *chr);
int BtlParam_GetUnk82(BtlChar *chr);
int BtlParam_GetUnkAC(BtlChar *chr);
// Transformation slots 0..3; others answer -1 (character) or 0.
int Krv_ExtraTransformTarget(BtlChar *chr, int slot);
int BtlParam_GetSlotId(BtlChar *chr, int slot);
int BtlParam_GetSlotCost(BtlChar *chr, int slot);
int BtlParam_GetSlotA0(BtlChar *chr, int slot);
int BtlParam_GetSlotA4(BtlChar *chr, int slot);
int BtlParam_GetSlotA8(BtlChar *chr, int slot);
int BtlParam_CountSlots(BtlChar *chr);
int BtlParam_GetKiRegenLimit(BtlChar *chr);
int BtlParam_GetRateA(BtlChar *chr);
int BtlParam_GetRateB(BtlChar *chr);
int BtlParam_ScaleKiCharge(BtlChar *chr, int v);
int BtlParam_GetKiRegenRate(BtlChar *chr);
int BtlParam_GetKiRecoverRate(BtlChar *chr);
int BtlParam_GetKiDrain67(BtlChar *chr);
int BtlParam_GetAmountA(BtlChar *chr);
int BtlParam_GetAmountB(BtlChar *chr);
int BtlParam_GetBlastGainRate(BtlChar *chr);
// Max-power gauge steps a frame (30,000 full).
int BtlParam_GetStepA(BtlChar *chr);
int BtlParam_GetMaxPowerDrain(BtlChar *chr);
f32 BtlParam_GetChargeRateA(BtlChar *chr);
f32 BtlParam_GetChargeRateB(BtlChar *chr);
// How much of a blow the fighter takes (1.0 plain).
f32 BtlParam_GetDamageTakenScale(BtlChar *chr);
f32 BtlParam_GetGauge99CTime(BtlChar *chr);
f32 BtlParam_GetUnkC7Scale(BtlChar *chr);
int BtlParam_GetDashSound(BtlChar *chr);
int BtlParam_GetChargeStartSound(BtlChar *chr);
int BtlParam_GetChargeLoopSound(BtlChar *chr);
int BtlParam_GetMaxPowerSound(BtlChar *chr);
int BtlParam_CanFly(BtlChar *chr);
// Search type 0..9 of the active member (its costume's byte; a variant turns 2..4 into 7 or 8).
int BtlParam_GetType(BtlChar *chr);
f32 BtlParam_GetTypeValueA(BtlChar *chr);
f32 BtlParam_GetTypeValueB(BtlChar *chr);
f32 BtlParam_GetTypeValueC(BtlChar *chr);
int BtlParam_IsType2to4(BtlChar *chr);
int BtlParam_IsTypeSetA(BtlChar *chr);
int BtlParam_IsTypeSetB(BtlChar *chr);

// ---- movement (indices outside an array read 0) ----
f32 BtlMoveParam_GetSpeed(BtlChar *chr, int n);
f32 BtlMoveParam_GetAccel(BtlChar *chr, int n);
f32 BtlMoveParam_GetAngle58(BtlChar *chr);
f32 BtlMoveParam_GetHeight(BtlChar *chr, int n);
int BtlMoveParam_GetKiCost(BtlChar *chr, int n);
f32 BtlMoveParam_GetTurnRate(BtlChar *chr, int n);
f32 BtlMoveParam_GetTurnAccel(BtlChar *chr, int n);
f32 BtlMoveParam_GetTurnMax(BtlChar *chr, int n);
