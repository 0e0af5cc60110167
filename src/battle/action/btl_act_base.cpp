// Action ids and their classes, technique slot ids, the attack move records and the descriptor
// they fill, the small helpers the handlers share, and what the action code asks its neighbours.
#include <cstring>
#include <initializer_list>

#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_stat.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_private.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
constexpr f32 kSpeedDataScale = F32(0x41200000);   // 10: attack records keep speeds in tenths
constexpr f32 kRateDataScale = F32(0x3DCCCCCD);    // 0.1: and rates in tenths
constexpr f32 kAttack18Default = F32(0x41700000);  // 15
constexpr f32 kMinDist = F32(0x3C23D70A);          // 0.01: below this a distance is not divided by
constexpr f32 kMinFallSpeed = F32(0x3A83126F);     // 0.001: slower than this a fighter never lands
constexpr f32 kFrameUnit = F32(0x3C17B425);        // 0.009259258
constexpr f32 kQuarterPi = F32(0x3F490FDA);
constexpr f32 kTiny = F32(0x38D1B717);   // 0.0001
constexpr f32 kNever = F32(0x49742400);  // 1000000.0

// Battle lifetime: set when the common resource file is bound.
GAddr sAttackTable;

int DefaultPredicate(BtlChar *c, BtlPred id) { return BtlInput_TestAction(c, id, 1); }

// Gives the handlers one int-valued way to read every parameter, which a test can replace through
// the neighbour table. Getters that take no index ignore i.
int DefaultParam(BtlChar *c, ActParam w, int i) {
    switch (w) {
    case ActParam::Flags: return static_cast<int>(BtlParam_GetFlags(c));
    case ActParam::Flags2: return BtlParam_GetFlags2(c);
    case ActParam::Flags3: return BtlParam_GetFlags3(c);
    case ActParam::Unk0: return BtlParam_GetUnk0(c);
    case ActParam::CanFly: return BtlParam_CanFly(c);
    case ActParam::Unk84: return BtlParam_GetUnk84(c, i);
    case ActParam::Unk88: return BtlParam_GetUnk88(c, i);
    case ActParam::Unk8A: return BtlParam_GetUnk8A(c, i);
    case ActParam::Unk8F: return BtlParam_GetUnk8F(c, i);
    case ActParam::Count80: return BtlParam_GetCount80(c);
    case ActParam::AmountA: return BtlParam_GetAmountA(c);
    case ActParam::AmountB: return BtlParam_GetAmountB(c);
    case ActParam::GaugeB: return BtlParam_GetGaugeB(c);
    case ActParam::KiRegenLimit: return BtlParam_GetKiRegenLimit(c);
    case ActParam::KiRegenRate: return BtlParam_GetKiRegenRate(c);
    case ActParam::KiRecoverRate: return BtlParam_GetKiRecoverRate(c);
    case ActParam::BlastGainRate: return BtlParam_GetBlastGainRate(c);
    case ActParam::MaxPowerDrain: return BtlParam_GetMaxPowerDrain(c);
    case ActParam::UnkAC: return BtlParam_GetUnkAC(c);
    case ActParam::CountSlots: return BtlParam_CountSlots(c);
    case ActParam::SlotId: return BtlParam_GetSlotId(c, i);
    case ActParam::SlotCost: return BtlParam_GetSlotCost(c, i);
    case ActParam::SlotA0: return BtlParam_GetSlotA0(c, i);
    case ActParam::SlotA4: return BtlParam_GetSlotA4(c, i);
    case ActParam::SlotA8: return BtlParam_GetSlotA8(c, i);
    case ActParam::UnkADBit: return BtlParam_TestUnkADBit(c, i);
    case ActParam::UnkB1: return BtlParam_GetUnkB1(c, i);
    case ActParam::UnkB4: return BtlParam_GetUnkB4(c, i);
    case ActParam::UnkB7: return BtlParam_GetUnkB7(c, i);
    case ActParam::CostAE: return BtlParam_GetCostAE(c, i);
    // One index carries two: i = 6 reads entry 1, position 2.
    case ActParam::UnkBA: return BtlParam_GetUnkBA(c, i / 4, i % 4);
    case ActParam::SuperType: return BtlSuper_GetType(c, i);
    case ActParam::SuperKiCost: return BtlSuper_GetKiCost(c, i);
    case ActParam::SuperFlags: return static_cast<int>(BtlSuper_GetFlags(c, i));
    case ActParam::SkillSequence: return BtlSkill_GetSequence(c, i);
    case ActParam::SkillFlags: return static_cast<int>(BtlSkill_GetFlags(c, i));
    case ActParam::SkillBlastCost: return BtlSkill_GetBlastCost(c, i);
    case ActParam::SkillId: return BtlSkill_GetId(c, i);
    case ActParam::KiBlastCost: return BtlKiBlast_GetKiCostOf(c, i);
    case ActParam::ExtraTarget: return Krv_ExtraTransformTarget(c, i);
    // These two are floats handed over as their raw bits, so the reader must turn the bits back
    // into a float rather than convert the integer.
    case ActParam::SearchRateA: return static_cast<int>(BtlParam_GetTypeValueA(c).bits);
    case ActParam::SearchRateB: return static_cast<int>(BtlParam_GetTypeValueB(c).bits);
    case ActParam::Count: break;
    }
    return 0;
}

constexpr BtlActNeighbours kGame = {
    DefaultPredicate,
    DefaultParam,
    BtlParam_GetGauge99CTime,
    BtlMoveParam_GetSpeed,
    TagAssist_TakeTechnique,
    TagRelay_TakeAction,
    TagClash_BeginVanish,
    TagFusion_Local,
    TagFusion_Request,
    TagBattle_AllowsTransformation,
    BtlStage_HasMoon,
    BtlStage_GetTop,
    BtlStage_GetBottom,
    BtlCharApi_GetHeight,
    QorGameplay_SwiftCounter2Enabled,
    QorSwiftCounter2_Capture,
};
// Tests swap this pointer to replace the neighbours.
const BtlActNeighbours *sN = &kGame;

// A copy of record `index`: the table is file data and need not be aligned.
bool ReadRec(int index, BtlActAttackRec *out) {
    const BtlActAttackRec *r = BtlAct_GetAttackRec(index);
    if (!r) return false;
    std::memcpy(out, r, sizeof *out);
    return true;
}

// Whether the character has parameter skill bit n (0..31 flags 2, 32..63 flags 3).
bool HasSkillBit(BtlChar *c, int n) {
    // A negative number means no skill is needed. Numbers from 64 up also pass, while 35 tests bit
    // 3 of the third flag word.
    if (n < 0) return true;
    if (n < 32) return (UParam(c, ActParam::Flags2) >> n) & 1u;
    if (n < 64) return (UParam(c, ActParam::Flags3) >> (n - 32)) & 1u;
    return true;
}
}  // namespace

const BtlActNeighbours &BtlAct_N() { return *sN; }
// Only the pointer is kept, so a test's table must outlive its use; null brings the game's own
// table back.
void BtlAct_SetNeighboursForTest(const BtlActNeighbours *n) { sN = n ? n : &kGame; }

// Writes up to three ids from queue position 0 and returns how many. The first end id stops it, so
// (a, end, d) writes only a.
int act::Queue(BtlChar *c, BtlActId a, BtlActId b, BtlActId d) {
    const BtlActId ids[3] = {a, b, d};
    int n = 0;
    for (BtlActId id : ids) {
        if (id == kActQueueEnd) break;
        BtlAct_SetQueue(c, n++, id);
    }
    return n;
}

u32 act::AnimFlags(BtlChar *c) { return BtlAnim_GetFlags(c->anim.cur); }
int act::Mode() { return Battle_GetMode(); }

// ---- ids and classes ----

int BtlAct_IsAttackId(int id) { return id >= 0x070 && id <= 0x0AD; }
int BtlAct_IsTechniqueId(int id) { return id >= 0x105 && id <= 0x132; }

// Maps an action id back to the slot it was started from: 0 and 1 for skills, 2 to 4 for
// techniques, -1 for anything else.
int BtlAct_GetIdClass(int id) {
    if (id == 0x105) return 4;
    if (id == 0x0FD || id == 0x0FF || id == 0x101) return 0;
    if (id == 0x0FE || id == 0x100 || id == 0x102) return 1;
    // The ids run in groups of three, one per slot: 0x106, 0x107 and 0x108 give 2, 3 and 4, then
    // 0x109 gives 2 again.
    if (id >= 0x106 && id <= 0x13B) return (id - 0x106) % 3 + 2;
    return -1;
}
int BtlAct_GetCurrentClass(BtlChar *chr) { return BtlAct_GetIdClass(chr->act.current); }
int BtlAct_GetPrevClass(BtlChar *chr) { return BtlAct_GetIdClass(chr->act.prev); }

// Each base is chosen so that adding a slot of 2 to 4 lands on an id whose class is that slot.
// Type 2 with slot 3 gives 269 + 3 = 272, or 0x110, and BtlAct_GetIdClass returns 3 for it. A new
// base must keep this remainder by three.
int BtlAct_GetTechniqueAction(BtlChar *chr, int slot) {
    int base;
    switch (Param(chr, ActParam::SuperType, slot)) {
    case 1: base = 266; break;
    case 2: base = 269; break;
    case 3: base = 272; break;
    case 4:
    case 5: base = 281; break;
    case 6: base = 284; break;
    case 8: base = 290; break;
    case 9: base = 263; break;
    case 10: base = 287; break;
    default: base = 260; break;
    }
    return slot + base;
}

int BtlAct_GetSkillAction(BtlChar *chr, int slot) {
    const int q = Param(chr, ActParam::SkillSequence, slot);
    // Each sequence owns two ids, one per skill slot: sequence 1 with slot 1 gives 0x100. A
    // sequence outside 0 to 2 falls back to the first pair.
    return q >= 0 && q <= 2 ? 0x0FD + 2 * q + slot : 0x0FD + slot;
}

// ---- what the character API and the self-tests read of the action code ----

// No field of the fighter record is named as a blind counter: no fighter is ever blinded.
constexpr int kBtlBlindFramesNone = 0;
int BtlAct_GetBlindFrames(BtlChar *) { return kBtlBlindFramesNone; }
// The frames-to-reach word the shot and super code keep (negative: none).
int BtlAct_GetProgressWord(BtlChar *chr) { return chr ? chr->unk1294 : -1; }
f32 BtlAct_GetDashFactor(BtlChar *chr) { return chr ? chr->pose.unkAC : kOne; }
// The swift counter raises the active member's third stat bonus.
int BtlAct_GetCounterTally(BtlChar *chr) {
    const BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    return m ? m->bonus[2] : 0;
}

// ---- attack move records and the descriptor ----

void BtlAct_SetAttackTable(GAddr first) { sAttackTable = first; }
GAddr BtlAct_GetAttackTable() { return sAttackTable; }

const BtlActAttackRec *BtlAct_GetAttackRec(int index) {
    // Null covers both an unbound table and an index outside it, so callers can pass follow-up
    // numbers straight from a record.
    if (!sAttackTable || index < 0 || index >= kBtlActAttackRecs) return nullptr;
    return Port_Ptr<const BtlActAttackRec>(sAttackTable + static_cast<GAddr>(index * sizeof(BtlActAttackRec)));
}

int BtlAct_GetAttackActionId(int action) {
    const BtlChars *h = BtlChar_Header();
    // The id test also keeps the row offset below from going negative, as rows are counted from
    // action 0x070.
    if (!h || !h->attackActions || !BtlAct_IsAttackId(action)) return -1;
    const GAddr row = h->attackActions + static_cast<GAddr>(action - 0x070) * kBtlAttackRowBytes;
    const u8 id = Port_Ptr<const u8>(row)[kBtlAtkActionIdAt];
    // 0xFF in the table marks an action without an attack.
    return id == 0xFF ? -1 : id;
}

int BtlAct_TestAttackSkill(BtlChar *chr, int index) {
    BtlActAttackRec r;
    if (!ReadRec(index, &r)) return 0;
    return HasSkillBit(chr, r.needSkill);
}

// Fills nextAttack from the record of an attack action; the running attack changes only when
// BtlAct_LatchAttack copies it over. An id outside the attack range or without a record leaves
// everything as it was, attackId included.
void BtlAct_PrepareAttack(BtlChar *chr, int id) {
    BtlActAttackRec r;
    if (!BtlAct_IsAttackId(id) || !ReadRec(id - 0x070, &r)) return;
    BtlActAttack &a = chr->nextAttack;
    a.motion = static_cast<s16>(r.motion);
    // A record with two or more parts takes its second motion two entries after the first, so
    // motion 100 pairs with 102. A single part has none, marked -1.
    a.motion2 = r.parts >= 2 ? static_cast<s16>(r.motion + 2) : s16{-1};
    a.parts = r.parts > 1 ? r.parts : s8{1};
    a.flags = r.flags;
    // A stored 12 becomes 12 * 10 * 0.009259258, about 1.11.
    a.speed = f32::fromInt(r.unk0) * kSpeedDataScale * kFrameUnit;
    a.level = r.leadIn;
    // A stored 15 gives a rate of 1.5; zero or less means the plain rate of 1.
    a.rate = r.unkC > 0 ? f32::fromInt(r.unkC) * kRateDataScale : kOne;
    a.cancelAt = r.unk8;
    a.attack18 = kZero;
    a.chained = 0;
    // A negative cutAlt leaves only cut. Otherwise flag 0x20 chooses by the camera side, cut when
    // it is negative and cutAlt when not, and without that flag BtlChar_FrameMod(2) decides, with
    // 0 giving cutAlt.
    if (r.cutAlt < 0) a.cut = r.cut;
    else if (r.flags & 0x20) a.cut = chr->cam.side < kZero ? r.cut : r.cutAlt;
    else a.cut = BtlChar_FrameMod(2) == 0 ? r.cutAlt : r.cut;
    // The alternative follow-ups are considered only at max power and while
    // BtlChar_TestMemberUnk70 is false.
    if (!MaxPower(chr) || BtlChar_TestMemberUnk70(chr)) {
        a.follow[0] = r.follow[0], a.follow[1] = r.follow[1];
    } else {
        for (int k = 0; k < 2; ++k) {
            // A follow-up outside the table names no record and keeps its plain entry.
            BtlActAttackRec alt;
            // Each follow-up is decided on its own, so one may be the alternative while the other
            // stays plain. The skill tested is the one the alternative's own record asks for.
            const bool ok = ReadRec(r.followAlt[k], &alt) && HasSkillBit(chr, alt.needSkill);
            a.follow[k] = ok ? r.followAlt[k] : r.follow[k];
        }
    }
    chr->attackId = id;
}

// Puts nextAttack into its empty state, where -1 marks no motion, cut or follow-up. Parts is 0
// here, while a prepared attack has at least 1.
void BtlAct_ResetAttack(BtlChar *chr) {
    BtlActAttack &a = chr->nextAttack;
    a.flags = 0;
    a.motion = a.motion2 = -1;
    a.parts = 0;
    a.level = 0;
    a.cut = -1;
    a.follow[0] = a.follow[1] = -1;
    a.rate = a.cancelAt = kOne;
    a.attack18 = kAttack18Default;
    a.speed = kZero;
    a.chained = 0;
}

// The whole descriptor is copied, so preparing the next attack afterwards does not disturb the one
// being carried out.
void BtlAct_LatchAttack(BtlChar *chr) { chr->attack = chr->nextAttack; }

// ---- helpers ----

f32 BtlAct_GetGroundY(BtlChar *chr) { return chr->pose.ground.y; }
// The y axis grows downwards, so the height is ground minus position: ground 0 and y = -12 give
// 12.
f32 BtlAct_GetHeight(BtlChar *chr) { return chr->pose.ground.y - chr->pose.pos.y; }

// Gives 0 at the ground and 1 at the ceiling level, both shifted by half the fighter's height.
// With half = 10, stage bottom 0, ground 0 and stage top -200, g is 0 and top is -190, so y = -95
// gives 0.5. The result is not clamped.
f32 BtlAct_GetHeightRatio(BtlChar *chr) {
    const f32 half = sN->charaHeight(chr->objId) * kHalf;
    const f32 low = half + sN->stageBottom();
    // The smaller y is the higher level, so ground lying below the shifted stage bottom does not
    // stretch the range.
    const f32 g = low < chr->pose.ground.y ? low : chr->pose.ground.y;
    const f32 top = sN->stageTop() + half;
    // A ground level with the stage's top gives 0, not a division by zero.
    if (g - top == kZero) return kZero;
    return (g - chr->pose.pos.y) / (g - top);
}

f32 BtlAct_GetFramesToGround(BtlChar *chr) {
    if (Flag(chr, BtlFlag::OnGround)) return kZero;
    // Positive y movement is downwards. Rising, hovering and very slow falling give kNever, which
    // also keeps the division below away from zero. This comes before the height test, so a
    // fighter below the ground who is not falling still gets kNever.
    if (chr->pose.move.y < kMinFallSpeed) return kNever;
    const f32 h = chr->pose.ground.y - chr->pose.pos.y;
    if (h < kZero) return kZero;
    // At the present speed, 30 units above the ground falling 2 per frame gives 15 frames.
    return h / chr->pose.move.y;
}

f32 BtlAct_GetRotYRelCam(BtlChar *chr) { return BtlUtil_WrapAngle(chr->pose.rot.y - chr->cam.yaw); }
f32 BtlAct_GetFacingRelCam(BtlChar *chr) { return BtlUtil_WrapAngle(chr->pose.yaw - chr->cam.yaw); }
f32 BtlAct_GetVelDirRelCam(BtlChar *chr) {
    // Taking x before z makes yaw 0 point along +z, the same convention BtlAct_PushAngle uses.
    return BtlUtil_WrapAngle(Port_atan2f(chr->pose.dir.x, chr->pose.dir.z) - chr->cam.yaw);
}

// Slows a locked-on fighter inside range, less the more directly the movement lies along the line
// to the opponent. With speed 10, range 100 and distance 50, moving straight along the line keeps
// 10, moving across it gives 5, and a cosine of 0.5 gives 7.5.
f32 BtlAct_ScaleSpeedByApproach(BtlChar *chr, f32 speed, f32 range) {
    if (!LockedOn(chr)) return speed;
    Vec4 d;
    BtlOpp_GetDelta(chr, &d);
    d.y = kZero;
    f32 len = BtlUtil_LengthXZ(&d);
    // The floor keeps the later division by the distance away from zero.
    if (len < kMinDist) len = kMinDist;
    if (len >= range) return speed;
    Vec4 n = chr->pose.dir;
    n.y = kZero;
    const f32 nl = BtlUtil_LengthXZ(&n);
    f32 c = kZero;
    // The absolute value treats moving away like moving closer. Without any horizontal direction c
    // stays 0 and distance alone sets the speed.
    if (nl > kZero) c = Port_fabsf((n.x * d.x + n.z * d.z) / nl) / len;
    return speed * c + len / range * (speed * (kOne - c));
}

f32 BtlAct_ScaleSpeedByDist(BtlChar *chr, f32 speed, f32 factor, f32 frames) {
    if (!LockedOn(chr)) return speed;
    const f32 a = speed * frames;
    const f32 b = factor * BtlOpp_GetDistanceXZ(chr);
    // Reduces the speed when the travel over the given frames would exceed the scaled distance.
    // Speed 4 over 10 frames covers 40, so a scaled distance of 20 halves it to 2. The second test
    // avoids dividing by a tiny travel.
    if (b < a && a > kMinDist) return speed * (b / a);
    return speed;
}

void BtlAct_SetPitchMotion(BtlChar *chr, int upMotion, int downMotion, int recalculate) {
    // Without a lock the pitch is cleared and neither motion is started.
    if (!LockedOn(chr)) {
        chr->pitch = kZero;
        return;
    }
    // When this is zero, the pitch from an earlier call is used again.
    if (recalculate) {
        Vec4 a, b;
        BtlOpp_GetNodePos(chr, 17, &b);
        BtlCharApi_GetNodePos(chr->objId, 17, &a);
        Vec4 v{b.x - a.x, b.y - a.y, b.z - a.z, kZero};
        const f32 l = Port_sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
        // Only y is divided by the length, since the arcsine needs nothing else. If the two nodes
        // nearly coincide, the tiny y is used as it is.
        if (l > kTiny) v.y = v.y / l;
        // The sign is turned because y grows downwards, so an opponent higher up gives a positive
        // pitch and selects upMotion. The clamp keeps rounding from pushing the arcsine out of its
        // domain.
        chr->pitch = -Port_asinf(BtlUtil_ClampF(v.y, kMinusOne, kOne));
    }
    // Full strength is reached at 45 degrees; a pitch of 22.5 degrees gives 0.5.
    const f32 w = BtlUtil_ClampF(chr->pitch / kQuarterPi, kMinusOne, kOne);
    if (w < kZero) {
        BtlAnim_SetUnkC8C(chr, -w);
        BtlAnim_PlaySub(chr, downMotion);
    } else {
        BtlAnim_SetUnkC8C(chr, w);
        BtlAnim_PlaySub(chr, upMotion);
    }
}

int BtlAct_IsAirMotion(BtlChar *chr, int useReaction) {
    // The sources are asked in order of priority: the forcing flags first, with on beating off,
    // then the reaction if the caller wants it, and last bit 15 of the current animation's flags.
    if (Flag(chr, BtlFlag::AirMotionOn)) return 1;
    if (Flag(chr, BtlFlag::AirMotionOff)) return 0;
    if (useReaction && chr->react.reaction != 1) return chr->react.back != 0;
    return (AnimFlags(chr) >> 15) & 1u;
}

void BtlAct_PushAngle(BtlChar *chr, f32 yaw, f32 speed, f32 arg) {
    BtlObj *o = BtlChar_GetObj(chr);
    if (!o) return;
    const Vec4 v{speed * Port_sinf(yaw), kZero, speed * Port_cosf(yaw), kZero};
    BtlObj_AddPush(o, &v, arg);
}

void BtlAct_PushDir(BtlChar *chr, const Vec4 *dir, f32 speed, f32 arg) {
    const f32 l = Port_sqrtf(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);
    // A direction this short has no usable heading, so no push is added.
    if (l < kTiny) return;
    BtlObj *o = BtlChar_GetObj(chr);
    if (!o) return;
    // One factor both normalises and scales: direction (0, 0, 4) with speed 8 gives 2, and so a
    // push of 8 along z.
    const f32 s = speed / l;
    const Vec4 v{dir->x * s, dir->y * s, dir->z * s, kZero};
    BtlObj_AddPush(o, &v, arg);
}

void BtlAct_SetObjUnk(BtlChar *chr, f32 a, f32 b) {
    if (BtlObj *o = BtlChar_GetObj(chr)) BtlObj_AddSway(o, a, b);
}

// Six runs of five motions each hold levels 0 to 4: motion 291 lies in the run from 289 and gives
// 2. A motion outside the runs gives 0, the same as the first of a run.
int BtlAct_GetMotionLevel(BtlChar *, int motion) {
    for (int start : {284, 289, 318, 323, 352, 357})
        if (motion >= start && motion < start + 5) return motion - start;
    return 0;
}

int BtlAct_TestPoweredSkill(BtlChar *chr, int mask) {
    // Any one bit of the mask is enough, but only at max power.
    return MaxPower(chr) && (UParam(chr, ActParam::Flags3) & static_cast<u32>(mask)) != 0;
}

void BtlAct_PrepareSwitch(BtlChar *chr) {
    const int t = BtlMember_GetSwitchTarget(chr);
    BtlMember *m = BtlMember_Get(chr, t);
    // With no member to switch to, the earlier switch fields stay as they are.
    if (!m) return;
    chr->switchMember = t;
    chr->switchChara = m->chara;
    chr->switchCostume = m->costume;
    chr->switchVariant = m->gauge.variant;
    // In the common form animation, alternate and voice use character 86, while switchChara keeps
    // the member's own.
    const int sub = m->gauge.commonForm ? 86 : m->chara;
    chr->switchAnimChara = chr->switchAltChara = chr->switchVoiceChara = sub;
}

namespace {
// Overwrites the form request as a whole, so nothing from an earlier request is carried over; -1
// marks the fields left without a choice.
void SetForm(BtlChar *chr, int chara, int costume, int variant) {
    BtlForm &f = chr->form;
    f.index = -1;
    f.chara = chara;
    f.costume = costume;
    f.cost = 0;
    f.kind = 0;
    f.variant = variant;
    f.animChara = f.altChara = f.voiceChara = -1;
    f.objId = -1;
    f.objCostume = 0;
    f.partner = -1;
}
}  // namespace

void BtlAct_SetFormCurrent(BtlChar *chr) {
    const BtlMember *m = BtlChar_ActiveMember(chr);
    SetForm(chr, m->chara, m->costume, 1);
}

void BtlAct_SetFormRandom(BtlChar *chr) {
    static constexpr int kPick[6][2] = {{1, 0}, {13, 2}, {25, 1}, {29, 1}, {24, 0}, {89, 0}};
    // Each row is a character and a costume, so a result of 2 gives character 25 in costume 1.
    const int i = BtlChar_FrameMod(6);
    SetForm(chr, kPick[i][0], kPick[i][1], 0);
}

void BtlAct_CountAndMarkOpponent(BtlChar *chr) {
    // The count is the blow and exchange score the clash decisions compare, not the struggle power.
    chr->clashCountB += 1;
    // The count rises even when there is no opponent to mark.
    if (BtlChar *o = BtlOpp_Get(chr)) o->combo.newHit = 1;
}

void BtlAct_EndFlag98(BtlChar *chr) {
    // Leaving early when the state is off means a repeated call does not reset the colour or end
    // the stat effect a second time.
    if (!Flag(chr, BtlFlag::PoweredState)) return;
    BtlChar_ClearFlag(chr, BtlFlag::PoweredState);
    // The colour change needs an object; the stat effect is ended with or without one.
    if (BtlObj *o = BtlChar_GetObj(chr)) BtlObj_SetColorMode(o, 2, 1);
    BtlStat_EndKind4(chr);
}

void BtlAct_ApplyFlag94(BtlChar *chr) {
    if (Flag(chr, BtlFlag::TurnOnEntry)) BtlMove_SetHeading(chr, chr->react.turnYaw, chr->react.turnPitch);
}

s32 *BtlAct_UseWord(BtlChar *chr, int member, int slot) {
    if (member < 0 || member >= kBtlMembers || slot < 0 || slot > 4) return nullptr;
    // The use counts are treated as one flat run of words, five per member: member 2 with slot 3
    // is word 13. An index out of range gives null, which the caller must check.
    return reinterpret_cast<s32 *>(chr->memberUse) + member * 5 + slot;
}
// Returns a reference, so callers change the fighter's own field through it.
s32 &BtlAct_TimerFE4(BtlChar *chr) { return chr->react.react40; }

void BtlAct_ResetForTest() {
    // With the table unbound, record lookups give null until BtlAct_SetAttackTable is called
    // again.
    sAttackTable = 0;
    sN = &kGame;
}
