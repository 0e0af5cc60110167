// The fighters' per-frame stages. Each whole-field stage runs every fighter in index order before
// the next stage starts; replays and online play rely on that order. A frozen fighter (hit-stop)
// skips the stages but the freeze countdown and the global passes.
#include <cstring>
#include <initializer_list>

#include "battle/battle.h"
#include "battle/btl_change.h"
#include "battle/btl_char.h"
#include "battle/tag_battle.h"

namespace {
// Carries the fighters through the bookkeeping of one frame, with stage numbers rising from 2 at
// input sampling to 12 at the end. BtlChars_UpdateInput settles round resets and freezes first,
// then saves and clears the per-frame state of each unfrozen fighter; the later passes set the
// main stages, update the low-health marks and raise events. The freeze pass also picks the two
// cut owners, which stay in file statics for the cameras to read. Pausing or changing stage holds
// these passes back, except that BtlChange_Update still runs while paused.
constexpr u64 kPaused = 1ull << 8;
constexpr u64 kStageChange = 1ull << 13;

s32 sDefaultCutOwner = -1;
s32 sSharedCutOwner = -1;

template <class F>
void ForEach(F f) {
    for (int i = 0; i < BtlChar_GetCount(); ++i) f(BtlChar_Get(i));
}

template <class F>
void ForEachActive(F f) {
    ForEach([&](BtlChar *c) {
        if (!BtlChar_IsFrozen(c)) f(c);
    });
}

int Level(BtlChar *c) {
    if (BtlChar_TestFlag(c, 293)) return 2;
    if (BtlChar_TestFlag(c, 294)) return 1;
    return 0;
}

void CopyBonus(BtlChar *c, int firstFlag, void (*copy)(BtlChar *, int)) {
    for (int i = 0; i < kBtlMembers; ++i) {
        if (BtlChar_TestFlag(c, firstFlag + i)) {
            copy(c, i);
            // Clearing the flag makes a request act once; with `firstFlag` 259, flag 260 asks for
            // member 1.
            BtlChar_ClearFlag(c, firstFlag + i);
        }
    }
}
}  // namespace

int TagBattle_DefaultCutOwner() { return sDefaultCutOwner; }
int TagBattle_SharedCutOwner() { return sSharedCutOwner; }

void BtlChars_SampleInput() {
    if (Battle_WorkFlags() & (kPaused | kStageChange)) return;
    ForEach([](BtlChar *c) {
        if (!BtlChar_IsFrozen(c)) BtlChar_SetStage(c, 2);
    });
}

void BtlChars_CheckRoundReset() {
    bool any = false;
    ForEach([&](BtlChar *c) { any = any || BtlChar_TestFlag(c, 249); });
    if (any) ForEach(BtlChar_ResetRound);
}

void BtlChars_UpdateFreeze() {
    int n = BtlChar_GetCount();
    if (!n) return;
    bool tag = TagBattle_Active() != 0;

    int owner = -1;
    if (tag) {
        // The previous owner stays for as long as it is still preparing, so a second fighter with
        // a lower index does not take over; otherwise the lowest preparing index wins.
        if (sDefaultCutOwner >= 0 && sDefaultCutOwner < n && TagBattle_Preparing(sDefaultCutOwner)) {
            owner = sDefaultCutOwner;
        } else {
            for (int i = 0; i < n && owner < 0; ++i)
                if (TagBattle_Preparing(i)) owner = i;
        }
    }
    sDefaultCutOwner = owner;
    sSharedCutOwner = -1;

    int level[kBtlMaxChars] = {};
    int max = 0;
    for (int i = 0; i < n; ++i) {
        level[i] = Level(BtlChar_Get(i));
        if (level[i] > max) max = level[i];
    }

    if (max >= 1 && !tag) {
        // Everyone gets a freeze request first and the escaping fighters are released after. At
        // level 2 the break releases only the first such fighter, so levels 2 and 2 leave fighter
        // 1 frozen; at level 1 all level-1 fighters and those with flag 295 go free.
        ForEach([](BtlChar *c) {
            c->freezeNext = 1;
            c->freezeDelay = 0;
        });
        for (int i = 0; i < n; ++i) {
            BtlChar *c = BtlChar_Get(i);
            bool escapes = level[i] == max || (max == 1 && BtlChar_TestFlag(c, 295));
            if (!escapes) continue;
            c->freezeNext = c->freezeDelay = 0;
            if (max == 2) break;
        }
    }
    if (max >= 1 && tag) {
        for (int a = 0; a < n; ++a) {
            if (!level[a]) continue;
            int t = TagBattle_Target(a);
            // In tag battles only the target gets a request, not the bystanders; a target with a
            // level of its own is left alone.
            if (t < 0 || t >= n || level[t]) continue;
            if (TagBattle_Preparing(a) && TagBattle_Pair(a) < 0) continue;
            BtlChar_Get(t)->freezeNext = 1;
            BtlChar_Get(t)->freezeDelay = 0;
        }
    }

    ForEach([&](BtlChar *c) {
        if (owner >= 0 && TagBattle_PairAttacker(c->player) >= 0) c->freeze = c->freezeNext = c->freezeDelay = 0;
        // Counting down before loading makes a freeze of N last N frames: a request of 1 is loaded
        // now and gone at the next pass unless renewed. A delay of 2 uses up two passes and the
        // freeze loads on the third.
        if (c->freeze > 0) --c->freeze;
        if (c->freezeNext) {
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
                if (i == j || BtlChar_ActiveMember(ci)->gauge.health <= 0) continue;
                ++others;
                allFrozen = allFrozen && BtlChar_IsFrozen(ci);
            }
            // `others` must be nonzero, because with no other living fighter `allFrozen` would
            // still hold its starting value of true.
            if (others && allFrozen) sSharedCutOwner = j;
        }
    }
}

void BtlChar_ApplyBonusRequests(BtlChar *chr) { CopyBonus(chr, 259, BtlChar_CopyMemberBonus); }
void BtlChar_ApplyAbilityRequests(BtlChar *chr) { CopyBonus(chr, 264, BtlChar_CopyMemberAbility); }

void BtlChar_BeginFrame(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    BtlChar_SetStage(chr, 3);
    // The old values have to be saved before the resets below; a frozen fighter has already
    // returned and so keeps its previous pose, action and effect bits.
    chr->prevPose = chr->pose;
    chr->pose.leanX = chr->pose.leanZ = kZero;
    chr->snapMask = 0;
    chr->act.prev = chr->act.current;
    chr->prevActionFrame = chr->actionFrame;
    chr->anim.prev = chr->anim.cur;
    chr->scale = kOne;
    chr->combo.newHit = chr->combo.changed = 0;
    BtlChar_TickVoiceTimers(chr);
    memcpy(chr->prevFxBits, chr->fxBits, sizeof chr->fxBits);
    memset(chr->fxBits, 0, sizeof chr->fxBits);
    BtlMember *m = BtlChar_ActiveMember(chr);
    // The stronger ability replaces the weaker one and does not add to it, so the limit is 1, 2 or
    // 3.
    chr->useLimitA = 1 + (BtlChar_HasAbility(m, 1) ? 2 : BtlChar_HasAbility(m, 0) ? 1 : 0);
    chr->useLimitB = 1 + (BtlChar_HasAbility(m, 3) ? 2 : BtlChar_HasAbility(m, 2) ? 1 : 0);
    chr->bits.frame = 0;
    chr->dirHeld = chr->switchPrompt = -1;
    BtlChar_ApplyBonusRequests(chr);
    BtlChar_ApplyAbilityRequests(chr);
}

void BtlChar_UpdateSeqFlags(BtlChar *chr) {
    if (BtlChar_IsFrozen(chr)) return;
    static const int kSeqFlag[7] = {1, 1, 2, 3, 4, 4, 4};
    // Clearing all four first leaves at most one sequence flag held; states 4 to 6 share flag 4,
    // and a state outside 0 to 6 sets none.
    BtlChar_ClearFlagRange(chr, 1, 4);
    int s = BtlSeq_GetState();
    if (s >= 0 && s < 7) BtlChar_SetHeldFlag(chr, kSeqFlag[s]);
    BtlChar_UpdateLockOn(chr);
    if (TagBattle_IsActorLoading(chr->player))
        BtlChar_SetHeldFlag(chr, 309);
    else
        BtlChar_ClearFlag(chr, 309);
    if (!BtlChar_TestFlag(chr, 175)) BtlChar_ClearFlag(chr, 128);
}

void BtlChars_UpdateInput() {
    u64 wf = Battle_WorkFlags();
    if (wf & kPaused) return;
    if (wf & kStageChange) return;
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    if ((h->started & 1) && (!BtlChars_IsTimeStopped() || TagBattle_Active())) {
        h->frame = (h->frame + 1) & 0x3FFFFFFF;
        h->stageTimer = h->stageTimer > 1 ? h->stageTimer - 1 : 0;
    }
    BtlChars_CheckRoundReset();
    // Freezes are settled before BtlChar_BeginFrame, which skips frozen fighters, so a freeze that
    // starts now already holds back this frame.
    BtlChars_UpdateFreeze();
    ForEach(BtlChar_BeginFrame);
    ForEach(BtlChar_UpdateSeqFlags);
}

void BtlChars_UpdateMain() {
    if (Battle_WorkFlags() & (kPaused | kStageChange)) return;
    // The frozen test is repeated for each stage, so a fighter frozen during stage 6 sits out 7 to
    // 10.
    for (int s : {6, 7, 8, 9, 10}) ForEachActive([s](BtlChar *c) { BtlChar_SetStage(c, s); });
}

void BtlChars_PostScene() {
    if (Battle_WorkFlags() & (kPaused | kStageChange)) return;
    ForEachActive([](BtlChar *c) {
        BtlMemberGauge &g = BtlChar_ActiveMember(c)->gauge;
        if (g.health > 19999) {
            g.lowHealthIdle = 0;
            // Bit 1 survives recovery; only bit 0 is tied to the health limit.
            g.lowHealth &= 2;
        } else {
            g.lowHealth |= 1;
            bool busy = c->skillTimerC > 0 || c->noFlinch > 0 || BtlChar_TestFlag(c, 6);
            g.lowHealthIdle = busy ? 0 : g.lowHealth;
        }
    });
}

void BtlChar_RaiseEvents(BtlChar *chr) {
    const BtlMemberGauge &g = BtlChar_ActiveMember(chr)->gauge;
    int p = chr->player;
    int lost = g.healthMax - g.health;
    // Only the highest step reached is reported: 25000 lost gives step 2 and event 23, and less
    // than 10000 gives none.
    for (int step = 7; step >= 1; --step) {
        if (lost >= step * 10000) {
            BtlEvent_Raise(p, 21 + step);
            break;
        }
    }
    if (g.ki == g.kiMax) BtlEvent_Raise(p, 29);
    if (g.blast == g.blastMax) BtlEvent_Raise(p, 30);
    if (BtlChar_IsFlagRaised(chr, 6)) BtlEvent_Raise(p, 31);
    if (BtlChar_TestFlag(chr, 112)) BtlEvent_Raise(p, 67);
    if (BtlChar_IsFlagRaised(chr, 190)) BtlEvent_Raise(p, 35);
    if (BtlChar_TestFlag(chr, 191)) BtlEvent_Raise(p, 71);
    if (BtlChar_TestFlag(chr, 193)) {
        BtlEvent_Raise(p, 70);
        BtlChar_SetFrameBits(chr, 0x800000);
    }
    if (BtlChar_TestFlag(chr, 108)) BtlEvent_Raise(p, 87);
    if (BtlChar_TestFlag(chr, 7)) BtlEvent_Raise(p, 73);
    if (BtlChar_IsFlagRaised(chr, 132)) BtlChar_SetFrameBits(chr, 0x4000000);
    if (BtlChar_IsFlagRaised(chr, 164)) BtlChar_SetFrameBits(chr, 0x1000000);
}

void BtlChars_EndFrame() {
    u64 wf = Battle_WorkFlags();
    if (wf & kStageChange) return;
    BtlChange_Update();
    if (wf & kPaused) return;
    ForEachActive([](BtlChar *c) {
        BtlChar_SetStage(c, 11);
        BtlChar_RaiseEvents(c);
        BtlChar_SetStage(c, 12);
    });
}

void BtlChars_ResetCutOwner() { sDefaultCutOwner = -1; }
