// The fighters' per-frame stages. Each whole-field stage runs every fighter in index order before
// the next stage starts; replays and online play rely on that order. A frozen fighter (hit-stop)
// skips the stages but the freeze countdown, the frame-begin input stub and the global passes.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_change.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "btl_char_private.h"
#include "port/core/env.h"
#include "port/core/test_lines.h"
#include "sys/dev_hooks.h"

namespace {

// Kept between frames so that BtlChars_UpdateFreeze can let the current owner go on. The shared
// owner below is worked out afresh on each pass.
s32 sDefaultCutOwner = -1;
s32 sSharedCutOwner = -1;

// The cut trace of tag-team cinematics: which fighters moved while an owner held the others.
struct CutTrace {
    s32 tracked[kBtlMaxChars];
    f32 pos[kBtlMaxChars][3];
    s32 act[kBtlMaxChars];
    s32 owner = -1;
    // Running totals. They carry on across cuts, since the release in TraceBegin resets the owner
    // but not these.
    s32 frames, checks, advances;
};
CutTrace sTrace;

template <class F>
void ForEach(F f) {
    for (int i = 0; i < BtlChar_GetCount(); ++i) f(BtlChar_Get(i));
}

// Runs a step on every fighter with the heap check tagged base + index after each.
template <class F>
void ForEachChecked(int base, F f) {
    // With a base of 120, fighter 2 is reported as 122. Bases are ten apart, so a tag names both
    // the stage and the fighter.
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        f(BtlChar_Get(i));
        DevHook_HeapCheck(base + i);
    }
}

// Level 2 is tested first, so a fighter with both flags counts as level 2.
int Level(BtlChar *c) {
    if (BtlChar_TestFlag(c, BtlFlag::CinematicLevel2)) return 2;
    if (BtlChar_TestFlag(c, BtlFlag::CinematicLevel1)) return 1;
    return 0;
}

// Each member has its own request flag, counted up from firstFlag. Clearing it after the copy
// makes one request cause one copy.
void CopyBonus(BtlChar *c, BtlFlag firstFlag, void (*copy)(BtlChar *, int)) {
    for (int i = 0; i < kBtlMembers; ++i) {
        if (BtlChar_TestFlag(c, BtlFlag_Nth(firstFlag, i))) {
            copy(c, i);
            BtlChar_ClearFlag(c, BtlFlag_Nth(firstFlag, i));
        }
    }
}

bool TraceOn() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::TagDefaultTrace); }

void TraceBasePos(BtlChar *c, f32 out[3]) {
    Vec4 p;
    BtlChar_N().basePos(c->objId, &p);
    out[0] = p.x, out[1] = p.y, out[2] = p.z;
}

void TraceBegin(int owner, int n) {
    memset(sTrace.tracked, 0, sizeof sTrace.tracked);
    // A negative owner ends the cut. The summary is printed only on the first such call, as the
    // stored owner is then -1.
    if (owner < 0) {
        if (sTrace.owner >= 0) TEST_LINE(TagCutAuditReleased, sTrace.frames, sTrace.checks, sTrace.advances);
        sTrace.owner = -1;
        return;
    }
    ++sTrace.frames;
    sTrace.owner = owner;
    for (int i = 0; i < n; ++i) {
        // The owner and fighters with a pair attacker may move during the cut, so they are not
        // watched.
        if (i == owner || BtlChar_N().tagPairAttacker(i) >= 0) continue;
        BtlChar *c = BtlChar_Get(i);
        sTrace.tracked[i] = 1;
        TraceBasePos(c, sTrace.pos[i]);
        sTrace.act[i] = c->act.current;
    }
}

void TraceCompare() {
    for (int i = 0; i < BtlChar_GetCount(); ++i) {
        if (!sTrace.tracked[i]) continue;
        BtlChar *c = BtlChar_Get(i);
        f32 now[3];
        TraceBasePos(c, now);
        ++sTrace.checks;
        bool moved = false;
        // Compares raw bits, so even the smallest drift counts as movement.
        for (int k = 0; k < 3; ++k) moved = moved || now[k].bits != sTrace.pos[i][k].bits;
        if (moved || c->act.current != sTrace.act[i]) ++sTrace.advances;
    }
}

void ObjMatrices(BtlChar *c) {
    if (BtlObj *o = BtlChar_GetObj(c)) BtlObjPose_CalcMatrices(o);
}

void SetVisible(BtlChar *c, bool on) {
    BtlObj *o = BtlChar_GetObj(c);
    if (!o) return;
    o->state.flags = on ? o->state.flags | kBtlObjFlagVisible : o->state.flags & ~kBtlObjFlagVisible;
}

bool Hidden(BtlChar *c) { return BtlChar_TestFlag(c, BtlFlag::Hidden) || BtlChar_TestFlag(c, BtlFlag::Invisible); }

bool AnyMemberAlive(BtlChar *c) {
    // The count is capped so that a larger memberCount cannot run past the members array.
    int n = c->memberCount < kBtlMembers ? c->memberCount : kBtlMembers;
    for (int i = 0; i < n; ++i)
        if (c->members[i].present && c->members[i].gauge.health > 0) return true;
    return false;
}

// Events of the attack that connected this frame (flag 91 raised): the first group that lists
// the id, then, unless that group stops it, the finishing-blow table.
struct AtkGroup {
    // Inclusive range of attack ids; a single id has lo equal to hi.
    s16 lo, hi;
    s8 event;    // -1 none
    s8 useWord;  // 'A' or 'B': frame bit 0x100000 when that use count is above 0
    bool stop;
    u32 bits;
};
// Searched from the top, and the first range that holds the id ends the search. Ranges added here
// should not overlap unless the earlier one is meant to win.
constexpr AtkGroup kAtkGroups[] = {
    {0, 10, 61, 0, false, 0},
    {16, 16, 75, 0, false, 0},
    {82, 82, 75, 0, false, 0},
    {88, 88, 75, 0, false, 0},
    {96, 96, 75, 0, false, 0},
    {101, 101, 75, 0, false, 0},
    {111, 111, 75, 0, false, 0},
    {114, 114, 75, 0, false, 0},
    {116, 116, 75, 0, false, 0},
    {123, 123, 75, 0, false, 0},
    {125, 125, 75, 0, false, 0},
    {144, 144, 75, 0, false, 0},
    {146, 146, 75, 0, false, 0},
    {35, 35, 64, 0, false, 0},
    {37, 37, 64, 0, false, 0},
    {39, 39, 64, 0, false, 0},
    {41, 41, 86, 0, false, 0},
    {43, 43, 86, 0, false, 0},
    {45, 45, 86, 0, false, 0},
    {62, 66, 62, 'B', false, 0x20},
    {67, 70, 50, 'A', false, 0x20},
    {83, 83, 75, 0, true, 0x80000},
    {85, 85, 51, 0, true, 0},
    {103, 107, 52, 0, false, 0},
    {117, 120, -1, 0, false, 0x2000000},
    {138, 138, 63, 0, true, 0},
};
// Finishing blows: ids (k, k + 33, k + 74) for k = 29..33 raise events 55..59.
constexpr s16 kFinishIds[5][3] = {{29, 62, 103}, {30, 63, 104}, {31, 64, 105}, {32, 65, 106}, {33, 66, 107}};

// Id 64 shows the full path: group 62..66 raises event 62 and sets frame bit 0x20, plus 0x100000
// if useCountB is above 0; the finishing table then raises 57. Id 30 is in no group and raises
// only 56.
void RaiseAttackEvents(BtlChar *chr) {
    int id = BtlChar_N().attackId(chr), p = chr->player;
    for (const AtkGroup &g : kAtkGroups) {
        if (id < g.lo || id > g.hi) continue;
        if (g.event >= 0) BtlEvent_Raise(p, g.event);
        u64 bits = g.bits;
        if ((g.useWord == 'A' && chr->useCountA > 0) || (g.useWord == 'B' && chr->useCountB > 0)) bits |= 0x100000;
        BtlChar_SetFrameBits(chr, bits);
        // A stopping group ends here, while break goes on to the finishing blows.
        if (g.stop) return;
        break;
    }
    for (int k = 0; k < 5; ++k)
        for (s16 f : kFinishIds[k])
            if (id == f) BtlEvent_Raise(p, 55 + k);
}

void RaiseActionEvents(BtlChar *chr) {
    int a = chr->act.current, p = chr->player;
    // The other actions raise their event on the id alone; 25 also needs a use count above 0.
    if (a == 25 && chr->useCountA > 0) BtlEvent_Raise(p, 49);
    if (a == 65) BtlEvent_Raise(p, 68);
    if (a == 66) BtlEvent_Raise(p, 69);
    if (a == 67) BtlEvent_Raise(p, 33);
    if (a >= 137 && a <= 140) BtlEvent_Raise(p, 66);
    if (a == 250 || a == 252) BtlEvent_Raise(p, 21);
    if (a >= 304 && a <= 306) BtlEvent_Raise(p, 20);
}

// The battle result keeps the best combo each team dealt and each team's health.
void UpdateResult(BtlChar *chr) {
    BattleResult *r = Battle_GetResult();
    if (!r) return;
    // The combo is stored on the fighter who suffers it, so its damage and hits are credited to
    // the opponent's team. The & 1 keeps the index within the two result entries.
    int opp = TagBattle_Team(BtlOpp_GetPlayer(chr)) & 1;
    if (chr->combo.damage > r->maxComboDamage[opp]) r->maxComboDamage[opp] = chr->combo.damage;
    if (chr->combo.hits > r->maxComboHits[opp]) r->maxComboHits[opp] = chr->combo.hits;
    // Unlike the combo records, which only grow, the health percentage is overwritten on each
    // call.
    r->health[TagBattle_Team(chr->player) & 1] = BtlMember_GetTeamHealthRatio(chr) * F32(0x42C80000);  // 100.0
}
}  // namespace

int TagBattle_DefaultCutOwner() { return sDefaultCutOwner; }
int TagBattle_SharedCutOwner() { return sSharedCutOwner; }

void BtlChar_SampleInput(BtlChar *chr) {
    // Frozen fighters keep their last sampled input, except one that TagFusion_Absent reports,
    // which is still sampled.
    if (BtlChar_IsFrozen(chr) && !TagFusion_Absent(chr->player)) return;
    BtlChar_SetStage(chr, 2);
    BtlInput_Sample(chr);
}

void BtlChars_SampleInput() {
    if (Battle_WorkFlags() & (kBwPaused | kBwStageLoad)) return;
    ForEach(BtlChar_SampleInput);
}

void BtlChars_CheckRoundReset() {
    bool any = false;
    // One fighter's flag is enough to reset the whole field, so the fighters cannot start a round
    // out of step.
    ForEach([&](BtlChar *c) { any = any || BtlChar_TestFlag(c, BtlFlag::RoundReset); });
    if (!any) return;
    ForEach(BtlChar_ResetRound);
    BtlScene_Reset(4);
}

// Decides who stands still this frame. Cut owner and cinematic levels come first, then the freeze
// requests they cause, and last the countdown that turns requests into a freeze. It must run
// before BtlChar_BeginFrame, which already tests for frozen fighters.
void BtlChars_UpdateFreeze() {
    int n = BtlChar_GetCount();
    if (!n) return;
    bool tag = BtlChar_N().tagActive() != 0;

    int owner = -1;
    if (tag) {
        // The previous owner keeps the cut for as long as it is preparing. Otherwise the lowest
        // preparing index takes over, so a second fighter cannot steal a running cut.
        if (sDefaultCutOwner >= 0 && sDefaultCutOwner < n && BtlChar_N().tagPreparing(sDefaultCutOwner)) {
            owner = sDefaultCutOwner;
        } else {
            for (int i = 0; i < n && owner < 0; ++i)
                if (BtlChar_N().tagPreparing(i)) owner = i;
        }
    }
    sDefaultCutOwner = owner;
    sSharedCutOwner = -1;
    if (TraceOn()) TraceBegin(owner, n);

    int level[kBtlMaxChars] = {};
    int max = 0;
    for (int i = 0; i < n; ++i) {
        level[i] = Level(BtlChar_Get(i));
        if (level[i] > max) max = level[i];
    }

    // Outside tag battles everyone is asked to freeze first, and the escaping fighters are then
    // released again.
    if (max >= 1 && !tag) {
        ForEach([](BtlChar *c) {
            c->freezeNext = 1;
            c->freezeDelay = 0;
        });
        for (int i = 0; i < n; ++i) {
            BtlChar *c = BtlChar_Get(i);
            // At level 1, every level 1 fighter and every exempt one keeps moving. At level 2 only
            // the first level 2 fighter does: with levels {2, 2}, fighter 0 runs and fighter 1
            // freezes.
            bool escapes = level[i] == max || (max == 1 && BtlChar_TestFlag(c, BtlFlag::CinematicExempt));
            if (!escapes) continue;
            c->freezeNext = c->freezeDelay = 0;
            if (max == 2) break;
        }
    }
    // In tag battles only the target of a cinematic fighter is frozen, and not if that target has
    // a cinematic of its own; the rest of the field plays on.
    if (max >= 1 && tag) {
        for (int a = 0; a < n; ++a) {
            if (!level[a]) continue;
            int t = BtlChar_N().tagTarget(a);
            if (t < 0 || t >= n || level[t]) continue;
            // A fighter still preparing without a pair does not hold its target yet.
            if (BtlChar_N().tagPreparing(a) && BtlChar_N().tagPair(a) < 0) continue;
            BtlChar_Get(t)->freezeNext = 1;
            BtlChar_Get(t)->freezeDelay = 0;
        }
    }

    ForEach([&](BtlChar *c) {
        if (owner >= 0 && BtlChar_N().tagPairAttacker(c->player) >= 0) c->freeze = c->freezeNext = c->freezeDelay = 0;
        // The old count is lowered before a new request is loaded. A request of 1 without delay
        // therefore lasts through this frame, and repeating it each frame keeps the fighter frozen
        // without a gap.
        if (c->freeze > 0) --c->freeze;
        if (c->freezeNext) {
            // A delay of 2 uses up two passes, and the freeze is loaded on the third.
            if (c->freezeDelay) {
                --c->freezeDelay;
            } else {
                c->freeze = c->freezeNext;
                c->freezeNext = 0;
            }
        }
    });

    // A shared cut owner: a cinematic fighter outside the special actions while every other
    // fighter with health stands frozen.
    if (tag && max >= 1) {
        for (int j = 0; j < n && sSharedCutOwner < 0; ++j) {
            BtlChar *cj = BtlChar_Get(j);
            if (!level[j] || (cj->act.current >= 236 && cj->act.current <= 248)) continue;
            int others = 0;
            bool allFrozen = true;
            for (int i = 0; i < n; ++i) {
                BtlChar *ci = BtlChar_Get(i);
                // Defeated fighters are left out, since they need not be frozen for the cut to
                // count as shared.
                if (i == j || BtlChar_ActiveMember(ci)->gauge.health <= 0) continue;
                ++others;
                allFrozen = allFrozen && BtlChar_IsFrozen(ci);
            }
            // Requires at least one other living fighter; otherwise a lone survivor would pass the
            // test with nobody frozen.
            if (others && allFrozen) sSharedCutOwner = j;
        }
    }
}

void BtlChar_ApplyBonusRequests(BtlChar *chr) { CopyBonus(chr, BtlFlag::RefreshBonus0, BtlChar_CopyMemberBonus); }
void BtlChar_ApplyAbilityRequests(BtlChar *chr) { CopyBonus(chr, BtlFlag::RefreshAbility0, BtlChar_CopyMemberAbility); }

void BtlChar_BeginFrame(BtlChar *chr) {
    // Pose, action history and timers are left untouched, so a frozen fighter resumes exactly
    // where it stopped.
    if (BtlChar_IsFrozen(chr)) {
        BtlInput_Stub(chr);
        if (TagFusion_Absent(chr->player)) BtlInput_Update(chr);
        return;
    }
    BtlChar_SetStage(chr, 3);
    // The old pose has to be copied before BtlChar_ObjToPose overwrites it.
    chr->prevPose = chr->pose;
    BtlChar_ObjToPose(chr);
    chr->pose.leanX = chr->pose.leanZ = kZero;
    // Invalidates last frame's snapshots. Slot 0 is filled once all fighters have begun the frame,
    // and until then reads give the current pose.
    chr->snapMask = 0;

    chr->act.prev = chr->act.current;
    chr->prevActionFrame = chr->actionFrame;
    chr->anim.prev = chr->anim.cur;

    BtlAnim_SetObjRate(chr, kOne);
    BtlAnim_SetRate(chr, kOne);
    chr->scale = kOne;
    chr->combo.newHit = chr->combo.changed = 0;
    BtlChar_SetLookEnabled(chr, 0);
    BtlChar_TickVoiceTimers(chr);
    BtlColl_ClearActionBits(chr);

    // Moves this frame's bits to the previous set before clearing, so changes between frames can
    // still be found.
    memcpy(chr->prevFxBits, chr->fxBits, sizeof chr->fxBits);
    memset(chr->fxBits, 0, sizeof chr->fxBits);

    BtlMember *m = BtlChar_ActiveMember(chr);
    bool maxPower = BtlChar_TestFlag(chr, BtlFlag::MaxPower);
    int baseA = maxPower ? BtlParam_GetUnk70(chr) : 1;
    int baseB = maxPower ? BtlParam_GetUnk72(chr) : 1;
    // The abilities do not add up: ability 1 gives 2 and hides ability 0, which gives 1. Without
    // MaxPower a fighter with both gets 1 + 2 = 3.
    chr->useLimitA = baseA + (BtlChar_HasAbility(m, 1) ? 2 : BtlChar_HasAbility(m, 0) ? 1 : 0);
    chr->useLimitB = baseB + (BtlChar_HasAbility(m, 3) ? 2 : BtlChar_HasAbility(m, 2) ? 1 : 0);

    chr->bits.frame = 0;
    chr->dirHeld = chr->switchPrompt = -1;
    BtlInput_Update(chr);
    BtlChar_ApplyBonusRequests(chr);
    BtlChar_ApplyAbilityRequests(chr);
}

void BtlChar_UpdateSeqFlags(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    // Sequence states 0 and 1 share F001, state 2 gives F002, state 3 FightOn, and 4 to 6 share
    // F004. A state outside 0..6 sets none of them.
    static const BtlFlag kSeqFlag[7] = {BtlFlag::F001, BtlFlag::F001, BtlFlag::F002, BtlFlag::FightOn,
                                        BtlFlag::F004, BtlFlag::F004, BtlFlag::F004};
    BtlChar_ClearFlagRange(chr, BtlFlag::F001, BtlFlag::F004);
    int s = BtlChar_SeqState();
    if (s >= 0 && s < 7) BtlChar_SetHeldFlag(chr, kSeqFlag[s]);
    BtlChar_UpdateLockOn(chr);
    if (TagBattle_IsActorLoading(chr->player)) BtlChar_SetHeldFlag(chr, BtlFlag::TagLoading);
    else BtlChar_ClearFlag(chr, BtlFlag::TagLoading);
    // Reacts to the frame in which loading ends, so the object's work is reset once rather than on
    // every frame after it.
    if (BtlChar_IsFlagDropped(chr, BtlFlag::TagLoading)) BtlChar_ResetObjWork(chr);
    if (!BtlChar_TestFlag(chr, BtlFlag::OppInTechnique)) BtlChar_ClearFlag(chr, BtlFlag::F128);
}

void BtlChars_UpdateSightFlag() {
    BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    if (!a || !b) return;
    // Cleared before the trace, so a free line of sight leaves both flags off.
    BtlChar_ClearFlag(a, BtlFlag::SightBlocked);
    BtlChar_ClearFlag(b, BtlFlag::SightBlocked);
    Vec4 pa, pb;
    BtlCharApi_GetNodePos(a->objId, 47, &pa);
    BtlCharApi_GetNodePos(b->objId, 47, &pb);
    // A single segment between both fighters' node 47 decides for both, so the two flags agree.
    if (!BtlChar_N().traceSegment(&pa, &pb)) return;
    BtlChar_SetHeldFlag(a, BtlFlag::SightBlocked);
    BtlChar_SetHeldFlag(b, BtlFlag::SightBlocked);
}

void BtlChars_UpdateInput() {
    u64 wf = Battle_WorkFlags();
    if (wf & kBwPaused) return;
    // During a stage load the fighters are hidden and nothing else advances; a pause leaves them
    // visible.
    if (wf & kBwStageLoad) {
        BtlChars_ClearObjFlag2();
        return;
    }
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    // The battle clock stands still while time is stopped, except in tag battles, where it runs
    // on.
    if ((h->started & 1) && (!BtlChars_IsTimeStopped() || BtlChar_N().tagActive())) {
        // Wraps to 0 after 0x3FFFFFFF, which keeps the counter non-negative.
        h->frame = (h->frame + 1) & 0x3FFFFFFF;
        h->stageTimer = h->stageTimer > 1 ? h->stageTimer - 1 : 0;
    }
    // The order counts: resets come before the freeze decision, the freeze before the frame
    // begins, and snapshot 0 after each pose has been read from its object.
    BtlChars_CheckRoundReset();
    BtlChars_UpdateFreeze();
    BtlCharSnd_ClearRequests();
    ForEach(BtlChar_BeginFrame);
    BtlChars_Snapshot(0);
    BtlChars_UpdateSightFlag();
    ForEach(BtlChar_UpdateSeqFlags);
}

void BtlChar_UpdateMotion(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlMove_UpdateAction(chr);
    BtlObj *obj = BtlChar_GetObj(chr);
    // Taken before the placements and the new pose, so that last frame's node positions are kept.
    if (obj) BtlObj_SaveNodePositions(obj, BtlChar_TestFlag(chr, BtlFlag::AnimStarted));
    // The placements run in turn and each overwrites the one before. If several are requested
    // together, the last in this list wins, so a warp outranks a saved place.
    BtlChar_PlaceRestart(chr);
    BtlChar_PlaceCenter(chr);
    BtlChar_PlaceRelative(chr);
    BtlChar_PlaceOnPath(chr);
    BtlChar_PlaceCenterHigh(chr);
    BtlChar_PlaceSaved(chr);
    BtlChar_PlaceWarp(chr);
    // The pose has to reach the object before its animation is sampled; the result is read back
    // after the matrices are built.
    BtlChar_PoseToObj(chr, 1);
    if (obj) {
        BtlObjAnim_SamplePose(obj);
        BtlObjAnim_UpdateEvents(obj);
    }
    BtlChar_UpdateLean(chr);
    BtlFx_UpdateObjEvents(chr);
    if (obj) BtlObjPose_CalcMatrices(obj);
    BtlChar_ObjToPose(chr);
    BtlChar_UpdateLookOffset(chr);
}

void BtlChar_UpdateStage6(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 6);
    BtlOpp_MirrorFlags(chr);
    // Runs after the motion stage has finished for all fighters, so the partner is placed on its
    // owner's position of this frame.
    BtlPartner_Update(chr);
}

void BtlChar_UpdateStage7(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 7);
    // Push-out and orbit change only the pose. The three calls that follow carry the change to the
    // object and its matrices and read the result back.
    BtlMove_PushOut(chr);
    BtlMove_ApplyOrbit(chr);
    BtlChar_PoseToObj(chr, 0);
    ObjMatrices(chr);
    BtlChar_ObjToPose(chr);
}

void BtlChar_UpdateStage8(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 8);
    // Limits the position before stage collision and ground are resolved, so those start from a
    // place already brought to the stage's bounds.
    BtlMove_ClampToStage(chr);
    BtlChar_PoseToObj(chr, 0);
    ObjMatrices(chr);
    BtlObj *obj = BtlChar_GetObj(chr);
    if (obj) {
        int collide = 1;
        if (BtlChar_TestFlag(chr, BtlFlag::WarpBody)) {
            BtlObjBody_Warp(obj, &chr->warpTarget);
            // The body was just put at its target; collision is turned off for this call.
            collide = 0;
        }
        BtlChars *h = BtlChar_Header();
        // Counts as active only once the battle has started, the actor is loaded and no change is
        // under way.
        int active = (h->started & 1) && !TagBattle_IsActorLoading(chr->player) && !BtlCharApi_IsChanging(chr->objId);
        StgCol_UpdateFighter(obj, collide, active);
        StgGround_UpdateFighter(obj);
    }
    BtlChar_ObjToPose(chr);
}

void BtlChar_UpdateStage9(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 9);
    BtlColl_UpdateGround(chr);
    BtlChar_PoseToObj(chr, 0);
    ObjMatrices(chr);
}

void BtlChar_UpdateCamera(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    // The heap tags start at 200 plus the side and rise by 10 per step: for side 1, the check
    // after the head update reports 241.
    int tag = chr->side + 200;
    BtlObj *obj = BtlChar_GetObj(chr);
    ChrCam_StartCut(chr);
    DevHook_HeapCheck(tag);
    ChrCam_UpdateDemo(chr);
    DevHook_HeapCheck(tag + 10);
    ChrCam_UpdateInput(chr);
    DevHook_HeapCheck(tag + 20);
    if (obj) {
        // The chains get this frame's velocity before they are updated.
        BtlObj_SetMoveVec(obj, &chr->pose.vel);
        BtlObj_UpdateChains(obj);
    }
    DevHook_HeapCheck(tag + 30);
    BtlChar_UpdateHead(chr);
    DevHook_HeapCheck(tag + 40);
    // Chains and head both alter the pose, so the matrices are rebuilt here, ahead of the effects
    // and the hit volumes, which come from this final pose.
    if (obj) BtlObjPose_CalcMatrices(obj);
    DevHook_HeapCheck(tag + 50);
    BtlFx_UpdateAll(chr);
    DevHook_HeapCheck(tag + 60);
    if (obj) BtlObjHit_BuildVolumes(obj);
    DevHook_HeapCheck(tag + 70);
}

void BtlChar_UpdateStage10(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 10);
    // Partner events are handled after collision, although the partner was posed back in stage 6.
    BtlPartner_UpdateEvents(chr);
    BtlFx_UpdateAfterHits(chr);
}

void BtlChars_UpdateCollision() {
    bool anyFrozen = false;
    ForEach([&](BtlChar *c) { anyFrozen = anyFrozen || BtlChar_IsFrozen(c); });
    // Outside tag battles one frozen fighter suspends the normal hit tests for the whole field,
    // and every fighter gets the frozen update instead. In tag battles others may still be
    // fighting, so the tests go on.
    if (!anyFrozen || BtlChar_N().tagActive()) {
        BtlBodyHit_Update();
        BtlColl_Update();
        return;
    }
    ForEach(BtlColl_UpdateFrozen);
}

void BtlChars_UpdateMain() {
    if (Battle_WorkFlags() & (kBwPaused | kBwStageLoad)) return;
    ForEachChecked(100, BtlChar_UpdateMotion);
    ForEachChecked(110, BtlChar_UpdateStage6);
    BtlChars_UpdateHold();
    // Snapshots 1 to 4 bracket the corrections. The delta from 0 to 1 is the fighter's own motion
    // and hold, and the delta from 1 to 4 is what push-out, stage limits and ground added.
    BtlChars_Snapshot(1);
    ForEachChecked(120, BtlChar_UpdateStage7);
    BtlChars_Snapshot(2);
    ForEachChecked(130, BtlChar_UpdateStage8);
    BtlChars_Snapshot(3);
    ForEachChecked(140, BtlChar_UpdateStage9);
    BtlChars_Snapshot(4);
    ForEachChecked(150, BtlChar_UpdateCamera);
    BtlReplay_UpdateViewer();
    BtlFx_UpdateRoster();
    BtlMembers_UpdateQueuedDamage();
    BtlChars_UpdateCollision();
    ForEachChecked(160, BtlChar_UpdateStage10);
    BtlClash_Update();
}

void BtlChar_PostScene(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_ObjToPose(chr);
    ChrCam_Update(chr);
    BtlFx_UpdatePostScene(chr);

    BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    // From 20000 health upward bit 0 is dropped, while bit 1 of lowHealth survives the mask.
    if (g.health > 19999) {
        g.lowHealthIdle = 0;
        g.lowHealth &= 2;
    } else {
        g.lowHealth |= 1;
        bool busy = (BtlParam_GetUnk0(chr) & 0x80) || chr->skillTimerC > 0 || chr->noFlinch > 0 ||
                    BtlChar_TestFlag(chr, BtlFlag::MaxPower);
        // A busy fighter reports 0 here but keeps lowHealth itself, so the idle value returns once
        // it is free.
        g.lowHealthIdle = busy ? 0 : g.lowHealth;
    }

    // The opponent rides along while this fighter carries it.
    BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));
    if (!opp) return;
    bool carries = BtlChar_TestFlag(chr, BtlFlag::CarriesOpponent), hidden = BtlChar_TestFlag(chr, BtlFlag::Hidden);
    // Passes on the movement added by the later stages, from snapshot 1 to 4, to the carried
    // opponent.
    if (carries && !hidden) BtlChar_GetSnapDelta(chr, &opp->status.carry, 1, 4);
    else if (carries || BtlChar_GetCount() <= 2) opp->status.carry = Vec4{};
}

void BtlChars_PostScene() {
    if (Battle_WorkFlags() & (kBwPaused | kBwStageLoad)) return;
    // Cleared for everyone first, since the per-fighter step does not reset it in larger fields.
    if (BtlChar_N().tagActive()) ForEach([](BtlChar *c) { c->status.carry = Vec4{}; });
    ForEach(BtlChar_PostScene);
}

void BtlChar_UpdateLate(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlFx_UpdateLate(chr);
    BtlChar_StopVoiceOnFlag(chr);
    BtlCharSnd_PlayTechSounds(chr);
    BtlMove_UpdateAnimVoice(chr);
    BtlStat_ClearFrameMods(chr);
    GAddr w = BtlObj_GetCharaWork(chr->objId);
    BobjWork *work = w ? static_cast<BobjWork *>(Port_Ptr(w)) : nullptr;
    bool common = BtlChar_ActiveMember(chr)->gauge.commonForm != 0;
    if (work) work->retarget = common ? 1 : 0;
    // Applied after BtlStat_ClearFrameMods above, so the penalty of 10 is set anew for the frame.
    if (common)
        for (BtlStatMod &s : chr->stat) s.frame = static_cast<s8>(s.frame - 10);
}

void BtlChars_UpdateObjFlag2() {
    BtlChar *owner = nullptr;
    // The lowest index with the owner flag is used. While there is one, all other fighters are
    // hidden; in tag battles just each fighter's own hidden flags count.
    if (!BtlChar_N().tagActive())
        for (int i = 0; i < BtlChar_GetCount() && !owner; ++i)
            if (BtlChar_TestFlag(BtlChar_Get(i), BtlFlag::CinematicOwner)) owner = BtlChar_Get(i);
    ForEach([&](BtlChar *c) { SetVisible(c, (!owner || c == owner) && !Hidden(c)); });
}

void BtlChars_ClearObjFlag2() {
    ForEach([](BtlChar *c) { SetVisible(c, false); });
}

void BtlChar_RaiseEvents(BtlChar *chr) {
    const BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    int p = chr->player;
    int lost = g.healthMax - g.health;
    // Searches from the largest loss down and raises one event only: 34000 lost gives step 3 and
    // event 24, and 70000 or more gives 28.
    for (int step = 7; step >= 1; --step) {
        if (lost >= step * 10000) {
            BtlEvent_Raise(p, 21 + step);
            break;
        }
    }
    if (g.ki == g.kiMax) BtlEvent_Raise(p, 29);
    if (g.blast == g.blastMax) BtlEvent_Raise(p, 30);
    if (BtlChar_IsFlagRaised(chr, BtlFlag::MaxPower)) BtlEvent_Raise(p, 31);
    if (BtlCharApi_EnteredTechnique(chr->objId)) {
        int c = BtlAct_GetCurrentClass(chr);
        // Classes 2 to 4 raise 38 to 40; the skill start below uses 36 and 37 for classes 0 and 1.
        if (c >= 2 && c <= 4) BtlEvent_Raise(p, 36 + c);
    }
    if (BtlCharApi_IsSkillStart(chr->objId)) {
        int c = BtlAct_GetCurrentClass(chr);
        if (c == 0 || c == 1) BtlEvent_Raise(p, 36 + c);
    }
    if (BtlChar_TestFlag(chr, BtlFlag::ActionEntered)) RaiseActionEvents(chr);
    if (BtlChar_IsFlagRaised(chr, BtlFlag::AttackLanded)) RaiseAttackEvents(chr);
    if (BtlChar_TestFlag(chr, BtlFlag::BlowCountered)) BtlEvent_Raise(p, 67);
    if (BtlChar_IsFlagRaised(chr, BtlFlag::GuardCrushed)) BtlEvent_Raise(p, 35);
    if (BtlChar_TestFlag(chr, BtlFlag::F191)) BtlEvent_Raise(p, 71);
    if (BtlChar_TestFlag(chr, BtlFlag::F193)) {
        BtlEvent_Raise(p, 70);
        BtlChar_SetFrameBits(chr, 0x800000);
    }
    if (BtlChar_TestFlag(chr, BtlFlag::F108)) BtlEvent_Raise(p, 87);
    // Needs exactly 1 health left and an opponent with no living member.
    if (BtlChar_TestFlag(chr, BtlFlag::FightOn) && g.health == 1) {
        BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));
        if (opp && !AnyMemberAlive(opp)) BtlEvent_Raise(p, 84);
    }
    if (BtlInput_IsPressed(chr, 0x2000) && BtlCtrl_CanAct(p)) BtlEvent_Raise(p, 80);
    if (BtlChar_TestFlag(chr, BtlFlag::F007)) BtlEvent_Raise(p, 73);
    if (BtlChar_TestFlag(chr, BtlFlag::FightOn)) UpdateResult(chr);
    if (BtlChar_IsFlagRaised(chr, BtlFlag::SmashDash)) BtlChar_SetFrameBits(chr, 0x4000000);
    if (BtlChar_IsFlagRaised(chr, BtlFlag::F164)) BtlChar_SetFrameBits(chr, 0x1000000);
}

void BtlChar_EndFrame(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 11);
    BtlPose &p = chr->pose;
    // Set by a placement in this frame: the snapshots then span a jump, and their difference would
    // be no real movement.
    if (BtlChar_TestFlag(chr, BtlFlag::NoMoveAccount)) {
        p.vel = p.move = Vec4{};
    } else {
        // The velocity covers snapshots 0 to 1, so later corrections are left out, while move
        // spans the whole frame from slot 0 to the final pose.
        BtlChar_GetSnapDelta(chr, &p.vel, 0, 1);
        p.move = Vec4{p.pos.x - chr->snapPos[0].x, p.pos.y - chr->snapPos[0].y, p.pos.z - chr->snapPos[0].z, kZero};
    }
    BtlChar_RaiseEvents(chr);
    BtlChar_UpdateVibration(chr);
    BtlChar_SetStage(chr, 12);
}

void BtlChars_EndFrame() {
    u64 wf = Battle_WorkFlags();
    if (wf & kBwStageLoad) return;
    // Body changes stop during a pause, but the change update below runs on; a stage load halts
    // both.
    if (!(wf & kBwPaused)) KrvBodyChange_Update();
    BtlChange_Update();
    if (wf & kBwPaused) return;
    ForEach(BtlChar_UpdateLate);
    BtlChars_UpdateObjFlag2();
    BtlCharSnd_PlayRequests();
    ForEach(BtlChar_EndFrame);
    // Taken after every fighter has ended its frame, so slot 5 holds the final poses.
    BtlChars_Snapshot(5);
    // Compares with the positions and actions recorded by BtlChars_UpdateFreeze earlier in the
    // frame.
    if (TraceOn()) TraceCompare();
}

void BtlChars_ResetCutOwner() { sDefaultCutOwner = -1; }
void BtlChars_ResetCutTrace() { sTrace = CutTrace{}; }
