// The per-frame action update: decide, the forced-action rules, at most one action change, run,
// then gauge and timer upkeep; the queue, hit reactions and the story-mode scripted actions.
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char_fx.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/fighter/btl_place.h"
#include "battle/fighter/btl_stat.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_bind.h"
#include "battle/tag/tag_battle.h"
#include "btl_act_private.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"

using namespace act;

namespace {
// 0.1, handed to the small vibration on the frames where a stun counts down.
constexpr f32 kTenthSecond = F32(0x3DCCCCCD);
constexpr f32 kFramesPerSecond = F32(0x41F00000);  // 30.0
constexpr f32 kFullGauge = F32(0x47C35000);        // 100000.0
constexpr int kGaugeCap = 100000;

bool Loading(BtlChar *c) { return TagBattle_IsActorLoading(c->player); }
bool Ability(BtlChar *c, int n) { return BtlMember_HasAbility(c, n); }
bool Mode56() { return Mode() == 5 || Mode() == 6; }
bool CmdPressed(BtlChar *c, u32 bits) { return BtlInput_IsCmdPressed(c, bits); }

// Copies the queue head into the request but leaves it queued; the pop in BtlAct_Update removes it
// when the change is made. With an empty queue the earlier request stands.
void TakeHead(BtlChar *c) {
    if (c->act.queue[0] != -1) c->act.request = c->act.queue[0];
}

// An id without a handler is skipped without a sign, so the update can still change into such an
// action and its three phases then do nothing.
void Call(BtlChar *c, int id, int phase) {
    if (BtlActHandler h = BtlAct_GetHandler(id)) h(c, phase);
}

// The turn of the repeat and down rules: away from the blow's yaw unless hit from behind.
void TurnFromHit(BtlChar *c) {
    BtlChar_SetFlag(c, BtlFlag::TurnOnEntry);
    // With a blow yaw of 0, a hit from behind leaves the turn at 0 and any other hit gives pi,
    // wrapped back into the angle range.
    c->react.turnYaw = c->react.back ? c->react.yaw : BtlUtil_WrapAngle(c->react.yaw + kMathfPi);
    c->react.turnPitch = kZero;
}

// Reaction codes 4..49 to actions; a stun code also gives the stun frames.
struct ReactRow {
    s16 action;
    // Frames of stun, given only when the fighter has none left; 0 leaves the timer alone.
    s8 stun;
    s8 slotWord;  // 1: the action is a base plus the throw block's slot class, 2: the reaction block's
};
// Indexed directly by reaction code, so rows must keep their order and number 50. Code 16, for
// example, is the row with 0x0D0, which the repeat rule relies on.
constexpr ReactRow kReact[50] = {
    {0x0C0, 0, 0},  {0x0C0, 0, 0},  {0x0C0, 0, 0},  {0x0C0, 0, 0},  // 0..3 never reach the table
    {0x0C1, 0, 0},  {0x0C2, 0, 0},  {0x0C3, 0, 0},  {0x0C4, 0, 0},  {0x0C5, 0, 0}, {0x0C6, 0, 0},  {0x0CE, 0, 0},
    {0x0CD, 0, 0},  {0x0CB, 0, 0},  {0x0CC, 0, 0},  {0x0DA, 0, 0},  {0x0CF, 0, 0}, {0x0D0, 0, 0},  {0x0D5, 0, 0},
    {0x0D6, 0, 0},  {0x0D4, 0, 0},  {0x0B8, 0, 0},  {0x0C0, 0, 0},  {0x0BA, 0, 0}, {0x0D3, 15, 0}, {0x0D3, 30, 0},
    {0x0D3, 45, 0}, {0x0E0, 15, 0}, {0x0E0, 30, 0}, {0x0E0, 45, 0}, {0x131, 0, 1}, {0x131, 0, 1},  {0x0DB, 0, 0},
    {0x0DC, 0, 0},  {0x0DD, 0, 0},  {0x137, 0, 1},  {0x0C7, 0, 0},  {0x0C8, 0, 0}, {0x0BC, 0, 0},  {0x0D1, 0, 0},
    {0x0CB, 0, 0},  {0x0DF, 0, 0},  {0x134, 0, 2},  {0x0C6, 0, 0},  {0x0C4, 0, 0}, {0x0C5, 0, 0},  {0x0C6, 0, 0},
    {0x0C4, 0, 0},  {0x0C6, 0, 0},  {0x0C6, 0, 0},  {0x0BF, 0, 0},
};

// Codes that turn into code 16 on their second count within one hit chain. The highest is 47,
// which matches the bound the caller tests first.
bool IsRepeatCode(int r) { return (r >= 5 && r <= 13) || r == 42 || (r >= 45 && r <= 47) || r == 35 || r == 36; }
// Codes that send a dead fighter to 0x0CF instead of to their own table row. Code 16 is not among
// them, so a repeat on a dead fighter still ends in 0x0D0.
bool IsDownCode(int r) { return (r >= 2 && r <= 9) || (r >= 23 && r <= 25) || (r >= 42 && r <= 48); }

void CountReaction(BtlChar *c, int r) {
    // Stops at 100 because the counter is an s8 and would otherwise run past 127.
    if (c->reactCount[r] < 100) c->reactCount[r] = static_cast<s8>(c->reactCount[r] + 1);
}
}  // namespace

// ---- queue and state ----

void BtlAct_Request(BtlChar *chr, int id) {
    if (id != -1) chr->act.request = id;
}

// Writing a slot cuts off everything behind it: slot 1 on {a, b, c, d} leaves {a, id, -1, -1}. An
// id of -1 or a slot outside 0..3 changes nothing, so this cannot be used to clear the queue.
void BtlAct_SetQueue(BtlChar *chr, int slot, int id) {
    if (slot < 0 || slot > 3 || id == -1) return;
    chr->act.queue[slot] = id;
    for (int i = slot + 1; i < 4; ++i) chr->act.queue[i] = -1;
}

void BtlAct_ClearQueue(BtlChar *chr) {
    for (s32 &q : chr->act.queue) q = -1;
}
int BtlAct_HasQueued(BtlChar *chr) { return chr->act.queue[0] != -1; }

int BtlAct_PopQueue(BtlChar *chr) {
    s32 *q = chr->act.queue;
    // Shifts the three waiting ids forward and marks the last slot empty; the old head is lost, so
    // it must have been copied with TakeHead before this.
    q[0] = q[1], q[1] = q[2], q[2] = q[3], q[3] = -1;
    return q[3];
}

int BtlAct_GetCurrent(BtlChar *chr) { return chr->act.current; }
int BtlAct_GetRequested(BtlChar *chr) { return chr->act.request; }
int BtlAct_GetPrev(BtlChar *chr) { return chr->act.prev; }
int BtlAct_GetQueued(BtlChar *chr) { return chr->act.queue[0]; }
int BtlAct_GetSwitchMember(BtlChar *chr) { return chr->switchMember; }

// ---- the update ----

void BtlAct_Update(BtlChar *chr) {
    BtlChar_SetStage(chr, 4);
    const BtlActNeighbours &n = BtlAct_N();
    // Both takes are called before the choice, so a relay answer is dropped on a frame where the
    // assist is queued.
    const int assist = n.assistTake(chr->player);
    const int relay = n.relayTake(chr->player);
    // An assist that cannot be queued falls through to the relay, and the current action decides
    // for itself when neither supplies an id.
    if (assist != -1 && BtlAct_QueueTechnique(chr, assist)) TakeHead(chr);
    else if (relay != -1) chr->act.request = relay;
    else Call(chr, chr->act.current, kActDecide);

    // Runs after the decision so that the forced rules can overwrite whatever the action or the
    // neighbours asked for.
    BtlAct_CheckForced(chr);

    // No request means the action goes on, and the pending animation requests are flushed here. On
    // a change they are not flushed in this function.
    if (chr->act.request == -1) {
        BtlAnim_FlushRequest(chr);
        BtlAnim_FlushRequestKeep(chr);
        BtlAnim_FlushSubToMain(chr);
        BtlChar_ApplyRootYaw(chr);
    } else {
        // The exit phase has to come before the lines below, while current and the work words
        // still belong to the outgoing action.
        Call(chr, chr->act.current, kActExit);
        BtlChar_ApplyRootYaw(chr);
        chr->act.current = chr->act.request;
        // Emptied before the enter phase, so an id requested during enter or run stays pending
        // until the next update.
        chr->act.request = -1;
        // The work words, frame count and charges start from zero for the enter phase; nothing can
        // be carried between actions through them.
        for (s32 &w : chr->work) w = 0;
        chr->actionFrame = 0;
        chr->charge = kZero;
        chr->unkD7C = kZero;
        chr->unkD84 = 0;
        chr->blastCharge = kZero;
        // Must be tested before FollowUpTaken is cleared a few lines down, or a follow-up would
        // lose its camera cut.
        if (!Flag(chr, BtlFlag::FollowUpTaken)) ChrCam_EndCut(chr);
        // Every change pops once, even when the request did not come from the queue, so a forced
        // id also uses up the waiting head.
        BtlAct_PopQueue(chr);
        BtlChar_ClearFlagRange(chr, BtlFlag::RisingToOpponent, BtlFlag::SmashDash);
        BtlChar_ClearFlagRange(chr, BtlFlag::AttackLanded, BtlFlag::AttackGuarded);
        BtlChar_ClearFlag(chr, BtlFlag::FollowUpTaken);
        // Marks the frame of the change; BtlAct_UpdateTimers reads it to count an evasion attack
        // once per entry and not once per frame.
        BtlChar_SetFlag(chr, BtlFlag::ActionEntered);
        BtlAct_ApplyFlag94(chr);
        Call(chr, chr->act.current, kActEnter);
    }

    BtlChar_SetStage(chr, 5);
    // Cleared just before the run, so a hold against the forced rules lasts for one update unless
    // it is raised again.
    chr->holdAction = 0;
    // A newly entered action also runs in the same frame, right after its enter phase and with
    // actionFrame still 0.
    Call(chr, chr->act.current, kActRun);
    BtlAct_UpdateGauges(chr);
    BtlAct_UpdateTimers(chr);
}

// The rules are in rising priority: each match overwrites the request, so the last one wins. With
// both F109 and WinPose set, 0x0C9 is written first and 0x002 is what remains. While an action
// holds, none of them is looked at.
void BtlAct_CheckForced(BtlChar *chr) {
    if (chr->holdAction) return;
    s32 &req = chr->act.request;
    if (chr->act.current == 0) req = 0x00B;
    // The dodge answers F116, F117 and F119, which the contact pass raises, are taken up only by a
    // free fighter. F119 comes last, so its attack replaces the plain dodge action if both were
    // set and the attack can be queued.
    if (BtlChar_IsFree(chr)) {
        if (Flag(chr, BtlFlag::F116)) req = 0x021;
        if (Flag(chr, BtlFlag::F117)) req = 0x022;
        if (Flag(chr, BtlFlag::F118)) req = 0x020;
        if (Flag(chr, BtlFlag::F119) && BtlDecide_QueueAttack(chr, BtlChar_IsStage4Or27() ? 0x07A : 0x079))
            TakeHead(chr);
    }
    if (Flag(chr, BtlFlag::F124)) {
        // Picks one of the evasion attacks from the running count; the vanish clash below can
        // still override it.
        if (BtlDecide_QueueAttack(chr, BtlAct_GetEvasionAttack(chr))) TakeHead(chr);
        const int tag = TagBattle_Active();
        // Needs a count of at least 3. Outside tag battles just player 0 goes on, against fighter
        // 1, so the pair is not started twice in one frame; in a tag battle each fighter tries
        // with its own target.
        if (chr->unkD88 > 2 && (tag || chr->player == 0)) {
            BtlChar *opp = BtlChar_Get(tag ? TagBattle_Target(chr->player) : 1);
            if (opp && opp != chr && BtlAct_N().beginVanish(chr->player, opp->player)) {
                // This fighter's flag is picked up further down in the same call and becomes
                // 0x0FB; the opponent's is read when its own rules run.
                BtlChar_SetFlag(chr, BtlFlag::VanishClash);
                BtlChar_SetFlag(opp, BtlFlag::VanishClash);
            }
        }
    }
    // The contact pass sets F109 on a fighter who guarded a rush and F111 on the one who rushed,
    // which makes these two actions a matching pair.
    if (Flag(chr, BtlFlag::F109)) req = 0x0C9;
    if (Flag(chr, BtlFlag::F111)) req = 0x0CA;
    if (Flag(chr, BtlFlag::GuardOutcome2) || Flag(chr, BtlFlag::GuardOutcome3) || Flag(chr, BtlFlag::GuardOutcome4))
        req = 0x038;
    if (Flag(chr, BtlFlag::F123)) req = 0x039;
    if (Flag(chr, BtlFlag::F107)) req = (UParam(chr, ActParam::Flags) & 0x2) ? 0x03D : 0x03B;
    if (Flag(chr, BtlFlag::ThrowBroken)) req = 0x0BD;
    // A hit reaction outranks the rules above and yields to those below. It also replaces the
    // whole queue, so the plan that was waiting there is gone even if a later rule takes the
    // request.
    if (BtlAct_QueueReaction(chr, chr->react.reaction)) TakeHead(chr);
    if (Flag(chr, BtlFlag::F127)) req = 0x0BE;
    if (Flag(chr, BtlFlag::F097)) req = 0x0FA;
    if (Flag(chr, BtlFlag::VanishClash)) req = 0x0FB;
    // The class is added to a base id: class 2 gives 0x130.
    if (Flag(chr, BtlFlag::FxTechStep3)) req = 0x12E + BtlAct_GetCurrentClass(chr);
    // Like the two Start flags below, this is a one-shot and is cleared as it is read; otherwise
    // it would force the same action again next frame.
    if (Flag(chr, BtlFlag::F171)) BtlChar_ClearFlag(chr, BtlFlag::F171), req = 0x104;
    if (Flag(chr, BtlFlag::JustGuarded)) req = 0x041;
    if (Flag(chr, BtlFlag::JustGuardedAgainst)) req = 0x045;
    if (Flag(chr, BtlFlag::StartStanding)) BtlChar_ClearFlag(chr, BtlFlag::StartStanding), req = 0x00B;
    if (Flag(chr, BtlFlag::StartDown)) BtlChar_ClearFlag(chr, BtlFlag::StartDown), req = 0x0D8;
    if (Flag(chr, BtlFlag::EntranceStart)) req = 0x001;
    if (Flag(chr, BtlFlag::WinPose)) req = 0x002;
    if (Flag(chr, BtlFlag::LosePose)) req = 0x003;
    // Last of all, so a queued story action beats even the entrance and the win and lose poses.
    if (BtlAct_CheckStoryForced(chr)) TakeHead(chr);
}

// Rotates the attack by the sum of the two counts: 1 and 0 give 0x089, 1 and 1 give 0x08A, and 1
// and 2 wrap to case 0, where the height ratio picks between 0x08B and 0x08C.
int BtlAct_GetEvasionAttack(BtlChar *chr) {
    switch ((chr->unkD88 + BtlOpp_GetUnkD88(chr)) % 3) {
    case 0: return BtlAct_GetHeightRatio(chr) > kHalf ? 0x08C : 0x08B;
    case 1: return 0x089;
    default: return 0x08A;
    }
}

// Turns a reaction code into an action at the queue head and returns 1, or returns 0 with nothing
// touched. Codes below 2 mean no reaction, and code 2 counts only on a dead fighter.
int BtlAct_QueueReaction(BtlChar *chr, int r) {
    if (r < 2) return 0;
    if (r == 2 && !BtlChar_IsDead(chr)) return 0;
    const bool counted = r < 50;  // codes past the counters touch neither array
    // Counts before the repeat test, so the second hit of a kind already sees 2.
    if (counted) CountReaction(chr, r);
    if (r <= 47 && IsRepeatCode(r)) {
        // Codes 35 and 36 share one count: a 35 followed by a 36 brings both to 2 and triggers the
        // repeat rule.
        if (r == 35) CountReaction(chr, 36);
        if (r == 36) CountReaction(chr, 35);
        if (chr->reactCount[r] >= 2) {
            TurnFromHit(chr);
            // From here on the hit is treated as code 16, so the table gives 0x0D0 and timer 16
            // restarts, while the count stays with the original code.
            r = 16;
        }
    }
    int action;
    if (BtlChar_IsDead(chr) && IsDownCode(r)) {
        TurnFromHit(chr);
        // Timer 15 is the one restarted, because 0x0CF is the action of row 15.
        chr->reactTimer[15] = 0;
        action = 0x0CF;
    } else if (r >= 4 && r < 50) {
        const ReactRow &row = kReact[r];
        chr->reactTimer[r] = 0;
        action = row.action;
        // A stun still running is not lengthened: with 12 frames left, code 25 and its 45 frames
        // leave the timer at 12.
        if (row.stun && chr->react.stunTimer <= 0) chr->react.stunTimer = row.stun;
        if (row.slotWord) {
            // The slot class left by hit resolution is 2..4; any other word names no action.
            const int cls = row.slotWord == 1 ? chr->thr.slot : chr->react.slot;
            // Row 29 with throw slot 3 gives 0x131 + 3 = 0x134; a slot outside 2..4 falls back to
            // 0x0C0.
            action = cls >= 2 && cls <= 4 ? row.action + cls : 0x0C0;
        }
    } else {
        // Reached by code 3 on a living fighter and by codes of 50 and up, which have no timer to
        // restart.
        if (counted) chr->reactTimer[r] = 0;
        action = 0x0C0;
    }
    if (AnimFlags(chr)) {
        if (BtlChar *o = BtlOpp_Get(chr)) BtlEvent_Raise(o->side, 85);
    }
    BtlChar_SetFlag(chr, BtlFlag::StopVoice);
    // Slot 0 clears the three slots behind it, so no planned action survives a hit.
    BtlAct_SetQueue(chr, 0, action);
    return 1;
}

// Acts in mode 1 alone and handles one request a call, lowest index first; flags not reached stay
// set for a later frame.
int BtlAct_CheckStoryForced(BtlChar *chr) {
    if (Mode() != 1) return 0;
    // This flag is not cleared here, so it keeps asking for the script motion and holds back the
    // requests below for as long as it is set.
    if (Flag(chr, BtlFlag::ScriptMotion)) return Queue(chr, ACT_SCRIPT_MOTION) > 0;
    // Transform, fusion and switch requests wait while a technique is running, with their flags
    // kept. The forced reactions further down do not wait.
    if (!BtlAct_IsTechniqueId(chr->act.current)) {
        for (int i = 0; i < 4; ++i)
            if (Flag(chr, BtlFlag_Nth(BtlFlag::ScriptTransform0, i))) {
                BtlChar_ClearFlag(chr, BtlFlag_Nth(BtlFlag::ScriptTransform0, i));
                BtlAct_QueueTransform(chr, i);
                return 1;
            }
        for (int i = 0; i < 3; ++i)
            if (Flag(chr, BtlFlag_Nth(BtlFlag::ScriptFusion0, i))) {
                BtlChar_ClearFlag(chr, BtlFlag_Nth(BtlFlag::ScriptFusion0, i));
                BtlAct_QueueFusion(chr, i, -1);
                return 1;
            }
        if (Flag(chr, BtlFlag::F285)) {
            BtlChar_ClearFlag(chr, BtlFlag::F285);
            BtlAct_QueueSwitch(chr);
            return 1;
        }
    }
    for (int i = 0; i < 6; ++i)
        if (Flag(chr, BtlFlag_Nth(BtlFlag::ForceReactionA, i))) {
            BtlChar_ClearFlag(chr, BtlFlag_Nth(BtlFlag::ForceReactionA, i));
            return Queue(chr, BtlAct_Nth(ACT_SCRIPT_DASH_0, i)) > 0;
        }
    return 0;
}

// ---- gauges ----

namespace {
// The switch gauge's gain a frame: 100000 / (seconds x 30), whole. A time of 0, or one so short
// that the gain would not fit, fills the gauge at once instead of dividing by zero.
int SwitchGain(f32 seconds) {
    const f32 frames = seconds * kFramesPerSecond;
    if (!(frames > kZero)) return kGaugeCap;
    // For 10 seconds, 100000 / 300 gives 333 a frame. A time of one frame or less makes the
    // quotient reach the full gauge and takes the capped return.
    const f32 q = kFullGauge / frames;
    if (!(q < kFullGauge)) return kGaugeCap;
    return q.toInt();
}

// Called once every 30 counted frames. The active member is skipped, and so are members without
// health, so resting never revives anyone.
void RestTeam(BtlChar *chr) {
    for (int m = 0; m < chr->memberCount && m < kBtlMembers; ++m) {
        if (m == chr->active) continue;
        BtlMember &mb = chr->members[m];
        if (!mb.present || mb.gauge.health <= 0) continue;
        // The cap is the next step of 10000, so rest cannot win back a whole step: a member at
        // 23450 can climb to 30000, and 29950 + 100 is cut to 30000.
        const int cap = BtlUtil_RoundUp(mb.gauge.health, 10000);
        int h = mb.gauge.health + 100 + (BtlMember_HasAbilityOf(chr, m, 95) ? 200 : 0);
        mb.gauge.health = h > cap ? cap : h;
        int k = mb.gauge.ki + 1000 + (BtlMember_HasAbilityOf(chr, m, 96) ? 2000 : 0);
        mb.gauge.ki = k > mb.gauge.kiMax ? mb.gauge.kiMax : k;
    }
}
}  // namespace

void BtlAct_UpdateGauges(BtlChar *chr) {
    // Everything stops under these conditions, the one-second counter included.
    if (Loading(chr) || !Flag(chr, BtlFlag::FightOn) || Flag(chr, BtlFlag::CinematicLevel2) ||
        Flag(chr, BtlFlag::CinematicLevel1) || Flag(chr, BtlFlag::HoldsClock))
        return;
    if (!Flag(chr, BtlFlag::NoMaxPowerDrain) && MaxPower(chr)) {
        // The stronger drains are tested first, so either doubling cancels ability 65. A drain of
        // 100 becomes 300, 200 or, in whole numbers, 66.
        int d = Param(chr, ActParam::MaxPowerDrain);
        if (Flag(chr, BtlFlag::MaxPowerDrainX3)) d *= 3;
        else if (Flag(chr, BtlFlag::MaxPowerDrainX2) || Ability(chr, 66)) d *= 2;
        else if (Ability(chr, 65)) d = d * 2 / 3;
        BtlMember_SubMaxPower(chr, d);
        if (BtlMember_IsMaxPowerEmpty(chr)) {
            BtlChar_ClearFlag(chr, BtlFlag::MaxPower);
            BtlStat_EndKind3(chr);
        }
    }
    // The ki cost of the powered state pauses while a technique runs; running dry ends the state.
    if (Flag(chr, BtlFlag::PoweredState) && !Flag(chr, BtlFlag::F153) && !BtlAct_IsTechniqueId(chr->act.current)) {
        BtlMember_SpendKi(chr, chr->skillKiRate, 0);
        if (BtlMember_IsKiEmpty(chr)) BtlAct_EndFlag98(chr);
    }
    // A dead fighter still pays the drains above but gets no regeneration, and its second counter
    // stands still.
    if (BtlChar_IsDead(chr)) return;
    // Counts 0..29 and is true on one call in 30, which paces the ability gains and the resting
    // team.
    const int t = chr->secTimer;
    chr->secTimer = t >= 29 ? 0 : t + 1;
    const bool second = t >= 29;
    BtlMemberGauge &g = *BtlMember_GetActiveGauge(chr);
    const u32 anim = AnimFlags(chr);

    // Recovery normally needs bit 0x10000 of the motion flags; in tag battles the guard-crushed
    // action 0x0EA recovers without it.
    if ((anim & 0x10000) || (TagBattle_Active() && chr->act.current == 0x0EA && Flag(chr, BtlFlag::GuardCrushed))) {
        if (Flag(chr, BtlFlag::GuardCrushed)) {
            BtlChar_SetFlag(chr, BtlFlag::MashPrompt);
            int rate = Param(chr, ActParam::KiRecoverRate);
            // Pressing the command quadruples that frame's recovery, so a rate of 50 gives 200.
            if (CmdPressed(chr, 0x100000)) rate *= 4;
            BtlMember_AddKi(chr, rate);
            if (g.ki >= Param(chr, ActParam::GaugeB)) {
                BtlChar_ClearFlag(chr, BtlFlag::GuardCrushed);
            } else if (Mode() != 1 && Param(chr, ActParam::SlotId, 3) != 255 && Param(chr, ActParam::SlotA0, 3) == 1) {
                // Takes transform slot 3 when it is filled and its SlotA0 is 1. The change for
                // this frame has already been made, so the request waits for the next update.
                BtlAct_QueueTransform(chr, 3);
                TakeHead(chr);
            }
        } else if (!Flag(chr, BtlFlag::PoweredState)) {
            // The regeneration limit applies to this gain alone; the mode and ability gains below
            // are added without testing it.
            if (g.ki < Param(chr, ActParam::KiRegenLimit)) BtlMember_AddKi(chr, Param(chr, ActParam::KiRegenRate));
            if (Mode56()) BtlMember_AddKi(chr, 1000);
            if (second) {
                // The three abilities are ranked and do not add up: 120 beats 31, which beats 30.
                // Abilities 87 and 92 come on top.
                if (Ability(chr, 120)) BtlMember_AddKi(chr, 20000);
                else if (Ability(chr, 31)) BtlMember_AddKi(chr, 900);
                else if (Ability(chr, 30)) BtlMember_AddKi(chr, 600);
                if (Ability(chr, 87)) BtlMember_AddKi(chr, 300);
                if (Flag(chr, BtlFlag::Submerged) && Ability(chr, 92)) BtlMember_AddKi(chr, 900);
            }
        }
    }
    if (anim & 0x20000) {
        BtlMember_AddBlast(chr, Param(chr, ActParam::BlastGainRate));
        if (Mode56()) BtlMember_AddBlast(chr, 3333);
    }
    BtlStat_Update(chr);
    BtlSkill_UpdateTimers(chr);

    // Falls by 400 a frame down to a floor: 0, 50000 with the powered skill, or skillValE when
    // that is higher. At 50300 with a floor of 50000 the result is 50000, not 49900.
    chr->unkD80 -= 400;
    int floor = BtlAct_TestPoweredSkill(chr, 1) ? 50000 : 0;
    if (chr->skillValE > 0 && chr->skillValE > floor) floor = chr->skillValE;
    if (chr->unkD80 < floor) chr->unkD80 = floor;

    if (BattleSide_GetUnk200(chr->side)) {
        // Summed in 64 bits so that the addition cannot overflow before the cap is applied.
        s64 v = s64{chr->switchGauge} + SwitchGain(BtlAct_N().switchTime(chr));
        if (Mode56()) v += 1111;
        chr->switchGauge = static_cast<s32>(v > kGaugeCap ? kGaugeCap : v);
    }
    if (Mode56() && !Flag(chr, BtlFlag::InHitChain)) BtlMember_AddHealth(chr, 200);
    if (second) {
        if (Ability(chr, 29)) BtlMember_AddHealth(chr, 100);
        else if (Ability(chr, 28)) BtlMember_AddHealth(chr, 50);
        if (Flag(chr, BtlFlag::Submerged) && Ability(chr, 92)) BtlMember_AddHealth(chr, 100);
        RestTeam(chr);
    }
}

// ---- timers ----

void BtlAct_UpdateTimers(BtlChar *chr) {
    BtlMove_ApplyImpulse(chr);
    BtlMove_UpdateHoverOffset(chr);
    BtlMove_UpdateDefenseTimers(chr);
    // The carrier's position moves by relPos on every frame the flag is set, even while the actor
    // is loading, because the loading test comes later.
    if (Flag(chr, BtlFlag::CarriesDefender)) {
        chr->pose.pos.x += chr->relPos.x;
        chr->pose.pos.y += chr->relPos.y;
        chr->pose.pos.z += chr->relPos.z;
    }
    if (Loading(chr)) return;
    const u32 anim = AnimFlags(chr);
    const bool dead = BtlChar_IsDead(chr);
    if (!Flag(chr, BtlFlag::F130)) BtlChar_ClearFlag(chr, BtlFlag::F138);
    if (!Flag(chr, BtlFlag::RushChainAlive)) {
        chr->unkD60 = 0;
        if (!(anim & 0x2)) BtlChar_ClearFlag(chr, BtlFlag::GuardBrokenByOwnBlow);
    }
    if (!Flag(chr, BtlFlag::DashChainAlive)) chr->useCountA = chr->useCountB = 0;
    if (!Flag(chr, BtlFlag::InHitChain)) {
        // Combo damage and hits vanish as soon as the chain ends, while the combo timer runs on
        // outside it.
        chr->combo.damage = chr->combo.hits = 0;
        if (chr->combo.timer > 0) chr->combo.timer -= 1;
        // True on the first frame after a chain. Clearing the counts here is what limits the
        // repeat rule to hits of the same chain.
        if (BtlChar_TestPrevFlag(chr, BtlFlag::InHitChain))
            for (s8 &n : chr->reactCount) n = 0;
    }
    for (s8 &t : chr->reactTimer)
        if (t < 100) t = static_cast<s8>(t + 1);

    if (chr->react.stunTimer > 0) {
        BtlChar_SetFxBit(chr, 26);
        // Stun runs down only in a motion with this bit or, in tag battles, in action 0x0D3;
        // otherwise the timer waits.
        if ((anim & 0x10000) || (TagBattle_Active() && chr->act.current == 0x0D3)) {
            chr->react.stunTimer -= 1;
            BtlChar_SetSmallVibration(chr, kTenthSecond);
            BtlChar_SetFlag(chr, BtlFlag::MashPrompt);
            // A press takes three more frames off after the normal one: 15 becomes 14 and then 11,
            // and a timer of 4 drops straight to 0.
            if (CmdPressed(chr, 0x100000))
                chr->react.stunTimer = chr->react.stunTimer > 3 ? chr->react.stunTimer - 3 : 0;
        }
    }
    if (dead) chr->react.stunTimer = 0;

    // Tested before it is lowered, so the flags are also set on the frame that reaches 0. With
    // Dead set, BtlHit_CheckGrab refuses this fighter.
    if (chr->unkFF8 > 0) {
        chr->unkFF8 -= 1;
        BtlChar_SetFlag(chr, BtlFlag::LockOnBlockB);
        BtlChar_SetFlag(chr, BtlFlag::Dead);
        BtlChar_SetFlag(chr, BtlFlag::F150);
    }
    chr->unkFFC = BtlUtil_Approach(chr->unkFFC, 2 * chr->unkFF8, 15);
    if (chr->unkFE8 > 0) chr->unkFE8 = dead ? 0 : chr->unkFE8 - 1;
    if (BtlAct_TimerFE4(chr) > 0) {
        BtlAct_TimerFE4(chr) -= 1;
        BtlChar_SetFlag(chr, BtlFlag::F150);
    }
    // Motion bit 0x4 pauses this timer, and the shot count is kept until it has run out.
    if (chr->unkDE4 > 0 && !(anim & 0x4)) chr->unkDE4 -= 1;
    if (chr->unkDE4 <= 0) chr->blastShots = 0;
    if (chr->techDelay > 0 && !BtlAct_IsTechniqueId(chr->act.current)) chr->techDelay -= 1;
    // Dropped to 0 at once when Close no longer holds, rather than resumed later.
    if (chr->unkFF0 > 0) chr->unkFF0 = Close(chr) ? chr->unkFF0 - 1 : 0;

    const int cur = chr->act.current;
    const bool dash = cur == 0x00F || cur == 0x03E || cur == 0x058 || cur == 0x0B0 || cur == 0x0B1;
    // Never below one; a higher value survives only while one of the five listed actions is
    // current.
    chr->pose.unkAC = dash && chr->pose.unkAC > kOne ? chr->pose.unkAC : kOne;
    if (!(anim & (0x800 | 0x10))) {
        BtlChar_ClearFlag(chr, BtlFlag::ControlLockA);
        BtlChar_ClearFlag(chr, BtlFlag::ControlLockB);
    }
    // Choosing a target takes at least three living members. When both commands are pressed, the
    // previous-target one wins.
    if (BattleSide_GetUnk200(chr->side) && Mode() != 1 && !Flag(chr, BtlFlag::F308) && BtlMember_CountAlive(chr) >= 3) {
        if (CmdPressed(chr, 0x2000000)) {
            BtlMember_PrevSwitchTarget(chr);
            BtlChar_SetFlag(chr, BtlFlag::F228);
        } else if (CmdPressed(chr, 0x4000000)) {
            BtlMember_NextSwitchTarget(chr);
            BtlChar_SetFlag(chr, BtlFlag::F229);
        }
    }
    if (cur >= 0x089 && cur <= 0x08C) {
        // One count per entry into 0x089..0x08C. Actions 0x02B, 0x02D and 0x02E keep the count and
        // any other resets it, so a third evasion in a row gives the 3 that BtlAct_CheckForced
        // needs for a vanish clash.
        if (Flag(chr, BtlFlag::ActionEntered)) chr->unkD88 += 1;
    } else if (cur != 0x02B && cur != 0x02D && cur != 0x02E) {
        chr->unkD88 = 0;
    }
    if (BtlOpp_GetParamByte2(chr) == 4) {
        // The factor is 2.0 when this fighter's own value is 4 too, and 3.0 otherwise.
        const f32 k = BtlParam_GetUnk2(chr) == 4 ? F32(0x40000000) : F32(0x40400000);
        BtlAnim_SetObjRate(chr, BtlAnim_GetObjRate(chr) * k);
    }
    // Not refreshed during a technique, so the direction held before it started stays readable.
    // The first match wins, and 0x10000 gives the same -1 as holding nothing.
    if (!BtlAct_IsTechniqueId(cur)) {
        if (BtlInput_IsCmdHeld(chr, 0x10000)) chr->dirHeld = -1;
        else if (BtlInput_IsCmdHeld(chr, 0x40000)) chr->dirHeld = 2;
        else if (BtlInput_IsCmdHeld(chr, 0x80000)) chr->dirHeld = 3;
        else if (BtlInput_IsCmdHeld(chr, 0x20000)) chr->dirHeld = 4;
        else chr->dirHeld = -1;
    }
    if (MaxPower(chr) && Ability(chr, 66)) BtlChar_SetFlag(chr, BtlFlag::F087);
    if (anim & 0x800) {
        // The count is set to 4 only on the motion's first frame, when the previous motion lacked
        // the bit; later frames leave it alone so presses can use it up.
        if (Ability(chr, 57)) BtlChar_SetFlag(chr, BtlFlag::F087);
        // A tired member mashes its way out of a damage-halving motion: four presses from its start.
        if (!BtlMember_GetActiveGauge(chr)->lowHealthIdle) chr->unk1000 = 0;
        else if (!(BtlAnim_GetFlags(chr->anim.prev) & 0x800)) chr->unk1000 = 4;
    } else {
        chr->unk1000 = 0;
    }
    if (dead) {
        BtlObj *o = BtlChar_GetObj(chr);
        if (o && (o->modeBits & (1u << 4))) BtlObj_SetColorMode(o, 2, 1);
    }
    if (Mode() == 1 && chr->unk1580 > 0) {
        chr->unk1580 -= 1;
        BtlChar_SetFlag(chr, BtlFlag::InputMuted);
    }
    // Raised last, so the first run of an action sees 0 and the second sees 1. It stands still
    // while the actor is loading.
    chr->actionFrame += 1;
}
