// The fusion frame by frame: the accept and separate buttons, the invitations' lives, the start
// with its model exchange, the countdown, the separation that shares the gauges and brings the
// partner back beside the fused fighter, the model-load hooks and the HUD's view.
#include <climits>

#include "battle/action/btl_act.h"
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_fusion.h"
#include "maths/mathf.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "sys/pad.h"
#include "tag_fusion_private.h"

using namespace tagfusion;

namespace {
// FusionAction tests for the first two; StepFused needs the third before it separates a fighter
// whose health is gone.
constexpr int kFusionActionA = 241, kFusionActionB = 242, kDownAction = 216;
// Values of a slot's press and consume fields, where 0 stands for no button.
constexpr int kAccept = 1, kSeparate = 2;
constexpr s32 kLowHealth = 10000;
// The computer's tries start at clock 120 and then come every third tick, so ten slots take turns
// within a round of 30.
constexpr u32 kCpuFirstTry = 120, kCpuEvery = 3, kCpuRound = 30;
constexpr f32 kPlaceGap = F32(0x41000000);      // 8
constexpr f32 kPlaceMin = F32(0x41C00000);      // 24
constexpr f32 kStageMargin = F32(0xC0800000);   // -4
constexpr f32 kEighthTurn = F32(0x3F490FDB);    // 0.7853982
constexpr f32 kQuarterTurn = F32(0x3FC90FDB);   // 1.5707964
constexpr int kPlaceTries = 8;

// HoldPartner and SetRunFlags set this list and Restore clears it, so a flag added here is also
// taken off again on the way out.
constexpr BtlFlag kHiddenFlags[] = {BtlFlag::NoBodyContact, BtlFlag::F067, BtlFlag::F068, BtlFlag::F069,
                                    BtlFlag::F070};

TagFusionSlot &S(int a) { return State().slot[a]; }
bool FusionAction(int act) { return act == kFusionActionA || act == kFusionActionB; }
// Takes 64-bit values so that a caller's sum or difference is bounded before it is narrowed to 32
// bits.
s32 Clamp(s64 v, s64 lo, s64 hi) { return static_cast<s32>(v < lo ? lo : v > hi ? hi : v); }
s32 Sum(s32 a, s32 b) { return Clamp(static_cast<s64>(a) + b, INT_MIN, INT_MAX); }

// A model exchange runs: one fusion starting or separating at a time.
bool Streaming() {
    // Relies on the order of TagFusionState: whatever is numbered from Separate up counts as an
    // exchange under way, so an enumerator added there would hold back new fusions.
    for (const TagFusionSlot &s : State().slot)
        if (Is(s, TagFusionState::Starting) || s.state >= static_cast<s32>(TagFusionState::Separate)) return true;
    return false;
}

// Clears the partner's slot as well, but only while that slot is still inviting and points back at
// a; a partner bound to someone else keeps its own state. The peer is read before Clear touches
// the slot.
void Cancel(int a) {
    const int b = S(a).peer;
    Clear(a);
    if (Valid(b) && Is(S(b), TagFusionState::Inviting) && S(b).peer == a) Clear(b);
}

// The absorbed partner is frozen, hidden, out of reach and out of the health count.
void HoldPartner(int b) {
    BtlMgrChr *g = Chr(b);
    if (!g) return;
    // Update repeats this call on each tick the slot stays Absorbed, which renews the hold until
    // Restore zeroes the three freeze fields.
    g->freeze = 2;
    g->freezeNext = g->freezeDelay = 0;
    // Nothing is lost by the zero: Begin has already copied the partner's member, gauge included,
    // into its slot.
    BtlMember_GetActiveGauge(g)->health = 0;
    BtlChar_SetFlag(g, BtlFlag::Invisible);
    BtlChar_SetFlag(g, BtlFlag::InputBlocked);
    for (BtlFlag f : kHiddenFlags) BtlChar_SetFlag(g, f);
    BtlChar_ClearFlag(g, BtlFlag::CinematicLevel2);
}

// Turns an accepted invitation into a running fusion. It saves both fighters in their slots, works
// out the fused gauges, lends the inviter the partner's member and queues the fusion action. If
// the queue refuses, the lent member is taken back and both slots stay Inviting, so StepInviting
// tries again on the next tick.
void Begin(int a) {
    TagFusionSlot &A = S(a);
    const int b = A.peer;
    BtlMgrChr *f = Chr(a), *g = Chr(b);
    if (!f || !g) return;
    TagFusionSlot &B = S(b);
    // Both copies have to be made before members[1] is overwritten and before HoldPartner zeroes
    // the partner's health, because Restore rebuilds the fighters from them.
    A.original = *BtlChar_ActiveMember(f);
    B.original = *BtlChar_ActiveMember(g);
    A.originalCount = f->memberCount;
    A.originalActive = f->active;
    A.shadow = f->members[1];
    A.result = BtlParam_GetUnkB4(f, A.index);
    // Health and its maximum are both added up: 30000 of 40000 and 20000 of 40000 give 50000 of
    // 80000. Ki and blast come from the inviter alone, and Distribute adds the partner's share
    // back later.
    A.health = Sum(B.original.gauge.health, A.original.gauge.health);
    A.maximum = Sum(B.original.gauge.healthMax, A.original.gauge.healthMax);
    A.ki = A.original.gauge.ki;
    // The cost is taken from the saved figure and not from the live gauge, so a start that fails
    // charges nothing. The figure may drop below zero here; TagFusion_AfterModelLoaded clamps it.
    A.blast = Clamp(static_cast<s64>(A.original.gauge.blast) - BtlParam_GetCostAE(f, A.index), INT_MIN, INT_MAX);
    A.pad = f->pad;
    A.inject = f->injectOn;
    B.pad = g->pad;
    B.inject = g->injectOn;
    A.controller = a;
    // A human partner steers when the inviter is a computer. With two humans a random bit decides,
    // and the random number is drawn in that case alone; otherwise the inviter keeps control.
    if (Human(b) && Computer(a)) A.controller = b;
    else if (Human(a) && Human(b) && (BtlChar_Rand() & 1)) A.controller = b;
    // 150 seconds make 4500 ticks. A total of 0 means no time limit to StepFused, and also no
    // separation by button.
    A.ticks = A.total = State().seconds * kFramesPerSecond;
    f->members[1] = B.original;
    f->memberCount = 2;
    if (!BtlAct_QueueFusion(f, A.index, 1)) {
        // The invitation stays open; the fighter is as it was.
        f->members[1] = A.shadow;
        f->memberCount = A.originalCount;
        return;
    }
    Set(A, TagFusionState::Starting);
    Set(B, TagFusionState::Absorbed);
    A.startup = 0;
    BtlAct_ClearQueue(g);
    BtlMember_ClearQueuedDamage(g);
    // Done here as well as in Update, whose loop has already passed the partner when its index is
    // below the inviter's; without it that partner would stay free until the next tick.
    HoldPartner(b);
    BtlAct_Request(f, BtlAct_GetQueued(f));
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagFusionStarted, a, b, A.result, A.health, A.maximum);
}

// The gauges the two return with: what the fused fighter has left, split by the two maxima.
void Distribute(int a) {
    TagFusionSlot &A = S(a);
    TagFusionSlot &B = S(A.peer);
    const BtlMemberGauge &m = *BtlMember_GetActiveGauge(Chr(a));
    const BtlMemberGauge &oa = A.original.gauge, &ob = B.original.gauge;
    // Health was pooled when the fusion began, so what is left is the whole amount to share. Ki
    // and blast began with the inviter's alone, so the partner's stored amounts join them before
    // the split.
    const s64 health = Clamp(m.health, 0, A.maximum);
    const s64 ki = static_cast<s64>(Clamp(m.ki, 0, m.kiMax)) + ob.ki;
    const s64 blast = static_cast<s64>(Clamp(m.blast, 0, m.blastMax)) + ob.blast;
    const TagFusionShare h = TagFusion_ShareGauge(health, oa.health, oa.healthMax, ob.health, ob.healthMax);
    const TagFusionShare k = TagFusion_ShareGauge(ki, oa.ki, oa.kiMax, ob.ki, ob.kiMax);
    const TagFusionShare x = TagFusion_ShareGauge(blast, oa.blast, oa.blastMax, ob.blast, ob.blastMax);
    // Restore reads these slot fields, not the original gauges, when it fills the two fighters'
    // gauges.
    A.health = h.a, B.health = h.b;
    A.ki = k.a, B.ki = k.b;
    A.blast = x.a, B.blast = x.b;
}

void Separate(int a) {
    // The fused gauge must be shared out while it is still the live one. Leaving the Fused state
    // next keeps TagFusion_BeforeModelLoaded from writing the fused figures over these shares.
    Distribute(a);
    Set(S(a), TagFusionState::Separate);
    BtlMgrChr *f = Chr(a);
    BtlAct_ClearQueue(f);
    BtlAct_Request(f, kSeparateAction);
}

// Undoes Begin when the fused character never arrived. The inviter needs only its second member
// back, since its own gauges were not charged; the partner was frozen and emptied and needs a full
// Restore.
void Abandon(int a) {
    TagFusionSlot &A = S(a);
    const int b = A.peer;
    BtlMgrChr *f = Chr(a);
    f->members[1] = A.shadow;
    f->memberCount = A.originalCount;
    if (FusionAction(BtlAct_GetQueued(f))) BtlAct_ClearQueue(f);
    TagFusionSlot &B = S(b);
    // Begin leaves these three fields of the partner's slot unset, and Restore takes the gauges
    // from them, so the original amounts go in first.
    B.health = B.original.gauge.health;
    B.ki = B.original.gauge.ki;
    B.blast = B.original.gauge.blast;
    Restore(b);
    if (BtlMgrChr *g = Chr(b)) BtlAct_Request(g, kStand);
    // The slots are cleared last because Restore still reads the partner's.
    Clear(a);
    Clear(b);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagFusionStartReleased, a, b);
}

void Playable(int a) {
    TagFusionSlot &A = S(a);
    const int b = A.peer;
    BtlMgrChr *f = Chr(a), *g = Chr(b);
    // The partner's member was lent for the exchange only; the inviter's own second member and
    // count return now.
    f->members[1] = A.shadow;
    f->memberCount = A.originalCount;
    Set(A, TagFusionState::Fused);
    if (A.controller == b && g) {
        // The partner steers: the fused fighter reads its pad, the absorbed one the inviter's.
        TagFusionSlot &B = S(b);
        // Pads are swapped on the fighters while the slots keep the original numbers, so Restore
        // undoes the swap for each of them.
        f->pad = B.pad;
        g->pad = A.pad;
        f->injectOn = B.inject;
        // The consume mark belongs to the pad in hand, and ReadPad now reads the partner's pad for
        // this slot, so the mark moves along with it.
        A.consume = B.consume;
        B.consume = 0;
        BtlInput_BuildMaskTable(f);
        BtlInput_BuildMaskTable(g);
    }
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagFusionPlayable, a, b, A.controller, f->pad, A.ticks);
}

// Three outcomes each tick: the result character is active and the action is over, so play begins;
// the action or a load is still running, so it waits; or neither holds, and a short count leads to
// Abandon.
void StepStarting(int a) {
    TagFusionSlot &A = S(a);
    BtlMgrChr *f = Chr(a);
    const int act = f->act.current;
    if (BtlChar_ActiveMember(f)->chara == A.result && !FusionAction(act)) {
        Playable(a);
        return;
    }
    if (FusionAction(act) || TagBattle_IsActorLoading(a)) {
        // Any busy tick restarts the count, so only idle ticks in a row add up: they find 0, 1 and
        // 2, and the third one abandons.
        A.startup = 0;
        return;
    }
    // The fusion action ended without the fused character: undo after a grace of two frames.
    if (A.startup++ >= 2) Abandon(a);
}

void StepInviting(int a) {
    TagFusionSlot &A = S(a);
    const int b = A.peer;
    // The terms are checked again on each tick, also after acceptance, so walking apart or
    // starting an action while waiting still ends the invitation.
    if (!Valid(b) || !Idle(a) || !Idle(b) || Distance(a, b) > kNear || !Compatible(a, b, A.index)) {
        Cancel(a);
        return;
    }
    TagFusionSlot &B = S(b);
    // The countdown stops once accepted, so an invitation waiting for another exchange does not
    // run out.
    if (!A.accepted && --A.ticks <= 0) {
        Cancel(a);
        return;
    }
    if (!A.accepted) {
        // A computer partner accepts by itself after a short delay: counted from kInviteFrames,
        // 90, the ninth tick reaches 81. A human has to press the button.
        if ((Computer(b) && A.ticks <= 81) || B.press == kAccept) A.accepted = B.accepted = 1;
        else return;
    }
    if (Computer(a) && (!CpuSafe(a) || !CpuSafe(b))) {
        Cancel(a);
        return;
    }
    // Returning keeps the accepted mark, so the fusion begins on the first tick without another
    // exchange, provided the checks above still hold.
    if (Streaming()) return;
    Begin(a);
}

void StepFused(int a) {
    TagFusionSlot &A = S(a);
    BtlMgrChr *f = Chr(a);
    if (A.ticks > 0) A.ticks--;
    // Running out of time does not cut an action short: ticks stays at 0 and the fusion ends on
    // the first tick the fighter is idle. A button press counts just on its own tick.
    const bool ended = A.total != 0 && (A.ticks == 0 || A.press == kSeparate) && Idle(a);
    const bool down = BtlMember_GetActiveGauge(f)->health <= 0 && f->act.current == kDownAction &&
                      TagBattle_Pair(a) < 0;
    if (ended || down) Separate(a);
}

// A slot whose actors the battle no longer has (a damaged or stale slot) is dropped: the actor
// indices it holds are never used past the battle's fighters.
bool Sound(int a) {
    // An empty slot passes, since Update does nothing with it. Only this actor's slot is cleared;
    // the peer's is judged on its own turn.
    const TagFusionSlot &s = S(a);
    if (Is(s, TagFusionState::None)) return true;
    if (Chr(a) && Valid(s.peer) && Chr(s.peer) && s.peer != a) return true;
    Clear(a);
    return false;
}

void ReadPad(int a) {
    TagFusionSlot &s = S(a);
    s.press = 0;
    // A slot that is neither inviting nor fused is still read while consume is set, so the button
    // stays hidden from the game until it is let go.
    if (!Is(s, TagFusionState::Inviting) && !Is(s, TagFusionState::Fused) && !s.consume) return;
    // While fused, the controller's pad counts, which may be the partner's; otherwise each slot
    // listens to its own actor.
    const int owner = Is(s, TagFusionState::Fused) && Valid(s.controller) ? s.controller : a;
    const int padNo = BattleSide_GetPad(a);
    if (!Human(owner) || !(TagBattle_Network() || padNo == 0 || padNo == 1)) return;
    Pad *p = Port_Ptr<Pad>(TagBattle_SourceCommandPad(owner));
    // Cleared before the press is looked at, so releasing R3 ends the old mark and a later press
    // can set a new one.
    if (!(p->held & kPadR3)) s.consume = 0;
    if (p->pressed & kPadR3) {
        // A negative index marks the invited side; the inviter has an index of 0 or more and is
        // stepped by Update.
        if (Is(s, TagFusionState::Inviting) && s.index < 0) s.press = s.consume = kAccept;
        if ((p->held & kPadL3) && Is(s, TagFusionState::Fused) && s.total != 0 && Idle(a))
            s.press = s.consume = kSeparate;
    }
    if (!s.consume) return;
    // Accepting hides R3 alone, while separating hides R3 and L3, the two buttons it is made with.
    const bool both = s.consume == kSeparate;
    TagBattle_ConsumeCommand(a, both ? kPadR3 | kPadL3 : kPadR3);
    const u32 raw = both ? kPadR3 | kPadL3 : kPadR3;
    const u32 game = both ? kGameR3 | kGameL3 : kGameR3;
    // The same buttons are removed from the raw and the game-mapped fields, so later readers of
    // this pad do not act on the press a second time.
    p->held &= ~raw, p->pressed &= ~raw, p->repeat &= ~raw;
    p->gameHeld &= ~game, p->gamePressed &= ~game, p->gameRepeat &= ~game;
}

// The separating fighter sits its partner beside it: eight tries around it, from its left, on the
// stage and with nothing of the stage between.
void PlacePartner(BtlMgrChr *f, BtlMgrChr *g) {
    // Two radii of 5 give 5 + 5 + 8 = 18, which is raised to the minimum of 24.
    f32 r = BtlCharApi_GetRadius(f->objId) + BtlCharApi_GetRadius(g->objId) + kPlaceGap;
    if (r < kPlaceMin) r = kPlaceMin;
    // The margin is negative, so adding it draws the limit 4 units further in. The squared form is
    // compared below and spares a square root.
    const f32 edge = BtlStage_GetRadius() - BtlCharApi_GetRadius(g->objId) + kStageMargin;
    const f32 limit = edge * edge;
    const Vec4 from = f->pose.pos;
    for (int i = 0; i < kPlaceTries; i++) {
        // Try 0 is a quarter turn from the facing and each further try adds 45 degrees. If all
        // eight fail, the partner is not moved.
        const f32 angle = f32::fromInt(i) * kEighthTurn + (f->pose.rot.y + kQuarterTurn);
        Vec4 at = from;
        at.x = from.x + r * Mathf_Sin(angle);
        at.z = from.z + r * Mathf_Cos(angle);
        if (at.x * at.x + at.z * at.z > limit) continue;
        StgColSeg seg{from, at};
        if (StgCol_TraceSegment(&seg)) continue;
        BtlChar_Place(g, &at, &f->pose.rot, BtlStage_FindZoneNear(-1, &at));
        return;
    }
}

void SetRunFlags(BtlMgrChr *f) {
    for (BtlFlag x : kHiddenFlags) BtlChar_SetFlag(f, x);
    for (BtlFlag x : {BtlFlag::InputBlocked, BtlFlag::NoMaxPowerDrain, BtlFlag::HoldsClock}) BtlChar_SetFlag(f, x);
}
}  // namespace

// Splits an amount between two owners by moving each from its starting value in proportion to its
// maximum. From 30000 and 20000 with maxima of 60000 and 20000, a drop to 30000 in all is a loss
// of 20000: the first loses 15000 and the second 5000, leaving 15000 each.
TagFusionShare TagFusion_ShareGauge(s64 now, s32 startA, s32 maxA, s32 startB, s32 maxB) {
    const s64 capA = maxA, capB = maxB, cap = capA + capB;
    const s64 t = now < 0 ? 0 : now > cap ? cap : now;
    s64 shareA;
    if (cap != 0) {
        const s64 start = static_cast<s64>(startA) + startB;
        // The product needs 64 bits: 70000 * 70000 is already beyond the 32-bit range.
        shareA = startA + (t - start) * capA / cap;
        shareA = shareA < 0 ? 0 : shareA > capA ? capA : shareA;
    } else {
        shareA = capA < 0 ? capA : 0;
    }
    // The second owner takes the remainder, so the division's rounding loses nothing. From 1000
    // and 40000 with equal maxima of 40000, a drop to 21000 puts the first at -9000, raised to 0,
    // and the second carries the rest with 21000.
    const s64 b = t - shareA;
    const s32 shareB = Clamp(b, 0, capB < 0 ? 0 : capB);
    // Whatever the second cannot hold goes back to the first, so the two shares add up to the
    // bounded amount.
    return {Clamp(t - shareB, INT_MIN, INT_MAX), shareB};
}

void tagfusion::Restore(int x) {
    BtlMgrChr *h = Chr(x);
    if (!h) return;
    const TagFusionSlot &X = S(x);
    *BtlChar_ActiveMember(h) = X.original;
    // Read after the whole member is copied back, so the limits below are the original character's
    // and not the fused one's.
    BtlMemberGauge &g = *BtlMember_GetActiveGauge(h);
    g.health = Clamp(X.health, 0, g.healthMax);
    g.ki = Clamp(X.ki, 0, g.kiMax);
    g.blast = Clamp(X.blast, 0, g.blastMax);
    g.maxPower = 0;
    g.lowHealth = g.health < kLowHealth ? 1 : 0;
    h->pad = X.pad;
    h->injectOn = X.inject;
    BtlInput_BuildMaskTable(h);
    h->freezeNext = h->freezeDelay = h->freeze = 0;
    for (BtlFlag f : {BtlFlag::MaxPower, BtlFlag::Invisible, BtlFlag::InputBlocked, BtlFlag::CinematicLevel2})
        BtlChar_ClearFlag(h, f);
    BtlMember_ClearQueuedDamage(h);
    for (BtlFlag f : kHiddenFlags) BtlChar_ClearFlag(h, f);
}

// Leaves the press marks that StepInviting and StepFused test. Each call wipes the marks of the
// one before, so Update has to run between two calls or a press is lost.
void TagFusion_ReadPads() {
    PENDING_NOTE();
    if (!Conditions() || !Ticking()) return;
    for (int a = 0; a < kActors && Valid(a); a++) ReadPad(a);
}

void TagFusion_Update() {
    PENDING_NOTE();
    if (!Conditions() || !Ticking()) return;
    FusionState &st = State();
    // The clock stands still during a pause, and the computer's waiting times in cpuNext are
    // measured on it.
    st.clock++;
    for (int a = 0; a < kActors && Valid(a); a++) {
        if (!Sound(a)) continue;
        TagFusionSlot &s = S(a);
        switch (static_cast<TagFusionState>(s.state)) {
        case TagFusionState::Inviting:
            // Only the inviter's slot drives the pair; the invited slot, with its negative index,
            // just waits.
            if (s.index >= 0) StepInviting(a);
            break;
        case TagFusionState::Absorbed: HoldPartner(a); break;
        case TagFusionState::Starting: StepStarting(a); break;
        case TagFusionState::Fused: StepFused(a); break;
        case TagFusionState::None: break;
        default: {
            // A separation whose action was cut short would leave the partner out for good:
            // the separating action is asked for again.
            BtlMgrChr *f = Chr(a);
            if (f->act.current != kSeparateAction && f->act.request != kSeparateAction)
                BtlAct_Request(f, kSeparateAction);
            break;
        }
        }
    }
    // No computer tries while a model exchange runs, which keeps a second one from being prepared
    // beside it.
    if (st.clock >= kCpuFirstTry && st.clock % kCpuEvery == 0 && !Streaming() && TestAllowsCpu()) {
        // Clock 126 gives 126 % 30 = 6 and 6 / 3 = 2, so actor 2 has its turn.
        const int a = static_cast<int>(st.clock % kCpuRound / kCpuEvery);
        if (Valid(a) && Computer(a)) CpuTry(a);
    }
}

void TagFusion_TestInput() {
    PENDING_NOTE();
    if (!Port_EnvOn(Sw::RenderTest) || !Port_GetEnv(Sw::TagFusionTest) || !BtlSeq_IsFighting()) return;
    for (int a = 0; a < BtlChar_GetCount(); a++)
        if (Computer(a)) BtlCharApi_SetInjectedInput(BtlChar_Get(a)->objId, 0, kZero, kZero);
}

void TagFusion_BeforeModelLoaded(BtlMgrChr *chr) {
    const int a = chr->player;
    // Limited to Fused: while starting, the slot holds Begin's sums, and while separating it holds
    // the shares from Distribute, and neither may be overwritten.
    if (!Valid(a) || !Is(S(a), TagFusionState::Fused)) return;
    const BtlMemberGauge &g = *BtlMember_GetActiveGauge(chr);
    TagFusionSlot &s = S(a);
    s.health = g.health;
    s.maximum = g.healthMax;
    s.ki = g.ki;
    s.blast = g.blast;
}

int TagFusion_OnModelLoaded(BtlMgrChr *chr) {
    const int a = chr->player;
    if (!Valid(a) || !Is(S(a), TagFusionState::Loaded) || chr->act.current != kSeparateAction) return 0;
    // Restored twice: first so that the parameters are loaded for the original member, then again
    // to put the slot's member and gauges over anything that load changed.
    Restore(a);
    if (BtlObj *obj = BtlChar_GetObj(chr)) BtlObj_BindCommonTables(obj);
    BtlMember_LoadParams(chr, chr->active, 0, kZero, 0);
    Restore(a);
    Set(S(a), TagFusionState::Reloaded);
    return 1;
}

void TagFusion_AfterModelLoaded(BtlMgrChr *chr) {
    const int a = chr->player;
    if (!Valid(a)) return;
    const TagFusionSlot &s = S(a);
    // While starting, other loads are ignored until the active character is the expected result; a
    // fused fighter gets its gauges back after any load.
    const bool started = Is(s, TagFusionState::Starting) && BtlChar_ActiveMember(chr)->chara == s.result;
    if (!started && !Is(s, TagFusionState::Fused)) return;
    BtlMemberGauge &g = *BtlMember_GetActiveGauge(chr);
    g.healthMax = s.maximum;
    g.health = s.health;
    g.ki = Clamp(s.ki, 0, g.kiMax);
    g.blast = Clamp(s.blast, 0, g.blastMax);
    g.maxPower = 0;
    BtlChar_ClearFlag(chr, BtlFlag::MaxPower);
}

// Runs the separating action. The run phase goes from Separate through Requested to Loaded,
// TagFusion_OnModelLoaded moves the slot to Reloaded, and the run phase goes on to Done and asks
// for the stand. The exit then frees the partner.
void TagFusion_Action(BtlMgrChr *chr, int phase) {
    const int a = chr->player;
    if (!Valid(a)) return;
    TagFusionSlot &A = S(a);
    if (phase == kActEnter) {
        BtlChar_SavePlacement(chr);
        BtlMember_ClearQueuedDamage(chr);
        BtlChar_ClearFlag(chr, BtlFlag::MaxPower);
        BtlChar_ClearFlag(chr, BtlFlag::CinematicLevel2);
        return;
    }
    if (phase == kActRun) {
        switch (static_cast<TagFusionState>(A.state)) {
        case TagFusionState::Separate: {
            BtlAct_SetFormCurrent(chr);
            const int chara = A.original.chara, costume = A.original.costume;
            const int variant = A.original.gauge.variant;
            chr->form.chara = chara;
            chr->form.costume = costume;
            chr->form.variant = variant;
            // A refused request leaves the state as it is, so it is made again on the next run.
            if (BtlChange_TryRequestChara(a, chara, costume, variant, chara, chara, chara))
                Set(A, TagFusionState::Requested);
            break;
        }
        case TagFusionState::Requested:
            if (BtlChange_IsLoadedFor(a)) {
                BtlChange_SetReady(a);
                BtlAnim_Request(chr, 0, kZero);
                Set(A, TagFusionState::Loaded);
            }
            break;
        case TagFusionState::Reloaded:
            BtlChange_SetDone(a);
            Set(A, TagFusionState::Done);
            break;
        case TagFusionState::Done:
            BtlChar_SetFlag(chr, BtlFlag::PlaceSaved);
            BtlChar_SetFlag(chr, BtlFlag::WarpBody);
            BtlAct_Request(chr, kStand);
            break;
        default: break;
        }
        SetRunFlags(chr);
        return;
    }
    // An exit in any other state means the action was cut short: the slots are kept, and Update
    // asks for the action again.
    if (phase != kActExit || !Is(A, TagFusionState::Done)) return;
    const int b = A.peer;
    BtlMgrChr *g = Valid(b) ? Chr(b) : nullptr;
    if (g) {
        // The partner must be restored before it is placed, and both before its slot is cleared.
        Restore(b);
        BtlAct_ClearQueue(g);
        BtlAct_Request(g, kStand);
        PlacePartner(chr, g);
    }
    FusionState &st = State();
    // 1350 ticks are 45 seconds at 30 a second, and both fighters get the same wait.
    st.cpuNext[a] = st.clock + kCpuAfterSeparation;
    if (Valid(b)) st.cpuNext[b] = st.clock + kCpuAfterSeparation;
    Clear(a);
    Clear(b);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagFusionSeparated, a, b);
}
