// Attack records: the current attack id from the fighter's action and animation, the record's
// values, and the damage rules (melee stat, balance rule, abilities, multi-hit division).
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_stat.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/krv_balance.h"
#include "btl_tech_private.h"
#include "maths/mathf.h"

namespace {
constexpr f32 kTier1 = F32(0x3E999999);  // 0.29999998
// Tiers 1 and 2 include their lower bound, because Tier compares with a strict less-than.
constexpr f32 kTier2 = F32(0x3F7D70A3);  // 0.98999995
constexpr f32 kSpeedUnit = F32(0x3C17B425);
constexpr f32 kSpeedDataScale = F32(0x41200000);  // 10: the data keeps speeds in tenths

// A charge of 0.2 gives 0, 0.5 gives 1 and 1.0 gives 2. Most charged ids below are a base plus a
// multiple of this number.
int Tier(f32 c) { return c < kTier1 ? 0 : c < kTier2 ? 1 : 2; }
bool In(int v, std::initializer_list<int> l) {
    for (int x : l)
        if (v == x) return true;
    return false;
}
// The -1 for "no attack" and any id past the table become 0, so getters built on Cur read record 0
// when nothing is being performed.
int Mapped(int id) { return id >= 0 && id < static_cast<int>(kBtlAtkCount) ? id : 0; }
// Works out the id afresh on each call, so the result follows the fighter's present action,
// animation, charge and hit index. The index handed back is the mapped one, never -1.
const BtlAtkRec &Cur(BtlChar *chr, int *index = nullptr) {
    int i = Mapped(BtlAtk_GetId(chr));
    if (index) *index = i;
    return BtlCharParam_Atk(chr, i);
}
bool Has(BtlChar *chr, int n) { return chr && BtlMember_HasAbility(chr, n); }
// Hits the current attack animation declares.
int HitCount(BtlChar *chr) {
    // Without a fighter or object the count is 0, which callers must keep from becoming a divisor.
    BtlObj *o = chr ? BtlChar_GetObj(chr) : nullptr;
    return o ? BtlObjAnim_QueryEvent(o, 1, 0, 3) : 0;
}
// The two factors multiply to about 0.0926, so a stored 108 comes out as about 10.
f32 Speed(int tenths) { return f32::fromInt(tenths) * kSpeedDataScale * kSpeedUnit; }
f32 Radians(int deg) { return f32::fromInt(deg) * kMathfPi / F32(0x43340000); }
// A zero column means "not set" and falls back to the main reaction.
int OrA(int column, int a) { return column ? column : a; }

// Steps 1 and 2 of the damage rules: the melee stat and the rule's percent.
int Scaled(BtlChar *chr, int base, int i) {
    // The fraction is dropped here, before the percent is applied, so swapping the two steps can
    // change the result.
    int v = (f32::fromInt(base) * BtlStat_GetMeleeDamageScale(chr)).toInt();
    const KrvBalanceRule &r = *KrvBalance_RuleNow(BtlCharParam_Chara(chr));
    // The rule stores its melee value as an offset from 100: a base of 50 at scale 1 with melee 20
    // gives 50 * 120 / 100 = 60. For ids 85 and 86, class flag 0x4 replaces that offset with a
    // flat 200 percent.
    int p = (r.classFlags & 0x4) && (i == 85 || i == 86) ? 200 : r.melee + 100;
    return v * p / 100;
}
}  // namespace

// The action is checked first and the animation only when no action case returns, so an action
// listed here overrides whatever animation is playing. Returns -1 when neither names an attack.
int BtlAtk_GetId(BtlChar *chr) {
    if (!chr) return -1;
    const int a = chr->act.current, m = chr->anim.cur;
    const int tier = Tier(chr->charge);
    const bool alt = chr->useCountA != 0;  // the attack variant switch (unkD68)
    if (a >= 112 && a <= 173) return BtlTech_AttackActionId(a);
    switch (a) {
    case 55:
    case 66: return 102;
    // Animations 60 to 64 become 78 to 82 here. The same animations under other actions reach the
    // later range test and become 6 to 10, so this case has to return first.
    case 70: return m >= 60 && m <= 64 ? m + 18 : -1;
    case 77: return 105;
    case 78: return 106;
    case 79: return 103;
    case 80: return 104;
    case 81:
    case 82: return 107;
    case 90:
    case 91:
    case 92:
    case 93: return 67 + (a - 90);
    case 96: return 11 + tier;
    case 97: return 46 + tier;
    case 98: return 49 + tier;
    // Actions 100 and 101 interleave their tiers: 89, 91, 93 for one and 90, 92, 94 for the other.
    case 100: return 89 + 2 * tier;
    case 101: return 90 + 2 * tier;
    case 107:
    case 108:
    case 109:
    case 110:
    case 111: return (alt ? 62 : 52) + (a - 107);
    case 180:
    case 181:
    case 183:
    case 187: return 85;
    case 182:
    case 185: return 86;
    default: break;
    }
    BtlObj *o = BtlChar_GetObj(chr);
    const int hitCount = o ? o->hit.hitCount : 0, hitNo = o ? o->hit.hitIndex : -1;
    const bool flag132 = BtlChar_TestFlag(chr, BtlFlag::SmashDash) != 0;
    // True once the animation frame has reached the frame of the queried event; it picks the
    // second id of a pair.
    auto atOrAfterEvent = [&] {
        f32 t = o ? o->anim.frame : kZero;
        f32 e = f32::fromInt(o ? BtlObjAnim_QueryEvent(o, 1, 0, 2) : 0);
        return t >= e;
    };
    // Animations 56 to 64 give ids 2 to 10, following the 0 and 1 that animation 55 gives.
    if (m >= 56 && m <= 64) return m - 54;
    switch (m) {
    // Id 1 needs an animation with at least two hits and a hit index past the first; an unset
    // index of -1 counts as the first.
    case 55: return hitCount >= 2 && hitNo != 0 && hitNo != -1 ? 1 : 0;
    case 67: return 72 + tier;
    case 70: return 75 + tier;
    case 76:
    // Five animation groups share ids 19 to 33, five per tier, so tier 2 here gives 33.
    // BtlAtk_ApplyAbilities and GuardKindBC test that same range and must change with it.
    case 79: return flag132 ? 107 : 23 + 5 * tier;
    case 82: return flag132 ? 105 : 21 + 5 * tier;
    case 85: return flag132 ? 106 : 22 + 5 * tier;
    case 88: return flag132 ? 103 : 19 + 5 * tier;
    case 91: return flag132 ? 104 : 20 + 5 * tier;
    case 94:
    case 97:
    case 100:
    case 103:
    case 106: {
        static const u8 kAlt[5] = {66, 64, 65, 62, 63}, kLow[5] = {56, 54, 55, 52, 53}, kHigh[5] = {61, 59, 60, 57, 58};
        // The animations are three apart, so 94 gives slot 0 and 106 gives slot 4. Tiers 0 and 1
        // share a row, and the variant switch ignores the tier.
        int j = (m - 94) / 3;
        return alt ? kAlt[j] : tier < 2 ? kLow[j] : kHigh[j];
    }
    case 109: return 34 + 2 * tier + (atOrAfterEvent() ? 1 : 0);
    case 112: return 40 + 2 * tier + (atOrAfterEvent() ? 1 : 0);
    case 147: return atOrAfterEvent() ? 18 : 17;
    case 248: return 87;
    case 411:
        // First, middle and last hits have separate ids: at tier 1 with five hits, index 0 gives
        // 129, indexes 1 to 3 give 130 and index 4 gives 131. Testing index 0 first makes a single
        // hit count as the first.
        if (hitNo == 0) return 126 + 3 * tier;
        if (hitNo < hitCount - 1) return 127 + 3 * tier;
        return 128 + 3 * tier;
    default: return -1;
    }
}

const BtlAtkRec *BtlAtk_GetRecord(BtlChar *chr, int *outId) {
    int i;
    const BtlAtkRec &r = Cur(chr, &i);
    // Reports the mapped id, so 0 can also mean that no attack was found.
    if (outId) *outId = i;
    return &r;
}
// Unlike BtlAtk_GetRecord, the id is passed on without being mapped into range.
const BtlAtkRec *BtlAtk_GetRecordOf(BtlChar *chr, int id) { return &BtlCharParam_Atk(chr, id); }

// Each id group has one raising and one lowering ability; ids outside the groups, such as 10, pass
// unchanged. Both can apply, raise first: 100 becomes 110 and then 99, or 200 and then 100 for ids
// 85 and 86. Integer division leaves values under 10 untouched by the tenth.
int BtlAtk_ApplyAbilities(BtlChar *chr, int v, int id) {
    int up = -1, down = -1;
    if (id >= 0 && id <= 9) up = 4, down = 5;
    else if (id >= 19 && id <= 33) up = 6, down = 7;
    else if (id == 85 || id == 86) up = 8, down = 9;
    if (up < 0) return v;
    bool throwId = id == 85 || id == 86;
    if (Has(chr, up)) v = throwId ? v * 2 : v + v / 10;
    if (Has(chr, down)) v = throwId ? v - v / 2 : v - v / 10;
    return v;
}

int BtlAtk_GetDamage(BtlChar *chr) {
    if (!chr) return 0;
    int i;
    const BtlAtkRec &r = Cur(chr, &i);
    // From here each step truncates to an integer, so the order of ability, action, hit count and
    // final cut affects the result.
    int v = BtlAtk_ApplyAbilities(chr, Scaled(chr, r.damage, i), i);
    const int a = chr->act.current;
    if (In(a, {147, 148, 163, 164})) v = v * 70 / 100;
    int n = HitCount(chr);
    // The record holds damage for the whole attack, so it is split per hit and the remainder is
    // lost: 100 over three hits gives 33 each.
    if (n >= 2) v /= n;
    if (i < 10 || (i >= 78 && i <= 82 && a == 70)) {
        int c = BtlCharParam_Chara(chr);
        BtlMember *m = BtlChar_ActiveMember(chr);
        const KrvBalanceRule &rule = *KrvBalance_RuleNow(c);
        bool cut = (rule.classFlags & 0x4) || BtlParam_GetUnk2(chr) == 4 || (c == 76 && m && m->costume == 2);
        // The cut needs the online rule, a character outside the list and one of the three
        // conditions above.
        if (KrvBalance_OnlineNow() && !In(c, {108, 143, 195}) && cut) v = v * 90 / 100;
    }
    return v;
}

int BtlAtk_GetGuardDamage(BtlChar *chr) {
    if (!chr) return 0;
    int i;
    const BtlAtkRec &r = Cur(chr, &i);
    int v = Scaled(chr, r.guardDamage, i);
    // Taken before the abilities and covering id 10 as well: 45 loses 13 and becomes 32.
    if (BtlTech_PoweredSkill(chr, 16) && i < 11) v -= 3 * v / 10;
    v = BtlAtk_ApplyAbilities(chr, v, i);
    int n = HitCount(chr);
    return n >= 2 ? v / n : v;
}

int BtlAtk_GetKiGain(BtlChar *chr) {
    int v = Cur(chr).kiGain;
    // Ability 110 takes precedence and the two do not stack: a gain of 10 becomes 15 with 110, or
    // 12 with 32 alone.
    if (Has(chr, 110)) v += v / 2;
    else if (Has(chr, 32)) v += v / 4;
    int n = HitCount(chr);
    return n > 0 ? v / n : v;
}
int BtlAtk_GetGuardKiCost(BtlChar *chr) {
    if (!chr) return 0;
    int v = (f32::fromInt(Cur(chr).guardKi) * BtlStat_GetGuardKiCostScale(chr)).toInt();
    // Ability 68 wins over 109 when both are present.
    if (Has(chr, 68)) return v * 2;
    if (Has(chr, 109)) return v + v / 2;
    return v;
}
int BtlAtk_GetUnk10(BtlChar *chr) {
    int v = Cur(chr).unk10, n = HitCount(chr);
    return n > 0 ? v / n : v;
}
u32 BtlAtk_GetFlags(BtlChar *chr) { return Cur(chr).flags; }
int BtlAtk_GetThrowParamC(BtlChar *chr) { return Cur(chr).throwC; }
int BtlAtk_GetThrowParamE(BtlChar *chr) { return Cur(chr).throwE; }
f32 BtlAtk_GetPushOnHit(BtlChar *chr) {
    f32 v = Speed(Cur(chr).pushHit);
    // The factor is just under 1.2, so these characters push about a fifth further on hit; push on
    // guard has no such case.
    if (In(BtlCharParam_Chara(chr), {131, 132, 133, 188, 189, 190, 209})) v = v * F32(0x3F999999);
    return v;
}
f32 BtlAtk_GetPushOnGuard(BtlChar *chr) { return Speed(Cur(chr).pushGuard); }
f32 BtlAtk_GetLaunchSpeed(BtlChar *chr) {
    f32 v = Speed(Cur(chr).launchSpeed);
    return chr ? v * BtlStat_GetSpeedScale(chr) : v;
}
f32 BtlAtk_GetLaunchAngleA(BtlChar *chr) { return Radians(Cur(chr).launchA); }
f32 BtlAtk_GetLaunchAngleB(BtlChar *chr) { return Radians(Cur(chr).launchB); }
f32 BtlAtk_GetLaunchAngleAOf(BtlChar *chr, int attack) { return Radians(BtlCharParam_Atk(chr, attack).launchA); }
f32 BtlAtk_GetLaunchAngleBOf(BtlChar *chr, int attack) { return Radians(BtlCharParam_Atk(chr, attack).launchB); }
f32 BtlAtk_GetShakePower(BtlChar *chr) { return f32::fromInt(Cur(chr).shakePower); }
f32 BtlAtk_GetShakePowerB(BtlChar *chr) { return f32::fromInt(Cur(chr).shakePowerB); }
// Stored in tenths: 25 becomes about 2.5.
f32 BtlAtk_GetShakeTime(BtlChar *chr) { return f32::fromInt(Cur(chr).shakeTime) * F32(0x3DCCCCCC); }
f32 BtlAtk_GetShakeTimeB(BtlChar *chr) { return f32::fromInt(Cur(chr).shakeTimeB) * F32(0x3DCCCCCC); }
int BtlAtk_GetReaction(BtlChar *chr) { return Cur(chr).react; }
int BtlAtk_GetReactionSub(BtlChar *chr) { return Cur(chr).reactSub; }
int BtlAtk_GetReactionB(BtlChar *chr) { return OrA(Cur(chr).reactB, Cur(chr).react); }
int BtlAtk_GetReactionC(BtlChar *chr) { return OrA(Cur(chr).reactC, Cur(chr).react); }
int BtlAtk_GetReactionD(BtlChar *chr) { return OrA(Cur(chr).reactD, Cur(chr).react); }
int BtlAtk_GetReactionE(BtlChar *chr) { return OrA(Cur(chr).reactE, Cur(chr).react); }
int BtlAtk_GetReactionF(BtlChar *chr) { return OrA(Cur(chr).reactF, Cur(chr).react); }
int BtlAtk_GetReactionG(BtlChar *chr) { return OrA(Cur(chr).reactG, Cur(chr).react); }
int BtlAtk_GetHitFxKind(BtlChar *chr) { return Cur(chr).hitFx; }
int BtlAtk_GetHitSoundLevel(BtlChar *chr) { return Cur(chr).hitSound; }
int BtlAtk_GetVoiceKind(BtlChar *chr) {
    int v = Cur(chr).voice;
    // Stored kinds 1 to 3 become 5 to 7; anything else gives -1.
    return v >= 1 && v <= 3 ? v + 4 : -1;
}
int BtlAtk_GetPriority(BtlChar *chr) { return Cur(chr).priority; }
int BtlAtk_GetGuardKindA(BtlChar *chr) {
    int k = Cur(chr).guardA;
    // Ability 64 turns kind 1 into 0 for any attack here, while kinds B and C get this only for
    // ids 19 to 33.
    return k == 1 && chr && BtlOpp_HasAbility(chr, 64) ? 0 : k;
}
namespace {
int GuardKindBC(BtlChar *chr, int k) {
    int i = Mapped(BtlAtk_GetId(chr));
    return k == 1 && i >= 19 && i <= 33 && chr && BtlOpp_HasAbility(chr, 64) ? 0 : k;
}
}  // namespace
int BtlAtk_GetGuardKindB(BtlChar *chr) { return GuardKindBC(chr, Cur(chr).guardB); }
int BtlAtk_GetGuardKindC(BtlChar *chr) { return GuardKindBC(chr, Cur(chr).guardC); }
int BtlAtk_GetGuardKindE(BtlChar *chr) { return Cur(chr).guardE; }
int BtlAtk_GetGuardFlagSel(BtlChar *chr) { return Cur(chr).guardFlagSel; }
int BtlAtk_RankGuardKind(int kind) {
    // Kind 4 ranks highest, then 0, 1, 2 and 3; an unknown kind ranks 0, below them all.
    static const u8 kRank[5] = {4, 3, 2, 1, 5};
    return kind >= 0 && kind < 5 ? kRank[kind] : 0;
}
// Compares the raw record kinds, without the ability 64 change made by the single getters. A tie
// keeps the earlier kind: A 2, B 0 and C 4 rank 2, 4 and 5, so 4 is returned.
int BtlAtk_GetBestGuardKind(BtlChar *chr) {
    const BtlAtkRec &r = Cur(chr);
    int best = r.guardA;
    if (BtlAtk_RankGuardKind(r.guardB) > BtlAtk_RankGuardKind(best)) best = r.guardB;
    if (BtlAtk_RankGuardKind(r.guardC) > BtlAtk_RankGuardKind(best)) best = r.guardC;
    return best;
}
int BtlAtk_GetUnk2C(BtlChar *chr) { return Cur(chr).armorIgnore; }
int BtlAtk_GetUnk2COf(BtlChar *chr, int id) { return BtlCharParam_Atk(chr, id).armorIgnore; }
