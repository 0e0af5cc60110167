// The tag combat audit and the tag health audit: fixed checks over the fighter records of a live
// tag battle. They set actions, flags and gauges directly; the process ends right after them.
#include "devtest/tag_audit.h"

#include <cstdio>
#include <initializer_list>
#include <cstdlib>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"

namespace {
// Reset at the start of each audit.
int sChecks, sFailures;

int Count() { return BtlChar_GetCount(); }
BtlChar *Chr(int i) { return BtlChar_Get(i); }
// Dereferences without a null test, so each fighter it is used on must have an active member.
BtlMemberGauge &Gauge(int i) { return *BtlMember_GetActiveGauge(Chr(i)); }
bool Frozen(int i) { return BtlChar_IsFrozen(Chr(i)) != 0; }
bool Has(int i, BtlFlag flag) { return BtlChar_TestFlag(Chr(i), flag) != 0; }

void Summary(const char *audit) { TEST_LINE(TagAuditSummary, audit, sChecks, sFailures); }

// Clear, pair reset and every fighter standing.
void Reset() {
    // The clear leaves actions and pairs alone, which is why the two steps after it are needed to
    // reach a common starting state.
    TagAudit_Clear();
    TagBattle_ResetPairs();
    // Written straight into the record, so no action handler runs and later steps see the new
    // action at once.
    for (int i = 0; i < Count(); i++) Chr(i)->act.current = 11;
}

// The request alone does not settle who is frozen. The update right after it does, so a caller can
// test Frozen at once.
void HitStop(int i) {
    BtlSuper_RequestHitStop(Chr(i), 0);
    BtlChars_UpdateFreeze();
}

// A fighter without an object counts as not visible.
bool Visible(int i) {
    const BtlObj *obj = BtlChar_GetObj(Chr(i));
    return obj && (obj->state.flags & kBtlObjFlagVisible);
}

// Stays squared to save the root, so limits must be squared too: 30 units is compared as 900.
f32 SquaredDistance(const Vec4 &a, const Vec4 &b, bool withY) {
    const f32 dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return withY ? dx * dx + dy * dy + dz * dz : dx * dx + dz * dz;
}

bool OthersFree(int except) {
    for (int i = 0; i < Count(); i++)
        if (i != except && Frozen(i)) return false;
    return true;
}

// Works through freezing, pairs, grabs, recovery and the end of the match in that order, on the
// same ten fighters. Later parts build on earlier ones: the knockout of fighter 0 is still in
// force when the whole team falls. Returns the failure count, or 1 when the line-up does not fit.
int MainAudit() {
    const int n = Count();
    TagAudit_Check("ten_native_actors", n == 10);
    // The arrays below hold ten entries, so another count must not get past this point.
    if (n != 10) return 1;
    int a[10], b[10], na = 0, nb = 0;
    for (int i = 0; i < n; i++) {
        if (TagBattle_Team(i) == 0) a[na++] = i;
        else b[nb++] = i;
    }
    // The steps below use up to the third fighter of team 0 and the second of the other team. They
    // also treat fighter 0 as the first of team 0.
    if (na < 3 || nb < 2) return 1;

    Reset();
    HitStop(0);
    HitStop(2);
    for (int i = 0; i < n; i++) TagAudit_Check("attack_startup_does_not_freeze_roster", !Frozen(i));
    // Two fighters own a cinematic at the same time. Both must keep moving after one update, and
    // so must fighter 4, who has no part in either.
    BtlChar_SetHeldFlag(Chr(0), BtlFlag::CinematicLevel2);
    BtlChar_SetHeldFlag(Chr(2), BtlFlag::CinematicLevel2);
    BtlChars_UpdateFreeze();
    TagAudit_Check("concurrent_cinematic_owners_advance", !Frozen(0) && !Frozen(2));
    TagAudit_Check("unrelated_actor_not_frozen", !Frozen(4));
    bool shown[10];
    // Visibility is compared with a snapshot instead of being expected, since a fighter may
    // already be hidden before the flag is set.
    for (int i = 0; i < n; i++) shown[i] = Visible(i);
    BtlChar_SetFlag(Chr(0), BtlFlag::CinematicOwner);
    BtlChars_UpdateObjFlag2();
    for (int i = 0; i < n; i++) TagAudit_Check("cinematic_owner_does_not_hide_roster", Visible(i) == shown[i]);

    // Pairs fighter 0 with the second opponent, not the first, so a choice that simply took the
    // first opponent would fail the next check.
    TagAudit_Check("reserve_actual_attacker_and_victim", TagBattle_ReservePair(0, b[1]));
    TagAudit_Check("victim_tracks_actual_attacker", TagBattle_Target(0) == b[1] && TagBattle_Target(b[1]) == 0);
    // Fighter 0 is already bound, so fighter 1 must be refused.
    TagAudit_Check("third_actor_cannot_steal_pair", !TagBattle_ReservePair(1, 0));
    // While the pair holds, a request by the victim to switch targets must have no effect.
    TagBattle_CycleTarget(b[1]);
    TagAudit_Check("target_switch_does_not_break_cinematic_pair", TagBattle_Target(b[1]) == 0);

    Reset();
    for (int k = 0; k < 2; k++) {
        // Two grabs run side by side, a[0] with b[0] and a[1] with b[1], to show that the hold
        // state belongs to each pair.
        TagBattle_ReservePair(a[k], b[k]);
        BtlChar_SetHeldFlag(Chr(a[k]), BtlFlag::CarriesDefender);
        BtlChar_SetHeldFlag(Chr(b[k]), BtlFlag::CarriesOpponent);
    }
    // One call has to place both victims, each at the hand of its own attacker.
    BtlChars_UpdateHold();
    for (int k = 0; k < 2; k++) {
        Vec4 hand, body;
        BtlCharApi_GetNodePos(Chr(a[k])->objId, 52, &hand);
        BtlCharApi_GetBodyPos(Chr(b[k])->objId, &body);
        // The limit is 0.1 as a squared distance, height included, or about 0.32 units between
        // hand and body.
        TagAudit_Check("simultaneous_grabs_keep_own_victim", SquaredDistance(hand, body, true) < F32(0x3DCCCCCD));
    }

    BtlChar *f = Chr(0);
    f->anim.cur = 0;
    f->act.current = 211;
    f->react.stunTimer = 5;
    // Five updates must use up a timer of 5, one step for each call.
    for (int k = 0; k < 5; k++) BtlAct_UpdateTimers(f);
    TagAudit_Check("exhaustion_has_finite_recovery", f->react.stunTimer == 0);
    f->act.current = 234;
    // Starting from no ki means that any ki found at the end was regained during the loop.
    Gauge(0).ki = 0;
    BtlChar_SetHeldFlag(f, BtlFlag::GuardCrushed);
    // Stops as soon as the flag clears. The bound of 6000 updates turns a guard break that does
    // not end into a failed check instead of a hang.
    for (int k = 0; k < 6000 && Has(0, BtlFlag::GuardCrushed); k++) BtlAct_UpdateGauges(f);
    TagAudit_Check("guard_break_recovers_with_original_ki_rate", !Has(0, BtlFlag::GuardCrushed) && Gauge(0).ki > 0);

    f->act.current = 11;
    Gauge(0).health = 0;
    // The argument is the step through living teammates. With 0 the view settles on the first of
    // them, a[1]; then 1 moves on to a[2] and -1 returns to a[1].
    TagBattle_UpdateSpectator(0);
    TagAudit_Check("ko_enters_teammate_spectator", TagBattle_Spectating() && TagBattle_ViewActor() == a[1]);
    TagBattle_UpdateSpectator(1);
    TagAudit_Check("spectator_next_living_teammate", TagBattle_ViewActor() == a[2]);
    TagBattle_UpdateSpectator(-1);
    TagAudit_Check("spectator_previous_living_teammate", TagBattle_ViewActor() == a[1]);
    // Removes an earlier result, so the end check has to decide from the gauges as they are now.
    BattleResult_Clear();
    TagAudit_Check("individual_ko_does_not_end_team_match", BtlSeq_CheckBattleEnd() == 0);
    for (int i = 1; i < n; i++) {
        const int t = TagBattle_Target(i);
        // The range is tested before the gauge is read, because the target is used as a fighter
        // index. Those still aimed at the fallen fighter 0 are moved to another target.
        if (t < 0 || t >= n || Gauge(t).health <= 0) TagBattle_CycleTarget(i);
        // Copies the opponent's state into this fighter's flags. It has to follow the retargeting,
        // or OppDead could still describe the old target.
        BtlOpp_MirrorFlags(Chr(i));
        TagAudit_Check("survivors_use_live_target_after_leader_ko", !Has(i, BtlFlag::OppDead));
    }
    for (int k = 0; k < na; k++) Gauge(a[k]).health = 0;
    const int ended = BtlSeq_CheckBattleEnd();
    // The result is read only once the match has ended. Team 0 lost here, and a win for the other
    // team is stored as 2.
    TagAudit_Check("whole_team_ko_ends_match", ended && Battle_GetResult()->winner == 2);
    Summary("combat");
    return sFailures;
}

// Checks that a target held in a freeze is treated as standing still, both by the movement
// prediction and by the warp behind it, and that the prediction returns once the freeze ends.
int WarpAudit() {
    TagAudit_Clear();
    // Falls back to fighter 1 when fighter 0 has no target within range.
    const int t = TagBattle_Target(0) >= 0 && TagBattle_Target(0) < Count() ? TagBattle_Target(0) : 1;
    BtlChar *f = Chr(0), *target = Chr(t);
    const f32 k80 = F32(0x42A00000);
    // The target keeps 80 units of movement on x and z while it is frozen, so a zero prediction
    // must come from the freeze and not from a lack of speed.
    target->pose.vel = target->pose.move = Vec4{k80, kZero, k80, kZero};
    target->freeze = 2;
    Vec4 delta, vel;
    BtlOpp_GetPoseVec30(f, &delta);
    BtlOpp_GetVelocity(f, &vel);
    auto zero = [](const Vec4 &v) { return v.x == kZero && v.y == kZero && v.z == kZero; };
    TagAudit_Check("held_target_has_no_predicted_delta", zero(delta));
    TagAudit_Check("held_target_has_no_predicted_velocity", zero(vel));
    // A warp that added the stored movement would miss the held target: 80 on both axes puts it
    // about 113 units away, while the check allows less than 30, measured on the ground plane.
    BtlMove_WarpBehindOpponent(f, kZero);
    Vec4 base;
    BtlCharApi_GetBasePos(target->objId, &base);
    TagAudit_Check("back_kick_warp_stays_next_to_held_victim",
                   SquaredDistance(f->pose.pos, base, false) < F32(0x44610000));  // 900
    // Only the freeze is lifted. The movement set above is still there and must show up in the
    // prediction again.
    target->freeze = 0;
    BtlOpp_GetPoseVec30(f, &delta);
    TagAudit_Check("moving_target_keeps_original_prediction", delta.x == k80 && delta.z == k80);
    Summary("warp");
    return sFailures;
}

// The cut of fighter 0 seen by everyone else: private unless `viewer` is allowed.
bool CutPrivate(int allowed) {
    // Starts at 1 because fighter 0 owns the cut. An `allowed` of -1 matches no fighter, so then
    // nobody else may see it.
    for (int i = 1; i < Count(); i++)
        if (i != allowed && TagBattle_CutVisible(0, i)) return false;
    return true;
}

int RushAudit() {
    // Action 284 is tried without a pair, as the rush before contact; 302 and 299 are tried with
    // fighter 1 as the victim.
    static constexpr int kActions[3] = {284, 302, 299};
    for (int action : kActions) {
        Reset();
        const bool paired = action != 284;
        if (paired) {
            // The pair and the victim's action must stand before the hit stop, because that is
            // when freezing is worked out.
            TagBattle_ReservePair(0, 1);
            Chr(1)->act.current = 314;
        }
        Chr(0)->act.current = action;
        HitStop(0);
        TagAudit_Check("rush_never_requests_global_owner", TagBattle_DefaultCutOwner() < 0);
        TagAudit_Check("attacker_sees_own_camera", TagBattle_CutVisible(0, 0));
        // Works in both directions: fighter 1 must see the cut when paired and must not see it
        // otherwise.
        TagAudit_Check("victim_camera_only_after_contact", (TagBattle_CutVisible(0, 1) != 0) == paired);
        // Begins at 2 since fighter 1 is the possible victim and has been judged above.
        for (int i = 2; i < Count(); i++) {
            TagAudit_Check("bystander_camera_is_private", !TagBattle_CutVisible(0, i));
            TagAudit_Check("bystander_keeps_simulating", !Frozen(i));
        }
        if (paired) TagAudit_Check("victim_cannot_replace_attacker_camera", TagBattle_CameraActor(1) == 0);
    }
    Reset();
    // The current action is only the preparation; the rush itself waits in the queue. No pair
    // exists yet, so fighter 1 counts as an outsider too.
    Chr(0)->act.queue[0] = 285;
    Chr(0)->act.current = 261;
    HitStop(0);
    TagAudit_Check("ultimate_rush_prelude_is_private", CutPrivate(-1));
    TagAudit_Check("ultimate_rush_prelude_keeps_others_active", OthersFree(0));
    Summary("rush");
    return sFailures;
}

// Follows fighter 0 through focus, grab, transformation, preparation, impact and release. From the
// impact on, the steps share one pair, and the queued damage is applied only after that pair has
// ended, so their order matters.
int CameraAudit() {
    const int n = Count();
    int ally = -1, e1 = -1, e2 = -1;
    for (int i = 1; i < n; i++) {
        if (TagBattle_Allied(0, i)) {
            if (ally < 0) ally = i;
        } else if (e1 < 0) {
            e1 = i;
        } else if (e2 < 0) {
            e2 = i;
        }
    }
    // Needs one ally and two opponents: one to be the victim and one to stay outside the pair. A
    // found e2 implies that e1 was found as well.
    if (n < 2 || ally < 0 || e2 < 0) return 1;
    Reset();
    // The console cycled until an ally was in focus, forever when none could be; one pass over
    // the actors is enough to reach any of them.
    int cycles = 0;
    for (; cycles < n && !(TagBattle_Focus(0) >= 0 && TagBattle_Allied(0, TagBattle_Focus(0))); cycles++)
        TagBattle_CycleCameraTarget(0);
    const int focus = TagBattle_Focus(0);
    // Tested again because the loop also ends when its passes run out. The negative case comes
    // first so that it is not used as an index.
    if (focus < 0 || !TagBattle_Allied(0, focus)) {
        TEST_LINE(TagCameraAuditNoAlly, cycles);
        return 1;
    }
    BtlChar *f = Chr(0);
    // Takes turns between the three ways of setting LockOn, forty times each. None may get through
    // while an ally is in focus.
    for (int k = 0; k < 120; k++) {
        switch (k % 3) {
        case 0: BtlChar_UpdateLockOn(f); break;
        case 1: BtlChar_SetFlag(f, BtlFlag::LockOn); break;
        default: BtlChar_SetHeldFlag(f, BtlFlag::LockOn); break;
        }
        TagAudit_Check("ally_focus_rejects_every_enemy_lock_on_writer", !Has(0, BtlFlag::LockOn));
    }
    TagAudit_Check("ally_focus_does_not_reacquire_enemy", TagBattle_Focus(0) == focus);
    TagBattle_FocusEnemy(0);
    // The same write that was refused above must now work, which shows that the refusal came from
    // the focus alone.
    BtlChar_SetFlag(f, BtlFlag::LockOn);
    TagAudit_Check("enemy_focus_restores_normal_lock_on", Has(0, BtlFlag::LockOn));

    // During action 180 both ways of changing targets must leave the target as it was.
    f->act.current = 180;
    const int target = TagBattle_Target(0);
    TagBattle_CycleTarget(0);
    TagBattle_TargetDirection(0, 1);
    TagAudit_Check("grab_approach_keeps_original_target", TagBattle_Target(0) == target);
    TagBattle_ReservePair(0, target);
    TagAudit_Check("grab_approach_retains_pair_until_contact", TagBattle_Pair(0) == target);
    bool kept = true;
    for (int action : {183, 191}) {
        f->act.current = action;
        // The update drops pairs whose actions are over, so it runs after each action change to
        // show that contact does not count as an end.
        TagBattle_UpdatePairs();
        kept = kept && TagBattle_Pair(0) == target;
    }
    TagAudit_Check("grab_contact_retains_actual_victim", kept);
    f->act.current = 11;
    TagBattle_UpdatePairs();
    // The 0 is fighter 0's index, not a truth value: the victim must no longer be bound to fighter
    // 0. Without a target there was no victim, and the check passes.
    TagAudit_Check("orphaned_victim_does_not_keep_pair_locked", target < 0 || TagBattle_Pair(target) != 0);

    Reset();
    bool othersActive = true, opponentsActive = true;
    // Tries all thirteen actions from 236 to 248. The results are gathered, so one bad action
    // fails the check even if the later ones are fine.
    for (int action = 236; action <= 248; action++) {
        f->act.current = action;
        BtlChar_SetFlag(f, BtlFlag::CinematicLevel2);
        BtlChars_UpdateFreeze();
        othersActive = othersActive && OthersFree(0);
        opponentsActive = opponentsActive && !Frozen(e1) && !Frozen(e2);
    }
    TagAudit_Check("transformation_keeps_every_other_fighter_active", othersActive);
    TagAudit_Check("transformation_does_not_freeze_opponents", opponentsActive);

    Reset();
    f->act.current = 261;
    HitStop(0);
    // Owning the shared cut does not make it visible to others: fighter 0 is the owner, yet the
    // next two checks want the view private and everyone else moving.
    TagAudit_Check("shared_preparation_owner", TagBattle_DefaultCutOwner() == 0);
    TagAudit_Check("preparation_camera_remains_private", CutPrivate(-1));
    TagAudit_Check("preparation_keeps_outsiders_active", OthersFree(0));

    Reset();
    TagBattle_ReservePair(0, e1);
    // Moves the attacker from 302 to 314 while the victim stays in 314. The state after the second
    // round is the one that gets checked.
    for (int action : {302, 314}) {
        f->act.current = action;
        Chr(e1)->act.current = 314;
        HitStop(0);
    }
    TagAudit_Check("impact_has_no_global_owner", TagBattle_DefaultCutOwner() < 0);
    TagAudit_Check("attacker_and_victim_share_attacker_camera",
                   TagBattle_CameraActor(0) == 0 && TagBattle_CameraActor(e1) == 0);
    // The victim asks for a hit stop of its own, which must not take the camera from the attacker.
    HitStop(e1);
    TagAudit_Check("victim_cannot_replace_attacker_camera", TagBattle_CameraActor(0) == 0);
    TagAudit_Check("outsider_keeps_own_camera", TagBattle_CameraActor(e2) == e2);
    TagAudit_Check("outsider_keeps_control", !Frozen(e2) && !BtlCharApi_IsInputInjected(Chr(e2)->objId));
    // An ally outside the pair starts a preparation while the pair still holds. Neither the pair
    // nor the free opponent may be affected.
    Chr(ally)->act.current = 261;
    HitStop(ally);
    TagAudit_Check("second_preparation_preserves_existing_pair", TagBattle_Pair(0) == e1);
    TagAudit_Check("second_preparation_keeps_free_fighters_independent", !Frozen(e2));
    // The damage destination is kept apart from the pair. It is e1 here and must still be e1 when
    // the damage is applied below, after the pair has ended.
    TagAudit_Check("damage_destination_survives_pair_release", TagBattle_DamageTarget(0) == e1);
    // All three must be out of their actions before the update, which then releases the pair and
    // gives e1 its own camera back.
    f->act.current = 11;
    Chr(e1)->act.current = 11;
    Chr(ally)->act.current = 11;
    TagBattle_UpdatePairs();
    TagAudit_Check("released_pair_and_camera", TagBattle_Pair(0) < 0 && TagBattle_CameraActor(e1) == e1);

    int health[10];
    for (int i = 0; i < n && i < 10; i++) health[i] = Gauge(i).health;
    // Aims at e2 while the damage meant for e1 is still waiting. A flush that used the current
    // target would hit the wrong fighter.
    TagBattle_SetTarget(0, e2);
    f->queue.total = 500;
    f->queue.flags = 128;
    // Marks the 500 points as ready, so the update below applies them in this same step.
    BtlChar_SetFlag(f, BtlFlag::FlushQueuedDamage);
    BtlMembers_UpdateQueuedDamage();
    TagAudit_Check("retarget_cannot_redirect_pending_damage", Gauge(e1).health < health[e1]);
    bool untouched = true;
    // Covers the new target e2 and the attacker as well; e1 alone may have lost health.
    for (int i = 0; i < n && i < 10; i++)
        if (i != e1 && Gauge(i).health != health[i]) untouched = false;
    TagAudit_Check("pending_damage_never_hits_other_actors", untouched);
    // The destination must not outlive its damage, or the next hit could go to the old victim.
    TagAudit_Check("damage_lock_cleared_after_flush", TagBattle_DamageTarget(0) < 0);

    // The ally's projectile action is not tied to e1 by a pair, so e1 must keep its own view.
    Chr(ally)->act.current = 264;
    HitStop(ally);
    TagAudit_Check("projectile_impact_keeps_victim_view", TagBattle_CameraActor(e1) == e1);
    Chr(ally)->act.current = 11;
    TagBattle_UpdatePairs();
    TagAudit_Check("projectile_camera_released", TagBattle_CameraActor(ally) == ally);
    Summary("camera");
    return sFailures;
}
}  // namespace

// Adds to counters shared by the audits in this file. Those audits return the failure count, so
// one failed check makes the result nonzero.
void TagAudit_Check(const char *name, int ok) {
    sChecks++;
    if (!ok) sFailures++;
    TEST_LINE(TagCombatAuditCheck, name, ok ? "PASS" : "FAIL");
}

// Resets flags and freezes only. Actions, pairs and gauges stay as they are, so callers that need
// those reset must do it themselves.
void TagAudit_Clear() {
    for (int i = 0; i < Count(); i++) {
        BtlChar *c = Chr(i);
        BtlChar_ClearFlagRange(c, BtlFlag::F000, BtlFlag::NoDrainGain);
        c->freeze = c->freezeNext = c->freezeDelay = 0;
        // Set after the range clear, so that the clear cannot remove them again.
        BtlChar_SetHeldFlag(c, BtlFlag::FightOn);
        BtlChar_SetHeldFlag(c, BtlFlag::LockOn);
    }
}

// Checks that a preparation by one or two fighters leaves the others running, and that the stop
// ends with its cause. It adds to the shared counters without resetting them.
int TagAudit_DefaultCuts() {
    const int n = Count();
    TagAudit_Clear();
    TagBattle_ResetPairs();
    for (int i = 0; i < n; i++) Chr(i)->act.current = 0;
    Chr(0)->act.current = 261;
    HitStop(0);
    TagAudit_Check("startup_owner_advances", !Frozen(0));
    for (int i = 1; i < n; i++) TagAudit_Check("startup_does_not_freeze_outsiders", !Frozen(i));
    for (int i = 1; i < n; i++)
        TagAudit_Check("startup_does_not_stop_outsider_effects", BtlScene_IsEffectStopped(Chr(i)->objId, 0) == 0);
    // The second preparation uses fighter 2, who exists only with three or more fighters.
    if (n > 2) {
        Chr(2)->act.current = 261;
        BtlChar_SetHeldFlag(Chr(2), BtlFlag::CinematicLevel2);
        HitStop(2);
        TagAudit_Check("simultaneous_startups_both_advance", !Frozen(0) && !Frozen(2));
    }
    // Removes the cause of the stop and runs a single freeze update. No time passes, so a stop
    // that waited for a timer would still be in force.
    TagAudit_Clear();
    for (int i = 0; i < n; i++) Chr(i)->act.current = 0;
    BtlChars_UpdateFreeze();
    TagAudit_Check("cinematic_stop_releases_without_a_timer", TagBattle_DefaultCutOwner() < 0);
    for (int i = 0; i < n; i++) TagAudit_Check("all_actors_can_resume", !Frozen(i));
    Chr(0)->act.current = 183;
    BtlChar_SetHeldFlag(Chr(0), BtlFlag::CinematicLevel2);
    BtlChars_UpdateFreeze();
    // With fewer than three fighters nobody is unrelated to the throw, so the check passes.
    TagAudit_Check("throw_does_not_stop_an_unrelated_actor", OthersFree(0) || n < 3);
    for (int action : {304, 250, 252}) {
        Chr(0)->act.current = action;
        TagAudit_Check("clash_keeps_external_effect_framing", BtlCharApi_IsCamShown(Chr(0)->objId) == 0);
    }
    return sFailures;
}

// Runs one audit per call: the first switch that is on decides, in the order below, and the main
// audit runs when none is. A result of 0 is a pass.
int TagBattle_RunCombatAudit() {
    sChecks = sFailures = 0;
    if (Count() < 2) {
        TagAudit_Check("ten_native_actors", 0);
        return 1;
    }
    if (Port_EnvOn(Sw::TagAudioAudit)) return BtlCharSnd_RunAudit();
    if (Port_EnvOn(Sw::TagWarpAudit)) return WarpAudit();
    if (Port_EnvOn(Sw::TagCameraAudit)) return CameraAudit();
    if (Port_EnvOn(Sw::TagRushAudit)) return RushAudit();
    if (Port_EnvOn(Sw::TagDefaultAudit)) return TagAudit_DefaultCuts();
    return MainAudit();
}

// Prints one line for each fighter with its maximums, healing and damage, then one for the
// spectator view. The healing and damage are really applied and stay in the gauges.
void TagHealth_TestAudit() {
    for (int a = 0; a < TagBattle_Count() && a < Count(); a++) {
        BtlChar *c = Chr(a);
        BtlMemberGauge &g = Gauge(a);
        // Copied first, because the maximums are overwritten below and the copies are what they
        // are compared with.
        const int h = g.health, m = g.healthMax, kiMax = g.kiMax;
        const TagHealthRule *rule = TagBattle_HealthRule(a);
        const int base = BtlMember_BaseMaximum(c, BtlMember_GetActiveIndex(c));
        // A fighter that is neither fused nor under a health rule should have its base maximum.
        // Writing that value and comparing it with the copy shows whether it had it already; the
        // others keep their own maximum.
        if (!g.fused && !rule) g.healthMax = base;
        g.kiMax = 100000;
        const int retained = g.healthMax == m && kiMax == g.kiMax;
        const int healingBase = rule && base < g.healthMax ? base : g.healthMax;
        if (rule && base < healingBase) {
            Port_ExitFlushed(ExitStatus::TestFailed);
        }
        int healed = 0;
        // A fighter whose rule is frozen is not healed, and its line reports 0.
        if (!(rule && rule->frozen)) {
            const int before = g.health;
            BtlMember_AddHealth(c, 100);
            if (g.health > g.healthMax) g.health = g.healthMax;
            // Measured after the cap, so a fighter 40 points below the maximum reports no more
            // than 40 for a heal of 100.
            healed = g.health - before;
        }
        const int damage = BtlMember_Damage(c, 100, 0x440);
        TEST_LINE(TagHealthActor, a, h, m, retained, healed, damage, healingBase);
    }
    if (Count() > 0) {
        BtlMemberGauge &g = Gauge(0);
        const int saved = g.health;
        // A knockout for the length of this block only. The view is recorded after steps 0, 1 and
        // -1, so the first and last should name the same teammate.
        g.health = 0;
        TagBattle_UpdateSpectator(0);
        const int spectating = TagBattle_Spectating();
        const int downed = TagBattle_ViewActor();
        TagBattle_UpdateSpectator(1);
        const int teammate = TagBattle_ViewActor();
        TagBattle_UpdateSpectator(-1);
        const int back = TagBattle_ViewActor();
        // Health returns before the final update, which must then leave the spectator view; the
        // last printed value reports that.
        g.health = saved;
        TagBattle_UpdateSpectator(0);
        TEST_LINE(TagHealthSpectator, spectating, downed, teammate, back, !TagBattle_Spectating());
    }
    std::fflush(stderr);
}
