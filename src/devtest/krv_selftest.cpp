// The rules regression and the balance audit: fixed checks over fighters 0 and 1 of a live
// battle. The fighter state they set up is only valid because the process ends right after.
#include "devtest/krv_selftest.h"

#include <cstdio>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/effect/eft_vram.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/object/krv_balance.h"
#include "battle/stage/stage.h"
#include "menu/core/menu_util.h"
#include "port/core/test_lines.h"

namespace {
// Reset at the start of each regression.
int sChecks, sFailures;

// Both counters move here and nowhere else after their reset. The value is only printed to help
// find the cause; the verdict rests on `ok` alone.
void Check(const char *name, bool ok, int value) {
    sChecks++;
    if (!ok) sFailures++;
    TEST_LINE(KrvRule, ok ? "PASS" : "FAIL", name, value);
}

// Dereferences without a null test, so the regression tests fighter 0's gauge before it starts any
// group that calls this.
BtlMemberGauge &Gauge(BtlChar *chr) { return *BtlMember_GetActiveGauge(chr); }
void Flag(BtlChar *chr, BtlFlag n, bool on) {
    if (on) BtlChar_SetFlag(chr, n);
    else BtlChar_ClearFlag(chr, n);
}
bool Has(BtlChar *chr, BtlFlag n) { return BtlChar_TestFlag(chr, n) != 0; }

// Compares the two slot getters with the raw parameter record, then drives the transform test and
// the queueing on slots that hold a usable form. The number of such slots is printed but not
// checked, so a fighter with none adds no failure for it.
void TransformationSlots(BtlChar *f) {
    int eligible = 0;
    for (int slot = 0; slot < 4; slot++) {
        BtlFormSlotParam p;
        BtlParam_GetFormSlot(f, slot, &p);
        const int cost = BtlParam_GetSlotCost(f, slot);
        // The record stores the cost in units of 20000 ki, so a record with 3 units must read back
        // as 60000.
        Check("transformation_ki_cost", cost == p.costUnits * 20000, cost);
        const int a8 = BtlParam_GetSlotA8(f, slot);
        // The word has to come back sign-extended from 16 bits: a stored 0xFFFE must read as -2,
        // not 65534.
        Check("signed_extended_form_record", a8 == static_cast<s16>(p.formWord), a8);
        // Only the low byte marks an empty slot, so higher bits in the target do not matter. Such
        // a slot must be refused and gets no further checks.
        if ((p.target & 0xFF) == 0xFF) {
            Check("undefined_form_rejected", BtlAct_CanTransform(f, slot, 0, 0) == 0, slot);
            continue;
        }
        if (p.kind == 3) continue;
        eligible++;
        BtlMemberGauge &g = Gauge(f);
        // Plenty of ki and no blast at all: a pass here shows that the transformation does not ask
        // for blast stock.
        g.ki = 100000;
        g.blast = 0;
        f->form.allowed = 1;
        Flag(f, BtlFlag::OppInTechnique, false);
        Check("transform_with_ki_and_zero_blast", BtlAct_CanTransform(f, slot, 1, 1) != 0, p.target);
        // A form that costs nothing has no amount that is too small, and the subtraction below
        // would give -1 ki.
        if (cost > 0) {
            // One point short tests the exact limit: 19999 ki must be refused for a cost of 20000.
            g.ki = cost - 1;
            Check("transform_insufficient_ki", BtlAct_CanTransform(f, slot, 1, 1) == 0, cost - 1);
        }
        // Refilled because the check above may have left ki one point below the cost.
        g.ki = 100000;
        BtlAct_QueueTransform(f, slot);
        // No frame runs between the queueing and this check, so the costume must be written by the
        // queue call itself.
        Check("mapped_target_costume", f->form.costume == p.costume, f->form.costume);
    }
    TEST_LINE(KrvRuleEligible, eligible);
}

// Takes the same 20000 cost through both ways of paying, chosen by the MaxPower flag: first from
// ki, then from the maxPower gauge.
void Gauges(BtlChar *f) {
    Check("extended_roster_target", BattleSide_IsCharaUsable(0, 249) != 0, 249);
    BtlMemberGauge &g = Gauge(f);
    Flag(f, BtlFlag::MaxPower, false);
    g.ki = 80000;
    g.blast = 300000;
    Krv_SpendTransformKi(f, 20000);
    Check("transform_drains_ki", g.ki == 60000, g.ki);
    Check("transform_keeps_blast", g.blast == 300000, g.blast);
    Flag(f, BtlFlag::MaxPower, true);
    g.maxPower = 30000;
    // With MaxPower on, the cost acts as a fraction, not as an amount. A fifth of 30000 is 6000,
    // so 24000 must remain; taking the plain 20000 would leave 10000.
    Krv_SpendTransformKi(f, 20000);
    Check("powered_transform_fraction", g.maxPower == 24000, g.maxPower);
}

// Defence windows: the guard, dodge and counter window counters are the first three defence
// timers; the two timers after them hold the window lengths.
constexpr int kGuard = 1, kDodge = 0, kCounter = 2;

// Starts the counters from a known value, runs one timer update and reads where each window opens.
// The second round repeats this for the guard with BlownByThrow on, which must move its result
// from 1 to 2.
void DefenceWindows(BtlChar *f) {
    Flag(f, BtlFlag::MaxPower, false);
    Flag(f, BtlFlag::LockOn, true);
    Flag(f, BtlFlag::DodgeCounter, false);
    Flag(f, BtlFlag::BlownByThrow, false);
    // All three start at -30, so a value of 1 or 3 afterwards can only come from the update and
    // not from the battle so far.
    f->defTimer[kGuard] = f->defTimer[kDodge] = f->defTimer[kCounter] = -30;
    f->defTimer[3] = 16;
    f->defTimer[4] = 24;
    BtlMove_UpdateDefenseTimers(f);
    Check("krv_guard_window", f->defTimer[kGuard] == 1, f->defTimer[kGuard]);
    Check("krv_swift_counter_window", f->defTimer[kCounter] == 3, f->defTimer[kCounter]);
    // Only the guard counter is put back, as it is the only one read after the second update.
    f->defTimer[kGuard] = -30;
    Flag(f, BtlFlag::BlownByThrow, true);
    BtlMove_UpdateDefenseTimers(f);
    Check("krv_enhanced_guard_window", f->defTimer[kGuard] == 2, f->defTimer[kGuard]);
}

// Calls the action handlers directly, without input or frames, and reads the gauges straight after
// each call.
void Counters(BtlChar *f) {
    // Drops the window lengths of 16 and 24 that DefenceWindows left behind.
    f->defTimer[3] = f->defTimer[4] = 0;
    BtlMemberGauge &g = Gauge(f);
    g.ki = 0;
    // A fixed maximum makes the capped results below hold for whichever character is fighting.
    g.kiMax = 100000;
    // Compared as a difference, since the live battle may already have counted some counters.
    const int tally = BtlAct_GetCounterTally(f);
    BtlAct_Action39(f, 0);
    Check("swift_counter_one_ki_bar_from_empty", g.ki == 20000, g.ki);
    const int after = BtlAct_GetCounterTally(f);
    Check("swift_counter_reward", after == tally + 1, after);
    // Each pair is ki before and after. The gain is 20000 with a cap at 100000: 80000 just reaches
    // it, 90000 gains only 10000, and a full gauge stays full.
    static constexpr int kFrom[4][2] = {{10000, 30000}, {80000, 100000}, {90000, 100000}, {100000, 100000}};
    for (const auto &c : kFrom) {
        g.ki = c[0];
        BtlAct_Action39(f, 0);
        Check("swift_counter_additive_ki_capped", g.ki == c[1], g.ki);
    }
    // Set first, so that finding it clear afterwards proves that the throw handler released it.
    Flag(f, BtlFlag::ControlLockA, true);
    BtlAct_Thrown(f, 0);
    Check("throw_recovery_unlocked", !Has(f, BtlFlag::ControlLockA), Has(f, BtlFlag::ControlLockA));
}

void StageGrid() {
    // Six entries: moving right scans a whole row of the grid.
    static const s32 kIds[6] = {36, 37, 38, 39, 98, -1};
    // The second argument is an index into the id list, while the printed value is the id: index 2
    // holds 38.
    Check("reserved_map_38", StgGrid_IsSelectable(kIds, 2) == 0, 38);
    Check("map_39_selectable", StgGrid_IsSelectable(kIds, 3) != 0, 39);
    Check("map_98_selectable", StgGrid_IsSelectable(kIds, 4) != 0, 98);
    // The cursor starts on the refused entry 38 in row 0 and must land on 39, one column to the
    // right.
    s32 column = 2;
    StgGrid_MoveRightWrap(kIds, &column, 0);
    Check("cursor_reaches_custom_map", column == 3, column);
}

// Two separate subjects: the exchange count at which an aerial clash starts, and the translation
// of the stage change byte into a destination.
void Clashes(BtlChar *f, BtlChar *o) {
    for (int count : {2, 3}) {
        // Cleared on both fighters in each round, so a flag found later comes from this round's
        // count.
        Flag(f, BtlFlag::VanishClash, false);
        Flag(o, BtlFlag::VanishClash, false);
        Flag(f, BtlFlag::F124, true);
        f->clashCountA = count;
        BtlAct_CheckForced(f);
        if (count == 2) {
            Check("aerial_clash_requires_third_exchange", !Has(f, BtlFlag::VanishClash), Has(f, BtlFlag::VanishClash));
        } else {
            Check("aerial_clash_after_third_exchange", Has(f, BtlFlag::VanishClash), Has(f, BtlFlag::VanishClash));
            // The forced check ran on `f` alone, so the flag on `o` shows that one call brings in
            // both sides.
            Check("aerial_clash_both_participants", Has(o, BtlFlag::VanishClash), Has(o, BtlFlag::VanishClash));
        }
    }
    // Each pair is the stored byte and the expected destination. Valid numbers pass through
    // unchanged, and 255 must read as -1, no destination.
    static constexpr int kTargets[5][2] = {{0, 0}, {3, 3}, {15, 15}, {98, 98}, {255, -1}};
    for (const auto &t : kTargets) {
        // The swap hands back the old byte, which is restored right after the read, so the live
        // stage keeps its own setting.
        const int saved = BtlStage_SwapChangeByte(t[0]);
        const int target = BtlStage_GetChangeTarget();
        BtlStage_SwapChangeByte(saved);
        Check("krv_stage_transition_destination", target == t[1], target);
    }
}

// The first half checks which animation follows a hit reaction. The second runs the same hit test
// twice and changes only the opponent's F118 between the runs.
void Recovery(BtlChar *f, BtlChar *o) {
    f->react.reaction = 15;
    BtlAct_AscendHandler(f, 0);
    Check("ascend_after_hit_has_no_recovery_startup", f->anim.cur == 43, f->anim.cur);
    f->react.reaction = 15;
    BtlAct_DescendHandler(f, 0);
    Check("descend_after_hit_has_no_recovery_startup", f->anim.cur == 44, f->anim.cur);

    f->act.current = 112;
    f->attack.flags |= 8;
    Flag(f, BtlFlag::F101, true);
    Flag(f, BtlFlag::SightBlocked, true);
    Flag(o, BtlFlag::F118, true);
    // F096 and AttackMissed are the results being read, so both are cleared before the call.
    Flag(f, BtlFlag::F096, false);
    Flag(f, BtlFlag::AttackMissed, false);
    BtlHit_TestHit(f);
    Check("vanish_exit_hit_processed", Has(f, BtlFlag::F096), Has(f, BtlFlag::F096));
    Check("vanish_exit_attacker_not_stunned", !Has(f, BtlFlag::AttackMissed), Has(f, BtlFlag::AttackMissed));
    // With F118 gone the same attack must now set AttackMissed, which shows that the exemption
    // depends on that flag.
    Flag(o, BtlFlag::F118, false);
    Flag(f, BtlFlag::F096, false);
    BtlHit_TestHit(f);
    Check("ordinary_avoid_keeps_reaction", Has(f, BtlFlag::AttackMissed), Has(f, BtlFlag::AttackMissed));
}

// Asks for fighter 0's prompt under two different flags and compares the icon with the button
// configured for it.
void Prompts(BtlChar *f) {
    f->injectOn = 0;
    for (int k = 0; k <= 5; k++) Flag(f, BtlFlag_Nth(BtlFlag::MashPrompt, k), false);
    Flag(f, BtlFlag::NoDrainGain, true);
    // The -1 seeds make an output that the call leaves untouched fail the style check.
    s32 icon = -1, style = -1;
    const int shown = BtlCtrl_GetChangePrompt(0, &icon, &style, nullptr);
    Check("punch_clash_prompt_visible", shown != 0, -1);
    Check("punch_clash_uses_configured_button", icon == BtlCharApi_GetButtonIcon(f, 30), icon);
    Check("punch_clash_prompt_style", style == 1, style);
    // Kept because `icon` is reset below, while the last check prints this earlier one.
    const s32 previous = icon;
    Flag(f, BtlFlag::NoDrainGain, false);
    Flag(f, BtlFlag::F232, true);
    icon = style = -1;
    // The call stands first in the chain because the comparisons after it read what it writes.
    const bool beam = BtlCtrl_GetChangePrompt(0, &icon, &style, nullptr) != 0 &&
                      icon == BtlCharApi_GetButtonIcon(f, 2) && style == 1;
    Check("beam_clash_prompt_preserved", beam, previous);
}

// Returns 0 for a fighter without an object, which Krv_AnimHash accepts. The index is not
// range-checked here.
GAddr Anim(BtlChar *chr, int n) {
    const BtlObj *obj = BtlChar_GetObj(chr);
    return obj ? obj->tbl.anims[n] : 0;
}

// Appends " motion=" and the motions' hashes to the line being built at out[at].
void Hashes(BtlChar *chr, int first, int last, char *out, size_t size, size_t &at) {
    // snprintf returns the length it wanted to write, so `at` can pass `size`. With 250 of 256
    // bytes used, these 8 characters move it to 258. Each write is therefore guarded, which also
    // keeps `size - at` from wrapping.
    if (at < size) at += std::snprintf(out + at, size - at, " motion=");
    for (int n = first; n <= last && at < size; n++)
        at += std::snprintf(out + at, size - at, "%s%08x", n == first ? "" : ",", Krv_AnimHash(Anim(chr, n)));
}
}  // namespace

// FNV-1a: xor first, then multiply, with the unsigned product meant to wrap at 32 bits. A size of
// 0 returns `hash` unchanged, so a longer run of data can be hashed in pieces by passing the last
// result on.
u32 Krv_Fnv1a(const u8 *data, u32 size, u32 hash) {
    for (u32 i = 0; i < size; i++) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

u32 Krv_AnimHash(GAddr entry) {
    // The FNV-1a starting value, which is the hash of no bytes, stands for a missing entry.
    if (!entry) return 0x811C9DC5u;
    const u8 *p = Port_Ptr<u8>(entry);
    // The binding keeps only entries whose packed length fits them: the entry is the 8-byte head
    // and that length. The console hashed 128 bytes of any entry, reading past short ones.
    const u32 packed = static_cast<u32>(p[4]) | static_cast<u32>(p[5]) << 8 | static_cast<u32>(p[6]) << 16 |
                       static_cast<u32>(p[7]) << 24;
    // Held at the top of the range because the sum could wrap: a packed length of 0xFFFFFFFC plus
    // 8 would become 4.
    const u32 size = packed > 0xFFFFFFFFu - 8 ? 0xFFFFFFFFu : packed + 8;
    // A packed length of 40 hashes 48 bytes; from 120 upwards the result covers the first 128
    // bytes only.
    return Krv_Fnv1a(p, size < 128 ? size : 128);
}

// Runs the groups in a fixed order on the same two fighters, with no reset in between, so each
// group sets what it depends on. Returns the number of failed checks, with 0 as a pass.
int Krv_RunRulesRegression() {
    sChecks = sFailures = 0;
    BtlChar *f = BtlChar_Get(0), *o = BtlChar_Get(1);
    if (!f || !o || !BtlMember_GetActiveGauge(f)) {
        // Nothing to drive: one failing check so the run cannot pass unseen.
        Check("two_fighters_present", false, BtlChar_GetCount());
    } else {
        TransformationSlots(f);
        Gauges(f);
        DefenceWindows(f);
        Counters(f);
        StageGrid();
        Clashes(f, o);
        Recovery(f, o);
        Prompts(f);
        // Returns 0 on success; another value is printed as it came, to show what went wrong.
        const s32 queue = Krv_TestEffectUploadQueue();
        Check("effect_queue_200_and_reuse", queue == 0, queue);
    }
    TEST_LINE(KrvRuleResult, sChecks, sFailures);
    return sFailures;
}

// Prints the values in force for fighter 0 without judging them. The status is Ok even when there
// is no fighter, which gets a line of its own.
ExitStatus Krv_RunBalanceAudit() {
    BtlChar *f = BtlChar_Get(0);
    const BtlMember *m = f ? BtlMember_GetActive(f) : nullptr;
    if (!m) {
        TEST_LINE(BalanceAuditNoFighter);
        return ExitStatus::Ok;
    }
    const BtlMemberGauge &g = m->gauge;
    // Read once, so the printed setting and the rule looked up below belong to the same rule set.
    const int online = KrvBalance_UsesOnlineRules();
    const int chara = m->chara;
    // The values are taken before the throw below changes the fighter.
    const int v[21] = {gBattleWork.setup.rule.mode,
                       online,
                       chara,
                       g.healthMax,
                       g.blastMax,
                       g.ki,
                       BtlParam_GetKiRegenLimit(f),
                       BtlParam_GetKiRegenRate(f),
                       BtlParam_GetBlastGainRate(f),
                       BtlParam_GetRateA(f),
                       BtlParam_GetNormalCount(f),
                       BtlParam_GetRise(f),
                       BtlParam_GetStep(f),
                       (BtlParam_GetFlags2(f) >> 13) & 1,
                       BtlSuper_GetKiCost(f, 2),
                       BtlSuper_GetKiCost(f, 3),
                       BtlSuper_GetBaseDamage(f, 2, 1),
                       BtlSuper_GetBaseDamage(f, 3, 1),
                       static_cast<int>(BtlSuper_GetFlags(f, 4) & 1),
                       BtlKiBlast_ScaleDamageByAbility(f, 1000, 0),
                       BtlKiBlast_ScaleDamageByAbility(f, 1000, 3)};
    // May be null for a character without a rule; the limit is then printed as 0.
    const KrvBalanceRule *rule = KrvBalance_Rule(chara, online);
    char tail[256];
    size_t at = static_cast<size_t>(std::snprintf(tail, sizeof tail, " ascending=%d limit=%d",
                                                  BtlKiBlast_ScaleDamageByAbility(f, 1000, 8),
                                                  rule ? rule->risingShotLimit : 0));
    if (chara == 35 || chara == 142) Hashes(f, 55, 64, tail, sizeof tail, at);
    if (chara == 69 || chara == 203) Hashes(f, 144, 146, tail, sizeof tail, at);
    if (chara == 120) {
        // The action is set before the direct call to the throw handler, and the queued total is
        // read straight after it, before anything can apply the damage.
        f->act.current = 183;
        BtlAct_Throw(f, 0);
        if (at < sizeof tail) std::snprintf(tail + at, sizeof tail - at, " throw=%d", f->queue.total);
    }
    TEST_LINE(BalanceAudit, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
              v[14], v[15], v[16], v[17], v[18], v[19], v[20], tail);
    return ExitStatus::Ok;
}
