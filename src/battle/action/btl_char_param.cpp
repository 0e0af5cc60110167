// The character parameter section read in place: record views, the binding check, the character
// parameter getters and the movement getters.
#include "battle/action/btl_char_param.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "battle/object/btl_obj.h"
#include "battle/object/krv_balance.h"
#include "btl_tech_private.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/online/replay_clip.h"

namespace {
// What a fighter without an object or a record reads: every field 0.
alignas(16) const u8 kZeros[kBtlSuperBytes] = {};

// Together with kMoveDataScale, one unit of table speed becomes about 0.0926. A table value of 400
// therefore lands on kSpeedCap, about 37.04.
constexpr f32 kSpeedUnit = F32(0x3C17B425);  // 0.009259258
constexpr f32 kMoveDataScale = F32(0x41200000);  // 10: the move table keeps speeds and heights in tenths
constexpr f32 kDataFps = F32(0x41F00000);        // 30: the data counts times in 30ths of a second
constexpr f32 kPerFrame = F32(0x3D088888);  // 0.03333333
constexpr f32 kSpeedCap = F32(0x421425EC);  // 37.037033
constexpr f32 kChargeBoostScale = F32(0x3F999999);     // 1.1999999
constexpr f32 kGaugeTimeBoostScale = F32(0x3F999999);  // 1.1999999

// A null fighter, a missing object and an unbound slot all end at kZeros, so the getters need no
// checks of their own. Callers compare the result with kZeros to tell a missing table from a real
// one. A single record of any table must fit in kBtlSuperBytes.
const u8 *Table(BtlChar *chr, int slot) {
    BtlObj *o = chr ? BtlChar_GetObj(chr) : nullptr;
    GAddr a = o ? o->tbl.params[slot] : 0;
    return a ? Port_Ptr<u8>(a) : kZeros;
}
const BtlParamRec &P(BtlChar *chr) { return BtlCharParam_Rec(chr); }
int Chara(BtlChar *chr) { return BtlCharParam_Chara(chr); }
// The result is dereferenced without a check, so KrvBalance_RuleNow has to give a rule for every
// id passed in, including the -1 of a fighter without an object.
const KrvBalanceRule &Rule(BtlChar *chr) { return *KrvBalance_RuleNow(Chara(chr)); }
bool Online() { return KrvBalance_OnlineNow() != 0; }
bool Has(BtlChar *chr, int n) { return chr && BtlMember_HasAbility(chr, n); }
int Costume(BtlChar *chr) {
    BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    return m ? m->costume : 0;
}
int Variant(BtlChar *chr) {
    BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    return m ? m->gauge.variant : 0;
}
bool In(int c, std::initializer_list<int> l) {
    for (int v : l)
        if (c == v) return true;
    return false;
}
// Accepts 0 up to count - 1; the getters rely on it before indexing a record array.
bool Valid(int n, int count) { return n >= 0 && n < count; }
f32 Radians(f32 deg) { return deg * kMathfPi / kDegHalfTurn; }
}  // namespace

// ---- the action code's answers ----

namespace {
// Process lifetime: the answers tests put in place (null: the action code's).
const BtlTechNeighbours *sNeighbours = nullptr;
}  // namespace
// Keeps the pointer, not a copy, so the struct must outlive its use. Null restores the action
// code. A struct may fill in only some functions, since each wrapper below falls back by itself.
void BtlTech_SetNeighboursForTest(const BtlTechNeighbours *n) { sNeighbours = n; }
int BtlTech_PoweredSkill(BtlChar *chr, int mask) {
    return sNeighbours && sNeighbours->poweredSkill ? sNeighbours->poweredSkill(chr, mask)
                                                    : BtlAct_TestPoweredSkill(chr, mask);
}
int BtlTech_AttackActionId(int action) {
    return sNeighbours && sNeighbours->attackActionId ? sNeighbours->attackActionId(action)
                                                      : BtlAct_GetAttackActionId(action);
}
f32 BtlTech_DashFactor(BtlChar *chr) {
    return sNeighbours && sNeighbours->dashFactor ? sNeighbours->dashFactor(chr) : BtlAct_GetDashFactor(chr);
}

// ---- section and records ----

int BtlCharParam_CheckSection(int chara, GAddr block, u32 len, GAddr params[9]) {
    struct Span {
        int slot;
        u32 at, bytes;
        const char *name;
    };
    // The ki blast and attack entries cover their whole arrays. If the section ends inside the
    // last attack record, the entire attack table is dropped, not just that record.
    static const Span kSpans[] = {
        {kSlotMove, kBtlMoveAt, kBtlMoveBytes, "movement"},
        {kSlotKiBlast, kBtlKiBlastAt, kBtlKiBlastBytes * kBtlKiBlastKinds, "ki blast"},
        {kSlotSuper, kBtlSuperAt, kBtlSuperBytes, "super"},
        {kSlotSkill, kBtlSkillAt, kBtlSkillBytes, "skill"},
        {kSlotParam, kBtlParamAt, kBtlParamRecBytes, "parameter"},
        {kSlotAtk, kBtlAtkAt, kBtlAtkBytes * kBtlAtkCount, "attack"},
    };
    // Without a block there is nothing to measure, so the bindings are left as they are and the
    // check passes.
    if (!block) return 1;
    char dropped[96] = "";
    int n = 0;
    for (const Span &s : kSpans) {
        // A table that ends exactly at the section's length still fits.
        if (!params[s.slot] || s.at + s.bytes <= len) continue;
        // Clearing the binding sends later reads to kZeros, so the fighter reads zeros instead of
        // memory past the section.
        params[s.slot] = 0;
        // n adds up the written lengths and is taken from the buffer size as an unsigned value, so
        // the joined names must stay under 96 characters. All six come to 51.
        n += snprintf(dropped + n, sizeof dropped - static_cast<size_t>(n), "%s%s", n ? ", " : "", s.name);
    }
    if (!n) return 1;
    Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
             "qor: character %d: its parameter section (%u bytes) is short; its %s records are not read\n", chara, len,
             dropped);
    return 0;
}

GAddr BtlCharParam_PlaceTable(int chara, int k, GAddr file, u32 size) {
    if (!file) return 0;
    // The table's offset is stored in bytes 12 to 15, so a shorter file can't hold it.
    if (size >= 16) {
        u32 off;
        memcpy(&off, Port_Ptr<u8>(file) + 12, 4);
        // Rounds the offset down to a multiple of 4, so 0x43 becomes 0x40.
        off &= ~3u;
        // The offset is compared with the size first, because size - off is unsigned and would
        // wrap to a huge value for an offset past the end.
        if (off <= size && size - off >= kBtlPlaceTableBytes) return file + off;
    }
    // A negative character id means the file belongs to the battle itself and only changes the
    // message. Both cases return 0, as an absent file does without a message.
    if (chara >= 0)
        Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                 "qor: character %d: its placement file %d (%u bytes) does not hold its table; no placements\n", chara,
                 k, size);
    else
        Port_Log(LogArea::Battle, LogLevel::Warn, LogStream::Err,
                 "qor: battle: a placement file %d (%u bytes) does not hold its table; no placements\n", k, size);
    return 0;
}

// These views point straight into the loaded section. Nothing is copied, so a reference must not
// be kept after the section goes away.
const BtlParamRec &BtlCharParam_Rec(BtlChar *chr) { return *reinterpret_cast<const BtlParamRec *>(Table(chr, kSlotParam)); }
const BtlMoveData &BtlCharParam_Move(BtlChar *chr) { return *reinterpret_cast<const BtlMoveData *>(Table(chr, kSlotMove)); }
const BtlSuperData &BtlCharParam_Super(BtlChar *chr) {
    return *reinterpret_cast<const BtlSuperData *>(Table(chr, kSlotSuper));
}
const BtlSkillData &BtlCharParam_Skill(BtlChar *chr) {
    return *reinterpret_cast<const BtlSkillData *>(Table(chr, kSlotSkill));
}
const BtlKiBlastData &BtlCharParam_KiBlast(BtlChar *chr, int kind) {
    const u8 *t = Table(chr, kSlotKiBlast);
    // kZeros holds no array of ki blast records, so the index must drop to 0 there. With a real
    // table a bad kind reads record 0, not zeros.
    if (t == kZeros || !Valid(kind, kBtlKiBlastKinds)) kind = 0;
    return *reinterpret_cast<const BtlKiBlastData *>(t + kBtlKiBlastBytes * static_cast<u32>(kind));
}
const BtlAtkRec &BtlCharParam_Atk(BtlChar *chr, int id) {
    const u8 *t = Table(chr, kSlotAtk);
    // Same rule as for ki blasts: a bad id, such as the -1 of no attack, reads attack 0 of a real
    // table, so callers must test the id themselves if that matters.
    if (t == kZeros || !Valid(id, kBtlAtkCount)) id = 0;
    return *reinterpret_cast<const BtlAtkRec *>(t + kBtlAtkBytes * static_cast<u32>(id));
}
int BtlCharParam_Chara(BtlChar *chr) {
    BtlObj *o = chr ? BtlChar_GetObj(chr) : nullptr;
    return o ? o->chara : -1;
}

// ---- simple fields ----

int BtlParam_GetUnk0(BtlChar *chr) { return P(chr).unk0; }
int BtlParam_GetUnk2(BtlChar *chr) { return P(chr).unk2; }
int BtlParam_GetUnk1C(BtlChar *chr) { return P(chr).unk1C; }
int BtlParam_GetUnk20(BtlChar *chr) { return P(chr).unk20; }
int BtlParam_GetUnk24(BtlChar *chr) { return P(chr).unk24; }
int BtlParam_GetGaugeB(BtlChar *chr) { return P(chr).kiRecoverGoal; }
int BtlParam_GetUnk40(BtlChar *chr) { return P(chr).unk40; }
int BtlParam_GetRecoverKiCost(BtlChar *chr) { return P(chr).recoverKiCost; }
int BtlParam_GetUnk5C(BtlChar *chr) { return P(chr).unk5C; }
int BtlParam_GetUnk68(BtlChar *chr) { return P(chr).unk68; }
int BtlParam_GetUnk6C(BtlChar *chr) { return P(chr).unk6C; }
f32 BtlParam_GetHitReactScale(BtlChar *chr) { return P(chr).hitReactScale; }
int BtlParam_GetUnk70(BtlChar *chr) { return P(chr).unk70; }
int BtlParam_GetUnk72(BtlChar *chr) { return P(chr).unk72; }
int BtlParam_GetUnkAD(BtlChar *chr) { return P(chr).unkAD; }
// n counts from bit 4, so 0 to 3 read bits 4 to 7. The range test is on the final bit number,
// which also lets -4 to -1 read bits 0 to 3.
int BtlParam_TestUnkADBit(BtlChar *chr, int n) { return Valid(4 + n, 8) ? (P(chr).unkAD >> (4 + n)) & 1 : 0; }
int BtlParam_GetUnkC6(BtlChar *chr) { return P(chr).unkC6; }
int BtlParam_GetUnkC8(BtlChar *chr) { return P(chr).unkC8; }
// A bad index reads element 0 here and in the next getter, while the getters after them return a
// fixed 0 or -1.
int BtlParam_GetUnk84(BtlChar *chr, int n) { return P(chr).unk84[Valid(n, 4) ? n : 0]; }
int BtlParam_GetUnk88(BtlChar *chr, int n) { return P(chr).unk88[Valid(n, 2) ? n : 0]; }
int BtlParam_GetUnk8F(BtlChar *chr, int n) { return Valid(n, 9) ? P(chr).unk8F[n] : 0; }
// The record stores the cost in units of 100000, so 3 means 300000.
int BtlParam_GetCostAE(BtlChar *chr, int n) { return Valid(n, 3) ? P(chr).fusionCost[n] * 100000 : 0; }
int BtlParam_GetUnkB1(BtlChar *chr, int n) { return Valid(n, 3) ? P(chr).fusionSeq[n] : 0; }
int BtlParam_GetUnkB4(BtlChar *chr, int n) { return Valid(n, 3) ? P(chr).fusionResult[n] : -1; }
int BtlParam_GetUnkB7(BtlChar *chr, int n) { return Valid(n, 3) ? P(chr).fusionB7[n] : 0; }
int BtlParam_GetUnkBA(BtlChar *chr, int n, int m) {
    return Valid(n, 3) && Valid(m, 4) ? P(chr).fusionPartner[n][m] : -1;
}

// ---- flags and kinds ----

u32 BtlParam_GetFlags(BtlChar *chr) {
    u32 f = P(chr).flags;
    int c = Chara(chr);
    // The hit pass reads bit 0x4 as an armour point and as the condition for its ki cost, so a
    // fighter listed here loses both. Reading the raw record flags elsewhere would bypass this.
    if (P(chr).unk2 == 4 || In(c, {131, 132, 133, 188, 189, 190, 209}) || Rule(chr).noArmor) f &= ~0x4u;
    return f;
}
int BtlParam_GetFlags2(BtlChar *chr) {
    u32 f = P(chr).flags2;
    if (Rule(chr).classFlags & 0x4) f |= 0x2000;
    return static_cast<int>(f);
}
u32 BtlParam_GetFlags3(BtlChar *chr) {
    u32 f = P(chr).flags3;
    if (Chara(chr) == 6 && Online()) f &= ~0x40u;
    return f;
}
int BtlParam_GetAuraKind(BtlChar *chr) {
    // The position in this list is the aura kind, and the first ability found wins. Ability 116
    // holds place 7, so 84 gives 8. The loop's 11 must match the length of the list.
    static const u8 kAbilities[] = {77, 78, 79, 80, 81, 82, 83, 116, 84, 85, 86};
    for (int i = 0; i < 11; ++i)
        if (Has(chr, kAbilities[i])) return i;
    return P(chr).auraKind;
}
int BtlParam_GetCount80(BtlChar *chr) {
    int b = Rule(chr).shots, raw = P(chr).blastLimitA;
    int c = b ? b : raw;
    // Online, a count from 2 to 5 is raised to 6 unless the rule has class flags. This comes
    // before the ability cuts: a record count of 3 with ability 17 gives 6 - 3 = 3.
    if (Online() && c >= 2 && c <= 5 && !Rule(chr).classFlags) c = 6;
    if (Has(chr, 17)) c -= 3;
    else if (Has(chr, 16)) c -= 2;
    else if (Has(chr, 15)) c -= 1;
    // Keeps the ability cuts from using up a limit that was positive: 2 with ability 17 would be
    // -1 and becomes 1.
    if ((b > 0 || raw > 0) && c < 1) c = 1;
    return c;
}
int BtlParam_GetUnk82(BtlChar *chr) {
    int g = Rule(chr).guardShots;
    return g ? g : P(chr).blastLimitB;
}
int BtlParam_GetUnk8A(BtlChar *chr, int n) {
    int v = P(chr).unk8A[Valid(n, 5) ? n : 0];
    // Bit 0 is masked out for entry 3 in every mode and for the other entries only online.
    if (n == 3 || Online()) v &= ~1;
    return v;
}
int BtlParam_GetUnkAC(BtlChar *chr) {
    int c = Chara(chr);
    // Outside ranked play these are the characters whose slot 0 is filled by
    // Krv_ExtraTransformTarget, so both conditions need to change together.
    if (!Port_RankedActive() && (c == 64 || ((c == 76 || c == 151) && (Costume(chr) == 0 || Costume(chr) == 1))))
        return 0;
    return P(chr).transDefault;
}

// ---- transformation slots ----

int Krv_ExtraTransformTarget(BtlChar *chr, int slot) {
    // Returns the character a slot leads to beyond the record's own table, or -1 to use the
    // record. The slot getters below ask here first, so target, cost and kind stay in step.
    if (Port_RankedActive() || !chr) return -1;
    int c = Chara(chr);
    if (c == 3 && (slot == 2 || slot == 3)) {
        BtlMember *m = BtlChar_ActiveMember(chr);
        s64 h = m ? m->gauge.health : 0, max = m ? m->gauge.healthMax : 0;
        // Open at 30% health or less, compared in whole numbers: with a maximum of 10000, 3000
        // passes (30000 >= 30000) and 3001 does not. The 64-bit values keep the products from
        // overflowing. A fighter with no health left is refused.
        if (h > 0 && max * 3 >= h * 10) return slot == 2 ? 220 : 64;
        return -1;
    }
    if (c == 64 && slot == 0) return 3;
    if (c == 220 && slot == 3) return 3;
    // The target is the character's own id, so a caller can't take an equal id to mean that the
    // slot is empty.
    if ((c == 76 || c == 151) && slot == 0 && (Costume(chr) == 0 || Costume(chr) == 1)) return c;
    return -1;
}
int BtlParam_GetSlotId(BtlChar *chr, int slot) {
    if (!Valid(slot, 4)) return -1;
    int t = Krv_ExtraTransformTarget(chr, slot);
    // -1 is returned only for a bad slot number; an unused slot gives the record's 255.
    return t >= 0 ? t : P(chr).transTarget[slot];
}
int BtlParam_GetSlotCost(BtlChar *chr, int slot) {
    if (!Valid(slot, 4)) return 0;
    int t = Krv_ExtraTransformTarget(chr, slot);
    // Going to character 3 is free and the other extra targets cost 60000, the same as a record
    // value of 3 (3 * 20000).
    if (t >= 0) return t == 3 ? 0 : 60000;
    return P(chr).transCost[slot] * 20000;
}
int BtlParam_GetSlotA0(BtlChar *chr, int slot) {
    if (!Valid(slot, 4) || Krv_ExtraTransformTarget(chr, slot) >= 0) return 0;
    return P(chr).transSeq[slot];
}
int BtlParam_GetSlotA4(BtlChar *chr, int slot) {
    if (!Valid(slot, 4)) return 0;
    // Extra targets have no kind in the record, so it is set here by target. Character 3 falls to
    // the default and gives 0.
    switch (Krv_ExtraTransformTarget(chr, slot)) {
    case -1: return P(chr).transKind[slot];
    case 64:
    case 220: return 1;
    case 76: return 10;
    case 151: return 8;
    default: return 0;
    }
}
int BtlParam_GetSlotA8(BtlChar *chr, int slot) {
    if (!Valid(slot, 4) || Krv_ExtraTransformTarget(chr, slot) >= 0) return 0;
    return P(chr).slotA8[slot];
}
int BtlParam_CountSlots(BtlChar *chr) {
    int n = 0;
    // An extra target counts even where the record says 255. For character 3 the result can
    // therefore change during a battle as health crosses the 30% line.
    for (int s = 0; s < 4; ++s)
        if (Krv_ExtraTransformTarget(chr, s) >= 0 || P(chr).transTarget[s] != 255) ++n;
    return n;
}
void BtlParam_GetFormSlot(BtlChar *chr, int slot, BtlFormSlotParam *out) {
    if (!Valid(slot, 4)) {
        *out = {0, 0, 0xFF, 0, 0};
        return;
    }
    // Reads the record alone, without the extra targets. The cost stays in the record's units, not
    // multiplied by 20000 as in BtlParam_GetSlotCost.
    const BtlParamRec &r = P(chr);
    const BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    // The record keeps no costume map: a form takes the member's own costume, as queueing does.
    *out = {r.transCost[slot], r.slotA8[slot], r.transTarget[slot], r.transKind[slot], m ? m->costume : 0};
}

// The record's normal count, rise and step are not placed among its known fields: none is read.
constexpr int kBtlParamUnplacedValue = 0;
int BtlParam_GetNormalCount(BtlChar *) { return kBtlParamUnplacedValue; }
int BtlParam_GetRise(BtlChar *) { return kBtlParamUnplacedValue; }
int BtlParam_GetStep(BtlChar *) { return kBtlParamUnplacedValue; }

// ---- gauges ----

int BtlParam_GetKiRegenLimit(BtlChar *chr) {
    int p = Rule(chr).passive;
    // The rule's value is in units of 20000 and replaces the record's. Character 48 then overrides
    // both.
    int v = p ? p * 20000 : P(chr).kiRegenLimit;
    if (Chara(chr) == 48) v = 60000;
    // Only the strongest of the three abilities counts. A base of 40000 with ability 45 gives
    // 80000, while 60000 with ability 46 is cut to 100000.
    if (Has(chr, 46)) v += 60000;
    else if (Has(chr, 45)) v += 40000;
    else if (Has(chr, 44)) v += 20000;
    return v < 100000 ? v : 100000;
}
int BtlParam_ScaleKiCharge(BtlChar *chr, int v) {
    // The strongest cut wins, then ability 117 applies on top of it. With 49 and 117, 1000 becomes
    // 400 and then 500. Each step drops its fraction.
    if (Has(chr, 49)) v = v * 4 / 10;
    else if (Has(chr, 48)) v = v * 6 / 10;
    else if (Has(chr, 47)) v = v * 8 / 10;
    if (Has(chr, 117)) v = v * 125 / 100;
    return v;
}
namespace {
int ChargeRate(BtlChar *chr, s32 field) {
    // The record's value and the fighter's bonus are per second and are each divided by 30, so
    // their remainders are lost separately. The floor of 200 comes after the ability cuts, so they
    // can't push the rate below it.
    int v = (chr ? chr->rateBonus / 30 + BtlStat_GetKiChargeBonus(chr) : 0) + field / 30;
    v = BtlParam_ScaleKiCharge(chr, v);
    return v > 200 ? v : 200;
}
}  // namespace
int BtlParam_GetRateA(BtlChar *chr) { return ChargeRate(chr, P(chr).kiCharge); }
int BtlParam_GetRateB(BtlChar *chr) { return ChargeRate(chr, P(chr).kiChargeWater); }

int BtlParam_GetKiRegenRate(BtlChar *chr) {
    const KrvBalanceRule &r = Rule(chr);
    int f;
    if (Online()) {
        int d = r.classFlags ? 180 : 150;
        // Rounds up so that 20000 is reached within d frames: 134 a frame for 150 frames, 112 for
        // 180. The curve's level 0 value is taken off because the fighter's own bonus is added
        // further down.
        f = (20000 + d - 1) / d - (BtlStat_EvalCurve(0, 1) / kDataFps).toInt();
    } else if (Chara(chr) == 80) {
        f = 85;
    } else {
        s32 k = P(chr).kiRegen;
        // A record value below 30 would truncate to 0 a frame, so a character whose rule has a
        // passive value gets 125 instead.
        f = k < 30 && r.passive ? 125 : k / 30;
    }
    f += chr ? BtlStat_GetKiRegenBonus(chr) : 0;
    return f > 0 ? f : 0;
}
int BtlParam_GetKiRecoverRate(BtlChar *chr) {
    int v = P(chr).kiRecover / 30 + (chr ? BtlStat_GetKiRecoverBonus(chr) : 0);
    // The doubling includes the bonus, and the floor of 10 is applied last.
    if (Has(chr, 60)) v *= 2;
    return v > 10 ? v : 10;
}
// Dividing by 60 instead of 30 halves the drain per frame when ability 40 is held.
int BtlParam_GetKiDrain67(BtlChar *chr) { return P(chr).kiDrain67 / (Has(chr, 40) ? 60 : 30); }
int BtlParam_GetAmountA(BtlChar *chr) { return Has(chr, 36) ? 0 : Has(chr, 35) ? 5000 : 10000; }
int BtlParam_GetAmountB(BtlChar *chr) { return Has(chr, 36) ? 0 : Has(chr, 35) ? 10000 : 20000; }

int BtlParam_GetBlastGainRate(BtlChar *chr) {
    const KrvBalanceRule &rule = Rule(chr);
    int s = rule.blastSeconds;
    int e = P(chr).blastGain / 30;
    bool online = Online();
    // Rounds up the amount needed to gain 100000 in s seconds: for 7 seconds that is 210 frames,
    // so 477 a frame. The level 0 curve value is removed before the fighter's own bonus is added.
    if (online && s) e = (30 * s + 99999) / (30 * s) - (BtlStat_EvalCurve(0, 3) / kDataFps).toInt();
    e += chr ? BtlStat_GetBlastGainBonus(chr) : 0;
    // These three stack, unlike the ki charge cuts, and the fraction is dropped after each one, so
    // changing their order can change the result by a point.
    if (Has(chr, 50)) e = e * 12 / 10;
    if (Has(chr, 26)) e /= 2;
    if (Has(chr, 51)) e = e * 8 / 10;
    int r = e > 20 ? e : 20;
    // Online the rule's seconds have already set the rate, so the slowdown below must not be
    // applied as well.
    if (online) return r;
    if (!s && Chara(chr) == 19) s = 7;
    if (!s) return r;
    // To the nearest integer, in 64 bits: the products pass 32 bits for slow fills.
    s64 d = 30LL * s * r + 100000;
    if (d <= 0) return r;
    // Adds s seconds to the time needed for 100000. At r = 100 that takes 1000 frames; 7 seconds
    // add 210, and 100000 over 1210 frames rounds to 83. Here d is 121000.
    return static_cast<int>((static_cast<s64>(r) * 100000 + d / 2) / d);
}

// A charge or drain time of at most one frame truncates to 0 frames: at least 1, so the gauge
// fills (or drains) in one frame instead of dividing by zero.
int BtlParam_GetStepA(BtlChar *chr) {
    f32 scale = chr ? BtlStat_GetMaxPowerChargeScale(chr) : kOne;
    // A larger scale shortens the time: 10 seconds at scale 1.25 is 240 frames, a step of 30000 /
    // 240 = 125.
    int frames = (P(chr).maxPowerChargeTime / scale * kDataFps).toInt();
    return 30000 / (frames > 1 ? frames : 1);
}
int BtlParam_GetMaxPowerDrain(BtlChar *chr) {
    f32 t = P(chr).maxPowerTime + (chr ? BtlStat_GetMaxPowerExtraTime(chr) : kZero);
    // Raises a zero or negative total time to one frame before the conversion to frames.
    if (!(t >= kPerFrame)) t = kPerFrame;
    int frames = (t * kDataFps).toInt();
    return 30000 / (frames > 1 ? frames : 1);
}

// ---- scales ----

f32 BtlParam_GetChargeRateA(BtlChar *chr) {
    int c = Chara(chr);
    f32 v = P(chr).chargeRateA;
    bool online = Online();
    // Offline, characters 131 to 133 get a fixed value. Online only 133 of them does, and a
    // different one, while 131 and 132 use the record. The ability factor then applies to
    // whichever value was chosen.
    if (!online && c >= 131 && c <= 133) v = F32(0x3F666666);  // 0.9
    if (online && In(c, {133, 190, 200, 209})) v = F32(0x3FA00000);  // 1.25
    if (Has(chr, 74)) v = v * kChargeBoostScale;
    return v;
}
f32 BtlParam_GetChargeRateB(BtlChar *chr) {
    int c = Chara(chr);
    bool online = Online();
    // Characters 133, 190 and 209 use the constant in both modes, 200 only online, and 131 and 132
    // only offline.
    if (In(c, {133, 190, 209}) || (c == 200 && online) || ((c == 131 || c == 132) && !online))
        return F32(0x4089EB85);  // 4.31
    return P(chr).chargeRateB;
}
f32 BtlParam_GetDamageTakenScale(BtlChar *chr) {
    int c = Chara(chr);
    // Returns before the balance rule is read, so a defense value for these two characters has no
    // effect.
    if (c == 92 || c == 194) return F32(0x3F733333);  // 0.95
    // A fighter without a parameter record takes every blow whole.
    if (Table(chr, kSlotParam) == kZeros) return kOne;
    // The rule's defense is a percentage taken off: 10 multiplies the record's scale by 0.9.
    return P(chr).damageTakenScale * f32::fromInt(100 - Rule(chr).defense) / F32(0x42C80000);
}
f32 BtlParam_GetGauge99CTime(BtlChar *chr) {
    f32 v = P(chr).gauge99CTime;
    if (Has(chr, 52)) v = v / kGaugeTimeBoostScale;
    // Ability 27 doubles the time and hides 53, which would lengthen it by a quarter. Ability 52
    // combines with either one.
    if (Has(chr, 27)) v = v * F32(0x40000000);
    else if (Has(chr, 53)) v = v / F32(0x3F4CCCCC);  // 0.79999995
    return v;
}
f32 BtlParam_GetUnkC7Scale(BtlChar *chr) {
    f32 v = f32::fromInt(P(chr).unkC7) * F32(0x3C23D70A);  // 0.01
    // Both abilities can apply: a record value of 100 gives 1, then 0.5 with ability 72 and 0.75
    // with 73 as well.
    if (Has(chr, 72)) v = v * kHalf;
    if (Has(chr, 73)) v = v * F32(0x3FC00000);
    return v;
}

// ---- sounds and flight ----

int BtlParam_GetDashSound(BtlChar *chr) { return BtlParam_GetFlags(chr) & 0x10 ? 29 : 28; }
namespace {
int ChargeSound(BtlChar *chr, int common, int id) {
    // Asking for the id also plays the shared sound when the record has bit 0x100, so these
    // getters should be called once for each sound, not polled.
    if (chr && (P(chr).unk0 & 0x100)) BtlCharSnd_PlayCommon(chr, common);
    return id;
}
}  // namespace
int BtlParam_GetChargeStartSound(BtlChar *chr) { return ChargeSound(chr, 62, 21); }
int BtlParam_GetChargeLoopSound(BtlChar *chr) { return ChargeSound(chr, 63, 22); }
int BtlParam_GetMaxPowerSound(BtlChar *chr) { return ChargeSound(chr, 64, 23); }
// Record flag 0x1000 forbids flight, but the balance rule or ability 54 overrides it. A fighter
// without a record reads flags 0 and so can fly.
int BtlParam_CanFly(BtlChar *chr) { return Rule(chr).flight || !(P(chr).flags & 0x1000) || Has(chr, 54) ? 1 : 0; }

// ---- search type ----

namespace {
// The three value tables and the two set tables are indexed by the result of BtlParam_GetType, so
// a new type needs an entry in all five and a wider range check.
constexpr f32 kTypeA[10] = {F32(0x3CB8F4E6), F32(0x3CE16A79), F32(0x3D80CF20), F32(0x3DE16A79), F32(0x3E9646FB),
                            F32(0x3CB4552C), F32(0x3CF8BC1B), F32(0x3C8AB7AD), F32(0x3CA04BB6), F32(0x3CCE1833)};
constexpr f32 kTypeB[10] = {F32(0x41DE38E2), F32(0x4201A12E), F32(0x43392F67), F32(0x438AE38C), F32(0x43B92F67),
                            F32(0x41DE38E2), F32(0x421425EB), F32(0x419425EB), F32(0x41B92F67), F32(0x41DE38E2)};
constexpr f32 kTypeC[10] = {F32(0x3E199999), F32(0x3E4CCCCC), F32(0x3ECCCCCC), F32(0x3EE66666), F32(0x3F000000),
                            F32(0x3E4CCCCC), F32(0x3EB33333), F32(0x3DCCCCCC), F32(0x3E199999), F32(0x3E4CCCCC)};
constexpr u8 kSetA[10] = {0, 0, 1, 1, 1, 0, 1, 0, 0, 1};
constexpr u8 kSetB[10] = {1, 1, 1, 1, 1, 0, 1, 0, 0, 1};
int RawType(BtlChar *chr) {
    int c = Costume(chr);
    // The record has one type for each of four costumes; any other costume number uses the first.
    return P(chr).searchType[Valid(c, 4) ? c : 0];
}
f32 TypeValue(BtlChar *chr, const f32 *table, bool doubled) {
    int t = BtlParam_GetType(chr);
    if (!Valid(t, 10)) return kZero;
    // Ability 107 doubles the values from tables A and B but not those from C, which passes false.
    f32 v = table[t];
    return doubled && Has(chr, 107) ? v * F32(0x40000000) : v;
}
}  // namespace
int BtlParam_GetType(BtlChar *chr) {
    int t = RawType(chr);
    // With a nonzero gauge variant, types 2 and 3 become 7 and type 4 becomes 8. The value and set
    // lookups go through here, so they follow the variant too.
    if (t >= 2 && t <= 4 && Variant(chr)) return t == 4 ? 8 : 7;
    return t;
}
f32 BtlParam_GetTypeValueA(BtlChar *chr) { return TypeValue(chr, kTypeA, true); }
f32 BtlParam_GetTypeValueB(BtlChar *chr) { return TypeValue(chr, kTypeB, true); }
f32 BtlParam_GetTypeValueC(BtlChar *chr) { return TypeValue(chr, kTypeC, false); }
int BtlParam_IsType2to4(BtlChar *chr) {
    int t = RawType(chr);
    // Uses the raw type, so it is 1 only while the variant is 0, before types 2 to 4 are remapped.
    return t >= 2 && t <= 4 && !Variant(chr) ? 1 : 0;
}
int BtlParam_IsTypeSetA(BtlChar *chr) {
    int t = BtlParam_GetType(chr);
    return Valid(t, 10) ? kSetA[t] : 0;
}
int BtlParam_IsTypeSetB(BtlChar *chr) {
    int t = BtlParam_GetType(chr);
    return Valid(t, 10) ? kSetB[t] : 0;
}

// ---- movement ----

f32 BtlMoveParam_GetSpeed(BtlChar *chr, int n) {
    if (!Valid(n, 20)) return kZero;
    // A table speed of 300 gives about 27.8 before the factors below.
    f32 v = BtlCharParam_Move(chr).speed[n] * kMoveDataScale * kSpeedUnit;
    // Speeds 15 and 19 take neither the dash factor nor the level scale, only the cap at the end.
    if (n != 15 && n != 19 && chr) {
        if (n == 4 || n == 5) v = v * BtlTech_DashFactor(chr);
        f32 scale;
        if (Chara(chr) == 48) {
            // Character 48 is scaled as if one level lower, and the level handed to the curve is
            // held at -20 or above.
            int l = BtlStat_GetLevel3(chr) - 1;
            scale = BtlStat_EvalCurve(l > -20 ? l : -20, 8);
        } else {
            scale = BtlStat_GetSpeedScale(chr);
        }
        v = scale * v;
    }
    // The cap comes last, so no factor can push a speed past it: a raw 500 would give 46.3 and
    // returns about 37.04.
    return v > kSpeedCap ? kSpeedCap : v;
}
f32 BtlMoveParam_GetAccel(BtlChar *chr, int n) {
    if (!Valid(n, 2)) return kZero;
    // The last factor equals kPerFrame squared, since an acceleration is converted to frames twice
    // where a speed is converted once. A raw 10 gives about 0.031.
    return BtlCharParam_Move(chr).accel[n] * kMoveDataScale * F32(0x3E8E38E3) *
           F32(0x3A91A2B3);  // 0.27777776, 0.001111111
}
f32 BtlMoveParam_GetAngle58(BtlChar *chr) { return Radians(BtlCharParam_Move(chr).angle58); }
f32 BtlMoveParam_GetHeight(BtlChar *chr, int n) {
    return Valid(n, 2) ? BtlCharParam_Move(chr).height[n] * kMoveDataScale : kZero;
}
int BtlMoveParam_GetKiCost(BtlChar *chr, int n) {
    if (!Valid(n, 4)) return 0;
    s32 v = BtlCharParam_Move(chr).kiCost[n];
    // Costs 0 to 2 share abilities 38, which makes them free, and 37, which halves them. Cost 3
    // answers only to 39. The table is per second and the result per frame, with fractions
    // dropped.
    if (n <= 2) return Has(chr, 38) ? 0 : v / (Has(chr, 37) ? 60 : 30);
    return v / (Has(chr, 39) ? 60 : 30);
}
f32 BtlMoveParam_GetTurnRate(BtlChar *chr, int n) {
    if (!Valid(n, 3)) return kZero;
    // Degrees per second become radians per frame: 90 gives about 0.052. Only rate 0 is also
    // multiplied by the dash factor.
    f32 v = Radians(BtlCharParam_Move(chr).turnRate[n]) * kPerFrame;
    return n == 0 && chr ? v * BtlTech_DashFactor(chr) : v;
}
f32 BtlMoveParam_GetTurnAccel(BtlChar *chr, int n) {
    return Valid(n, 4) ? Radians(BtlCharParam_Move(chr).turnAccel[n]) * kPerFrame : kZero;
}
// Converted to radians only. Unlike the turn rate and turn acceleration, it has no per-frame
// factor.
f32 BtlMoveParam_GetTurnMax(BtlChar *chr, int n) { return Valid(n, 4) ? Radians(BtlCharParam_Move(chr).turnMax[n]) : kZero; }
