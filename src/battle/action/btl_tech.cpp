// Ki blast, super and skill parameters: the kind a fighter fires, record fields in table units
// turned into game units, and the cost and damage rules (abilities, stats, balance rules).
#include "battle/action/btl_act.h"
#include "battle/effect/eft_hit_types.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/krv_balance.h"
#include "maths/levels.h"
#include "maths/mathf.h"
#include "port/core/memory.h"

namespace {
constexpr f32 kSpeedUnit = F32(0x3C17B425);  // 0.009259258
constexpr f32 kSpeedDataScale = F32(0x41200000);  // 10: the data keeps speeds in tenths
constexpr f32 kDataFps = F32(0x41F00000);         // 30: the data counts times in 30ths of a second
constexpr f32 kPerFrame = F32(0x3D088888);  // 0.03333333

// A null fighter has no abilities, so the rules below can ask without testing first.
bool Has(BtlChar *chr, int n) { return chr && BtlMember_HasAbility(chr, n); }
int Chara(BtlChar *chr) { return BtlCharParam_Chara(chr); }
const KrvBalanceRule &Rule(BtlChar *chr) { return *KrvBalance_RuleNow(Chara(chr)); }
bool Online() { return KrvBalance_OnlineNow() != 0; }
// A data speed of 108 becomes 108 * 10 * 0.009259258, just under 10.
f32 Speed(f32 v) { return v * kSpeedDataScale * kSpeedUnit; }
f32 Radians(f32 deg) { return deg * kMathfPi / kDegHalfTurn; }
int Frames(f32 s) { return (s * kDataFps).toInt(); }
// A 32-bit product as the console's multiply leaves it.
int Mul(int a, int b) { return static_cast<s32>(static_cast<u32>(a) * static_cast<u32>(b)); }
}  // namespace

// ---- ki blasts ----

namespace {
// The kind 1..11 reactions under ability 75, by kind - 1: react, then reactS800; 0 not mapped.
const s8 kMap75[2][12] = {{23, 24, 25, 0, 23, 24, 25, 0, 23, 24, 25, 0}, {26, 27, 28, 0, 26, 27, 28, 0, 26, 27, 28, 0}};

// A kind outside the table becomes 0. That includes the -1 of BtlKiBlast_GetCurrentKind, so the
// forms for the current kind read record 0 when no blast animation is playing.
int Kind(int k) { return k >= 0 && k < static_cast<int>(kBtlKiBlastKinds) ? k : 0; }
const BtlKiBlastData &Blast(BtlChar *chr, int kind) { return BtlCharParam_KiBlast(chr, Kind(kind)); }
int CurKind(BtlChar *chr) { return Kind(BtlKiBlast_GetCurrentKind(chr)); }

// The firing fighter and the kind of a hit's shot: false without a shot or for a side naming no
// fighter (the side and kind come from the effect and are checked).
bool Shot(const EftHitRec *hit, BtlChar **chr, int *kind) {
    // Both outputs are written only once the shot and its fighter are known, so on false the
    // caller's values stand.
    if (!hit || !hit->atk) return false;
    const BtlKiBlastShot *s = Port_Ptr<BtlKiBlastShot>(hit->atk);
    BtlChar *c = BtlChar_Get(s->side);
    if (!c) return false;
    *chr = c;
    *kind = Kind(s->kind);
    return true;
}
// Runs f(fighter, kind) for a hit's shot; `none` without one.
template <class T, class F>
T OfHit(const EftHitRec *hit, T none, F f) {
    // f gets a fighter that isn't null and a kind already brought into range, so the functions
    // passed in needn't check either.
    BtlChar *c = nullptr;
    int k = 0;
    return Shot(hit, &c, &k) ? f(c, k) : none;
}

// Only types 0 and 1 are mapped. Kind 2 gives 24 in column 0 and 27 in column 1. Kinds 4 and 8
// hold 0 in the table and kinds 0 and 12 lie outside it, so they keep the reaction passed in.
int Mapped75(BtlChar *chr, int react, int kind, int column) {
    if (!Has(chr, 75)) return react;
    int k = Kind(kind);
    int type = BtlCharParam_KiBlast(chr, k).type;
    if ((type == 0 || type == 1) && k >= 1 && k <= 11 && kMap75[column][k - 1]) return kMap75[column][k - 1];
    return react;
}
int Flags(BtlChar *chr, int kind) {
    int f = Blast(chr, kind).flags;
    // The two lowest flag bits are dropped while the member test holds; the others pass through.
    return chr && BtlChar_TestMemberUnk70(chr) ? f & ~3 : f;
}
// The stat scale comes first, then the ability and balance rules, and the split into hits last.
// Damage of 1000 over 3 hits returns 333 with a rest of 1, which lets the caller make up the full
// sum.
int Damage(BtlChar *chr, int kind, bool guard, int *rest) {
    const BtlKiBlastData &r = Blast(chr, kind);
    f32 scale = chr ? BtlStat_GetKiBlastDamageScale(chr) : kOne;
    int d = (scale * f32::fromInt(guard ? r.guardDamage : r.damage)).toInt();
    d = BtlKiBlast_ScaleDamageByAbility(chr, d, Kind(kind));
    if (rest) *rest = 0;
    if (r.hits <= 1) return d;
    if (rest) *rest = d % r.hits;
    return d / r.hits;
}
f32 BlastSpeed(BtlChar *chr, int kind) { return BtlKiBlast_ScaleSpeedByAbility(chr, kind, Speed(Blast(chr, kind).speed)); }
// The record's turn is in degrees per second and the result in radians per frame: 90 becomes 3
// degrees, about 0.052.
f32 TurnRate(BtlChar *chr, int kind) { return Blast(chr, kind).turn / kDataFps * kMathfPi / kDegHalfTurn; }
f32 Push(BtlChar *chr, int kind, bool guard) {
    const BtlKiBlastData &r = Blast(chr, kind);
    f32 v = Speed(guard ? r.guardPush : r.push);
    // The push is shared among the hits. A hit count of zero or less leaves it whole and avoids
    // the division.
    return r.hits > 0 ? v / f32::fromInt(r.hits) : v;
}
// A zero in a special reaction column means that the general reaction applies.
int OrReact(int column, int react) { return column ? column : react; }
int ReactS800(BtlChar *chr, int kind) {
    const BtlKiBlastData &r = Blast(chr, kind);
    // The fallback is resolved before the mapping, so ability 75 also acts on a reaction taken
    // from the general column.
    return BtlKiBlast_MapReactS800(chr, OrReact(r.reactS800, r.react), kind);
}
// The basic reaction of the current and hit forms: under ability 75 kind 0's type decides.
int BasicReact(BtlChar *chr, int kind) {
    int t = BtlCharParam_KiBlast(chr, 0).type;
    // The answer is 23 for charged kinds too. BtlKiBlast_GetReactOf maps by the kind it is given
    // instead, and can return 24 or 25.
    return Has(chr, 75) && (t == 0 || t == 1) ? 23 : Blast(chr, kind).react;
}
}  // namespace

int BtlKiBlast_GetCurrentKind(BtlChar *chr) {
    if (!chr) return -1;
    // The action is tested before the animation, so kind 12 wins whatever animation is playing.
    if (chr->act.current == 149) return 12;
    const f32 c = chr->blastCharge;
    // The limits belong to the upper tier, since the tests are strict. A charge of 0.5 is tier 1,
    // so animation 125 gives kind 2, 140 gives kind 6 and 143 gives kind 10.
    const int tier = c < F32(0x3E999999) ? 0 : c < F32(0x3F666666) ? 1 : 2;  // 0.29999998, 0.9
    switch (chr->anim.cur) {
    case 113:
    case 114: return 0;
    case 123:
    case 124: return 1;
    case 125: return 1 + tier;
    case 119:
    case 120:
    case 121: return 4;
    case 132:
    case 133:
    case 135:
    case 136:
    case 138:
    case 139: return 5;
    case 134:
    case 137:
    case 140: return 5 + tier;
    case 122: return 8;
    case 141:
    case 142: return 9;
    case 143: return 9 + tier;
    default: return -1;
    }
}
// The kind reported is the one actually read, so it is 0 rather than -1 when nothing is being
// fired.
const BtlKiBlastData *BtlKiBlast_GetCurrent(BtlChar *chr, int *outKind) {
    int k = CurKind(chr);
    if (outKind) *outKind = k;
    return &Blast(chr, k);
}
const BtlKiBlastData *BtlKiBlast_Get(BtlChar *chr, int kind) { return &Blast(chr, kind); }
// Null means there is no usable shot; the two outputs are left untouched then.
const BtlKiBlastData *BtlKiBlast_GetOfHit(const EftHitRec *hit, BtlChar **outChr, int *outKind) {
    BtlChar *c = nullptr;
    int k = 0;
    if (!Shot(hit, &c, &k)) return nullptr;
    if (outChr) *outChr = c;
    if (outKind) *outKind = k;
    return &Blast(c, k);
}

// Most parameters from here on come in three forms: for a given kind, for the kind the fighter is
// firing now, and for the shot behind a hit. The hit form gives zero without a shot, which for the
// type can't be told from a real type 0.
int BtlKiBlast_GetTypeOf(BtlChar *chr, int kind) { return Blast(chr, kind).type; }
int BtlKiBlast_GetType(BtlChar *chr) { return Blast(chr, CurKind(chr)).type; }
int BtlKiBlast_GetTypeOfHit(const EftHitRec *hit) { return OfHit(hit, 0, BtlKiBlast_GetTypeOf); }
int BtlKiBlast_GetFlags(BtlChar *chr) { return Flags(chr, CurKind(chr)); }
int BtlKiBlast_GetFlagsOf(BtlChar *chr, int kind) { return Flags(chr, kind); }
u32 BtlKiBlast_GetFlagsOfHit(const EftHitRec *rec) {
    return static_cast<u32>(OfHit(rec, 0, [](BtlChar *c, int k) { return Flags(c, k); }));
}

int BtlKiBlast_GetDamage(BtlChar *chr, int *rest) { return Damage(chr, CurKind(chr), false, rest); }
int BtlKiBlast_GetDamageOf(BtlChar *chr, int kind, int *rest) { return Damage(chr, kind, false, rest); }
int BtlKiBlast_GetDamageOfHit(const EftHitRec *hit, int *rest) {
    // The rest is cleared here because Damage isn't called when the hit has no shot, and the
    // caller's variable would keep its old value.
    if (rest) *rest = 0;
    return OfHit(hit, 0, [rest](BtlChar *c, int k) { return Damage(c, k, false, rest); });
}
int BtlKiBlast_GetGuardDamage(BtlChar *chr, int *rest) { return Damage(chr, CurKind(chr), true, rest); }
int BtlKiBlast_GetGuardDamageOf(BtlChar *chr, int kind, int *rest) { return Damage(chr, kind, true, rest); }
int BtlKiBlast_GetGuardDamageOfHit(const EftHitRec *hit, int *rest) {
    if (rest) *rest = 0;
    return OfHit(hit, 0, [rest](BtlChar *c, int k) { return Damage(c, k, true, rest); });
}

int BtlKiBlast_ScaleKiByAbility(BtlChar *chr, int ki, int) {
    // Doubling comes before halving, so a fighter with both abilities pays the exact cost: 15
    // becomes 30, then 15. With ability 41 alone, 15 becomes 7.
    if (Has(chr, 42)) ki *= 2;
    if (Has(chr, 41)) ki /= 2;
    return ki;
}
int BtlKiBlast_GetKiCost(BtlChar *chr) { return BtlKiBlast_GetKiCostOf(chr, CurKind(chr)); }
int BtlKiBlast_GetKiCostOf(BtlChar *chr, int kind) { return BtlKiBlast_ScaleKiByAbility(chr, Blast(chr, kind).ki, kind); }
int BtlKiBlast_GetKiCostOfHit(const EftHitRec *hit) { return OfHit(hit, 0, BtlKiBlast_GetKiCostOf); }

f32 BtlKiBlast_ScaleSpeedByAbility(BtlChar *chr, int kind, f32 speed) {
    // Abilities 12 to 14 speed up kinds 0, 4 and 8 only. The strongest is tested first and
    // returns, so several of them don't multiply.
    if (kind != 0 && kind != 4 && kind != 8) return speed;
    if (Has(chr, 14)) return speed * F32(0x3FCCCCCC);  // 1.5999999
    if (Has(chr, 13)) return speed * F32(0x3FB33333);  // 1.4
    if (Has(chr, 12)) return speed * F32(0x3F999999);  // 1.1999999
    return speed;
}
f32 BtlKiBlast_GetSpeed(BtlChar *chr) { return BlastSpeed(chr, CurKind(chr)); }
// The kind is brought into range before both uses. Otherwise an invalid kind would read record 0
// but miss the ability scaling that kind 0 gets.
f32 BtlKiBlast_GetSpeedOf(BtlChar *chr, int kind) { return BlastSpeed(chr, Kind(kind)); }
f32 BtlKiBlast_GetSpeedOfHit(const EftHitRec *hit) { return OfHit(hit, kZero, BlastSpeed); }
f32 BtlKiBlast_GetTurnRate(BtlChar *chr) { return TurnRate(chr, CurKind(chr)); }
f32 BtlKiBlast_GetTurnRateOf(BtlChar *chr, int kind) { return TurnRate(chr, kind); }
f32 BtlKiBlast_GetTurnRateOfHit(const EftHitRec *hit) { return OfHit(hit, kZero, TurnRate); }
int BtlKiBlast_GetFramesOf(BtlChar *chr, int kind) { return Frames(Blast(chr, kind).time); }
int BtlKiBlast_GetFrames(BtlChar *chr) { return BtlKiBlast_GetFramesOf(chr, CurKind(chr)); }
int BtlKiBlast_GetFramesOfHit(const EftHitRec *hit) { return OfHit(hit, 0, BtlKiBlast_GetFramesOf); }

int BtlKiBlast_GetUnk3Of(BtlChar *chr, int kind) { return Blast(chr, kind).unk3; }
int BtlKiBlast_GetUnk3(BtlChar *chr) { return BtlKiBlast_GetUnk3Of(chr, CurKind(chr)); }
int BtlKiBlast_GetUnk3OfHit(const EftHitRec *hit) { return OfHit(hit, 0, BtlKiBlast_GetUnk3Of); }
int BtlKiBlast_GetHitsOf(BtlChar *chr, int kind) { return Blast(chr, kind).hits; }
int BtlKiBlast_GetHits(BtlChar *chr) { return BtlKiBlast_GetHitsOf(chr, CurKind(chr)); }
int BtlKiBlast_GetHitsOfHit(const EftHitRec *hit) { return OfHit(hit, 0, BtlKiBlast_GetHitsOf); }
int BtlKiBlast_GetUnk31Of(BtlChar *chr, int kind) { return Blast(chr, kind).unk31; }
int BtlKiBlast_GetUnk31(BtlChar *chr) { return BtlKiBlast_GetUnk31Of(chr, CurKind(chr)); }
int BtlKiBlast_GetUnk31OfHit(const EftHitRec *hit) { return OfHit(hit, 0, BtlKiBlast_GetUnk31Of); }
f32 BtlKiBlast_GetUnk28Of(BtlChar *chr, int kind) { return Blast(chr, kind).unk28; }
f32 BtlKiBlast_GetUnk28(BtlChar *chr) { return BtlKiBlast_GetUnk28Of(chr, CurKind(chr)); }
f32 BtlKiBlast_GetUnk28OfHit(const EftHitRec *hit) { return OfHit(hit, kZero, BtlKiBlast_GetUnk28Of); }
f32 BtlKiBlast_GetUnk2COf(BtlChar *chr, int kind) { return Blast(chr, kind).unk2C; }
f32 BtlKiBlast_GetUnk2C(BtlChar *chr) { return BtlKiBlast_GetUnk2COf(chr, CurKind(chr)); }
f32 BtlKiBlast_GetUnk2COfHit(const EftHitRec *hit) { return OfHit(hit, kZero, BtlKiBlast_GetUnk2COf); }

int BtlKiBlast_MapReact(BtlChar *chr, int react, int kind) { return Mapped75(chr, react, kind, 0); }
int BtlKiBlast_MapReactS800(BtlChar *chr, int react, int kind) { return Mapped75(chr, react, kind, 1); }
int BtlKiBlast_GetReact(BtlChar *chr) { return BasicReact(chr, CurKind(chr)); }
int BtlKiBlast_GetReactOf(BtlChar *chr, int kind) { return BtlKiBlast_MapReact(chr, Blast(chr, kind).react, kind); }
int BtlKiBlast_GetReactOfHit(const EftHitRec *hit) { return OfHit(hit, 0, BasicReact); }
int BtlKiBlast_GetReactS800(BtlChar *chr) { return ReactS800(chr, CurKind(chr)); }
int BtlKiBlast_GetReactS800Of(BtlChar *chr, int kind) { return ReactS800(chr, kind); }
int BtlKiBlast_GetReactS800OfHit(const EftHitRec *hit) { return OfHit(hit, 0, ReactS800); }
namespace {
// Unlike the S800 column, this reaction and the next aren't passed through the ability 75 mapping.
int ReactS4000(BtlChar *chr, int kind) { return OrReact(Blast(chr, kind).reactS4000, Blast(chr, kind).react); }
int ReactS200(BtlChar *chr, int kind) { return OrReact(Blast(chr, kind).reactS200, Blast(chr, kind).react); }
// These two fix the guard argument so that the function has the (fighter, kind) shape OfHit calls.
f32 HitPush(BtlChar *chr, int kind) { return Push(chr, kind, false); }
f32 GuardPush(BtlChar *chr, int kind) { return Push(chr, kind, true); }
}  // namespace
int BtlKiBlast_GetReactS4000(BtlChar *chr) { return ReactS4000(chr, CurKind(chr)); }
int BtlKiBlast_GetReactS4000Of(BtlChar *chr, int kind) { return ReactS4000(chr, kind); }
int BtlKiBlast_GetReactS4000OfHit(const EftHitRec *hit) { return OfHit(hit, 0, ReactS4000); }
int BtlKiBlast_GetReactS200(BtlChar *chr) { return ReactS200(chr, CurKind(chr)); }
int BtlKiBlast_GetReactS200Of(BtlChar *chr, int kind) { return ReactS200(chr, kind); }
int BtlKiBlast_GetReactS200OfHit(const EftHitRec *hit) { return OfHit(hit, 0, ReactS200); }
f32 BtlKiBlast_GetPush(BtlChar *chr) { return HitPush(chr, CurKind(chr)); }
f32 BtlKiBlast_GetPushOf(BtlChar *chr, int kind) { return HitPush(chr, kind); }
f32 BtlKiBlast_GetPushOfHit(const EftHitRec *hit) { return OfHit(hit, kZero, HitPush); }
f32 BtlKiBlast_GetGuardPush(BtlChar *chr) { return GuardPush(chr, CurKind(chr)); }
f32 BtlKiBlast_GetGuardPushOf(BtlChar *chr, int kind) { return GuardPush(chr, kind); }
f32 BtlKiBlast_GetGuardPushOfHit(const EftHitRec *hit) { return OfHit(hit, kZero, GuardPush); }

// Each step works on the whole number left by the one before, so changing the order changes the
// rounding. The products go through Mul, which wraps instead of overflowing.
int BtlKiBlast_ScaleDamageByAbility(BtlChar *chr, int d, int kind) {
    const int k = Kind(kind), c = Chara(chr);
    const KrvBalanceRule &rule = Rule(chr);
    // With both abilities, 1000 becomes 1500 and then 750.
    if (Has(chr, 10)) d += d / 2;
    if (Has(chr, 11)) d /= 2;
    if (BtlParam_GetUnk2(chr) != 4 && rule.excludeKi == 0) d += d / 2;
    if (c == 224) d = Mul(3, d) / 10;
    if (c == 54) d += d / 10;
    // Kind 12 deals half, kinds 4 to 11 deal 120 percent and kinds 0 to 3 deal 70. From 1000 that
    // is 500, 1200 or 700.
    int r = k == 12 ? d / 2 : k >= 4 ? Mul(d, 120) / 100 : Mul(d, 70) / 100;
    if (c == 28) r = Mul(r, 85) / 100;
    // Kinds 9 to 12 leave here, so the balance percentages below don't touch them.
    if (k > 8) return r;
    if (k == 0 || k == 4 || k == 8) {
        r = Mul(r, 100 + rule.blastDamagePercent) / 100;
        // Kind 8 takes both percentages, one after the other. With 20 and 10, 1000 becomes 1200
        // and then 1320.
        if (k == 8) r = Mul(r, 100 + rule.risingShotDamagePercent) / 100;
    } else {
        r = Mul(r, 100 + rule.chargedBlastDamagePercent) / 100;
    }
    return r;
}

// ---- supers ----

namespace {
const BtlSuperData &Sup(BtlChar *chr) { return BtlCharParam_Super(chr); }
// Super classes run from 2 to 4, while the record's arrays start at 0. Code that indexes them
// directly has to pass this test before subtracting 2.
bool Cls(int c) { return c >= 2 && c <= 4; }
// Byte field [class - 2], sign-extended; 0 for another class.
int Byte(const s8 (&f)[3], int c) { return Cls(c) ? f[c - 2] : 0; }
// Returns the class's entry, or `none` for a class outside 2 to 4, so an invalid class can't read
// past the array.
template <class T>
T Field(const T (&f)[3], int c, T none) {
    return Cls(c) ? f[c - 2] : none;
}
int Min1(int v) { return v < 2 ? 1 : v; }
// A caller asking for the total gets the damage undivided and a rest of 0. Otherwise 1000 over 3
// hits gives 333 and a rest of 1. A count below 1 is taken as 1.
int PerHit(int d, int n, int total, int *rest) {
    if (rest) *rest = 0;
    if (total) return d;
    if (n < 1) n = 1;
    if (rest) *rest = d % n;
    return d / n;
}
// Up to a multiple of 10 as BtlUtil_RoundUp does (a remainder keeps the sign), wrapping at the
// top of the range as the console's add does.
int R10(int v) {
    // 1234 has remainder 4 and gains 6, giving 1240. -13 has remainder -3, so 13 is added and the
    // result is 0.
    int r = v % 10;
    return r == 0 ? v : static_cast<s32>(static_cast<u32>(v) + static_cast<u32>(10 - r));
}
f32 SuperScale(BtlChar *chr, int c) {
    // Class 4 uses the ultimate's stat scale, and other classes that of blast 2. Without a fighter
    // the damage stays unscaled.
    if (!chr) return kOne;
    return c == 4 ? BtlStat_GetUltimateDamageScale(chr) : BtlStat_GetBlast2DamageScale(chr);
}
}  // namespace

u32 BtlSuper_GetFlagsA(BtlChar *chr, int cls) { return Field(Sup(chr).flagsA, cls, 0u); }
u32 BtlSuper_GetFlags(BtlChar *chr, int cls) {
    const BtlSuperData &s = Sup(chr);
    u32 f = Field(s.flags, cls, 0u);
    int c = Chara(chr);
    // Bit 0 of the record's flags is overridden for a few characters: removed for two pairs of
    // character and class 2 super, then added for class 4 of two others, one of them only online.
    if (cls == 2 && ((c == 150 && s.id[0] == 460) || (c == 60 && s.id[0] == 419))) f &= ~1u;
    if (cls == 4 && (c == 1 || (c == 108 && Online()))) f |= 1u;
    return f;
}
// The template type is spelled out because the literal 0 is an int and would clash with the s16
// array when the type is deduced.
int BtlSuper_GetId(BtlChar *chr, int cls) { return Field<s16>(Sup(chr).id, cls, 0); }
int BtlSuper_GetUnk1E(BtlChar *chr, int cls) { return Field<s16>(Sup(chr).unk1E, cls, 0); }
f32 BtlSuper_GetShotTime(BtlChar *chr, int cls) {
    // This one super ignores the time in its record.
    if (cls == 3 && Chara(chr) == 150 && Sup(chr).id[1] == 668) return F32(0x3F199999);  // 0.59999996
    return Field(Sup(chr).shotTime, cls, kZero);
}
f32 BtlSuper_GetShotSpeed(BtlChar *chr, int cls) {
    f32 v = Speed(Field(Sup(chr).shotSpeed, cls, kZero));
    if (cls == 2 && Chara(chr) == 120 && Online()) v = v * F32(0x3F933333);  // 1.15
    return v;
}
f32 BtlSuper_GetShotTurnRate(BtlChar *chr, int cls) {
    f32 v = Field(Sup(chr).shotTurn, cls, kZero);
    // Online this raises a slow turn to 64 degrees per second and leaves a faster one alone. It
    // has to come before the conversion to radians per frame.
    if (cls == 3 && Chara(chr) == 198 && Online() && v < F32(0x42800000)) v = F32(0x42800000);  // 64
    return Radians(v) * kPerFrame;
}
// The field's raw bit pattern is returned, not the float converted to a whole number.
int BtlSuper_GetShotUnk6C(BtlChar *chr, int cls) { return static_cast<int>(Field(Sup(chr).shotUnk6C, cls, kZero).bits); }
int BtlSuper_GetUnk90(BtlChar *chr, int cls) { return Byte(Sup(chr).unk90, cls); }
int BtlSuper_GetHitDirKind(BtlChar *chr, int cls) { return Byte(Sup(chr).hitDirKind, cls); }
int BtlSuper_GetType(BtlChar *chr, int cls) { return Byte(Sup(chr).type, cls); }
int BtlSuper_GetReact(BtlChar *chr, int cls) { return Byte(Sup(chr).react, cls); }
int BtlSuper_GetReactS800(BtlChar *chr, int cls) { return Byte(Sup(chr).reactS800, cls); }
int BtlSuper_GetReactAlt(BtlChar *chr, int cls) {
    int a = Byte(Sup(chr).reactAlt, cls);
    // Zero or less means that no alternative is given, and the plain reaction is used.
    return a > 0 ? a : BtlSuper_GetReact(chr, cls);
}
int BtlSuper_GetReactAltS800(BtlChar *chr, int cls) {
    int a = Byte(Sup(chr).reactAltS800, cls);
    // The fallback is the plain S800 reaction, not the alternative one above.
    return a > 0 ? a : BtlSuper_GetReactS800(chr, cls);
}
int BtlSuper_GetUnk14D(BtlChar *chr, int cls) { return Byte(Sup(chr).unk14D, cls); }
int BtlSuper_GetGuardKind(BtlChar *chr, int cls) { return Byte(Sup(chr).guardKind, cls); }
int BtlSuper_GetUnk165(BtlChar *chr, int cls) { return Byte(Sup(chr).unk165, cls); }
int BtlSuper_GetUnk220(BtlChar *chr, int cls) { return Byte(Sup(chr).unk220, cls); }
int BtlSuper_GetUnk226(BtlChar *chr, int cls) { return Byte(Sup(chr).unk226, cls); }
int BtlSuper_GetPromptRowIndex(BtlChar *chr, int cls) { return Byte(Sup(chr).promptRow, cls); }
const u8 *BtlSuper_GetPromptRow(BtlChar *chr, int cls) {
    if (!chr || !Cls(cls)) return nullptr;
    return BtlChar_GetPromptRow(BtlSuper_GetPromptRowIndex(chr, cls));
}
void BtlSuper_GetStagePlacement(BtlChar *chr, int cls, int n, Vec4 *pos, Vec4 *rot) {
    // On each early return pos and rot keep the caller's values, so the caller has to fill them
    // beforehand.
    if (!chr || !Cls(cls) || n < 0 || n >= static_cast<int>(kBtlPlaceEntries)) return;
    const GAddr table = chr->objTbl[cls - 2];
    const int stage = Battle_GetStage();
    if (!table || stage < 0) return;
    // The binding checked that the whole table lies in its file.
    const u32 i = static_cast<u32>(stage) % kBtlPlaceStages * kBtlPlaceEntries + static_cast<u32>(n);
    // The table holds one block of kBtlPlaceEntries rows per stage. A stage number equal to
    // kBtlPlaceStages wraps back to the first block. The table is a plain address, so the row is
    // multiplied by the entry's size in bytes.
    const BtlPlaceEntry &e = *Port_Ptr<BtlPlaceEntry>(table + i * kBtlPlaceEntryBytes);
    *pos = Vec4{e.x, e.y, e.z, kOne};
    *rot = Vec4{kZero, Radians(e.yawDeg), kZero, kZero};
}
int BtlSuper_GetHitSound(BtlChar *chr, int cls, int alt) {
    return alt == 0 || alt == 1 ? Byte(Sup(chr).hitSound[alt], cls) : 0;
}
int BtlSuper_GetShots(BtlChar *chr, int cls) { return Min1(Byte(Sup(chr).shots, cls)); }
int BtlSuper_GetHitsB(BtlChar *chr, int cls) { return Min1(Byte(Sup(chr).hitsB, cls)); }
// The record stores hits beyond the first: 0 means 1 and 2 means 3.
int BtlSuper_GetHitsC(BtlChar *chr, int cls) { return Byte(Sup(chr).hitsC, cls) + 1; }
int BtlSuper_GetHitCount(BtlChar *chr, int cls) {
    int n = BtlSuper_GetShots(chr, cls) * BtlSuper_GetHitsB(chr, cls) * BtlSuper_GetHitsC(chr, cls);
    // Shots 3, hitsB 2 and a stored hitsC of 1 give 3 * 2 * 2 = 12. A stored hitsC of -1 would
    // give 0, and callers divide by this count, so it is kept at 1 or more.
    return n < 1 ? 1 : n;
}
int BtlSuper_GetStepCount(BtlChar *chr, int cls) { return Min1(Byte(Sup(chr).steps, cls)); }
int BtlSuper_GetLastStep(BtlChar *chr, int cls) {
    int l = Byte(Sup(chr).lastStep, cls);
    // A negative entry stands for the last step there is: with 4 steps, 3. Zero is a real step.
    return l >= 0 ? l : BtlSuper_GetStepCount(chr, cls) - 1;
}
int BtlSuper_GetUnk223(BtlChar *chr, int cls) {
    int v = Byte(Sup(chr).unk223, cls);
    // A negative entry is turned into 999.
    return v < 0 ? 999 : v;
}
f32 BtlSuper_GetPush(BtlChar *chr, int cls) { return Speed(Field(Sup(chr).push, cls, kZero)); }
f32 BtlSuper_GetGuardPush(BtlChar *chr, int cls) { return Speed(Field(Sup(chr).guardPush, cls, kZero)); }
f32 BtlSuper_GetRushSpeed(BtlChar *chr, int cls) { return Speed(Field(Sup(chr).rushSpeed, cls, kZero)); }
f32 BtlSuper_GetThrowAngleA(BtlChar *chr, int cls) { return Radians(Field(Sup(chr).throwAngleA, cls, kZero)); }
f32 BtlSuper_GetThrowAngleB(BtlChar *chr, int cls) { return Radians(Field(Sup(chr).throwAngleB, cls, kZero)); }
int BtlSuper_GetCooldownFrames(BtlChar *chr, int cls) { return Frames(Field(Sup(chr).cooldown, cls, kZero)); }
int BtlSuper_GetChargeLimitFrames(BtlChar *chr, int cls) { return Frames(Field(Sup(chr).chargeLimit, cls, kZero)); }
int BtlSuper_GetFrames22C(BtlChar *chr, int cls) { return Frames(Field(Sup(chr).time22C, cls, kZero)); }
int BtlSuper_GetFrames238(BtlChar *chr, int cls) { return Frames(Field(Sup(chr).time238, cls, kZero)); }
f32 BtlSuper_GetChargeScale(BtlChar *chr, int cls) { return Field(Sup(chr).chargeScale, cls, kZero); }
int BtlSuper_GetReleaseDelayFrames(BtlChar *chr, int cls) {
    // A delay of 30 frames, one second at the data's rate, for a single character and super; 0 for
    // the others.
    return cls == 2 && Chara(chr) == 207 && Sup(chr).id[0] == 334 ? 30 : 0;
}
int BtlSuper_GetRecoilDamage(BtlChar *chr, int cls) { return Field(Sup(chr).recoil, cls, 0); }
int BtlSuper_GetDrain(BtlChar *chr, int cls) { return Field(Sup(chr).drain, cls, 0); }

// Later sources win: the record's cost, then the fixed one for three supers, then the balance
// rule. Ability 43 halves whatever is left.
int BtlSuper_GetKiCost(BtlChar *chr, int cls) {
    if (!Cls(cls)) return 0;
    const BtlSuperData &s = Sup(chr);
    const int i = cls - 2, c = Chara(chr), id = s.id[i];
    int ki = s.ki[i];
    if (cls != 4) {
        if ((cls == 2 && c == 56 && id == 355) || (cls == 3 && c == 207 && id == 485) || (cls == 3 && c == 58 && id == 426))
            ki = 80000;
        // The rule counts in bars of 20000, and 0 means no change. A rule of 3 costs 60000, or
        // 30000 with ability 43. Class 4 skips this but is still halved.
        if (int bars = Rule(chr).ki[i]) ki = bars * 20000;
    }
    return Has(chr, 43) ? ki / 2 : ki;
}

// Works on the full damage of the technique and divides by the hit count at the very end, so that
// rounding to single hits doesn't build up through the steps.
int BtlSuper_GetBaseDamage(BtlChar *chr, int cls, int total, int *rest) {
    if (!Cls(cls)) return PerHit(0, 1, total, rest);
    const BtlSuperData &s = Sup(chr);
    const int i = cls - 2, c = Chara(chr), id = s.id[i];
    const KrvBalanceRule &rule = Rule(chr);
    const f32 scale = SuperScale(chr, cls);
    int d = s.damage[i];
    if (cls == 3) {
        if (c == 9 && id == 346) d = 6200;
        if (c == 192 && id == 317) d = 7000;
    }
    // This super takes 12500 in place of its record's damage, still multiplied by the stat scale.
    if (cls == 4 && c == 7 && id == 721) d = (scale * F32(0x46435000)).toInt();  // 12500.0
    else d = (scale * f32::fromInt(d)).toInt();
    // A damage set by the rule replaces the value computed so far. Dividing by the curve's value
    // makes the scale relative to it: where the two are equal, the rule's number comes out
    // unchanged.
    if (cls != 4 && rule.damage[i]) d = (scale / BtlStat_EvalCurve(0, 9) * f32::fromInt(rule.damage[i])).toInt();
    // The factor 83 comes along with a positive scale. With 10000 and a scale of 20, 10000 * 120 *
    // 83 / 10000 is 9960.
    if (rule.superScale[i] > 0) d = Mul(Mul(d, rule.superScale[i] + 100), 83) / 10000;
    // A percentage of 0 leaves the damage as it is, so this needs no test.
    d = Mul(d, 100 + rule.damagePercent[i]) / 100;
    if (cls == 3) d = Mul(d, 100 + rule.feedbackSuper2Percent) / 100;
    return PerHit(d, BtlSuper_GetHitCount(chr, cls), total, rest);
}
int BtlSuper_GetBaseGuardDamage(BtlChar *chr, int cls, int total, int *rest) {
    if (!Cls(cls)) return PerHit(0, 1, total, rest);
    // Guard damage takes the stat scale but none of the balance rules applied to normal damage.
    int d = (SuperScale(chr, cls) * f32::fromInt(Sup(chr).guardDamage[cls - 2])).toInt();
    return PerHit(d, BtlSuper_GetHitCount(chr, cls), total, rest);
}

int BtlSuper_GetDamage(BtlChar *chr, int cls, int guard, int total) {
    if (!chr || !Cls(cls)) return 0;
    const int i = cls - 2;
    const u32 flags = BtlSuper_GetFlags(chr, cls);
    // The rest of the division isn't fetched; rounding up to tens follows instead. 1000 over 3
    // hits is 333 and becomes 340. Most bonuses below round again after they apply, so their order
    // affects the result.
    int d = R10(guard ? BtlSuper_GetBaseGuardDamage(chr, cls, total) : BtlSuper_GetBaseDamage(chr, cls, total));
    if (BtlChar_TestFlag(chr, BtlFlag::F164)) d = R10(Mul(d, 3) / 10);
    if (BtlChar_TestFlag(chr, BtlFlag::MaxPower) && cls != 4) d = R10(d + d / 5);
    if (BtlChar_TestFlag(chr, BtlFlag::F156)) d = R10(d + d / 10);
    if ((flags & 0x8000) && BtlChar_TestFlag(chr, BtlFlag::PoweredState)) d = R10(d + Mul(d, 3) / 10);
    f32 fd = f32::fromInt(d);
    // The charge blends between the plain damage at 0 and the record's charge scale at 1. Half a
    // charge with a scale of 1.5 turns 1000 into 1250.
    d = (chr->charge * (Sup(chr).chargeScale[i] - kOne) * fd + fd).toInt();
    // The damage drops to 1, but the steps below still act on it. For a class 4 super with ability
    // 111, the rounding there brings it back up to 10.
    if ((flags & 0x10) && BtlOpp_HasAbility(chr, 55)) d = 1;
    switch (Sup(chr).id[i]) {
    case 725: d = R10((BtlOpp_GetUnk20F318(chr) * f32::fromInt(d)).toInt()); break;
    // Each stack adds a fifth: two stacks turn 1000 into 1400.
    case 717: d = R10(d + Mul(d, chr->skillCount5) / 5); break;  // skillCount5 is the power-stack word at 0xE60
    case 616: {
        // From 1000, one stack gives 1500, two give 2300 and three give 3500. Another count leaves
        // the damage, apart from the rounding.
        int n = chr->skillCount3;
        if (n == 3) d = d + Mul(d, 25) / 10;
        else if (n == 2) d = d + Mul(d, 13) / 10;
        else if (n == 1) d = d + d / 2;
        d = R10(d);
        break;
    }
    default: break;
    }
    if (cls == 4 && Has(chr, 111)) d = R10(d + d / 5);
    // Ability 119 discards what was computed above. Nine hits deal 111111 each.
    if (Has(chr, 119)) return 999999 / BtlSuper_GetHitCount(chr, cls);
    return d;
}

// Reaction 34 marks a throw, and one of the four reaction columns holding it is enough.
int BtlSuper_IsThrow(BtlChar *chr, int cls) {
    return BtlSuper_GetReact(chr, cls) == 34 || BtlSuper_GetReactAlt(chr, cls) == 34 ||
                   BtlSuper_GetReactS800(chr, cls) == 34 || BtlSuper_GetReactAltS800(chr, cls) == 34
               ? 1
               : 0;
}
namespace {
int CostumeIndex(BtlChar *chr) {
    BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    // Two bits keep the index from 0 to 3, so costume 5 shares entry 1. Without a fighter or an
    // active member it is entry 0.
    return m ? m->costume & 3 : 0;
}
}  // namespace
int BtlSuper_GetThrowChara(BtlChar *chr, int cls) {
    return Cls(cls) ? Sup(chr).throwChara[CostumeIndex(chr)][cls - 2] : 0;
}
int BtlSuper_GetThrowCostume(BtlChar *chr, int cls) {
    if (!Cls(cls) || BtlSuper_GetThrowChara(chr, cls) > 255) return 0;
    // With this flag the thrown model wears the fighter's own costume; without it the record names
    // one for each costume index.
    if (Sup(chr).flags[cls - 2] & 0x40000000) {
        BtlMember *m = BtlChar_ActiveMember(chr);
        return m ? m->costume : 0;
    }
    return Sup(chr).throwCostume[cls - 2][CostumeIndex(chr)];
}
int BtlSuper_GetThrowGauge20(BtlChar *chr, int cls) {
    if (!Cls(cls)) return 0;
    const u8 *b = &Sup(chr).throwCostume[0][0] + 2 * (cls - 2);
    s16 w = static_cast<s16>(b[0] | b[1] << 8);
    BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    return w <= 255 && (Sup(chr).flags[cls - 2] & 0x40000000) && m ? m->gauge.variant : 0;
}

f32 KrvBalance_SuperStartup(BtlChar *chr, int cls) {
    // The factor differs from 1 only online, and only for the four pairs of class and character
    // below.
    if (!Online()) return kOne;
    int c = Chara(chr);
    if ((cls == 4 && c == 143) || (cls == 2 && c == 211) || (cls == 2 && c == 120) || (cls == 3 && c == 169))
        return F32(0x3F933333);  // 1.15
    return kOne;
}
int KrvBalance_FasterRecovery(BtlChar *chr) { return Rule(chr).recovery; }

// ---- skills ----

namespace {
const BtlSkillData &Sk(BtlChar *chr) { return BtlCharParam_Skill(chr); }
// Skill classes 0 and 1 index their arrays directly, without the supers' offset of 2.
bool SCls(int c) { return c == 0 || c == 1; }
template <class T>
T SField(const T (&f)[2], int c, T none) {
    return SCls(c) ? f[c] : none;
}
int SByte(const s8 (&f)[2], int c) { return SCls(c) ? f[c] : 0; }
}  // namespace

u32 BtlSkill_GetFlagsA(BtlChar *chr, int cls) { return SField(Sk(chr).flagsA, cls, 0u); }
u32 BtlSkill_GetFlags(BtlChar *chr, int cls) {
    u32 f = SField(Sk(chr).flags, cls, 0u);
    // Bit 3 of the flags is dropped for this one character and skill. The class is tested first
    // because it indexes the ids.
    if (SCls(cls) && Chara(chr) == 225 && Sk(chr).id[cls] == 55) f &= ~0x8u;
    return f;
}
// Another class gives -1 here, where most of the other fields give 0, so it doesn't match the ids
// the skill actions compare with.
int BtlSkill_GetId(BtlChar *chr, int cls) { return SField<s16>(Sk(chr).id, cls, -1); }
int BtlSkill_GetUnk14(BtlChar *chr, int cls) { return SField<s16>(Sk(chr).unk14, cls, 0); }
f32 BtlSkill_GetShotTime(BtlChar *chr, int cls) { return SField(Sk(chr).shotTime, cls, kZero); }
int BtlSkill_GetShotUnk30(BtlChar *chr, int cls) { return static_cast<int>(SField(Sk(chr).shotUnk30, cls, kZero).bits); }
f32 BtlSkill_GetShotSpeed(BtlChar *chr, int cls) { return Speed(SField(Sk(chr).shotSpeed, cls, kZero)); }
// The record's degrees per second become radians per frame, as for the supers.
f32 BtlSkill_GetShotTurnRate(BtlChar *chr, int cls) { return Radians(SField(Sk(chr).shotTurn, cls, kZero)) * kPerFrame; }
int BtlSkill_GetUnk38(BtlChar *chr, int cls) { return SByte(Sk(chr).unk38, cls); }
int BtlSkill_GetHitDirKind(BtlChar *chr, int cls) { return SByte(Sk(chr).hitDirKind, cls); }
int BtlSkill_GetSequence(BtlChar *chr, int cls) { return SByte(Sk(chr).sequence, cls); }
int BtlSkill_GetStatKind(BtlChar *chr, int cls) { return SByte(Sk(chr).statKind, cls); }
int BtlSkill_GetReact(BtlChar *chr, int cls) { return SByte(Sk(chr).react, cls); }
int BtlSkill_GetReactS800(BtlChar *chr, int cls) {
    int v = SByte(Sk(chr).reactS800, cls);
    return v > 0 ? v : BtlSkill_GetReact(chr, cls);
}
int BtlSkill_GetHitSound(BtlChar *chr, int cls) { return SByte(Sk(chr).hitSound, cls); }
int BtlSkill_GetUnk9E(BtlChar *chr, int cls) { return SByte(Sk(chr).unk9E, cls); }
int BtlSkill_GetStatLevel0(BtlChar *chr, int cls) { return SByte(Sk(chr).statLevel0, cls); }
int BtlSkill_GetStatLevel1(BtlChar *chr, int cls) { return SByte(Sk(chr).statLevel1, cls); }
int BtlSkill_GetStatLevel2(BtlChar *chr, int cls) { return SByte(Sk(chr).statLevel2, cls); }
int BtlSkill_GetStatLevel3(BtlChar *chr, int cls) { return SByte(Sk(chr).statLevel3, cls); }
int BtlSkill_GetShots(BtlChar *chr, int cls) { return Min1(SByte(Sk(chr).shots, cls)); }
int BtlSkill_GetHitsB(BtlChar *chr, int cls) { return Min1(SByte(Sk(chr).hitsB, cls)); }
int BtlSkill_GetHitsC(BtlChar *chr, int cls) { return SByte(Sk(chr).hitsC, cls) + 1; }
// A hitsC of -1 (or below) would make the count 0 or negative and the damage divide by it: at
// least 1, as the supers' count.
int BtlSkill_GetHitCount(BtlChar *chr, int cls) {
    int n = BtlSkill_GetShots(chr, cls) * BtlSkill_GetHitsB(chr, cls) * BtlSkill_GetHitsC(chr, cls);
    return n < 1 ? 1 : n;
}
f32 BtlSkill_GetPush(BtlChar *chr, int cls) {
    // The push is shared among the hits, and the hit count is at least 1, so the division holds.
    // The supers convert their push with Speed; here the record's value is used as it is.
    return SField(Sk(chr).push, cls, kZero) / f32::fromInt(BtlSkill_GetHitCount(chr, cls));
}
f32 BtlSkill_GetGuardPush(BtlChar *chr, int cls) {
    return SField(Sk(chr).guardPush, cls, kZero) / f32::fromInt(BtlSkill_GetHitCount(chr, cls));
}
int BtlSkill_GetDamage(BtlChar *chr, int cls, int total, int *rest) {
    return PerHit(SField(Sk(chr).damage, cls, 0), BtlSkill_GetHitCount(chr, cls), total, rest);
}
int BtlSkill_GetGuardDamage(BtlChar *chr, int cls, int total, int *rest) {
    return PerHit(SField(Sk(chr).guardDamage, cls, 0), BtlSkill_GetHitCount(chr, cls), total, rest);
}
// BtlSkill_Apply uses this one length for each of the timers it starts.
int BtlSkill_GetFrames(BtlChar *chr, int cls) { return Frames(SField(Sk(chr).time, cls, kZero)); }
int BtlSkill_GetBlastCost(BtlChar *chr, int cls) {
    // Another class still costs one unit of 100000 rather than nothing.
    if (!SCls(cls)) return 100000;
    int n = Sk(chr).stocks[cls];
    if (cls == 1 && Chara(chr) == 207 && Sk(chr).id[1] == 38) n = 3;
    // A rule above zero replaces both the record's count and the fixed 3. Ability 21 then takes
    // one off, but the cost stays at one unit or more: 2 becomes 1, and 1 stays 1.
    if (int b = Rule(chr).blast[cls]) n = b;
    if (Has(chr, 21)) n -= 1;
    return (n > 1 ? n : 1) * 100000;
}
int BtlSkill_GetHealthChange(BtlChar *chr, int cls) {
    BtlMember *m = chr ? BtlChar_ActiveMember(chr) : nullptr;
    if (!SCls(cls) || !m) return 0;
    s64 p = Sk(chr).healthPct[cls];
    // A loss is a share of the full health, a gain a share of what the fighter can be healed to.
    // -20 with a maximum of 40000 gives -8000. The 64-bit product leaves room for the
    // multiplication before the division by 100.
    s64 base = p <= 0 ? m->gauge.healthMax : BtlMember_HealingMaximum(chr, chr->active);
    return static_cast<int>(base * p / 100);
}
int BtlSkill_GetKiChange(BtlChar *chr, int cls) {
    // This character's second skill gives 60000 ki whatever its record says.
    if (cls == 1 && Chara(chr) == 1) return 60000;
    return SField(Sk(chr).ki, cls, 0);
}
int BtlSkill_GetValF(BtlChar *chr, int cls) { return SField(Sk(chr).valF, cls, 0); }
int BtlSkill_GetValE(BtlChar *chr, int cls) { return SField(Sk(chr).valE, cls, 0); }
