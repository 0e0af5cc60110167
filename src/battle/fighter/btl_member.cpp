// Team members and gauges: lookups, the gauge operations, maximums and loading, the reserve pool,
// switch targets, the damage rule and the queued damage of techniques.
#include "battle/fighter/btl_member.h"

#include <cstring>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_stat.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/tag/tag_battle.h"
#include "port/core/memory.h"

namespace {
// The full ki gauge. The other two are the ceiling of the max power gauge and one bar of health.
constexpr int kKiMax = 100000;
constexpr int kMaxPowerTop = 30000;
constexpr int kBar = 10000;

// Test seams; the game reads the balance tables and the manager header's character table.
BtlMemberRuleFn sRules = nullptr;
// Rows of four words, one row per character, laid out like the table in the header.
const s32 *sCharaRows = nullptr;
BtlMemberHealthRuleFn sHealthRule = nullptr;

const TagHealthRule *HealthRule(int actor) { return sHealthRule ? sHealthRule(actor) : TagBattle_HealthRule(actor); }

const KrvBalanceRule *Rule(int chara) {
    // Ids above 255 share row 255 here, while CharaWord returns 0 for them.
    int c = chara > 255 ? 255 : chara;
    int online = KrvBalance_UsesOnlineRules() ? 1 : 0;
    return sRules ? sRules(c, online) : KrvBalance_Rule(c, online);
}

// Word k of the character's row in the per-character table; 0 without the table or for a
// character outside it.
s32 CharaWord(int chara, int k) {
    if (chara < 0 || chara > 255) return 0;
    // Word 3 of character 10 is entry 43. A test table takes the place of the header's table
    // entirely.
    if (sCharaRows) return sCharaRows[chara * 4 + k];
    BtlChars *h = BtlChar_Header();
    if (!h || !h->charaTable) return 0;
    return Port_Ptr<s32>(h->charaTable)[chara * 4 + k];
}

// A reference into the active member, so writes through it change the fighter's real gauge. Do not
// keep it across a change of active member.
BtlMemberGauge &G(BtlChar *chr) { return BtlChar_ActiveMember(chr)->gauge; }
bool ValidMember(int n) { return n >= 0 && n < kBtlMembers; }
bool RuleFrozen(BtlChar *chr) {
    const TagHealthRule *r = HealthRule(chr->player);
    // Without a health rule for the player nothing is frozen.
    return r && r->frozen;
}
// A slot outside the array reads as 0 health, so the target searches pass over it instead of
// reading out of bounds.
int Health(BtlChar *chr, int n) { return ValidMember(n) ? chr->members[n].gauge.health : 0; }
int Mod(int a, int n) {
    // The C++ remainder takes the sign of the dividend: -1 % 3 is -1, which becomes 2 here. n must
    // not be zero.
    int r = a % n;
    return r < 0 ? r + n : r;
}

// The first (from + i) mod count, i = 1..count, with health (and not `skip` when skip >= 0).
int FirstWithHealth(BtlChar *chr, int from, int skip) {
    int n = chr->memberCount;
    // i runs up to n itself, so the starting slot is tried last: from 1 with three members the
    // order is 2, 0, 1.
    for (int i = 1; i <= n; ++i) {
        int k = Mod(from + i, n);
        if (k != skip && Health(chr, k) >= 1) return k;
    }
    return -1;
}

// The two corrections every switch-target read makes.
void CorrectTarget(BtlChar *chr) {
    // A team without members keeps its target: a remainder by zero has no answer.
    if (chr->memberCount <= 0) return;
    // First correction: a target without health moves on to the next living member other than the
    // active one. If there is none, it stays.
    if (Health(chr, chr->switchTarget) < 1) {
        int k = FirstWithHealth(chr, chr->switchTarget, chr->active);
        if (k >= 0) chr->switchTarget = k;
    }
    // Second correction: the active member cannot be its own target unless nobody else has health,
    // in which case the target is left on it.
    if (chr->switchTarget == chr->active) {
        int k = FirstWithHealth(chr, chr->switchTarget, chr->switchTarget);
        if (k >= 0) chr->switchTarget = k;
    }
}

int ComboTimer(int damage) {
    // Damage 5100 gives 15.3, cut to 15, so the timer is 45. From about 20000 damage the cap holds
    // it at 90, and it starts from 30.
    int t = (f32::fromInt(damage) * F32(0x41F00000) * F32(0x38D1B717)).toInt();  // 30.0, 0.0001
    return (t < 60 ? t : 60) + 30;
}
}  // namespace

// Passing null to any of these three setters puts the game's own source back in use.
void BtlMember_SetRulesForTest(BtlMemberRuleFn fn) { sRules = fn; }
void BtlMember_SetCharaTableForTest(const s32 *rows) { sCharaRows = rows; }
void BtlMember_SetHealthRuleForTest(BtlMemberHealthRuleFn fn) { sHealthRule = fn; }

// ---- access ----

BtlMember *BtlMember_Get(BtlChar *chr, int n) { return ValidMember(n) ? &chr->members[n] : nullptr; }
BtlMember *BtlMember_GetActive(BtlChar *chr) { return BtlChar_ActiveMember(chr); }
BtlMemberGauge *BtlMember_GetGauge(BtlChar *chr, int n) { return ValidMember(n) ? &chr->members[n].gauge : nullptr; }
BtlMemberGauge *BtlMember_GetActiveGauge(BtlChar *chr) { return &G(chr); }
int BtlMember_GetActiveIndex(BtlChar *chr) { return chr->active; }
// Stored unchecked, so n must be a valid slot. A switch target that now equals it is moved on the
// next time the target is read.
void BtlMember_SetActiveIndex(BtlChar *chr, int n) { chr->active = n; }

int BtlMember_FindPresentIndex(BtlChar *chr, int chara) {
    // Both limits are needed: memberCount may exceed the array, and slots past memberCount do not
    // belong to the team.
    for (int i = 0; i < chr->memberCount && i < kBtlMembers; ++i)
        if (chr->members[i].present && chr->members[i].chara == chara) return i;
    return -1;
}

BtlMember *BtlMember_FindPresent(BtlChar *chr, int chara) {
    int i = BtlMember_FindPresentIndex(chr, chara);
    return i >= 0 ? &chr->members[i] : nullptr;
}

// Unlike BtlMember_FindPresentIndex, this ignores the present mark and can return the slot of an
// absent member.
int BtlMember_FindIndex(BtlChar *chr, int chara) {
    for (int i = 0; i < chr->memberCount && i < kBtlMembers; ++i)
        if (chr->members[i].chara == chara) return i;
    return -1;
}

// A member counts only when it is both present and above zero health. BtlMember_Damage uses this
// to decide whether the team has run out.
int BtlMember_CountAlive(BtlChar *chr) {
    int n = 0;
    for (int i = 0; i < chr->memberCount && i < kBtlMembers; ++i)
        if (chr->members[i].present && chr->members[i].gauge.health > 0) ++n;
    return n;
}

int BtlMember_HasAbility(BtlChar *chr, int n) { return BtlChar_HasAbility(BtlChar_ActiveMember(chr), n); }

int BtlMember_HasAbilityOf(BtlChar *chr, int m, int n) {
    return ValidMember(m) ? BtlChar_HasAbility(&chr->members[m], n) : 0;
}

int BtlMember_HasAnyListedAbility(BtlChar *chr) {
    // Any of abilities 77 to 86 is enough, with 116 as the one listed ability outside that run.
    for (int k = 77; k <= 86; ++k)
        if (BtlMember_HasAbility(chr, k)) return 1;
    return BtlMember_HasAbility(chr, 116);
}

int Krv_HasRecoveryVariant(BtlChar *chr) { return G(chr).variant != 0 || BtlMember_HasAbility(chr, 122); }

// ---- gauges ----

int BtlMember_HasHealth(BtlChar *chr, int x) { return G(chr).health >= x; }
// The three Has checks include equality: exactly x in the gauge is enough.
int BtlMember_HasKi(BtlChar *chr, int x) { return G(chr).ki >= x; }
int BtlMember_HasBlast(BtlChar *chr, int x) { return G(chr).blast >= x; }

void BtlMember_AddHealth(BtlChar *chr, int x) {
    // Zero and negative amounts are ignored, so healing cannot be used to take health away.
    if (x <= 0 || RuleFrozen(chr)) return;
    BtlMemberGauge &g = G(chr);
    // Added in 64 bits so a large x cannot wrap before the cut to healthMax.
    s64 h = static_cast<s64>(g.health) + x;
    g.health = h < g.healthMax ? static_cast<s32>(h) : g.healthMax;
}

// Returns what did not fit: 95000 ki plus 8000 with a maximum of 100000 fills the gauge and
// returns 3000.
int BtlMember_AddKi(BtlChar *chr, int x) {
    if (x <= 0) return 0;
    BtlMemberGauge &g = G(chr);
    s64 k = static_cast<s64>(g.ki) + x;
    if (k > g.kiMax) {
        g.ki = g.kiMax;
        return static_cast<int>(k - g.kiMax);
    }
    g.ki = static_cast<s32>(k);
    return 0;
}

int BtlMember_SpendKi(BtlChar *chr, int x, int force) {
    // During MaxPower spending is free and reports success; force makes the cost real.
    if (!force && BtlChar_TestFlag(chr, BtlFlag::MaxPower)) return 0;
    BtlMemberGauge &g = G(chr);
    // Taken before the subtraction. A cost above the gauge is still charged: 300 ki and a cost of
    // 500 leave 0 and return 1, so callers that must refuse have to ask BtlMember_HasKi first.
    int below = g.ki < x;
    g.ki = g.ki - x > 0 ? g.ki - x : 0;
    g.maxPower = 0;
    return below;
}

// Returns the ki really taken, which is less than x when the gauge runs out. MaxPower gives no
// exemption here.
int BtlMember_DrainKi(BtlChar *chr, int x) {
    if (x < 1) return 0;
    BtlMemberGauge &g = G(chr);
    int old = g.ki;
    g.maxPower = 0;
    g.ki = old - x > 0 ? old - x : 0;
    return old < x ? old : x;
}

void Krv_SpendTransformKi(BtlChar *chr, int x) {
    BtlMemberGauge &g = G(chr);
    if (BtlChar_TestFlag(chr, BtlFlag::MaxPower)) {
        // In MaxPower the cost falls on the max power gauge instead of ki: x = 1000 adds 200 and
        // removes 500, a net loss of 300.
        int v = g.maxPower + x / 5 - x / 2;
        g.maxPower = v > 0 ? v : 0;
    } else if (x >= 1) {
        g.maxPower = 0;
        g.ki = g.ki - x > 0 ? g.ki - x : 0;
    }
}

void BtlMember_AddBlast(BtlChar *chr, int x) {
    BtlMemberGauge &g = G(chr);
    g.blast = g.blast + x < g.blastMax ? g.blast + x : g.blastMax;
}
void BtlMember_SubBlast(BtlChar *chr, int x) {
    BtlMemberGauge &g = G(chr);
    g.blast = g.blast - x > 0 ? g.blast - x : 0;
}
void BtlMember_AddMaxPower(BtlChar *chr, int x) {
    BtlMemberGauge &g = G(chr);
    // The ceiling is the same for every member, unlike ki and blast, whose maximums sit in the
    // gauge.
    g.maxPower = g.maxPower + x < kMaxPowerTop ? g.maxPower + x : kMaxPowerTop;
}
void BtlMember_SubMaxPower(BtlChar *chr, int x) {
    BtlMemberGauge &g = G(chr);
    g.maxPower = g.maxPower - x > 0 ? g.maxPower - x : 0;
}
void BtlMember_SetMaxPower(BtlChar *chr, int v) { G(chr).maxPower = BtlUtil_Clamp(v, 0, kMaxPowerTop); }

int BtlMember_IsHealthFull(BtlChar *chr) { return G(chr).health >= G(chr).healthMax; }
int BtlMember_IsKiFull(BtlChar *chr) { return G(chr).ki >= G(chr).kiMax; }
// One below kMaxPowerTop, so it is true exactly at the ceiling; keep the two in step.
int BtlMember_IsMaxPowerFull(BtlChar *chr) { return G(chr).maxPower > 29999; }
int BtlMember_IsHealthEmpty(BtlChar *chr) { return G(chr).health <= 0; }
int BtlMember_IsKiEmpty(BtlChar *chr) { return G(chr).ki <= 0; }
int BtlMember_IsMaxPowerEmpty(BtlChar *chr) { return G(chr).maxPower <= 0; }

f32 BtlMember_GetHealthRatio(BtlChar *chr) {
    const BtlMemberGauge &g = G(chr);
    // An unset maximum gives zero instead of a division by zero.
    return g.healthMax < 1 ? kZero : f32::fromInt(g.health) / f32::fromInt(g.healthMax);
}
f32 BtlMember_GetKiRatio(BtlChar *chr) {
    const BtlMemberGauge &g = G(chr);
    return g.kiMax <= 0 ? kZero : f32::fromInt(g.ki) / f32::fromInt(g.kiMax);
}

f32 BtlMember_GetTeamHealthRatio(BtlChar *chr) {
    // Members without health still add their maximum, so a fallen member lowers the ratio: 20000
    // of 40000 beside 0 of 40000 gives 0.25.
    s64 sum = 0, max = 0;
    for (int i = 0; i < chr->memberCount && i < kBtlMembers; ++i) {
        sum += chr->members[i].gauge.health;
        max += chr->members[i].gauge.healthMax;
    }
    if (chr->memberCount <= 0 || max <= 0) return kZero;
    return f32::fromInt(static_cast<int>(sum)) / f32::fromInt(static_cast<int>(max));
}

// ---- maximums and loading ----

int BtlMember_BaseMaximum(BtlChar *chr, int m) {
    if (!ValidMember(m)) return 0;
    const BtlMember &mb = chr->members[m];
    int c = mb.chara;
    // The table's word plus whole bars from the balance rule: 40000 with a rule value of 2 gives
    // 60000.
    int max = CharaWord(c, 0) + kBar * Rule(c)->health;
    if (c == 195) max -= kBar;
    // Only the strongest ability of each chain counts, but the raising and lowering chains add up:
    // 100 with 101 gives plus three bars and minus one.
    if (BtlChar_HasAbility(&mb, 100)) max += 3 * kBar;
    else if (BtlChar_HasAbility(&mb, 99)) max += 2 * kBar;
    else if (BtlChar_HasAbility(&mb, 98)) max += kBar;
    if (BtlChar_HasAbility(&mb, 103)) max -= 3 * kBar;
    else if (BtlChar_HasAbility(&mb, 102)) max -= 2 * kBar;
    else if (BtlChar_HasAbility(&mb, 101)) max -= kBar;
    // However many reductions apply, a member keeps at least one bar.
    return max > kBar ? max : kBar;
}

int BtlMember_HealingMaximum(BtlChar *chr, int m) {
    if (!ValidMember(m)) return 0;
    int max = chr->members[m].gauge.healthMax;
    // Under a health rule healing stops at the ordinary maximum: a gauge raised to 120000 over a
    // base of 40000 gives 40000. Without a rule the gauge's own maximum holds.
    if (!HealthRule(chr->player)) return max;
    int base = BtlMember_BaseMaximum(chr, m);
    return max < base ? max : base;
}

// With init set this starts a member afresh; with init at 0 it only refreshes the maximums and
// leaves the current gauges alone. chara and the abilities must already be filled in, since every
// value is derived from them.
void BtlMember_LoadParams(BtlChar *chr, int m, int init, f32 healthPct, int variant) {
    if (!ValidMember(m)) return;
    BtlMember &mb = chr->members[m];
    BtlMemberGauge &g = mb.gauge;
    const TagHealthRule *r = HealthRule(chr->player);
    const KrvBalanceRule *bal = Rule(mb.chara);
    int base = BtlMember_BaseMaximum(chr, m);
    if (init) {
        g.commonForm = g.fused = 0;
        g.healthMax = base;
        if (r) {
            // Computed wide: a large multiplier would wrap a 32-bit product.
            s64 scaled = static_cast<s64>(base) * (r->multiplier > 1 ? r->multiplier : 1);
            g.healthMax = r->maximum > 0 ? r->maximum : static_cast<s32>(scaled < 9999999 ? scaled : 9999999);
        }
    } else if (!r && !g.fused) {
        // On a refresh, a health rule or a fused member keeps the maximum it already has;
        // recomputing it from the base would lose that value.
        g.healthMax = base;
    }
    g.kiMax = kKiMax;
    // A nonzero stock count in the balance rule replaces the character's own word 3; each stock is
    // worth 100000.
    g.blastMax = 100000 * (bal->stocks ? bal->stocks : CharaWord(mb.chara, 3));
    if (!init) return;

    // healthPct is in percent: 50 of a 40000 maximum gives 20000.
    g.health = (healthPct * f32::fromInt(g.healthMax) / F32(0x42C80000)).toInt();  // 100.0
    if (r) {
        // The rule's settings override healthPct in turn, and a starting value beats a percentage.
        // A rule percentage of 100 leaves the healthPct result in place.
        if (r->percent > 0 && r->percent != 100)
            g.health = static_cast<s32>(static_cast<s64>(g.healthMax) * r->percent / 100);
        if (r->starting > 0) g.health = r->starting < g.healthMax ? r->starting : g.healthMax;
    }
    // A loaded member begins with at least 1 health, since 0 would count as defeated. The maximum
    // then follows if a percentage above 100 put health over it.
    if (g.health < 1) g.health = 1;
    if (g.healthMax < g.health) g.healthMax = g.health;

    // A nonzero start value sets ki in steps of 20000, so 3 gives 60000; otherwise the character's
    // word 1 applies.
    g.ki = bal->start ? 20000 * bal->start : CharaWord(mb.chara, 1);
    // The order is the priority: 24 empties the gauge even if 25 is also present, and 23 hides 22.
    // The additions are cut to the maximum below.
    if (BtlChar_HasAbility(&mb, 24)) g.ki = 0;
    else if (BtlChar_HasAbility(&mb, 25)) g.ki = g.kiMax;
    else if (BtlChar_HasAbility(&mb, 23)) g.ki += 40000;
    else if (BtlChar_HasAbility(&mb, 22)) g.ki += 20000;
    if (g.ki > g.kiMax) g.ki = g.kiMax;
    g.blast = BtlChar_HasAbility(&mb, 26) ? g.blastMax : 0;
    g.variant = variant;
    g.maxPower = 0;
}

int BtlMember_Replace(BtlChar *chr, const BattleMember *setup) {
    int k = -1;
    // Searches the whole array, not just memberCount, so a free slot past the end can make the
    // team grow. The active slot is skipped even when it has no health.
    for (int i = 0; i < kBtlMembers; ++i) {
        if (i == chr->active) continue;
        if (chr->members[i].gauge.health <= 0) {
            k = i;
            break;
        }
    }
    // Fails with nothing changed when no slot is free or no setup is given.
    if (k < 0 || !setup) return -1;
    if (chr->memberCount < k + 1) chr->memberCount = k + 1;
    BtlMember &m = chr->members[k];
    // Clears everything the previous member left in the slot before the new values are copied.
    m = BtlMember{};
    m.present = 1;
    m.chara = setup->chara;
    m.costume = setup->costume;
    m.cpuLevel = setup->cpuLevel;
    m.aiType = setup->aiType;
    for (int w = 0; w < 4; ++w) m.ability[w] = setup->ability[w];
    // Must follow the character and ability copies, which the loading reads.
    BtlMember_LoadParams(chr, k, 1, setup->health, setup->variant);
    // The source is shifted by one: bonus[0] here comes from entry 1 of the setup.
    for (int b = 0; b < 7; ++b) m.bonus[b] = setup->bonus[b + 1];
    return k;
}

void BtlColl_NextPoolMember(BtlChar *chr) {
    // Only player 1 draws replacements from the pool.
    if (chr->player != 1) return;
    BattleMemberPool *pool = Battle_GetWork5A8();
    if (!pool) return;
    int next = pool->cur + 1;
    // A damaged count past the 50 entries or a negative position: nothing to bring in.
    if (next < 0 || next >= pool->count || next >= 50) return;
    // The position moves only when the member really entered, so a failed attempt offers the same
    // entry again.
    if (BtlMember_Replace(chr, &pool->members[next]) >= 0) pool->cur = next;
}

// ---- switch targets ----

int BtlMember_GetSwitchTarget(BtlChar *chr) {
    // Reading can change the stored target, since a member may have fallen or become active since
    // the last read.
    CorrectTarget(chr);
    return chr->switchTarget;
}

int BtlMember_SetSwitchTarget(BtlChar *chr, int n) {
    chr->switchTarget = n;
    CorrectTarget(chr);
    // Returns 0 when the correction moved the target off n, for instance because n has no health
    // and another member can take its place.
    return chr->switchTarget == n;
}

int BtlMember_NextSwitchTarget(BtlChar *chr) {
    if (chr->memberCount > 0) {
        // Skips the active member; when nobody else has health the target stays as it was.
        int k = FirstWithHealth(chr, chr->switchTarget, chr->active);
        if (k >= 0) chr->switchTarget = k;
    }
    return chr->switchTarget;
}

int BtlMember_PrevSwitchTarget(BtlChar *chr) {
    int n = chr->memberCount;
    for (int i = 1; i <= n; ++i) {
        // Walks downward with wrap: from target 0 of three members it tries 2, then 1, then 0
        // itself. An empty team never enters the loop, so Mod is not called with zero.
        int k = Mod(chr->switchTarget - i, n);
        if (k != chr->active && Health(chr, k) >= 1) {
            chr->switchTarget = k;
            break;
        }
    }
    return chr->switchTarget;
}

// ---- the damage rule ----

int BtlMember_Damage(BtlChar *chr, int amount, int flags) {
    // Only positive amounts stop here; a zero blow continues and can still count as a hit.
    if (amount > 0 && (DevRules_ProtectHealth() || RuleFrozen(chr))) return 0;
    BtlMemberGauge &g = G(chr);
    // Kept to tell the moment of defeat from later hits on an empty gauge, and to work out the
    // return value.
    const int old = g.health;
    BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));

    if (!(flags & kDmgIgnoreHalf) && (BtlAnim_GetFlags(chr->anim.cur) & 0x800)) amount /= 2;
    if (!(flags & kDmgNoComboScale) && chr->combo.hits >= 5) {
        int h = chr->combo.hits;
        // The hit count is the one before this blow. At 5 hits 97 percent remains and at 10 hits
        // 82, down to 50; an opponent with ability 93 keeps 98 at 5 hits and at least 70.
        int p = opp && BtlMember_HasAbility(opp, 93) ? BtlUtil_Max(108 - 2 * h, 70) : BtlUtil_Max(112 - 3 * h, 50);
        amount = static_cast<int>(static_cast<s64>(amount) * p / 100);
    }
    if (!(flags & kDmgNoDefence)) {
        int a = (BtlParam_GetDamageTakenScale(chr) * f32::fromInt(amount)).toInt();
        // The scale may cut a small blow to zero; a positive amount still deals 1.
        if (a <= 0 && amount > 0) a = 1;
        amount = a;
        // Ability 76 on the opponent skips only the second scale, and only for blows carrying one
        // of these three flag bits. The damage-taken scale above still applies.
        bool bypass = (flags & 0x3800000) && opp && BtlMember_HasAbility(opp, 76);
        if (!bypass) {
            a = (BtlStat_GetScale7(chr) * f32::fromInt(amount)).toInt();
            if (amount > 0 && a < 2) a = 1;
            amount = a;
        }
    }
    if (flags & kDmgNonLethal) {
        if (BtlMember_HasAbility(chr, 63)) amount = 0;
        else if (BtlMember_HasAbility(chr, 62)) amount /= 2;
    }
    // Lets a blow worth nothing go on to the combo bookkeeping instead of ending below.
    bool counts = (flags & kDmgZeroCounts) != 0;
    // Ability 118 removes all damage, yet the blow is still treated as a hit.
    if (BtlMember_HasAbility(chr, 118)) {
        amount = 0;
        counts = true;
    }
    if (amount <= 0) {
        if (!counts) return 0;
        amount = 0;
    }
    if (!(flags & kDmgOutsideFight) && !BtlChar_TestFlag(chr, BtlFlag::FightOn)) return 0;
    // Amounts below 10 are left alone, so the minimum of 1 from the scales survives.
    if (!(flags & kDmgNoRounding) && amount >= 10 && amount % 10) amount = BtlUtil_RoundUp(amount, 10);

    // Never below zero: at zero health a capped blow would otherwise heal.
    int keepOne = g.health - 1 > 0 ? g.health - 1 : 0;
    int mode = Battle_GetMode();
    // In these two modes no blow can empty the gauge: 500 health against 800 damage takes 499.
    if ((mode == 5 || mode == 6) && amount > keepOne) amount = keepOne;
    if ((flags & (kDmgNonLethal | kDmgLeaveOne)) && amount >= g.health) amount = keepOne;

    g.health -= amount;

    if (amount > 0 || counts) {
        if (!(flags & kDmgNoNewHit)) {
            // Counted after the scaling above, so a blow does not weaken itself. The first hit of
            // a combo starts the damage total afresh.
            chr->combo.hits += 1;
            BattleReplay_RankedHit(chr->combo.hits);
            chr->combo.damage = chr->combo.hits == 1 ? amount : chr->combo.damage + amount;
            chr->combo.timer = ComboTimer(chr->combo.damage);
            chr->combo.newHit = 1;
            chr->combo.changed = 1;
        } else if (!(flags & kDmgNoComboDamage)) {
            chr->combo.damage += amount;
            if (!(flags & kDmgNoComboTimer)) {
                chr->combo.timer = ComboTimer(chr->combo.damage);
                chr->combo.changed = 1;
            }
        }
    }
    chr->combo.drain = (flags & kDmgNonLethal) ? 1 : 0;
    if (g.health < 0) g.health = 0;

    // Without an opponent object the other side is found by flipping the lowest bit of the player
    // number.
    int oppSide = opp ? opp->player : (chr->player ^ 1);
    // Raised only on the blow that takes health from above zero to zero, so later hits on a fallen
    // member do not repeat the events.
    if (g.health == 0 && old > 0) {
        BtlEvent_Raise(chr->player, 74);
        BtlEvent_Raise(oppSide, 72);
        // Each set bit raises its own event, so a blow with both bits raises 83 twice.
        for (int bit : {0x200000, 0x400000})
            if (flags & bit) BtlEvent_Raise(oppSide, 83);
        for (int bit : {0x800000, 0x1000000})
            if (flags & bit) BtlEvent_Raise(oppSide, 82);
        if (flags & 0x2000000) BtlEvent_Raise(oppSide, 81);
    }
    if (amount > 0) BtlEvent_Raise(chr->player, 89);
    // Runs for each blow that ends at zero, not just the first.
    if (g.health == 0) {
        g.ki = g.blast = g.maxPower = 0;
        chr->react.stunTimer = 0;
        BtlChar_ClearFlag(chr, BtlFlag::GuardCrushed);
        // In mode 3 the pool is asked only once the whole team is down. The gauges are cleared
        // first, and the fallen active slot is not the one refilled.
        if (mode == 3 && BtlMember_CountAlive(chr) == 0) BtlColl_NextPoolMember(chr);
    }
    // The health really lost, not the blow's size: 500 damage against 200 health returns 200 while
    // the combo total gained 500.
    return old - g.health;
}

void BtlMember_ClearQueuedDamage(BtlChar *chr) { chr->queue = BtlMemberQueue{}; }

namespace {
void Deal(BtlChar *a, BtlChar *t, int amount, int flags) {
    // The amount passes through the tag layer's adjustment before the damage rule sees it.
    BtlMember_Damage(t, TagBattle_CombatDamage(a->player, t->player, amount), flags);
}

int DrainFrame(BtlChar *a) {
    u32 f = BtlAnim_GetFlags(a->anim.cur);
    // -1 means there is no frame to drain on. A technique in its rush sequence replaces the
    // animation's frame with its own.
    int frame = -1;
    if ((f & 0x8) && !(f & 0x10)) frame = BtlAnim_GetFrame(a).toInt();
    if (BtlCharApi_IsInTechnique(a->objId) && BtlCharApi_IsInRushSequence(a->objId))
        frame = BtlCharApi_GetChargedUnkC78(a->objId).toInt();
    return frame;
}

void UpdateQueue(BtlChar *a) {
    BtlMemberQueue &q = a->queue;
    int pa = TagBattle_PairAttacker(a->player);
    // While another player is the pair's attacker, this fighter's queue is dropped rather than
    // held back.
    if (TagBattle_Active() && pa >= 0 && pa != a->player) {
        q = BtlMemberQueue{};
        return;
    }
    int ti = TagBattle_DamageTarget(a->player);
    BtlChar *t = BtlChar_Get(ti >= 0 ? ti : BtlOpp_GetPlayer(a));
    if (!t) return;

    if (BtlAnim_TestAttr(a, 0x200000000ull)) {
        f32 secs;
        // The last hit deals whatever is left, so division remainders are not lost: 1000 over 3
        // hits at 333 each deals 333, 333 and 334.
        if (q.hits < 2) {
            Deal(a, t, q.total, q.flags);
            q.total = 0;
            secs = F32(0x3E999999);
        } else {
            Deal(a, t, q.perHit, q.flags);
            q.total -= q.perHit;
            secs = F32(0x3DCCCCCC);
        }
        BtlChar_Vibrate(a, kOne, secs);
        BtlChar_Vibrate(t, kOne, secs);
        q.hits -= 1;
        t->react.queueHitTimer = BtlChar_TestFlag(a, BtlFlag::NoHitTimer) ? 0 : 30;
    }

    int frame = DrainFrame(a);
    // Once the frame has passed drainFrom, one step is taken per update until the amount is used
    // up.
    if (frame >= 0 && q.drainFrom < frame) {
        if (q.drainHealth > 0) {
            int step = q.drainHealthStep;
            // The last step is cut to the remainder: 250 in steps of 100 drains 100, 100 and 50.
            int dealt = step < q.drainHealth ? step : q.drainHealth;
            q.drainHealth = q.drainHealth > step ? q.drainHealth - step : 0;
            int fl = q.flags | 0x3 | (t->combo.hits > 0 ? 0x8 : 0);
            int got = BtlMember_Damage(t, TagBattle_CombatDamage(a->player, t->player, dealt), fl);
            // The attacker gains the loss that BtlMember_Damage reports, so damage beyond the
            // target's health gives nothing back.
            if (!BtlChar_TestFlag(a, BtlFlag::NoDrainGain) && got > 0) BtlMember_AddHealth(a, got);
            t->react.queueHitTimer = 30;
        }
        if (q.drainKi > 0) {
            int step = q.drainKiStep;
            int before = q.drainKi;
            q.drainKi = q.drainKi > step ? q.drainKi - step : 0;
            if (step >= 1) {
                int moved = step < before ? step : before;
                BtlMemberGauge &tg = G(t);
                // Read before the subtraction, because the attacker's gain depends on what the
                // target had.
                int tKi = tg.ki;
                tg.maxPower = 0;
                tg.ki = tKi - moved > 0 ? tKi - moved : 0;
                if (!BtlChar_TestFlag(a, BtlFlag::NoDrainGain) && tKi > 0) {
                    BtlMemberGauge &ag = G(a);
                    // The gain is limited to the target's ki: moving 500 from a target with 300
                    // gives the attacker 300, again cut to its maximum.
                    int add = moved < tKi ? moved : tKi;
                    ag.ki = ag.ki + add < ag.kiMax ? ag.ki + add : ag.kiMax;
                }
            }
            t->react.queueHitTimer = 30;
        }
    }

    // Comes after this update's own hit, so only the remaining total is dealt, in one blow. The
    // reset also discards any drain still waiting.
    if (BtlChar_TestFlag(a, BtlFlag::FlushQueuedDamage)) {
        if (q.total > 0) Deal(a, t, q.total, q.flags);
        TagBattle_ClearDamageTarget(a->player);
        q = BtlMemberQueue{};
    }
}
}  // namespace

void BtlMembers_UpdateQueuedDamage() {
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        BtlChar *a = BtlChar_Get(i);
        // A frozen fighter's queue is kept untouched and goes on once it is released.
        if (!BtlChar_IsFrozen(a)) UpdateQueue(a);
    }
}
